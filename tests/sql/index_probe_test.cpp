/*
 * Tests the planner that picks an indexed column and the keys to look up from a statement's
 * condition, or gives no probe when the table must be scanned. A probe only narrows the rows read,
 * and the full condition is still evaluated on each of them. The integer tests therefore check the
 * planned keys and also that probing followed by matches finds the same rows as a scan. The text
 * tests check the plan alone.
 */
#include "db/sql/index_probe.h"

#include "fake_row.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A null column means that no probe is expected, and keys is then ignored. Otherwise keys is
// ascending without repeats, whatever the order in the condition.
struct ProbeCase {
    const char* where; // empty: no condition
    const char16_t* column;
    std::vector<std::int64_t> keys;
};

class PlanIndexProbeTest : public testing::TestWithParam<ProbeCase> {};

using Keys = sql::IndexedColumn::Keys;
// gelesen is left out, so conditions on it cannot be probed.
const std::vector<sql::IndexedColumn> kMessageIndexes = {{u"ID", Keys::Integer},
                                                         {u"MAID", Keys::Integer}};

// A Nachrichten-like table with every combination of ID, MAID and gelesen.
std::vector<FakeRow> messages() {
    std::vector<FakeRow> rows;
    // IDs run from 1 to 8, two for each MAID: MAID 3 has ID 5 with gelesen null and ID 6 with a
    // date.
    std::int64_t id = 0;
    for (std::int64_t maid = 1; maid <= 4; ++maid)
        for (bool read : {false, true})
            rows.push_back(FakeRow{
                {u"ID", jet::Value(++id)},
                {u"MAID", jet::Value(maid)},
                {u"gelesen", read ? jet::Value(jet::DateTime{45000.0}) : jet::Value(jet::Null{})}});
    return rows;
}

TEST_P(PlanIndexProbeTest, ProbesOnlyWhatTheConditionPins) {
    const ProbeCase& c = GetParam();
    const std::string text =
        std::string("Select * From Nachrichten") + (*c.where != '\0' ? " where " : "") + c.where;
    const auto parsed = sql::parseStatement(std::string_view(text));
    ASSERT_TRUE(parsed.isOk()) << parsed.status().message();
    const auto probe = sql::planIndexProbe(*parsed, kMessageIndexes);
    if (c.column == nullptr) {
        EXPECT_FALSE(probe.has_value()) << text;
        return;
    }
    ASSERT_TRUE(probe.has_value()) << text;
    EXPECT_EQ(probe->column, c.column);
    EXPECT_EQ(probe->keys, c.keys);

    // Reading through the probe and then evaluating gives what a full scan gives.
    std::vector<std::int64_t> scanned, probed;
    for (const FakeRow& row : messages()) {
        const auto id = std::get<std::int64_t>(*row.column(u"ID"));
        // Taking an integer here relies on both indexed columns holding integers in each row.
        const auto key = std::get<std::int64_t>(*row.column(probe->column));
        if (sql::matches(*parsed, row).value())
            scanned.push_back(id);
        // Stands in for the index lookup. binary_search needs ascending keys, which the comparison
        // with c.keys above has checked.
        if (std::binary_search(probe->keys.begin(), probe->keys.end(), key) &&
            sql::matches(*parsed, row).value())
            probed.push_back(id);
    }
    EXPECT_EQ(probed, scanned) << text;
}

