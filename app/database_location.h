#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace platform {
class SettingsStore;
}

namespace tavorin {

struct RuntimeState;

inline constexpr char16_t kDatabaseFileName[] = u"Tavdata.mdb";

// The open-file dialog OpenDialog1: title "Datenbankauswahl:", one filter "Tavorin Datenbank"
// that offers only files named Tavdata.mdb. Tests switch it to answer by itself, as TaskDialog.
class DatabaseFileDialog {
public:
    // The chosen file, or nothing when the user cancels.
    static std::optional<QString> choose(QWidget* parent, const QString& startFolder);

    // In test mode nothing is shown: each call takes the next queued answer, or cancels when
    // none is queued, and records its first folder.
    static void setTestMode(bool enabled);
    static void queueAnswerForTesting(std::optional<QString> file);
    static const QList<QString>& startFoldersForTesting();
    static void resetForTesting();
};

// "Datenbankpfad" first asks where the office's data lives: the file Tavdata.mdb in a folder, or a
// PostgreSQL server, whose connection URI it takes. Tests switch it to answer by itself; in test
// mode without a queued answer it chooses the file, so that the file dialog's answers decide.
class DatabaseLocationDialog {
public:
    // A PostgreSQL URI, an empty text for "the file", or nothing when the user cancels.
    static std::optional<QString> choose(QWidget* parent, const QString& current);

    static void setTestMode(bool enabled);
    static void queueAnswerForTesting(std::optional<QString> uri);
    static void resetForTesting();
};

// Why `uri` cannot be DBPath, in German, or an empty text: it must be postgresql://host/database
// (port and parameters optional) and must not hold a password, which belongs in the user's
// password file (pgpass), not in a machine-wide setting anyone can read.
QString serverLocationProblem(const QString& uri);

// Whether DBPath + "Tavdata.mdb" names an existing file (a link whose target exists counts).
// An empty DBPath looks in the current folder of the process.
// A PostgreSQL URI counts as existing: its server is asked when the program connects.
bool databaseFileExists(const QString& dbPath);

// The folder of a chosen file as DBPath holds it: native separators, one trailing separator.
QString databaseFolderOf(const QString& file);

// Start-up check of the database file, before the data module exists: asks for the file when it
// is missing and stores its folder machine-wide. The chosen folder is used for this run even when
// the store refuses it.
void checkDatabaseAtStartup(RuntimeState& state, platform::SettingsStore& settings,
                            QWidget* parent);

// "Datenbankpfad": lets an administrator choose another folder or a PostgreSQL server, which
// takes effect at the next start if the store accepts it.
void chooseDatabaseFolder(RuntimeState& state, platform::SettingsStore& settings, QWidget* parent);

} // namespace tavorin
