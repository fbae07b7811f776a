#pragma once

// What writing into a shared file needs beyond our own locks: that the share passes byte-range
// locks on to the other computers, and that no Jet program (Microsoft Access) has the file open,
// since Jet neither sees our locks nor shows us its own.

#include "db/jet/status.h"

#include <optional>
#include <string>
#include <string_view>

namespace jet {

// One line of /proc/self/mountinfo, as far as the lock question needs it.
struct MountEntry {
    std::string mountPoint;   // with the kernel's octal escapes (\040 for a blank) undone
    std::string fileSystem;   // "nfs", "nfs4", "cifs", "smb3", "ext4", ...
    std::string mountOptions; // per mount, e.g. "rw,relatime"
    std::string superOptions; // per file system, e.g. "rw,vers=3.0,nobrl"
};

std::optional<MountEntry> parseMountInfoLine(std::string_view line);

// Why locks on this mount do not reach other computers ("" when they do, as far as can be seen):
// NFS mounted with nolock or local_lock=all/posix, CIFS/SMB mounted with nobrl.
std::string lockProblemOf(const MountEntry& mount);

// The entry of `mountInfo` (the text of a mountinfo file) that holds `path` (absolute, without
// symbolic links): the longest mount point that is a prefix of it, the last of equals.
std::optional<MountEntry> mountHolding(std::string_view mountInfo, const std::string& path);

// The lock file a Jet program keeps beside `databasePath` while it has the file open: the same
// name with the extension .ldb.
std::string jetLockFilePath(const std::string& databasePath);

// Refuses (Kind::InUse) when a Jet program holds one of the user bytes 0x10000001..0x100000FF of
// the .ldb, naming the computer of that user's 64-byte entry; refuses (IO) when the share cannot
// pass locks on. A stale .ldb that nobody locks does not count.
Status checkSharedWriting(const std::string& databasePath);

} // namespace jet
