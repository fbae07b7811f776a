#pragma once

// A board in a small stand-in for the main window, on the reference office: the header
// bar with the own panels, the board area, the three menus and the timer, as the start-up leaves
// them, but without sign-in or styler.

#include "board/team_board.h"
#include "core/app_context.h"
#include "core/runtime_state.h"
#include "db/colour_text.h"
#include "db/data_module.h"
#include "db/dataset.h"
#include "tests/support/fake_clock.h"
#include "tests/support/reference_office.h"
#include "ui/panel_styler.h"
#include "ui/styled_panel.h"

#ifdef TAVORIN_TEST_PG
#include "tests/support/pg_test_server.h"
#include "tools/tavorin-db/office_file.h"
#endif

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>

namespace boardtest {

// The moment at which the reference office is looked at: the morning after it was made, so that
// Müller's Abwesend of 29.12. has lapsed and Weiß's Urlaub (several days) has not.
inline QDateTime referenceNow() {
    return QDateTime(QDate(2026, 12, 30), QTime(10, 0));
}

class FakeMainWindow : public QWidget {
public:
    FakeMainWindow(ui::PanelStyler* headerStyler, ui::PanelStyler* nameStyler,
                   ui::PanelStyler* backgroundStyler)
        : headerBar(new ui::StyledPanel(this)), boardArea(new ui::StyledPanel(this)),
          statusMenu(new QMenu(this)), colleagueMenu(new QMenu(this)), mainMenu(new QMenu(this)),
          updateTimer(new QTimer(this)) {
        setObjectName(QStringLiteral("TForm1"));
        headerBar->setObjectName(QStringLiteral("pnl1"));
        headerBar->setStyler(headerStyler);
        headerBar->setFixedHeight(25);
        boardArea->setObjectName(QStringLiteral("pnl_back"));
        boardArea->setStyler(backgroundStyler);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(headerBar);
        layout->addWidget(boardArea, 1);
        statusMenu->setObjectName(QStringLiteral("AdvPopupMenu1"));
        colleagueMenu->setObjectName(QStringLiteral("AdvPopupMenu2"));
        mainMenu->setObjectName(QStringLiteral("AdvPopupMenu3"));
        colleagueMenu->addAction(QStringLiteral("Nachricht schreiben"));

        // Owned by the board area, shown in the header bar: here simply children of headerBar.
        myStatus = new ui::StyledPanel(headerBar);
        myStatus->setObjectName(QStringLiteral("MyStatus"));
        myStatus->setTag(10000);
        myStatus->setGeometry(35, 2, 5, 20);
        myName = new ui::StyledPanel(headerBar);
        myName->setObjectName(QStringLiteral("MyNameButt"));
        myName->setTag(10001);
        myName->setGeometry(43, 2, 105, 20);
        myName->setStyler(nameStyler);
        resize(204, 228);
    }

    tavorin::MainWindowWidgets widgets() {
        tavorin::MainWindowWidgets w;
        w.window = this;
        w.headerBar = headerBar;
        w.boardArea = boardArea;
        w.statusMenu = statusMenu;
        w.colleagueMenu = colleagueMenu;
        w.mainMenu = mainMenu;
        w.updateTimer = updateTimer;
        return w;
    }

    ui::StyledPanel* headerBar;
    ui::StyledPanel* boardArea;
    QMenu* statusMenu;
    QMenu* colleagueMenu;
    QMenu* mainMenu;
    QTimer* updateTimer;
    ui::StyledPanel* myStatus = nullptr;
    ui::StyledPanel* myName = nullptr;
};

// One running program on the office file in `folder`.
class Program {
public:
    explicit Program(const QString& folder, QDateTime now = referenceNow())
        : clock(std::move(now)), dm(folder), headerStyler(ui::PanelStyler::Role::HeaderBar),
          backgroundStyler(ui::PanelStyler::Role::Background),
          window(&headerStyler, &nameStyler, &backgroundStyler) {
        context.clock = &clock;
        context.state = &state;
        context.dataModule = &dm;
        context.panelStyler = &nameStyler;
        context.headerStyler = &headerStyler;
        dm.openConnection();
        loadCatalogue();
        board = std::make_unique<tavorin::TeamBoard>(context, window.widgets());
        context.board = board.get();
    }

    // What the start-up reads from the signed-in user's row.
    void signIn(qint32 employeeId) {
        auto row = dm.createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter where id=") +
                                          QString::number(employeeId));
        row->open();
        auto field = [&](const char* name) { return row->fieldByName(QString::fromLatin1(name)); };
        state.CurrentEmployeeId = employeeId;
        state.CanWriteMessages = field("ADMIN").asBoolean() || field("CreateMessage").asBoolean();
        state.NameDisplay = field("NameDisplay").asInteger();
        state.MyNameDisplay = field("MyNameDisplay").asInteger();
        state.ButtonWidth = field("ButtonWidth").asInteger();
        state.StatusWidth = field("StatusWidth").asInteger();
        state.SeparatorWidth = field("SeparatorWidth").asInteger();
        state.CurrentStatusIndex = tavorin::board::statusIndexOf(
            state.statusCatalogue(),
            field("Status").isNull() ? std::nullopt : std::optional(field("Status").asInteger()),
            0);
    }

