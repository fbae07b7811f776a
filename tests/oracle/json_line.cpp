/*
 * Reads one JSON text into a tree of Json values and writes such a tree back as compact text.
 * parseJson clears the result and runs a recursive descent parser whose methods share one cursor;
 * the first failure sets the error and travels up as false, and parseAll adds the offset.
 * toJsonText walks the tree the other way. Numbers stay as the text they were read from and object
 * members keep their order, so neither is changed by a round trip.
 */
#include "json_line.h"

#include <cstdint>
#include <cstdio>

namespace tavorin::oracle {

// Searches in reading order, so the first of several equal keys wins. The pointer leads into this
// value's own members and is good only while they stay unchanged; a value without members gives
// null.
const Json* Json::find(std::string_view key) const {
    for (const auto& [name, value] : members) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

namespace {

// Writes one code point as one to four bytes. The parser passes at most 0x10FFFF, the largest
// value a surrogate pair can form, which fits the four-byte form.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // For ü, 0xFC, the lead byte is 0xC0 | 3 = 0xC3 and the second is 0x80 | 0x3C = 0xBC.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // Lone surrogates are kept as their three-byte form, so that two readers that print the
        // same lone surrogate still compare equal.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Holds the state of one pass over one text. Each parse method starts at the first character of
// its element and, on success, leaves pos_ just behind it, never past the end of the text.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    bool parseAll(Json& out, std::string& error) {
        skipSpace();
        if (!parseValue(out, 0)) {
            // The offset is where reading stopped, which can be just behind the culprit: for a
            // string that starts with \x the message names offset 3, after the x.
            error = error_ + " at offset " + std::to_string(pos_);
            return false;
        }
        skipSpace();
        // A line holds exactly one value, so anything but white space after it is an error.
        if (pos_ != text_.size()) {
            error = "text after the value at offset " + std::to_string(pos_);
            return false;
        }
        return true;
    }

private:
    // Returns false so that a caller can record the reason and give up in one return statement.
    bool fail(const char* what) {
        error_ = what;
        return false;
    }

    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\n')) {
            ++pos_;
        }
    }

    // Does not look at what follows the word. For "nullx" it consumes null, and the x is then
    // reported by the caller as unexpected text.
    bool consumeWord(std::string_view word) {
        if (text_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    bool parseValue(Json& out, int depth) {
        // Bounds the recursion. The outermost value has depth 0, so 65 nested empty arrays are
        // accepted and a 66th is refused.
        if (depth > 64) {
            return fail("nesting too deep");
        }
        if (pos_ >= text_.size()) {
            return fail("unexpected end");
        }
        const char c = text_[pos_];
        if (c == '{') {
            return parseObject(out, depth);
        }
        if (c == '[') {
            return parseArray(out, depth);
        }
        if (c == '"') {
            out.kind = Json::Kind::String;
            return parseString(out.text);
        }
        if (consumeWord("null")) {
            out.kind = Json::Kind::Null;
            return true;
        }
        if (consumeWord("true") || consumeWord("false")) {
            out.kind = Json::Kind::Bool;
            // c was read before the word was consumed, so it still tells true from false.
            out.boolean = c == 't';
            return true;
        }
        // These words go beyond standard JSON. They must be tried before parseNumber, which would
        // accept the minus of -inf and then fail for want of a digit.
        for (const std::string_view word : {"nan", "-nan", "inf", "-inf"}) {
            if (consumeWord(word)) {
                out.kind = Json::Kind::Number;
                out.text = word;
                return true;
            }
        }
        return parseNumber(out);
    }

    // Checks the form but does not convert, so no digits are lost and 1.50 stays different from
    // 1.5. Whatever matched no other kind of value ends up here too, hence the general message
    // when the first digit is missing.
    bool parseNumber(Json& out) {
        const std::size_t start = pos_;
        auto digits = [this] {
            const std::size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
                ++pos_;
            }
            return pos_ > from;
        };
        if (pos_ < text_.size() && text_[pos_] == '-') {
            ++pos_;
        }
        if (!digits()) {
            return fail("not a JSON value");
        }
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (!digits()) {
                return fail("digits expected after '.'");
            }
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
                ++pos_;
            }
            if (!digits()) {
                return fail("digits expected in the exponent");
            }
        }
        out.kind = Json::Kind::Number;
        out.text = std::string(text_.substr(start, pos_ - start));
        return true;
    }

    // Reads the most significant digit first, shifting by four bits each time: 00e4 gives 0, 0, 14
    // and then 14 * 16 + 4 = 228.
    bool parseHex4(std::uint32_t& code) {
        if (pos_ + 4 > text_.size()) {
            return fail("short \\u escape");
        }
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = text_[pos_++];
            code <<= 4;
            if (h >= '0' && h <= '9') {
                code |= static_cast<std::uint32_t>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                code |= static_cast<std::uint32_t>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                code |= static_cast<std::uint32_t>(h - 'A' + 10);
            } else {
                return fail("bad hex digit in \\u escape");
            }
        }
        return true;
    }

    bool parseString(std::string& out) {
        // The caller has already seen the quote, so it is skipped without a check.
        ++pos_; // opening quote
        out.clear();
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') {
                return true;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the very last character has nothing to escape, so it ends as an
            // unterminated string.
            if (pos_ >= text_.size()) {
                break;
            }
            const char e = text_[pos_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t code = 0;
                if (!parseHex4(code)) {
                    return false;
                }
                if (code >= 0xD800 && code < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
                    const std::size_t save = pos_;
                    pos_ += 2;
                    std::uint32_t low = 0;
                    if (!parseHex4(low)) {
                        return false;
                    }
                    if (low >= 0xDC00 && low < 0xE000) {
                        // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        pos_ = save;
                    }
                }
                appendUtf8(out, code);
                break;
            }
            default:
                return fail("bad escape in string");
            }
        }
        return fail("unterminated string");
    }

    bool parseArray(Json& out, int depth) {
        ++pos_;
        out.kind = Json::Kind::Array;
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            return true;
        }
        // After a comma the loop insists on another value, so a trailing comma as in [1,] is
        // refused.
        while (true) {
            skipSpace();
            Json item;
            if (!parseValue(item, depth + 1)) {
                return false;
            }
            out.items.push_back(std::move(item));
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return fail("',' or ']' expected");
        }
    }

    bool parseObject(Json& out, int depth) {
        ++pos_;
        out.kind = Json::Kind::Object;
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            return true;
        }
        while (true) {
            skipSpace();
            // The same check covers the first key and the one after a comma, so {"a":1,} fails
            // with "key expected".
            if (pos_ >= text_.size() || text_[pos_] != '"') {
                return fail("key expected");
            }
            std::string key;
            if (!parseString(key)) {
                return false;
            }
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ':') {
                return fail("':' expected");
            }
            ++pos_;
            skipSpace();
            Json value;
            if (!parseValue(value, depth + 1)) {
                return false;
            }
            // Equal keys are not merged; each is kept as its own member, in reading order.
            out.members.emplace_back(std::move(key), std::move(value));
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return fail("',' or '}' expected");
        }
    }

    // Only a view, so the text given to the constructor must outlive the parser.
    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

