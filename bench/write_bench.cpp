// Benchmarks of the Jet 4 write side and of a large message table:
//   - inserts, updates and deletes on Nachrichten, one transaction per change (as the program
//     writes) and batched, with the bytes each change writes (pages and journal) and its syncs;
//   - building a file of 100 000 messages with every index maintained (cached under /tmp);
//   - lookups by ID and by MAID through their indexes against full scans on that file, with the
//     pages each lookup reads from a cold pager.
// After the run, a page-by-page account of single inserts is printed.
//
//   jet_write_bench [benchmark flags] [--write_ops=N] [--big_rows=N] [--rebuild_big_file]
//   jet_write_bench --big_file_path     (builds the file if needed and prints its path)
//
// The whole-process export against mdb-export and the peak memory of a scan of the big file are
// measured by jet_bench: jet_bench --bench_file=$(jet_write_bench --big_file_path) ...

#include "db/jet/database.h"
#include "db/jet/index_key.h"
#include "db/jet/index_reader.h"
#include "db/jet/journal.h"
#include "db/jet/row.h"
#include "db/jet/table_reader.h"
#include "db/jet/table_writer.h"
#include "tools/tavorin-db/office_file.h"

#include "bench/summary.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using jet::Status;
using Clock = std::chrono::steady_clock;

// Bump when the content of the big file changes, so that an old cached copy is not reused.
constexpr int kBigFileVersion = 2;
// Also sets the number of batched iterations: registerAll divides the wanted operations by it.
constexpr std::size_t kBatchSize = 100;       // changes per transaction of the batched runs
// With the default 100,000 rows the build takes 100 transactions. BM_Write uses the same size when
// it adds rows to update or delete.
constexpr std::size_t kBuildBatchSize = 1000; // rows per transaction while building the file
// The total that createOffice fills up to, counting the colleagues the demo office already has.
constexpr int kEmployees = 2000;

// main fills this before registerAll runs. The benchmarks read it while they run, so it must not
// change afterwards: the name of the big file is derived from bigRows each time it is asked for.
struct Options {
    std::int64_t writeOps = 300; // changes per write benchmark
    std::int64_t bigRows = 100000;
    bool rebuild = false;
};
Options options;

const fs::path& benchFolder() {
    return benchsummary::folder();
}

// A file of this process's own under the bench folder.
std::string scratchPath(const std::string& stem) {
    // The process ID keeps parallel runs apart and the counter keeps the files of one run apart,
    // as in "work-1234-1-new_office.mdb".
    static int counter = 0;
    return (benchFolder() / ("work-" + std::to_string(getpid()) + "-" + std::to_string(++counter) +
                             "-" + stem + ".mdb"))
        .string();
}

