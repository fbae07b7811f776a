#pragma once

#include "db/sql/statement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sql {

// A column that an index covers alone, and what its keys hold.
struct IndexedColumn {
    enum class Keys { Integer, Text };
    std::u16string name;
    Keys keys = Keys::Integer;
};

// Rows to read through an index instead of scanning the table.
struct IndexProbe {
    std::u16string column;             // spelled as in the indexed columns
    std::vector<std::int64_t> keys;    // integer index: ascending, without duplicates
    std::vector<std::u16string> texts; // text index: the literals as written, in their order
    std::size_t size() const { return keys.size() + texts.size(); }
};

// A probe when the whole condition, or one branch of a top-level And, is `column = literal` or
// `column In (literals)` on one of the indexed columns (matched ignoring letter case); among
// several such branches the one with the fewest keys. Every row of the result satisfies that
// branch, but the executor still evaluates the full condition on each row read: the probe only
// narrows what is read, it never decides what qualifies.
//
// A text is probed only when every one of its characters lies in U+0001..U+00FF and shares its
// letter case with no character beyond U+00FF (like 'ÿ' with 'Ÿ'): the index has no key for
// those characters that we could compute, so such a branch is left to a scan.
std::optional<IndexProbe> planIndexProbe(const Statement& statement,
                                         const std::vector<IndexedColumn>& indexedColumns);

// Whether the index key of `text` can stand for every text that equals it ignoring letter case.
bool textProbeable(std::u16string_view text);

} // namespace sql
