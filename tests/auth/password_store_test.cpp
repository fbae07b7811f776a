// Both password stores on copies of the office's reference file: who signs in in which state of
// the file, what each operation writes, and that a wrong password never gets through.
#include "auth/password_hash.h"
#include "auth/password_store.h"
#include "auth/stored_digest.h"
#include "db/jet/check.h"
#include "db/jet/table_reader.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>

namespace {

using namespace tavorin;
using namespace std::string_literals;
namespace pw = tavorin::passwords;
namespace fs = std::filesystem;

// Hashes in these tests take a few rounds only; what is stored still names the count.
constexpr int kTestRounds = 40;

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() / ("tavorin-passwords-" + std::to_string(::getpid()) +
                                             "-" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

jet::DateTime now() {
    return jet::fromCivil({2026, 12, 30, 10, 0, 0});
}

const std::u16string kAbc = u"abc";
// Every employee of the reference file has this digest, the one of "abc".
const std::u16string kAbcDigest = u"70350F6027BCE3713F6B76473084309B";

// A copy of the reference file, open for writing.
class Office {
public:
    explicit Office(const std::string& reference, bool withTable) {
        path_ = folder_.file("Tavdata.mdb");
        fs::copy_file(reference, path_);
        auto db = jet::Database::open(path_, jet::OpenMode::ReadWrite);
        EXPECT_TRUE(db) << db.status().message();
        if (db) {
            db_ = std::move(db).value();
            store_ = store::jetStoreOn(*db_);
        }
        if (withTable && db_) {
            jet::Status s = pw::createTable(*store_, now());
            EXPECT_TRUE(s) << s.message();
        }
    }
    jet::Database& db() { return *db_; }
    store::Store& store() { return *store_; }
    const std::string& path() const { return path_; }

    // Passwort of the employee, as another copy would read it.
    std::u16string digest(std::int32_t id) {
        auto def = db_->table(u"Mitarbeiter");
        EXPECT_TRUE(def);
        jet::TableReader reader(db_->pager(), **def);
        EXPECT_TRUE(reader.start());
        while (*reader.next()) {
            if (std::get<std::int64_t>(*reader.value(*(*def)->column(u"ID"))) != id)
                continue;
            const jet::Value v = *reader.value(*(*def)->column(u"Passwort"));
            const auto* text = std::get_if<std::u16string>(&v);
            return text ? *text : std::u16string();
        }
        ADD_FAILURE() << "no employee " << id;
        return {};
    }

    // The employee's row in Kennwoerter, if he has one.
    std::optional<PasswordHash> stored(std::int32_t id) {
        auto def = db_->table(pw::kTableName);
        if (!def)
            return std::nullopt;
        jet::TableReader reader(db_->pager(), **def);
        EXPECT_TRUE(reader.start());
        auto text = [&](const char16_t* column) {
            const jet::Value v = *reader.value(*(*def)->column(column));
            const auto* t = std::get_if<std::u16string>(&v);
            return t ? *t : std::u16string();
        };
        while (*reader.next())
            if (std::get<std::int64_t>(*reader.value(*(*def)->column(u"MAID"))) == id)
                return PasswordHash{text(u"Verfahren"), text(u"Salz"), text(u"Wert")};
        return std::nullopt;
    }

    bool signIn(std::int32_t id, const std::u16string& password) {
        auto r = pw::signIn(*store_, id, password, digest(id), now());
        EXPECT_TRUE(r) << r.status().message();
        return r && *r;
    }

    void expectSound() {
        auto report = jet::checkDatabase(*db_);
        ASSERT_TRUE(report) << report.status().message();
        for (const auto& problem : report->problems)
            ADD_FAILURE() << problem;
    }

private:
    TempFolder folder_;
    std::string path_;
    std::unique_ptr<jet::Database> db_;
    std::unique_ptr<store::Store> store_;
};

#define REFERENCE(var) REQUIRE_FIXTURE(var, "tavdata-reference/Tavdata.mdb")

TEST(PasswordStore, TheReferenceFileSignsInAsBeforeAndStaysUntouched) {
    REFERENCE(reference);
    ScopedPasswordIterationsForTesting fast(kTestRounds);
    Office office(reference, false);
    const auto before = testsupport::readAll(office.path());
    auto state = pw::readState(office.store());
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->tableExists);
    EXPECT_TRUE(state->olderVersionsAllowed);
    EXPECT_TRUE(office.signIn(1, kAbc));
    EXPECT_TRUE(office.signIn(2, kAbc));
    EXPECT_FALSE(office.signIn(1, u"ABC"s));
    EXPECT_FALSE(office.signIn(1, u""s));
    EXPECT_EQ(testsupport::readAll(office.path()), before);

    auto overview = pw::overview(office.store());
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->onlyOldDigest.size(), 6u);
    EXPECT_TRUE(overview->bothStores.empty());
}

