#include "admin/dataset_grid.h"

#include "core/error_report.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

namespace tavorin::admin {

namespace {
constexpr int kIndicatorWidth = 20;
constexpr int kRowHeight = 20;
} // namespace

GridColumnsModel::GridColumnsModel(db::DataSource& source, std::vector<GridColumn> columns,
                                   QObject* parent)
    : QAbstractTableModel(parent), source_(source), columns_(std::move(columns)) {
    for (const GridColumn& column : columns_) {
        const auto index =
            column.field.isEmpty() ? std::nullopt : source_.dataset().fieldIndex(column.field);
        sourceColumns_.push_back(index ? static_cast<int>(*index) : -1);
    }
    connect(&source_, &QAbstractItemModel::modelAboutToBeReset, this,
            &GridColumnsModel::beginResetModel);
    connect(&source_, &QAbstractItemModel::modelReset, this, &GridColumnsModel::endResetModel);
    connect(&source_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                emit dataChanged(index(topLeft.row(), 0),
                                 index(bottomRight.row(), columnCount() - 1));
            });
}

int GridColumnsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : source_.rowCount();
}

int GridColumnsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

int GridColumnsModel::columnOf(const QString& field) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].field == field)
            return static_cast<int>(i);
    return -1;
}

QVariant GridColumnsModel::sourceValue(int row, int section) const {
    const int sourceColumn = sourceColumns_[static_cast<std::size_t>(section)];
    if (sourceColumn < 0)
        return {};
    return source_.data(source_.index(row, sourceColumn));
}

QVariant GridColumnsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const GridColumn& shown = column(index.column());
    switch (shown.kind) {
    case GridColumn::Kind::Text:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return sourceValue(index.row(), index.column());
        return {};
    case GridColumn::Kind::CheckBox:
        if (role == Qt::CheckStateRole)
            return sourceValue(index.row(), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    case GridColumn::Kind::Swatch:
        return {};
    }
    return {};
}

QVariant GridColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The indicator column carries no numbers.
    if (orientation == Qt::Vertical)
        return {};
    if (section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return column(section).header;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column(section).headerAlignment);
    return {};
}

Qt::ItemFlags GridColumnsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void CentredCheckDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    QStyleOptionViewItem check = option;
    check.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &check, widget);
    check.rect = QRect(QPoint(0, 0), box.size());
    check.rect.moveCenter(option.rect.center());
    check.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    check.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                         : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
}

DataGrid::DataGrid(db::DataSource& source, std::vector<GridColumn> columns, QWidget* parent)
    : QTableView(parent), model_(new GridColumnsModel(source, std::move(columns), this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
    setCornerButtonEnabled(false);

    QHeaderView* indicator = verticalHeader();
    indicator->setFixedWidth(kIndicatorWidth);
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumSectionSize(0);

    auto* checkDelegate = new CentredCheckDelegate(this);
    for (int i = 0; i < model_->columnCount(); ++i) {
        const GridColumn& column = model_->column(i);
        setColumnWidth(i, column.width);
        setColumnHidden(i, column.hidden);
        if (column.kind == GridColumn::Kind::CheckBox)
            setItemDelegateForColumn(i, checkDelegate);
    }

    db::Dataset& rows = dataset();
    connect(&rows, &db::Dataset::currentChanged, this, guarded(this, &DataGrid::showDatasetRow));
    connect(model_, &QAbstractItemModel::modelReset, this,
            guarded(this, &DataGrid::showDatasetRow));
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded(this, &DataGrid::followSelection));
    showDatasetRow();
}

void DataGrid::showDatasetRow() {
    showingDatasetRow_ = true;
    const db::Dataset& rows = dataset();
    const int row = rows.active() ? rows.currentIndex() : -1;
    if (row >= 0 && row < model_->rowCount()) {
        int column = 0;
        while (column < model_->columnCount() && isColumnHidden(column))
            ++column;
        const QModelIndex target = model_->index(row, column);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        scrollTo(target);
    } else {
        selectionModel()->clearSelection();
    }
    showingDatasetRow_ = false;
}

void DataGrid::followSelection(const QModelIndex& current) {
    db::Dataset& rows = dataset();
    // A pending row is the editor's; moving away would post it.
    if (showingDatasetRow_ || !current.isValid() || !rows.active() ||
        rows.state() != db::DatasetState::Browse || current.row() == rows.currentIndex())
        return;
    rows.moveTo(current.row());
}

} // namespace tavorin::admin
