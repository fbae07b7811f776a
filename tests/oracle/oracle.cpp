#include "oracle.h"

#include "tests/support/fixtures.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#ifndef TAVORIN_ORACLE_DIR
#error "TAVORIN_ORACLE_DIR (the folder of dump.mjs and node_modules) must be defined"
#endif

namespace tavorin::oracle {

const ReaderTable* Reading::table(const std::string& name) const {
    for (const ReaderTable& t : data) {
        if (t.name == name) {
            return &t;
        }
    }
    return nullptr;
}

namespace {

// ---------------------------------------------------------------- processes

struct Command {
    QString program;
    QStringList arguments;
};

struct Result {
    QString commandLine;
    bool ok = false; // started, finished, exit code 0
    QByteArray out;
    QString problem; // when not ok: what went wrong, with stderr
};

QString oracleDir() {
    return QStringLiteral(TAVORIN_ORACLE_DIR);
}

QString findProgram(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

// Runs the commands side by side. Output goes to files, not pipes, so that no child blocks on a
// full pipe while another one is being waited for.
std::vector<Result> runAll(const std::vector<Command>& commands) {
    constexpr std::size_t parallel = 8;
    constexpr int timeoutMs = 120'000;
    std::vector<Result> results(commands.size());
    QTemporaryDir dir;
    if (!dir.isValid()) {
        for (Result& r : results) {
            r.problem = QStringLiteral("cannot create a temporary folder");
        }
        return results;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // mdbtools formats numbers and converts text by the locale; pin one that is always there.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    for (std::size_t first = 0; first < commands.size(); first += parallel) {
        const std::size_t last = std::min(commands.size(), first + parallel);
        std::vector<std::unique_ptr<QProcess>> processes;
        for (std::size_t i = first; i < last; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(env);
            process->setStandardOutputFile(
                dir.filePath(QString::number(i) + QStringLiteral(".out")));
            process->setStandardErrorFile(
                dir.filePath(QString::number(i) + QStringLiteral(".err")));
            results[i].commandLine = commands[i].program + QLatin1Char(' ') +
                                     commands[i].arguments.join(QLatin1Char(' '));
            process->start(commands[i].program, commands[i].arguments);
            processes.push_back(std::move(process));
        }
        for (std::size_t i = first; i < last; ++i) {
            QProcess& process = *processes[i - first];
            Result& r = results[i];
            const bool finished = process.waitForFinished(timeoutMs);
            QFile outFile(dir.filePath(QString::number(i) + QStringLiteral(".out")));
            if (outFile.open(QIODevice::ReadOnly)) {
                r.out = outFile.readAll();
            }
            QFile errFile(dir.filePath(QString::number(i) + QStringLiteral(".err")));
            const QString err = errFile.open(QIODevice::ReadOnly)
                                    ? QString::fromUtf8(errFile.readAll()).trimmed()
                                    : QString();
            if (!finished) {
                process.kill();
                process.waitForFinished(5000);
                r.problem = process.error() == QProcess::FailedToStart
                                ? QStringLiteral("did not start: ") + process.errorString()
                                : QStringLiteral("did not finish in time");
            } else if (process.exitStatus() != QProcess::NormalExit) {
                r.problem = QStringLiteral("crashed: ") + err;
            } else if (process.exitCode() != 0) {
                r.problem = QStringLiteral("exit code ") + QString::number(process.exitCode()) +
                            QStringLiteral(": ") + err;
            } else {
                r.ok = true;
            }
        }
    }
    return results;
}

std::string failure(const Result& r) {
    return (r.commandLine + QStringLiteral(": ") + r.problem).toStdString();
}

std::vector<std::string> nonEmptyLines(const QByteArray& out) {
    std::vector<std::string> lines;
    for (const QByteArray& line : out.split('\n')) {
        QByteArray trimmed = line;
        if (trimmed.endsWith('\r')) {
            trimmed.chop(1);
        }
        if (!trimmed.isEmpty()) {
            lines.push_back(trimmed.toStdString());
        }
    }
    return lines;
}

// Parses JSON lines; every line must be one object.
std::vector<Json> objectLines(const Result& r, std::vector<std::string>& failures) {
    std::vector<Json> objects;
    for (const std::string& line : nonEmptyLines(r.out)) {
        Json value;
        std::string error;
        if (!parseJson(line, value, error) || value.kind != Json::Kind::Object) {
            failures.push_back(r.commandLine.toStdString() + ": not a JSON object (" + error +
                               "): " + line.substr(0, 200));
            continue;
        }
        objects.push_back(std::move(value));
    }
    return objects;
}

std::vector<std::string> tablesToRead(const std::vector<std::string>& listed,
                                      const std::vector<std::string>& wanted) {
    return wanted.empty() ? listed : wanted;
}

// ---------------------------------------------------------------- value helpers

std::string stripTrailingZeros(std::string text) {
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') {
            text.pop_back();
        }
        if (!text.empty() && text.back() == '.') {
            text.pop_back();
        }
    }
    return text == "-0" ? "0" : text;
}

Json stringJson(std::string text) {
    Json j;
    j.kind = Json::Kind::String;
    j.text = std::move(text);
    return j;
}

// The text of a number or of a string holding one ("NaN" from dump.mjs).
bool numberOf(const Json& j, double& out) {
    if (j.kind != Json::Kind::Number && j.kind != Json::Kind::String) {
        return false;
    }
    const char* begin = j.text.c_str();
    char* end = nullptr;
    out = std::strtod(begin, &end);
    return end != begin && *end == '\0';
}

bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameInteger(const Json& a, const Json& b) {
    if (a.kind != Json::Kind::Number || b.kind != Json::Kind::Number) {
        return false;
    }
    char* endA = nullptr;
    char* endB = nullptr;
    const long long x = std::strtoll(a.text.c_str(), &endA, 10);
    const long long y = std::strtoll(b.text.c_str(), &endB, 10);
    return *endA == '\0' && *endB == '\0' && x == y;
}

bool sameJson(const Json& a, const Json& b) {
    if (a.kind != b.kind) {
        return false;
    }
    switch (a.kind) {
    case Json::Kind::Null:
        return true;
    case Json::Kind::Bool:
        return a.boolean == b.boolean;
    case Json::Kind::Number:
    case Json::Kind::String:
        return a.text == b.text;
    case Json::Kind::Array:
    case Json::Kind::Object:
        return toJsonText(a) == toJsonText(b);
    }
    return false;
}

struct DateTime {
    std::chrono::sys_days day;
    long long seconds = 0; // of the day
};

bool parseDateTime(const std::string& text, DateTime& out) {
    int y = 0;
    unsigned mo = 0;
    unsigned d = 0;
    int h = 0;
    int mi = 0;
    int s = 0;
    char tail = 0;
    if (text.size() != 19 || std::sscanf(text.c_str(), "%4d-%2u-%2u %2d:%2d:%2d%c", &y, &mo, &d, &h,
                                         &mi, &s, &tail) != 6) {
        return false;
    }
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{mo},
                                          std::chrono::day{d}};
    if (!ymd.ok()) {
        return false;
    }
    out.day = std::chrono::sys_days{ymd};
    out.seconds = h * 3600LL + mi * 60LL + s;
    return true;
}

