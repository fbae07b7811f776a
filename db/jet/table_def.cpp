/*
 * Turns the chain of definition pages of one table into a TableDef, and supplies the name folding
 * and lookups used on it. readTableDef first joins the pages into one logical buffer, then walks
 * it once with a running position: fixed part, index count blocks, column definitions, column
 * names, real indexes, logical indexes, their names, long-value maps. No section stores its own
 * offset, so each must be consumed fully and in this order for the next to be found. Damage met on
 * the way comes back as a Corrupt status, and cross-checks between sections run last, once
 * everything is read.
 */
#include "db/jet/table_def.h"

#include "db/jet/data_page.h"

#include <algorithm>
#include <unordered_set>

namespace jet {

using namespace format;

// Maps one code unit to one code unit, so folding never changes a string's length. Characters
// outside the handled ranges, surrogates included, come back unchanged.
char16_t foldCase(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 32);
    // Latin-1 lower-case letters à..þ except ÷; ÿ and ß have no single upper-case partner here.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<char16_t>(c - 32);
    // Latin Extended-A pairs (Ş/ş, Ł/ł, ...): upper at even code points.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
        c != 0x17F) {
        // In these two runs the capital sits on the odd code point: ł (0x142) folds to 0x141.
        // Elsewhere in the block it sits on the even one: ş (0x15F) folds to 0x15E. The code
        // points excluded above have no neighbour as partner; without the exclusion ı (0x131)
        // would fold to İ (0x130).
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper)
            return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
        return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
    }
    // Greek and Cyrillic basic letters.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 32);
    // This row lies 80 below, not 32: ё (0x451) folds to Ё (0x401).
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    return c;
}

// Comparing sizes first is enough because foldCase keeps lengths; ß therefore never equals "ss".
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    return true;
}

// The first match in column-number order wins, as readTableDef does not refuse duplicate names.
// The pointer aims into columns and is valid only while that vector is left unchanged; nullptr
// means no such column.
const Column* TableDef::column(std::u16string_view columnName) const {
    for (const auto& c : columns)
        if (equalsIgnoreCase(c.name, columnName))
            return &c;
    return nullptr;
}

const Column* TableDef::columnByNumber(std::uint16_t number) const {
    for (const auto& c : columns)
        if (c.number == number)
            return &c;
    return nullptr;
}

// nullptr when the definition lists no maps for that column number.
const LongValueMaps* TableDef::longValueMapsFor(std::uint16_t columnNumber) const {
    for (const auto& m : longValueMaps)
        if (m.columnNumber == columnNumber)
            return &m;
    return nullptr;
}

// Takes the furthest end, not the sum of lengths, so gaps between columns count too: offset 0
// length 4 and offset 6 length 2 give 8. Boolean columns add nothing, and a table without other
// fixed columns gives 0.
std::size_t TableDef::fixedAreaSize() const {
    std::size_t size = 0;
    for (const auto& c : columns)
        if (c.fixed() && c.type != ColumnType::Boolean)
            size = std::max<std::size_t>(size, std::size_t{c.fixedOffset} + c.length);
    return size;
}

std::string TableDef::displayName() const {
    return "table " + toUtf8(name);
}

namespace {

// Reads the chain of TDEF pages into one logical buffer.
Status readChain(PageSource& pager, std::uint32_t first, TableDef& def) {
    const std::string& fileName = pager.fileName();
    std::unordered_set<std::uint32_t> seen;
    std::uint32_t current = first;
    while (current != 0) {
        // A page seen twice would otherwise keep the loop running around a damaged chain.
        if (!seen.insert(current).second)
            return Status::corrupt(fileName + ": the definition of " + def.displayName() +
                                   " loops back to " + pageText(current));
        JET_ASSIGN(PageRef page, pager.page(current));
        if ((*page)[0] != kPageTableDef)
            return Status::corrupt(fileName + ": " + pageText(current) +
                                   " should hold the definition of " + def.displayName() +
                                   " but is of another page type");
        def.pageChain.push_back(current);
        // The first page is kept whole, header included, so the header constants work as offsets
        // into the buffer. Later pages lose their own header, which makes an item that straddles
        // two pages contiguous. An empty buffer marks the first page.
        std::size_t from = def.definition.empty() ? 0 : kTdefContinuationHeader;
        def.definition.insert(def.definition.end(), page->begin() + static_cast<long>(from),
                              page->end());
        // Checked after each page, so a long bogus chain stops at most one page beyond the limit.
        if (def.definition.size() > kTdefMaxLength)
            return Status::corrupt(fileName + ": the definition of " + def.displayName() +
                                   " is impossibly long");
        current = u32(page->data() + kTdefNextPage);
    }
    return Status::ok();
}

// Bounded reads from the logical definition.
class DefinitionReader {
public:
    // Keeps a reference to the buffer, which must outlive the reader and not be resized meanwhile.
    // The limit is cut to the buffer's size.
    DefinitionReader(const std::vector<std::uint8_t>& buffer, std::size_t limit,
                     std::string context)
        : buffer_(buffer), limit_(std::min(limit, buffer.size())), context_(std::move(context)) {}

