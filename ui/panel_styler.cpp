/*
 * Holds one shared look and emits lookChanged from every method that alters it. The constructor
 * loads the default font and the default style's colours, so a styler can be used before any
 * palette is applied.
 */
#include "ui/panel_styler.h"

namespace ui {

PanelStyler::PanelStyler(Role role, QObject* parent) : QObject(parent), role_(role) {
    look_.font = defaultFont();
    applyPalette(stylePalette(kDefaultStyleNumber));
}

void PanelStyler::applyPalette(const StylePalette& palette) {
    const PanelColours& colours = role_ == Role::HeaderBar    ? palette.headerBar
                                  : role_ == Role::Background ? palette.background
                                                              : palette.panel;
    look_.color = colours.color;
    look_.colorTo = colours.colorTo;
    look_.borderColor = colours.border;
    look_.textColor = colours.text;
    emit lookChanged();
}

void PanelStyler::setBorderWidth(int width) {
    // A negative width is stored as 0, so -3 gives no border.
    look_.borderWidth = width < 0 ? 0 : width;
    emit lookChanged();
}

void PanelStyler::setFont(const QFont& font) {
    look_.font = font;
    emit lookChanged();
}

void PanelStyler::setDirection(GradientDirection direction) {
    look_.direction = direction;
    emit lookChanged();
}

QStringList tahomaStandIns() {
    return {QStringLiteral("Carlito"), QStringLiteral("DejaVu Sans Condensed"),
            QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Nimbus Sans Narrow")};
}

QFont PanelStyler::defaultFont() {
    // Tahoma is not on every system; the stand-ins are no wider and no higher.
    QFont font;
    // The order is the preference: Qt takes the first family it can find, and the generic Sans
    // Serif ends the list.
    font.setFamilies(QStringList{QStringLiteral("Tahoma")} + tahomaStandIns() +
                     QStringList{QStringLiteral("Sans Serif")});
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace ui