// `seconds` may reach beyond the day; they carry into the next one.
std::string formatDateTime(std::chrono::sys_days day, long long seconds) {
    day += std::chrono::days{seconds / 86400};
    seconds %= 86400;
    const std::chrono::year_month_day ymd{day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld",
                  static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

// ---------------------------------------------------------------- the oracles' quirks
//
// `ref` is the value as stored (our engine's export, or mdb-reader's when the oracles are
// compared with each other); `theirs` is the oracle's value after its adapter. Each known quirk
// of an oracle is allowed for here and nowhere else; any other difference is a disagreement.

enum class Oracle { MdbReader, Mdbtools };

// Cells of the same type compared where no quirk applies. Numbers are compared by value (Single
// as a 32-bit float), so that -0 equals 0: JSON.stringify prints -0 as 0.
bool plainAgree(const std::string& type, const Json& ref, const Json& theirs) {
    if (ref.isNull() || theirs.isNull()) {
        return ref.isNull() && theirs.isNull();
    }
    if (type == "byte" || type == "integer" || type == "long") {
        return sameInteger(ref, theirs);
    }
    if (type == "float" || type == "double") {
        double a = 0;
        double b = 0;
        if (!numberOf(ref, a) || !numberOf(theirs, b)) {
            return false;
        }
        if (type == "float") {
            return sameNumber(static_cast<float>(a), static_cast<float>(b));
        }
        return sameNumber(a, b);
    }
    return sameJson(ref, theirs);
}

// Quirk: mdb-reader rounds a date to whole milliseconds. When that gives exactly half a second,
// the stored value may have been just below or just above it, so dump.mjs prints ".500" and
// either neighbouring second is right. Empty when neither text is such a date.
std::optional<bool> halfSecondAgrees(const std::string& a, const std::string& b) {
    for (const auto& [half, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        DateTime shown;
        if (half->size() == 23 && half->ends_with(".500") &&
            parseDateTime(half->substr(0, 19), shown)) {
            return *other == half->substr(0, 19) ||
                   *other == formatDateTime(shown.day, shown.seconds + 1);
        }
    }
    return std::nullopt;
}

bool mdbReaderAgrees(const std::string& type, const Json& ref, const Json& theirs) {
    if (type == "datetime" && ref.kind == Json::Kind::String && theirs.kind == Json::Kind::String) {
        if (const auto half = halfSecondAgrees(ref.text, theirs.text)) {
            return *half;
        }
        // Quirk: mdb-reader converts a date as days + fraction linearly, which is wrong for a
        // stored value below 0 with a time of day (the fraction is the time of day, applied
        // with the sign of the number): it shows the day before at 24 h minus the time.
        DateTime stored;
        if (parseDateTime(ref.text, stored) &&
            stored.day < std::chrono::sys_days{std::chrono::year{1899} / 12 / 30} &&
            stored.seconds != 0) {
            return theirs.text ==
                   formatDateTime(stored.day - std::chrono::days{1}, 86400 - stored.seconds);
        }
    }
    // Quirk (handled in dump.mjs): mdb-reader returns Currency and Decimal as decimal strings
    // with every digit of the scale; the script drops trailing fractional zeros, as the export
    // form does.
    return plainAgree(type, ref, theirs);
}

// What mdbtools' mdb-json shows for `ref` where a quirk applies.
bool mdbtoolsAgrees(const std::string& type, const Json& ref, const Json& theirs) {
    if (ref.isNull()) {
        return theirs.isNull();
    }
    if ((type == "text" || type == "memo") && ref.kind == Json::Kind::String) {
        // Quirks: mdbtools ends text at an embedded U+0000, and shows an empty string as NULL.
        const std::string shown = ref.text.substr(0, ref.text.find('\0'));
        return shown.empty() ? theirs.isNull() : sameJson(stringJson(shown), theirs);
    }
    if (type == "binary" && ref.kind == Json::Kind::String) {
        // Quirk: mdbtools ends a Binary value at its first zero byte (it treats it as text); an
        // empty one then shows as NULL. OLE values are printed whole.
        const auto decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromStdString(ref.text), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            return false;
        }
        const qsizetype zero = decoded.decoded.indexOf('\0');
        const QByteArray shown = zero < 0 ? decoded.decoded : decoded.decoded.left(zero);
        if (shown.isEmpty()) {
            return theirs.isNull() || (theirs.kind == Json::Kind::String && theirs.text.empty());
        }
        return sameJson(stringJson(shown.toBase64().toStdString()), theirs);
    }
    if (type == "repid" && ref.kind == Json::Kind::String) {
        // Quirk: mdbtools prints a GUID without its last hyphen.
        std::string shown = ref.text;
        const auto hyphen = shown.rfind('-');
        if (hyphen != std::string::npos) {
            shown.erase(hyphen, 1);
        }
        return sameJson(stringJson(shown), theirs);
    }
    if ((type == "float" || type == "double") && theirs.kind == Json::Kind::Number) {
        // Quirk: mdbtools prints a Single with 8 and a Double with 16 significant digits
        // (printf %.8g / %.16g), too few to tell every value apart: compare ours printed so.
        double value = 0;
        double shown = 0;
        if (!numberOf(ref, value) || !numberOf(theirs, shown)) {
            return false;
        }
        char text[64];
        if (type == "float") {
            std::snprintf(text, sizeof text, "%.8g",
                          static_cast<double>(static_cast<float>(value)));
        } else {
            std::snprintf(text, sizeof text, "%.16g", value);
        }
        return sameNumber(std::strtod(text, nullptr), shown);
    }
    if (type == "datetime" && ref.kind == Json::Kind::String && theirs.kind == Json::Kind::String) {
        if (theirs.text == ref.text) {
            return true;
        }
        if (const auto half = halfSecondAgrees(ref.text, theirs.text)) {
            return *half; // the reference is mdb-reader's
        }
        // Quirk: mdbtools 1.0 converts only stored values from 0 to 1e6 days (1899-12-30 to
        // 4637-11-25); for any other (dates before 1899-12-30, the year 9999) it prints an
        // all-zero date, "1900-01-00 00:00:00".
        if (ref.text <= "1899-12-30 00:00:00" || ref.text >= "4637-11-25 00:00:00") {
            return theirs.text == "1900-01-00 00:00:00";
        }
        // Quirk: mdbtools rounds the time of day to the second without carrying into the next
        // day: a time from 23:59:59.5 on shows as "24:00:00" of the same day.
        DateTime stored;
        if (parseDateTime(ref.text, stored) && stored.seconds == 0) {
            return theirs.text ==
                   formatDateTime(stored.day - std::chrono::days{1}, 0).substr(0, 11) + "24:00:00";
        }
        return false;
    }
    return plainAgree(type, ref, theirs);
}

bool cellAgrees(Oracle oracle, const std::string& type, const Json& ref, const Json& theirs) {
    return oracle == Oracle::MdbReader ? mdbReaderAgrees(type, ref, theirs)
                                       : mdbtoolsAgrees(type, ref, theirs);
}

// ---------------------------------------------------------------- comparison

std::string listText(std::vector<std::string> names) {
    std::string text = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "\"" : ", \"") + names[i] + "\"";
    }
    return text + "]";
}

