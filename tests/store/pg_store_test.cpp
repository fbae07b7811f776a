// What only the PostgreSQL store does: notices of other programs' changes on its socket, numbers
// copied in by a migration, a connection that the server ended, and URIs without passwords.

#include "db/store/pg_sql.h"
#include "db/store/pg_store.h"
#include "tests/store/store_test_support.h"
#include "tests/support/pg_test_server.h"
#include "tests/support/reference_office.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

namespace {

using jet::Status;
using tavorin::store::Session;
using tavorin::store::Store;

jet::TableSchema noticeSchema() {
    jet::TableSchema t;
    t.name = u"Nachrichten";
    t.columns = {jet::autoNumberColumn(u"ID"), jet::longColumn(u"MAID"),
                 jet::textColumn(u"Betreff", 50)};
    t.indexes = {jet::primaryKey(u"PrimaryKey", {u"ID"}), jet::plainIndex(u"MAID", {u"MAID"})};
    return t;
}

sql::Statement parse(const std::string& text) {
    auto statement = sql::parseStatement(text);
    EXPECT_TRUE(statement.isOk()) << statement.status().message();
    return statement ? *statement : sql::Statement{};
}

Status writeOn(Store& store, const tavorin::store::SessionBody& body) {
    return store.write(body, jet::kDefaultLockTimeout);
}

class PgStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PG_SERVER();
        database_.emplace("pgstore");
        store_ = open();
        ASSERT_TRUE(store_);
        ASSERT_TRUE(write(*store_, [](Session& s) {
            return s.addTable(noticeSchema(), jet::fromCivil({2026, 12, 30, 9, 0, 0}));
        }));
    }

    std::unique_ptr<Store> open(const std::string& uri = {}) const {
        auto opened = tavorin::store::openPostgreSql(uri.empty() ? database_->uri() : uri);
        EXPECT_TRUE(opened.isOk()) << opened.status().message();
        return opened ? std::move(opened).value() : nullptr;
    }
    static Status write(Store& store, const tavorin::store::SessionBody& body) {
        return writeOn(store, body);
    }
    static jet::Result<std::int64_t> insert(Store& store, const tavorin::db::NamedValues& row) {
        std::int64_t id = 0;
        JET_TRY(write(store, [&](Session& s) -> Status {
            JET_ASSIGN(id, s.insert(u"Nachrichten", row));
            return Status::ok();
        }));
        return id;
    }
    std::vector<std::int64_t> ids(Store& store) {
        std::vector<std::int64_t> out;
        auto selected = tavorin::store::selectAll(store, parse("Select * From Nachrichten"));
        EXPECT_TRUE(selected.isOk()) << selected.status().message();
        if (selected)
            for (const auto& row : selected->rows)
                out.push_back(std::get<std::int64_t>(row[0]));
        return out;
    }

    std::optional<pgtest::FreshDatabase> database_;
    std::unique_ptr<Store> store_;
};

TEST_F(PgStoreTest, AnotherProgramsChangeMakesTheSocketReadable) {
    auto other = open();
    ASSERT_TRUE(other);
    store_->takeChanges(); // its own table's making
    EXPECT_FALSE(store_->takeChanges());

    ASSERT_TRUE(insert(*other, {{u"MAID", std::int64_t{1}}, {u"Betreff", u"Hallo"}}).isOk());
    pollfd socket{store_->changeNoticeSocket(), POLLIN, 0};
    ASSERT_GE(socket.fd, 0);
    // A generous bound for a loaded machine, not a measure of speed.
    ASSERT_EQ(poll(&socket, 1, 30000), 1);
    EXPECT_TRUE(store_->takeChanges());
    EXPECT_FALSE(store_->takeChanges());
}

TEST_F(PgStoreTest, ContentVersionLooksAgainWhileAChangeIsNotYetCommitted) {
    // The count rises with the change, before the commit makes it visible: a program that read
    // the rows then must not keep the new count as if it had seen them.
    auto other = open();
    ASSERT_TRUE(other);
    auto before = store_->contentVersion();
    ASSERT_TRUE(before.isOk());
    std::vector<std::uint64_t> during;
    ASSERT_TRUE(write(*other, [&](Session& s) -> Status {
        JET_TRY(s.insert(u"Nachrichten", {{u"MAID", std::int64_t{1}}}).status());
        for (int i = 0; i < 2; ++i) {
            JET_ASSIGN(std::uint64_t version, store_->contentVersion());
            during.push_back(version);
        }
        return Status::ok();
    }));
    auto after = store_->contentVersion();
    ASSERT_TRUE(after.isOk());
    ASSERT_EQ(during.size(), 2u);
    EXPECT_NE(during[0], *before);
    EXPECT_NE(during[1], during[0]);
    EXPECT_NE(*after, during[0]);
    EXPECT_NE(*after, during[1]);
    EXPECT_NE(*after, *before);
    auto settled = store_->contentVersion();
    ASSERT_TRUE(settled.isOk());
    EXPECT_EQ(*settled, *after);
}

