// Benchmarks of the team board as the program runs it: a board of 500 watched colleagues in an
// office of 2 000 employees (built once, cached under /tmp), in a stand-in main window on the
// offscreen platform.
//   - Build: buildBoard (the watch-list query, one query of the watched employees, 1 000 panels);
//   - Refresh: refreshBoard with nothing changed and with ten colleagues changed by another
//     program (a second data module on the same file) before each refresh;
//   - Query: the statements alone through the data module, for the pages a refresh would read
//     by a full scan and what any read costs before its first row.
// Every operation reports the pages it read and the board buttons it redrew; the build also the
// pages of the two tables it reads, which bound what it should read.
//
// Two boards: "spread" watches every fourth employee of the file (every data page of Mitarbeiter
// holds some of them), "block" watches 500 employees stored one after the other.
//
//   board_bench [benchmark flags] [--rebuild_board_file] | --board_file_path

#include "auth/password_digest.h"
#include "board/team_board.h"
#include "core/app_context.h"
#include "core/runtime_state.h"
#include "db/colour_text.h"
#include "db/data_module.h"
#include "db/database_error.h"
#include "db/dataset.h"
#include "db/jet/database.h"
#include "db/jet/format.h"
#include "db/jet/table_reader.h"
#include "db/jet/table_writer.h"
#include "db/query/statement_executor.h"
#include "tests/support/fake_clock.h"
#include "tools/tavorin-db/office_file.h"
#include "ui/panel_styler.h"
#include "ui/styled_panel.h"

#include "bench/summary.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using jet::Status;

// Bump when the content of the board file changes, so that an old cached copy is not reused.
constexpr int kBoardFileVersion = 1;
constexpr int kEmployees = 2000;
constexpr int kWatched = 500;
constexpr int kChangedPerRefresh = 10;

struct Options {
    bool rebuild = false;
};
Options options;

const fs::path& benchFolder() {
    return benchsummary::folder();
}

// The data module opens "Tavdata.mdb" in a folder, so the file gets a folder of its own.
fs::path boardFolder() {
    return benchFolder() / ("board-" + std::to_string(kEmployees) + "-" + std::to_string(kWatched) +
                            "-v" + std::to_string(kBoardFileVersion));
}

// ---- the office file ------------------------------------------------------------------------

enum class Watchers { Spread, Block };

const char* watchersName(Watchers w) {
    return w == Watchers::Spread ? "spread" : "block";
}

jet::Result<std::uint16_t> columnNumber(const jet::TableDef& def, std::u16string_view name) {
    const jet::Column* column = def.column(name);
    if (!column)
        return Status::notFound(def.displayName() + " has no column " +
                                jet::toUtf8(std::u16string(name)));
    return column->number;
}

