#pragma once

// The year-end dues check-off adjustment of a member's division: one per year, created with the
// year's check-off dues as its proposal, afterwards edited.

#include "dues/engine/CustKrqCreateNewCharge.h"

#include <QDate>
#include <QPointer>

class TzbvSpinButton;

class TCreateNewDCKOChargeDlg : public TCustKrqCreateNewChargeDlg
{
    Q_OBJECT

public:
    explicit TCreateNewDCKOChargeDlg(QWidget *AOwner = nullptr);

    int MemberTableID = 0;
    QString MyDivision;
    bool ChargeExists = false;
    bool FlagUpdateNeeded = false;
    /// The shown year's adjustment (the first when several) and its stored note.
    int ExistingChargeTableID = 0;
    QString StoredNote;

    TLabel *YearLabel;
    /// The shown year.
    TEdit *YearSpin;
    TzbvSpinButton *YearSpinner;
    TLabel *NoteLabel;
    TQuery *MemberChargeLookupBDS;
    TQuery *TotalDCKOPaidQuery;

    /// Shows the year ending on TargetPeriod: its adjustment, or the proposal for a new one.
    void UpdateCharge(const QDate &TargetPeriod);
    /// The year-end date shown.
    QDate ShownPeriod() const { return m_period; }
    /// Writes what the user entered: edits the shown adjustment or creates it. Answers
    /// "edited" or "created".
    QString SaveCharge();

protected:
    void FormCreate() override;

private:
    QDate m_period;
};

extern QPointer<TCreateNewDCKOChargeDlg> CreateNewDCKOChargeDlg;

/// The year-end check-off adjustment dialog of the member's division, first on last year; true
/// when it wrote, ChargeAction then "edited" or "created".
bool MakeMeANewDCKOCharge(int mtid, const QString &MemberDivision, QString &ChargeAction);