double loadAverage() {
    // getloadavg returns how many samples it delivered. One is asked for, the average over the
    // last minute; anything else but 1 gives -1.
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// ---- a file device that counts what reaches the disk -----------------------------------------

struct WriteCounts {
    // The bytes are those handed to write(), split by whether the database or its journal received
    // them. One object is shared by both wrappers and the benchmark, and it adds up until somebody
    // assigns a fresh one, as accountInsert does.
    std::uint64_t databaseBytes = 0;
    std::uint64_t journalBytes = 0;
    std::uint64_t journals = 0;
    std::uint64_t syncs = 0; // file syncs and folder syncs (journal creation and removal)
    double syncSeconds = 0.0;
    // Page numbers counted from 0 at the start of the file. A page written twice appears once, and
    // the set keeps them ascending, which is the order accountInsert prints them in.
    std::set<std::uint32_t> pagesWritten; // since the last clear
};

// Forwards everything to the disk file; the journal it opens is wrapped too.
class CountingFile : public jet::ForwardingFile {
public:
    // The counts are shared rather than owned: the database takes over the file device, while the
    // caller goes on reading the figures through its own pointer. `journal` decides which byte
    // counter write() uses.
    CountingFile(std::unique_ptr<jet::FileDevice> inner, std::shared_ptr<WriteCounts> counts,
                 bool journal = false)
        : ForwardingFile(std::move(inner)), counts_(std::move(counts)), journal_(journal) {}

    // Counting comes before the forwarded call, so a write that fails is counted too. With the
    // 4,096-byte pages of Jet 4, a write at offset 8,704 belongs to page 8704 / 4096 = 2. Journal
    // writes add to no page list, because their offsets are positions in another file.
    Status write(std::uint64_t offset, const std::uint8_t* buffer, std::size_t length) override {
        if (journal_) {
            counts_->journalBytes += length;
        } else {
            counts_->databaseBytes += length;
            // A commit writes at most one page per call (from its first to its last changed
            // sector); a rollback writes single sectors.
            if (length <= jet::format::kPageSize)
                counts_->pagesWritten.insert(
                    static_cast<std::uint32_t>(offset / jet::format::kPageSize));
        }
        return inner().write(offset, buffer, length);
    }
    Status sync() override {
        return timed([&] { return inner().sync(); });
    }
    // The journal gets a wrapper with the same counts, so its writes and syncs land in the same
    // object. `journals` goes up only when one is opened for writing; any other way of opening is
    // wrapped but not counted. A failed open returns before either happens.
    jet::Result<std::unique_ptr<jet::FileDevice>> openJournal(jet::JournalOpen how) override {
        JET_ASSIGN(auto journal, inner().openJournal(how));
        if (how == jet::JournalOpen::ForWriting)
            ++counts_->journals;
        return std::unique_ptr<jet::FileDevice>(
            std::make_unique<CountingFile>(std::move(journal), counts_, true));
    }
    // Removing a journal is counted and timed as a sync, because the removal includes the folder
    // sync that WriteCounts mentions.
    Status removeJournal() override {
        return timed([&] { return inner().removeJournal(); });
    }

private:
    // Adds the time and the count whether the call succeeds or fails, and hands its status on
    // unchanged.
    template <typename F> Status timed(F f) {
        const auto start = Clock::now();
        Status status = f();
        counts_->syncSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        ++counts_->syncs;
        return status;
    }

    std::shared_ptr<WriteCounts> counts_;
    bool journal_;
};

struct CountedDatabase {
    std::unique_ptr<jet::Database> db;
    std::shared_ptr<WriteCounts> counts;
};

// The disk file is wrapped before the database sees it, so every write made through this database
// passes the counters, starting with the opening itself.
jet::Result<CountedDatabase> openCounted(const std::string& path) {
    CountedDatabase c;
    c.counts = std::make_shared<WriteCounts>();
    JET_ASSIGN(auto disk, jet::openDiskFile(path, jet::OpenMode::ReadWrite));
    JET_ASSIGN(c.db,
               jet::Database::open(std::make_unique<CountingFile>(std::move(disk), c.counts)));
    return c;
}

// ---- message rows --------------------------------------------------------------------------

struct MessageColumns {
    // These are column numbers, not positions in the row. They are the keys of jet::ColumnValues
    // and the argument of columnByNumber. The zeros are only start values; messageColumns returns
    // an object with all six filled in, or an error.
    std::uint16_t id = 0, maid = 0, text = 0, read = 0, author = 0, created = 0;
};

jet::Result<MessageColumns> messageColumns(const jet::TableDef& def) {
    MessageColumns m;
    // Each name is paired with the member that receives its number, so another column needs one
    // more member and one more pair. The loop stops at the first name the table lacks and names it
    // in the error.
    const std::pair<const char16_t*, std::uint16_t*> wanted[] = {
        {u"ID", &m.id},        {u"MAID", &m.maid},          {u"Nachricht", &m.text},
        {u"gelesen", &m.read}, {u"ErstellerID", &m.author}, {u"Erstellungsdatum", &m.created}};
    for (const auto& [name, number] : wanted) {
        const jet::Column* column = def.column(name);
        if (!column)
            return Status::notFound(def.displayName() + " has no column " +
                                    jet::toUtf8(std::u16string(name)));
        *number = column->number;
    }
    return m;
}

// Plausible messages: German words with umlauts, lengths spread over 20..1000 characters with
// most of them short (log-uniform), and one in two hundred long (4 000..30 000: a page chain).
class MessageMaker {
public:
    // `employees` must not be empty, since recipient() and anyone() use size() - 1 as the last
    // index; employeeIds guarantees that by returning an error for an empty table. The fixed seed
    // makes a run repeatable, and callers pass different seeds to get different messages.
    explicit MessageMaker(std::vector<std::int64_t> employees, std::uint64_t seed = 4711)
        : employees_(std::move(employees)), rng_(seed) {}

    std::u16string text(std::size_t characters) {
        static const char16_t* const words[] = {
            u"Besprechung", u"morgen", u"um",         u"Uhr",       u"im",       u"großen",
            u"Raum",        u"bitte",  u"Rückruf",    u"Kunde",     u"wegen",    u"Angebot",
            u"Müller",      u"hat",    u"angerufen",  u"Urlaub",    u"nächste",  u"Woche",
            u"Prüfung",     u"der",    u"Unterlagen", u"für",       u"Schröder", u"Außendienst",
            u"Grüße",       u"Termin", u"verschoben", u"Lieferung", u"ist",      u"da"};
        std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
        std::u16string out;
        // Words are added until the text is at least long enough, and resize then cuts it to the
        // exact length, if need be in the middle of a word. About one separator in 17 ends a
        // sentence and a line, the others are spaces. A length of 0 gives an empty text.
        while (out.size() < characters) {
            if (!out.empty())
                out += (rng_() % 17 == 0) ? u".\r\n" : u" ";
            out += words[pick(rng_)];
        }
        out.resize(characters);
        return out;
    }

    std::size_t textLength() {
        if (rng_() % 200 == 0)
            return std::uniform_int_distribution<std::size_t>(4000, 30000)(rng_);
        // The exponent is uniform, so the length is log-uniform: u = 0 gives 20, u = 0.5 gives 20
        // * 7.07 = 141, and u close to 1 gives almost 1,000. Half of the ordinary messages
        // therefore have at most about 141 characters.
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
        return static_cast<std::size_t>(20.0 * std::pow(50.0, u)); // 20..1000
    }

    // Some colleagues get far more messages than others.
    std::int64_t recipient() {
        // The power pulls the index towards the front of the list. With 2,000 employees, u = 0.25
        // gives 0.125 * 2000 = 250, so a quarter of the messages goes to the first eighth of them.
        // The min() keeps the index inside the list should rounding carry the product up to the
        // size.
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
        return employees_[std::min(
            employees_.size() - 1,
            static_cast<std::size_t>(std::pow(u, 1.5) * static_cast<double>(employees_.size())))];
    }
    // Authors are spread evenly, unlike recipients.
    std::int64_t anyone() {
        return employees_[std::uniform_int_distribution<std::size_t>(0,
                                                                     employees_.size() - 1)(rng_)];
    }

    jet::ColumnValues row(const MessageColumns& c, double createdDays,
                          std::optional<std::size_t> length = std::nullopt) {
        // The order of the random draws decides what a seed produces, so moving these lines
        // changes the content of the big file. The ID is left out of the values. textLength() is
        // an argument of value_or and is evaluated even if a length is given, so a given length
        // does not save its draws.
        jet::ColumnValues v;
        v[c.maid] = recipient();
        v[c.text] = text(length.value_or(textLength()));
        v[c.author] = anyone();
        v[c.created] = jet::DateTime{createdDays};
        // One message in twenty stays unread: its read column is left unset. The others are read
        // 0.01 days after creation, which is 14.4 minutes.
        if (rng_() % 20 != 0) // most messages have been read
            v[c.read] = jet::DateTime{createdDays + 0.01};
        return v;
    }

    std::mt19937_64& rng() { return rng_; }

private:
    std::vector<std::int64_t> employees_;
    std::mt19937_64 rng_;
};

// Reads only the ID column of each row and skips values that are not whole numbers. An empty
// result is an error here, because MessageMaker needs at least one employee.
jet::Result<std::vector<std::int64_t>> employeeIds(jet::Database& db) {
    JET_ASSIGN(auto def, db.table(u"Mitarbeiter"));
    const jet::Column* id = def->column(u"ID");
    if (!id)
        return Status::notFound("Mitarbeiter has no column ID");
    std::vector<std::int64_t> ids;
    jet::TableReader reader(db.pager(), *def);
    JET_TRY(reader.start());
    while (true) {
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            break;
        JET_ASSIGN(jet::Value v, reader.value(*id));
        if (const auto* n = std::get_if<std::int64_t>(&v))
            ids.push_back(*n);
    }
    if (ids.empty())
        return Status::notFound("Mitarbeiter is empty");
    return ids;
}

// Every ID of Nachrichten, in storage order.
jet::Result<std::vector<std::int64_t>> messageIds(jet::Database& db) {
    JET_ASSIGN(auto def, db.table(u"Nachrichten"));
    JET_ASSIGN(MessageColumns c, messageColumns(*def));
    // Unlike employeeIds, an empty table is no error here and gives an empty list.
    std::vector<std::int64_t> ids;
    jet::TableReader reader(db.pager(), *def);
    JET_TRY(reader.start());
    while (true) {
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            break;
        JET_ASSIGN(jet::Value v, reader.value(*def->columnByNumber(c.id)));
        if (const auto* n = std::get_if<std::int64_t>(&v))
            ids.push_back(*n);
    }
    return ids;
}

// Inserts `count` messages, `perTransaction` in each write.
Status addMessages(jet::Database& db, MessageMaker& maker, std::int64_t count,
                   std::size_t perTransaction, double firstDay) {
    // `done` lives outside the transactions and is carried on by the inner loop: 2,500 messages at
    // 1,000 per transaction become writes of 1,000, 1,000 and 500. `perTransaction` must be at
    // least 1, or the outer loop would make no progress. If a later write fails, the batches
    // before it stay in the file.
    std::int64_t done = 0;
    while (done < count) {
        JET_TRY(db.write([&](jet::WriteContext& context) -> Status {
            JET_ASSIGN(jet::TableDef * def, context.table(u"Nachrichten"));
            // The definition comes from the context of this write, so the columns and the writer
            // are set up anew for each transaction.
            JET_ASSIGN(MessageColumns c, messageColumns(*def));
            jet::TableWriter writer(context.transaction(), *def);
            for (std::size_t i = 0; i < perTransaction && done < count; ++i, ++done) {
                // Creation times advance by one day for every 500 messages: message 1,250 is dated
                // firstDay + 2.5.
                JET_TRY(writer.insert(maker.row(c, firstDay + static_cast<double>(done) / 500.0)));
            }
            return Status::ok();
        }));
    }
    return Status::ok();
}

// A demo office with as many colleagues as a mid-sized office has.
Status createOffice(const std::string& path) {
    // The demo office is written first and then opened again for the additional colleagues, which
    // all go into one transaction.
    JET_TRY(tool::createDemoOffice(path, tool::localNow()).status());
    JET_ASSIGN(auto db, jet::Database::open(path, jet::OpenMode::ReadWrite));
    JET_ASSIGN(auto existing, employeeIds(*db));
    return db->write([&](jet::WriteContext& context) -> Status {
        JET_ASSIGN(jet::TableDef * def, context.table(u"Mitarbeiter"));
        jet::TableWriter writer(context.transaction(), *def);
        // Counting starts at the number of existing rows, so the total comes to kEmployees: a demo
        // office with 12 colleagues would get 1,988 more, numbered 12 to 1999. If there were
        // already enough, nothing would be inserted.
        for (std::size_t n = existing.size(); n < kEmployees; ++n) {
            jet::ColumnValues v;
            // The number in the name and in USERID keeps the added rows distinct. The four columns
            // are used without a check, so the table made by createDemoOffice has to have them.
            v[def->column(u"Nachname")->number] = u"Kollege " + jet::fromUtf8(std::to_string(n));
            v[def->column(u"Vorname")->number] = std::u16string(u"Kim");
            v[def->column(u"USERID")->number] = u"kollege" + jet::fromUtf8(std::to_string(n));
            v[def->column(u"Status")->number] = std::int64_t{1};
            JET_TRY(writer.insert(v));
        }
        return Status::ok();
    });
}

// ---- the big file --------------------------------------------------------------------------

struct BigFile {
    // For a cached file, the time, the load and the date come from the notes beside it and
    // describe the run that built it, not this one. `builtNow` tells the two cases apart.
    std::string path;
    double buildSeconds = 0.0;
    double buildLoad = 0.0;
    std::string builtAt;
    bool builtNow = false;
};

// The defaults give "nachrichten-100000-v2.mdb". Row count and version are part of the name, so
// files of different sizes lie side by side, and a new version is built without touching the old
// one.
std::string bigFilePath() {
    return (benchFolder() / ("nachrichten-" + std::to_string(options.bigRows) + "-v" +
                             std::to_string(kBigFileVersion) + ".mdb"))
        .string();
}

// The text contains a space, which is why it stands last in the build notes, where the rest of the
// line can be read as one piece.
std::string timeText() {
    std::time_t t = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", std::localtime(&t));
    return text;
}

// Builds the file once; later runs reuse it and report the build time recorded beside it.
jet::Result<BigFile> ensureBigFile() {
    // Several benchmarks ask for the file, and this makes sure that one process builds or looks it
    // up once; with --rebuild_big_file it is therefore rebuilt only for the first caller. An error
    // returns before `made` is set, so the next caller tries again.
    static std::optional<BigFile> made;
    if (made)
        return *made;
    BigFile big;
    big.path = bigFilePath();
    const std::string notes = big.path + ".build";
    std::error_code ignored;
    fs::create_directories(benchFolder(), ignored);
    // Both files must be there. The notes are written last, so a database without them comes from
    // a build that did not get to its end.
    if (!options.rebuild && fs::exists(big.path) && fs::exists(notes)) {
        std::ifstream in(notes);
        // Reads the two numbers, skips the blank after them and takes the rest of the line as the
        // date. The order must match the line written at the end of this function.
        std::getline(in >> big.buildSeconds >> big.buildLoad >> std::ws, big.builtAt);
        if (in || in.eof()) {
            made = big;
            return big;
        }
    }
    // The build runs under a name of its own with the process ID in it. An interrupted build thus
    // never appears under the final name, and two processes do not write into the same file. What
    // an earlier process with the same ID may have left is removed first.
    const std::string building = big.path + ".part-" + std::to_string(getpid());
    fs::remove(building, ignored);
    fs::remove(jet::journalPath(building), ignored);
    JET_TRY(createOffice(building));
    {
        // The inner block closes the database before its file and journal are renamed below.
        JET_ASSIGN(auto db, jet::Database::open(building, jet::OpenMode::ReadWrite));
        JET_ASSIGN(auto employees, employeeIds(*db));
        MessageMaker maker(employees);
        const double load = loadAverage();
        const auto start = Clock::now();
        // The first day is set back by bigRows / 500 days, so that the newest message ends just
        // before now: 100,000 rows start 200 days ago. Creating the office and opening the file
        // are not part of the build time.
        JET_TRY(addMessages(*db, maker, options.bigRows, kBuildBatchSize,
                            tool::localNow().days - static_cast<double>(options.bigRows) / 500.0));
        big.buildSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The higher of the loads before and after the build is kept, as a hint whether other work
        // disturbed the measurement.
        big.buildLoad = std::max(load, loadAverage());
    }
    big.builtAt = timeText();
    big.builtNow = true;
    // The journal stays beside its file from commit to commit; it moves with the file, so that
    // the file is as the program leaves it (readers keep their cache while nobody commits).
    fs::remove(jet::journalPath(big.path), ignored);
    // An old journal under the final name was removed just before, so the new database cannot end
    // up next to the journal of its predecessor. The database itself follows only after its
    // journal is in place.
    if (fs::exists(jet::journalPath(building)))
        fs::rename(jet::journalPath(building), jet::journalPath(big.path));
    fs::rename(building, big.path);
    // Written after the rename, since the notes are what makes later runs accept the file as
    // complete.
    std::ofstream(notes) << big.buildSeconds << ' ' << big.buildLoad << ' ' << big.builtAt << '\n';
    made = big;
    return big;
}

// The build happens before the loop, and the loop only hands over the recorded seconds. This needs
// the manual time and the single iteration set in registerAll. With a cached file the figures are
// those of the earlier build.
void BM_BuildBigFile(benchmark::State& state) {
    auto big = ensureBigFile();
    if (!big) {
        state.SkipWithError(big.status().message().c_str());
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(big->buildSeconds);
    const auto rows = static_cast<double>(options.bigRows);
    state.counters["rows"] = rows;
    state.counters["rows_per_s"] = rows / big->buildSeconds;
    state.counters["rows_per_txn"] = static_cast<double>(kBuildBatchSize);
    state.counters["load_at_build"] = big->buildLoad;
    std::error_code ignored;
    state.counters["file_mb"] =
        static_cast<double>(fs::file_size(big->path, ignored)) / (1024.0 * 1024.0);
    state.SetLabel(big->builtNow ? "built in this run"
                                 : "cached, built " + big->builtAt + " (--rebuild_big_file)");
}

// ---- write benchmarks ----------------------------------------------------------------------

enum class Base { NewOffice, BigFile };
enum class Change { Insert, UpdateRead, UpdateText, Delete };

// The result is part of the benchmark name and, through scratchPath, of the working file's name,
// so it must be usable in both.
const char* baseName(Base base) {
    return base == Base::NewOffice ? "new_office" : "100k_rows";
}

// The first commit's sync would otherwise also flush the whole new file to the disk.
jet::Result<std::string> syncedFile(const std::string& path) {
    // The sync concerns the file and not the handle that wrote it, so a fresh handle is enough. It
    // is opened without CountingFile and therefore does not show up in any count.
    JET_ASSIGN(auto file, jet::openDiskFile(path, jet::OpenMode::ReadWrite));
    JET_TRY(file->sync());
    return path;
}

// A file of its own for one benchmark: a new office, or a copy of the big file.
jet::Result<std::string> workingFile(Base base) {
    std::error_code ignored;
    fs::create_directories(benchFolder(), ignored);
    // The caller owns the file behind the returned path and removes it with RemoveOnExit.
    const std::string path = scratchPath(baseName(base));
    if (base == Base::NewOffice) {
        JET_TRY(createOffice(path));
        return syncedFile(path);
    }
    JET_ASSIGN(BigFile big, ensureBigFile());
    std::error_code error;
    // Working on a copy leaves the cached file as it was built, whatever the benchmark inserts or
    // deletes. Only the database file is copied, not the journal beside it.
    fs::copy_file(big.path, path, fs::copy_options::overwrite_existing, error);
    if (error)
        return Status::io(path + ": " + error.message());
    return syncedFile(path);
}

// Has to be declared before the database that uses the file: locals are destroyed in reverse
// order, so the database is closed first and its files are removed after that. Errors are ignored,
// as a destructor has nobody to report them to.
struct RemoveOnExit {
    std::string path;
    ~RemoveOnExit() {
        std::error_code ignored;
        fs::remove(path, ignored);
        fs::remove(jet::journalPath(path), ignored);
    }
};

// One benchmark iteration is one transaction of `perTransaction` changes.
void BM_Write(benchmark::State& state, Base base, Change change, std::size_t perTransaction) {
    auto path = workingFile(base);
    if (!path) {
        state.SkipWithError(path.status().message().c_str());
        return;
    }
    RemoveOnExit cleanup{*path};
    // The number of changes the whole run will make, known before the loop: 300 iterations of 1
    // change give 300, 6 iterations of 100 give 600. It decides how many rows are prepared below.
    const auto ops = static_cast<std::size_t>(state.max_iterations) * perTransaction;
    std::vector<std::int64_t> targets; // IDs the updates and deletes work on
    std::vector<std::int64_t> employees;
    {
        // The preparation uses a plain database in a block of its own. It is closed before the
        // counted one is opened, so its writes are not counted and the measured database starts
        // with its own pager.
        auto db = jet::Database::open(*path, jet::OpenMode::ReadWrite);
        // A failed open is turned into a failed result here, so that one check at the end of the
        // block covers all preparation steps.
        auto ids = db ? employeeIds(**db) : jet::Result<std::vector<std::int64_t>>(db.status());
        Status status = ids.status();
        if (status && change != Change::Insert) {
            // Enough rows to change, some of them beyond what the file holds already.
            MessageMaker filler(*ids, 99);
            // As many rows as there will be changes are added, so that even a new office has
            // enough to update or delete.
            status = addMessages(**db, filler, static_cast<std::int64_t>(ops), kBuildBatchSize,
                                 tool::localNow().days);
            auto all = status ? messageIds(**db) : jet::Result<std::vector<std::int64_t>>(status);
            status = all.status();
            if (status) {
                targets = std::move(*all);
                // Shuffling spreads the changes over the file instead of following storage order,
                // and the fixed seed picks the same order for the same file. The IDs are distinct,
                // so a delete does not come back to a row that is already gone.
                std::shuffle(targets.begin(), targets.end(), std::mt19937_64(7));
                targets.resize(std::min(targets.size(), ops));
            }
        }
        if (!status) {
            state.SkipWithError(status.message().c_str());
            return;
        }
        employees = std::move(*ids);
    }
    auto opened = openCounted(*path);
    if (!opened) {
        state.SkipWithError(opened.status().message().c_str());
        return;
    }
    jet::Database& db = *opened->db;
    WriteCounts& counts = *opened->counts;
    // A different seed than the filler above and the big file, so the inserted messages are not a
    // repetition of those already stored.
    MessageMaker maker(employees, 1234);
    std::size_t next = 0;
    std::uint64_t staged = 0, pagesRead = 0;
    const double now = tool::localNow().days;

    // Measured separately from the library, because the summary lines below need the elapsed time
    // inside this function.
    const auto started = Clock::now();
    for (auto _ : state) {
        // Taken around the whole write, so pages read for lookups and index changes count as well
        // as those of the commit.
        const std::uint64_t readBefore = db.pager().pagesRead();
        Status status = db.write([&](jet::WriteContext& context) -> Status {
            JET_ASSIGN(jet::TableDef * def, context.table(u"Nachrichten"));
            JET_ASSIGN(MessageColumns c, messageColumns(*def));
            jet::TableWriter writer(context.transaction(), *def);
            for (std::size_t i = 0; i < perTransaction; ++i) {
                if (change == Change::Insert) {
                    JET_TRY(writer.insert(maker.row(c, now)));
                    continue;
                }
                // `next` runs on across transactions, so each target is used once. Running out is
                // reported as an error instead of repeating a row.
                if (next >= targets.size())
                    return Status::notFound("ran out of rows to change");
                const std::int64_t id = targets[next++];
                // Finding the row by its ID is part of the transaction, so the timing covers the
                // lookup as well as the change. Anything but exactly one row stops the run, since
                // the change would otherwise hit no row or an arbitrary one.
                JET_ASSIGN(auto rows, jet::findRowsByInteger(context.transaction(), *def,
                                                             *def->columnByNumber(c.id), id));
                if (rows.size() != 1)
                    return Status::notFound("ID " + std::to_string(id) + " not found once");
                if (change == Change::Delete) {
                    JET_TRY(writer.remove(rows.front()));
                } else if (change == Change::UpdateRead) {
                    JET_TRY(writer.update(rows.front(), {{c.read, jet::DateTime{now}}}));
                } else {
                    // The new text gets a length of its own, so a message can become shorter or
                    // longer than before, and now and then long enough for a page chain.
                    JET_TRY(
                        writer.update(rows.front(), {{c.text, maker.text(maker.textLength())}}));
                }
            }
            // Read inside the lambda because the transaction is only available there; at this
            // point it holds the pages of all changes of this iteration.
            staged += context.transaction().stagedPages();
            return Status::ok();
        });
        if (!status) {
            state.SkipWithError(status.message().c_str());
            break;
        }
        pagesRead += db.pager().pagesRead() - readBefore;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const double done = static_cast<double>(state.iterations() * perTransaction);
    // Everything below divides by the number of changes, or by the number of iterations, which is
    // 0 in the same case.
    if (done == 0)
        return;
    if (base == Base::BigFile && change == Change::Insert) {
        // The keys are "insert1" and "insert100" with the present batch size. Renaming them
        // changes what readers of the summary file have to look for.
        const std::string key = "insert" + std::to_string(perTransaction);
        benchsummary::record(key + ".per_s", done / seconds);
        benchsummary::record(key + ".bytes_per_insert",
                             static_cast<double>(counts.databaseBytes + counts.journalBytes) /
                                 done);
        // Syncs are given per transaction and bytes per insert: syncs belong to the commit, and a
        // batch shares them among all its changes.
        benchsummary::record(key + ".syncs_per_txn", static_cast<double>(counts.syncs) /
                                                         static_cast<double>(state.iterations()));
    }
    const double txns = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(done));
    state.counters["changes_per_txn"] = static_cast<double>(perTransaction);
    state.counters["staged_pages_per_change"] = static_cast<double>(staged) / done;
    state.counters["db_bytes_per_change"] = static_cast<double>(counts.databaseBytes) / done;
    state.counters["journal_bytes_per_change"] = static_cast<double>(counts.journalBytes) / done;
    state.counters["written_bytes_per_change"] =
        static_cast<double>(counts.databaseBytes + counts.journalBytes) / done;
    state.counters["pages_read_per_txn"] = static_cast<double>(pagesRead) / txns;
    state.counters["syncs_per_txn"] = static_cast<double>(counts.syncs) / txns;
    state.counters["sync_ms_per_txn"] = counts.syncSeconds * 1e3 / txns;
    state.counters["load"] = loadAverage();
}

// ---- lookups on the big file ---------------------------------------------------------------

enum class LookupKey { Id, Maid };
enum class LookupMethod { Index, Scan };

// `column` and `index` point into the definition held by `def`, so they stay valid when the setup
// is moved. keys[i] is the encoded form of targets[i]: the index lookup uses the one and the scan
// the other, under the same position.
struct LookupSetup {
    std::unique_ptr<jet::Database> db;
    std::shared_ptr<const jet::TableDef> def;
    MessageColumns columns;
    const jet::Column* column = nullptr;
    const jet::RealIndex* index = nullptr;
    std::vector<std::int64_t> targets;
    std::vector<jet::Bytes> keys;
};

// Takes the first index that consists of this column alone, since the keys built in prepareLookup
// hold one value. Returns null if there is none.
const jet::RealIndex* singleColumnIndex(const jet::TableDef& def, std::uint16_t column) {
    for (const auto& real : def.realIndexes)
        if (real.columns.size() == 1 && real.columns.front().columnNumber == column)
            return &real;
    return nullptr;
}

jet::Result<LookupSetup> prepareLookup(const std::string& path, LookupKey key) {
    LookupSetup s;
    JET_ASSIGN(s.db, jet::Database::open(path));
    JET_ASSIGN(s.def, s.db->table(u"Nachrichten"));
    JET_ASSIGN(s.columns, messageColumns(*s.def));
    const std::uint16_t number = key == LookupKey::Id ? s.columns.id : s.columns.maid;
    s.column = s.def->columnByNumber(number);
    s.index = singleColumnIndex(*s.def, number);
    if (!s.index)
        return Status::notFound("no single-column index on " + jet::toUtf8(s.column->name));
    // With a fixed seed, the index and the scan benchmarks, cold and warm, look up the same
    // targets in the same order and can be compared.
    std::mt19937_64 rng(42);
    if (key == LookupKey::Id) {
        // IDs spread over the whole table, so that a scan stops on average halfway.
        for (int i = 0; i < 64; ++i)
            s.targets.push_back(std::uniform_int_distribution<std::int64_t>(
                1, std::max<std::int64_t>(1, s.def->lastAutoNumber))(rng));
    } else {
        // The 16 draws may name an employee twice, which does no harm. Each one needs at least one
        // message, though, because lookupOnce reports a key without rows as an error.
        JET_ASSIGN(auto employees, employeeIds(*s.db));
        for (int i = 0; i < 16; ++i)
            s.targets.push_back(employees[rng() % employees.size()]);
    }
    for (std::int64_t target : s.targets) {
        // The direction of the index column goes into the encoding, so that the key matches the
        // bytes stored in the index.
        JET_ASSIGN(jet::Bytes encoded,
                   jet::encodeKey({{s.column->type, s.index->columns.front().ascending}},
                                  {jet::Value{target}}));
        s.keys.push_back(std::move(encoded));
    }
    return s;
}

// What the program needs of a message besides its text: everything but the memo.
Status readShortFields(jet::PageSource& pages, const jet::TableDef& def,
                       jet::format::RowPointer where, bool withMemo) {
    JET_ASSIGN(jet::PointedRow row, jet::readRowAt(pages, def, where));
    const std::string context = def.displayName();
    JET_ASSIGN(auto fields, jet::splitRow(def, row.bytes, context));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Skipping happens before decodeField, which is the call that would fetch a long value
        // from its own pages. Leaving the memo out thus saves page reads and not only decoding.
        if (def.columns[i].isLongValue() && !withMemo)
            continue;
        JET_ASSIGN(jet::Value v, jet::decodeField(pages, def.columns[i], fields[i], context));
        benchmark::DoNotOptimize(v);
    }
    return Status::ok();
}

// Both page counts are filled by index lookups only, and rowPages only on request. rowPages
// includes indexPages, so the pages of the rows alone are the difference of the two.
struct LookupResult {
    std::uint64_t rows = 0;
    std::uint64_t indexPages = 0; // pages read by the index descent alone
    std::uint64_t rowPages = 0;   // by the descent and the rows, without their long values
};

// One lookup: an ID's row with every value (memo too), or an employee's messages without their
// texts (what the list of messages shows).
jet::Result<LookupResult> lookupOnce(LookupSetup& s, std::size_t which, LookupKey key,
                                     LookupMethod method, bool countRowPages = false) {
    jet::Pager& pager = s.db->pager();
    const jet::TableDef& def = *s.def;
    // Messages looked up by MAID are read as for a list, without their memo; a lookup by ID reads
    // the one message in full.
    const bool withMemo = key == LookupKey::Id;
    LookupResult result;
    if (method == LookupMethod::Index) {
        const std::uint64_t before = pager.pagesRead();
        jet::IndexReader index(pager, def, *s.index);
        JET_ASSIGN(auto rows, index.find(s.keys[which]));
        result.indexPages = pager.pagesRead() - before;
        // This additional pass fetches the rows before their long values, so that the two can be
        // told apart. The pages stay in the pager's cache for the reads below, so the total hardly
        // changes. It is requested for the cold runs only, which keeps its time out of the warm
        // ones.
        if (countRowPages) {
            // A memo longer than 64 bytes lies on a page of its own, as Access stores it.
            for (const auto& where : rows)
                JET_TRY(jet::readRowAt(pager, def, where).status());
            result.rowPages = pager.pagesRead() - before;
        }
        for (const auto& where : rows)
            JET_TRY(readShortFields(pager, def, where, withMemo));
        result.rows = rows.size();
        if (rows.empty())
            return Status::notFound("the index does not hold the key");
        return result;
    }
    const std::int64_t target = s.targets[which];
    jet::TableReader reader(pager, def);
    JET_TRY(reader.start());
    while (true) {
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            break;
        // Only the key column is decoded for rows that do not match; a null key is passed over as
        // well.
        JET_ASSIGN(jet::Value v, reader.value(*s.column));
        const auto* n = std::get_if<std::int64_t>(&v);
        if (!n || *n != target)
            continue;
        ++result.rows;
        // The row is fetched again through its pointer, so a match does the same work as on the
        // index path.
        JET_TRY(readShortFields(pager, def, reader.rowId(), withMemo));
        if (key == LookupKey::Id)
            break; // IDs are unique
    }
    // Reached after the whole table for a MAID, and for an ID after its row or the end of the
    // table.
    if (result.rows == 0)
        return Status::notFound("the scan did not meet the key");
    return result;
}

void BM_BigLookup(benchmark::State& state, LookupKey key, LookupMethod method, bool coldPager) {
    auto big = ensureBigFile();
    if (!big) {
        state.SkipWithError(big.status().message().c_str());
        return;
    }
    // Opens a database for this benchmark alone, outside the timed loop, so a cold or warm pager
    // does not carry over from the benchmark before.
    auto setup = prepareLookup(big->path, key);
    if (!setup) {
        state.SkipWithError(setup.status().message().c_str());
        return;
    }
    jet::Pager& pager = setup->db->pager();
    std::uint64_t pages = 0, indexPages = 0, rowPages = 0, rows = 0;
    std::size_t which = 0;
    const auto started = Clock::now();
    for (auto _ : state) {
        if (coldPager) {
            // The refresh is part of the timed loop, as in the cold scans, and comes before
            // `before` is read, so its own page reads are not counted.
            if (auto status = pager.refresh(); !status) {
                state.SkipWithError(status.message().c_str());
                break;
            }
        }
        const std::uint64_t before = pager.pagesRead();
        auto found = lookupOnce(*setup, which, key, method, coldPager);
        if (!found) {
            state.SkipWithError(found.status().message().c_str());
            break;
        }
        pages += pager.pagesRead() - before;
        indexPages += found->indexPages;
        rowPages += found->rowPages;
        rows += found->rows;
        // Goes round the prepared targets, 64 IDs or 16 employees, so the averages are not those
        // of one lucky key.
        which = (which + 1) % setup->targets.size();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const auto iterations = static_cast<double>(state.iterations());
    // Only the lookup by ID through the index goes into the summary file. The check on the
    // iterations guards the divisions after a run that failed at its first lookup. Each call of
    // this function appends its lines, and the library may call it several times with growing
    // iteration counts.
    if (key == LookupKey::Id && method == LookupMethod::Index && iterations > 0) {
        if (coldPager) {
            benchsummary::record("lookup.cold_pages", static_cast<double>(pages) / iterations);
            benchsummary::record("lookup.cold_row_pages",
                                 static_cast<double>(rowPages) / iterations);
            // A unique key lives in one leaf, so a cold descent reads one page per level.
            benchsummary::record("lookup.index_depth",
                                 static_cast<double>(indexPages) / iterations);
        } else {
            benchsummary::record("lookup.warm_us", seconds * 1e6 / iterations);
        }
    }
    const auto average = benchmark::Counter::kAvgIterations;
    state.counters["pages_per_lookup"] = benchmark::Counter(static_cast<double>(pages), average);
    // Scans leave indexPages at 0, so the counter is shown only where it says something.
    if (method == LookupMethod::Index)
        state.counters["index_pages_per_lookup"] =
            benchmark::Counter(static_cast<double>(indexPages), average);
    state.counters["rows_per_lookup"] = benchmark::Counter(static_cast<double>(rows), average);
    state.counters["table_rows"] = static_cast<double>(setup->def->rowCount);
}

// ---- page account of single inserts ----------------------------------------------------------

// Which real index each index page belongs to, by walking every tree from its root.
jet::Result<std::map<std::uint32_t, std::string>> indexPageOwners(jet::Pager& pager,
                                                                  const jet::TableDef& def) {
    std::map<std::uint32_t, std::string> owners;
    for (std::size_t r = 0; r < def.realIndexes.size(); ++r) {
        // Several logical indexes can share one real index; their names are joined with a slash,
        // so an index used as "ID" and "PrimaryKey" is listed as "ID/PrimaryKey" if they are
        // stored in that order.
        std::string name;
        for (const auto& logical : def.logicalIndexes)
            if (logical.realIndex == static_cast<std::int32_t>(r))
                name += (name.empty() ? "" : "/") + jet::toUtf8(logical.name);
        // A list of pages still to visit takes the place of recursion, so the depth of the tree
        // does not matter. The last page added is visited first.
        std::vector<std::uint32_t> pending = {def.realIndexes[r].rootPage};
        while (!pending.empty()) {
            const std::uint32_t number = pending.back();
            pending.pop_back();
            // Page 0 stands for no page here. If emplace finds the number already present, the
            // page was visited before, so it is left alone; this also ends the walk if page links
            // form a circle.
            if (number == 0 || !owners.emplace(number, name).second)
                continue;
            JET_ASSIGN(jet::PageRef page, pager.page(number));
            JET_ASSIGN(jet::IndexPage decoded,
                       jet::decodeIndexPage(*page, number, def, pager.fileName()));
            // Only node pages lead on to other pages. The tail of a node is followed like the
            // children of its entries, and would be missing from the account otherwise.
            if (decoded.type != jet::format::kPageIndexNode)
                continue;
            pending.push_back(decoded.tail);
            for (const auto& entry : decoded.entries)
                pending.push_back(entry.child);
        }
    }
    return owners;
}

std::string describePage(jet::Pager& pager, const jet::TableDef& def, std::uint32_t number,
                         const std::map<std::uint32_t, std::string>& indexPages) {
    using namespace jet::format;
    // Answered without looking at the page, because page 0 does not start with one of the type
    // bytes tested below.
    if (number == 0)
        return "file header";
    // An unreadable page becomes part of the text instead of an error, so the rest of the account
    // is still printed.
    auto page = pager.page(number);
    if (!page)
        return "unreadable: " + page.status().message();
    const jet::PageData& p = **page;
    std::string text;
    // The first byte of a page gives its type, and the owner field then tells data pages apart:
    // the TDEF page of a table, or the mark of a long-value page.
    switch (p[0]) {
    case kPageData: {
        const std::uint32_t owner = u32(p.data() + kDataOwner);
        if (owner == def.page)
            text = "data page of Nachrichten";
        else if (owner == kLvalSignature)
            text = "long-value page";
        else
            text = "data page of the table at TDEF " + std::to_string(owner);
        // One data page can hold several maps at once, so they are collected and joined: "data
        // page of the table at TDEF 2, holds owned map, free-space map".
        std::vector<std::string> maps;
        if (number == 1)
            maps.push_back("database free-page map");
        if (def.ownedMap.page == number)
            maps.push_back("owned map");
        if (def.freeMap.page == number)
            maps.push_back("free-space map");
        for (const auto& lv : def.longValueMaps) {
            if (lv.owned.page == number)
                maps.push_back("memo owned map");
            if (lv.free.page == number)
                maps.push_back("memo free map");
        }
        for (const auto& real : def.realIndexes)
            if (real.usageMap.page == number) {
                // Several indexes may keep their maps on the same page; the `break` mentions it
                // once.
                maps.push_back("index usage map");
                break;
            }
        for (std::size_t i = 0; i < maps.size(); ++i)
            text += (i == 0 ? ", holds " : ", ") + maps[i];
        break;
    }
    case kPageTableDef:
        // A table definition can stretch over several pages, so the number is looked for in the
        // whole chain and not only compared with the first page.
        text = std::find(def.pageChain.begin(), def.pageChain.end(), number) != def.pageChain.end()
                   ? "TDEF of Nachrichten"
                   : "TDEF of another table";
        break;
    case kPageIndexNode:
    case kPageIndexLeaf: {
        // The map covers the indexes of this one table, so an index page of another table ends up
        // as "an unknown index".
        auto it = indexPages.find(number);
        text = std::string(p[0] == kPageIndexNode ? "index node" : "index leaf") + " of " +
               (it == indexPages.end() ? std::string("an unknown index") : it->second);
        break;
    }
    case kPageUsageBitmap:
        text = "usage bitmap page";
        break;
    default:
        text = "page of type " + std::to_string(p[0]);
    }
    return text;
}

// Inserts one message in a transaction of its own and prints every page it wrote.
Status accountInsert(const std::string& label, Base base, std::size_t memoCharacters) {
    // Path, cleanup and database must be declared in this order, so that the database is closed
    // before its file is removed.
    JET_ASSIGN(std::string path, workingFile(base));
    RemoveOnExit cleanup{path};
    JET_ASSIGN(CountedDatabase c, openCounted(path));
    JET_ASSIGN(auto employees, employeeIds(*c.db));
    MessageMaker maker(employees, 5);
    // Counted before both inserts below, so a page that the first one added to the file is marked
    // as new as well.
    const std::uint32_t pagesBefore = c.db->pager().pageCount();
    // A first insert, so that the account below is of a steady state, not of the file's first.
    JET_TRY(addMessages(*c.db, maker, 1, 1, tool::localNow().days));
    *c.counts = WriteCounts{};
    // Set inside the lambda, while the transaction still exists, and used after the commit for the
    // journal figures.
    std::size_t staged = 0;
    JET_TRY(c.db->write([&](jet::WriteContext& context) -> Status {
        JET_ASSIGN(jet::TableDef * def, context.table(u"Nachrichten"));
        JET_ASSIGN(MessageColumns columns, messageColumns(*def));
        jet::TableWriter writer(context.transaction(), *def);
        JET_TRY(writer.insert(maker.row(columns, tool::localNow().days, memoCharacters)));
        staged = context.transaction().stagedPages();
        return Status::ok();
    }));
    // After the refresh, the definition and the index pages are read as the commit left them; the
    // walk then also finds pages that the insert has just added to an index.
    JET_TRY(c.db->refresh());
    JET_ASSIGN(auto def, c.db->table(u"Nachrichten"));
    JET_ASSIGN(auto owners, indexPageOwners(c.db->pager(), *def));
    // The journal consists of a header, a fixed part per staged page and the saved old sectors.
    // Taking away the header and `staged` times the fixed part leaves the sectors, which are
    // divided by their size. The comparison comes first because the numbers are unsigned: with
    // nothing beyond a header the subtraction would wrap around.
    const std::uint64_t oldSectors = c.counts->journalBytes > jet::journal::kHeaderSize
                                         ? (c.counts->journalBytes - jet::journal::kHeaderSize -
                                            staged * jet::journal::kRecordBase) /
                                               jet::journal::kSectorSize
                                         : 0;
    std::printf("\nOne insert (memo of %zu characters) into Nachrichten, %s (%u rows):\n",
                memoCharacters, label.c_str(), def->rowCount);
    std::printf("  %zu pages staged; %llu bytes to the database, %llu to the journal (%llu old "
                "sectors + header), %llu syncs taking %.2f ms\n",
                staged, static_cast<unsigned long long>(c.counts->databaseBytes),
                static_cast<unsigned long long>(c.counts->journalBytes),
                static_cast<unsigned long long>(oldSectors),
                static_cast<unsigned long long>(c.counts->syncs), c.counts->syncSeconds * 1e3);
    for (std::uint32_t number : c.counts->pagesWritten)
        std::printf("    page %6u  %s%s\n", number,
                    describePage(c.db->pager(), *def, number, owners).c_str(),
                    number >= pagesBefore ? " (new page)" : "");
    return Status::ok();
}

// Runs after the benchmarks and prints to stdout. A failed account is reported and the next one
// still runs.
void printInsertAccounts() {
    const std::pair<Base, const char*> bases[] = {{Base::NewOffice, "new office file"},
                                                  {Base::BigFile, "big file"}};
    for (const auto& [base, label] : bases) {
        if (base == Base::BigFile && !fs::exists(bigFilePath()))
            continue; // not built in this run (filtered out): no account rather than a long wait
        // 30 characters are 60 bytes in UTF-16, under the 64 bytes mentioned in lookupOnce, while
        // 1,000 characters are 2,000 bytes and well above. The two accounts thus show an insert
        // without and with a separate long-value page.
        for (std::size_t memo : {std::size_t{30}, std::size_t{1000}})
            if (Status status = accountInsert(label, base, memo); !status)
                std::printf("\nPage account of an insert (%s) failed: %s\n", label,
                            status.message().c_str());
    }
}

// ---- registration -------------------------------------------------------------------------

void registerAll() {
    // Registered first, because benchmarks run in the order of registration: the build is then
    // done here and not in the setup of a later one. If a filter leaves it out, the first
    // benchmark that needs the file builds it.
    benchmark::RegisterBenchmark("BuildBigFile", BM_BuildBigFile)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);

    // At least one operation, even if --write_ops was 0, negative or not a number.
    const std::int64_t ops = std::max<std::int64_t>(options.writeOps, 1);
    // The default of 300 operations gives 300 / 100 = 3, doubled to 6 batches or 600 changes.
    // Fewer than 100 operations still give 2 batches.
    const std::int64_t batches =
        std::max<std::int64_t>(ops / static_cast<std::int64_t>(kBatchSize), 1) * 2;
    const std::pair<Change, const char*> changes[] = {{Change::Insert, "Insert"},
                                                      {Change::UpdateRead, "UpdateGelesen"},
                                                      {Change::UpdateText, "UpdateNachricht"},
                                                      {Change::Delete, "Delete"}};
    // The iterations are fixed because BM_Write prepares its rows for exactly that many, and
    // because each call builds or copies a whole file, which the library's trial runs would
    // repeat. Real time is used since syncs are mostly waiting and take little CPU time.
    for (Base base : {Base::NewOffice, Base::BigFile})
        for (const auto& [change, name] : changes) {
            const std::string prefix = std::string(name) + "/" + baseName(base);
            benchmark::RegisterBenchmark((prefix + "/per_txn").c_str(), BM_Write, base, change,
                                         std::size_t{1})
                ->Iterations(ops)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((prefix + "/batch" + std::to_string(kBatchSize)).c_str(),
                                         BM_Write, base, change, kBatchSize)
                ->Iterations(batches)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }

    const std::pair<LookupKey, const char*> keys[] = {{LookupKey::Id, "ID"},
                                                      {LookupKey::Maid, "MAID"}};
    // No iteration count is set for the lookups, so the library chooses one by itself. Index
    // lookups are shown in microseconds and scans in milliseconds.
    for (const auto& [key, keyName] : keys)
        for (bool cold : {true, false}) {
            const std::string suffix =
                std::string("/") + keyName + "/100k_rows" + (cold ? "/cold_pager" : "/warm_pager");
            benchmark::RegisterBenchmark(("BigLookupIndex" + suffix).c_str(), BM_BigLookup, key,
                                         LookupMethod::Index, cold)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BigLookupScan" + suffix).c_str(), BM_BigLookup, key,
                                         LookupMethod::Scan, cold)
                ->Unit(benchmark::kMillisecond);
        }
}

} // namespace

