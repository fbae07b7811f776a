/*
 * Checks that the system clock reports local time between two direct readings, and that the fake
 * clock moves only as told.
 */
#include "platform/clock.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

TEST(ClockTest, SystemClockGivesLocalTime) {
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = platform::SystemClock().now();
    EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
    EXPECT_LE(before, now);
    EXPECT_LE(now, QDateTime::currentDateTime());
}

TEST(ClockTest, FakeClockCrossesMidnight) {
    platform::FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 30)));
    clock.advanceSeconds(45);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2024, 3, 6), QTime(0, 0, 15)));
    // A negative count goes back: one day before 6 March is 5 March.
    clock.advanceDays(-1);
    EXPECT_EQ(clock.now().date(), QDate(2024, 3, 5));
}
