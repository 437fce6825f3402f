/*
 * Builds and runs the directory window: a searchable list of people and organisations with pages
 * for name, address, notes, contacts, tasks and documents. The constructor creates the datasets
 * and controls and wires their handlers, while FormCreate and FormShow apply what depends on the
 * program's options. Searches go through GetDirectoryRecord, which fills DirectorySDS and then
 * opens the detail datasets that hang from PrimaryDataSource by DIRECTORY_TABLE_ID. Edits in the
 * detail grids feed back through their sources' state changes, so the Save and Cancel buttons of
 * the main record serve them too. Mailing reads the current list and can record a note for each
 * entry that was mailed.
 */
#include "organisation/Directory.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "controls/zbvDBPhoneEdits.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/core/zbvTableList.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/ChoiceServices.h"
#include "framework/core/CustomForm.h"
#include "framework/core/MemberStyleServices.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "framework/zbvOptions.h"
#include "members/MemberExternalPanels.h"
#include "organisation/CodeGroupRoster.h"
#include "organisation/DirectoryMerge.h"
#include "organisation/core/DirectoryRecords.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "processes/FormParts.h"

#include <QDateTime>
#include <QScopeGuard>

using choiceparts::named;
using namespace organisation;
namespace dmsg = organisation::directory_messages;

namespace {

// One column name serves as the link from details to master, the field of the search dialog and
// the name GetFormRecord looks up in its value list, so these have to stay the same.
const QString SDirectoryKey = QStringLiteral("DIRECTORY_TABLE_ID");
const QString SDirectoryEmail = QStringLiteral("E_MAIL");

// An option counts as on only if it exists and its trimmed text is "True" in any letter case: "
// TRUE " is on, while "T", "1" or a missing option is off.
bool directoryOptionOn(const char *Name)
{
    const QString name = QLatin1String(Name);
    // The existence test comes first because the result of GlobalOptionByName is dereferenced at
    // once.
    return OptionExists(name) && GlobalOptionByName(name)->AsString().trimmed().compare(
                                     QStringLiteral("True"), Qt::CaseInsensitive) == 0;
}

// A missing option and an empty one look alike to the caller: both give an empty string.
QString directoryOptionText(const char *Name)
{
    const QString name = QLatin1String(Name);
    return OptionExists(name) ? GlobalOptionByName(name)->AsString().trimmed() : QString();
}

// Makes a dataset whose rows belong to the current master row through DIRECTORY_TABLE_ID. The
// table is added here, not by NewCodeGroupDataSet, so that its key scheme can be set on the entry:
// a generator when Generated is true, otherwise a random integer key.
TzbvSQLDataSet *directoryDetail(QObject *Owner, const char *Name, const QString &SQL,
                                const QString &Table, TDataSource *Master, bool Generated)
{
    TzbvSQLDataSet *sds = NewCodeGroupDataSet(Owner, Name, SQL, QString(), Master, SDirectoryKey);
    TTableListItem *table = sds->TableList().Add(Table);
    if (Generated)
        table->SetGeneratorType(gtPositiveGenerator);
    else
        table->SetRandomIntegerKey(true);
    return sds;
}

// The source is owned by Owner, so callers don't delete it. The destructor of the window relies on
// this lifetime when it detaches the state handlers.
TDataSource *directorySource(QObject *Owner, const char *Name, TDataSet *DataSet)
{
    auto *source = new TDataSource(Owner);
    source->setObjectName(QLatin1String(Name));
    source->SetDataSet(DataSet);
    return source;
}

// Active is tested first, so a dataset that was not opened yet simply counts as not being edited.
bool directoryEditing(TDataSet *DataSet)
{
    return DataSet->Active() && DataSet->IsEditing();
}

} // namespace

