#pragma once

#include "ui/form_dialog.h"

#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTableView;

namespace platform {
class Clock;
}
namespace ui {
class GlowButton;
}

namespace tavorin {

struct RuntimeState;
namespace db {
class TDM;
}
namespace messaging {
class MessageGridModel;
}

// The message list "Nachrichten:": the signed-in user's unread or read messages from
// `qry_Nachrichten`, newest first, the selected one's text, marking read and deleting. Created
// once and shown modally by Nachrichten1Click; every showing starts in the unread view. A
// database error of a handler is shown in the default error report and the list stays open.
class TForm11 : public ui::FormDialog {
    Q_OBJECT
public:
    // All borrowed; they live as long as the program.
    TForm11(db::TDM& dm, const RuntimeState& state, const platform::Clock& clock,
            QWidget* parent = nullptr);
    ~TForm11() override;

public slots:
    // The list becomes visible: the unread view, opened now.
    void FormShow();
    // The user picked a filter: 0 "ungelesene", 1 "gelesene".
    void cmb_1Change(int index);
    // "gelesen markieren": the current message gets `gelesen` = now and the view is read again.
    // With no message nothing is marked and nothing is said.
    void AdvGlowButton2Click();
    // "Löschen": asks, and on Yes deletes the current message; the list is not read again.
    void btn_1Click();
    // "S&chließen".
    void btn_2Click();

protected:
    void onShowing() override;

private:
    void openView(int filterIndex);
    void showCurrentText();
    void selectCurrentRowInGrid();
    void takeGridRow(int row);
    // Runs a handler's work; a database error goes to the default error report.
    void reportingErrors(const std::function<void()>& work);

    db::TDM& dm_;
    const RuntimeState& state_;
    const platform::Clock& clock_;

    QLabel* label_;
    ui::GlowButton* btn_1;
    ui::GlowButton* AdvGlowButton2;
    QComboBox* cmb_1;
    QTableView* dbgrid1;
    QPlainTextEdit* DBMemo1;
    ui::GlowButton* btn_2;
    messaging::MessageGridModel* gridModel_;
    bool followingDataset_ = false;
};

} // namespace tavorin
