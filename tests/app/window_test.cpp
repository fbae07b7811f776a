// The program's start-up, sign-in, header bar and shutdown, headless, on copies of the
// reference database (every password "abc") with fakes behind the platform seams.

#include "app/database_location.h"
#include "app/error_report.h"
#include "app/main_window.h"
#include "app/program.h"
#include "auth/password_actions.h"
#include "auth/password_store.h"
#include "auth/password_store_dialog.h"
#include "auth/password_texts.h"
#include "auth/sign_in_dialog.h"
#include "core/app_context.h"
#include "core/owned_components.h"
#include "db/database_error.h"
#include "db/open_elsewhere.h"
#include "tests/app/app_test_support.h"
#include "tests/support/fake_autostart.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_settings.h"
#include "tests/support/fake_shell.h"
#include "tools/tavorin-db/office_file.h"
#include "ui/app_styler.h"
#include "ui/glow_button.h"
#include "ui/status_badge.h"
#include "ui/styled_panel.h"
#include "ui/task_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

#include <memory>
#include <vector>

using namespace tavorin;
using ui::TaskDialog;

namespace {

// Stands in for the board and does nothing but write each operation to one call log, so that a
// test can compare what the window asked for and in which order. The query methods at the end
// answer as a board that has not been built.
class FakeBoard final : public BoardOperations {
public:
    // The log of the whole program under test. FakeMessages appends to this same list through a
    // pointer, so message and board calls stand in the order in which they really came.
    QStringList calls;
    // Set, the board's refresh fails as a lost share makes it fail.
    bool failRefresh = false;
    void buildBoard() override { calls << QStringLiteral("showmaliste"); }
    // The call is logged before it throws, so a refused refresh still counts. Two failing clicks
    // therefore leave two "RefreshTeam" entries.
    void refreshBoard() override {
        calls << QStringLiteral("RefreshTeam");
        if (failRefresh)
            throw db::DatabaseError(QStringLiteral("Netzwerkpfad nicht gefunden"));
    }
    // The index becomes part of the log entry, so a test sees which status was chosen: the menu
    // entry with tag 1002 arrives here as "Abwesenheit1Click 2".
    void setOwnStatus(int catalogueIndex) override {
        calls << QStringLiteral("Abwesenheit1Click %1").arg(catalogueIndex);
    }
    void setColleagueStatus(int catalogueIndex) override {
        calls << QStringLiteral("Abwesenheit2Click %1").arg(catalogueIndex);
    }
    void teamSelection() override { calls << QStringLiteral("teamSelection"); }
    // Fixed answers for "no board yet": not built, no last entry (-1), no columns. The window then
    // has only its header bar to size itself by, which is where the height of 25 in the
    // administrator's start-up test comes from.
    bool boardBuilt() const override { return false; }
    int lastEntryIndex() const override { return -1; }
    int columnCount() const override { return 0; }
    int lastRowIndex() const override { return 0; }
};

// Counterpart of FakeBoard for the messages. It keeps no log of its own but writes into the
// board's, as some tests check the order between the two.
class FakeMessages final : public MessageOperations {
public:
    // Not owned, and used without a check: it must point to a list before the first call arrives.
    // Started sets it in its constructor.
    QStringList* calls = nullptr;
    void refreshMessageCount() override { *calls << QStringLiteral("RefreshMessageCount"); }
    void showMessages() override { *calls << QStringLiteral("Nachrichten1Click"); }
    void writeMessage() override { *calls << QStringLiteral("NachrichtSchreibenClick"); }
};

// One program on one office file, started as the executable starts it.
struct Started {
    // The order of the members matters. They are destroyed from the last to the first, so the
    // program goes before the settings, clock, shell, autostart, board and messages to which it
    // holds pointers. A new fake belongs above the program as well.
    platform::FakeSettingsStore settings;
    platform::FakeClock clock{QDateTime(QDate(2026, 12, 30), QTime(9, 0))};
    platform::FakeShell shell;
    platform::FakeAutostart autostart;
    FakeBoard board;
    FakeMessages messages;
    std::unique_ptr<Program> program;

    // Builds the program up to the point where its windows exist but none is shown. The folder has
    // to be in the settings before that, because a missing database file is already asked for
    // while this constructor runs. Answers to that question must be queued before a Started is
    // made.
    explicit Started(const QString& dbPath, QStringList arguments = {QStringLiteral("tavorin")}) {
        settings.databaseFolder = dbPath;
        program = std::make_unique<Program>(
            PlatformServices{&settings, &clock, &shell, &autostart, std::move(arguments)});
        program->createWindows();
        // The fakes go into the context after the windows are created and before the main window
        // is shown. Showing it runs the sign-in and the start-up, which already calls
        // refreshMessageCount and buildBoard.
        messages.calls = &board.calls;
        program->context().board = &board;
        program->context().messages = &messages;
    }

    MainWindow& window() { return program->mainWindow(); }
    SignInDialog& signIn() { return *program->context().signInDialog; }
    RuntimeState& state() { return program->state(); }

    // Shows the main window; the sign-in dialog, once it runs, gets these entries.
    void showAndSignIn(const QString& user, const QString& password) {
        // Queued before show(), because show() does not return until the sign-in dialog is
        // finished: the dialog's own event loop runs this timer. Called after show(), the entries
        // would come too late and the dialog would wait without end. The texts are captured by
        // value, and the window as context drops the timer if it is destroyed first.
        QTimer::singleShot(0, &window(), [this, user, password] {
            signIn().userEdit->setText(user);
            signIn().passwordEdit->setText(password);
            QTest::mouseClick(signIn().signInButton, Qt::LeftButton);
        });
        // When this returns the sign-in has been answered and the start-up is over, so the tests
        // look at the state and the menus right after it without waiting.
        window().show();
    }
};

// Picks the entries made from status types out of a menu. They are told apart by their data, a
// number of 1000 + k in the user's own menu and 5000 + k in the colleagues' menu; the fixed
// entries and separators carry none.
QList<QAction*> statusEntries(QMenu* menu) {
    QList<QAction*> entries;
    for (QAction* action : menu->actions()) {
        if (action->data().isValid())
            entries << action;
    }
    return entries;
}

// The error reports shown since the last resetForTesting(), oldest first. Questions and notices
// such as the one about the password table are left out, so a count here is not disturbed by them.
// The count grows through a test, so each check names the total so far.
QList<TaskDialog::Shown> errorReports() {
    QList<TaskDialog::Shown> reports;
    for (const auto& shown : TaskDialog::shownForTesting()) {
        if (shown.kind == TaskDialog::Kind::ErrorReport)
            reports << shown;
    }
    return reports;
}

// Throws for one event type only. Other events go the normal way through QObject, so the failure
// comes exactly when a test sends QEvent::User.
class ThrowingObject : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw db::DatabaseError(QStringLiteral("Datei gesperrt"));
        return QObject::event(event);
    }
};

