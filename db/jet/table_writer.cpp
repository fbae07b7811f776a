#include "db/jet/table_writer.h"

#include "db/jet/data_page.h"
#include "db/jet/index_writer.h"
#include "db/jet/page_allocator.h"
#include "db/jet/row.h"
#include "db/jet/table_reader.h"
#include "db/jet/usage_map.h"

#include <algorithm>
#include <random>
#include <set>

namespace jet {

using namespace format;

namespace {

// Longest row the engine writes; Jet's own limit leaves a little room below the page's 4080.
constexpr std::size_t kMaxRowLength = 4060;
// Long values up to this size stay in the row.
constexpr std::size_t kInlineLongValueLimit = 64;
// The largest long value that fits one row of an empty page, and the data of one chain fragment.
constexpr std::size_t kSingleLongValueLimit = 4076;
constexpr std::size_t kChainChunk = 4072;
// How many pages with free space an insert looks at before it takes a new page.
constexpr std::size_t kCandidatePages = 4;

std::string tableContext(const Transaction& txn, const TableDef& def) {
    return txn.fileName() + ": " + def.displayName();
}

// Writes bytes into the table definition: the logical buffer and the staged TDEF pages.
Status patchDefinition(Transaction& txn, TableDef& def, std::size_t offset,
                       std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::size_t logical = offset + i;
        if (logical >= def.definition.size())
            return Status::corrupt(tableContext(txn, def) + ": definition offset out of range");
        def.definition[logical] = bytes[i];
        std::size_t chainIndex = 0, at = logical;
        if (logical >= kPageSize) {
            chainIndex = (logical - kPageSize) / (kPageSize - kTdefContinuationHeader) + 1;
            at = kTdefContinuationHeader +
                 (logical - kPageSize) % (kPageSize - kTdefContinuationHeader);
        }
        if (chainIndex >= def.pageChain.size())
            return Status::corrupt(tableContext(txn, def) + ": definition page missing");
        JET_ASSIGN(PageData * page, txn.modify(def.pageChain[chainIndex]));
        (*page)[at] = bytes[i];
    }
    return Status::ok();
}

Status patchU32(Transaction& txn, TableDef& def, std::size_t offset, std::uint32_t value) {
    std::uint8_t b[4];
    putU32(b, value);
    return patchDefinition(txn, def, offset, b);
}

// Finds a page among those a free-space map lists that can take `length` more bytes; pages that
// turn out full are dropped from the map, as Jet does lazily. A listed page is taken only when it
// is a data page of the right owner and the owned map lists it too: a row on a page outside the
// owned map is never found by a scan, and long-value pages of all columns share one owner.
Result<std::uint32_t> pageWithRoom(Transaction& txn, RowPointer ownedMap, RowPointer freeMap,
                                   std::uint32_t owner, std::size_t length) {
    if (freeMap.isNull())
        return std::uint32_t{0};
    JET_ASSIGN(std::vector<std::uint32_t> pages, readUsageMapTail(txn, freeMap, kCandidatePages));
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        JET_ASSIGN(PageRef page, txn.page(*it));
        bool usable = (*page)[0] == kPageData && u32(page->data() + kDataOwner) == owner;
        if (usable) {
            JET_ASSIGN(usable, usageMapContains(txn, ownedMap, *it));
        }
        if (!usable) {
            // A wrong entry: dropping it costs nothing (the map is only a hint) and keeps it from
            // taking a candidate's place at every insert.
            JET_TRY(removeFromUsageMap(txn, freeMap, *it));
            continue;
        }
        if (rowFits(*page, length))
            return *it;
        if (dataPageFreeSpace(*page) < 64)
            JET_TRY(removeFromUsageMap(txn, freeMap, *it));
    }
    return std::uint32_t{0};
}

Result<std::uint32_t> newDataPage(Transaction& txn, RowPointer ownedMap, RowPointer freeMap,
                                  std::uint32_t owner) {
    JET_ASSIGN(std::uint32_t number, allocatePage(txn, ownedMap));
    JET_ASSIGN(PageData * page, txn.modify(number));
    initDataPage(*page, owner);
    JET_TRY(addToUsageMap(txn, freeMap, number));
    return number;
}

