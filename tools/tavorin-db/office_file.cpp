/*
 * Builds new office databases, either as a local file or inside a server database, and fills them
 * with their first rows. The public functions pair a list of table schemas with an OfficeFill, a
 * callback that inserts rows through a session. A location string goes through
 * createWithTablesAndFill, which separates server from file; an already open store goes straight
 * to fillNewOffice. Tables come before rows, and rows that others refer to come first, because the
 * IDs returned by the inserts are written into later rows. migrateOffice uses the same path but
 * takes both schemas and rows from an existing file.
 */
#include "tools/tavorin-db/office_file.h"

#include "auth/password_store.h"
#include "auth/stored_digest.h"
#include "db/absence_schema.h"
#include "db/jet/create.h"
#include "db/jet/database.h"
#include "db/jet/table_reader.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <utility>

namespace tool {

using jet::Status;
using jet::Value;

// The base list of tables. createOfficeWithRows uses it as it stands, while newOfficeTables
// appends further tables to it, so a change here reaches both kinds of office.
std::vector<jet::TableSchema> officeTables() {
    using jet::ColumnType;
    // Gives each table a primary key over ID, so every column list passed in has to contain an ID
    // column.
    auto table = [](std::u16string name, std::vector<jet::ColumnSchema> columns,
                    std::vector<std::u16string> idIndexes) {
        jet::TableSchema t;
        t.name = std::move(name);
        t.columns = std::move(columns);
        t.indexes.push_back(jet::primaryKey(u"PrimaryKey", {u"ID"}));
        // One single-column index per listed name, called like its column. serverTables later
        // looks for the one over USERID by its column, not by its index name.
        for (auto& column : idIndexes)
            t.indexes.push_back(jet::plainIndex(column, {column}));
        return t;
    };
    auto text = [](std::u16string n) { return jet::textColumn(std::move(n)); };
    auto number = [](std::u16string n) { return jet::longColumn(std::move(n)); };
    auto yesNo = [](std::u16string n) {
        return jet::columnOfType(std::move(n), ColumnType::Boolean);
    };
    auto date = [](std::u16string n) {
        return jet::columnOfType(std::move(n), ColumnType::DateTime);
    };
    auto memo = [](std::u16string n) { return jet::columnOfType(std::move(n), ColumnType::Memo); };
    return {
        table(u"Mitarbeiter",
              {jet::autoNumberColumn(u"ID"),
               text(u"Nachname"),
               text(u"Vorname"),
               text(u"Anrede"),
               text(u"Abteilung"),
               text(u"Position"),
               text(u"Telefon"),
               text(u"EMail"),
               text(u"Passwort"),
               date(u"StatusDateTime"),
               date(u"StatusBis"),
               text(u"USERID"),
               number(u"Status"),
               yesNo(u"ADMIN"),
               yesNo(u"GRVerw"),
               yesNo(u"MAErf"),
               yesNo(u"AUebersicht"),
               yesNo(u"CreateMessage"),
               number(u"WinPosition"),
               yesNo(u"StayOnTop"),
               yesNo(u"AutoHide"),
               number(u"Style"),
               number(u"ButtonWidth"),
               number(u"StatusWidth"),
               number(u"SeparatorWidth"),
               number(u"TimerInterval"),
               number(u"NameDisplay"),
               number(u"MyNameDisplay")},
              {u"USERID"}),
        table(u"Stati",
              {jet::autoNumberColumn(u"ID"), text(u"Bezeichnung"), text(u"Farbe"), text(u"Symbol"),
               yesNo(u"QuickLaunch"), text(u"Farbebis"), yesNo(u"MDays")},
              {}),
        table(u"MAAnzeige",
              {jet::autoNumberColumn(u"ID"), number(u"MAID"), number(u"AnzeigeMAID"),
               number(u"OrderID"), number(u"GRPID")},
              {u"MAID", u"AnzeigeMAID", u"OrderID", u"GRPID"}),
        table(u"Nachrichten",
              {jet::autoNumberColumn(u"ID"), number(u"MAID"), memo(u"Nachricht"), date(u"gelesen"),
               number(u"ErstellerID"), date(u"Erstellungsdatum")},
              {u"MAID", u"ErstellerID"}),
    };
}

// Local wall-clock time in whole seconds, not UTC; the result carries no time zone.
jet::DateTime localNow() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The two platform variants take their arguments in opposite order. Both write into the
    // caller's buffer instead of the static one that std::localtime shares between callers.
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    // std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes
    // January 2024. Day, hour, minute and second need no shift.
    return jet::fromCivil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                           local.tm_min, local.tm_sec});
}

