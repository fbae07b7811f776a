// tavorin-db: the command-line tool for the office's database file.

#include "auth/password_store.h"
#include "db/jet/check.h"
#include "db/jet/database.h"
#include "db/jet/journal.h"
#include "db/open_elsewhere.h"
#include "db/query/json_output.h"
#include "db/query/query_commands.h"
#include "db/query/statement_executor.h"
#include "db/sql/quote.h"
#include "tavorin_version.h"
#include "tools/tavorin-db/command_line.h"
#include "tools/tavorin-db/json_input.h"
#include "tools/tavorin-db/office_file.h"
#include "tools/tavorin-db/office_rules.h"

#include <iostream>

#ifdef _WIN32
#ifndef NOMINMAX // MinGW's C++ library defines it already
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

const char kUsage[] =
    "usage:\n"
    "  tavorin-db --version\n"
    "  tavorin-db tables FILE\n"
    "  tavorin-db schema FILE TABLE\n"
    "  tavorin-db export FILE TABLE\n"
    "  tavorin-db insert FILE TABLE JSON\n"
    "  tavorin-db update FILE TABLE ID JSON\n"
    "  tavorin-db delete FILE TABLE ID\n"
    "  tavorin-db query FILE SQL\n"
    "  tavorin-db query FILE -   (one statement a line from standard input)\n"
    "  tavorin-db exec FILE SQL\n"
    "  tavorin-db check FILE\n"
    "  tavorin-db passwd FILE USERID           (password read from standard input)\n"
    "  tavorin-db create FILE --admin USERID   (password read from standard input)\n"
    "  tavorin-db create FILE --demo\n";

struct Failure {
    std::string message;
};

int fail(const std::string& message) {
    std::string line = "tavorin-db: " + message;
    // One line, whatever the message holds.
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

class Output {
public:
    ~Output() { flush(); }
    std::string& buffer() { return buffer_; }
    void maybeFlush() {
        if (buffer_.size() > (1 << 16))
            flush();
    }
    void flush() {
        if (!buffer_.empty())
            std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
        buffer_.clear();
    }

private:
    std::string buffer_;
};

jet::Status openDatabase(const std::string& path, std::unique_ptr<jet::Database>& db,
                         jet::OpenMode mode = jet::OpenMode::ReadOnly) {
    auto opened = jet::Database::open(path, mode);
    if (!opened)
        return opened.status();
    db = std::move(opened).value();
    return jet::Status::ok();
}

// Every read runs inside one read snapshot: no other program's write is seen half done.
jet::Status cmdTables(const Args& args) {
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(args[0], db));
    Output out;
    return db->read([&]() -> jet::Status {
        JET_ASSIGN(auto names, db->userTables());
        for (const auto& name : names)
            out.buffer() += jet::toUtf8(name) + "\n";
        return jet::Status::ok();
    });
}

std::string columnFlags(const jet::TableDef& def, const jet::Column& c) {
    std::vector<std::string> flags;
    if (c.autoNumber() || c.guidAutoNumber())
        flags.emplace_back("autonumber");
    bool required = false;
    for (const auto& index : def.realIndexes)
        for (const auto& ic : index.columns)
            if (ic.columnNumber == c.number && (index.required() || index.flags & 0x08))
                required = true;
    for (const auto& logical : def.logicalIndexes)
        if (logical.primaryKey())
            for (const auto& ic :
                 def.realIndexes[static_cast<std::size_t>(logical.realIndex)].columns)
                if (ic.columnNumber == c.number)
                    required = true;
    if (!required && c.type != jet::ColumnType::Boolean)
        flags.emplace_back("nullable");
    if (c.type == jet::ColumnType::Text && c.compressedText())
        flags.emplace_back("compressed");
    if (c.fixed() && c.type == jet::ColumnType::Text)
        flags.emplace_back("fixed-length");
    std::string text;
    for (const auto& f : flags)
        text += (text.empty() ? "" : ",") + f;
    return text.empty() ? "-" : text;
}

std::string columnSize(const jet::Column& c) {
    if (c.type == jet::ColumnType::Text)
        return std::to_string(c.maxCharacters());
    if (c.type == jet::ColumnType::Numeric)
        return std::to_string(c.precision) + "," + std::to_string(c.scale);
    if (c.isLongValue())
        return "-";
    return std::to_string(c.length);
}

