#pragma once

// A demo office in a folder of its own, opened by a data module, with the context the
// administration dialogs borrow. Nothing is written outside the temporary folder.

#include "auth/password_hash.h"
#include "core/app_context.h"
#include "core/runtime_state.h"
#include "db/data_module.h"
#include "tools/tavorin-db/office_file.h"
#include "ui/task_dialog.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace admintest {

// Every sign-in on a file with Kennwoerter hashes a password: with few rounds, so that the
// windows' tests stay quick. The stored method still names the count.
inline const tavorin::ScopedPasswordIterationsForTesting fastPasswordHashes{64};

class Office {
public:
    Office() {
        QDir(dir_.path()).mkpath(QStringLiteral("."));
        const QString file = folder() + QStringLiteral("Tavdata.mdb");
        auto accounts = tool::createDemoOffice(file.toStdString(), tool::localNow());
        created_ = accounts.isOk();
        dm_ = std::make_unique<tavorin::db::DataModule>(folder());
        dm_->openConnection();
        context.dataModule = dm_.get();
        context.state = &state;
    }

    bool created() const { return created_; }
    QString folder() const { return QDir(dir_.path()).absolutePath() + u'/'; }
    tavorin::db::DataModule& dm() { return *dm_; }

    // Rows of a Select, read through a query of its own so that the shared datasets stay as the
    // dialogs left them.
    int count(const QString& sql) {
        auto query = dm_->createEmployeeQuery(sql);
        query->open();
        return query->recordCount();
    }
    int watchRows(const QString& condition) {
        tavorin::db::QueryDataset query(
            *dm_->con1, QStringLiteral("probe"), tavorin::db::maAnzeigeFields(),
            QStringLiteral("Select * From MAAnzeige where ") + condition);
        query.open();
        return query.recordCount();
    }
    int messages() {
        tavorin::db::QueryDataset query(*dm_->con1, QStringLiteral("probe"),
                                        tavorin::db::nachrichtenFields(*dm_->qry_MAAbfrage),
                                        QStringLiteral("Select * From Nachrichten"));
        query.open();
        return query.recordCount();
    }

    tavorin::RuntimeState state;
    tavorin::AppContext context;

private:
    QTemporaryDir dir_;
    std::unique_ptr<tavorin::db::DataModule> dm_;
    bool created_ = false;
};

// Moves a dataset to the row whose ID is `id`; false when there is none.
inline bool moveToId(tavorin::db::Dataset& dataset, int id) {
    for (dataset.first(); !dataset.eof(); dataset.next())
        if (dataset.fieldByName(QStringLiteral("ID")).asInteger() == id)
            return true;
    return false;
}

// Answers the task dialogs by themselves and forgets what earlier tests were shown.
inline void answerDialogsAutomatically() {
    ui::TaskDialog::setTestMode(true);
    ui::TaskDialog::resetForTesting();
}

} // namespace admintest