// Creates everything in dependency order: the main dataset, the details linked to it, their
// sources, then the pages and grids that take those sources, and last the handlers. Objects are
// owned by the form or by the sheet they sit on.
TCustomDirectoryForm::TCustomDirectoryForm(QWidget *AOwner) : TMainEntryForm(AOwner)
{
    SetCaption(dmsg::SCaption);
    resize(760, 520);
    // The alias D is part of a contract with GetDirectoryRecord, whose search condition starts
    // with "D.". Renaming the alias here breaks the search by key.
    DirectorySDS =
        NewCodeGroupDataSet(this, "DirectorySDS", QStringLiteral("SELECT D.* FROM DIRECTORY D"));
    DirectorySDS->TableList()
        .Add(QStringLiteral("DIRECTORY"))
        ->SetGeneratorType(gtPositiveGenerator);
    // DisplayName is not a column of DIRECTORY. It is added as a calculated field so that the
    // heading in the top panel can be bound to it like to stored data.
    auto *displayName = new TStringField(DirectorySDS);
    displayName->setObjectName(QStringLiteral("DirectorySDSDisplayName"));
    displayName->SetFieldName(QStringLiteral("DisplayName"));
    displayName->SetSize(254);
    displayName->SetFieldKind(fkCalculated);
    displayName->SetDataSet(DirectorySDS);
    // Hands over the last name, first name, description and organization, all trimmed, so a field
    // holding only blanks reaches DirectoryDisplayName as an empty string.
    DirectorySDS->OnCalcFields = [](TDataSet *DataSet) {
        const auto text = [DataSet](const char *Name) {
            return DataSet->FieldByName(QLatin1String(Name))->AsString().trimmed();
        };
        DataSet->FieldByName(QStringLiteral("DisplayName"))
            ->SetAsString(DirectoryDisplayName(text("LAST_NAME"), text("FIRST_NAME"),
                                               text("LISTING_DESCRIPTION"), text("ORGANIZATION")));
    };
    // A new entry starts with "F", the unchecked value of the Unlisted box, so the box has a
    // definite state even if the user does not touch it.
    DirectorySDS->OnNewRecord = [](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("UNLISTED_VOICE_PHONE"))
            ->SetAsString(QStringLiteral("F"));
    };
    PrimaryDataSource->SetDataSet(DirectorySDS);

    // The parameter has the same name as the master's key column, which is how the notes follow
    // the current entry. They run from oldest to newest, whereas contacts show the newest first.
    DirectoryNoteSDS =
        directoryDetail(this, "DirectoryNoteSDS",
                        QStringLiteral("SELECT * FROM DIRECTORY_NOTE WHERE DIRECTORY_TABLE_ID = "
                                       ":DIRECTORY_TABLE_ID ORDER BY NOTE_DATE"),
                        QStringLiteral("DIRECTORY_NOTE"), PrimaryDataSource, true);
    ContactSDS = directoryDetail(this, "ContactSDS",
                                 QStringLiteral("SELECT * FROM CONTACT WHERE DIRECTORY_TABLE_ID = "
                                                ":DIRECTORY_TABLE_ID ORDER BY CONTACT_DATE DESC"),
                                 QStringLiteral("CONTACT"), PrimaryDataSource, true);
    // A contact entered here belongs to a directory entry, so its member and grievance keys are
    // set to 0 and its type is left null until one is picked.
    ContactSDS->OnNewRecord = [](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(0);
        DataSet->FieldByName(QStringLiteral("GRIEVANCE_TABLE_ID"))->SetAsInteger(0);
        DataSet->FieldByName(QStringLiteral("CONTACT_TYPE_CODE"))->Clear();
    };
    // Tasks keep the key scheme the task list gives them.
    DirectoryTaskSDS = directoryDetail(
        this, "DirectoryTaskSDS",
        QStringLiteral("SELECT * FROM TASK WHERE DIRECTORY_TABLE_ID = :DIRECTORY_TABLE_ID"),
        QStringLiteral("TASK"), PrimaryDataSource, false);
    // The LEFT JOIN keeps a row in the list even if its code has no match in CATEGORY_CODE; such a
    // row just shows no description.
    DirectoryCodeSDS = NewCodeGroupDataSet(
        this, "DirectoryCodeSDS",
        QStringLiteral("SELECT DC.*, C.DESCRIPTION, C.CATEGORY_TYPE_CODE FROM DIRECTORY_CODE DC "
                       "LEFT JOIN CATEGORY_CODE C ON C.CATEGORY_CODE = DC.CATEGORY_CODE WHERE "
                       "DC.DIRECTORY_TABLE_ID = :DIRECTORY_TABLE_ID ORDER BY DC.CATEGORY_CODE"),
        QStringLiteral("DIRECTORY_CODE"), PrimaryDataSource, SDirectoryKey);
    // CATEGORY_CODE is in the query to supply the description and category type. Marking it as
    // ignored leaves DIRECTORY_CODE as the table these rows belong to.
    DirectoryCodeSDS->TableList().Add(QStringLiteral("CATEGORY_CODE"))->SetIgnoreTable(true);
    NoteSource = directorySource(this, "NoteSource", DirectoryNoteSDS);
    ContactSource = directorySource(this, "ContactSource", ContactSDS);
    TaskSource = directorySource(this, "TaskSource", DirectoryTaskSDS);
    CodeSource = directorySource(this, "CodeSource", DirectoryCodeSDS);

    TopPanel->SetHeight(24);
    DisplayNameText = named<TDBText>(TopPanel, "DisplayNameText");
    DisplayNameText->SetDataSource(PrimaryDataSource);
    DisplayNameText->SetDataField(QStringLiteral("DisplayName"));
    DisplayNameText->SetBounds(8, 4, 600, 16);

    // Name/Info
    TabSheet1->SetCaption(QStringLiteral("&Name/Info"));
    TDataSource *s = PrimaryDataSource;
    // The phone lambda below captures this variable by reference, so it builds on whatever page is
    // set when it is called. Moving the reassignment to AddressSheet below the phone calls would
    // put those boxes on the first page.
    QWidget *page = TabSheet1;
    // Returns the new box so that a call can go on to set its properties, as the e-mail box does
    // with its letter case.
    const auto edit = [&](QWidget *Page, const char *Name, const char *Field, const char *Caption,
                          int Left, int Top, int Width) {
        return processes::LabelledControl<TDBEdit>(Page, Name, s, Field, QLatin1String(Caption),
                                                   Left, Top, Width);
    };
    edit(page, "ListingCodeEdit", "LISTING_CODE", "Directory Code", 8, 8, 150);
    edit(page, "ListingDescriptionEdit", "LISTING_DESCRIPTION", "Description", 166, 8, 250);
    TDBLookupComboBox *type = NewCodeLookupCombo(
        page, "TypeCombo", s, QStringLiteral("DIRECTORY_TYPE_CODE"),
        QStringLiteral("DirectoryTypeLookupSDS"), QStringLiteral("DIRECTORY_TYPE_CODE"));
    // The combo is not built by the edit lambda, so its label is placed by hand: label at top 8,
    // combo at 26.
    type->SetBounds(424, 26, 200, 23);
    named<TLabel>(page, "TypeLabel")->SetCaption(QStringLiteral("Type"));
    page->findChild<TLabel *>(QStringLiteral("TypeLabel"))->SetBounds(424, 8, 100, 16);
    edit(page, "LastNameEdit", "LAST_NAME", "Last Name", 8, 56, 200);
    edit(page, "FirstNameEdit", "FIRST_NAME", "First Name", 216, 56, 150);
    edit(page, "MIEdit", "MI", "MI", 374, 56, 40);
    edit(page, "OrganizationEdit", "ORGANIZATION", "Organization", 8, 104, 406);
    // The boxes are looked up by the names given just above and used without a null test, so a
    // renamed box has to be renamed in this list as well.
    for (const char *name : {"LastNameEdit", "FirstNameEdit", "MIEdit", "OrganizationEdit"})
        page->findChild<TDBEdit *>(QLatin1String(name))->SetCharCase(ecUpperCase);
    auto *codesLabel = named<TLabel>(page, "CodesLabel");
    codesLabel->SetCaption(QStringLiteral("Codes"));
    codesLabel->SetBounds(8, 152, 100, 16);
    CodesGrid = named<TzbvDBGrid>(page, "CodesGrid");
    CodesGrid->SetDataSource(CodeSource);
    // Each grid column is one string of three parts separated by tabs: field name, width and
    // title. "CATEGORY_CODE\t12\tCode" shows that field 12 wide under the title Code.
    CodesGrid->SetSelected({QStringLiteral("CATEGORY_CODE\t12\tCode"),
                            QStringLiteral("DESCRIPTION\t25\tDescription")});
    CodesGrid->SetBounds(8, 170, 406, 160);

    // Address/Phone
    AddressSheet = new TcsTabSheet(MainPageControl);
    AddressSheet->setObjectName(QStringLiteral("AddressSheet"));
    AddressSheet->SetCaption(QStringLiteral("&Address/Phone"));
    page = AddressSheet;
    // Puts a phone box on the top row and also records it in PhoneEdits, the list FormShow walks
    // to apply the phone options. A box made without this lambda would miss them.
    const auto phone = [&](const char *Name, const char *Field, const char *Caption, int Left,
                           int Width, bool Extension) {
        auto *box = processes::LabelledControl<TzbvDBPhoneMaskEdit>(
            page, Name, s, Field, QLatin1String(Caption), Left, 8, Width);
        box->SetUseExtension(Extension);
        PhoneEdits << box;
    };
    phone("PhoneEdit", "VOICE_PHONE", "Phone", 8, 150, true);
    phone("FaxEdit", "FAX", "Fax", 166, 130, false);
    phone("PagerEdit", "PAGER", "Pager", 304, 130, false);
    phone("CellPhoneEdit", "CELL_PHONE", "Cell Phone", 442, 130, false);
    edit(page, "EmailEdit", "E_MAIL", "E-mail", 8, 56, 300)->SetCharCase(ecUpperCase);
    auto *unlisted = named<TDBCheckBox>(page, "UnlistedCheck");
    unlisted->SetCaption(QStringLiteral("Unlisted?"));
    unlisted->SetDataSource(s);
    unlisted->SetDataField(QStringLiteral("UNLISTED_VOICE_PHONE"));
    unlisted->SetValueChecked(QStringLiteral("T"));
    unlisted->SetValueUnchecked(QStringLiteral("F"));
    unlisted->SetBounds(316, 74, 100, 20);
    edit(page, "Address1Edit", "ADDRESS_1", "Address1", 8, 104, 300);
    edit(page, "Address2Edit", "ADDRESS_2", "Address2", 316, 104, 256);
    edit(page, "CityEdit", "CITY", "City", 8, 152, 200);
    edit(page, "StateEdit", "STATE", "State", 216, 152, 40);
    // One control edits two columns, ZIP and PLUS_4, which is why it is bound by two field names
    // and not through the edit lambda.
    ZipEdit = named<TzbvDBPostalEdit>(page, "ZipEdit");
    ZipEdit->SetDataSource(s);
    ZipEdit->SetDataFieldPostalCode(QStringLiteral("ZIP"));
    ZipEdit->SetDataFieldPlusFour(QStringLiteral("PLUS_4"));
    ZipEdit->SetBounds(264, 170, 144, 23);
    auto *zipLabel = named<TLabel>(page, "ZipLabel");
    zipLabel->SetCaption(QStringLiteral("Zip"));
    zipLabel->SetBounds(264, 152, 100, 16);
    edit(page, "CountryEdit", "COUNTRY", "Country", 416, 152, 156);
    edit(page, "CREdit", "CARRIER_ROUTE", "CR", 8, 200, 60);
    edit(page, "DPEdit", "DELIVERY_POINT", "DP", 76, 200, 50);
    edit(page, "ChangeDateEdit", "ADDRESS_CHANGE_DATE", "Last Change Date", 134, 200, 120);
    auto *bad = named<TDBCheckBox>(page, "BadAddressCheck");
    bad->SetCaption(QStringLiteral("Bad Address"));
    bad->SetDataSource(s);
    bad->SetDataField(QStringLiteral("BAD_ADDRESS"));
    bad->SetValueChecked(QStringLiteral("T"));
    bad->SetValueUnchecked(QStringLiteral("F"));
    bad->SetBounds(262, 218, 110, 20);
    VerifyAddressButton = named<TBitBtn>(page, "VerifyAddressButton");
    VerifyAddressButton->SetCaption(QStringLiteral("Verify Address"));
    VerifyAddressButton->SetBounds(442, 214, 130, 25);
    // Stays hidden until FormShow has read whether address checking is enabled.
    VerifyAddressButton->SetVisible(false);

    // Notes, contacts, tasks, documents
    const auto gridPage = [this](const char *Name, const char *Caption, TDataSource *Source,
                                 const QStringList &Columns, TzbvDBGrid *&Grid) {
        // Grid is a reference to the caller's member pointer, so the grid made here is stored in
        // NotesGrid, ContactsGrid or TasksGrid, while the sheet is the return value.
        auto *sheet = new TcsTabSheet(MainPageControl);
        sheet->setObjectName(QLatin1String(Name));
        sheet->SetCaption(QLatin1String(Caption));
        // Control names grow from the sheet's name: "NotesSheet" gives "NotesSheetNavigator" and
        // "NotesSheetGrid".
        auto *navigator =
            named<TzbvDBNavigator>(sheet, (QByteArray(Name) + "Navigator").constData());
        navigator->SetDataSource(Source);
        navigator->SetAlign(alBottom);
        navigator->SetHeight(25);
        Grid = named<TzbvDBGrid>(sheet, (QByteArray(Name) + "Grid").constData());
        Grid->SetAlign(alClient);
        Grid->SetDataSource(Source);
        Grid->SetSelected(Columns);
        return sheet;
    };
    NotesSheet = gridPage("NotesSheet", "&Notes", NoteSource,
                          {QStringLiteral("NOTE_DATE\t16\tDate"), QStringLiteral("NOTE\t50\tNote")},
                          NotesGrid);
    ContactsSheet = gridPage("ContactsSheet", "&Contacts", ContactSource,
                             {QStringLiteral("CONTACT_DATE\t16\tDate"),
                              QStringLiteral("CONTACT_NOTE\t40\tNote"),
                              QStringLiteral("CONTACT_TYPE_CODE\t12\tType")},
                             ContactsGrid);
    TasksSheet = gridPage("TasksSheet", "&Tasks", TaskSource,
                          {QStringLiteral("TASK_TITLE\t20\tTitle"),
                           QStringLiteral("TASK_DESCRIPTION\t25\tDescription"),
                           QStringLiteral("TASK_TYPE_CODE\t10\tType"),
                           QStringLiteral("DUE_DATE\t10\tDue Date"),
                           QStringLiteral("COMPLETED\t5\tCompleted?"),
                           QStringLiteral("COMPLETED_DATE\t10\tCompletion Date"),
                           QStringLiteral("STAFF_CODE\t10\tStaff")},
                          TasksGrid);
    DocumentsSheet = new TcsTabSheet(MainPageControl);
    DocumentsSheet->setObjectName(QStringLiteral("DocumentsSheet"));
    DocumentsSheet->SetCaption(QStringLiteral("&Documents"));
    // Only created here. FormCreate gives it its directories and key and then makes it active.
    DocumentsPanel = CreateMemberDocumentsPanel(DocumentsSheet);
    DocumentsPanel->SetAlign(alClient);

    // The picker offers codes from the same CATEGORY_CODE table that DirectoryCodeSDS joins, so a
    // picked code finds its description when the row is refreshed after posting.
    AddGridCodePicker(CodesGrid, QStringLiteral("CATEGORY_CODE"), [] {
        return QueryCodes(
            QStringLiteral("SELECT CATEGORY_CODE, DESCRIPTION FROM CATEGORY_CODE ORDER BY 1"));
    });
    AddGridCodePicker(ContactsGrid, QStringLiteral("CONTACT_TYPE_CODE"), [] {
        return QueryCodes(QStringLiteral(
            "SELECT CONTACT_TYPE_CODE, DESCRIPTION FROM CONTACT_TYPE_CODE ORDER BY 1"));
    });
    AddGridCodePicker(TasksGrid, QStringLiteral("TASK_TYPE_CODE"), [] {
        return QueryCodes(
            QStringLiteral("SELECT TASK_TYPE_CODE, DESCRIPTION FROM TASK_TYPE_CODE ORDER BY 1"));
    });
    AddGridCodePicker(TasksGrid, QStringLiteral("STAFF_CODE"), [] {
        return QueryCodes(
            QStringLiteral("SELECT STAFF_CODE, STAFF_NAME FROM STAFF ORDER BY STAFF_CODE"));
    });

    LabelButton = named<TBitBtn>(Panel1, "LabelButton");
    LabelButton->SetCaption(QStringLiteral("&Label"));
    LabelButton->SetHint(QStringLiteral("Print a label for this record"));
    LabelButton->SetAlign(alTop);
    LabelButton->SetHeight(25);
    MergeButton = named<TBitBtn>(Panel1, "MergeButton");
    MergeButton->SetCaption(QStringLiteral("Merge"));
    MergeButton->SetHint(QStringLiteral("Merge Directory Record With Another"));
    MergeButton->SetAlign(alTop);
    MergeButton->SetHeight(25);

    EmailPopup = new TPopupMenu(this);
    EmailPopup->setObjectName(QStringLiteral("EmailPopup"));
    // The four menu items cover the four combinations of EmailEntries' flags: the first flag takes
    // the whole list, the second asks for a note afterwards.
    EmailPerson1 =
        NewItem(this, QStringLiteral("E-mail this person"), QStringLiteral("EmailPerson1"),
                [this](TObject *) { EmailEntries(false, false); });
    EmailList1 = NewItem(this, QStringLiteral("E-mail entire list"), QStringLiteral("EmailList1"),
                         [this](TObject *) { EmailEntries(true, false); });
    EmailPersonNote1 = NewItem(this, QStringLiteral("E-mail this person (add note)"),
                               QStringLiteral("EmailPersonNote1"),
                               [this](TObject *) { EmailEntries(false, true); });
    EmailListNotes1 =
        NewItem(this, QStringLiteral("E-mail entire list (add notes)"),
                QStringLiteral("EmailListNotes1"), [this](TObject *) { EmailEntries(true, true); });
    for (TMenuItem *item : {EmailPerson1, EmailList1, EmailPersonNote1, EmailListNotes1})
        EmailPopup->Items()->Add(item);
    MainGrid->SetPopupMenu(EmailPopup);
    MainGrid->SetSelected(
        {QStringLiteral("LISTING_CODE\t10\tCode"),
         QStringLiteral("LISTING_DESCRIPTION\t18\tDescription"),
         QStringLiteral("DIRECTORY_TYPE_CODE\t6\tType"), QStringLiteral("LAST_NAME\t15\tLast Name"),
         QStringLiteral("FIRST_NAME\t12\tFirst Name"), QStringLiteral("MI\t2\tMI"),
         QStringLiteral("ORGANIZATION\t20\tOrganization"), QStringLiteral("VOICE_PHONE\t14\tPhone"),
         QStringLiteral("FAX\t14\tFax"), QStringLiteral("PAGER\t14\tPager")});

    DirectoryLookupDlg = new TzbvDBLookupDlg(this);
    DirectoryLookupDlg->setObjectName(QStringLiteral("DirectoryLookupDlg"));
    DirectoryLookupDlg->SetSearchFormClassName(QStringLiteral("TzbvDirectorySearchForm"));
    DirectoryLookupDlg->SetCaption(dmsg::SSearchCaption);
    DirectoryLookupDlg->SetDefaultMatchType(dmtBeginning);
    DirectoryLookupDlg->SetSearchAction(saQuery);
    DirectoryLookupDlg->SetDataSource(PrimaryDataSource);
    DirectoryLookupDlg->SetDataField(SDirectoryKey);
    DirectoryLookupDlg->SetDataBaseName(framework::MainDatabaseName);
    // Both filter handlers of the dialog tick QueryCB before they call the window's own handler,
    // and they pass that handler's button as Sender, as a click on it would.
    DirectoryLookupDlg->OnNewFilterBtnClick = [this](TObject *) {
        QueryCB->SetChecked(true);
        SetFilterButtonClick(SetFilterButton);
    };
    DirectoryLookupDlg->OnOpenFilterBtnClick = [this](TObject *) {
        QueryCB->SetChecked(true);
        ClearFilterButtonClick(ClearFilterButton);
    };
    // Serves the search by key in GetDirectoryRecord, which replaces its conditions and runs it
    // against DirectorySDS.
    DirectoryClauser = new TzbvSQLClauser(this);
    DirectoryClauser->setObjectName(QStringLiteral("DirectoryClauser"));
    DirectoryClauser->SetDataSet(DirectorySDS);

    FindButton->OnClick = [this](TObject *Sender) { FindButtonClick(Sender); };
    // Goes to SaveAllClick and not straight to SaveButtonClick, so one click also posts open edits
    // in the codes, tasks and notes.
    SaveButton->OnClick = [this](TObject *Sender) { SaveAllClick(Sender); };
    LabelButton->OnClick = [this](TObject *Sender) { LabelButtonClick(Sender); };
    MergeButton->OnClick = [this](TObject *Sender) { MergeButtonClick(Sender); };
    VerifyAddressButton->OnClick = [this](TObject *Sender) { VerifyAddressClick(Sender); };
    EmailPopup->OnPopup = [this](TObject *Sender) { EmailPopupPopup(Sender); };
    // A chosen code shows its description once written.
    DirectoryCodeSDS->AfterPost = [](TDataSet *DataSet) { RefreshDataSet(DataSet); };
    // When an edit starts or ends in one of these details the main record's state need not change,
    // so the buttons have to be refreshed from here as well.
    for (TDataSource *detail : {NoteSource, TaskSource, CodeSource})
        detail->OnStateChange = [this](TObject *) { UpdateButtonState(); };
    // Checks an address on saving only if the option is on, the mode text is exactly "0", a
    // corrector exists and the address was changed. The corrector is created in FormCreate, after
    // this handler is set, so it is tested at each post and not captured.
    DirectorySDS->BeforePost = [this](TDataSet *DataSet) {
        if (directoryOptionOn("InteractiveAddressEnabled") &&
            directoryOptionText("InteractiveAddressMode") == QLatin1String("0") && m_corrector &&
            m_corrector->DatasetAddressIsChanged(DataSet)) {
            // The corrector is switched on at first need and stays on until FormClose. Active is
            // asked again afterwards because switching on may not succeed; in that case the
            // address is not checked and the handler just returns.
            if (!m_corrector->Active())
                m_corrector->SetActive(true);
            if (m_corrector->Active())
                m_corrector->VerifyDatasetAddress(DataSet);
        }
    };
}