// Fails every event as a write does while a Jet program holds the file.
class HeldByJetObject : public QObject {
public:
    explicit HeldByJetObject(QString text) : text_(std::move(text)) {}
    // The event is ignored on purpose: a timer tick and a click fail with the same text and the
    // same InUse kind. Any difference in how they are reported then comes from the type of the
    // event alone.
    bool event(QEvent*) override { throw db::DatabaseError(text_, jet::Status::Kind::InUse); }

private:
    QString text_;
};

} // namespace

// A macro and not a function, because QFAIL and QSKIP return from the function they stand in, and
// because it declares the office in the caller's scope under the given name. It belongs at the top
// level of a test function returning void. A missing reference database fails the test where
// fixtures are required and skips it elsewhere.
#define REQUIRE_OFFICE(office)                                                                     \
    apptest::OfficeFolder office;                                                                  \
    if (!office.copyReference()) {                                                                 \
        if (apptest::fixturesRequired())                                                           \
            QFAIL("fixture missing: tavdata-reference/Tavdata.mdb");                               \
        QSKIP("fixtures skipped: tavdata-reference/Tavdata.mdb not found");                        \
    }

// Each test works on its own copy of the reference database, so changes to rows, passwords or the
// chosen folder do not reach the next one. Dialog tests use a DataModule alone; tests of the
// start-up go through Started, which runs the whole program.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again before each data row. The record of
    // shown dialogs and the queued answers are static and outlive a test, so without the reset one
    // row's dialogs would be counted in the next.
    void init() {
        TaskDialog::setTestMode(true);
        TaskDialog::resetForTesting();
        DatabaseFileDialog::setTestMode(true);
        DatabaseFileDialog::resetForTesting();
        DatabaseLocationDialog::setTestMode(true);
        DatabaseLocationDialog::resetForTesting();
    }

    // The rows follow the order of the checks: the name is looked at first, so with both fields
    // empty only the missing name is reported. An unknown name and a wrong password give the same
    // text, which does not tell whether the name exists. "ABC" against "abc" shows that the case
    // of a password counts.
    void signInMessagesInTheirOrder_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Es wurde kein Benutzername eingegeben!";
        QTest::newRow("no password") << "admin"
                                     << ""
                                     << "Es wurde kein Passwort eingegeben!";
        QTest::newRow("unknown name") << "nobody"
                                      << "abc"
                                      << "Anmeldename oder Passwort ist falsch!";
        QTest::newRow("wrong password") << "admin"
                                        << "xbc"
                                        << "Anmeldename oder Passwort ist falsch!";
        QTest::newRow("password case") << "admin"
                                       << "ABC"
                                       << "Anmeldename oder Passwort ist falsch!";
    }

    void signInMessagesInTheirOrder() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        REQUIRE_OFFICE(office);
        db::DataModule dm(office.folder());
        // The connection must be open before the dialog is used, as the sign-in looks the name up
        // through it. In the whole program this is part of the start-up.
        dm.openConnection();
        SignInDialog dialog(dm);
        dialog.show();
        QTest::keyClicks(dialog.userEdit, user);
        QTest::keyClick(dialog.userEdit, Qt::Key_Return); // moves on, signs nobody in
        // Return in the name field only moves the focus. If it signed in, the empty password would
        // already have brought up a message here, and the count of one below would be wrong.
        QCOMPARE(TaskDialog::shownForTesting().size(), 0);
        QCOMPARE(dialog.focusWidget(), dialog.passwordEdit);
        QTest::keyClicks(dialog.passwordEdit, password);
        // In the password field Return does sign in, without a click on the button.
        QTest::keyClick(dialog.passwordEdit, Qt::Key_Return);
        QCOMPARE(TaskDialog::shownForTesting().size(), 1);
        const TaskDialog::Shown shown = TaskDialog::shownForTesting().first();
        QCOMPARE(shown.title, QStringLiteral("Fehler!"));
        QCOMPARE(shown.text, message);
        QCOMPARE(shown.icon, TaskDialog::Icon::Error);
        // The dialog stays open with what was typed.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.userEdit->text(), user);
        QCOMPARE(dialog.passwordEdit->text(), password);
        QCOMPARE(dialog.passwordEdit->echoMode(), QLineEdit::Password);
    }

    // User names are matched without regard to case, unlike passwords: "JMueller" and "jmueller"
    // both lead to employee 2. The apostrophe in "o'brien" would end a quoted text in a query
    // early if it were put in as it stands, so this row fails if the name is not handled properly.
    void signInLeavesTheQueryOnTheUsersRow_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("id");
        QTest::newRow("as stored") << "JMueller" << 2;
        QTest::newRow("other case") << "jmueller" << 2;
        QTest::newRow("quote in name") << "o'brien" << 5;
    }

    void signInLeavesTheQueryOnTheUsersRow() {
        QFETCH(QString, user);
        QFETCH(int, id);
        REQUIRE_OFFICE(office);
        db::DataModule dm(office.folder());
        dm.openConnection();
        SignInDialog dialog(dm);
        // exec() blocks until the dialog ends, so the entries are queued first and run inside its
        // event loop.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.userEdit->setText(user);
            dialog.passwordEdit->setText(QStringLiteral("abc"));
            QTest::mouseClick(dialog.signInButton, Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(TaskDialog::shownForTesting().isEmpty());
        // After a successful sign-in the query is still open and on the user's record, so the
        // caller can read the rest of that row. The full start-up closes it later, as the
        // administrator's test checks, so whatever is needed from it has to be read before that.
        QCOMPARE(dm.qry_MAAbfrage->recNo(), 1);
        QCOMPARE(dm.qry_MAAbfrage->fieldByName(QStringLiteral("ID")).asInteger(), id);
    }

    void signInCancelledByButtonOrCloseBox_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("A&bbrechen") << false;
        QTest::newRow("close box") << true;
    }

    void signInCancelledByButtonOrCloseBox() {
        QFETCH(bool, closeBox);
        REQUIRE_OFFICE(office);
        db::DataModule dm(office.folder());
        // The connection is not opened here: this test never presses the sign-in button, which is
        // the step that needs the database.
        SignInDialog dialog(dm);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Anmeldung:"));
        QCOMPARE(dialog.size(), QSize(275, 100));
        QTimer::singleShot(0, &dialog, [&] {
            QTest::keyClick(&dialog, Qt::Key_Escape); // cancels nothing
            if (closeBox)
                dialog.close();
            else
                QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }

    void aDatabaseErrorInTheSignInGoesToTheErrorReport() {
        REQUIRE_OFFICE(office);
        // Without openConnection() the query fails as soon as the button is pressed. The exception
        // becomes an error report instead of ending the program, and the click returns normally.
        db::DataModule dm(office.folder()); // never connected
        SignInDialog dialog(dm);
        dialog.show();
        dialog.userEdit->setText(QStringLiteral("admin"));
        dialog.passwordEdit->setText(QStringLiteral("abc"));
        QTest::mouseClick(dialog.signInButton, Qt::LeftButton);
        QCOMPARE(errorReports().size(), 1);
        QVERIFY(dialog.isVisible());
        // Still visible and with no result set, the dialog was neither accepted nor closed by the
        // error, so the user can try again.
        QCOMPARE(dialog.result(), 0);
    }

    void theDefaultErrorReportShowsTheTextAndGoesOn() {
        ThrowingObject object;
        QEvent event(QEvent::User);
        // The exception thrown in event() must be caught within this delivery. If it came out of
        // sendEvent, the checks below would never be reached.
        QCoreApplication::sendEvent(&object, &event);
        QCOMPARE(errorReports().size(), 1);
        QCOMPARE(errorReports().first().text, QStringLiteral("Datei gesperrt"));
        QCOMPARE(errorReports().first().icon, TaskDialog::Icon::Error);
        // An exception that is no DatabaseError takes the same way to a text. The umlaut checks
        // that the bytes of what() are decoded properly.
        std::runtime_error conversion("'x' ist kein gültiger Integerwert");
        QCOMPARE(errorReportText(conversion), QStringLiteral("'x' ist kein gültiger Integerwert"));
    }

    // The timer's refresh meets the same refusal at every tick: reported once. A click is always
    // answered, and another computer's notice is news.
    void aJetProgramsNoticeFromTheTimerIsShownOnce() {
        HeldByJetObject first(
            QString::fromStdString(db::messages::databaseOpenInJetProgram("PC-A")));
        HeldByJetObject second(
            QString::fromStdString(db::messages::databaseOpenInJetProgram("PC-B")));
        // The events are sent directly and no timer runs, so the number of ticks is exact.
        QTimerEvent tick(1);
        QEvent click(QEvent::MouseButtonPress);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendEvent(&first, &tick);
        // Three ticks with the same notice give one report: the first is shown, the second and
        // third are dropped.
        QCOMPARE(errorReports().size(), 1);
        QCoreApplication::sendEvent(&first, &click);
        QCOMPARE(errorReports().size(), 2);
        // The click in between does not make the notice new again: the next tick with the text for
        // PC-A stays silent and the total stays at 2.
        QCoreApplication::sendEvent(&first, &tick);
        QCOMPARE(errorReports().size(), 2);
        // The text for PC-B differs from the one last reported, so a mere tick is enough to show
        // it, and the total rises to 3.
        QCoreApplication::sendEvent(&second, &tick);
        QCOMPARE(errorReports().size(), 3);
        QVERIFY(errorReports().last().text.contains(QStringLiteral("PC-B")));
    }

    // The widest test here: one start as an administrator, followed from the sign-in through the
    // state, both status menus, the header bar's layout, timer and tray to the keys. The later
    // tests check only where a start differs from this one.
    void aSignedInAdministratorGetsTheWholeStartUp() {
        REQUIRE_OFFICE(office);
        Started started(office.folder());
        MainWindow& window = started.window();
        QCOMPARE(window.windowTitle(), QStringLiteral("Tavorin"));
        started.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        QVERIFY(window.isVisible());
        // The only question: whether to keep passwords safely (answered No, the file stays as
        // it was).
        QCOMPARE(TaskDialog::shownForTesting().size(), 1);
        QCOMPARE(TaskDialog::lastShown()->title, passwords::texts::createTableTitle());

        RuntimeState& state = started.state();
        QCOMPARE(state.CurrentEmployeeId, 1);
        QCOMPARE(state.CurrentStatusIndex, 1);
        QCOMPARE(state.StatusCount(), 4);
        // Cleared by the first show, so that hiding and showing the window again does not repeat
        // the sign-in and the start-up.
        QVERIFY(!state.FirstShowPending);
        // The sign-in's query is closed once the user's row has been read, while the connection
        // stays open for the later refreshes.
        QVERIFY(!started.program->context().dataModule->qry_MAAbfrage->active());
        QVERIFY(started.program->context().dataModule->con1->connected());
        // The start-up counts the messages first and then builds the board. It does not refresh
        // the board on top, so a "RefreshTeam" here would be an extra pass over the data.
        QCOMPARE(started.board.calls, (QStringList{QStringLiteral("RefreshMessageCount"),
                                                   QStringLiteral("showmaliste")}));

        // The status menu: the fixed entries, then one per status type with tag 1000 + k.
        const QList<QAction*> own = statusEntries(window.statusMenu);
        QCOMPARE(own.size(), 4);
        QCOMPARE(own.first()->text(), QStringLiteral("Anwesend"));
        QCOMPARE(own.last()->text(), QStringLiteral("Homeoffice"));
        QCOMPARE(own.last()->data().toInt(), 1004);
        // The fixed entry for opening the window sits at index 4 of the menu. It and its separator
        // are hidden as long as the window itself is visible.
        QCOMPARE(window.statusMenu->actions().at(4), window.openWindowAction);
        QVERIFY(!window.openWindowAction->isVisible());
        QVERIFY(!window.openWindowSeparator->isVisible());
        // The list counts from 0 and the status types from 1: at(1) is the second type with tag
        // 1002, and the board receives 1002 - 1000 = 2.
        own.at(1)->trigger();
        QCOMPARE(started.board.calls.last(), QStringLiteral("Abwesenheit1Click 2"));
        const QList<QAction*> colleague = statusEntries(window.colleagueMenu);
        QCOMPARE(colleague.size(), 4);
        QCOMPARE(colleague.at(2)->data().toInt(), 5003);
        // The same calculation with the colleagues' base: at(2) carries 5003, and the board
        // receives 5003 - 5000 = 3.
        colleague.at(2)->trigger();
        QCOMPARE(started.board.calls.last(), QStringLiteral("Abwesenheit2Click 3"));

        // The header bar with the default widths.
        auto* myStatus =
            findComponent<ui::StyledPanel>(window.boardArea, QStringLiteral("MyStatus"));
        auto* myName =
            findComponent<ui::StyledPanel>(window.boardArea, QStringLiteral("MyNameButt"));
        QVERIFY(myStatus && myName);
        QCOMPARE(myStatus->parentWidget(), window.headerBar);
        // The header bar is laid out from left to right. The status field ends at 35 + 5 = 40, and
        // the name begins 3 pixels further at 43. The name ends at 43 + 105 = 148, and the
        // indicator begins 4 pixels further at 152.
        QCOMPARE(myStatus->geometry(), QRect(35, 2, 5, 20));
        QCOMPARE(myStatus->tag(), 10000);
        QCOMPARE(myStatus->color(), QColor(0x00, 0xFF, 0x00)); // Anwesend: clLime to clGreen
        QCOMPARE(myStatus->colorTo(), QColor(0x00, 0x80, 0x00));
        QCOMPARE(myName->geometry(), QRect(43, 2, 105, 20));
        QCOMPARE(myName->tag(), 10001);
        QCOMPARE(myName->caption(), QStringLiteral("<b>Admin, </b>"));
        QCOMPARE(myName->cursor().shape(), Qt::PointingHandCursor);
        // The button has exactly the rectangle of the name panel above. Whoever changes the width
        // of one has to change the other, or part of one would show beside the other.
        QCOMPARE(window.statusMenuButton->geometry(), QRect(43, 2, 105, 20));
        QCOMPARE(window.statusMenuButton->text(), QStringLiteral("Abwesend"));
        QCOMPARE(window.unreadIndicator->geometry(), QRect(152, 4, 16, 16));
        QVERIFY(window.unreadIndicator->isHidden());
        QCOMPARE(window.refreshButton->geometry(), QRect(5, 2, 22, 20));
        QCOMPARE(window.headerBar->height(), 25);
        QCOMPARE(window.height(), 25); // the header bar alone until the board is built

        // Timer, tray and the forwarding of the header bar.
        QVERIFY(window.updateTimer->isActive());
        // The setting is in minutes and QTimer counts milliseconds: one minute is 60000.
        QCOMPARE(window.updateTimer->interval(), 60000);
        QVERIFY(window.trayIcon->isVisible());
        // Removes the calls of the start-up, so that the list below holds only what the button,
        // the key and the timer cause.
        started.board.calls.clear();
        QTest::mouseClick(window.refreshButton, Qt::LeftButton);
        QTest::keyClick(&window, Qt::Key_F5);
        // Restarts the same timer with an interval of one millisecond, so the test need not wait a
        // whole minute for the real tick.
        window.updateTimer->start(1);
        QTRY_VERIFY(started.board.calls.size() >= 5);
        window.updateTimer->stop();
        // The short timer can tick several times before it is stopped, so only the first five
        // calls are compared. Four of them are two pairs of message count and board refresh; the
        // fifth is a board refresh without a count before it.
        started.board.calls = started.board.calls.mid(0, 5);
        QCOMPARE(started.board.calls,
                 (QStringList{QStringLiteral("RefreshMessageCount"), QStringLiteral("RefreshTeam"),
                              QStringLiteral("RefreshMessageCount"), QStringLiteral("RefreshTeam"),
                              QStringLiteral("RefreshTeam")}));
        // Help is opened through the shell service, so the fake records the path and no viewer
        // starts. The path is derived from the program's folder and not from the database's.
        QTest::keyClick(&window, Qt::Key_F1);
        QCOMPARE(started.shell.openedFiles,
                 QStringList{platform::helpFilePath(state.ProgramFolder)});
    }

    // The colleagues' status entries come all together or not at all, hence 4 or 0. An
    // administrator may write messages even without the separate right for it, and the last row
    // shows that this right opens none of the other entries.
    void rightsToMenus_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<bool>("statusTypes");
        QTest::addColumn<bool>("databasePath");
        QTest::addColumn<int>("colleagueEntries");
        QTest::addColumn<bool>("canWriteMessages");
        // admin: ADMIN without CreateMessage; JMueller: MAErf only; o'brien: AUebersicht only.
        QTest::newRow("administrator") << "admin" << true << true << true << 4 << true;
        QTest::newRow("MAErf only") << "jmueller" << true << false << false << 4 << false;
        QTest::newRow("plain user") << "o'brien" << false << false << false << 0 << false;
        QTest::newRow("messages only") << "kweiss" << false << false << false << 0 << true;
    }

    void rightsToMenus() {
        QFETCH(QString, user);
        QFETCH(bool, directory);
        QFETCH(bool, statusTypes);
        QFETCH(bool, databasePath);
        QFETCH(int, colleagueEntries);
        QFETCH(bool, canWriteMessages);
        REQUIRE_OFFICE(office);
        Started started(office.folder());
        MainWindow& window = started.window();
        // Before the sign-in the entries that depend on rights are disabled, since no user is
        // known yet.
        QVERIFY(!window.employeeDirectoryAction->isEnabled());
        QVERIFY(!window.databaseFolderAction->isEnabled());
        started.showAndSignIn(user, QStringLiteral("abc"));
        QCOMPARE(window.settingsAction->isEnabled(), true);
        QCOMPARE(window.personalSettingsAction->isEnabled(), true);
        QCOMPARE(window.teamSelectionAction->isEnabled(), true);
        QCOMPARE(window.employeeDirectoryAction->isEnabled(), directory);
        QCOMPARE(window.statusTypesAction->isEnabled(), statusTypes);
        QCOMPARE(window.databaseFolderAction->isEnabled(), databasePath);
        QCOMPARE(statusEntries(window.colleagueMenu).size(), colleagueEntries);
        // The separator goes with the entries below it; without them it would stand alone in the
        // menu.
        QCOMPARE(window.colleagueStatusSeparator->isVisible(), colleagueEntries > 0);
        // A user's own status needs no right, so these four entries are there for each of the
        // users in the table.
        QCOMPARE(statusEntries(window.statusMenu).size(), 4);
        QCOMPARE(started.state().CanWriteMessages, canWriteMessages);
    }

    // Zero minutes switches the automatic refresh off, and the timer is not started at all; an
    // interval of 0 would otherwise make a QTimer fire without pause. Five minutes give 5 * 60000
    // = 300000 milliseconds.
    void timerInterval_data() {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("interval");
        QTest::newRow("0") << 0 << false << 0;
        QTest::newRow("5") << 5 << true << 300000;
    }

    void timerInterval() {
        QFETCH(int, minutes);
        QFETCH(bool, active);
        QFETCH(int, interval);
        REQUIRE_OFFICE(office);
        // Written into the copy before the program starts, to the row of employee 1, which is the
        // administrator who signs in below.
        office.setColumns(QStringLiteral("Mitarbeiter"), 1,
                          {{QStringLiteral("TimerInterval"), minutes}});
        Started started(office.folder());
        started.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        QCOMPARE(started.state().TimerInterval, minutes);
        QCOMPARE(started.window().updateTimer->isActive(), active);
        if (active)
            QCOMPARE(started.window().updateTimer->interval(), interval);
    }

    void theUsersSettingsShapeTheHeaderBar() {
        REQUIRE_OFFICE(office);
        // Weiß: ButtonWidth 120, MyNameDisplay 3, status Urlaub (3).
        office.setColumns(QStringLiteral("Mitarbeiter"), 3,
                          {{QStringLiteral("MyNameDisplay"), 3}, {QStringLiteral("Style"), 4}});
        Started started(office.folder());
        started.showAndSignIn(QStringLiteral("kweiss"), QStringLiteral("abc"));
        MainWindow& window = started.window();
        auto* myName =
            findComponent<ui::StyledPanel>(window.boardArea, QStringLiteral("MyNameButt"));
        QVERIFY(myName);
        // The stored button width covers more than the name: 120 leaves 75 for it, 45 less. The
        // indicator follows the new right edge with the same gap as before, 43 + 75 + 4 = 122.
        QCOMPARE(myName->geometry(), QRect(43, 2, 75, 20));
        // With MyNameDisplay set to 3 the panel shows the name of the user's status in place of
        // the user's own name.
        QCOMPARE(myName->caption(), QStringLiteral("<b>Urlaub</b>"));
        QCOMPARE(window.unreadIndicator->x(), 122);
        // The style from the user's row replaces the workstation's default, which is 15 until
        // somebody signs in.
        QCOMPARE(started.program->context().styler->styleNumber(), 4);
        QCOMPARE(started.state().NameDisplay, 1);
        QCOMPARE(started.state().WinPosition, 3);
    }

    void aStatusWithoutOwnColoursShowsTheHeaderColours() {
        REQUIRE_OFFICE(office);
        Started started(office.folder());
        started.showAndSignIn(QStringLiteral("o'brien"), QStringLiteral("abc")); // Homeoffice
        auto* myStatus =
            findComponent<ui::StyledPanel>(started.window().boardArea, QStringLiteral("MyStatus"));
        QVERIFY(myStatus);
        QCOMPARE(started.state().CurrentStatusIndex, 4);
        // A status without colours takes both ends of the header bar's gradient, so its field
        // blends into the bar instead of showing a colour left from elsewhere.
        QCOMPARE(myStatus->color(), started.window().headerBar->color());
        QCOMPARE(myStatus->colorTo(), started.window().headerBar->colorTo());
    }

    void anUnknownStatusIsTheBlankEntry() {
        REQUIRE_OFFICE(office);
        // No status type has the number 77. Display mode 3 is set along with it because it puts
        // the status name into the caption, where the blank entry can be seen.
        office.setColumns(QStringLiteral("Mitarbeiter"), 1,
                          {{QStringLiteral("Status"), 77}, {QStringLiteral("MyNameDisplay"), 3}});
        Started started(office.folder());
        started.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        // Index 0 is the blank entry; the real status types begin at 1. An unknown number
        // therefore still leads to a valid entry and not past the end of the list.
        QCOMPARE(started.state().CurrentStatusIndex, 0);
        QCOMPARE(
            findComponent<ui::StyledPanel>(started.window().boardArea, QStringLiteral("MyNameButt"))
                ->caption(),
            QStringLiteral("<b></b>"));
    }

    void aNewWorkstationGetsTheDefaultsAndKeepsTheGeometry() {
        REQUIRE_OFFICE(office);
        Started started(office.folder());
        // The style is already set when the windows are created, before there is a user whose row
        // could name one.
        QCOMPARE(started.program->context().styler->styleNumber(), 15);
        started.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        MainWindow& window = started.window();
        // The corner of the frame at 10/10; the client keeps its designed width.
        QCOMPARE(window.frameGeometry().topLeft(), QPoint(10, 10));
        QCOMPARE(window.width(), 204);
        // Showing the window stores nothing. The place is written when the window is closed, as
        // the checks further down show.
        QVERIFY(started.settings.userIntegers.empty());
        // move() places the corner of the frame, while resize() sets the client area without it.
        // The outer size is therefore read from frameGeometry() and not taken as 300 by 130.
        window.move(40, 60);
        window.resize(300, 130);
        const QRect frame = window.frameGeometry();
        QCOMPARE(frame.topLeft(), QPoint(40, 60));
        QSignalSpy closed(&window, &MainWindow::closed);
        window.quitAction->trigger();
        // Exactly one signal for one quit, so that whatever ends the program on it runs once.
        QCOMPARE(closed.size(), 1);
        QVERIFY(!window.isVisible());
        using platform::UserValue;
        QCOMPARE(started.settings.userIntegers[UserValue::Left], 40);
        QCOMPARE(started.settings.userIntegers[UserValue::Top], 60);
        // The outer size, frame included.
        QCOMPARE(started.settings.userIntegers[UserValue::Width], frame.width());
        QCOMPARE(started.settings.userIntegers[UserValue::Height], frame.height());
        // On a platform without window frames the outer size equals the client's, so only the
        // lower bound is certain.
        QVERIFY(frame.width() >= 300 && frame.height() >= 130);
    }

    void aStoredGeometryComesBack() {
        REQUIRE_OFFICE(office);
        Started started(office.folder());
        using platform::UserValue;
        // Filled in after the windows were created and still honoured: the place is read when the
        // window is shown, not when it is built.
        started.settings.userIntegers = {{UserValue::Left, 200},
                                         {UserValue::Top, 120},
                                         {UserValue::Width, 320},
                                         {UserValue::Height, 90}};
        started.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        // The stored width and height are outer sizes, the same as those written on closing.
        // Applying them to the client area would make the window grow by its frame at each start.
        QCOMPARE(started.window().frameGeometry(), QRect(200, 120, 320, 90));
    }

    void aPositionOnNoScreenFallsBackToTheDefaultCorner() {
        REQUIRE_OFFICE(office);
        Started started(office.folder());
        using platform::UserValue;
        started.settings.userIntegers = {{UserValue::Left, -30000},
                                         {UserValue::Top, 40000},
                                         {UserValue::Width, 320},
                                         {UserValue::Height, 90}};
        started.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        // Only the position is given up. The corner goes to 10/10, while the stored size of 320 by
        // 90 is kept.
        QCOMPARE(started.window().frameGeometry(), QRect(10, 10, 320, 90));
    }

    // The first element is the program's own name, so "/min" counts only as the argument right
    // after it and only in lower case. Behind another argument, as in the last row, it is ignored.
    void startArgument_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("minimized");
        QTest::newRow("none") << QStringList{"tavorin"} << false;
        QTest::newRow("/min") << QStringList{"tavorin", "/min"} << true;
        QTest::newRow("/MIN") << QStringList{"tavorin", "/MIN"} << false;
        QTest::newRow("second") << QStringList{"tavorin", "-x", "/min"} << false;
    }

    void startArgument() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, minimized);
        REQUIRE_OFFICE(office);
        Started started(office.folder(), arguments);
        // Which arguments count; without a tray a "/min" start is minimized (where there is one,
        // it starts in the tray: the window behaviour and desktop tests).
        started.window().setSystemTrayAvailability([] { return false; });
        started.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        // The state is a set of flags, so the minimized bit is picked out and compared as a bool;
        // other flags may be set beside it.
        QCOMPARE(bool(started.window().windowState() & Qt::WindowMinimized), minimized);
    }

    void aCancelledSignInEndsTheProgram() {
        REQUIRE_OFFICE(office);
        Started started(office.folder());
        QSignalSpy closed(&started.window(), &MainWindow::closed);
        // Queued before show() for the same reason as in showAndSignIn: the dialog's loop has to
        // run it.
        QTimer::singleShot(0, &started.window(), [&] { started.signIn().cancelClicked(); });
        started.window().show();
        // The window was closed while its own show() was still running. This flag lets the caller
        // know afterwards that the start-up was given up.
        QVERIFY(started.window().closedDuringStartup());
        QVERIFY(!started.window().isVisible());
        QCOMPARE(closed.size(), 1);
        // The sign-in comes before all other work, so a cancelled one leaves the board, the
        // messages and the status menu untouched.
        QVERIFY(started.board.calls.isEmpty());
        QVERIFY(statusEntries(started.window().statusMenu).isEmpty());
        // A window that never appeared has no place to keep.
        QVERIFY(started.settings.userIntegers.empty());
    }

    void aMissingDatabaseFileIsAskedFor() {
        REQUIRE_OFFICE(office);
        // The answer has to be queued before Started is made, since its constructor already asks
        // for the missing file.
        DatabaseFileDialog::queueAnswerForTesting(office.file());
        Started started(QStringLiteral("/no/such/folder/"));
        QCOMPARE(TaskDialog::shownForTesting().size(), 1);
        QCOMPARE(TaskDialog::lastShown()->title, QStringLiteral("Datenbankfehler:"));
        // The file dialog starts in the program's folder, as the stored folder does not exist and
        // cannot serve as a starting point.
        QCOMPARE(DatabaseFileDialog::startFoldersForTesting(),
                 QList<QString>{started.state().ProgramFolder});
        // The user picks a file but the folder is what is kept, both in the running state and in
        // the settings for the next start.
        QCOMPARE(started.state().DBPath, office.chosenFolder());
        QCOMPARE(started.settings.databaseFolder, office.chosenFolder());
        // The chosen file is used at once.
        started.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        QCOMPARE(started.state().CurrentEmployeeId, 1);
    }

    void aFailedConnectionShowsTheErrorOnceAndNoBoard() {
        apptest::OfficeFolder office;
        {
            // The office folder is used without the reference copy, so this test needs no fixture.
            // The file exists but is no database, and the inner block closes it so that its
            // content is on disk before the program looks at it.
            QFile broken(office.file());
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write(QByteArray(4096, 'x'));
        }
        Started started(office.folder());
        // Creating the windows only checks that the file is there. That it cannot be read comes
        // out when the window is shown and the connection is opened.
        QVERIFY(TaskDialog::shownForTesting().isEmpty()); // the file exists
        // A way out should the sign-in appear after all: it would be cancelled, and the checks
        // below would fail instead of show() blocking.
        QTimer::singleShot(0, &started.window(), [&] { started.signIn().cancelClicked(); });
        started.window().show();
        // Unlike a cancelled sign-in, a failed connection leaves the window open, without board,
        // status entries or timer.
        QVERIFY(started.window().isVisible());
        QVERIFY(!started.signIn().isVisible());
        QCOMPARE(errorReports().size(), 1);
        QVERIFY(started.board.calls.isEmpty());
        QVERIFY(!findComponent<QWidget>(started.window().boardArea, QStringLiteral("MyStatus")));
        QVERIFY(statusEntries(started.window().statusMenu).isEmpty());
        QVERIFY(!started.window().updateTimer->isActive());
        // The height stays at 228: the shrinking to the header bar's 25 belongs to the part of the
        // start-up that was not reached.
        QCOMPARE(started.window().height(), 228);
        // Shown again later: no second attempt.
        started.window().hide();
        started.window().show();
        QCOMPARE(errorReports().size(), 1);
    }

    void anUnreadableColourTextIsReportedOnceAndTheStartUpGoesOn() {
        REQUIRE_OFFICE(office);
        // Two status types get colours that cannot be read, one in each colour column. Only the
        // first, "rot" of type 2, is reported; "orange" of type 3 brings no second report.
        office.setColumns(QStringLiteral("Stati"), 2,
                          {{QStringLiteral("Farbe"), QStringLiteral("rot")}});
        office.setColumns(QStringLiteral("Stati"), 3,
                          {{QStringLiteral("Farbebis"), QStringLiteral("orange")}});
        Started started(office.folder());
        // This user's own status is the broken type 2, so the header bar has to draw it as well.
        started.showAndSignIn(QStringLiteral("JMueller"), QStringLiteral("abc")); // Abwesend
        QCOMPARE(errorReports().size(), 1);
        QCOMPARE(errorReports().first().text,
                 QStringLiteral("'rot' ist kein gültiger Integerwert"));
        // Every status type has its entries, and the rest of the start-up ran.
        const QList<QAction*> entries = statusEntries(started.window().statusMenu);
        QCOMPARE(entries.size(), 4);
        for (QAction* entry : entries)
            QVERIFY(entry->isEnabled());
        // These three checks stand for the steps after the status types are loaded: user, status
        // and board. An error that broke off the start-up would leave them undone.
        QCOMPARE(started.state().CurrentEmployeeId, 2);
        QCOMPARE(started.state().CurrentStatusIndex, 2);
        QVERIFY(started.board.calls.contains(QStringLiteral("showmaliste")));
        // That status is drawn in the header bar's colours.
        auto* myStatus =
            findComponent<ui::StyledPanel>(started.window().boardArea, QStringLiteral("MyStatus"));
        QVERIFY(myStatus);
        QCOMPARE(myStatus->color(), started.window().headerBar->color());
        QCOMPARE(myStatus->colorTo(), started.window().headerBar->colorTo());
    }

    void theAdministratorCanReachAStatusTypeWithAnUnreadableColour() {
        REQUIRE_OFFICE(office);
        office.setColumns(QStringLiteral("Stati"), 3,
                          {{QStringLiteral("Farbe"), QStringLiteral("gelb")}});
        Started started(office.folder());
        started.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        QCOMPARE(errorReports().size(), 1);
        // This entry leads to the place where the colour can be corrected, so the error must not
        // keep the administrator from it.
        QVERIFY(started.window().statusTypesAction->isEnabled());
        QVERIFY(started.window().employeeDirectoryAction->isEnabled());
        QCOMPARE(statusEntries(started.window().statusMenu).size(), 4);
        QVERIFY(started.state().entry(1).QuickLaunch);
        QVERIFY(!started.state().entry(3).QuickLaunch);
    }

    void theMenuEntriesReachTheirOpeners() {
        REQUIRE_OFFICE(office);
        Started started(office.folder());
        QStringList opened;
        DialogOpeners& dialogs = started.program->context().dialogs;
        // The openers are replaced after the menus exist and are still the ones called, so the
        // entries look them up in the context when triggered. A copy taken while building the menu
        // would miss these.
        dialogs.passwordChange = [&] { opened << QStringLiteral("passwordChange"); };
        dialogs.personalSettings = [&] { opened << QStringLiteral("personalSettings"); };
        dialogs.employeeDirectory = [&] { opened << QStringLiteral("employeeDirectory"); };
        dialogs.statusTypes = [&] { opened << QStringLiteral("statusTypes"); };
        dialogs.about = [&] { opened << QStringLiteral("about"); };
        dialogs.passwordStore = [&] { opened << QStringLiteral("passwordStore"); };
        started.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        MainWindow& window = started.window();
        // Seven entries are triggered but six openers are expected, since the help entry uses none
        // of them. trigger() does nothing on a disabled entry, so the list also shows that they
        // are all enabled for an administrator, even with the password table declined.
        for (QAction* action : {window.changePasswordAction, window.personalSettingsAction,
                                window.employeeDirectoryAction, window.statusTypesAction,
                                window.aboutAction, window.helpAction, window.Kennwoerter1})
            action->trigger();
        QCOMPARE(opened, (QStringList{"passwordChange", "personalSettings", "employeeDirectory",
                                      "statusTypes", "about", "passwordStore"}));
        started.board.calls.clear();
        // From the menu the board alone is refreshed; no message count is asked for here, as the
        // expected list shows.
        window.refreshAction->trigger();
        window.teamSelectionAction->trigger();
        window.messagesAction->trigger();
        window.writeMessageAction->trigger();
        QCOMPARE(started.board.calls,
                 (QStringList{"RefreshTeam", "teamSelection", "Nachrichten1Click",
                              "NachrichtSchreibenClick"}));
    }

    // A handler that fails ends at its own edge with the error report: nothing reaches Qt's menu
    // code or the application's last net, and the menu works on.
    void aFailingMenuEntryReportsAtItsEdge() {
        REQUIRE_OFFICE(office);
        Started started(office.folder());
        started.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        MainWindow& window = started.window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The counter belongs to the application and runs on through all tests, so only its change
        // during this test says anything.
        const int caughtBefore = TavorinApplication::exceptionsCaughtByNotify();
        started.board.failRefresh = true;
        started.board.calls.clear();
        QMenu* menu = window.mainMenu;
        // The second round proves that the menu still works after a failure, and that the same
        // error is reported again for a new click.
        for (int click = 1; click <= 2; ++click) {
            menu->popup(window.mapToGlobal(QPoint(20, 20)));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            // The rectangle of an entry is known only once the menu has been laid out, so it is
            // read after the menu is exposed.
            const QRect entry = menu->actionGeometry(window.refreshAction);
            QVERIFY(!entry.isEmpty());
            // Hover first: a popup menu takes the click for the entry under the mouse.
            QTest::mouseMove(menu, entry.center());
            QTest::mouseClick(menu, Qt::LeftButton, {}, entry.center());
            QTRY_COMPARE(errorReports().size(), click);
            // The menu has to be closed before the next round opens it again at the same place.
            QTRY_VERIFY(!menu->isVisible());
        }
        QCOMPARE(started.board.calls, (QStringList{"RefreshTeam", "RefreshTeam"}));
        QCOMPARE(errorReports().last().text, QStringLiteral("Netzwerkpfad nicht gefunden"));
        // An unchanged counter means that the handler caught the error itself. Had it travelled up
        // to the application's notify, the report would look the same but this number would have
        // risen.
        QCOMPARE(TavorinApplication::exceptionsCaughtByNotify(), caughtBefore);
        QVERIFY(window.isVisible());
    }

    // The program adds Kennwoerter only when an administrator says so; nobody else is asked.
    void theSignInOffersThePasswordTableToAdministratorsOnly() {
        REQUIRE_OFFICE(office);
        {
            // Each program lives in a block of its own, so it is destroyed before the next one
            // starts or the file is opened directly.
            Started started(office.folder());
            started.showAndSignIn(QStringLiteral("jmueller"), QStringLiteral("abc"));
            QVERIFY(started.window().isVisible());
            QVERIFY(TaskDialog::shownForTesting().isEmpty());
            QVERIFY(!started.window().Kennwoerter1->isEnabled());
        }
        {
            Started started(office.folder());
            // Queued answers are used up by the questions in turn. With none queued the question
            // counts as answered No, which is what the other tests rely on.
            TaskDialog::queueAnswerForTesting(TaskDialog::Answer::Yes);
            started.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
            QVERIFY(started.window().isVisible());
            QCOMPARE(TaskDialog::shownForTesting().size(), 1);
            QCOMPARE(TaskDialog::lastShown()->buttons, TaskDialog::Buttons::YesNo);
            QVERIFY(started.window().Kennwoerter1->isEnabled());
        }
        auto db = jet::Database::open(office.file().toStdString());
        QVERIFY(db.isOk());
        auto overview = passwords::overview(*store::jetStoreOn(**db));
        QVERIFY(overview.isOk());
        QVERIFY(overview->state.tableExists);
        QVERIFY(overview->state.olderVersionsAllowed);
        // His own password moved at once; the others' move at their sign-in.
        QCOMPARE(overview->bothStores.size(), std::size_t{1});
        QCOMPARE(overview->bothStores[0].id, 1);
        QCOMPARE(overview->onlyOldDigest.size(), std::size_t{5});
        // Releases the file before the program opens it again below.
        db->reset();

        TaskDialog::resetForTesting();
        Started again(office.folder());
        again.showAndSignIn(QStringLiteral("jmueller"), QStringLiteral("abc"));
        QVERIFY(TaskDialog::shownForTesting().isEmpty());
        auto after = jet::Database::open(office.file().toStdString());
        QVERIFY(after.isOk());
        // The second user's sign-in needed no question, as the table exists by now, and moved that
        // user's password too: two in both stores.
        QCOMPARE(passwords::overview(*store::jetStoreOn(**after))->bothStores.size(),
                 std::size_t{2});
    }

    // "Kennwörter": switching older versions off warns, then clears the old digests of everyone
    // whose password is safely kept.
    void thePasswordSettingWarnsAndClearsTheOldDigests() {
        REQUIRE_OFFICE(office);
        db::DataModule dm(office.folder());
        dm.openConnection();
        PasswordStoreDialog dialog(dm);
        // prepare() says whether the dialog can be shown at all. It needs the table, so a No
        // leaves it false and the database as it was.
        QVERIFY(!dialog.prepare()); // no table, and the question answered No
        QCOMPARE(TaskDialog::lastShown()->title, passwords::texts::createTableTitle());
        QVERIFY(!passwords::readState(dm.con1->store())->tableExists);

        TaskDialog::queueAnswerForTesting(TaskDialog::Answer::Yes);
        QVERIFY(dialog.prepare());
        QVERIFY(dialog.olderVersionsBox->isChecked());
        // Moves the password of employee 2 the way a sign-in does, without the dialog for it. The
        // text passed along starts with the characters that the last check of this test looks for
        // in the dialogs.
        QVERIFY(passwords::signIn(dm.con1->store(), 2, u"abc", u"70F23276EF206F06EA6934F33028C3C7",
                                  passwords::fileNow())
                    .value());
        // The summary is counted in prepare(), so it is called again after the change. Of six
        // passwords one is now in both stores, which leaves "5 Mitarbeiter nur im alten".
        QVERIFY(dialog.prepare());
        QVERIFY(dialog.summaryLabel->text().contains(QStringLiteral("5 Mitarbeiter nur im alten")));

        // Declined: nothing changes.
        TaskDialog::resetForTesting();
        dialog.show();
        dialog.olderVersionsBox->setChecked(false);
        // With no answer queued the warning counts as declined, so the dialog stays open and the
        // setting in the file stays as it was.
        dialog.saveClicked();
        QCOMPARE(TaskDialog::lastShown()->icon, TaskDialog::Icon::Warning);
        QVERIFY(TaskDialog::lastShown()->text.startsWith(
            QStringLiteral("Ältere Programmversionen können danach 1 Mitarbeiter nicht mehr")));
        QVERIFY(dialog.isVisible());
        QVERIFY(passwords::readState(dm.con1->store())->olderVersionsAllowed);

        TaskDialog::queueAnswerForTesting(TaskDialog::Answer::Yes);
        // The box is still cleared from before, so saving again brings the same warning, this time
        // answered Yes.
        dialog.saveClicked();
        QVERIFY(!dialog.isVisible());
        QVERIFY(!passwords::readState(dm.con1->store())->olderVersionsAllowed);
        auto overview = passwords::overview(dm.con1->store());
        // Employee 2 lost the old digest and is now in the new store alone, so nobody is in both.
        // The five who were never moved keep their old digest; clearing it would leave them no
        // password to sign in with.
        QVERIFY(overview->bothStores.empty());
        QCOMPARE(overview->onlyOldDigest.size(), std::size_t{5});
        // Nothing shown tells a password or a hash.
        for (const auto& shown : TaskDialog::shownForTesting())
            QVERIFY(!shown.text.contains(QStringLiteral("70350F60")));
    }

    void theDatabasePathEntryAsksAndTellsToRestart() {
        REQUIRE_OFFICE(office);
        Started started(office.folder());
        started.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        QCOMPARE(TaskDialog::lastShown()->title, passwords::texts::createTableTitle());
        // Drops the question from the sign-in, so that the two dialogs counted below are those of
        // the menu entry.
        TaskDialog::resetForTesting();
        apptest::OfficeFolder other;
        QVERIFY(other.copyReference());
        DatabaseFileDialog::queueAnswerForTesting(other.file());
        started.window().databaseFolderAction->trigger();
        QCOMPARE(TaskDialog::shownForTesting().size(), 2);
        QCOMPARE(TaskDialog::lastShown()->title, QStringLiteral("Info:"));
        // Here the file dialog opens in the folder in use, unlike at a start with a missing file,
        // where it opens in the program's folder.
        QCOMPARE(DatabaseFileDialog::startFoldersForTesting(), QList<QString>{office.folder()});
        // The new folder is only stored. It takes effect at the next start, which is why the user
        // is told to restart.
        QCOMPARE(started.settings.databaseFolder, other.chosenFolder());
        // The open connection stays on the first file.
        QCOMPARE(started.program->context().dataModule->databaseFolder(), office.folder());
    }
};

