#include "db/query/json_output.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TAVORIN_JSON_SSE2 1
#endif
// SSSE3 (every x86 processor since 2006 or so) is asked for at run time, not assumed.
#if defined(TAVORIN_JSON_SSE2) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
#define TAVORIN_JSON_SSSE3 1
#endif

namespace tool {

namespace {

// Characters that JSON strings cannot hold as they are.
inline bool needsEscape(unsigned c) {
    return c < 0x20 || c == '"' || c == '\\';
}

// The escapes of the characters below 0x20, '"' and '\\', as a table: a text has a line break
// every few words, and a fixed copy of eight bytes costs less than a switch.
struct Escape {
    std::array<char, 8> bytes{};
    std::uint8_t size = 0;
};

constexpr std::array<Escape, 0x80> makeEscapes() {
    std::array<Escape, 0x80> table{};
    const char hex[] = "0123456789abcdef";
    for (unsigned c = 0; c < 0x80; ++c) {
        Escape& e = table[c];
        char shortForm = 0;
        switch (c) {
        case '"':
            shortForm = '"';
            break;
        case '\\':
            shortForm = '\\';
            break;
        case '\n':
            shortForm = 'n';
            break;
        case '\r':
            shortForm = 'r';
            break;
        case '\t':
            shortForm = 't';
            break;
        case '\b':
            shortForm = 'b';
            break;
        case '\f':
            shortForm = 'f';
            break;
        default:
            break;
        }
        if (shortForm != 0) {
            e.bytes = {'\\', shortForm};
            e.size = 2;
        } else if (c < 0x20) {
            e.bytes = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            e.size = 6;
        }
    }
    return table;
}

constexpr std::array<Escape, 0x80> kEscapes = makeEscapes();

// Writes the escape of `c` (one that needsEscape) and returns its end; eight bytes are written
// whatever its length.
inline char* writeEscape(char* p, unsigned c) {
    std::memcpy(p, kEscapes[c].bytes.data(), 8);
    return p + kEscapes[c].size;
}

} // namespace

void appendJsonString(std::string& out, const std::string& utf8) {
    out.push_back('"');
    std::size_t run = 0; // start of the plain characters not yet copied
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (!needsEscape(c))
            continue;
        out.append(utf8, run, i - run);
        char escape[8];
        out.append(escape, writeEscape(escape, c));
        run = i + 1;
    }
    out.append(utf8, run, std::string::npos);
    out.push_back('"');
}

