// Helper process for the stress test: until its time is up, inserts groups of three messages in
// one transaction (memos of 0 to 40 000 characters), deletes whole groups of its own in one
// transaction, and renames its own colleague (USERID, an indexed text, and Nachname together).
// Prints each committed change on a line: "I maid", "D maid", "U userid". Any failed write ends it
// with exit code 1 and the message on standard error.
#include "db/jet/database.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace jet;

namespace {

// Has to equal the constant in stress_test.cpp, whose check expects this many rows in a group.
constexpr int kGroupSize = 3;

// The memo of row `k` of group `maid`: readers recompute it to see that no row is torn.
std::u16string memoText(std::int64_t maid, int k, std::size_t length) {
    // Has to give the same letters as memoText in stress_test.cpp; a change on one side makes
    // sound memos look torn. For maid 2000000 and k 2 the sum is 62000014, which leaves 24, so the
    // memo starts with y, z, a.
    std::u16string text(length, u'a');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char16_t>(
            u'a' +
            (static_cast<std::size_t>(maid) * 31 + static_cast<std::size_t>(k) * 7 + i) % 26);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // The program name and four arguments. Exit code 2 sets a wrong call apart from a failed
    // write, which gives 1.
    if (argc != 5) {
        std::fprintf(stderr, "usage: stress_writer FILE NUMBER SECONDS SEED\n");
        return 2;
    }
    const std::string path = argv[1];
    const int number = std::atoi(argv[2]);
    // The end is fixed before the database is opened, so time spent on opening and on the first
    // insert counts towards the run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
    std::mt19937 random(static_cast<unsigned>(std::atoi(argv[4])));
    // Passed to each write as its lock timeout, since seven other writers and the readers compete
    // for the same file.
    const std::chrono::milliseconds patience(30000);

    auto opened = Database::open(path, OpenMode::ReadWrite);
    if (!opened) {
        std::fprintf(stderr, "open: %s\n", opened.status().message().c_str());
        return 1;
    }
    Database& db = **opened;
    // Prints the message and hands back the exit code, so main can report and leave in one
    // statement.
    auto failed = [](const char* what, const Status& s) {
        std::fprintf(stderr, "%s: %s\n", what, s.message().c_str());
        return 1;
    };

    // The colleague this writer renames.
    std::optional<std::int64_t> colleague;
    std::string userId = "w" + std::to_string(number) + "-0";
    Status made = db.write(
        [&](WriteContext& context) -> Status {
            JET_ASSIGN(TableDef * def, context.table(u"Mitarbeiter"));
            TableWriter writer(context.transaction(), *def);
            ColumnValues values;
            values[def->column(u"USERID")->number] = fromUtf8(userId);
            values[def->column(u"Nachname")->number] = fromUtf8(userId);
            return writer.insert(values, &colleague).status();
        },
        patience);
    if (!made)
        return failed("colleague", made);
    // The test counts this line as a rename, so a writer contributes one even before its loop
    // starts.
    std::printf("U %s\n", userId.c_str());

    // Groups this writer has committed and not yet deleted. It changes after a write has
    // succeeded, so it agrees with the lines printed.
    std::vector<std::int64_t> live;
    std::int64_t nextGroup = 0;
    int renames = 0;
    std::uniform_int_distribution<int> percent(0, 99);
    while (std::chrono::steady_clock::now() < until) {
        int roll = percent(random);
        // Rolls 0 to 49 insert, 50 to 74 delete and 75 to 99 rename. With no group left it inserts
        // whatever the roll, which also keeps live.size() - 1 below from wrapping around.
        if (roll < 50 || live.empty()) {
            // Writer 0 counts up from 1000000 and writer 1 from 2000000, so writers do not share a
            // MAID for their first million groups. Numbers of deleted groups are not used again.
            std::int64_t maid = std::int64_t{number + 1} * 1000000 + nextGroup++;
            std::vector<std::size_t> lengths;
            for (int k = 0; k < kGroupSize; ++k) {
                // About a quarter of the memos may reach 40000 characters, the rest 2000. The
                // lengths are drawn before the write, so the transaction itself depends on no
                // random numbers.
                bool large = percent(random) < 25;
                lengths.push_back(
                    std::uniform_int_distribution<std::size_t>(0, large ? 40000 : 2000)(random));
            }
            Status s = db.write(
                [&](WriteContext& context) -> Status {
                    JET_ASSIGN(TableDef * def, context.table(u"Nachrichten"));
                    TableWriter writer(context.transaction(), *def);
                    for (int k = 0; k < kGroupSize; ++k) {
                        ColumnValues values;
                        values[def->column(u"MAID")->number] = maid;
                        // ErstellerID carries the row number k, which the readers need to
                        // recompute the memo.
                        values[def->column(u"ErstellerID")->number] = std::int64_t{k};
                        values[def->column(u"Nachricht")->number] =
                            memoText(maid, k, lengths[static_cast<std::size_t>(k)]);
                        JET_TRY(writer.insert(values).status());
                    }
                    return Status::ok();
                },
                patience);
            if (!s)
                return failed("insert", s);
            live.push_back(maid);
            std::printf("I %lld\n", static_cast<long long>(maid));
        } else if (roll < 75) {
            std::size_t pick =
                std::uniform_int_distribution<std::size_t>(0, live.size() - 1)(random);
            std::int64_t maid = live[pick];
            Status s = db.write(
                [&](WriteContext& context) -> Status {
                    JET_ASSIGN(TableDef * def, context.table(u"Nachrichten"));
                    JET_ASSIGN(auto rows, findRowsByInteger(context.transaction(), *def,
                                                            *def->column(u"MAID"), maid));
                    // The writer checks its own group before deleting it. A wrong count makes the
                    // write fail and ends the process with code 1, which the test reports.
                    if (rows.size() != kGroupSize)
                        return Status::notFound("group " + std::to_string(maid) + " has " +
                                                std::to_string(rows.size()) + " rows");
                    TableWriter writer(context.transaction(), *def);
                    for (const auto& row : rows)
                        JET_TRY(writer.remove(row));
                    return Status::ok();
                },
                patience);
            if (!s)
                return failed("delete", s);
            // The list has not changed since the pick, so the index still points at the deleted
            // group.
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(pick));
            std::printf("D %lld\n", static_cast<long long>(maid));
        } else {
            // The counter just goes up, so the names w2-0, w2-1, w2-2 do not repeat, within a
            // writer or between writers.
            userId = "w" + std::to_string(number) + "-" + std::to_string(++renames);
            Status s = db.write(
                [&](WriteContext& context) -> Status {
                    JET_ASSIGN(TableDef * def, context.table(u"Mitarbeiter"));
                    JET_ASSIGN(auto rows, findRowsByInteger(context.transaction(), *def,
                                                            *def->column(u"ID"), *colleague));
                    if (rows.size() != 1)
                        return Status::notFound("colleague " + std::to_string(*colleague));
                    TableWriter writer(context.transaction(), *def);
                    // Both columns go into one update, and the readers compare them: a row with
                    // the new USERID and the old Nachname would count as torn.
                    ColumnValues values;
                    values[def->column(u"USERID")->number] = fromUtf8(userId);
                    values[def->column(u"Nachname")->number] = fromUtf8(userId);
                    return writer.update(rows.front(), values);
                },
                patience);
            if (!s)
                return failed("rename", s);
            std::printf("U %s\n", userId.c_str());
        }
        // Output to a pipe is held back in a buffer, so without the flush the lines of committed
        // changes would be lost if the process were killed.
        std::fflush(stdout);
    }
    return 0;
}
