#include "ui/color_picker.h"

#include "ui/app_styler.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ui {

namespace {

constexpr int kSwatchSize = 16;

QPixmap swatchPixmap(const QColor& colour, int extent) {
    QPixmap pixmap(extent, extent);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QRect box(0, 0, extent - 1, extent - 1);
    if (colour.isValid()) {
        painter.fillRect(box, colour);
    } else {
        painter.fillRect(box, Qt::white);
        painter.setPen(QColor(0xC0, 0x30, 0x30));
        painter.drawLine(box.bottomLeft(), box.topRight());
    }
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(box);
    return pixmap;
}

// One colour of the palette grid.
class SwatchButton : public QAbstractButton {
public:
    SwatchButton(const QColor& colour, QWidget* parent) : QAbstractButton(parent), colour_(colour) {
        setFixedSize(kSwatchSize + 4, kSwatchSize + 4);
        setToolTip(rgbHint(colour_));
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
    }

    const QColor& colour() const { return colour_; }
    void setCurrent(bool current) {
        current_ = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const MenuColours& menu = AppStyler::paletteFor(this).menu;
        QPainter painter(this);
        if (current_ || underMouse() || hasFocus()) {
            const QRect frame = rect().adjusted(0, 0, -1, -1);
            painter.fillRect(frame, menu.highlight);
            painter.setPen(blendColours(menu.highlight, Qt::black, current_ ? 0.55 : 0.3));
            painter.drawRect(frame);
        }
        const QRect box = rect().adjusted(2, 2, -3, -3);
        painter.fillRect(box, colour_);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(box);
    }

private:
    QColor colour_;
    bool current_ = false;
};

} // namespace

const QList<QColor>& officePaletteColours() {
    static const QList<QColor> colours = [] {
        const QRgb values[] = {
            0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333,
            0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080,
            0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC, 0x3366FF, 0x800080, 0x969696,
            0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0,
            0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF,
        };
        QList<QColor> list;
        for (const QRgb value : values) {
            list.append(QColor(value));
        }
        return list;
    }();
    return colours;
}

QString rgbHint(const QColor& colour) {
    if (!colour.isValid()) {
        return QStringLiteral("Automatic");
    }
    const QColor rgb = colour.toRgb();
    return QStringLiteral("RGB(%1, %2, %3)").arg(rgb.red()).arg(rgb.green()).arg(rgb.blue());
}

class ColorPicker::Popup : public QFrame {
public:
    explicit Popup(ColorPicker* picker) : QFrame(picker, Qt::Popup) {
        setObjectName(QStringLiteral("colorPopup"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(3);

        automatic_ = flatButton(QStringLiteral("Automatic"), QStringLiteral("automatic"));
        automatic_->setIcon(swatchPixmap(QColor(), kSwatchSize));
        connect(automatic_, &QToolButton::clicked, picker, [picker] { picker->choose(QColor()); });
        layout->addWidget(automatic_);

        auto* grid = new QGridLayout;
        grid->setSpacing(0);
        const QList<QColor>& colours = officePaletteColours();
        for (int i = 0; i < colours.size(); ++i) {
            auto* swatch = new SwatchButton(colours[i], this);
            swatch->setObjectName(QStringLiteral("swatch%1").arg(i));
            connect(swatch, &QAbstractButton::clicked, picker,
                    [picker, colour = colours[i]] { picker->choose(colour); });
            grid->addWidget(swatch, i / kPaletteColumns, i % kPaletteColumns);
            swatches_.append(swatch);
        }
        layout->addLayout(grid);

        auto* more = flatButton(QStringLiteral("More Colors..."), QStringLiteral("moreColors"));
        connect(more, &QToolButton::clicked, picker, [picker] { picker->chooseMoreColours(); });
        layout->addWidget(more);
    }

    void markCurrent(const QColor& colour) {
        for (SwatchButton* swatch : std::as_const(swatches_)) {
            swatch->setCurrent(colour.isValid() && swatch->colour().rgb() == colour.rgb());
        }
        automatic_->setChecked(!colour.isValid());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const MenuColours& menu = AppStyler::paletteFor(this).menu;
        QPainter painter(this);
        painter.fillRect(rect(), menu.background);
        painter.setPen(menu.border);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QToolButton* flatButton(const QString& text, const QString& name) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(text);
        button->setAutoRaise(true);
        button->setCheckable(name == QStringLiteral("automatic"));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return button;
    }

    QToolButton* automatic_ = nullptr;
    QList<SwatchButton*> swatches_;
};

ColorPicker::ColorPicker(QWidget* parent) : GlowButton(parent) {
    setToolTip(rgbHint(colour_));
    connect(this, &QAbstractButton::clicked, this, &ColorPicker::showPopup);
}

ColorPicker::~ColorPicker() = default;

void ColorPicker::setColor(const QColor& colour) {
    colour_ = colour.isValid() ? colour.toRgb() : QColor();
    setToolTip(rgbHint(colour_));
    if (popup_) {
        popup_->markCurrent(colour_);
    }
    update();
}

void ColorPicker::setMoreColoursChooser(MoreColoursChooser chooser) {
    chooser_ = std::move(chooser);
}

void ColorPicker::showPopup() {
    if (!popup_) {
        popup_ = new Popup(this);
    }
    popup_->markCurrent(colour_);
    popup_->adjustSize();
    QPoint position = mapToGlobal(QPoint(0, height()));
    if (const QScreen* area = screen()) {
        const QRect available = area->availableGeometry();
        const QSize size = popup_->sizeHint();
        position.setX(std::min(position.x(), available.right() + 1 - size.width()));
        if (position.y() + size.height() > available.bottom() + 1) {
            position.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        }
        position.setX(std::max(position.x(), available.left()));
    }
    popup_->move(position);
    popup_->show();
}

void ColorPicker::hidePopup() {
    if (popup_) {
        popup_->hide();
    }
}

QWidget* ColorPicker::popup() const {
    return popup_;
}

void ColorPicker::choose(const QColor& colour) {
    hidePopup();
    setColor(colour);
    emit colorSelected(colour_);
}

void ColorPicker::chooseMoreColours() {
    hidePopup();
    const QColor chosen =
        chooser_ ? chooser_(this, colour_)
                 : QColorDialog::getColor(colour_.isValid() ? colour_ : Qt::white, this);
    if (chosen.isValid()) {
        choose(chosen);
    }
}

void ColorPicker::paintEvent(QPaintEvent* event) {
    GlowButton::paintEvent(event);
    QPainter painter(this);
    const int arrowLeft = width() - 9;
    const QRect swatch(3, 3, arrowLeft - 4, height() - 7);
    if (colour_.isValid()) {
        painter.fillRect(swatch, colour_);
    } else {
        painter.fillRect(swatch, Qt::white);
        painter.setPen(QColor(0xC0, 0x30, 0x30));
        painter.drawLine(swatch.bottomLeft(), swatch.topRight());
    }
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(swatch);
    const ButtonColours& colours = AppStyler::paletteFor(this).button;
    const int cx = arrowLeft + 4;
    const int cy = height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? colours.text : blendColours(colours.text, colours.face, 0.55));
    const QPoint arrow[] = {QPoint(cx - 2, cy - 1), QPoint(cx + 3, cy - 1), QPoint(cx, cy + 2)};
    painter.drawPolygon(arrow, 3);
}

} // namespace ui
