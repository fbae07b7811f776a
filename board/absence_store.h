#pragma once

// Planned absences in the table Abwesenheiten, which older files do not have. Reads and writes go
// to the engine directly, each in one transaction; failures throw DatabaseError with the German
// text the user is shown.

#include "board/board_rules.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace tavorin::db {
class Connection;
}

namespace tavorin::board {

bool hasAbsenceTable(db::Connection& connection);

// Adds the empty table. A table another copy of the program added meanwhile is no error.
void createAbsenceTable(db::Connection& connection, const QDateTime& now);

// Every planned absence of the file, by ascending Von; none when the file has no table.
std::vector<PlannedAbsence> readAbsences(db::Connection& connection);

// Those of one employee (any employee for 0) that have not ended at `now`, by ascending Von.
std::vector<PlannedAbsence> comingAbsences(std::span<const PlannedAbsence> absences,
                                           std::int32_t employeeId, const QDateTime& now);

// Why a planned absence cannot be saved, or empty when it can: it needs an employee, a status,
// a beginning, an end not before its beginning, an end not already past, and a note of at most
// 255 characters.
QString absenceProblem(const PlannedAbsence& absence, const QDateTime& now);

// Writes a new row (its ID is the table's next number). Refuses, with the text of
// absenceProblem, what cannot be saved, writing nothing.
void addAbsence(db::Connection& connection, const PlannedAbsence& absence, const QDateTime& now);

// Removes the row with `absenceId`; one that is gone already is no error.
void removeAbsence(db::Connection& connection, std::int32_t absenceId);

} // namespace tavorin::board