jet::Status cmdSchema(const Args& args) {
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(args[0], db));
    JET_ASSIGN(std::u16string tableName, tool::decodeArgument(args[1], "the table name"));
    std::shared_ptr<const jet::TableDef> def;
    JET_TRY(db->read([&]() -> jet::Status {
        JET_ASSIGN(def, db->table(tableName));
        return jet::Status::ok();
    }));
    Output out;
    std::string& o = out.buffer();
    for (const auto& c : def->columns)
        o += "column\t" + jet::toUtf8(c.name) + "\t" + jet::columnTypeName(c.type) + "\t" +
             columnSize(c) + "\t" + columnFlags(*def, c) + "\n";
    // Indexes by their number, whatever order the definition stores them in.
    std::vector<const jet::LogicalIndex*> indexes;
    for (const auto& logical : def->logicalIndexes)
        indexes.push_back(&logical);
    std::sort(indexes.begin(), indexes.end(),
              [](const auto* a, const auto* b) { return a->number < b->number; });
    for (const auto* index : indexes) {
        const jet::LogicalIndex& logical = *index;
        const auto& real = def->realIndexes[static_cast<std::size_t>(logical.realIndex)];
        std::string columns;
        for (const auto& ic : real.columns) {
            const jet::Column* c = def->columnByNumber(ic.columnNumber);
            columns += (columns.empty() ? "" : ",") + (c ? jet::toUtf8(c->name) : "?") +
                       (ic.ascending ? "" : " desc");
        }
        std::vector<std::string> flags;
        if (logical.primaryKey())
            flags.emplace_back("primary");
        if (real.unique() || logical.primaryKey())
            flags.emplace_back("unique");
        if (real.ignoreNulls())
            flags.emplace_back("ignore-nulls");
        if (logical.kind == jet::format::kLogicalIndexForeignKey)
            flags.emplace_back("foreign");
        std::string flagText;
        for (const auto& f : flags)
            flagText += (flagText.empty() ? "" : ",") + f;
        o += "index\t" + jet::toUtf8(logical.name) + "\t" + columns + "\t" +
             (flagText.empty() ? "-" : flagText) + "\n";
    }
    return jet::Status::ok();
}

// The export writes in pieces of this size: few writes, and memory that does not grow with the
// table.
constexpr std::size_t kExportChunk = 1 << 20;

jet::Status cmdExport(const Args& args) {
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(args[0], db));
    JET_ASSIGN(std::u16string tableName, tool::decodeArgument(args[1], "the table name"));
    tool::JsonBuffer out;
    auto flush = [&out] {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    };
    // From the first page to the last row: a Delete of several rows is seen whole or not at all.
    jet::Status status = db->read([&]() -> jet::Status {
        JET_ASSIGN(auto def, db->table(tableName));
        jet::TableReader reader(db->pager(), *def);
        JET_TRY(reader.start());
        tool::JsonTableWriter rows(def->columns);
        while (true) {
            JET_ASSIGN(bool more, reader.next());
            if (!more)
                break;
            JET_TRY(rows.append(out, reader));
            if (out.size() >= kExportChunk)
                flush();
        }
        return jet::Status::ok();
    });
    flush(); // the rows before a failure are printed, as they would be on a terminal
    return status;
}

jet::Result<std::int64_t> parseId(const std::string& text) {
    std::int64_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return jet::Status::badValue("'" + text + "' is not an ID (a whole number)");
    return id;
}

// The one row of `table` whose ID column holds `id`.
jet::Result<jet::format::RowPointer> rowById(jet::WriteContext& context, jet::TableDef& table,
                                             std::int64_t id) {
    const jet::Column* idColumn = table.column(u"ID");
    if (!idColumn)
        return jet::Status::notFound(table.displayName() + " has no column ID");
    JET_ASSIGN(auto rows, jet::findRowsByInteger(context.transaction(), table, *idColumn, id));
    if (rows.empty())
        return jet::Status::notFound(table.displayName() + " has no row with ID " +
                                     std::to_string(id));
    if (rows.size() > 1)
        return jet::Status::conflict(table.displayName() + " has several rows with ID " +
                                     std::to_string(id));
    return rows.front();
}