// Employees as an office has them: every column filled, statuses spread over the five types,
// set at various times of the last days.
Status addEmployees(jet::Database& db, int count, jet::DateTime now) {
    static const char16_t* const lastNames[] = {
        u"Müller", u"Schmidt", u"Schneider", u"Fischer", u"Weber",   u"Meyer",      u"Wagner",
        u"Becker", u"Schulz",  u"Hoffmann",  u"Schäfer", u"Koch",    u"Bauer",      u"Richter",
        u"Klein",  u"Wolf",    u"Schröder",  u"Neumann", u"Schwarz", u"Zimmermann", u"Braun",
        u"Krüger", u"Hofmann", u"Hartmann",  u"Lange",   u"Schmitt", u"Werner",     u"Krause",
        u"Meier",  u"Lehmann", u"Köhler",    u"Weiß"};
    static const char16_t* const firstNames[] = {
        u"Anna",  u"Jürgen", u"Käthe", u"Lars",  u"Lena",  u"Stefan", u"Tobias", u"Helga",
        u"Jonas", u"Marie",  u"Özlem", u"Sören", u"Björn", u"Ute",    u"Frank",  u"Petra"};
    static const char16_t* const departments[] = {u"Vertrieb", u"Buchhaltung", u"IT",
                                                  u"Personal", u"Lager",       u"Einkauf"};
    std::mt19937_64 rng(2000);
    const std::u16string password =
        tavorin::PasswordDigest(QStringLiteral("demo")).toStdU16String();
    return db.write([&](jet::WriteContext& context) -> Status {
        JET_ASSIGN(jet::TableDef * def, context.table(u"Mitarbeiter"));
        struct Named {
            const char16_t* name;
            std::uint16_t number = 0;
        };
        std::array<Named, 26> c = {
            {{u"Nachname"},       {u"Vorname"},      {u"Anrede"},         {u"Abteilung"},
             {u"Position"},       {u"Telefon"},      {u"EMail"},          {u"Passwort"},
             {u"StatusDateTime"}, {u"USERID"},       {u"Status"},         {u"ADMIN"},
             {u"GRVerw"},         {u"MAErf"},        {u"AUebersicht"},    {u"CreateMessage"},
             {u"WinPosition"},    {u"StayOnTop"},    {u"AutoHide"},       {u"Style"},
             {u"ButtonWidth"},    {u"StatusWidth"},  {u"SeparatorWidth"}, {u"TimerInterval"},
             {u"NameDisplay"},    {u"MyNameDisplay"}}};
        for (Named& n : c) {
            JET_ASSIGN(n.number, columnNumber(*def, n.name));
        }
        jet::TableWriter writer(context.transaction(), *def);
        for (int n = 0; n < count; ++n) {
            const std::u16string number = jet::fromUtf8(std::to_string(n + 1));
            const std::u16string last = lastNames[rng() % std::size(lastNames)];
            const std::u16string first = firstNames[rng() % std::size(firstNames)];
            const bool woman = n % 2 == 0;
            jet::ColumnValues v;
            std::size_t i = 0;
            v[c[i++].number] = last + u" " + number;
            v[c[i++].number] = first;
            v[c[i++].number] = std::u16string(woman ? u"Frau" : u"Herr");
            v[c[i++].number] = std::u16string(departments[rng() % std::size(departments)]);
            v[c[i++].number] = std::u16string(u"Sachbearbeitung");
            v[c[i++].number] = u"0711 4711-" + number;
            v[c[i++].number] = u"kollege" + number + u"@example.de";
            v[c[i++].number] = password;
            v[c[i++].number] = jet::DateTime{now.days - static_cast<double>(rng() % 5000) / 1000.0};
            v[c[i++].number] = u"kollege" + number;
            v[c[i++].number] = static_cast<std::int64_t>(1 + rng() % 5);
            v[c[i++].number] = false;
            v[c[i++].number] = false;
            v[c[i++].number] = false;
            v[c[i++].number] = false;
            v[c[i++].number] = true;
            v[c[i++].number] = std::int64_t{5};
            v[c[i++].number] = false;
            v[c[i++].number] = false;
            v[c[i++].number] = std::int64_t{15};
            v[c[i++].number] = std::int64_t{150};
            v[c[i++].number] = std::int64_t{5};
            v[c[i++].number] = std::int64_t{5};
            v[c[i++].number] = std::int64_t{1};
            v[c[i++].number] = std::int64_t{0};
            v[c[i++].number] = std::int64_t{0};
            JET_TRY(writer.insert(v));
        }
        return Status::ok();
    });
}

