#pragma once

#include <QDialog>

namespace ui {

// A dialog of the program: created once at start-up, shown modally when needed and hidden
// again, never destroyed, so every showing sets up the controls it depends on (onShowing).
// On showing it stays on top of the other windows without moving or taking the activation from
// the window that opened it, and focuses its first control.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    explicit FormDialog(QWidget* parent = nullptr);

    // The control that gets the focus at every showing; the first in tab order by default.
    void setFirstControl(QWidget* control) { firstControl_ = control; }

    // For a dialog that only its buttons end: Escape then does nothing.
    void keepOpenOnEscape() { escapeCloses_ = false; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Called before every showing.
    virtual void onShowing() {}

private:
    QWidget* firstControl_ = nullptr;
    bool escapeCloses_ = true;
};

} // namespace ui
