/*
 * Prepares a dialog at each showing by the program and filters the Escape key; onShowing runs
 * before the focus target is looked up, so it may still change the controls.
 */
#include "ui/form_dialog.h"

#include "ui/window_hints.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace ui {

FormDialog::FormDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void FormDialog::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, such as after minimising; they must not
    // reset the controls or the focus.
    if (!event->spontaneous()) {
        onShowing();
        QWidget* target = firstControl_;
        if (!target) {
            target = nextInFocusChain();
            // The focus chain is a ring, so arriving back at this dialog means that no control
            // takes Tab focus.
            while (target && target != this && !(target->focusPolicy() & Qt::TabFocus))
                target = target->nextInFocusChain();
            if (target == this)
                target = nullptr;
        }
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    }
    // The native window exists now and is mapped after this event.
    applyWindowManagerHints(*this);
    QDialog::showEvent(event);
}

void FormDialog::keyPressEvent(QKeyEvent* event) {
    if (!escapeCloses_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace ui
