/*
 * Checks the message rules as plain functions, without a dialog or a database: the query text, the
 * view chosen by the filter, the indicator text, the stored line breaks and the grid columns.
 * Expected values are written out in full, so a change to a rule has to be repeated here on
 * purpose.
 */
#include "messages/message_rules.h"

#include <gtest/gtest.h>

namespace {

using tavorin::messaging::MessageFilter;

// Compares the whole statement, including the CR LF between its lines. The recipient goes in as a
// plain decimal number, with -7 and the largest 32-bit value as edge cases.
TEST(MessageRules, StatementsNameTheRecipientAndSortTheNewestFirst) {
    struct Case {
        std::int32_t recipient;
        MessageFilter filter;
        const char16_t* statement;
    };
    const Case cases[] = {
        {1, MessageFilter::Unread,
         u"Select * from Nachrichten where MAID=1 and gelesen is null\r\n"
         u"order by Erstellungsdatum desc"},
        {42, MessageFilter::Read,
         u"Select * from Nachrichten where MAID=42 and gelesen is not null\r\n"
         u"order by Erstellungsdatum desc"},
        {-7, MessageFilter::Unread,
         u"Select * from Nachrichten where MAID=-7 and gelesen is null\r\n"
         u"order by Erstellungsdatum desc"},
        {2147483647, MessageFilter::Read,
         u"Select * from Nachrichten where MAID=2147483647 and gelesen is not null\r\n"
         u"order by Erstellungsdatum desc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavorin::messaging::messageListStatement(c.recipient, c.filter),
                  QString::fromUtf16(c.statement))
            << c.recipient;
}

TEST(MessageRules, OnlyTheSecondFilterItemIsTheReadView) {
    EXPECT_EQ(tavorin::messaging::filterForIndex(0), MessageFilter::Unread);
    EXPECT_EQ(tavorin::messaging::filterForIndex(1), MessageFilter::Read);
    // Qt gives -1 for a combo box with no current item; it falls back to the unread view.
    EXPECT_EQ(tavorin::messaging::filterForIndex(-1), MessageFilter::Unread);
}

TEST(MessageRules, IndicatorReadsTheCountOrZero) {
    // A negative count reads as zero: -3 gives "0", not "-3".
    const std::pair<int, const char*> cases[] = {{0, "0"}, {-3, "0"}, {1, "1"}, {123, "123"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(tavorin::messaging::unreadIndicatorText(count), QString::fromLatin1(text));
}

TEST(MessageRules, EveryLineBreakIsStoredAsOneCrLf) {
    // A CR LF already there must not be doubled, and a lone CR or LF becomes a full pair. Leading,
    // trailing and consecutive breaks all survive, as do spaces and tabs at the ends.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"", u""},
        {u"ohne Umbruch", u"ohne Umbruch"},
        {u"a\nb", u"a\r\nb"},
        {u"a\r\nb", u"a\r\nb"},
        {u"a\rb", u"a\r\nb"},
        {u"\n\nzwei Leerzeilen\n", u"\r\n\r\nzwei Leerzeilen\r\n"},
        {u"  Leerzeichen bleiben\t ", u"  Leerzeichen bleiben\t "},
        {u"Grüße – Ayşe", u"Grüße – Ayşe"},
    };
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(tavorin::messaging::storedMessageText(QString::fromUtf16(typed)),
                  QString::fromUtf16(stored));
}

TEST(MessageRules, GridColumnsTitlesFieldsAndWidths) {
    const auto& columns = tavorin::messaging::messageGridColumns();
    // Has to be an ASSERT: the loop below runs to columns.size(), and a fourth column would read
    // past the three-element arrays.
    ASSERT_EQ(columns.size(), 3u);
    const char* titles[] = {"Datum", "Uhrzeit", "Erstellt von:"};
    const char* fields[] = {"Datumgrid", "ZeitGrid", "ErstellerBezFullname"};
    const int widths[] = {80, 80, 330};
    const bool centred[] = {true, true, false};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].title, QString::fromUtf8(titles[i]));
        EXPECT_EQ(columns[i].field, QString::fromLatin1(fields[i]));
        EXPECT_EQ(columns[i].width, widths[i]);
        EXPECT_EQ(columns[i].centredTitle, centred[i]);
    }
    EXPECT_EQ(tavorin::messaging::kIndicatorColumnWidth, 20);
}

} // namespace
