/*
 * Shows a three-page wizard that gathers how an employer's contract code and variant code are to
 * change. The caller runs Setup first, since the page checks use the database it stores, and reads
 * the answers with Request once the dialog has closed with mrOk. Next checks the contract page,
 * rebuilds the variant choices from it and opens the question whether the contract is unique. Yes
 * ends the wizard there; No leads to the variant page, which has a check of its own. A failed
 * check throws, so the page does not change and the dialog stays open.
 */
#include "organisation/ChangeContractDlg.h"

#include "controls/CSPC.h"
#include "framework/ChoiceFormParts.h"
#include "platform/core/Exception.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

using choiceparts::named;
using namespace organisation;
namespace ccmsg = changecontract_messages;

namespace changecontractdlg {

TLabel *wizardCaption(QWidget *parent, const char *name, const QString &text, int top)
{
    auto *label = named<TLabel>(parent, name);
    label->SetCaption(text);
    label->SetBounds(16, top, 420, 18);
    return label;
}

TRadioButton *wizardOption(QWidget *parent, const char *name, const QString &text, int top)
{
    auto *button = named<TRadioButton>(parent, name);
    button->SetCaption(text);
    button->SetBounds(24, top, 300, 20);
    return button;
}

// All buttons share one row: top 232 plus height 27 ends at 259 within the client height of 272.
// The rightmost starts at 356 and ends at 444 of 460.
TBitBtn *wizardButton(QWidget *parent, const char *name, const QString &text, int left)
{
    auto *b = named<TBitBtn>(parent, name);
    b->SetCaption(text);
    b->SetBounds(left, 232, 88, 27);
    return b;
}

// The tab is hidden so that pages change only through the buttons; a visible tab would let the
// user pass by the checks in NextBtnClick.
TcsTabSheet *wizardPage(TcsPageControl *control, const char *name)
{
    auto *sheet = new TcsTabSheet(control);
    sheet->setObjectName(QLatin1String(name));
    sheet->SetTabVisible(false);
    return sheet;
}

} // namespace changecontractdlg

using namespace changecontractdlg;

