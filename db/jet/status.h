#pragma once

#include <string>
#include <utility>
#include <variant>

namespace jet {

// Errors inside the engine are values. The text names the file, table, page or column concerned;
// no exception leaves the engine's public interface.
class [[nodiscard]] Status {
public:
    enum class Kind {
        Ok,
        NotFound,    // no such table, column, row or file
        Corrupt,     // the file contradicts the format (damaged page, bad pointer, ...)
        Unsupported, // a valid file the engine does not handle (Jet 3, ACE, encrypted, ...)
        Locked,      // another program holds the lock for too long
        Conflict,    // a write that would break a rule of the file (duplicate key, ...)
        IO,          // the operating system refused a read, write or sync
        BadValue,    // a value that does not fit its column
        Syntax,      // a statement outside the supported grammar
        InUse,       // a Jet program (Microsoft Access) has the file open; subject() names its
                     // computer, empty when the lock file does not say
    };

    Status() = default;
    Status(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    static Status ok() { return {}; }
    static Status notFound(std::string m) { return {Kind::NotFound, std::move(m)}; }
    static Status corrupt(std::string m) { return {Kind::Corrupt, std::move(m)}; }
    static Status unsupported(std::string m) { return {Kind::Unsupported, std::move(m)}; }
    static Status locked(std::string m) { return {Kind::Locked, std::move(m)}; }
    static Status conflict(std::string m) { return {Kind::Conflict, std::move(m)}; }
    static Status io(std::string m) { return {Kind::IO, std::move(m)}; }
    static Status badValue(std::string m) { return {Kind::BadValue, std::move(m)}; }
    static Status syntax(std::string m) { return {Kind::Syntax, std::move(m)}; }
    static Status inUse(std::string m, std::string computer) {
        Status s{Kind::InUse, std::move(m)};
        s.subject_ = std::move(computer);
        return s;
    }

    bool isOk() const { return kind_ == Kind::Ok; }
    explicit operator bool() const { return isOk(); }
    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    // What the error is about, for a caller that words its own message (see Kind).
    const std::string& subject() const { return subject_; }

private:
    Kind kind_ = Kind::Ok;
    std::string message_;
    std::string subject_;
};

// A value or the reason why there is none.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::move(value)) {}
    Result(Status status) : data_(std::move(status)) {}

    bool isOk() const { return std::holds_alternative<T>(data_); }
    explicit operator bool() const { return isOk(); }

    T& value() & { return std::get<T>(data_); }
    const T& value() const& { return std::get<T>(data_); }
    T&& value() && { return std::get<T>(std::move(data_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    Status status() const { return isOk() ? Status::ok() : std::get<Status>(data_); }

private:
    std::variant<T, Status> data_;
};

} // namespace jet

// Propagates an error Status (or the Status of a failed Result) to the caller.
#define JET_CONCAT_INNER(a, b) a##b
#define JET_CONCAT(a, b) JET_CONCAT_INNER(a, b)
#define JET_TRY(expr) JET_TRY_IMPL(JET_CONCAT(jetTryStatus_, __LINE__), expr)
#define JET_TRY_IMPL(tmp, expr)                                                                    \
    do {                                                                                           \
        if (auto tmp = (expr); !tmp.isOk())                                                        \
            return ::jet::detail::statusOf(tmp);                                                   \
    } while (false)
// JET_ASSIGN(auto page, pager.read(5)); binds the value or returns the error. It expands to
// several statements: never use it as the body of an if or a loop without braces.
#define JET_ASSIGN(decl, expr) JET_ASSIGN_IMPL(JET_CONCAT(jetResult_, __LINE__), decl, expr)
#define JET_ASSIGN_IMPL(tmp, decl, expr)                                                           \
    auto tmp = (expr);                                                                             \
    if (!tmp.isOk())                                                                               \
        return tmp.status();                                                                       \
    decl = std::move(tmp).value()

namespace jet::detail {
inline Status statusOf(const Status& s) {
    return s;
}
template <typename T> Status statusOf(const Result<T>& r) {
    return r.status();
}
} // namespace jet::detail
