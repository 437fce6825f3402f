#pragma once

// Automatic checks: the list of definitions ("Automatic Checks") with its Create and
// "Export/Edit Checks" buttons, the definition editor, the creation dialog ("Create Automatic
// Check Batch") over processes/core/AutoChecks.h, and the export dialog ("Edit/Export Automatic
// Checks").
//
// The list offers two runs, so the process runner clicks the button it names instead of calling
// one run method.

#include "framework/CustListChoiceEntry.h"
#include "framework/ProcessEntry.h"
#include "platform/dataset/DataSource.h"
#include "processes/core/AutoChecks.h"

#include <memory>

class TButton;
class TCheckBox;
class TComboBox;
class TDateTimePicker;
class TDBCheckBox;
class TDBComboBox;
class TDBDateTimePicker;
class TDBEdit;
class TGroupBox;
class TPanel;
class TDBGrid;
class TLabel;
class TRadioGroup;
class TzbvClientDataSet;
class TzbvSQLDataSet;

/// "Edit/Export Automatic Checks".
class TCustomAutoCheckExportForm : public TForm
{
    Q_OBJECT
public:
    explicit TCustomAutoCheckExportForm(QWidget *AOwner = nullptr);
    ~TCustomAutoCheckExportForm() override;

    /// "One Type" with `code`, or "All" when `code` is empty; both dates.
    void Setup(const QString &code, const QDate &start, const QDate &end);
    processes::CheckExportSelection Selection() const;
    /// Rereads the selection into the grid.
    void PrepareMemberCheckDataset();
    /// Asks for the file and writes it; shows any failure and leaves ProcessResult as it was.
    void ExportButtonClick();
    /// Adds a check for a member chosen in the member search, under the shown code; refused in
    /// "All" mode, where the check would have no code and never be exported.
    void InsertButtonClick();
    /// Removes the current check from the grid; the row is deleted when the changes are applied.
    void DeleteButtonClick();
    /// The amounts and notes edited and the checks deleted in the grid since it was read.
    std::vector<processes::CheckChange> PendingChanges();
    /// Writes the grid's changes in one transaction and says which checks another workstation
    /// changed meanwhile (those keep their stored values).
    void ApplyChanges();
    /// Applies the changes and closes (the form closes even when the apply fails).
    void CloseButtonClick();

    /// 2 until an export completed, then 1.
    int ProcessResult = 2;
    /// The export's file name without the dialog (tests); the save dialog when unset.
    std::function<QString()> ChooseFile;
    /// The member for a new check without the search (tests); 0 cancels.
    std::function<int()> ChooseMember;
    /// Today, the date of a new check; the clock's date when unset.
    std::function<TDateTime()> Today;

    TRadioGroup *CheckTypeRadioGroup;
    TComboBox *CodeCombo;
    TDateTimePicker *StartDatePicker;
    TDateTimePicker *EndDatePicker;
    TCheckBox *IncludeExportedCheck;
    TButton *ExportButton;
    TButton *CloseButton;
    TButton *CancelButton;
    TButton *InsertButton;
    TButton *DeleteButton;
    TzbvClientDataSet *MemberCheckSDS;
    TDBGrid *CheckGrid;

private:
    void lockColumns(bool locked);
    /// The checks as read, in grid order.
    std::vector<processes::ExportCheck> m_checks;
};

class TAutoCheckExportForm : public TCustomAutoCheckExportForm
{
    Q_OBJECT
public:
    using TCustomAutoCheckExportForm::TCustomAutoCheckExportForm;
};

/// "Create Automatic Check Batch".
class TCustomAutoCheckCreateForm : public TForm
{
    Q_OBJECT
public:
    explicit TCustomAutoCheckCreateForm(QWidget *AOwner = nullptr);
    ~TCustomAutoCheckCreateForm() override;

    void SetDefinition(const processes::AutoCheckDefinition &definition);
    void PrepareButtonClick();
    /// Shows the "Prepared Checks" report of the cached rows with their count and total.
    void ReviewButtonClick();
    /// The review report's rows: one per cached check, with the count, total and print date.
    void FillReviewData(TzbvClientDataSet &rows);
    void PostButtonClick();
    void ExportButtonClick();
    void ResetButtonClick();
    void UpdateButtons();
    /// False when the user keeps an unposted batch open.
    bool ConfirmClose();

