#include "admin/employee_summaries.h"

#include "db/data_module.h"

namespace tavorin::admin {

std::vector<EmployeeSummary> readEmployeeSummaries(db::DataModule& dm) {
    const auto query = dm.createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter"));
    query->open();
    std::vector<EmployeeSummary> all;
    for (query->first(); !query->eof(); query->next())
        all.push_back({query->fieldByName(QStringLiteral("ID")).asInteger(),
                       query->fieldByName(QStringLiteral("ADMIN")).asBoolean(),
                       query->fieldByName(QStringLiteral("USERID")).asString()});
    query->close();
    return all;
}

} // namespace tavorin::admin
