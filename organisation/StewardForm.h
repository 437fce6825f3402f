#pragma once

// The steward window: the shop stewards with the month each is reimbursed to, the months owed up
// to the "Next Payment Thru" month, the month chooser for the months to be paid, the paid-to
// dates moved in bulk, the steward list report and the steward merge letters
// (organisation/core/StewardReimbursement.h holds the rules).

#include "platform/ui/Forms.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <functional>
#include <optional>

class TBitBtn;
class TButton;
class TClientDataSet;
class TDataSet;
class TDataSource;
class TLabel;
class TMenuItem;
class TPopupMenu;
class TzbvDBGrid;
class TzbvDBNavigator;
class TzbvDBPeriodSpin;
class TzbvSQLDataSet;

/// "Steward Months to be Paid": one row per owed month with a tick for the months to be paid.
class TStewardExceptionDlg : public TForm
{
    Q_OBJECT

public:
    explicit TStewardExceptionDlg(QWidget *AOwner = nullptr);

    /// Lists the months, each ticked as given.
    void SetMonths(const QList<QDate> &Months, const QList<bool> &Ticked);
    QList<QDate> Months() const;
    QList<bool> Ticked() const;
    void SetTicked(int Index, bool Ticked);
    /// OK: refuses with a message while no month is ticked; else closes with mrOk.
    void OKBtnClick(TObject *Sender);

    TClientDataSet *ExceptionCDS;
    TDataSource *ExceptionDS;
    TzbvDBGrid *ExceptionGrid;
    TBitBtn *OKBtn;
    TBitBtn *CancelBtn;
};

class TKrqStewardForm : public TForm
{
    Q_OBJECT

public:
    explicit TKrqStewardForm(QWidget *AOwner = nullptr);
    ~TKrqStewardForm() override;

    /// The end of the "Next Payment Thru" month.
    QDate TargetEnd() const;
    /// The steward's end date: TargetEnd, or the termination date when set and earlier.
    QDate EndDateOfCurrent() const;
    /// Reloads the list and every steward's exception months (one query each).
    void RefreshList();
    /// The month chooser for the current steward.
    void ChooseMonths();
    void AddStewardBtnClick(TObject *Sender);
    void StewardListBtnClick(TObject *Sender);
    void MergeLetterBtnClick(TObject *Sender);
    void PrintSingleMergeLetterClick(TObject *Sender);
    void UpdatePTDBtnClick(TObject *Sender);
    void ShowOnlyActiveClick(TObject *Sender);
    void StewardGridDblClick(TObject *Sender);
    /// Clicking the EMPLOYER title (its field) sorts by employer, any other title by name.
    void SortByTitle(const QString &FieldName);

    /// The member search "Add Steward" (tests set it): the chosen member's key, 0 when none.
    std::function<int()> ChooseMember;
    /// Shows the month chooser (tests set it): true on OK.
    std::function<bool(TStewardExceptionDlg *Dialog)> ExecuteExceptionDlg;

    TzbvSQLDataSet *StewardSDS;
    TDataSource *StewardDS;
    TzbvDBGrid *StewardGrid;
    TzbvDBNavigator *StewardNavigator;
    TzbvDBPeriodSpin *NextPaymentThruSpin;
    TLabel *TitleLabel;
    TLabel *SubTitleLabel;
    TButton *AddStewardBtn;
    TButton *StewardListBtn;
    TButton *MergeLetterBtn;
    TButton *UpdatePTDBtn;
    TButton *RefreshBtn;
    TButton *CloseBtn;
    TPopupMenu *StewardPopupMenu;
    TMenuItem *ShowOnlyActiveStewards1;
    TMenuItem *PrintSingleMergeLetter1;

protected:
    void FormClose(TCloseAction &Action) override;

private:
    void calcFields(TDataSet *DataSet);
    void mergeLetter(std::optional<int> MemberTableId);
    void postPending();
    int currentMember() const;
    QHash<int, QList<QDate>> m_exceptionMonths;
};

/// The window the "Manage &Stewards" command opens.
class TStewardForm : public TKrqStewardForm
{
    Q_OBJECT

public:
    explicit TStewardForm(QWidget *AOwner = nullptr);
};