namespace {

namespace store = tavorin::store;
using NamedValues = std::vector<std::pair<std::u16string, Value>>;

// Adds one row by column names; returns its new ID.
jet::Result<std::int64_t> addRow(store::Session& session, std::u16string_view table,
                                 const NamedValues& named) {
    return session.insert(table, named);
}

// The form kept in the Passwort column of Mitarbeiter. It is separate from the salted hash that
// administratorFill writes to the password table.
std::u16string digest(const std::u16string& password) {
    return tavorin::storedPasswordDigest(password);
}

// Has to run before any other insert into Stati: employees refer to these rows by number, 1 for
// Anwesend and 2 for Abwesend, which relies on the auto numbers of a fresh table counting up from
// 1.
Status addProtectedStatusTypes(store::Session& context) {
    JET_TRY(addRow(context, u"Stati",
                   {{u"Bezeichnung", std::u16string(u"Anwesend")},
                    {u"Farbe", std::u16string(u"clLime")},
                    {u"QuickLaunch", true},
                    {u"Farbebis", std::u16string(u"clGreen")},
                    {u"MDays", false}}));
    JET_TRY(addRow(context, u"Stati",
                   {{u"Bezeichnung", std::u16string(u"Abwesend")},
                    {u"Farbe", std::u16string(u"clRed")},
                    {u"QuickLaunch", true},
                    {u"Farbebis", std::u16string(u"clMaroon")},
                    {u"MDays", false}}));
    return Status::ok();
}

// Input for employeeRow. demoFill initialises it by position, so reordering the members would
// shift values silently: the tail "true, false, true, true, 1, 0.5" means admin, no maErf,
// aUebersicht, createMessage, status 1 for half an hour, and untilInDays keeps its -1.
struct Employee {
    std::u16string nachname, vorname, anrede, abteilung, position, telefon, email, userId;
    bool admin = false, maErf = false, aUebersicht = false, createMessage = false;
    // ID of a row in Stati; the default is the first one that addProtectedStatusTypes inserts.
    std::int64_t status = 1;
    double hoursAgo = 1;  // since when the status holds
    int untilInDays = -1; // StatusBis at the end of the day this many days ahead; -1: none
};

// 23:59 of the day `days` after `now`'s, with the seconds of `statusSince`: a "bis" date as the
// program writes it, tied to its status by the seconds (board::tiedUntil), so that a status
// another copy sets later does not inherit it.
jet::DateTime endOfDayAhead(jet::DateTime now, int days, jet::DateTime statusSince) {
    // A DateTime counts in days, so adding whole days keeps the time of day, which the next lines
    // overwrite. With now at 10:15 on 3 March, 7 days and a status set at second 42, the result is
    // 10 March, 23:59:42.
    jet::CivilTime t = jet::toCivil(jet::DateTime{now.days + days});
    t.hour = 23;
    t.minute = 59;
    // Only the seconds of statusSince matter here, not its date. demoFill uses this for the
    // planned holiday by passing a time of 59 seconds, which makes its last day end at 23:59:59.
    t.second = jet::toCivil(statusSince).second;
    return jet::fromCivil(t);
}

} // namespace