// The cells of a row in the schema's column order; `problem` is set when the row's keys are not
// the schema's columns in order (mdb-json may leave out null ones).
std::vector<Json> cellsOf(const Json& row, const std::vector<std::string>& columns,
                          bool nullsOmitted, std::string& problem) {
    std::vector<Json> cells(columns.size());
    std::size_t next = 0;
    for (const auto& [key, value] : row.members) {
        std::size_t at = next;
        while (at < columns.size() && columns[at] != key) {
            ++at;
        }
        if (at == columns.size() || (!nullsOmitted && at != next)) {
            problem = "keys are not the columns in column order (key \"" + key + "\")";
            continue;
        }
        cells[at] = value;
        next = at + 1;
    }
    if (!nullsOmitted && next != columns.size() && problem.empty()) {
        problem = "columns missing from the row: " + std::to_string(columns.size() - next);
    }
    return cells;
}

std::string rowText(const std::vector<Json>& cells) {
    Json array;
    array.kind = Json::Kind::Array;
    array.items = cells;
    return toJsonText(array, 80);
}

struct TableComparison {
    std::string where; // "file table T"
    std::string refName;
    std::string oracleName;
    Oracle oracle;
    const std::vector<std::string>* columns;
    const std::vector<std::string>* types;
};

std::size_t differingCells(const TableComparison& c, const std::vector<Json>& ref,
                           const std::vector<Json>& theirs) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        if (!cellAgrees(c.oracle, (*c.types)[i], ref[i], theirs[i])) {
            ++count;
        }
    }
    return count;
}

