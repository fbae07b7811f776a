#include "app/main_window.h"

#include "app/change_notices.h"
#include "app/database_location.h"
#include "app/error_report.h"
#include "app/header_bar.h"
#include "app/status_catalogue.h"
#include "auth/sign_in_dialog.h"
#include "board/board_rules.h"
#include "core/app_context.h"
#include "core/error_report.h"
#include "core/owned_components.h"
#include "core/runtime_state.h"
#include "db/colour_text.h"
#include "db/data_module.h"
#include "platform/program_arguments.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "ui/app_styler.h"
#include "ui/glow_button.h"
#include "ui/panel_styler.h"
#include "ui/status_badge.h"
#include "ui/styled_panel.h"
#include "ui/task_dialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace tavorin {
namespace {

// Board rows are 35 pixels apart; below the last row stays room for the header bar and a margin.
constexpr int kBoardRowPitch = 35;
constexpr int kBoardHeightBeyondLastRow = 60;

#ifndef Q_OS_WIN
// Long enough to outlast the gaps between the events of a drag, short enough to feel immediate.
constexpr int kMoveOrResizeSettleMilliseconds = 300;
#endif

// A window manager frames a new window within a few event rounds; after that the frame is taken
// as final, so that a user's own move or resize is never undone.
constexpr int kFramePollMilliseconds = 40;
constexpr int kFrameSettleMilliseconds = 1500;

// The program's mark: a green presence disc on the header bar's dark face, for the window and the
// tray.
QIcon programIcon() {
    QIcon icon;
    for (const int extent : {16, 22, 32, 48, 64}) {
        QPixmap pixmap(extent, extent);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal unit = extent / 16.0;
        painter.setPen(QPen(QColor(0x20, 0x20, 0x20), unit));
        painter.setBrush(QColor(0x3A, 0x3A, 0x3A));
        painter.drawRoundedRect(QRectF(0.5 * unit, 0.5 * unit, 15 * unit, 15 * unit), 3 * unit,
                                3 * unit);
        QRadialGradient disc(QPointF(6.5 * unit, 6 * unit), 6 * unit);
        disc.setColorAt(0, QColor(0x9C, 0xF2, 0x7A));
        disc.setColorAt(1, QColor(0x1E, 0x8C, 0x1E));
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(QPointF(8 * unit, 8 * unit), 4.5 * unit, 4.5 * unit);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QRect toQRect(const header::Rect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

QAction* addEntry(QMenu* menu, const QString& caption, const char* name) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QAction* addSeparator(QMenu* menu, const char* name = nullptr) {
    QAction* separator = menu->addSeparator();
    if (name)
        separator->setObjectName(QString::fromLatin1(name));
    return separator;
}

// Status names are data: an "&" in one is shown, not taken for an accelerator.
QString menuCaption(const QString& text) {
    QString caption = text;
    return caption.replace(u'&', QStringLiteral("&&"));
}

std::optional<QColor> paintColourOf(ColourValue value) {
    const std::optional<Rgb> rgb = paintColour(value);
    if (!rgb)
        return std::nullopt;
    return QColor(rgb->red, rgb->green, rgb->blue);
}

} // namespace

MainWindow::MainWindow(AppContext& context, QWidget* parent)
    : QWidget(parent), headerBar(new ui::StyledPanel(this)), boardArea(new ui::StyledPanel(this)),
      refreshButton(new ui::GlowButton(headerBar)),
      statusMenuButton(new ui::GlowButton(QStringLiteral("Abwesend"), headerBar)),
      colleagueMenuAnchor(new ui::GlowButton(boardArea)),
      unreadIndicator(new ui::StatusBadge(headerBar)), updateTimer(new QTimer(this)),
      trayIcon(new QSystemTrayIcon(this)),
      changeNotices(new ChangeNoticeRefresh(updateTimer, this)), statusMenu(new QMenu(this)),
      colleagueMenu(new QMenu(this)), mainMenu(new QMenu(this)),
      settingsMenu(new QMenu(QStringLiteral("Einstellungen"), this)), context_(context),
      systemTrayAvailable_(&QSystemTrayIcon::isSystemTrayAvailable),
      moveOrResizeSettled_(new QTimer(this)), framePoll_(new QTimer(this)),
      frameSettling_(std::make_unique<QElapsedTimer>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowFlag(Qt::Window, true);
    setWindowTitle(QStringLiteral("Tavorin"));
    setWindowIcon(programIcon());
    setFont(QFont(QStringLiteral("Tahoma"), 8, QFont::Bold));
    // The designed smallest size, 170 × 60, is the outer size with the title bar; Qt measures
    // the client, whose smallest useful height is the header bar alone (an empty board).
    setMinimumSize(170, header::kHeaderHeight);
    resize(204, 228);

    headerBar->setObjectName(QStringLiteral("pnl1"));
    headerBar->setStyler(context_.headerStyler);
    boardArea->setObjectName(QStringLiteral("pnl_back"));
    auto* backgroundStyler = new ui::PanelStyler(ui::PanelStyler::Role::Background, this);
    backgroundStyler->setBorderWidth(0);
    if (context_.styler)
        context_.styler->addPanelStyler(backgroundStyler);
    boardArea->setStyler(backgroundStyler);

    refreshButton->setObjectName(QStringLiteral("btn_1"));
    refreshButton->setGeometry(5, 2, 22, 20);
    refreshButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refreshButton->setIconSize(QSize(14, 14));
    connect(refreshButton, &QAbstractButton::clicked, this,
            guarded(this, &MainWindow::refreshClicked));

    const header::Geometry designed = header::headerGeometry(150, 5, 5);
    statusMenuButton->setObjectName(QStringLiteral("btn_dropdown"));
    statusMenuButton->setGeometry(toQRect(designed.statusMenuButton));
    statusMenuButton->setDropDownMenu(statusMenu);
    statusMenuButton->setDropDownSplit(false);

    colleagueMenuAnchor->setObjectName(QStringLiteral("btn_2"));
    colleagueMenuAnchor->setDropDownMenu(colleagueMenu);
    colleagueMenuAnchor->setDropDownSplit(false);
    colleagueMenuAnchor->hide();

    unreadIndicator->setObjectName(QStringLiteral("AdvSmoothStatusIndicator1"));
    unreadIndicator->setGeometry(toQRect(designed.unreadIndicator));
    unreadIndicator->hide();
    connect(unreadIndicator, &ui::StatusBadge::doubleClicked, this,
            guarded(this, &MainWindow::showMessages));

    updateTimer->setObjectName(QStringLiteral("Timer1"));
    // Before every other receiver of the tick: see ChangeNoticeRefresh.
    connect(updateTimer, &QTimer::timeout, changeNotices, &ChangeNoticeRefresh::tickStarted);
    connect(updateTimer, &QTimer::timeout, this,
            guarded(this, &MainWindow::updateTimerFired, ReportOrigin::Timer));

    moveOrResizeSettled_->setSingleShot(true);
#ifndef Q_OS_WIN
    moveOrResizeSettled_->setInterval(kMoveOrResizeSettleMilliseconds);
#endif
    connect(moveOrResizeSettled_, &QTimer::timeout, this,
            guarded(this, &MainWindow::moveOrResizeEnded));
    framePoll_->setInterval(kFramePollMilliseconds);
    connect(framePoll_, &QTimer::timeout, this,
            guarded(this, &MainWindow::followFrame, ReportOrigin::Timer));

    createMenus();
    trayIcon->setObjectName(QStringLiteral("TrayIcon1"));
    trayIcon->setIcon(windowIcon());
    trayIcon->setToolTip(QStringLiteral("Tavorin"));
    trayIcon->setContextMenu(mainMenu);
    connect(trayIcon, &QSystemTrayIcon::activated, this,
            guarded([this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    trayIconClicked();
            }));

    // FormCreate, steps 7 to 13. The board bookkeeping starts empty with its subsystem.
    RuntimeState& state = *context_.state;
    state.ButtonWidth = 150;
    state.StatusWidth = 5;
    state.SeparatorWidth = 5;
    state.WinPosition = 5;
    state.FirstShowPending = true;
    state.DBPath = context_.settings->readDatabaseFolder();
    if (context_.styler)
        context_.styler->apply(platform::readStyle(*context_.settings));
    state.ProgramFolder = platform::programFolder();
    checkDatabaseAtStartup(state, *context_.settings, this);
}

MainWindow::~MainWindow() = default;

void MainWindow::createMenus() {
    statusMenu->setObjectName(QStringLiteral("AdvPopupMenu1"));
    messagesAction = addEntry(statusMenu, QStringLiteral("Nachrichten"), "Nachrichten1");
    addSeparator(statusMenu);
    changePasswordAction =
        addEntry(statusMenu, QStringLiteral("Passwort ändern"), "Passwortndern1");
    addSeparator(statusMenu);
    openWindowAction = addEntry(statusMenu, QStringLiteral("Fenster öffnen"), "Fensterffnen1");
    openWindowAction->setVisible(false);
    openWindowSeparator = addSeparator(statusMenu, "N6");
    openWindowSeparator->setVisible(false);
    connect(messagesAction, &QAction::triggered, this, guarded(this, &MainWindow::showMessages));
    connect(changePasswordAction, &QAction::triggered, this,
            guarded(this, &MainWindow::changePassword));
    connect(openWindowAction, &QAction::triggered, this,
            guarded(this, &MainWindow::restoreFromTray));

    colleagueMenu->setObjectName(QStringLiteral("AdvPopupMenu2"));
    writeMessageAction =
        addEntry(colleagueMenu, QStringLiteral("Nachricht schreiben"), "Nachrichtschreiben1");
    colleagueStatusSeparator = addSeparator(colleagueMenu, "N7");
    colleagueStatusSeparator->setVisible(false);
    connect(writeMessageAction, &QAction::triggered, this,
            guarded(this, &MainWindow::writeMessage));

    mainMenu->setObjectName(QStringLiteral("AdvPopupMenu3"));
    refreshAction = addEntry(mainMenu, QStringLiteral("Aktualisieren (F5)"), "AktualisierenF51");
    addSeparator(mainMenu);
    settingsMenu->setObjectName(QStringLiteral("Einstellungen1Menu"));
    settingsAction = mainMenu->addMenu(settingsMenu);
    settingsAction->setObjectName(QStringLiteral("Einstellungen1"));
    personalSettingsAction = addEntry(settingsMenu, QStringLiteral("persönliche Einstellungen"),
                                      "persnlicheEinstellungen1");
    teamSelectionAction =
        addEntry(settingsMenu, QStringLiteral("Mitarbeiter definieren"), "Mitarbeiterdefinieren1");
    employeeDirectoryAction =
        addEntry(settingsMenu, QStringLiteral("Mitarbeiterverwaltung"), "Mitarbeiterverwaltung1");
    statusTypesAction =
        addEntry(settingsMenu, QStringLiteral("An-/Abwesenheiten"), "Abwesenheiten1");
    Uebersicht1 =
        addEntry(settingsMenu, QStringLiteral("An-/Abwesenheitsübersicht"), "Uebersicht1");
    Abwesenheitenplanen1 =
        addEntry(settingsMenu, QStringLiteral("Abwesenheiten planen"), "Abwesenheitenplanen1");
    databaseFolderAction =
        addEntry(settingsMenu, QStringLiteral("Datenbankpfad"), "Datenbankpfad1");
    Kennwoerter1 = addEntry(settingsMenu, QStringLiteral("Kennwörter"), "Kennwoerter1");
    employeeDirectoryAction->setEnabled(false);
    statusTypesAction->setEnabled(false);
    Uebersicht1->setEnabled(false);
    Abwesenheitenplanen1->setEnabled(false);
    databaseFolderAction->setEnabled(false);
    Kennwoerter1->setEnabled(false);
    addSeparator(mainMenu);
    helpAction = addEntry(mainMenu, QStringLiteral("Hilfe"), "Hilfe1");
    aboutAction = addEntry(mainMenu, QStringLiteral("Info"), "Info1");
    addSeparator(mainMenu);
    quitAction = addEntry(mainMenu, QStringLiteral("Programm beenden"), "Programmbeenden1");

    connect(refreshAction, &QAction::triggered, this, guarded(this, &MainWindow::refreshTriggered));
    connect(personalSettingsAction, &QAction::triggered, this,
            guarded(this, &MainWindow::openPersonalSettings));
    connect(teamSelectionAction, &QAction::triggered, this,
            guarded(this, &MainWindow::openTeamSelection));
    connect(employeeDirectoryAction, &QAction::triggered, this,
            guarded(this, &MainWindow::openEmployeeDirectory));
    connect(statusTypesAction, &QAction::triggered, this,
            guarded(this, &MainWindow::openStatusTypes));
    connect(Uebersicht1, &QAction::triggered, this, guarded(this, &MainWindow::Uebersicht1Click));
    connect(Abwesenheitenplanen1, &QAction::triggered, this,
            guarded(this, &MainWindow::Abwesenheitenplanen1Click));
    connect(databaseFolderAction, &QAction::triggered, this,
            guarded(this, &MainWindow::databaseFolderTriggered));
    connect(Kennwoerter1, &QAction::triggered, this, guarded(this, &MainWindow::Kennwoerter1Click));
    connect(aboutAction, &QAction::triggered, this, guarded(this, &MainWindow::openAbout));
    connect(quitAction, &QAction::triggered, this, guarded(this, &MainWindow::quitClicked));

    for (QWidget* source : {static_cast<QWidget*>(boardArea), static_cast<QWidget*>(headerBar),
                            static_cast<QWidget*>(refreshButton)}) {
        source->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(
            source, &QWidget::customContextMenuRequested, this,
            guarded([this, source](const QPoint& position) { showContextMenu(source, position); }));
    }
}

void MainWindow::showContextMenu(QWidget* source, const QPoint& position) {
    mainMenu->popup(source->mapToGlobal(position));
}

MainWindowWidgets MainWindow::widgets() const {
    MainWindowWidgets w;
    w.window = const_cast<MainWindow*>(this);
    w.headerBar = headerBar;
    w.boardArea = boardArea;
    w.statusMenu = statusMenu;
    w.colleagueMenu = colleagueMenu;
    w.mainMenu = mainMenu;
    w.unreadIndicator = unreadIndicator;
    w.updateTimer = updateTimer;
    w.statusMenuButton = statusMenuButton;
    w.colleagueMenuAnchor = colleagueMenuAnchor;
    w.trayIcon = trayIcon;
    w.openWindowAction = openWindowAction;
    w.openWindowSeparator = openWindowSeparator;
    w.colleagueStatusSeparator = colleagueStatusSeparator;
    return w;
}

void MainWindow::setVisible(bool visible) {
    // The start-up runs before the window appears, as the show handler of the form designer's
    // windows does; its sign-in may close the window instead.
    if (visible && isHidden() && !inStartup_) {
        inStartup_ = true;
        FormShow();
        inStartup_ = false;
        if (closedDuringStartup_)
            return;
        // "/min" with a tray to come back from: the window starts where a minimize puts it, in
        // the tray, and never appears until "Fenster öffnen".
        // Without one it starts minimized. Either is settled only now, with the tray icon up;
        // leaving a minimized state later would map the window on X11.
        if (startsMinimized_) {
            startsMinimized_ = false;
            if (hidesIntoTray()) {
                openWindowAction->setVisible(true);
                openWindowSeparator->setVisible(true);
                return;
            }
            setWindowState(windowState() | Qt::WindowMinimized);
            minimizeWhenMapped_ = QGuiApplication::platformName() == u"xcb";
        }
    }
    QWidget::setVisible(visible);
    if (visible && minimizeWhenMapped_) {
        minimizeWhenMapped_ = false;
        // The sign-in made the window's native window early; X11 then maps it in the normal
        // state whatever state it was given. Asking again once it is mapped minimizes it.
        if (QWindow* handle = windowHandle()) {
            awaitingStartMinimize_ = true;
            handle->setWindowStates(Qt::WindowNoState);
            handle->setWindowStates(Qt::WindowMinimized);
        }
    }
}

void MainWindow::FormShow() {
    RuntimeState& state = *context_.state;
    if (!state.FirstShowPending)
        return;
    state.FirstShowPending = false;
    // Any error ends the start-up where it happened; the window shows what was reached.
    runReportingErrors([this] { runStartup(); });
}

void MainWindow::runStartup() {
    RuntimeState& state = *context_.state;
    db::DataModule& dm = *context_.dataModule;

    dm.setDatabaseFolder(state.DBPath);
    dm.openConnection();

    if (!context_.signInDialog || context_.signInDialog->exec() != QDialog::Accepted) {
        closedDuringStartup_ = true;
        close();
        return;
    }

    // Applied when the start-up ends (setVisible), once it is known whether there is a tray.
    startsMinimized_ = platform::startsMinimized(context_.arguments);

    db::QueryDataset& row = *dm.qry_MAAbfrage;
    const bool admin = row.fieldByName(QStringLiteral("ADMIN")).asBoolean();
    const bool maErf = row.fieldByName(QStringLiteral("MAErf")).asBoolean();
    const bool createMessage = row.fieldByName(QStringLiteral("CreateMessage")).asBoolean();
    const header::MenuRights rights = header::menuRights(admin, maErf, createMessage);
    if (const std::optional<QString> unreadableColour =
            loadStatusCatalogue(*dm.tbl_Stati, state, [this, &rights](int k) {
                addStatusMenuEntries(k, rights.colleagueStatusEntries);
            }))
        ui::showErrorReport(this, *unreadableColour);
    addStatusUntilEntries(rights.colleagueStatusEntries);

    const auto integer = [&row](const char* column) {
        return row.fieldByName(QString::fromLatin1(column)).asInteger();
    };
    state.CurrentEmployeeId = integer("ID");
    state.CurrentStatusIndex = board::statusIndexOf(state.catalogue, integer("Status"), 0);
    state.NameDisplay = integer("NameDisplay");
    state.MyNameDisplay = integer("MyNameDisplay");
    if (context_.styler)
        context_.styler->apply(integer("Style"));
    state.ButtonWidth = integer("ButtonWidth");
    state.WinPosition = integer("WinPosition");
    state.StatusWidth = integer("StatusWidth");
    state.SeparatorWidth = integer("SeparatorWidth");

    employeeDirectoryAction->setEnabled(rights.employeeDirectoryAction);
    statusTypesAction->setEnabled(rights.statusTypesAction);
    databaseFolderAction->setEnabled(rights.databaseFolderAction);
    // The office's password setting is the administrator's, like the database path.
    Kennwoerter1->setEnabled(rights.databaseFolderAction);
    state.CanWriteMessages = rights.CanWriteMessages;
    state.IsAdmin = admin;
    state.CanSetColleagueStatus = rights.colleagueStatusEntries;
    state.CanSeeOverview =
        header::overviewRight(admin, row.fieldByName(QStringLiteral("AUebersicht")).asBoolean());
    Uebersicht1->setEnabled(state.CanSeeOverview);
    Abwesenheitenplanen1->setEnabled(true);

    state.TimerInterval = integer("TimerInterval");
    if (const std::optional<int> interval =
            header::timerIntervalMilliseconds(state.TimerInterval)) {
        updateTimer->setInterval(*interval);
        updateTimer->start();
    } else {
        updateTimer->stop();
    }

    if (context_.panelStyler)
        context_.panelStyler->setBorderWidth(1);
    resize(width(), header::kHeaderHeight);

    createOwnPanels();
    const header::Geometry geometry =
        header::headerGeometry(state.ButtonWidth, state.StatusWidth, state.SeparatorWidth);
    unreadIndicator->move(geometry.unreadIndicator.left, geometry.unreadIndicator.top);
    statusMenuButton->setGeometry(toQRect(geometry.statusMenuButton));

    row.close();
    restoreGeometry();

    if (context_.messages)
        context_.messages->refreshMessageCount();
    trayIcon->show();
    if (context_.board)
        context_.board->buildBoard();
}

void MainWindow::addStatusMenuEntries(int k, bool colleagueEntries) {
    const board::StatusEntry& entry = context_.state->entry(k);
    QAction* own = statusMenu->addAction(menuCaption(entry.Bezeichnung));
    own->setData(k + header::kStatusMenuTagBase);
    connect(own, &QAction::triggered, this, guarded([this, k] {
                if (context_.board)
                    context_.board->setOwnStatus(k);
            }));
    if (colleagueEntries) {
        colleagueStatusSeparator->setVisible(true);
        QAction* colleague = colleagueMenu->addAction(menuCaption(entry.Bezeichnung));
        colleague->setData(k + header::kColleagueMenuTagBase);
        connect(colleague, &QAction::triggered, this, guarded([this, k] {
                    if (context_.board)
                        context_.board->setColleagueStatus(k);
                }));
    }
}

void MainWindow::addStatusUntilEntries(bool colleagueEntries) {
    addSeparator(statusMenu);
    StatusBis1 = addEntry(statusMenu, QStringLiteral("Status bis …"), "StatusBis1");
    connect(StatusBis1, &QAction::triggered, this, guarded([this] {
                if (context_.board)
                    context_.board->statusUntilClick(false);
            }));
    if (!colleagueEntries)
        return;
    StatusBis2 = addEntry(colleagueMenu, QStringLiteral("Status bis …"), "StatusBis2");
    connect(StatusBis2, &QAction::triggered, this, guarded([this] {
                if (context_.board)
                    context_.board->statusUntilClick(true);
            }));
}

void MainWindow::createOwnPanels() {
    const RuntimeState& state = *context_.state;
    const header::Geometry geometry =
        header::headerGeometry(state.ButtonWidth, state.StatusWidth, state.SeparatorWidth);
    const board::StatusEntry& current = state.entry(state.CurrentStatusIndex);

    auto* myStatus = new ui::StyledPanel(headerBar);
    myStatus->setObjectName(QStringLiteral("MyStatus"));
    myStatus->setTag(header::kMyStatusTag);
    myStatus->setGeometry(toQRect(geometry.MyStatus));
    // The header bar's styler gives the border colour and, without own colours, the fill.
    myStatus->setStyler(context_.headerStyler);
    myStatus->setBorderWidth(1);
    if (current.QuickLaunch) {
        if (const auto colour = paintColourOf(current.Farbe))
            myStatus->setColor(*colour);
        if (const auto colour = paintColourOf(current.Farbebis))
            myStatus->setColorTo(*colour);
    }

    auto* myName = new ui::StyledPanel(headerBar);
    myName->setObjectName(QStringLiteral("MyNameButt"));
    myName->setTag(header::kMyNameButtTag);
    myName->setGeometry(toQRect(geometry.MyNameButt));
    myName->setStyler(context_.panelStyler);
    myName->setBorderWidth(1);
    db::QueryDataset& employee = *context_.dataModule->qry_MAAbfrage;
    myName->setCaption(
        header::ownNameCaption(
            state.MyNameDisplay, employee.fieldByName(QStringLiteral("Nachname")).asString(),
            employee.fieldByName(QStringLiteral("Vorname")).asString(), current.Bezeichnung)
            .value_or(QString()));

    for (ui::StyledPanel* panel : {myStatus, myName}) {
        panel->setCursor(Qt::PointingHandCursor);
        connect(panel, &ui::StyledPanel::clicked, this, guarded(this, &MainWindow::ownNameClicked));
        setComponentOwner(panel, boardArea);
        panel->show();
    }
    unreadIndicator->raise();
}

void MainWindow::restoreGeometry() {
    const platform::SettingsStore& settings = *context_.settings;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->geometry();
    restoredPlace_ = placement::restoredPlace(
        platform::readWindowLeft(settings), platform::readWindowTop(settings),
        platform::readWindowWidth(settings), platform::readWindowHeight(settings), screens);
    followingFrame_ = true;
    appliedMargins_ = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect client = placement::clientRectFor(*restoredPlace_, size(), appliedMargins_);
    // Before the window exists, move() places the frame's corner; the frame itself is added by
    // the window manager later, and followFrame() then takes its size off the client.
    move(restoredPlace_->corner);
    resize(client.size());
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    everShown_ = true;
    shownNormal_ = shownNormal_ || !isMinimized();
    if (followingFrame_)
        framePoll_->start();
}

void MainWindow::followFrame() {
    QWindow* const handle = windowHandle();
    if (!handle || !isVisible() || isMinimized() || !handle->isExposed())
        return;
    const QMargins margins = handle->frameMargins();
    knownMargins_ = margins;
    if (!followingFrame_) {
        framePoll_->stop();
        return;
    }
    if (!frameSeen_) {
        frameSeen_ = true;
        frameSettling_->start();
    }
    if (restoredPlace_ && margins != appliedMargins_) {
        appliedMargins_ = margins;
        setGeometry(placement::clientRectFor(*restoredPlace_, size(), margins));
        // The board was laid out for the client before the frame was known.
        BoardOperations* board = context_.board;
        if (board && board->boardBuilt())
            runReportingErrors([board] { board->buildBoard(); });
    }
    if (frameSettling_->elapsed() >= kFrameSettleMilliseconds) {
        followingFrame_ = false;
        framePoll_->stop();
    }
}

QRect MainWindow::outerGeometry() const {
    // A window that never was on screen as a normal window (started minimized) has no frame of
    // its own yet: it keeps the place it was given.
    if (restoredPlace_ && !shownNormal_)
        return placement::outerRect(placement::clientRectFor(*restoredPlace_, size(), QMargins()),
                                    QMargins());
    // Hidden in the tray or minimized, the window has left its frame; the frame it last had
    // counts.
    const QWindow* const handle = windowHandle();
    const bool framed = handle && isVisible() && !isMinimized();
    return placement::outerRect(geometry(), framed ? handle->frameMargins() : knownMargins_);
}

void MainWindow::saveGeometry() {
    // A window that never appeared (a cancelled sign-in) has no place worth keeping.
    if (!everShown_ && !restoredPlace_)
        return;
    platform::SettingsStore& settings = *context_.settings;
    const QRect frame = outerGeometry();
    settings.writeUserInteger(platform::UserValue::Top, frame.top());
    settings.writeUserInteger(platform::UserValue::Left, frame.left());
    settings.writeUserInteger(platform::UserValue::Width, frame.width());
    settings.writeUserInteger(platform::UserValue::Height, frame.height());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    saveGeometry();
    event->accept();
    emit closed();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    headerBar->setGeometry(0, 0, width(), header::kHeaderHeight);
    boardArea->setGeometry(0, header::kHeaderHeight, width(),
                           std::max(0, height() - header::kHeaderHeight));
    QWidget::resizeEvent(event);
    moveOrResizeGoesOn();
    followFrame();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    moveOrResizeGoesOn();
    followFrame();
}

void MainWindow::moveOrResizeGoesOn() {
#ifndef Q_OS_WIN
    // Windows tells the end itself (WM_EXITSIZEMOVE); elsewhere each event puts the end off.
    moveOrResizeSettled_->start();
#endif
}

void MainWindow::moveOrResizeEnded() {
    BoardOperations* board = context_.board;
    const int buttonWidth = context_.state->ButtonWidth;
    // A width of 0 or less gives no column count to compare; the board keeps its layout.
    if (!board || buttonWidth <= 0)
        return;
    const int columns = width() / buttonWidth;
    if (columns == board->columnCount())
        return;
    if (!board->boardBuilt() || board->lastEntryIndex() < 0)
        return;
    runReportingErrors([this, board] {
        board->buildBoard();
        const int needed = board->lastRowIndex() * kBoardRowPitch + kBoardHeightBeyondLastRow;
        if (height() < needed)
            resize(width(), needed);
    });
}

void MainWindow::setSystemTrayAvailability(std::function<bool()> available) {
    systemTrayAvailable_ = std::move(available);
}

bool MainWindow::hidesIntoTray() const {
    // Hidden without a tray icon to come back by, the window would be lost until the program is
    // ended; then the minimize stays the desktop's own.
    return trayIcon->isVisible() && systemTrayAvailable_ && systemTrayAvailable_();
}

void MainWindow::hideIntoTray() {
    // Out of the minimized state first: on X11 leaving it maps the window, which must come before
    // the hide, not after it.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    hide();
    openWindowAction->setVisible(true);
    openWindowSeparator->setVisible(true);
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // The window manager tells of the map and then of the minimize asked for after it: both
    // belong to the start argument, not to the user.
    if (awaitingStartMinimize_) {
        awaitingStartMinimize_ = !isMinimized();
        return;
    }
    if (!isMinimized()) {
        // Restored from a minimized start: the frame comes now.
        if (isVisible()) {
            shownNormal_ = true;
            if (followingFrame_)
                framePoll_->start();
        }
        return;
    }
    // The start argument "/min" minimizes as the desktop does. A late notice of a minimize that
    // reaches the window after it was hidden is left alone: leaving the minimized state maps a
    // hidden window again on X11; "Fenster öffnen" leaves it before showing.
    if (inStartup_ || !isVisible() || !hidesIntoTray())
        return;
    hideIntoTray();
}

#ifdef Q_OS_WIN
bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (eventType == "windows_generic_MSG") {
        const MSG* msg = static_cast<const MSG*>(message);
        // The command's lowest four bits are used by the system; they are not part of it.
        // Called from the window procedure, outside every Qt event: the handlers report here.
        if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == WPARAM{SC_MINIMIZE} &&
            hidesIntoTray()) {
            runReportingErrors([this] { hideIntoTray(); });
            *result = 0;
            return true;
        }
        if (msg->message == WM_EXITSIZEMOVE)
            runReportingErrors([this] { moveOrResizeEnded(); });
    }
    return QWidget::nativeEvent(eventType, message, result);
}
#endif

void MainWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F5:
        refreshClicked();
        return;
    case Qt::Key_F1:
        if (context_.shell)
            context_.shell->openFile(platform::helpFilePath(context_.state->ProgramFolder));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MainWindow::updateTimerFired() {
    if (context_.board)
        context_.board->refreshBoard();
}

void MainWindow::refreshClicked() {
    if (context_.messages)
        context_.messages->refreshMessageCount();
    if (context_.board)
        context_.board->refreshBoard();
}

void MainWindow::refreshTriggered() {
    if (context_.board)
        context_.board->refreshBoard();
}

void MainWindow::ownNameClicked() {
    statusMenuButton->dropDown();
}

void MainWindow::showMessages() {
    if (context_.messages)
        context_.messages->showMessages();
}

void MainWindow::writeMessage() {
    if (context_.messages)
        context_.messages->writeMessage();
}

void MainWindow::changePassword() {
    if (context_.dialogs.passwordChange)
        context_.dialogs.passwordChange();
}

void MainWindow::openPersonalSettings() {
    if (context_.dialogs.personalSettings)
        context_.dialogs.personalSettings();
}

void MainWindow::openTeamSelection() {
    if (context_.board)
        context_.board->teamSelection();
}

void MainWindow::openEmployeeDirectory() {
    if (context_.dialogs.employeeDirectory)
        context_.dialogs.employeeDirectory();
}

void MainWindow::openStatusTypes() {
    if (context_.dialogs.statusTypes)
        context_.dialogs.statusTypes();
}

void MainWindow::Uebersicht1Click() {
    if (context_.dialogs.presenceOverview)
        context_.dialogs.presenceOverview();
}

void MainWindow::Abwesenheitenplanen1Click() {
    if (context_.dialogs.absencePlanner)
        context_.dialogs.absencePlanner();
}

void MainWindow::databaseFolderTriggered() {
    chooseDatabaseFolder(*context_.state, *context_.settings, this);
}

void MainWindow::Kennwoerter1Click() {
    if (context_.dialogs.passwordStore)
        context_.dialogs.passwordStore();
}

void MainWindow::openAbout() {
    if (context_.dialogs.about)
        context_.dialogs.about();
}

void MainWindow::quitClicked() {
    close();
}

void MainWindow::trayIconClicked() {
    statusMenu->popup(QCursor::pos());
}

void MainWindow::restoreFromTray() {
    // A minimize that reached the window while it was hidden must not bring it back minimized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    if (context_.messages)
        context_.messages->refreshMessageCount();
    if (context_.board)
        context_.board->refreshBoard();
    openWindowAction->setVisible(false);
    openWindowSeparator->setVisible(false);
}

} // namespace tavorin