TEST(PasswordStore, ASignInMovesTheOldDigestIntoTheNewStore) {
    REFERENCE(reference);
    ScopedPasswordIterationsForTesting fast(kTestRounds);
    Office office(reference, true);
    // "abd" has the old digest of "abc": the old store cannot tell them apart, so what he typed
    // is what the new store keeps.
    EXPECT_TRUE(office.signIn(3, u"abd"s));
    ASSERT_TRUE(office.stored(3));
    EXPECT_TRUE(passwordMatches(u"abd"s, *office.stored(3)));
    EXPECT_FALSE(office.stored(2));

    EXPECT_TRUE(office.signIn(2, kAbc));
    auto row = office.stored(2);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->method, u"PBKDF2-SHA256:40"s);
    EXPECT_TRUE(passwordMatches(kAbc, *row));
    EXPECT_EQ(office.digest(2), kAbcDigest); // older copies still sign him in

    // From now on the row decides, whatever an older copy writes into Passwort.
    EXPECT_FALSE(office.signIn(2, u"abd"s));
    const jet::Status s = office.db().write([](jet::WriteContext& context) -> jet::Status {
        JET_ASSIGN(jet::TableDef * table, context.table(u"Mitarbeiter"));
        auto rows = jet::findRowsByInteger(context.transaction(), *table, *table->column(u"ID"), 2);
        if (!rows)
            return rows.status();
        return jet::TableWriter(context.transaction(), *table)
            .update(rows->front(),
                    {{table->column(u"Passwort")->number, storedPasswordDigest(u"neu")}});
    });
    ASSERT_TRUE(s) << s.message();
    EXPECT_FALSE(office.signIn(2, u"neu"s));
    EXPECT_TRUE(office.signIn(2, kAbc));
    EXPECT_EQ(office.stored(2)->salt, row->salt); // a good row is left as it is

    auto overview = pw::overview(office.store());
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->onlyOldDigest.size(), 4u);
    ASSERT_EQ(overview->bothStores.size(), 2u);
    EXPECT_EQ(overview->bothStores[0].id, 2);
    EXPECT_EQ(overview->bothStores[1].id, 3);
    office.expectSound();
}

TEST(PasswordStore, BothStoresWhileOlderVersionsAreAllowedOnlyTheNewOneAfter) {
    REFERENCE(reference);
    ScopedPasswordIterationsForTesting fast(kTestRounds);
    Office office(reference, true);
    const std::u16string geheim = u"geheim";
    ASSERT_TRUE(pw::setPassword(office.store(), 2, geheim, now()));
    EXPECT_EQ(office.digest(2), storedPasswordDigest(geheim));
    ASSERT_TRUE(office.stored(2));
    EXPECT_TRUE(passwordMatches(geheim, *office.stored(2)));
    EXPECT_TRUE(office.signIn(3, kAbc)); // upgraded, keeps his old digest

    auto cleared = pw::setOlderVersionsAllowed(office.store(), false, now());
    ASSERT_TRUE(cleared) << cleared.status().message();
    EXPECT_EQ(*cleared, 2);
    EXPECT_FALSE(pw::readState(office.store())->olderVersionsAllowed);
    EXPECT_EQ(office.digest(2), u""s);
    EXPECT_EQ(office.digest(3), u""s);
    EXPECT_EQ(office.digest(4), kAbcDigest); // no row yet: he keeps it until he signs in
    EXPECT_TRUE(office.signIn(2, geheim));
    EXPECT_TRUE(office.signIn(3, kAbc));

    // Only the new store is written now, and a sign-in through the old one clears it.
    ASSERT_TRUE(pw::setPassword(office.store(), 5, u"zwei"s, now()));
    EXPECT_EQ(office.digest(5), u""s);
    EXPECT_TRUE(office.signIn(5, u"zwei"s));
    EXPECT_FALSE(office.signIn(5, kAbc));
    EXPECT_TRUE(office.signIn(4, kAbc));
    EXPECT_EQ(office.digest(4), u""s);
    ASSERT_TRUE(office.stored(4));
    EXPECT_TRUE(office.signIn(4, kAbc));

    auto overview = pw::overview(office.store());
    ASSERT_TRUE(overview);
    EXPECT_TRUE(overview->bothStores.empty());
    EXPECT_EQ(overview->onlyOldDigest.size(), 2u); // admin (1) and the sixth employee

    // Allowed again: both are written once more.
    ASSERT_TRUE(pw::setOlderVersionsAllowed(office.store(), true, now()));
    EXPECT_TRUE(pw::readState(office.store())->olderVersionsAllowed);
    ASSERT_TRUE(pw::setPassword(office.store(), 5, u"drei"s, now()));
    EXPECT_EQ(office.digest(5), storedPasswordDigest(u"drei"s));
    office.expectSound();
}

