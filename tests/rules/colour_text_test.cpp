/*
 * Checks how colour values turn into text and back, and which RGB a value is painted with. One
 * table pairs identifiers with values: the first test compares it with the library's own list, the
 * second sends each entry through ColorToString and StringToColor. The others cover values without
 * an identifier, further spellings that can be read, text that is refused, and paintColour. What
 * StringToColor returns holds either a value or a status, so isOk() is asserted before either is
 * taken out.
 */
#include "db/colour_text.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using tavorin::ColourValue;

// The lowest byte of a value is red, then come green and blue: clRed is 0x000000FF and clBlue
// 0x00FF0000.
struct NamedColour {
    const char* name;
    ColourValue value;
};

// The identifiers in their search order with their values, system colours as 0xFF000000 + number.
const NamedColour namedColours[] = {
    {"clBlack", 0x00000000},
    {"clMaroon", 0x00000080},
    {"clGreen", 0x00008000},
    {"clOlive", 0x00008080},
    {"clNavy", 0x00800000},
    {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},
    {"clGray", 0x00808080},
    {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF},
    {"clLime", 0x0000FF00},
    {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},
    {"clFuchsia", 0x00FF00FF},
    {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF},
    {"clMoneyGreen", 0x00C0DCC0},
    {"clSkyBlue", 0x00F0CAA6},
    {"clCream", 0x00F0FBFF},
    {"clMedGray", 0x00A4A0A0},
    {"clActiveBorder", 0xFF00000A},
    {"clActiveCaption", 0xFF000002},
    {"clAppWorkSpace", 0xFF00000C},
    {"clBackground", 0xFF000001},
    {"clBtnFace", 0xFF00000F},
    {"clBtnHighlight", 0xFF000014},
    {"clBtnShadow", 0xFF000010},
    {"clBtnText", 0xFF000012},
    {"clCaptionText", 0xFF000009},
    {"clDefault", 0x20000000},
    {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C},
    {"clGrayText", 0xFF000011},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clHotLight", 0xFF00001A},
    {"clInactiveBorder", 0xFF00000B},
    {"clInactiveCaption", 0xFF000003},
    {"clInactiveCaptionText", 0xFF000013},
    {"clInfoBk", 0xFF000018},
    {"clInfoText", 0xFF000017},
    {"clMenu", 0xFF000004},
    {"clMenuBar", 0xFF00001E},
    {"clMenuHighlight", 0xFF00001D},
    {"clMenuText", 0xFF000007},
    {"clNone", 0x1FFFFFFF},
    {"clScrollBar", 0xFF000000},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clWindowText", 0xFF000008},
};

TEST(ColourText, IdentifiersInSearchOrder) {
    const auto identifiers = tavorin::colourIdentifiers();
    // Must stop the test on a mismatch, since the loop uses one index for both lists and a longer
    // identifier list would read past the end of the table.
    ASSERT_EQ(identifiers.size(), std::size(namedColours));
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        EXPECT_STREQ(identifiers[i].name, namedColours[i].name);
        EXPECT_EQ(identifiers[i].value, namedColours[i].value) << namedColours[i].name;
    }
}

// This also needs the values in the table to be distinct: if two names shared one, ColorToString
// could return only one of them and the other would fail. clBlack and clScrollBar differ in the
// top byte alone.
TEST(ColourText, EveryIdentifierRoundTrips) {
    for (const NamedColour& c : namedColours) {
        EXPECT_EQ(tavorin::ColorToString(c.value), QLatin1String(c.name));
        const auto read = tavorin::StringToColor(QLatin1String(c.name));
        ASSERT_TRUE(read.isOk()) << c.name;
        EXPECT_EQ(*read, c.value) << c.name;
    }
}

