// The datasets' life cycle on a copy of the reference database: navigation, null reads,
// append, edit, post, cancel, delete, and two data modules on one file.

#include "db/messages.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

namespace {

using tavorin::db::DataModule;
using tavorin::db::DatasetState;

// Drives the datasets of a real data module against a small office database made afresh for each
// test, so row numbers and IDs in the expectations are fixed by that reference data. The fixture
// opens one module as the program under test; a second module on the same folder plays another
// program, and a third kind of access, a short-lived reader, tells what has reached the file. Most
// checks therefore come in pairs: first what the open dataset shows, then what a reopened dataset
// or the reader finds. Errors are compared by their exact German text, and refused operations also
// by the state they leave behind.
class DatasetTest : public ::testing::Test {
protected:
    // The copy must be made before the module opens its connection. COPY_REFERENCE contains an
    // ASSERT, which returns from the function it stands in; here that leaves dm_ null, and
    // GoogleTest then skips the test body.
    void SetUp() override {
        COPY_REFERENCE(folder_);
        dm_ = std::make_unique<DataModule>(folder_.folder());
        dm_->openConnection();
    }
    // A second program's data module on the same file.
    std::unique_ptr<DataModule> otherProgram() {
        // The caller owns the module, and the datasets belong to it, so the returned pointer must
        // outlive each reference taken from one of its queries.
        auto other = std::make_unique<DataModule>(folder_.folder());
        other->openConnection();
        return other;
    }
    // What the file holds now, read through a fresh data module.
    QString storedText(const char* column, int id) {
        // A fresh module has no snapshot or pending edit of its own, so a value found here was
        // really written. It is gone again when the function returns.
        auto reader = otherProgram();
        reader->qry_MAAbfrage->setSql(
            QStringLiteral("Select * From Mitarbeiter where ID=%1").arg(id));
        reader->qry_MAAbfrage->open();
        // A wrong number of rows becomes part of the returned text instead of an error. An ID that
        // was deleted gives "<0 rows>", which the test of a row deleted meanwhile expects.
        if (reader->qry_MAAbfrage->recordCount() != 1)
            return QStringLiteral("<%1 rows>").arg(reader->qry_MAAbfrage->recordCount());
        return reader->qry_MAAbfrage->fieldByName(QString::fromLatin1(column)).asString();
    }
    // The order of these members matters. The locale is set before SetUp runs, and since members
    // are destroyed in reverse, the module goes first, then the folder with its file, and last the
    // old locale returns.
    dbtest::GermanLocale german_;
    dbtest::DatabaseFolder folder_;
    std::unique_ptr<DataModule> dm_;
};

TEST_F(DatasetTest, NavigatesASnapshot) {
    auto& q = *dm_->qry_MAAbfrage;
    EXPECT_EQ(q.state(), DatasetState::Inactive);
    q.open();
    EXPECT_EQ(q.state(), DatasetState::Browse);
    EXPECT_EQ(q.recordCount(), 6);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.recNo(), 1);
    // idsOf steps with next() until eof() holds. The step past row 6 sets eof() but leaves row 6
    // current, which is why the ID below is still 6 and prior() leads to row 5.
    EXPECT_EQ(dbtest::idsOf(q), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 6); // stays on the last row
    q.prior();
    EXPECT_EQ(q.recNo(), 5);
    // Here eof() holds straight after last(), with no further next(). A loop that reads rows must
    // therefore start from first(), or it would end before its first row.
    q.last();
    EXPECT_TRUE(q.eof());
    q.setRecNo(2);
    // The column is asked for in lower case, while other tests call it "Nachname": field names are
    // found regardless of case.
    EXPECT_EQ(q.fieldByName(QStringLiteral("nachname")).asString(), QStringLiteral("Müller"));
    q.first();
    // Stepping back from the first row is no error; the position stays at 1.
    q.prior();
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recNo(), 1);
    q.close();
    EXPECT_EQ(q.state(), DatasetState::Inactive);
    // Asking a closed dataset for its count throws instead of answering 0, so a forgotten open()
    // cannot pass for an empty table. The text starts with the dataset's name.
    EXPECT_EQ(dbtest::errorOf([&] { q.recordCount(); }),
              QStringLiteral("qry_MAAbfrage: Operation bei geschlossener Datenmenge nicht "
                             "ausführbar"));
}