void compareRows(const TableComparison& c, const std::vector<std::vector<Json>>& ref,
                 const std::vector<std::vector<Json>>& theirs, std::vector<std::string>& out) {
    if (ref.size() != theirs.size()) {
        out.push_back(c.where + ": " + c.refName + " has " + std::to_string(ref.size()) +
                      " rows, " + c.oracleName + " " + std::to_string(theirs.size()));
    }
    // Rows as multisets: most rows come in the same order, so try the same position first.
    std::vector<bool> taken(theirs.size(), false);
    std::vector<std::size_t> unmatched;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        std::size_t found = theirs.size();
        if (i < theirs.size() && !taken[i] && differingCells(c, ref[i], theirs[i]) == 0) {
            found = i;
        }
        for (std::size_t j = 0; j < theirs.size() && found == theirs.size(); ++j) {
            if (!taken[j] && differingCells(c, ref[i], theirs[j]) == 0) {
                found = j;
            }
        }
        if (found == theirs.size()) {
            unmatched.push_back(i);
        } else {
            taken[found] = true;
        }
    }
    constexpr std::size_t maxReported = 10;
    std::size_t reported = 0;
    for (const std::size_t i : unmatched) {
        // Pair each left-over row with the closest left-over row of the oracle.
        std::size_t best = theirs.size();
        std::size_t bestCount = 0;
        for (std::size_t j = 0; j < theirs.size(); ++j) {
            const std::size_t count = taken[j] ? 0 : differingCells(c, ref[i], theirs[j]);
            if (!taken[j] && (best == theirs.size() || count < bestCount)) {
                best = j;
                bestCount = count;
            }
        }
        if (++reported > maxReported) {
            continue;
        }
        if (best == theirs.size()) {
            out.push_back(c.where + ": row " + std::to_string(i) + " of " + c.refName +
                          " is missing in " + c.oracleName + ": " + rowText(ref[i]));
            continue;
        }
        taken[best] = true;
        std::string text = c.where + ": row " + std::to_string(i) + " of " + c.refName +
                           " differs from row " + std::to_string(best) + " of " + c.oracleName +
                           ":";
        for (std::size_t k = 0; k < ref[i].size(); ++k) {
            if (!cellAgrees(c.oracle, (*c.types)[k], ref[i][k], theirs[best][k])) {
                text += " column \"" + (*c.columns)[k] + "\" (" + (*c.types)[k] + ") " + c.refName +
                        " " + toJsonText(ref[i][k], 80) + ", " + c.oracleName + " " +
                        toJsonText(theirs[best][k], 80) + ";";
            }
        }
        out.push_back(text + " row " + rowText(ref[i]));
    }
    for (std::size_t j = 0; j < theirs.size(); ++j) {
        if (!taken[j] && ++reported <= maxReported) {
            out.push_back(c.where + ": row " + std::to_string(j) + " of " + c.oracleName +
                          " is not in " + c.refName + ": " + rowText(theirs[j]));
        }
    }
    if (reported > maxReported) {
        out.push_back(c.where + ": " + std::to_string(reported - maxReported) +
                      " more row disagreements not shown");
    }
}

