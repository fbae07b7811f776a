/*
 * Converts between the stored bytes of a table row and typed column values. Reading runs from
 * splitRow, which locates the bytes of the columns, to decodeField, which interprets them and
 * fetches memo and OLE data from other pages through readLongValue. Writing runs from
 * encodeFieldValue, which checks and serialises a value, to buildRow, which puts the results where
 * splitRow looks for them. Both directions share one layout and must change together: column
 * count, fixed area, variable data, offset table, null mask. Spans handed out while reading point
 * into the row, page or buffer they came from, which must outlive them.
 */
#include "db/jet/row.h"

#include "db/jet/data_page.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>

namespace jet {

using namespace format;

Result<std::vector<RawField>> splitRow(const TableDef& def, std::span<const std::uint8_t> row,
                                       const std::string& context) {
    std::vector<RawField> fields;
    JET_TRY(splitRow(def, row, context, fields));
    return fields;
}

// Works inwards from both ends of the row: the count at the front gives the mask size, and the
// mask size gives the place of the offset table. The bounds are checked before the column loop
// slices anything. On failure `fields` may be partly filled.
Status splitRow(const TableDef& def, std::span<const std::uint8_t> row, const std::string& context,
                std::vector<RawField>& fields) {
    auto damaged = [&](const std::string& what) {
        return Status::corrupt(context + ": damaged row (" + what + ")");
    };
    const std::size_t len = row.size();
    if (len < 2)
        return damaged("shorter than its column count");
    const std::size_t columnCount = u16(row.data());
    // One bit per column, rounded up to whole bytes: 10 columns need (10 + 7) / 8 = 2 bytes.
    const std::size_t maskSize = (columnCount + 7) / 8;
    if (maskSize + 2 > len)
        return damaged("null mask does not fit");
    const std::uint8_t* mask = row.data() + len - maskSize;
    // A column number at or past the row's own count reads as absent, which is how a row written
    // before the column was added yields NULL for it. The comparison also keeps the index inside
    // the mask.
    auto bit = [&](std::uint16_t number) {
        return number < columnCount && (mask[number / 8] & (1u << (number % 8))) != 0;
    };

    std::size_t varCount = 0;
    std::size_t fixedLimit = len - maskSize; // fixed values must end before this
    // Start of variable value k; the one after the last is the end of the variable data.
    auto varStart = [&](std::size_t k) -> std::size_t {
        // The table is stored backwards in front of the mask: the slot count sits in the last two
        // bytes, start 0 just before it, start 1 before that. With len 23 and a 1-byte mask, start
        // 0 is read at 18 and start 1 at 16.
        return u16(row.data() + len - maskSize - 4 - 2 * k);
    };
    if (def.varColumns > 0) {
        if (len < maskSize + 4)
            return damaged("variable column table does not fit");
        varCount = u16(row.data() + len - maskSize - 2);
        // varCount starts, one end offset and the slot count, two bytes apiece: 2 slots take 8
        // bytes.
        std::size_t tableBytes = 2 * varCount + 4;
        if (tableBytes + maskSize > len)
            return damaged("variable column table does not fit");
        std::size_t tableStart = len - maskSize - tableBytes;
        // Ascending starts keep the slice lengths computed below from wrapping around. Together
        // with the check of the last offset against the table, they keep the slices inside the
        // row. Equal neighbours are fine and mean an empty slot.
        for (std::size_t k = 0; k < varCount; ++k)
            if (varStart(k) > varStart(k + 1))
                return damaged("variable column offsets out of order");
        if (varCount > 0 && varStart(0) < 2)
            return damaged("variable data overlaps the column count");
        if (varStart(varCount) > tableStart)
            return damaged("variable data runs into the offset table");
        // Fixed values lie in front of the first variable value. With no slots in the row there is
        // no such value, so the offset table itself is the limit.
        fixedLimit = varCount > 0 ? varStart(0) : tableStart;
    }

    // Resets entries left over from the previous row while reusing the vector's storage.
    fields.assign(def.columns.size(), RawField{});
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const Column& c = def.columns[i];
        RawField& f = fields[i];
        f.present = bit(c.number);
        // For a Boolean the mask bit is the value itself, so there are no bytes to locate.
        if (!f.present || c.type == ColumnType::Boolean)
            continue;
        if (c.fixed()) {
            // Fixed offsets count from behind the 2-byte column count, so offset 4 means byte 6 of
            // the row.
            std::size_t start = 2 + std::size_t{c.fixedOffset};
            if (start + c.length > fixedLimit)
                return damaged("fixed column " + toUtf8(c.name) + " lies outside the row");
            f.data = row.subspan(start, c.length);
        } else if (c.varIndex < varCount) {
            const std::size_t start = varStart(c.varIndex);
            f.data = row.subspan(start, varStart(c.varIndex + 1u) - start);
        } else {
            f.present = false; // the row was written before this column existed
        }
    }
    return Status::ok();
}

