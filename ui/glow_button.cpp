/*
 * Paints a push button by hand and gives it an optional drop-down menu. Mouse presses, keys and
 * the clicked signal all lead to dropDown, which marks the button as dropped down and pops the
 * menu up without waiting; the menu's aboutToHide clears the mark. Painting combines that mark
 * with the hover, pressed and checked states to pick the colours. The arrow rectangle serves both
 * painting and hit testing, so the two agree.
 */
#include "ui/glow_button.h"

#include "ui/app_styler.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>

#include <algorithm>

namespace ui {

namespace {

constexpr int kArrowWidth = 14;
constexpr qreal kCornerRadius = 2.5;

void drawArrow(QPainter& painter, const QRect& area, const QColor& colour) {
    const QPointF centre = QRectF(area).center();
    QPainterPath arrow;
    arrow.moveTo(centre.x() - 3.5, centre.y() - 1.5);
    arrow.lineTo(centre.x() + 3.5, centre.y() - 1.5);
    arrow.lineTo(centre.x(), centre.y() + 2.0);
    arrow.closeSubpath();
    painter.fillPath(arrow, colour);
}

} // namespace

GlowButton::GlowButton(QWidget* parent) : QAbstractButton(parent) {
    initialise();
}

GlowButton::GlowButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    initialise();
}

void GlowButton::initialise() {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Keyboard clicks of an unsplit drop-down button open its menu like a mouse press.
        if (menu_ && !split_) {
            dropDown();
        }
    });
}

void GlowButton::setDropDownMenu(QMenu* menu) {
    // The menu is borrowed and may live on after being replaced. Without this cut, the old menu's
    // hiding would clear the mark while the new one is open.
    if (menu_) {
        disconnect(menu_, nullptr, this, nullptr);
    }
    menu_ = menu;
    droppedDown_ = false;
    if (menu_) {
        connect(menu_, &QMenu::aboutToHide, this, [this] {
            droppedDown_ = false;
            update();
        });
    }
    // The arrow part enters the size hint, so a layout has to ask for the size again.
    updateGeometry();
    update();
}

void GlowButton::setDropDownSplit(bool split) {
    split_ = split;
    update();
}

QPoint GlowButton::dropDownPosition() const {
    return mapToGlobal(QPoint(0, height()));
}

void GlowButton::dropDown() {
    if (!menu_ || !isEnabled()) {
        return;
    }
    droppedDown_ = true;
    update();
    menu_->popup(dropDownPosition());
}

QRect GlowButton::arrowRect() const {
    if (!menu_) {
        return {};
    }
    return QRect(width() - kArrowWidth, 0, kArrowWidth, height());
}

QSize GlowButton::sizeHint() const {
    const QFontMetrics metrics(font());
    QString shown = text();
    // Drops the mnemonic marks before measuring: an ampersand goes unless another one follows it,
    // so "&Save" measures as "Save" and "A&&B" as "A&B".
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    // A text 40 wide with a 16-pixel icon and a menu gives 40 + 16 + 16 + 4 + 14 = 90.
    int width = metrics.horizontalAdvance(shown) + 16;
    if (!icon().isNull()) {
        width += iconSize().width() + (shown.isEmpty() ? 0 : 4);
    }
    if (menu_) {
        width += kArrowWidth;
    }
    const int height = std::max({22, metrics.height() + 8, iconSize().height() + 6});
    return {width, height};
}

QSize GlowButton::minimumSizeHint() const {
    return {menu_ ? kArrowWidth + 8 : 8, 8};
}

