/*
 * Turns one JSON object from the command line into typed column values for a table. Control goes
 * in two stages: parseJsonObject checks the encoding and lets Parser collect name and scalar pairs
 * in the order written, then toColumnValues looks up each name in the table and hands the scalar
 * to convert, which picks the target form by column type. Numbers stay text between the stages, so
 * digits are lost neither to a double nor before the column's type is known. Failures travel back
 * as a Status whose message names the character or the column, and the first one ends the work.
 */
#include "tools/tavorin-db/json_input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

namespace tool {

using jet::Status;

namespace {

// The 1-based character at byte `pos` of well-formed UTF-8 text: what a user counts in the
// message, not the bytes an umlaut takes.
std::size_t characterAt(std::string_view text, std::size_t pos) {
    // The count starts at 1 and grows for each byte before pos that is not a continuation byte
    // (10xxxxxx). In the bytes C3 A4 3A (an umlaut and a colon) the colon is at byte 2: C3 raises
    // the count to 2, A4 leaves it, so the colon is character 2.
    std::size_t characters = 1;
    for (std::size_t i = 0; i < pos && i < text.size(); ++i)
        characters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return characters;
}

// A one-pass reader with a single cursor, pos_, which the methods share and move forward. error()
// reports wherever the cursor stands, so moving it before a check also moves the place named in
// the message. One instance reads one object, since nothing sets the cursor back.
class Parser {
public:
    // Keeps a reference, not a copy: the text must outlive the parser.
    explicit Parser(const std::string& text) : s_(text) {}

    // Reads key, colon, value, then a comma or the closing brace. Duplicate keys stay in the list
    // here; toColumnValues refuses them, because only there is it known which column a key means.
    jet::Result<std::vector<std::pair<std::string, JsonScalar>>> object() {
        std::vector<std::pair<std::string, JsonScalar>> out;
        skip();
        if (!eat('{'))
            return error("expected '{'");
        skip();
        // Tested before the loop because the loop demands a key. After a comma it is not tested
        // again, so {"a":1,} fails with "expected a string".
        if (eat('}'))
            return finish(std::move(out));
        while (true) {
            skip();
            JET_ASSIGN(std::string key, string());
            skip();
            if (!eat(':'))
                return error("expected ':'");
            skip();
            JET_ASSIGN(JsonScalar value, scalar());
            out.emplace_back(std::move(key), std::move(value));
            skip();
            if (eat(','))
                continue;
            if (eat('}'))
                return finish(std::move(out));
            return error("expected ',' or '}'");
        }
    }

private:
    jet::Result<std::vector<std::pair<std::string, JsonScalar>>>
    finish(std::vector<std::pair<std::string, JsonScalar>> out) {
        // White space after the closing brace is allowed; anything else, such as a second object,
        // is an error and not silently dropped.
        skip();
        if (pos_ != s_.size())
            return error("unexpected text after the object");
        return out;
    }

    Status error(const std::string& what) const {
        return Status::badValue("invalid JSON at character " +
                                std::to_string(characterAt(s_, pos_)) + ": " + what);
    }
    void skip() {
        // The cast matters: isspace is undefined for a negative char, which a byte from 0x80 up
        // would be where char is signed.
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
    }
    // Moves the cursor only on a match, so a caller can try one character after another at the
    // same place.
    bool eat(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Matches a prefix and does not look at what follows: "nullx" yields null and leaves the x for
    // object() to refuse. The cursor must not be past the end, or compare throws; scalar() has
    // tested that before.
    bool word(const char* w) {
        std::string_view v(w);
        if (s_.compare(pos_, v.size(), v) == 0) {
            pos_ += v.size();
            return true;
        }
        return false;
    }

    jet::Result<JsonScalar> scalar() {
        if (pos_ >= s_.size())
            return error("a value is missing");
        char c = s_[pos_];
        if (c == '"') {
            JET_ASSIGN(std::string text, string());
            return JsonScalar{std::move(text)};
        }
        if (word("null"))
            return JsonScalar{nullptr};
        if (word("true"))
            return JsonScalar{true};
        if (word("false"))
            return JsonScalar{false};
        // Takes the whole run of characters a number may hold without checking their order. The
        // grammar is left to the conversion for the column: 1-2 passes here as the text "1-2", and
        // integer() refuses it because its parse stops after the 1.
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t start = pos_;
            if (s_[pos_] == '-')
                ++pos_;
            while (pos_ < s_.size() &&
                   (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.' ||
                    s_[pos_] == 'e' || s_[pos_] == 'E' || s_[pos_] == '+' || s_[pos_] == '-'))
                ++pos_;
            return JsonScalar{JsonNumber{s_.substr(start, pos_ - start)}};
        }
        if (c == '{' || c == '[')
            return error("only plain values (text, numbers, true, false, null) are allowed");
        return error("unexpected character");
    }

