#include "db/sql/index_probe.h"

#include "db/sql/text_order.h"

#include <algorithm>

namespace sql {
namespace {

std::optional<IndexProbe> probeFor(const Condition& c,
                                   const std::vector<std::u16string>& indexedColumns) {
    if (c.kind != Condition::Kind::Equal && c.kind != Condition::Kind::In)
        return std::nullopt;
    const auto indexed =
        std::find_if(indexedColumns.begin(), indexedColumns.end(),
                     [&c](const std::u16string& column) { return textEqual(column, c.column); });
    if (indexed == indexedColumns.end())
        return std::nullopt;
    IndexProbe probe;
    probe.column = *indexed;
    for (const Literal& literal : c.literals) {
        // A text against an integer index is a type mismatch; evaluation reports it.
        const auto* key = std::get_if<std::int64_t>(&literal);
        if (key == nullptr)
            return std::nullopt;
        probe.keys.push_back(*key);
    }
    std::sort(probe.keys.begin(), probe.keys.end());
    probe.keys.erase(std::unique(probe.keys.begin(), probe.keys.end()), probe.keys.end());
    return probe;
}

} // namespace

std::optional<IndexProbe> planIndexProbe(const Statement& statement,
                                         const std::vector<std::u16string>& indexedColumns) {
    if (!statement.where)
        return std::nullopt;
    const Condition& where = *statement.where;
    if (where.kind != Condition::Kind::And)
        return probeFor(where, indexedColumns);
    std::optional<IndexProbe> best;
    for (const Condition& branch : where.operands) {
        std::optional<IndexProbe> probe = probeFor(branch, indexedColumns);
        if (probe && (!best || probe->keys.size() < best->keys.size()))
            best = std::move(probe);
    }
    return best;
}

} // namespace sql
