/*
 * Works out what the status board shows: which status applies to an employee, its colours, caption
 * and hint, and where each button lies. planBoard joins the parts, from the watched IDs through
 * layoutBoard and shownStatus to a finished BoardPlan. The functions touch neither widgets nor the
 * database, and take the current time as an argument, so equal input gives equal results. What was
 * last drawn is kept in the caller's Bookkeeping: recordDrawn writes it and needsRedraw compares
 * against it. Positions in the status catalogue count from 1, and entry 1 is the fallback.
 */
#include "board/board_rules.h"

#include "db/regional_formats.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace tavorin::board {

namespace {

// Board buttons are 32 pixels high on rows 35 pixels apart.
constexpr int rowPitch = 35;
constexpr int buttonHeight = 32;
// Row 0 lies at 2 and row 1 at 37, which leaves 3 pixels between buttons.
constexpr int firstRowTop = 2;
// Client height of a board with entries: one row and the header bar.
constexpr int minimumBoardHeight = 60;

// Positions are computed in 64 bits and cut to the range of int here, so extreme measurements end
// at its limits instead of overflowing.
int clampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// A negative width becomes 0: a ButtonWidth of 50 with 40 for the status and 10 for the separator
// would leave a name panel of -5.
int widthOrZero(std::int64_t value) {
    return clampToInt(std::max<std::int64_t>(value, 0));
}

// Day zero of the database's date-time values, which a null StatusDateTime reads as.
QDateTime orDayZero(const QDateTime& dateTime) {
    if (dateTime.isValid())
        return dateTime;
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// Hands each run of equal letters outside quoted literals of a Qt date or time format to rewrite
// and keeps the quoted literals as they are.
template <typename Rewrite> QString rewriteFormat(const QString& format, Rewrite rewrite) {
    QString result;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            const qsizetype end = format.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? format.size() : end + 1;
            result += format.mid(i, stop - i);
            i = stop;
            continue;
        }
        qsizetype run = i;
        while (run < format.size() && format.at(run) == c)
            ++run;
        result += rewrite(format.mid(i, run - i));
        i = run;
    }
    return result;
}

} // namespace

// Gives the position in the catalogue, not the ID. A null or unknown status gives `fallback`.
int statusIndexOf(StatusCatalogue catalogue, std::optional<std::int32_t> status, int fallback) {
    int result = fallback;
    if (!status)
        return result;
    // Runs to the end without stopping at a match, so of several entries with the same ID the last
    // one wins.
    for (int k = 1; k <= statusCount(catalogue); ++k) {
        if (catalogueEntry(catalogue, k).ID == *status)
            result = k;
    }
    return result;
}

int displayIndex(StatusCatalogue catalogue, std::optional<std::int32_t> status,
                 const QDateTime& statusDateTime, const QDateTime& now) {
    int d = statusIndexOf(catalogue, status, 1);
    // A null date counts as long past.
    const bool setBeforeToday = !statusDateTime.isValid() || statusDateTime.date() < now.date();
    // An entry without MDays holds only for the day it was set. Set yesterday at 16:00, it shows
    // as entry 1 today, while one with MDays stays.
    if (!catalogueEntry(catalogue, d).MDays && setBeforeToday)
        d = 1;
    return d;
}

// The seconds serve as a mark that ties the "bis" to the status it was set with. A status of
// 09:15:42 with a "bis" of 17:00:42 belongs together; once the status is set anew at 10:03:07, the
// old "bis" no longer matches and is ignored. The "bis" must also lie after the status.
bool statusBisApplies(const EmployeeRow& row) {
    return row.StatusBis.isValid() && row.StatusDateTime.isValid() &&
           row.StatusBis > row.StatusDateTime &&
           row.StatusBis.time().second() == row.StatusDateTime.time().second();
}

// Makes the value statusBisApplies looks for: 17:00 for a status set at 09:15:42 becomes 17:00:42.
QDateTime tiedUntil(const QDateTime& until, const QDateTime& statusDateTime) {
    return QDateTime(until.date(), QTime(until.time().hour(), until.time().minute(),
                                         statusDateTime.time().second()));
}

namespace {

// A "bis" holds to its minute; the seconds only tie it to its status.
QDateTime untilMinute(const QDateTime& statusBis) {
    return QDateTime(statusBis.date(), QTime(statusBis.time().hour(), statusBis.time().minute()));
}

// Leaves the seconds out, because endOfDay gives 23:59:59 but untilMinute cuts that to 23:59:00,
// and both mean the whole day.
bool endsTheDay(const QTime& time) {
    return time.hour() == 23 && time.minute() == 59;
}

} // namespace

