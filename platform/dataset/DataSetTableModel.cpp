#include "platform/dataset/DataSetTableModel.h"

#include "platform/core/ScopeGuards.h"
#include "platform/dataset/ClientDataSet.h"

namespace {

/// The dataset when its RecordCount counts rows it has not read, else nullptr.
TCustomClientDataSet *countingSource(TDataSet *ds)
{
    auto *client = dynamic_cast<TCustomClientDataSet *>(ds);
    return client && client->CountsRowsNotRead() ? client : nullptr;
}

/// The rows of the dataset's view the grid shows now. A dataset whose RecordCount is a count the
/// server runs over the whole result (as costly as reading every row, while a clerk looks at the
/// first screen) shows the rows it holds, and the view asks for more as it scrolls to the end
/// (fetchMore).
int heldRows(TDataSet *ds)
{
    if (!ds)
        return 0;
    if (TCustomClientDataSet *client = countingSource(ds))
        return client->LocalRecordCount();
    return std::max(ds->RecordCount(), 0);
}

/// Whether rows the dataset reads next go after those it holds: a sorted view sorts them in.
bool readsAtEnd(TDataSet *ds)
{
    const TCustomClientDataSet *client = countingSource(ds);
    return client && client->IndexFieldCount() == 0;
}

} // namespace

class DataSetTableModel::Link : public TDataLink
{
public:
    explicit Link(DataSetTableModel *model) : m_model(model) {}

protected:
    void ActiveChanged() override { m_model->reset(); }
    void DataSetChanged() override { m_model->refresh(); }
    void DataSetScrolled(int) override { m_model->scrolled(); }
    void LayoutChanged() override { m_model->refresh(); }
    void EditingChanged() override { m_model->editingChanged(); }
    void RecordChanged(TField *field) override { m_model->recordChanged(field); }

private:
    DataSetTableModel *m_model;
};

DataSetTableModel::DataSetTableModel(QObject *parent)
    : QAbstractTableModel(parent), m_link(std::make_unique<Link>(this))
{
}

DataSetTableModel::~DataSetTableModel() = default;

TDataSource *DataSetTableModel::DataSource() const
{
    return m_link->DataSource();
}

void DataSetTableModel::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    reset();
}

TDataSet *DataSetTableModel::DataSet() const
{
    return m_link->Active() ? m_link->DataSet() : nullptr;
}

void DataSetTableModel::updateColumns()
{
    m_columns.clear();
    m_columnKeys.clear();
    if (TDataSet *ds = DataSet())
        for (TField *f : ds->Fields())
            if (f->Visible()) {
                m_columns.push_back(f);
                m_columnKeys.push_back({f->FieldName(), f->DisplayLabel(), int(f->DataType())});
            }
}

void DataSetTableModel::reset()
{
    const th::ValueRollback<bool> changing(m_changing, true);
    beginResetModel();
    updateColumns();
    m_rows = 0;
    m_insertRow = -1;
    if (TDataSet *ds = DataSet()) {
        m_rows = heldRows(ds);
        if (ds->State() == dsInsert) {
            m_insertRow = ds->IsAppending() || m_current < 0 ? m_rows : std::min(m_current, m_rows);
            ++m_rows;
        } else {
            m_current = ds->IsEmpty() ? -1 : ds->RecNo() - 1;
        }
    } else {
        m_current = -1;
    }
    endResetModel();
    emit currentRowChanged(currentRow());
}

bool DataSetTableModel::sameColumns(TDataSet *ds) const
{
    // Fields rebuilt for the same columns are new objects: their names and kinds tell.
    size_t c = 0;
    for (TField *f : ds->Fields()) {
        if (!f->Visible())
            continue;
        if (c >= m_columnKeys.size() ||
            !(m_columnKeys[c++] ==
              ColumnKey{f->FieldName(), f->DisplayLabel(), int(f->DataType())}))
            return false;
    }
    return c == m_columnKeys.size();
}

void DataSetTableModel::refresh()
{
    TDataSet *ds = DataSet();
    // A reset makes the views lay out their columns again and drop their selection, which
    // costs a search form more than its query: it is kept for a change of columns or the
    // insert row.
    if (!ds || m_insertRow >= 0 || ds->State() == dsInsert || m_columnKeys.empty() ||
        !sameColumns(ds)) {
        reset();
        return;
    }
    const th::ValueRollback<bool> changing(m_changing, true);
    updateColumns();
    const int count = heldRows(ds);
    if (count > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, count - 1);
        m_rows = count;
        endInsertRows();
    } else if (count < m_rows) {
        beginRemoveRows(QModelIndex(), count, m_rows - 1);
        m_rows = count;
        endRemoveRows();
    }
    // The titles are the same (sameColumns compares them): only the cells are told, as
    // telling the header has it measure every title again.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
    m_current = ds->IsEmpty() ? -1 : ds->RecNo() - 1;
    emit currentRowChanged(currentRow());
}