// Places a row on a page of the given maps; returns its pointer.
Result<RowPointer> placeRow(Transaction& txn, RowPointer ownedMap, RowPointer freeMap,
                            std::uint32_t owner, std::span<const std::uint8_t> row,
                            std::uint16_t flags, bool freshPage = false) {
    std::uint32_t number = 0;
    if (!freshPage) {
        JET_ASSIGN(number, pageWithRoom(txn, ownedMap, freeMap, owner, row.size()));
    }
    if (number == 0) {
        JET_ASSIGN(number, newDataPage(txn, ownedMap, freeMap, owner));
    }
    JET_ASSIGN(PageData * page, txn.modify(number));
    if (owner == kLvalSignature) {
        JET_ASSIGN(std::uint8_t slot, placeLongValueRow(*page, number, row, txn.fileName()));
        return RowPointer{number, slot};
    }
    JET_ASSIGN(std::uint8_t slot, appendRow(*page, number, row, flags, txn.fileName()));
    return RowPointer{number, slot};
}

// Stores a memo or OLE value and returns the field bytes for the row: the 12-byte header, with
// the value itself when it stays inline.
Result<Bytes> storeLongValue(Transaction& txn, const TableDef& def, const Column& column,
                             const Bytes& value) {
    Bytes field(kLongValueHeader, 0);
    putU24(field.data(), static_cast<std::uint32_t>(value.size()));
    if (value.size() <= kInlineLongValueLimit) {
        field[3] = kLongValueInline;
        field.insert(field.end(), value.begin(), value.end());
        return field;
    }
    RowPointer owned, free;
    if (const LongValueMaps* maps = def.longValueMapsFor(column.number)) {
        owned = maps->owned;
        free = maps->free;
    }
    if (value.size() <= kSingleLongValueLimit) {
        JET_ASSIGN(RowPointer where, placeRow(txn, owned, free, kLvalSignature, value, 0));
        field[3] = kLongValueSingle;
        field[4] = where.row;
        putU24(field.data() + 5, where.page);
        return field;
    }
    // A chain, written from its end so that each fragment knows the next one. Full fragments take
    // a page of their own, as Access writes them.
    std::size_t chunks = (value.size() + kChainChunk - 1) / kChainChunk;
    RowPointer next;
    for (std::size_t k = chunks; k-- > 0;) {
        std::size_t start = k * kChainChunk;
        std::size_t length = std::min(kChainChunk, value.size() - start);
        Bytes fragment(4, 0);
        fragment[0] = next.row;
        putU24(fragment.data() + 1, next.page);
        fragment.insert(fragment.end(), value.begin() + static_cast<long>(start),
                        value.begin() + static_cast<long>(start + length));
        JET_ASSIGN(next,
                   placeRow(txn, owned, free, kLvalSignature, fragment, 0, length == kChainChunk));
    }
    field[3] = kLongValueChain;
    field[4] = next.row;
    putU24(field.data() + 5, next.page);
    return field;
}

// Deletes the fragments of a stored long value; inline values need nothing.
Status freeLongValue(Transaction& txn, const TableDef& def, const Column& column,
                     std::span<const std::uint8_t> field) {
    if (field.size() < kLongValueHeader || field[3] == kLongValueInline)
        return Status::ok();
    RowPointer owned, free;
    if (const LongValueMaps* maps = def.longValueMapsFor(column.number)) {
        owned = maps->owned;
        free = maps->free;
    }
    const std::size_t length = u24(field.data());
    RowPointer where = rowPointer(field.data() + 4);
    const bool chain = field[3] == kLongValueChain;
    std::size_t collected = 0;
    std::set<RowPointer> visited;
    while (!where.isNull() && visited.insert(where).second) {
        JET_ASSIGN(PageRef page, txn.page(where.page));
        JET_ASSIGN(auto row,
                   pointedRow(*page, where.page, where.row, txn.fileName(), "a long value"));
        RowPointer next = chain && row.size() >= 4 ? rowPointer(row.data()) : RowPointer{};
        collected += chain ? row.size() - std::min<std::size_t>(row.size(), 4) : row.size();
        JET_ASSIGN(PageData * writable, txn.modify(where.page));
        JET_TRY(releaseLongValueRow(*writable, where.page, where.row, txn.fileName()));
        // Only pages of the column's own map go into its free-space map: a pointer into a page
        // the column does not own must not make the column write into that page.
        JET_ASSIGN(bool owns, usageMapContains(txn, owned, where.page));
        if (owns)
            JET_TRY(addToUsageMap(txn, free, where.page));
        if (!chain || collected >= length)
            break;
        where = next;
    }
    return Status::ok();
}

