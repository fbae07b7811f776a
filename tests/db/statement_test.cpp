// Every statement form the program runs, executed on a copy of the reference database.

#include "db/jet/index_key.h"
#include "db/query/statement_executor.h"
#include "db/sql/index_probe.h"
#include "db/sql/quote.h"
#include "db/sql/text_order.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

namespace {

using tavorin::db::runDelete;
using tavorin::db::runReplace;
using tavorin::db::runSelect;

// A failed open is recorded as a non-fatal failure and yields a null pointer, so the caller
// decides whether to stop; the fixture does so with an assertion.
std::unique_ptr<jet::Database> openDatabase(const std::string& path,
                                            jet::OpenMode mode = jet::OpenMode::ReadWrite) {
    auto opened = jet::Database::open(path, mode);
    EXPECT_TRUE(opened.isOk()) << opened.status().message();
    return opened ? std::move(opened).value() : nullptr;
}

// Returns the ID values in the order the statement delivered its rows, so comparing the list with
// an expected one checks the order as well as the selection. A statement that fails gives an empty
// list, but the expectation has already recorded the failure, so a case that expects no rows
// cannot pass because of an error.
std::vector<int> selectIds(jet::Database& db, const std::u16string& text) {
    auto result = runSelect(db, text);
    EXPECT_TRUE(result.isOk()) << jet::toUtf8(text) << ": " << result.status().message();
    std::vector<int> ids;
    if (!result)
        return ids;
    const jet::Column* id = result->table->column(u"ID");
    // The distance from the start of the column vector is the column's index, and row.values is
    // read at that same index. This needs a pointer into this very vector, so the table must have
    // an ID column.
    const auto position = static_cast<std::size_t>(id - result->table->columns.data());
    for (const auto& row : result->rows)
        ids.push_back(static_cast<int>(std::get<std::int64_t>(row.values[position])));
    return ids;
}

struct SelectCase {
    std::u16string sql;
    std::vector<int> ids;
};

// GoogleTest builds a new fixture object for each test, so each one starts from its own copy of
// the reference file and changes made by one test don't reach the next.
class StatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy has to exist before the next line opens it.
        COPY_REFERENCE(folder_);
        db_ = openDatabase(folder_.file());
        // A fatal failure in SetUp keeps the test body from running, so the bodies can dereference
        // db_ without checking it.
        ASSERT_TRUE(db_);
    }
    dbtest::DatabaseFolder folder_;
    // Declared after folder_ and therefore destroyed before it: the database handle is gone by the
    // time the folder object that supplied the file is torn down.
    std::unique_ptr<jet::Database> db_;
};

