/*
 * Builds a small board window, an editor with colour pickers and a question dialog in one style
 * per row, then paints shots of them, an open menu and a colour pop-up onto one page. The style is
 * applied before the widgets are built, since some of them copy colours from a panel that is
 * already styled. Windows are shown before the menu and pop-up open, and everything is grabbed
 * before the page is composed. The default style is put back at the end, because a style outlasts
 * the styler that applied it.
 */
#include "tests/support/qt_test_main.h"
#include "ui/app_styler.h"
#include "ui/color_picker.h"
#include "ui/glow_button.h"
#include "ui/panel_styler.h"
#include "ui/status_badge.h"
#include "ui/styled_panel.h"
#include "ui/task_dialog.h"

#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTest>

// Not a check but pictures for a person to look at: the stand-ins in a few styles, written to
// the folder named by TAVORIN_UI_GALLERY. Without it the class skips.
class GalleryTest : public QObject {
    Q_OBJECT

private slots:
    void render_data() {
        QTest::addColumn<int>("styleNumber");
        // A selection with the default style, 15, in front. The number also ends up in the row
        // name and the file names.
        for (const int number : {15, 1, 5, 4, 6, 10, 11, 12, 13}) {
            QTest::addRow("style %d", number) << number;
        }
    }

    void render() {
        QFETCH(int, styleNumber);
        const QString folder = qEnvironmentVariable("TAVORIN_UI_GALLERY");
        // An unset variable reads as an empty string, so unset and empty both skip.
        if (folder.isEmpty()) {
            QSKIP("TAVORIN_UI_GALLERY names no folder");
        }
        QDir().mkpath(folder);
        // The stylers are declared before the windows and so are destroyed after them; panels are
        // given their addresses through setStyler().
        ui::AppStyler styler;
        ui::PanelStyler panels;
        ui::PanelStyler header(ui::PanelStyler::Role::HeaderBar);
        ui::PanelStyler background(ui::PanelStyler::Role::Background);
        // Registered before apply(), so that the style reaches all three roles.
        for (ui::PanelStyler* s : {&panels, &header, &background}) {
            styler.addPanelStyler(s);
        }
        panels.setBorderWidth(1);
        styler.apply(styleNumber);

        QWidget window;
        window.resize(320, 130);
        // Child widgets without a font of their own inherit this one from the window.
        QFont windowFont = ui::PanelStyler::defaultFont();
        windowFont.setPointSize(8);
        windowFont.setBold(true);
        window.setFont(windowFont);

        // Widgets created with new belong to their parent, which deletes them, so nothing here is
        // freed by hand. Positions count from the parent's corner.
        auto* headerBar = new ui::StyledPanel(&window);
        headerBar->setStyler(&header);
        headerBar->setBorderWidth(0);
        headerBar->setGeometry(0, 0, 320, 25);
        auto* refresh = new ui::GlowButton(headerBar);
        refresh->setIcon(window.style()->standardIcon(QStyle::SP_BrowserReload));
        refresh->setIconSize({14, 14});
        refresh->setGeometry(5, 2, 22, 20);
        auto* myStatus = new ui::StyledPanel(headerBar);
        myStatus->setGeometry(35, 2, 5, 20);
        myStatus->setColor(QColor(0x00FF00));
        myStatus->setColorTo(QColor(0x008000));
        // Read after the header bar got its styler, so that the strip's frame matches the style
        // being drawn.
        myStatus->setBorderColor(headerBar->borderColor());
        auto* myName = new ui::StyledPanel(headerBar);
        myName->setStyler(&panels);
        myName->setGeometry(43, 2, 105, 20);
        myName->setCaption(QStringLiteral("<b>Mustermann, Max</b>"));
        auto* badge = new ui::StatusBadge(headerBar);
        badge->move(152, 4);
        badge->setCount(3);
        QMenu statusMenu;
        statusMenu.addAction(QStringLiteral("Nachrichten"));
        statusMenu.addSeparator();
        statusMenu.addAction(QStringLiteral("Passwort ändern"));
        statusMenu.addSeparator();
        statusMenu.addAction(QStringLiteral("Anwesend"));
        statusMenu.addAction(QStringLiteral("Abwesend"));
        // Disabled so that the picture also shows how a greyed entry looks.
        statusMenu.addAction(QStringLiteral("Urlaub"))->setEnabled(false);
        auto* dropdown = new ui::GlowButton(QStringLiteral("Abwesend"), headerBar);
        dropdown->setDropDownMenu(&statusMenu);
        dropdown->setGeometry(178, 2, 105, 20);

        auto* board = new ui::StyledPanel(&window);
        board->setStyler(&background);
        board->setBorderWidth(0);
        // The board starts where the header bar ends, and 25 + 105 fills the window's height of
        // 130.
        board->setGeometry(0, 25, 320, 105);
        // Sample people for the board. The second caption holds an entity and an italic tag, which
        // captions show as typed, and the last person has invalid colours to bring out the
        // fallback in the loop.
        const struct {
            const char* caption;
            const char* hint;
            QColor from;
            QColor to;
        } people[] = {
            {"<b>Mustermann, Max</b><br>Anwesend", "Anwesend\r\nseit: 08:02:11", QColor(0x00FF00),
             QColor(0x008000)},
            {"<b>Smith &amp; <i>Co</i></b><br>Abwesend", "Abwesend\r\nseit: 12:30:00",
             QColor(0xFF0000), QColor(0x800000)},
            {"<b>Huber, Anna</b><br>Urlaub", "Urlaub\r\nseit: 02.05.2024", QColor(0xFFFF99),
             QColor(0xFF9900)},
            {"<b>Doe, Jane</b><br>Anwesend", "Anwesend\r\nseit: 07:45:00", QColor(), QColor()},
        };
        // Fills two columns row by row. For i = 3, c and r are both 1, so the strip lies at (155,
        // 37) and the name at (163, 37), ending at y = 69 just above the buttons at 74. A fifth
        // person would need a higher bound and would land at y = 72, on top of the buttons.
        for (int i = 0; i < 4; ++i) {
            const int c = i % 2;
            const int r = i / 2;
            auto* strip = new ui::StyledPanel(board);
            strip->setGeometry(c * 150 + 5, r * 35 + 2, 5, 32);
            // Validity of the first colour decides for both: without it the strip takes the header
            // bar's gradient and blends in with the style.
            const bool quickLaunch = people[i].from.isValid();
            strip->setColor(quickLaunch ? people[i].from : headerBar->color());
            strip->setColorTo(quickLaunch ? people[i].to : headerBar->colorTo());
            strip->setBorderColor(headerBar->borderColor());
            auto* name = new ui::StyledPanel(board);
            name->setStyler(&panels);
            name->setGeometry(c * 150 + 13, r * 35 + 2, 135, 32);
            name->setCaption(QString::fromUtf8(people[i].caption));
            name->setHint(QString::fromUtf8(people[i].hint));
            name->setCursor(Qt::PointingHandCursor);
        }

        auto* speichern = new ui::GlowButton(QStringLiteral("&Speichern"), board);
        speichern->setGeometry(5, 74, 94, 25);
        auto* hovered = new ui::GlowButton(QStringLiteral("A&bbrechen"), board);
        hovered->setGeometry(105, 74, 94, 25);
        // Hovering is simulated by an enter event sent straight to the button, so the picture does
        // not depend on where the real pointer is. The three buttons thus show the normal, hovered
        // and disabled face.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(hovered, &enter);
        auto* disabled = new ui::GlowButton(QStringLiteral("&Löschen"), board);
        disabled->setGeometry(205, 74, 94, 25);
        disabled->setEnabled(false);

        QWidget editor;
        editor.resize(264, 80);
        auto* fromLabel = new QLabel(QStringLiteral("Farbe von:"), &editor);
        fromLabel->move(12, 15);
        auto* from = new ui::ColorPicker(&editor);
        from->setGeometry(82, 10, 23, 22);
        from->setColor(QColor(0x00FF00));
        auto* toLabel = new QLabel(QStringLiteral("Farbe bis:"), &editor);
        toLabel->move(123, 15);
        auto* to = new ui::ColorPicker(&editor);
        to->setGeometry(186, 10, 23, 22);
        to->setColor(QColor(0x008000));
        auto* preview = new ui::StyledPanel(&editor);
        preview->setGeometry(232, 10, 25, 22);
        // Copied once from the two pickers, so this has to follow their setColor() calls.
        preview->setColor(from->color());
        preview->setColorTo(to->color());
        auto* edit = new QLineEdit(QStringLiteral("Anwesend"), &editor);
        edit->setGeometry(12, 44, 175, 21);

        window.show();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // popup() returns at once, where exec() would wait for a choice. The window is exposed by
        // now, so its global position can be used.
        statusMenu.popup(window.mapToGlobal(QPoint(0, 0)));
        QTRY_VERIFY(statusMenu.isVisible());
        // Separators count as actions: Nachrichten is 0, Passwort ändern 2, Anwesend 4 and
        // Abwesend 5. Adding an entry further up moves the highlight.
        statusMenu.setActiveAction(statusMenu.actions().at(5));
        // Grabbed while the entry is highlighted; the menu is then closed before the colour pop-up
        // opens.
        const QImage menuShot = statusMenu.grab().toImage();
        statusMenu.close();
        to->showPopup();
        QTRY_VERIFY(to->popup()->isVisible());

        // The caller owns the dialog. It is opened with show() rather than exec(), which would
        // block until someone answered.
        const std::unique_ptr<QDialog> question = ui::TaskDialog::createDialog(
            nullptr, ui::TaskDialog::Kind::Task, QStringLiteral("Löschen?"),
            QStringLiteral("Soll die ausgewählte An-/abwesenheit wirklich gelöscht werden?"),
            ui::TaskDialog::Icon::Question, ui::TaskDialog::Buttons::YesNo);
        question->adjustSize();
        question->show();
        QVERIFY(QTest::qWaitForWindowExposed(question.get()));

        // The order here fixes the indices used for drawing below: window, editor, colour pop-up,
        // menu, dialog.
        const QImage shots[] = {window.grab().toImage(), editor.grab().toImage(),
                                to->popup()->grab().toImage(), menuShot,
                                question->grab().toImage()};
        // Places are fixed by hand. The window ends at x = 330 and y = 140, so the menu starts at
        // 350 and the second row at 160; the editor ends at 274, and the pop-up follows at 290.
        QImage page(900, 380, QImage::Format_ARGB32);
        page.fill(QColor(0xFFFFFF));
        QPainter painter(&page);
        painter.drawImage(10, 10, shots[0]);
        painter.drawImage(10, 160, shots[1]);
        painter.drawImage(290, 160, shots[2]);
        painter.drawImage(350, 10, shots[3]);
        painter.drawImage(500, 160, shots[4]);
        // Painting has to be finished before the image is saved.
        painter.end();
        QVERIFY(page.save(folder + QStringLiteral("/style-%1.png").arg(styleNumber)));
        // Doubled without smoothing, which is the default of scaled(), so single pixels stay sharp
        // and can be judged.
        QVERIFY(shots[0]
                    .scaled(shots[0].size() * 2)
                    .save(folder + QStringLiteral("/style-%1-zoom.png").arg(styleNumber)));
        to->hidePopup();
        styler.apply(ui::kDefaultStyleNumber);
    }
};

TAVORIN_QTEST_MAIN(GalleryTest)

#include "gallery_test.moc"
