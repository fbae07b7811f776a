#include "app/status_catalogue.h"

#include "db/colour_text.h"
#include "db/database_error.h"
#include "db/dataset.h"

namespace tavorin {
namespace {

ColourValue colourOf(db::TableDataset& table, const QString& column) {
    const jet::Result<ColourValue> colour = StringToColor(table.fieldByName(column).asString());
    if (!colour)
        throw db::DatabaseError(QString::fromStdString(colour.status().message()),
                                colour.status().kind());
    return *colour;
}

} // namespace

void loadStatusCatalogue(db::TableDataset& tbl_Stati, RuntimeState& state,
                         const std::function<void(int k)>& onEntry) {
    tbl_Stati.close();
    tbl_Stati.open();
    tbl_Stati.first();
    state.catalogue.resize(1);
    for (; !tbl_Stati.eof(); tbl_Stati.next()) {
        StatusEntry entry;
        entry.ID = tbl_Stati.fieldByName(QStringLiteral("ID")).asInteger();
        entry.Bezeichnung = tbl_Stati.fieldByName(QStringLiteral("Bezeichnung")).asString();
        entry.MDays = tbl_Stati.fieldByName(QStringLiteral("MDays")).asBoolean();
        entry.QuickLaunch = tbl_Stati.fieldByName(QStringLiteral("QuickLaunch")).asBoolean();
        // Without QuickLaunch the colour texts are ignored, so a damaged one does no harm there.
        if (entry.QuickLaunch) {
            entry.Farbe = colourOf(tbl_Stati, QStringLiteral("Farbe"));
            entry.Farbebis = colourOf(tbl_Stati, QStringLiteral("Farbebis"));
        }
        state.catalogue.push_back(entry);
        if (onEntry)
            onEntry(state.StatusCount());
    }
}

} // namespace tavorin
