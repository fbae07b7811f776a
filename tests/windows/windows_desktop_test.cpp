// The program on a Windows desktop (Wine's, on the virtual display of test.sh --windows) with the
// real platform parts: the registry, the Run key, the shell, and the window messages that only
// Windows sends (WM_SYSCOMMAND, WM_EXITSIZEMOVE). Registry values are also read back with reg.exe,
// so that the test does not take our own reader's word for what was written.

#include "app/error_report.h"
#include "app/main_window.h"
#include "app/program.h"
#include "auth/sign_in_dialog.h"
#include "board/board_rules.h"
#include "core/app_context.h"
#include "core/owned_components.h"
#include "platform/autostart.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "tests/app/app_test_support.h"
#include "tools/tavorin-db/office_file.h"
#include "ui/glow_button.h"
#include "ui/styled_panel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <qt_windows.h>

#include <memory>

using namespace tavorin;

namespace {

const auto kProgramKey = QStringLiteral("SOFTWARE\\Orlandis\\Tavorin");
const auto kRunKey = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// What `reg query KEY /v VALUE` prints for the value: its type and data, or nothing when the
// value is missing.
struct RegistryValue {
    QString type;
    QString data;
};

std::optional<RegistryValue> regQuery(const QString& key, const QString& value) {
    QProcess reg;
    reg.start(QStringLiteral("reg"), {QStringLiteral("query"), key, QStringLiteral("/v"), value});
    if (!reg.waitForFinished(30000) || reg.exitCode() != 0)
        return std::nullopt;
    // "    Top    REG_DWORD    0x50"
    for (const QString& line : QString::fromLocal8Bit(reg.readAllStandardOutput()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(value + u' ') && !trimmed.startsWith(value + u'\t'))
            continue;
        const qsizetype typeStart = trimmed.indexOf(QStringLiteral("REG_"));
        if (typeStart < 0)
            continue;
        const qsizetype typeEnd = trimmed.indexOf(u' ', typeStart);
        RegistryValue found;
        found.type = trimmed.mid(typeStart, typeEnd - typeStart);
        found.data = typeEnd < 0 ? QString() : trimmed.mid(typeEnd).trimmed();
        return found;
    }
    return std::nullopt;
}

bool regRun(const QStringList& arguments) {
    QProcess reg;
    reg.start(QStringLiteral("reg"), arguments);
    return reg.waitForFinished(30000) && reg.exitCode() == 0;
}

void regDelete(const QString& key) {
    regRun({QStringLiteral("delete"), key, QStringLiteral("/f")});
}

QString dword(int number) {
    return QStringLiteral("0x%1").arg(number, 0, 16);
}

HWND handleOf(QWidget& window) {
    return reinterpret_cast<HWND>(window.winId());
}

// One program with the real platform parts on a demo office whose folder is the machine-wide
// DBPath, as an installed workstation has it.
struct Workstation {
    apptest::OfficeFolder office;
    platform::RegistrySettingsStore settings;
    platform::SystemClock clock;
    platform::DesktopShell shell;
    platform::SystemAutostart autostart{QCoreApplication::applicationFilePath()};
    std::unique_ptr<Program> program;
    bool officeCreated = false;

    explicit Workstation(QStringList arguments = {QStringLiteral("tavorin")}) {
        officeCreated =
            tool::createDemoOffice(office.file().toStdString(), tool::localNow()).isOk();
        if (!settings.writeDatabaseFolder(office.chosenFolder()))
            officeCreated = false;
        program = std::make_unique<Program>(
            PlatformServices{&settings, &clock, &shell, &autostart, std::move(arguments)});
        program->createWindows();
    }

    MainWindow& window() { return program->mainWindow(); }
    RuntimeState& state() { return program->state(); }

    bool signIn() {
        if (!officeCreated)
            return false;
        SignInDialog& dialog = *program->context().signInDialog;
        QTimer::singleShot(0, &window(), [&dialog] {
            dialog.userEdit->setText(QStringLiteral("admin"));
            dialog.passwordEdit->setText(QStringLiteral("demo"));
            QTest::mouseClick(dialog.signInButton, Qt::LeftButton);
        });
        window().show();
        return state().CurrentEmployeeId != 0 && QTest::qWaitForWindowExposed(&window());
    }
};

// The help file's association: "open" on a .chm starts this test program again, which writes
// the file it was given into `record` and ends (see main()).
const char* const kRecordOpenedFlag = "--record-opened";

QString openedRecord() {
    return QDir::tempPath() + QStringLiteral("/tavorin-opened.txt");
}

} // namespace

class WindowsDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        regDelete(QStringLiteral("HKCU\\") + kProgramKey);
        regDelete(QStringLiteral("HKLM\\") + kProgramKey);
        regRun({QStringLiteral("delete"), kRunKey, QStringLiteral("/v"), QStringLiteral("Tavorin"),
                QStringLiteral("/f")});
    }

    void theDatabaseFolderIsAMachineWideString() {
        platform::RegistrySettingsStore store;
        QCOMPARE(store.readDatabaseFolder(), QString());
        const QString folder = QStringLiteral("Z:\\srv\\Buero Tavorin\\");
        QVERIFY(store.writeDatabaseFolder(folder));
        const auto stored = regQuery(QStringLiteral("HKLM\\") + kProgramKey, "DBPath");
        QVERIFY(stored);
        QCOMPARE(stored->type, QStringLiteral("REG_SZ"));
        QCOMPARE(stored->data, folder);
        QCOMPARE(store.readDatabaseFolder(), folder);
        // Not the user's key: a per-user value of that name does not count.
        QVERIFY(!regQuery(QStringLiteral("HKCU\\") + kProgramKey, "DBPath"));

        // Written by someone else as a number, it is no folder.
        QVERIFY(regRun({QStringLiteral("add"), QStringLiteral("HKLM\\") + kProgramKey,
                        QStringLiteral("/v"), QStringLiteral("DBPath"), QStringLiteral("/t"),
                        QStringLiteral("REG_DWORD"), QStringLiteral("/d"), QStringLiteral("5"),
                        QStringLiteral("/f")}));
        QCOMPARE(store.readDatabaseFolder(), QString());
    }

    // The values are the outer rectangle, frame included, and a start and a close leave them as
    // they are.
    void geometryIsStoredAndRestoredAsUserDwords() {
        QRect outer;
        {
            Workstation first;
            QVERIFY(first.signIn());
            // No per-user key yet: the designed place.
            QCOMPARE(first.window().pos(), QPoint(10, 10));
            first.window().move(120, 80);
            first.window().resize(320, 240);
            QTRY_COMPARE(first.window().frameGeometry().topLeft(), QPoint(120, 80));
            outer = first.window().frameGeometry();
            // The caption at least; Wine on a window manager may give the frame no sides.
            QVERIFY(outer.width() >= 320 && outer.height() > 240);
            first.window().close();
        }
        const QString key = QStringLiteral("HKCU\\") + kProgramKey;
        for (const auto& [name, number] : {std::pair{"Top", outer.top()},
                                           {"Left", outer.left()},
                                           {"Width", outer.width()},
                                           {"Height", outer.height()}}) {
            const auto stored = regQuery(key, QString::fromLatin1(name));
            QVERIFY2(stored, name);
            QCOMPARE(stored->type, QStringLiteral("REG_DWORD"));
            QCOMPARE(stored->data, dword(number));
        }
        {
            Workstation again;
            QVERIFY(again.signIn());
            QTRY_COMPARE(again.window().frameGeometry(), outer);
            again.window().close();
        }
        for (const auto& [name, number] : {std::pair{"Top", outer.top()},
                                           {"Left", outer.left()},
                                           {"Width", outer.width()},
                                           {"Height", outer.height()}})
            QCOMPARE(regQuery(key, QString::fromLatin1(name))->data, dword(number));

        // A value of the wrong type counts as missing; the others are taken.
        QVERIFY(regRun({QStringLiteral("add"), key, QStringLiteral("/v"), QStringLiteral("Top"),
                        QStringLiteral("/t"), QStringLiteral("REG_SZ"), QStringLiteral("/d"),
                        QStringLiteral("300"), QStringLiteral("/f")}));
        Workstation second;
        QVERIFY(second.signIn());
        QTRY_COMPARE(second.window().frameGeometry(), QRect(QPoint(120, 10), outer.size()));
    }

    void theStyleIsAUserDword() {
        platform::RegistrySettingsStore store;
        QCOMPARE(platform::readStyle(store), 15);
        store.writeUserInteger(platform::UserValue::Style, 9);
        const auto stored = regQuery(QStringLiteral("HKCU\\") + kProgramKey, "Style");
        QVERIFY(stored);
        QCOMPARE(stored->type, QStringLiteral("REG_DWORD"));
        QCOMPARE(stored->data, dword(9));
        QCOMPARE(platform::readStyle(store), 9);
    }

    void theRunValueStartsTheProgramQuoted() {
        platform::SystemAutostart autostart(QCoreApplication::applicationFilePath());
        const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
        QVERIFY(autostart.enable(false));
        auto stored = regQuery(kRunKey, "Tavorin");
        QVERIFY(stored);
        QCOMPARE(stored->type, QStringLiteral("REG_SZ"));
        QCOMPARE(stored->data, u'"' + program + u'"');
        QCOMPARE(autostart.state(), (platform::AutostartState{true, false}));

        QVERIFY(autostart.enable(true));
        stored = regQuery(kRunKey, "Tavorin");
        QVERIFY(stored);
        QCOMPARE(stored->data, u'"' + program + QStringLiteral("\" /min"));
        QCOMPARE(autostart.state(), (platform::AutostartState{true, true}));

        QVERIFY(autostart.disable());
        QVERIFY(!regQuery(kRunKey, "Tavorin"));
        QVERIFY(autostart.disable()); // nothing to delete is no failure
    }

    void slashMinStartsInTheTrayElseMinimized_data() {
        QTest::addColumn<bool>("tray");
        QTest::newRow("the desktop's tray") << true;
        QTest::newRow("no tray") << false;
    }

    void slashMinStartsInTheTrayElseMinimized() {
        QFETCH(bool, tray);
        Workstation workstation({QStringLiteral("tavorin"), QStringLiteral("/min")});
        QVERIFY(workstation.officeCreated);
        MainWindow& window = workstation.window();
        // Windows always has a tray; a desktop without one is only pretended.
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        if (!tray)
            window.setSystemTrayAvailability([] { return false; });
        SignInDialog& dialog = *workstation.program->context().signInDialog;
        QTimer::singleShot(0, &window, [&dialog] {
            dialog.userEdit->setText(QStringLiteral("admin"));
            dialog.passwordEdit->setText(QStringLiteral("demo"));
            QTest::mouseClick(dialog.signInButton, Qt::LeftButton);
        });
        window.show();
        QVERIFY(workstation.state().CurrentEmployeeId != 0);
        const HWND handle = handleOf(window);
        if (!tray) {
            // Minimized, not hidden: the taskbar button stays, "Fenster öffnen" does not appear.
            QTRY_VERIFY(IsIconic(handle));
            QVERIFY(IsWindowVisible(handle));
            QVERIFY(!window.openWindowAction->isVisible());
            return;
        }
        // In the tray, as a minimize puts it there: no taskbar button until "Fenster öffnen".
        QVERIFY(window.trayIcon->isVisible());
        QTest::qWait(300);
        QVERIFY(!IsWindowVisible(handle));
        QVERIFY(!IsIconic(handle));
        QVERIFY(window.openWindowAction->isVisible());
        window.openWindowAction->trigger();
        QTRY_VERIFY(IsWindowVisible(handle));
        QVERIFY(!IsIconic(handle));
        QVERIFY(!window.openWindowAction->isVisible());
    }

    void theMinimizeCommandHidesIntoTheTray_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("SC_MINIMIZE") << int(SC_MINIMIZE);
        // The lowest four bits belong to the system (e.g. from a click on the title bar button).
        QTest::newRow("with the system's bits") << int(SC_MINIMIZE | 0x2);
    }

    void theMinimizeCommandHidesIntoTheTray() {
        QFETCH(int, command);
        Workstation workstation;
        QVERIFY(workstation.signIn());
        MainWindow& window = workstation.window();
        QVERIFY(window.trayIcon->isVisible());
        const HWND handle = handleOf(window);
        SendMessageW(handle, WM_SYSCOMMAND, WPARAM(command), 0);
        QTRY_VERIFY(!IsWindowVisible(handle));
        QVERIFY(!IsIconic(handle));
        QVERIFY(window.openWindowAction->isVisible());
        QVERIFY(window.openWindowSeparator->isVisible());

        window.openWindowAction->trigger();
        QTRY_VERIFY(IsWindowVisible(handle));
        QVERIFY(!IsIconic(handle));
        QVERIFY(!window.openWindowAction->isVisible());

        // Any other system command is the system's: SC_RESTORE leaves the window alone.
        SendMessageW(handle, WM_SYSCOMMAND, SC_RESTORE, 0);
        QVERIFY(IsWindowVisible(handle));
        QVERIFY(!window.openWindowAction->isVisible());
    }

    void onlyTheEndOfAMoveOrResizeRebuildsTheBoard() {
        Workstation workstation;
        QVERIFY(workstation.signIn());
        MainWindow& window = workstation.window();
        const auto namePanel = [&window](int employeeId) {
            return QPointer<ui::StyledPanel>(
                findComponent<ui::StyledPanel>(window.boardArea, board::namePanelName(employeeId)));
        };
        const QPointer<ui::StyledPanel> second = namePanel(3);
        QVERIFY(second);
        const QPoint oneColumn = second->pos();

        // Two columns fit: the resize itself changes nothing, its end rebuilds.
        window.resize(2 * workstation.state().ButtonWidth + 10, window.height());
        QCoreApplication::processEvents();
        QVERIFY(second);
        SendMessageW(handleOf(window), WM_EXITSIZEMOVE, 0, 0);
        QTRY_VERIFY(!second);
        QVERIFY(namePanel(3));
        QVERIFY(namePanel(3)->pos() != oneColumn);

        // The end of a move with the column count unchanged leaves the board as it is.
        const QPointer<ui::StyledPanel> rebuilt = namePanel(3);
        window.move(window.pos() + QPoint(30, 20));
        SendMessageW(handleOf(window), WM_EXITSIZEMOVE, 0, 0);
        QCoreApplication::processEvents();
        QVERIFY(rebuilt);
    }

    void f1OpensTheHelpFileThroughTheShell() {
        // The shell finds the program for .chm in the registry, as on Windows; here it is this
        // test program, which writes down what it was asked to open. Machine-wide (HKCR): Wine's
        // shell does not look at the per-user classes. The viewer's entry comes back at the end.
        const QString classes = QStringLiteral("HKCR\\");
        struct RestoreViewer {
            ~RestoreViewer() {
                regRun({QStringLiteral("add"), QStringLiteral("HKCR\\.chm"), QStringLiteral("/ve"),
                        QStringLiteral("/d"), QStringLiteral("chm.file"), QStringLiteral("/f")});
            }
        } restoreViewer;
        const QString command = u'"' +
                                QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) +
                                QStringLiteral("\" ") + QString::fromLatin1(kRecordOpenedFlag) +
                                QStringLiteral(" \"%1\"");
        QVERIFY(regRun({QStringLiteral("add"), classes + QStringLiteral(".chm"),
                        QStringLiteral("/ve"), QStringLiteral("/d"),
                        QStringLiteral("TavorinTest.Help"), QStringLiteral("/f")}));
        QVERIFY(
            regRun({QStringLiteral("add"),
                    classes + QStringLiteral("TavorinTest.Help\\shell\\open\\command"),
                    QStringLiteral("/ve"), QStringLiteral("/d"), command, QStringLiteral("/f")}));
        QFile::remove(openedRecord());

        Workstation workstation;
        QVERIFY(workstation.signIn());
        const QString help = platform::helpFilePath(workstation.state().ProgramFolder);
        QFile chm(help);
        QVERIFY(chm.open(QIODevice::WriteOnly));
        chm.write("ITSF");
        chm.close();

        workstation.window().activateWindow();
        QTest::keyClick(&workstation.window(), Qt::Key_F1);
        // The record appears whole (QSaveFile), so it can be read once it is there.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(openedRecord()), 20000);
        QFile record(openedRecord());
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(
            QDir::fromNativeSeparators(QString::fromUtf8(record.readAll()).trimmed()).toLower(),
            QDir::fromNativeSeparators(help).toLower());
        QFile::remove(help);
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], kRecordOpenedFlag) == 0) {
        QCoreApplication application(argc, argv);
        QSaveFile record(openedRecord());
        const QStringList arguments = QCoreApplication::arguments();
        if (!record.open(QIODevice::WriteOnly) || record.write(arguments.at(2).toUtf8()) <= 0)
            return 1;
        return record.commit() ? 0 : 1;
    }
    TavorinApplication application(argc, argv);
    WindowsDesktopTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "windows_desktop_test.moc"
