/*
 * Paints a short text on a disc that fills the widget. Both setters end in setText, which keeps
 * the stored text, the visibility and the accessible name in step.
 */
#include "ui/status_badge.h"

#include "ui/panel_styler.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

namespace {

const QColor kFill(0xFF, 0xE6, 0x00);
const QColor kRim(0x80, 0x80, 0x80);

} // namespace

StatusBadge::StatusBadge(QWidget* parent) : QWidget(parent) {
    resize(16, 16);
    // Matches the initial text "0", which setText would hide as well.
    setVisible(false);
}

void StatusBadge::setCount(int count) {
    setText(QString::number(count > 0 ? count : 0));
}

void StatusBadge::setText(const QString& text) {
    text_ = text;
    const bool empty = text_.isEmpty() || text_ == QStringLiteral("0");
    setVisible(!empty);
    setAccessibleName(text_);
    update();
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(kRim, 1.0));
    painter.setBrush(kFill);
    painter.drawEllipse(disc);

    QFont font = PanelStyler::defaultFont();
    font.setBold(true);
    // Three digits do not fit 16 pixels at 11; shrink until the count fits inside the rim.
    for (int pixels = 11; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        // Three pixels are kept free for the rim, so 16 pixels of width leave 13 for the text. If
        // nothing fits, the last size tried, 7, stays in use.
        if (QFontMetrics(font).horizontalAdvance(text_) <= width() - 3) {
            break;
        }
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

void StatusBadge::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit doubleClicked();
        return;
    }
    // Double clicks of the other buttons keep the default handling and emit no signal.
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace ui
