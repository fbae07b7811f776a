// The employee editor on a demo office: both opening modes, the administrator rule, what Save
// writes (rights, password digest, a new employee's settings), Cancel and the 255-character
// columns.

#include "admin/employee_editor.h"
#include "auth/password_actions.h"
#include "auth/password_digest.h"
#include "auth/password_store.h"
#include "auth/stored_digest.h"
#include "tests/admin/admin_test_support.h"
#include "ui/glow_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using tavorin::EmployeeEditor;
using tavorin::admin::EditorMode;
using tavorin::db::DatasetState;
using ui::TaskDialog;

namespace {

// The four right columns of a Mitarbeiter row, in the order used by the four-character strings in
// the data tables. "0101" therefore means ADMIN off, MAErf on, AUebersicht off and CreateMessage
// on.
struct Rights {
    bool admin, employees, overview, messages;
};

// Opens qry_MAAbfrage on one employee, as the directory leaves it for editing.
tavorin::db::Dataset& openEmployee(admintest::Office& office, int id) {
    // The data module's own query is returned by reference, not a copy. The editor works on that
    // same dataset, so a test's edit() or append() on it must come before prepare(). Calling this
    // again moves the shared query to another employee, and references from earlier calls follow
    // it.
    auto& employees = *office.dm().qry_MAAbfrage;
    employees.close();
    employees.setSql(QStringLiteral("Select * From Mitarbeiter where ID=") + QString::number(id));
    employees.open();
    return employees;
}

// Edits and posts in one go, so the rights are in the database and the row is no longer pending
// when this returns. A test that then opens the editor has to call edit() again first. The caller
// must already stand on the row.
void storeRights(tavorin::db::Dataset& row, const Rights& rights) {
    row.edit();
    row.fieldByName(QStringLiteral("ADMIN")).setValue(rights.admin);
    row.fieldByName(QStringLiteral("MAErf")).setValue(rights.employees);
    row.fieldByName(QStringLiteral("AUebersicht")).setValue(rights.overview);
    row.fieldByName(QStringLiteral("CreateMessage")).setValue(rights.messages);
    row.post();
}

// Gives one character per box, in the order administrator, employees, overview, messages. The
// enabled state is part of the character, so "X___" demands more than a ticked administrator box:
// the other three must be both unticked and disabled. A box that was disabled but kept its tick
// would give x and fail the comparison.
QString boxes(const EmployeeEditor& editor) {
    QString text;
    for (const QCheckBox* box : {editor.administratorBox, editor.employeesRightBox,
                                 editor.overviewRightBox, editor.messagesRightBox})
        text +=
            box->isChecked() ? (box->isEnabled() ? u'X' : u'x') : (box->isEnabled() ? u'-' : u'_');
    return text;
}

// Reads through a query of its own rather than through qry_MAAbfrage, so it reports what has been
// posted and not what is still pending in the editor. The column order matches Rights, which lets
// the result be compared directly with the strings in the data tables.
QString storedRights(admintest::Office& office, int id) {
    auto query = office.dm().createEmployeeQuery(
        QStringLiteral("Select * From Mitarbeiter where ID=") + QString::number(id));
    query->open();
    QString text;
    for (const char* column : {"ADMIN", "MAErf", "AUebersicht", "CreateMessage"})
        text += query->fieldByName(QString::fromLatin1(column)).asBoolean() ? u'1' : u'0';
    return text;
}

// Like storedRights, this reads the posted row through a fresh query. The raw variant is returned
// so that a column without a value can be recognised by isValid(). Callers that use toString() get
// an empty string for such a column.
QVariant stored(admintest::Office& office, int id, const QString& column) {
    auto query = office.dm().createEmployeeQuery(
        QStringLiteral("Select * From Mitarbeiter where ID=") + QString::number(id));
    query->open();
    return query->fieldByName(column).value();
}

} // namespace

