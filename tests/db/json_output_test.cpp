// The export's JSON text: what each UTF-16 unit becomes, wherever it stands in the text.

#include "db/query/json_output.h"

#include <gtest/gtest.h>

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

} // namespace
