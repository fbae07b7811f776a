// Pictures of every window on a desktop with a window manager, with Qt's German texts, for the
// README and for checking by eye that every text is whole:
//   TAVORIN_DESKTOP_PICTURES=/some/folder
//   tests/support/with-window-manager.sh build/tests/app/app_desktop_pictures_tests
// Without the variable the class skips.

#include "admin/employee_directory.h"
#include "admin/employee_editor.h"
#include "admin/status_type_editor.h"
#include "admin/status_type_list.h"
#include "app/database_location.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/qt_translations.h"
#include "auth/sign_in_dialog.h"
#include "core/app_context.h"
#include "tests/app/app_test_support.h"
#include "tests/app/desktop_support.h"
#include "tests/support/fake_autostart.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_settings.h"
#include "tests/support/fake_shell.h"
#include "tests/support/qt_test_main.h"
#include "tools/tavorin-db/office_file.h"
#include "ui/color_picker.h"
#include "ui/glow_button.h"
#include "ui/panel_styler.h"
#include "ui/task_dialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

using namespace tavorin;
using platform::UserValue;

namespace {

// Only builds the lookup. whenShown calls it again on every tick of its poll, so the dialog need
// not exist yet. The lambda keeps the bare pointer, so `name` must outlive the wait, as a string
// literal does.
std::function<QWidget*()> modal(const char* name) {
    return [name] { return apptest::visibleNamed(QString::fromLatin1(name)); };
}

// For dialogs looked up by class instead of object name. The first visible match wins, so only one
// window of that class should be up at a time.
template <typename Window> QWidget* visibleOfType() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && qobject_cast<Window*>(window))
            return window;
    return nullptr;
}

// The window with the frame the window manager gave it, and a little of the desktop around it.
bool savePicture(QWidget* window, const QString& name) {
    // frameGeometry() includes the title bar and borders, which geometry() would leave out. A
    // frame of 300 x 200 at (20, 20) is grabbed as 308 x 208 at (16, 16).
    const QRect frame = window->frameGeometry().adjusted(-4, -4, 4, 4);
    // Window id 0 stands for the whole screen, so the pixels are taken as displayed, including
    // anything that lies over the window.
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(
        0, frame.x(), frame.y(), frame.width(), frame.height());
    // The folder must exist already: saving does not create it and returns false instead. The
    // suffix selects the format.
    return picture.save(qEnvironmentVariable("TAVORIN_DESKTOP_PICTURES") + u'/' + name +
                        QStringLiteral(".png"));
}

void pictureThenReject(QWidget* dialog, const QString& name) {
    QVERIFY2(savePicture(dialog, name), qPrintable(name));
    // reject() ends the dialog's own event loop, which lets the blocked call that opened it
    // return.
    if (auto* modal = qobject_cast<QDialog*>(dialog))
        modal->reject();
    else
        dialog->close();
}

} // namespace

