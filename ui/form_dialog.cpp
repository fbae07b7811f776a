#include "ui/form_dialog.h"

#include <QShowEvent>

namespace ui {

FormDialog::FormDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void FormDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        onShowing();
        QWidget* target = firstControl_;
        if (!target) {
            target = nextInFocusChain();
            while (target && target != this && !(target->focusPolicy() & Qt::TabFocus))
                target = target->nextInFocusChain();
            if (target == this)
                target = nullptr;
        }
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

} // namespace ui
