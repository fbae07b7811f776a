#include "db/jet/create.h"
#include "db/jet/database.h"
#include "db/jet/journal.h"
#include "db/jet/sharing.h"
#include "db/jet/transaction.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace jet;
namespace fs = std::filesystem;
using format::kPageSize;
using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kFixture = "tavdata-reference/Tavdata.mdb";
constexpr milliseconds kShort{30};

void writeAll(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own per test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("tavorin-txn-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

std::unique_ptr<Pager> openPager(const fs::path& path, OpenMode mode = OpenMode::ReadWrite) {
    auto file = openDiskFile(path.string(), mode);
    EXPECT_TRUE(file) << file.status().message();
    if (!file)
        return nullptr;
    auto pager = Pager::open(std::move(*file));
    EXPECT_TRUE(pager) << pager.status().message();
    return pager ? std::move(*pager) : nullptr;
}

// A journal that an opener must recover (the journal file itself stays from commit to commit).
bool journalThere(FileDevice& file) {
    auto seen = journal::state(file);
    EXPECT_TRUE(seen) << seen.status().message();
    return seen && seen->pending;
}
bool journalThere(const fs::path& db) {
    auto file = openDiskFile(db.string(), OpenMode::ReadOnly);
    EXPECT_TRUE(file) << file.status().message();
    return file && journalThere(**file);
}

Bytes pattern(std::uint32_t page, std::uint32_t seed) {
    Bytes bytes(kPageSize);
    for (std::size_t i = 0; i < kPageSize; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + page * 7 + seed * 31);
    format::putU32(bytes.data(), 0x7A7A7A7A);
    format::putU32(bytes.data() + 4, seed);
    return bytes;
}

void putPage(Bytes& file, std::uint32_t page, const Bytes& content) {
    if (file.size() < (page + 1) * kPageSize)
        file.resize((page + 1) * kPageSize);
    std::copy(content.begin(), content.end(), file.begin() + page * kPageSize);
}

// Stages `pattern(page, seed)` into each page and appends `appended` pattern pages; returns the
// file as a completed commit would leave it.
Bytes stage(Transaction& txn, const Bytes& before, const std::vector<std::uint32_t>& pages,
            int appended, std::uint32_t seed) {
    Bytes after = before;
    for (std::uint32_t page : pages) {
        auto data = txn.modify(page);
        EXPECT_TRUE(data) << data.status().message();
        Bytes content = pattern(page, seed);
        std::copy(content.begin(), content.end(), (*data)->begin());
        putPage(after, page, content);
    }
    for (int i = 0; i < appended; ++i) {
        auto page = txn.appendPage();
        EXPECT_TRUE(page) << page.status().message();
        Bytes content = pattern(*page, seed);
        auto data = txn.modify(*page);
        EXPECT_TRUE(data) << data.status().message();
        std::copy(content.begin(), content.end(), (*data)->begin());
        putPage(after, *page, content);
    }
    return after;
}

const std::vector<std::uint32_t> kPages = {1, 3, 5, 9, 20, 40};

class JetTransaction : public ::testing::Test {
protected:
    void SetUp() override {
        std::string fixture = testsupport::fixture(kFixture);
        if (fixture.empty()) {
            if (testsupport::inCi())
                FAIL() << "fixture missing: " << kFixture;
            GTEST_SKIP() << "fixture missing: " << kFixture;
        }
        original_ = testsupport::readAll(fixture);
        ASSERT_GT(original_.size() / kPageSize, 40u);
        db_ = folder_ / "Tavdata.mdb";
        writeAll(db_, original_);
    }
    Bytes current() const { return testsupport::readAll(db_.string()); }
    std::uint32_t pagesBefore() const {
        return static_cast<std::uint32_t>(original_.size() / kPageSize);
    }

    TempFolder folder_;
    fs::path db_;
    Bytes original_;
};

TEST_F(JetTransaction, CommitWritesStagedPagesAndRollbackNothing) {
    auto pager = openPager(db_);
    ASSERT_TRUE(pager);
    Bytes expected;
    {
        auto txn = Transaction::begin(*pager);
        ASSERT_TRUE(txn) << txn.status().message();
        expected = stage(**txn, original_, {3, 9}, 0, 1);
        // The transaction reads its own pages; a page taken before a change keeps its content.
        auto before = (*txn)->page(3);
        ASSERT_TRUE(before);
        (**(*txn)->modify(3))[100] ^= 0xFF;
        EXPECT_EQ((**before)[100], expected[3 * kPageSize + 100]);
        (**(*txn)->modify(3))[100] ^= 0xFF;
        EXPECT_EQ((*txn)->stagedPages(), 2u);
        EXPECT_EQ(current(), original_);
        ASSERT_TRUE((*txn)->commit());
    }
    EXPECT_EQ(current(), expected);
    EXPECT_FALSE(journalThere(db_));
    auto cached = pager->page(9);
    ASSERT_TRUE(cached);
    EXPECT_TRUE(
        std::equal(cached->get()->begin(), cached->get()->end(), expected.begin() + 9 * kPageSize));

    for (bool explicitRollback : {true, false}) {
        auto txn = Transaction::begin(*pager);
        ASSERT_TRUE(txn) << txn.status().message();
        stage(**txn, expected, {1, 4}, 2, 2);
        if (explicitRollback)
            (*txn)->rollback();
        else
            txn->reset();
        EXPECT_EQ(current(), expected);
        EXPECT_FALSE(journalThere(db_));
        auto other = openPager(db_);
        auto again = Transaction::begin(*other, milliseconds(0)); // the lock was given back
        EXPECT_TRUE(again) << again.status().message();
    }
}

TEST_F(JetTransaction, AppendedPagesReachTheFileOnlyAtCommit) {
    auto pager = openPager(db_);
    auto txn = Transaction::begin(*pager);
    ASSERT_TRUE(txn) << txn.status().message();
    Bytes expected = stage(**txn, original_, {}, 2, 3);
    EXPECT_EQ((*txn)->pageCount(), pagesBefore() + 2);
    EXPECT_EQ(fs::file_size(db_), original_.size());
    auto appended = (*txn)->page(pagesBefore() + 1);
    ASSERT_TRUE(appended);
    ASSERT_TRUE((*txn)->commit());
    EXPECT_EQ(current(), expected);
    EXPECT_EQ(pager->pageCount(), pagesBefore() + 2);
    auto modifyAfterEnd = (*txn)->modify(3);
    EXPECT_EQ(modifyAfterEnd.status().kind(), Status::Kind::Conflict);
}

// A commit stopped before each of its page writes: whoever opens the file next finds it exactly
// as before. Stopped after the last write (before the sync and the done mark), every page holds
// what the commit meant to write, so the next opener completes it; the commit that runs through
// leaves exactly the new file.
TEST_F(JetTransaction, CommitStoppedAtAnyWriteLeavesTheOldFile) {
    const int writes = static_cast<int>(kPages.size()) + 3;
    Bytes expected;
    for (int stopAt = 0; stopAt <= writes + 1; ++stopAt) {
        SCOPED_TRACE("stopped before write " + std::to_string(stopAt));
        writeAll(db_, original_);
        {
            auto pager = openPager(db_);
            auto txn = Transaction::begin(*pager);
            ASSERT_TRUE(txn) << txn.status().message();
            expected = stage(**txn, original_, kPages, 3, 4);
            int calls = 0;
            (*txn)->setFaultHook([&](int done) {
                EXPECT_EQ(done, calls++);
                return done != stopAt;
            });
            Status status = (*txn)->commit();
            if (stopAt > writes) {
                ASSERT_TRUE(status) << status.message();
                EXPECT_EQ(calls, writes + 1);
            } else {
                ASSERT_FALSE(status);
                EXPECT_NE(status.message().find("simulated crash"), std::string::npos);
                EXPECT_TRUE(journalThere(db_));
            }
        }
        if (stopAt > writes) {
            EXPECT_EQ(current(), expected);
            continue;
        }
        // Opening for writing rolls back before the catalog is read.
        auto db = Database::open(db_.string(), OpenMode::ReadWrite);
        ASSERT_TRUE(db) << db.status().message();
        EXPECT_EQ(current(), stopAt == writes ? expected : original_);
        EXPECT_FALSE(journalThere(db_));
    }
}

// Fails the n-th write (once, or from then on) or every sync of the database file.
class FailingFile : public ForwardingFile {
public:
    FailingFile(std::unique_ptr<FileDevice> inner, int failWrite, bool keepFailing, bool failSync)
        : ForwardingFile(std::move(inner)), failWrite_(failWrite), keepFailing_(keepFailing),
          failSync_(failSync) {}
    Status write(std::uint64_t offset, const std::uint8_t* buffer, std::size_t length) override {
        int n = writes_++;
        if (n == failWrite_ || (keepFailing_ && failWrite_ >= 0 && n > failWrite_))
            return Status::io(name() + ": write failed (test)");
        return inner().write(offset, buffer, length);
    }
    Status sync() override {
        return failSync_ ? Status::io(name() + ": sync failed (test)") : inner().sync();
    }
    bool writable() const override { return writable_ && ForwardingFile::writable(); }
    // Stands for a handle whose file cannot be opened for writing at all.
    Result<std::unique_ptr<FileDevice>> reopenWritable() override {
        return Status::unsupported(name() + ": cannot be opened a second time (test)");
    }

    bool writable_ = true;

private:
    int writes_ = 0;
    int failWrite_;
    bool keepFailing_;
    bool failSync_;
};

TEST_F(JetTransaction, FailedCommitIsUndoneAtOnceOrByTheNextWriter) {
    struct Case {
        const char* what;
        int failWrite;
        bool keepFailing;
        bool failSync;
        bool undoneAtOnce;
    };
    for (const Case& c : {Case{"one write fails", 2, false, false, true},
                          Case{"every write from the third on fails", 2, true, false, false},
                          Case{"sync fails", -1, false, true, false}}) {
        SCOPED_TRACE(c.what);
        writeAll(db_, original_);
        {
            auto inner = openDiskFile(db_.string(), OpenMode::ReadWrite);
            ASSERT_TRUE(inner);
            auto pager = Pager::open(std::make_unique<FailingFile>(std::move(*inner), c.failWrite,
                                                                   c.keepFailing, c.failSync));
            ASSERT_TRUE(pager) << pager.status().message();
            auto txn = Transaction::begin(**pager);
            ASSERT_TRUE(txn) << txn.status().message();
            stage(**txn, original_, kPages, 2, 5);
            Status status = (*txn)->commit();
            ASSERT_EQ(status.kind(), Status::Kind::IO);
            EXPECT_NE(status.message().find(c.undoneAtOnce ? "left unchanged" : "failed too"),
                      std::string::npos)
                << status.message();
            EXPECT_EQ(journalThere(db_), !c.undoneAtOnce);
            if (c.undoneAtOnce) {
                EXPECT_EQ(current(), original_);
            }
            // The same handle's cache still shows the file as it was.
            auto page = (*pager)->page(kPages[0]);
            ASSERT_TRUE(page);
            EXPECT_TRUE(std::equal((*page)->begin(), (*page)->end(),
                                   original_.begin() + kPages[0] * kPageSize));
        }
        auto db = Database::open(db_.string(), OpenMode::ReadWrite);
        ASSERT_TRUE(db) << db.status().message();
        EXPECT_EQ(current(), original_);
        EXPECT_FALSE(journalThere(db_));
    }
}

// A commit stopped before its last page write: the file holds all new pages but one, and the
// journal is complete.
struct Stopped {
    Bytes file;
    Bytes journal;
};
Stopped stopBeforeJournalRemoval(const fs::path& db, const Bytes& original) {
    {
        auto pager = openPager(db);
        auto txn = Transaction::begin(*pager);
        EXPECT_TRUE(txn);
        stage(**txn, original, kPages, 2, 6);
        (*txn)->setFaultHook([](int done) { return done < static_cast<int>(kPages.size()) + 1; });
        EXPECT_FALSE((*txn)->commit());
    }
    return {testsupport::readAll(db.string()), testsupport::readAll(journalPath(db.string()))};
}

TEST_F(JetTransaction, DamagedJournalIsDiscardedWithoutTouchingTheFile) {
    Stopped stopped = stopBeforeJournalRemoval(db_, original_);
    ASSERT_NE(stopped.file, original_);
    // Pages that existed keep all their old sectors here (every sector changes), appended ones
    // none.
    const std::size_t header = journal::kHeaderSize, record = journal::kFullRecordSize;
    ASSERT_EQ(stopped.journal.size(), header + kPages.size() * record + 2 * journal::kRecordBase);

    struct Damage {
        const char* what;
        std::function<void(Bytes&)> apply;
    };
    auto flip = [](std::size_t at) { return [at](Bytes& j) { j[at] ^= 0x01; }; };
    auto cut = [](std::size_t size) { return [size](Bytes& j) { j.resize(size); }; };
    const std::size_t end = stopped.journal.size();
    for (const Damage& d :
         {Damage{"empty", cut(0)}, Damage{"half a header", cut(16)},
          Damage{"header only", cut(header)}, Damage{"half a record", cut(header + record / 2)},
          Damage{"last byte missing", cut(end - 1)}, Damage{"magic", flip(0)},
          Damage{"page count", flip(16)}, Damage{"pages after", flip(20)},
          Damage{"record count", flip(24)}, Damage{"header checksum", flip(60)},
          Damage{"page number", flip(header + record)},
          Damage{"intended content", flip(header + 2 * record + 9)},
          Damage{"old image", flip(header + 2 * record + 1000)},
          Damage{"record checksum", flip(end - 1)}}) {
        SCOPED_TRACE(d.what);
        writeAll(db_, stopped.file);
        Bytes journal = stopped.journal;
        d.apply(journal);
        writeAll(journalPath(db_.string()), journal);
        auto file = openDiskFile(db_.string(), OpenMode::ReadWrite);
        ASSERT_TRUE(file);
        ASSERT_TRUE(recoverJournal(**file));
        EXPECT_EQ(current(), stopped.file);
        EXPECT_FALSE(journalThere(db_));
    }
}

// Recovery stopped anywhere (here: some pages put back, some not, journal still there) and run
// again ends with the old file; a third run finds nothing to do.
TEST_F(JetTransaction, RecoveryCanBeRepeated) {
    Stopped stopped = stopBeforeJournalRemoval(db_, original_);
    for (std::size_t restored : {kPages.size(), std::size_t{3}, std::size_t{0}}) {
        SCOPED_TRACE("pages already put back: " + std::to_string(restored));
        Bytes halfway = stopped.file;
        for (std::size_t i = 0; i < restored; ++i)
            std::copy_n(original_.begin() + kPages[i] * kPageSize, kPageSize,
                        halfway.begin() + kPages[i] * kPageSize);
        writeAll(db_, halfway);
        writeAll(journalPath(db_.string()), stopped.journal);
        for (int run = 0; run < 2; ++run) {
            auto file = openDiskFile(db_.string(), OpenMode::ReadWrite);
            ASSERT_TRUE(recoverJournal(**file));
            EXPECT_EQ(current(), original_);
            EXPECT_FALSE(journalThere(db_));
        }
    }
}

TEST_F(JetTransaction, ReaderFindingAJournalRepairsOrRefuses) {
    Stopped stopped = stopBeforeJournalRemoval(db_, original_);
    {
        // A handle that cannot write reports the interrupted write instead of reading it.
        auto inner = openDiskFile(db_.string(), OpenMode::ReadOnly);
        auto readOnly = std::make_unique<FailingFile>(std::move(*inner), -1, false, false);
        auto db = Database::open(std::move(readOnly));
        ASSERT_EQ(db.status().kind(), Status::Kind::Locked);
        EXPECT_NE(db.status().message().find("open the database for writing once to repair it"),
                  std::string::npos);
        EXPECT_EQ(current(), stopped.file);
    }
    {
        // A read-only handle on a file that can be written repairs it through a second handle.
        auto db = Database::open(db_.string(), OpenMode::ReadOnly);
        ASSERT_TRUE(db) << db.status().message();
        EXPECT_EQ(current(), original_);
    }
    // A reader of an open handle repairs before it reads, and its cache forgets the old pages.
    auto reader = openPager(db_);
    ASSERT_TRUE(reader->page(kPages[0]));
    writeAll(db_, stopped.file);
    writeAll(journalPath(db_.string()), stopped.journal);
    {
        auto lock = ReadLock::acquire(*reader);
        ASSERT_TRUE(lock) << lock.status().message();
        EXPECT_EQ(current(), original_);
        EXPECT_FALSE(journalThere(db_));
    }
    auto writer = openPager(db_);
    auto txn = Transaction::begin(*writer);
    ASSERT_TRUE(txn);
    Bytes expected = stage(**txn, original_, {kPages[0]}, 0, 7);
    ASSERT_TRUE((*txn)->commit());
    auto lock = ReadLock::acquire(*reader);
    ASSERT_TRUE(lock);
    auto page = reader->page(kPages[0]);
    ASSERT_TRUE(page);
    EXPECT_TRUE(
        std::equal((*page)->begin(), (*page)->end(), expected.begin() + kPages[0] * kPageSize));
}

TEST_F(JetTransaction, MemoryFileKeepsItsJournalInMemory) {
    auto pager = Pager::open(std::make_unique<MemoryFile>(original_, "memory.mdb"));
    ASSERT_TRUE(pager);
    auto& memory = static_cast<MemoryFile&>((*pager)->file());
    auto txn = Transaction::begin(**pager);
    ASSERT_TRUE(txn);
    Bytes expected = stage(**txn, original_, kPages, 1, 8);
    (*txn)->setFaultHook([](int done) { return done < 3; });
    ASSERT_FALSE((*txn)->commit());
    ASSERT_TRUE(memory.journal());
    ASSERT_TRUE(journalThere(memory));
    ASSERT_TRUE(recoverJournal(**pager));
    EXPECT_EQ(memory.bytes(), original_);
    EXPECT_FALSE(journalThere(memory));

    txn = Transaction::begin(**pager);
    ASSERT_TRUE(txn);
    stage(**txn, original_, kPages, 1, 8);
    ASSERT_TRUE((*txn)->commit());
    EXPECT_EQ(memory.bytes(), expected);
    EXPECT_FALSE(journalThere(memory));
}

bool isLocked(const Status& status) {
    return status.kind() == Status::Kind::Locked &&
           status.message().find("locked by another program (waited 30 ms)") != std::string::npos;
}

TEST_F(JetTransaction, HandlesOfOneProcessTakeTurns) {
    auto first = openPager(db_);
    auto second = openPager(db_);
    {
        auto txn = Transaction::begin(*first);
        ASSERT_TRUE(txn);
        auto blocked = Transaction::begin(*second, kShort);
        EXPECT_TRUE(isLocked(blocked.status())) << blocked.status().message();
        EXPECT_TRUE(isLocked(ReadLock::acquire(*second, kShort).status()));
        // Closing another descriptor of the file must not free the lock (as process-owned
        // POSIX locks would).
        openPager(db_).reset();
        EXPECT_TRUE(isLocked(Transaction::begin(*second, kShort).status()));
        EXPECT_EQ(Transaction::begin(*first).status().kind(), Status::Kind::Conflict);
        {
            auto inside = ReadLock::acquire(*first, kShort); // granted within the transaction
            EXPECT_TRUE(inside) << inside.status().message();
        }
        ASSERT_TRUE((*txn)->commit());
    }
    EXPECT_TRUE(Transaction::begin(*second, kShort));
    {
        auto reading = ReadLock::acquire(*first, kShort);
        ASSERT_TRUE(reading);
        auto alsoReading = ReadLock::acquire(*second, kShort);
        EXPECT_TRUE(alsoReading) << alsoReading.status().message();
        auto third = openPager(db_);
        EXPECT_TRUE(isLocked(Transaction::begin(*third, kShort).status()));
        // A reader that wants to write must end its read first.
        auto upgrade = Transaction::begin(*first, kShort);
        EXPECT_EQ(upgrade.status().kind(), Status::Kind::Locked);
        EXPECT_NE(upgrade.status().message().find("still reads"), std::string::npos);
    }
    {
        // A read lock taken inside a transaction outlives it as a read lock.
        auto txn = Transaction::begin(*first);
        ASSERT_TRUE(txn);
        auto reading = ReadLock::acquire(*first, kShort);
        ASSERT_TRUE(reading);
        txn->reset();
        EXPECT_TRUE(isLocked(Transaction::begin(*second, kShort).status()));
        EXPECT_TRUE(ReadLock::acquire(*second, kShort));
    }
    EXPECT_TRUE(Transaction::begin(*second, kShort));
    EXPECT_EQ(current(), original_);
}

#ifndef _WIN32
// Separate processes through fork(); on Windows the cross-process locks are proven by the
// Windows and Linux copies writing one file together (tests/windows).
// Runs `body` in a child process that ends with its result as exit code.
pid_t spawn(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return pid;
}

int exitCode(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

struct Pipe {
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (fds[0] >= 0)
            ::close(fds[0]);
        fds[0] = -1;
    }
    void closeWrite() {
        if (fds[1] >= 0)
            ::close(fds[1]);
        fds[1] = -1;
    }
    bool readByte() {
        char c;
        return ::read(fds[0], &c, 1) == 1;
    }
    void writeByte() {
        char c = 'x';
        (void)!::write(fds[1], &c, 1);
    }
    int fds[2] = {-1, -1};
};

TEST_F(JetTransaction, ProcessesTakeTurnsAndAKilledHolderFreesTheLock) {
    for (bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "other process writes" : "other process reads");
        Pipe ready, hold;
        pid_t child = spawn([&]() -> int {
            auto pager = openPager(db_);
            std::unique_ptr<Transaction> txn;
            std::unique_ptr<ReadLock> lock;
            if (exclusive) {
                auto begun = Transaction::begin(*pager);
                if (!begun)
                    return 2;
                txn = std::move(*begun);
            } else {
                auto acquired = ReadLock::acquire(*pager);
                if (!acquired)
                    return 2;
                lock = std::move(*acquired);
            }
            ready.writeByte();
            hold.readByte(); // until the parent kills us
            return 0;
        });
        ASSERT_TRUE(ready.readByte());
        auto pager = openPager(db_);
        EXPECT_TRUE(isLocked(Transaction::begin(*pager, kShort).status()));
        auto reading = ReadLock::acquire(*pager, kShort);
        EXPECT_EQ(reading.isOk(), !exclusive) << reading.status().message();
        reading = Status::ok();
        ::kill(child, SIGKILL);
        EXPECT_EQ(exitCode(child), -SIGKILL);
        EXPECT_TRUE(Transaction::begin(*pager, kShort));
    }
    // And the other way round: this process reads, another wants to write.
    auto pager = openPager(db_);
    auto tryToWrite = [&] {
        return spawn([&]() -> int {
            auto other = openPager(db_);
            auto txn = Transaction::begin(*other, kShort);
            return txn ? 0 : isLocked(txn.status()) ? 1 : 2;
        });
    };
    {
        auto lock = ReadLock::acquire(*pager);
        ASSERT_TRUE(lock);
        EXPECT_EQ(exitCode(tryToWrite()), 1);
    }
    EXPECT_EQ(exitCode(tryToWrite()), 0);
}

// A writer process that commits in a loop is killed at moments drawn from a fixed seed. Each
// commit c rewrites every page of kPages with pattern(page, c) and appends page (before + c - 1)
// with pattern(that page, c); whatever moment the kill hit, the recovered file must be exactly
// the state after some commit, at least the last one the writer reported.
TEST_F(JetTransaction, KilledWriterLeavesACommittedState) {
    const std::uint32_t before = pagesBefore();
    auto stateOf = [&](const Bytes& file) -> std::optional<std::uint32_t> {
        std::uint32_t c = 0;
        if (!std::equal(original_.begin() + kPages[0] * kPageSize,
                        original_.begin() + (kPages[0] + 1) * kPageSize,
                        file.begin() + kPages[0] * kPageSize))
            c = format::u32(file.data() + kPages[0] * kPageSize + 4);
        Bytes expected = original_;
        for (std::uint32_t i = 1; i <= c; ++i) {
            for (std::uint32_t page : kPages)
                putPage(expected, page, pattern(page, c));
            putPage(expected, before + i - 1, pattern(before + i - 1, i));
        }
        if (file != expected)
            return std::nullopt;
        return c;
    };
    auto writer = [&](int progress) -> int {
        auto pager = openPager(db_);
        if (!pager)
            return 2;
        for (int round = 0; round < 100000; ++round) {
            auto txn = Transaction::begin(*pager);
            if (!txn)
                return 3;
            std::uint32_t next = (*txn)->pageCount() - before + 1;
            for (std::uint32_t page : kPages) {
                auto data = (*txn)->modify(page);
                if (!data)
                    return 4;
                Bytes content = pattern(page, next);
                std::copy(content.begin(), content.end(), (*data)->begin());
            }
            auto added = (*txn)->appendPage();
            if (!added)
                return 5;
            Bytes content = pattern(*added, next);
            std::copy(content.begin(), content.end(), (**(*txn)->modify(*added)).begin());
            if (!(*txn)->commit())
                return 6;
            char c = 'c';
            if (::write(progress, &c, 1) != 1)
                return 7;
        }
        return 0;
    };

    std::mt19937 random(20261231);
    std::uint32_t acknowledged = 0;
    int journalsLeft = 0;
    for (int kill = 0; kill < 12; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        Pipe progress;
        pid_t child = spawn([&] {
            progress.closeRead();
            return writer(progress.fds[1]);
        });
        progress.closeWrite();
        int waitFor = std::uniform_int_distribution<int>(1, 3)(random);
        for (int i = 0; i < waitFor; ++i) {
            ASSERT_TRUE(progress.readByte()) << "writer ended early: " << exitCode(child);
            ++acknowledged;
        }
        ::usleep(std::uniform_int_distribution<unsigned>(0, 3000)(random));
        ::kill(child, SIGKILL);
        ASSERT_EQ(exitCode(child), -SIGKILL);
        while (progress.readByte())
            ++acknowledged;

        // Recover a copy, so that the next writer meets the crash's leftovers itself.
        journalsLeft += journalThere(db_) ? 1 : 0;
        TempFolder scratch;
        fs::copy_file(db_, scratch / "Tavdata.mdb");
        if (journalThere(db_))
            fs::copy_file(journalPath(db_.string()),
                          journalPath((scratch / "Tavdata.mdb").string()));
        auto file = openDiskFile((scratch / "Tavdata.mdb").string(), OpenMode::ReadWrite);
        ASSERT_TRUE(file);
        ASSERT_TRUE(recoverJournal(**file));
        auto state = stateOf(testsupport::readAll((scratch / "Tavdata.mdb").string()));
        ASSERT_TRUE(state) << "the file is no committed state";
        EXPECT_GE(*state, acknowledged);
        EXPECT_LE(*state, acknowledged + 1);
        acknowledged = *state;
    }
    std::cout << "[          ] " << journalsLeft << " of 12 kills hit a commit in progress\n";
}
#endif // the process tests

// ---- a disk that forgets what was not synced when the power goes ------------------------------

// Every file of the disk keeps what its last sync made durable and the writes since. A crash
// keeps some of those writes and drops the others, as a real disk's cache may.
class ForgetfulDisk {
public:
    enum class Crash { DropUnsynced, KeepUnsynced, KeepDatabaseDropJournal, KeepEveryOther };

    struct File {
        Bytes durable, current;
        std::vector<std::pair<std::uint64_t, Bytes>> since; // offset, bytes; a cut has no bytes
        std::vector<std::uint64_t> cuts;
    };

    File& file(const std::string& name) { return files_[name]; }
    bool has(const std::string& name) const { return files_.count(name) > 0; }

    void crash(Crash how, const std::string& databaseName) {
        for (auto& [name, f] : files_) {
            Bytes survived = f.durable;
            int n = 0;
            for (const auto& [offset, bytes] : f.since) {
                bool keep = how == Crash::KeepUnsynced ||
                            (how == Crash::KeepDatabaseDropJournal && name == databaseName) ||
                            (how == Crash::KeepEveryOther && n++ % 2 == 0);
                if (!keep)
                    continue;
                if (bytes.empty()) {
                    survived.resize(offset);
                    continue;
                }
                if (survived.size() < offset + bytes.size())
                    survived.resize(offset + bytes.size());
                std::copy(bytes.begin(), bytes.end(), survived.begin() + offset);
            }
            f.durable = f.current = survived;
            f.since.clear();
        }
    }

private:
    std::map<std::string, File> files_;
};

class ForgetfulFile : public FileDevice {
public:
    ForgetfulFile(std::shared_ptr<ForgetfulDisk> disk, std::string name, bool syncs = true)
        : disk_(std::move(disk)), name_(std::move(name)), syncs_(syncs) {}

    Status read(std::uint64_t offset, std::uint8_t* buffer, std::size_t length) override {
        const Bytes& bytes = disk_->file(name_).current;
        if (offset + length > bytes.size())
            return Status::corrupt(name_ + ": read past the end");
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), length, buffer);
        return Status::ok();
    }
    Status write(std::uint64_t offset, const std::uint8_t* buffer, std::size_t length) override {
        auto& f = disk_->file(name_);
        if (f.current.size() < offset + length)
            f.current.resize(offset + length);
        std::copy_n(buffer, length, f.current.begin() + static_cast<std::ptrdiff_t>(offset));
        f.since.emplace_back(offset, Bytes(buffer, buffer + length));
        return Status::ok();
    }
    Result<std::uint64_t> size() override {
        return static_cast<std::uint64_t>(disk_->file(name_).current.size());
    }
    Status sync() override {
        auto& f = disk_->file(name_);
        if (syncs_) {
            f.durable = f.current;
            f.since.clear();
        }
        return Status::ok();
    }
    Status truncate(std::uint64_t size) override {
        auto& f = disk_->file(name_);
        f.current.resize(size);
        f.since.emplace_back(size, Bytes{});
        return Status::ok();
    }
    bool writable() const override { return true; }
    const std::string& name() const override { return name_; }
    Result<bool> journalExists() override { return disk_->has(name_ + "-journal"); }
    Result<std::unique_ptr<FileDevice>> openJournal(JournalOpen how) override {
        std::string journal = name_ + "-journal";
        if (how == JournalOpen::Existing && !disk_->has(journal))
            return Status::notFound(journal + ": no journal");
        disk_->file(journal);
        return std::unique_ptr<FileDevice>(
            std::make_unique<ForgetfulFile>(disk_, journal, journalSyncs_));
    }

    // For the test that proves the journal's sync matters: the journal's syncs do nothing.
    bool journalSyncs_ = true;

