#pragma once

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>

namespace ui {

// A push button with the soft gradient faces of the visual style and a glow while the mouse is
// over it. With a drop-down menu it grows an arrow part: a press on the arrow (or anywhere, when
// the button is not split) drops the menu down from the button's bottom-left corner.
class GlowButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit GlowButton(QWidget* parent = nullptr);
    explicit GlowButton(const QString& text, QWidget* parent = nullptr);

    // Borrowed; the menu usually belongs to the window.
    void setDropDownMenu(QMenu* menu);
    QMenu* dropDownMenu() const { return menu_; }
    // Split (the default): the arrow part opens the menu and the rest clicks. Not split: the
    // whole button opens the menu.
    void setDropDownSplit(bool split);
    bool dropDownSplit() const { return split_; }

    // Where the menu opens, in screen coordinates: the button's bottom-left corner.
    QPoint dropDownPosition() const;
    // Opens the drop-down menu there and returns at once; the menu's actions report the choice.
    void dropDown();
    bool isDroppedDown() const { return droppedDown_; }

    // The arrow part within the button; empty without a menu.
    QRect arrowRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void initialise();

    QPointer<QMenu> menu_;
    bool split_ = true;
    bool hovered_ = false;
    bool droppedDown_ = false;
};

} // namespace ui
