/*
 * Runs the window that keeps report codes and the members listed under each. One query feeds the
 * grid of groups; the selected group's code is the parameter of a second query that feeds the
 * roster. Edits are written straight to the database and followed by RefreshGroups, which reopens
 * both queries. The label and report buttons fill a TGroupReportRequest through virtual methods
 * and pass it to an installed wizard. GroupCodeField and GroupDescriptionField must be set before
 * the window is shown, since FormShow raises an exception without them.
 */
#include "members/lists/CustMemberGrouping.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "framework/Formutil.h"
#include "framework/Qcklabel.h"
#include "framework/core/GenutilNames.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/csPropertySaver.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/lists/core/MemberListRules.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QDate>
#include <QHeaderView>
#include <QScopeGuard>

using namespace members::lists;
namespace gmsg = members::lists::membergroup_messages;
using Genutil::TSQLParamValues;

namespace {

const QString SGroupKey = QStringLiteral("MEMBER_TABLE_ID");
/// The field that ties the member list to its group.
const QString SGroupMasterField = QStringLiteral("CATEGORY_CODE");
// Starts with a semicolon because it is appended to the group field, giving
// CATEGORY_CODE;Last_Name; First_Name; MI.
const QString SGroupNameOrder = QStringLiteral(";Last_Name; First_Name; MI");

/// The member list's name column (the stored last name or the calculated full name).
bool groupIsNameField(const QString &FieldName)
{
    return FieldName.compare(QLatin1String("LAST_NAME"), Qt::CaseInsensitive) == 0 ||
           FieldName.compare(QLatin1String("FullName"), Qt::CaseInsensitive) == 0;
}
const QString SGroupFeatureNotEnabled = QStringLiteral("Feature not enabled");
const QString SGroupInsertGroup =
    QStringLiteral("insert into CATEGORY_CODE (CATEGORY_CODE, DESCRIPTION) values (:CODE, :DESCR)");
const QString SGroupInsertMember = QStringLiteral(
    "insert into MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) values (:MTID, :CODE)");
const QString SGroupDeleteMember = QStringLiteral(
    "delete from MEMBER_CODE where MEMBER_TABLE_ID = :MTID and CATEGORY_CODE = :CODE");

std::function<void(const TGroupReportRequest &)> &groupReportWizard()
{
    // A function-local static is built on first use, so installing a wizard works even during
    // static initialisation. It stays empty until SetGroupReportWizard fills it, and the callers
    // test for that.
    static std::function<void(const TGroupReportRequest &)> show;
    return show;
}

QString groupOptionText(const QString &name)
{
    // An option that is not defined reads as empty text, so callers need no check of their own.
    return OptionExists(name) ? GlobalOptionByName(name)->AsString() : QString();
}

QString groupValue(TDataSet *DataSet, const char *Name)
{
    // A column that the query does not return gives empty text here instead of an exception.
    TField *f = DataSet->FindField(QString::fromLatin1(Name));
    return f ? f->AsString() : QString();
}

TButton *groupButton(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *b = new TButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetCaption(caption);
    b->SetBounds(left, top, 70, 25);
    return b;
}

/// One write made permanent at once (joining a transaction the caller holds).
void groupCommitStatement(const QString &sql, const TSQLParamValues &params)
{
    Genutil::CommitThisGenericSQLStatement(sql, params,
                                           Session.FindDatabase(Genutil::MainDatabaseName));
}

} // namespace

void SetGroupReportWizard(std::function<void(const TGroupReportRequest &)> Show)
{
    groupReportWizard() = std::move(Show);
}

