/*
 * Builds the code list window and the editor it opens on one code. The list gives its viewer two
 * datasets, one with all codes and one that selects a single code, and names the editor by its
 * class string. In the editor, a member roster and a directory roster both depend on the code held
 * by DetailEditSource, so that source must be bound before they are opened; FormShow keeps that
 * order. The clear, label, mail and information commands then work on whichever roster they belong
 * to.
 */
#include "organisation/ReportCodeChoice.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GenutilNames.h"
#include "framework/zbvDBLookupDlg.h"
#include "organisation/CodeGroupRoster.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "processes/FormParts.h"

using choiceparts::named;
using namespace organisation;

namespace {

// Used both as the column read by CategoryCode() and as the key name given to the two rosters, so
// it must stay equal to the :CATEGORY_CODE parameter in their SQL.
const QString SCategoryCode = QStringLiteral("CATEGORY_CODE");
// Belongs to the directory roster only; the member query carries its address in HOME_E_MAIL.
const QString SCodeEmailField = QStringLiteral("E_MAIL");

// The inner join leaves out a link row whose member does not exist. The directory query below uses
// a left join instead, so a link without its directory entry still appears there, with empty name
// columns.
const QString SMemberRosterSQL = QStringLiteral(
    "SELECT MC.CATEGORY_CODE, MC.MEMBER_TABLE_ID, M.FIRST_NAME, M.LAST_NAME, M.MI, "
    "M.NAME_SUFFIX, M.ADDRESS_1, M.ADDRESS_2, M.CITY, M.STATE, M.ZIP, M.PLUS_4, M.POSTAL_CODE, "
    "M.CARRIER_ROUTE, M.DELIVERY_POINT, M.MEMBER_ID, M.HOME_E_MAIL FROM MEMBER_CODE MC JOIN "
    "MEMBER M ON M.MEMBER_TABLE_ID = MC.MEMBER_TABLE_ID WHERE MC.CATEGORY_CODE = :CATEGORY_CODE "
    "ORDER BY M.LAST_NAME, M.FIRST_NAME");
// The entry's e-mail address comes along so that the roster's e-mail commands work.
const QString SDirectoryRosterSQL = QStringLiteral(
    "SELECT DC.CATEGORY_CODE, DC.DIRECTORY_TABLE_ID, D.FIRST_NAME, D.LAST_NAME, D.LISTING_CODE, "
    "D.LISTING_DESCRIPTION, D.ORGANIZATION, D.ADDRESS_1, D.ADDRESS_2, D.CITY, D.STATE, D.ZIP, "
    "D.PLUS_4, D.E_MAIL FROM DIRECTORY_CODE DC LEFT JOIN DIRECTORY D ON D.DIRECTORY_TABLE_ID = "
    "DC.DIRECTORY_TABLE_ID WHERE DC.CATEGORY_CODE = :CATEGORY_CODE ORDER BY D.LAST_NAME, "
    "D.FIRST_NAME");

// Top and height are fixed so that the buttons of a panel line up: in the directory panel, 33
// high, 4 + 25 leaves 4 below. Callers place them by Left alone, which has to allow for the width:
// Directory Info ends at 320 + 104 = 424 and the next button starts at 432.
TButton *codeButton(QWidget *Parent, const char *Name, const QString &Caption, const QString &Hint,
                    int Left, int Width = 90)
{
    auto *b = named<TButton>(Parent, Name);
    b->SetCaption(Caption);
    b->SetHint(Hint);
    b->SetBounds(Left, 4, Width, 25);
    return b;
}

// Activity is tested first, so a closed roster counts as having no rows and IsEmpty is not asked
// of it.
bool codeRosterHasRows(TDataSet *DataSet)
{
    return DataSet->Active() && !DataSet->IsEmpty();
}

} // namespace

