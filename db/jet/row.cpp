#include "db/jet/row.h"

#include "db/jet/data_page.h"

#include <set>

namespace jet {

using namespace format;

Result<std::vector<RawField>> splitRow(const TableDef& def, std::span<const std::uint8_t> row,
                                       const std::string& context) {
    auto damaged = [&](const std::string& what) {
        return Status::corrupt(context + ": damaged row (" + what + ")");
    };
    const std::size_t len = row.size();
    if (len < 2)
        return damaged("shorter than its column count");
    const std::size_t columnCount = u16(row.data());
    const std::size_t maskSize = (columnCount + 7) / 8;
    if (maskSize + 2 > len)
        return damaged("null mask does not fit");
    const std::uint8_t* mask = row.data() + len - maskSize;
    auto bit = [&](std::uint16_t number) {
        return number < columnCount && (mask[number / 8] & (1u << (number % 8))) != 0;
    };

    std::size_t varCount = 0;
    std::size_t fixedLimit = len - maskSize; // fixed values must end before this
    std::vector<std::size_t> varStarts;      // varCount + 1 entries, the last is end-of-data
    if (def.varColumns > 0) {
        if (len < maskSize + 4)
            return damaged("variable column table does not fit");
        varCount = u16(row.data() + len - maskSize - 2);
        std::size_t tableBytes = 2 * varCount + 4;
        if (tableBytes + maskSize > len)
            return damaged("variable column table does not fit");
        std::size_t tableStart = len - maskSize - tableBytes;
        varStarts.resize(varCount + 1);
        for (std::size_t k = 0; k <= varCount; ++k)
            varStarts[k] = u16(row.data() + len - maskSize - 4 - 2 * k);
        for (std::size_t k = 0; k < varCount; ++k)
            if (varStarts[k] > varStarts[k + 1])
                return damaged("variable column offsets out of order");
        if (varCount > 0 && varStarts[0] < 2)
            return damaged("variable data overlaps the column count");
        if (varStarts[varCount] > tableStart)
            return damaged("variable data runs into the offset table");
        fixedLimit = varCount > 0 ? varStarts[0] : tableStart;
    }

    std::vector<RawField> fields(def.columns.size());
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const Column& c = def.columns[i];
        RawField& f = fields[i];
        f.present = bit(c.number);
        if (!f.present || c.type == ColumnType::Boolean)
            continue;
        if (c.fixed()) {
            std::size_t start = 2 + std::size_t{c.fixedOffset};
            if (start + c.length > fixedLimit)
                return damaged("fixed column " + toUtf8(c.name) + " lies outside the row");
            f.data = row.subspan(start, c.length);
        } else if (c.varIndex < varCount) {
            f.data = row.subspan(varStarts[c.varIndex], varStarts[c.varIndex + 1] - varStarts[c.varIndex]);
        } else {
            f.present = false; // the row was written before this column existed
        }
    }
    return fields;
}

Result<std::u16string> decodeText(std::span<const std::uint8_t> bytes, const std::string& context) {
    std::u16string out;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bool compressed = true;
        std::size_t i = 2;
        out.reserve(bytes.size());
        while (i < bytes.size()) {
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
        return out;
    }
    if (bytes.size() % 2 != 0)
        return Status::corrupt(context + ": text has an odd number of bytes");
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(u16(bytes.data() + i)));
    return out;
}

Result<Bytes> readLongValue(PageSource& pager, std::span<const std::uint8_t> field,
                            const std::string& context) {
    if (field.empty())
        return Bytes{};
    if (field.size() < kLongValueHeader)
        return Status::corrupt(context + ": long value header is too short");
    const std::size_t length = u24(field.data());
    const std::uint8_t kind = field[3];
    if (kind == kLongValueInline) {
        if (kLongValueHeader + length > field.size())
            return Status::corrupt(context + ": inline long value is longer than its field");
        return Bytes(field.begin() + kLongValueHeader,
                     field.begin() + static_cast<long>(kLongValueHeader + length));
    }
    RowPointer where = rowPointer(field.data() + 4);
    if (kind == kLongValueSingle) {
        JET_ASSIGN(PageRef page, pager.page(where.page));
        JET_ASSIGN(auto row, pointedRow(*page, where.page, where.row, pager.fileName(),
                                        "a long value"));
        if (row.size() < length)
            return Status::corrupt(context + ": long value on " + pageText(where.page) +
                                   " is shorter than its header says");
        return Bytes(row.begin(), row.begin() + static_cast<long>(length));
    }
    if (kind == kLongValueChain) {
        Bytes out;
        out.reserve(length);
        std::set<RowPointer> visited;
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
            std::size_t chunk = std::min(row.size() - 4, length - out.size());
            out.insert(out.end(), row.begin() + 4, row.begin() + 4 + static_cast<long>(chunk));
            where = rowPointer(row.data());
            if (chunk == 0 && !where.isNull() && row.size() == 4)
                continue; // an empty fragment still links on
        }
        return out;
    }
    return Status::corrupt(context + ": unknown long value kind " + std::to_string(kind));
}

namespace {

Status needSize(const RawField& f, std::size_t size, const Column& c, const std::string& context) {
    if (f.data.size() < size)
        return Status::corrupt(context + ": column " + toUtf8(c.name) + " holds " +
                               std::to_string(f.data.size()) + " bytes, its type needs " +
                               std::to_string(size));
    return Status::ok();
}

} // namespace

Result<Value> decodeField(PageSource& pager, const Column& c, const RawField& f,
                          const std::string& context) {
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
        d.negative = (p[0] & 0x80) != 0;
        for (std::size_t w = 0; w < 4; ++w)
            d.magnitude[w] = u32(p + 1 + 4 * w);
        d.scale = c.scale;
        d.precision = c.precision;
        return Value{d};
    }
    case ColumnType::Text: {
        JET_ASSIGN(std::u16string text, decodeText(f.data, context + ", column " + toUtf8(c.name)));
        return Value{std::move(text)};
    }
    case ColumnType::Memo: {
        std::string where = context + ", column " + toUtf8(c.name);
        JET_ASSIGN(Bytes bytes, readLongValue(pager, f.data, where));
        JET_ASSIGN(std::u16string text, decodeText(bytes, where));
        return Value{std::move(text)};
    }
    case ColumnType::Ole: {
        JET_ASSIGN(Bytes bytes, readLongValue(pager, f.data, context + ", column " + toUtf8(c.name)));
        return Value{std::move(bytes)};
    }
    default:
        // Binary and the types without a documented meaning are kept as their bytes.
        return Value{Bytes(f.data.begin(), f.data.end())};
    }
}

} // namespace jet
