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

jet::Result<std::string> quoteSqlText(std::string_view utf8) {
    if (std::size_t bad = jet::invalidUtf8At(utf8); bad != std::string_view::npos)
        return jet::Status::badValue("text to quote is not valid UTF-8 at byte " +
                                     std::to_string(bad + 1));
    if (std::size_t nul = utf8.find('\0'); nul != std::string_view::npos)
        return jet::Status::badValue("text to quote holds a NUL character at byte " +
                                     std::to_string(nul + 1));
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
