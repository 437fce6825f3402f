/*
 * Extends the member selection list with an effective date and a comment per row, and turns the
 * listed applicants into members on a button click. A member picked in the search must have the
 * type APPLICANT to be appended; an imported row is appended first and then gets its two extra
 * values in AfterMemberImported. The button copies the rows into plain records, passes them to
 * MakeApplicantsMembers in one call and empties the list only after that call has returned.
 */
#include "members/lists/ApplicantsToMembers.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/core/GenutilSql.h"
#include "members/lists/core/MemberListRules.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

#include <QDate>

using namespace members::lists;
namespace tmsg = members::lists::membertools_messages;

namespace {

/// A date as users type it in import files; an invalid date for other text.
QDate appsImportedDate(const QString &Text)
{
    // The formats are tried in order and the first valid reading wins: "3/7/2024" fails as
    // yyyy-MM-dd and is then read by M/d/yyyy as March 7.
    for (const char *format : {"yyyy-MM-dd", "M/d/yyyy", "MM/dd/yyyy", "M/d/yy"}) {
        const QDate date = QDate::fromString(Text.trimmed(), QString::fromLatin1(format));
        if (date.isValid())
            return date;
    }
    return {};
}

QString appsCurrentUser()
{
    auto *database = qobject_cast<TzbvDatabase *>(Session.FindDatabase(Genutil::MainDatabaseName));
    // The cast gives null for a missing database as well as for one of another class; both end in
    // an empty user ID.
    return database ? database->GetCurrentUserID() : QString();
}

} // namespace

TAppsToMembersDlg::TAppsToMembersDlg(QWidget *AOwner) : TKrqMemberSelectionDlg(AOwner)
{
    setObjectName(QStringLiteral("AppsToMembersDlg"));
    SetCaption(tmsg::SAppsCaption);
    SetFormStyle(fsMDIChild);
    MakeMembersButton = new TButton(AddButton->parentWidget());
    MakeMembersButton->setObjectName(QStringLiteral("MakeMembersButton"));
    MakeMembersButton->SetCaption(QStringLiteral("&Make Members"));
    MakeMembersButton->SetBounds(488, 40, 112, 25);
    MakeMembersButton->OnClick = [this](TObject *s) { MakeMembersButtonClick(s); };
}

void TAppsToMembersDlg::DefineListFields()
{
    TKrqMemberSelectionDlg::DefineListFields();
    MemberCDS->FieldDefs().Add(QStringLiteral("EFFECTIVE_DATE"), ftDateTime);
    MemberCDS->FieldDefs().Add(QStringLiteral("Comment"), ftString, 255);
}

QStringList TAppsToMembersDlg::ListColumns() const
{
    return TKrqMemberSelectionDlg::ListColumns() << QStringLiteral("EFFECTIVE_DATE\t10\tEFFECTIVE")
                                                 << QStringLiteral("Comment\t30\tComment");
}

void TAppsToMembersDlg::MemberPicked(int MTID)
{
    RefreshLookupQuery(QString(), MTID);
    if (!MemberLookedUp())
        return;
    if (MemberLookupQuery->FieldByName(QStringLiteral("MEMBER_TYPE_CODE"))->AsString() !=
        QLatin1String("APPLICANT")) {
        ShowMessage(tmsg::SNotAnApplicant);
        return;
    }
    AppendLookedUpMember();
}

void TAppsToMembersDlg::AfterMemberImported(const QStringList &Fields)
{
    // Column 0 is the ID that found the member. QStringList::value answers an empty string past
    // the end, so a line with only an ID needs no length check.
    const QDate effective = appsImportedDate(Fields.value(1));
    const QString comment = Fields.value(2);
    if (!effective.isValid() && comment.isEmpty())
        return;
    // The imported row was already posted, so it is reopened here; this relies on it still being
    // the current row.
    MemberCDS->Edit();
    if (effective.isValid())
        MemberCDS->FieldByName(QStringLiteral("EFFECTIVE_DATE"))
            ->SetAsDateTime(TDateTime::fromDate(effective));
    if (!comment.isEmpty())
        MemberCDS->FieldByName(QStringLiteral("Comment"))->SetAsString(comment);
    MemberCDS->Post();
}

int TAppsToMembersDlg::MakeMembersButtonClick(TObject *)
{
    QVector<TApplicantRow> rows;
    for (MemberCDS->First(); !MemberCDS->Eof(); MemberCDS->Next()) {
        TApplicantRow row;
        row.MemberTableID = MemberCDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
        TField *effective = MemberCDS->FieldByName(QStringLiteral("EFFECTIVE_DATE"));
        row.EffectiveDate = effective->IsNull() ? TDateTime() : effective->AsDateTime();
        row.Comment = MemberCDS->FieldByName(QStringLiteral("Comment"))->AsString();
        row.Division = MemberCDS->FieldByName(QStringLiteral("MEMBER_DIVISION_CODE"))->AsString();
        rows << row;
    }
    // If this call throws, the emptying below is skipped and the rows stay listed for another try.
    const int count = MakeApplicantsMembers(rows, appsCurrentUser(), Date());
    // Written together, so the rows leave the list together.
    MemberCDS->EmptyDataSet();
    ShowMessage(QString::number(count) + tmsg::SApplicantsNowMembers);
    return count;
}
