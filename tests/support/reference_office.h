/*
 * Builds a small fixed office as plain rows of table name, column names and values, and hands them
 * to the tool's writer in one call. The rows carry no ID of their own: other rows name employees
 * and status types by the position at which they were appended, counted from 1 in each table. The
 * order of the rows is therefore part of the data, and a row put in between shifts what later
 * numbers mean. All dates are constants, so each call yields the same office, and tests may append
 * further rows before writing it.
 */
#pragma once

// The reference office, made with the program's own writer: the employees, status types, watch
// list and messages that ../shared/fixtures/tavdata-reference holds (every password "abc"), so
// that tests of the program's behaviour need no Access-made file. Comparisons with files that
// Access made keep using the fixtures themselves.

#include "db/jet/value.h"
#include "tools/tavorin-db/office_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The moment the reference office was made; its dates lie around it.
inline jet::DateTime referenceMadeAt() {
    // The parts run from year to second. Some employees' dates are set against this moment: the
    // first one's status begins exactly then, the fourth's two hours earlier (1:37:38) and the
    // fifth's 45 minutes earlier (2:52:38).
    return jet::fromCivil({2026, 12, 30, 3, 37, 38});
}

// Message 2: a protocol of exactly 5,000 characters, longer than a data page holds.
inline std::u16string referenceProtocol() {
    std::u16string text = u"Protokoll der Abteilungsbesprechung\r\n\r\n";
    for (int line = 1; text.size() < 5000; ++line) {
        std::u16string digits;
        for (int n = line, i = 0; i < 3; ++i, n /= 10)
            digits.insert(digits.begin(), char16_t(u'0' + n % 10));
        text += digits + u": Bitte die Anwesenheitsliste für die Woche prüfen; Änderungen an "
                         u"Urlaub, Homeoffice und Außendienst bis Freitag eintragen.\r\n";
    }
    // Cuts the 31 characters too many, in the middle of the last line. The loop ends only at 5,000
    // or more, so this never pads the text with zero characters.
    text.resize(5000);
    return text;
}

