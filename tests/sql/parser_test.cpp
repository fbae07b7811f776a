/*
 * Tests the SQL parser from both sides: statements it must accept and statements it must refuse.
 * Accepted text is parsed and the resulting tree is turned back into a canonical string by the
 * render overloads, which call one another from statement to condition to literal. Comparing
 * strings keeps the tables readable while still showing grouping, literal types and sort
 * direction. Refused text must give a Syntax status whose message names the exact position and
 * what was expected there.
 */
#include "db/jet/value.h"
#include "db/sql/statement.h"

#include <gtest/gtest.h>

namespace {

using sql::Condition;
using sql::Statement;

// Numbers are bare and texts quoted, so 1 and '1' stay distinct in the output. A quote inside a
// text is not doubled again: the source 'O''Brien' renders as 'O'Brien', which proves that the
// parser joined the pair into one character.
std::string render(const sql::Literal& literal) {
    if (const auto* number = std::get_if<std::int64_t>(&literal))
        return std::to_string(*number);
    return "'" + jet::toUtf8(std::get<std::u16string>(literal)) + "'";
}

// A canonical form that makes the tree's shape visible: every And and Or in parentheses.
std::string render(const Condition& c) {
    const std::string column = jet::toUtf8(c.column);
    // Comparisons use column and literals, while And and Or use operands, which are rendered by
    // recursion.
    switch (c.kind) {
    case Condition::Kind::Equal:
        // at() throws if the parser left the literal out, so a malformed tree fails the test
        // instead of reading past the end.
        return column + " = " + render(c.literals.at(0));
    case Condition::Kind::NotEqual:
        return column + " <> " + render(c.literals.at(0));
    case Condition::Kind::IsNull:
        return column + " is null";
    case Condition::Kind::IsNotNull:
        return column + " is not null";
    case Condition::Kind::In: {
        std::string out = column + " in (";
        for (std::size_t i = 0; i < c.literals.size(); ++i)
            out += (i > 0 ? "," : "") + render(c.literals[i]);
        return out + ")";
    }
    case Condition::Kind::And:
    case Condition::Kind::Or: {
        std::string out = "(";
        // Operands are joined at one level, so a flat list and a nested one look different: (A = 1
        // and B = 2 and C = 3) is one node with three operands, while a nested node would show its
        // own parentheses.
        for (std::size_t i = 0; i < c.operands.size(); ++i)
            out += (i > 0 ? (c.kind == Condition::Kind::And ? " and " : " or ") : "") +
                   render(c.operands[i]);
        return out + ")";
    }
    }
    // Reached only by a kind that has no case above; the question mark then makes the comparison
    // fail visibly.
    return "?";
}

std::string render(const Statement& s) {
    // The table name is written as the parser stored it, without brackets, so [Mitarbeiter] and
    // Mitarbeiter render alike.
    std::string out = s.kind == Statement::Kind::Select ? "select " : "delete ";
    out += jet::toUtf8(s.table);
    if (s.where)
        out += " where " + render(*s.where);
    // The direction is spelled out even when the source omits it: order by ID renders as order by
    // ID asc, which pins ascending as the default.
    for (std::size_t i = 0; i < s.orderBy.size(); ++i)
        out += (i == 0 ? " order by " : ", ") + jet::toUtf8(s.orderBy[i].column) +
               (s.orderBy[i].descending ? " desc" : " asc");
    return out;
}

// expected is in the canonical form of render, not SQL to be parsed again: keywords are in lower
// case, names keep the letter case of the source, and And and Or groups gain parentheses.
struct ParseCase {
    const char* text;
    const char* expected;
};

class ParsesTest : public testing::TestWithParam<ParseCase> {};

// The parse must be asserted before the tree is rendered, because a failed result holds no
// statement to dereference.
TEST_P(ParsesTest, GivesTheTree) {
    const auto parsed = sql::parseStatement(std::string_view(GetParam().text));
    ASSERT_TRUE(parsed.isOk()) << parsed.status().message();
    EXPECT_EQ(render(*parsed), GetParam().expected);
}

// The program's own statements, as it builds them, first.
INSTANTIATE_TEST_SUITE_P(
    ProgramStatements, ParsesTest,
    testing::Values(
        ParseCase{"Select * From Mitarbeiter where userid='jmueller'",
                  "select Mitarbeiter where userid = 'jmueller'"},
        ParseCase{"Select * From Mitarbeiter where userid='O''Brien'",
                  "select Mitarbeiter where userid = 'O'Brien'"},
        ParseCase{"Select * From Mitarbeiter where id=17", "select Mitarbeiter where id = 17"},
        ParseCase{"Select * from Mitarbeiter where ID=17", "select Mitarbeiter where ID = 17"},
        ParseCase{"Select * From Mitarbeiter where ID in (3,5,8)",
                  "select Mitarbeiter where ID in (3,5,8)"},
        ParseCase{"Select * From Mitarbeiter where ID in (3)",
                  "select Mitarbeiter where ID in (3)"},
        ParseCase{"Select * From Mitarbeiter", "select Mitarbeiter"},
        ParseCase{"Select * From Stati order by ID", "select Stati order by ID asc"},
        ParseCase{"Select * From MAAnzeige where maid=4", "select MAAnzeige where maid = 4"},
        ParseCase{"Select * From MAAnzeige where MAID=4", "select MAAnzeige where MAID = 4"},
        ParseCase{"Delete From MAAnzeige where MAID=4", "delete MAAnzeige where MAID = 4"},
        ParseCase{"Delete From MAAnzeige where AnzeigeMAID=4",
                  "delete MAAnzeige where AnzeigeMAID = 4"},
        ParseCase{"Select * from Nachrichten where MAID=4 and gelesen is null\r\n"
                  "order by Erstellungsdatum desc",
                  "select Nachrichten where (MAID = 4 and gelesen is null) order by "
                  "Erstellungsdatum desc"},
        ParseCase{"Select * from Nachrichten where MAID=4 and gelesen is not null\n"
                  "order by Erstellungsdatum desc",
                  "select Nachrichten where (MAID = 4 and gelesen is not null) order by "
                  "Erstellungsdatum desc"}));

// The lowest 64-bit number is accepted although its digits without the sign, 9223372036854775808,
// are out of range, so the sign has to be taken into account before the range check. A blank may
// stand between the minus and the digits. Brackets allow blanks and keywords as names, as in [User
// ID] and [Select]. A semicolon inside quotes belongs to the text, while one at the end of the
// statement is dropped.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ParsesTest,
    testing::Values(
        ParseCase{"sELECT * fROM mitarbeiter WHERE Id IN (1) ORDER BY nachname DESC",
                  "select mitarbeiter where Id in (1) order by nachname desc"},
        ParseCase{"\tSelect\r\n*\nFrom\tMitarbeiter\r\n", "select Mitarbeiter"},
        ParseCase{"Select * From Mitarbeiter;", "select Mitarbeiter"},
        ParseCase{"Select * From Mitarbeiter where ID=1 ; \r\n", "select Mitarbeiter where ID = 1"},
        ParseCase{"Select * From [Mitarbeiter] where [User ID]='x' order by [Select] asc",
                  "select Mitarbeiter where User ID = 'x' order by Select asc"},
        ParseCase{"Select*From T where A=-5 or B=- 3", "select T where (A = -5 or B = -3)"},
        ParseCase{"Select * From T where A=9223372036854775807 or A=-9223372036854775808",
                  "select T where (A = 9223372036854775807 or A = -9223372036854775808)"},
        ParseCase{"Select * From T where A in (1, 'x', -2)", "select T where A in (1,'x',-2)"},
        ParseCase{"Select * From T where Position = '' and Straße = 'a;b\\c'",
                  "select T where (Position = '' and Straße = 'a;b\\c')"},
        // And binds tighter than Or; parentheses regroup; chains of one kind are one list.
        ParseCase{"Select * From T where A=1 or B=2 and C=3",
                  "select T where (A = 1 or (B = 2 and C = 3))"},
        ParseCase{"Select * From T where (A=1 or B=2) and C=3",
                  "select T where ((A = 1 or B = 2) and C = 3)"},
        ParseCase{"Select * From T where A=1 and (B=2 and (C=3)) and ((D is null))",
                  "select T where (A = 1 and B = 2 and C = 3 and D is null)"},
        ParseCase{"Select * From T where (A=1 or B=2) or C<>3",
                  "select T where (A = 1 or B = 2 or C <> 3)"},
        ParseCase{"Select * From T order by A, B desc, C asc",
                  "select T order by A asc, B desc, C asc"}));

