#pragma once

#include "core/subsystems.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QSystemTrayIcon;

namespace ui {
class StatusBadge;
}

namespace tavorin {

struct AppContext;

// The messages as the main window uses them: the unread indicator and its count, the message
// list and writing a message. The main window calls refreshMessageCount at start-up (after the
// runtime state is loaded, before the board is built), and on F5, the refresh button and
// "Fenster öffnen", each time before its board refresh; never on `updateTimer` or "Aktualisieren
// (F5)". It calls Nachrichten1Click from "Nachrichten" and from the indicator's double-click,
// and writeMessage from "Nachricht schreiben". The double-click is the main window's
// to wire, once: a second connection would open the list again after it closes.
//
// Database errors are not caught: they leave these operations for the application's default
// error report.
class MessageCenter : public QObject, public MessageOperations {
    Q_OBJECT
public:
    // `context` is borrowed for the whole run; dataModule, state, newMessageDialog and
    // messageListDialog are read from it when an operation runs. The indicator is taken from
    // `widgets` (owned by the main window); without one, the count is taken but shown nowhere.
    MessageCenter(AppContext& context, const MainWindowWidgets& widgets, QObject* parent = nullptr);
    ~MessageCenter() override;

    // Closes `qry_Nachrichten`, opens it on the user's unread messages (positioned on the
    // newest) and shows their number on the indicator, which hides at none.
    void refreshMessageCount() override;
    // Loads all employees into `qry_MAAbfrage` (so every sender is found), shows the list
    // modally, then recounts.
    void showMessages() override;
    // Appends a row for SelectedEmployeeId from CurrentEmployeeId to `qry_Nachrichten` and shows
    // the new message dialog modally. The indicator is not recounted.
    void writeMessage() override;

    // A tick of `updateTimer`. With "Neue Nachrichten sofort anzeigen" set in the user's own
    // settings, recounts the unread messages and announces in the tray each one that no recount has
    // seen yet, with its sender's name; without it, does nothing. It reads through datasets of its
    // own: the timer also fires while the message dialogs hold qry_Nachrichten.
    void Timer1Tick();
    // Another program changed the store and said so (a server's change notice): the indicator
    // follows at once. With the setting above, the tick that the notice ran has recounted
    // already; without it, the unread messages are recounted here, announcing none.
    void changedElsewhere();

signals:
    // One new message announced: "Neue Nachricht" and the sender's name.
    void newMessageAnnounced(const QString& title, const QString& text);

private:
    void showCount(int unread);
    // The user's unread messages, newest first, read through datasets of their own.
    void recountUnread(bool announce);

    AppContext& context_;
    QPointer<ui::StatusBadge> indicator_;
    QPointer<QSystemTrayIcon> tray_;
    // The unread messages the last recount found; only others are new.
    QSet<int> seenUnread_;
};

} // namespace tavorin
