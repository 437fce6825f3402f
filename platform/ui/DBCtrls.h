#pragma once

#include "platform/dataset/DataSource.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

#include <QTableView>

class DataSetTableModel;

/// The published DataSource and DataField of a data-aware control.
#define TH_DATA_PROPERTIES                                                                         \
    Q_PROPERTY(QObject *DataSource READ DataSourceObject WRITE SetDataSourceObject)                \
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)                                \
    Q_PROPERTY(QString Datafield READ DataField WRITE SetDataField STORED false)

/// What every data-aware control has: the field link, DataSource and DataField, and the Field.
class TDataControlSurface
{
public:
    virtual ~TDataControlSurface();

    ::TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(::TDataSource *source) { m_link.SetDataSource(source); }
    QObject *DataSourceObject() const { return m_link.DataSource(); }
    void SetDataSourceObject(QObject *source);
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    TField *Field() const { return m_link.Field(); }
    TFieldDataLink &DataLink() { return m_link; }

protected:
    TFieldDataLink m_link;
};

/// A data-aware edit: shows its field, puts the dataset in edit state when the user types (with
/// the data source's AutoEdit), writes the text to the field on exit or when the dataset posts,
/// and shows changes made to the field in code. Escape undoes the typing.
class TDBEdit : public TMaskEdit, public TDataControlSurface
{
    Q_OBJECT
    TH_DATA_PROPERTIES

public:
    explicit TDBEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void loadFromField();
    bool m_loading = false;
};

/// A data-aware memo.
class TDBMemo : public TMemo, public TDataControlSurface
{
    Q_OBJECT
    TH_DATA_PROPERTIES

public:
    explicit TDBMemo(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_loading = false;
};

/// A data-aware check box: checked when the field holds ValueChecked ('T'), unchecked for
/// ValueUnchecked ('F') and for null; there is no grey state. A click writes the field at once.
class TDBCheckBox : public TCheckBox, public TDataControlSurface
{
    Q_OBJECT
    TH_DATA_PROPERTIES
    Q_PROPERTY(QString ValueChecked READ ValueChecked WRITE SetValueChecked)
    Q_PROPERTY(QString ValueUnchecked READ ValueUnchecked WRITE SetValueUnchecked)

public:
    explicit TDBCheckBox(QWidget *parent = nullptr);

    QString ValueChecked() const { return m_valueChecked; }
    void SetValueChecked(const QString &value) { m_valueChecked = value; }
    QString ValueUnchecked() const { return m_valueUnchecked; }
    void SetValueUnchecked(const QString &value) { m_valueUnchecked = value; }

protected:
    void nextCheckState() override;

private:
    QString m_valueChecked = QStringLiteral("T");
    QString m_valueUnchecked = QStringLiteral("F");
    bool m_loading = false;
};

/// A data-aware combo box. Items may be a map list "display<TAB>value": the box shows the display
/// text and the field stores the value.
class TDBComboBox : public TComboBox, public TDataControlSurface
{
    Q_OBJECT
    TH_DATA_PROPERTIES
    Q_PROPERTY(bool MapList READ MapList WRITE SetMapList)

public:
    explicit TDBComboBox(QWidget *parent = nullptr);

    bool MapList() const { return m_mapList; }
    void SetMapList(bool mapList);
    /// The stored value of the current item (its map value, or its text).
    QString CurrentValue() const;

private:
    void loadFromField();
    void userChanged();
    bool m_mapList = false;
    bool m_loading = false;
};

/// A data-aware look-up combo: the field holds a key of the list dataset (KeyField), the box
/// shows that record's ListField.
class TDBLookupComboBox : public TComboBox, public TDataControlSurface
{
    Q_OBJECT
    TH_DATA_PROPERTIES
    Q_PROPERTY(QObject *ListSource READ ListSourceObject WRITE SetListSourceObject)
    Q_PROPERTY(QString KeyField READ KeyField WRITE SetKeyField)
    Q_PROPERTY(QString ListField READ ListField WRITE SetListField)

public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);
    ~TDBLookupComboBox() override;

