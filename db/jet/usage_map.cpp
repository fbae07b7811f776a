/*
 * Turns usage maps, bitmaps in which a set bit stands for a page number, into page lists or a
 * yes/no answer. A map row begins with a type byte: the inline form carries a start page and the
 * bits themselves, the reference form carries the numbers of separate bitmap pages. The readers
 * that take a row pointer fetch the row through the PageSource, check it and branch on the type.
 * Nothing is cached here, and malformed maps come back as Status::corrupt.
 */
#include "db/jet/usage_map.h"

#include "db/jet/data_page.h"

namespace jet {

using namespace format;

namespace {

// Appends the set bits of one bitmap, lowest first, where bit 0 of byte 0 is page `first`. The
// list stays sorted only if the caller passes its bitmaps with a growing `first`. Pages added
// before a corrupt one stay in the vector.
Status addBits(std::vector<std::uint32_t>& pages, std::uint64_t first,
               std::span<const std::uint8_t> bitmap, std::uint32_t pageCount, bool clipToFile,
               const std::string& fileName) {
    for (std::size_t byte = 0; byte < bitmap.size(); ++byte) {
        if (bitmap[byte] == 0)
            continue;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (!(bitmap[byte] & (1u << bit)))
                continue;
            // With `first` 100, bit 3 of byte 2 gives 100 + 16 + 3 = 119. The sum is 64 bits wide
            // so that a large start cannot wrap round and slip past the end-of-file test.
            std::uint64_t page = first + byte * 8 + bit;
            if (page >= pageCount) {
                if (clipToFile)
                    return Status::ok(); // bits only grow from here
                return Status::corrupt(fileName + ": a usage map lists page " +
                                       std::to_string(page) + ", beyond the end of the file");
            }
            pages.push_back(static_cast<std::uint32_t>(page));
        }
    }
    return Status::ok();
}

} // namespace

Result<std::vector<std::uint32_t>>
decodeUsageMap(PageSource& pager, std::span<const std::uint8_t> row, bool clipToFile) {
    const std::string& fileName = pager.fileName();
    std::vector<std::uint32_t> pages;
    if (row.empty())
        return Status::corrupt(fileName + ": an empty usage map row");
    if (row[0] == kUsageMapInline) {
        if (row.size() < 5)
            return Status::corrupt(fileName + ": a usage map row is too short");
        std::uint32_t start = u32(row.data() + 1);
        JET_TRY(addBits(pages, start, row.subspan(5), pager.pageCount(), clipToFile, fileName));
    } else if (row[0] == kUsageMapReference) {
        // Four-byte slots follow the type byte. Leftover bytes that do not fill a slot are
        // ignored, so a row of 11 bytes has 2 slots.
        std::size_t count = (row.size() - 1) / 4;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t bitmapPage = u32(row.data() + 1 + 4 * i);
            // A zero slot lists nothing but still uses up its range: page numbers are derived from
            // the slot index `i`, so the slots must not be packed together.
            if (bitmapPage == 0)
                continue;
            JET_ASSIGN(PageRef page, pager.page(bitmapPage));
            if ((*page)[0] != kPageUsageBitmap)
                return Status::corrupt(fileName + ": usage map bitmap " + pageText(bitmapPage) +
                                       " has the wrong page type");
            JET_TRY(addBits(pages, static_cast<std::uint64_t>(i) * kUsageBitmapPageBits,
                            std::span<const std::uint8_t>(page->data() + 4, kPageSize - 4),
                            pager.pageCount(), clipToFile, fileName));
        }
    } else {
        return Status::corrupt(fileName + ": unknown usage map type " + std::to_string(row[0]));
    }
    return pages;
}

Result<std::vector<std::uint32_t>> readUsageMap(PageSource& pager, RowPointer where,
                                                bool clipToFile) {
    if (where.isNull())
        return std::vector<std::uint32_t>{};
    JET_ASSIGN(PageRef page, pager.page(where.page));
    JET_ASSIGN(auto row, pointedRow(*page, where.page, where.row, pager.fileName(), "a usage map"));
    return decodeUsageMap(pager, row, clipToFile);
}

