#include "admin/status_type_rules.h"

namespace tavorin::admin {

QString statusHoldersStatement(std::int32_t id) {
    return QStringLiteral("Select * From Mitarbeiter where Status=") + QString::number(id);
}

bool isProtectedStatusType(std::int32_t id) {
    return id == 1 || id == 2;
}

ColourValue colourValueOf(const QColor& colour) {
    if (!colour.isValid())
        return clNone;
    const QColor rgb = colour.toRgb();
    return static_cast<ColourValue>(rgb.red()) | (static_cast<ColourValue>(rgb.green()) << 8) |
           (static_cast<ColourValue>(rgb.blue()) << 16);
}

QColor paintedColourOf(ColourValue value) {
    const std::optional<Rgb> rgb = paintColour(value);
    if (!rgb)
        return {};
    return QColor(rgb->red, rgb->green, rgb->blue);
}

jet::Result<std::optional<ColourValue>> colourOfText(const QString& text) {
    if (text.isEmpty())
        return std::optional<ColourValue>{};
    auto value = StringToColor(text);
    if (!value)
        return value.status();
    return std::optional<ColourValue>{*value};
}

QString colourTextToStore(std::optional<ColourValue> loaded, bool picked, const QColor& shown) {
    if (!picked && loaded)
        return ColorToString(*loaded);
    return ColorToString(colourValueOf(shown));
}

jet::Result<Swatch> swatchFor(const QString& farbe, const QString& farbebis) {
    auto from = colourOfText(farbe);
    if (!farbebis.isEmpty()) {
        if (!from)
            return from.status();
        auto to = colourOfText(farbebis);
        if (!to)
            return to.status();
        return Swatch{Swatch::Fill::Gradient, from->value_or(clNone), to->value_or(clNone)};
    }
    if (!farbe.isEmpty()) {
        if (!from)
            return from.status();
        return Swatch{Swatch::Fill::Solid, from->value_or(clNone), from->value_or(clNone)};
    }
    return Swatch{};
}

} // namespace tavorin::admin
