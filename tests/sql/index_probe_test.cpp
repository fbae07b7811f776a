#include "db/sql/index_probe.h"

#include "fake_row.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct ProbeCase {
    const char* where; // empty: no condition
    const char16_t* column;
    std::vector<std::int64_t> keys;
};

class PlanIndexProbeTest : public testing::TestWithParam<ProbeCase> {};

// A Nachrichten-like table with every combination of ID, MAID and gelesen.
std::vector<FakeRow> messages() {
    std::vector<FakeRow> rows;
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
    const auto probe = sql::planIndexProbe(*parsed, {u"ID", u"MAID"});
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
        const auto key = std::get<std::int64_t>(*row.column(probe->column));
        if (sql::matches(*parsed, row).value())
            scanned.push_back(id);
        if (std::binary_search(probe->keys.begin(), probe->keys.end(), key) &&
            sql::matches(*parsed, row).value())
            probed.push_back(id);
    }
    EXPECT_EQ(probed, scanned) << text;
}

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

TEST(PlanIndexProbeTest, LeavesATextKeyToEvaluation) {
    const auto parsed = sql::parseStatement(u"Select * From T where ID = '5'");
    ASSERT_TRUE(parsed.isOk());
    EXPECT_FALSE(sql::planIndexProbe(*parsed, {u"ID"}).has_value());
}

} // namespace
