#include "messages/message_center.h"

#include "core/app_context.h"
#include "core/runtime_state.h"
#include "db/data_module.h"
#include "messages/message_list_dialog.h"
#include "messages/message_rules.h"
#include "messages/new_message_dialog.h"
#include "ui/status_badge.h"

namespace tavorin {

MessageCenter::MessageCenter(AppContext& context, const MainWindowWidgets& widgets, QObject* parent)
    : QObject(parent), context_(context), indicator_(widgets.AdvSmoothStatusIndicator1) {
    setObjectName(QStringLiteral("messages"));
}

MessageCenter::~MessageCenter() = default;

void MessageCenter::RefreshMessageCount() {
    db::QueryDataset& messages = *context_.DM->qry_Nachrichten;
    messages.setSql(messaging::messageListStatement(context_.state->CurrentEmployeeId,
                                                    messaging::MessageFilter::Unread));
    messages.open();
    if (indicator_)
        indicator_->setText(messaging::unreadIndicatorText(messages.recordCount()));
}

void MessageCenter::Nachrichten1Click() {
    db::QueryDataset& employees = *context_.DM->qry_MAAbfrage;
    employees.setSql(QStringLiteral("Select * From Mitarbeiter"));
    employees.open();
    if (context_.Form11)
        context_.Form11->exec();
    RefreshMessageCount();
}

void MessageCenter::NachrichtSchreibenClick() {
    if (!context_.Form10)
        return;
    db::QueryDataset& messages = *context_.DM->qry_Nachrichten;
    messages.open();
    messages.append();
    messages.fieldByName(QStringLiteral("MAID")).setValue(context_.state->SelectedEmployeeId);
    messages.fieldByName(QStringLiteral("ErstellerID")).setValue(context_.state->CurrentEmployeeId);
    context_.Form10->exec();
}

} // namespace tavorin