namespace {

// What a text is written through: room for the bytes about to be written, asked for before, and
// where the writing ended, said after.
struct StringRoom {
    std::string& out;
    std::size_t used = out.size();
    char* take(std::size_t bytes) {
        out.resize(used + bytes);
        return out.data() + used;
    }
    void done(char* end) {
        used = static_cast<std::size_t>(end - out.data());
        out.resize(used);
    }
};

struct BufferRoom {
    JsonBuffer& out;
    char* take(std::size_t bytes) { return out.room(bytes); }
    void done(char* end) { out.commit(end); }
};

// A long text goes in pieces, so that the room made for a piece's worst case (an escape of six
// bytes a unit) stays small whatever the length of the text.
constexpr std::size_t kPieceUnits = 1024;
// Six bytes a unit at most, the quotes, and the whole blocks (and escapes of eight bytes) that may
// write past their end.
constexpr std::size_t roomFor(std::size_t units) {
    return 6 * units + 2 + 16;
}

// Where UTF-16 units are read from: a string's own, or stored bytes (UTF-16LE, at any address)
// read where they lie.
struct Utf16Units {
    const char16_t* units;
    char16_t operator[](std::size_t i) const { return units[i]; }
    const void* at(std::size_t i) const { return units + i; }
    Utf16Units from(std::size_t i) const { return {units + i}; }
};

struct Utf16LeBytes {
    const std::uint8_t* bytes;
    char16_t operator[](std::size_t i) const {
        return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    const void* at(std::size_t i) const { return bytes + 2 * i; }
    Utf16LeBytes from(std::size_t i) const { return {bytes + 2 * i}; }
};

// What writeSpecialUnit wrote: where it ended and how many units it took (returned, not written
// through a pointer, so that the caller's position stays in a register).
struct Written {
    char* end;
    std::size_t units;
};

// One unit that is not plain ASCII, or a pair, from `text[i]` on.
template <typename Units>
inline Written writeSpecialUnit(const Units& text, std::size_t i, std::size_t size, char* p) {
    char32_t c = text[i];
    if (c < 0x80) {
        if (needsEscape(c))
            return {writeEscape(p, c), 1};
        *p = static_cast<char>(c);
        return {p + 1, 1};
    }
    std::size_t taken = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
        taken = 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
    }
    if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return {p, taken};
}

// UTF-16 straight to escaped UTF-8, unit by unit; a high surrogate at the end stands alone.
template <typename Units> char* writeUtf16(const Units& text, std::size_t size, char* p) {
    for (std::size_t i = 0; i < size;) {
        const Written written = writeSpecialUnit(text, i, size, p);
        p = written.end;
        i += written.units;
    }
    return p;
}

#ifdef TAVORIN_JSON_SSSE3
// For eight units of which those marked (bit k: unit k) take two bytes and the others one: where
// each output byte comes from among the units' lead and trail bytes, and how many bytes the
// marked units add.
struct TwoByteShuffles {
    std::array<std::array<std::uint8_t, 16>, 256> shuffle{};
    std::array<std::uint8_t, 256> extra{};
};

constexpr TwoByteShuffles makeTwoByteShuffles() {
    TwoByteShuffles t;
    for (unsigned marked = 0; marked < 256; ++marked) {
        std::size_t at = 0;
        for (unsigned k = 0; k < 8; ++k) {
            t.shuffle[marked][at++] = static_cast<std::uint8_t>(2 * k);
            if (marked & (1u << k)) {
                t.shuffle[marked][at++] = static_cast<std::uint8_t>(2 * k + 1);
                ++t.extra[marked];
            }
        }
        for (; at < 16; ++at)
            t.shuffle[marked][at] = 0x80; // a zero byte
    }
    return t;
}

constexpr TwoByteShuffles kTwoByteShuffles = makeTwoByteShuffles();

// writeUtf16 eight units at a time, the units of two bytes (umlauts) included: each unit's lead
// and trail byte are made side by side and the trail bytes of the ASCII units are shuffled out.
// Only an escape, a unit from U+0800 on or a surrogate goes on its own; the plain units before
// it are kept from the block (which is stored whole, up to 16 bytes). Message texts have an
// umlaut or a line break every few words, so a block is rarely ASCII throughout.
template <typename Units>
__attribute__((target("ssse3"))) char* writeUtf16Ssse3(const Units& text, std::size_t size,
                                                       char* p) {
    std::size_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    while (size - i >= 8) {
        const __m128i v = _mm_loadu_si128(static_cast<const __m128i*>(text.at(i)));
        // Signed compares: units from 0x8000 on count as below 0x20, which is as wanted.
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(v, _mm_set1_epi16(0x20)),
                                      _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7FF))),
                         _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')),
                                      _mm_cmpeq_epi16(v, _mm_set1_epi16('\\'))));
        const __m128i ascii = _mm_cmplt_epi16(v, _mm_set1_epi16(0x80));
        const __m128i lead = _mm_or_si128(
            _mm_and_si128(ascii, v),
            _mm_andnot_si128(ascii, _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0))));
        const __m128i trail =
            _mm_or_si128(_mm_and_si128(v, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
        const __m128i pairs = _mm_or_si128(lead, _mm_slli_epi16(trail, 8));
        const unsigned specialUnits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(special, zero)));
        const unsigned twoByteUnits =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, zero))) & 0xFF;
        const __m128i shuffle = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(kTwoByteShuffles.shuffle[twoByteUnits].data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(pairs, shuffle));
        if (specialUnits == 0) {
            p += 8 + kTwoByteShuffles.extra[twoByteUnits];
            i += 8;
            continue;
        }
        const unsigned plain = static_cast<unsigned>(std::countr_zero(specialUnits));
        p += plain + kTwoByteShuffles.extra[twoByteUnits & ((1u << plain) - 1)];
        i += plain;
        const Written written = writeSpecialUnit(text, i, size, p);
        p = written.end;
        i += written.units;
    }
    return writeUtf16(text.from(i), size - i, p);
}