// The sources are children of the form and outlive this destructor, as the base classes delete
// them later. Their handlers capture this, so they are detached first; a state change during the
// teardown would otherwise call UpdateButtonState on a partly destroyed window.
TCustomDirectoryForm::~TCustomDirectoryForm()
{
    for (TDataSource *detail : {NoteSource, TaskSource, CodeSource})
        detail->OnStateChange = nullptr;
}

// Does the setup that needs the program's options and so is kept out of the constructor. The
// corrector may turn out null, and the places that use it test for that.
void TCustomDirectoryForm::FormCreate(TObject *Sender)
{
    TMainEntryForm::FormCreate(Sender);
    m_corrector = framework::CreateAddressCorrector();
    TMemberDocumentsSettings documents;
    documents.SearchDirectory = directoryOptionText("DocumentSearchDirectory");
    documents.StorageDirectory = directoryOptionText("DocumentStorageDirectory");
    documents.CentralDocuments = directoryOptionOn("CentralDocs");
    // With the main source and the key field, the documents panel can follow the current directory
    // entry.
    documents.MasterSource = PrimaryDataSource;
    documents.KeyFieldName = QStringLiteral("DIRECTORY_TABLE_ID");
    // Configure has to come before SetActive, so that the panel knows its directories, source and
    // key when it starts to work.
    RunGuarded(this, [&] {
        DocumentsPanel->Configure(documents);
        DocumentsPanel->SetActive(true);
    });
}

