/*
 * Condenses a label's font first and then shrinks it pixel by pixel, leaving alone a label whose
 * text already fits.
 */
#include "ui/fit_label.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

namespace ui {

void fitLabel(QLabel* label, int maxWidth) {
    QFont font = label->font();
    const auto width = [&] { return QFontMetrics(font).horizontalAdvance(label->text()); };
    if (width() <= maxWidth)
        return;
    font.setStretch(QFont::Condensed);
    int pixels = QFontInfo(font).pixelSize();
    // Shrinking ends at 8 pixels, even if the text is still too wide.
    while (width() > maxWidth && pixels > 8)
        font.setPixelSize(--pixels);
    label->setFont(font);
    label->adjustSize();
}

} // namespace ui
