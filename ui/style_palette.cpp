/*
 * Builds the colour set of each visual style and provides the colour arithmetic that goes with it.
 * stylePalette first turns an unknown number into the default and then calls one builder. A
 * builder starts from basePalette, fills the header bar, panel, background, button and menu, and
 * may then correct single colours. The palette is built anew at each call and returned by value,
 * so a caller can change its own without touching another's.
 */
#include "ui/style_palette.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// This QColor constructor ignores the top byte and makes the colour opaque, so the six-digit
// literals need no alpha in front.
QColor rgb(QRgb value) {
    return QColor(value);
}

PanelColours panelColours(QRgb color, QRgb colorTo, QRgb border, QRgb text = 0x000000) {
    // The values are matched by position, so their order has to follow the members of
    // PanelColours. Text is black unless a dark surface passes its own colour.
    return {rgb(color), rgb(colorTo), rgb(border), rgb(text)};
}

// The button and menu faces below are shared by the families of looks, as in the originals:
// the Office generations each have their own amber hover, the Windows looks their blue one.
ButtonColours buttonColours(QRgb face, QRgb faceTo, QRgb border, const ButtonColours& states) {
    // Starting from the copy carries over the hover and pressed colours and the text; only the
    // resting face and border are then replaced.
    ButtonColours colours = states;
    colours.face = rgb(face);
    colours.faceTo = rgb(faceTo);
    colours.border = rgb(border);
    return colours;
}

// Leaves the resting face and border unset. The result is a half-filled set that buttonColours has
// to complete before a button can use it.
ButtonColours buttonStates(QRgb hover, QRgb hoverTo, QRgb hoverBorder, QRgb down, QRgb downTo,
                           QRgb text = 0x000000) {
    ButtonColours colours;
    colours.hover = rgb(hover);
    colours.hoverTo = rgb(hoverTo);
    colours.hoverBorder = rgb(hoverBorder);
    colours.down = rgb(down);
    colours.downTo = rgb(downTo);
    colours.text = rgb(text);
    return colours;
}

// These sets are filled by function calls during static initialisation. A static initialiser in
// another source file that calls stylePalette could run earlier and copy colours that are not set
// yet.
const ButtonColours kOffice2003States =
    buttonStates(0xFFF4CC, 0xFFD58C, 0x000080, 0xFE914E, 0xFFD28E);
const ButtonColours kOffice2007States =
    buttonStates(0xFFFCE1, 0xFFD96B, 0xDBCE99, 0xFDAD66, 0xFB8C3C);
const ButtonColours kOffice2010States =
    buttonStates(0xFFF6D0, 0xFDE189, 0xEEC65C, 0xFCD592, 0xF8B34A);
// Both ends of each pair are equal, so hovered and pressed faces have no gradient of their own.
const ButtonColours kOfficeXpStates =
    buttonStates(0xC1D2EE, 0xC1D2EE, 0x316AC5, 0x98B5E2, 0x98B5E2);
const ButtonColours kWindowsStates = buttonStates(0xEAF6FD, 0xBEE6FD, 0x3C7FB1, 0xC4E5F6, 0x98D1EF);

MenuColours menuColours(QRgb background, QRgb highlight, QRgb border, QRgb separator,
                        QRgb highlightText = 0x000000) {
    // Matched by position to the members of MenuColours, which is not the parameter order:
    // highlightText comes before border. The second value has no parameter and is black in every
    // style.
    return {rgb(background),    rgb(0x000000), rgb(highlight),
            rgb(highlightText), rgb(border),   rgb(separator)};
}

// Fills only what the styles have in common or pass in. The header bar, panel, background, button
// and menu are left to the builder, which has to set all five; a builder that wants another
// highlight assigns it afterwards, as windows7 does.
StylePalette basePalette(int styleNumber, const char* name, QRgb window, QRgb windowText) {
    StylePalette palette;
    palette.styleNumber = styleNumber;
    palette.name = QString::fromLatin1(name);
    palette.window = rgb(window);
    palette.windowText = rgb(windowText);
    palette.base = rgb(0xFFFFFF);
    palette.baseText = rgb(0x000000);
    palette.highlight = rgb(0x316AC5);
    palette.highlightText = rgb(0xFFFFFF);
    palette.toolTip = rgb(0xFFFFE1);
    palette.toolTipText = rgb(0x000000);
    return palette;
}