TEST_F(PgStoreTest, WritersTakeTurnsSoThatTwoReplacementsNeverDoubleTheRows) {
    // Two programs replace the same rows at once; as on the file, the later replacement must
    // remove what the earlier one put in.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(insert(*store_, {{u"MAID", std::int64_t{1}}, {u"Betreff", u"alt"}}).isOk());
    auto other = open();
    ASSERT_TRUE(other);
    const std::vector<tavorin::db::NamedValues> rowsOfB = {
        {{u"MAID", std::int64_t{1}}, {u"Betreff", u"B"}},
        {{u"MAID", std::int64_t{1}}, {u"Betreff", u"B"}}};

    std::promise<void> aInside, aMayCommit;
    Status statusOfA;
    std::thread a([&] {
        statusOfA = write(*store_, [&](Session& s) -> Status {
            JET_TRY(s.remove(parse("Delete From Nachrichten Where MAID = 1")).status());
            for (int i = 0; i < 2; ++i)
                JET_TRY(s.insert(u"Nachrichten", {{u"MAID", std::int64_t{1}}, {u"Betreff", u"A"}})
                            .status());
            aInside.set_value();
            aMayCommit.get_future().wait();
            return Status::ok();
        });
    });
    aInside.get_future().wait();
    jet::Result<std::size_t> replacedByB = std::size_t{0};
    std::thread b([&] {
        replacedByB =
            tavorin::store::replace(*other, parse("Delete From Nachrichten Where MAID = 1"),
                                    rowsOfB, {}, std::chrono::milliseconds(60000));
    });
    // Until B waits for A (whatever it waits on), then A commits.
    pgtest::Connection admin(database_->uri());
    for (int i = 0; i < 6000 && admin.exec("SELECT 1 FROM pg_locks WHERE NOT granted").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    aMayCommit.set_value();
    a.join();
    b.join();
    EXPECT_TRUE(statusOfA) << statusOfA.message();
    ASSERT_TRUE(replacedByB.isOk()) << replacedByB.status().message();
    EXPECT_EQ(*replacedByB, 2u);
    auto rows = tavorin::store::selectAll(*store_, parse("Select * From Nachrichten"));
    ASSERT_TRUE(rows.isOk());
    std::vector<std::u16string> subjects;
    for (const auto& row : rows->rows)
        subjects.push_back(std::get<std::u16string>(row[2]));
    EXPECT_EQ(subjects, (std::vector<std::u16string>{u"B", u"B"}));
}

TEST_F(PgStoreTest, AWriterThatWaitsTooLongIsLockedAndCanWriteLater) {
    auto other = open();
    ASSERT_TRUE(other);
    const auto add = [](std::int64_t maid) {
        return [maid](Session& s) { return s.insert(u"Nachrichten", {{u"MAID", maid}}).status(); };
    };
    Status waited;
    ASSERT_TRUE(write(*store_, [&](Session& s) -> Status {
        JET_TRY(add(1)(s));
        waited = other->write(add(2), std::chrono::milliseconds(50));
        return Status::ok();
    }));
    EXPECT_EQ(waited.kind(), Status::Kind::Locked) << waited.message();
    EXPECT_TRUE(write(*other, add(3)));
    EXPECT_EQ(ids(*other), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(PgStoreTest, KeepsNumbersCopiedInAndNumbersOnAfterThem) {
    auto copied = insert(*store_, {{u"ID", std::int64_t{41}}, {u"MAID", std::int64_t{1}}});
    ASSERT_TRUE(copied.isOk()) << copied.status().message();
    EXPECT_EQ(*copied, 41);
    ASSERT_TRUE(insert(*store_, {{u"ID", std::int64_t{7}}, {u"MAID", std::int64_t{1}}}).isOk());
    auto next = insert(*store_, {{u"MAID", std::int64_t{2}}});
    ASSERT_TRUE(next.isOk()) << next.status().message();
    EXPECT_EQ(*next, 42);
    EXPECT_EQ(ids(*store_), (std::vector<std::int64_t>{7, 41, 42}));

    // Within one transaction, as a migration copies a table.
    std::int64_t numbered = 0;
    ASSERT_TRUE(write(*store_, [&](Session& s) -> Status {
        for (std::int64_t id : {100, 50})
            JET_TRY(s.insert(u"Nachrichten", {{u"ID", id}, {u"MAID", std::int64_t{1}}}).status());
        JET_ASSIGN(numbered, s.insert(u"Nachrichten", {{u"MAID", std::int64_t{2}}}));
        return s.insert(u"Nachrichten", {{u"ID", std::int64_t{200}}}).status();
    }));
    EXPECT_EQ(numbered, 101);
    auto last = insert(*store_, {{u"MAID", std::int64_t{3}}});
    ASSERT_TRUE(last.isOk());
    EXPECT_EQ(*last, 201);
}

TEST_F(PgStoreTest, ConnectsAgainAfterTheServerEndedTheConnection) {
    ASSERT_TRUE(insert(*store_, {{u"MAID", std::int64_t{1}}}).isOk());
    auto before = store_->contentVersion();
    ASSERT_TRUE(before.isOk());
    pgtest::Connection admin(database_->uri());
    admin.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
               "current_database() AND pid <> pg_backend_pid()");
    // Nothing was under way: the next transaction begins on a new connection.
    EXPECT_EQ(ids(*store_), (std::vector<std::int64_t>{1}));
    auto after = store_->contentVersion();
    ASSERT_TRUE(after.isOk()) << after.status().message();
    EXPECT_NE(*after, *before);

    // Ended in the middle of a transaction: an I/O error, and nothing of it is kept.
    const Status cut = write(*store_, [&](Session& s) -> Status {
        JET_TRY(s.insert(u"Nachrichten", {{u"MAID", std::int64_t{2}}}).status());
        admin.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                   "current_database() AND pid <> pg_backend_pid()");
        return s.insert(u"Nachrichten", {{u"MAID", std::int64_t{3}}}).status();
    });
    EXPECT_EQ(cut.kind(), Status::Kind::IO) << cut.message();
    EXPECT_EQ(ids(*store_), (std::vector<std::int64_t>{1}));

    // The timer's question comes first after the break: answered on a new connection, with a
    // version that differs, so that the program reads again.
    auto settled = store_->contentVersion();
    ASSERT_TRUE(settled.isOk());
    admin.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
               "current_database() AND pid <> pg_backend_pid()");
    auto afresh = store_->contentVersion();
    ASSERT_TRUE(afresh.isOk()) << afresh.status().message();
    EXPECT_NE(*afresh, *settled);
}

