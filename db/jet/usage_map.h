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

// Decodes a usage-map row that is already in memory.
Result<std::vector<std::uint32_t>> decodeUsageMap(PageSource& pager, std::span<const std::uint8_t> row,
                                                  bool clipToFile);

} // namespace jet
