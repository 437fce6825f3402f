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
#include "processes/core/AutoChecks.h"

#include <memory>

class TButton;
class TCheckBox;
class TComboBox;
class TDateTimePicker;
class TDBEdit;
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
    TzbvClientDataSet *MemberCheckSDS;
    TDBGrid *CheckGrid;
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
    /// Prints the prepared checks with their count and total.
    void ReviewButtonClick();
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

    TDBEdit *CodeEdit;
    TDBEdit *DescriptionEdit;
    TDBEdit *CheckingAccountEdit;
    TDBEdit *ExpenseAccountEdit;
    TDBEdit *CheckAmountTypeEdit;
    TDBEdit *CheckAmountEdit;
    TDBEdit *FieldNameEdit;
    TDBEdit *UseMemberAddressEdit;
    TDBEdit *MethodExportEdit;
    TDBEdit *FrequencyExportEdit;
    TDBEdit *DayExportEdit;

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
