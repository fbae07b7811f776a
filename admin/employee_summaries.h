#pragma once

#include "admin/employee_rules.h"

#include <vector>

namespace tavorin::db {
class DataModule;
}

namespace tavorin::admin {

// Every employee's ID, ADMIN and USERID as the file holds them now, read through a query of its
// own so that the shared qry_MAAbfrage keeps its rows, current row and pending edit.
std::vector<EmployeeSummary> readEmployeeSummaries(db::DataModule& dm);

} // namespace tavorin::admin
