#pragma once

#include "db/jet/file.h"
#include "db/jet/format.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace jet {

using PageData = std::array<std::uint8_t, format::kPageSize>;
using PageRef = std::shared_ptr<const PageData>;

// What page 0 says about the file.
struct HeaderInfo {
    std::uint16_t sortOrder = 0; // LCID of the default text sort order
    double creationDate = 0.0;
};

// Where readers get pages from: the file (Pager) or a write transaction that sees its own
// staged changes.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual Result<PageRef> page(std::uint32_t number) = 0;
    virtual std::uint32_t pageCount() const = 0;
    virtual const std::string& fileName() const = 0;
};

// Reads pages of one database file through a small cache. Writers (the transaction layer) go
// through it too, so that readers of the same handle see what was written.
class Pager : public PageSource {
public:
    // Validates the header; every kind of file that is not a readable Jet 4 database gets its own
    // message.
    static Result<std::unique_ptr<Pager>> open(std::unique_ptr<FileDevice> file);

    std::uint32_t pageCount() const override { return pageCount_; }
    const HeaderInfo& header() const { return header_; }
    FileDevice& file() { return *file_; }
    const std::string& fileName() const override { return file_->name(); }

    // A page that lies beyond the end of the file is reported as damage, with its number.
    Result<PageRef> page(std::uint32_t number) override;

    // Forgets cached pages, e.g. after another program may have changed the file.
    Status refresh();
    // Under a lock: keeps the cache when the file is as at the last look (the same commit number
    // of the journal, size and modification time), else forgets it. `commits` 0 means unknown:
    // then the cache is always forgotten.
    Status revalidate(std::uint64_t commits);
    // After this handle's own commit `commits`: the cache holds what was written, so it stays.
    void noteOwnCommit(std::uint64_t commits);
    // Changes whenever the cache is forgotten; whoever keeps what it read (the catalog, table
    // definitions) reads it again when this changed.
    std::uint64_t generation() const { return generation_; }
    // Changes whenever the pages this handle sees may differ from before: the cache was forgotten
    // (another program may have committed) or this handle committed. Taken under a lock, an
    // unchanged value means the file holds what it held when the value was last taken. Values are
    // unique in the process, so that a value of one handle never stands for another's.
    std::uint64_t contentVersion() const { return contentVersion_; }
    // Replaces a page in the cache after the caller has written it to the file.
    void replaceCached(std::uint32_t number, PageRef data);
    void setPageCount(std::uint32_t count) { pageCount_ = count; }

    // Pages read from the file since opening (benchmarks report it per lookup). A page that came
    // with a read-ahead counts when it is first asked for, so that the figure is what the work
    // needed, however the reads were grouped.
    std::uint64_t pagesRead() const { return pagesRead_; }

private:
    explicit Pager(std::unique_ptr<FileDevice> file) : file_(std::move(file)) {}
    Status readHeader();

    std::unique_ptr<FileDevice> file_;
    HeaderInfo header_;
    std::uint32_t pageCount_ = 0;
    std::uint64_t pagesRead_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t contentVersion_ = 0;
    struct Stamp {
        std::uint64_t commits = 0, size = 0, modified = 0;
        bool operator==(const Stamp&) const = default;
    };
    Result<Stamp> currentStamp(std::uint64_t commits);
    std::optional<Stamp> stamp_;

    // Reads `count` pages from `first` on in one read; those not cached yet go into the cache.
    Status readAhead(std::uint32_t first, std::uint32_t count);

    static constexpr std::size_t kCacheCapacity = 1024;
    // Pages read together in a scan: the group of this many (aligned to it) that holds the page
    // missed.
    static constexpr std::uint32_t kReadAhead = 16;
    std::uint32_t lastMissed_ = 0;
    bool missedBefore_ = false;
    int nearMisses_ = 0; // misses in a row, each close to the one before

    std::list<std::uint32_t> lru_; // most recently used first
    struct Cached {
        PageRef data;
        std::list<std::uint32_t>::iterator position;
        bool readAhead = false; // read with another page and not asked for since
    };
    std::unordered_map<std::uint32_t, Cached> cache_;
};

} // namespace jet