// The ten display columns of a new Mitarbeiter row. Together with the seventeen that employeeRow
// sets itself they cover every column except ID, which is numbered automatically; a column added
// to the table belongs in one of the two.
NamedValues newEmployeeSettings() {
    return {
        {u"WinPosition", std::int64_t{5}},
        {u"StayOnTop", false},
        {u"AutoHide", false},
        {u"Style", std::int64_t{15}},
        {u"ButtonWidth", std::int64_t{150}},
        {u"StatusWidth", std::int64_t{5}},
        {u"SeparatorWidth", std::int64_t{5}},
        {u"TimerInterval", std::int64_t{1}},
        {u"NameDisplay", std::int64_t{0}},
        {u"MyNameDisplay", std::int64_t{0}},
    };
}

namespace {

// Turns an Employee into column and value pairs for addRow. `now` is the reference for both dates,
// so a fill that passes the same `now` throughout gets rows that agree with each other.
NamedValues employeeRow(const Employee& e, const std::u16string& password, jet::DateTime now) {
    // Optional texts are stored as null when empty. Nachname, Vorname and USERID bypass this and
    // are written as they are, so the administrator made by administratorFill gets an empty
    // Vorname rather than a null one.
    auto text = [](const std::u16string& s) { return s.empty() ? Value{jet::Null{}} : Value{s}; };
    // Hours become a fraction of a day: 1.5 hours are 0.0625 days before now. StatusBis below
    // needs the same value for its seconds, hence the named constant.
    const jet::DateTime since{now.days - e.hoursAgo / 24.0};
    NamedValues row = {
        {u"Nachname", e.nachname},
        {u"Vorname", e.vorname},
        {u"Anrede", text(e.anrede)},
        {u"Abteilung", text(e.abteilung)},
        {u"Position", text(e.position)},
        {u"Telefon", text(e.telefon)},
        {u"EMail", text(e.email)},
        {u"Passwort", digest(password)},
        {u"StatusDateTime", since},
        {u"StatusBis",
         e.untilInDays < 0 ? Value{jet::Null{}} : Value{endOfDayAhead(now, e.untilInDays, since)}},
        {u"USERID", e.userId},
        {u"Status", e.status},
        {u"ADMIN", e.admin},
        {u"GRVerw", false},
        {u"MAErf", e.maErf},
        {u"AUebersicht", e.aUebersicht},
        {u"CreateMessage", e.createMessage},
    };
    // The returned vector lives until the loop ends, so its entries can be moved out instead of
    // copied.
    for (auto& setting : newEmployeeSettings())
        row.push_back(std::move(setting));
    return row;
}

// Creates the office with its tables and fills it in one transaction; a file that could not be
// completed does not stay behind, a server database keeps nothing of it.
Status createWithTablesAndFill(const std::string& location, jet::DateTime now,
                               const std::vector<jet::TableSchema>& tables,
                               const OfficeFill& fill) {
    // On a server, creating the tables and filling them share one write in fillNewOffice, so there
    // is nothing to clean up here after a failure.
    if (store::isServerLocation(location)) {
        JET_ASSIGN(auto server, store::open(location));
        return fillNewOffice(*server, now, tables, fill);
    }
    // A failure here returns at once and skips the removal below. Only a file that this call has
    // created itself is ever deleted, not one that stood in the way of creating it.
    JET_TRY(jet::createDatabase(location, now, tables));
    // The lambda catches the early returns of the macros in `status`, so that a failure to open or
    // to fill still reaches the clean-up. The database also goes out of scope at its end, before
    // the file is removed; Windows normally refuses to delete a file that is still open.
    Status status = [&]() -> Status {
        JET_ASSIGN(auto db, jet::Database::open(location, jet::OpenMode::ReadWrite));
        return store::jetStore(std::move(db))->write(fill, jet::kDefaultLockTimeout);
    }();
    if (!status) {
        // The overload with an error code does not throw, and its result is dropped on purpose:
        // the caller should learn why the fill failed, not that the removal failed too.
        std::error_code ignored;
        std::filesystem::remove(location, ignored);
    }
    return status;
}

} // namespace

