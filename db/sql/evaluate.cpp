/*
 * Decides whether rows satisfy a parsed condition and puts rows in order. checkStatement() tests
 * column names and literal kinds against the declared columns before rows are read, while
 * matches() walks the condition tree for one row in three-valued logic and turns unknown into
 * "does not qualify" only at the top. Both report a misfit through mismatch(), one naming the
 * declared type, the other what the value holds. sortRows() looks up every key column first,
 * because its comparator has no way to return an error.
 */
#include "db/sql/evaluate.h"

#include "db/sql/quote.h"
#include "db/sql/text_order.h"

#include <algorithm>
#include <cmath>

namespace sql {
namespace {

// Unknown is what a comparison with a null column yields. It stays apart from False until
// matches() drops both.
enum class Truth { False, True, Unknown };

// Needs nothing but operator<. A NaN would come out equal to every number, so floating values have
// their NaN test before they get here.
template <typename T> int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::string utf8(std::u16string_view text) {
    return jet::toUtf8(std::u16string(text));
}

// A long text is cut before it is quoted, so the cut cannot fall inside the quoting. A text of 41
// units shows its first 40, then the dots outside the quotes.
std::string describeLiteral(const Literal& literal) {
    if (const auto* number = std::get_if<std::int64_t>(&literal))
        return "number " + std::to_string(*number);
    const auto& text = std::get<std::u16string>(literal);
    constexpr std::size_t kMaxShown = 40;
    std::string shown = utf8(quoteSqlText(std::u16string_view(text).substr(0, kMaxShown)));
    return "text " + shown + (text.size() > kMaxShown ? "..." : "");
}

jet::Status mismatch(std::u16string_view column, const std::string& holds, const Literal& literal) {
    return jet::Status::badValue("data type mismatch in criteria expression: column '" +
                                 utf8(column) + "' (" + holds + ") compared with " +
                                 describeLiteral(literal));
}

// The counterpart of isNumber() for declared types. Date/Time, GUID and binary columns are refused
// here and in takesText(), so no literal fits them.
bool takesNumbers(jet::ColumnType type) {
    switch (type) {
    case jet::ColumnType::Boolean:
    case jet::ColumnType::Byte:
    case jet::ColumnType::Integer:
    case jet::ColumnType::Long:
    case jet::ColumnType::Currency:
    case jet::ColumnType::Single:
    case jet::ColumnType::Double:
    case jet::ColumnType::Numeric:
        return true;
    default:
        return false;
    }
}

bool takesText(jet::ColumnType type) {
    return type == jet::ColumnType::Text || type == jet::ColumnType::Memo;
}

// numberEquals() and numberValue() end with an unconditional std::get of Decimal, so a type added
// here needs its own branch in both, or they throw.
bool isNumber(const jet::Value& v) {
    return std::holds_alternative<bool>(v) || std::holds_alternative<std::int64_t>(v) ||
           std::holds_alternative<float>(v) || std::holds_alternative<double>(v) ||
           std::holds_alternative<jet::Currency>(v) || std::holds_alternative<jet::Decimal>(v);
}

// Expects a non-null value: whatever matches no branch is described as binary data.
std::string holdsWhat(const jet::Value& v) {
    if (isNumber(v))
        return "a number";
    if (std::holds_alternative<std::u16string>(v))
        return "a text";
    if (std::holds_alternative<jet::DateTime>(v))
        return "a date/time";
    if (std::holds_alternative<jet::Guid>(v))
        return "a GUID";
    return "binary data";
}

// Negates in unsigned arithmetic, where the smallest int64 gives 2^63; writing -n would overflow
// for it.
std::uint64_t magnitudeOf(std::int64_t n) {
    const auto bits = static_cast<std::uint64_t>(n);
    return n < 0 ? ~bits + 1 : bits;
}

// Converting n to double instead would round: 2^53 + 1 would then equal the double 2^53.
bool doubleEquals(double d, std::int64_t n) {
    // Only a whole value inside the int64 range can equal an integer; the bounds are exact
    // powers of two, so the comparison itself does not round.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -0x1p63 || d >= 0x1p63)
        return false;
    // The range test above keeps this cast defined.
    return static_cast<std::int64_t>(d) == n;
}

// Divides the 128-bit magnitude by ten once per decimal place, most significant word first, and
// gives up at the first remainder. Magnitude 500 with scale 2 goes to 50, then 5, and equals 5;
// 550 goes to 55, then leaves remainder 5 and equals no integer.
bool decimalEquals(const jet::Decimal& d, std::int64_t n) {
    std::array<std::uint32_t, 4> m = d.magnitude;
    for (int s = 0; s < d.scale; ++s) {
        std::uint64_t remainder = 0;
        for (std::uint32_t& word : m) {
            // The remainder carried in is below 10, so the quotient still fits in 32 bits.
            const std::uint64_t current = (remainder << 32) | word;
            word = static_cast<std::uint32_t>(current / 10);
            remainder = current % 10;
        }
        if (remainder != 0)
            return false; // a fraction
    }
    // Anything left in the two upper words is at least 2^64, beyond every int64.
    if (m[0] != 0 || m[1] != 0)
        return false;
    const std::uint64_t magnitude = (std::uint64_t{m[2]} << 32) | m[3];
    // Zero is settled before the signs are compared, so that a zero flagged negative still equals
    // 0.
    if (magnitude == 0)
        return n == 0;
    return d.negative == (n < 0) && magnitude == magnitudeOf(n);
}

// Each type is compared exactly, without going through numberValue(), whose rounding is tolerable
// for ordering but not for equality.
bool numberEquals(const jet::Value& v, std::int64_t n) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return *i == n;
    if (const auto* b = std::get_if<bool>(&v))
        return (*b ? -1 : 0) == n; // Jet's True is -1
    if (const auto* f = std::get_if<float>(&v))
        return doubleEquals(static_cast<double>(*f), n);
    if (const auto* d = std::get_if<double>(&v))
        return doubleEquals(*d, n);
    // Currency counts ten-thousandths: 50000 equals 5, while 50001 has a fraction and equals no
    // integer.
    if (const auto* c = std::get_if<jet::Currency>(&v))
        return c->scaled % 10000 == 0 && c->scaled / 10000 == n;
    return decimalEquals(std::get<jet::Decimal>(v), n);
}

// Whether a non-null value can be compared with a literal at all, or the mismatch error.
jet::Status comparable(std::u16string_view column, const jet::Value& v, const Literal& literal) {
    const bool fits = std::holds_alternative<std::int64_t>(literal)
                          ? isNumber(v)
                          : std::holds_alternative<std::u16string>(v);
    return fits ? jet::Status::ok() : mismatch(column, holdsWhat(v), literal);
}

// Equality of a non-null value with a literal, or the mismatch error.
jet::Result<bool> equals(std::u16string_view column, const jet::Value& v, const Literal& literal) {
    // From here on the value is known to be of the literal's kind, so the std::get calls below and
    // in numberEquals() cannot throw.
    JET_TRY(comparable(column, v, literal));
    if (const auto* n = std::get_if<std::int64_t>(&literal))
        return numberEquals(v, *n);
    return textEqual(std::get<std::u16string>(v), std::get<std::u16string>(literal));
}

jet::Status unknownColumn(std::u16string_view column) {
    return jet::Status::notFound("no column '" + utf8(column) + "'");
}

// And and Or nodes recurse into their operands; the other kinds are leaves that read one column of
// the row.
jet::Result<Truth> evaluate(const Condition& c, const RowAccess& row) {
    using Kind = Condition::Kind;
    if (c.kind == Kind::And || c.kind == Kind::Or) {
        // Every branch is evaluated, without short cut, so that an error in any branch shows on
        // the first row and not only on the rows that happen to reach it.
        const Truth decisive = c.kind == Kind::And ? Truth::False : Truth::True;
        const Truth otherwise = c.kind == Kind::And ? Truth::True : Truth::False;
        // Starting from the neutral value means that a node without operands is true for And and
        // false for Or.
        Truth result = otherwise;
        for (const Condition& operand : c.operands) {
            JET_ASSIGN(const Truth t, evaluate(operand, row));
            // The decisive value wins in whatever order the operands come: for And, Unknown
            // followed by False gives False, and a later Unknown cannot undo it. True with Unknown
            // stays Unknown.
            if (t == decisive || result == decisive)
                result = decisive;
            else if (t == Truth::Unknown)
                result = Truth::Unknown;
        }
        return result;
    }
    const jet::Value* value = row.column(c.column);
    if (value == nullptr)
        return unknownColumn(c.column);
    // Has to come before the null test below, which would turn a null column into Unknown.
    if (c.kind == Kind::IsNull || c.kind == Kind::IsNotNull)
        return (jet::isNull(*value) == (c.kind == Kind::IsNull)) ? Truth::True : Truth::False;
    if (jet::isNull(*value))
        return Truth::Unknown;
    // An integer against integers only: no literal can raise an error, so a search decides.
    if (const auto* n = std::get_if<std::int64_t>(value); n && !c.integerSet.empty()) {
        // Relies on integerSet being sorted, as the parser leaves it.
        const bool in = std::binary_search(c.integerSet.begin(), c.integerSet.end(), *n);
        return (in == (c.kind != Kind::NotEqual)) ? Truth::True : Truth::False;
    }
    // Once one literal is equal, the others are only checked for the errors they would raise.
    bool any = false;
    // Equal and NotEqual have one literal from the parser, In has one or more.
    for (const Literal& literal : c.literals) {
        if (any) {
            JET_TRY(comparable(c.column, *value, literal));
            continue;
        }
        JET_ASSIGN(any, equals(c.column, *value, literal));
    }
    // One test serves three kinds. For a value of 2, 'In (1, 2)' finds a match and is True, while
    // '<> 2' finds the same match and is False.
    return (any == (c.kind != Kind::NotEqual)) ? Truth::True : Truth::False;
}

// The result points into the vector, so it is valid only while that is unchanged. With duplicate
// names the first one wins.
const ColumnInfo* findColumn(const std::vector<ColumnInfo>& columns, std::u16string_view name) {
    for (const ColumnInfo& column : columns)
        if (textEqual(column.name, name))
            return &column;
    return nullptr;
}

// Checks operands depth first and stops at the first error. Is Null and Is Not Null carry no
// literals, so they pass for a column of any type once it exists.
jet::Status checkCondition(const Condition& c, const std::vector<ColumnInfo>& columns,
                           const std::u16string& table) {
    for (const Condition& operand : c.operands)
        JET_TRY(checkCondition(operand, columns, table));
    if (c.kind == Condition::Kind::And || c.kind == Condition::Kind::Or)
        return jet::Status::ok();
    const ColumnInfo* column = findColumn(columns, c.column);
    if (column == nullptr)
        return jet::Status::notFound("no column '" + utf8(c.column) + "' in table '" + utf8(table) +
                                     "'");
    for (const Literal& literal : c.literals) {
        const bool fits = std::holds_alternative<std::int64_t>(literal) ? takesNumbers(column->type)
                                                                        : takesText(column->type);
        if (!fits)
            return mismatch(c.column, jet::columnTypeName(column->type), literal);
    }
    return jet::Status::ok();
}

// Date/Time counts the fraction away from zero before the base date; this makes it a line.
double moment(jet::DateTime d) {
    if (d.days >= 0)
        return d.days;
    // Example: -1.25 means day -1 plus a quarter, so it becomes -1 + 0.25 = -0.75. Likewise -1.75
    // becomes -0.25, which rightly places it later than -1.25.
    const double whole = std::trunc(d.days);
    return whole - (d.days - whole);
}

// Two NaNs count as equal and one NaN as greater than any number. std::stable_sort needs such a
// consistent order; plain < with NaN does not give it.
int compareDouble(double a, double b) {
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB)
        return static_cast<int>(nanA) - static_cast<int>(nanB); // after every number
    return threeWay(a, b);
}

