/*
 * Holds the rules behind the personal settings dialog as plain functions without widgets or shared
 * state. Lists and numbers are tied together by position: the text functions give the entries in
 * the order that the index functions and sampleCaption expect. On saving, checkEdits turns the
 * typed texts into numbers through parseInteger and then tests their ranges, stopping at the first
 * problem. Calculations that could leave the int range run in 64 bits and are limited before they
 * are returned.
 */
#include "settings/personal_settings_rules.h"

#include "db/colour_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tavorin::settings {
namespace {

// Where the sample sits relative to a board button in the first column.
constexpr int sampleShift = 19;
// The same top as the dialog gives both sample panels at first, so a new layout does not move them
// up or down.
constexpr int sampleTop = 225;

} // namespace

// Keeps the order of styleEntries, so a position in the list can be passed straight to
// styleNumberOfIndex.
QStringList styleListTexts() {
    QStringList texts;
    for (const StyleEntry& entry : styleEntries)
        texts.append(QString::fromUtf8(entry.text));
    return texts;
}

// Index 7, "Office 2010 Schwarz", gives 15. The bounds are tested on the signed index, before the
// cast would turn -1 into a huge position.
std::optional<int> styleNumberOfIndex(int index) {
    if (index < 0 || index >= static_cast<int>(styleEntries.size()))
        return std::nullopt;
    return styleEntries[static_cast<std::size_t>(index)].styleNumber;
}

// The reverse of styleNumberOfIndex: 15 gives index 7, while 8 has no entry and gives nothing.
std::optional<int> indexOfStyleNumber(int styleNumber) {
    for (std::size_t i = 0; i < styleEntries.size(); ++i) {
        if (styleEntries[i].styleNumber == styleNumber)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// The position is the number stored as NameDisplay, so reordering would change the meaning of
// saved rows. sampleCaption has to follow the same order.
QStringList nameDisplayTexts() {
    return {QStringLiteral("Nachname, Vorname mit Status"),
            QStringLiteral("Nachname, Vorname ohne Status"),
            QStringLiteral("Vorname Nachname mit Status"),
            QStringLiteral("Vorname Nachname ohne Status"),
            QStringLiteral("Nachname mit Status"),
            QStringLiteral("Nachname ohne Status")};
}

// Here too the position is what gets stored, as MyNameDisplay.
QStringList ownNameTexts() {
    return {QStringLiteral("Nachname, Vorname"), QStringLiteral("Vorname Nachname"),
            QStringLiteral("Nachname"), QStringLiteral("Status")};
}

// Even modes add the status as a second line, odd ones show the name alone.
std::optional<QString> sampleCaption(int nameDisplay) {
    switch (nameDisplay) {
    case 0:
        return QStringLiteral("<B>Mustermann, Max</B><BR>Anwesend");
    case 1:
        return QStringLiteral("<B>Mustermann, Max</B>");
    case 2:
        return QStringLiteral("<B>Max Mustermann</B><BR>Anwesend");
    case 3:
        return QStringLiteral("<B>Max Mustermann</B>");
    case 4:
        return QStringLiteral("<B>Mustermann</B><BR>Anwesend");
    case 5:
        return QStringLiteral("<B>Mustermann</B>");
    default:
        return std::nullopt;
    }
}

SampleLayout sampleLayout(const board::Metrics& metrics) {
    const board::Placement button = board::placeButton(0, 0, metrics);
    const auto shifted = [](board::Rect rect) {
        // Added in 64 bits, because very large widths may place a panel near the int limit. In the
        // normal case a left of 1 becomes 20.
        rect.left = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{rect.left} + sampleShift,
                                                              std::numeric_limits<int>::min(),
                                                              std::numeric_limits<int>::max()));
        rect.top = sampleTop;
        return rect;
    };
    return {shifted(button.statusStrip), shifted(button.namePanel)};
}

