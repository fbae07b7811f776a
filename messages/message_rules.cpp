/*
 * The fixed texts, SQL statements and small conversions of the messages, kept apart from widgets
 * and datasets. The functions depend only on their arguments; the one lasting object is the
 * constant column table. The filter box's index becomes a MessageFilter, which in turn selects the
 * condition of the list statement.
 */
#include "messages/message_rules.h"

namespace tavorin::messaging {

MessageFilter filterForIndex(int index) {
    // Everything but 1 means unread, also the -1 of a combo box with nothing selected.
    return index == 1 ? MessageFilter::Read : MessageFilter::Unread;
}

QString messageListStatement(std::int32_t recipientId, MessageFilter filter) {
    const QString condition = filter == MessageFilter::Read
                                  ? QStringLiteral(" and gelesen is not null")
                                  : QStringLiteral(" and gelesen is null");
    // For recipient 7 and the unread filter: "Select * from Nachrichten where MAID=7 and gelesen
    // is null", then the order on a second line. MessageCenter relies on newest first when it
    // walks the rows backwards to announce them.
    return QStringLiteral("Select * from Nachrichten where MAID=") + QString::number(recipientId) +
           condition + QStringLiteral("\r\norder by Erstellungsdatum desc");
}

QString unreadIndicatorText(int unreadCount) {
    return QString::number(unreadCount > 0 ? unreadCount : 0);
}

QString storedMessageText(const QString& typed) {
    QString text = typed;
    // A pasted text may bring any of the three conventions; each break becomes exactly one CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Must follow the step above: taken first, it would turn one CR LF into two breaks.
    // "a\r\nb\rc" becomes "a\nb\rc", then "a\nb\nc", and at last has CR LF in both places.
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

const std::vector<MessageGridColumn>& messageGridColumns() {
    // Built at the first call and kept until the program ends, so callers may hold the reference.
    // Position is the grid's column number, for the cells as for the widths.
    static const std::vector<MessageGridColumn> columns = {
        {QStringLiteral("Datum"), QStringLiteral("Datumgrid"), 80, true},
        {QStringLiteral("Uhrzeit"), QStringLiteral("ZeitGrid"), 80, true},
        {QStringLiteral("Erstellt von:"), QStringLiteral("ErstellerBezFullname"), 330, false},
    };
    return columns;
}

// Goes into the filter box first, at index 0, with readFilterText at 1; filterForIndex counts on
// that order.
QString unreadFilterText() {
    return QStringLiteral("ungelesene");
}

QString readFilterText() {
    return QStringLiteral("gelesene");
}

QString deleteQuestionTitle() {
    return QStringLiteral("Löschen?");
}

QString deleteQuestionText() {
    return QStringLiteral("Soll die ausgewählte Nachricht wirklich gelöscht werden?");
}

QString newMessageTitle() {
    return QStringLiteral("Neue Nachricht");
}

QString recipientGoneTitle() {
    return QStringLiteral("Fehler!");
}

QString recipientGoneText() {
    return QStringLiteral("Dieser Mitarbeiter wurde inzwischen gelöscht.\r\n"
                          "Die Nachricht wurde nicht gesendet.");
}

QString recipientStatement(std::int32_t recipientId) {
    return QStringLiteral("Select * From Mitarbeiter where ID=") + QString::number(recipientId);
}

} // namespace tavorin::messaging
