// The export's JSON text: what each UTF-16 unit becomes, wherever it stands in the text.

#include "db/query/json_output.h"

#include "db/jet/create.h"
#include "db/jet/database.h"
#include "db/jet/table_def_writer.h"
#include "db/jet/table_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

// One unit or pair after the other, the plain way.
std::string expectedJson(const std::u16string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\f':
            out += "\\f";
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out + "\"";
}

// Texts are taken eight units at a time where they allow it: every kind of unit at every place
// of such a group, and at the end, comes out as it should.
TEST(JsonOutput, EveryUnitAtEveryPlaceOfAText) {
    const std::u16string specials[] = {
        u"\u00e4", u"\u00df\u00fc", u"\u07ff", u"\u0800",  u"\u20ac",
        u"\"",     u"\\",           u"\r\n",   u"\u0001",  u"\u001f",
        u"\u007f", u"\U0001F600",   u"\xD800", u"\xDC00x", u"\u00e4\"\u20ac"};
    for (const std::u16string& special : specials)
        for (std::size_t length : {0, 1, 7, 8, 9, 16, 23})
            for (std::size_t at = 0; at <= length; ++at) {
                std::u16string text(length, u'a');
                text.insert(at, special);
                std::string out = "[";
                tool::appendJsonString(out, text);
                EXPECT_EQ(out, "[" + expectedJson(text))
                    << "length " << length << ", at " << at << ", unit " << int(special[0]);
            }

    // Long texts of nothing but escapes, umlauts or characters of three bytes, each followed by
    // plain text.
    for (const char16_t unit : {u'\u0002', u'\u00f6', u'\u20ac'}) {
        std::u16string text;
        for (int i = 0; i < 500; ++i)
            text += unit;
        text += std::u16string(300, u'b');
        std::string out;
        tool::appendJsonString(out, text);
        EXPECT_EQ(out, expectedJson(text));
    }
}

// Rows of one table written with the keys encoded once read as those written one at a time.
TEST(JsonOutput, RowWriterWritesWhatAppendJsonRowWrites) {
    std::vector<jet::Column> columns(3);
    columns[0].name = u"ID";
    columns[1].name = u"Nachricht";
    columns[2].name = u"Gr\u00f6\u00dfe";
    const std::vector<std::vector<jet::Value>> rows = {
        {jet::Value{std::int64_t{7}}, jet::Value{std::u16string(u"Gr\u00fc\u00dfe")},
         jet::Value{jet::Null{}}},
        {jet::Value{std::int64_t{8}}, jet::Value{std::u16string(u"")}, jet::Value{true}},
    };
    const tool::JsonRowWriter writer(columns);
    for (const auto& values : rows) {
        std::string one, many;
        tool::appendJsonRow(one, columns, values);
        writer.append(many, values);
        EXPECT_EQ(many, one);
    }
    std::string first;
    writer.append(first, rows[0]);
    EXPECT_EQ(first, "{\"ID\":7,\"Nachricht\":\"Gr\u00fc\u00dfe\",\"Gr\u00f6\u00dfe\":null}\n");
}

// Long texts go in pieces: a pair at the seam of two pieces, a lone high half before a pair,
// and escapes throughout come out as one text would.
TEST(JsonOutput, LongTextsAcrossTheirPieces) {
    for (std::size_t at : {1020, 1021, 1022, 1023, 1024, 2046, 2047}) {
        for (const std::u16string& special :
             {std::u16string(u"\U0001F600"), std::u16string(u"\xD800\U0001F600"),
              std::u16string(u"\r\n\"")}) {
            std::u16string text(3000, u'\u00e4');
            text.replace(at, special.size(), special);
            std::string out;
            tool::appendJsonString(out, text);
            EXPECT_EQ(out, expectedJson(text)) << "at " << at << ", unit " << int(special[0]);
        }
    }
}

// Text of one byte a character comes out as the same characters in UTF-16 do: every byte at
// every place of a block of sixteen, and in texts longer than a piece.
TEST(JsonOutput, OneByteTextAsItsCharacters) {
    for (unsigned byte = 1; byte <= 0xFF; ++byte)
        for (std::size_t length : {0, 1, 15, 16, 17, 33, 1030})
            for (std::size_t at = 0; at <= length; at += (length > 40 ? 101 : 1)) {
                std::vector<std::uint8_t> text(length, 'a');
                text.insert(text.begin() + static_cast<long>(at), static_cast<std::uint8_t>(byte));
                std::string out = "[", expected = "[";
                tool::appendJsonLatin1(out, text);
                tool::appendJsonString(expected, std::u16string(text.begin(), text.end()));
                ASSERT_EQ(out, expected)
                    << "byte " << byte << ", length " << length << ", at " << at;
            }
}

