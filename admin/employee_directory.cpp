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

EmployeeDirectory::EmployeeDirectory(AppContext& context, QWidget* parent)
    : ui::FormDialog(parent),
      dataGrid(new admin::DataGrid(*context.dataModule->ds_MAAbfrage, directoryColumns(), this)),
      addButton(button(this, "AdvGlowButton1", admin::texts::add(), 4)),
      editButton(button(this, "AdvGlowButton2", admin::texts::edit(), 35)),
      deleteButton(button(this, "AdvGlowButton3", admin::texts::remove(), 66)),
      closeButton(button(this, "btn_2", admin::texts::close(), 216)), context_(context) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(admin::texts::directoryCaption());
    admin::makeFixedToolWindow(this, {569, 249});
    dataGrid->setObjectName(QStringLiteral("DBAdvGrid1"));
    dataGrid->setGeometry(4, 4, 457, 237);
    setFirstControl(dataGrid);

    connect(addButton, &QAbstractButton::clicked, this,
            guarded(this, &EmployeeDirectory::addClicked));
    connect(editButton, &QAbstractButton::clicked, this,
            guarded(this, &EmployeeDirectory::editClicked));
    connect(deleteButton, &QAbstractButton::clicked, this,
            guarded(this, &EmployeeDirectory::deleteClicked));
    connect(closeButton, &QAbstractButton::clicked, this,
            guarded(this, &EmployeeDirectory::closeClicked));

    db::Dataset& employees = *context_.dataModule->qry_MAAbfrage;
    connect(&employees, &db::Dataset::rowsReset, this,
            guarded(this, &EmployeeDirectory::updateButtons));
    connect(&employees, &db::Dataset::rowInserted, this,
            guarded(this, &EmployeeDirectory::updateButtons));
    connect(&employees, &db::Dataset::rowRemoved, this,
            guarded(this, &EmployeeDirectory::updateButtons));
    connect(&employees, &db::Dataset::stateChanged, this,
            guarded(this, &EmployeeDirectory::updateButtons));
    updateButtons();
}

int EmployeeDirectory::showForAllEmployees() {
    db::QueryDataset& employees = *context_.dataModule->qry_MAAbfrage;
    employees.close();
    employees.setSql(QStringLiteral("Select * From Mitarbeiter"));
    employees.open();
    return exec();
}

void EmployeeDirectory::onShowing() {
    admin::centreOnScreen(this);
    updateButtons();
}

void EmployeeDirectory::updateButtons() {
    const db::Dataset& employees = *context_.dataModule->qry_MAAbfrage;
    const bool hasRow = employees.active() && employees.recordCount() > 0;
    editButton->setEnabled(hasRow);
    deleteButton->setEnabled(hasRow);
}

void EmployeeDirectory::addClicked() {
    context_.dataModule->qry_MAAbfrage->append();
    context_.employeeEditor->showModal(admin::EditorMode::NewEmployee);
}

void EmployeeDirectory::editClicked() {
    db::Dataset& employees = *context_.dataModule->qry_MAAbfrage;
    if (!employees.active() || employees.recordCount() == 0)
        return;
    employees.edit();
    context_.employeeEditor->showModal(admin::EditorMode::Edit);
}

void EmployeeDirectory::deleteClicked() {
    db::QueryDataset& employees = *context_.dataModule->qry_MAAbfrage;
    if (!employees.active() || employees.recordCount() == 0)
        return;
    const qint32 id = employees.fieldByName(QStringLiteral("ID")).asInteger();
    // Either deletion would leave the office without a way back into the administration.
    switch (admin::deleteRefusal(admin::readEmployeeSummaries(*context_.dataModule),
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
    db::QueryDataset& watchRows = *context_.dataModule->qry_MAListe;
    watchRows.close();
    watchRows.setSql(admin::watchRowsDeleteStatement(id));
    watchRows.execSql();
    employees.deleteRecord();
}

void EmployeeDirectory::closeClicked() {
    reject();
}

} // namespace tavorin