void GlowButton::paintEvent(QPaintEvent*) {
    const ButtonColours& colours = AppStyler::paletteFor(this).button;
    const bool enabled = isEnabled();
    const bool down = isDown() || isChecked() || droppedDown_;
    const bool lit = enabled && (hovered_ || down);

    QColor top = down ? colours.down : lit ? colours.hover : colours.face;
    QColor bottom = down ? colours.downTo : lit ? colours.hoverTo : colours.faceTo;
    QColor edge = lit ? colours.hoverBorder : colours.border;
    QColor ink = colours.text;
    if (!enabled) {
        const QColor paper = palette().color(QPalette::Window);
        // The order matters: bottom is faded towards the window colour first, because the ink is
        // then blended into the faded bottom.
        top = blendColours(top, paper, 0.4);
        bottom = blendColours(bottom, paper, 0.4);
        edge = blendColours(edge, paper, 0.5);
        ink = blendColours(ink, bottom, 0.55);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one-pixel outline on pixel centres, so antialiasing does not
    // smear it over two rows.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, kCornerRadius, kCornerRadius);

    QLinearGradient face(frame.topLeft(), frame.bottomLeft());
    face.setColorAt(0.0, top);
    if (colours.glossy) {
        // Two stops almost at the same place make a sharp step at mid-height, from 30 to 75
        // percent of the way to the bottom colour.
        face.setColorAt(0.49, blendColours(top, bottom, 0.3));
        face.setColorAt(0.5, blendColours(top, bottom, 0.75));
    }
    face.setColorAt(1.0, bottom);
    painter.fillPath(shape, face);

    if (lit && !down) {
        // The glow: a bloom of the hover colour rising from the bottom edge.
        painter.save();
        // The bloom fills the whole frame rectangle, so the clip keeps it out of the rounded
        // corners; restore lifts the clip before the edges are drawn.
        painter.setClipPath(shape);
        QRadialGradient bloom(QPointF(frame.center().x(), frame.bottom()), frame.width() * 0.6);
        QColor warm = colours.hoverTo;
        warm.setAlpha(160);
        bloom.setColorAt(0.0, warm);
        warm.setAlpha(0);
        bloom.setColorAt(1.0, warm);
        painter.fillRect(frame, bloom);
        painter.restore();
    }

    // A light inner line gives the face its raised, glassy edge.
    QColor shine(255, 255, 255, down ? 60 : 130);
    painter.setPen(QPen(shine, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), kCornerRadius - 1, kCornerRadius - 1);
    // The outer edge comes after the face, the bloom and the inner line, so none of them covers
    // it.
    painter.setPen(QPen(edge, 1.0));
    painter.drawPath(shape);

    QRect content = rect().adjusted(4, 2, -4, -2);
    if (menu_) {
        const QRect arrow = arrowRect();
        content.setRight(arrow.left() - 2);
        if (split_) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(blendColours(edge, bottom, 0.35));
            painter.drawLine(arrow.left(), 3, arrow.left(), height() - 4);
            painter.setRenderHint(QPainter::Antialiasing);
        }
        drawArrow(painter, arrow, ink);
    }

    const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
    const QPixmap pixmap = icon().isNull() ? QPixmap() : icon().pixmap(iconSize(), mode);
    const QFontMetrics metrics(font());
    const QString caption = text();
    QString shown = caption;
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    const int textWidth = caption.isEmpty() ? 0 : metrics.horizontalAdvance(shown);
    const int iconWidth = pixmap.isNull() ? 0 : iconSize().width();
    const int gap = (iconWidth > 0 && textWidth > 0) ? 4 : 0;
    // Centres icon, gap and text as one block. In a button 100 wide with a menu, content runs from
    // 4 to 84, 81 pixels; a block of 16 + 4 + 40 = 60 starts at 4 + 21 / 2 = 14.
    int x = content.left() + (content.width() - (iconWidth + gap + textWidth)) / 2;
    if (!pixmap.isNull()) {
        const int y = content.top() + (content.height() - iconSize().height()) / 2;
        painter.drawPixmap(QRect(QPoint(x, y), iconSize()), pixmap);
        x += iconWidth + gap;
    }
    if (!caption.isEmpty()) {
        painter.setPen(ink);
        painter.setFont(font());
        // QRect's right is the last column inside, hence the + 1 in the width.
        const QRect textArea(x, content.top(), content.right() - x + 1, content.height());
        // The caption is drawn with its ampersands, since this flag turns them into underlines;
        // the stripped text serves for measuring only.
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                         caption);
    }
    if (hasFocus()) {
        QPen focusPen(blendColours(ink, bottom, 0.5), 1.0, Qt::DotLine);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(focusPen);
        // A one-pixel pen draws the right and bottom lines just outside the rectangle's size, so
        // it is made one smaller to stay within content.
        painter.drawRect(content.adjusted(0, 0, -1, -1));
    }
}

void GlowButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && menu_ &&
        (!split_ || arrowRect().contains(event->position().toPoint()))) {
        // The base class does not see this press, so opening the menu by mouse emits no clicked
        // signal.
        event->accept();
        dropDown();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void GlowButton::keyPressEvent(QKeyEvent* event) {
    if (menu_ && (event->key() == Qt::Key_F4 ||
                  (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)))) {
        event->accept();
        dropDown();
        return;
    }
    // Space still clicks through the base class; on an unsplit button that click opens the menu by
    // the connection made in initialise.
    QAbstractButton::keyPressEvent(event);
}

void GlowButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlowButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace ui
