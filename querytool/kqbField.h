#pragma once

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/zbvKZWScaledForm.h"

#include <functional>

class QComboBox;
class QToolButton;
class TkqbModel;
class TkqbStringGrid;
class TkqbTableList;

/// "Edit Fields": the fields of one data-model table as a grid (alias, name, type, size,
/// alignment, format), edited in place, reordered by dragging rows, added and removed. Closing
/// with changes checks the rows and asks whether to save them into the model table.
class TfrmKqbField : public TKzwScaledForm
{
    Q_OBJECT

public:
    /// Grid columns; row 0 holds the titles, the fields start at row 1.
    enum Column {
        colIndicator,
        colAlias,
        colName,
        colType,
        colSize,
        colAlignment,
        colFormat,
        colFieldIndex,
        colTypeIndex,
        colAlignIndex,
        colCount
    };

    explicit TfrmKqbField(QWidget *AOwner = nullptr);

    /// The table to edit (its index in `model`) and the field list of its box in the diagram.
    void SetUp(TkqbModel *model, int tableIndex, TkqbTableList *list);
    /// One row per live field in position order; the first alias cell selected, no changes.
    void LoadFields();
    /// An empty row after the current one: a string of size 25, left aligned.
    void AddField();
    /// Removes the current row: a saved field after asking, and then at once in the model.
    void RemoveField();
    /// The rows' check from the top; the first fault is shown and gives false.
    bool ValidateFields();
    /// The rows into the model table (new fields first made as "tmp"); false, with the
    /// message shown, when a field could not be made or renamed.
    bool SaveFields();
    /// A row dragged onto another data row moves there.
    void DropRow(int source, int target);
    void ChooseType(int index);
    void ChooseAlignment(int index);
    /// The alias of the table being edited.
    QString TableAlias() const;

    TPanel *panToolbar;
    QToolButton *cmdAddField;
    QToolButton *cmdRemoveField;
    QToolButton *cmdRenameTable;
    QToolButton *cmdHelp;
    TkqbStringGrid *grdFields;
    QComboBox *cmbType;
    QComboBox *cmbAlign;

    int TableIndex = -1;
    TkqbTableList *TableList = nullptr;
    bool IsChanged = false;
    int DragRow = -1;
    /// The diagram's rename of the table; the dialog's caption follows.
    std::function<void()> OnRenameTable;
    /// Runs after a successful save (the diagram recomputes its join lines).
    std::function<void()> OnFieldsSaved;

protected:
    void FormCloseQuery(bool &CanClose) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cellSelected(int row, int col);
    void hideCombos();
    int fieldRows() const;

    TkqbModel *m_model = nullptr;
    QPoint m_pressAt;
};

/// "Choose Table": one of the diagram's table aliases, picked from a sorted list.
class TfrmKqbChooseTable : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbChooseTable(QWidget *AOwner = nullptr);

    TLabel *lblTableName;
    TComboBox *TableNameCombo;
    TButton *cmdOK;
    TButton *cmdCancel;
};