jet::Status cmdInsert(const Args& args) {
    JET_ASSIGN(std::u16string tableName, tool::decodeArgument(args[1], "the table name"));
    JET_ASSIGN(auto object, tool::parseJsonObject(args[2]));
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(args[0], db, jet::OpenMode::ReadWrite));
    std::optional<std::int64_t> newId;
    JET_TRY(db->write([&](jet::WriteContext& context) -> jet::Status {
        JET_ASSIGN(jet::TableDef * table, context.table(tableName));
        jet::TableWriter writer(context.transaction(), *table);
        JET_TRY(writer.checkWritable());
        JET_ASSIGN(jet::ColumnValues values, tool::toColumnValues(*table, object));
        JET_TRY(tool::checkSignInName(context.transaction(), *table, values, std::nullopt));
        JET_TRY(writer.insert(values, &newId));
        if (!newId)
            if (const jet::Column* id = table->column(u"ID"))
                if (auto it = values.find(id->number); it != values.end())
                    if (const auto* n = std::get_if<std::int64_t>(&it->second))
                        newId = *n;
        return jet::Status::ok();
    }));
    if (newId)
        std::printf("%lld\n", static_cast<long long>(*newId));
    return jet::Status::ok();
}

jet::Status cmdUpdate(const Args& args) {
    JET_ASSIGN(std::u16string tableName, tool::decodeArgument(args[1], "the table name"));
    JET_ASSIGN(std::int64_t id, parseId(args[2]));
    JET_ASSIGN(auto object, tool::parseJsonObject(args[3]));
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(args[0], db, jet::OpenMode::ReadWrite));
    return db->write([&](jet::WriteContext& context) -> jet::Status {
        JET_ASSIGN(jet::TableDef * table, context.table(tableName));
        jet::TableWriter writer(context.transaction(), *table);
        JET_TRY(writer.checkWritable());
        JET_ASSIGN(jet::ColumnValues values, tool::toColumnValues(*table, object));
        JET_ASSIGN(auto where, rowById(context, *table, id));
        JET_TRY(tool::checkSignInName(context.transaction(), *table, values, id));
        return writer.update(where, values);
    });
}

jet::Status cmdDelete(const Args& args) {
    JET_ASSIGN(std::u16string tableName, tool::decodeArgument(args[1], "the table name"));
    JET_ASSIGN(std::int64_t id, parseId(args[2]));
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(args[0], db, jet::OpenMode::ReadWrite));
    return db->write([&](jet::WriteContext& context) -> jet::Status {
        JET_ASSIGN(jet::TableDef * table, context.table(tableName));
        jet::TableWriter writer(context.transaction(), *table);
        JET_TRY(writer.checkWritable());
        JET_ASSIGN(auto where, rowById(context, *table, id));
        return writer.remove(where);
    });
}

// Prints "OK", or each problem on a line of its own; problems make the exit code 1.
int checkExitCode = 0;

// Lines starting "info:" after the verdict: employees whose password older copies of the program
// can still read off the share. That is the office's choice while it runs older copies, not
// damage, so it leaves the exit code alone.
void appendPasswordInformation(jet::Database& db, std::string& out) {
    auto overview = tavorin::passwords::overview(db);
    if (!overview) {
        // A Jet file that is no office file has no employees to speak of.
        if (overview.status().kind() != jet::Status::Kind::NotFound) {
            out += "passwords: " + overview.status().message() + "\n";
            checkExitCode = 1;
        }
        return;
    }
    if (!overview->state.tableExists)
        out += "info: the file has no table Kennwoerter yet\n";
    for (const auto& employee : overview->onlyOldDigest)
        out += "info: only the old password digest: " + jet::toUtf8(employee.userId) + " (ID " +
               std::to_string(employee.id) + ")\n";
}

jet::Status cmdCheck(const Args& args) {
    std::unique_ptr<jet::Database> db;
    Output out;
    if (jet::Status opened = openDatabase(args[0], db); !opened) {
        // A journal that could not be undone is a finding, not a failure to check.
        if (!jet::journal::isRefusedJournal(opened))
            return opened;
        out.buffer() += "journal not rolled back: " + opened.message() + "\n";
        checkExitCode = 1;
        return jet::Status::ok();
    }
    jet::CheckReport report;
    JET_TRY(db->read([&]() -> jet::Status {
        JET_ASSIGN(report, jet::checkDatabase(*db));
        return jet::Status::ok();
    }));
    if (report.ok()) {
        out.buffer() += "OK\n";
        appendPasswordInformation(*db, out.buffer());
    } else {
        for (const auto& problem : report.problems)
            out.buffer() += problem + "\n";
        checkExitCode = 1;
    }
    return jet::Status::ok();
}

