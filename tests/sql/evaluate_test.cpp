/*
 * Tests three stages of running a query: matches decides whether a row meets a condition,
 * checkStatement holds a statement against column types before rows are read, and sortRows puts
 * rows in order. Statements are written as SQL text and go through the real parser, then run on
 * in-memory FakeRow objects. The condition and row-error tables share one constant employee row,
 * so their expected results depend on its values. Sort tests recognise rows by their Name column.
 */
#include "db/sql/evaluate.h"

#include "fake_row.h"

#include <gtest/gtest.h>

namespace {

using jet::Value;

// Completes a bare condition to a full Select. ASSERT_TRUE cannot be used in a function that
// returns a value, so a parse failure is recorded with EXPECT_TRUE and the caller runs on with an
// empty statement.
sql::Statement parse(const std::string& where) {
    auto parsed = sql::parseStatement(std::string_view("Select * From T where " + where));
    EXPECT_TRUE(parsed.isOk()) << parsed.status().message();
    return parsed.isOk() ? std::move(parsed).value() : sql::Statement{};
}

// The value is magnitude divided by ten to the power of scale, with the sign held apart: 200 at
// scale 2 is 2. Element 3 is the least significant word, so a 32-bit magnitude needs no other
// element set.
jet::Decimal decimal(bool negative, std::uint32_t magnitude, std::uint8_t scale) {
    jet::Decimal d;
    d.negative = negative;
    d.magnitude[3] = magnitude;
    d.scale = scale;
    return d;
}

// Built once and const, so the cases can share it without affecting each other. Currency counts
// ten-thousandths: 120000 is 12 and 125000 is 12.5. A changed value here means rechecking both
// tables that run on this row.
const FakeRow& employee() {
    static const FakeRow row{
        {u"ID", Value(std::int64_t{7})},
        {u"Nachname", Value(std::u16string(u"Müller"))},
        {u"Vorname", Value(jet::Null{})},
        {u"USERID", Value(std::u16string(u"JMueller"))},
        {u"Status", Value(std::int64_t{2})},
        {u"Saldo", Value(std::int64_t{-5})},
        {u"ADMIN", Value(true)},
        {u"MAErf", Value(false)},
        {u"StatusDateTime", Value(jet::DateTime{45000.5})},
        {u"Betrag", Value(jet::Currency{120000})},
        {u"Rest", Value(jet::Currency{125000})},
        {u"Faktor", Value(3.0)},
        {u"Anteil", Value(2.5f)},
        {u"Menge", Value(decimal(false, 200, 2))},
        {u"Schuld", Value(decimal(true, 3, 0))},
        {u"Bruch", Value(decimal(false, 150, 2))},
    };
    return row;
}

// qualifies is false for a condition that is false and also for one left unknown by a null.
struct MatchCase {
    const char* where;
    bool qualifies;
};

class MatchesTest : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchesTest, OnAnEmployeeRow) {
    const auto result = sql::matches(parse(GetParam().where), employee());
    ASSERT_TRUE(result.isOk()) << result.status().message();
    EXPECT_EQ(*result, GetParam().qualifies) << GetParam().where;
}

