/*
 * Gives the engine its files, on disk under Windows or POSIX and in memory, with reads and writes
 * of whole buffers at a given offset. lock() and unlock() count nested requests on one handle, and
 * a first request goes to waitForLock(), which settles turns between programs with three lock
 * bytes: Database, Pending and ReadersWaiting. Each kind of file supplies tryLockByte() and
 * unlockByte() or takes the defaults here. The journal is a file of its own beside the database,
 * found through journalPath(), and a newly made disk file becomes durable with its first sync().
 */
#include "db/jet/file.h"

#include "db/jet/sharing.h"
#include "db/jet/transaction.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include "db/jet/windows_path.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace jet {

namespace {

// Whole seconds are given as seconds, all else in milliseconds: 5000 gives "5 s", 1500 gives "1500
// ms".
std::string describeWait(std::chrono::milliseconds timeout) {
    auto ms = timeout.count();
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

} // namespace

// Only a first request reaches the file. While this handle holds the exclusive lock, further
// requests of either mode are merely counted, because the exclusive lock covers reading too. Each
// successful call needs one unlock() of the same mode.
Status FileDevice::lock(LockMode mode, std::chrono::milliseconds timeout) {
    if (exclusiveLocks_ > 0) {
        ++(mode == LockMode::Exclusive ? exclusiveLocks_ : sharedLocks_);
        return Status::ok();
    }
    if (sharedLocks_ > 0) {
        if (mode == LockMode::Shared) {
            ++sharedLocks_;
            return Status::ok();
        }
        // Refused at once, whatever the timeout: the lock in the way is this handle's own, so
        // waiting here could not make it go away.
        return Status::locked(name() + ": this program still reads the database under a read "
                                       "lock and cannot lock it for writing meanwhile");
    }
    JET_TRY(waitForLock(mode, timeout));
    ++(mode == LockMode::Exclusive ? exclusiveLocks_ : sharedLocks_);
    return Status::ok();
}

// Tries at growing intervals until the lock is taken, an error comes up or the time is over. A
// writer claims Pending exclusively, which stops new readers while the present ones finish. A
// reader passes through Pending and, if it still has to wait, marks ReadersWaiting, which holds
// back writers that have not claimed Pending yet. So neither side can keep the other out by
// arriving again and again. At least one try is made even with a timeout of 0.
Status FileDevice::waitForLock(LockMode mode, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    bool pending = false;    // a writer's claim, held until it has the lock
    bool registered = false; // a reader's sign that it waits
    // Every way out of the loop goes through here; a Pending or ReadersWaiting byte left locked
    // would hold up other programs although this one no longer waits.
    auto letGo = [&] {
        if (pending)
            unlockByte(LockByte::Pending);
        if (registered)
            unlockByte(LockByte::ReadersWaiting);
        pending = registered = false;
    };
    while (true) {
        Result<bool> taken = false;
        if (mode == LockMode::Exclusive) {
            // The claim is made once and kept over the following rounds. Without it, readers that
            // overlap one another could keep the Database byte shared for ever.
            if (!pending) {
                // Readers that queued behind the previous writer go first.
                Result<bool> noReaderWaits =
                    tryLockByte(LockByte::ReadersWaiting, LockMode::Exclusive);
                if (noReaderWaits && *noReaderWaits) {
                    // The exclusive lock was only a probe, which succeeds when no reader holds the
                    // byte. It is given back at once so that readers can register again.
                    unlockByte(LockByte::ReadersWaiting);
                    noReaderWaits = tryLockByte(LockByte::Pending, LockMode::Exclusive);
                    pending = noReaderWaits && *noReaderWaits;
                }
                // An error is handed on through `taken`, so that it ends the wait below; a plain
                // false only means another round.
                if (!noReaderWaits)
                    taken = noReaderWaits.status();
            }
            if (pending)
                taken = tryLockByte(LockByte::Database, LockMode::Exclusive);
        } else {
            // Pending is held shared just long enough to try the Database byte. If a writer has
            // claimed it, the reader does not get as far as the Database byte.
            Result<bool> passage = tryLockByte(LockByte::Pending, LockMode::Shared);
            if (passage && *passage) {
                taken = tryLockByte(LockByte::Database, LockMode::Shared);
                unlockByte(LockByte::Pending);
            } else if (!passage) {
                taken = passage.status();
            }
            // Registered after the first failed try and kept until the wait ends. If the sign
            // cannot be set, the reader waits on without it and tries again in the next round.
            if (taken && !*taken && !registered) {
                auto sign = tryLockByte(LockByte::ReadersWaiting, LockMode::Shared);
                registered = sign && *sign;
            }
        }
        if (!taken) {
            letGo();
            return taken.status();
        }
        if (*taken) {
            letGo();
            return Status::ok();
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            letGo();
            return Status::locked(name() + ": the database is locked by another program (waited " +
                                  describeWait(timeout) + ")");
        }
        // The sleep is cut to the time left, so one last try is made at about the deadline. Pauses
        // double from 1 ms: a writer sleeps 1, 2, 4, 4 ms and so on, a reader 1, 2, 4, 8, 10, 10
        // ms.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause =
            std::min(pause * 2, std::chrono::milliseconds(mode == LockMode::Exclusive ? 4 : 10));
    }
}

// Takes one request off the count of its mode and changes the file's lock only when no exclusive
// request is left.
void FileDevice::unlock(LockMode mode) {
    int& count = mode == LockMode::Exclusive ? exclusiveLocks_ : sharedLocks_;
    // An unlock with nothing counted is ignored. This also covers read locks that were given up
    // below: their owners still call unlock() later.
    if (count == 0)
        return;
    --count;
    if (exclusiveLocks_ > 0)
        return;
    if (sharedLocks_ == 0) {
        unlockByte(LockByte::Database);
        return;
    }
    // A read lock taken inside a write transaction outlives it: keep the file locked for
    // reading. POSIX converts the lock in place; Windows has to let go first, so another writer
    // may slip in, and then the reader waits like any other.
    auto deadline = std::chrono::steady_clock::now() + kDefaultLockTimeout;
    while (true) {
        auto taken = tryLockByte(LockByte::Database, LockMode::Shared);
        if (taken && *taken)
            return;
        // The read lock could not be kept. All shared requests are dropped together, so that the
        // counter does not claim a lock the file no longer has.
        if (!taken || std::chrono::steady_clock::now() >= deadline) {
            unlockByte(LockByte::Database);
            sharedLocks_ = 0;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The default for files no other program can reach: each try succeeds, so waitForLock() returns in
// its first round and only the counters in lock() matter.
Result<bool> FileDevice::tryLockByte(LockByte, LockMode) {
    return true;
}

Result<bool> FileDevice::journalExists() {
    return false;
}

Result<std::unique_ptr<FileDevice>> FileDevice::openJournal(JournalOpen) {
    return Status::unsupported(name() + ": this kind of file cannot keep a rollback journal");
}

// Success, since a file that keeps no journal has none left to remove.
Status FileDevice::removeJournal() {
    return Status::ok();
}

Result<std::unique_ptr<FileDevice>> FileDevice::reopenWritable() {
    return Status::unsupported(name() + ": this kind of file cannot be opened a second time");
}

Status MemoryFile::read(std::uint64_t offset, std::uint8_t* buffer, std::size_t length) {
    // The offset is checked first, so the subtraction cannot wrap, and no sum of offset and length
    // is formed that could overflow. With 10 bytes, offset 8 and length 4, 4 is more than the 2
    // that are left and the read fails.
    if (offset > bytes_.size() || length > bytes_.size() - offset)
        return Status::corrupt(name_ + ": read past the end of the file at offset " +
                               std::to_string(offset));
    // An empty vector may give a null data pointer, which memcpy must not get even for 0 bytes.
    if (length > 0)
        std::memcpy(buffer, bytes_.data() + offset, length);
    return Status::ok();
}

Status MemoryFile::write(std::uint64_t offset, const std::uint8_t* buffer, std::size_t length) {
    if (!writable_)
        return Status::io(name_ + ": the file is open for reading only");
    // Writing past the end grows the file; a gap between the old end and the offset is filled with
    // zeros.
    if (offset + length > bytes_.size())
        bytes_.resize(offset + length);
    if (length > 0)
        std::memcpy(bytes_.data() + offset, buffer, length);
    ++changes_;
    return Status::ok();
}

Status MemoryFile::truncate(std::uint64_t size) {
    if (!writable_)
        return Status::io(name_ + ": the file is open for reading only");
    bytes_.resize(size);
    ++changes_;
    return Status::ok();
}

// The journal belongs to journal_, not to the handle returned, so it stays when that handle is
// closed and a later open reaches the same one. Opening for writing does not empty a journal that
// is already there.
Result<std::unique_ptr<FileDevice>> MemoryFile::openJournal(JournalOpen how) {
    if (how == JournalOpen::ForWriting) {
        if (!writable_)
            return Status::io(name_ + ": the file is open for reading only");
        if (!journal_)
            journal_ =
                std::make_shared<MemoryFile>(std::vector<std::uint8_t>{}, name_ + "-journal");
    } else if (!journal_) {
        return Status::notFound(name_ + ": no journal");
    }
    return std::unique_ptr<FileDevice>(new ForwardingFile(journal_));
}

Status MemoryFile::removeJournal() {
    // Without a journal the call succeeds even on a read-only file, as there is nothing to change.
    if (!writable_ && journal_)
        return Status::io(name_ + ": the file is open for reading only");
    journal_.reset();
    return Status::ok();
}

namespace {

#ifdef _WIN32

using detail::widen;

// The engine describes its failures in English on every system, in the C library's words where
// there is one for the failure, so that the program's table of German texts knows them. Windows
// would give its own text in the language of the installation; it is kept, with its number, only
// for a failure this list does not name.
std::string errorText(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
        return "Permission denied";
    case ERROR_SHARING_VIOLATION:
        return "the file is in use by another program";
    case ERROR_LOCK_VIOLATION:
        return "a part of the file is locked by another program";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "No space left on device";
    case ERROR_WRITE_PROTECT:
        return "Read-only file system";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "Too many open files";
    case ERROR_NETNAME_DELETED:
    case ERROR_DEV_NOT_EXIST:
        return "Stale file handle";
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_REM_NOT_LIST:
        return "Host is down";
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETWORK_UNREACHABLE:
        return "Transport endpoint is not connected";
    case ERROR_SEM_TIMEOUT:
        return "Connection timed out";
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return "Operation not supported";
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
        return "Input/output error";
    case ERROR_FILE_TOO_LARGE:
        return "File too large";
    case ERROR_OPERATION_ABORTED:
        return "Interrupted system call";
    default:
        break;
    }
    char buf[512] = {};
    // Inserts are ignored because no arguments are passed for them. If the call fails, the zeroed
    // buffer gives an empty text and "system error" stands in, followed by the number.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   buf, sizeof buf, nullptr);
    std::string text(buf);
    // System messages end in a full stop and a line break, which would stand in the middle of the
    // engine's own message.
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return (text.empty() ? "system error" : text) + " (" + std::to_string(code) + ")";
}

// Has to be called before any other system call, which could replace the code of the failure.
std::string lastError() {
    return errorText(GetLastError());
}

// Owns its handle. The offset travels with each request in an OVERLAPPED, so no read or write
// depends on where an earlier one stopped.
class DiskFile : public FileDevice {
public:
    DiskFile(HANDLE h, std::string name, bool writable)
        : handle_(h), name_(std::move(name)), writable_(writable) {}
    // Windows frees the locks of a closed handle only eventually: free them now.
    ~DiskFile() override {
        for (LockByte byte : {LockByte::Database, LockByte::Pending, LockByte::ReadersWaiting})
            unlockByte(byte);
        CloseHandle(handle_);
    }

    Status read(std::uint64_t offset, std::uint8_t* buffer, std::size_t length) override {
        while (length > 0) {
            OVERLAPPED ov{};
            ov.Offset = static_cast<DWORD>(offset);
            ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
            // The system call takes a 32-bit length, so long buffers go in pieces of at most 1
            // GiB: 2.5 GiB takes three rounds.
            DWORD chunk = length > (1u << 30) ? (1u << 30) : static_cast<DWORD>(length);
            DWORD got = 0;
            // Reaching the end of the file is no read failure here: it leaves got at 0 and is
            // reported below as a file that is too short.
            if (!ReadFile(handle_, buffer, chunk, &got, &ov) && GetLastError() != ERROR_HANDLE_EOF)
                return Status::io(name_ + ": read failed: " + lastError());
            if (got == 0)
                return Status::corrupt(name_ + ": read past the end of the file at offset " +
                                       std::to_string(offset));
            buffer += got;
            offset += got;
            length -= got;
        }
        return Status::ok();
    }
    Status write(std::uint64_t offset, const std::uint8_t* buffer, std::size_t length) override {
        while (length > 0) {
            OVERLAPPED ov{};
            ov.Offset = static_cast<DWORD>(offset);
            ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
            DWORD chunk = length > (1u << 30) ? (1u << 30) : static_cast<DWORD>(length);
            DWORD put = 0;
            // A write that reports success but moves no bytes counts as a failure too; otherwise
            // the loop would never end.
            if (!WriteFile(handle_, buffer, chunk, &put, &ov) || put == 0)
                return Status::io(name_ + ": write failed: " + lastError());
            buffer += put;
            offset += put;
            length -= put;
        }
        return Status::ok();
    }
    Result<std::uint64_t> size() override {
        LARGE_INTEGER s;
        if (!GetFileSizeEx(handle_, &s))
            return Status::io(name_ + ": cannot read the file size: " + lastError());
        return static_cast<std::uint64_t>(s.QuadPart);
    }
    Status sync() override {
        if (!FlushFileBuffers(handle_))
            return Status::io(name_ + ": flush failed: " + lastError());
        return Status::ok();
    }
    Status truncate(std::uint64_t size) override {
        // Sets the end directly, without moving a file position as SetEndOfFile would need.
        FILE_END_OF_FILE_INFO info;
        info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
        if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &info, sizeof info))
            return Status::io(name_ + ": cannot change the file size: " + lastError());
        return Status::ok();
    }
    bool writable() const override { return writable_; }
    const std::string& name() const override { return name_; }
    HANDLE handle() const { return handle_; }

    Result<bool> tryLockByte(LockByte byte, LockMode mode) override {
        // Only the Database byte is refused on a read-only handle; the two helper bytes may still
        // be locked exclusively.
        if (mode == LockMode::Exclusive && byte == LockByte::Database && !writable_)
            return Status::io(name_ + ": the file is open for reading only and cannot be locked "
                                      "for writing");
        // LockFileEx adds a lock instead of replacing one, and an exclusive lock may not overlap
        // even our own shared one: let go first.
        unlockByte(byte);
        OVERLAPPED ov = lockPosition(byte);
        DWORD flags =
            LOCKFILE_FAIL_IMMEDIATELY | (mode == LockMode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (LockFileEx(handle_, flags, 0, 1, 0, &ov)) {
            locked_[static_cast<std::size_t>(byte)] = true;
            return true;
        }
        // The byte is now unlocked, even if this handle held it before the call, since the old
        // lock was let go above and is not taken back.
        DWORD code = GetLastError();
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_SHARING_VIOLATION ||
            code == ERROR_IO_PENDING)
            return false;
        return Status::io(name_ + ": cannot lock the file: " + lastError());
    }
    void unlockByte(LockByte byte) override {
        // The flag makes unlocking a byte that is not held do nothing, on which the destructor and
        // tryLockByte() rely.
        bool& locked = locked_[static_cast<std::size_t>(byte)];
        if (!locked)
            return;
        OVERLAPPED ov = lockPosition(byte);
        UnlockFileEx(handle_, 0, 1, 0, &ov);
        locked = false;
    }
    Result<std::uint64_t> modificationTime() override {
        FILETIME written;
        if (!GetFileTime(handle_, nullptr, nullptr, &written))
            return Status::io(name_ + ": cannot read the modification time: " + lastError());
        // The two halves form one count of 100-nanosecond steps. The POSIX class counts
        // nanoseconds from another starting point, so times are comparable only within one system.
        return (std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
    }
    Status checkWritingIsSafe() override { return checkSharedWriting(name_); }

    Result<bool> journalExists() override {
        DWORD attributes = GetFileAttributesW(widen(journalPath(name_)).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            return true;
        // Only a missing file or folder means no journal. Any other failure is reported, because
        // answering false could hide a journal that is there.
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return false;
        return Status::io(journalPath(name_) + ": " + lastError());
    }
    Result<std::unique_ptr<FileDevice>> openJournal(JournalOpen how) override {
        std::string path = journalPath(name_);
        bool create = how == JournalOpen::ForWriting;
        // Hidden, so that nobody tidies it away; shared like the database, so that a reader
        // checking for it never stands in the way. NTFS logs the new directory entry itself; there
        // is no folder to flush as on POSIX.
        HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ | (create ? GENERIC_WRITE : 0),
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               create ? OPEN_ALWAYS : OPEN_EXISTING,
                               create ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD code = GetLastError();
            if (!create && (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND))
                return Status::notFound(path + ": no journal");
            return Status::io(path + ": cannot open the journal: " + lastError());
        }
        return std::unique_ptr<FileDevice>(new DiskFile(h, path, create));
    }
    Status removeJournal() override {
        std::string path = journalPath(name_);
        if (DeleteFileW(widen(path).c_str()))
            return Status::ok();
        DWORD code = GetLastError();
        // A journal that is already gone counts as removed, so the call can be repeated.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return Status::ok();
        return Status::io(path + ": cannot remove the journal: " + lastError());
    }
    // Opens the same path a second time. The new handle has its own lock counters, and this one
    // keeps its mode.
    Result<std::unique_ptr<FileDevice>> reopenWritable() override {
        return openDiskFile(name_, OpenMode::ReadWrite);
    }

private:
    static OVERLAPPED lockPosition(LockByte byte) {
        OVERLAPPED ov{};
        std::uint64_t at = lockByteOffset(byte);
        // The system wants the 64-bit position in two halves: 0x100000005 becomes Offset 5 and
        // OffsetHigh 1. Unlocking must name the same range as locking, so both take it from here.
        ov.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        return ov;
    }

    HANDLE handle_;
    std::string name_;
    bool writable_;
    // Indexed by the value of LockByte, so a further lock byte needs a longer array.
    bool locked_[3] = {false, false, false};
};

#else

// Owns its descriptor. pread and pwrite carry the offset with them, so no call depends on a shared
// file position.
class DiskFile : public FileDevice {
public:
    DiskFile(int fd, std::string name, bool writable)
        : fd_(fd), name_(std::move(name)), writable_(writable) {}
    ~DiskFile() override { ::close(fd_); }

    Status read(std::uint64_t offset, std::uint8_t* buffer, std::size_t length) override {
        while (length > 0) {
            ssize_t got = ::pread(fd_, buffer, length, static_cast<off_t>(offset));
            if (got < 0) {
                // A signal arrived before anything was read; the same piece is asked for again.
                if (errno == EINTR)
                    continue;
                return Status::io(name_ + ": read failed: " + std::strerror(errno));
            }
            // End of file before the buffer is full. Short reads before that are normal and simply
            // continue the loop.
            if (got == 0)
                return Status::corrupt(name_ + ": read past the end of the file at offset " +
                                       std::to_string(offset));
            buffer += got;
            offset += static_cast<std::uint64_t>(got);
            length -= static_cast<std::size_t>(got);
        }
        return Status::ok();
    }
    Status write(std::uint64_t offset, const std::uint8_t* buffer, std::size_t length) override {
        while (length > 0) {
            ssize_t put = ::pwrite(fd_, buffer, length, static_cast<off_t>(offset));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return Status::io(name_ + ": write failed: " + std::strerror(errno));
            }
            buffer += put;
            offset += static_cast<std::uint64_t>(put);
            length -= static_cast<std::size_t>(put);
        }
        return Status::ok();
    }
    Result<std::uint64_t> size() override {
        struct stat st;
        if (::fstat(fd_, &st) != 0)
            return Status::io(name_ + ": cannot read the file size: " + std::strerror(errno));
        return static_cast<std::uint64_t>(st.st_size);
    }
    Status sync() override {
        if (syncData(fd_) != 0)
            return Status::io(name_ + ": sync failed: " + std::strerror(errno));
        // A new file's directory entry is synced after its data. The flag is cleared only on
        // success, so after a failure the next sync() tries the folder again.
        if (syncFolderPending_) {
            JET_TRY(syncFolderOf(name_));
            syncFolderPending_ = false;
        }
        return Status::ok();
    }
    Status truncate(std::uint64_t size) override {
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
            return Status::io(name_ + ": cannot change the file size: " + std::strerror(errno));
        return Status::ok();
    }
    bool writable() const override { return writable_; }
    const std::string& name() const override { return name_; }
    int descriptor() const { return fd_; }

    Result<bool> tryLockByte(LockByte byte, LockMode mode) override {
        // A POSIX write lock needs a descriptor open for writing, whichever byte it is for. On a
        // read-only file an exclusive request therefore fails at waitForLock()'s first probe
        // instead of waiting for its timeout.
        if (mode == LockMode::Exclusive && !writable_)
            return Status::io(name_ + ": the file is open for reading only and cannot be locked "
                                      "for writing");
        return setLock(byte, mode == LockMode::Shared ? F_RDLCK : F_WRLCK);
    }
    // A refused unlock has nobody to tell and nothing to undo: the lock ends with the descriptor.
    void unlockByte(LockByte byte) override { (void)setLock(byte, F_UNLCK); }
    Result<std::uint64_t> modificationTime() override {
        struct stat st;
        if (::fstat(fd_, &st) != 0)
            return Status::io(name_ +
                              ": cannot read the modification time: " + std::strerror(errno));
        // Nanoseconds in one number: 2 s and 5 ns give 2000000005.
        return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
               static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
    }
    Status checkWritingIsSafe() override { return checkSharedWriting(name_); }

    Result<bool> journalExists() override {
        std::string path = journalPath(name_);
        struct stat st;
        if (::stat(path.c_str(), &st) == 0)
            return true;
        // ENOTDIR means a part of the path is no folder, so there can be no journal either.
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        return Status::io(path + ": " + std::strerror(errno));
    }
    Result<std::unique_ptr<FileDevice>> openJournal(JournalOpen how) override {
        std::string path = journalPath(name_);
        if (how == JournalOpen::Existing) {
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                // Kept at once, since building the message may change errno.
                int err = errno;
                if (err == ENOENT)
                    return Status::notFound(path + ": no journal");
                return Status::io(path + ": cannot open the journal: " + std::strerror(err));
            }
            return std::unique_ptr<FileDevice>(new DiskFile(fd, path, false));
        }
        // The journal gets the database's permissions, not the umask's: every user of the shared
        // folder who may write the database must be able to read the journal to recover it.
        struct stat st;
        // Used only if the database's own mode cannot be read. Otherwise its read and write bits
        // are taken and the execute bits dropped.
        mode_t permissions = 0644;
        if (::fstat(fd_, &st) == 0)
            permissions = st.st_mode & 0666;
        // An existing journal is opened first and its contents kept. If there is none, O_EXCL
        // makes sure that `made` is true only for the program that really created it; if another
        // one was quicker, its file is opened instead.
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        bool made = false;
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
            made = fd >= 0;
            if (fd < 0 && errno == EEXIST)
                fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        }
        if (fd < 0)
            return Status::io(path +
                              ": cannot open the journal for writing: " + std::strerror(errno));
        // open() applies the umask, so the mode is set once more: for a database with 0664 and a
        // umask of 022 the file starts as 0644 and becomes 0664.
        if (made)
            (void)::fchmod(fd, permissions); // fails harmlessly when another user owns the file
        auto journal = std::make_unique<DiskFile>(fd, path, true);
        // The first sync() of a journal made here then syncs the folder as well; otherwise a power
        // failure could lose the file's name along with its synced contents.
        journal->syncFolderPending_ = made;
        return std::unique_ptr<FileDevice>(std::move(journal));
    }
    Status removeJournal() override {
        std::string path = journalPath(name_);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return Status::io(path + ": cannot remove the journal: " + std::strerror(errno));
        // Done even when the journal was already gone, as an earlier removal may not have reached
        // the disk yet.
        return syncFolderOf(path);
    }
    Result<std::unique_ptr<FileDevice>> reopenWritable() override {
        return openDiskFile(name_, OpenMode::ReadWrite);
    }

private:
    // Open-file-description locks belong to this handle, so a second handle of the same process
    // and the closing of any other descriptor of the file leave them alone. Where the kernel or
    // the file system lacks them, classic process-owned locks still keep other processes out.
    Result<bool> setLock(LockByte byte, int type) {
        // Zeroed as a whole, because locks owned by the open file description require l_pid to be
        // 0.
        struct flock request {};
        request.l_type = static_cast<short>(type);
        request.l_whence = SEEK_SET;
        request.l_start = static_cast<off_t>(lockByteOffset(byte));
        request.l_len = 1;
        while (true) {
#ifdef F_OFD_SETLK
            int command = ownLocks_ ? F_OFD_SETLK : F_SETLK;
#else
            int command = F_SETLK;
#endif
            if (::fcntl(fd_, command, &request) == 0)
                return true;
            int err = errno;
            if (err == EINTR)
                continue;
            // Another holder has the byte. That is an ordinary answer, not an error, and
            // waitForLock() tries again.
            if (err == EACCES || err == EAGAIN)
                return false;
            // The system does not know the newer command, so this handle changes to classic locks
            // for good, and its unlocks follow. The check of ownLocks_ allows this only once; a
            // second EINVAL ends as an error below instead of looping.
            if (err == EINVAL && ownLocks_) {
                ownLocks_ = false;
                continue;
            }
            if (err == ENOLCK)
                return Status::io(name_ + ": the file system does not support file locks, so "
                                          "programs sharing this database cannot take turns");
            return Status::io(name_ + ": cannot lock the file: " + std::strerror(err));
        }
    }

public:
    // The data and what is needed to read it back (the size among it), but not the modification
    // time: on ext4 that saves a commit of the file system's own journal at every sync when a
    // page is written in place. Other programs see the new time at once all the same.
    static int syncData(int fd) {
#if defined(__linux__)
        return ::fdatasync(fd);
#else
        return ::fsync(fd);
#endif
    }
    static std::string folderOf(const std::string& path) {
        auto slash = path.find_last_of('/');
        if (slash == std::string::npos)
            return ".";
        // "/data/a.mdb" gives "/data" and "a.mdb" gives ".". For "/a.mdb" the slash itself is the
        // folder, where cutting before it would leave an empty path.
        return slash == 0 ? "/" : path.substr(0, slash);
    }
    // Creating or removing a file is durable only once its folder is synced too.
    static Status syncFolderOf(const std::string& path) {
        std::string folder = folderOf(path);
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return Status::io(folder +
                              ": cannot open the folder to sync it: " + std::strerror(errno));
        int rc = ::fsync(fd);
        // Saved before close(), which may change errno.
        int err = errno;
        ::close(fd);
        // Some file systems (network shares among them) cannot sync a folder; they keep their
        // directory entries safe by themselves.
        if (rc != 0 && err != EINVAL && err != ENOTSUP && err != EBADF)
            return Status::io(folder + ": cannot sync the folder: " + std::strerror(err));
        return Status::ok();
    }

private:
    int fd_;
    std::string name_;
    bool writable_;
    bool ownLocks_ = true;

public:
    // Set on a file this program has just created, until sync() has made its directory entry
    // durable.
    bool syncFolderPending_ = false;
};