TCustomCodeChoiceForm::TCustomCodeChoiceForm(QWidget *AOwner) : TListChoiceEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Codes"));
    ViewDataSet = NewCodeGroupDataSet(
        this, "ViewDataSet", QStringLiteral("SELECT * FROM CATEGORY_CODE ORDER BY CATEGORY_CODE"));
    // The last argument is the table name, which for codes is the same word as the key column.
    EditDataSet = NewCodeGroupDataSet(
        this, "EditDataSet",
        QStringLiteral("SELECT * FROM CATEGORY_CODE WHERE CATEGORY_CODE = :CATEGORY_CODE"),
        QStringLiteral("CATEGORY_CODE"));
    DBListViewer->SetDataSetDescription(QStringLiteral("Category Code"));
    DBListViewer->SetViewDataSet(ViewDataSet);
    DBListViewer->SetEditDataSet(EditDataSet);
    DBListViewer->SetIndexField(QStringLiteral("Category_Code"));
    DBListViewer->SetDisplayFields(TStringList(
        QStringList{QStringLiteral("Description"), QStringLiteral("Category_Type_Code")}));
    // The editor is named by a string, so this must match a class registered in
    // InstallReportCodeForms.
    DBListViewer->SetEditFormType(QStringLiteral("TCodeEditForm"));
    // Runs after the list view has opened the editor.
    DBListViewer->OnDblClick = [this](TObject *) {
        // The cast gives null when there is no editor or it is of another class, and the page is
        // then left as it is.
        if (auto *editor = qobject_cast<TCustomCodeEditForm *>(DBListViewer->DetailForm()))
            editor->PageControl1->SetActivePage(editor->MemberSheet);
    };
}

