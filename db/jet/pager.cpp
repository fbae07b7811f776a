#include "db/jet/pager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace jet {

using namespace format;

namespace {
std::uint64_t nextContentVersion() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
} // namespace

Result<std::unique_ptr<Pager>> Pager::open(std::unique_ptr<FileDevice> file) {
    std::unique_ptr<Pager> pager(new Pager(std::move(file)));
    pager->contentVersion_ = nextContentVersion();
    JET_TRY(pager->readHeader());
    return pager;
}

Status Pager::readHeader() {
    const std::string& name = file_->name();
    JET_ASSIGN(std::uint64_t size, file_->size());
    if (size == 0)
        return Status::corrupt(name + ": the file is empty, not an Access database");

    std::array<std::uint8_t, kPageSize> head{};
    std::size_t headLength = size < kPageSize ? static_cast<std::size_t>(size) : kPageSize;
    JET_TRY(file_->read(0, head.data(), headLength));

    // Identify the file before judging its size, so that a stranger gets the right message.
    const std::size_t nameLength = sizeof kEngineNameJet - 1;
    bool jetName = headLength >= kHeaderEngineName + nameLength &&
                   std::memcmp(head.data() + kHeaderEngineName, kEngineNameJet, nameLength) == 0;
    bool aceName = headLength >= kHeaderEngineName + nameLength &&
                   std::memcmp(head.data() + kHeaderEngineName, kEngineNameAce, nameLength) == 0;
    if (aceName || (jetName && headLength > kHeaderVersion && head[kHeaderVersion] > kVersionJet4))
        return Status::unsupported(name +
                                   ": an Access 2007 or later database (ACE, .accdb format); only "
                                   "Access 2000-2003 (Jet 4) files are supported");
    if (!jetName || head[0] != kPageHeader)
        return Status::corrupt(name + ": not an Access database (no Jet database header)");
    if (headLength > kHeaderVersion && head[kHeaderVersion] == kVersionJet3)
        return Status::unsupported(name + ": an Access 97 database (Jet 3); only Access 2000-2003 "
                                          "(Jet 4) files are supported");
    if (size < kPageSize * 3)
        return Status::corrupt(name + ": the file is truncated (" + std::to_string(size) +
                               " bytes; a Jet 4 database has at least three 4096-byte pages)");
    if (size % kPageSize != 0)
        return Status::corrupt(name + ": the file is truncated or damaged (its size, " +
                               std::to_string(size) + " bytes, is not a multiple of 4096)");
    if (size / kPageSize > 0xFFFFFF)
        return Status::unsupported(name + ": the file is larger than a Jet 4 database can be");
    pageCount_ = static_cast<std::uint32_t>(size / kPageSize);

    std::uint8_t plain[kHeaderMaskedLength];
    for (std::size_t i = 0; i < kHeaderMaskedLength; ++i)
        plain[i] = head[kHeaderMaskedStart + i] ^ kHeaderMask[i];
    auto at = [&](std::size_t offset) { return plain + (offset - kHeaderMaskedStart); };

    if (u32(at(kHeaderEncodingKey)) != 0)
        return Status::unsupported(name +
                                   ": the database is encrypted; decrypt it in Access first");

    header_.creationDate = f64(at(kHeaderCreationDate));
    header_.sortOrder = u16(at(kHeaderSortOrder));

    // The password area holds the password XOR-ed with a mask made from the creation date; a
    // file without a password stores the mask itself.
    double date = header_.creationDate;
    std::uint32_t mask = 0;
    if (std::isfinite(date) && date > -2147483648.0 && date < 2147483648.0)
        mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(date)));
    std::uint8_t maskBytes[4];
    putU32(maskBytes, mask);
    bool hasPassword = false;
    for (std::size_t i = 0; i < kHeaderPasswordLength; ++i)
        if ((at(kHeaderPassword)[i] ^ maskBytes[i % 4]) != 0)
            hasPassword = true;
    if (hasPassword)
        return Status::unsupported(name + ": the database is protected by a password; remove the "
                                          "password in Access first");
    return Status::ok();
}

