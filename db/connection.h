#pragma once

#include "db/jet/database.h"
#include "db/store/store.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace tavorin::db {

// The connection `con1`: one handle on the office's store. That is the shared database file,
// opened read-write and shared with every other program (the engine holds no lock between
// operations), or a PostgreSQL database for an office that has outgrown one file.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + "Tavdata.mdb;Persist Security
    // Info=False"; `folder` ends with a path separator. A PostgreSQL connection URI is its own
    // connection string.
    static QString connectionStringFor(const QString& databaseFolder);
    // The file a connection string names (its Data Source), or empty when it names none.
    static QString dataSourceOf(const QString& connectionString);

    QString connectionString() const { return connectionString_; }
    // Takes effect at the next open().
    void setConnectionString(const QString& text) { connectionString_ = text; }

    // Opens the file named by the connection string, or connects to the PostgreSQL database its
    // URI names; an open connection stays as it is. Throws DatabaseError when the file is missing,
    // locked, not a Jet 4 database or unreadable, or the server cannot be reached.
    void open();
    void close();
    bool connected() const { return store_ != nullptr; }

    // The open store; throws DatabaseError when the connection is closed.
    store::Store& store();
    // The engine beneath a file store, for work that only a file has (its structure check);
    // throws DatabaseError when the connection is closed or is not a file.
    jet::Database& database();
    bool onServer() const { return store_ && store_->kind() == store::Kind::PostgreSql; }

    // A number that stays the same exactly while the file holds what it held when the number was
    // last taken: it changes when another program commits or this connection writes. Takes the
    // read lock for the look; while nothing changed that costs a few file-system calls and reads
    // no page. Throws DatabaseError when the file cannot be read.
    std::uint64_t contentVersion();

    // How long reads and writes wait for another program's lock.
    std::chrono::milliseconds lockTimeout() const { return lockTimeout_; }
    void setLockTimeout(std::chrono::milliseconds timeout) { lockTimeout_ = timeout; }

    // How many datasets have been opened on this connection: each open is one Select.
    std::uint64_t selectsRun() const { return selectsRun_; }
    void countSelect() { ++selectsRun_; }

signals:
    void connectedChanged(bool connected);
    // Another program changed the store (PostgreSQL only): what is shown may be out of date.
    void changedElsewhere();

private:
    void listenForChanges();

    QString connectionString_;
    std::unique_ptr<store::Store> store_;
    QSocketNotifier* changeNotices_ = nullptr;
    QMetaObject::Connection waitingNotices_;
    std::chrono::milliseconds lockTimeout_ = jet::kDefaultLockTimeout;
    std::uint64_t selectsRun_ = 0;
};

} // namespace tavorin::db