struct RowImage {
    RowPointer header;            // the row's identity (what index entries point at)
    RowPointer target;            // where its bytes are (differs for a moved row)
    Bytes bytes;                  // copy of the stored row
    std::vector<RawField> fields; // spans into `bytes`
    std::vector<Value> values;    // decoded, by position in def.columns
};

Result<RowImage> readRowImage(Transaction& txn, const TableDef& def, RowPointer where) {
    RowImage image;
    image.header = where;
    image.target = where;
    JET_ASSIGN(PageRef page, txn.page(where.page));
    if ((*page)[0] != kPageData || u32(page->data() + kDataOwner) != def.page)
        return Status::notFound(tableContext(txn, def) + ": no row at " + pageText(where.page));
    JET_ASSIGN(SlotInfo slot, slotInfo(*page, where.page, where.row, txn.fileName()));
    if (slot.deleted() || slot.movedTarget())
        return Status::notFound(tableContext(txn, def) + ": the row was deleted");
    if (slot.movedHeader()) {
        if (slot.end - slot.start < 4)
            return Status::corrupt(tableContext(txn, def) + ": a moved row has no address");
        image.target = rowPointer(page->data() + slot.start);
    }
    JET_ASSIGN(PointedRow row, readRowAt(txn, def, where));
    image.bytes.assign(row.bytes.begin(), row.bytes.end());
    std::string context = tableContext(txn, def);
    JET_ASSIGN(image.fields, splitRow(def, image.bytes, context));
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        JET_ASSIGN(Value v, decodeField(txn, def.columns[i], image.fields[i], context));
        image.values.push_back(std::move(v));
    }
    return image;
}

ColumnValues valuesByNumber(const TableDef& def, const std::vector<Value>& values) {
    ColumnValues out;
    for (std::size_t i = 0; i < def.columns.size(); ++i)
        out[def.columns[i].number] = values[i];
    return out;
}

Status checkColumnsExist(const TableDef& def, const ColumnValues& values,
                         const std::string& context) {
    for (const auto& [number, value] : values) {
        (void)value;
        if (!def.columnByNumber(number))
            return Status::notFound(context + ": no column number " + std::to_string(number));
    }
    return Status::ok();
}

struct IndexChange {
    std::size_t index;
    std::optional<Bytes> oldKey;
    std::optional<Bytes> newKey;
};

