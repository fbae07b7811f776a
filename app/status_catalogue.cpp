/*
 * Fills state.catalogue from tbl_Stati in a single pass from the first row to eof. Both colour
 * texts of a QuickLaunch row go through colourOf, and a failed conversion costs that row its
 * QuickLaunch, not the load. The message of the first failure travels back to the caller; an empty
 * optional means that no conversion failed.
 */
#include "app/status_catalogue.h"

#include "db/colour_text.h"
#include "db/dataset.h"

namespace tavorin {
namespace {

jet::Result<ColourValue> colourOf(db::TableDataset& table, const QString& column) {
    return StringToColor(table.fieldByName(column).asString());
}

} // namespace

std::optional<QString> loadStatusCatalogue(db::TableDataset& tbl_Stati, RuntimeState& state,
                                           const std::function<void(int k)>& onEntry) {
    std::optional<QString> firstUnreadable;
    tbl_Stati.close();
    tbl_Stati.open();
    tbl_Stati.first();
    // Cuts the list back to entry 0 before rows are appended, so a second load does not double the
    // entries and the first row gets index 1.
    state.catalogue.resize(1);
    for (; !tbl_Stati.eof(); tbl_Stati.next()) {
        StatusEntry entry;
        entry.ID = tbl_Stati.fieldByName(QStringLiteral("ID")).asInteger();
        entry.Bezeichnung = tbl_Stati.fieldByName(QStringLiteral("Bezeichnung")).asString();
        entry.MDays = tbl_Stati.fieldByName(QStringLiteral("MDays")).asBoolean();
        entry.QuickLaunch = tbl_Stati.fieldByName(QStringLiteral("QuickLaunch")).asBoolean();
        // Without QuickLaunch the colour texts are ignored, so a damaged one does no harm there.
        if (entry.QuickLaunch) {
            const jet::Result<ColourValue> from = colourOf(tbl_Stati, QStringLiteral("Farbe"));
            const jet::Result<ColourValue> to = colourOf(tbl_Stati, QStringLiteral("Farbebis"));
            if (from && to) {
                entry.Farbe = *from;
                entry.Farbebis = *to;
            } else {
                entry.QuickLaunch = false;
                // When both texts of a row fail, the message kept is that of Farbe.
                if (!firstUnreadable)
                    firstUnreadable =
                        QString::fromStdString((from ? to.status() : from.status()).message());
            }
        }
        state.catalogue.push_back(entry);
        if (onEntry)
            onEntry(state.StatusCount());
    }
    return firstUnreadable;
}

} // namespace tavorin
