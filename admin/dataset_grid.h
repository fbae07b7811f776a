#pragma once

#include "db/data_source.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <vector>

namespace tavorin::admin {

// One column of a data grid: the dataset field it shows and how.
struct GridColumn {
    enum class Kind {
        Text,     // the field's value as text
        CheckBox, // a Yes/No field as a read-only check box, centred
        Swatch,   // no value of its own: painted by a delegate from other columns
    };
    QString field;
    QString header;
    int width = 64;
    Kind kind = Kind::Text;
    Qt::Alignment headerAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool hidden = false;
};

// The fields of a data source that a grid shows, in the grid's order and under its headers.
// Follows the data source: a reset of the rows resets it, a changed row changes it.
class GridColumnsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GridColumnsModel(db::DataSource& source, std::vector<GridColumn> columns,
                     QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const GridColumn& column(int section) const {
        return columns_[static_cast<std::size_t>(section)];
    }
    // The grid column that shows `field`, or -1.
    int columnOf(const QString& field) const;
    db::DataSource& source() const { return source_; }

private:
    QVariant sourceValue(int row, int section) const;

    db::DataSource& source_;
    std::vector<GridColumn> columns_;
    std::vector<int> sourceColumns_; // by grid column; -1 for none
};

// Paints a Yes/No value as a check box in the middle of its cell; the user cannot change it.
class CentredCheckDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override {
        return true;
    }
};

// A read-only data grid bound to a data source: whole rows selected, one at a time, the fixed
// indicator column on the left, one header row. The selected row is the dataset's current row
// both ways: selecting a row moves the dataset there, and moving the dataset selects its row.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    DataGrid(db::DataSource& source, std::vector<GridColumn> columns, QWidget* parent = nullptr);

    GridColumnsModel* columnsModel() const { return model_; }
    db::Dataset& dataset() const { return model_->source().dataset(); }

private:
    void showDatasetRow();
    void followSelection(const QModelIndex& current);

    GridColumnsModel* model_;
    bool showingDatasetRow_ = false;
};

} // namespace tavorin::admin
