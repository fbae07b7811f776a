#pragma once

#include "db/jet/status.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace tavorin {

// A colour in the layout the stored colour texts use: 0x00BBGGRR for a red-green-blue colour,
// 0xFF0000nn for Windows system colour number nn, and two special values.
using ColourValue = std::uint32_t;

inline constexpr ColourValue clNone = 0x1FFFFFFF;
inline constexpr ColourValue clDefault = 0x20000000;
inline constexpr ColourValue systemColourBase = 0xFF000000;

struct ColourIdentifier {
    const char* name;
    ColourValue value;
};

// The 52 identifiers a colour text may hold, in the order in which writing searches them.
std::span<const ColourIdentifier> colourIdentifiers();

// The text stored in Farbe and Farbebis: the first identifier whose value matches, else "$" and
// eight upper-case hexadecimal digits.
QString ColorToString(ColourValue colour);

// Reads a stored colour text: an identifier (letter case ignored), a decimal integer, or "$"
// followed by hexadecimal digits. Anything else is a BadValue whose message is the conversion
// error the user is shown, naming the text (invalidIntegerMessage).
jet::Result<ColourValue> StringToColor(const QString& text);

// The conversion error for a text that is no integer: "'<text>' ist kein gültiger Integerwert".
QString invalidIntegerMessage(const QString& text);

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// The colour to paint with. System colours come from a fixed table of Windows defaults (the
// program does not follow the desktop's scheme). clNone and clDefault give nothing: the widget
// keeps its own colour.
std::optional<Rgb> paintColour(ColourValue colour);

} // namespace tavorin
