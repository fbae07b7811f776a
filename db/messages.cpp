/*
 * Builds the German sentences for database errors from fixed text and the names, types and IDs
 * passed in, keeping no state, so the functions can be called in any order. Names pass through one
 * shared quoting helper, except the dataset name, which stands bare in front with a colon. A text
 * that ends without a full stop can serve as the lead of withDetail, which adds the engine's
 * detail and the stop. A text that already has its stop is complete and would get a second one
 * there.
 */
#include "db/messages.h"

#include "db/engine_texts.h"
#include "db/open_elsewhere.h"

namespace tavorin::db::messages {
namespace {

// Puts the name between straight quotes and changes nothing inside it; an empty name still shows,
// as a pair of quotes.
QString quoted(const QString& name) {
    return u'"' + name + u'"';
}

} // namespace

QString emptyDataset() {
    return QStringLiteral("Operation bei leerer Datenmenge nicht ausführbar");
}

QString closedDataset(const QString& dataset) {
    return dataset + QStringLiteral(": Operation bei geschlossener Datenmenge nicht ausführbar");
}

QString notEditing(const QString& dataset) {
    return dataset + QStringLiteral(": Datenmenge nicht im Bearbeitungs- oder Einfügemodus");
}

QString fieldNotFound(const QString& dataset, const QString& field) {
    return dataset + QStringLiteral(": Feld ") + quoted(field) + QStringLiteral(" nicht gefunden");
}

QString columnMissing(const QString& dataset, const QString& table, const QString& column) {
    return dataset + QStringLiteral(": Die Tabelle ") + quoted(table) +
           QStringLiteral(" hat kein Feld ") + quoted(column) + u'.';
}

// Both type names are plain strings side by side, so swapping them compiles and merely reverses
// the message: expected comes first, actual second.
QString columnTypeMismatch(const QString& dataset, const QString& column, const QString& expected,
                           const QString& actual) {
    return dataset + QStringLiteral(": Typ für Feld ") + quoted(column) +
           QStringLiteral(" stimmt nicht: erwartet: ") + expected + QStringLiteral(", aktuell: ") +
           actual;
}

QString fieldReadOnly(const QString& field) {
    return QStringLiteral("Feld ") + quoted(field) + QStringLiteral(" kann nicht geändert werden");
}

QString valueDoesNotFit(const QString& field, const QString& expectedType) {
    return QStringLiteral("Der Wert passt nicht in das Feld ") + quoted(field) +
           QStringLiteral(" (erwartet: ") + expectedType + QStringLiteral(").");
}

// arg() belongs to the last literal alone, because a member call binds tighter than +. A field
// name that itself contains %1 is therefore left as it is. Field Ort with 50 gives: Der Text für
// das Feld "Ort" ist länger als 50 Zeichen.
QString textTooLong(const QString& field, int maxCharacters) {
    return QStringLiteral("Der Text für das Feld ") + quoted(field) +
           QStringLiteral(" ist länger als %1 Zeichen.").arg(maxCharacters);
}

QString cannotRead(const QString& field, const QString& asType) {
    return QStringLiteral("Feld ") + quoted(field) + QStringLiteral(" kann nicht als ") + asType +
           QStringLiteral(" gelesen werden");
}

// The ID is filled in before the table name is joined on, so the name is never searched for %1. A
// plain %1 prints the number without digit grouping: 1234567 stays 1234567. The text says that
// nothing was saved, so it is true only if the caller has left the row unwritten.
QString rowDeletedMeanwhile(const QString& table, qint64 id) {
    return QStringLiteral("Der Datensatz mit der ID %1 in der Tabelle ").arg(id) + quoted(table) +
           QStringLiteral(" wurde inzwischen von einem anderen Benutzer gelöscht. Die Änderung "
                          "wurde nicht gespeichert.");
}

// Here the placeholder sits in the closing literal, so arg() is applied to that part and not to
// the joined sentence.
QString rowNotUnique(const QString& table, qint64 id) {
    return QStringLiteral("Die Tabelle ") + quoted(table) +
           QStringLiteral(" enthält mehrere Datensätze mit der ID %1. Die Änderung wurde nicht "
                          "gespeichert.")
               .arg(id);
}

QString rowHasNoId(const QString& table) {
    return QStringLiteral("Der Datensatz der Tabelle ") + quoted(table) +
           QStringLiteral(" hat keine ID und kann nicht gefunden werden.");
}

QString statementReturnsNoRows() {
    return QStringLiteral("Die SQL-Anweisung liefert keine Datenmenge.");
}

QString statementReturnsRows() {
    return QStringLiteral("Die SQL-Anweisung liefert eine Datenmenge und ändert nichts; nur "
                          "Delete-Anweisungen werden ausgeführt.");
}

// The whole statement is put into the message, uncut, so a long one makes a long text.
QString statementFailed(const QString& statement) {
    return QStringLiteral("Die SQL-Anweisung ") + quoted(statement) +
           QStringLiteral(" konnte nicht ausgeführt werden");
}

QString postFailed(const QString& table) {
    return QStringLiteral("Der Datensatz konnte nicht in der Tabelle ") + quoted(table) +
           QStringLiteral(" gespeichert werden");
}

QString deleteFailed(const QString& table) {
    return QStringLiteral("Der Datensatz konnte nicht aus der Tabelle ") + quoted(table) +
           QStringLiteral(" gelöscht werden");
}

QString openFailed(const QString& dataset) {
    return dataset + QStringLiteral(": Die Datenmenge konnte nicht geöffnet werden");
}

QString notConnected() {
    return QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet.");
}

QString connectionStringWithoutDataSource() {
    return QStringLiteral("Die Verbindungszeichenfolge nennt keine Datenbankdatei (Data Source).");
}

// The accepted provider is spelled out in the literal and does not follow any setting; accepting
// another one means changing this text too.
QString unsupportedProvider(const QString& provider) {
    return QStringLiteral("Der Datenbank-Provider ") + quoted(provider) +
           QStringLiteral(" wird nicht unterstützt; erwartet wird Microsoft.Jet.OLEDB.4.0.");
}

QString databaseNotFound(const QString& path) {
    return QStringLiteral("Die Datenbankdatei ") + quoted(path) +
           QStringLiteral(" wurde nicht gefunden");
}

QString databaseLocked(const QString& path) {
    return QStringLiteral("Die Datenbankdatei ") + quoted(path) +
           QStringLiteral(" ist von einem anderen Programm gesperrt");
}

QString notAJetDatabase(const QString& path) {
    return QStringLiteral("Die Datei ") + quoted(path) +
           QStringLiteral(" ist keine lesbare Access-Datenbank (Jet 4.0)");
}

QString serverUnreachable(const QString& uri) {
    return QStringLiteral("Die Verbindung zur Datenbank ") + quoted(uri) +
           QStringLiteral(" konnte nicht hergestellt werden");
}

// The file name is fixed text as well, whatever path is configured; only the server address
// varies.
QString noServerInThisBuild(const QString& uri) {
    return QStringLiteral("Der Datenbankpfad nennt den PostgreSQL-Server ") + quoted(uri) +
           QStringLiteral(", doch diese Programmversion arbeitet nur mit der Datenbankdatei "
                          "Tavdata.mdb.");
}

QString onlyForFiles() {
    return QStringLiteral("Das geht nur mit einer Datenbankdatei, nicht mit einem "
                          "Datenbankserver.");
}

QString databaseUnreadable(const QString& path) {
    return QStringLiteral("Die Datenbankdatei ") + quoted(path) +
           QStringLiteral(" konnte nicht geöffnet werden");
}

// The in-use case is tested first, so it wins even when the status carries no message, and the
// lead is then dropped. The status's subject is taken as the computer's name; an empty one yields
// "auf einem anderen Computer". fromStdString reads the result as UTF-8.
QString withDetail(const QString& lead, const jet::Status& status) {
    // Says all there is to say, whatever was being done.
    if (status.kind() == jet::Status::Kind::InUse)
        return QString::fromStdString(databaseOpenInJetProgram(status.subject()));
    // Without this, an empty message would still be followed by the brackets meant for a detail.
    if (status.message().empty())
        return lead + u'.';
    // The stop comes after the bracket: lead L and detail D give "L (D).".
    return lead + QStringLiteral(" (") + germanEngineText(status) + QStringLiteral(").");
}

} // namespace tavorin::db::messages
