// Benchmarks of the Jet 4 read side: full scans with every value decoded, whole-process export
// against mdb-export, the peak memory of a scan, and index lookups against scans.
//
//   jet_bench [benchmark flags] [--fixtures=DIR]
//             [--bench_file=PATH [--bench_table=NAME] [--bench_key=COLUMN]]
//
// --bench_file (or TAVORIN_BENCH_FILE, TAVORIN_BENCH_TABLE, TAVORIN_BENCH_KEY) adds one more
// table to every group, e.g. a large message file; the key column defaults to the first column
// of the table's primary key. After the run a summary compares the export times.

#include "bench/summary.h"
#include "db/jet/database.h"
#include "db/jet/index_key.h"
#include "db/jet/index_reader.h"
#include "db/jet/row.h"
#include "db/jet/table_reader.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. runProcess passes it on, so the started tools run
// with the same environment as the benchmark.
extern char** environ;

namespace {

// registerAll builds these, and each registered benchmark gets its own copy, so the local vectors
// there may be gone when the run starts. The label also keys exportTimings: two cases with the
// same label would add up their timings.
struct TableCase {
    std::string label; // short name used in benchmark names
    std::string path;
    std::string table;
    std::string keyColumn; // lookups only; empty: first column of the primary key
};

struct Options {
    std::string fixtures = TAVORIN_SHARED_DIR "/fixtures";
    std::optional<TableCase> extra;
};

// Drops the folder and the last extension: "/data/office.mdb" gives "office".
std::string fileLabel(const std::string& path) {
    return std::filesystem::path(path).stem();
}

// ---- scanning -----------------------------------------------------------------------------

struct ScanTotals {
    std::uint64_t rows = 0;
    std::uint64_t bytes = 0; // stored row bytes plus decoded memo and OLE payloads
};

// Relies on `values` being parallel to def.columns: value i belongs to column i. Text is counted
// in UTF-16 code units, so a memo of 5,000 characters adds 10,000 bytes. A value that is neither
// text nor bytes adds nothing.
std::uint64_t longValueBytes(const jet::TableDef& def, const std::vector<jet::Value>& values) {
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!def.columns[i].isLongValue())
            continue;
        if (const auto* text = std::get_if<std::u16string>(&values[i]))
            bytes += text->size() * sizeof(char16_t);
        else if (const auto* data = std::get_if<jet::Bytes>(&values[i]))
            bytes += data->size();
    }
    return bytes;
}

// Reads every live row and decodes all of its values; `onRow` sees the running row count.
template <typename OnRow>
jet::Status scanTable(jet::Pager& pager, const jet::TableDef& def, ScanTotals& totals,
                      OnRow onRow) {
    // An error at any step ends the scan at once, and `totals` then keeps the rows counted up to
    // that point.
    jet::TableReader reader(pager, def);
    JET_TRY(reader.start());
    while (true) {
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            break;
        JET_ASSIGN(std::vector<jet::Value> values, reader.values());
        // Only the sizes of the values are used afterwards, so this keeps the compiler from
        // dropping the decoding.
        benchmark::DoNotOptimize(values.data());
        // Totals are added to and not reset, so that BM_Scan can pass the same object through all
        // its iterations. The count goes up before the callback, which therefore sees 1 for the
        // first row.
        ++totals.rows;
        totals.bytes += reader.rowBytes().size() + longValueBytes(def, values);
        onRow(totals.rows);
    }
    return jet::Status::ok();
}

// Pages are read through the pager of `db`, so the database has to stay open for as long as `def`
// is used to read rows.
struct OpenTable {
    std::unique_ptr<jet::Database> db;
    std::shared_ptr<const jet::TableDef> def;
};

jet::Result<OpenTable> openTable(const TableCase& c) {
    JET_ASSIGN(auto db, jet::Database::open(c.path));
    JET_ASSIGN(auto def, db->table(c.table));
    return OpenTable{std::move(db), std::move(def)};
}

