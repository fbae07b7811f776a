/*
 * Draws a panel in three layers, gradient, border and caption, and turns mouse input into clicks.
 * Colours, border width, direction and font are not cached: the getters resolve them at each call,
 * from the panel's own optional members down to the styler or a fallback, so a repaint picks up a
 * changed look. The caption is parsed once, by setCaption, into lines_, which sizeHint measures
 * and paintCaption draws with the same fonts. Press and release share pressed_, which decides
 * whether a release counts as a click.
 */
#include "ui/styled_panel.h"

#include "ui/app_styler.h"
#include "ui/panel_styler.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace ui {

// inheritedColours fills this by position, so the order of the fields must match its two brace
// lists; swapping border and text here would still compile.
struct StyledPanel::StyleColours {
    QColor color;
    QColor colorTo;
    QColor border;
    QColor text;
};

StyledPanel::StyledPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void StyledPanel::setStyler(PanelStyler* styler) {
    if (styler_ == styler) {
        return;
    }
    if (styler_) {
        // Otherwise later changes of the old styler would still cause layout and repaints here. A
        // destroyed styler needs no such step, since the QPointer is null by then.
        disconnect(styler_, nullptr, this, nullptr);
    }
    styler_ = styler;
    if (styler_) {
        connect(styler_, &PanelStyler::lookChanged, this, [this] {
            // A new look can bring another font or border width, and sizeHint depends on both, so
            // the layout must ask again.
            updateGeometry();
            update();
        });
    }
    update();
}

StyledPanel::StyleColours StyledPanel::inheritedColours() const {
    if (const PanelStyler* styler = styler_.data()) {
        const PanelLook& look = styler->look();
        return {look.color, look.colorTo, look.borderColor, look.textColor};
    }
    const PanelColours& colours = AppStyler::paletteFor(this).panel;
    return {colours.color, colours.colorTo, colours.border, colours.text};
}

QColor StyledPanel::color() const {
    // An own setting wins even when it holds an invalid colour: the optional keeps "set to no
    // colour" apart from "not set", and only the latter falls through. The other three colour
    // getters work alike.
    return color_.value_or(inheritedColours().color);
}
QColor StyledPanel::colorTo() const {
    return colorTo_.value_or(inheritedColours().colorTo);
}
QColor StyledPanel::borderColor() const {
    return borderColor_.value_or(inheritedColours().border);
}
QColor StyledPanel::textColor() const {
    return textColor_.value_or(inheritedColours().text);
}

void StyledPanel::setColor(const QColor& color) {
    color_ = color;
    update();
}

void StyledPanel::setColorTo(const QColor& colorTo) {
    colorTo_ = colorTo;
    update();
}

void StyledPanel::setBorderColor(const QColor& borderColor) {
    borderColor_ = borderColor;
    update();
}

void StyledPanel::setTextColor(const QColor& textColor) {
    textColor_ = textColor;
    update();
}

void StyledPanel::useStylerColours() {
    color_.reset();
    colorTo_.reset();
    borderColor_.reset();
    textColor_.reset();
    update();
}

int StyledPanel::borderWidth() const {
    if (borderWidth_) {
        return *borderWidth_;
    }
    const PanelStyler* styler = styler_.data();
    return styler ? styler->look().borderWidth : 1;
}

void StyledPanel::setBorderWidth(int width) {
    // Zero is a real setting that removes the border whatever the styler says; a negative width
    // such as -3 is stored as 0.
    borderWidth_ = std::max(0, width);
    update();
}

GradientDirection StyledPanel::direction() const {
    if (direction_) {
        return *direction_;
    }
    const PanelStyler* styler = styler_.data();
    return styler ? styler->look().direction : GradientDirection::Vertical;
}

void StyledPanel::setDirection(GradientDirection direction) {
    direction_ = direction;
    update();
}

QFont StyledPanel::captionFont() const {
    const PanelStyler* styler = styler_.data();
    // WA_SetFont marks a font set on this widget itself; one merely inherited from the parent must
    // not override the styler's.
    if (testAttribute(Qt::WA_SetFont) || !styler) {
        return font();
    }
    return styler->look().font;
}

void StyledPanel::setCaption(const QString& caption) {
    caption_ = caption;
    lines_ = parseCaptionMarkup(caption_);
    setAccessibleName(captionPlainText(caption_));
    updateGeometry();
    update();
}

void StyledPanel::setCaptionAlignment(Qt::Alignment alignment) {
    captionAlignment_ = alignment;
    update();
}

void StyledPanel::setCaptionIndent(int indent) {
    captionIndent_ = std::max(0, indent);
    updateGeometry();
    update();
}