Result<std::u16string> decodeText(std::span<const std::uint8_t> bytes, const std::string& context) {
    std::u16string out;
    JET_TRY(decodeText(bytes, context, out));
    return out;
}

// A leading FF FE marks the compressed form; anything else is taken as plain UTF-16LE and needs an
// even length. Empty input gives an empty string. On failure `out` may hold the characters decoded
// so far.
Status decodeText(std::span<const std::uint8_t> bytes, const std::string& context,
                  std::u16string& out) {
    out.clear();
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bool compressed = true;
        std::size_t i = 2;
        out.reserve(bytes.size());
        while (i < bytes.size()) {
            // A zero byte is a switch and yields no character. After the marker, 41 00 42 04 00 43
            // gives 'A', switches to two bytes, gives U+0442, switches back and gives 'C'.
            if (bytes[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out.push_back(static_cast<char16_t>(bytes[i]));
                ++i;
            } else {
                if (i + 1 >= bytes.size())
                    return Status::corrupt(context + ": compressed text ends inside a character");
                out.push_back(static_cast<char16_t>(u16(bytes.data() + i)));
                i += 2;
            }
        }
        return Status::ok();
    }
    if (bytes.size() % 2 != 0)
        return Status::corrupt(context + ": text has an odd number of bytes");
    out.resize(bytes.size() / 2);
    if constexpr (std::endian::native == std::endian::little) {
        // An empty span may carry a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!bytes.empty())
            std::memcpy(out.data(), bytes.data(), bytes.size());
    } else {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<char16_t>(u16(bytes.data() + 2 * i));
    }
    return Status::ok();
}

// The result leaves out the two marker bytes and points into `bytes`. A marker with nothing behind
// it gives an empty span, not nullopt.
std::optional<std::span<const std::uint8_t>> oneByteText(std::span<const std::uint8_t> bytes) {
    // A zero byte switches between one and two bytes a character.
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE ||
        std::memchr(bytes.data() + 2, 0, bytes.size() - 2) != nullptr)
        return std::nullopt;
    return bytes.subspan(2);
}

// An odd length gives nothing, in line with decodeText, which rejects such text. Empty input
// counts as UTF-16 and comes back as an empty span.
std::optional<std::span<const std::uint8_t>> utf16Text(std::span<const std::uint8_t> bytes) {
    if ((bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) || bytes.size() % 2 != 0)
        return std::nullopt;
    return bytes;
}

// Wraps the buffered overload for callers that need to own the bytes. The buffer is local, so the
// span it returns cannot leave this function.
Result<Bytes> readLongValue(PageSource& pager, std::span<const std::uint8_t> field,
                            const std::string& context) {
    LongValueBuffer buffer;
    JET_ASSIGN(auto bytes, readLongValue(pager, field, buffer, context));
    // A chain was already assembled in an owned vector, so that vector is moved out. Inline and
    // single-page values still lie in the field or on the page and have to be copied.
    if (!buffer.chain.empty() && bytes.data() == buffer.chain.data())
        return std::move(buffer.chain);
    return Bytes(bytes.begin(), bytes.end());
}