TEST(PasswordStore, AWrongPasswordIsRefusedInEveryState) {
    REFERENCE(reference);
    ScopedPasswordIterationsForTesting fast(kTestRounds);
    const struct {
        const char* state;
        bool table;
        bool row;          // employee 2 has his row in Kennwoerter
        bool olderAllowed; // the office setting
    } states[] = {
        {"no Kennwoerter", false, false, true},
        {"Kennwoerter without his row", true, false, true},
        {"his row, older versions allowed", true, true, true},
        {"his row, older versions not allowed", true, true, false},
        {"no row, older versions not allowed", true, false, false},
    };
    // "abd" shares the old digest of "abc", so it counts as right where the old digest decides.
    const char16_t* wrong[] = {u"", u"ABC", u"xbc", u"abc ", u"ab", u"geheim"};
    for (const auto& s : states) {
        SCOPED_TRACE(s.state);
        Office office(reference, s.table);
        if (s.row) {
            ASSERT_TRUE(office.signIn(2, kAbc));
        }
        if (!s.olderAllowed) {
            ASSERT_TRUE(pw::setOlderVersionsAllowed(office.store(), false, now()));
        }
        const auto before = testsupport::readAll(office.path());
        for (const char16_t* w : wrong) {
            const std::u16string password = w;
            SCOPED_TRACE(std::string(password.begin(), password.end()));
            EXPECT_FALSE(office.signIn(2, password));
            auto m = pw::matches(office.store(), 2, password, office.digest(2));
            ASSERT_TRUE(m);
            EXPECT_FALSE(*m);
        }
        EXPECT_EQ(office.signIn(2, u"abd"s), !s.row);
        if (s.row) {
            EXPECT_EQ(testsupport::readAll(office.path()), before); // a refusal writes nothing
        }
        // An employee whose digest was cleared signs in only through his row.
        if (s.row && !s.olderAllowed) {
            EXPECT_TRUE(*pw::signIn(office.store(), 2, kAbc, u""s, now()));
            EXPECT_FALSE(*pw::signIn(office.store(), 6, kAbc, u""s, now()));
        }
        // The settings row is nobody's password.
        EXPECT_FALSE(*pw::signIn(office.store(), 0, kAbc, kAbcDigest, now()));
    }
}

TEST(PasswordStore, ARowWithFewerRoundsIsRenewedAtSignIn) {
    REFERENCE(reference);
    Office office(reference, true);
    {
        ScopedPasswordIterationsForTesting weak(10);
        ASSERT_TRUE(pw::setPassword(office.store(), 2, kAbc, now()));
    }
    ScopedPasswordIterationsForTesting fast(kTestRounds);
    EXPECT_EQ(office.stored(2)->method, u"PBKDF2-SHA256:10"s);
    EXPECT_TRUE(office.signIn(2, kAbc));
    EXPECT_EQ(office.stored(2)->method, u"PBKDF2-SHA256:40"s);
    EXPECT_TRUE(office.signIn(2, kAbc));
}

TEST(PasswordStore, RefusalsChangeNothing) {
    REFERENCE(reference);
    ScopedPasswordIterationsForTesting fast(kTestRounds);
    Office office(reference, false);
    const auto before = testsupport::readAll(office.path());
    EXPECT_EQ(pw::setPassword(office.store(), 99, kAbc, now()).kind(), jet::Status::Kind::NotFound);
    EXPECT_EQ(pw::setOlderVersionsAllowed(office.store(), false, now()).status().kind(),
              jet::Status::Kind::NotFound);
    EXPECT_EQ(testsupport::readAll(office.path()), before);
    // Without the table a new password goes into the old store only.
    ASSERT_TRUE(pw::setPassword(office.store(), 2, u"neu"s, now()));
    EXPECT_EQ(office.digest(2), storedPasswordDigest(u"neu"s));
    EXPECT_FALSE(pw::readState(office.store())->tableExists);
    // Another copy that made the table first is no error.
    ASSERT_TRUE(pw::createTable(office.store(), now()));
    ASSERT_TRUE(pw::createTable(office.store(), now()));
    office.expectSound();
}

} // namespace