// Builds the pages with their default answers first and connects the handlers last, so that
// setting up the controls does not set off the handlers that tick options.
TChangeContractForm::TChangeContractForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("ChangeContractForm"));
    SetCaption(ccmsg::SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(460);
    SetClientHeight(272);
    WizardPages = named<TcsPageControl>(this, "WizardPages");
    WizardPages->SetAlign(alClient);
    ContractPage = wizardPage(WizardPages, "ContractPage");
    UniquePage = wizardPage(WizardPages, "UniquePage");
    VariantPage = wizardPage(WizardPages, "VariantPage");

    CurrentContractLabel = wizardCaption(ContractPage, "CurrentContractLabel", QString(), 12);
    wizardCaption(ContractPage, "NewContractLabel",
                  QStringLiteral("Indicate the New Contract Code:"), 40);
    ChangeContractRB = wizardOption(ContractPage, "ChangeContractRB",
                                    QStringLiteral("Change to A Different Contract Code"), 66);
    ChangeContractRB->SetChecked(true);
    ContractCombo = named<TComboBox>(ContractPage, "ContractCombo");
    // A pure drop-down list takes no typed text, so the combo's text is either a listed code or
    // empty.
    ContractCombo->SetStyle(csDropDownList);
    ContractCombo->SetBounds(44, 90, 260, 23);
    NewContractRB = wizardOption(ContractPage, "NewContractRB",
                                 QStringLiteral("Create A New Contract Code"), 122);
    NewContractEdit = named<TEdit>(ContractPage, "NewContractEdit");
    NewContractEdit->SetCharCase(ecUpperCase);
    NewContractEdit->SetMaxLength(35);
    NewContractEdit->SetBounds(44, 146, 260, 23);
    KeepContractRB = wizardOption(ContractPage, "KeepContractRB",
                                  QStringLiteral("Leave the Contract Code as is"), 178);
    NextBtn = wizardButton(ContractPage, "NextBtn", QStringLiteral("Next"), 260);
    auto *cancel1 = wizardButton(ContractPage, "CancelBtn1", QStringLiteral("Cancel"), 356);
    // The Cancel buttons close the dialog through their own modal result and therefore need no
    // click handler.
    cancel1->SetModalResult(mrCancel);

    wizardCaption(UniquePage, "UniqueLabel",
                  QStringLiteral("Is This Contract Unique for this Contractor:"), 40);
    UniqueYesRB = wizardOption(UniquePage, "UniqueYesRB", QStringLiteral("Yes"), 70);
    UniqueYesRB->SetChecked(true);
    UniqueNoRB = wizardOption(UniquePage, "UniqueNoRB", QStringLiteral("No"), 96);
    auto *cancel2 = wizardButton(UniquePage, "CancelBtn2", QStringLiteral("Cancel"), 68);
    cancel2->SetModalResult(mrCancel);
    BackBtn = wizardButton(UniquePage, "BackBtn", QStringLiteral("Back"), 164);
    FinishNextBtn = wizardButton(UniquePage, "FinishNextBtn", QStringLiteral("Finish"), 260);

    CurrentVariantLabel = wizardCaption(VariantPage, "CurrentVariantLabel", QString(), 12);
    wizardCaption(VariantPage, "NewVariantLabel", QStringLiteral("Indicate the New Variant Code:"),
                  40);
    ChangeVariantRB = wizardOption(VariantPage, "ChangeVariantRB",
                                   QStringLiteral("Change to this Variant Code"), 66);
    ChangeVariantRB->SetChecked(true);
    VariantCombo = named<TComboBox>(VariantPage, "VariantCombo");
    VariantCombo->SetStyle(csDropDownList);
    VariantCombo->SetBounds(44, 90, 260, 23);
    NewVariantRB =
        wizardOption(VariantPage, "NewVariantRB", QStringLiteral("Make A New Variant Code"), 122);
    NewVariantEdit = named<TEdit>(VariantPage, "NewVariantEdit");
    NewVariantEdit->SetCharCase(ecUpperCase);
    NewVariantEdit->SetMaxLength(35);
    NewVariantEdit->SetBounds(44, 146, 260, 23);
    BlankVariantRB = wizardOption(VariantPage, "BlankVariantRB",
                                  QStringLiteral("Do not make a Variant Code (Leave Blank)"), 178);
    auto *cancel3 = wizardButton(VariantPage, "CancelBtn3", QStringLiteral("Cancel"), 68);
    cancel3->SetModalResult(mrCancel);
    VariantBackBtn = wizardButton(VariantPage, "VariantBackBtn", QStringLiteral("Back"), 164);
    FinishBtn = wizardButton(VariantPage, "FinishBtn", QStringLiteral("Finish"), 260);
    WizardPages->SetActivePage(ContractPage);

    NextBtn->OnClick = GuardedClick(this, &TChangeContractForm::NextBtnClick);
    // Back on the variant page runs the same handler as Next: it checks the contract page again,
    // refills the variant list, clears its selection and lands on the unique page.
    VariantBackBtn->OnClick = GuardedClick(this, &TChangeContractForm::NextBtnClick);
    // This way back only switches the page; nothing is checked and the answers stay as they are.
    BackBtn->OnClick = [this](TObject *) { WizardPages->SetActivePage(ContractPage); };
    FinishNextBtn->OnClick = GuardedClick(this, &TChangeContractForm::FinishOrNextClick);
    FinishBtn->OnClick = GuardedClick(this, &TChangeContractForm::FinishBtnClick);
    UniqueYesRB->OnClick = [this](TObject *) { uniqueChanged(); };
    UniqueNoRB->OnClick = [this](TObject *) { uniqueChanged(); };
    // Picking a code also ticks the option it belongs to. The index is -1 when the list closes
    // with nothing selected, and the user's option is then left alone.
    ContractCombo->OnCloseUp = [this](TObject *) {
        if (ContractCombo->ItemIndex() >= 0)
            ChangeContractRB->SetChecked(true);
    };
    // Typing a new code ticks its option, so the text is not passed over in favour of the combo.
    NewContractEdit->OnChange = [this](TObject *) { NewContractRB->SetChecked(true); };
    VariantCombo->OnCloseUp = [this](TObject *) {
        if (VariantCombo->ItemIndex() >= 0)
            ChangeVariantRB->SetChecked(true);
    };
    NewVariantEdit->OnChange = [this](TObject *) { NewVariantRB->SetChecked(true); };
}

TChangeContractForm::~TChangeContractForm() = default;

// Keeps a pointer to the database, not a copy, so the attachment must live as long as the dialog
// is used. The codes are kept as strings of its own for Request and for the variant list.
void TChangeContractForm::Setup(fb::Attachment &Database, const QString &EmployerCode,
                                const QString &CurrentContract, const QString &CurrentVariant)
{
    m_db = &Database;
    m_employer = EmployerCode;
    m_contract = CurrentContract;
    m_variant = CurrentVariant;
    CurrentContractLabel->SetCaption(QStringLiteral("The Current Contract Code is: ") +
                                     CurrentContract);
    CurrentVariantLabel->SetCaption(
        QStringLiteral("The Current Variant Code is: ") + CurrentVariant +
        (CurrentVariant.isEmpty() ? QStringLiteral(" (BLANK)") : QString()));
    // Clearing the index leaves no contract preselected, so an untouched combo hands an empty code
    // to the check instead of the first entry.
    ContractCombo->SetItems(ContractChoices(Database, EmployerCode));
    ContractCombo->SetItemIndex(-1);
}

// Changing to an existing code is the fallback: it is returned whenever neither of the other two
// options is ticked. A new option needs a test of its own here, or it would count as this one.
ContractChoice TChangeContractForm::contractChoice() const
{
    if (NewContractRB->Checked())
        return ContractChoice::CreateNew;
    if (KeepContractRB->Checked())
        return ContractChoice::Keep;
    return ContractChoice::ChangeToExisting;
}

