/*
 * Builds a new Jet 4 file as one in-memory image, and adds tables to an existing file through a
 * transaction. The image path first hands out page numbers, because table ids, usage-map pointers
 * and index roots are page numbers that the rows and definitions must contain; then it encodes the
 * contents and joins the pages. The finished image is opened and its tables are read back before
 * it goes to disk. The transaction path scans the catalog for name clashes, the owner and security
 * ids, takes pages from the allocator, and then inserts the catalog and access rows. Both paths
 * share the encoders for data pages, leaf pages and usage maps.
 */
#include "db/jet/create.h"

#include "db/jet/database.h"
#include "db/jet/file.h"
#include "db/jet/index_key.h"
#include "db/jet/index_writer.h"
#include "db/jet/page_allocator.h"
#include "db/jet/table_reader.h"
#include "db/jet/table_writer.h"
#include "db/jet/transaction.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace jet {

using namespace format;
using namespace newfile;

namespace {

// ---------------------------------------------------------------------------------------------
// Constants of a new file that the engine writes and no reader interprets (1.2, 6.4).

// The small-integer table at 0x18, identical in every Jet 4 file.
constexpr std::uint8_t kHeaderTable[24] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                           0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                                           0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
constexpr std::size_t kHeaderTableOffset = 0x18;
constexpr std::size_t kHeaderCodePage = 0x3C;
constexpr std::uint16_t kCodePageWindowsLatin1 = 1252;
// Looks like the build of the Jet engine that made the file; 8618 is one Access 2000 wrote.
constexpr std::size_t kHeaderEngineBuild = 0x6A;
// 0x21AA is 8618 in decimal, the build named above.
constexpr std::uint32_t kEngineBuild = 0x21AA;
constexpr std::uint16_t kSortOrderGeneral = 1033;
constexpr std::size_t kHeaderTrailer = 0x98;
constexpr std::uint8_t kHeaderTrailerBytes[8] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0x00};
// The multi-user slot area of a fresh file: 01 01, then 255 times 00 01.
constexpr std::size_t kHeaderSlotArea = 0xE00;
// 256 pairs of two bytes fill 512 bytes, from 0xE00 up to the end of a 4096-byte page.
constexpr std::size_t kHeaderSlotCount = 256;

// The number is also a position: buildDatabaseImage has to reserve this page second, because
// finish() overwrites the page with this number.
constexpr std::uint32_t kGlobalMapPage = 1;
// Usage-map rows as Jet creates them: type 0, start page 0, a 64-byte bitmap (6.1).
constexpr std::size_t kUsageMapBitmapBytes = 64;
// The 5 bytes before the bitmap are one type byte and a four-byte start page, so a row takes 69
// bytes.
constexpr std::size_t kUsageMapRowLength = 5 + kUsageMapBitmapBytes;
// One bit per page gives 64 * 8 = 512 pages. This is the largest image ImageBuilder can produce,
// since its maps all start at page 0.
constexpr std::uint32_t kUsageMapPages = kUsageMapBitmapBytes * 8;

using RowValues = std::map<std::uint16_t, Value>;

// Taking the array by reference with its size makes a constant of another length fail to compile
// instead of being cut short.
Bytes sid(const std::uint8_t (&bytes)[2]) {
    return Bytes(bytes, bytes + 2);
}

// ---------------------------------------------------------------------------------------------
// Rows, data pages and index pages of a new file.

void putValue(std::uint8_t* p, const Column& c, std::int64_t v) {
    switch (c.type) {
    case ColumnType::Byte:
        p[0] = static_cast<std::uint8_t>(v);
        break;
    case ColumnType::Integer:
        putU16(p, static_cast<std::uint16_t>(v));
        break;
    // Serves Long, the one other type encodeCatalogRow passes in. The cast keeps the two's
    // complement bits, so negative ids are stored unchanged.
    default:
        putU32(p, static_cast<std::uint32_t>(v));
        break;
    }
}

// Encodes a row of a catalog table (4.4): Byte, Integer, Long, Date/Time, Yes/No, Text (stored
// as UTF-16) and Binary values; other columns must be NULL.
Result<Bytes> encodeCatalogRow(const std::vector<Column>& columns, const RowValues& values,
                               const std::string& context) {
    // The fixed area is sized from the table's columns, not from the values present, so each fixed
    // column keeps its offset even when others in the row are NULL.
    std::size_t fixedSize = 0;
    std::size_t varSlots = 0;
    for (const Column& c : columns) {
        // Yes/No columns are left out because their value lives in the mask bit and takes no room
        // in the fixed area.
        if (c.fixed() && c.type != ColumnType::Boolean)
            fixedSize = std::max<std::size_t>(fixedSize, std::size_t{c.fixedOffset} + c.length);
        if (!c.fixed())
            varSlots = std::max<std::size_t>(varSlots, std::size_t{c.varIndex} + 1);
    }
    // One bit per column, rounded up to whole bytes: the 17 columns of MSysObjects need (17 + 7) /
    // 8 = 3.
    const std::size_t maskSize = (columns.size() + 7) / 8;
    Bytes fixed(fixedSize, 0);
    // A NULL variable-length column still has its slot. It stays empty, so its start equals the
    // start of the slot after it, or the end of data.
    std::vector<Bytes> slots(varSlots);
    Bytes mask(maskSize, 0);
    for (const Column& c : columns) {
        auto it = values.find(c.number);
        // A column without a value is treated as NULL: its mask bit stays clear and its fixed
        // bytes stay zero.
        if (it == values.end() || isNull(it->second))
            continue;
        const Value& v = it->second;
        bool present = true;
        auto wrongType = [&] {
            return Status::badValue(context + ": no value of this kind fits column " +
                                    toUtf8(c.name));
        };
        switch (c.type) {
        case ColumnType::Boolean:
            if (!std::holds_alternative<bool>(v))
                return wrongType();
            // For Yes/No the mask bit is the value itself, so false is stored exactly like an
            // absent value.
            present = std::get<bool>(v);
            break;
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
            if (!std::holds_alternative<std::int64_t>(v))
                return wrongType();
            putValue(fixed.data() + c.fixedOffset, c, std::get<std::int64_t>(v));
            break;
        case ColumnType::DateTime: {
            if (!std::holds_alternative<DateTime>(v))
                return wrongType();
            std::uint64_t bits;
            double days = std::get<DateTime>(v).days;
            // The bits of the double are copied into an integer so that putU64 can write them like
            // any other eight-byte field.
            std::memcpy(&bits, &days, sizeof bits);
            putU64(fixed.data() + c.fixedOffset, bits);
            break;
        }
        case ColumnType::Text: {
            if (!std::holds_alternative<std::u16string>(v))
                return wrongType();
            const auto& text = std::get<std::u16string>(v);
            // The limit is compared in bytes, and each UTF-16 unit takes two: a text of 5 units
            // needs 10.
            if (2 * text.size() > c.length)
                return Status::badValue(context + ": text too long for column " + toUtf8(c.name));
            Bytes& out = slots[c.varIndex];
            out.resize(2 * text.size());
            for (std::size_t i = 0; i < text.size(); ++i)
                putU16(out.data() + 2 * i, static_cast<std::uint16_t>(text[i]));
            break;
        }
        case ColumnType::Binary:
            if (!std::holds_alternative<Bytes>(v))
                return wrongType();
            if (std::get<Bytes>(v).size() > c.length)
                return Status::badValue(context + ": value too long for column " + toUtf8(c.name));
            slots[c.varIndex] = std::get<Bytes>(v);
            break;
        // Memo and OLE columns land here, so a row with a non-NULL value for one of them is
        // refused rather than written without it.
        default:
            return wrongType();
        }
        // A set bit means the column has a value. Column 9, for example, is byte 1, bit 1.
        if (present)
            mask[c.number / 8] =
                static_cast<std::uint8_t>(mask[c.number / 8] | (1u << (c.number % 8)));
    }

    Bytes row(2, 0);
    // The stored count covers the columns of the table, not just those with a value in this row.
    putU16(row.data(), static_cast<std::uint16_t>(columns.size()));
    row.insert(row.end(), fixed.begin(), fixed.end());
    // A table without variable-length columns has no trailer at all; its mask directly follows the
    // fixed area.
    if (varSlots > 0) {
        std::vector<std::uint16_t> starts;
        for (const Bytes& slot : slots) {
            // Starts count from the beginning of the row, including the two-byte column count. In
            // an MSysACEs row whose two Long columns fill 8 fixed bytes, the SID starts at 2 + 8 =
            // 10.
            starts.push_back(static_cast<std::uint16_t>(row.size()));
            row.insert(row.end(), slot.begin(), slot.end());
        }
        const std::uint16_t endOfData = static_cast<std::uint16_t>(row.size());
        // End of data first, then the slot starts from the last slot down to slot 0 (4.4).
        std::size_t at = row.size();
        // Room for the end of data, one start per slot and the slot count. With a two-byte SID at
        // offset 10, data ends at 12, so the trailer holds 12, 10 and 1 in bytes 12 to 17; one
        // mask byte makes the row 19 bytes long.
        row.resize(at + 2 + 2 * varSlots + 2);
        putU16(row.data() + at, endOfData);
        for (std::size_t k = 0; k < varSlots; ++k)
            putU16(row.data() + at + 2 + 2 * k, starts[varSlots - 1 - k]);
        putU16(row.data() + at + 2 + 2 * varSlots, static_cast<std::uint16_t>(varSlots));
    }
    // The mask comes last, behind the trailer if there is one.
    row.insert(row.end(), mask.begin(), mask.end());
    return row;
}

