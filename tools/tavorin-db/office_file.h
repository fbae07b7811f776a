#pragma once

// New offices: the four tables of Tavorin with Abwesenheiten and Kennwoerter, the protected
// status types, the first administrator, or a small demo office to try the program with. An office
// is made in a new file or in a PostgreSQL database that holds none of its tables yet: every
// function that takes a location takes a file's path or a postgresql:// URI.

#include "db/jet/status.h"
#include "db/jet/table_def_writer.h"
#include "db/jet/value.h"
#include "db/store/store.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// Mitarbeiter, Stati, MAAnzeige and Nachrichten with their columns in their order, a primary key
// on every ID and the indexes Access adds to the columns whose names end in "ID".
std::vector<jet::TableSchema> officeTables();

// officeTables() with the planned absences later versions add and the password store: the tables
// a new office gets.
std::vector<jet::TableSchema> newOfficeTables();

// The tables as a server holds them: the sign-in name of Mitarbeiter is unique ignoring letter
// case (an index on lower("USERID")), which the file leaves to the programs that write it.
std::vector<jet::TableSchema> serverTables(std::vector<jet::TableSchema> tables);

// Whether a table of that name (letter case ignored) belongs to an office: one of
// newOfficeTables().
bool isOfficeTable(std::u16string_view name);

// The window and board settings a new employee's row starts with (docked, the standard style
// and widths, refreshed every minute, names as "Nachname, Vorname").
std::vector<std::pair<std::u16string, jet::Value>> newEmployeeSettings();

// Makes `tables` in `store` and calls `fill` to add their rows, all in one write transaction: on
// any failure the store is left as it was. Refuses (Conflict, changing nothing) a store that holds
// any of the office's tables or of `tables` already. The PostgreSQL store only: a Jet file gets
// its tables when it is made (createDatabase), so the path forms below make files.
using OfficeFill = std::function<jet::Status(tavorin::store::Session&)>;
jet::Status fillNewOffice(tavorin::store::Store& store, jet::DateTime now,
                          const std::vector<jet::TableSchema>& tables, const OfficeFill& fill);

// A new office with the two protected status types and one administrator who signs in with
// `userId` and `password` (stored as the old digest and in Kennwoerter, never in the clear).
// Refuses to overwrite a file; a file that could not be completed is removed again. At a
// postgresql:// URI the database must hold none of the office's tables.
jet::Status createOfficeFile(const std::string& location, const std::u16string& userId,
                             const std::u16string& password, jet::DateTime now);
jet::Status createOffice(tavorin::store::Store& store, const std::u16string& userId,
                         const std::u16string& password, jet::DateTime now);

struct DemoAccount {
    std::string userId;
    std::string password;
    std::string name;
    std::string rights;
};

// A new file with a small office: ten employees, five status types, watch lists and messages.
// Kennwoerter is there but empty: every employee's password moves into it at his first sign-in.
jet::Result<std::vector<DemoAccount>> createDemoOffice(const std::string& location,
                                                       jet::DateTime now);
jet::Result<std::vector<DemoAccount>> createDemoOffice(tavorin::store::Store& store,
                                                       jet::DateTime now);

// One row of a new office: its table and its values by column name (a column left out is null,
// an auto-number left out counts on from the table's last).
struct OfficeRow {
    std::u16string table;
    std::vector<std::pair<std::u16string, jet::Value>> values;
};

// A new file with the four tables of an office as Access holds it (none of the tables later
// versions add) holding exactly `rows`, added in their order, for an office laid out by hand
// (tests build their offices this way, on either store). Refuses to overwrite a file; a file that
// could not be completed is removed again.
jet::Status createOfficeWithRows(const std::string& location, jet::DateTime now,
                                 const std::vector<OfficeRow>& rows);
jet::Status createOfficeWithRows(tavorin::store::Store& store, jet::DateTime now,
                                 const std::vector<OfficeRow>& rows);

// A table a migration copied and how many rows it holds.
struct CopiedTable {
    std::u16string name;
    std::size_t rows = 0;
};

// Copies every user table of the office file `source` with all its rows, keeping their IDs, into
// `target` (a PostgreSQL database that holds none of the office's tables nor any of the file's):
// the tables and rows in one transaction, read under one read snapshot of the file, which is
// only read. On any failure `target` is left as it was. The server's numbers go on after the
// highest ID copied.
jet::Result<std::vector<CopiedTable>>
migrateOffice(jet::Database& source, tavorin::store::Store& target, jet::DateTime now);

// The local time of this machine as the file stores it.
jet::DateTime localNow();

} // namespace tool