// Several numbers are chosen to catch lossy comparison. 4294967303 is 2^32 + 7, so cutting it to
// 32 bits would make it equal the ID of 7. Bruch is 1.5 and is held against 2 and 1, so rounding
// either way would give a false match; Anteil, 2.5 against 2 and 3, does the same for floating
// point.
INSTANTIATE_TEST_SUITE_P(
    Conditions, MatchesTest,
    testing::Values(
        MatchCase{"ID = 7", true}, MatchCase{"id = 8", false}, MatchCase{"ID <> 7", false},
        MatchCase{"ID <> 8", true}, MatchCase{"ID = 4294967303", false},
        MatchCase{"Saldo = -5", true}, MatchCase{"ID in (1, 7, 9)", true},
        MatchCase{"ID in (1, 2)", false},
        // Long lists of integers, in any order and with repeats, against every number type.
        MatchCase{"ID in (9, 8, 9, -7, 7, 1)", true},
        MatchCase{"ID in (9, 8, -7, 6, 4294967303)", false}, MatchCase{"Saldo in (5, -5, 0)", true},
        MatchCase{"ADMIN in (1, 0, -1)", true}, MatchCase{"MAErf in (1, -1)", false},
        MatchCase{"Faktor in (4, 3, 2)", true}, MatchCase{"Menge in (3, 2, 1)", true},
        MatchCase{"Bruch in (2, 1)", false},
        MatchCase{"Vorname is null and Status in (4, 3, 2, 1)", true},
        // Text ignores letter case, umlauts included, but not accents or trailing blanks.
        MatchCase{"userid = 'jmueller'", true}, MatchCase{"Nachname = 'MÜLLER'", true},
        MatchCase{"Nachname = 'muller'", false}, MatchCase{"USERID = 'jmueller '", false},
        MatchCase{"Nachname in ('Meier', 'müller')", true},
        MatchCase{"Nachname <> 'MÜLLER'", false},
        // Null makes =, <> and In unknown; only Is [Not] Null sees it.
        MatchCase{"Vorname = 'x'", false}, MatchCase{"Vorname <> 'x'", false},
        MatchCase{"Vorname in ('x')", false}, MatchCase{"Vorname is null", true},
        MatchCase{"Vorname is not null", false}, MatchCase{"ID is null", false},
        MatchCase{"StatusDateTime is not null", true}, MatchCase{"Vorname = 'x' or ID = 7", true},
        MatchCase{"Vorname = 'x' or ID = 8", false}, MatchCase{"Vorname <> 'x' and ID = 7", false},
        // And binds tighter than Or; parentheses regroup.
        MatchCase{"ID = 7 or ID = 1 and Status = 3", true},
        MatchCase{"(ID = 7 or ID = 1) and Status = 3", false},
        MatchCase{"Status = 3 and ID = 1 or ID = 7", true},
        MatchCase{"Status = 3 and (ID = 1 or ID = 7)", false},
        // Yes/No is -1 or 0.
        MatchCase{"ADMIN = -1", true}, MatchCase{"ADMIN = 1", false}, MatchCase{"MAErf = 0", true},
        MatchCase{"ADMIN <> 0", true},
        // Other number types compare by value.
        MatchCase{"Betrag = 12", true}, MatchCase{"Rest = 12", false},
        MatchCase{"Faktor = 3", true}, MatchCase{"Anteil in (2, 3)", false},
        MatchCase{"Menge = 2", true}, MatchCase{"Schuld = -3", true},
        MatchCase{"Schuld = 3", false}, MatchCase{"Bruch = 1", false}));

// The row has no columns, so the result cannot rest on a column value. The name MatchesTest can be
// reused beside the parameterized fixture because those tests are registered as
// Conditions/MatchesTest.
TEST(MatchesTest, EveryRowWithoutCondition) {
    const auto parsed = sql::parseStatement(u"Select * From T");
    ASSERT_TRUE(parsed.isOk());
    EXPECT_TRUE(sql::matches(*parsed, FakeRow{}).value());
}

struct ErrorCase {
    const char* where;
    jet::Status::Kind kind;
    const char* message;
};

class RowErrorTest : public testing::TestWithParam<ErrorCase> {};

// The whole message is compared, so rewording it in the evaluator means changing the table too.
TEST_P(RowErrorTest, RefusesWhatDoesNotFitTheRow) {
    const auto result = sql::matches(parse(GetParam().where), employee());
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.status().kind(), GetParam().kind);
    EXPECT_EQ(result.status().message(), GetParam().message);
}

// These messages describe a column by the value found in the row, such as 'a number'.
// StatusDateTime = 0 is refused although a DateTime is built from a plain floating-point number:
// dates do not compare with numbers.
INSTANTIATE_TEST_SUITE_P(
    Mismatches, RowErrorTest,
    testing::Values(
        ErrorCase{"Fehlt = 1", jet::Status::Kind::NotFound, "no column 'Fehlt'"},
        // An error in a branch that does not decide the outcome still shows.
        ErrorCase{"ID = 7 or Fehlt is null", jet::Status::Kind::NotFound, "no column 'Fehlt'"},
        ErrorCase{"ID = '7'", jet::Status::Kind::BadValue,
                  "data type mismatch in criteria expression: column 'ID' (a number) compared "
                  "with text '7'"},
        ErrorCase{"Nachname = 5", jet::Status::Kind::BadValue,
                  "data type mismatch in criteria expression: column 'Nachname' (a text) "
                  "compared with number 5"},
        ErrorCase{"StatusDateTime = 0", jet::Status::Kind::BadValue,
                  "data type mismatch in criteria expression: column 'StatusDateTime' (a "
                  "date/time) compared with number 0"}));

struct CheckCase {
    const char* statement;
    jet::Status::Kind kind;
    const char* message; // empty when the statement fits
};

class CheckStatementTest : public testing::TestWithParam<CheckCase> {};

