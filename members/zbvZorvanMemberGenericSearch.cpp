/*
 * Sets up a member search over the MEMBER table. The constructor gives the inherited query its
 * base SELECT, ties the entry fields to columns, lays out the result grid and adds a quick search
 * on last name. FormCreate later points the query at the look-up dialog's database, and
 * registration makes the class available by name.
 */
#include "members/zbvZorvanMemberGenericSearch.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvQuery.h"
#include "framework/EntitySearchSupport.h"
#include "framework/SearchFormReg.h"
#include "platform/ui/DBCtrls.h"

TzbvZorvanMemberGenericSearchForm::TzbvZorvanMemberGenericSearchForm(QWidget *AOwner)
    : TTCustomzbvMemberGenericSearchForm(AOwner)
{
    using entitysearch::AddSearchEdit;
    setObjectName(QStringLiteral("zbvZorvanMemberGenericSearchForm"));
    LocalSearchQuery->SQL().SetText(
        QStringLiteral("SELECT MEMBER_ID, LAST_NAME, FIRST_NAME, MI, CARD_NUMBER, "
                       "MEMBER_TYPE_CODE, MEMBER_STATUS_CODE, MEMBER_TABLE_ID, NAME_SUFFIX, CITY, "
                       "INACTIVE_RECORD FROM MEMBER"));
    // The box labelled SSN works on the MEMBER_ID column.
    SSNEdit =
        AddSearchEdit(this, "SSNEdit", QStringLiteral("SSN"), QStringLiteral("MEMBER_ID"), 16);
    LastNameEdit = AddSearchEdit(this, "LastNameEdit", QStringLiteral("Last Name"),
                                 QStringLiteral("LAST_NAME"), 44);
    FirstNameEdit = AddSearchEdit(this, "FirstNameEdit", QStringLiteral("First Name"),
                                  QStringLiteral("FIRST_NAME"), 72);
    MIEdit = AddSearchEdit(this, "MIEdit", QStringLiteral("MI"), QStringLiteral("MI"), 100);
    SuffixEdit = AddSearchEdit(this, "SuffixEdit", QStringLiteral("Suffix"),
                               QStringLiteral("NAME_SUFFIX"), 128);
    // Each entry is column, width and title, parted by tabs: "MI\t2\tMI" shows MI two wide. A
    // column shown here must also be in the SELECT above; MEMBER_ID, MEMBER_TABLE_ID and
    // INACTIVE_RECORD are fetched without being shown.
    zbvdbGrid1->SetSelected(
        {QStringLiteral("LAST_NAME\t15\tLast Name"), QStringLiteral("FIRST_NAME\t12\tFirst Name"),
         QStringLiteral("MI\t2\tMI"), QStringLiteral("NAME_SUFFIX\t4\tSuffix"),
         QStringLiteral("CARD_NUMBER\t10\tCard"), QStringLiteral("MEMBER_TYPE_CODE\t6\tType"),
         QStringLiteral("MEMBER_STATUS_CODE\t6\tStatus"), QStringLiteral("CITY\t15\tCity")});
    AddQuickSearch(QStringLiteral("LAST_NAME"), QString());
}

void TzbvZorvanMemberGenericSearchForm::FormCreate()
{
    // The inherited set-up runs first so that the database name set below has the last word.
    // Without a dialog, or when its name is empty, the query keeps the database it already has.
    TTCustomzbvMemberGenericSearchForm::FormCreate();
    // The question's database, not the search's own default.
    if (LookupDlg() && !LookupDlg()->DataBaseName().isEmpty())
        LocalSearchQuery->SetDatabaseName(LookupDlg()->DataBaseName());
}

QString TzbvZorvanMemberGenericSearchForm::GetEncryptedSSNValue(const QString &)
{
    return QString();
}

void RegisterZorvanMemberSearchForm()
{
    RegisterSearchFormClass<TzbvZorvanMemberGenericSearchForm>(
        QStringLiteral("TzbvZorvanMemberGenericSearchForm"));
}