// Both overloads must give the same tree. The narrow literal has to reach the parser as UTF-8, so
// the source must be compiled with that encoding for ä to arrive as intended.
TEST(ParserTest, ReadsUtf16AndUtf8Alike) {
    const auto fromUtf16 = sql::parseStatement(u"Select * From Mitarbeiter where Nachname='Bär'");
    const auto fromUtf8 = sql::parseStatement(std::string_view("Select * From Mitarbeiter where "
                                                               "Nachname='Bär'"));
    ASSERT_TRUE(fromUtf16.isOk() && fromUtf8.isOk());
    // Looks at the stored text directly, because comparing the two renderings alone would also
    // pass if both inputs were decoded wrongly in the same way.
    EXPECT_EQ(std::get<std::u16string>(fromUtf16->where->literals.at(0)), u"Bär");
    EXPECT_EQ(render(*fromUtf16), render(*fromUtf8));
}

// caret is a line of blanks with one '^', lined up with text so that the position can be seen
// instead of counted. says is the message after the position prefix.
struct RefusedCase {
    const char* text;
    const char* caret; // '^' under the character that the message points at
    const char* says;
};

class RefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTest, NamesThePosition) {
    const RefusedCase& c = GetParam();
    const auto parsed = sql::parseStatement(std::string_view(c.text));
    ASSERT_FALSE(parsed.isOk()) << c.text;
    EXPECT_EQ(parsed.status().kind(), jet::Status::Kind::Syntax);
    // find counts from 0 and the message from 1, hence the added one: a caret in the first column
    // gives position 1. A case without a '^' would yield npos, which wraps to 0 and matches no
    // real position.
    const std::string position = std::to_string(std::string_view(c.caret).find('^') + 1);
    // The complete message is compared, so the list of expected tokens is pinned along with the
    // position.
    EXPECT_EQ(parsed.status().message(), "syntax error at position " + position + ": " + c.says);
}

