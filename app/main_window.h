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
class ChangeNoticeRefresh;

// The main window "Tavorin": the header bar headerBar with the refresh button, the own status and
// name panels, the status menu's button and the unread indicator; below it the board area
// boardArea. Its creation is FormCreate (no database work: the data module does not exist yet);
// its first showing runs the start-up (FormShow) before the window becomes visible; its close
// stores the geometry and ends the program (closed()).
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // FormCreate: reads DBPath and Style, checks the database file. The context's settings,
    // state, styler and stylers must exist; the rest is read when the window is first shown.
    explicit MainWindow(AppContext& context, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The widgets the board and message subsystems work in.
    MainWindowWidgets widgets() const;

    // Designed components (owned by the window, also found by their object names).
    ui::StyledPanel* const headerBar;
    ui::StyledPanel* const boardArea;
    ui::GlowButton* const refreshButton;
    ui::GlowButton* const statusMenuButton;
    ui::GlowButton* const colleagueMenuAnchor;
    ui::StatusBadge* const unreadIndicator;
    QTimer* const updateTimer;
    QSystemTrayIcon* const trayIcon;
    // The refresh of updateTimer's tick at another program's change; it sees every tick, so the
    // start-up connects its end and the change notices once every receiver of the tick exists.
    ChangeNoticeRefresh* const changeNotices;

    QMenu* const statusMenu;    // status menu
    QMenu* const colleagueMenu; // colleague menu
    QMenu* const mainMenu;      // main context menu
    QMenu* const settingsMenu;

    QAction* messagesAction = nullptr;
    QAction* changePasswordAction = nullptr;
    QAction* openWindowAction = nullptr;
    QAction* openWindowSeparator = nullptr;
    QAction* writeMessageAction = nullptr;
    QAction* colleagueStatusSeparator = nullptr;
    QAction* refreshAction = nullptr;
    QAction* settingsAction = nullptr;
    QAction* personalSettingsAction = nullptr;
    QAction* teamSelectionAction = nullptr;
    QAction* employeeDirectoryAction = nullptr;
    QAction* statusTypesAction = nullptr;
    QAction* Uebersicht1 = nullptr;          // "An-/Abwesenheitsübersicht"
    QAction* Abwesenheitenplanen1 = nullptr; // "Abwesenheiten planen"
    QAction* databaseFolderAction = nullptr;
    QAction* Kennwoerter1 = nullptr; // "Kennwörter": the office's password setting
    QAction* StatusBis1 = nullptr;   // "Status bis …" in the status menu
    QAction* StatusBis2 = nullptr;   // and in the colleague menu, with its status entries
    QAction* helpAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* quitAction = nullptr;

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
    void updateTimerFired();
    void refreshClicked();
    void refreshTriggered();
    void ownNameClicked();
    void showMessages();
    void changePassword();
    void writeMessage();
    void openPersonalSettings();
    void openTeamSelection();
    void openEmployeeDirectory();
    void openStatusTypes();
    void Uebersicht1Click();
    void Abwesenheitenplanen1Click();
    void databaseFolderTriggered();
    void Kennwoerter1Click();
    void openAbout();
    void quitClicked();
    // The tray: a left click opens the status menu where the mouse is; the right click opens the
    // main context menu by itself.
    void trayIconClicked();
    // "Fenster öffnen": back from the tray.
    void restoreFromTray();
    // The end of a move or resize by the user: rebuilds the board when the column count changed.
    void moveOrResizeEnded();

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
