// The status type list and editor on a demo office: the list and its swatches, deleting with the
// two protected defaults, what the editor stores as colour text, the several-days box, and a
// colour text that cannot be read.

#include "admin/dataset_grid.h"
#include "admin/status_type_editor.h"
#include "admin/status_type_list.h"
#include "db/database_error.h"
#include "tests/admin/admin_test_support.h"
#include "ui/color_picker.h"
#include "ui/glow_button.h"
#include "ui/styled_panel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using tavorin::StatusTypeEditor;
using tavorin::StatusTypeList;
using tavorin::db::DatasetState;
using ui::TaskDialog;

namespace {

// Registers both dialogs in the office's context, which the list needs to reach the editor, and
// opens the table they share. The context holds plain pointers to these members, so a Dialogs
// object must stay where it was built, and the Office has to be declared before it.
struct Dialogs {
    explicit Dialogs(admintest::Office& office) : editor(office.context), list(office.context) {
        office.context.statusTypeList = &list;
        office.context.statusTypeEditor = &editor;
        office.dm().tbl_Stati->open();
    }
    StatusTypeEditor editor;
    StatusTypeList list;
};

struct StoredType {
    QString name, farbe, farbebis;
    bool quickLaunch = false, mdays = false;
};

// Reads through a table of its own, so a row still being edited in tbl_Stati shows its posted
// values here. An ID that is not found gives an empty StoredType, and deleting() takes the empty
// name as the sign that the row has gone.
StoredType storedType(admintest::Office& office, int id) {
    tavorin::db::TableDataset table(*office.dm().con1, QStringLiteral("probe"),
                                    tavorin::db::statiFields(), QStringLiteral("Stati"));
    table.open();
    if (!admintest::moveToId(table, id))
        return {};
    const auto text = [&](const char* column) {
        return table.fieldByName(QString::fromLatin1(column)).asString();
    };
    return {text("Bezeichnung"), text("Farbe"), text("Farbebis"),
            table.fieldByName(QStringLiteral("QuickLaunch")).asBoolean(),
            table.fieldByName(QStringLiteral("MDays")).asBoolean()};
}

// Counts through a separate table, so a deletion that was only noted in tbl_Stati would not pass
// for one in the database.
int statusRows(admintest::Office& office) {
    tavorin::db::TableDataset table(*office.dm().con1, QStringLiteral("probe"),
                                    tavorin::db::statiFields(), QStringLiteral("Stati"));
    table.open();
    return table.recordCount();
}

void storeColours(admintest::Office& office, int id, const QString& farbe,
                  const QString& farbebis) {
    // Writes the texts directly and not through the editor, which makes it possible to store forms
    // the editor would not write itself, such as "255", "Rot" or an empty text. It leaves
    // tbl_Stati on the changed row, and callers rely on that when they call editClicked() next.
    auto& stati = *office.dm().tbl_Stati;
    QVERIFY(admintest::moveToId(stati, id));
    stati.edit();
    stati.fieldByName(QStringLiteral("Farbe")).setValue(farbe);
    stati.fieldByName(QStringLiteral("Farbebis")).setValue(farbebis);
    stati.post();
}

// Picks in the picker's pop-up as the user does: "Automatic", a palette swatch, or any colour
// through "More Colors...".
// Gives the employees who hold status `from` the status `to` instead.
void moveHolders(admintest::Office& office, int from, int to) {
    auto holders = office.dm().createEmployeeQuery(
        QStringLiteral("Select * From Mitarbeiter where Status=") + QString::number(from));
    holders->open();
    // The result is walked from its first record to the end, and each record is posted before the
    // next one is visited. If nobody holds the status, the loop does not run.
    for (holders->first(); !holders->eof(); holders->next()) {
        holders->edit();
        holders->fieldByName(QStringLiteral("Status")).setValue(to);
        holders->post();
    }
}

// Works out which button stands for the colour and clicks it. An invalid colour means "automatic",
// a palette colour means its swatch, and anything else goes through "moreColors". The chooser set
// here returns the wanted colour at once, so no colour dialog opens and waits.
void pick(ui::ColorPicker* picker, const QColor& colour) {
    picker->setMoreColoursChooser([colour](QWidget*, const QColor&) { return colour; });
    picker->showPopup();
    QWidget* popup = picker->popup();
    QString button = QStringLiteral("moreColors");
    if (!colour.isValid()) {
        button = QStringLiteral("automatic");
    } else {
        const QList<QColor>& palette = ui::officePaletteColours();
        for (int i = 0; i < palette.size(); ++i)
            if (palette[i].rgb() == colour.rgb())
                button = QStringLiteral("swatch%1").arg(i);
    }
    auto* target = popup->findChild<QAbstractButton*>(button);
    QVERIFY2(target, qPrintable(button));
    target->click();
}

} // namespace

