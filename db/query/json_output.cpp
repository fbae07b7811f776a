#include "db/query/json_output.h"

#include <charconv>
#include <cmath>

namespace tool {

namespace {

// Characters that JSON strings cannot hold as they are.
inline bool needsEscape(unsigned c) { return c < 0x20 || c == '"' || c == '\\'; }

void appendEscape(std::string& out, unsigned c) {
    static const char hex[] = "0123456789abcdef";
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    default:
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
}

} // namespace

void appendJsonString(std::string& out, const std::string& utf8) {
    out.push_back('"');
    std::size_t run = 0; // start of the plain characters not yet copied
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (!needsEscape(c))
            continue;
        out.append(utf8, run, i - run);
        appendEscape(out, c);
        run = i + 1;
    }
    out.append(utf8, run, std::string::npos);
    out.push_back('"');
}

// UTF-16 straight to escaped UTF-8: long memo values are the bulk of an export. Room for three
// bytes a unit is made at once (a BMP character never needs more); escapes, which take up to six,
// make more room when they come.
void appendJsonString(std::string& out, const std::u16string& text) {
    static const char hex[] = "0123456789abcdef";
    std::size_t used = out.size();
    out.resize(used + text.size() * 3 + 8);
    char* p = out.data() + used;
    char* end = out.data() + out.size();
    auto room = [&](std::size_t bytes) {
        if (static_cast<std::size_t>(end - p) >= bytes)
            return;
        std::size_t at = static_cast<std::size_t>(p - out.data());
        out.resize(out.size() * 2 + bytes);
        p = out.data() + at;
        end = out.data() + out.size();
    };
    *p++ = '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c < 0x80 && !needsEscape(c)) {
            *p++ = static_cast<char>(c);
            continue;
        }
        room(8);
        if (c < 0x80) {
            *p++ = '\\';
            switch (c) {
            case '"': *p++ = '"'; break;
            case '\\': *p++ = '\\'; break;
            case '\n': *p++ = 'n'; break;
            case '\r': *p++ = 'r'; break;
            case '\t': *p++ = 't'; break;
            case '\b': *p++ = 'b'; break;
            case '\f': *p++ = 'f'; break;
            default:
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = hex[c >> 4];
                *p++ = hex[c & 15];
            }
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (c >> 18));
            *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    room(1);
    *p++ = '"';
    out.resize(static_cast<std::size_t>(p - out.data()));
}

std::string base64(const jet::Bytes& bytes) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(table[v >> 18]);
        out.push_back(table[(v >> 12) & 63]);
        out.push_back(table[(v >> 6) & 63]);
        out.push_back(table[v & 63]);
    }
    if (i + 1 == bytes.size()) {
        unsigned v = unsigned{bytes[i]} << 16;
        out.push_back(table[v >> 18]);
        out.push_back(table[(v >> 12) & 63]);
        out += "==";
    } else if (i + 2 == bytes.size()) {
        unsigned v = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8);
        out.push_back(table[v >> 18]);
        out.push_back(table[(v >> 12) & 63]);
        out.push_back(table[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

namespace {

template <typename F> void appendFloat(std::string& out, F value) {
    if (!std::isfinite(value)) {
        // JSON has no such numbers; say what is stored instead of inventing one.
        appendJsonString(out, std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity"));
        return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

} // namespace

void appendJsonValue(std::string& out, const jet::Value& value) {
    struct Visitor {
        std::string& out;
        void operator()(const jet::Null&) { out += "null"; }
        void operator()(bool b) { out += b ? "true" : "false"; }
        void operator()(std::int64_t n) { out += std::to_string(n); }
        void operator()(float f) { appendFloat(out, f); }
        void operator()(double d) { appendFloat(out, d); }
        void operator()(const jet::DateTime& d) {
            // Written by hand: the export prints a date in nearly every row.
            jet::CivilTime t = jet::toCivil(d);
            char buf[22];
            auto two = [](char* at, int v) {
                at[0] = static_cast<char>('0' + v / 10);
                at[1] = static_cast<char>('0' + v % 10);
            };
            buf[0] = '"';
            int year = t.year < 0 ? 0 : t.year % 10000;
            two(buf + 1, year / 100);
            two(buf + 3, year % 100);
            buf[5] = '-';
            two(buf + 6, t.month);
            buf[8] = '-';
            two(buf + 9, t.day);
            buf[11] = ' ';
            two(buf + 12, t.hour);
            buf[14] = ':';
            two(buf + 15, t.minute);
            buf[17] = ':';
            two(buf + 18, t.second);
            buf[20] = '"';
            if (t.year < 0 || t.year > 9999)
                appendJsonString(out, jet::formatDateTime(d)); // outside four digits
            else
                out.append(buf, 21);
        }
        void operator()(const jet::Currency& c) { appendJsonString(out, jet::formatCurrency(c)); }
        void operator()(const jet::Decimal& d) { appendJsonString(out, jet::formatDecimal(d)); }
        void operator()(const jet::Guid& g) { appendJsonString(out, jet::formatGuid(g)); }
        void operator()(const std::u16string& s) { appendJsonString(out, s); }
        void operator()(const jet::Bytes& b) { appendJsonString(out, base64(b)); }
    };
    std::visit(Visitor{out}, value);
}

void appendJsonRow(std::string& out, const std::vector<jet::Column>& columns,
                   const std::vector<jet::Value>& values) {
    out.push_back('{');
    for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        appendJsonString(out, columns[i].name);
        out.push_back(':');
        appendJsonValue(out, values[i]);
    }
    out += "}\n";
}

} // namespace tool
