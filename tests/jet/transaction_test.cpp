#include "db/jet/database.h"
#include "db/jet/transaction.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#ifndef _WIN32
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

bool journalThere(const fs::path& db) {
    return fs::exists(journalPath(db.string()));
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

// A commit stopped before each of its page writes, and once after the last: whoever opens the
// file next finds it exactly as before; the commit that runs through leaves exactly the new file.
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
        EXPECT_EQ(current(), original_);
        EXPECT_FALSE(journalThere(db_));
    }
}

// Fails the n-th write (once, or from then on) or every sync of the database file.
class FailingFile : public FileDevice {
public:
    FailingFile(std::unique_ptr<FileDevice> inner, int failWrite, bool keepFailing, bool failSync)
        : inner_(std::move(inner)), failWrite_(failWrite), keepFailing_(keepFailing),
          failSync_(failSync) {}
    Status read(std::uint64_t offset, std::uint8_t* buffer, std::size_t length) override {
        return inner_->read(offset, buffer, length);
    }
    Status write(std::uint64_t offset, const std::uint8_t* buffer, std::size_t length) override {
        int n = writes_++;
        if (n == failWrite_ || (keepFailing_ && failWrite_ >= 0 && n > failWrite_))
            return Status::io(name() + ": write failed (test)");
        return inner_->write(offset, buffer, length);
    }
    Result<std::uint64_t> size() override { return inner_->size(); }
    Status sync() override {
        return failSync_ ? Status::io(name() + ": sync failed (test)") : inner_->sync();
    }
    Status truncate(std::uint64_t size) override { return inner_->truncate(size); }
    bool writable() const override { return writable_ && inner_->writable(); }
    const std::string& name() const override { return inner_->name(); }
    Result<bool> tryLockByte(LockMode mode) override { return inner_->tryLockByte(mode); }
    void unlockByte() override { inner_->unlockByte(); }
    Result<bool> journalExists() override { return inner_->journalExists(); }
    Result<std::unique_ptr<FileDevice>> openJournal(JournalOpen how) override {
        return inner_->openJournal(how);
    }
    Status removeJournal() override { return inner_->removeJournal(); }

    bool writable_ = true;

private:
    std::unique_ptr<FileDevice> inner_;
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

// A fully written commit stopped before the journal is removed: the file holds the new pages and
// the journal is complete.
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
        (*txn)->setFaultHook([](int done) { return done < static_cast<int>(kPages.size()) + 2; });
        EXPECT_FALSE((*txn)->commit());
    }
    return {testsupport::readAll(db.string()), testsupport::readAll(journalPath(db.string()))};
}

TEST_F(JetTransaction, DamagedJournalIsDiscardedWithoutTouchingTheFile) {
    Stopped stopped = stopBeforeJournalRemoval(db_, original_);
    ASSERT_NE(stopped.file, original_);
    const std::size_t header = 32, record = 4 + kPageSize + 4;
    ASSERT_EQ(stopped.journal.size(), header + kPages.size() * record);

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
          Damage{"last byte missing", cut(end - 1)},
          Damage{"one byte more", [](Bytes& j) { j.push_back(0); }}, Damage{"magic", flip(0)},
          Damage{"page count", flip(16)}, Damage{"record count", flip(20)},
          Damage{"header checksum", flip(28)}, Damage{"page number", flip(header + record)},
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
    ASSERT_TRUE(recoverJournal(**pager));
    EXPECT_EQ(memory.bytes(), original_);
    EXPECT_FALSE(memory.journal());

    txn = Transaction::begin(**pager);
    ASSERT_TRUE(txn);
    stage(**txn, original_, kPages, 1, 8);
    ASSERT_TRUE((*txn)->commit());
    EXPECT_EQ(memory.bytes(), expected);
    EXPECT_FALSE(memory.journal());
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

} // namespace
