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
class TDM;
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
class TForm3 : public ui::FormDialog {
    Q_OBJECT
public:
    explicit TForm3(db::TDM& dm, QWidget* parent = nullptr);

    ui::StyledPanel* const background;
    QLineEdit* const edt_user;
    QLineEdit* const edt_password;
    ui::GlowButton* const btn_ok;
    ui::GlowButton* const btn_cancel;

public slots:
    void btn_okClick();
    void btn_cancelClick();

protected:
    void onShowing() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    db::TDM& dm_;
    ui::PanelStyler* backgroundStyler_ = nullptr;
    QList<QLabel*> labels_;
};

} // namespace tavorin