// Before a row is read: a null in every row must not hide a mismatch.
TEST_P(CheckStatementTest, AgainstTheTableColumns) {
    // The list carries no table name, so the one in the expected messages has to come from the
    // statement.
    const std::vector<sql::ColumnInfo> nachrichten{
        {u"ID", jet::ColumnType::Long},
        {u"MAID", jet::ColumnType::Long},
        {u"Nachricht", jet::ColumnType::Memo},
        {u"gelesen", jet::ColumnType::DateTime},
        {u"Betreff", jet::ColumnType::Text},
        {u"Wichtig", jet::ColumnType::Boolean},
        {u"Erstellungsdatum", jet::ColumnType::DateTime}};
    const auto parsed = sql::parseStatement(std::string_view(GetParam().statement));
    ASSERT_TRUE(parsed.isOk()) << parsed.status().message();
    const jet::Status status = sql::checkStatement(*parsed, nachrichten);
    EXPECT_EQ(status.kind(), GetParam().kind);
    EXPECT_EQ(status.message(), GetParam().message);
}

// Column lookup ignores letter case, as maid and GELESEN show. An In list is checked beyond its
// first entry: in MAID in (1, '2') the 1 fits and the '2' is reported. Types appear by their
// declared name, such as Long, because there is no row value to describe. Order-by columns must
// exist as well.
INSTANTIATE_TEST_SUITE_P(
    Columns, CheckStatementTest,
    testing::Values(
        CheckCase{"Select * from Nachrichten where maid=4 and GELESEN is null\r\n"
                  "order by erstellungsdatum desc",
                  jet::Status::Kind::Ok, ""},
        CheckCase{"Select * From Nachrichten where Nachricht in ('a', 'b') or Wichtig = -1",
                  jet::Status::Kind::Ok, ""},
        CheckCase{"Select * From Nachrichten where Absender = 1", jet::Status::Kind::NotFound,
                  "no column 'Absender' in table 'Nachrichten'"},
        CheckCase{"Select * From Nachrichten order by Datum", jet::Status::Kind::NotFound,
                  "no column 'Datum' in table 'Nachrichten'"},
        CheckCase{"Select * From Nachrichten where MAID in (1, '2')", jet::Status::Kind::BadValue,
                  "data type mismatch in criteria expression: column 'MAID' (Long) compared with "
                  "text '2'"},
        CheckCase{"Delete From Nachrichten where Betreff = 1", jet::Status::Kind::BadValue,
                  "data type mismatch in criteria expression: column 'Betreff' (Text) compared "
                  "with number 1"},
        CheckCase{"Select * From Nachrichten where gelesen = 0", jet::Status::Kind::BadValue,
                  "data type mismatch in criteria expression: column 'gelesen' (DateTime) "
                  "compared with number 0"}));

// Sorts pointers to the rows and reads the names off in the new order. The rows themselves stay in
// place, so a test can sort the same input again by another key. Each row needs a Name holding a
// u16string, since std::get throws on another type.
std::vector<std::string> sortedNames(std::vector<FakeRow>& rows, const std::string& orderBy) {
    const auto parsed =
        sql::parseStatement(std::string_view("Select * From T order by " + orderBy));
    EXPECT_TRUE(parsed.isOk()) << parsed.status().message();
    std::vector<const sql::RowAccess*> view;
    for (const FakeRow& row : rows)
        view.push_back(&row);
    EXPECT_TRUE(sql::sortRows(view, parsed->orderBy).isOk());
    std::vector<std::string> names;
    for (const sql::RowAccess* row : view)
        names.push_back(jet::toUtf8(std::get<std::u16string>(*row->column(u"Name"))));
    return names;
}

FakeRow named(const char16_t* name, Value key) {
    return FakeRow{{u"Name", Value(std::u16string(name))}, {u"Key", std::move(key)}};
}

// Ä ranks as A, so the words compare as ahre, apfel, arger, bauer, zander.
TEST(SortRowsTest, TextIgnoresCaseAndPutsUmlautsByTheirLetter) {
    std::vector<FakeRow> rows{named(u"bauer", {}),  named(u"Ärger", {}), named(u"Apfel", {}),
                              named(u"Zander", {}), named(u"apfel", {}), named(u"Ähre", {})};
    EXPECT_EQ(sortedNames(rows, "name"),
              (std::vector<std::string>{"Ähre", "Apfel", "apfel", "Ärger", "bauer", "Zander"}));
    // Descending reverses the comparison, not the finished list: Apfel and apfel are equal and
    // keep their input order both ways.
    EXPECT_EQ(sortedNames(rows, "Name desc"),
              (std::vector<std::string>{"Zander", "bauer", "Ärger", "Apfel", "apfel", "Ähre"}));
}