// A data page holding `rows` in slot order, from the end of the page downwards (2.1, 4.3).
Result<PageData> dataPage(std::uint32_t owner, const std::vector<Bytes>& rows,
                          const std::string& what) {
    PageData page{};
    page[0] = kPageData;
    page[1] = 0x01;
    // The owner is the first definition page of the table whose rows these are. Pages that hold
    // usage maps pass 0, and the database-wide map passes its own page number.
    putU32(page.data() + kDataOwner, owner);
    std::size_t top = kPageSize;
    if (rows.size() > kMaxSlotsPerPage)
        return Status::badValue(what + " do not fit on one page");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows grow down while the slot table grows up, so the test includes the slot entry of
        // this row. It has to pass before top is lowered, which also keeps the unsigned
        // subtraction from wrapping.
        const std::size_t slotTableEnd = kDataSlotTable + 2 * (i + 1);
        if (rows[i].size() + slotTableEnd > top)
            return Status::badValue(what + " do not fit on one page");
        top -= rows[i].size();
        std::copy(rows[i].begin(), rows[i].end(), page.begin() + static_cast<long>(top));
        // A slot holds the offset where its row begins. On a 4096-byte page two 69-byte rows start
        // at 4027 and 3958. Slot i always belongs to rows[i], and index entries and map pointers
        // depend on that.
        putU16(page.data() + kDataSlotTable + 2 * i, static_cast<std::uint16_t>(top));
    }
    putU16(page.data() + kDataRowCount, static_cast<std::uint16_t>(rows.size()));
    // Free space is the gap between the end of the slot table and the lowest row.
    putU16(page.data() + kDataFreeSpace,
           static_cast<std::uint16_t>(top - (kDataSlotTable + 2 * rows.size())));
    return page;
}

// A leaf index page with complete (not prefix-compressed) entries, already in order (7.2, 7.3).
Result<PageData> leafPage(std::uint32_t owner, const std::vector<Bytes>& entries,
                          const std::string& what) {
    // With no entries the result is a valid empty index: a clear bitmap and the whole entry
    // capacity free. addTable uses it that way.
    PageData page{};
    page[0] = kPageIndexLeaf;
    page[1] = 0x01;
    putU32(page.data() + kIndexOwner, owner);
    std::size_t used = 0;
    for (const Bytes& entry : entries) {
        // An index made here is a single leaf without parent pages, so entries that overflow it
        // are an error and not a reason to split.
        if (used + entry.size() > kIndexEntryCapacity)
            return Status::badValue(what + " do not fit on one index page");
        std::copy(entry.begin(), entry.end(),
                  page.begin() + static_cast<long>(kIndexEntries + used));
        used += entry.size();
        // The bit marks where the entry ends, which is where the next one would begin.
        const std::size_t bit = used;
        // Two entries of 9 bytes end at offsets 9 and 18, which sets bit 1 of byte 1 and bit 2 of
        // byte 2. The first entry starts at offset 0 and has no bit of its own.
        page[kIndexBitmap + bit / 8] =
            static_cast<std::uint8_t>(page[kIndexBitmap + bit / 8] | (1u << (bit % 8)));
    }
    putU16(page.data() + kIndexFreeSpace, static_cast<std::uint16_t>(kIndexEntryCapacity - used));
    return page;
}

// A type-0 usage-map row with start page 0 listing `pages` (6.1). For the database-wide map the
// caller passes the free pages, since there a set bit means free.
Bytes usageMapRow(const std::vector<std::uint32_t>& pages) {
    // The four start-page bytes stay zero, so the bit numbers below are plain page numbers.
    Bytes row(kUsageMapRowLength, 0);
    row[0] = kUsageMapInline;
    // Page 10 is bit 2 of bitmap byte 1, which is row byte 6. The page number is not checked here:
    // each must be below kUsageMapPages, and finish() ensures that by limiting the size of the
    // image.
    for (std::uint32_t p : pages)
        row[5 + p / 8] = static_cast<std::uint8_t>(row[5 + p / 8] | (1u << (p % 8)));
    return row;
}