// The tests follow one sequence: open a row, put the shared dataset into edit or append, call
// prepare() with the matching mode, enter something, then save or cancel. Each test builds its own
// Office and editor. Settings in office.state, above all CurrentEmployeeId, are made before
// prepare(), because the boxes and password fields it enables depend on who is signed in.
class EmployeeEditorTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each row of a data-driven one,
    // so the automatic answers are in place before a message could wait for a user.
    void init() { admintest::answerDialogsAutomatically(); }

    // One table drives three checks: position and size, caption, and focus order. The object names
    // are checked along the way, since each control is looked up by its name, and other tests here
    // rely on the same names.
    void controlsInTabOrder() {
        admintest::Office office;
        EmployeeEditor editor(office.context);
        QCOMPARE(editor.windowTitle(), QStringLiteral("Mitarbeiter:"));
        QCOMPARE(editor.size(), QSize(358, 409));
        struct Control {
            const char* name;
            QRect geometry;
            const char* text;
        };
        // The rows stand in tab order, because the names gathered from them are later compared
        // with the focus chain. Moving a control in the tab order means moving its row too. A null
        // text skips the caption check, and the line break at the end of chkb1's caption belongs
        // to the expected text.
        const Control expected[] = {
            {"cbbAnrede", {116, 13, 145, 21}, nullptr},
            {"DBAdvEdit1", {116, 40, 217, 21}, nullptr},
            {"DBAdvEdit2", {116, 67, 217, 21}, nullptr},
            {"DBAdvEdit3", {116, 94, 217, 21}, nullptr},
            {"DBAdvEdit4", {116, 121, 217, 21}, nullptr},
            {"edt_UserID", {116, 163, 129, 21}, nullptr},
            {"edt_Passwort", {116, 190, 129, 21}, nullptr},
            {"edt_Wiederholung", {116, 217, 129, 21}, nullptr},
            {"chkb4", {116, 254, 120, 20}, "Administrator"},
            {"chkb1", {116, 280, 205, 20}, "Erfassung von Mitarbeitern\r\n"},
            {"chkb2", {116, 306, 233, 20}, "An-/Abwesenheitsübersicht anzeigen"},
            {"chkb3", {116, 332, 120, 20}, "Nachrichten schreiben"},
            {"btn_1", {24, 363, 100, 25}, "&Speichern"},
            {"btn_2", {233, 363, 100, 25}, "A&bbrechen"},
        };
        QStringList names;
        for (const Control& c : expected) {
            auto* widget = editor.findChild<QWidget*>(QString::fromLatin1(c.name));
            // Ends the test with the missing name in the message, before the null pointer would be
            // used below.
            QVERIFY2(widget, c.name);
            // Check boxes may grow to their text where the font is wider than the design's.
            if (qobject_cast<QCheckBox*>(widget)) {
                QCOMPARE(widget->pos(), c.geometry.topLeft());
                QCOMPARE(widget->height(), c.geometry.height());
                QVERIFY(widget->width() >= c.geometry.width());
                // right() is the last pixel column inside the box, so it has to be less than the
                // width. At its design size chkb2 gives 116 + 233 - 1 = 348 in a window 358 wide,
                // which leaves it ten columns in which to grow.
                QVERIFY(widget->geometry().right() < editor.width());
            } else {
                QCOMPARE(widget->geometry(), c.geometry);
            }
            if (c.text)
                QCOMPARE(widget->property("text").toString(), QString::fromUtf8(c.text));
            names << widget->objectName();
        }
        // The tab order is the table's order.
        QStringList chain;
        // The focus chain is a ring, so the walk starts behind the editor and ends when it comes
        // round to it again. Widgets that the table does not list are passed over, and a name is
        // taken once, at its first appearance.
        for (QWidget* w = editor.nextInFocusChain(); w != &editor; w = w->nextInFocusChain())
            if (names.contains(w->objectName()) && !chain.contains(w->objectName()))
                chain << w->objectName();
        QCOMPARE(chain, names);
        editor.show();
        const QStringList salutations{editor.salutationBox->itemText(0),
                                      editor.salutationBox->itemText(1)};
        QCOMPARE(salutations, (QStringList{"Herr", "Frau"}));
        for (QLineEdit* masked : {editor.newPasswordEdit, editor.repeatPasswordEdit}) {
            QCOMPARE(masked->echoMode(), QLineEdit::Password);
            // The echo mode says only that the text is masked. The character drawn for it comes
            // from the style, which returns its code as an integer, hence the comparison with
            // int('*').
            QCOMPARE(
                masked->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, masked),
                int('*'));
        }
        // An editable combo box can hand the focus to its inner line edit, so either widget counts
        // as the salutation box having it.
        QVERIFY(editor.focusWidget() == editor.salutationBox ||
                editor.focusWidget() == editor.salutationBox->lineEdit());
        editor.hide();
    }

    // The row string is empty for a new employee because initialState() appends in that case and
    // does not index it. An Edit row needs all four characters.
    void initialState_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("row");   // ADMIN, MAErf, AUebersicht, CreateMessage
        QTest::addColumn<QString>("boxes"); // X ticked, - unticked, lower case / _ disabled
        QTest::newRow("new") << int(EditorMode::NewEmployee) << ""
                             << "----";
        QTest::newRow("edit, no rights") << int(EditorMode::Edit) << "0000"
                                         << "----";
        QTest::newRow("edit, employees and messages") << int(EditorMode::Edit) << "0101"
                                                      << "-X-X";
        QTest::newRow("edit, overview") << int(EditorMode::Edit) << "0010"
                                        << "--X-";
        QTest::newRow("edit, administrator") << int(EditorMode::Edit) << "1000"
                                             << "X___";
        // The stored "1111" still gives "X___": with ADMIN set, the other three boxes are shown
        // unticked and disabled, whatever their own columns hold.
        QTest::newRow("edit, administrator with all") << int(EditorMode::Edit) << "1111"
                                                      << "X___";
    }

    void initialState() {
        QFETCH(int, mode);
        QFETCH(QString, row);
        QFETCH(QString, boxes);
        admintest::Office office;
        // The administrator box is expected to be enabled in all rows of this test, which holds
        // only while an administrator is signed in.
        office.state.CurrentEmployeeId = 1; // the administrator
        EmployeeEditor editor(office.context);
        auto& employees = openEmployee(office, 3);
        // What a previous showing left must not carry over.
        editor.newPasswordEdit->setText(QStringLiteral("alt"));
        // Together with the next two lines this leaves the editor in a state that none of the
        // expected results allow. If prepare() skipped the employees box, for example, it would
        // show as _ where "----" is expected.
        editor.repeatPasswordEdit->setText(QStringLiteral("alt"));
        editor.administratorBox->setChecked(true);
        editor.employeesRightBox->setEnabled(false);
        if (mode == int(EditorMode::NewEmployee)) {
            employees.append();
        } else {
            // The rights are posted first and the row is then put into edit again, so prepare()
            // meets a row that already holds them, as it would after a real selection in the
            // directory.
            storeRights(employees,
                        {row[0] == u'1', row[1] == u'1', row[2] == u'1', row[3] == u'1'});
            employees.edit();
        }
        editor.prepare(EditorMode(mode));
        // The scope operator is needed because the fetched QString of the same name hides the
        // helper function.
        QCOMPARE(::boxes(editor), boxes);
        QVERIFY(editor.administratorBox->isEnabled());
        QVERIFY(editor.newPasswordEdit->text().isEmpty());
        QVERIFY(editor.repeatPasswordEdit->text().isEmpty());
        const bool isNew = mode == int(EditorMode::NewEmployee);
        QCOMPARE(editor.lastNameEdit->text(), isNew ? QString() : QStringLiteral("Weiß"));
        QCOMPARE(editor.firstNameEdit->text(), isNew ? QString() : QStringLiteral("Käthe"));
        QCOMPARE(editor.salutationBox->currentText(), isNew ? QString() : QStringLiteral("Frau"));
        QCOMPARE(editor.emailEdit->text(),
                 isNew ? QString() : QStringLiteral("k.weiss@example.de"));
        QCOMPARE(editor.signInNameEdit->text(), isNew ? QString() : QStringLiteral("kweiss"));
        // Ends the pending append or edit, so the shared dataset is not left with an open row when
        // the test finishes.
        editor.cancelClicked();
    }

    // Ticking the administrator box clears the other three, and unticking it enables them again
    // without bringing their ticks back. Starting from "0101", two clicks on chkb4 therefore end
    // at "----" and store "0000".
    void administratorRuleAndWhatSaveStores_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("clicks"); // object names of boxes clicked in turn
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("stored");
        QTest::newRow("tick administrator") << "0111" << QStringList{"chkb4"} << "X___"
                                            << "1000";
        QTest::newRow("untick administrator") << "1000" << QStringList{"chkb4"} << "----"
                                              << "0000";
        // The order of the clicks matters: chkb2 is disabled while the administrator box is
        // ticked, and click() on a disabled box does nothing. Only after chkb4 is unticked can the
        // overview right be set.
        QTest::newRow("untick, then tick one") << "1000" << QStringList{"chkb4", "chkb2"} << "--X-"
                                               << "0010";
        QTest::newRow("tick and untick") << "0101" << QStringList{"chkb4", "chkb4"} << "----"
                                         << "0000";
        QTest::newRow("others only") << "0000" << QStringList{"chkb1", "chkb3"} << "-X-X"
                                     << "0101";
    }

    // The boxes are compared before Save and the database afterwards, so a failure shows whether
    // the click rule or the writing is at odds with the table. Employee 1 is signed in because
    // chkb4 would otherwise be disabled and ignore its clicks.
    void administratorRuleAndWhatSaveStores() {
        QFETCH(QString, before);
        QFETCH(QStringList, clicks);
        QFETCH(QString, boxes);
        QFETCH(QString, stored);
        admintest::Office office;
        office.state.CurrentEmployeeId = 1;
        EmployeeEditor editor(office.context);
        auto& employees = openEmployee(office, 4);
        storeRights(employees,
                    {before[0] == u'1', before[1] == u'1', before[2] == u'1', before[3] == u'1'});
        employees.edit();
        editor.prepare(EditorMode::Edit);
        for (const QString& name : clicks)
            editor.findChild<QCheckBox*>(name)->click();
        QCOMPARE(::boxes(editor), boxes);
        editor.saveClicked();
        // Browse shows that Save ended the pending edit. The next line then reads the row
        // separately to see what was posted.
        QCOMPARE(employees.state(), DatasetState::Browse);
        QCOMPARE(storedRights(office, 4), stored);
    }

    // Only two filled and equal fields change the digest. Two filled fields that differ are
    // refused, while an empty repetition counts as no change: the editor closes without a message
    // and the old password stays.
    void password_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repetition");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("refused"); // the editor says so and stays open
        QTest::newRow("both empty") << ""
                                    << "" << false << false;
        QTest::newRow("different") << "geheim"
                                   << "geheimer" << false << true;
        // The comparison of the two fields respects letter case, so a slip of the shift key is
        // reported instead of being stored.
        QTest::newRow("letter case differs") << "Geheim"
                                             << "geheim" << false << true;
        QTest::newRow("repetition empty") << "geheim"
                                          << "" << false << false;
        QTest::newRow("equal") << "Geheim 1!"
                               << "Geheim 1!" << true << false;
    }

    void password() {
        QFETCH(QString, password);
        QFETCH(QString, repetition);
        QFETCH(bool, changed);
        QFETCH(bool, refused);
        admintest::Office office;
        EmployeeEditor editor(office.context);
        const QString before = stored(office, 5, QStringLiteral("Passwort")).toString();
        // Pins down the starting point: the demo password is "demo", which differs from all
        // passwords typed below. A changed digest can therefore only come from Save.
        QCOMPARE(before, tavorin::PasswordDigest(QStringLiteral("demo")));
        auto& employees = openEmployee(office, 5);
        employees.edit();
        editor.prepare(EditorMode::Edit);
        // The editor has to be visible here, because its visibility after Save is how the test
        // tells a refusal from a successful save.
        editor.show();
        // Selecting first makes the typing replace the stored number instead of adding to it. The
        // changed number is there to show that a refused password holds back the whole row and not
        // just the digest.
        editor.phoneEdit->selectAll();
        QTest::keyClicks(editor.phoneEdit, QStringLiteral("0711 1"));
        QTest::keyClicks(editor.newPasswordEdit, password);
        QTest::keyClicks(editor.repeatPasswordEdit, repetition);
        editor.saveClicked();
        QCOMPARE(editor.isVisible(), refused);
        if (refused) {
            QCOMPARE(TaskDialog::shownForTesting().size(), 1);
            const TaskDialog::Shown shown = TaskDialog::shownForTesting().front();
            QCOMPARE(shown.title, QStringLiteral("Fehler!"));
            QCOMPARE(shown.text,
                     QStringLiteral("Passwort und Wiederholung stimmen nicht überein!"));
            QCOMPARE(shown.icon, TaskDialog::Icon::Error);
            QCOMPARE(shown.buttons, TaskDialog::Buttons::Ok);
            // Nothing is written, and the fields stay as typed for the correction.
            QCOMPARE(employees.state(), DatasetState::Edit);
            QCOMPARE(editor.newPasswordEdit->text(), password);
            QCOMPARE(editor.repeatPasswordEdit->text(), repetition);
            QCOMPARE(editor.phoneEdit->text(), QStringLiteral("0711 1"));
            QCOMPARE(stored(office, 5, QStringLiteral("Telefon")).toString(),
                     QStringLiteral("0711 4711-44"));
            // Ends the refused edit. The digest check after the branch runs for these rows as well
            // and must still find the old value.
            editor.cancelClicked();
        } else {
            QVERIFY(TaskDialog::shownForTesting().isEmpty());
        }
        QCOMPARE(stored(office, 5, QStringLiteral("Passwort")).toString(),
                 changed ? tavorin::PasswordDigest(password) : before);
    }

    // While older program versions are allowed, Save writes both stores; afterwards only the new
    // one, and the old digest is emptied so that it no longer gives the previous password away.
    void passwordGoesIntoBothStoresThenOnlyTheNewOne() {
        admintest::Office office;
        EmployeeEditor editor(office.context);
        tavorin::store::Store& database = office.dm().con1->store();
        namespace pw = tavorin::passwords;
        // Both passes use the same office, and their order matters. The first leaves a digest of
        // "Erst 1" in the Passwort column, so the second has something to empty once older
        // versions are no longer allowed.
        for (const bool olderAllowed : {true, false}) {
            if (!olderAllowed)
                QVERIFY(pw::setOlderVersionsAllowed(database, false, pw::fileNow()).isOk());
            // Each pass has its own password, so a match in the second pass cannot come from what
            // the first one stored.
            const QString password =
                olderAllowed ? QStringLiteral("Erst 1") : QStringLiteral("Dann 2");
            auto& employees = openEmployee(office, 5);
            employees.edit();
            editor.prepare(EditorMode::Edit);
            editor.show();
            QTest::keyClicks(editor.newPasswordEdit, password);
            QTest::keyClicks(editor.repeatPasswordEdit, password);
            editor.saveClicked();
            QVERIFY(!editor.isVisible());
            QVERIFY(TaskDialog::shownForTesting().isEmpty());
            QCOMPARE(stored(office, 5, QStringLiteral("Passwort")).toString(),
                     olderAllowed ? tavorin::PasswordDigest(password) : QString());
            // The new store decides, whatever the old digest says.
            QVERIFY(pw::matches(database, 5, password.toStdU16String(), u"").value());
            QVERIFY(
                !pw::matches(database, 5, u"demo", tavorin::storedPasswordDigest(u"demo")).value());
        }
    }

    // The comparison ignores the case of plain letters, so KWEISS collides with kweiss. It does
    // not equate ü with ue: "jmüller" is free although "JMueller" belongs to another employee. An
    // empty user ID is accepted.
    void userIdOfAnotherEmployeeIsRefused_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new, another's in upper case")
            << int(EditorMode::NewEmployee) << "KWEISS" << true;
        QTest::newRow("new, another's as stored")
            << int(EditorMode::NewEmployee) << "admin" << true;
        QTest::newRow("new, umlaut case") << int(EditorMode::NewEmployee) << "jmüller" << false;
        QTest::newRow("new, free") << int(EditorMode::NewEmployee) << "rneumann" << false;
        QTest::newRow("new, none") << int(EditorMode::NewEmployee) << "" << false;
        QTest::newRow("edit, another's") << int(EditorMode::Edit) << "JMueller" << true;
        // The edited row is employee 5, whose own ID is lschroeder. The search for duplicates must
        // leave that row out, or nobody could be saved without changing the user ID.
        QTest::newRow("edit, his own in another case")
            << int(EditorMode::Edit) << "LSchroeder" << false;
    }

    void userIdOfAnotherEmployeeIsRefused() {
        QFETCH(int, mode);
        QFETCH(QString, userId);
        QFETCH(bool, refused);
        admintest::Office office;
        EmployeeEditor editor(office.context);
        auto& employees = openEmployee(office, 5); // lschroeder
        // Counted before append(), so that a new row that was saved shows as one more and a
        // cancelled one as no difference.
        const int before = office.count(QStringLiteral("Select * From Mitarbeiter"));
        if (mode == int(EditorMode::NewEmployee))
            employees.append();
        else
            employees.edit();
        editor.prepare(EditorMode(mode));
        editor.show();
        // Selecting first makes insert() replace the stored user ID when a row is edited. On a new
        // row the field is empty and there is nothing to select.
        editor.signInNameEdit->selectAll();
        editor.signInNameEdit->insert(userId); // keyClicks takes ASCII only
        editor.saveClicked();
        QCOMPARE(editor.isVisible(), refused);
        if (refused) {
            const auto shown = TaskDialog::lastShown();
            QVERIFY(shown);
            QCOMPARE(shown->title, QStringLiteral("Fehler!"));
            QCOMPARE(shown->text, QStringLiteral("Die UserID \"") + userId +
                                      QStringLiteral("\" wird bereits von einem anderen "
                                                     "Mitarbeiter verwendet!"));
            QCOMPARE(shown->icon, TaskDialog::Icon::Error);
            QCOMPARE(editor.signInNameEdit->text(), userId);
            // After the refusal the field keeps its text and has the focus, so the user can
            // correct it at once.
            QCOMPARE(editor.focusWidget(), editor.signInNameEdit);
            editor.cancelClicked();
            // Both checks run in both modes. The count shows that a cancelled new row has gone,
            // and the user ID shows that a refused edit has not reached employee 5.
            QCOMPARE(office.count(QStringLiteral("Select * From Mitarbeiter")), before);
            QCOMPARE(stored(office, 5, QStringLiteral("USERID")).toString(),
                     QStringLiteral("lschroeder"));
        } else {
            QVERIFY(TaskDialog::shownForTesting().isEmpty());
            QCOMPARE(office.count(QStringLiteral("Select * From Mitarbeiter")),
                     before + (mode == int(EditorMode::NewEmployee) ? 1 : 0));
        }
    }

    // Employee 4 stands for someone who may edit employees without being an administrator: his
    // rights are "0111". When he is signed in, the stored rights come out as they were, "0101" for
    // employee 2 and "1000" for employee 1. When employee 1 ticks the box on row 4, "0111" becomes
    // "1000", since the administrator right clears the others.
    void onlyAnAdministratorChangesTheAdministratorBox_data() {
        QTest::addColumn<int>("signedIn");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("stored"); // after ticking, or trying to, and saving
        QTest::newRow("administrator, other row") << 1 << 4 << true << "1000";
        QTest::newRow("employee administrator, own row") << 4 << 4 << false << "0111";
        QTest::newRow("employee administrator, other row") << 4 << 2 << false << "0101";
        QTest::newRow("employee administrator, administrator's row") << 4 << 1 << false << "1000";
    }

    void onlyAnAdministratorChangesTheAdministratorBox() {
        QFETCH(int, signedIn);
        QFETCH(int, row);
        QFETCH(bool, enabled);
        QFETCH(QString, stored);
        admintest::Office office;
        office.state.CurrentEmployeeId = signedIn;
        EmployeeEditor editor(office.context);
        const QString before = storedRights(office, row);
        auto& employees = openEmployee(office, row);
        employees.edit();
        editor.prepare(EditorMode::Edit);
        editor.show();
        QCOMPARE(editor.administratorBox->isVisible(), true);
        QCOMPARE(editor.administratorBox->isEnabled(), enabled);
        QCOMPARE(editor.administratorBox->isChecked(), before[0] == u'1');
        // For the enabled box this click already does the work, and the direct call after it must
        // not undo it. administratorClicked() therefore has to follow the state of the box and not
        // toggle anything. For the disabled box the click has no effect, and the direct call must
        // change no rights either.
        editor.administratorBox->click();
        editor.administratorClicked(); // as if the click had reached it
        editor.saveClicked();
        QVERIFY(!editor.isVisible());
        QCOMPARE(storedRights(office, row), stored);

        // A new employee gets the box unticked, enabled only for the administrator.
        employees.append();
        // The same editor is used again on purpose for the check: after the rows with an
        // administrator it was last shown with the box ticked, and prepare() has to clear that.
        editor.prepare(EditorMode::NewEmployee);
        QCOMPARE(editor.administratorBox->isEnabled(), enabled);
        QVERIFY(!editor.administratorBox->isChecked());
        editor.cancelClicked();
    }

    // What counts is the pair of signed-in user and edited row. Employee 4 may set the password of
    // employee 2, who is no administrator, but not that of employee 1. An administrator may set
    // both.
    void onlyAnAdministratorSetsAnAdministratorsPassword_data() {
        QTest::addColumn<int>("signedIn");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("administrator, administrator's row") << 1 << 1 << true;
        QTest::newRow("administrator, other row") << 1 << 4 << true;
        QTest::newRow("employee administrator, other row") << 4 << 2 << true;
        QTest::newRow("employee administrator, administrator's row") << 4 << 1 << false;
    }

    void onlyAnAdministratorSetsAnAdministratorsPassword() {
        QFETCH(int, signedIn);
        QFETCH(int, row);
        QFETCH(bool, enabled);
        admintest::Office office;
        office.state.CurrentEmployeeId = signedIn;
        EmployeeEditor editor(office.context);
        const QString before = stored(office, row, QStringLiteral("Passwort")).toString();
        auto& employees = openEmployee(office, row);
        employees.edit();
        editor.prepare(EditorMode::Edit);
        editor.show();
        QCOMPARE(editor.newPasswordEdit->isEnabled(), enabled);
        QCOMPARE(editor.repeatPasswordEdit->isEnabled(), enabled);
        // Disabled fields take no keyboard input, so in the barred case both stay empty. Save then
        // treats the password as unchanged, closes the editor and leaves the old digest in place.
        QTest::keyClicks(editor.newPasswordEdit, QStringLiteral("uebernahme"));
        QTest::keyClicks(editor.repeatPasswordEdit, QStringLiteral("uebernahme"));
        editor.saveClicked();
        QVERIFY(!editor.isVisible());
        QCOMPARE(stored(office, row, QStringLiteral("Passwort")).toString(),
                 enabled ? tavorin::PasswordDigest(QStringLiteral("uebernahme")) : before);
    }

    void theLastAdministratorKeepsHisRight() {
        admintest::Office office;
        office.state.CurrentEmployeeId = 1;
        EmployeeEditor editor(office.context);
        const QString before = storedRights(office, 1);
        // The rule can only be tested on a row that holds the right, so this is checked before
        // anything else.
        QCOMPARE(before[0], u'1');
        auto& employees = openEmployee(office, 1);
        employees.edit();
        editor.prepare(EditorMode::Edit);
        editor.show();
        editor.administratorBox->click();
        // Unticking the box is allowed. The refusal comes with Save, which is where the editor
        // finds that no other administrator would be left. In administratorRuleAndWhatSaveStores
        // employee 4 can lose the right because employee 1 still has it.
        QVERIFY(!editor.administratorBox->isChecked());
        editor.saveClicked();
        QVERIFY(editor.isVisible());
        const auto shown = TaskDialog::lastShown();
        QVERIFY(shown);
        QCOMPARE(shown->text, QStringLiteral("Der letzte Administrator kann das Recht "
                                             "\"Administrator\" nicht verlieren!"));
        QCOMPARE(shown->icon, TaskDialog::Icon::Error);
        editor.cancelClicked();
        QCOMPARE(storedRights(office, 1), before);
    }

    void newEmployeeGetsTheSignedInUsersSettings() {
        admintest::Office office;
        office.state.ButtonWidth = 180;
        office.state.StatusWidth = 8;
        office.state.SeparatorWidth = 3;
        // This value must not reach the new row, where WinPosition is expected to be 5. Were it
        // copied like the widths and display settings around it, the comparison below would find
        // 1.
        office.state.WinPosition = 1;
        office.state.TimerInterval = 2;
        office.state.NameDisplay = 4;
        office.state.MyNameDisplay = 3;
        EmployeeEditor editor(office.context);
        auto& employees = openEmployee(office, 1);
        employees.append();
        editor.prepare(EditorMode::NewEmployee);
        editor.show();
        // Index 1 is "Frau", the second of the two salutations.
        editor.salutationBox->setCurrentIndex(1);
        QTest::keyClicks(editor.lastNameEdit, QStringLiteral("Neumann"));
        editor.firstNameEdit->insert(QStringLiteral("Rüdiger")); // keyClicks takes ASCII only
        QTest::keyClicks(editor.signInNameEdit, QStringLiteral("rneumann"));
        QTest::keyClicks(editor.newPasswordEdit, QStringLiteral("start"));
        QTest::keyClicks(editor.repeatPasswordEdit, QStringLiteral("start"));
        editor.messagesRightBox->click();
        editor.saveClicked();
        QVERIFY(!editor.isVisible());

        // What the sign-in looks at: the row found by its sign-in name and the digest of the
        // password typed there.
        auto signIn = office.dm().createEmployeeQuery(
            QStringLiteral("Select * From Mitarbeiter where userid='RNEUMANN'"));
        // The statement asks for RNEUMANN while the row holds rneumann, so finding exactly one
        // record also shows that the sign-in name is matched without regard to case.
        signIn->open();
        QCOMPARE(signIn->recordCount(), 1);
        QCOMPARE(signIn->fieldByName(QStringLiteral("Passwort")).asString(),
                 tavorin::PasswordDigest(QStringLiteral("start")));
        const int id = signIn->fieldByName(QStringLiteral("ID")).asInteger();
        // The new employee has his row in the password store from the start.
        QVERIFY(tavorin::passwords::matches(office.dm().con1->store(), id, u"start", u"").value());
        // Three sources meet in this list: the typed name fields, the settings from office.state,
        // and the values 5 and 13 that a new row gets whatever the signed-in user has. ADMIN must
        // be stored as false and not left empty, although its box was not touched.
        const std::pair<const char*, QVariant> expected[] = {
            {"Anrede", QStringLiteral("Frau")},
            {"Nachname", QStringLiteral("Neumann")},
            {"Vorname", QStringLiteral("Rüdiger")},
            {"WinPosition", 5},
            {"Style", 13},
            {"ButtonWidth", 180},
            {"StatusWidth", 8},
            {"SeparatorWidth", 3},
            {"TimerInterval", 2},
            {"NameDisplay", 4},
            {"MyNameDisplay", 3},
            {"CreateMessage", true},
            {"ADMIN", false},
        };
        for (const auto& [column, value] : expected)
            QCOMPARE(stored(office, id, QString::fromLatin1(column)), value);
        // Columns the editor does not set stay empty.
        for (const char* column : {"Telefon", "Status", "StatusDateTime", "Abteilung"})
            QVERIFY2(!stored(office, id, QString::fromLatin1(column)).isValid(), column);
    }

    void editingKeepsDisplaySettingsAndPassword() {
        admintest::Office office;
        // This width serves as a marker. If Save copied the signed-in user's settings when
        // editing, as it does for a new employee, 999 would turn up in row 6.
        office.state.ButtonWidth = 999;
        EmployeeEditor editor(office.context);
        const char* columns[] = {"WinPosition", "Style",          "ButtonWidth",
                                 "StatusWidth", "SeparatorWidth", "TimerInterval",
                                 "NameDisplay", "MyNameDisplay",  "Passwort"};
        std::vector<QVariant> before;
        for (const char* column : columns)
            before.push_back(stored(office, 6, QString::fromLatin1(column)));
        auto& employees = openEmployee(office, 6);
        employees.edit();
        editor.prepare(EditorMode::Edit);
        editor.show();
        editor.firstNameEdit->selectAll();
        QTest::keyClicks(editor.firstNameEdit, QStringLiteral("Annegret"));
        editor.saveClicked();
        // Shows that Save really wrote the row. Without this, the unchanged columns checked next
        // would prove nothing.
        QCOMPARE(stored(office, 6, QStringLiteral("Vorname")).toString(),
                 QStringLiteral("Annegret"));
        for (std::size_t i = 0; i < std::size(columns); ++i)
            QCOMPARE(stored(office, 6, QString::fromLatin1(columns[i])), before[i]);
    }

    void cancelAndCloseBoxRestoreTheRow_data() {
        QTest::addColumn<int>("how"); // 0 A&bbrechen, 1 close box, 2 Escape
        QTest::newRow("A&bbrechen") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("Escape") << 2;
    }

    // All three ways out must give the same result: the dialog rejected, the dataset back in
    // Browse and the old name in place. Employee 1 is signed in so that the administrator box
    // responds to the click.
    void cancelAndCloseBoxRestoreTheRow() {
        QFETCH(int, how);
        admintest::Office office;
        office.state.CurrentEmployeeId = 1;
        EmployeeEditor editor(office.context);
        auto& employees = openEmployee(office, 7);
        employees.edit();
        editor.prepare(EditorMode::Edit);
        editor.show();
        editor.lastNameEdit->selectAll();
        QTest::keyClicks(editor.lastNameEdit, QStringLiteral("Anders"));
        // Typing goes into the pending row straight away and does not wait for Save, so cancelling
        // has real changes to take back.
        QCOMPARE(employees.fieldByName(QStringLiteral("Nachname")).asString(),
                 QStringLiteral("Anders"));
        editor.administratorBox->click();
        if (how == 0)
            editor.cancelClicked();
        else if (how == 1)
            editor.close();
        else
            QTest::keyClick(&editor, Qt::Key_Escape);
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(employees.state(), DatasetState::Browse);
        // The name is checked twice, first in the dataset the editor worked on and then in the
        // database through a separate query.
        QCOMPARE(employees.fieldByName(QStringLiteral("Nachname")).asString(),
                 QStringLiteral("Becker"));
        QCOMPARE(stored(office, 7, QStringLiteral("Nachname")).toString(),
                 QStringLiteral("Becker"));
        QCOMPARE(storedRights(office, 7), QStringLiteral("0000"));
    }

    // Pairs each text control with the column it feeds, since the object names do not show which
    // column that is.
    void textsLongerThanTheColumnAreRefusedWhole_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("column");
        QTest::newRow("Nachname") << "DBAdvEdit1"
                                  << "Nachname";
        QTest::newRow("Vorname") << "DBAdvEdit2"
                                 << "Vorname";
        QTest::newRow("Telefon") << "DBAdvEdit3"
                                 << "Telefon";
        QTest::newRow("EMail") << "DBAdvEdit4"
                               << "EMail";
        QTest::newRow("USERID") << "edt_UserID"
                                << "USERID";
        QTest::newRow("Anrede") << "cbbAnrede"
                                << "Anrede";
    }

    void textsLongerThanTheColumnAreRefusedWhole() {
        QFETCH(QString, control);
        QFETCH(QString, column);
        admintest::Office office;
        EmployeeEditor editor(office.context);
        auto& employees = openEmployee(office, 8);
        employees.append();
        editor.prepare(EditorMode::NewEmployee);
        editor.show();
        QWidget* widget = editor.findChild<QWidget*>(control);
        // cbbAnrede is a combo box, for which this cast gives null. Its inner line edit is used
        // instead, so that the same steps run for all six controls.
        auto* edit = qobject_cast<QLineEdit*>(widget);
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            edit = combo->lineEdit();
        QVERIFY(edit);

        // A paste that would not fit is not taken at all, rather than cut to fit.
        edit->insert(QString(300, u'p'));
        QCOMPARE(edit->text(), QString());
        // Typing stops at the 255th character.
        edit->insert(QString(250, u'a'));
        QTest::keyClicks(edit, QStringLiteral("bcdefgh"));
        // 250 characters leave room for five more, so of the seven keys b to f are taken and g and
        // h are dropped, which makes 255.
        const QString full = QString(250, u'a') + QStringLiteral("bcdef");
        QCOMPARE(edit->text(), full);
        QCOMPARE(employees.fieldByName(column).asString(), full);
        editor.saveClicked();
        QVERIFY(TaskDialog::shownForTesting().isEmpty());
        // After the save the dataset still stands on the new row, so its ID can be read here and
        // used to look the row up separately.
        const int id = employees.fieldByName(QStringLiteral("ID")).asInteger();
        QCOMPARE(stored(office, id, column).toString(), full);
    }

    void aFailedPostKeepsTheEditorOpen() {
        admintest::Office office;
        EmployeeEditor editor(office.context);
        auto& employees = openEmployee(office, 9);
        employees.edit();
        editor.prepare(EditorMode::Edit);
        editor.show();
        QTest::keyClicks(editor.phoneEdit, QStringLiteral("-1"));
        // Another workstation deletes the row meanwhile.
        auto other =
            office.dm().createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter where ID=9"));
        other->open();
        // The pending edit now refers to a row that no longer exists, so the post in saveClicked()
        // has to fail.
        other->deleteRecord();

        editor.saveClicked();
        const auto shown = TaskDialog::lastShown();
        QVERIFY(shown);
        QCOMPARE(shown->kind, TaskDialog::Kind::ErrorReport);
        QVERIFY(!shown->text.isEmpty());
        QVERIFY(editor.isVisible());
        // The dataset is still in Edit after the failure, so what was typed is kept. Cancelling
        // has to work from here too, although the row itself has gone.
        QCOMPARE(employees.state(), DatasetState::Edit);
        editor.cancelClicked();
        QVERIFY(!editor.isVisible());
    }
};

// Supplies main() with an application object for the widgets. The include after it is needed
// because the Q_OBJECT class is defined in a source file, so its meta-object code has to be
// compiled here.
QTEST_MAIN(EmployeeEditorTest)
#include "employee_editor_test.moc"
