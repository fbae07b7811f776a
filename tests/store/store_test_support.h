#pragma once

// What the store tests compare on both stores.

#include "db/jet/table_def.h"
#include "db/jet/value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace storetest {

// The table's indexes as "name(columns) flags", by their numbers.
inline std::vector<std::string> indexesOf(const jet::TableDef& def) {
    std::vector<const jet::LogicalIndex*> indexes;
    for (const auto& logical : def.logicalIndexes)
        indexes.push_back(&logical);
    std::sort(indexes.begin(), indexes.end(),
              [](const auto* a, const auto* b) { return a->number < b->number; });
    std::vector<std::string> out;
    for (const jet::LogicalIndex* index : indexes) {
        const jet::LogicalIndex& logical = *index;
        const auto& real = def.realIndexes.at(static_cast<std::size_t>(logical.realIndex));
        std::string text = jet::toUtf8(logical.name) + "(";
        for (const auto& key : real.columns)
            text += (text.back() == '(' ? "" : ",") +
                    jet::toUtf8(def.columnByNumber(key.columnNumber)->name) +
                    (key.ascending ? "" : " desc");
        text += ")";
        if (logical.primaryKey())
            text += " primary";
        if (real.unique())
            text += " unique";
        out.push_back(text);
    }
    return out;
}

// Whether two values are the same; dates on the same millisecond count as the same, the
// server's timestamps holding no finer part (a date the clock gave, on a whole second, comes
// back exactly).
inline bool sameValue(const jet::Value& a, const jet::Value& b) {
    const auto* x = std::get_if<jet::DateTime>(&a);
    const auto* y = std::get_if<jet::DateTime>(&b);
    if (x && y)
        return std::llround(x->days * 86400000.0) == std::llround(y->days * 86400000.0);
    return a == b;
}

// The cells in which two results differ, "row 3, Nachname: <a> / <b>", for a readable failure.
inline std::vector<std::string> differences(const jet::TableDef& def,
                                            const std::vector<std::vector<jet::Value>>& a,
                                            const std::vector<std::vector<jet::Value>>& b) {
    const auto text = [](const jet::Value& v) -> std::string {
        if (jet::isNull(v))
            return "NULL";
        if (const auto* s = std::get_if<std::u16string>(&v))
            return "'" + jet::toUtf8(*s) + "'";
        if (const auto* n = std::get_if<std::int64_t>(&v))
            return std::to_string(*n);
        if (const auto* f = std::get_if<bool>(&v))
            return *f ? "true" : "false";
        char buffer[64];
        if (const auto* d = std::get_if<jet::DateTime>(&v)) {
            std::snprintf(buffer, sizeof buffer, "date %.17g", d->days);
            return buffer;
        }
        if (const auto* d = std::get_if<double>(&v)) {
            std::snprintf(buffer, sizeof buffer, "%.17g", *d);
            return buffer;
        }
        return "value of kind " + std::to_string(v.index());
    };
    std::vector<std::string> out;
    if (a.size() != b.size())
        out.push_back(std::to_string(a.size()) + " rows / " + std::to_string(b.size()) + " rows");
    for (std::size_t r = 0; r < a.size() && r < b.size(); ++r)
        for (std::size_t c = 0; c < a[r].size() && c < b[r].size(); ++c)
            if (!sameValue(a[r][c], b[r][c]))
                out.push_back("row " + std::to_string(r + 1) + ", " +
                              jet::toUtf8(def.columns[c].name) + ": " + text(a[r][c]) + " / " +
                              text(b[r][c]));
    return out;
}

} // namespace storetest
