#pragma once

#include "db/connection.h"
#include "db/data_source.h"
#include "db/dataset.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace tavorin::db {

// The columns each dataset of the data module declares, in the tables' order.
std::vector<FieldDef> mitarbeiterFields();
std::vector<FieldDef> statiFields(); // with the calculated FarbAnzeige
std::vector<FieldDef> maAnzeigeFields();
// With the sender's names looked up in `employees` and the date and time texts.
std::vector<FieldDef> nachrichtenFields(const Dataset& employees);

// The data module: the connection and the datasets that every window shares. The program
// creates exactly one and hands it round in its AppContext; tests make their own. No dataset is
// open at start.
class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(const QString& databaseFolder = {}, QObject* parent = nullptr);
    ~DataModule() override;

    // The folder that holds Tavdata.mdb, ending with a path separator.
    const QString& databaseFolder() const { return databaseFolder_; }
    void setDatabaseFolder(const QString& folder) { databaseFolder_ = folder; }

    // Closes `con1`, gives it the connection string of the database folder and opens it.
    void openConnection();

    // An employee query of the caller's own, on `con1`, for work that must leave the rows,
    // current row and pending edit of `qry_MAAbfrage` alone (the board refresh).
    std::unique_ptr<QueryDataset> createEmployeeQuery(const QString& sql,
                                                      QObject* parent = nullptr);

    Connection* const con1;
    QueryDataset* const qry_MAAbfrage;
    TableDataset* const tbl_Stati;
    QueryDataset* const qry_MAListe;
    QueryDataset* const qry_Nachrichten;
    DataSource* const ds_MAAbfrage;
    DataSource* const ds_stati;
    DataSource* const ds_MAListe;
    DataSource* const ds_Nachrichten;

private:
    QString databaseFolder_;
};

} // namespace tavorin::db
