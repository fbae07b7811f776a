// Which sign-in names clash: the ones the sign-in's "where userid='...'" cannot tell apart.

#include "db/sql/sign_in_name.h"

#include <gtest/gtest.h>

namespace {

TEST(SignInNameClash, ComparesAsTheSignInDoes) {
    const std::vector<sql::SignInName> rows{
        {1, u"admin"}, {2, u"KWeiss"}, {3, u""}, {4, u"jmüller"}};
    struct Case {
        std::optional<std::int64_t> ownId;
        std::u16string userId;
        std::optional<std::int64_t> clash;
    };
    const Case cases[] = {
        {std::nullopt, u"kweiss", 2}, // letter case ignored
        {std::nullopt, u"KWEISS", 2},
        {std::nullopt, u"JMÜLLER", 4},            // also for umlauts
        {std::nullopt, u"jmuller", std::nullopt}, // accents count
        {std::nullopt, u"kweiss ", std::nullopt},
        {2, u"kweiss", std::nullopt}, // the row's own name
        {1, u"KWeiss", 2},
        {std::nullopt, u"", std::nullopt}, // empty names sign nobody in
        {std::nullopt, u"neu", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sql::clashingSignInName(rows, c.ownId, c.userId), c.clash);
}

} // namespace