PageData headerPage(DateTime creationDate) {
    PageData page{};
    page[0] = kPageHeader;
    page[1] = 0x01;
    std::memcpy(page.data() + kHeaderEngineName, kEngineNameJet, sizeof kEngineNameJet - 1);
    page[kHeaderVersion] = kVersionJet4;
    std::memcpy(page.data() + kHeaderTableOffset, kHeaderTable, sizeof kHeaderTable);
    putU16(page.data() + kHeaderCodePage, kCodePageWindowsLatin1);
    // No password: the area holds the mask made from the whole days of the creation date (1.5).
    std::uint8_t mask[4];
    // Floor drops the time of day. For 36526.75 the mask is made from 36526, which is 0x8EAE,
    // giving the bytes AE 8E 00 00 repeated through the area.
    putU32(mask,
           static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(creationDate.days))));
    for (std::size_t i = 0; i < kHeaderPasswordLength; ++i)
        page[kHeaderPassword + i] = mask[i % 4];
    putU32(page.data() + kHeaderEngineBuild, kEngineBuild);
    putU16(page.data() + kHeaderSortOrder, kSortOrderGeneral);
    std::uint64_t bits;
    std::memcpy(&bits, &creationDate.days, sizeof bits);
    putU64(page.data() + kHeaderCreationDate, bits);
    std::memcpy(page.data() + kHeaderTrailer, kHeaderTrailerBytes, sizeof kHeaderTrailerBytes);
    for (std::size_t i = 0; i < kHeaderSlotCount; ++i) {
        page[kHeaderSlotArea + 2 * i] = i == 0 ? 0x01 : 0x00;
        page[kHeaderSlotArea + 2 * i + 1] = 0x01;
    }
    // The XOR comes after the fields are filled in, because a field written into the range later
    // would be left unmasked. Applying the same XOR again restores the plain bytes.
    for (std::size_t i = 0; i < kHeaderMaskedLength; ++i)
        page[kHeaderMaskedStart + i] ^= kHeaderMask[i];
    return page;
}

// ---------------------------------------------------------------------------------------------
// The image: every table with its pages, then the pages themselves.

struct NewTable {
    // A table on its way into the image. The schema is set first, the page numbers and map
    // pointers are filled in while pages are being reserved, and the rows are added before
    // writeTable encodes everything.
    TableSchema schema;
    std::vector<Column> columns;
    // The first of these pages is the table's id: the catalog, the access entries, and the owner
    // fields of its data and index pages refer to it.
    std::vector<std::uint32_t> tdefPages;
    std::uint32_t holderPage = 0;
    // Filled in stages: map pointers by placeMaps, root pages by placeIndexRoots, and the row and
    // unique counts by writeTable. The definition can be serialized for good after the last of
    // these.
    TableDefPlacement placement;
    std::vector<std::vector<std::uint32_t>> indexMembers; // pages of each index's map
    std::uint32_t dataPage = 0;                           // 0: no rows
    std::vector<RowValues> rows;
};

// Assembles the image in two phases. For each table, reserveDefinition, placeMaps and
// placeIndexRoots hand out page numbers and map rows, in that order; then writeTable fills the
// reserved pages. finish() has to come last, because it turns the collected map contents into
// pages and fixes which pages count as free.
class ImageBuilder {
public:
    explicit ImageBuilder(DateTime date) : date_(date) {}

    // A page's number is its position in pages_, so the order of the calls is the layout of the
    // file. The page stays zeroed until something is stored at that position.
    std::uint32_t newPage() {
        pages_.push_back(PageData{});
        return static_cast<std::uint32_t>(pages_.size() - 1);
    }

    // Reserves the definition pages of a table (their number fixes the table's id).
    Status reserveDefinition(NewTable& t) {
        t.columns = columnLayout(t.schema);
        // A trial placement with the right number of entries but no real locations. The length of
        // a definition depends on how many entries there are, not on the values in them, so this
        // is enough to count the pages.
        TableDefPlacement sizing;
        sizing.indexes.resize(t.schema.indexes.size());
        sizing.longValues.resize(longValueColumnCount(t.schema));
        JET_ASSIGN(Bytes probe, serializeTableDef(t.schema, sizing));
        for (std::size_t i = 0; i < tableDefPageCount(probe.size()); ++i)
            t.tdefPages.push_back(newPage());
        return Status::ok();
    }

    // The table's maps go to rows of `holder`, in the order Jet uses: owned, free space, two per
    // long-value column, one per index (8.8.2).
    void placeMaps(NewTable& t, std::uint32_t holder) {
        // Each map begins as an empty row and is known by its holder page and slot. Several tables
        // may share a holder; their rows then follow each other in call order.
        t.holderPage = holder;
        t.placement.ownedMap = addMapRow(holder);
        t.placement.freeMap = addMapRow(holder);
        t.placement.longValues.clear();
        for (std::size_t i = 0; i < longValueColumnCount(t.schema); ++i) {
            LongValuePlacement lv;
            lv.owned = addMapRow(holder);
            lv.free = addMapRow(holder);
            t.placement.longValues.push_back(lv);
        }
        t.placement.indexes.assign(t.schema.indexes.size(), IndexPlacement{});
        for (auto& index : t.placement.indexes)
            index.usageMap = addMapRow(holder);
        t.indexMembers.assign(t.schema.indexes.size(), {});
    }

    void placeIndexRoots(NewTable& t) {
        // Relies on placeMaps, which sizes both lists. The root is the one page of the index, so
        // the index's map lists just that page.
        for (std::size_t i = 0; i < t.schema.indexes.size(); ++i) {
            t.placement.indexes[i].rootPage = newPage();
            t.indexMembers[i] = {t.placement.indexes[i].rootPage};
        }
    }