// Options are read on each show, so a changed setting takes effect the next time the window is
// shown. The window opens on the first page of its form view.
void TCustomDirectoryForm::FormShow(TObject *Sender)
{
    TMainEntryForm::FormShow(Sender);
    FormBtnClick(FormBtn);
    MainPageControl->SetActivePage(TabSheet1);
    const bool verify = directoryOptionOn("InteractiveAddressEnabled");
    VerifyAddressButton->SetVisible(verify);
    VerifyAddressButton->SetEnabled(verify);
    // Merge is offered only where Delete is. The button is read after the base class's FormShow,
    // so any change made there is taken into account.
    MergeButton->SetVisible(DeleteButton->Visible());
    // The phone and postal options come with the options form, which a window made on its own
    // lacks.
    if (OptionExists(QStringLiteral("AreaCodeMode")))
        for (TzbvDBPhoneMaskEdit *box : PhoneEdits)
            SetPhoneMaskEditProps(box);
    // Guarded separately from the phone options, so either group can be present without the other.
    if (OptionExists(QStringLiteral("PostalCodeMode")))
        SetPostalEditProps(ZipEdit);
}

// Only switches the corrector off and keeps the object, so a later check can switch it on again.
void TCustomDirectoryForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    TMainEntryForm::FormClose(Sender, Action);
    if (m_corrector && m_corrector->Active())
        m_corrector->SetActive(false);
}