// isOfficeTable compares against this list as well, so a table added here also becomes one that
// may not exist yet in a target database.
std::vector<jet::TableSchema> newOfficeTables() {
    // The original's four tables, the planned absences later versions add, and the password
    // store.
    std::vector<jet::TableSchema> tables = officeTables();
    tables.push_back(tavorin::absences::tableSchema());
    tables.push_back(tavorin::passwords::tableSchema());
    return tables;
}

// Adapts schemas for a server by making the sign-in name in Mitarbeiter unique. It works on its
// own copy of the list, so the caller's schemas stay unchanged. A table without a USERID column
// passes through untouched, which matters for schemas read from a file by migrateOffice.
std::vector<jet::TableSchema> serverTables(std::vector<jet::TableSchema> tables) {
    for (jet::TableSchema& table : tables) {
        if (!jet::equalsIgnoreCase(table.name, u"Mitarbeiter"))
            continue;
        const auto signInName = std::find_if(
            table.columns.begin(), table.columns.end(),
            [](const jet::ColumnSchema& c) { return jet::equalsIgnoreCase(c.name, u"USERID"); });
        if (signInName == table.columns.end())
            continue;
        bool unique = false;
        // Only an index over USERID alone counts, since uniqueness over several columns would
        // still allow the same name twice. For the tables of officeTables this finds the plain
        // USERID index and switches it to unique.
        for (jet::IndexSchema& index : table.indexes)
            if (index.columns.size() == 1 &&
                jet::equalsIgnoreCase(index.columns.front().column, signInName->name)) {
                index.unique = true;
                unique = true;
            }
        // Reached when the schema has no index over USERID alone. The new one takes the column's
        // name as the table spells it, which may differ from USERID in case. The iterator stays
        // valid because only the index list grows, not the columns.
        if (!unique) {
            jet::IndexSchema index = jet::plainIndex(signInName->name, {signInName->name});
            index.unique = true;
            table.indexes.push_back(std::move(index));
        }
    }
    return tables;
}

// Ignores case, so "mitarbeiter" is recognised too.
bool isOfficeTable(std::u16string_view name) {
    for (const jet::TableSchema& table : newOfficeTables())
        if (jet::equalsIgnoreCase(table.name, name))
            return true;
    return false;
}

// Makes the tables in an open server database and runs the fill, all in one write. The database
// may hold unrelated tables, but none with the name of an office table or of a table about to be
// made.
Status fillNewOffice(store::Store& target, jet::DateTime now,
                     const std::vector<jet::TableSchema>& tables, const OfficeFill& fill) {
    // For a file, jet::createDatabase makes the tables along with the file, so the file path in
    // createWithTablesAndFill does not come through here.
    if (target.kind() == store::Kind::JetFile)
        return Status::unsupported(target.location() +
                                   ": the tables of an office file are made with the file");
    return target.write(
        [&](store::Session& session) -> Status {
            // The names are checked before the first addTable, so a refusal has changed nothing.
            JET_ASSIGN(const std::vector<std::u16string> existing, session.tables());
            for (const std::u16string& name : existing) {
                // Both tests are needed. The first also refuses names that are not in `tables`,
                // such as the password table when only the four base tables are to be made; the
                // second covers additional tables that a migrated file brings along.
                const bool ours =
                    isOfficeTable(name) ||
                    std::any_of(tables.begin(), tables.end(), [&](const jet::TableSchema& t) {
                        return jet::equalsIgnoreCase(t.name, name);
                    });
                if (ours)
                    return Status::conflict(target.location() + " already holds the table " +
                                            jet::toUtf8(name) +
                                            "; an office is only made in a database without "
                                            "its tables");
            }
            // Every table exists before the fill starts, so the fill may insert into them in
            // whatever order its references require. The first failure ends the callback.
            for (const jet::TableSchema& table : serverTables(tables))
                JET_TRY(session.addTable(table, now));
            return fill(session);
        },
        jet::kDefaultLockTimeout);
}

