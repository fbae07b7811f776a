#pragma once

#include "ui/form_dialog.h"

#include <QString>

#include <optional>

#include <QList>

class QLabel;
class QWidget;
class QLineEdit;
class QKeyEvent;

namespace ui {
class GlowButton;
class PanelStyler;
class StyledPanel;
} // namespace ui

namespace tavorin::db {
class QueryDataset;
class DataModule;
} // namespace tavorin::db

namespace tavorin {

// "Select * From Mitarbeiter where userid=" and the name as a string literal: the only way the
// typed name reaches the statement.
QString signInStatement(const QString& userName);

// The sign-in check on the shared employee query. Nothing when the user is signed in, which
// leaves qry_MAAbfrage open on his row; otherwise the message to show, in the order of the
// checks. Database errors are thrown (DatabaseError).
std::optional<QString> checkSignIn(db::QueryDataset& qry_MAAbfrage, const QString& userName,
                                   const QString& password);

// After an administrator's successful check in a file without Kennwoerter: asks him whether to
// add it and, on Yes, adds it and moves his own password there. True when it was added.
// Database errors are thrown (DatabaseError).
bool offerPasswordTable(QWidget* parent, db::QueryDataset& qry_MAAbfrage, const QString& password);

// The sign-in dialog "Anmeldung:". Accepted after a successful check; rejected by "A&bbrechen"
// and by its close box, which ends the program.
class SignInDialog : public ui::FormDialog {
    Q_OBJECT
public:
    explicit SignInDialog(db::DataModule& dm, QWidget* parent = nullptr);

    ui::StyledPanel* const background;
    QLineEdit* const userEdit;
    QLineEdit* const passwordEdit;
    ui::GlowButton* const signInButton;
    ui::GlowButton* const cancelButton;

public slots:
    void signInClicked();
    void cancelClicked();

protected:
    void onShowing() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    db::DataModule& dm_;
    ui::PanelStyler* backgroundStyler_ = nullptr;
    QList<QLabel*> labels_;
};

} // namespace tavorin