    processes::AutoCheckBatch *Batch() const { return m_batch.get(); }
    int CreationProcessResult = 2;
    int ExportProcessResult = 2;
    /// Runs the export dialog (tests answer it); shown modally when unset.
    std::function<void(TCustomAutoCheckExportForm &)> ShowExportForm;
    /// The report folders (options CustomReportDirectory and StandardReportDirectory).
    QString CustomReportDirectory;
    QString StandardReportDirectory;
    /// Where Review prints: "Screen" (the preview), or "PDF" into ReviewFile.
    QString ReviewDevice = QStringLiteral("Screen");
    QString ReviewFile;

    TLabel *CodeLabel;
    TDateTimePicker *BatchDatePicker;
    TDateTimePicker *CheckDatePicker;
    TButton *PrepareButton;
    TButton *ReviewButton;
    TButton *PostButton;
    TButton *ExportButton;
    TButton *ResetButton;
    TButton *CloseButton;
    TzbvClientDataSet *MemberCheckBSDS;
    TDBGrid *CheckGrid;

protected:
    void FormCloseQuery(bool &CanClose) override { CanClose = ConfirmClose(); }

private:
    void showCache();
    std::unique_ptr<processes::AutoCheckBatch> m_batch;
};

class TAutoCheckCreateForm : public TCustomAutoCheckCreateForm
{
    Q_OBJECT
public:
    using TCustomAutoCheckCreateForm::TCustomAutoCheckCreateForm;
};

/// "Automatic Checks".
class TCustomAutoCheckChoiceForm : public TListChoiceEntryForm
{
    Q_OBJECT
public:
    explicit TCustomAutoCheckChoiceForm(QWidget *AOwner = nullptr);

    void CreateTBClick();
    void ExportButtonClick();

    TToolButton *CreateTB;
    TToolButton *ExportButton;
    TzbvSQLDataSet *AutoCheckLookupSDS;
    TzbvSQLDataSet *AutoCheckSDS;
    /// Runs the dialogs (tests answer them); shown modally when unset.
    std::function<void(TCustomAutoCheckCreateForm &)> ShowCreateForm;
    std::function<void(TCustomAutoCheckExportForm &)> ShowExportForm;
    std::function<TDateTime()> Today;

private:
    bool reopen();
    void advance(const char *method, const char *frequency, const char *day, const char *next);
};

class TAutoCheckChoiceForm : public TCustomAutoCheckChoiceForm
{
    Q_OBJECT
public:
    using TCustomAutoCheckChoiceForm::TCustomAutoCheckChoiceForm;
};

/// "Edit Automatic Check Setup".
class TCustomAutoCheckEditForm : public TProcessEntryForm
{
    Q_OBJECT
public:
    explicit TCustomAutoCheckEditForm(QWidget *AOwner = nullptr);
    ~TCustomAutoCheckEditForm() override;

    TDBEdit *CodeEdit;
    TDBEdit *DescriptionEdit;
    TDBEdit *CheckingAccountEdit;
    TDBEdit *ExpenseAccountEdit;
    TRadioGroup *CheckAmountRadioGroup;
    TDBEdit *CheckAmountEdit;
    TDBEdit *FieldNameEdit;
    TDBCheckBox *UseMemberAddressCheck;
    TGroupBox *ExportReminderGroup;
    TDBComboBox *MethodExportCombo;
    TPanel *ExportFrequencyPanel;
    TDBComboBox *FrequencyExportCombo;
    TDBComboBox *DayExportCombo;
    TDBDateTimePicker *NextExportDatePicker;

    /// Shows the export frequency, day and date only for a reminder or an automatic export.
    void MethodExportComboChange();
    /// Writes the chosen amount type and enables the amount or the field edit to match.
    void CheckAmountRadioGroupClick();
    /// The radio group and the two edits follow the definition's amount type.
    void ShowCheckAmountType();

private:
    /// The data source's handler before this form chained its own.
    TDataChangeEvent m_previousDataChange;

protected:
    void FormShow(TObject *Sender) override;
};

class TAutoCheckEditForm : public TCustomAutoCheckEditForm
{
    Q_OBJECT
public:
    using TCustomAutoCheckEditForm::TCustomAutoCheckEditForm;
};

/// Registers the automatic check windows by class name.
void InstallAutoCheckForms();
