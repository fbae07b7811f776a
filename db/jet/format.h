#pragma once

// Constants of the Jet 4 file format. The prose behind each one is in jet4-format.md (shared
// notes); the section is named where it helps.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace jet::format {

constexpr std::size_t kPageSize = 4096;

// Page type codes: first byte of every page (1.1).
constexpr std::uint8_t kPageHeader = 0x00;
constexpr std::uint8_t kPageData = 0x01;
constexpr std::uint8_t kPageTableDef = 0x02;
constexpr std::uint8_t kPageIndexNode = 0x03;
constexpr std::uint8_t kPageIndexLeaf = 0x04;
constexpr std::uint8_t kPageUsageBitmap = 0x05;

// Page 0, the database header (1.2).
constexpr std::size_t kHeaderEngineName = 0x04;  // "Standard Jet DB" / "Standard ACE DB"
constexpr std::size_t kHeaderVersion = 0x14;     // 0 Jet 3, 1 Jet 4, 2+ ACE
constexpr std::size_t kHeaderMaskedStart = 0x18; // first byte XOR-ed with the header mask
constexpr std::size_t kHeaderMaskedLength = 128; // bytes covered by the mask in Jet 4
constexpr std::size_t kHeaderEncodingKey = 0x3E; // non-zero: pages are RC4-encrypted
constexpr std::size_t kHeaderPassword = 0x42;    // 40 bytes, UTF-16 password XOR date mask
constexpr std::size_t kHeaderPasswordLength = 40;
constexpr std::size_t kHeaderSortOrder = 0x6E;    // LCID of the default text sort order
constexpr std::size_t kHeaderCreationDate = 0x72; // double, creation date
constexpr std::uint8_t kVersionJet3 = 0x00;
constexpr std::uint8_t kVersionJet4 = 0x01;
constexpr const char kEngineNameJet[] = "Standard Jet DB";
constexpr const char kEngineNameAce[] = "Standard ACE DB";

// The first 128 bytes of the RC4 key stream for key C7 DA 39 6B (1.3).
constexpr std::uint8_t kHeaderMask[kHeaderMaskedLength] = {
    0xB5, 0x6F, 0x03, 0x62, 0x61, 0x08, 0xC2, 0x55, 0xEB, 0xA9, 0x67, 0x72, 0x43, 0x3F, 0x00, 0x9C,
    0x7A, 0x9F, 0x90, 0xFF, 0x80, 0x9A, 0x31, 0xC5, 0x79, 0xBA, 0xED, 0x30, 0xBC, 0xDF, 0xCC, 0x9D,
    0x63, 0xD9, 0xE4, 0xC3, 0x7B, 0x42, 0xFB, 0x8A, 0xBC, 0x4E, 0x86, 0xFB, 0xEC, 0x37, 0x5D, 0x44,
    0x9C, 0xFA, 0xC6, 0x5E, 0x28, 0xE6, 0x13, 0xB6, 0x8A, 0x60, 0x54, 0x94, 0x7B, 0x36, 0xF5, 0x72,
    0xDF, 0xB1, 0x77, 0xF4, 0x13, 0x43, 0xCF, 0xAF, 0xB1, 0x33, 0x34, 0x61, 0x79, 0x5B, 0x92, 0xB5,
    0x7C, 0x2A, 0x05, 0xF1, 0x7C, 0x99, 0x01, 0x1B, 0x98, 0xFD, 0x12, 0x4F, 0x4A, 0x94, 0x6C, 0x3E,
    0x60, 0x26, 0x5F, 0x95, 0xF8, 0xD0, 0x89, 0x24, 0x85, 0x67, 0xC6, 0x1F, 0x27, 0x44, 0xD2, 0xEE,
    0xCF, 0x65, 0xED, 0xFF, 0x07, 0xC7, 0x46, 0xA1, 0x78, 0x16, 0x0C, 0xED, 0xE9, 0x2D, 0x62, 0xD4,
};

// Data pages (2.1, 4.2).
constexpr std::size_t kDataFreeSpace = 0x02; // u16
constexpr std::size_t kDataOwner = 0x04;     // u32 TDEF page, or "LVAL"
constexpr std::size_t kDataRowCount = 0x0C;  // u16 number of slots
constexpr std::size_t kDataSlotTable = 0x0E; // u16 per slot
constexpr std::uint16_t kSlotOffsetMask = 0x1FFF;
constexpr std::uint16_t kSlotFlagDeleted = 0x4000; // with 0x8000: deleted; alone: moved row header
constexpr std::uint16_t kSlotFlagLookup = 0x8000;  // alone: target of a moved row
constexpr std::uint32_t kLvalSignature = 0x4C41564C; // "LVAL" read as a little-endian u32
constexpr std::size_t kDataPageCapacity = kPageSize - kDataSlotTable; // 4082 for a fresh page
constexpr std::size_t kMaxSlotsPerPage = 255; // row numbers in pointers are one byte

