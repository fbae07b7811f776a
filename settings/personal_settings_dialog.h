#pragma once

#include "core/subsystems.h"
#include "ui/form_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class StyledPanel;
}

namespace tavorin {

struct AppContext;

// "persönliche Einstellungen": the signed-in employee's style, board geometry, refresh interval,
// name display and start entry. Save writes his Mitarbeiter row, the runtime state, the refresh
// timer, the per-user Style value, and rebuilds the board; the start entry is written at once
// when its boxes are clicked, whatever the dialog's result.
//
// Reads from the context at every use (so it may be created before the board subsystem): state,
// DM, settings, autostart, styler, panelStyler and board. From the main window it needs `window`
// (its client height grows to fit the rebuilt board) and `Timer1`; either may be null in tests.
class TForm6 : public ui::FormDialog {
    Q_OBJECT
public:
    TForm6(const AppContext& context, const MainWindowWidgets& mainWindow,
           QWidget* parent = nullptr);

    void setMainWindow(const MainWindowWidgets& mainWindow) { mainWindow_ = mainWindow; }

    QComboBox* cbb1 = nullptr;  // style
    QComboBox* cbb2 = nullptr;  // name display
    QComboBox* cbb3 = nullptr;  // own name
    QLineEdit* edt_1 = nullptr; // ButtonWidth
    QLineEdit* edt_2 = nullptr; // StatusWidth
    QLineEdit* edt_3 = nullptr; // SeparatorWidth
    QLineEdit* edt_4 = nullptr; // TimerInterval
    ui::StyledPanel* pnlVS_Status = nullptr;
    ui::StyledPanel* pnlVS_Name = nullptr;
    QCheckBox* automstarten = nullptr;
    QCheckBox* minstarten = nullptr;
    // "Neue Nachrichten sofort anzeigen": stored on Save in the workstation's own settings.
    QCheckBox* chkb_NeueNachrichten = nullptr;
    QPushButton* btn_1 = nullptr; // "&Speichern"
    QPushButton* btn_2 = nullptr; // "A&bbrechen"

    // The style number in force when the dialog was last opened; Cancel restores it.
    int cancelStyleNumber() const { return cancelStyleNumber_; }

public slots:
    void cbb1Change();
    void cbb2Change();
    // Leaving one of the three width edits; false when it reported a value that is no integer.
    bool edt_1Exit();
    void automstartenClick();
    void minstartenClick();
    void btn_1Click();
    void btn_2Click();

    // Escape and Alt+F4 end the dialog like "A&bbrechen", so a previewed style never stays.
    void reject() override;

protected:
    void onShowing() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The check of an edit the focus left, unless a click ran it already.
    void exitIfPending();

private:
    void save(int buttonWidth, int statusWidth, int separatorWidth, int timerInterval);
    // The width of the screen the board is on: no board width may exceed it.
    int boardScreenWidth() const;
    void showAutostartState();
    bool changeAutostart(bool enabled, bool minimized);

    const AppContext& context_;
    MainWindowWidgets mainWindow_;
    int cancelStyleNumber_ = 0;
    // The focus left a width edit and its check has not run yet.
    bool exitPending_ = false;
    int loadedWinPosition_ = 5;
};

} // namespace tavorin
