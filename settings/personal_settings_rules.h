#pragma once

#include "board/board_rules.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tavorin::settings {

// One entry of the style list: its text and the style number that is stored for it.
struct StyleEntry {
    const char* text;
    int styleNumber;
};

// The style list in its order. The list index and the stored number differ; numbers 7, 8 and 12
// have no entry but stay valid when stored.
inline constexpr std::array<StyleEntry, 13> styleEntries{{
    {"Office 2003 Blau", 0},
    {"Office 2003 Classic", 3},
    {"Office 2003 Olive", 2},
    {"Office 2003 Silber", 1},
    {"Ofiice 2007 Luna", 4}, // the misspelling is the program's own text
    {"Office 2007 Obsidian", 5},
    {"Office 2007 Silber", 9},
    {"Office 2010 Schwarz", 15},
    {"Office 2010 Blau", 13},
    {"Office 2010 Silber", 14},
    {"Windows XP", 6},
    {"Windows Vista", 10},
    {"Windows 7", 11},
}};

QStringList styleListTexts();
// Nothing for an index outside the list (-1: no selection).
std::optional<int> styleNumberOfIndex(int index);
// Nothing for a style without an entry.
std::optional<int> indexOfStyleNumber(int styleNumber);

// Entries of the name display list (NameDisplay 0 to 5) and of the own-name list (0 to 3).
QStringList nameDisplayTexts();
QStringList ownNameTexts();
// What the sample button's name panel shows for a name display mode; nothing for no selection.
std::optional<QString> sampleCaption(int nameDisplay);

// The sample button: one board button in the first column, shifted right by 19 pixels so that it
// sits under the dialog's labels.
struct SampleLayout {
    board::Rect statusStrip;
    board::Rect namePanel;
    bool operator==(const SampleLayout&) const = default;
};
SampleLayout sampleLayout(const board::Metrics& metrics);

// An edit's text as the decimal integer it must hold: optionally signed digits within 32 bits,
// nothing else (no blanks). Nothing when it holds anything else.
std::optional<int> parseInteger(const QString& text);

// The four edits of the dialog, as typed.
struct EditTexts {
    QString buttonWidth;
    QString statusWidth;
    QString separatorWidth;
    QString timerInterval;
};

struct EditValues {
    int buttonWidth = 0;
    int statusWidth = 0;
    int separatorWidth = 0;
    int timerInterval = 0;
};

// The edits converted for saving, or why they cannot be saved. A conversion error is the
// platform's invalid-integer message and goes to the error report; a refused value is a check of
// the user's input. A negative width hides the colours or overlaps the panels, a negative
// interval is no interval, and a width beyond the screen (`screenWidth` pixels) puts the board
// off it.
struct EditCheck {
    enum class Problem { None, NotAnInteger, ButtonWidthNotPositive, OutOfRange };
    Problem problem = Problem::None;
    QString message;
    int edit = -1; // the refused edit, 0 to 3 in the order of EditTexts
    EditValues values;
};
EditCheck checkEdits(const EditTexts& texts, int screenWidth);

// "Die Breite des Mitarbeiterbuttons muss größer als 0 sein!"
QString buttonWidthNotPositiveMessage();
// "\"Statusbreite\" darf nicht negativ sein!", named by the edit's label.
QString negativeValueMessage(const QString& field);
// "\"Breite\" darf nicht größer als die Bildschirmbreite (1920 Pixel) sein!"
QString widerThanScreenMessage(const QString& field, int screenWidth);
// "Ihr Mitarbeiterdatensatz wurde nicht gefunden. Die Einstellungen wurden nicht gespeichert!"
QString employeeRowMissingMessage();
// "Der Eintrag für den Start mit Windows konnte nicht geändert werden!"
QString autostartNotChangedMessage();

// The refresh timer for an interval in minutes: off for 0 (and for a negative interval, which no
// timer can run), else minutes × 60000 milliseconds, at most what a timer holds.
struct RefreshTimer {
    bool enabled = false;
    int intervalMs = 0;
    bool operator==(const RefreshTimer&) const = default;
};
RefreshTimer refreshTimer(int minutes);

// The client height the main window needs for a board whose last button is in row lastRowIndex.
int boardClientHeight(int lastRowIndex);

} // namespace tavorin::settings
