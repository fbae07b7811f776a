#include "db/jet/index_key.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <limits>
#include <string>

namespace jet {

namespace {

using namespace keyformat;

// ---------------------------------------------------------------------------------------------
// The "General" code table for U+0000..U+00FF (jet4-format.md 7.7.2).

enum class CharClass : std::uint8_t { Ignored, Simple, International, Unprintable };

struct CharCode {
    CharClass kind;
    std::uint8_t first;  // inline code (simple, international) or the unprintable's code
    std::uint8_t second; // second inline byte of two-byte simple codes, else 0
    std::uint8_t extra;  // diacritic code of international characters, else 0
};

constexpr CharCode ign() {
    return {CharClass::Ignored, 0, 0, 0};
}
constexpr CharCode unp(std::uint8_t code) {
    return {CharClass::Unprintable, code, 0, 0};
}
constexpr CharCode sim(std::uint8_t a) {
    return {CharClass::Simple, a, 0, 0};
}
constexpr CharCode sim(std::uint8_t a, std::uint8_t b) {
    return {CharClass::Simple, a, b, 0};
}
constexpr CharCode intl(std::uint8_t base, std::uint8_t extra) {
    return {CharClass::International, base, 0, extra};
}

// Four characters per line (the first cell's code point in the comment), in the order of the
// format notes' table so that the two can be compared cell by cell.
constexpr std::array<CharCode, 256> kGeneralCodes = {{
    // clang-format off
    /* 00 */ ign(), unp(0x03), unp(0x04), unp(0x05),
    /* 04 */ unp(0x06), unp(0x07), unp(0x08), unp(0x09),
    /* 08 */ unp(0x0A), sim(0x08,0x03), sim(0x08,0x04), sim(0x08,0x05),
    /* 0C */ sim(0x08,0x06), sim(0x08,0x07), unp(0x0B), unp(0x0C),
    /* 10 */ unp(0x0D), unp(0x0E), unp(0x0F), unp(0x10),
    /* 14 */ unp(0x11), unp(0x12), unp(0x13), unp(0x14),
    /* 18 */ unp(0x15), unp(0x16), unp(0x17), unp(0x18),
    /* 1C */ unp(0x19), unp(0x1A), unp(0x1B), unp(0x1C),
    /* 20 */ sim(0x07), sim(0x09), sim(0x0A), sim(0x0C),
    /* 24 */ sim(0x0E), sim(0x10), sim(0x12), unp(0x80),
    /* 28 */ sim(0x14), sim(0x16), sim(0x18), sim(0x2C),
    /* 2C */ sim(0x1A), unp(0x82), sim(0x1C), sim(0x1E),
    /* 30 */ sim(0x36), sim(0x38), sim(0x3A), sim(0x3C),
    /* 34 */ sim(0x3E), sim(0x40), sim(0x42), sim(0x44),
    /* 38 */ sim(0x46), sim(0x48), sim(0x20), sim(0x22),
    /* 3C */ sim(0x2E), sim(0x30), sim(0x32), sim(0x24),
    /* 40 */ sim(0x26), sim(0x4A), sim(0x4C), sim(0x4D),
    /* 44 */ sim(0x4F), sim(0x51), sim(0x53), sim(0x55),
    /* 48 */ sim(0x57), sim(0x59), sim(0x5B), sim(0x5C),
    /* 4C */ sim(0x5E), sim(0x60), sim(0x62), sim(0x64),
    /* 50 */ sim(0x66), sim(0x68), sim(0x69), sim(0x6B),
    /* 54 */ sim(0x6D), sim(0x6F), sim(0x71), sim(0x73),
    /* 58 */ sim(0x75), sim(0x76), sim(0x78), sim(0x27),
    /* 5C */ sim(0x29), sim(0x2A), sim(0x2B,0x02), sim(0x2B,0x03),
    /* 60 */ sim(0x2B,0x07), sim(0x4A), sim(0x4C), sim(0x4D),
    /* 64 */ sim(0x4F), sim(0x51), sim(0x53), sim(0x55),
    /* 68 */ sim(0x57), sim(0x59), sim(0x5B), sim(0x5C),
    /* 6C */ sim(0x5E), sim(0x60), sim(0x62), sim(0x64),
    /* 70 */ sim(0x66), sim(0x68), sim(0x69), sim(0x6B),
    /* 74 */ sim(0x6D), sim(0x6F), sim(0x71), sim(0x73),
    /* 78 */ sim(0x75), sim(0x76), sim(0x78), sim(0x2B,0x09),
    /* 7C */ sim(0x2B,0x0B), sim(0x2B,0x0D), sim(0x2B,0x0F), unp(0x1D),
    /* 80 */ unp(0x1E), unp(0x1F), unp(0x20), unp(0x21),
    /* 84 */ unp(0x22), unp(0x23), unp(0x24), unp(0x25),
    /* 88 */ unp(0x26), unp(0x27), unp(0x28), unp(0x29),
    /* 8C */ unp(0x2A), unp(0x2B), unp(0x2C), unp(0x2D),
    /* 90 */ unp(0x2E), unp(0x2F), unp(0x30), unp(0x31),
    /* 94 */ unp(0x32), unp(0x33), unp(0x34), unp(0x35),
    /* 98 */ unp(0x36), unp(0x37), unp(0x38), unp(0x39),
    /* 9C */ unp(0x3A), unp(0x3B), unp(0x3C), unp(0x3D),
    /* A0 */ sim(0x08,0x02), sim(0x2B,0x10), sim(0x34,0xA6), sim(0x34,0xA7),
    /* A4 */ sim(0x34,0xA8), sim(0x34,0xA9), sim(0x2B,0x11), sim(0x34,0xAA),
    /* A8 */ sim(0x2B,0x12), sim(0x34,0xAB), intl(0x4A,0x03), sim(0x33,0x05),
    /* AC */ sim(0x34,0xAC), unp(0x83), sim(0x34,0xAD), sim(0x2B,0x13),
    /* B0 */ sim(0x34,0xAE), sim(0x33,0x04), sim(0x3A), sim(0x3C),
    /* B4 */ sim(0x2B,0x14), sim(0x34,0xAF), sim(0x34,0xB0), sim(0x34,0xB1),
    /* B8 */ sim(0x2B,0x15), sim(0x38), intl(0x64,0x03), sim(0x33,0x07),
    /* BC */ sim(0x37,0x12), sim(0x37,0x16), sim(0x37,0x1A), sim(0x2B,0x16),
    /* C0 */ intl(0x4A,0x0F), intl(0x4A,0x0E), intl(0x4A,0x12), intl(0x4A,0x19),
    /* C4 */ intl(0x4A,0x13), intl(0x4A,0x1A), sim(0x4A,0x51), intl(0x4D,0x1C),
    /* C8 */ intl(0x51,0x0F), intl(0x51,0x0E), intl(0x51,0x12), intl(0x51,0x13),
    /* CC */ intl(0x59,0x0F), intl(0x59,0x0E), intl(0x59,0x12), intl(0x59,0x13),
    /* D0 */ intl(0x4F,0x68), intl(0x62,0x19), intl(0x64,0x0F), intl(0x64,0x0E),
    /* D4 */ intl(0x64,0x12), intl(0x64,0x19), intl(0x64,0x13), sim(0x33,0x09),
    /* D8 */ intl(0x64,0x21), intl(0x6F,0x0F), intl(0x6F,0x0E), intl(0x6F,0x12),
    /* DC */ intl(0x6F,0x13), intl(0x76,0x0E), sim(0x6D,0x57), sim(0x6B,0x6B),
    /* E0 */ intl(0x4A,0x0F), intl(0x4A,0x0E), intl(0x4A,0x12), intl(0x4A,0x19),
    /* E4 */ intl(0x4A,0x13), intl(0x4A,0x1A), sim(0x4A,0x51), intl(0x4D,0x1C),
    /* E8 */ intl(0x51,0x0F), intl(0x51,0x0E), intl(0x51,0x12), intl(0x51,0x13),
    /* EC */ intl(0x59,0x0F), intl(0x59,0x0E), intl(0x59,0x12), intl(0x59,0x13),
    /* F0 */ intl(0x4F,0x68), intl(0x62,0x19), intl(0x64,0x0F), intl(0x64,0x0E),
    /* F4 */ intl(0x64,0x12), intl(0x64,0x19), intl(0x64,0x13), sim(0x33,0x0A),
    /* F8 */ intl(0x64,0x21), intl(0x6F,0x0F), intl(0x6F,0x0E), intl(0x6F,0x12),
    /* FC */ intl(0x6F,0x13), intl(0x76,0x0E), sim(0x6D,0x57), intl(0x76,0x13),
    // clang-format on
}};

std::string codePointName(char16_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// Byte helpers

void appendBigEndian(Bytes& out, std::uint64_t bits, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

void invertFrom(Bytes& bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
}

Status wrongKind(ColumnType type, const char* expected) {
    return Status::badValue(std::string(columnTypeName(type)) + " index key: expected " + expected);
}

// ---------------------------------------------------------------------------------------------
// Encoders of the non-NULL value, each appending after the start byte already in `out`.

// Integer, Long, Currency: flipping the sign bit turns two's complement into offset binary,
// whose big-endian bytes sort like the numbers.
std::uint64_t offsetBinary(std::int64_t value, int width) {
    return static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << (8 * width - 1));
}

void appendOrdered(Bytes& out, std::uint64_t bits, int width, bool ascending) {
    const std::size_t start = out.size();
    appendBigEndian(out, bits, width);
    if (!ascending)
        invertFrom(out, start);
}

// Single, Double, Date/Time: IEEE bytes sort like the magnitude; negative numbers are inverted
// completely so that a larger magnitude sorts lower.
void appendFloating(Bytes& out, std::uint64_t bits, int width, bool ascending) {
    const std::size_t start = out.size();
    const std::uint64_t signBit = std::uint64_t{1} << (8 * width - 1);
    const bool negative = (bits & signBit) != 0;
    appendBigEndian(out, negative ? bits : bits ^ signBit, width);
    if (negative)
        invertFrom(out, start);
    if (!ascending)
        invertFrom(out, start);
}

// Binary and GUID: 8-byte chunks with a length byte, so that a shorter value sorts before a
// longer one with the same leading bytes. Descending inverts data and the final length byte but
// not the "more follows" bytes. An empty value contributes nothing after the start byte.
void appendBinary(Bytes& out, const std::uint8_t* data, std::size_t size, bool ascending) {
    std::size_t pos = 0;
    while (size - pos > kBinaryChunkSize) {
        const std::size_t chunk = out.size();
        out.insert(out.end(), data + pos, data + pos + kBinaryChunkSize);
        if (!ascending)
            invertFrom(out, chunk);
        out.push_back(kBinaryMoreFollows);
        pos += kBinaryChunkSize;
    }
    if (pos == size)
        return;
    const std::size_t chunk = out.size();
    const std::size_t rest = size - pos;
    out.insert(out.end(), data + pos, data + size);
    out.resize(chunk + kBinaryChunkSize, 0);
    out.push_back(static_cast<std::uint8_t>(rest));
    if (!ascending)
        invertFrom(out, chunk);
}

// Numeric, Jet 4 ("legacy") rule: the magnitude is inverted when the value is negative in an
// ascending column or non-negative in a descending one, and the sign byte is then replaced.
// Negative values therefore sort first in both directions; Access 2007 changed this for new
// files, but Jet 4 files keep the old order.
void appendNumeric(Bytes& out, const Decimal& value, bool ascending) {
    bool magnitudeZero = true;
    for (std::uint32_t word : value.magnitude)
        magnitudeZero = magnitudeZero && word == 0;
    // A "negative zero" is zero: the row stores it with either sign, the key must not differ.
    const bool negative = value.negative && !magnitudeZero;

    const std::size_t start = out.size();
    out.push_back(0); // sign byte, set below
    for (std::uint32_t word : value.magnitude)
        appendBigEndian(out, word, 4);
    if (negative == ascending)
        invertFrom(out, start);
    out[start] = negative ? kNumericSignNegative : kNumericSignNonNegative;
}

// The stored GUID has its first three groups little-endian; the key uses the text order.
std::array<std::uint8_t, 16> guidInTextOrder(const Guid& guid) {
    const auto& b = guid.bytes;
    return {b[3], b[2], b[1],  b[0],  b[5],  b[4],  b[7],  b[6],
            b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
}

Status integerInRange(ColumnType type, std::int64_t value, std::int64_t low, std::int64_t high) {
    if (value >= low && value <= high)
        return Status::ok();
    return Status::badValue(std::string(columnTypeName(type)) +
                            " index key: " + std::to_string(value) + " is outside " +
                            std::to_string(low) + ".." + std::to_string(high));
}

Status appendValue(Bytes& out, ColumnType type, const Value& value, bool ascending) {
    switch (type) {
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: {
        const auto* number = std::get_if<std::int64_t>(&value);
        if (!number)
            return wrongKind(type, "an integer");
        int width = 4;
        if (type == ColumnType::Byte) {
            JET_TRY(integerInRange(type, *number, 0, std::numeric_limits<std::uint8_t>::max()));
            width = 1;
        } else if (type == ColumnType::Integer) {
            JET_TRY(integerInRange(type, *number, std::numeric_limits<std::int16_t>::min(),
                                   std::numeric_limits<std::int16_t>::max()));
            width = 2;
        } else {
            JET_TRY(integerInRange(type, *number, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()));
        }
        // Byte is unsigned and sorts as it is.
        const std::uint64_t bits = type == ColumnType::Byte ? static_cast<std::uint64_t>(*number)
                                                            : offsetBinary(*number, width);
        appendOrdered(out, bits, width, ascending);
        return Status::ok();
    }
    case ColumnType::Currency: {
        const auto* money = std::get_if<Currency>(&value);
        if (!money)
            return wrongKind(type, "a currency value");
        appendOrdered(out, offsetBinary(money->scaled, 8), 8, ascending);
        return Status::ok();
    }
    case ColumnType::Single: {
        const auto* number = std::get_if<float>(&value);
        if (!number)
            return wrongKind(type, "a single-precision number");
        appendFloating(out, std::bit_cast<std::uint32_t>(*number), 4, ascending);
        return Status::ok();
    }
    case ColumnType::Double: {
        const auto* number = std::get_if<double>(&value);
        if (!number)
            return wrongKind(type, "a double-precision number");
        appendFloating(out, std::bit_cast<std::uint64_t>(*number), 8, ascending);
        return Status::ok();
    }
    case ColumnType::DateTime: {
        const auto* date = std::get_if<DateTime>(&value);
        if (!date)
            return wrongKind(type, "a date/time");
        appendFloating(out, std::bit_cast<std::uint64_t>(date->days), 8, ascending);
        return Status::ok();
    }
    case ColumnType::Boolean: {
        const auto* flag = std::get_if<bool>(&value);
        if (!flag && !isNull(value))
            return wrongKind(type, "a yes/no value");
        const bool yes = flag && *flag;
        const std::uint8_t code = yes ? kBooleanTrue : kBooleanFalse;
        out.push_back(ascending ? code : static_cast<std::uint8_t>(~code));
        return Status::ok();
    }
    case ColumnType::Guid: {
        const auto* guid = std::get_if<Guid>(&value);
        if (!guid)
            return wrongKind(type, "a GUID");
        const auto textOrder = guidInTextOrder(*guid);
        appendBinary(out, textOrder.data(), textOrder.size(), ascending);
        return Status::ok();
    }
    case ColumnType::Binary: {
        const auto* bytes = std::get_if<Bytes>(&value);
        if (!bytes)
            return wrongKind(type, "binary data");
        appendBinary(out, bytes->data(), bytes->size(), ascending);
        return Status::ok();
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        const auto* text = std::get_if<std::u16string>(&value);
        if (!text)
            return wrongKind(type, "text");
        JET_ASSIGN(Bytes encoded, encodeGeneralText(*text, ascending));
        out.insert(out.end(), encoded.begin(), encoded.end());
        return Status::ok();
    }
    case ColumnType::Numeric: {
        const auto* number = std::get_if<Decimal>(&value);
        if (!number)
            return wrongKind(type, "a decimal number");
        appendNumeric(out, *number, ascending);
        return Status::ok();
    }
    case ColumnType::Ole:
    case ColumnType::Unknown0D:
    case ColumnType::Unknown0E:
    case ColumnType::Unknown11:
        break;
    }
    return Status::unsupported(std::string(columnTypeName(type)) +
                               " columns cannot be part of an index key");
}

} // namespace

Result<Bytes> encodeGeneralText(std::u16string_view text, bool ascending) {
    // Truncation comes first: trailing spaces are those of the truncated value.
    text = text.substr(0, std::min(text.size(), kTextMaxChars));
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);

    struct Unprintable {
        std::size_t position;
        std::uint8_t code;
    };
    Bytes out;
    Bytes extras; // one byte per position, up to the last international character
    std::vector<Unprintable> unprintables;
    std::size_t positions = 0;

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == 0 || c > 0xFF)
            return Status::badValue("Text index key: character " + codePointName(c) +
                                    " at position " + std::to_string(i + 1) +
                                    " has no code in the General sort order");
        const CharCode& code = kGeneralCodes[c];
        switch (code.kind) {
        case CharClass::Ignored:
            break;
        case CharClass::Simple:
            out.push_back(code.first);
            if (code.second != 0)
                out.push_back(code.second);
            ++positions;
            break;
        case CharClass::International:
            out.push_back(code.first);
            extras.resize(positions, kTextExtraFiller);
            extras.push_back(code.extra);
            ++positions;
            break;
        case CharClass::Unprintable:
            unprintables.push_back({positions, code.first});
            break;
        }
    }
    out.push_back(kTextEndOfMain);