TEST_F(StatementTest, SelectsTheRightRowsInTheRightOrder) {
    const std::u16string signIn = u"Select * From Mitarbeiter where userid=";
    const std::u16string unread = u"Select * from Nachrichten where MAID=1 and gelesen is null";
    const std::u16string read = u"Select * from Nachrichten where MAID=1 and gelesen is not null";
    // Has no leading blank, as do the texts above no trailing one. Each case must put a line break
    // between them, or "null" and "order" would run together into one word.
    const std::u16string newestFirst = u"order by Erstellungsdatum desc";
    // The expected IDs depend on the reference rows, so a change to that database means a change
    // here. Some cases guard a specific edge: 4294967297 is 2^32 + 1, which cut down to 32 bits
    // would become 1 and wrongly find employee 1; the list (2,2,2) must give its row once, not
    // three times; and the name containing "or 'a'='a" must stay a single literal that matches
    // nobody.
    const SelectCase cases[] = {
        // Sign-in: the name as a quoted literal, compared ignoring letter case.
        {signIn + sql::quoteSqlText(u"admin"), {1}},
        {signIn + sql::quoteSqlText(u"ADMIN"), {1}},
        {signIn + sql::quoteSqlText(u"jmueller"), {2}},
        {signIn + sql::quoteSqlText(u"bGrossmann"), {6}},
        {signIn + sql::quoteSqlText(u"o'brien"), {5}},
        {signIn + sql::quoteSqlText(u"O'BRIEN"), {5}},
        {signIn + sql::quoteSqlText(u"o'brien' or 'a'='a"), {}},
        {signIn + sql::quoteSqlText(u"nobody"), {}},
        {signIn + sql::quoteSqlText(u""), {}},
        // One employee by ID, in the spellings the windows use.
        {u"Select * From Mitarbeiter where id=3", {3}},
        {u"Select * from Mitarbeiter where ID=5", {5}},
        {u"Select * From Mitarbeiter where ID=6", {6}},
        {u"Select * From Mitarbeiter where ID=99", {}},
        {u"Select * From Mitarbeiter where ID=-1", {}},
        {u"Select * From Mitarbeiter where ID=4294967297", {}},
        // The refresh: a list of IDs, rows in storage order whatever the list's order.
        {u"Select * From Mitarbeiter where ID in (7,12,3)", {3}},
        {u"Select * From Mitarbeiter where ID in (6,2,4)", {2, 4, 6}},
        {u"Select * From Mitarbeiter where (ID=6 or ID=2 or ID=4)", {2, 4, 6}},
        {u"Select * From Mitarbeiter where ID in (9)", {}},
        {u"Select * From Mitarbeiter where ID in (2,2,2)", {2}},
        // An index narrows what is read; the whole condition decides.
        {u"Select * From Mitarbeiter where ID=1 and userid='x'", {}},
        {u"Select * From Mitarbeiter where ID in (1,2,3) and Status=1", {1}},
        {u"Select * From Mitarbeiter", {1, 2, 3, 4, 5, 6}},
        {u"SELECT * FROM mitarbeiter WHERE (Status=1 OR Status=2) AND Vorname<>''", {2, 4, 6}},
        {u"Select * From Mitarbeiter where Status=1 order by Nachname desc", {4, 6, 1}},
        {u"Select * From Mitarbeiter where StatusBis is not null order by ID desc", {5, 3}},
        // The board selections.
        {u"Select * From MAAnzeige", {1, 2, 3, 4, 5}},
        {u"Select * From MAAnzeige where maid=1", {1, 2, 3, 4, 5}},
        {u"Select * From MAAnzeige where MAID=2", {}},
        {u"Select * From MAAnzeige where OrderID is null and AnzeigeMAID<>4", {1, 2, 4, 5}},
        // Messages: the order by on a line of its own.
        {unread + u"\r\n" + newestFirst, {2, 1}},
        {unread + u"\n" + newestFirst, {2, 1}},
        {read + u"\r\n" + newestFirst, {3}},
        {u"Select * from Nachrichten where MAID=2 and gelesen is null\r\n" + newestFirst, {}},
        {u"Select * from Nachrichten where MAID=1 order by Erstellungsdatum", {3, 1, 2}},
        // Status types by ID, and by name in Jet's text order.
        {u"Select * From Stati order by ID", {1, 2, 3, 4}},
        {u"Select * From Stati order by Bezeichnung", {2, 1, 4, 3}},
        {u"Select * From Stati where Farbe='' order by ID desc", {4}},
        {u"Select * From Stati where Symbol is null and QuickLaunch=-1 order by MDays, ID desc",
         {3, 2, 1}},
    };
    // The loop uses expectations rather than assertions, so one wrong case doesn't hide the
    // results of those after it. The cases can share one database because they only read.
    for (const auto& c : cases)
        EXPECT_EQ(selectIds(*db_, c.sql), c.ids) << jet::toUtf8(c.sql);
}

TEST_F(StatementTest, SelectReturnsEveryValueOfTheRow) {
    // The doubled quote is written out by hand here, so this test does not depend on quoteSqlText.
    auto result = runSelect(*db_, u"Select * From Mitarbeiter where userid='o''brien'");
    ASSERT_TRUE(result.isOk()) << result.status().message();
    ASSERT_EQ(result->rows.size(), 1u);
    const auto& values = result->rows[0].values;
    // Must be an assertion, because the lines below index into the values up to position 12.
    ASSERT_EQ(values.size(), 28u);
    EXPECT_EQ(std::get<std::u16string>(values[1]), u"O'Brien");
    EXPECT_EQ(std::get<std::u16string>(values[2]), u"Seán");
    // Reading with std::get also checks the stored type: the number has to come back as a 64-bit
    // integer, not merely as something that prints as 4.
    EXPECT_EQ(std::get<std::int64_t>(values[12]), 4);
    EXPECT_FALSE(result->rows[0].place.isNull());
}

struct DeleteCase {
    std::u16string sql;
    // The count runDelete reports, checked separately from the rows that are really left.
    std::size_t deleted;
    std::vector<int> remaining; // of MAAnzeige
};