bool haveSsse3() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return have;
}
#endif

inline char* writeLatin1Character(char* p, unsigned c) {
    if (c >= 0x80) {
        p[0] = static_cast<char>(0xC0 | (c >> 6));
        p[1] = static_cast<char>(0x80 | (c & 0x3F));
        return p + 2;
    }
    if (needsEscape(c))
        return writeEscape(p, c);
    *p = static_cast<char>(c);
    return p + 1;
}

// Latin-1 characters (each the code point of its byte) straight to escaped UTF-8. Sixteen plain
// ASCII characters are copied at once; a block is written whole (up to 16 bytes past the end of
// what counts) and the plain bytes before its first other one are kept.
char* writeLatin1(const std::uint8_t* text, std::size_t size, char* p) {
    std::size_t i = 0;
#ifdef TAVORIN_JSON_SSE2
    while (size - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        // Signed compare: bytes from 0x80 on count as below 0x20, which is as wanted.
        const __m128i special = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        if (mask == 0) {
            p += 16;
            i += 16;
            continue;
        }
        const unsigned plain = static_cast<unsigned>(std::countr_zero(mask));
        p += plain;
        i += plain;
        p = writeLatin1Character(p, text[i++]);
    }
#endif
    for (; i < size; ++i)
        p = writeLatin1Character(p, text[i]);
    return p;
}

template <typename Room, typename Units>
void putUtf16(Room&& room, const Units& text, std::size_t size) {
    std::size_t i = 0;
    do {
        std::size_t piece = std::min(size - i, kPieceUnits);
        // A pair is never parted: its high half waits for the next piece.
        if (i + piece < size && text[i + piece - 1] >= 0xD800 && text[i + piece - 1] <= 0xDBFF)
            --piece;
        char* p = room.take(roomFor(piece));
        if (i == 0)
            *p++ = '"';
#ifdef TAVORIN_JSON_SSSE3
        p = haveSsse3() ? writeUtf16Ssse3(text.from(i), piece, p)
                        : writeUtf16(text.from(i), piece, p);
#else
        p = writeUtf16(text.from(i), piece, p);
#endif
        i += piece;
        if (i == size)
            *p++ = '"';
        room.done(p);
    } while (i < size);
}

template <typename Room> void putLatin1(Room&& room, const std::uint8_t* text, std::size_t size) {
    std::size_t i = 0;
    do {
        const std::size_t piece = std::min(size - i, kPieceUnits);
        char* p = room.take(roomFor(piece));
        if (i == 0)
            *p++ = '"';
        p = writeLatin1(text + i, piece, p);
        i += piece;
        if (i == size)
            *p++ = '"';
        room.done(p);
    } while (i < size);
}

} // namespace

void appendJsonString(std::string& out, const std::u16string& text) {
    putUtf16(StringRoom{out}, Utf16Units{text.data()}, text.size());
}

void appendJsonLatin1(std::string& out, std::span<const std::uint8_t> text) {
    putLatin1(StringRoom{out}, text.data(), text.size());
}

