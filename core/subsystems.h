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
    QWidget* window = nullptr;      // TForm1 itself: the board build grows its client height
    QWidget* pnl1 = nullptr;        // header bar
    QWidget* pnl_back = nullptr;    // board area; owns the board panels and the own panels
    QMenu* AdvPopupMenu1 = nullptr; // status menu
    QMenu* AdvPopupMenu2 = nullptr; // colleague menu
    QMenu* AdvPopupMenu3 = nullptr; // main context menu
    ui::StatusBadge* AdvSmoothStatusIndicator1 = nullptr; // unread indicator
    QTimer* Timer1 = nullptr;
    ui::GlowButton* btn_dropdown = nullptr; // anchor of the status menu, below the own name panel
    ui::GlowButton* btn_2 = nullptr;        // hidden anchor of the colleague menu on pnl_back
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QAction* Fensterffnen1 = nullptr; // "Fenster öffnen" and its separator N6 in the status menu
    QAction* N6 = nullptr;
    QAction* N7 = nullptr; // separator of the colleague menu before its status entries
};

// The own panels "MyStatus" and "MyNameButt" are drawn in pnl1 but owned by pnl_back: find them
// (and the board panels "TB...") with findComponent<ui::StyledPanel>(pnl_back, name) from
// core/owned_components.h.

// The dialogs that the main window's menus open. The Part that owns a dialog provides its opener
// (prepare, show modally, act on the result); the start-up plugs them in. An empty opener makes
// its menu entry do nothing.
struct DialogOpeners {
    std::function<void()> passwordChange;    // "Passwort ändern" (TForm12)
    std::function<void()> personalSettings;  // "persönliche Einstellungen" (TForm6)
    std::function<void()> employeeDirectory; // "Mitarbeiterverwaltung" (TForm7)
    std::function<void()> statusTypes;       // "An-/Abwesenheiten" (TForm8)
    std::function<void()> about;             // "Info" (TForm13)
    std::function<void()> passwordStore;     // "Kennwörter" (PasswordStoreDialog)
    std::function<void()> presenceOverview;  // "An-/Abwesenheitsübersicht"
    std::function<void()> absencePlanner;    // "Abwesenheiten planen"
};

// The team board: build, refresh, status changes, team selection.
class BoardOperations {
public:
    virtual ~BoardOperations() = default;
    virtual void showmaliste() = 0;
    virtual void RefreshTeam() = 0;
    // A status entry of the status menu (tag k + 1000) or of the colleague menu (k + 5000).
    virtual void Abwesenheit1Click(int tag) = 0;
    virtual void Abwesenheit2Click(int tag) = 0;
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
    virtual void RefreshMessageCount() = 0;
    // "Nachrichten" in the status menu and a double-click on the indicator.
    virtual void Nachrichten1Click() = 0;
    // "Nachricht schreiben" in the colleague menu, for SelectedEmployeeId.
    virtual void NachrichtSchreibenClick() = 0;
};

} // namespace tavorin