// Open once; each iteration is a full scan. With `coldPager` the page cache is emptied first,
// so every page comes through a read() again (from the operating system's cache).
void BM_Scan(benchmark::State& state, const TableCase& c, bool coldPager) {
    // Opening the file and reading the table definition come before the loop, so they are not part
    // of the measured time.
    auto opened = openTable(c);
    if (!opened) {
        state.SkipWithError(opened.status().message().c_str());
        return;
    }
    jet::Pager& pager = opened->db->pager();
    ScanTotals totals;
    std::uint64_t pages = 0;
    for (auto _ : state) {
        if (coldPager) {
            // The refresh runs inside the timed loop, so its cost belongs to the cold figures.
            // SkipWithError only marks the run as failed; the `break` is what leaves the loop.
            if (auto status = pager.refresh(); !status) {
                state.SkipWithError(status.message().c_str());
                break;
            }
        }
        // The pager keeps a running count, so a scan's share is a difference. It is taken after
        // the refresh, which keeps pages read by the refresh itself out of the figure.
        const std::uint64_t before = pager.pagesRead();
        if (auto status = scanTable(pager, *opened->def, totals, [](std::uint64_t) {}); !status) {
            state.SkipWithError(status.message().c_str());
            break;
        }
        pages += pager.pagesRead() - before;
    }
    // The totals cover all iterations. kIsRate divides by time and kAvgIterations by the
    // iterations: three scans of 512 rows leave 1,536 in totals.rows and give a rows_per_scan of
    // 512.
    state.SetBytesProcessed(static_cast<std::int64_t>(totals.bytes));
    state.counters["rows"] =
        benchmark::Counter(static_cast<double>(totals.rows), benchmark::Counter::kIsRate);
    state.counters["rows_per_scan"] =
        benchmark::Counter(static_cast<double>(totals.rows), benchmark::Counter::kAvgIterations);
    state.counters["pages_per_scan"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kAvgIterations);
}

// ---- whole-process export -------------------------------------------------------------------

enum class Exporter { Tavorin, MdbExport, ProcessStart };

// Kept beside the library's own figures because the summary needs the times after the run.
// BM_ExportProcess adds to the same entry whenever it is called, so the mean also covers the
// library's trial runs.
struct ExportTiming {
    double seconds = 0.0;
    std::uint64_t runs = 0;
    double mean() const { return runs ? seconds / static_cast<double>(runs) : 0.0; }
};
// Per table label; filled by the export benchmarks, printed after the run.
std::map<std::string, std::map<Exporter, ExportTiming>> exportTimings;
// Starting /bin/true: the part of every small export that is only process start.
ExportTiming processStart;

// Runs a program with stdout on /dev/null (or on `stdoutFd`) and waits for it.
jet::Status runProcess(const std::vector<std::string>& args, bool searchPath, int stdoutFd = -1) {
    // The array borrows pointers into `args`, which must stay unchanged until the spawn returns.
    // The cast is there because the spawn functions take non-const pointers, and the null pointer
    // at the end marks the end of the arguments.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions are carried out in the child, so the stdout of this process is untouched. Mode
    // 0 is enough for the open because O_CREAT is not given.
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Both functions return the error number instead of setting errno. Only posix_spawnp looks
    // through PATH, which the bare name mdb-export needs.
    const int error = searchPath
                          ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return jet::Status::io("cannot start " + args[0] + ": " + std::strerror(error));
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) != pid)
        return jet::Status::io("cannot wait for " + args[0]);
    // A program ended by a signal has no exit code, so WIFEXITED is tested first. The message
    // counts the arguments without the program name: mdb-export with a path and a table gives 2.
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)
        return jet::Status::io(args[0] + " failed (arguments: " + std::to_string(args.size() - 1) +
                               ", last: " + args.back() + ")");
    return jet::Status::ok();
}

void BM_ExportProcess(benchmark::State& state, const TableCase& c, Exporter exporter) {
    std::vector<std::string> args;
    switch (exporter) {
    case Exporter::Tavorin:
        args = {TAVORIN_DB_TOOL, "export", c.path, c.table};
        break;
    case Exporter::MdbExport:
        args = {"mdb-export", c.path, c.table};
        break;
    case Exporter::ProcessStart:
        args = {"/bin/true"};
        break;
    }
    // Only the chosen branch is evaluated, so ProcessStart with its empty label makes no entry in
    // exportTimings. For the two tools the entry appears even if no run succeeds; its `runs` then
    // stays 0. The reference stays valid because std::map does not move its elements.
    ExportTiming& timing =
        exporter == Exporter::ProcessStart ? processStart : exportTimings[c.label][exporter];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A failed run leaves before its time is added, so it cannot distort the mean.
        if (auto status = runProcess(args, exporter == Exporter::MdbExport); !status) {
            state.SkipWithError(status.message().c_str());
            break;
        }
        timing.seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++timing.runs;
    }
}