#endif

} // namespace

// Opens an existing file and never creates one. A missing file is told apart as notFound, other
// failures come back as io with the system's reason.
Result<std::unique_ptr<FileDevice>> openDiskFile(const std::string& path, OpenMode mode) {
    bool writable = mode == OpenMode::ReadWrite;
#ifdef _WIN32
    DWORD access = GENERIC_READ | (writable ? GENERIC_WRITE : 0);
    // Sharing is allowed in full, deletion included, so other programs can open the database
    // meanwhile; taking turns is left to the lock bytes.
    HANDLE h = CreateFileW(widen(path).c_str(), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return Status::notFound(path + ": no such file");
        return Status::io(path + ": " + errorText(code));
    }
    return std::unique_ptr<FileDevice>(new DiskFile(h, path, writable));
#else
    int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT)
            return Status::notFound(path + ": no such file");
        return Status::io(path + ": " + std::strerror(err));
    }
    struct stat st;
    // open() also succeeds on a folder when only reading is asked for, so the kind of file is
    // checked here, before anything is read.
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::io(path + ": not a regular file");
    }
    return std::unique_ptr<FileDevice>(new DiskFile(fd, path, writable));
#endif
}

// CREATE_NEW and O_EXCL make the check and the creation one step in the system. A separate check
// beforehand would leave a gap in which another program could create the file and have it
// overwritten.
Result<std::unique_ptr<FileDevice>> createDiskFile(const std::string& path) {
    auto exists = [&] {
        return Status::conflict(path + ": the file already exists; a new database is never "
                                       "written over an existing file");
    };
#ifdef _WIN32
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            return exists();
        return Status::io(path + ": cannot create the file: " + lastError());
    }
    return std::unique_ptr<FileDevice>(new DiskFile(h, path, true));
