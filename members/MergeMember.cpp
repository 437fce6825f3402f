/*
 * Extends the common merge dialog with this edition's detail tables and its charge-status
 * clean-up, and hooks the merge and delete dialogs into the program.
 */
#include "members/MergeMember.h"

#include "framework/Formutil.h"
#include "members/MemberDelete.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

TMergeMemberForm::TMergeMemberForm(QWidget *AOwner) : TCustomMergeMemberForm(AOwner)
{
    setObjectName(QStringLiteral("MergeMemberForm"));
    DeleteCB->SetVisible(true);
    DeleteCB->SetChecked(true);
    // Ticked and disabled, so the user cannot keep the source member.
    DeleteCB->SetEnabled(false);
    CloseBtn = new TBitBtn(this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->SetCaption(QStringLiteral("Close"));
    CloseBtn->SetModalResult(mrCancel);
    CloseBtn->SetCancel(true);
    CloseBtn->SetBounds(452, 410, 100, 32);
}

void TMergeMemberForm::FormCreate()
{
    TCustomMergeMemberForm::FormCreate();
    // Appended to the lists after the base has run, limited to what ExistingTables returns for
    // this database.
    DetailTableList << members::ExistingTables(*DB, members::EditionDetailTables());
    RandomKeyDetailTableList << members::ExistingTables(*DB, members::EditionRandomKeyTables());
}

void TMergeMemberForm::DoAdditionalProcessing()
{
    TCustomMergeMemberForm::DoAdditionalProcessing();
    members::DeleteChargeStatus(*DB, SourceMemberTableID);
}

void InstallMemberDeleteAndMerge()
{
    RegisterFormType<TMergeMemberForm>();
    // Starts from the services already set and changes one, so the others survive.
    TMemberFormBaseServices services = MemberFormBaseServices();
    services.ShowMemberDeleteDialog = &ShowMemberDeleteForm;
    SetMemberFormBaseServices(std::move(services));
}
