#pragma once

// The transaction search: one member transaction within a set of batches, found by member
// (last name, first name, card number or government ID) or by transaction, receipt or check
// number. The caller's current batch is preferred; a match in another available batch is
// reported. Every typed value reaches the database as a parameter.

#include "dues/engine/TransLookupRules.h"
#include "framework/zbvScaledForm.h"

#include <QList>
#include <QStringList>

class TBitBtn;
class TCheckBox;
class TDataSet;
class TDataSource;
class TEdit;
class TGroupBox;
class TLabel;
class TPanel;
class TQuery;
class TRadioGroup;
class TSpeedButton;
class TzbvDBGrid;

/// One batch the search may look in.
struct TSearchBatch
{
    int TableID = 0;
    QString Code;
};

class TCustomSearchTransForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustomSearchTransForm(QWidget *AOwner = nullptr);

    // ---- state
    /// The available batches and the one current when the search started.
    QList<TSearchBatch> BatchDataset;
    int CurrentBatchIndex = 0;
    QString OriginalBatchTableID;
    QStringList AvailableBatchStringList;
    dues::TQuickSearchType QuickSearchType = dues::qsNone;
    /// The dataset that answered the last search.
    TDataSet *TargetBDS = nullptr;
    QString WorkingPeriodString, FirstOpenPeriodString, LastOpenPeriodString;
    /// The user's batch preferences (from the options form at creation).
    mainoption::TPermissionRecord Permissions;
    int DefaultBatchID = 0;
    /// The transaction "&GoTo" chose.
    int FoundTransactionID = -1;
    int FoundBatchID = 0;
    /// The criteria of this program run, one record per search; the last is the current one.
    QList<dues::TTransSearchCriteria> SearchCDS;
    int SearchIndex = -1;

    // ---- controls
    TGroupBox *MemberGroup;
    TLabel *QuickLabel;
    TEdit *QuickEdit;
    TLabel *FirstNameLabel;
    TEdit *FirstNameEdit;
    TRadioGroup *SearchInRG;
    TGroupBox *TransGroup;
    TEdit *TransactionNumberEdit;
    TEdit *ReceiptNumberEdit;
    TEdit *CheckNumberEdit;
    TGroupBox *SearchGroup;
    TBitBtn *SearchBtn;
    TBitBtn *ClearBtn;
    TBitBtn *GoToBtn;
    TSpeedButton *PriorSearchBtn;
    TSpeedButton *NextSearchBtn;
    TCheckBox *StayOpenCB;
    TCheckBox *ShowTransCB;
    TPanel *MessagePanel;
    TLabel *MessageLabel;
    TBitBtn *CancelBtn;
    TzbvDBGrid *ResultGrid;
    TDataSource *ResultDS;
    TQuery *MemberTransBDS;
    TQuery *TransBDS;
    TQuery *PaymentBDS;
    TQuery *PaymentCheckNoBDS;
    TQuery *ValidBatchBDS;

    // ---- operations
    virtual void SetDefaultActivecontrol();
    virtual void SetActiveControlForPropertySaver();
    virtual void AddMyBatchesOnlyCondition(dues::TBoundSQL &TargetStrings);
    virtual bool NoOtherDescendantCriteria();
    virtual dues::TQuickSearchType GetQuickSearchType();
    virtual void BuildMeAnSQLStatement(dues::TBoundSQL &TargetStrings);
    virtual void AddCustomSQL(dues::TBoundSQL &TargetStrings);

    /// Takes the caller's batches (`Current` the starting one); raises SNoBatch when empty.
    void SetBatches(const QList<TSearchBatch> &Batches, int Current);
    /// The form's own batch list of the user's preferences; raises SNoBatch when empty.
    void BuildValidBatchBDS();
    /// Starts a new search: a new criteria record, the batch item, nothing found yet.
    void Initialize();
    /// The criteria as the edits hold them.
    dues::TTransSearchCriteria Criteria() const;
    void SearchBtnClick(TObject *Sender);
    void ClearBtnClick(TObject *Sender);
    void GoToBtnClick(TObject *Sender);
    void CancelBtnClick(TObject *Sender);
    /// The result list is showing.
    bool ResultsShown() const;

protected:
    void FormCreate() override;
    void FormClose(TCloseAction &Action) override;
    /// The scope of a member search or of the own batch list.
    dues::TTransSearchScope Scope() const;
    void ShowMessageText(const QString &Text);

private:
    void bindAndOpen(TQuery *Query, const dues::TBoundSQL &Sql);
    void numberSearch();
    void memberSearch();
    void transactionFound(int TransactionID, int BatchID);
    void showCriteria(const dues::TTransSearchCriteria &Criteria);
    void storeCriteria();
    void setResultsShown(bool Shown);
};
