// Helper process for the concurrency test: inserts messages tagged with its name and updates its
// own earlier rows, each change one transaction. Prints the IDs it inserted, one a line.
#include "db/jet/database.h"
#include "tests/support/grow_row.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace jet;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: concurrent_writer FILE NAME COUNT\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::u16string name = fromUtf8(argv[2]);
    const int count = std::atoi(argv[3]);
    auto opened = Database::open(path, OpenMode::ReadWrite);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.status().message().c_str());
        return 1;
    }
    Database& db = **opened;
    std::vector<std::int64_t> mine;
    for (int i = 0; i < count; ++i) {
        std::optional<std::int64_t> id;
        Status status = db.write(
            [&](WriteContext& context) -> Status {
                JET_ASSIGN(TableDef * def, context.table(u"Nachrichten"));
                TableWriter writer(context.transaction(), *def);
                ColumnValues values;
                values[def->column(u"MAID")->number] = std::int64_t{i};
                values[def->column(u"Nachricht")->number] =
                    name + u" " + fromUtf8(std::to_string(i)) +
                    std::u16string(static_cast<std::size_t>(i % 5) * 40, u'x');
                auto placed = writer.insert(values, &id);
                return placed.status();
            },
            std::chrono::milliseconds(20000));
        if (!status) {
            std::fprintf(stderr, "insert: %s\n", status.message().c_str());
            return 1;
        }
        mine.push_back(*id);
        std::printf("%lld\n", static_cast<long long>(*id));
        if (i % 3 == 2) {
            // Grow an earlier row of our own so that it moves within or off its page.
            std::int64_t target = mine[static_cast<std::size_t>(i) / 2];
            status = testsupport::growMessage(db, target, name + u" updated ",
                                              std::chrono::milliseconds(20000));
            if (!status) {
                std::fprintf(stderr, "update: %s\n", status.message().c_str());
                return 1;
            }
        }
    }
    return 0;
}
