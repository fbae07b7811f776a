/*
 * Translates between the engine's tables, conditions and values and what PostgreSQL takes and
 * sends: SQL and parameter texts one way; the server's text format, type names and error codes the
 * other. Values in conditions travel in Parameters, while names and literals that must stand in
 * the SQL are quoted here. A value can be tested with checkValue, is written by parameterText and
 * read back by valueFromText. Indexes and text conditions both go through folded(), since an index
 * on folded text serves only conditions folded the same way. Nothing here talks to the server:
 * callers run the statements that are returned.
 */
#include "db/store/pg_sql.h"

#include "db/jet/row.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tavorin::store::pg {
namespace {

constexpr long long kMillisecondsPerDay = 86400000;
// PostgreSQL keeps names of at most 63 bytes (NAMEDATALEN - 1).
constexpr std::size_t kMaxNameBytes = 63;

// These are the types whose index keys and conditions are folded. indexKey and condition must
// agree on this set, or a condition would no longer match the expression its index is built on.
bool isText(jet::ColumnType type) {
    return type == jet::ColumnType::Text || type == jet::ColumnType::Memo;
}

std::string columnText(const jet::Column& column) {
    return "column " + jet::toUtf8(column.name);
}

std::string literalText(std::int64_t n) {
    return std::to_string(n);
}

// Without a precision, to_chars writes the fewest digits that read back to the same value of the
// same type. The type therefore matters: 0.1 as a float gives "0.1", but the same float widened to
// double gives "0.10000000149011612".
template <typename Number> std::string shortestText(Number value) {
    // NaN and the infinities are spelled as the server writes them, since to_chars would give
    // "nan" and "inf".
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    // to_chars writes no terminating zero, so the string is built from the range up to the
    // returned end.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// The whole text must be a number: an empty text, trailing characters and a value out of Number's
// range all give false. For floating types from_chars also reads "NaN" and "Infinity", so what
// shortestText writes can be read back.
template <typename Number> bool parseNumber(std::string_view text, Number& out) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a leading minus but no plus, so the plus is stepped over first.
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, out);
    return error == std::errc() && end == last;
}

// The shared answer for server text that does not fit the column's type. It counts as corrupt data
// rather than a bad value, because the text came from the server and not from the caller.
jet::Status unreadable(const jet::Column& column, std::string_view text) {
    return jet::Status::corrupt(columnText(column) + ": the server sent \"" + std::string(text) +
                                "\", which is no " + jet::columnTypeName(column.type) + " value");
}

// Writes the server's hex form of bytea, two lower-case digits a byte: the bytes 0x4F 0x0A become
// \x4f0a, and no bytes at all become just \x.
std::string hexBytes(const jet::Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "\\x";
    out.reserve(2 + 2 * bytes.size());
    for (std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes the digits alone, without the \x before them. An odd count or a character that is no hex
// digit gives nullopt; an empty text gives an empty but present value, so a bytea of length zero
// stays distinct from a failure.
std::optional<jet::Bytes> parseHex(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    jet::Bytes out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return out;
}

// "-12.3400" as its digits without the point and the number of digits after it.
bool splitDecimal(std::string_view text, bool& negative, std::string& digits, int& scale) {
    // For "-12.3400" this gives negative, the digits "123400" and scale 4. The outputs are reset
    // first, so callers may pass used variables.
    negative = false;
    digits.clear();
    scale = 0;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // A second point falls through to the refusal below, as do exponents and "NaN".
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits.push_back(c);
            if (point)
                ++scale;
        } else {
            return false;
        }
    }
    // A text such as "", "-" or "." has no digit and is refused.
    return !digits.empty();
}

// Brings `digits` (with `scale` places) to `wanted` places; false when places would be lost.
bool rescale(std::string& digits, int scale, int wanted) {
    // Only zeros may be dropped: "123400" with 4 places becomes "1234" for 2 places, while "12345"
    // with 4 places fails at the 5. After a failure the digits may already be shortened, so the
    // caller must give them up. There are at least `scale` digits, so back() has one to look at.
    while (scale > wanted) {
        if (digits.back() != '0')
            return false;
        digits.pop_back();
        --scale;
    }
    // Here the scale is at most the wanted one, so the difference is not negative: "1234" with 2
    // places becomes "123400" for 4.
    digits.append(static_cast<std::size_t>(wanted - scale), '0');
    return true;
}

// Currency is held as a whole number of ten-thousandths, so the digits are brought to four places
// and read as one integer: "-12.34" gives "1234", then "123400", then -123400. Working on digits
// avoids any rounding through a double.
jet::Result<jet::Value> currencyFromText(const jet::Column& column, std::string_view text) {
    bool negative = false;
    std::string digits;
    int scale = 0;
    if (!splitDecimal(text, negative, digits, scale) || !rescale(digits, scale, 4))
        return unreadable(column, text);
    std::int64_t scaled = 0;
    // The digits carry no sign, so the number is not negative and the negation below cannot
    // overflow. Digits beyond 64 bits make the parse fail.
    if (!parseNumber(std::string_view(digits), scaled))
        return unreadable(column, text);
    return jet::Value{jet::Currency{negative ? -scaled : scaled}};
}

