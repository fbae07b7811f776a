#include "db/query/json_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TAVORIN_JSON_SSE2 1
#endif

namespace tool {

namespace {

// Characters that JSON strings cannot hold as they are.
inline bool needsEscape(unsigned c) {
    return c < 0x20 || c == '"' || c == '\\';
}

void appendEscape(std::string& out, unsigned c) {
    static const char hex[] = "0123456789abcdef";
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\t':
        out += "\\t";
        break;
    case '\b':
        out += "\\b";
        break;
    case '\f':
        out += "\\f";
        break;
    default:
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
}

// Units below U+0800 that JSON takes as they are: one or two bytes of UTF-8, written without a
// branch per unit.
inline void encodeSimple(const char16_t* units, std::size_t count, char*& p) {
    for (std::size_t k = 0; k < count; ++k) {
        const unsigned c = units[k];
        const bool two = c >= 0x80;
        p[0] = static_cast<char>(two ? 0xC0 | (c >> 6) : c);
        p[1] = static_cast<char>(0x80 | (c & 0x3F));
        p += 1 + two;
    }
}

// Writes whole blocks of eight units while each unit of the block is below U+0800 and needs no
// escape (the bulk of a message text, umlauts included) and returns how many units it wrote.
// A unit takes at most two bytes (and the byte after them may be written over): the caller keeps
// room for two a unit and a few more.
inline std::size_t copySimpleBlocks(const char16_t* units, std::size_t available, char*& p) {
    std::size_t done = 0;
    for (; available - done >= 8; done += 8) {
        const char16_t* block = units + done;
#ifdef TAVORIN_JSON_SSE2
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        // Signed compares: units from 0x8000 on count as below 0x20, which is as wanted.
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(v, _mm_set1_epi16(0x20)),
                                      _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7FF))),
                         _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')),
                                      _mm_cmpeq_epi16(v, _mm_set1_epi16('\\'))));
        if (_mm_movemask_epi8(special) != 0)
            break;
        if (_mm_movemask_epi8(_mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F))) == 0) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
            p += 8;
            continue;
        }
#else
        bool simple = true;
        for (int k = 0; k < 8; ++k)
            simple &= block[k] < 0x800 && !needsEscape(block[k]);
        if (!simple)
            break;
#endif
        encodeSimple(block, 8, p);
    }
    return done;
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

// UTF-16 straight to escaped UTF-8: long memo values are the bulk of an export. Room for two
// bytes a unit and a few more is made at once (a unit below U+0800 never needs more, a surrogate
// pair takes four for its two); a character of three bytes, or an escape of up to six, first
// makes room for itself and for two bytes of every unit after it, so that the units written
// without a check always fit.
void appendJsonString(std::string& out, const std::u16string& text) {
    static const char hex[] = "0123456789abcdef";
    std::size_t used = out.size();
    out.resize(used + text.size() * 2 + 8);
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
        i += copySimpleBlocks(text.data() + i, text.size() - i, p);
        if (i >= text.size())
            break;
        char32_t c = text[i];
        if (c < 0x80 && !needsEscape(c)) {
            *p++ = static_cast<char>(c);
            continue;
        }
        if (c < 0x80) {
            room(6 + 2 * (text.size() - i - 1) + 8);
            *p++ = '\\';
            switch (c) {
            case '"':
                *p++ = '"';
                break;
            case '\\':
                *p++ = '\\';
                break;
            case '\n':
                *p++ = 'n';
                break;
            case '\r':
                *p++ = 'r';
                break;
            case '\t':
                *p++ = 't';
                break;
            case '\b':
                *p++ = 'b';
                break;
            case '\f':
                *p++ = 'f';
                break;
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
            room(3 + 2 * (text.size() - i - 1) + 8);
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
    JsonRowWriter(columns).append(out, values);
}

JsonRowWriter::JsonRowWriter(const std::vector<jet::Column>& columns) {
    keys_.reserve(columns.size());
    for (const jet::Column& column : columns) {
        std::string key(1, keys_.empty() ? '{' : ',');
        appendJsonString(key, column.name);
        key.push_back(':');
        keys_.push_back(std::move(key));
    }
}

void JsonRowWriter::append(std::string& out, const std::vector<jet::Value>& values) const {
    const std::size_t count = std::min(keys_.size(), values.size());
    if (count == 0)
        out.push_back('{');
    for (std::size_t i = 0; i < count; ++i) {
        out += keys_[i];
        appendJsonValue(out, values[i]);
    }
    out += "}\n";
}

} // namespace tool
