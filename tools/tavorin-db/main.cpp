// tavorin-db: the command-line tool for the office's database: its file, or its database on a
// PostgreSQL server.

#include "auth/password_store.h"
#include "db/jet/check.h"
#include "db/jet/database.h"
#include "db/jet/journal.h"
#include "db/jet/table_writer.h"
#include "db/open_elsewhere.h"
#include "db/query/json_output.h"
#include "db/query/statement_executor.h"
#include "db/sql/quote.h"
#include "db/store/store.h"
#include "tavorin_version.h"
#include "tools/tavorin-db/command_line.h"
#include "tools/tavorin-db/json_input.h"
#include "tools/tavorin-db/office_file.h"
#include "tools/tavorin-db/office_rules.h"
#include "tools/tavorin-db/query_commands.h"
#ifdef TAVORIN_WITH_POSTGRESQL
#include "tools/tavorin-db/server_checks.h"
#endif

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

// Printed when no command is given or the number of arguments is wrong. What is really accepted
// stands in the table in main, so the two have to change together.
const char kUsage[] =
    "usage:\n"
    "  tavorin-db --version\n"
    "  tavorin-db tables DB\n"
    "  tavorin-db schema DB TABLE\n"
    "  tavorin-db export DB TABLE\n"
    "  tavorin-db insert DB TABLE JSON\n"
    "  tavorin-db update DB TABLE ID JSON\n"
    "  tavorin-db delete DB TABLE ID\n"
    "  tavorin-db query DB SQL\n"
    "  tavorin-db query DB -   (one statement a line from standard input)\n"
    "  tavorin-db exec DB SQL\n"
    "  tavorin-db check DB\n"
    "  tavorin-db passwd DB USERID           (password read from standard input)\n"
    "  tavorin-db create DB --admin USERID   (password read from standard input)\n"
    "  tavorin-db create DB --demo\n"
    "  tavorin-db migrate FILE URI           (the file's rows into an empty database)\n"
    "DB is an office file (Tavdata.mdb) or a PostgreSQL URI (postgresql://host[:port]/dbname);\n"
    "the server's password belongs in ~/.pgpass or PGPASSWORD, not in the URI.\n";

struct Failure {
    std::string message;
};

