/*
 * Checks that saving a watch list replaces one watcher's MAAnzeige rows as a unit: the new
 * employees appear in list order, other watchers keep theirs, and a failure part of the way
 * through leaves the old rows standing. Each fixture test writes through the connection of a fresh
 * reference copy and reads the result back with watchedBy.
 */
#include "board/watch_list_store.h"

#include "db/data_module.h"
#include "db/database_error.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

namespace {

using dbtest::DatabaseFolder;

// AnzeigeMAID of a watcher's rows in ascending MAAnzeige ID, with GRPID and a null OrderID
// checked on the way.
std::vector<int> watchedBy(tavorin::db::DataModule& dm, int watcher) {
    tavorin::db::QueryDataset& rows = *dm.qry_MAListe;
    rows.setSql(QStringLiteral("Select * From MAAnzeige where MAID=") + QString::number(watcher));
    rows.open();
    std::vector<std::pair<int, int>> byId;
    for (rows.first(); !rows.eof(); rows.next()) {
        EXPECT_EQ(rows.fieldByName(QStringLiteral("GRPID")).asInteger(), 0);
        // A null GRPID would also read as 0, so the check above needs this one beside it.
        EXPECT_FALSE(rows.fieldByName(QStringLiteral("GRPID")).isNull());
        EXPECT_TRUE(rows.fieldByName(QStringLiteral("OrderID")).isNull());
        byId.emplace_back(rows.fieldByName(QStringLiteral("ID")).asInteger(),
                          rows.fieldByName(QStringLiteral("AnzeigeMAID")).asInteger());
    }
    rows.close();
    // The query asks for no order; sorting by row ID brings back the order in which the rows were
    // numbered.
    std::sort(byId.begin(), byId.end());
    std::vector<int> watched;
    for (const auto& [id, employee] : byId)
        watched.push_back(employee);
    return watched;
}

class WatchListStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy must be in the folder before openConnection looks for the database file.
        COPY_REFERENCE(folder_);
        dm_ = std::make_unique<tavorin::db::DataModule>(folder_.folder());
        dm_->openConnection();
    }
    DatabaseFolder folder_;
    std::unique_ptr<tavorin::db::DataModule> dm_;
};

TEST_F(WatchListStore, ReplacesOnlyTheWatchersRowsInListOrder) {
    const std::int32_t second[] = {4, 1};
    tavorin::board::saveWatchList(*dm_->con1, 2, second);
    const struct {
        std::vector<std::int32_t> ids;
    } cases[] = {{{6, 2, 5}}, {{3}}, {{}}, {{2, 3, 4, 5, 6}}};
    // The cases build on each other in one file: three rows shrink to one, then to none, and then
    // grow to five from an empty list.
    for (const auto& c : cases) {
        tavorin::board::saveWatchList(*dm_->con1, 1, c.ids);
        EXPECT_EQ(watchedBy(*dm_, 1), std::vector<int>(c.ids.begin(), c.ids.end()));
        EXPECT_EQ(watchedBy(*dm_, 2), (std::vector<int>{4, 1}));
    }
}

TEST_F(WatchListStore, AFailureHalfWayLeavesTheEarlierSelection) {
    const std::int32_t next[] = {6, 5, 4};
    // The list has three entries, so the callback fails once after the first row and once after
    // the last. Even with all rows written, the error must undo the deletion and the inserts. The
    // second pass relies on the first having left 2 to 6 in place.
    for (std::size_t failAfter : {1u, 3u}) {
        const QString text = dbtest::errorOf([&] {
            tavorin::board::saveWatchList(*dm_->con1, 1, next, [&](std::size_t written) {
                return written == failAfter
                           ? jet::Status::io("/srv/Tavdata.mdb: write failed: Input/output error")
                           : jet::Status::ok();
            });
        });
        EXPECT_TRUE(text.contains(QStringLiteral("Tavdata.mdb: Schreibfehler: Ein-/Ausgabefehler")))
            << text.toStdString();
        EXPECT_EQ(watchedBy(*dm_, 1), (std::vector<int>{2, 3, 4, 5, 6})) << failAfter;
    }
}

TEST(WatchListStoreSql, DeleteStatement) {
    EXPECT_EQ(tavorin::board::deleteWatchRowsSql(12),
              QStringLiteral("Delete From MAAnzeige where MAID=12"));
}

} // namespace
