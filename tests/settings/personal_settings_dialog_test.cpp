// The personal settings dialog on a copy of the reference database: opening with listed and
// unlisted styles, preview and cancel, what Save writes and in which cases it rebuilds the
// board, the refresh timer, the sample layout, the start entry and refused edits.

#include "settings/personal_settings_dialog.h"
#include "settings_test_support.h"
#include "tests/support/qt_test_main.h"
#include "ui/styled_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using settingstest::Workstation;
using tavorin::PersonalSettingsDialog;

namespace {

// Runs the PersonalSettingsDialog on a Workstation holding what a save touches: the employee's
// row, the runtime state, the style, the refresh timer, the board and the per-user values. The
// slots enter values through child, choose and type, press a button and compare those places. Two
// things take effect before any button is pressed: a picked style is previewed at once, and the
// boxes of the start entry write at each click. The other values wait for Save, which writes
// nothing if one of them is refused.
template <typename T> T* child(QWidget& dialog, const char* name) {
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    // Stops the program with the control's name, so callers can use the result without testing it
    // for null.
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Setting the index does not emit activated, which Qt sends only for a choice made by the user. It
// is emitted by hand so that whatever the dialog ties to such a choice runs, as the style preview
// does.
void choose(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Fills the edits from edt_1 onwards: button width, status width, separator width, interval. A
// shorter list leaves the remaining edits as they are, and more than four entries would run past
// the names. Setting a text does not move the focus, so nothing that happens on leaving an edit is
// set off here.
void type(PersonalSettingsDialog& dialog, const QStringList& edits) {
    const char* names[] = {"edt_1", "edt_2", "edt_3", "edt_4"};
    for (int i = 0; i < edits.size(); ++i)
        child<QLineEdit>(dialog, names[i])->setText(edits[i]);
}

} // namespace

class PersonalSettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Clears the shared record of messages after each slot and each data row, so that counts and
    // lastShown() refer to the current one.
    void cleanup() { ui::TaskDialog::resetForTesting(); }

    void showsItsControlsWithTheirTexts() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("persönliche Einstellungen"));
        QCOMPARE(dialog.size(), QSize(264, 426));
        const std::pair<const char*, const char*> labels[] = {
            {"lbl2", "Style:"},
            {"lbl3", "Mitarbeiterbutton:"},
            {"lbl4", "Breite:"},
            {"lbl5", "Statusbreite:"},
            {"lbl6", "Abstand zwischen Status und Name:"},
            {"lbl7", "automatische Aktualisierung alle "},
            {"lbl8", "Min."},
            {"lbl9", "Anzeigeart des Namens:"},
            {"lbl10", "Eigener Name:"}};
        for (const auto& [name, text] : labels)
            QCOMPARE(child<QLabel>(dialog, name)->text(), QString::fromUtf8(text));
        QCOMPARE(child<QPushButton>(dialog, "btn_1")->text(), QStringLiteral("&Speichern"));
        QCOMPARE(child<QPushButton>(dialog, "btn_2")->text(), QStringLiteral("A&bbrechen"));
        QCOMPARE(child<QCheckBox>(dialog, "automstarten")->text(),
                 QStringLiteral("Mit Windows starten"));
        QCOMPARE(child<QCheckBox>(dialog, "minstarten")->text(),
                 QStringLiteral("minimiert starten"));
        QCOMPARE(child<QComboBox>(dialog, "cbb1")->count(), 13);
        QCOMPARE(child<QComboBox>(dialog, "cbb2")->count(), 6);
        QCOMPARE(child<QComboBox>(dialog, "cbb3")->count(), 4);

