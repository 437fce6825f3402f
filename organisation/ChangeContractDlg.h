#pragma once

// The three-page wizard that moves an employer to another contract and variant: page 1 the
// contract (another, a new one, or as is), page 2 whether the contract is unique to the
// contractor, page 3 the variant (another, a new one, or blank). The wizard only chooses; the
// employer form makes the change.

#include "organisation/core/ChangeContractRules.h"
#include "platform/ui/Forms.h"

namespace fb {
class Attachment;
}
class TBitBtn;
class TComboBox;
class TEdit;
class TLabel;
class TRadioButton;
class TcsPageControl;
class TcsTabSheet;

class TChangeContractForm : public TForm
{
    Q_OBJECT

public:
    explicit TChangeContractForm(QWidget *AOwner = nullptr);
    ~TChangeContractForm() override;

    /// The employer and its current pair; fills the contract choices.
    void Setup(fb::Attachment &Database, const QString &EmployerCode,
               const QString &CurrentContract, const QString &CurrentVariant);
    /// The choices made, with the employer and its current pair.
    organisation::ContractChangeRequest Request() const;

    /// Next of page 1 (and Back of page 3): checks the contract and goes to page 2.
    void NextBtnClick();
    /// Page 2's Finish (Yes: closes with OK) or Next (No: page 3).
    void FinishOrNextClick();
    /// Page 3's Finish: checks the variant and closes with OK.
    void FinishBtnClick();

    TcsPageControl *WizardPages;
    TcsTabSheet *ContractPage;
    TcsTabSheet *UniquePage;
    TcsTabSheet *VariantPage;
    TLabel *CurrentContractLabel;
    TRadioButton *ChangeContractRB;
    TComboBox *ContractCombo;
    TRadioButton *NewContractRB;
    TEdit *NewContractEdit;
    TRadioButton *KeepContractRB;
    TBitBtn *NextBtn;
    TRadioButton *UniqueYesRB;
    TRadioButton *UniqueNoRB;
    TBitBtn *BackBtn;
    TBitBtn *FinishNextBtn;
    TLabel *CurrentVariantLabel;
    TRadioButton *ChangeVariantRB;
    TComboBox *VariantCombo;
    TRadioButton *NewVariantRB;
    TEdit *NewVariantEdit;
    TRadioButton *BlankVariantRB;
    TBitBtn *VariantBackBtn;
    TBitBtn *FinishBtn;

private:
    organisation::ContractChoice contractChoice() const;
    organisation::VariantChoice variantChoice() const;
    void fail(QWidget *Field, const QString &Message);
    void uniqueChanged();

    fb::Attachment *m_db = nullptr;
    QString m_employer;
    QString m_contract;
    QString m_variant;
};
