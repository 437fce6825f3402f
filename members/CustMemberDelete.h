#pragma once

// The member delete dialog's base: counts what depends on the member, explains whether the
// record may be deleted, and answers the user's choice (delete after a typed YES, make inactive,
// or nothing). The dialog changes no data; the member form carries out the choice.

#include "framework/zbvScaledForm.h"
#include "members/CustYvqMemberNew.h"
#include "members/core/MemberDeleteRules.h"

#include <QStringList>

class TBitBtn;
class TGroupBox;
class TLabel;

class TCustomMemberDeleteForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustomMemberDeleteForm(QWidget *AOwner = nullptr);

    /// The member's key, set by the caller before showing.
    int MTID = 0;
    /// The member's INACTIVE_RECORD is 'T', set by the caller.
    bool Inactive = false;
    TDeleteOption UserChoice = doNothing;
    bool AllowDeleteWithTransactions = false;
    bool AllowDeleteWithGrievances = false;
    QString GrievanceCaption = members::memberdelete_messages::SDefaultGrievanceCaption;

    const QStringList &SpecialTransactionList() const { return FSpecialTransactionList; }
    /// Copies the list.
    void SetSpecialTransactionList(const QStringList &List) { FSpecialTransactionList = List; }
    /// Points every count of the form at another database alias.
    void SetDatabaseName(const QString &DatabaseName) { FDatabaseName = DatabaseName; }
    QString DatabaseName() const { return FDatabaseName; }

    /// Counts, fills the labels and enables the buttons (what showing the form does).
    void Recount();

    /// Asks for the typed YES: Cancel says "Delete was canceled.", a wrong word asks to try
    /// again and keeps the dialog open, YES closes it with doDelete.
    void DeleteBtnClick(TObject *Sender);
    void InactiveBtnClick(TObject *Sender);
    void CloseBtnClick(TObject *Sender);

    TGroupBox *StatusGroup;
    TLabel *TransLabel, *NotesLabel, *InactiveLabel, *GrievancesLabel, *ApprenticeLabel,
        *ClassesLabel, *RegLabel;
    TGroupBox *OptionsGroup;
    TBitBtn *InactiveBtn, *DeleteBtn, *CloseBtn;
    TLabel *InactiveOptionLabel, *DeleteOptionLabel, *CloseOptionLabel;

protected:
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;

private:
    members::TMemberDeleteSettings settings() const;
    QStringList FSpecialTransactionList;
    QString FDatabaseName;
};