void printExportSummary() {
    if (exportTimings.empty())
        return;
    const double start = processStart.mean();
    std::printf("\nWhole-process export, mean wall time per run (output to /dev/null); starting "
                "/bin/true takes %.3f ms.\n",
                start * 1e3);
    std::printf("  %-34s %12s %12s %8s %14s\n", "table", "tavorin-db", "mdb-export", "ratio",
                "net of start");
    for (const auto& [label, byTool] : exportTimings) {
        auto ours = byTool.find(Exporter::Tavorin);
        auto theirs = byTool.find(Exporter::MdbExport);
        // A row needs at least one finished run of both tools; a mean of 0 would otherwise end up
        // in the division.
        if (ours == byTool.end() || theirs == byTool.end() || ours->second.runs == 0 ||
            theirs->second.runs == 0)
            continue;
        // With 50 ms for mdb-export, 8 ms for tavorin-db and 2 ms for /bin/true, the ratio is 50 /
        // 8 = 6.25 and the ratio net of start is 48 / 6 = 8. The goal is judged by the first of
        // the two.
        const double ratio = theirs->second.mean() / ours->second.mean();
        const double ourNet = ours->second.mean() - start;
        const double theirNet = theirs->second.mean() - start;
        std::printf("  %-34s %9.3f ms %9.3f ms %7.2fx", label.c_str(), ours->second.mean() * 1e3,
                    theirs->second.mean() * 1e3, ratio);
        // If /bin/true was not measured, or a mean is not above its time, the net ratio would say
        // nothing or turn negative, so a dash is printed.
        if (processStart.runs > 0 && ourNet > 0 && theirNet > 0)
            std::printf(" %13.2fx", theirNet / ourNet);
        else
            std::printf(" %14s", "-");
        std::printf("  goal (ours faster by 5x or more) %s\n", ratio >= 5.0 ? "met" : "not met");
    }
}

// ---- peak memory of a scan --------------------------------------------------------------------

// Peak resident set of this process in kilobytes (VmHWM). getrusage's ru_maxrss would do in a
// process of its own, but on Linux a process started by posix_spawn inherits the parent's
// high-water mark at exec, which hides everything below the benchmark process's own peak.
long peakRssKilobytes() {
    // The result is -1 if the file cannot be opened or holds no VmHWM line.
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1)
            break;
    std::fclose(status);
    return kilobytes;
}

// Runs in a fresh process (started by BM_ScanPeakRss), so that nothing measured before in the
// benchmark process hides the growth of the peak. Prints
// "<rss after open> <growth over the scan> <growth over the second half> <rows>" in kilobytes.
int rssProbe(const TableCase& c) {
    auto opened = openTable(c);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.status().message().c_str());
        return 1;
    }
    // For 512 rows this is 256. Tables of 0 or 1 rows get 1, because the callback counts from 1
    // and would never meet 0.
    const std::uint64_t half = std::max<std::uint64_t>(opened->def->rowCount / 2, 1);
    const long afterOpen = peakRssKilobytes();
    // If the scan ends before row `half`, this value stands, and the growth over the second half
    // equals the whole growth.
    long atHalf = afterOpen;
    ScanTotals totals;
    auto status = scanTable(opened->db->pager(), *opened->def, totals, [&](std::uint64_t rows) {
        if (rows == half)
            atHalf = peakRssKilobytes();
    });
    if (!status) {
        std::fprintf(stderr, "%s\n", status.message().c_str());
        return 1;
    }
    const long atEnd = peakRssKilobytes();
    // The order and number of these fields must match the sscanf in BM_ScanPeakRss. Errors go to
    // stderr, so stdout carries this line alone.
    std::printf("%ld %ld %ld %llu\n", afterOpen, atEnd - afterOpen, atEnd - atHalf,
                static_cast<unsigned long long>(totals.rows));
    return 0;
}

