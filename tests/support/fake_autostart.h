#pragma once

#include "platform/autostart.h"

namespace platform {

// Holds the start entry in memory; refusal makes every change fail with that reason.
class FakeAutostart final : public Autostart {
public:
    AutostartState current;
    QString refusal;
    int changes = 0; // enable and disable calls, refused ones included

    AutostartState state() const override { return current; }

    WriteResult enable(bool minimized) override {
        ++changes;
        if (!refusal.isEmpty())
            return WriteResult::failure(refusal);
        current = {true, minimized};
        return WriteResult::success();
    }

    WriteResult disable() override {
        ++changes;
        if (!refusal.isEmpty())
            return WriteResult::failure(refusal);
        current = {};
        return WriteResult::success();
    }
};

} // namespace platform
