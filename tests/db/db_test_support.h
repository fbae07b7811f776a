#pragma once

// Temporary copies of the reference database for the database layer's tests.

#include "db/data_module.h"
#include "db/database_error.h"
#include "db/jet/create.h"
#include "tests/support/fixtures.h"
#include "tests/support/reference_office.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace dbtest {

inline const char kReference[] = "tavdata-reference/Tavdata.mdb";

// A folder of its own holding Tavdata.mdb; removed with the object.
class DatabaseFolder {
public:
    DatabaseFolder() { EXPECT_TRUE(dir_.isValid()); }
    // The folder as DBPath holds it: with a trailing separator.
    QString folder() const { return QDir(dir_.path()).absolutePath() + u'/'; }
    std::string file() const { return (folder() + QStringLiteral("Tavdata.mdb")).toStdString(); }
    void copyFrom(const std::string& source) {
        std::filesystem::copy_file(source, file());
        std::filesystem::permissions(
            file(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::perm_options::add);
    }
    std::vector<std::uint8_t> bytes() const { return testsupport::readAll(file()); }

private:
    QTemporaryDir dir_;
};

// A German workstation, as the office's are; the formats of dates follow it.
class GermanLocale {
public:
    GermanLocale() : saved_(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~GermanLocale() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

// The text of the DatabaseError that `body` throws, or "<no error>".
template <typename Body> QString errorOf(Body&& body) {
    try {
        body();
    } catch (const tavorin::db::DatabaseError& error) {
        return error.text();
    }
    return QStringLiteral("<no error>");
}

// The IDs of the rows of an open dataset, in its order; leaves it on its last row.
inline std::vector<int> idsOf(tavorin::db::Dataset& dataset) {
    std::vector<int> ids;
    for (dataset.first(); !dataset.eof(); dataset.next())
        ids.push_back(dataset.fieldByName(QStringLiteral("ID")).asInteger());
    return ids;
}

} // namespace dbtest

// Makes the reference office in `folder` with our own writer (see
// tests/support/reference_office.h); the tests need an office, not a file Access made.
#define COPY_REFERENCE(folder) ASSERT_TRUE(::testsupport::createReferenceOffice((folder).file()))
