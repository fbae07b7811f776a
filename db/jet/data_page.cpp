/*
 * Reads and edits the rows of one data page held in memory. Row bytes fill the page from its end
 * downwards while the table of two-byte slots grows upwards, so the free space is the gap between
 * them. A slot stores only a start offset and flags; the row's end is the start of the slot before
 * it, which ties neighbouring slots together. Edits therefore keep the rows packed in slot order
 * and refresh the stored free-space figure last. Slot numbers never shift, because a removed row
 * leaves an empty slot behind.
 */
#include "db/jet/data_page.h"

#include <algorithm>
#include <cstring>

namespace jet {

using namespace format;

std::string pageText(std::uint32_t pageNumber) {
    return "page " + std::to_string(pageNumber);
}

// Checks that the slot table the count implies ends within the page, so that later reads of any
// slot below the count stay inside the buffer.
Result<std::uint16_t> slotCount(const PageData& page, std::uint32_t pageNumber,
                                const std::string& fileName) {
    std::uint16_t count = u16(page.data() + kDataRowCount);
    if (kDataSlotTable + 2u * count > kPageSize)
        return Status::corrupt(fileName + ": " + pageText(pageNumber) + " claims " +
                               std::to_string(count) + " row slots, more than fit on a page");
    return count;
}

// Works out a row's bounds from two slots. If slot 0 starts 100 bytes before the page end and slot
// 1 starts 150 before it, row 1 is the 50 bytes between those offsets.
Result<SlotInfo> slotInfo(const PageData& page, std::uint32_t pageNumber, std::uint16_t slot,
                          const std::string& fileName) {
    JET_ASSIGN(std::uint16_t count, slotCount(page, pageNumber, fileName));
    if (slot >= count)
        return Status::corrupt(fileName + ": " + pageText(pageNumber) + " has no row " +
                               std::to_string(slot));
    SlotInfo info;
    info.raw = u16(page.data() + kDataSlotTable + 2u * slot);
    info.start = info.raw & kSlotOffsetMask;
    info.end = slot == 0 ? kPageSize
                         : (u16(page.data() + kDataSlotTable + 2u * (slot - 1)) & kSlotOffsetMask);
    std::size_t tableEnd = kDataSlotTable + 2u * count;
    // An empty row has no bytes to read, so its start may lie inside the slot table; a row with
    // content may not overlap it.
    if (info.end > kPageSize || info.start > info.end ||
        (info.start < tableEnd && info.start != info.end))
        return Status::corrupt(fileName + ": " + pageText(pageNumber) + ", row " +
                               std::to_string(slot) + " has impossible bounds (" +
                               std::to_string(info.start) + ".." + std::to_string(info.end) + ")");
    return info;
}

// Resolves a page-and-row pointer to the row's bytes. The span refers into `page`, so it lasts
// only as long as that buffer and is out of date once the page is edited. `what` names the
// pointer's origin in error messages.
Result<std::span<const std::uint8_t>> pointedRow(const PageData& page, std::uint32_t pageNumber,
                                                 std::uint8_t row, const std::string& fileName,
                                                 const char* what) {
    if (page[0] != kPageData)
        return Status::corrupt(fileName + ": " + what + " points at " + pageText(pageNumber) +
                               ", which is not a data page");
    JET_ASSIGN(SlotInfo info, slotInfo(page, pageNumber, row, fileName));
    if (info.deleted())
        return Status::corrupt(fileName + ": " + what + " points at deleted row " +
                               std::to_string(row) + " of " + pageText(pageNumber));
    return std::span<const std::uint8_t>(page.data() + info.start, info.end - info.start);
}

} // namespace jet

