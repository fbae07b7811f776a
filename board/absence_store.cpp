/*
 * Keeps planned absences in the table Abwesenheiten and holds the checks and filters that go with
 * them. readAbsences turns the rows into PlannedAbsence values, from which comingAbsences picks
 * those of interest; addAbsence lets absenceProblem decide before it writes. Nothing is remembered
 * between calls, as each database function works on the connection it is given. Reading copes with
 * a file that lacks the table, but adding and removing do not ask first and need it to exist. A
 * failed engine status leaves through fail as an exception.
 */
#include "board/absence_store.h"

#include "db/absence_schema.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/jet/create.h"
#include "db/messages.h"
#include "db/query/statement_executor.h"
#include "db/regional_formats.h"

#include <algorithm>
#include <optional>

namespace tavorin::board {

namespace {

const QString absenceTable = QString::fromUtf16(absences::kTableName);

// Keeps the kind of the status in the exception, so a catcher can tell failures apart. As it does
// not return, callers may use the checked result right after it.
[[noreturn]] void fail(const QString& lead, const jet::Status& status) {
    throw db::DatabaseError(db::messages::withDetail(lead, status), status.kind());
}

// Looks a column up by name, ignoring case, because "Select *" delivers the columns in the order
// of the table.
std::optional<std::size_t> columnPosition(const jet::TableDef& table, std::u16string_view name) {
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (jet::equalsIgnoreCase(table.columns[i].name, name))
            return i;
    return std::nullopt;
}

// A value of another type, null included, reads as 0, which absenceProblem treats as not chosen
// for an employee or a status.
std::int32_t integerOf(const jet::Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return static_cast<std::int32_t>(*number);
    return 0;
}

// Anything but a date gives an invalid QDateTime. comingAbsences leaves out rows with such an end,
// and activeAbsence those with either time invalid.
QDateTime dateTimeOf(const jet::Value& value) {
    if (const auto* date = std::get_if<jet::DateTime>(&value))
        return db::toLocalDateTime(*date);
    return {};
}

// A null note reads as empty, which fits addAbsence leaving the column out for an empty note.
QString textOf(const jet::Value& value) {
    if (const auto* text = std::get_if<std::u16string>(&value))
        return QString::fromStdU16String(*text);
    return {};
}

} // namespace

bool hasAbsenceTable(db::Connection& connection) {
    std::vector<std::u16string> names;
    const jet::Status read = connection.store().read(
        [&](store::Session& session) -> jet::Status {
            JET_ASSIGN(names, session.tables());
            return jet::Status::ok();
        },
        connection.lockTimeout());
    // Throws instead of answering false, so a file that cannot be read at the moment is not taken
    // for one without the table.
    if (!read)
        fail(db::messages::openFailed(absenceTable), read);
    return std::any_of(names.begin(), names.end(), [](const std::u16string& name) {
        return jet::equalsIgnoreCase(name, absences::kTableName);
    });
}

void createAbsenceTable(db::Connection& connection, const QDateTime& now) {
    const jet::Status status = connection.store().write(
        [&](store::Session& session) {
            return session.addTable(absences::tableSchema(), db::fromLocalDateTime(now));
        },
        connection.lockTimeout());
    if (status)
        return;
    // Another copy may have added it since the user was asked.
    if (status.kind() == jet::Status::Kind::Conflict && hasAbsenceTable(connection))
        return;
    fail(QStringLiteral("Die Tabelle %1 konnte nicht angelegt werden.").arg(absenceTable), status);
}

std::vector<PlannedAbsence> readAbsences(db::Connection& connection) {
    // Asked first, since the Select below would fail on a file without the table.
    if (!hasAbsenceTable(connection))
        return {};
    const QString sql = QStringLiteral("Select * From Abwesenheiten order by Von");
    auto statement = db::prepareStatement(sql.toStdU16String(), sql::Statement::Kind::Select);
    if (!statement)
        fail(db::messages::statementFailed(sql), statement.status());
    auto result = store::selectAll(connection.store(), *statement, connection.lockTimeout());
    if (!result)
        fail(db::messages::statementFailed(sql), result.status());
    const jet::TableDef& table = *result->table;
    // Positions are found once and then used for each row.
    const auto id = columnPosition(table, u"ID");
    const auto maid = columnPosition(table, u"MAID");
    const auto status = columnPosition(table, u"Status");
    const auto von = columnPosition(table, u"Von");
    const auto bis = columnPosition(table, u"Bis");
    const auto bemerkung = columnPosition(table, u"Bemerkung");
    // All six columns are needed. Stopping here keeps the loop below from using a position that
    // was not found.
    if (!id || !maid || !status || !von || !bis || !bemerkung)
        fail(db::messages::openFailed(absenceTable),
             jet::Status::corrupt("Abwesenheiten lacks one of ID, MAID, Status, Von, Bis, "
                                  "Bemerkung"));
    std::vector<PlannedAbsence> absences;
    absences.reserve(result->rows.size());
    for (const store::Row& values : result->rows) {
        PlannedAbsence absence;
        absence.ID = integerOf(values[*id]);
        absence.MAID = integerOf(values[*maid]);
        absence.Status = integerOf(values[*status]);
        absence.Von = dateTimeOf(values[*von]);
        absence.Bis = dateTimeOf(values[*bis]);
        absence.Bemerkung = textOf(values[*bemerkung]);
        absences.push_back(std::move(absence));
    }
    return absences;
}

std::vector<PlannedAbsence> comingAbsences(std::span<const PlannedAbsence> absences,
                                           std::int32_t employeeId, const QDateTime& now) {
    std::vector<PlannedAbsence> coming;
    // The end counts as still running: with `now` at 14:00, an absence ending today at 23:59:59
    // stays and one that ended yesterday is dropped. One that has already begun stays too.
    for (const PlannedAbsence& absence : absences)
        if ((employeeId == 0 || absence.MAID == employeeId) && absence.Bis.isValid() &&
            absence.Bis >= now)
            coming.push_back(absence);
    // Sorts for itself, so the input may come in any order; absences with equal Von keep the order
    // they had.
    std::stable_sort(
        coming.begin(), coming.end(),
        [](const PlannedAbsence& a, const PlannedAbsence& b) { return a.Von < b.Von; });
    return coming;
}

// Returns the first problem found. The times are tested for validity before they are compared, so
// the later checks can rely on them.
QString absenceProblem(const PlannedAbsence& absence, const QDateTime& now) {
    if (absence.MAID == 0)
        return QStringLiteral("Bitte wählen Sie einen Mitarbeiter.");
    if (absence.Status == 0)
        return QStringLiteral("Bitte wählen Sie einen Status.");
    if (!absence.Von.isValid() || !absence.Bis.isValid())
        return QStringLiteral("Bitte geben Sie Beginn und Ende an.");
    if (absence.Bis < absence.Von)
        return QStringLiteral("Das Ende liegt vor dem Beginn.");
    // Only the end is measured against `now`; an absence may begin in the past, as one entered on
    // its second day does.
    if (absence.Bis < now)
        return QStringLiteral("Diese Abwesenheit ist schon vorbei.");
    if (absence.Bemerkung.size() > 255)
        return QStringLiteral("Die Bemerkung ist länger als 255 Zeichen.");
    return {};
}

void addAbsence(db::Connection& connection, const PlannedAbsence& absence, const QDateTime& now) {
    // Checked before any statement is prepared, so a refusal leaves the table untouched whatever
    // the caller has checked.
    if (const QString problem = absenceProblem(absence, now); !problem.isEmpty())
        throw db::DatabaseError(problem);
    // A Delete that selects nothing (auto-numbers begin at 1) makes the replacement a plain insert
    // in one write transaction.
    const QString nothing = QStringLiteral("Delete From Abwesenheiten where ID=0");
    auto statement = db::prepareStatement(nothing.toStdU16String(), sql::Statement::Kind::Delete);
    if (!statement)
        fail(db::messages::statementFailed(nothing), statement.status());
    // No ID is given here, as the table numbers the row itself.
    db::NamedValues row = {{u"MAID", std::int64_t{absence.MAID}},
                           {u"Status", std::int64_t{absence.Status}},
                           {u"Von", db::fromLocalDateTime(absence.Von)},
                           {u"Bis", db::fromLocalDateTime(absence.Bis)}};
    // An empty note is left out of the row instead of being stored as an empty text.
    if (!absence.Bemerkung.isEmpty())
        row.push_back({u"Bemerkung", absence.Bemerkung.toStdU16String()});
    const jet::Status status =
        store::replace(connection.store(), *statement, {row}, {}, connection.lockTimeout())
            .status();
    if (!status)
        fail(db::messages::postFailed(absenceTable), status);
}

void removeAbsence(db::Connection& connection, std::int32_t absenceId) {
    // Only a number is appended, so the text needs no quoting.
    const QString sql =
        QStringLiteral("Delete From Abwesenheiten where ID=") + QString::number(absenceId);
    auto statement = db::prepareStatement(sql.toStdU16String(), sql::Statement::Kind::Delete);
    if (!statement)
        fail(db::messages::statementFailed(sql), statement.status());
    const jet::Status status =
        store::remove(connection.store(), *statement, connection.lockTimeout()).status();
    if (!status)
        fail(db::messages::deleteFailed(absenceTable), status);
}

} // namespace tavorin::board
