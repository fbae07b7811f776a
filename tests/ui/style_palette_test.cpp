/*
 * Judges the style palettes by calculation instead of by eye: readable text, visible borders, a
 * distinct look for each style and a fallback for unknown numbers. Most of it rests on
 * contrastRatio(), so its fixed points are checked as well. The loops run from the first to the
 * last style number, which means that a style added within these bounds is covered without a
 * change here.
 */
#include "tests/support/qt_test_main.h"
#include "ui/style_palette.h"

#include <QSet>
#include <QTest>

#include <climits>

namespace {

// WCAG's level for normal text.
constexpr double kReadable = 4.5;

} // namespace

class StylePaletteTest : public QObject {
    Q_OBJECT

private slots:
    void contrastArithmetic() {
        // The ratio divides the lighter luminance by the darker, each raised by 0.05: 1.05 / 0.05
        // = 21 is the most possible, 1 means equal colours, and the order of the arguments does
        // not matter.
        QCOMPARE(ui::contrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(ui::contrastRatio(QColor(0x336699), QColor(0x336699)), 1.0);
        QCOMPARE(ui::contrastRatio(Qt::white, Qt::black), ui::contrastRatio(Qt::black, Qt::white));
        // Each channel moves halfway on its own: 0 to 100 gives 50, 100 to 200 gives 150, 200 to 0
        // gives 100.
        QCOMPARE(ui::blendColours(QColor(0, 100, 200), QColor(100, 200, 0), 0.5),
                 QColor(50, 150, 100));
        // A share above 1 is limited to the second colour and does not overshoot.
        QCOMPARE(ui::blendColours(Qt::black, Qt::white, 2.0), QColor(Qt::white));
    }

    void everyStyleHasReadableText_data() {
        QTest::addColumn<int>("styleNumber");
        for (int number = ui::kFirstStyleNumber; number <= ui::kLastStyleNumber; ++number) {
            QTest::addRow("style %d", number) << number;
        }
    }

    void everyStyleHasReadableText() {
        QFETCH(int, styleNumber);
        const ui::StylePalette p = ui::stylePalette(styleNumber);
        // Catches a style that silently falls back to the default, whose colours would pass the
        // checks below.
        QCOMPARE(p.styleNumber, styleNumber);
        QVERIFY(!p.name.isEmpty());

        // Where a surface is a gradient, the text is tested against both of its ends, since it may
        // lie over either.
        const struct {
            const char* what;
            QColor ink;
            QColor paper;
        } pairs[] = {
            {"window", p.windowText, p.window},
            {"edit", p.baseText, p.base},
            {"selection", p.highlightText, p.highlight},
            {"tooltip", p.toolTipText, p.toolTip},
            {"panel top", p.panel.text, p.panel.color},
            {"panel bottom", p.panel.text, p.panel.colorTo},
            {"button top", p.button.text, p.button.face},
            {"button bottom", p.button.text, p.button.faceTo},
            {"hover top", p.button.text, p.button.hover},
            {"hover bottom", p.button.text, p.button.hoverTo},
            {"pressed top", p.button.text, p.button.down},
            {"pressed bottom", p.button.text, p.button.downTo},
            {"menu", p.menu.text, p.menu.background},
            {"menu highlight", p.menu.highlightText, p.menu.highlight},
        };
        for (const auto& pair : pairs) {
            // Comes before the ratio, so that a colour left unset fails as such and is not
            // measured.
            QVERIFY(pair.ink.isValid() && pair.paper.isValid());
            const double ratio = ui::contrastRatio(pair.ink, pair.paper);
            QVERIFY2(ratio >= kReadable,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(pair.what)).arg(ratio)));
        }
        // Borders must be seen against what they frame, or panels run into one another.
        QVERIFY(ui::contrastRatio(p.panel.border, p.panel.colorTo) > 1.3);
        QVERIFY(ui::contrastRatio(p.headerBar.border, p.headerBar.colorTo) > 1.3);
    }

    void everyStyleLooksDifferent() {
        QSet<QString> looks;
        for (int number = ui::kFirstStyleNumber; number <= ui::kLastStyleNumber; ++number) {
            const ui::StylePalette p = ui::stylePalette(number);
            // Four colours joined into one key. Styles that agree in all four collapse into one
            // entry and make the set too small.
            looks.insert(QStringList{p.window.name(), p.headerBar.color.name(),
                                     p.headerBar.colorTo.name(), p.panel.colorTo.name()}
                             .join(u','));
        }
        // Both bounds are style numbers themselves, hence the plus one.
        QCOMPARE(looks.size(), ui::kLastStyleNumber - ui::kFirstStyleNumber + 1);
    }

    void unknownNumbersFallBackToTheDefault_data() {
        QTest::addColumn<int>("styleNumber");
        QTest::newRow("-1") << -1;
        QTest::newRow("16") << 16;
        QTest::newRow("999") << 999;
        // The lowest int shows that the range check also copes with extreme values.
        QTest::newRow("INT_MIN") << INT_MIN;
    }

    void unknownNumbersFallBackToTheDefault() {
        QFETCH(int, styleNumber);
        QCOMPARE(ui::normalisedStyleNumber(styleNumber), ui::kDefaultStyleNumber);
        const ui::StylePalette fallback = ui::stylePalette(styleNumber);
        // Written as a number on purpose: changing the default constant has to fail here, where
        // the comparison above would go along with it.
        QCOMPARE(fallback.styleNumber, 15);
        QCOMPARE(fallback.headerBar.color, ui::stylePalette(15).headerBar.color);
        QCOMPARE(fallback.window, ui::stylePalette(15).window);
    }
};

TAVORIN_QTEST_MAIN(StylePaletteTest)

#include "style_palette_test.moc"
