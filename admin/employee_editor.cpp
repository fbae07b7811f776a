#include "admin/employee_editor.h"

#include "admin/admin_texts.h"
#include "admin/admin_window.h"
#include "admin/employee_summaries.h"
#include "admin/text_limit.h"
#include "auth/password_actions.h"
#include "auth/password_texts.h"
#include "core/app_context.h"
#include "core/error_report.h"
#include "core/runtime_state.h"
#include "db/data_module.h"
#include "db/database_error.h"
#include "ui/glow_button.h"
#include "ui/task_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tavorin {

namespace {

const QString kSalutation = QStringLiteral("Anrede");

// Keeps its caption exactly as given, but draws it on one line: a line break at the end of a
// caption is the form designer's leftover, not a second line.
class SingleLineCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    QSize sizeHint() const override {
        QStyleOptionButton option;
        initStyleOption(&option);
        const QSize text = style()
                               ->itemTextRect(fontMetrics(), QRect(), Qt::TextShowMnemonic, false,
                                              singleLine(option.text))
                               .size();
        return style()->sizeFromContents(QStyle::CT_CheckBox, &option, text, this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = singleLine(option.text);
        painter.drawControl(QStyle::CE_CheckBox, option);
    }

private:
    static QString singleLine(QString text) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(u'\n', u' ');
        text.replace(u'\r', u' ');
        return text.trimmed();
    }
};

// The masked fields show "*" for every character, whatever the platform's bullet.
class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

void label(QWidget* parent, const QString& text, int y) {
    admin::captionLabel(parent, text, 24, y + 3, 90);
}

QLineEdit* edit(QWidget* parent, const char* name, const QString& caption, int y, int width) {
    label(parent, caption, y);
    auto* line = new QLineEdit(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setGeometry(116, y, width, 21);
    return line;
}

QComboBox* salutation(QWidget* parent) {
    label(parent, admin::texts::salutationLabel(), 13);
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cbbAnrede"));
    box->setGeometry(116, 13, 145, 21);
    // Editable, so that a stored salutation other than the two offered shows as it is.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems({admin::texts::mister(), admin::texts::missis()});
    return box;
}

QCheckBox* right(QWidget* parent, const char* name, const QString& text, int y, int width) {
    auto* box = new SingleLineCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(116, y, width, 20);
    return box;
}

ui::GlowButton* button(QWidget* parent, const char* name, const QString& text, int x) {
    auto* glow = new ui::GlowButton(text, parent);
    glow->setObjectName(QString::fromLatin1(name));
    glow->setGeometry(x, 363, 100, 25);
    return glow;
}

} // namespace