// Compares `other` (an oracle) with `ref`, using the column types of `schema` (mdb-reader's).
void compareReadings(const std::string& file, const Reading& ref, const Reading& other,
                     Oracle oracle, const Reading& schema, std::vector<std::string>& out) {
    // Both oracles list tables in the storage order of the catalog, and our engine in catalog
    // order; readers disagree on where a moved catalog row comes, so the lists are compared as
    // sets.
    std::vector<std::string> refTables = ref.tables;
    std::vector<std::string> otherTables = other.tables;
    std::sort(refTables.begin(), refTables.end());
    std::sort(otherTables.begin(), otherTables.end());
    if (refTables != otherTables) {
        out.push_back(file + ": " + ref.reader + " lists the tables " + listText(ref.tables) +
                      ", " + other.reader + " " + listText(other.tables));
    }
    for (const ReaderTable& refTable : ref.data) {
        const ReaderTable* otherTable = other.table(refTable.name);
        const ReaderTable* schemaTable = schema.table(refTable.name);
        const std::string where = file + " table " + refTable.name;
        if (otherTable == nullptr || schemaTable == nullptr) {
            out.push_back(where + ": not read by " + (otherTable ? schema.reader : other.reader));
            continue;
        }
        const TableComparison c{where,
                                ref.reader,
                                other.reader,
                                oracle,
                                &schemaTable->columnNames,
                                &schemaTable->columnTypes};
        auto cellRows = [&](const Reading& reading, const ReaderTable& table) {
            std::vector<std::vector<Json>> rows;
            rows.reserve(table.rows.size());
            for (std::size_t i = 0; i < table.rows.size(); ++i) {
                std::string problem;
                rows.push_back(cellsOf(table.rows[i], schemaTable->columnNames,
                                       reading.nullsOmitted, problem));
                if (!problem.empty()) {
                    out.push_back(where + ": row " + std::to_string(i) + " of " + reading.reader +
                                  ": " + problem +
                                  "; columns of mdb-reader: " + listText(schemaTable->columnNames));
                }
            }
            return rows;
        };
        compareRows(c, cellRows(ref, refTable), cellRows(other, *otherTable), out);
    }
}

} // namespace

// ---------------------------------------------------------------- public

bool runningInCi() {
    return testsupport::inCi();
}

bool oraclesRequired() {
    return testsupport::oraclesRequired();
}