    Status writeTable(NewTable& t) {
        // The id goes into the owner field of the data page and the index pages, which ties them
        // to this definition.
        const std::uint32_t id = t.tdefPages.front();
        const std::string what = "table " + toUtf8(t.schema.name);
        std::vector<Bytes> rowBytes;
        for (const RowValues& row : t.rows) {
            JET_ASSIGN(Bytes bytes, encodeCatalogRow(t.columns, row, "new " + what));
            rowBytes.push_back(std::move(bytes));
        }
        // A table without rows gets no data page; its owned and free-space maps stay empty.
        if (!t.rows.empty()) {
            JET_ASSIGN(PageData page, dataPage(id, rowBytes, "the rows of " + what));
            pages_[t.dataPage] = page;
            // The one data page is listed as owned and also as having free space.
            mapRows_[t.placement.ownedMap] = {t.dataPage};
            mapRows_[t.placement.freeMap] = {t.dataPage};
        }
        t.placement.rowCount = static_cast<std::uint32_t>(t.rows.size());

        for (std::size_t i = 0; i < t.schema.indexes.size(); ++i) {
            const IndexSchema& index = t.schema.indexes[i];
            std::vector<KeyColumn> keyColumns;
            std::vector<std::uint16_t> numbers;
            // The outer loop runs over the index's columns, so the key parts follow the index
            // definition and not the order of columns in the table.
            for (const auto& ic : index.columns)
                for (const Column& c : t.columns)
                    if (equalsIgnoreCase(c.name, ic.column)) {
                        keyColumns.push_back({c.type, ic.ascending});
                        numbers.push_back(c.number);
                    }
            std::vector<Bytes> entries;
            std::vector<Bytes> keys;
            for (std::size_t r = 0; r < t.rows.size(); ++r) {
                std::vector<Value> values;
                for (std::uint16_t n : numbers) {
                    auto it = t.rows[r].find(n);
                    // A value missing from the row becomes Null in the key, matching how
                    // encodeCatalogRow treats it.
                    values.push_back(it == t.rows[r].end() ? Value{Null{}} : it->second);
                }
                JET_ASSIGN(Bytes key, encodeKey(keyColumns, values));
                keys.push_back(key);
                Bytes entry = key;
                // The key is followed by the row's location: the page in three bytes, high byte
                // first, then the slot. Slot 3 on page 0x12 gives 00 00 12 03.
                entry.push_back(static_cast<std::uint8_t>(t.dataPage >> 16));
                entry.push_back(static_cast<std::uint8_t>(t.dataPage >> 8));
                entry.push_back(static_cast<std::uint8_t>(t.dataPage));
                entry.push_back(static_cast<std::uint8_t>(r));
                entries.push_back(std::move(entry));
            }
            // Entries are ordered by plain byte comparison. Because the location is part of the
            // entry, rows with equal keys are ordered by page and slot.
            std::sort(entries.begin(), entries.end());
            std::sort(keys.begin(), keys.end());
            // Counts distinct keys, which is why the keys are kept apart from the entries: with a
            // location attached no two would be equal. In a file without user tables, the 16 rows
            // of MSysACEs name 8 different objects, so its ObjectId index gets 8. std::unique
            // needs the sort above, as it drops just neighbouring duplicates.
            t.placement.indexes[i].uniqueCount =
                static_cast<std::uint32_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
            const std::uint32_t root = t.placement.indexes[i].rootPage;
            JET_ASSIGN(PageData leaf,
                       leafPage(id, entries, "the entries of index " + toUtf8(index.name)));
            pages_[root] = leaf;
            mapRows_[t.placement.indexes[i].usageMap] = t.indexMembers[i];
        }

        // This second serialization has to follow the loops above, because it stores the row count
        // and unique counts along with the locations.
        JET_ASSIGN(Bytes logical, serializeTableDef(t.schema, t.placement));
        // Page numbers were given out on the strength of the trial length. A different page count
        // now would leave the definition without room or with a page too many.
        if (tableDefPageCount(logical.size()) != t.tdefPages.size())
            return Status::badValue(what + ": its definition changed size while it was placed");
        JET_ASSIGN(auto tdef, tableDefPages(logical, t.tdefPages));
        for (std::size_t i = 0; i < tdef.size(); ++i)
            pages_[t.tdefPages[i]] = tdef[i];
        return Status::ok();
    }

    Result<Bytes> finish() {
        // Every map starts at page 0 with 512 bits, so a higher page number could not be recorded
        // in any of them.
        if (pages_.size() > kUsageMapPages)
            return Status::badValue("a new database of more than " +
                                    std::to_string(kUsageMapPages) + " pages");
        pages_[0] = headerPage(date_);

        // The database-wide map: a set bit means free, so every page of the file is clear and
        // every page beyond it, up to the end of the map, is set (6.4).
        std::vector<std::uint32_t> beyond;
        // In an image of 30 pages, bits 30 to 511 are set. The file can then grow into those
        // pages, while the pages already in it count as taken.
        for (std::uint32_t p = static_cast<std::uint32_t>(pages_.size()); p < kUsageMapPages; ++p)
            beyond.push_back(p);
        // The page carries two map rows: slot 0 lists the free pages and slot 1 is a map with no
        // bit set.
        JET_ASSIGN(PageData global, dataPage(kGlobalMapPage, {usageMapRow(beyond), usageMapRow({})},
                                             "the database-wide map"));
        pages_[kGlobalMapPage] = global;

        std::map<std::uint32_t, std::vector<Bytes>> holders;
        // The pointers of a holder were added in slot order and are visited in that order, so each
        // row lands in the slot its RowPointer names.
        for (const auto& [where, rows] : holderRows_)
            for (RowPointer p : rows)
                holders[where].push_back(usageMapRow(mapRows_[p]));
        for (auto& [page, rows] : holders) {
            // Owner 0, since one holder can carry the maps of several tables.
            JET_ASSIGN(PageData holder, dataPage(0, rows, "the usage maps"));
            pages_[page] = holder;
        }

        // Page n lies at byte n * kPageSize, so the pages are simply joined in order.
        Bytes image(pages_.size() * kPageSize);
        for (std::size_t i = 0; i < pages_.size(); ++i)
            std::copy(pages_[i].begin(), pages_[i].end(),
                      image.begin() + static_cast<long>(i * kPageSize));
        return image;
    }

private:
    // The slot is the number of rows the holder has so far. The row lists no pages until
    // writeTable assigns its members.
    RowPointer addMapRow(std::uint32_t holder) {
        auto& rows = holderRows_[holder];
        RowPointer p{holder, static_cast<std::uint8_t>(rows.size())};
        rows.push_back(p);
        mapRows_[p] = {};
        return p;
    }

    DateTime date_;
    std::vector<PageData> pages_;
    // Per holder page, the pointers of its map rows in slot order.
    std::map<std::uint32_t, std::vector<RowPointer>> holderRows_;
    // Per map row, the pages it lists. finish() turns these lists into bitmaps.
    std::map<RowPointer, std::vector<std::uint32_t>> mapRows_;
};

// The one date serves as both creation and update time. Flags is a Long column, so the unsigned
// flags pass through a signed value: 0x80000000 becomes negative here, and putValue stores the
// same bits again. Columns above 7 are left out and so are NULL.
RowValues catalogRow(std::int32_t id, std::int32_t parentId, const std::u16string& name,
                     std::int32_t type, DateTime date, const Bytes& owner, std::uint32_t flags) {
    // Column numbers of MSysObjects (8.1).
    return {{0, std::int64_t{id}},
            {1, std::int64_t{parentId}},
            {2, name},
            {3, std::int64_t{type}},
            {4, date},
            {5, date},
            {6, owner},
            {7, std::int64_t{static_cast<std::int32_t>(flags)}}};
}