// A folder of its own, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("tavorin-json-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The export's writer of stored rows writes what the writer of values writes for the same rows:
// every column type, NULLs, and texts in each stored form (one byte a character, UTF-16, inline,
// on a page of their own, in a chain of pages). Decoding into the values of the row before gives
// the same values.
TEST(JsonOutput, StoredRowsAsTheirValues) {
    using jet::ColumnType;
    TempDir dir;
    const std::string path = dir.file("rows.mdb");
    jet::TableSchema schema{u"Alles", {}, {}};
    for (const auto& [name, type] :
         std::vector<std::pair<std::u16string, ColumnType>>{{u"Ja", ColumnType::Boolean},
                                                            {u"Byte", ColumnType::Byte},
                                                            {u"Int", ColumnType::Integer},
                                                            {u"Long", ColumnType::Long},
                                                            {u"Geld", ColumnType::Currency},
                                                            {u"Single", ColumnType::Single},
                                                            {u"Double", ColumnType::Double},
                                                            {u"Datum", ColumnType::DateTime},
                                                            {u"Guid", ColumnType::Guid},
                                                            {u"Zahl", ColumnType::Numeric},
                                                            {u"Ole", ColumnType::Ole},
                                                            {u"Memo", ColumnType::Memo}}) {
        jet::ColumnSchema c = jet::columnOfType(name, type);
        if (type == ColumnType::Numeric)
            c.scale = 2;
        schema.columns.push_back(c);
    }
    jet::ColumnSchema compressedMemo = jet::columnOfType(u"KurzMemo", ColumnType::Memo);
    compressedMemo.compressedText = true;
    schema.columns.push_back(compressedMemo);
    schema.columns.push_back(jet::textColumn(u"Text", 255));
    jet::ColumnSchema wideText = jet::textColumn(u"BreitText", 100);
    wideText.compressedText = false;
    schema.columns.push_back(wideText);
    ASSERT_TRUE(jet::createDatabase(path, jet::DateTime{45000.0}, {schema}));

    std::u16string longText;
    for (int i = 0; longText.size() < 9000; ++i)
        longText += u"Gr\u00fc\u00dfe aus M\u00fcnchen, Zeile " + jet::fromUtf8(std::to_string(i)) +
                    u"\r\n\"zitiert\" \\ \t\u20ac \U0001F600 ";
    const std::vector<std::u16string> texts = {u"",
                                               u"kurz",
                                               u"Gr\u00fc\u00dfe\r\n",
                                               longText.substr(0, 40),
                                               longText.substr(0, 300),
                                               longText.substr(0, 1000),
                                               longText,
                                               u"nur \u00e4\u00f6\u00fc\u00df \u0001\u007f\u00ff"};
    auto date = [&](std::size_t i) {
        const double step = 0.3 * static_cast<double>(i);
        return i + 1 == texts.size() ? 3.0e6 : i < 3 ? -700.25 - step : 45000.0 + step;
    };
    auto db = jet::Database::open(path, jet::OpenMode::ReadWrite);
    ASSERT_TRUE(db) << db.status().message();
    jet::Status written = (*db)->write([&](jet::WriteContext& context) -> jet::Status {
        JET_ASSIGN(jet::TableDef * def, context.table(u"Alles"));
        jet::TableWriter writer(context.transaction(), *def);
        auto number = [&](const char16_t* name) { return def->column(name)->number; };
        JET_TRY(writer.insert({}).status()); // NULL wherever a column may hold it
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto n = static_cast<std::int64_t>(i);
            jet::Decimal decimal;
            decimal.negative = i % 2 == 1;
            decimal.magnitude[3] = static_cast<std::uint32_t>(12345 * i);
            decimal.scale = 2;
            jet::Guid guid;
            guid.bytes[0] = static_cast<std::uint8_t>(i);
            jet::ColumnValues values{
                {number(u"Ja"), jet::Value{i % 2 == 0}},
                {number(u"Byte"), jet::Value{n * 30}},
                {number(u"Int"), jet::Value{-1000 * n}},
                {number(u"Long"), jet::Value{n * 100000007 - 400000000}},
                {number(u"Geld"), jet::Value{jet::Currency{-12345 * n}}},
                {number(u"Single"), jet::Value{0.1f * static_cast<float>(n)}},
                {number(u"Double"), jet::Value{1.0 / (static_cast<double>(n) + 3.0)}},
                // Dates a few hours apart, on either side of day 0, so that some rows share a day;
                // the last lies beyond four-digit years.
                {number(u"Datum"), jet::Value{jet::DateTime{date(i)}}},
                {number(u"Guid"), jet::Value{guid}},
                {number(u"Zahl"), jet::Value{decimal}},
                {number(u"Ole"), jet::Value{jet::Bytes(i * 300, static_cast<std::uint8_t>(i))}},
                {number(u"Memo"), jet::Value{texts[i]}},
                {number(u"KurzMemo"), jet::Value{texts[i]}},
                {number(u"Text"), jet::Value{texts[i].substr(0, 255)}},
                {number(u"BreitText"), jet::Value{texts[i].substr(0, 100)}},
            };
            JET_TRY(writer.insert(values).status());
        }
        return jet::Status::ok();
    });
    ASSERT_TRUE(written) << written.message();

    jet::Status read = (*db)->read([&]() -> jet::Status {
        JET_ASSIGN(auto def, (*db)->table(u"Alles"));
        jet::TableReader reader((*db)->pager(), *def);
        JET_TRY(reader.start());
        const tool::JsonRowWriter values(def->columns);
        tool::JsonTableWriter stored(def->columns);
        tool::JsonBuffer buffer;
        std::vector<jet::RawField> fields;
        std::vector<jet::Value> reused;
        jet::LongValueBuffer longValue;
        std::size_t rows = 0;
        while (true) {
            JET_ASSIGN(bool more, reader.next());
            if (!more)
                break;
            JET_ASSIGN(auto rowValues, reader.values());
            std::string expected;
            values.append(expected, rowValues);
            buffer.clear();
            JET_TRY(stored.append(buffer, reader));
            EXPECT_EQ(std::string(buffer.data(), buffer.size()), expected) << "row " << rows;
            // Values decoded into those of the row before are the row's values.
            JET_TRY(reader.fields(fields));
            reused.resize(fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                JET_TRY(jet::decodeField((*db)->pager(), def->columns[i], fields[i], {}, longValue,
                                         reused[i]));
                EXPECT_EQ(reused[i], rowValues[i]) << "row " << rows << ", column " << i;
            }
            ++rows;
        }
        EXPECT_EQ(rows, texts.size() + 1);
        return jet::Status::ok();
    });
    ASSERT_TRUE(read) << read.message();
}

