/*
 * Builds the tree of countries, states, division types and divisions, and the edit form behind
 * each level. The level number ties the parts together: it indexes DivisionTreeLevels, the key
 * captions and the dataset arrays, so their order must agree. The tree form owns a read-only view
 * and an edit dataset per level. An edit form looks for that tree in FormCreate, takes over its
 * level's edit dataset and opens the officials under the same codes. The division form also has a
 * member roster, opened when its page is first shown and filled through a search instead of plain
 * inserts.
 */
#include "organisation/PoliticalDivisions.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBTreeView.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilNames.h"
#include "framework/zbvDBLookupDlg.h"
#include "organisation/CodeGroupRoster.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/FormParts.h"

using choiceparts::named;
using namespace organisation;
namespace divmsg = organisation::division_messages;

namespace {

// One row per level, at the index equal to its DivisionLevel value. The name is the stem of the
// dataset names: State gives StateViewSDS and StateSDS, and the state edit form finds the second
// by that name.
struct DivisionTreeLevel
{
    const char *description;
    const char *name;
    const char *table;
    const char *indexField;
    const char *descriptionField;
    const char *editForm;
};

// The state level is the address table of states, whose description is STATE_NAME.
const DivisionTreeLevel DivisionTreeLevels[] = {
    {"Country", "Country", "COUNTRY", "Country_Code", "Description", "TCountryEditForm"},
    {"State", "State", "STATE", "State_Code", "State_Name", "TStateEditForm"},
    {"Division Type", "DivisionType", "POLITICAL_DIVISION_TYPE", "Division_Type_Code",
     "Description", "TDivisionTypeEditForm"},
    {"Political Division", "Division", "POLITICAL_DIVISION", "Division_Code", "Description",
     "TDivisionEditForm"},
};

// In key order from the outside in. A level uses the captions up to its own, so the state form
// shows the first two.
const char *const DivisionKeyCaptions[] = {"Country Code", "State Code", "Division Type Code",
                                           "Division Code"};

// Compares each key column of the level with a parameter of the same name, so the statement
// selects by the full key. The state level gives COUNTRY_CODE = :COUNTRY_CODE AND STATE_CODE =
// :STATE_CODE.
QString keyConditions(DivisionLevel Level)
{
    QStringList conditions;
    for (const QString &field : DivisionKeyFields(Level))
        conditions << field + QStringLiteral(" = :") + field;
    return conditions.join(QStringLiteral(" AND "));
}

// MEMBER is joined for MEMBER_ID and the name parts, from which the calculated FullName is made.
// The parameters are named like the key columns that link the roster to the edited division.
const QString SDivisionRosterSQL = QStringLiteral(
    "SELECT MD.*, M.FIRST_NAME, M.LAST_NAME, M.MI, M.NAME_SUFFIX, M.MEMBER_ID FROM "
    "MEMBER_DIVISION MD JOIN MEMBER M ON M.MEMBER_TABLE_ID = MD.MEMBER_TABLE_ID WHERE "
    "MD.COUNTRY_CODE = :COUNTRY_CODE AND MD.STATE_CODE = :STATE_CODE AND MD.DIVISION_TYPE_CODE = "
    ":DIVISION_TYPE_CODE AND MD.DIVISION_CODE = :DIVISION_CODE ORDER BY M.LAST_NAME, "
    "M.NAME_SUFFIX, M.FIRST_NAME, M.MI");

} // namespace

TCustomDivisionChoiceForm::TCustomDivisionChoiceForm(QWidget *AOwner) : TTreeChoiceEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Political Divisions"));
    // Addresses of the members, so that one loop can fill the named datasets by level number.
    TzbvSQLDataSet **views[] = {&CountryViewSDS, &StateViewSDS, &DivisionTypeViewSDS,
                                &DivisionViewSDS};
    TzbvSQLDataSet **edits[] = {&CountrySDS, &StateSDS, &DivisionTypeSDS, &DivisionSDS};
    for (int i = 0; i < 4; ++i) {
        const DivisionTreeLevel &level = DivisionTreeLevels[i];
        const auto divisionLevel = DivisionLevel(i);
        const QString name = QLatin1String(level.name);
        const QString table = QLatin1String(level.table);
        QStringList parentKeys = DivisionKeyFields(divisionLevel);
        // Without its own code, the last one, the list holds the parent's key, and the view is
        // indexed by it. A country has no parent and gets no index fields; a division gets
        // COUNTRY_CODE;STATE_CODE;DIVISION_TYPE_CODE.
        parentKeys.removeLast();
        // The tree links a level to its parent by the view's leading columns: the keys first.
        *views[i] = NewCodeGroupDataSet(
            this, qPrintable(name + QStringLiteral("ViewSDS")),
            QStringLiteral("SELECT %1, %2 FROM %3")
                .arg(DivisionKeyFields(divisionLevel).join(QStringLiteral(", ")),
                     QString::fromLatin1(level.descriptionField).toUpper(), table));
        (*views[i])->SetIndexFieldNames(parentKeys.join(QLatin1Char(';')));
        (*views[i])->SetReadOnly(true);
        *edits[i] = NewCodeGroupDataSet(
            this, qPrintable(name + QStringLiteral("SDS")),
            QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, keyConditions(divisionLevel)),
            table);
    }
}

