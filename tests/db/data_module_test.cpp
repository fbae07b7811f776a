// The data module: its datasets as the program starts, the declared columns, and the derived
// fields of the messages and status types.

#include "db/jet/database.h"
#include "db/regional_formats.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

namespace {

using tavorin::db::DataModule;
using tavorin::db::DatasetState;

TEST(DataModule, StartsWithNoDatasetOpen) {
    // No file is needed for this test: constructing the module neither opens the connection nor
    // loads a dataset, it only names and declares them.
    DataModule dm(QStringLiteral("/srv/tavorin/"));
    EXPECT_EQ(dm.objectName(), QStringLiteral("DM"));
    EXPECT_EQ(dm.con1->objectName(), QStringLiteral("con1"));
    EXPECT_FALSE(dm.con1->connected());
    EXPECT_EQ(dm.qry_MAAbfrage->sql(), QStringLiteral("Select * From Mitarbeiter"));
    EXPECT_EQ(dm.tbl_Stati->table(), QStringLiteral("Stati"));
    EXPECT_EQ(dm.qry_MAListe->sql(), QStringLiteral("Select * From MAAnzeige"));
    EXPECT_EQ(dm.qry_Nachrichten->sql(), QStringLiteral("Select * From Nachrichten"));
    struct Case {
        tavorin::db::Dataset* dataset;
        const char* name;
        std::size_t stored;
        std::size_t derived;
    };
    // The last two numbers count stored columns and derived fields. For qry_Nachrichten the
    // derived ones are the sender's last, first and full name and the date and time texts.
    const Case cases[] = {{dm.qry_MAAbfrage, "qry_MAAbfrage", 28, 0},
                          {dm.tbl_Stati, "tbl_Stati", 7, 1},
                          {dm.qry_MAListe, "qry_MAListe", 5, 0},
                          {dm.qry_Nachrichten, "qry_Nachrichten", 6, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.dataset->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.dataset->state(), DatasetState::Inactive) << c.name;
        std::size_t stored = 0;
        for (const auto& field : c.dataset->fields())
            stored += field.kind == tavorin::db::FieldKind::Stored;
        // Each stored field adds 1 to the count, and whatever remains of the field list is taken
        // as derived.
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(c.dataset->fields().size() - stored, c.derived) << c.name;
    }
}

TEST(DataModule, DeclaresTheColumnsOfTheReferenceFileInItsOrder) {
    REQUIRE_FIXTURE(path, dbtest::kReference);
    // The file is read here with the jet layer, past the data module, so the declarations are
    // compared with the real table. The module itself stays unconnected, as its field lists exist
    // without a file.
    auto db = jet::Database::open(path);
    ASSERT_TRUE(db.isOk());
    DataModule dm;
    const std::pair<const char*, tavorin::db::Dataset*> tables[] = {
        {"Mitarbeiter", dm.qry_MAAbfrage},
        {"Stati", dm.tbl_Stati},
        {"MAAnzeige", dm.qry_MAListe},
        {"Nachrichten", dm.qry_Nachrichten}};
    for (const auto& [table, dataset] : tables) {
        auto def = (*db)->table(std::string(table));
        ASSERT_TRUE(def.isOk());
        std::vector<QString> declared, stored;
        for (const auto& field : dataset->fields())
            if (field.kind == tavorin::db::FieldKind::Stored)
                declared.push_back(field.name);
        for (const auto& column : (*def)->columns)
            stored.push_back(QString::fromStdU16String(column.name));
        // Compares the vectors as they stand, so a column declared in the wrong place fails just
        // like a missing one. Derived fields are left out because the file has no column for them.
        EXPECT_EQ(declared, stored) << table;
    }
}

// Gives each test an open connection to its own reference copy under German regional settings.
// Tests call openUnread to load the messages and shown to read their derived texts; whether
// qry_MAAbfrage is open at that moment decides whether senders are found.
class DerivedFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        COPY_REFERENCE(folder_);
        dm_ = std::make_unique<DataModule>(folder_.folder());
        dm_->openConnection();
    }
    void openUnread() {
        // Newest first, so row 0 of shown is the latest unread message of employee 1.
        dm_->qry_Nachrichten->setSql(
            QStringLiteral("Select * from Nachrichten where MAID=1 and gelesen is null\r\n"
                           "order by Erstellungsdatum desc"));
        dm_->qry_Nachrichten->open();
    }
    // Per row of qry_Nachrichten: sender's full name, date and time texts.
    std::vector<std::array<QString, 3>> shown() {
        std::vector<std::array<QString, 3>> rows;
        auto& n = *dm_->qry_Nachrichten;
        // Walks the dataset itself and leaves it at the end, so a test that wants a certain row
        // afterwards has to move there first.
        for (n.first(); !n.eof(); n.next())
            rows.push_back({n.fieldByName(QStringLiteral("ErstellerBezFullname")).asString(),
                            n.fieldByName(QStringLiteral("Datumgrid")).asString(),
                            n.fieldByName(QStringLiteral("ZeitGrid")).asString()});
        return rows;
    }
    // Declared before the data module, so the German settings are in force before the module is
    // built and until after it is gone. The expected date and time texts depend on them.
    dbtest::GermanLocale german_;
    dbtest::DatabaseFolder folder_;
    std::unique_ptr<DataModule> dm_;
};

