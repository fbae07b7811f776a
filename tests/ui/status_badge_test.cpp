/*
 * Checks the badge's text, when it hides, how it is painted and that a double click is reported.
 * Visibility follows the text shown: "0" hides the badge whether it came from a count or from a
 * text, and other values bring it back.
 */
#include "tests/support/qt_test_main.h"
#include "ui/status_badge.h"

#include <QSignalSpy>
#include <QTest>

class StatusBadgeTest : public QObject {
    Q_OBJECT

private slots:
    void hiddenWhileItReadsZero_data() {
        QTest::addColumn<bool>("byCount");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("visible");
        QTest::newRow("count 3") << true << 3 << QString() << "3" << true;
        QTest::newRow("count 0") << true << 0 << QString() << "0" << false;
        // Counts below zero are shown as 0, so -2 hides the badge too.
        QTest::newRow("negative count") << true << -2 << QString() << "0" << false;
        QTest::newRow("text 12") << false << 0 << "12"
                                 << "12" << true;
        QTest::newRow("text 0") << false << 0 << "0"
                                << "0" << false;
    }

    void hiddenWhileItReadsZero() {
        QFETCH(bool, byCount);
        QFETCH(int, count);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, visible);
        QWidget headerBar;
        auto* badge = new ui::StatusBadge(&headerBar);
        QVERIFY(badge->isHidden());
        QCOMPARE(badge->text(), QStringLiteral("0"));
        // Makes the badge visible first. The zero rows then prove that it gets hidden again, not
        // just that it began that way.
        badge->setCount(7);
        if (byCount) {
            badge->setCount(count);
        } else {
            badge->setText(text);
        }
        QCOMPARE(badge->text(), shown);
        // The header bar is never shown, so isVisible() would be false in each row; isHidden()
        // reports the badge's own state.
        QCOMPARE(!badge->isHidden(), visible);
    }

    void paintsAYellowDiscWithAGreyRim() {
        // Inside a window: a top-level window has a least width on Windows.
        QWidget window;
        ui::StatusBadge badge(&window);
        badge.setCount(3);
        const QImage image = badge.grab().toImage();
        QCOMPARE(image.size(), QSize(16, 16));
        // In the middle column just below the rim and above the digit: strong red and green with
        // little blue make yellow.
        const QColor fill = image.pixelColor(8, 2);
        QVERIFY(fill.red() > 230 && fill.green() > 200 && fill.blue() < 60);
        const QColor rim = image.pixelColor(8, 0);
        // Grey has nearly equal channels. In the fill, red and blue lie more than 170 apart, so a
        // limit of 40 tells the two clearly apart.
        QVERIFY(qAbs(rim.red() - rim.blue()) < 40 && rim.red() < 200);
        QVERIFY(image.pixelColor(0, 0) != fill); // the corner lies outside the disc
    }

    void doubleClickIsReported() {
        ui::StatusBadge badge;
        badge.setCount(1);
        QSignalSpy doubleClicked(&badge, &ui::StatusBadge::doubleClicked);
        QTest::mouseDClick(&badge, Qt::LeftButton, {}, {8, 8});
        QCOMPARE(doubleClicked.count(), 1);
    }
};

TAVORIN_QTEST_MAIN(StatusBadgeTest)

#include "status_badge_test.moc"
