// The whole program headless, as an office uses it: sign-in, the board, status changes and
// messages, and a second program on the same office. Every body runs on the reference office
// in a Jet file and again in a fresh PostgreSQL database of the test run's private server; only
// DBPath differs (the folder or the server's URI).

#include "app/change_notices.h"
#include "app/main_window.h"
#include "app/program.h"
#include "auth/sign_in_dialog.h"
#include "board/team_board.h"
#include "core/app_context.h"
#include "core/owned_components.h"
#include "db/data_module.h"
#include "messages/message_list_dialog.h"
#include "messages/new_message_dialog.h"
#include "tests/app/app_test_support.h"
#include "tests/support/fake_autostart.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_settings.h"
#include "tests/support/fake_shell.h"
#include "tests/support/qt_test_main.h"
#include "ui/glow_button.h"
#include "ui/status_badge.h"
#include "ui/styled_panel.h"
#include "ui/task_dialog.h"

#ifdef TAVORIN_TEST_PG
#include "db/store/store.h"
#include "tests/support/pg_test_server.h"
#include "tools/tavorin-db/office_file.h"
#endif

#include <QAction>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#ifdef TAVORIN_TEST_PG
#include <poll.h>
#endif

using namespace tavorin;
using ui::TaskDialog;

namespace {

const QString kFile = QStringLiteral("file");
const QString kServer = QStringLiteral("postgresql");

// The reference office (every password "abc") in a store of its own.
class StoredOffice {
public:
    explicit StoredOffice(const QString& store) {
        if (store == kFile) {
            if (folder_.copyReference())
                dbPath_ = folder_.folder();
            return;
        }
#ifdef TAVORIN_TEST_PG
        database_.emplace("stores");
        if (tool::createOfficeWithRows(database_->uri(), testsupport::referenceMadeAt(),
                                       testsupport::referenceOfficeRows())
                .isOk())
            dbPath_ = QString::fromStdString(database_->uri());
#endif
    }
    // What DBPath holds for it; empty when it could not be made.
    const QString& dbPath() const {
        return dbPath_;
    }

private:
    apptest::OfficeFolder folder_;
#ifdef TAVORIN_TEST_PG
    std::optional<pgtest::FreshDatabase> database_;
#endif
    QString dbPath_;
};

// One program on the office, started as the executable starts it, with its real board and
// messages.
struct RunningProgram {
    platform::FakeSettingsStore settings;
    platform::FakeClock clock{QDateTime(QDate(2026, 12, 30), QTime(10, 0))};
    platform::FakeShell shell;
    platform::FakeAutostart autostart;
    std::unique_ptr<Program> program;

    explicit RunningProgram(const QString& dbPath, bool showNewMessages = false) {
        settings.databaseFolder = dbPath;
        if (showNewMessages)
            settings.userIntegers[platform::UserValue::ShowNewMessages] = 1;
        program = std::make_unique<Program>(PlatformServices{
            &settings, &clock, &shell, &autostart, QStringList{QStringLiteral("tavorin")}});
        program->createWindows();
    }

    MainWindow& window() { return program->mainWindow(); }
    RuntimeState& state() { return program->state(); }
    AppContext& context() { return program->context(); }
    TeamBoard& board() { return *dynamic_cast<TeamBoard*>(context().board); }

    // Shows the main window; the sign-in dialog gets these entries and "Anmelden". Should it
    // refuse them, the dialog is cancelled, which ends the program.
    void showAndSignIn(const QString& user, const QString& password) {
        SignInDialog& dialog = *context().signInDialog;
        QTimer::singleShot(0, &window(), [&dialog, user, password] {
            dialog.userEdit->setText(user);
            dialog.passwordEdit->setText(password);
            QTest::mouseClick(dialog.signInButton, Qt::LeftButton);
            if (dialog.isVisible())
                dialog.reject();
        });
        window().show();
    }

    QString caption(int employeeId) {
        ui::StyledPanel* name = board().namePanel(employeeId);
        return name ? name->caption() : QString();
    }

    // The own status entry of the status menu for catalogue entry k.
    void chooseOwnStatus(int k) {
        for (QAction* action : window().statusMenu->actions())
            if (action->data().toInt() == k + 1000)
                action->trigger();
    }

