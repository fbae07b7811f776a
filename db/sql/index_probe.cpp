/*
 * Works out which index keys can replace a table scan. planIndexProbe() hands the whole condition,
 * or each branch of a top-level And, to probeFor() and keeps the smallest result; an empty
 * optional means that the table has to be scanned. Text literals must first pass textProbeable(),
 * whose character table is computed once, on first use.
 */
#include "db/sql/index_probe.h"

#include "db/sql/text_order.h"

#include <algorithm>
#include <array>

namespace sql {
namespace {

// Characters of U+0001..U+00FF whose letter case is shared by a character beyond U+00FF.
// Derived from foldCase() itself, so that it follows whatever letters that learns.
const std::array<bool, 0x100>& sharesCaseBeyondLatin1() {
    static const std::array<bool, 0x100> table = [] {
        std::array<bool, 0x100> foldedBeyond{}; // by folded form
        // The counter is wider than char16_t because a 16-bit one would wrap after 0xFFFF and
        // never end the loop.
        for (char32_t c = 0x100; c <= 0xFFFF; ++c)
            if (const char16_t folded = foldCase(static_cast<char16_t>(c)); folded < 0x100)
                foldedBeyond[folded] = true;
        std::array<bool, 0x100> shares{};
        for (char16_t low = 1; low < 0x100; ++low)
            shares[low] = foldedBeyond[foldCase(low)];
        return shares;
    }();
    return table;
}

// A single unusable literal rejects the entire In list, since probing for the others alone would
// miss rows.
std::optional<IndexProbe> probeFor(const Condition& c,
                                   const std::vector<IndexedColumn>& indexedColumns) {
    if (c.kind != Condition::Kind::Equal && c.kind != Condition::Kind::In)
        return std::nullopt;
    const auto indexed = std::find_if(
        indexedColumns.begin(), indexedColumns.end(),
        [&c](const IndexedColumn& column) { return textEqual(column.name, c.column); });
    if (indexed == indexedColumns.end())
        return std::nullopt;
    IndexProbe probe;
    probe.column = indexed->name;
    for (const Literal& literal : c.literals) {
        // A literal of the other kind is a type mismatch; evaluation reports it.
        if (indexed->keys == IndexedColumn::Keys::Integer) {
            const auto* key = std::get_if<std::int64_t>(&literal);
            if (key == nullptr)
                return std::nullopt;
            probe.keys.push_back(*key);
        } else {
            const auto* text = std::get_if<std::u16string>(&literal);
            if (text == nullptr || !textProbeable(*text))
                return std::nullopt;
            probe.texts.push_back(*text);
        }
    }
    // Without this, 'In (3, 1, 3)' would look up key 3 twice; it becomes 1, 3.
    std::sort(probe.keys.begin(), probe.keys.end());
    probe.keys.erase(std::unique(probe.keys.begin(), probe.keys.end()), probe.keys.end());
    return probe;
}

} // namespace

bool textProbeable(std::u16string_view text) {
    const auto& shares = sharesCaseBeyondLatin1();
    return std::all_of(text.begin(), text.end(),
                       [&shares](char16_t c) { return c != 0 && c < 0x100 && !shares[c]; });
}

std::optional<IndexProbe> planIndexProbe(const Statement& statement,
                                         const std::vector<IndexedColumn>& indexedColumns) {
    if (!statement.where)
        return std::nullopt;
    const Condition& where = *statement.where;
    // An Or ends up refused in probeFor(): a row may qualify through a branch that the index does
    // not cover.
    if (where.kind != Condition::Kind::And)
        return probeFor(where, indexedColumns);
    std::optional<IndexProbe> best;
    for (const Condition& branch : where.operands) {
        std::optional<IndexProbe> probe = probeFor(branch, indexedColumns);
        // Strictly fewer keys are required, so the earlier branch wins a tie.
        if (probe && (!best || probe->size() < best->size()))
            best = std::move(probe);
    }
    return best;
}

} // namespace sql
