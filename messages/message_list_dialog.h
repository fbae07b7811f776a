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
class DataModule;
}
namespace messaging {
class MessageGridModel;
}

// The message list "Nachrichten:": the signed-in user's unread or read messages from
// `qry_Nachrichten`, newest first, the selected one's text, marking read and deleting. Created
// once and shown modally by showMessages; every showing starts in the unread view. A
// database error of a handler is shown in the default error report and the list stays open.
class MessageListDialog : public ui::FormDialog {
    Q_OBJECT
public:
    // All borrowed; they live as long as the program.
    MessageListDialog(db::DataModule& dm, const RuntimeState& state, const platform::Clock& clock,
                      QWidget* parent = nullptr);
    ~MessageListDialog() override;

public slots:
    // The list becomes visible: the unread view, opened now.
    void FormShow();
    // The user picked a filter: 0 "ungelesene", 1 "gelesene".
    void filterChanged(int index);
    // "gelesen markieren": the current message gets `gelesen` = now and the view is read again.
    // With no message nothing is marked and nothing is said.
    void markReadClicked();
    // "Löschen": asks, and on Yes deletes the current message; the list is not read again.
    void deleteClicked();
    // "S&chließen".
    void closeClicked();

protected:
    void onShowing() override;

private:
    void openView(int filterIndex);
    void showCurrentText();
    void selectCurrentRowInGrid();
    void takeGridRow(int row);
    // Runs a handler's work; a database error goes to the default error report.
    void reportingErrors(const std::function<void()>& work);

    db::DataModule& dm_;
    const RuntimeState& state_;
    const platform::Clock& clock_;

    QLabel* label_;
    ui::GlowButton* deleteButton;
    ui::GlowButton* markReadButton;
    QComboBox* filterBox;
    QTableView* messageGrid;
    QPlainTextEdit* messageText;
    ui::GlowButton* closeButton;
    messaging::MessageGridModel* gridModel_;
    bool followingDataset_ = false;
};

} // namespace tavorin
