#include "db/jet/transaction.h"

#include "db/jet/journal.h"

#include <vector>

namespace jet {

using format::kPageSize;

namespace {

// Pages below the lock byte: the most a Jet 4 file can hold.
constexpr std::uint32_t kMaxPages = static_cast<std::uint32_t>(kLockOffset / kPageSize);

Status interruptedWrite(const FileDevice& file) {
    return Status::locked(file.name() + ": a write of another program was interrupted; open the "
                                        "database for writing once to repair it");
}

// With no lock held: repairs a journal that a reader found.
Status repairForReader(FileDevice& file, std::chrono::milliseconds timeout) {
    if (file.writable())
        return recoverJournal(file, timeout);
    auto writable = file.reopenWritable();
    if (!writable)
        return interruptedWrite(file);
    return recoverJournal(**writable, timeout);
}

} // namespace

Status recoverJournal(FileDevice& file, std::chrono::milliseconds timeout) {
    if (file.writable()) {
        JET_TRY(file.lock(LockMode::Exclusive, timeout));
        auto recovered = journal::recoverLocked(file);
        file.unlock(LockMode::Exclusive);
        return recovered.status();
    }
    // Under the shared lock no writer is at work, so a journal seen then is a crashed one.
    JET_TRY(file.lock(LockMode::Shared, timeout));
    auto seen = journal::state(file);
    file.unlock(LockMode::Shared);
    JET_TRY(seen);
    if (!seen->pending)
        return Status::ok();
    return repairForReader(file, timeout);
}

Status recoverJournal(Pager& pager) {
    FileDevice& file = pager.file();
    bool inTransaction = file.holdsLock(LockMode::Exclusive);
    if (!inTransaction && file.holdsLock(LockMode::Shared)) {
        // A reader of this handle keeps the lock: no writer can be at work, nor can we repair.
        JET_ASSIGN(journal::State seen, journal::state(file));
        return seen.pending ? interruptedWrite(file) : Status::ok();
    }
    if (!file.writable()) {
        // The repair, if any, went through another handle, so the cache cannot tell.
        JET_TRY(recoverJournal(file));
        return pager.refresh();
    }
    JET_TRY(file.lock(LockMode::Exclusive, kDefaultLockTimeout));
    auto recovered = journal::recoverLocked(file);
    Status status = recovered.status();
    if (recovered && recovered->fileChanged)
        status = pager.refresh();
    file.unlock(LockMode::Exclusive);
    return status;
}

struct Transaction::Impl {
    explicit Impl(Pager& p) : pager(p), file(p.file()) {}

    struct Staged {
        std::shared_ptr<PageData> data;
        PageRef original; // null for a page this transaction appended
        bool changed() const { return !original || *data != *original; }
    };

    Status ended() const {
        return Status::conflict(file.name() + ": the write transaction has already ended");
    }
    void finish() {
        staged.clear();
        if (open) {
            open = false;
            file.unlock(LockMode::Exclusive);
        }
    }
    // After the first page write: puts the old images back so that the caller's error leaves the
    // file as it was. When that fails too, the journal stays for the next writer.
    Status undo(const Status& cause) {
        Status undone = Status::ok();
        for (const auto& [number, page] : staged) {
            if (page.original && page.changed())
                undone =
                    file.write(std::uint64_t{number} * kPageSize, page.original->data(), kPageSize);
            if (!undone)
                break;
        }
        if (undone)
            undone = file.truncate(std::uint64_t{pageCountBefore} * kPageSize);
        if (undone)
            undone = file.sync();
        if (undone && journal)
            undone = journal::markDone(*journal, commitNumber);
        journal.reset();
        finish();
        if (undone)
            return Status(cause.kind(), cause.message() + "; the database was left unchanged");
        return Status(cause.kind(), cause.message() + "; undoing the commit failed too (" +
                                        undone.message() +
                                        "); the next program that opens the database for "
                                        "writing finishes or undoes the commit");
    }

