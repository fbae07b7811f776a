#include "db/jet/value.h"
#include "db/sql/quote.h"
#include "db/sql/statement.h"

#include <gtest/gtest.h>

namespace {

TEST(QuoteSqlTextTest, DoublesQuotesAndLeavesEverythingElse) {
    EXPECT_EQ(sql::quoteSqlText(u""), u"''");
    EXPECT_EQ(sql::quoteSqlText(u"O'Brien"), u"'O''Brien'");
    EXPECT_EQ(sql::quoteSqlText(u"''"), u"''''''");
    EXPECT_EQ(sql::quoteSqlText(u"a\\b;c"), u"'a\\b;c'");
    EXPECT_EQ(sql::quoteSqlText(u"\\'"), u"'\\'''");
}

class QuoteRoundTripTest : public testing::TestWithParam<const char16_t*> {};

// Whatever the sign-in name holds, the statement built from it has one condition: USERID
// equal to exactly that name.
TEST_P(QuoteRoundTripTest, ParsesBackToOneLiteral) {
    const std::u16string name = GetParam();
    const std::u16string text =
        u"Select * From Mitarbeiter where userid=" + sql::quoteSqlText(name);
    const auto parsed = sql::parseStatement(std::u16string_view(text));
    ASSERT_TRUE(parsed.isOk()) << parsed.status().message();
    ASSERT_TRUE(parsed->where.has_value());
    const sql::Condition& where = *parsed->where;
    EXPECT_EQ(where.kind, sql::Condition::Kind::Equal);
    EXPECT_EQ(where.column, u"userid");
    ASSERT_EQ(where.literals.size(), 1U);
    EXPECT_EQ(std::get<std::u16string>(where.literals[0]), name);

    const auto quoted = sql::quoteSqlText(std::string_view(jet::toUtf8(name)));
    ASSERT_TRUE(quoted) << quoted.status().message();
    EXPECT_EQ(*quoted, jet::toUtf8(sql::quoteSqlText(name)));
}

struct Malformed {
    std::string bytes;
    std::size_t at; // 1-based byte in the message
};

class QuoteRefusalTest : public testing::TestWithParam<Malformed> {};

// Bytes that a lenient decoder would read as something else (C0 A7 as a quote) never become a
// literal.
TEST_P(QuoteRefusalTest, RefusesWhatItCannotQuoteSafely) {
    const auto quoted = sql::quoteSqlText(std::string_view(GetParam().bytes));
    ASSERT_FALSE(quoted);
    EXPECT_NE(quoted.status().message().find("at byte " + std::to_string(GetParam().at)),
              std::string::npos)
        << quoted.status().message();
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, QuoteRefusalTest,
    testing::Values(Malformed{"x\xC0\xA7 or 1=1", 2}, Malformed{"ab\xE0\x80\xA7", 3},
                    Malformed{"\xF0\x80\x80\xA7", 1}, Malformed{"a\xED\xA0\x80", 2}, // a surrogate
                    Malformed{"\xF4\x90\x80\x80", 1}, // beyond U+10FFFF
                    Malformed{"ok\xFF", 3}, Malformed{"\x80", 1}, Malformed{"cut\xC3", 4},
                    Malformed{std::string("nul\0x", 5), 4}));

INSTANTIATE_TEST_SUITE_P(Names, QuoteRoundTripTest,
                         testing::Values(u"jmueller", u"", u"O'Brien", u"'", u"''", u"x' or '1'='1",
                                         u"'; Delete From Mitarbeiter where ID=1; --",
                                         u"back\\slash", u"\\'", u"semi;colon", u"line\r\nbreak",
                                         u"Jürgen Weiß", u"[ID]", u"\"quoted\""));

} // namespace
