#pragma once

#include "app/window_placement.h"
#include "core/subsystems.h"

#include <QMargins>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QElapsedTimer;
class QSystemTrayIcon;
class QTimer;

namespace ui {
class GlowButton;
class StatusBadge;
class StyledPanel;
} // namespace ui

namespace tavorin {

struct AppContext;

// The main window "Tavorin": the header bar pnl1 with the refresh button, the own status and
// name panels, the status menu's button and the unread indicator; below it the board area
// pnl_back. Its creation is FormCreate (no database work: the data module does not exist yet);
// its first showing runs the start-up (FormShow) before the window becomes visible; its close
// stores the geometry and ends the program (closed()).
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // FormCreate: reads DBPath and Style, checks the database file. The context's settings,
    // state, styler and stylers must exist; the rest is read when the window is first shown.
    explicit TForm1(AppContext& context, QWidget* parent = nullptr);
    ~TForm1() override;

    // The widgets the board and message subsystems work in.
    MainWindowWidgets widgets() const;

    // Designed components (owned by the window, also found by their object names).
    ui::StyledPanel* const pnl1;
    ui::StyledPanel* const pnl_back;
    ui::GlowButton* const btn_1;
    ui::GlowButton* const btn_dropdown;
    ui::GlowButton* const btn_2;
    ui::StatusBadge* const AdvSmoothStatusIndicator1;
    QTimer* const Timer1;
    QSystemTrayIcon* const TrayIcon1;

    QMenu* const AdvPopupMenu1; // status menu
    QMenu* const AdvPopupMenu2; // colleague menu
    QMenu* const AdvPopupMenu3; // main context menu
    QMenu* const Einstellungen1Menu;

    QAction* Nachrichten1 = nullptr;
    QAction* Passwortndern1 = nullptr;
    QAction* Fensterffnen1 = nullptr;
    QAction* N6 = nullptr;
    QAction* Nachrichtschreiben1 = nullptr;
    QAction* N7 = nullptr;
    QAction* AktualisierenF51 = nullptr;
    QAction* Einstellungen1 = nullptr;
    QAction* persnlicheEinstellungen1 = nullptr;
    QAction* Mitarbeiterdefinieren1 = nullptr;
    QAction* Mitarbeiterverwaltung1 = nullptr;
    QAction* Abwesenheiten1 = nullptr;
    QAction* Uebersicht1 = nullptr;          // "An-/Abwesenheitsübersicht"
    QAction* Abwesenheitenplanen1 = nullptr; // "Abwesenheiten planen"
    QAction* Datenbankpfad1 = nullptr;
    QAction* Kennwoerter1 = nullptr; // "Kennwörter": the office's password setting
    QAction* StatusBis1 = nullptr;   // "Status bis …" in the status menu
    QAction* StatusBis2 = nullptr;   // and in the colleague menu, with its status entries
    QAction* Hilfe1 = nullptr;
    QAction* Info1 = nullptr;
    QAction* Programmbeenden1 = nullptr;

    // Whether the start-up ended the program (a cancelled sign-in): the window is then closed and
    // never shown.
    bool closedDuringStartup() const { return closedDuringStartup_; }

    // Showing runs FormShow first, every time; only the first showing does the start-up.
    void setVisible(bool visible) override;

    // Whether the desktop has a notification area to hide the window into; by default the one
    // Qt finds. Tests stand in for the desktop here.
    void setSystemTrayAvailability(std::function<bool()> available);

signals:
    // The main window was closed: the program ends.
    void closed();

public slots:
    void FormShow();

    // Menus, header bar, timer and tray. Each forwards to the subsystem or dialog opener of the
    // AppContext; without one it does nothing.
    void Timer1Timer();
    void btn_1Click();
    void Aktualisieren1Click();
    void pnl_LoginNameClick();
    void Nachrichten1Click();
    void Passwortndern1Click();
    void Nachrichtschreiben1Click();
    void persnlicheEinstellungen1Click();
    void Mitarbeiterdefinieren1Click();
    void Mitarbeiterverwaltung1Click();
    void Abwesenheiten1Click();
    void Uebersicht1Click();
    void Abwesenheitenplanen1Click();
    void Datenbankpfad1Click();
    void Kennwoerter1Click();
    void Info1Click();
    void Programmbeenden1Click();
    // The tray: a left click opens the status menu where the mouse is; the right click opens the
    // main context menu by itself.
    void TrayIcon1Click();
    // "Fenster öffnen": back from the tray.
    void Fensterffnen1Click();
    // The end of a move or resize by the user: rebuilds the board when the column count changed.
    void WMExitSizeMove();

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;      // the minimize, wherever it came from
    void keyPressEvent(QKeyEvent* event) override; // FormKeyDown
#ifdef Q_OS_WIN
    // WM_SYSCOMMAND (the minimize command) and WM_EXITSIZEMOVE.
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    void createMenus();
    void runStartup();
    void addStatusMenuEntries(int k, bool colleagueEntries);
    // "Status bis …" below the status entries of the status menu, and of the colleague menu.
    void addStatusUntilEntries(bool colleagueEntries);
    void createOwnPanels();
    void restoreGeometry();
    void saveGeometry();
    void showContextMenu(QWidget* source, const QPoint& position);
    bool hidesIntoTray() const;
    void hideIntoTray();
    void moveOrResizeGoesOn();
    void followFrame();
    QRect outerGeometry() const;

    AppContext& context_;
    bool closedDuringStartup_ = false;
    bool inStartup_ = false;
    std::function<bool()> systemTrayAvailable_;
    // Without a message for the end of a move or resize, the end is a pause in the move and
    // resize events.
    QTimer* const moveOrResizeSettled_;
    // "/min" on X11: see setVisible().
    bool minimizeWhenMapped_ = false;
    // "/min" was given: once the tray icon is up, the window goes there instead of appearing,
    // or starts minimized where there is no tray.
    bool startsMinimized_ = false;
    bool awaitingStartMinimize_ = false;
    bool everShown_ = false;
    bool shownNormal_ = false;
    // The outer rectangle read at start-up. The window manager's frame is known only once the
    // window is on screen, so the client is placed again then, until the frame has settled.
    std::optional<placement::RestoredPlace> restoredPlace_;
    bool followingFrame_ = false;
    bool frameSeen_ = false;
    QMargins appliedMargins_;
    QMargins knownMargins_;
    QTimer* const framePoll_;
    std::unique_ptr<QElapsedTimer> frameSettling_;
};

} // namespace tavorin
