/*
 * Signs an employee in by name and password and may then offer an administrator the new password
 * table. signInClicked calls checkSignIn, which leaves the shared query qry_MAAbfrage on the
 * employee's row; offerPasswordTable reads that same row, so it may run only after a successful
 * check. A rejected sign-in shows a message and keeps the dialog open. Enter and Escape are
 * handled here, in keyPressEvent and eventFilter, instead of by the usual dialog behaviour.
 */
#include "auth/sign_in_dialog.h"

#include "auth/password_actions.h"
#include "auth/password_texts.h"
#include "core/error_report.h"
#include "db/data_module.h"
#include "db/database_error.h"
#include "db/sql/quote.h"
#include "ui/app_styler.h"
#include "ui/glow_button.h"
#include "ui/panel_styler.h"
#include "ui/styled_panel.h"
#include "ui/task_dialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace tavorin {
namespace {

const QString kNoUserName = QStringLiteral("Es wurde kein Benutzername eingegeben!");
const QString kNoPassword = QStringLiteral("Es wurde kein Passwort eingegeben!");
// Stands for an unknown name as well as a wrong password, so the message does not tell which of
// the two was wrong.
const QString kWrongCredentials = QStringLiteral("Anmeldename oder Passwort ist falsch!");

// Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter.
bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

// The typed name enters the statement only through quoteSqlText, which also supplies the quotation
// marks; none are added here. All columns are selected because the callers read ID, Passwort and
// ADMIN from the row.
QString signInStatement(const QString& userName) {
    return QStringLiteral("Select * From Mitarbeiter where userid=") +
           QString::fromStdU16String(sql::quoteSqlText(userName.toStdU16String()));
}

std::optional<QString> checkSignIn(db::QueryDataset& qry_MAAbfrage, const QString& userName,
                                   const QString& password) {
    // Empty input returns before the query is touched, so the dataset keeps whatever it held.
    if (userName.isEmpty())
        return kNoUserName;
    if (password.isEmpty())
        return kNoPassword;
    // The same dataset serves each attempt, so the previous result is closed before the new
    // statement is set.
    qry_MAAbfrage.close();
    qry_MAAbfrage.setSql(signInStatement(userName));
    qry_MAAbfrage.open();
    // Should several rows match the name, the first one decides.
    qry_MAAbfrage.first();
    // An empty result reads as a row with empty columns.
    if (qry_MAAbfrage.fieldByName(QStringLiteral("USERID")).asString().isEmpty())
        return kWrongCredentials;
    // The new store decides where the employee has a row in it; a sign-in through the old digest
    // moves the password there.
    const bool accepted = passwords::valueOrThrow(
        passwords::signIn(
            qry_MAAbfrage.connection().store(),
            qry_MAAbfrage.fieldByName(QStringLiteral("ID")).asInteger(), password.toStdU16String(),
            qry_MAAbfrage.fieldByName(QStringLiteral("Passwort")).asString().toStdU16String(),
            passwords::fileNow()),
        passwords::texts::checkFailed());
    // False means that the password did not match. A failed database access does not get here, as
    // valueOrThrow has thrown by then.
    if (!accepted)
        return kWrongCredentials;
    return std::nullopt;
}

// Returns true only when the table was created and the password check after it ran through. Needs
// the query on the row that checkSignIn found and the password it accepted.
bool offerPasswordTable(QWidget* parent, db::QueryDataset& qry_MAAbfrage, const QString& password) {
    if (!qry_MAAbfrage.fieldByName(QStringLiteral("ADMIN")).asBoolean())
        return false;
    store::Store& database = qry_MAAbfrage.connection().store();
    const passwords::StoreState state =
        passwords::valueOrThrow(passwords::readState(database), passwords::texts::readFailed());
    // The question appears only while the table is missing; once it exists, the first condition
    // skips it.
    if (state.tableExists || !ui::TaskDialog::ask(parent, passwords::texts::createTableTitle(),
                                                  passwords::texts::createTableQuestion()))
        return false;
    // Must come before signIn, which can write the employee's row only into an existing table. If
    // signIn then fails, the table stays.
    passwords::throwIfFailed(passwords::createTable(database, passwords::fileNow()),
                             passwords::texts::createTableFailed());
    // His own password moves at once; the others' at their next sign-in.
    passwords::valueOrThrow(
        passwords::signIn(
            database, qry_MAAbfrage.fieldByName(QStringLiteral("ID")).asInteger(),
            password.toStdU16String(),
            qry_MAAbfrage.fieldByName(QStringLiteral("Passwort")).asString().toStdU16String(),
            passwords::fileNow()),
        passwords::texts::checkFailed());
    return true;
}

SignInDialog::SignInDialog(db::DataModule& dm, QWidget* parent)
    : ui::FormDialog(parent), background(new ui::StyledPanel(this)), userEdit(new QLineEdit(this)),
      passwordEdit(new QLineEdit(this)),
      signInButton(new ui::GlowButton(QStringLiteral("A&nmelden"), this)),
      cancelButton(new ui::GlowButton(QStringLiteral("A&bbrechen"), this)), dm_(dm) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Anmeldung:"));
    // A tool window with a close box only; it stays on top as every dialog of the program.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(275, 100);

