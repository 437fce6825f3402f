/*
 * Shows a person's membership records in the inherited record picker and can add another one. The
 * caller sets the member dataset, ID and key, and passes its own query to SetMultipleRecordQuery.
 * A click on Add runs the replaceable AddMembership function, reopens that query and moves it to
 * the key returned, so the caller finds its own list on the new record.
 */
#include "members/GetMeADuplicateMember.h"

#include "members/MakeMeADuplicateMember.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"

TGetMeADuplicateMemberRecordDlg::TGetMeADuplicateMemberRecordDlg(QWidget *AOwner)
    : TGetMeADatasetRecordDlg(AOwner)
{
    setObjectName(QStringLiteral("GetMeADuplicateMemberRecordDlg"));
    SetCaption(getmeaduplicatemember_messages::SCaption);
    bbExport->Hide();
    AddButton = new TBitBtn(Panel1);
    AddButton->setObjectName(QStringLiteral("AddButton"));
    AddButton->SetCaption(QStringLiteral("Add"));
    AddButton->SetBounds(12, 34, 85, 27);
    // The button closes the dialog with mrOk by itself; AddButtonClick has to take that back when
    // the user cancels.
    AddButton->SetModalResult(mrOk);
    AddButton->Hide();
    AddButton->OnClick = [this](TObject *Sender) { AddButtonClick(Sender); };
    AddMembership = [](TDataSet *Member, const QString &Id, int Key) {
        return AddDuplicateMemberRecord(Member, Id, Key);
    };
}

void TGetMeADuplicateMemberRecordDlg::SetMultipleRecordQuery(TDataSet *Query)
{
    FMultipleRecordQuery = Query;
    // Done before the null test, so a null query also detaches the grid's source from the old one.
    MyDataSource->SetDataSet(Query);
    if (!Query)
        return;
    const std::pair<const char *, const char *> captions[] = {{"FIRST_NAME", "First"},
                                                              {"LAST_NAME", "Last"},
                                                              {"MI", "Middle Init"},
                                                              {"MEMBER_TYPE_CODE", "Member Code"},
                                                              {"MEMBER_STATUS_CODE", "Status"},
                                                              {"MEMBER_ID", "SSN"},
                                                              {"MEMBER_DIVISION_CODE", "Division"}};
    for (const auto &[field, caption] : captions)
        if (TField *f = Query->FindField(QString::fromLatin1(field)))
            f->SetDisplayLabel(QString::fromLatin1(caption));
}

void TGetMeADuplicateMemberRecordDlg::AddButtonClick(TObject *)
{
    int key = 0;
    try {
        key = AddMembership(MemberDataset, MemberID, MemberTableID);
    } catch (const EAbort &) {
        SetModalResult(mrNone);
        return;
    }
    // Without a list there is nothing to reread, but the membership has been added and the dialog
    // still closes with mrOk.
    if (!FMultipleRecordQuery)
        return;
    {
        // Keeps bound controls from following the close and reopen. The scope ends before Locate,
        // so they are live again for the move to the new record.
        const th::DisableControlsScope frozen(FMultipleRecordQuery);
        FMultipleRecordQuery->Close();
        FMultipleRecordQuery->Open();
    }
    FMultipleRecordQuery->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(key));
}
