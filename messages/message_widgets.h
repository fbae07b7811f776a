#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QDialog;
class QPlainTextEdit;
class QWidget;

namespace ui {
class GlowButton;
}

// The look the two message dialogs share.
namespace tavorin::messaging {

// A tool window without a close box, with a fixed client area and the program's dialog font.
void makeToolWindow(QDialog& dialog, const QString& caption, QSize clientSize);
// Centres the dialog on the screen it is on (the primary one at first).
void centreOnScreen(QDialog& dialog);
// A glow button at a fixed place; owned by `parent`.
ui::GlowButton* glowButton(QWidget* parent, const QString& name, const QString& text,
                           const QRect& geometry);
// The pale yellow message text field with its vertical scroll bar; owned by `parent`.
QPlainTextEdit* messageMemo(QWidget* parent, const QRect& geometry);

} // namespace tavorin::messaging
