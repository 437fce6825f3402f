#pragma once

// Automatic activities: the list of definitions ("Automatic Activities") whose Prepare button
// gathers the members into a prepared batch (new, or a stored one chosen in "Choose a batch"),
// shows it in "Prepare Automatic Activities" for review, and on Create makes the transactions
// (processes/core/AutoActivity.h); and the definition editor.

#include "framework/CustListChoiceEntry.h"
#include "framework/ProcessEntry.h"
#include "processes/ProcessForm.h"
#include "processes/core/AutoActivity.h"

#include <QPointer>

class TButton;
class TCheckBox;
class TClientDataSet;
class TComboBox;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDataSource;
class TRadioButton;
class TDBGrid;
class TDataSet;
class TMenuItem;
class TPopupMenu;
class TzbvDBLookupDlg;
class TzbvDBListView;
class TzbvDBNavigator;
class TzbvSQLDataSet;

namespace activity_window_messages {
inline const QString SBatchNameRequired = QStringLiteral("Batch name is required.");
inline const QString SExistingRequired = QStringLiteral("Existing Batch name must be selected");
inline const QString SConfirmDelete = QStringLiteral(
    "You are about to delete a prepared batch. This work cannot be recovered. Continue?");
} // namespace activity_window_messages

/// The prepared batch for review: the grid, Create, Leave, Save and Delete.
class TCustomAutoActivityPrepareForm : public TForm
{
    Q_OBJECT
public:
    enum { crLeave = 0, crCreate = 1, crDelete = 2 };
    explicit TCustomAutoActivityPrepareForm(QWidget *AOwner = nullptr);

    /// Shows `data` (Member_Table_ID hidden) with the stored layout.
    void Setup(const processes::activity::PreparedData &data, const QString &layout,
               const QString &caption, bool hideCreditBalance);
    /// The rows as edited, in the grid's order.
    processes::activity::PreparedData Data() const;
    /// The grid's visible columns as stored with the batch.
    QString Layout() const;
    /// "Total Records: n" and the total amount.
    QString SummaryText() const;
    /// Sorts by a column title ("LAST_NAME" sorts by last and first name); empty removes it.
    void SortBy(const QString &column);

    /// Shows the current row's member on the member form.
    void MemberButtonClick();
    /// Prints the grid with the caption as header on the "Reports" printer.
    virtual void ReportButtonClick();
    /// The grid menu's items for the current row.
    virtual void PrepareMenuPopup();
    void OpenAsSpreadsheetClick();
    void ExportClick();
    /// The prepared data's after-insert handler while the window is shown: the member search
    /// fills the new row, or the insert is cancelled.
    virtual void PrepareCDSAfterInsert(TDataSet *DataSet);
    /// Copies the member's MEMBER (else MEMBER_UNION) values into the prepared columns of the
    /// same names, as text; false when there is no such member.
    bool FillFromMember(int memberTableID);

    int CloseResult = crLeave;
    /// The definition shown (the edition's additions depend on it).
    QString AutoActivityCode;
    /// Saves without closing.
    std::function<void()> OnSave;
    /// Runs the member search; true when a member was chosen (tests answer here).
    std::function<bool(TzbvDBLookupDlg &search)> RunMemberSearch;
    /// The key of a member made from the search's insert button (0 when none).
    int NewMemberTableID = 0;

    TClientDataSet *PrepareCDS;
    TDataSource *PrepareDS;
    TDBGrid *PrepareGrid;
    TzbvDBNavigator *PrepareNavigator;
    TButton *SummaryButton;
    TButton *MemberButton;
    TButton *ReportButton;
    TButton *CreateButton;
    TButton *LeaveButton;
    TButton *SaveButton;
    TButton *DeleteButton;
    TPopupMenu *PrepareMenu;
    TMenuItem *OpenAsSpreadsheet1;
    TMenuItem *Export1;
    TzbvDBLookupDlg *MemberSearchDlg;

protected:
    /// The end of Setup, for the edition's additions.
    virtual void SetupCompleted() {}
    void closeEvent(QCloseEvent *event) override;

private:
    void buildGridParts();
    processes::activity::PreparedData m_shape;
    int m_chosenMember = 0;
};

/// The edition's additions: report-writer reports for "Reimburse", "Sick Dues" and "Sick Deaths",
/// and for "Sick Dues" the transfer of a long-sick member to the "SI" activity.
class TAutoActivityPrepareForm : public TCustomAutoActivityPrepareForm
{
    Q_OBJECT
public:
    explicit TAutoActivityPrepareForm(QWidget *AOwner = nullptr);

