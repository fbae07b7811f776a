#pragma once

// Office files for the program's tests: a temporary copy of the reference database (every
// password "abc") or a fresh demo office (every password "demo"), and small edits of their rows.

#include "auth/password_hash.h"
#include "db/data_module.h"
#include "tests/support/reference_office.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace apptest {

// Every sign-in on a file with Kennwoerter hashes a password: with few rounds, so that the
// windows' tests stay quick. The stored method still names the count.
inline const tavorin::ScopedPasswordIterationsForTesting fastPasswordHashes{64};

// The reference database; empty when the shared fixtures are missing.
inline QString referenceDatabase() {
    const QString path =
        QStringLiteral(TAVORIN_SHARED_DIR "/fixtures/tavdata-reference/Tavdata.mdb");
    return QFile::exists(path) ? path : QString();
}

inline bool fixturesRequired() {
    const char* ci = std::getenv("CI");
    return ci && QByteArray(ci) == "true";
}

// A folder of its own for Tavdata.mdb, removed with the object.
class OfficeFolder {
public:
    // The folder as DBPath holds it: with a trailing separator.
    QString folder() const { return QDir(dir_.path()).absolutePath() + u'/'; }
    // A folder chosen in the file dialog, as the program keeps it: with the system's separators.
    QString chosenFolder() const { return QDir::toNativeSeparators(folder()); }
    QString file() const { return folder() + QStringLiteral("Tavdata.mdb"); }

    // The reference office, made with our own writer (see tests/support/reference_office.h).
    bool copyReference() { return testsupport::createReferenceOffice(file().toStdString()); }

    // Sets columns of one row of a table through a data module of its own.
    void setColumns(const QString& table, int id,
                    const std::vector<std::pair<QString, QVariant>>& values) const {
        tavorin::db::DataModule dm(folder());
        dm.openConnection();
        tavorin::db::QueryDataset& query = table == u"Stati" ? *statiQuery(dm) : *dm.qry_MAAbfrage;
        query.setSql(QStringLiteral("Select * From %1 where ID=%2").arg(table).arg(id));
        query.open();
        query.first();
        query.edit();
        for (const auto& [column, value] : values)
            query.fieldByName(column).setValue(value);
        query.post();
        query.close();
    }

    // Appends status types named "Status 1", "Status 2", ... with their own colours.
    void addStatusTypes(int count) const {
        tavorin::db::DataModule dm(folder());
        dm.openConnection();
        tavorin::db::TableDataset& stati = *dm.tbl_Stati;
        stati.open();
        for (int i = 1; i <= count; ++i) {
            stati.append();
            stati.fieldByName(QStringLiteral("Bezeichnung"))
                .setValue(QStringLiteral("Status %1").arg(i));
            stati.fieldByName(QStringLiteral("Farbe")).setValue(QStringLiteral("clYellow"));
            stati.fieldByName(QStringLiteral("Farbebis")).setValue(QStringLiteral("clOlive"));
            stati.fieldByName(QStringLiteral("QuickLaunch")).setValue(true);
            stati.post();
        }
    }

    void removeAllStatusTypes() const {
        tavorin::db::DataModule dm(folder());
        dm.openConnection();
        tavorin::db::TableDataset& stati = *dm.tbl_Stati;
        stati.open();
        stati.first();
        while (stati.recordCount() > 0)
            stati.deleteRecord();
    }

private:
    // The data module has no query on Stati; a test makes its own.
    static tavorin::db::QueryDataset* statiQuery(tavorin::db::DataModule& dm) {
        auto* query = new tavorin::db::QueryDataset(*dm.con1, QStringLiteral("qry_Stati"),
                                                    tavorin::db::statiFields(),
                                                    QStringLiteral("Select * From Stati"), &dm);
        return query;
    }

    QTemporaryDir dir_;
};

} // namespace apptest