void StyledPanel::setHint(const QString& hint) {
    hint_ = hint;
    setToolTip(literalToolTip(hint_));
}

QSize StyledPanel::sizeHint() const {
    QFont boldFont = captionFont();
    boldFont.setBold(true);
    const QFontMetrics regular(captionFont());
    const QFontMetrics bold(boldFont);
    int width = 0;
    for (const CaptionLine& line : lines_) {
        int lineWidth = 0;
        for (const CaptionRun& run : line.runs) {
            lineWidth += (run.bold ? bold : regular).horizontalAdvance(run.text);
        }
        width = std::max(width, lineWidth);
    }
    const int lineHeight = std::max(regular.height(), bold.height());
    const int frame = 2 * borderWidth();
    const auto lineCount = static_cast<int>(std::max<qsizetype>(1, lines_.size()));
    return {width + 2 * captionIndent_ + frame, lineCount * lineHeight + frame + 4};
}

void StyledPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    paintGradient(painter, area, color(), colorTo(), direction());

    const int border = borderWidth();
    const QColor edge = borderColor();
    if (border > 0 && edge.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(edge);
        // Four bands rather than a wide pen, so that the border stays inside the panel exactly.
        painter.drawRect(QRect(area.left(), area.top(), area.width(), border));
        // QRect::bottom() is the last row inside, top + height - 1, hence the + 1: with top 0,
        // height 20 and border 2 the band starts at 19 - 2 + 1 = 18 and covers rows 18 and 19.
        painter.drawRect(QRect(area.left(), area.bottom() - border + 1, area.width(), border));
        painter.drawRect(QRect(area.left(), area.top(), border, area.height()));
        painter.drawRect(QRect(area.right() - border + 1, area.top(), border, area.height()));
    }
    if (!lines_.isEmpty()) {
        paintCaption(painter, area.adjusted(border + captionIndent_, border,
                                            -(border + captionIndent_), -border));
    }
}

void StyledPanel::paintCaption(QPainter& painter, const QRect& area) const {
    if (area.isEmpty()) {
        return;
    }
    const QFont regularFont = captionFont();
    QFont boldFont = regularFont;
    boldFont.setBold(true);
    const QFontMetrics regular(regularFont);
    const QFontMetrics bold(boldFont);
    const int ascent = std::max(regular.ascent(), bold.ascent());
    const int lineHeight = std::max(regular.height(), bold.height());
    const auto lineCount = static_cast<int>(lines_.size());
    const int blockHeight = lineCount * lineHeight;

    int top = area.top();
    if (captionAlignment_ & Qt::AlignBottom) {
        top = area.bottom() + 1 - blockHeight;
    } else if (captionAlignment_ & Qt::AlignVCenter) {
        // A block taller than the area gives a negative offset and overhangs at both ends, where
        // the clip cuts it: height 30 with a block of 40 starts 5 above the area.
        top = area.top() + (area.height() - blockHeight) / 2;
    }

    QColor ink = textColor();
    if (!isEnabled()) {
        // Disabled text moves 55 percent of the way to the fill, so black on white becomes a grey
        // of about 140. Without a valid fill it fades towards the window colour.
        ink = blendColours(ink, color().isValid() ? color() : palette().color(QPalette::Window),
                           0.55);
    }
    painter.save();
    painter.setClipRect(area);
    painter.setPen(ink);
    for (int i = 0; i < lineCount; ++i) {
        const CaptionLine& line = lines_[i];
        int lineWidth = 0;
        for (const CaptionRun& run : line.runs) {
            lineWidth += (run.bold ? bold : regular).horizontalAdvance(run.text);
        }
        int x = area.left();
        if (captionAlignment_ & Qt::AlignRight) {
            x = area.right() + 1 - lineWidth;
        } else if (captionAlignment_ & Qt::AlignHCenter) {
            x = area.left() + (area.width() - lineWidth) / 2;
        }
        const int baseline = top + i * lineHeight + ascent;
        for (const CaptionRun& run : line.runs) {
            painter.setFont(run.bold ? boldFont : regularFont);
            // Drawn at a point, never as rich text: every character shows as it was typed.
            painter.drawText(QPoint(x, baseline), run.text);
            x += (run.bold ? bold : regular).horizontalAdvance(run.text);
        }
    }
    painter.restore();
}

void StyledPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void StyledPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        event->accept();
        if (rect().contains(event->position().toPoint())) {
            emit clicked();
        }
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Qt sends the second press of a double click here instead of to mousePressEvent, so pressed_
// stays false and the release that follows emits nothing: one clicked(), then one doubleClicked().
void StyledPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit doubleClicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace ui
