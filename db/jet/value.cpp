/*
 * Converts column values between their stored forms and ones a program can show: type names,
 * UTF-16 and UTF-8 text, dates, currency, decimals and GUIDs. A date is first split into a day
 * number and a second of the day, then into calendar fields, and formatting takes the same path.
 * Currency and decimals are both reduced to a string of digits, to which one helper adds the point
 * and sign. The functions share no changing state and may be called in any order.
 */
#include "db/jet/value.h"

#include <cmath>
#include <cstdio>

namespace jet {

// There is no default label: the return after the switch serves both the Unknown enumerators and a
// number that matches no enumerator.
const char* columnTypeName(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean:
        return "Boolean";
    case ColumnType::Byte:
        return "Byte";
    case ColumnType::Integer:
        return "Integer";
    case ColumnType::Long:
        return "Long";
    case ColumnType::Currency:
        return "Currency";
    case ColumnType::Single:
        return "Single";
    case ColumnType::Double:
        return "Double";
    case ColumnType::DateTime:
        return "DateTime";
    case ColumnType::Binary:
        return "Binary";
    case ColumnType::Text:
        return "Text";
    case ColumnType::Ole:
        return "OLE";
    case ColumnType::Memo:
        return "Memo";
    case ColumnType::Guid:
        return "GUID";
    case ColumnType::Numeric:
        return "Numeric";
    case ColumnType::Unknown0D:
    case ColumnType::Unknown0E:
    case ColumnType::Unknown11:
        break;
    }
    return "Unknown";
}

std::string toUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half of a pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600. The extra increment skips the second half, which would otherwise be taken
            // for a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate cannot be written as UTF-8
        }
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
    return out;
}

// Reports no error: bytes that do not form a sequence become U+FFFD. A caller that has to know
// where text is malformed uses invalidUtf8At.
std::u16string fromUtf8(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        unsigned char b = byte(i);
        char32_t c = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            bool valid = i + len <= text.size();
            // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for length
            // 2, 3 or 4.
            char32_t v = b & (0xFF >> (len + 1));
            for (std::size_t k = 1; valid && k < len; ++k) {
                if ((byte(i + k) & 0xC0) != 0x80)
                    valid = false;
                else
                    v = (v << 6) | (byte(i + k) & 0x3F);
            }
            // After a broken sequence only the lead byte is consumed, so decoding resumes at the
            // very next byte. A cut-off E2 82 at the end gives two U+FFFD, one for each byte.
            if (valid)
                c = v;
            else
                len = 1;
        }
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(u'\uFFFD');
        }
        i += len;
    }
    return out;
}

// Returns the offset of the lead byte of the first malformed sequence, not of the byte that broke
// it, or npos when there is none, as for empty text.
std::size_t invalidUtf8At(std::string_view text) {
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        const unsigned char b = byte(i);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The second byte's range rules out overlong forms, surrogates and values beyond
        // U+10FFFF (RFC 3629, section 4).
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        // This test must come before the following bytes are read, since the text may end in the
        // middle of a sequence.
        if (i + length > text.size())
            return i;
        if (byte(i + 1) < low || byte(i + 1) > high)
            return i;
        for (std::size_t k = 2; k < length; ++k)
            if ((byte(i + k) & 0xC0) != 0x80)
                return i;
        i += length;
    }
    return std::string_view::npos;
}

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date, and back (Howard Hinnant's algorithms).
constexpr long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end of the year. For
    // 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080
    // - 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    // Integer division truncates toward zero, so negative values are shifted first to round down;
    // this keeps doe within 0 to 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Comes to -25569. toCivil adds it and fromCivil subtracts it, so both must use the same constant.
constexpr long long kEpochOffset = daysFromCivil(1899, 12, 30); // the file's day 0, in Unix days

} // namespace