// Takes three kinds of target, ignoring case and outer blanks: "SEARCH" opens the search dialog,
// "SEARCHANDGO" searches and closes the window if nothing comes of it, and other text is read as a
// key. The first and last go on to the shared steps at the end, as does a successful SEARCHANDGO.
void TCustomDirectoryForm::GetDirectoryRecord(const QString &TargetID)
{
    const QString target = TargetID.trimmed().toUpper();
    if (target == QLatin1String("SEARCH")) {
        DirectoryLookupDlg->Execute();
    } else if (target == QLatin1String("SEARCHANDGO")) {
        if (!DirectoryLookupDlg->SearchAndGo()) {
            // Returns right after closing, so no details are opened and no buttons updated for a
            // window on its way out.
            Close();
            return;
        }
    } else {
        // Only a whole number reaches the search; anything else shows no entry.
        bool ok = false;
        // "42" gives the condition D.DIRECTORY_Table_ID=42. "12a", or a number too large for an
        // int, fails to convert and gives -999, which matches nothing because the keys come from a
        // positive generator. The SQL is built from the converted number and not from the incoming
        // text.
        const int key = target.toInt(&ok);
        // The clauser is kept between searches, so the previous key must be cleared or both
        // conditions would be in the list.
        DirectoryClauser->FieldValuesList().Clear();
        DirectoryClauser->FieldValuesList().Add(QStringLiteral("D.DIRECTORY_Table_ID=") +
                                                QString::number(ok ? key : -999));
        DirectoryClauser->SetExactSearch(true);
        DirectoryClauser->ApplySQLSearch();
    }
    // The main dataset can still be closed here, for example after a first search was cancelled;
    // the pages are then disabled.
    MainPageControl->SetEnabled(DirectorySDS->Active());
    // Details are opened only once the main dataset is open, since their queries take the key from
    // it. Those already open are left alone.
    for (TDataSet *detail :
         {static_cast<TDataSet *>(DirectoryNoteSDS), static_cast<TDataSet *>(ContactSDS),
          static_cast<TDataSet *>(DirectoryTaskSDS), static_cast<TDataSet *>(DirectoryCodeSDS)})
        if (DirectorySDS->Active() && !detail->Active())
            detail->Open();
    UpdateButtonState();
}