TCustMemberGroupForm::TCustMemberGroupForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("CustMemberGroupForm"));
    SetCaption(gmsg::SCaption);
    SetFormStyle(fsMDIChild);
    SetClientWidth(760);
    SetClientHeight(440);
    // The default word for a group in prompts, questions and report titles. It is a public field,
    // so whoever creates the form can put another term in its place before the window is used.
    fGroupTerm = gmsg::SReportCodeTerm;

    GroupingSDS = new TQuery(this);
    GroupingSDS->setObjectName(QStringLiteral("GroupingSDS"));
    GroupingSDS->SetDatabaseName(Genutil::MainDatabaseName);
    GroupingSDS->SQL().SetText(memberlists_sql::SGroups);
    MemberGroupSDS = new TQuery(this);
    MemberGroupSDS->setObjectName(QStringLiteral("MemberGroupSDS"));
    MemberGroupSDS->SetDatabaseName(Genutil::MainDatabaseName);
    MemberGroupSDS->SQL().SetText(memberlists_sql::SGroupMembers);
    // The roster's order leads with the group code. RosterGridTitleClick builds its orders with
    // the same prefix, so the two places have to change together.
    MemberGroupSDS->SetIndexFieldNames(SGroupMasterField + SGroupNameOrder);
    GroupingSource = new TDataSource(this);
    GroupingSource->SetDataSet(GroupingSDS);
    MemberGroupSource = new TDataSource(this);
    MemberGroupSource->SetDataSet(MemberGroupSDS);

    auto *groupPanel = new TPanel(this);
    groupPanel->setObjectName(QStringLiteral("GroupPanel"));
    groupPanel->SetWidth(300);
    groupPanel->SetAlign(alLeft);
    auto *groupButtons = new TPanel(groupPanel);
    groupButtons->SetHeight(36);
    groupButtons->SetAlign(alTop);
    AddGroupButton = groupButton(groupButtons, "AddGroupButton", QStringLiteral("Add"), 4, 4);
    AddGroupButton->setToolTip(QStringLiteral("Add a new Report code"));
    AddGroupButton->OnClick = [this](TObject *s) { AddGroupButtonClick(s); };
    RemoveGroupButton =
        groupButton(groupButtons, "RemoveGroupButton", QStringLiteral("Remove"), 78, 4);
    RemoveGroupButton->setToolTip(QStringLiteral("Remove Report Code and associated list"));
    RemoveGroupButton->OnClick = [this](TObject *s) { RemoveGroupButtonClick(s); };
    GroupingGrid = new TzbvDBGrid(groupPanel);
    GroupingGrid->setObjectName(QStringLiteral("GroupingGrid"));
    GroupingGrid->SetAlign(alClient);
    GroupingGrid->SetReadOnly(true);
    GroupingGrid->SetDataSource(GroupingSource);
    GroupingGrid->SetSelected({QStringLiteral("CATEGORY_CODE\t12\tReport Code"),
                               QStringLiteral("DESCRIPTION\t25\tDescription")});

    auto *memberButtons = new TPanel(this);
    memberButtons->SetHeight(36);
    memberButtons->SetAlign(alTop);
    int left = 4;
    // Each call places one button and moves the next 74 pixels to the right, 70 for the button and
    // 4 for the gap, so the left edges run 4, 78, 152 and so on. The order of the calls below is
    // therefore the order on screen.
    auto next = [&left, memberButtons](const char *name, const QString &caption) {
        TButton *b = groupButton(memberButtons, name, caption, left, 4);
        left += 74;
        return b;
    };
    AddMemberButton = next("AddMemberButton", QStringLiteral("Add"));
    AddMemberButton->OnClick = [this](TObject *s) { AddMemberButtonClick(s); };
    RemoveMemberButton = next("RemoveMemberButton", QStringLiteral("Remove"));
    RemoveMemberButton->OnClick = [this](TObject *s) { RemoveMemberButtonClick(s); };
    ClearListButton = next("ClearListButton", QStringLiteral("Clear List"));
    ClearListButton->OnClick = [this](TObject *s) { ClearListButtonClick(s); };
    MemberButton = next("MemberButton", QStringLiteral("Member"));
    MemberButton->setToolTip(QStringLiteral("Show this member in the member form"));
    MemberButton->OnClick = [this](TObject *s) { MemberButtonClick(s); };
    OneLabelButton = next("OneLabelButton", QStringLiteral("1 Label"));
    OneLabelButton->OnClick = [this](TObject *s) { OneLabelButtonClick(s); };
    LabelsButton = next("LabelsButton", QStringLiteral("Labels"));
    LabelsButton->OnClick = [this](TObject *s) { LabelsButtonClick(s); };
    ReportButton = next("ReportButton", QStringLiteral("Report"));
    ReportButton->OnClick = [this](TObject *s) { ReportButtonClick(s); };
    CloseButton = next("CloseButton", QStringLiteral("Close"));
    CloseButton->OnClick = [this](TObject *) { Close(); };
    RosterGrid = new TzbvDBGrid(this);
    RosterGrid->setObjectName(QStringLiteral("RosterGrid"));
    RosterGrid->SetAlign(alClient);
    RosterGrid->SetReadOnly(true);
    RosterGrid->SetDataSource(MemberGroupSource);
    RosterGrid->SetSelected(
        {QStringLiteral("MEMBER_ID\t11\tSSN"), QStringLiteral("LAST_NAME\t20\tName")});
    RosterGrid->horizontalHeader()->setSectionsClickable(true);
    connect(RosterGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A header section with no field behind it is ignored.
        if (TField *field = RosterGrid->Model()->fieldAt(column))
            RunGuarded(this, [&] { RosterGridTitleClick(field->FieldName()); });
    });
    RosterGrid->OnTitleColor = [this](int column) {
        // Only the current order's titles are coloured; the others keep the style's face.
        TField *field = RosterGrid->Model()->fieldAt(column);
        return field && RosterTitleColor(field->FieldName()) == clAqua ? ColorToQColor(clAqua)
                                                                       : QColor();
    };

    MemberSearchLookup = new TzbvDBLookupDlg(this);
    MemberSearchLookup->setObjectName(QStringLiteral("MemberSearchLookup"));
    MemberSearchLookup->SetCaption(memberselection_messages::SSearchCaption);
    MemberSearchLookup->SetDataBaseName(Genutil::MainDatabaseName);
    MemberSearchLookup->SetSearchFormType(sfMember);
    MemberSearchLookup->SetSearchAction(saDoNothing);
    MemberSearchLookup->SetShowStyleChoice(true);
    // The search hands over its result set, and only the key is taken from it. A null result or
    // one without a MEMBER_TABLE_ID column adds nobody.
    MemberSearchLookup->OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *Result) {
        if (TField *key = Result ? Result->FindField(SGroupKey) : nullptr)
            MemberPicked(key->AsInteger());
    };

    // Made last, so it hooks the form's handlers as they finally are.
    csPropertySaver1 = new TcsPropertySaver(this);
    csPropertySaver1->setObjectName(QStringLiteral("csPropertySaver1"));
    csPropertySaver1->SetAppCompany(QStringLiteral("ZBV"));
    csPropertySaver1->SetAppFamily(QStringLiteral("Tallyhall"));
    csPropertySaver1->SetAppName(QStringLiteral("General"));
    // The items are spelled with the object names set above, such as GroupPanel and RosterGrid, so
    // renaming an object means changing its item here as well.
    csPropertySaver1->SetItems(
        {QStringLiteral("GroupingGrid.Selected"), QStringLiteral("GroupPanel.Width"),
         QStringLiteral("MemberGroupSDS.IndexFieldNames"), QStringLiteral("RosterGrid.Selected")});
}

