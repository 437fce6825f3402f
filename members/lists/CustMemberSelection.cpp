/*
 * Lets staff collect members in an in-memory list by typed number, by search or from a text file.
 * All three ways fill MemberLookupQuery through RefreshLookupQuery, go on only if MemberLookedUp
 * reports exactly one record, and copy that record with AppendLookedUpMember. FormCreate must run
 * first, because it builds the datasets from the field definitions, which a subclass can extend in
 * DefineListFields. A clone of the list is used for searching and looping, so the row selected in
 * the grid stays where it is.
 */
#include "members/lists/CustMemberSelection.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "framework/GetMeAGenericDatasetRecord.h"
#include "framework/core/GenutilNames.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/MemberStyleServices.h"
#include "framework/core/SearchTerms.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/core/SSNUtils.h"
#include "members/lists/core/MemberListRules.h"
#include "platform/core/Exception.h"
#include "platform/core/FileReaders.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

#include <QFile>
#include <QHeaderView>
#include <QScopeGuard>

using namespace members::lists;
namespace msg = members::lists::memberselection_messages;

namespace {

const QString SSelectionKey = QStringLiteral("MEMBER_TABLE_ID");
// This is the name of an index, not of the FullName field: FormCreate defines it over last name,
// first name and MI, and MemberGridTitleClick selects it.
const QString SSelectionNameIndex = QStringLiteral("fullname");

TButton *selectionButton(QWidget *parent, const char *name, const QString &caption, int left,
                         TNotifyEvent onClick)
{
    auto *b = new TButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetCaption(caption);
    b->SetBounds(left, 40, 75, 25);
    b->OnClick = std::move(onClick);
    return b;
}

QString selectionText(TDataSet *DataSet, const QString &Name)
{
    // A null dataset and an unknown column both read as empty text.
    TField *f = DataSet ? DataSet->FindField(Name) : nullptr;
    return f ? f->AsString() : QString();
}

void selectionSetText(TDataSet *DataSet, const QString &Name, const QString &Value)
{
    // A column the list does not have is skipped without an error.
    if (TField *f = DataSet->FindField(Name))
        f->SetAsString(Value);
}

} // namespace

