// The same cases on both stores: a Jet file made with our own writer, and (where the build has
// libpq and the run a server) a fresh PostgreSQL database. What the data layer sees must not
// depend on where the office keeps its tables.

#include "db/jet/create.h"
#include "db/store/store.h"
#include "tests/store/store_test_support.h"

#ifdef TAVORIN_STORE_PG_TESTS
#include "tests/support/pg_test_server.h"
#endif

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using jet::Status;
using tavorin::store::Row;
using tavorin::store::Session;
using tavorin::store::Store;

enum class Backend { JetFile, PostgreSql };

std::string nameOf(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::JetFile ? "JetFile" : "PostgreSql";
}

void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::JetFile ? "the Jet file" : "PostgreSQL");
}

jet::DateTime madeAt() {
    return jet::fromCivil({2026, 12, 30, 9, 15, 0});
}

// The employees' table as far as the cases need it: a unique sign-in name, a short text for
// the overlong case, and one column of each kind the office's tables use.
jet::TableSchema staffSchema() {
    jet::TableSchema t;
    t.name = u"Mitarbeiter";
    t.columns = {jet::autoNumberColumn(u"ID"),
                 jet::textColumn(u"USERID", 20),
                 jet::textColumn(u"Nachname", 10),
                 jet::longColumn(u"Status"),
                 jet::columnOfType(u"ADMIN", jet::ColumnType::Boolean),
                 jet::columnOfType(u"StatusDateTime", jet::ColumnType::DateTime),
                 jet::columnOfType(u"Notiz", jet::ColumnType::Memo)};
    jet::IndexSchema userId = jet::plainIndex(u"USERID", {u"USERID"});
    userId.unique = true;
    t.indexes = {jet::primaryKey(u"PrimaryKey", {u"ID"}), userId};
    return t;
}

sql::Statement parse(const std::string& text) {
    auto statement = sql::parseStatement(text);
    EXPECT_TRUE(statement.isOk()) << text << ": " << statement.status().message();
    return statement ? *statement : sql::Statement{};
}

std::u16string u16(const std::string& text) {
    return jet::fromUtf8(text);
}

class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::PostgreSql) {
#ifdef TAVORIN_STORE_PG_TESTS
            REQUIRE_PG_SERVER();
            database_.emplace("store");
            location_ = database_->uri();
#endif
        } else {
            static std::atomic<int> counter{0};
            folder_ =
                std::filesystem::temp_directory_path() /
                ("tavorin-store-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
            std::filesystem::create_directories(folder_);
            location_ = (folder_ / "Tavdata.mdb").string();
            ASSERT_TRUE(jet::createEmptyDatabase(location_, madeAt()));
        }
        store_ = open();
        ASSERT_TRUE(store_);
        ASSERT_TRUE(write([](Session& s) { return s.addTable(staffSchema(), madeAt()); }));
    }
    void TearDown() override {
        store_.reset();
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }

    // Another program on the same office.
    std::unique_ptr<Store> open() const {
        auto opened = tavorin::store::open(location_);
        EXPECT_TRUE(opened.isOk()) << opened.status().message();
        return opened ? std::move(opened).value() : nullptr;
    }

    Status write(const tavorin::store::SessionBody& body, Store* store = nullptr) {
        return (store ? store : store_.get())->write(body, jet::kDefaultLockTimeout);
    }

    jet::Result<std::int64_t> insert(const tavorin::db::NamedValues& values,
                                     Store* store = nullptr) {
        std::int64_t id = 0;
        JET_TRY(write(
            [&](Session& s) -> Status {
                JET_ASSIGN(id, s.insert(u"Mitarbeiter", values));
                return Status::ok();
            },
            store));
        return id;
    }

    void insertStaff() {
        struct Person {
            const char* userId;
            std::optional<std::string> name;
            std::int64_t status;
            bool admin;
        };
        const Person people[] = {{"öztürk", "Öztürk", 1, true},
                                 {"mueller", "Müller", 2, false},
                                 {"meier", "Meier", 1, true},
                                 {"abel", "Abel", 3, false},
                                 {"nobody", std::nullopt, 2, false}};
        for (const Person& p : people) {
            const jet::Value name = p.name ? jet::Value{u16(*p.name)} : jet::Value{jet::Null{}};
            auto id = insert({{u"USERID", u16(p.userId)},
                              {u"Nachname", name},
                              {u"Status", p.status},
                              {u"ADMIN", p.admin}});
            ASSERT_TRUE(id.isOk()) << id.status().message();
        }
    }

    std::vector<Row> rows(const std::string& statement) {
        auto selected = tavorin::store::selectAll(*store_, parse(statement));
        EXPECT_TRUE(selected.isOk()) << statement << ": " << selected.status().message();
        return selected ? selected->rows : std::vector<Row>{};
    }

    std::vector<std::int64_t> ids(const std::string& statement) {
        std::vector<std::int64_t> out;
        for (const Row& row : rows(statement))
            out.push_back(std::get<std::int64_t>(row[0]));
        return out;
    }

    std::vector<Row> everything() {
        return rows("Select * From Mitarbeiter");
    }

    std::string location_;
    std::unique_ptr<Store> store_;
    std::filesystem::path folder_;