void TCustMemberGroupForm::RosterGridTitleClick(const QString &FieldName)
{
    TField *field = MemberGroupSDS->FindField(FieldName);
    // A name title passes without a look at its field, because it sorts by the stored name parts
    // even when the column itself is calculated. Any other title puts its own field name into the
    // order and so has to be a stored data field.
    if (!groupIsNameField(FieldName) && (!field || field->FieldKind() != fkData))
        return;
    // A click on MEMBER_ID gives CATEGORY_CODE;MEMBER_ID, while a click on either name column
    // gives CATEGORY_CODE followed by last name, first name and MI.
    MemberGroupSDS->SetIndexFieldNames(SGroupMasterField + (groupIsNameField(FieldName)
                                                                ? SGroupNameOrder
                                                                : QLatin1Char(';') + FieldName));
    // Repaints the titles, so that the colour chosen by RosterTitleColor moves to the new order's
    // column.
    RosterGrid->horizontalHeader()->viewport()->update();
}

TColor TCustMemberGroupForm::RosterTitleColor(const QString &FieldName) const
{
    const QString order = MemberGroupSDS->IndexFieldNames();
    // The order is searched as text, ignoring case, because it spells the field Last_Name. Both
    // name columns are looked up as LAST_NAME, since the name order holds the stored parts and not
    // FullName.
    const bool current = order.contains(
        groupIsNameField(FieldName) ? QStringLiteral("LAST_NAME") : FieldName, Qt::CaseInsensitive);
    return current ? clAqua : clBtnFace;
}

