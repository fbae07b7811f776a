/*
 * Shows a dataset to Qt views as a table and keeps no copy: each request is answered from the
 * dataset at that moment. The dataset's signals drive the views, with a reset for opened, closed,
 * inserted or removed rows and a refresh of one row when its values change. The dataset must
 * outlive the model.
 */
#include "db/data_source.h"

namespace tavorin::db {

DataSource::DataSource(Dataset& dataset, QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset) {
    // The dataset has changed already when it tells; a reset makes views ask again for all.
    const auto reset = [this] {
        beginResetModel();
        endResetModel();
    };
    connect(&dataset_, &Dataset::rowsReset, this, reset);
    connect(&dataset_, &Dataset::rowInserted, this, reset);
    connect(&dataset_, &Dataset::rowRemoved, this, reset);
    // The notice spans the whole row, because one stored value can alter the lookup and calculated
    // columns beside it.
    connect(&dataset_, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

// recordCount() throws on a closed dataset, so active() is asked first. A valid parent has no
// rows: the table is flat.
int DataSource::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !dataset_.active())
        return 0;
    return dataset_.recordCount();
}

int DataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(dataset_.fields().size());
}

QVariant DataSource::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return dataset_.variantAt(static_cast<std::size_t>(index.row()),
                              static_cast<std::size_t>(index.column()));
}

QVariant DataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return dataset_.fields()[static_cast<std::size_t>(section)].name;
}

} // namespace tavorin::db