    void loadCatalogue() {
        tavorin::db::TableDataset& stati = *dm.tbl_Stati;
        stati.close();
        stati.open();
        state.catalogue.assign(1, {});
        for (stati.first(); !stati.eof(); stati.next()) {
            tavorin::board::StatusEntry entry;
            entry.ID = stati.fieldByName(QStringLiteral("ID")).asInteger();
            entry.Bezeichnung = stati.fieldByName(QStringLiteral("Bezeichnung")).asString();
            entry.MDays = stati.fieldByName(QStringLiteral("MDays")).asBoolean();
            if (stati.fieldByName(QStringLiteral("QuickLaunch")).asBoolean()) {
                entry.QuickLaunch = true;
                entry.Farbe =
                    *tavorin::StringToColor(stati.fieldByName(QStringLiteral("Farbe")).asString());
                entry.Farbebis = *tavorin::StringToColor(
                    stati.fieldByName(QStringLiteral("Farbebis")).asString());
            }
            state.catalogue.push_back(entry);
        }
        stati.close();
    }

    // Sets Status and StatusDateTime of an employee as another program would.
    void setStatusInFile(qint32 employeeId, qint32 status, const QDateTime& since) {
        auto row = dm.createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter where id=") +
                                          QString::number(employeeId));
        row->open();
        row->edit();
        row->fieldByName(QStringLiteral("Status")).setValue(status);
        row->fieldByName(QStringLiteral("StatusDateTime")).setValue(since);
        row->post();
    }

    platform::FakeClock clock;
    tavorin::RuntimeState state;
    tavorin::db::DataModule dm;
    ui::PanelStyler nameStyler;
    ui::PanelStyler headerStyler;
    ui::PanelStyler backgroundStyler;
    FakeMainWindow window;
    tavorin::AppContext context;
    std::unique_ptr<tavorin::TeamBoard> board;
};

// The reference office, made with our own writer, in a folder of its own, or in a fresh database
// of the test run's PostgreSQL server (only in the tests built with TAVORIN_TEST_PG).
class OfficeCopy {
public:
    explicit OfficeCopy(bool onServer = false) {
        if (!onServer) {
            location_ = QDir(dir_.path()).absolutePath() + u'/';
            copied_ =
                dir_.isValid() && testsupport::createReferenceOffice(
                                      (location_ + QStringLiteral("Tavdata.mdb")).toStdString());
            return;
        }
#ifdef TAVORIN_TEST_PG
        database_.emplace("board");
        location_ = QString::fromStdString(database_->uri());
        copied_ = tool::createOfficeWithRows(database_->uri(), testsupport::referenceMadeAt(),
                                             testsupport::referenceOfficeRows())
                      .isOk();
#endif
    }
    bool ok() const {
        return copied_;
    }
    // What DBPath holds: the folder, or the server's URI.
    QString folder() const {
        return location_;
    }

private:
    QTemporaryDir dir_;
#ifdef TAVORIN_TEST_PG
    std::optional<pgtest::FreshDatabase> database_;
#endif
    QString location_;
    bool copied_ = false;
};

// The rows of a test that runs on both stores: "file" and "postgresql".
inline void storeRows() {
    QTest::addColumn<QString>("store");
    QTest::newRow("file") << QStringLiteral("file");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

inline bool rowOnServer() {
    const char* tag = QTest::currentDataTag();
    return tag && QByteArray(tag).startsWith("postgresql");
}

} // namespace boardtest

#ifdef TAVORIN_TEST_PG
#define BOARD_REQUIRE_PG_SERVER() QREQUIRE_PG_SERVER()
#else
#define BOARD_REQUIRE_PG_SERVER() QSKIP("this build has no PostgreSQL client library")
#endif

// For init(): the office of the running row, on the server for the "postgresql" rows of
// storeRows(), which skip (or fail on CI) without a server.
#define MAKE_OFFICE_FOR_THE_ROW(office)                                                            \
    do {                                                                                           \
        const bool onServer_ = boardtest::rowOnServer();                                           \
        if (onServer_)                                                                             \
            BOARD_REQUIRE_PG_SERVER();                                                             \
        (office) = std::make_unique<boardtest::OfficeCopy>(onServer_);                             \
        QVERIFY((office)->ok());                                                                   \
    } while (false)
