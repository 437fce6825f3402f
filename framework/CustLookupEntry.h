#pragma once

// The code-table editor "Edit Lookup Tables": a tree of tables by category on the left and the
// chosen table's rows in an editable grid whose titles, check boxes and time formats come from
// the table's own column definitions.

#include "framework/core/LookupEntryRules.h"
#include "platform/ui/Forms.h"

#include <QPointer>
#include <QStringList>

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDataSet;
class TDataSource;
class TDBGrid;
class TEdit;
class TField;
class TQuery;
class TcsPropertySaver;
class TzbvDBNavigator;
class TzbvSQLDataSet;

class TCustomLookupEntryForm : public TForm
{
    Q_OBJECT
public:
    explicit TCustomLookupEntryForm(QWidget *AOwner = nullptr);
    ~TCustomLookupEntryForm() override;

    /// The tree: category nodes hold table nodes whose text is "Caption (TABLE_NAME)".
    struct TTreeEntry
    {
        QString Text;
        QStringList Children;
    };
    /// Replaces the tree; only the tables named here can be opened.
    void SetTreeEntries(const std::vector<TTreeEntry> &entries);

    /// Selects the node of that text (ignoring case) as a click on it does.
    bool SelectNode(const QString &text);
    /// Opens the selected table (`PrepareForEdit`); shows the error and stays usable when the
    /// table cannot be opened.
    virtual void PrepareForEdit();
    /// The table open in the grid (empty when none).
    QString OpenTable() const { return FOpenTable; }
    /// The tables the tree lists.
    QStringList TableNames() const { return m_tables; }
    /// Sorts the grid by a column; "Cannot sort on this field." when the field cannot be sorted.
    void EditGridTitleButtonClick(TField *field);
    void ResetGridFields1Click();
    /// Saves the open table's layout and closes it.
    void CloseTable();
    /// Whether a column shows as a check box (its field's "T;F" value pair).
    bool IsCheckBoxColumn(TField *field) const;
    /// The detail table open below the master (empty when none).
    QString OpenDetailTable() const { return FDetailTable; }

    /// Prints the open table's grid.
    void ReportButtonClick();
    /// Exports the open table's grid through the export dialog (text, comma-delimited).
    void ExportButtonClick();
    /// Exports the open table's grid as a spreadsheet without the dialog and opens it.
    void CreateSpreadsheet1Click();
    /// Drops down the search over the open table; without a choice the table goes back to the
    /// row it was on.
    void SearchButtonClick();

    QTreeWidget *LookupTreeView = nullptr;
    /// The last table chosen, kept per user by the property saver.
    TEdit *SelectedEdit = nullptr;
    TcsPropertySaver *PropertySaver = nullptr;
    QWidget *DetailPanel = nullptr;
    QLabel *DetailLabel = nullptr;
    TDBGrid *DetailEditGrid = nullptr;
    TzbvSQLDataSet *LookupDetailSDS = nullptr;
    TDataSource *LookupDetailSource = nullptr;
    TzbvDBNavigator *LookupNavigator = nullptr;
    TzbvDBNavigator *LookupDetailNavigator = nullptr;
    QMenu *GridPopupMenu = nullptr;
    QString SearchCaption;
    QPushButton *EditButton = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *ReportButton = nullptr;
    QPushButton *ExportButton = nullptr;
    QPushButton *SearchButton = nullptr;
    QWidget *MasterPanel = nullptr;
    QLabel *MasterLabel = nullptr;
    TDBGrid *EditGrid = nullptr;
    TzbvSQLDataSet *LookupSDS = nullptr;
    TDataSource *LookupSource = nullptr;
    TQuery *DomainQuery = nullptr;

protected:
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;

    virtual QString GetDisplayName(TDataSet *DataSet, TField *Field);
    virtual void SetGridEditMasks() {}
    virtual bool UseCheckBoxControls(const QString &TableName, const QString &FieldName);
    virtual void SetLookupSDSSQL(const QString &TableName);
    virtual void ProcessFieldNames(TDataSet *DataSet, TDBGrid *Grid);
    virtual void SetCustomControlType(TField *Field, TDBGrid *Grid);
    virtual void UpdateNodeAtStartup(QTreeWidgetItem *Node, const QString &TableName);
    /// Shows the search's row list over the open table; true when a row was chosen (the
    /// table then stands on it).
    virtual bool DropDownSearch();

    QStringList TableNameList;
    QStringList ExcludedFieldsList;

private:
    void treeSelectionChanged();
    void openMaster(const QString &table);
    void openDetail(const QString &table);
    void closeDetail();
    void saveLayout();
    void restoreLayout();
    void applyColumnWidths();
    void hideExcludedFields();
    void setNodeImage(QTreeWidgetItem *node, int image);
    QString domainOf(const QString &table, const QString &field);

    QPointer<QObject> m_checkDelegate;
    QTreeWidgetItem *FEditNode = nullptr;
    QString FOpenTable;
    QString FDetailTable;
    bool m_titleButtons = true;
    QStringList m_checkFields;
    /// The tables of the tree's table nodes: the only ones that may be opened.
    QStringList m_tables;
};
