#include "db/colour_text.h"

#include <array>
#include <limits>

namespace tavorin {

namespace {

constexpr ColourValue systemColour(std::uint32_t number) {
    return systemColourBase + number;
}

// Order matters for writing: the first identifier with a matching value wins.
constexpr std::array<ColourIdentifier, 52> identifiers{{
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
    {"clActiveBorder", systemColour(10)},
    {"clActiveCaption", systemColour(2)},
    {"clAppWorkSpace", systemColour(12)},
    {"clBackground", systemColour(1)},
    {"clBtnFace", systemColour(15)},
    {"clBtnHighlight", systemColour(20)},
    {"clBtnShadow", systemColour(16)},
    {"clBtnText", systemColour(18)},
    {"clCaptionText", systemColour(9)},
    {"clDefault", clDefault},
    {"clGradientActiveCaption", systemColour(27)},
    {"clGradientInactiveCaption", systemColour(28)},
    {"clGrayText", systemColour(17)},
    {"clHighlight", systemColour(13)},
    {"clHighlightText", systemColour(14)},
    {"clHotLight", systemColour(26)},
    {"clInactiveBorder", systemColour(11)},
    {"clInactiveCaption", systemColour(3)},
    {"clInactiveCaptionText", systemColour(19)},
    {"clInfoBk", systemColour(24)},
    {"clInfoText", systemColour(23)},
    {"clMenu", systemColour(4)},
    {"clMenuBar", systemColour(30)},
    {"clMenuHighlight", systemColour(29)},
    {"clMenuText", systemColour(7)},
    {"clNone", clNone},
    {"clScrollBar", systemColour(0)},
    {"cl3DDkShadow", systemColour(21)},
    {"cl3DLight", systemColour(22)},
    {"clWindow", systemColour(5)},
    {"clWindowFrame", systemColour(6)},
    {"clWindowText", systemColour(8)},
}};

// Windows' default values of the system colours, by number; 25 is unused and reads as black,
// as does any number beyond the table.
constexpr std::array<Rgb, 31> systemColourDefaults{{
    {200, 200, 200}, // 0 scroll bar
    {0, 0, 0},       // 1 desktop background
    {153, 180, 209}, // 2 active caption
    {191, 205, 219}, // 3 inactive caption
    {240, 240, 240}, // 4 menu
    {255, 255, 255}, // 5 window
    {100, 100, 100}, // 6 window frame
    {0, 0, 0},       // 7 menu text
    {0, 0, 0},       // 8 window text
    {0, 0, 0},       // 9 caption text
    {180, 180, 180}, // 10 active border
    {244, 247, 252}, // 11 inactive border
    {171, 171, 171}, // 12 application workspace
    {0, 120, 215},   // 13 highlight
    {255, 255, 255}, // 14 highlight text
    {240, 240, 240}, // 15 button face
    {160, 160, 160}, // 16 button shadow
    {109, 109, 109}, // 17 grey text
    {0, 0, 0},       // 18 button text
    {0, 0, 0},       // 19 inactive caption text
    {255, 255, 255}, // 20 button highlight
    {105, 105, 105}, // 21 3D dark shadow
    {227, 227, 227}, // 22 3D light
    {0, 0, 0},       // 23 info text
    {255, 255, 225}, // 24 info background
    {0, 0, 0},       // 25 unused
    {0, 102, 204},   // 26 hot-tracked item
    {185, 209, 234}, // 27 gradient of the active caption
    {215, 228, 242}, // 28 gradient of the inactive caption
    {0, 120, 215},   // 29 menu highlight
    {240, 240, 240}, // 30 menu bar
}};

// Identifiers are compared without regard to ASCII letter case only, so that no other script's
// case folding can make a text match an identifier.
bool equalsIgnoringAsciiCase(const QString& text, const char* identifier) {
    const QLatin1StringView name(identifier);
    if (text.size() != name.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t a = text.at(i).unicode();
        const auto b = static_cast<char16_t>(static_cast<unsigned char>(name.at(i).toLatin1()));
        const auto lower = [](char16_t c) {
            return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
        };
        if (lower(a) != lower(b))
            return false;
    }
    return true;
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// "$" and one or more hexadecimal digits whose value fits 32 bits.
std::optional<ColourValue> parseHex(const QString& text) {
    if (text.size() < 2 || text.at(0) != u'$')
        return std::nullopt;
    std::uint64_t value = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const int digit = hexDigit(text.at(i).unicode());
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }
    return static_cast<ColourValue>(value);
}

// An optionally signed decimal integer in the range of a signed 32-bit value; negative values are
// the system colours and special values written in decimal.
std::optional<ColourValue> parseDecimal(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // Two's complement: -16777201 is 0xFF00000F.
    return static_cast<ColourValue>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu);
}

} // namespace

std::span<const ColourIdentifier> colourIdentifiers() {
    return identifiers;
}

QString ColorToString(ColourValue colour) {
    for (const ColourIdentifier& identifier : identifiers) {
        if (identifier.value == colour)
            return QString::fromLatin1(identifier.name);
    }
    return QStringLiteral("$%1").arg(colour, 8, 16, QLatin1Char('0')).toUpper();
}

jet::Result<ColourValue> StringToColor(const QString& text) {
    for (const ColourIdentifier& identifier : identifiers) {
        if (equalsIgnoringAsciiCase(text, identifier.name))
            return identifier.value;
    }
    if (auto value = parseHex(text))
        return *value;
    if (auto value = parseDecimal(text))
        return *value;
    return jet::Status::badValue(invalidIntegerMessage(text).toStdString());
}

QString invalidIntegerMessage(const QString& text) {
    return QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text);
}

std::optional<Rgb> paintColour(ColourValue colour) {
    if (colour == clNone || colour == clDefault)
        return std::nullopt;
    // Any value with the top bit set names a system colour by its lowest byte; this also reads
    // the older 0x800000nn form.
    if ((colour & 0x80000000u) != 0) {
        const std::uint32_t number = colour & 0xFFu;
        if (number < systemColourDefaults.size())
            return systemColourDefaults[number];
        return Rgb{};
    }
    return Rgb{static_cast<std::uint8_t>(colour & 0xFFu),
               static_cast<std::uint8_t>((colour >> 8) & 0xFFu),
               static_cast<std::uint8_t>((colour >> 16) & 0xFFu)};
}

} // namespace tavorin
