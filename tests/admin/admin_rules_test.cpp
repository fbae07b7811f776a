// The administration rules without a screen: rights boxes, the password to store, a new
// employee's settings, the delete statement, colour texts and swatches.

#include "admin/employee_rules.h"
#include "admin/status_type_rules.h"
#include "core/runtime_state.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace tavorin::admin;
using tavorin::ColourValue;

// Calls the rule functions directly with plain values, mostly by running a table of cases through
// one function and comparing whole results, so no test needs an office or depends on another. The
// rules that parse colour texts return a result that is either a value or an error status, which
// is why the tests look at isOk() before they read the value or the message. Error messages are
// compared word for word.
TEST(Rights, InitialBoxes) {
    struct Case {
        EditorMode mode;
        StoredRights row;
        RightsBoxes expected;
    };
    // The last of the five expected values is the opposite of the first in each case: it is false
    // as soon as the administrator box is ticked. Without that tick the four stored rights come
    // through unchanged.
    const Case cases[] = {
        // A new row shows nothing ticked, whatever the empty row reads as.
        {EditorMode::NewEmployee, {true, true, true, true}, {false, false, false, false, true}},
        {EditorMode::Edit, {false, false, false, false}, {false, false, false, false, true}},
        {EditorMode::Edit, {false, true, false, true}, {false, true, false, true, true}},
        {EditorMode::Edit, {false, false, true, false}, {false, false, true, false, true}},
        // An administrator's other rights are not shown, even where the row holds them.
        {EditorMode::Edit, {true, true, true, true}, {true, false, false, false, false}},
        {EditorMode::Edit, {true, false, false, false}, {true, false, false, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(initialRights(c.mode, c.row), c.expected);
}

// The function is given only the new state of the box. Unticking therefore cannot bring back
// rights that ticking cleared; all four start again from unticked.
TEST(Rights, AdministratorClick) {
    EXPECT_EQ(afterAdministratorClick(true), (RightsBoxes{true, false, false, false, false}));
    EXPECT_EQ(afterAdministratorClick(false), (RightsBoxes{false, false, false, false, true}));
}

// An empty optional means that there is no password to store, and the rule does not say whether
// the fields were empty or different. The one accepted pair is compared with a fixed text, so a
// change to the stored form shows up here.
TEST(Password, StoredOnlyWhenBothFieldsMatchAndAreNotEmpty) {
    struct Case {
        const char* password;
        const char* repetition;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"", "", std::nullopt},
        {"abc", "", std::nullopt},
        {"", "abc", std::nullopt},
        {"abc", "abd", std::nullopt},
        {"abc", "ABC", std::nullopt},  // letter case counts
        {"abc ", "abc", std::nullopt}, // nothing is trimmed
        {"abc", "abc", QStringLiteral("70350F6027BCE3713F6B76473084309B")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passwordToStore(QString::fromUtf8(c.password), QString::fromUtf8(c.repetition)),
                  c.expected)
            << c.password << "/" << c.repetition;
}

// Six values are copied from the signed-in user's state. WinPosition and Style are fixed at 5 and
// 13; the state holds 2 for WinPosition here, so copying it by mistake would fail.
TEST(NewEmployee, SettingsFromTheRuntimeState) {
    tavorin::RuntimeState state;
    state.ButtonWidth = 123;
    state.StatusWidth = 7;
    state.SeparatorWidth = 9;
    state.WinPosition = 2; // the signed-in user's docking is his own, not the new employee's
    state.TimerInterval = 4;
    state.NameDisplay = 3;
    state.MyNameDisplay = 2;
    // Collecting into a map makes the comparison independent of the order of the columns, while a
    // missing or an additional column still fails.
    std::map<QString, int> settings;
    for (const auto& [column, value] : newEmployeeSettings(state))
        settings[column] = value.toInt();
    const std::map<QString, int> expected = {
        {QStringLiteral("WinPosition"), 5},    {QStringLiteral("Style"), 13},
        {QStringLiteral("ButtonWidth"), 123},  {QStringLiteral("StatusWidth"), 7},
        {QStringLiteral("SeparatorWidth"), 9}, {QStringLiteral("TimerInterval"), 4},
        {QStringLiteral("NameDisplay"), 3},    {QStringLiteral("MyNameDisplay"), 2}};
    EXPECT_EQ(settings, expected);
}

// The directory runs this text as it stands, so it is compared exactly. The largest 32-bit int
// shows that big IDs are written as plain digits, without grouping.
TEST(Directory, WatchRowsDeleteStatement) {
    EXPECT_EQ(watchRowsDeleteStatement(7),
              QStringLiteral("Delete From MAAnzeige where AnzeigeMAID=7"));
    EXPECT_EQ(watchRowsDeleteStatement(2147483647),
              QStringLiteral("Delete From MAAnzeige where AnzeigeMAID=2147483647"));
}

// The refused values lie directly around the two protected IDs, 0 below and 3 above, with a
// negative and a large one added.
TEST(StatusTypes, OnlyTheTwoDefaultsAreProtected) {
    for (const int id : {1, 2})
        EXPECT_TRUE(isProtectedStatusType(id)) << id;
    for (const int id : {0, 3, 4, -1, 1001})
        EXPECT_FALSE(isProtectedStatusType(id)) << id;
}

// The hex form lists blue, green, red, the reverse of QColor's arguments: (0, 128, 255) becomes
// FF, 80, 00. A colour that has a name is written by it, so (192, 220, 192) does not become
// $00C0DCC0, and an invalid QColor is written as clNone.
TEST(ColourText, WrittenFromAPickerColour) {
    struct Case {
        QColor colour;
        const char* text;
    };
    const Case cases[] = {
        {QColor(), "clNone"},
        {QColor(255, 0, 0), "clRed"},
        {QColor(0, 0, 0), "clBlack"},
        {QColor(0, 128, 255), "$00FF8000"},
        {QColor(0x12, 0x34, 0x56), "$00563412"},
        {QColor(192, 220, 192), "clMoneyGreen"},
    };
    // Without a stored value there is nothing to keep, so the flag for a colour picked by the user
    // must make no difference.
    for (const Case& c : cases) {
        EXPECT_EQ(colourTextToStore(std::nullopt, true, c.colour), QString::fromLatin1(c.text));
        EXPECT_EQ(colourTextToStore(std::nullopt, false, c.colour), QString::fromLatin1(c.text));
    }
}

// The arguments are the stored value, whether the user picked a colour, and the colour on show.
// The painted colour alone cannot tell clBtnFace from a plain grey of 240, so the flag decides
// which of the first two is written.
TEST(ColourText, AnUnchangedColourIsWrittenBackAsItWas) {
    const ColourValue btnFace = 0xFF00000F;
    // Shown as its Windows default, but stored as the system colour it is.
    EXPECT_EQ(paintedColourOf(btnFace), QColor(240, 240, 240));
    EXPECT_EQ(colourTextToStore(btnFace, false, paintedColourOf(btnFace)), "clBtnFace");
    // The invalid QColor would give clNone if it were looked at; an unpicked colour must not
    // depend on it.
    EXPECT_EQ(colourTextToStore(tavorin::clDefault, false, QColor()), "clDefault");
    // Picked by the user: what he sees is what is stored.
    EXPECT_EQ(colourTextToStore(btnFace, true, paintedColourOf(btnFace)), "$00F0F0F0");
    // Picking no colour is a choice too and replaces the stored system colour.
    EXPECT_EQ(colourTextToStore(btnFace, true, QColor()), "clNone");
}

TEST(ColourText, ReadForThePickers) {
    // Empty text is a successful result that holds no colour, which keeps it apart from text that
    // cannot be read.
    EXPECT_EQ(colourOfText(QString())->has_value(), false);
    // The first star opens the result, the second the optional inside it. Colour names are found
    // whatever their letter case.
    EXPECT_EQ(**colourOfText(QStringLiteral("clred")), 0x000000FFu);
    EXPECT_EQ(**colourOfText(QStringLiteral("$00FF8000")), 0x00FF8000u);
    const auto bad = colourOfText(QStringLiteral("Rot"));
    ASSERT_FALSE(bad.isOk());
    EXPECT_EQ(QString::fromStdString(bad.status().message()),
              QStringLiteral("'Rot' ist kein gültiger Integerwert"));
}

// The second text decides first: if it is not empty the fill is a gradient, even from clNone to
// clNone. If it is empty, a start colour gives a solid fill with both ends equal, and no start
// colour leaves the grid's own colours.
TEST(Swatch, FillByTheTwoTexts) {
    using Fill = Swatch::Fill;
    struct Case {
        const char* farbe;
        const char* farbebis;
        Swatch expected;
    };
    const Case cases[] = {
        {"clLime", "clGreen", {Fill::Gradient, 0x0000FF00, 0x00008000}},
        {"clRed", "", {Fill::Solid, 0x000000FF, 0x000000FF}},
        {"", "", {Fill::GridColours, tavorin::clNone, tavorin::clNone}},
        // An empty start is no colour and is not converted.
        {"", "clBlue", {Fill::Gradient, tavorin::clNone, 0x00FF0000}},
        {"clNone", "clNone", {Fill::Gradient, tavorin::clNone, tavorin::clNone}},
    };
    for (const Case& c : cases) {
        const auto swatch =
            swatchFor(QString::fromLatin1(c.farbe), QString::fromLatin1(c.farbebis));
        // Stops the test before the next line would read a value that is not there.
        ASSERT_TRUE(swatch.isOk()) << c.farbe << "/" << c.farbebis;
        EXPECT_EQ(*swatch, c.expected) << c.farbe << "/" << c.farbebis;
    }
}

// One bad text is enough to fail the whole swatch, and the message quotes that text. The last case
// shows that the start is converted even when there is no end colour.
TEST(Swatch, AnUnreadableTextIsTheConversionError) {
    struct Case {
        const char* farbe;
        const char* farbebis;
        const char* message;
    };
    const Case cases[] = {
        {"Rot", "clGreen", "'Rot' ist kein gültiger Integerwert"},
        {"clRed", "grün", "'grün' ist kein gültiger Integerwert"},
        {"Rot", "", "'Rot' ist kein gültiger Integerwert"},
    };
    for (const Case& c : cases) {
        // The umlaut in the second case needs UTF-8 decoding, or the quoted text in the message
        // would not match.
        const auto swatch = swatchFor(QString::fromUtf8(c.farbe), QString::fromUtf8(c.farbebis));
        ASSERT_FALSE(swatch.isOk());
        EXPECT_EQ(QString::fromStdString(swatch.status().message()), QString::fromUtf8(c.message));
    }
}

} // namespace
