#include "db/jet/database.h"

namespace jet {

using namespace format;

Result<std::unique_ptr<Database>> Database::open(const std::string& path, OpenMode mode) {
    JET_ASSIGN(auto file, openDiskFile(path, mode));
    return open(std::move(file));
}

Result<std::unique_ptr<Database>> Database::open(std::unique_ptr<FileDevice> file) {
    JET_ASSIGN(auto pager, Pager::open(std::move(file)));
    std::unique_ptr<Database> db(new Database(std::move(pager)));
    // The catalog proves that the file is usable; reading it now puts any damage up front.
    JET_TRY(db->loadCatalog());
    return db;
}

Status Database::loadCatalog() {
    JET_ASSIGN(TableDef def, readTableDef(*pager_, kCatalogPage, u"MSysObjects"));
    auto shared = std::make_shared<const TableDef>(std::move(def));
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
            if (&c != id && &c != name && &c != type && &c != flags && &c != parent)
                continue;
            JET_ASSIGN(Value v, decodeField(*pager_, c, raw[i], reader.rowContext()));
            if (&c == name) {
                if (auto* s = std::get_if<std::u16string>(&v))
                    e.name = *s;
            } else if (auto* n = std::get_if<std::int64_t>(&v)) {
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
    return Status::ok();
}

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

Result<std::shared_ptr<const TableDef>> Database::table(std::u16string_view name) {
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
    std::uint32_t page = found->tablePage();
    if (page == kCatalogPage)
        return catalogDef_;
    auto it = tables_.find(page);
    if (it != tables_.end())
        return it->second;
    JET_ASSIGN(TableDef def, readTableDef(*pager_, page, found->name));
    auto shared = std::make_shared<const TableDef>(std::move(def));
    tables_[page] = shared;
    return shared;
}

Status Database::refresh() {
    JET_TRY(pager_->refresh());
    catalogLoaded_ = false;
    catalog_.clear();
    catalogDef_.reset();
    tables_.clear();
    return loadCatalog();
}

} // namespace jet