void BM_ScanPeakRss(benchmark::State& state, const TableCase& c) {
    long afterOpen = 0, growth = 0, secondHalf = 0;
    unsigned long long rows = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("cannot create a pipe");
            break;
        }
        // /proc/self/exe is the running binary, so the child is this same program, and
        // --rss_probe_file sends its main to rssProbe. runProcess waits for the child before
        // anything is read here, so the output must fit into the pipe's buffer, as one short line
        // does.
        auto status = runProcess(
            {"/proc/self/exe", "--rss_probe_file=" + c.path, "--rss_probe_table=" + c.table}, false,
            fds[1]);
        // Our copy of the write end must be closed before the read. While it is open, a child that
        // printed nothing would leave read() waiting instead of returning 0.
        close(fds[1]);
        char buffer[256] = {};
        // One byte less than the buffer is read, so the zero fill always leaves a terminator for
        // sscanf.
        const ssize_t got = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        if (!status || got <= 0 ||
            std::sscanf(buffer, "%ld %ld %ld %llu", &afterOpen, &growth, &secondHalf, &rows) != 4) {
            state.SkipWithError(status ? "the memory probe printed nothing"
                                       : status.message().c_str());
            break;
        }
    }
    state.counters["rss_after_open_kb"] = static_cast<double>(afterOpen);
    state.counters["rss_growth_kb"] = static_cast<double>(growth);
    state.counters["rss_growth_2nd_half_kb"] = static_cast<double>(secondHalf);
    state.counters["rows"] = static_cast<double>(rows);
    std::error_code ignored;
    state.counters["file_kb"] =
        static_cast<double>(std::filesystem::file_size(c.path, ignored) / 1024);
}

// ---- index lookup against scan ---------------------------------------------------------------

struct LookupSetup {
    // `column` and `index` point into the definition that opened.def keeps alive. Moving the setup
    // moves only the owning pointers, so both stay valid when it is returned.
    OpenTable opened;
    const jet::Column* column = nullptr;
    const jet::RealIndex* index = nullptr;
    std::int64_t target = 0; // key of the last row in storage order: the worst case of a scan
    jet::Bytes key;
};

// The index found may have further columns after this one, and the result is null if no index
// starts with the column. prepareLookup checks for both.
const jet::RealIndex* indexFor(const jet::TableDef& def, const jet::Column& column) {
    // Prefer the primary key, then any index that starts with the column.
    for (const auto& logical : def.logicalIndexes) {
        const auto& real = def.realIndexes[static_cast<std::size_t>(logical.realIndex)];
        if (logical.primaryKey() && real.columns.front().columnNumber == column.number)
            return &real;
    }
    for (const auto& real : def.realIndexes)
        if (!real.columns.empty() && real.columns.front().columnNumber == column.number)
            return &real;
    return nullptr;
}

jet::Result<LookupSetup> prepareLookup(const TableCase& c) {
    LookupSetup s;
    JET_ASSIGN(s.opened, openTable(c));
    const jet::TableDef& def = *s.opened.def;
    // A table without a primary key leaves `column` null, as does an unknown column name; both end
    // in the error below.
    if (c.keyColumn.empty()) {
        for (const auto& logical : def.logicalIndexes)
            if (logical.primaryKey())
                s.column =
                    def.columnByNumber(def.realIndexes[static_cast<std::size_t>(logical.realIndex)]
                                           .columns.front()
                                           .columnNumber);
    } else {
        s.column = def.column(jet::fromUtf8(c.keyColumn));
    }
    if (!s.column)
        return jet::Status::notFound(def.displayName() + ": no key column for the lookup");
    s.index = indexFor(def, *s.column);
    // The key encoded below holds a single value, so an index over several columns cannot be
    // searched with it.
    if (!s.index || s.index->columns.size() != 1)
        return jet::Status::notFound(def.displayName() + ": no single-column index on " +
                                     jet::toUtf8(s.column->name));
    // The key is picked up as std::int64_t here and in lookupOnce, so only whole-number columns
    // can serve.
    if (s.column->type != jet::ColumnType::Long && s.column->type != jet::ColumnType::Integer &&
        s.column->type != jet::ColumnType::Byte)
        return jet::Status::badValue(jet::toUtf8(s.column->name) + " is not a whole number");

    // One full scan before the timing finds the target. Each row with a key overwrites it, so keys
    // 7, 3, null in storage order leave 3.
    jet::TableReader reader(s.opened.db->pager(), def);
    JET_TRY(reader.start());
    bool any = false;
    while (true) {
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            break;
        JET_ASSIGN(jet::Value v, reader.value(*s.column));
        if (const auto* n = std::get_if<std::int64_t>(&v)) {
            s.target = *n;
            any = true;
        }
    }
    if (!any)
        return jet::Status::notFound(def.displayName() + ": no row with a key");
    // The encoding is told the direction of the index column, so that the key matches the bytes
    // stored in the index.
    JET_ASSIGN(s.key, jet::encodeKey({{s.column->type, s.index->columns.front().ascending}},
                                     {jet::Value{s.target}}));
    return s;
}