StylePalette office2003Blue() {
    StylePalette p = basePalette(tsOffice2003Blue, "Office 2003 Blue", 0xD7E6FB, 0x000000);
    p.headerBar = panelColours(0xDDECFE, 0x81A9E2, 0x3B619C);
    p.panel = panelColours(0xF5F9FF, 0xC4DAFA, 0x6591CD);
    p.background = panelColours(0xE3EFFF, 0xC4DAFA, 0x6591CD);
    p.button = buttonColours(0xEEF5FF, 0xA8C8F0, 0x3B619C, kOffice2003States);
    p.menu = menuColours(0xFBFBF9, 0xFFEEC2, 0x002D96, 0x6A8CCB);
    return p;
}

StylePalette office2003Silver() {
    StylePalette p = basePalette(tsOffice2003Silver, "Office 2003 Silver", 0xE8E8EF, 0x000000);
    p.headerBar = panelColours(0xF9F9FF, 0xA5A4C0, 0x7C7C94);
    p.panel = panelColours(0xFFFFFF, 0xD7D7E5, 0x9D9DB5);
    p.background = panelColours(0xEFEFF5, 0xD7D7E5, 0x9D9DB5);
    p.button = buttonColours(0xFBFBFF, 0xC9C8DB, 0x7C7C94, kOffice2003States);
    // Replaces the navy border of the shared states. It has to follow the buttonColours
    // assignment, which overwrites the whole button.
    p.button.hoverBorder = rgb(0x4B4B6F);
    p.menu = menuColours(0xFDFDFD, 0xFFEEC2, 0x7C7C94, 0x6E6D8F);
    return p;
}

StylePalette office2003Olive() {
    StylePalette p = basePalette(tsOffice2003Olive, "Office 2003 Olive", 0xEDF1DC, 0x000000);
    p.headerBar = panelColours(0xF4F7DE, 0xB7C691, 0x758D5E);
    p.panel = panelColours(0xFAFBF2, 0xD6DFB6, 0x8CA36A);
    p.background = panelColours(0xEEF2DF, 0xD6DFB6, 0x8CA36A);
    p.button = buttonColours(0xFAFBEF, 0xC9D4A8, 0x758D5E, kOffice2003States);
    // As in the silver look, a correction after the shared states: dark green instead of navy.
    p.button.hoverBorder = rgb(0x3F5D38);
    p.menu = menuColours(0xFBFBF8, 0xFFEEC2, 0x758D5E, 0xB5C48F);
    return p;
}

StylePalette office2003Classic() {
    StylePalette p = basePalette(tsOffice2003Classic, "Office 2003 Classic", 0xD4D0C8, 0x000000);
    p.headerBar = panelColours(0xF5F4F2, 0xD4D0C8, 0x808080);
    p.panel = panelColours(0xFBFAF9, 0xE3DFD8, 0xA6A39C);
    // Two equal colours make a flat background; paintGradient then skips the gradient.
    p.background = panelColours(0xD4D0C8, 0xD4D0C8, 0x808080);
    p.button = buttonColours(0xF5F4F2, 0xD8D4CC, 0x808080, kOfficeXpStates);
    p.menu = menuColours(0xFCFCF9, 0xC1D2EE, 0x808080, 0xA6A6A6);
    return p;
}

StylePalette office2007Luna() {
    StylePalette p = basePalette(tsOffice2007Luna, "Office 2007 Luna", 0xBFDBFF, 0x10356F);
    p.headerBar = panelColours(0xE3EFFF, 0xAFD2FF, 0x6593CF);
    p.panel = panelColours(0xF0F6FE, 0xC9DEF7, 0x8DB2E3);
    p.background = panelColours(0xD5E6FB, 0xBFDBFF, 0x8DB2E3);
    p.button = buttonColours(0xEEF4FD, 0xC4DAF5, 0x8DB2E3, kOffice2007States);
    // The shared states bring black text, so the dark blue of the window text is set after them.
    p.button.text = rgb(0x10356F);
    p.menu = menuColours(0xFAFAFA, 0xFFE7A2, 0x9199A4, 0xC5C5C5);
    // The flag is part of the button, so a later assignment to p.button would lose it. It gives
    // GlowButton's face the step at mid-height.
    p.button.glossy = true;
    return p;
}

