#pragma once

#include "platform/ui/StdCtrls.h"
#include "querytool/core/kqbClass.h"
#include "querytool/zbvKZWScaledForm.h"

#include <functional>

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class TClientDataSet;

/// "Edit Filter": one filter value of a query value, step by step: the kind of filter, then
/// what that kind needs. The row is read and written only through the definition codec.
class TzbvEditFilterDlg : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TzbvEditFilterDlg(QWidget *AOwner = nullptr);
    ~TzbvEditFilterDlg() override;

    /// The caller's inputs.
    QString DatabaseName;
    TFieldType ValueDatatype = ftUnknown;
    int FilterOperator = 0;
    /// A filter text of the value editor's cell, read in filter mode.
    void LoadFilter(const QString &text);
    /// Works out the kind, question type and default from the row (as on showing).
    void ShowRow();
    /// The row written back in filter mode (after OK).
    QString FilterText() const;
    /// The checks and the completion of OK; false keeps the dialog open (the message shown and
    /// the focus on the control named).
    bool Accept();
    /// Shows the question page of the question-type entry.
    void SelectQuestionPage();
    /// Runs the look-up query of a look-up question (prepared, a SELECT only).
    static bool TryLookup(const QStringList &sql, const QString &databaseName);

    TzbvParamStructure Row;
    QLabel *lblInfo;
    TRadioGroup *rgpType;
    QStackedWidget *pgcKind;
    TEdit *edtFilterValue;
    TComboBox *cmbSpecial;
    TComboBox *FieldValueCombo;
    QPlainTextEdit *memLiteral;
    TEdit *edtPrompt;
    TComboBox *cmbQuestionType;
    QStackedWidget *pgcQuestion;
    TCheckBox *chkMultipleText;
    QPlainTextEdit *memDefault;
    TCheckBox *chkMultipleDate;
    TComboBox *cmbDateDefault;
    QStackedWidget *pgcDateDefault;
    QDateEdit *dtpDefault;
    TComboBox *cmbRelativeDate, *cmbPlusMinus;
    QSpinBox *spnDays;
    QTableWidget *PickListGrid;
    TCheckBox *chkMultiplePick;
    TComboBox *cmbLookupTable;
    TRadioGroup *rgpShowTables;
    TComboBox *cmbField1, *cmbField2;
    TEdit *edtWhere, *edtOrder;
    TCheckBox *chkMultipleLookup;
    TComboBox *cmbPeriodDefault;
    QStackedWidget *pgcPeriodDefault;
    QDateEdit *dtpPeriod;
    TComboBox *cmbRelativePeriod, *cmbPlusMinusPeriod;
    QSpinBox *spnPeriods;
    TCheckBox *chkHideShowAll, *chkShowAll;
    TButton *cmdOK, *cmdCancel;

protected:
    void FormCloseQuery(bool &CanClose) override;

private:
    QWidget *questionPage();
    void followOperator();
    void fillLookupTables();
    void fillLookupFields(bool clear);
    void error(const QString &message, QWidget *focus);
};
