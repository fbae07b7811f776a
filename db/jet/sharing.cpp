/*
 * Decides whether a database file may be written while other programs could have it open.
 * checkSharedWriting first looks up, outside Windows, the mount that holds the file and refuses
 * network mounts that keep locks local. It then derives the lock file's name and probes the user
 * bytes in it for a lock held by a Jet program. The probes leave no lock behind, so a good result
 * describes just the moment of the call. The mount parsing works on plain text and needs no access
 * to the system.
 */
#include "db/jet/sharing.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#ifdef _WIN32
#include "db/jet/windows_path.h"
#else
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace jet {

namespace {

// The user bytes of a Jet lock file: byte 0x10000001 + n is held by the user of entry n.
constexpr std::uint64_t kFirstUserByte = 0x10000001;
constexpr std::uint64_t kUserBytes = 255;
// Entry n starts at byte n * 64 of the lock file and begins with the computer's name, so entry 3
// lies at 192 and its user holds byte 0x10000001 + 3.
constexpr std::size_t kEntrySize = 64;
constexpr std::size_t kComputerNameSize = 32;

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        // Runs of blanks or newlines count as one separator, while empty parts between commas are
        // kept: "a,,b" gives three parts. The parts are views into `text`, which must outlive
        // them.
        if (end > start || separator == ',')
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// mountinfo writes blanks, tabs, newlines and backslashes of paths as \ooo.
std::string unescape(std::string_view field) {
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) &&
            octal(field[i + 2]) && octal(field[i + 3])) {
            // The three octal digits give one byte: \040 is 0 * 64 + 4 * 8 + 0 = 32, a blank. This
            // has to happen after the line was split at blanks, or a path containing one would
            // fall apart.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

// Compares whole options, so local_lock=none does not match local_lock=all.
bool hasOption(std::string_view options, std::string_view wanted) {
    for (std::string_view option : split(options, ','))
        if (option == wanted)
            return true;
    return false;
}

// Computer names in the lock file are in the Windows code page; Latin-1 is close enough to name
// a computer in a message.
std::string latin1ToUtf8(const char* bytes, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length && bytes[i] != '\0'; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Codes from 0x80 up become two UTF-8 bytes: E9 turns into C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

Status heldByJet(const std::string& databasePath, const std::string& lockFile,
                 const std::string& computer) {
    return Status::inUse(databasePath +
                             ": Microsoft Access or another Jet program has the "
                             "database open" +
                             (computer.empty() ? std::string() : " on computer " + computer) +
                             " (" + lockFile +
                             " is locked); it cannot see our locks, so nothing is written "
                             "until it closes the database",
                         computer);
}

#ifdef _WIN32

using detail::widen;

// Tests by trying to take the lock without waiting and giving it straight back. The attempt is
// exclusive so that it also collides with shared locks, and a failed attempt counts as held.
bool lockedByOther(HANDLE h, std::uint64_t offset, DWORD length) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, length, 0, &ov))
        return true;
    UnlockFileEx(h, 0, length, 0, &ov);
    return false;
}

Status probeLockFile(const std::string& databasePath, const std::string& lockFile) {
    // Full sharing keeps this short visit from blocking programs that open or delete the lock file
    // meanwhile.
    HANDLE h = CreateFileW(widen(lockFile).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return Status::ok();
        return Status::io(lockFile + ": cannot open the lock file of a Jet program to see "
                                     "whether it has the database open");
    }
    Status result = Status::ok();
    // One attempt covers the whole range; the search byte by byte is needed just to learn which
    // user to name.
    if (lockedByOther(h, kFirstUserByte, static_cast<DWORD>(kUserBytes))) {
        std::uint64_t user = 0;
        while (user < kUserBytes && !lockedByOther(h, kFirstUserByte + user, 1))
            ++user;
        char entry[kEntrySize] = {};
        OVERLAPPED ov{};
        ov.Offset = static_cast<DWORD>(user * kEntrySize);
        DWORD got = 0;
        std::string computer;
        // The holder may have let go between the two tests, leaving no user to look up. The
        // database is still reported as in use, without a computer name.
        if (user < kUserBytes && ReadFile(h, entry, kComputerNameSize, &got, &ov))
            computer = latin1ToUtf8(entry, got);
        result = heldByJet(databasePath, lockFile, computer);
    }
    CloseHandle(h);
    return result;
}

#else

Status probeLockFile(const std::string& databasePath, const std::string& lockFile) {
    int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Status::ok();
        return Status::io(lockFile +
                          ": cannot open the lock file of a Jet program to see "
                          "whether it has the database open: " +
                          std::strerror(errno));
    }
    // Asks about a write lock because that conflicts with read and write locks alike. A query
    // takes nothing, so a read-only descriptor will do. The zeroed structure matters: F_OFD_GETLK
    // requires l_pid to be 0.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = static_cast<off_t>(kFirstUserByte);
    probe.l_len = static_cast<off_t>(kUserBytes);
    int rc = -1;
#ifdef F_OFD_GETLK
    // Unlike F_GETLK it also sees the locks of this very process (another handle's).
    rc = ::fcntl(fd, F_OFD_GETLK, &probe);