StylePalette office2007Obsidian() {
    // Window, header bar and background are dark with white text, while panels, buttons and menus
    // stay light and keep black text. A text colour therefore has to come from the same group as
    // the surface under it.
    StylePalette p = basePalette(tsOffice2007Obsidian, "Office 2007 Obsidian", 0x474C53, 0xFFFFFF);
    p.headerBar = panelColours(0x8A9099, 0x2D3137, 0x16181B, 0xFFFFFF);
    p.panel = panelColours(0xF2F4F6, 0xC8CDD3, 0x6B7179);
    p.background = panelColours(0x565C64, 0x3B4046, 0x16181B, 0xFFFFFF);
    p.button = buttonColours(0xF4F5F7, 0xC5CAD1, 0x5F656D, kOffice2007States);
    p.menu = menuColours(0xFAFAFA, 0xFFE7A2, 0x5F656D, 0xC5C5C5);
    p.button.glossy = true;
    return p;
}

StylePalette windowsXp() {
    StylePalette p = basePalette(tsWindowsXP, "Windows XP", 0xECE9D8, 0x000000);
    p.headerBar = panelColours(0x5C9DF6, 0x1E5BD4, 0x003C74, 0xFFFFFF);
    p.panel = panelColours(0xFFFFFF, 0xECE9D8, 0x7F9DB9);
    p.background = panelColours(0xECE9D8, 0xECE9D8, 0xACA899);
    p.button = buttonColours(0xFFFFFF, 0xE3E0D0, 0x003C74,
                             buttonStates(0xFFFDF5, 0xF9D78A, 0xE59700, 0xE6E4DA, 0xD6D0C5));
    // White text goes with this strong blue highlight: contrastRatio gives a little over 5 for
    // white on it and about 4 for the default black.
    p.menu = menuColours(0xFFFFFF, 0x316AC5, 0xACA899, 0xACA899, 0xFFFFFF);
    return p;
}

StylePalette whidbey() {
    StylePalette p = basePalette(tsWhidbey, "Whidbey", 0xEEEDE5, 0x000000);
    p.headerBar = panelColours(0xFAFAF6, 0xC4C3AE, 0x9C9B8F);
    p.panel = panelColours(0xFFFFFF, 0xE5E4DA, 0xA5A491);
    p.background = panelColours(0xEEEDE5, 0xDCDAD0, 0xA5A491);
    p.button = buttonColours(0xFCFCF9, 0xDAD9CC, 0x9C9B8F, kOfficeXpStates);
    p.menu = menuColours(0xFCFCF9, 0xC1D2EE, 0x8A867A, 0xC5C2B8);
    return p;
}

// The component pack leaves this one to the program; a calm slate look of its own.
StylePalette custom() {
    StylePalette p = basePalette(tsCustom, "Custom", 0xEEF2F3, 0x000000);
    p.headerBar = panelColours(0xF4F8F9, 0xB7CCD3, 0x5E7F8A);
    p.panel = panelColours(0xFFFFFF, 0xD9E5E8, 0x87A3AC);
    p.background = panelColours(0xE6EDEF, 0xD2DEE2, 0x87A3AC);
    // The pressed face starts with the colour at which the hovered face ends, 0xA9DCD4, so a press
    // darkens the button within the same hue.
    p.button = buttonColours(0xFAFCFD, 0xCDDDE2, 0x5E7F8A,
                             buttonStates(0xE8F6F4, 0xA9DCD4, 0x3A8F84, 0xA9DCD4, 0x7CC3B8));
    // Replaces the blue of basePalette; highlightText stays white, so a new value here has to be
    // dark enough for it.
    p.highlight = rgb(0x2E7268);
    p.menu = menuColours(0xFBFCFC, 0xCFE7E3, 0x5E7F8A, 0xB7CCD3);
    return p;
}

StylePalette office2007Silver() {
    StylePalette p = basePalette(tsOffice2007Silver, "Office 2007 Silver", 0xDDE0E6, 0x000000);
    p.headerBar = panelColours(0xF6F7F9, 0xC9CED6, 0xA5ACB5);
    p.panel = panelColours(0xFFFFFF, 0xDDE0E5, 0xA7ABB0);
    p.background = panelColours(0xE8EAEE, 0xD0D4DA, 0xA7ABB0);
    p.button = buttonColours(0xF9F9FA, 0xD3D6DC, 0xA5ACB5, kOffice2007States);
    p.menu = menuColours(0xFAFAFA, 0xFFE7A2, 0x9199A4, 0xC5C5C5);
    p.button.glossy = true;
    return p;
}