namespace jet {

namespace {

// Gives the page size when there are no slots, so the first row is placed flush with the page end.
std::size_t lowestRowStart(const PageData& page, std::uint16_t count) {
    std::size_t lowest = kPageSize;
    for (std::uint16_t i = 0; i < count; ++i)
        lowest = std::min<std::size_t>(lowest, u16(page.data() + kDataSlotTable + 2u * i) &
                                                   kSlotOffsetMask);
    return lowest;
}

// Call this after the row count and slots are final, since the figure is computed from them.
void setFreeSpace(PageData& page) {
    putU16(page.data() + kDataFreeSpace, static_cast<std::uint16_t>(dataPageFreeSpace(page)));
}

} // namespace

void initDataPage(PageData& page, std::uint32_t owner) {
    page.fill(0);
    page[0] = kPageData;
    page[1] = 0x01;
    putU16(page.data() + kDataFreeSpace, static_cast<std::uint16_t>(kDataPageCapacity));
    putU32(page.data() + kDataOwner, owner);
}

// Measures the gap from the slots themselves, not from the stored field. The count must already be
// known to fit the page, as slots are read here without a check. Overlapping areas give 0 instead
// of a wrapped unsigned value.
std::size_t dataPageFreeSpace(const PageData& page) {
    std::uint16_t count = u16(page.data() + kDataRowCount);
    std::size_t tableEnd = kDataSlotTable + 2u * count;
    std::size_t lowest = lowestRowStart(page, count);
    return lowest > tableEnd ? lowest - tableEnd : 0;
}

bool rowFits(const PageData& page, std::size_t length) {
    std::uint16_t count = u16(page.data() + kDataRowCount);
    // The extra 2 bytes are for the new slot entry: with 100 bytes free, the longest row that fits
    // is 98.
    return count < kMaxSlotsPerPage && length + 2 <= dataPageFreeSpace(page);
}

Result<std::uint8_t> appendRow(PageData& page, std::uint32_t pageNumber,
                               std::span<const std::uint8_t> row, std::uint16_t flags,
                               const std::string& fileName) {
    JET_ASSIGN(std::uint16_t count, slotCount(page, pageNumber, fileName));
    if (!rowFits(page, row.size()))
        return Status::conflict(fileName + ": no room for a row of " + std::to_string(row.size()) +
                                " bytes on " + pageText(pageNumber));
    std::size_t start = lowestRowStart(page, count) - row.size();
    if (!row.empty())
        std::memcpy(page.data() + start, row.data(), row.size());
    putU16(page.data() + kDataSlotTable + 2u * count, static_cast<std::uint16_t>(start | flags));
    putU16(page.data() + kDataRowCount, static_cast<std::uint16_t>(count + 1));
    setFreeSpace(page);
    return static_cast<std::uint8_t>(count);
}

// Swaps a row's bytes while its end stays fixed, so only this row's start and the rows of later
// slots move. `row` must not point into `page`, because bytes are shifted before it is copied.
// Both failure checks come before the first write, so an error leaves the page unchanged.
Status replaceRow(PageData& page, std::uint32_t pageNumber, std::uint16_t slot,
                  std::span<const std::uint8_t> row, std::uint16_t flags,
                  const std::string& fileName) {
    JET_ASSIGN(std::uint16_t count, slotCount(page, pageNumber, fileName));
    JET_ASSIGN(SlotInfo info, slotInfo(page, pageNumber, slot, fileName));
    const std::size_t oldLength = info.end - info.start;
    const std::size_t lowest = lowestRowStart(page, count);
    // Growth needs no new slot entry, so only the added bytes count. The first comparison keeps
    // the unsigned subtraction from wrapping when the row shrinks.
    if (row.size() > oldLength && row.size() - oldLength > dataPageFreeSpace(page))
        return Status::conflict(fileName + ": no room to grow row " + std::to_string(slot) +
                                " on " + pageText(pageNumber));
    // Rows of later slots lie below this one: move them by the change in length.
    const std::ptrdiff_t delta =
        static_cast<std::ptrdiff_t>(oldLength) - static_cast<std::ptrdiff_t>(row.size());
    // Shrinking a row from 50 to 30 bytes gives a delta of 20: everything below moves up 20 bytes
    // and later offsets rise by 20. Growth gives a negative delta and moves them down. The ranges
    // can overlap, hence memmove.
    const std::size_t below = info.start - lowest;
    std::memmove(page.data() + static_cast<std::ptrdiff_t>(lowest) + delta, page.data() + lowest,
                 below);
    for (std::uint16_t j = static_cast<std::uint16_t>(slot + 1); j < count; ++j) {
        std::uint8_t* entry = page.data() + kDataSlotTable + 2u * j;
        std::uint16_t raw = u16(entry);
        std::size_t offset = (raw & kSlotOffsetMask);
        offset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + delta);
        // Keeps the flag bits of the moved rows; only their offsets change.
        putU16(entry, static_cast<std::uint16_t>((raw & ~kSlotOffsetMask) | offset));
    }
    std::size_t start = info.end - row.size();
    if (!row.empty()) // an empty span may have no data pointer at all
        std::memcpy(page.data() + start, row.data(), row.size());
    putU16(page.data() + kDataSlotTable + 2u * slot, static_cast<std::uint16_t>(start | flags));
    if (delta > 0) // wipe what the shorter layout no longer uses
        std::memset(page.data() + lowest, 0, static_cast<std::size_t>(delta));
    setFreeSpace(page);
    return Status::ok();
}

