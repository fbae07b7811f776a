/*
 * Turns a plain table description into the bytes of a Jet table definition, and recovers such a
 * description from a parsed definition. serializeTableDef runs validateSchema first, takes
 * numbers, offsets and slots from columnLayout, and then appends the sections to one growing
 * buffer in a fixed order. The caller sizes its page list with tableDefPageCount and passes buffer
 * and page numbers to tableDefPages, which cuts the buffer up and links the pages. Root pages,
 * usage maps and counters come in through the placement, so no page is allocated here. The
 * position of a column or index in the schema is its number, and sections stored in another order
 * refer back to it by that number.
 */
#include "db/jet/table_def_writer.h"

#include "db/jet/index_key.h"

#include <algorithm>
#include <numeric>

namespace jet {

using namespace format;

namespace {

// Constant that opens every real index definition (3.8).
constexpr std::uint32_t kRealIndexMagic = 1923;
// Byte 24 of the fixed part: 1 in every TDEF observed; Access needs it for autonumbering (3.2).
constexpr std::uint8_t kTdefAutoNumberMarker = 0x01;
// The ASCII letters N and S. schemaOf compares with the system value to recover jetSystemTable, so
// writing and reading back must agree on it.
constexpr std::uint8_t kTableTypeUser = 0x4E;
constexpr std::uint8_t kTableTypeSystem = 0x53;
// "General" sort order 1033, version 0, as Access writes it into every column (3.5).
constexpr std::uint16_t kGeneralSortOrder = 1033;
// Key-slot order byte (3.8).
constexpr std::uint8_t kKeyAscending = 0x01;
constexpr std::uint8_t kKeyDescending = 0x00;
// Set on every real index written by Access 2000 and later (3.8).
constexpr std::uint8_t kIndexFlagAccess = 0x80;
// Logical index bytes 21 and 22: Access writes 0x04 on every index that is no foreign key (3.9).
constexpr std::uint8_t kLogicalIndexNoForeignKey = 0x04;
// Fills the foreign-index field of the logical index definitions, because an IndexSchema has no
// way to describe a foreign key.
constexpr std::uint32_t kNoForeignIndex = 0xFFFFFFFF;
// This offset and the two after it count from the start of one logical index definition.
constexpr std::size_t kLogicalIndexForeignIndex = 13;
constexpr std::size_t kLogicalIndexCascadeUpdates = 21;
constexpr std::size_t kLogicalIndexCascadeDeletes = 22;
// Counts from the start of one column definition.
constexpr std::size_t kColUnknownNumber = 9;

// Decides between the two storage schemes in columnLayout: a fixed type gets the fixed flag and,
// except for Boolean, a byte offset; other types take a variable slot. Boolean counts as fixed
// although it takes no bytes among the fixed columns.
bool isFixedType(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Currency:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::Guid:
    case ColumnType::Numeric: // Access stores it fixed, whatever Jackcess says (3.6)
        return true;
    default:
        return false;
    }
}

// Types outside this list, including values that name no enumerator, are turned down by
// validateSchema, so the serializer does not meet them.
bool isCreatableType(ColumnType type) {
    return isFixedType(type) || type == ColumnType::Binary || type == ColumnType::Text ||
           type == ColumnType::Memo || type == ColumnType::Ole;
}

// The length field of a column definition, in bytes.
std::uint16_t storedLength(const ColumnSchema& c) {
    // Fixed types get their size from the type alone and ignore ColumnSchema::length. For Boolean
    // the 1 goes into the definition but does not advance the fixed offsets.
    switch (c.type) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
        return 1;
    case ColumnType::Integer:
        return 2;
    case ColumnType::Long:
    case ColumnType::Single:
        return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return 8;
    case ColumnType::Guid:
        return 16;
    case ColumnType::Numeric:
        return 17;
    case ColumnType::Text:
        // Characters become UTF-16 bytes here: a length of 50 is stored as 100, and the longest
        // valid text, 255 characters, as 510.
        return static_cast<std::uint16_t>(2 * c.length);
    case ColumnType::Binary:
        return c.length;
    default:
        return 0; // memo and OLE live outside the row
    }
}

