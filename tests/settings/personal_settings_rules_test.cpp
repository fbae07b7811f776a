// The rules of the personal settings: the style table both ways, the sample's captions and
// layout, the edits' conversion and the refresh timer.

#include "settings/personal_settings_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace tavorin::settings;

// The table is in list order, and the position in the list differs from the style number: index 6
// holds number 9, and number 6 belongs to index 10. Checking both directions on the same rows
// shows that no two entries share a number.
TEST(StyleTable, MapsEveryEntryBothWays) {
    const std::pair<const char*, int> expected[] = {
        {"Office 2003 Blau", 0},    {"Office 2003 Classic", 3},  {"Office 2003 Olive", 2},
        {"Office 2003 Silber", 1},  {"Ofiice 2007 Luna", 4},     {"Office 2007 Obsidian", 5},
        {"Office 2007 Silber", 9},  {"Office 2010 Schwarz", 15}, {"Office 2010 Blau", 13},
        {"Office 2010 Silber", 14}, {"Windows XP", 6},           {"Windows Vista", 10},
        {"Windows 7", 11}};
    const QStringList texts = styleListTexts();
    // ASSERT stops the test here, because the loop indexes texts up to 12 and would read past the
    // end of a shorter list.
    ASSERT_EQ(texts.size(), 13);
    for (int index = 0; index < 13; ++index) {
        const auto& [text, number] = expected[index];
        EXPECT_EQ(texts[index], QString::fromUtf8(text));
        EXPECT_EQ(styleNumberOfIndex(index), number) << text;
        EXPECT_EQ(indexOfStyleNumber(number), index) << text;
    }
}

TEST(StyleTable, NumbersWithoutEntryAndIndicesOutsideTheList) {
    // 7, 8 and 12 are gaps among the numbers in use, while -1 and 16 lie just outside their range
    // of 0 to 15. None of them may fall back to a neighbouring entry.
    for (int number : {7, 8, 12, -1, 16})
        EXPECT_EQ(indexOfStyleNumber(number), std::nullopt) << number;
    for (int index : {-1, 13})
        EXPECT_EQ(styleNumberOfIndex(index), std::nullopt) << index;
}

// Two choices are packed into one mode: mode / 2 picks the form of the name, and an even mode adds
// the status line. Mode 3 gives 3 / 2 = 1, first name before surname, and is odd, so "Anwesend" is
// left out.
TEST(SampleCaption, ForEachNameDisplayMode) {
    const char* expected[] = {"<B>Mustermann, Max</B><BR>Anwesend", "<B>Mustermann, Max</B>",
                              "<B>Max Mustermann</B><BR>Anwesend",  "<B>Max Mustermann</B>",
                              "<B>Mustermann</B><BR>Anwesend",      "<B>Mustermann</B>"};
    ASSERT_EQ(nameDisplayTexts().size(), 6);
    for (int mode = 0; mode < 6; ++mode)
        EXPECT_EQ(sampleCaption(mode), QString::fromLatin1(expected[mode])) << mode;
    // A mode outside 0 to 5 gives no caption at all, which a caller can tell apart from an empty
    // one.
    EXPECT_EQ(sampleCaption(-1), std::nullopt);
    EXPECT_EQ(sampleCaption(6), std::nullopt);
    EXPECT_EQ(ownNameTexts(),
              (QStringList{QStringLiteral("Nachname, Vorname"), QStringLiteral("Vorname Nachname"),
                           QStringLiteral("Nachname"), QStringLiteral("Status")}));
}

// The strip starts at 24 and is as wide as the second metric. The name panel starts at 24 + second
// + third - 2, and its width is the button width - second - third - 5. For {100, 3, 3} that is 28
// and 89; for {8, 5, 5} the width would be -7 and becomes 0.
TEST(SampleLayout, IsTheFirstBoardButtonShiftedRight) {
    struct Case {
        tavorin::board::Metrics metrics;
        tavorin::board::Rect strip;
        tavorin::board::Rect name;
    };
    const Case cases[] = {
        {{150, 5, 5}, {24, 225, 5, 32}, {32, 225, 135, 32}},
        {{100, 3, 3}, {24, 225, 3, 32}, {28, 225, 89, 32}},
        {{200, 10, 0}, {24, 225, 10, 32}, {32, 225, 185, 32}},
        // Widths that would be negative are 0, as on the board.
        {{8, 5, 5}, {24, 225, 5, 32}, {32, 225, 0, 32}},
    };
    for (const Case& c : cases) {
        const SampleLayout layout = sampleLayout(c.metrics);
        // The button width labels a failure, so it should stay different in each case.
        EXPECT_EQ(layout.statusStrip, c.strip) << c.metrics.ButtonWidth;
        EXPECT_EQ(layout.namePanel, c.name) << c.metrics.ButtonWidth;
    }
}

TEST(ParseInteger, AcceptsOnlyOptionallySignedDecimalDigits) {
    // The whole text must match, so blanks are refused rather than trimmed, and values outside the
    // 32-bit range give nullopt instead of wrapping. The smallest int is written as -2147483647 -
    // 1 because the literal 2147483648 does not fit an int before the minus is applied.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"150", 150},
        {"0", 0},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"$10", std::nullopt},
        {"0x10", std::nullopt},
        {"١٢", std::nullopt}, // Arabic-Indic digits are no decimal digits here
    };
    // The texts must be decoded as UTF-8. Read as Latin-1, the Arabic-Indic digits would turn into
    // other characters and no longer test Unicode digits.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseInteger(QString::fromUtf8(text)), expected) << text;
}