// Pictures for the README: TAVORIN_APP_SCREENSHOTS=/some/folder ./app_window_tests
// ScreenshotTest, best under xvfb-run with QT_QPA_PLATFORM=xcb.
class ScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    void signInAndMainWindow() {
        const QString folder = qEnvironmentVariable("TAVORIN_APP_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("set TAVORIN_APP_SCREENSHOTS to a folder to take the pictures");
        TaskDialog::setTestMode(true);
        apptest::OfficeFolder office;
        // The demo office is generated on the spot, so the pictures need no fixture. Its password
        // is "demo" and not the "abc" of the reference copies.
        const auto accounts = tool::createDemoOffice(office.file().toStdString(), tool::localNow());
        QVERIFY(accounts.isOk());
        Started started(office.folder());
        // The picture has to be taken in here, between typing and signing in: once show() returns,
        // the dialog is gone.
        QTimer::singleShot(0, &started.window(), [&] {
            SignInDialog& dialog = started.signIn();
            QTest::keyClicks(dialog.userEdit, QStringLiteral("admin"));
            QTest::keyClicks(dialog.passwordEdit, QStringLiteral("demo"));
            QTest::qWait(50);
            QVERIFY(dialog.grab().save(folder + QStringLiteral("/sign-in.png")));
            QTest::mouseClick(dialog.signInButton, Qt::LeftButton);
        });
        started.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&started.window()));
        // The fake board builds nothing, so the start-up shrinks the window to its header bar. It
        // is set back to 204 by 228 for the picture.
        started.window().resize(204, 228);
        QTest::qWait(50);
        QVERIFY(started.window().grab().save(folder + QStringLiteral("/main-window.png")));
    }

    void passwordStore() {
        const QString folder = qEnvironmentVariable("TAVORIN_APP_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("set TAVORIN_APP_SCREENSHOTS to a folder to take the pictures");
        TaskDialog::setTestMode(true);
        apptest::OfficeFolder office;
        QVERIFY(tool::createDemoOffice(office.file().toStdString(), tool::localNow()).isOk());
        db::DataModule dm(office.folder());
        dm.openConnection();
        PasswordStoreDialog dialog(dm);
        // True without a queued answer, so the demo office already has the password table and the
        // question is not asked.
        QVERIFY(dialog.prepare());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(50);
        QVERIFY(dialog.grab().save(folder + QStringLiteral("/password-store.png")));
        // In test mode a question is recorded and not put on the screen. createDialog hands back
        // the dialog itself, owned here, so that it can be shown and photographed without waiting
        // for an answer.
        auto question = TaskDialog::createDialog(
            nullptr, TaskDialog::Kind::Task, passwords::texts::createTableTitle(),
            passwords::texts::createTableQuestion(), TaskDialog::Icon::Question,
            TaskDialog::Buttons::YesNo);
        question->show();
        QVERIFY(QTest::qWaitForWindowExposed(question.get()));
        QTest::qWait(50);
        QVERIFY(question->grab().save(folder + QStringLiteral("/password-store-question.png")));
        // The 3 is just a figure for the picture; the warning takes the number of people concerned
        // as an argument.
        auto warning = TaskDialog::createDialog(
            nullptr, TaskDialog::Kind::Task, passwords::texts::switchOffTitle(),
            passwords::texts::switchOffWarning(3), TaskDialog::Icon::Warning,
            TaskDialog::Buttons::YesNo);
        warning->show();
        QVERIFY(QTest::qWaitForWindowExposed(warning.get()));
        QTest::qWait(50);
        QVERIFY(warning->grab().save(folder + QStringLiteral("/password-store-warning.png")));
    }
};

