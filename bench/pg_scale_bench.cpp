// An office of 5 000 employees with 200 programs refreshing their boards, on a PostgreSQL server
// and, beside it, on one shared Jet file. Every program is simulated in this process with its own
// data module (its own connection) and runs what the board's refresh runs at a tick of its timer:
// the content version, and, when it changed, the watched colleagues' rows and the planned
// absences. Between rounds a few programs change their own status as the status menu does.
// Most refreshes find nothing changed.
//
//   pg_scale_bench --uri=postgresql://USER@HOST:PORT/EMPTY_DATABASE [--folder=DIR]
//                  [--clients=200] [--employees=5000] [--watched=25] [--rounds=50]
//                  [--changes=5] [--every=5]
//
// --uri names an empty database that gets the office (the file leg runs without it); --folder is
// where the file leg's office file is made (a temporary folder by default). Reported: refresh
// latency (median, 95th percentile, maximum; all, unchanged, changed), the status writes, and the
// load: on the server the statements and rows of pg_stat_database and the CPU time of the
// programs' server processes (from /proc), on the file this process's CPU time (the file's whole
// work is done in the programs).

#include "board/absence_store.h"
#include "db/data_module.h"
#include "db/database_error.h"
#include "db/dataset.h"
#include "tools/tavorin-db/office_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tavorin::db::DataModule;

struct Options {
    std::string uri;
    std::string folder;
    int clients = 200;
    int employees = 5000;
    int watched = 25;
    int rounds = 50;
    int changes = 5; // status changes before a round with changes
    int every = 5;   // every n-th round has them
};

bool flag(const std::string& arg, const char* name, std::string& value) {
    const std::string prefix = std::string("--") + name + "=";
    if (arg.rfind(prefix, 0) != 0)
        return false;
    value = arg.substr(prefix.size());
    return true;
}

jet::DateTime benchNow() {
    return jet::fromCivil({2026, 12, 30, 9, 0, 0});
}

// Five status types, the employees (IDs 1..employees) and the watch lists of the first `clients`
// employees: `watched` colleagues each, spread over the whole office.
std::vector<tool::OfficeRow> officeRows(const Options& o) {
    using jet::Value;
    std::vector<tool::OfficeRow> rows;
    const char16_t* stati[] = {u"Anwesend", u"Abwesend", u"Urlaub", u"Homeoffice", u"Dienstreise"};
    const char16_t* colours[] = {u"clLime", u"clRed", u"$0000FFFF", u"clAqua", u"clYellow"};
    for (int i = 0; i < 5; ++i)
        rows.push_back({u"Stati",
                        {{u"Bezeichnung", std::u16string(stati[i])},
                         {u"Farbe", std::u16string(colours[i])},
                         {u"QuickLaunch", true},
                         {u"Farbebis", std::u16string(colours[i])},
                         {u"MDays", i == 2}}});
    std::mt19937 rng(5000);
    for (int n = 1; n <= o.employees; ++n) {
        const std::u16string number = jet::fromUtf8(std::to_string(n));
        rows.push_back(
            {u"Mitarbeiter",
             {{u"Nachname", u"Kollege " + number},
              {u"Vorname", std::u16string(u"Jürgen")},
              {u"Abteilung", std::u16string(u"Vertrieb")},
              {u"Telefon", u"0711 4711-" + number},
              {u"Passwort", std::u16string(u"70350F6027BCE3713F6B76473084309B")},
              {u"StatusDateTime",
               jet::DateTime{benchNow().days - static_cast<double>(rng() % 3000) / 1000}},
              {u"USERID", u"kollege" + number},
              {u"Status", static_cast<std::int64_t>(1 + rng() % 5)},
              {u"ADMIN", false},
              {u"GRVerw", false},
              {u"MAErf", false},
              {u"AUebersicht", false},
              {u"CreateMessage", true}}});
        for (auto& setting : tool::newEmployeeSettings())
            rows.back().values.push_back(std::move(setting));
    }
    for (int client = 1; client <= o.clients; ++client)
        for (int k = 0; k < o.watched; ++k) {
            const int colleague = 1 + (client * 7919 + k * (o.employees / o.watched)) % o.employees;
            rows.push_back({u"MAAnzeige",
                            {{u"MAID", std::int64_t{client}},
                             {u"AnzeigeMAID", std::int64_t{colleague}},
                             {u"GRPID", std::int64_t{0}}}});
        }
    return rows;
}

// One program: its connection, the colleagues on its board and the content version its last
// read was taken at.
struct Program {
    std::unique_ptr<DataModule> dm;
    int employeeId = 0;
    QString idList;
    std::optional<std::uint64_t> version;
};