std::string missingOracles() {
    std::vector<std::string> missing;
    if (findProgram(QStringLiteral("node")).isEmpty()) {
        missing.push_back("node is not on the PATH");
    }
    if (!QFileInfo::exists(oracleDir() + QStringLiteral("/node_modules/mdb-reader/package.json"))) {
        missing.push_back("mdb-reader is not installed (run `npm ci` in " +
                          oracleDir().toStdString() + ")");
    }
    for (const char* tool : {"mdb-tables", "mdb-json"}) {
        if (findProgram(QString::fromLatin1(tool)).isEmpty()) {
            missing.push_back(std::string(tool) + " is not on the PATH (Debian package mdbtools)");
        }
    }
    std::string text;
    for (const std::string& m : missing) {
        text += (text.empty() ? "" : "; ") + m;
    }
    return text;
}

Reading readWithTavorinDb(const QString& mdbPath, const QString& tavorinDbPath,
                          const std::vector<std::string>& tables) {
    Reading reading;
    reading.reader = "tavorin-db";
    const Result listed = runAll({{tavorinDbPath, {QStringLiteral("tables"), mdbPath}}}).front();
    if (!listed.ok) {
        reading.failures.push_back(failure(listed));
        return reading;
    }
    reading.tables = nonEmptyLines(listed.out);
    const std::vector<std::string> names = tablesToRead(reading.tables, tables);
    std::vector<Command> commands;
    for (const std::string& name : names) {
        commands.push_back(
            {tavorinDbPath, {QStringLiteral("export"), mdbPath, QString::fromStdString(name)}});
    }
    const std::vector<Result> results = runAll(commands);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!results[i].ok) {
            reading.failures.push_back(failure(results[i]));
            continue;
        }
        ReaderTable table;
        table.name = names[i];
        table.rows = objectLines(results[i], reading.failures);
        reading.data.push_back(std::move(table));
    }
    return reading;
}

Reading readWithMdbReader(const QString& mdbPath, const std::vector<std::string>& tables) {
    Reading reading;
    reading.reader = "mdb-reader";
    QStringList arguments{QDir(oracleDir()).filePath(QStringLiteral("dump.mjs")), mdbPath};
    for (const std::string& name : tables) {
        arguments.push_back(QString::fromStdString(name));
    }
    const Result result = runAll({{findProgram(QStringLiteral("node")), arguments}}).front();
    if (!result.ok) {
        reading.failures.push_back(failure(result));
        return reading;
    }
    for (Json& line : objectLines(result, reading.failures)) {
        if (const Json* list = line.find("tables"); list != nullptr && line.members.size() == 1) {
            for (const Json& name : list->items) {
                reading.tables.push_back(name.text);
            }
        } else if (const Json* name = line.find("table"); name != nullptr) {
            ReaderTable table;
            table.name = name->text;
            if (const Json* columns = line.find("columns"); columns != nullptr) {
                for (const Json& column : columns->items) {
                    const Json* columnName = column.find("name");
                    const Json* columnType = column.find("type");
                    table.columnNames.push_back(columnName ? columnName->text : std::string());
                    table.columnTypes.push_back(columnType ? columnType->text : std::string());
                }
            }
            reading.data.push_back(std::move(table));
        } else if (!reading.data.empty()) {
            reading.data.back().rows.push_back(std::move(line));
        } else {
            reading.failures.push_back("dump.mjs: a row before any table: " + toJsonText(line, 80));
        }
    }
    return reading;
}