std::string nameText(const std::u16string& name) {
    return "'" + toUtf8(name) + "'";
}

Status checkName(const std::u16string& name, const std::string& what) {
    if (name.empty())
        return Status::badValue(what + " has no name");
    // The size counts UTF-16 code units, so a character outside the basic plane uses up two of the
    // 64.
    if (name.size() > kMaxNameCharacters)
        return Status::badValue(what + " " + nameText(name) + " has more than " +
                                std::to_string(kMaxNameCharacters) + " characters");
    for (char16_t c : name)
        if (c < 0x20)
            return Status::badValue(what + " " + nameText(name) + " contains a control character");
    return Status::ok();
}

// Gives the position in the schema, which is also the column number columnLayout assigns, or -1 if
// no name matches. The comparison ignores case, as the duplicate check in validateSchema does, so
// in a valid schema at most one column can match.
int findColumn(const TableSchema& schema, const std::u16string& name) {
    for (std::size_t i = 0; i < schema.columns.size(); ++i)
        if (equalsIgnoreCase(schema.columns[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// Case-insensitive name order, as Jet stores the columns of its system tables (8.1).
bool lessByFoldedName(const std::u16string& a, const std::u16string& b) {
    // When one name is the beginning of the other, the shorter one sorts first, so "Id" comes
    // before "IdParent".
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char16_t x, char16_t y) { return foldCase(x) < foldCase(y); });
}

// Access stores logical index definitions in the "General" order of their names (3.9).
bool lessByGeneralOrder(const std::u16string& a, const std::u16string& b) {
    auto ka = encodeGeneralText(a, true);
    auto kb = encodeGeneralText(b, true);
    if (ka && kb)
        return *ka < *kb;
    return lessByFoldedName(a, b);
}

// Takes four bytes, the row number first and then three for the page. The offsets of neighbouring
// fields rely on this size.
void putPointer(std::uint8_t* p, RowPointer where) {
    p[0] = where.row;
    putU24(p + 1, where.page);
}

// Writes a two-byte length followed by the UTF-16 code units, without a terminator. The length
// counts bytes, not characters: "Id" gives a length of 4 and takes 6 bytes in total.
void appendName(Bytes& out, const std::u16string& name) {
    std::size_t at = out.size();
    out.resize(at + 2 + 2 * name.size());
    putU16(out.data() + at, static_cast<std::uint16_t>(2 * name.size()));
    for (std::size_t i = 0; i < name.size(); ++i)
        putU16(out.data() + at + 2 + 2 * i, static_cast<std::uint16_t>(name[i]));
}

// Appends zeroed bytes and returns a pointer to the first of them. The pointer holds until the
// buffer grows again, since resizing may move the storage, so a record must be filled in before
// the next call to grow or appendName. Fields a caller leaves alone stay zero.
std::uint8_t* grow(Bytes& out, std::size_t bytes) {
    std::size_t at = out.size();
    out.resize(at + bytes, 0);
    return out.data() + at;
}

} // namespace

ColumnSchema textColumn(std::u16string name, std::uint16_t characters) {
    ColumnSchema c;
    c.name = std::move(name);
    c.type = ColumnType::Text;
    c.length = characters;
    c.compressedText = true;
    return c;
}

ColumnSchema longColumn(std::u16string name) {
    return columnOfType(std::move(name), ColumnType::Long);
}

ColumnSchema autoNumberColumn(std::u16string name) {
    // Long is one of the two types validateSchema accepts for autonumbers; the other, Guid, has to
    // be set up by hand from columnOfType.
    ColumnSchema c = longColumn(std::move(name));
    c.autoNumber = true;
    return c;
}

ColumnSchema columnOfType(std::u16string name, ColumnType type) {
    ColumnSchema c;
    c.name = std::move(name);
    c.type = type;
    return c;
}

namespace {
std::vector<IndexKeyColumn> ascendingColumns(std::vector<std::u16string> columns) {
    std::vector<IndexKeyColumn> out;
    for (auto& c : columns)
        out.push_back({std::move(c), true});
    return out;
}
} // namespace

// Sets unique and leaves ignoreNulls false because validateSchema rejects a primary key that has
// it otherwise.
IndexSchema primaryKey(std::u16string name, std::vector<std::u16string> columns) {
    IndexSchema index;
    index.name = std::move(name);
    index.columns = ascendingColumns(std::move(columns));
    index.primaryKey = true;
    index.unique = true;
    index.required = true;
    return index;
}

IndexSchema plainIndex(std::u16string name, std::vector<std::u16string> columns) {
    IndexSchema index;
    index.name = std::move(name);
    index.columns = ascendingColumns(std::move(columns));
    return index;
}

// serializeTableDef compares this with the number of long-value placements, so a caller can use it
// to learn how many pairs of usage maps to set up.
std::size_t longValueColumnCount(const TableSchema& schema) {
    return static_cast<std::size_t>(
        std::count_if(schema.columns.begin(), schema.columns.end(), [](const ColumnSchema& c) {
            return c.type == ColumnType::Memo || c.type == ColumnType::Ole;
        }));
}

std::vector<Column> columnLayout(const TableSchema& schema) {
    // Fixed columns at increasing offsets in column order (Yes/No columns live in the null mask
    // only), variable columns in slots in column order.
    std::vector<Column> columns;
    // Two independent counters run through the loop. For Long, Text, Integer, Boolean, Memo the
    // Long lands at offset 0 and the Integer at 4, while Text and Memo get slots 0 and 1. The
    // Integer and the Boolean both record 1, since one variable column stands before them.
    std::uint32_t fixedEnd = 0;
    std::uint16_t varSlots = 0;
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
        const ColumnSchema& wanted = schema.columns[i];
        Column c;
        c.name = wanted.name;
        c.type = wanted.type;
        c.number = static_cast<std::uint16_t>(i);
        c.length = storedLength(wanted);
        // systemFlags is merged in as it is, which lets a schema obtained from schemaOf carry the
        // extra bits of a system table through to the new definition.
        c.flags = static_cast<std::uint8_t>(kColFlagUpdatable | wanted.systemFlags);
        if (isFixedType(wanted.type)) {
            c.flags |= kColFlagFixed;
            // Access stores, for a fixed column, the number of variable columns before it (3.5).
            c.varIndex = varSlots;
            if (wanted.type != ColumnType::Boolean) {
                // In a validated schema at most 255 columns of at most 17 bytes add up to 4335, so
                // the narrowing to 16 bits loses nothing.
                c.fixedOffset = static_cast<std::uint16_t>(fixedEnd);
                fixedEnd += c.length;
            }
        } else {
            // The column takes the current slot and the counter then moves on, so slots run from 0
            // without gaps, whatever fixed columns stand between.
            c.varIndex = varSlots++;
        }
        // The type picks the flag: a generated GUID and a sequential number are marked by
        // different bits. A type other than these two is ruled out by validateSchema, not here.
        if (wanted.autoNumber)
            c.flags |=
                wanted.type == ColumnType::Guid ? kColFlagGuidAutoNumber : kColFlagAutoNumber;
        // The request is dropped without an error for types that hold no text, so the bit cannot
        // end up on a number or binary column.
        if (wanted.compressedText &&
            (wanted.type == ColumnType::Text || wanted.type == ColumnType::Memo))
            c.extraFlags = kColExtraCompressed;
        if (wanted.type == ColumnType::Numeric) {
            c.precision = wanted.precision;
            c.scale = wanted.scale;
            // Numeric has no sort order, so the field carries precision in the low byte and scale
            // in the high byte. Precision 10 and scale 2 give 10 + 2 * 256 = 522.
            c.sortOrder = static_cast<std::uint16_t>(wanted.precision | (wanted.scale << 8));
        } else {
            c.sortOrder = kGeneralSortOrder;
        }
        columns.push_back(std::move(c));
    }
    return columns;
}