// Picks the absence running at `now`, both ends included, or null. The pointer leads into the
// caller's span and is valid only as long as that is.
const PlannedAbsence* activeAbsence(std::span<const PlannedAbsence> absences,
                                    std::int32_t employeeId, const QDateTime& now) {
    const PlannedAbsence* found = nullptr;
    for (const PlannedAbsence& absence : absences) {
        if (absence.MAID != employeeId || !absence.Von.isValid() || !absence.Bis.isValid())
            continue;
        if (absence.Von > now || absence.Bis < now)
            continue;
        // The latest beginning wins, then the higher ID. With one absence from 1 to 31 March and
        // another from 10 to 12 March, the second shows on the 11th and the first again on the
        // 13th.
        if (!found || absence.Von > found->Von ||
            (absence.Von == found->Von && absence.ID > found->ID))
            found = &absence;
    }
    return found;
}

// Decides in a fixed order: a running absence first, then a "bis" that belongs to the status, and
// last the one-day rule of displayIndex.
ShownStatus shownStatus(StatusCatalogue catalogue, const EmployeeRow& row,
                        std::span<const PlannedAbsence> absences, const QDateTime& now) {
    ShownStatus shown;
    shown.since = row.StatusDateTime;
    if (const PlannedAbsence* absence = activeAbsence(absences, row.ID, now)) {
        // A status set after the absence began takes precedence. For an absence from 10 March
        // 00:00, a status of 9 March 17:00 gives way to it, but one of 10 March 08:00 is shown
        // instead of it.
        const bool setSinceItBegan =
            row.StatusDateTime.isValid() && row.StatusDateTime >= absence->Von;
        if (!setSinceItBegan) {
            shown.displayIndex = statusIndexOf(catalogue, absence->Status, 1);
            shown.since = absence->Von;
            shown.until = absence->Bis;
            shown.absenceId = absence->ID;
            return shown;
        }
    }
    // Comes before the one-day rule, so a status with a "bis" of tomorrow outlasts midnight even
    // when its entry has no MDays.
    if (statusBisApplies(row)) {
        const QDateTime until = untilMinute(row.StatusBis);
        if (until >= now) {
            shown.displayIndex = statusIndexOf(catalogue, row.Status, 1);
            shown.until = until;
        } else {
            shown.displayIndex = 1; // passed: as a lapsed one-day status
            // Entry 1 counts from the moment the "bis" ran out, and shownHintText shows that time.
            shown.since = until;
            shown.untilPassed = true;
        }
        return shown;
    }
    shown.displayIndex = displayIndex(catalogue, row.Status, row.StatusDateTime, now);
    return shown;
}

// The last second of the day, so comparisons include the whole last day and untilText leaves the
// time out.
QDateTime endOfDay(const QDate& date) {
    return QDateTime(date, QTime(23, 59, 59));
}

// Gives either a time or a problem, or neither for Open, which means no end.
UntilValue untilValue(UntilChoice choice, const QTime& time, const QDate& date,
                      const QDateTime& now) {
    UntilValue value;
    switch (choice) {
    case UntilChoice::Open:
        return value;
    case UntilChoice::TodayAt:
        if (!time.isValid()) {
            value.problem = QStringLiteral("Bitte geben Sie eine Uhrzeit an.");
            return value;
        }
        // Seconds are dropped, so 14:30 chosen at 14:30:10 becomes 14:30:00 and is refused as
        // over.
        value.until = QDateTime(now.date(), QTime(time.hour(), time.minute()));
        if (*value.until <= now)
            value.problem = QStringLiteral("Diese Uhrzeit ist heute schon vorbei.");
        break;
    case UntilChoice::UpToDate:
        if (!date.isValid()) {
            value.problem = QStringLiteral("Bitte geben Sie ein Datum an.");
            return value;
        }
        value.until = endOfDay(date);
        // Compares days only, so today is still allowed.
        if (date < now.date())
            value.problem = QStringLiteral("Dieses Datum liegt in der Vergangenheit.");
        break;
    }
    // A refused time is taken out again, so a caller never gets a time along with a problem.
    if (!value.problem.isEmpty())
        value.until.reset();
    return value;
}

// An end of 12 March 23:59:59 is shown as the date alone, one of 12 March 17:00 as the date
// followed by 17:00.
QString untilText(const QDateTime& until, const QLocale& locale) {
    const QString date = locale.toString(until.date(), shortDateFormat(locale));
    if (endsTheDay(until.time()))
        return date;
    return date + u' ' + locale.toString(until.time(), QStringLiteral("HH:mm"));
}

