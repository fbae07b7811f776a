#include "messages/message_widgets.h"

#include "ui/glow_button.h"
#include "ui/panel_styler.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>

namespace tavorin::messaging {

namespace {
const QColor kMemoBackground(255, 255, 157);
}

void makeToolWindow(QDialog& dialog, const QString& caption, QSize clientSize) {
    dialog.setWindowTitle(caption);
    // A title bar but no close box: the dialog's own buttons are its only ways out.
    dialog.setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint);
    dialog.setFixedSize(clientSize);
    dialog.setFont(ui::PanelStyler::defaultFont());
}

void centreOnScreen(QDialog& dialog) {
    QScreen* screen = dialog.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog.move(frame.topLeft());
}

ui::GlowButton* glowButton(QWidget* parent, const QString& name, const QString& text,
                           const QRect& geometry) {
    auto* button = new ui::GlowButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

QPlainTextEdit* messageMemo(QWidget* parent, const QRect& geometry) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QStringLiteral("DBMemo1"));
    memo->setGeometry(geometry);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Its own colours, whatever the visual style: black text on pale yellow.
    QPalette colours = memo->palette();
    colours.setColor(QPalette::Base, kMemoBackground);
    colours.setColor(QPalette::Text, Qt::black);
    memo->setPalette(colours);
    memo->setAutoFillBackground(true);
    return memo;
}

} // namespace tavorin::messaging
