/*
 * Applies styles by number and checks that panels, panel stylers, windows and the application's
 * palette take over the matching colours. Expected values come from stylePalette(), so the tests
 * follow changes to the palettes themselves. Applying a style affects the whole application, which
 * is why each test ends by going back to the default.
 */
#include "tests/support/qt_test_main.h"
#include "ui/app_styler.h"
#include "ui/glow_button.h"
#include "ui/panel_styler.h"
#include "ui/styled_panel.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// Colour at a point of what the widget paints, with a little room for gradient steps.
bool paintsNear(QWidget& widget, QPoint point, const QColor& expected, int tolerance = 6) {
    // grab() renders the widget without showing it. The point must lie inside the widget's size.
    const QColor seen = widget.grab().toImage().pixelColor(point);
    return std::abs(seen.red() - expected.red()) <= tolerance &&
           std::abs(seen.green() - expected.green()) <= tolerance &&
           std::abs(seen.blue() - expected.blue()) <= tolerance;
}

} // namespace

class AppStylerTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, also after a failed one, so no style carries
    // over into the next.
    void cleanup() { ui::AppStyler().apply(ui::kDefaultStyleNumber); }

    void applyingRestylesPanelsThatFollowTheStyler() {
        ui::AppStyler styler;
        ui::PanelStyler shared;
        styler.addPanelStyler(&shared);

        ui::StyledPanel following;
        following.setStyler(&shared);
        ui::StyledPanel own;
        own.setStyler(&shared);
        // Both ends of the gradient get the same red, so the panel is one flat colour and its
        // middle can be compared with tolerance 0.
        own.setColor(QColor(0xFF0000));
        own.setColorTo(QColor(0xFF0000));
        for (ui::StyledPanel* panel : {&following, &own}) {
            panel->resize(60, 32);
        }

        styler.apply(ui::tsOffice2007Obsidian);
        const ui::StylePalette obsidian = ui::stylePalette(ui::tsOffice2007Obsidian);
        QCOMPARE(following.color(), obsidian.panel.color);
        QCOMPARE(following.colorTo(), obsidian.panel.colorTo);
        // One pixel below the top edge the gradient has hardly left its first colour.
        QVERIFY(paintsNear(following, {30, 1}, obsidian.panel.color));

        styler.apply(ui::tsOffice2003Olive);
        const ui::StylePalette olive = ui::stylePalette(ui::tsOffice2003Olive);
        QCOMPARE(following.color(), olive.panel.color);
        QVERIFY(paintsNear(following, {30, 1}, olive.panel.color));
        QCOMPARE(own.color(), QColor(0xFF0000));
        QVERIFY(paintsNear(own, {30, 16}, QColor(0xFF0000), 0));
        // What the panel did not set itself still follows: its border.
        QCOMPARE(own.borderColor(), olive.panel.border);

        // Gives up the panel's own colours; it takes those of the style already applied, without
        // another apply().
        own.useStylerColours();
        QCOMPARE(own.color(), olive.panel.color);
    }

    void eachStylerFollowsItsRole() {
        ui::AppStyler styler;
        ui::PanelStyler header(ui::PanelStyler::Role::HeaderBar);
        ui::PanelStyler board(ui::PanelStyler::Role::Background);
        styler.addPanelStyler(&header);
        styler.addPanelStyler(&board);
        // Set up after the stylers were added, so it counts only the signals of the apply() below:
        // one, although several colours change.
        QSignalSpy changed(&header, &ui::PanelStyler::lookChanged);
        styler.apply(ui::tsWindowsXP);
        const ui::StylePalette xp = ui::stylePalette(ui::tsWindowsXP);
        QCOMPARE(header.look().color, xp.headerBar.color);
        QCOMPARE(header.look().colorTo, xp.headerBar.colorTo);
        QCOMPARE(header.look().borderColor, xp.headerBar.border);
        QCOMPARE(board.look().color, xp.background.color);
        QCOMPARE(changed.count(), 1);
    }

    void unknownStyleAppliesTheDefault() {
        ui::AppStyler styler;
        // Moves away from the default first; otherwise the 15 expected below could simply be the
        // starting state.
        styler.apply(ui::tsOffice2003Blue);
        QSignalSpy applied(&styler, &ui::AppStyler::styleApplied);
        styler.apply(42);
        QCOMPARE(styler.styleNumber(), 15);
        QCOMPARE(applied.takeFirst().at(0).toInt(), 15);
        QCOMPARE(QApplication::palette().color(QPalette::Window), ui::stylePalette(15).window);
    }

    void windowWithOwnLookIsPassedBy() {
        ui::AppStyler styler;
        QWidget about;
        // Marked before any style is applied. The button is added afterwards and is covered
        // through its parent, while the unmarked window shows that the style did take effect.
        ui::AppStyler::keepOwnLook(&about);
        auto* close = new ui::GlowButton(QStringLiteral("S&chließen"), &about);
        QWidget other;

        styler.apply(ui::tsOffice2007Obsidian);
        const ui::StylePalette windows7 = ui::stylePalette(ui::tsWindows7);
        QVERIFY(ui::AppStyler::keepsOwnLook(&about));
        QCOMPARE(about.palette().color(QPalette::Window), windows7.window);
        QCOMPARE(close->palette().color(QPalette::Window), windows7.window);
        QCOMPARE(ui::AppStyler::paletteFor(close).styleNumber, int(ui::tsWindows7));
        QCOMPARE(other.palette().color(QPalette::Window),
                 ui::stylePalette(ui::tsOffice2007Obsidian).window);
        QCOMPARE(ui::AppStyler::paletteFor(&other).styleNumber, int(ui::tsOffice2007Obsidian));
    }
};

TAVORIN_QTEST_MAIN(AppStylerTest)

#include "app_styler_test.moc"