EmployeeEditor::EmployeeEditor(AppContext& context, QWidget* parent)
    : ui::FormDialog(parent), salutationBox(salutation(this)),
      lastNameEdit(edit(this, "DBAdvEdit1", admin::texts::lastNameLabel(), 40, 217)),
      firstNameEdit(edit(this, "DBAdvEdit2", admin::texts::firstNameLabel(), 67, 217)),
      phoneEdit(edit(this, "DBAdvEdit3", admin::texts::phoneLabel(), 94, 217)),
      emailEdit(edit(this, "DBAdvEdit4", admin::texts::mailLabel(), 121, 217)),
      signInNameEdit(edit(this, "edt_UserID", admin::texts::userIdLabel(), 163, 129)),
      newPasswordEdit(edit(this, "edt_Passwort", admin::texts::passwordLabel(), 190, 129)),
      repeatPasswordEdit(edit(this, "edt_Wiederholung", admin::texts::repetitionLabel(), 217, 129)),
      administratorBox(right(this, "chkb4", admin::texts::adminRight(), 254, 120)),
      employeesRightBox(right(this, "chkb1", admin::texts::employeesRight(), 280, 205)),
      overviewRightBox(right(this, "chkb2", admin::texts::overviewRight(), 306, 233)),
      messagesRightBox(right(this, "chkb3", admin::texts::messagesRight(), 332, 120)),
      saveButton(button(this, "btn_1", admin::texts::save(), 24)),
      cancelButton(button(this, "btn_2", admin::texts::cancel(), 233)), context_(context) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(admin::texts::editorCaption());
    admin::makeFixedToolWindow(this, {358, 409});
    label(this, admin::texts::rightsLabel(), 254);
    for (QCheckBox* box : {administratorBox, employeesRightBox, overviewRightBox, messagesRightBox})
        admin::widenToText(box);
    admin::fitCaptionLabels(this);
    setFirstControl(salutationBox);

    auto* stars = new StarPasswordStyle;
    stars->setParent(this);
    for (QLineEdit* masked : {newPasswordEdit, repeatPasswordEdit}) {
        masked->setEchoMode(QLineEdit::Password);
        masked->setStyle(stars);
    }

    bindings_ = {{QStringLiteral("Nachname"), lastNameEdit},
                 {QStringLiteral("Vorname"), firstNameEdit},
                 {QStringLiteral("Telefon"), phoneEdit},
                 {QStringLiteral("EMail"), emailEdit},
                 {QStringLiteral("USERID"), signInNameEdit}};
    for (const Binding& binding : bindings_) {
        admin::limitToTextColumn(binding.edit);
        connect(binding.edit, &QLineEdit::textEdited, this,
                guarded([this, field = binding.field](const QString& text) {
                    writeField(field, text);
                }));
    }
    admin::limitToTextColumn(salutationBox->lineEdit());
    connect(salutationBox, &QComboBox::currentTextChanged, this,
            guarded([this](const QString& text) { writeField(kSalutation, text); }));

    connect(administratorBox, &QCheckBox::clicked, this,
            guarded(this, &EmployeeEditor::administratorClicked));
    connect(saveButton, &QAbstractButton::clicked, this,
            guarded(this, &EmployeeEditor::saveClicked));
    connect(cancelButton, &QAbstractButton::clicked, this,
            guarded(this, &EmployeeEditor::cancelClicked));
}

int EmployeeEditor::showModal(admin::EditorMode mode) {
    prepare(mode);
    admin::centreOnScreen(this);
    return exec();
}

void EmployeeEditor::prepare(admin::EditorMode mode) {
    mode_ = mode;
    db::Dataset& row = *context_.dataModule->qry_MAAbfrage;
    loading_ = true;
    salutationBox->setCurrentText(row.fieldByName(kSalutation).asString());
    for (const Binding& binding : bindings_)
        binding.edit->setText(row.fieldByName(binding.field).asString());
    loading_ = false;
    newPasswordEdit->clear();
    repeatPasswordEdit->clear();

    signedInIsAdministrator_ = false;
    for (const admin::EmployeeSummary& employee :
         admin::readEmployeeSummaries(*context_.dataModule))
        if (employee.id == context_.state->CurrentEmployeeId)
            signedInIsAdministrator_ = employee.admin;

    const admin::StoredRights stored{row.fieldByName(QStringLiteral("ADMIN")).asBoolean(),
                                     row.fieldByName(QStringLiteral("MAErf")).asBoolean(),
                                     row.fieldByName(QStringLiteral("AUebersicht")).asBoolean(),
                                     row.fieldByName(QStringLiteral("CreateMessage")).asBoolean()};
    showRights(admin::initialRights(mode, stored));
    // Setting an administrator's password would hand his rights to whoever sets it.
    const bool mayChangePassword = signedInIsAdministrator_ || !stored.admin;
    newPasswordEdit->setEnabled(mayChangePassword);
    repeatPasswordEdit->setEnabled(mayChangePassword);
}

void EmployeeEditor::showRights(const admin::RightsBoxes& boxes) {
    administratorBox->setChecked(boxes.admin);
    employeesRightBox->setChecked(boxes.employees);
    overviewRightBox->setChecked(boxes.overview);
    messagesRightBox->setChecked(boxes.messages);
    for (QCheckBox* other : {employeesRightBox, overviewRightBox, messagesRightBox})
        other->setEnabled(boxes.othersEnabled);
    administratorBox->setEnabled(signedInIsAdministrator_);
}

