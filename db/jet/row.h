#pragma once

#include "db/jet/pager.h"
#include "db/jet/table_def.h"
#include "db/jet/value.h"

#include <optional>
#include <span>
#include <vector>

namespace jet {

// Where one column's bytes sit in a row, before they are turned into a value.
struct RawField {
    bool present = false;               // null-mask bit: not NULL (for Yes/No: true)
    std::span<const std::uint8_t> data; // fixed bytes or the variable slot
};

// Splits a stored row into fields, one per column of `def.columns` (same order). Rows written
// before columns were added or after some were deleted are read as the format prescribes.
Result<std::vector<RawField>> splitRow(const TableDef& def, std::span<const std::uint8_t> row,
                                       const std::string& context);
// The same into `fields`, whose storage a reader of many rows keeps from one row to the next.
Status splitRow(const TableDef& def, std::span<const std::uint8_t> row, const std::string& context,
                std::vector<RawField>& fields);

// Turns a field into a value; memo and OLE values are fetched through `pager`.
Result<Value> decodeField(PageSource& pager, const Column& column, const RawField& field,
                          const std::string& context);

// Text as stored: UTF-16LE, or the compressed form that starts with FF FE.
Result<std::u16string> decodeText(std::span<const std::uint8_t> bytes, const std::string& context);
Status decodeText(std::span<const std::uint8_t> bytes, const std::string& context,
                  std::u16string& out);
// The characters of stored text that is wholly in the compressed form, one byte (Latin-1) a
// character, as they lie; nothing for any other text. Most short texts are stored so, and a
// reader can take them without widening them to UTF-16 first.
std::optional<std::span<const std::uint8_t>> oneByteText(std::span<const std::uint8_t> bytes);
// Stored text that is not in the compressed form: UTF-16LE as it lies. Nothing for other text.
std::optional<std::span<const std::uint8_t>> utf16Text(std::span<const std::uint8_t> bytes);

// The bytes of a memo or OLE value from its 12-byte header (and inline data).
Result<Bytes> readLongValue(PageSource& pager, std::span<const std::uint8_t> field,
                            const std::string& context);

// What a long value's bytes are read through without copying them where they lie in one piece:
// the page that holds them, or the pieces of a chain put together. Kept from one value to the
// next, it spares a reader an allocation per value.
struct LongValueBuffer {
    PageRef page;
    Bytes chain;
};
// The same bytes, inside `field`, the page kept in `buffer` or `buffer.chain`; valid until
// `buffer` is used again.
Result<std::span<const std::uint8_t>> readLongValue(PageSource& pager,
                                                    std::span<const std::uint8_t> field,
                                                    LongValueBuffer& buffer,
                                                    const std::string& context);

// decodeField into `out`: a text goes into the string `out` holds already, and a memo is read
// through `buffer`, so that a reader of many rows keeps their storage from row to row.
Status decodeField(PageSource& pager, const Column& column, const RawField& field,
                   const std::string& context, LongValueBuffer& buffer, Value& out);

} // namespace jet

namespace jet {

// The inverse of decodeText: the compressed form when the column allows it and every character
// fits one byte (and the text is short enough to be worth it), else UTF-16LE.
Bytes encodeText(const std::u16string& text, bool allowCompression);

// The stored bytes of one non-NULL, non-Boolean value for its column, checked against the
// column's type and size. Memo and OLE give the value's own bytes (without the long-value header).
Result<Bytes> encodeFieldValue(const Column& column, const Value& value);

// One field of a row to build: present (the null-mask bit) and, for non-Boolean columns, bytes.
struct FieldBytes {
    bool present = false;
    Bytes data;
};

// Builds row bytes from fields given in the order of def.columns; the inverse of splitRow.
Result<Bytes> buildRow(const TableDef& def, const std::vector<FieldBytes>& fields);

} // namespace jet
