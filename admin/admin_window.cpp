#include "admin/admin_window.h"

#include "ui/panel_styler.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace tavorin::admin {

void makeFixedToolWindow(QDialog* dialog, QSize clientSize, bool closeButton) {
    Qt::WindowFlags flags =
        Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint;
    if (closeButton)
        flags |= Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
    dialog->setFixedSize(clientSize);
    dialog->setFont(ui::PanelStyler::defaultFont());
}

void widenToText(QWidget* control) {
    const int needed = control->sizeHint().width();
    int room = needed;
    if (const QWidget* window = control->parentWidget())
        room = std::min(needed, window->width() - control->x());
    if (room > control->width())
        control->resize(room, control->height());
}

namespace {
const char kRoomProperty[] = "captionRoom";
}

QLabel* captionLabel(QWidget* parent, const QString& text, int x, int y, int room) {
    auto* label = new QLabel(text, parent);
    label->setProperty(kRoomProperty, room);
    label->move(x, y);
    label->resize(room, 15);
    return label;
}

void fitCaptionLabels(QWidget* window) {
    constexpr int kSmallestPixelSize = 9;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QVariant room = label->property(kRoomProperty);
        if (!room.isValid())
            continue;
        QFont font = label->font();
        while (QFontMetrics(font).horizontalAdvance(label->text()) > room.toInt() &&
               font.pixelSize() > kSmallestPixelSize)
            font.setPixelSize(font.pixelSize() - 1);
        if (font != label->font())
            label->setFont(font);
    }
}

void centreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace tavorin::admin
