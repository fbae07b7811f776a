#pragma once

#include "db/jet/format.h"
#include "db/jet/pager.h"
#include "db/jet/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jet {

struct Column {
    std::u16string name;
    ColumnType type = ColumnType::Long;
    std::uint16_t number = 0;      // stable column number: null-mask bit, index references
    std::uint16_t varIndex = 0;    // slot in the row's variable offset table
    std::uint16_t fixedOffset = 0; // offset in the row's fixed area
    std::uint16_t length = 0;      // bytes; text: twice the maximum characters
    std::uint8_t flags = 0;
    std::uint8_t extraFlags = 0;
    std::uint16_t sortOrder = 0;      // text and memo
    std::uint8_t precision = 0;       // numeric
    std::uint8_t scale = 0;           // numeric
    std::size_t definitionOffset = 0; // where its 25 bytes start in the definition

    bool fixed() const { return flags & format::kColFlagFixed; }
    bool autoNumber() const { return flags & format::kColFlagAutoNumber; }
    bool guidAutoNumber() const { return flags & format::kColFlagGuidAutoNumber; }
    bool compressedText() const { return extraFlags & format::kColExtraCompressed; }
    bool isLongValue() const { return type == ColumnType::Memo || type == ColumnType::Ole; }
    // Characters a text column holds at most.
    std::size_t maxCharacters() const { return length / 2; }
};

struct IndexColumn {
    std::uint16_t columnNumber = 0;
    bool ascending = true;
};

// A physical B-tree.
struct RealIndex {
    std::vector<IndexColumn> columns;
    format::RowPointer usageMap;
    std::uint32_t rootPage = 0;
    std::uint8_t flags = 0;
    std::uint32_t uniqueCount = 0;
    std::size_t definitionOffset = 0; // where its 52 bytes start in the definition
    std::size_t countBlockOffset = 0; // where its 12-byte count block starts

    bool unique() const { return flags & format::kIndexFlagUnique; }
    bool ignoreNulls() const { return flags & format::kIndexFlagIgnoreNulls; }
    bool required() const { return flags & format::kIndexFlagRequired; }
};

// A named index; several may share one real index.
struct LogicalIndex {
    std::u16string name;
    std::int32_t number = 0;
    std::int32_t realIndex = 0;
    std::uint8_t kind = 0; // 1 primary key, 2 foreign key, 0 other
    std::size_t definitionOffset = 0;

    bool primaryKey() const { return kind == format::kLogicalIndexPrimaryKey; }
};

struct LongValueMaps {
    std::uint16_t columnNumber = 0;
    format::RowPointer owned;
    format::RowPointer free;
};

struct TableDef {
    std::u16string name;
    std::uint32_t page = 0;               // first TDEF page: the table's identity
    std::vector<std::uint32_t> pageChain; // all TDEF pages in order
    std::vector<std::uint8_t> definition; // the logical definition buffer
    std::uint32_t rowCount = 0;
    std::uint32_t lastAutoNumber = 0;
    std::uint8_t tableType = 0;
    std::uint16_t maxColumns = 0;
    std::uint16_t varColumns = 0;
    std::vector<Column> columns; // sorted by column number
    std::vector<RealIndex> realIndexes;
    std::vector<LogicalIndex> logicalIndexes;
    std::vector<LongValueMaps> longValueMaps;
    format::RowPointer ownedMap;
    format::RowPointer freeMap;

    // Finds a column by name, ignoring letter case as Jet does.
    const Column* column(std::u16string_view columnName) const;
    const Column* columnByNumber(std::uint16_t number) const;
    const LongValueMaps* longValueMapsFor(std::uint16_t columnNumber) const;
    // Width of the row's fixed area: the end of the furthest fixed column.
    std::size_t fixedAreaSize() const;
    std::string displayName() const;
};

// Reads and checks the definition whose first page is `page`.
Result<TableDef> readTableDef(PageSource& pager, std::uint32_t page, std::u16string name);

// Letter case folding for names and text comparisons (Latin-1 and the common letters beyond).
char16_t foldCase(char16_t c);
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);

} // namespace jet