void TCustomDivisionChoiceForm::FormCreate(TObject *Sender)
{
    TTreeChoiceEntryForm::FormCreate(Sender);
    TzbvDBTreeView *tree = TreeView();
    if (!tree)
        return;
    tree->setObjectName(QStringLiteral("TestTreeView"));
    TzbvSQLDataSet *views[] = {CountryViewSDS, StateViewSDS, DivisionTypeViewSDS, DivisionViewSDS};
    TzbvSQLDataSet *edits[] = {CountrySDS, StateSDS, DivisionTypeSDS, DivisionSDS};
    for (int i = 0; i < 4; ++i) {
        const DivisionTreeLevel &level = DivisionTreeLevels[i];
        views[i]->Open();
        TzbvTreeSource *source = tree->Source().Add();
        source->SetDataSetDescription(QLatin1String(level.description));
        source->SetViewDataSet(views[i]);
        source->SetEditDataSet(edits[i]);
        source->SetIndexField(QLatin1String(level.indexField));
        source->SetDescriptionField(QLatin1String(level.descriptionField));
        source->SetEditFormType(QLatin1String(level.editForm));
    }
    // Loading and refreshing wait until the loop has opened the views and completed the four
    // sources, from country down to division.
    tree->Loaded();
    tree->RefreshData(false);
}

TDivisionLevelEditForm::TDivisionLevelEditForm(DivisionLevel Level, QWidget *AOwner)
    : TDetailRosterEntryForm(AOwner), m_level(Level)
{
    resize(760, 480);
    const QStringList keys = DivisionKeyFields(Level);
    const QString descriptionField = Level == DivisionLevel::State ? QStringLiteral("STATE_NAME")
                                                                   : QStringLiteral("DESCRIPTION");
    DBText1->SetDataField(keys.last());
    DBText2->SetDataField(descriptionField);

    QWidget *page = BasicSheet;
    int top = 8;
    // Each key takes 48 units, and the description goes where top ends. For a state the keys sit
    // at 8 and 56 and the description at 104; for a division, with four keys, the description sits
    // at 200.
    for (int i = 0; i < keys.size(); ++i, top += 48)
        KeyEdits << processes::LabelledControl<TDBEdit>(
            page, qPrintable(keys[i] + QStringLiteral("Edit")), DetailEditSource,
            qPrintable(keys[i]), QLatin1String(DivisionKeyCaptions[i]), 8, top, 200);
    DescriptionEdit = processes::LabelledControl<TDBEdit>(
        page, "DescriptionEdit", DetailEditSource, qPrintable(descriptionField),
        QStringLiteral("Description"), 8, top, 360);

    OfficialSDS = NewCodeGroupDataSet(this, "OfficialSDS", OfficialsStatement(Level), QString(),
                                      DetailEditSource, keys.join(QLatin1Char(';')));
    OfficialSDS->TableList().Add(QStringLiteral("OFFICIAL"))->SetGeneratorType(gtPositiveGenerator);
    // The level's codes come from the record being edited; the deeper ones stay empty.
    OfficialSDS->OnNewRecord = [this, keys](TDataSet *DataSet) {
        TDataSet *master = DetailEditSource->DataSet();
        // Without an open master there are no codes to copy, and the new official is left without
        // them.
        if (!master || !master->Active())
            return;
        for (const QString &key : keys)
            DataSet->FieldByName(key)->SetValue(master->FieldByName(key)->Value());
    };
    OfficialSource = new TDataSource(this);
    OfficialSource->setObjectName(QStringLiteral("OfficialSource"));
    OfficialSource->SetDataSet(OfficialSDS);

    OfficialsSheet = new TcsTabSheet(PageControl1);
    OfficialsSheet->setObjectName(QStringLiteral("OfficialsSheet"));
    OfficialsSheet->SetCaption(QStringLiteral("&Officials"));
    auto *panel = named<TPanel>(OfficialsSheet, "OfficialsPanel");
    panel->SetAlign(alBottom);
    panel->SetHeight(33);
    OfficialsNavigator = named<TzbvDBNavigator>(panel, "OfficialsNavigator");
    OfficialsNavigator->SetDataSource(OfficialSource);
    OfficialsNavigator->SetBounds(4, 4, 300, 25);
    OfficialsGrid = named<TzbvDBGrid>(OfficialsSheet, "OfficialsGrid");
    OfficialsGrid->SetAlign(alClient);
    OfficialsGrid->SetDataSource(OfficialSource);
    OfficialsGrid->SetSelected(
        {QStringLiteral("DESCRIPTION\t20\tOffice Description"),
         QStringLiteral("REP_LAST_NAME\t15\tLast Name"),
         QStringLiteral("REP_FIRST_NAME\t12\tFirst Name"),
         QStringLiteral("REP_ADDRESS1\t20\tAddress 1"),
         QStringLiteral("REP_ADDRESS2\t15\tAddress 2"), QStringLiteral("REP_CITY\t12\tCity"),
         QStringLiteral("REP_STATE\t4\tState"), QStringLiteral("REP_POSTAL_CODE\t8\tZip"),
         QStringLiteral("REP_PHONE\t12\tPhone"), QStringLiteral("REP_FAX\t12\tFax"),
         QStringLiteral("REP_E_MAIL\t20\tE-mail")});

    // Member rows carry all four codes, so the roster belongs to the division level. On the levels
    // above, the base form's member page is hidden and disabled.
    if (Level != DivisionLevel::Division) {
        MemberSheet->SetTabVisible(false);
        MemberSheet->setEnabled(false);
    }
}

