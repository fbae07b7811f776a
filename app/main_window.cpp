#include "app/main_window.h"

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

TForm1::TForm1(AppContext& context, QWidget* parent)
    : QWidget(parent), pnl1(new ui::StyledPanel(this)), pnl_back(new ui::StyledPanel(this)),
      btn_1(new ui::GlowButton(pnl1)),
      btn_dropdown(new ui::GlowButton(QStringLiteral("Abwesend"), pnl1)),
      btn_2(new ui::GlowButton(pnl_back)), AdvSmoothStatusIndicator1(new ui::StatusBadge(pnl1)),
      Timer1(new QTimer(this)), TrayIcon1(new QSystemTrayIcon(this)),
      AdvPopupMenu1(new QMenu(this)), AdvPopupMenu2(new QMenu(this)),
      AdvPopupMenu3(new QMenu(this)),
      Einstellungen1Menu(new QMenu(QStringLiteral("Einstellungen"), this)), context_(context),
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

    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setStyler(context_.headerStyler);
    pnl_back->setObjectName(QStringLiteral("pnl_back"));
    auto* backgroundStyler = new ui::PanelStyler(ui::PanelStyler::Role::Background, this);
    backgroundStyler->setBorderWidth(0);
    if (context_.styler)
        context_.styler->addPanelStyler(backgroundStyler);
    pnl_back->setStyler(backgroundStyler);

    btn_1->setObjectName(QStringLiteral("btn_1"));
    btn_1->setGeometry(5, 2, 22, 20);
    btn_1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btn_1->setIconSize(QSize(14, 14));
    connect(btn_1, &QAbstractButton::clicked, this, guarded(this, &TForm1::btn_1Click));

    const header::Geometry designed = header::headerGeometry(150, 5, 5);
    btn_dropdown->setObjectName(QStringLiteral("btn_dropdown"));
    btn_dropdown->setGeometry(toQRect(designed.btn_dropdown));
    btn_dropdown->setDropDownMenu(AdvPopupMenu1);
    btn_dropdown->setDropDownSplit(false);

    btn_2->setObjectName(QStringLiteral("btn_2"));
    btn_2->setDropDownMenu(AdvPopupMenu2);
    btn_2->setDropDownSplit(false);
    btn_2->hide();

    AdvSmoothStatusIndicator1->setObjectName(QStringLiteral("AdvSmoothStatusIndicator1"));
    AdvSmoothStatusIndicator1->setGeometry(toQRect(designed.AdvSmoothStatusIndicator1));
    AdvSmoothStatusIndicator1->hide();
    connect(AdvSmoothStatusIndicator1, &ui::StatusBadge::doubleClicked, this,
            guarded(this, &TForm1::Nachrichten1Click));

    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this,
            guarded(this, &TForm1::Timer1Timer, ReportOrigin::Timer));

    moveOrResizeSettled_->setSingleShot(true);
#ifndef Q_OS_WIN
    moveOrResizeSettled_->setInterval(kMoveOrResizeSettleMilliseconds);
