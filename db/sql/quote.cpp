#include "db/sql/quote.h"

#include "db/jet/value.h"

namespace sql {

std::u16string quoteSqlText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + 2);
    out.push_back(u'\'');
    for (char16_t c : text) {
        if (c == u'\'')
            out.push_back(u'\'');
        out.push_back(c);
    }
    out.push_back(u'\'');
    return out;
}

std::string quoteSqlText(std::string_view utf8) {
    // The quote is a single byte in UTF-8 and never part of a longer sequence, so quoting the
    // bytes gives the same literal as quoting the characters.
    std::string out;
    out.reserve(utf8.size() + 2);
    out.push_back('\'');
    for (char c : utf8) {
        if (c == '\'')
            out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

} // namespace sql