        // Tab order: lists and edits, the buttons, then the start entry's boxes and the box
        // below them.
        const char* order[] = {"cbb1",  "edt_1",        "edt_2",      "edt_3",
                               "edt_4", "cbb2",         "cbb3",       "btn_1",
                               "btn_2", "automstarten", "minstarten", "chkb_NeueNachrichten"};
        // Starts at 1 because each control is compared with the one before it. The step from the
        // last control back to the first is not checked.
        for (std::size_t i = 1; i < std::size(order); ++i) {
            QWidget* next = child<QWidget>(dialog, order[i - 1])->nextInFocusChain();
            // Labels and other widgets that take no focus are links in the same chain and have to
            // be passed over.
            while (next->focusPolicy() == Qt::NoFocus)
                next = next->nextInFocusChain();
            QCOMPARE(next->objectName(), QString::fromLatin1(order[i]));
        }
    }

    void opensWithTheSettingsInForce_data() {
        QTest::addColumn<int>("employee");
        QTest::addColumn<int>("styleIndex");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<int>("nameDisplay");
        QTest::addColumn<int>("ownName");
        QTest::addColumn<QString>("caption");
        // Style 15 is the entry at index 7 of the list, so number and index must not be mixed up.
        QTest::newRow("listed style 15") << 1 << 7 << QStringList{"150", "5", "5", "1"} << 0 << 0
                                         << QStringLiteral("<B>Mustermann, Max</B><BR>Anwesend");
        // Style number 7 has no entry in the list, so a fresh dialog opens with nothing selected,
        // index -1.
        QTest::newRow("unlisted style 7") << 5 << -1 << QStringList{"100", "3", "3", "2"} << 2 << 2
                                          << QStringLiteral("<B>Max Mustermann</B><BR>Anwesend");
    }
    void opensWithTheSettingsInForce() {
        QFETCH(int, employee);
        Workstation office(employee);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        QFETCH(int, styleIndex);
        QCOMPARE(dialog.styleBox->currentIndex(), styleIndex);
        QFETCH(QStringList, edits);
        QCOMPARE((QStringList{dialog.buttonWidthEdit->text(), dialog.statusWidthEdit->text(),
                              dialog.separatorWidthEdit->text(), dialog.intervalEdit->text()}),
                 edits);
        QFETCH(int, nameDisplay);
        QFETCH(int, ownName);
        QFETCH(QString, caption);
        QCOMPARE(dialog.nameDisplayBox->currentIndex(), nameDisplay);
        QCOMPARE(dialog.ownNameBox->currentIndex(), ownName);
        // The sample follows the name display: 0 puts the surname first, as in "Mustermann, Max",
        // and 2 puts it last.
        QCOMPARE(dialog.sampleName->caption(), caption);
        QCOMPARE(dialog.focusWidget(), dialog.styleBox);
    }

    void anUnlistedStyleKeepsThePreviousSelectionAndCancelRestoresIt() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        // The first showing is needed only to leave index 7, the entry of style 15, selected in
        // the list.
        dialog.cancelButton->click();
        office.styler.apply(7);
        dialog.show();
        // This 7 is the index left over from style 15, while the 7 in the next line is the number
        // of the unlisted style. That the two are equal is chance.
        QCOMPARE(dialog.styleBox->currentIndex(), 7);
        QCOMPARE(dialog.cancelStyleNumber(), 7);
        choose(dialog.styleBox, 0);
        QCOMPARE(office.styler.styleNumber(), 0);
        dialog.cancelButton->click();
        // Cancel returns to the style number noted at the showing. Going by the entry that was
        // selected then would give style 15.
        QCOMPARE(office.styler.styleNumber(), 7);
    }

    void previewThenCancelStoresNothing() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        choose(dialog.styleBox, 6); // "Office 2007 Silber"
        // The styler already has the new style although nothing has been saved. The entry at index
        // 6 stands for style number 9.
        QCOMPARE(office.styler.styleNumber(), 9);
        dialog.buttonWidthEdit->setText(QStringLiteral("99"));
        dialog.cancelButton->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(office.styler.styleNumber(), 15);
        QCOMPARE(office.column(1, "Style").toInt(), 15);
        QCOMPARE(office.column(1, "ButtonWidth").toInt(), 150);
        // The preview changes only the running program; no per-user value is written for it.
        QVERIFY(office.settings.userIntegers.empty());
        QCOMPARE(office.state.ButtonWidth, 150);
    }

    void escapeCancelsLikeAbbrechen() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        choose(dialog.styleBox, 0);
        // Escape reaches the dialog without a click on the cancel button, so the previewed style
        // has to be taken back on this way too.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(office.styler.styleNumber(), 15);
    }

    void saveWritesRowRuntimeStateTimerRegistryAndStyle() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        choose(dialog.styleBox, 6); // "Office 2007 Silber" is style 9
        type(dialog, {"120", "4", "3", "2"});
        choose(dialog.nameDisplayBox, 3);
        choose(dialog.ownNameBox, 1);
        office.styler.apply(0); // whatever is in force, Save applies what it stored
        dialog.saveButton->click();

        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The dialog has no control for WinPosition; the value loaded for the employee is written
        // back with the rest of the row.
        const std::pair<const char*, int> row[] = {
            {"Style", 9},         {"ButtonWidth", 120}, {"StatusWidth", 4},   {"SeparatorWidth", 3},
            {"TimerInterval", 2}, {"NameDisplay", 3},   {"MyNameDisplay", 1}, {"WinPosition", 5}};
        for (const auto& [column, value] : row)
            QCOMPARE(office.column(1, column).toInt(), value);
        QCOMPARE(office.column(2, "ButtonWidth").toInt(), 150); // only his own row
        QCOMPARE(office.state.ButtonWidth, 120);
        QCOMPARE(office.state.StatusWidth, 4);
        QCOMPARE(office.state.SeparatorWidth, 3);
        QCOMPARE(office.state.TimerInterval, 2);
        QCOMPARE(office.state.NameDisplay, 3);
        QCOMPARE(office.state.MyNameDisplay, 1);
        QVERIFY(office.timer1.isActive());
        // The interval is entered in minutes and the timer counts milliseconds: 2 × 60 × 1000 =
        // 120000.
        QCOMPARE(office.timer1.interval(), 120000);
        // What is stored per user is the style number 9, not the index 6 of the list.
        QCOMPARE(office.settings.userIntegers.at(platform::UserValue::Style), 9);
        QCOMPARE(office.styler.styleNumber(), 9);
        // Save closes the shared dataset again when it is done.
        QVERIFY(!office.dm->qry_MAAbfrage->active());
    }

    void saveWithAnUnlistedStyleKeepsItAndWritesItToTheRegistry() {
        Workstation office(5); // style 7, docked to the top (WinPosition 1)
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        QCOMPARE(dialog.styleBox->currentIndex(), -1);
        office.state.WinPosition = 3; // whatever the runtime holds later, the loaded value is saved
        dialog.saveButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // With no entry selected the style in force is kept, so the row still gets 7 and not the
        // -1 of the list.
        QCOMPARE(office.column(5, "Style").toInt(), 7);
        QCOMPARE(office.column(5, "WinPosition").toInt(), 1);
        // Save also puts the loaded position back into the runtime state, replacing the 3 set
        // above.
        QCOMPARE(office.state.WinPosition, 1);
        QCOMPARE(office.settings.userIntegers.at(platform::UserValue::Style), 7);
        QCOMPARE(office.styler.styleNumber(), 7);
    }

    void saveRebuildsOnlyABuiltBoardThatIsNotEmpty_data() {
        QTest::addColumn<bool>("built");
        QTest::addColumn<int>("lastEntry");
        QTest::addColumn<int>("heightBefore");
        QTest::addColumn<int>("rebuilds");
        QTest::addColumn<int>("heightAfter");
        // The fake board's last button is in row 2: the window needs 2 × 35 + 60 = 130.
        QTest::newRow("grows") << true << 4 << 100 << 1 << 130;
        // The window is only made taller, never shorter: 300 is more than the 130 needed, so the
        // height stays while the board is still rebuilt.
        QTest::newRow("taller stays") << true << 4 << 300 << 1 << 300;
        // A last entry of -1 stands for a board without buttons. It is not rebuilt, and the window
        // stays below 130.
        QTest::newRow("empty board") << true << -1 << 100 << 0 << 100;
        // The last entry is the same 4 as in the first rows, so only the missing build prevents
        // the rebuild.
        QTest::newRow("not built") << false << 4 << 100 << 0 << 100;
    }
    void saveRebuildsOnlyABuiltBoardThatIsNotEmpty() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        QFETCH(bool, built);
        QFETCH(int, lastEntry);
        QFETCH(int, heightBefore);
        office.board.built = built;
        office.board.lastEntry = lastEntry;
        // The width is set as well, to show that Save adjusts nothing but the height.
        office.mainWindow.resize(204, heightBefore);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        dialog.saveButton->click();
        QFETCH(int, rebuilds);
        QFETCH(int, heightAfter);
        QCOMPARE(office.board.rebuilds, rebuilds);
        QCOMPARE(office.mainWindow.height(), heightAfter);
        QCOMPARE(office.mainWindow.width(), 204);
    }

    void theIntervalSwitchesTheRefreshTimer_data() {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("milliseconds");
        // The -1 is a filler: the interval is compared only in rows where the timer runs.
        QTest::newRow("0 switches it off") << QStringLiteral("0") << false << -1;
        QTest::newRow("1 minute") << QStringLiteral("1") << true << 60000;
        QTest::newRow("5 minutes") << QStringLiteral("5") << true << 300000;
    }
    void theIntervalSwitchesTheRefreshTimer() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        // The timer already runs at one second, so 0 has to stop it and the other rows have to
        // replace its interval.
        office.timer1.start(1000);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        QFETCH(QString, interval);
        dialog.intervalEdit->setText(interval);
        dialog.saveButton->click();
        QFETCH(bool, active);
        QFETCH(int, milliseconds);
        QCOMPARE(office.timer1.isActive(), active);
        if (active)
            QCOMPARE(office.timer1.interval(), milliseconds);
        QCOMPARE(office.state.TimerInterval, interval.toInt());
        QCOMPARE(office.column(1, "TimerInterval").toInt(), interval.toInt());
    }

    void leavingAWidthEditLaysOutTheSample_data() {
        QTest::addColumn<QStringList>("widths");
        QTest::addColumn<QRect>("strip");
        QTest::addColumn<QRect>("name");
        // Where the two parts of the sample stand before any layout. The last two rows expect them
        // there, which shows that nothing was moved.
        const QRect designedStrip(20, 225, 13, 32);
        const QRect designedName(39, 225, 110, 32);
        // The runtime ButtonWidth is 120 here.
        QTest::newRow("150, 5, 5")
            << QStringList{"150", "5", "5"} << QRect(24, 225, 5, 32) << QRect(32, 225, 135, 32);
        // The strip starts at 24 and is as wide as the status width. The name starts at 22 plus
        // status and separator width, and its width is the button width less both and less 5. Here
        // that gives 22 + 3 + 8 = 33 and 100 - 3 - 8 - 5 = 84.
        QTest::newRow("100, 3, 8")
            << QStringList{"100", "3", "8"} << QRect(24, 225, 3, 32) << QRect(33, 225, 84, 32);
        // The button width equals the runtime value, so the layout is skipped even though the
        // other two widths are new.
        QTest::newRow("button width unchanged")
            << QStringList{"120", "9", "9"} << designedStrip << designedName;
        // The values are all read before anything is moved, so a bad status width leaves the strip
        // and the name alone.
        QTest::newRow("not an integer")
            << QStringList{"150", "x", "5"} << designedStrip << designedName;
    }
    void leavingAWidthEditLaysOutTheSample() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        // Employee 1 starts with 150. Without this the first row would count as unchanged and the
        // sample would not be laid out.
        office.state.ButtonWidth = 120;
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        QFETCH(QStringList, widths);
        type(dialog, widths);
        // Called directly, so this test needs no active window. The next slot goes through a real
        // change of focus.
        dialog.buttonWidthLeft();
        QFETCH(QRect, strip);
        QFETCH(QRect, name);
        QCOMPARE(dialog.sampleStatus->geometry(), strip);
        QCOMPARE(dialog.sampleName->geometry(), name);
        // Only the row with "x" may report something; for the others a message would be a failure.
        if (widths.contains(QStringLiteral("x")))
            QCOMPARE(ui::TaskDialog::lastShown()->text,
                     QStringLiteral("'x' ist kein gültiger Integerwert"));
        else
            QVERIFY(!ui::TaskDialog::lastShown());
    }

    void movingTheFocusOutOfAWidthEditLaysOutTheSample() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        dialog.activateWindow();
        // Focus changes reach the edits only while the window is active, so the test has to wait
        // for that first.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The focus is put into the status width first, so that moving on to the separator width
        // is a real leaving of an edit.
        dialog.statusWidthEdit->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), dialog.statusWidthEdit);
        dialog.buttonWidthEdit->setText(QStringLiteral("200"));
        dialog.statusWidthEdit->setText(QStringLiteral("10"));
        dialog.separatorWidthEdit->setFocus(Qt::TabFocusReason);
        // The separator width is still the employee's 5, so the name starts at 22 + 10 + 5 = 37
        // and is 200 - 10 - 5 - 5 = 180 wide.
        QTRY_COMPARE(dialog.sampleName->geometry(), QRect(37, 225, 180, 32));
        QCOMPARE(dialog.sampleStatus->geometry(), QRect(24, 225, 10, 32));
    }

    // A value that is no integer is reported once per action: when the focus leaves its edit,
    // and again on "&Speichern" after a second value was typed elsewhere, never twice for one
    // click.
    void oneClickReportsOneError() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.buttonWidthEdit->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), dialog.buttonWidthEdit);
        dialog.buttonWidthEdit->setText(QStringLiteral("x"));
        dialog.statusWidthEdit->setFocus(Qt::TabFocusReason);
        // The first report comes from leaving the button width, before any click.
        QTRY_COMPARE(ui::TaskDialog::shownForTesting().size(), 1);
        dialog.statusWidthEdit->setText(QStringLiteral("y"));
        // This click could report twice, once for the status width losing the focus and once for
        // the save itself.
        QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        // Gives a report that arrives late the time to appear; counting at once could miss a
        // second one.
        QTest::qWait(50);
        const auto& shown = ui::TaskDialog::shownForTesting();
        QCOMPARE(shown.size(), 2);
        // Save names 'x' and not 'y', because the button width comes before the status width.
        QCOMPARE(shown.back().text, QStringLiteral("'x' ist kein gültiger Integerwert"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(office.column(1, "ButtonWidth").toInt(), 150);
    }

    void theStartEntryIsWrittenAtOnceWhateverTheDialogEndsWith() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        QVERIFY(!dialog.autostartBox->isChecked());
        // Starting minimized can only be chosen while there is a start entry.
        QVERIFY(!dialog.startMinimizedBox->isEnabled());

        dialog.autostartBox->click();
        // Ticking the first box writes the entry at once, and without the minimized option.
        QCOMPARE(office.autostart.current, (platform::AutostartState{true, false}));
        QVERIFY(dialog.startMinimizedBox->isEnabled());
        QVERIFY(!dialog.startMinimizedBox->isChecked());
        dialog.startMinimizedBox->click();
        QCOMPARE(office.autostart.current, (platform::AutostartState{true, true}));
        dialog.cancelButton->click();
        // Cancel takes back the previewed style but not the start entry, which had already been
        // written.
        QCOMPARE(office.autostart.current, (platform::AutostartState{true, true}));

        dialog.show();
        QVERIFY(dialog.autostartBox->isChecked());
        QVERIFY(dialog.startMinimizedBox->isEnabled());
        QVERIFY(dialog.startMinimizedBox->isChecked());
        dialog.startMinimizedBox->click();
        QCOMPARE(office.autostart.current, (platform::AutostartState{true, false}));
        dialog.autostartBox->click();
        // Unticking the first box removes the entry, and the second box is then both cleared and
        // disabled.
        QCOMPARE(office.autostart.current, (platform::AutostartState{}));
        QVERIFY(!dialog.startMinimizedBox->isEnabled());
        QVERIFY(!dialog.startMinimizedBox->isChecked());
        dialog.saveButton->click();
        QCOMPARE(office.autostart.current, (platform::AutostartState{}));
        // The four clicks on the boxes make four changes. The two showings, the cancel and the
        // save add none.
        QCOMPARE(office.autostart.changes, 4);
    }

    void theBoxesShowTheStartEntryAsItIsAtEveryShowing() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        // One dialog is used for both showings, so a state read only when it is built would be out
        // of date at the second.
        PersonalSettingsDialog dialog(office.context, office.widgets);
        office.autostart.current = {true, true};
        dialog.show();
        dialog.cancelButton->click();
        office.autostart.current = {}; // removed outside the program meanwhile
        dialog.show();
        QVERIFY(!dialog.autostartBox->isChecked());
        QVERIFY(!dialog.startMinimizedBox->isChecked());
        QVERIFY(!dialog.startMinimizedBox->isEnabled());
        // Setting the boxes while opening must not be taken for a click, or showing the dialog
        // would write the entry.
        QCOMPARE(office.autostart.changes, 0); // the opening writes nothing
    }

    void aRefusedStartEntryIsReportedAndTheBoxesShowWhatIsStored() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        // Makes the change fail. The user gets the dialog's own text, not this reason.
        office.autostart.refusal = QStringLiteral("access denied");
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        dialog.autostartBox->click();
        const auto shown = ui::TaskDialog::lastShown();
        QVERIFY(shown);
        QCOMPARE(shown->title, QStringLiteral("Fehler!"));
        QCOMPARE(
            shown->text,
            QStringLiteral("Der Eintrag für den Start mit Windows konnte nicht geändert werden!"));
        // The click had ticked the box; after the refusal it goes back to what is stored.
        QVERIFY(!dialog.autostartBox->isChecked());
        QVERIFY(!dialog.startMinimizedBox->isEnabled());
    }

    void anEditThatIsNoIntegerSavesNothing_data() {
        QTest::addColumn<int>("edit");
        // One row for each edit. The index counts from 0 and the names from 1, so index 3 is
        // edt_4.
        for (int edit = 0; edit < 4; ++edit)
            QTest::addRow("edt_%d", edit + 1) << edit;
    }
    void anEditThatIsNoIntegerSavesNothing() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        // A previewed style is pending as well, so the test shows that a refused save does not
        // store it either.
        choose(dialog.styleBox, 0);
        QStringList edits{"160", "6", "6", "3"};
        QFETCH(int, edit);
        // Replaces one of four good values. A decimal comma makes the text no integer, and it is
        // neither rounded nor cut off.
        edits[edit] = QStringLiteral("1,5");
        type(dialog, edits);
        dialog.saveButton->click();

        const auto shown = ui::TaskDialog::lastShown();
        QVERIFY(shown);
        QCOMPARE(shown->kind, ui::TaskDialog::Kind::ErrorReport);
        QCOMPARE(shown->text, QStringLiteral("'1,5' ist kein gültiger Integerwert"));
        QVERIFY(dialog.isVisible());
        // This holds for each of the four edits, so even a bad interval, the last of them, must be
        // found before anything is written.
        QCOMPARE(office.column(1, "ButtonWidth").toInt(), 150);
        QCOMPARE(office.column(1, "Style").toInt(), 15);
        QCOMPARE(office.state.ButtonWidth, 150);
        QVERIFY(office.settings.userIntegers.empty());
        QVERIFY(!office.timer1.isActive());
        QCOMPARE(office.board.rebuilds, 0);

        // It may be saved again once the edit holds a number.
        type(dialog, {"160", "6", "6", "3"});
        dialog.saveButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(office.column(1, "ButtonWidth").toInt(), 160);
        // The style picked before the refusal is still selected, so the second save stores it.
        QCOMPARE(office.column(1, "Style").toInt(), 0);
    }

    // Zero is refused here, while an interval of 0 is accepted and switches the timer off.
    void aButtonWidthOfZeroOrLessIsRefused_data() {
        QTest::addColumn<QString>("width");
        QTest::newRow("0") << QStringLiteral("0");
        QTest::newRow("-150") << QStringLiteral("-150");
    }
    void aButtonWidthOfZeroOrLessIsRefused() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        QFETCH(QString, width);
        dialog.buttonWidthEdit->setText(width);
        dialog.saveButton->click();
        const auto shown = ui::TaskDialog::lastShown();
        QVERIFY(shown);
        // The texts are valid integers that break a rule of the dialog, so this is an ordinary
        // message and not the error report given for text that is no number.
        QCOMPARE(shown->kind, ui::TaskDialog::Kind::Task);
        QCOMPARE(shown->title, QStringLiteral("Fehler!"));
        QCOMPARE(shown->icon, ui::TaskDialog::Icon::Error);
        QCOMPARE(shown->text,
                 QStringLiteral("Die Breite des Mitarbeiterbuttons muss größer als 0 sein!"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(office.column(1, "ButtonWidth").toInt(), 150);
        QCOMPARE(office.state.ButtonWidth, 150);
        QVERIFY(office.settings.userIntegers.empty());
    }

    void showNewMessagesAtOnceIsTheWorkstationsOwnChoice() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        QCheckBox* box = child<QCheckBox>(dialog, "chkb_NeueNachrichten");
        QCOMPARE(box->text(), QStringLiteral("Neue Nachrichten sofort anzeigen"));
        QVERIFY(box->isEnabled());
        QVERIFY(!box->isChecked()); // off by default
        // The box has to fit above the buttons, and the buttons still have to lie inside the
        // dialog.
        QVERIFY(box->geometry().bottom() < dialog.saveButton->geometry().top());
        QVERIFY(dialog.saveButton->geometry().bottom() < dialog.height());

        // Cancel stores nothing.
        box->click();
        dialog.cancelButton->click();
        QVERIFY(office.settings.userIntegers.empty());
        dialog.show();
        // The dialog and its box are the same as before, so the tick that was cancelled has to be
        // taken out at the next showing.
        QVERIFY(!box->isChecked());

        // Save stores it per user, not in the shared file, and the next opening shows it.
        const QVariant rowBefore = office.column(1, "WinPosition");
        box->click();
        dialog.saveButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(office.settings.userIntegers.at(platform::UserValue::ShowNewMessages), 1);
        QVERIFY(platform::readShowNewMessages(office.settings));
        // The row's WinPosition stays the same, because Save writes back the value that was
        // loaded.
        QCOMPARE(office.column(1, "WinPosition"), rowBefore);
        dialog.show();
        QVERIFY(box->isChecked());
        box->click();
        dialog.saveButton->click();
        // Switching it off stores a 0 and does not remove the value.
        QCOMPARE(office.settings.userIntegers.at(platform::UserValue::ShowNewMessages), 0);
    }

    void negativeValuesAndWidthsBeyondTheScreenAreRefused_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("value"); // %1: the screen's width
        QTest::addColumn<QString>("text");
        QTest::newRow("status width -5") << 1 << "-5"
                                         << "\"Statusbreite\" darf nicht negativ sein!";
        QTest::newRow("separator -5")
            << 2 << "-5"
            << "\"Abstand zwischen Status und Name\" darf nicht negativ sein!";
        QTest::newRow("interval -1") << 3 << "-1"
                                     << "\"automatische Aktualisierung\" darf nicht negativ sein!";
        // "%1+1" is a mark of this table, turned into the screen's width plus one when the test
        // runs. The %1 in the message is filled with the width itself.
        QTest::newRow("button width beyond the screen")
            << 0 << "%1+1"
            << "\"Breite\" darf nicht größer als die Bildschirmbreite (%1 Pixel) sein!";
        QTest::newRow("status width beyond the screen")
            << 1 << "%1+1"
            << "\"Statusbreite\" darf nicht größer als die Bildschirmbreite (%1 Pixel) sein!";
    }
    void negativeValuesAndWidthsBeyondTheScreenAreRefused() {
        QFETCH(int, edit);
        QFETCH(QString, value);
        QFETCH(QString, text);
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        // The limit comes from the screen of the main window, not from that of the dialog.
        const int screenWidth = office.widgets.window->screen()->geometry().width();
        QStringList edits{"160", "6", "6", "3"};
        // On a screen 1920 wide the mark becomes "1921"; the other rows use their value as it
        // stands.
        edits[edit] = value == QStringLiteral("%1+1") ? QString::number(screenWidth + 1) : value;
        type(dialog, edits);
        dialog.saveButton->click();
        const auto shown = ui::TaskDialog::lastShown();
        QVERIFY(shown);
        QCOMPARE(shown->kind, ui::TaskDialog::Kind::Task);
        QCOMPARE(shown->title, QStringLiteral("Fehler!"));
        QCOMPARE(shown->icon, ui::TaskDialog::Icon::Error);
        QCOMPARE(shown->buttons, ui::TaskDialog::Buttons::Ok);
        // arg is called only for texts with a place to fill, since Qt warns when there is none.
        QCOMPARE(shown->text, text.contains(u'%') ? text.arg(screenWidth) : text);
        // Nothing is saved; the dialog stays open with the refused field focused and as typed.
        QVERIFY(dialog.isVisible());
        QLineEdit* const fields[] = {dialog.buttonWidthEdit, dialog.statusWidthEdit,
                                     dialog.separatorWidthEdit, dialog.intervalEdit};
        QCOMPARE(fields[edit]->text(), edits[edit]);
        // Waits, because the focus may move to the refused field only after the message has been
        // dealt with.
        QTRY_COMPARE(dialog.focusWidget(), fields[edit]);
        QCOMPARE(office.column(1, "ButtonWidth").toInt(), 150);
        QCOMPARE(office.column(1, "StatusWidth").toInt(), 5);
        QCOMPARE(office.state.StatusWidth, 5);
        // The row and the runtime state are unchanged, and no per-user value may have been written
        // ahead of the refusal.
        QVERIFY(office.settings.userIntegers.empty());

        // The screen's own width is still allowed.
        edits[edit] = edit == 3 ? QStringLiteral("0") : QString::number(screenWidth);
        // In the other rows the button width goes to its limit too, so that a single save covers
        // it together with the edit being tested.
        if (edit != 0)
            edits[0] = QString::number(screenWidth);
        type(dialog, edits);
        dialog.saveButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void aVanishedEmployeeRowIsRefused() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        // No row has this id, so the save finds nothing to update and must say so instead of
        // ending as if it had worked.
        office.state.CurrentEmployeeId = 99;
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        dialog.saveButton->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(ui::TaskDialog::lastShown()->text,
                 QStringLiteral("Ihr Mitarbeiterdatensatz wurde nicht gefunden. Die Einstellungen "
                                "wurden nicht gespeichert!"));
        // The per-user values wait for the row to be found, so the two cannot drift apart.
        QVERIFY(office.settings.userIntegers.empty());
        // The dataset is closed on the refused path as well as after a successful save.
        QVERIFY(!office.dm->qry_MAAbfrage->active());
    }

    void aDatabaseErrorIsReportedAndTheDialogStaysOpen() {
        Workstation office(1);
        REQUIRE_WORKSTATION(office);
        PersonalSettingsDialog dialog(office.context, office.widgets);
        dialog.show();
        // Closed after the showing, so the opening succeeds and the save is what meets the error.
        office.dm->con1->close();
        dialog.saveButton->click();
        const auto shown = ui::TaskDialog::lastShown();
        QVERIFY(shown);
        QCOMPARE(shown->kind, ui::TaskDialog::Kind::ErrorReport);
        // The wording depends on the database, so the test only asks that there be some.
        QVERIFY(!shown->text.isEmpty());
        QVERIFY(dialog.isVisible());
        // A database error ends the save before the per-user values are written.
        QVERIFY(office.settings.userIntegers.empty());
    }

    void pictures() {
        for (int style : {15, 4}) {
            Workstation office(1);
            REQUIRE_WORKSTATION(office);
            office.styler.apply(style);
            // With the start entry present, the picture shows the box for starting minimized
            // enabled but not ticked.
            office.autostart.current = {true, false};
            PersonalSettingsDialog dialog(office.context, office.widgets);
            dialog.show();
            settingstest::savePicture(dialog, QStringLiteral("settings-style%1").arg(style));
        }
    }
};

TAVORIN_QTEST_MAIN(PersonalSettingsDialogTest)

#include "personal_settings_dialog_test.moc"