// The keys 0 to 3 follow the column order of msysAcesSchema, so reordering that list would put
// values under the wrong columns.
RowValues aceRow(std::int32_t objectId, const Bytes& sidBytes, std::int32_t accessMask,
                 bool inheritable) {
    return {{0, std::int64_t{objectId}},
            {1, sidBytes},
            {2, std::int64_t{accessMask}},
            {3, inheritable}};
}

// The length is assigned over whatever columnOfType set. Callers pass it for Text and Binary
// columns; the others take the default of 0.
ColumnSchema systemColumn(std::u16string name, ColumnType type, std::uint16_t length = 0) {
    ColumnSchema c = columnOfType(std::move(name), type);
    c.length = length;
    c.systemFlags = 0x10;
    return c;
}

ColumnSchema sidColumn(std::u16string name) {
    ColumnSchema c = systemColumn(std::move(name), ColumnType::Binary, 510);
    c.systemFlags = 0x30;
    return c;
}

// Callers pass four bare booleans, so their order matters: unique, ignoreNulls, required, primary.
// The Id index of MSysObjects passes true, false, false, true and is thus unique and the primary
// key.
IndexSchema systemIndex(std::u16string name, std::vector<std::u16string> columns, bool unique,
                        bool ignoreNulls, bool required, bool primary) {
    IndexSchema index = plainIndex(std::move(name), std::move(columns));
    index.unique = unique;
    index.ignoreNulls = ignoreNulls;
    index.required = required;
    index.primaryKey = primary;
    return index;
}

Status writeNewFile(const std::string& path, const Bytes& image) {
    // If creation fails the function returns here, so the removal below applies just to a file
    // this call has created.
    JET_ASSIGN(auto file, createDiskFile(path));
    Status written = writeNewDatabase(*file, image);
    // The file is closed before a possible removal, because Windows normally refuses to delete a
    // file that is still open.
    file.reset();
    if (!written)
        removeDiskFile(path);
    return written;
}

} // namespace

TableSchema msysObjectsSchema() {
    TableSchema s;
    s.name = u"MSysObjects";
    s.jetSystemTable = true;
    // The position of a column in this list is the number catalogRow uses for it: Id is 0, Flags
    // is 7.
    s.columns = {systemColumn(u"Id", ColumnType::Long),
                 systemColumn(u"ParentId", ColumnType::Long),
                 systemColumn(u"Name", ColumnType::Text, 255),
                 systemColumn(u"Type", ColumnType::Integer),
                 systemColumn(u"DateCreate", ColumnType::DateTime),
                 systemColumn(u"DateUpdate", ColumnType::DateTime),
                 sidColumn(u"Owner"),
                 systemColumn(u"Flags", ColumnType::Long),
                 systemColumn(u"Database", ColumnType::Memo),
                 systemColumn(u"Connect", ColumnType::Memo),
                 systemColumn(u"ForeignName", ColumnType::Text, 255),
                 systemColumn(u"RmtInfoShort", ColumnType::Binary, 510),
                 systemColumn(u"RmtInfoLong", ColumnType::Ole),
                 systemColumn(u"Lv", ColumnType::Ole),
                 systemColumn(u"LvProp", ColumnType::Ole),
                 systemColumn(u"LvModule", ColumnType::Ole),
                 systemColumn(u"LvExtra", ColumnType::Ole)};
    s.indexes = {systemIndex(u"ParentIdName", {u"ParentId", u"Name"}, true, false, false, false),
                 systemIndex(u"Id", {u"Id"}, true, false, false, true)};
    return s;
}

TableSchema msysAcesSchema() {
    TableSchema s;
    s.name = u"MSysACEs";
    s.jetSystemTable = true;
    s.columns = {systemColumn(u"ObjectId", ColumnType::Long), sidColumn(u"SID"),
                 systemColumn(u"ACM", ColumnType::Long),
                 systemColumn(u"FInheritable", ColumnType::Boolean)};
    // Not unique, because one object has an entry for each security id with rights on it.
    s.indexes = {systemIndex(u"ObjectId", {u"ObjectId"}, false, false, true, false)};
    return s;
}

TableSchema msysQueriesSchema() {
    TableSchema s;
    s.name = u"MSysQueries";
    s.jetSystemTable = true;
    s.columns = {systemColumn(u"ObjectId", ColumnType::Long),
                 systemColumn(u"Attribute", ColumnType::Byte),
                 systemColumn(u"Order", ColumnType::Binary, 510),
                 systemColumn(u"Name1", ColumnType::Text, 255),
                 systemColumn(u"Name2", ColumnType::Text, 255),
                 systemColumn(u"Expression", ColumnType::Memo),
                 systemColumn(u"Flag", ColumnType::Integer),
                 systemColumn(u"LvExtra", ColumnType::Long)};
    s.indexes = {systemIndex(u"ObjectIdAttribute", {u"ObjectId", u"Attribute", u"Order"}, true,
                             false, false, true)};
    return s;
}

TableSchema msysRelationshipsSchema() {
    TableSchema s;
    s.name = u"MSysRelationships";
    s.jetSystemTable = true;
    s.columns = {systemColumn(u"szRelationship", ColumnType::Text, 255),
                 systemColumn(u"grbit", ColumnType::Long),
                 systemColumn(u"ccolumn", ColumnType::Long),
                 systemColumn(u"icolumn", ColumnType::Long),
                 systemColumn(u"szObject", ColumnType::Text, 255),
                 systemColumn(u"szColumn", ColumnType::Text, 255),
                 systemColumn(u"szReferencedObject", ColumnType::Text, 255),
                 systemColumn(u"szReferencedColumn", ColumnType::Text, 255)};
    s.indexes = {
        systemIndex(u"szRelationship", {u"szRelationship"}, false, true, false, false),
        systemIndex(u"szObject", {u"szObject"}, false, true, false, false),
        systemIndex(u"szReferencedObject", {u"szReferencedObject"}, false, true, false, false)};
    return s;
}