QString shownHintText(const QString& bezeichnung, const ShownStatus& shown,
                      const QDateTime& statusDateTime, const QDateTime& now,
                      const QLocale& locale) {
    QString hint;
    // In these two cases the shown status did not begin with StatusDateTime, so the time comes
    // from shown.since; otherwise hintText works from statusDateTime.
    if (shown.absenceId != 0 || shown.untilPassed) {
        const QString since = shown.since.date() == now.date()
                                  ? locale.toString(shown.since.time(), longTimeFormat(locale))
                                  : locale.toString(shown.since.date(), shortDateFormat(locale));
        hint = bezeichnung + QStringLiteral("\r\nseit: ") + since;
    } else {
        hint = hintText(bezeichnung, shown.displayIndex, statusDateTime, now, locale);
    }
    // A "bis" that has passed adds no line, since shownStatus does not set until for it.
    if (shown.until.isValid())
        hint += QStringLiteral("\r\nbis: ") + untilText(shown.until, locale);
    return hint;
}

// Notices changes that come with time as well as changed rows: when a "bis" runs out or an absence
// begins, the pair of until and absence ID differs from the drawn one although the status ID is
// the same.
bool needsRedraw(const Bookkeeping& bookkeeping, const BoardEntry& entry, const EmployeeRow& row,
                 const ShownStatus& shown) {
    if (entry.lastStatusId != row.Status)
        return true;
    const auto drawn = bookkeeping.drawnUntil.find(entry.employeeId);
    const DrawnUntil now{shown.until, shown.absenceId};
    return drawn == bookkeeping.drawnUntil.end() ? now != DrawnUntil{} : drawn->second != now;
}

// Belongs to drawing an entry: without it needsRedraw goes on reporting the same change.
void recordDrawn(Bookkeeping& bookkeeping, BoardEntry& entry, const EmployeeRow& row,
                 const ShownStatus& shown) {
    entry.lastStatusId = row.Status;
    const DrawnUntil drawn{shown.until, shown.absenceId};
    // Nothing to remember is stored as a missing key, which is how needsRedraw reads a key it does
    // not find.
    if (drawn == DrawnUntil{})
        bookkeeping.drawnUntil.erase(entry.employeeId);
    else
        bookkeeping.drawnUntil[entry.employeeId] = drawn;
}

// An entry without QuickLaunch takes the colours of the header bar instead of its own.
StatusColours statusColours(StatusCatalogue catalogue, int displayIndex, StatusColours headerBar) {
    const StatusEntry& entry = catalogueEntry(catalogue, displayIndex);
    if (!entry.QuickLaunch)
        return headerBar;
    return {entry.Farbe, entry.Farbebis};
}

// Even settings add the status on a second line, the odd ones show the name alone. An unknown
// setting gives no text at all, which differs from an empty one.
std::optional<QString> captionText(int nameDisplay, const QString& nachname, const QString& vorname,
                                   const QString& bezeichnung) {
    switch (nameDisplay) {
    case 0:
        return QStringLiteral("<b>") + nachname + QStringLiteral(", ") + vorname +
               QStringLiteral("</b><br>") + bezeichnung;
    case 1:
        return QStringLiteral("<b>") + nachname + QStringLiteral(", ") + vorname +
               QStringLiteral("</b>");
    case 2:
        // First and last name run together, without a blank.
        return QStringLiteral("<b>") + vorname + nachname + QStringLiteral("</b><br>") +
               bezeichnung;
    case 3:
        return QStringLiteral("<b>") + vorname + nachname + QStringLiteral("</b>");
    case 4:
        return QStringLiteral("<b>") + nachname + QStringLiteral("</b><br>") + bezeichnung;
    case 5:
        return QStringLiteral("<b>") + nachname + QStringLiteral("</b>");
    default:
        return std::nullopt;
    }
}

// Numbered differently from captionText: 2 is the last name here but both names there, so the two
// settings cannot be exchanged.
std::optional<QString> ownNameText(int myNameDisplay, const QString& nachname,
                                   const QString& vorname, const QString& bezeichnung) {
    switch (myNameDisplay) {
    case 0:
        return QStringLiteral("<b>") + nachname + QStringLiteral(", ") + vorname +
               QStringLiteral("</b>");
    case 1:
        // As on the board: no blank between the names.
        return QStringLiteral("<b>") + vorname + nachname + QStringLiteral("</b>");
    case 2:
        return QStringLiteral("<b>") + nachname + QStringLiteral("</b>");
    case 3:
        return QStringLiteral("<b>") + bezeichnung + QStringLiteral("</b>");
    default:
        return std::nullopt;
    }
}

