/*
 * Builds the member delete dialog and shows it modally; the choice left in the form is the answer,
 * or doNothing when the guard tests false.
 */
#include "members/MemberDelete.h"

#include "platform/ui/FormGuard.h"

TMemberDeleteForm::TMemberDeleteForm(QWidget *AOwner) : TCustomMemberDeleteForm(AOwner)
{
    setObjectName(QStringLiteral("MemberDeleteForm"));
    SetPosition(poScreenCenter);
    SetSpecialTransactionList({members::memberdelete_messages::SSpecialTransactionCode});
    AllowDeleteWithTransactions = true;
}

TDeleteOption ShowMemberDeleteForm(int MemberTableID, bool Inactive)
{
    auto *form = TForm::Create<TMemberDeleteForm>(nullptr);
    const th::FormGuard guard(form);
    form->MTID = MemberTableID;
    form->Inactive = Inactive;
    // Set before the dialog opens, so closing it without choosing answers doNothing.
    form->UserChoice = doNothing;
    form->ShowModal();
    return guard ? form->UserChoice : doNothing;
}