// Reads the digits at the column's own scale into a magnitude of four 32-bit words, the most
// significant at index 0. Places the column's scale cannot hold are an error unless they are
// zeros.
jet::Result<jet::Value> decimalFromText(const jet::Column& column, std::string_view text) {
    bool negative = false;
    std::string digits;
    int scale = 0;
    if (!splitDecimal(text, negative, digits, scale) || !rescale(digits, scale, column.scale))
        return unreadable(column, text);
    jet::Decimal d;
    d.negative = negative;
    d.scale = column.scale;
    d.precision = column.precision;
    for (char c : digits) {
        // magnitude = magnitude * 10 + digit, most significant word first.
        std::uint64_t carry = static_cast<std::uint64_t>(c - '0');
        // The multiplication runs from the least significant word up, each word handing its
        // overflow to the next. For "4294967296" the last word holds 429496729 before the digit 6;
        // times 10 plus 6 is 2^32, so that word becomes 0 and the word above it 1.
        for (int w = 3; w >= 0; --w) {
            const std::uint64_t v = static_cast<std::uint64_t>(d.magnitude[w]) * 10 + carry;
            d.magnitude[w] = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        // A carry out of the top word means that the number needs more than 128 bits.
        if (carry)
            return unreadable(column, text);
    }
    // Zero has one form only, so "-0.00" loses its sign.
    if (std::all_of(d.magnitude.begin(), d.magnitude.end(), [](auto w) { return w == 0; }))
        d.negative = false;
    return jet::Value{d};
}

// Dashes and braces are dropped wherever they stand; what is left must be exactly 32 hex digits.
jet::Result<jet::Value> guidFromText(const jet::Column& column, std::string_view text) {
    std::string hex;
    for (char c : text)
        if (c != '-' && c != '{' && c != '}')
            hex.push_back(c);
    const auto bytes = parseHex(hex);
    if (!bytes || bytes->size() != 16)
        return unreadable(column, text);
    // The text shows the first three groups most significant byte first; the engine keeps them
    // as stored, least significant first (see jet::formatGuid).
    jet::Guid g;
    std::copy(bytes->begin(), bytes->end(), g.bytes.begin());
    // Groups of 4, 2 and 2 bytes are turned round and the last 8 bytes keep their order:
    // 00112233-4455-6677-8899-aabbccddeeff is stored as 33 22 11 00 55 44 77 66 88 99 aa and so
    // on.
    std::reverse(g.bytes.begin(), g.bytes.begin() + 4);
    std::reverse(g.bytes.begin() + 4, g.bytes.begin() + 6);
    std::reverse(g.bytes.begin() + 6, g.bytes.begin() + 8);
    return jet::Value{g};
}

// Gives the type, with any default and check, for CREATE TABLE. describeColumn goes the other way
// but cannot restore every type: a Byte column comes back as Integer, because both are smallint
// here, and a Binary one as Ole, because both are bytea.
std::string typeFor(const jet::ColumnSchema& column) {
    using jet::ColumnType;
    switch (column.type) {
    case ColumnType::Boolean:
        // Yes/No is never null in Jet: a value left out is No.
        return "boolean NOT NULL DEFAULT false";
    case ColumnType::Byte:
        // The server has no unsigned one-byte type, so the check keeps the range. A null passes
        // it, as a check refuses only what is false.
        return "smallint CHECK (" + quoteName(column.name) + " BETWEEN 0 AND 255)";
    case ColumnType::Integer:
        return "smallint";
    case ColumnType::Long:
        // By default rather than always, so that a migration keeps the numbers it copies.
        return column.autoNumber ? "integer GENERATED BY DEFAULT AS IDENTITY" : "integer";
    case ColumnType::Currency:
        // describeColumn knows a Currency column by exactly this precision and scale, so the two
        // must change together.
        return "numeric(19,4)";
    case ColumnType::Single:
        return "real";
    case ColumnType::Double:
        return "double precision";
    case ColumnType::DateTime:
        // Three places of a second, the same precision that timestampText writes.
        return "timestamp(3)";
    case ColumnType::Text:
        return "varchar(" + std::to_string(column.length) + ")";
    case ColumnType::Memo:
        return "text";
    case ColumnType::Guid:
        return column.autoNumber ? "uuid DEFAULT gen_random_uuid()" : "uuid";
    case ColumnType::Numeric:
        return "numeric(" + std::to_string(column.precision) + "," + std::to_string(column.scale) +
               ")";
    case ColumnType::Binary:
    case ColumnType::Ole:
    default:
        return "bytea";
    }
}

// Looks a column up ignoring case. The pointer leads into the schema's own vector and holds only
// while that is unchanged; null means there is no such column.
const jet::ColumnSchema* schemaColumn(const jet::TableSchema& schema, std::u16string_view name) {
    for (const auto& c : schema.columns)
        if (jet::equalsIgnoreCase(c.name, name))
            return &c;
    return nullptr;
}

// The key of an index: text columns folded, so that equality ignoring case (which every text
// condition of the store uses) finds the index, and a unique index refuses "Meier" beside
// "MEIER" as Jet's does.
std::string indexKey(const jet::TableSchema& schema, const jet::IndexSchema& index,
                     const Dialect& dialect) {
    std::string key;
    for (const auto& part : index.columns) {
        if (!key.empty())
            key += ", ";
        // The name is taken from the column where one is found, as quoted names are case-sensitive
        // on the server and an index may spell its column differently. A name without a column is
        // passed on as given, unfolded.
        const jet::ColumnSchema* column = schemaColumn(schema, part.column);
        const std::string name = quoteName(column ? column->name : part.column);
        key += column && isText(column->type) ? folded(name, dialect) : name;
        if (!part.ascending)
            key += " DESC";
    }
    return key;
}

bool hasTextColumn(const jet::TableSchema& schema, const jet::IndexSchema& index) {
    return std::any_of(index.columns.begin(), index.columns.end(), [&](const auto& part) {
        const jet::ColumnSchema* column = schemaColumn(schema, part.column);
        return column && isText(column->type);
    });
}

// Writes the server's array form, such as {3,7,12}, so that a list of any length takes a single
// parameter. An empty list gives {}, which = ANY matches with nothing.
std::string integerArray(const std::vector<std::int64_t>& values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += literalText(values[i]);
    }
    return out + "}";
}