TEST_F(PgStoreTest, NamesTheServerWithoutThePassword) {
    // The test server trusts its superuser, so the password given is never asked for.
    auto uri = database_->uri();
    uri.insert(uri.find('@'), ":geheim");
    auto store = open(uri + "?application_name=test&password=geheim2");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->location().find("geheim"), std::string::npos) << store->location();
    EXPECT_EQ(store->kind(), tavorin::store::Kind::PostgreSql);

    auto missing = tavorin::store::openPostgreSql(pgtest::uriFor("gibt_es_nicht"));
    EXPECT_EQ(missing.status().kind(), Status::Kind::NotFound) << missing.status().message();
    auto unreachable = tavorin::store::openPostgreSql("postgresql://tavorin:geheim@127.0.0.1:1/x");
    EXPECT_EQ(unreachable.status().kind(), Status::Kind::IO);
    EXPECT_EQ(unreachable.status().message().find("geheim"), std::string::npos)
        << unreachable.status().message();
    EXPECT_NE(unreachable.status().message().find("postgresql://tavorin@127.0.0.1:1/x"),
              std::string::npos)
        << unreachable.status().message();
}

TEST_F(PgStoreTest, AProgramWithRightsOnTheTablesAloneCountsItsChanges) {
    // The administrator made the tables; the office's programs sign in as a role of their own,
    // with its password in the user's pass file.
    pgtest::Connection admin(database_->uri());
    admin.exec(
        std::string("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO ") +
        pgtest::passwordRole);
    const auto passFile = std::filesystem::temp_directory_path() /
                          ("tavorin-pgstore-pass-" + std::to_string(::getpid()));
    std::ofstream(passFile) << "127.0.0.1:*:*:" << pgtest::passwordRole << ":"
                            << pgtest::passwordRolePassword << "\n";
    ::chmod(passFile.c_str(), 0600);
    auto office = open(database_->uri(pgtest::passwordRole) + "?passfile=" + passFile.string());
    std::filesystem::remove(passFile);
    ASSERT_TRUE(office);

    auto before = store_->contentVersion();
    ASSERT_TRUE(before.isOk());
    auto id = insert(*office, {{u"MAID", std::int64_t{3}}, {u"Betreff", u"Grüße"}});
    ASSERT_TRUE(id.isOk()) << id.status().message();
    EXPECT_EQ(ids(*office), (std::vector<std::int64_t>{*id}));
    auto after = store_->contentVersion();
    ASSERT_TRUE(after.isOk());
    EXPECT_NE(*after, *before);
    EXPECT_TRUE(office->contentVersion().isOk());
}

