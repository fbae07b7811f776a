#pragma once

#include "db/jet/database.h"
#include "db/jet/table_writer.h"
#include "db/sql/statement.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Runs the statements of the program's SQL dialect on the engine. Standard library only, like the
// engine, so that the command-line tool runs statements exactly as the program does.
namespace tavorin::db {

// One row of a result: where it is stored and its values, in the order of the table's columns.
struct SelectedRow {
    jet::format::RowPointer place;
    std::vector<jet::Value> values;
};

struct SelectResult {
    std::shared_ptr<const jet::TableDef> table;
    std::vector<SelectedRow> rows;
};

// Parses `text` and refuses it unless it is of kind `expected`; nothing is read.
jet::Result<sql::Statement> prepareStatement(std::u16string_view text,
                                             sql::Statement::Kind expected);

// Checks the statement against the table's columns (names, literal types), before any row.
jet::Status checkAgainstTable(const sql::Statement& statement, const jet::TableDef& table);

// Receives the selected rows one at a time; an error ends the select and becomes its result.
using RowSink = std::function<jet::Status(SelectedRow&&)>;

// The rows of `table` that satisfy the statement's condition, in its order (storage order where
// it gives none or where keys are equal). Reads through an index for `ID =`, `ID In (...)`,
// `MAID =` and the like where the table has an index on that column alone; the full condition
// is still evaluated on every row read. The statement must have passed checkAgainstTable().
//
// Rows are read, tested and handed on one at a time: without Order By nothing is kept, and the
// columns the condition does not name (a memo, say) are decoded only for rows that qualify.
// Text columns with an index are probed too (`USERID = '...'`, `In` lists of texts), except for
// texts that the index keys cannot express, which are left to a scan.
jet::Status streamRows(jet::PageSource& pages, const jet::TableDef& table,
                       const sql::Statement& statement, const RowSink& take);
// The column whose index streamRows() reads through for `statement`, or empty when it scans the
// whole table; for checks of a plan.
std::u16string probedColumn(const jet::TableDef& table, const sql::Statement& statement);
// The same, collected.
jet::Result<std::vector<SelectedRow>> selectRows(jet::PageSource& pages, const jet::TableDef& table,
                                                 const sql::Statement& statement);

// A Select under the shared lock: one consistent snapshot of what the file holds now.
jet::Result<SelectResult>
runSelect(jet::Database& db, const sql::Statement& statement,
          std::chrono::milliseconds lockTimeout = jet::kDefaultLockTimeout);
jet::Result<SelectResult>
runSelect(jet::Database& db, std::u16string_view text,
          std::chrono::milliseconds lockTimeout = jet::kDefaultLockTimeout);

// A Delete: every matching row goes in one write transaction, or none does. Returns how many.
jet::Result<std::size_t>
runDelete(jet::Database& db, const sql::Statement& statement,
          std::chrono::milliseconds lockTimeout = jet::kDefaultLockTimeout);
jet::Result<std::size_t>
runDelete(jet::Database& db, std::u16string_view text,
          std::chrono::milliseconds lockTimeout = jet::kDefaultLockTimeout);

// A row to insert: values by column name; a column left out is null (an auto-number gets its
// next number).
using NamedValues = std::vector<std::pair<std::u16string, jet::Value>>;

// Called after each row inserted, with the number inserted so far; a failure it returns undoes
// the whole replacement. Tests use it to break one half-way.
using AfterInsert = std::function<jet::Status(std::size_t rowsInserted)>;

// Replaces rows in one write transaction: removes every row the Delete statement selects, then
// inserts `rows` into the same table in the order given. Either all of it happens or, on any
// failure, none. Returns how many rows were removed.
jet::Result<std::size_t>
runReplace(jet::Database& db, const sql::Statement& deleteStatement,
           const std::vector<NamedValues>& rows, const AfterInsert& afterInsert = {},
           std::chrono::milliseconds lockTimeout = jet::kDefaultLockTimeout);

// Refuses anything but a Delete statement with a Where clause.
jet::Status checkDelete(const sql::Statement& statement);
// Removes the rows the Delete statement selects, inside the caller's transaction; every row is
// chosen before the first goes. System tables are refused even when no row matches.
jet::Result<std::size_t> deleteSelected(jet::WriteContext& context, jet::TableDef& table,
                                        const sql::Statement& statement);
// Named values by column number; NotFound for a name the table lacks.
jet::Result<jet::ColumnValues> byColumnNumber(const jet::TableDef& table, const NamedValues& row);

// Reads the values of the row at `place` (following a move), in column order.
jet::Result<std::vector<jet::Value>>
readRowValues(jet::PageSource& pages, const jet::TableDef& table, jet::format::RowPointer place);

} // namespace tavorin::db
