#include "app/program.h"

#include "admin/employee_directory.h"
#include "admin/employee_editor.h"
#include "admin/status_type_editor.h"
#include "admin/status_type_list.h"
#include "app/about_dialog.h"
#include "app/main_window.h"
#include "auth/password_change_dialog.h"
#include "auth/password_store_dialog.h"
#include "auth/sign_in_dialog.h"
#include "board/absence_planner_dialog.h"
#include "board/presence_overview_dialog.h"
#include "board/team_board.h"
#include "board/team_selection_dialog.h"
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
    context_.settings = services.settings;
    context_.clock = services.clock;
    context_.shell = services.shell;
    context_.autostart = services.autostart;
    context_.arguments = services.arguments;
    context_.state = &state_;
    styler_->setObjectName(QStringLiteral("AdvAppStyler1"));
    panelStyler_->setObjectName(QStringLiteral("AdvPanelStyler1"));
    headerStyler_->setObjectName(QStringLiteral("pnl1Styler"));
    styler_->addPanelStyler(panelStyler_.get());
    styler_->addPanelStyler(headerStyler_.get());
    context_.styler = styler_.get();
    context_.panelStyler = panelStyler_.get();
    context_.headerStyler = headerStyler_.get();
}

Program::~Program() {
    // The subsystems work in the main window's widgets; the main window and its dialogs use DM.
    messages_.reset();
    board_.reset();
    context_.board = nullptr;
    context_.messages = nullptr;
    form1_.reset();
    dm_.reset();
}

void Program::createWindows() {
    form1_ = std::make_unique<TForm1>(context_);
    context_.Form1 = form1_.get();

    dm_ = std::make_unique<TDM>(state_.DBPath);
    context_.DM = dm_.get();

    createDialogs();
    createSubsystems();
}

void Program::createDialogs() {
    // In the order of the start; each is a child of the main window, created hidden and kept until
    // the program ends.
    TForm1* main = form1_.get();
    context_.Form3 = new TForm3(*dm_, main);
    context_.Form4 = new TForm4(context_, main);
    context_.Form5 = new TForm5(context_, main);
    context_.Form6 = new TForm6(context_, main->widgets(), main);
    context_.Form7 = new TForm7(context_, main);
    context_.Form8 = new TForm8(context_, main);
    context_.Form9 = new TForm9(context_, main);
    context_.Form10 = new TForm10(*dm_, *context_.clock, main);
    context_.Form11 = new TForm11(*dm_, state_, *context_.clock, main);
    context_.Form12 = new TForm12(context_, main);
    context_.Form13 = new TForm13(*context_.shell, buildMakerDetails(), main);

    TForm6* settings = context_.Form6;
    TForm7* directory = context_.Form7;
    TForm8* statusTypes = context_.Form8;
    TForm12* password = context_.Form12;
    TForm13* about = context_.Form13;
    context_.dialogs.personalSettings = [settings] { settings->exec(); };
    context_.dialogs.employeeDirectory = [directory] { directory->showForAllEmployees(); };
    context_.dialogs.statusTypes = [statusTypes] { statusTypes->showStatusTypes(); };
    context_.dialogs.passwordChange = [password] { password->exec(); };
    context_.dialogs.about = [about] { about->exec(); };
    auto* passwordStore = new PasswordStoreDialog(*dm_, main);
    context_.dialogs.passwordStore = [passwordStore] { passwordStore->showForOffice(); };

    auto* overview = new PresenceOverviewDialog(context_, main->Timer1, main);
    context_.dialogs.presenceOverview = [overview] {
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
}

} // namespace tavorin
