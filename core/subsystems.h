#pragma once

// What the main window asks of the subsystems that live in its board area and header bar. The
// main window forwards its menu entries, keys and timer to these; the subsystems get the widgets
// they work in through MainWindowWidgets. Each is created once by the start-up.

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;
class QTimer;

namespace ui {
class GlowButton;
class StatusBadge;
} // namespace ui

namespace tavorin {

// The main window's widgets that the subsystems draw into or open.
struct MainWindowWidgets {
    QWidget* window = nullptr;      // MainWindow itself: the board build grows its client height
    QWidget* headerBar = nullptr;   // header bar
    QWidget* boardArea = nullptr;   // board area; owns the board panels and the own panels
    QMenu* statusMenu = nullptr;    // status menu
    QMenu* colleagueMenu = nullptr; // colleague menu
    QMenu* mainMenu = nullptr;      // main context menu
    ui::StatusBadge* unreadIndicator = nullptr; // unread indicator
    QTimer* updateTimer = nullptr;
    ui::GlowButton* statusMenuButton =
        nullptr; // anchor of the status menu, below the own name panel
    ui::GlowButton* colleagueMenuAnchor =
        nullptr; // hidden anchor of the colleague menu on boardArea
    QSystemTrayIcon* trayIcon = nullptr;
    QAction* openWindowAction =
        nullptr; // "Fenster öffnen" and its separator openWindowSeparator in the status menu
    QAction* openWindowSeparator = nullptr;
    QAction* colleagueStatusSeparator =
        nullptr; // separator of the colleague menu before its status entries
};

// The own panels "MyStatus" and "MyNameButt" are drawn in headerBar but owned by boardArea: find
// them (and the board panels "TB...") with findComponent<ui::StyledPanel>(boardArea, name) from
// core/owned_components.h.

// The dialogs that the main window's menus open. The Part that owns a dialog provides its opener
// (prepare, show modally, act on the result); the start-up plugs them in. An empty opener makes
// its menu entry do nothing.
struct DialogOpeners {
    std::function<void()> passwordChange;   // "Passwort ändern" (PasswordChangeDialog)
    std::function<void()> personalSettings; // "persönliche Einstellungen" (PersonalSettingsDialog)
    std::function<void()> employeeDirectory; // "Mitarbeiterverwaltung" (EmployeeDirectory)
    std::function<void()> statusTypes;       // "An-/Abwesenheiten" (StatusTypeList)
    std::function<void()> about;             // "Info" (AboutDialog)
    std::function<void()> passwordStore;     // "Kennwörter" (PasswordStoreDialog)
    std::function<void()> presenceOverview;  // "An-/Abwesenheitsübersicht"
    std::function<void()> absencePlanner;    // "Abwesenheiten planen"
};

// The team board: build, refresh, status changes, team selection.
class BoardOperations {
public:
    virtual ~BoardOperations() = default;
    virtual void buildBoard() = 0;
    virtual void refreshBoard() = 0;
    // A status entry of the status menu: the own status becomes the catalogue entry
    // `catalogueIndex`; an index outside 1..StatusCount does nothing.
    virtual void setOwnStatus(int catalogueIndex) = 0;
    // A status entry of the colleague menu: the same for the colleague clicked last.
    virtual void setColleagueStatus(int catalogueIndex) = 0;
    // "Status bis …" in the status menu (own status) or the colleague menu (SelectedEmployeeId).
    virtual void statusUntilClick(bool /*colleague*/) {}
    // "Mitarbeiter definieren".
    virtual void teamSelection() = 0;
    // Bookkeeping the window behaviour reads (the end of a move or resize).
    virtual bool boardBuilt() const = 0;
    virtual int lastEntryIndex() const = 0;
    virtual int columnCount() const = 0;
    virtual int lastRowIndex() const = 0;
};

// The messages: the unread indicator, the list, writing one.
class MessageOperations {
public:
    virtual ~MessageOperations() = default;
    virtual void refreshMessageCount() = 0;
    // "Nachrichten" in the status menu and a double-click on the indicator.
    virtual void showMessages() = 0;
    // "Nachricht schreiben" in the colleague menu, for SelectedEmployeeId.
    virtual void writeMessage() = 0;
};

} // namespace tavorin
