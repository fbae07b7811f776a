#pragma once

#include <QString>

// The texts of the password store that the program shows, in one place. None of them, and no
// text built from them, holds a password or a hash.
namespace tavorin::passwords::texts {

inline QString caption() {
    return QStringLiteral("Kennwörter");
}
inline QString olderVersionsBox() {
    return QStringLiteral("Ältere Programmversionen zulassen");
}
inline QString createTableQuestion() {
    return QStringLiteral(
        "Die Passwörter dieser Datenbank sind nur schwach geschützt: Wer die Datei kopieren "
        "kann, kann sie in kurzer Zeit herausfinden.\r\n\r\nSoll die Tabelle \"Kennwoerter\" "
        "angelegt werden? Jede Anmeldung speichert das Passwort dann zusätzlich in einer sicheren "
        "Form. Ältere Programmversionen arbeiten weiter wie bisher.");
}
inline QString createTableTitle() {
    return QStringLiteral("Kennwörter sicher speichern?");
}
inline QString switchOffTitle() {
    return QStringLiteral("Ältere Programmversionen ausschließen?");
}
// The warning before the old digests are cleared; `cleared` employees lose theirs now.
inline QString switchOffWarning(int cleared) {
    return QStringLiteral("Ältere Programmversionen können danach ") + QString::number(cleared) +
           QStringLiteral(" Mitarbeiter") +
           QStringLiteral(" nicht mehr anmelden: alle, deren Passwort bereits sicher gespeichert "
                          "ist. Wer sich noch nicht mit dieser Version angemeldet hat, behält sein "
                          "altes Passwort bis zur ersten Anmeldung.\r\n\r\nFortfahren?");
}
// What the dialog tells about the file: how many employees older copies can still sign in.
inline QString summary(int onlyOld, int bothStores, bool olderAllowed) {
    QString text = olderAllowed
                       ? QStringLiteral("Passwörter werden sicher und zusätzlich im alten Format "
                                        "gespeichert.")
                       : QStringLiteral("Passwörter werden nur sicher gespeichert.");
    text += QStringLiteral("\n") + QString::number(onlyOld) +
            QStringLiteral(" Mitarbeiter nur im alten Format, ") + QString::number(bothStores) +
            QStringLiteral(" in beiden Formaten.");
    return text;
}

// Lead texts of database errors; the engine's detail follows.
inline QString checkFailed() {
    return QStringLiteral("Das Passwort konnte nicht geprüft werden");
}
inline QString storeFailed() {
    return QStringLiteral("Das Passwort konnte nicht gespeichert werden");
}
inline QString createTableFailed() {
    return QStringLiteral("Die Tabelle \"Kennwoerter\" konnte nicht angelegt werden");
}
inline QString settingFailed() {
    return QStringLiteral("Die Einstellung konnte nicht gespeichert werden");
}
inline QString readFailed() {
    return QStringLiteral("Die Kennwörter konnten nicht gelesen werden");
}

} // namespace tavorin::passwords::texts
