/*
 * Checks what a click on a drop-down button does and whether the painted face follows the applied
 * style. With a split button the arrow opens the menu and the rest reports a click; unsplit, the
 * whole face opens it; without a menu there is no arrow at all. Opened menus are tidied up between
 * tests by cleanup().
 */
#include "tests/support/qt_test_main.h"
#include "ui/app_styler.h"
#include "ui/glow_button.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

class GlowButtonTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each row. The unsplit test ends with its
    // menu open, which would otherwise take the input of the next test. It loops because closing
    // one pop-up can leave another active.
    void cleanup() {
        for (QWidget* popup = QApplication::activePopupWidget(); popup;
             popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    }

    void arrowOpensTheMenuAndTheRestClicks() {
        QWidget window;
        QMenu menu(&window);
        menu.addAction(QStringLiteral("Nachrichten"));
        auto* button = new ui::GlowButton(QStringLiteral("Abwesend"), &window);
        button->setObjectName(QStringLiteral("btn_dropdown"));
        button->setDropDownMenu(&menu);
        button->setGeometry(43, 2, 105, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(button, &QAbstractButton::clicked);

        QTest::mouseClick(button, Qt::LeftButton, {}, {20, 10});
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!menu.isVisible());

        // The target comes from arrowRect(), so the click follows the button's size. Opening the
        // menu must not count as a click, hence the count stays at 1.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->arrowRect().center());
        QTRY_VERIFY(menu.isVisible());
        QCOMPARE(clicked.count(), 1);
        QVERIFY(button->isDroppedDown());
        // The menu's top left corner meets the button's bottom left corner, 20 pixels below its
        // top.
        QCOMPARE(menu.pos(), button->mapToGlobal(QPoint(0, button->height())));

        menu.close();
        QTRY_VERIFY(!button->isDroppedDown());
    }

    void unsplitButtonOpensTheMenuAnywhere() {
        QWidget window;
        QMenu menu(&window);
        menu.addAction(QStringLiteral("Anwesend"));
        auto* button = new ui::GlowButton(QStringLiteral("Status"), &window);
        button->setDropDownMenu(&menu);
        // Splitting is on unless switched off, which the test above relies on.
        button->setDropDownSplit(false);
        button->resize(100, 22);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(button, &QAbstractButton::clicked);

        QTest::mouseClick(button, Qt::LeftButton, {}, {10, 10});
        QTRY_VERIFY(menu.isVisible());
        QCOMPARE(clicked.count(), 0);
    }

    void withoutMenuThereIsNoArrow() {
        ui::GlowButton button(QStringLiteral("S&chließen"));
        QVERIFY(button.arrowRect().isEmpty());
        button.dropDown(); // nothing to drop down; must not fail
        QVERIFY(!button.isDroppedDown());
    }

    void faceFollowsTheStyle_data() {
        QTest::addColumn<int>("styleNumber");
        QTest::newRow("Office 2003 Blue") << int(ui::tsOffice2003Blue);
        QTest::newRow("Windows 7") << int(ui::tsWindows7);
        QTest::newRow("Office 2010 Black") << int(ui::tsOffice2010Black);
    }

    void faceFollowsTheStyle() {
        QFETCH(int, styleNumber);
        ui::AppStyler styler;
        styler.apply(styleNumber);
        ui::GlowButton button;
        button.resize(40, 22);
        // A reference to a member of a returned temporary keeps the whole palette alive for the
        // scope.
        const ui::ButtonColours& colours = ui::stylePalette(styleNumber).button;
        const QColor expected = ui::blendColours(colours.face, colours.faceTo, 0.5);
        // The centre of a 40 by 22 button without text or icon, so only the gradient shows. Row 11
        // is not exactly halfway, so a contrast ratio just below 1.1 is accepted instead of
        // equality.
        const QColor seen = button.grab().toImage().pixelColor(20, 11);
        QVERIFY2(ui::contrastRatio(seen, expected) < 1.1,
                 qPrintable(seen.name() + QStringLiteral(" vs ") + expected.name()));
        styler.apply(ui::kDefaultStyleNumber);
    }
};

TAVORIN_QTEST_MAIN(GlowButtonTest)

#include "glow_button_test.moc"
