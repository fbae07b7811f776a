// The connection `con1`: its connection string and what opening a file that cannot serve says.

#include "db/connection.h"
#include "db/jet/file.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using tavorin::db::Connection;
using tavorin::db::DatabaseError;

TEST(ConnectionString, IsBuiltFromTheDatabaseFolder) {
    // The backslashes are doubled only for C++; the folder is \\server\daten\. The file name is
    // appended directly, so the folder has to end with its separator.
    EXPECT_EQ(Connection::connectionStringFor(QStringLiteral("\\\\server\\daten\\")),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\\\\server\\daten\\"
                             "Tavdata.mdb;Persist Security Info=False"));
    EXPECT_EQ(Connection::connectionStringFor(QStringLiteral("/srv/tavorin/")),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/tavorin/"
                             "Tavdata.mdb;Persist Security Info=False"));
}

TEST(ConnectionString, NamesItsDataSource) {
    struct Case {
        QString connectionString;
        QString dataSource;
    };
    // The cases cover keys in lower case and in another order, blanks around "=" and ";", a
    // semicolon inside quotes, and a doubled quote that stands for one: '/it''s/Tavdata.mdb' gives
    // /it's/Tavdata.mdb. Without a Data Source the result is empty and not an error.
    const Case cases[] = {
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Daten\\Tavdata.mdb;"
                        "Persist Security Info=False"),
         QStringLiteral("C:\\Daten\\Tavdata.mdb")},
        {QStringLiteral("data source = /a/b.mdb ; provider=Microsoft.Jet.OLEDB.4.0"),
         QStringLiteral("/a/b.mdb")},
        {QStringLiteral("Data Source=\"/a;b/Tavdata.mdb\";Persist Security Info=False"),
         QStringLiteral("/a;b/Tavdata.mdb")},
        {QStringLiteral("Data Source='/it''s/Tavdata.mdb'"), QStringLiteral("/it's/Tavdata.mdb")},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False"), {}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Connection::dataSourceOf(c.connectionString), c.dataSource)
            << c.connectionString.toStdString();
}

// Checks the round trip and not the way of quoting. Unquoted, "/a;b/" would end at the semicolon
// and " /lead/" would lose its blank; the last folder holds both kinds of quotes, so picking the
// other kind is not enough.
TEST(ConnectionString, KeepsAFolderWithASemicolonWhole) {
    for (const QString& folder : {QStringLiteral("/a;b/"), QStringLiteral("/\"q\";x/"),
                                  QStringLiteral(" /lead/"), QStringLiteral("/both'\";/")})
        EXPECT_EQ(Connection::dataSourceOf(Connection::connectionStringFor(folder)),
                  folder + QStringLiteral("Tavdata.mdb"))
            << folder.toStdString();
}

// One way in which the file can be unusable: prepare puts it into an otherwise empty folder, and
// the start of the message and the status kind are expected from opening it.
struct OpenFailure {
    const char* what;
    std::function<void(const dbtest::DatabaseFolder&)> prepare;
    QString expectedStart;
    jet::Status::Kind kind;
};

