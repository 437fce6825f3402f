/*
 * Builds the skill list and the editor for one skill with its members. The list shows all skills
 * and opens the editor by class name; the editor finds its way back to the list window by name to
 * share the skill being edited. Its member roster is filtered by that skill's code, so it is
 * opened only once the skill dataset is bound and active. Adding, clearing and label printing all
 * act on this one roster dataset.
 */
#include "organisation/SkillChoice.h"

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

using choiceparts::named;
using namespace organisation;

namespace {

// Names the key column as well as the roster's SQL parameter, so the two must stay the same.
const QString SSkillCode = QStringLiteral("SKILL_CODE");

// MS.* brings in the whole link row, and the member columns are added for names and label
// addresses. The inner join leaves out links whose member does not exist.
const QString SSkillRosterSQL = QStringLiteral(
    "SELECT MS.*, M.LAST_NAME, M.FIRST_NAME, M.MI, M.NAME_SUFFIX, M.MEMBER_ID, M.ADDRESS_1, "
    "M.ADDRESS_2, M.CITY, M.STATE, M.POSTAL_CODE, M.DELIVERY_POINT, M.CARRIER_ROUTE FROM "
    "MEMBER_SKILL MS JOIN MEMBER M ON M.MEMBER_TABLE_ID = MS.MEMBER_TABLE_ID WHERE MS.SKILL_CODE "
    "= :SKILL_CODE ORDER BY M.LAST_NAME, M.FIRST_NAME");

} // namespace

TCustomSkillChoiceForm::TCustomSkillChoiceForm(QWidget *AOwner) : TListChoiceEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Skills"));
    ViewDataSet = NewCodeGroupDataSet(this, "ViewDataSet",
                                      QStringLiteral("SELECT * FROM SKILL ORDER BY SKILL_CODE"));
    EditDataSet = NewCodeGroupDataSet(
        this, "EditDataSet", QStringLiteral("SELECT * FROM SKILL WHERE SKILL_CODE = :SKILL_CODE"),
        QStringLiteral("SKILL"));
    DBListViewer->SetDataSetDescription(QStringLiteral("Skill"));
    DBListViewer->SetViewDataSet(ViewDataSet);
    DBListViewer->SetEditDataSet(EditDataSet);
    DBListViewer->SetIndexField(QStringLiteral("Skill_CODE"));
    DBListViewer->SetDisplayFields(
        TStringList(QStringList{QStringLiteral("Description"), QStringLiteral("Skill_Type_Code")}));
    // Must match the class name registered in InstallSkillForms.
    DBListViewer->SetEditFormType(QStringLiteral("TSkillEditForm"));
}

// Lets the base class go first and then opens the list only if that has not already happened.
void TCustomSkillChoiceForm::FormShow(TObject *Sender)
{
    TListChoiceEntryForm::FormShow(Sender);
    if (!ViewDataSet->Active())
        ViewDataSet->Open();
}