// An error at the end of the statement points one past the last character: Delete From T has 13
// characters and is refused at 14. An unclosed text or bracket is reported where it opens, a
// forbidden character in a bracketed name at that character. For a negative number out of range
// the position is that of the digits, not the minus. What is expected depends on the context:
// inside parentheses a ')' is offered, and Delete requires a where and does not offer order by.
INSTANTIATE_TEST_SUITE_P(
    OutsideTheGrammar, RefusedTest,
    testing::Values(
        RefusedCase{"", "^", "expected 'select' or 'delete', found end of statement"},
        RefusedCase{"Update T set A=1", "^", "expected 'select' or 'delete', found 'Update'"},
        RefusedCase{"Select Nachname From T", "       ^", "expected '*', found 'Nachname'"},
        RefusedCase{"Select * From T where A like 'x%'", "                        ^",
                    "expected '=', '<>', 'in' or 'is', found 'like'"},
        RefusedCase{"Select * From T where A > 5", "                        ^",
                    "unexpected character '>'"},
        RefusedCase{"Select * From T where A <= 5", "                        ^",
                    "unexpected character '<'"},
        RefusedCase{"Select * From T where A = \"x\"", "                          ^",
                    "text in double quotes is not supported, use single quotes"},
        RefusedCase{"Select * From T where Ucase(A) = 'X'", "                           ^",
                    "expected '=', '<>', 'in' or 'is', found '('"},
        RefusedCase{"Select * From T where not A = 1", "                      ^",
                    "expected a column name, found 'not'"},
        RefusedCase{"Select * From T where A = null", "                          ^",
                    "expected a number or a text in single quotes, found 'null'"},
        RefusedCase{"Select * From T where A in ()", "                            ^",
                    "expected a number or a text in single quotes, found ')'"},
        RefusedCase{"Select * From T where A in (Select B From U)", "                            ^",
                    "expected a number or a text in single quotes, found 'Select'"},
        RefusedCase{"Select * From T where A in (1 2)", "                              ^",
                    "expected ',' or ')', found number 2"},
        RefusedCase{"Select * From T where A = - 'x'", "                            ^",
                    "expected a number after '-', found text 'x'"},
        RefusedCase{"Select * From T where A is not 5", "                               ^",
                    "expected 'null', found number 5"},
        RefusedCase{"Select * From T where (A = 1", "                            ^",
                    "expected 'and', 'or' or ')', found end of statement"},
        RefusedCase{"Select * From T where A = 1.5", "                          ^",
                    "number 1.5 is not supported, only whole numbers are"},
        RefusedCase{"Select * From T where A = 9223372036854775808", "                          ^",
                    "number 9223372036854775808 is out of range"},
        RefusedCase{"Select * From T where A = -9223372036854775809",
                    "                           ^", "number 9223372036854775809 is out of range"},
        RefusedCase{"Select * From T where A = 'abc", "                          ^",
                    "text in single quotes is not closed"},
        RefusedCase{"Select * From T where A = 1 -- note", "                            ^",
                    "expected 'and', 'or', 'order by' or end of statement, found '-'"},
        RefusedCase{"/* note */ Select * From T", "^", "unexpected character '/'"},
        RefusedCase{"Select * From T, U", "               ^",
                    "expected 'where', 'order by' or end of statement, found ','"},
        RefusedCase{"Select * From T x", "                ^",
                    "expected 'where', 'order by' or end of statement, found 'x'"},
        RefusedCase{"Select * From T inner join U on T.A = U.B", "                ^",
                    "expected 'where', 'order by' or end of statement, found 'inner'"},
        RefusedCase{"Select * From Order", "              ^",
                    "expected a table name, found 'Order'"},
        RefusedCase{"Select * From [T", "              ^", "name in brackets is not closed"},
        RefusedCase{"Select * From []", "              ^", "empty name in brackets"},
        RefusedCase{"Select * From [T.U]", "                ^",
                    "character '.' is not allowed in a name"},
        RefusedCase{"Select * From T order A", "                      ^",
                    "expected 'by', found 'A'"},
        RefusedCase{"Select * From T order by", "                        ^",
                    "expected a column name, found end of statement"},
        RefusedCase{"Select * From T order by A desc B", "                                ^",
                    "expected ',', 'asc', 'desc' or end of statement, found 'B'"},
        RefusedCase{"Select * From T;;", "                ^",
                    "expected end of statement after ';', found ';'"},
        RefusedCase{"Select * From T where A=1; Delete From T where A=1",
                    "                           ^",
                    "expected end of statement after ';', found 'Delete'"},
        RefusedCase{"Delete From T", "             ^", "expected 'where', found end of statement"},
        RefusedCase{"Delete * From T where A=1", "       ^", "expected 'from', found '*'"},
        RefusedCase{"Delete From T where A=1 order by A", "                        ^",
                    "expected 'and', 'or' or end of statement, found 'order'"}));

// A thousand parentheses around a plain comparison are valid in form, so the refusal can only come
// from the depth limit. Without one, input like this could exhaust the stack. The few levels used
// in the Grammar cases must still be accepted.
TEST(ParserTest, RefusesDeepNestingInsteadOfRecursingWithoutBound) {
    const std::string text =
        "Select * From T where " + std::string(1000, '(') + "A=1" + std::string(1000, ')');
    const auto parsed = sql::parseStatement(std::string_view(text));
    ASSERT_FALSE(parsed.isOk());
    // Searches for part of the message, because the reported position depends on the depth at
    // which the parser gives up.
    EXPECT_NE(parsed.status().message().find("parentheses nested too deeply"), std::string::npos);
}

// The two umlauts before the '>' take two bytes each in UTF-8. Counted in characters the sign
// stands at 27, counted in bytes it would be 29. The carets in the table above cannot show this
// difference, since those statements are plain ASCII.
TEST(ParserTest, CountsPositionsInCharactersNotBytes) {
    const auto parsed = sql::parseStatement(std::string_view("Select * From Bär where Ä > 1"));
    ASSERT_FALSE(parsed.isOk());
    EXPECT_EQ(parsed.status().message(), "syntax error at position 27: unexpected character '>'");
}

} // namespace