TEST_F(DatasetTest, ReadsNullsAsZeroFalseEmptyTextOrTheZeroDate) {
    auto& q = *dm_->qry_MAAbfrage;
    q.setSql(QStringLiteral("Select * From Mitarbeiter where ID=1"));
    q.open();
    // Day 0 of the date format Access stores, 30 December 1899 at midnight. A null date reads as
    // this value, so isNull() is needed to tell the two apart.
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    struct Case {
        const char* field;
        bool isNull;
        QString text;
    };
    // Anrede and Vorname both read as empty text, but Anrede is null and Vorname holds an empty
    // string; isNull() alone separates them. Booleans read as the English words True and False
    // even under the German locale.
    const Case cases[] = {
        {"Anrede", true, {}},
        {"Vorname", false, {}},
        {"StatusBis", true, {}},
        {"Nachname", false, QStringLiteral("Admin")},
        {"Status", false, QStringLiteral("1")},
        {"ADMIN", false, QStringLiteral("True")},
        {"MAErf", false, QStringLiteral("False")},
    };
    for (const auto& c : cases) {
        auto field = q.fieldByName(QString::fromLatin1(c.field));
        EXPECT_EQ(field.isNull(), c.isNull) << c.field;
        EXPECT_EQ(field.asString(), c.text) << c.field;
    }
    EXPECT_EQ(q.fieldByName(QStringLiteral("StatusBis")).asDateTime(), zero);
    EXPECT_EQ(q.fieldByName(QStringLiteral("StatusDateTime")).asDateTime(),
              QDateTime(QDate(2026, 12, 30), QTime(3, 37, 38)));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ButtonWidth")).asInteger(), 150);
    EXPECT_TRUE(q.fieldByName(QStringLiteral("ADMIN")).asBoolean());

    auto& l = *dm_->qry_MAListe;
    l.open();
    EXPECT_TRUE(l.fieldByName(QStringLiteral("OrderID")).isNull());
    // A null number reads as 0, so code for which 0 has a meaning of its own has to ask isNull()
    // first.
    EXPECT_EQ(l.fieldByName(QStringLiteral("OrderID")).asInteger(), 0);

    // An empty result reads like a row of nulls: the sign-in relies on an empty USERID.
    q.setSql(QStringLiteral("Select * From Mitarbeiter where userid='niemand'"));
    // The dataset is still open with the earlier statement. Setting new SQL and calling open()
    // again runs the new statement without a close() in between.
    q.open();
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_TRUE(q.eof() && q.bof());
    EXPECT_EQ(q.fieldByName(QStringLiteral("USERID")).asString(), QString());
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 0);
    EXPECT_FALSE(q.fieldByName(QStringLiteral("ADMIN")).asBoolean());
    EXPECT_EQ(q.fieldByName(QStringLiteral("StatusDateTime")).asDateTime(), zero);
    // Unlike a null value, an unknown column is an error, and that holds for a result without rows
    // too: the columns are known even when no row is.
    EXPECT_EQ(dbtest::errorOf([&] { q.fieldByName(QStringLiteral("Gibtsnicht")); }),
              QStringLiteral("qry_MAAbfrage: Feld \"Gibtsnicht\" nicht gefunden"));
}