// Collects the digits as a positive magnitude and applies the sign last. "-2147483648" is
// accepted, "2147483648" is not.
std::optional<int> parseInteger(const QString& text) {
    qsizetype position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == u'+' || text[position] == u'-')) {
        negative = text[position] == u'-';
        ++position;
    }
    // Catches both the empty text and a sign with nothing after it.
    if (position == text.size())
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (; position < text.size(); ++position) {
        const QChar digit = text[position];
        // Accepts the ASCII digits alone; blanks, separators and digits of other scripts end the
        // conversion.
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
        // Cannot overflow: the test below keeps the magnitude at 2147483648 or less before the
        // next digit is added.
        magnitude = magnitude * 10 + (digit.unicode() - u'0');
        // One past the largest magnitude is still the smallest negative number.
        if (magnitude > std::int64_t{std::numeric_limits<int>::max()} + 1)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // The loop lets 2147483648 through for the negative case; without a minus sign it is refused
    // here.
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// Works in three stages: all four conversions, then the button width above 0, then the ranges. A
// later stage can rely on the earlier ones, and values are complete once the conversions have
// passed.
EditCheck checkEdits(const EditTexts& texts, int screenWidth) {
    EditCheck check;
    // Converted in the order of the save, so the first bad edit is the one reported.
    const std::pair<const QString*, int*> edits[] = {
        {&texts.buttonWidth, &check.values.buttonWidth},
        {&texts.statusWidth, &check.values.statusWidth},
        {&texts.separatorWidth, &check.values.separatorWidth},
        {&texts.timerInterval, &check.values.timerInterval}};
    for (const auto& [text, value] : edits) {
        const std::optional<int> parsed = parseInteger(*text);
        if (!parsed) {
            check.problem = EditCheck::Problem::NotAnInteger;
            check.message = invalidIntegerMessage(*text);
            return check;
        }
        *value = *parsed;
    }
    // The board divides the window width by the button width.
    if (check.values.buttonWidth <= 0) {
        check.problem = EditCheck::Problem::ButtonWidthNotPositive;
        check.message = buttonWidthNotPositiveMessage();
        check.edit = 0;
        return check;
    }
    // The fields by their labels, in the dialog's order; the interval has no screen limit.
    const struct {
        const char* field;
        int value;
        bool onScreen;
    } limited[] = {{"Breite", check.values.buttonWidth, true},
                   {"Statusbreite", check.values.statusWidth, true},
                   {"Abstand zwischen Status und Name", check.values.separatorWidth, true},
                   {"automatische Aktualisierung", check.values.timerInterval, false}};
    // Reports the first refused field. On a 1920 pixel screen a status width of 1920 passes and
    // 1921 is refused with edit 1. The button width can fail only the upper limit, since 0 and
    // below were caught before.
    for (int edit = 0; edit < static_cast<int>(std::size(limited)); ++edit) {
        const auto& entry = limited[edit];
        const QString field = QString::fromUtf8(entry.field);
        if (entry.value < 0)
            check.message = negativeValueMessage(field);
        else if (entry.onScreen && entry.value > screenWidth)
            check.message = widerThanScreenMessage(field, screenWidth);
        else
            continue;
        check.problem = EditCheck::Problem::OutOfRange;
        check.edit = edit;
        return check;
    }
    return check;
}

QString negativeValueMessage(const QString& field) {
    return QStringLiteral("\"%1\" darf nicht negativ sein!").arg(field);
}

// Each arg call fills the lowest marker left, so the field must come before the width.
QString widerThanScreenMessage(const QString& field, int screenWidth) {
    return QStringLiteral("\"%1\" darf nicht größer als die Bildschirmbreite (%2 Pixel) sein!")
        .arg(field)
        .arg(screenWidth);
}

QString buttonWidthNotPositiveMessage() {
    return QStringLiteral("Die Breite des Mitarbeiterbuttons muss größer als 0 sein!");
}

QString employeeRowMissingMessage() {
    return QStringLiteral(
        "Ihr Mitarbeiterdatensatz wurde nicht gefunden. Die Einstellungen wurden nicht "
        "gespeichert!");
}

QString autostartNotChangedMessage() {
    return QStringLiteral("Der Eintrag für den Start mit Windows konnte nicht geändert werden!");
}

// 5 minutes give 300000 ms. 35791 minutes still fit into an int; from 35792 on the interval stays
// at the int maximum.
RefreshTimer refreshTimer(int minutes) {
    if (minutes <= 0)
        return {};
    const std::int64_t milliseconds = std::int64_t{minutes} * 60000;
    return {true, static_cast<int>(
                      std::min<std::int64_t>(milliseconds, std::numeric_limits<int>::max()))};
}

// Row index 0 gives 60 and index 9 gives 9 * 35 + 60 = 375.
int boardClientHeight(int lastRowIndex) {
    const std::int64_t height = std::int64_t{lastRowIndex} * 35 + 60;
    return static_cast<int>(std::clamp<std::int64_t>(height, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace tavorin::settings