// An identifier needs the whole 32-bit value to match. 0x00000001 lacks the top byte of
// clBackground (0xFF000001), and 0x80000005 has the number of clWindow under another top byte, so
// both come out as digits.
TEST(ColourText, ValuesWithoutIdentifierAreWrittenAsEightHexDigits) {
    const struct {
        ColourValue value;
        const char* text;
    } cases[] = {
        {0x00FF8000, "$00FF8000"}, // red 0, green 128, blue 255
        {0x00000001, "$00000001"}, {0x00ABCDEF, "$00ABCDEF"},
        {0xFF00001F, "$FF00001F"}, // a system colour number without identifier
        {0x80000005, "$80000005"}, {0xFFFFFFFF, "$FFFFFFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavorin::ColorToString(c.value), QLatin1String(c.text));
        const auto read = tavorin::StringToColor(QLatin1String(c.text));
        ASSERT_TRUE(read.isOk()) << c.text;
        EXPECT_EQ(*read, c.value) << c.text;
    }
}

// Decimals are read as signed 32-bit numbers and kept as their bit pattern: -16777201 is 2^32 -
// 16777201 = 4278190095, which is 0xFF00000F. Leading zeros after $ do not count towards overflow,
// so eleven digits ending in FF still give 255.
TEST(ColourText, ReadsNumbersAndIdentifiersInAnyCase) {
    const struct {
        const char* text;
        ColourValue value;
    } cases[] = {
        {"CLRED", 0x000000FF},        {"clred", 0x000000FF},
        {"ClMoneyGREEN", 0x00C0DCC0}, {"CL3DDKSHADOW", 0xFF000015},
        {"clnone", 0x1FFFFFFF},       {"$ff", 0x000000FF},
        {"$00ff8000", 0x00FF8000},    {"$000000000FF", 0x000000FF},
        {"255", 0x000000FF},          {"0", 0x00000000},
        {"+16744448", 0x00FF8000},    {"-16777201", 0xFF00000F}, // clBtnFace as a signed decimal
        {"2147483647", 0x7FFFFFFF},   {"-2147483648", 0x80000000},
    };
    for (const auto& c : cases) {
        const auto read = tavorin::StringToColor(QLatin1String(c.text));
        ASSERT_TRUE(read.isOk()) << c.text;
        EXPECT_EQ(*read, c.value) << c.text;
    }
}

TEST(ColourText, OtherTextIsAnErrorNamingTheText) {
    // UTF-16 literals, because the full-width digits in the last case do not exist in Latin-1.
    // 2147483648 is refused as one above the signed maximum, although the same bits can be read
    // from -2147483648. Blanks are not trimmed, and a sign before $ is not accepted.
    const char16_t* cases[] = {
        u"",     u"red",        u"clRedd", u"cl Red", u"$",          u"$G0",
        u"0x10", u" 12",        u"12 ",    u"1.5",    u"2147483648", u"-2147483649",
        u"-",    u"$100000000", u"-$FF",   u"clRöd",  u"１２",
    };
    for (const char16_t* text : cases) {
        const QString input = QString::fromUtf16(text);
        const auto read = tavorin::StringToColor(input);
        ASSERT_FALSE(read.isOk()) << input.toStdString();
        EXPECT_EQ(read.status().kind(), jet::Status::Kind::BadValue);
        EXPECT_EQ(QString::fromStdString(read.status().message()),
                  QStringLiteral("'") + input + QStringLiteral("' ist kein gültiger Integerwert"));
    }
}

// Rgb lists red first, the reverse of the hex digits: 0x00FF8000 becomes 0, 128, 255. An unknown
// system number still paints black, while nullopt means that there is no colour to paint.
TEST(ColourText, PaintColour) {
    using tavorin::Rgb;
    const struct {
        ColourValue value;
        std::optional<Rgb> rgb;
    } cases[] = {
        {0x000000FF, Rgb{255, 0, 0}},     {0x00FF8000, Rgb{0, 128, 255}},
        {0x00C0DCC0, Rgb{192, 220, 192}}, {0xFF00000F, Rgb{240, 240, 240}}, // clBtnFace
        {0xFF000005, Rgb{255, 255, 255}},                                   // clWindow
        {0xFF000008, Rgb{0, 0, 0}},                                         // clWindowText
        {0x8000000F, Rgb{240, 240, 240}}, // older system colour form
        {0xFF000063, Rgb{0, 0, 0}},       // no such system colour
        {0x02FF0000, Rgb{0, 0, 255}},     // palette-relative colours paint their RGB part
        {0x1FFFFFFF, std::nullopt},       // clNone
        {0x20000000, std::nullopt},       // clDefault
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavorin::paintColour(c.value), c.rgb) << std::hex << c.value;
}

} // namespace
