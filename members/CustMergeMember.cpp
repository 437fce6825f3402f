/*
 * Lets the user pick a source and a destination member through two lookups and hands the pair to
 * MergeMembers. FormCreate must run first, since it finds the database and the detail table lists.
 * Each selection passes through RecordChosen, which stores that side's key and ID, and
 * updateMergeButton allows a merge only for two different keys. MergeBtnClick copies the form's
 * state into a request and runs it under a progress window, with hooks that call back into the
 * form. When the merge returns, Reset clears both sides.
 */
#include "members/CustMergeMember.h"

#include "controls/frmProgress.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/MemberWindowServices.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

namespace mergemsg = members::membermerge_messages;

namespace {

// One entry per memo line; the empty entries part the paragraphs.
const QStringList SExplanation{
    QStringLiteral("This program will merge an incorrect, duplicate member record "),
    QStringLiteral("into a new one. The incorrect record is called the Source and "),
    QStringLiteral("the new, correct record is called the Destination."),
    QString(),
    QStringLiteral("The member field values in the new record for name, "),
    QStringLiteral("address, etc. will be retained. All history, notes, and "),
    QStringLiteral("detail information will be transferred from the old record "),
    QStringLiteral("and added to the new record."),
    QString(),
    QStringLiteral("The incorrect record will be made inactive and marked with a "),
    QStringLiteral("note.")};

// A column the lookup does not deliver gives an empty text instead of an error, so the optional
// name parts may be absent from the dataset.
QString mergeFieldText(TDataSet *DataSet, const char *Name)
{
    TField *field = DataSet->FindField(QString::fromLatin1(Name));
    return field ? field->AsString() : QString();
}

TMemo *readOnlyMemo(QWidget *Parent, const char *Name)
{
    auto *memo = new TMemo(Parent);
    memo->setObjectName(QString::fromLatin1(Name));
    memo->SetReadOnly(true);
    return memo;
}

// Both sides search with the same settings and differ only in name and caption. The lookup itself
// does nothing with the record found; the form takes it over in OnAfterRecordSelection.
TzbvDBLookupDlg *memberLookup(QObject *Owner, const char *Name, const QString &Caption)
{
    auto *lookup = new TzbvDBLookupDlg(Owner);
    lookup->setObjectName(QString::fromLatin1(Name));
    lookup->SetCaption(Caption);
    lookup->SetDataBaseName(Genutil::MainDatabaseName);
    lookup->SetSearchFormType(sfMember);
    lookup->SetDialogType(dtModal);
    lookup->SetDefaultMatchType(dmtBeginning);
    lookup->SetSearchAction(saDoNothing);
    lookup->SetShowStyleChoice(true);
    lookup->SetShowSortFeature(false);
    return lookup;
}

} // namespace

