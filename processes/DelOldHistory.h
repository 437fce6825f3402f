#pragma once

// The "Delete Old History " window: removes the audit rows and activity detail values of old
// transactions and old member history, on or before the period chosen and never after the
// first open period (processes/core/OldHistoryDeletion.h). For administrators only; it asks
// first, with the number of rows of each kind.

#include "platform/ui/Forms.h"

#include <QDate>
#include <functional>

class TButton;
class TDatabase;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TLabel;
class TzbvDBPeriodSpin;

namespace processes {
/// Raised when someone other than an administrator opens a housekeeping window.
inline const QString SAdministratorsOnly =
    QStringLiteral("Only an administrator may use this window.");
/// Whether the user is an administrator: the main connection's role unless a test has set its
/// own answer. Raises SAdministratorsOnly when not.
void RequireAdministrator();
/// Replaces the role check (tests); an empty function restores it.
void SetAdministratorCheck(std::function<bool()> check);
/// The connection that takes the main database's writes (its attachment runs the DDL).
TDatabase *HousekeepingConnection();
} // namespace processes

class TDelOldHistoryForm : public TForm
{
    Q_OBJECT

public:
    explicit TDelOldHistoryForm(QWidget *AOwner = nullptr);

    /// Deletes what is ticked, after the question with the counts.
    void DeleteBtnClick(TObject *Sender);
    /// The period edit changed: every box may be ticked.
    void DeletePeriodSpinEditChange(TObject *Sender);
    void MemberCheckClick(TObject *Sender);

    TLabel *DeletePeriodLabel;
    TzbvDBPeriodSpin *DeletePeriodSpinEdit;
    TGroupBox *RecordTypeGroup;
    TCheckBox *MemberCheck;
    TCheckBox *MemberHistoryCheck;
    TCheckBox *TransactionsCheck;
    TCheckBox *TransactionDetailsCheck;
    TCheckBox *GrievancesCheck;
    TComboBox *StatusLookup;
    TButton *DetailsBtn;
    TButton *DeleteBtn;

    /// The end of the period read at the last Delete, and the cut-off used.
    QDate DeletePeriod;
    QDate DelPriorTo;

protected:
    void FormCreate() override;
    void FormShow() override;
};