// Pictures of every window on a desktop with a window manager, with Qt's German texts:
//   TAVORIN_DESKTOP_PICTURES=/some/folder with-window-manager.sh app_window_manager_tests
//   DesktopPictures
class DesktopPictures : public QObject {
    Q_OBJECT

private slots:
    // One signed-in program runs through all the windows. Each step registers its whenShown
    // callback first and then makes the call that opens the dialog, because that call returns only
    // after the callback has dismissed it.
    void everyWindow() {
        if (qEnvironmentVariable("TAVORIN_DESKTOP_PICTURES").isEmpty())
            QSKIP("set TAVORIN_DESKTOP_PICTURES to a folder to take the pictures");
        // Dates and sizes as a German desktop shows them.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Done before any window exists, so that texts fetched while windows are being built are
        // German already.
        installQtGermanTexts(*qApp);
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), ui::tahomaStandIns());
        // Declared before the program, like the fakes below, so that it is destroyed after it: the
        // program holds pointers to the fakes and works on the file in this folder.
        apptest::OfficeFolder office;
        QVERIFY(tool::createDemoOffice(office.file().toStdString(), tool::localNow()).isOk());
        platform::FakeSettingsStore settings;
        settings.databaseFolder = office.folder();
        settings.userIntegers = {{UserValue::Left, 20}, {UserValue::Top, 20}};
        // The demo rows are made for the present time too, so the program's day agrees with
        // theirs.
        platform::FakeClock clock{QDateTime::currentDateTime()};
        platform::FakeShell shell;
        platform::FakeAutostart autostart;
        Program program(PlatformServices{&settings, &clock, &shell, &autostart,
                                         QStringList{QStringLiteral("tavorin")}});
        program.createWindows();
        AppContext& context = program.context();
        SignInDialog& signIn = *context.signInDialog;
        // Registered before window.show(), which brings up the sign-in dialog and does not return
        // until it has ended.
        apptest::whenShown(
            [&signIn]() -> QWidget* { return signIn.isVisible() ? &signIn : nullptr; },
            [&signIn](QWidget*) {
                QTest::keyClicks(signIn.userEdit, QStringLiteral("admin"));
                QTest::keyClicks(signIn.passwordEdit, QStringLiteral("demo"));
                // The picture comes from the screen, so the typed text needs a moment of event
                // loop to be painted.
                QTest::qWait(100);
                QVERIFY(savePicture(&signIn, QStringLiteral("sign-in")));
                signIn.signInClicked();
            });
        MainWindow& window = program.mainWindow();
        window.show();
        QVERIFY(program.state().CurrentEmployeeId != 0);
        // No modal dialog runs an event loop here, so the test spins one itself until the callback
        // sets this flag. Ten seconds cover the wait for a frame, at most 3 s once the window is
        // exposed, and the 400 ms pause after it.
        bool done = false;
        apptest::whenShown([&window] { return &window; },
                           [&done](QWidget* shown) {
                               QVERIFY(savePicture(shown, QStringLiteral("main-window")));
                               done = true;
                           });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);

        // Registers the picture and the dismissal only; the statement after each use opens the
        // dialog. The name must equal the dialog's object name exactly, or nothing would dismiss
        // it and the opening call would stay blocked.
        const auto simple = [&](const char* name, const char* picture) {
            apptest::whenShown(modal(name), [picture](QWidget* dialog) {
                pictureThenReject(dialog, QString::fromLatin1(picture));
            });
        };

        simple("TForm5", "team-selection");
        context.board->teamSelection();
        simple("Form6", "settings");
        context.dialogs.personalSettings();
        simple("Form12", "password-change");
        context.dialogs.passwordChange();
        simple("Form13", "about");
        context.dialogs.about();
        simple("Form11", "message-list");
        context.messages->showMessages();
        // The new message goes to the selected employee, set directly here because nobody clicks a
        // panel on the board.
        program.state().SelectedEmployeeId = 2;
        simple("Form10", "message-new");
        context.messages->writeMessage();

        // The directory, from it the editor, and in the editor an edit field's own menu.
        apptest::whenShown(modal("Form7"), [&context](QWidget* directory) {
            QVERIFY(savePicture(directory, QStringLiteral("employee-directory")));
            // Registered while the directory is still open: editClicked() below runs the editor
            // inside this callback, one event loop within another.
            apptest::whenShown(modal("Form4"), [&context](QWidget* editor) {
                QVERIFY(savePicture(editor, QStringLiteral("employee-editor")));
                QLineEdit* edit = context.employeeEditor->lastNameEdit;
                edit->setFocus();
                edit->selectAll();
                // A popup gets no frame from the window manager, so whenShown does not wait for
                // one here.
                apptest::whenShown(
                    [] { return QApplication::activePopupWidget(); },
                    [editor](QWidget* menu) {
                        // The edit field and its menu together.
                        const QRect both = editor->frameGeometry().united(menu->frameGeometry());
                        const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(
                            0, both.x(), both.y(), both.width(), both.height());
                        QVERIFY(picture.save(qEnvironmentVariable("TAVORIN_DESKTOP_PICTURES") +
                                             QStringLiteral("/edit-context-menu.png")));
                        menu->close();
                        // The delay lets the menu finish closing before its editor goes. With the
                        // editor as context object, the call is dropped should the editor be
                        // destroyed sooner.
                        QTimer::singleShot(100, editor,
                                           [editor] { qobject_cast<QDialog*>(editor)->reject(); });
                    });
                QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 10),
                                        edit->mapToGlobal(QPoint(20, 10)));
                // Delivered synchronously, so the event may live on the stack.
                QCoreApplication::sendEvent(edit, &event);
            });
            context.employeeDirectory->editClicked();
            // Reached once the editor has been rejected, so the dialogs end from the inside out.
            qobject_cast<QDialog*>(directory)->reject();
        });
        // Starts the chain registered above and returns when the directory is dismissed.
        context.dialogs.employeeDirectory();

        // The status types, the editor and its colour dialog behind "Weitere Farben".
        apptest::whenShown(modal("Form8"), [&context](QWidget* list) {
            QVERIFY(savePicture(list, QStringLiteral("status-types")));
            apptest::whenShown(modal("Form9"), [&context](QWidget* editor) {
                QVERIFY(savePicture(editor, QStringLiteral("status-type-editor")));
                apptest::whenShown(visibleOfType<QColorDialog>, [editor](QWidget* colours) {
                    pictureThenReject(colours, QStringLiteral("colour-dialog"));
                    // The colour dialog is dismissed first; the editor follows from a later turn
                    // of the event loop.
                    QTimer::singleShot(100, editor,
                                       [editor] { qobject_cast<QDialog*>(editor)->reject(); });
                });
                ui::ColorPicker* picker = context.statusTypeEditor->fromColourPicker;
                // The button for further colours sits in the picker's popup, so the popup is
                // opened before it is clicked.
                picker->showPopup();
                picker->popup()->findChild<QToolButton*>(QStringLiteral("moreColors"))->click();
            });
            context.statusTypeList->editClicked();
            qobject_cast<QDialog*>(list)->reject();
        });
        context.dialogs.statusTypes();

        apptest::whenShown(visibleOfType<QFileDialog>, [](QWidget* dialog) {
            pictureThenReject(dialog, QStringLiteral("file-dialog"));
        });
        DatabaseFileDialog::choose(&window, office.folder());

        apptest::whenShown(modal("LocationDialog"), [](QWidget* dialog) {
            pictureThenReject(dialog, QStringLiteral("database-location"));
        });
        // A server URI in place of a folder, to picture the dialog with a PostgreSQL location. The
        // choice is discarded, as the dialog is rejected.
        DatabaseLocationDialog::choose(&window,
                                       QStringLiteral("postgresql://server/tavorin?user=tavorin"));

        apptest::whenShown(modal("TaskDialog"), [](QWidget* dialog) {
            pictureThenReject(dialog, QStringLiteral("task-dialog"));
        });
        // Three lines joined by \r\n, with umlauts, show whether a longer text is whole.
        ui::TaskDialog::show(&window, QStringLiteral("Datenbankfehler:"),
                             QStringLiteral("Datenbankpfad stimmt nicht!\r\nBitte Datenbank "
                                            "auswählen.\r\n(Datenbankpfad ist nur als "
                                            "Administrator änderbar!)"),
                             ui::TaskDialog::Icon::Error);
        window.close();
    }
};

TAVORIN_QTEST_MAIN(DesktopPictures)

#include "desktop_pictures_test.moc"
