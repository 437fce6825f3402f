#pragma once

#include "platform/dataset/DataSource.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <memory>

/// The table model grids show: one row per record of the dataset's current view, one column per
/// visible field. It follows the dataset through a data link (scrolling, edits, state changes,
/// layout) and edits through the dataset (moving to the row, Edit, the field's SetText); the
/// record being inserted shows as an extra row at its place.
///
/// Exceptions from the dataset do not leave setData: it returns false and LastError() holds the
/// message.
class DataSetTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetTableModel(QObject *parent = nullptr);
    ~DataSetTableModel() override;

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;

    /// The visible field shown in `column`, nullptr outside and once that field is freed.
    TField *fieldAt(int column) const;
    /// The row of the dataset's current record (-1 when none).
    int currentRow() const;
    /// Moves the dataset to `row`; false when that fails.
    bool setCurrentRow(int row);
    QString LastError() const { return m_lastError; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// A dataset that counts rows it has not read shows those it holds; the view fetches the next
    /// packet when it scrolls to the last row.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    void currentRowChanged(int row);

private:
    class Link;
    friend class Link;
    void reset();
    /// The dataset changed its rows (reopened, refreshed, fields rebuilt): with the same
    /// columns the views keep their layout and are told of the rows instead of a reset.
    void refresh();
    bool sameColumns(TDataSet *ds) const;
    void editingChanged();
    void recordChanged(TField *field);
    void scrolled();
    void appendRows(int count);
    void updateColumns();

    std::unique_ptr<Link> m_link;
    // A field can be freed before the dataset tells its links (a persistent field deleted, or
    // fields rebuilt while the controls are disabled): the columns then read as empty until
    // the next reset rather than reaching freed memory.
    std::vector<QPointer<TField>> m_columns;
    /// What the views were told of each column; fields rebuilt alike keep them.
    struct ColumnKey
    {
        QString name;
        QString label;
        int type;
        bool operator==(const ColumnKey &) const = default;
    };
    std::vector<ColumnKey> m_columnKeys;
    int m_rows = 0;
    int m_insertRow = -1;
    int m_current = -1;
    /// While the model tells its views of a change.
    bool m_changing = false;
    QString m_lastError;
};