// Turns a comparison with numbers into one with true and false and needs no parameter. Only -1 and
// 0 are values a Yes/No column can have, so a condition = 1 becomes "false" and matches no row.
jet::Result<std::string> booleanCondition(const sql::Condition& c, const std::string& name) {
    // Jet compares Yes/No as -1 and 0.
    bool yes = false, no = false;
    for (const auto& literal : c.literals) {
        const auto* n = std::get_if<std::int64_t>(&literal);
        if (!n)
            return jet::Status::badValue("column " + jet::toUtf8(c.column) +
                                         " (Yes/No) is compared with a text");
        yes = yes || *n == -1;
        no = no || *n == 0;
    }
    // Not equal to -1 leaves No, not equal to 0 leaves Yes, and not equal to any other number
    // holds for each row whose value is not null.
    if (c.kind == sql::Condition::Kind::NotEqual)
        return yes ? name + " = false" : no ? name + " = true" : name + " IS NOT NULL";
    // A list with both -1 and 0 covers both values, so only nulls are left out.
    if (yes && no)
        return name + " IS NOT NULL";
    return yes ? name + " = true" : no ? name + " = false" : std::string("false");
}

} // namespace

// A double quote inside the name is doubled, so that it cannot end the name: a"b becomes "a""b".
// Quoting also keeps the letter case, which the server would otherwise fold to lower.
std::string quoteName(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

std::string quoteName(std::u16string_view name) {
    return quoteName(std::string_view(jet::toUtf8(std::u16string(name))));
}

// Doubles single quotes only. Backslashes stay as they are, which suits a server with
// standard_conforming_strings on, its default.
std::string quoteLiteral(std::string_view utf8) {
    std::string out = "'";
    for (char c : utf8) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + '\'';
}

// Drops a password from the user part and from the query of a connection URI and keeps the rest:
// user:pw@host becomes user@host, and ?password=x&a=1 becomes ?a=1.
std::string withoutPassword(std::string_view uri) {
    const std::size_t schemeEnd = uri.find("://");
    if (schemeEnd == std::string_view::npos)
        return std::string(uri);
    const std::size_t authorityStart = schemeEnd + 3;
    const std::size_t authorityEnd = std::min(uri.find_first_of("/?#", authorityStart), uri.size());
    std::string out(uri.substr(0, authorityStart));
    const std::string_view authority = uri.substr(authorityStart, authorityEnd - authorityStart);
    // The last @ ends the user part, so a password that itself holds an unescaped @ is dropped
    // whole. Without a colon find gives npos and the user name is kept as it is.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        out += user.substr(0, user.find(':'));
        out += authority.substr(at);
    } else {
        out += authority;
    }
    std::string_view rest = uri.substr(authorityEnd);
    const std::size_t query = rest.find('?');
    if (query == std::string_view::npos)
        return out + std::string(rest);
    out += rest.substr(0, query + 1);
    rest = rest.substr(query + 1);
    const std::size_t fragment = std::min(rest.find('#'), rest.size());
    const std::string_view parameters = rest.substr(0, fragment);
    std::string kept;
    std::size_t start = 0;
    // The bound is inclusive so that an empty last parameter is visited too. At the last one `end`
    // is the size, so `start` goes past it and the loop ends.
    while (start <= parameters.size()) {
        const std::size_t end = std::min(parameters.find('&', start), parameters.size());
        const std::string_view parameter = parameters.substr(start, end - start);
        if (!parameter.empty() && parameter.substr(0, parameter.find('=')) != "password") {
            if (!kept.empty())
                kept += '&';
            kept += parameter;
        }
        start = end + 1;
    }
    out += kept;
    if (kept.empty())
        out.pop_back(); // the '?'
    return out + std::string(rest.substr(fragment));
}

// Texts and types grow together, so entry n - 1 of each belongs to $n. The number is taken after
// the push, as the server counts parameters from 1.
std::string Parameters::add(std::optional<std::string> text, unsigned type) {
    texts.push_back(std::move(text));
    types.push_back(type);
    return "$" + std::to_string(texts.size());
}

// The whole part of the value is the day, and the fraction, without its sign, is the time of day.
// So -1.25 is day -1 at 06:00, not six hours before it, and 0.25 and -0.25 mean the same moment.
jet::Result<std::string> timestampText(jet::DateTime value) {
    const double v = value.days;
    // The bound comes before the conversion to an integer, which is undefined for NaN or a double
    // too large for it. It is wider than the years 1 to 9999, which are checked once the date is
    // known.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e6)
        return jet::Status::badValue("the date value " + shortestText(v) +
                                     " lies outside any calendar");
    const double whole = std::trunc(v);
    long long day = static_cast<long long>(whole);
    // Rounding to whole milliseconds can give the full 86400000, for instance for a fraction of
    // 0.999999999, which would otherwise print as hour 24.
    long long ms = std::llround(std::fabs(v - whole) * static_cast<double>(kMillisecondsPerDay));
    if (ms >= kMillisecondsPerDay) {
        // Rounding reached midnight: the next day in the direction of time, as jet::toCivil.
        ms -= kMillisecondsPerDay;
        day += 1;
    }
    const jet::CivilTime date = jet::toCivil(jet::DateTime{static_cast<double>(day)});
    if (date.year < 1 || date.year > 9999)
        return jet::Status::badValue("the date " + jet::formatDateTime(value) +
                                     " lies outside the years 1 to 9999");
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02lld:%02lld:%02lld.%03lld", date.year,
                  date.month, date.day, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return std::string(buffer);
}