using Shown = std::vector<std::array<QString, 3>>;

TEST_F(DerivedFieldsTest, MessagesCarryTheSenderAndTheDateAndTimeTexts) {
    // The senders' names come from the rows of this query, so it has to be open before the
    // messages are read.
    dm_->qry_MAAbfrage->open();
    openUnread();
    EXPECT_EQ(shown(), (Shown{{QStringLiteral("Großmann, Björn"), QStringLiteral("29.12.2026"),
                               QStringLiteral("17:02:00")},
                              {QStringLiteral("Müller, Jürgen"), QStringLiteral("28.12.2026"),
                               QStringLiteral("10:15:00")}}));
    auto& n = *dm_->qry_Nachrichten;
    // Needed because shown has left the dataset behind its last row.
    n.first();
    EXPECT_EQ(n.fieldByName(QStringLiteral("ErstellerBezNachname")).asString(),
              QStringLiteral("Großmann"));
    EXPECT_EQ(n.fieldByName(QStringLiteral("ErstellerBezVorname")).asString(),
              QStringLiteral("Björn"));
    EXPECT_EQ(dbtest::errorOf([&] {
                  n.edit();
                  n.fieldByName(QStringLiteral("Datumgrid")).setValue(QStringLiteral("x"));
              }),
              QStringLiteral("Feld \"Datumgrid\" kann nicht geändert werden"));
    // Drops the edit begun inside the lambda, which the refused assignment left pending.
    n.cancel();
}

TEST_F(DerivedFieldsTest, SendersAreLookedUpAmongTheRowsTheEmployeeQueryHoldsNow) {
    openUnread();
    // Closed: nothing to look up in.
    EXPECT_EQ(shown()[0][0], QString());
    auto& e = *dm_->qry_MAAbfrage;
    // With only employee 2 loaded, the second message finds its sender and the first does not. The
    // messages stay open all the while, so the names are looked up when they are read and not
    // stored when the messages are loaded.
    e.setSql(QStringLiteral("Select * From Mitarbeiter where ID=2"));
    e.open();
    EXPECT_EQ(shown()[0][0], QString());
    EXPECT_EQ(shown()[1][0], QStringLiteral("Müller, Jürgen"));
    e.setSql(QStringLiteral("Select * From Mitarbeiter"));
    e.open();
    EXPECT_EQ(shown()[0][0], QStringLiteral("Großmann, Björn"));
    // A sender deleted meanwhile: his message shows no author.
    e.last();
    e.deleteRecord();
    EXPECT_EQ(shown()[0][0], QString());
    EXPECT_EQ(shown()[1][0], QStringLiteral("Müller, Jürgen"));
}

TEST_F(DerivedFieldsTest, ASenderWithoutFirstNameIsShownWithoutComma) {
    dm_->qry_MAAbfrage->open();
    openUnread();
    auto& n = *dm_->qry_Nachrichten;
    n.append();
    n.fieldByName(QStringLiteral("MAID")).setValue(1);
    // Employee 1 is the administrator, who has a last name only; the full name must then be
    // "Admin", without a trailing comma.
    n.fieldByName(QStringLiteral("ErstellerID")).setValue(1);
    n.fieldByName(QStringLiteral("Nachricht")).setValue(QStringLiteral("Test"));
    n.fieldByName(QStringLiteral("Erstellungsdatum"))
        .setValue(QDateTime(QDate(2027, 1, 2), QTime(9, 5, 7)));
    n.post();
    // The ID is filled in by post. The derived fields of the new row are right at once as well,
    // without opening the query again.
    EXPECT_EQ(n.fieldByName(QStringLiteral("ID")).asInteger(), 4);
    EXPECT_EQ(n.fieldByName(QStringLiteral("ErstellerBezFullname")).asString(),
              QStringLiteral("Admin"));
    EXPECT_EQ(n.fieldByName(QStringLiteral("Datumgrid")).asString(), QStringLiteral("02.01.2027"));
    EXPECT_EQ(n.fieldByName(QStringLiteral("ZeitGrid")).asString(), QStringLiteral("09:05:07"));
    // Closing and opening reads the rows from the file. The new message was given no value for
    // gelesen, so it passes the "is null" filter and makes three with the two from before; its
    // date in 2027 puts it first.
    n.close();
    openUnread();
    EXPECT_EQ(n.recordCount(), 3);
    EXPECT_EQ(shown()[0][0], QStringLiteral("Admin"));
}