    // Writes one code point as one to four bytes, the lead byte first and then six bits a byte.
    // U+00E4 becomes C3 A4: 0xE4 >> 6 is 3, and 0xE4 & 0x3F is 0x24. The caller has already joined
    // or refused surrogates, which have no UTF-8 form.
    static void appendUtf8(std::string& out, char32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }

    jet::Result<unsigned> hex4() {
        if (pos_ + 4 > s_.size())
            return error("short \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char h = s_[pos_++];
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                v |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                v |= static_cast<unsigned>(h - 'A' + 10);
            else
                return error("bad \\u escape");
        }
        return v;
    }

    // Reads from the opening to the closing quote and returns the decoded text. Bytes of a
    // multi-byte character are copied one by one; they are all 0x80 or higher, so none can be
    // mistaken for a quote or a backslash.
    jet::Result<std::string> string() {
        if (!eat('"'))
            return error("expected a string");
        std::string out;
        while (true) {
            if (pos_ >= s_.size())
                return error("unterminated string");
            char c = s_[pos_++];
            if (c == '"')
                return out;
            // Without the cast a byte from 0x80 up could be negative and count as a control
            // character, which would refuse every umlaut.
            if (static_cast<unsigned char>(c) < 0x20)
                return error("control character in a string");
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (pos_ >= s_.size())
                return error("unterminated escape");
            char e = s_[pos_++];
            switch (e) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                JET_ASSIGN(unsigned first, hex4());
                char32_t code = first;
                if (first >= 0xD800 && first <= 0xDBFF) {
                    if (!(eat('\\') && eat('u')))
                        return error("lone surrogate in \\u escape");
                    JET_ASSIGN(unsigned second, hex4());
                    if (second < 0xDC00 || second > 0xDFFF)
                        return error("lone surrogate in \\u escape");
                    code = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
                } else if (first >= 0xDC00 && first <= 0xDFFF) {
                    return error("lone surrogate in \\u escape");
                }
                appendUtf8(out, code);
                break;
            }
            default:
                return error("unknown escape");
            }
        }
    }

    const std::string& s_;
    // The next unread byte of s_; it counts bytes, and characterAt translates it for messages.
    std::size_t pos_ = 0;
};

// The one wording for a value that does not suit its column: name, type and what is expected.
Status wrongForm(const jet::Column& c, const std::string& expected) {
    return Status::badValue("column " + jet::toUtf8(c.name) + " (" + jet::columnTypeName(c.type) +
                            ") needs " + expected);
}

// Accepts a JSON number written as plain digits with an optional minus. 12.5 is refused because
// the parse stops at the point, and so are 12.0 and 1e3. A number in quotes is refused too. The
// range tested is that of std::int64_t, not the column's own.
jet::Result<std::int64_t> integer(const jet::Column& c, const JsonScalar& v) {
    const auto* n = std::get_if<JsonNumber>(&v);
    if (!n)
        return wrongForm(c, "a whole number");
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(n->text.data(), n->text.data() + n->text.size(), value);
    // Tested ahead of the general error so that a number with too many digits is called out of
    // range and not malformed.
    if (ec == std::errc::result_out_of_range)
        return Status::badValue("column " + jet::toUtf8(c.name) + ": " + n->text +
                                " is out of range");
    if (ec != std::errc() || end != n->text.data() + n->text.size())
        return wrongForm(c, "a whole number, not " + n->text);
    return value;
}

