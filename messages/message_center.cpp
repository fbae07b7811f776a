/*
 * Keeps the unread count on the main window's indicator current, announces new messages and opens
 * the two message dialogs. The count is taken in two ways: refreshMessageCount reopens the shared
 * qry_Nachrichten, while the timer tick and the change notice go through recountUnread and leave
 * that dataset alone. Both replace seenUnread_ with the IDs they found, and an announcing recount
 * passes over the messages in that set.
 */
#include "messages/message_center.h"

#include "core/app_context.h"
#include "core/error_report.h"
#include "core/runtime_state.h"
#include "db/data_module.h"
#include "messages/message_list_dialog.h"
#include "messages/message_rules.h"
#include "messages/new_message_dialog.h"
#include "platform/settings_store.h"
#include "ui/status_badge.h"

#include <QSystemTrayIcon>
#include <QTimer>

namespace tavorin {

MessageCenter::MessageCenter(AppContext& context, const MainWindowWidgets& widgets, QObject* parent)
    : QObject(parent), context_(context), indicator_(widgets.unreadIndicator),
      tray_(widgets.trayIcon) {
    setObjectName(QStringLiteral("messages"));
    if (widgets.updateTimer)
        connect(widgets.updateTimer, &QTimer::timeout, this,
                guarded(this, &MessageCenter::Timer1Tick, ReportOrigin::Timer));
}

namespace {

// The IDs of the rows a dataset holds, read without moving its current row.
QSet<int> messageIds(const db::Dataset& messages) {
    QSet<int> ids;
    const std::optional<std::size_t> id = messages.fieldIndex(QStringLiteral("ID"));
    // A dataset without an ID column gives an empty set, not an error.
    if (!id)
        return ids;
    for (int row = 0; row < messages.recordCount(); ++row)
        ids.insert(messages.variantAt(static_cast<std::size_t>(row), *id).toInt());
    return ids;
}

} // namespace

void MessageCenter::showCount(int unread) {
    // The pointer is a QPointer and turns null when the badge is destroyed; a later count is then
    // dropped.
    if (indicator_)
        indicator_->setText(messaging::unreadIndicatorText(unread));
}

MessageCenter::~MessageCenter() = default;

void MessageCenter::refreshMessageCount() {
    db::QueryDataset& messages = *context_.dataModule->qry_Nachrichten;
    messages.setSql(messaging::messageListStatement(context_.state->CurrentEmployeeId,
                                                    messaging::MessageFilter::Unread));
    messages.open();
    showCount(messages.recordCount());
    // Remembered so that the next tick stays quiet about messages counted here. With 4, 7 and 9
    // remembered and 4, 7, 9 and 12 unread at the tick, only 12 is announced.
    seenUnread_ = messageIds(messages);
}

void MessageCenter::Timer1Tick() {
    if (!context_.settings || !platform::readShowNewMessages(*context_.settings))
        return;
    recountUnread(true);
}

void MessageCenter::changedElsewhere() {
    // The reverse of the test in Timer1Tick, so that one change is not recounted twice. Missing
    // settings count as the option being off: the tick does nothing then, and the recount happens
    // here.
    if (context_.settings && platform::readShowNewMessages(*context_.settings))
        return;
    recountUnread(false);
}

void MessageCenter::recountUnread(bool announce) {
    if (!context_.dataModule)
        return;
    db::DataModule& dm = *context_.dataModule;
    // All employees, so that every sender's name is found.
    const auto employees = dm.createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter"));
    // The message fields are built over this dataset, so it is opened before them; declared first,
    // it is also destroyed after `unread`.
    employees->open();
    db::QueryDataset unread(*dm.con1, QStringLiteral("qry_NeueNachrichten"),
                            db::nachrichtenFields(*employees),
                            messaging::messageListStatement(context_.state->CurrentEmployeeId,
                                                            messaging::MessageFilter::Unread));
    unread.open();
    showCount(unread.recordCount());
    // Newest first in the list; announced oldest first, as they arrived.
    for (int row = unread.recordCount() - 1; announce && row >= 0; --row) {
        unread.moveTo(row);
        const int id = unread.fieldByName(QStringLiteral("ID")).asInteger();
        if (seenUnread_.contains(id))
            continue;
        const QString title = messaging::newMessageTitle();
        const QString text = unread.fieldByName(QStringLiteral("ErstellerBezFullname")).asString();
        // Only the balloon depends on a visible tray icon; the signal below goes out either way.
        if (tray_ && tray_->isVisible())
            tray_->showMessage(title, text, QSystemTrayIcon::Information);
        emit newMessageAnnounced(title, text);
    }
    // Replaced even when nothing was announced, so that turning the setting on later does not
    // bring up messages already counted. A message no longer unread drops out of the set.
    seenUnread_ = messageIds(unread);
}

void MessageCenter::showMessages() {
    db::QueryDataset& employees = *context_.dataModule->qry_MAAbfrage;
    employees.setSql(QStringLiteral("Select * From Mitarbeiter"));
    employees.open();
    if (context_.messageListDialog)
        context_.messageListDialog->exec();
    // The dialog may leave qry_Nachrichten on the read messages; this puts it back on the unread
    // ones.
    refreshMessageCount();
}

void MessageCenter::writeMessage() {
    // Tested before the append, so that a missing dialog leaves no half-filled row in the dataset.
    if (!context_.newMessageDialog)
        return;
    db::QueryDataset& messages = *context_.dataModule->qry_Nachrichten;
    messages.open();
    messages.append();
    messages.fieldByName(QStringLiteral("MAID")).setValue(context_.state->SelectedEmployeeId);
    messages.fieldByName(QStringLiteral("ErstellerID")).setValue(context_.state->CurrentEmployeeId);
    context_.newMessageDialog->exec();
}

} // namespace tavorin