    background->setObjectName(QStringLiteral("AdvPanel1"));
    // Taken after setFixedSize, so that the panel covers the whole 275 by 100 area.
    background->setGeometry(rect());
    // The dialog owns the styler as its parent; the member is kept because onShowing sets its
    // colours.
    backgroundStyler_ = new ui::PanelStyler(ui::PanelStyler::Role::Background, this);
    backgroundStyler_->setBorderWidth(0);
    background->setStyler(backgroundStyler_);

    const auto boldLabel = [this](const QString& text, const char* name, int top) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        // The labels stand on the background panel and take its text colour.
        labels_.append(label);
        label->move(4, top);
        // Comes after the bold font is set, since bold text needs more width.
        label->adjustSize();
        return label;
    };
    boldLabel(QStringLiteral("Benutzername:"), "Label1", 11);
    boldLabel(QStringLiteral("Passwort:"), "Label2", 42);

    userEdit->setObjectName(QStringLiteral("edt_user"));
    userEdit->setGeometry(96, 8, 169, 21);
    // Lets eventFilter see Enter in the name field before the field itself does.
    userEdit->installEventFilter(this);
    passwordEdit->setObjectName(QStringLiteral("edt_password"));
    passwordEdit->setGeometry(96, 39, 169, 21);
    passwordEdit->setEchoMode(QLineEdit::Password);
    // Every character shows as "*", not as the style's bullet.
    passwordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    signInButton->setObjectName(QStringLiteral("btn_ok"));
    signInButton->setGeometry(4, 66, 100, 29);
    cancelButton->setObjectName(QStringLiteral("btn_cancel"));
    cancelButton->setGeometry(165, 66, 100, 29);
    connect(signInButton, &QAbstractButton::clicked, this,
            guarded(this, &SignInDialog::signInClicked));
    connect(cancelButton, &QAbstractButton::clicked, this,
            guarded(this, &SignInDialog::cancelClicked));

    setTabOrder(userEdit, passwordEdit);
    setTabOrder(passwordEdit, signInButton);
    setTabOrder(signInButton, cancelButton);
    setFirstControl(userEdit);
}

// Reached from the button and from Enter in keyPressEvent. After an error message both entries
// stay in place for another try.
void SignInDialog::signInClicked() {
    const std::optional<QString> message =
        checkSignIn(*dm_.qry_MAAbfrage, userEdit->text(), passwordEdit->text());
    if (message) {
        ui::TaskDialog::show(this, QStringLiteral("Fehler!"), *message,
                             ui::TaskDialog::Icon::Error);
        return;
    }
    try {
        offerPasswordTable(this, *dm_.qry_MAAbfrage, passwordEdit->text());
    } catch (const db::DatabaseError& error) {
        // He is signed in all the same; the table can be made later from "Kennwörter".
        ui::showErrorReport(this, error.text());
    }
    // Reached whether the table was created, declined, not offered or failed, because the sign-in
    // itself has succeeded by then.
    accept();
}

void SignInDialog::cancelClicked() {
    reject();
}

// Colours are set here and not in the constructor, so a style changed in between still counts.
// applyPalette has to come first, because the labels take their text colour from the styler's
// look.
void SignInDialog::onShowing() {
    // The style in force now, as the application styler applied it.
    backgroundStyler_->applyPalette(ui::AppStyler::paletteFor(this));
    for (QLabel* label : labels_) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, backgroundStyler_->look().textColor);
        label->setPalette(palette);
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    // Centres the dialog in the area free of task bars. For an area of 1920 by 1040 at the origin,
    // the centre (959, 519) less the dialog's own (137, 49) puts its corner at (822, 470).
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void SignInDialog::keyPressEvent(QKeyEvent* event) {
    // "A&nmelden" is the default button: Enter presses it, except on "A&bbrechen" itself.
    if (isEnter(event)) {
        if (focusWidget() == cancelButton)
            cancelClicked();
        else
            signInClicked();
        // Returns without the base class, whose own handling of Enter could otherwise press a
        // button a second time.
        return;
    }
    // Only "A&bbrechen" and the close box cancel the sign-in, which ends the program; Escape
    // does not.
    if (event->key() == Qt::Key_Escape) {
        // Consumes the key; passed on, QDialog would reject the dialog on Escape.
        event->accept();
        return;
    }
    ui::FormDialog::keyPressEvent(event);
}

// Enter in the name field moves on to the password. Returning true stops the key there, so
// keyPressEvent does not start a sign-in with the password still missing. The event type is tested
// before the cast, which is valid only for key events.
bool SignInDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == userEdit && event->type() == QEvent::KeyPress &&
        isEnter(static_cast<QKeyEvent*>(event))) {
        passwordEdit->setFocus(Qt::TabFocusReason);
        return true;
    }
    return ui::FormDialog::eventFilter(watched, event);
}

} // namespace tavorin