private:
    std::shared_ptr<ForgetfulDisk> disk_;
    std::string name_;
    bool syncs_;
};

struct CrashRun {
    int failures = 0;
    std::string firstFailure;
};

// Commit c1 runs through; commit c2 (whole pages, an appended one, and a page of which it changes
// two sectors) is stopped before each of its page writes (and after the last, and not at all), then
// the power goes with each way of forgetting. What the next opener finds must be the state after c1
// or after c2; after c2 when c2 had reported success.
CrashRun crashEverywhere(const Bytes& original, bool journalSyncs) {
    using Crash = ForgetfulDisk::Crash;
    const std::uint32_t before = static_cast<std::uint32_t>(original.size() / kPageSize);
    const int writes = static_cast<int>(kPages.size()) + 3;
    CrashRun run;
    auto fail = [&](const std::string& what) {
        if (run.failures++ == 0)
            run.firstFailure = what;
    };
    for (Crash how : {Crash::DropUnsynced, Crash::KeepUnsynced, Crash::KeepDatabaseDropJournal,
                      Crash::KeepEveryOther}) {
        for (int stopAt = 0; stopAt <= writes + 1; ++stopAt) {
            std::string where = "crash " + std::to_string(static_cast<int>(how)) +
                                ", stopped before write " + std::to_string(stopAt);
            auto disk = std::make_shared<ForgetfulDisk>();
            disk->file("db") = {original, original, {}, {}};
            auto device = std::make_unique<ForgetfulFile>(disk, "db");
            device->journalSyncs_ = journalSyncs;
            auto pager = Pager::open(std::move(device));
            if (!pager) {
                fail(where + ": " + pager.status().message());
                continue;
            }
            Bytes afterFirst, afterSecond;
            bool secondReported = false;
            {
                auto txn = Transaction::begin(**pager);
                afterFirst = stage(**txn, original, {kPages[0], kPages[2]}, 1, 21);
                if (!(*txn)->commit())
                    fail(where + ": first commit");
            }
            {
                auto txn = Transaction::begin(**pager);
                afterSecond = stage(**txn, afterFirst, kPages, 1, 22);
                // A small change: two sectors of page 2, and the two between them unchanged.
                auto page2 = (*txn)->modify(2);
                for (std::size_t at : {2 * 512 + 7, 5 * 512 + 100}) {
                    (**page2)[at] ^= 0x5A;
                    afterSecond[2 * kPageSize + at] ^= 0x5A;
                }
                (*txn)->setFaultHook([&](int done) { return done != stopAt; });
                secondReported = static_cast<bool>((*txn)->commit());
            }
            (void)before;
            disk->crash(how, "db");
            ForgetfulFile reopened(disk, "db");
            if (Status recovered = recoverJournal(reopened); !recovered) {
                fail(where + ": recovery failed: " + recovered.message());
                continue;
            }
            const Bytes& now = disk->file("db").current;
            bool first = now == afterFirst, second = now == afterSecond;
            if (!first && !second)
                fail(where +
                     ": the file is neither the state after the first nor the second commit");
            else if (secondReported && !second)
                fail(where + ": a commit reported as done was lost");
        }
    }
    return run;
}