// Shrinks the row to nothing, which returns its bytes to the free space at once, and flags the
// slot. The row count stays, so other rows keep their numbers.
Status deleteRow(PageData& page, std::uint32_t pageNumber, std::uint16_t slot,
                 const std::string& fileName) {
    return replaceRow(page, pageNumber, slot, {}, 0xC000, fileName);
}

// Empties the slot so that placeLongValueRow can take it again. Only the page's last slot gets the
// deleted mark; an earlier one is left empty with no flags.
Status releaseLongValueRow(PageData& page, std::uint32_t pageNumber, std::uint16_t slot,
                           const std::string& fileName) {
    JET_ASSIGN(std::uint16_t count, slotCount(page, pageNumber, fileName));
    const bool last = slot + 1 == count;
    return replaceRow(page, pageNumber, slot, {}, last ? 0xC000 : 0, fileName);
}

// Reuses the run of empty slots at the end of the table before adding a new one. With four slots
// of which 2 and 3 are empty and 1 holds data, the row goes into slot 2. An empty slot that has a
// filled one after it is not reused.
Result<std::uint8_t> placeLongValueRow(PageData& page, std::uint32_t pageNumber,
                                       std::span<const std::uint8_t> row,
                                       const std::string& fileName) {
    JET_ASSIGN(std::uint16_t count, slotCount(page, pageNumber, fileName));
    std::uint16_t first = count;
    while (first > 0) {
        JET_ASSIGN(SlotInfo info,
                   slotInfo(page, pageNumber, static_cast<std::uint16_t>(first - 1), fileName));
        bool empty = info.start == info.end;
        // An empty slot carrying other flags ends the search, so it is not overwritten.
        bool plain = (info.raw & 0xC000) == 0 || info.deleted();
        if (!empty || !plain)
            break;
        --first;
    }
    if (first < count) {
        // The slot entry already exists, so the row may use all of the free space, without the 2
        // bytes that rowFits sets aside.
        if (row.size() > dataPageFreeSpace(page))
            return Status::conflict(fileName + ": no room for a row of " +
                                    std::to_string(row.size()) + " bytes on " +
                                    pageText(pageNumber));
        JET_TRY(replaceRow(page, pageNumber, first, row, 0, fileName));
        // The empty slots after the reused one stay empty; the last of them keeps the deleted
        // mark so that nothing takes it for a row.
        return static_cast<std::uint8_t>(first);
    }
    return appendRow(page, pageNumber, row, 0, fileName);
}

} // namespace jet
