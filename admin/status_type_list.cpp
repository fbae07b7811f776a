#include "admin/status_type_list.h"

#include "admin/admin_texts.h"
#include "admin/admin_window.h"
#include "admin/dataset_grid.h"
#include "admin/status_type_editor.h"
#include "admin/status_type_rules.h"
#include "core/app_context.h"
#include "core/error_report.h"
#include "db/data_module.h"
#include "db/database_error.h"
#include "ui/glow_button.h"
#include "ui/gradient.h"
#include "ui/task_dialog.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace tavorin {

namespace {

const QString kFarbe = QStringLiteral("Farbe");
const QString kFarbebis = QStringLiteral("Farbebis");

std::vector<admin::GridColumn> statusColumns() {
    using Kind = admin::GridColumn::Kind;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    return {
        {QStringLiteral("Bezeichnung"), admin::texts::nameHeader(), 200, Kind::Text, left, false},
        {QStringLiteral("FarbAnzeige"), admin::texts::colourHeader(), 64, Kind::Swatch,
         Qt::AlignCenter, false},
        {kFarbe, kFarbe, 0, Kind::Text, left, true},
        {kFarbebis, kFarbebis, 0, Kind::Text, left, true},
    };
}

ui::GlowButton* button(QWidget* parent, const char* name, const QString& text, int y) {
    auto* glow = new ui::GlowButton(text, parent);
    glow->setObjectName(QString::fromLatin1(name));
    glow->setGeometry(319, y, 94, 25);
    return glow;
}

// A row's colour, read for the editor. An unreadable text (written by another program) opens as
// no colour, so that the administrator can give the row a sound one; `problem` receives the
// conversion's message.
std::optional<ColourValue> colourForEditing(const QString& text, QString& problem) {
    auto colour = admin::colourOfText(text);
    if (!colour) {
        if (problem.isEmpty())
            problem = QString::fromStdString(colour.status().message());
        return std::nullopt;
    }
    return *colour;
}

} // namespace

void admin::SwatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const auto swatch = swatchFor(index.siblingAtColumn(fromColumn_).data().toString(),
                                  index.siblingAtColumn(toColumn_).data().toString());
    if (!swatch || swatch->fill == Swatch::Fill::GridColours)
        return;
    const QColor to =
        swatch->fill == Swatch::Fill::Gradient ? paintedColourOf(swatch->to) : QColor();
    painter->save();
    ui::paintGradient(*painter, option.rect, paintedColourOf(swatch->from), to);
    painter->restore();
}

StatusTypeList::StatusTypeList(AppContext& context, QWidget* parent)
    : ui::FormDialog(parent),
      dataGrid(new admin::DataGrid(*context.dataModule->ds_stati, statusColumns(), this)),
      addButton(button(this, "AdvGlowButton1", admin::texts::add(), 4)),
      editButton(button(this, "AdvGlowButton2", admin::texts::edit(), 35)),
      deleteButton(button(this, "AdvGlowButton3", admin::texts::remove(), 66)),
      closeButton(button(this, "btn_2", admin::texts::close(), 216)), context_(context) {
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(admin::texts::statusListCaption());
    admin::makeFixedToolWindow(this, {428, 265});
    dataGrid->setObjectName(QStringLiteral("DBAdvGrid1"));
    dataGrid->setGeometry(4, 4, 309, 237);
    const admin::GridColumnsModel* columns = dataGrid->columnsModel();
    dataGrid->setItemDelegateForColumn(columns->columnOf(QStringLiteral("FarbAnzeige")),
                                       new admin::SwatchDelegate(columns->columnOf(kFarbe),
                                                                 columns->columnOf(kFarbebis),
                                                                 dataGrid));
    setFirstControl(dataGrid);

    connect(addButton, &QAbstractButton::clicked, this, guarded(this, &StatusTypeList::addClicked));
    connect(editButton, &QAbstractButton::clicked, this,
            guarded(this, &StatusTypeList::editClicked));
    connect(deleteButton, &QAbstractButton::clicked, this,
            guarded(this, &StatusTypeList::deleteClicked));
    connect(closeButton, &QAbstractButton::clicked, this,
            guarded(this, &StatusTypeList::closeClicked));

    db::Dataset& stati = *context_.dataModule->tbl_Stati;
    connect(&stati, &db::Dataset::rowsReset, this, guarded(this, &StatusTypeList::updateButtons));
    connect(&stati, &db::Dataset::rowInserted, this, guarded(this, &StatusTypeList::updateButtons));
    connect(&stati, &db::Dataset::rowRemoved, this, guarded(this, &StatusTypeList::updateButtons));
    connect(&stati, &db::Dataset::stateChanged, this,
            guarded(this, &StatusTypeList::updateButtons));
    updateButtons();
}

