#pragma once

#include "db/jet/status.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jet {

enum class LockMode { Shared, Exclusive };

// The byte that the database lock covers. Jet keeps its own byte-range locks in
// 0x10000001..0x6FF800FF and a Jet 4 file never exceeds 2 GiB, so this byte clashes with neither
// Jet's locks nor real data; on Windows, where byte-range locks are mandatory, no read of the file
// ever touches it.
constexpr std::uint64_t kLockOffset = 0x80000000;

// The bytes of the database lock. Database is the lock itself (shared for readers, exclusive for
// the writer). A writer holds Pending exclusively while it waits for the readers to finish, and a
// reader takes its lock only after a moment's shared hold of Pending: a waiting writer stops new
// readers, so looping readers cannot starve it. Readers that have to wait hold ReadersWaiting
// shared, and a writer takes Pending only when none does: writers queuing one after another
// cannot starve the readers either; the turns alternate.
enum class LockByte { Database, Pending, ReadersWaiting };
constexpr std::uint64_t lockByteOffset(LockByte byte) {
    return kLockOffset + static_cast<std::uint64_t>(byte);
}

// Existing: the journal as it is, for reading. ForWriting: opened for writing, created when
// missing; its content stays (the journal is kept from commit to commit and marked done in place).
enum class JournalOpen { Existing, ForWriting };

// The engine's only door to the outside: a file of bytes. Tests put fakes behind it (memory,
// failing writes, a power cut after the N-th write); see ForwardingFile.
class FileDevice {
public:
    virtual ~FileDevice() = default;

    // Reads exactly `length` bytes or fails; a read past the end is an error, never short.
    virtual Status read(std::uint64_t offset, std::uint8_t* buffer, std::size_t length) = 0;
    virtual Status write(std::uint64_t offset, const std::uint8_t* buffer, std::size_t length) = 0;
    virtual Result<std::uint64_t> size() = 0;
    virtual Status sync() = 0;
    virtual Status truncate(std::uint64_t size) = 0;
    virtual bool writable() const = 0;
    // Names the file in messages.
    virtual const std::string& name() const = 0;

    // The database lock (one byte at kLockOffset), counted per handle: a handle that holds the
    // exclusive lock gets any further lock at once, a shared lock can be taken again, and an
    // exclusive lock is refused while the handle holds only a shared one (two readers that both
    // wanted to upgrade would wait on each other). Waits up to `timeout`, polling.
    Status lock(LockMode mode, std::chrono::milliseconds timeout);
    // Gives back one lock taken with lock(); the file is unlocked when the last one goes.
    void unlock(LockMode mode);
    bool holdsLock(LockMode mode) const {
        return mode == LockMode::Shared ? sharedLocks_ + exclusiveLocks_ > 0 : exclusiveLocks_ > 0;
    }

    // One attempt, without waiting, to lock `byte` in `mode`, replacing what this handle holds
    // there. False when another handle holds a conflicting lock. lock() and unlock() are built on
    // these two; a fake that wraps another device forwards them (and the functions below), else
    // it gets the defaults of a file nobody else can open.
    virtual Result<bool> tryLockByte(LockByte byte, LockMode mode);
    virtual void unlockByte(LockByte) {}

    // Changes whenever the file is written (on disk: the modification time in nanoseconds); 0
    // where nothing else can change the file. Together with the size and the journal's commit
    // counter it tells whether cached pages still hold.
    virtual Result<std::uint64_t> modificationTime() { return std::uint64_t{0}; }

    // Before any write: refuses when writing could damage the file although every lock was taken
    // (a Jet program has it open, or the share does not pass byte-range locks on).
    virtual Status checkWritingIsSafe() { return Status::ok(); }

    // The rollback journal that belongs to this file (a hidden file beside it, see journalPath).
    virtual Result<bool> journalExists();
    // Existing: NotFound when there is none. ForWriting: syncing a newly made journal the first
    // time also makes its existence durable.
    virtual Result<std::unique_ptr<FileDevice>> openJournal(JournalOpen how);
    // Removes the journal durably; a missing journal is fine.
    virtual Status removeJournal();
    // A second, writable handle on the same file: a reader uses it to repair the file after a
    // crashed writer.
    virtual Result<std::unique_ptr<FileDevice>> reopenWritable();

private:
    Status waitForLock(LockMode mode, std::chrono::milliseconds timeout);

