#include "admin/status_type_editor.h"

#include "admin/admin_texts.h"
#include "admin/admin_window.h"
#include "admin/status_type_rules.h"
#include "admin/text_limit.h"
#include "core/app_context.h"
#include "core/error_report.h"
#include "db/data_module.h"
#include "db/database_error.h"
#include "ui/color_picker.h"
#include "ui/glow_button.h"
#include "ui/styled_panel.h"
#include "ui/task_dialog.h"

#include <QCheckBox>
#include <QLineEdit>

namespace tavorin {

namespace {

const QString kMDays = QStringLiteral("MDays");

// Shows an empty Yes/No column in the third state, but a click only ever gives Yes or No:
// the user cannot make a column empty.
class YesNoCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {
        setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};

QLineEdit* nameEdit(QWidget* parent) {
    admin::captionLabel(parent, admin::texts::nameLabel(), 12, 16, 68);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edt_Bezeichnung"));
    edit->setGeometry(82, 13, 175, 21);
    admin::limitToTextColumn(edit);
    return edit;
}

ui::ColorPicker* picker(QWidget* parent, const char* name, const QString& caption, int labelX,
                        int x) {
    admin::captionLabel(parent, caption, labelX, 49, x - labelX - 2);
    auto* selector = new ui::ColorPicker(parent);
    selector->setObjectName(QString::fromLatin1(name));
    selector->setGeometry(x, 40, 23, 22);
    return selector;
}

ui::StyledPanel* preview(QWidget* parent) {
    admin::captionLabel(parent, admin::texts::previewLabel(), 219, 49, 13);
    auto* panel = new ui::StyledPanel(parent);
    panel->setObjectName(QStringLiteral("AdvPanel2"));
    panel->setGeometry(232, 40, 25, 22);
    return panel;
}

QCheckBox* severalDays(QWidget* parent) {
    auto* box = new YesNoCheckBox(admin::texts::severalDays(), parent);
    box->setObjectName(QStringLiteral("chkbx_1"));
    box->setGeometry(12, 75, 245, 20);
    return box;
}

ui::GlowButton* button(QWidget* parent, const char* name, const QString& text, int x) {
    auto* glow = new ui::GlowButton(text, parent);
    glow->setObjectName(QString::fromLatin1(name));
    glow->setGeometry(x, 101, 94, 25);
    return glow;
}

} // namespace

StatusTypeEditor::StatusTypeEditor(AppContext& context, QWidget* parent)
    : ui::FormDialog(parent), typeNameEdit(nameEdit(this)),
      fromColourPicker(
          picker(this, "AdvOfficeColorSelector1", admin::texts::colourFromLabel(), 12, 82)),
      toColourPicker(
          picker(this, "AdvOfficeColorSelector2", admin::texts::colourToLabel(), 123, 186)),
      previewPanel(preview(this)), severalDaysBox(severalDays(this)),
      saveButton(button(this, "AdvGlowButton1", admin::texts::save(), 12)),
      cancelButton(button(this, "btn_2", admin::texts::cancel(), 163)), context_(context) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(admin::texts::statusEditorCaption());
    admin::makeFixedToolWindow(this, {264, 136}, false);
    admin::widenToText(severalDaysBox);
    admin::fitCaptionLabels(this);
    setFirstControl(typeNameEdit);

    connect(fromColourPicker, &ui::ColorPicker::colorSelected, this,
            guarded(this, &StatusTypeEditor::fromColourChosen));
    connect(toColourPicker, &ui::ColorPicker::colorSelected, this,
            guarded(this, &StatusTypeEditor::toColourChosen));
    connect(severalDaysBox, &QCheckBox::clicked, this,
            guarded(this, &StatusTypeEditor::severalDaysClicked));
    connect(saveButton, &QAbstractButton::clicked, this,
            guarded(this, &StatusTypeEditor::saveClicked));
    connect(cancelButton, &QAbstractButton::clicked, this,
            guarded(this, &StatusTypeEditor::cancelClicked));
}

int StatusTypeEditor::showModal(const QString& name, std::optional<ColourValue> from,
                                std::optional<ColourValue> to) {
    prepare(name, from, to);
    admin::centreOnScreen(this);
    return exec();
}

void StatusTypeEditor::prepare(const QString& name, std::optional<ColourValue> from,
                               std::optional<ColourValue> to) {
    typeNameEdit->setText(name);
    loaded_ = {from, to};
    picked_ = {false, false};
    const std::array<ui::ColorPicker*, 2> pickers{fromColourPicker, toColourPicker};
    for (std::size_t i = 0; i < pickers.size(); ++i) {
        if (loaded_[i])
            pickers[i]->setColor(admin::paintedColourOf(*loaded_[i]));
        else
            pickers[i]->setNoColour();
    }
    showPreview();

    db::Field mdays = context_.dataModule->tbl_Stati->fieldByName(kMDays);
    severalDaysBox->setCheckState(mdays.isNull()      ? Qt::PartiallyChecked
                                  : mdays.asBoolean() ? Qt::Checked
                                                      : Qt::Unchecked);
}

void StatusTypeEditor::showPreview() {
    previewPanel->setColor(fromColourPicker->color());
    previewPanel->setColorTo(toColourPicker->color());
}

void StatusTypeEditor::fromColourChosen(const QColor&) {
    picked_[0] = true;
    showPreview();
}

void StatusTypeEditor::toColourChosen(const QColor&) {
    picked_[1] = true;
    showPreview();
}

void StatusTypeEditor::severalDaysClicked() {
    context_.dataModule->tbl_Stati->fieldByName(kMDays).setValue(severalDaysBox->checkState() ==
                                                                 Qt::Checked);
}

void StatusTypeEditor::saveClicked() {
    db::Dataset& row = *context_.dataModule->tbl_Stati;
    try {
        row.fieldByName(QStringLiteral("Bezeichnung")).setValue(typeNameEdit->text());
        row.fieldByName(QStringLiteral("Farbe"))
            .setValue(admin::colourTextToStore(loaded_[0], picked_[0], fromColourPicker->color()));
        row.fieldByName(QStringLiteral("Farbebis"))
            .setValue(admin::colourTextToStore(loaded_[1], picked_[1], toColourPicker->color()));
        row.fieldByName(QStringLiteral("QuickLaunch")).setValue(true);
        row.post();
    } catch (const db::DatabaseError& error) {
        // The row stays pending, so the user can correct it and save again, or cancel.
        ui::showErrorReport(this, error.text());
        return;
    }
    accept();
}

void StatusTypeEditor::cancelClicked() {
    db::Dataset& row = *context_.dataModule->tbl_Stati;
    if (row.active())
        row.cancel();
    QDialog::reject();
}

void StatusTypeEditor::reject() {
    cancelClicked();
}

} // namespace tavorin
