#pragma once

#include "platform/ui/StdCtrls.h"
#include "querytool/zbvKZWScaledForm.h"

#include <QPointer>

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class TkqbPageControl;
class TkqbQueryEditor;
class TkqbStringGrid;
class TkqbTableTree;
class TPopupMenu;
class TMenuItem;
class TzbvEditFilterDlg;

/// The designer's floating property window: the value column and filter row selected in the
/// values grid as a property sheet, the filter's command and values, and an expression built
/// from tables, functions, operators and parameters. It reads from and writes back to the
/// designer's grid.
class TfrmKqbValueEditor : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbValueEditor(QWidget *AOwner = nullptr);

    /// Binds the editor to the designer: its grid's current cell is loaded as it moves.
    void SetDesigner(TkqbQueryEditor *designer);
    TkqbQueryEditor *Designer() const { return m_designer; }
    /// Loads designer column `col`, filter row `row` (raised to 5); `valueIndex` -1 for none.
    void LoadValue(int col, int row, int valueIndex);
    /// Writes the sheet back into the designer's grid; false when the user must correct
    /// something (the message has been shown).
    bool SaveValue();
    /// Chooses a command; the user's choice keeps the values that still fit.
    void SetCommand(int command, bool byUser);
    int Command() const;
    /// The value rows' texts in order.
    QStringList FilterValues() const;
    void SetFilterValue(int index, const QString &text);
    /// The filter definition dialog for the current value row; true when it closed with OK.
    bool EditFilter();
    /// The current value cell read as a filter and checked for the value's type.
    bool CheckFilter();
    void ClearFilter();
    void RestoreFilter();
    /// Puts `text` into the expression memo (see InsertExpressionText).
    void InsertExpression(const QString &text);
    /// The table tree and the parameter list made again from the designer.
    void LoadExpressionLists();
    /// The sheet's texts: the value page's column 1 by row.
    QString ValueCell(int row) const;
    void SetValueCell(int row, const QString &text);
    /// The page for a designer grid row as the editor is shown on it: a filter row (5 and
    /// below) on "&Filter", any other on "&Value" with the row of that cell chosen.
    void ShowGridRowPage(int row);
    /// Called with the filter dialog before it runs (tests drive it from here).
    std::function<void(TzbvEditFilterDlg *)> OnEditFilter;

    QComboBox *cmbValues;
    TkqbPageControl *pgcValue;
    TkqbStringGrid *grdValue;
    TkqbStringGrid *grdFilter;
    QComboBox *cmbDistinct, *cmbType, *cmbShow, *cmbSort, *cmbAlignment, *cmbNumber, *cmbCommand;
    QSpinBox *spnWidth;
    TButton *cmdEdit, *cmdClear, *cmdRestore, *cmdCheck;
    TCheckBox *chkIgnoreTimes;
    QTabBar *tabExpression;
    QStackedWidget *stkExpression;
    TkqbTableTree *outTables;
    QListWidget *lstFunctions, *lstOperators, *lstParameters;
    QPlainTextEdit *memExpression;
    TPopupMenu *mnuPopup;
    TMenuItem *mnuStayOnTop, *mnuHide, *mnuClearValues, *mnuRestoreValues, *mnuHelp;

    int fGrid = -1;
    int fFilter = 5;
    int fValue = -1;
    int fEditValues = 20;
    bool IsClosing = false;
    bool IsLoading = false;
    bool IsChanged = false;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pageChanged();
    void switchValue(const QString &name);
    void switchFilter(int number);
    void markChanged();
    void refreshNames();
    int fieldType() const;
    QPointer<TkqbQueryEditor> m_designer;
    bool m_memoModified = false;
};

/// Opens the value editor from the designer's hand-off: makes it on first use, beside the
/// designer, and loads the cell; (-2, -2) closes it.
void AttachValueEditor(TkqbQueryEditor *designer);