#ifdef TAVORIN_STORE_PG_TESTS
    std::optional<pgtest::FreshDatabase> database_;
#endif
};

TEST_P(StoreTest, DescribesItsTablesWithTheEngineTypes) {
    auto tables = store_->read(
        [](Session& s) -> Status {
            JET_ASSIGN(auto names, s.tables());
            EXPECT_EQ(names, std::vector<std::u16string>{u"Mitarbeiter"});
            EXPECT_EQ(s.table(u"nichtda").status().kind(), Status::Kind::NotFound);
            JET_ASSIGN(auto def, s.table(u"MITARBEITER"));
            EXPECT_EQ(def->name, u"Mitarbeiter");
            const jet::TableSchema schema = staffSchema();
            EXPECT_EQ(def->columns.size(), schema.columns.size());
            for (std::size_t i = 0; i < schema.columns.size() && i < def->columns.size(); ++i) {
                const jet::Column& c = def->columns[i];
                EXPECT_EQ(c.name, schema.columns[i].name);
                EXPECT_EQ(c.number, i);
                EXPECT_EQ(c.type, schema.columns[i].type) << jet::toUtf8(c.name);
                EXPECT_EQ(c.autoNumber(), schema.columns[i].autoNumber) << jet::toUtf8(c.name);
                if (c.type == jet::ColumnType::Text) {
                    EXPECT_EQ(c.maxCharacters(), schema.columns[i].length);
                }
            }
            EXPECT_EQ(storetest::indexesOf(*def),
                      (std::vector<std::string>{"PrimaryKey(ID) primary unique",
                                                "USERID(USERID) unique"}));
            return Status::ok();
        },
        jet::kDefaultLockTimeout);
    EXPECT_TRUE(tables) << tables.message();

    jet::TableSchema again = staffSchema();
    again.name = u"MITARBEITER";
    EXPECT_EQ(write([&](Session& s) { return s.addTable(again, madeAt()); }).kind(),
              Status::Kind::Conflict);
}

