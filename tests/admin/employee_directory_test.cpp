// The employee directory on a demo office: its grid and buttons, deleting with the watch rows
// of colleagues, adding through the editor and cancelling.

#include "admin/dataset_grid.h"
#include "admin/employee_directory.h"
#include "admin/employee_editor.h"
#include "tests/admin/admin_test_support.h"
#include "ui/glow_button.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using tavorin::EmployeeDirectory;
using tavorin::EmployeeEditor;
using ui::TaskDialog;

// Drives the directory and the editor on a fresh demo office in each slot and reads the effects
// back from the shared dataset, from the tables and from the record of task dialogs. Modal windows
// block their caller, so a slot plans its input first, either as a queued answer or as a zero
// timer that fires inside the dialog's event loop, and only then clicks. The usual order is
// office, dialogs, loading the query, choosing the row, acting. Only the task dialogs' test state
// outlives a slot, and init() resets it.
class EmployeeDirectoryTest : public QObject {
    Q_OBJECT

    struct Dialogs {
        // Both windows are entered in the office's context, through which Add and Edit reach the
        // editor. The context keeps bare pointers and the dialogs borrow it, so an Office has to
        // be declared before its Dialogs and is then destroyed after them.
        explicit Dialogs(admintest::Office& office)
            : editor(office.context), directory(office.context) {
            office.context.employeeEditor = &editor;
            office.context.employeeDirectory = &directory;
        }
        EmployeeEditor editor;
        EmployeeDirectory directory;
    };

    // Reloads qry_MAAbfrage with all employees, as the main menu entry does before showing.
    static void loadAllEmployees(admintest::Office& office) {
        // The dataset is shared and may still carry another Select, such as the one that matches
        // no row, so the text is set anew each time. It is closed first because an open result
        // belongs to the old text.
        auto& employees = *office.dm().qry_MAAbfrage;
        employees.close();
        employees.setSql(QStringLiteral("Select * From Mitarbeiter"));
        employees.open();
    }

private slots:
    // QtTest runs init() before each test function and each data row, so the dialog counts checked
    // below start from zero.
    void init() { admintest::answerDialogsAutomatically(); }