TCustMemberSelectionDlg::TCustMemberSelectionDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("CustMemberSelectionDlg"));
    SetCaption(msg::SCaption);
    SetFormStyle(fsMDIChild);
    SetPosition(poMainFormCenter);
    SetClientWidth(640);
    SetClientHeight(420);

    MemberCDS = new TClientDataSet(this);
    MemberCDS->setObjectName(QStringLiteral("MemberCDS"));
    MemberCDSClone = new TClientDataSet(this);
    MemberCDSClone->setObjectName(QStringLiteral("MemberCDSClone"));
    ImportProblemCDS = new TClientDataSet(this);
    ImportProblemCDS->setObjectName(QStringLiteral("ImportProblemCDS"));
    ImportProblemCDS->FieldDefs().Add(QStringLiteral("ProblemType"), ftString, 25);
    ImportProblemCDS->FieldDefs().Add(QStringLiteral("ProblemString"), ftString, 255);
    MemberSource = new TDataSource(this);
    MemberSource->setObjectName(QStringLiteral("MemberSource"));
    MemberSource->SetDataSet(MemberCDS);
    MemberLookupQuery = new TQuery(this);
    MemberLookupQuery->setObjectName(QStringLiteral("MemberLookupQuery"));
    MemberLookupQuery->SetDatabaseName(Genutil::MainDatabaseName);
    // PrepareLookupQueryParameters fills this statement's parameters by position: the first takes
    // the member number, the second the member key. Any SQL put in its place has to keep that
    // order.
    MemberLookupQuery->SQL().SetText(memberlists_sql::SBaseLookup);

    auto *top = new TPanel(this);
    top->setObjectName(QStringLiteral("TopPanel"));
    top->SetHeight(72);
    top->SetAlign(alTop);
    auto *prompt = new TLabel(top);
    prompt->setObjectName(QStringLiteral("SINLabel"));
    prompt->SetCaption(QStringLiteral("Enter S.I.N."));
    prompt->SetBounds(8, 4, 90, 18);
    SINEdit = new TMaskEdit(top);
    SINEdit->setObjectName(QStringLiteral("SINEdit"));
    SINEdit->SetPictureMask(QStringLiteral("###-###-###"));
    SINEdit->SetBounds(100, 2, 120, 22);
    SINEdit->OnChange = [this](TObject *s) { SINEditChange(s); };
    connect(SINEdit, &QLineEdit::returnPressed, this, [this] { AddButton->Click(); });
    NameLabel = new TLabel(top);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->SetBounds(230, 4, 400, 18);
    AddButton = selectionButton(top, "AddButton", QStringLiteral("&Add"), 8,
                                [this](TObject *s) { AddButtonClick(s); });
    AddButton->setDefault(true);
    DeleteButton = selectionButton(top, "DeleteButton", QStringLiteral("&Delete"), 88,
                                   [this](TObject *s) { DeleteButtonClick(s); });
    SearchButton = selectionButton(top, "SearchButton", QStringLiteral("&Search"), 168,
                                   [this](TObject *s) { SearchButtonClick(s); });
    ClearButton = selectionButton(top, "ClearButton", QStringLiteral("&Clear"), 248,
                                  [this](TObject *s) { ClearButtonClick(s); });
    ImportButton = selectionButton(top, "ImportButton", QStringLiteral("Import"), 328,
                                   [this](TObject *s) { ImportButtonClick(s); });
    LabelsButton = selectionButton(top, "LabelsButton", QStringLiteral("&Labels"), 408,
                                   [this](TObject *s) { LabelsButtonClick(s); });

    MemberGrid = new TzbvDBGrid(this);
    MemberGrid->setObjectName(QStringLiteral("MemberGrid"));
    MemberGrid->SetAlign(alClient);
    MemberGrid->SetReadOnly(true);
    MemberGrid->SetDataSource(MemberSource);
    MemberGrid->horizontalHeader()->setSectionsClickable(true);
    connect(MemberGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (TField *field = MemberGrid->Model()->fieldAt(column))
            RunGuarded(this, [&] { MemberGridTitleClick(field->FieldName()); });
    });

    MemberSearchLookup = new TzbvDBLookupDlg(this);
    MemberSearchLookup->setObjectName(QStringLiteral("MemberSearchLookup"));
    MemberSearchLookup->SetCaption(msg::SSearchCaption);
    MemberSearchLookup->SetDataBaseName(Genutil::MainDatabaseName);
    MemberSearchLookup->SetSearchFormType(sfMember);
    MemberSearchLookup->SetSearchAction(saDoNothing);
    MemberSearchLookup->SetShowStyleChoice(true);
    // Only the key is taken from the search result. MemberPicked reads the member again through
    // the lookup query, so the copied columns come from the same source as for a typed number.
    MemberSearchLookup->OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *Result) {
        if (TField *key = Result ? Result->FindField(SSelectionKey) : nullptr)
            MemberPicked(key->AsInteger());
    };
}

TCustMemberSelectionDlg::~TCustMemberSelectionDlg() = default;

void TCustMemberSelectionDlg::FormClose(TCloseAction &Action)
{
    TScaledForm::FormClose(Action);
    // The list lives in memory only, so closing the window discards it.
    Action = caFree;
}

void TCustMemberSelectionDlg::FormCreate()
{
    TScaledForm::FormCreate();
    // Called here and not in the constructor, where a virtual call would not reach a subclass's
    // override and its extra columns would be missing.
    DefineListFields();
    MemberCDS->IndexDefs().Add(QStringLiteral("MTID"), SSelectionKey);
    MemberCDS->IndexDefs().Add(SSelectionNameIndex, QStringLiteral("LAST_NAME;FIRST_NAME;MI"));
    // CreateDataSet builds the list from the definitions present at this moment, so all fields and
    // indexes have to be added above.
    MemberCDS->CreateDataSet();
    // The clone shares the list's records but has a cursor of its own; it can be made only once
    // the list exists.
    MemberCDSClone->CloneCursor(MemberCDS, true);
    ImportProblemCDS->CreateDataSet();
    MemberGrid->SetSelected(ListColumns());
}