TCustomSkillEditForm::TCustomSkillEditForm(QWidget *AOwner) : TDetailRosterEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit Skill"));
    resize(680, 460);
    DBText1->SetDataField(SSkillCode);
    DBText2->SetDataField(QStringLiteral("DESCRIPTION"));
    SkillMemberSDS =
        NewCodeGroupDataSet(this, "SkillMemberSDS", SSkillRosterSQL, QStringLiteral("MEMBER_SKILL"),
                            DetailEditSource, SSkillCode);
    // MEMBER only lends display columns; MEMBER_SKILL is the table this roster is about.
    SkillMemberSDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
    // Supplies the FullName column that the roster grid lists below and that the query does not
    // return.
    AddRosterFullName(SkillMemberSDS, 50, false);
    RosterSource->SetDataSet(SkillMemberSDS);

    QWidget *page = BasicSheet;
    TDataSource *s = DetailEditSource;
    CodeEdit = processes::LabelledControl<TDBEdit>(page, "CodeEdit", s, "SKILL_CODE",
                                                   QStringLiteral("Code"), 8, 8, 150);
    DescriptionEdit = processes::LabelledControl<TDBEdit>(
        page, "DescriptionEdit", s, "DESCRIPTION", QStringLiteral("Description"), 166, 8, 300);
    TypeCombo =
        NewCodeLookupCombo(page, "TypeCombo", s, QStringLiteral("SKILL_TYPE_CODE"),
                           QStringLiteral("SkillTypeCodeSDS"), QStringLiteral("SKILL_TYPE_CODE"));
    TypeCombo->SetBounds(8, 74, 250, 23);
    auto *typeLabel = named<TLabel>(page, "TypeLabel");
    typeLabel->SetCaption(QStringLiteral("Type"));
    typeLabel->SetBounds(8, 56, 100, 16);

    MemberButton->SetVisible(true);
    RosterGrid->SetSelected(
        {QStringLiteral("MEMBER_ID\t11\tSSN"), QStringLiteral("FullName\t30\tName")});
    LabelButton = RosterButton(RosterPanel, "LabelButton", QStringLiteral("&Label"),
                               QStringLiteral("Print labels for this skill"), 418);
    ClearListButton = RosterButton(RosterPanel, "ClearListButton", QStringLiteral("Clear List"),
                                   QStringLiteral("Clear all members from this skill"), 516);
    MemberLookupDlg->SetCaption(QStringLiteral("Search for member to add to this skill"));
    MemberLookupDlg->SetDataBaseName(framework::MainDatabaseName);
    // Puts a handler that does nothing in place of any set earlier; inserting is arranged by the
    // next call.
    RosterNavigator->OnNavBtnClick = [](QObject *, TzbvNavigateBtn) {};
    // The fields named here are all columns of the roster query. MEMBER_TABLE_ID identifies the
    // member, while the name parts and MEMBER_ID are what the grid's two columns are made from.
    InstallMemberInsertA(SkillMemberSDS, MemberLookupDlg,
                         {QStringLiteral("LAST_NAME"), QStringLiteral("FIRST_NAME"),
                          QStringLiteral("MI"), QStringLiteral("NAME_SUFFIX"),
                          QStringLiteral("MEMBER_ID"), QStringLiteral("MEMBER_TABLE_ID")});
    LabelButton->OnClick = [this](TObject *Sender) { LabelButtonClick(Sender); };
    ClearListButton->OnClick = [this](TObject *Sender) { ClearListClick(Sender); };
}

// Binding comes first, and only when no dataset is set, so an existing binding is kept. After the
// base class has run, the roster is opened if the skill dataset is active, since the query needs a
// skill code. Otherwise it stays closed and is tried again at the next show.
void TCustomSkillEditForm::FormShow(TObject *Sender)
{
    if (!DetailEditSource->DataSet())
        BindToListWindow(DetailEditSource, this, QStringLiteral("TSkillChoiceForm"));
    TDetailRosterEntryForm::FormShow(Sender);
    if (DetailEditSource->DataSet() && DetailEditSource->DataSet()->Active() &&
        !SkillMemberSDS->Active())
        SkillMemberSDS->Open();
}

// Gives an empty string when no skill dataset is bound or it is closed; surrounding blanks are
// removed.
QString TCustomSkillEditForm::SkillCode() const
{
    TDataSet *skill = DetailEditSource->DataSet();
    return skill && skill->Active() ? skill->FieldByName(SSkillCode)->AsString().trimmed()
                                    : QString();
}

void TCustomSkillEditForm::LabelButtonClick(TObject *)
{
    PrintMemberRosterLabels(SkillMemberSDS);
}

// Hands over the trimmed code of the current skill together with the question to ask, whose text
// is shared with the event forms.
void TCustomSkillEditForm::ClearListClick(TObject *)
{
    ClearRosterList(SkillMemberSDS, MemberSkillRoster(), SkillCode(),
                    event_messages::SSkillClearQuestion, false);
}

// Both names must be registered before use: the list opens the editor by name, and the editor
// looks for the list by name.
void InstallSkillForms()
{
    RegisterFormType<TSkillChoiceForm>();
    RegisterFormType<TSkillEditForm>();
}
