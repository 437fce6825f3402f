#pragma once

// The multi-select lookup combo: a read-only combo whose drop-down is a dialog listing the code
// table with a check-box column. Its text is the comma-separated list of the ticked keys (or
// descriptions); the ticks live only in the in-memory lookup table and follow the text.

#include "controls/core/LookupSelectRules.h"
#include "platform/core/StringList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QPointer>

class QTableWidget;

/// The combo's drop-down dialog: the lookup rows with their tick in the "Include" column,
/// Select All / UnSelect All, OK and Cancel. Clicking a row's Include cell ticks or unticks it in
/// the lookup table at once.
class TzbvLookupComboDialog : public TForm
{
    Q_OBJECT

public:
    explicit TzbvLookupComboDialog(QWidget *owner = nullptr);

    /// Builds the columns from `Selected` lines (field, tab, width, tab, title, ...; all fields
    /// when empty) over `Table` and its select field.
    void Setup(TDataSet *Table, const QString &SelectField, const TStringList &Selected);
    /// Re-reads the ticks from the lookup table.
    void RefreshTicks();
    /// Column widths of the grid, by field name.
    QList<QPair<QString, int>> ColumnPixels() const;

    QTableWidget *Grid = nullptr;
    TButton *UserButton1 = nullptr;
    TButton *UserButton2 = nullptr;
    TButton *OKButton = nullptr;
    TButton *CancelButton = nullptr;

private:
    void cellClicked(int row, int column);

    TDataSet *m_table = nullptr;
    QString m_selectField;
    QStringList m_fields;
    int m_selectColumn = -1;
};

class TzbvDBLookupComboDlg : public TEdit
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive STORED false)
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(QString LookupFilter READ LookupFilter WRITE SetLookupFilter)
    Q_PROPERTY(QString KeyFieldName READ KeyFieldName WRITE SetKeyFieldName)
    Q_PROPERTY(QString DescriptionFieldName READ DescriptionFieldName WRITE SetDescriptionFieldName)
    Q_PROPERTY(QString WhereAlias READ WhereAlias WRITE SetWhereAlias)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString GridLayoutKey READ GridLayoutKey WRITE SetGridLayoutKey)

public:
    explicit TzbvDBLookupComboDlg(QWidget *parent = nullptr);
    ~TzbvDBLookupComboDlg() override;

    // ---- Properties.
    bool Active() const { return FActive; }
    void SetActive(bool value);
    QString DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &v) { FDatabaseName = v; }
    QString TableName() const { return FTableName; }
    void SetTableName(const QString &v) { FTableName = v; }
    QString LookupFilter() const { return FLookupFilter; }
    void SetLookupFilter(const QString &v) { FLookupFilter = v; }
    QString KeyFieldName() const { return FKeyFieldName; }
    void SetKeyFieldName(const QString &v) { FKeyFieldName = v; }
    QString DescriptionFieldName() const { return FDescriptionFieldName; }
    void SetDescriptionFieldName(const QString &v) { FDescriptionFieldName = v; }
    TzbvLookupDisplayMode DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TzbvLookupDisplayMode v) { FDisplayMode = v; }
    QString WhereAlias() const { return FWhereAlias; }
    void SetWhereAlias(const QString &v) { FWhereAlias = v; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; }
    QString GridLayoutKey() const { return FGridLayoutKey; }
    void SetGridLayoutKey(const QString &v) { FGridLayoutKey = v; }
    /// The form's own code table; when unset the combo builds one from the names above.
    TDataSet *LookupTable() const { return FLookupTable; }
    void SetLookupTable(TDataSet *table) { FLookupTable = table; }
    QString LookupField() const { return FLookupField; }
    void SetLookupField(const QString &v) { FLookupField = v; }
    TStringList &Selected() { return FSelected; }
    QString UserButton1Caption() const { return FUserButton1Caption; }
    QString UserButton2Caption() const { return FUserButton2Caption; }
    bool AutoDropDown() const { return FAutoDropDown; }
    bool Canceled() const { return FCanceled; }
    /// The open dialog, while it is shown.
    TzbvLookupComboDialog *Dialog() const { return FDialog; }

    // ---- The component's own handlers, under the names they are chained with.
    const TNotifyEvent &InternalOnUserButton1Click() const { return FInternalOnUserButton1Click; }
    const TNotifyEvent &InternalOnUserButton2Click() const { return FInternalOnUserButton2Click; }
    const TNotifyEvent &InternalOnInitDialog() const { return FInternalOnInitDialog; }
    const TNotifyEvent &InternalOnCloseDialog() const { return FInternalOnCloseDialog; }
    const TNotifyEvent &InternalOnEnter() const { return FInternalOnEnter; }

    // ---- Dialog events (Sender is the dialog; OnEnter's is the combo).
    TNotifyEvent OnUserButton1Click;
    TNotifyEvent OnUserButton2Click;
    TNotifyEvent OnInitDialog;
    TNotifyEvent OnCloseDialog;
    TNotifyEvent OnCloseUp;

    void HookEvents();
    void UnHookEvents();

    void SelectAll();
    void ClearAll();
    int SelectedCount();
    void SetLookupTableFromText(const QString &Text);
    void SetLookupTableFromText();
    void SetLookupTableFromDataset(TDataSet *Source, const QString &SourceKeyFieldName);
    void UpdateDatasetFromDlg(TDataSet *Source, const QString &SourceKeyFieldName,
                              const QString &SourceDescFieldName);

    QString WhereCondition(TzbvConditionPrefix Prefix = cpNone);
    QString FilterCondition(TzbvConditionPrefix Prefix = cpNone) { return WhereCondition(Prefix); }
    QString InParameter();
    QString ReportBuilderList();
    QString ZorvanFilterString();
    void ZorvanFilterArray(TzbvZorvArray &Result);

    QString GetTextFromLookupTable();
    void SetTextFromLookupTable();

    /// Runs the dialog; afterwards the text follows the ticks, or the ticks the text on Cancel.
    virtual void DropDown();
    virtual void CloseUp();
    virtual void Change();
    void TestIfTextChanged();

private:
    void SetupLookupTable();
    QString DisplayField() const;
    bool TableOpen() const { return FLookupTable && FLookupTable->Active(); }
    void DoUserButton1Click(TObject *Sender);
    void DoUserButton2Click(TObject *Sender);
    void DoInitDialog(TObject *Sender);
    void DoCloseDialog(TObject *Sender);
    void DoEnter(TObject *Sender);

    QString FDescriptionFieldName, FTableName;
    TzbvLookupDisplayMode FDisplayMode = ldmKey;
    QString FKeyFieldName, FDatabaseName;
    bool FWeSetTheHooks = false;
    bool FWeCreatedLookupTable = false;
    TNotifyEvent FInternalOnUserButton2Click, FInternalOnInitDialog, FInternalOnCloseDialog,
        FInternalOnUserButton1Click, FInternalOnEnter;
    bool FActive = false;
    QString FWhereAlias, FLookupFilter;
    bool FInteractiveMode = false;
    bool FCanceled = false;
    QString FGridLayoutKey;

    QPointer<TDataSet> FLookupTable;
    QString FLookupField;
    QString FCaption = QStringLiteral("Lookup");
    TStringList FSelected;
    QString FUserButton1Caption, FUserButton2Caption;
    bool FAutoDropDown = false;
    QPointer<TzbvLookupComboDialog> FDialog;
};
