// One workstation of the office in the test of Windows and Linux copies on one file; the same
// source is built for both systems. Standard C++ and the engine only.
//
//   office_writer write FILE NAME COUNT GOFILE
//       opens the file, prints "ready", waits until GOFILE exists (so that all copies start
//       together), then COUNT rounds of:
//       insert a message tagged NAME, every third round grow an earlier own row, every fifth
//       delete two earlier own rows in one transaction, and read the table under the read lock
//       checking that every own row acknowledged so far is there once. Prints "+ID" after each
//       committed insert and "-ID" after each committed delete.
//   office_writer hold FILE STOPFILE
//       takes the write lock, prints "held", keeps it until STOPFILE exists.
//   office_writer try FILE
//       opens the file and tries the write lock: exit 0 when taken, 3 when another program's
//       lock keeps it out.
#include "db/jet/database.h"
#include "db/jet/table_reader.h"
#include "db/jet/table_writer.h"
#include "db/jet/transaction.h"
#include "tests/support/grow_row.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace jet;

namespace {

constexpr auto kLockWait = std::chrono::milliseconds(30000);

void waitFor(const std::string& file) {
    while (!std::filesystem::exists(file))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int fail(const char* what, const Status& status) {
    std::fprintf(stderr, "%s: %s\n", what, status.message().c_str());
    return 1;
}

// Rows whose Nachricht starts with the tag, by ID: how often each is there.
Result<std::map<std::int64_t, int>> ownRows(Database& db, const std::u16string& tag) {
    std::map<std::int64_t, int> seen;
    Status status = db.read(
        [&]() -> Status {
            seen.clear();
            JET_ASSIGN(auto def, db.table(u"Nachrichten"));
            TableReader reader(db.pager(), *def);
            JET_TRY(reader.start());
            const Column& idColumn = *def->column(u"ID");
            const Column& textColumn = *def->column(u"Nachricht");
            while (true) {
                JET_ASSIGN(bool more, reader.next());
                if (!more)
                    return Status::ok();
                JET_ASSIGN(Value text, reader.value(textColumn));
                const auto* message = std::get_if<std::u16string>(&text);
                if (!message || message->rfind(tag, 0) != 0)
                    continue;
                JET_ASSIGN(Value id, reader.value(idColumn));
                ++seen[std::get<std::int64_t>(id)];
            }
        },
        kLockWait);
    if (!status)
        return status;
    return seen;
}

int write(const std::string& path, const std::string& name, int count, const std::string& go) {
    auto opened = Database::open(path, OpenMode::ReadWrite);
    if (!opened)
        return fail("open", opened.status());
    Database& db = **opened;
    const std::u16string tag = fromUtf8(name) + u" ";
    std::vector<std::int64_t> live;
    std::printf("ready\n");
    std::fflush(stdout);
    waitFor(go);
    for (int i = 0; i < count; ++i) {
        // A workstation, not a loop hammering the file: without a pause between rounds the
        // native copies, whose lock calls are quicker than Wine's, take every free moment of
        // the lock and the copies under Wine only get their turn once those are done.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::optional<std::int64_t> id;
        Status status = db.write(
            [&](WriteContext& context) -> Status {
                JET_ASSIGN(TableDef * def, context.table(u"Nachrichten"));
                TableWriter writer(context.transaction(), *def);
                ColumnValues values;
                values[def->column(u"MAID")->number] = std::int64_t{i};
                values[def->column(u"Nachricht")->number] =
                    tag + fromUtf8(std::to_string(i)) +
                    std::u16string(static_cast<std::size_t>(i % 5) * 40, u'x');
                return writer.insert(values, &id).status();
            },
            kLockWait);
        if (!status)
            return fail("insert", status);
        live.push_back(*id);
        std::printf("+%lld\n", static_cast<long long>(*id));
        std::fflush(stdout);

        if (i % 3 == 2) {
            // Grow an earlier own row so that it moves within or off its page.
            const std::int64_t target = live[live.size() / 2];
            status = testsupport::growMessage(db, target, tag + u"updated ", kLockWait);
            if (!status)
                return fail("update", status);
        }
        if (i % 5 == 4 && live.size() >= 3) {
            // Two rows in one transaction: both go or neither.
            const std::vector<std::int64_t> doomed{live[0], live[1]};
            status = db.write(
                [&](WriteContext& context) -> Status {
                    JET_ASSIGN(TableDef * def, context.table(u"Nachrichten"));
                    TableWriter writer(context.transaction(), *def);
                    for (std::int64_t target : doomed) {
                        JET_ASSIGN(auto rows, findRowsByInteger(context.transaction(), *def,
                                                                *def->column(u"ID"), target));
                        if (rows.size() != 1)
                            return Status::notFound("lost row " + std::to_string(target));
                        JET_TRY(writer.remove(rows.front()));
                    }
                    return Status::ok();
                },
                kLockWait);
            if (!status)
                return fail("delete", status);
            live.erase(live.begin(), live.begin() + 2);
            for (std::int64_t target : doomed)
                std::printf("-%lld\n", static_cast<long long>(target));
            std::fflush(stdout);
        }

        auto seen = ownRows(db, tag);
        if (!seen)
            return fail("read", seen.status());
        for (std::int64_t want : live) {
            auto found = seen->find(want);
            if (found == seen->end() || found->second != 1) {
                std::fprintf(stderr, "read: own row %lld seen %d times\n",
                             static_cast<long long>(want),
                             found == seen->end() ? 0 : found->second);
                return 1;
            }
        }
        if (seen->size() != live.size()) {
            std::fprintf(stderr, "read: %zu own rows, %zu expected\n", seen->size(), live.size());
            return 1;
        }
    }
    return 0;
}

int hold(const std::string& path, const std::string& stop) {
    auto opened = Database::open(path, OpenMode::ReadWrite);
    if (!opened)
        return fail("open", opened.status());
    auto txn = Transaction::begin((*opened)->pager(), kLockWait);
    if (!txn)
        return fail("lock", txn.status());
    std::printf("held\n");
    std::fflush(stdout);
    waitFor(stop);
    return 0;
}

int tryLock(const std::string& path) {
    // Opening reads the file under the read lock, so a held write lock already stops it here.
    auto opened = Database::open(path, OpenMode::ReadWrite);
    if (!opened && opened.status().kind() == Status::Kind::Locked)
        return 3;
    if (!opened)
        return fail("open", opened.status());
    auto txn = Transaction::begin((*opened)->pager(), std::chrono::milliseconds(300));
    if (txn)
        return 0;
    if (txn.status().kind() == Status::Kind::Locked)
        return 3;
    return fail("lock", txn.status());
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && args[0] == "write")
        return write(args[1], args[2], std::atoi(args[3].c_str()), args[4]);
    if (args.size() == 3 && args[0] == "hold")
        return hold(args[1], args[2]);
    if (args.size() == 2 && args[0] == "try")
        return tryLock(args[1]);
    std::fprintf(stderr, "usage: office_writer write FILE NAME COUNT GOFILE | hold FILE STOPFILE "
                         "| try FILE\n");
    return 2;
}