// The cases tie the reported count to the surviving rows. In the last one, IDs 2 and 4 match the
// list and row 5 matches AnzeigeMAID=6, which makes three deleted and leaves 1 and 3. A condition
// that matches nothing is a success with a count of 0, and a closing semicolon is accepted.
TEST_F(StatementTest, DeletesAllMatchingRows) {
    const DeleteCase cases[] = {
        {u"Delete From MAAnzeige where MAID=1", 5, {}},
        {u"Delete From MAAnzeige where AnzeigeMAID=3", 1, {1, 3, 4, 5}},
        {u"delete from maanzeige where anzeigemaid=99", 0, {1, 2, 3, 4, 5}},
        {u"Delete From MAAnzeige where MAID=2", 0, {1, 2, 3, 4, 5}},
        {u"Delete From MAAnzeige where ID in (2,4) or AnzeigeMAID=6;", 3, {1, 3}},
    };
    for (const auto& c : cases) {
        // A new copy for each case, because the expected counts assume that all five rows are
        // still there.
        dbtest::DatabaseFolder fresh;
        COPY_REFERENCE(fresh);
        auto db = openDatabase(fresh.file());
        auto deleted = runDelete(*db, c.sql);
        // Checked before the count is read, since a failed result has none.
        ASSERT_TRUE(deleted.isOk()) << jet::toUtf8(c.sql) << ": " << deleted.status().message();
        EXPECT_EQ(*deleted, c.deleted) << jet::toUtf8(c.sql);
        // What another handle reads from the file, not what this one remembers.
        auto reader = openDatabase(fresh.file(), jet::OpenMode::ReadOnly);
        EXPECT_EQ(selectIds(*reader, u"Select * From MAAnzeige"), c.remaining)
            << jet::toUtf8(c.sql);
        // The delete must stay within its own table: the six employees are still there, even where
        // an ID in MAAnzeige equals one in Mitarbeiter.
        EXPECT_EQ(selectIds(*reader, u"Select * From Mitarbeiter").size(), 6u);
    }
}

// Builds one row per watched employee, in the order given. The rows name no ID, and that order
// matters: watchedBy sorts by ID, so the expected {6, 2} holds only if the row inserted first gets
// the lower ID.
std::vector<tavorin::db::NamedValues> watchRows(std::int64_t watcher,
                                                std::initializer_list<std::int64_t> watched) {
    std::vector<tavorin::db::NamedValues> rows;
    for (const std::int64_t id : watched)
        rows.push_back({{u"MAID", watcher}, {u"AnzeigeMAID", id}, {u"GRPID", std::int64_t{0}}});
    return rows;
}

// Works like selectIds but returns the AnzeigeMAID values. Sorting by ID makes the result show the
// order of insertion instead of depending on where the rows are stored.
std::vector<int> watchedBy(jet::Database& db, int watcher) {
    auto result = runSelect(db, u"Select * From MAAnzeige where MAID=" +
                                    jet::fromUtf8(std::to_string(watcher)) + u" order by ID");
    EXPECT_TRUE(result.isOk()) << result.status().message();
    std::vector<int> ids;
    if (!result)
        return ids;
    const jet::Column* watched = result->table->column(u"AnzeigeMAID");
    const auto position = static_cast<std::size_t>(watched - result->table->columns.data());
    for (const auto& row : result->rows)
        ids.push_back(static_cast<int>(std::get<std::int64_t>(row.values[position])));
    return ids;
}

struct ReplaceCase {
    const char* what;
    std::vector<tavorin::db::NamedValues> rows;
    int failAfter; // the insert after which the hook fails; 0: never
    bool succeeds;
    std::vector<int> watched; // by employee 1 afterwards, in ID order, when it succeeds
};

