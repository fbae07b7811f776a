#pragma once

#include <QString>

#include <utility>

namespace platform {

// The outcome of a write whose failure the caller has to tell the user about; the reason is for
// the developer (it names the store or file), the user sees the program's own text.
class [[nodiscard]] WriteResult {
public:
    static WriteResult success() { return WriteResult(QString()); }
    static WriteResult failure(QString reason) { return WriteResult(std::move(reason)); }

    bool isOk() const { return reason_.isEmpty(); }
    explicit operator bool() const { return isOk(); }
    const QString& reason() const { return reason_; }

private:
    explicit WriteResult(QString reason) : reason_(std::move(reason)) {}

    // Empty for success; failure() always gets a non-empty reason from the stores.
    QString reason_;
};

} // namespace platform