// The words run from most to least significant. The result can be rounded, as a long double need
// not hold 128 bits.
long double decimalValue(const jet::Decimal& d) {
    long double value = 0;
    for (std::uint32_t word : d.magnitude)
        value = value * 4294967296.0L + word;
    for (int s = 0; s < d.scale; ++s)
        value /= 10;
    return d.negative ? -value : value;
}

// Yields the same -1 for True as numberEquals(), so that sorting and searching agree.
long double numberValue(const jet::Value& v) {
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? -1 : 0;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return static_cast<long double>(*i);
    if (const auto* f = std::get_if<float>(&v))
        return *f;
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* c = std::get_if<jet::Currency>(&v))
        return static_cast<long double>(c->scaled) / 10000;
    return decimalValue(std::get<jet::Decimal>(v));
}

int compareNumbers(const jet::Value& a, const jet::Value& b) {
    // One column holds one type; the exact comparisons cover that, the long double one only
    // a mixed pair.
    if (a.index() == b.index()) {
        if (const auto* x = std::get_if<std::int64_t>(&a))
            return threeWay(*x, std::get<std::int64_t>(b));
        if (const auto* x = std::get_if<bool>(&a))
            return threeWay(std::get<bool>(b), *x); // True (-1) before False (0)
        if (const auto* x = std::get_if<float>(&a))
            return compareDouble(*x, std::get<float>(b));
        if (const auto* x = std::get_if<double>(&a))
            return compareDouble(*x, std::get<double>(b));
        if (const auto* x = std::get_if<jet::Currency>(&a))
            return threeWay(x->scaled, std::get<jet::Currency>(b).scaled);
    }
    // Two Decimals also arrive here, because their scales may differ and the magnitudes alone do
    // not order them.
    const long double x = numberValue(a), y = numberValue(b);
    const bool nanX = std::isnan(x), nanY = std::isnan(y);
    if (nanX || nanY)
        return static_cast<int>(nanX) - static_cast<int>(nanY);
    return threeWay(x, y);
}

