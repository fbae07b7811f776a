#pragma once

#include "db/store/store.h"

#include <memory>
#include <string>

namespace tavorin::store {

// Connects to the PostgreSQL database that `uri` names (libpq's URI form; the password comes from
// the user's password file or libpq's environment) and listens for other programs' changes.
jet::Result<std::unique_ptr<Store>> openPostgreSql(const std::string& uri);

} // namespace tavorin::store
