#pragma once

#include "db/jet/pager.h"
#include "db/jet/table_def.h"
#include "db/jet/value.h"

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

// Turns a field into a value; memo and OLE values are fetched through `pager`.
Result<Value> decodeField(PageSource& pager, const Column& column, const RawField& field,
                          const std::string& context);

// Text as stored: UTF-16LE, or the compressed form that starts with FF FE.
Result<std::u16string> decodeText(std::span<const std::uint8_t> bytes, const std::string& context);

// The bytes of a memo or OLE value from its 12-byte header (and inline data).
Result<Bytes> readLongValue(PageSource& pager, std::span<const std::uint8_t> field,
                            const std::string& context);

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
