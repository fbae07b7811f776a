// Whole processes on one file, side by side with the readers of the file format installed here:
//   - the full export of a table by tavorin-db export, mdb-export, mdb-json and mdb-reader (node,
//     through the oracle's dump script, which prints the rows as tavorin-db export does);
//   - tavorin-db query with a condition that no index serves (Nachricht = 'nie': no row);
//   - lookups by ID as statements through one `tavorin-db query FILE -` process, one a line, so
//     that the process start is paid once.
// Each process figure is the median wall time of --runs runs with the largest peak resident set
// of its runs; the programs run in turns, one run of each a round. Output to /dev/null. With
// TAVORIN_BENCH_SUMMARY set, the figures are also appended there for bench/run-all.sh.
//
//   jet_peer_bench FILE [--table=NAME] [--runs=N] [--lookups=N]

#include "bench/summary.h"
#include "db/jet/database.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = 0.0;
    long peakKilobytes = 0;
};

// Runs a program found on PATH with standard input and output on /dev/null. fork, not vfork or
// posix_spawn: a child started that way takes over its parent's high-water mark of memory at
// exec, so this process keeps small and forks a copy of itself.
std::optional<Run> runOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return Run{std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss};
}

struct Figure {
    double medianSeconds = 0.0;
    long peakKilobytes = 0;
};

// Runs the programs in turns, one run of each a round, so that a change of the machine's load
// during the measurement falls on all of them alike; a program left out (nullopt) or failing
// once gets no figure.
std::vector<std::optional<Figure>>
measureInTurns(const std::vector<std::optional<std::vector<std::string>>>& programs, int runs) {
    std::vector<std::vector<double>> times(programs.size());
    std::vector<std::optional<Figure>> figures(programs.size());
    std::vector<bool> failed(programs.size(), false);
    for (std::size_t p = 0; p < programs.size(); ++p)
        if (programs[p])
            figures[p] = Figure{};
    for (int i = 0; i < runs; ++i)
        for (std::size_t p = 0; p < programs.size(); ++p) {
            if (!programs[p] || failed[p])
                continue;
            const auto run = runOnce(*programs[p]);
            if (!run) {
                failed[p] = true;
                continue;
            }
            times[p].push_back(run->seconds);
            figures[p]->peakKilobytes = std::max(figures[p]->peakKilobytes, run->peakKilobytes);
        }
    for (std::size_t p = 0; p < programs.size(); ++p) {
        if (!figures[p])
            continue;
        if (failed[p]) {
            figures[p].reset();
            continue;
        }
        std::vector<double>& t = times[p];
        std::sort(t.begin(), t.end());
        const std::size_t n = t.size();
        figures[p]->medianSeconds = n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
    return figures;
}

void report(const std::string& key, const std::string& label, const std::optional<Figure>& f) {
    benchsummary::record(key + ".installed", f ? 1 : 0);
    if (!f) {
        std::printf("  %-44s not installed or failed\n", label.c_str());
        return;
    }
    std::printf("  %-44s %10.3f s  peak %8.1f MiB\n", label.c_str(), f->medianSeconds,
                static_cast<double>(f->peakKilobytes) / 1024.0);
    benchsummary::record(key + ".s", f->medianSeconds);
    benchsummary::record(key + ".peak_kb", static_cast<double>(f->peakKilobytes));
}

// Statements through one `tavorin-db query FILE -`: the mean time from writing a line to
// reading the empty line that closes its answer.
std::optional<double> statementLookups(const std::string& file, const std::string& table,
                                       int lookups) {
    std::int64_t lastId = 0;
    {
        auto db = jet::Database::open(file);
        if (!db)
            return std::nullopt;
        auto def = (*db)->table(table);
        if (!def)
            return std::nullopt;
        lastId = (*def)->lastAutoNumber;
    }
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        close(toChild[1]);
        close(fromChild[0]);
        execl(TAVORIN_DB_TOOL, TAVORIN_DB_TOOL, "query", file.c_str(), "-", nullptr);
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    std::FILE* in = fdopen(toChild[1], "w");
    std::FILE* out = fdopen(fromChild[0], "r");
    std::mt19937_64 rng(17);
    std::vector<char> line(1 << 20);
    auto ask = [&](std::int64_t id) {
        std::fprintf(in, "Select * From %s where ID = %lld\n", table.c_str(),
                     static_cast<long long>(id));
        std::fflush(in);
        int rows = 0;
        while (std::fgets(line.data(), static_cast<int>(line.size()), out)) {
            if (line[0] == '\n')
                return rows;
            ++rows;
        }
        return -1;
    };
    const auto pick = [&] {
        return std::uniform_int_distribution<std::int64_t>(1,
                                                           std::max<std::int64_t>(lastId, 1))(rng);
    };
    bool ok = true;
    for (int i = 0; i < 50 && ok; ++i) // warm: the pages of the index and the rows' neighbours
        ok = ask(pick()) >= 0;
    const auto start = Clock::now();
    for (int i = 0; i < lookups && ok; ++i)
        ok = ask(pick()) >= 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::fclose(in);
    std::fclose(out);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!ok || lookups <= 0)
        return std::nullopt;
    return seconds / lookups;
}

} // namespace

