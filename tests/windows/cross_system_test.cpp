// Windows and Linux copies of the program on one file at the same time, as in an office whose
// folder is shared to both. The Windows build's office_writer runs under Wine, the Linux build's
// natively; this program runs on Linux, so that mdbtools and mdb-reader can read the result.
// test.sh --windows runs it with TAVORIN_WINDOWS_OFFICE_WRITER naming the Windows writer and
// WINEPREFIX the prefix it made.
#include "db/jet/transaction.h"
#include "tests/write/write_support.h"
#include "tools/tavorin-db/office_file.h"

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

namespace writetest {
namespace {

constexpr auto kShort = std::chrono::milliseconds(300);

struct Writer {
    std::string name;
    bool windows;
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
};

QString windowsWriter() {
    return qEnvironmentVariable("TAVORIN_WINDOWS_OFFICE_WRITER");
}

// Starts the writer of either build; the Windows one through Wine in the prepared prefix.
void start(QProcess& process, bool windows, const QStringList& arguments) {
    if (windows)
        process.start(QStringLiteral(TAVORIN_SOURCE_DIR "/scripts/wine-run.sh"),
                      QStringList{windowsWriter()} + arguments);
    else
        process.start(QStringLiteral(TAVORIN_OFFICE_WRITER), arguments);
}

int run(bool windows, const QStringList& arguments) {
    QProcess process;
    start(process, windows, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.exitCode();
}

// A demo office made by our own tool code, with messages in it already.
std::string newOffice(TempFolder& folder) {
    const std::string path = folder.file("Tavdata.mdb");
    auto made = tool::createDemoOffice(path, tool::localNow());
    EXPECT_TRUE(made) << made.status().message();
    return path;
}

std::size_t messageCount(const std::string& path) {
    auto db = Database::open(path);
    EXPECT_TRUE(db) << db.status().message();
    return db ? readModel(**db, "Nachrichten").size() : 0;
}

class CrossSystem : public ::testing::Test {
protected:
    void SetUp() override {
        if (windowsWriter().isEmpty())
            GTEST_SKIP() << "set TAVORIN_WINDOWS_OFFICE_WRITER (test.sh --windows does)";
    }
};

// The Windows build's LockFileEx and the Linux build's fcntl locks on the same byte keep each
// other out, in both directions, for the write lock and against the read lock.
TEST_F(CrossSystem, LocksOfOneSystemKeepTheOtherOut) {
    TempFolder folder;
    const std::string path = newOffice(folder);
    const QString file = QString::fromStdString(path);
    constexpr int kLocked = 3;

    EXPECT_EQ(run(true, {"try", file}), 0) << "nobody holds the lock yet";
    {
        auto db = openWritable(path);
        ASSERT_TRUE(db);
        auto txn = jet::Transaction::begin(db->pager());
        ASSERT_TRUE(txn) << txn.status().message();
        EXPECT_EQ(run(true, {"try", file}), kLocked) << "Linux write lock ignored on Windows";
    }
    {
        auto db = openWritable(path);
        ASSERT_TRUE(db);
        auto reading = jet::ReadLock::acquire(db->pager());
        ASSERT_TRUE(reading) << reading.status().message();
        EXPECT_EQ(run(true, {"try", file}), kLocked) << "Linux read lock ignored on Windows";
    }
    EXPECT_EQ(run(true, {"try", file}), 0) << "the Linux locks are gone with their handles";

    // Opened before the Windows copy takes its lock: opening itself waits for a writer.
    auto linux = openWritable(path);
    ASSERT_TRUE(linux);
    const std::string stop = folder.file("stop");
    QProcess holder;
    start(holder, true, {"hold", file, QString::fromStdString(stop)});
    ASSERT_TRUE(holder.waitForReadyRead(60000)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));
    {
        auto txn = jet::Transaction::begin(linux->pager(), kShort);
        EXPECT_EQ(txn.status().kind(), jet::Status::Kind::Locked)
            << "Windows write lock ignored on Linux";
        auto reading = jet::ReadLock::acquire(linux->pager(), kShort);
        EXPECT_EQ(reading.status().kind(), jet::Status::Kind::Locked)
            << "Windows write lock let a Linux reader in";
        auto opening = Database::open(path, jet::OpenMode::ReadWrite);
        EXPECT_EQ(opening.status().kind(), jet::Status::Kind::Locked)
            << "Windows write lock let a Linux copy open";
    }
    std::ofstream{stop};
    ASSERT_TRUE(holder.waitForFinished(60000));
    EXPECT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().toStdString();
    EXPECT_TRUE(jet::Transaction::begin(linux->pager(), kShort))
        << "Windows lock outlived its holder";
}

// Two writers of each build insert, update, delete two rows at a time and read back, all at once:
// every acknowledged row is there exactly once, every acknowledged delete is gone, the file checks
// out and the two outside readers agree with ours.
TEST_F(CrossSystem, WritersOfBothBuildsShareOneFile) {
    TempFolder folder;
    const std::string path = newOffice(folder);
    const std::size_t before = messageCount(path);
    const std::string go = folder.file("go");
    constexpr int kRowsEach = 40;

    std::vector<Writer> writers;
    for (const bool windows : {true, false, true, false})
        writers.push_back({(windows ? "win" : "linux") + std::to_string(writers.size()), windows});
    for (Writer& w : writers)
        start(*w.process, w.windows,
              {"write", QString::fromStdString(path), QString::fromStdString(w.name),
               QString::number(kRowsEach), QString::fromStdString(go)});
    // Wine takes a while to start its programs: the go file lets them all begin together once
    // every writer has its file open.
    for (Writer& w : writers) {
        ASSERT_TRUE(w.process->waitForReadyRead(60000))
            << w.name << ": " << w.process->readAllStandardError().toStdString();
        ASSERT_EQ(w.process->readLine().trimmed(), QByteArray("ready")) << w.name;
    }
    std::ofstream{go};

    std::set<std::int64_t> inserted, deleted;
    std::map<std::int64_t, bool> insertedByWindows;
    for (Writer& w : writers) {
        ASSERT_TRUE(w.process->waitForFinished(180000)) << w.name;
        EXPECT_EQ(w.process->exitCode(), 0)
            << w.name << ": " << w.process->readAllStandardError().toStdString();
        for (const QByteArray& line : w.process->readAllStandardOutput().split('\n')) {
            const QByteArray text = line.trimmed();
            if (text.startsWith('+')) {
                EXPECT_TRUE(inserted.insert(text.mid(1).toLongLong()).second)
                    << "ID handed out twice: " << text.toStdString();
                insertedByWindows[text.mid(1).toLongLong()] = w.windows;
            } else if (text.startsWith('-')) {
                EXPECT_TRUE(deleted.insert(text.mid(1).toLongLong()).second) << text.toStdString();
            }
        }
    }
    EXPECT_EQ(inserted.size(), writers.size() * kRowsEach);
    // The IDs are handed out in commit order: the two systems took turns, they did not run one
    // after the other.
    int turns = 0;
    for (auto it = insertedByWindows.begin(); std::next(it) != insertedByWindows.end(); ++it)
        turns += it->second != std::next(it)->second ? 1 : 0;
    EXPECT_GE(turns, 4) << "the writers of the two systems did not overlap";
    std::cout << "[          ] the systems took turns " << turns << " times\n";
    EXPECT_EQ(deleted.size(), writers.size() * (kRowsEach / 5) * 2);

    {
        auto db = Database::open(path);
        ASSERT_TRUE(db) << db.status().message();
        auto def = *(*db)->table("Nachrichten");
        std::map<std::int64_t, int> stored;
        for (const auto& [where, row] : readModel(**db, "Nachrichten"))
            ++stored[std::get<std::int64_t>(row.at(def->column(u"ID")->number))];
        for (std::int64_t id : inserted) {
            const int times = stored.count(id) ? stored[id] : 0;
            EXPECT_EQ(times, deleted.count(id) ? 0 : 1) << "row " << id;
        }
        EXPECT_EQ(stored.size(), before + inserted.size() - deleted.size());
    }
    expectSoundFile(path);
}

} // namespace
} // namespace writetest
