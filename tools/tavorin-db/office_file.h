#pragma once

// New office files: the four tables of Tavorin with Abwesenheiten and Kennwoerter, the protected
// status types, the first administrator, or a small demo office to try the program with.

#include "db/jet/status.h"
#include "db/jet/table_def_writer.h"
#include "db/jet/value.h"

#include <string>
#include <vector>

namespace tool {

// Mitarbeiter, Stati, MAAnzeige and Nachrichten with their columns in their order, a primary key
// on every ID and the indexes Access adds to the columns whose names end in "ID".
std::vector<jet::TableSchema> officeTables();

// A new file with the two protected status types and one administrator who signs in with
// `userId` and `password` (stored as the old digest and in Kennwoerter, never in the clear).
// Refuses to overwrite a file; a file that could not be completed is removed again.
jet::Status createOfficeFile(const std::string& path, const std::u16string& userId,
                             const std::u16string& password, jet::DateTime now);

struct DemoAccount {
    std::string userId;
    std::string password;
    std::string name;
    std::string rights;
};

// A new file with a small office: ten employees, five status types, watch lists and messages.
// Kennwoerter is there but empty: every employee's password moves into it at his first sign-in.
jet::Result<std::vector<DemoAccount>> createDemoOffice(const std::string& path, jet::DateTime now);

// One row of a new office: its table and its values by column name (a column left out is null,
// an auto-number left out counts on from the table's last).
struct OfficeRow {
    std::u16string table;
    std::vector<std::pair<std::u16string, jet::Value>> values;
};

// A new file with the four tables of an office as Access holds it (none of the tables later
// versions add) holding exactly `rows`, added in their order, for an office laid out by hand
// (tests build their offices this way). Refuses to overwrite a file; a
// file that could not be completed is removed again.
jet::Status createOfficeWithRows(const std::string& path, jet::DateTime now,
                                 const std::vector<OfficeRow>& rows);

// The local time of this machine as the file stores it.
jet::DateTime localNow();

} // namespace tool
