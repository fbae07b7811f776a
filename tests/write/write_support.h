#pragma once

// Shared pieces of the write tests: temporary copies of fixtures, random values for every column
// type, a model of what a table should hold, and the comparison of the file with that model.

#include "db/jet/check.h"
#include "db/jet/database.h"
#include "tests/oracle/oracle.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace writetest {

using namespace jet;

// A folder that lives as long as the test.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("tavorin-write-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        if (std::getenv("TAVORIN_KEEP_TEMP")) // for looking at a failed test's files
            return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string copyFile(const std::string& from, const TempFolder& folder,
                            const std::string& name) {
    std::string to = folder.file(name);
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(to, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
    return to;
}

inline std::unique_ptr<Database> openWritable(const std::string& path) {
    auto db = Database::open(path, OpenMode::ReadWrite);
    EXPECT_TRUE(db) << db.status().message();
    return db ? std::move(db).value() : nullptr;
}

// Text of a given length from characters that exercise compression, umlauts, ß, apostrophes,
// line breaks and (now and then) characters outside Latin-1.
inline std::u16string randomText(std::mt19937& random, std::size_t length, bool latin1Only) {
    static const std::u16string common =
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-'\u00E4\u00F6\u00FC"
        u"\u00C4\u00D6\u00DC\u00DF\u00E9";
    static const std::u16string wide = u"\u015F\u2013\u20AC\u041C\u6F22";
    std::u16string out;
    out.reserve(length);
    std::uniform_int_distribution<std::size_t> pick(0, common.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    for (std::size_t i = 0; i < length; ++i) {
        int p = percent(random);
        if (!latin1Only && p == 0)
            out.push_back(wide[static_cast<std::size_t>(percent(random)) % wide.size()]);
        else if (p == 1 && i + 1 < length) {
            out += u"\r\n";
            ++i;
        } else
            out.push_back(common[pick(random)]);
    }
    return out;
}

// A random value that `column` accepts.
inline Value randomValue(std::mt19937& random, const Column& column, bool allowNull = true) {
    std::uniform_int_distribution<int> percent(0, 99);
    if (allowNull && column.type != ColumnType::Boolean && percent(random) < 10)
        return Null{};
    auto between = [&](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    switch (column.type) {
    case ColumnType::Boolean:
        return percent(random) < 50;
    case ColumnType::Byte:
        return between(0, 255);
    case ColumnType::Integer:
        return between(-32768, 32767);
    case ColumnType::Long:
        return between(INT32_MIN, INT32_MAX);
    case ColumnType::Currency:
        return Currency{between(-1000000000000LL, 1000000000000LL)};
    case ColumnType::Single:
        return static_cast<float>(between(-100000, 100000)) / 8.0f;
    case ColumnType::Double:
        return static_cast<double>(between(-1000000000, 1000000000)) / 64.0;
    case ColumnType::DateTime: {
        // Whole seconds between 1900 and 2100, so that every reader prints the same text.
        CivilTime t{static_cast<int>(between(1900, 2100)), static_cast<int>(between(1, 12)),
                    static_cast<int>(between(1, 28)),      static_cast<int>(between(0, 23)),
                    static_cast<int>(between(0, 59)),      static_cast<int>(between(0, 59))};
        return fromCivil(t);
    }
    case ColumnType::Text: {
        std::size_t max = std::min<std::size_t>(column.maxCharacters(), 60);
        return randomText(
            random, static_cast<std::size_t>(between(0, static_cast<std::int64_t>(max))), false);
    }
    case ColumnType::Memo: {
        static const std::size_t sizes[] = {0, 1, 30, 200, 700, 5000, 9000};
        return randomText(random, sizes[static_cast<std::size_t>(percent(random)) % 7], false);
    }
    case ColumnType::Binary:
    case ColumnType::Ole: {
        Bytes bytes(static_cast<std::size_t>(
            between(1, column.type == ColumnType::Binary ? std::max<std::int64_t>(1, column.length)
                                                         : 3000)));
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(between(0, 255));
        return bytes;
    }
    default:
        return Null{};
    }
}

// What the rows of a table should be, keyed by the row's place (rows keep it through updates).
using Model = std::map<format::RowPointer, ColumnValues>;

// The rows the engine reads, in the same form.
inline Model readModel(Database& db, const std::string& table) {
    Model model;
    auto def = db.table(table);
    EXPECT_TRUE(def) << def.status().message();
    if (!def)
        return model;
    TableReader reader(db.pager(), **def);
    EXPECT_TRUE(reader.start());
    while (true) {
        auto more = reader.next();
        EXPECT_TRUE(more) << more.status().message();
        if (!more || !*more)
            break;
        auto values = reader.values();
        EXPECT_TRUE(values) << values.status().message();
        ColumnValues row;
        for (std::size_t i = 0; i < (*def)->columns.size(); ++i)
            row[(*def)->columns[i].number] = (*values)[i];
        model[reader.rowId()] = row;
    }
    return model;
}

// Null for missing columns, false for missing Yes/No: what a row holds after the writes.
inline ColumnValues completed(const TableDef& def, const ColumnValues& given) {
    ColumnValues row;
    for (const auto& c : def.columns) {
        auto it = given.find(c.number);
        Value v = it == given.end() ? Value{Null{}} : it->second;
        if (c.type == ColumnType::Boolean && isNull(v))
            v = false;
        if (c.type == ColumnType::Single)
            if (auto* d = std::get_if<double>(&v))
                v = static_cast<float>(*d);
        row[c.number] = v;
    }
    return row;
}

// Our engine, mdbtools and mdb-reader read the same, and the structure checks out.
inline void expectSoundFile(const std::string& path) {
    auto opened = Database::open(path);
    ASSERT_TRUE(opened) << opened.status().message();
    auto report = checkDatabase(**opened);
    ASSERT_TRUE(report) << report.status().message();
    std::string problems;
    for (const auto& p : report->problems)
        problems += "\n  " + p;
    EXPECT_TRUE(report->ok()) << "check found:" << problems;
#ifdef _WIN32
    // mdbtools and node are Linux programs; the Windows build's files meet them in the test of
    // Windows and Linux copies writing one file (tests/windows), which runs on the Linux side.
    return;
#endif
    auto disagreements = tavorin::oracle::compareWithOracles(QString::fromStdString(path),
                                                             QStringLiteral(TAVORIN_DB_PATH));
    std::string text;
    for (std::size_t i = 0; i < disagreements.size() && i < 20; ++i)
        text += "\n  " + disagreements[i];
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " disagreements:" << text;
}

} // namespace writetest
