#pragma once

#include "db/jet/pager.h"

#include <cstdint>
#include <span>

namespace jet {

// Slot table access on data pages (table rows, long-value rows, usage-map rows). Every offset is
// checked against the page, whatever the bytes say.
struct SlotInfo {
    std::uint16_t raw = 0; // slot value with flags
    std::size_t start = 0; // first byte of the row in the page
    std::size_t end = 0;   // one past the last byte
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

namespace jet {

// Writing rows into data pages. Rows sit from the end of the page downwards in slot order; slot
// numbers never change (index entries and moved-row headers name them), but row bytes may move
// inside the page, and the free-space field is kept equal to what the slot table implies.

// A fresh data page of a table (owner = its definition page) or of long values (owner "LVAL").
void initDataPage(PageData& page, std::uint32_t owner);

// Free bytes of a data page as its slot table implies them.
std::size_t dataPageFreeSpace(const PageData& page);

// Whether a row of `length` bytes can be added.
bool rowFits(const PageData& page, std::size_t length);

// Adds a row in a new slot with the given slot flags; returns the slot number.
Result<std::uint8_t> appendRow(PageData& page, std::uint32_t pageNumber,
                               std::span<const std::uint8_t> row, std::uint16_t flags,
                               const std::string& fileName);

// Replaces the bytes of a slot (shorter or longer), moving the rows below it; keeps or sets the
// slot's flags. Fails with Status::conflict when the page has no room for the longer row.
Status replaceRow(PageData& page, std::uint32_t pageNumber, std::uint16_t slot,
                  std::span<const std::uint8_t> row, std::uint16_t flags,
                  const std::string& fileName);

// Long-value pages are read only through pointers, and some readers take a row's end from the
// previous slot without masking its flags. So a freed long-value row keeps no flags while live
// rows follow it (it is just empty), only a freed last row is marked deleted, and new rows reuse
// the empty slots at the end before a slot is added.
Status releaseLongValueRow(PageData& page, std::uint32_t pageNumber, std::uint16_t slot,
                           const std::string& fileName);
Result<std::uint8_t> placeLongValueRow(PageData& page, std::uint32_t pageNumber,
                                       std::span<const std::uint8_t> row,
                                       const std::string& fileName);

// Marks a slot deleted and gives its bytes back to the page.
Status deleteRow(PageData& page, std::uint32_t pageNumber, std::uint16_t slot,
                 const std::string& fileName);

} // namespace jet
