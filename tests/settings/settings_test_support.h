#pragma once

// A signed-in workstation for the dialog tests: a copy of the reference database in a folder of
// its own, the runtime state of one employee, and fakes behind every platform seam.

#include "core/app_context.h"
#include "core/runtime_state.h"
#include "core/subsystems.h"
#include "db/data_module.h"
#include "tests/support/fake_autostart.h"
#include "tests/support/fake_settings.h"
#include "tests/support/fake_shell.h"
#include "tests/support/reference_office.h"
#include "ui/app_styler.h"
#include "ui/panel_styler.h"
#include "ui/task_dialog.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace settingstest {

inline QString referenceDatabase() {
    return QStringLiteral(TAVORIN_SHARED_DIR "/fixtures/tavdata-reference/Tavdata.mdb");
}

// Records the rebuilds and reports the bookkeeping a test sets.
class FakeBoard final : public tavorin::BoardOperations {
public:
    bool built = true;
    int lastEntry = 4;
    int lastRow = 2;
    int rebuilds = 0;

    void buildBoard() override { ++rebuilds; }
    void refreshBoard() override {}
    void setOwnStatus(int) override {}
    void setColleagueStatus(int) override {}
    void teamSelection() override {}
    bool boardBuilt() const override { return built; }
    int lastEntryIndex() const override { return lastEntry; }
    int columnCount() const override { return 1; }
    int lastRowIndex() const override { return lastRow; }
};

class Workstation {
public:
    // Signed in as employee `employeeId` of the reference file, with his row's display settings
    // in the runtime state, and the style stored in his row applied.
    explicit Workstation(int employeeId) {
        ui::TaskDialog::setTestMode(true);
        ui::TaskDialog::resetForTesting();
        const QString file = folder() + QStringLiteral("Tavdata.mdb");
        // The reference office, made with our own writer.
        copied_ = testsupport::createReferenceOffice(file.toStdString());
        dm = std::make_unique<tavorin::db::DataModule>(folder());
        if (copied_) {
            dm->openConnection();
            signIn(employeeId);
        }
        styler.addPanelStyler(&panelStyler);
        mainWindow.resize(204, 100);
        widgets.window = &mainWindow;
        widgets.updateTimer = &timer1;
        context.settings = &settings;
        context.autostart = &autostart;
        context.shell = &shell;
        context.state = &state;
        context.dataModule = dm.get();
        context.styler = &styler;
        context.panelStyler = &panelStyler;
        context.board = &board;
    }

    bool ready() const { return copied_; }
    QString folder() const { return QDir(dir_.path()).absolutePath() + u'/'; }

    // A value of an employee's row as the file holds it now.
    QVariant column(int employeeId, const char* name) {
        auto query = dm->createEmployeeQuery(QStringLiteral("Select * from Mitarbeiter where ID=") +
                                             QString::number(employeeId));
        query->open();
        query->first();
        return query->fieldByName(QString::fromLatin1(name)).value();
    }

    tavorin::RuntimeState state;
    platform::FakeSettingsStore settings;
    platform::FakeAutostart autostart;
    platform::FakeShell shell;
    ui::AppStyler styler;
    ui::PanelStyler panelStyler;
    FakeBoard board;
    QWidget mainWindow;
    QTimer timer1;
    tavorin::MainWindowWidgets widgets;
    tavorin::AppContext context;
    std::unique_ptr<tavorin::db::DataModule> dm;

private:
    void signIn(int employeeId) {
        auto& query = *dm->qry_MAAbfrage;
        query.setSql(QStringLiteral("Select * From Mitarbeiter where ID=") +
                     QString::number(employeeId));
        query.open();
        query.first();
        const auto value = [&query](const char* name) {
            return query.fieldByName(QString::fromLatin1(name)).asInteger();
        };
        state.CurrentEmployeeId = value("ID");
        state.NameDisplay = value("NameDisplay");
        state.MyNameDisplay = value("MyNameDisplay");
        state.ButtonWidth = value("ButtonWidth");
        state.WinPosition = value("WinPosition");
        state.StatusWidth = value("StatusWidth");
        state.SeparatorWidth = value("SeparatorWidth");
        state.TimerInterval = value("TimerInterval");
        styler.apply(value("Style"));
        query.close();
    }

    QTemporaryDir dir_;
    bool copied_ = false;
};

// Saves a picture of a widget when TAVORIN_SETTINGS_PICTURES names a folder.
inline void savePicture(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("TAVORIN_SETTINGS_PICTURES");
    if (!folder.isEmpty())
        widget.grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

} // namespace settingstest

#define REQUIRE_WORKSTATION(workstation)                                                           \
    do {                                                                                           \
        if (!(workstation).ready()) {                                                              \
            if (qEnvironmentVariable("CI") == u"true")                                             \
                QFAIL("reference database missing");                                               \
            QSKIP("reference database missing under " TAVORIN_SHARED_DIR "/fixtures");             \
        }                                                                                          \
    } while (false)
