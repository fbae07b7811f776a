/*
 * Runs single SQL statements from the command line against an office file or server. An argument
 * is checked as UTF-8, prepared as the kind of statement the command allows, and then run on a
 * store opened for reading or writing. Rows of a Select go to standard output as JSON, gathered in
 * a buffer; a Delete prints a count. With "-" the query command keeps one store open and answers
 * statements from standard input one after another, reporting failures without ending the run.
 */
#include "tools/tavorin-db/query_commands.h"

#include "db/jet/value.h"
#include "db/query/json_output.h"
#include "db/query/statement_executor.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace tool {

jet::Result<std::u16string> decodeArgument(const std::string& text, const std::string& what) {
    // The index found counts from 0 and the message from 1: a bad first byte is reported as byte
    // 1.
    if (std::size_t bad = jet::invalidUtf8At(text); bad != std::string_view::npos)
        return jet::Status::badValue(what + " is not valid UTF-8 at byte " +
                                     std::to_string(bad + 1));
    return jet::fromUtf8(text);
}

jet::Result<std::unique_ptr<tavorin::store::Store>> openStore(const std::string& location,
                                                              Access access) {
    // A server location is opened the same way for either access; the access mode matters for
    // files, where it picks the open mode.
    if (tavorin::store::isServerLocation(location))
        return tavorin::store::open(location);
    JET_ASSIGN(auto db,
               jet::Database::open(location, access == Access::Read ? jet::OpenMode::ReadOnly
                                                                    : jet::OpenMode::ReadWrite));
    return tavorin::store::jetStore(std::move(db));
}

namespace {

// Writes one Select's rows as they are read, inside one read snapshot; the output is flushed in
// large pieces.
jet::Status printSelect(tavorin::store::Store& store, const sql::Statement& statement) {
    std::string out;
    // Made at the first row, since the columns are known from the table handed to the callback; a
    // Select without rows leaves it empty and prints nothing.
    std::optional<JsonRowWriter> rows;
    JET_TRY(store.read(
        [&](tavorin::store::Session& session) {
            return session.select(statement,
                                  [&](const jet::TableDef& table, tavorin::store::Row&& row) {
                                      if (!rows)
                                          rows.emplace(table.columns); // a Select reads one table
                                      rows->append(out, row);
                                      // Tested after a whole row is appended, so a piece is a
                                      // little over 65536 bytes and ends at a row's end.
                                      if (out.size() > (1 << 16)) {
                                          std::fwrite(out.data(), 1, out.size(), stdout);
                                          out.clear();
                                      }
                                      return jet::Status::ok();
                                  });
        },
        jet::kDefaultLockTimeout));
    // Writes what is left below the threshold, which for a small result is the whole output.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return jet::Status::ok();
}

// One statement a line, each in a snapshot of its own, each answer closed by an empty line and
// flushed, so that a script can write a statement and read its answer before the next. A failed
// statement is told on standard error and closed like the others; the run goes on, and its
// result says how many failed.
jet::Status queryLines(const std::string& location) {
    JET_ASSIGN(auto store, openStore(location, Access::Read));
    std::string line;
    int number = 0, statements = 0, failed = 0;
    jet::Status::Kind failure = jet::Status::Kind::Syntax;
    while (std::getline(std::cin, line)) {
        ++number;
        // Input with Windows line ends leaves a carriage return that getline does not strip.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A blank line gets no answer, not even the closing empty line, so a script must count
        // answers by statements sent.
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        ++statements;
        auto text = decodeArgument(line, "the statement");
        // A decoding failure is carried on as a failed statement, so decoding, preparing and
        // reading share the one error path below.
        auto statement = text ? tavorin::db::prepareStatement(*text, sql::Statement::Kind::Select)
                              : jet::Result<sql::Statement>(text.status());
        const jet::Status status =
            statement ? printSelect(*store, *statement) : jet::Status(statement.status());
        if (!status) {
            // Pushes out rows already printed before the message goes to standard error, which
            // keeps the two in order on a shared terminal.
            std::fflush(stdout);
            std::string message =
                "tavorin-db: line " + std::to_string(number) + ": " + status.message();
            // Keeps a message on one line, so that a reader of standard error can match lines to
            // failures.
            std::replace(message.begin(), message.end(), '\n', ' ');
            std::fprintf(stderr, "%s\n", message.c_str());
            // The first failure decides the kind of the final status; later ones add to the count.
            if (failed++ == 0)
                failure = status.kind();
        }
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    if (failed > 0)
        return jet::Status(failure, std::to_string(failed) + " of " + std::to_string(statements) +
                                        " statements failed");
    return jet::Status::ok();
}

} // namespace

jet::Status cmdQuery(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return jet::Status::syntax("query takes a file or URI and SQL");
    if (args[1] == "-")
        return queryLines(args[0]);
    // Refused statements never reach the file.
    JET_ASSIGN(std::u16string text, decodeArgument(args[1], "the statement"));
    JET_ASSIGN(sql::Statement statement,
               tavorin::db::prepareStatement(text, sql::Statement::Kind::Select));
    JET_ASSIGN(auto store, openStore(args[0], Access::Read));
    return printSelect(*store, statement);
}

jet::Status cmdExec(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return jet::Status::syntax("exec takes a file or URI and SQL");
    JET_ASSIGN(std::u16string text, decodeArgument(args[1], "the statement"));
    JET_ASSIGN(sql::Statement statement,
               tavorin::db::prepareStatement(text, sql::Statement::Kind::Delete));
    // Opened for writing after the text has been decoded and prepared, so a statement refused
    // there leaves the store unopened.
    JET_ASSIGN(auto store, openStore(args[0], Access::Write));
    JET_ASSIGN(std::size_t deleted, tavorin::store::remove(*store, statement));
    std::printf("%zu\n", deleted);
    return jet::Status::ok();
}

} // namespace tool