// Table definition (3.1, 3.2).
constexpr std::size_t kTdefNextPage = 0x04;
constexpr std::size_t kTdefContinuationHeader = 8;
constexpr std::size_t kTdefLength = 8;
constexpr std::size_t kTdefRowCount = 16;
constexpr std::size_t kTdefAutoNumber = 20;
constexpr std::size_t kTdefTableType = 40;
constexpr std::size_t kTdefMaxColumns = 41;
constexpr std::size_t kTdefVarColumns = 43;
constexpr std::size_t kTdefColumnCount = 45;
constexpr std::size_t kTdefLogicalIndexCount = 47;
constexpr std::size_t kTdefRealIndexCount = 51;
constexpr std::size_t kTdefOwnedMap = 55;
constexpr std::size_t kTdefFreeMap = 59;
constexpr std::size_t kTdefFixedPartEnd = 63;
constexpr std::size_t kTdefRealIndexCountBlock = 12;
constexpr std::size_t kTdefColumnDef = 25;
constexpr std::size_t kTdefRealIndexDef = 52;
constexpr std::size_t kTdefLogicalIndexDef = 28;
constexpr std::size_t kTdefLongValueMap = 10;
constexpr std::uint32_t kTdefMagic = 1625;
// A table definition longer than this is not one the format can describe (255 columns of
// 25 bytes plus names, indexes and maps come nowhere near it).
constexpr std::size_t kTdefMaxLength = 256 * 1024;

// Column definition, offsets inside its 25 bytes (3.5).
constexpr std::size_t kColType = 0;
constexpr std::size_t kColNumber = 5;
constexpr std::size_t kColVarIndex = 7;
constexpr std::size_t kColSortOrder = 11; // text: LCID; numeric: precision
constexpr std::size_t kColScale = 12;     // numeric: scale
constexpr std::size_t kColFlags = 15;
constexpr std::size_t kColExtraFlags = 16;
constexpr std::size_t kColFixedOffset = 21;
constexpr std::size_t kColLength = 23;
constexpr std::uint8_t kColFlagFixed = 0x01;
constexpr std::uint8_t kColFlagUpdatable = 0x02;
constexpr std::uint8_t kColFlagAutoNumber = 0x04;
constexpr std::uint8_t kColFlagGuidAutoNumber = 0x40;
constexpr std::uint8_t kColFlagHyperlink = 0x80;
constexpr std::uint8_t kColExtraCompressed = 0x01;

// Real index definition (3.8) and logical index definition (3.9).
constexpr std::size_t kRealIndexKeySlots = 10;
constexpr std::size_t kRealIndexColumns = 4;
constexpr std::size_t kRealIndexMap = 34;
constexpr std::size_t kRealIndexRoot = 38;
constexpr std::size_t kRealIndexFlags = 46;
constexpr std::uint8_t kIndexFlagUnique = 0x01;
constexpr std::uint8_t kIndexFlagIgnoreNulls = 0x02;
constexpr std::uint8_t kIndexFlagRequired = 0x08;
constexpr std::size_t kLogicalIndexNumber = 4;
constexpr std::size_t kLogicalIndexReal = 8;
constexpr std::size_t kLogicalIndexType = 23;
constexpr std::uint8_t kLogicalIndexPrimaryKey = 0x01;
constexpr std::uint8_t kLogicalIndexForeignKey = 0x02;

// Long values (5.8).
constexpr std::size_t kLongValueHeader = 12;
constexpr std::uint8_t kLongValueInline = 0x80;
constexpr std::uint8_t kLongValueSingle = 0x40;
constexpr std::uint8_t kLongValueChain = 0x00;

// Usage maps (6).
constexpr std::uint8_t kUsageMapInline = 0x00;
constexpr std::uint8_t kUsageMapReference = 0x01;
constexpr std::size_t kUsageBitmapPageBits = (kPageSize - 4) * 8; // 32736 pages per bitmap page

// Index pages (7.2, 7.3).
constexpr std::size_t kIndexFreeSpace = 0x02;
constexpr std::size_t kIndexOwner = 0x04;
constexpr std::size_t kIndexPrevPage = 0x0C;
constexpr std::size_t kIndexNextPage = 0x10;
constexpr std::size_t kIndexTailPage = 0x14;
constexpr std::size_t kIndexPrefixLength = 0x18;
constexpr std::size_t kIndexBitmap = 0x1B;
constexpr std::size_t kIndexEntries = 0x1E0;
constexpr std::size_t kIndexEntryCapacity = kPageSize - kIndexEntries; // 3616

// The catalog (8.1, 8.3).
constexpr std::uint32_t kCatalogPage = 2;
constexpr std::int32_t kObjectTypeTable = 1;
constexpr std::uint32_t kObjectFlagsSystem = 0x80000002;
constexpr std::int32_t kTablesContainerId = 0x0F000001;
// Names of the system tables start with this (MSysObjects, MSysACEs, MSysQueries, ...).
constexpr std::u16string_view kSystemTablePrefix = u"MSys";

// Little-endian and big-endian access. Callers check bounds before reading.
inline std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t u24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t u64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(u32(p)) | (static_cast<std::uint64_t>(u32(p + 4)) << 32);
}
inline std::uint32_t be24(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) |
           static_cast<std::uint32_t>(p[2]);
}
inline std::uint32_t be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline double f64(const std::uint8_t* p) {
    std::uint64_t bits = u64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
inline float f32(const std::uint8_t* p) {
    std::uint32_t bits = u32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline void putU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU24(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}
inline void putU32(std::uint8_t* p, std::uint32_t v) {
    putU16(p, static_cast<std::uint16_t>(v));
    putU16(p + 2, static_cast<std::uint16_t>(v >> 16));
}
inline void putU64(std::uint8_t* p, std::uint64_t v) {
    putU32(p, static_cast<std::uint32_t>(v));
    putU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// A page-row pointer: row number in the low byte, page number in the upper three.
struct RowPointer {
    std::uint32_t page = 0;
    std::uint8_t row = 0;
    bool isNull() const { return page == 0 && row == 0; }
    bool operator==(const RowPointer&) const = default;
    auto operator<=>(const RowPointer&) const = default;
};
inline RowPointer rowPointer(const std::uint8_t* p) {
    return {u24(p + 1), p[0]};
}

} // namespace jet::format
