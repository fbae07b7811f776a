/*
 * Drives the colour picker the way a person would and checks the palette and hint text it works
 * with. Buttons in the pop-up are found by object name, and each choice is followed through to the
 * colour, the tooltip and the colorSelected signal. An invalid QColor means "no colour" as a
 * setting and as a result, but from the chooser behind "moreColors" it means that the question was
 * cancelled.
 */
#include "tests/support/qt_test_main.h"
#include "ui/color_picker.h"

#include <QAbstractButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {

QAbstractButton* popupButton(ui::ColorPicker& picker, const QString& name) {
    // Gives null both without a pop-up and when no button has that name, so callers verify the
    // pointer before they click.
    return picker.popup() ? picker.popup()->findChild<QAbstractButton*>(name) : nullptr;
}

int paletteIndexOf(const QColor& colour) {
    // Yields -1 for a colour outside the palette. The position is also the number in the swatch's
    // object name.
    return static_cast<int>(ui::officePaletteColours().indexOf(colour));
}

} // namespace

class ColorPickerTest : public QObject {
    Q_OBJECT

private slots:
    void paletteHasFortyDistinctColours() {
        const QList<QColor>& colours = ui::officePaletteColours();
        QCOMPARE(colours.size(), 40);
        // A repeated colour would be swallowed by the set and leave it with fewer than 40 entries.
        QSet<QRgb> distinct;
        for (const QColor& colour : colours) {
            distinct.insert(colour.rgb());
        }
        QCOMPARE(distinct.size(), 40);
        // The ends are fixed points: with 40 colours white sits at index 39, which the "white
        // swatch" row below relies on.
        QCOMPARE(colours.first(), QColor(Qt::black));
        QCOMPARE(colours.last(), QColor(Qt::white));
        // The pure colours that have names of their own in the stored colour text.
        for (const QRgb named : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0x808080u}) {
            QVERIFY2(paletteIndexOf(QColor(named)) >= 0, qPrintable(QColor(named).name()));
        }
    }

    void hintNamesTheRgbValue_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("hint");
        QTest::newRow("orange") << QColor(255, 128, 0) << "RGB(255, 128, 0)";
        QTest::newRow("black") << QColor(Qt::black) << "RGB(0, 0, 0)";
        QTest::newRow("no colour") << QColor() << "Automatic";
    }

    void hintNamesTheRgbValue() {
        QFETCH(QColor, colour);
        QFETCH(QString, hint);
        QCOMPARE(ui::rgbHint(colour), hint);
        // The widget has to refresh its tooltip on setColor(), also when the colour given is
        // invalid.
        ui::ColorPicker picker;
        picker.setColor(colour);
        QCOMPARE(picker.toolTip(), hint);
    }

    void choosingFromThePopUp_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("red swatch")
            << QStringLiteral("swatch%1").arg(paletteIndexOf(Qt::red)) << QColor(Qt::red);
        QTest::newRow("white swatch") << QStringLiteral("swatch39") << QColor(Qt::white);
        QTest::newRow("Automatic") << QStringLiteral("automatic") << QColor();
    }

    void choosingFromThePopUp() {
        QFETCH(QString, button);
        QFETCH(QColor, expected);
        ui::ColorPicker picker;
        // Differs from the expected colour in each row, so a click that changes nothing cannot
        // pass.
        picker.setColor(QColor(0x123456));
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // Created after setColor(), so that only what the click causes is counted.
        QSignalSpy selected(&picker, &ui::ColorPicker::colorSelected);

        QTest::mouseClick(&picker, Qt::LeftButton);
        // Waits for the pop-up, as its buttons can be looked up and clicked only once it is there.
        QTRY_VERIFY(picker.popup() && picker.popup()->isVisible());
        QAbstractButton* choice = popupButton(picker, button);
        QVERIFY(choice);
        QTest::mouseClick(choice, Qt::LeftButton);

        QCOMPARE(selected.count(), 1);
        // The outer first() is the first emission, the inner one its first argument.
        QCOMPARE(selected.first().first().value<QColor>(), expected);
        QCOMPARE(picker.color(), expected);
        QCOMPARE(picker.hasColour(), expected.isValid());
        QCOMPARE(picker.toolTip(), ui::rgbHint(expected));
        QTRY_VERIFY(!picker.popup()->isVisible());
    }

    void moreColoursAsksForAnyColour_data() {
        QTest::addColumn<QColor>("answer");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<int>("emitted");
        QTest::newRow("chosen") << QColor(0x12, 0x34, 0x56) << QColor(0x12, 0x34, 0x56) << 1;
        // An invalid answer keeps the red set beforehand and emits nothing, unlike the "automatic"
        // button, where an invalid colour is a real choice with one signal.
        QTest::newRow("cancelled") << QColor() << QColor(Qt::red) << 0;
    }

    void moreColoursAsksForAnyColour() {
        QFETCH(QColor, answer);
        QFETCH(QColor, expected);
        QFETCH(int, emitted);
        ui::ColorPicker picker;
        picker.setColor(Qt::red);
        QColor offered;
        // Answers in place of a person and records the colour it was offered. The picker has to
        // call it within click(), because offered is read straight afterwards.
        picker.setMoreColoursChooser([&](QWidget*, const QColor& initial) {
            offered = initial;
            return answer;
        });
        QSignalSpy selected(&picker, &ui::ColorPicker::colorSelected);
        picker.showPopup();
        QAbstractButton* more = popupButton(picker, QStringLiteral("moreColors"));
        QVERIFY(more);
        more->click();
        QCOMPARE(offered, QColor(Qt::red));
        QCOMPARE(picker.color(), expected);
        QCOMPARE(selected.count(), emitted);
    }

    void settingAColourIsNoChoice() {
        ui::ColorPicker picker;
        QVERIFY(!picker.hasColour());
        QSignalSpy selected(&picker, &ui::ColorPicker::colorSelected);
        // Changes made from code are silent, so whoever listens to colorSelected hears of choices
        // only. The second call also has to wipe out the blue set by the first.
        picker.setColor(Qt::blue);
        picker.setNoColour();
        QCOMPARE(selected.count(), 0);
        QVERIFY(!picker.color().isValid());
    }
};

TAVORIN_QTEST_MAIN(ColorPickerTest)

#include "color_picker_test.moc"
