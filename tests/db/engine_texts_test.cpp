// The German texts of engine and system failures: every kind of description the engine gives
// reaches the user in German, with the file it names but without its folder.

#include "db/engine_texts.h"
#include "db/messages.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "db/jet/file.h"
#include "db/jet/windows_path.h"

#include <QTemporaryDir>
#endif

using tavorin::db::germanEngineText;

namespace {

// Checks the translation of the engine's English failure descriptions, first from statuses built
// by hand and then, on Windows, from real failed opens. A description has the form path, message
// and sometimes a reason, separated by colons; the translation shortens the path to the file name
// and replaces the parts it knows. What it does not know falls back on the kind of the status, or
// is passed on as it stands. The messages used by the database layer then put this text in
// parentheses behind a sentence of their own.
struct Case {
    jet::Status status;
    const char* german;
};

} // namespace

TEST(EngineTexts, EveryFailureReachesTheUserInGerman) {
    // Paths come with slashes and with backslashes, and the colon after a drive letter must not be
    // taken for the end of the path. Numbers are carried over, so "waited 5 s" becomes "5 s
    // gewartet". In the last entry the known "read failed" becomes "Lesefehler" while the unknown
    // reason behind it stays as it was.
    const Case cases[] = {
        {jet::Status::notFound("/srv/büro/Tavdata.mdb: no such file"),
         "Tavdata.mdb: Datei nicht vorhanden"},
        {jet::Status::locked("/srv/Tavdata.mdb: the database is locked by another program "
                             "(waited 5 s)"),
         "Tavdata.mdb: von einem anderen Programm gesperrt (5 s gewartet)"},
        {jet::Status::io("/srv/.Tavdata.mdb-journal: cannot create the journal: Permission denied"),
         ".Tavdata.mdb-journal: das Journal kann nicht angelegt werden: Zugriff verweigert"},
        {jet::Status::io("C:\\Büro\\Tavdata.mdb: write failed: No space left on device"),
         "Tavdata.mdb: Schreibfehler: kein Platz mehr auf dem Datenträger"},
        {jet::Status::io("C:\\Büro\\Tavdata.mdb: cannot lock the file: the file is in use by "
                         "another program"),
         "Tavdata.mdb: die Datei kann nicht gesperrt werden: die Datei wird von einem anderen "
         "Programm benutzt"},
        {jet::Status::io("C:\\Büro\\Tavdata.mdb: read failed: a part of the file is locked by "
                         "another program"),
         "Tavdata.mdb: Lesefehler: ein Teil der Datei ist von einem anderen Programm gesperrt"},
        {jet::Status::io("/srv/Tavdata.mdb: Read-only file system"),
         "Tavdata.mdb: das Dateisystem ist schreibgeschützt"},
        {jet::Status::io("/srv/Tavdata.mdb: the file is open for reading only"),
         "Tavdata.mdb: die Datei ist nur zum Lesen geöffnet"},
        {jet::Status::locked("/srv/Tavdata.mdb: a write of another program was interrupted; open "
                             "the database for writing once to repair it"),
         "Tavdata.mdb: ein Schreibvorgang eines anderen Programms wurde unterbrochen; die "
         "Datenbank wird beim nächsten Öffnen zum Schreiben repariert"},
        {jet::Status::notFound("/srv/Tavdata.mdb: table Mitarbeiter: the row was deleted"),
         "Tavdata.mdb: der Datensatz wurde inzwischen gelöscht"},
        // Descriptions the table does not name: a German text for their kind.
        {jet::Status::corrupt("/srv/Tavdata.mdb: page 12 of Mitarbeiter: bad row offset"),
         "Tavdata.mdb: die Datei ist beschädigt (Einzelheiten: „tavorin-db check“)"},
        {jet::Status::syntax("expected From at position 9"), "die Anweisung ist fehlerhaft"},
        {jet::Status::io("/srv/Tavdata.mdb: read failed: Some new failure"),
         "Tavdata.mdb: Lesefehler: Some new failure"},
    };
    // A mismatch does not end the loop, and the English description is printed with it, so one run
    // names each entry that is wrong.
    for (const Case& c : cases)
        EXPECT_EQ(germanEngineText(c.status).toStdString(), c.german) << c.status.message();
}

TEST(EngineTexts, TheLeadTextGetsTheGermanDetail) {
    // The full path in the lead sentence is the caller's and is kept; the detail in parentheses
    // names the file alone.
    EXPECT_EQ(tavorin::db::messages::withDetail(
                  QStringLiteral("Die Datenbankdatei \"/srv/Tavdata.mdb\" wurde nicht gefunden"),
                  jet::Status::notFound("/srv/Tavdata.mdb: no such file"))
                  .toStdString(),
              "Die Datenbankdatei \"/srv/Tavdata.mdb\" wurde nicht gefunden (Tavdata.mdb: Datei "
              "nicht vorhanden).");
    // An empty description gives no detail at all: the lead text just gets its full stop, with no
    // empty parentheses.
    EXPECT_EQ(tavorin::db::messages::withDetail(QStringLiteral("Fehler"), jet::Status::io(""))
                  .toStdString(),
              "Fehler.");
}

#ifdef _WIN32
// Windows names its failures in the language of the installation; the engine gives the ones an
// office meets in the words the table knows, so they reach the user in German there too.
TEST(EngineTexts, TheFailuresOfWindowsReachTheUserInGerman) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string missing = (dir.path() + QStringLiteral("/Tavdata.mdb")).toStdString();
    auto opened = jet::openDiskFile(missing, jet::OpenMode::ReadWrite);
    // Opening for reading and writing must not create the file. The exclusive creation further
    // down relies on that too.
    ASSERT_FALSE(opened.isOk());
    EXPECT_EQ(germanEngineText(opened.status()).toStdString(),
              "Tavdata.mdb: Datei nicht vorhanden");
    opened = jet::openDiskFile((dir.path() + QStringLiteral("/nirgends/Tavdata.mdb")).toStdString(),
                               jet::OpenMode::ReadWrite);
    // Windows reports an absent folder with a different error code than an absent file; both have
    // to end in the same German text.
    ASSERT_FALSE(opened.isOk());
    EXPECT_EQ(germanEngineText(opened.status()).toStdString(),
              "Tavdata.mdb: Datei nicht vorhanden");

    // Another program holds the file without sharing it.
    HANDLE held = CreateFileW(jet::detail::widen(missing).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The handle was opened with share mode 0, so any further open of the file is refused, even
    // from this same process. CREATE_NEW succeeds only if the failed opens above left no file
    // behind.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    opened = jet::openDiskFile(missing, jet::OpenMode::ReadWrite);
    // Closed before the result is checked: a failing ASSERT returns at once, and a handle still
    // open would keep the temporary folder from being removed.
    CloseHandle(held);
    ASSERT_FALSE(opened.isOk());
    EXPECT_EQ(germanEngineText(opened.status()).toStdString(),
              "Tavdata.mdb: die Datei wird von einem anderen Programm benutzt");
}
#endif