Result<Bytes> buildDatabaseImage(DateTime creationDate, const std::vector<TableSchema>& tables) {
    // The finiteness test is needed for NaN, for which both range comparisons are false. The upper
    // limit also keeps the whole days within the 32-bit integer that headerPage converts them to.
    if (!std::isfinite(creationDate.days) || creationDate.days < 1.0 ||
        creationDate.days >= 2958466.0)
        return Status::badValue("the creation date of a new database must lie between 1900 and "
                                "9999");
    for (std::size_t i = 0; i < tables.size(); ++i) {
        JET_TRY(validateSchema(tables[i]));
        if (tables[i].jetSystemTable)
            return Status::badValue("table " + toUtf8(tables[i].name) +
                                    ": only the engine makes Jet system tables");
        const std::u16string& name = tables[i].name;
        bool clash = false;
        for (auto reserved : {u"MSysObjects", u"MSysACEs", u"MSysQueries", u"MSysRelationships"})
            clash = clash || equalsIgnoreCase(name, reserved);
        // Comparing with the earlier tables is enough, since each pair then meets once. Names
        // differing in case alone count as equal.
        for (std::size_t j = 0; j < i; ++j)
            clash = clash || equalsIgnoreCase(name, tables[j].name);
        if (clash)
            return Status::conflict("a table named " + toUtf8(name) + " exists already");
    }

    ImageBuilder b(creationDate);
    // These two calls must come first: finish() stores the header in page 0 and the map in page 1.
    b.newPage(); // header
    b.newPage(); // database-wide map

    // The Jet catalog, placed page for page as the Jet engine places it (8.8.2).
    std::vector<NewTable> system(4);
    // MSysObjects is reserved first, so its definition begins at page 2, directly after the header
    // and the map. Its place is fixed because the catalog cannot be used to find itself.
    system[0].schema = msysObjectsSchema();
    system[1].schema = msysAcesSchema();
    system[2].schema = msysQueriesSchema();
    system[3].schema = msysRelationshipsSchema();
    for (auto& t : system)
        JET_TRY(b.reserveDefinition(t));
    // All four system tables share this holder. MSysObjects takes 18 rows: two table maps, two for
    // each of its 7 memo and OLE columns and one for each of its 2 indexes. The others take 3, 5
    // and 5, so the page carries 31 map rows.
    const std::uint32_t systemHolder = b.newPage();
    for (auto& t : system)
        b.placeMaps(t, systemHolder);
    for (auto& t : system)
        b.placeIndexRoots(t);
    NewTable& objects = system[0];
    NewTable& aces = system[1];
    // MSysObjects and MSysACEs are the system tables that start with rows. The other two keep
    // dataPage 0, which means no data page.
    objects.dataPage = b.newPage();
    aces.dataPage = b.newPage();

    std::vector<NewTable> user(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        user[i].schema = tables[i];
        JET_TRY(b.reserveDefinition(user[i]));
        // Each user table gets a holder page of its own, placed between its definition and its
        // index roots. It starts without rows, so no data page is reserved.
        b.placeMaps(user[i], b.newPage());
        b.placeIndexRoots(user[i]);
    }

    const Bytes systemOwner = sid(kSystemOwnerSid);
    const Bytes databaseOwner = sid(kDatabaseOwnerSid);
    const Bytes inheriting = sid(kInheritingSid);
    const Bytes users = sid(kUsersSid);
    const DateTime d = creationDate;
    // The rows can be made now and not earlier: the ids of tables are page numbers, known once the
    // definitions are reserved. The containers and MSysDb have constant ids instead.
    objects.rows = {
        catalogRow(kTablesId, kRootId, u"Tables", kTypeContainer, d, systemOwner,
                   kFlagsSystemObject),
        catalogRow(kDatabasesId, kRootId, u"Databases", kTypeContainer, d, systemOwner,
                   kFlagsSystemObject),
        catalogRow(kRelationshipsId, kRootId, u"Relationships", kTypeContainer, d, systemOwner,
                   kFlagsSystemObject),
        catalogRow(kMSysDbId, kDatabasesId, u"MSysDb", kTypeDatabase, d, databaseOwner,
                   kFlagsSystemObject),
    };
    for (const NewTable& t : system)
        objects.rows.push_back(catalogRow(static_cast<std::int32_t>(t.tdefPages.front()), kTablesId,
                                          t.schema.name, kTypeTable, d, systemOwner,
                                          kFlagsSystemObject));
    for (const NewTable& t : user)
        objects.rows.push_back(catalogRow(static_cast<std::int32_t>(t.tdefPages.front()), kTablesId,
                                          t.schema.name, kTypeTable, d, databaseOwner, 0));

    // The access entries in the slot order the Jet engine writes them (8.5).
    const auto id = [&](const NewTable& t) {
        return static_cast<std::int32_t>(t.tdefPages.front());
    };
    // The position in this list is the slot in the data page, because dataPage keeps the order it
    // is given. The ObjectId index sorts its own entries, so the list need not be in key order.
    aces.rows = {
        aceRow(id(system[0]), databaseOwner, 0x060000, false),
        aceRow(id(system[1]), databaseOwner, 0x060000, false),
        aceRow(id(system[2]), databaseOwner, 0x060000, false),
        aceRow(id(system[3]), databaseOwner, 0x0E0000, false),
        aceRow(kTablesId, inheriting, 0x0F00FE, true),
        aceRow(kTablesId, databaseOwner, 0x060001, false),
        aceRow(kRelationshipsId, inheriting, 0x0F00FE, true),
        aceRow(kRelationshipsId, databaseOwner, 0x060001, false),
        aceRow(kDatabasesId, databaseOwner, 0x060000, false),
        aceRow(kMSysDbId, databaseOwner, 0x06000E, false),
        aceRow(kMSysDbId, users, 0x00000E, false),
        aceRow(id(system[2]), users, 0x000014, false),
        aceRow(id(system[3]), users, 0x000014, false),
        aceRow(id(system[0]), users, 0x000014, false),
        aceRow(kTablesId, users, 0x0FFEFF, true),
        aceRow(kRelationshipsId, users, 0x0FFFFF, true),
    };
    // A new table gets one entry for each security id that holds an entry on the Tables
    // container (10.6).
    for (const NewTable& t : user)
        for (const Bytes* s : {&inheriting, &databaseOwner, &users})
            aces.rows.push_back(aceRow(id(t), *s, kNewTableAccessMask, false));

    // Writing starts when all rows are complete, since writeTable puts the rows, their index
    // entries and their count into pages at once.
    for (auto& t : system)
        JET_TRY(b.writeTable(t));
    for (auto& t : user)
        JET_TRY(b.writeTable(t));
    return b.finish();
}

Status createEmptyDatabase(const std::string& path, DateTime creationDate) {
    return createDatabase(path, creationDate, {});
}

Status writeNewDatabase(FileDevice& target, const Bytes& image) {
    JET_TRY(target.write(0, image.data(), image.size()));
    // To the disk before anyone is told the file exists (the name too, see createDiskFile).
    return target.sync();
}

Status createDatabase(const std::string& path, DateTime creationDate,
                      const std::vector<TableSchema>& tables) {
    std::error_code ec;
    // With an error_code, exists() reports a failed lookup as false instead of throwing. Such a
    // path goes on to the creation step, which gives its own error.
    if (std::filesystem::exists(path, ec))
        return Status::conflict(path + ": the file already exists; a new database is never "
                                       "written over an existing file");
    JET_ASSIGN(Bytes image, buildDatabaseImage(creationDate, tables));
    // Read it back before it reaches the disk: a file the engine cannot open is never written.
    {
        // The reader works on a MemoryFile, so a failure up to the end of this block returns
        // before anything is created at the path.
        JET_ASSIGN(auto db, Database::open(std::make_unique<MemoryFile>(image, path, false)));
        JET_ASSIGN(auto names, db->userTables());
        if (names.size() != tables.size())
            return Status::corrupt(path + ": the new database does not list its tables");
        // Looking up each table by name also goes through its catalog row, which the count alone
        // would not prove for the right tables.
        for (const auto& t : tables)
            JET_TRY(db->table(t.name).status());
    }
    return writeNewFile(path, image);
}