// The member roster uses the source, grid, navigator and search dialog inherited from the base
// form; the directory roster gets its own set on an extra page. Datasets are created before the
// controls and insert handlers that take them, and the click handlers are attached last.
TCustomCodeEditForm::TCustomCodeEditForm(QWidget *AOwner) : TDetailRosterEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit Code"));
    resize(700, 500);
    DBText1->SetDataField(SCategoryCode);
    DBText2->SetDataField(QStringLiteral("DESCRIPTION"));
    CodeMemberSDS =
        NewCodeGroupDataSet(this, "CodeMemberSDS", SMemberRosterSQL, QStringLiteral("MEMBER_CODE"),
                            DetailEditSource, SCategoryCode);
    // MEMBER is joined only to supply names and addresses. It is listed as ignored, which leaves
    // MEMBER_CODE, the link between code and member, as the table this roster is about.
    CodeMemberSDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
    // The query returns no FullName column. This calculated field supplies it, filled by the
    // OnCalcFields handler below, and the roster grid finds it by this exact name. The dataset
    // owns the field, so both are destroyed together.
    auto *name = new TStringField(CodeMemberSDS);
    name->setObjectName(QStringLiteral("CodeMemberSDSFullName"));
    name->SetFieldName(QStringLiteral("FullName"));
    name->SetSize(50);
    name->SetFieldKind(fkCalculated);
    name->SetDataSet(CodeMemberSDS);
    CodeMemberSDS->OnCalcFields = [](TDataSet *DataSet) { Genutil::CalcFullMemberName(*DataSet); };
    RosterSource->SetDataSet(CodeMemberSDS);
    DirectoryCodeSDS =
        NewCodeGroupDataSet(this, "DirectoryCodeSDS", SDirectoryRosterSQL,
                            QStringLiteral("DIRECTORY_CODE"), DetailEditSource, SCategoryCode);
    // As with MEMBER above, the joined table only lends its columns for display; the roster's own
    // table is DIRECTORY_CODE.
    DirectoryCodeSDS->TableList().Add(QStringLiteral("DIRECTORY"))->SetIgnoreTable(true);
    DirectoryCodeSource = new TDataSource(this);
    DirectoryCodeSource->setObjectName(QStringLiteral("DirectoryCodeSource"));
    DirectoryCodeSource->SetDataSet(DirectoryCodeSDS);

    QWidget *page = BasicSheet;
    TDataSource *s = DetailEditSource;
    CodeEdit = processes::LabelledControl<TDBEdit>(page, "CodeEdit", s, "CATEGORY_CODE",
                                                   QStringLiteral("Code"), 8, 8, 150);
    DescriptionEdit = processes::LabelledControl<TDBEdit>(
        page, "DescriptionEdit", s, "DESCRIPTION", QStringLiteral("Description"), 166, 8, 300);
    TypeCombo = NewCodeLookupCombo(page, "TypeCombo", s, QStringLiteral("CATEGORY_TYPE_CODE"),
                                   QStringLiteral("CodeTypeLookupSDS"),
                                   QStringLiteral("CATEGORY_TYPE_CODE"));
    TypeCombo->SetBounds(8, 74, 250, 23);
    auto *typeLabel = named<TLabel>(page, "TypeLabel");
    typeLabel->SetCaption(QStringLiteral("Type"));
    typeLabel->SetBounds(8, 56, 100, 16);

    MemberButton->SetVisible(true);
    // Each entry holds field name, width and heading, separated by tabs: the second shows the
    // calculated FullName, 30 wide, under the heading Name.
    RosterGrid->SetSelected(
        {QStringLiteral("MEMBER_ID\t11\tSSN"), QStringLiteral("FullName\t30\tName")});
    // There is no edit button in the set: a roster row ties a member to the code, so it is added
    // or deleted rather than changed.
    RosterNavigator->SetVisible(
        {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel});
    LabelButton = codeButton(RosterPanel, "LabelButton", QStringLiteral("&Label"),
                             QStringLiteral("Print a label for this record"), 418);
    ClearListButton = codeButton(RosterPanel, "ClearListButton", QStringLiteral("Clear List"),
                                 QStringLiteral("Clear all members from this Code"), 516);
    MemberLookupDlg->SetCaption(QStringLiteral("Search for member to add to code list"));
    MemberLookupDlg->SetDataBaseName(framework::MainDatabaseName);
    MemberLookupDlg->SetShowStyleChoice(true);
    // Puts a handler that does nothing in place of any set earlier; adding members is arranged by
    // the next call.
    RosterNavigator->OnNavBtnClick = [](QObject *, TzbvNavigateBtn) {};
    // The code is passed as a function, not a value, because DetailEditSource may still be without
    // a dataset during construction and CategoryCode() would then give an empty string. Asking
    // later also follows the code that is current at that time.
    InstallMemberInsertB(CodeMemberSDS, MemberLookupDlg, MemberCodeRoster(),
                         [this] { return Variant(CategoryCode()); });

    DirectorySheet = new TcsTabSheet(PageControl1);
    DirectorySheet->setObjectName(QStringLiteral("DirectorySheet"));
    DirectorySheet->SetCaption(QStringLiteral("Directory"));
    auto *panel = named<TPanel>(DirectorySheet, "DirectoryPanel");
    // The panel claims the bottom strip and the grid, aligned to the client area, fills what
    // remains of the page.
    panel->SetAlign(alBottom);
    panel->SetHeight(33);
    DirectoryNavigator = named<TzbvDBNavigator>(panel, "DirectoryNavigator");
    DirectoryNavigator->SetDataSource(DirectoryCodeSource);
    DirectoryNavigator->SetBounds(4, 4, 300, 25);
    DirectoryInfoButton = codeButton(panel, "DirectoryInfoButton", QStringLiteral("Directory Info"),
                                     QStringLiteral("Show Directory form"), 320, 104);
    DirectoryClearButton =
        codeButton(panel, "DirectoryClearButton", QStringLiteral("Clear List"),
                   QStringLiteral("Clear all directory names from this Code"), 432);
    DirectoryLabelButton = codeButton(panel, "DirectoryLabelButton", QStringLiteral("&Label"),
                                      QStringLiteral("Print a label for this record"), 544);
    DirectoryPopup = new TPopupMenu(this);
    DirectoryPopup->setObjectName(QStringLiteral("DirectoryPopup"));
    ShowDirectoryInfo1 =
        NewItem(this, QStringLiteral("Show Directory Info"), QStringLiteral("ShowDirectoryInfo1"),
                [this](TObject *Sender) { DirectoryInfoClick(Sender); });
    // Both mail items pass the directory source and its address column explicitly, so that they do
    // not act on the member roster; only the mode differs between them.
    DirectoryEmailPerson1 =
        NewItem(this, QStringLiteral("E-mail this person"), QStringLiteral("DirectoryEmailPerson1"),
                [this](TObject *Sender) {
                    SendEmail(Sender, remSingle, SCodeEmailField, DirectoryCodeSource);
                });
    DirectoryEmailList1 =
        NewItem(this, QStringLiteral("E-mail entire list"), QStringLiteral("DirectoryEmailList1"),
                [this](TObject *Sender) {
                    SendEmail(Sender, remList, SCodeEmailField, DirectoryCodeSource);
                });
    for (TMenuItem *item : {ShowDirectoryInfo1, DirectoryEmailPerson1, DirectoryEmailList1})
        DirectoryPopup->Items()->Add(item);
    DirectoryGrid = named<TzbvDBGrid>(DirectorySheet, "DirectoryGrid");
    DirectoryGrid->SetAlign(alClient);
    DirectoryGrid->SetDataSource(DirectoryCodeSource);
    DirectoryGrid->SetReadOnly(true);
    DirectoryGrid->SetSelected({QStringLiteral("LAST_NAME\t18\tLast Name"),
                                QStringLiteral("FIRST_NAME\t14\tFirst Name"),
                                QStringLiteral("LISTING_CODE\t12\tListing Code"),
                                QStringLiteral("LISTING_DESCRIPTION\t20\tDescription"),
                                QStringLiteral("ORGANIZATION\t20\tOrganization")});
    DirectoryGrid->SetPopupMenu(DirectoryPopup);
    DirectoryLookupDlg = new TzbvDBLookupDlg(this);
    DirectoryLookupDlg->setObjectName(QStringLiteral("DirectoryLookupDlg"));
    DirectoryLookupDlg->SetSearchFormClassName(QStringLiteral("TzbvDirectorySearchForm"));
    DirectoryLookupDlg->SetCaption(QStringLiteral("Search for directory name to add to code list"));
    DirectoryLookupDlg->SetDataBaseName(framework::MainDatabaseName);
    // Each field named here is also a column of SDirectoryRosterSQL, and a name added here needs a
    // column there. DIRECTORY_TABLE_ID identifies the entry and E_MAIL is read by the mail
    // commands; the other five are what the grid shows.
    InstallMemberInsertA(DirectoryCodeSDS, DirectoryLookupDlg,
                         {QStringLiteral("DIRECTORY_TABLE_ID"), QStringLiteral("LAST_NAME"),
                          QStringLiteral("FIRST_NAME"), QStringLiteral("LISTING_CODE"),
                          QStringLiteral("LISTING_DESCRIPTION"), QStringLiteral("ORGANIZATION"),
                          QStringLiteral("E_MAIL")});

    ClearListButton->OnClick = [this](TObject *Sender) { ClearMembersClick(Sender); };
    DirectoryClearButton->OnClick = [this](TObject *Sender) { ClearDirectoryClick(Sender); };
    LabelButton->OnClick = [this](TObject *Sender) { LabelButtonClick(Sender); };
    DirectoryLabelButton->OnClick = [this](TObject *Sender) { DirectoryLabelClick(Sender); };
    DirectoryInfoButton->OnClick = [this](TObject *Sender) { DirectoryInfoClick(Sender); };
    DirectoryPopup->OnPopup = [this](TObject *Sender) { DirectoryPopupPopup(Sender); };
}

