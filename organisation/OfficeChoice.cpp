/*
 * Builds the list window over OFFICE and the editor for one office, which also keeps the
 * MEMBER_OFFICE rows of that office as a roster. The constructors wire datasets, controls, lookup
 * dialogs and button handlers; FormShow then opens the roster once an office dataset is active.
 * The roster follows the office through DetailEditSource, whose OFFICE_CODE feeds the query
 * parameter of the same name. The list refers to its editor by class name, so both classes have to
 * be registered through InstallOfficeForms.
 */
#include "organisation/OfficeChoice.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/zbvDBLookupDlg.h"
#include "organisation/CodeGroupRoster.h"
#include "organisation/EventChoice.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/FormParts.h"

#include <QScopeGuard>

using choiceparts::named;
using namespace organisation;

namespace {

const QString SOfficeCode = QStringLiteral("OFFICE_CODE");

// MO.* carries the holder rows themselves; the joined columns add names, addresses and the
// occupant number. The left joins keep a holder whose MEMBER or OFFICE row is absent, with nulls
// in the joined columns.
const QString SOfficeRosterSQL = QStringLiteral(
    "SELECT MO.*, M.LAST_NAME, M.FIRST_NAME, M.MI, M.NAME_SUFFIX, M.MEMBER_ID, M.ADDRESS_1, "
    "M.ADDRESS_2, M.CITY, M.STATE, M.ZIP, M.PLUS_4, M.CARRIER_ROUTE, M.DELIVERY_POINT, "
    "M.LOCAL_CODE, O.NO_OCCUPANTS FROM MEMBER_OFFICE MO LEFT JOIN MEMBER M ON M.MEMBER_TABLE_ID = "
    "MO.MEMBER_TABLE_ID LEFT JOIN OFFICE O ON O.OFFICE_CODE = MO.OFFICE_CODE WHERE "
    "MO.OFFICE_CODE = :OFFICE_CODE ORDER BY M.LAST_NAME, M.FIRST_NAME");

} // namespace

TCustomOfficeChoiceForm::TCustomOfficeChoiceForm(QWidget *AOwner) : TListChoiceEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Office Form"));
    ViewDataSet = NewCodeGroupDataSet(this, "ViewDataSet",
                                      QStringLiteral("SELECT * FROM OFFICE ORDER BY OFFICE_CODE"));
    EditDataSet =
        NewCodeGroupDataSet(this, "EditDataSet",
                            QStringLiteral("SELECT * FROM OFFICE WHERE OFFICE_CODE = :OFFICE_CODE"),
                            QStringLiteral("OFFICE"));
    DBListViewer->SetDataSetDescription(QStringLiteral("Office"));
    DBListViewer->SetViewDataSet(ViewDataSet);
    DBListViewer->SetEditDataSet(EditDataSet);
    DBListViewer->SetIndexField(QStringLiteral("Office_Code"));
    DBListViewer->SetDisplayFields(
        TStringList(QStringList{QStringLiteral("DESCRIPTION"), QStringLiteral("OFFICE_TYPE_CODE"),
                                QStringLiteral("TERM"), QStringLiteral("NO_OCCUPANTS")}));
    // This text has to match the class registered in InstallOfficeForms, since the editor is
    // referred to here by name alone.
    DBListViewer->SetEditFormType(QStringLiteral("TOfficeEditForm"));
}

