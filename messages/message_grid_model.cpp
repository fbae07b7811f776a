/*
 * Presents the dataset behind a data source as a table with the columns that messageGridColumns
 * lists. It keeps no copy of the rows: a cell is read from the dataset when the view asks for it,
 * and the source's reset and change signals are passed on so that the view asks again. The
 * current-row mark in the vertical header follows the dataset's currentChanged signal instead.
 */
#include "messages/message_grid_model.h"

#include "core/error_report.h"
#include "db/data_source.h"
#include "messages/message_rules.h"

namespace tavorin::messaging {

MessageGridModel::MessageGridModel(db::DataSource& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
    connect(&source_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { beginResetModel(); });
    connect(&source_, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(&source_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // The source's columns are not the grid's, so the change is widened to the full
                // width of its rows: a change in row 2 is passed on as row 2, columns 0 to 2.
                if (rowCount() > 0)
                    emit dataChanged(index(topLeft.row(), 0),
                                     index(bottomRight.row(), columnCount() - 1));
            });
    connect(&dataset(), &db::Dataset::currentChanged, this, guarded([this](int row) {
        // Both the row that loses the mark and the one that gains it need redrawing: a move from 2
        // to 5 redraws headers 2 and 5. The range test below drops -1 and an old row that the list
        // no longer has.
        const int before = markedRow_;
        markedRow_ = row;
        const int last = rowCount() - 1;
        for (const int changed : {before, row})
            if (changed >= 0 && changed <= last)
                emit headerDataChanged(Qt::Vertical, changed, changed);
    }));
}

db::Dataset& MessageGridModel::dataset() const {
    return source_.dataset();
}

int MessageGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : source_.rowCount();
}

int MessageGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(messageGridColumns().size());
}

QVariant MessageGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount() ||
        role != Qt::DisplayRole)
        return {};
    const auto& column = messageGridColumns()[static_cast<std::size_t>(index.column())];
    const auto field = dataset().fieldIndex(column.field);
    // Fields are looked up by name at each call; one the dataset lacks leaves its cells blank.
    if (!field)
        return {};
    return dataset().variantAt(static_cast<std::size_t>(index.row()), *field);
}

QVariant MessageGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The mark is worked out from the dataset's current index at the moment of asking; markedRow_
    // only tells which header to redraw.
    if (orientation == Qt::Vertical) {
        // The indicator column has no title; it points at the current row as a DB grid does.
        if (role == Qt::DisplayRole)
            return section == dataset().currentIndex() ? QStringLiteral("\u25B8") : QString();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    const auto& column = messageGridColumns()[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return column.title;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.centredTitle ? Qt::AlignCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

} // namespace tavorin::messaging
