#pragma once

// Index keys of Jet 4 (jet4-format.md 7.5-7.7): byte strings whose unsigned byte order is the
// order of the indexed values. Entries on index pages are a key followed by the row pointer; this
// file builds only the key.

#include "db/jet/status.h"
#include "db/jet/value.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace jet {

namespace keyformat {

// Column segments (7.6).
constexpr std::uint8_t kNullAscending = 0x00;   // whole segment of a NULL in an ascending column
constexpr std::uint8_t kNullDescending = 0xFF;  // whole segment of a NULL in a descending column
constexpr std::uint8_t kStartAscending = 0x7F;  // precedes every non-NULL ascending value
constexpr std::uint8_t kStartDescending = 0x80; // precedes every non-NULL descending value
constexpr std::uint8_t kBooleanTrue = 0x00;     // ascending Yes, so that Yes sorts before No
constexpr std::uint8_t kBooleanFalse = 0xFF;    // ascending No (and NULL, which counts as No)

// Binary and GUID values are cut into chunks that each end in a length byte (7.6).
constexpr std::size_t kBinaryChunkSize = 8;
constexpr std::uint8_t kBinaryMoreFollows = 0x09; // length byte of a chunk that is not the last

// Numeric: the sign byte that replaces the stored one (Jet 4 rule, 7.6).
constexpr std::uint8_t kNumericSignNonNegative = 0xFF;
constexpr std::uint8_t kNumericSignNegative = 0x00;

// "General" text (7.7.1).
constexpr std::size_t kTextMaxChars = 255;          // characters beyond are not part of the key
constexpr std::uint8_t kTextEndOfMain = 0x01;       // closes the part with the letters' codes
constexpr std::uint8_t kTextExtraFiller = 0x02;     // extra code of a position without diacritic
constexpr std::uint8_t kTextUnprintableMark = 0x01; // written three times before the unprintables
constexpr std::uint16_t kTextUnprintableFlag = 0x8000;   // set in each unprintable's position word
constexpr std::uint16_t kTextUnprintableBase = 7;        // position word of an unprintable at p = 0
constexpr std::uint16_t kTextUnprintableStep = 4;        // added to the position word per position
constexpr std::uint8_t kTextUnprintableSeparator = 0x06; // between position word and code
constexpr std::uint8_t kTextTerminator = 0x00;           // last byte of every text segment

} // namespace keyformat

// Appends the segment of one index column to `key`: a NULL byte, or a start byte and the encoded
// value. Byte, Integer and Long come as std::int64_t and are range-checked; Text and Memo use the
// "General" sort order (1033, version 0). On error `key` is left as it was.
Status appendKeySegment(Bytes& key, ColumnType type, const Value& value, bool ascending);

// The "General" sort key of a text value, without the start byte. Refuses (badValue) U+0000 and
// every character above U+00FF: their codes are not known here, and a guessed code would put the
// entry where Access does not look for it.
Result<Bytes> encodeGeneralText(std::u16string_view text, bool ascending);

struct KeyColumn {
    ColumnType type;
    bool ascending;
};

// The whole key of an index entry: one segment per column, in key order.
Result<Bytes> encodeKey(const std::vector<KeyColumn>& columns, const std::vector<Value>& values);

} // namespace jet
