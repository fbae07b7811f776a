#pragma once

#include <QAbstractTableModel>

namespace tavorin::db {
class DataSource;
class Dataset;
} // namespace tavorin::db

namespace tavorin::messaging {

// What the message grid shows of `ds_Nachrichten`: the columns "Datum", "Uhrzeit" and
// "Erstellt von:" (the grid makes their titles bold), and as vertical header the fixed indicator
// column, which marks the dataset's current row. Follows every change of the data source.
class MessageGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Borrowed; the data source outlives the model (both live as long as the program).
    explicit MessageGridModel(db::DataSource& source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    db::Dataset& dataset() const;

    db::DataSource& source_;
    int markedRow_ = -1;
};

} // namespace tavorin::messaging
