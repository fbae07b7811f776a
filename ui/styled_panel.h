#pragma once

#include "ui/caption_markup.h"
#include "ui/gradient.h"
#include "ui/panel_styler.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace ui {

// A panel filled with a two-colour gradient, framed by a border and showing a caption with the
// small mark-up of "<b>", "</b>" and "<br>". Board buttons, the own status and name panels and the
// header bar are such panels. Each colour, the border width, the direction and the font come from
// the panel's own setting when one was made, else from its styler, else from the visual style in
// force; so a styler's change reaches only what the panel did not set itself.
class StyledPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int tag READ tag WRITE setTag)
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit StyledPanel(QWidget* parent = nullptr);

    // Borrowed; the panel falls back to the visual style if the styler goes away first.
    void setStyler(PanelStyler* styler);
    PanelStyler* styler() const { return styler_; }

    // The colours in use. An invalid colour is "no colour": no fill for color, a flat fill for
    // colorTo, no border for borderColor.
    QColor color() const;
    QColor colorTo() const;
    QColor borderColor() const;
    QColor textColor() const;
    void setColor(const QColor& color);
    void setColorTo(const QColor& colorTo);
    void setBorderColor(const QColor& borderColor);
    void setTextColor(const QColor& textColor);
    // Forgets the colours set on the panel, so that the styler's apply again.
    void useStylerColours();

    int borderWidth() const;
    void setBorderWidth(int width);
    GradientDirection direction() const;
    void setDirection(GradientDirection direction);

    // The font in use: the panel's own (QWidget::setFont) if set, else the styler's.
    QFont captionFont() const;

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    Qt::Alignment captionAlignment() const { return captionAlignment_; }
    void setCaptionAlignment(Qt::Alignment alignment);
    // Distance of the caption from the left and right border, in pixels.
    int captionIndent() const { return captionIndent_; }
    void setCaptionIndent(int indent);

    // The tooltip, shown exactly as given (line breaks included, mark-up not interpreted).
    QString hint() const { return hint_; }
    void setHint(const QString& hint);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    QSize sizeHint() const override;

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct StyleColours;
    StyleColours inheritedColours() const;
    void paintCaption(QPainter& painter, const QRect& area) const;

    QPointer<PanelStyler> styler_;
    std::optional<QColor> color_;
    std::optional<QColor> colorTo_;
    std::optional<QColor> borderColor_;
    std::optional<QColor> textColor_;
    std::optional<int> borderWidth_;
    std::optional<GradientDirection> direction_;
    QString caption_;
    QList<CaptionLine> lines_;
    Qt::Alignment captionAlignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    int captionIndent_ = 4;
    QString hint_;
    int tag_ = 0;
    bool pressed_ = false;
};

} // namespace ui