void TCustMemberSelectionDlg::DefineListFields()
{
    MemberCDS->FieldDefs().Add(QStringLiteral("MEMBER_ID"), ftString, 11);
    MemberCDS->FieldDefs().Add(QStringLiteral("FullName"), ftString, 87);
    MemberCDS->FieldDefs().Add(SSelectionKey, ftInteger);
    MemberCDS->FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 50);
    MemberCDS->FieldDefs().Add(QStringLiteral("FIRST_NAME"), ftString, 35);
    MemberCDS->FieldDefs().Add(QStringLiteral("MI"), ftString, 2);
}

QStringList TCustMemberSelectionDlg::ListColumns() const
{
    // Each entry holds the field name, the display width and the title, separated by tabs.
    return {QStringLiteral("MEMBER_ID\t11\tSIN"), QStringLiteral("FullName\t40\tNAME")};
}

bool TCustMemberSelectionDlg::EncryptedMode() const
{
    return MainWindowEncryptedSSN();
}

bool TCustMemberSelectionDlg::MemberLookedUp() const
{
    // No match and several matches both count as not looked up: if the last four digits fit two
    // members, neither is taken.
    return MemberLookupQuery->Active() && MemberLookupQuery->RecordCount() == 1;
}

void TCustMemberSelectionDlg::RefreshLookupQuery(const QString &ID, int MTID)
{
    const QString sql = MemberLookupQuery->SQL().Text();
    // In encrypted mode the number is looked up through E_MEMBER_ID and the parameter
    // ThisEncryptedID. SQL that lacks either one is refused here, before the query is run.
    if (EncryptedMode() &&
        (!sql.contains(QLatin1String("E_MEMBER_ID"), Qt::CaseInsensitive) ||
         !MemberLookupQuery->Params().FindParam(QStringLiteral("ThisEncryptedID"))))
        throw Exception(msg::SNotUpgradedEncrypted);
    if (MemberLookedUp()) {
        // The wanted member is already loaded, so the query is not run again.
        if (MTID != 0 && MemberLookupQuery->FieldByName(SSelectionKey)->AsInteger() == MTID)
            return;
        const QString listed = selectionText(MemberLookupQuery, QStringLiteral("MEMBER_ID"));
        if (MTID == 0 && !ID.isEmpty() &&
            (EncryptedMode() ? listed.right(4) == ID.right(4) : listed == ID))
            return;
    }
    PrepareLookupQueryParameters(ID, MTID);
    MemberLookupQuery->Open();
}

void TCustMemberSelectionDlg::PrepareLookupQueryParameters(const QString &ID, int MTID)
{
    MemberLookupQuery->Close();
    // All parameters are reset before one of them gets the real value. Otherwise a value left from
    // the previous lookup could still match and bring back the wrong member.
    TParams &params = MemberLookupQuery->Params();
    // Placeholders that match no member stand in for the value not given.
    if (params.Count() > 0)
        params[0].SetAsString(QStringLiteral("gobble-D-gk"));
    if (params.Count() > 1)
        params[1].SetAsInteger(-13232314);
    TParam *encrypted = params.FindParam(QStringLiteral("ThisEncryptedID"));
    if (EncryptedMode() && encrypted)
        encrypted->SetAsString(QStringLiteral("okey doke"));
    // A key of 0 means that none was given. Any other key takes precedence, and the number is then
    // ignored.
    if (MTID != 0) {
        if (params.Count() < 2)
            throw Exception(msg::SNeedsReview);
        params[1].SetAsInteger(MTID);
        return;
    }
    // An x marks a masked number of which only the end is known: "xxx-xx-1234" binds "1234". That
    // can match only in SQL that compares with CONTAINING, so other SQL is refused.
    if (ID.contains(QLatin1Char('x'))) {
        if (!MemberLookupQuery->SQL().Text().contains(QLatin1String("CONTAINING"),
                                                      Qt::CaseInsensitive))
            throw Exception(msg::SNotUpgradedLast4);
        params[0].SetAsString(ID.right(4));
        return;
    }
    // In encrypted mode the number goes through CoderSetSSN and into its own parameter; the plain
    // number is not bound.
    if (EncryptedMode() && encrypted)
        encrypted->SetAsString(SSNHelper.CoderSetSSN(ID));
    else if (params.Count() > 0)
        params[0].SetAsString(ID);
}