Reading readWithMdbtools(const QString& mdbPath, const Reading& schema,
                         const std::vector<std::string>& tables) {
    Reading reading;
    reading.reader = "mdbtools";
    reading.nullsOmitted = true;
    const Result listed =
        runAll({{findProgram(QStringLiteral("mdb-tables")), {QStringLiteral("-1"), mdbPath}}})
            .front();
    if (!listed.ok) {
        reading.failures.push_back(failure(listed));
        return reading;
    }
    reading.tables = nonEmptyLines(listed.out);
    const std::vector<std::string> names = tablesToRead(reading.tables, tables);
    const QString mdbJson = findProgram(QStringLiteral("mdb-json"));
    // One form for dates and date-times: mdb-json picks between them by the column's format.
    const QString dateFormat = QStringLiteral("%Y-%m-%d %H:%M:%S");
    std::vector<Command> commands;
    for (const std::string& name : names) {
        commands.push_back({mdbJson,
                            {QStringLiteral("-D"), dateFormat, QStringLiteral("-T"), dateFormat,
                             mdbPath, QString::fromStdString(name)}});
    }
    const std::vector<Result> results = runAll(commands);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!results[i].ok) {
            reading.failures.push_back(failure(results[i]));
            continue;
        }
        ReaderTable table;
        table.name = names[i];
        const ReaderTable* typed = schema.table(names[i]);
        for (Json& row : objectLines(results[i], reading.failures)) {
            // The adapter: mdb-json's own forms into the export form. These are representations,
            // not quirks: Yes/No as 1/0, Binary, OLE and GUID as {"$binary": base64} (a GUID's
            // bytes being its text), Currency and Decimal as JSON numbers with all digits of
            // the scale.
            for (auto& [key, value] : row.members) {
                std::string type;
                if (typed != nullptr) {
                    const auto at =
                        std::find(typed->columnNames.begin(), typed->columnNames.end(), key);
                    if (at != typed->columnNames.end()) {
                        type = typed->columnTypes[static_cast<std::size_t>(
                            at - typed->columnNames.begin())];
                    }
                }
                if (type == "boolean" && value.kind == Json::Kind::Number) {
                    value.kind = Json::Kind::Bool;
                    value.boolean = value.text != "0";
                } else if (const Json* binary = value.find("$binary"); binary != nullptr) {
                    if (type == "repid") {
                        value = stringJson(
                            QByteArray::fromBase64(QByteArray::fromStdString(binary->text))
                                .toStdString());
                    } else {
                        value = stringJson(binary->text);
                    }
                } else if ((type == "currency" || type == "numeric") &&
                           value.kind == Json::Kind::Number) {
                    value = stringJson(stripTrailingZeros(value.text));
                }
            }
            table.rows.push_back(std::move(row));
        }
        reading.data.push_back(std::move(table));
    }
    return reading;
}

namespace {

struct OracleReadings {
    Reading reader;
    Reading tools;
};

// The oracles' readings of a file, kept by path and content: a file is often compared more than
// once, and node's start-up is most of the time of a comparison.
OracleReadings oracleReadings(const QString& mdbPath, const std::vector<std::string>& tables) {
    static std::mutex mutex;
    static std::map<QByteArray, OracleReadings> cache;
    QFile file(mdbPath);
    QByteArray key;
    if (file.open(QIODevice::ReadOnly)) {
        key =
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) + mdbPath.toUtf8();
        for (const std::string& table : tables) {
            key += '\n' + QByteArray::fromStdString(table);
        }
    }
    if (!key.isEmpty()) {
        const std::lock_guard lock(mutex);
        if (const auto found = cache.find(key); found != cache.end()) {
            return found->second;
        }
    }
    OracleReadings readings;
    readings.reader = readWithMdbReader(mdbPath, tables);
    readings.tools = readWithMdbtools(mdbPath, readings.reader, tables);
    if (!key.isEmpty()) {
        const std::lock_guard lock(mutex);
        if (cache.size() >= 64) {
            cache.clear();
        }
        cache.emplace(key, readings);
    }
    return readings;
}

} // namespace

std::vector<std::string> compareWithOracles(const QString& mdbPath, const QString& tavorinDbPath,
                                            const std::vector<std::string>& tables) {
    const std::string file = QFileInfo(mdbPath).fileName().toStdString();
    std::vector<std::string> out;
    // Each reader reads the tables it lists itself (or the named ones); the lists are compared
    // on their own.
    const Reading ours = readWithTavorinDb(mdbPath, tavorinDbPath, tables);
    const OracleReadings oracles = oracleReadings(mdbPath, tables);
    for (const Reading* r : {&ours, &oracles.reader, &oracles.tools}) {
        for (const std::string& f : r->failures) {
            out.push_back(file + ": " + f);
        }
    }
    compareReadings(file, ours, oracles.reader, Oracle::MdbReader, oracles.reader, out);
    compareReadings(file, ours, oracles.tools, Oracle::Mdbtools, oracles.reader, out);
    return out;
}

std::vector<std::string> compareOracles(const QString& mdbPath,
                                        const std::vector<std::string>& tables) {
    const std::string file = QFileInfo(mdbPath).fileName().toStdString();
    std::vector<std::string> out;
    const OracleReadings oracles = oracleReadings(mdbPath, tables);
    for (const Reading* r : {&oracles.reader, &oracles.tools}) {
        for (const std::string& f : r->failures) {
            out.push_back(file + ": " + f);
        }
    }
    compareReadings(file, oracles.reader, oracles.tools, Oracle::Mdbtools, oracles.reader, out);
    return out;
}

} // namespace tavorin::oracle