// The sign belongs to the whole days only, and the fraction is a time counted forward from
// midnight. So -1.25 is day -1 at second 21600, which is 1899-12-29 06:00. Values that are not
// finite or are out of range become day 0 at midnight.
DaySecond splitDateTime(DateTime value) {
    double v = value.days;
    if (!std::isfinite(v) || v > 3.0e6 || v < -3.0e6)
        v = 0.0; // outside any calendar the program shows; the caller decides what to print
    double whole = std::trunc(v);
    double fraction = std::fabs(v - whole);
    DaySecond split;
    split.day = static_cast<long long>(whole);
    long long seconds = std::llround(fraction * 86400.0);
    if (seconds >= 86400) {
        // Rounding reached midnight: the time moves to the next day in the direction of time.
        seconds -= 86400;
        split.day += 1;
    }
    split.second = static_cast<int>(seconds);
    return split;
}

// Expects a second from 0 to 86399, as splitDateTime delivers: 45296 becomes 12:34:56.
CivilTime toCivil(DaySecond value) {
    long long y;
    unsigned m, d;
    civilFromDays(kEpochOffset + value.day, y, m, d);
    CivilTime t;
    t.year = static_cast<int>(y);
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
    t.hour = value.second / 3600;
    t.minute = value.second / 60 % 60;
    t.second = value.second % 60;
    return t;
}

CivilTime toCivil(DateTime value) {
    return toCivil(splitDateTime(value));
}

// The inverse of splitDateTime and toCivil, to the second: noon on 1899-12-29 is day -1 and
// becomes -1.5.
DateTime fromCivil(const CivilTime& t) {
    long long day =
        daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) -
        kEpochOffset;
    double fraction = (t.hour * 3600.0 + t.minute * 60.0 + t.second) / 86400.0;
    // Before day 0 the time of day counts away from zero.
    return DateTime{day >= 0 ? static_cast<double>(day) + fraction
                             : static_cast<double>(day) - fraction};
}

std::string formatDateTime(DateTime value) {
    CivilTime t = toCivil(value);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buf;
}

namespace {

// Writes an unsigned integer given as decimal digits with `scale` digits after the point,
// without trailing zeros in the fraction.
std::string placePoint(std::string digits, int scale, bool negative) {
    if (scale > 0) {
        // Pads so that at least one digit stands before the point: 5 with scale 4 becomes 00005,
        // then 0.0005.
        if (static_cast<int>(digits.size()) <= scale)
            digits.insert(0, static_cast<std::size_t>(scale) - digits.size() + 1, '0');
        digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
        // The point is already in place, so stripping cannot reach the zeros of the whole part:
        // 100000 with scale 4 goes from 10.0000 to 10.
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    if (negative && digits != "0")
        digits.insert(0, 1, '-');
    return digits;
}

} // namespace

std::string formatCurrency(Currency value) {
    bool negative = value.scaled < 0;
    // Magnitude as unsigned so that the smallest int64 has one too.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value.scaled)
                                            : static_cast<unsigned long long>(value.scaled);
    // The stored integer counts ten-thousandths, so -15000 prints as -1.5.
    return placePoint(std::to_string(magnitude), 4, negative);
}

std::string formatDecimal(const Decimal& value) {
    // 128-bit magnitude to decimal by repeated division by 10.
    std::array<std::uint32_t, 4> words = value.magnitude;
    std::string digits;
    auto isZero = [&] { return words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0; };
    if (isZero())
        digits = "0";
    // Each pass divides the whole number by 10, starting at words[0], the most significant word.
    // The carried remainder is below 10, so every quotient fits in 32 bits. Digits come out lowest
    // first, hence the insertion at the front.
    while (!isZero()) {
        std::uint64_t remainder = 0;
        for (auto& w : words) {
            std::uint64_t cur = (remainder << 32) | w;
            w = static_cast<std::uint32_t>(cur / 10);
            remainder = cur % 10;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + remainder));
    }
    return placePoint(digits, value.scale, value.negative);
}

std::string formatGuid(const Guid& g) {
    const auto& b = g.bytes;
    char buf[40];
    // The first three groups are stored with their low byte first and are reversed for printing;
    // the last eight bytes go out in order. The text takes 38 characters plus the terminator.
    std::snprintf(buf, sizeof buf,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return buf;
}

} // namespace jet
