/*
 * Builds the employer search on top of TzbvSearchForm: the constructor sets the SELECT, the edits
 * bound to result columns and the columns of the grid. FormCreate then keeps a copy of that SELECT
 * in RealOriginalSQL, and FormShow consults the copy before binding the tax ID edit. The two AddTo
 * methods append lines to lists and leave the text of the query untouched.
 */
#include "framework/CustzbvEmployerSearch.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvQuery.h"
#include "framework/EntitySearchSupport.h"
#include "framework/core/GenutilSql.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {
const QString taxIdField = QStringLiteral("TAX_ID_STRING");
} // namespace

TCustzbvEmployerSearchForm::TCustzbvEmployerSearchForm(QWidget *AOwner) : TzbvSearchForm(AOwner)
{
    using entitysearch::AddSearchEdit;
    setObjectName(QStringLiteral("zbvEmployerSearchForm"));
    SetCaption(QStringLiteral("Employer Search Form"));
    LocalSearchQuery->SQL().SetText(
        QStringLiteral("SELECT EMPLOYER.EMPLOYER_CODE, EMPLOYER.EMPLOYER_NAME, "
                       "EMPLOYER.TAX_ID_STRING\nFROM EMPLOYER\nORDER BY EMPLOYER.EMPLOYER_CODE"));
    IDEdit = AddSearchEdit(this, "IDEdit", QStringLiteral("Employer Code"),
                           QStringLiteral("EMPLOYER_CODE"), 16);
    wwDBEdit1 = AddSearchEdit(this, "wwDBEdit1", QStringLiteral("Name"),
                              QStringLiteral("EMPLOYER_NAME"), 44);
    // One pointer serves both hidden edits in turn, so each label has to be hidden before the next
    // AddSearchEdit call overwrites the pointer.
    TLabel *hiddenLabel = nullptr;
    OfficeIDEdit = AddSearchEdit(this, "OfficeIDEdit", QStringLiteral("Office ID"), QString(), 72,
                                 &hiddenLabel);
    OfficeIDEdit->SetVisible(false);
    hiddenLabel->SetVisible(false);
    // Created with an empty field name and so unbound; FormShow binds it once the column is known
    // to exist.
    TaxIDEdit = AddSearchEdit(this, "TaxIDEdit", QStringLiteral("Fed. Tax ID"), QString(), 100,
                              &hiddenLabel);
    TaxIDEdit->SetVisible(false);
    hiddenLabel->SetVisible(false);

    rgSearchContainLogic = new TRadioGroup(SearchGroupBox);
    rgSearchContainLogic->setObjectName(QStringLiteral("rgSearchContainLogic"));
    rgSearchContainLogic->SetCaption(QStringLiteral("Search Names Logic"));
    rgSearchContainLogic->SetItems({QStringLiteral("Starting With"), QStringLiteral("Containing")});
    rgSearchContainLogic->SetItemIndex(0);
    rgSearchContainLogic->SetBounds(340, 16, 150, 64);
    rgSearchContainLogic->SetVisible(false);
    SearchAllcbx = new TCheckBox(SearchGroupBox);
    SearchAllcbx->setObjectName(QStringLiteral("SearchAllcbx"));
    SearchAllcbx->SetCaption(QStringLiteral("Search &All"));
    SearchAllcbx->SetBounds(126, 76, 120, 20);
    SearchHintLabel = new TLabel(SearchGroupBox);
    SearchHintLabel->setObjectName(QStringLiteral("SearchHintLabel"));
    SearchHintLabel->SetCaption(
        QStringLiteral("Search by Name OR Code, partial names or codes are OK"));
    SearchHintLabel->SetBounds(12, 132, 360, 16);
    NewBtn = new TBitBtn(SearchGroupBox);
    NewBtn->setObjectName(QStringLiteral("NewBtn"));
    NewBtn->SetCaption(QStringLiteral("New"));
    NewBtn->SetBounds(340, 100, 75, 25);
    NewBtn->SetVisible(false);
    NewBtn->OnClick = [this](TObject *Sender) { InsertBtnClick(Sender); };

    zbvdbGrid1->SetSelected({QStringLiteral("EMPLOYER_CODE\t12\tEmployer Code"),
                             QStringLiteral("EMPLOYER_NAME\t30\tName"),
                             QStringLiteral("TAX_ID_STRING\t12\tFed. Tax ID"),
                             QStringLiteral("INACTIVE_RECORD\t3\tInactive")});
}

bool TCustzbvEmployerSearchForm::GetGlobalOptionFromDescendant(const QString &)
{
    return false;
}

void TCustzbvEmployerSearchForm::AddToWhereClause(const QString &Line)
{
    ExtraWhereClauseList << Line;
}

void TCustzbvEmployerSearchForm::AddToOrderByClause(const QString &Line)
{
    ExtraOrderByClauseList << Line;
}

void TCustzbvEmployerSearchForm::FormCreate()
{
    // The inherited step comes first, so the copy taken below includes any change that step makes
    // to the SQL.
    TzbvSearchForm::FormCreate();
    UseAliasSearch = false;
    UseOfficeSearch = false;
    ContractRequired = false;
    RealOriginalSQL = LocalSearchQuery->SQL().Text();
    if (LookupDlg())
        LookupDlg()->SetCaseSensitive(false);
}

void TCustzbvEmployerSearchForm::FormShow()
{
    TzbvSearchForm::FormShow();
    // The tests run in order and stop at the first that fails: the edit is still unbound, the
    // SELECT names the column, and the EMPLOYER table has it. An edit bound at an earlier show
    // fails the first test, so the table is not asked again. Binding does not make the edit
    // visible.
    if (TaxIDEdit->DataField().isEmpty() &&
        RealOriginalSQL.contains(taxIdField, Qt::CaseInsensitive) &&
        Genutil::IBFieldExists(QStringLiteral("EMPLOYER"), taxIdField,
                               LocalSearchQuery->DatabaseName()))
        TaxIDEdit->SetDataField(taxIdField);
}
