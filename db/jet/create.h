#pragma once

// Making new Jet 4 files: the empty database with the Jet system catalog (jet4-format.md 8.8),
// optionally with user tables, and adding a user table to an existing file (10.6).

#include "db/jet/file.h"
#include "db/jet/pager.h"
#include "db/jet/status.h"
#include "db/jet/table_def_writer.h"
#include "db/jet/value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

class Database;
class Transaction;

// The security ids a new file carries. Jet derives them from the workgroup in use (8.5); these
// are the values of the Access-written files, so a new file looks like one Access made.
namespace newfile {
constexpr std::uint8_t kSystemOwnerSid[] = {0xA7, 0x31};   // owner of containers, system tables
constexpr std::uint8_t kDatabaseOwnerSid[] = {0xA6, 0x33}; // owner of MSysDb and user tables
constexpr std::uint8_t kInheritingSid[] = {0xA7, 0x36};    // the containers' inheritable entries
constexpr std::uint8_t kUsersSid[] = {0xA7, 0x33};         // everyone else's entries

// Object ids of the fixed catalog objects (8.3); 0x0F000000 is the implicit root.
constexpr std::int32_t kRootId = 0x0F000000;
constexpr std::int32_t kTablesId = 0x0F000001;
constexpr std::int32_t kDatabasesId = 0x0F000002;
constexpr std::int32_t kRelationshipsId = 0x0F000003;
constexpr std::int32_t kMSysDbId = 0x10000000;
constexpr std::int32_t kTypeTable = 1;
constexpr std::int32_t kTypeDatabase = 2;
constexpr std::int32_t kTypeContainer = 3;
constexpr std::uint32_t kFlagsSystemObject = 0x80000000;
// Access mask of the entries a new user table gets (Jackcess's "full access"; 10.6).
constexpr std::int32_t kNewTableAccessMask = 0xFFFFF;
} // namespace newfile

// The definitions of the four Jet system tables, column for column (8.1, 8.2).
TableSchema msysObjectsSchema();
TableSchema msysAcesSchema();
TableSchema msysQueriesSchema();
TableSchema msysRelationshipsSchema();

// The bytes of a new database: the Jet catalog of 8.8.2 (16 pages), then for each of `tables`
// its definition, usage maps and empty index roots, with its catalog row and access entries.
// The tables start empty. Fails with BadValue for a schema that Jet cannot hold, or when the
// tables are too many to list on the catalog's first page (add more with createTable).
Result<Bytes> buildDatabaseImage(DateTime creationDate,
                                 const std::vector<TableSchema>& tables = {});

// Writes a new file at `path`; an existing file is never touched (Conflict). The image is read
// back with the engine's own reader before it is written.
Status createEmptyDatabase(const std::string& path, DateTime creationDate);
Status createDatabase(const std::string& path, DateTime creationDate,
                      const std::vector<TableSchema>& tables);

// Writes a new database image into a freshly made, empty file and syncs it; createDatabase does
// this through createDiskFile, tests through a fake.
Status writeNewDatabase(FileDevice& target, const Bytes& image);

// Adds an empty user table to an open file inside a write transaction: its definition pages, a
// usage-map page (owned and free-space maps, one per index, two per memo/OLE column), an empty
// leaf root per index, its MSysObjects row with both catalog index entries, and its MSysACEs rows.
// Returns the table's id (its first definition page). The catalog is read through the
// transaction, so several tables may be made in one. A name the catalog has is a Conflict. The
// caller commits, or rolls back on error.
Result<std::uint32_t> createTable(Transaction& txn, const TableSchema& schema, DateTime now);

// Adds an empty user table to the file `db` has open, in one write transaction of its own: the
// file holds all of the table afterwards or nothing of it. A table of that name is a Conflict,
// whoever made it (another program may have added it meanwhile).
Status addUserTable(Database& db, const TableSchema& schema, DateTime now);

} // namespace jet
