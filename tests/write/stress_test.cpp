// Many programs at once on one file: eight writers (groups of rows inserted and deleted in one
// transaction, an indexed text renamed) while the tool's export and check read in a loop. No read
// fails or sees half a change; at the end every committed group is there once, nothing else.
// TAVORIN_STRESS_SECONDS sets how long the writers run (15 s unless told).
#include "tests/oracle/json_line.h"
#include "tests/write/write_support.h"

#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace writetest {
namespace {

// Has to equal the constant of the same name in stress_writer.cpp, or complete groups would be
// reported as partial.
constexpr int kGroupSize = 3;
// Writer 0 starts its groups at this MAID and the other writers start higher. Rows below it are
// taken as not belonging to a stress group.
constexpr std::int64_t kFirstStressMaid = 1000000;

// Must yield the same letters as memoText in stress_writer.cpp. The start letter depends on group
// and row, so text from another row usually shows: for maid 1000000 and k 1 the sum is 31000007,
// which leaves 25, so the memo begins with z and goes on with a, b, c.
std::string memoText(std::int64_t maid, std::int64_t k, std::size_t length) {
    std::string text(length, 'a');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(
            'a' + (static_cast<std::size_t>(maid) * 31 + static_cast<std::size_t>(k) * 7 + i) % 26);
    return text;
}

int stressSeconds() {
    const char* text = std::getenv("TAVORIN_STRESS_SECONDS");
    // atoi gives 0 for text that is no number, so "abc", "0" and "-3" all lead to the 15 seconds.
    int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 15;
}

struct ToolRun {
    // Stays -1 when the tool had to be killed or crashed, so callers that compare with 0 see a
    // failure in those cases too.
    int exitCode = -1;
    QByteArray out, err;
};

ToolRun runTool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(TAVORIN_DB_PATH), args);
    ToolRun run;
    // QProcess collects the output while it waits, so a long export does not block on a full pipe.
    // After a kill the second wait lets the process end before its object is destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not finish in 120 s";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A missing field, a null or a value of another kind becomes -1. For MAID that is below
// kFirstStressMaid, so such a row is passed over as no stress row.
std::int64_t number(const tavorin::oracle::Json* value) {
    return value && value->kind == tavorin::oracle::Json::Kind::Number ? std::stoll(value->text)
                                                                       : -1;
}

// Problems in one export of Nachrichten: a group with other than all its rows, a torn memo.
// `groups` gets the groups seen.
std::string checkMessages(const QByteArray& out, std::map<std::int64_t, int>* groups = nullptr) {
    // Maps a group to the row numbers k seen in it. The function stops at the first problem and
    // returns its text; an empty text means that none was found.
    std::map<std::int64_t, std::set<std::int64_t>> seen;
    std::set<std::int64_t> ids;
    for (const QByteArray& line : out.split('\n')) {
        // The newline after the last row leaves an empty piece at the end of the split.
        if (line.isEmpty())
            continue;
        tavorin::oracle::Json row;
        std::string error;
        if (!tavorin::oracle::parseJson(line.toStdString(), row, error))
            return "not JSON: " + error;
        std::int64_t id = number(row.find("ID"));
        // The ID check comes before the filter on MAID, so it covers the fixture's own messages as
        // well.
        if (!ids.insert(id).second)
            return "row ID " + std::to_string(id) + " twice";
        std::int64_t maid = number(row.find("MAID"));
        if (maid < kFirstStressMaid)
            continue;
        // The writers store the row number k, 0 to 2, in ErstellerID, which lets the memo be
        // recomputed from the row alone.
        std::int64_t k = number(row.find("ErstellerID"));
        const auto* memo = row.find("Nachricht");
        // A missing or null memo counts as empty. That agrees with memoText for length 0, a length
        // the writers do draw.
        std::string text =
            memo && memo->kind == tavorin::oracle::Json::Kind::String ? memo->text : "";
        if (text != memoText(maid, k, text.size()))
            return "torn memo in group " + std::to_string(maid);
        if (!seen[maid].insert(k).second)
            return "group " + std::to_string(maid) + " has row " + std::to_string(k) + " twice";
    }
    // Repeated row numbers were refused above, so a size of three means three different rows. One
    // or two rows would be half a transaction. A deleted group does not appear in the map at all
    // and is no problem here.
    for (const auto& [maid, rows] : seen) {
        if (rows.size() != kGroupSize)
            return "group " + std::to_string(maid) + " seen with " + std::to_string(rows.size()) +
                   " of its " + std::to_string(kGroupSize) + " rows";
        if (groups)
            (*groups)[maid] = static_cast<int>(rows.size());
    }
    return "";
}

