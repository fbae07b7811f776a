#pragma once

// The private PostgreSQL server of a test run (scripts/pg-test-server.sh, started by the CTest
// fixture "pg"). A test finds it through TAVORIN_TEST_PG_DIR, which tavorin_needs_pg() in CMake
// sets; without it the test skips with a clear message, except in CI, where it fails. Each test
// works in a database of its own (FreshDatabase), so that tests run side by side on one server.

#include <libpq-fe.h>

#include <optional>
#include <string>
#include <vector>

namespace pgtest {

// The roles the server is made with: a trusted superuser, and a role that must give a password.
inline constexpr const char* superuser = "tavorin";
inline constexpr const char* passwordRole = "office";
inline constexpr const char* passwordRolePassword = "office-secret";

// The server's folder (TAVORIN_TEST_PG_DIR), or empty when no server is configured.
std::string serverDir();

// Empty when the server can be used; otherwise why not, as a test prints it.
std::string whyNoServer();

// True in CI (CI=true), where a missing server is a failure rather than a skip.
bool serverRequired();

// The database "postgres" as the superuser, or empty when there is no server.
std::string serverUri();

// A database of the server as a role: postgresql://USER@127.0.0.1:PORT/DATABASE.
std::string uriFor(const std::string& database, const std::string& user = superuser);

// One row of a result; a NULL is an empty optional.
using Row = std::vector<std::optional<std::string>>;

// A libpq connection that throws std::runtime_error with the server's message on any failure.
class Connection {
public:
    explicit Connection(const std::string& uri);
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one or more statements; the rows of the last one (none for a command).
    std::vector<Row> exec(const std::string& sql);

    // The connection itself, borrowed, for what exec does not cover.
    PGconn* native() const { return conn_; }

private:
    PGconn* conn_ = nullptr;
};

// An empty database of its own (named from the prefix, the process id and a counter), made on
// construction and dropped again, with any connections still open to it, on destruction.
class FreshDatabase {
public:
    explicit FreshDatabase(const std::string& prefix, const std::string& owner = superuser);
    ~FreshDatabase();
    FreshDatabase(FreshDatabase&& other) noexcept;
    FreshDatabase& operator=(FreshDatabase&& other) noexcept;
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;

    const std::string& name() const { return name_; }
    std::string uri(const std::string& user = superuser) const { return uriFor(name_, user); }

private:
    void drop() noexcept;
    std::string name_;
};

inline FreshDatabase freshDatabase(const std::string& prefix,
                                   const std::string& owner = superuser) {
    return FreshDatabase(prefix, owner);
}

// A name as a quoted SQL identifier.
std::string quoteIdentifier(const std::string& name);

} // namespace pgtest

// Leaves a GoogleTest case (or its SetUp) when there is no server: skipped, failed in CI.
#define REQUIRE_PG_SERVER()                                                                        \
    do {                                                                                           \
        if (const std::string why_ = ::pgtest::whyNoServer(); !why_.empty()) {                     \
            if (::pgtest::serverRequired())                                                        \
                FAIL() << why_;                                                                    \
            GTEST_SKIP() << why_;                                                                  \
        }                                                                                          \
    } while (false)

// The same for a Qt Test function.
#define QREQUIRE_PG_SERVER()                                                                       \
    do {                                                                                           \
        if (const std::string why_ = ::pgtest::whyNoServer(); !why_.empty()) {                     \
            if (::pgtest::serverRequired())                                                        \
                QFAIL(why_.c_str());                                                               \
            QSKIP(why_.c_str());                                                                   \
        }                                                                                          \
    } while (false)
