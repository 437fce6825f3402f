#pragma once

// The batch entry dialog: the header of a batch (date, port, type, check details of a dues
// check-off batch) and the quick entry of a check-off report, member by member, each line
// recorded as one complete payment in the batch.

#include "dues/batches/BatchEntryStore.h"
#include "dues/data/Data.h"
#include "platform/ui/Forms.h"

#include <functional>
#include <optional>

class QAction;
class QGroupBox;
class TButton;
class TCheckBox;
class TComboBox;
class TDateTimePicker;
class TEdit;
class TLabel;
class TQuery;
class TMaskEdit;
class TTimer;

/// How the batch window opens the dialog.
struct BatchEntryOptions
{
    /// A batch row the caller has just inserted and not yet written: the dialog edits it, OK
    /// hands it to PostBatch (required then), Cancel to CancelInsert.
    std::optional<dues::BatchEntryBatch> NewBatch;
    /// Writes the edited row (the batch window's own dataset). Without it an existing batch is
    /// written by the dialog's store.
    std::function<void(const dues::BatchEntryBatch &)> PostBatch;
    /// Drops the inserted row after Cancel.
    std::function<void()> CancelInsert;
    /// After each recorded line: the window refreshes its summary and transaction list.
    std::function<void()> AfterPayment;
    /// Full name of the batch's last transaction, shown as the last payment (empty: none).
    QString LastPaymentName;
    bool TypeReadOnly = false;
    bool FocusEmployer = false;
    bool DefaultTicked = false;
};

/// What the dialog ends with.
struct BatchEntryResult
{
    TModalResult Result = mrCancel;
    bool DefaultTicked = false;
    dues::BatchEntryBatch Batch;
};

/// Finds a member for the quick entry's "..." button in the batch's division: true with the
/// member's key and ID when one was chosen (installed by the member subsystem).
using TBatchEntryMemberLookup =
    std::function<bool(const QString &DivisionCode, int &MemberTableID, QString &MemberId)>;
void SetBatchEntryMemberLookup(TBatchEntryMemberLookup Lookup);

/// The dialog "Enter/Edit Batch Details". Made, shown once modally and freed by ShowBatchEntry.
class TBatchEditForm : public TForm
{
    Q_OBJECT

public:
    TBatchEditForm(QWidget *AOwner, TDataForm *Module);
    ~TBatchEditForm() override;

    // ---- header
    TDateTimePicker *BatchDateEdit;
    TComboBox *PortLookup, *TypeLookup;
    TLabel *ReportNumberLabel;
    QGroupBox *PRDPanel;
    TComboBox *EmployerLookup, *DivisionLookup;
    TDateTimePicker *PaidFromEdit, *PaidToEdit, *PaymentRcvdEdit;
    TEdit *CheckAmountEdit, *NameEdit;
    TLabel *PaymentCountLabel, *BatchTotalLabel;
    // ---- quick entry
    QGroupBox *QuickEntryPanel;
    TLabel *MemberSearchLabel;
    TMaskEdit *MemberSearchEdit;
    TButton *SearchBtn;
    TEdit *DuesAmountEdit, *InitFeeAmountEdit, *PermitFeeAmountEdit, *PaymentNoteEdit;
    TButton *EnterBtn;
    TCheckBox *UpdateEmployerCheck, *DuesCheckOffCheck;
    TLabel *MemberIDNoteLabel, *WarningNoteLabel, *LastPaymentLabel;
    QAction *OverrideDivisionMismatch1;
    TTimer *MemberIDTimer, *WarningTimer, *LastPaymentTimer;
    TQuery *MemberSearchQuery;
    // ---- bottom
    TButton *OKBtn, *CancelBtn, *PaymentHistoryBtn;
    TCheckBox *DefaultCheck;

    /// Shows a dataset for the user to pick a row (the record picker; tests replace it).
    TPickRecordFunction PickRecord;

    /// Loads the batch row and the look-ups; Inserting: the row is new and not yet written.
    void Setup(const dues::BatchEntryBatch &Batch, bool Inserting,
               const BatchEntryOptions &Options);
    const dues::BatchEntryBatch &Batch() const { return m_batch; }
    bool Inserting() const { return m_inserting; }
    void SetControls();
    /// Finds the line's member by key (MemberTableID > 0) or by the typed entry (-1); true when a
    /// member was taken. Problems show on the note lines.
    bool ValidateMember(int MemberTableID);
    /// Takes the refused member of a division mismatch as the line's member.
    void OverrideDivisionMismatchClick();
    void ResetQuickEntry();
    /// Records the line's payment.
    void EnterBtnClick();
    /// Checks and writes the header; closes the dialog unless the quick entry opens now.
    void OKBtnClick();
    void CancelBtnClick();
    int GoodMTID() const { return m_goodMTID; }
    const dues::QuickEntryAmounts &Defaults() const { return m_defaults; }
    void RefreshBatchSummary();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader();
    void buildQuickEntry();
    void loadLookups();
    void readHeader();
    void setUpMember(const dues::QuickEntryMember &Member);
    void flashNote(TLabel *Note, TTimer *Timer, const QString &Text);
    void flashTick(TLabel *Note, TTimer *Timer, int &Count, bool Lime);
    void entryChanged();
    void entryExit();
    void amountKey(TEdit *Edit, QChar &Key);
    void typeChosen();
    void employerChosen();
    void divisionChosen();
    void lookUpDefaults();
    dues::QuickEntryAmounts lineAmounts() const;

    TDataForm *m_module;
    dues::BatchEntryStore m_store;
    dues::BatchEntryBatch m_batch;
    BatchEntryOptions m_options;
    bool m_inserting = false;
    bool m_hasTransactions = false;
    bool m_loading = false;
    bool m_settingEntry = false;
    int m_goodMTID = 0;
    int m_entryTag = 0;
    dues::QuickEntryMember m_goodMember;
    dues::QuickEntryMember m_badMember;
    int m_overrideMTID = 0;
    /// The default amounts are looked up once, on the first line.
    bool m_defaultsLooked = false;
    dues::QuickEntryAmounts m_defaults;
    int m_memberIDCount = 0, m_warningCount = 0, m_lastPaymentCount = 0;
};

/// Opens the dialog on a batch (an existing one by key, or Options.NewBatch), modally, and
/// frees it. Without the central data module it does nothing and answers mrCancel.
BatchEntryResult ShowBatchEntry(int BatchTableID, const BatchEntryOptions &Options = {},
                                QWidget *Owner = nullptr);