#else
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST)
            return exists();
        return Status::io(path + ": cannot create the file: " + std::strerror(err));
    }
    auto file = std::make_unique<DiskFile>(fd, path, true);
    // The new directory entry becomes durable with the first sync(), not with the creation itself.
    file->syncFolderPending_ = true;
    return std::unique_ptr<FileDevice>(std::move(file));
#endif
}

// Makes one attempt and reports nothing, so a caller that must know whether the file is gone has
// to look for itself.
void removeDiskFile(const std::string& path) {
#ifdef _WIN32
    DeleteFileW(widen(path).c_str());
#else
    ::unlink(path.c_str());
#endif
}

// The journal lies in the database's folder, with a dot before the name and a suffix after it:
// "/data/a.mdb" gives "/data/.a.mdb-journal", and "a.mdb" gives ".a.mdb-journal".
std::string journalPath(const std::string& databasePath) {
#ifdef _WIN32
    // Windows accepts both separators in a path, so the last of either kind ends the folder part.
    auto slash = databasePath.find_last_of("/\\");
#else
    auto slash = databasePath.find_last_of('/');
#endif
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // The same name on every system: copies on Windows and on Linux that share the folder must
    // find each other's journal.
    return databasePath.substr(0, start) + "." + databasePath.substr(start) + "-journal";
}

} // namespace jet
