#pragma once
// Compares what three readers see in a Jet file: our engine (through the tool tavorin-db),
// the npm package mdb-reader (through dump.mjs) and Debian's mdbtools (mdb-tables, mdb-json).
// Each reader runs as one process per file, or per table where the tool takes one table; the
// processes of one comparison run side by side.

#include "json_line.h"

#include <QString>

#include <string>
#include <vector>

namespace tavorin::oracle {

// Why the oracles cannot run here ("" when they can): node with the installed mdb-reader
// package (npm ci in tests/oracle), mdb-tables and mdb-json on the PATH.
std::string missingOracles();

// True when the environment variable CI is "true": missing fixtures and oracles then fail.
bool runningInCi();

// True on CI, except in a Windows build, which cannot start the Linux oracles (its files meet
// them in the cross-system test on Linux).
bool oraclesRequired();

// One table as a reader returned it, each row a JSON object in the export form of
// `tavorin-db export` (the adapters convert the oracles' own forms).
struct ReaderTable {
    std::string name;
    std::vector<std::string> columnNames; // mdb-reader only: in column order
    std::vector<std::string> columnTypes; // mdb-reader only: its type names ("long", "text", ...)
    std::vector<Json> rows;               // in the reader's order
};

struct Reading {
    std::string reader;              // "tavorin-db", "mdb-reader" or "mdbtools"
    std::vector<std::string> tables; // user tables as the reader lists them
    std::vector<ReaderTable> data;   // the tables asked for, or all listed ones
    std::vector<std::string> failures;
    bool nullsOmitted = false; // mdb-json leaves out the keys of null values

    const ReaderTable* table(const std::string& name) const;
};

// Each reads the named tables (all user tables when `tables` is empty).
Reading readWithTavorinDb(const QString& mdbPath, const QString& tavorinDbPath,
                          const std::vector<std::string>& tables = {});
Reading readWithMdbReader(const QString& mdbPath, const std::vector<std::string>& tables = {});
// mdb-json prints no types; `schema` (a reading of mdb-reader) gives them to the adapter.
Reading readWithMdbtools(const QString& mdbPath, const Reading& schema,
                         const std::vector<std::string>& tables = {});

// The disagreements between our engine and each oracle on every user table of the file; empty
// when all agree. Table lists are compared as sets, rows of a table as multisets (readers
// disagree on where a moved row comes in storage order). Values are compared after allowing
// for each oracle's known quirks, and for nothing else. With `tables`, the rows of those tables
// (system tables too) are compared instead of those of every user table.
std::vector<std::string> compareWithOracles(const QString& mdbPath, const QString& tavorinDbPath,
                                            const std::vector<std::string>& tables = {});

// The same comparison between the two oracles (mdb-reader as the reference): proves the adapters
// and the quirk list without our engine.
std::vector<std::string> compareOracles(const QString& mdbPath,
                                        const std::vector<std::string>& tables = {});

} // namespace tavorin::oracle

// Skips the current test when an oracle is missing, or fails it on CI. Needs <gtest/gtest.h>.
#define TAVORIN_REQUIRE_ORACLES()                                                                  \
    do {                                                                                           \
        const std::string tavorinOracleWhy = ::tavorin::oracle::missingOracles();                  \
        if (!tavorinOracleWhy.empty()) {                                                           \
            if (::tavorin::oracle::oraclesRequired()) {                                            \
                FAIL() << "oracle missing on CI: " << tavorinOracleWhy;                            \
            }                                                                                      \
            GTEST_SKIP() << "oracle tests skipped: " << tavorinOracleWhy;                          \
        }                                                                                          \
    } while (false)