TEST_P(StoreTest, SelectsTheRowsOfAConditionInTheirOrder) {
    insertStaff();
    const struct {
        const char* statement;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"Select * From Mitarbeiter", {1, 2, 3, 4, 5}},
        {"Select * From Mitarbeiter Where Nachname = 'ÖZTÜRK'", {1}},
        {"Select * From Mitarbeiter Where USERID = 'MEIER'", {3}},
        {"Select * From Mitarbeiter Where Nachname <> 'meier'", {1, 2, 4}},
        {"Select * From Mitarbeiter Where Nachname In ('müller', 'ABEL', 'Ozturk')", {2, 4}},
        {"Select * From Mitarbeiter Where Status In (1, 3000000000)", {1, 3}},
        {"Select * From Mitarbeiter Where ID = 3000000000", {}},
        {"Select * From Mitarbeiter Where Nachname Is Null", {5}},
        {"Select * From Mitarbeiter Where StatusDateTime Is Not Null", {}},
        {"Select * From Mitarbeiter Where ADMIN = -1", {1, 3}},
        {"Select * From Mitarbeiter Where ADMIN <> -1", {2, 4, 5}},
        {"Select * From Mitarbeiter Where ADMIN = 1", {}},
        {"Select * From Mitarbeiter Where (Status = 1 Or Status = 2) And Nachname In ('meier', "
         "'MÜLLER')",
         {2, 3}},
        {"Select * From Mitarbeiter Order By Nachname", {5, 4, 3, 2, 1}},
        {"Select * From Mitarbeiter Order By Nachname Desc", {1, 2, 3, 4, 5}},
        {"Select * From Mitarbeiter Order By ADMIN, ID Desc", {3, 1, 5, 4, 2}},
        {"Select * From Mitarbeiter Where Status <> 3 Order By Status Desc, USERID", {2, 5, 3, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(c.statement), c.ids) << c.statement;

    const struct {
        const char* statement;
        Status::Kind kind;
    } refused[] = {
        {"Select * From Mitarbeiter Where Nichtda = 1", Status::Kind::NotFound},
        {"Select * From Mitarbeiter Where Nachname = 1", Status::Kind::BadValue},
        {"Select * From Nichtda", Status::Kind::NotFound},
    };
    for (const auto& c : refused)
        EXPECT_EQ(tavorin::store::selectAll(*store_, parse(c.statement)).status().kind(), c.kind)
            << c.statement;
}

TEST_P(StoreTest, CountsTheRowsItChangesAndRemoves) {
    insertStaff();
    std::size_t changed = 0;
    ASSERT_TRUE(write([&](Session& s) -> Status {
        JET_ASSIGN(changed, s.update(parse("Delete From Mitarbeiter Where Status = 1"),
                                     {{u"Status", std::int64_t{7}}, {u"Notiz", u"verändert"}}));
        return Status::ok();
    }));
    EXPECT_EQ(changed, 2u);
    EXPECT_EQ(ids("Select * From Mitarbeiter Where Status = 7 And Notiz = 'VERÄNDERT'"),
              (std::vector<std::int64_t>{1, 3}));
    ASSERT_TRUE(write([&](Session& s) -> Status {
        JET_ASSIGN(changed, s.update(parse("Delete From Mitarbeiter Where Status = 99"),
                                     {{u"Status", std::int64_t{8}}}));
        return Status::ok();
    }));
    EXPECT_EQ(changed, 0u);
    // Writing an auto-number back unchanged is allowed; another number is not.
    ASSERT_TRUE(write([&](Session& s) -> Status {
        JET_ASSIGN(changed, s.update(parse("Delete From Mitarbeiter Where ID = 4"),
                                     {{u"ID", std::int64_t{4}}, {u"Status", std::int64_t{5}}}));
        return Status::ok();
    }));
    EXPECT_EQ(changed, 1u);
    EXPECT_EQ(write([&](Session& s) {
                  return s
                      .update(parse("Delete From Mitarbeiter Where ID = 4"),
                              {{u"ID", std::int64_t{40}}})
                      .status();
              }).kind(),
              Status::Kind::BadValue);

    auto removed =
        tavorin::store::remove(*store_, parse("Delete From Mitarbeiter Where Status = 7"));
    ASSERT_TRUE(removed.isOk()) << removed.status().message();
    EXPECT_EQ(*removed, 2u);
    EXPECT_EQ(ids("Select * From Mitarbeiter"), (std::vector<std::int64_t>{2, 4, 5}));
    EXPECT_EQ(tavorin::store::remove(*store_, parse("Select * From Mitarbeiter")).status().kind(),
              Status::Kind::Syntax);
}

TEST_P(StoreTest, RefusesWhatDoesNotFitAndChangesNothing) {
    insertStaff();
    const std::vector<Row> before = everything();
    const struct {
        const char* what;
        tavorin::db::NamedValues values;
        Status::Kind kind;
        const char* mentions;
    } cases[] = {
        {"overlong text",
         {{u"USERID", u"neu"}, {u"Nachname", u"Überlänge11"}},
         Status::Kind::BadValue,
         "Nachname"},
        {"unknown column",
         {{u"USERID", u"neu"}, {u"Nichtda", std::int64_t{1}}},
         Status::Kind::NotFound,
         "Nichtda"},
        {"sign-in name in other letter case", {{u"USERID", u"ÖZTÜRK"}}, Status::Kind::Conflict, ""},
        {"sign-in name in capitals", {{u"USERID", u"MEIER"}}, Status::Kind::Conflict, ""},
        {"number out of range",
         {{u"USERID", u"neu"}, {u"Status", std::int64_t{3000000000}}},
         Status::Kind::BadValue,
         "Status"},
        {"text for a number",
         {{u"USERID", u"neu"}, {u"Status", u"1"}},
         Status::Kind::BadValue,
         "Status"},
    };
    // Each refused after a row that went in: the whole transaction is undone.
    for (const auto& c : cases) {
        const Status status = write([&](Session& s) -> Status {
            JET_TRY(s.insert(u"Mitarbeiter", {{u"USERID", u"vorher"}}).status());
            return s.insert(u"Mitarbeiter", c.values).status();
        });
        EXPECT_EQ(status.kind(), c.kind) << c.what << ": " << status.message();
        EXPECT_NE(status.message().find(c.mentions), std::string::npos)
            << c.what << ": " << status.message();
        const Status update = write([&](Session& s) {
            return s.update(parse("Delete From Mitarbeiter Where ID = 2"), c.values).status();
        });
        EXPECT_FALSE(update) << c.what;
        EXPECT_EQ(everything(), before) << c.what;
    }
}

TEST_P(StoreTest, ReplaceIsUndoneWhenItFailsHalfWay) {
    insertStaff();
    const std::vector<Row> before = everything();
    const std::vector<tavorin::db::NamedValues> rows = {
        {{u"USERID", u"neu1"}, {u"Status", std::int64_t{1}}},
        {{u"USERID", u"neu2"}, {u"Status", std::int64_t{1}}},
        {{u"USERID", u"neu3"}, {u"Status", std::int64_t{1}}}};
    auto replaced = tavorin::store::replace(
        *store_, parse("Delete From Mitarbeiter Where Status = 1"), rows, [](std::size_t inserted) {
            return inserted == 2 ? Status::io("power cut") : Status::ok();
        });
    EXPECT_EQ(replaced.status().kind(), Status::Kind::IO);
    EXPECT_EQ(everything(), before);

    replaced =
        tavorin::store::replace(*store_, parse("Delete From Mitarbeiter Where Status = 1"), rows);
    ASSERT_TRUE(replaced.isOk()) << replaced.status().message();
    EXPECT_EQ(*replaced, 2u);
    // New numbers after the old ones (a server's sequence may skip those the undone
    // transaction took).
    const auto added = ids("Select * From Mitarbeiter Where Status = 1");
    ASSERT_EQ(added.size(), 3u);
    EXPECT_GT(added[0], 5);
    EXPECT_TRUE(std::is_sorted(added.begin(), added.end()));
}

TEST_P(StoreTest, DatesComeBackEqual) {
    const jet::DateTime moments[] = {
        jet::fromCivil({2026, 12, 30, 3, 37, 38}), jet::fromCivil({1899, 12, 30, 0, 0, 0}),
        jet::fromCivil({1850, 6, 1, 18, 30, 5}),   jet::fromCivil({9999, 12, 31, 23, 59, 59}),
        jet::fromCivil({2000, 2, 29, 12, 0, 0}),   jet::DateTime{59.0 / 86400.0},
    };
    for (const jet::DateTime& moment : moments) {
        auto id =
            insert({{u"USERID", u16(jet::formatDateTime(moment))}, {u"StatusDateTime", moment}});
        ASSERT_TRUE(id.isOk()) << id.status().message();
        const auto found = rows("Select * From Mitarbeiter Where ID = " + std::to_string(*id));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0][5], jet::Value{moment}) << jet::formatDateTime(moment);
    }
}