TEST_F(DerivedFieldsTest, FarbAnzeigeIsNeverComputed) {
    auto& s = *dm_->tbl_Stati;
    s.open();
    for (s.first(); !s.eof(); s.next()) {
        // The field is declared but never given a value. A null reads as 0 and as an empty text
        // without an error, so only isNull tells it from a real 0.
        EXPECT_TRUE(s.fieldByName(QStringLiteral("FarbAnzeige")).isNull());
        EXPECT_EQ(s.fieldByName(QStringLiteral("FarbAnzeige")).asInteger(), 0);
        EXPECT_EQ(s.fieldByName(QStringLiteral("FarbAnzeige")).asString(), QString());
    }
}

TEST(RegionalFormats, FollowTheRegionalSettingsWithAFourDigitYearAndNoZone) {
    struct Case {
        QLocale locale;
        QString date;
        QString time;
    };
    // The locales are named explicitly, so the result does not depend on the machine. Qt's own
    // short date format for them has a two-digit year and its long time format ends with the time
    // zone; the functions tested here differ in both points.
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("dd.MM.yyyy"),
         QStringLiteral("HH:mm:ss")},
        {QLocale(QLocale::German, QLocale::Austria), QStringLiteral("dd.MM.yyyy"),
         QStringLiteral("HH:mm:ss")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("M/d/yyyy"),
         QStringLiteral("h:mm:ss AP")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavorin::db::shortDateFormat(c.locale), c.date) << c.locale.name().toStdString();
        EXPECT_EQ(tavorin::db::longTimeFormat(c.locale), c.time) << c.locale.name().toStdString();
    }
}

// Files whose Stati differs from what tbl_Stati declares.
jet::TableSchema statiSchema(bool withSymbol, jet::ColumnType mdaysType,
                             std::uint16_t bezeichnungLength = 255) {
    // With withSymbol set and a Boolean mdaysType, this yields the seven stored columns tbl_Stati
    // declares, in the same order. Each argument changes one thing, so a test can tell which
    // difference caused its error.
    jet::TableSchema schema;
    schema.name = u"Stati";
    schema.columns.push_back(jet::autoNumberColumn(u"ID"));
    schema.columns.push_back(jet::textColumn(u"Bezeichnung", bezeichnungLength));
    schema.columns.push_back(jet::textColumn(u"Farbe"));
    if (withSymbol)
        schema.columns.push_back(jet::textColumn(u"Symbol"));
    schema.columns.push_back(jet::columnOfType(u"QuickLaunch", jet::ColumnType::Boolean));
    schema.columns.push_back(jet::textColumn(u"Farbebis"));
    schema.columns.push_back(jet::columnOfType(u"MDays", mdaysType));
    schema.indexes.push_back(jet::primaryKey(u"PrimaryKey", {u"ID"}));
    return schema;
}

// One deviating Stati table, together with the exact message that opening tbl_Stati on it must
// give.
struct DeclaredCase {
    const char* what;
    jet::TableSchema schema;
    QString error;
};

TEST(DeclaredColumns, OpeningOnATableThatLacksOneFailsNamingIt) {
    const DeclaredCase cases[] = {
        {"without Symbol", statiSchema(false, jet::ColumnType::Boolean),
         QStringLiteral("tbl_Stati: Die Tabelle \"Stati\" hat kein Feld \"Symbol\".")},
        {"MDays a number", statiSchema(true, jet::ColumnType::Long),
         QStringLiteral("tbl_Stati: Typ für Feld \"MDays\" stimmt nicht: erwartet: Boolean, "
                        "aktuell: Long")},
    };
    for (const auto& c : cases) {
        dbtest::DatabaseFolder folder;
        // The database gets the Stati table and nothing else, which is why opening the employee
        // query further down fails too.
        ASSERT_TRUE(jet::createDatabase(folder.file(), jet::DateTime{46000.0}, {c.schema}).isOk());
        DataModule dm(folder.folder());
        // Opening the connection succeeds in both cases: the declared columns are checked when a
        // dataset is opened, not before.
        dm.openConnection();
        EXPECT_EQ(dbtest::errorOf([&] { dm.tbl_Stati->open(); }), c.error) << c.what;
        // The failed open must leave the dataset closed and not half loaded.
        EXPECT_EQ(dm.tbl_Stati->state(), DatasetState::Inactive) << c.what;
        EXPECT_TRUE(dbtest::errorOf([&] { dm.qry_MAAbfrage->open(); })
                        .startsWith(QStringLiteral("qry_MAAbfrage: Die Datenmenge konnte nicht "
                                                   "geöffnet werden (")))
            << c.what;
    }
}