Result<PageRef> Pager::page(std::uint32_t number) {
    auto it = cache_.find(number);
    if (it != cache_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.position);
        if (it->second.readAhead) {
            it->second.readAhead = false;
            ++pagesRead_;
        }
        return it->second.data;
    }
    if (number >= pageCount_)
        return Status::corrupt(fileName() + ": page " + std::to_string(number) +
                               " lies beyond the end of the file (" + std::to_string(pageCount_) +
                               " pages); the file is damaged or truncated");
    // A scan misses page after page close to each other, not always in order (a table's rows
    // and their long values lie on pages of their own, side by side); a lookup misses here and
    // there. From the second miss close to the one before on, the group of pages around the one
    // missed comes in the same read.
    const std::uint32_t distance =
        number > lastMissed_ ? number - lastMissed_ : lastMissed_ - number;
    nearMisses_ = (missedBefore_ && distance <= kReadAhead) ? nearMisses_ + 1 : 0;
    missedBefore_ = true;
    lastMissed_ = number;
    if (nearMisses_ > 0) {
        const std::uint32_t first = number - number % kReadAhead;
        if (readAhead(first, std::min(kReadAhead, pageCount_ - first))) {
            it = cache_.find(number);
            it->second.readAhead = false;
            ++pagesRead_;
            return it->second.data;
        }
        // Read on its own, the page that fails is reported with its own number.
    }
    auto data = std::make_shared_for_overwrite<PageData>();
    JET_TRY(file_->read(static_cast<std::uint64_t>(number) * kPageSize, data->data(), kPageSize));
    ++pagesRead_;
    replaceCached(number, data);
    return PageRef(data);
}

Status Pager::readAhead(std::uint32_t first, std::uint32_t count) {
    // One block for the run, read straight into; each page shares the block's ownership, so the
    // block goes when the last of its pages has left the cache and every reader.
    using Block = std::array<PageData, kReadAhead>;
    static_assert(sizeof(Block) == std::size_t{kReadAhead} * kPageSize);
    auto block = std::make_shared_for_overwrite<Block>(); // read over at once
    count = std::min(count, kReadAhead);
    JET_TRY(file_->read(std::uint64_t{first} * kPageSize,
                        reinterpret_cast<std::uint8_t*>(block.get()),
                        std::size_t{count} * kPageSize));
    for (std::uint32_t k = 0; k < count; ++k) {
        if (cache_.count(first + k))
            continue; // the cache holds what the file holds under the lock
        replaceCached(first + k, PageRef(block, &(*block)[k]));
        cache_.find(first + k)->second.readAhead = true;
    }
    return Status::ok();
}

void Pager::replaceCached(std::uint32_t number, PageRef data) {
    auto it = cache_.find(number);
    if (it != cache_.end()) {
        it->second.data = std::move(data);
        it->second.readAhead = false;
        lru_.splice(lru_.begin(), lru_, it->second.position);
        return;
    }
    if (cache_.size() >= kCacheCapacity) {
        cache_.erase(lru_.back());
        lru_.pop_back();
    }
    lru_.push_front(number);
    cache_.emplace(number, Cached{std::move(data), lru_.begin()});
}

Result<Pager::Stamp> Pager::currentStamp(std::uint64_t commits) {
    Stamp stamp;
    stamp.commits = commits;
    JET_ASSIGN(stamp.size, file_->size());
    JET_ASSIGN(stamp.modified, file_->modificationTime());
    return stamp;
}

Status Pager::revalidate(std::uint64_t commits) {
    if (commits != 0 && stamp_) {
        JET_ASSIGN(Stamp now, currentStamp(commits));
        if (now == *stamp_)
            return Status::ok();
    }
    JET_TRY(refresh());
    if (commits != 0) {
        JET_ASSIGN(Stamp now, currentStamp(commits));
        stamp_ = now;
    }
    return Status::ok();
}

void Pager::noteOwnCommit(std::uint64_t commits) {
    contentVersion_ = nextContentVersion();
    auto now = currentStamp(commits);
    if (now)
        stamp_ = *now;
    else
        stamp_.reset();
}

Status Pager::refresh() {
    cache_.clear();
    lru_.clear();
    missedBefore_ = false;
    nearMisses_ = 0;
    stamp_.reset();
    ++generation_;
    contentVersion_ = nextContentVersion();
    JET_ASSIGN(std::uint64_t size, file_->size());
    if (size % kPageSize != 0 || size < kPageSize * 3)
        return Status::corrupt(fileName() + ": the file is truncated or damaged (size " +
                               std::to_string(size) + " bytes)");
    pageCount_ = static_cast<std::uint32_t>(size / kPageSize);
    return Status::ok();
}

} // namespace jet