void DataSetTableModel::editingChanged()
{
    TDataSet *ds = DataSet();
    const bool inserting = ds && ds->State() == dsInsert;
    const int count = heldRows(ds);
    // Starting or ending an insert adds or removes the insert row; a changed count means rows
    // came or went. Only those change the row set; entering or leaving edit state does not, and
    // an editor open over the grid must survive it.
    if (inserting != (m_insertRow >= 0) || count + (inserting ? 1 : 0) != m_rows) {
        reset();
        return;
    }
    const int row = currentRow();
    if (row < 0 || row >= m_rows)
        return;
    if (!m_columns.empty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

void DataSetTableModel::scrolled()
{
    TDataSet *ds = DataSet();
    const int count = heldRows(ds);
    if (count > m_rows && m_insertRow < 0 && readsAtEnd(ds)) {
        // The cursor read the next packet: its rows come after those shown.
        appendRows(count);
    } else if (count != m_rows || m_insertRow >= 0) {
        reset();
        return;
    }
    const int old = m_current;
    m_current = ds && !ds->IsEmpty() ? ds->RecNo() - 1 : -1;
    if (old != m_current)
        emit currentRowChanged(m_current);
    if (!m_columns.empty() && m_current >= 0)
        emit dataChanged(index(m_current, 0), index(m_current, int(m_columns.size()) - 1));
}

void DataSetTableModel::recordChanged(TField *field)
{
    const int row = currentRow();
    if (row < 0 || m_columns.empty())
        return;
    if (!field) {
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
        return;
    }
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c] == field)
            emit dataChanged(index(row, int(c)), index(row, int(c)));
}

TField *DataSetTableModel::fieldAt(int column) const
{
    return column >= 0 && size_t(column) < m_columns.size() ? m_columns[size_t(column)].data()
                                                            : nullptr;
}

int DataSetTableModel::currentRow() const
{
    return m_insertRow >= 0 ? m_insertRow : m_current;
}

bool DataSetTableModel::setCurrentRow(int row)
{
    TDataSet *ds = DataSet();
    if (!ds || row < 0 || row >= m_rows)
        return false;
    if (row == currentRow())
        return true;
    try {
        ds->SetRecNo(row + 1);
        return true;
    } catch (const Exception &e) {
        m_lastError = e.Message();
        return false;
    }
}

void DataSetTableModel::appendRows(int count)
{
    const th::ValueRollback<bool> changing(m_changing, true);
    beginInsertRows(QModelIndex(), m_rows, count - 1);
    m_rows = count;
    endInsertRows();
}

bool DataSetTableModel::canFetchMore(const QModelIndex &parent) const
{
    if (parent.isValid() || m_insertRow >= 0)
        return false;
    // Not while the model tells of a change: a view asks again once it is told.
    if (m_changing)
        return false;
    TCustomClientDataSet *client = countingSource(DataSet());
    return client && client->HasMoreRows();
}

void DataSetTableModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    TCustomClientDataSet *client = countingSource(DataSet());
    try {
        client->GetNextPacket();
    } catch (const Exception &e) {
        m_lastError = e.Message();
        return;
    }
    // Rows read without the cursor moving: nobody else is told, the view only needs them.
    const int count = heldRows(client);
    if (count > m_rows && readsAtEnd(client))
        appendRows(count);
    else if (count != m_rows)
        reset();
}

int DataSetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetTableModel::data(const QModelIndex &index, int role) const
{
    TDataSet *ds = DataSet();
    TField *field = fieldAt(index.column());
    if (!ds || !field || !index.isValid() || index.row() >= m_rows)
        return QVariant();
    if (role == Qt::TextAlignmentRole) {
        switch (field->Alignment()) {
        case taRightJustify:
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        case taCenter:
            return QVariant(int(Qt::AlignCenter));
        default:
            return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    auto read = [&] { return role == Qt::DisplayRole ? field->DisplayText() : field->Text(); };
    const int row = index.row();
    if (row == currentRow() &&
        (ds->IsEditing() || m_insertRow >= 0))
        return read();
    int recNo = row + 1;
    if (m_insertRow >= 0 && row > m_insertRow)
        recNo = row;
    QString text;
    bool ok = false;
    try {
        ok = ds->WithRecord(recNo, [&] { text = read(); });
        // A dataset that counts rows it has not read yet (a query's count) reads them when the
        // grid scrolls to them; without moving its cursor or telling anyone.
        if (auto *client = dynamic_cast<TCustomClientDataSet *>(ds); !ok && client)
            while (!ok && client->HasMoreRows() && client->GetNextPacket() > 0)
                ok = ds->WithRecord(recNo, [&] { text = read(); });
        if (!ok && recNo == ds->RecNo()) {
            text = read();
            ok = true;
        }
    } catch (const Exception &) {
        return QVariant();
    }
    return ok ? QVariant(text) : QVariant();
}

bool DataSetTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TDataSet *ds = DataSet();
    TField *field = fieldAt(index.column());
    if (role != Qt::EditRole || !ds || !field || !index.isValid())
        return false;
    try {
        if (index.row() != currentRow()) {
            ds->CheckBrowseMode();
            ds->SetRecNo(index.row() + 1);
        }
        if (ds->State() != dsEdit && ds->State() != dsInsert)
            ds->Edit();
        field->SetText(value.toString());
        m_lastError.clear();
        return true;
    } catch (const Exception &e) {
        m_lastError = e.Message();
        return false;
    }
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        TField *f = fieldAt(section);
        return f ? QVariant(f->DisplayLabel()) : QVariant();
    }
    return section >= 0 && section < m_rows ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TField *field = fieldAt(index.column());
    if (field && field->CanModify())
        f |= Qt::ItemIsEditable;
    return f;
}
