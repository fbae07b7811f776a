#include "admin/employee_directory.h"

#include "admin/admin_texts.h"
#include "admin/admin_window.h"
#include "admin/dataset_grid.h"
#include "admin/employee_editor.h"
#include "admin/employee_rules.h"
#include "admin/employee_summaries.h"
#include "core/app_context.h"
#include "core/error_report.h"
#include "core/runtime_state.h"
#include "db/data_module.h"
#include "ui/glow_button.h"
#include "ui/task_dialog.h"

namespace tavorin {

namespace {

std::vector<admin::GridColumn> directoryColumns() {
    using Kind = admin::GridColumn::Kind;
    const Qt::Alignment centred = Qt::AlignCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    return {
        {QStringLiteral("USERID"), admin::texts::userIdHeader(), 64, Kind::Text, left, false},
        {QStringLiteral("Nachname"), admin::texts::lastNameHeader(), 150, Kind::Text, left, false},
        {QStringLiteral("Vorname"), admin::texts::firstNameHeader(), 100, Kind::Text, left, false},
        {QStringLiteral("ADMIN"), admin::texts::adminHeader(), 25, Kind::CheckBox, centred, false},
        {QStringLiteral("MAErf"), admin::texts::employeesHeader(), 25, Kind::CheckBox, centred,
         false},
        {QStringLiteral("AUebersicht"), admin::texts::overviewHeader(), 25, Kind::CheckBox, centred,
         false},
        {QStringLiteral("CreateMessage"), admin::texts::messagesHeader(), 25, Kind::CheckBox,
         centred, false},
    };
}

ui::GlowButton* button(QWidget* parent, const char* name, const QString& text, int y) {
    auto* glow = new ui::GlowButton(text, parent);
    glow->setObjectName(QString::fromLatin1(name));
    glow->setGeometry(467, y, 94, 25);
    return glow;
}

} // namespace

TForm7::TForm7(AppContext& context, QWidget* parent)
    : ui::FormDialog(parent),
      DBAdvGrid1(new admin::DataGrid(*context.DM->ds_MAAbfrage, directoryColumns(), this)),
      AdvGlowButton1(button(this, "AdvGlowButton1", admin::texts::add(), 4)),
      AdvGlowButton2(button(this, "AdvGlowButton2", admin::texts::edit(), 35)),
      AdvGlowButton3(button(this, "AdvGlowButton3", admin::texts::remove(), 66)),
      btn_2(button(this, "btn_2", admin::texts::close(), 216)), context_(context) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(admin::texts::directoryCaption());
    admin::makeFixedToolWindow(this, {569, 249});
    DBAdvGrid1->setObjectName(QStringLiteral("DBAdvGrid1"));
    DBAdvGrid1->setGeometry(4, 4, 457, 237);
    setFirstControl(DBAdvGrid1);

    connect(AdvGlowButton1, &QAbstractButton::clicked, this,
            guarded(this, &TForm7::AdvGlowButton1Click));
    connect(AdvGlowButton2, &QAbstractButton::clicked, this,
            guarded(this, &TForm7::AdvGlowButton2Click));
    connect(AdvGlowButton3, &QAbstractButton::clicked, this,
            guarded(this, &TForm7::AdvGlowButton3Click));
    connect(btn_2, &QAbstractButton::clicked, this, guarded(this, &TForm7::btn_2Click));

    db::Dataset& employees = *context_.DM->qry_MAAbfrage;
    connect(&employees, &db::Dataset::rowsReset, this, guarded(this, &TForm7::updateButtons));
    connect(&employees, &db::Dataset::rowInserted, this, guarded(this, &TForm7::updateButtons));
    connect(&employees, &db::Dataset::rowRemoved, this, guarded(this, &TForm7::updateButtons));
    connect(&employees, &db::Dataset::stateChanged, this, guarded(this, &TForm7::updateButtons));
    updateButtons();
}

int TForm7::showForAllEmployees() {
    db::QueryDataset& employees = *context_.DM->qry_MAAbfrage;
    employees.close();
    employees.setSql(QStringLiteral("Select * From Mitarbeiter"));
    employees.open();
    return exec();
}

void TForm7::onShowing() {
    admin::centreOnScreen(this);
    updateButtons();
}

void TForm7::updateButtons() {
    const db::Dataset& employees = *context_.DM->qry_MAAbfrage;
    const bool hasRow = employees.active() && employees.recordCount() > 0;
    AdvGlowButton2->setEnabled(hasRow);
    AdvGlowButton3->setEnabled(hasRow);
}

void TForm7::AdvGlowButton1Click() {
    context_.DM->qry_MAAbfrage->append();
    context_.Form4->showModal(admin::EditorMode::NewEmployee);
}

void TForm7::AdvGlowButton2Click() {
    db::Dataset& employees = *context_.DM->qry_MAAbfrage;
    if (!employees.active() || employees.recordCount() == 0)
        return;
    employees.edit();
    context_.Form4->showModal(admin::EditorMode::Edit);
}

void TForm7::AdvGlowButton3Click() {
    db::QueryDataset& employees = *context_.DM->qry_MAAbfrage;
    if (!employees.active() || employees.recordCount() == 0)
        return;
    const qint32 id = employees.fieldByName(QStringLiteral("ID")).asInteger();
    // Either deletion would leave the office without a way back into the administration.
    switch (admin::deleteRefusal(admin::readEmployeeSummaries(*context_.DM),
                                 context_.state->CurrentEmployeeId, id)) {
    case admin::DeleteRefusal::OwnRow:
        ui::TaskDialog::show(this, admin::texts::errorTitle(), admin::texts::cannotDeleteOwnRow(),
                             ui::TaskDialog::Icon::Error);
        return;
    case admin::DeleteRefusal::LastAdministrator:
        ui::TaskDialog::show(this, admin::texts::errorTitle(),
                             admin::texts::cannotDeleteLastAdministrator(),
                             ui::TaskDialog::Icon::Error);
        return;
    case admin::DeleteRefusal::None:
        break;
    }
    if (!ui::TaskDialog::ask(this, admin::texts::deleteTitle(),
                             admin::texts::deleteEmployeeQuestion()))
        return;
    // Colleagues' boards first: a failure after this leaves a row nobody watches, never a watch
    // row that names a deleted employee.
    db::QueryDataset& watchRows = *context_.DM->qry_MAListe;
    watchRows.close();
    watchRows.setSql(admin::watchRowsDeleteStatement(id));
    watchRows.execSql();
    employees.deleteRecord();
}

void TForm7::btn_2Click() {
    reject();
}

} // namespace tavorin
