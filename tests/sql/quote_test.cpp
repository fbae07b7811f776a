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

    EXPECT_EQ(sql::quoteSqlText(std::string_view(jet::toUtf8(name))),
              jet::toUtf8(sql::quoteSqlText(name)));
}

INSTANTIATE_TEST_SUITE_P(Names, QuoteRoundTripTest,
                         testing::Values(u"jmueller", u"", u"O'Brien", u"'", u"''", u"x' or '1'='1",
                                         u"'; Delete From Mitarbeiter where ID=1; --",
                                         u"back\\slash", u"\\'", u"semi;colon", u"line\r\nbreak",
                                         u"Jürgen Weiß", u"[ID]", u"\"quoted\""));

} // namespace
