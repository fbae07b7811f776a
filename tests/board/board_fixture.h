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
        : pnl1(new ui::StyledPanel(this)), pnl_back(new ui::StyledPanel(this)),
          AdvPopupMenu1(new QMenu(this)), AdvPopupMenu2(new QMenu(this)),
          AdvPopupMenu3(new QMenu(this)), Timer1(new QTimer(this)) {
        setObjectName(QStringLiteral("TForm1"));
        pnl1->setObjectName(QStringLiteral("pnl1"));
        pnl1->setStyler(headerStyler);
        pnl1->setFixedHeight(25);
        pnl_back->setObjectName(QStringLiteral("pnl_back"));
        pnl_back->setStyler(backgroundStyler);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(pnl1);
        layout->addWidget(pnl_back, 1);
        AdvPopupMenu1->setObjectName(QStringLiteral("AdvPopupMenu1"));
        AdvPopupMenu2->setObjectName(QStringLiteral("AdvPopupMenu2"));
        AdvPopupMenu3->setObjectName(QStringLiteral("AdvPopupMenu3"));
        AdvPopupMenu2->addAction(QStringLiteral("Nachricht schreiben"));

        // Owned by the board area, shown in the header bar: here simply children of pnl1.
        myStatus = new ui::StyledPanel(pnl1);
        myStatus->setObjectName(QStringLiteral("MyStatus"));
        myStatus->setTag(10000);
        myStatus->setGeometry(35, 2, 5, 20);
        myName = new ui::StyledPanel(pnl1);
        myName->setObjectName(QStringLiteral("MyNameButt"));
        myName->setTag(10001);
        myName->setGeometry(43, 2, 105, 20);
        myName->setStyler(nameStyler);
        resize(204, 228);
    }

    tavorin::MainWindowWidgets widgets() {
        tavorin::MainWindowWidgets w;
        w.window = this;
        w.pnl1 = pnl1;
        w.pnl_back = pnl_back;
        w.AdvPopupMenu1 = AdvPopupMenu1;
        w.AdvPopupMenu2 = AdvPopupMenu2;
        w.AdvPopupMenu3 = AdvPopupMenu3;
        w.Timer1 = Timer1;
        return w;
    }

    ui::StyledPanel* pnl1;
    ui::StyledPanel* pnl_back;
    QMenu* AdvPopupMenu1;
    QMenu* AdvPopupMenu2;
    QMenu* AdvPopupMenu3;
    QTimer* Timer1;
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
        context.DM = &dm;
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
    tavorin::db::TDM dm;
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