struct Figures {
    std::vector<double> unchanged, changed, writes; // milliseconds
    double wallSeconds = 0;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(
        values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What TeamBoard::refreshBoard reads; true when it read the rows.
bool refresh(Program& p) {
    const std::uint64_t version = p.dm->con1->contentVersion();
    if (p.version && *p.version == version)
        return false;
    const auto query = p.dm->createEmployeeQuery(
        QStringLiteral("Select * From Mitarbeiter where ID in (") + p.idList + QStringLiteral(")"));
    query->open();
    int rows = 0;
    for (query->first(); !query->eof(); query->next())
        rows += query->fieldByName(QStringLiteral("Status")).asInteger() > 0;
    (void)tavorin::board::readAbsences(*p.dm->con1);
    p.version = version;
    return rows >= 0;
}

// What a status entry of the status menu writes.
void setOwnStatus(Program& p, int status) {
    const auto row = p.dm->createEmployeeQuery(
        QStringLiteral("Select * From Mitarbeiter where ID=") + QString::number(p.employeeId));
    row->open();
    row->first();
    row->edit();
    row->fieldByName(QStringLiteral("Status")).setValue(status);
    row->fieldByName(QStringLiteral("StatusDateTime")).setValue(QDateTime::currentDateTime());
    row->post();
}

// `beforeRounds` and `afterRounds` run with every program connected, around the timed rounds.
Figures run(const QString& dbPath, const Options& o, const std::function<void()>& beforeRounds,
            const std::function<void()>& afterRounds) {
    std::vector<Program> programs(static_cast<std::size_t>(o.clients));
    for (int i = 0; i < o.clients; ++i) {
        Program& p = programs[static_cast<std::size_t>(i)];
        p.employeeId = i + 1;
        p.dm = std::make_unique<DataModule>(dbPath);
        p.dm->openConnection();
        QStringList ids;
        for (int k = 0; k < o.watched; ++k)
            ids << QString::number(1 +
                                   ((i + 1) * 7919 + k * (o.employees / o.watched)) % o.employees);
        p.idList = ids.join(u',');
        refresh(p); // the board's build reads them all once
    }
    std::mt19937 rng(200);
    Figures f;
    beforeRounds();
    const Clock::time_point start = Clock::now();
    for (int round = 0; round < o.rounds; ++round) {
        if (round % o.every == o.every - 1)
            for (int c = 0; c < o.changes; ++c) {
                Program& p = programs[rng() % programs.size()];
                const Clock::time_point t = Clock::now();
                setOwnStatus(p, static_cast<int>(1 + rng() % 5));
                f.writes.push_back(millisSince(t));
            }
        for (Program& p : programs) {
            const Clock::time_point t = Clock::now();
            const bool read = refresh(p);
            (read ? f.changed : f.unchanged).push_back(millisSince(t));
        }
    }
    f.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    afterRounds();
    return f;
}

void printLatencies(const char* store, const char* what, const std::vector<double>& v) {
    std::printf("  %-10s %-10s %7zu  median %8.3f  p95 %8.3f  max %8.3f ms\n", store, what,
                v.size(), percentile(v, 0.5), percentile(v, 0.95),
                v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()));
}

void printFigures(const char* store, const Figures& f) {
    std::vector<double> all = f.unchanged;
    all.insert(all.end(), f.changed.begin(), f.changed.end());
    printLatencies(store, "all", all);
    printLatencies(store, "unchanged", f.unchanged);
    printLatencies(store, "changed", f.changed);
    printLatencies(store, "status set", f.writes);
    std::printf("  %-10s %.2f s for %zu refreshes and %zu status changes\n", store, f.wallSeconds,
                all.size(), f.writes.size());
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ---- the server's load ----------------------------------------------------------------------

struct ServerLoad {
    std::map<std::string, double> counters;
    double backendCpuSeconds = 0;
    int backends = 0;
};

double cpuSecondsOfProcess(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stod(field);
        if (i == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The statistics views are not the office's tables: the benchmark asks them over a libpq
// connection of its own. Rows as lines, columns separated by '|'.
std::string ask(const std::string& uri, const std::string& sql) {
    PGconn* connection = PQconnectdb(uri.c_str());
    std::string out;
    if (PQstatus(connection) == CONNECTION_OK) {
        PGresult* result = PQexec(connection, sql.c_str());
        if (PQresultStatus(result) == PGRES_TUPLES_OK)
            for (int r = 0; r < PQntuples(result); ++r) {
                for (int c = 0; c < PQnfields(result); ++c)
                    out += std::string(c ? "|" : "") + PQgetvalue(result, r, c);
                out += '\n';
            }
        else
            std::fprintf(stderr, "%s", PQerrorMessage(connection));
        PQclear(result);
    } else {
        std::fprintf(stderr, "%s", PQerrorMessage(connection));
    }
    PQfinish(connection);
    return out;
}

ServerLoad serverLoad(const std::string& uri) {
    ServerLoad load;
    const std::string stats =
        ask(uri, "SELECT xact_commit, xact_rollback, tup_returned, tup_fetched, tup_inserted, "
                 "tup_updated, blks_hit, blks_read FROM pg_stat_database WHERE datname = "
                 "current_database()");
    const char* names[] = {"xact_commit",  "xact_rollback", "tup_returned", "tup_fetched",
                           "tup_inserted", "tup_updated",   "blks_hit",     "blks_read"};
    std::istringstream values(stats.substr(0, stats.find('\n')));
    std::string value;
    for (const char* name : names) {
        if (!std::getline(values, value, '|'))
            break;
        load.counters[name] = std::stod(value);
    }
    const std::string pids =
        ask(uri, "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid "
                 "<> pg_backend_pid()");
    std::istringstream lines(pids);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty()) {
            load.backendCpuSeconds += cpuSecondsOfProcess(std::stoi(line));
            ++load.backends;
        }
    return load;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (flag(arg, "uri", value))
            o.uri = value;
        else if (flag(arg, "folder", value))
            o.folder = value;
        else if (flag(arg, "clients", value))
            o.clients = std::stoi(value);
        else if (flag(arg, "employees", value))
            o.employees = std::stoi(value);
        else if (flag(arg, "watched", value))
            o.watched = std::stoi(value);
        else if (flag(arg, "rounds", value))
            o.rounds = std::stoi(value);
        else if (flag(arg, "changes", value))
            o.changes = std::stoi(value);
        else if (flag(arg, "every", value))
            o.every = std::max(1, std::stoi(value));
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (o.clients > o.employees || o.clients < 1) {
        std::fprintf(stderr, "--clients must lie between 1 and --employees\n");
        return 2;
    }
    std::printf("%d employees, %d programs watching %d colleagues each, %d rounds of one "
                "refresh per program, %d status changes before every %d. round\n",
                o.employees, o.clients, o.watched, o.rounds, o.changes, o.every);
    const std::vector<tool::OfficeRow> rows = officeRows(o);
    try {
        QTemporaryDir temporary;
        const QString folder = o.folder.empty()
                                   ? temporary.path() + u'/'
                                   : QDir(QString::fromStdString(o.folder)).absolutePath() + u'/';
        QDir().mkpath(folder);
        const std::string file = (folder + QStringLiteral("Tavdata.mdb")).toStdString();
        std::remove(file.c_str());
        if (const jet::Status made = tool::createOfficeWithRows(file, benchNow(), rows); !made) {
            std::fprintf(stderr, "%s\n", made.message().c_str());
            return 1;
        }
        double cpuBefore = 0, fileCpu = 0;
        const Figures onFile = run(
            folder, o, [&] { cpuBefore = processCpuSeconds(); },
            [&] { fileCpu = processCpuSeconds() - cpuBefore; });
        printFigures("file", onFile);
        std::printf("  %-10s this process's CPU time %.2f s (all the file's work)\n", "file",
                    fileCpu);

        if (o.uri.empty()) {
            std::printf("no --uri: the server leg is left out\n");
            return 0;
        }
        if (const jet::Status made = tool::createOfficeWithRows(o.uri, benchNow(), rows); !made) {
            std::fprintf(stderr, "%s\n", made.message().c_str());
            return 1;
        }
        // A server process sends its statistics within ten seconds of going idle: the figures
        // are taken after that pause, before and after the rounds.
        const auto settled = [&] {
            std::this_thread::sleep_for(std::chrono::seconds(11));
            return serverLoad(o.uri);
        };
        ServerLoad before, after;
        double clientCpuBefore = 0, clientCpu = 0;
        const Figures onServer = run(
            QString::fromStdString(o.uri), o,
            [&] {
                before = settled();
                clientCpuBefore = processCpuSeconds();
            },
            [&] {
                clientCpu = processCpuSeconds() - clientCpuBefore;
                after = settled();
            });
        printFigures("server", onServer);
        std::printf("  %-10s the programs' %d server processes: CPU time %.2f s during the rounds; "
                    "the programs' own CPU time %.2f s\n",
                    "server", after.backends, after.backendCpuSeconds - before.backendCpuSeconds,
                    clientCpu);
        std::printf("  %-10s pg_stat_database during the run:", "server");
        for (const auto& [name, value] : after.counters)
            std::printf(" %s +%.0f", name.c_str(), value - before.counters[name]);
        std::printf("\n");
    } catch (const tavorin::db::DatabaseError& error) {
        std::fprintf(stderr, "%s\n", error.text().toStdString().c_str());
        return 1;
    }
    return 0;
}
