#pragma once

#include "db/jet/status.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jet {

// The engine's only door to the outside: a file of bytes. Tests put fakes behind it (memory,
// failing writes, a power cut after the N-th write).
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
};

enum class OpenMode { ReadOnly, ReadWrite };

// Opens a file on disk, sharing it with every other program (no exclusive share mode).
Result<std::unique_ptr<FileDevice>> openDiskFile(const std::string& path, OpenMode mode);

// A file held in memory; used for damaged-input tests and for building new files.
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

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::string name_;
    bool writable_;
};

} // namespace jet
