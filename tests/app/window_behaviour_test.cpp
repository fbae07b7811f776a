// The main window's tray and window behaviour, headless, on a fresh demo office (every password
// "demo") with fakes behind the platform seams: minimizing into the tray and coming back, the
// tray's clicks, the end of a move or resize, the function keys and the entries without action.

#include "app/error_report.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/qt_translations.h"
#include "auth/sign_in_dialog.h"
#include "board/board_rules.h"
#include "core/app_context.h"
#include "core/owned_components.h"
#include "tests/app/app_test_support.h"
#include "tests/support/fake_autostart.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_settings.h"
#include "tests/support/fake_shell.h"
#include "tools/tavorin-db/office_file.h"
#include "ui/glow_button.h"
#include "ui/styled_panel.h"
#include "ui/task_dialog.h"

#include <QAction>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tavorin;
using ui::TaskDialog;

namespace {

// Records what the window asks of the board; the test sets the bookkeeping it reads.
class RecordingBoard final : public BoardOperations {
public:
    // Each fake keeps a reference to the caller's list, so that list has to outlive it. Both fakes
    // of one Running write into the same list, which lets a test compare the order of calls across
    // the board and the messages.
    explicit RecordingBoard(QStringList& calls) : calls_(calls) {}
    // Bookkeeping the window reads back through the getters below. An empty board is set up with
    // lastEntry -1.
    bool built = true;
    int lastEntry = 4;
    int columns = 1;
    int lastRow = 4;

    void buildBoard() override { calls_ << QStringLiteral("showmaliste"); }
    void refreshBoard() override { calls_ << QStringLiteral("RefreshTeam"); }
    void setOwnStatus(int) override { calls_ << QStringLiteral("Abwesenheit1Click"); }
    void setColleagueStatus(int) override { calls_ << QStringLiteral("Abwesenheit2Click"); }
    void teamSelection() override { calls_ << QStringLiteral("teamSelection"); }
    bool boardBuilt() const override { return built; }
    int lastEntryIndex() const override { return lastEntry; }
    int columnCount() const override { return columns; }
    int lastRowIndex() const override { return lastRow; }

private:
    QStringList& calls_;
};

class RecordingMessages final : public MessageOperations {
public:
    explicit RecordingMessages(QStringList& calls) : calls_(calls) {}
    void refreshMessageCount() override { calls_ << QStringLiteral("RefreshMessageCount"); }
    void showMessages() override { calls_ << QStringLiteral("Nachrichten1Click"); }
    void writeMessage() override { calls_ << QStringLiteral("NachrichtSchreibenClick"); }

private:
    QStringList& calls_;
};

// Recorded swaps the board and message pointers in the context for the fakes above; Real leaves
// those the program set up itself.
enum class Subsystems { Recorded, Real };

// One program on a demo office of its own, on a desktop that has a tray unless the test says
// otherwise.
struct Running {
    // Declaration order matters here. The program comes last and so is destroyed first, while the
    // settings, clock, shell and fakes it points to still exist; calls stands before board and
    // messages, which hold references to it.
    apptest::OfficeFolder office;
    platform::FakeSettingsStore settings;
    platform::FakeClock clock{QDateTime(QDate(2026, 12, 30), QTime(9, 0))};
    platform::FakeShell shell;
    platform::FakeAutostart autostart;
    QStringList calls;
    RecordingBoard board{calls};
    RecordingMessages messages{calls};
    bool trayAvailable = true;
    bool officeCreated = false;
    std::unique_ptr<Program> program;

    explicit Running(Subsystems subsystems, QStringList arguments = {QStringLiteral("tavorin")}) {
        // A constructor cannot report failure to QtTest, so the result is kept and signIn()
        // returns false when the demo office could not be made.
        officeCreated =
            tool::createDemoOffice(office.file().toStdString(), tool::localNow()).isOk();
        settings.databaseFolder = office.folder();
        program = std::make_unique<Program>(
            PlatformServices{&settings, &clock, &shell, &autostart, std::move(arguments)});
        program->createWindows();
        // The lambda reads trayAvailable at each call, so a test may still change it after
        // construction. It captures this, so a Running must stay where it was built.
        window().setSystemTrayAvailability([this] { return trayAvailable; });
        // The swap comes after createWindows() but before signIn() shows the window, so the
        // start-up already runs against the fakes.
        if (subsystems == Subsystems::Recorded) {
            program->context().board = &board;
            program->context().messages = &messages;
        }
    }