TEST_P(StoreTest, AutoNumbersIncreaseAndAreNotGivenTwice) {
    std::vector<std::int64_t> given;
    for (const char* name : {"a", "b", "c"}) {
        auto id = insert({{u"USERID", u16(name)}});
        ASSERT_TRUE(id.isOk()) << id.status().message();
        given.push_back(*id);
    }
    EXPECT_EQ(given, (std::vector<std::int64_t>{1, 2, 3}));
    ASSERT_TRUE(tavorin::store::remove(*store_, parse("Delete From Mitarbeiter Where ID = 3")));
    auto next = insert({{u"USERID", u"d"}});
    ASSERT_TRUE(next.isOk());
    EXPECT_EQ(*next, 4);
    EXPECT_EQ(ids("Select * From Mitarbeiter"), (std::vector<std::int64_t>{1, 2, 4}));
}

TEST_P(StoreTest, ReadSessionsChangeNothing) {
    const Status status = store_->read(
        [](Session& s) {
            return s.insert(u"Mitarbeiter", {{u"USERID", u"x"}}).status();
        },
        jet::kDefaultLockTimeout);
    EXPECT_EQ(status.kind(), Status::Kind::Unsupported);
    EXPECT_TRUE(everything().empty());
}

TEST_P(StoreTest, ContentVersionChangesWithAnotherProgramsCommit) {
    auto other = open();
    ASSERT_TRUE(other);
    auto first = store_->contentVersion();
    ASSERT_TRUE(first.isOk()) << first.status().message();
    auto same = store_->contentVersion();
    ASSERT_TRUE(same.isOk());
    EXPECT_EQ(*same, *first);

    ASSERT_TRUE(insert({{u"USERID", u"anderer"}}, other.get()).isOk());
    auto after = store_->contentVersion();
    ASSERT_TRUE(after.isOk()) << after.status().message();
    EXPECT_NE(*after, *first);

    ASSERT_TRUE(write(
        [](Session& s) {
            return s
                .update(parse("Delete From Mitarbeiter Where USERID = 'ANDERER'"),
                        {{u"Status", std::int64_t{4}}})
                .status();
        },
        other.get()));
    auto again = store_->contentVersion();
    ASSERT_TRUE(again.isOk());
    EXPECT_NE(*again, *after);
}

std::vector<Backend> backends() {
#ifdef TAVORIN_STORE_PG_TESTS
    return {Backend::JetFile, Backend::PostgreSql};
#else
    return {Backend::JetFile};
#endif
}

INSTANTIATE_TEST_SUITE_P(BothStores, StoreTest, ::testing::ValuesIn(backends()), nameOf);

} // namespace
