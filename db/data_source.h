#pragma once

#include "db/dataset.h"

#include <QAbstractTableModel>

namespace tavorin::db {

// What a grid binds to (`ds_MAAbfrage`, ...): the rows of a dataset as a read-only table model,
// one column per field. Any change of the dataset's rows resets the model; the dataset's current
// row stays the dataset's business.
class DataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSource(Dataset& dataset, QObject* parent = nullptr);

    Dataset& dataset() const { return dataset_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    Dataset& dataset_;
};

} // namespace tavorin::db