QString teamListItemText(const QString& nachname, const QString& vorname) {
    if (vorname.isEmpty())
        return nachname;
    return nachname + QStringLiteral(", ") + vorname;
}

QString shortDateFormat(const QLocale& locale) {
    return db::shortDateFormat(locale);
}

QString longTimeFormat(const QLocale& locale) {
    return db::longTimeFormat(locale);
}

QString hintText(const QString& bezeichnung, int displayIndex, const QDateTime& statusDateTime,
                 const QDateTime& now, const QLocale& locale) {
    const QDateTime since = orDayZero(statusDateTime);
    QString when;
    // Entry 1 counts from the day after the stored status: one set on 10 March that has lapsed
    // reads as since 11 March. A missing status time starts from day zero and gives 31 December
    // 1899.
    if (displayIndex == 1)
        when = locale.toString(since.date().addDays(1), shortDateFormat(locale));
    else if (since.date() >= now.date())
        when = locale.toString(since.time(), longTimeFormat(locale));
    else
        when = locale.toString(since.date(), shortDateFormat(locale));
    return bezeichnung + QStringLiteral("\r\nseit: ") + when;
}

namespace {

// The limit keeps the short names apart: strips take TB2000 to TB2999 and panels TB3000 to TB3999.
// With 1000 allowed, its strip would be TB3000, the panel name of employee 0.
bool hasClassicName(std::int32_t employeeId) {
    return employeeId >= 0 && employeeId < 1000;
}

// ID 7 gives TB2007 and TB3007; ID 1500 gives TB2-1500 and TB3-1500, where the dash prevents a
// clash with the short names.
QString componentName(std::int32_t employeeId, int offset, QLatin1StringView widePrefix) {
    if (hasClassicName(employeeId))
        return QStringLiteral("TB") + QString::number(employeeId + offset);
    return widePrefix + QString::number(employeeId);
}

} // namespace

QString statusStripName(std::int32_t employeeId) {
    return componentName(employeeId, 2000, QLatin1StringView("TB2-"));
}

QString namePanelName(std::int32_t employeeId) {
    return componentName(employeeId, 3000, QLatin1StringView("TB3-"));
}

// Widened before the addition, so even the largest ID does not overflow.
std::int64_t statusStripTag(std::int32_t employeeId) {
    return std::int64_t{employeeId} + 2000;
}

std::int64_t namePanelTag(std::int32_t employeeId) {
    return std::int64_t{employeeId} + 3000;
}

// Counts whole buttons only: 1000 pixels at 300 each give 3. A width of 0 or less gives 0, which
// also avoids the division by zero.
int columnCount(int clientWidth, int buttonWidth) {
    if (buttonWidth <= 0)
        return 0;
    return static_cast<int>(std::trunc(static_cast<double>(clientWidth) / buttonWidth));
}

// With ButtonWidth 200, StatusWidth 20 and SeparatorWidth 4, column 1 in row 2 begins at 200 with
// its top at 72. The strip lies at 205 and is 20 wide; the panel lies at 227 and is 171 wide,
// ending 2 pixels before the next column.
Placement placeButton(int column, int row, const Metrics& metrics) {
    const std::int64_t buttonWidth = metrics.ButtonWidth;
    const std::int64_t statusWidth = metrics.StatusWidth;
    const std::int64_t separatorWidth = metrics.SeparatorWidth;
    const std::int64_t slotLeft = std::int64_t{column} * buttonWidth;
    const int top = clampToInt(std::int64_t{row} * rowPitch + firstRowTop);

    Placement placement;
    placement.column = column;
    placement.row = row;
    placement.statusStrip = {clampToInt(slotLeft + 5), top, widthOrZero(statusWidth), buttonHeight};
    placement.namePanel = {clampToInt(statusWidth + separatorWidth + 3 + slotLeft), top,
                           widthOrZero(buttonWidth - statusWidth - separatorWidth - 5),
                           buttonHeight};
    return placement;
}

Layout layoutBoard(std::size_t entryCount, const Metrics& metrics, Size clientSize) {
    Layout layout;
    layout.ColumnCount = columnCount(clientSize.width, metrics.ButtonWidth);
    // An empty board has a fixed size and no buttons, but ColumnCount is set already.
    if (entryCount == 0) {
        layout.clientSize = emptyBoardClientSize;
        return layout;
    }
    layout.buttons.reserve(entryCount);
    int column = 0;
    for (std::size_t i = 0; i < entryCount; ++i) {
        // Wraps only after the first button of a row, so a column count of 0 or 1 gives one
        // button per row.
        if (column > std::int64_t{layout.ColumnCount} - 1 && column > 0) {
            ++layout.LastRowIndex;
            column = 0;
        }
        layout.buttons.push_back(placeButton(column, layout.LastRowIndex, metrics));
        ++column;
    }
    // Seven entries in three columns end in row 2 and need 2 * 35 + 60 = 130 pixels. The board
    // grows to that height but is not made smaller than it was.
    const int neededHeight =
        clampToInt(std::int64_t{layout.LastRowIndex} * rowPitch + minimumBoardHeight);
    layout.clientSize = {clientSize.width, std::max(clientSize.height, neededHeight)};
    return layout;
}