// A first argument naming a test class runs only that class.
int main(int argc, char** argv) {
    // The program's own application class is needed here in place of a plain QApplication: the
    // tests of error reports and of exceptionsCaughtByNotify() depend on it. It must exist before
    // the first widget.
    TavorinApplication application(argc, argv);
    QString only;
    std::vector<char*> arguments(argv, argv + argc);
    // Only a first argument without a dash is taken as a class name, so options such as "-v2" go
    // on to QtTest. To run a single test function, its name follows the class: "WindowTest
    // timerInterval".
    if (argc > 1 && argv[1][0] != '-') {
        only = QString::fromLocal8Bit(argv[1]);
        // The class name is taken out because QtTest would read it as the name of a test function.
        // "ScreenshotTest -v2" thus reaches qExec as the program's name and "-v2". Only the copied
        // list of pointers changes, not argv.
        arguments.erase(arguments.begin() + 1);
    }
    const int count = static_cast<int>(arguments.size());
    int failed = 0;
    if (only.isEmpty() || only == u"WindowTest") {
        WindowTest test;
        // qExec returns the number of failed tests. The results of both classes are added up, so a
        // failure in the first is not hidden by a good run of the second.
        failed += QTest::qExec(&test, count, arguments.data());
    }
    if (only.isEmpty() || only == u"ScreenshotTest") {
        ScreenshotTest test;
        failed += QTest::qExec(&test, count, arguments.data());
    }
    return failed == 0 ? 0 : 1;
}

#include "window_test.moc"
