#include "db/jet/page_allocator.h"

#include "db/jet/data_page.h"
#include "db/jet/usage_map.h"

#include <algorithm>
#include <cstring>

namespace jet {

using namespace format;

namespace {

// The database-wide map: page 1, row 0. A set bit there means "free", unlike every other map.
const RowPointer kGlobalMap{1, 0};

// Locates the bytes of a usage-map row inside its (staged) page.
struct MapRow {
    PageData* page = nullptr;
    std::size_t start = 0;
    std::size_t length = 0;
    std::uint8_t* bytes() const { return page->data() + start; }
};

Result<MapRow> writableMapRow(Transaction& txn, RowPointer map) {
    JET_ASSIGN(PageRef current, txn.page(map.page));
    JET_ASSIGN(auto span, pointedRow(*current, map.page, map.row, txn.fileName(), "a usage map"));
    std::size_t start = static_cast<std::size_t>(span.data() - current->data());
    if (span.size() < 5)
        return Status::corrupt(txn.fileName() + ": the usage map on " + pageText(map.page) +
                               " is too short");
    JET_ASSIGN(PageData * page, txn.modify(map.page));
    return MapRow{page, start, span.size()};
}

// Finds the bit for `page` in a map row; for a reference map this may create its bitmap page.
// `fillNew` is the value for every bit of a newly created bitmap page.
struct BitPlace {
    std::uint8_t* byte = nullptr;
    std::uint8_t mask = 0;
};

Result<BitPlace> locateBit(Transaction& txn, const MapRow& row, std::uint32_t page, bool create,
                           bool globalMap);

Status convertToReference(Transaction& txn, const MapRow& row, bool globalMap);

Result<std::uint32_t> appendBitmapPage(Transaction& txn, std::uint32_t index, bool globalMap) {
    JET_ASSIGN(std::uint32_t number, txn.appendPage());
    JET_ASSIGN(PageData * page, txn.modify(number));
    page->fill(0);
    (*page)[0] = kPageUsageBitmap;
    (*page)[1] = 0x01;
    if (globalMap) {
        // Pages at or beyond the end of the file are free; pages inside it are in use unless
        // they were freed, which the caller records afterwards.
        std::uint64_t first = std::uint64_t{index} * kUsageBitmapPageBits;
        for (std::uint64_t bit = 0; bit < kUsageBitmapPageBits; ++bit)
            if (first + bit >= txn.pageCount())
                (*page)[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    return number;
}

Result<BitPlace> locateBit(Transaction& txn, const MapRow& row, std::uint32_t page, bool create,
                           bool globalMap) {
    std::uint8_t* bytes = row.bytes();
    if (bytes[0] == kUsageMapInline) {
        std::uint32_t start = u32(bytes + 1);
        std::uint64_t bits = (row.length - 5) * 8;
        if (page < start || page - start >= bits)
            return BitPlace{};
        std::uint32_t bit = page - start;
        return BitPlace{bytes + 5 + bit / 8, static_cast<std::uint8_t>(1u << (bit % 8))};
    }
    if (bytes[0] != kUsageMapReference)
        return Status::corrupt(txn.fileName() + ": unknown usage map type " +
                               std::to_string(bytes[0]));
    std::uint32_t index = page / static_cast<std::uint32_t>(kUsageBitmapPageBits);
    std::uint32_t bit = page % static_cast<std::uint32_t>(kUsageBitmapPageBits);
    if (1 + 4 * (std::size_t{index} + 1) > row.length)
        return Status::unsupported(txn.fileName() + ": the file has grown beyond what its usage "
                                                    "maps can describe");
    std::uint32_t bitmapPage = u32(bytes + 1 + 4 * index);
    if (bitmapPage == 0) {
        if (!create)
            return BitPlace{};
        JET_ASSIGN(bitmapPage, appendBitmapPage(txn, index, globalMap));
        // The row's page may have been restaged; its bytes stay at the same place.
        putU32(row.bytes() + 1 + 4 * index, bitmapPage);
        if (globalMap) {
            // The new bitmap page is itself in use.
            JET_ASSIGN(BitPlace self, locateBit(txn, row, bitmapPage, true, true));
            if (self.byte)
                *self.byte &= static_cast<std::uint8_t>(~self.mask);
        } else {
            JET_ASSIGN(MapRow global, writableMapRow(txn, kGlobalMap));
            JET_ASSIGN(BitPlace self, locateBit(txn, global, bitmapPage, true, true));
            if (!self.byte) {
                JET_TRY(convertToReference(txn, global, true));
                JET_ASSIGN(self, locateBit(txn, global, bitmapPage, true, true));
            }
            if (self.byte)
                *self.byte &= static_cast<std::uint8_t>(~self.mask);
        }
    }
    JET_ASSIGN(PageRef check, txn.page(bitmapPage));
    if ((*check)[0] != kPageUsageBitmap)
        return Status::corrupt(txn.fileName() + ": usage map bitmap " + pageText(bitmapPage) +
                               " has the wrong page type");
    JET_ASSIGN(PageData * bitmap, txn.modify(bitmapPage));
    return BitPlace{bitmap->data() + 4 + bit / 8, static_cast<std::uint8_t>(1u << (bit % 8))};
}

// Rewrites an inline map as a reference map of the same row length, keeping its content. For
// the database-wide map the content is the set of free pages.
Status convertToReference(Transaction& txn, const MapRow& row, bool globalMap) {
    std::span<const std::uint8_t> old(row.bytes(), row.length);
    JET_ASSIGN(std::vector<std::uint32_t> members, decodeUsageMap(txn, old, /*clipToFile=*/true));
    std::memset(row.bytes(), 0, row.length);
    row.bytes()[0] = kUsageMapReference;
    if (globalMap) {
        // New bitmap pages start out with every page inside the file in use; then the free
        // pages are marked again.
        for (std::uint32_t page : members) {
            JET_ASSIGN(BitPlace place, locateBit(txn, row, page, true, true));
            if (place.byte)
                *place.byte |= place.mask;
        }
        // Make sure the bitmap covering the current end of the file exists.
        JET_ASSIGN(BitPlace last, locateBit(txn, row, txn.pageCount() - 1, true, true));
        (void)last;
    } else {
        for (std::uint32_t page : members) {
            JET_ASSIGN(BitPlace place, locateBit(txn, row, page, true, false));
            if (place.byte)
                *place.byte |= place.mask;
        }
    }
    return Status::ok();
}

// Sets (free for the global map / member for others) or clears the bit of `page` in `map`.
Status setBit(Transaction& txn, RowPointer map, std::uint32_t page, bool value, bool globalMap) {
    JET_ASSIGN(MapRow row, writableMapRow(txn, map));
    JET_ASSIGN(BitPlace place, locateBit(txn, row, page, true, globalMap));
    if (!place.byte) {
        // Outside an inline map's range. For the global map, a page outside its range that must
        // become "in use" forces the conversion; a page that is free anyway needs nothing.
        bool needed = globalMap ? !value : value;
        if (!needed)
            return Status::ok();
        JET_TRY(convertToReference(txn, row, globalMap));
        JET_ASSIGN(row, writableMapRow(txn, map));
        JET_ASSIGN(place, locateBit(txn, row, page, true, globalMap));
        if (!place.byte)
            return Status::corrupt(txn.fileName() + ": cannot record " + pageText(page) +
                                   " in a usage map");
    }
    if (value)
        *place.byte |= place.mask;
    else
        *place.byte &= static_cast<std::uint8_t>(~place.mask);
    return Status::ok();
}

// The lowest page that the global map marks free, among the pages of the file that may be
// reused (never the header, the global map or the catalog).
Result<std::uint32_t> findFreePage(Transaction& txn) {
    JET_ASSIGN(std::vector<std::uint32_t> free, readUsageMap(txn, kGlobalMap, true));
    for (std::uint32_t page : free)
        if (page > kCatalogPage && page < txn.pageCount())
            return page;
    return std::uint32_t{0};
}

} // namespace

Status addToUsageMap(Transaction& txn, RowPointer map, std::uint32_t page) {
    if (map.isNull())
        return Status::ok();
    return setBit(txn, map, page, true, false);
}

Status removeFromUsageMap(Transaction& txn, RowPointer map, std::uint32_t page) {
    if (map.isNull())
        return Status::ok();
    JET_ASSIGN(MapRow row, writableMapRow(txn, map));
    JET_ASSIGN(BitPlace place, locateBit(txn, row, page, false, false));
    if (place.byte)
        *place.byte &= static_cast<std::uint8_t>(~place.mask);
    return Status::ok();
}

Result<std::vector<std::uint32_t>> usageMapPages(Transaction& txn, RowPointer map) {
    return readUsageMap(txn, map);
}

Result<std::uint32_t> allocatePage(Transaction& txn, RowPointer ownerMap) {
    JET_ASSIGN(std::uint32_t page, findFreePage(txn));
    if (page == 0) {
        JET_ASSIGN(page, txn.appendPage());
    } else {
        JET_ASSIGN(PageData * data, txn.modify(page));
        data->fill(0);
    }
    JET_TRY(setBit(txn, kGlobalMap, page, false, true));
    JET_TRY(addToUsageMap(txn, ownerMap, page));
    return page;
}

Status freePage(Transaction& txn, std::uint32_t page, RowPointer ownerMap,
                RowPointer freeSpaceMap) {
    if (page <= kCatalogPage || page >= txn.pageCount())
        return Status::corrupt(txn.fileName() + ": refusing to free " + pageText(page));
    JET_TRY(removeFromUsageMap(txn, ownerMap, page));
    JET_TRY(removeFromUsageMap(txn, freeSpaceMap, page));
    JET_TRY(setBit(txn, kGlobalMap, page, true, true));
    JET_ASSIGN(PageData * data, txn.modify(page));
    std::memset(data->data(), 0, 4);
    return Status::ok();
}

} // namespace jet
