#pragma once

// Windows on a desktop with a window manager: waiting for a window to be framed and painted
// while a modal dialog runs its own event loop, and finding the window that is up.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace apptest {

// Runs `then` once the window `find` returns is on screen, framed by the window manager and
// painted. Dialogs run modally, so everything happens from the event loop they run.
inline void whenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> then) {
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, waited, find, then] {
        QWidget* window = find();
        if (!window || !window->isVisible() || !window->windowHandle() ||
            !window->windowHandle()->isExposed())
            return;
        const bool popup = window->windowType() == Qt::Popup;
        if (!popup && window->windowHandle()->frameMargins().isNull() && waited->elapsed() < 3000)
            return;
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(400, window, [window, then] { then(window); });
    });
    poll->start(50);
}

inline QWidget* visibleNamed(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == name)
            return window;
    return nullptr;
}

} // namespace apptest
