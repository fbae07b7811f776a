// Our engine, mdbtools and mdb-reader read the same tables and rows from every fixture.
#include "tests/oracle/oracle.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace tavorin::oracle {
namespace {

// Both paths come from macros set at compile time, so the tests look in fixed places whatever
// directory they are started from.
const QString fixtures = QStringLiteral(TAVORIN_SHARED_DIR "/fixtures");
const QString tavorinDb = QStringLiteral(TAVORIN_DB_PATH);

// The files the fixture READMEs describe, with their row counts.
struct Fixture {
    const char* path; // below fixtures/
    // The map has to be complete: expectRowCounts compares it as a whole, so a table the reader
    // lists beyond these fails the test just as a wrong count does.
    std::map<std::string, std::size_t> rowCounts;
    bool hasNameMap = false; // MSysNameMap: GUIDs, and names ending in U+0000
};

const std::vector<Fixture>& allFixtures() {
    // A function-local static is built on the first call, so the list is ready whenever the suite
    // instantiation asks for it, and the returned reference stays valid for the rest of the run.
    static const std::vector<Fixture> list{
        {"real-mdb/compIndexTestV2000.mdb", {{"Table1", 512}}},
        {"real-mdb/delTestV2000.mdb", {{"Table", 2}}},
        {"real-mdb/fixedTextTestV2000.mdb", {{"users", 2}}},
        {"real-mdb/indexTestV2000.mdb", {{"Table1", 4}, {"Table2", 3}, {"Table3", 4}}, true},
        {"real-mdb/overflowTestV2000.mdb", {{"Table1", 7}}},
        {"real-mdb/test2V2000.mdb", {{"MSP_PROJECTS", 1}}},
        {"real-mdb/testUnicodeCompV2003.mdb", {{"Table", 8}}, true},
        {"real-mdb/DateTestDatabase.mdb", {{"DateTest", 6}}},
        {"tavdata-reference/Tavdata.mdb",
         {{"Mitarbeiter", 6}, {"Stati", 4}, {"MAAnzeige", 5}, {"Nachrichten", 3}}},
    };
    return list;
}

// This is a macro because FAIL and GTEST_SKIP return from the function they stand in; inside a
// helper they would leave just the helper and the test would go on without its file. It therefore
// needs a function returning void. The argument is evaluated more than once, so it must have no
// side effects.
#define TAVORIN_REQUIRE_FIXTURE(path)                                                              \
    do {                                                                                           \
        if (!QFileInfo::exists(path)) {                                                            \
            if (runningInCi()) {                                                                   \
                FAIL() << "fixture missing on CI: " << (path).toStdString();                       \
            }                                                                                      \
            GTEST_SKIP() << "fixtures skipped: " << (path).toStdString() << " not found";          \
        }                                                                                          \
    } while (false)

// Each line gets its own line break and indent in front, so the result can follow a heading
// directly, and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

// Returns void because ASSERT_TRUE needs it; a failed assertion ends this helper, not the calling
// test. Failures are checked first, since a reader that broke off would otherwise show up as a
// confusing difference in counts.
void expectRowCounts(const Fixture& fixture, const Reading& reading) {
    ASSERT_TRUE(reading.failures.empty()) << reading.reader << joined(reading.failures);
    std::map<std::string, std::size_t> counts;
    for (const ReaderTable& table : reading.data) {
        counts[table.name] = table.rows.size();
    }
    EXPECT_EQ(counts, fixture.rowCounts) << reading.reader << " on " << fixture.path;
}

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Fixture.
// Without it, failure messages would show the parameter as raw bytes instead of the path.
void PrintTo(const Fixture& fixture, std::ostream* out) {
    *out << fixture.path;
}

class OracleFixture : public testing::TestWithParam<Fixture> {
protected:
    QString path() const { return fixtures + QLatin1Char('/') + GetParam().path; }
};

TEST_P(OracleFixture, EngineAgreesWithBothOracles) {
    TAVORIN_REQUIRE_FIXTURE(path());
    TAVORIN_REQUIRE_ORACLES();
    const std::vector<std::string> disagreements = compareWithOracles(path(), tavorinDb);
    EXPECT_TRUE(disagreements.empty())
        << disagreements.size() << " disagreements:" << joined(disagreements);
}

// The system tables hold types and values the user tables lack (GUID, Binary, half seconds).
// MSysAccessObjects is left out: mdb-reader cannot read its column of type 0x11.
TEST_P(OracleFixture, SystemTablesAgree) {
    TAVORIN_REQUIRE_FIXTURE(path());
    TAVORIN_REQUIRE_ORACLES();
    std::vector<std::string> tables{"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"};
    // The table is asked for just where the list says the file has it; the flag keeps the other
    // fixtures from requesting a table they are not marked as having.
    if (GetParam().hasNameMap) {
        tables.push_back("MSysNameMap");
    }
    // The oracles are compared with each other first. A disagreement here points to an adapter or
    // the quirk list, one that appears just in the second comparison points to the engine. EXPECT
    // lets both run, so one test run shows both results.
    const std::vector<std::string> oracles = compareOracles(path(), tables);
    EXPECT_TRUE(oracles.empty()) << oracles.size() << " disagreements:" << joined(oracles);
    const std::vector<std::string> engine = compareWithOracles(path(), tavorinDb, tables);
    EXPECT_TRUE(engine.empty()) << engine.size() << " disagreements:" << joined(engine);
}

// Needs no oracles, so it checks the engine even on a machine where the comparison tests are
// skipped.
TEST_P(OracleFixture, EngineReadsTheDocumentedRowCounts) {
    TAVORIN_REQUIRE_FIXTURE(path());
    expectRowCounts(GetParam(), readWithTavorinDb(path(), tavorinDb));
}

// Proves the adapters and the quirk list: the two oracles agree up to the documented quirks.
TEST_P(OracleFixture, OraclesAgreeWithEachOther) {
    TAVORIN_REQUIRE_FIXTURE(path());
    TAVORIN_REQUIRE_ORACLES();
    const std::vector<std::string> disagreements = compareOracles(path());
    EXPECT_TRUE(disagreements.empty())
        << disagreements.size() << " disagreements:" << joined(disagreements);
}

std::string fixtureName(const testing::TestParamInfo<Fixture>& info) {
    // googletest wants unique names of letters, digits and underscores. baseName drops the
    // directory and everything from the first dot, so "real-mdb/delTestV2000.mdb" becomes
    // "delTestV2000". Two fixtures with the same base name in different directories would clash.
    std::string name = QFileInfo(QString::fromLatin1(info.param.path)).baseName().toStdString();
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OracleFixture, testing::ValuesIn(allFixtures()), fixtureName);

// Guards against a file being added to real-mdb without an entry in allFixtures(), which would
// leave it untested with no sign of it. The reverse case, an entry without its file, is met by
// TAVORIN_REQUIRE_FIXTURE in the parameterized tests.
TEST(OracleFixtureList, CoversEveryRealMdbFile) {
    const QDir dir(fixtures + QStringLiteral("/real-mdb"));
    TAVORIN_REQUIRE_FIXTURE(dir.path());
    for (const QString& file : dir.entryList({QStringLiteral("*.mdb")}, QDir::Files)) {
        const std::string path = "real-mdb/" + file.toStdString();
        bool listed = false;
        for (const Fixture& fixture : allFixtures()) {
            listed = listed || path == fixture.path;
        }
        EXPECT_TRUE(listed) << path << " has no row counts in allFixtures()";
    }
}

// The comparison itself: a stand-in for the tool spoils the real tool's output, and the
// comparison must see exactly the disagreements that the quirk list does not excuse.
struct Spoiled {
    const char* mode; // TAVORIN_FAKE_MODE of fake-tavorin-db.sh
    const char* file;
    std::vector<std::string> expected; // each must be in some disagreement ("" = none at all)
    // Must not be empty: an empty string is found at position 0 of any text, so the check would
    // fail. Cases with nothing to rule out use a text that does not occur.
    const char* notExpected;           // must be in none
};

void PrintTo(const Spoiled& spoiled, std::ostream* out) {
    *out << spoiled.mode << " on " << spoiled.file;
}

class OracleComparison : public testing::TestWithParam<Spoiled> {};

TEST_P(OracleComparison, SeesWhatTheQuirksDoNotExcuse) {
    const Spoiled& spoiled = GetParam();
    const QString path = fixtures + QLatin1Char('/') + QString::fromLatin1(spoiled.file);
    TAVORIN_REQUIRE_FIXTURE(path);
    TAVORIN_REQUIRE_ORACLES();
    qputenv("TAVORIN_REAL_DB", tavorinDb.toLocal8Bit());
    qputenv("TAVORIN_FAKE_MODE", spoiled.mode);
    const std::vector<std::string> disagreements =
        compareWithOracles(path, QStringLiteral(TAVORIN_ORACLE_FAKE_TOOL));
    // The environment belongs to the whole test process, so the mode is cleared before later tests
    // start their own tools.
    qunsetenv("TAVORIN_FAKE_MODE");
    const std::string all = joined(disagreements);
    for (const std::string& part : spoiled.expected) {
        // An empty part would be found in any text and prove nothing, so it is given its own
        // meaning here: no disagreement at all.
        if (part.empty()) {
            EXPECT_TRUE(disagreements.empty()) << all;
        } else {
            EXPECT_NE(all.find(part), std::string::npos)
                << "expected \"" << part << "\" in:" << all;
        }
    }
    EXPECT_EQ(all.find(spoiled.notExpected), std::string::npos) << all;
}

const Spoiled spoiledOutputs[] = {
    {"none", "real-mdb/delTestV2000.mdb", {""}, "tavorin-db"},
    {"drop-row",
     "real-mdb/delTestV2000.mdb",
     {"tavorin-db has 1 rows, mdb-reader 2", "tavorin-db has 1 rows, mdbtools 2"},
     "no such text"},
    {"change-text",
     "real-mdb/delTestV2000.mdb",
     {"column \"a\" (text) tavorin-db \"q\", mdb-reader \"z\"",
      "column \"a\" (text) tavorin-db \"q\", mdbtools \"z\""},
     "column \"b\""},
    {"drop-column", "real-mdb/delTestV2000.mdb", {"columns missing from the row"}, "no such text"},
    {"extra-table", "real-mdb/delTestV2000.mdb", {"lists the tables"}, "no such text"},
    // Moved rows come elsewhere in other readers: rows are compared as multisets.
    {"reorder-rows", "real-mdb/overflowTestV2000.mdb", {""}, "tavorin-db"},
    // mdbtools shows an empty string as NULL and years out of its range as one wrong date, so
    // only mdb-reader can see these.
    {"empty-as-null",
     "tavdata-reference/Tavdata.mdb",
     {"tavorin-db null, mdb-reader \"\""},
     "mdbtools"},
    {"shift-date", "real-mdb/DateTestDatabase.mdb", {"mdb-reader \"9999-01-01"}, "mdbtools"},
};

INSTANTIATE_TEST_SUITE_P(Spoiled, OracleComparison, testing::ValuesIn(spoiledOutputs),
                         [](const testing::TestParamInfo<Spoiled>& spoiled) {
                             std::string name = spoiled.param.mode;
                             // Hyphens are not allowed in googletest names, so "drop-row" becomes
                             // "drop_row".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The fixtures hold no Single, Double, Currency or Binary user values, no embedded U+0000 and no
// date the oracles print oddly (other than before 1900 and in 9999). Copies with retyped columns
// and replaced date values bring those in, so that every quirk allowed for is exercised.
QByteArray doubleBytes(double value) {
    // The bytes are in the order of the machine running the test, so searching the file for them
    // needs a host that stores doubles as the file does.
    QByteArray bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// Sets the type byte of the named columns in every one-page table definition.
int retypeColumns(QByteArray& file, const std::map<QString, char>& types) {
    constexpr qsizetype pageSize = 4096;
    // Reads a little-endian 16-bit number: the bytes 0x90 0x01 give 0x0190, that is 400. The casts
    // to unsigned char matter where char is signed, since 0x90 would otherwise be extended to a
    // negative number and spoil the high byte.
    auto u16 = [&file](qsizetype at) {
        return static_cast<qsizetype>(static_cast<unsigned char>(file[at]) |
                                      static_cast<unsigned char>(file[at + 1]) << 8);
    };
    int changed = 0;
    for (qsizetype page = 0; page + pageSize <= file.size(); page += pageSize) {
        // The first two bytes mark a table definition page. The four bytes at offset 4 name the
        // page where the definition continues; they are zero when it fits on one page, and longer
        // definitions are skipped because the offsets below hold within a single page.
        if (file[page] != 0x02 || file[page + 1] != 0x01 || u16(page + 4) != 0 ||
            u16(page + 6) != 0) {
            continue;
        }
        const qsizetype columns = u16(page + 45);
        const qsizetype realIndexes = u16(page + 51);
        // After 63 bytes of header come 12 bytes per real index, then 25 bytes per column, then
        // the column names. With one index and ten columns the definitions start at offset 75 of
        // the page and the names at 325.
        const qsizetype definitions = page + 63 + realIndexes * 12;
        qsizetype name = definitions + columns * 25;
        // Names follow in the same order as the definitions, so i stands for the same column in
        // both. The names vary in length and have to be walked from the first one; the second
        // condition stops before a length field that would lie past the page.
        for (qsizetype i = 0; i < columns && name + 2 <= page + pageSize; ++i) {
            // The length counts bytes, not characters, hence the division by two for UTF-16.
            const qsizetype length = u16(name);
            const QString text = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(file.constData() + name + 2), length / 2);
            name += 2 + length;
            if (const auto found = types.find(text); found != types.end()) {
                // Just the type byte changes, the first of the 25. The stored rows stay as they
                // are, so readers interpret the old bytes under the new type: the eight bytes of a
                // date, for example, are read as a plain Double.
                file[definitions + i * 25] = found->second;
                ++changed;
            }
        }
    }
    // Counts changed columns, not names: a name found in two tables counts twice and one found
    // nowhere not at all. The caller compares the sum with the number of names to notice both.
    return changed;
}

// Overwrites the first occurrence in place. Both values must have the same size, because a shift
// would move everything behind it away from its page offset. On false the file is unchanged.
// Calling it again with the same `from` reaches the next occurrence, as the first has been
// overwritten.
bool replaceOnce(QByteArray& file, const QByteArray& from, const QByteArray& to) {
    const qsizetype at = file.indexOf(from);
    if (at < 0 || from.size() != to.size()) {
        return false;
    }
    file.replace(at, to.size(), to);
    return true;
}

struct Patched {
    const char* name;
    const char* file;
    std::map<QString, char> types; // column name → new type code
    // Applied in this order, one occurrence per entry.
    std::vector<std::pair<QByteArray, QByteArray>> replacements;
};

void PrintTo(const Patched& patched, std::ostream* out) {
    *out << patched.name;
}

// Takes the length from the array type, so an embedded U+0000 does not cut the text short; N
// includes the terminator, which is left out. u"Core User" has N = 10 and gives 18 bytes, and so
// does u"Core \0ser", as replaceOnce requires.
template <std::size_t N> QByteArray utf16(const char16_t (&text)[N]) {
    return QByteArray(reinterpret_cast<const char*>(text), static_cast<qsizetype>((N - 1) * 2));
}

const Patched patchedFixtures[] = {
    // Long → Single (tiny and NaN values), Date → Double, Text → Binary (UTF-16 holds zeros).
    {"numbers_and_binary",
     "real-mdb/fixedTextTestV2000.mdb",
     {{"i_user_type", 0x06}, {"i_user_merch", 0x06}, {"d_stamp_", 0x07}, {"c_user_login", 0x09}},
     {}},
    // Date → Currency, Long → Byte and Integer, text with an embedded U+0000.
    {"currency_and_zero_char",
     "real-mdb/fixedTextTestV2000.mdb",
     {{"d_stamp_", 0x05}, {"i_user_type", 0x02}, {"i_user_flags", 0x03}},
     {{utf16(u"Core User"), utf16(u"Core \0ser")}, {utf16(u"Admin User"), utf16(u"\0dmin User")}}},
    // 1899-12-30 12:00, the last and a later day mdbtools converts, a negative value with a
    // time of day, half seconds, and a time that rounds up to the next day.
    {"dates",
     "real-mdb/DateTestDatabase.mdb",
     {},
     {{doubleBytes(2958101), doubleBytes(0.5)},
      {doubleBytes(2958101), doubleBytes(1e6)},
      {doubleBytes(2958101), doubleBytes(1e6 + 2)},
      {doubleBytes(-728), doubleBytes(-1.25)},
      {doubleBytes(-363), doubleBytes(45306.5 + 0.4 / 86400)},
      {doubleBytes(-463126), doubleBytes(1 + 86399.6 / 86400)},
      {doubleBytes(-462760), doubleBytes(45306.5 + 0.7 / 86400)}}},
};

class OraclePatchedFixture : public testing::TestWithParam<Patched> {};

// Patches the file in memory and writes the result to a temporary directory, so the fixture
// itself, opened for reading, stays untouched.
TEST_P(OraclePatchedFixture, AllReadersAgree) {
    const Patched& patched = GetParam();
    const QString source = fixtures + QLatin1Char('/') + QString::fromLatin1(patched.file);
    TAVORIN_REQUIRE_FIXTURE(source);
    TAVORIN_REQUIRE_ORACLES();
    QFile in(source);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    // An empty map is fine: nothing is retyped and both sides are 0.
    EXPECT_EQ(retypeColumns(bytes, patched.types), static_cast<int>(patched.types.size()));
    for (const auto& [from, to] : patched.replacements) {
        ASSERT_TRUE(replaceOnce(bytes, from, to)) << "value to replace not found";
    }
    // Deletes the directory with the copy when the test ends, also when an assertion returns
    // early.
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QFileInfo(source).fileName());
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    // QFile buffers what it is given; without closing, the reader processes could find an
    // incomplete file.
    out.close();
    // As with the system tables, the oracles are compared first to tell a fault in the adapters
    // from one in the engine.
    const std::vector<std::string> oracles = compareOracles(path);
    EXPECT_TRUE(oracles.empty()) << joined(oracles);
    const std::vector<std::string> engine = compareWithOracles(path, tavorinDb);
    EXPECT_TRUE(engine.empty()) << joined(engine);
}

INSTANTIATE_TEST_SUITE_P(Patched, OraclePatchedFixture, testing::ValuesIn(patchedFixtures),
                         [](const testing::TestParamInfo<Patched>& patched) {
                             return std::string(patched.param.name);
                         });

// A value of our export, picked by table, key column and key, as compact JSON text.
struct KnownValue {
    const char* file;
    const char* table;
    const char* keyColumn;
    // Compared as text with the output of toJsonText, so a number is written bare and a string key
    // would need its quotes inside.
    const char* key; // JSON text of the key value
    const char* column;
    // JSON text keeps null and the empty string apart: "null" against "\"\"". Both occur in the
    // list for row 1 of Mitarbeiter.
    const char* expected; // JSON text
};

const KnownValue knownValues[] = {
    {"tavdata-reference/Tavdata.mdb", "Mitarbeiter", "ID", "3", "Nachname", "\"Weiß\""},
    {"tavdata-reference/Tavdata.mdb", "Mitarbeiter", "ID", "4", "Vorname", "\"Ayşe\""},
    {"tavdata-reference/Tavdata.mdb", "Mitarbeiter", "ID", "1", "Vorname", "\"\""},
    {"tavdata-reference/Tavdata.mdb", "Mitarbeiter", "ID", "1", "Anrede", "null"},
    {"tavdata-reference/Tavdata.mdb", "Mitarbeiter", "ID", "3", "StatusBis",
     "\"2027-01-10 00:00:00\""},
    {"tavdata-reference/Tavdata.mdb", "Mitarbeiter", "ID", "5", "AutoHide", "true"},
    {"tavdata-reference/Tavdata.mdb", "Mitarbeiter", "ID", "5", "ButtonWidth", "100"},
    {"tavdata-reference/Tavdata.mdb", "Stati", "ID", "4", "Farbe", "\"\""},
    {"tavdata-reference/Tavdata.mdb", "Stati", "ID", "3", "Farbe", "\"$0000FFFF\""},
    {"tavdata-reference/Tavdata.mdb", "MAAnzeige", "ID", "2", "OrderID", "null"},
    {"tavdata-reference/Tavdata.mdb", "Nachrichten", "ID", "3", "gelesen",
     "\"2026-12-26 08:01:00\""},
    {"real-mdb/DateTestDatabase.mdb", "DateTest", "IDCol", "2", "DateTimeCol",
     "\"9999-01-01 00:00:00\""},
    {"real-mdb/DateTestDatabase.mdb", "DateTest", "IDCol", "4", "DateTimeCol",
     "\"0632-01-01 00:00:00\""},
    {"real-mdb/DateTestDatabase.mdb", "DateTest", "IDCol", "6", "LongTextCol",
     "\"New line\\u000d\\u000ain field\""},
    {"real-mdb/testUnicodeCompV2003.mdb", "Table", "ID", "5", "Unicode", "\"漢字仮名交じり文\""},
};

TEST(OracleKnownValues, EngineExportsTheDocumentedValues) {
    std::map<std::string, Reading> readings;
    for (const KnownValue& known : knownValues) {
        const QString path = fixtures + QLatin1Char('/') + QString::fromUtf8(known.file);
        TAVORIN_REQUIRE_FIXTURE(path);
        // Each file is exported once however many values it supplies: Tavdata.mdb has eleven
        // entries but is read for the first alone. The map key is a std::string, so equal paths
        // share an entry by content and not by pointer.
        auto [at, added] = readings.try_emplace(known.file);
        if (added) {
            at->second = readWithTavorinDb(path, tavorinDb);
        }
        const Reading& reading = at->second;
        ASSERT_TRUE(reading.failures.empty()) << joined(reading.failures);
        const ReaderTable* table = reading.table(known.table);
        ASSERT_NE(table, nullptr) << known.file << ": no table " << known.table;
        const Json* found = nullptr;
        for (const Json& row : table->rows) {
            // find gives a null pointer when the row lacks the column, so the result is tested
            // before use.
            const Json* key = row.find(known.keyColumn);
            if (key != nullptr && toJsonText(*key) == known.key) {
                found = row.find(known.column);
            }
        }
        // Null here means that no row has the key or that the matching row lacks the column; a
        // column holding a null value is found and compares as "null".
        ASSERT_NE(found, nullptr) << known.file << " " << known.table << " " << known.keyColumn
                                  << "=" << known.key << ": no column " << known.column;
        EXPECT_EQ(toJsonText(*found), known.expected)
            << known.file << " " << known.table << " " << known.keyColumn << "=" << known.key << " "
            << known.column;
    }
}

// Message 2 of Tavdata.mdb: 5,000 characters in a chain of three long-value pages.
TEST(OracleKnownValues, EngineExportsTheLongMessage) {
    const QString path = fixtures + QStringLiteral("/tavdata-reference/Tavdata.mdb");
    TAVORIN_REQUIRE_FIXTURE(path);
    // With one table asked for, the reading must hold exactly one, which the size check confirms
    // before front() is used.
    const Reading reading = readWithTavorinDb(path, tavorinDb, {"Nachrichten"});
    ASSERT_TRUE(reading.failures.empty()) << joined(reading.failures);
    ASSERT_EQ(reading.data.size(), 1u);
    const Json* message = nullptr;
    for (const Json& row : reading.data.front().rows) {
        const Json* id = row.find("ID");
        if (id != nullptr && id->text == "2") {
            message = row.find("Nachricht");
        }
    }
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->kind, Json::Kind::String);
    // Converted to QString to count UTF-16 units; the size of the std::string would count UTF-8
    // bytes and be larger for text beyond ASCII.
    EXPECT_EQ(QString::fromStdString(message->text).size(), 5000);
    // The length alone would not notice pages joined in the wrong order or a damaged character;
    // the hash, taken over the UTF-8 bytes, covers the whole content.
    EXPECT_EQ(QCryptographicHash::hash(QByteArray::fromStdString(message->text),
                                       QCryptographicHash::Sha256)
                  .toHex()
                  .toStdString(),
              "618461bec2dd4d56c26f7fca3ca37c75024b93189079360c680b602e458745f0");
}

} // namespace
} // namespace tavorin::oracle
