/*
 * Checks panels by the pictures they paint. render() draws one caption black on white, and the
 * tests compare two such pictures pixel by pixel or let inkOf() measure where the text lies. This
 * works because both sides are drawn with the same size, colours and base font. Mouse clicks and
 * hints are checked directly on a panel.
 */
#include "tests/support/qt_test_main.h"
#include "ui/panel_styler.h"
#include "ui/styled_panel.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// Rows and columns of a picture in which the text ink (here black) shows.
struct Ink {
    // Number of distinct columns with ink, while rows lists the y values from top to bottom, so
    // that gaps between lines can be found.
    int columns = 0;
    QList<int> rows;
};

Ink inkOf(const QImage& image) {
    Ink ink;
    QList<bool> column(image.width(), false);
    for (int y = 0; y < image.height(); ++y) {
        bool any = false;
        for (int x = 0; x < image.width(); ++x) {
            // Only clearly dark pixels count; the pale edges left by smoothing do not.
            if (qGray(image.pixel(x, y)) < 100) {
                any = true;
                column[x] = true;
            }
        }
        if (any) {
            ink.rows.append(y);
        }
    }
    ink.columns = static_cast<int>(std::count(column.begin(), column.end(), true));
    return ink;
}

QImage render(const QString& caption, bool boldFont = false) {
    // Declared before the panel and so destroyed after it, as the panel is given its address.
    ui::PanelStyler styler;
    ui::StyledPanel panel;
    panel.setStyler(&styler);
    // Without a border and with white at both ends of the gradient, any dark pixel belongs to the
    // text.
    panel.setBorderWidth(0);
    panel.setColor(Qt::white);
    panel.setColorTo(Qt::white);
    panel.setTextColor(Qt::black);
    if (boldFont) {
        // Starts from the styler's own font and changes the weight alone, so the picture can match
        // bold markup exactly.
        QFont font = styler.look().font;
        font.setBold(true);
        panel.setFont(font);
    }
    panel.setCaption(caption);
    panel.resize(200, 40);
    return panel.grab().toImage();
}

} // namespace

class StyledPanelTest : public QObject {
    Q_OBJECT

private slots:
    void boldMarkupPaintsInTheBoldFont() {
        QCOMPARE(render(QStringLiteral("<b>Mustermann</b>")),
                 render(QStringLiteral("Mustermann"), true));
        // Guards the comparison above: if bold made no visible difference, equal pictures would
        // prove nothing.
        QVERIFY(render(QStringLiteral("<B>Mustermann</B>")) !=
                render(QStringLiteral("Mustermann")));
    }

    void otherTagsAreShownAsTyped() {
        // The tag characters themselves are painted, so the caption takes more room.
        const int plain = inkOf(render(QStringLiteral("Max"))).columns;
        QVERIFY(inkOf(render(QStringLiteral("<i>Max</i>"))).columns > plain);
        QVERIFY(inkOf(render(QStringLiteral("Max &amp;"))).columns > plain);
    }

    void lineBreakStartsASecondLine() {
        const Ink one = inkOf(render(QStringLiteral("Max")));
        const Ink two = inkOf(render(QStringLiteral("Max<br>Max")));
        QVERIFY(!one.rows.isEmpty());
        // Two bands of ink with a gap between them, each as high as the single line.
        QCOMPARE(two.rows.size(), 2 * one.rows.size());
        // The span from first to last row exceeds the number of inked rows only if there is a gap.
        // The sample word has no dots or accents, so a gap cannot come from within a line.
        QVERIFY(two.rows.last() - two.rows.first() + 1 > two.rows.size());
    }

    void clicksAndDoubleClicks() {
        ui::StyledPanel panel;
        panel.resize(80, 20);
        QSignalSpy clicked(&panel, &ui::StyledPanel::clicked);
        QSignalSpy doubleClicked(&panel, &ui::StyledPanel::doubleClicked);

        QTest::mouseClick(&panel, Qt::LeftButton, {}, {10, 10});
        QCOMPARE(clicked.count(), 1);
        // Only the left button clicks, so the count stays at 1.
        QTest::mouseClick(&panel, Qt::RightButton, {}, {10, 10});
        QCOMPARE(clicked.count(), 1);
        QTest::mouseDClick(&panel, Qt::LeftButton, {}, {10, 10});
        QCOMPARE(doubleClicked.count(), 1);
        // A press that leaves the panel before its release is no click.
        const auto clicks = clicked.count();
        // Compared with a fresh count, since the double click before may have added clicks of its
        // own. The panel is 80 wide, so a release at x = 200 lies outside.
        QTest::mousePress(&panel, Qt::LeftButton, {}, {10, 10});
        QTest::mouseRelease(&panel, Qt::LeftButton, {}, {200, 10});
        QCOMPARE(clicked.count(), clicks);
    }

    void hintIsShownLiterally() {
        ui::StyledPanel panel;
        const QString hint = QStringLiteral("<b>Urlaub</b>\r\nseit: 10:00:00");
        panel.setHint(hint);
        // The hint comes back unchanged, line ending included, while the tooltip made from it
        // carries the escaped form.
        QCOMPARE(panel.hint(), hint);
        QVERIFY(panel.toolTip().contains(QStringLiteral("&lt;b&gt;Urlaub&lt;/b&gt;")));
    }
};

TAVORIN_QTEST_MAIN(StyledPanelTest)

#include "styled_panel_test.moc"