// Reads from left to right with one position `i`, which the two lambdas below share and advance. A
// date alone means midnight.
jet::Result<jet::DateTime> parseTimestamp(std::string_view text) {
    const auto bad = [&]() {
        return jet::Status::corrupt("the server sent \"" + std::string(text) +
                                    "\", which is no date");
    };
    // YYYY-MM-DD[ HH:MM:SS[.ffffff]][zone], as DateStyle ISO writes it.
    std::size_t i = 0;
    // Reads at most maxDigits digits and fails when there is none. The limit of nine digits or
    // fewer at each call keeps the sum far from overflowing.
    const auto number = [&](std::size_t maxDigits, long long& out) {
        const std::size_t start = i;
        out = 0;
        while (i < text.size() && i - start < maxDigits && text[i] >= '0' && text[i] <= '9')
            out = out * 10 + (text[i++] - '0');
        return i > start;
    };
    const auto expect = [&](char c) {
        if (i < text.size() && text[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    long long year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(9, year) || !expect('-') || !number(2, month) || !expect('-') || !number(2, day))
        return bad();
    long long fractionMs = 0;
    if (expect(' ')) {
        if (!number(2, hour) || !expect(':') || !number(2, minute) || !expect(':') ||
            !number(2, second))
            return bad();
        if (expect('.')) {
            long long micro = 0;
            const std::size_t start = i;
            if (!number(6, micro))
                return bad();
            // Pads the fraction to microseconds: ".5" is read as 5 and becomes 500000.
            for (std::size_t n = i - start; n < 6; ++n)
                micro *= 10;
            // Digits after the sixth are passed over. The microseconds are then rounded half up,
            // so ".1235" gives 124 ms and ".9996" gives 1000 ms, which carries into the second
            // through the sum below.
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                ++i;
            fractionMs = (micro + 500) / 1000;
        }
    }
    // A zone offset (timestamp with time zone) is the wall time's; an era is not ours.
    if (i < text.size() && text[i] != '+' && text[i] != '-')
        return bad();
    // Second 60 is let through, so 23:59:60 reaches the full day and is carried into the next one
    // below.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return bad();
    long long ms = ((hour * 60 + minute) * 60 + second) * 1000 + fractionMs;
    double dayNumber = jet::fromCivil({static_cast<int>(year), static_cast<int>(month),
                                       static_cast<int>(day), 0, 0, 0})
                           .days;
    // A time that came to a full day, through second 60 or a rounded fraction, becomes midnight of
    // the following day.
    if (ms >= kMillisecondsPerDay) {
        ms -= kMillisecondsPerDay;
        dayNumber += 1;
    }
    // Seconds and milliseconds apart, so that a whole second gives exactly what jet::fromCivil
    // gives for it.
    const double fraction =
        (static_cast<double>(ms / 1000) + static_cast<double>(ms % 1000) / 1000.0) / 86400.0;
    // Before day 0 the time is subtracted, the counterpart of the unsigned fraction in
    // timestampText: day -1 at 06:00 is -1.25.
    return jet::DateTime{dayNumber >= 0 ? dayNumber + fraction : dayNumber - fraction};
}

// The collation is put into the SQL as it stands, so the dialect must hold it already quoted where
// it needs quotes. A change to this text also changes the expression that new indexes are built
// on, and conditions would no longer match indexes made before.
std::string folded(const std::string& expression, const Dialect& dialect) {
    if (dialect.foldingCollation.empty())
        return "lower(" + expression + ")";
    return "lower(" + expression + " COLLATE " + dialect.foldingCollation + ")";
}

// Builds the text of a Where and adds its values to `parameters` in the order in which their $n
// appear. Parameters already there are kept and the numbers go on after them, so one statement can
// have values before its condition.
jet::Result<std::string> condition(const sql::Condition& c, const jet::TableDef& table,
                                   const Dialect& dialect, Parameters& parameters) {
    using Kind = sql::Condition::Kind;
    if (c.kind == Kind::And || c.kind == Kind::Or) {
        // Each group has its own parentheses, so nested groups keep their meaning whatever the
        // precedence of AND and OR: (a AND (b OR c)).
        std::string out = "(";
        for (std::size_t i = 0; i < c.operands.size(); ++i) {
            if (i)
                out += c.kind == Kind::And ? " AND " : " OR ";
            JET_ASSIGN(std::string operand, condition(c.operands[i], table, dialect, parameters));
            out += operand;
        }
        return out + ")";
    }
    const jet::Column* column = table.column(c.column);
    if (!column)
        return jet::Status::notFound("no column " + jet::toUtf8(c.column) + " in table " +
                                     jet::toUtf8(table.name));
    // The name comes from the table, not from the condition, as the lookup may accept a spelling
    // that the quoted, case-sensitive name would not match.
    const std::string name = quoteName(column->name);
    if (c.kind == Kind::IsNull)
        return name + " IS NULL";
    if (c.kind == Kind::IsNotNull)
        return name + " IS NOT NULL";
    if (column->type == jet::ColumnType::Boolean)
        return booleanCondition(c, name);

    if (isText(column->type)) {
        std::vector<std::string> texts;
        // Each text becomes a parameter of its own and is folded by the server, by the same rule
        // as the column. Folding it here could treat some letters differently.
        for (const auto& literal : c.literals) {
            const auto* text = std::get_if<std::u16string>(&literal);
            if (!text)
                return jet::Status::badValue(columnText(*column) + " is compared with a number");
            texts.push_back(folded(parameters.add(jet::toUtf8(*text), kTextOid), dialect));
        }
        const std::string left = folded(name, dialect);
        // Equal and NotEqual use the first literal only and must have one. What is neither becomes
        // a list.
        if (c.kind == Kind::Equal)
            return left + " = " + texts.front();
        if (c.kind == Kind::NotEqual)
            return left + " <> " + texts.front();
        std::string list;
        for (const auto& t : texts)
            list += (list.empty() ? "" : ", ") + t;
        return left + " IN (" + list + ")";
    }

    std::vector<std::int64_t> numbers;
    for (const auto& literal : c.literals) {
        const auto* n = std::get_if<std::int64_t>(&literal);
        if (!n)
            return jet::Status::badValue(columnText(*column) + " is compared with a text");
        numbers.push_back(*n);
    }
    // As bigint, so that a key outside the column's range simply matches nothing.
    if (c.kind == Kind::Equal)
        return name + " = " + parameters.add(literalText(numbers.front()), kInt8Oid);
    if (c.kind == Kind::NotEqual)
        return name + " <> " + parameters.add(literalText(numbers.front()), kInt8Oid);
    // The list goes over as one array parameter. When integerSet is filled it is sent in place of
    // the literals.
    return name + " = ANY(" +
           parameters.add(integerArray(c.integerSet.empty() ? numbers : c.integerSet),
                          kInt8ArrayOid) +
           ")";
}

// Checks a value against its column before it is sent. Null passes for every type; whether the
// column takes nulls is left to the server.
jet::Status checkValue(const jet::Column& column, const jet::Value& value) {
    if (jet::isNull(value))
        return jet::Status::ok();
    // Yes/No is settled here and does not reach the engine's encoder: nothing but a bool will do,
    // not even -1 or 0.
    if (column.type == jet::ColumnType::Boolean) {
        if (!std::holds_alternative<bool>(value))
            return jet::Status::badValue(columnText(column) + " (Yes/No) takes true or false");
        return jet::Status::ok();
    }
    // The encoding is done for its status alone and the bytes are thrown away, so the engine's own
    // limits decide what a column accepts.
    JET_TRY(jet::encodeFieldValue(column, value).status());
    if (const auto* text = std::get_if<std::u16string>(&value);
        text && text->find(u'\0') != std::u16string::npos)
        return jet::Status::badValue("the text for " + columnText(column) +
                                     " holds the character U+0000, which the server cannot store");
    return jet::Status::ok();
}

// The type of the value picks the text form; the column matters only for floating numbers. The
// result has three outcomes: an error, an empty optional for null, and a text, where an empty text
// is not null.
jet::Result<std::optional<std::string>> parameterText(const jet::Column& column,
                                                      const jet::Value& value) {
    using jet::ColumnType;
    if (jet::isNull(value))
        return std::optional<std::string>();
    if (const auto* b = std::get_if<bool>(&value))
        return std::optional<std::string>(*b ? "true" : "false");
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        // An integer for a currency column is whole units, as the engine takes it.
        return std::optional<std::string>(literalText(*n));
    }
    if (const auto* f = std::get_if<float>(&value)) {
        // A number for a Single column is written with a float's digits, so a double 0.1 goes out
        // as "0.1". A float for another column is widened first, which keeps its exact value.
        if (column.type == ColumnType::Single)
            return std::optional<std::string>(shortestText(*f));
        return std::optional<std::string>(shortestText(static_cast<double>(*f)));
    }
    if (const auto* d = std::get_if<double>(&value)) {
        if (column.type == ColumnType::Single)
            return std::optional<std::string>(shortestText(static_cast<float>(*d)));
        return std::optional<std::string>(shortestText(*d));
    }
    if (const auto* moment = std::get_if<jet::DateTime>(&value)) {
        JET_ASSIGN(std::string text, timestampText(*moment));
        return std::optional<std::string>(std::move(text));
    }
    if (const auto* c = std::get_if<jet::Currency>(&value))
        return std::optional<std::string>(jet::formatCurrency(*c));
    if (const auto* d = std::get_if<jet::Decimal>(&value))
        return std::optional<std::string>(jet::formatDecimal(*d));
    if (const auto* g = std::get_if<jet::Guid>(&value))
        return std::optional<std::string>(jet::formatGuid(*g));
    if (const auto* s = std::get_if<std::u16string>(&value))
        return std::optional<std::string>(jet::toUtf8(*s));
    // Bytes are the one kind left here. A new alternative in jet::Value needs its own branch
    // above, or std::get throws.
    return std::optional<std::string>(hexBytes(std::get<jet::Bytes>(value)));
}

// The column's type alone decides how the text is read. Null has no text form here, so the caller
// must deal with it before the call.
jet::Result<jet::Value> valueFromText(const jet::Column& column, std::string_view text) {
    using jet::ColumnType;
    switch (column.type) {
    case ColumnType::Boolean:
        if (text == "t" || text == "f")
            return jet::Value{text == "t"};
        return unreadable(column, text);
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: {
        // All three integer types are read as 64 bits. The column's own range is not checked,
        // which lets the values of an int8 column, described as Long, come through.
        std::int64_t n = 0;
        if (!parseNumber(text, n))
            return unreadable(column, text);
        return jet::Value{n};
    }
    case ColumnType::Single: {
        float f = 0;
        if (!parseNumber(text, f))
            return unreadable(column, text);
        return jet::Value{f};
    }
    case ColumnType::Double: {
        double d = 0;
        if (!parseNumber(text, d))
            return unreadable(column, text);
        return jet::Value{d};
    }
    case ColumnType::DateTime: {
        // The message of parseTimestamp names no column, so its status is made anew with the
        // column in front and the same kind.
        auto moment = parseTimestamp(text);
        if (!moment)
            return jet::Status(moment.status().kind(),
                               columnText(column) + ": " + moment.status().message());
        return jet::Value{*moment};
    }
    case ColumnType::Currency:
        return currencyFromText(column, text);
    case ColumnType::Numeric:
        return decimalFromText(column, text);
    case ColumnType::Guid:
        return guidFromText(column, text);
    case ColumnType::Binary:
    case ColumnType::Ole: {
        // Only the hex form is understood, so the connection must have bytea_output set to hex,
        // the server's default.
        if (text.substr(0, 2) != "\\x")
            return unreadable(column, text);
        auto bytes = parseHex(text.substr(2));
        if (!bytes)
            return unreadable(column, text);
        return jet::Value{std::move(*bytes)};
    }
    default:
        return jet::Value{jet::fromUtf8(std::string(text))};
    }
}

namespace {

// Makes a name from table and index, at most 63 bytes long and not in `taken`, and adds it there
// so that the next call avoids it.
std::string indexName(const std::u16string& table, const std::u16string& index,
                      std::vector<std::string>& taken) {
    // Index names share the schema with every table's; the engine's name (unique only within
    // its table) goes into the index's comment.
    const auto fits = [](std::string name, std::size_t bytes) {
        if (name.size() <= bytes)
            return name;
        // Cutting at a byte count can split a UTF-8 character, so trailing continuation bytes and
        // then their lead byte are removed. A last character of several bytes goes whole, even if
        // it would just have fitted.
        name.resize(bytes);
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back();
        if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0)
            name.pop_back();
        return name;
    };
    const std::string base = jet::toUtf8(table) + "_" + jet::toUtf8(index);
    const auto isTaken = [&](const std::string& name) {
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) {
            return jet::equalsIgnoreCase(jet::fromUtf8(t), jet::fromUtf8(name));
        });
    };
    std::string name = fits(base, kMaxNameBytes);
    // The suffix counts against the limit, so the base is cut again for it: "_2" leaves 61 bytes
    // and "_10" leaves 60. Cut after the suffix instead, long names would lose it and the loop
    // would not end.
    for (int n = 2; isTaken(name); ++n) {
        const std::string suffix = "_" + std::to_string(n);
        name = fits(base, kMaxNameBytes - suffix.size()) + suffix;
    }
    taken.push_back(name);
    return name;
}

} // namespace