// The header holds a 3-byte length, a kind byte and, from byte 4, a row pointer. The kind decides
// whether the data follows the header, lies in one row elsewhere or is spread over linked rows. An
// empty field is an empty value and needs no header.
Result<std::span<const std::uint8_t>> readLongValue(PageSource& pager,
                                                    std::span<const std::uint8_t> field,
                                                    LongValueBuffer& buffer,
                                                    const std::string& context) {
    if (field.empty())
        return field;
    if (field.size() < kLongValueHeader)
        return Status::corrupt(context + ": long value header is too short");
    const std::size_t length = u24(field.data());
    const std::uint8_t kind = field[3];
    if (kind == kLongValueInline) {
        if (kLongValueHeader + length > field.size())
            return Status::corrupt(context + ": inline long value is longer than its field");
        return field.subspan(kLongValueHeader, length);
    }
    RowPointer where = rowPointer(field.data() + 4);
    if (kind == kLongValueSingle) {
        // The page reference goes into `buffer` because the returned span points into that page; a
        // local reference would end with this function.
        JET_ASSIGN(buffer.page, pager.page(where.page));
        JET_ASSIGN(auto row, pointedRow(*buffer.page, where.page, where.row, pager.fileName(),
                                        "a long value"));
        // The row may be longer than the value; the header's length decides how much of it is
        // returned.
        if (row.size() < length)
            return Status::corrupt(context + ": long value on " + pageText(where.page) +
                                   " is shorter than its header says");
        return row.first(length);
    }
    if (kind == kLongValueChain) {
        Bytes& out = buffer.chain;
        out.clear();
        out.reserve(length);
        // Remembers the rows already read, since a damaged chain that returns to one of them could
        // otherwise repeat without end when its fragments add no data.
        std::set<RowPointer> visited;
        // The length from the header ends the loop, not a null pointer: once enough bytes are
        // there, the link in the last fragment is not followed. A null link before that point is
        // reported as damage.
        while (out.size() < length) {
            if (where.isNull())
                return Status::corrupt(context + ": long value chain ends after " +
                                       std::to_string(out.size()) + " of " +
                                       std::to_string(length) + " bytes");
            if (!visited.insert(where).second)
                return Status::corrupt(context + ": long value chain loops at " +
                                       pageText(where.page));
            JET_ASSIGN(PageRef page, pager.page(where.page));
            JET_ASSIGN(auto row, pointedRow(*page, where.page, where.row, pager.fileName(),
                                            "a long value chain"));
            if (row.size() < 4)
                return Status::corrupt(context + ": long value fragment on " +
                                       pageText(where.page) + " is too short");
            // The first four bytes of a fragment link to the next one, so data starts at byte 4.
            // The minimum drops surplus bytes: with 100 bytes still wanted, a 204-byte row
            // supplies 100 of its 200.
            std::size_t chunk = std::min(row.size() - 4, length - out.size());
            out.insert(out.end(), row.begin() + 4, row.begin() + 4 + static_cast<long>(chunk));
            where = rowPointer(row.data());
            if (chunk == 0 && !where.isNull() && row.size() == 4)
                continue; // an empty fragment still links on
        }
        return std::span<const std::uint8_t>(out);
    }
    return Status::corrupt(context + ": unknown long value kind " + std::to_string(kind));
}

namespace {

// Guards the fixed-width reads in decodeField, which go through a raw pointer. Longer data is
// accepted and its tail ignored.
Status needSize(const RawField& f, std::size_t size, const Column& c, const std::string& context) {
    if (f.data.size() < size)
        return Status::corrupt(context + ": column " + toUtf8(c.name) + " holds " +
                               std::to_string(f.data.size()) + " bytes, its type needs " +
                               std::to_string(size));
    return Status::ok();
}

// Messages name the column only when something is wrong, so that reading stays cheap.
// The inner message was made without a context: it starts with ": " or with the file's name,
// which `context` has named already.
Status inColumn(const Status& status, const std::string& context, const Column& c,
                const std::string& fileName) {
    std::string_view inner = status.message();
    // The file name goes first because the ": " behind it becomes the new start, which the next
    // step then removes. With file name "a.mdb", "a.mdb: bad page" becomes "bad page".
    if (!fileName.empty() && inner.starts_with(fileName))
        inner.remove_prefix(fileName.size());
    if (inner.starts_with(": "))
        inner.remove_prefix(2);
    return Status(status.kind(),
                  context + ", column " + toUtf8(c.name) + ": " + std::string(inner));
}

} // namespace