// addClicked() and editClicked() run the editor as a modal dialog and return only when it closes.
// Tests that go through the list therefore queue a zero timer beforehand. Its function runs inside
// the editor's event loop, reads or changes the controls and closes the editor, and the results
// are compared afterwards.
class StatusTypesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { admintest::answerDialogsAutomatically(); }

    void listColumns() {
        admintest::Office office;
        QVERIFY(office.created());
        Dialogs dialogs(office);
        StatusTypeList& list = dialogs.list;
        QCOMPARE(list.windowTitle(), QStringLiteral("An-/Abwesenheiten"));
        QCOMPARE(list.size(), QSize(428, 265));
        QCOMPARE(list.dataGrid->geometry(), QRect(4, 4, 309, 237));
        const QAbstractItemModel* model = list.dataGrid->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Bezeichnung"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Farbe"));
        QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(list.dataGrid->columnWidth(0), 200);
        QCOMPARE(list.dataGrid->columnWidth(1), 64);
        // The model has two more columns than the user sees. They must stay hidden, not be
        // missing.
        QVERIFY(list.dataGrid->isColumnHidden(2));
        QVERIFY(list.dataGrid->isColumnHidden(3));
        QCOMPARE(list.dataGrid->verticalHeader()->width(), 20);
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        // This order also fixes the grid rows other tests rely on: Homeoffice, with ID 4, is row 3
        // in swatchPainting.
        QCOMPARE(names,
                 (QStringList{"Anwesend", "Abwesend", "Urlaub", "Homeoffice", "Besprechung"}));

        // Showing puts the table on its first row.
        office.dm().tbl_Stati->moveTo(3);
        list.show();
        // The table was moved to index 3 beforehand, so 0 can only come from showing the list. The
        // grid's current row has to agree with the dataset's.
        QCOMPARE(office.dm().tbl_Stati->currentIndex(), 0);
        QCOMPARE(list.dataGrid->selectionModel()->currentIndex().row(), 0);
        list.hide();
    }

    void deleting_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("held"); // employees keep the status they hold in the demo
        // IDs 1 and 2 are the protected defaults. Yes is queued for them as well, so if the
        // question were asked after all, the row would be deleted and the counts would differ.
        QTest::newRow("ID 1") << 1 << int(TaskDialog::Answer::Yes) << false << true;
        QTest::newRow("ID 2") << 2 << int(TaskDialog::Answer::Yes) << false << true;
        QTest::newRow("ID 3, No") << 3 << int(TaskDialog::Answer::No) << false << false;
        QTest::newRow("ID 3, Yes") << 3 << int(TaskDialog::Answer::Yes) << true << false;
        QTest::newRow("ID 5, Yes") << 5 << int(TaskDialog::Answer::Yes) << true << false;
    }

    void deleting() {
        QFETCH(int, id);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        QFETCH(bool, held);
        admintest::Office office;
        // A type that employees hold cannot be deleted, so its holders are moved to status 1
        // first. Without this the rows for ID 3 and ID 5 would meet that refusal instead of the
        // question.
        if (!held)
            moveHolders(office, id, 1);
        Dialogs dialogs(office);
        QVERIFY(admintest::moveToId(*office.dm().tbl_Stati, id));
        // The answer has to be queued before the click, because the question is both asked and
        // answered inside deleteClicked().
        TaskDialog::queueAnswerForTesting(TaskDialog::Answer(answer));
        dialogs.list.deleteClicked();

        const auto& shown = TaskDialog::shownForTesting();
        QCOMPARE(shown.size(), 1);
        if (id <= 2) {
            // Refused before any question is asked.
            QCOMPARE(shown[0].title, QStringLiteral("Fehler?"));
            QCOMPARE(shown[0].text,
                     QStringLiteral("Dies iste in Standardwert und kann nicht gelöscht werden."));
            QCOMPARE(shown[0].icon, TaskDialog::Icon::Error);
            QCOMPARE(shown[0].buttons, TaskDialog::Buttons::Ok);
        } else {
            QCOMPARE(shown[0].title, QStringLiteral("Löschen?"));
            QCOMPARE(
                shown[0].text,
                QStringLiteral("Soll die ausgewählte An-/abwesenheit wirklich gelöscht werden?"));
            QCOMPARE(shown[0].icon, TaskDialog::Icon::Question);
            QCOMPARE(shown[0].buttons, TaskDialog::Buttons::YesNo);
        }
        // Five types exist in the demo office. The count is taken from the database and again from
        // tbl_Stati, so the list's own dataset must have followed the deletion.
        QCOMPARE(statusRows(office), deleted ? 4 : 5);
        QCOMPARE(storedType(office, id).name.isEmpty(), deleted);
        QCOMPARE(office.dm().tbl_Stati->recordCount(), deleted ? 4 : 5);
    }

    // The message gives the number of holders and adapts the noun to it: "1 Mitarbeiter", but "2
    // Mitarbeitern".
    void deletingAStatusTypeThatEmployeesHoldIsRefused_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("holders");
        QTest::addColumn<QString>("text");
        QTest::newRow("one holder") << 3 << 1
                                    << "Diese An-/Abwesenheit ist bei 1 Mitarbeiter eingetragen "
                                       "und kann nicht gelöscht werden!";
        QTest::newRow("two holders") << 4 << 2
                                     << "Diese An-/Abwesenheit ist bei 2 Mitarbeitern eingetragen "
                                        "und kann nicht gelöscht werden!";
        QTest::newRow("three holders") << 5 << 3
                                       << "Diese An-/Abwesenheit ist bei 3 Mitarbeitern "
                                          "eingetragen und kann nicht gelöscht werden!";
    }

    void deletingAStatusTypeThatEmployeesHoldIsRefused() {
        QFETCH(int, id);
        QFETCH(int, holders);
        QFETCH(QString, text);
        admintest::Office office;
        if (holders == 3) // Fischer holds 5; Weiß and Müller join her
            for (int employee : {2, 3}) {
                auto& row = *office.dm().qry_MAAbfrage;
                row.setSql(QStringLiteral("Select * From Mitarbeiter where ID=") +
                           QString::number(employee));
                row.open();
                row.edit();
                row.fieldByName(QStringLiteral("Status")).setValue(5);
                row.post();
                row.close();
            }
        // Makes sure the number of holders is right before the refusal is tested, since that
        // number appears in the expected text.
        QCOMPARE(office.count(QStringLiteral("Select * From Mitarbeiter where Status=") +
                              QString::number(id)),
                 holders);
        Dialogs dialogs(office);
        QVERIFY(admintest::moveToId(*office.dm().tbl_Stati, id));
        // Should a question be asked by mistake, this Yes would let the deletion go through and
        // the row count below would show it.
        TaskDialog::queueAnswerForTesting(TaskDialog::Answer::Yes);
        dialogs.list.deleteClicked();
        const auto& shown = TaskDialog::shownForTesting();
        QCOMPARE(shown.size(), 1); // no question before or after
        QCOMPARE(shown[0].title, QStringLiteral("Fehler!"));
        QCOMPARE(shown[0].text, text);
        QCOMPARE(shown[0].icon, TaskDialog::Icon::Error);
        QCOMPARE(shown[0].buttons, TaskDialog::Buttons::Ok);
        QCOMPARE(statusRows(office), 5);
        QVERIFY(!storedType(office, id).name.isEmpty());
    }

    void newTypeWithoutColours() {
        admintest::Office office;
        Dialogs dialogs(office);
        StatusTypeEditor& editor = dialogs.editor;
        // This text and the partly checked state below are values the editor should not produce.
        // If the queued function did not run, they would remain and the comparisons would fail.
        QString shownName = QStringLiteral("<not shown>");
        QString hints;
        Qt::CheckState mdays = Qt::PartiallyChecked;
        // The editor is kept between uses, so text from an earlier showing has to be cleared when
        // a new type is added.
        editor.typeNameEdit->setText(QStringLiteral("left over"));
        QTimer::singleShot(0, &editor, [&] {
            shownName = editor.typeNameEdit->text();
            hints = editor.fromColourPicker->toolTip() + u'|' + editor.toColourPicker->toolTip();
            mdays = editor.severalDaysBox->checkState();
            QTest::keyClicks(editor.typeNameEdit, QStringLiteral("Dienstreise"));
            editor.saveClicked();
        });
        dialogs.list.addClicked();
        QCOMPARE(shownName, QString());
        QCOMPARE(hints, QStringLiteral("Automatic|Automatic"));
        QCOMPARE(mdays, Qt::Unchecked);
        // The demo types have the IDs 1 to 5, so the new one is found under 6. Colours that were
        // not chosen are stored as "clNone" and not as empty text, and QuickLaunch is on although
        // the test set nothing for it.
        const StoredType stored = storedType(office, 6);
        QCOMPARE(stored.name, QStringLiteral("Dienstreise"));
        QCOMPARE(stored.farbe, QStringLiteral("clNone"));
        QCOMPARE(stored.farbebis, QStringLiteral("clNone"));
        QVERIFY(stored.quickLaunch);
        QVERIFY(!stored.mdays);
        QCOMPARE(dialogs.list.dataGrid->model()->rowCount(), 6);
    }

    // A colour that has a name is stored by that name, others as hexadecimal text with blue first
    // and red last. Red FF, green 66, blue 00 thus becomes $000066FF, and red 0, green 128, blue
    // 255 becomes $00FF8000.
    void colourTextOfThePickedColour_data() {
        QTest::addColumn<QColor>("from");
        QTest::addColumn<QColor>("to");
        QTest::addColumn<QString>("farbe");
        QTest::addColumn<QString>("farbebis");
        QTest::newRow("pure red, blue") << QColor(255, 0, 0) << QColor(0, 0, 255) << "clRed"
                                        << "clBlue";
        QTest::newRow("palette orange, any colour")
            << QColor(0xFF, 0x66, 0x00) << QColor(0, 128, 255) << "$000066FF"
            << "$00FF8000";
        QTest::newRow("automatic") << QColor() << QColor(0, 255, 0) << "clNone"
                                   << "clLime";
    }

    void colourTextOfThePickedColour() {
        QFETCH(QColor, from);
        QFETCH(QColor, to);
        QFETCH(QString, farbe);
        QFETCH(QString, farbebis);
        admintest::Office office;
        Dialogs dialogs(office);
        StatusTypeEditor& editor = dialogs.editor;
        QVERIFY(admintest::moveToId(*office.dm().tbl_Stati, 4));
        QColor previewFrom, previewTo;
        QString hint;
        QTimer::singleShot(0, &editor, [&] {
            pick(editor.fromColourPicker, from);
            pick(editor.toColourPicker, to);
            // Read before Save, so these show that the preview follows the pickers while the
            // editor is still open.
            previewFrom = editor.previewPanel->color();
            previewTo = editor.previewPanel->colorTo();
            hint = editor.toColourPicker->toolTip();
            editor.saveClicked();
        });
        dialogs.list.editClicked();
        QCOMPARE(previewFrom, from);
        QCOMPARE(previewTo, to);
        QCOMPARE(hint, ui::rgbHint(to));
        const StoredType stored = storedType(office, 4);
        QCOMPARE(stored.name, QStringLiteral("Homeoffice"));
        QCOMPARE(stored.farbe, farbe);
        QCOMPARE(stored.farbebis, farbebis);
        QVERIFY(stored.quickLaunch);
    }

    // Saving without a change may rewrite the text but must keep the colour. "$0000FFFF" comes
    // back as "clYellow", "255" as "clRed" and an empty text as "clNone".
    void storedColoursShowAtOnceAndSurviveAnUnchangedSave_data() {
        QTest::addColumn<QString>("farbe");
        QTest::addColumn<QString>("farbebis");
        QTest::addColumn<QColor>("shownFrom");
        QTest::addColumn<QColor>("shownTo");
        QTest::addColumn<QString>("savedFarbe");
        QTest::addColumn<QString>("savedFarbebis");
        QTest::newRow("hexadecimal")
            << "$0000FFFF"
            << "$000080FF" << QColor(255, 255, 0) << QColor(255, 128, 0) << "clYellow"
            << "$000080FF";
        // A system colour is shown by its current RGB value but stored again by name, so it is not
        // frozen to that value. In $00123456 the blue part is 12, green 34 and red 56, which gives
        // the QColor expected here.
        QTest::newRow("system colour")
            << "clBtnFace"
            << "$00123456" << QColor(240, 240, 240) << QColor(0x56, 0x34, 0x12) << "clBtnFace"
            << "$00123456";
        // "clDefault" has no colour to show, so the picker is as empty as for "clNone". The saved
        // text must still be "clDefault", so the editor cannot derive it from the shown colour
        // alone.
        QTest::newRow("decimal, default") << "255"
                                          << "clDefault" << QColor(255, 0, 0) << QColor() << "clRed"
                                          << "clDefault";
        QTest::newRow("empty texts") << ""
                                     << "" << QColor() << QColor() << "clNone"
                                     << "clNone";
    }

    void storedColoursShowAtOnceAndSurviveAnUnchangedSave() {
        QFETCH(QString, farbe);
        QFETCH(QString, farbebis);
        QFETCH(QColor, shownFrom);
        QFETCH(QColor, shownTo);
        QFETCH(QString, savedFarbe);
        QFETCH(QString, savedFarbebis);
        admintest::Office office;
        Dialogs dialogs(office);
        StatusTypeEditor& editor = dialogs.editor;
        storeColours(office, 3, farbe, farbebis);
        QColor pickerFrom, pickerTo, previewFrom, previewTo;
        Qt::CheckState mdays = Qt::PartiallyChecked;
        QTimer::singleShot(0, &editor, [&] {
            // The values are read before any input, so they are what opening the editor on the row
            // produced.
            pickerFrom = editor.fromColourPicker->color();
            pickerTo = editor.toColourPicker->color();
            previewFrom = editor.previewPanel->color();
            previewTo = editor.previewPanel->colorTo();
            mdays = editor.severalDaysBox->checkState();
            editor.saveClicked();
        });
        dialogs.list.editClicked();
        QCOMPARE(pickerFrom, shownFrom);
        QCOMPARE(pickerTo, shownTo);
        QCOMPARE(previewFrom, shownFrom);
        QCOMPARE(previewTo, shownTo);
        QCOMPARE(mdays, Qt::Checked); // Urlaub spans several days
        const StoredType stored = storedType(office, 3);
        QCOMPARE(stored.name, QStringLiteral("Urlaub"));
        QCOMPARE(stored.farbe, savedFarbe);
        QCOMPARE(stored.farbebis, savedFarbebis);
        QVERIFY(stored.mdays);
    }

    void cancelKeepsTheStoredValues_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("A&bbrechen") << false;
        QTest::newRow("Escape") << true;
    }

    void cancelKeepsTheStoredValues() {
        QFETCH(bool, escape);
        admintest::Office office;
        Dialogs dialogs(office);
        StatusTypeEditor& editor = dialogs.editor;
        // The window has no close button, which leaves the cancel button and Escape as the two
        // ways to test.
        QVERIFY(!(editor.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(admintest::moveToId(*office.dm().tbl_Stati, 3));
        QTimer::singleShot(0, &editor, [&] {
            editor.typeNameEdit->setText(QStringLiteral("Ferien"));
            pick(editor.fromColourPicker, QColor(255, 0, 0));
            editor.severalDaysBox->click();
            if (escape)
                QTest::keyClick(&editor, Qt::Key_Escape);
            else
                editor.cancelClicked();
        });
        dialogs.list.editClicked();
        QCOMPARE(office.dm().tbl_Stati->state(), DatasetState::Browse);
        // The box writes into the pending row as soon as it is clicked, so this checks that
        // cancelling took the change back in the dataset as well.
        QCOMPARE(office.dm().tbl_Stati->fieldByName(QStringLiteral("MDays")).asBoolean(), true);
        const StoredType stored = storedType(office, 3);
        QCOMPARE(stored.name, QStringLiteral("Urlaub"));
        // Saving would have turned this text into "clYellow". That it still has its hexadecimal
        // form shows that nothing was written.
        QCOMPARE(stored.farbe, QStringLiteral("$0000FFFF"));
        QVERIFY(stored.mdays);
    }

    void severalDaysBox() {
        admintest::Office office;
        Dialogs dialogs(office);
        StatusTypeEditor& editor = dialogs.editor;
        auto& stati = *office.dm().tbl_Stati;
        // A row whose MDays is empty, as only a pending row can be.
        stati.append();
        // prepare() is called directly on the appended row, because a type added through the list
        // starts with the box unticked and not undecided.
        editor.prepare(QStringLiteral("Seminar"), std::nullopt, std::nullopt);
        QCOMPARE(editor.severalDaysBox->checkState(), Qt::PartiallyChecked);
        // Showing the undecided state must not itself write a value into the row.
        QVERIFY(stati.fieldByName(QStringLiteral("MDays")).isNull());
        // Clicks give Yes and No only, written into the pending row at once.
        const Qt::CheckState expected[] = {Qt::Checked, Qt::Unchecked, Qt::Checked};
        // The third step is the telling one. A three-state check box would by default go from
        // partly checked to checked, to unchecked and back to partly checked, whereas here the
        // third click must give checked again.
        for (const Qt::CheckState state : expected) {
            editor.severalDaysBox->click();
            QCOMPARE(editor.severalDaysBox->checkState(), state);
            QCOMPARE(stati.fieldByName(QStringLiteral("MDays")).asBoolean(), state == Qt::Checked);
        }
        editor.saveClicked();
        QVERIFY(storedType(office, 6).mdays);
    }

    void swatchPainting_data() {
        QTest::addColumn<QString>("farbe");
        QTest::addColumn<QString>("farbebis");
        QTest::addColumn<QColor>("top"); // invalid: the grid's own colour
        QTest::addColumn<QColor>("bottom");
        QTest::newRow("gradient") << "clRed"
                                  << "clBlue" << QColor(255, 0, 0) << QColor(0, 0, 255);
        // With only Farbe set, the swatch has that one colour from top to bottom instead of fading
        // into something else.
        QTest::newRow("only Farbe") << "clLime"
                                    << "" << QColor(0, 255, 0) << QColor(0, 255, 0);
        QTest::newRow("neither") << ""
                                 << "" << QColor() << QColor();
        QTest::newRow("no colour twice") << "clNone"
                                         << "clNone" << QColor() << QColor();
    }

    void swatchPainting() {
        QFETCH(QString, farbe);
        QFETCH(QString, farbebis);
        QFETCH(QColor, top);
        QFETCH(QColor, bottom);
        admintest::Office office;
        Dialogs dialogs(office);
        storeColours(office, 4, farbe, farbebis);
        StatusTypeList& list = dialogs.list;
        list.show();
        const QImage image = list.dataGrid->viewport()->grab().toImage();
        // visualRect() gives viewport coordinates, which fit the picture because it was taken of
        // the viewport. Row 3 is the type with ID 4 whose colours were just stored, and column 1
        // holds the swatch.
        const QRect cell = list.dataGrid->visualRect(list.dataGrid->model()->index(3, 1));
        // Serves as the expected colour where no swatch is painted. Row 3 is suitable for this
        // because showing the list selects the first row, so the selection colour does not cover
        // the cell.
        const QColor gridColour = list.dataGrid->palette().color(QPalette::Base);
        // Some tolerance is needed because the samples are taken one pixel inside the cell, where
        // a gradient has already moved a little towards its other end.
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
                   std::abs(a.blue() - b.blue()) < 40;
        };
        const QColor atTop = image.pixelColor(cell.center().x(), cell.top() + 1);
        const QColor atBottom = image.pixelColor(cell.center().x(), cell.bottom() - 1);
        QVERIFY2(near(atTop, top.isValid() ? top : gridColour), qPrintable(atTop.name()));
        QVERIFY2(near(atBottom, bottom.isValid() ? bottom : gridColour),
                 qPrintable(atBottom.name()));
        QVERIFY(TaskDialog::shownForTesting().isEmpty());
        list.hide();
    }

    void anUnreadableColourText() {
        admintest::Office office;
        Dialogs dialogs(office);
        storeColours(office, 3, QStringLiteral("Rot"), QStringLiteral("clMaroon"));
        StatusTypeList& list = dialogs.list;
        list.show();
        // Runs the event loop until the report appears, since it need not be there yet when show()
        // returns.
        QTRY_VERIFY(TaskDialog::lastShown().has_value());
        const auto shown = TaskDialog::lastShown();
        QCOMPARE(shown->kind, TaskDialog::Kind::ErrorReport);
        QCOMPARE(shown->text, QStringLiteral("'Rot' ist kein gültiger Integerwert"));
        QCOMPARE(TaskDialog::shownForTesting().size(), 1);
        // The list still paints, the other rows with their colours.
        const QImage image = list.dataGrid->viewport()->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(list.isVisible());

        // Opening that row for editing reports the same error, then lets the administrator
        // repair it: the unreadable colour shows as none, the readable one as stored.
        auto& stati = *office.dm().tbl_Stati;
        QVERIFY(admintest::moveToId(stati, 3));
        // Starts as a valid colour, so the invalid one expected later must really have come from
        // the picker.
        QColor shownFrom(1, 2, 3), shownTo;
        qsizetype reportsBeforeTheEditor = 0;
        QTimer::singleShot(0, &dialogs.editor, [&] {
            reportsBeforeTheEditor = TaskDialog::shownForTesting().size();
            shownFrom = dialogs.editor.fromColourPicker->color();
            shownTo = dialogs.editor.toColourPicker->color();
            dialogs.editor.saveClicked();
        });
        list.editClicked();
        // One report came from the list and one from editClicked(). Painting the list again for
        // the picture added none, so an unreadable text is not reported afresh with each repaint.
        QCOMPARE(reportsBeforeTheEditor, 2);
        QCOMPARE(TaskDialog::shownForTesting().last().kind, TaskDialog::Kind::ErrorReport);
        QCOMPARE(TaskDialog::shownForTesting().last().text,
                 QStringLiteral("'Rot' ist kein gültiger Integerwert"));
        QVERIFY(!shownFrom.isValid());
        QCOMPARE(shownTo, QColor(0x80, 0, 0));
        QCOMPARE(stati.state(), DatasetState::Browse);
        // Saving replaces the unreadable "Rot" with "clNone", which ends the error for this row,
        // and the readable second colour keeps its text.
        const StoredType repaired = storedType(office, 3);
        QCOMPARE(repaired.farbe, QStringLiteral("clNone"));
        QCOMPARE(repaired.farbebis, QStringLiteral("clMaroon"));
        list.hide();
    }

    void aFailedPostKeepsTheEditorOpen() {
        admintest::Office office;
        Dialogs dialogs(office);
        auto& stati = *office.dm().tbl_Stati;
        QVERIFY(admintest::moveToId(stati, 5));
        // The list is not involved here, so the test puts the row into edit itself, as prepare()
        // expects. The editor is opened with show(), which returns at once, and so no timer is
        // needed.
        stati.edit();
        StatusTypeEditor& editor = dialogs.editor;
        editor.prepare(QStringLiteral("Besprechung"), tavorin::clNone, tavorin::clNone);
        editor.show();
        editor.typeNameEdit->setText(QStringLiteral("Termin"));
        tavorin::db::TableDataset other(*office.dm().con1, QStringLiteral("probe"),
                                        tavorin::db::statiFields(), QStringLiteral("Stati"));
        other.open();
        QVERIFY(admintest::moveToId(other, 5));
        // Deletes the row through a second dataset while tbl_Stati still has it in edit, so the
        // following post finds no row to write to.
        other.deleteRecord();
        editor.saveClicked();
        const auto shown = TaskDialog::lastShown();
        QVERIFY(shown);
        QCOMPARE(shown->kind, TaskDialog::Kind::ErrorReport);
        QVERIFY(editor.isVisible());
        // The edit is still pending after the failed post, so the new name is not lost. Cancelling
        // must then close the editor even though the row no longer exists.
        QCOMPARE(stati.state(), DatasetState::Edit);
        editor.cancelClicked();
        QVERIFY(!editor.isVisible());
    }
};

// Supplies main() for this test program. The generated file is included below it because the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(StatusTypesTest)
#include "status_types_test.moc"