    Pager& pager;
    FileDevice& file;
    std::map<std::uint32_t, Staged> staged;
    std::uint32_t pageCountBefore = 0;
    std::uint32_t pageCount = 0;
    std::uint64_t commitNumber = 0;      // the number this commit gives itself in the journal
    std::unique_ptr<FileDevice> journal; // open from the journal's write to its done mark
    bool open = true;
    CommitFaultHook faultHook;
};

Transaction::Transaction(Pager& pager) : impl_(std::make_unique<Impl>(pager)) {}

Transaction::~Transaction() {
    impl_->finish();
}

Result<std::unique_ptr<Transaction>> Transaction::begin(Pager& pager,
                                                        std::chrono::milliseconds timeout) {
    FileDevice& file = pager.file();
    if (!file.writable())
        return Status::io(file.name() + ": the database is open for reading only");
    if (file.holdsLock(LockMode::Exclusive))
        return Status::conflict(file.name() +
                                ": a write transaction is already open on this handle");
    JET_TRY(file.lock(LockMode::Exclusive, timeout));
    // Under the lock, so that a Jet program that opens the file meanwhile is seen.
    Status status = file.checkWritingIsSafe();
    // Before anything is read: a crashed writer's half-written pages must not reach the cache.
    Result<journal::Recovery> recovered = journal::Recovery{};
    if (status) {
        recovered = journal::recoverLocked(file);
        status = recovered.status();
    }
    if (status)
        status = recovered->fileChanged ? pager.refresh() : pager.revalidate(recovered->commits);
    if (!status) {
        file.unlock(LockMode::Exclusive);
        return status;
    }
    std::unique_ptr<Transaction> txn(new Transaction(pager));
    txn->impl_->pageCountBefore = txn->impl_->pageCount = pager.pageCount();
    txn->impl_->commitNumber = recovered->commits + 1;
    return txn;
}

Result<PageRef> Transaction::page(std::uint32_t number) {
    auto it = impl_->staged.find(number);
    if (it != impl_->staged.end())
        return PageRef(std::make_shared<const PageData>(*it->second.data));
    return impl_->pager.page(number);
}

Result<PageData*> Transaction::modify(std::uint32_t number) {
    Impl& t = *impl_;
    if (!t.open)
        return t.ended();
    auto it = t.staged.find(number);
    if (it != t.staged.end())
        return it->second.data.get();
    if (number >= t.pageCount)
        return Status::corrupt(t.file.name() + ": page " + std::to_string(number) +
                               " lies beyond the end of the file (" + std::to_string(t.pageCount) +
                               " pages)");
    JET_ASSIGN(PageRef original, t.pager.page(number));
    auto copy = std::make_shared<PageData>(*original);
    PageData* writable = copy.get();
    t.staged.emplace(number, Impl::Staged{std::move(copy), std::move(original)});
    return writable;
}

Result<std::uint32_t> Transaction::appendPage() {
    Impl& t = *impl_;
    if (!t.open)
        return t.ended();
    if (t.pageCount >= kMaxPages)
        return Status::unsupported(t.file.name() +
                                   ": the database would grow beyond 2 GiB, the most a Jet 4 "
                                   "file can hold");
    std::uint32_t number = t.pageCount++;
    t.staged.emplace(number, Impl::Staged{std::make_shared<PageData>(), nullptr});
    return number;
}

std::uint32_t Transaction::pageCount() const {
    return impl_->open ? impl_->pageCount : impl_->pager.pageCount();
}

const std::string& Transaction::fileName() const {
    return impl_->file.name();
}

std::size_t Transaction::stagedPages() const {
    std::size_t count = 0;
    for (const auto& entry : impl_->staged)
        count += entry.second.changed() ? 1 : 0;
    return count;
}

void Transaction::setFaultHook(CommitFaultHook hook) {
    impl_->faultHook = std::move(hook);
}

void Transaction::rollback() {
    impl_->finish();
}

Status Transaction::commit() {
    Impl& t = *impl_;
    if (!t.open)
        return t.ended();
    std::vector<journal::PageWrite> writes;
    for (const auto& [number, page] : t.staged) {
        if (page.changed())
            writes.push_back({number, page.original.get(), page.data.get()});
    }
    if (writes.empty()) {
        t.finish();
        return Status::ok();
    }

    // Even a commit that only appends gets a journal: it records the old size, so that a crash
    // cannot leave half a page at the end of the file.
    auto journal = journal::write(t.file, t.pageCountBefore, t.pageCount, writes, t.commitNumber);
    if (!journal) {
        t.finish(); // the database is untouched, and a journal that does not check out is ignored
        return journal.status();
    }
    t.journal = std::move(*journal);

    int done = 0;
    auto crashHere = [&]() -> bool { return t.faultHook && !t.faultHook(done); };
    auto crashed = [&] {
        Status status = Status::io(t.file.name() + ": the commit was stopped after " +
                                   std::to_string(done) + " page writes (simulated crash)");
        t.journal.reset();
        t.finish();
        return status;
    };
    // Ascending order: appended pages extend the file without holes. Of a page that existed only
    // the stretch from its first to its last changed sector is written.
    for (const journal::PageWrite& w : writes) {
        if (crashHere())
            return crashed();
        std::size_t from = 0, to = kPageSize;
        if (w.before) {
            const std::uint8_t changed = journal::changedSectors(*w.before, *w.after);
            if (changed == 0) { // staged as changed, so never; but nothing to write then
                ++done;
                continue;
            }
            while (!((changed >> (from / journal::kSectorSize)) & 1))
                from += journal::kSectorSize;
            while (!((changed >> (to / journal::kSectorSize - 1)) & 1))
                to -= journal::kSectorSize;
        }
        if (Status s = t.file.write(std::uint64_t{w.page} * kPageSize + from,
                                    w.after->data() + from, to - from);
            !s)
            return t.undo(s);
        ++done;
    }
    if (crashHere())
        return crashed();
    if (Status s = t.file.sync(); !s)
        return t.undo(s);
    // The done mark needs no sync of its own: lost in a crash, it leaves a journal whose pages all
    // hold the new content, which the next writer marks done without touching the file.
    if (Status marked = journal::markDone(*t.journal, t.commitNumber); !marked)
        return t.undo(marked);
    t.journal.reset(); // closed before the lock goes: a network share publishes it then

    for (auto& [number, page] : t.staged)
        t.pager.replaceCached(number, std::move(page.data));
    t.pager.setPageCount(t.pageCount);
    t.pager.noteOwnCommit(t.commitNumber);
    t.finish();
    return Status::ok();
}

Result<std::unique_ptr<ReadLock>> ReadLock::acquire(Pager& pager,
                                                    std::chrono::milliseconds timeout) {
    FileDevice& file = pager.file();
    if (file.holdsLock(LockMode::Shared)) {
        // Nested in a write transaction or another read of this handle, which already checked.
        JET_TRY(file.lock(LockMode::Shared, timeout));
        return std::unique_ptr<ReadLock>(new ReadLock(pager));
    }
    // A journal found under the shared lock is repaired with the lock let go; a writer may crash
    // again meanwhile, hence a few rounds.
    for (int round = 0; round < 4; ++round) {
        JET_TRY(file.lock(LockMode::Shared, timeout));
        auto seen = journal::state(file);
        if (seen && !seen->pending) {
            if (Status fresh = pager.revalidate(seen->commits); !fresh) {
                file.unlock(LockMode::Shared);
                return fresh;
            }
            return std::unique_ptr<ReadLock>(new ReadLock(pager));
        }
        file.unlock(LockMode::Shared);
        JET_TRY(seen);
        JET_TRY(repairForReader(file, timeout));
    }
    return interruptedWrite(file);
}

ReadLock::~ReadLock() {
    pager_.file().unlock(LockMode::Shared);
}

} // namespace jet