#endif
    // Falls back to the classic query where the other kind is not defined or the system refuses
    // it. The request is filled in afresh, as the first call may have changed it.
    if (rc != 0) {
        probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = static_cast<off_t>(kFirstUserByte);
        probe.l_len = static_cast<off_t>(kUserBytes);
        rc = ::fcntl(fd, F_GETLK, &probe);
    }
    Status result = Status::ok();
    if (rc != 0) {
        result = Status::io(lockFile + ": cannot test the locks of a Jet program's lock file: " +
                            std::strerror(errno));
    } else if (probe.l_type != F_UNLCK) {
        // A lock can begin before the user bytes and reach into them; clamping keeps the entry
        // number from going below zero. A lock starting at 0x10000003 gives user 2, whose entry is
        // at byte 128.
        std::uint64_t start = probe.l_start < static_cast<off_t>(kFirstUserByte)
                                  ? kFirstUserByte
                                  : static_cast<std::uint64_t>(probe.l_start);
        std::uint64_t user = start - kFirstUserByte;
        char entry[kComputerNameSize] = {};
        ssize_t got = ::pread(fd, entry, sizeof entry, static_cast<off_t>(user * kEntrySize));
        std::string computer =
            got > 0 ? latin1ToUtf8(entry, static_cast<std::size_t>(got)) : std::string();
        result = heldByJet(databasePath, lockFile, computer);
    }
    ::close(fd);
    return result;
}

// Reads until the stream ends instead of asking for a size, since files under /proc report a size
// of zero. A file that cannot be opened gives an empty string.
std::string readWholeFile(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Status checkMount(const std::string& databasePath) {
    char resolved[PATH_MAX];
    // Mount points are listed as absolute paths, so symbolic links and relative parts must be
    // resolved before the textual comparison in mountHolding.
    if (!::realpath(databasePath.c_str(), resolved))
        return Status::ok(); // the open that follows names the problem
    std::string info = readWholeFile("/proc/self/mountinfo");
    if (info.empty())
        return Status::ok(); // not Linux, or no /proc: nothing to learn
    auto mount = mountHolding(info, resolved);
    if (!mount)
        return Status::ok();
    std::string problem = lockProblemOf(*mount);
    if (problem.empty())
        return Status::ok();
    return Status::io(databasePath + ": the share " + mount->mountPoint + " is " + problem +
                      ", so other computers do not see this program's locks and writing could "
                      "damage the file; mount it with locks passed on to the server");
}

#endif

} // namespace

std::optional<MountEntry> parseMountInfoLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    std::vector<std::string_view> fields = split(line, ' ');
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::size_t dash = 6;
    // The number of optional fields varies, so the dash has to be searched for. With one optional
    // field it is field 7, the type is field 8 and the super options are field 10.
    while (dash < fields.size() && fields[dash] != "-")
        ++dash;
    // Covers a line that is too short as well as one without a dash or with nothing after it,
    // before the fields are indexed. Missing super options are tolerated and stay empty.
    if (fields.size() < 6 || dash + 1 >= fields.size())
        return std::nullopt;
    MountEntry entry;
    entry.mountPoint = unescape(fields[4]);
    entry.mountOptions = std::string(fields[5]);
    entry.fileSystem = std::string(fields[dash + 1]);
    if (dash + 3 < fields.size())
        entry.superOptions = std::string(fields[dash + 3]);
    return entry;
}

// Returns a phrase that checkMount puts after "is", or an empty string if no known problem
// applies. An option counts whether it stands among the mount's own options or the super options.
std::string lockProblemOf(const MountEntry& mount) {
    auto any = [&](std::string_view option) {
        return hasOption(mount.mountOptions, option) || hasOption(mount.superOptions, option);
    };
    const std::string& fs = mount.fileSystem;
    if (fs == "nfs" || fs == "nfs4") {
        if (any("nolock"))
            return "an NFS mount with nolock";
        if (any("local_lock=all"))
            return "an NFS mount with local_lock=all";
        if (any("local_lock=posix"))
            return "an NFS mount with local_lock=posix";
    }
    if ((fs == "cifs" || fs == "smb3") && any("nobrl"))
        return "an SMB mount with nobrl";
    if (fs == "fuse.sshfs")
        return "an sshfs mount (its locks stay on this computer)";
    return "";
}

std::optional<MountEntry> mountHolding(std::string_view mountInfo, const std::string& path) {
    std::optional<MountEntry> best;
    for (std::string_view line : split(mountInfo, '\n')) {
        auto entry = parseMountInfoLine(line);
        if (!entry)
            continue;
        const std::string& point = entry->mountPoint;
        // The character after the mount point must be a slash, so /data does not hold
        // /database/x.mdb. The root needs its own case because it already ends in that slash.
        // Among the mounts that match, the longest one wins.
        bool holds = point == "/" || (path.compare(0, point.size(), point) == 0 &&
                                      (path.size() == point.size() || path[point.size()] == '/'));
        // Later lines mount over earlier ones.
        if (holds && (!best || point.size() >= best->mountPoint.size()))
            best = std::move(entry);
    }
    return best;
}

std::string jetLockFilePath(const std::string& databasePath) {
    auto slash = databasePath.find_last_of("/\\");
    // A dot in a directory name is not an extension: /srv/shop.mdb gives /srv/shop.ldb, but
    // /data.d/shop gives /data.d/shop.ldb.
    auto dot = databasePath.find_last_of('.');
    std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                           ? databasePath
                           : databasePath.substr(0, dot);
    return stem + ".ldb";
}

Status checkSharedWriting(const std::string& databasePath) {
#ifndef _WIN32
    // Comes first because on a mount that keeps locks local, the probes below could not see the
    // locks of other computers.
    JET_TRY(checkMount(databasePath));
#endif
    std::string lockFile = jetLockFilePath(databasePath);
    JET_TRY(probeLockFile(databasePath, lockFile));
#ifndef _WIN32
    // A share served from Windows keeps the name as Access wrote it.
    std::string upper = lockFile.substr(0, lockFile.size() - 3) + "LDB";
    // A lock file that does not exist counts as free, so probing both spellings costs nothing when
    // just one of them is there.
    JET_TRY(probeLockFile(databasePath, upper));
#endif
    return Status::ok();
}

} // namespace jet