jet::Result<std::vector<std::int32_t>> employeeIds(jet::Database& db) {
    JET_ASSIGN(auto def, db.table(u"Mitarbeiter"));
    const jet::Column* id = def->column(u"ID");
    if (!id)
        return Status::notFound("Mitarbeiter has no column ID");
    std::vector<std::int32_t> ids;
    jet::TableReader reader(db.pager(), *def);
    JET_TRY(reader.start());
    while (true) {
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            break;
        JET_ASSIGN(jet::Value v, reader.value(*id));
        if (const auto* n = std::get_if<std::int64_t>(&v))
            ids.push_back(static_cast<std::int32_t>(*n));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Who signs in for each board, and whom he watches: the last two employees of the file.
struct Boards {
    std::int32_t spreadWatcher = 0, blockWatcher = 0;
    std::vector<std::int32_t> spread, block;
};

Boards boardsOf(const std::vector<std::int32_t>& ids) {
    Boards b;
    b.spreadWatcher = ids[ids.size() - 2];
    b.blockWatcher = ids[ids.size() - 1];
    for (int k = 0; k < kWatched; ++k) {
        b.spread.push_back(ids[static_cast<std::size_t>(k) * 4]);
        b.block.push_back(ids[1000 + static_cast<std::size_t>(k)]);
    }
    return b;
}

Status addWatchRows(jet::Database& db, const Boards& boards) {
    return db.write([&](jet::WriteContext& context) -> Status {
        JET_ASSIGN(jet::TableDef * def, context.table(u"MAAnzeige"));
        JET_ASSIGN(std::uint16_t maid, columnNumber(*def, u"MAID"));
        JET_ASSIGN(std::uint16_t watched, columnNumber(*def, u"AnzeigeMAID"));
        JET_ASSIGN(std::uint16_t group, columnNumber(*def, u"GRPID"));
        jet::TableWriter writer(context.transaction(), *def);
        const std::pair<std::int32_t, const std::vector<std::int32_t>*> lists[] = {
            {boards.spreadWatcher, &boards.spread}, {boards.blockWatcher, &boards.block}};
        for (const auto& [who, list] : lists)
            for (std::int32_t other : *list) {
                JET_TRY(writer.insert({{maid, std::int64_t{who}},
                                       {watched, std::int64_t{other}},
                                       {group, std::int64_t{0}}}));
            }
        return Status::ok();
    });
}

struct BoardFile {
    std::string folder; // ends with '/', as the data module wants it
    Boards boards;
    bool builtNow = false;
};

Status createBoardFile(const std::string& path) {
    const jet::DateTime now = tool::localNow();
    JET_TRY(tool::createDemoOffice(path, now).status());
    JET_ASSIGN(auto db, jet::Database::open(path, jet::OpenMode::ReadWrite));
    JET_ASSIGN(auto existing, employeeIds(*db));
    JET_TRY(addEmployees(*db, kEmployees - static_cast<int>(existing.size()), now));
    JET_ASSIGN(auto ids, employeeIds(*db));
    return addWatchRows(*db, boardsOf(ids));
}

jet::Result<BoardFile> ensureBoardFile() {
    static std::optional<BoardFile> made;
    if (made)
        return *made;
    BoardFile file;
    const fs::path folder = boardFolder();
    const fs::path path = folder / "Tavdata.mdb";
    std::error_code ignored;
    if (options.rebuild || !fs::exists(path)) {
        const fs::path building = benchFolder() / ("board-part-" + std::to_string(getpid()));
        fs::remove_all(building, ignored);
        fs::create_directories(building, ignored);
        JET_TRY(createBoardFile((building / "Tavdata.mdb").string()));
        fs::remove_all(folder, ignored);
        std::error_code renamed;
        fs::rename(building, folder, renamed);
        if (renamed)
            return Status::io(folder.string() + ": " + renamed.message());
        file.builtNow = true;
    }
    JET_ASSIGN(auto db, jet::Database::open(path.string()));
    JET_ASSIGN(auto ids, employeeIds(*db));
    if (ids.size() != static_cast<std::size_t>(kEmployees))
        return Status::corrupt(path.string() + ": holds " + std::to_string(ids.size()) +
                               " employees (--rebuild_board_file)");
    file.folder = folder.string() + "/";
    file.boards = boardsOf(ids);
    made = file;
    return file;
}

// ---- a program on the file ------------------------------------------------------------------

// The main window as the start-up leaves it for the board: header bar with the own panels, board
// area, the three menus and the timer.
class StandInMainWindow : public QWidget {
public:
    StandInMainWindow(ui::PanelStyler* header, ui::PanelStyler* names, ui::PanelStyler* back)
        : headerBar(new ui::StyledPanel(this)), boardArea(new ui::StyledPanel(this)),
          statusMenu(new QMenu(this)), colleagueMenu(new QMenu(this)), mainMenu(new QMenu(this)),
          updateTimer(new QTimer(this)) {
        setObjectName(QStringLiteral("TForm1"));
        headerBar->setObjectName(QStringLiteral("pnl1"));
        headerBar->setStyler(header);
        headerBar->setFixedHeight(25);
        boardArea->setObjectName(QStringLiteral("pnl_back"));
        boardArea->setStyler(back);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(headerBar);
        layout->addWidget(boardArea, 1);
        colleagueMenu->addAction(QStringLiteral("Nachricht schreiben"));
        auto* myStatus = new ui::StyledPanel(headerBar);
        myStatus->setObjectName(QStringLiteral("MyStatus"));
        myStatus->setGeometry(35, 2, 5, 20);
        auto* myName = new ui::StyledPanel(headerBar);
        myName->setObjectName(QStringLiteral("MyNameButt"));
        myName->setGeometry(43, 2, 105, 20);
        myName->setStyler(names);
        // Six columns of board buttons, as on a wide screen.
        resize(920, 228);
    }

    tavorin::MainWindowWidgets widgets() {
        tavorin::MainWindowWidgets w;
        w.window = this;
        w.headerBar = headerBar;
        w.boardArea = boardArea;
        w.statusMenu = statusMenu;
        w.colleagueMenu = colleagueMenu;
        w.mainMenu = mainMenu;
        w.updateTimer = updateTimer;
        return w;
    }

    ui::StyledPanel* headerBar;
    ui::StyledPanel* boardArea;
    QMenu* statusMenu;
    QMenu* colleagueMenu;
    QMenu* mainMenu;
    QTimer* updateTimer;
};

// One running program, signed in as `employeeId`, with its board and a count of redraws.
class Program {
public:
    Program(const std::string& folder, std::int32_t employeeId)
        : clock(QDateTime::currentDateTime()), dm(QString::fromStdString(folder)),
          headerStyler(ui::PanelStyler::Role::HeaderBar),
          backgroundStyler(ui::PanelStyler::Role::Background),
          window(&headerStyler, &nameStyler, &backgroundStyler) {
        context.clock = &clock;
        context.state = &state;
        context.dataModule = &dm;
        context.panelStyler = &nameStyler;
        context.headerStyler = &headerStyler;
        dm.openConnection();
        loadCatalogue();
        signIn(employeeId);
        board = std::make_unique<tavorin::TeamBoard>(context, window.widgets());
        context.board = board.get();
        QObject::connect(board.get(), &tavorin::TeamBoard::entryRedrawn,
                         [this](qint32) { ++redrawn; });
    }

    std::uint64_t pagesRead() { return dm.con1->database().pager().pagesRead(); }

    platform::FakeClock clock;
    tavorin::RuntimeState state;
    tavorin::db::DataModule dm;
    ui::PanelStyler nameStyler;
    ui::PanelStyler headerStyler;
    ui::PanelStyler backgroundStyler;
    StandInMainWindow window;
    tavorin::AppContext context;
    std::unique_ptr<tavorin::TeamBoard> board;
    std::uint64_t redrawn = 0;

private:
    void signIn(std::int32_t employeeId) {
        auto row = dm.createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter where id=") +
                                          QString::number(employeeId));
        row->open();
        auto field = [&](const char* name) { return row->fieldByName(QString::fromLatin1(name)); };
        state.CurrentEmployeeId = employeeId;
        state.CanWriteMessages = field("ADMIN").asBoolean() || field("CreateMessage").asBoolean();
        state.NameDisplay = field("NameDisplay").asInteger();
        state.MyNameDisplay = field("MyNameDisplay").asInteger();
        state.ButtonWidth = field("ButtonWidth").asInteger();
        state.StatusWidth = field("StatusWidth").asInteger();
        state.SeparatorWidth = field("SeparatorWidth").asInteger();
    }

    void loadCatalogue() {
        tavorin::db::TableDataset& stati = *dm.tbl_Stati;
        stati.open();
        state.catalogue.assign(1, {});
        for (stati.first(); !stati.eof(); stati.next()) {
            tavorin::board::StatusEntry entry;
            entry.ID = stati.fieldByName(QStringLiteral("ID")).asInteger();
            entry.Bezeichnung = stati.fieldByName(QStringLiteral("Bezeichnung")).asString();
            entry.MDays = stati.fieldByName(QStringLiteral("MDays")).asBoolean();
            if (stati.fieldByName(QStringLiteral("QuickLaunch")).asBoolean()) {
                entry.QuickLaunch = true;
                entry.Farbe =
                    *tavorin::StringToColor(stati.fieldByName(QStringLiteral("Farbe")).asString());
                entry.Farbebis = *tavorin::StringToColor(
                    stati.fieldByName(QStringLiteral("Farbebis")).asString());
            }
            state.catalogue.push_back(entry);
        }
        stati.close();
    }
};

// Another user's program: sets colleagues' statuses in the file between refreshes.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& folder) : dm(QString::fromStdString(folder)) {
        dm.openConnection();
    }

    // Gives `count` colleagues, taken in turn from `colleagues`, a status different from the one
    // they have now, so that every one of them is a change the board must show.
    void changeStatuses(const std::vector<std::int32_t>& colleagues, int count) {
        for (int i = 0; i < count; ++i) {
            const std::int32_t id = colleagues[next_++ % colleagues.size()];
            auto row = dm.createEmployeeQuery(
                QStringLiteral("Select * From Mitarbeiter where id=") + QString::number(id));
            row->open();
            row->edit();
            tavorin::db::Field status = row->fieldByName(QStringLiteral("Status"));
            status.setValue(status.asInteger() % 5 + 1);
            row->fieldByName(QStringLiteral("StatusDateTime"))
                .setValue(QDateTime::currentDateTime());
            row->post();
        }
    }

