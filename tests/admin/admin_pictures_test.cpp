// Not a check but pictures for a person to look at: the four administration dialogs on a demo
// office in a few styles, the status type editor with its palette open, written to the folder
// named by TAVORIN_ADMIN_PICTURES. Without it the class skips.

#include "admin/employee_directory.h"
#include "admin/employee_editor.h"
#include "admin/status_type_editor.h"
#include "admin/status_type_list.h"
#include "tests/admin/admin_test_support.h"
#include "ui/app_styler.h"
#include "ui/color_picker.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QtTest>

// Turns the dialogs into PNG files, one full set for each style number. For each row, render()
// applies the style, builds its own demo office with the dialogs on it, brings a shared dataset to
// the wanted row, shows a dialog and passes it to save(). The editors get their picture only after
// the dataset is in edit mode and prepare() has filled them. The checks cover the steps, such as
// finding the status row and writing the image, not what the pictures look like.
class AdminPicturesTest : public QObject {
    Q_OBJECT

    static void save(QWidget* window, const QString& path, QWidget* popup = nullptr) {
        QImage image = window->grab().toImage();
        // grab() draws a widget with its children, so a popup that is a window of its own has to
        // be drawn in separately.
        if (popup) {
            // Both corners go through global coordinates because the two windows share no parent
            // to measure from: a window at (100,100) and a popup at (150,320) give (50,220).
            const QPoint at = popup->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint());
            // Large enough for both: a 300x200 window with a 120x90 popup at (50,220) needs
            // 300x310.
            QImage canvas(QSize(std::max(image.width(), at.x() + popup->width()),
                                std::max(image.height(), at.y() + popup->height())),
                          QImage::Format_ARGB32);
            // A new QImage starts with undefined pixels, and the area beside the popup is painted
            // by neither picture.
            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            painter.drawImage(0, 0, image);
            painter.drawImage(at, popup->grab().toImage());
            painter.end();
            image = canvas;
        }
        // A failure here returns from save() only; the row counts as failed, but render() goes on
        // to the next picture.
        QVERIFY(image.save(path));
    }

private slots:
    void render_data() {
        QTest::addColumn<int>("styleNumber");
        for (const int number : {15, 13, 4})
            QTest::addRow("style %d", number) << number;
    }

    void render() {
        QFETCH(int, styleNumber);
        const QString folder = qEnvironmentVariable("TAVORIN_ADMIN_PICTURES");
        if (folder.isEmpty())
            QSKIP("TAVORIN_ADMIN_PICTURES names no folder");
        QDir().mkpath(folder);
        // arg() works on the literal alone, so a percent sign in the folder name stays untouched.
        // Folder /tmp/p and style 13 give /tmp/p/admin-13-directory.png.
        const QString prefix = folder + QStringLiteral("/admin-%1-").arg(styleNumber);
        ui::AppStyler styler;
        styler.apply(styleNumber);
        admintest::answerDialogsAutomatically();
        admintest::Office office;
        office.state.CurrentEmployeeId = 1; // the administrator, who may tick "Administrator"
        tavorin::EmployeeEditor editor(office.context);
        tavorin::EmployeeDirectory directory(office.context);
        tavorin::StatusTypeEditor statusEditor(office.context);
        tavorin::StatusTypeList statusList(office.context);
        office.context.employeeEditor = &editor;
        office.context.statusTypeEditor = &statusEditor;

        auto& employees = *office.dm().qry_MAAbfrage;
        employees.open();
        directory.show();
        // Rows count from 0, so this is the second employee, who is no administrator. The editor
        // pictures below use the same row, which is why the click on the administrator box ticks
        // it.
        employees.moveTo(1);
        save(&directory, prefix + QStringLiteral("directory.png"));
        directory.hide();

        employees.edit();
        editor.prepare(tavorin::admin::EditorMode::Edit);
        editor.show();
        editor.newPasswordEdit->setText(QStringLiteral("geheim"));
        save(&editor, prefix + QStringLiteral("editor.png"));
        editor.administratorBox->click();
        save(&editor, prefix + QStringLiteral("editor-admin.png"));
        editor.cancelClicked();

        auto& stati = *office.dm().tbl_Stati;
        stati.open();
        statusList.show();
        save(&statusList, prefix + QStringLiteral("status-list.png"));
        statusList.hide();

        QVERIFY(admintest::moveToId(stati, 3));
        stati.edit();
        // The low byte is red, then green, then blue: the range runs from yellow (255, 255, 0) to
        // orange (255, 128, 0).
        statusEditor.prepare(QStringLiteral("Urlaub"), 0x0000FFFF, 0x000080FF);
        statusEditor.show();
        save(&statusEditor, prefix + QStringLiteral("status-editor.png"));
        statusEditor.fromColourPicker->showPopup();
        // The palette has to be open at this point, since save() takes its position and its
        // picture from the live popup.
        save(&statusEditor, prefix + QStringLiteral("status-editor-palette.png"),
             statusEditor.fromColourPicker->popup());
        statusEditor.fromColourPicker->hidePopup();
        statusEditor.cancelClicked();
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output must be included after it for
// the program to link.
QTEST_MAIN(AdminPicturesTest)
#include "admin_pictures_test.moc"