// Appends status types, employees, watch list and messages in this order, so that rows come after
// those whose numbers they use. The lambdas turn literals into the types a Value holds.
inline std::vector<tool::OfficeRow> referenceOfficeRows() {
    using jet::Value;
    // A missing value, which is not the same as the empty text that some columns below hold on
    // purpose.
    const Value null = jet::Null{};
    const auto when = [](int y, int m, int d, int h, int mi, int s = 0) -> Value {
        return jet::fromCivil({y, m, d, h, mi, s});
    };
    // Needs a real pointer, since a std::u16string cannot be made from nullptr; columns that may
    // be missing go through optional() below.
    const auto text = [](const char16_t* t) -> Value { return std::u16string(t); };
    const auto number = [](std::int64_t n) -> Value { return n; };
    std::vector<tool::OfficeRow> rows;
    const auto status = [&](const char16_t* name, Value farbe, bool quick, Value farbebis,
                            bool days) {
        rows.push_back({u"Stati",
                        {{u"Bezeichnung", text(name)},
                         {u"Farbe", farbe},
                         {u"QuickLaunch", quick},
                         {u"Farbebis", farbebis},
                         {u"MDays", days}}});
    };
    // The calls give the status types the numbers 1 to 4, which the employees' status field uses:
    // 3, for example, is Urlaub. The fourth has empty texts, not nulls, as its colours.
    status(u"Anwesend", text(u"clLime"), true, text(u"clGreen"), false);
    status(u"Abwesend", text(u"clRed"), true, text(u"clMaroon"), false);
    status(u"Urlaub", text(u"$0000FFFF"), true, text(u"$000080FF"), true);
    status(u"Homeoffice", text(u""), false, text(u""), false);

    // Filled by position, so the order of the fields must match every entry of staff. Inserting a
    // field in the middle shifts the values after it, often without a compile error, as many
    // neighbours share a type.
    struct Employee {
        const char16_t *nachname, *vorname, *anrede, *abteilung, *position, *telefon, *email,
            *userId;
        std::int64_t status;
        // Held as Value so that until can be null, for a status without an end.
        Value since, until;
        bool admin, grVerw, maErf, aUebersicht, createMessage;
        std::int64_t winPosition;
        bool stayOnTop, autoHide;
        std::int64_t style, buttonWidth, statusWidth, separatorWidth, timerInterval, nameDisplay,
            myNameDisplay;
    };
    // The order sets the employee numbers: Admin is 1, Müller 2, Weiß 3, Öztürk 4, O'Brien 5 and
    // Großmann 6. The entries also bring in an apostrophe in a sign-in name, mixed case, and a
    // letter outside Latin-1 (the ş in Ayşe).
    const Employee staff[] = {
        {u"Admin", u"",     nullptr,  nullptr, nullptr,
         nullptr,  nullptr, u"admin", 1,       when(2026, 12, 30, 3, 37, 38),
         null,     true,    false,    false,   false,
         false,    5,       false,    false,   15,
         150,      5,       5,        1,       0,
         0},
        {u"Müller",
         u"Jürgen",
         u"Herr",
         u"Buchhaltung",
         u"Sachbearbeiter",
         u"0711 4711-12",
         u"j.mueller@example.de",
         u"JMueller",
         2,
         when(2026, 12, 29, 8, 5),
         null,
         false,
         false,
         true,
         false,
         false,
         5,
         false,
         false,
         15,
         150,
         5,
         5,
         1,
         0,
         0},
        {u"Weiß",
         u"Käthe",
         u"Frau",
         u"Vertrieb",
         u"Außendienst",
         u"0711 4711-20",
         u"k.weiss@example.de",
         u"KWeiss",
         3,
         when(2026, 12, 27, 16, 30),
         when(2027, 1, 10, 0, 0),
         false,
         true,
         false,
         false,
         true,
         3,
         true,
         false,
         15,
         120,
         5,
         5,
         1,
         1,
         0},
        {u"Öztürk",
         u"Ayşe",
         u"Frau",
         u"Personal",
         u"Leiterin Personal",
         u"0711 4711-31",
         u"a.oeztuerk@example.de",
         u"aOeztuerk",
         1,
         when(2026, 12, 30, 1, 37, 38),
         null,
         false,
         true,
         true,
         true,
         true,
         5,
         false,
         false,
         15,
         150,
         5,
         5,
         1,
         0,
         1},
        {u"O'Brien",
         u"Seán",
         u"Herr",
         u"IT",
         u"Systembetreuer",
         u"+49 711 4711-44",
         u"s.obrien@example.de",
         u"o'brien",
         4,
         when(2026, 12, 30, 2, 52, 38),
         when(2026, 12, 31, 12, 0),
         false,
         false,
         false,
         true,
         false,
         1,
         false,
         true,
         7,
         100,
         3,
         3,
         2,
         2,
         2},
        {u"Großmann",
         u"Björn",
         u"Herr",
         u"Geschäftsleitung",
         u"Geschäftsführer",
         u"0711 4711-0",
         u"b.grossmann@example.de",
         u"BGROSSMANN",
         1,
         when(2026, 12, 23, 9, 0),
         null,
         false,
         true,
         true,
         true,
         true,
         5,
         false,
         false,
         15,
         150,
         5,
         5,
         1,
         0,
         0},
    };
    // Calls text() only for a pointer that is set; nullptr becomes the null value instead of an
    // empty text.
    const auto optional = [&](const char16_t* t) { return t ? text(t) : null; };
    for (const Employee& e : staff)
        rows.push_back({u"Mitarbeiter",
                        {{u"Nachname", text(e.nachname)},
                         {u"Vorname", text(e.vorname)},
                         {u"Anrede", optional(e.anrede)},
                         {u"Abteilung", optional(e.abteilung)},
                         {u"Position", optional(e.position)},
                         {u"Telefon", optional(e.telefon)},
                         {u"EMail", optional(e.email)},
                         {u"Passwort", text(u"70F23276EF206F06EA6934F33028C3C7")},
                         {u"StatusDateTime", e.since},
                         {u"StatusBis", e.until},
                         {u"USERID", text(e.userId)},
                         {u"Status", number(e.status)},
                         {u"ADMIN", e.admin},
                         {u"GRVerw", e.grVerw},
                         {u"MAErf", e.maErf},
                         {u"AUebersicht", e.aUebersicht},
                         {u"CreateMessage", e.createMessage},
                         {u"WinPosition", number(e.winPosition)},
                         {u"StayOnTop", e.stayOnTop},
                         {u"AutoHide", e.autoHide},
                         {u"Style", number(e.style)},
                         {u"ButtonWidth", number(e.buttonWidth)},
                         {u"StatusWidth", number(e.statusWidth)},
                         {u"SeparatorWidth", number(e.separatorWidth)},
                         {u"TimerInterval", number(e.timerInterval)},
                         {u"NameDisplay", number(e.nameDisplay)},
                         {u"MyNameDisplay", number(e.myNameDisplay)}}});

    // Employee 1 watches all the others, which makes five rows. The bound 6 is the number of staff
    // entries and has to move with it.
    for (std::int64_t watched = 2; watched <= 6; ++watched)
        rows.push_back(
            {u"MAAnzeige",
             {{u"MAID", number(1)}, {u"AnzeigeMAID", number(watched)}, {u"GRPID", number(0)}}});

    // MAID 1 and ErstellerID 2 are employee numbers, Admin and Müller. The column gelesen is left
    // out here and in the next message; only the third one sets it.
    rows.push_back(
        {u"Nachrichten",
         {{u"MAID", number(1)},
          {u"Nachricht",
           text(u"Bitte meinen Urlaubsantrag für nächste Woche prüfen.\r\nDanke, Jürgen")},
          {u"ErstellerID", number(2)},
          {u"Erstellungsdatum", when(2026, 12, 28, 10, 15)}}});
    rows.push_back({u"Nachrichten",
                    {{u"MAID", number(1)},
                     {u"Nachricht", referenceProtocol()},
                     {u"ErstellerID", number(6)},
                     {u"Erstellungsdatum", when(2026, 12, 29, 17, 2)}}});
    rows.push_back(
        {u"Nachrichten",
         {{u"MAID", number(1)},
          {u"Nachricht", text(u"Grüße aus dem Außendienst – bin ab Montag wieder im Büro.")},
          {u"gelesen", when(2026, 12, 26, 8, 1)},
          {u"ErstellerID", number(3)},
          {u"Erstellungsdatum", when(2026, 12, 25, 14, 40)}}});
    return rows;
}

// Writes the reference office to `path` (which must not exist yet).
inline bool createReferenceOffice(const std::string& path) {
    // Reduces the writer's status to success or failure. The path goes on unchanged, so a server's
    // address works here as well as a file name.
    return tool::createOfficeWithRows(path, referenceMadeAt(), referenceOfficeRows()).isOk();
}

} // namespace testsupport
