#pragma once

#include "ui/glow_button.h"

#include <QColor>
#include <QList>

#include <functional>

namespace ui {

// The 40 fixed colours of the picker's palette, row by row (8 columns, 5 rows): the classic
// Office set, from black and the dark shades in the first row to white in the last.
const QList<QColor>& officePaletteColours();
inline constexpr int kPaletteColumns = 8;

// The picker's hint for a colour: "RGB(255, 128, 0)" (red, green, blue in decimal), or
// "Automatic" for no colour.
QString rgbHint(const QColor& colour);

// A small drop-down button that shows the chosen colour. Its pop-up offers "Automatic" (no
// colour, an invalid QColor: stored as clNone), the 40 palette colours and "More Colors..." for
// any other colour. The chosen colour's RGB value is the hint.
class ColorPicker : public GlowButton {
    Q_OBJECT

public:
    // Asks for any colour, starting from initial; returns an invalid colour when cancelled.
    using MoreColoursChooser = std::function<QColor(QWidget* parent, const QColor& initial)>;

    explicit ColorPicker(QWidget* parent = nullptr);
    ~ColorPicker() override;

    // The colour held; invalid for no colour.
    QColor color() const { return colour_; }
    bool hasColour() const { return colour_.isValid(); }
    // Sets the colour without emitting colorSelected (as when a dialog loads a stored row).
    void setColor(const QColor& colour);
    void setNoColour() { setColor(QColor()); }

    // Replaces the full colour dialog behind "More Colors..." (tests answer it this way).
    void setMoreColoursChooser(MoreColoursChooser chooser);

    // Drops the pop-up down below the picker and returns at once.
    void showPopup();
    void hidePopup();
    QWidget* popup() const;

    QSize sizeHint() const override { return {23, 22}; }

signals:
    // The user chose a colour (invalid for "Automatic"); not emitted by setColor().
    void colorSelected(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Popup;
    void choose(const QColor& colour);
    void chooseMoreColours();

    QColor colour_;
    MoreColoursChooser chooser_;
    Popup* popup_ = nullptr; // child of the picker, made on first use
};

} // namespace ui
