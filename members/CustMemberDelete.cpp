/*
 * Builds the delete dialog's controls in code and fills them from the rules in the members
 * namespace. Showing the form runs Recount, which passes the current settings to
 * CountMemberDependents and turns the result into captions and enabled states through
 * MemberDeleteView. The button handlers then record UserChoice and set the modal result. A caller
 * sets the member and the options before showing the form and reads UserChoice afterwards.
 */
#include "members/CustMemberDelete.h"

#include "controls/ScaledLibraryForm.h"
#include "framework/core/GenutilControls.h"
#include "framework/core/GenutilSql.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

namespace delmsg = members::memberdelete_messages;

namespace {

// The label leaves 12 units on either side of the 600 wide group (12 + 576 = 588). Top alignment
// keeps a short text at the head of its row when the height allows for several wrapped lines.
TLabel *statusLabel(TGroupBox *Group, const char *Name, int Top, int Height = 34)
{
    auto *label = new TLabel(Group);
    label->setObjectName(QString::fromLatin1(Name));
    label->SetWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->SetBounds(12, Top, 576, Height);
    return label;
}

TBitBtn *optionButton(TGroupBox *Group, const char *Name, const QString &Caption, int Top)
{
    auto *button = new TBitBtn(Group);
    button->setObjectName(QString::fromLatin1(Name));
    button->SetCaption(Caption);
    button->SetBounds(12, Top, 160, 30);
    return button;
}

// Takes the same Top as the button it explains. With Top 26 the button covers 26 to 56 and the
// label 22 to 60, so both centre on 41, and the label starts 12 units after the button's right
// edge at 172.
TLabel *optionLabel(TGroupBox *Group, const char *Name, int Top)
{
    auto *label = new TLabel(Group);
    label->setObjectName(QString::fromLatin1(Name));
    label->SetWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->SetBounds(184, Top - 4, 404, 38);
    return label;
}

} // namespace

