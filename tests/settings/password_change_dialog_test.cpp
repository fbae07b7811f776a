// The password change on a copy of the reference database (every password there is "abc"): the
// four messages in their order, nothing stored after any of them, and a change that the next
// sign-in accepts with the new password only.

#include "auth/password_actions.h"
#include "auth/password_change_dialog.h"
#include "auth/password_digest.h"
#include "auth/password_hash.h"
#include "auth/password_store.h"
#include "settings_test_support.h"
#include "tests/support/qt_test_main.h"
#include "ui/glow_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using settingstest::Workstation;
using tavorin::PasswordChangeDialog;

namespace {

// Drives the PasswordChangeDialog on a Workstation built for one employee, fills its three fields
// and presses a button or a key. The outcome is then read in three places: the TaskDialog's record
// of shown messages, the dialog's visibility and result, and the stored Passwort column. This
// digest of "abc" is what the column must still hold wherever a change was refused or cancelled,
// and what other employees' rows must hold after a change that was accepted. Where the table
// Kennwoerter exists, pw::matches is asked as well, because the column alone no longer decides.
const auto abcDigest = QStringLiteral("70350F6027BCE3713F6B76473084309B");

// The sign-in's own check: the row found by the name, and the digest of the typed password.
bool signsIn(tavorin::db::DataModule& dm, const QString& userId, const QString& password) {
    auto query = dm.createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter where userid='") +
                                        userId + u'\'');
    query->open();
    query->first();
    // The count is tested first, so an unknown name gives false without a field being read. Only
    // the digest in Mitarbeiter is compared, not an entry in the password store.
    return query->recordCount() > 0 && query->fieldByName(QStringLiteral("Passwort")).asString() ==
                                           tavorin::PasswordDigest(password);
}

// Sets all three fields anew, so it can be called repeatedly on one dialog. The texts are taken as
// UTF-8.
void fill(PasswordChangeDialog& dialog, const char* oldPassword, const char* newPassword,
          const char* repetition) {
    dialog.findChild<QLineEdit*>(QStringLiteral("edt_password"))
        ->setText(QString::fromUtf8(oldPassword));
    dialog.findChild<QLineEdit*>(QStringLiteral("edt_newpassword"))
        ->setText(QString::fromUtf8(newPassword));
    dialog.findChild<QLineEdit*>(QStringLiteral("edt_repPassword"))
        ->setText(QString::fromUtf8(repetition));
}

} // namespace

class PasswordChangeDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row. The TaskDialog's record
    // outlives the dialogs, so without the reset a message from one test would show up in the next
    // one's lastShown().
    void cleanup() { ui::TaskDialog::resetForTesting(); }

    void showsItsFieldsMaskedAndFocusesTheOldPassword() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PasswordChangeDialog dialog(office.context);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Passwort ändern"));
        QCOMPARE(dialog.size(), QSize(282, 146));
        QStringList labels;
        // The texts are compared as one list, so the order of the labels counts and an additional
        // label would fail the test.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            labels.append(label->text());
        QCOMPARE(labels,
                 (QStringList{QStringLiteral("altes Passwort:"), QStringLiteral("neues Passwort:"),
                              QStringLiteral("Wiederholung:")}));
        for (const QLineEdit* edit :
             {dialog.oldPasswordEdit, dialog.newPasswordEdit, dialog.repeatPasswordEdit})
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.saveButton->text(), QStringLiteral("&Speichern"));
        QCOMPARE(dialog.cancelButton->text(), QStringLiteral("A&bbrechen"));
        QCOMPARE(dialog.focusWidget(), dialog.oldPasswordEdit);
    }

    // Qt Test runs the slot of the same name once for each row. Where a row has several faults,
    // the expected message belongs to the check that comes first.
    void refusesWithTheFirstFailedCheck_data() {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("repetition");
        QTest::addColumn<QString>("message");
        const QString wrongOld = QStringLiteral("Das aktuelle Passwort ist falsch!");
        // An empty old password counts as a wrong one, so the missing new password is not
        // mentioned.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << "" << wrongOld;
        // The new password and its repetition are in order here, so only the case of the old one
        // can cause the refusal.
        QTest::newRow("old in other case") << "ABC"
                                           << "neu"
                                           << "neu" << wrongOld;
        // Three faults at once: a wrong old password, no new one and a repetition that differs
        // from it. Only the first is reported.
        QTest::newRow("wrong old, new fields wrong too") << "xyz"
                                                         << ""
                                                         << "x" << wrongOld;
        // The new password and the repetition are both empty and therefore equal, so only the
        // check for an empty new password can refuse this.
        QTest::newRow("no new password")
            << "abc"
            << ""
            << "" << QStringLiteral("Es wurde kein neues Passwort eingegeben!");
        QTest::newRow("repetition in other case")
            << "abc"
            << "Neu"
            << "neu"
            << QStringLiteral("Die Wiederholung stimmt nicht mit dem neuen Passwort überein!");
    }
    void refusesWithTheFirstFailedCheck() {
        Workstation office(3);
        REQUIRE_WORKSTATION(office);
        PasswordChangeDialog dialog(office.context);
        dialog.show();
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, repetition);
        // The byte arrays are temporaries that live until the call returns, which is long enough
        // for fill to copy them into the fields.
        fill(dialog, oldPassword.toUtf8(), newPassword.toUtf8(), repetition.toUtf8());
        dialog.saveButton->click();

        QFETCH(QString, message);
        // One press gives one message, however many checks would fail.
        QCOMPARE(ui::TaskDialog::shownForTesting().size(), 1);
        const auto shown = ui::TaskDialog::lastShown();
        QCOMPARE(shown->title, QStringLiteral("Fehler!"));
        QCOMPARE(shown->icon, ui::TaskDialog::Icon::Error);
        QCOMPARE(shown->buttons, ui::TaskDialog::Buttons::Ok);
        QCOMPARE(shown->text, message);
        QVERIFY(dialog.isVisible());
        // A refusal leaves the fields as typed, so the user can correct one of them and press
        // again.
        QCOMPARE(dialog.oldPasswordEdit->text(), oldPassword);
        QCOMPARE(dialog.newPasswordEdit->text(), newPassword);
        QCOMPARE(dialog.repeatPasswordEdit->text(), repetition);
        QCOMPARE(office.column(3, "Passwort").toString(), abcDigest);
        // Every press leaves the dataset on the signed-in employee's row.
        QCOMPARE(office.dm->qry_MAAbfrage->fieldByName(QStringLiteral("ID")).asInteger(), 3);
    }

    void theNextSignInAcceptsOnlyTheNewPassword() {
        Workstation office(3);
        REQUIRE_WORKSTATION(office);
        PasswordChangeDialog dialog(office.context);
        dialog.show();
        // The board refresh may have left the shared dataset on another query meanwhile.
        office.dm->qry_MAAbfrage->setSql(QStringLiteral("Select * From Mitarbeiter where ID=1"));
        // The dataset now stands on employee 1 while employee 3 is signed in. A dialog that relied
        // on the current row would change the wrong password, which the last comparison in this
        // slot would catch.
        office.dm->qry_MAAbfrage->open();
        fill(dialog, "abc", "Neu-Passwort", "Neu-Passwort");
        // Return in the last field has to save just as a click on the button does.
        QTest::keyClick(dialog.repeatPasswordEdit, Qt::Key_Return);

        QVERIFY(!ui::TaskDialog::lastShown());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QString stored = office.column(3, "Passwort").toString();
        QCOMPARE(stored, tavorin::PasswordDigest(QStringLiteral("Neu-Passwort")));
        QCOMPARE(stored.size(), 32);
        // The test relies on "kweiss" being the userid of employee 3 in the reference database.
        QVERIFY(signsIn(*office.dm, QStringLiteral("kweiss"), QStringLiteral("Neu-Passwort")));
        QVERIFY(!signsIn(*office.dm, QStringLiteral("kweiss"), QStringLiteral("abc")));
        // The new password is checked with its case: the same letters in lower case do not sign
        // in.
        QVERIFY(!signsIn(*office.dm, QStringLiteral("kweiss"), QStringLiteral("neu-passwort")));
        QCOMPARE(office.column(1, "Passwort").toString(), abcDigest); // only his own row
    }

    // With Kennwoerter in the file the change goes through the password store: both stores
    // while older versions are allowed, then only the new one; the old password is checked
    // against his row there.
    void withKennwoerterTheChangeGoesThroughThePasswordStore() {
        Workstation office(3);
        REQUIRE_WORKSTATION(office);
        namespace pw = tavorin::passwords;
        // Lives to the end of the slot, so the hashing in it runs with 64 iterations and stays
        // quick.
        const tavorin::ScopedPasswordIterationsForTesting fast(64);
        tavorin::store::Store& database = office.dm->con1->store();
        // The table exists before the dialog is built, so the dialog works with the password store
        // from its first save.
        QVERIFY(pw::createTable(database, pw::fileNow()));
        PasswordChangeDialog dialog(office.context);
        dialog.show();
        fill(dialog, "abc", "Neu 1", "Neu 1");
        dialog.saveButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(office.column(3, "Passwort").toString(),
                 tavorin::PasswordDigest(QStringLiteral("Neu 1")));
        // The first save reached both stores: the column holds the old digest and the new store
        // accepts the same password.
        QVERIFY(pw::matches(database, 3, u"Neu 1", u"").value());

        // "Neu 2" has the old digest of "Neu 1"; his row tells them apart.
        dialog.show();
        // The new password and its repetition are in order, so the refusal can only come from the
        // old password. A check against the column's digest would have let "Neu 2" pass.
        fill(dialog, "Neu 2", "x", "x");
        dialog.saveButton->click();
        QCOMPARE(ui::TaskDialog::lastShown()->text,
                 QStringLiteral("Das aktuelle Passwort ist falsch!"));

        QVERIFY(pw::setOlderVersionsAllowed(database, false, pw::fileNow()).isOk());
        // The refusal above is still on record and would make the check for no message fail.
        ui::TaskDialog::resetForTesting();
        // "Neu 1" is still the valid old password, since the refused attempt changed nothing.
        fill(dialog, "Neu 1", "Zwei", "Zwei");
        dialog.saveButton->click();
        QVERIFY(!ui::TaskDialog::lastShown());
        // Once older versions are shut out, a save empties the old column instead of writing a
        // digest there.
        QCOMPARE(office.column(3, "Passwort").toString(), QString());
        QVERIFY(pw::matches(database, 3, u"Zwei", u"").value());
        QCOMPARE(office.column(1, "Passwort").toString(), abcDigest); // only his own row
    }

    // No check demands that the new password differ from the old one. The digest comes out the
    // same, so the column looks untouched and only the dialog's result shows that the save went
    // through.
    void theOldPasswordAgainIsAccepted() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PasswordChangeDialog dialog(office.context);
        dialog.show();
        fill(dialog, "abc", "abc", "abc");
        dialog.saveButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(office.column(1, "Passwort").toString(), abcDigest);
    }

    void cancelStoresNothing() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PasswordChangeDialog dialog(office.context);
        dialog.show();
        // These entries would be accepted, so it is the cancel button alone that prevents the
        // change.
        fill(dialog, "abc", "neu", "neu");
        dialog.cancelButton->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!ui::TaskDialog::lastShown());
        QCOMPARE(office.column(1, "Passwort").toString(), abcDigest);
    }

    void aVanishedRowMakesEveryAttemptAWrongOldPassword() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        // With no row for this id there is no stored value to compare with. Even the right
        // password is then called wrong, and no separate message tells of the missing row.
        office.state.CurrentEmployeeId = 99;
        PasswordChangeDialog dialog(office.context);
        dialog.show();
        fill(dialog, "abc", "neu", "neu");
        dialog.saveButton->click();
        QCOMPARE(ui::TaskDialog::lastShown()->text,
                 QStringLiteral("Das aktuelle Passwort ist falsch!"));
        QVERIFY(dialog.isVisible());
    }

    void aDatabaseErrorIsReportedAndTheDialogStaysOpen() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PasswordChangeDialog dialog(office.context);
        dialog.show();
        // Closed only after the dialog is on screen, so that the error arises in the save and not
        // in the opening.
        office.dm->con1->close();
        fill(dialog, "abc", "neu", "neu");
        dialog.saveButton->click();
        const auto shown = ui::TaskDialog::lastShown();
        // Ends the slot here if nothing was shown, before the empty result is dereferenced below.
        QVERIFY(shown);
        // A database error comes as an error report, unlike the refusals of the checks.
        QCOMPARE(shown->kind, ui::TaskDialog::Kind::ErrorReport);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.newPasswordEdit->text(), QStringLiteral("neu"));
    }

    void pictures() {
        for (int style : {15, 4}) {
            Workstation office(1);
            REQUIRE_WORKSTATION(office);
            office.styler.apply(style);
            PasswordChangeDialog dialog(office.context);
            dialog.show();
            // The empty repetition puts filled and empty fields into the same picture.
            fill(dialog, "abc", "neu", "");
            settingstest::savePicture(dialog, QStringLiteral("password-style%1").arg(style));
        }
    }
};

TAVORIN_QTEST_MAIN(PasswordChangeDialogTest)

#include "password_change_dialog_test.moc"
