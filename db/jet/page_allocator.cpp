#include "db/jet/page_allocator.h"

#include "db/jet/data_page.h"
#include "db/jet/table_def.h"
#include "db/jet/table_reader.h"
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

// The pages of a usage map, and the pages that hold it: the row's page and, for a reference map,
// its bitmap pages.
Status collectMap(Transaction& txn, RowPointer map, std::vector<std::uint32_t>& pages) {
    if (map.isNull())
        return Status::ok();
    pages.push_back(map.page);
    JET_ASSIGN(PageRef holder, txn.page(map.page));
    JET_ASSIGN(auto row, pointedRow(*holder, map.page, map.row, txn.fileName(), "a usage map"));
    if (!row.empty() && row[0] == kUsageMapReference)
        for (std::size_t i = 0; 1 + 4 * (i + 1) <= row.size(); ++i)
            if (std::uint32_t bitmap = u32(row.data() + 1 + 4 * i); bitmap != 0)
                pages.push_back(bitmap);
    JET_ASSIGN(std::vector<std::uint32_t> members, decodeUsageMap(txn, row, false));
    pages.insert(pages.end(), members.begin(), members.end());
    return Status::ok();
}

// Every page that some table claims, as its own pages say: definition pages, the pages its maps
// list (data, index and long-value pages), index roots, and the pages that hold the maps. Sorted.
Result<std::vector<std::uint32_t>> claimedPages(Transaction& txn) {
    std::vector<std::uint32_t> pages = {0, 1, kCatalogPage};
    JET_ASSIGN(TableDef catalog, readTableDef(txn, kCatalogPage, u"MSysObjects"));
    const Column* id = catalog.column(u"Id");
    const Column* type = catalog.column(u"Type");
    if (!id || !type)
        return Status::corrupt(txn.fileName() + ": the catalog lacks one of its columns");
    std::vector<std::uint32_t> tablePages = {kCatalogPage};
    TableReader reader(txn, catalog);
    JET_TRY(reader.start());
    while (true) {
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            break;
        JET_ASSIGN(Value kind, reader.value(*type));
        JET_ASSIGN(Value number, reader.value(*id));
        const auto* k = std::get_if<std::int64_t>(&kind);
        const auto* n = std::get_if<std::int64_t>(&number);
        if (k && n && (*k & 0x7F) == kObjectTypeTable)
            tablePages.push_back(static_cast<std::uint32_t>(*n) & 0x00FFFFFF);
    }
    for (std::uint32_t tablePage : tablePages) {
        JET_ASSIGN(TableDef def, readTableDef(txn, tablePage, u"(table)"));
        pages.insert(pages.end(), def.pageChain.begin(), def.pageChain.end());
        JET_TRY(collectMap(txn, def.ownedMap, pages));
        JET_TRY(collectMap(txn, def.freeMap, pages));
        for (const auto& index : def.realIndexes) {
            pages.push_back(index.rootPage);
            JET_TRY(collectMap(txn, index.usageMap, pages));
        }
        for (const auto& maps : def.longValueMaps) {
            JET_TRY(collectMap(txn, maps.owned, pages));
            JET_TRY(collectMap(txn, maps.free, pages));
        }
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

// A page that the global map marks free and that may be reused. One wrong bit in that map (a bad
// sector, another writer's fault) must not hand out a live page, so a page is reused only when
// its own bytes show that it holds nothing (a freed page starts with four zero bytes) and no
// table claims it. A live page marked free gets its bit cleared on the way, so that the map
// agrees with the file again. Whatever cannot be verified means: no page, append one.
Result<std::uint32_t> findFreePage(Transaction& txn) {
    JET_ASSIGN(std::vector<std::uint32_t> free, readUsageMap(txn, kGlobalMap, true));
    std::erase_if(
        free, [&](std::uint32_t page) { return page <= kCatalogPage || page >= txn.pageCount(); });
    if (free.empty())
        return std::uint32_t{0};
    auto claimed = claimedPages(txn);
    if (!claimed)
        return std::uint32_t{0};
    for (std::uint32_t page : free) {
        if (std::binary_search(claimed->begin(), claimed->end(), page)) {
            JET_TRY(setBit(txn, kGlobalMap, page, false, true));
            continue;
        }
        JET_ASSIGN(PageRef content, txn.page(page));
        if (u32(content->data()) == 0)
            return page;
    }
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
    if (!ownerMap.isNull()) {
        // A page its owner's map does not list may belong to something else: it stays as it is
        // and in use (a lost page costs 4 KB, a page given away twice costs a table).
        JET_ASSIGN(bool listed, usageMapContains(txn, ownerMap, page));
        if (!listed)
            return Status::ok();
    }
    JET_TRY(removeFromUsageMap(txn, ownerMap, page));
    JET_TRY(removeFromUsageMap(txn, freeSpaceMap, page));
    JET_TRY(setBit(txn, kGlobalMap, page, true, true));
    JET_ASSIGN(PageData * data, txn.modify(page));
    std::memset(data->data(), 0, 4);
    return Status::ok();
}

} // namespace jet