// Computes every index's key before and after; refuses a duplicate in a unique index before
// anything is changed.
Result<std::vector<IndexChange>> planIndexChanges(Transaction& txn, const TableDef& def,
                                                  const ColumnValues* before,
                                                  const ColumnValues* after) {
    std::vector<IndexChange> changes;
    for (std::size_t i = 0; i < def.realIndexes.size(); ++i) {
        const RealIndex& index = def.realIndexes[i];
        IndexChange change{i, std::nullopt, std::nullopt};
        if (before) {
            JET_ASSIGN(change.oldKey, IndexWriter::keyFor(def, index, *before));
        }
        if (after) {
            JET_ASSIGN(change.newKey, IndexWriter::keyFor(def, index, *after));
        }
        if (change.oldKey == change.newKey && before && after)
            continue;
        // Several rows may leave every key column empty, even in a unique index.
        if (after && change.newKey && index.unique() &&
            !IndexWriter::isAllNullKey(index, *change.newKey)) {
            IndexWriter writer(txn, def, index);
            JET_ASSIGN(bool taken, writer.contains(*change.newKey));
            if (taken) {
                std::u16string name;
                for (const auto& logical : def.logicalIndexes)
                    if (logical.realIndex == static_cast<std::int32_t>(i))
                        name = logical.name;
                return Status::conflict(tableContext(txn, def) + ": the value is already there " +
                                        "(unique index " + toUtf8(name) + ")");
            }
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

// Checks and encodes one value for its column: Yes/No values become the null-mask bit, memo and
// OLE values are kept apart until their pages are taken. `stored` is what the row then holds.
Status encodeGiven(const Column& c, const Value& v, FieldBytes& field, Bytes& longValue,
                   bool& isLong, Value& stored, const std::string& context) {
    stored = v;
    field = {};
    isLong = false;
    if (c.type == ColumnType::Boolean) {
        if (const auto* b = std::get_if<bool>(&v))
            field.present = *b;
        else if (!isNull(v))
            return Status::badValue(context + ": column " + toUtf8(c.name) +
                                    " (Yes/No) takes true or false");
        stored = Value{field.present};
        return Status::ok();
    }
    if (isNull(v))
        return Status::ok();
    JET_ASSIGN(Bytes encoded, encodeFieldValue(c, v));
    field.present = true;
    if (c.isLongValue()) {
        isLong = true;
        longValue = std::move(encoded);
    } else {
        field.data = std::move(encoded);
    }
    return Status::ok();
}

// The row must fit before any page is taken; long values count with their header, and the
// inline ones with their bytes.
Status checkRowLength(const TableDef& def, std::vector<FieldBytes> fields,
                      const std::vector<bool>& isLong, const std::vector<Bytes>& longValues,
                      const std::string& context) {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (isLong[i])
            fields[i].data.assign(kLongValueHeader + (longValues[i].size() <= kInlineLongValueLimit
                                                          ? longValues[i].size()
                                                          : 0),
                                  0);
    JET_ASSIGN(Bytes probe, buildRow(def, fields));
    if (probe.size() > kMaxRowLength)
        return Status::badValue(context + ": the row is too long (" + std::to_string(probe.size()) +
                                " bytes; a row holds at most " + std::to_string(kMaxRowLength) +
                                ")");
    return Status::ok();
}

} // namespace

bool isSystemTableName(std::u16string_view name) {
    return name.size() >= kSystemTablePrefix.size() &&
           equalsIgnoreCase(name.substr(0, kSystemTablePrefix.size()), kSystemTablePrefix);
}

Status TableWriter::checkWritable() const {
    if (system_ == SystemTables::Refuse && isSystemTableName(def_.name))
        return Status::unsupported(tableContext(txn_, def_) +
                                   " is a system table; its rows cannot be inserted, changed or "
                                   "deleted");
    return Status::ok();
}

Result<RowPointer> TableWriter::insert(const ColumnValues& values,
                                       std::optional<std::int64_t>* autoNumber) {
    JET_TRY(checkWritable());
    const std::string context = tableContext(txn_, def_);
    JET_TRY(checkColumnsExist(def_, values, context));

    ColumnValues row;
    std::vector<FieldBytes> fields(def_.columns.size());
    std::optional<std::int64_t> assigned;
    // First pass: check and encode every value; nothing is written yet.
    std::vector<Bytes> longValues(def_.columns.size());
    std::vector<bool> isLong(def_.columns.size(), false);
    for (std::size_t i = 0; i < def_.columns.size(); ++i) {
        const Column& c = def_.columns[i];
        auto it = values.find(c.number);
        bool given = it != values.end() && !isNull(it->second);
        if (c.autoNumber()) {
            if (given)
                return Status::badValue(context + ": column " + toUtf8(c.name) +
                                        " is numbered by the database");
            if (def_.lastAutoNumber >= 0x7FFFFFFFu)
                return Status::conflict(context + ": the numbers of column " + toUtf8(c.name) +
                                        " are used up");
            assigned = static_cast<std::int64_t>(def_.lastAutoNumber) + 1;
            row[c.number] = Value{*assigned};
            JET_ASSIGN(fields[i].data, encodeFieldValue(c, row[c.number]));
            fields[i].present = true;
            continue;
        }
        if (c.guidAutoNumber() && !given) {
            Guid g;
            std::random_device device;
            for (auto& b : g.bytes)
                b = static_cast<std::uint8_t>(device());
            g.bytes[7] = static_cast<std::uint8_t>((g.bytes[7] & 0x0F) | 0x40);
            g.bytes[8] = static_cast<std::uint8_t>((g.bytes[8] & 0x3F) | 0x80);
            row[c.number] = Value{g};
        } else {
            row[c.number] = given ? it->second : Value{Null{}};
        }
        bool longValue = false;
        Value value = row[c.number];
        JET_TRY(encodeGiven(c, value, fields[i], longValues[i], longValue, row[c.number], context));
        isLong[i] = longValue;
    }
    JET_TRY(checkRowLength(def_, fields, isLong, longValues, context));
    JET_ASSIGN(std::vector<IndexChange> indexChanges, planIndexChanges(txn_, def_, nullptr, &row));

    for (std::size_t i = 0; i < fields.size(); ++i)
        if (isLong[i]) {
            JET_ASSIGN(fields[i].data, storeLongValue(txn_, def_, def_.columns[i], longValues[i]));
        }
    JET_ASSIGN(Bytes bytes, buildRow(def_, fields));
    JET_ASSIGN(RowPointer where, placeRow(txn_, def_.ownedMap, def_.freeMap, def_.page, bytes, 0));

    for (const auto& change : indexChanges) {
        if (!change.newKey)
            continue;
        RealIndex& index = def_.realIndexes[change.index];
        IndexWriter writer(txn_, def_, index);
        JET_ASSIGN(bool newKey, writer.insert(*change.newKey, where));
        if (newKey) {
            ++index.uniqueCount;
            JET_TRY(patchU32(txn_, def_, index.countBlockOffset + 4, index.uniqueCount));
        }
    }
    ++def_.rowCount;
    JET_TRY(patchU32(txn_, def_, kTdefRowCount, def_.rowCount));
    if (assigned) {
        def_.lastAutoNumber = static_cast<std::uint32_t>(*assigned);
        JET_TRY(patchU32(txn_, def_, kTdefAutoNumber, def_.lastAutoNumber));
    }
    if (autoNumber)
        *autoNumber = assigned;
    return where;
}

Status TableWriter::update(RowPointer where, const ColumnValues& values) {
    JET_TRY(checkWritable());
    const std::string context = tableContext(txn_, def_);
    JET_TRY(checkColumnsExist(def_, values, context));
    JET_ASSIGN(RowImage old, readRowImage(txn_, def_, where));

    ColumnValues before = valuesByNumber(def_, old.values);
    ColumnValues after = before;
    std::vector<FieldBytes> fields(def_.columns.size());
    std::vector<bool> newLong(def_.columns.size(), false);
    std::vector<Bytes> longValues(def_.columns.size());
    for (std::size_t i = 0; i < def_.columns.size(); ++i) {
        const Column& c = def_.columns[i];
        auto it = values.find(c.number);
        bool changed = it != values.end();
        if (changed && (c.autoNumber() || c.guidAutoNumber()) && it->second != old.values[i])
            return Status::badValue(context + ": column " + toUtf8(c.name) +
                                    " is numbered by the database");
        if (!changed) {
            // Unchanged columns keep their stored bytes, long-value headers included.
            fields[i].present = old.fields[i].present;
            fields[i].data.assign(old.fields[i].data.begin(), old.fields[i].data.end());
            continue;
        }
        bool longValue = false;
        JET_TRY(encodeGiven(c, it->second, fields[i], longValues[i], longValue, after[c.number],
                            context));
        newLong[i] = longValue;
    }
    JET_TRY(checkRowLength(def_, fields, newLong, longValues, context));
    JET_ASSIGN(std::vector<IndexChange> indexChanges,
               planIndexChanges(txn_, def_, &before, &after));

    // Long values that change or go away give their pages back; new ones are stored.
    for (std::size_t i = 0; i < def_.columns.size(); ++i) {
        const Column& c = def_.columns[i];
        if (!c.isLongValue() || values.find(c.number) == values.end())
            continue;
        if (old.fields[i].present)
            JET_TRY(freeLongValue(txn_, def_, c, old.fields[i].data));
        if (newLong[i]) {
            JET_ASSIGN(fields[i].data, storeLongValue(txn_, def_, c, longValues[i]));
        }
    }
    JET_ASSIGN(Bytes bytes, buildRow(def_, fields));

    // In place when the row's page has room; otherwise the bytes move to another page and the
    // original slot forwards to them, so index entries stay valid.
    const std::uint16_t targetFlags = old.target == old.header ? 0 : kSlotFlagLookup;
    JET_ASSIGN(PageData * targetPage, txn_.modify(old.target.page));
    Status inPlace = replaceRow(*targetPage, old.target.page, old.target.row, bytes, targetFlags,
                                txn_.fileName());
    if (!inPlace) {
        if (inPlace.kind() != Status::Kind::Conflict)
            return inPlace;
        JET_ASSIGN(RowPointer moved,
                   placeRow(txn_, def_.ownedMap, def_.freeMap, def_.page, bytes, kSlotFlagLookup));
        if (old.target != old.header) {
            JET_ASSIGN(PageData * abandoned, txn_.modify(old.target.page));
            JET_TRY(deleteRow(*abandoned, old.target.page, old.target.row, txn_.fileName()));
            JET_TRY(addToUsageMap(txn_, def_.freeMap, old.target.page));
        }
        std::uint8_t pointer[4];
        pointer[0] = moved.row;
        putU24(pointer + 1, moved.page);
        JET_ASSIGN(PageData * headerPage, txn_.modify(old.header.page));
        JET_TRY(replaceRow(*headerPage, old.header.page, old.header.row, pointer, kSlotFlagDeleted,
                           txn_.fileName()));
    }

    for (const auto& change : indexChanges) {
        RealIndex& index = def_.realIndexes[change.index];
        IndexWriter writer(txn_, def_, index);
        if (change.oldKey)
            JET_TRY(writer.remove(*change.oldKey, old.header));
        if (change.newKey) {
            JET_ASSIGN(bool newKey, writer.insert(*change.newKey, old.header));
            if (newKey) {
                ++index.uniqueCount;
                JET_TRY(patchU32(txn_, def_, index.countBlockOffset + 4, index.uniqueCount));
            }
        }
    }
    return Status::ok();
}

Status TableWriter::remove(RowPointer where) {
    JET_TRY(checkWritable());
    JET_ASSIGN(RowImage old, readRowImage(txn_, def_, where));
    ColumnValues before = valuesByNumber(def_, old.values);
    JET_ASSIGN(std::vector<IndexChange> indexChanges,
               planIndexChanges(txn_, def_, &before, nullptr));

    for (std::size_t i = 0; i < def_.columns.size(); ++i)
        if (def_.columns[i].isLongValue() && old.fields[i].present)
            JET_TRY(freeLongValue(txn_, def_, def_.columns[i], old.fields[i].data));
    if (old.target != old.header) {
        JET_ASSIGN(PageData * target, txn_.modify(old.target.page));
        JET_TRY(deleteRow(*target, old.target.page, old.target.row, txn_.fileName()));
        JET_TRY(addToUsageMap(txn_, def_.freeMap, old.target.page));
    }
    JET_ASSIGN(PageData * page, txn_.modify(old.header.page));
    JET_TRY(deleteRow(*page, old.header.page, old.header.row, txn_.fileName()));
    JET_TRY(addToUsageMap(txn_, def_.freeMap, old.header.page));

    for (const auto& change : indexChanges) {
        if (!change.oldKey)
            continue;
        IndexWriter writer(txn_, def_, def_.realIndexes[change.index]);
        JET_TRY(writer.remove(*change.oldKey, old.header));
    }
    if (def_.rowCount > 0)
        --def_.rowCount;
    return patchU32(txn_, def_, kTdefRowCount, def_.rowCount);
}

} // namespace jet