void TDivisionLevelEditForm::FormCreate(TObject *Sender)
{
    TDetailRosterEntryForm::FormCreate(Sender);
    // Indexed by the level number. These are the names the tree form gives its edit datasets, so a
    // changed name in DivisionTreeLevels has to be repeated here.
    static const char *const editNames[] = {"CountrySDS", "StateSDS", "DivisionTypeSDS",
                                            "DivisionSDS"};
    // The tree form is looked up by its type name first; failing that, the parents of this form
    // are climbed until one is a division tree.
    TForm *tree = TFormUtility::GetForm(QStringLiteral("TDivisionChoiceForm"));
    for (QObject *up = parent(); !tree && up; up = up->parent())
        tree = qobject_cast<TCustomDivisionChoiceForm *>(up);
    // The search covers direct children, since the tree form itself owns the datasets. If no tree
    // or dataset is found, DetailEditSource keeps what it had.
    if (tree)
        if (auto *edit = tree->findChild<TzbvSQLDataSet *>(QLatin1String(editNames[int(m_level)]),
                                                           Qt::FindDirectChildrenOnly))
            DetailEditSource->SetDataSet(edit);
    // Officials are read by the record's codes, so they are opened here only over an active
    // record, and not twice.
    if (DetailEditSource->DataSet() && DetailEditSource->DataSet()->Active() &&
        !OfficialSDS->Active())
        OfficialSDS->Open();
}

TCountryEditForm::TCountryEditForm(QWidget *AOwner)
    : TDivisionLevelEditForm(DivisionLevel::Country, AOwner)
{
    SetCaption(QStringLiteral("Edit Country"));
    BitBtn2->SetCaption(QStringLiteral("Close"));
}

TCustomStateEditForm::TCustomStateEditForm(QWidget *AOwner)
    : TDivisionLevelEditForm(DivisionLevel::State, AOwner)
{
    SetCaption(QStringLiteral("Edit State"));
}

TCustomDivisionTypeEditForm::TCustomDivisionTypeEditForm(QWidget *AOwner)
    : TDivisionLevelEditForm(DivisionLevel::DivisionType, AOwner)
{
    SetCaption(QStringLiteral("Edit Division Type"));
}

