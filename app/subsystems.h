#pragma once

// What the main window asks of the subsystems that live in its board area and header bar. The
// main window forwards its menu entries, keys and timer to these; the subsystems get the widgets
// they work in through MainWindowWidgets. Each is created once by the start-up.

class QMenu;
class QWidget;
class QTimer;

namespace ui {
class StatusBadge;
}

namespace tavorin {

// The main window's widgets that the subsystems draw into or open.
struct MainWindowWidgets {
    QWidget* window = nullptr;   // TForm1 itself: the board build grows its client height
    QWidget* pnl1 = nullptr;     // header bar
    QWidget* pnl_back = nullptr; // board area; owns the board panels and the own panels
    QMenu* AdvPopupMenu1 = nullptr; // status menu
    QMenu* AdvPopupMenu2 = nullptr; // colleague menu
    QMenu* AdvPopupMenu3 = nullptr; // main context menu
    ui::StatusBadge* AdvSmoothStatusIndicator1 = nullptr; // unread indicator
    QTimer* Timer1 = nullptr;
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