namespace {

// Accepts a sign-in name of 1 to 255 UTF-16 units and any password that is not empty. A character
// outside the basic plane counts as two units.
Status checkAdministrator(const std::u16string& userId, const std::u16string& password) {
    if (userId.empty())
        return Status::badValue("the administrator needs a sign-in name");
    if (userId.size() > 255)
        return Status::badValue("the sign-in name is longer than 255 characters");
    // The sign-in refuses an empty password, so such an administrator could never sign in.
    if (password.empty())
        return Status::badValue("the administrator's password must not be empty");
    return Status::ok();
}

// Older program versions are allowed in a new office: the administrator's password goes into
// both places.
jet::Result<OfficeFill> administratorFill(const std::u16string& userId,
                                          const std::u16string& password, jet::DateTime now) {
    // Checking and hashing happen while the fill is being built, before a file or a transaction
    // exists, so bad input leaves no trace.
    JET_TRY(checkAdministrator(userId, password));
    JET_ASSIGN(const tavorin::PasswordHash hash, tavorin::hashPassword(password));
    // Captures by value: the fill runs after this function has returned, so it needs its own
    // copies of the name, the password and the hash.
    return OfficeFill([=](store::Session& context) -> Status {
        JET_TRY(addProtectedStatusTypes(context));
        Employee admin;
        admin.nachname = u"Administrator";
        admin.userId = userId;
        admin.admin = true;
        // The status begins exactly at `now`, not an hour earlier as the default would have it.
        admin.hoursAgo = 0;
        // The password row below refers to the employee through MAID, so this insert has to come
        // first and hand back its ID.
        JET_ASSIGN(std::int64_t id,
                   addRow(context, u"Mitarbeiter", employeeRow(admin, password, now)));
        JET_TRY(addRow(context, tavorin::passwords::kTableName,
                       {{u"MAID", id},
                        {u"Verfahren", hash.method},
                        {u"Salz", hash.salt},
                        {u"Wert", hash.value},
                        {u"Geaendert", now}}));
        return Status::ok();
    });
}

// The fill only refers to `rows`, which must therefore outlive it; both callers run it before they
// return. Rows are inserted in the order given, so the caller has to put rows that others refer to
// first, and the first failure stops the rest.
OfficeFill rowsFill(const std::vector<OfficeRow>& rows) {
    return [&rows](store::Session& session) -> Status {
        for (const OfficeRow& row : rows)
            JET_TRY(addRow(session, row.table, row.values));
        return Status::ok();
    };
}

// The demo office's rows; `accounts` receives who signs in how.
OfficeFill demoFill(jet::DateTime now, std::vector<DemoAccount>& accounts) {
    // Refers to the caller's list, which has to live until the fill has run. The staff below use
    // status numbers 1 to 5, which depend on the order of the five Stati inserts: Anwesend,
    // Abwesend, Urlaub, Homeoffice, Besprechung.
    return [now, &accounts](store::Session& context) -> Status {
        const std::u16string password = u"demo";
        // Status 3 spans several days and was set days ago; status 2 set yesterday no longer counts
        // today, so that colleague shows as present again.
        const std::vector<Employee> staff = {
            {u"Brandt", u"Helga", u"Frau", u"Geschäftsleitung", u"Geschäftsführerin",
             u"0711 4711-0", u"h.brandt@example.de", u"admin", true, false, true, true, 1, 0.5},
            {u"Müller", u"Jürgen", u"Herr", u"Buchhaltung", u"Sachbearbeiter", u"0711 4711-12",
             u"j.mueller@example.de", u"jmueller", false, true, false, true, 2, 1.5},
            {u"Weiß", u"Käthe", u"Frau", u"Vertrieb", u"Außendienst", u"0711 4711-20",
             u"k.weiss@example.de", u"kweiss", false, false, false, true, 3, 72, 7},
            {u"Öztürk", u"Ayşe", u"Frau", u"Personal", u"Leiterin Personal", u"0711 4711-31",
             u"a.oeztuerk@example.de", u"aoeztuerk", false, true, true, true, 1, 3},
            {u"Schröder", u"Lars", u"Herr", u"IT", u"Systembetreuer", u"0711 4711-44",
             u"l.schroeder@example.de", u"lschroeder", false, false, false, false, 4, 2},
            {u"Fischer", u"Anna", u"Frau", u"Vertrieb", u"Innendienst", u"0711 4711-21",
             u"a.fischer@example.de", u"afischer", false, false, false, true, 5, 0.25},
            {u"Becker", u"Tobias", u"Herr", u"Lager", u"Lagerleiter", u"0711 4711-50",
             u"t.becker@example.de", u"tbecker", false, false, false, false, 2, 30},
            {u"Hoffmann", u"Lena", u"Frau", u"Buchhaltung", u"Leiterin Buchhaltung",
             u"0711 4711-10", u"l.hoffmann@example.de", u"lhoffmann", false, true, false, true, 1,
             5},
            {u"Krüger", u"Stefan", u"Herr", u"IT", u"Entwickler", u"0711 4711-45",
             u"s.krueger@example.de", u"skrueger", false, false, false, false, 4, 1},
            {u"O'Connor", u"Seán", u"Herr", u"Vertrieb", u"Key Account", u"+49 711 4711-22",
             u"s.oconnor@example.de", u"soconnor", false, false, false, true, 2, 0.75},
        };
        // Starts from an empty list, so running the fill again would not report an account twice.
        accounts.clear();
        JET_TRY(addProtectedStatusTypes(context));
        // Becomes status 3, the number used by Käthe Weiß's row and by the planned holiday at the
        // end.
        JET_TRY(addRow(context, u"Stati",
                       {{u"Bezeichnung", std::u16string(u"Urlaub")},
                        {u"Farbe", std::u16string(u"$0000FFFF")},
                        {u"QuickLaunch", true},
                        {u"Farbebis", std::u16string(u"$000080FF")},
                        {u"MDays", true}}));
        JET_TRY(addRow(context, u"Stati",
                       {{u"Bezeichnung", std::u16string(u"Homeoffice")},
                        {u"Farbe", std::u16string(u"clAqua")},
                        {u"QuickLaunch", true},
                        {u"Farbebis", std::u16string(u"clTeal")},
                        {u"MDays", false}}));
        JET_TRY(addRow(context, u"Stati",
                       {{u"Bezeichnung", std::u16string(u"Besprechung")},
                        {u"Farbe", std::u16string(u"clNone")},
                        {u"QuickLaunch", false},
                        {u"Farbebis", std::u16string(u"clNone")},
                        {u"MDays", false}}));
        // Holds the new IDs in the order of `staff`. The watch list, the messages and the holiday
        // address people by position in it, so a colleague inserted in the middle would shift them
        // all; position 0 must remain the administrator.
        std::vector<std::int64_t> ids;
        for (const auto& e : staff) {
            JET_ASSIGN(std::int64_t id,
                       addRow(context, u"Mitarbeiter", employeeRow(e, password, now)));
            ids.push_back(id);
            // A description for display, not the stored rights. An administrator is not listed
            // with employee management as well: Helga Brandt gets "Administrator, Nachrichten",
            // Jürgen Müller "Mitarbeiterverwaltung, Nachrichten" and Tobias Becker an empty text.
            std::string rights;
            if (e.admin)
                rights = "Administrator";
            else if (e.maErf)
                rights = "Mitarbeiterverwaltung";
            if (e.createMessage)
                rights += std::string(rights.empty() ? "" : ", ") + "Nachrichten";
            accounts.push_back({jet::toUtf8(e.userId), jet::toUtf8(password),
                                jet::toUtf8(e.vorname + u" " + e.nachname), rights});
        }
        // Everybody watches a few colleagues; the administrator watches everyone.
        for (std::size_t who = 0; who < ids.size(); ++who) {
            for (std::size_t other = 0; other < ids.size(); ++other) {
                // Nobody watches themselves. Position 1 gets 2, 5 and 8, whose sums with 1 divide
                // by 3; position 3 gets 0, 6 and 9, while 3 itself would fit the sum and is
                // excluded by the last test.
                bool watched = who == 0 ? other != 0 : (other + who) % 3 == 0 && other != who;
                if (!watched)
                    continue;
                JET_TRY(addRow(context, u"MAAnzeige",
                               {{u"MAID", ids[who]},
                                {u"AnzeigeMAID", ids[other]},
                                {u"GRPID", std::int64_t{0}}}));
            }
        }
        // `to` and `from` are positions in `ids`, not employee IDs; the loop below translates
        // them.
        struct Message {
            std::size_t to, from;
            std::u16string text;
            double daysAgo;
            bool read;
        };
        const Message messages[] = {
            {0, 1, u"Bitte meinen Urlaubsantrag für nächste Woche prüfen.\r\nDanke, Jürgen", 1.2,
             false},
            {0, 7, u"Die Quartalszahlen liegen im Ordner Buchhaltung.", 0.3, false},
            {0, 2, u"Grüße aus dem Außendienst – bin ab Montag wieder im Büro.", 3, true},
            {1, 0, u"Besprechung morgen um 9:00 Uhr im großen Raum.", 0.1, false},
            {3, 5, u"Können wir die Schulung auf Donnerstag verschieben?", 2, true},
        };
        for (const auto& m : messages) {
            NamedValues row = {{u"MAID", ids[m.to]},
                               {u"Nachricht", m.text},
                               {u"ErstellerID", ids[m.from]},
                               {u"Erstellungsdatum", jet::DateTime{now.days - m.daysAgo}}};
            // A read message is marked 0.05 days, or 72 minutes, after it was written, which is
            // still in the past for messages two or three days old. For an unread one the column
            // is left out of the row.
            if (m.read)
                row.push_back({u"gelesen", jet::DateTime{now.days - m.daysAgo + 0.05}});
            JET_TRY(addRow(context, u"Nachrichten", row));
        }
        // Lars Schröder's holiday, planned ahead: the board shows it once it begins.
        JET_TRY(addRow(context, u"Abwesenheiten",
                       {{u"MAID", ids[4]},
                        {u"Status", std::int64_t{3}},
                        {u"Von", jet::DateTime{std::floor(now.days) + 3}},
                        {u"Bis", endOfDayAhead(now, 7, jet::DateTime{59.0 / 86400.0})},
                        {u"Bemerkung", std::u16string(u"Urlaub an der Ostsee")}}));
        return Status::ok();
    };
}

} // namespace

