/*
 * Builds the program's long-lived objects in dependency order and links them through one shared
 * context_. The constructor fills the context with the outside services, the runtime state and the
 * stylers; createWindows() then adds the main window, the data module, the dialogs and the
 * subsystems. Later objects take what they need from the context or receive it directly, so each
 * pointer has to be set before its first use. The context holds plain pointers, while ownership
 * stays with the unique_ptr members and with the main window as Qt parent. The destructor takes
 * the parts down in reverse.
 */
#include "app/program.h"

#include "admin/employee_directory.h"
#include "admin/employee_editor.h"
#include "admin/status_type_editor.h"
#include "admin/status_type_list.h"
#include "app/about_dialog.h"
#include "app/change_notices.h"
#include "app/main_window.h"
#include "auth/password_change_dialog.h"
#include "auth/password_store_dialog.h"
#include "auth/sign_in_dialog.h"
#include "board/absence_planner_dialog.h"
#include "board/presence_overview_dialog.h"
#include "board/team_board.h"
#include "board/team_selection_dialog.h"
#include "core/error_report.h"
#include "db/data_module.h"
#include "messages/message_center.h"
#include "messages/message_list_dialog.h"
#include "messages/new_message_dialog.h"
#include "settings/personal_settings_dialog.h"
#include "ui/app_styler.h"
#include "ui/panel_styler.h"

#include <QTimer>

namespace tavorin {

Program::Program(const PlatformServices& services)
    : styler_(std::make_unique<ui::AppStyler>()),
      panelStyler_(std::make_unique<ui::PanelStyler>(ui::PanelStyler::Role::Panel)),
      headerStyler_(std::make_unique<ui::PanelStyler>(ui::PanelStyler::Role::HeaderBar)) {
    // The services are borrowed: Program neither copies nor deletes them, so they must outlive it.
    // Only the argument list is held by value.
    context_.settings = services.settings;
    context_.clock = services.clock;
    context_.shell = services.shell;
    context_.autostart = services.autostart;
    context_.arguments = services.arguments;
    context_.state = &state_;
    styler_->setObjectName(QStringLiteral("AdvAppStyler1"));
    panelStyler_->setObjectName(QStringLiteral("AdvPanelStyler1"));
    headerStyler_->setObjectName(QStringLiteral("pnl1Styler"));
    // The application styler gets plain pointers here; both panel stylers stay owned by Program.
    styler_->addPanelStyler(panelStyler_.get());
    styler_->addPanelStyler(headerStyler_.get());
    context_.styler = styler_.get();
    context_.panelStyler = panelStyler_.get();
    context_.headerStyler = headerStyler_.get();
}

Program::~Program() {
    // The subsystems work in the main window's widgets; the main window and its dialogs use
    // dataModule.
    messages_.reset();
    board_.reset();
    // Cleared before the window goes, so that window code running during its destruction finds no
    // subsystem and does nothing instead of calling a deleted one.
    context_.board = nullptr;
    context_.messages = nullptr;
    form1_.reset();
    // Last, because dialogs hold references to the data module and are deleted with the window
    // just before.
    dm_.reset();
}

// Must run before mainWindow() is used, which dereferences form1_ unchecked.
void Program::createWindows() {
    form1_ = std::make_unique<MainWindow>(context_);
    context_.mainWindow = form1_.get();

    // The window has to exist first: its constructor reads DBPath into state_, and the data module
    // is opened on that value.
    dm_ = std::make_unique<DataModule>(state_.DBPath);
    context_.dataModule = dm_.get();

    createDialogs();
    createSubsystems();
}

void Program::createDialogs() {
    // In the order of the start; each is a child of the main window, created hidden and kept until
    // the program ends.
    MainWindow* main = form1_.get();
    context_.signInDialog = new SignInDialog(*dm_, main);
    context_.employeeEditor = new EmployeeEditor(context_, main);
    context_.teamSelectionDialog = new TeamSelectionDialog(context_, main);
    context_.personalSettingsDialog = new PersonalSettingsDialog(context_, main->widgets(), main);
    context_.employeeDirectory = new EmployeeDirectory(context_, main);
    context_.statusTypeList = new StatusTypeList(context_, main);
    context_.statusTypeEditor = new StatusTypeEditor(context_, main);
    context_.newMessageDialog = new NewMessageDialog(*dm_, *context_.clock, main);
    context_.messageListDialog = new MessageListDialog(*dm_, state_, *context_.clock, main);
    context_.passwordChangeDialog = new PasswordChangeDialog(context_, main);
    context_.aboutDialog = new AboutDialog(*context_.shell, buildMakerDetails(), main);

    PersonalSettingsDialog* settings = context_.personalSettingsDialog;
    EmployeeDirectory* directory = context_.employeeDirectory;
    StatusTypeList* statusTypes = context_.statusTypeList;
    PasswordChangeDialog* password = context_.passwordChangeDialog;
    AboutDialog* about = context_.aboutDialog;
    // The openers capture the dialog pointers by value, so they may be called only while the main
    // window, which owns the dialogs, is alive.
    context_.dialogs.personalSettings = [settings] { settings->exec(); };
    context_.dialogs.employeeDirectory = [directory] { directory->showForAllEmployees(); };
    context_.dialogs.statusTypes = [statusTypes] { statusTypes->showStatusTypes(); };
    context_.dialogs.passwordChange = [password] { password->exec(); };
    context_.dialogs.about = [about] { about->exec(); };
    auto* passwordStore = new PasswordStoreDialog(*dm_, main);
    context_.dialogs.passwordStore = [passwordStore] { passwordStore->showForOffice(); };

    auto* overview = new PresenceOverviewDialog(context_, main->updateTimer, main);
    context_.dialogs.presenceOverview = [overview] {
        // exec() returns only when the dialog is closed, so the refresh has to come first for the
        // user to see current data.
        overview->refresh();
        overview->exec();
    };
    auto* planner = new AbsencePlannerDialog(context_, main);
    context_.dialogs.absencePlanner = [planner] { planner->openPlanner(); };
}

void Program::createSubsystems() {
    board_ = std::make_unique<TeamBoard>(context_, form1_->widgets());
    context_.board = board_.get();
    messages_ = std::make_unique<MessageCenter>(context_, form1_->widgets());
    context_.messages = messages_.get();

    // After every receiver of the timer's tick, so that the tick's end is seen after all of
    // them: another program's change runs the same refresh at once.
    ChangeNoticeRefresh* notices = form1_->changeNotices;
    // Qt calls the slots of a signal in the order they were connected, so this connection has to
    // stay behind those made by the dialogs and subsystems above.
    QObject::connect(form1_->updateTimer, &QTimer::timeout, notices,
                     &ChangeNoticeRefresh::tickEnded);
    QObject::connect(dm_->con1, &db::Connection::changedElsewhere, notices,
                     &ChangeNoticeRefresh::noticed);
    // messages_ is typed as the MessageOperations interface; the cast holds because a
    // MessageCenter was stored in it just above.
    auto* center = static_cast<MessageCenter*>(messages_.get());
    // With center as the context object, Qt drops the connection when the message center is
    // destroyed, so the captured pointer is not used afterwards.
    QObject::connect(notices, &ChangeNoticeRefresh::noticeRefreshed, center,
                     guarded([center] { center->changedElsewhere(); }, ReportOrigin::Timer));
}

} // namespace tavorin
