// The main window under a real window manager (openbox on Xvfb, started by
// with-window-manager.sh): the frame it adds must not move the window from one start to the
// next, the window stays on the screen, "/min" minimizes it, and a cancelled sign-in leaves the
// stored place alone. Each start is a whole program on a demo office of its own.

#include "app/main_window.h"
#include "app/program.h"
#include "auth/sign_in_dialog.h"
#include "core/app_context.h"
#include "messages/message_center.h"
#include "tests/app/app_test_support.h"
#include "tests/app/desktop_support.h"
#include "tests/support/fake_autostart.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_settings.h"
#include "tests/support/fake_shell.h"
#include "tests/support/qt_test_main.h"
#include "tools/tavorin-db/office_file.h"
#include "ui/glow_button.h"
#include "ui/task_dialog.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <map>
#include <memory>

using namespace tavorin;
using platform::UserValue;

namespace {

using StoredPlace = std::map<UserValue, std::int32_t>;

// One start of the program on the shared office and the workstation's settings.
class Start {
public:
    Start(const apptest::OfficeFolder& office, platform::FakeSettingsStore& settings,
          QStringList arguments = {QStringLiteral("tavorin")}) {
        settings.databaseFolder = office.folder();
        program_ = std::make_unique<Program>(
            PlatformServices{&settings, &clock_, &shell_, &autostart_, std::move(arguments)});
        program_->createWindows();
    }

    MainWindow& window() { return program_->mainWindow(); }
    AppContext& context() { return program_->context(); }

    // Shows the main window and answers the sign-in; true when the start-up went through.
    bool show(bool signIn = true) {
        SignInDialog& dialog = *program_->context().signInDialog;
        QTimer::singleShot(0, &window(), [&dialog, signIn] {
            if (!signIn) {
                dialog.cancelClicked();
                return;
            }
            dialog.userEdit->setText(QStringLiteral("admin"));
            dialog.passwordEdit->setText(QStringLiteral("demo"));
            dialog.signInClicked();
        });
        window().show();
        return program_->state().CurrentEmployeeId != 0;
    }

    // The window's frame as the window manager drew it, once it has drawn one.
    QRect frame() {
        QWindow* handle = window().windowHandle();
        return handle ? handle->frameGeometry() : QRect();
    }

    bool framed() {
        QWindow* handle = window().windowHandle();
        return handle && handle->isExposed() && !handle->frameMargins().isNull();
    }

    void close() { window().quitAction->trigger(); }

private:
    platform::FakeClock clock_{QDateTime(QDate(2026, 12, 30), QTime(9, 0))};
    platform::FakeShell shell_;
    platform::FakeAutostart autostart_;
    std::unique_ptr<Program> program_;
};

// A property of the window as the X server holds it, in xprop's words.
QString windowProperty(const QWidget& window, const QString& property) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window.winId()), property});
    if (!xprop.waitForFinished(5000))
        return {};
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

// What the window manager holds for a window: "Normal" or "Iconic" (ICCCM WM_STATE).
QString windowManagerState(const QWidget& window) {
    const QString out = windowProperty(window, QStringLiteral("WM_STATE"));
    for (const QString& state : {QStringLiteral("Iconic"), QStringLiteral("Normal")})
        if (out.contains(QStringLiteral("window state: ") + state))
            return state;
    return {};
}

bool onAScreen(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(frame))
            return true;
    return false;
}

