/*
 * Declares the columns of the four shared datasets and builds the module that ties them to one
 * connection and gives each a table model. Stored fields pair with table columns by name and are
 * checked when a dataset opens; lookup and calculated fields are worked out on each read. The
 * message list takes its sender names from the rows loaded in the employee dataset, so they stay
 * empty while that dataset is closed. The constructor opens nothing: openConnection() has to
 * succeed before a dataset can be opened.
 */
#include "db/data_module.h"

#include "db/regional_formats.h"

#include <QLocale>

namespace tavorin::db {
namespace {

// The limit for fields made by text(): Dataset::setFieldValue accepts a string of 255 UTF-16 units
// and refuses one of 256.
constexpr int kTextSize = 255;

FieldDef text(const char* name) {
    return storedField(QString::fromLatin1(name), FieldType::Text, kTextSize);
}
FieldDef integer(const char* name) {
    return storedField(QString::fromLatin1(name), FieldType::Integer);
}
FieldDef boolean(const char* name) {
    return storedField(QString::fromLatin1(name), FieldType::Boolean);
}
FieldDef dateTime(const char* name) {
    return storedField(QString::fromLatin1(name), FieldType::DateTime);
}
// The store gives this number when a row is inserted, and Dataset refuses to set such a field.
FieldDef autoNumber(const char* name) {
    return storedField(QString::fromLatin1(name), FieldType::AutoNumber);
}

// The match is fixed: ErstellerID of the row against ID in `employees`. The definition keeps just
// the address of `employees`, so that dataset must outlive each one holding this field. A name
// longer than 150 units is cut when it is read.
FieldDef lookupField(const char* name, const Dataset& employees, const char* result) {
    FieldDef field;
    field.name = QString::fromLatin1(name);
    field.type = FieldType::Text;
    field.kind = FieldKind::Lookup;
    field.size = 150;
    field.lookupDataset = &employees;
    field.keyField = QStringLiteral("ErstellerID");
    field.lookupKeyField = QStringLiteral("ID");
    field.resultField = QString::fromLatin1(result);
    return field;
}

// Dataset::valueAt runs `calculate` on each read, so the result follows the row without being
// stored. A text result is cut to `size`; 0 leaves it whole.
FieldDef calculated(const char* name, FieldType type, int size,
                    std::function<jet::Value(const Dataset&, std::size_t)> calculate) {
    FieldDef field;
    field.name = QString::fromLatin1(name);
    field.type = type;
    field.kind = FieldKind::Calculated;
    field.size = size;
    field.calculate = std::move(calculate);
    return field;
}

// Reads through valueAt, so lookup fields work here as well as stored ones. The index is used
// unchecked: `field` must be one the dataset declares. Null gives an empty string.
std::u16string textOf(const Dataset& dataset, std::size_t row, const QString& field) {
    const jet::Value value = dataset.valueAt(row, *dataset.fieldIndex(field));
    if (const auto* text = std::get_if<std::u16string>(&value))
        return *text;
    return {};
}

// Erstellungsdatum as the grid shows it; a null moment reads as the zero date.
QDateTime createdAt(const Dataset& dataset, std::size_t row) {
    const jet::Value value =
        dataset.valueAt(row, *dataset.fieldIndex(QStringLiteral("Erstellungsdatum")));
    if (const auto* moment = std::get_if<jet::DateTime>(&value))
        return toLocalDateTime(*moment);
    return zeroDate();
}

} // namespace

// Serves both the shared qry_MAAbfrage and the queries from createEmployeeQuery(). A column added
// here must exist in the table with the matching type, or both fail to open.
std::vector<FieldDef> mitarbeiterFields() {
    return {autoNumber("ID"),          text("Nachname"),
            text("Vorname"),           text("Anrede"),
            text("Abteilung"),         text("Position"),
            text("Telefon"),           text("EMail"),
            text("Passwort"),          dateTime("StatusDateTime"),
            dateTime("StatusBis"),     text("USERID"),
            integer("Status"),         boolean("ADMIN"),
            boolean("GRVerw"),         boolean("MAErf"),
            boolean("AUebersicht"),    boolean("CreateMessage"),
            integer("WinPosition"),    boolean("StayOnTop"),
            boolean("AutoHide"),       integer("Style"),
            integer("ButtonWidth"),    integer("StatusWidth"),
            integer("SeparatorWidth"), integer("TimerInterval"),
            integer("NameDisplay"),    integer("MyNameDisplay")};
}

std::vector<FieldDef> statiFields() {
    return {autoNumber("ID"), text("Bezeichnung"), text("Farbe"), text("Symbol"),
            boolean("QuickLaunch"), text("Farbebis"), boolean("MDays"),
            // A column of the status list painted with the status colours; it holds nothing.
            calculated("FarbAnzeige", FieldType::Integer, 0,
                       [](const Dataset&, std::size_t) { return jet::Value{jet::Null{}}; })};
}

std::vector<FieldDef> maAnzeigeFields() {
    return {autoNumber("ID"), integer("MAID"), integer("AnzeigeMAID"), integer("OrderID"),
            integer("GRPID")};
}

// The calculated fields find their sources by name, ErstellerBezFullname through two lookups that
// start from ErstellerID. Renaming one of these fields means changing the functions below too.
std::vector<FieldDef> nachrichtenFields(const Dataset& employees) {
    return {
        autoNumber("ID"),
        integer("MAID"),
        storedField(QStringLiteral("Nachricht"), FieldType::Memo),
        dateTime("gelesen"),
        integer("ErstellerID"),
        dateTime("Erstellungsdatum"),
        lookupField("ErstellerBezNachname", employees, "Nachname"),
        lookupField("ErstellerBezVorname", employees, "Vorname"),
        calculated("ErstellerBezFullname", FieldType::Text, 255,
                   [](const Dataset& dataset, std::size_t row) -> jet::Value {
                       const std::u16string last =
                           textOf(dataset, row, QStringLiteral("ErstellerBezNachname"));
                       const std::u16string first =
                           textOf(dataset, row, QStringLiteral("ErstellerBezVorname"));
                       // "Muster" and "Eva" give "Muster, Eva"; without a first name the last name
                       // stands alone. When the sender is not found, both lookups are null and the
                       // text is empty.
                       return first.empty() ? last : last + u", " + first;
                   }),
        calculated("Datumgrid", FieldType::Text, 50,
                   [](const Dataset& dataset, std::size_t row) -> jet::Value {
                       // Created on each call, so the text follows the application's default
                       // locale at the moment of reading.
                       const QLocale locale;
                       return locale
                           .toString(createdAt(dataset, row).date(), shortDateFormat(locale))
                           .toStdU16String();
                   }),
        calculated("ZeitGrid", FieldType::Text, 50,
                   [](const Dataset& dataset, std::size_t row) -> jet::Value {
                       const QLocale locale;
                       return locale
                           .toString(createdAt(dataset, row).time(), longTimeFormat(locale))
                           .toStdU16String();
                   }),
    };
}

// Members are initialised in the order the class declares them, whatever the order here. con1 must
// stay declared before the datasets, qry_MAAbfrage before qry_Nachrichten, whose fields refer to
// it, and each dataset before its DataSource.
DataModule::DataModule(const QString& databaseFolder, QObject* parent)
    : QObject(parent), con1(new Connection(this)),
      qry_MAAbfrage(new QueryDataset(*con1, QStringLiteral("qry_MAAbfrage"), mitarbeiterFields(),
                                     QStringLiteral("Select * From Mitarbeiter"), this)),
      tbl_Stati(new TableDataset(*con1, QStringLiteral("tbl_Stati"), statiFields(),
                                 QStringLiteral("Stati"), this)),
      qry_MAListe(new QueryDataset(*con1, QStringLiteral("qry_MAListe"), maAnzeigeFields(),
                                   QStringLiteral("Select * From MAAnzeige"), this)),
      qry_Nachrichten(new QueryDataset(*con1, QStringLiteral("qry_Nachrichten"),
                                       nachrichtenFields(*qry_MAAbfrage),
                                       QStringLiteral("Select * From Nachrichten"), this)),
      ds_MAAbfrage(new DataSource(*qry_MAAbfrage, this)),
      ds_stati(new DataSource(*tbl_Stati, this)), ds_MAListe(new DataSource(*qry_MAListe, this)),
      ds_Nachrichten(new DataSource(*qry_Nachrichten, this)), databaseFolder_(databaseFolder) {
    setObjectName(QStringLiteral("DM"));
    // The datasets take their object names from their constructor argument; these objects are
    // given theirs here.
    con1->setObjectName(QStringLiteral("con1"));
    ds_MAAbfrage->setObjectName(QStringLiteral("ds_MAAbfrage"));
    ds_stati->setObjectName(QStringLiteral("ds_stati"));
    ds_MAListe->setObjectName(QStringLiteral("ds_MAListe"));
    ds_Nachrichten->setObjectName(QStringLiteral("ds_Nachrichten"));
}

DataModule::~DataModule() = default;

// Connection::open() leaves an open connection as it is, so without the close() a folder changed
// by setDatabaseFolder() would not take effect. A failing open() throws and leaves the old
// connection closed.
void DataModule::openConnection() {
    con1->close();
    con1->setConnectionString(Connection::connectionStringFor(databaseFolder_));
    con1->open();
}

// The query comes back closed and belongs to the caller. If a parent is given as well, the pointer
// must be destroyed or released before the parent, which deletes its children. It bears the name
// of the shared query, so its error messages read the same.
std::unique_ptr<QueryDataset> DataModule::createEmployeeQuery(const QString& sql, QObject* parent) {
    return std::make_unique<QueryDataset>(*con1, QStringLiteral("qry_MAAbfrage"),
                                          mitarbeiterFields(), sql, parent);
}

} // namespace tavorin::db
