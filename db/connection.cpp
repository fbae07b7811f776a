#include "db/connection.h"

#include "db/database_error.h"
#include "db/messages.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace tavorin::db {
namespace {

const QString kProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");

bool needsQuoting(const QString& value) {
    return value.contains(u';') || value.startsWith(u'"') || value.startsWith(u'\'') ||
           value != value.trimmed();
}

// A value as a connection string holds it: quoted when it would otherwise end early or lose
// blanks, with the quote character doubled inside.
QString quoteValue(const QString& value) {
    if (!needsQuoting(value))
        return value;
    const QChar quote = value.contains(u'"') && !value.contains(u'\'') ? u'\'' : u'"';
    QString doubled = value;
    doubled.replace(quote, QString(2, quote));
    return quote + doubled + quote;
}

struct Setting {
    QString key;
    QString value;
};

std::vector<Setting> parseSettings(const QString& text) {
    std::vector<Setting> settings;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype equals = text.indexOf(u'=', i);
        const qsizetype semicolon = text.indexOf(u';', i);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // A part without "=" carries nothing; skip it.
            i = semicolon < 0 ? n : semicolon + 1;
            continue;
        }
        Setting setting;
        setting.key = text.mid(i, equals - i).trimmed();
        qsizetype j = equals + 1;
        while (j < n && text[j] == u' ')
            ++j;
        if (j < n && (text[j] == u'"' || text[j] == u'\'')) {
            const QChar quote = text[j];
            ++j;
            while (j < n) {
                if (text[j] == quote) {
                    if (j + 1 < n && text[j + 1] == quote) {
                        setting.value += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                setting.value += text[j++];
            }
            const qsizetype end = text.indexOf(u';', j);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype end = text.indexOf(u';', j);
            setting.value = text.mid(j, end < 0 ? -1 : end - j).trimmed();
            i = end < 0 ? n : end + 1;
        }
        settings.push_back(std::move(setting));
    }
    return settings;
}

QString settingOf(const QString& connectionString, const QString& key) {
    QString found;
    for (const auto& setting : parseSettings(connectionString))
        if (setting.key.compare(key, Qt::CaseInsensitive) == 0)
            found = setting.value; // the last one counts, as with OLE DB
    return found;
}

QString openFailure(const QString& path, const jet::Status& status) {
    switch (status.kind()) {
    case jet::Status::Kind::NotFound:
        return messages::withDetail(messages::databaseNotFound(path), status);
    case jet::Status::Kind::Locked:
        return messages::withDetail(messages::databaseLocked(path), status);
    case jet::Status::Kind::Corrupt:
    case jet::Status::Kind::Unsupported:
        return messages::withDetail(messages::notAJetDatabase(path), status);
    default:
        return messages::withDetail(messages::databaseUnreadable(path), status);
    }
}

// The URI as messages may show it: without a password, should one have been written into it.
QString shownLocation(const QString& uri) {
    QUrl url(uri);
    if (!url.isValid())
        return QStringLiteral("postgresql://…");
    url.setPassword(QString());
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(query);
    return url.toString();
}

} // namespace

Connection::Connection(QObject* parent) : QObject(parent) {}
Connection::~Connection() = default;

QString Connection::connectionStringFor(const QString& databaseFolder) {
    if (store::isServerLocation(databaseFolder.toStdString()))
        return databaseFolder;
    return QStringLiteral("Provider=") + kProvider + QStringLiteral(";Data Source=") +
           quoteValue(databaseFolder + QStringLiteral("Tavdata.mdb")) +
           QStringLiteral(";Persist Security Info=False");
}

QString Connection::dataSourceOf(const QString& connectionString) {
    return settingOf(connectionString, QStringLiteral("Data Source"));
}

void Connection::open() {
    if (store_)
        return;
    if (store::isServerLocation(connectionString_.toStdString())) {
#ifndef TAVORIN_WITH_POSTGRESQL
        throw DatabaseError(messages::noServerInThisBuild(shownLocation(connectionString_)),
                            jet::Status::Kind::Unsupported);
#endif
        auto opened = store::open(connectionString_.toStdString());
        if (!opened)
            throw DatabaseError(
                messages::withDetail(messages::serverUnreachable(shownLocation(connectionString_)),
                                     opened.status()),
                opened.status().kind());
        store_ = std::move(opened).value();
        listenForChanges();
        emit connectedChanged(true);
        return;
    }
    const QString provider = settingOf(connectionString_, QStringLiteral("Provider"));
    if (!provider.isEmpty() && provider.compare(kProvider, Qt::CaseInsensitive) != 0)
        throw DatabaseError(messages::unsupportedProvider(provider),
                            jet::Status::Kind::Unsupported);
    const QString path = dataSourceOf(connectionString_);
    if (path.isEmpty())
        throw DatabaseError(messages::connectionStringWithoutDataSource(),
                            jet::Status::Kind::NotFound);

    auto opened = jet::Database::open(path.toStdString(), jet::OpenMode::ReadWrite);
    if (!opened)
        throw DatabaseError(openFailure(path, opened.status()), opened.status().kind());
    std::unique_ptr<jet::Database> database = std::move(opened).value();
    // Taking the shared lock once proves now, not at the first statement, that no other program
    // keeps the file locked.
    jet::Status readable = database->read([] { return jet::Status::ok(); }, lockTimeout_);
    if (!readable)
        throw DatabaseError(openFailure(path, readable), readable.kind());
    store_ = store::jetStore(std::move(database));
    emit connectedChanged(true);
}

void Connection::listenForChanges() {
    const int socket = store_->changeNoticeSocket();
    // A connection made anew (after the server or the network went away) has another socket.
    if (changeNotices_ && changeNotices_->socket() == socket)
        return;
    delete changeNotices_;
    changeNotices_ = nullptr;
    if (socket < 0)
        return;
    changeNotices_ = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    connect(changeNotices_, &QSocketNotifier::activated, this, [this] {
        if (store_ && store_->takeChanges())
            emit changedElsewhere();
    });
    // A notice that arrives while a statement runs is read off the socket with the statement's
    // answer and waits in the store, where the socket's readiness no longer shows it: looked for
    // whenever the event loop is about to wait. The signal goes through the event queue, which
    // wakes the loop, so that what it starts is not left waiting for the next event.
    disconnect(waitingNotices_);
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        waitingNotices_ =
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                if (store_ && store_->takeWaitingChanges())
                    QMetaObject::invokeMethod(
                        this, [this] { emit changedElsewhere(); }, Qt::QueuedConnection);
            });
}

void Connection::close() {
    if (!store_)
        return;
    delete changeNotices_;
    changeNotices_ = nullptr;
    disconnect(waitingNotices_);
    store_.reset();
    emit connectedChanged(false);
}

std::uint64_t Connection::contentVersion() {
    auto version = store().contentVersion(lockTimeout_);
    listenForChanges();
    if (!version) {
        const QString lead = onServer()
                                 ? messages::serverUnreachable(shownLocation(connectionString_))
                                 : messages::databaseUnreadable(dataSourceOf(connectionString_));
        throw DatabaseError(messages::withDetail(lead, version.status()), version.status().kind());
    }
    return *version;
}

store::Store& Connection::store() {
    if (!store_)
        throw DatabaseError(messages::notConnected(), jet::Status::Kind::NotFound);
    return *store_;
}

jet::Database& Connection::database() {
    jet::Database* database = store().jetDatabase();
    if (!database)
        throw DatabaseError(messages::onlyForFiles(), jet::Status::Kind::Unsupported);
    return *database;
}

} // namespace tavorin::db