    MainWindow& window() { return program->mainWindow(); }
    RuntimeState& state() { return program->state(); }

    // Shows the main window and signs in as the administrator; true when the start-up ran.
    bool signIn() {
        if (!officeCreated)
            return false;
        SignInDialog& dialog = *program->context().signInDialog;
        // Queued before show() because the sign-in happens inside that call: the dialog's own
        // event loop runs this timer, fills in the fields and presses the button. Queued after
        // show(), it would come too late to answer the dialog.
        QTimer::singleShot(0, &window(), [&dialog] {
            dialog.userEdit->setText(QStringLiteral("admin"));
            dialog.passwordEdit->setText(QStringLiteral("demo"));
            QTest::mouseClick(dialog.signInButton, Qt::LeftButton);
        });
        window().show();
        // Drops what the start-up recorded, so tests can compare calls with exactly what they
        // triggered themselves.
        calls.clear();
        return state().CurrentEmployeeId != 0;
    }
};

// What the desktop does to the window when its minimize button is pressed.
void minimize(MainWindow& window) {
    // Adding the flag to the current state keeps others, such as maximized, as a desktop would.
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
}

// Counts hidden entries too, since actions() lists them whatever their visibility. A duplicate
// shows up as 2.
int entriesCaptioned(const QMenu* menu, const QString& caption) {
    int count = 0;
    for (const QAction* action : menu->actions())
        count += action->text() == caption ? 1 : 0;
    return count;
}

} // namespace

class WindowBehaviourTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and each data row. TaskDialog's test state is
    // static, so without the reset a dialog shown by one test would still be listed in the next.
    void init() {
        TaskDialog::setTestMode(true);
        TaskDialog::resetForTesting();
    }

    void minimizingTwiceLeavesOneEntryToComeBackBy() {
        Running running(Subsystems::Recorded);
        QVERIFY(running.signIn());
        MainWindow& window = running.window();
        // Taken before the first minimize. The equal size at the end shows that minimizing
        // switches the visibility of an existing entry and does not append a new one.
        const qsizetype entries = window.statusMenu->actions().size();
        for (int round = 0; round < 2; ++round) {
            // In the first round the window is already visible and this changes nothing. In the
            // second it returns without openWindowAction being triggered, the case in which a
            // second entry could pile up.
            window.show(); // brought back by the desktop, not by "Fenster öffnen"
            minimize(window);
            QVERIFY(window.isHidden());
            // Hidden and minimized are kept apart: the minimized flag is gone while the window
            // sits in the tray, so a later show() gives a normal window.
            QVERIFY(!window.isMinimized());
            QVERIFY(window.openWindowAction->isVisible());
            QVERIFY(window.openWindowSeparator->isVisible());
            // The desktop's late notice of the minimize leaves the window where it is.
            QCoreApplication::processEvents();
            QVERIFY(window.isHidden());
        }
        QCOMPARE(window.statusMenu->actions().size(), entries);
        QCOMPARE(entriesCaptioned(window.statusMenu, QStringLiteral("Fenster öffnen")), 1);
        QVERIFY(window.trayIcon->isVisible());

        // The board goes on refreshing in the tray; the unread count waits for the window.
        window.updateTimer->start(1);
        QTRY_VERIFY(running.calls.contains(QStringLiteral("RefreshTeam")));
        window.updateTimer->stop();
        // The list has not been cleared since the sign-in, so this covers both rounds as well:
        // even the plain show() caused no recount.
        QVERIFY(!running.calls.contains(QStringLiteral("RefreshMessageCount")));
    }

    void aMinimizeWithNothingToComeBackByStaysTheDesktops_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("trayIconShown");
        QTest::newRow("no tray on the desktop") << QStringList{"tavorin"} << false << true;
        QTest::newRow("no tray icon") << QStringList{"tavorin"} << true << false;
        QTest::newRow("started with /min, no tray")
            << QStringList{"tavorin", "/min"} << false << true;
    }

    void aMinimizeWithNothingToComeBackByStaysTheDesktops() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, trayAvailable);
        QFETCH(bool, trayIconShown);
        Running running(Subsystems::Recorded, arguments);
        // Set before signIn(), because the "/min" row has its minimize handled while the window is
        // first shown.
        running.trayAvailable = trayAvailable;
        QVERIFY(running.signIn());
        MainWindow& window = running.window();
        if (!trayIconShown)
            window.trayIcon->hide();
        // With "/min" the window is already minimized by the start-up; the other rows have to do
        // it here.
        if (!window.isMinimized())
            minimize(window);
        QCoreApplication::processEvents();
        // Qt counts a minimized window as visible. Visible and minimized therefore means it was
        // left to the desktop, while hidden and not minimized means it went to the tray.
        QVERIFY(window.isVisible());
        QVERIFY(window.isMinimized());
        QVERIFY(!window.openWindowAction->isVisible());
        QVERIFY(!window.openWindowSeparator->isVisible());
    }

    // "/min" with a tray to come back from starts in the tray, as a minimize would put it there.
    void aWindowStartedWithMinStartsInTheTray() {
        Running running(Subsystems::Recorded, {QStringLiteral("tavorin"), QStringLiteral("/min")});
        running.trayAvailable = true;
        QVERIFY(running.signIn());
        MainWindow& window = running.window();
        QVERIFY(window.isHidden());
        QVERIFY(!window.isMinimized());
        QVERIFY(window.openWindowAction->isVisible());
        QVERIFY(window.openWindowSeparator->isVisible());
        window.openWindowAction->trigger();
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QVERIFY(!window.openWindowAction->isVisible());
    }

    void fensterOeffnenShowsRecountsRefreshesAndHidesItself() {
        Running running(Subsystems::Recorded);
        QVERIFY(running.signIn());
        MainWindow& window = running.window();
        minimize(window);
        // Lets any late notice of the minimize arrive first, so it cannot mix with the return that
        // follows.
        QCoreApplication::processEvents();
        window.openWindowAction->trigger();
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        // Showing again repeats nothing of the start-up: no sign-in, no board build.
        QCOMPARE(running.calls, (QStringList{QStringLiteral("RefreshMessageCount"),
                                             QStringLiteral("RefreshTeam")}));
        QVERIFY(!window.openWindowAction->isVisible());
        QVERIFY(!window.openWindowSeparator->isVisible());
        // A second pass through the event loop: events left over from the minimize must not send
        // the window back to the tray.
        QCoreApplication::processEvents();
        QVERIFY(window.isVisible());
    }

    void theTrayIconsClicksOpenTheirMenus() {
        Running running(Subsystems::Recorded);
        QVERIFY(running.signIn());
        MainWindow& window = running.window();
        minimize(window);
        QCOMPARE(window.trayIcon->toolTip(), QStringLiteral("Tavorin"));
        QVERIFY(!window.trayIcon->icon().isNull());
        QCOMPARE(window.trayIcon->contextMenu(), window.mainMenu);

        // A known cursor position to compare the menu with. Qt shifts a popup that would leave the
        // screen, so the point needs room to its right and below.
        QCursor::setPos(QPoint(120, 90));
        // The signal is emitted by hand, as no real tray is involved. A Context click must not
        // open statusMenu, because the icon already has mainMenu as its context menu.
        emit window.trayIcon->activated(QSystemTrayIcon::Context);
        QVERIFY(!window.statusMenu->isVisible());
        emit window.trayIcon->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(window.statusMenu->isVisible());
        QCOMPARE(window.statusMenu->pos(), QCursor::pos());
        QVERIFY(window.openWindowAction->isVisible());
        window.statusMenu->hide();
        QVERIFY(window.isHidden()); // opening the menu does not bring the window back
    }

    void theFunctionKeys_data() {
        QTest::addColumn<bool>("onTheRefreshButton");
        QTest::newRow("window") << false;
        QTest::newRow("refresh button focused") << true;
    }

    void theFunctionKeys() {
        QFETCH(bool, onTheRefreshButton);
        Running running(Subsystems::Recorded);
        QVERIFY(running.signIn());
        MainWindow& window = running.window();
        // The cast gives both branches of the conditional one type; the button and the window are
        // otherwise different pointer types.
        QWidget* target =
            onTheRefreshButton ? static_cast<QWidget*>(window.refreshButton) : &window;
        QTest::keyClick(target, Qt::Key_F5);
        QCOMPARE(running.calls, (QStringList{QStringLiteral("RefreshMessageCount"),
                                             QStringLiteral("RefreshTeam")}));
        QTest::keyClick(target, Qt::Key_F1);
        // Folder and file name are joined without a separator, so ProgramFolder has to end with
        // one.
        QCOMPARE(running.shell.openedFiles,
                 QStringList{running.state().ProgramFolder + QStringLiteral("tavdata.chm")});
        // Still the two calls from F5: F1 touches neither the board nor the messages.
        QCOMPARE(running.calls.size(), 2);
    }

    void hilfeDoesNothing() {
        Running running(Subsystems::Recorded);
        QVERIFY(running.signIn());
        MainWindow& window = running.window();
        QCOMPARE(window.helpAction->text(), QStringLiteral("Hilfe"));
        window.helpAction->trigger();
        // Nothing may show up in any of the places a menu entry could leave a trace: subsystem
        // calls, opened files, opened addresses or dialogs.
        QVERIFY(running.calls.isEmpty());
        QVERIFY(running.shell.openedFiles.isEmpty());
        QVERIFY(running.shell.openedUrls.isEmpty());
        QVERIFY(TaskDialog::shownForTesting().isEmpty());
        QVERIFY(window.isVisible());
    }

    void programmBeendenEndsTheProgramFromTheTray() {
        Running running(Subsystems::Recorded);
        QVERIFY(running.signIn());
        MainWindow& window = running.window();
        minimize(window);
        // The spy has to exist before the trigger, or it would miss the signal. Exactly one closed
        // is expected even though the window is already hidden in the tray.
        QSignalSpy closed(&window, &MainWindow::closed);
        window.quitAction->trigger();
        QCOMPARE(closed.size(), 1);
        // Quitting from the tray still leaves four integers in the user settings. The std::size_t
        // is there because QCOMPARE wants the same type on both sides.
        QCOMPARE(running.settings.userIntegers.size(), std::size_t{4});
    }

    void theEndOfAMoveOrResize_data() {
        QTest::addColumn<int>("buttonWidth");
        QTest::addColumn<bool>("built");
        QTest::addColumn<int>("lastEntry");
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("rebuilt");
        QTest::addColumn<int>("height");
        // The board was built with two columns.
        QTest::newRow("same column count")
            << 150 << true << 4 << 2 << QSize(449, 100) << false << 100;
        // 450 / 150 gives 3 columns against the 2 built, so the board is rebuilt, while 449 / 150
        // in the row above is still 2. The height of 300 already exceeds what the rows need and
        // must not shrink.
        QTest::newRow("one ButtonWidth wider")
            << 150 << true << 4 << 1 << QSize(450, 300) << true << 300;
        // Last row index 4 needs 4 * 35 + 60 = 200, so a height of 100 grows to 200.
        QTest::newRow("grown to the last row")
            << 150 << true << 4 << 4 << QSize(450, 100) << true << 200;
        // 299 / 150 is 1 column, so fewer columns lead to a rebuild just as more do.
        QTest::newRow("narrower") << 150 << true << 4 << 4 << QSize(299, 100) << true << 200;
        // The width would give 3 columns, but with no entries there is nothing to lay out, and the
        // height stays too.
        QTest::newRow("empty board") << 150 << true << -1 << 0 << QSize(450, 100) << false << 100;
        QTest::newRow("build not ended")
            << 150 << false << 4 << 4 << QSize(450, 100) << false << 100;
        // Neither this width nor the negative one below gives a usable column count: 450 / 0
        // cannot be computed, and 450 / -150 is -3, which would differ from 2 and wrongly ask for
        // a rebuild.
        QTest::newRow("ButtonWidth 0") << 0 << true << 4 << 4 << QSize(450, 100) << false << 100;
        QTest::newRow("ButtonWidth negative")
            << -150 << true << 4 << 4 << QSize(450, 100) << false << 100;
    }

    void theEndOfAMoveOrResize() {
        QFETCH(int, buttonWidth);
        QFETCH(bool, built);
        QFETCH(int, lastEntry);
        QFETCH(int, lastRow);
        QFETCH(QSize, size);
        QFETCH(bool, rebuilt);
        QFETCH(int, height);
        Running running(Subsystems::Recorded);
        QVERIFY(running.signIn());
        MainWindow& window = running.window();
        // Set after the sign-in, so the start-up runs with its usual values and cannot overwrite
        // these.
        running.state().ButtonWidth = buttonWidth;
        running.board.columns = 2;
        running.board.built = built;
        running.board.lastEntry = lastEntry;
        running.board.lastRow = lastRow;
        window.resize(size);
        // Called directly, so the outcome does not depend on how the platform reports the end of a
        // resize.
        window.moveOrResizeEnded();
        QCOMPARE(running.calls.contains(QStringLiteral("showmaliste")), rebuilt);
        // The width stays as the user left it; the height alone may be adjusted.
        QCOMPARE(window.size(), QSize(size.width(), height));
    }

    // The program's application object brings Qt's own dialogs and menus to German.
    void qtsOwnTextsAreGerman() {
        const QString loaded = installQtGermanTexts(*qApp);
        if (loaded.isEmpty()) {
            // Where fixtures are required, missing translations are a failure; on other machines
            // the test is skipped.
            if (apptest::fixturesRequired())
                QFAIL("Qt's German texts are missing: install qt6-translations-l10n");
            QSKIP("Qt's German texts not found (qt6-translations-l10n is not installed)");
        }
        QLineEdit edit;
        // The caller owns this menu, which is also a child of the line edit. Declared after edit,
        // it is destroyed first and detaches itself; the other way round it would be deleted
        // twice.
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList entries;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                entries << action->text().section(u'\t', 0, 0); // without the shortcut
        QVERIFY2(entries.contains(QStringLiteral("&Rückgängig")), qPrintable(entries.join(u'|')));
        QVERIFY2(entries.contains(QStringLiteral("Alles auswählen")),
                 qPrintable(entries.join(u'|')));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 QStringLiteral("Suchen in:"));
        QCOMPARE(QCoreApplication::translate("QColorDialog", "&Basic colors"),
                 QStringLiteral("Grundfar&ben"));
    }

    void onlyTheEndOfAResizeRebuildsTheBoard() {
        Running running(Subsystems::Real);
        QVERIFY(running.signIn());
        MainWindow& window = running.window();
        // The administrator watches his nine colleagues, one column at the designed width.
        QCOMPARE(window.width(), 204);
        // Looks the panel up afresh by name at each call. The QPointer turns null once its panel
        // is destroyed, which is how the test notices that the board was rebuilt.
        const auto namePanel = [&window](int employeeId) {
            return QPointer<ui::StyledPanel>(
                findComponent<ui::StyledPanel>(window.boardArea, board::namePanelName(employeeId)));
        };
        const QPointer<ui::StyledPanel> second = namePanel(3);
        QVERIFY(second);
        // Second entry of a single column: x 13, one row of 35 below the first row's y of 2.
        QCOMPARE(second->pos(), QPoint(13, 37));

        // One pixel short of two columns of 150.
        window.resize(299, window.height());
        window.moveOrResizeEnded();
        QVERIFY(second); // still one column: the board stays as it was

        window.resize(354, 100);
        QVERIFY(second); // nothing happens while the resize goes on
#ifdef Q_OS_WIN
        // Windows tells the end of a move or resize itself (WM_EXITSIZEMOVE, tests/windows).
        QTest::qWait(400);
        QVERIFY(second);
        window.moveOrResizeEnded();
#endif
        QTRY_VERIFY(!second);
        QTRY_VERIFY(namePanel(3));
        // With two columns the entries run across first, so the second one moves to the first row:
        // x 13 + 150 = 163, y 37 - 35 = 2.
        QCOMPARE(namePanel(3)->pos(), QPoint(163, 2));
        QCOMPARE(window.width(), 354);
        // Nine entries in two columns fill rows 0 to 4, so the height has to grow from 100 to at
        // least 200.
        QVERIFY(window.height() >= 4 * 35 + 60);
    }
};

int main(int argc, char** argv) {
    // A hand-written main, because the tests need the program's own application object. It must
    // exist before any widget and outlive the test object, hence its place first.
    TavorinApplication application(argc, argv);
    WindowBehaviourTest test;
    // Returns the number of failed tests, so the process ends with 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "window_behaviour_test.moc"