    // "Nachricht schreiben" to `recipient`, the text typed and "&Senden" pressed.
    void sendMessage(int recipient, const QString& text) {
        state().SelectedEmployeeId = recipient;
        NewMessageDialog& dialog = *context().newMessageDialog;
        QTimer::singleShot(0, &dialog, [&dialog, text] {
            dialog.findChild<QPlainTextEdit*>(QStringLiteral("DBMemo1"))->setPlainText(text);
            dialog.findChild<ui::GlowButton*>(QStringLiteral("AdvGlowButton1"))->click();
        });
        window().writeMessageAction->trigger();
    }

    QString unreadBadge() {
        return window().unreadIndicator->isVisible() ? window().unreadIndicator->text() : QString();
    }

    // Status and its time of one employee, read anew from the store.
    std::pair<int, QDateTime> storedStatus(int employeeId) {
        auto row = context().dataModule->createEmployeeQuery(
            QStringLiteral("Select * From Mitarbeiter where ID=%1").arg(employeeId));
        row->open();
        return {row->fieldByName(QStringLiteral("Status")).asInteger(),
                row->fieldByName(QStringLiteral("StatusDateTime")).asDateTime()};
    }
};

// Runs the event loop as the program's own runs, waiting for events between them, until `done`
// holds or `timeoutMs` have passed; says whether it holds.
template <typename Done> bool runEventLoopUntil(Done done, int timeoutMs = 20000) {
    QEventLoop loop;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    look.start();
    loop.exec();
    return done();
}

QList<TaskDialog::Shown> errorReports() {
    QList<TaskDialog::Shown> reports;
    for (const auto& shown : TaskDialog::shownForTesting())
        if (shown.kind == TaskDialog::Kind::ErrorReport)
            reports << shown;
    return reports;
}

void addStoreRows(const char* name = nullptr) {
    for (const QString& store : {kFile, kServer}) {
        const QByteArray row = name ? store.toUtf8() + ": " + name : store.toUtf8();
        QTest::newRow(row.constData()) << store;
    }
}

} // namespace

// Skips (or fails on CI) when the store cannot be had: the fixtures' reference office for the
// file, the test run's private server for PostgreSQL.
#define REQUIRE_STORED_OFFICE(office, store)                                                       \
    if ((store) == kServer) {                                                                      \
        REQUIRE_SERVER();                                                                          \
    }                                                                                              \
    StoredOffice office(store);                                                                    \
    QVERIFY2(!(office).dbPath().isEmpty(), "the reference office could not be made")

#ifdef TAVORIN_TEST_PG
#define REQUIRE_SERVER() QREQUIRE_PG_SERVER()
#else
#define REQUIRE_SERVER() QSKIP("this build has no PostgreSQL client library")
#endif

class StoresTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TaskDialog::setTestMode(true);
        TaskDialog::resetForTesting();
    }

    void signIn_data() {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("signedIn"); // 0: refused
        const struct {
            const char* name;
            const char* user;
            const char* password;
            int signedIn;
        } cases[] = {
            {"administrator", "admin", "abc", 1},
            {"name in other letter case", "ADMIN", "abc", 1},
            {"name with a quote", "O'BRIEN", "abc", 5},
            {"wrong password", "admin", "xbc", 0},
            {"unknown name", "nobody", "abc", 0},
        };
        for (const QString& store : {kFile, kServer})
            for (const auto& c : cases)
                QTest::newRow((store.toUtf8() + ": " + c.name).constData())
                    << store << QString::fromUtf8(c.user) << QString::fromUtf8(c.password)
                    << c.signedIn;
    }
    void signIn() {
        QFETCH(QString, store);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, signedIn);
        REQUIRE_STORED_OFFICE(office, store);
        RunningProgram program(office.dbPath());
        program.showAndSignIn(user, password);
        if (signedIn == 0) {
            QVERIFY(program.window().closedDuringStartup());
            QCOMPARE(TaskDialog::shownForTesting().first().text,
                     QStringLiteral("Anmeldename oder Passwort ist falsch!"));
            return;
        }
        QVERIFY(errorReports().isEmpty());
        QVERIFY(program.window().isVisible());
        QCOMPARE(program.state().CurrentEmployeeId, signedIn);
    }

    // The administrator's board: the five colleagues he watches with their statuses as the day
    // rule shows them, and his two unread messages.
    void theBoardAndTheUnreadCount_data() {
        QTest::addColumn<QString>("store");
        addStoreRows();
    }
    void theBoardAndTheUnreadCount() {
        QFETCH(QString, store);
        REQUIRE_STORED_OFFICE(office, store);
        RunningProgram program(office.dbPath());
        program.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        QVERIFY(errorReports().isEmpty());
        QCOMPARE(program.board().lastEntryIndex(), 4);
        QCOMPARE(program.caption(2), QStringLiteral("<b>Müller, Jürgen</b><br>Anwesend"));
        QCOMPARE(program.caption(3), QStringLiteral("<b>Weiß, Käthe</b><br>Urlaub"));
        QCOMPARE(program.caption(4), QStringLiteral("<b>Öztürk, Ayşe</b><br>Anwesend"));
        QCOMPARE(program.caption(5), QStringLiteral("<b>O'Brien, Seán</b><br>Homeoffice"));
        QCOMPARE(program.caption(6), QStringLiteral("<b>Großmann, Björn</b><br>Anwesend"));
        QCOMPARE(program.board().namePanel(3)->hint(),
                 QStringLiteral("Urlaub\r\nseit: 27.12.2026\r\nbis: 10.01.2027 00:00"));
        QCOMPARE(program.unreadBadge(), QStringLiteral("2"));
    }

    // A status chosen in one program is stored with its time, and the other program's board
    // shows it at its next tick.
    void aStatusChangeReachesTheOtherProgram_data() {
        QTest::addColumn<QString>("store");
        addStoreRows();
    }
    void aStatusChangeReachesTheOtherProgram() {
        QFETCH(QString, store);
        REQUIRE_STORED_OFFICE(office, store);
        RunningProgram watcher(office.dbPath());
        watcher.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        RunningProgram colleague(office.dbPath());
        colleague.clock.set(QDateTime(QDate(2026, 12, 30), QTime(10, 5, 7)));
        colleague.showAndSignIn(QStringLiteral("kweiss"), QStringLiteral("abc"));
        QCOMPARE(colleague.state().CurrentEmployeeId, 3);

        colleague.chooseOwnStatus(4); // Homeoffice
        QVERIFY(errorReports().isEmpty());
        QCOMPARE(colleague.storedStatus(3),
                 std::make_pair(4, QDateTime(QDate(2026, 12, 30), QTime(10, 5, 7))));
        watcher.window().updateTimerFired();
        QCOMPARE(watcher.caption(3), QStringLiteral("<b>Weiß, Käthe</b><br>Homeoffice"));
        QCOMPARE(watcher.board().namePanel(3)->hint(),
                 QStringLiteral("Homeoffice\r\nseit: 10:05:07"));

        // And the colleague's status set by the administrator from his colleague menu.
        watcher.state().SelectedEmployeeId = 2;
        for (QAction* action : watcher.window().colleagueMenu->actions())
            if (action->data().toInt() == 5002) // Abwesend
                action->trigger();
        QVERIFY(errorReports().isEmpty());
        QCOMPARE(watcher.storedStatus(2).first, 2);
        QCOMPARE(watcher.caption(2), QStringLiteral("<b>Müller, Jürgen</b><br>Abwesend"));
    }

    // A message written in one program is counted in the recipient's, read there and stored as
    // read.
    void aMessageIsSentCountedAndRead_data() {
        QTest::addColumn<QString>("store");
        addStoreRows();
    }
    void aMessageIsSentCountedAndRead() {
        QFETCH(QString, store);
        REQUIRE_STORED_OFFICE(office, store);
        RunningProgram sender(office.dbPath());
        sender.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        sender.sendMessage(2, QStringLiteral("Bitte um Rückruf – Zimmer 4.12"));
        QVERIFY(errorReports().isEmpty());

        RunningProgram recipient(office.dbPath());
        recipient.clock.set(QDateTime(QDate(2026, 12, 30), QTime(11, 0)));
        recipient.showAndSignIn(QStringLiteral("jmueller"), QStringLiteral("abc"));
        QCOMPARE(recipient.unreadBadge(), QStringLiteral("1"));

        MessageListDialog& list = *recipient.context().messageListDialog;
        QStringList shown;
        QTimer::singleShot(0, &list, [&] {
            auto* grid = list.findChild<QTableView*>(QStringLiteral("dbgrid1"));
            const QAbstractItemModel* rows = grid->model();
            grid->selectRow(0);
            for (int row = 0; row < rows->rowCount(); ++row)
                shown << rows->index(row, 2).data().toString()
                      << list.findChild<QPlainTextEdit*>()->toPlainText();
            list.findChild<ui::GlowButton*>(QStringLiteral("AdvGlowButton2"))->click();
            list.reject();
        });
        recipient.window().showMessages();
        QCOMPARE(shown, (QStringList{QStringLiteral("Admin"),
                                     QStringLiteral("Bitte um Rückruf – Zimmer 4.12")}));
        QVERIFY(errorReports().isEmpty());
        QCOMPARE(recipient.unreadBadge(), QString());

        // Read, with the recipient's time, in the store.
        db::DataModule dm(office.dbPath());
        dm.openConnection();
        db::QueryDataset& messages = *dm.qry_Nachrichten;
        messages.setSql(QStringLiteral("Select * From Nachrichten where MAID=2"));
        messages.open();
        QCOMPARE(messages.recordCount(), 1);
        QCOMPARE(messages.fieldByName(QStringLiteral("ErstellerID")).asInteger(), 1);
        QCOMPARE(messages.fieldByName(QStringLiteral("gelesen")).asDateTime(),
                 QDateTime(QDate(2026, 12, 30), QTime(11, 0)));
    }

    void aChangeOnTheServerArrivesWithoutTheTimer_data() {
        QTest::addColumn<bool>("showNewMessages");
        QTest::newRow("new messages announced") << true;
        QTest::newRow("new messages counted only") << false;
    }

    // On a server another program's change reaches the board and the unread messages at once,
    // through the server's notice: the update timer is stopped here and cannot do it. The count
    // follows whether or not new messages are announced.
    void aChangeOnTheServerArrivesWithoutTheTimer() {
        QFETCH(bool, showNewMessages);
        REQUIRE_STORED_OFFICE(office, kServer);
        RunningProgram watcher(office.dbPath(), showNewMessages);
        watcher.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        watcher.window().updateTimer->stop();
        QCOMPARE(watcher.unreadBadge(), QStringLiteral("2"));
        const ChangeNoticeRefresh& notices = *watcher.window().changeNotices;

        RunningProgram colleague(office.dbPath());
        colleague.showAndSignIn(QStringLiteral("kweiss"), QStringLiteral("abc"));
        colleague.window().updateTimer->stop();
        colleague.chooseOwnStatus(2); // Abwesend
        const QString away = QStringLiteral("<b>Weiß, Käthe</b><br>Abwesend");
        QVERIFY(runEventLoopUntil([&] { return watcher.caption(3) == away; }));
        QVERIFY(notices.refreshesRun() >= 1);

        colleague.sendMessage(1, QStringLiteral("Bin gleich zurück."));
        QVERIFY(runEventLoopUntil([&] { return watcher.unreadBadge() == QStringLiteral("3"); }));
        QVERIFY(errorReports().isEmpty());
    }

    // A notice that reaches the program while one of its statements runs is read off the socket
    // with the statement's answer; it is not lost there.
    void aNoticeTakenInByAStatementStillArrives() {
        REQUIRE_STORED_OFFICE(office, kServer);
#ifdef TAVORIN_TEST_PG
        RunningProgram watcher(office.dbPath());
        watcher.showAndSignIn(QStringLiteral("admin"), QStringLiteral("abc"));
        watcher.window().updateTimer->stop();
        RunningProgram colleague(office.dbPath());
        colleague.showAndSignIn(QStringLiteral("kweiss"), QStringLiteral("abc"));
        colleague.window().updateTimer->stop();
        colleague.chooseOwnStatus(2); // Abwesend

        db::Connection& connection = *watcher.context().dataModule->con1;
        pollfd socket{connection.store().changeNoticeSocket(), POLLIN, 0};
        QCOMPARE(poll(&socket, 1, 20000), 1);
        // Before the event loop sees the socket: a statement of the watcher's takes the notice in.
        connection.contentVersion();
        QVERIFY(runEventLoopUntil([&] {
            return watcher.caption(3) == QStringLiteral("<b>Weiß, Käthe</b><br>Abwesend");
        }));
#endif
    }
};

TAVORIN_QTEST_MAIN(StoresTest)
#include "stores_test.moc"