TEST(ConnectionOpen, FailsWithAClearTextForAFileThatCannotServe) {
    const OpenFailure cases[] = {
        {"missing", [](const dbtest::DatabaseFolder&) {}, QStringLiteral("Die Datenbankdatei \""),
         jet::Status::Kind::NotFound},
        {"not a database",
         [](const dbtest::DatabaseFolder& folder) {
             // The stream is a temporary, so it is flushed and closed at the end of the statement,
             // before the connection opens the file.
             std::ofstream(folder.file()) << "Dies ist keine Datenbank, nur Text.\n";
         },
         QStringLiteral("Die Datei \""), jet::Status::Kind::Corrupt},
        {"empty", [](const dbtest::DatabaseFolder& folder) { std::ofstream{folder.file()}; },
         QStringLiteral("Die Datei \""), jet::Status::Kind::Corrupt},
    };
    for (const auto& c : cases) {
        dbtest::DatabaseFolder folder;
        c.prepare(folder);
        Connection con1;
        con1.setConnectionString(Connection::connectionStringFor(folder.folder()));
        // The exception is caught here and not turned into text by errorOf, because its kind is
        // checked too: a missing file is NotFound, while a text file and an empty file both count
        // as Corrupt.
        try {
            con1.open();
            ADD_FAILURE() << c.what << ": opened";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.text().startsWith(c.expectedStart)) << error.text().toStdString();
            EXPECT_TRUE(error.text().contains(QString::fromStdString(folder.file())))
                << error.text().toStdString();
            EXPECT_EQ(error.kind(), c.kind) << c.what;
        }
        // A failed open must not leave the connection marked as connected.
        EXPECT_FALSE(con1.connected()) << c.what;
    }
    // The loop compares only the start of the message and the path; this part pins the whole
    // sentence for the missing file.
    dbtest::DatabaseFolder missing;
    Connection con1;
    con1.setConnectionString(Connection::connectionStringFor(missing.folder()));
    EXPECT_EQ(dbtest::errorOf([&] { con1.open(); }),
              QStringLiteral("Die Datenbankdatei \"") + QString::fromStdString(missing.file()) +
                  QStringLiteral("\" wurde nicht gefunden (Tavdata.mdb: Datei nicht vorhanden)."));
}

TEST(ConnectionOpen, FailsWhileAnotherProgramHoldsTheLock) {
    dbtest::DatabaseFolder folder;
    COPY_REFERENCE(folder);
    // A second handle on the same file plays the other program. The ASSERTs stop the test if the
    // lock was not obtained, since the open below would then have no reason to fail.
    auto other = jet::openDiskFile(folder.file(), jet::OpenMode::ReadWrite);
    ASSERT_TRUE(other.isOk());
    ASSERT_TRUE((*other)->lock(jet::LockMode::Exclusive, std::chrono::milliseconds(0)).isOk());

    Connection con1;
    // Keeps the wait for the lock short, as it cannot be released while open is running.
    con1.setLockTimeout(std::chrono::milliseconds(100));
    con1.setConnectionString(Connection::connectionStringFor(folder.folder()));
    const QString text = dbtest::errorOf([&] { con1.open(); });
    EXPECT_TRUE(text.startsWith(QStringLiteral("Die Datenbankdatei \"")));
    EXPECT_TRUE(text.contains(QStringLiteral("ist von einem anderen Programm gesperrt")))
        << text.toStdString();
    EXPECT_FALSE(con1.connected());

    (*other)->unlock(jet::LockMode::Exclusive);
    // The same connection object is used again, so a refused open must leave nothing behind that
    // prevents a later one.
    con1.open();
    EXPECT_TRUE(con1.connected());
}

TEST(ConnectionOpen, RefusesAnotherProviderAndAStringWithoutFile) {
    // No file is created for this test: the provider is refused before the path matters, and a
    // string without a Data Source fails with its own message.
    Connection con1;
    con1.setConnectionString(
        QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/x/Tavdata.accdb"));
    EXPECT_EQ(dbtest::errorOf([&] { con1.open(); }),
              QStringLiteral("Der Datenbank-Provider \"Microsoft.ACE.OLEDB.12.0\" wird nicht "
                             "unterstützt; erwartet wird Microsoft.Jet.OLEDB.4.0."));
    con1.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0"));
    EXPECT_EQ(
        dbtest::errorOf([&] { con1.open(); }),
        QStringLiteral("Die Verbindungszeichenfolge nennt keine Datenbankdatei (Data Source)."));
}

TEST(ConnectionOpen, OpensAndClosesTheReferenceFile) {
    dbtest::DatabaseFolder folder;
    COPY_REFERENCE(folder);
    tavorin::db::DataModule dm(folder.folder());
    EXPECT_FALSE(dm.con1->connected());
    // A dataset does not open the connection by itself; before openConnection it fails with this
    // text.
    EXPECT_EQ(dbtest::errorOf([&] { dm.qry_MAAbfrage->open(); }),
              QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    dm.openConnection();
    EXPECT_TRUE(dm.con1->connected());
    // Opening must not rewrite the connection string.
    EXPECT_EQ(dm.con1->connectionString(), Connection::connectionStringFor(folder.folder()));
    dm.con1->close();
    EXPECT_FALSE(dm.con1->connected());
}

} // namespace
