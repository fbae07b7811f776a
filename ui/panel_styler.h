#pragma once

#include "ui/gradient.h"
#include "ui/style_palette.h"

#include <QFont>
#include <QObject>
#include <QStringList>

namespace ui {

// The free fonts that stand in for Tahoma where it is missing, best first: as high as Tahoma at
// 8 point and no wider, so the designed texts fit their designed widths.
QStringList tahomaStandIns();

// What a styled panel takes from its styler when its own properties are not set.
struct PanelLook {
    QColor color;
    QColor colorTo;
    QColor borderColor;
    QColor textColor;
    QFont font;
    int borderWidth = 1;
    GradientDirection direction = GradientDirection::Vertical;
};

// One look shared by many panels (the board's name panels and the own name panel share one, the
// header bar has its own). The application styler keeps it in step with the visual style; the
// panels repaint when it changes. Panels only borrow it: it must outlive them or be destroyed
// with them (a QObject parent of both does).
class PanelStyler : public QObject {
    Q_OBJECT

public:
    // Which part of a style palette this styler follows.
    enum class Role { Panel, HeaderBar, Background };

    explicit PanelStyler(Role role = Role::Panel, QObject* parent = nullptr);

    Role role() const { return role_; }
    const PanelLook& look() const { return look_; }

    // Takes the colours of its role from the palette; font and border width stay.
    void applyPalette(const StylePalette& palette);

    void setBorderWidth(int width);
    void setFont(const QFont& font);
    void setDirection(GradientDirection direction);

    // Tahoma, 11 pixels high, regular: the look of the name panels' text.
    static QFont defaultFont();

signals:
    void lookChanged();

private:
    Role role_;
    PanelLook look_;
};

} // namespace ui