// A damaged row fails as reading its values fails, and nothing of it is written: the rows before
// it stay as they were.
TEST(JsonOutput, DamagedRowFailsWholeAsItsValuesDo) {
    TempDir dir;
    const std::string path = dir.file("damaged.mdb");
    jet::TableSchema schema{
        u"Nachrichten",
        {jet::longColumn(u"ID"), jet::columnOfType(u"Nachricht", jet::ColumnType::Memo)},
        {}};
    ASSERT_TRUE(jet::createDatabase(path, jet::DateTime{45000.0}, {schema}));
    const std::u16string memo(400, u'x'); // stored apart from its row
    {
        auto db = jet::Database::open(path, jet::OpenMode::ReadWrite);
        ASSERT_TRUE(db) << db.status().message();
        jet::Status written = (*db)->write([&](jet::WriteContext& context) -> jet::Status {
            JET_ASSIGN(jet::TableDef * def, context.table(u"Nachrichten"));
            jet::TableWriter writer(context.transaction(), *def);
            for (std::int64_t id : {1, 2})
                JET_TRY(writer
                            .insert({{def->column(u"ID")->number, jet::Value{id}},
                                     {def->column(u"Nachricht")->number, jet::Value{memo}}})
                            .status());
            return jet::Status::ok();
        });
        ASSERT_TRUE(written) << written.message();
    }
    // The second row's memo points at a page beyond the end of the file.
    std::string image;
    {
        std::ifstream in(path, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Each memo's header: 800 bytes (UTF-16) on a page of their own. Rows fill a page from its
    // end, so the second row's header comes first in the file.
    const std::string single("\x20\x03\x00\x40", 4);
    const std::size_t header = image.find(single);
    ASSERT_NE(header, std::string::npos);
    ASSERT_NE(image.find(single, header + 1), std::string::npos);
    ASSERT_EQ(image.find(single, image.find(single, header + 1) + 1), std::string::npos);
    image.replace(header + 5, 3, "\xFF\xFF\xFF");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << image;
    }

    auto db = jet::Database::open(path);
    ASSERT_TRUE(db) << db.status().message();
    jet::Status read = (*db)->read([&]() -> jet::Status {
        JET_ASSIGN(auto def, (*db)->table(u"Nachrichten"));
        jet::TableReader reader((*db)->pager(), *def);
        JET_TRY(reader.start());
        tool::JsonTableWriter stored(def->columns);
        tool::JsonBuffer buffer;
        JET_ASSIGN(bool first, reader.next());
        EXPECT_TRUE(first);
        JET_TRY(stored.append(buffer, reader));
        const std::string firstRow(buffer.data(), buffer.size());
        EXPECT_EQ(firstRow, "{\"ID\":1,\"Nachricht\":\"" + std::string(400, 'x') + "\"}\n");
        JET_ASSIGN(bool second, reader.next());
        EXPECT_TRUE(second);
        auto values = reader.values();
        EXPECT_FALSE(values);
        jet::Status failed = stored.append(buffer, reader);
        EXPECT_FALSE(failed);
        EXPECT_EQ(failed.message(), values.status().message());
        EXPECT_NE(failed.message().find("column Nachricht"), std::string::npos) << failed.message();
        EXPECT_EQ(std::string(buffer.data(), buffer.size()), firstRow);
        return jet::Status::ok();
    });
    ASSERT_TRUE(read) << read.message();
}

} // namespace