StylePalette windowsVista() {
    StylePalette p = basePalette(tsWindowsVista, "Windows Vista", 0xF0F0F0, 0x000000);
    // The header bar is the one dark surface of this look, so it alone passes white text.
    p.headerBar = panelColours(0x5B7A97, 0x1F3550, 0x0F1E33, 0xFFFFFF);
    p.panel = panelColours(0xFFFFFF, 0xE3E9EF, 0x8E9EAF);
    p.background = panelColours(0xF0F0F0, 0xE1E6EC, 0xA0A0A0);
    p.button = buttonColours(0xF2F2F2, 0xCFCFCF, 0x707070, kWindowsStates);
    p.highlight = rgb(0x1E6FD9);
    p.menu = menuColours(0xF0F0F0, 0xCCE8FF, 0x979797, 0xD7D7D7);
    p.button.glossy = true;
    return p;
}

StylePalette windows7() {
    StylePalette p = basePalette(tsWindows7, "Windows 7", 0xF0F0F0, 0x000000);
    p.headerBar = panelColours(0xFAFCFE, 0xD8E4F2, 0xA0AFC3);
    p.panel = panelColours(0xFFFFFF, 0xE8EEF6, 0xA0AFC3);
    p.background = panelColours(0xF0F0F0, 0xE6ECF3, 0xA0AFC3);
    p.button = buttonColours(0xF6F6F6, 0xDDDDDD, 0x707070, kWindowsStates);
    p.highlight = rgb(0x1E6FD9);
    p.menu = menuColours(0xF0F0F0, 0xD1E2F2, 0x979797, 0xE0E0E0);
    p.button.glossy = true;
    return p;
}

// Meant for touch terminals: flat faces and strong edges, no gradients.
StylePalette terminal() {
    StylePalette p = basePalette(tsTerminal, "Terminal", 0xE0E0E0, 0x000000);
    p.headerBar = panelColours(0xBDBDBD, 0xBDBDBD, 0x7A7A7A);
    p.panel = panelColours(0xF5F5F5, 0xF5F5F5, 0x8C8C8C);
    p.background = panelColours(0xD6D6D6, 0xD6D6D6, 0x8C8C8C);
    p.button = buttonColours(0xD9D9D9, 0xD9D9D9, 0x7A7A7A,
                             buttonStates(0xC4C4C4, 0xC4C4C4, 0x555555, 0xA8A8A8, 0xA8A8A8));
    p.highlight = rgb(0x555555);
    // The highlight is a dark grey, so it needs the white text given as the last argument.
    p.menu = menuColours(0xF2F2F2, 0x6A6A6A, 0x7A7A7A, 0xBDBDBD, 0xFFFFFF);
    return p;
}

StylePalette office2010Blue() {
    StylePalette p = basePalette(tsOffice2010Blue, "Office 2010 Blue", 0xCFDDEE, 0x000000);
    p.headerBar = panelColours(0xEDF2FA, 0xC5D6EB, 0x8BA0BC);
    p.panel = panelColours(0xFFFFFF, 0xDCE7F5, 0xA4B9D5);
    p.background = panelColours(0xDDE8F5, 0xC7D8ED, 0xA4B9D5);
    p.button = buttonColours(0xF7FAFD, 0xD3E0F0, 0x8BA0BC, kOffice2010States);
    p.menu = menuColours(0xFCFCFC, 0xFCE8B5, 0xA7ABB0, 0xE2E4E7);
    return p;
}

StylePalette office2010Silver() {
    StylePalette p = basePalette(tsOffice2010Silver, "Office 2010 Silver", 0xE9ECF0, 0x000000);
    p.headerBar = panelColours(0xFFFFFF, 0xDCE1E7, 0xA4ABB3);
    p.panel = panelColours(0xFFFFFF, 0xE8EBEF, 0xB1B6BD);
    p.background = panelColours(0xEEF0F3, 0xDDE1E6, 0xB1B6BD);
    p.button = buttonColours(0xFFFFFF, 0xE1E4E9, 0xA4ABB3, kOffice2010States);
    p.menu = menuColours(0xFCFCFC, 0xFCE8B5, 0xA7ABB0, 0xE2E4E7);
    return p;
}

