#pragma once

#include "db/jet/file.h"
#include "db/jet/pager.h"
#include "db/jet/table_def.h"
#include "db/jet/table_reader.h"
#include "db/jet/table_writer.h"
#include "db/jet/transaction.h"

#include <functional>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace jet {

// One object of the catalog (a row of MSysObjects).
struct CatalogEntry {
    std::u16string name;
    std::int32_t id = 0;
    std::int32_t parentId = 0;
    std::int32_t type = 0;
    std::uint32_t flags = 0;

    bool isTable() const { return (type & 0x7F) == format::kObjectTypeTable; }
    bool isSystem() const { return (flags & format::kObjectFlagsSystem) != 0; }
    bool isUserTable() const { return isTable() && !isSystem(); }
    std::uint32_t tablePage() const { return static_cast<std::uint32_t>(id) & 0x00FFFFFF; }
};

// What a write sees: the transaction and working copies of the definitions of the tables it
// touches, kept in step by the table writers.
class WriteContext {
public:
    WriteContext(Transaction& txn, class Database& db) : txn_(txn), db_(db) {}
    Transaction& transaction() { return txn_; }
    Result<TableDef*> table(std::u16string_view name);

private:
    Transaction& txn_;
    class Database& db_;
    std::map<std::uint32_t, std::unique_ptr<TableDef>> tables_;
};

// The rows of `def` whose column `column` holds the integer `key`: through an index whose only
// column it is, else by reading the whole table.
Result<std::vector<format::RowPointer>> findRowsByInteger(PageSource& pages, const TableDef& def,
                                                          const Column& column, std::int64_t key);
// The same for several keys at once (an "in" list): one index walk shares the pages it decodes,
// one scan serves every key; rows come in storage order, each once.
Result<std::vector<format::RowPointer>> findRowsByIntegers(PageSource& pages, const TableDef& def,
                                                           const Column& column,
                                                           const std::vector<std::int64_t>& keys);

// An open Jet 4 database file.
class Database {
public:
    static Result<std::unique_ptr<Database>> open(const std::string& path,
                                                  OpenMode mode = OpenMode::ReadOnly);
    static Result<std::unique_ptr<Database>> open(std::unique_ptr<FileDevice> file);

    Pager& pager() { return *pager_; }
    const std::string& fileName() const { return pager_->fileName(); }

    // Every object of the catalog, in storage order.
    Result<std::vector<CatalogEntry>> catalog();
    // Names of the user tables, in catalog order.
    Result<std::vector<std::u16string>> userTables();
    // The definition of a table (user or system), found by name ignoring letter case.
    Result<std::shared_ptr<const TableDef>> table(std::u16string_view name);
    Result<std::shared_ptr<const TableDef>> table(const std::string& utf8Name) {
        return table(fromUtf8(utf8Name));
    }

    // Forgets everything read so far; the next access reads the file anew.
    Status refresh();

    // Runs `body` inside one write transaction and commits it; any error rolls everything back,
    // so the file holds either all of the change or none of it.
    Status write(const std::function<Status(WriteContext&)>& body,
                 std::chrono::milliseconds lockTimeout = kDefaultLockTimeout);

    // Runs `body` under the shared lock, on what the file holds now.
    Status read(const std::function<Status()>& body,
                std::chrono::milliseconds lockTimeout = kDefaultLockTimeout);

    // Where the catalog says a table's definition starts (user tables before system objects).
    Result<const CatalogEntry*> findTable(std::u16string_view name);

private:
    explicit Database(std::unique_ptr<Pager> pager) : pager_(std::move(pager)) {}
    Status loadCatalog();

    std::unique_ptr<Pager> pager_;
    std::shared_ptr<const TableDef> catalogDef_;
    std::vector<CatalogEntry> catalog_;
    bool catalogLoaded_ = false;
    std::uint64_t catalogGeneration_ = 0; // the pager's generation the catalog was read in
    std::map<std::uint32_t, std::shared_ptr<const TableDef>> tables_;
};

} // namespace jet