TCustomOfficeEditForm::TCustomOfficeEditForm(QWidget *AOwner) : TDetailRosterEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit Office"));
    resize(720, 480);
    DBText1->SetDataField(SOfficeCode);
    DBText2->SetDataField(QStringLiteral("DESCRIPTION"));
    OfficeMemberSDS =
        NewCodeGroupDataSet(this, "OfficeMemberSDS", SOfficeRosterSQL,
                            QStringLiteral("MEMBER_OFFICE"), DetailEditSource, SOfficeCode);
    // The roster query returns MEMBER and OFFICE columns next to those of MEMBER_OFFICE. Marking
    // both joined tables as ignored leaves MEMBER_OFFICE as the one table the roster stands for.
    OfficeMemberSDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
    OfficeMemberSDS->TableList().Add(QStringLiteral("OFFICE"))->SetIgnoreTable(true);
    AddRosterFullName(OfficeMemberSDS, 50, true);
    RosterSource->SetDataSet(OfficeMemberSDS);

    QWidget *page = BasicSheet;
    TDataSource *s = DetailEditSource;
    CodeEdit = processes::LabelledControl<TDBEdit>(page, "CodeEdit", s, "OFFICE_CODE",
                                                   QStringLiteral("Code"), 8, 8, 150);
    DescriptionEdit = processes::LabelledControl<TDBEdit>(
        page, "DescriptionEdit", s, "DESCRIPTION", QStringLiteral("Description"), 166, 8, 300);
    TypeCombo = NewCodeLookupCombo(page, "TypeCombo", s, QStringLiteral("OFFICE_TYPE_CODE"),
                                   QStringLiteral("OfficeTypeLookupSDS"),
                                   QStringLiteral("OFFICE_TYPE_CODE"));
    TypeCombo->SetBounds(8, 74, 250, 23);
    auto *typeLabel = named<TLabel>(page, "TypeLabel");
    typeLabel->SetCaption(QStringLiteral("Type"));
    typeLabel->SetBounds(8, 56, 100, 16);
    TermEdit = processes::LabelledControl<TDBEdit>(page, "TermEdit", s, "TERM",
                                                   QStringLiteral("Term"), 266, 56, 150);
    OccupantsEdit = processes::LabelledControl<TDBEdit>(
        page, "OccupantsEdit", s, "NO_OCCUPANTS", QStringLiteral("No. of Occupants"), 424, 56, 100);
    SortEdit = processes::LabelledControl<TDBEdit>(page, "SortEdit", s, "SORT_ORDER",
                                                   QStringLiteral("Sort"), 556, 56, 60);

    MemberButton->SetVisible(true);
    // Each entry holds field, width and title split by tabs: "OFFICE_TITLE\t15\tTitle" shows
    // OFFICE_TITLE under the heading Title at width 15.
    RosterGrid->SetSelected(
        {QStringLiteral("MEMBER_ID\t11\tSSN"), QStringLiteral("FullName\t25\tName"),
         QStringLiteral("OFFICE_TITLE\t15\tTitle"), QStringLiteral("SORT_ORDER\t5\tSort"),
         QStringLiteral("START_DATE\t10\tStart"), QStringLiteral("END_DATE\t10\tEnd")});
    InstallRosterTitleSort(RosterGrid, OfficeMemberSDS, SOfficeCode);
    // The codes are queried inside the lambda, so the query runs when the picker asks for them and
    // not while the form is being built.
    AddGridCodePicker(RosterGrid, QStringLiteral("OFFICE_TITLE"), [] {
        return QueryCodes(QStringLiteral("SELECT TITLE_POSITION_CODE, DESCRIPTION FROM "
                                         "OFFICE_TITLE ORDER BY 1"));
    });
    LabelButton = RosterButton(RosterPanel, "LabelButton", QStringLiteral("&Label"),
                               QStringLiteral("Print a label for this record"), 418);
    FindButton = RosterButton(RosterPanel, "FindButton", QStringLiteral("&Find"),
                              QStringLiteral("Search for existing member committee record"), 516);
    MemberLookupDlg->SetCaption(QStringLiteral("Search for Member"));
    MemberLookupDlg->SetSearchFormClassName(QStringLiteral("TzbvMemberAuxSearchForm"));
    MemberLookupDlg->SetDataBaseName(framework::MainDatabaseName);
    FindLookupDlg = new TzbvDBLookupDlg(this);
    FindLookupDlg->setObjectName(QStringLiteral("FindLookupDlg"));
    FindLookupDlg->SetCaption(QStringLiteral("Search for Member in an office"));
    FindLookupDlg->SetSearchFormClassName(QStringLiteral("TzbvMemberOfficeSearchForm"));
    // The dialog takes no action of its own on the chosen record; FindButtonClick picks up the key
    // and moves the roster.
    FindLookupDlg->SetSearchAction(saDoNothing);
    FindLookupDlg->SetShowStyleChoice(true);
    FindLookupDlg->SetDataBaseName(framework::MainDatabaseName);
    RosterNavigator->OnNavBtnClick = [](QObject *, TzbvNavigateBtn) {};
    // The listed fields are the MEMBER columns a new roster row needs for its name, number and
    // address; MEMBER_TABLE_ID is the key that ties the row to the member.
    InstallMemberInsertA(OfficeMemberSDS, MemberLookupDlg,
                         {QStringLiteral("LAST_NAME"), QStringLiteral("FIRST_NAME"),
                          QStringLiteral("MI"), QStringLiteral("NAME_SUFFIX"),
                          QStringLiteral("MEMBER_ID"), QStringLiteral("MEMBER_TABLE_ID"),
                          QStringLiteral("ADDRESS_1"), QStringLiteral("ADDRESS_2"),
                          QStringLiteral("CITY"), QStringLiteral("STATE"), QStringLiteral("ZIP"),
                          QStringLiteral("PLUS_4"), QStringLiteral("CARRIER_ROUTE"),
                          QStringLiteral("DELIVERY_POINT")});
    LabelButton->OnClick = [this](TObject *Sender) { LabelButtonClick(Sender); };
    FindButton->OnClick = [this](TObject *Sender) { FindButtonClick(Sender); };
}