Result<Value> decodeField(PageSource& pager, const Column& c, const RawField& f,
                          const std::string& context) {
    // Must come before the NULL test: a clear bit means false for a Boolean, not NULL.
    if (c.type == ColumnType::Boolean)
        return Value{f.present};
    if (!f.present)
        return Value{Null{}};
    const std::uint8_t* p = f.data.data();
    switch (c.type) {
    case ColumnType::Byte:
        JET_TRY(needSize(f, 1, c, context));
        return Value{std::int64_t{p[0]}};
    case ColumnType::Integer:
        JET_TRY(needSize(f, 2, c, context));
        // The narrow signed cast restores the sign before widening: FF FF is read as 65535,
        // becomes -1 as a 16-bit value and stays -1 as a 64-bit one. Byte columns skip this step
        // because they are unsigned.
        return Value{std::int64_t{static_cast<std::int16_t>(u16(p))}};
    case ColumnType::Long:
        JET_TRY(needSize(f, 4, c, context));
        return Value{std::int64_t{static_cast<std::int32_t>(u32(p))}};
    case ColumnType::Currency:
        JET_TRY(needSize(f, 8, c, context));
        return Value{Currency{static_cast<std::int64_t>(u64(p))}};
    case ColumnType::Single:
        JET_TRY(needSize(f, 4, c, context));
        return Value{f32(p)};
    case ColumnType::Double:
        JET_TRY(needSize(f, 8, c, context));
        return Value{f64(p)};
    case ColumnType::DateTime:
        JET_TRY(needSize(f, 8, c, context));
        return Value{DateTime{f64(p)}};
    case ColumnType::Guid: {
        JET_TRY(needSize(f, 16, c, context));
        Guid g;
        std::copy(p, p + 16, g.bytes.begin());
        return Value{g};
    }
    case ColumnType::Numeric: {
        JET_TRY(needSize(f, 17, c, context));
        Decimal d;
        // A Numeric takes 17 bytes: a sign byte, of which the top bit counts, then four 32-bit
        // words of magnitude. Scale and precision are not in the row and come from the column.
        d.negative = (p[0] & 0x80) != 0;
        for (std::size_t w = 0; w < 4; ++w)
            d.magnitude[w] = u32(p + 1 + 4 * w);
        d.scale = c.scale;
        d.precision = c.precision;
        return Value{d};
    }
    case ColumnType::Text: {
        // Decoded with an empty context; inColumn adds the column's name if the decoding fails.
        auto text = decodeText(f.data, {});
        if (!text)
            return inColumn(text.status(), context, c, pager.fileName());
        return Value{std::move(text).value()};
    }
    case ColumnType::Memo: {
        auto bytes = readLongValue(pager, f.data, {});
        if (!bytes)
            return inColumn(bytes.status(), context, c, pager.fileName());
        auto text = decodeText(*bytes, {});
        if (!text)
            return inColumn(text.status(), context, c, pager.fileName());
        return Value{std::move(text).value()};
    }
    case ColumnType::Ole: {
        auto bytes = readLongValue(pager, f.data, {});
        if (!bytes)
            return inColumn(bytes.status(), context, c, pager.fileName());
        return Value{std::move(bytes).value()};
    }
    default:
        // Binary and the types without a documented meaning are kept as their bytes.
        return Value{Bytes(f.data.begin(), f.data.end())};
    }
}

// Takes a short way for text and memo that reuses the storage of `out` and `buffer`. After a
// failure `out` may already have been overwritten, so its old value cannot be relied on.
Status decodeField(PageSource& pager, const Column& c, const RawField& f,
                   const std::string& context, LongValueBuffer& buffer, Value& out) {
    if ((c.type == ColumnType::Text || c.type == ColumnType::Memo) && f.present) {
        // A Text field holds its characters directly, while a Memo field holds a long value header
        // that has to be resolved first.
        auto bytes = c.type == ColumnType::Memo ? readLongValue(pager, f.data, buffer, {})
                                                : Result<std::span<const std::uint8_t>>(f.data);
        if (bytes) {
            // Keeps the string already in `out`, and with it its capacity; another alternative is
            // replaced by an empty string first.
            auto* text = std::get_if<std::u16string>(&out);
            if (!text)
                text = &out.emplace<std::u16string>();
            if (decodeText(*bytes, {}, *text))
                return Status::ok();
        }
    }
    // Every other value, and a text that cannot be read: the plain way, which also says what is
    // wrong with it.
    JET_ASSIGN(out, decodeField(pager, c, f, context));
    return Status::ok();
}

} // namespace jet