QString TCustMemberSelectionDlg::LookedUpName(TDataSet *Source) const
{
    // The text is the name followed by the status in parentheses, for example a status of ACTIVE
    // as "(ACTIVE)". It serves both the label beside the number box and the list's FullName
    // column.
    return Genutil::GetFullName(*Source, false) + QStringLiteral(" (") +
           selectionText(Source, QStringLiteral("MEMBER_STATUS_CODE")) + QLatin1Char(')');
}

void TCustMemberSelectionDlg::SINEditChange(TObject *)
{
    const int length = SINEdit->Text().trimmed().size();
    // While a number is being changed, the earlier result and name are dropped, so that Add cannot
    // take a member who no longer fits the text. A complete number such as 123-456-789 has 11
    // characters and is outside this range.
    if (length >= 4 && length <= 10) {
        MemberLookupQuery->Close();
        NameLabel->SetCaption(QString());
    }
    // The lookup waits for text that satisfies the mask, which avoids a query on every keystroke.
    if (!SINEdit->IsValidText())
        return;
    RefreshLookupQuery(SINEdit->Text(), 0);
    NameLabel->SetCaption(MemberLookedUp() ? LookedUpName(MemberLookupQuery) : QString());
}

bool TCustMemberSelectionDlg::MemberListed(int MTID) const
{
    // The clone is attached anew on each call, so that it shows the list as it is now. Locate
    // moves only the clone's cursor.
    MemberCDSClone->CloneCursor(MemberCDS, true);
    return MemberCDSClone->Locate(SSelectionKey, Variant(MTID));
}

QList<int> TCustMemberSelectionDlg::ListedKeys() const
{
    QList<int> keys;
    MemberCDSClone->CloneCursor(MemberCDS, true);
    // A member listed twice, which AddButtonClick permits after a question, gives the same key
    // twice.
    for (MemberCDSClone->First(); !MemberCDSClone->Eof(); MemberCDSClone->Next())
        keys << MemberCDSClone->FieldByName(SSelectionKey)->AsInteger();
    return keys;
}

void TCustMemberSelectionDlg::AppendLookedUpMember()
{
    // The caller must have checked MemberLookedUp, since the lookup query's current record is
    // copied as it stands. The row is posted before this returns, so later changes to it need a
    // new Edit.
    MemberCDS->Append();
    AddMemberData(MemberLookupQuery);
    MemberCDS->Post();
}

void TCustMemberSelectionDlg::AddButtonClick(TObject *)
{
    if (!MemberLookedUp()) {
        ShowMessage(msg::SNoMemberSelected);
        return;
    }
    // The question is asked only if the member is already listed; a yes adds a second row for the
    // same member.
    if (MemberListed(MemberLookupQuery->FieldByName(SSelectionKey)->AsInteger()) &&
        MessageDlg(msg::SEntryExists, mtConfirmation, mbYesNo) != mrYes)
        return;
    AppendLookedUpMember();
    SINEdit->SetText(QString());
}

void TCustMemberSelectionDlg::AddMemberData(TDataSet *Source)
{
    // The key is required and is read by FieldByName, which raises an exception for a missing
    // column. The texts below are copied only where both sides have the column. MemberCDS must
    // already be in insert or edit state.
    MemberCDS->FieldByName(SSelectionKey)
        ->SetAsInteger(Source->FieldByName(SSelectionKey)->AsInteger());
    for (const char *name : {"LAST_NAME", "FIRST_NAME", "MI", "MEMBER_ID"})
        selectionSetText(MemberCDS, QString::fromLatin1(name),
                         selectionText(Source, QString::fromLatin1(name)));
    // Name and status are stored as text at this moment, so a later change of status does not show
    // in the list.
    selectionSetText(MemberCDS, QStringLiteral("FullName"), LookedUpName(Source));
}

// A hook that ImportFile calls after posting each imported row, with all columns of that line.
// There is nothing to add here; TAppsToMembersDlg reads an effective date and a comment from it.
void TCustMemberSelectionDlg::AfterMemberImported(const QStringList &) {}

void TCustMemberSelectionDlg::MemberPicked(int MTID)
{
    // With an empty number and a key, the lookup goes by MEMBER_TABLE_ID.
    RefreshLookupQuery(QString(), MTID);
    if (MemberLookedUp())
        AppendLookedUpMember();
}

