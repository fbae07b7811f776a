#pragma once

#include "db/jet/status.h"

#include <QString>

#include <stdexcept>

namespace tavorin::db {

// What the database layer throws. Handlers let it pass; the application's default error report
// shows text() in a message box.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& text,
                           jet::Status::Kind kind = jet::Status::Kind::BadValue)
        : std::runtime_error(text.toStdString()), text_(text), kind_(kind) {}

    const QString& text() const { return text_; }
    // The engine's kind of failure behind it, for callers that must tell a lock from damage.
    jet::Status::Kind kind() const { return kind_; }

private:
    QString text_;
    jet::Status::Kind kind_;
};

} // namespace tavorin::db
