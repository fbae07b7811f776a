/*
 * Turns a file name and an SQL text into engine calls. The text is decoded and parsed for the
 * expected kind before the database is opened, read-only for a Select and read-write for a Delete.
 * Rows or a count then go to standard output, while a failure at any step returns at once as the
 * Status.
 */
#include "db/query/query_commands.h"

#include "db/jet/value.h"
#include "db/query/json_output.h"
#include "db/query/statement_executor.h"

#include <cstdio>

namespace tool {

jet::Result<std::u16string> decodeArgument(const std::string& text, const std::string& what) {
    // The offset counts from zero and the message from one: a bad first byte is reported as byte
    // 1.
    if (std::size_t bad = jet::invalidUtf8At(text); bad != std::string_view::npos)
        return jet::Status::badValue(what + " is not valid UTF-8 at byte " +
                                     std::to_string(bad + 1));
    return jet::fromUtf8(text);
}

jet::Status cmdQuery(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return jet::Status::syntax("query takes FILE and SQL");
    // Refused statements never reach the file.
    JET_ASSIGN(std::u16string text, decodeArgument(args[1], "the statement"));
    JET_ASSIGN(sql::Statement statement,
               tavorin::db::prepareStatement(text, sql::Statement::Kind::Select));
    JET_ASSIGN(auto db, jet::Database::open(args[0], jet::OpenMode::ReadOnly));
    JET_ASSIGN(tavorin::db::SelectResult result, tavorin::db::runSelect(*db, statement));
    std::string out;
    for (const auto& row : result.rows) {
        tool::appendJsonRow(out, result.table->columns, row.values);
        // Text is written out once more than 65536 bytes have gathered, so the JSON of a large
        // result is never held whole, although its rows are.
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return jet::Status::ok();
}

jet::Status cmdExec(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return jet::Status::syntax("exec takes FILE and SQL");
    JET_ASSIGN(std::u16string text, decodeArgument(args[1], "the statement"));
    JET_ASSIGN(sql::Statement statement,
               tavorin::db::prepareStatement(text, sql::Statement::Kind::Delete));
    JET_ASSIGN(auto db, jet::Database::open(args[0], jet::OpenMode::ReadWrite));
    JET_ASSIGN(std::size_t deleted, tavorin::db::runDelete(*db, statement));
    std::printf("%zu\n", deleted);
    return jet::Status::ok();
}

} // namespace tool