// maxChars counts bytes before escaping, and 0 means no limit. With a limit of 3, abcdef becomes
// "abc"… (6 bytes), which is meant for reading and can't be parsed again.
void appendQuoted(std::string& out, const std::string& text, std::size_t maxChars) {
    const bool shorten = maxChars > 0 && text.size() > maxChars;
    const std::string_view shown =
        shorten ? std::string_view(text).substr(0, maxChars) : std::string_view(text);
    out += '"';
    for (const char c : shown) {
        // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass as
        // control characters below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
    if (shorten) {
        out += "… (" + std::to_string(text.size()) + " bytes)";
    }
}

void appendJson(std::string& out, const Json& value, std::size_t maxChars) {
    switch (value.kind) {
    case Json::Kind::Null:
        out += "null";
        break;
    case Json::Kind::Bool:
        out += value.boolean ? "true" : "false";
        break;
    case Json::Kind::Number:
        out += value.text;
        break;
    case Json::Kind::String:
        appendQuoted(out, value.text, maxChars);
        break;
    case Json::Kind::Array:
        out += '[';
        for (std::size_t i = 0; i < value.items.size(); ++i) {
            out += i == 0 ? "" : ",";
            appendJson(out, value.items[i], maxChars);
        }
        out += ']';
        break;
    case Json::Kind::Object:
        out += '{';
        for (std::size_t i = 0; i < value.members.size(); ++i) {
            out += i == 0 ? "" : ",";
            // Keys are written in full whatever maxChars says; only string values are shortened.
            appendQuoted(out, value.members[i].first, 0);
            out += ':';
            appendJson(out, value.members[i].second, maxChars);
        }
        out += '}';
        break;
    }
}

} // namespace

bool parseJson(std::string_view line, Json& out, std::string& error) {
    // The parser appends to items and members, so content from an earlier line has to go first.
    // After a failure, out may hold the part read up to then.
    out = Json{};
    return Parser(line).parseAll(out, error);
}

// With maxChars 0 the strings come out whole; the text has no spaces or line breaks between
// elements.
std::string toJsonText(const Json& value, std::size_t maxChars) {
    std::string out;
    appendJson(out, value, maxChars);
    return out;
}

} // namespace tavorin::oracle
