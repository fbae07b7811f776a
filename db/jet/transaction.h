#pragma once

#include "db/jet/pager.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace jet {

// How long a program waits for another program's lock before it gives up.
constexpr std::chrono::milliseconds kDefaultLockTimeout{5000};

// Test hook: called before each page write of a commit with the number of writes done so far,
// and once more after the last one (before the file is synced and the journal marked done);
// returning false stops the commit right there, as if the process had been killed: nothing is
// cleaned up, the lock is let go.
using CommitFaultHook = std::function<bool(int writesDone)>;

// One change to the file, all or nothing. Pages are read through the transaction (so it sees its
// own changes), modified as staged copies, and written at commit behind a rollback journal:
//   1. the old images of the pages that will be overwritten, and a checksum of what will be
//      written, go to the journal, which is synced;
//   2. the new pages are written into the database file, which is synced;
//   3. the journal is marked done in place (see journal.h).
// A crash before 3 leaves a journal that the next opener rolls back. The whole time, the writer
// holds the exclusive lock of the database file. Two syncs per commit, no file made or removed.
class Transaction : public PageSource {
public:
    // Takes the exclusive lock (waiting up to `timeout`), refuses when writing is unsafe
    // (FileDevice::checkWritingIsSafe), rolls back a journal left by a crashed writer, and
    // forgets cached pages when another program has committed since.
    static Result<std::unique_ptr<Transaction>>
    begin(Pager& pager, std::chrono::milliseconds timeout = kDefaultLockTimeout);
    ~Transaction()
        override; // an open transaction is abandoned: staged pages are dropped, the lock freed

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The current content of a page: staged if this transaction changed it, else from the file.
    // A staged page comes back as a copy, so later changes do not alter what a caller holds.
    Result<PageRef> page(std::uint32_t number) override;
    // A staged, writable copy of an existing page (or of a page this transaction appended).
    Result<PageData*> modify(std::uint32_t number);
    // A new zero-filled page at the end of the file.
    Result<std::uint32_t> appendPage();
    // Pages of the file including those this transaction appended.
    std::uint32_t pageCount() const override;
    const std::string& fileName() const override;

    // Ends the transaction either way; on failure the file is as before (or holds a journal that
    // the next writer rolls back) and the message says which.
    Status commit();
    // Drops every staged change and releases the lock.
    void rollback();

    // Number of pages that commit will write (journal not included); for the benchmarks.
    std::size_t stagedPages() const;
    void setFaultHook(CommitFaultHook hook);

private:
    explicit Transaction(Pager& pager);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A consistent view for reading: holds the shared lock of the database file while it lives, so
// that no writer changes the file meanwhile, and forgets cached pages when taken if another
// program has committed since the last look. A journal found
// meanwhile is repaired first (see recoverJournal). Inside a write transaction of the same handle
// it is granted at once and keeps the cache.
class ReadLock {
public:
    static Result<std::unique_ptr<ReadLock>>
    acquire(Pager& pager, std::chrono::milliseconds timeout = kDefaultLockTimeout);
    ~ReadLock();

private:
    explicit ReadLock(Pager& pager) : pager_(pager) {}
    Pager& pager_;
};

// The journal's path for a database file: a hidden file beside it, named after it.
std::string journalPath(const std::string& databasePath);

// Rolls back a journal left by a crashed writer, if there is one, under the exclusive lock.
// Called by Transaction::begin and by Database::open before anything is read. A read-only handle
// that finds a journal repairs the file through a second, writable handle; where the file cannot
// be opened for writing it reports Status::locked, since reading would show a half-written state.
// The handle must not hold a lock already.
Status recoverJournal(FileDevice& file, std::chrono::milliseconds timeout = kDefaultLockTimeout);
// The same for an open pager, whose cache is refreshed when a journal was rolled back.
Status recoverJournal(Pager& pager);

} // namespace jet
