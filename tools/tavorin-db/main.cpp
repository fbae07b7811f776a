// tavorin-db: the command-line tool for the office's database file.

#include "db/jet/check.h"
#include "db/jet/database.h"
#include "db/query/json_output.h"
#include "db/query/query_commands.h"
#include "tools/tavorin-db/json_input.h"
#include "tools/tavorin-db/office_file.h"
#include "tools/tavorin-db/command_line.h"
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

const char kUsage[] = "usage:\n"
                      "  tavorin-db tables FILE\n"
                      "  tavorin-db schema FILE TABLE\n"
                      "  tavorin-db export FILE TABLE\n"
                      "  tavorin-db insert FILE TABLE JSON\n"
                      "  tavorin-db update FILE TABLE ID JSON\n"
                      "  tavorin-db delete FILE TABLE ID\n"
                      "  tavorin-db query FILE SQL\n"
                      "  tavorin-db exec FILE SQL\n"
                      "  tavorin-db check FILE\n"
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

jet::Status cmdTables(const Args& args) {
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(args[0], db));
    JET_ASSIGN(auto names, db->userTables());
    Output out;
    for (const auto& name : names)
        out.buffer() += jet::toUtf8(name) + "\n";
    return jet::Status::ok();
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
    JET_ASSIGN(auto def, db->table(args[1]));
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

jet::Status cmdExport(const Args& args) {
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(args[0], db));
    JET_ASSIGN(auto def, db->table(args[1]));
    jet::TableReader reader(db->pager(), *def);
    JET_TRY(reader.start());
    Output out;
    while (true) {
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            break;
        JET_ASSIGN(auto values, reader.values());
        tool::appendJsonRow(out.buffer(), def->columns, values);
        out.maybeFlush();
    }
    return jet::Status::ok();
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
    JET_ASSIGN(auto object, tool::parseJsonObject(args[2]));
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(args[0], db, jet::OpenMode::ReadWrite));
    std::optional<std::int64_t> newId;
    JET_TRY(db->write([&](jet::WriteContext& context) -> jet::Status {
        JET_ASSIGN(jet::TableDef * table, context.table(jet::fromUtf8(args[1])));
        JET_ASSIGN(jet::ColumnValues values, tool::toColumnValues(*table, object));
        JET_TRY(tool::checkSignInName(context.transaction(), *table, values, std::nullopt));
        jet::TableWriter writer(context.transaction(), *table);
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
    JET_ASSIGN(std::int64_t id, parseId(args[2]));
    JET_ASSIGN(auto object, tool::parseJsonObject(args[3]));
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(args[0], db, jet::OpenMode::ReadWrite));
    return db->write([&](jet::WriteContext& context) -> jet::Status {
        JET_ASSIGN(jet::TableDef * table, context.table(jet::fromUtf8(args[1])));
        JET_ASSIGN(jet::ColumnValues values, tool::toColumnValues(*table, object));
        JET_ASSIGN(auto where, rowById(context, *table, id));
        JET_TRY(tool::checkSignInName(context.transaction(), *table, values, id));
        jet::TableWriter writer(context.transaction(), *table);
        return writer.update(where, values);
    });
}

jet::Status cmdDelete(const Args& args) {
    JET_ASSIGN(std::int64_t id, parseId(args[2]));
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(args[0], db, jet::OpenMode::ReadWrite));
    return db->write([&](jet::WriteContext& context) -> jet::Status {
        JET_ASSIGN(jet::TableDef * table, context.table(jet::fromUtf8(args[1])));
        JET_ASSIGN(auto where, rowById(context, *table, id));
        jet::TableWriter writer(context.transaction(), *table);
        return writer.remove(where);
    });
}

// Prints "OK", or each problem on a line of its own; problems make the exit code 1.
int checkExitCode = 0;

jet::Status cmdCheck(const Args& args) {
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(args[0], db));
    JET_ASSIGN(jet::CheckReport report, jet::checkDatabase(*db));
    Output out;
    if (report.ok()) {
        out.buffer() += "OK\n";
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
        std::string password = readPassword(args[2]);
        return tool::createOfficeFile(path, jet::fromUtf8(args[2]), jet::fromUtf8(password),
                                      tool::localNow());
    }
    return jet::Status::badValue("create needs --admin USERID or --demo");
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
        {"tables", 1, 1, cmdTables}, {"schema", 2, 2, cmdSchema}, {"export", 2, 2, cmdExport},
        {"insert", 3, 3, cmdInsert}, {"update", 4, 4, cmdUpdate}, {"delete", 3, 3, cmdDelete},
        {"check", 1, 1, cmdCheck},   {"create", 2, 3, cmdCreate}, {"query", 2, 2, tool::cmdQuery},
        {"exec", 2, 2, tool::cmdExec},
    };
    tool::useUtf8Output();
    const std::vector<std::string> arguments = tool::utf8Arguments(argc, argv);
    if (arguments.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    std::string name = arguments[0];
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
        if (!status)
            return fail(status.message());
        return checkExitCode;
    }
    return fail("unknown command '" + name + "' (see 'tavorin-db' for the commands)");
}
