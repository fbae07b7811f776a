#pragma once

#include "db/jet/status.h"

#include <QString>

// Every text that the database layer shows the user, in one place.
namespace tavorin::db::messages {

QString emptyDataset(); // "Operation bei leerer Datenmenge nicht ausführbar"
QString closedDataset(const QString& dataset);
QString notEditing(const QString& dataset);
QString fieldNotFound(const QString& dataset, const QString& field);
QString columnMissing(const QString& dataset, const QString& table, const QString& column);
QString columnTypeMismatch(const QString& dataset, const QString& column, const QString& expected,
                           const QString& actual);
QString fieldReadOnly(const QString& field);
QString valueDoesNotFit(const QString& field, const QString& expectedType);
QString textTooLong(const QString& field, int maxCharacters);
QString cannotRead(const QString& field, const QString& asType);
QString rowDeletedMeanwhile(const QString& table, qint64 id);
QString rowNotUnique(const QString& table, qint64 id);
QString rowHasNoId(const QString& table);
QString statementReturnsNoRows();
QString statementReturnsRows();
QString statementFailed(const QString& statement);
QString postFailed(const QString& table);
QString deleteFailed(const QString& table);
QString openFailed(const QString& dataset);

QString notConnected();
QString connectionStringWithoutDataSource();
QString unsupportedProvider(const QString& provider);
QString databaseNotFound(const QString& path);
QString databaseLocked(const QString& path);
QString notAJetDatabase(const QString& path);
QString databaseUnreadable(const QString& path);
QString serverUnreachable(const QString& uri);
QString noServerInThisBuild(const QString& uri);
QString onlyForFiles();

// A German lead text followed by the engine's detail, which names file, table, page or column.
// A file that a Jet program holds open gets its own text instead (open_elsewhere.h).
QString withDetail(const QString& lead, const jet::Status& status);

} // namespace tavorin::db::messages