private:
    tavorin::db::DataModule dm;
    std::size_t next_ = 0;
};

struct Setup {
    BoardFile file;
    std::int32_t watcher = 0;
    std::vector<std::int32_t> watched;
};

std::optional<Setup> setUp(benchmark::State& state, Watchers watchers) {
    auto file = ensureBoardFile();
    if (!file) {
        state.SkipWithError(file.status().message().c_str());
        return std::nullopt;
    }
    Setup s;
    s.file = *file;
    const bool spread = watchers == Watchers::Spread;
    s.watcher = spread ? file->boards.spreadWatcher : file->boards.blockWatcher;
    s.watched = spread ? file->boards.spread : file->boards.block;
    return s;
}

double average(std::uint64_t total, benchmark::State& state) {
    return state.iterations() ? static_cast<double>(total) / static_cast<double>(state.iterations())
                              : 0.0;
}

// Every page that belongs to the named tables: definition, data and index pages (whose headers
// name the table's definition page).
jet::Result<std::uint64_t> pagesOfTables(jet::Database& db,
                                         std::initializer_list<std::u16string_view> names) {
    std::vector<std::uint32_t> definitions;
    for (std::u16string_view name : names) {
        JET_ASSIGN(auto def, db.table(name));
        definitions.insert(definitions.end(), def->pageChain.begin(), def->pageChain.end());
    }
    jet::Pager& pager = db.pager();
    std::uint64_t count = 0;
    for (std::uint32_t number = 1; number < pager.pageCount(); ++number) {
        JET_ASSIGN(jet::PageRef page, pager.page(number));
        const std::uint8_t type = (*page)[0];
        const bool owned = type == jet::format::kPageData || type == jet::format::kPageIndexNode ||
                           type == jet::format::kPageIndexLeaf;
        const std::uint32_t owner = jet::format::u32(page->data() + 4);
        if (std::find(definitions.begin(), definitions.end(), number) != definitions.end() ||
            (owned &&
             std::find(definitions.begin(), definitions.end(), owner) != definitions.end()))
            ++count;
    }
    return count;
}