std::vector<std::int32_t> watchedEmployeeIds(std::vector<WatchRow> rows) {
    // The order of the rows by ID becomes the order of the buttons.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const WatchRow& a, const WatchRow& b) { return a.ID < b.ID; });
    std::vector<std::int32_t> ids;
    // The row with the lowest ID decides: when it names no employee, the list is empty whatever
    // the other rows hold.
    if (rows.empty() || !rows.front().AnzeigeMAID)
        return ids;
    std::unordered_set<std::int32_t> seen;
    for (const WatchRow& row : rows) {
        // Later rows without an employee are skipped, and a repeated one keeps its first place: 5,
        // 7, 5 gives 5, 7.
        if (row.AnzeigeMAID && seen.insert(*row.AnzeigeMAID).second)
            ids.push_back(*row.AnzeigeMAID);
    }
    return ids;
}

// Joins without blanks, as in 3,7,12; no IDs give an empty text.
QString idList(std::span<const std::int32_t> ids) {
    QString list;
    list.reserve(static_cast<qsizetype>(ids.size()) * 6);
    for (const std::int32_t id : ids) {
        if (!list.isEmpty())
            list += u',';
        list += QString::number(id);
    }
    return list;
}

QString refreshIdList(std::span<const BoardEntry> entries) {
    std::vector<std::int32_t> ids;
    ids.reserve(entries.size());
    for (const BoardEntry& entry : entries)
        ids.push_back(entry.employeeId);
    return idList(ids);
}

// Follows the order of watchedIds, not that of the employees.
BoardPlan planBoard(std::span<const std::int32_t> watchedIds,
                    std::span<const EmployeeRow> employees, const BuildInputs& inputs) {
    std::vector<const EmployeeRow*> shown;
    shown.reserve(watchedIds.size());
    for (const std::int32_t id : watchedIds) {
        const auto found = std::find_if(employees.begin(), employees.end(),
                                        [id](const EmployeeRow& row) { return row.ID == id; });
        // A watched ID without an employee row is dropped before the layout, so it leaves no gap.
        // The stored pointers lead into `employees` and are used only within this call.
        if (found != employees.end())
            shown.push_back(&*found);
    }

    // Laid out for the employees found, so layout.buttons[i] belongs to shown[i] in the loop
    // below.
    const Layout layout = layoutBoard(shown.size(), inputs.metrics, inputs.clientSize);
    BoardPlan plan;
    plan.clientSize = layout.clientSize;
    plan.bookkeeping.ColumnCount = layout.ColumnCount;
    plan.bookkeeping.LastRowIndex = layout.LastRowIndex;
    plan.bookkeeping.BoardBuilt = true;
    plan.buttons.reserve(shown.size());
    plan.bookkeeping.entries.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const EmployeeRow& row = *shown[i];
        PlannedButton button;
        button.employeeId = row.ID;
        // Worked out once per employee; index, colours, caption, hint and the record of what was
        // drawn all come from it and so agree.
        const ShownStatus status = shownStatus(inputs.catalogue, row, inputs.absences, inputs.now);
        button.displayIndex = status.displayIndex;
        const QString& bezeichnung =
            catalogueEntry(inputs.catalogue, button.displayIndex).Bezeichnung;
        button.placement = layout.buttons[i];
        button.colours = statusColours(inputs.catalogue, button.displayIndex, inputs.headerBar);
        button.caption = captionText(inputs.nameDisplay, row.Nachname, row.Vorname, bezeichnung);
        button.hint =
            shownHintText(bezeichnung, status, row.StatusDateTime, inputs.now, inputs.locale);
        plan.buttons.push_back(std::move(button));
        BoardEntry entry{row.ID, row.Status};
        // Recorded while planning, so needsRedraw stays false for an unchanged row after the
        // build. This holds only if the caller really draws the plan.
        recordDrawn(plan.bookkeeping, entry, row, status);
        plan.bookkeeping.entries.push_back(entry);
    }
    return plan;
}

} // namespace tavorin::board
