#pragma once

#include <QString>

#include <algorithm>
#include <optional>

// The header bar's arithmetic and texts: plain rules, shared by the start-up, which creates the
// own panels, and the status changes, which rewrite them.
namespace tavorin::header {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

inline constexpr int kHeaderHeight = 25;
inline constexpr int kMyStatusTag = 10000;
inline constexpr int kMyNameButtTag = 10001;
inline constexpr int kStatusMenuTagBase = 1000;    // status menu entry of catalogue index k
inline constexpr int kColleagueMenuTagBase = 5000; // colleague menu entry of catalogue index k

struct Geometry {
    Rect MyStatus;
    Rect MyNameButt;
    Rect statusMenuButton; // lies below the own name panel, in the same rectangle
    Rect unreadIndicator;
};

// Settings too small for the name panel would give it a negative width; it is clamped to 0, as
// a widget cannot be narrower than nothing.
inline Geometry headerGeometry(int buttonWidth, int statusWidth, int separatorWidth) {
    const auto nonNegative = [](long long value) {
        return static_cast<int>(std::clamp<long long>(value, 0, 1 << 24));
    };
    const auto clampInt = [](long long value) {
        return static_cast<int>(std::clamp<long long>(value, -(1 << 24), 1 << 24));
    };
    const long long b = buttonWidth, s = statusWidth, p = separatorWidth;
    Geometry g;
    g.MyStatus = {35, 2, nonNegative(s), 20};
    g.MyNameButt = {clampInt(s + p + 33), 2, nonNegative(b - s - p - 35), 20};
    g.statusMenuButton = g.MyNameButt;
    g.unreadIndicator = {clampInt(s + p + b - 8), 4, 16, 16};
    return g;
}

// Text of the own name panel by MyNameDisplay, in the panels' caption mark-up. Any other mode
// gives nothing: the panel keeps what it shows (a new panel shows no text).
inline std::optional<QString> ownNameCaption(int myNameDisplay, const QString& nachname,
                                             const QString& vorname, const QString& bezeichnung) {
    const auto bold = [](const QString& text) {
        return QStringLiteral("<b>") + text + QStringLiteral("</b>");
    };
    switch (myNameDisplay) {
    case 0:
        return bold(nachname + QStringLiteral(", ") + vorname);
    case 1:
        return bold(vorname + nachname);
    case 2:
        return bold(nachname);
    case 3:
        return bold(bezeichnung);
    default:
        return std::nullopt;
    }
}

// What the signed-in user's rights switch on.
struct MenuRights {
    bool employeeDirectoryAction = false;
    bool statusTypesAction = false;
    bool databaseFolderAction = false;
    bool colleagueStatusEntries =
        false; // status entries of the colleague menu and colleagueStatusSeparator
    bool CanWriteMessages = false;
    bool operator==(const MenuRights&) const = default;
};

inline MenuRights menuRights(bool admin, bool maErf, bool createMessage) {
    MenuRights rights;
    rights.employeeDirectoryAction = admin || maErf;
    rights.statusTypesAction = admin;
    rights.databaseFolderAction = admin;
    rights.colleagueStatusEntries = admin || maErf;
    rights.CanWriteMessages = admin || createMessage;
    return rights;
}

// The presence overview is for the front desk: holders of AUebersicht, and administrators.
inline bool overviewRight(bool admin, bool aUebersicht) {
    return admin || aUebersicht;
}

// updateTimer's interval for TimerInterval minutes; nothing when the timer stays off. A negative
// number of minutes is no interval, so it leaves the timer off too; intervals beyond what a timer
// holds (about 24 days) are cut to the longest it can wait.
inline std::optional<int> timerIntervalMilliseconds(int timerIntervalMinutes) {
    if (timerIntervalMinutes <= 0)
        return std::nullopt;
    const long long milliseconds = static_cast<long long>(timerIntervalMinutes) * 60000;
    return static_cast<int>(std::min<long long>(milliseconds, 0x7FFFFFFF));
}

} // namespace tavorin::header