// Each writer's colleague has USERID and Nachname changed together.
std::string checkColleagues(const QByteArray& out) {
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        tavorin::oracle::Json row;
        std::string error;
        if (!tavorin::oracle::parseJson(line.toStdString(), row, error))
            return "not JSON: " + error;
        const auto* user = row.find("USERID");
        const auto* name = row.find("Nachname");
        // The writers' USERIDs look like "w3-0" and later "w3-1", so other rows are passed over.
        // On an empty USERID text[0] is the null character, which also skips the row.
        if (!user || user->kind != tavorin::oracle::Json::Kind::String || user->text[0] != 'w')
            continue;
        if (!name || name->text != user->text)
            return "torn row: USERID " + user->text + ", Nachname " + (name ? name->text : "-");
    }
    return "";
}

// Runs checks on background threads and gathers their results. Each thread does its read without
// the lock, so reads overlap, and takes the lock just to record the outcome. The getters take no
// lock: call them after stop(), whose joins make the threads' last results visible. The threads
// hold a pointer to this object, so it must stay where it is.
class Readers {
public:
    // Runs `read` in a loop on a thread of its own until stop().
    void add(const std::string& what, std::function<std::string()> read) {
        threads_.emplace_back([this, what, read] {
            // The flag is looked at between reads, so stop() waits for a read that is already
            // running to end.
            while (!stop_) {
                std::string problem = read();
                std::lock_guard<std::mutex> guard(mutex_);
                ++reads_;
                if (!problem.empty()) {
                    ++failures_;
                    // Five texts are enough to explain a failure, while failures_ goes on counting
                    // all of them.
                    if (problems_.size() < 5)
                        problems_.push_back(what + ": " + problem);
                }
            }
        });
    }
    void stop() {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
        // With the list emptied, a second call does nothing, so the destructor may follow an
        // explicit stop().
        threads_.clear();
    }
    // A failed ASSERT leaves the test early. Without this the vector would destroy threads that
    // can still be joined, which ends the whole program.
    ~Readers() { stop(); }
    int reads() const { return reads_; }
    int failures() const { return failures_; }
    std::string problems() const {
        std::string text;
        for (const auto& p : problems_)
            text += "\n  " + p;
        return text;
    }

private:
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    int reads_ = 0, failures_ = 0;
    std::vector<std::string> problems_;
};

std::function<std::string()> exportMessages(const QString& path) {
    // The path is captured by value because the function runs on another thread after this call
    // has returned.
    return [path] {
        ToolRun run = runTool({QStringLiteral("export"), path, QStringLiteral("Nachrichten")});
        if (run.exitCode != 0)
            return "exit code " + std::to_string(run.exitCode) + ": " + run.err.toStdString();
        return checkMessages(run.out);
    };
}