std::string base64(const jet::Bytes& bytes) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(table[v >> 18]);
        out.push_back(table[(v >> 12) & 63]);
        out.push_back(table[(v >> 6) & 63]);
        out.push_back(table[v & 63]);
    }
    if (i + 1 == bytes.size()) {
        unsigned v = unsigned{bytes[i]} << 16;
        out.push_back(table[v >> 18]);
        out.push_back(table[(v >> 12) & 63]);
        out += "==";
    } else if (i + 2 == bytes.size()) {
        unsigned v = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8);
        out.push_back(table[v >> 18]);
        out.push_back(table[(v >> 12) & 63]);
        out.push_back(table[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

namespace {

template <typename F> void appendFloat(std::string& out, F value) {
    if (!std::isfinite(value)) {
        // JSON has no such numbers; say what is stored instead of inventing one.
        appendJsonString(out, std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity"));
        return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

constexpr std::size_t kIntegerBytes = 20;
constexpr std::size_t kDateTimeBytes = 21;

char* writeInteger(char* p, std::int64_t n) {
    return std::to_chars(p, p + kIntegerBytes, n).ptr;
}

// "YYYY-MM-DD HH:MM:SS" in quotes, written by hand: the export prints a date in nearly every row.
// First the day (quote, date and blank), false for a year outside four digits; then the time.
constexpr std::size_t kDayBytes = 12;

inline void writeTwoDigits(char* at, int v) {
    at[0] = static_cast<char>('0' + v / 10);
    at[1] = static_cast<char>('0' + v % 10);
}

bool writeDay(char* p, const jet::CivilTime& t) {
    if (t.year < 0 || t.year > 9999)
        return false;
    p[0] = '"';
    writeTwoDigits(p + 1, t.year / 100);
    writeTwoDigits(p + 3, t.year % 100);
    p[5] = '-';
    writeTwoDigits(p + 6, t.month);
    p[8] = '-';
    writeTwoDigits(p + 9, t.day);
    p[11] = ' ';
    return true;
}

char* writeTimeOfDay(char* p, int second) {
    writeTwoDigits(p, second / 3600);
    p[2] = ':';
    writeTwoDigits(p + 3, second / 60 % 60);
    p[5] = ':';
    writeTwoDigits(p + 6, second % 60);
    p[8] = '"';
    return p + 9;
}

// Nothing (nullptr) for a year outside four digits.
char* writeDateTime(char* p, jet::DateTime d) {
    const jet::DaySecond split = jet::splitDateTime(d);
    if (!writeDay(p, jet::toCivil(split)))
        return nullptr;
    return writeTimeOfDay(p + kDayBytes, split.second);
}

} // namespace

void appendJsonValue(std::string& out, const jet::Value& value) {
    struct Visitor {
        std::string& out;
        void operator()(const jet::Null&) { out += "null"; }
        void operator()(bool b) { out += b ? "true" : "false"; }
        void operator()(std::int64_t n) {
            char buf[kIntegerBytes];
            out.append(buf, writeInteger(buf, n));
        }
        void operator()(float f) { appendFloat(out, f); }
        void operator()(double d) { appendFloat(out, d); }
        void operator()(const jet::DateTime& d) {
            char buf[kDateTimeBytes];
            if (char* end = writeDateTime(buf, d))
                out.append(buf, end);
            else
                appendJsonString(out, jet::formatDateTime(d)); // outside four digits
        }
        void operator()(const jet::Currency& c) { appendJsonString(out, jet::formatCurrency(c)); }
        void operator()(const jet::Decimal& d) { appendJsonString(out, jet::formatDecimal(d)); }
        void operator()(const jet::Guid& g) { appendJsonString(out, jet::formatGuid(g)); }
        void operator()(const std::u16string& s) { appendJsonString(out, s); }
        void operator()(const jet::Bytes& b) { appendJsonString(out, base64(b)); }
    };
    std::visit(Visitor{out}, value);
}

void appendJsonRow(std::string& out, const std::vector<jet::Column>& columns,
                   const std::vector<jet::Value>& values) {
    JsonRowWriter(columns).append(out, values);
}

namespace {

// `{"Name":` for the first column, `,"Name":` for the others.
std::vector<std::string> jsonKeys(const std::vector<jet::Column>& columns) {
    std::vector<std::string> keys;
    keys.reserve(columns.size());
    for (const jet::Column& column : columns) {
        std::string key(1, keys.empty() ? '{' : ',');
        appendJsonString(key, column.name);
        key.push_back(':');
        keys.push_back(std::move(key));
    }
    return keys;
}

} // namespace

JsonRowWriter::JsonRowWriter(const std::vector<jet::Column>& columns) : keys_(jsonKeys(columns)) {}

void JsonRowWriter::append(std::string& out, const std::vector<jet::Value>& values) const {
    const std::size_t count = std::min(keys_.size(), values.size());
    if (count == 0)
        out.push_back('{');
    for (std::size_t i = 0; i < count; ++i) {
        out += keys_[i];
        appendJsonValue(out, values[i]);
    }
    out += "}\n";
}

void JsonBuffer::grow(std::size_t bytes) {
    const std::size_t capacity = std::max(2 * capacity_, size_ + bytes);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0)
        std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

JsonTableWriter::JsonTableWriter(const std::vector<jet::Column>& columns)
    : keys_(jsonKeys(columns)), lastDays_(columns.size()) {}

jet::Status JsonTableWriter::append(JsonBuffer& out, const jet::TableReader& reader) {
    JET_TRY(reader.fields(fields_));
    const std::size_t count = std::min(keys_.size(), fields_.size());
    const std::size_t rowStart = out.size();
    if (count == 0)
        out.append("{");
    for (std::size_t i = 0; i < count; ++i) {
        out.append(keys_[i]);
        if (jet::Status written = appendField(out, reader, i); !written) {
            out.truncate(rowStart); // a row is printed whole or not at all
            return written;
        }
    }
    out.append("}\n");
    return jet::Status::ok();
}

jet::Status JsonTableWriter::appendField(JsonBuffer& out, const jet::TableReader& reader,
                                         std::size_t index) {
    const jet::Column& column = reader.table().columns[index];
    const jet::RawField& field = fields_[index];
    using jet::ColumnType;
    if (column.type == ColumnType::Boolean) {
        out.append(field.present ? "true" : "false");
        return jet::Status::ok();
    }
    if (!field.present) {
        out.append("null");
        return jet::Status::ok();
    }
    const std::uint8_t* p = field.data.data();
    const std::size_t size = field.data.size();
    std::optional<std::span<const std::uint8_t>> text;
    switch (column.type) {
    case ColumnType::Long:
        if (size >= 4) {
            const auto n = static_cast<std::int32_t>(jet::format::u32(p));
            out.commit(writeInteger(out.room(kIntegerBytes), n));
            return jet::Status::ok();
        }
        break;
    case ColumnType::Integer:
        if (size >= 2) {
            const auto n = static_cast<std::int16_t>(jet::format::u16(p));
            out.commit(writeInteger(out.room(kIntegerBytes), n));
            return jet::Status::ok();
        }
        break;
    case ColumnType::DateTime:
        if (size >= 8) {
            const jet::DaySecond split = jet::splitDateTime(jet::DateTime{jet::format::f64(p)});
            LastDay& last = lastDays_[index];
            if (!last.known || last.day != split.day) {
                last.day = split.day;
                last.known = true;
                last.fourDigits = writeDay(last.text.data(), jet::toCivil(split));
            }
            if (last.fourDigits) {
                char* at = out.room(kDateTimeBytes);
                std::memcpy(at, last.text.data(), kDayBytes);
                out.commit(writeTimeOfDay(at + kDayBytes, split.second));
                return jet::Status::ok();
            }
        }
        break;
    case ColumnType::Text:
        text = field.data;
        break;
    case ColumnType::Memo:
        if (auto bytes = jet::readLongValue(reader.pager(), field.data, longValue_, {}))
            text = *bytes;
        break;
    default:
        break;
    }
    if (text) {
        // Most texts are stored one byte a character and go out without being widened.
        if (auto oneByte = jet::oneByteText(*text)) {
            putLatin1(BufferRoom{out}, oneByte->data(), oneByte->size());
            return jet::Status::ok();
        }
        if (auto utf16 = jet::utf16Text(*text)) {
            putUtf16(BufferRoom{out}, Utf16LeBytes{utf16->data()}, utf16->size() / 2);
            return jet::Status::ok();
        }
        if (jet::decodeText(*text, {}, text_)) {
            putUtf16(BufferRoom{out}, Utf16Units{text_.data()}, text_.size());
            return jet::Status::ok();
        }
    }
    // Every other type, and a field that the lines above could not read: decoding it as a value
    // tells what is wrong with it.
    auto value = jet::decodeField(reader.pager(), column, field, {});
    if (!value)
        return reader.inCurrentRow(value.status());
    scratch_.clear();
    appendJsonValue(scratch_, *value);
    out.append(scratch_);
    return jet::Status::ok();
}

} // namespace tool
