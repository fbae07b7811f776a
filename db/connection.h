#pragma once

#include "db/jet/database.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

namespace tavorin::db {

// The connection `con1`: one handle on the shared database file, opened read-write and shared
// with every other program (the engine holds no lock between operations).
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + "Tavdata.mdb;Persist Security
    // Info=False"; `folder` ends with a path separator.
    static QString connectionStringFor(const QString& databaseFolder);
    // The file a connection string names (its Data Source), or empty when it names none.
    static QString dataSourceOf(const QString& connectionString);

    QString connectionString() const { return connectionString_; }
    // Takes effect at the next open().
    void setConnectionString(const QString& text) { connectionString_ = text; }

    // Opens the file named by the connection string; an open connection stays as it is.
    // Throws DatabaseError when the file is missing, locked, not a Jet 4 database or unreadable.
    void open();
    void close();
    bool connected() const { return database_ != nullptr; }

    // The open database; throws DatabaseError when the connection is closed.
    jet::Database& database();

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

private:
    QString connectionString_;
    std::unique_ptr<jet::Database> database_;
    std::chrono::milliseconds lockTimeout_ = jet::kDefaultLockTimeout;
    std::uint64_t selectsRun_ = 0;
};

} // namespace tavorin::db