// Stops at the first problem and reports that one. serializeTableDef depends on these checks for
// its narrowing casts and column lookups, so loosening a limit here means looking at the code
// there too.
Status validateSchema(const TableSchema& schema) {
    JET_TRY(checkName(schema.name, "the table"));
    const std::string table = "table " + nameText(schema.name);
    if (schema.columns.empty())
        return Status::badValue(table + " has no columns");
    if (schema.columns.size() > kMaxColumnsPerTable)
        return Status::badValue(table + " has more than " + std::to_string(kMaxColumnsPerTable) +
                                " columns");
    bool sequentialAutoNumber = false;
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
        const ColumnSchema& c = schema.columns[i];
        const std::string column = table + ", column " + nameText(c.name);
        JET_TRY(checkName(c.name, table + ": a column"));
        // Compares with the earlier columns alone, which still meets each pair once. With at most
        // 255 columns the quadratic cost stays small.
        for (std::size_t j = 0; j < i; ++j)
            if (equalsIgnoreCase(schema.columns[j].name, c.name))
                return Status::badValue(table + " has two columns named " + nameText(c.name));
        if (!isCreatableType(c.type))
            return Status::badValue(column + ": type " + std::to_string(int(c.type)) +
                                    " cannot be created");
        if (c.type == ColumnType::Text && (c.length < 1 || c.length > kMaxTextCharacters))
            return Status::badValue(column + ": a text column holds 1 to 255 characters");
        // The limit for system tables equals the byte size of the longest text column, 2 * 255.
        std::uint16_t binaryLimit = schema.jetSystemTable ? 510 : 255;
        if (c.type == ColumnType::Binary && (c.length < 1 || c.length > binaryLimit))
            return Status::badValue(column + ": a binary column holds 1 to " +
                                    std::to_string(binaryLimit) + " bytes");
        // Scale may equal precision, so 28 and 28 passes while 10 and 11 fails. Precision must be
        // tested here because it is copied into the definition unchanged.
        if (c.type == ColumnType::Numeric &&
            (c.precision < 1 || c.precision > 28 || c.scale > c.precision))
            return Status::badValue(column + ": impossible precision or scale");
        if (c.autoNumber) {
            if (c.type != ColumnType::Long && c.type != ColumnType::Guid)
                return Status::badValue(column + ": only Long and GUID columns number themselves");
            if (c.type == ColumnType::Long) {
                // The definition has room for one last-used number, kTdefAutoNumber, so a second
                // sequential column would have no counter. GUID columns do not use it and may
                // appear beside a Long autonumber.
                if (sequentialAutoNumber)
                    return Status::badValue(table + " has two autonumber columns");
                sequentialAutoNumber = true;
            }
        }
    }

    bool hasPrimaryKey = false;
    for (std::size_t i = 0; i < schema.indexes.size(); ++i) {
        const IndexSchema& index = schema.indexes[i];
        const std::string what = table + ", index " + nameText(index.name);
        JET_TRY(checkName(index.name, table + ": an index"));
        for (std::size_t j = 0; j < i; ++j)
            if (equalsIgnoreCase(schema.indexes[j].name, index.name))
                return Status::badValue(table + " has two indexes named " + nameText(index.name));
        // The upper limit is the number of key slots in a real index definition; a further column
        // would have no slot to go into.
        if (index.columns.empty() || index.columns.size() > kRealIndexKeySlots)
            return Status::badValue(what + " must have 1 to 10 columns");
        for (std::size_t k = 0; k < index.columns.size(); ++k) {
            // Resolving the names here is what lets serializeTableDef cast the result of
            // findColumn to a column number without testing for -1.
            int found = findColumn(schema, index.columns[k].column);
            if (found < 0)
                return Status::badValue(what + " names the unknown column " +
                                        nameText(index.columns[k].column));
            ColumnType type = schema.columns[static_cast<std::size_t>(found)].type;
            if (type == ColumnType::Memo || type == ColumnType::Ole)
                return Status::badValue(what + ": memo and OLE columns cannot be indexed");
            // Ignores case like the column lookup, so "Id" and "ID" count as the same key column.
            for (std::size_t l = 0; l < k; ++l)
                if (equalsIgnoreCase(index.columns[l].column, index.columns[k].column))
                    return Status::badValue(what + " names column " +
                                            nameText(index.columns[k].column) + " twice");
        }
        if (index.primaryKey) {
            if (hasPrimaryKey)
                return Status::badValue(table + " has two primary keys");
            hasPrimaryKey = true;
            // A primary key that left nulls out would have rows without an entry, so this
            // combination is refused. The required flag is not tested.
            if (!index.unique || index.ignoreNulls)
                return Status::badValue(what + ": a primary key is unique and keeps nulls");
        }
    }
    return Status::ok();
}