// Decimal text to an unscaled integer with `scale` fraction digits; refuses lost digits.
jet::Result<std::pair<bool, std::string>> decimalDigits(const jet::Column& c, std::string text,
                                                        int scale) {
    // Returns the sign and the digits apart, the digits without point or leading zeros. With scale
    // 4, "-12.5" has its fraction filled up to 5000 and comes back as true and "125000".
    bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.erase(0, 1);
    std::size_t point = text.find('.');
    // Without a point, find gives npos and substr takes the whole text.
    std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    auto digitsOnly = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(),
                           [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
    };
    // Both sides of a point need digits, so ".5" and "5." are refused. Exponents and a leading
    // plus fail the digit test; 1e3 has to be written as 1000.
    if (whole.empty() || !digitsOnly(whole) || !digitsOnly(fraction) ||
        (point != std::string::npos && fraction.empty()))
        return wrongForm(c, "a decimal number such as \"12.5\"");
    // Zeros beyond the scale change nothing and are dropped; another digit there would be lost, so
    // it is an error. At scale 2, 1.2500 becomes 1.25 and 1.255 is refused. The loop also leaves
    // the fraction no longer than the scale, without which the subtraction below would wrap.
    while (static_cast<int>(fraction.size()) > scale) {
        if (fraction.back() != '0')
            return Status::badValue("column " + jet::toUtf8(c.name) + " keeps " +
                                    std::to_string(scale) + " decimal places");
        fraction.pop_back();
    }
    fraction.append(static_cast<std::size_t>(scale) - fraction.size(), '0');
    std::string digits = whole + fraction;
    // "0.05" at scale 2 is "005" here and becomes "5"; a text of nothing but zeros becomes a
    // single "0".
    std::size_t nonZero = digits.find_first_not_of('0');
    digits = nonZero == std::string::npos ? "0" : digits.substr(nonZero);
    // Zero carries no sign: "-0.00" returns false and "0".
    return std::make_pair(negative && digits != "0", digits);
}

// Takes a date with a time (19 characters) or a date alone (10), in which case the time fields
// keep the values CivilTime starts with. Whatever fails a test falls through to the one error at
// the end.
jet::Result<jet::DateTime> dateTime(const jet::Column& c, const JsonScalar& v) {
    const auto* s = std::get_if<std::string>(&v);
    jet::CivilTime t;
    if (s) {
        int matched = 0;
        char extra = 0;
        // The %c at the end of each format reads whatever follows the last field. If there is
        // something, the count is 7 or 4 instead of 6 or 3 and the shape test fails.
        if (s->size() == 19)
            matched = std::sscanf(s->c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month,
                                  &t.day, &t.hour, &t.minute, &t.second, &extra);
        else if (s->size() == 10)
            matched = std::sscanf(s->c_str(), "%4d-%2d-%2d%c", &t.year, &t.month, &t.day, &extra);
        bool shape = (s->size() == 19 && matched == 6) || (s->size() == 10 && matched == 3);
        static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // A century is a leap year only when 400 divides it: 2000 is one, 1900 is not. The table
        // gives February 29 days, and the condition below takes the last away in other years.
        bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
        // The order counts: the month is checked before it indexes days. The tests against zero
        // are needed because %2d also reads a minus sign.
        if (shape && t.year >= 100 && t.year <= 9999 && t.month >= 1 && t.month <= 12 &&
            t.day >= 1 && t.day <= days[t.month - 1] && !(t.month == 2 && t.day == 29 && !leap) &&
            t.hour < 24 && t.minute < 60 && t.second < 60 && t.hour >= 0 && t.minute >= 0 &&
            t.second >= 0)
            return jet::fromCivil(t);
    }
    return wrongForm(c, "a date as \"YYYY-MM-DD HH:MM:SS\"");
}