    void ReportButtonClick() override;
    void PrepareMenuPopup() override;
    /// "Transfer To Long Term Sick" for the current row.
    void TransferToLongTermSickClick();
    /// Whether the current row may be transferred.
    bool CurrentRowIsLongTermSick() const;

    TMenuItem *TransferToLongTermSick1;
    /// Runs a report-writer report (file name) on the "Reports" printer; the main window's when
    /// unset (tests answer here).
    std::function<void(const QString &file)> RunReport;

protected:
    void SetupCompleted() override;
};

/// The list and the run.
class TCustomAutoActivityChoiceForm : public TListChoiceEntryForm, public IProcessListForm
{
    Q_OBJECT
public:
    explicit TCustomAutoActivityChoiceForm(QWidget *AOwner = nullptr);
    ~TCustomAutoActivityChoiceForm() override;

    void ActivityTBClick(TObject *Sender);
    void run(const QString &code) override;
    void UpdateActivityButton();
    /// Prints the last run's errors of AutoActivityCode ("AutoActivityError.rtm") on
    /// ErrorReportDevice. Raises activity_messages::ErrorReportMissing without the template.
    void PrintErrorReport();

    TToolButton *ActivityTB;
    TzbvSQLDataSet *AutoActivityLookupSDS;
    TzbvSQLDataSet *EditDataSet;

    // Run state.
    QString AutoActivityCode;
    QString ActivityCode;
    QString ChargeCode;
    int ChargeQuantity = 0;
    bool IncludePayment = false;
    processes::activity::TPaymentMethod PaymentMethod = processes::activity::pmNone;
    processes::activity::TChargeMethod ChargeMethod = processes::activity::cmNone;
    QString BatchName;
    QString ReferenceNumber;
    int ErrorCount = 0;
    int MembersDone = 0;
    /// The folders of the error report, from the options CustomReportDirectory and
    /// StandardReportDirectory at creation.
    QString CustomReportDirectory;
    QString StandardReportDirectory;
    /// Where the error report goes: "Screen" (the preview), or "PDF" into ErrorReportFile.
    QString ErrorReportDevice = QStringLiteral("Screen");
    QString ErrorReportFile;

    // Seams for tests: each replaces one dialog when set.
    /// The chooser: -1 for a new batch, a stored key, or nullopt for Cancel.
    std::function<std::optional<int>(const std::vector<processes::activity::StoredBatch> &)>
        ChooseBatch;
    std::function<std::optional<QString>()> AskBatchName;
    std::function<int(TCustomAutoActivityPrepareForm &)> ReviewBatch;
    std::function<bool(QString &batchName, TDateTime &batchPeriod, TDateTime &transDate)>
        AskCreateQuestions;
    /// Applies the new batch's payments; the applier window when unset.
    std::function<void(int batchId, TDateTime batchPeriod)> ApplyPayments;
    /// Calc objects for the run's calculators (tests).
    std::function<void(QObject &calculator)> OnCalculatorCreated;

    // The list form's hooks.
    virtual QString GetQuerySQL();
    virtual TDateTime GetDefaultBatchPeriod();
    virtual Decimal CalculateCustomCharge(size_t row);

protected:
    void FormCreate(TObject *Sender) override;

private:
    std::optional<int> chooseBatch(processes::activity::PreparedBatchStore &store);
    std::optional<QString> askBatchName();
    bool askCreateQuestions(QString &batchName, TDateTime &batchPeriod, TDateTime &transDate);
};

class TAutoActivityChoiceForm : public TCustomAutoActivityChoiceForm
{
    Q_OBJECT
public:
    using TCustomAutoActivityChoiceForm::TCustomAutoActivityChoiceForm;
};

/// "Edit Automatic Activity".
class TCustomAutoActivityEditForm : public TProcessEntryForm
{
    Q_OBJECT
public:
    explicit TCustomAutoActivityEditForm(QWidget *AOwner = nullptr);
    void IncludePaymentClick();
    void MethodChange();

    TDBEdit *CodeEdit;
    TDBComboBox *ActivityCombo;
    TDBEdit *DescriptionEdit;
    TDBCheckBox *IncludePaymentCheck;
    TDBComboBox *PaymentMethodCombo;
    TDBComboBox *ChargeMethodCombo;
    TDBComboBox *ChargeCodeCombo;
    TDBEdit *ChargeQuantityEdit;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;

private:
    QPointer<TzbvDBListView> m_list;
};

class TAutoActivityEditForm : public TCustomAutoActivityEditForm
{
    Q_OBJECT
public:
    using TCustomAutoActivityEditForm::TCustomAutoActivityEditForm;
};

/// Registers the automatic activity windows by class name.
void InstallAutoActivityForms();