// The location may also name a server database. The fill is built first, so a rejected name or
// password ends the call before anything is created.
Status createOfficeFile(const std::string& location, const std::u16string& userId,
                        const std::u16string& password, jet::DateTime now) {
    JET_ASSIGN(OfficeFill fill, administratorFill(userId, password, now));
    return createWithTablesAndFill(location, now, newOfficeTables(), fill);
}

// The same office in a store that is already open. It must not be a file store, which
// fillNewOffice refuses.
Status createOffice(store::Store& target, const std::u16string& userId,
                    const std::u16string& password, jet::DateTime now) {
    JET_ASSIGN(OfficeFill fill, administratorFill(userId, password, now));
    return fillNewOffice(target, now, newOfficeTables(), fill);
}

// Makes only the four base tables and adds nothing of its own: no status types, no administrator
// and no password table. Whatever the office needs has to be among `rows`.
Status createOfficeWithRows(const std::string& location, jet::DateTime now,
                            const std::vector<OfficeRow>& rows) {
    return createWithTablesAndFill(location, now, officeTables(), rowsFill(rows));
}

Status createOfficeWithRows(store::Store& target, jet::DateTime now,
                            const std::vector<OfficeRow>& rows) {
    return fillNewOffice(target, now, officeTables(), rowsFill(rows));
}