using benchsummary::flagValue;

int main(int argc, char** argv) {
    // Takes the library's own flags out of argv, so the loop below sees only what is left and
    // refuses anything it does not know.
    benchmark::Initialize(&argc, argv);
    bool printPath = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (flagValue(arg, "write_ops", value)) {
            // Text that is not a number becomes 0 here; registerAll raises that to 1. The row
            // count is raised to 1 right away, as it goes into the file name.
            options.writeOps = std::atoll(value.c_str());
        } else if (flagValue(arg, "big_rows", value)) {
            options.bigRows = std::max<std::int64_t>(std::atoll(value.c_str()), 1);
        } else if (arg == "--rebuild_big_file") {
            options.rebuild = true;
        } else if (arg == "--big_file_path") {
            printPath = true;
        } else {
            std::fprintf(stderr,
                         "jet_write_bench: unknown argument '%s'\n"
                         "  --write_ops=N --big_rows=N --rebuild_big_file --big_file_path\n",
                         arg.c_str());
            return 1;
        }
    }
    // Decided only after all arguments are read, so --big_rows also counts when it follows
    // --big_file_path. Nothing else may be printed to stdout on this way, because the caller puts
    // the output into a command line; the load average is therefore printed further down.
    if (printPath) {
        auto big = ensureBigFile();
        if (!big) {
            std::fprintf(stderr, "%s\n", big.status().message().c_str());
            return 1;
        }
        std::printf("%s\n", big->path.c_str());
        return 0;
    }
    std::printf("Load average at start: %.2f; files under %s\n", loadAverage(),
                benchFolder().c_str());
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes last, as it uses the big file only if it exists by now.
    printInsertAccounts();
    return 0;
}
