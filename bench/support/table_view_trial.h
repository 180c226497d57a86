/*
 * Turns a one-column row model into a grid and splits the painting of a row across its cells.
 * TrialTable owns a ColumnsModel over the caller's row model and a CellDelegate over the caller's
 * row delegate; both keep plain references, so the caller's objects must outlive the table.
 * Changes in the row model reach the view as signals that ColumnsModel repeats for its own
 * indexes. When the view paints, CellDelegate maps the cell back to its row and lets the row
 * delegate draw. Column widths come from that same delegate's layout and are set again at each
 * resize.
 */
#pragma once

// The found devices shown as a real table, to weigh against the card's one-column list: a
// QTableView with a QHeaderView over the card's own model (so the query layer is the same), each
// column its own index, painted by the card's delegate one cell at a time. Only the benchmarks
// build it; DeviceTableCard stays what the program shows.

#include "presentation/widgets/discovery/device_table_delegate.h"
#include "presentation/widgets/discovery/device_table_header.h"
#include "presentation/widgets/discovery/device_table_model.h"

#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include <utility>

namespace bench {

// One row per row of the card's model, one index per column.
class ColumnsModel final : public QAbstractProxyModel {
public:
    explicit ColumnsModel(DeviceTableModel& rows, QObject* parent = nullptr)
        : QAbstractProxyModel(parent)
        , _rows(rows) {
        // The base class only stores the source and does not repeat its row, reset, data or layout
        // signals, hence the connections below. Each begin call must run in the source's "about
        // to" phase: rowCount() reads the source live, so the old count has to be still in place
        // at that moment.
        QAbstractProxyModel::setSourceModel(&rows);
        connect(&rows, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
        connect(&rows, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
        connect(&rows, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
        connect(&rows, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
        connect(&rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(&rows, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
        connect(&rows, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& top, const QModelIndex& bottom) {
                    // The source has one column, so a changed row is widened to its whole width;
                    // otherwise only the first cell would repaint.
                    emit dataChanged(index(top.row(), 0), index(bottom.row(), kColumns - 1));
                });
        connect(&rows, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
            // Emitted before the list is read, because views and selection models may create
            // persistent indexes in answer to it, and those must be carried over too.
            emit layoutAboutToBeChanged();
            _held.clear();
            // The source moves its own persistent indexes when it reorders, so pairing each cell
            // with one records where its row ends up.
            for (const QModelIndex& proxy : persistentIndexList())
                _held.append({proxy, QPersistentModelIndex(_rows.index(proxy.row()))});
        });
        connect(&rows, &QAbstractItemModel::layoutChanged, this, [this] {
            QModelIndexList from, to;
            for (const auto& [proxy, source] : std::as_const(_held)) {
                from.append(proxy);
                // A cell at row 2, column 3 whose source row moves to 5 becomes row 5, column 3. A
                // row that is gone gives an invalid index, which invalidates the cell's persistent
                // index as well.
                to.append(source.isValid() ? index(source.row(), proxy.column()) : QModelIndex());
            }
            _held.clear();
            changePersistentIndexList(from, to);
            emit layoutChanged();
        });
    }

    static constexpr int kColumns = DeviceTableDelegate::kColumnCount;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : _rows.rowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QModelIndex mapToSource(const QModelIndex& proxy) const override {
        // The column is dropped: all cells of a row share one source index. Going back through
        // mapFromSource() therefore yields column 0, whichever cell it started from.
        return proxy.isValid() ? _rows.index(proxy.row()) : QModelIndex();
    }
    QModelIndex mapFromSource(const QModelIndex& source) const override {
        return source.isValid() ? index(source.row(), 0) : QModelIndex();
    }
    QVariant data(const QModelIndex& proxy, int role) const override {
        if (!proxy.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        const Device& device = _rows.deviceAt(proxy.row());
        switch (proxy.column()) {
        case DeviceTableDelegate::HostColumn:
            return DeviceTableModel::shownHost(device);
        case DeviceTableDelegate::MacColumn:
            return device.mac();
        case DeviceTableDelegate::IpColumn:
            return device.ip();
        case DeviceTableDelegate::PortColumn:
            return device.porta();
        case DeviceTableDelegate::FirmwareColumn:
            return device.ziraOs();
        case DeviceTableDelegate::HardwareColumn:
            return device.hardware();
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return DeviceTableHeader::labels().value(section);
        return {};
    }

private:
    DeviceTableModel& _rows;
    // Filled only between the two layout signals, and empty otherwise.
    QList<std::pair<QPersistentModelIndex, QPersistentModelIndex>> _held;
};

// Paints each cell as the part of the card's row that lies in it.
class CellDelegate final : public QStyledItemDelegate {
public:
    CellDelegate(DeviceTableDelegate& rows, const ColumnsModel& model, QObject* parent = nullptr)
        : QStyledItemDelegate(parent)
        , _rows(rows)
        , _model(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto* view = qobject_cast<const QTableView*>(option.widget);
        if (!view)
            return;
        QStyleOptionViewItem row(option);
        // The rectangle of the whole row in viewport coordinates, moved left by the header's
        // scroll offset, so the row delegate lays out its columns as it would for a full row.
        row.rect = QRect(0 - view->horizontalHeader()->offset(), option.rect.top(), view->viewport()->width(),
                         option.rect.height());
        painter->save();
        // The row delegate draws the entire row for each cell, and the clip keeps only this cell's
        // share. Without it, later cells would paint over earlier ones. The save and restore
        // around it keep the clip from reaching the next cell.
        painter->setClipRect(option.rect);
        _rows.paint(painter, row, _model.mapToSource(index));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return _rows.sizeHint(option, _model.mapToSource(index));
    }

private:
    DeviceTableDelegate& _rows;
    const ColumnsModel& _model;
};

// The table itself, its columns split as the card splits its rows.
class TrialTable final : public QTableView {
public:
    TrialTable(DeviceTableModel& rows, DeviceTableDelegate& delegate, QWidget* parent = nullptr)
        : QTableView(parent)
        , _columns(rows, this)
        , _cells(delegate, _columns, this) {
        setModel(&_columns);
        setItemDelegate(&_cells);
        setShowGrid(false);
        setFrameShape(QFrame::NoFrame);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setMouseTracking(true);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // One height for all rows, asked once; with fixed sections the view does not measure rows
        // one by one.
        verticalHeader()->setDefaultSectionSize(delegate.sizeHint({}, {}).height());
        horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setSortIndicatorClearable(true);
        horizontalHeader()->setSortIndicatorShown(true);
        horizontalHeader()->setHighlightSections(false);
        viewport()->setAutoFillBackground(false);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        const auto columns = DeviceTableDelegate::columnRects(QRect(0, 0, viewport()->width(), 1));
        for (int column = 0; column < ColumnsModel::kColumns; ++column) {
            // The outer columns take in the row's side margins. QRect::right() is the last pixel
            // inside, hence the + 1: a first column at left 16, 184 wide, has right() 199 and gets
            // a width of 200.
            const int left = column == 0 ? 0 : columns[column].left();
            const int right =
                column + 1 == ColumnsModel::kColumns ? viewport()->width() : columns[column].right() + 1;
            setColumnWidth(column, right - left);
        }
    }

private:
    // Declared before the delegate, which is constructed with a reference to it.
    ColumnsModel _columns;
    CellDelegate _cells;
};

} // namespace bench