TEST_F(DatasetTest, AppendPostTakesTheNewIdAndCancelLeavesNoRow) {
    auto& l = *dm_->qry_MAListe;
    l.setSql(QStringLiteral("Select * From MAAnzeige where MAID=2"));
    l.open();
    EXPECT_EQ(l.recordCount(), 0);

    l.append();
    EXPECT_EQ(l.state(), DatasetState::Insert);
    // The pending row counts at once, before anything is posted; cancel() takes the count back to
    // 0.
    EXPECT_EQ(l.recordCount(), 1);
    l.cancel();
    EXPECT_EQ(l.state(), DatasetState::Browse);
    EXPECT_EQ(l.recordCount(), 0);

    l.append();
    l.fieldByName(QStringLiteral("MAID")).setValue(2);
    l.fieldByName(QStringLiteral("AnzeigeMAID")).setValue(3);
    l.fieldByName(QStringLiteral("GRPID")).setValue(0);
    l.post();
    EXPECT_EQ(l.state(), DatasetState::Browse);
    // The reference table holds the IDs 1 to 5, so the new row gets 6. The append cancelled above
    // used up no number, and the ID can be read right after post() without reopening.
    EXPECT_EQ(l.fieldByName(QStringLiteral("ID")).asInteger(), 6);

    l.close();
    l.open();
    // This has to stop the test on failure: an empty result reads as nulls, so the OrderID check
    // further down would pass without any row.
    ASSERT_EQ(l.recordCount(), 1);
    EXPECT_EQ(l.fieldByName(QStringLiteral("ID")).asInteger(), 6);
    EXPECT_EQ(l.fieldByName(QStringLiteral("AnzeigeMAID")).asInteger(), 3);
    EXPECT_EQ(l.fieldByName(QStringLiteral("GRPID")).asInteger(), 0);
    EXPECT_TRUE(l.fieldByName(QStringLiteral("OrderID")).isNull());
    l.setSql(QStringLiteral("Select * From MAAnzeige"));
    l.open();
    EXPECT_EQ(dbtest::idsOf(l), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(DatasetTest, EditPostsAndCancelRestores) {
    auto& s = *dm_->tbl_Stati;
    s.open();
    EXPECT_EQ(dbtest::idsOf(s), (std::vector<int>{1, 2, 3, 4}));
    // Row 4 is the last one, which lets the check after reopening reach it with last().
    s.setRecNo(4);
    s.edit();
    EXPECT_EQ(s.state(), DatasetState::Edit);
    s.fieldByName(QStringLiteral("Bezeichnung")).setValue(QStringLiteral("Mobil"));
    s.cancel();
    EXPECT_EQ(s.state(), DatasetState::Browse);
    // cancel() brings back the value loaded from the file and stays on the same row, so the next
    // edit() works on row 4 again.
    EXPECT_EQ(s.fieldByName(QStringLiteral("Bezeichnung")).asString(),
              QStringLiteral("Homeoffice"));

    s.edit();
    s.fieldByName(QStringLiteral("Bezeichnung")).setValue(QStringLiteral("Büro zu Hause"));
    s.fieldByName(QStringLiteral("Farbe")).setValue(QStringLiteral("clNone"));
    s.fieldByName(QStringLiteral("QuickLaunch")).setValue(true);
    s.post();
    EXPECT_EQ(s.state(), DatasetState::Browse);
    s.close();
    s.open();
    s.last();
    EXPECT_EQ(s.fieldByName(QStringLiteral("Bezeichnung")).asString(),
              QStringLiteral("Büro zu Hause"));
    EXPECT_EQ(s.fieldByName(QStringLiteral("Farbe")).asString(), QStringLiteral("clNone"));
    EXPECT_EQ(s.fieldByName(QStringLiteral("Farbebis")).asString(), QString());
    // Farbebis was not assigned, and its empty string comes back as an empty string, not as null.
    // Symbol, also unassigned, stays null. Posting must not turn one into the other.
    EXPECT_FALSE(s.fieldByName(QStringLiteral("Farbebis")).isNull());
    EXPECT_TRUE(s.fieldByName(QStringLiteral("QuickLaunch")).asBoolean());
    EXPECT_TRUE(s.fieldByName(QStringLiteral("Symbol")).isNull());
}

TEST_F(DatasetTest, MovingWhileEditingPostsFirst) {
    auto& q = *dm_->qry_MAAbfrage;
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("Telefon")).setValue(QStringLiteral("0711 1"));
    // No post() is called here; next() does it before it moves. The reader below looks up row 1 in
    // the file, since the dataset itself has moved on.
    q.next();
    EXPECT_EQ(q.state(), DatasetState::Browse);
    EXPECT_EQ(storedText("Telefon", 1), QStringLiteral("0711 1"));
}

TEST_F(DatasetTest, DeleteRemovesTheCurrentRow) {
    auto& n = *dm_->qry_Nachrichten;
    n.open();
    n.setRecNo(2);
    // With row 2 of three deleted, the row after it moves up and becomes current. Deleting that
    // one too leaves nothing behind it, so the position falls back to the row before, ID 1.
    n.deleteRecord();
    EXPECT_EQ(n.recordCount(), 2);
    EXPECT_EQ(n.fieldByName(QStringLiteral("ID")).asInteger(), 3); // the row that followed
    n.deleteRecord();
    EXPECT_EQ(n.fieldByName(QStringLiteral("ID")).asInteger(), 1); // the last row went
    n.close();
    n.open();
    EXPECT_EQ(dbtest::idsOf(n), (std::vector<int>{1}));
    // Deleting a pending new row discards it.
    n.append();
    // The appended row was never posted, so nothing in the file is touched: the count falls from 2
    // back to 1 and the state returns from Insert to Browse.
    n.deleteRecord();
    EXPECT_EQ(n.recordCount(), 1);
    EXPECT_EQ(n.state(), DatasetState::Browse);
}

TEST_F(DatasetTest, DeleteOnAnEmptyDatasetFails) {
    auto& n = *dm_->qry_Nachrichten;
    n.setSql(QStringLiteral("Select * from Nachrichten where MAID=2 and gelesen is null\r\n"
                            "order by Erstellungsdatum desc"));
    n.open();
    // Taken after open(), so the comparison at the end covers just the two refused calls. It
    // compares the whole file byte for byte, not merely its rows.
    const auto before = folder_.bytes();
    EXPECT_EQ(dbtest::errorOf([&] { n.deleteRecord(); }),
              QStringLiteral("Operation bei leerer Datenmenge nicht ausführbar"));
    EXPECT_EQ(dbtest::errorOf([&] { n.edit(); }),
              QStringLiteral("Operation bei leerer Datenmenge nicht ausführbar"));
    // The refused edit() must not leave the dataset in Edit, or a later move would try to post a
    // row that does not exist.
    EXPECT_EQ(n.state(), DatasetState::Browse);
    EXPECT_EQ(folder_.bytes(), before);
}

TEST_F(DatasetTest, RefusesValuesThatDoNotFitAndKeepsThePendingRow) {
    auto& q = *dm_->qry_MAAbfrage;
    q.open();
    struct Case {
        const char* field;
        QVariant value;
        QString error;
    };
    // Each value breaks a different rule: ID cannot be set at all, 256 characters exceed the limit
    // of 255, and 1 << 33 is 8589934592, beyond a 32-bit integer. Numbers are not turned into
    // booleans or text, nor text into dates. Text for an integer column is converted where it can
    // be, so "zwei" fails with its own message while "2" is accepted further down.
    const Case cases[] = {
        {"ID", 7, QStringLiteral("Feld \"ID\" kann nicht geändert werden")},
        {"Nachname", QString(256, u'x'),
         QStringLiteral("Der Text für das Feld \"Nachname\" ist länger als 255 Zeichen.")},
        {"Status", QStringLiteral("zwei"), QStringLiteral("'zwei' ist kein gültiger Integerwert")},
        {"Status", qint64{1} << 33,
         QStringLiteral("Der Wert passt nicht in das Feld \"Status\" (erwartet: Integer).")},
        {"ADMIN", 1,
         QStringLiteral("Der Wert passt nicht in das Feld \"ADMIN\" (erwartet: Boolean).")},
        {"Nachname", 5,
         QStringLiteral("Der Wert passt nicht in das Feld \"Nachname\" (erwartet: WideString).")},
        {"StatusDateTime", QStringLiteral("heute"),
         QStringLiteral(
             "Der Wert passt nicht in das Feld \"StatusDateTime\" (erwartet: DateTime).")},
    };
    // Outside Edit and Insert even a fitting value is refused, so the state is checked here before
    // any edit() is called.
    EXPECT_EQ(dbtest::errorOf(
                  [&] { q.fieldByName(QStringLiteral("Nachname")).setValue(QStringLiteral("x")); }),
              QStringLiteral("qry_MAAbfrage: Datenmenge nicht im Bearbeitungs- oder Einfügemodus"));
    q.edit();
    // Assigned before the refused values, so that finding it afterwards shows that a refusal drops
    // only the one assignment and not the rest of the pending row.
    q.fieldByName(QStringLiteral("Telefon")).setValue(QStringLiteral("neu"));
    for (const auto& c : cases) {
        EXPECT_EQ(
            dbtest::errorOf([&] { q.fieldByName(QString::fromLatin1(c.field)).setValue(c.value); }),
            c.error)
            << c.field;
    }
    EXPECT_EQ(q.state(), DatasetState::Edit);
    EXPECT_EQ(q.fieldByName(QStringLiteral("Nachname")).asString(), QStringLiteral("Admin"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("Status")).asInteger(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("Telefon")).asString(), QStringLiteral("neu"));
    q.fieldByName(QStringLiteral("Status")).setValue(QStringLiteral("2"));
    q.fieldByName(QStringLiteral("StatusDateTime"))
        .setValue(QDateTime(QDate(2027, 1, 4), QTime(8, 30, 5)));
    q.post();
    EXPECT_EQ(storedText("Status", 1), QStringLiteral("2"));
    // The text follows the fixture's German locale: day, month and year with dots, then the time
    // with seconds.
    EXPECT_EQ(storedText("StatusDateTime", 1), QStringLiteral("04.01.2027 08:30:05"));
    EXPECT_EQ(storedText("Telefon", 1), QStringLiteral("neu"));
}

TEST_F(DatasetTest, AnotherProgramsChangesAppearAtTheNextOpen) {
    auto& mine = *dm_->qry_MAAbfrage;
    mine.open();
    auto other = otherProgram();
    other->qry_MAAbfrage->setSql(QStringLiteral("Select * From Mitarbeiter where ID=2"));
    other->qry_MAAbfrage->open();
    other->qry_MAAbfrage->edit();
    other->qry_MAAbfrage->fieldByName(QStringLiteral("Status")).setValue(1);
    other->qry_MAAbfrage->post();
    other->qry_MAListe->setSql(QStringLiteral("Delete From MAAnzeige where AnzeigeMAID=2"));
    // execSql() returns the number of rows deleted, here the one with ID 1.
    EXPECT_EQ(other->qry_MAListe->execSql(), 1);

    mine.setRecNo(2);
    // An open dataset is a snapshot: row 2 still shows Status 2 although the file already holds 1.
    // Closing and opening it again fetches the new value.
    EXPECT_EQ(mine.fieldByName(QStringLiteral("Status")).asInteger(), 2);
    mine.close();
    mine.open();
    mine.setRecNo(2);
    EXPECT_EQ(mine.fieldByName(QStringLiteral("Status")).asInteger(), 1);
    dm_->qry_MAListe->open();
    // This query is opened here for the first time, after the other program's delete, so it shows
    // the remaining rows at once.
    EXPECT_EQ(dbtest::idsOf(*dm_->qry_MAListe), (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(DatasetTest, PostOfAnEditWritesOnlyTheChangedColumns) {
    auto& mine = *dm_->qry_MAAbfrage;
    mine.setSql(QStringLiteral("Select * From Mitarbeiter where ID=3"));
    mine.open();
    mine.edit();
    mine.fieldByName(QStringLiteral("Telefon")).setValue(QStringLiteral("0711 9999"));
    // Assigning the value a column already has does not count as a change. Were it written, post()
    // would put the old address back over the one the other program stores in between.
    mine.fieldByName(QStringLiteral("EMail"))
        .setValue(QStringLiteral("k.weiss@example.de"));                         // as is
    mine.fieldByName(QStringLiteral("Anrede")).setValue(QStringLiteral("Frau")); // as is

    // The other program opens, edits and posts while the first edit is still pending. Neither side
    // is held up, so the rows are merged column by column when the first one posts.
    auto other = otherProgram();
    auto& theirs = *other->qry_MAAbfrage;
    theirs.setSql(QStringLiteral("Select * From Mitarbeiter where ID=3"));
    theirs.open();
    theirs.edit();
    theirs.fieldByName(QStringLiteral("Nachname")).setValue(QStringLiteral("Weiß-Berger"));
    theirs.fieldByName(QStringLiteral("EMail")).setValue(QStringLiteral("k.berger@example.de"));
    theirs.fieldByName(QStringLiteral("Telefon")).setValue(QStringLiteral("0711 1234"));
    theirs.post();

    // Posts from a snapshot older than the file's row. Nachname and EMail keep the other program's
    // values; Telefon was changed by both, so this later post decides it.
    mine.post();
    EXPECT_EQ(storedText("Nachname", 3), QStringLiteral("Weiß-Berger"));
    EXPECT_EQ(storedText("EMail", 3), QStringLiteral("k.berger@example.de"));
    EXPECT_EQ(storedText("Telefon", 3), QStringLiteral("0711 9999")); // the last write wins
    EXPECT_EQ(storedText("USERID", 3), QStringLiteral("KWeiss"));
}

TEST_F(DatasetTest, PostOfARowDeletedMeanwhileFailsAndCreatesNone) {
    auto& mine = *dm_->qry_MAAbfrage;
    mine.open();
    mine.setRecNo(5);
    mine.edit();
    mine.fieldByName(QStringLiteral("Telefon")).setValue(QStringLiteral("0711 5"));

    auto other = otherProgram();
    other->qry_MAAbfrage->setSql(QStringLiteral("Select * From Mitarbeiter where ID=5"));
    other->qry_MAAbfrage->open();
    other->qry_MAAbfrage->deleteRecord();

    // A post that finds no row must fail with the table and ID in its text. Inserting the row
    // instead would bring back an employee someone else has deleted.
    EXPECT_EQ(dbtest::errorOf([&] { mine.post(); }),
              tavorin::db::messages::rowDeletedMeanwhile(QStringLiteral("Mitarbeiter"), 5));
    // The failed post keeps the dataset in Edit with the typed text intact, so the user's input is
    // not lost; cancel() then gives it up.
    EXPECT_EQ(mine.state(), DatasetState::Edit);
    EXPECT_EQ(mine.fieldByName(QStringLiteral("Telefon")).asString(), QStringLiteral("0711 5"));
    EXPECT_EQ(storedText("Telefon", 5), QStringLiteral("<0 rows>"));
    mine.cancel();
    mine.close();
    mine.open();
    EXPECT_EQ(dbtest::idsOf(mine), (std::vector<int>{1, 2, 3, 4, 6}));

    // Deleting a row that is gone already leaves it gone.
    other->qry_MAAbfrage->setSql(QStringLiteral("Select * From Mitarbeiter"));
    other->qry_MAAbfrage->open();
    // Both datasets now hold the rows 1, 2, 3, 4 and 6, so record 5 here and the last row of the
    // other are the same one, ID 6. The second delete meets a row already gone, raises no error
    // and still drops it from its own snapshot, leaving 4.
    other->qry_MAAbfrage->setRecNo(5);
    mine.last();
    mine.deleteRecord();
    other->qry_MAAbfrage->deleteRecord();
    EXPECT_EQ(other->qry_MAAbfrage->recordCount(), 4);
    mine.close();
    mine.open();
    EXPECT_EQ(dbtest::idsOf(mine), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(DatasetTest, QueryRefusesStatementsOfTheWrongKindWithoutRunningThem) {
    auto& l = *dm_->qry_MAListe;
    const auto before = folder_.bytes();
    l.setSql(QStringLiteral("Delete From MAAnzeige where MAID=1"));
    // The kind of statement is checked before anything runs: open() turns down a Delete, and
    // execSql() turns down a Select.
    EXPECT_EQ(dbtest::errorOf([&] { l.open(); }),
              QStringLiteral("Die SQL-Anweisung liefert keine Datenmenge."));
    l.setSql(QStringLiteral("Select * From MAAnzeige"));
    EXPECT_EQ(dbtest::errorOf([&] { l.execSql(); }),
              QStringLiteral("Die SQL-Anweisung liefert eine Datenmenge und ändert nichts; nur "
                             "Delete-Anweisungen werden ausgeführt."));
    l.setSql(QStringLiteral("Delete From MAAnzeige where MAID=1 or"));
    // Just the beginning is compared, because the engine's own explanation follows in the
    // parentheses. The condition ends after "or", so the statement cannot be parsed and must not
    // run in part.
    EXPECT_TRUE(dbtest::errorOf([&] { l.execSql(); })
                    .startsWith(QStringLiteral("Die SQL-Anweisung \"Delete From MAAnzeige where "
                                               "MAID=1 or\" konnte nicht ausgeführt werden (")));
    EXPECT_EQ(l.state(), DatasetState::Inactive);
    EXPECT_EQ(folder_.bytes(), before);
}

} // namespace