namespace jet {

// Empty text gives no bytes, without a marker. A zero character rules out compression because
// decodeText would take it for a switch. Three characters are the first gain: "abc" takes 5 bytes
// with the marker instead of 6.
Bytes encodeText(const std::u16string& text, bool allowCompression) {
    Bytes out;
    // Compressing saves nothing for one or two characters; past 1024 characters readers stop
    // expecting it.
    bool compress =
        allowCompression && text.size() > 2 && text.size() <= 1024 &&
        std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x01 && c <= 0xFF; });
    if (compress) {
        out.reserve(text.size() + 2);
        out.push_back(0xFF);
        out.push_back(0xFE);
        for (char16_t c : text)
            out.push_back(static_cast<std::uint8_t>(c));
        return out;
    }
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

namespace {

Status wrongType(const Column& c, const char* given) {
    return Status::badValue("column " + toUtf8(c.name) + " (" + columnTypeName(c.type) +
                            ") cannot take " + given);
}

// The case numbers are the positions of the alternatives in Value, so reordering that variant
// requires reordering these cases.
const char* valueKind(const Value& v) {
    switch (v.index()) {
    case 0:
        return "NULL";
    case 1:
        return "a Yes/No value";
    case 2:
        return "an integer";
    case 3:
    case 4:
        return "a number with a fraction";
    case 5:
        return "a date";
    case 6:
        return "a currency value";
    case 7:
        return "a decimal value";
    case 8:
        return "a GUID";
    case 9:
        return "text";
    default:
        return "binary data";
    }
}

// Writes the low byte first and drops the bytes above the requested width. A negative number keeps
// its two's complement form: -2 in two bytes is FE FF.
void putInteger(Bytes& out, std::uint64_t v, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Both limits are inclusive. Just the integer alternative is accepted, so a floating-point 3.0 is
// refused rather than converted.
Result<std::int64_t> integerIn(const Column& c, const Value& v, std::int64_t low,
                               std::int64_t high) {
    const auto* n = std::get_if<std::int64_t>(&v);
    if (!n)
        return wrongType(c, valueKind(v));
    if (*n < low || *n > high)
        return Status::badValue("column " + toUtf8(c.name) + " (" + columnTypeName(c.type) +
                                ") cannot hold " + std::to_string(*n) + " (allowed: " +
                                std::to_string(low) + " to " + std::to_string(high) + ")");
    return *n;
}

// Accepts double, float and integer. Integers beyond 2^53 may be rounded on the way to double;
// currency and decimal values are refused.
Result<double> realValue(const Column& c, const Value& v) {
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* f = std::get_if<float>(&v))
        return static_cast<double>(*f);
    if (const auto* n = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*n);
    return wrongType(c, valueKind(v));
}

// Long values are kept below 16 MiB so that every reader agrees on their length.
constexpr std::size_t kMaxLongValueBytes = (1u << 24) - 1;

} // namespace