void TCustMemberGroupForm::FormShow()
{
    TScaledForm::FormShow();
    // The creator sets both names after construction. They are checked here, before RefreshGroups
    // opens the queries, so a form that was not set up fails at once and not later when a report
    // is asked for.
    if (GroupDescriptionField.isEmpty())
        throw Exception(gmsg::SNoDescriptionField);
    if (GroupCodeField.isEmpty())
        throw Exception(gmsg::SNoCodeField);
    RefreshGroups();
}

void TCustMemberGroupForm::FormClose(TCloseAction &Action)
{
    TScaledForm::FormClose(Action);
    // A pending edit that cannot be posted keeps the window open with the error shown.
    Action = caNone;
    // CheckBrowseMode raises an exception when a post fails; the caFree below is then not reached
    // and the caNone set above stands. A closed list can hold no pending edit and is passed over.
    for (TDataSet *list :
         {static_cast<TDataSet *>(GroupingSDS), static_cast<TDataSet *>(MemberGroupSDS)})
        if (list->Active())
            list->CheckBrowseMode();
    Action = caFree;
}

QString TCustMemberGroupForm::GroupCode() const
{
    // An open query without rows has no current record to read, so it answers the same empty code
    // as a closed one. Callers use that empty text as the sign that no group is selected.
    return GroupingSDS->Active() && !GroupingSDS->IsEmpty()
               ? groupValue(GroupingSDS, "CATEGORY_CODE")
               : QString();
}

QString TCustMemberGroupForm::GroupDescription() const
{
    return GroupingSDS->Active() && !GroupingSDS->IsEmpty() ? groupValue(GroupingSDS, "DESCRIPTION")
                                                            : QString();
}

void TCustMemberGroupForm::RefreshGroups(const QString &Code)
{
    // Has to be read before the Close below, because GroupCode answers empty text on a closed
    // query.
    const QString keep = Code.isEmpty() ? GroupCode() : Code;
    GroupingSDS->Close();
    GroupingSDS->Open();
    // When the kept code no longer exists, as after RemoveGroupButtonClick, nothing is found and
    // the group that is current after Open stays selected.
    if (!keep.isEmpty())
        GroupingSDS->Locate(QStringLiteral("CATEGORY_CODE"), Variant(keep));
    MemberGroupSDS->Close();
    // The code is asked for again instead of using the kept one, because the group now selected
    // may be another. The value is set between Close and Open so that the roster is read with it;
    // without groups it is empty text.
    MemberGroupSDS->ParamByName(QStringLiteral("Category_Code")).SetAsString(GroupCode());
    MemberGroupSDS->Open();
}

void TCustMemberGroupForm::AddGroupButtonClick(TObject *)
{
    QString code;
    QString description;
    // Cancelling and entering only blanks both end here, before anything is written.
    if (!Prompts().inputQuery(Caption(), fGroupTerm, code) || code.trimmed().isEmpty())
        return;
    // Only cancelling stops the insert at this point; an empty description is accepted.
    if (!Prompts().inputQuery(Caption(), QStringLiteral("Description"), description))
        return;
    // Codes are stored trimmed and in upper case, so " ab1 " becomes "AB1". RefreshGroups must get
    // this same form to find the new row.
    code = code.trimmed().toUpper();
    groupCommitStatement(SGroupInsertGroup, {{QStringLiteral("CODE"), Variant(code)},
                                             {QStringLiteral("DESCR"), Variant(description)}});
    RefreshGroups(code);
}

