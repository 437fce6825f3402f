/*
 * Adds a phone field and its own wording to the shared member search, and narrows a search to the
 * user's divisions by wrapping the lookup dialog's before-search event while that one search runs.
 * MemberSearchEntriesOf reads the typed values back out of such a form.
 */
#include "members/KrqMemberSearchForm.h"

#include "framework/zbvDBLookupDlg.h"
#include "members/core/DivisionAuth.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QScopeGuard>

TYvqKrqMemberSearchForm::TYvqKrqMemberSearchForm(QWidget *AOwner)
    : TCustomzbvMemberSearchForm(AOwner)
{
    setObjectName(QStringLiteral("YvqKrqMemberSearchForm"));
    PhoneEdit = addSearchEdit("PhoneLabel", "Phone #", "PhoneEdit", "LAST_4_PHONE", 8, 104, 100,
                              &PhoneLabel);
    QuickSearchGroupBox->SetCaption(QStringLiteral("&Quick Search    (Complete SSN or Last Name)"));
    QuickSearchEdit->SetHint(QStringLiteral("Enter complete SSN, Reg. Number, or Last name"));
    StayOpencbx->SetVisible(false);
}

void TYvqKrqMemberSearchForm::SearchBtnClick(TObject *Sender)
{
    TzbvDBLookupDlg *dlg = LookupDlg();
    if (!dlg || !AuthorizedDivisions.Loaded()) {
        TCustomzbvMemberSearchForm::SearchBtnClick(Sender);
        return;
    }
    // The restriction follows whatever the dialog's owner does to the statement first.
    const TBeforeSearchEvent previous = dlg->OnBeforeSearch;
    // Puts the earlier handler back on every way out, an exception included. Without it a second
    // click would wrap the first click's wrapper and add the division restriction twice.
    const auto restoreEvent = qScopeGuard([dlg, previous] { dlg->OnBeforeSearch = previous; });
    dlg->OnBeforeSearch = [previous, codes = AuthorizedDivisions.DivisionCodeList()](
                              QObject *S, TDataSet *DataSet, TStringList &SQL, TParams &Params,
                              bool &RunSQL) {
        // The codes were copied at the click, so the list in use stays the same while the search
        // runs.
        if (previous)
            previous(S, DataSet, SQL, Params, RunSQL);
        SQL.SetText(AddDivisionRestriction(SQL.Text(), codes));
    };
    TCustomzbvMemberSearchForm::SearchBtnClick(Sender);
}

TMemberSearchEntries MemberSearchEntriesOf(QObject *SearchForm)
{
    TMemberSearchEntries entries;
    // A null or unrelated object fails the cast and gives back entries as constructed. The phone
    // needs the second cast below, since only this edition's form has that field.
    auto *form = qobject_cast<TCustomzbvMemberSearchForm *>(SearchForm);
    if (!form)
        return entries;
    entries.SearchSIN = form->IDEdit->Text();
    entries.SearchLastName = form->LastnameEdit->Text();
    entries.SearchFirstName = form->FirstnameEdit->Text();
    entries.SearchMI = form->MiddleEdit->Text();
    entries.SearchSuffix = form->SuffixEdit->Text();
    if (auto *edition = qobject_cast<TYvqKrqMemberSearchForm *>(SearchForm))
        entries.SearchPhone = edition->PhoneEdit->Text();
    return entries;
}
