/*
 * Draws a demo office's board to PNG files, once per data row, so that the look of a style can be
 * judged by eye; the checks only make sure that each step succeeded and each picture was saved.
 * The demo file is made once before the rows run, and each row then starts a program of its own on
 * it with the styler applied. The first row also pastes the visible tooltip over a second grab of
 * the window.
 */
#include "board_fixture.h"

#include "tests/support/qt_test_main.h"
#include "tools/tavorin-db/office_file.h"
#include "ui/app_styler.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QToolTip>

// Pictures of a demo board to look at:
//   TAVORIN_BOARD_PICTURES=/some/folder ./board_pictures_tests
class BoardPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        folder_ = qEnvironmentVariable("TAVORIN_BOARD_PICTURES");
        // Leaving here means no demo file is made; pictures() tests the same folder_ and skips
        // before it would open one.
        if (folder_.isEmpty())
            return;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QVERIFY(dir_.isValid());
        const QString file = QDir(dir_.path()).absoluteFilePath(QStringLiteral("Tavdata.mdb"));
        QVERIFY(tool::createDemoOffice(file.toStdString(), tool::localNow()).isOk());
    }

    void pictures_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("nameDisplay");
        QTest::newRow("style15") << int(ui::tsOffice2010Black) << 0;
        QTest::newRow("style13") << int(ui::tsOffice2010Blue) << 2;
    }
    void pictures() {
        QFETCH(int, style);
        QFETCH(int, nameDisplay);
        // Skipped here: a skip in initTestCase would also stop the classes that run after this.
        if (folder_.isEmpty())
            QSKIP("set TAVORIN_BOARD_PICTURES to a folder to get the pictures");
        // The folder ends in a slash, as OfficeCopy::folder() gives it. The machine's time is used
        // because the demo office was made for that time, not for the fixture's fixed date.
        boardtest::Program program(QDir(dir_.path()).absolutePath() + u'/',
                                   QDateTime::currentDateTime());
        ui::AppStyler styler;
        styler.addPanelStyler(&program.headerStyler);
        styler.addPanelStyler(&program.nameStyler);
        styler.addPanelStyler(&program.backgroundStyler);
        styler.apply(style);
        program.nameStyler.setBorderWidth(1);
        program.signIn(1);
        // This has to follow signIn(), which fills NameDisplay from the employee's row and would
        // overwrite the value of the data row.
        program.state.NameDisplay = nameDisplay;
        program.window.myName->setCaption(QStringLiteral("<b>Brandt, Helga</b>"));
        program.window.myName->setBorderWidth(1);
        program.window.myStatus->setBorderWidth(1);
        program.window.myStatus->setBorderColor(program.window.headerBar->borderColor());
        program.window.resize(320, 100);
        program.window.show();
        program.board->buildBoard();
        QVERIFY(QTest::qWaitForWindowExposed(&program.window));
        const QString name =
            QStringLiteral("/board-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(program.window.grab().save(folder_ + name));

        // Only the style15 row goes on, so the tooltip picture is written once.
        if (style != ui::tsOffice2010Black)
            return;
        // The tooltip of the colleague whose multi-day status was set days ago.
        ui::StyledPanel* panel = program.board->namePanel(3);
        QVERIFY(panel);
        const QPoint at = panel->mapToGlobal(QPoint(20, 20));
        QToolTip::showText(at, panel->toolTip(), panel);
        QWidget* tip = nullptr;
        // The tooltip may appear late, so the search is repeated until it finds one. QTipLabel is
        // a private class of Qt and can only be recognised by its name.
        QTRY_VERIFY((tip = [] {
                        for (QWidget* w : QApplication::topLevelWidgets())
                            if (w->inherits("QTipLabel") && w->isVisible())
                                return w;
                        return static_cast<QWidget*>(nullptr);
                    }()) != nullptr);
        QPixmap board = program.window.grab();
        // The tooltip is a window of its own and is missing from the grab. The extra 80 by 10
        // pixels leave room where it reaches past the board.
        QPixmap picture(board.width() + 80, board.height() + 10);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, board);
        painter.drawPixmap(program.window.mapFromGlobal(tip->pos()), tip->grab());
        // The painter must let go of the pixmap before it is saved.
        painter.end();
        QVERIFY(picture.save(folder_ + QStringLiteral("/board-tooltip.png")));
        QToolTip::hideText();
    }

private:
    QString folder_;
    QTemporaryDir dir_;
};

TAVORIN_QTEST_MAIN(BoardPicturesTest)

#include "board_pictures_test.moc"