void TCustMemberGroupForm::RemoveGroupButtonClick(TObject *)
{
    // Taken before the question and the delete, so that the group removed is the one that was
    // selected at the click. Without a selected group nothing is asked.
    const QString code = GroupCode();
    if (code.isEmpty())
        return;
    if (MessageDlg(gmsg::RemoveGroupQuestion(fGroupTerm, GroupDescription()), mtConfirmation,
                   mbYesNo) != mrYes)
        return;
    RemoveMemberGroup(code);
    RefreshGroups();
}

void TCustMemberGroupForm::AddMemberButtonClick(TObject *)
{
    if (GroupCode().isEmpty()) {
        ShowMessage(gmsg::GroupMustExist(fGroupTerm));
        return;
    }
    FInsertFromSearchForm = true;
    // The guard clears the flag when the method ends, also when Execute throws.
    const QScopeGuard reset([this] { FInsertFromSearchForm = false; });
    MemberSearchLookup->Execute();
}

void TCustMemberGroupForm::MemberPicked(int MTID)
{
    const QString code = GroupCode();
    // Tested again although AddMemberButtonClick has done so, because this method is public and
    // can be reached without that button.
    if (code.isEmpty()) {
        ShowMessage(gmsg::GroupMustExist(fGroupTerm));
        return;
    }
    // The duplicate test also serves the user: a hit leaves the roster on the row of the member
    // who is already listed.
    if (MemberGroupSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(MTID))) {
        ShowMessage(gmsg::SAlreadySelected);
        return;
    }
    groupCommitStatement(SGroupInsertMember, {{QStringLiteral("MTID"), Variant(MTID)},
                                              {QStringLiteral("CODE"), Variant(code)}});
    RefreshGroups(code);
    // RefreshGroups has reopened the roster and so lost its position; the new member is made the
    // current row again.
    MemberGroupSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(MTID));
}

