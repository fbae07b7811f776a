#pragma once

#include "core/status_entry.h"
#include "db/colour_text.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace tavorin::board {

// The status catalogue is shared with every subsystem through the runtime state.
using tavorin::catalogueEntry;
using tavorin::StatusCatalogue;
using tavorin::statusCount;
using tavorin::StatusEntry;

// The columns of a Mitarbeiter row that the board reads.
struct EmployeeRow {
    std::int32_t ID = 0;
    QString Nachname;
    QString Vorname;
    std::optional<std::int32_t> Status; // empty: the column is null
    QDateTime StatusDateTime;           // invalid: the column is null
    QDateTime StatusBis;                // invalid: the column is null (no "bis")
};

// A row of Abwesenheiten: an absence planned ahead, from Von to Bis.
struct PlannedAbsence {
    std::int32_t ID = 0;
    std::int32_t MAID = 0;
    std::int32_t Status = 0; // ID of a Stati row
    QDateTime Von;
    QDateTime Bis;
    QString Bemerkung;
};

// Catalogue index whose ID equals status, the last match of entries 1 to StatusCount winning;
// fallback when nothing matches or status is empty.
int statusIndexOf(StatusCatalogue catalogue, std::optional<std::int32_t> status, int fallback);

// Display index: the catalogue entry a row is drawn with. A status whose MDays flag is off counts
// only on the calendar day on which it was set (local dates, time of day ignored); after that, and
// for an unknown or empty status, the row is drawn with entry 1. now is the current local time.
int displayIndex(StatusCatalogue catalogue, std::optional<std::int32_t> status,
                 const QDateTime& statusDateTime, const QDateTime& now);

// What the board shows of an employee: the catalogue entry, since when and until when (invalid:
// open), and the planned absence it comes from (0: his own status).
struct ShownStatus {
    int displayIndex = 1;
    QDateTime since;
    QDateTime until;
    std::int32_t absenceId = 0;
    bool untilPassed = false; // drawn as entry 1 since its "bis" (then `since`) passed
    bool operator==(const ShownStatus&) const = default;
};

// Whether the row's StatusBis belongs to its status. Copies that know nothing of "bis" set a
// status without clearing it, so a StatusBis may be a leftover of an earlier status. The program
// ties the two when it writes them: StatusBis carries the seconds of its StatusDateTime (a "bis"
// is a time to the minute, so its seconds are free). A StatusBis not later than StatusDateTime,
// or with other seconds, is a leftover; one other copy's change in sixty still matches by chance.
bool statusBisApplies(const EmployeeRow& row);

// The StatusBis to write with a status set at `statusDateTime`: `until` to the minute, with the
// seconds of `statusDateTime`.
QDateTime tiedUntil(const QDateTime& until, const QDateTime& statusDateTime);

// The planned absence of `employeeId` that holds at `now` (Von <= now <= Bis), the latest begun
// winning; null when there is none.
const PlannedAbsence* activeAbsence(std::span<const PlannedAbsence> absences,
                                    std::int32_t employeeId, const QDateTime& now);

// The status the board shows for a row at `now`:
// - A planned absence that holds now wins over a status set before it began: the plan was made
//   for this time. A status set after it began (someone back early) wins over the plan, since it
//   is the newer word.
// - A StatusBis that applies keeps the status until then, whether or not it spans several days;
//   once passed, the row is drawn with entry 1, as the day rule draws a lapsed one-day status.
// - Otherwise the display index with the day rule.
ShownStatus shownStatus(StatusCatalogue catalogue, const EmployeeRow& row,
                        std::span<const PlannedAbsence> absences, const QDateTime& now);

// The "bis" of a tooltip: the date alone for the end of a day (23:59), else date and time.
QString untilText(const QDateTime& until, const QLocale& locale);

// Tooltip of a shown status: the hint rule, then "bis: " with the until when there is one. A
// planned absence and a passed "bis" tell their own beginning: its time when that is today, else
// its date.
QString shownHintText(const QString& bezeichnung, const ShownStatus& shown,
                      const QDateTime& statusDateTime, const QDateTime& now, const QLocale& locale);