TEST(Stress, EightWritersFourReadersNoFailedReadNoTornRowNoLostRow) {
    REQUIRE_FIXTURE(source, "tavdata-reference/Tavdata.mdb");
    TempFolder folder;
    const std::string path = copyFile(source, folder, "Tavdata.mdb");
    const QString file = QString::fromStdString(path);
    const int seconds = stressSeconds();

    // Declared after the folder and before the readers. Destruction runs the other way round, so
    // on an early return the reader threads end first, then the writer processes, and the folder
    // goes last.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < 8; ++w) {
        auto process = std::make_unique<QProcess>();
        // The writer's number keeps its groups apart from the others': writer 2 uses MAIDs from
        // 3000000 on. Seeds differ as well, so the writers do not all take the same steps.
        process->start(
            QStringLiteral(TAVORIN_STRESS_WRITER),
            {file, QString::number(w), QString::number(seconds), QString::number(20261230 + w)});
        ASSERT_TRUE(process->waitForStarted());
        writers.push_back(std::move(process));
    }
    Readers readers;
    readers.add("export Nachrichten", exportMessages(file));
    readers.add("export Nachrichten", exportMessages(file));
    readers.add("check", [file] {
        ToolRun run = runTool({QStringLiteral("check"), file});
        // "OK", then at most lines of information (passwords only older copies can read).
        bool sound = run.exitCode == 0 && run.out.startsWith("OK\n");
        // mid(1) leaves out the "OK" line already tested. Any further line has to be empty or
        // start with "info: ", so a finding fails the read even when the exit code is 0.
        for (const QByteArray& line : run.out.split('\n').mid(1))
            sound = sound && (line.isEmpty() || line.startsWith("info: "));
        if (!sound)
            return "exit code " + std::to_string(run.exitCode) + ": " +
                   run.out.left(500).toStdString() + run.err.toStdString();
        // Both returns need the same type for the lambda's result to be deduced, so a plain ""
        // would not compile here.
        return std::string();
    });
    readers.add("export Mitarbeiter", [file] {
        ToolRun run = runTool({QStringLiteral("export"), file, QStringLiteral("Mitarbeiter")});
        if (run.exitCode != 0)
            return "exit code " + std::to_string(run.exitCode) + ": " + run.err.toStdString();
        return checkColleagues(run.out);
    });

    // Replays the writers' reports into the set of groups that must exist at the end. "I 1000004"
    // adds 1000004 and "D 1000004" takes it out again. A group reported as inserted twice, or
    // deleted without being there, fails at once.
    std::set<std::int64_t> expected;
    int inserts = 0, deletes = 0, renames = 0;
    for (auto& process : writers) {
        // The extra 120 s leave room for a last write that began just before the writer's time was
        // up.
        ASSERT_TRUE(process->waitForFinished(seconds * 1000 + 120000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        for (const QByteArray& line : process->readAllStandardOutput().split('\n')) {
            if (line.startsWith("I ")) {
                EXPECT_TRUE(expected.insert(line.mid(2).toLongLong()).second);
                ++inserts;
            } else if (line.startsWith("D ")) {
                EXPECT_EQ(expected.erase(line.mid(2).toLongLong()), 1u);
                ++deletes;
            } else if (line.startsWith("U ")) {
                ++renames;
            }
        }
    }
    // The readers run until the last writer has ended, so reads overlap with writing all the way.
    // Their counters may be read from here on.
    readers.stop();
    EXPECT_EQ(readers.failures(), 0) << readers.problems();
    std::cout << "[          ] " << seconds << " s: " << inserts << " group inserts, " << deletes
              << " group deletes, " << renames << " renames; " << readers.reads() << " reads, "
              << readers.failures() << " failed\n";
    // Low floors that keep the test from passing when hardly anything was written or read.
    EXPECT_GT(inserts, 8);
    EXPECT_GT(readers.reads(), 4);

    ToolRun last = runTool({QStringLiteral("export"), file, QStringLiteral("Nachrichten")});
    ASSERT_EQ(last.exitCode, 0) << last.err.toStdString();
    std::map<std::int64_t, int> groups;
    EXPECT_EQ(checkMessages(last.out, &groups), "");
    std::set<std::int64_t> found;
    for (const auto& entry : groups)
        found.insert(entry.first);
    // Comparing whole sets catches both directions: a committed group that is missing, and one
    // that was deleted or not reported but is still there.
    EXPECT_EQ(found, expected) << "lost or left-over groups";
    expectSoundFile(path);
}

// A writer that waits gets in ahead of readers that keep coming: with eight readers looping,
// every single change gets through without a timeout.
TEST(Stress, AWriterIsNotStarvedByEightLoopingReaders) {
    REQUIRE_FIXTURE(source, "tavdata-reference/Tavdata.mdb");
    TempFolder folder;
    const std::string path = copyFile(source, folder, "Tavdata.mdb");
    const QString file = QString::fromStdString(path);
    Readers readers;
    for (int r = 0; r < 8; ++r)
        readers.add("export", exportMessages(file));
    // Gives the readers time to get into their loops before the first write is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    auto db = openWritable(path);
    ASSERT_TRUE(db);
    std::vector<double> waits;
    for (int i = 0; i < 20; ++i) {
        auto start = std::chrono::steady_clock::now();
        Status s = db->write([&](WriteContext& context) -> Status {
            JET_ASSIGN(TableDef * def, context.table(u"Nachrichten"));
            TableWriter writer(context.transaction(), *def);
            ColumnValues values;
            // MAIDs 0 to 19 lie below kFirstStressMaid, so checkMessages does not treat these
            // single rows as groups with two rows missing.
            values[def->column(u"MAID")->number] = std::int64_t{i};
            values[def->column(u"Nachricht")->number] = std::u16string(1000, u'p');
            return writer.insert(values).status();
        }); // the program's own lock timeout
        // Covers the whole transaction, not just the wait for the lock, and is taken for failed
        // writes too. The times are printed and not tested; what counts is that each write
        // succeeds.
        waits.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        EXPECT_TRUE(s) << s.message();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    readers.stop();
    EXPECT_EQ(readers.failures(), 0) << readers.problems();
    std::sort(waits.begin(), waits.end());
    // Of 20 sorted times, index 10 is the upper of the two middle ones.
    std::cout << "[          ] one change with 8 looping readers: median "
              << waits[waits.size() / 2] * 1000 << " ms, slowest " << waits.back() * 1000 << " ms; "
              << readers.reads() << " reads\n";
}

} // namespace
} // namespace writetest