std::string indexedColumn(std::string_view key) {
    if (const std::size_t quote = key.find('"'); quote != std::string_view::npos) {
        std::string name;
        for (std::size_t i = quote + 1; i < key.size(); ++i) {
            if (key[i] == '"') {
                // A doubled quote stands for one quote within the name, as quoteName writes it; a
                // single one ends the name.
                if (i + 1 < key.size() && key[i + 1] == '"') {
                    name += '"';
                    ++i;
                    continue;
                }
                break;
            }
            name += key[i];
        }
        return name;
    }
    // An unquoted name is looked for after the last opening parenthesis: lower((name)::text) gives
    // "name", and a plain key is read from its start. Bytes from 0x80 up belong to non-ASCII
    // letters and count as part of the name.
    std::size_t start = key.rfind('(');
    start = start == std::string_view::npos ? 0 : start + 1;
    std::size_t end = start;
    while (end < key.size() && (std::isalnum(static_cast<unsigned char>(key[end])) ||
                                key[end] == '_' || static_cast<unsigned char>(key[end]) >= 0x80))
        ++end;
    return std::string(key.substr(start, end - start));
}

// Returns the statements in the order they must run: the table, its keys and indexes each followed
// by its comment, then the change trigger. `takenNames` is a copy that grows while index names are
// chosen, so the caller must add the new names to its own list before creating another table.
std::vector<std::string> createTableStatements(const jet::TableSchema& schema,
                                               const Dialect& dialect,
                                               std::vector<std::string> takenNames) {
    const std::string table = quoteName(schema.name);
    // Columns of a required index take no nulls, as in Jet.
    const auto required = [&](const jet::ColumnSchema& column) {
        // A column counts as required when any required or primary index includes it, in whatever
        // place of the key.
        return std::any_of(schema.indexes.begin(), schema.indexes.end(), [&](const auto& index) {
            return (index.required || index.primaryKey) &&
                   std::any_of(index.columns.begin(), index.columns.end(), [&](const auto& part) {
                       return jet::equalsIgnoreCase(part.column, column.name);
                   });
        });
    };
    std::string create = "CREATE TABLE " + table + " (";
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
        const jet::ColumnSchema& column = schema.columns[i];
        if (i)
            create += ", ";
        create += quoteName(column.name) + " " + typeFor(column);
        // typeFor has already written NOT NULL for Yes/No columns, so it is not added again.
        if (required(column) && column.type != jet::ColumnType::Boolean)
            create += " NOT NULL";
    }
    std::vector<std::string> indexes;
    // Keeps the engine's own index name, which may have been cut or numbered in the server's name.
    // It must be queued after the statement that makes the index.
    const auto comment = [&](const std::string& name, const jet::IndexSchema& index) {
        indexes.push_back("COMMENT ON INDEX " + quoteName(std::string_view(name)) + " IS " +
                          quoteLiteral(jet::toUtf8(index.name)));
    };
    for (const auto& index : schema.indexes) {
        const std::string name = indexName(schema.name, index.name, takenNames);
        if (index.primaryKey) {
            // A primary key constraint takes plain columns only, neither expressions nor DESC,
            // which is why the key is built here and not by indexKey.
            std::string key;
            for (const auto& part : index.columns) {
                const jet::ColumnSchema* column = schemaColumn(schema, part.column);
                key += (key.empty() ? "" : ", ") + quoteName(column ? column->name : part.column);
            }
            // Added in the indexes' order, so that the server numbers them as the engine does.
            indexes.push_back("ALTER TABLE " + table + " ADD CONSTRAINT " +
                              quoteName(std::string_view(name)) + " PRIMARY KEY (" + key + ")");
            comment(name, index);
            // A key of texts is unique ignoring case too, as in Jet; the second index has the
            // key's name in its comment as well, and is described once.
            if (!hasTextColumn(schema, index))
                continue;
            // The constraint's name is already taken by now, so this one gets a number: beside
            // T_PrimaryKey comes T_PrimaryKey_2.
            const std::string folded = indexName(schema.name, index.name, takenNames);
            indexes.push_back("CREATE UNIQUE INDEX " + quoteName(std::string_view(folded)) +
                              " ON " + table + " (" + indexKey(schema, index, dialect) + ")");
            comment(folded, index);
            continue;
        }
        indexes.push_back(std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                          quoteName(std::string_view(name)) + " ON " + table + " (" +
                          indexKey(schema, index, dialect) + ")");
        comment(name, index);
    }
    create += ")";
    std::vector<std::string> statements{create};
    statements.insert(statements.end(), indexes.begin(), indexes.end());
    // One call per statement is enough, as the function notes only that the table changed.
    // TRUNCATE allows no other kind of trigger. The trigger's function must exist before this
    // runs; see helperStatements.
    statements.push_back(std::string("CREATE TRIGGER ") + kChangeTrigger +
                         " AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " + table +
                         " FOR EACH STATEMENT EXECUTE FUNCTION " + dialect.schema + "." +
                         kNoteChangeFunction + "()");
    return statements;
}