// The end of a day as StatusBis and Abwesenheiten.Bis hold it: 23:59:59 of that date.
QDateTime endOfDay(const QDate& date);

// The choices of the "bis" dialog: open (no end), today until a time, or up to a date inclusive.
enum class UntilChoice { Open, TodayAt, UpToDate };

// The StatusBis a choice gives: none for open, today at `time`, or the end of `date`. A "bis"
// that has passed at `now` is refused with a German text, since it would lapse at once.
struct UntilValue {
    std::optional<QDateTime> until;
    QString problem; // empty: the choice can be written
};
UntilValue untilValue(UntilChoice choice, const QTime& time, const QDate& date,
                      const QDateTime& now);

struct StatusColours {
    ColourValue Color = 0;
    ColourValue ColorTo = 0;
    bool operator==(const StatusColours&) const = default;
};

// Gradient of a status strip (and of the own status panel): the entry's own colours when its
// QuickLaunch flag is on, else those of the header bar at that moment.
StatusColours statusColours(StatusCatalogue catalogue, int displayIndex, StatusColours headerBar);

// Name panel text by NameDisplay 0 to 5, in the panels' caption mark-up. Names are used as they
// are; the panel that renders the text keeps them literal. Any other mode gives no text: the
// panel keeps what it shows.
std::optional<QString> captionText(int nameDisplay, const QString& nachname, const QString& vorname,
                                   const QString& bezeichnung);

// Own name panel text by MyNameDisplay 0 to 3; mode 3 shows the name of the user's own status.
// Any other mode gives no text: the panel keeps what it shows.
std::optional<QString> ownNameText(int myNameDisplay, const QString& nachname,
                                   const QString& vorname, const QString& bezeichnung);

// An employee as the team selection lists him: "Nachname, Vorname", or the last name alone when
// there is no first name.
QString teamListItemText(const QString& nachname, const QString& vorname);

// The user's short date format with the year widened to four digits, and his long time format
// without the time zone: "dd.MM.yyyy" and "HH:mm:ss" on a German system.
QString shortDateFormat(const QLocale& locale);
QString longTimeFormat(const QLocale& locale);

// Name panel tooltip: the status name, a line break and "seit: " with a date or a time. Entry 1
// shows the day after the status was set; a status set today its time; an older multi-day status
// the day it was set. A null StatusDateTime reads as the database's day zero, 30.12.1899.
QString hintText(const QString& bezeichnung, int displayIndex, const QDateTime& statusDateTime,
                 const QDateTime& now, const QLocale& locale);

// Component names of a board button's two panels. Employees 0 to 999 get "TB" and ID + 2000 or
// ID + 3000 (employee 7: TB2007, TB3007). Beyond that range those numbers would collide (the strip
// of employee 1007 would be TB3007), so other IDs get "TB2-" or "TB3-" and the ID itself.
QString statusStripName(std::int32_t employeeId);
QString namePanelName(std::int32_t employeeId);

// Tags, from which a click finds the employee again (name panel tag - 3000).
std::int64_t statusStripTag(std::int32_t employeeId);
std::int64_t namePanelTag(std::int32_t employeeId);