// Produces the byte forms that decodeField reads back. A Boolean ends in the default branch, since
// its value lives in the null mask and has no bytes.
Result<Bytes> encodeFieldValue(const Column& c, const Value& v) {
    Bytes out;
    switch (c.type) {
    case ColumnType::Byte: {
        JET_ASSIGN(std::int64_t n, integerIn(c, v, 0, 255));
        putInteger(out, static_cast<std::uint64_t>(n), 1);
        break;
    }
    case ColumnType::Integer: {
        JET_ASSIGN(std::int64_t n, integerIn(c, v, -32768, 32767));
        putInteger(out, static_cast<std::uint64_t>(n), 2);
        break;
    }
    case ColumnType::Long: {
        JET_ASSIGN(std::int64_t n, integerIn(c, v, INT32_MIN, INT32_MAX));
        putInteger(out, static_cast<std::uint64_t>(n), 4);
        break;
    }
    case ColumnType::Currency: {
        std::int64_t scaled = 0;
        if (const auto* cur = std::get_if<Currency>(&v)) {
            scaled = cur->scaled;
        } else {
            // Currency is stored in ten-thousandths, so 12 becomes 120000. Dividing the limits by
            // 10000 beforehand keeps the multiplication from overflowing.
            JET_ASSIGN(std::int64_t n, integerIn(c, v, INT64_MIN / 10000, INT64_MAX / 10000));
            scaled = n * 10000;
        }
        putInteger(out, static_cast<std::uint64_t>(scaled), 8);
        break;
    }
    case ColumnType::Single: {
        JET_ASSIGN(double d, realValue(c, v));
        float f = static_cast<float>(d);
        // Catches a finite number that becomes infinite as a float, such as 1e39. Infinities and
        // NaN that were passed in as such are let through, and lost precision is accepted.
        if (std::isfinite(d) && !std::isfinite(f))
            return Status::badValue("column " + toUtf8(c.name) + " (Single) cannot hold " +
                                    std::to_string(d));
        std::uint32_t bits;
        // Copying the bit pattern into an integer lets putInteger fix the byte order whatever the
        // host uses.
        std::memcpy(&bits, &f, sizeof bits);
        putInteger(out, bits, 4);
        break;
    }
    case ColumnType::Double: {
        JET_ASSIGN(double d, realValue(c, v));
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        putInteger(out, bits, 8);
        break;
    }
    case ColumnType::DateTime: {
        const auto* d = std::get_if<DateTime>(&v);
        if (!d)
            return wrongType(c, valueKind(v));
        if (!std::isfinite(d->days))
            return Status::badValue("column " + toUtf8(c.name) + " cannot hold an invalid date");
        std::uint64_t bits;
        std::memcpy(&bits, &d->days, sizeof bits);
        putInteger(out, bits, 8);
        break;
    }
    case ColumnType::Guid: {
        const auto* g = std::get_if<Guid>(&v);
        if (!g)
            return wrongType(c, valueKind(v));
        out.assign(g->bytes.begin(), g->bytes.end());
        break;
    }
    case ColumnType::Numeric: {
        const auto* d = std::get_if<Decimal>(&v);
        if (!d)
            return wrongType(c, valueKind(v));
        // The scale is not stored with the value, so a mismatch would shift the decimal point on
        // reading: magnitude 150 means 1.50 at scale 2 but 0.0150 at scale 4.
        if (d->scale != c.scale)
            return Status::badValue("column " + toUtf8(c.name) + " keeps " +
                                    std::to_string(c.scale) + " decimal places");
        out.push_back(d->negative ? 0x80 : 0x00);
        for (std::uint32_t word : d->magnitude)
            putInteger(out, word, 4);
        break;
    }
    case ColumnType::Text: {
        const auto* s = std::get_if<std::u16string>(&v);
        if (!s)
            return wrongType(c, valueKind(v));
        // Lengths count UTF-16 code units, so a character outside the basic plane uses up two.
        if (s->size() > c.maxCharacters())
            return Status::badValue("the text for column " + toUtf8(c.name) + " is " +
                                    std::to_string(s->size()) + " characters long; at most " +
                                    std::to_string(c.maxCharacters()) + " fit");
        // In UTF-16LE this character is stored as FF FE, the very marker of the compressed form,
        // so decodeText would misread the text.
        if (!s->empty() && (*s)[0] == 0xFEFF)
            return Status::badValue("the text for column " + toUtf8(c.name) +
                                    " cannot start with U+FEFF");
        if (c.fixed()) {
            // A fixed-length text fills its whole width; Jet pads it with blanks.
            std::u16string padded = *s;
            // The length check above means this can lengthen the text but not cut it. Compression
            // is off below because it would change the width, and the column needs exactly its own
            // length.
            padded.resize(c.maxCharacters(), u' ');
            out = encodeText(padded, false);
        } else {
            out = encodeText(*s, c.compressedText());
        }
        break;
    }
    case ColumnType::Memo: {
        const auto* s = std::get_if<std::u16string>(&v);
        if (!s)
            return wrongType(c, valueKind(v));
        if (!s->empty() && (*s)[0] == 0xFEFF)
            return Status::badValue("the text for column " + toUtf8(c.name) +
                                    " cannot start with U+FEFF");
        out = encodeText(*s, c.compressedText());
        // The limit applies to the encoded bytes, not the characters. It is the largest number
        // that fits the 3-byte length readLongValue takes from the header.
        if (out.size() > kMaxLongValueBytes)
            return Status::badValue("the text for column " + toUtf8(c.name) + " is too long");
        break;
    }
    case ColumnType::Binary:
    case ColumnType::Ole: {
        const auto* b = std::get_if<Bytes>(&v);
        if (!b)
            return wrongType(c, valueKind(v));
        if (c.type == ColumnType::Binary && b->size() > c.length)
            return Status::badValue("column " + toUtf8(c.name) + " holds at most " +
                                    std::to_string(c.length) + " bytes");
        if (b->size() > kMaxLongValueBytes)
            return Status::badValue("the value for column " + toUtf8(c.name) + " is too long");
        out = *b;
        break;
    }
    default:
        return Status::unsupported("column " + toUtf8(c.name) +
                                   " has a type the engine does not "
                                   "write");
    }
    // A fixed column has no stored length, so a shorter or longer value could not be told apart on
    // reading; buildRow insists on the same equality.
    if (c.fixed() && out.size() != c.length)
        return Status::unsupported("column " + toUtf8(c.name) + " is a fixed column of " +
                                   std::to_string(c.length) + " bytes, the value needs " +
                                   std::to_string(out.size()));
    return out;
}

