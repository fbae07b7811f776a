/*
 * Fills a rectangle flat or with a two-colour linear gradient, depending on which colours are
 * valid.
 */
#include "ui/gradient.h"

#include <QLinearGradient>
#include <QPainter>

namespace ui {

void paintGradient(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to,
                   GradientDirection direction) {
    if (!from.isValid() || rect.isEmpty()) {
        return;
    }
    if (!to.isValid() || to == from) {
        painter.fillRect(rect, from);
        return;
    }
    const QPointF start = rect.topLeft();
    // QRect's bottom and right are the last pixels inside: with top 0 and height 20, the gradient
    // reaches its second colour at 19.
    const QPointF end = direction == GradientDirection::Vertical
                            ? QPointF(rect.left(), rect.bottom())
                            : QPointF(rect.right(), rect.top());
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0.0, from);
    gradient.setColorAt(1.0, to);
    painter.fillRect(rect, gradient);
}

} // namespace ui