// All four texts are converted before the button width is judged. With "0" as width and "z" as
// interval, the message is therefore about 'z', although the width comes first.
TEST(CheckEdits, ReportsTheFirstBadEditThenAButtonWidthOfZeroOrLess) {
    struct Case {
        EditTexts texts;
        EditCheck::Problem problem;
        const char* message;
    };
    // The arguments follow the edits' order: button width, status width, separator width, timer
    // interval.
    const auto t = [](const char* a, const char* b, const char* c, const char* d) {
        return EditTexts{QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c),
                         QString::fromUtf8(d)};
    };
    const Case cases[] = {
        {t("150", "5", "5", "1"), EditCheck::Problem::None, ""},
        {t("150", "x", "y", "1"), EditCheck::Problem::NotAnInteger,
         "'x' ist kein gültiger Integerwert"},
        {t("0", "5", "5", "z"), EditCheck::Problem::NotAnInteger,
         "'z' ist kein gültiger Integerwert"},
        {t("", "5", "5", "1"), EditCheck::Problem::NotAnInteger,
         "'' ist kein gültiger Integerwert"},
        {t("0", "5", "5", "1"), EditCheck::Problem::ButtonWidthNotPositive,
         "Die Breite des Mitarbeiterbuttons muss größer als 0 sein!"},
        {t("-20", "5", "5", "1"), EditCheck::Problem::ButtonWidthNotPositive,
         "Die Breite des Mitarbeiterbuttons muss größer als 0 sein!"},
        // Zeros are sound: no strip, no spacing, no automatic refresh.
        {t("1", "0", "0", "0"), EditCheck::Problem::None, ""},
        // Up to the screen's width (1024 here), and the interval has no upper limit.
        {t("1024", "1024", "1024", "100000"), EditCheck::Problem::None, ""},
    };
    for (const Case& c : cases) {
        // 1024 is the screen width and is itself still allowed; the next test shows 1025 being
        // refused.
        const EditCheck check = checkEdits(c.texts, 1024);
        EXPECT_EQ(check.problem, c.problem) << c.texts.buttonWidth.toStdString();
        EXPECT_EQ(check.message, QString::fromUtf8(c.message));
    }
    // Four different values make a swap of two fields visible.
    const EditCheck good = checkEdits(t("120", "4", "3", "2"), 1024);
    EXPECT_EQ(good.values.buttonWidth, 120);
    EXPECT_EQ(good.values.statusWidth, 4);
    EXPECT_EQ(good.values.separatorWidth, 3);
    EXPECT_EQ(good.values.timerInterval, 2);
}

TEST(CheckEdits, RefusesNegativeValuesAndWidthsBeyondTheScreenNamingTheField) {
    struct Case {
        EditTexts texts;
        // Zero-based position of the refused edit, from 0 for the button width to 3 for the timer
        // interval.
        int edit;
        const char* message;
    };
    const auto t = [](const char* a, const char* b, const char* c, const char* d) {
        return EditTexts{QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c),
                         QString::fromUtf8(d)};
    };
    // The upper limit applies to the three widths, while the interval is only refused when
    // negative. A negative button width is absent here because it is reported as
    // ButtonWidthNotPositive.
    const Case cases[] = {
        {t("150", "-5", "5", "1"), 1, "\"Statusbreite\" darf nicht negativ sein!"},
        {t("150", "5", "-5", "1"), 2,
         "\"Abstand zwischen Status und Name\" darf nicht negativ sein!"},
        {t("150", "5", "5", "-1"), 3, "\"automatische Aktualisierung\" darf nicht negativ sein!"},
        {t("1025", "5", "5", "1"), 0,
         "\"Breite\" darf nicht größer als die Bildschirmbreite (1024 Pixel) sein!"},
        {t("150", "2000", "5", "1"), 1,
         "\"Statusbreite\" darf nicht größer als die Bildschirmbreite (1024 Pixel) sein!"},
        {t("150", "5", "99999", "1"), 2,
         "\"Abstand zwischen Status und Name\" darf nicht größer als die Bildschirmbreite "
         "(1024 Pixel) sein!"},
        // The first refused field in the dialog's order is the one named.
        {t("150", "-1", "-1", "-1"), 1, "\"Statusbreite\" darf nicht negativ sein!"},
    };
    for (const Case& c : cases) {
        const EditCheck check = checkEdits(c.texts, 1024);
        EXPECT_EQ(check.problem, EditCheck::Problem::OutOfRange) << c.message;
        EXPECT_EQ(check.edit, c.edit) << c.message;
        EXPECT_EQ(check.message, QString::fromUtf8(c.message));
    }
}

TEST(RefreshTimer, MinutesToMilliseconds) {
    // Each minute is 60000 ms. 35791 minutes give 2147460000, which still fits an int; 35792 would
    // give 2147520000, so the result stops at 2147483647. Zero and negative minutes both switch
    // the timer off with interval 0.
    const std::pair<int, RefreshTimer> cases[] = {
        {0, {false, 0}},
        {1, {true, 60000}},
        {5, {true, 300000}},
        {35791, {true, 2147460000}},
        // Beyond what a timer holds it runs at its longest interval instead of overflowing.
        {35792, {true, 2147483647}},
        {-1, {false, 0}},
    };
    for (const auto& [minutes, expected] : cases)
        EXPECT_EQ(refreshTimer(minutes), expected) << minutes;
}

TEST(BoardClientHeight, RowsTimesThirtyFivePlusSixty) {
    // Zero rows isolate the fixed part of 60; the second check then fixes the height per row, as
    // (130 - 60) / 2 = 35.
    EXPECT_EQ(boardClientHeight(0), 60);
    EXPECT_EQ(boardClientHeight(2), 130);
}

} // namespace