struct Metrics {
    int ButtonWidth = 150;
    int StatusWidth = 5;
    int SeparatorWidth = 5;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Client size of a board without entries: the header bar alone.
inline constexpr Size emptyBoardClientSize{194, 25};

// Board buttons per row for a client width. A ButtonWidth of 0 or less gives 0, which, like 1,
// puts every board button in a row of its own.
int columnCount(int clientWidth, int buttonWidth);

struct Placement {
    int column = 0;
    int row = 0;
    Rect statusStrip;
    Rect namePanel;
    bool operator==(const Placement&) const = default;
};

// Geometry of the board button at column and row. Widths that the settings would make negative
// are 0.
Placement placeButton(int column, int row, const Metrics& metrics);

struct Layout {
    int ColumnCount = 0;
    int LastRowIndex = 0;
    std::vector<Placement> buttons;
    Size clientSize; // the window grows to fit, never shrinks, except to the empty size
};

Layout layoutBoard(std::size_t entryCount, const Metrics& metrics, Size clientSize);

// A row of MAAnzeige as the watch-list query returns it.
struct WatchRow {
    std::int32_t ID = 0;
    std::optional<std::int32_t> AnzeigeMAID;
};

// Watched employee IDs in board order: ascending MAAnzeige ID, which is the order in which the
// team selection inserted them. No rows, or a first row without AnzeigeMAID, give an empty board;
// later rows without one, and repeats of an employee (whose components would clash), are left out.
std::vector<std::int32_t> watchedEmployeeIds(std::vector<WatchRow> rows);

// One board entry: whom it shows and the Status value it was last drawn with.
struct BoardEntry {
    std::int32_t employeeId = 0;
    std::optional<std::int32_t> lastStatusId;
    bool operator==(const BoardEntry&) const = default;
};

// The "bis" and the planned absence an entry was last drawn with: a refresh redraws when they
// change, also while Status stays the same.
struct DrawnUntil {
    QDateTime until;
    std::int32_t absenceId = 0;
    bool operator==(const DrawnUntil&) const = default;
};

// The board bookkeeping shared by build, refresh and status changes. Entries are dense and in the
// order placed; there is no fixed limit.
struct Bookkeeping {
    std::vector<BoardEntry> entries;
    std::map<std::int32_t, DrawnUntil> drawnUntil; // by employee ID; missing: none
    int ColumnCount = 0;
    int LastRowIndex = 0;
    bool BoardBuilt = false;

    // -1 when the board has no entries.
    int lastEntryIndex() const { return static_cast<int>(entries.size()) - 1; }
};

// Whether a refresh draws an entry anew: its Status changed, or its "bis" or planned absence.
// A one-day status lapsing at midnight alone does not, as before.
bool needsRedraw(const Bookkeeping& bookkeeping, const BoardEntry& entry, const EmployeeRow& row,
                 const ShownStatus& shown);
// Records what the entry was drawn with.
void recordDrawn(Bookkeeping& bookkeeping, BoardEntry& entry, const EmployeeRow& row,
                 const ShownStatus& shown);

// What a refresh read: the rows of its query and the planned absences, with the file's content
// version taken before the reading and the ID list they were read for. While the version and the
// list are the same, reading again would give the same rows, so a refresh decides from these;
// what time alone changes (the day rule, a passed "bis", a planned absence that began) is decided
// anew from them at every refresh.
struct RefreshRead {
    std::optional<std::uint64_t> contentVersion; // none: nothing read yet
    QString idList;
    std::vector<EmployeeRow> rows;
    std::vector<PlannedAbsence> absences;

    bool holdsFor(std::uint64_t version, const QString& ids) const {
        return contentVersion == version && idList == ids;
    }
};

// The ID list of the refresh query, in entry order, joined by "," ("7,12,3").
QString refreshIdList(std::span<const BoardEntry> entries);
// The same list for the build's one query of all watched colleagues.
QString idList(std::span<const std::int32_t> ids);

// Everything the build reads besides the rows.
struct BuildInputs {
    StatusCatalogue catalogue;
    Metrics metrics;
    int nameDisplay = 0;
    StatusColours headerBar;
    Size clientSize;
    QDateTime now;
    QLocale locale;
    std::span<const PlannedAbsence> absences; // of any employees; empty without the table
};

struct PlannedButton {
    std::int32_t employeeId = 0;
    int displayIndex = 1;
    Placement placement;
    StatusColours colours;
    std::optional<QString> caption;
    QString hint;
};

struct BoardPlan {
    std::vector<PlannedButton> buttons;
    Bookkeeping bookkeeping; // BoardBuilt true: what the finished build leaves
    Size clientSize;
};

// The whole build from the watched IDs (watchedEmployeeIds) and the employee rows found for
// them, in any order. A watched employee without a row (deleted outside the program) gets no
// board button and no entry, so nothing is left over for the next build to remove.
BoardPlan planBoard(std::span<const std::int32_t> watchedIds,
                    std::span<const EmployeeRow> employees, const BuildInputs& inputs);

} // namespace tavorin::board
