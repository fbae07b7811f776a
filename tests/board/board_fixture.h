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

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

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

// The reference office, made with our own writer, in a folder of its own.
class OfficeCopy {
public:
    OfficeCopy() {
        copied_ = dir_.isValid() && testsupport::createReferenceOffice(
                                        (folder() + QStringLiteral("Tavdata.mdb")).toStdString());
    }
    bool ok() const { return dir_.isValid() && copied_; }
    QString folder() const { return QDir(dir_.path()).absolutePath() + u'/'; }

private:
    QTemporaryDir dir_;
    bool copied_ = false;
};

} // namespace boardtest