// Binds the editor to the list window only if nothing has bound it yet, and does so before the
// base class runs. The rosters come last because their queries need the code. If no dataset could
// be bound they stay closed, and a roster that is already open is not opened again when the form
// is shown a second time.
void TCustomCodeEditForm::FormShow(TObject *Sender)
{
    if (!DetailEditSource->DataSet())
        BindToListWindow(DetailEditSource, this, QStringLiteral("TCodeChoiceForm"));
    TDetailRosterEntryForm::FormShow(Sender);
    if (DetailEditSource->DataSet())
        for (TDataSet *roster :
             {static_cast<TDataSet *>(CodeMemberSDS), static_cast<TDataSet *>(DirectoryCodeSDS)})
            if (!roster->Active())
                roster->Open();
}

// Gives an empty string when no code dataset is bound or it is closed. Trimming makes a padded
// value such as "ABC  " come back as "ABC".
QString TCustomCodeEditForm::CategoryCode() const
{
    TDataSet *code = DetailEditSource->DataSet();
    return code && code->Active() ? code->FieldByName(SCategoryCode)->AsString().trimmed()
                                  : QString();
}

void TCustomCodeEditForm::ClearMembersClick(TObject *)
{
    ClearRosterList(CodeMemberSDS, MemberCodeRoster(), CategoryCode(),
                    QStringLiteral("This will remove all members from this code group, are you "
                                   "sure you want to Continue?"),
                    false);
}