int StatusTypeList::showStatusTypes() {
    db::Dataset& stati = *context_.dataModule->tbl_Stati;
    if (!stati.active())
        stati.open();
    return exec();
}

void StatusTypeList::onShowing() {
    admin::centreOnScreen(this);
    db::Dataset& stati = *context_.dataModule->tbl_Stati;
    if (stati.active())
        stati.first();
    updateButtons();
    // After the list is on the screen, so that the report stands in front of it.
    QTimer::singleShot(0, this, guarded([list = QPointer<StatusTypeList>(this)] {
                           if (list && list->isVisible())
                               list->reportUnreadableColours();
                       }));
}

void StatusTypeList::reportUnreadableColours() {
    const db::Dataset& stati = *context_.dataModule->tbl_Stati;
    if (!stati.active())
        return;
    const std::size_t from = *stati.fieldIndex(kFarbe);
    const std::size_t to = *stati.fieldIndex(kFarbebis);
    for (std::size_t row = 0; row < static_cast<std::size_t>(stati.recordCount()); ++row) {
        const auto swatch = admin::swatchFor(stati.variantAt(row, from).toString(),
                                             stati.variantAt(row, to).toString());
        if (!swatch) {
            ui::showErrorReport(this, QString::fromStdString(swatch.status().message()));
            return;
        }
    }
}

void StatusTypeList::updateButtons() {
    const db::Dataset& stati = *context_.dataModule->tbl_Stati;
    const bool hasRow = stati.active() && stati.recordCount() > 0;
    editButton->setEnabled(hasRow);
    deleteButton->setEnabled(hasRow);
}

void StatusTypeList::addClicked() {
    db::Dataset& stati = *context_.dataModule->tbl_Stati;
    stati.append();
    stati.fieldByName(QStringLiteral("MDays")).setValue(false);
    context_.statusTypeEditor->showModal(QString(), std::nullopt, std::nullopt);
}

void StatusTypeList::editClicked() {
    db::Dataset& stati = *context_.dataModule->tbl_Stati;
    if (!stati.active() || stati.recordCount() == 0)
        return;
    // Read and reported before the row is put into edit mode, so that no row is pending behind
    // the report.
    QString problem;
    const auto from = colourForEditing(stati.fieldByName(kFarbe).asString(), problem);
    const auto to = colourForEditing(stati.fieldByName(kFarbebis).asString(), problem);
    if (!problem.isEmpty())
        ui::showErrorReport(this, problem);
    const QString name = stati.fieldByName(QStringLiteral("Bezeichnung")).asString();
    stati.edit();
    context_.statusTypeEditor->showModal(name, from, to);
}

void StatusTypeList::deleteClicked() {
    db::Dataset& stati = *context_.dataModule->tbl_Stati;
    if (!stati.active() || stati.recordCount() == 0)
        return;
    if (admin::isProtectedStatusType(stati.fieldByName(QStringLiteral("ID")).asInteger())) {
        ui::TaskDialog::show(this, admin::texts::protectedStatusTypeTitle(),
                             admin::texts::protectedStatusTypeText(), ui::TaskDialog::Icon::Error);
        return;
    }
    const std::int32_t id = stati.fieldByName(QStringLiteral("ID")).asInteger();
    const auto holders =
        context_.dataModule->createEmployeeQuery(admin::statusHoldersStatement(id));
    holders->open();
    if (const int count = holders->recordCount(); count > 0) {
        ui::TaskDialog::show(this, admin::texts::errorTitle(), admin::texts::statusTypeInUse(count),
                             ui::TaskDialog::Icon::Error);
        return;
    }
    holders->close();
    if (!ui::TaskDialog::ask(this, admin::texts::deleteTitle(),
                             admin::texts::deleteStatusTypeQuestion()))
        return;
    try {
        stati.deleteRecord();
    } catch (const db::DatabaseError& error) {
        ui::showErrorReport(this, error.text());
    }
}

void StatusTypeList::closeClicked() {
    reject();
}

} // namespace tavorin
