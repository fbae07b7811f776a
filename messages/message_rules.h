#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The rules of the messages that need no screen: the statements of the list and the count, the
// indicator's text, how a typed text is stored, the list's columns and the subsystem's texts.
namespace tavorin::messaging {

// The two views of the message list, by the index of the filter `filterBox`.
enum class MessageFilter { Unread = 0, Read = 1 };

// The filter that an index of `filterBox` selects; anything but 1 is the unread view.
MessageFilter filterForIndex(int index);

// "Select * from Nachrichten where MAID=<id> and gelesen is [not ]null", then on a second line
// "order by Erstellungsdatum desc".
QString messageListStatement(std::int32_t recipientId, MessageFilter filter);

// What the unread indicator reads for a number of unread messages: "0" (which hides it) for none.
QString unreadIndicatorText(int unreadCount);

// The memo's text as it goes into `Nachricht`: every line break as CR LF, as the office's
// Windows workstations write it, so one file holds one convention whatever wrote the row. Nothing
// else is touched: no trimming, no limit.
QString storedMessageText(const QString& typed);

// One column of the message grid, after the fixed indicator column.
struct MessageGridColumn {
    QString title;
    QString field; // field of `qry_Nachrichten` shown
    int width = 0; // pixels
    bool centredTitle = false;
};
const std::vector<MessageGridColumn>& messageGridColumns();
constexpr int kIndicatorColumnWidth = 20;

// The items of the filter, by index.
QString unreadFilterText(); // "ungelesene"
QString readFilterText();   // "gelesene"

QString deleteQuestionTitle(); // "Löschen?"
QString deleteQuestionText();  // "Soll die ausgewählte Nachricht wirklich gelöscht werden?"

// The tray notification of a new message: "Neue Nachricht", with the sender's name as its text.
QString newMessageTitle();

// Sending to a colleague whose row was deleted after he was clicked on the board: the row would
// be stored for nobody. "Fehler!" and "Dieser Mitarbeiter wurde inzwischen gelöscht." then
// "Die Nachricht wurde nicht gesendet." on a second line.
QString recipientGoneTitle();
QString recipientGoneText();

// The statement that finds the recipient's row, to see that he still exists.
QString recipientStatement(std::int32_t recipientId);

} // namespace tavorin::messaging