TCustomDivisionEditForm::TCustomDivisionEditForm(QWidget *AOwner)
    : TDivisionLevelEditForm(DivisionLevel::Division, AOwner)
{
    SetCaption(QStringLiteral("Edit Division"));
    BitBtn2->SetCaption(QStringLiteral("Close"));
    // The roster is left closed here; PageControl1Change opens it, so showing a division's basic
    // page needs no member query.
    MemberDivisionSDS = NewCodeGroupDataSet(
        this, "MemberDivisionSDS", SDivisionRosterSQL, QStringLiteral("MEMBER_DIVISION"),
        DetailEditSource, DivisionKeyFields(DivisionLevel::Division).join(QLatin1Char(';')));
    MemberDivisionSDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
    auto *name = new TStringField(MemberDivisionSDS);
    name->setObjectName(QStringLiteral("MemberDivisionSDSFullName"));
    name->SetFieldName(QStringLiteral("FullName"));
    name->SetSize(75);
    name->SetFieldKind(fkCalculated);
    name->SetDataSet(MemberDivisionSDS);
    MemberDivisionSDS->OnCalcFields = [](TDataSet *DataSet) {
        Genutil::CalcFullMemberName(*DataSet);
    };
    RosterSource->SetDataSet(MemberDivisionSDS);
    RosterGrid->SetSelected(
        {QStringLiteral("MEMBER_ID\t11\tSSN"), QStringLiteral("FullName\t30\tName")});
    RosterGrid->SetHint(divmsg::SDivisionRosterHint);
    RosterGrid->SetReadOnly(true);
    MemberButton->SetVisible(false);
    MemberLookupDlg->SetCaption(divmsg::SDivisionMemberCaption);
    MemberLookupDlg->SetDataBaseName(framework::MainDatabaseName);
    MemberLookupDlg->SetSearchAction(saDoNothing);
    MemberLookupDlg->OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *Chosen) {
        TField *member = Chosen->FindField(QStringLiteral("MEMBER_TABLE_ID"));
        if (!member)
            return;
        // The membership is written through the connection, not through the roster dataset, so the
        // roster has to be refreshed to show it. A member already listed brings an error message,
        // and the refresh still runs.
        if (AddDivisionMember(CodeGroupConnection(), CurrentDivision(), member->AsInteger()) ==
            DivisionAddResult::AlreadyListed)
            MessageDlg(divmsg::SAlreadyInDivision, mtError, mbOK);
        RefreshDataSet(MemberDivisionSDS);
    };
    RosterNavigator->OnNavBtnClick = [](QObject *, TzbvNavigateBtn) {};
    // The plain insert becomes one member search; the chosen member is written at once.
    MemberDivisionSDS->BeforeInsert = [this](TDataSet *) {
        AddMemberFromSearch();
        // EAbort stops the insert without an error message, so no blank row is opened in the
        // roster. It is raised whether or not a member was chosen.
        throw EAbort();
    };
    PageControl1->OnChange = [this](TObject *Sender) { PageControl1Change(Sender); };
}

void TCustomDivisionEditForm::PageControl1Change(TObject *)
{
    // Opens the roster on the first visit to the member page, provided the division record is
    // open, since its codes fill the query. Later visits find the roster active and leave it.
    if (PageControl1->ActivePage() == MemberSheet && !MemberDivisionSDS->Active() &&
        DetailEditSource->DataSet() && DetailEditSource->DataSet()->Active())
        MemberDivisionSDS->Open();
}

DivisionKey TCustomDivisionEditForm::CurrentDivision() const
{
    DivisionKey key;
    TDataSet *division = DetailEditSource->DataSet();
    if (!division || !division->Active())
        return key;
    const auto code = [division](const char *name) {
        // Codes are trimmed so that blanks around a stored code do not become part of the key: PA
        // followed by two blanks gives PA.
        return division->FieldByName(QLatin1String(name))->AsString().trimmed();
    };
    key.Country = code("COUNTRY_CODE");
    key.State = code("STATE_CODE");
    key.DivisionType = code("DIVISION_TYPE_CODE");
    key.Division = code("DIVISION_CODE");
    return key;
}

void TCustomDivisionEditForm::AddMemberFromSearch()
{
    TDataSet *division = DetailEditSource->DataSet();
    // Unsaved changes are posted first, because the member is then added under the division's
    // codes through the connection, outside this dataset. If Post raises, the search does not
    // open.
    if (division && division->IsEditing())
        division->Post();
    MemberLookupDlg->Execute();
}

// The tree names its edit forms by the strings in DivisionTreeLevels, and the edit forms look for
// the tree as TDivisionChoiceForm, so a renamed class must be changed in those places too.
void InstallPoliticalDivisionForms()
{
    RegisterFormType<TDivisionChoiceForm>();
    RegisterFormType<TCountryEditForm>();
    RegisterFormType<TStateEditForm>();
    RegisterFormType<TDivisionTypeEditForm>();
    RegisterFormType<TDivisionEditForm>();
}