// ---- benchmarks -----------------------------------------------------------------------------

// One iteration is one buildBoard, which also destroys the previous iteration's board; with
// `paint`, the window is shown and the events that lay out and paint the board are processed too.
void BM_Build(benchmark::State& state, Watchers watchers, bool paint) {
    const auto s = setUp(state, watchers);
    if (!s)
        return;
    try {
        Program program(s->file.folder, s->watcher);
        if (paint)
            program.window.show();
        std::uint64_t pages = 0;
        const std::uint64_t selectsBefore = program.dm.con1->selectsRun();
        const auto started = std::chrono::steady_clock::now();
        for (auto _ : state) {
            const std::uint64_t before = program.pagesRead();
            program.board->buildBoard();
            pages += program.pagesRead() - before;
            if (paint)
                QApplication::processEvents();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double queries = average(program.dm.con1->selectsRun() - selectsBefore, state);
        const int entries = program.board->lastEntryIndex() + 1;
        if (entries != kWatched) {
            state.SkipWithError(
                ("the board shows " + std::to_string(entries) + " entries").c_str());
            return;
        }
        state.counters["entries"] = entries;
        state.counters["pages_per_build"] = average(pages, state);
        state.counters["queries_per_build"] = queries;
        state.counters["board_rows"] = program.board->lastRowIndex() + 1;
        auto tablePages =
            pagesOfTables(program.dm.con1->database(), {u"Mitarbeiter", u"MAAnzeige"});
        if (!tablePages) {
            state.SkipWithError(tablePages.status().message().c_str());
            return;
        }
        state.counters["table_pages"] = static_cast<double>(*tablePages);
        if (watchers == Watchers::Spread && !paint) {
            benchsummary::record("board.build.ms",
                                 seconds * 1e3 / static_cast<double>(state.iterations()));
            benchsummary::record("board.build.queries", queries);
            benchsummary::record("board.build.pages", average(pages, state));
            benchsummary::record("board.build.table_pages", static_cast<double>(*tablePages));
            benchsummary::record("board.file_pages",
                                 program.dm.con1->database().pager().pageCount());
        }
    } catch (const tavorin::db::DatabaseError& error) {
        state.SkipWithError(error.what());
    }
}

// One iteration is one refreshBoard on a built board; before it (not timed) another program
// changes `changes` colleagues. Checks that exactly the changed entries are redrawn.
void BM_Refresh(benchmark::State& state, Watchers watchers, int changes) {
    const auto s = setUp(state, watchers);
    if (!s)
        return;
    try {
        Program program(s->file.folder, s->watcher);
        OtherProgram other(s->file.folder);
        program.board->buildBoard();
        program.board->refreshBoard(); // whatever the file holds now is drawn from here on
        std::uint64_t pages = 0, redrawn = 0;
        const auto started = std::chrono::steady_clock::now();
        for (auto _ : state) {
            if (changes > 0) {
                state.PauseTiming();
                other.changeStatuses(s->watched, changes);
                state.ResumeTiming();
            }
            const std::uint64_t before = program.pagesRead();
            const std::uint64_t redrawnBefore = program.redrawn;
            program.board->refreshBoard();
            pages += program.pagesRead() - before;
            const std::uint64_t now = program.redrawn - redrawnBefore;
            redrawn += now;
            if (now != static_cast<std::uint64_t>(changes)) {
                state.SkipWithError(("a refresh after " + std::to_string(changes) +
                                     " changes redrew " + std::to_string(now) + " entries")
                                        .c_str());
                return;
            }
        }
        state.counters["pages_per_refresh"] = average(pages, state);
        state.counters["redrawn_per_refresh"] = average(redrawn, state);
        if (watchers == Watchers::Spread && changes == 0) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            benchsummary::record("board.refresh_unchanged.ms",
                                 seconds * 1e3 / static_cast<double>(state.iterations()));
            benchsummary::record("board.refresh_unchanged.pages", average(pages, state));
        }
    } catch (const tavorin::db::DatabaseError& error) {
        state.SkipWithError(error.what());
    }
}

