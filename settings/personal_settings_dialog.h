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
// dataModule, settings, autostart, styler, panelStyler and board. From the main window it needs
// `window` (its client height grows to fit the rebuilt board) and `updateTimer`; either may be null
// in tests.
class PersonalSettingsDialog : public ui::FormDialog {
    Q_OBJECT
public:
    PersonalSettingsDialog(const AppContext& context, const MainWindowWidgets& mainWindow,
                           QWidget* parent = nullptr);

    void setMainWindow(const MainWindowWidgets& mainWindow) { mainWindow_ = mainWindow; }

    QComboBox* styleBox = nullptr;           // style
    QComboBox* nameDisplayBox = nullptr;     // name display
    QComboBox* ownNameBox = nullptr;         // own name
    QLineEdit* buttonWidthEdit = nullptr;    // ButtonWidth
    QLineEdit* statusWidthEdit = nullptr;    // StatusWidth
    QLineEdit* separatorWidthEdit = nullptr; // SeparatorWidth
    QLineEdit* intervalEdit = nullptr;       // TimerInterval
    ui::StyledPanel* sampleStatus = nullptr;
    ui::StyledPanel* sampleName = nullptr;
    QCheckBox* autostartBox = nullptr;
    QCheckBox* startMinimizedBox = nullptr;
    // "Neue Nachrichten sofort anzeigen": stored on Save in the workstation's own settings.
    QCheckBox* announceMessagesBox = nullptr;
    QPushButton* saveButton = nullptr;   // "&Speichern"
    QPushButton* cancelButton = nullptr; // "A&bbrechen"

    // The style number in force when the dialog was last opened; Cancel restores it.
    int cancelStyleNumber() const { return cancelStyleNumber_; }

public slots:
    void styleChanged();
    void nameDisplayChanged();
    // Leaving one of the three width edits; false when it reported a value that is no integer.
    bool buttonWidthLeft();
    void autostartClicked();
    void startMinimizedClicked();
    void saveClicked();
    void cancelClicked();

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