// Makes the statements for whichever of the sequence and the two functions are absent, as the
// flags tell. What exists is left as it is, so a changed function body does not reach a database
// that already has the function.
std::vector<std::string> helperStatements(const Dialect& dialect, bool sequenceExists,
                                          bool noteFunctionExists, bool versionFunctionExists) {
    // The schema goes into the SQL unquoted, so the dialect must hold it in the form SQL needs.
    // The whole name is also quoted as a literal for nextval, which reads it as a name again.
    const std::string sequence = dialect.schema + "." + kChangeSequence;
    // Both functions use this pair of keys: the first takes the lock and the second looks for it
    // in pg_locks, where the two keys show as classid and objid, and objsubid 2 marks a lock with
    // two keys.
    const std::string lockKeys =
        std::to_string(kLockClass) + ", " + std::to_string(kChangesInFlight);
    // With the rights of whoever made them (the office's administrator, who owns the
    // sequence), so that programs signed in as roles with rights on the tables alone count and
    // read changes too; the search path is fixed, as it must be for such functions.
    const std::string definersRights = "SECURITY DEFINER SET search_path = pg_catalog, pg_temp";
    // The lock is shared, so writers do not wait for each other, and it ends with the transaction.
    // nextval is not undone by a rollback, so a change given up raises the count too, which costs
    // a needless look but misses nothing. A fresh sequence has last_value 1 with is_called false
    // and counts as 0; after the first change is_called is true and the count is 1.
    std::vector<std::string> statements;
    if (!sequenceExists)
        statements.push_back("CREATE SEQUENCE " + sequence);
    // The shared lock comes before the count: whoever sees the count raised while the change is
    // not yet committed also sees the lock, and knows to look again (see the version function).
    if (!noteFunctionExists)
        statements.push_back("CREATE FUNCTION " + dialect.schema + "." + kNoteChangeFunction +
                             "() RETURNS trigger LANGUAGE plpgsql " + definersRights +
                             " AS $body$\n"
                             "BEGIN\n"
                             "  PERFORM pg_advisory_xact_lock_shared(" +
                             lockKeys +
                             ");\n"
                             "  PERFORM nextval(" +
                             quoteLiteral(sequence) +
                             ");\n"
                             "  PERFORM pg_notify(" +
                             quoteLiteral(kChangeChannel) +
                             ", TG_TABLE_NAME);\n"
                             "  RETURN NULL;\n"
                             "END\n"
                             "$body$");
    // The count, or -1 while a change is counted but not committed (its lock is still held).
    // The count is read first: a lock gone by the time it is looked for belongs to a change
    // already visible.
    if (!versionFunctionExists)
        statements.push_back(
            "CREATE FUNCTION " + dialect.schema + "." + kContentVersionFunction +
            "() RETURNS bigint LANGUAGE plpgsql " + definersRights +
            " AS $body$\n"
            "DECLARE\n"
            "  counted bigint;\n"
            "  called boolean;\n"
            "BEGIN\n"
            "  SELECT last_value, is_called INTO counted, called FROM " +
            sequence +
            ";\n"
            "  IF EXISTS (SELECT 1 FROM pg_catalog.pg_locks l WHERE l.locktype = 'advisory'\n"
            "             AND l.database = (SELECT oid FROM pg_catalog.pg_database\n"
            "                               WHERE datname = current_database())\n"
            "             AND l.classid = " +
            std::to_string(kLockClass) + " AND l.objid = " + std::to_string(kChangesInFlight) +
            " AND l.objsubid = 2) THEN\n"
            "    RETURN -1;\n"
            "  END IF;\n"
            "  RETURN CASE WHEN called THEN counted ELSE 0 END;\n"
            "END\n"
            "$body$");
    return statements;
}