// Under And one pinned column is enough, and the one with fewer keys wins: ID in (1, 2, 3) and
// MAID = 1 probes MAID with one key. A top-level Or gives no probe, even when both sides pin ID.
// In the MAID in (1, 2) case the nested Or is left to evaluation, which keeps only ID 4.
INSTANTIATE_TEST_SUITE_P(
    Conditions, PlanIndexProbeTest,
    testing::Values(ProbeCase{"ID = 5", u"ID", {5}}, ProbeCase{"(id = 5)", u"ID", {5}},
                    ProbeCase{"id in (9, 3, 9, -1)", u"ID", {-1, 3, 9}},
                    ProbeCase{"MAID=4 and gelesen is null", u"MAID", {4}},
                    ProbeCase{"gelesen is not null and maid = 2", u"MAID", {2}},
                    ProbeCase{"(ID = 1 or ID = 2) and MAID = 3", u"MAID", {3}},
                    ProbeCase{"ID in (1, 2, 3) and MAID = 1", u"MAID", {1}},
                    ProbeCase{"MAID in (1, 2) and (MAID = 3 or ID = 4)", u"MAID", {1, 2}},
                    ProbeCase{"", nullptr, {}}, ProbeCase{"ID = 1 or ID = 2", nullptr, {}},
                    ProbeCase{"ID = 1 or MAID = 2 and gelesen is null", nullptr, {}},
                    ProbeCase{"ID <> 5", nullptr, {}}, ProbeCase{"gelesen is null", nullptr, {}},
                    ProbeCase{"AnzeigeMAID = 5", nullptr, {}}));

// A text does not fit an integer key. Without a probe the rows reach matches, which reports the
// type mismatch.
TEST(PlanIndexProbeTest, LeavesATextKeyToEvaluation) {
    const auto parsed = sql::parseStatement(u"Select * From T where ID = '5'");
    ASSERT_TRUE(parsed.isOk());
    EXPECT_FALSE(sql::planIndexProbe(*parsed, kMessageIndexes).has_value());
}

struct TextProbeCase {
    const char16_t* where;
    const char16_t* column; // nullptr: no probe, the table is scanned
    std::vector<std::u16string> texts;
};

// Employees with an integer index on ID and a text index on USERID. A text is probed only where
// its index key stands for every text that equals it; anything else is scanned.
TEST(PlanIndexProbeTest, ProbesATextIndexOnlyWhereItsKeyCoversTheComparison) {
    const std::vector<sql::IndexedColumn> indexes = {{u"ID", Keys::Integer},
                                                     {u"USERID", Keys::Text}};
    const TextProbeCase cases[] = {
        {u"USERID = 'admin'", u"USERID", {u"admin"}},
        {u"userid='O''Brien'", u"USERID", {u"O'Brien"}},
        {u"[USERID] in ('b', 'A', 'b')", u"USERID", {u"b", u"A", u"b"}},
        {u"USERID = '\u00C4rger \u00E9t\u00E9'", u"USERID", {u"\u00C4rger \u00E9t\u00E9"}},
        {u"USERID = ''", u"USERID", {u""}},
        {u"USERID = 'x' and ID in (1, 2)", u"USERID", {u"x"}},
        {u"USERID in ('x', 'y') and ID = 2", u"ID", {}},
        // Characters the keys cannot express, or whose letter case lives beyond U+00FF.
        {u"USERID = '\u03A9mega'", nullptr, {}},
        {u"USERID in ('a', 'Z\u0142oty')", nullptr, {}},
        {u"USERID = 'm\u00FCller\u00FF'", nullptr, {}},
        {u"USERID = 'gro\u00DF'", nullptr, {}},
        // Not an equality on the indexed column, or a number against a text.
        {u"USERID <> 'admin'", nullptr, {}},
        {u"USERID = 'a' or ID = 1", nullptr, {}},
        {u"USERID = 5", nullptr, {}},
        {u"Nachname = 'Meier'", nullptr, {}},
    };
    for (const TextProbeCase& c : cases) {
        const std::u16string text = std::u16string(u"Select * From Mitarbeiter where ") + c.where;
        const auto parsed = sql::parseStatement(std::u16string_view(text));
        // The cases share one test, so a failed ASSERT also skips the cases after it.
        ASSERT_TRUE(parsed.isOk()) << jet::toUtf8(text) << ": " << parsed.status().message();
        const auto probe = sql::planIndexProbe(*parsed, indexes);
        if (c.column == nullptr) {
            EXPECT_FALSE(probe.has_value()) << jet::toUtf8(text);
            continue;
        }
        ASSERT_TRUE(probe.has_value()) << jet::toUtf8(text);
        EXPECT_EQ(probe->column, c.column) << jet::toUtf8(text);
        EXPECT_EQ(probe->texts, c.texts) << jet::toUtf8(text);
    }
}

} // namespace