    // Subtracts instead of adding so that a huge length cannot wrap around. With limit 100, offset
    // 96 and length 8, 8 exceeds the remaining 4 and the read is refused.
    Status need(std::size_t offset, std::size_t length) const {
        if (offset > limit_ || length > limit_ - offset)
            return Status::corrupt(context_ + ": the table definition ends too early (needs " +
                                   std::to_string(offset + length) + " bytes, has " +
                                   std::to_string(limit_) + ")");
        return Status::ok();
    }
    // Does no check itself: call need for the same range first.
    const std::uint8_t* at(std::size_t offset) const { return buffer_.data() + offset; }

private:
    const std::vector<std::uint8_t>& buffer_;
    std::size_t limit_;
    std::string context_;
};

} // namespace

Result<TableDef> readTableDef(PageSource& pager, std::uint32_t page, std::u16string name) {
    TableDef def;
    // Set before readChain, whose error texts already use displayName.
    def.name = std::move(name);
    def.page = page;
    JET_TRY(readChain(pager, page, def));
    const std::string context =
        pager.fileName() + ": " + def.displayName() + " (" + pageText(page) + ")";

    // Two readers are needed because the declared length is itself in the buffer. This one spans
    // all joined pages, just to reach that field; the second stops at the declared length, so
    // leftover bytes at the end of the last page are never parsed.
    DefinitionReader header(def.definition, def.definition.size(), context);
    JET_TRY(header.need(0, kTdefFixedPartEnd));
    std::size_t length = u32(header.at(kTdefLength));
    if (length < kTdefFixedPartEnd || length > def.definition.size())
        return Status::corrupt(context + ": impossible definition length " +
                               std::to_string(length));
    DefinitionReader r(def.definition, length, context);

    def.rowCount = u32(r.at(kTdefRowCount));
    def.lastAutoNumber = u32(r.at(kTdefAutoNumber));
    def.tableType = *r.at(kTdefTableType);
    def.maxColumns = u16(r.at(kTdefMaxColumns));
    def.varColumns = u16(r.at(kTdefVarColumns));
    std::uint16_t columnCount = u16(r.at(kTdefColumnCount));
    std::uint32_t logicalCount = u32(r.at(kTdefLogicalIndexCount));
    std::uint32_t realCount = u32(r.at(kTdefRealIndexCount));
    def.ownedMap = rowPointer(r.at(kTdefOwnedMap));
    def.freeMap = rowPointer(r.at(kTdefFreeMap));
    // Capping the counts here, before they are used, keeps the size products below small and
    // bounds the allocations. 256 itself still passes.
    if (columnCount > 256 || realCount > 256 || logicalCount > 256)
        return Status::corrupt(context + ": impossible column or index counts");

    std::size_t pos = kTdefFixedPartEnd;
    JET_TRY(r.need(pos, realCount * kTdefRealIndexCountBlock));
    std::vector<std::size_t> countBlocks;
    for (std::uint32_t i = 0; i < realCount; ++i) {
        // Remembered because the count blocks come before the columns while the index definitions
        // come after them; entry i of both belongs to the same index.
        countBlocks.push_back(pos);
        pos += kTdefRealIndexCountBlock;
    }

    JET_TRY(r.need(pos, std::size_t{columnCount} * kTdefColumnDef));
    std::vector<Column> columns(columnCount);
    for (auto& c : columns) {
        const std::uint8_t* d = r.at(pos);
        // An offset into the joined buffer, not into a page: every page after the first
        // contributed kTdefContinuationHeader bytes less than its size.
        c.definitionOffset = pos;
        std::uint8_t rawType = d[kColType];
        if (rawType == 0 || rawType > 0x14)
            return Status::corrupt(context + ": unknown column type " + std::to_string(rawType));
        c.type = static_cast<ColumnType>(rawType);
        c.number = u16(d + kColNumber);
        c.varIndex = u16(d + kColVarIndex);
        c.sortOrder = u16(d + kColSortOrder);
        // Shares its byte with sortOrder above; the column type decides which of the two readings
        // has a meaning.
        c.precision = d[kColSortOrder];
        c.scale = d[kColScale];
        c.flags = d[kColFlags];
        c.extraFlags = d[kColExtraFlags];
        c.fixedOffset = u16(d + kColFixedOffset);
        c.length = u16(d + kColLength);
        if (c.number >= def.maxColumns)
            return Status::corrupt(context + ": column number " + std::to_string(c.number) +
                                   " is outside the table's column count");
        pos += kTdefColumnDef;
    }
    // Names follow in the order of the definitions, so columns must not be sorted before this loop
    // is done.
    for (auto& c : columns) {
        JET_TRY(r.need(pos, 2));
        std::size_t bytes = u16(r.at(pos));
        pos += 2;
        JET_TRY(r.need(pos, bytes));
        if (bytes % 2 != 0)
            return Status::corrupt(context + ": a column name has an odd byte length");
        for (std::size_t i = 0; i < bytes; i += 2)
            c.name.push_back(static_cast<char16_t>(u16(r.at(pos + i))));
        pos += bytes;
    }

    JET_TRY(r.need(pos, realCount * kTdefRealIndexDef));
    for (std::uint32_t i = 0; i < realCount; ++i) {
        const std::uint8_t* d = r.at(pos);
        RealIndex index;
        index.definitionOffset = pos;
        index.countBlockOffset = countBlocks[i];
        index.uniqueCount = u32(r.at(countBlocks[i] + 4));
        for (std::size_t k = 0; k < kRealIndexKeySlots; ++k) {
            const std::uint8_t* slot = d + kRealIndexColumns + 3 * k;
            std::uint16_t number = u16(slot);
            // An unused slot ends the key early; a key that fills every slot has no such mark.
            // Slots (2, 1), (5, 0), (0xFFFF) give column 2 ascending, then column 5 descending.
            if (number == 0xFFFF)
                break;
            index.columns.push_back({number, slot[2] != 0});
        }
        index.usageMap = rowPointer(d + kRealIndexMap);
        index.rootPage = u32(d + kRealIndexRoot);
        index.flags = d[kRealIndexFlags];
        def.realIndexes.push_back(std::move(index));
        pos += kTdefRealIndexDef;
    }

    JET_TRY(r.need(pos, std::size_t{logicalCount} * kTdefLogicalIndexDef));
    for (std::uint32_t i = 0; i < logicalCount; ++i) {
        const std::uint8_t* d = r.at(pos);
        LogicalIndex index;
        index.definitionOffset = pos;
        index.number = static_cast<std::int32_t>(u32(d + kLogicalIndexNumber));
        index.realIndex = static_cast<std::int32_t>(u32(d + kLogicalIndexReal));
        index.kind = d[kLogicalIndexType];
        // Stored values above 0x7FFFFFFF turn negative in the cast and are refused as well.
        // Afterwards realIndex can be used directly as a subscript of realIndexes.
        if (index.realIndex < 0 || static_cast<std::uint32_t>(index.realIndex) >= realCount)
            return Status::corrupt(context + ": a logical index names real index " +
                                   std::to_string(index.realIndex) + " of " +
                                   std::to_string(realCount));
        def.logicalIndexes.push_back(std::move(index));
        pos += kTdefLogicalIndexDef;
    }
    for (auto& index : def.logicalIndexes) {
        JET_TRY(r.need(pos, 2));
        std::size_t bytes = u16(r.at(pos));
        pos += 2;
        JET_TRY(r.need(pos, bytes));
        // A trailing odd byte is skipped rather than refused: 5 bytes give two characters, and the
        // position still moves by 5.
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
            index.name.push_back(static_cast<char16_t>(u16(r.at(pos + i))));
        pos += bytes;
    }

    // Long-value column maps until the terminator FF FF.
    while (true) {
        // Only the two number bytes are required at first, since the terminator is shorter than a
        // full entry. A list without terminator runs into the limit and ends as Corrupt.
        JET_TRY(r.need(pos, 2));
        std::uint16_t number = u16(r.at(pos));
        if (number == 0xFFFF)
            break;
        JET_TRY(r.need(pos, kTdefLongValueMap));
        def.longValueMaps.push_back({number, rowPointer(r.at(pos + 2)), rowPointer(r.at(pos + 6))});
        pos += kTdefLongValueMap;
    }

    // Sorting brings equal numbers side by side, so comparing neighbours finds every duplicate: 3,
    // 1, 3 becomes 1, 3, 3.
    std::sort(columns.begin(), columns.end(),
              [](const Column& a, const Column& b) { return a.number < b.number; });
    for (std::size_t i = 1; i < columns.size(); ++i)
        if (columns[i].number == columns[i - 1].number)
            return Status::corrupt(context + ": two columns share number " +
                                   std::to_string(columns[i].number));
    // Ensures that columnByNumber finds a column for each key column of a real index.
    for (const auto& index : def.realIndexes)
        for (const auto& ic : index.columns)
            if (!std::any_of(columns.begin(), columns.end(),
                             [&](const Column& c) { return c.number == ic.columnNumber; }))
                return Status::corrupt(context + ": an index names column number " +
                                       std::to_string(ic.columnNumber) + ", which does not exist");
    def.columns = std::move(columns);
    return def;
}

} // namespace jet
