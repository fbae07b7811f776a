/*
 * Pins the byte form of index keys. Values are encoded through jet::appendKeySegment,
 * jet::encodeGeneralText or jet::encodeKey, and the result is compared with keys copied from
 * fixture pages or worked out by hand. Two tables of SegmentCase rows drive the per-type checks,
 * and the expected hex text passes through the same printer as the actual key, so both sides of a
 * mismatch read alike. The text tests then cover unknown characters, trimming, the length limit
 * and sort order, and the last test joins several columns into one key. The tests share nothing
 * but constant tables and small helpers that build values.
 */
#include "db/jet/index_key.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using jet::Bytes;
using jet::ColumnType;
using jet::Value;

// "7f 80 00 00 01" -> bytes; spaces are for the reader.
Bytes hex(std::string_view text) {
    // Digits are paired across the whole text, with spaces skipped wherever they stand, so "7f80"
    // and "7f 80" give the same two bytes. The text must hold nothing but hex digits and spaces,
    // because other characters are not detected.
    Bytes out;
    // -1 means that no first digit is waiting; a real digit is 0 or more, so the two cannot be
    // confused.
    int high = -1;
    for (char c : text) {
        if (c == ' ')
            continue;
        // Letters are lowered first, so 'F' and 'f' both give 'f' - 'a' + 10 = 15. The casts to
        // unsigned char are needed because the cctype functions are undefined for negative values
        // other than EOF.
        const int digit = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        if (high < 0) {
            high = digit;
        } else {
            // The second digit completes a byte: for "7f" the held 7 and the new 15 give 7 * 16 +
            // 15 = 127.
            out.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    // A digit still waiting here has no partner, which points to a typing slip in a table. The
    // check is not fatal, so the caller still gets the bytes completed so far.
    EXPECT_EQ(high, -1) << "odd number of hex digits in " << text;
    return out;
}

// Failures print keys the way the format notes and the fixtures' dumps write them.
std::string toHex(const Bytes& bytes) {
    // The output uses lower case and one space between bytes, without a trailing space, so two
    // keys are equal exactly when their texts are.
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        // High half first, so that the byte 0xd8 prints as "d8".
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

// Encodes one value into a fresh key and returns it as hex text. The status check uses EXPECT
// because the fatal ASSERT macros need a function returning void; after a failure the caller
// compares whatever the key then holds.
std::string segment(ColumnType type, const Value& value, bool ascending = true) {
    Bytes key;
    const jet::Status status = jet::appendKeySegment(key, type, value, ascending);
    EXPECT_TRUE(status.isOk()) << status.message();
    return toHex(key);
}

// Returns raw bytes where segment() returns text, because the ordering test compares keys with <
// and >, and that must be byte order. It fixes the column type to Text; the descending form is
// chosen with the second argument.
Bytes textKey(std::u16string_view text, bool ascending = true) {
    Bytes key;
    const jet::Status status =
        jet::appendKeySegment(key, ColumnType::Text, std::u16string(text), ascending);
    EXPECT_TRUE(status.isOk()) << status.message();
    return key;
}

// Reads up to the first NUL, so a value with U+0000 inside cannot be built with this helper; the
// test of refused characters builds its own string with an explicit length.
Value text(const char16_t* s) {
    return std::u16string(s);
}
// Byte, Integer and Long columns take the same 64-bit value, so the permitted range depends on the
// column type alone. That lets the refusal test pass numbers such as 2147483648 that a Long cannot
// hold.
Value number(std::int64_t n) {
    return n;
}
// Dates are counted in days with the time as a fraction, so 45306.5 lies half a day after 45306.
// Negative values are valid input too, as the case for -1.25 shows.
Value date(double days) {
    return jet::DateTime{days};
}

// The magnitude words run from most to least significant: {0, 0, 0, 1} is the number 1, and its
// expected key ends in 01. The sign is kept apart from the magnitude, which makes a negative zero
// possible; that case must encode like plain zero.
jet::Decimal decimal(bool negative, std::array<std::uint32_t, 4> magnitude) {
    jet::Decimal d;
    d.negative = negative;
    d.magnitude = magnitude;
    // The precision leaves no trace in the expected keys, which hold a start byte, a sign byte and
    // sixteen magnitude bytes.
    d.precision = 18;
    return d;
}

// One row of an expectation table. The source text is there to name the row when a check fails,
// and the expected key is hex text that hex() can read.
struct SegmentCase {
    const char* source;
    ColumnType type;
    Value value;
    bool ascending;
    const char* expected;
};

// These names keep the direction readable in the tables. In the expected keys an ascending value
// starts with 7f and a descending one with 80, while NULL is the single byte 00 or ff. Boolean is
// the exception: its NULL is encoded as false.
constexpr bool kAsc = true;
constexpr bool kDesc = false;

// Keys copied from the leaf pages of the fixtures, next to the row value each entry points at.
const SegmentCase kFixtureKeys[] = {
    // Tavdata.mdb: Mitarbeiter.PrimaryKey, Anzeige.MAID / GRPID / OrderID (all NULL).
    {"Tavdata PrimaryKey 1", ColumnType::Long, number(1), kAsc, "7f 80 00 00 01"},
    {"Tavdata PrimaryKey 6", ColumnType::Long, number(6), kAsc, "7f 80 00 00 06"},
    {"Tavdata MAID 1", ColumnType::Long, number(1), kAsc, "7f 80 00 00 01"},
    {"Tavdata GRPID 0", ColumnType::Long, number(0), kAsc, "7f 80 00 00 00"},
    {"Tavdata OrderID NULL", ColumnType::Long, jet::Null{}, kAsc, "00"},
    // compIndexTestV2000.mdb: Table1.CD_AGENTE, a descending Long index, with two NULL keys.
    {"CD_AGENTE 4813", ColumnType::Long, number(4813), kDesc, "80 7f ff ed 32"},
    {"CD_AGENTE 4808", ColumnType::Long, number(4808), kDesc, "80 7f ff ed 37"},
    {"CD_AGENTE 35", ColumnType::Long, number(35), kDesc, "80 7f ff ff dc"},
    {"CD_AGENTE 19", ColumnType::Long, number(19), kDesc, "80 7f ff ff ec"},
    {"CD_AGENTE NULL", ColumnType::Long, jet::Null{}, kDesc, "ff"},
    // fixedTextTestV2000.mdb: Users2 indexes (Date/Time, Long, Text).
    {"Users2_9_idx 40108.16", ColumnType::DateTime, date(40108.16473379629), kAsc,
     "7f c0 e3 95 85 45 7f cf 74"},
    {"Users2_9_idx 40122.98", ColumnType::DateTime, date(40122.987129629626), kAsc,
     "7f c0 e3 97 5f 96 90 e0 85"},
    {"Users2CID_0 2", ColumnType::Long, number(2), kAsc, "7f 80 00 00 02"},
    {"Users2_1_idx admin", ColumnType::Text, text(u"admin"), kAsc, "7f 4a 4f 60 59 62 01 00"},
    // "CORE USER" and "Core User" (Users2_4_idx) share their key: case does not count.
    {"Users2_1_idx CORE USER", ColumnType::Text, text(u"CORE USER"), kAsc,
     "7f 4d 64 69 51 07 6f 6b 51 69 01 00"},
    {"Users2_4_idx Core User", ColumnType::Text, text(u"Core User"), kAsc,
     "7f 4d 64 69 51 07 6f 6b 51 69 01 00"},
    {"Users2_4_idx Admin User", ColumnType::Text, text(u"Admin User"), kAsc,
     "7f 4a 4f 60 59 62 07 6f 6b 51 69 01 00"},
    {"Users2_3_idx -1", ColumnType::Text, text(u"-1"), kAsc, "7f 38 01 01 01 01 80 07 06 82 00"},
    {"Users2_8_idx N", ColumnType::Text, text(u"N"), kAsc, "7f 62 01 00"},
    // Tavdata.mdb: Mitarbeiter.USERID (Jackcess-written).
    {"USERID admin", ColumnType::Text, text(u"admin"), kAsc, "7f 4a 4f 60 59 62 01 00"},
    {"USERID aOeztuerk", ColumnType::Text, text(u"aOeztuerk"), kAsc,
     "7f 4a 64 51 78 6d 6f 51 69 5c 01 00"},
    {"USERID BGROSSMANN", ColumnType::Text, text(u"BGROSSMANN"), kAsc,
     "7f 4c 55 69 64 6b 6b 60 4a 62 62 01 00"},
    {"USERID JMueller", ColumnType::Text, text(u"JMueller"), kAsc,
     "7f 5b 60 6f 51 5e 5e 51 69 01 00"},
    {"USERID KWeiss", ColumnType::Text, text(u"KWeiss"), kAsc, "7f 5c 73 51 59 6b 6b 01 00"},
    {"USERID o'brien", ColumnType::Text, text(u"o'brien"), kAsc,
     "7f 64 4c 69 59 51 62 01 01 01 01 80 0b 06 80 00"},
    // testUnicodeCompV2003.mdb: Table1.Unicode, the values within U+0001..U+00FF.
    {"Unicode control chars", ColumnType::Text, text(u"3L9\u001d52\u0002_AB(\u00a5\u0005!!V"), kAsc,
     "7f 3c 5e 48 40 3a 2b 03 4a 4c 14 34 a9 09 09 71 01 01 01 01 80 13 06 1a 80 1b 06 04 80 2f "
     "06 07 00"},
    {"Unicode ääkkösiä", ColumnType::Text, text(u"\u00e4\u00e4kk\u00f6si\u00e4"), kAsc,
     "7f 4a 4a 5c 5c 64 6b 59 4a 01 13 13 02 02 13 02 02 13 00"},
    {"Unicode only ascii chars", ColumnType::Text, text(u"only ascii chars"), kAsc,
     "7f 64 62 5e 76 07 4a 6b 4d 59 59 07 4d 57 4a 69 6b 01 00"},
    {"Unicode ümlaut", ColumnType::Text, text(u"\u00fcmlaut"), kAsc,
     "7f 6f 60 5e 4a 6f 6d 01 13 00"},
    {"Unicode PrimaryKey 8", ColumnType::Long, number(8), kAsc, "7f 80 00 00 08"},
};

// A descending case shows the steps for a Long: 4813 is 00 00 12 cd, flipping the sign bit gives
// 80 00 12 cd, and inverting the four bytes gives 7f ff ed 32, which follows the start byte 80.
// Flipping the sign bit makes negative numbers sort below positive ones when bytes are compared
// unsigned.
TEST(IndexKeySegment, MatchesTheKeysStoredInTheFixtures) {
    for (const SegmentCase& c : kFixtureKeys) {
        SCOPED_TRACE(c.source);
        // The expected text is parsed and printed again, so its spacing does not matter and an odd
        // digit count is reported by hex().
        EXPECT_EQ(segment(c.type, c.value, c.ascending), toHex(hex(c.expected)));
    }
}

// The worked examples of the format notes (7.6 and 7.7.3), and the rules for the types no fixture
// indexes, worked out by hand from the encoding rules.
const SegmentCase kWorkedExamples[] = {
    {"Long 7", ColumnType::Long, number(7), kAsc, "7f 80 00 00 07"},
    {"Long -1", ColumnType::Long, number(-1), kAsc, "7f 7f ff ff ff"},
    {"Long min", ColumnType::Long, number(-2147483648LL), kAsc, "7f 00 00 00 00"},
    {"Long max", ColumnType::Long, number(2147483647), kAsc, "7f ff ff ff ff"},
    {"Long -1 desc", ColumnType::Long, number(-1), kDesc, "80 80 00 00 00"},
    {"Byte 0", ColumnType::Byte, number(0), kAsc, "7f 00"},
    {"Byte 255", ColumnType::Byte, number(255), kAsc, "7f ff"},
    {"Byte 5 desc", ColumnType::Byte, number(5), kDesc, "80 fa"},
    {"Byte NULL desc", ColumnType::Byte, jet::Null{}, kDesc, "ff"},
    {"Integer -1", ColumnType::Integer, number(-1), kAsc, "7f 7f ff"},
    {"Integer 2", ColumnType::Integer, number(2), kAsc, "7f 80 02"},
    {"Integer -32768", ColumnType::Integer, number(-32768), kAsc, "7f 00 00"},
    {"Integer 2 desc", ColumnType::Integer, number(2), kDesc, "80 7f fd"},
    {"Currency -1", ColumnType::Currency, jet::Currency{-10000}, kAsc,
     "7f 7f ff ff ff ff ff d8 f0"},
    {"Currency 12.3456", ColumnType::Currency, jet::Currency{123456}, kAsc,
     "7f 80 00 00 00 00 01 e2 40"},
    {"Currency 12.3456 desc", ColumnType::Currency, jet::Currency{123456}, kDesc,
     "80 7f ff ff ff ff fe 1d bf"},
    {"Single 1", ColumnType::Single, Value{1.0f}, kAsc, "7f bf 80 00 00"},
    {"Single -1", ColumnType::Single, Value{-1.0f}, kAsc, "7f 40 7f ff ff"},
    {"Single 1 desc", ColumnType::Single, Value{1.0f}, kDesc, "80 40 7f ff ff"},
    {"Single -1 desc", ColumnType::Single, Value{-1.0f}, kDesc, "80 bf 80 00 00"},
    {"Double 0", ColumnType::Double, Value{0.0}, kAsc, "7f 80 00 00 00 00 00 00 00"},
    {"Double -2.5", ColumnType::Double, Value{-2.5}, kAsc, "7f 3f fb ff ff ff ff ff ff"},
    {"Date 45306.5", ColumnType::DateTime, date(45306.5), kAsc, "7f c0 e6 1f 50 00 00 00 00"},
    {"Date -1.25", ColumnType::DateTime, date(-1.25), kAsc, "7f 40 0b ff ff ff ff ff ff"},
    {"Date 45306.5 desc", ColumnType::DateTime, date(45306.5), kDesc, "80 3f 19 e0 af ff ff ff ff"},
    {"Date NULL", ColumnType::DateTime, jet::Null{}, kAsc, "00"},
    {"Boolean true", ColumnType::Boolean, Value{true}, kAsc, "7f 00"},
    {"Boolean false", ColumnType::Boolean, Value{false}, kAsc, "7f ff"},
    {"Boolean NULL is false", ColumnType::Boolean, jet::Null{}, kAsc, "7f ff"},
    {"Boolean true desc", ColumnType::Boolean, Value{true}, kDesc, "80 ff"},
    {"Boolean NULL desc", ColumnType::Boolean, jet::Null{}, kDesc, "80 00"},
    // {8F096CA0-FC16-4288-801E-119F26C0B6FC}, stored with its first three groups little-endian.
    {"GUID", ColumnType::Guid,
     jet::Guid{{0xA0, 0x6C, 0x09, 0x8F, 0x16, 0xFC, 0x88, 0x42, 0x80, 0x1E, 0x11, 0x9F, 0x26, 0xC0,
                0xB6, 0xFC}},
     kAsc, "7f 8f 09 6c a0 fc 16 42 88 09 80 1e 11 9f 26 c0 b6 fc 08"},
    {"GUID desc", ColumnType::Guid,
     jet::Guid{{0xA0, 0x6C, 0x09, 0x8F, 0x16, 0xFC, 0x88, 0x42, 0x80, 0x1E, 0x11, 0x9F, 0x26, 0xC0,
                0xB6, 0xFC}},
     kDesc, "80 70 f6 93 5f 03 e9 bd 77 09 7f e1 ee 60 d9 3f 49 03 f7"},
    {"Binary 4 bytes", ColumnType::Binary, Bytes{0x00, 0x00, 0x00, 0x01}, kAsc,
     "7f 00 00 00 01 00 00 00 00 04"},
    {"Binary 8 bytes", ColumnType::Binary, Bytes{1, 2, 3, 4, 5, 6, 7, 8}, kAsc,
     "7f 01 02 03 04 05 06 07 08 08"},
    {"Binary 9 bytes", ColumnType::Binary, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}, kAsc,
     "7f 01 02 03 04 05 06 07 08 09 09 00 00 00 00 00 00 00 01"},
    {"Binary 9 bytes desc", ColumnType::Binary, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}, kDesc,
     "80 fe fd fc fb fa f9 f8 f7 09 f6 ff ff ff ff ff ff ff fe"},
    {"Binary empty", ColumnType::Binary, Bytes{}, kAsc, "7f"},
    {"Numeric 1", ColumnType::Numeric, decimal(false, {0, 0, 0, 1}), kAsc,
     "7f ff 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
    {"Numeric -1", ColumnType::Numeric, decimal(true, {0, 0, 0, 1}), kAsc,
     "7f 00 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff fe"},
    {"Numeric 1 desc", ColumnType::Numeric, decimal(false, {0, 0, 0, 1}), kDesc,
     "80 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff fe"},
    {"Numeric -1 desc", ColumnType::Numeric, decimal(true, {0, 0, 0, 1}), kDesc,
     "80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
    {"Numeric -0 is 0", ColumnType::Numeric, decimal(true, {0, 0, 0, 0}), kAsc,
     "7f ff 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"Numeric word order", ColumnType::Numeric, decimal(false, {0x01020304, 0, 0, 0x0A0B0C0D}),
     kAsc, "7f ff 01 02 03 04 00 00 00 00 00 00 00 00 0a 0b 0c 0d"},
    {"Tables", ColumnType::Text, text(u"Tables"), kAsc, "7f 6d 4a 4c 5e 51 6b 01 00"},
    {"MSysObjects", ColumnType::Text, text(u"MSysObjects"), kAsc,
     "7f 60 6b 76 6b 64 4c 5b 51 4d 6d 6b 01 00"},
    {"abc", ColumnType::Text, text(u"abc"), kAsc, "7f 4a 4c 4d 01 00"},
    {"ABC", ColumnType::Text, text(u"ABC"), kAsc, "7f 4a 4c 4d 01 00"},
    {"a b", ColumnType::Text, text(u"a b"), kAsc, "7f 4a 07 4c 01 00"},
    {"Müller", ColumnType::Memo, text(u"M\u00fcller"), kAsc, "7f 60 6f 5e 5e 51 69 01 02 13 00"},
    {"Mueller", ColumnType::Text, text(u"Mueller"), kAsc, "7f 60 6f 51 5e 5e 51 69 01 00"},
    {"Ärger", ColumnType::Text, text(u"\u00c4rger"), kAsc, "7f 4a 69 55 51 69 01 13 00"},
    {"Straße", ColumnType::Text, text(u"Stra\u00dfe"), kAsc, "7f 6b 6d 69 4a 6b 6b 51 01 00"},
    {"café", ColumnType::Text, text(u"caf\u00e9"), kAsc, "7f 4d 4a 53 51 01 02 02 02 0e 00"},
    {"O'Neil", ColumnType::Text, text(u"O'Neil"), kAsc,
     "7f 64 62 51 59 5e 01 01 01 01 80 0b 06 80 00"},
    {"e-mail", ColumnType::Text, text(u"e-mail"), kAsc,
     "7f 51 60 4a 59 5e 01 01 01 01 80 0b 06 82 00"},
    {"empty string", ColumnType::Text, text(u""), kAsc, "7f 01 00"},
    {"Text NULL", ColumnType::Text, jet::Null{}, kAsc, "00"},
    // Descending text: every byte after the start byte inverted, then one more 00.
    {"Tables desc", ColumnType::Text, text(u"Tables"), kDesc, "80 92 b5 b3 a1 ae 94 fe ff 00"},
    {"café desc", ColumnType::Text, text(u"caf\u00e9"), kDesc,
     "80 b2 b5 ac ae fe fd fd fd f1 ff 00"},
    {"empty string desc", ColumnType::Text, text(u""), kDesc, "80 fe ff 00"},
    {"Text NULL desc", ColumnType::Text, jet::Null{}, kDesc, "ff"},
};

// Single shows how floating-point keys are ordered. 1.0 is 3f 80 00 00 and gets its sign bit set,
// giving bf 80 00 00. -1.0 is bf 80 00 00 and has every bit inverted, giving 40 7f ff ff. Negative
// numbers therefore sort below positive ones, and larger negative magnitudes sort lower still.
TEST(IndexKeySegment, EncodesTheWorkedExamples) {
    for (const SegmentCase& c : kWorkedExamples) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(segment(c.type, c.value, c.ascending), toHex(hex(c.expected)));
    }
}

// Covers values just outside a range, values of the wrong kind, and a column type that has no key
// form. Each refusal must report the right kind of status, mention what was wrong, and leave the
// key as it was.
TEST(IndexKeySegment, RefusesValuesThatDoNotFitTheColumn) {
    struct Case {
        ColumnType type;
        Value value;
        jet::Status::Kind kind;
        // A fragment to look for, not the whole message, so the wording around it may change.
        const char* inMessage;
    };
    // Integer columns are probed one step beyond each limit: 256 and -1 for Byte, 32768 and -32769
    // for Integer, 2147483648 and -2147483649 for Long. There is no conversion between kinds
    // either: a double is refused for a Single column, and the number 1 for a Boolean one.
    const Case cases[] = {
        {ColumnType::Byte, number(256), jet::Status::Kind::BadValue, "256 is outside 0..255"},
        {ColumnType::Byte, number(-1), jet::Status::Kind::BadValue, "outside"},
        {ColumnType::Integer, number(32768), jet::Status::Kind::BadValue, "-32768..32767"},
        {ColumnType::Integer, number(-32769), jet::Status::Kind::BadValue, "outside"},
        {ColumnType::Long, number(2147483648LL), jet::Status::Kind::BadValue, "outside"},
        {ColumnType::Long, number(-2147483649LL), jet::Status::Kind::BadValue, "outside"},
        {ColumnType::Long, text(u"7"), jet::Status::Kind::BadValue, "Long"},
        {ColumnType::Text, number(7), jet::Status::Kind::BadValue, "Text"},
        {ColumnType::Single, Value{1.0}, jet::Status::Kind::BadValue, "Single"},
        {ColumnType::Boolean, number(1), jet::Status::Kind::BadValue, "Boolean"},
        {ColumnType::Ole, Bytes{1}, jet::Status::Kind::Unsupported, "OLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(jet::columnTypeName(c.type)) + " / " + std::string(c.inMessage));
        // The key starts with the segment of a Long 1, as it would when an earlier column has
        // already been encoded. Starting from an empty key would not show whether existing bytes
        // survive a refusal.
        Bytes key = hex("7f 80 00 00 01");
        const jet::Status status = jet::appendKeySegment(key, c.type, c.value, true);
        EXPECT_EQ(status.kind(), c.kind);
        // The actual message is printed on failure, since the bare comparison with npos would not
        // show it.
        EXPECT_NE(status.message().find(c.inMessage), std::string::npos) << status.message();
        EXPECT_EQ(toHex(key), "7f 80 00 00 01") << "a refused value must leave the key untouched";
    }
}

// testUnicodeCompV2003.mdb, index "Unicode": the row holding every code point U+0001..U+00FF once,
// in order. Its Access-written key exercises every cell of the code table but U+0000.
const char* const kEveryLatin1Key =
    "7f 08 03 08 04 08 05 08 06 08 07 07 09 0a 0c 0e 10 12 14 16 18 2c 1a 1c 1e 36 38 3a 3c 3e "
    "40 42 44 46 48 20 22 2e 30 32 24 26 4a 4c 4d 4f 51 53 55 57 59 5b 5c 5e 60 62 64 66 68 69 "
    "6b 6d 6f 71 73 75 76 78 27 29 2a 2b 02 2b 03 2b 07 4a 4c 4d 4f 51 53 55 57 59 5b 5c 5e 60 "
    "62 64 66 68 69 6b 6d 6f 71 73 75 76 78 2b 09 2b 0b 2b 0d 2b 0f 08 02 2b 10 34 a6 34 a7 34 "
    "a8 34 a9 2b 11 34 aa 2b 12 34 ab 4a 33 05 34 ac 34 ad 2b 13 34 ae 33 04 3a 3c 2b 14 34 af "
    "34 b0 34 b1 2b 15 38 64 33 07 37 12 37 16 37 1a 2b 16 4a 4a 4a 4a 4a 4a 4a 51 4d 51 51 51 "
    "51 59 59 59 59 4f 62 64 64 64 64 64 33 09 64 6f 6f 6f 6f 76 6d 57 6b 6b 4a 4a 4a 4a 4a 4a "
    "4a 51 4d 51 51 51 51 59 59 59 59 4f 62 64 64 64 64 64 33 0a 64 6f 6f 6f 6f 76 6d 57 76 01 "
    "02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 "
    "02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 "
    "02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 "
    "02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 03 02 02 02 02 02 02 02 02 02 02 02 "
    "02 02 02 03 02 02 02 02 02 0f 0e 12 19 13 1a 02 1c 0f 0e 12 13 0f 0e 12 13 68 19 0f 0e 12 "
    "19 13 02 21 0f 0e 12 13 0e 02 02 0f 0e 12 19 13 1a 02 1c 0f 0e 12 13 0f 0e 12 13 68 19 0f "
    "0e 12 19 13 02 21 0f 0e 12 13 0e 02 13 01 01 01 80 07 06 03 80 07 06 04 80 07 06 05 80 07 "
    "06 06 80 07 06 07 80 07 06 08 80 07 06 09 80 07 06 0a 80 1b 06 0b 80 1b 06 0c 80 1b 06 0d "
    "80 1b 06 0e 80 1b 06 0f 80 1b 06 10 80 1b 06 11 80 1b 06 12 80 1b 06 13 80 1b 06 14 80 1b "
    "06 15 80 1b 06 16 80 1b 06 17 80 1b 06 18 80 1b 06 19 80 1b 06 1a 80 1b 06 1b 80 1b 06 1c "
    "80 37 06 80 80 4b 06 82 81 8f 06 1d 81 8f 06 1e 81 8f 06 1f 81 8f 06 20 81 8f 06 21 81 8f "
    "06 22 81 8f 06 23 81 8f 06 24 81 8f 06 25 81 8f 06 26 81 8f 06 27 81 8f 06 28 81 8f 06 29 "
    "81 8f 06 2a 81 8f 06 2b 81 8f 06 2c 81 8f 06 2d 81 8f 06 2e 81 8f 06 2f 81 8f 06 30 81 8f "
    "06 31 81 8f 06 32 81 8f 06 33 81 8f 06 34 81 8f 06 35 81 8f 06 36 81 8f 06 37 81 8f 06 38 "
    "81 8f 06 39 81 8f 06 3a 81 8f 06 3b 81 8f 06 3c 81 8f 06 3d 81 c3 06 83 00 ";

// The input has 255 characters, which is exactly the length a text key takes into account, and it
// does not end in a space. Neither trimming nor cutting therefore removes anything, and the
// comparison covers the complete string.
TEST(IndexKeyText, ReproducesTheAccessKeyOfEveryLatin1CodePoint) {
    std::u16string all;
    // The counter has 16 bits, so it can step to 0x100 and end the loop. An 8-bit counter would
    // wrap from 0xFF to 0 and run forever.
    for (char16_t c = 0x01; c <= 0xFF; ++c)
        all += c;
    const Bytes expected = hex(kEveryLatin1Key);
    // Checks the long literal itself before it is used. A byte lost while editing it stops the
    // test here and is not mistaken for an encoder error.
    ASSERT_EQ(expected.size(), 685u);
    EXPECT_EQ(toHex(textKey(all)), toHex(expected));
}

// A value holding a character without a known code must be refused as a whole, because a key with
// that character left out would be stored in the wrong place. The message must name the character.
TEST(IndexKeyText, RefusesCharactersWithoutAKnownCode) {
    struct Case {
        std::u16string value;
        // The first character that cannot be encoded, as it must appear in the message. Units of
        // UTF-16 are what counts: U+1F600 is stored as the pair D83D DE00, so U+D83D is named.
        const char* named;
    };
    const Case cases[] = {
        // The three values of testUnicodeCompV2003.mdb whose keys need codes above U+00FF.
        {u"\u041c\u0438\u0440", "U+041C"},
        {u"\u03f0\u03b1\u1f76 \u03c4\u03cc\u03c4' \u1f10\u03b3\u1f7c \u039a\u03cd\u03f0\u03bb"
         u"\u03c9\u03c0\u03b1",
         "U+03F0"},
        {u"\u6f22\u5b57\u4eee\u540d\u4ea4\u3058\u308a\u6587", "U+6F22"},
        {u"abc\u0100", "U+0100"},
        {u"a\U0001F600", "U+D83D"},
        {std::u16string(u"ab\0c", 4), "U+0000"},
    };
    // The cases place the unknown character at the start, after known ones, and just above the
    // Latin-1 range at U+0100. The one with U+0000 gives its length explicitly, since a
    // constructor that looks for the terminator would stop after "ab".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const jet::Result<Bytes> key = jet::encodeGeneralText(c.value, true);
        // Fatal, because the status checks below are meaningful only for a failed result.
        ASSERT_FALSE(key.isOk());
        EXPECT_EQ(key.status().kind(), jet::Status::Kind::BadValue);
        EXPECT_NE(key.status().message().find(c.named), std::string::npos)
            << key.status().message();
    }
}

// Pairs a value with a shorter one that must give the same key. Two values that differ only in the
// dropped part are therefore duplicates to an index.
TEST(IndexKeyText, DropsTrailingSpacesAndEverythingAfter255Characters) {
    const std::u16string a255(255, u'a');
    struct Case {
        const char* what;
        std::u16string value;
        // The part of the value that counts. Comparing two encoded keys, with no literal bytes,
        // keeps these cases independent of the code table.
        std::u16string sameKeyAs;
    };
    // The order of the steps matters: cut to 255 characters first, then trim, then look up codes.
    // With 254 letters followed by " b", the cut leaves the space last and the trim removes it.
    // Trimming first would keep that space. U+4E00 in position 256 is no error, because it is gone
    // before the lookup.
    const Case cases[] = {
        {"trailing spaces", u"abc   ", u"abc"},
        {"only spaces", u"   ", u""},
        {"a 256th character", a255 + u"b", a255},
        {"unknown characters past 255", a255 + u"\u4e00", a255},
        // The space becomes trailing only once the value is cut to 255 characters.
        {"space at 255", std::u16string(254, u'a') + u" b", std::u16string(254, u'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toHex(textKey(c.value)), toHex(textKey(c.sameKeyAs)));
        // Descending keys are checked as well, since the trimming must not depend on the
        // direction.
        EXPECT_EQ(toHex(textKey(c.value, false)), toHex(textKey(c.sameKeyAs, false)));
    }
    // Leading and inner spaces are kept, and the 255th character still counts.
    EXPECT_NE(textKey(u" abc"), textKey(u"abc"));
    // Two inner spaces must differ from one: runs of spaces are not merged.
    EXPECT_NE(textKey(u"a  b"), textKey(u"a b"));
    // Without this check, an encoder that cut one character too early would still pass the cases
    // above.
    EXPECT_NE(textKey(a255), textKey(std::u16string(254, u'a')));
}

// Words in General order; the words of one group have the same key.
TEST(IndexKeyText, ByteOrderOfKeysIsTheGeneralOrder) {
    // The outer order is the sort order being tested, so a new word has to go into its exact
    // place. Words with equal keys share an inner list: "Strasse" and "Straße" belong together,
    // whereas "Muller" and "Müller" need neighbouring groups.
    const std::vector<std::vector<std::u16string>> groups = {
        {u""},
        {u"2024"},
        {u"abc", u"ABC", u"aBc"},
        {u"Abend"},
        {u"Arger"},
        {u"\u00c4rger", u"\u00e4rger"},
        {u"Argus"},
        {u"email", u"EMAIL"},
        {u"e-mail"},
        {u"Mueller"},
        {u"Muller"},
        {u"M\u00fcller", u"M\u00dcLLER"},
        {u"Mumm"},
        {u"Ol"},
        {u"\u00d6l", u"\u00f6l"},
        {u"Olm"},
        {u"ONeil", u"oneil"},
        {u"O'Neil", u"o'neil"},
        {u"Oneill"},
        {u"Strasse", u"Stra\u00dfe", u"STRASSE"},
        {u"Stra\u00dfen"},
        {u"Zoo"},
    };
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        // Starts empty for each direction, so the last group of one pass is not compared with the
        // first of the next.
        Bytes previous;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // One word stands for its group in the order check, which is enough because the others
            // are required to have the same key.
            const Bytes first = textKey(groups[g].front(), ascending);
            for (const std::u16string& word : groups[g])
                EXPECT_EQ(toHex(textKey(word, ascending)), toHex(first))
                    << "same key as the first of group " << g;
            if (g > 0) {
                // Descending keys must compare the other way round, also where one word begins
                // another. After the shared letters, ascending "Ol" continues with 01 and "Olm"
                // with 60, the code of m. Inverted these are fe and 9f, so "Ol" becomes the larger
                // key.
                if (ascending)
                    EXPECT_LT(previous, first) << "group " << g << " sorts after group " << g - 1;
                else
                    EXPECT_GT(previous, first) << "group " << g << " sorts before group " << g - 1;
            }
            // Comparing neighbours is sufficient: byte order is transitive, so each group is then
            // in order against those further away too.
            previous = first;
        }
    }
}

// Segments follow each other without a separator or a count, so a multi-column key sorts by its
// first column, then by the next. Each column brings its own direction.
TEST(IndexKey, ConcatenatesTheSegmentsOfAllColumns) {
    // The shape of MSysObjects' ParentIdName index: (Long, Text).
    const std::vector<jet::KeyColumn> parentIdName = {{ColumnType::Long, true},
                                                      {ColumnType::Text, true}};
    // 0x0F000000 has its sign bit flipped and appears as 8f 00 00 00 after the start byte; the
    // segment for the text begins right behind it.
    const auto key = jet::encodeKey(parentIdName, {number(0x0F000000), text(u"Tables")});
    ASSERT_TRUE(key.isOk()) << key.status().message();
    EXPECT_EQ(toHex(*key), toHex(hex("7f 8f 00 00 00 7f 6d 4a 4c 5e 51 6b 01 00")));

    // Mixes directions within one key and puts a NULL first. The ascending NULL takes the single
    // byte 00, and the descending 2 follows as 80 7f ff ff fd, the inverse of 80 00 00 02 behind
    // its start byte.
    const std::vector<jet::KeyColumn> textThenLongDesc = {{ColumnType::Text, true},
                                                          {ColumnType::Long, false}};
    const auto withNull = jet::encodeKey(textThenLongDesc, {jet::Null{}, number(2)});
    ASSERT_TRUE(withNull.isOk()) << withNull.status().message();
    EXPECT_EQ(toHex(*withNull), toHex(hex("00 80 7f ff ff fd")));

    // U+0416 has no known code. The first column alone could be encoded, yet the result is an
    // error and not a partial key.
    const auto refused = jet::encodeKey(parentIdName, {number(1), text(u"\u0416")});
    EXPECT_EQ(refused.status().kind(), jet::Status::Kind::BadValue);
    // The number of values has to match the number of columns. A missing value is not read as
    // NULL, so callers of encodeKey must pass Null explicitly.
    const auto tooFew = jet::encodeKey(parentIdName, {number(1)});
    EXPECT_EQ(tooFew.status().kind(), jet::Status::Kind::BadValue);
}

} // namespace