// Entry point for a request by name and value list. Actions other than SEARCH are ignored without
// a message.
void TCustomDirectoryForm::GetFormRecord(const QString &Action, TStrings *ValueList)
{
    if (Action.toUpper() != QLatin1String("SEARCH"))
        return;
    // A null list and a list without the key end the same way, in the error message below. A key
    // that is present is passed on as it is, so GetDirectoryRecord's special words work here too.
    const QString key = ValueList ? ValueList->Values(SDirectoryKey).trimmed() : QString();
    if (key.isEmpty()) {
        MessageDlg(dmsg::SMissingSearchField, mtError, mbOK);
        return;
    }
    GetDirectoryRecord(key);
}

// The base class first sets the buttons for the main record. This part only ever enables Save and
// Cancel on top of that, so it can't hide a pending change in the main record.
void TCustomDirectoryForm::UpdateButtonState()
{
    TMainEntryForm::UpdateButtonState();
    // Covers calls made before the constructor has got this far. The codes dataset is the last of
    // the details to be created, so once it is set the others exist too.
    if (!DirectoryCodeSDS)
        return;
    if (directoryEditing(DirectoryCodeSDS) || directoryEditing(DirectoryTaskSDS) ||
        directoryEditing(DirectoryNoteSDS)) {
        SaveButton->SetEnabled(true);
        CancelButton->SetEnabled(true);
    }
}