// Picks the value's form by the column's type and refuses a JSON scalar of another kind instead of
// converting it. The forms match those appendJsonValue writes, so exported dates, amounts, GUIDs
// and base64 text can be read back.
jet::Result<jet::Value> convert(const jet::Column& c, const JsonScalar& v) {
    using jet::ColumnType;
    // Null is accepted ahead of the type switch, so it suits a column of any type; whether the
    // column may be empty is not decided here.
    if (std::holds_alternative<std::nullptr_t>(v))
        return jet::Value{jet::Null{}};
    switch (c.type) {
    case ColumnType::Boolean:
        if (const auto* b = std::get_if<bool>(&v))
            return jet::Value{*b};
        return wrongForm(c, "true or false");
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: {
        JET_ASSIGN(std::int64_t n, integer(c, v));
        return jet::Value{n};
    }
    case ColumnType::Single:
    case ColumnType::Double: {
        const auto* n = std::get_if<JsonNumber>(&v);
        if (!n)
            return wrongForm(c, "a number");
        double d = 0;
        // The whole text must be used up. 1e999 does not fit a double, from_chars reports it as
        // out of range, and it gets the same message as malformed text.
        auto [end, ec] = std::from_chars(n->text.data(), n->text.data() + n->text.size(), d);
        if (ec != std::errc() || end != n->text.data() + n->text.size() || !std::isfinite(d))
            return wrongForm(c, "a number, not " + n->text);
        if (c.type == ColumnType::Single)
            return jet::Value{static_cast<float>(d)};
        return jet::Value{d};
    }
    case ColumnType::Currency:
    case ColumnType::Numeric: {
        std::string text;
        // Either a JSON number or a string will do, the string being the form the export uses.
        // Both are worked on as text, so no digit passes through a double.
        if (const auto* n = std::get_if<JsonNumber>(&v))
            text = n->text;
        else if (const auto* s = std::get_if<std::string>(&v))
            text = *s;
        else
            return wrongForm(c, "a decimal number");
        // Currency has four fixed fraction digits; a Numeric column brings its own scale.
        int scale = c.type == ColumnType::Currency ? 4 : c.scale;
        JET_ASSIGN(auto parts, decimalDigits(c, text, scale));
        // Unscaled digits into a 128-bit magnitude.
        std::array<std::uint32_t, 4> words{};
        // Long multiplication in base 2^32 with the highest word first: each digit multiplies the
        // whole by ten and adds itself, working up from words[3]. For 4294967296 the last step
        // computes 429496729 * 10 + 6 = 2^32, so words[3] becomes 0 and a carry of 1 goes into
        // words[2].
        for (char digit : parts.second) {
            std::uint64_t carry = static_cast<std::uint64_t>(digit - '0');
            for (auto it = words.rbegin(); it != words.rend(); ++it) {
                std::uint64_t cur = std::uint64_t{*it} * 10 + carry;
                *it = static_cast<std::uint32_t>(cur);
                carry = cur >> 32;
            }
            // A carry out of words[0] means the number needs more than 128 bits.
            if (carry)
                return Status::badValue("column " + jet::toUtf8(c.name) + ": " + text +
                                        " is out of range");
        }
        if (c.type == ColumnType::Currency) {
            // A Currency is a signed 64-bit count of ten-thousandths, so the magnitude must fit in
            // 63 bits: 922337203685477.5807 is the largest. The limit is the same for negative
            // amounts, and the negation below cannot overflow.
            if (words[0] || words[1] || words[2] > 0x7FFFFFFFu)
                return Status::badValue("column " + jet::toUtf8(c.name) + ": " + text +
                                        " is out of range");
            auto magnitude = static_cast<std::int64_t>((std::uint64_t{words[2]} << 32) | words[3]);
            return jet::Value{jet::Currency{parts.first ? -magnitude : magnitude}};
        }
        jet::Decimal d;
        d.negative = parts.first;
        d.magnitude = words;
        d.scale = c.scale;
        d.precision = c.precision;
        return jet::Value{d};
    }
    case ColumnType::DateTime: {
        JET_ASSIGN(jet::DateTime d, dateTime(c, v));
        return jet::Value{d};
    }
    case ColumnType::Text:
    case ColumnType::Memo:
        if (const auto* s = std::get_if<std::string>(&v)) {
            std::u16string text = jet::fromUtf8(*s);
            // Other readers end the text at a NUL, so what they show would not be what is stored.
            if (std::size_t nul = text.find(u'\0'); nul != std::u16string::npos) {
                // Counted in characters: the second half of a surrogate pair is not one.
                const std::size_t at =
                    1 + static_cast<std::size_t>(
                            std::count_if(text.begin(), text.begin() + static_cast<long>(nul),
                                          [](char16_t u) { return u < 0xDC00 || u > 0xDFFF; }));
                return Status::badValue("column " + jet::toUtf8(c.name) +
                                        ": the text holds a NUL character (U+0000) at character " +
                                        std::to_string(at));
            }
            return jet::Value{std::move(text)};
        }
        // A number is not turned into text: a Text column wants "5", not 5.
        return wrongForm(c, "text");
    case ColumnType::Binary:
    case ColumnType::Ole:
        if (const auto* s = std::get_if<std::string>(&v)) {
            JET_ASSIGN(jet::Bytes bytes, decodeBase64(*s));
            return jet::Value{std::move(bytes)};
        }
        return wrongForm(c, "base64 text");
    case ColumnType::Guid:
        if (const auto* s = std::get_if<std::string>(&v)) {
            unsigned a = 0, b = 0, cc = 0, d = 0;
            unsigned long long e = 0;
            char close = 0, extra = 0;
            // Five groups and the closing brace make six matches; a seventh would be text after
            // the brace. The length test goes with it because the widths in the format are upper
            // limits and would let shorter groups pass.
            if (s->size() == 38 &&
                std::sscanf(s->c_str(), "{%8x-%4x-%4x-%4x-%12llx%c%c", &a, &b, &cc, &d, &e, &close,
                            &extra) == 6 &&
                close == '}') {
                jet::Guid g;
                // The first three groups are stored lowest byte first, the last two in the order
                // written. {00112233-4455-6677-8899-AABBCCDDEEFF} becomes 33 22 11 00 55 44 77 66
                // 88 99 AA BB CC DD EE FF.
                for (int i = 0; i < 4; ++i)
                    g.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(a >> (8 * i));
                g.bytes[4] = static_cast<std::uint8_t>(b);
                g.bytes[5] = static_cast<std::uint8_t>(b >> 8);
                g.bytes[6] = static_cast<std::uint8_t>(cc);
                g.bytes[7] = static_cast<std::uint8_t>(cc >> 8);
                g.bytes[8] = static_cast<std::uint8_t>(d >> 8);
                g.bytes[9] = static_cast<std::uint8_t>(d);
                for (int i = 0; i < 6; ++i)
                    g.bytes[static_cast<std::size_t>(10 + i)] =
                        static_cast<std::uint8_t>(e >> (8 * (5 - i)));
                return jet::Value{g};
            }
        }
        return wrongForm(c, "a GUID as \"{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}\"");
    default:
        return Status::unsupported("column " + jet::toUtf8(c.name) +
                                   " has a type the tool does not write");
    }
}

} // namespace

