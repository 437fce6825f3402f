#pragma once

// The debit or credit charge dialog and the dues waiver dialog, and the routines that show them
// for a member and write what the user entered.

#include "dues/engine/CustKrqCreateNewCharge.h"

#include <QPointer>

class TCreateNewChargeDlg : public TCustKrqCreateNewChargeDlg
{
    Q_OBJECT

public:
    explicit TCreateNewChargeDlg(QWidget *AOwner = nullptr);
};

/// The dialog while one of the routines below shows it.
extern QPointer<TCreateNewChargeDlg> CreateNewChargeDlg;

/// A debit (positive typed amount: owed more) or credit charge of any active type for the
/// member; true when one was written. Some roles may only choose code "11".
bool MakeMeANewDebitCharge(int mtid, const QString &MemberDivision);
/// A dues waiver: its transaction in the waiver batch and its applied dues charge, both or
/// neither; true when written.
bool MakeMeAWaiver(int mtid, const QString &MemberDivision);