void TCustMemberSelectionDlg::SearchButtonClick(TObject *)
{
    FInsertFromSearchForm = true;
    // Clears the flag on every way out, also when Execute throws.
    const QScopeGuard reset([this] { FInsertFromSearchForm = false; });
    MemberSearchLookup->Execute();
}

void TCustMemberSelectionDlg::DeleteButtonClick(TObject *)
{
    // A pending edit is given up first, so the question and the delete concern a posted row. The
    // question is not asked on an empty list.
    if (MemberCDS->IsEditing())
        MemberCDS->Cancel();
    if (!MemberCDS->IsEmpty() && MessageDlg(msg::SDeleteRecord, mtConfirmation, mbYesNo) == mrYes)
        MemberCDS->Delete();
}

void TCustMemberSelectionDlg::ClearButtonClick(TObject *)
{
    // Empties only the number box; the collected rows stay.
    SINEdit->SetText(QString());
}

void TCustMemberSelectionDlg::ImportButtonClick(TObject *)
{
    const QString file = Prompts().chooseOpenFile(msg::SImportCaption, QString(), QString());
    if (!file.isEmpty())
        ImportFile(file);
}

bool TCustMemberSelectionDlg::ImportFile(const QString &FileName)
{
    QFile file(FileName);
    // This is the one case that answers false. Lines that could not be imported are shown to the
    // user, and the answer is still true.
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(msg::SOpenError);
        return false;
    }
    const QString content = DecodeTextFile(file.readAll());
    // Problems of an earlier import are removed, so the report covers this file alone.
    ImportProblemCDS->EmptyDataSet();
    Importing = true;
    // RefreshLookupQuery can throw in the middle of the loop; the guard resets the flag then too.
    // Rows appended before that remain in the list.
    const QScopeGuard done([this] { Importing = false; });
    auto problem = [this](const QString &type, const QString &line) {
        ImportProblemCDS->Append();
        ImportProblemCDS->FieldByName(QStringLiteral("ProblemType"))->SetAsString(type);
        ImportProblemCDS->FieldByName(QStringLiteral("ProblemString"))->SetAsString(line);
        ImportProblemCDS->Post();
    };
    for (const QStringList &fields : ImportRecords(content)) {
        // The columns are joined again so that the problem report can show the whole line.
        const QString line = fields.join(QLatin1Char(','));
        const QString id = fields.value(0);
        // A line without an ID is passed over and does not appear among the problems.
        if (id.isEmpty())
            continue;
        RefreshLookupQuery(id, 0);
        if (!MemberLookedUp()) {
            problem(msg::SNoMatch, line);
            continue;
        }
        // Duplicates are reported instead of asked about, so the import runs without stopping. If
        // an ID occurs twice in the file, the second line is caught as well, because the first has
        // already been posted.
        if (MemberListed(MemberLookupQuery->FieldByName(SSelectionKey)->AsInteger())) {
            problem(msg::SDuplicate, line);
            continue;
        }
        AppendLookedUpMember();
        // Must follow the append, since an override edits the row that was just posted.
        AfterMemberImported(fields);
    }
    if (!ImportProblemCDS->IsEmpty())
        ShowMeADataset(msg::SImportProblems, msg::SNotImported, ImportProblemCDS, nullptr, {}, {},
                       QString(), 0, 0);
    else
        ShowMessage(msg::SImportComplete);
    return true;
}

void TCustMemberSelectionDlg::LabelsButtonClick(TObject *)
{
    // Without an installed label service the button does nothing.
    if (auto run = framework::GetMemberStyleMainServices().RunIndLabel)
        run(MemberCDS);
}

void TCustMemberSelectionDlg::MemberGridTitleClick(const QString &FieldName)
{
    TField *field = MemberCDS->FindField(FieldName);
    if (!field || field->FieldKind() != fkData)
        return;
    // The name column uses the index over the separate name parts, because its own text also
    // carries the status. Any other column is ordered by itself, so a click on MEMBER_ID sorts by
    // MEMBER_ID.
    if (FieldName.compare(QLatin1String("FullName"), Qt::CaseInsensitive) == 0)
        MemberCDS->SetIndexName(SSelectionNameIndex);
    else
        MemberCDS->SetIndexFieldNames(field->FieldName());
}