// Touches the directory roster only; the members have their own list and button.
void TCustomCodeEditForm::ClearDirectoryClick(TObject *)
{
    ClearRosterList(DirectoryCodeSDS, DirectoryCodeRoster(), CategoryCode(),
                    QStringLiteral("This will remove all directory names from this code group, "
                                   "are you sure you want to Continue?"),
                    true);
}

// A closed or empty roster counts as 0 rows, so RecordCount is read only from an open one. The
// answer of LabelListOptionsOffered is inverted for the call: options offered means false is
// passed.
void TCustomCodeEditForm::LabelButtonClick(TObject *)
{
    const int rows = codeRosterHasRows(CodeMemberSDS) ? CodeMemberSDS->RecordCount() : 0;
    PrintRosterLabels(CodeMemberSDS, QStringLiteral("MemberLabelReport"),
                      !LabelListOptionsOffered(rows), true);
}

// Passes a fixed true where the member roster works the value out, so directory labels print as if
// no list options were offered, however many rows there are.
void TCustomCodeEditForm::DirectoryLabelClick(TObject *)
{
    PrintRosterLabels(DirectoryCodeSDS, QStringLiteral("DirectoryLabelReport"), true, true);
}

void TCustomCodeEditForm::DirectoryInfoClick(TObject *)
{
    if (!codeRosterHasRows(DirectoryCodeSDS))
        return;
    // Read before the window is shown, so the key is that of the entry current at the click.
    const QString key =
        DirectoryCodeSDS->FieldByName(QStringLiteral("DIRECTORY_TABLE_ID"))->AsString();
    // The directory window is looked up by name; if no such type is registered, the user gets a
    // message and nothing opens.
    const TFormType type = FindFormType(QStringLiteral("TDirectoryForm"));
    if (!type) {
        ShowMessage(QStringLiteral("Feature not enabled"));
        return;
    }
    // Qt finds the method by name at run time, so its name and its single QString parameter must
    // match the window's declaration exactly; a mismatch is not caught by the compiler.
    if (TForm *form = TFormUtility::ShowForm(type))
        QMetaObject::invokeMethod(form, "GetDirectoryRecord", Q_ARG(QString, key));
}

// Sets the items afresh each time the menu opens. For an open roster whose current entry has no
// address, the information and list items are enabled and the single mail item is not.
void TCustomCodeEditForm::DirectoryPopupPopup(TObject *)
{
    const bool rows = codeRosterHasRows(DirectoryCodeSDS);
    // FindField returns null for a missing column, whereas FieldByName raises an exception; the
    // single mail item below therefore tests this flag before reading the address.
    const bool email = DirectoryCodeSDS->Active() && DirectoryCodeSDS->FindField(SCodeEmailField);
    ShowDirectoryInfo1->SetEnabled(rows);
    DirectoryEmailPerson1->SetEnabled(
        rows && email && !DirectoryCodeSDS->FieldByName(SCodeEmailField)->AsString().isEmpty());
    DirectoryEmailList1->SetEnabled(email);
}

// Has to run before the windows are asked for by name, as the list does for its editor and the
// editor for its list.
void InstallReportCodeForms()
{
    RegisterFormType<TCodeChoiceForm>();
    RegisterFormType<TCodeEditForm>();
}