// The main record is saved before its details, so a new entry is stored before rows that refer to
// its key. If that save throws, the details are not posted and stay in edit.
void TCustomDirectoryForm::SaveAllClick(TObject *Sender)
{
    SaveButtonClick(Sender);
    for (TDataSet *detail :
         {static_cast<TDataSet *>(DirectoryCodeSDS), static_cast<TDataSet *>(DirectoryTaskSDS),
          static_cast<TDataSet *>(DirectoryNoteSDS)})
        if (directoryEditing(detail))
            detail->Post();
    UpdateButtonState();
}

// A pending change is posted before the search, because the search replaces the rows. If the post
// throws, the search does not start.
void TCustomDirectoryForm::FindButtonClick(TObject *)
{
    if (directoryEditing(DirectorySDS))
        DirectorySDS->Post();
    GetDirectoryRecord(QStringLiteral("SEARCH"));
}

void TCustomDirectoryForm::LabelButtonClick(TObject *)
{
    PrintRosterLabels(DirectorySDS, QStringLiteral("DirectoryLabelReport"), true, false);
}

void TCustomDirectoryForm::MergeButtonClick(TObject *)
{
    TDirectoryMergeForm merge(this);
    merge.ShowModal();
    // The list is refreshed however the dialog was closed, since its result is not looked at and a
    // merge may have changed the rows shown.
    if (DirectorySDS->Active())
        RefreshDataSet(DirectorySDS);
}