enum class LookupMethod { Index, Scan };

// One lookup: the row whose key is the target, with all its values decoded.
jet::Status lookupOnce(LookupSetup& s, LookupMethod method) {
    jet::Pager& pager = s.opened.db->pager();
    const jet::TableDef& def = *s.opened.def;
    if (method == LookupMethod::Index) {
        jet::IndexReader index(pager, def, *s.index);
        JET_ASSIGN(auto rows, index.find(s.key));
        if (rows.empty())
            return jet::Status::notFound("the index does not hold the key");
        JET_ASSIGN(jet::PointedRow row, jet::readRowAt(pager, def, rows.front()));
        const std::string context = def.displayName();
        JET_ASSIGN(auto fields, jet::splitRow(def, row.bytes, context));
        // Fields and def.columns run in parallel. Decoding every field gives this path the same
        // work per row as reader.values() in the scan, so the two methods differ only in how they
        // find the row.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            JET_ASSIGN(jet::Value v, jet::decodeField(pager, def.columns[i], fields[i], context));
            benchmark::DoNotOptimize(v);
        }
        return jet::Status::ok();
    }
    jet::TableReader reader(pager, def);
    JET_TRY(reader.start());
    while (true) {
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            return jet::Status::notFound("the scan did not meet the key");
        // Until the row is found only the key column is decoded; a null key fails the get_if and
        // is passed over. The scan returns at the first match.
        JET_ASSIGN(jet::Value v, reader.value(*s.column));
        if (const auto* n = std::get_if<std::int64_t>(&v); n && *n == s.target) {
            JET_ASSIGN(auto values, reader.values());
            benchmark::DoNotOptimize(values.data());
            return jet::Status::ok();
        }
    }
}

// With `coldPager` the page cache is emptied before each lookup (inside the timing), so
// pages_per_lookup counts every page the lookup needs; warm lookups read none.
void BM_Lookup(benchmark::State& state, const TableCase& c, LookupMethod method, bool coldPager) {
    // The setup contains a full scan of its own, so it has to stay outside the timed loop.
    auto setup = prepareLookup(c);
    if (!setup) {
        state.SkipWithError(setup.status().message().c_str());
        return;
    }
    jet::Pager& pager = setup->opened.db->pager();
    std::uint64_t pages = 0;
    for (auto _ : state) {
        if (coldPager) {
            if (auto status = pager.refresh(); !status) {
                state.SkipWithError(status.message().c_str());
                break;
            }
        }
        const std::uint64_t before = pager.pagesRead();
        if (auto status = lookupOnce(*setup, method); !status) {
            state.SkipWithError(status.message().c_str());
            break;
        }
        pages += pager.pagesRead() - before;
    }
    state.counters["pages_per_lookup"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kAvgIterations);
    state.counters["key"] = static_cast<double>(setup->target);
    state.counters["table_rows"] = static_cast<double>(setup->opened.def->rowCount);
}

// ---- registration -------------------------------------------------------------------------