// Maps a server type, by its internal name and modifier, to the column type the store reads and
// writes it as. `numbered` is kept only for whole numbers of 4 or 8 bytes and for uuid.
jet::ColumnSchema describeColumn(std::u16string name, std::string_view typeName,
                                 std::int32_t typeModifier, bool numbered) {
    using jet::ColumnType;
    jet::ColumnSchema c;
    c.name = std::move(name);
    c.type = ColumnType::Memo; // what the store does not know it reads as text
    if (typeName == "bool") {
        c.type = ColumnType::Boolean;
    } else if (typeName == "int2") {
        c.type = ColumnType::Integer;
    } else if (typeName == "int4" || typeName == "int8") {
        c.type = ColumnType::Long;
        c.autoNumber = numbered;
    } else if (typeName == "float4") {
        c.type = ColumnType::Single;
    } else if (typeName == "float8") {
        c.type = ColumnType::Double;
    } else if (typeName == "timestamp" || typeName == "timestamptz" || typeName == "date") {
        c.type = ColumnType::DateTime;
    } else if (typeName == "varchar" || typeName == "bpchar") {
        // atttypmod is the length plus 4; none for a varchar without a length.
        const std::int32_t characters = typeModifier - 4;
        // varchar(255) has the modifier 259 and gives length 255. Without a length the modifier is
        // -1, and such a column, like one longer than 32767 characters, stays Memo.
        if (typeModifier >= 5 && characters <= 0x7FFF) {
            c.type = ColumnType::Text;
            c.length = static_cast<std::uint16_t>(characters);
        }
    } else if (typeName == "numeric" && typeModifier >= 4) {
        // The modifier packs the precision above the lower 16 bits and the scale into them, plus
        // 4. For numeric(19,4) it is 1245192: less 4 that is 19 * 65536 + 4. What fits neither
        // Currency nor a precision of up to 28 stays Memo, so its digits are read as text.
        const int precision = ((typeModifier - 4) >> 16) & 0xFFFF;
        const int scale = (typeModifier - 4) & 0xFFFF;
        if (precision == 19 && scale == 4) {
            c.type = ColumnType::Currency;
        } else if (precision <= 28 && scale <= precision) {
            c.type = ColumnType::Numeric;
            c.precision = static_cast<std::uint8_t>(precision);
            c.scale = static_cast<std::uint8_t>(scale);
        }
    } else if (typeName == "numeric") {
        // Only a numeric without precision and scale comes here, since it has no modifier; it has
        // no fixed scale that a Numeric column could take.
        c.type = ColumnType::Double;
    } else if (typeName == "uuid") {
        c.type = ColumnType::Guid;
        c.autoNumber = numbered;
    } else if (typeName == "bytea") {
        c.type = ColumnType::Ole;
    }
    return c;
}