jet::Result<std::vector<std::pair<std::string, JsonScalar>>>
parseJsonObject(const std::string& text) {
    // Checked before parsing: a lenient decoder would turn C0 A7 into a quote and stray bytes
    // into U+FFFD, storing what nobody typed.
    if (std::size_t bad = jet::invalidUtf8At(text); bad != std::string_view::npos)
        return Status::badValue("invalid JSON at character " +
                                std::to_string(characterAt(text, bad)) + " (byte " +
                                std::to_string(bad + 1) + "): not valid UTF-8");
    // The temporary parser refers to text, which outlives this statement; the result owns its
    // strings.
    return Parser(text).object();
}

// Strict decoding: the length must be a multiple of four, padding included, and white space is
// refused. Empty text gives no bytes. "TWE=" holds the values 19, 22 and 4, which make the two
// bytes 4D 61.
jet::Result<jet::Bytes> decodeBase64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    if (text.size() % 4 != 0)
        return Status::badValue("invalid base64 text");
    jet::Bytes out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char ch = text[i + static_cast<std::size_t>(k)];
            // Padding may stand only in the third or fourth place of the last group. Once one has
            // been seen nothing but another may follow, so "TQ=A" is refused.
            if (ch == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad > 0 || (v[k] = value(ch)) < 0) {
                return Status::badValue("invalid base64 text");
            }
        }
        unsigned triple = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) |
                          unsigned(v[3]);
        // Four values of six bits make three bytes; each padding character takes one away from the
        // end.
        out.push_back(static_cast<std::uint8_t>(triple >> 16));
        if (pad < 2)
            out.push_back(static_cast<std::uint8_t>(triple >> 8));
        if (pad < 1)
            out.push_back(static_cast<std::uint8_t>(triple));
    }
    return out;
}

jet::Result<jet::ColumnValues>
toColumnValues(const jet::TableDef& def,
               const std::vector<std::pair<std::string, JsonScalar>>& object) {
    // Holds just the columns the object names. A column left out is absent, while one given as
    // null is present with a Null, so an update can tell the two apart.
    jet::ColumnValues values;
    std::set<std::uint16_t> seen;
    for (const auto& [name, scalar] : object) {
        const jet::Column* c = def.column(jet::fromUtf8(name));
        if (!c)
            return Status::notFound(def.displayName() + " has no column " + name);
        // Compared by column number, not by the name typed, so two spellings that find the same
        // column count as a duplicate too.
        if (!seen.insert(c->number).second)
            return Status::badValue("column " + name + " is given twice");
        JET_ASSIGN(jet::Value v, convert(*c, scalar));
        values[c->number] = std::move(v);
    }
    return values;
}

} // namespace tool