TCustomMergeMemberForm::TCustomMergeMemberForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("CustomMergeMemberForm"));
    SetCaption(mergemsg::SCaption);
    SetHelpContext(31080);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(560);
    SetClientHeight(452);

    InfoMemo = readOnlyMemo(this, "InfoMemo");
    InfoMemo->SetLines(SExplanation);
    InfoMemo->SetWordWrap(true);
    InfoMemo->SetScrollBars(ssNone);
    InfoMemo->SetBounds(8, 8, 544, 196);

    SourceLabel = new TLabel(this);
    SourceLabel->setObjectName(QStringLiteral("SourceLabel"));
    SourceLabel->SetCaption(QStringLiteral("Source Record (Incorrect):"));
    SourceLabel->SetBounds(8, 214, 260, 20);
    SourceSearchBtn = new TBitBtn(this);
    SourceSearchBtn->setObjectName(QStringLiteral("SourceSearchBtn"));
    SourceSearchBtn->SetCaption(QStringLiteral("Search..."));
    SourceSearchBtn->SetBounds(8, 236, 100, 28);
    SourceMemo = readOnlyMemo(this, "SourceMemo");
    SourceMemo->SetBounds(8, 270, 264, 58);

    DestinationLabel = new TLabel(this);
    DestinationLabel->setObjectName(QStringLiteral("DestinationLabel"));
    DestinationLabel->SetCaption(QStringLiteral("Destination Record (Correct):"));
    DestinationLabel->SetBounds(288, 214, 264, 20);
    DestinationSearchBtn = new TBitBtn(this);
    DestinationSearchBtn->setObjectName(QStringLiteral("DestinationSearchBtn"));
    DestinationSearchBtn->SetCaption(QStringLiteral("Search..."));
    DestinationSearchBtn->SetBounds(288, 236, 100, 28);
    DestinationMemo = readOnlyMemo(this, "DestinationMemo");
    DestinationMemo->SetBounds(288, 270, 264, 58);

    OptionsGroup = new TGroupBox(this);
    OptionsGroup->setObjectName(QStringLiteral("OptionsGroup"));
    OptionsGroup->SetCaption(QStringLiteral("Options:"));
    OptionsGroup->SetBounds(8, 338, 264, 56);
    DeleteCB = new TCheckBox(OptionsGroup);
    DeleteCB->setObjectName(QStringLiteral("DeleteCB"));
    DeleteCB->SetCaption(QStringLiteral("Delete Source"));
    DeleteCB->SetHint(QStringLiteral("Delete the source (old or duplicate) record"));
    DeleteCB->SetBounds(12, 24, 200, 22);
    // The box starts hidden, but MergeBtnClick reads its state all the same, so checking it from
    // code also changes the request.
    DeleteCB->SetVisible(false);

    MergeBtn = new TBitBtn(this);
    MergeBtn->setObjectName(QStringLiteral("MergeBtn"));
    MergeBtn->SetCaption(QStringLiteral("Merge"));
    MergeBtn->SetBounds(288, 410, 100, 32);

    SourceLookup = memberLookup(this, "SourceLookup", QStringLiteral("Search for source record"));
    DestinationLookup =
        memberLookup(this, "DestinationLookup", QStringLiteral("Search for destination record"));
    // The flag binds each lookup to its side: true fills the source fields, false the destination
    // fields.
    SourceLookup->OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *DataSet) {
        RecordChosen(true, DataSet);
    };
    DestinationLookup->OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *DataSet) {
        RecordChosen(false, DataSet);
    };
    SourceSearchBtn->OnClick = [this](TObject *) {
        SourceLookup->Execute();
        updateMergeButton();
    };
    DestinationSearchBtn->OnClick = [this](TObject *) {
        DestinationLookup->Execute();
        updateMergeButton();
    };
    MergeBtn->OnClick = [this](TObject *Sender) { MergeBtnClick(Sender); };
    // Must come after the controls are built, because it writes to both memos and the Merge
    // button.
    Reset();
}

void TCustomMergeMemberForm::FormCreate()
{
    TScaledForm::FormCreate();
    // Without a database of that name the exception leaves before DB and the table lists are
    // assigned.
    TDatabase *database = Session.FindDatabase(Genutil::MainDatabaseName);
    if (!database)
        throw Exception(sqldataset_messages::SNoDataBaseFor + Genutil::MainDatabaseName);
    TDatabase *update = ConnectionServices().GetUpdateDataBase(database);
    // The update database is preferred; when there is none, the merge runs on the database found
    // by name.
    DB = update ? update : database;
    Reset();
    // Both lists are worked out against DB, so they have to follow its assignment.
    DetailTableList = members::ExistingTables(*DB, members::BaseDetailTables());
    RandomKeyDetailTableList = members::ExistingTables(*DB, members::BaseRandomKeyTables());
    // These defaults overwrite anything assigned before FormCreate, so different values must be
    // set after it.
    NoteTypeCode = mergemsg::SNoteTypeCode;
    DoNoteOnSource = true;
    DoNoteOnDestination = true;
}

// Gives the ID on the first line and the name on the second. ID 123 with LAST_NAME Smith,
// NAME_SUFFIX Jr, FIRST_NAME Ann and MI B reads "123", then "Smith Jr, Ann B". Trimming the first
// part drops the space left by an empty suffix, so the comma directly follows the last name.
QString TCustomMergeMemberForm::GetMemberInfo(TDataSet *DataSet)
{
    const QString name =
        (mergeFieldText(DataSet, "LAST_NAME") + u' ' + mergeFieldText(DataSet, "NAME_SUFFIX"))
            .trimmed();
    return mergeFieldText(DataSet, "MEMBER_ID") + QStringLiteral("\r\n") + name +
           QStringLiteral(", ") + mergeFieldText(DataSet, "FIRST_NAME") + u' ' +
           mergeFieldText(DataSet, "MI");
}

// Does nothing by default. MergeBtnClick routes the merge's hook here with the table's name, as it
// does for the two methods below.
void TCustomMergeMemberForm::BeforeProcessTable(const QString &) {}

void TCustomMergeMemberForm::AfterProcessTable(const QString &) {}

void TCustomMergeMemberForm::DoAdditionalProcessing() {}