    while (!extras.empty() && extras.back() <= kTextExtraFiller)
        extras.pop_back();
    out.insert(out.end(), extras.begin(), extras.end());

    if (!unprintables.empty()) {
        out.insert(out.end(), 3, kTextUnprintableMark);
        for (const Unprintable& u : unprintables) {
            const auto word = static_cast<std::uint16_t>(
                kTextUnprintableFlag | (kTextUnprintableBase + kTextUnprintableStep * u.position));
            appendBigEndian(out, word, 2);
            out.push_back(kTextUnprintableSeparator);
            out.push_back(u.code);
        }
    }
    out.push_back(kTextTerminator);

    if (!ascending) {
        invertFrom(out, 0);
        // One more, uninverted, terminator ends a descending text segment (7.7.1 step 7; no
        // Access-written descending text key was at hand to confirm it).
        out.push_back(kTextTerminator);
    }
    return out;
}

Status appendKeySegment(Bytes& key, ColumnType type, const Value& value, bool ascending) {
    // Booleans are never NULL in a row (the null-mask bit is the value), so neither in a key.
    if (isNull(value) && type != ColumnType::Boolean) {
        key.push_back(ascending ? kNullAscending : kNullDescending);
        return Status::ok();
    }
    Bytes segment{ascending ? kStartAscending : kStartDescending};
    JET_TRY(appendValue(segment, type, value, ascending));
    key.insert(key.end(), segment.begin(), segment.end());
    return Status::ok();
}

Result<Bytes> encodeKey(const std::vector<KeyColumn>& columns, const std::vector<Value>& values) {
    if (columns.size() != values.size())
        return Status::badValue("index key: " + std::to_string(values.size()) + " values for " +
                                std::to_string(columns.size()) + " key columns");
    Bytes key;
    for (std::size_t i = 0; i < columns.size(); ++i)
        JET_TRY(appendKeySegment(key, columns[i].type, values[i], columns[i].ascending));
    return key;
}

} // namespace jet
