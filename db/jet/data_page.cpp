#include "db/jet/data_page.h"

namespace jet {

using namespace format;

std::string pageText(std::uint32_t pageNumber) { return "page " + std::to_string(pageNumber); }

Result<std::uint16_t> slotCount(const PageData& page, std::uint32_t pageNumber,
                                const std::string& fileName) {
    std::uint16_t count = u16(page.data() + kDataRowCount);
    if (kDataSlotTable + 2u * count > kPageSize)
        return Status::corrupt(fileName + ": " + pageText(pageNumber) + " claims " +
                               std::to_string(count) + " row slots, more than fit on a page");
    return count;
}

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
    if (info.end > kPageSize || info.start > info.end ||
        (info.start < tableEnd && info.start != info.end))
        return Status::corrupt(fileName + ": " + pageText(pageNumber) + ", row " +
                               std::to_string(slot) + " has impossible bounds (" +
                               std::to_string(info.start) + ".." + std::to_string(info.end) + ")");
    return info;
}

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