// ---------------------------------------------------------------------------------------------
// A new table in an existing file (10.6).

namespace {

// The owner of MSysDb (new tables get it, as Jackcess does) and the security ids that hold an
// entry on the Tables container, in storage order.
struct Security {
    Bytes owner;
    // Each id appears once, in the order it was first met; addTable writes one access entry for
    // each.
    std::vector<Bytes> tableSids;
};

Result<std::int64_t> longField(PageSource& pager, const TableDef& def,
                               const std::vector<RawField>& raw, std::u16string_view name,
                               const std::string& context) {
    // raw runs parallel to def.columns, so a column's position in the definition finds its field.
    for (std::size_t i = 0; i < def.columns.size(); ++i)
        if (equalsIgnoreCase(def.columns[i].name, name)) {
            JET_ASSIGN(Value v, decodeField(pager, def.columns[i], raw[i], context));
            if (auto* n = std::get_if<std::int64_t>(&v))
                return *n;
            // NULL or a value of another kind reads as 0, so a catalog row without a parent does
            // not stop the scan. A missing column, in contrast, is reported as damage.
            return std::int64_t{0};
        }
    return Status::corrupt(context + ": no column " + toUtf8(std::u16string(name)));
}

Result<Value> fieldValue(PageSource& pager, const TableDef& def, const std::vector<RawField>& raw,
                         std::u16string_view name, const std::string& context) {
    for (std::size_t i = 0; i < def.columns.size(); ++i)
        if (equalsIgnoreCase(def.columns[i].name, name))
            return decodeField(pager, def.columns[i], raw[i], context);
    return Status::corrupt(context + ": no column " + toUtf8(std::u16string(name)));
}

Result<Security> readSecurity(PageSource& pager, const TableDef& objects, const TableDef& aces,
                              const std::u16string& newName) {
    Security security;
    // The default owner, kept when MSysDb has no row or its owner is NULL or empty.
    security.owner = sid(kDatabaseOwnerSid);
    TableReader catalog(pager, objects);
    JET_TRY(catalog.start());
    // The scan goes through the whole catalog without stopping early, because a clashing name may
    // stand in any row.
    while (true) {
        JET_ASSIGN(bool more, catalog.next());
        if (!more)
            break;
        JET_ASSIGN(auto raw, catalog.fields());
        const std::string context = catalog.rowContext();
        JET_ASSIGN(std::int64_t id, longField(pager, objects, raw, u"Id", context));
        JET_ASSIGN(std::int64_t parent, longField(pager, objects, raw, u"ParentId", context));
        JET_ASSIGN(Value name, fieldValue(pager, objects, raw, u"Name", context));
        const auto* text = std::get_if<std::u16string>(&name);
        // Any object in the Tables container blocks the name, whatever its type. The same name
        // under another parent does not.
        if (parent == kTablesId && text && equalsIgnoreCase(*text, newName))
            return Status::conflict(pager.fileName() + ": a table named " + toUtf8(newName) +
                                    " exists already");
        if (id == kMSysDbId) {
            JET_ASSIGN(Value owner, fieldValue(pager, objects, raw, u"Owner", context));
            if (auto* bytes = std::get_if<Bytes>(&owner); bytes && !bytes->empty())
                security.owner = *bytes;
        }
    }
    TableReader entries(pager, aces);
    JET_TRY(entries.start());
    while (true) {
        JET_ASSIGN(bool more, entries.next());
        if (!more)
            break;
        JET_ASSIGN(auto raw, entries.fields());
        const std::string context = entries.rowContext();
        JET_ASSIGN(std::int64_t object, longField(pager, aces, raw, u"ObjectId", context));
        // Just the entries on the container itself matter; a new table gets the same security ids
        // as they have.
        if (object != kTablesId)
            continue;
        JET_ASSIGN(Value sidValue, fieldValue(pager, aces, raw, u"SID", context));
        if (auto* bytes = std::get_if<Bytes>(&sidValue))
            if (std::find(security.tableSids.begin(), security.tableSids.end(), *bytes) ==
                security.tableSids.end())
                security.tableSids.push_back(*bytes);
    }
    return security;
}

// Writes a fresh usage-map holder page, or adds a row to it: every map of a new table starts as
// an empty type-0 row, as Access writes them.
class HolderRows {
public:
    // Gives out the map rows of one new table, starting a further page when the current one is
    // full. All rows have to be added before any of the maps is filled, because each add()
    // rewrites the page with empty rows.
    explicit HolderRows(Transaction& txn) : txn_(txn) {}

    Result<RowPointer> add() {
        // Page 0 is the file header and can't be a holder, so 0 serves to mark that no page has
        // been taken yet.
        if (page_ == 0 || rows_.size() == kMaxRowsPerHolder) {
            JET_ASSIGN(page_, allocatePage(txn_, {}));
            rows_.clear();
        }
        rows_.push_back(usageMapRow({}));
        // The page is built anew from rows_, which holds nothing but empty maps. A bit set on this
        // page earlier would be lost here.
        JET_ASSIGN(PageData image, dataPage(0, rows_, "the usage maps of the new table"));
        JET_ASSIGN(PageData * staged, txn_.modify(page_));
        *staged = image;
        return RowPointer{page_, static_cast<std::uint8_t>(rows_.size() - 1)};
    }

private:
    // Each map costs its 69 bytes plus a two-byte slot entry, so 71 bytes of the page.
    static constexpr std::size_t kMaxRowsPerHolder = kDataPageCapacity / (kUsageMapRowLength + 2);
    Transaction& txn_;
    std::uint32_t page_ = 0;
    std::vector<Bytes> rows_;
};

// Everything after reading the catalog; the definitions are kept in step with the rows added.
Result<std::uint32_t> addTable(Transaction& txn, TableDef& msysObjects, TableDef& msysAces,
                               const Security& security, const TableSchema& schema, DateTime now) {
    for (auto reserved : {u"MSysObjects", u"MSysACEs", u"MSysQueries", u"MSysRelationships"})
        if (equalsIgnoreCase(schema.name, reserved))
            return Status::conflict("a table named " + toUtf8(schema.name) + " exists already");

    // The definition's length does not depend on where its maps are, so the pages can be
    // taken first; the first one is the table's id.
    TableDefPlacement placement;
    placement.indexes.resize(schema.indexes.size());
    placement.longValues.resize(longValueColumnCount(schema));
    JET_ASSIGN(Bytes sizing, serializeTableDef(schema, placement));
    std::vector<std::uint32_t> tdefPages;
    for (std::size_t i = 0; i < tableDefPageCount(sizing.size()); ++i) {
        // The pages come from the allocator one at a time and nothing here needs them to be
        // consecutive; tableDefPages is given the whole list.
        JET_ASSIGN(std::uint32_t page, allocatePage(txn, {}));
        tdefPages.push_back(page);
    }
    const std::uint32_t id = tdefPages.front();

    HolderRows holder(txn);
    // The same order as in ImageBuilder::placeMaps: owned, free space, two per long-value column,
    // one per index.
    JET_ASSIGN(placement.ownedMap, holder.add());
    JET_ASSIGN(placement.freeMap, holder.add());
    for (auto& lv : placement.longValues) {
        JET_ASSIGN(lv.owned, holder.add());
        JET_ASSIGN(lv.free, holder.add());
    }
    for (auto& index : placement.indexes) {
        JET_ASSIGN(index.usageMap, holder.add());
    }
    // A separate loop, and not part of the one above: allocating a root sets a bit in the index's
    // map, and a later holder.add() would wipe it by rewriting the page.
    for (auto& index : placement.indexes) {
        // The allocator lists the root in the index's own map.
        JET_ASSIGN(index.rootPage, allocatePage(txn, index.usageMap));
        JET_ASSIGN(PageData leaf, leafPage(id, {}, "an empty index"));
        JET_ASSIGN(PageData * staged, txn.modify(index.rootPage));
        *staged = leaf;
    }

    // The definition is serialized again now that the maps and roots have their real locations;
    // the length is that of the first pass, so the pages taken are enough.
    JET_ASSIGN(Bytes logical, serializeTableDef(schema, placement));
    JET_ASSIGN(auto pages, tableDefPages(logical, tdefPages));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        JET_ASSIGN(PageData * staged, txn.modify(tdefPages[i]));
        *staged = pages[i];
    }

