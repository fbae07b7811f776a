#pragma once

#include "db/sql/statement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sql {

// Rows to read through an index instead of scanning the table.
struct IndexProbe {
    std::u16string column;          // spelled as in indexedColumns
    std::vector<std::int64_t> keys; // ascending, without duplicates
};

// A probe when the whole condition, or one branch of a top-level And, is `column = integer` or
// `column In (integers)` on one of the indexed columns (matched ignoring letter case); among
// several such branches the one with the fewest keys. Every row of the result satisfies that
// branch, but the executor still evaluates the full condition on each row read: the probe only
// narrows what is read, it never decides what qualifies.
std::optional<IndexProbe> planIndexProbe(const Statement& statement,
                                         const std::vector<std::u16string>& indexedColumns);

} // namespace sql