// Returns the exit code as well, so that main can end with "return fail(...)".
int fail(const std::string& message) {
    std::string line = "tavorin-db: " + message;
    // One line, whatever the message holds.
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

// Collects a command's output and writes it in larger pieces. The destructor writes the rest, so a
// command that returns early through an error still prints what it had, and it does so before main
// flushes stdout and tests for write errors.
class Output {
public:
    ~Output() { flush(); }
    std::string& buffer() { return buffer_; }
    void maybeFlush() {
        // Past 64 KiB the buffer goes out, so a long export does not pile up in memory.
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

namespace store = tavorin::store;
using tool::Access;

// Hands the database back through db, so that callers can use JET_TRY on the plain Status. On
// failure db is left as it was.
jet::Status openDatabase(const std::string& path, std::unique_ptr<jet::Database>& db,
                         jet::OpenMode mode = jet::OpenMode::ReadOnly) {
    auto opened = jet::Database::open(path, mode);
    if (!opened)
        return opened.status();
    db = std::move(opened).value();
    return jet::Status::ok();
}

jet::Status read(store::Store& office, const store::SessionBody& body) {
    return office.read(body, jet::kDefaultLockTimeout);
}

jet::Status write(store::Store& office, const store::SessionBody& body) {
    return office.write(body, jet::kDefaultLockTimeout);
}

// Every read runs inside one read snapshot: no other program's write is seen half done.
jet::Status cmdTables(const Args& args) {
    // The JET_ASSIGN inside the lambda returns from the lambda, not from the command; read then
    // passes that status on. The names are printed when out goes out of scope.
    JET_ASSIGN(auto office, tool::openStore(args[0], Access::Read));
    Output out;
    return read(*office, [&](store::Session& session) -> jet::Status {
        JET_ASSIGN(auto names, session.tables());
        for (const auto& name : names)
            out.buffer() += jet::toUtf8(name) + "\n";
        return jet::Status::ok();
    });
}

std::string columnFlags(const jet::TableDef& def, const jet::Column& c) {
    std::vector<std::string> flags;
    if (c.autoNumber() || c.guidAutoNumber())
        flags.emplace_back("autonumber");
    // The column has no flag of its own consulted here; the indexes decide. It is required if it
    // belongs to an index that is required or has flag bit 0x08 set, or to the primary key.
    bool required = false;
    for (const auto& index : def.realIndexes)
        for (const auto& ic : index.columns)
            if (ic.columnNumber == c.number && (index.required() || index.flags & 0x08))
                required = true;
    // A logical index holds no columns itself; realIndex is the position of the real index that
    // does.
    for (const auto& logical : def.logicalIndexes)
        if (logical.primaryKey())
            for (const auto& ic :
                 def.realIndexes[static_cast<std::size_t>(logical.realIndex)].columns)
                if (ic.columnNumber == c.number)
                    required = true;
    // Boolean columns are not listed as nullable, whatever the indexes say.
    if (!required && c.type != jet::ColumnType::Boolean)
        flags.emplace_back("nullable");
    if (c.type == jet::ColumnType::Text && c.compressedText())
        flags.emplace_back("compressed");
    if (c.fixed() && c.type == jet::ColumnType::Text)
        flags.emplace_back("fixed-length");
    // Joined with commas, as in "nullable,compressed". An empty list becomes "-", so the
    // tab-separated field is never blank.
    std::string text;
    for (const auto& f : flags)
        text += (text.empty() ? "" : ",") + f;
    return text.empty() ? "-" : text;
}

// The unit depends on the type: characters for Text, "precision,scale" for Numeric, "-" for long
// values, and the stored length for the rest.
std::string columnSize(const jet::Column& c) {
    if (c.type == jet::ColumnType::Text)
        return std::to_string(c.maxCharacters());
    if (c.type == jet::ColumnType::Numeric)
        return std::to_string(c.precision) + "," + std::to_string(c.scale);
    if (c.isLongValue())
        return "-";
    return std::to_string(c.length);
}

// Prints one tab-separated line for each column, then one for each index.
jet::Status cmdSchema(const Args& args) {
    JET_ASSIGN(std::u16string tableName, tool::decodeArgument(args[1], "the table name"));
    JET_ASSIGN(auto office, tool::openStore(args[0], Access::Read));
    std::shared_ptr<const jet::TableDef> def;
    JET_TRY(read(*office, [&](store::Session& session) -> jet::Status {
        // The shared pointer keeps the definition alive after the read ends, so the text is put
        // together without holding the read open.
        JET_ASSIGN(def, session.table(tableName));
        return jet::Status::ok();
    }));
    Output out;
    std::string& o = out.buffer();
    for (const auto& c : def->columns)
        o += "column\t" + jet::toUtf8(c.name) + "\t" + jet::columnTypeName(c.type) + "\t" +
             columnSize(c) + "\t" + columnFlags(*def, c) + "\n";
    // Indexes by their number, whatever order the definition stores them in.
    std::vector<const jet::LogicalIndex*> indexes;
    // Pointers are sorted because the definition is const. They point into def->logicalIndexes and
    // stay valid as long as def is held.
    for (const auto& logical : def->logicalIndexes)
        indexes.push_back(&logical);
    std::sort(indexes.begin(), indexes.end(),
              [](const auto* a, const auto* b) { return a->number < b->number; });
    for (const auto* index : indexes) {
        const jet::LogicalIndex& logical = *index;
        const auto& real = def->realIndexes[static_cast<std::size_t>(logical.realIndex)];
        std::string columns;
        for (const auto& ic : real.columns) {
            // An index may name a column number the definition does not have; a "?" then stands in
            // its place instead of a null being followed.
            const jet::Column* c = def->columnByNumber(ic.columnNumber);
            columns += (columns.empty() ? "" : ",") + (c ? jet::toUtf8(c->name) : "?") +
                       (ic.ascending ? "" : " desc");
        }
        std::vector<std::string> flags;
        if (logical.primaryKey())
            flags.emplace_back("primary");
        // A primary key is listed as unique even if its real index does not carry that flag.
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

// A file's rows straight from the engine's table reader into JSON, the fastest way through a
// whole table.
jet::Status exportFile(const std::string& path, const std::u16string& tableName) {
    std::unique_ptr<jet::Database> db;
    JET_TRY(openDatabase(path, db));
    tool::JsonBuffer out;
    auto flush = [&out] {
        // An empty buffer may have no storage at all; fwrite wants a real one even for nothing.
        if (out.size() == 0)
            return;
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    };
    // From the first page to the last row: a Delete of several rows is seen whole or not at all.
    jet::Status status = db->read([&]() -> jet::Status {
        JET_ASSIGN(auto def, db->table(tableName));
        jet::TableReader reader(db->pager(), *def);
        JET_TRY(reader.start());
        tool::JsonTableWriter rows(def->columns);
        // Rows are appended until the reader has no more. The size is tested after each row, so
        // the buffer holds at most a chunk and the part of one row that runs over it.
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

// Two ways to the same kind of output: a file goes through the engine's table reader in
// exportFile, a server through a select whose rows arrive one at a time. The table name is decoded
// first, so a bad one fails before anything is opened.
jet::Status cmdExport(const Args& args) {
    JET_ASSIGN(std::u16string tableName, tool::decodeArgument(args[1], "the table name"));
    if (!store::isServerLocation(args[0]))
        return exportFile(args[0], tableName);
    Output out;
    // From the first row to the last in one snapshot: a Delete of several rows is seen whole or
    // not at all.
    JET_ASSIGN(auto office, tool::openStore(args[0], Access::Read));
    // No condition is set, so the select covers the whole table.
    sql::Statement everything;
    everything.table = tableName;
    // The columns are known only once the first row arrives with its definition, so the writer is
    // made then. A table without rows prints nothing.
    std::optional<tool::JsonRowWriter> rows;
    return read(*office, [&](store::Session& session) -> jet::Status {
        return session.select(everything, [&](const jet::TableDef& def, store::Row&& values) {
            if (!rows)
                rows.emplace(def.columns);
            rows->append(out.buffer(), values);
            out.maybeFlush();
            return jet::Status::ok();
        });
    });
}

// The whole text must be the number. "12a" is refused because the parse stops after 12, and a
// leading blank or plus because from_chars takes neither.
jet::Result<std::int64_t> parseId(const std::string& text) {
    std::int64_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return jet::Status::badValue("'" + text + "' is not an ID (a whole number)");
    return id;
}

// The rows of `table` whose ID column holds `id`, as a Delete statement names them.
jet::Result<sql::Statement> rowsWithId(const jet::TableDef& table, std::int64_t id) {
    const jet::Column* idColumn = table.column(u"ID");
    if (!idColumn)
        return jet::Status::notFound(table.displayName() + " has no column ID");
    sql::Statement rows;
    rows.kind = sql::Statement::Kind::Delete;
    rows.table = table.name;
    sql::Condition condition;
    // The name comes from the definition, not from the literal u"ID", so the statement spells it
    // as the table does.
    condition.column = idColumn->name;
    condition.literals.push_back(id);
    rows.where = std::move(condition);
    return rows;
}

// Checks that exactly one row of `table` has `id`.
jet::Status checkOneRow(store::Session& session, const jet::TableDef& table,
                        const sql::Statement& rows, std::int64_t id) {
    // Selects with the very condition the change will use, so it counts the rows that update or
    // remove would touch. It has to run in the same session as the change, or the rows could
    // differ by then.
    sql::Statement select = rows;
    select.kind = sql::Statement::Kind::Select;
    std::size_t count = 0;
    JET_TRY(session.select(select, [&](const jet::TableDef&, store::Row&&) {
        ++count;
        return jet::Status::ok();
    }));
    // The two cases have separate messages. Several rows are refused because one ID given on the
    // command line is meant to change one row.
    if (count == 0)
        return jet::Status::notFound(table.displayName() + " has no row with ID " +
                                     std::to_string(id));
    if (count > 1)
        return jet::Status::conflict(table.displayName() + " has several rows with ID " +
                                     std::to_string(id));
    return jet::Status::ok();
}

// The engine's catalog and rights tables are its alone: one changed row there can make the whole
// file unreadable. Refused before anything else is looked at.
jet::Status checkWritable(const store::Store& office, const jet::TableDef& table) {
    // The rule is for files only; on a server the table's name is not tested here.
    if (office.kind() == store::Kind::JetFile && jet::isSystemTableName(table.name))
        return jet::Status::unsupported(table.displayName() +
                                        " is a system table; its rows cannot be inserted, "
                                        "changed or deleted");
    return jet::Status::ok();
}

// A number the database gives is never typed in, on either store.
jet::Status checkNoAutoNumber(const jet::TableDef& table, const jet::ColumnValues& values) {
    // A null for such a column passes, as it states no number of its own.
    for (const auto& [number, value] : values) {
        const jet::Column* column = table.columnByNumber(number);
        if (column && (column->autoNumber() || column->guidAutoNumber()) && !jet::isNull(value))
            return jet::Status::badValue(table.displayName() + ": column " +
                                         jet::toUtf8(column->name) +
                                         " is numbered by the database");
    }
    return jet::Status::ok();
}

// Goes from column numbers, which toColumnValues uses, to names, which the session's insert and
// update take. A number without a column is left out.
tavorin::db::NamedValues byName(const jet::TableDef& table, const jet::ColumnValues& values) {
    tavorin::db::NamedValues named;
    for (const auto& [number, value] : values)
        if (const jet::Column* column = table.columnByNumber(number))
            named.emplace_back(column->name, value);
    return named;
}

jet::Status cmdInsert(const Args& args) {
    JET_ASSIGN(std::u16string tableName, tool::decodeArgument(args[1], "the table name"));
    // The JSON is parsed before the store is opened for writing, so malformed input fails without
    // opening it. Converting to column values has to wait for the table's definition inside the
    // write.
    JET_ASSIGN(auto object, tool::parseJsonObject(args[2]));
    JET_ASSIGN(auto office, tool::openStore(args[0], Access::Write));
    std::int64_t newId = 0;
    JET_TRY(write(*office, [&](store::Session& session) -> jet::Status {
        JET_ASSIGN(auto table, session.table(tableName));
        // These checks come before the insert, and each returns from the lambda at its first
        // error, so a refused row never reaches session.insert.
        JET_TRY(checkWritable(*office, *table));
        JET_ASSIGN(jet::ColumnValues values, tool::toColumnValues(*table, object));
        JET_TRY(checkNoAutoNumber(*table, values));
        JET_TRY(tool::checkSignInName(session, *table, values, std::nullopt));
        JET_ASSIGN(newId, session.insert(table->name, byName(*table, values)));
        // Zero means the insert reported no number of its own. The ID given in the object then
        // serves instead: with {"ID": 7} the command prints 7. Integer columns arrive as
        // std::int64_t from convert, which is the type looked for here.
        if (newId == 0)
            if (const jet::Column* id = table->column(u"ID"))
                if (auto it = values.find(id->number); it != values.end())
                    if (const auto* n = std::get_if<std::int64_t>(&it->second))
                        newId = *n;
        return jet::Status::ok();
    }));
    // Printed after write has returned without an error, so a script reading the number does not
    // get one for a write that failed. Without an ID nothing is printed.
    if (newId != 0)
        std::printf("%lld\n", static_cast<long long>(newId));
    return jet::Status::ok();
}

jet::Status cmdUpdate(const Args& args) {
    JET_ASSIGN(std::u16string tableName, tool::decodeArgument(args[1], "the table name"));
    JET_ASSIGN(std::int64_t id, parseId(args[2]));
    JET_ASSIGN(auto object, tool::parseJsonObject(args[3]));
    JET_ASSIGN(auto office, tool::openStore(args[0], Access::Write));
    // Everything from the lookup to the change runs in one write, so the row that was counted is
    // the row that is changed.
    return write(*office, [&](store::Session& session) -> jet::Status {
        JET_ASSIGN(auto table, session.table(tableName));
        JET_TRY(checkWritable(*office, *table));
        JET_ASSIGN(jet::ColumnValues values, tool::toColumnValues(*table, object));
        JET_ASSIGN(sql::Statement rows, rowsWithId(*table, id));
        JET_TRY(checkOneRow(session, *table, rows, id));
        // The row exists already, so its ID goes along; cmdInsert has none to give and passes
        // nullopt.
        JET_TRY(tool::checkSignInName(session, *table, values, id));
        return session.update(rows, byName(*table, values)).status();
    });
}

jet::Status cmdDelete(const Args& args) {
    JET_ASSIGN(std::u16string tableName, tool::decodeArgument(args[1], "the table name"));
    JET_ASSIGN(std::int64_t id, parseId(args[2]));
    JET_ASSIGN(auto office, tool::openStore(args[0], Access::Write));
    return write(*office, [&](store::Session& session) -> jet::Status {
        JET_ASSIGN(auto table, session.table(tableName));
        JET_TRY(checkWritable(*office, *table));
        // rowsWithId already builds a Delete statement, so it goes to remove as it is; checkOneRow
        // changes the kind only on its own copy.
        JET_ASSIGN(sql::Statement rows, rowsWithId(*table, id));
        JET_TRY(checkOneRow(session, *table, rows, id));
        return session.remove(rows).status();
    });
}

// Prints "OK", or each problem on a line of its own; problems make the exit code 1.
int checkExitCode = 0;

// Lines starting "info:" after the verdict: employees whose password older copies of the program
// can still read off the share. That is the office's choice while it runs older copies, not
// damage, so it leaves the exit code alone.
void appendPasswordInformation(store::Store& office, std::string& out) {
    auto overview = tavorin::passwords::overview(office);
    if (!overview) {
        // A file or database that holds no office has no employees to speak of.
        if (overview.status().kind() != jet::Status::Kind::NotFound) {
            // Any other failure to read the passwords is a finding: it adds a line after the
            // verdict and sets the exit code.
            out += "passwords: " + overview.status().message() + "\n";
            checkExitCode = 1;
        }
        return;
    }
    if (!overview->state.tableExists)
        out += std::string("info: the ") +
               (office.kind() == store::Kind::JetFile ? "file" : "database") +
               " has no table Kennwoerter yet\n";
    for (const auto& employee : overview->onlyOldDigest)
        out += "info: only the old password digest: " + jet::toUtf8(employee.userId) + " (ID " +
               std::to_string(employee.id) + ")\n";
}

// On a server: the schema as the program needs it; the server keeps its own files sound.
jet::Status checkServer(const std::string& uri, Output& out) {
#ifdef TAVORIN_WITH_POSTGRESQL
    JET_ASSIGN(auto office, tool::openStore(uri, Access::Read));
    JET_ASSIGN(const std::vector<std::string> problems, tool::serverProblems(*office, uri));
    // The password lines follow only a sound verdict; with problems found, just those are listed.
    if (problems.empty()) {
        out.buffer() += "OK\n";
        appendPasswordInformation(*office, out.buffer());
        return jet::Status::ok();
    }
    for (const auto& problem : problems)
        out.buffer() += problem + "\n";
    checkExitCode = 1;
    return jet::Status::ok();
#else
    (void)out;
    // This build has no schema checks for a server, so the result of trying to open the location
    // is the answer.
    return tool::openStore(uri, Access::Read).status();
#endif
}

jet::Status cmdCheck(const Args& args) {
    Output out;
    if (store::isServerLocation(args[0]))
        return checkServer(args[0], out);
    std::unique_ptr<jet::Database> db;
    // The condition is inverted: the block runs when opening failed. A refused journal is reported
    // on stdout with exit code 1, any other failure goes back to main as an error.
    if (jet::Status opened = openDatabase(args[0], db); !opened) {
        // A journal that could not be undone is a finding, not a failure to check.
        if (!jet::journal::isRefusedJournal(opened))
            return opened;
        out.buffer() += "journal not rolled back: " + opened.message() + "\n";
        checkExitCode = 1;
        return jet::Status::ok();
    }
    jet::CheckReport report;
    // The whole check runs inside one read, so it judges a single state of the file. The report is
    // copied out for printing afterwards.
    JET_TRY(db->read([&]() -> jet::Status {
        JET_ASSIGN(report, jet::checkDatabase(*db));
        return jet::Status::ok();
    }));
    if (report.ok()) {
        out.buffer() += "OK\n";
        // Puts a store on the database that is already open instead of opening the file again. The
        // temporary store lives until the call is over.
        appendPasswordInformation(*store::jetStoreOn(*db), out.buffer());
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
    // GetConsoleMode fails when the input is a pipe or a file, so there the line is read without a
    // prompt and no mode is changed.
    bool console = GetConsoleMode(input, &mode);
    if (console) {
        std::fprintf(stderr, "Passwort für %s: ", userId.c_str());
        // Takes away just the echo bit; the saved mode is put back after the line is read. The
        // prompt goes to stderr, which keeps it out of redirected output.
        SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    std::getline(std::cin, line);
    if (console) {
        SetConsoleMode(input, mode);
        // The Enter key was not echoed either, so the line is ended here.
        std::fprintf(stderr, "\n");
    }
#else
    termios saved{};
    // The settings must have been read before any are changed; otherwise there would be nothing to
    // restore, so in that case the line is read as if from a pipe.
    bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        std::fprintf(stderr, "Passwort für %s: ", userId.c_str());
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::getline(std::cin, line);
    if (terminal) {
        // Without this the user's shell would go on without echo after the program ends.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
#endif
    // Piped text with Windows line ends leaves a carriage return that getline does not remove; it
    // would otherwise become part of the password. At the end of input the result is an empty
    // string.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Two forms, told apart by count and option together: --demo takes no further argument and --admin
// takes one. Each then goes one way for a server and another for a file.
jet::Status cmdCreate(const Args& args) {
    const std::string& location = args[0];
    const bool server = store::isServerLocation(location);
    if (args.size() == 2 && args[1] == "--demo") {
        std::vector<tool::DemoAccount> accounts;
        std::string where = location;
        if (server) {
            JET_ASSIGN(auto office, store::open(location));
            where = office->location(); // without a password
            JET_ASSIGN(accounts, tool::createDemoOffice(*office, tool::localNow()));
        } else {
            JET_ASSIGN(accounts, tool::createDemoOffice(location, tool::localNow()));
        }
        Output out;
        out.buffer() += "Demo database created: " + where + "\n";
        out.buffer() += "Sign-in names and passwords:\n";
        for (const auto& a : accounts)
            out.buffer() += "  " + a.userId + " / " + a.password + "  " + a.name +
                            (a.rights.empty() ? "" : "  (" + a.rights + ")") + "\n";
        return jet::Status::ok();
    }
    if (args.size() == 3 && args[1] == "--admin") {
        JET_ASSIGN(std::u16string userId, tool::decodeArgument(args[2], "the sign-in name"));
        // A server that cannot be reached is told before the password is asked for.
        std::unique_ptr<store::Store> office;
        // For a file, office stays null, and that is what selects createOfficeFile below.
        if (server) {
            JET_ASSIGN(office, store::open(location));
        }
        std::string password = readPassword(args[2]);
        JET_ASSIGN(std::u16string secret, tool::decodeArgument(password, "the password"));
        if (office)
            return tool::createOffice(*office, userId, secret, tool::localNow());
        return tool::createOfficeFile(location, userId, secret, tool::localNow());
    }
    // Also reached when the option and the count do not match, as with --admin without a name.
    return jet::Status::badValue("create needs --admin USERID or --demo");
}

// The employee that signs in with `userId`: the sign-in's own statement finds him, so letter case
// counts as little here as there, and of several rows the first is taken.
jet::Result<std::int32_t> employeeBySignInName(store::Store& office, const std::string& userId) {
    // The name goes into the SQL through quoteSqlText, so an apostrophe in it stays part of the
    // text instead of ending it. Any statement other than a Select is not asked for here.
    JET_ASSIGN(const sql::Statement statement,
               tavorin::db::prepareStatement(u"Select * From Mitarbeiter where userid=" +
                                                 sql::quoteSqlText(jet::fromUtf8(userId)),
                                             sql::Statement::Kind::Select));
    JET_ASSIGN(const store::Selected result, store::selectAll(office, statement));
    const jet::Column* id = result.table->column(u"ID");
    if (!id)
        return jet::Status::notFound(result.table->displayName() + " has no column ID");
    // The distance from the first column is the position of ID, and a row's values are read at the
    // same position: if ID is the third column, at is 2.
    const auto at = static_cast<std::size_t>(id - result.table->columns.data());
    // Returns the first row whose ID holds an integer; rows with another value there are passed
    // over.
    for (const auto& row : result.rows)
        if (const auto* n = std::get_if<std::int64_t>(&row[at]))
            return static_cast<std::int32_t>(*n);
    return jet::Status::notFound("no employee signs in as '" + userId + "'");
}

jet::Status cmdPasswd(const Args& args) {
    JET_ASSIGN(auto office, tool::openStore(args[0], Access::Write));
    // The employee is looked up before the password is read, so an unknown name is reported
    // without asking for one.
    JET_ASSIGN(std::int32_t id, employeeBySignInName(*office, args[1]));
    const std::string password = readPassword(args[1]);
    // The sign-in refuses an empty password, so it would lock the employee out.
    if (password.empty())
        return jet::Status::badValue("the password must not be empty");
    return tavorin::passwords::setPassword(*office, id, jet::fromUtf8(password), tool::localNow());
}

// tavorin-db migrate FILE URI: every row of every user table of the file into a database that
// holds none of the office's tables, keeping the IDs, in one transaction, under one read snapshot
// of the file; then the counts per table.
jet::Status cmdMigrate(const Args& args) {
    // Both directions are checked before anything is opened, so swapped arguments get a message
    // that says which is which.
    const std::string& file = args[0];
    const std::string& uri = args[1];
    if (store::isServerLocation(file))
        return jet::Status::badValue("migrate copies an office file: the first argument is the "
                                     "file, the second the server's URI");
    if (!store::isServerLocation(uri))
        return jet::Status::badValue("migrate copies into a PostgreSQL database: the second "
                                     "argument is its URI (postgresql://host/dbname)");
    std::unique_ptr<jet::Database> db;
    // Opened with the default mode, read-only: the file is the source.
    JET_TRY(openDatabase(file, db));
    JET_ASSIGN(auto target, store::open(uri));
    JET_ASSIGN(const std::vector<tool::CopiedTable> copied,
               tool::migrateOffice(*db, *target, tool::localNow()));
    Output out;
    std::size_t total = 0;
    // One line for each copied table with its row count, then the totals over the same list.
    for (const auto& table : copied) {
        out.buffer() += jet::toUtf8(table.name) + "\t" + std::to_string(table.rows) + "\n";
        total += table.rows;
    }
    out.buffer() += "Migrated " + std::to_string(total) + " rows in " +
                    std::to_string(copied.size()) + " tables to " + target->location() + "\n";
    return jet::Status::ok();
}

// One row of the command table: the handler runs only if the number of arguments after the command
// name lies between the two limits, both included.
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
        {"exec", 2, 2, tool::cmdExec}, {"passwd", 2, 2, cmdPasswd}, {"migrate", 2, 2, cmdMigrate},
    };
    // Comes before anything is printed, the usage text included.
    tool::useUtf8Output();
    // The program's own name is not in this list: element 0 is the command.
    const std::vector<std::string> arguments = tool::utf8Arguments(argc, argv);
    if (arguments.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    std::string name = arguments[0];
    if (name == "--version" && arguments.size() == 1) {
        std::printf("tavorin-db %s\n", TAVORIN_VERSION);
        // Flushed here to learn whether the text could be written, since a failure at exit would
        // go unnoticed.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // The command name is taken off, so in each handler args[0] is the first word after it, as a
    // rule the database.
    Args args(arguments.begin() + 1, arguments.end());
    for (const auto& command : commands) {
        if (name != command.name)
            continue;
        // The handlers index args without testing its size; this check is what makes that valid. A
        // new entry therefore needs limits that match what its handler reads.
        if (args.size() < command.arguments || args.size() > command.maxArguments) {
            std::fputs(kUsage, stderr);
            return 1;
        }
        jet::Status status = command.run(args);
        // The handler has returned, so its Output has already passed its rest to stdout, and a
        // full disk or closed pipe shows up here. It is tested before the status, so lost output
        // is an error even if the command itself succeeded.
        if (std::fflush(stdout) != 0)
            return fail("cannot write the output");
        // Handled ahead of the general case because the message is built from the status's
        // subject, not its own text.
        if (status.kind() == jet::Status::Kind::InUse)
            return fail(tavorin::db::messages::databaseOpenInJetProgram(status.subject()));
        if (!status)
            return fail(status.message());
        // Zero unless the check command found something.
        return checkExitCode;
    }
    return fail("unknown command '" + name + "' (see 'tavorin-db' for the commands)");
}