// A replacement either removes the old rows and adds all the new ones, or leaves the watched list
// as it was. Both ways of failing are covered: a row that cannot be written, and an error raised
// between two inserts.
TEST_F(StatementTest, ReplacesRowsAllOrNothing) {
    // Prepared once without a database and then run against the separate copy of each case.
    auto deleteWatchRows = tavorin::db::prepareStatement(u"Delete From MAAnzeige where MAID=1",
                                                         sql::Statement::Kind::Delete);
    ASSERT_TRUE(deleteWatchRows.isOk());
    auto unknownColumn = watchRows(1, {4});
    unknownColumn.front().push_back({u"NoSuchColumn", std::int64_t{1}});
    const ReplaceCase cases[] = {
        {"two new rows", watchRows(1, {6, 2}), 0, true, {6, 2}},
        {"no rows", {}, 0, true, {}},
        {"an unknown column", unknownColumn, 0, false, {}},
        {"a failure after the first insert", watchRows(1, {6, 2}), 1, false, {}},
    };
    for (const auto& c : cases) {
        dbtest::DatabaseFolder fresh;
        COPY_REFERENCE(fresh);
        auto db = openDatabase(fresh.file());
        // Read before the replacement, as it serves twice: its size is the expected number of
        // removed rows, and its content is what must still be there after a failure.
        const std::vector<int> before = watchedBy(*db, 1);
        ASSERT_FALSE(before.empty()) << "a failure that keeps nothing would prove nothing";
        // Stays empty when failAfter is 0, so those cases run without any hook.
        tavorin::db::AfterInsert hook;
        // With failAfter 1 and two rows to insert, the hook reports an error once the first is in
        // and the second is still to come, so there is partial work to undo. The lambda captures
        // the case by reference, which is fine as it is used only within this iteration.
        if (c.failAfter != 0)
            hook = [&](std::size_t inserted) {
                return inserted == static_cast<std::size_t>(c.failAfter)
                           ? jet::Status::io("broken on purpose")
                           : jet::Status::ok();
            };
        auto removed = runReplace(*db, *deleteWatchRows, c.rows, hook);
        EXPECT_EQ(removed.isOk(), c.succeeds) << c.what << ": " << removed.status().message();
        if (removed) {
            // The result counts the rows removed, not those inserted: replacing with no rows still
            // reports the full earlier number.
            EXPECT_EQ(*removed, before.size()) << c.what;
        }
        // Read through a second handle, so the check sees what reached the file and not the state
        // held by the handle that did the work.
        auto reader = openDatabase(fresh.file(), jet::OpenMode::ReadOnly);
        EXPECT_EQ(watchedBy(*reader, 1), c.succeeds ? c.watched : before) << c.what;
    }
}

struct RefusedCase {
    std::u16string sql;
    jet::Status::Kind kind;
};

// The expected kind tells where a statement is turned down: Syntax for a form outside the accepted
// grammar, including a delete without a condition or a second statement after the semicolon;
// NotFound for an unknown table or column; BadValue for a literal whose type does not fit the
// column, such as '1' against a numeric ID.
TEST_F(StatementTest, RefusesAnythingElseBeforeTouchingTheFile) {
    const RefusedCase cases[] = {
        {u"Select Nachname From Mitarbeiter", jet::Status::Kind::Syntax},
        {u"Update Mitarbeiter set Status=1", jet::Status::Kind::Syntax},
        {u"Drop Table MAAnzeige", jet::Status::Kind::Syntax},
        {u"Delete From MAAnzeige", jet::Status::Kind::Syntax},
        {u"Delete * From MAAnzeige where MAID=1", jet::Status::Kind::Syntax},
        {u"Delete From MAAnzeige where MAID=1; Delete From Mitarbeiter where ID=1",
         jet::Status::Kind::Syntax},
        {u"Select * From Mitarbeiter where userid='admin' --", jet::Status::Kind::Syntax},
        {u"Select * From Mitarbeiter where Nachname like 'A%'", jet::Status::Kind::Syntax},
        {u"Select * From Mitarbeiter where userid='admin", jet::Status::Kind::Syntax},
        {u"Delete From MAAnzeige where Foo=1", jet::Status::Kind::NotFound},
        {u"Delete From MAAnzeige where MAID='1'", jet::Status::Kind::BadValue},
        {u"Delete From Keine where MAID=1", jet::Status::Kind::NotFound},
        {u"Select * From Mitarbeiter where ID='1'", jet::Status::Kind::BadValue},
        {u"Select * From Mitarbeiter order by Foo", jet::Status::Kind::NotFound},
    };
    // Taken while db_ is already open, so whatever opening may do to the file is not counted
    // against the statements.
    const auto before = folder_.bytes();
    for (const auto& c : cases) {
        jet::Status status;
        // rfind with position 0 is a test for a prefix, and it respects letter case. Everything
        // that doesn't start with "Select", including Update and Drop, goes to runDelete.
        if (c.sql.rfind(u"Select", 0) == 0)
            status = runSelect(*db_, c.sql).status();
        else
            status = runDelete(*db_, c.sql).status();
        EXPECT_EQ(status.kind(), c.kind) << jet::toUtf8(c.sql) << ": " << status.message();
    }
    // One comparison after the loop covers all cases: had a single refused statement written
    // anything, the bytes would differ.
    EXPECT_EQ(folder_.bytes(), before);
}

