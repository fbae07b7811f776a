#pragma once

#include "db/colour_text.h"
#include "db/jet/status.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavorin::admin {

// "Anwesend" and "Abwesend", the default states every board falls back to, cannot be deleted.
bool isProtectedStatusType(std::int32_t id);

// The employees whose Status names the status type `id`. Deleting a type they hold would leave
// them with a status that no longer exists, which the board shows as the first one.
QString statusHoldersStatement(std::int32_t id);

// A picker's colour as a stored colour value: no colour (invalid) is clNone, any other the
// red-green-blue value in the $00BBGGRR layout.
ColourValue colourValueOf(const QColor& colour);
// What to paint for a stored colour value; invalid (no colour) for clNone and clDefault.
QColor paintedColourOf(ColourValue value);

// A row's colour text as a picker receives it: an empty text is no colour and is not converted;
// anything else is converted, and a text that is no colour is the conversion error.
jet::Result<std::optional<ColourValue>> colourOfText(const QString& text);

// The colour text Save writes for one picker. A colour the row held is written back as it was
// unless the user picked another: a system colour or clDefault has no red-green-blue form of its
// own, and turning it into one on an unchanged save would change the row.
QString colourTextToStore(std::optional<ColourValue> loaded, bool picked, const QColor& shown);

// How the list's swatch cell of a row is painted: a gradient when Farbebis holds a text, else a
// flat Farbe when that holds one, else the grid's own colours.
struct Swatch {
    enum class Fill { GridColours, Solid, Gradient };
    Fill fill = Fill::GridColours;
    ColourValue from = clNone;
    ColourValue to = clNone;
    bool operator==(const Swatch&) const = default;
};
jet::Result<Swatch> swatchFor(const QString& farbe, const QString& farbebis);

} // namespace tavorin::admin