#endif
    connect(moveOrResizeSettled_, &QTimer::timeout, this, guarded(this, &TForm1::WMExitSizeMove));
    framePoll_->setInterval(kFramePollMilliseconds);
    connect(framePoll_, &QTimer::timeout, this,
            guarded(this, &TForm1::followFrame, ReportOrigin::Timer));

    createMenus();
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setIcon(windowIcon());
    TrayIcon1->setToolTip(QStringLiteral("Tavorin"));
    TrayIcon1->setContextMenu(AdvPopupMenu3);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            guarded([this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    TrayIcon1Click();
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

TForm1::~TForm1() = default;

void TForm1::createMenus() {
    AdvPopupMenu1->setObjectName(QStringLiteral("AdvPopupMenu1"));
    Nachrichten1 = addEntry(AdvPopupMenu1, QStringLiteral("Nachrichten"), "Nachrichten1");
    addSeparator(AdvPopupMenu1);
    Passwortndern1 = addEntry(AdvPopupMenu1, QStringLiteral("Passwort ändern"), "Passwortndern1");
    addSeparator(AdvPopupMenu1);
    Fensterffnen1 = addEntry(AdvPopupMenu1, QStringLiteral("Fenster öffnen"), "Fensterffnen1");
    Fensterffnen1->setVisible(false);
    N6 = addSeparator(AdvPopupMenu1, "N6");
    N6->setVisible(false);
    connect(Nachrichten1, &QAction::triggered, this, guarded(this, &TForm1::Nachrichten1Click));
    connect(Passwortndern1, &QAction::triggered, this, guarded(this, &TForm1::Passwortndern1Click));
    connect(Fensterffnen1, &QAction::triggered, this, guarded(this, &TForm1::Fensterffnen1Click));

    AdvPopupMenu2->setObjectName(QStringLiteral("AdvPopupMenu2"));
    Nachrichtschreiben1 =
        addEntry(AdvPopupMenu2, QStringLiteral("Nachricht schreiben"), "Nachrichtschreiben1");
    N7 = addSeparator(AdvPopupMenu2, "N7");
    N7->setVisible(false);
    connect(Nachrichtschreiben1, &QAction::triggered, this,
            guarded(this, &TForm1::Nachrichtschreiben1Click));

    AdvPopupMenu3->setObjectName(QStringLiteral("AdvPopupMenu3"));
    AktualisierenF51 =
        addEntry(AdvPopupMenu3, QStringLiteral("Aktualisieren (F5)"), "AktualisierenF51");
    addSeparator(AdvPopupMenu3);
    Einstellungen1Menu->setObjectName(QStringLiteral("Einstellungen1Menu"));
    Einstellungen1 = AdvPopupMenu3->addMenu(Einstellungen1Menu);
    Einstellungen1->setObjectName(QStringLiteral("Einstellungen1"));
    persnlicheEinstellungen1 =
        addEntry(Einstellungen1Menu, QStringLiteral("persönliche Einstellungen"),
                 "persnlicheEinstellungen1");
    Mitarbeiterdefinieren1 = addEntry(Einstellungen1Menu, QStringLiteral("Mitarbeiter definieren"),
                                      "Mitarbeiterdefinieren1");
    Mitarbeiterverwaltung1 = addEntry(Einstellungen1Menu, QStringLiteral("Mitarbeiterverwaltung"),
                                      "Mitarbeiterverwaltung1");
    Abwesenheiten1 =
        addEntry(Einstellungen1Menu, QStringLiteral("An-/Abwesenheiten"), "Abwesenheiten1");
    Uebersicht1 =
        addEntry(Einstellungen1Menu, QStringLiteral("An-/Abwesenheitsübersicht"), "Uebersicht1");
    Abwesenheitenplanen1 = addEntry(Einstellungen1Menu, QStringLiteral("Abwesenheiten planen"),
                                    "Abwesenheitenplanen1");
    Datenbankpfad1 =
        addEntry(Einstellungen1Menu, QStringLiteral("Datenbankpfad"), "Datenbankpfad1");
    Kennwoerter1 = addEntry(Einstellungen1Menu, QStringLiteral("Kennwörter"), "Kennwoerter1");
    Mitarbeiterverwaltung1->setEnabled(false);
    Abwesenheiten1->setEnabled(false);
    Uebersicht1->setEnabled(false);
    Abwesenheitenplanen1->setEnabled(false);
    Datenbankpfad1->setEnabled(false);
    Kennwoerter1->setEnabled(false);
    addSeparator(AdvPopupMenu3);
    Hilfe1 = addEntry(AdvPopupMenu3, QStringLiteral("Hilfe"), "Hilfe1");
    Info1 = addEntry(AdvPopupMenu3, QStringLiteral("Info"), "Info1");
    addSeparator(AdvPopupMenu3);
    Programmbeenden1 =
        addEntry(AdvPopupMenu3, QStringLiteral("Programm beenden"), "Programmbeenden1");

    connect(AktualisierenF51, &QAction::triggered, this,
            guarded(this, &TForm1::Aktualisieren1Click));
    connect(persnlicheEinstellungen1, &QAction::triggered, this,
            guarded(this, &TForm1::persnlicheEinstellungen1Click));
    connect(Mitarbeiterdefinieren1, &QAction::triggered, this,
            guarded(this, &TForm1::Mitarbeiterdefinieren1Click));
    connect(Mitarbeiterverwaltung1, &QAction::triggered, this,
            guarded(this, &TForm1::Mitarbeiterverwaltung1Click));
    connect(Abwesenheiten1, &QAction::triggered, this, guarded(this, &TForm1::Abwesenheiten1Click));
    connect(Uebersicht1, &QAction::triggered, this, guarded(this, &TForm1::Uebersicht1Click));
    connect(Abwesenheitenplanen1, &QAction::triggered, this,
            guarded(this, &TForm1::Abwesenheitenplanen1Click));
    connect(Datenbankpfad1, &QAction::triggered, this, guarded(this, &TForm1::Datenbankpfad1Click));
    connect(Kennwoerter1, &QAction::triggered, this, guarded(this, &TForm1::Kennwoerter1Click));
    connect(Info1, &QAction::triggered, this, guarded(this, &TForm1::Info1Click));
    connect(Programmbeenden1, &QAction::triggered, this,
            guarded(this, &TForm1::Programmbeenden1Click));

    for (QWidget* source : {static_cast<QWidget*>(pnl_back), static_cast<QWidget*>(pnl1),
                            static_cast<QWidget*>(btn_1)}) {
        source->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(
            source, &QWidget::customContextMenuRequested, this,
            guarded([this, source](const QPoint& position) { showContextMenu(source, position); }));
    }
}

void TForm1::showContextMenu(QWidget* source, const QPoint& position) {
    AdvPopupMenu3->popup(source->mapToGlobal(position));
}

MainWindowWidgets TForm1::widgets() const {
    MainWindowWidgets w;
    w.window = const_cast<TForm1*>(this);
    w.pnl1 = pnl1;
    w.pnl_back = pnl_back;
    w.AdvPopupMenu1 = AdvPopupMenu1;
    w.AdvPopupMenu2 = AdvPopupMenu2;
    w.AdvPopupMenu3 = AdvPopupMenu3;
    w.AdvSmoothStatusIndicator1 = AdvSmoothStatusIndicator1;
    w.Timer1 = Timer1;
    w.btn_dropdown = btn_dropdown;
    w.btn_2 = btn_2;
    w.TrayIcon1 = TrayIcon1;
    w.Fensterffnen1 = Fensterffnen1;
    w.N6 = N6;
    w.N7 = N7;
    return w;
}

void TForm1::setVisible(bool visible) {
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
                Fensterffnen1->setVisible(true);
                N6->setVisible(true);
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

void TForm1::FormShow() {
    RuntimeState& state = *context_.state;
    if (!state.FirstShowPending)
        return;
    state.FirstShowPending = false;
    // Any error ends the start-up where it happened; the window shows what was reached.
    runReportingErrors([this] { runStartup(); });
}

void TForm1::runStartup() {
    RuntimeState& state = *context_.state;
    db::TDM& dm = *context_.DM;

    dm.setDatabaseFolder(state.DBPath);
    dm.openConnection();

    if (!context_.Form3 || context_.Form3->exec() != QDialog::Accepted) {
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

    Mitarbeiterverwaltung1->setEnabled(rights.Mitarbeiterverwaltung1);
    Abwesenheiten1->setEnabled(rights.Abwesenheiten1);
    Datenbankpfad1->setEnabled(rights.Datenbankpfad1);
    // The office's password setting is the administrator's, like the database path.
    Kennwoerter1->setEnabled(rights.Datenbankpfad1);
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
        Timer1->setInterval(*interval);
        Timer1->start();
    } else {
        Timer1->stop();
    }

    if (context_.panelStyler)
        context_.panelStyler->setBorderWidth(1);
    resize(width(), header::kHeaderHeight);

    createOwnPanels();
    const header::Geometry geometry =
        header::headerGeometry(state.ButtonWidth, state.StatusWidth, state.SeparatorWidth);
    AdvSmoothStatusIndicator1->move(geometry.AdvSmoothStatusIndicator1.left,
                                    geometry.AdvSmoothStatusIndicator1.top);
    btn_dropdown->setGeometry(toQRect(geometry.btn_dropdown));

    row.close();
    restoreGeometry();

    if (context_.messages)
        context_.messages->RefreshMessageCount();
    TrayIcon1->show();
    if (context_.board)
        context_.board->showmaliste();
}

void TForm1::addStatusMenuEntries(int k, bool colleagueEntries) {
    const board::StatusEntry& entry = context_.state->entry(k);
    QAction* own = AdvPopupMenu1->addAction(menuCaption(entry.Bezeichnung));
    own->setData(k + header::kStatusMenuTagBase);
    connect(own, &QAction::triggered, this, guarded([this, k] {
        if (context_.board)
            context_.board->Abwesenheit1Click(k);
    }));
    if (colleagueEntries) {
        N7->setVisible(true);
        QAction* colleague = AdvPopupMenu2->addAction(menuCaption(entry.Bezeichnung));
        colleague->setData(k + header::kColleagueMenuTagBase);
        connect(colleague, &QAction::triggered, this, guarded([this, k] {
            if (context_.board)
                context_.board->Abwesenheit2Click(k);
        }));
    }
}

void TForm1::addStatusUntilEntries(bool colleagueEntries) {
    addSeparator(AdvPopupMenu1);
    StatusBis1 = addEntry(AdvPopupMenu1, QStringLiteral("Status bis …"), "StatusBis1");
    connect(StatusBis1, &QAction::triggered, this, guarded([this] {
                if (context_.board)
                    context_.board->statusUntilClick(false);
            }));
    if (!colleagueEntries)
        return;
    StatusBis2 = addEntry(AdvPopupMenu2, QStringLiteral("Status bis …"), "StatusBis2");
    connect(StatusBis2, &QAction::triggered, this, guarded([this] {
                if (context_.board)
                    context_.board->statusUntilClick(true);
            }));
}

void TForm1::createOwnPanels() {
    const RuntimeState& state = *context_.state;
    const header::Geometry geometry =
        header::headerGeometry(state.ButtonWidth, state.StatusWidth, state.SeparatorWidth);
    const board::StatusEntry& current = state.entry(state.CurrentStatusIndex);

    auto* myStatus = new ui::StyledPanel(pnl1);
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

    auto* myName = new ui::StyledPanel(pnl1);
    myName->setObjectName(QStringLiteral("MyNameButt"));
    myName->setTag(header::kMyNameButtTag);
    myName->setGeometry(toQRect(geometry.MyNameButt));
    myName->setStyler(context_.panelStyler);
    myName->setBorderWidth(1);
    db::QueryDataset& employee = *context_.DM->qry_MAAbfrage;
    myName->setCaption(
        header::ownNameCaption(
            state.MyNameDisplay, employee.fieldByName(QStringLiteral("Nachname")).asString(),
            employee.fieldByName(QStringLiteral("Vorname")).asString(), current.Bezeichnung)
            .value_or(QString()));

    for (ui::StyledPanel* panel : {myStatus, myName}) {
        panel->setCursor(Qt::PointingHandCursor);
        connect(panel, &ui::StyledPanel::clicked, this, guarded(this, &TForm1::pnl_LoginNameClick));
        setComponentOwner(panel, pnl_back);
        panel->show();
    }
    AdvSmoothStatusIndicator1->raise();
}

void TForm1::restoreGeometry() {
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

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    everShown_ = true;
    shownNormal_ = shownNormal_ || !isMinimized();
    if (followingFrame_)
        framePoll_->start();
}

void TForm1::followFrame() {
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
            runReportingErrors([board] { board->showmaliste(); });
    }
    if (frameSettling_->elapsed() >= kFrameSettleMilliseconds) {
        followingFrame_ = false;
        framePoll_->stop();
    }
}

QRect TForm1::outerGeometry() const {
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

void TForm1::saveGeometry() {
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

void TForm1::closeEvent(QCloseEvent* event) {
    saveGeometry();
    event->accept();
    emit closed();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    pnl1->setGeometry(0, 0, width(), header::kHeaderHeight);
    pnl_back->setGeometry(0, header::kHeaderHeight, width(),
                          std::max(0, height() - header::kHeaderHeight));
    QWidget::resizeEvent(event);
    moveOrResizeGoesOn();
    followFrame();
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    moveOrResizeGoesOn();
    followFrame();
}

void TForm1::moveOrResizeGoesOn() {
#ifndef Q_OS_WIN
    // Windows tells the end itself (WM_EXITSIZEMOVE); elsewhere each event puts the end off.
    moveOrResizeSettled_->start();
#endif
}

void TForm1::WMExitSizeMove() {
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
        board->showmaliste();
        const int needed = board->lastRowIndex() * kBoardRowPitch + kBoardHeightBeyondLastRow;
        if (height() < needed)
            resize(width(), needed);
    });
}

void TForm1::setSystemTrayAvailability(std::function<bool()> available) {
    systemTrayAvailable_ = std::move(available);
}

bool TForm1::hidesIntoTray() const {
    // Hidden without a tray icon to come back by, the window would be lost until the program is
    // ended; then the minimize stays the desktop's own.
    return TrayIcon1->isVisible() && systemTrayAvailable_ && systemTrayAvailable_();
}

void TForm1::hideIntoTray() {
    // Out of the minimized state first: on X11 leaving it maps the window, which must come before
    // the hide, not after it.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    hide();
    Fensterffnen1->setVisible(true);
    N6->setVisible(true);
}

void TForm1::changeEvent(QEvent* event) {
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
bool TForm1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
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
            runReportingErrors([this] { WMExitSizeMove(); });
    }
    return QWidget::nativeEvent(eventType, message, result);
}
#endif

void TForm1::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F5:
        btn_1Click();
        return;
    case Qt::Key_F1:
        if (context_.shell)
            context_.shell->openFile(platform::helpFilePath(context_.state->ProgramFolder));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TForm1::Timer1Timer() {
    if (context_.board)
        context_.board->RefreshTeam();
}

void TForm1::btn_1Click() {
    if (context_.messages)
        context_.messages->RefreshMessageCount();
    if (context_.board)
        context_.board->RefreshTeam();
}

void TForm1::Aktualisieren1Click() {
    if (context_.board)
        context_.board->RefreshTeam();
}

void TForm1::pnl_LoginNameClick() {
    btn_dropdown->dropDown();
}

void TForm1::Nachrichten1Click() {
    if (context_.messages)
        context_.messages->Nachrichten1Click();
}

void TForm1::Nachrichtschreiben1Click() {
    if (context_.messages)
        context_.messages->NachrichtSchreibenClick();
}

void TForm1::Passwortndern1Click() {
    if (context_.dialogs.passwordChange)
        context_.dialogs.passwordChange();
}

void TForm1::persnlicheEinstellungen1Click() {
    if (context_.dialogs.personalSettings)
        context_.dialogs.personalSettings();
}

void TForm1::Mitarbeiterdefinieren1Click() {
    if (context_.board)
        context_.board->teamSelection();
}

void TForm1::Mitarbeiterverwaltung1Click() {
    if (context_.dialogs.employeeDirectory)
        context_.dialogs.employeeDirectory();
}

void TForm1::Abwesenheiten1Click() {
    if (context_.dialogs.statusTypes)
        context_.dialogs.statusTypes();
}

void TForm1::Uebersicht1Click() {
    if (context_.dialogs.presenceOverview)
        context_.dialogs.presenceOverview();
}

void TForm1::Abwesenheitenplanen1Click() {
    if (context_.dialogs.absencePlanner)
        context_.dialogs.absencePlanner();
}

void TForm1::Datenbankpfad1Click() {
    chooseDatabaseFolder(*context_.state, *context_.settings, this);
}

void TForm1::Kennwoerter1Click() {
    if (context_.dialogs.passwordStore)
        context_.dialogs.passwordStore();
}

void TForm1::Info1Click() {
    if (context_.dialogs.about)
        context_.dialogs.about();
}

void TForm1::Programmbeenden1Click() {
    close();
}

void TForm1::TrayIcon1Click() {
    AdvPopupMenu1->popup(QCursor::pos());
}

void TForm1::Fensterffnen1Click() {
    // A minimize that reached the window while it was hidden must not bring it back minimized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    if (context_.messages)
        context_.messages->RefreshMessageCount();
    if (context_.board)
        context_.board->RefreshTeam();
    Fensterffnen1->setVisible(false);
    N6->setVisible(false);
}

} // namespace tavorin
