#pragma once

#include <QColor>
#include <QString>

namespace ui {

// The visual styles by the number under which they are stored (column `Style` of `Mitarbeiter`,
// registry value `Style`). The numbers are the ordinals of the component pack's enumeration, so
// stored values keep their meaning; 7, 8 and 12 are valid although the settings list offers none.
enum TTMSStyle : int {
    tsOffice2003Blue = 0,
    tsOffice2003Silver = 1,
    tsOffice2003Olive = 2,
    tsOffice2003Classic = 3,
    tsOffice2007Luna = 4,
    tsOffice2007Obsidian = 5,
    tsWindowsXP = 6,
    tsWhidbey = 7,
    tsCustom = 8,
    tsOffice2007Silver = 9,
    tsWindowsVista = 10,
    tsWindows7 = 11,
    tsTerminal = 12,
    tsOffice2010Blue = 13,
    tsOffice2010Silver = 14,
    tsOffice2010Black = 15,
};

inline constexpr int kFirstStyleNumber = tsOffice2003Blue;
inline constexpr int kLastStyleNumber = tsOffice2010Black;
// What a missing or unknown style number stands for; the same default as the registry's.
inline constexpr int kDefaultStyleNumber = tsOffice2010Black;

// Fill, border and text of one kind of panel. A colorTo equal to color paints flat.
struct PanelColours {
    QColor color;
    QColor colorTo;
    QColor border;
    QColor text;
};

// Gradient faces of a button in its three states, with its border and text.
struct ButtonColours {
    QColor face;
    QColor faceTo;
    QColor hover;
    QColor hoverTo;
    QColor down;
    QColor downTo;
    QColor border;
    QColor hoverBorder;
    QColor text;
    // Glass faces (Office 2007, Vista, 7): a brighter upper half over a deeper lower half.
    bool glossy = false;
};

struct MenuColours {
    QColor background;
    QColor text;
    QColor highlight;
    QColor highlightText;
    QColor border;
    QColor separator;
};

// Everything one visual style decides: dialogs and windows, the header bar `headerBar`, the panels
// of the shared panel styler (board name panels, own name panel), buttons and menus.
struct StylePalette {
    int styleNumber = kDefaultStyleNumber;
    QString name; // the look's own name, for the developer; the settings list has its own texts

    QColor window;
    QColor windowText;
    QColor base; // edits, lists and grids
    QColor baseText;
    QColor highlight;
    QColor highlightText;
    QColor toolTip;
    QColor toolTipText;

    PanelColours headerBar;
    PanelColours panel;
    PanelColours background; // the board area behind the panels
    ButtonColours button;
    MenuColours menu;
};

// The style number that a stored value stands for: 0 to 15 as they are, anything else the
// default, so that a damaged setting still gives a complete look.
int normalisedStyleNumber(int styleNumber);

// The palette of a style; numbers outside 0 to 15 give that of kDefaultStyleNumber.
StylePalette stylePalette(int styleNumber);

// WCAG relative luminance (0 black to 1 white) and the contrast ratio of two colours (1 to 21).
double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& first, const QColor& second);

// The colour a share `amount` (0 to 1) of the way from `from` to `to`, channel by channel.
QColor blendColours(const QColor& from, const QColor& to, double amount);

} // namespace ui