    // Column numbers of MSysObjects and MSysACEs are those of the Jet catalog (8.1, 8.2); the
    // writer looks the columns up by number.
    const auto number = [](const TableDef& def, std::u16string_view name) -> int {
        const Column* c = def.column(name);
        // -1 marks a missing column, which the callers turn into an error before the number is
        // cast to unsigned.
        return c ? c->number : -1;
    };
    ColumnValues objectRow;
    // The same values catalogRow gives a user table in a new file, except that the owner comes
    // from the existing file. Columns not named here are left out of the row.
    const std::vector<std::pair<std::u16string_view, Value>> objectValues = {
        {u"Id", std::int64_t{id}},  {u"ParentId", std::int64_t{kTablesId}},
        {u"Name", schema.name},     {u"Type", std::int64_t{kTypeTable}},
        {u"DateCreate", now},       {u"DateUpdate", now},
        {u"Owner", security.owner}, {u"Flags", std::int64_t{0}}};
    for (const auto& [name, value] : objectValues) {
        int n = number(msysObjects, name);
        if (n < 0)
            return Status::corrupt("the catalog lacks its column " + toUtf8(std::u16string(name)));
        objectRow[static_cast<std::uint16_t>(n)] = value;
    }
    JET_TRY(
        TableWriter(txn, msysObjects, TableWriter::SystemTables::Allow).insert(objectRow).status());

    const int objectId = number(msysAces, u"ObjectId");
    const int sidColumn = number(msysAces, u"SID");
    const int accessMask = number(msysAces, u"ACM");
    const int inheritable = number(msysAces, u"FInheritable");
    // All four numbers are checked before the first insertion, so a damaged definition is reported
    // before any access entry is added.
    if (objectId < 0 || sidColumn < 0 || accessMask < 0 || inheritable < 0)
        return Status::corrupt("MSysACEs lacks one of its columns");
    // In a file made by buildDatabaseImage the Tables container has entries for three security
    // ids, so a new table gets three rows. If the container has no entries, the table gets none.
    for (const Bytes& s : security.tableSids) {
        ColumnValues entry;
        entry[static_cast<std::uint16_t>(objectId)] = std::int64_t{id};
        entry[static_cast<std::uint16_t>(sidColumn)] = s;
        entry[static_cast<std::uint16_t>(accessMask)] = std::int64_t{kNewTableAccessMask};
        entry[static_cast<std::uint16_t>(inheritable)] = false;
        JET_TRY(
            TableWriter(txn, msysAces, TableWriter::SystemTables::Allow).insert(entry).status());
    }
    return id;
}

} // namespace

Result<std::uint32_t> createTable(Transaction& txn, const TableSchema& schema, DateTime now) {
    // Reading through the transaction means the catalog is seen with the changes already staged in
    // it, such as a table created earlier in the same transaction.
    PageSource& pages = txn;
    JET_TRY(validateSchema(schema));
    if (schema.jetSystemTable)
        return Status::badValue("table " + toUtf8(schema.name) +
                                ": only the engine makes Jet system tables");
    JET_ASSIGN(TableDef objects, readTableDef(pages, kCatalogPage, u"MSysObjects"));
    // 0 stands for not found, which is unambiguous because page 0 is the file header.
    std::uint32_t acesPage = 0;
    {
        TableReader catalog(pages, objects);
        JET_TRY(catalog.start());
        while (acesPage == 0) {
            JET_ASSIGN(bool more, catalog.next());
            if (!more)
                break;
            JET_ASSIGN(auto raw, catalog.fields());
            const std::string context = catalog.rowContext();
            JET_ASSIGN(Value name, fieldValue(pages, objects, raw, u"Name", context));
            JET_ASSIGN(std::int64_t parent, longField(pages, objects, raw, u"ParentId", context));
            const auto* text = std::get_if<std::u16string>(&name);
            if (parent == kTablesId && text && equalsIgnoreCase(*text, u"MSysACEs")) {
                JET_ASSIGN(std::int64_t id, longField(pages, objects, raw, u"Id", context));
                // The low 24 bits of a table's id are the number of its first definition page; the
                // top byte is masked off.
                acesPage = static_cast<std::uint32_t>(id) & 0x00FFFFFF;
            }
        }
    }
    if (acesPage == 0)
        return Status::corrupt(txn.fileName() + ": the catalog has no MSysACEs table");
    JET_ASSIGN(TableDef aces, readTableDef(pages, acesPage, u"MSysACEs"));
    // The name check happens in here, so a clash ends the call before any page is allocated.
    JET_ASSIGN(Security security, readSecurity(pages, objects, aces, schema.name));
    return addTable(txn, objects, aces, security, schema, now);
}

Status addUserTable(Database& db, const TableSchema& schema, DateTime now) {
    return db.write([&](WriteContext& context) -> Status {
        // The new table's id is dropped; the caller learns just whether the creation worked.
        return createTable(context.transaction(), schema, now).status();
    });
}

} // namespace jet
