#include "messages/new_message_dialog.h"

#include "core/error_report.h"
#include "db/data_module.h"
#include "db/database_error.h"
#include "messages/message_rules.h"
#include "messages/message_widgets.h"
#include "platform/clock.h"
#include "ui/glow_button.h"
#include "ui/task_dialog.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

namespace tavorin {

namespace {
bool pendingNewRow(const db::Dataset& messages) {
    return messages.state() == db::DatasetState::Insert;
}
} // namespace

NewMessageDialog::NewMessageDialog(db::DataModule& dm, const platform::Clock& clock,
                                   QWidget* parent)
    : FormDialog(parent), dm_(dm), clock_(clock) {
    setObjectName(QStringLiteral("Form10"));
    messaging::makeToolWindow(*this, QStringLiteral("Neue Nachricht"), QSize(551, 260));

    messageText = messaging::messageMemo(this, QRect(8, 8, 537, 213));
    sendButton = messaging::glowButton(this, QStringLiteral("AdvGlowButton1"),
                                       QStringLiteral("&Senden"), QRect(351, 227, 94, 25));
    cancelButton = messaging::glowButton(this, QStringLiteral("btn_2"),
                                         QStringLiteral("A&bbrechen"), QRect(451, 227, 94, 25));
    setTabOrder(messageText, sendButton);
    setTabOrder(sendButton, cancelButton);
    setFirstControl(messageText);

    connect(sendButton, &QAbstractButton::clicked, this,
            guarded(this, &NewMessageDialog::sendClicked));
    connect(cancelButton, &QAbstractButton::clicked, this,
            guarded(this, &NewMessageDialog::cancelClicked));
}

NewMessageDialog::~NewMessageDialog() = default;

void NewMessageDialog::onShowing() {
    messaging::centreOnScreen(*this);
    db::Dataset& messages = *dm_.qry_Nachrichten;
    // The memo shows the pending row's text, which is empty for a new row.
    messageText->setPlainText(pendingNewRow(messages)
                                  ? messages.fieldByName(QStringLiteral("Nachricht")).asString()
                                  : QString());
}

void NewMessageDialog::sendClicked() {
    db::Dataset& messages = *dm_.qry_Nachrichten;
    try {
        if (!recipientExists(messages.fieldByName(QStringLiteral("MAID")).asInteger())) {
            ui::TaskDialog::show(this, messaging::recipientGoneTitle(),
                                 messaging::recipientGoneText(), ui::TaskDialog::Icon::Error);
            // There is nobody left to send it to; reject() discards the pending row.
            reject();
            return;
        }
        messages.fieldByName(QStringLiteral("Erstellungsdatum")).setValue(clock_.now());
        const QString text = messageText->toPlainText();
        // An empty memo leaves the column unset (null), as every column an insert does not set,
        // also after a failed attempt with a text.
        messages.fieldByName(QStringLiteral("Nachricht"))
            .setValue(text.isEmpty() ? QVariant() : QVariant(messaging::storedMessageText(text)));
        messages.post();
    } catch (const db::DatabaseError& error) {
        ui::showErrorReport(this, error.text());
        return;
    }
    accept();
}

bool NewMessageDialog::recipientExists(std::int32_t recipientId) {
    const auto recipient = dm_.createEmployeeQuery(messaging::recipientStatement(recipientId));
    recipient->open();
    return recipient->recordCount() > 0;
}

void NewMessageDialog::cancelClicked() {
    reject();
}

void NewMessageDialog::reject() {
    db::Dataset& messages = *dm_.qry_Nachrichten;
    if (pendingNewRow(messages))
        messages.cancel();
    FormDialog::reject();
}

void NewMessageDialog::keyPressEvent(QKeyEvent* event) {
    // Escape would throw the typed text away; only "A&bbrechen" does that.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    FormDialog::keyPressEvent(event);
}

} // namespace tavorin
