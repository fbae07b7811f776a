#include "db/jet/file.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#define NOMINMAX
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace jet {

Status MemoryFile::read(std::uint64_t offset, std::uint8_t* buffer, std::size_t length) {
    if (offset > bytes_.size() || length > bytes_.size() - offset)
        return Status::corrupt(name_ + ": read past the end of the file at offset " +
                               std::to_string(offset));
    std::memcpy(buffer, bytes_.data() + offset, length);
    return Status::ok();
}

Status MemoryFile::write(std::uint64_t offset, const std::uint8_t* buffer, std::size_t length) {
    if (!writable_)
        return Status::io(name_ + ": the file is open for reading only");
    if (offset + length > bytes_.size())
        bytes_.resize(offset + length);
    std::memcpy(bytes_.data() + offset, buffer, length);
    return Status::ok();
}

Status MemoryFile::truncate(std::uint64_t size) {
    if (!writable_)
        return Status::io(name_ + ": the file is open for reading only");
    bytes_.resize(size);
    return Status::ok();
}

namespace {

#ifdef _WIN32

std::wstring widen(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string lastError() {
    DWORD code = GetLastError();
    char buf[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   buf, sizeof buf, nullptr);
    std::string text(buf);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

class DiskFile : public FileDevice {
public:
    DiskFile(HANDLE h, std::string name, bool writable)
        : handle_(h), name_(std::move(name)), writable_(writable) {}
    ~DiskFile() override { CloseHandle(handle_); }

    Status read(std::uint64_t offset, std::uint8_t* buffer, std::size_t length) override {
        while (length > 0) {
            OVERLAPPED ov{};
            ov.Offset = static_cast<DWORD>(offset);
            ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
            DWORD chunk = length > (1u << 30) ? (1u << 30) : static_cast<DWORD>(length);
            DWORD got = 0;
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
        FILE_END_OF_FILE_INFO info;
        info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
        if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &info, sizeof info))
            return Status::io(name_ + ": cannot change the file size: " + lastError());
        return Status::ok();
    }
    bool writable() const override { return writable_; }
    const std::string& name() const override { return name_; }
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_;
    std::string name_;
    bool writable_;
};

#else

class DiskFile : public FileDevice {
public:
    DiskFile(int fd, std::string name, bool writable)
        : fd_(fd), name_(std::move(name)), writable_(writable) {}
    ~DiskFile() override { ::close(fd_); }

    Status read(std::uint64_t offset, std::uint8_t* buffer, std::size_t length) override {
        while (length > 0) {
            ssize_t got = ::pread(fd_, buffer, length, static_cast<off_t>(offset));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return Status::io(name_ + ": read failed: " + std::strerror(errno));
            }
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
        if (::fsync(fd_) != 0)
            return Status::io(name_ + ": sync failed: " + std::strerror(errno));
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

private:
    int fd_;
    std::string name_;
    bool writable_;
};

#endif

} // namespace

Result<std::unique_ptr<FileDevice>> openDiskFile(const std::string& path, OpenMode mode) {
    bool writable = mode == OpenMode::ReadWrite;
#ifdef _WIN32
    DWORD access = GENERIC_READ | (writable ? GENERIC_WRITE : 0);
    HANDLE h = CreateFileW(widen(path).c_str(), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        std::string why = lastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return Status::notFound(path + ": " + why);
        return Status::io(path + ": " + why);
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
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::io(path + ": not a regular file");
    }
    return std::unique_ptr<FileDevice>(new DiskFile(fd, path, writable));
#endif
}

} // namespace jet