void registerAll(const Options& options) {
    const std::string real = options.fixtures + "/real-mdb/";
    const std::string tavdata = options.fixtures + "/tavdata-reference/Tavdata.mdb";
    // Table1 is the largest fixture table (512 rows on 4 pages); Nachrichten holds a
    // 5,000-character memo on three LVAL pages; MSP_PROJECTS a 22 KB OLE value in a page chain.
    std::vector<TableCase> scans = {
        {"compIndexTestV2000/Table1", real + "compIndexTestV2000.mdb", "Table1", "CD_AGENTE"},
        {"Tavdata/Nachrichten", tavdata, "Nachrichten", ""},
        {"test2V2000/MSP_PROJECTS", real + "test2V2000.mdb", "MSP_PROJECTS", ""},
    };
    std::vector<TableCase> lookups = {
        {"Tavdata/Mitarbeiter", tavdata, "Mitarbeiter", ""},
        scans.front(),
    };
    if (options.extra) {
        scans.push_back(*options.extra);
        lookups.push_back(*options.extra);
    }

    for (const auto& c : scans) {
        benchmark::RegisterBenchmark(("Scan/" + c.label).c_str(), BM_Scan, c, false);
        benchmark::RegisterBenchmark(("ScanColdPager/" + c.label).c_str(), BM_Scan, c, true);
    }
    // The export happens in a child process. UseRealTime makes wall time count, since the CPU time
    // of this process would leave the child's work out.
    for (const auto& c : scans) {
        benchmark::RegisterBenchmark(("ExportProcess/tavorin-db/" + c.label).c_str(),
                                     BM_ExportProcess, c, Exporter::Tavorin)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ExportProcess/mdb-export/" + c.label).c_str(),
                                     BM_ExportProcess, c, Exporter::MdbExport)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("ExportProcess/bin-true", BM_ExportProcess, TableCase{},
                                 Exporter::ProcessStart)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    // One iteration is enough because each starts a fresh process, and the counters keep only the
    // last result.
    for (const auto& c : scans)
        benchmark::RegisterBenchmark(("ScanPeakRss/" + c.label).c_str(), BM_ScanPeakRss, c)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    for (const auto& c : lookups) {
        for (bool cold : {true, false}) {
            const std::string pagerText = cold ? "/cold_pager" : "/warm_pager";
            benchmark::RegisterBenchmark(("LookupIndex/" + c.label + pagerText).c_str(), BM_Lookup,
                                         c, LookupMethod::Index, cold);
            benchmark::RegisterBenchmark(("LookupScan/" + c.label + pagerText).c_str(), BM_Lookup,
                                         c, LookupMethod::Scan, cold);
        }
    }
}

// An unset variable reads as an empty string, which main treats like a flag that was not given.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

using benchsummary::flagValue;

int main(int argc, char** argv) {
    // Google Benchmark takes its own flags out of argv first, so whatever remains must be one of
    // ours or is refused below.
    benchmark::Initialize(&argc, argv);
    Options options;
    std::string file = environment("TAVORIN_BENCH_FILE");
    std::string table = environment("TAVORIN_BENCH_TABLE");
    std::string key = environment("TAVORIN_BENCH_KEY");
    std::string probeFile, probeTable;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // flagValue writes its target only on a match, so the values from the environment stand as
        // defaults and a flag replaces them. The chain stops at the first match.
        if (!flagValue(arg, "fixtures", options.fixtures) && !flagValue(arg, "bench_file", file) &&
            !flagValue(arg, "bench_table", table) && !flagValue(arg, "bench_key", key) &&
            !flagValue(arg, "rss_probe_file", probeFile) &&
            !flagValue(arg, "rss_probe_table", probeTable)) {
            std::fprintf(stderr,
                         "jet_bench: unknown argument '%s'\n"
                         "  --fixtures=DIR --bench_file=PATH --bench_table=NAME "
                         "--bench_key=COLUMN\n",
                         arg.c_str());
            return 1;
        }
    }
    // The probe has to return before anything is registered or run: benchmarks in the child would
    // raise its peak and print into the pipe.
    if (!probeFile.empty())
        return rssProbe({"", probeFile, probeTable, ""});
    // With the file /data/big.mdb and no table name, the label becomes "big/Nachrichten".
    if (!file.empty())
        options.extra = TableCase{fileLabel(file) + "/" + (table.empty() ? "Nachrichten" : table),
                                  file, table.empty() ? "Nachrichten" : table, key};

    registerAll(options);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printExportSummary();
    return 0;
}
