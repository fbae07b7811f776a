#pragma once

#include "ui/style_palette.h"

#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>

class QWidget;

namespace ui {

class PanelStyler;

// Gives every window one visual style: the application palette (for dialogs, edits, lists and
// menus), the panel stylers that the styled panels follow, and the faces that glow buttons and
// other stand-ins read through paletteFor(). A window marked with keepOwnLook() keeps its look
// with everything inside it, whatever style is applied later (the About dialog keeps Windows 7).
class AppStyler : public QObject {
    Q_OBJECT

public:
    explicit AppStyler(QObject* parent = nullptr);

    // Borrowed; each styler follows the styles applied from now on, starting with the current.
    void addPanelStyler(PanelStyler* styler);

    // Applies a style number; a number outside 0 to 15 applies kDefaultStyleNumber (15).
    void apply(int styleNumber);
    // The style in force through this styler: the number actually applied, after the fall-back.
    int styleNumber() const { return styleNumber_; }

    // The palette in force for the whole application (that of the last apply(), from any
    // styler; style 15 before the first).
    static const StylePalette& currentPalette();
    // The palette that governs widget: that of the nearest window marked with keepOwnLook(),
    // else the current one.
    static const StylePalette& paletteFor(const QWidget* widget);
    // Marks window (and so everything inside it) to keep the look of styleNumber.
    static void keepOwnLook(QWidget* window, int styleNumber = tsWindows7);
    static bool keepsOwnLook(const QWidget* window);

    // The Qt palette that carries a style palette's colours for the standard widgets.
    static QPalette toQPalette(const StylePalette& palette);
    static QPalette toMenuPalette(const StylePalette& palette);

signals:
    void styleApplied(int styleNumber);

private:
    QList<QPointer<PanelStyler>> panelStylers_;
    int styleNumber_ = kDefaultStyleNumber;
};

} // namespace ui
