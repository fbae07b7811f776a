#pragma once

#include "db/jet/pager.h"

#include <cstdint>
#include <span>
#include <vector>

namespace jet {

// Decodes the usage map stored in the row that `where` points at: the sorted page numbers it
// lists. A null pointer is an empty map. Pages at or beyond the end of the file are an error
// unless `clipToFile` (the database-wide map marks pages beyond the end as free).
Result<std::vector<std::uint32_t>> readUsageMap(PageSource& pager, format::RowPointer where,
                                                bool clipToFile = false);

// The highest `count` pages of the map, highest first: what an insert looks at for room, without
// decoding a map of a big table from its start.
Result<std::vector<std::uint32_t>> readUsageMapTail(PageSource& pager, format::RowPointer where,
                                                    std::size_t count);

// Whether the map lists `page`, reading only the bit of that page.
Result<bool> usageMapContains(PageSource& pager, format::RowPointer where, std::uint32_t page);

// Decodes a usage-map row that is already in memory.
Result<std::vector<std::uint32_t>>
decodeUsageMap(PageSource& pager, std::span<const std::uint8_t> row, bool clipToFile);

} // namespace jet
