#pragma once

#include "platform/core/StringList.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"

#include <QPointer>

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TSortType { stNone, stData, stText, stBoth };

/// A report-style list of the rows of a view dataset: the key (IndexField) in the first column,
/// the display fields in the next ones. Opening a row shows the record in a detail form of the
/// registered class EditFormType, on the edit dataset (a TzbvSQLDataSet whose first parameter is
/// the key); posts of the edit dataset update the list in place.
///
/// The form sets the properties and then calls Loaded() once. The edit dataset's BeforePost and
/// AfterPost are chained (the form's own handlers keep running first). The detail form is owned
/// by the list view.
class TzbvDBListView : public TListView
{
    Q_OBJECT
    Q_PROPERTY(QString DataSetDescription READ DataSetDescription WRITE SetDataSetDescription)
    Q_PROPERTY(QObject *EditDataset READ EditDataSetObject WRITE SetEditDataSetObject)
    Q_PROPERTY(QObject *EditDataSet READ EditDataSetObject WRITE SetEditDataSetObject)
    Q_PROPERTY(QObject *ViewDataSet READ ViewDataSetObject WRITE SetViewDataSetObject)
    Q_PROPERTY(QString IndexField READ IndexField WRITE SetIndexField)
    Q_PROPERTY(QStringList DisplayFields READ DisplayFieldsList WRITE SetDisplayFieldsList)
    Q_PROPERTY(QString EditFormType READ EditFormType WRITE SetEditFormType)
    Q_PROPERTY(
        bool UseDefaultDblClickEvent READ UseDefaultDblClickEvent WRITE SetUseDefaultDblClickEvent)
    Q_PROPERTY(int ViewStyle READ ViewStyle WRITE SetViewStyle)
    Q_PROPERTY(int SortType READ SortType WRITE SetSortType)
    Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)

public:
    explicit TzbvDBListView(QWidget *AOwner = nullptr);
    ~TzbvDBListView() override;

    /// Installs the double-click handler, builds the list and chains the edit dataset's post
    /// events. Runs once; later calls do nothing.
    void Loaded();

    const QString &DataSetDescription() const { return FDataSetDescription; }
    void SetDataSetDescription(const QString &value) { FDataSetDescription = value; }
    TDataSet *EditDataSet() const { return FEditDataset; }
    void SetEditDataSet(TDataSet *value);
    TDataSet *ViewDataSet() const { return FViewDataset; }
    void SetViewDataSet(TDataSet *value) { FViewDataset = value; }
    const QString &IndexField() const { return FIndexField; }
    void SetIndexField(const QString &value) { FIndexField = value; }
    TStringList &DisplayFields() { return FDisplayFieldList; }
    /// Copies the lines.
    void SetDisplayFields(const TStringList &value);
    const QString &EditFormType() const { return FEditFormType; }
    /// Stores the name and, outside design time, finds the registered form class of that name;
    /// raises the registry's not-found error for a name nobody registered.
    void SetEditFormType(const QString &value);
    bool UseDefaultDblClickEvent() const { return FUseDefaultDblClickEvent; }
    void SetUseDefaultDblClickEvent(bool value) { FUseDefaultDblClickEvent = value; }
    int ViewStyle() const { return FViewStyle; }
    void SetViewStyle(int value) { FViewStyle = value; }
    int SortType() const { return FSortType; }
    /// stText and stBoth keep the rows in caption order.
    void SetSortType(int value);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value) { FHideSelection = value; }
    /// The data source on the edit dataset, owned by the list view.
    TDataSource *EditDataSource() const { return FEditDataSource; }

    /// Rebuilds the columns, reloads the rows and sizes the columns.
    void RefreshListView();
    /// Reloads the rows only. Failures leave the list as far as it got, without a message.
    void RefreshData();
    /// Sizes each column to its header and content (to its content alone when that is wider
    /// than the column was).
    void AdjustColumnWidths();
    /// Opens the detail form on a new record of the edit dataset.
    void AddNewDetail(TObject *Sender);
    /// Opens the detail form on the selected row's record, or says "Record could not be found.".
    void OpenDetailForm();
    /// Deletes the selected row's record and the row after the user agreed.
    void DeleteSelectedNode(TObject *Sender);
    /// The double-click handler installed by Loaded: opens the record, then runs the handler the
    /// list had before.
    void NewDblClick(TObject *Sender);
    /// Whether `Component` still exists and is owned by the list view.
    bool ComponentStillOwned(const QObject *Component) const;

    /// The open detail form (owned by the list view), or nullptr.
    TForm *DetailForm() const { return FDetailForm; }
    const TFormClass &DetailFormClass() const { return FDetailFormClass; }
    bool FirstTime() const { return FFirstTime; }
    TNotifyEvent AfterOpenDetailForm;

    /// The chained handlers put on the edit dataset.
    TDataSetNotifyEvent InternalBeforePost;
    TDataSetNotifyEvent InternalAfterPost;

private:
    QObject *EditDataSetObject() const { return FEditDataset; }
    void SetEditDataSetObject(QObject *value) { SetEditDataSet(qobject_cast<TDataSet *>(value)); }
    QObject *ViewDataSetObject() const { return FViewDataset; }
    void SetViewDataSetObject(QObject *value) { SetViewDataSet(qobject_cast<TDataSet *>(value)); }
    QStringList DisplayFieldsList() const { return FDisplayFieldList.toQStringList(); }
    void SetDisplayFieldsList(const QStringList &value);

    void buildColumns();
    bool findRecord(const QString &key);
    void ensureDetailForm();
    void updateAfterPost(TDataSet *dataSet);
    QStringList displayTexts(const TDataSet *dataSet) const;
    void hookEditDataSet();
    void unhookEditDataSet();

    QPointer<TDataSet> FEditDataset;
    QPointer<TDataSource> FEditDataSource;
    QPointer<TDataSet> FViewDataset;
    QString FIndexField;
    TStringList FDisplayFieldList;
    QString FEditFormType;
    TNotifyEvent FOldEvent;
    TFormClass FDetailFormClass;
    QString FDataSetDescription;
    bool FFirstTime = true;
    bool FUseDefaultDblClickEvent = true;
    int FViewStyle = vsReport;
    int FSortType = stText;
    bool FHideSelection = true;
    TDataSetState OldState = dsInactive;
    QPointer<TForm> FDetailForm;
    QPointer<TDataSet> m_hookedDataSet;
    bool m_destroying = false;
};