enum class Query { RefreshList, FullScan, OneRow, NoRow, SignIn };

QString queryText(Query query, const std::vector<std::int32_t>& watched) {
    switch (query) {
    case Query::RefreshList: {
        QString list;
        for (std::int32_t id : watched)
            list += (list.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(id);
        return QStringLiteral("Select * From Mitarbeiter where ID in (") + list +
               QStringLiteral(")");
    }
    case Query::FullScan:
        return QStringLiteral("Select * From Mitarbeiter");
    case Query::OneRow:
        return QStringLiteral("Select * From Mitarbeiter where id=") +
               QString::number(watched[watched.size() / 2]);
    case Query::NoRow:
        return QStringLiteral("Select * From Mitarbeiter where id=0");
    case Query::SignIn: // as typed, in another letter case than stored
        return QStringLiteral("Select * From Mitarbeiter where userid='Kollege") +
               QString::number(watched[watched.size() / 2]) + QStringLiteral("'");
    }
    return {};
}

// One iteration opens (and closes) an employee query of the data module with the statement.
void BM_Query(benchmark::State& state, Watchers watchers, Query query) {
    const auto s = setUp(state, watchers);
    if (!s)
        return;
    try {
        tavorin::db::DataModule dm(QString::fromStdString(s->file.folder));
        dm.openConnection();
        jet::Pager& pager = dm.con1->database().pager();
        auto dataset = dm.createEmployeeQuery(queryText(query, s->watched));
        std::uint64_t pages = 0, rows = 0;
        const auto started = std::chrono::steady_clock::now();
        for (auto _ : state) {
            const std::uint64_t before = pager.pagesRead();
            dataset->open();
            pages += pager.pagesRead() - before;
            rows += static_cast<std::uint64_t>(dataset->recordCount());
            dataset->close();
        }
        state.counters["pages_per_query"] = average(pages, state);
        state.counters["rows_per_query"] = average(rows, state);
        state.counters["file_pages"] = pager.pageCount();
        if (query == Query::SignIn) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            auto def = dm.con1->database().table(u"Mitarbeiter");
            auto statement = sql::parseStatement(queryText(query, s->watched).toStdU16String());
            if (!def || !statement) {
                state.SkipWithError("cannot read the plan of the sign-in query");
                return;
            }
            const bool probed = tavorin::db::probedColumn(**def, *statement) == u"USERID";
            state.counters["through_userid_index"] = probed ? 1 : 0;
            benchsummary::record("signin.index", probed ? 1 : 0);
            benchsummary::record("signin.us",
                                 seconds * 1e6 / static_cast<double>(state.iterations()));
            benchsummary::record("signin.pages", average(pages, state));
            benchsummary::record("signin.rows", average(rows, state));
        }
    } catch (const tavorin::db::DatabaseError& error) {
        state.SkipWithError(error.what());
    }
}

