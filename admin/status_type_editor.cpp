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

TForm9::TForm9(AppContext& context, QWidget* parent)
    : ui::FormDialog(parent), edt_Bezeichnung(nameEdit(this)),
      AdvOfficeColorSelector1(
          picker(this, "AdvOfficeColorSelector1", admin::texts::colourFromLabel(), 12, 82)),
      AdvOfficeColorSelector2(
          picker(this, "AdvOfficeColorSelector2", admin::texts::colourToLabel(), 123, 186)),
      AdvPanel2(preview(this)), chkbx_1(severalDays(this)),
      AdvGlowButton1(button(this, "AdvGlowButton1", admin::texts::save(), 12)),
      btn_2(button(this, "btn_2", admin::texts::cancel(), 163)), context_(context) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(admin::texts::statusEditorCaption());
    admin::makeFixedToolWindow(this, {264, 136}, false);
    admin::widenToText(chkbx_1);
    admin::fitCaptionLabels(this);
    setFirstControl(edt_Bezeichnung);

    connect(AdvOfficeColorSelector1, &ui::ColorPicker::colorSelected, this,
            guarded(this, &TForm9::AdvOfficeColorSelector1SelectColor));
    connect(AdvOfficeColorSelector2, &ui::ColorPicker::colorSelected, this,
            guarded(this, &TForm9::AdvOfficeColorSelector2SelectColor));
    connect(chkbx_1, &QCheckBox::clicked, this, guarded(this, &TForm9::chkbx_1Click));
    connect(AdvGlowButton1, &QAbstractButton::clicked, this,
            guarded(this, &TForm9::AdvGlowButton1Click));
    connect(btn_2, &QAbstractButton::clicked, this, guarded(this, &TForm9::btn_2Click));
}

int TForm9::showModal(const QString& name, std::optional<ColourValue> from,
                      std::optional<ColourValue> to) {
    prepare(name, from, to);
    admin::centreOnScreen(this);
    return exec();
}

void TForm9::prepare(const QString& name, std::optional<ColourValue> from,
                     std::optional<ColourValue> to) {
    edt_Bezeichnung->setText(name);
    loaded_ = {from, to};
    picked_ = {false, false};
    const std::array<ui::ColorPicker*, 2> pickers{AdvOfficeColorSelector1, AdvOfficeColorSelector2};
    for (std::size_t i = 0; i < pickers.size(); ++i) {
        if (loaded_[i])
            pickers[i]->setColor(admin::paintedColourOf(*loaded_[i]));
        else
            pickers[i]->setNoColour();
    }
    showPreview();

    db::Field mdays = context_.DM->tbl_Stati->fieldByName(kMDays);
    chkbx_1->setCheckState(mdays.isNull()      ? Qt::PartiallyChecked
                           : mdays.asBoolean() ? Qt::Checked
                                               : Qt::Unchecked);
}

void TForm9::showPreview() {
    AdvPanel2->setColor(AdvOfficeColorSelector1->color());
    AdvPanel2->setColorTo(AdvOfficeColorSelector2->color());
}

void TForm9::AdvOfficeColorSelector1SelectColor(const QColor&) {
    picked_[0] = true;
    showPreview();
}

void TForm9::AdvOfficeColorSelector2SelectColor(const QColor&) {
    picked_[1] = true;
    showPreview();
}

void TForm9::chkbx_1Click() {
    context_.DM->tbl_Stati->fieldByName(kMDays).setValue(chkbx_1->checkState() == Qt::Checked);
}

void TForm9::AdvGlowButton1Click() {
    db::Dataset& row = *context_.DM->tbl_Stati;
    try {
        row.fieldByName(QStringLiteral("Bezeichnung")).setValue(edt_Bezeichnung->text());
        row.fieldByName(QStringLiteral("Farbe"))
            .setValue(
                admin::colourTextToStore(loaded_[0], picked_[0], AdvOfficeColorSelector1->color()));
        row.fieldByName(QStringLiteral("Farbebis"))
            .setValue(
                admin::colourTextToStore(loaded_[1], picked_[1], AdvOfficeColorSelector2->color()));
        row.fieldByName(QStringLiteral("QuickLaunch")).setValue(true);
        row.post();
    } catch (const db::DatabaseError& error) {
        // The row stays pending, so the user can correct it and save again, or cancel.
        ui::showErrorReport(this, error.text());
        return;
    }
    accept();
}

void TForm9::btn_2Click() {
    db::Dataset& row = *context_.DM->tbl_Stati;
    if (row.active())
        row.cancel();
    QDialog::reject();
}

void TForm9::reject() {
    btn_2Click();
}

} // namespace tavorin