namespace {

// Adds the set bits of `bitmap` from the last one down, until `pages` holds `count`.
Status addBitsDescending(std::vector<std::uint32_t>& pages, std::uint64_t first,
                         std::span<const std::uint8_t> bitmap, std::size_t count,
                         std::uint32_t pageCount, const std::string& fileName) {
    // The index is tested before it is decremented, so the loop runs from the last byte down to 0
    // and never uses the wrapped counter.
    for (std::size_t byte = bitmap.size(); byte-- > 0 && pages.size() < count;) {
        if (bitmap[byte] == 0)
            continue;
        for (unsigned bit = 8; bit-- > 0 && pages.size() < count;) {
            if (!(bitmap[byte] & (1u << bit)))
                continue;
            const std::uint64_t page = first + byte * 8 + bit;
            // Bits come highest first, so once the first one found lies inside the file, the lower
            // ones do too.
            if (page >= pageCount)
                return Status::corrupt(fileName + ": a usage map lists page " +
                                       std::to_string(page) + ", beyond the end of the file");
            pages.push_back(static_cast<std::uint32_t>(page));
        }
    }
    return Status::ok();
}

} // namespace

Result<std::vector<std::uint32_t>> readUsageMapTail(PageSource& pager, RowPointer where,
                                                    std::size_t count) {
    std::vector<std::uint32_t> pages;
    if (where.isNull() || count == 0)
        return pages;
    const std::string& fileName = pager.fileName();
    JET_ASSIGN(PageRef page, pager.page(where.page));
    JET_ASSIGN(auto row, pointedRow(*page, where.page, where.row, fileName, "a usage map"));
    if (row.empty())
        return Status::corrupt(fileName + ": an empty usage map row");
    if (row[0] == kUsageMapInline) {
        if (row.size() < 5)
            return Status::corrupt(fileName + ": a usage map row is too short");
        JET_TRY(addBitsDescending(pages, u32(row.data() + 1), row.subspan(5), count,
                                  pager.pageCount(), fileName));
        return pages;
    }
    if (row[0] != kUsageMapReference)
        return Status::corrupt(fileName + ": unknown usage map type " + std::to_string(row[0]));
    // Later slots cover higher pages, so walking backwards gives descending numbers, and stopping
    // at `count` leaves the earlier bitmap pages unread. A map with fewer pages yields a shorter
    // list.
    for (std::size_t i = (row.size() - 1) / 4; i-- > 0 && pages.size() < count;) {
        const std::uint32_t bitmapPage = u32(row.data() + 1 + 4 * i);
        if (bitmapPage == 0)
            continue;
        JET_ASSIGN(PageRef bits, pager.page(bitmapPage));
        if ((*bits)[0] != kPageUsageBitmap)
            return Status::corrupt(fileName + ": usage map bitmap " + pageText(bitmapPage) +
                                   " has the wrong page type");
        JET_TRY(addBitsDescending(pages, static_cast<std::uint64_t>(i) * kUsageBitmapPageBits,
                                  std::span<const std::uint8_t>(bits->data() + 4, kPageSize - 4),
                                  count, pager.pageCount(), fileName));
    }
    return pages;
}

Result<bool> usageMapContains(PageSource& pager, RowPointer where, std::uint32_t page) {
    if (where.isNull())
        return false;
    const std::string& fileName = pager.fileName();
    JET_ASSIGN(PageRef holder, pager.page(where.page));
    JET_ASSIGN(auto row, pointedRow(*holder, where.page, where.row, fileName, "a usage map"));
    if (row.empty())
        return Status::corrupt(fileName + ": an empty usage map row");
    if (row[0] == kUsageMapInline) {
        if (row.size() < 5)
            return Status::corrupt(fileName + ": a usage map row is too short");
        const std::uint32_t start = u32(row.data() + 1);
        // The order of the tests matters, since the unsigned subtraction would wrap for a page
        // below the start. With start 100 and two bitmap bytes the row covers 100 to 115; page 110
        // is bit 10, found in row[6] under mask 4.
        if (page < start || page - start >= (row.size() - 5) * 8)
            return false;
        const std::uint32_t bit = page - start;
        return (row[5 + bit / 8] & (1u << (bit % 8))) != 0;
    }
    if (row[0] != kUsageMapReference)
        return Status::corrupt(fileName + ": unknown usage map type " + std::to_string(row[0]));
    const std::size_t index = page / kUsageBitmapPageBits;
    const std::size_t bit = page % kUsageBitmapPageBits;
    // Slot `index` ends at byte 4 * (index + 1), so slot 2 needs a row of 13 bytes. A page past
    // the last slot is simply not listed.
    if (1 + 4 * (index + 1) > row.size())
        return false;
    const std::uint32_t bitmapPage = u32(row.data() + 1 + 4 * index);
    if (bitmapPage == 0)
        return false;
    JET_ASSIGN(PageRef bits, pager.page(bitmapPage));
    if ((*bits)[0] != kPageUsageBitmap)
        return Status::corrupt(fileName + ": usage map bitmap " + pageText(bitmapPage) +
                               " has the wrong page type");
    return ((*bits)[4 + bit / 8] & (1u << (bit % 8))) != 0;
}

} // namespace jet