    int sharedLocks_ = 0;
    int exclusiveLocks_ = 0;
};

// Hands every call to another device. Fakes derive from it and override only what they change.
class ForwardingFile : public FileDevice {
public:
    // Shared, so that several handles can stand for one file (a memory file's journal).
    explicit ForwardingFile(std::shared_ptr<FileDevice> inner) : inner_(std::move(inner)) {}

    Status read(std::uint64_t offset, std::uint8_t* buffer, std::size_t length) override {
        return inner_->read(offset, buffer, length);
    }
    Status write(std::uint64_t offset, const std::uint8_t* buffer, std::size_t length) override {
        return inner_->write(offset, buffer, length);
    }
    Result<std::uint64_t> size() override { return inner_->size(); }
    Status sync() override { return inner_->sync(); }
    Status truncate(std::uint64_t size) override { return inner_->truncate(size); }
    bool writable() const override { return inner_->writable(); }
    const std::string& name() const override { return inner_->name(); }
    Result<bool> tryLockByte(LockByte byte, LockMode mode) override {
        return inner_->tryLockByte(byte, mode);
    }
    void unlockByte(LockByte byte) override { inner_->unlockByte(byte); }
    Result<std::uint64_t> modificationTime() override { return inner_->modificationTime(); }
    Status checkWritingIsSafe() override { return inner_->checkWritingIsSafe(); }
    Result<bool> journalExists() override { return inner_->journalExists(); }
    Result<std::unique_ptr<FileDevice>> openJournal(JournalOpen how) override {
        return inner_->openJournal(how);
    }
    Status removeJournal() override { return inner_->removeJournal(); }
    Result<std::unique_ptr<FileDevice>> reopenWritable() override {
        return inner_->reopenWritable();
    }

protected:
    FileDevice& inner() { return *inner_; }

private:
    std::shared_ptr<FileDevice> inner_;
};

enum class OpenMode { ReadOnly, ReadWrite };

// Opens a file on disk, sharing it with every other program (no exclusive share mode).
Result<std::unique_ptr<FileDevice>> openDiskFile(const std::string& path, OpenMode mode);
// Makes a new, empty file for writing; an existing file is never touched (Conflict). Its first
// sync also makes the new name durable.
Result<std::unique_ptr<FileDevice>> createDiskFile(const std::string& path);
// Removes a file that createDiskFile made and that could not be completed.
void removeDiskFile(const std::string& path);

// A file held in memory; used for damaged-input tests and for building new files.
// Nobody else can open it, so its lock always succeeds; its journal is kept in memory too.
class MemoryFile : public FileDevice {
public:
    explicit MemoryFile(std::vector<std::uint8_t> bytes, std::string name = "<memory>",
                        bool writable = true)
        : bytes_(std::move(bytes)), name_(std::move(name)), writable_(writable) {}

    Status read(std::uint64_t offset, std::uint8_t* buffer, std::size_t length) override;
    Status write(std::uint64_t offset, const std::uint8_t* buffer, std::size_t length) override;
    Result<std::uint64_t> size() override { return static_cast<std::uint64_t>(bytes_.size()); }
    Status sync() override { return Status::ok(); }
    Status truncate(std::uint64_t size) override;
    bool writable() const override { return writable_; }
    const std::string& name() const override { return name_; }

    Result<std::uint64_t> modificationTime() override { return changes_; }
    Result<bool> journalExists() override { return journal_ != nullptr; }
    Result<std::unique_ptr<FileDevice>> openJournal(JournalOpen how) override;
    Status removeJournal() override;

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // The journal's bytes, or null when there is none; tests damage it through this.
    std::shared_ptr<MemoryFile> journal() const { return journal_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::string name_;
    bool writable_;
    std::uint64_t changes_ = 0;
    std::shared_ptr<MemoryFile> journal_;
};

} // namespace jet