// The rank that orders values of unlike kinds, nulls lowest. compareForOrder() switches on these
// numbers, so both must change together.
int familyOf(const jet::Value& v) {
    if (jet::isNull(v))
        return 0;
    if (isNumber(v))
        return 1;
    if (std::holds_alternative<jet::DateTime>(v))
        return 2;
    if (std::holds_alternative<std::u16string>(v))
        return 3;
    if (std::holds_alternative<jet::Guid>(v))
        return 4;
    return 5;
}

} // namespace

// A sort key only has to exist; unlike a compared column it may have any type.
jet::Status checkStatement(const Statement& statement, const std::vector<ColumnInfo>& columns) {
    if (statement.where)
        JET_TRY(checkCondition(*statement.where, columns, statement.table));
    for (const OrderKey& key : statement.orderBy)
        if (findColumn(columns, key.column) == nullptr)
            return jet::Status::notFound("no column '" + utf8(key.column) + "' in table '" +
                                         utf8(statement.table) + "'");
    return jet::Status::ok();
}

jet::Result<bool> matches(const Condition& condition, const RowAccess& row) {
    JET_ASSIGN(const Truth t, evaluate(condition, row));
    return t == Truth::True;
}

jet::Result<bool> matches(const Statement& statement, const RowAccess& row) {
    if (!statement.where)
        return true;
    return matches(*statement.where, row);
}

