// The second program in the tests of two programs on one file, working through its own data
// module as the office's other workstations do; it also runs the tool's query and exec commands.
//   db_helper query FILE SQL | exec FILE SQL
//   db_helper edit FOLDER ID FIELD TEXT      sets a text column of one employee and posts it
//   db_helper delete FOLDER ID               deletes one employee through the dataset
#include "db/data_module.h"
#include "db/database_error.h"
#include "tools/tavorin-db/command_line.h"
#include "tools/tavorin-db/query_commands.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    tool::useUtf8Output();
    const std::vector<std::string> args = tool::utf8Arguments(argc, argv);
    if (args.size() == 3 && (args[0] == "query" || args[0] == "exec")) {
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        const jet::Status status = args[0] == "query" ? tool::cmdQuery(rest) : tool::cmdExec(rest);
        std::fflush(stdout);
        if (!status) {
            std::fprintf(stderr, "%s\n", status.message().c_str());
            return 1;
        }
        return 0;
    }
    try {
        if (args.size() == 5 && args[0] == "edit") {
            tavorin::db::DataModule dm(QString::fromStdString(args[1]));
            dm.openConnection();
            auto& q = *dm.qry_MAAbfrage;
            q.setSql(QStringLiteral("Select * From Mitarbeiter where ID=") +
                     QString::fromStdString(args[2]));
            q.open();
            q.edit();
            q.fieldByName(QString::fromStdString(args[3]))
                .setValue(QString::fromStdString(args[4]));
            q.post();
            return 0;
        }
        if (args.size() == 3 && args[0] == "delete") {
            tavorin::db::DataModule dm(QString::fromStdString(args[1]));
            dm.openConnection();
            auto& q = *dm.qry_MAAbfrage;
            q.setSql(QStringLiteral("Select * From Mitarbeiter where ID=") +
                     QString::fromStdString(args[2]));
            q.open();
            q.deleteRecord();
            return 0;
        }
    } catch (const tavorin::db::DatabaseError& error) {
        std::fprintf(stderr, "%s\n", error.text().toStdString().c_str());
        return 1;
    }
    std::fprintf(stderr, "usage: db_helper query|exec FILE SQL | edit FOLDER ID FIELD TEXT | "
                         "delete FOLDER ID\n");
    return 2;
}