using benchsummary::flagValue;

int main(int argc, char** argv) {
    std::string file, table = "Nachrichten", runsText = "5", lookupsText = "2000";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (flagValue(arg, "table", table) || flagValue(arg, "runs", runsText) ||
            flagValue(arg, "lookups", lookupsText))
            continue;
        if (arg.rfind("--", 0) == 0 || !file.empty()) {
            std::fprintf(stderr, "usage: jet_peer_bench FILE [--table=NAME] [--runs=N] "
                                 "[--lookups=N]\n");
            return 1;
        }
        file = arg;
    }
    if (file.empty() || !std::filesystem::exists(file)) {
        std::fprintf(stderr, "jet_peer_bench: no file '%s'\n", file.c_str());
        return 1;
    }
    const int runs = std::max(1, std::atoi(runsText.c_str()));
    const int lookups = std::max(1, std::atoi(lookupsText.c_str()));
    const std::string dumpScript = TAVORIN_ORACLE_DIR "/dump.mjs";
    const bool haveMdbReader =
        std::filesystem::exists(TAVORIN_ORACLE_DIR "/node_modules/mdb-reader/package.json");

    std::printf("Whole processes on %s (%.1f MB), table %s, median of %d runs:\n", file.c_str(),
                static_cast<double>(std::filesystem::file_size(file)) / 1e6, table.c_str(), runs);
    using Program = std::optional<std::vector<std::string>>;
    const std::vector<Program> programs = {
        std::vector<std::string>{"/bin/true"},
        std::vector<std::string>{TAVORIN_DB_TOOL, "export", file, table},
        std::vector<std::string>{"mdb-export", file, table},
        std::vector<std::string>{"mdb-json", file, table},
        haveMdbReader ? Program(std::vector<std::string>{"node", dumpScript, file, table})
                      : std::nullopt,
        std::vector<std::string>{TAVORIN_DB_TOOL, "query", file,
                                 "Select * From " + table + " where Nachricht = 'nie'"},
    };
    const auto figures = measureInTurns(programs, runs);
    report("start.bin_true", "/bin/true (process start alone)", figures[0]);
    report("export.tavorin", "tavorin-db export", figures[1]);
    report("export.mdb_export", "mdb-export", figures[2]);
    report("export.mdb_json", "mdb-json", figures[3]);
    report("export.mdb_reader", "mdb-reader (node)", figures[4]);
    report("select_nie", "tavorin-db query ... where Nachricht = 'nie'", figures[5]);

    if (const auto perLookup = statementLookups(file, table, lookups)) {
        std::printf("  %-44s %10.1f us per statement (%d lookups)\n",
                    "lookup by ID through tavorin-db query -", *perLookup * 1e6, lookups);
        benchsummary::record("lookup_statement.us", *perLookup * 1e6);
    } else {
        std::printf("  lookup by ID through tavorin-db query -: failed\n");
    }
    return 0;
}