// Sorts the server's five-character error code into the engine's kinds of status. Single codes are
// tested before their class, so the order matters: 23505 is a Conflict, though the rest of class
// 23 is a BadValue.
jet::Status::Kind kindOfSqlState(std::string_view s) {
    using Kind = jet::Status::Kind;
    const std::string_view cls = s.substr(0, 2);
    // A duplicate key, a broken foreign key or exclusion, a table or object that already exists,
    // and a sequence that has run out of numbers.
    if (s == "23505" || s == "23503" || s == "23P01" || s == "42P07" || s == "42710" ||
        s == "2200H")
        return Kind::Conflict;
    if (cls == "22" || cls == "23")
        return Kind::BadValue;
    // Unknown tables, columns and functions are taken out before class 42 as a whole is called a
    // syntax error.
    if (s == "42P01" || s == "42703" || s == "42883" || s == "3D000" || s == "3F000")
        return Kind::NotFound;
    // A lock not to be had, a deadlock, a failed serialization and a cancelled statement, which is
    // also how a statement timeout shows.
    if (s == "55P03" || s == "40P01" || s == "40001" || s == "57014")
        return Kind::Locked;
    if (s == "25006" || s == "0A000")
        return Kind::Unsupported;
    // 42501 is a missing right, not a mistake in the SQL.
    if (cls == "42")
        return s == "42501" ? Kind::IO : Kind::Syntax;
    if (cls == "XX")
        return s == "XX001" || s == "XX002" ? Kind::Corrupt : Kind::IO;
    // All other codes, an empty one included, end here.
    return Kind::IO;
}

} // namespace tavorin::store::pg
