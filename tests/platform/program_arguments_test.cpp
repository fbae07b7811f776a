/*
 * Checks that a start counts as minimised only when the argument right after the program name is
 * exactly /min.
 */
#include "platform/program_arguments.h"

#include <gtest/gtest.h>

TEST(StartsMinimizedTest, OnlyAnExactFirstArgument) {
    struct Case {
        QStringList arguments;
        bool expected;
    };
    // Case, added blanks and longer words all make it fail, while further arguments after a
    // matching one do no harm.
    const Case cases[] = {
        {{}, false},
        {{"tavorin"}, false},
        {{"tavorin", "/min"}, true},
        {{"tavorin", "/min", "more"}, true},
        {{"tavorin", "/MIN"}, false},
        {{"tavorin", "/Min"}, false},
        {{"tavorin", "other", "/min"}, false},
        {{"tavorin", " /min"}, false},
        {{"tavorin", "/min "}, false},
        {{"tavorin", "/minimized"}, false},
        {{"tavorin", "-min"}, false},
        {{"tavorin", ""}, false},
        {{"/min"}, false}, // the program's own name
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::startsMinimized(c.arguments), c.expected)
            << c.arguments.join(u'|').toStdString();
}