StylePalette office2010Black() {
    // Split like the Obsidian look: white text on the dark window, header bar and background,
    // black text on the light panels, buttons and menus.
    StylePalette p = basePalette(tsOffice2010Black, "Office 2010 Black", 0x444444, 0xFFFFFF);
    p.headerBar = panelColours(0x6A6A6A, 0x2B2B2B, 0x111111, 0xFFFFFF);
    p.panel = panelColours(0xF4F4F4, 0xCDCDCD, 0x5A5A5A);
    p.background = panelColours(0x505050, 0x383838, 0x1F1F1F, 0xFFFFFF);
    p.button = buttonColours(0xF0F0F0, 0xC2C2C2, 0x555555, kOffice2010States);
    p.menu = menuColours(0xFCFCFC, 0xFCE8B5, 0x5A5A5A, 0xE2E4E7);
    return p;
}

// Turns an sRGB channel from 0 to 255 into linear light from 0 to 1. Channels 0 to 10 fall on the
// straight part, since 10 / 255 is about 0.0392; from 11 up the power curve applies. A channel of
// 128 gives about 0.216, not 0.5, which is why channels cannot simply be averaged for brightness.
double linearChannel(int channel) {
    const double value = channel / 255.0;
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

} // namespace

// Both ends of the range count as valid. A number outside it, such as one from a damaged setting,
// becomes the default instead of failing.
int normalisedStyleNumber(int styleNumber) {
    return styleNumber >= kFirstStyleNumber && styleNumber <= kLastStyleNumber
               ? styleNumber
               : kDefaultStyleNumber;
}

StylePalette stylePalette(int styleNumber) {
    switch (normalisedStyleNumber(styleNumber)) {
    case tsOffice2003Blue:
        return office2003Blue();
    case tsOffice2003Silver:
        return office2003Silver();
    case tsOffice2003Olive:
        return office2003Olive();
    case tsOffice2003Classic:
        return office2003Classic();
    case tsOffice2007Luna:
        return office2007Luna();
    case tsOffice2007Obsidian:
        return office2007Obsidian();
    case tsWindowsXP:
        return windowsXp();
    case tsWhidbey:
        return whidbey();
    case tsCustom:
        return custom();
    case tsOffice2007Silver:
        return office2007Silver();
    case tsWindowsVista:
        return windowsVista();
    case tsWindows7:
        return windows7();
    case tsTerminal:
        return terminal();
    case tsOffice2010Blue:
        return office2010Blue();
    case tsOffice2010Silver:
        return office2010Silver();
    // Serves Office 2010 Black, which has no case of its own, and gives every path a return value.
    // A number added to the valid range without a case would also end here and show the black
    // look.
    default:
        return office2010Black();
    }
}

double relativeLuminance(const QColor& colour) {
    // Converts first, so that a colour given in another model, such as HSV, is measured by its
    // red, green and blue. Alpha plays no part. The weights add up to 1, so black gives 0 and
    // white gives 1.
    const QColor rgbColour = colour.toRgb();
    return 0.2126 * linearChannel(rgbColour.red()) + 0.7152 * linearChannel(rgbColour.green()) +
           0.0722 * linearChannel(rgbColour.blue());
}

double contrastRatio(const QColor& first, const QColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Putting the lighter colour on top makes the order of the arguments irrelevant and the result
    // at least 1. White and black give 1.05 / 0.05 = 21, the largest value; the 0.05 also keeps
    // black from causing a division by zero.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Moves each channel, alpha included, the given share of the way: 0 gives `from`, 1 gives `to`,
// and 200 towards 100 at 0.25 gives 175. Clamping the amount keeps the channels between the two
// inputs and so within 0 to 255, which the QColor constructor requires.
QColor blendColours(const QColor& from, const QColor& to, double amount) {
    const double t = std::clamp(amount, 0.0, 1.0);
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    // Rounds to the nearest value; a plain cast would cut the fraction off and make blends
    // slightly too dark.
    const auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

} // namespace ui