    ::TDataSource *ListSource() const { return m_listLink.DataSource(); }
    void SetListSource(::TDataSource *source);
    QObject *ListSourceObject() const { return ListSource(); }
    void SetListSourceObject(QObject *source);
    QString KeyField() const { return m_keyField; }
    void SetKeyField(const QString &name);
    QString ListField() const { return m_listField; }
    void SetListField(const QString &name);
    /// The key of the shown item (null when none).
    Variant KeyValue() const;
    /// Reads the list dataset again.
    void RefreshList();

private:
    class ListLink : public TDataLink
    {
    public:
        explicit ListLink(TDBLookupComboBox *owner) : m_owner(owner) {}

    protected:
        void ActiveChanged() override { m_owner->RefreshList(); }
        void DataSetChanged() override;
        /// Moving through the list changes none of its items; refilling here would put the
        /// cursor back under a caller that walks the list, which then never reaches its end.
        void DataSetScrolled(int) override {}
        void LayoutChanged() override { m_owner->RefreshList(); }

    private:
        TDBLookupComboBox *m_owner;
    };

    void loadFromField();
    void userChanged();
    ListLink m_listLink{this};
    QString m_keyField;
    QString m_listField;
    QList<Variant> m_keys;
    bool m_loading = false;
    bool m_filling = false;
};

/// A data-aware date picker; a null field shows blank.
class TDBDateTimePicker : public TDateTimePicker, public TDataControlSurface
{
    Q_OBJECT
    TH_DATA_PROPERTIES

public:
    explicit TDBDateTimePicker(QWidget *parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void loadFromField();
    bool m_loading = false;
};

/// A data-aware label (the field's display text).
class TDBText : public TLabel, public TDataControlSurface
{
    Q_OBJECT
    TH_DATA_PROPERTIES

public:
    explicit TDBText(QWidget *parent = nullptr);
};

/// A data-aware picture from a blob field holding an image file's bytes.
class TDBImage : public TImage, public TDataControlSurface
{
    Q_OBJECT
    TH_DATA_PROPERTIES
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    explicit TDBImage(QWidget *parent = nullptr);
    bool ReadOnly() const { return m_link.ReadOnly(); }
    void SetReadOnly(bool readOnly) { m_link.SetReadOnly(readOnly); }
    /// Stores `picture` (as PNG) in the field, putting the dataset in edit state.
    void StorePicture(const QPixmap &picture);
};

/// The data grid: rows of the dataset on its table model. The grid's current row is the
/// dataset's current record; editing a cell edits the field (dataset in edit state); moving to
/// another row posts, as the dataset does when it scrolls.
class TDBGrid : public TControl<QTableView>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QObject *DataSource READ DataSourceObject WRITE SetDataSourceObject)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    ::TDataSource *DataSource() const;
    void SetDataSource(::TDataSource *source);
    QObject *DataSourceObject() const;
    void SetDataSourceObject(QObject *source);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    DataSetTableModel *Model() const { return m_model; }
    /// The field of the current column.
    TField *SelectedField() const;
    /// The title a model column shows: its field's display label.
    virtual QString ColumnTitle(int logicalColumn) const;
    /// The width that shows a column's title whole in the title row's font, with the room the
    /// style keeps around it and the sort mark's room when the title row shows one.
    int TitleWidth(int logicalColumn) const;
    /// A long text field's column starts at most this many characters wide.
    static constexpr int MaxDefaultColumnChars = 40;

    TNotifyEvent OnCellClick;
    TNotifyEvent OnColEnter;

protected:
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }
    /// Rows follow the font (a zoomed form changes it after the grid is built).
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    /// Opening a cell editor first puts the dataset in edit state (through the data source, so
    /// AutoEdit holds); a dataset that cannot edit keeps the cell closed.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    /// Each column as wide as its field's display width (at most MaxDefaultColumnChars
    /// characters) and its title; while the dataset keeps the same fields, the widths the user
    /// gave them stay.
    void sizeColumns();

    DataSetTableModel *m_model;
    bool m_readOnly = false;
    bool m_syncing = false;
    int m_column = 0;
    QStringList m_sizedFields;
};