QRect storedRect(const StoredPlace& values) {
    return {values.at(UserValue::Left), values.at(UserValue::Top), values.at(UserValue::Width),
            values.at(UserValue::Height)};
}

} // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs X11 with a window manager: run through with-window-manager.sh");
        ui::TaskDialog::setTestMode(true);
    }

    void init() { QVERIFY(office_.officeCreated()); }

    void fiveStartsKeepThePlace_data() {
        QTest::addColumn<StoredPlace>("stored");
        QTest::addColumn<QRect>("expected"); // the frame; an empty size means the designed one
        QTest::newRow("a new workstation") << StoredPlace{} << QRect(10, 10, 0, 0);
        QTest::newRow("moved and resized") << StoredPlace{{UserValue::Left, 500},
                                                          {UserValue::Top, 300},
                                                          {UserValue::Width, 420},
                                                          {UserValue::Height, 310}}
                                           << QRect(500, 300, 420, 310);
        QTest::newRow("off every screen") << StoredPlace{{UserValue::Left, 3000},
                                                         {UserValue::Top, -900},
                                                         {UserValue::Width, 420},
                                                         {UserValue::Height, 310}}
                                          << QRect(10, 10, 420, 310);
    }

    void fiveStartsKeepThePlace() {
        QFETCH(StoredPlace, stored);
        QFETCH(QRect, expected);
        platform::FakeSettingsStore settings;
        settings.userIntegers = stored;
        StoredPlace first;
        for (int round = 1; round <= 5; ++round) {
            Start start(office_.office, settings);
            QVERIFY(start.show());
            QTRY_VERIFY(start.framed());
            if (round == 1) {
                QTRY_COMPARE(start.frame().topLeft(), expected.topLeft());
                if (expected.size().isEmpty())
                    QCOMPARE(start.window().width(), 204);
                else
                    QTRY_COMPARE(start.frame().size(), expected.size());
            } else {
                // From the second start on the window comes back where the first one left it.
                QTRY_COMPARE(start.frame(), storedRect(first));
            }
            QVERIFY2(onAScreen(start.frame()), qPrintable(QStringLiteral("round %1").arg(round)));
            start.close();
            QCOMPARE(settings.userIntegers.size(), std::size_t{4});
            if (round == 1)
                first = settings.userIntegers;
            QCOMPARE(storedRect(settings.userIntegers), storedRect(first));
        }
        QCOMPARE(storedRect(first).topLeft(), expected.topLeft());
    }

    void minStartsMinimized() {
        platform::FakeSettingsStore settings;
        Start start(office_.office, settings, {QStringLiteral("tavorin"), QStringLiteral("/min")});
        QVERIFY(start.show());
        QTRY_COMPARE(windowManagerState(start.window()), QStringLiteral("Iconic"));
        QVERIFY(start.window().isMinimized());
        // Without the argument the same start is a normal window.
        start.close();
        Start normal(office_.office, settings);
        QVERIFY(normal.show());
        QTRY_COMPARE(windowManagerState(normal.window()), QStringLiteral("Normal"));
        QVERIFY(!normal.window().isMinimized());
        normal.close();
    }

    // With a tray, "/min" starts in it: the window never appears until "Fenster öffnen", which
    // brings it up framed at its stored place; closing keeps that place.
    void minStartsInTheTrayWhereThereIsOne() {
        platform::FakeSettingsStore settings;
        const StoredPlace stored{{UserValue::Left, 400},
                                 {UserValue::Top, 250},
                                 {UserValue::Width, 300},
                                 {UserValue::Height, 420}};
        settings.userIntegers = stored;
        Start start(office_.office, settings, {QStringLiteral("tavorin"), QStringLiteral("/min")});
        start.window().setSystemTrayAvailability([] { return true; });
        QVERIFY(start.show());
        QTest::qWait(300);
        QVERIFY(!start.window().isVisible());
        QVERIFY(start.window().openWindowAction->isVisible());
        // Never mapped, so the window manager holds no state for it.
        QVERIFY(windowManagerState(start.window()).isEmpty());
        start.window().openWindowAction->trigger();
        QTRY_VERIFY(start.framed());
        QTRY_COMPARE(windowManagerState(start.window()), QStringLiteral("Normal"));
        QTRY_COMPARE(start.frame(), storedRect(stored));
        QVERIFY(!start.window().openWindowAction->isVisible());
        start.close();
        QCOMPARE(storedRect(settings.userIntegers), storedRect(stored));
    }

    void aCancelledSignInLeavesTheStoredPlace() {
        platform::FakeSettingsStore settings;
        const StoredPlace stored{{UserValue::Left, 300},
                                 {UserValue::Top, 200},
                                 {UserValue::Width, 250},
                                 {UserValue::Height, 180}};
        settings.userIntegers = stored;
        Start start(office_.office, settings);
        QSignalSpy closed(&start.window(), &MainWindow::closed);
        QVERIFY(!start.show(false));
        QCOMPARE(closed.size(), 1);
        QCOMPARE(settings.userIntegers, stored);
    }

    // A dialog without a close box asks the window manager for none (nor for minimize). Escape
    // leaves "Passwort ändern" and "Info" open, whose buttons are their only ways out; in the
    // personal settings it is "A&bbrechen".
    void dialogsOfferOnlyTheirWaysOut_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("escapeCloses");
        QTest::newRow("Passwort ändern") << QStringLiteral("Form12") << false;
        QTest::newRow("Info") << QStringLiteral("Form13") << false;
        QTest::newRow("persönliche Einstellungen") << QStringLiteral("Form6") << true;
        QTest::newRow("Nachrichten:") << QStringLiteral("Form11") << true;
    }

    void dialogsOfferOnlyTheirWaysOut() {
        QFETCH(QString, dialog);
        QFETCH(bool, escapeCloses);
        platform::FakeSettingsStore settings;
        Start start(office_.office, settings);
        QVERIFY(start.show());
        QTRY_VERIFY(start.framed());
        QString actions;
        QString hints;
        bool openAfterEscape = false;
        bool looked = false;
        apptest::whenShown([dialog] { return apptest::visibleNamed(dialog); },
                           [&](QWidget* shown) {
                               actions = windowProperty(*shown,
                                                        QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
                               hints = windowProperty(*shown, QStringLiteral("_MOTIF_WM_HINTS"));
                               QTest::keyClick(shown, Qt::Key_Escape);
                               QCoreApplication::processEvents();
                               openAfterEscape = shown->isVisible();
                               if (openAfterEscape)
                                   qobject_cast<QDialog*>(shown)->reject();
                               looked = true;
                           });
        AppContext& context = start.context();
        if (dialog == u"Form12")
            context.dialogs.passwordChange();
        else if (dialog == u"Form13")
            context.dialogs.about();
        else if (dialog == u"Form6")
            context.dialogs.personalSettings();
        else
            context.messages->showMessages();
        QVERIFY(looked);
        QVERIFY2(actions.contains(u"_NET_WM_ACTION_MOVE"), qPrintable(actions));
        // The window asks for moving alone: no close box, no minimize or maximize button (the
        // Motif hints' flags 3, functions 4). Window managers such as KWin, Mutter and xfwm4 then
        // leave the buttons off; openbox by design keeps close and minimize whatever a window
        // asks, so its allowed actions are not what is checked here.
        QVERIFY2(hints.contains(u"= 0x3, 0x4, "), qPrintable(hints));
        QCOMPARE(openAfterEscape, !escapeCloses);
        start.close();
    }

private:
    struct DemoOffice {
        apptest::OfficeFolder office;
        bool created = tool::createDemoOffice(office.file().toStdString(), tool::localNow()).isOk();
        bool officeCreated() const { return created; }
    };
    DemoOffice office_;
};

TAVORIN_QTEST_MAIN(WindowManagerTest)

#include "window_manager_test.moc"
