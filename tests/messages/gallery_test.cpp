#include "message_test_support.h"

#include "tests/support/qt_test_main.h"
#include "ui/app_styler.h"
#include "ui/panel_styler.h"
#include "ui/styled_panel.h"

#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

// Not a check but pictures for a person to look at, written to the folder named by
// TAVORIN_MESSAGES_GALLERY: the indicator with a count, the list with a selected message and the
// new message dialog, in a few styles. Without the variable the class skips.
class MessagesGalleryTest : public QObject {
    Q_OBJECT

private slots:
    void render_data() {
        QTest::addColumn<int>("styleNumber");
        for (const int number : {15, 1, 4})
            QTest::addRow("style %d", number) << number;
    }

    void render() {
        QFETCH(int, styleNumber);
        const QString folder = qEnvironmentVariable("TAVORIN_MESSAGES_GALLERY");
        if (folder.isEmpty())
            QSKIP("TAVORIN_MESSAGES_GALLERY names no folder");
        QDir().mkpath(folder);
        const auto path = [&](const char* what) {
            return QStringLiteral("%1/msg-%2-style%3.png")
                .arg(folder, QString::fromLatin1(what))
                .arg(styleNumber);
        };
        ui::AppStyler styler;
        ui::PanelStyler header(ui::PanelStyler::Role::HeaderBar);
        styler.addPanelStyler(&header);
        styler.apply(styleNumber);

        msgtest::Office office;
        REQUIRE_OFFICE(office);

        // The header bar as the start-up lays it out, with the indicator at 152.
        QWidget window;
        window.resize(204, 25);
        auto* headerBar = new ui::StyledPanel(&window);
        headerBar->setStyler(&header);
        headerBar->setGeometry(0, 0, 204, 25);
        auto* badge = new ui::StatusBadge(headerBar);
        badge->move(152, 4);
        badge->setCount(3);
        const QImage bar = window.grab().toImage();
        QVERIFY(bar.scaled(bar.size() * 4).save(path("badge")));

        office.clock.set(QDateTime(QDate(2027, 1, 4), QTime(9, 30, 0)));
        office.dm->qry_MAAbfrage->open();
        office.messageListDialog->show();
        auto* grid = office.messageListDialog->findChild<QTableView*>(QStringLiteral("dbgrid1"));
        grid->selectionModel()->setCurrentIndex(grid->model()->index(1, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
        QVERIFY(office.messageListDialog->grab().save(path("list")));
        office.messageListDialog->hide();

        office.state.SelectedEmployeeId = 3;
        office.dm->qry_Nachrichten->open();
        office.dm->qry_Nachrichten->append();
        office.newMessageDialog->show();
        office.newMessageDialog->findChild<QPlainTextEdit*>(QStringLiteral("DBMemo1"))
            ->setPlainText(QStringLiteral("Hallo Käthe,\n\nbitte ruf mich zurück, wenn du "
                                          "wieder im Büro bist.\n\nGrüße, Admin"));
        QVERIFY(office.newMessageDialog->grab().save(path("new")));
        office.newMessageDialog->reject();
    }
};

TAVORIN_QTEST_MAIN(MessagesGalleryTest)
#include "gallery_test.moc"
