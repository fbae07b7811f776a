/*
 * Turns the engine's English failure descriptions into German by looking them up in two tables. A
 * description is first split into a leading file and the rest; the rest is tried against the
 * sentence patterns in table order, and the first full match supplies the German text. The part of
 * such a sentence that quotes the operating system goes through the second table, which also
 * serves a rest that is nothing but a system error text. When neither table matches, the kind of
 * the status chooses a general phrase.
 */
#include "db/engine_texts.h"

#include <QRegularExpression>

#include <array>

namespace tavorin::db {

namespace {

// The English side is compared as a whole, so it must repeat the system's wording letter for
// letter. The German side is decoded as UTF-8, which its umlauts need.
struct SystemText {
    const char* english;
    const char* german;
};

// The error texts of the C library (strerror) that reach users of an office file on a share; the
// engine describes the errors of Windows in the same words.
constexpr std::array kSystemTexts{
    SystemText{"Permission denied", "Zugriff verweigert"},
    SystemText{"No such file or directory", "Datei oder Ordner nicht vorhanden"},
    SystemText{"No space left on device", "kein Platz mehr auf dem Datenträger"},
    SystemText{"Read-only file system", "das Dateisystem ist schreibgeschützt"},
    SystemText{"Disk quota exceeded", "Speicherkontingent überschritten"},
    SystemText{"Input/output error", "Ein-/Ausgabefehler"},
    SystemText{"Is a directory", "ist ein Ordner"},
    SystemText{"Not a directory", "ist kein Ordner"},
    SystemText{"Operation not permitted", "Vorgang nicht erlaubt"},
    SystemText{"Too many open files", "zu viele offene Dateien"},
    SystemText{"Resource temporarily unavailable", "vorübergehend nicht verfügbar"},
    SystemText{"Stale file handle",
               "die Verbindung zur Datei ist verloren (Netzlaufwerk getrennt?)"},
    SystemText{"Host is down", "der Rechner mit der Freigabe ist nicht erreichbar"},
    SystemText{"No route to host", "der Rechner mit der Freigabe ist nicht erreichbar"},
    SystemText{"Connection timed out", "Zeitüberschreitung der Verbindung"},
    SystemText{"Transport endpoint is not connected", "die Netzverbindung ist getrennt"},
    SystemText{"No locks available", "keine Dateisperren verfügbar"},
    SystemText{"Function not implemented", "vom Dateisystem nicht unterstützt"},
    SystemText{"Operation not supported", "vom Dateisystem nicht unterstützt"},
    SystemText{"File too large", "die Datei ist zu groß"},
    SystemText{"Device or resource busy", "das Gerät ist belegt"},
    SystemText{"Text file busy", "die Datei ist belegt"},
    SystemText{"Interrupted system call", "der Vorgang wurde unterbrochen"},
    // Two of Windows that the C library has no words for.
    SystemText{"the file is in use by another program",
               "die Datei wird von einem anderen Programm benutzt"},
    SystemText{"a part of the file is locked by another program",
               "ein Teil der Datei ist von einem anderen Programm gesperrt"},
};

// The pattern is wrapped in `^(?:...)$` when it is used, so it has to cover the entire rest, and
// alternatives in it cannot slip past the anchors. A group that is there just for grouping must be
// written `(?:...)`: a capturing one would shift the numbers that %1 and %2 refer to.
struct EngineText {
    const char* pattern; // the description after the file name, as a whole
    const char* german;  // %1, %2: the pattern's groups; a group named "reason" is translated
};

// The engine's descriptions that name what went wrong; the German text follows the same order.
const std::array kEngineTexts{
    EngineText{"no such file", "Datei nicht vorhanden"},
    EngineText{"the database is locked by another program \\(waited (\\d+) (s|ms)\\)",
               "von einem anderen Programm gesperrt (%1 %2 gewartet)"},
    EngineText{"this program still reads the database under a read lock and cannot lock it for "
               "writing meanwhile",
               "dieses Programm liest die Datenbank noch und kann sie so lange nicht zum "
               "Schreiben sperren"},
    EngineText{"a write of another program was interrupted; .*",
               "ein Schreibvorgang eines anderen Programms wurde unterbrochen; die Datenbank "
               "wird beim nächsten Öffnen zum Schreiben repariert"},
    EngineText{"cannot create the journal: (?<reason>.+)",
               "das Journal kann nicht angelegt werden: %1"},
    EngineText{"cannot open the journal: (?<reason>.+)",
               "das Journal kann nicht geöffnet werden: %1"},
    EngineText{"cannot remove the journal: (?<reason>.+)",
               "das Journal kann nicht entfernt werden: %1"},
    EngineText{"no journal", "kein Journal vorhanden"},
    EngineText{"cannot lock the file: (?<reason>.+)", "die Datei kann nicht gesperrt werden: %1"},
    EngineText{"the file system does not support file locks, .*",
               "das Dateisystem unterstützt keine Dateisperren, so können sich die Programme "
               "dieser Datenbank nicht abwechseln"},
    EngineText{"read failed: (?<reason>.+)", "Lesefehler: %1"},
    EngineText{"write failed: (?<reason>.+)", "Schreibfehler: %1"},
    EngineText{"(?:sync|flush) failed: (?<reason>.+)",
               "die Daten konnten nicht auf den Datenträger geschrieben werden: %1"},
    EngineText{"cannot sync the folder: (?<reason>.+)",
               "der Ordner konnte nicht auf den Datenträger geschrieben werden: %1"},
    EngineText{"cannot read the file size: (?<reason>.+)",
               "die Dateigröße kann nicht gelesen werden: %1"},
    EngineText{"cannot change the file size: (?<reason>.+)",
               "die Dateigröße kann nicht geändert werden: %1"},
    EngineText{"cannot create the file: (?<reason>.+)", "die Datei kann nicht angelegt werden: %1"},
    EngineText{"writing the new database failed: (?<reason>.+)",
               "die neue Datenbank konnte nicht geschrieben werden: %1"},
    EngineText{"the file already exists.*", "die Datei ist schon vorhanden"},
    EngineText{"not a regular file", "keine gewöhnliche Datei"},
    EngineText{"the (?:file|database) is open for reading only.*",
               "die Datei ist nur zum Lesen geöffnet"},
    EngineText{"the commit was stopped after .*",
               "das Speichern wurde abgebrochen; die Datei blieb unverändert"},
    EngineText{"the write transaction has already ended", "der Schreibvorgang war schon beendet"},
    EngineText{"(?:.+: )?the row was deleted", "der Datensatz wurde inzwischen gelöscht"},
};

// What a failure of each kind means where the table knows no better.
QString kindText(jet::Status::Kind kind) {
    // There is no default branch, so a compiler that warns about unhandled enum values points here
    // when a kind is added. Ok describes no failure and leaves the switch for the empty text.
    switch (kind) {
    case jet::Status::Kind::NotFound:
        return QStringLiteral("nicht gefunden");
    case jet::Status::Kind::Corrupt:
        return QStringLiteral("die Datei ist beschädigt (Einzelheiten: „tavorin-db check“)");
    case jet::Status::Kind::Unsupported:
        return QStringLiteral("wird nicht unterstützt");
    case jet::Status::Kind::Locked:
    case jet::Status::Kind::InUse:
        return QStringLiteral("von einem anderen Programm gesperrt");
    case jet::Status::Kind::Conflict:
        return QStringLiteral("widerspricht den gespeicherten Daten");
    case jet::Status::Kind::IO:
        return QStringLiteral("Ein-/Ausgabefehler");
    case jet::Status::Kind::BadValue:
        return QStringLiteral("ungültiger Wert");
    case jet::Status::Kind::Syntax:
        return QStringLiteral("die Anweisung ist fehlerhaft");
    case jet::Status::Kind::Ok:
        break;
    }
    return {};
}

// A description that begins with a file: "/office/Tavdata.mdb: ..." or "Tavdata.mdb: ...".
const QRegularExpression& fileFirst() {
    // Built on the first call and shared afterwards. The first branch takes a name ending in .mdb,
    // .ldb or .tmp, with or without -journal; the second takes other names with a slash that no
    // space precedes. A drive letter is matched separately because a colon otherwise ends the
    // name: `C:\data\Tavdata.mdb: no such file` gives the file `C:\data\Tavdata.mdb` and the rest
    // `no such file`. `read failed: Input/output error` fits neither branch and stays whole.
    static const QRegularExpression pattern(
        QStringLiteral("^(?<file>(?:[A-Za-z]:)?[^:]*?\\.(?:mdb|ldb|tmp)(?:-journal)?|"
                       "(?:[A-Za-z]:)?[^: ]*[/\\\\][^:]*): (?<rest>.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// Both separators count, since a path can come from either system. lastIndexOf gives -1 for a
// missing one, so the larger value is the last separator present, or -1 for a bare name. For
// `/office/Tavdata.mdb` it is 7 and the name starts at 8.
QString fileName(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

// Returning an unknown text unchanged doubles as the sign for "not in the table": germanEngineText
// compares result and input to tell the two cases apart.
QString germanSystemText(const QString& text) {
    for (const SystemText& entry : kSystemTexts)
        if (text == QLatin1String(entry.english))
            return QString::fromUtf8(entry.german);
    return text;
}

QString germanEngineText(const jet::Status& status) {
    QString rest = QString::fromStdString(status.message());
    QString file;
    if (const QRegularExpressionMatch match = fileFirst().match(rest); match.hasMatch()) {
        file = fileName(match.captured(u"file"));
        rest = match.captured(u"rest");
    }
    // No entry has an empty German text, so an empty string below means that nothing has matched
    // yet.
    QString german;
    for (const EngineText& entry : kEngineTexts) {
        const QRegularExpression pattern(QStringLiteral("^(?:") + QString::fromUtf8(entry.pattern) +
                                         QStringLiteral(")$"));
        const QRegularExpressionMatch match = pattern.match(rest);
        if (!match.hasMatch())
            continue;
        // Each placeholder is filled from the group of the same number. `cannot create the
        // journal: Permission denied` captures the reason `Permission denied`, which becomes
        // `Zugriff verweigert` before it replaces %1, while a waiting time such as `5` and `s` is
        // copied as it stands. For a pattern without a group named "reason" the captured text is
        // empty, and the emptiness test keeps its groups untranslated.
        german = QString::fromUtf8(entry.german);
        const QString reason = match.captured(u"reason");
        for (int group = 1; group <= pattern.captureCount(); ++group)
            german.replace(QStringLiteral("%") + QString::number(group),
                           match.captured(group) == reason && !reason.isEmpty()
                               ? germanSystemText(reason)
                               : match.captured(group));
        break;
    }
    // A bare system error text after the file name.
    if (german.isEmpty() && germanSystemText(rest) != rest)
        german = germanSystemText(rest);
    // Last resort: the English details are dropped here, so that the user sees a less exact German
    // text rather than an English one.
    if (german.isEmpty())
        german = kindText(status.kind());
    return file.isEmpty() ? german : file + QStringLiteral(": ") + german;
}

} // namespace tavorin::db