    void gridColumns() {
        admintest::Office office;
        // Office opens its connection even when creating the file failed, so this check names the
        // real cause before the grid is blamed.
        QVERIFY(office.created());
        Dialogs dialogs(office);
        loadAllEmployees(office);
        EmployeeDirectory& directory = dialogs.directory;
        QCOMPARE(directory.windowTitle(), QStringLiteral("Mitarbeiterverwaltung:"));
        QCOMPARE(directory.size(), QSize(569, 249));

        // Looked up by object name, which therefore has to stay as it is for this test.
        auto* grid = directory.findChild<tavorin::admin::DataGrid*>(QStringLiteral("DBAdvGrid1"));
        QVERIFY(grid);
        QCOMPARE(grid->geometry(), QRect(4, 4, 457, 237));
        QCOMPARE(grid->verticalHeader()->width(), 20);
        const QAbstractItemModel* model = grid->model();
        struct Column {
            const char* header;
            int width;
            Qt::Alignment alignment;
        };
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
        // Three text columns, then four tick columns, whose state is read further down through the
        // check state role and not as text.
        const Column expected[] = {{"USERID", 64, left},        {"Nachname", 150, left},
                                   {"Vorname", 100, left},      {"AD", 25, Qt::AlignCenter},
                                   {"MV", 25, Qt::AlignCenter}, {"ÜS", 25, Qt::AlignCenter},
                                   {"NV", 25, Qt::AlignCenter}};
        // Checked before the loop, which indexes both the model and the seven expected columns.
        QCOMPARE(model->columnCount(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(model->headerData(i, Qt::Horizontal).toString(),
                     QString::fromUtf8(expected[i].header));
            QCOMPARE(
                model->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                expected[i].alignment);
            QCOMPARE(grid->columnWidth(i), expected[i].width);
        }

        // The demo office's first two employees: the administrator, then a manager of employees
        // who may write messages.
        QCOMPARE(model->rowCount(), 10);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("admin"));
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("Müller"));
        QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("Jürgen"));
        // Writes columns 3 to 6 of a row as one text, x for ticked and - for not, so a single
        // comparison covers all four and a failure shows which one differs.
        const auto checks = [&](int row) {
            QString ticks;
            for (int column = 3; column < 7; ++column)
                ticks += model->index(row, column).data(Qt::CheckStateRole).toInt() == Qt::Checked
                             ? u'x'
                             : u'-';
            return ticks;
        };
        // The grid shows the administrator's further ticks as stored, whereas initialRights()
        // leaves them unticked in the editor.
        QCOMPARE(checks(0), QStringLiteral("x-xx"));
        QCOMPARE(checks(1), QStringLiteral("-x-x"));
        // Read-only: nothing can be ticked or edited in place.
        QVERIFY(!(model->flags(model->index(0, 3)) & Qt::ItemIsUserCheckable));
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    }

    void buttonsOnAnEmptyAndAFilledTable() {
        admintest::Office office;
        Dialogs dialogs(office);
        EmployeeDirectory& directory = dialogs.directory;
        auto& employees = *office.dm().qry_MAAbfrage;
        // No employee has the ID -1, which gives a query that is open but empty, without deleting
        // anyone.
        employees.setSql(QStringLiteral("Select * From Mitarbeiter where ID=-1"));
        employees.open();
        QCOMPARE(employees.recordCount(), 0);
        QVERIFY(directory.addButton->isEnabled());
        QVERIFY(!directory.editButton->isEnabled());
        QVERIFY(!directory.deleteButton->isEnabled());
        // Even when called, Edit and Delete do nothing on no row.
        directory.editClicked();
        directory.deleteClicked();
        // No task dialog means that Delete did not even ask, and the Browse state means that Edit
        // did not start on a missing row.
        QVERIFY(TaskDialog::shownForTesting().isEmpty());
        QCOMPARE(employees.state(), tavorin::db::DatasetState::Browse);

        // Nothing is called on the directory between here and the checks: the buttons have to
        // follow the dataset by themselves when it is reopened.
        loadAllEmployees(office);
        QVERIFY(directory.editButton->isEnabled());
        QVERIFY(directory.deleteButton->isEnabled());
        struct Caption {
            ui::GlowButton* button;
            const char* text;
            QRect geometry;
        };
        // The ampersand marks the Alt key letter, so the four letters H, B, L and C must stay
        // different. The upper three buttons stand 31 pixels apart, 25 of height and 6 of gap.
        const Caption captions[] = {{directory.addButton, "&Hinzufügen", {467, 4, 94, 25}},
                                    {directory.editButton, "&Bearbeiten", {467, 35, 94, 25}},
                                    {directory.deleteButton, "&Löschen", {467, 66, 94, 25}},
                                    {directory.closeButton, "S&chließen", {467, 216, 94, 25}}};
        for (const Caption& c : captions) {
            QCOMPARE(c.button->text(), QString::fromUtf8(c.text));
            QCOMPARE(c.button->geometry(), c.geometry);
        }
    }

    void selectedRowIsTheCurrentRow() {
        admintest::Office office;
        Dialogs dialogs(office);
        loadAllEmployees(office);
        auto& employees = *office.dm().qry_MAAbfrage;
        tavorin::admin::DataGrid* grid = dialogs.directory.dataGrid;
        // The link has to work both ways: selecting in the grid moves the dataset, and moving the
        // dataset moves the selection. If either failed, Edit or Delete could hit a row other than
        // the one highlighted.
        grid->selectRow(4);
        QCOMPARE(employees.currentIndex(), 4);
        employees.moveTo(2);
        QCOMPARE(grid->selectionModel()->currentIndex().row(), 2);
        // The new row replaces the old selection and is not added to it.
        QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
    }

    void deleteAnsweredNoChangesNothing() {
        admintest::Office office;
        Dialogs dialogs(office);
        loadAllEmployees(office);
        auto& employees = *office.dm().qry_MAAbfrage;
        QVERIFY(admintest::moveToId(employees, 2));
        // Counted beforehand and compared afterwards, so the test does not depend on how many
        // boards the demo office puts him on.
        const int watching = office.watchRows(QStringLiteral("AnzeigeMAID=2"));
        // The answer must be waiting before the click, because deleteClicked() asks its question
        // and uses the reply within the same call.
        TaskDialog::queueAnswerForTesting(TaskDialog::Answer::No);
        dialogs.directory.deleteClicked();

        const auto shown = TaskDialog::lastShown();
        QVERIFY(shown);
        QCOMPARE(shown->title, QStringLiteral("Löschen?"));
        QCOMPARE(shown->text,
                 QStringLiteral("Soll der ausgewählte Mitarbeiter wirklich gelöscht werden?"));
        QCOMPARE(shown->icon, TaskDialog::Icon::Question);
        QCOMPARE(shown->buttons, TaskDialog::Buttons::YesNo);
        // recordCount() tells what the open dataset holds, count() reads the table through a query
        // of its own. Both are checked because one could change without the other.
        QCOMPARE(employees.recordCount(), 10);
        QCOMPARE(office.count(QStringLiteral("Select * From Mitarbeiter")), 10);
        QCOMPARE(office.watchRows(QStringLiteral("AnzeigeMAID=2")), watching);
    }

    void deleteAnsweredYesTakesHimOffEveryBoard() {
        admintest::Office office;
        Dialogs dialogs(office);
        loadAllEmployees(office);
        auto& employees = *office.dm().qry_MAAbfrage;
        QVERIFY(admintest::moveToId(employees, 2));
        // MAID names the employee whose board a row belongs to, AnzeigeMAID the colleague shown on
        // it. Deleting employee 2 removes the rows that show him and leaves the rows of his own
        // board.
        const int ownRows = office.watchRows(QStringLiteral("MAID=2"));
        const int messages = office.messages();
        // Both counts must start above zero, or the comparisons after the delete would pass
        // without proving anything.
        QVERIFY(ownRows > 0);
        QVERIFY(office.watchRows(QStringLiteral("AnzeigeMAID=2")) > 0);
        const int others = office.watchRows(QStringLiteral("AnzeigeMAID=3"));

        TaskDialog::queueAnswerForTesting(TaskDialog::Answer::Yes);
        dialogs.directory.deleteClicked();

        QCOMPARE(office.count(QStringLiteral("Select * From Mitarbeiter where ID=2")), 0);
        QCOMPARE(office.count(QStringLiteral("Select * From Mitarbeiter")), 9);
        QCOMPARE(employees.recordCount(), 9);
        // Only rows that show employee 2 may go. His own board, the rows that show employee 3 and
        // the messages keep their earlier counts.
        QCOMPARE(office.watchRows(QStringLiteral("AnzeigeMAID=2")), 0);
        QCOMPARE(office.watchRows(QStringLiteral("MAID=2")), ownRows);
        QCOMPARE(office.watchRows(QStringLiteral("AnzeigeMAID=3")), others);
        QCOMPARE(office.messages(), messages);
        // The statement stays in qry_MAListe after it has run, which shows that the ID of the
        // deleted row was used and not that of the row the query moved to afterwards.
        QCOMPARE(office.dm().qry_MAListe->sql(),
                 QStringLiteral("Delete From MAAnzeige where AnzeigeMAID=2"));
        // The grid shows the row the query moved to.
        QCOMPARE(dialogs.directory.dataGrid->selectionModel()->currentIndex().row(),
                 employees.currentIndex());
    }

    void deleteThatLocksTheOfficeOutIsRefused_data() {
        QTest::addColumn<int>("signedIn");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("secondAdministrator"); // 0: none
        QTest::addColumn<QString>("refusal");         // empty: the question is asked
        // Here the target is both the user's own row and the last administrator; the message about
        // the own row wins. The next row shows that a second administrator does not lift that
        // refusal.
        QTest::newRow("administrator, own row")
            << 1 << 1 << 0 << "Sie können sich nicht selbst löschen!";
        QTest::newRow("administrator, own row with a second")
            << 1 << 1 << 4 << "Sie können sich nicht selbst löschen!";
        QTest::newRow("employee administrator, own row")
            << 2 << 2 << 0 << "Sie können sich nicht selbst löschen!";
        QTest::newRow("employee administrator, the last administrator")
            << 2 << 1 << 0 << "Der letzte Administrator kann nicht gelöscht werden!";
        // With employee 4 promoted there are two administrators, so either may be deleted by
        // someone else: 4 by 1 here, and 1 by 2 in the last row.
        QTest::newRow("administrator, another administrator") << 1 << 4 << 4 << "";
        QTest::newRow("employee administrator, one of two administrators") << 2 << 1 << 4 << "";
    }

    void deleteThatLocksTheOfficeOutIsRefused() {
        QFETCH(int, signedIn);
        QFETCH(int, target);
        QFETCH(int, secondAdministrator);
        QFETCH(QString, refusal);
        admintest::Office office;
        office.state.CurrentEmployeeId = signedIn;
        Dialogs dialogs(office);
        loadAllEmployees(office);
        auto& employees = *office.dm().qry_MAAbfrage;
        // Promotes the second administrator through the shared dataset, so the rule sees him in
        // the same data it works on. A field can be set only between edit() and post(), and post()
        // is what stores it.
        if (secondAdministrator) {
            QVERIFY(admintest::moveToId(employees, secondAdministrator));
            employees.edit();
            employees.fieldByName(QStringLiteral("ADMIN")).setValue(true);
            employees.post();
        }
        // Promoting may have left the dataset on another row, and Delete acts on the current one.
        QVERIFY(admintest::moveToId(employees, target));
        // Yes is queued for the refused rows as well: if a refusal were missing, the employee
        // would really be deleted and the row count below would show it.
        TaskDialog::queueAnswerForTesting(TaskDialog::Answer::Yes);
        dialogs.directory.deleteClicked();

        const QString row =
            QStringLiteral("Select * From Mitarbeiter where ID=") + QString::number(target);
        // Exactly one dialog in each case, either the question or the refusal, never one after the
        // other.
        QCOMPARE(TaskDialog::shownForTesting().size(), 1);
        const TaskDialog::Shown shown = TaskDialog::shownForTesting().front();
        if (refusal.isEmpty()) {
            QCOMPARE(shown.title, QStringLiteral("Löschen?"));
            QCOMPARE(office.count(row), 0);
            return;
        }
        QCOMPARE(shown.title, QStringLiteral("Fehler!"));
        QCOMPARE(shown.text, refusal);
        QCOMPARE(shown.icon, TaskDialog::Icon::Error);
        QCOMPARE(shown.buttons, TaskDialog::Buttons::Ok);
        QCOMPARE(office.count(row), 1);
        // The refusal has to come before the first delete statement; otherwise he would remain in
        // the table but vanish from his colleagues' boards.
        QVERIFY(office.watchRows(QStringLiteral("AnzeigeMAID=") + QString::number(target)) > 0);
        QCOMPARE(employees.recordCount(), 10);
    }

    void addThenCancelLeavesNoRow_data() {
        // The button and the window's close box are separate ways out, and both have to discard
        // the new row.
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("A&bbrechen") << false;
        QTest::newRow("close box") << true;
    }

    void addThenCancelLeavesNoRow() {
        QFETCH(bool, closeBox);
        admintest::Office office;
        Dialogs dialogs(office);
        loadAllEmployees(office);
        auto& employees = *office.dm().qry_MAAbfrage;
        bool sawNewRow = false;
        // addClicked() does not return until the editor is closed, so the input is planned
        // beforehand and runs once the editor's event loop has started. Capturing the locals by
        // reference is fine for the same reason.
        QTimer::singleShot(0, &dialogs.editor, [&] {
            // The result is kept in a flag and checked later, since a failing check macro would
            // leave the lambda here and the editor would stay open. The row being inserted already
            // counts, 10 + 1 = 11.
            sawNewRow = dialogs.editor.isVisible() &&
                        employees.state() == tavorin::db::DatasetState::Insert &&
                        employees.recordCount() == 11;
            // Typed text gives the cancel something to throw away.
            QTest::keyClicks(dialogs.editor.lastNameEdit, QStringLiteral("Neumann"));
            if (closeBox)
                dialogs.editor.close();
            else
                dialogs.editor.cancelClicked();
        });
        dialogs.directory.addClicked();
        // Also fails when the timer never ran, because the flag starts as false.
        QVERIFY(sawNewRow);
        QCOMPARE(employees.state(), tavorin::db::DatasetState::Browse);
        QCOMPARE(employees.recordCount(), 10);
        QCOMPARE(office.count(QStringLiteral("Select * From Mitarbeiter")), 10);
    }

    void addThenSaveShowsTheNewRow() {
        admintest::Office office;
        Dialogs dialogs(office);
        loadAllEmployees(office);
        auto& employees = *office.dm().qry_MAAbfrage;
        // Unlike the cancel test, this one fills in a sign-in name too, by which the stored row
        // can then be found in the table.
        QTimer::singleShot(0, &dialogs.editor, [&] {
            QTest::keyClicks(dialogs.editor.lastNameEdit, QStringLiteral("Neumann"));
            QTest::keyClicks(dialogs.editor.signInNameEdit, QStringLiteral("rneumann"));
            dialogs.editor.saveClicked();
        });
        dialogs.directory.addClicked();
        QCOMPARE(employees.recordCount(), 11);
        QCOMPARE(office.count(QStringLiteral("Select * From Mitarbeiter where USERID='rneumann'")),
                 1);
        // The dataset was not reloaded by the test, so the grid has to show the new employee on
        // its own. Index 10 is the eleventh row, after the ten of the demo office.
        const QAbstractItemModel* model = dialogs.directory.dataGrid->model();
        QCOMPARE(model->index(10, 1).data().toString(), QStringLiteral("Neumann"));
    }

    void editThroughTheDirectory() {
        admintest::Office office;
        Dialogs dialogs(office);
        loadAllEmployees(office);
        auto& employees = *office.dm().qry_MAAbfrage;
        // Chooses the employee through the grid, as a user would; Edit then takes the dataset's
        // current row.
        dialogs.directory.dataGrid->selectRow(2);
        QString shownName;
        QTimer::singleShot(0, &dialogs.editor, [&] {
            shownName = dialogs.editor.lastNameEdit->text();
            // Selecting the old number first makes the typed text replace it; otherwise both would
            // end up in the field and the query below would find no row.
            dialogs.editor.phoneEdit->selectAll();
            QTest::keyClicks(dialogs.editor.phoneEdit, QStringLiteral("0711 999"));
            dialogs.editor.saveClicked();
        });
        dialogs.directory.editClicked();
        // Read while the editor was open, this proves that it was filled from the selected row and
        // not from the first one.
        QCOMPARE(shownName, QStringLiteral("Weiß"));
        QCOMPARE(employees.state(), tavorin::db::DatasetState::Browse);
        QCOMPARE(office.count(QStringLiteral("Select * From Mitarbeiter where Telefon='0711 999'")),
                 1);
    }

    void closeAnswersCancel() {
        admintest::Office office;
        Dialogs dialogs(office);
        // loadAllEmployees() is not called here, since showForAllEmployees() has to load the query
        // itself. The timer closes the dialog from inside its event loop, without which the call
        // would not return.
        QTimer::singleShot(0, &dialogs.directory, [&] { dialogs.directory.closeClicked(); });
        QCOMPARE(dialogs.directory.showForAllEmployees(), int(QDialog::Rejected));
        // The query stays open on all employees.
        QCOMPARE(office.dm().qry_MAAbfrage->recordCount(), 10);
        // The same window is shown a second time, now ended by its close box, and must give the
        // same answer as the button.
        QTimer::singleShot(0, &dialogs.directory, [&] { dialogs.directory.close(); });
        QCOMPARE(dialogs.directory.showForAllEmployees(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(EmployeeDirectoryTest)
#include "employee_directory_test.moc"