void registerAll() {
    for (Watchers w : {Watchers::Spread, Watchers::Block}) {
        const std::string board = std::string("/") + watchersName(w) + "_500_of_2000";
        benchmark::RegisterBenchmark(("Build" + board).c_str(), BM_Build, w, false)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Refresh" + board + "/unchanged").c_str(), BM_Refresh, w, 0)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Refresh" + board + "/10_changed").c_str(), BM_Refresh, w,
                                     kChangedPerRefresh)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("Build/spread_500_of_2000/shown_and_painted", BM_Build,
                                 Watchers::Spread, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    const std::pair<Query, const char*> queries[] = {{Query::RefreshList, "refresh_id_list"},
                                                     {Query::FullScan, "full_scan"},
                                                     {Query::OneRow, "one_row_by_id"},
                                                     {Query::NoRow, "no_row_by_id"},
                                                     {Query::SignIn, "sign_in_by_userid"}};
    for (Watchers w : {Watchers::Spread, Watchers::Block})
        for (const auto& [query, name] : queries) {
            if (w == Watchers::Block && query != Query::RefreshList)
                continue; // the same statement as for the spread board
            benchmark::RegisterBenchmark(
                (std::string("Query/") + watchersName(w) + "_500_of_2000/" + name).c_str(),
                BM_Query, w, query)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
}

} // namespace

int main(int argc, char** argv) {
    // Before QApplication: the board needs widgets but no screen.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavorin"));
    benchmark::Initialize(&argc, argv);
    bool printPath = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rebuild_board_file") {
            options.rebuild = true;
        } else if (arg == "--board_file_path") {
            printPath = true;
        } else {
            std::fprintf(stderr,
                         "board_bench: unknown argument '%s'\n"
                         "  --rebuild_board_file --board_file_path\n",
                         arg.c_str());
            return 1;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    auto file = ensureBoardFile();
    if (!file) {
        std::fprintf(stderr, "%s\n", file.status().message().c_str());
        return 1;
    }
    if (printPath) {
        std::printf("%sTavdata.mdb\n", file->folder.c_str());
        return 0;
    }
    std::printf("Board file %sTavdata.mdb (%s)\n", file->folder.c_str(),
                file->builtNow ? ("built in " +
                                  std::to_string(std::chrono::duration<double>(
                                                     std::chrono::steady_clock::now() - start)
                                                     .count()) +
                                  " s")
                                     .c_str()
                               : "cached; --rebuild_board_file");
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