// Each text is valid for the other function, so the refusal can only come from the kind of
// statement. The row count at the end shows that the delete passed to runSelect was not carried
// out.
TEST_F(StatementTest, KindsAreNotInterchangeable) {
    EXPECT_EQ(runSelect(*db_, u"Delete From MAAnzeige where MAID=1").status().kind(),
              jet::Status::Kind::Syntax);
    EXPECT_EQ(runDelete(*db_, u"Select * From MAAnzeige where MAID=1").status().kind(),
              jet::Status::Kind::Syntax);
    EXPECT_EQ(selectIds(*db_, u"Select * From MAAnzeige").size(), 5u);
}

// Whenever a probe is taken, the index key of a text must be one key for every text that equals
// it ignoring letter case, or rows would be missed.
TEST(TextProbe, EqualTextsHaveOneKeyWhereverAProbeIsTaken) {
    // Tries each pair of characters from U+0001 to U+00FF, which is small enough to cover
    // completely. For example, U+00E4 and U+00C4 fold to the same character, so their keys must be
    // identical.
    for (char16_t a = 1; a < 0x100; ++a) {
        if (!sql::textProbeable(std::u16string(1, a)))
            continue;
        // The character stands between two fixed letters, so the keys compared are those of a
        // character inside a text, not of one standing alone.
        const auto keyA = jet::encodeGeneralText(std::u16string{u'x', a, u'y'}, true);
        ASSERT_TRUE(keyA.isOk()) << int(a);
        for (char16_t b = 1; b < 0x100; ++b) {
            if (b == a || sql::foldCase(a) != sql::foldCase(b))
                continue;
            // Spellings that fold alike must also agree on whether a probe is possible; otherwise
            // the way a name is looked up would depend on its letter case.
            ASSERT_TRUE(sql::textProbeable(std::u16string(1, b))) << int(a) << " " << int(b);
            const auto keyB = jet::encodeGeneralText(std::u16string{u'x', b, u'y'}, true);
            ASSERT_TRUE(keyB.isOk()) << int(b);
            EXPECT_EQ(*keyA, *keyB) << "U+" << std::hex << int(a) << " and U+" << int(b);
        }
    }
}

struct TextLookupCase {
    std::u16string where;   // through the USERID index where `probed`
    std::u16string scanned; // the same condition in a form that no index serves
    bool probed;
};