// The check on request. Unlike the one before posting, it asks neither for the mode option nor
// whether the address was changed.
void TCustomDirectoryForm::VerifyAddressClick(TObject *)
{
    if (!m_corrector || !DirectorySDS->Active())
        return;
    if (!m_corrector->Active())
        m_corrector->SetActive(true);
    if (m_corrector->Active())
        m_corrector->VerifyDatasetAddress(DirectorySDS);
}

// Runs each time the menu opens, so the items fit the current row. The person items need an
// address in that row; the list items need only some rows, and EmailEntries returns quietly if
// none of them has an address. The field is read only when there is a row.
void TCustomDirectoryForm::EmailPopupPopup(TObject *)
{
    const bool rows = DirectorySDS->Active() && !DirectorySDS->IsEmpty();
    const bool person =
        rows && !DirectorySDS->FieldByName(SDirectoryEmail)->AsString().trimmed().isEmpty();
    EmailPerson1->SetEnabled(person);
    EmailPersonNote1->SetEnabled(person);
    EmailList1->SetEnabled(rows);
    EmailListNotes1->SetEnabled(rows);
}

// Collects addresses and entry keys, sends one message to all of them, then optionally stores the
// same note for each mailed entry.
void TCustomDirectoryForm::EmailEntries(bool WholeList, bool AddNotes)
{
    if (!DirectorySDS->Active() || DirectorySDS->IsEmpty())
        return;
    QStringList addresses;
    QList<int> entries;
    // Address and key are added together or not at all, so notes go only to entries that were
    // mailed. With three entries of which the second has no address, both lists end up with two
    // items.
    const auto take = [&] {
        const QString address = DirectorySDS->FieldByName(SDirectoryEmail)->AsString().trimmed();
        if (!address.isEmpty()) {
            addresses << address;
            entries << DirectorySDS->FieldByName(SDirectoryKey)->AsInteger();
        }
    };
    if (WholeList) {
        const TWaitCursor wait;
        DirectorySDS->DisableControls();
        // Runs even if the loop throws, so the controls can't stay disabled. Going to the first
        // row before enabling them keeps the grid from showing the last position of the loop. The
        // guard ends with this block, so the grid is live again before any dialog appears.
        const auto enable = qScopeGuard([this] {
            DirectorySDS->First();
            DirectorySDS->EnableControls();
        });
        for (DirectorySDS->First(); !DirectorySDS->Eof(); DirectorySDS->Next())
            take();
    } else {
        take();
    }
    if (addresses.isEmpty())
        return;
    // The mail service is optional; an empty function means none was installed, and the user is
    // told so.
    const auto &send = framework::GetChoiceServices().SendEmail;
    if (!send) {
        ShowMessage(QStringLiteral("Feature not enabled"));
        return;
    }
    // Addresses go as one comma-separated string. The error callback captures nothing, so it does
    // not depend on this window still being open.
    send(addresses.join(QLatin1Char(',')), directoryOptionText("EMailFrom"), FUseBCCMode,
         [](const QString &Address, const QString &Message, const QString &Status,
            const QString &Name) {
             MessageDlg(framework::RosterEmailErrorText(Address, Message, Status, Name), mtError,
                        mbOK);
         });
    if (!AddNotes)
        return;
    // The note is asked for only after sending. Cancelling here skips the notes but does not take
    // back the mail.
    QString note;
    if (!InputQuery(dmsg::SNoteCaption, dmsg::SNoteQuestion, note))
        return;
    // The notes are stored as one unit: the commit is reached only if every insert succeeded, and
    // an exception in between skips it.
    TransactionScope unit(CodeGroupConnection());
    for (int entry : entries)
        addNote(entry, note);
    unit.commit();
    // The notes were inserted by a separate query, so the open notes dataset does not know about
    // them until it is refreshed.
    RefreshDataSet(DirectoryNoteSDS);
}

// Uses the same connection as the transaction in EmailEntries, which is what puts the insert under
// that transaction. The note key comes from the sequence inside the statement, and the text is
// bound as a parameter, so quotes in a note do no harm.
void TCustomDirectoryForm::addNote(int DirectoryTableId, const QString &Note)
{
    TSQLQuery q;
    q.SetSQLConnection(&CodeGroupConnection());
    q.SQL().SetText(QStringLiteral(
        "INSERT INTO DIRECTORY_NOTE (DIRECTORY_NOTE_TABLE_ID, DIRECTORY_TABLE_ID, NOTE_DATE, NOTE) "
        "VALUES (NEXT VALUE FOR DIRECTORY_NOTE_TABLE_ID, :D, :T, :N)"));
    q.ParamByName(QStringLiteral("D")).SetValue(DirectoryTableId);
    q.ParamByName(QStringLiteral("T")).SetValue(Variant(QDateTime::currentDateTime()));
    q.ParamByName(QStringLiteral("N")).SetValue(Note);
    q.ExecSQL();
}

// MergeButtonClick constructs its dialog directly, so it does not need this registration; creating
// either form by its type does.
void InstallDirectoryForms()
{
    RegisterFormType<TDirectoryForm>();
    RegisterFormType<TDirectoryMergeForm>();
}
