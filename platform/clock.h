#pragma once

#include <QDateTime>

namespace platform {

// The workstation's clock. The day rule and the "seit: " hints depend on it, so tests put a
// fixed time in its place.
class Clock {
public:
    virtual ~Clock() = default;

    // Local time of the workstation, as the database stores it.
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
};

} // namespace platform