// Sign-in names that differ in letter case, accents, trailing blanks and punctuation, and
// literals with characters beyond U+00FF: a lookup through the USERID index gives exactly the rows
// a scan gives.
TEST_F(StatementTest, ATextLookupThroughItsIndexGivesWhatAScanGives) {
    // Names with characters beyond U+00FF cannot be written to an indexed column by this engine
    // (it has no key for them); their lookups must fall back to a scan all the same.
    const std::u16string names[] = {
        u"\u00C4rger", u"\u00E4rger", u"ARGER", u"Stra\u00DFe", u"STRASSE",
        u"\u00FFves",  u"trail ",     u"trail", u"a-b",         u"ab",
        u"Caf\u00E9",  u"CAF\u00C9",  u"cafe",  u"x\u00B5y",
    };
    // All names go in within one write, and JET_TRY leaves it at the first insert that fails, so
    // the lookups below run only with the complete set present.
    const jet::Status written = db_->write([&](jet::WriteContext& context) -> jet::Status {
        JET_ASSIGN(jet::TableDef * table, context.table(u"Mitarbeiter"));
        const jet::Column* userId = table->column(u"USERID");
        // Each new row gets the surname N, so the last case, which also asks for the surname x,
        // must drop the rows the index finds for "ab".
        const jet::Column* nachname = table->column(u"Nachname");
        jet::TableWriter writer(context.transaction(), *table);
        for (const std::u16string& name : names)
            JET_TRY(writer
                        .insert({{userId->number, jet::Value{name}},
                                 {nachname->number, jet::Value{std::u16string(u"N")}}})
                        .status());
        return jet::Status::ok();
    });
    ASSERT_TRUE(written.isOk()) << written.message();

    const auto is = [](std::u16string_view text) { return u"USERID = " + sql::quoteSqlText(text); };
    const auto either = [](std::u16string_view a, std::u16string_view b) {
        return u"USERID in (" + sql::quoteSqlText(a) + u", " + sql::quoteSqlText(b) + u")";
    };
    // No row has the ID -1, so the added alternative changes nothing in the result. It does mean
    // that the USERID index alone can no longer find every possible match, which forces a scan.
    const auto scanned = [&is](std::u16string_view text) { return is(text) + u" or ID = -1"; };
    // A list is probed only if each of its texts can be: "ab" alone uses the index, but together
    // with a name beginning with U+0142 the whole lookup becomes a scan. In the last case the
    // scanned form needs its parentheses, because "and" binds tighter than "or" and the surname
    // would otherwise restrict only the ID = -1 part.
    const TextLookupCase cases[] = {
        {is(u"\u00E4RGER"), scanned(u"\u00E4RGER"), true},
        {is(u"arger"), scanned(u"arger"), true},
        {is(u"stra\u00DFe"), scanned(u"stra\u00DFe"), false},
        {is(u"strasse"), scanned(u"strasse"), true},
        {is(u"\u00FFVES"), scanned(u"\u00FFVES"), false},
        {is(u"\u0141UKASZ"), scanned(u"\u0141UKASZ"), false},
        {is(u"trail"), scanned(u"trail"), true},
        {is(u"trail "), scanned(u"trail "), true},
        {is(u"A-B"), scanned(u"A-B"), true},
        {is(u"AB"), scanned(u"AB"), true},
        {is(u"\u03C9MEGA"), scanned(u"\u03C9MEGA"), false},
        {is(u"caf\u00C9"), scanned(u"caf\u00C9"), true},
        {is(u"X\u00B5Y"), scanned(u"X\u00B5Y"), true},
        {is(u"O'BRIEN"), scanned(u"O'BRIEN"), true},
        {is(u"nobody"), scanned(u"nobody"), true},
        {is(u""), scanned(u""), true},
        {either(u"CAFE", u"admin"), scanned(u"CAFE") + u" or " + is(u"admin"), true},
        {either(u"ab", u"\u0142ukasz"), scanned(u"ab") + u" or " + is(u"\u0142ukasz"), false},
        {is(u"ab") + u" and Nachname = 'x'", u"(" + scanned(u"ab") + u") and Nachname = 'x'", true},
    };
    auto table = db_->table(u"Mitarbeiter");
    ASSERT_TRUE(table.isOk());
    const std::u16string select = u"Select * From Mitarbeiter where ";
    for (const TextLookupCase& c : cases) {
        const auto statement = sql::parseStatement(select + c.where);
        ASSERT_TRUE(statement.isOk()) << jet::toUtf8(c.where);
        // probedColumn names the column whose index would serve the statement, or gives an empty
        // text for a scan. Checking it separately matters because equal rows alone would not show
        // which way was taken.
        EXPECT_EQ(tavorin::db::probedColumn(**table, *statement), c.probed ? u"USERID" : u"")
            << jet::toUtf8(c.where);
        const auto scan = sql::parseStatement(select + c.scanned);
        ASSERT_TRUE(scan.isOk()) << jet::toUtf8(c.scanned);
        // If this form used an index too, the comparison below would only measure the index
        // against itself.
        ASSERT_EQ(tavorin::db::probedColumn(**table, *scan), u"") << jet::toUtf8(c.scanned);
        // The lists are compared element by element, so the lookup must also deliver its rows in
        // the order of the scan.
        EXPECT_EQ(selectIds(*db_, select + c.where), selectIds(*db_, select + c.scanned))
            << jet::toUtf8(c.where);
    }
    // The case-blind matches are really found, not merely both empty.
    EXPECT_EQ(selectIds(*db_, select + is(u"\u00E4RGER")).size(), 2u);
    // Two and not three: letter case is ignored but accents are not, so the unaccented "cafe"
    // inserted above must stay out.
    EXPECT_EQ(selectIds(*db_, select + is(u"caf\u00C9")).size(), 2u);
}

} // namespace
