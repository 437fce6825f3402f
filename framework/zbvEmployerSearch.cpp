/*
 * Rebuilds the employer query on each click of the search button and then runs the inherited
 * search on it. The constructor installs a starting SELECT and points the button at
 * SearchBtnClick, which stores the active control, calls rebuildQuery if there is a lookup dialog,
 * and passes control to TzbvSearchForm.
 */
#include "framework/zbvEmployerSearch.h"

#include "controls/zbvDBGrid.h"
#include "data/core/SqlParsingService.h"
#include "data/core/zbvQuery.h"
#include "framework/EntitySearchSupport.h"
#include "framework/core/EntitySearchRules.h"
#include "framework/csPropertySaver.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {
const QString nameField = QStringLiteral("EMPLOYER_NAME");
const QString aliasField = QStringLiteral("EMPLOYER_ALIAS");
} // namespace

TzbvEmployerSearchForm::TzbvEmployerSearchForm(QWidget *AOwner) : TCustzbvEmployerSearchForm(AOwner)
{
    LocalSearchQuery->SQL().SetText(
        QStringLiteral("SELECT EMPLOYER.EMPLOYER_CODE, EMPLOYER.EMPLOYER_NAME, "
                       "EMPLOYER.INACTIVE_RECORD\nFROM EMPLOYER\nORDER BY EMPLOYER.EMPLOYER_CODE"));
    wwDBEdit1->SetDataField(nameField);
    FilterGroupBox->SetVisible(false);
    NewRecordGroupBox->SetVisible(false);
    PropertySaver1->SetItems({QStringLiteral("SearchAllcbx.Checked"),
                              QStringLiteral("zbvEmployerSearchForm.ActiveControl")});
    SearchBtn->OnClick = [this](TObject *Sender) { SearchBtnClick(Sender); };
}

void TzbvEmployerSearchForm::FormShow()
{
    // The base runs first, so the two settings below have the last word.
    TCustzbvEmployerSearchForm::FormShow();
    UseAliasSearch = false;
    FilterPanel->SetVisible(false);
}

void TzbvEmployerSearchForm::rebuildQuery()
{
    TzbvDBLookupDlg *dlg = LookupDlg();
    const QString containing =
        rgSearchContainLogic->ItemIndex() == 1 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // Name and alias share one flag: item index 1 gives TRUE, and any other index, including -1,
    // gives FALSE.
    dlg->ContainingSearchFieldList().SetValues(nameField, containing);
    dlg->ContainingSearchFieldList().SetValues(aliasField, containing);

    // The typed text is put back after the field changes, so the user's search term survives the
    // switch.
    if (wwDBEdit1->DataField().compare(nameField, Qt::CaseInsensitive) != 0) {
        const QString typed = wwDBEdit1->Text();
        wwDBEdit1->SetDataField(nameField);
        wwDBEdit1->SetText(typed);
    }
    AllowEmptySearch = false;

    TSqlParsingService parser(false);
    // Starts from RealOriginalSQL, not the query's current text, so the criteria and columns of an
    // earlier click do not pile up.
    parser.PrepareBuilder(RealOriginalSQL);
    parser.AddCriteria(entitysearch::JoinWhereEntries(entitysearch::EmployerWhereEntries(
                           SearchAllcbx->Checked(), ExtraWhereClauseList)),
                       whereAnd);
    for (const QString &line : std::as_const(ExtraOrderByClauseList))
        parser.AlterSortfield(line.trimmed(), orderAscending);
    for (const QString &line : std::as_const(ExtraColumnList))
        parser.AddFields(line.trimmed());
    LocalSearchQuery->Close();
    LocalSearchQuery->SQL().SetText(parser.FixSql());
    // The typed terms are added to this text, not to the designed one.
    LocalSearchQuery->SaveOriginalSQL();
}

void TzbvEmployerSearchForm::SearchBtnClick(TObject *Sender)
{
    entitysearch::StoreActiveControl(this, entitysearch::FirstFilledSearchEdit(this));
    if (LookupDlg())
        rebuildQuery();
    // Names TzbvSearchForm outright, so the search starts there and not in the direct base class.
    TzbvSearchForm::SearchBtnClick(Sender);
}