TEST(DeclaredColumns, AFailedPostKeepsThePendingRowAndWritesNothing) {
    dbtest::DatabaseFolder folder;
    // Bezeichnung holds 10 characters here. "Außer Haus bis morgen" has 21 and is refused, while
    // "Außer Haus" has exactly 10 and fits.
    ASSERT_TRUE(jet::createDatabase(folder.file(), jet::DateTime{46000.0},
                                    {statiSchema(true, jet::ColumnType::Boolean, 10)})
                    .isOk());
    DataModule dm(folder.folder());
    dm.openConnection();
    auto& s = *dm.tbl_Stati;
    s.open();
    // Taken after the dataset is open, so the comparison below covers just the failed post.
    const auto before = folder.bytes();
    s.append();
    s.fieldByName(QStringLiteral("Bezeichnung")).setValue(QStringLiteral("Außer Haus bis morgen"));
    s.fieldByName(QStringLiteral("MDays")).setValue(false);
    EXPECT_TRUE(dbtest::errorOf([&] { s.post(); })
                    .startsWith(QStringLiteral("Der Datensatz konnte nicht in der Tabelle "
                                               "\"Stati\" gespeichert werden (")));
    // The dataset stays in Insert with the typed text still in place, so the user's entry is not
    // lost and can be corrected without a new append.
    EXPECT_EQ(s.state(), DatasetState::Insert);
    EXPECT_EQ(s.fieldByName(QStringLiteral("Bezeichnung")).asString(),
              QStringLiteral("Außer Haus bis morgen"));
    EXPECT_EQ(folder.bytes(), before);
    // The dialog can correct the row and save again.
    s.fieldByName(QStringLiteral("Bezeichnung")).setValue(QStringLiteral("Außer Haus"));
    s.post();
    // The refused attempt has used up no number: the first row that is really stored gets ID 1.
    EXPECT_EQ(s.fieldByName(QStringLiteral("ID")).asInteger(), 1);
    // Opening again shows that the row reached the file and was not merely kept in memory.
    s.close();
    s.open();
    EXPECT_EQ(s.recordCount(), 1);
    EXPECT_EQ(s.fieldByName(QStringLiteral("Bezeichnung")).asString(),
              QStringLiteral("Außer Haus"));
}

} // namespace

namespace {

TEST(DataSources, ShowTheRowsOfTheirDatasets) {
    dbtest::DatabaseFolder folder;
    COPY_REFERENCE(folder);
    DataModule dm(folder.folder());
    dm.openConnection();
    auto& model = *dm.ds_stati;
    EXPECT_EQ(&model.dataset(), dm.tbl_Stati);
    // The model follows its dataset and has no rows while that is closed, even though the
    // connection is open.
    EXPECT_EQ(model.rowCount(), 0);
    dm.tbl_Stati->open();
    EXPECT_EQ(model.rowCount(), 4);
    // Seven stored columns plus the derived FarbAnzeige, which comes last at index 7.
    EXPECT_EQ(model.columnCount(), 8);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Bezeichnung"));
    EXPECT_EQ(model.headerData(7, Qt::Horizontal).toString(), QStringLiteral("FarbAnzeige"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Anwesend"));
    EXPECT_EQ(model.data(model.index(2, 0)).toInt(), 3);
    // Column 6 is MDays: ID, Bezeichnung, Farbe, Symbol, QuickLaunch and Farbebis take 0 to 5.
    EXPECT_TRUE(model.data(model.index(2, 6)).toBool());
    EXPECT_FALSE(model.data(model.index(0, 3)).isValid()); // Symbol is null
    int resets = 0;
    // Connected only after the dataset was opened, so that open is not counted. The append, the
    // cancel and the close that follow each reset the model once, which makes three.
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    dm.tbl_Stati->append();
    // The pending row already counts before it is posted, and cancel takes it away again.
    EXPECT_EQ(model.rowCount(), 5);
    dm.tbl_Stati->cancel();
    EXPECT_EQ(model.rowCount(), 4);
    dm.tbl_Stati->close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(resets, 3);
}

} // namespace
