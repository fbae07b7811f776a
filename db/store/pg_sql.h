#pragma once

// How the PostgreSQL store spells the program's tables, statements and values in PostgreSQL's
// SQL: plain functions without a connection, so that the translation can be read (and tested)
// apart from libpq. Values travel as parameters in PostgreSQL's text format, never pasted into
// the statement's text.

#include "db/jet/status.h"
#include "db/jet/table_def.h"
#include "db/jet/table_def_writer.h"
#include "db/jet/value.h"
#include "db/sql/statement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin::store::pg {

// Type OIDs the store names for its parameters (pg_type.dat).
inline constexpr unsigned kInt8Oid = 20;
inline constexpr unsigned kTextOid = 25;
inline constexpr unsigned kInt8ArrayOid = 1016;

// What the store needs to know of the server it talks to.
struct Dialect {
    // The collation whose lower() folds every letter, quoted ("und-x-icu" where the server has
    // ICU); empty when there is none, and lower() folds as the database's own collation does.
    std::string foldingCollation;
    // The schema the tables live in, quoted: the helper objects are named with it, so that a
    // trigger finds them whatever the search path of the session that fires it.
    std::string schema;
};

// The helper objects every database of the store has once its first table is made: a sequence
// counting committed changes, the trigger function that counts and notifies, and the function
// the programs read the count with. Never listed as tables (they are not).
inline constexpr const char* kChangeChannel = "tavorin_changes";
inline constexpr const char* kChangeSequence = "tavorin_changes";
inline constexpr const char* kNoteChangeFunction = "tavorin_note_change";
inline constexpr const char* kContentVersionFunction = "tavorin_content_version";
inline constexpr const char* kChangeTrigger = "tavorin_change";
// Advisory lock keys: writers hold kChangesInFlight (shared) from their first change to their
// end; kHelperCreation (exclusive) serialises the making of the helpers; kWriters (exclusive)
// is held by every write transaction of the store, from its beginning to its end.
inline constexpr std::int32_t kLockClass = 0x7461766F; // "tavo"
inline constexpr std::int32_t kChangesInFlight = 1;
inline constexpr std::int32_t kHelperCreation = 2;
inline constexpr std::int32_t kWriters = 3;

// A name as a quoted identifier ("a""b"), exactly as given.
std::string quoteName(std::u16string_view name);
std::string quoteName(std::string_view utf8);
// A text as a quoted literal, for the store's own constants in DDL.
std::string quoteLiteral(std::string_view utf8);

// The URI without any password (in the user part or as a parameter), for messages.
std::string withoutPassword(std::string_view uri);

// Parameters of one statement.
struct Parameters {
    std::vector<std::optional<std::string>> texts; // nullopt: NULL
    std::vector<unsigned> types;                   // 0: the server infers it
    // Appends a parameter and returns its placeholder ("$3").
    std::string add(std::optional<std::string> text, unsigned type = 0);
};

// Date/Time values as timestamp(3): whole milliseconds of the local wall time.
jet::Result<std::string> timestampText(jet::DateTime value);
// The inverse; a value whose milliseconds are zero comes back exactly as jet::fromCivil gives it.
jet::Result<jet::DateTime> parseTimestamp(std::string_view text);

// An expression compared ignoring letter case: lower(expression COLLATE ...).
std::string folded(const std::string& expression, const Dialect& dialect);

// The Where condition for `table`, with its literals as parameters. The statement must have
// passed db::checkAgainstTable.
jet::Result<std::string> condition(const sql::Condition& condition, const jet::TableDef& table,
                                   const Dialect& dialect, Parameters& parameters);

// A value for a column as a parameter text (nullopt for NULL). The value must fit the column:
// checkValue() first.
jet::Result<std::optional<std::string>> parameterText(const jet::Column& column,
                                                      const jet::Value& value);
// Refuses, with the engine's own messages, a value the column cannot hold, and texts PostgreSQL
// cannot store (U+0000).
jet::Status checkValue(const jet::Column& column, const jet::Value& value);
// A value in PostgreSQL's text output format, for a column described by describeColumn().
jet::Result<jet::Value> valueFromText(const jet::Column& column, std::string_view text);

// The statements that make the table: CREATE TABLE, its indexes (named apart from
// `takenNames`, the names the schema holds, with the engine's name as their comment) and its
// change trigger.
std::vector<std::string> createTableStatements(const jet::TableSchema& schema,
                                               const Dialect& dialect,
                                               std::vector<std::string> takenNames);

// The column an index's key expression (pg_get_indexdef of one key) folds or names.
std::string indexedColumn(std::string_view keyDefinition);
// The statements that make the helper objects that are missing.
std::vector<std::string> helperStatements(const Dialect& dialect, bool sequenceExists,
                                          bool noteFunctionExists, bool versionFunctionExists);

// A column of an existing table, from the catalog: pg_type.typname, atttypmod, whether it is
// numbered by the database (identity or a sequence default).
jet::ColumnSchema describeColumn(std::u16string name, std::string_view typeName,
                                 std::int32_t typeModifier, bool numbered);

// The kind of error an SQLSTATE stands for.
jet::Status::Kind kindOfSqlState(std::string_view sqlState);

} // namespace tavorin::store::pg
