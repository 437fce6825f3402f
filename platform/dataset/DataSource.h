#pragma once

#include "platform/core/Component.h"
#include "platform/dataset/DataSet.h"

#include <QPointer>
#include <functional>
#include <vector>

class TDataLink;

using TDataChangeEvent = std::function<void(TObject *Sender, TField *Field)>;

/// Connects data-aware controls and detail datasets (through data links) to a dataset.
class TDataSource : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool AutoEdit READ AutoEdit WRITE SetAutoEdit)

public:
    explicit TDataSource(QObject *AOwner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return m_dataSet; }
    /// Raises EDatabaseError "Circular datalinks are not allowed" when the dataset is linked
    /// back to this source.
    void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool v) { m_autoEdit = v; }
    /// The dataset's state, dsInactive without a dataset or while disabled.
    TDataSetState State() const { return m_state; }
    /// Puts the dataset into edit mode when AutoEdit and in browse mode.
    void Edit();
    /// Whether this source's dataset is (directly or through masters) linked to `dataSet`.
    bool IsLinkedTo(TDataSet *dataSet) const;

    TNotifyEvent OnStateChange;
    TDataChangeEvent OnDataChange;
    TNotifyEvent OnUpdateData;

    /// The links attached, in attach order (controls' field links and detail links).
    const std::vector<TDataLink *> &DataLinks() const { return m_links; }

    // Used by TDataSet and TDataLink.
    void DataEvent(TDataEvent event, const void *info);
    void AddDataLink(TDataLink *link);
    void RemoveDataLink(TDataLink *link);

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    void notifyLinks(TDataEvent event, const void *info);
    void updateState();

    TDataSet *m_dataSet = nullptr;
    bool m_enabled = true;
    bool m_autoEdit = true;
    TDataSetState m_state = dsInactive;
    std::vector<TDataLink *> m_links;
};

/// The class library's data link: a plain object (not a component) that a control or detail
/// dataset holds to hear its data source's events through its virtuals.
class TDataLink
{
public:
    TDataLink();
    virtual ~TDataLink();

    TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    bool Active() const { return m_active; }
    bool Editing() const { return m_editing; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v);
    /// Starts editing the dataset when the data source allows it; returns Editing.
    bool Edit();
    /// Makes the link write its data (UpdateData) when it is the one that changed.
    void UpdateRecord();
    int ActiveRecord() const { return 0; }
    int BufferCount() const { return 1; }
    int RecordCount() const;

    // Used by TDataSource.
    void DataEvent(TDataEvent event, const void *info);

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField ** /*field*/) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField * /*field*/) {}
    virtual void UpdateData() {}

private:
    void updateState();
    TDataSource *m_dataSource = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
};

/// The link between a data-aware control and one field.
class TFieldDataLink : public TDataLink
{
public:
    TFieldDataLink() = default;

    TField *Field() const { return m_field; }
    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    /// The control the link belongs to (for listings of a form's data-aware controls).
    QObject *Control() const { return m_control; }
    void SetControl(QObject *control) { m_control = control; }
    bool CanModify() const;
    bool Modified() const { return m_modified; }
    /// Marks the control's text as changed, so that UpdateRecord writes it.
    void SetModified() { m_modified = true; }
    /// Reloads the control from the field (OnDataChange) and clears Modified.
    void Reset();

    TNotifyEvent OnDataChange;
    TNotifyEvent OnEditingChange;
    TNotifyEvent OnUpdateData;
    TNotifyEvent OnActiveChange;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField *field) override;
    void UpdateData() override;
    void FocusControl(TField **field) override;

private:
    void updateField();
    TField *m_field = nullptr;
    QString m_fieldName;
    QObject *m_control = nullptr;
    bool m_modified = false;
};

/// The detail's view of its master: calls back when the master scrolls or changes, so the
/// detail can follow (range on key fields, or parameters re-bound and re-opened).
class TMasterDataLink : public TDataLink
{
public:
    explicit TMasterDataLink(TDataSet *detail) : m_detail(detail) {}
    TDataSet *Detail() const { return m_detail; }
    /// The master fields named by `names` ("A;B"), resolved when the master opens.
    void SetFieldNames(const QString &names);
    const QString &FieldNames() const { return m_fieldNames; }
    const std::vector<TField *> &Fields() const { return m_fields; }

    std::function<void()> OnMasterChange;
    std::function<void()> OnMasterDisable;

protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void LayoutChanged() override;
    void RecordChanged(TField *field) override;

private:
    void resolveFields();
    TDataSet *m_detail;
    QString m_fieldNames;
    std::vector<TField *> m_fields;
    std::vector<Variant> m_lastValues;
};