void EmployeeEditor::refuse(const QString& text, QWidget* field) {
    ui::TaskDialog::show(this, admin::texts::errorTitle(), text, ui::TaskDialog::Icon::Error);
    field->setFocus(Qt::OtherFocusReason);
}

bool EmployeeEditor::checkBeforeSave(db::Dataset& row) {
    if (admin::passwordsDiffer(newPasswordEdit->text(), repeatPasswordEdit->text())) {
        refuse(admin::texts::passwordsDiffer(), newPasswordEdit);
        return false;
    }
    const std::vector<admin::EmployeeSummary> all =
        admin::readEmployeeSummaries(*context_.dataModule);
    std::optional<std::int32_t> ownId;
    if (mode_ == admin::EditorMode::Edit)
        ownId = row.fieldByName(QStringLiteral("ID")).asInteger();
    if (admin::clashingUserId(all, ownId, signInNameEdit->text())) {
        refuse(admin::texts::userIdTaken(signInNameEdit->text()), signInNameEdit);
        return false;
    }
    if (ownId && !administratorBox->isChecked() && admin::isLastAdministrator(all, *ownId)) {
        refuse(admin::texts::cannotRemoveLastAdministrator(), administratorBox);
        return false;
    }
    return true;
}

void EmployeeEditor::writeField(const QString& field, const QString& text) {
    if (loading_)
        return;
    context_.dataModule->qry_MAAbfrage->fieldByName(field).setValue(text);
}

void EmployeeEditor::administratorClicked() {
    if (!signedInIsAdministrator_)
        return;
    showRights(admin::afterAdministratorClick(administratorBox->isChecked()));
}

void EmployeeEditor::saveClicked() {
    db::Dataset& row = *context_.dataModule->qry_MAAbfrage;
    try {
        if (!checkBeforeSave(row))
            return;
        // The password is written after the post, through the password store. Without the right the
        // box only shows the stored value; a new row starts without it.
        if (signedInIsAdministrator_ || mode_ == admin::EditorMode::NewEmployee)
            row.fieldByName(QStringLiteral("ADMIN"))
                .setValue(signedInIsAdministrator_ && administratorBox->isChecked());
        row.fieldByName(QStringLiteral("MAErf")).setValue(employeesRightBox->isChecked());
        row.fieldByName(QStringLiteral("AUebersicht")).setValue(overviewRightBox->isChecked());
        row.fieldByName(QStringLiteral("CreateMessage")).setValue(messagesRightBox->isChecked());
        if (mode_ == admin::EditorMode::NewEmployee)
            for (const auto& [column, value] : admin::newEmployeeSettings(*context_.state))
                row.fieldByName(column).setValue(value);
        row.post();
    } catch (const db::DatabaseError& error) {
        // The row stays pending, so the user can correct it and save again, or cancel.
        ui::showErrorReport(this, error.text());
        return;
    }
    // After the post: a new employee has his ID only now.
    if (admin::passwordToStore(newPasswordEdit->text(), repeatPasswordEdit->text())) {
        try {
            passwords::throwIfFailed(
                passwords::setPassword(
                    row.connection().store(), row.fieldByName(QStringLiteral("ID")).asInteger(),
                    newPasswordEdit->text().toStdU16String(), passwords::fileNow()),
                passwords::texts::storeFailed());
        } catch (const db::DatabaseError& error) {
            // The row is saved; the message says that the password is not.
            ui::showErrorReport(this, error.text());
        }
    }
    accept();
}

void EmployeeEditor::cancelClicked() {
    db::Dataset& row = *context_.dataModule->qry_MAAbfrage;
    if (row.active())
        row.cancel();
    QDialog::reject();
}

void EmployeeEditor::reject() {
    cancelClicked();
}

} // namespace tavorin
