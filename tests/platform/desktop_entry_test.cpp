/*
 * Checks the text rules of desktop entry files in both directions: Exec lines to arguments,
 * strings to their escaped form, and the lookup of a key. The autostart tests rely on the same
 * functions to read entries back.
 */
#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

namespace de = platform::desktop_entry;

TEST(DesktopEntryTest, ExecLineSplitsIntoArguments) {
    struct Case {
        QString line;
        QStringList expected;
    };
    // An empty line gives no argument, but a pair of quotes gives one empty argument. Quotes
    // inside a word do not split it, and a backslash before an ordinary letter stays.
    const Case cases[] = {
        {"", {}},
        {"tavorin", {"tavorin"}},
        {"  tavorin   /min ", {"tavorin", "/min"}},
        {"\"/a b/tavorin\" /min", {"/a b/tavorin", "/min"}},
        {"\"\"", {""}},
        {"\"a\\\"b\\`c\\$d\\\\e\"", {"a\"b`c$d\\e"}},
        {"\"a\\xb\"", {"a\\xb"}},
        {"\"100%%\" %%", {"100%", "%"}},
        {"pre\"quoted part\"post", {"prequoted partpost"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(de::splitExecLine(c.line), c.expected) << c.line.toStdString();
}

TEST(DesktopEntryTest, QuotedArgumentSplitsBackToItself) {
    // Since splitting turns %% into %, the argument "%%" comes back whole only if quoting doubles
    // both signs.
    const QString arguments[] = {"", "plain", "a b", "\"", "\\", "$x", "`x`", "%f", "%%", "a\tb"};
    for (const QString& argument : arguments)
        EXPECT_EQ(de::splitExecLine(de::quoteExecArgument(argument)), QStringList{argument})
            << argument.toStdString();
}

TEST(DesktopEntryTest, StringEscapes) {
    struct Case {
        QString text;
        QString escaped;
    };
    // Only a blank at the start becomes \s; one inside the text is left alone.
    const Case cases[] = {
        {"plain", "plain"},       {"a\\b", "a\\\\b"},   {"a\nb", "a\\nb"},
        {"a\tb\rc", "a\\tb\\rc"}, {" lead", "\\slead"}, {"in side", "in side"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(de::escapeString(c.text), c.escaped) << c.text.toStdString();
        EXPECT_EQ(de::unescapeString(c.escaped), c.text) << c.escaped.toStdString();
    }
    // Escapes the format does not define stay as they are.
    EXPECT_EQ(de::unescapeString("a\\$b\\"), "a\\$b\\");
}

TEST(DesktopEntryTest, ValueOfAKeyInTheMainGroup) {
    const QString text = "# comment\n"
                         "[Desktop Entry]\n"
                         "Name=Tavorin\n"
                         "Name[de]=Tavorin DE\n"
                         "Exec = a\\sb \n"
                         "[Desktop Action x]\n"
                         "Type=Other\n";
    // The translated Name[de] must not be taken for Name. A key found only in another group reads
    // as empty, just like a missing one.
    EXPECT_EQ(de::valueOf(text, "Name"), "Tavorin");
    EXPECT_EQ(de::valueOf(text, "Exec"), "a b");
    EXPECT_EQ(de::valueOf(text, "Type"), "");
    EXPECT_EQ(de::valueOf(text, "Missing"), "");
}
