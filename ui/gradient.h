#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace ui {

enum class GradientDirection { Vertical, Horizontal };

// Fills rect from `from` to `to`: top to bottom (vertical) or left to right (horizontal).
// An invalid `to` (no second colour) fills flat with `from`; an invalid `from` fills nothing,
// so that "no colour" shows what lies behind. Used by the panels and by grid swatches.
void paintGradient(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to,
                   GradientDirection direction = GradientDirection::Vertical);

} // namespace ui