// Binds to the list window only when no dataset has been supplied, and lets the base class finish
// before the roster opens. The roster needs an active office for its parameter, and the Active
// test keeps a repeated show from opening it twice.
void TCustomOfficeEditForm::FormShow(TObject *Sender)
{
    if (!DetailEditSource->DataSet())
        BindToListWindow(DetailEditSource, this, QStringLiteral("TOfficeChoiceForm"));
    TDetailRosterEntryForm::FormShow(Sender);
    if (DetailEditSource->DataSet() && DetailEditSource->DataSet()->Active() &&
        !OfficeMemberSDS->Active())
        OfficeMemberSDS->Open();
}

// Gives an empty string when no office dataset is attached or open. Trimming removes padding, so a
// stored "PRES  " comes back as "PRES".
QString TCustomOfficeEditForm::OfficeCode() const
{
    TDataSet *office = DetailEditSource->DataSet();
    return office && office->Active() ? office->FieldByName(SOfficeCode)->AsString().trimmed()
                                      : QString();
}

void TCustomOfficeEditForm::LabelButtonClick(TObject *)
{
    if (OfficeMemberSDS->Active())
        PrintMemberRosterLabels(OfficeMemberSDS);
}

void TCustomOfficeEditForm::FindButtonClick(TObject *)
{
    // Values from an earlier search are dropped first, so the dialog gets just one Office_Code
    // entry, for example Office_Code=PRES.
    FindLookupDlg->ExtraFieldValues().Clear();
    FindLookupDlg->ExtraFieldValues().Add(QStringLiteral("Office_Code=") + OfficeCode());
    int chosen = 0;
    // The callback writes the chosen key into a local variable by reference; chosen stays 0 when
    // the search is cancelled or the result has no MEMBER_TABLE_ID field.
    FindLookupDlg->OnAfterRecordSelection = [&chosen](TzbvDBLookupDlg *, TDataSet *Result) {
        if (TField *key = Result->FindField(QStringLiteral("MEMBER_TABLE_ID")))
            chosen = key->AsInteger();
    };
    // The dialog outlives this call but the local variable does not, so the callback is removed on
    // every way out, an exception included.
    const auto forget = qScopeGuard([this] { FindLookupDlg->OnAfterRecordSelection = nullptr; });
    if (FindLookupDlg->Execute() && chosen != 0)
        OfficeMemberSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), {Variant(chosen)});
}

void InstallOfficeForms()
{
    RegisterFormType<TOfficeChoiceForm>();
    RegisterFormType<TOfficeEditForm>();
}
