#pragma once

#include "ui/form_dialog.h"

#include <cstdint>

class QPlainTextEdit;

namespace platform {
class Clock;
}
namespace ui {
class GlowButton;
}

namespace tavorin {

namespace db {
class DataModule;
}

// "Neue Nachricht": the text of the new row that writeMessage has appended to
// `qry_Nachrichten`. "&Senden" stores the row, "A&bbrechen" discards it; they are the only ways
// out (Escape does nothing, any other closing discards as "A&bbrechen" does). A failed store is
// shown in the default error report and leaves the dialog open with the text and the row pending.
class NewMessageDialog : public ui::FormDialog {
    Q_OBJECT
public:
    // Borrowed; they live as long as the program.
    NewMessageDialog(db::DataModule& dm, const platform::Clock& clock, QWidget* parent = nullptr);
    ~NewMessageDialog() override;

public slots:
    // "&Senden": `Erstellungsdatum` = now, the memo's text as `Nachricht`, store, close with OK.
    void sendClicked();
    // "A&bbrechen": discard the pending row, close with Cancel.
    void cancelClicked();

    void reject() override;

protected:
    void onShowing() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Whether the recipient's row is still in Mitarbeiter, read through a query of its own.
    bool recipientExists(std::int32_t recipientId);
    db::DataModule& dm_;
    const platform::Clock& clock_;

    QPlainTextEdit* messageText;
    ui::GlowButton* sendButton;
    ui::GlowButton* cancelButton;
};

} // namespace tavorin
