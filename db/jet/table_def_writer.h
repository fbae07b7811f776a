#pragma once

// Building table definitions (TDEFs) for new tables: a plain description of the table goes in,
// the logical definition buffer and its pages come out. Where the bytes are laid out, they are
// laid out as Access does (jet4-format.md 3.2-3.12), so that readTableDef and every other
// reader sees what Access would have written.

#include "db/jet/format.h"
#include "db/jet/pager.h"
#include "db/jet/status.h"
#include "db/jet/table_def.h"
#include "db/jet/value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

// Jet allows no more columns than this in one table, and no longer names (3.7).
constexpr std::size_t kMaxColumnsPerTable = 255;
constexpr std::size_t kMaxNameCharacters = 64;
constexpr std::size_t kMaxTextCharacters = 255;

struct ColumnSchema {
    std::u16string name;
    ColumnType type = ColumnType::Long;
    // Text: maximum characters (1..255). Binary: maximum bytes. Other types have their own size.
    std::uint16_t length = 0;
    // Long: sequential autonumber. Guid: generated GUID.
    bool autoNumber = false;
    // Text and Memo: values may be stored with Unicode compression (Access's default for Text).
    bool compressedText = false;
    std::uint8_t precision = 18; // Numeric only
    std::uint8_t scale = 0;      // Numeric only
    // Column flag bits Jet sets on its own system tables only (0x10 on every column, 0x20 also on
    // the security-id columns); zero for every table a program creates.
    std::uint8_t systemFlags = 0;
};

struct IndexKeyColumn {
    std::u16string column;
    bool ascending = true;
};

struct IndexSchema {
    std::u16string name;
    std::vector<IndexKeyColumn> columns; // key order, at most 10
    bool primaryKey = false;             // logical index type 1
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;
};

// A table to create. Columns get the numbers 0..n-1 in this order; indexes the logical (and
// real) numbers 0..m-1 in this order, each index its own B-tree.
struct TableSchema {
    std::u16string name;
    std::vector<ColumnSchema> columns;
    std::vector<IndexSchema> indexes;
    // One of the four Jet system tables: table type 'S', column definitions stored by name,
    // column bytes 9..10 zero, as the Jet engine writes them.
    bool jetSystemTable = false;
};

// Convenience constructors for the common column and index kinds.
ColumnSchema textColumn(std::u16string name, std::uint16_t characters = 255);
ColumnSchema longColumn(std::u16string name);
ColumnSchema autoNumberColumn(std::u16string name);
ColumnSchema columnOfType(std::u16string name, ColumnType type);
// A primary key as Access writes it for a user table: unique and required.
IndexSchema primaryKey(std::u16string name, std::vector<std::u16string> columns);
IndexSchema plainIndex(std::u16string name, std::vector<std::u16string> columns);

// Where the caller placed the table's structures, and the counters a TDEF carries.
struct IndexPlacement {
    format::RowPointer usageMap; // usage-map row listing the B-tree's pages
    std::uint32_t rootPage = 0;
    std::uint32_t uniqueCount = 0; // distinct keys in the index
};
struct LongValuePlacement {
    format::RowPointer owned;
    format::RowPointer free;
};
struct TableDefPlacement {
    format::RowPointer ownedMap;
    format::RowPointer freeMap;
    std::vector<IndexPlacement> indexes;        // one per TableSchema::indexes, same order
    std::vector<LongValuePlacement> longValues; // one per memo/OLE column, in column order
    std::uint32_t rowCount = 0;
    std::uint32_t lastAutoNumber = 0;
};

// Checks names (unique ignoring case, 1..64 characters), counts, lengths, autonumbers, index
// columns and the single primary key. Errors are BadValue with the table and column named.
Status validateSchema(const TableSchema& schema);

// The column definitions a new table gets: numbers 0..n-1 in schema order, fixed offsets and
// variable slots as Access assigns them, the flags and sort order it writes.
std::vector<Column> columnLayout(const TableSchema& schema);

// Number of memo and OLE columns: each needs two usage maps (owned pages, pages with room).
std::size_t longValueColumnCount(const TableSchema& schema);

// The logical TDEF buffer: the first page's 8-byte header (type, free space and next page are
// filled in by tableDefPages), the fixed part, and the variable part up to FF FF.
Result<Bytes> serializeTableDef(const TableSchema& schema, const TableDefPlacement& placement);

// Pages a logical buffer of this length needs.
std::size_t tableDefPageCount(std::size_t logicalLength);
// Splits the logical buffer into pages with their headers and the next-page chain;
// `pageNumbers` names the pages in chain order (as many as tableDefPageCount says).
Result<std::vector<PageData>> tableDefPages(const Bytes& logical,
                                            const std::vector<std::uint32_t>& pageNumbers);

// The description of an existing table, as far as its definition tells it; columns in number
// order. Used to rebuild definitions and to compare them with what Access wrote.
TableSchema schemaOf(const TableDef& def);

} // namespace jet
