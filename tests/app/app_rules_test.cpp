// Rules of the application shell without a screen: header arithmetic and texts, rights, the
// timer, the sign-in check and statement, the status catalogue, the database location.

#include "app/change_notices.h"
#include "app/database_location.h"
#include "app/header_bar.h"
#include "app/status_catalogue.h"
#include "app/window_placement.h"
#include "auth/sign_in_dialog.h"
#include "board/board_rules.h"
#include "core/runtime_state.h"
#include "db/database_error.h"
#include "tests/app/app_test_support.h"
#include "tests/support/fake_settings.h"
#include "ui/task_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <vector>

// gtest prints values it compares; QString lives in the global namespace.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

using namespace tavorin;

namespace {

#define REQUIRE_REFERENCE(office)                                                                  \
    if (!(office).copyReference()) {                                                               \
        if (apptest::fixturesRequired())                                                           \
            FAIL() << "fixture missing: tavdata-reference/Tavdata.mdb";                            \
        GTEST_SKIP() << "fixtures skipped: tavdata-reference/Tavdata.mdb not found";               \
    }

TEST(HeaderGeometry, DefaultsPlaceThePanelsAndTheBadge) {
    const header::Geometry g = header::headerGeometry(150, 5, 5);
    EXPECT_EQ(g.MyStatus, (header::Rect{35, 2, 5, 20})); // spans 35 to 40
    EXPECT_EQ(g.MyNameButt, (header::Rect{43, 2, 105, 20}));
    EXPECT_EQ(g.statusMenuButton, g.MyNameButt);
    EXPECT_EQ(g.unreadIndicator, (header::Rect{152, 4, 16, 16}));
}

TEST(HeaderGeometry, FollowsTheWidthsAndNeverGoesNegative) {
    const struct {
        int button, status, separator;
        header::Rect name;
        int badgeLeft;
    } cases[] = {
        {120, 5, 5, {43, 2, 75, 20}, 122},
        {100, 3, 3, {39, 2, 59, 20}, 98},
        {45, 5, 5, {43, 2, 0, 20}, 47}, // exactly no room for the name
        {30, 5, 5, {43, 2, 0, 20}, 32}, // less than none: clamped
    };
    for (const auto& c : cases) {
        const header::Geometry g = header::headerGeometry(c.button, c.status, c.separator);
        EXPECT_EQ(g.MyNameButt, c.name) << c.button;
        EXPECT_EQ(g.unreadIndicator.left, c.badgeLeft) << c.button;
        EXPECT_EQ(g.MyStatus.width, c.status);
    }
    EXPECT_EQ(header::headerGeometry(150, -4, 5).MyStatus.width, 0);
}

TEST(WindowPlacement, ACornerOnNoScreenGoesBackToTheDefault) {
    const QList<QRect> screens{QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
    const struct {
        int left, top;
        QPoint corner;
    } cases[] = {
        {500, 300, {500, 300}},   {0, 0, {0, 0}},
        {1279, 799, {1279, 799}}, {2000, 900, {2000, 900}}, // on the second screen only
        {-1, 10, {10, 10}},       {1200, 1000, {10, 10}},   // below the first screen
        {40000, 40000, {10, 10}},
    };
    for (const auto& c : cases) {
        const placement::RestoredPlace place =
            placement::restoredPlace(c.left, c.top, 300, std::nullopt, screens);
        EXPECT_EQ(place.corner, c.corner) << c.left << "/" << c.top;
        EXPECT_EQ(place.width, 300);
        EXPECT_EQ(place.height, std::nullopt);
    }
    EXPECT_EQ(placement::restoredPlace(10, 10, {}, {}, {}).corner, QPoint(10, 10));
}

TEST(WindowPlacement, TheClientLeavesRoomForTheFrame) {
    const QMargins openbox(1, 20, 1, 5);
    const placement::RestoredPlace stored{{500, 300}, 420, 310};
    EXPECT_EQ(placement::clientRectFor(stored, {204, 228}, openbox), QRect(501, 320, 418, 285));
    EXPECT_EQ(placement::outerRect(QRect(501, 320, 418, 285), openbox), QRect(500, 300, 420, 310));
    EXPECT_EQ(placement::clientRectFor(stored, {204, 228}, {}), QRect(500, 300, 420, 310));
    // Without stored sizes the client keeps its own.
    const placement::RestoredPlace fresh{{10, 10}, std::nullopt, std::nullopt};
    EXPECT_EQ(placement::clientRectFor(fresh, {204, 228}, openbox), QRect(11, 30, 204, 228));
    // A stored size smaller than the frame leaves an empty client, never a negative one.
    const placement::RestoredPlace tiny{{10, 10}, 1, 3};
    EXPECT_EQ(placement::clientRectFor(tiny, {204, 228}, openbox).size(), QSize(0, 0));
}

TEST(OwnNameCaption, ByMyNameDisplay) {
    const QString n = QStringLiteral("O'Brien"), v = QStringLiteral("Seán"),
                  s = QStringLiteral("Urlaub");
    EXPECT_EQ(header::ownNameCaption(0, n, v, s), QStringLiteral("<b>O'Brien, Seán</b>"));
    EXPECT_EQ(header::ownNameCaption(1, n, v, s), QStringLiteral("<b>SeánO'Brien</b>"));
    EXPECT_EQ(header::ownNameCaption(2, n, v, s), QStringLiteral("<b>O'Brien</b>"));
    EXPECT_EQ(header::ownNameCaption(3, n, v, s), QStringLiteral("<b>Urlaub</b>"));
    // Mode 3 with the blank entry 0.
    EXPECT_EQ(header::ownNameCaption(3, n, v, QString()), QStringLiteral("<b></b>"));
    EXPECT_EQ(header::ownNameCaption(4, n, v, s), std::nullopt);
    EXPECT_EQ(header::ownNameCaption(-1, n, v, s), std::nullopt);
}

TEST(MenuRights, ByTheFourColumns) {
    const struct {
        bool admin, maErf, createMessage;
        header::MenuRights expected;
    } cases[] = {
        {false, false, false, {false, false, false, false, false}},
        {false, false, true, {false, false, false, false, true}},
        {false, true, false, {true, false, false, true, false}},
        {true,
         false,
         false,
         {true, true, true, true, true}}, // administrator writes messages anyway
        {true, true, true, {true, true, true, true, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(header::menuRights(c.admin, c.maErf, c.createMessage), c.expected)
            << c.admin << c.maErf << c.createMessage;
}

TEST(MenuRights, OverviewForAdministratorsAndTheFrontDesk) {
    EXPECT_FALSE(header::overviewRight(false, false));
    EXPECT_TRUE(header::overviewRight(false, true));
    EXPECT_TRUE(header::overviewRight(true, false));
    EXPECT_TRUE(header::overviewRight(true, true));
}

TEST(TimerInterval, MinutesToMilliseconds) {
    EXPECT_EQ(header::timerIntervalMilliseconds(0), std::nullopt);
    EXPECT_EQ(header::timerIntervalMilliseconds(5), 300000);
    EXPECT_EQ(header::timerIntervalMilliseconds(1), 60000);
    EXPECT_EQ(header::timerIntervalMilliseconds(-3), std::nullopt);
    EXPECT_EQ(header::timerIntervalMilliseconds(100000), 0x7FFFFFFF);
}

TEST(SignInStatement, QuotesTheNameAsALiteral) {
    EXPECT_EQ(signInStatement(QStringLiteral("admin")),
              QStringLiteral("Select * From Mitarbeiter where userid='admin'"));
    EXPECT_EQ(signInStatement(QStringLiteral("o'brien")),
              QStringLiteral("Select * From Mitarbeiter where userid='o''brien'"));
    EXPECT_EQ(signInStatement(QStringLiteral("x' or '1'='1")),
              QStringLiteral("Select * From Mitarbeiter where userid='x'' or ''1''=''1'"));
}

TEST(SignInCheck, MessagesInTheirOrderAndTheRowLeftCurrent) {
    apptest::OfficeFolder office;
    REQUIRE_REFERENCE(office);
    db::DataModule dm(office.folder());
    dm.openConnection();
    const QString noName = QStringLiteral("Es wurde kein Benutzername eingegeben!");
    const QString noPassword = QStringLiteral("Es wurde kein Passwort eingegeben!");
    const QString wrong = QStringLiteral("Anmeldename oder Passwort ist falsch!");
    const struct {
        const char* user;
        const char* password;
        std::optional<QString> message;
        int id; // the row left current after a successful check
    } cases[] = {
        {"", "", noName, 0},
        {"", "abc", noName, 0},
        {"admin", "", noPassword, 0},
        {"nobody", "abc", wrong, 0},
        {"admin", "xbc", wrong, 0},
        {"admin", "ABC", wrong, 0}, // the password keeps its letter case
        {"admin", "abc", std::nullopt, 1},
        {"ADMIN", "abc", std::nullopt, 1}, // the name does not
        {"jmueller", "abc", std::nullopt, 2},
        {"o'brien", "abc", std::nullopt, 5},
        {"o'brien' or ''='", "abc", wrong, 0},
    };
    for (const auto& c : cases) {
        const std::optional<QString> message = checkSignIn(
            *dm.qry_MAAbfrage, QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        EXPECT_EQ(message, c.message) << c.user << " / " << c.password;
        if (!c.message) {
            ASSERT_TRUE(dm.qry_MAAbfrage->active());
            EXPECT_EQ(dm.qry_MAAbfrage->recNo(), 1);
            EXPECT_EQ(dm.qry_MAAbfrage->fieldByName(QStringLiteral("ID")).asInteger(), c.id);
        }
    }
}

TEST(SignInCheck, AnEmptyStoredPasswordNeverSignsIn) {
    apptest::OfficeFolder office;
    REQUIRE_REFERENCE(office);
    office.setColumns(QStringLiteral("Mitarbeiter"), 2, {{QStringLiteral("Passwort"), QString()}});
    db::DataModule dm(office.folder());
    dm.openConnection();
    EXPECT_EQ(checkSignIn(*dm.qry_MAAbfrage, QStringLiteral("jmueller"), QStringLiteral("x")),
              QStringLiteral("Anmeldename oder Passwort ist falsch!"));
}

TEST(StatusCatalogue, LoadsTheRowsInIdOrderWithTheirColours) {
    apptest::OfficeFolder office;
    REQUIRE_REFERENCE(office);
    db::DataModule dm(office.folder());
    dm.openConnection();
    RuntimeState state;
    std::vector<int> seen;
    loadStatusCatalogue(*dm.tbl_Stati, state, [&](int k) { seen.push_back(k); });
    ASSERT_EQ(state.StatusCount(), 4);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(state.entry(0).ID, 0);
    EXPECT_TRUE(state.entry(0).Bezeichnung.isEmpty());
    EXPECT_EQ(state.entry(1).Bezeichnung, QStringLiteral("Anwesend"));
    EXPECT_EQ(state.entry(1).Farbe, 0x00FF00u);    // clLime
    EXPECT_EQ(state.entry(1).Farbebis, 0x008000u); // clGreen
    EXPECT_EQ(state.entry(3).Farbe, 0x0000FFFFu);
    EXPECT_TRUE(state.entry(3).MDays);
    // Homeoffice has no colours of its own; its empty colour texts are not read.
    EXPECT_FALSE(state.entry(4).QuickLaunch);
    EXPECT_EQ(state.entry(4).Farbe, 0u);
    EXPECT_EQ(board::statusIndexOf(state.catalogue, 3, 0), 3);
    EXPECT_EQ(board::statusIndexOf(state.catalogue, 0, 0), 0);
    EXPECT_EQ(board::statusIndexOf(state.catalogue, 99, 0), 0);
}

TEST(StatusCatalogue, MoreThanFiftyRowsAllGetTheirEntry) {
    apptest::OfficeFolder office;
    REQUIRE_REFERENCE(office);
    office.addStatusTypes(56);
    db::DataModule dm(office.folder());
    dm.openConnection();
    RuntimeState state;
    loadStatusCatalogue(*dm.tbl_Stati, state, {});
    ASSERT_EQ(state.StatusCount(), 60);
    EXPECT_EQ(state.entry(60).Bezeichnung, QStringLiteral("Status 56"));
}

TEST(StatusCatalogue, AnEmptyTableGivesAnEmptyCatalogue) {
    apptest::OfficeFolder office;
    REQUIRE_REFERENCE(office);
    office.removeAllStatusTypes();
    db::DataModule dm(office.folder());
    dm.openConnection();
    RuntimeState state;
    int entries = 0;
    loadStatusCatalogue(*dm.tbl_Stati, state, [&](int) { ++entries; });
    EXPECT_EQ(state.StatusCount(), 0);
    EXPECT_EQ(entries, 0);
    EXPECT_TRUE(state.entry(1).Bezeichnung.isEmpty());
}

TEST(StatusCatalogue, AnUnreadableColourTextCostsOnlyThatRowItsColours) {
    apptest::OfficeFolder office;
    REQUIRE_REFERENCE(office);
    office.setColumns(QStringLiteral("Stati"), 2,
                      {{QStringLiteral("Farbe"), QStringLiteral("Blau")}});
    office.setColumns(QStringLiteral("Stati"), 3,
                      {{QStringLiteral("Farbebis"), QStringLiteral("Orange")}});
    db::DataModule dm(office.folder());
    dm.openConnection();
    RuntimeState state;
    int entries = 0;
    const std::optional<QString> error =
        loadStatusCatalogue(*dm.tbl_Stati, state, [&](int) { ++entries; });
    // The first unreadable text is the one reported, once for the whole load.
    EXPECT_EQ(error, QStringLiteral("'Blau' ist kein gültiger Integerwert"));
    ASSERT_EQ(state.StatusCount(), 4);
    EXPECT_EQ(entries, 4);
    for (int k : {2, 3}) {
        EXPECT_FALSE(state.entry(k).QuickLaunch) << k; // drawn in the header bar's colours
        EXPECT_EQ(state.entry(k).Farbe, 0u) << k;
        EXPECT_EQ(state.entry(k).Farbebis, 0u) << k;
    }
    EXPECT_EQ(state.entry(3).Bezeichnung, QStringLiteral("Urlaub"));
    EXPECT_TRUE(state.entry(3).MDays);
    EXPECT_TRUE(state.entry(1).QuickLaunch);
    EXPECT_EQ(state.entry(1).Farbe, 0x00FF00u);
    const board::StatusColours header{0x123456u, 0x654321u};
    EXPECT_EQ(board::statusColours(state.statusCatalogue(), 3, header), header);

    office.setColumns(QStringLiteral("Stati"), 2,
                      {{QStringLiteral("Farbe"), QStringLiteral("clRed")}});
    office.setColumns(QStringLiteral("Stati"), 3,
                      {{QStringLiteral("Farbebis"), QStringLiteral("clRed")}});
    EXPECT_EQ(loadStatusCatalogue(*dm.tbl_Stati, state, {}), std::nullopt);
}

class DatabaseLocation : public testing::Test {
protected:
    void SetUp() override {
        ui::TaskDialog::setTestMode(true);
        ui::TaskDialog::resetForTesting();
        DatabaseFileDialog::setTestMode(true);
        DatabaseFileDialog::resetForTesting();
        DatabaseLocationDialog::setTestMode(true);
        DatabaseLocationDialog::resetForTesting();
        state.ProgramFolder = QStringLiteral("/opt/tavorin/");
        QFile file(dir.filePath(QStringLiteral("Tavdata.mdb")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        chosenFile = file.fileName();
        chosenFolder = QDir::toNativeSeparators(dir.path()) + QDir::separator();
    }
    void TearDown() override {
        ui::TaskDialog::resetForTesting();
        DatabaseFileDialog::resetForTesting();
    }
    QStringList titles() const {
        QStringList result;
        for (const auto& shown : ui::TaskDialog::shownForTesting())
            result << shown.title;
        return result;
    }

    QTemporaryDir dir;
    QString chosenFile;
    QString chosenFolder;
    RuntimeState state;
    platform::FakeSettingsStore settings;
};

TEST_F(DatabaseLocation, AnExistingFileAsksNothing) {
    state.DBPath = chosenFolder;
    checkDatabaseAtStartup(state, settings, nullptr);
    EXPECT_TRUE(ui::TaskDialog::shownForTesting().isEmpty());
    EXPECT_TRUE(DatabaseFileDialog::startFoldersForTesting().isEmpty());
}

TEST_F(DatabaseLocation, AMissingFileIsAskedForAndStored) {
    for (const QString& dbPath :
         {QString(), QStringLiteral("/no/such/folder/"), QDir::toNativeSeparators(dir.path())}) {
        ui::TaskDialog::resetForTesting();
        DatabaseFileDialog::resetForTesting();
        state.DBPath = dbPath; // the last one lacks its separator
        DatabaseFileDialog::queueAnswerForTesting(chosenFile);
        checkDatabaseAtStartup(state, settings, nullptr);
        ASSERT_EQ(ui::TaskDialog::shownForTesting().size(), 1) << dbPath.toStdString();
        const auto shown = ui::TaskDialog::shownForTesting().first();
        EXPECT_EQ(shown.title, QStringLiteral("Datenbankfehler:"));
        EXPECT_EQ(shown.text, QStringLiteral("Datenbankpfad stimmt nicht!\r\nBitte Datenbank "
                                             "auswählen.\r\n(Datenbankpfad ist nur als "
                                             "Administrator änderbar!)"));
        EXPECT_EQ(shown.icon, ui::TaskDialog::Icon::Error);
        EXPECT_EQ(DatabaseFileDialog::startFoldersForTesting(),
                  QList<QString>{QStringLiteral("/opt/tavorin/")});
        EXPECT_EQ(state.DBPath, chosenFolder);
        EXPECT_EQ(settings.databaseFolder, chosenFolder);
    }
}

TEST_F(DatabaseLocation, ARefusedWriteIsToldAndTheFolderUsedAnyway) {
    settings.databaseFolderRefusal = QStringLiteral("read-only");
    DatabaseFileDialog::queueAnswerForTesting(chosenFile);
    checkDatabaseAtStartup(state, settings, nullptr);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Datenbankfehler:"),
                                     QStringLiteral("Berechtigungsfehler:")}));
    EXPECT_EQ(ui::TaskDialog::lastShown()->text,
              QStringLiteral("Sie haben leider keine Berechtigungen diese Änderung "
                             "durchzuführen!\r\nBitte wenden Sie sich an Ihren "
                             "Systemadministrator"));
    EXPECT_EQ(state.DBPath, chosenFolder);
    EXPECT_TRUE(settings.databaseFolder.isEmpty());
}

TEST_F(DatabaseLocation, ACancelledChoiceKeepsTheFolder) {
    state.DBPath = QStringLiteral("/no/such/folder/");
    checkDatabaseAtStartup(state, settings, nullptr);
    EXPECT_EQ(state.DBPath, QStringLiteral("/no/such/folder/"));
    EXPECT_EQ(settings.databaseFolderWrites, 0);
}

TEST_F(DatabaseLocation, TheMenuTellsBeforeAndAfterAChoice) {
    state.DBPath = QStringLiteral("/srv/old/");
    DatabaseFileDialog::queueAnswerForTesting(chosenFile);
    chooseDatabaseFolder(state, settings, nullptr);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Datenbankfehler:"), QStringLiteral("Info:")}));
    EXPECT_EQ(ui::TaskDialog::shownForTesting().first().text,
              QStringLiteral("Änderungen werden nur unter Ausführung von "
                             "Windows-Administrationsrechten durchgeführt!"));
    EXPECT_EQ(ui::TaskDialog::shownForTesting().first().icon, ui::TaskDialog::Icon::Information);
    EXPECT_EQ(ui::TaskDialog::lastShown()->text,
              QStringLiteral("Das Programm muss neu gestartet werden, damit die Änderungen "
                             "wirksam werden!"));
    EXPECT_EQ(DatabaseFileDialog::startFoldersForTesting(),
              QList<QString>{QStringLiteral("/srv/old/")});
    EXPECT_EQ(settings.databaseFolder, chosenFolder);
}

TEST_F(DatabaseLocation, TheMenuAfterARefusedWriteStillAsksForTheRestart) {
    settings.databaseFolderRefusal = QStringLiteral("read-only");
    DatabaseFileDialog::queueAnswerForTesting(chosenFile);
    chooseDatabaseFolder(state, settings, nullptr);
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("Datenbankfehler:"),
                           QStringLiteral("Berechtigungsfehler:"), QStringLiteral("Info:")}));
}

TEST_F(DatabaseLocation, TheMenuCancelledShowsNoRestartNotice) {
    state.DBPath = QStringLiteral("/srv/old/");
    chooseDatabaseFolder(state, settings, nullptr);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Datenbankfehler:")});
    EXPECT_EQ(state.DBPath, QStringLiteral("/srv/old/"));
    EXPECT_EQ(settings.databaseFolderWrites, 0);
}

TEST_F(DatabaseLocation, AServerIsStoredAsItsUriAndAskedForNoFile) {
    state.DBPath = chosenFolder;
    const QString uri = QStringLiteral("postgresql://db.buero.local:5433/tavorin?user=tavorin");
    DatabaseLocationDialog::queueAnswerForTesting(uri);
    chooseDatabaseFolder(state, settings, nullptr);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Datenbankfehler:"), QStringLiteral("Info:")}));
    EXPECT_TRUE(DatabaseFileDialog::startFoldersForTesting().isEmpty());
    EXPECT_EQ(state.DBPath, uri);
    EXPECT_EQ(settings.databaseFolder, uri);

    // At the next start the server is not looked for as a file; choosing the file again starts
    // the file dialog in the program's folder.
    ui::TaskDialog::resetForTesting();
    checkDatabaseAtStartup(state, settings, nullptr);
    EXPECT_TRUE(ui::TaskDialog::shownForTesting().isEmpty());
    DatabaseFileDialog::queueAnswerForTesting(chosenFile);
    chooseDatabaseFolder(state, settings, nullptr);
    EXPECT_EQ(DatabaseFileDialog::startFoldersForTesting(),
              QList<QString>{QStringLiteral("/opt/tavorin/")});
    EXPECT_EQ(settings.databaseFolder, chosenFolder);
}

TEST(ServerLocation, OnlyAServerAndADatabaseWithoutPasswordAreTaken) {
    struct Case {
        const char* uri;
        const char* problemStart; // empty: accepted
    };
    const Case cases[] = {
        {"postgresql://server/tavorin", ""},
        {"postgres://10.0.0.5:5433/tavorin?user=buero&sslmode=require", ""},
        {"mysql://server/tavorin", "Die Adresse beginnt nicht mit postgresql://."},
        {"postgresql:///tavorin", "Die Adresse nennt keinen Server."},
        {"postgresql://server", "Die Adresse nennt keine Datenbank."},
        {"postgresql://buero:geheim@server/tavorin", "Die Adresse enthält ein Passwort."},
        {"postgresql://server/tavorin?password=geheim", "Die Adresse enthält ein Passwort."},
    };
    for (const Case& c : cases) {
        const QString problem = serverLocationProblem(QString::fromUtf8(c.uri));
        if (*c.problemStart == 0)
            EXPECT_TRUE(problem.isEmpty()) << c.uri << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.startsWith(QString::fromUtf8(c.problemStart)))
                << c.uri << ": " << problem.toStdString();
    }
}

// The pacing of the refreshes that other programs' change notices ask for: one step after
// another at the given time, with what each answers (a wait, no wait, or whether one is due).
TEST(ChangeNoticePacing, NoticesBecomeOneRefreshPerGapAndNeverOneInsideAnother) {
    using notices::RefreshPacing;
    using Millis = RefreshPacing::Millis;
    enum class Step { Notice, Start, End };
    struct Expect {
        Step step;
        int at;
        std::optional<int> wait; // what noticed() or ended() answers
        bool dueAfter;
    };
    const struct {
        const char* name;
        std::vector<Expect> steps;
    } cases[] = {
        {"the first notice refreshes at once",
         {{Step::Notice, 1000, 0, true},
          {Step::Start, 1000, {}, false},
          {Step::End, 1010, {}, false}}},
        {"a notice soon after a refresh waits for the rest of the gap",
         {{Step::Start, 1000, {}, false},
          {Step::End, 1030, {}, false},
          {Step::Notice, 1050, 150, true},
          {Step::Notice, 1060, {}, true}, // one is waiting already
          {Step::Start, 1200, {}, false},
          {Step::End, 1210, {}, false}}},
        {"a notice long after the last refresh needs no wait",
         {{Step::Start, 1000, {}, false},
          {Step::End, 1010, {}, false},
          {Step::Notice, 5000, 0, true}}},
        {"a notice during a refresh runs another one after it, not inside",
         {{Step::Start, 1000, {}, false},
          {Step::Notice, 1010, {}, false},
          {Step::Notice, 1020, {}, false},
          {Step::End, 1100, 100, true},
          {Step::Start, 1200, {}, false},
          {Step::End, 1250, {}, false}}},
        {"a slow refresh: the next one follows at once",
         {{Step::Start, 1000, {}, false},
          {Step::Notice, 1010, {}, false},
          {Step::End, 1500, 0, true}}},
        {"the timer's tick answers the notice that waits",
         {{Step::Start, 1000, {}, false},
          {Step::End, 1010, {}, false},
          {Step::Notice, 1100, 100, true},
          {Step::Start, 1150, {}, false},
          {Step::End, 1160, {}, false}}},
        {"a tick inside a tick: the notice between them is answered by the inner one",
         {{Step::Start, 1000, {}, false},
          {Step::Notice, 1010, {}, false},
          {Step::Start, 1020, {}, false},
          {Step::End, 1030, {}, false},
          {Step::End, 1040, {}, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefreshPacing pacing;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Expect& e = c.steps[i];
            const Millis at{e.at};
            std::optional<Millis> wait;
            switch (e.step) {
            case Step::Notice:
                wait = pacing.noticed(at);
                break;
            case Step::Start:
                pacing.started(at);
                break;
            case Step::End:
                wait = pacing.ended(at);
                break;
            }
            EXPECT_EQ(wait, e.wait ? std::optional(Millis{*e.wait}) : std::nullopt);
            EXPECT_EQ(pacing.due(), e.dueAfter);
        }
        EXPECT_FALSE(pacing.running());
    }
}

// On Windows QFile::link makes a shell shortcut, a file of its own that the file system does not
// follow; only symbolic links are links there too, and making them needs a privilege.
#ifndef Q_OS_WIN
TEST(DatabaseFile, ALinkCountsWhenItsTargetExists) {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    EXPECT_FALSE(databaseFileExists(folder));
    QFile target(dir.filePath(QStringLiteral("real.mdb")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    ASSERT_TRUE(QFile::link(target.fileName(), dir.filePath(QStringLiteral("Tavdata.mdb"))));
    EXPECT_TRUE(databaseFileExists(folder));
    ASSERT_TRUE(QFile::remove(target.fileName()));
    EXPECT_FALSE(databaseFileExists(folder));
}
#endif

} // namespace