// Reads one line from standard input; on a terminal it asks for it and does not echo it.
std::string readPassword(const std::string& userId) {
    std::string line;
#ifdef _WIN32
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    bool console = GetConsoleMode(input, &mode);
    if (console) {
        std::fprintf(stderr, "Passwort für %s: ", userId.c_str());
        SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    std::getline(std::cin, line);
    if (console) {
        SetConsoleMode(input, mode);
        std::fprintf(stderr, "\n");
    }
#else
    termios saved{};
    bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        std::fprintf(stderr, "Passwort für %s: ", userId.c_str());
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
#endif
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

jet::Status cmdCreate(const Args& args) {
    const std::string& path = args[0];
    if (args.size() == 2 && args[1] == "--demo") {
        JET_ASSIGN(auto accounts, tool::createDemoOffice(path, tool::localNow()));
        Output out;
        out.buffer() += "Demo database created: " + path + "\n";
        out.buffer() += "Sign-in names and passwords:\n";
        for (const auto& a : accounts)
            out.buffer() += "  " + a.userId + " / " + a.password + "  " + a.name +
                            (a.rights.empty() ? "" : "  (" + a.rights + ")") + "\n";
        return jet::Status::ok();
    }
    if (args.size() == 3 && args[1] == "--admin") {
        JET_ASSIGN(std::u16string userId, tool::decodeArgument(args[2], "the sign-in name"));
        std::string password = readPassword(args[2]);
        JET_ASSIGN(std::u16string secret, tool::decodeArgument(password, "the password"));
        return tool::createOfficeFile(path, userId, secret, tool::localNow());
    }
    return jet::Status::badValue("create needs --admin USERID or --demo");
}

// The employee that signs in with `userId`: the sign-in's own statement finds him, so letter case
// counts as little here as there, and of several rows the first is taken.
jet::Result<std::int32_t> employeeBySignInName(jet::Database& db, const std::string& userId) {
    const std::u16string statement =
        u"Select * From Mitarbeiter where userid=" + sql::quoteSqlText(jet::fromUtf8(userId));
    JET_ASSIGN(tavorin::db::SelectResult result, tavorin::db::runSelect(db, statement));
    const jet::Column* id = result.table->column(u"ID");
    if (!id)
        return jet::Status::notFound(result.table->displayName() + " has no column ID");
    for (const auto& row : result.rows)
        for (std::size_t i = 0; i < result.table->columns.size(); ++i)
            if (result.table->columns[i].number == id->number)
                if (const auto* n = std::get_if<std::int64_t>(&row.values[i]))
                    return static_cast<std::int32_t>(*n);
    return jet::Status::notFound("no employee signs in as '" + userId + "'");
}

jet::Status cmdPasswd(const Args& args) {
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(args[0], db, jet::OpenMode::ReadWrite));
    JET_ASSIGN(std::int32_t id, employeeBySignInName(*db, args[1]));
    const std::string password = readPassword(args[1]);
    // The sign-in refuses an empty password, so it would lock the employee out.
    if (password.empty())
        return jet::Status::badValue("the password must not be empty");
    return tavorin::passwords::setPassword(*db, id, jet::fromUtf8(password), tool::localNow());
}

struct Command {
    const char* name;
    std::size_t arguments;
    std::size_t maxArguments;
    std::function<jet::Status(const Args&)> run;
};

} // namespace

int main(int argc, char** argv) {
    const Command commands[] = {
        // name, fewest and most arguments, handler
        {"tables", 1, 1, cmdTables},   {"schema", 2, 2, cmdSchema}, {"export", 2, 2, cmdExport},
        {"insert", 3, 3, cmdInsert},   {"update", 4, 4, cmdUpdate}, {"delete", 3, 3, cmdDelete},
        {"check", 1, 1, cmdCheck},     {"create", 2, 3, cmdCreate}, {"query", 2, 2, tool::cmdQuery},
        {"exec", 2, 2, tool::cmdExec}, {"passwd", 2, 2, cmdPasswd},
    };
    tool::useUtf8Output();
    const std::vector<std::string> arguments = tool::utf8Arguments(argc, argv);
    if (arguments.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    std::string name = arguments[0];
    if (name == "--version" && arguments.size() == 1) {
        std::printf("tavorin-db %s\n", TAVORIN_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    Args args(arguments.begin() + 1, arguments.end());
    for (const auto& command : commands) {
        if (name != command.name)
            continue;
        if (args.size() < command.arguments || args.size() > command.maxArguments) {
            std::fputs(kUsage, stderr);
            return 1;
        }
        jet::Status status = command.run(args);
        if (std::fflush(stdout) != 0)
            return fail("cannot write the output");
        if (status.kind() == jet::Status::Kind::InUse)
            return fail(tavorin::db::messages::databaseOpenInJetProgram(status.subject()));
        if (!status)
            return fail(status.message());
        return checkExitCode;
    }
    return fail("unknown command '" + name + "' (see 'tavorin-db' for the commands)");
}