Result<Bytes> serializeTableDef(const TableSchema& schema, const TableDefPlacement& placement) {
    JET_TRY(validateSchema(schema));
    const std::string table = "table " + nameText(schema.name);
    const std::size_t columnCount = schema.columns.size();
    const std::size_t indexCount = schema.indexes.size();
    // Placements are matched to indexes by position alone, so the two lists must have the same
    // length before anything is read from them.
    if (placement.indexes.size() != indexCount)
        return Status::badValue(table + ": " + std::to_string(indexCount) +
                                " indexes but placements for " +
                                std::to_string(placement.indexes.size()));
    // The map loop near the end steps through longValues with its own counter and no bounds test;
    // this check keeps that counter in range.
    if (placement.longValues.size() != longValueColumnCount(schema))
        return Status::badValue(table + ": the long-value columns and their maps do not match");

    const std::vector<Column> columns = columnLayout(schema);
    const std::uint16_t varSlots = static_cast<std::uint16_t>(
        std::count_if(columns.begin(), columns.end(), [](const Column& c) { return !c.fixed(); }));

    // Starts with zeros, so header and fixed-part fields that are not set below are stored as
    // zero. The buffer grows from here on, and its sections must stay in this order: index counts,
    // column definitions, column names, real indexes, logical indexes, index names, long-value
    // maps, end marker.
    Bytes out(kTdefFixedPartEnd, 0);
    out[0] = kPageTableDef;
    out[1] = 0x01;
    putU32(out.data() + 12, kTdefMagic);
    putU32(out.data() + kTdefRowCount, placement.rowCount);
    putU32(out.data() + kTdefAutoNumber, placement.lastAutoNumber);
    out[24] = kTdefAutoNumberMarker;
    out[kTdefTableType] = schema.jetSystemTable ? kTableTypeSystem : kTableTypeUser;
    // The highest count and the current count are the same, because the columns of a new table are
    // numbered from 0 without gaps.
    putU16(out.data() + kTdefMaxColumns, static_cast<std::uint16_t>(columnCount));
    putU16(out.data() + kTdefVarColumns, varSlots);
    putU16(out.data() + kTdefColumnCount, static_cast<std::uint16_t>(columnCount));
    // Logical and real counts are equal since each index gets a B-tree of its own and none is
    // shared.
    putU32(out.data() + kTdefLogicalIndexCount, static_cast<std::uint32_t>(indexCount));
    putU32(out.data() + kTdefRealIndexCount, static_cast<std::uint32_t>(indexCount));
    putPointer(out.data() + kTdefOwnedMap, placement.ownedMap);
    putPointer(out.data() + kTdefFreeMap, placement.freeMap);

    // These blocks come before the column definitions and follow schema order, the same order as
    // the real index definitions further down.
    for (std::size_t i = 0; i < indexCount; ++i)
        putU32(grow(out, kTdefRealIndexCountBlock) + 4, placement.indexes[i].uniqueCount);

    // Sorts positions instead of the columns themselves. A system table may store column 3 first,
    // but the definition still says number 3, and index keys and long-value maps go on referring
    // to it by that number.
    std::vector<std::size_t> columnOrder(columnCount);
    std::iota(columnOrder.begin(), columnOrder.end(), std::size_t{0});
    if (schema.jetSystemTable)
        std::stable_sort(columnOrder.begin(), columnOrder.end(), [&](std::size_t a, std::size_t b) {
            return lessByFoldedName(schema.columns[a].name, schema.columns[b].name);
        });
    for (std::size_t i : columnOrder) {
        const Column& c = columns[i];
        std::uint8_t* d = grow(out, kTdefColumnDef);
        d[kColType] = static_cast<std::uint8_t>(c.type);
        putU32(d + 1, kTdefMagic);
        putU16(d + kColNumber, c.number);
        putU16(d + kColVarIndex, c.varIndex);
        // No reader uses bytes 9..10; Access repeats the column number in user tables and
        // leaves zero in the Jet system tables.
        putU16(d + kColUnknownNumber, schema.jetSystemTable ? 0 : c.number);
        if (c.type == ColumnType::Numeric) {
            d[kColSortOrder] = c.precision;
            d[kColScale] = c.scale;
        } else {
            putU16(d + kColSortOrder, c.sortOrder);
        }
        d[kColFlags] = c.flags;
        d[kColExtraFlags] = c.extraFlags;
        putU16(d + kColFixedOffset, c.fixedOffset);
        putU16(d + kColLength, c.length);
    }
    // A name carries no column number, so it belongs to its definition purely by position. This
    // loop must therefore use the same order as the one above.
    for (std::size_t i : columnOrder)
        appendName(out, schema.columns[i].name);

    // Real index definitions hold no number of their own; their position is the number the logical
    // definitions refer to. They must stay in schema order even though the logical ones are
    // sorted.
    for (std::size_t i = 0; i < indexCount; ++i) {
        const IndexSchema& index = schema.indexes[i];
        const IndexPlacement& where = placement.indexes[i];
        std::uint8_t* d = grow(out, kTdefRealIndexDef);
        putU32(d, kRealIndexMagic);
        for (std::size_t k = 0; k < kRealIndexKeySlots; ++k) {
            // A slot is three bytes, a two-byte column number and the order byte. An index on two
            // columns fills slots 0 and 1, and the remaining ones get 0xFFFF, which cannot be a
            // column number because those end at 254.
            std::uint8_t* slot = d + kRealIndexColumns + 3 * k;
            if (k < index.columns.size()) {
                putU16(slot,
                       static_cast<std::uint16_t>(findColumn(schema, index.columns[k].column)));
                slot[2] = index.columns[k].ascending ? kKeyAscending : kKeyDescending;
            } else {
                putU16(slot, 0xFFFF);
            }
        }
        putPointer(d + kRealIndexMap, where.usageMap);
        putU32(d + kRealIndexRoot, where.rootPage);
        std::uint8_t flags = kIndexFlagAccess;
        if (index.unique)
            flags |= kIndexFlagUnique;
        if (index.ignoreNulls)
            flags |= kIndexFlagIgnoreNulls;
        if (index.required)
            flags |= kIndexFlagRequired;
        d[kRealIndexFlags] = flags;
    }

    // As with the columns, the sort moves positions and leaves the schema alone. With indexes
    // "Zip" and "Area" in that order, the definition of "Area" is stored first but carries number
    // 1.
    std::vector<std::size_t> indexOrder(indexCount);
    std::iota(indexOrder.begin(), indexOrder.end(), std::size_t{0});
    std::stable_sort(indexOrder.begin(), indexOrder.end(), [&](std::size_t a, std::size_t b) {
        return lessByGeneralOrder(schema.indexes[a].name, schema.indexes[b].name);
    });
    for (std::size_t i : indexOrder) {
        std::uint8_t* d = grow(out, kTdefLogicalIndexDef);
        putU32(d, kTdefMagic);
        // Both fields get the same value because logical index i is backed by real index i.
        putU32(d + kLogicalIndexNumber, static_cast<std::uint32_t>(i));
        putU32(d + kLogicalIndexReal, static_cast<std::uint32_t>(i));
        putU32(d + kLogicalIndexForeignIndex, kNoForeignIndex);
        d[kLogicalIndexCascadeUpdates] = kLogicalIndexNoForeignKey;
        d[kLogicalIndexCascadeDeletes] = kLogicalIndexNoForeignKey;
        d[kLogicalIndexType] = schema.indexes[i].primaryKey ? kLogicalIndexPrimaryKey : 0;
    }
    // Index names are tied to their definitions by position, so they repeat the sorted order.
    for (std::size_t i : indexOrder)
        appendName(out, schema.indexes[i].name);

    // Counts memo and OLE columns while i counts all columns, as the placements list the
    // long-value columns alone. For Long, Memo, Text, Ole the entries name columns 1 and 3 and use
    // placements 0 and 1.
    std::size_t longValue = 0;
    for (std::size_t i = 0; i < columnCount; ++i) {
        ColumnType type = schema.columns[i].type;
        if (type != ColumnType::Memo && type != ColumnType::Ole)
            continue;
        std::uint8_t* d = grow(out, kTdefLongValueMap);
        // One entry is ten bytes: the column number in two, then two row pointers of four bytes,
        // which explains the offsets 2 and 6.
        putU16(d, static_cast<std::uint16_t>(i));
        putPointer(d + 2, placement.longValues[longValue].owned);
        putPointer(d + 6, placement.longValues[longValue].free);
        ++longValue;
    }
    // No count of the long-value maps is written, so this value marks where the list ends. It
    // cannot be confused with an entry, whose column number is at most 254.
    putU16(grow(out, 2), 0xFFFF);

    if (out.size() > kTdefMaxLength)
        return Status::badValue(table + ": the definition is too long");
    // Can be filled in only now that the buffer has its final size. The length includes the first
    // page's header and the end marker.
    putU32(out.data() + kTdefLength, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::size_t tableDefPageCount(std::size_t logicalLength) {
    // The first page needs no extra header because the logical buffer already has room for it, so
    // a buffer of exactly kPageSize bytes fits on one page.
    if (logicalLength <= kPageSize)
        return 1;
    const std::size_t perContinuation = kPageSize - kTdefContinuationHeader;
    // Rounds up to whole continuation pages, which hold less than a full page because of their
    // header. One byte too many gives (1 + perContinuation - 1) / perContinuation = 1, so two
    // pages in total.
    return 1 + (logicalLength - kPageSize + perContinuation - 1) / perContinuation;
}

Result<std::vector<PageData>> tableDefPages(const Bytes& logical,
                                            const std::vector<std::uint32_t>& pageNumbers) {
    // Together with the page count test below, this runs before any copying; the loop relies on
    // the page list matching the length exactly to use up the buffer.
    if (logical.size() < kTdefFixedPartEnd)
        return Status::badValue("a table definition shorter than its fixed part");
    if (pageNumbers.size() != tableDefPageCount(logical.size()))
        return Status::badValue("a table definition of " + std::to_string(logical.size()) +
                                " bytes needs " +
                                std::to_string(tableDefPageCount(logical.size())) + " pages");
    std::vector<PageData> pages(pageNumbers.size());
    std::size_t taken = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        PageData& page = pages[i];
        page.fill(0);
        const std::size_t header = i == 0 ? 0 : kTdefContinuationHeader;
        // Pages before the last are filled completely, and the last one takes what is left; the
        // rest of it stays zero from the fill above.
        const std::size_t chunk = std::min(kPageSize - header, logical.size() - taken);
        std::copy_n(logical.begin() + static_cast<long>(taken), chunk, page.begin() + header);
        taken += chunk;
        // The header is written after the copy because on the first page the copied bytes cover
        // it, with the free space and next-page fields still unset.
        page[0] = kPageTableDef;
        page[1] = 0x01;
        // The free field counts 8 bytes less than are really free (3.1).
        const std::size_t used = header + chunk;
        // A page with 100 bytes left stores 92. With 8 or fewer left it stores 0, and testing
        // first keeps the unsigned subtraction from wrapping around.
        const std::size_t free = used + 8 >= kPageSize ? 0 : kPageSize - used - 8;
        putU16(page.data() + 2, static_cast<std::uint16_t>(free));
        // Links to the following page in the caller's order; zero ends the chain.
        putU32(page.data() + kTdefNextPage, i + 1 < pages.size() ? pageNumbers[i + 1] : 0);
    }
    return pages;
}

// Works roughly as the inverse of serializeTableDef: what columnLayout can derive again, such as
// offsets, slots and sizes of fixed types, is left out. Row count, root pages and usage maps are
// placement data and are not returned.
TableSchema schemaOf(const TableDef& def) {
    TableSchema schema;
    schema.name = def.name;
    schema.jetSystemTable = def.tableType == kTableTypeSystem;
    for (const Column& c : def.columns) {
        ColumnSchema wanted;
        wanted.name = c.name;
        wanted.type = c.type;
        if (c.type == ColumnType::Text)
            wanted.length = static_cast<std::uint16_t>(c.maxCharacters());
        else if (c.type == ColumnType::Binary)
            wanted.length = c.length;
        wanted.autoNumber = c.autoNumber() || c.guidAutoNumber();
        wanted.compressedText = c.compressedText();
        if (c.type == ColumnType::Numeric) {
            wanted.precision = c.precision;
            wanted.scale = c.scale;
        }
        // Removes the bits that columnLayout sets from other fields, and the hyperlink bit, which
        // has no counterpart in ColumnSchema. What remains is kept so that a system table's extra
        // bits survive a rebuild.
        wanted.systemFlags = static_cast<std::uint8_t>(
            c.flags & ~(kColFlagFixed | kColFlagUpdatable | kColFlagAutoNumber |
                        kColFlagGuidAutoNumber | kColFlagHyperlink));
        schema.columns.push_back(std::move(wanted));
    }
    std::vector<const LogicalIndex*> logical;
    for (const auto& index : def.logicalIndexes)
        logical.push_back(&index);
    // Definitions are stored by name, but the position in the schema has to be the logical number,
    // so the order is restored here. Sorting pointers leaves the definition itself untouched.
    std::stable_sort(
        logical.begin(), logical.end(),
        [](const LogicalIndex* a, const LogicalIndex* b) { return a->number < b->number; });
    for (const LogicalIndex* index : logical) {
        // Name and primary-key mark come from the logical index, key columns and the other flags
        // from the real one behind it. If two logical indexes share a real index, both get a full
        // copy, and serializing the result gives them separate trees.
        const RealIndex& real = def.realIndexes[static_cast<std::size_t>(index->realIndex)];
        IndexSchema wanted;
        wanted.name = index->name;
        for (const auto& ic : real.columns)
            if (const Column* c = def.columnByNumber(ic.columnNumber))
                wanted.columns.push_back({c->name, ic.ascending});
        wanted.primaryKey = index->primaryKey();
        wanted.unique = real.unique();
        wanted.ignoreNulls = real.ignoreNulls();
        wanted.required = real.required();
        schema.indexes.push_back(std::move(wanted));
    }
    return schema;
}

} // namespace jet
