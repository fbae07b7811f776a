// Several programs write into one file at once: no row is lost, every number is handed out
// once, and the file checks out.
#include "tests/write/write_support.h"

#include <QProcess>

#include <set>

namespace writetest {
namespace {

// Starts four helper processes on one copied database, gathers the IDs they print, then compares
// them with the table as read back after the writers have exited.
TEST(ConcurrentWriters, NoRowIsLostAndNumbersAreUnique) {
    REQUIRE_FIXTURE(source, "tavdata-reference/Tavdata.mdb");
    TempFolder folder;
    const std::string path = copyFile(source, folder, "shared.mdb");
    constexpr int kWriters = 4;
    constexpr int kRowsEach = 60;
    std::vector<std::unique_ptr<QProcess>> writers;
    // Every process is started before the first wait, so their transactions can overlap; waiting
    // in this loop would run them one by one.
    for (int w = 0; w < kWriters; ++w) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(TAVORIN_CONCURRENT_WRITER),
                       {QString::fromStdString(path), QStringLiteral("writer%1").arg(w),
                        QString::number(kRowsEach)});
        writers.push_back(std::move(process));
    }
    std::set<std::int64_t> ids;
    for (auto& process : writers) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        for (const QByteArray& line : process->readAllStandardOutput().split('\n')) {
            // Splitting after the final newline leaves an empty piece, which toLongLong would turn
            // into a false ID 0.
            if (!line.isEmpty()) {
                EXPECT_TRUE(ids.insert(line.toLongLong()).second)
                    << "ID handed out twice: " << line.toStdString();
            }
        }
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kWriters * kRowsEach));

    {
        auto db = Database::open(path);
        ASSERT_TRUE(db) << db.status().message();
        Model rows = readModel(**db, "Nachrichten");
        // The copy starts with 3 rows, so 3 + 4 * 60 = 243; the helpers' updates must not change
        // the count.
        EXPECT_EQ(rows.size(), 3u + kWriters * kRowsEach);
        std::set<std::int64_t> stored;
        auto def = *(*db)->table("Nachrichten");
        for (const auto& [where, row] : rows)
            stored.insert(std::get<std::int64_t>(row.at(def->column(u"ID")->number)));
        // Checked in one direction only, since the table also holds the IDs of the rows it started
        // with.
        for (std::int64_t id : ids)
            EXPECT_TRUE(stored.count(id)) << "row " << id << " is lost";
    }
    expectSoundFile(path);
}

} // namespace
} // namespace writetest
