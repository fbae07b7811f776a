#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace jet {

// Column type codes as stored in a table definition.
enum class ColumnType : std::uint8_t {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    Ole = 0x0B,
    Memo = 0x0C,
    Unknown0D = 0x0D,
    Unknown0E = 0x0E,
    Guid = 0x0F,
    Numeric = 0x10,
    Unknown11 = 0x11,
};

const char* columnTypeName(ColumnType type);

using Bytes = std::vector<std::uint8_t>;

struct Null {
    bool operator==(const Null&) const = default;
};

// Date/Time as stored: days since 1899-12-30, the fraction being the time of day (for negative
// values the fraction counts away from zero, as the file format has it).
struct DateTime {
    double days = 0.0;
    bool operator==(const DateTime&) const = default;
};

// Currency: the stored integer, value times 10 000.
struct Currency {
    std::int64_t scaled = 0;
    bool operator==(const Currency&) const = default;
};

// Numeric (Decimal): sign, 128-bit magnitude (most significant word first) and the column's scale.
struct Decimal {
    bool negative = false;
    std::array<std::uint32_t, 4> magnitude{}; // [0] most significant
    std::uint8_t scale = 0;
    std::uint8_t precision = 0;
    bool operator==(const Decimal&) const = default;
};

struct Guid {
    std::array<std::uint8_t, 16> bytes{}; // as stored (first three groups little-endian)
    bool operator==(const Guid&) const = default;
};

// Single is kept as float so that its exact stored value survives.
// Byte, Integer and Long all arrive as std::int64_t; Text and Memo as UTF-16.
using Value = std::variant<Null, bool, std::int64_t, float, double, DateTime, Currency, Decimal,
                           Guid, std::u16string, Bytes>;

inline bool isNull(const Value& v) {
    return std::holds_alternative<Null>(v);
}

// Text helpers shared by the engine, the tool and the database layer.
std::string toUtf8(const std::u16string& text);
std::u16string fromUtf8(const std::string& text);
// Where the first byte that does not start a well-formed UTF-8 sequence lies, or npos for valid
// text. Overlong forms (C0 A7 for a quote), surrogates encoded in UTF-8, code points beyond
// U+10FFFF, stray continuation bytes and cut sequences are all malformed: outside input with
// them is refused rather than guessed at.
std::size_t invalidUtf8At(std::string_view text);

// Calendar form of a Date/Time value, rounded to the nearest second.
struct CivilTime {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};
CivilTime toCivil(DateTime value);
// The same in two steps, for a writer of many dates that keeps the calendar day of the last:
// the day (0 is 1899-12-30) and the second of that day, rounded as toCivil rounds.
struct DaySecond {
    long long day = 0;
    int second = 0;
};
DaySecond splitDateTime(DateTime value);
CivilTime toCivil(DaySecond value);
DateTime fromCivil(const CivilTime& t);

// "YYYY-MM-DD HH:MM:SS"
std::string formatDateTime(DateTime value);
// Decimal text without exponent ("-12.5", "0.0001", "42").
std::string formatCurrency(Currency value);
std::string formatDecimal(const Decimal& value);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string formatGuid(const Guid& value);

} // namespace jet
