#pragma once

#include "platform/clock.h"

#include <utility>

namespace platform {

// A clock that stands still until a test moves it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime time) : time_(std::move(time)) {}

    QDateTime now() const override { return time_; }

    void set(QDateTime time) { time_ = std::move(time); }
    void advanceSeconds(qint64 seconds) { time_ = time_.addSecs(seconds); }
    void advanceDays(qint64 days) { time_ = time_.addDays(days); }

private:
    QDateTime time_;
};

} // namespace platform
