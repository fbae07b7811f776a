#include "db/store/pg_store.h"

namespace tavorin::store {

jet::Result<std::unique_ptr<Store>> openPostgreSql(const std::string&) {
    return jet::Status::unsupported("the PostgreSQL store is not built yet");
}

} // namespace tavorin::store