// name ends up in the test's name, so it must be unique in the table and made of letters, digits
// or underscores.
struct OrderCase {
    const char* name;
    std::vector<Value> ascending; // distinct values, smallest first
};

class ValueOrderTest : public testing::TestWithParam<OrderCase> {};

// Rows given in reverse come back ascending, and reversed again by desc; nulls lead ascending.
TEST_P(ValueOrderTest, SortsByValue) {
    std::vector<FakeRow> rows;
    std::vector<std::string> expected;
    const auto& values = GetParam().ascending;
    // Each row is named by its index in ascending, 0 as a, 1 as b. Three values go in as c, b, a
    // and must come out as a, b, c. Testing i-- > 0 lets the unsigned index reach 0 and stop
    // there.
    for (std::size_t i = values.size(); i-- > 0;)
        rows.push_back(
            named(std::u16string(1, static_cast<char16_t>(u'a' + i)).c_str(), values[i]));
    for (std::size_t i = 0; i < values.size(); ++i)
        expected.push_back(std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(sortedNames(rows, "Key"), expected);
    // An exact reversal is right only because the values are distinct; equal ones would keep their
    // input order.
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(sortedNames(rows, "Key desc"), expected);
}

// True sorts before false because it counts as -1. Decimal 150 at scale 2 is 1.5 and precedes 2
// despite its larger magnitude. As text 10 comes before 9, as Long after it. ß counts as ss, which
// puts strasse before strasze; by code unit ß would follow s.
INSTANTIATE_TEST_SUITE_P(
    Types, ValueOrderTest,
    testing::Values(
        OrderCase{"Long",
                  {Value(jet::Null{}), Value(std::int64_t{-3}), Value(std::int64_t{9}),
                   Value(std::int64_t{10})}},
        OrderCase{"YesNo", {Value(jet::Null{}), Value(true), Value(false)}},
        OrderCase{"Double", {Value(-0.5), Value(0.25), Value(1e300)}},
        OrderCase{"Currency",
                  {Value(jet::Currency{-1}), Value(jet::Currency{0}), Value(jet::Currency{99999})}},
        OrderCase{"Decimal",
                  {Value(decimal(true, 5, 0)), Value(decimal(false, 150, 2)),
                   Value(decimal(false, 2, 0))}},
        // Before the base date the fraction counts away from zero: -1.25 is 06:00 on the day
        // whose midnight is -1.0.
        OrderCase{"DateTime",
                  {Value(jet::Null{}), Value(jet::DateTime{-2.0}), Value(jet::DateTime{-1.0}),
                   Value(jet::DateTime{-1.25}), Value(jet::DateTime{0.0}),
                   Value(jet::DateTime{45000.75})}},
        OrderCase{"Text",
                  {Value(jet::Null{}), Value(std::u16string(u"")), Value(std::u16string(u"10")),
                   Value(std::u16string(u"9")), Value(std::u16string(u"straße")),
                   Value(std::u16string(u"Strasze"))}}),
    [](const testing::TestParamInfo<OrderCase>& param) { return std::string(param.param.name); });

// Ascending, the null key of row 2 leads, then 3 and 5 tie at key 1, then 1 and 4 tie at key 2,
// each pair in input order.
TEST(SortRowsTest, LaterKeysBreakTiesAndEqualRowsKeepTheirOrder) {
    std::vector<FakeRow> rows{named(u"1", Value(std::int64_t{2})), named(u"2", Value(jet::Null{})),
                              named(u"3", Value(std::int64_t{1})),
                              named(u"4", Value(std::int64_t{2})),
                              named(u"5", Value(std::int64_t{1}))};
    EXPECT_EQ(sortedNames(rows, "Key"), (std::vector<std::string>{"2", "3", "5", "1", "4"}));
    // Name desc now decides the ties, giving 4 before 1 and 5 before 3, and the null row moves to
    // the end.
    EXPECT_EQ(sortedNames(rows, "Key desc, Name desc"),
              (std::vector<std::string>{"4", "1", "5", "3", "2"}));
}

// The valid first key alone would put a before b. Finding first still in front shows that an
// unknown later key stops the sort before its result reaches the caller's list.
TEST(SortRowsTest, UnknownKeyLeavesRowsUntouched) {
    const FakeRow first = named(u"b", {}), second = named(u"a", {});
    std::vector<const sql::RowAccess*> rows{&first, &second};
    const jet::Status status = sql::sortRows(rows, {{u"Name", false}, {u"Fehlt", false}});
    EXPECT_EQ(status.kind(), jet::Status::Kind::NotFound);
    EXPECT_EQ(status.message(), "no column 'Fehlt'");
    EXPECT_EQ(rows[0], &first);
}

} // namespace
