/*
 * Walks the rows of a table through its owned-pages map and decodes their fields, and can also
 * fetch a single row by its pointer. A scan begins with start(), after which next() moves to one
 * row at a time until it returns false. The accessors work on the row that next() last found, so
 * they need a successful next() before them. Rows that were moved are followed by readRowAt, which
 * checks the pages it passes through against the same table.
 */
#include "db/jet/table_reader.h"

#include "db/jet/data_page.h"
#include "db/jet/usage_map.h"

namespace jet {

using namespace format;

namespace {

// Both the page type and the owner must fit. Without the owner test, a wrong map entry or
// forwarding address could make another table's rows appear in this one.
Status checkTablePage(const PageData& page, std::uint32_t number, const TableDef& def,
                      const std::string& fileName) {
    if (page[0] != kPageData || u32(page.data() + kDataOwner) != def.page)
        return Status::corrupt(fileName + ": " + pageText(number) + " is listed for " +
                               def.displayName() + " but is not one of its data pages");
    return Status::ok();
}

// Moved rows can in principle move again; a handful of hops is more than Jet ever makes.
constexpr int kMaxMoves = 8;

} // namespace

// Reads the slot and, as long as it holds a forwarding address instead of a row, goes on to the
// place named there. A deleted row is reported as not found, while a bad page or pointer counts as
// corruption, so callers can tell the two apart.
Result<PointedRow> readRowAt(PageSource& pager, const TableDef& def, RowPointer where) {
    const std::string& fileName = pager.fileName();
    // Hops 0 to 8 allow nine slots to be looked at, that is, a row reached after eight moves. The
    // limit also ends the loop when forwarding addresses form a circle.
    for (int hop = 0; hop <= kMaxMoves; ++hop) {
        JET_ASSIGN(PageRef page, pager.page(where.page));
        JET_TRY(checkTablePage(*page, where.page, def, fileName));
        JET_ASSIGN(SlotInfo slot, slotInfo(*page, where.page, where.row, fileName));
        if (slot.deleted())
            return Status::notFound(fileName + ": row " + std::to_string(where.row) + " of " +
                                    pageText(where.page) + " is deleted");
        // The span points into the page buffer, which is why the page is returned together with
        // the bytes.
        std::span<const std::uint8_t> bytes(page->data() + slot.start, slot.end - slot.start);
        if (!slot.movedHeader())
            return PointedRow{page, bytes};
        // The address needs four bytes, one for the row and three for the page.
        if (bytes.size() < 4)
            return Status::corrupt(fileName + ": moved row on " + pageText(where.page) +
                                   " has no forwarding address");
        where = rowPointer(bytes.data());
    }
    return Status::corrupt(fileName + ": a row of " + def.displayName() + " moved too often");
}

TableReader::TableReader(PageSource& pager, const TableDef& def) : pager_(pager), def_(def) {}

// Must run before the first next(); calling it again rewinds the scan. The page list is read here
// once, and dropping the page in hand makes next() load the first one.
Status TableReader::start() {
    JET_ASSIGN(pages_, readUsageMap(pager_, def_.ownedMap));
    pageIndex_ = 0;
    page_.reset();
    return Status::ok();
}

Result<bool> TableReader::next() {
    const std::string& fileName = pager_.fileName();
    while (true) {
        // An empty page_ means that the page at pageIndex_ has yet to be loaded. At the end of the
        // list nothing is changed, so further calls return false as well.
        if (!page_) {
            if (pageIndex_ >= pages_.size())
                return false;
            std::uint32_t number = pages_[pageIndex_];
            JET_ASSIGN(page_, pager_.page(number));
            JET_TRY(checkTablePage(*page_, number, def_, fileName));
            JET_ASSIGN(slotCount_, slotCount(*page_, number, fileName));
            nextSlot_ = 0;
        }
        std::uint32_t number = pages_[pageIndex_];
        // Going back to the top instead of loading the next page here also copes with pages that
        // have no slots, however many follow each other.
        if (nextSlot_ >= slotCount_) {
            page_.reset();
            ++pageIndex_;
            continue;
        }
        // Advances before the slot is examined, so the skip below cannot get stuck on the same
        // slot.
        std::uint16_t slot = nextSlot_++;
        // Slot entries are two bytes wide: slot 3 lies 6 bytes into the table.
        std::uint16_t raw = u16(page_->data() + kDataSlotTable + 2u * slot);
        // Deleted rows and the targets of moved rows (reached through their header) are skipped.
        if (raw & kSlotFlagLookup)
            continue;
        current_ = RowPointer{number, static_cast<std::uint8_t>(slot)};
        if (slot > 0xFF)
            return Status::corrupt(fileName + ": " + pageText(number) + " has more than 255 rows");
        // Most rows lie where their slot is, on the page in hand; a moved one is followed.
        JET_ASSIGN(SlotInfo info, slotInfo(*page_, number, slot, fileName));
        if (!info.movedHeader()) {
            // Holds on to the page that rowBytes_ points into, separately from page_, which the
            // scan drops when it moves on.
            rowPage_ = page_;
            rowBytes_ =
                std::span<const std::uint8_t>(page_->data() + info.start, info.end - info.start);
            return true;
        }
        // current_ keeps the position of the forwarding slot, so messages name the place where the
        // scan found the row, while the bytes come from where it lies now.
        JET_ASSIGN(PointedRow row, readRowAt(pager_, def_, current_));
        rowPage_ = row.page;
        rowBytes_ = row.bytes;
        return true;
    }
}

std::string TableReader::rowContext() const {
    return pager_.fileName() + ": " + def_.displayName() + ", row " + std::to_string(current_.row) +
           " of " + pageText(current_.page);
}

namespace {

// Row messages are built from their context only when something is wrong: decoding runs with an
// empty context, and a failure gets the row's full description in front.
Status inRow(const Status& status, const std::string& context) {
    // The kind is kept, so a caller that tells corruption from other failures still can.
    return Status(status.kind(), context + status.message());
}

} // namespace

Result<std::vector<RawField>> TableReader::fields() const {
    auto raw = splitRow(def_, rowBytes_, {});
    if (!raw)
        return inRow(raw.status(), rowContext());
    return raw;
}

// Does the same split into a vector the caller supplies, instead of returning a new one.
Status TableReader::fields(std::vector<RawField>& out) const {
    Status split = splitRow(def_, rowBytes_, {}, out);
    if (!split)
        return inRow(split, rowContext());
    return split;
}

// For callers that decode the fields themselves: it puts the same row description in front of
// their failure as values() and value() do.
Status TableReader::inCurrentRow(const Status& status) const {
    return inRow(status, rowContext());
}

Result<std::vector<Value>> TableReader::values() const {
    auto raw = splitRow(def_, rowBytes_, {});
    if (!raw)
        return inRow(raw.status(), rowContext());
    std::vector<Value> out;
    out.reserve(raw->size());
    // Raw fields are in the order of def_.columns, so the index pairs a field with its column. The
    // first field that fails to decode ends the call, and no partial row is returned.
    for (std::size_t i = 0; i < raw->size(); ++i) {
        auto v = decodeField(pager_, def_.columns[i], (*raw)[i], {});
        if (!v)
            return inRow(v.status(), rowContext());
        out.push_back(std::move(v).value());
    }
    return out;
}

// Splits the whole row again on each call but decodes a single field. To get several columns of
// one row, fields() or values() saves the repeated splitting.
Result<Value> TableReader::value(const Column& column) const {
    auto raw = splitRow(def_, rowBytes_, {});
    if (!raw)
        return inRow(raw.status(), rowContext());
    for (std::size_t i = 0; i < def_.columns.size(); ++i) {
        // Matches by column number, so the caller's Column may be a copy; the position found is
        // then the index of the raw field.
        if (def_.columns[i].number != column.number)
            continue;
        auto v = decodeField(pager_, column, (*raw)[i], {});
        if (!v)
            return inRow(v.status(), rowContext());
        return v;
    }
    return Status::notFound(rowContext() + ": no column " + toUtf8(column.name));
}

} // namespace jet