TCustomMemberDeleteForm::TCustomMemberDeleteForm(QWidget *AOwner)
    : TScaledForm(AOwner), FDatabaseName(Genutil::MainDatabaseName)
{
    setObjectName(QStringLiteral("CustomMemberDeleteForm"));
    SetCaption(delmsg::SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(616);
    SetClientHeight(470);

    StatusGroup = new TGroupBox(this);
    StatusGroup->setObjectName(QStringLiteral("StatusGroup"));
    StatusGroup->SetCaption(delmsg::SStatusGroup);
    StatusGroup->SetBounds(8, 8, 600, 292);
    // Each row starts 4 units below the end of the one before, for example 22 + 64 + 4 = 90, so
    // changing one height means moving the rows under it.
    TransLabel = statusLabel(StatusGroup, "TransLabel", 22, 64);
    NotesLabel = statusLabel(StatusGroup, "NotesLabel", 90, 20);
    InactiveLabel = statusLabel(StatusGroup, "InactiveLabel", 114);
    GrievancesLabel = statusLabel(StatusGroup, "GrievancesLabel", 152, 20);
    ApprenticeLabel = statusLabel(StatusGroup, "ApprenticeLabel", 176, 20);
    ClassesLabel = statusLabel(StatusGroup, "ClassesLabel", 200, 20);
    RegLabel = statusLabel(StatusGroup, "RegLabel", 224, 20);

    OptionsGroup = new TGroupBox(this);
    OptionsGroup->setObjectName(QStringLiteral("OptionsGroup"));
    OptionsGroup->SetCaption(delmsg::SOptionsGroup);
    OptionsGroup->SetBounds(8, 308, 600, 154);
    InactiveBtn = optionButton(OptionsGroup, "InactiveBtn", delmsg::SInactiveBtn, 26);
    InactiveOptionLabel = optionLabel(OptionsGroup, "InactiveOptionLabel", 26);
    DeleteBtn = optionButton(OptionsGroup, "DeleteBtn", delmsg::SDeleteBtn, 68);
    DeleteOptionLabel = optionLabel(OptionsGroup, "DeleteOptionLabel", 68);
    CloseBtn = optionButton(OptionsGroup, "CloseBtn", delmsg::SCloseBtn, 110);
    // Only this button has a preset modal result. The other two set theirs in their handlers,
    // because a click on Delete may have to leave the dialog open.
    CloseBtn->SetModalResult(mrCancel);
    CloseBtn->SetCancel(true);
    CloseOptionLabel = optionLabel(OptionsGroup, "CloseOptionLabel", 110);
    CloseOptionLabel->SetCaption(delmsg::SCloseLabel);

    InactiveBtn->OnClick = [this](TObject *Sender) { InactiveBtnClick(Sender); };
    DeleteBtn->OnClick = [this](TObject *Sender) { DeleteBtnClick(Sender); };
    CloseBtn->OnClick = [this](TObject *Sender) { CloseBtnClick(Sender); };
}

// Built anew for each Recount, so a changed option shows in the dialog only after the next count.
members::TMemberDeleteSettings TCustomMemberDeleteForm::settings() const
{
    members::TMemberDeleteSettings s;
    s.AllowDeleteWithTransactions = AllowDeleteWithTransactions;
    s.SpecialTransactionList = FSpecialTransactionList;
    s.AllowDeleteWithGrievances = AllowDeleteWithGrievances;
    s.GrievanceCaption = GrievanceCaption;
    return s;
}

void TCustomMemberDeleteForm::FormShow()
{
    TScaledForm::FormShow();
    Recount();
}

void TCustomMemberDeleteForm::FormClose(TCloseAction &Action)
{
    TScaledForm::FormClose(Action);
    // A form that is shown again starts with an empty list unless the caller sets it anew. The
    // other options, MTID and UserChoice keep their values, so the choice can still be read after
    // closing.
    FSpecialTransactionList.clear();
}

void TCustomMemberDeleteForm::Recount()
{
    // Clears the choice of an earlier showing, so a dialog closed without any button handler
    // running answers doNothing.
    UserChoice = doNothing;
    // One copy of the settings serves both the count and the view, so the texts are worded under
    // the options used for counting.
    const members::TMemberDeleteSettings s = settings();
    const members::TMemberDeleteView view = members::MemberDeleteView(
        members::CountMemberDependents(MTID, s, FDatabaseName), Inactive, s);
    TransLabel->SetCaption(view.TransLabel);
    NotesLabel->SetCaption(view.NotesLabel);
    InactiveLabel->SetCaption(view.InactiveLabel);
    GrievancesLabel->SetCaption(view.GrievancesLabel);
    ApprenticeLabel->SetCaption(view.ApprenticeLabel);
    ClassesLabel->SetCaption(view.ClassesLabel);
    RegLabel->SetCaption(view.RegLabel);
    InactiveBtn->SetEnabled(view.InactiveEnabled);
    InactiveOptionLabel->SetCaption(view.InactiveOptionLabel);
    DeleteBtn->SetEnabled(view.DeleteEnabled);
    DeleteOptionLabel->SetCaption(view.DeleteOptionLabel);
}

// Both early returns set no modal result and leave UserChoice as it was, so the dialog stays open
// after a cancelled prompt as well as after a wrong word.
void TCustomMemberDeleteForm::DeleteBtnClick(TObject *)
{
    QString answer;
    if (!ScaledInputQuery(delmsg::SConfirmCaption, delmsg::SConfirmPrompt, answer)) {
        ShowMessage(genutil_controls_messages::SDeleteCanceled);
        return;
    }
    if (!members::IsDeleteConfirmed(answer)) {
        ShowMessage(delmsg::STryAgain);
        return;
    }
    UserChoice = doDelete;
    SetModalResult(mrOk);
}

// Asks for no confirmation. The modal result is mrOk as for a delete, so the caller must look at
// UserChoice to tell the two apart.
void TCustomMemberDeleteForm::InactiveBtnClick(TObject *)
{
    UserChoice = doInactive;
    SetModalResult(mrOk);
}

void TCustomMemberDeleteForm::CloseBtnClick(TObject *)
{
    UserChoice = doNothing;
    SetModalResult(mrCancel);
}
