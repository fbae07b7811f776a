// Two programs on one file: this test's data module and db_helper, a process of its own. Also
// the tool's query and exec commands, which db_helper runs as the tool does.

#include "tests/db/db_test_support.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using tavorin::db::DatasetState;

// An exitCode of -1 means that the process crashed or that no run was recorded. It matches neither
// the 0 nor the 1 the tests ask for.
struct HelperRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs db_helper to its end and collects both streams. The wait of up to 60 seconds comes before
// the results are read, so the other program's change is in the file, or has failed, before the
// calling test takes its next step.
HelperRun helper(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(TAVORIN_DB_HELPER), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

class TwoProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        COPY_REFERENCE(folder_);
        dm_ = std::make_unique<tavorin::db::DataModule>(folder_.folder());
        dm_->openConnection();
    }
    QString file() const { return QString::fromStdString(folder_.file()); }
    // Declared before dm_, so the data module is destroyed first and the folder it works on
    // afterwards.
    dbtest::DatabaseFolder folder_;
    std::unique_ptr<tavorin::db::DataModule> dm_;
};

TEST_F(TwoProgramsTest, SnapshotsAndChangedColumnsOnlyAcrossProcesses) {
    auto& mine = *dm_->qry_MAAbfrage;
    mine.setSql(QStringLiteral("Select * From Mitarbeiter where ID in (3,4)"));
    mine.open();
    mine.edit();
    mine.fieldByName(QStringLiteral("Telefon")).setValue(QStringLiteral("0711 3333"));

    HelperRun edit = helper({"edit", folder_.folder(), "3", "Nachname", "Weiß-Berger"});
    ASSERT_EQ(edit.exitCode, 0) << edit.err;
    // The snapshot keeps what it read.
    EXPECT_EQ(mine.fieldByName(QStringLiteral("Nachname")).asString(), QStringLiteral("Weiß"));
    mine.post();

    // A separate process reads the file, so the row shown is the one stored. Both new values
    // together prove that post wrote Telefon and did not write back the older Nachname, Weiß, from
    // its snapshot.
    HelperRun row = helper({"query", file(), "Select * From Mitarbeiter where ID=3"});
    ASSERT_EQ(row.exitCode, 0) << row.err;
    EXPECT_NE(row.out.find(R"("Nachname":"Weiß-Berger")"), std::string::npos) << row.out;
    EXPECT_NE(row.out.find(R"("Telefon":"0711 3333")"), std::string::npos) << row.out;

    mine.close();
    mine.open();
    EXPECT_EQ(mine.fieldByName(QStringLiteral("Nachname")).asString(),
              QStringLiteral("Weiß-Berger"));
}

TEST_F(TwoProgramsTest, ARowDeletedByAnotherProcessIsNotBroughtBack) {
    auto& mine = *dm_->qry_MAAbfrage;
    mine.setSql(QStringLiteral("Select * From Mitarbeiter where ID=4"));
    mine.open();
    mine.edit();
    mine.fieldByName(QStringLiteral("Telefon")).setValue(QStringLiteral("0711 4444"));
    HelperRun removed = helper({"delete", folder_.folder(), "4"});
    ASSERT_EQ(removed.exitCode, 0) << removed.err;

    EXPECT_TRUE(dbtest::errorOf([&] { mine.post(); })
                    .startsWith(QStringLiteral("Der Datensatz mit der ID 4 in der Tabelle "
                                               "\"Mitarbeiter\" wurde inzwischen")));
    EXPECT_EQ(mine.state(), DatasetState::Edit);
    // Asks for the phone number as well as the ID, so that a row put back under another ID would
    // also be found.
    HelperRun rows =
        helper({"query", file(), "Select * From Mitarbeiter where ID=4 or Telefon='0711 4444'"});
    ASSERT_EQ(rows.exitCode, 0) << rows.err;
    EXPECT_EQ(rows.out, "");
}

TEST_F(TwoProgramsTest, ToolQueryPrintsRowsAndExecPrintsTheCount) {
    HelperRun query = helper({"query", file(),
                              "Select * from Nachrichten where MAID=1 and gelesen is null\r\n"
                              "order by Erstellungsdatum desc"});
    ASSERT_EQ(query.exitCode, 0) << query.err;
    // With position 0, rfind matches only at the very start, so ID 2 must be the first row, as the
    // descending order asks. The next search, with its leading line break, puts ID 1 at the start
    // of a later line.
    EXPECT_EQ(query.out.rfind(R"({"ID":2,"MAID":1,)", 0), 0u) << query.out;
    EXPECT_NE(query.out.find("\n{\"ID\":1,"), std::string::npos) << query.out;
    EXPECT_EQ(std::count(query.out.begin(), query.out.end(), '\n'), 2);

    HelperRun exec = helper({"exec", file(), "Delete From MAAnzeige where MAID=1"});
    ASSERT_EQ(exec.exitCode, 0) << exec.err;
    EXPECT_EQ(exec.out, "5\n");
    HelperRun none = helper({"exec", file(), "Delete From MAAnzeige where MAID=1"});
    EXPECT_EQ(none.out, "0\n");

    // Taken after the delete that succeeded, so that the comparison at the end covers just the
    // refused statements.
    const auto before = folder_.bytes();
    for (const char* refused :
         {"Select * From Mitarbeiter", "Delete From Mitarbeiter", "Drop Table Mitarbeiter",
          "Delete From Mitarbeiter where ID=1; Delete From Stati where ID=1"}) {
        HelperRun run = helper({"exec", file(), refused});
        EXPECT_EQ(run.exitCode, 1) << refused;
        EXPECT_FALSE(run.err.empty()) << refused;
        EXPECT_EQ(run.out, "") << refused;
    }
    HelperRun refusedQuery = helper({"query", file(), "Delete From Mitarbeiter where ID=1"});
    EXPECT_EQ(refusedQuery.exitCode, 1);
    EXPECT_EQ(folder_.bytes(), before);
}

} // namespace
