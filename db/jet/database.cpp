/*
 * Opens a Jet database, keeps its catalog and table definitions in memory, and runs callers' code
 * under a shared lock or inside a write transaction. A table name leads through findTable() to a
 * catalog entry, from there to the page of the definition, and then to a TableDef cached under
 * that page number. read() and write() first compare the generation the catalog was read in with
 * the pager's, and reload when they differ. A write works on definitions of its own, held by
 * WriteContext, and empties the shared caches when it ends. The free functions at the end find
 * rows by integer value.
 */
#include "db/jet/database.h"

#include "db/jet/index_key.h"
#include "db/jet/index_reader.h"

#include "db/jet/transaction.h"
#include <set>

namespace jet {

using namespace format;

Result<std::unique_ptr<Database>> Database::open(const std::string& path, OpenMode mode) {
    JET_ASSIGN(auto file, openDiskFile(path, mode));
    return open(std::move(file));
}

Result<std::unique_ptr<Database>> Database::open(std::unique_ptr<FileDevice> file) {
    // Before the header is checked: a crashed writer may have left half a page at the end.
    JET_TRY(recoverJournal(*file));
    JET_ASSIGN(auto pager, Pager::open(std::move(file)));
    std::unique_ptr<Database> db(new Database(std::move(pager)));
    // The catalog proves that the file is usable; reading it now puts any damage up front. It is
    // read under the shared lock, so that no other program's write is seen half done.
    JET_ASSIGN(auto lock, ReadLock::acquire(*db->pager_));
    // A catalog that cannot be read fails the whole open, so a caller never gets a Database
    // without one.
    JET_TRY(db->loadCatalog());
    return db;
}

// Collects everything in local variables and stores it in the members only after the last row, so
// a failure halfway leaves the former cache as it was. It does not touch tables_; read(), write()
// and refresh() empty that map before they call it.
Status Database::loadCatalog() {
    JET_ASSIGN(TableDef def, readTableDef(*pager_, kCatalogPage, u"MSysObjects"));
    auto shared = std::make_shared<const TableDef>(std::move(def));
    // These pointers lead into the column list of `shared`, and the loop below tells columns apart
    // by comparing addresses. The definition must therefore not be copied or changed while rows
    // are read.
    const Column* id = shared->column(u"Id");
    const Column* name = shared->column(u"Name");
    const Column* type = shared->column(u"Type");
    const Column* flags = shared->column(u"Flags");
    const Column* parent = shared->column(u"ParentId");
    if (!id || !name || !type || !flags || !parent)
        return Status::corrupt(fileName() + ": the catalog lacks one of its columns");

    std::vector<CatalogEntry> entries;
    TableReader reader(*pager_, *shared);
    JET_TRY(reader.start());
    while (true) {
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            break;
        JET_ASSIGN(auto raw, reader.fields());
        CatalogEntry e;
        for (std::size_t i = 0; i < shared->columns.size(); ++i) {
            const Column& c = shared->columns[i];
            // Only the five columns wanted here are decoded; raw[i] belongs to columns[i], so the
            // index has to run over all columns even though most are skipped.
            if (&c != id && &c != name && &c != type && &c != flags && &c != parent)
                continue;
            JET_ASSIGN(Value v, decodeField(*pager_, c, raw[i], reader.rowContext()));
            if (&c == name) {
                // A field that does not decode to the expected kind leaves the entry's default, an
                // empty name or 0, and the row is still listed.
                if (auto* s = std::get_if<std::u16string>(&v))
                    e.name = *s;
            } else if (auto* n = std::get_if<std::int64_t>(&v)) {
                // The casts keep the low 32 bits. For the flags this turns a negative number back
                // into its bit pattern: -2147483646 becomes 0x80000002.
                if (&c == id)
                    e.id = static_cast<std::int32_t>(*n);
                else if (&c == parent)
                    e.parentId = static_cast<std::int32_t>(*n);
                else if (&c == type)
                    e.type = static_cast<std::int32_t>(*n);
                else
                    e.flags = static_cast<std::uint32_t>(*n);
            }
        }
        entries.push_back(std::move(e));
    }
    catalogDef_ = shared;
    catalog_ = std::move(entries);
    catalogLoaded_ = true;
    catalogGeneration_ = pager_->generation();
    return Status::ok();
}

// Returns a copy, which stays good when the cache is reloaded or emptied later.
Result<std::vector<CatalogEntry>> Database::catalog() {
    if (!catalogLoaded_)
        JET_TRY(loadCatalog());
    return catalog_;
}

Result<std::vector<std::u16string>> Database::userTables() {
    if (!catalogLoaded_)
        JET_TRY(loadCatalog());
    std::vector<std::u16string> names;
    for (const auto& e : catalog_)
        if (e.isUserTable())
            names.push_back(e.name);
    return names;
}

// The result points into catalog_, so it must not be kept across anything that reloads the
// catalog. A system object that matches is only remembered while the search goes on: with a system
// "Orders" in entry 3 and a user table "orders" in entry 9, entry 9 is returned.
Result<const CatalogEntry*> Database::findTable(std::u16string_view name) {
    if (!catalogLoaded_)
        JET_TRY(loadCatalog());
    const CatalogEntry* found = nullptr;
    for (const auto& e : catalog_) {
        if (e.isTable() && equalsIgnoreCase(e.name, name)) {
            found = &e;
            if (!e.isSystem())
                break; // a user table wins over a system object of the same name
        }
    }
    if (!found)
        return Status::notFound(fileName() + ": no table named " + toUtf8(std::u16string(name)));
    return found;
}

Result<std::shared_ptr<const TableDef>> Database::table(std::u16string_view name) {
    JET_ASSIGN(const CatalogEntry* found, findTable(name));
    std::uint32_t page = found->tablePage();
    // The catalog's own definition was already read by loadCatalog() and is not held in tables_.
    if (page == kCatalogPage)
        return catalogDef_;
    auto it = tables_.find(page);
    if (it != tables_.end())
        return it->second;
    JET_ASSIGN(TableDef def, readTableDef(*pager_, page, found->name));
    // Shared ownership lets a caller go on using the definition after a write or refresh has
    // emptied tables_.
    auto shared = std::make_shared<const TableDef>(std::move(def));
    tables_[page] = shared;
    return shared;
}

Status Database::refresh() {
    // The pager comes first, because loadCatalog() reads through it. If the reload then fails,
    // catalogLoaded_ stays false and the next look-up tries again.
    JET_TRY(pager_->refresh());
    catalogLoaded_ = false;
    catalog_.clear();
    catalogDef_.reset();
    tables_.clear();
    return loadCatalog();
}

// The name is looked up in the Database's cached catalog, while the definition is read through the
// transaction. Asking again for the same table gives the same object, so changes made to it
// earlier in the body are seen. The context owns it, and the pointer ends with the body.
Result<TableDef*> WriteContext::table(std::u16string_view name) {
    JET_ASSIGN(const CatalogEntry* found, db_.findTable(name));
    std::uint32_t page = found->tablePage();
    auto it = tables_.find(page);
    if (it != tables_.end())
        return it->second.get();
    // Read through the transaction: the definition as this write has left it so far.
    JET_ASSIGN(TableDef def, readTableDef(txn_, page, found->name));
    auto owned = std::make_unique<TableDef>(std::move(def));
    TableDef* raw = owned.get();
    tables_[page] = std::move(owned);
    return raw;
}

Status Database::write(const std::function<Status(WriteContext&)>& body,
                       std::chrono::milliseconds lockTimeout) {
    JET_ASSIGN(std::unique_ptr<Transaction> txn, Transaction::begin(*pager_, lockTimeout));
    // Other programs may have changed the file since it was last read.
    Status status = Status::ok();
    // Checked only once the transaction has begun. If begin() fails, the function has already
    // returned and the caches are untouched.
    if (!catalogLoaded_ || catalogGeneration_ != pager_->generation()) {
        tables_.clear();
        status = loadCatalog();
    }
    if (status)
        status = [&] {
            // The context lives only inside this lambda, so its working definitions and its
            // reference to the transaction are gone before commit or rollback.
            WriteContext context(*txn, *this);
            return body(context);
        }();
    if (status)
        status = txn->commit();
    else
        txn->rollback();
    // Whatever happened, nothing cached may outlive the write.
    catalogLoaded_ = false;
    // catalog_ keeps its old entries, but with catalogLoaded_ false every look-up reloads before
    // it uses them.
    tables_.clear();
    catalogDef_.reset();
    return status;
}

Status Database::read(const std::function<Status()>& body, std::chrono::milliseconds lockTimeout) {
    // The lock is a local variable, so it is held until the body has returned.
    JET_ASSIGN(std::unique_ptr<ReadLock> lock, ReadLock::acquire(*pager_, lockTimeout));
    // What was read stays good until another program commits (or this one writes).
    if (!catalogLoaded_ || catalogGeneration_ != pager_->generation()) {
        tables_.clear();
        JET_TRY(loadCatalog());
    }
    return body();
}

Result<std::vector<RowPointer>> findRowsByInteger(PageSource& pages, const TableDef& def,
                                                  const Column& column, std::int64_t key) {
    return findRowsByIntegers(pages, def, column, {key});
}

Result<std::vector<RowPointer>> findRowsByIntegers(PageSource& pages, const TableDef& def,
                                                   const Column& column,
                                                   const std::vector<std::int64_t>& keys) {
    // The set drops rows found under more than one key and puts the result in RowPointer order on
    // both paths.
    std::set<RowPointer> found;
    for (const auto& index : def.realIndexes) {
        // An index over several columns is passed over, since the key built below covers one
        // column only.
        if (index.columns.size() != 1 || index.columns[0].columnNumber != column.number)
            continue;
        IndexReader reader(pages, def, index);
        for (std::int64_t key : keys) {
            Bytes encoded;
            // A key the column cannot hold matches no stored value.
            if (!appendKeySegment(encoded, column.type, Value{key}, index.columns[0].ascending))
                continue;
            JET_ASSIGN(auto rows, reader.find(encoded));
            found.insert(rows.begin(), rows.end());
        }
        // The first index that fits answers alone, even when it finds nothing; the table scan
        // below is reached only when no index fits.
        return std::vector<RowPointer>(found.begin(), found.end());
    }
    std::set<std::int64_t> wanted(keys.begin(), keys.end());
    TableReader reader(pages, def);
    JET_TRY(reader.start());
    while (true) {
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            break;
        JET_ASSIGN(Value v, reader.value(column));
        // A value that is not an integer matches no key, so such rows are left out.
        if (const auto* n = std::get_if<std::int64_t>(&v); n && wanted.count(*n))
            found.insert(reader.rowId());
    }
    return std::vector<RowPointer>(found.begin(), found.end());
}

} // namespace jet
