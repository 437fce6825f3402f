#pragma once

#include "framework/csPropertySaver.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/core/kqbSqlGen.h"
#include "querytool/zbvKZWScaledForm.h"

#include <QList>
#include <QTableWidget>

#include <QRect>
#include <QSize>
#include <functional>

class QScrollArea;
class QTableWidget;
class TClientDataSet;
class TDataSet;
class TzbvDBLookupComboDlg;
class TzbvDBLookupDlg;

// The run-time questions of a stored query: one row per question with its label, an input
// that suits its kind and a "Show All" box.

/// The question's name followed by the query file's name, kept to letters, digits and "_"
/// (the first character only a letter or "_"): the name under which its answers are kept.
QString GetComponentName(const QString &paramName, const QString &fileName);
/// The values as an IN list: blanks dropped, numbers as they are, other texts in single
/// quotes with their quotes doubled; joined by ",".
QString GetFilterFromValues(const QStringList &values, bool numbers);
/// The non-empty trimmed values of the dataset's first field joined by ",": numbers as they
/// are, other values in single quotes with their quotes doubled. With `selectField`, only the
/// rows where that Boolean field is true.
QString GetFilterFromDataset(TDataSet &dataset, const QString &selectField = QString());
/// A saved list of answers as its values: split at commas, with "'" as the quote character
/// when the text holds one.
QStringList SplitSavedAnswers(const QString &text);
/// "KZW_" + kind + "_" + value, every character other than ".", digits, letters and "_" made
/// "_", at most 200 characters.
QString GridLayoutKeyFor(const QString &kind, const QString &value);
/// The size a saved layout gives the form: scaled from `storedPpi` to `currentPpi`, kept
/// within `workArea`; an invalid size (smaller than 300 by 150) when it is to be ignored.
QSize RestoredLayoutSize(int width, int height, int storedPpi, int currentPpi,
                         const QRect &workArea);

/// The value grid of a question with several answers: one answer per line. `GridChanges` is
/// the answer list of the last OK, under which the property saver keeps it; setting it refills
/// the lines unless the grid is one that is not refilled (dates).
class TkqbValueGrid : public QTableWidget
{
    Q_OBJECT
    Q_PROPERTY(QString GridChanges READ GridChanges WRITE SetGridChanges)

public:
    TkqbValueGrid(int rows, QWidget *parent);
    QString GridChanges() const { return m_changes; }
    void SetGridChanges(const QString &text);
    /// The lines' values, blanks included.
    QStringList Values() const;
    void SetValues(const QStringList &values);
    void KeepChanges(const QString &text) { m_changes = text; }
    bool Refill = true;

private:
    QString m_changes;
};

/// The member question's input: shows the chosen member's name; `Hint` holds the member's table
/// key and `DataField` the name shown, both kept for the next run. The button runs the search.
class TkqbComboDlg : public TEdit
{
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

public:
    explicit TkqbComboDlg(QWidget *parent = nullptr);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString &value) { m_dataField = value; }
    /// Runs when the button is pressed.
    std::function<void(TkqbComboDlg *)> OnCustomDlg;
    QAction *DialogButton;

private:
    QString m_dataField;
};

/// The " Filter Values" form.
class TfrmKqbParams : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbParams(QWidget *AOwner = nullptr);
    ~TfrmKqbParams() override;

    /// Builds one row per row of `params` (the prompt's dataset: ParamName, ParamValue,
    /// ValueList, ControlType, ShowAll, HideShowAll, MultipleChoices, ...). `fileName` is the
    /// query's file: answers are kept per question and file.
    void SetUpObjects(TDataSet &params, const QString &fileName);
    /// Writes the answers into `params` (ParamValue, ShowAll); false, with the message shown and
    /// the row's input focused, when an answer is blank without "Show All".
    bool ReadAnswers(TDataSet &params);
    /// Every input back to its question's default and every "Show All" to its definition.
    void ResetToDefaults();
    /// Every input emptied and every "Show All" cleared.
    void ClearValues();
    /// Reads the saved layout (FilterValuesLayout) and the answers saved last time.
    void RestoreFormLayout();
    void SaveFormLayout();

    /// One question's row.
    struct Row
    {
        QString name;
        QString controlType;
        QString defaultValue;
        bool defaultShowAll = false;
        bool multiple = false;
        QWidget *control = nullptr;
        TCheckBox *showAll = nullptr;
        TLabel *label = nullptr;
    };
    const QList<Row> &Rows() const { return fRows; }
    /// The dataset OK writes the answers into.
    void SetParamsDataSet(TDataSet *params) { fParams = params; }
    /// Runs the member search for `control` (`ComboDlgCustomDlg`).
    void ComboDlgCustomDlg(TkqbComboDlg *control);
    /// A member chosen in the search: the control shows "LAST_NAME, FIRST_NAME MI" and keeps
    /// MEMBER_TABLE_ID in its hint.
    void GenericMemberSearchDlgAfterRecordSelection(TDataSet *member);
    /// Answers saved last time for this query file, grids and member questions included.
    void LoadSavedAnswers();

    TLabel *TitleLabel;
    TPanel *ButtonPanel;
    TButton *OKButton;
    TButton *CancelButton;
    TButton *HelpButton;
    TGroupBox *ValuesGroup;
    TButton *DefaultsButton;
    TButton *PreviousButton;
    TButton *ClearButton;
    QScrollArea *ScrollBox = nullptr;
    QWidget *panMain = nullptr;
    TcsPropertySaver *ParamPropertySaver;
    TzbvDBLookupDlg *GenericMemberSearchDlg;
    TkqbComboDlg *CurrentComboDlg = nullptr;
    bool IsOK = false;
    QString DatabaseName;
    int ControlMargin = 3;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeControl(Row &row, const QString &valueList, TDataSet &params);
    QWidget *makeMultiSelect(Row &row, const QString &valueList, TDataSet &params);
    void setControlValue(const Row &row, const QString &value);
    QString controlValue(const Row &row) const;
    void controlChanged(int index);
    void okClick();
    void layoutRows();
    QList<Row> fRows;
    QList<TClientDataSet *> fChoiceTables;
    QString fFileName;
    TDataSet *fParams = nullptr;
    bool fLoading = false;
};

/// The prompt every query run asks through: the " Filter Values" form, modal.
class TkqbParamPrompter : public querytool::IParamPrompter
{
public:
    bool Execute(TDataSet &params, const QString &databaseName) override;
    void SetQueryFileName(const QString &fileName) override { m_fileName = fileName; }

private:
    QString m_fileName;
};

/// Installs the form as the prompt of every query run (safe to repeat).
void InstallParamPrompter();
