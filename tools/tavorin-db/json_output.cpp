/*
 * Appends JSON to a string the caller owns, so many rows can share one buffer. appendJsonRow
 * writes a row as one object on one line and passes each cell to appendJsonValue, which picks the
 * form by the type the value holds. What JSON has no type for, such as dates, amounts, GUIDs and
 * bytes, goes out as a string through appendJsonString.
 */
#include "tools/tavorin-db/json_output.h"

#include <charconv>
#include <cmath>

namespace tool {

// Expects UTF-8 and copies bytes from 0x80 up unchanged, so umlauts stay readable.
void appendJsonString(std::string& out, const std::string& utf8) {
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : utf8) {
        auto c = static_cast<unsigned char>(ch);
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
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

std::string base64(const jet::Bytes& bytes) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for every three bytes begun: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(table[v >> 18]);
        out.push_back(table[(v >> 12) & 63]);
        out.push_back(table[(v >> 6) & 63]);
        out.push_back(table[v & 63]);
    }
    // One or two bytes may be left over. The missing bits are zero and = fills the group: the
    // single byte 4D gives "TQ==".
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
    // Gives the shortest digits that read back as the same F. That is why Single has its own
    // overload below: 0.1f prints as 0.1, while widened to double it would show its rounding
    // error.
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
        void operator()(const jet::DateTime& d) { appendJsonString(out, jet::formatDateTime(d)); }
        void operator()(const jet::Currency& c) { appendJsonString(out, jet::formatCurrency(c)); }
        void operator()(const jet::Decimal& d) { appendJsonString(out, jet::formatDecimal(d)); }
        void operator()(const jet::Guid& g) { appendJsonString(out, jet::formatGuid(g)); }
        void operator()(const std::u16string& s) { appendJsonString(out, jet::toUtf8(s)); }
        void operator()(const jet::Bytes& b) { appendJsonString(out, base64(b)); }
    };
    std::visit(Visitor{out}, value);
}

void appendJsonRow(std::string& out, const std::vector<jet::Column>& columns,
                   const std::vector<jet::Value>& values) {
    out.push_back('{');
    // Values pair with columns by position, and the shorter list sets the end.
    for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        appendJsonString(out, jet::toUtf8(columns[i].name));
        out.push_back(':');
        appendJsonValue(out, values[i]);
    }
    out += "}\n";
}

} // namespace tool
