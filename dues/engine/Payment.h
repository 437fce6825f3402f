#pragma once

// The payment window: what one member pays (dues, late fee, permit and other open charges) in
// the user's open batch, its checks and its save. One instance, a child window of the main
// window, made by the main window's SafeOpenPaymentForm.

#include "dues/engine/PaymentStore.h"
#include "platform/ui/Forms.h"

#include <QPointer>
#include <memory>

class QAbstractTableModel;
class QAction;
class QTableView;
class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TLiteQuery;
class TzbvNoticeMemo;

namespace dues {
class PaymentLinesModel;
}

/// The payment form. Methods that refuse (a member that may not pay, a failed check) raise; a
/// refused save raises the silent abort so that the action that asked for it stops too.
class TPaymentForm : public TForm
{
    Q_OBJECT

public:
    explicit TPaymentForm(QWidget *AOwner = nullptr);
    ~TPaymentForm() override;

    // ---- fields
    int CurrentBatchID = 0;
    bool CloseAfterCompletion = false;
    int LastNoticeMTID = 0;

    // ---- controls, named for role security
    TLabel *MemberNameLabel, *StatusLabel, *MemberTypeLabel, *DivisionLabel, *BatchCodeLabel;
    TLabel *LYBalanceLabel, *YTDOwedLabel, *LastPaymentLabel;
    TzbvNoticeMemo *NoticeMemo;
    TEdit *DuesAmountEdit, *DuesPaidFromEdit, *DuesPaidThruEdit, *DuesBalanceEdit;
    QTableView *OtherChargesGrid;
    TComboBox *PaymentTypeLookup;
    TEdit *CheckNumberEdit, *PaymentNoteEdit, *TotalPaidEdit, *DateEdit, *TransNumberEdit;
    TButton *NewBtn, *DeleteBtn, *FindBtn, *ReceiptBtn, *EReceiptBtn, *MemberBtn, *SaveBtn,
        *CancelBtn, *HistoryBtn, *LateFeeBtn, *LabelBtn, *PermitBtn;
    QAction *ShowAllChargeBalances1;
    /// The shown batch, for the transaction search.
    TLiteQuery *BatchBDS;
    /// The member and its notes, as the notice memo reads them.
    TLiteQuery *MemberBDS, *NoteBDS;

    // ---- entry points
    void StartNewPayment(int mtid, int TargetBatchID);
    void OpenExistingPayment(int ttid);
    bool GetOpenBatch(int TargetBatchID, bool Prompt);
    bool BatchIsOpen(int ThisBatchID);
    bool ValidBatchForPayment() const;
    /// Saves pending changes; a refused save raises the silent abort.
    void ValidatePayment();
    bool ValidatePaymentIsOKForPosting();
    bool DeleteThisTransaction();
    void LockDownForm();
    void SetControls(bool aReadOnly);
    void RefreshNoticeMemo();

    // ---- what the window holds
    bool HasPayment() const { return m_draft.has_value(); }
    const dues::PaymentDraft *Draft() const { return m_draft ? &*m_draft : nullptr; }
    const std::optional<dues::PaymentMember> &Member() const { return m_member; }
    bool ReadOnly() const { return m_readOnly; }
    bool ChangesMade() const { return m_changed; }

    // ---- edits, as the controls make them
    /// The dues pay amount changed: dates proposed, total recomputed.
    void SetDuesAmount(Currency Amount);
    /// Another line's pay amount changed.
    void SetLineAmount(const QString &ChargeCode, Currency Amount);
    void SetDuesDates(TDateTime PaidFrom, TDateTime PaidThru);
    void SetPaymentType(const QString &Code);
    void AddLateFee();
    void AddPermit();
    /// Sets a line's pay amount so that nothing stays owed on it (Space in an amount).
    void PayWholeBalance(const QString &ChargeCode);

    // ---- buttons
    void NewBtnClick(TObject *Sender);
    void DeleteBtnClick(TObject *Sender);
    void FindBtnClick(TObject *Sender);
    void ReceiptBtnClick(TObject *Sender);
    void EReceiptBtnClick(TObject *Sender);
    void MemberBtnClick(TObject *Sender);
    void SaveBtnClick(TObject *Sender);
    void CancelBtnClick(TObject *Sender);
    void HistoryBtnClick(TObject *Sender);
    void LabelBtnClick(TObject *Sender);

protected:
    void FormCreate() override;
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;

private:
    friend class dues::PaymentLinesModel;
    void buildControls();
    void loadMember(int mtid);
    void loadLines(int ptid);
    void showDraft();
    void showLines();
    dues::PaymentLine *line(const QString &code);
    void addChargeLine(const QString &code, const QString &description);
    void readEdits();
    /// Reads the amount typed for the line `code`. A refused text is told once, naming the line,
    /// and the edit shows the stored amount again; false then.
    bool readTypedAmount(const QString &code, const QString &text, Currency &amount);
    void afterSave(int ttid);
    void closeWhenDone();
    void refreshOtherWindows();
    const dues::PaymentTypeRow *paymentType(const QString &code) const;

    std::unique_ptr<dues::PaymentStore> m_store;
    std::optional<dues::PaymentMember> m_member;
    std::optional<dues::PaymentBatch> m_batch;
    std::optional<dues::PaymentDraft> m_draft;
    dues::LastDuesPayment m_lastPayment;
    std::vector<dues::PaymentTypeRow> m_paymentTypes;
    dues::PaymentLinesModel *m_linesModel = nullptr;
    bool m_readOnly = true;
    bool m_changed = false;
    bool m_showing = false;
    /// Cancel is dropping what was typed: nothing is read or saved meanwhile.
    bool m_discarding = false;
    /// A refusal is being told: the focus changes it makes refuse nothing again.
    bool m_refusing = false;
};

/// Registers "TPaymentForm" with the form utility and fills the member window's payment slots
/// (StartNewPayment, OpenExistingPayment). Called once at start-up.
void InstallPaymentForm();