void TCustMemberGroupForm::RemoveMemberButtonClick(TObject *)
{
    if (!MemberGroupSDS->Active() || MemberGroupSDS->IsEmpty())
        return;
    // One code serves the question, the delete and the refresh, so all three concern the same
    // group.
    const QString code = GroupCode();
    if (MessageDlg(gmsg::RemoveMemberQuestion(Genutil::GetFullName(*MemberGroupSDS, false),
                                              fGroupTerm, code),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    // The statement needs both values: with the member's key alone it would take the member out of
    // every group. The key is read as text and converted, because the placeholder is compared with
    // an integer key.
    groupCommitStatement(
        SGroupDeleteMember,
        {{QStringLiteral("MTID"), Variant(groupValue(MemberGroupSDS, "MEMBER_TABLE_ID").toInt())},
         {QStringLiteral("CODE"), Variant(code)}});
    RefreshGroups(code);
}

void TCustMemberGroupForm::ClearListButtonClick(TObject *)
{
    if (!MemberGroupSDS->Active() || MemberGroupSDS->IsEmpty())
        return;
    const QString code = GroupCode();
    if (MessageDlg(gmsg::ClearListQuestion(fGroupTerm, code), mtConfirmation, mbYesNo) != mrYes)
        return;
    // This shared statement calls its parameter CATEGORY_CODE, unlike the CODE used by the
    // statements above; the name given here has to match the placeholder. The group itself is
    // kept, so the refresh can select it again.
    groupCommitStatement(memberlists_sql::SDeleteGroupMembers,
                         {{QStringLiteral("CATEGORY_CODE"), Variant(code)}});
    RefreshGroups(code);
}

void TCustMemberGroupForm::MemberButtonClick(TObject *)
{
    if (!MemberGroupSDS->Active() || MemberGroupSDS->IsEmpty())
        return;
    // The member form is found by its class name at run time, which spares this unit an include of
    // it. If no such form is registered, the user gets a message.
    const TFormType type = FindFormType(QStringLiteral("TMemberForm"));
    if (!type) {
        ShowMessage(SGroupFeatureNotEnabled);
        return;
    }
    // The call goes through Qt's meta-object system, so GetMemberRecord must be a slot or
    // invokable method that takes one QString. A wrong name or signature still compiles:
    // invokeMethod then answers false, and that answer is not used here.
    if (TForm *form = TFormUtility::ShowForm(type))
        QMetaObject::invokeMethod(form, "GetMemberRecord",
                                  Q_ARG(QString, groupValue(MemberGroupSDS, "MEMBER_TABLE_ID")));
}

void TCustMemberGroupForm::OneLabelButtonClick(TObject *)
{
    if (!MemberGroupSDS->Active() || MemberGroupSDS->IsEmpty())
        return;
    TDataSet *m = MemberGroupSDS;
    // Name and city lines are joined from single columns: Ann, Lee and Jr give "Ann Lee Jr". The
    // first row of the label data comes from the roster's current record, so only that member is
    // printed.
    CreateAddressLabel(nullptr,
                       groupValue(m, "FIRST_NAME") + QLatin1Char(' ') + groupValue(m, "LAST_NAME") +
                           QLatin1Char(' ') + groupValue(m, "NAME_SUFFIX"),
                       groupValue(m, "ADDRESS_1"), groupValue(m, "ADDRESS_2"),
                       groupValue(m, "CITY") + QLatin1Char(' ') + groupValue(m, "STATE") +
                           QLatin1Char(' ') +
                           Genutil::FormatZipCode(groupValue(m, "ZIP"), groupValue(m, "PLUS_4")),
                       false, QString(), QString(), QStringLiteral("Individual Labels"), false,
                       QStringLiteral("Times"), 12, false);
}

QString TCustMemberGroupForm::GetLabelReportName() const
{
    // The option's value is the report's file name, and the suffix selects the option. A subclass
    // whose GetLabelSuffix answers "Large" reads MemberLabelReportLarge; the empty suffix below
    // reads MemberLabelReport. If the option is not defined, the file name is empty.
    return groupOptionText(QStringLiteral("MemberLabelReport") + GetLabelSuffix());
}

QString TCustMemberGroupForm::GetLabelSuffix() const
{
    return QString();
}

void TCustMemberGroupForm::SetGroupFilterOnLabelReport(TGroupReportRequest &Request) const
{
    // Limits a report to the selected group. Despite its name it serves the list report as well as
    // the labels, so an override changes both. FilterExpression is left empty here.
    Request.FilterValueName = GroupCodeField;
    Request.FilterValue = GroupCode();
}

QString TCustMemberGroupForm::GetListReportName() const
{
    return gmsg::SListReport;
}

void TCustMemberGroupForm::SetTitleOnListReport(TGroupReportRequest &Request) const
{
    const TDateTime period =
        OptionExists(QStringLiteral("FirstOpenPeriod"))
            ? GlobalOptionByName(QStringLiteral("FirstOpenPeriod"))->AsDateTime()
            : TDateTime();
    // Each pair is a label's name on the report and the text it receives, so the names must match
    // labels in the report's layout. A first open period of 1 March 2024 makes the period line
    // "Period: 03/24".
    Request.Titles = {
        {QStringLiteral("SubTitleLabel"), QStringLiteral("Members listed for ") + fGroupTerm +
                                              QStringLiteral(": ") + GroupDescription()},
        {QStringLiteral("PeriodLabel"),
         QStringLiteral("Period: ") + period.toDate().toString(QStringLiteral("MM/yy"))},
        {QStringLiteral("LocalLabel"),
         QStringLiteral("Local: ") + groupOptionText(QStringLiteral("LocalNumber"))}};
}

void TCustMemberGroupForm::LabelsButtonClick(TObject *)
{
    TGroupReportRequest request;
    request.Folder = QStringLiteral("Reports");
    request.FileName = GetLabelReportName();
    SetGroupFilterOnLabelReport(request);
    // Calling an empty std::function would throw bad_function_call; the test turns that into a
    // message the user can understand.
    if (!groupReportWizard())
        throw Exception(SGroupFeatureNotEnabled);
    groupReportWizard()(request);
}

void TCustMemberGroupForm::ReportButtonClick(TObject *)
{
    TGroupReportRequest request;
    request.Folder = QStringLiteral("Reports");
    request.FileName = GetListReportName();
    SetGroupFilterOnLabelReport(request);
    // Only the list report is given titles; the label request leaves them empty.
    SetTitleOnListReport(request);
    if (!groupReportWizard())
        throw Exception(SGroupFeatureNotEnabled);
    groupReportWizard()(request);
}