TEST_F(JetTransaction, PowerCutKeepsTheLastCommittedStateWhateverTheDiskForgot) {
    CrashRun run = crashEverywhere(original_, true);
    EXPECT_EQ(run.failures, 0) << run.firstFailure;
}

// The same run with the journal's sync left out must go wrong: this proves that the test above
// would notice if the sync went missing.
TEST_F(JetTransaction, WithoutTheJournalSyncAPowerCutTearsTheFile) {
    CrashRun run = crashEverywhere(original_, false);
    EXPECT_GT(run.failures, 0);
}

// ---- what the file needs from its share ------------------------------------------------------

TEST(SharedWriting, MountsWhoseLocksStayOnThisComputerAreRecognised) {
    struct Case {
        const char* line;
        const char* mountPoint;
        const char* problem; // "" when locks reach the server
    };
    const Case cases[] = {
        {"36 35 98:0 / /srv/office rw,noatime master:1 - ext4 /dev/sda1 rw,errors=continue",
         "/srv/office", ""},
        {"40 25 0:44 / /mnt/nas rw,relatime shared:5 - nfs nas:/export rw,vers=3,nolock,proto=tcp",
         "/mnt/nas", "an NFS mount with nolock"},
        {"41 25 0:45 / /mnt/nas4 rw,relatime - nfs4 nas:/ "
         "rw,vers=4.2,local_lock=none,addr=10.0.0.2",
         "/mnt/nas4", ""},
        {"42 25 0:46 / /mnt/posix rw - nfs4 nas:/ rw,vers=4.1,local_lock=posix", "/mnt/posix",
         "an NFS mount with local_lock=posix"},
        {"43 25 0:47 / /mnt/all rw - nfs nas:/x rw,local_lock=all", "/mnt/all",
         "an NFS mount with local_lock=all"},
        {"44 25 0:48 / /mnt/Gemeinsame\\040Daten rw,relatime - cifs //server/daten "
         "rw,vers=3.1.1,cache=strict,nobrl,uid=1000",
         "/mnt/Gemeinsame Daten", "an SMB mount with nobrl"},
        {"45 25 0:49 / /mnt/smb rw,relatime - cifs //server/daten rw,vers=3.0,cache=strict",
         "/mnt/smb", ""},
        {"46 25 0:50 / /mnt/smb3 rw - smb3 //server/x rw,nobrl", "/mnt/smb3",
         "an SMB mount with nobrl"},
        {"47 25 0:51 / /home/u/remote rw,nosuid - fuse.sshfs u@host:/ rw,user_id=1000",
         "/home/u/remote", "an sshfs mount (its locks stay on this computer)"},
        // A mount with nolock only in its per-mount options still counts.
        {"48 25 0:52 / /mnt/odd rw,nolock - nfs nas:/y rw", "/mnt/odd", "an NFS mount with nolock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto entry = parseMountInfoLine(c.line);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->mountPoint, c.mountPoint);
        EXPECT_EQ(lockProblemOf(*entry), c.problem);
    }
    for (const char* broken : {"", "36 35 98:0 / /x", "36 35 98:0 / /x rw shared:1 -"})
        EXPECT_FALSE(parseMountInfoLine(broken)) << broken;

    // The longest mount point holding the path wins, not one that merely starts alike.
    std::string info = std::string(cases[0].line) + "\n" + cases[1].line + "\n" +
                       "50 40 0:60 / /mnt/nas/sub rw - ext4 /dev/sdb rw\n" +
                       "1 0 8:1 / / rw - ext4 /dev/root rw\n";
    EXPECT_EQ(mountHolding(info, "/mnt/nas/Tavdata.mdb")->mountPoint, "/mnt/nas");
    EXPECT_EQ(mountHolding(info, "/mnt/nas/sub/Tavdata.mdb")->mountPoint, "/mnt/nas/sub");
    EXPECT_EQ(mountHolding(info, "/mnt/nasty/Tavdata.mdb")->mountPoint, "/");
    EXPECT_EQ(jetLockFilePath("/srv/office/Tavdata.mdb"), "/srv/office/Tavdata.ldb");
    EXPECT_EQ(jetLockFilePath("/srv/my.folder/Tavdata"), "/srv/my.folder/Tavdata.ldb");
}

#ifndef _WIN32
// The tests below hold locks and run writers in other processes through fcntl() and fork(); on
// Windows the same is proven by the Windows and Linux copies writing one file (tests/windows).

// A lock file as a Jet program keeps it: one 64-byte entry per user, computer name first.
void writeLockFile(const fs::path& path, const std::vector<std::string>& computers) {
    Bytes bytes;
    for (const std::string& computer : computers) {
        Bytes entry(64, 0);
        std::copy(computer.begin(), computer.end(), entry.begin());
        std::string user = "Admin";
        std::copy(user.begin(), user.end(), entry.begin() + 32);
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    writeAll(path, bytes);
}

TEST_F(JetTransaction, AJetProgramHoldingTheFileBlocksWritesAndRollbacks) {
    fs::path ldb = folder_ / "Tavdata.ldb";
    writeLockFile(ldb, {"PC-BUERO", "PC-EMPFANG"});
    Stopped stopped = stopBeforeJournalRemoval(db_, original_);
    Pipe ready, hold;
    pid_t jet = spawn([&]() -> int {
        // The second user's byte, held as a Jet program holds it while it has the file open.
        int fd = ::open(ldb.c_str(), O_RDWR);
        struct flock user {};
        user.l_type = F_WRLCK;
        user.l_whence = SEEK_SET;
        user.l_start = 0x10000002;
        user.l_len = 1;
        if (fd < 0 || ::fcntl(fd, F_SETLK, &user) != 0)
            return 2;
        ready.writeByte();
        hold.readByte();
        return 0;
    });
    ASSERT_TRUE(ready.readByte());
    {
        auto file = openDiskFile(db_.string(), OpenMode::ReadWrite);
        Status refused = recoverJournal(**file);
        EXPECT_EQ(refused.kind(), Status::Kind::InUse) << refused.message();
        EXPECT_EQ(refused.subject(), "PC-EMPFANG");
        EXPECT_EQ(current(), stopped.file);
        EXPECT_TRUE(journalThere(db_));
    }
    writeAll(db_, original_);
    writeAll(journalPath(db_.string()), {});
    {
        auto pager = openPager(db_);
        auto txn = Transaction::begin(*pager, kShort);
        ASSERT_EQ(txn.status().kind(), Status::Kind::InUse) << txn.status().message();
        EXPECT_EQ(txn.status().subject(), "PC-EMPFANG");
        EXPECT_NE(txn.status().message().find("on computer PC-EMPFANG"), std::string::npos);
        // Reading goes on.
        EXPECT_TRUE(ReadLock::acquire(*pager, kShort));
    }
    ::kill(jet, SIGKILL);
    exitCode(jet);
    // Left behind by a Jet program that crashed: nobody holds a byte, so it does not block.
    auto pager = openPager(db_);
    auto txn = Transaction::begin(*pager, kShort);
    EXPECT_TRUE(txn) << txn.status().message();
}

// A writer killed in the middle of a commit; then a program that knows nothing of the journal
// changes the file. The next opener must not roll the old pages back over that change.
TEST_F(JetTransaction, JournalOfAFileChangedSinceIsKeptAndTheFileLeftAlone) {
    // The backup: the file before an earlier commit to a page the killed commit also writes.
    const Bytes backup = original_;
    {
        auto pager = openPager(db_);
        auto txn = Transaction::begin(*pager);
        stage(**txn, original_, {kPages[1]}, 0, 30);
        ASSERT_TRUE((*txn)->commit());
    }
    const Bytes committed = current();
    pid_t writer = spawn([&]() -> int {
        auto pager = openPager(db_);
        auto txn = Transaction::begin(*pager);
        if (!txn)
            return 2;
        stage(**txn, committed, kPages, 1, 31);
        (*txn)->setFaultHook([](int done) {
            if (done == 3)
                ::raise(SIGKILL);
            return true;
        });
        (void)(*txn)->commit();
        return 3;
    });
    ASSERT_EQ(exitCode(writer), -SIGKILL);
    ASSERT_TRUE(journalThere(db_));
    const Bytes crashed = current();
    const Bytes journalBytes = testsupport::readAll(journalPath(db_.string()));

    struct Change {
        const char* what;
        std::function<void(Bytes&)> apply;
        bool refused;
    };
    const Change changes[] = {
        {"a byte of a page the commit writes, edited in place",
         [](Bytes& f) { f[kPages[4] * kPageSize + 300] ^= 0x5A; }, true},
        {"a byte of a page it already wrote", [](Bytes& f) { f[kPages[0] * kPageSize + 9] ^= 1; },
         true},
        {"the file restored from an older backup", [&](Bytes& f) { f = backup; }, true},
        {"a page appended", [](Bytes& f) { f.resize(f.size() + kPageSize, 0x11); }, true},
        {"a page the commit does not touch", [](Bytes& f) { f[2 * kPageSize + 100] ^= 1; }, false},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        Bytes changed = crashed;
        c.apply(changed);
        writeAll(db_, changed);
        writeAll(journalPath(db_.string()), journalBytes);
        auto db = Database::open(db_.string(), OpenMode::ReadWrite);
        if (c.refused) {
            ASSERT_FALSE(db);
            EXPECT_TRUE(journal::isRefusedJournal(db.status())) << db.status().message();
            EXPECT_EQ(current(), changed);
            EXPECT_TRUE(journalThere(db_));
            // A reader is refused too: what it would read is a half-written state.
            EXPECT_FALSE(Database::open(db_.string(), OpenMode::ReadOnly));
        } else {
            ASSERT_TRUE(db) << db.status().message();
            Bytes expected = committed;
            expected[2 * kPageSize + 100] ^= 1;
            EXPECT_EQ(current(), expected);
            EXPECT_FALSE(journalThere(db_));
        }
    }
}

// ---- the cache from one read to the next ------------------------------------------------------

struct Snapshot {
    std::size_t rows = 0;
    std::int64_t lastMaid = -1;
    std::vector<std::u16string> tables;
};

Snapshot readSnapshot(Database& db) {
    Snapshot snap;
    Status read = db.read([&]() -> Status {
        JET_ASSIGN(snap.tables, db.userTables());
        JET_ASSIGN(auto def, db.table("Nachrichten"));
        TableReader reader(db.pager(), *def);
        JET_TRY(reader.start());
        while (true) {
            JET_ASSIGN(bool more, reader.next());
            if (!more)
                break;
            ++snap.rows;
            JET_ASSIGN(Value maid, reader.value(*def->column(u"MAID")));
            if (const auto* n = std::get_if<std::int64_t>(&maid))
                snap.lastMaid = std::max(snap.lastMaid, *n);
        }
        return Status::ok();
    });
    EXPECT_TRUE(read) << read.message();
    return snap;
}

// One process reads, another commits between its reads: the reader keeps its pages while
// nothing changed and sees every commit of the other at its next read, catalog included.
TEST_F(JetTransaction, CacheSurvivesReadsUntilAnotherProcessCommits) {
    auto db = Database::open(db_.string(), OpenMode::ReadWrite);
    ASSERT_TRUE(db) << db.status().message();
    // The first commit makes the journal that carries the commit number; until then nothing
    // tells this reader whether the file changed, so it reads anew each time.
    Status first = (*db)->write([](WriteContext& context) -> Status {
        JET_ASSIGN(TableDef * def, context.table(u"Nachrichten"));
        TableWriter writer(context.transaction(), *def);
        ColumnValues values;
        values[def->column(u"MAID")->number] = std::int64_t{99999};
        return writer.insert(values).status();
    });
    ASSERT_TRUE(first) << first.message();
    Snapshot before = readSnapshot(**db);
    std::uint64_t pagesRead = (*db)->pager().pagesRead();
    Snapshot again = readSnapshot(**db);
    EXPECT_EQ((*db)->pager().pagesRead(), pagesRead)
        << "nothing changed, yet pages were read again";
    EXPECT_EQ(again.rows, before.rows);

    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t other = spawn([&]() -> int {
            auto mine = Database::open(db_.string(), OpenMode::ReadWrite);
            if (!mine)
                return 2;
            Status s = (*mine)->write([&](WriteContext& context) -> Status {
                if (round == 3) {
                    TableSchema schema{u"Neu", {longColumn(u"A")}, {}};
                    JET_TRY(createTable(context.transaction(), schema, DateTime{45000.0}).status());
                }
                JET_ASSIGN(TableDef * def, context.table(u"Nachrichten"));
                TableWriter writer(context.transaction(), *def);
                ColumnValues values;
                values[def->column(u"MAID")->number] = std::int64_t{100000 + round};
                values[def->column(u"Nachricht")->number] = std::u16string(200 * round, u'n');
                return writer.insert(values).status();
            });
            return s ? 0 : 3;
        });
        ASSERT_EQ(exitCode(other), 0);
        Snapshot now = readSnapshot(**db);
        EXPECT_EQ(now.rows, before.rows + static_cast<std::size_t>(round));
        EXPECT_EQ(now.lastMaid, 100000 + round);
        EXPECT_EQ(now.tables.size(), before.tables.size() + (round >= 3 ? 1u : 0u));
        EXPECT_GT((*db)->pager().pagesRead(), pagesRead);
        pagesRead = (*db)->pager().pagesRead();
        readSnapshot(**db);
        EXPECT_EQ((*db)->pager().pagesRead(), pagesRead);
    }
}

// The content version under a lock: the same while nothing is committed, new after a commit of
// another process and after this handle's own; never a value another handle has shown.
TEST_F(JetTransaction, ContentVersionChangesWithEveryCommitAndOnlyThen) {
    auto db = Database::open(db_.string(), OpenMode::ReadWrite);
    ASSERT_TRUE(db) << db.status().message();
    auto insert = [](Database& target, std::int64_t maid) {
        return target.write([&](WriteContext& context) -> Status {
            JET_ASSIGN(TableDef * def, context.table(u"Nachrichten"));
            TableWriter writer(context.transaction(), *def);
            ColumnValues values;
            values[def->column(u"MAID")->number] = maid;
            return writer.insert(values).status();
        });
    };
    auto version = [](Database& target) {
        std::uint64_t seen = 0;
        Status read = target.read([&]() -> Status {
            seen = target.pager().contentVersion();
            return Status::ok();
        });
        EXPECT_TRUE(read) << read.message();
        return seen;
    };
    ASSERT_TRUE(insert(**db, 1)); // from here on the journal carries the commit number
    std::set<std::uint64_t> seen;
    std::uint64_t last = version(**db);
    seen.insert(last);
    EXPECT_EQ(version(**db), last) << "nothing was committed";

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t other = spawn([&]() -> int {
            auto mine = Database::open(db_.string(), OpenMode::ReadWrite);
            return mine && insert(**mine, 100 + round) ? 0 : 3;
        });
        ASSERT_EQ(exitCode(other), 0);
        const std::uint64_t afterOther = version(**db);
        EXPECT_TRUE(seen.insert(afterOther).second) << "another process committed";
        EXPECT_EQ(version(**db), afterOther);

        ASSERT_TRUE(insert(**db, 200 + round));
        const std::uint64_t afterOwn = version(**db);
        EXPECT_TRUE(seen.insert(afterOwn).second) << "this handle committed";
        EXPECT_EQ(version(**db), afterOwn);
    }

    // A second handle of this process, on the same file, has versions of its own.
    auto second = Database::open(db_.string(), OpenMode::ReadWrite);
    ASSERT_TRUE(second) << second.status().message();
    EXPECT_TRUE(seen.insert(version(**second)).second);
}

#endif // the tests with other processes

} // namespace