int compareForOrder(const jet::Value& a, const jet::Value& b) {
    const int family = familyOf(a);
    // Unlike kinds are ordered by rank instead of failing. Past this point both values are of one
    // family, which the std::get calls below depend on.
    if (family != familyOf(b))
        return threeWay(family, familyOf(b));
    switch (family) {
    case 0:
        return 0;
    case 1:
        return compareNumbers(a, b);
    case 2:
        return compareDouble(moment(std::get<jet::DateTime>(a)),
                             moment(std::get<jet::DateTime>(b)));
    case 3:
        return compareText(std::get<std::u16string>(a), std::get<std::u16string>(b));
    case 4:
        return threeWay(std::get<jet::Guid>(a).bytes, std::get<jet::Guid>(b).bytes);
    default:
        return threeWay(std::get<jet::Bytes>(a), std::get<jet::Bytes>(b));
    }
}

jet::Status sortRows(std::vector<const RowAccess*>& rows, const std::vector<OrderKey>& keys) {
    // The comparator dereferences the looked-up pointers, so a missing column must be caught here.
    // With no rows nothing is looked up, and an unknown key goes unreported.
    for (const RowAccess* row : rows)
        for (const OrderKey& key : keys)
            if (row->column(key.column) == nullptr)
                return unknownColumn(key.column);
    std::stable_sort(rows.begin(), rows.end(), [&keys](const RowAccess* a, const RowAccess* b) {
        for (const OrderKey& key : keys) {
            const int order = compareForOrder(*a->column(key.column), *b->column(key.column));
            // The first key that differs decides. Descending flips this test; reversing the sorted
            // list instead would also reverse rows that tie.
            if (order != 0)
                return key.descending ? order > 0 : order < 0;
        }
        return false;
    });
    return jet::Status::ok();
}

} // namespace sql