// Copies every table of a Jet office to the server, as a migration does (IDs kept), and reads
// both back: the same descriptions and the same values, memo, dates, Yes/No and umlauts alike.
TEST(PgOfficeCopy, EveryTableOfAnOfficeReadsBackEqualFromTheServer) {
    REQUIRE_PG_SERVER();
    const std::function<bool(const std::string&)> offices[] = {
        testsupport::createReferenceOffice,
        [](const std::string& path) {
            return tool::createDemoOffice(path, testsupport::referenceMadeAt()).isOk();
        },
    };
    const auto folder = std::filesystem::temp_directory_path() /
                        ("tavorin-pgstore-office-" + std::to_string(::getpid()));
    for (std::size_t n = 0; n < std::size(offices); ++n) {
        SCOPED_TRACE(n == 0 ? "reference office" : "demo office");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "Tavdata.mdb").string();
        ASSERT_TRUE(offices[n](file));
        auto jetOpened = tavorin::store::open(file);
        ASSERT_TRUE(jetOpened.isOk()) << jetOpened.status().message();
        Store& jetStore = **jetOpened;
        pgtest::FreshDatabase database("pgstore_office");
        auto pgOpened = tavorin::store::openPostgreSql(database.uri());
        ASSERT_TRUE(pgOpened.isOk()) << pgOpened.status().message();
        Store& server = **pgOpened;

        std::vector<std::u16string> names;
        std::vector<tavorin::store::Selected> original;
        ASSERT_TRUE(jetStore.read(
            [&](Session& s) -> Status {
                JET_ASSIGN(names, s.tables());
                for (const auto& name : names) {
                    sql::Statement all;
                    all.table = name;
                    JET_ASSIGN(auto selected, s.selectAll(all));
                    original.push_back(std::move(selected));
                }
                return Status::ok();
            },
            jet::kDefaultLockTimeout));
        ASSERT_TRUE(writeOn(server, [&](Session& s) -> Status {
            for (const auto& table : original) {
                JET_TRY(s.addTable(jet::schemaOf(*table.table), testsupport::referenceMadeAt()));
                for (const auto& row : table.rows) {
                    tavorin::db::NamedValues values;
                    for (const auto& column : table.table->columns)
                        values.emplace_back(column.name, row[column.number]);
                    JET_TRY(s.insert(table.table->name, values).status());
                }
            }
            return Status::ok();
        }));

        ASSERT_TRUE(server.read(
            [&](Session& s) -> Status {
                JET_ASSIGN(auto copiedNames, s.tables());
                EXPECT_EQ(copiedNames, names);
                for (const auto& table : original) {
                    SCOPED_TRACE(jet::toUtf8(table.table->name));
                    sql::Statement all;
                    all.table = table.table->name;
                    JET_ASSIGN(auto copied, s.selectAll(all));
                    EXPECT_EQ(copied.table->columns.size(), table.table->columns.size());
                    for (std::size_t c = 0;
                         c < table.table->columns.size() && c < copied.table->columns.size(); ++c) {
                        const jet::Column& a = table.table->columns[c];
                        const jet::Column& b = copied.table->columns[c];
                        EXPECT_EQ(b.name, a.name);
                        EXPECT_EQ(b.type, a.type) << jet::toUtf8(a.name);
                        EXPECT_EQ(b.length, a.length) << jet::toUtf8(a.name);
                        EXPECT_EQ(b.autoNumber(), a.autoNumber()) << jet::toUtf8(a.name);
                    }
                    EXPECT_EQ(storetest::indexesOf(*copied.table),
                              storetest::indexesOf(*table.table));
                    EXPECT_EQ(storetest::differences(*table.table, copied.rows, table.rows),
                              std::vector<std::string>{});
                }
                return Status::ok();
            },
            jet::kDefaultLockTimeout));
    }
    std::filesystem::remove_all(folder);
}

TEST(PgUri, LosesOnlyThePassword) {
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://office:secret@db.example:5433/tavorin",
         "postgresql://office@db.example:5433/tavorin"},
        {"postgresql://office@db.example/tavorin", "postgresql://office@db.example/tavorin"},
        {"postgres://db.example/tavorin?sslmode=require&password=secret&connect_timeout=5",
         "postgres://db.example/tavorin?sslmode=require&connect_timeout=5"},
        {"postgresql://a:b@h1,h2/db?password=x", "postgresql://a@h1,h2/db"},
        {"postgresql://h/db?password=x", "postgresql://h/db"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavorin::store::pg::withoutPassword(c.uri), c.shown) << c.uri;
}

} // namespace
