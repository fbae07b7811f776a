/*
 * Locates the test run's PostgreSQL server through a folder named in the environment and gives
 * tests connections and throwaway databases on it. The folder's "uri" and "port" files are read
 * afresh on each call, and whyNoServer decides from them whether a URI can be handed out.
 * FreshDatabase creates and drops its database through short-lived connections to "postgres",
 * because PostgreSQL refuses to drop the database a session is connected to. Errors travel as
 * std::runtime_error, except in drop, which also runs from the destructor and only reports them.
 */
#include "tests/support/pg_test_server.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>

namespace pgtest {

namespace {

// A file that cannot be opened gives an empty string, just like an empty file; whyNoServer relies
// on this to detect a server that is not running.
std::string readFirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string port() {
    return readFirstLine(std::filesystem::path(serverDir()) / "port");
}

} // namespace

std::string serverDir() {
    const char* dir = std::getenv("TAVORIN_TEST_PG_DIR");
    return dir ? std::string(dir) : std::string();
}

std::string whyNoServer() {
    const std::string dir = serverDir();
    if (dir.empty())
        return "no PostgreSQL test server: TAVORIN_TEST_PG_DIR is not set (ctest sets it for the "
               "tests that need the server and starts it with the fixture test pg_server_start)";
    if (readFirstLine(std::filesystem::path(dir) / "uri").empty() || port().empty())
        return "no PostgreSQL test server running in " + dir +
               " (scripts/pg-test-server.sh start " + dir + " starts one)";
    return {};
}

bool serverRequired() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

std::string serverUri() {
    // Returns empty where uriFor throws, so a caller can test the result.
    if (!whyNoServer().empty())
        return {};
    return readFirstLine(std::filesystem::path(serverDir()) / "uri");
}

std::string uriFor(const std::string& database, const std::string& user) {
    if (!whyNoServer().empty())
        throw std::runtime_error(whyNoServer());
    return "postgresql://" + user + "@127.0.0.1:" + port() + "/" + database;
}

std::string quoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        // An embedded quote is doubled, so a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

Connection::Connection(const std::string& uri) : conn_(PQconnectdb(uri.c_str())) {
    if (!conn_)
        throw std::runtime_error("libpq could not allocate a connection");
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The text belongs to the connection, so it is copied before PQfinish. The destructor does
        // not run when a constructor throws, hence the explicit release here.
        const std::string message = PQerrorMessage(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        throw std::runtime_error("cannot connect to " + uri + ": " + message);
    }
}

Connection::~Connection() {
    if (conn_)
        PQfinish(conn_);
}

Connection::Connection(Connection&& other) noexcept : conn_(other.conn_) {
    other.conn_ = nullptr;
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (conn_)
            PQfinish(conn_);
        conn_ = other.conn_;
        other.conn_ = nullptr;
    }
    return *this;
}

std::vector<Row> Connection::exec(const std::string& sql) {
    if (!conn_)
        throw std::runtime_error("exec on a closed connection");
    PGresult* result = PQexec(conn_, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    // A null result also lands here, since PQresultStatus reports it as a fatal error; its message
    // then comes from the connection. An empty statement throws too, its status being neither of
    // these two.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn_);
        PQclear(result);
        throw std::runtime_error(sql + ": " + message);
    }
    std::vector<Row> rows;
    const int rowCount = PQntuples(result);
    const int columnCount = PQnfields(result);
    rows.reserve(static_cast<std::size_t>(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        Row row;
        row.reserve(static_cast<std::size_t>(columnCount));
        for (int c = 0; c < columnCount; ++c) {
            // PQgetvalue returns an empty string for NULL, so only this check keeps the two apart.
            if (PQgetisnull(result, r, c))
                row.emplace_back();
            else
                row.emplace_back(std::string(PQgetvalue(result, r, c),
                                             static_cast<std::size_t>(PQgetlength(result, r, c))));
        }
        rows.push_back(std::move(row));
    }
    PQclear(result);
    return rows;
}

FreshDatabase::FreshDatabase(const std::string& prefix, const std::string& owner) {
    // Unique among the processes of one run (the pid) and within one process (the counter); the
    // random part keeps a name left by a crashed earlier process with the same pid out of the way.
    static std::atomic<unsigned> counter{0};
    std::string stem;
    // "Store-Test" becomes "store_test". The cut at 30 leaves room for the suffixes within
    // PostgreSQL's 63-byte limit for names; a longer name would be truncated and could lose the
    // part that makes it unique.
    for (char c : prefix.substr(0, 30)) {
        const auto u = static_cast<unsigned char>(c);
        stem += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '_';
    }
    std::random_device random;
    name_ = (stem.empty() ? std::string("test") : stem) + "_" + std::to_string(::getpid()) + "_" +
            std::to_string(++counter) + "_" + std::to_string(random() % 100000);
    Connection(uriFor("postgres"))
        .exec("CREATE DATABASE " + quoteIdentifier(name_) + " OWNER " + quoteIdentifier(owner));
}

FreshDatabase::~FreshDatabase() {
    drop();
}

FreshDatabase::FreshDatabase(FreshDatabase&& other) noexcept : name_(std::move(other.name_)) {
    // An empty name means nothing is owned; without this both objects could drop the same
    // database.
    other.name_.clear();
}

FreshDatabase& FreshDatabase::operator=(FreshDatabase&& other) noexcept {
    if (this != &other) {
        drop();
        name_ = std::move(other.name_);
        other.name_.clear();
    }
    return *this;
}

void FreshDatabase::drop() noexcept {
    if (name_.empty())
        return;
    try {
        Connection(uriFor("postgres"))
            .exec("DROP DATABASE IF EXISTS " + quoteIdentifier(name_) + " WITH (FORCE)");
    } catch (const std::exception& e) {
        // A destructor cannot fail the test; the next start of the server begins afresh anyway.
        std::cerr << "pgtest: database " << name_ << " not dropped: " << e.what() << "\n";
    }
    // Cleared even after a failed drop, so it is not tried again.
    name_.clear();
}

} // namespace pgtest
