#pragma once

// The one German text that both the program and the command-line tool show, kept free of Qt so
// that the tool needs none: a Jet program (Microsoft Access) has the database open, so nothing is
// written until it closes it (jet::Status::Kind::InUse).

#include <string>

namespace tavorin::db::messages {

inline std::string databaseOpenInJetProgram(const std::string& computer) {
    std::string where = computer.empty() ? std::string("auf einem anderen Computer")
                                         : "auf dem Computer " + computer;
    return "Die Datenbank ist " + where +
           " in einem anderen Programm geöffnet (Microsoft Access oder ein anderes "
           "Jet-Programm). Solange sie dort geöffnet ist, kann Tavorin keine Änderungen "
           "speichern. Bitte schließen Sie die Datenbank dort und versuchen Sie es erneut.";
}

} // namespace tavorin::db::messages