void TCustomMergeMemberForm::RecordChosen(bool Source, TDataSet *DataSet)
{
    // No dataset means no new choice; the earlier selection stays.
    if (!DataSet)
        return;
    // Read before anything is stored, so a dataset without the key column raises here and the
    // former selection stays whole.
    const int key = DataSet->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
    const QString id = mergeFieldText(DataSet, "MEMBER_ID");
    (Source ? SourceMemo : DestinationMemo)->SetText(GetMemberInfo(DataSet));
    (Source ? SourceMemberTableID : DestinationMemberTableID) = key;
    (Source ? SourceMemberID : DestinationMemberID) = id;
    // The message does not undo the choice. With 57 on both sides the Merge button stays disabled
    // until one side gets another record, say 58.
    if (SourceMemberTableID == DestinationMemberTableID)
        ShowMessage(mergemsg::SSameRecord);
    updateMergeButton();
}

// Key 0 stands for "not selected". Only the selection is cleared; the table lists and note options
// stay ready for the next merge.
void TCustomMergeMemberForm::Reset()
{
    SourceMemo->SetText(mergemsg::SNotSelected);
    DestinationMemo->SetText(mergemsg::SNotSelected);
    SourceMemberTableID = 0;
    DestinationMemberTableID = 0;
    SourceMemberID.clear();
    DestinationMemberID.clear();
    MergeBtn->SetEnabled(false);
}

void TCustomMergeMemberForm::updateMergeButton()
{
    MergeBtn->SetEnabled(SourceMemberTableID != 0 && DestinationMemberTableID != 0 &&
                         SourceMemberTableID != DestinationMemberTableID);
}

void TCustomMergeMemberForm::MergeBtnClick(TObject *)
{
    // Also covers a direct call of the handler: an enabled button stands for two different chosen
    // keys, and DB is needed for the merge below.
    if (!DB || !MergeBtn->Enabled())
        return;
    // Any answer but Yes ends here, before the request is built or a window opened.
    if (MessageDlg(mergemsg::SConfirm, mtConfirmation, TMsgDlgButtons(mbYes | mbCancel)) != mrYes)
        return;
    // Filled before the progress window opens, so the merge works with the selection and options
    // as they were when the user confirmed.
    members::TMemberMergeRequest request;
    request.SourceMemberTableID = SourceMemberTableID;
    request.DestinationMemberTableID = DestinationMemberTableID;
    request.SourceMemberID = SourceMemberID;
    request.DestinationMemberID = DestinationMemberID;
    request.RandomKeyDetailTableList = RandomKeyDetailTableList;
    request.DetailTableList = DetailTableList;
    request.NoteTypeCode = NoteTypeCode;
    request.DoNoteOnSource = DoNoteOnSource;
    request.DoNoteOnDestination = DoNoteOnDestination;
    request.DeleteSource = DeleteCB->Checked();
    request.StaffCode = members::MainStaffCode();
    // Taken once, so the whole request carries a single point in time.
    request.Now = Now();

    // The progress window lets events run: no second merge may start meanwhile.
    MergeBtn->SetEnabled(false);
    // Runs on every way out, exceptions included, and checks the keys again instead of simply
    // enabling. After a completed merge Reset has zeroed them and the button stays disabled; after
    // an error they are still set and the user can try again.
    const th::ScopeGuard reenable([this] { updateMergeButton(); });
    const TWaitCursor hourglass;
    auto *progress = TForm::Create<TfrmProgress>(nullptr);
    const th::FormGuard progressGuard(progress);
    progress->SetCaption(mergemsg::SProgressCaption);
    // The maximum is derived from the request, which must therefore be complete by now.
    progress->SetMax(members::MergeProgressMax(request));
    progress->SetPosition(0);
    progress->SetCanCancel(true);
    progress->Show();

    members::TMemberMergeHooks hooks;
    hooks.Progress = [progress](int Position, const QString &Caption) {
        progress->SetPosition(Position);
        // An empty caption moves the bar but keeps the last comment on display.
        if (!Caption.isEmpty())
            progress->SetComment(Caption);
        // Lets the window repaint and a click on Cancel arrive while the merge is running; the
        // return value then reports it to MergeMembers as false.
        Application->ProcessMessages();
        return !progress->Cancelled();
    };
    // The hooks hold plain pointers to the form and the progress window, so they must not be kept
    // beyond this call.
    hooks.BeforeProcessTable = [this](const QString &Table) { BeforeProcessTable(Table); };
    hooks.AfterProcessTable = [this](const QString &Table) { AfterProcessTable(Table); };
    hooks.DoAdditionalProcessing = [this] { DoAdditionalProcessing(); };
    // If this raises, the completion message and Reset are skipped, the selection stays and
    // FLastResult keeps its former value.
    FLastResult = members::MergeMembers(*DB, request, hooks);
    ShowMessage(mergemsg::SComplete);
    Reset();
}
