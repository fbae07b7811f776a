#include "ui/app_styler.h"

#include "ui/panel_styler.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>

#include <array>
#include <utility>

namespace ui {

namespace {

// Dynamic property on a window that keeps its own look; its value is the style number.
constexpr char kOwnLookProperty[] = "tavorinOwnLook";

StylePalette& currentPaletteStorage() {
    static StylePalette palette = stylePalette(kDefaultStyleNumber);
    return palette;
}

const StylePalette& cachedPalette(int styleNumber) {
    static const std::array<StylePalette, kLastStyleNumber + 1> palettes = [] {
        std::array<StylePalette, kLastStyleNumber + 1> all;
        for (int number = kFirstStyleNumber; number <= kLastStyleNumber; ++number) {
            all[static_cast<std::size_t>(number)] = stylePalette(number);
        }
        return all;
    }();
    return palettes[static_cast<std::size_t>(normalisedStyleNumber(styleNumber))];
}

void setGroupColours(QPalette& qpalette, QPalette::ColorGroup group, const StylePalette& p,
                     bool disabled) {
    const auto dim = [&](const QColor& ink, const QColor& paper) {
        return disabled ? blendColours(ink, paper, 0.55) : ink;
    };
    qpalette.setColor(group, QPalette::Window, p.window);
    qpalette.setColor(group, QPalette::WindowText, dim(p.windowText, p.window));
    qpalette.setColor(group, QPalette::Base, p.base);
    qpalette.setColor(group, QPalette::AlternateBase, blendColours(p.base, p.window, 0.35));
    qpalette.setColor(group, QPalette::Text, dim(p.baseText, p.base));
    qpalette.setColor(group, QPalette::PlaceholderText, blendColours(p.baseText, p.base, 0.5));
    qpalette.setColor(group, QPalette::Button, blendColours(p.button.face, p.button.faceTo, 0.5));
    qpalette.setColor(group, QPalette::ButtonText, dim(p.button.text, p.button.faceTo));
    qpalette.setColor(group, QPalette::Light, p.button.face);
    qpalette.setColor(group, QPalette::Midlight,
                      blendColours(p.button.face, p.button.faceTo, 0.25));
    qpalette.setColor(group, QPalette::Mid, blendColours(p.button.faceTo, p.button.border, 0.5));
    qpalette.setColor(group, QPalette::Dark, p.button.border);
    qpalette.setColor(group, QPalette::Shadow, blendColours(p.button.border, Qt::black, 0.4));
    qpalette.setColor(group, QPalette::Highlight,
                      disabled ? blendColours(p.highlight, p.window, 0.5) : p.highlight);
    qpalette.setColor(group, QPalette::HighlightedText, p.highlightText);
    qpalette.setColor(group, QPalette::ToolTipBase, p.toolTip);
    qpalette.setColor(group, QPalette::ToolTipText, p.toolTipText);
    qpalette.setColor(group, QPalette::Link, QColor(0x0000FF));
    qpalette.setColor(group, QPalette::BrightText, Qt::white);
}

} // namespace

AppStyler::AppStyler(QObject* parent) : QObject(parent) {}

void AppStyler::addPanelStyler(PanelStyler* styler) {
    if (!styler || panelStylers_.contains(styler)) {
        return;
    }
    panelStylers_.append(styler);
    styler->applyPalette(cachedPalette(styleNumber_));
}

void AppStyler::apply(int styleNumber) {
    styleNumber_ = normalisedStyleNumber(styleNumber);
    const StylePalette& palette = cachedPalette(styleNumber_);
    currentPaletteStorage() = palette;

    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The platform styles of Windows and macOS paint buttons and frames from their own
        // themes and ignore the palette; Fusion paints from it on every platform.
        if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) !=
            0) {
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        }
        QApplication::setPalette(toQPalette(palette));
        QApplication::setPalette(toMenuPalette(palette), "QMenu");
        // Qt hands a new application palette on to existing widgets only once its event loop
        // runs, and the style is first applied before that; so the hand-on is done here, the
        // way Qt does it. Windows with their own look hold an explicit palette (keepOwnLook) and
        // keep it. The widgets that read paletteFor() repaint with the rest.
        QEvent paletteChange(QEvent::ApplicationPaletteChange);
        const QList<QWidget*> widgets = QApplication::allWidgets();
        for (QWidget* widget : widgets) {
            QCoreApplication::sendEvent(widget, &paletteChange);
            widget->update();
        }
    }

    panelStylers_.removeAll(nullptr);
    for (const QPointer<PanelStyler>& styler : std::as_const(panelStylers_)) {
        styler->applyPalette(palette);
    }
    emit styleApplied(styleNumber_);
}

const StylePalette& AppStyler::currentPalette() {
    return currentPaletteStorage();
}

const StylePalette& AppStyler::paletteFor(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant own = w->property(kOwnLookProperty);
        if (own.isValid()) {
            return cachedPalette(own.toInt());
        }
    }
    return currentPaletteStorage();
}

void AppStyler::keepOwnLook(QWidget* window, int styleNumber) {
    if (!window) {
        return;
    }
    const int number = normalisedStyleNumber(styleNumber);
    window->setProperty(kOwnLookProperty, number);
    window->setPalette(toQPalette(cachedPalette(number)));
    window->update();
}

bool AppStyler::keepsOwnLook(const QWidget* window) {
    return window && window->property(kOwnLookProperty).isValid();
}

QPalette AppStyler::toQPalette(const StylePalette& palette) {
    QPalette qpalette;
    setGroupColours(qpalette, QPalette::Active, palette, false);
    setGroupColours(qpalette, QPalette::Inactive, palette, false);
    setGroupColours(qpalette, QPalette::Disabled, palette, true);
    return qpalette;
}

QPalette AppStyler::toMenuPalette(const StylePalette& palette) {
    QPalette qpalette = toQPalette(palette);
    const MenuColours& menu = palette.menu;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        qpalette.setColor(group, QPalette::Window, menu.background);
        qpalette.setColor(group, QPalette::Base, menu.background);
        qpalette.setColor(group, QPalette::WindowText,
                          disabled ? blendColours(menu.text, menu.background, 0.55) : menu.text);
        qpalette.setColor(group, QPalette::Text,
                          disabled ? blendColours(menu.text, menu.background, 0.55) : menu.text);
        qpalette.setColor(group, QPalette::ButtonText, menu.text);
        qpalette.setColor(group, QPalette::Highlight, menu.highlight);
        qpalette.setColor(group, QPalette::HighlightedText, menu.highlightText);
        qpalette.setColor(group, QPalette::Dark, menu.border);
        qpalette.setColor(group, QPalette::Shadow, menu.border);
        qpalette.setColor(group, QPalette::Mid, menu.separator);
    }
    return qpalette;
}

} // namespace ui
