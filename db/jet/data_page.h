#pragma once

#include "db/jet/pager.h"

#include <cstdint>
#include <span>

namespace jet {

// Slot table access on data pages (table rows, long-value rows, usage-map rows). Every offset is
// checked against the page, whatever the bytes say.
struct SlotInfo {
    std::uint16_t raw = 0;    // slot value with flags
    std::size_t start = 0;    // first byte of the row in the page
    std::size_t end = 0;      // one past the last byte
    bool deleted() const { return (raw & 0xC000) == 0xC000; }
    bool movedHeader() const { return (raw & 0xC000) == format::kSlotFlagDeleted; }
    bool movedTarget() const { return (raw & 0xC000) == format::kSlotFlagLookup; }
    bool live() const { return (raw & 0xC000) == 0; }
};

// Number of slots, checked to fit the page.
Result<std::uint16_t> slotCount(const PageData& page, std::uint32_t pageNumber,
                                const std::string& fileName);
// Bounds of slot `slot`: it ends where the previous slot begins (4096 for slot 0).
Result<SlotInfo> slotInfo(const PageData& page, std::uint32_t pageNumber, std::uint16_t slot,
                          const std::string& fileName);

// The bytes of one row addressed by a page-row pointer on a data page; `what` names the row in
// messages ("usage map", "long value", ...).
Result<std::span<const std::uint8_t>> pointedRow(const PageData& page, std::uint32_t pageNumber,
                                                 std::uint8_t row, const std::string& fileName,
                                                 const char* what);

std::string pageText(std::uint32_t pageNumber);

} // namespace jet