// The accounts are filled in by reference while the rows are written and are returned only if
// everything succeeded.
jet::Result<std::vector<DemoAccount>> createDemoOffice(const std::string& location,
                                                       jet::DateTime now) {
    std::vector<DemoAccount> accounts;
    JET_TRY(createWithTablesAndFill(location, now, newOfficeTables(), demoFill(now, accounts)));
    return accounts;
}

jet::Result<std::vector<DemoAccount>> createDemoOffice(store::Store& target, jet::DateTime now) {
    std::vector<DemoAccount> accounts;
    JET_TRY(fillNewOffice(target, now, newOfficeTables(), demoFill(now, accounts)));
    return accounts;
}

// Copies every user table of the source, including ones that are no office tables, into a server
// database and returns the number of rows per table. The schemas come from the source itself, so
// its own columns are kept; fillNewOffice then makes the sign-in name unique.
jet::Result<std::vector<CopiedTable>> migrateOffice(jet::Database& source, store::Store& target,
                                                    jet::DateTime now) {
    std::vector<CopiedTable> copied;
    // The target's whole write is nested inside one read of the source, so the table definitions
    // and the rows are fetched under the same read.
    JET_TRY(source.read([&]() -> Status {
        JET_ASSIGN(const std::vector<std::u16string> names, source.userTables());
        // Keeps the definitions alive for the readers further down, which take them by reference.
        std::vector<std::shared_ptr<const jet::TableDef>> tables;
        std::vector<jet::TableSchema> schemas;
        for (const std::u16string& name : names) {
            JET_ASSIGN(auto table, source.table(name));
            schemas.push_back(jet::schemaOf(*table));
            tables.push_back(std::move(table));
        }
        return fillNewOffice(target, now, schemas, [&](store::Session& session) -> Status {
            copied.clear();
            for (const auto& table : tables) {
                CopiedTable counted{table->name, 0};
                jet::TableReader reader(source.pager(), *table);
                // start comes before the first next, and values is only asked for after next has
                // reported a row. An empty table ends the loop at once and is listed with 0 rows.
                JET_TRY(reader.start());
                while (true) {
                    JET_ASSIGN(const bool more, reader.next());
                    if (!more)
                        break;
                    JET_ASSIGN(std::vector<Value> values, reader.values());
                    NamedValues row;
                    row.reserve(values.size());
                    // Values arrive in the order of the table's columns and are paired with their
                    // names by position. ID is passed along like the other columns, because
                    // references such as MAID depend on the old numbers.
                    for (std::size_t i = 0; i < values.size(); ++i)
                        row.emplace_back(table->columns[i].name, std::move(values[i]));
                    // Keeps the kind of the original failure, so callers can still tell the cases
                    // apart, and adds the place: after 41 copied rows the message names row 42.
                    if (Status added = session.insert(table->name, row).status(); !added)
                        return Status(added.kind(), "stopped at row " +
                                                        std::to_string(counted.rows + 1) +
                                                        " of table " + jet::toUtf8(table->name) +
                                                        ", nothing is copied: " + added.message());
                    ++counted.rows;
                }
                // Numbers the file gave to rows deleted since stay given: rows elsewhere may
                // still name them (a watch list, a message), and must not meet a new row.
                JET_TRY(session.continueAutoNumbersAfter(table->name, table->lastAutoNumber));
                copied.push_back(std::move(counted));
            }
            return Status::ok();
        });
    }));
    return copied;
}

} // namespace tool