VariantChoice TChangeContractForm::variantChoice() const
{
    if (NewVariantRB->Checked())
        return VariantChoice::MakeNew;
    if (BlankVariantRB->Checked())
        return VariantChoice::LeaveBlank;
    return VariantChoice::ChangeToExisting;
}

// Reads the controls afresh at each call, so it can be used during the wizard as well as after it.
// The variant fields are filled even if the variant page was never opened.
ContractChangeRequest TChangeContractForm::Request() const
{
    ContractChangeRequest r;
    r.EmployerCode = m_employer;
    r.ExistingContract = m_contract;
    r.ExistingVariant = m_variant;
    r.Contract = contractChoice();
    // Typed codes are trimmed, so " AB1 " becomes "AB1". For Keep, the code is whatever the combo
    // holds and may be empty, so the choice has to be read before the code.
    r.ContractCode = r.Contract == ContractChoice::CreateNew ? NewContractEdit->Text().trimmed()
                                                             : ContractCombo->Text();
    r.UniqueForContractor = UniqueYesRB->Checked();
    r.Variant = variantChoice();
    r.VariantCode = r.Variant == VariantChoice::MakeNew ? NewVariantEdit->Text().trimmed()
                                                        : VariantCombo->Text();
    return r;
}

// Never returns normally, which is why callers need no return after it. Focus is set only on a
// visible field: after Back on the variant page, the contract field at fault lies on a hidden
// page.
void TChangeContractForm::fail(QWidget *Field, const QString &Message)
{
    if (Field->isVisible())
        Field->setFocus();
    throw Exception(Message);
}

// Serves Next on the contract page and Back on the variant page, so it must give the same result
// when run repeatedly.
void TChangeContractForm::NextBtnClick()
{
    // Undoes what an earlier pass may have disabled. Without this, going back from a new contract
    // to an existing one would leave the list of variants locked.
    ChangeVariantRB->setEnabled(true);
    VariantCombo->setEnabled(true);
    ChangeVariantRB->SetChecked(true);
    KeepContractRB->setVisible(false);
    const ContractChoice choice = contractChoice();
    const QString code = choice == ContractChoice::CreateNew ? NewContractEdit->Text().trimmed()
                                                             : ContractCombo->Text();
    // The check comes before the page switch, so a refused code leaves the user on the current
    // page.
    const QString message = CheckContractPage(*m_db, choice, code);
    // The cast gives both branches a common type, as the edit and the combo are different classes.
    if (!message.isEmpty())
        fail(choice == ContractChoice::CreateNew ? static_cast<QWidget *>(NewContractEdit)
                                                 : ContractCombo,
             message);
    // A contract still to be created has no variants to choose from, so only a new or a blank
    // variant remains.
    if (choice == ContractChoice::CreateNew) {
        ChangeVariantRB->setEnabled(false);
        VariantCombo->setEnabled(false);
        NewVariantRB->SetChecked(true);
    }
    WizardPages->SetActivePage(UniquePage);
    uniqueChanged();
    QStringList variants;
    // Keep lists the variants of the current contract and also passes the current variant; a
    // change lists those of the chosen one. For a new contract the list stays empty.
    if (choice == ContractChoice::Keep)
        variants = VariantChoices(*m_db, m_contract, m_variant);
    else if (choice == ContractChoice::ChangeToExisting)
        variants = VariantChoices(*m_db, code);
    VariantCombo->SetItems(variants);
    VariantCombo->SetItemIndex(-1);
    // An existing contract without variants ends up like a new one: the list is locked and a new
    // variant is suggested, while leaving it blank stays possible.
    if (variants.isEmpty()) {
        ChangeVariantRB->setEnabled(false);
        VariantCombo->setEnabled(false);
        NewVariantRB->SetChecked(true);
    }
}

// The caption follows the same test as FinishOrNextClick; the two must change together, or the
// button would announce the wrong step.
void TChangeContractForm::uniqueChanged()
{
    FinishNextBtn->SetCaption(UniqueYesRB->Checked() ? QStringLiteral("Finish")
                                                     : QStringLiteral("Next"));
}

// Yes closes the dialog without the variant page or its check; the contract page was already
// checked on the way here.
void TChangeContractForm::FinishOrNextClick()
{
    if (UniqueYesRB->Checked()) {
        SetModalResult(mrOk);
        return;
    }
    WizardPages->SetActivePage(VariantPage);
}

void TChangeContractForm::FinishBtnClick()
{
    const VariantChoice choice = variantChoice();
    const QString code =
        choice == VariantChoice::MakeNew ? NewVariantEdit->Text().trimmed() : VariantCombo->Text();
    // The variant is checked against the contract that the present answers lead to, not simply the
    // current one. A message makes fail throw, so mrOk is set only after a passed check.
    const QString message = CheckVariantPage(*m_db, TargetContract(Request()), choice, code);
    if (!message.isEmpty())
        fail(choice == VariantChoice::MakeNew ? static_cast<QWidget *>(NewVariantEdit)
                                              : VariantCombo,
             message);
    SetModalResult(mrOk);
}