// fields[i] belongs to def.columns[i], so both lists need the same length. Fixed values are copied
// into place first, and variable ones are gathered by slot and appended afterwards.
Result<Bytes> buildRow(const TableDef& def, const std::vector<FieldBytes>& fields) {
    const std::size_t count = def.maxColumns;
    const std::size_t maskSize = (count + 7) / 8;
    const std::size_t fixedSize = def.fixedAreaSize();
    // The fixed area starts out as zeros, so the place of an absent fixed column holds zeros while
    // its clear mask bit marks it as NULL.
    Bytes row(2 + fixedSize, 0);
    putU16(row.data(), static_cast<std::uint16_t>(count));
    Bytes mask(maskSize, 0);
    auto setBit = [&](std::uint16_t number) {
        mask[number / 8] |= static_cast<std::uint8_t>(1u << (number % 8));
    };

    // Variable slots in slot order; a slot without a live column (deleted) stays empty.
    std::vector<const FieldBytes*> slots(def.varColumns, nullptr);
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const Column& c = def.columns[i];
        const FieldBytes& f = fields[i];
        if (!f.present)
            continue;
        setBit(c.number);
        if (c.type == ColumnType::Boolean)
            continue;
        if (c.fixed()) {
            if (f.data.size() != c.length || 2u + c.fixedOffset + c.length > row.size())
                return Status::corrupt("column " + toUtf8(c.name) +
                                       " does not fit the table's fixed area");
            std::copy(f.data.begin(), f.data.end(), row.begin() + 2 + c.fixedOffset);
        } else {
            if (c.varIndex >= slots.size())
                return Status::corrupt("column " + toUtf8(c.name) +
                                       " names a variable slot the table does not have");
            // Remembers the field by slot because the columns need not be listed in slot order,
            // while the offsets must ascend. The pointer refers into `fields`, which outlives this
            // function's use of it.
            slots[c.varIndex] = &f;
        }
    }
    if (def.varColumns > 0) {
        std::vector<std::uint16_t> starts;
        for (const FieldBytes* f : slots) {
            // A slot without a field records its start and appends nothing, so its start equals
            // the next one and splitRow sees zero length.
            starts.push_back(static_cast<std::uint16_t>(std::min<std::size_t>(row.size(), 0xFFFF)));
            if (f)
                row.insert(row.end(), f->data.begin(), f->data.end());
            if (row.size() > kPageSize)
                return Status::badValue("the row is too long for a page");
        }
        // With 4 fixed bytes and values of 3 and 5 bytes, the starts are 6 and 9 and the end is
        // 14. The table is then written as 14, 9, 6 and the count 2, so that a reader coming from
        // the back meets the count first and then start 0.
        std::uint16_t end = static_cast<std::uint16_t>(row.size());
        std::uint8_t two[2];
        putU16(two, end);
        row.insert(row.end(), two, two + 2);
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            putU16(two, *it);
            row.insert(row.end(), two, two + 2);
        }
        putU16(two, static_cast<std::uint16_t>(def.varColumns));
        row.insert(row.end(), two, two + 2);
    }
    // The mask goes last because splitRow finds it by counting back from the row's end. A table
    // without variable columns has no offset table before it, not even a zero count.
    row.insert(row.end(), mask.begin(), mask.end());
    return row;
}

} // namespace jet
