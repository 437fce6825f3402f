/*
 * Builds and runs the application's MDI main window, from its menus and tool bars to its start-up
 * and closing sequences. The constructor creates the components, FormCreate wires commands and
 * installs the hooks object, and the first FormShow walks through ordered steps that read the
 * options, the rights and the session and then apply them. ShowFormComplete marks the end of that
 * walk and is what FormActivate waits for before it applies a visual style. Work of other
 * subsystems goes through MainWindowServices, where several default methods do nothing. Closing
 * stores the settings once, however many close calls arrive.
 */
#include "shell/CustMAIN.h"
#include "shell/UsersPasswords.h"

#include "controls/DPIUtil.h"
#include "controls/ImageMap.h"
#include "controls/Images.h"
#include "data/core/zbvLoginSettings.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/GenutilWidgets.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/Ini.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/SearchTerms.h"
#include "framework/csPropertySaver.h"
#include "framework/zbvDBLookupDlg.h"
#include "framework/zbvOptions.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Spin.h"
#include "platform/ui/StdCtrls.h"
#include "shell/AppHooks.h"
#include "shell/Startup.h"
#include "shell/core/DebugMode.h"
#include "shell/core/StartupRules.h"
#include "shell/core/HelpViewerService.h"
#include "shell/tools/YvqMagnifier.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

QString ImportExportPath;

namespace {

TMainWindowServices defaultServices;
// Never null: SetMainWindowServices puts the default object back when it is given null, so callers
// can use MainWindowServices() without a check.
TMainWindowServices *currentServices = &defaultServices;

/// The style the program started with: the style name "Windows" stands for it.
QString &startupStyleName()
{
    // Stays empty until the first main form is constructed. A function-local static is made on
    // first use, so it does not depend on the order in which other globals are initialised.
    static QString name;
    return name;
}

const QString SWindowsStyle = QStringLiteral("Windows");

} // namespace

// ---------------------------------------------------------------------------------------------
// Services of later subsystems: nothing until start-up installs them.

TMainWindowServices::~TMainWindowServices() = default;
void TMainWindowServices::LoadOptionsForm(TForm *) {}
bool TMainWindowServices::OptionsFileChanged(TForm *)
{
    return false;
}
namespace {
TCommunicationsServiceFactory communicationsServiceFactory;
} // namespace

// The factory has to be installed before the first show reaches InitCommunications, because that
// step asks for the service once. An empty factory brings back the null answer of
// CreateCommunicationsService.
void SetCommunicationsServiceFactory(TCommunicationsServiceFactory factory)
{
    communicationsServiceFactory = std::move(factory);
}

QObject *TMainWindowServices::CreateCommunicationsService(const QString &DatabaseName,
                                                          QObject *Owner)
{
    return communicationsServiceFactory ? communicationsServiceFactory(DatabaseName, Owner)
                                        : nullptr;
}
void TMainWindowServices::InitializeSSNHelper(const QString &, const QString &) {}
void TMainWindowServices::SetupHiddenAudit() {}
void TMainWindowServices::SetPrinterDebugButton(bool) {}
void TMainWindowServices::SetPreferredPdfPrinter(const QString &) {}
void TMainWindowServices::HidePrinterDefaultChoice(bool) {}
void TMainWindowServices::CreateBarCodeForm() {}
void TMainWindowServices::ShutdownSetup() {}
// The leading :: reaches the free function of the same name. Without it the method would call
// itself without end.
void TMainWindowServices::CloneRights()
{
    ::CloneRights();
}
namespace {
TMailHeaderTextsHandler mailHeaderTextsHandler;
} // namespace

void SetMailHeaderTextsHandler(TMailHeaderTextsHandler handler)
{
    mailHeaderTextsHandler = std::move(handler);
}

// The texts are dropped when no handler is installed. They are not kept for one that arrives
// later, so a handler must be in place before showServicesAndMenus sends them.
void TMainWindowServices::SetMailHeaderTexts(const QString &Union, const QString &LocalNumber,
                                             const QString &AppAgent, const QString &SenderEmail)
{
    if (mailHeaderTextsHandler)
        mailHeaderTextsHandler(Union, LocalNumber, AppAgent, SenderEmail);
}

TMainWindowServices *MainWindowServices()
{
    return currentServices;
}

// The pointer is kept but not owned: whoever installs a services object must keep it alive until
// another one, or null, has replaced it.
void SetMainWindowServices(TMainWindowServices *services)
{
    currentServices = services ? services : &defaultServices;
}

// ---------------------------------------------------------------------------------------------

TCustomMainForm::TCustomMainForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    // Records the style before ApplyVisualStyle can change it, since the recorded name is the way
    // back when the option says "Windows". A second main form finds the name filled and leaves it
    // alone, even if another style is active by then.
    if (startupStyleName().isEmpty() && QApplication::style())
        startupStyleName() = QApplication::style()->name();
    SetCaption(QStringLiteral("Main Form"));
    SetFormStyle(fsMDIForm);
    SetHelpContext(10000);
    QFont boldFont = font();
    boldFont.setPointSize(9);
    boldFont.setBold(true);
    setFont(boldFont);
    m_paramsList = std::make_unique<TStringList>();

    // buildComponents has to come first, because buildMenus hands MainImageList to the menu at
    // once. The click handlers are less strict: they capture this window and look up their actions
    // and items when they run, so a tool-bar button may refer to a menu item by its field.
    // SetupMenuImages needs MainMenu and therefore comes last.
    buildComponents();
    buildMenus();
    buildToolbars();
    buildStatusBars();
    resize(1276, 773);
    SetClientWidth(1276);
    SetClientHeight(773);
    SetupMenuImages();
}

TCustomMainForm::~TCustomMainForm()
{
    // The hook's lambda captures this window, so a form change reported after destruction would
    // call into a dead object.
    if (Screen->OnActiveFormChange && ShowFormComplete)
        Screen->OnActiveFormChange = {};
}

void TCustomMainForm::buildComponents()
{
    MainActionList = new TActionList(this);
    MainActionList->setObjectName(QStringLiteral("MainActionList"));
    auto editAction = [this](TEditAction::Kind kind, const char *name, const QString &caption) {
        auto *action = new TEditAction(kind, this);
        action->setObjectName(QString::fromLatin1(name));
        action->SetCaption(caption);
        MainActionList->Add(action);
        return action;
    };
    EditCut1 = editAction(TEditAction::Cut, "EditCut1", QStringLiteral("Cu&t"));
    EditCopy1 = editAction(TEditAction::Copy, "EditCopy1", QStringLiteral("&Copy"));
    EditPaste1 = editAction(TEditAction::Paste, "EditPaste1", QStringLiteral("&Paste"));
    EditUndo1 = editAction(TEditAction::Undo, "EditUndo1", QStringLiteral("&Undo"));
    // An empty execute leaves the action without a handler, as with Print1, Next and Lookup. The
    // string in name is converted at once, so it need not outlive the call, while the handler is
    // moved into the action.
    auto plainAction = [this](const char *name, const QString &caption, TNotifyEvent execute) {
        auto *action = new TAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->SetCaption(caption);
        action->OnExecute = std::move(execute);
        MainActionList->Add(action);
        return action;
    };
    Print1 = plainAction("Print1", QStringLiteral("&Print"), {});
    Next = plainAction("Next", QStringLiteral("&Next"), {});
    Previous = plainAction("Previous", QStringLiteral("&Previous"), {});
    First = plainAction("First", QStringLiteral("&First"), {});
    Last = plainAction("Last", QStringLiteral("&Last"), {});
    Tile1 = plainAction("Tile1", QStringLiteral("Tile"), [this](TObject *) { Tile(); });
    Cascade1 = plainAction("Cascade1", QStringLiteral("Cascade"), [this](TObject *) { Cascade(); });
    Arrange1 =
        plainAction("Arrange1", QStringLiteral("Arrange"), [this](TObject *) { ArrangeIcons(); });
    Close1 = plainAction("Close1", QStringLiteral("&Close Form"), [this](TObject *) {
        if (TForm *child = ActiveMDIChild())
            child->Close();
    });
    Lookup = plainAction("Lookup", QStringLiteral("Lookup"), {});

    auto imageList = [this](const char *name, int size) {
        auto *list = new TImageList(this);
        list->setObjectName(QString::fromLatin1(name));
        list->setProperty("Width", size);
        list->setProperty("Height", size);
        return list;
    };
    MainImageList = imageList("MainImageList", 16);
    MainImageList24 = imageList("MainImageList24", 24);
    DisabledImageList24 = imageList("DisabledImageList24", 24);
    MainImageList32 = imageList("MainImageList32", 32);
    DisabledImageList32 = imageList("DisabledImageList32", 32);
    HotImageList32 = imageList("HotImageList32", 32);
    MainImageList64 = imageList("MainImageList64", 64);
    // The window's own lists hold the tool-bar pictures of the shared lists.
    for (TImageList *list :
         {MainImageList, MainImageList24, MainImageList32, HotImageList32, MainImageList64})
        images::FillImageList(list, iltToolbarNormal);
    for (TImageList *list : {DisabledImageList24, DisabledImageList32})
        images::FillImageList(list, iltToolBarDisabled);

    PrintDialog = new TPrintDialog(this);
    PrintDialog->setObjectName(QStringLiteral("PrintDialog"));
    PrintDialog1 = new TPrintDialog(this);
    PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));
    PrintSetupDialog = new TPrinterSetupDialog(this);
    PrintSetupDialog->setObjectName(QStringLiteral("PrintSetupDialog"));
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->SetDefaultExt(QStringLiteral("kzw"));
    OpenDialog1->SetFilter(QStringLiteral("Quick Reports (*.kzw)|*.kzw|All Files (*.*)|*.*"));
    ExportSaveDialog = new TSaveDialog(this);
    ExportSaveDialog->setObjectName(QStringLiteral("ExportSaveDialog"));
    ExportSaveDialog->SetTitle(QStringLiteral("Save export as file"));
    ExportSaveDialog->SetFilter(QStringLiteral("All Files (*.*)|*.*"));
    ExportSaveDialog->SetOptions(ofOverwritePrompt | ofPathMustExist);

    auto saver = [this](const char *name) {
        auto *propertySaver = new TcsPropertySaver(this);
        propertySaver->setObjectName(QString::fromLatin1(name));
        propertySaver->SetAppCompany(QStringLiteral("ZBV"));
        propertySaver->SetAppFamily(QStringLiteral("Tallyhall"));
        propertySaver->SetAppName(QStringLiteral("General"));
        // Both automatic directions start switched off. showServicesAndMenus loads the tool-bar
        // settings itself and then selects storing on close, and saveOnClose skips a saver that
        // has not reached that state. A window closed before that step therefore does not write
        // its half-built menu and tool-bar state over the stored values.
        propertySaver->SetAutoLoad(TcsAutoLoad::alNone);
        propertySaver->SetAutoStore(TcsAutoSave::asNone);
        return propertySaver;
    };
    MainPropertySaver = saver("MainPropertySaver");
    QStringList lastReportItems;
    // Each entry joins an object name and a property, for example "LastReport3.Caption". Five
    // items with six properties make 30 entries, and the divider's visibility is the 31st. The
    // object names are those given in buildMenus, so a rename there has to be repeated here.
    for (int i = 1; i <= 5; ++i) {
        const QString item = QStringLiteral("LastReport%1.").arg(i);
        for (const char *property :
             {"Caption", "GroupIndex", "Hint", "RadioItem", "Tag", "Visible"})
            lastReportItems << item + QString::fromLatin1(property);
    }
    lastReportItems << QStringLiteral("LastReportDivider.Visible");
    MainPropertySaver->SetItems(lastReportItems);
    ToolbarPropertySaver = saver("ToolbarPropertySaver");
    ToolbarPropertySaver->SetItems(
        {QStringLiteral("StandardToolbar.Visible"), QStringLiteral("StandardToolBar1.Visible")});

    auto memberLookup = [this](const char *name, const QString &caption) {
        auto *dialog = new TzbvDBLookupDlg(this);
        dialog->setObjectName(QString::fromLatin1(name));
        dialog->SetCaption(caption);
        dialog->SetDataBaseName(QStringLiteral("Tallyhall32Q"));
        dialog->SetDataField(QStringLiteral("MEMBER_TABLE_ID"));
        dialog->SetSearchFormClassName(QStringLiteral("TzbvMemberSearchForm"));
        // Both member dialogs share these settings and differ in object name and caption alone, so
        // a change to the database, field or search form here affects the plain member search and
        // the new-transaction lookup together.
        dialog->SetDialogType(dtModal);
        return dialog;
    };
    MemberSearchDlg = memberLookup("MemberSearchDlg", QStringLiteral("Member Search"));
    DuesActivity_MemberLookupDlg = memberLookup("DuesActivity_MemberLookupDlg",
                                                QStringLiteral("New Transaction: Choose Member"));
}

// Makes one menu item with this window as its parent object and hangs it under the given menu. An
// empty shortcut or handler is left unset. That matters for the handler: AnswerUnbuiltCommands
// takes an item with neither OnClick nor an action as a command without an answer and shows a
// message when it is chosen.
TMenuItem *TCustomMainForm::addItem(TMenuItem *parent, const QString &name, const QString &caption,
                                    const QKeySequence &shortCut, TNotifyEvent onClick)
{
    auto *item = new TMenuItem(this);
    item->setObjectName(name);
    item->SetCaption(caption);
    if (!shortCut.isEmpty())
        item->SetShortCut(shortCut);
    if (onClick)
        item->OnClick = std::move(onClick);
    parent->Add(item);
    return item;
}

void TCustomMainForm::buildMenus()
{
    MainMenu = new TMainMenu(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->SetImages(MainImageList);
    TMenuItem *root = MainMenu->Items();
    // Hiding an item while the menu is built has a lasting effect: markHiddenItems, called from
    // FormCreate, gives tag 1 to items that are hidden at that moment. An item hidden later does
    // not get the tag from that pass.
    auto hidden = [](TMenuItem *item) {
        item->SetVisible(false);
        return item;
    };
    auto disabled = [](TMenuItem *item) {
        item->SetEnabled(false);
        return item;
    };
    // The handler keeps the pointer and not a copy of the text, so className must be a string
    // literal or something else that lives as long as the menu. The form type is looked up at each
    // click, which lets a form registered after the menu was built still be found.
    auto open = [this](const char *className) {
        return TNotifyEvent(
            [this, className](TObject *) { OpenFormByName(QString::fromLatin1(className)); });
    };

    File1 = addItem(root, QStringLiteral("File1"), QStringLiteral("&File"));
    PrintScreen1 = addItem(File1, QStringLiteral("PrintScreen1"), QStringLiteral("Print Screen"));
    PrintForm1 = addItem(File1, QStringLiteral("PrintForm1"), QStringLiteral("&Print Form"));
    PrintTable1 = addItem(File1, QStringLiteral("PrintTable1"), QStringLiteral("Print &Table"));
    ExportTable1 = addItem(File1, QStringLiteral("ExportTable1"), QStringLiteral("&Export Table"));
    CopyTable1 = addItem(File1, QStringLiteral("CopyTable1"), QStringLiteral("Copy Table"));
    OpenTableasSpreadsheet1 = addItem(File1, QStringLiteral("OpenTableasSpreadsheet1"),
                                      QStringLiteral("Open Table as Spreadsheet"));
    PrintSetup1 = addItem(File1, QStringLiteral("PrintSetup1"), QStringLiteral("Print &Setup"));
    AddUser1 = hidden(addItem(File1, QStringLiteral("AddUser1"), QStringLiteral("Add User...")));
    ChangeFBPassword1 = hidden(
        addItem(File1, QStringLiteral("ChangeFBPassword1"), QStringLiteral("Change Password...")));
    ChangePasswordForUser1 = hidden(addItem(File1, QStringLiteral("ChangePasswordForUser1"),
                                            QStringLiteral("Change Password For User...")));
    ChangeRole1 = addItem(File1, QStringLiteral("ChangeRole1"), QStringLiteral("Change &Role "));
    Exit1 = addItem(File1, QStringLiteral("Exit1"), QStringLiteral("E&xit"),
                    QKeySequence(Qt::ALT | Qt::Key_F4), [this](TObject *s) { Exit1Click(s); });

    Edit1 = addItem(root, QStringLiteral("Edit1"), QStringLiteral("&Edit"));
    Undo1 =
        addItem(Edit1, QStringLiteral("Undo1"), QStringLiteral("&Undo"),
                QKeySequence(Qt::CTRL | Qt::Key_Z), [this](TObject *) { EditUndo1->Execute(); });
    Cut1 = addItem(Edit1, QStringLiteral("Cut1"), QStringLiteral("Cu&t"),
                   QKeySequence(Qt::CTRL | Qt::Key_X), [this](TObject *) { EditCut1->Execute(); });
    Copy1 =
        addItem(Edit1, QStringLiteral("Copy1"), QStringLiteral("&Copy"),
                QKeySequence(Qt::CTRL | Qt::Key_C), [this](TObject *) { EditCopy1->Execute(); });
    Paste1 =
        addItem(Edit1, QStringLiteral("Paste1"), QStringLiteral("&Paste"),
                QKeySequence(Qt::CTRL | Qt::Key_V), [this](TObject *) { EditPaste1->Execute(); });
    SelectColumns1 = disabled(addItem(Edit1, QStringLiteral("SelectColumns1"),
                                      QStringLiteral("Select Columns (Shift+Rt-Click)")));
    AllowMultipleRecordSelection1 = addItem(Edit1, QStringLiteral("AllowMultipleRecordSelection1"),
                                            QStringLiteral("Allow Multiple Record Selection"));

    Reports1 = addItem(root, QStringLiteral("Reports1"), QStringLiteral("&Reports"));
    CustomReports1 =
        addItem(Reports1, QStringLiteral("CustomReports1"), QStringLiteral("&Custom Reports"));
    CustomLabels1 =
        addItem(Reports1, QStringLiteral("CustomLabels1"), QStringLiteral("Custom &Labels"));
    addItem(CustomLabels1, QStringLiteral("LabelPreview1"), QStringLiteral("Pre&view"));
    addItem(CustomLabels1, QStringLiteral("LabelPrint1"), QStringLiteral("&Print"));
    addItem(CustomLabels1, QStringLiteral("LabelEdit1"), QStringLiteral("&Edit"));
    TMenuItem *labelNew =
        addItem(CustomLabels1, QStringLiteral("LabelNew1"), QStringLiteral("&New"));
    TMenuItem *quickLabel = addItem(labelNew, QStringLiteral("QuickReportLabel1"),
                                    QStringLiteral("&Quick Report Label"));
    addItem(quickLabel, QStringLiteral("QuickLabelBlank1"), QStringLiteral("&Blank Report"));
    addItem(quickLabel, QStringLiteral("QuickLabelTemplate1"), QStringLiteral("Use &Template"));
    TMenuItem *advancedLabel = addItem(labelNew, QStringLiteral("AdvancedReportLabel1"),
                                       QStringLiteral("&Advanced Report Label"));
    addItem(advancedLabel, QStringLiteral("AdvancedLabelBlank1"),
            QStringLiteral("&Blank Report..."));
    addItem(advancedLabel, QStringLiteral("AdvancedLabelDataTemplate1"),
            QStringLiteral("Use Data &Template..."));
    disabled(addItem(advancedLabel, QStringLiteral("AdvancedLabelSpecialTemplate1"),
                     QStringLiteral("Use &Special Template...")));
    addItem(labelNew, QStringLiteral("LabelWizard1"), QStringLiteral("Label &Wizard"));
    Queries1 = addItem(Reports1, QStringLiteral("Queries1"), QStringLiteral("&Queries"));
    addItem(Queries1, QStringLiteral("QueryNew1"), QStringLiteral("&New"));
    addItem(Queries1, QStringLiteral("QueryEdit1"), QStringLiteral("&Edit"));
    TaxStatement1 =
        hidden(addItem(Reports1, QStringLiteral("TaxStatement1"), QStringLiteral("Tax Statement")));
    BulkEmail1 =
        hidden(addItem(Reports1, QStringLiteral("BulkEmail1"), QStringLiteral("Bulk Email")));
    BulkText1 = hidden(addItem(Reports1, QStringLiteral("BulkText1"), QStringLiteral("Bulk Text")));
    BulkPushNotifications1 = addItem(Reports1, QStringLiteral("BulkPushNotifications1"),
                                     QStringLiteral("Bulk Push Notifications"));
    LastReportDivider =
        hidden(addItem(Reports1, QStringLiteral("LastReportDivider"), QStringLiteral("-")));
    // Addresses of the member pointers, so that the loop below can fill the fields themselves.
    // Index 0 fills LastReport1 and names it "LastReport1", index 4 fills LastReport5. The items
    // start hidden and without a caption, and showSession reveals those that have one by then.
    TMenuItem **lastReports[] = {&LastReport1, &LastReport2, &LastReport3, &LastReport4,
                                 &LastReport5};
    for (int i = 0; i < 5; ++i)
        *lastReports[i] =
            hidden(addItem(Reports1, QStringLiteral("LastReport%1").arg(i + 1), QString()));
    ClearAdvancedReportCache1 = addItem(Reports1, QStringLiteral("ClearAdvancedReportCache1"),
                                        QStringLiteral("Clear Advanced Report Cache"));
    // The last-report block always ends the menu, whatever later layers insert.
    connect(Reports1->SubMenu(), &QMenu::aboutToShow, this, [this] {
        // Remove followed by Add moves an item to the end. Going through the block in display
        // order therefore leaves the divider first and LastReport5 last, with anything inserted
        // since the last opening above them. Hidden items are moved too, so they are in the right
        // place when they become visible.
        TMenuItem *block[] = {LastReportDivider, LastReport1, LastReport2,
                              LastReport3,       LastReport4, LastReport5};
        for (TMenuItem *item : block) {
            Reports1->Remove(item);
            Reports1->Add(item);
        }
    });

    Records1 = addItem(root, QStringLiteral("Records1"), QStringLiteral("Re&cords"));
    Next1 = addItem(Records1, QStringLiteral("Next1"), QStringLiteral("&Next"));
    Previous1 = addItem(Records1, QStringLiteral("Previous1"), QStringLiteral("&Previous"),
                        QKeySequence(Qt::Key_F11));
    First1 = addItem(Records1, QStringLiteral("First1"), QStringLiteral("&First"));
    Last1 = addItem(Records1, QStringLiteral("Last1"), QStringLiteral("&Last"));
    Insert1 = addItem(Records1, QStringLiteral("Insert1"), QStringLiteral("&Insert"),
                      QKeySequence(Qt::CTRL | Qt::Key_Insert));
    Delete1 = addItem(Records1, QStringLiteral("Delete1"), QStringLiteral("&Delete"),
                      QKeySequence(Qt::CTRL | Qt::Key_Delete));
    Save1 = addItem(Records1, QStringLiteral("Save1"), QStringLiteral("&Save"));
    RefreshTable1 =
        addItem(Records1, QStringLiteral("RefreshTable1"), QStringLiteral("&Refresh Table"));
    Cancelchanges1 = addItem(Records1, QStringLiteral("Cancelchanges1"),
                             QStringLiteral("&Cancel changes"), QKeySequence(Qt::Key_Escape));
    RefreshLookupTables1 = addItem(Records1, QStringLiteral("RefreshLookupTables1"),
                                   QStringLiteral("Refresh Lookup Tables"));
    RefreshForm1 =
        addItem(Records1, QStringLiteral("RefreshForm1"), QStringLiteral("Refresh Form"));

    Tools1 = addItem(root, QStringLiteral("Tools1"), QStringLiteral("&Tools"));
    Security1 = addItem(Tools1, QStringLiteral("Security1"), QStringLiteral("&Security"), {},
                        open("TSecurityForm"));
    LookupTables1 =
        addItem(Tools1, QStringLiteral("LookupTables1"), QStringLiteral("&Lookup Tables"));
    Options1 = addItem(Tools1, QStringLiteral("Options1"), QStringLiteral("&Options"), {},
                       [this](TObject *) {
                           // Looked up at each click, so a form type registered after the menu was
                           // built is found. The options form is shown modally, unlike the forms
                           // opened through OpenFormByName, which go through ShowForm.
                           const TFormType type = FindFormType(QStringLiteral("TMainOptionForm"));
                           if (!type)
                               ShowMessage(custmain::SFeatureNotEnabled);
                           else
                               TFormUtility::ShowFormModally(type);
                       });
    QuickReportDataModel1 = addItem(Tools1, QStringLiteral("QuickReportDataModel1"),
                                    QStringLiteral("Quick Report Data Model"));
    addItem(QuickReportDataModel1, QStringLiteral("RecreateDataModel1"),
            QStringLiteral("Recreate Data Model"));
    addItem(QuickReportDataModel1, QStringLiteral("EditDataModel1"),
            QStringLiteral("Edit Data Model"));
    addItem(QuickReportDataModel1, QStringLiteral("ReloadDefaultDataModel1"),
            QStringLiteral("Reload Default Data Model"));
    ConvertEncryptedSSN = hidden(addItem(Tools1, QStringLiteral("ConvertEncryptedSSN"),
                                         QStringLiteral("Convert to Encrypted SSNS")));
    RefreshDatabasePermissions1 = addItem(Tools1, QStringLiteral("RefreshDatabasePermissions1"),
                                          QStringLiteral("Refresh Database Permissions"), {},
                                          [](TObject *) { MainWindowServices()->CloneRights(); });
    DataSurgery1 = addItem(Tools1, QStringLiteral("DataSurgery1"), QStringLiteral("Data Surgery"));
    MenuDesigner1 =
        addItem(Tools1, QStringLiteral("MenuDesigner1"), QStringLiteral("&Menu Designer"));
    ImportTextFiles1 =
        addItem(Tools1, QStringLiteral("ImportTextFiles1"), QStringLiteral("Import Text Files"));
    DatabaseMaintenance1 = hidden(addItem(Tools1, QStringLiteral("DatabaseMaintenance1"),
                                          QStringLiteral("Database Maintenance")));
    UserDefinedExport1 = addItem(Tools1, QStringLiteral("UserDefinedExport1"),
                                 QStringLiteral("User Defined &Export"));
    TMenuItem *exportFormats =
        addItem(UserDefinedExport1, QStringLiteral("UserExport1"), QStringLiteral("&Export"));
    addItem(exportFormats, QStringLiteral("ExportComma1"), QStringLiteral("&Comma-delimited"));
    addItem(exportFormats, QStringLiteral("ExportTab1"), QStringLiteral("&Tab-Delimited"));
    ExportParadox1 =
        addItem(exportFormats, QStringLiteral("ExportParadox1"), QStringLiteral("&Paradox"));
    ExportdBase1 = addItem(exportFormats, QStringLiteral("ExportdBase1"), QStringLiteral("&dBase"));
    hidden(addItem(exportFormats, QStringLiteral("ExportArchive1"), QStringLiteral("&Archive")));
    addItem(UserDefinedExport1, QStringLiteral("UserExportPreview1"), QStringLiteral("Pre&view"));
    addItem(UserDefinedExport1, QStringLiteral("UserExportPrint1"), QStringLiteral("&Print"));
    addItem(UserDefinedExport1, QStringLiteral("UserExportEdit1"), QStringLiteral("E&dit"));
    addItem(UserDefinedExport1, QStringLiteral("UserExportNew1"), QStringLiteral("&New"));
    addItem(UserDefinedExport1, QStringLiteral("UserExportNewMember1"),
            QStringLiteral("New &Member"));
    FirebirdManager1 =
        addItem(Tools1, QStringLiteral("FirebirdManager1"), QStringLiteral("Firebird Manager"));
    ConnectedUsers1 = hidden(
        addItem(Tools1, QStringLiteral("ConnectedUsers1"), QStringLiteral("Connected Users")));
    AdvancedScreenTools1 = addItem(Tools1, QStringLiteral("AdvancedScreenTools1"),
                                   QStringLiteral("Advanced Screen Tools"));
    addItem(AdvancedScreenTools1, QStringLiteral("MoveToTop1"), QStringLiteral("Move To Top"));
    addItem(AdvancedScreenTools1, QStringLiteral("MoveToBottom1"),
            QStringLiteral("Move To Bottom"));
    addItem(AdvancedScreenTools1, QStringLiteral("MoveToLeft1"), QStringLiteral("Move To Left"));
    addItem(AdvancedScreenTools1, QStringLiteral("MoveToRight1"), QStringLiteral("Move To Right"));
    addItem(AdvancedScreenTools1, QStringLiteral("RestoreSplitters1"),
            QStringLiteral("Restore Splitters"));
    PushNotificationsContactsSync1 =
        addItem(Tools1, QStringLiteral("PushNotificationsContactsSync1"),
                QStringLiteral("Push Notifications Contacts Sync"));
    ApplicationUpdate1 = hidden(addItem(Tools1, QStringLiteral("ApplicationUpdate1"),
                                        QStringLiteral("Application Update")));
    CommitAnyUnsavedData1 =
        hidden(addItem(Tools1, QStringLiteral("CommitAnyUnsavedData1"),
                       QStringLiteral("Commit any Unsaved Data"), {}, [this](TObject *) {
                           // The menu item exists from construction on, but the hooks object is
                           // made in FormCreate. The item starts hidden and is revealed through
                           // the ShowCommitMenuItem callback that FormCreate gives to the hooks.
                           if (FAppHooks)
                               FAppHooks->CommitAnyUnsavedData();
                       }));
    InboundTextMessages1 = addItem(Tools1, QStringLiteral("InboundTextMessages1"),
                                   QStringLiteral("Inbound Text Messages"));

    Window1 = addItem(root, QStringLiteral("Window1"), QStringLiteral("&Window"));
    Tile2 = addItem(Window1, QStringLiteral("Tile2"), QStringLiteral("Tile"), {},
                    [this](TObject *) { Tile(); });
    Cascade2 = addItem(Window1, QStringLiteral("Cascade2"), QStringLiteral("Cascade"), {},
                       [this](TObject *) { Cascade(); });
    Arrange2 = addItem(Window1, QStringLiteral("Arrange2"), QStringLiteral("Arrange"), {},
                       [this](TObject *) { ArrangeIcons(); });
    CloseForm1 = addItem(Window1, QStringLiteral("CloseForm1"), QStringLiteral("&Close Form"),
                         QKeySequence(Qt::CTRL | Qt::Key_F4), [this](TObject *) {
                             if (TForm *child = ActiveMDIChild())
                                 child->Close();
                         });
    CloseAll1 = addItem(Window1, QStringLiteral("CloseAll1"), QStringLiteral("Close &All"), {},
                        [this](TObject *) {
                            // The list is taken once before the loop, so windows that disappear
                            // while closing do not disturb the iteration. It runs from the last
                            // entry to the first, and a window that refuses to close does not stop
                            // the others from being asked.
                            const QList<TForm *> children = MDIChildren();
                            for (auto it = children.rbegin(); it != children.rend(); ++it)
                                (*it)->Close();
                        });
    // The open child windows follow the Window menu's own items.
    connect(Window1->SubMenu(), &QMenu::aboutToShow, this, [this] {
        QMenu *menu = Window1->SubMenu();
        // QMenu::actions returns a list by value, so removing actions inside the loop is allowed.
        // The property marks the separator and the entries added at an earlier opening; the menu's
        // own items lack it and stay. Without this pass each opening would add the windows once
        // more.
        for (QAction *action : menu->actions()) {
            if (action->property("childWindowEntry").toBool()) {
                menu->removeAction(action);
                action->deleteLater();
            }
        }
        const QList<TForm *> children = MDIChildren();
        if (children.isEmpty())
            return;
        // The separator carries the mark as well, or one more separator would remain behind at
        // each opening.
        menu->addSeparator()->setProperty("childWindowEntry", true);
        int number = 1;
        // The number doubles as the keyboard mnemonic: a first window called Members becomes "&1
        // Members". From the tenth window on the mnemonic is just the first digit, so "&10 ..."
        // answers to 1 as the first entry does.
        for (TForm *child : children) {
            QAction *entry =
                menu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(child->Caption()));
            entry->setProperty("childWindowEntry", true);
            entry->setCheckable(true);
            entry->setChecked(child == ActiveMDIChild());
            // An entry stays in the menu until the next opening, while its window may be closed
            // before that. The QPointer turns null when the window is destroyed, and choosing the
            // entry then does nothing.
            QPointer<TForm> target(child);
            connect(entry, &QAction::triggered, this, [target] {
                if (target)
                    target->BringToFront();
            });
        }
    });

    Help1 = addItem(root, QStringLiteral("Help1"), QStringLiteral("&Help"));
    ProgramHelp1 = addItem(Help1, QStringLiteral("ProgramHelp1"), QStringLiteral("Program Help"),
                           {}, [](TObject *) { HTMLHelpViewer().DisplayHelpByContext(10000); });
    SearchforHelpOn1 = hidden(addItem(Help1, QStringLiteral("SearchforHelpOn1"),
                                      QStringLiteral("&Search for Help On...")));
    About1 = addItem(Help1, QStringLiteral("About1"), QStringLiteral("&About..."), {},
                     open("TAboutForm"));
    SystemInformation1 =
        addItem(Help1, QStringLiteral("SystemInformation1"), QStringLiteral("System &Information"),
                {}, open("TSystemInfoForm"));
    addItem(Help1, QStringLiteral("UpdateTallyhall1"), QStringLiteral("Update &Tallyhall"));
    addItem(Help1, QStringLiteral("DatabaseConnectionInfo1"),
            QStringLiteral("Database Connection Info"));
    addItem(Help1, QStringLiteral("VersionHistory1"), QStringLiteral("Version History"));
    addItem(Help1, QStringLiteral("WhatisthisObject1"), QStringLiteral("What is this Object?"));
    addItem(Help1, QStringLiteral("WhatisthisField1"), QStringLiteral("What is this Field?"));
    addItem(Help1, QStringLiteral("ShowSpecialObjects1"), QStringLiteral("Show Special Objects"));
    InstallPDFDriver1 = hidden(
        addItem(Help1, QStringLiteral("InstallPDFDriver1"), QStringLiteral("Install PDF Driver")));
    TMenuItem *screenTools = addItem(Help1, QStringLiteral("ScreenDisplayTools1"),
                                     QStringLiteral("Screen Display Tools"));
    addItem(screenTools, QStringLiteral("UseDefaultHeightandWidthProperties1"),
            QStringLiteral("Use Default Height and Width Properties"));
    ClearFormSettings1 = addItem(screenTools, QStringLiteral("ClearFormSettings1"),
                                 QStringLiteral("Clear Form Settings"));
    addItem(Help1, QStringLiteral("ZWQRemoteAssistance1"), QStringLiteral("ZWQ Remote Assistance"));

    // The commands that also sit on the tool bars carry the same pictures.
    namespace tb = images::toolbar;
    // The item pointers are read into the table at this point, so the block has to follow the
    // creation of the items. An item that is missing from the table keeps no picture index of its
    // own.
    const std::pair<TMenuItem *, int> pictures[] = {
        {PrintForm1, tb::PrintForm},
        {PrintTable1, tb::PrintGrid},
        {PrintSetup1, tb::PrintSetup},
        {Exit1, tb::Exit},
        {Undo1, tb::Undo},
        {Cut1, tb::Cut},
        {Copy1, tb::Copy},
        {Paste1, tb::Paste},
        {CustomReports1, tb::CustomReports},
        {Next1, tb::Next},
        {Previous1, tb::Prior},
        {First1, tb::First},
        {Last1, tb::Last},
        {Options1, tb::Options},
        {Tile2, tb::Tile},
        {Cascade2, tb::Cascade},
        {Arrange2, tb::Arrange},
        {CloseForm1, tb::CloseForm},
        {ProgramHelp1, tb::Help},
    };
    for (const auto &[item, image] : pictures)
        item->SetImageIndex(image);

    SetMenu(MainMenu);
}

void TCustomMainForm::buildToolbars()
{
    auto panel = [this](const char *name, TAlign align) {
        auto *dock = new TPanel(this);
        dock->setObjectName(QString::fromLatin1(name));
        dock->SetBevelOuter(0);
        dock->SetAlign(align);
        return dock;
    };
    TopTBDock = panel("TopTBDock", alTop);
    TopTBDock->SetColor(TColor(16771797));
    ControlBarTop = panel("ControlBarTop", alTop);
    LeftTBDock = panel("LeftTBDock", alLeft);
    ControlBarLeft = panel("ControlBarLeft", alLeft);
    RightTBDock = panel("RightTBDock", alRight);
    BottomTBDock = panel("BottomTBDock", alBottom);
    // The side and bottom docks start with no extent, so they take no room from the client area
    // until something gives them a size. The two top panels are left out because they hold the
    // tool bars made below.
    for (TPanel *dock : {LeftTBDock, ControlBarLeft, RightTBDock, BottomTBDock}) {
        dock->SetWidth(0);
        dock->SetHeight(0);
    }

    auto bar = [](QWidget *parent, QHBoxLayout *layout, const char *name) {
        auto *toolBar = new TToolBar(parent);
        toolBar->setObjectName(QString::fromLatin1(name));
        layout->addWidget(toolBar);
        return toolBar;
    };
    auto *topLayout = new QHBoxLayout(TopTBDock);
    topLayout->setContentsMargins(2, 2, 2, 2);
    auto *controlLayout = new QHBoxLayout(ControlBarTop);
    controlLayout->setContentsMargins(2, 2, 2, 2);
    StandardToolbar = bar(TopTBDock, topLayout, "StandardToolbar");
    // The docking bar's buttons show their caption beside the picture.
    StandardToolbar->SetShowCaptions(true);
    StandardToolbar->SetList(true);
    ZoomToolbar = bar(TopTBDock, topLayout, "ZoomToolbar");
    StandardToolBar1 = bar(ControlBarTop, controlLayout, "StandardToolBar1");
    StandardToolBar1->SetShowCaptions(true);
    ZoomToolBar1 = bar(ControlBarTop, controlLayout, "ZoomToolBar1");
    ZoomToolBar1->SetShowCaptions(true);
    // The stretch takes up the spare width, which keeps the tool bars at the left. cbDebug is
    // added to the top row after the stretch and so ends up at the right edge; adding it earlier
    // would place it beside the zoom bar.
    topLayout->addStretch(1);
    controlLayout->addStretch(1);
    cbDebug = new TCheckBox(TopTBDock);
    cbDebug->setObjectName(QStringLiteral("cbDebug"));
    cbDebug->SetCaption(QStringLiteral("Debug"));
    cbDebug->SetVisible(false);
    cbDebug->OnClick = [this](TObject *Sender) { cbDebugClick(Sender); };
    topLayout->addWidget(cbDebug);

    struct ButtonDef
    {
        const char *name;
        const char *caption;
        const char *hint;
        int image;
        std::function<void()> click;
    };
    namespace tb = images::toolbar;
    // Entries such as PrintFormButton click the menu item, so they run whatever handler the item
    // has at that moment, including one attached after this table was built. The edit buttons
    // execute their action directly. Both forms read the fields at click time, through the
    // captured this.
    const ButtonDef buttons[] = {
        {"ExitButton", "Exit", "Exit|Leave this program", tb::Exit, [this] { Exit1Click(this); }},
        {"PrintFormButton", "Print", "Print|Print a copy of this form", tb::PrintForm,
         [this] { PrintForm1->Click(); }},
        {"PrintGridButton", "Print Grid", "Print Grid|Print a copy of the data in a screen grid",
         tb::PrintGrid, [this] { PrintTable1->Click(); }},
        {"UndoButton", "Undo", "", tb::Undo, [this] { EditUndo1->Execute(); }},
        {"CutButton", "Cut", "", tb::Cut, [this] { EditCut1->Execute(); }},
        {"PasteButton", "Paste", "", tb::Paste, [this] { EditPaste1->Execute(); }},
        {"CopyButton", "Copy", "", tb::Copy, [this] { EditCopy1->Execute(); }},
        {"TileButton", "Tile", "Tile|Tile all open windows", tb::Tile, [this] { Tile(); }},
        {"CascadeButton", "Cascade", "Cascade|Cascade all open windows", tb::Cascade,
         [this] { Cascade(); }},
        {"ArrangeButton", "Arrange", "Arrange|Arrange all icons at bottom", tb::Arrange,
         [this] { ArrangeIcons(); }},
        {"HelpButton", "Help", "Contents|Help Contents", tb::Help,
         [this] { ProgramHelp1->Click(); }},
    };
    for (TToolBar *toolBar : {StandardToolbar, StandardToolBar1}) {
        // Both bars receive the same eleven buttons, and the suffix keeps their object names
        // apart: ExitButton on one, ExitButton1 on the other. FormResize finds three buttons by
        // the names ending in 1, so a change of suffix has to be made there too.
        const QString suffix = toolBar == StandardToolBar1 ? QStringLiteral("1") : QString();
        for (const ButtonDef &def : buttons) {
            auto *button = new TToolButton(toolBar);
            button->setObjectName(QString::fromLatin1(def.name) + suffix);
            button->SetCaption(QString::fromLatin1(def.caption));
            button->SetHint(QString::fromLatin1(def.hint));
            button->SetImageIndex(def.image);
            // The function is copied because the table is local to this method. A handler that
            // captured def by reference would point at dead memory when the first click arrives.
            const std::function<void()> click = def.click;
            button->OnClick = [click](TObject *) { click(); };
        }
    }

    for (TToolBar *toolBar : {ZoomToolbar, ZoomToolBar1}) {
        const QString suffix = toolBar == ZoomToolBar1 ? QStringLiteral("1") : QString();
        auto *spin = new TSpinEdit(toolBar);
        spin->setObjectName(QStringLiteral("ZoomSpin") + suffix);
        spin->SetMinValue(50);
        spin->SetMaxValue(300);
        spin->SetValue(100);
        spin->SetHint(QStringLiteral("Set % of normal text size. "));
        toolBar->addWidget(spin);
        (toolBar == ZoomToolbar ? ZoomSpin : ZoomSpin1) = spin;
        // The object names matter beyond this loop: showLookAndZoom looks up ZoomSaveButton and
        // ZoomSaveButton1 by name to hide them. The buttons get no click handler here.
        const std::tuple<const char *, const char *, int> zoomButtons[] = {
            {"ZoomApplyOneButton", "Apply to One", tb::ZoomApplyOne},
            {"ZoomApplyAllButton", "Apply to All", tb::ZoomApplyAll},
            {"ZoomSaveButton", "Save", tb::ZoomSave}};
        for (const auto &[name, caption, image] : zoomButtons) {
            auto *button = new TToolButton(toolBar);
            button->setObjectName(QString::fromLatin1(name) + suffix);
            button->SetCaption(QString::fromLatin1(caption));
            button->SetImageIndex(image);
        }
    }
}

void TCustomMainForm::buildStatusBars()
{
    StatusBar = new TStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->SetAlign(alBottom);
    // The first panel is the one that the ShowStatusHint callback writes to, so its position has
    // to stay 0. The callback checks the panel count and drops the hint when the bar has none.
    StatusBar->AddPanel(300);
    StatusBar->AddPanel(75);
    StatusBar->AddPanel(50);
    StatusBar->SetVisible(false);
    // The key-state texts of the class library have no portable source; the clock stays.
    fcStatusBar = new TStatusBar(this);
    fcStatusBar->setObjectName(QStringLiteral("fcStatusBar"));
    fcStatusBar->SetAlign(alBottom);
    fcStatusBar->AddPanel(160);
    // The timer is made here but started at the end of FormCreate. The direct call to updateClock
    // below fills the panel at once, so it is not blank until the first tick.
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &TCustomMainForm::updateClock);
    updateClock();
}

void TCustomMainForm::updateClock()
{
    if (fcStatusBar && fcStatusBar->PanelCount() > 0)
        fcStatusBar->Panels(0)->SetText(
            QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}

// ---------------------------------------------------------------------------------------------
// Creation

void TCustomMainForm::SetParams(const QStringList &arguments)
{
    // Replaces the whole list instead of adding to it. To take the place of the process arguments,
    // a caller has to do this before FormCreate, which fills the list from QCoreApplication when
    // it is still empty.
    m_paramsList->Clear();
    for (const QString &argument : arguments)
        m_paramsList->Add(argument);
}

QStringList TCustomMainForm::paramsAsList() const
{
    QStringList list;
    for (int i = 0; i < m_paramsList->Count(); ++i)
        list << m_paramsList->Strings(i);
    return list;
}

void TCustomMainForm::markHiddenItems(TMenuItem *item)
{
    // Walks the whole tree, going into hidden submenus as well. A hidden item receives tag 1 and a
    // visible one keeps the tag it had, so a second call can add marks but does not take any away.
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem *child = item->Items(i);
        if (!child->Visible())
            child->SetTag(1);
        markHiddenItems(child);
    }
}

// The order carries several dependencies. The parameters must be filled before
// RunStartupCreateSteps receives them. The wiring comes before markHiddenItems and
// AnswerUnbuiltCommands, so that both see the menu as the wiring left it. The hooks object must
// exist before the first show, because steps such as showSession call FAppHooks without a null
// check.
void TCustomMainForm::FormCreate()
{
    TScaledForm::FormCreate();
    UseSilentRBPDFPrinting = false;
    // An empty list means that nobody called SetParams. The process arguments are used then, and
    // their first entry is normally the program itself, so code that reads the list has to expect
    // a name ahead of the switches.
    if (m_paramsList->Count() == 0)
        SetParams(QCoreApplication::arguments());
    ShowCanadaLast3SIN = false;
    CountyFipsLookupFailed = false;
    CountyLookupFailed = false;
    // The development switch, the debug log beside the program, the admin-folder check and the
    // version-check refresh; start-up may have run them already.
    RunStartupCreateSteps(paramsAsList());
    wireReportCommands();
    wireFrameCommands();
    InstallYvqMagnifier(this, Window1);
    markHiddenItems(MainMenu->Items());
    AnswerUnbuiltCommands();
    HTMLHelpViewer().SetOnNotShown([](const QUrl &url) { ShowMessage(HelpNotShownMessage(url)); });
    IsFirstTime = true;

    // The hooks object reaches the window through these callbacks. Those that concern services ask
    // MainWindowServices() at each call, so a services object installed after this point is the
    // one that gets used. The others capture this window and must not be called once it is gone.
    TAppHooksHost host;
    host.MainWindow = this;
    host.ShowStatusHint = [this](const QString &hint) {
        if (StatusBar && StatusBar->PanelCount() > 0)
            StatusBar->Panels(0)->SetText(hint);
    };
    host.CloneRights = [] { MainWindowServices()->CloneRights(); };
    host.ShutdownSetup = [] { MainWindowServices()->ShutdownSetup(); };
    host.BeforeAutoShutdown = [this] { BeforeAutoShutdown(); };
    host.SetTopDockColor = [this](const QColor &color) {
        // A plain widget does not paint the Window colour of its palette unless automatic
        // background filling is on, so the colour and the flag have to be set together. Copying
        // the present palette first keeps its other roles.
        QPalette palette = TopTBDock->palette();
        palette.setColor(QPalette::Window, color);
        TopTBDock->setPalette(palette);
        TopTBDock->setAutoFillBackground(true);
    };
    host.ShowCommitMenuItem = [this](bool visible) { CommitAnyUnsavedData1->SetVisible(visible); };
    host.RelayoutMainWindow = [this] {
        if (layout())
            layout()->invalidate();
    };
    host.ShowHelpContext = [](int context) { HTMLHelpViewer().DisplayHelpByContext(context); };
    host.CurrentUserName = [this] { return CurrentUserName(); };
    FAppHooks = new TAppHooks(host, this);
    FAppHooks->Install();

    ApplicationTitle = Application->Title();
    SetCancelFormSizing(true);
    SystemShortDateFormat = QLocale().dateFormat(QLocale::ShortFormat);
    FUseLastReportFeature = true;
    FRememberLastReportItems = true;
    // An existing shared image form is reused. When there is none, one is made before
    // SetupMenuImages runs again, since that method looks for a list in the shared ImageListArray.
    if (!ImagesForm)
        ImagesForm = TForm::Create<TImagesForm>(this);
    // The constructor chose the menu's pictures before the shared lists existed.
    SetupMenuImages();
    m_clockTimer->start();
}

// This getter and the three below pass on timers that belong to the hooks object. Each answers
// null before FormCreate has made that object, so a caller has to check, as completeShow does
// before it stops the inbound-message timer.
QTimer *TCustomMainForm::ShutDownTimer() const
{
    return FAppHooks ? FAppHooks->ShutDownTimer : nullptr;
}

QTimer *TCustomMainForm::OnMessageExceptionTimer() const
{
    return FAppHooks ? FAppHooks->OnMessageExceptionTimer : nullptr;
}

QTimer *TCustomMainForm::MenuTimer() const
{
    return FAppHooks ? FAppHooks->MenuTimer : nullptr;
}

QTimer *TCustomMainForm::InboundSmsTimer() const
{
    return FAppHooks ? FAppHooks->InboundSmsTimer : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Options and the user

TzbvOptions *TCustomMainForm::MainOptions() const
{
    // Null both when there is no global options object and when it is of another class, because
    // qobject_cast passes null through. Callers such as showLoadOptions and showChecks test the
    // result before they use it.
    return qobject_cast<TzbvOptions *>(::MainOptions());
}

// The fallback covers a missing options object and an undeclared option. A declared option that
// holds an empty text returns that empty text and not the fallback, so callers still have to deal
// with empty, as ApplyVisualStyle does for the style name.
QString TCustomMainForm::OptionText(const QString &name, const QString &fallback) const
{
    // An option that this edition does not declare reads as its fallback, silently.
    if (!::MainOptions() || !OptionExists(name))
        return fallback;
    return GlobalOptionByName(name)->AsString();
}

bool TCustomMainForm::OptionOn(const QString &name) const
{
    return OptionTextIsTrue(OptionText(name));
}

int TCustomMainForm::OptionInteger(const QString &name, int fallback) const
{
    bool ok = false;
    // The whole trimmed text has to be a number: " 110 " gives 110, while "110%" or an empty text
    // gives the fallback. A stored 0 is a valid value and is returned as 0.
    const int value = OptionText(name).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

QString TCustomMainForm::CurrentUserName() const
{
    return AppDB ? AppDB->GetCurrentUserID() : QString();
}

bool TCustomMainForm::IsSysdba() const
{
    return CurrentUserName().compare(custmain::SysdbaUser, Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------------------------------------
// Opening forms

void TCustomMainForm::LockClientWindowUpdate()
{
    // Repainting is switched off when Lock answers true and back on when Unlock does, so calls
    // must come in pairs. ClientUpdateLock keeps the pairs complete even when the code between
    // them throws. A window without a client area still counts the lock.
    if (fLockClientWindowUpdate.Lock() && ClientArea())
        ClientArea()->setUpdatesEnabled(false);
}

void TCustomMainForm::UnlockClientWindowUpdate()
{
    if (!fLockClientWindowUpdate.Unlock() || !ClientArea())
        return;
    // Drawing was suppressed while the lock was held, so what changed in between has to be painted
    // now. The viewport is a widget of its own and is asked separately.
    ClientArea()->setUpdatesEnabled(true);
    ClientArea()->update();
    if (ClientArea()->viewport())
        ClientArea()->viewport()->update();
}

// Holds the wait cursor and the frozen client area for as long as the object lives. On the way out
// the destructor body unlocks the area first, and the cursor member is destroyed after it, so the
// hourglass goes last. The form must not be null and has to outlive the lock.
ClientUpdateLock::ClientUpdateLock(TCustomMainForm *form)
    : m_form(form), m_cursor(std::make_unique<TWaitCursor>(crHourGlass))
{
    m_form->LockClientWindowUpdate();
}

ClientUpdateLock::~ClientUpdateLock()
{
    m_form->UnlockClientWindowUpdate();
}

// The two flags change places on the way: this method takes MakeVisibleIfNotAlready before
// ShowAction, while TFormUtility::ShowForm takes them the other way round. Both are bool, so the
// compiler does not notice a mix-up when one of the calls is edited.
TForm *TCustomMainForm::ShowForm(const TFormType &FormType, TWindowState FormState,
                                 bool MakeVisibleIfNotAlready, bool ShowAction)
{
    ClientUpdateLock lock(this);
    return TFormUtility::ShowForm(FormType, FormState, ShowAction, MakeVisibleIfNotAlready);
}

// Opens the form and selects the node whose text and level both match. The form is returned in
// each case where it could be opened: a form without a tree comes back silently, and a tree
// without the node comes back after a message. A result other than null is therefore no proof that
// the record was found.
TForm *TCustomMainForm::ShowTreeForm(const TFormType &FormClass, const QString &KeyValue,
                                     bool OpenDetailForm, int SearchLevel,
                                     const QString &DescriptionValue)
{
    ClientUpdateLock lock(this);
    TForm *form = TFormUtility::ShowForm(FormClass, wsNormal, true);
    auto *tree = form ? form->findChild<TTreeView *>() : nullptr;
    if (!tree)
        return form;
    // Has to equal the node's text character for character. KeyValue "123" with DescriptionValue
    // "Smith" gives 123, a tab, a space and then "(Smith)". An empty description still leaves "
    // ()" after the tab.
    const QString wanted =
        KeyValue + QLatin1Char('\t') + QStringLiteral(" (") + DescriptionValue + QLatin1Char(')');
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        // The cast is unchecked, so it relies on each item of the tree being a TTreeNode.
        auto *node = static_cast<TTreeNode *>(*it);
        if (node->Text() == wanted && node->Level() == SearchLevel) {
            tree->setCurrentItem(node);
            node->SetSelected(true);
            // The node is made current before the event is fired, so that a double-click handler
            // which asks for the current node gets this one. The handler runs exactly as if the
            // user had opened the record.
            if (OpenDetailForm)
                FireEvent(tree, tree->OnDblClick, tree);
            return form;
        }
    }
    ShowMessage(custmain::SRecordNotFound);
    return form;
}

TForm *TCustomMainForm::ShowListChoiceForm(const TFormType &FormClass, const QString &FieldName,
                                           const QString &Value)
{
    // An empty value ends the call before any form is opened, so null here can mean that there was
    // nothing to search for as well as that the form could not be shown.
    if (Value.isEmpty())
        return nullptr;
    ClientUpdateLock lock(this);
    TForm *form = TFormUtility::ShowForm(FormClass, wsNormal, true);
    // The method is found by name at run time, so the form class needs an invokable
    // ShowRecordDetails that takes a QString and a QStringList. If it has none, the call fails
    // without stopping anything and the form stays open. The filter is one text: field "CODE" with
    // value "7" is passed as "CODE=7".
    if (form)
        QMetaObject::invokeMethod(
            form, "ShowRecordDetails", Q_ARG(QString, QStringLiteral("SEARCH")),
            Q_ARG(QStringList, QStringList{FieldName + QLatin1Char('=') + Value}));
    return form;
}

namespace {

/// Marks a menu item triggered through the Escape shortcut: Escape belongs to whatever form is
/// being worked in, so an unbuilt command on that key stays quiet.
class EscapeShortcutMarker : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A QAction receives its shortcut as an event before it emits triggered, so the property
        // is already set when the handler from AnswerUnbuiltCommands reads it. Returning false
        // lets the event carry on; returning true would swallow the shortcut, and a working Escape
        // command would stop too.
        if (event->type() == QEvent::Shortcut &&
            static_cast<QShortcutEvent *>(event)->key() == QKeySequence(Qt::Key_Escape))
            watched->setProperty("triggeredByEscape", true);
        return false;
    }
};

} // namespace

// Gives menu commands that have no handler a message to show when they are chosen. It may be
// called repeatedly: FormCreate runs it once and FormShow again, so items added in between are
// covered. The marker object is found again by its name and the answersUnbuilt property keeps an
// item from being connected twice, which would show the message twice.
void TCustomMainForm::AnswerUnbuiltCommands()
{
    // Found by name: the marker class has no meta-object of its own for findChild to match.
    QObject *escapeMarker =
        findChild<QObject *>(QStringLiteral("escapeShortcutMarker"), Qt::FindDirectChildrenOnly);
    if (!escapeMarker) {
        escapeMarker = new EscapeShortcutMarker(this);
        escapeMarker->setObjectName(QStringLiteral("escapeShortcutMarker"));
    }
    // A std::function is needed because a plain lambda has no name by which it could call itself.
    // Capturing it by reference is fine here, since it is used during this call and not stored.
    const std::function<void(TMenuItem *)> wire = [&wire, escapeMarker, this](TMenuItem *parent) {
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem *item = parent->Items(i);
            // An item with children opens a submenu and is not a command, so the walk goes into it
            // and leaves the item itself without a connection.
            if (item->Count() > 0) {
                wire(item);
                continue;
            }
            if (item->Caption() == QLatin1String("-") || item->property("answersUnbuilt").toBool())
                continue;
            item->setProperty("answersUnbuilt", true);
            item->installEventFilter(escapeMarker);
            // Asked when chosen, so a handler that a later layer gives the item keeps it quiet.
            connect(item, &QAction::triggered, this, [item] {
                // The mark is cleared as it is read, so it applies to one triggering. A later
                // mouse click on the same item then shows the message as usual.
                if (item->property("triggeredByEscape").toBool()) {
                    item->setProperty("triggeredByEscape", false);
                    return;
                }
                // A linked action counts as an answer even when that action has no handler of its
                // own, so such an item stays quiet.
                if (!item->OnClick && !item->Action())
                    ShowMessage(custmain::SFeatureNotEnabled);
            });
        }
    };
    wire(MainMenu->Items());
}

void TCustomMainForm::OpenFormByName(const QString &className)
{
    const TFormType type = FindFormType(className);
    if (!type) {
        ShowMessage(custmain::SFeatureNotEnabled);
        return;
    }
    // The type is passed alone, so the form state and both visibility flags come from the defaults
    // in the declaration of ShowForm.
    ShowForm(type);
}

// ---------------------------------------------------------------------------------------------
// The command guard and toolbar binding

bool TCustomMainForm::ItemIsAvailable(TMenuItem *item) const
{
    // Beyond the item itself, its direct parent is checked and no ancestor above that. The root of
    // the menu is left out of the parent check because it is a container that the user does not
    // see. A null item and a main window that is not visible both count as unavailable.
    if (!item || !isVisible() || !item->Visible() || !item->Enabled())
        return false;
    TMenuItem *parent = item->Parent();
    if (parent && parent != MainMenu->Items() && (!parent->Visible() || !parent->Enabled()))
        return false;
    return true;
}

// Sets the flag and answers what it was before. False means that the caller has just claimed it
// and has to clear it again; true means that another command is running, and the caller must leave
// the flag alone.
bool TCustomMainForm::InToolButtonClick()
{
    const bool running = InTBButtonClick;
    InTBButtonClick = true;
    return running;
}

void TCustomMainForm::ReEnableToolButton(QObject *Sender)
{
    if (auto *button = qobject_cast<QAbstractButton *>(Sender))
        button->setEnabled(true);
}

void TCustomMainForm::RunGuardedCommand(TMenuItem *item, const std::function<void()> &command)
{
    // Availability is tested first on purpose. With the two tests swapped, an unavailable item
    // would claim the flag and return without clearing it, and later commands would be refused.
    if (!ItemIsAvailable(item) || InToolButtonClick())
        return;
    // Made after the claim has succeeded, so a refused nested call does not clear the flag of the
    // command still running. The guard also acts when the command throws.
    const th::ScopeGuard clear([this] { SetToolbuttonFlagFalse(); });
    command();
}

void TCustomMainForm::SetUpTBButton(TToolButton *Button, TMenuItem *item, TMenuItem *TopItem)
{
    if (!Button || !item)
        return;
    // The button and the item can be destroyed independently of each other. The handlers therefore
    // hold QPointers, which turn null, and do nothing once one side has gone.
    QPointer<TMenuItem> boundItem(item);
    Button->OnClick = [boundItem](TObject *) {
        if (boundItem)
            boundItem->Click();
    };
    if (item->Action())
        Button->SetAction(item->Action());
    Button->SetHint(item->Hint());
    Button->setProperty("HelpContext", item->HelpContext());
    QPointer<TToolButton> button(Button);
    // Without a TopItem the item stands in for its own top, so the rule below is given the same
    // enabled and visible state twice and depends on the item alone.
    QPointer<TMenuItem> top(TopItem ? TopItem : item);
    auto apply = [button, boundItem, top] {
        if (!button || !boundItem || !top)
            return;
        // The state is worked out afresh from the item, its top item and the button's tag each
        // time. A direct SetVisible or SetEnabled on a bound button therefore lasts until the next
        // change of either item.
        const custmain::ButtonState state =
            custmain::BoundButtonState(boundItem->Enabled(), top->Enabled(), boundItem->Visible(),
                                       top->Visible(), button->Tag());
        button->SetEnabled(state.enabled);
        button->SetVisible(state.visible);
    };
    // Applied once now, because the changed signal reports later changes and not the present
    // state. Button is the context of the connections, so they end when it is destroyed.
    apply();
    // The button keeps following its item, as role rights change the items later.
    connect(item, &QAction::changed, Button, apply);
    // Skipped when both are the same item, since each change would then be applied twice.
    if (TopItem && TopItem != item)
        connect(TopItem, &QAction::changed, Button, apply);
}

void TCustomMainForm::SetUpLegacyButton(TToolButton *Button, TMenuItem *item, TMenuItem *TopItem)
{
    SetUpTBButton(Button, item, TopItem);
}

void TCustomMainForm::ResizeToolbar(TToolBar *Sender)
{
    if (!Sender)
        return;
    // Adds up the preferred widths of the visible buttons: 40 and 60 pixels give 100 plus the
    // scaled margin. Hidden buttons count nothing and the result is a fixed width, so the method
    // has to run again after buttons are shown or hidden.
    int width = 0;
    for (int i = 0; i < Sender->ButtonCount(); ++i) {
        TToolButton *button = Sender->Buttons(i);
        if (button && button->Visible())
            width += button->sizeHint().width();
    }
    Sender->setFixedWidth(width + ScaleInteger(5));
}

// ---------------------------------------------------------------------------------------------
// Virtual operations of this layer

void TCustomMainForm::GetUnionInits(QString &Result)
{
    Result = QStringLiteral("XXXX");
}

bool TCustomMainForm::rightsRowExists(const QString &subObject) const
{
    // The answer errs towards no right: a missing connection and a failing query both return
    // false. The role and user names are turned to upper case before the lookup, so the spelling
    // used at login does not matter.
    if (!AppDB || !AppDB->Connected())
        return false;
    try {
        return Genutil::RecordExists(
            custmain::RightsRowSQL,
            {{QStringLiteral("ROLE_NAME"), AppDB->GetCurrentRole().toUpper()},
             {QStringLiteral("USER_NAME"), CurrentUserName().toUpper()},
             {QStringLiteral("OBJECT_NAME"), QStringLiteral("OPTION")},
             {QStringLiteral("SUBOBJECT_NAME"), subObject}});
    } catch (const Exception &) {
        return false;
    }
}

bool TCustomMainForm::GetFullSSNAuthorized()
{
    // The lookup is handed over as a function and not as a result, so the rule can decide from the
    // flags without a database query where they are enough. EncryptedSSN and cbDebug are read as
    // they stand, which is why showDebugAndRights sets both before it calls this.
    custmain::RightsInput input;
    input.encryptedSSN = EncryptedSSN;
    input.isSysdba = IsSysdba();
    input.executedAtZBV = ExecutedAtZBV;
    input.debugChecked = cbDebug->Checked();
    input.isAdminRole = AppDB && AppDB->IsAdminRole();
    return custmain::FullSSNAuthorized(input,
                                       [this] { return rightsRowExists(custmain::FullSSNRight); });
}

bool TCustomMainForm::GetUserDocumentDeleteAuthorized()
{
    // The encrypted-ID flag is not filled in here and keeps its default, unlike in
    // GetFullSSNAuthorized. The document right is decided from the user, the role, the debug box
    // and the rights row.
    custmain::RightsInput input;
    input.isSysdba = IsSysdba();
    input.executedAtZBV = ExecutedAtZBV;
    input.debugChecked = cbDebug->Checked();
    input.isAdminRole = AppDB && AppDB->IsAdminRole();
    return custmain::DocumentDeleteAuthorized(
        input, [this] { return rightsRowExists(custmain::DocumentDeleteRight); });
}

// The leading :: picks the free function; without it the method would call itself without end.
void TCustomMainForm::LogDebugMessage(const QString &MessageString, bool OverrideDebug)
{
    ::LogDebugMessage(MessageString, OverrideDebug);
}

// The right is kept in two places, the field of this window and the program-wide value behind
// SetMainWindowFullSSNAuthorized. Both have to change together, or code that reads one would
// disagree with code that reads the other.
void TCustomMainForm::SetFullSSNAuthorized(bool Value)
{
    fFullSSNAuhtorized = Value;
    SetMainWindowFullSSNAuthorized(Value);
}

void TCustomMainForm::cbDebugClick(TObject *)
{
    m_debugMode = cbDebug->Checked();
    if (!ApplyDebugMode(m_debugMode))
        ShowMessage(debugmode_messages::SConfigurationError);
    // The debug box is one of the inputs to the right, so a click can change it and it is worked
    // out again. This happens whether or not the debug mode could be applied.
    fFullSSNAuhtorized = GetFullSSNAuthorized();
    SetMainWindowFullSSNAuthorized(fFullSSNAuhtorized);
}

void TCustomMainForm::GetDebugDir(QString &Result)
{
    Result = custmain::WithTrailingSeparator(OptionText(QStringLiteral("AddedReportDirectory")));
}

void TCustomMainForm::GetDefaultZBVDirectoryPath(QString &Result)
{
    Result.clear();
}

void TCustomMainForm::SizeMainOptionForm()
{
    if (!MainOptionForm)
        return;
    const QRect fitted =
        custmain::FitOptionForm(QRect(MainOptionForm->Left(), MainOptionForm->Top(),
                                      MainOptionForm->Width(), MainOptionForm->Height()),
                                size(), QSize(ClientWidth(), ClientHeight()));
    MainOptionForm->SetBounds(fitted.left(), fitted.top(), fitted.width(), fitted.height());
}

void TCustomMainForm::SetOverrideDirectoryOptionEvent()
{
    if (!ExecutedAtZBV)
        return;
    // The options' folder override: see OverrideDirectoryOptionEvent.
    setProperty("DirectoryOverrideInstalled", true);
}

void TCustomMainForm::OverrideDirectoryOptionEvent(QObject *, QString &Value)
{
    Value = custmain::OverrideDirectoryValue(Value, DefaultZBVDirectoryPath,
                                             custmain::ClientSiteFolder);
}

void TCustomMainForm::SetToolbarImages(TToolBar *ToolBar)
{
    if (!ToolBar)
        return;
    const int dpi = PixelsPerInch() > 0 ? PixelsPerInch() : Screen->PixelsPerInch();
    // Two functions share this name. The one in custmain gives a size in pixels, and 0 or less
    // means that the bar is left as it is. The global one, used further down, supplies the second
    // index of ImageListArray.
    const int size = custmain::ToolbarImageSize(ImageMode, dpi);
    if (size <= 0)
        return;
    // Mode 0 takes one of the window's own lists, the 64-pixel one for size 64 and the 32-pixel
    // one for any other size. Other modes take the shared list for this resolution. If that list
    // does not exist yet, the bar keeps its pictures and just the icon size changes.
    TImageList *images = nullptr;
    if (ImageMode == 0)
        images = size == 64 ? MainImageList64 : MainImageList32;
    else
        images = ImageListArray[iltToolbarNormal][::ToolbarImageSize(dpi)];
    if (images)
        ToolBar->SetImages(images);
    ToolBar->setIconSize(QSize(size, size));
    // Mode 1 uses StandardToolBar1, the bar whose window buttons FormResize shows or hides
    // according to the width, so that decision is made again here.
    if (ImageMode == 1)
        FormResize();
}

void TCustomMainForm::SetupMenuImages()
{
    // The menu follows the resolution of the screen, while the tool bars prefer that of the
    // window. A shared list replaces the present one when the array already holds it for this
    // resolution; until then the menu keeps MainImageList, which buildMenus gave it.
    const int dpi = Screen->PixelsPerInch();
    const bool customStyle =
        QApplication::style() && QApplication::style()->name() != startupStyleName();
    if (!custmain::MenuKeepsImages(customStyle, dpi))
        MainMenu->SetImages(nullptr);
    else if (MainMenu->Images() && ImageListArray[iltToolbarNormal][GetImageSize(dpi)])
        SetMenuImageList(dpi, MainMenu);
}

void TCustomMainForm::LoadMainFormSettings()
{
    try {
        const custmain::MainFormSettings settings = custmain::ReadMainFormSettings(
            [](const QString &name, const QString &fallback) {
                return GetGenericRegistryKey(name, fallback);
            },
            int(WindowState()));
        // The stored index may name a monitor that is no longer connected, so it is checked
        // against the present count and ignored when out of range. The move comes before the
        // window state is set, so that a maximised window fills the stored monitor and not the one
        // it happened to start on.
        if (settings.monitorIndex && *settings.monitorIndex >= 0 &&
            *settings.monitorIndex < Screen->MonitorCount())
            MoveFormToMonitor(this, *settings.monitorIndex);
        // A stored number outside the three window states is pulled to the nearest one: -1 becomes
        // 0 and 5 becomes 2. The cast would otherwise produce a value that the enumeration does
        // not have.
        SetWindowState(TWindowState(qBound(0, settings.windowState, 2)));
        if (settings.windowState != wsMaximized) {
            // Width and height are stored independently and either may be missing. Each is applied
            // with the other side's present value, so a lone stored width leaves the height
            // untouched.
            if (settings.width)
                resize(*settings.width, height());
            if (settings.height)
                resize(width(), *settings.height);
        }
    } catch (const Exception &) {
        // Settings that cannot be read leave the window as placed.
    }
}

void TCustomMainForm::SaveMainFormSettings()
{
    try {
        for (const auto &[name, value] : custmain::MainFormSettingsValues(
                 Screen->MonitorFromWindow(this).MonitorNum, int(WindowState()), width(), height()))
            SaveGenericRegistryKey(name, value);
    } catch (const Exception &) {
        // Nothing to tell the user when the window's placement cannot be stored.
    }
}

bool TCustomMainForm::OKToEditLookups(bool)
{
    // Both the Tools menu and its lookup entry have to be usable, since role rights may switch off
    // either. The bool argument has no influence on the answer.
    return Tools1->Visible() && Tools1->Enabled() && LookupTables1->Visible() &&
           LookupTables1->Enabled();
}

void TCustomMainForm::SetTitle()
{
    ApplicationMsgName = ApplyMainWindowTitle(this, ApplicationTitle, paramsAsList());
}

void TCustomMainForm::GetDocumentDirectory(QString &Result)
{
    Result = OptionText(QStringLiteral("DocumentStorageDirectory"));
}

bool TCustomMainForm::BarCodeScanningEnabled()
{
    return OptionOn(QStringLiteral("BarCodeEnabled"));
}

void TCustomMainForm::ResizeToolbars()
{
    if (ImageMode == 1)
        ResizeToolbar(StandardToolBar1);
}

void TCustomMainForm::InitCommunications()
{
    // The first show makes the service before it hands the main connection to AppDB.
    TzbvDatabase *database = AppDB ? AppDB.data() : DataModuleDatabase();
    // This window is passed as the owner. The database name is empty when there is no connection
    // object at all, and the result is null when no factory is installed, so users of
    // FCommunicationsService have to check it.
    FCommunicationsService = MainWindowServices()->CreateCommunicationsService(
        database ? database->DatabaseName() : QString(), this);
}

void TCustomMainForm::InitSqlParsing()
{
    // The parsing service is a plain object made where it is used (data/core); the frame only
    // records that the program wants it.
    FSqlParsingService = nullptr;
}

void TCustomMainForm::SetToolBarVisibility()
{
    // Mode 0 shows the first bar and mode 1 the second together with the panel that holds it. For
    // any other mode both bars are hidden.
    StandardToolbar->SetVisible(ImageMode == 0);
    StandardToolBar1->SetVisible(ImageMode == 1);
    ControlBarTop->SetVisible(ImageMode == 1);
}

void TCustomMainForm::SetAllToolbarImages()
{
    SetToolbarImages(ImageMode == 1 ? StandardToolBar1 : StandardToolbar);
}

void TCustomMainForm::TriggerStyleSetup()
{
    // Opens the check in FormActivate and then runs it at once; a style is still applied just when
    // InitialSetStyleIsNeeded is set. The flag also marks the first show as done, so a FormShow
    // that comes after this call aborts.
    ShowFormComplete = true;
    FormActivate();
}

QList<TMenuItem *> TCustomMainForm::TopLevelItems() const
{
    QList<TMenuItem *> items;
    for (int i = 0; i < MainMenu->Items()->Count(); ++i)
        items << MainMenu->Items()->Items(i);
    return items;
}

// ---------------------------------------------------------------------------------------------
// Window events

void TCustomMainForm::FormActivate()
{
    TScaledForm::FormActivate();
    // Both conditions are needed: InitialStyleCheck asks for the style, and the show has to be
    // complete. The request is cleared before the style is applied, so an activation caused by the
    // style change itself does not start it again.
    if (InitialSetStyleIsNeeded && ShowFormComplete) {
        InitialSetStyleIsNeeded = false;
        ApplyVisualStyle(OptionText(QStringLiteral("VisualStyleName"), SWindowsStyle));
    }
}

void TCustomMainForm::ApplyVisualStyle(const QString &StyleName)
{
    // An empty option and "Windows" both lead back to the style the program started with, while a
    // name such as "Fusion" stands for itself.
    const QString name =
        StyleName.isEmpty() || StyleName == SWindowsStyle ? startupStyleName() : StyleName;
    // A name that the style factory does not offer, perhaps from an option saved on another
    // platform, leaves the present style in force. The check after it avoids setting the style
    // already in use, since QApplication::setStyle makes all widgets take up the style anew.
    if (!QStyleFactory::keys().contains(name, Qt::CaseInsensitive))
        return;
    if (QApplication::style() &&
        QApplication::style()->name().compare(name, Qt::CaseInsensitive) == 0)
        return;
    QApplication::setStyle(name);
}

void TCustomMainForm::resizeEvent(QResizeEvent *event)
{
    TScaledForm::resizeEvent(event);
    FormResize();
}

void TCustomMainForm::FormResize()
{
    // A resize event can arrive before buildToolbars has made the bar.
    if (!StandardToolBar1)
        return;
    // The monitor and the window both have to be wider than 1024 pixels, so a width of exactly
    // 1024 counts as narrow. A 1276-pixel window on a 1920-pixel monitor shows the three window
    // buttons; at 1000 pixels they are hidden. The names end in 1, so StandardToolbar's buttons
    // are not affected.
    const bool wide = Monitor().Width() > 1024 && width() > 1024;
    for (const char *name : {"CascadeButton1", "ArrangeButton1", "TileButton1"}) {
        if (auto *button = StandardToolBar1->findChild<TToolButton *>(QString::fromLatin1(name)))
            button->SetVisible(wide);
    }
}

void TCustomMainForm::activeFormChanged()
{
    TForm *active = Screen->ActiveForm();
    // Message boxes are recognised by class name. They lose their border icons, are centred over
    // the main window and skip the zoom handling, which is meant for the other forms.
    if (active && ClassNameOf(active->metaObject()) == QStringLiteral("TMessageForm")) {
        active->SetBorderIcons(TBorderIcons());
        active->move(custmain::CentreOnMainWindow(frameGeometry(), active->frameSize()));
        return;
    }
    if (TheScreenDummy)
        TheScreenDummy->ZoomActiveFormChange(this);
}

void TCustomMainForm::Exit1Click(TObject *)
{
    // The flag is up while Close runs, which is when closeEvent reads it. It is lowered afterwards
    // because the close may have been refused, and a later close through the title bar still has
    // to store the window's placement.
    m_closingThroughExit = true;
    Close();
    m_closingThroughExit = false;
}

void TCustomMainForm::closeEvent(QCloseEvent *event)
{
    // Only the system close (title-bar button, Alt+F4 through the window manager) keeps the
    // window's monitor, state and size; File, Exit leaves the stored values alone.
    if (!m_closingThroughExit)
        SaveMainFormSettings();
    TScaledForm::closeEvent(event);
}

void TCustomMainForm::FormClose(TCloseAction &Action)
{
    TScaledForm::FormClose(Action);
    // Set after the base class has had its say, so the window is freed whatever action the base
    // chose.
    Action = caFree;
    saveOnClose();
}

void TCustomMainForm::saveOnClose()
{
    // The work below runs once. The flag goes up before the work and not after it, so a second
    // close request that arrives while the saving is still under way, or after part of it failed,
    // does not start over.
    if (m_closeSaved)
        return;
    m_closeSaved = true;
    if (INIForm) {
        TStringList &openList = INIForm->FormOpenList();
        // The form count and the length of the list can differ, so the loop stops at the smaller
        // of the two. Each entry is set to "False", which records that no form is open any more
        // before INIForm is told to finish.
        const int count = qMin(INIForm->FormCount(), openList.Count());
        for (int i = 0; i < count; ++i)
            openList.SetStrings(i, QStringLiteral("False"));
        // A failure is shown to the user and the method goes on, so that the steps below still
        // store what they can. The savers are treated one by one for the same reason.
        try {
            INIForm->FormDestroy();
        } catch (const Exception &E) {
            Application->ShowException(E);
        }
    }
    m_paramsList->Clear();
    if (FormUtility)
        FormUtility->SaveMainFormSizeandPos(this);
    for (TcsPropertySaver *saver : {MainPropertySaver, ToolbarPropertySaver}) {
        // Storing is switched on by showServicesAndMenus, so a window that closes during an
        // earlier step leaves the stored report items and tool-bar settings as they were.
        if (saver->AutoStore() != TcsAutoSave::asOnClose)
            continue;
        try {
            saver->Store();
        } catch (const Exception &E) {
            Application->ShowException(E);
        }
    }
    // The style and image mode are written from the options and not from what the window displays,
    // so a choice made in the options during this session is stored even if it has not been
    // applied yet.
    SaveGenericRegistryKey(custmain::SavedStyleNameValue,
                           OptionText(QStringLiteral("VisualStyleName"), SWindowsStyle));
    SaveGenericRegistryKey(custmain::SavedImageModeValue,
                           QString::number(OptionInteger(QStringLiteral("ImageMode"), 0)));
}

// ---------------------------------------------------------------------------------------------
// The first show

void TCustomMainForm::ShowStep(const QString &name)
{
    // Called ahead of each step's work, so after a failure the last entry names the step that was
    // running.
    m_showStepLog << name;
    StartupTraceMark(QStringLiteral("main window show: ") + name);
}

void TCustomMainForm::FormShow()
{
    // Once only: a later show (a re-created window) stops here.
    if (ShowFormComplete || OptionStyleReset)
        throw EAbort();
    AnswerUnbuiltCommands();
    ShowStep(QStringLiteral("scaled form show"));
    TScaledForm::FormShow();
    // The order of these groups is part of the design. Options come first because the rest read
    // them. The debug box is settled before showServicesAndMenus and showChecks look at it, and
    // DPIMode is decided in showLookAndZoom before showPlacement scales the options form with it.
    // completeShow comes last, since it declares the show finished.
    showLoadOptions();
    showCommunicationsCommands();
    showDebugAndRights();
    showOfficeSettings();
    showSession();
    showLookAndZoom();
    showServicesAndMenus();
    showChecks();
    showPlacement();
    completeShow();
}

void TCustomMainForm::showLoadOptions()
{
    ShowStep(QStringLiteral("default folder"));
    GetDefaultZBVDirectoryPath(DefaultZBVDirectoryPath);

    ShowStep(QStringLiteral("options form"));
    // When no options form is registered, MainOptionForm is not set here. Later users, such as
    // showPlacement and SizeMainOptionForm, test it for null for that reason.
    if (const TFormType optionFormType = FindFormType(QStringLiteral("TMainOptionForm"))) {
        MainOptionForm = TFormUtility::CreateOrReadForm(optionFormType);
        MainWindowServices()->LoadOptionsForm(MainOptionForm);
    }

    ShowStep(QStringLiteral("directory override"));
    SetOverrideDirectoryOptionEvent();
    InitializeLocalOptionVariables();

    ShowStep(QStringLiteral("options file"));
    if (MainOptionForm && MainWindowServices()->OptionsFileChanged(MainOptionForm) && MainOptions())
        MainOptions()->RefreshOptionsData();
}

void TCustomMainForm::showCommunicationsCommands()
{
    ShowStep(QStringLiteral("communications"));
    // These three options are compared with the exact text "True", which is stricter than asking
    // OptionOn. The text and e-mail items were built hidden and are only ever revealed here.
    if (OptionText(QStringLiteral("UseCommunicationsService")) == QStringLiteral("True")) {
        InitCommunications();
        BulkText1->SetVisible(true);
    }
    if (OptionText(QStringLiteral("UseCommunicationsServiceForEmail")) == QStringLiteral("True"))
        BulkEmail1->SetVisible(true);
    const bool push =
        OptionText(QStringLiteral("UseCommunicationsServiceForPush")) == QStringLiteral("True");
    // Unlike the two items above, the push items were built visible, so they need an explicit
    // value in both cases.
    BulkPushNotifications1->SetVisible(push);
    PushNotificationsContactsSync1->SetVisible(push);
}

void TCustomMainForm::showDebugAndRights()
{
    ShowStep(QStringLiteral("show maximised flag"));
    // Clears one bit of the application's tag and leaves the others, which may carry flags of
    // their own.
    Application->SetTag(Application->Tag() & ~AllFormsMaximizedTagBit);

    ShowStep(QStringLiteral("sql parsing"));
    InitSqlParsing();

    ShowStep(QStringLiteral("debug mode"));
    m_debugMode = DecideDebugMode(paramsAsList(), OptionOn(QStringLiteral("DebugMode")));
    ApplyDebugMode(m_debugMode);

    ShowStep(QStringLiteral("debug check box"));
    // The box has to be settled before the rights below, because both authorisation methods read
    // cbDebug->Checked().
    const custmain::DebugBoxState box =
        custmain::DebugCheckBoxState(ExecutedAtZBV, IsSysdba(), m_debugMode);
    cbDebug->SetVisible(box.visible);
    cbDebug->SetChecked(box.checked);
    ClearFormSettings1->SetVisible(IsSysdba());

    ShowStep(QStringLiteral("rights"));
    // Read ahead of GetFullSSNAuthorized, which takes the field as input, and published to the
    // rest of the program straight after.
    EncryptedSSN = OptionOn(QStringLiteral("EncryptedSSN"));
    SetMainWindowEncryptedSSN(EncryptedSSN);
    UseCountyLookupFromZip = OptionOn(QStringLiteral("UseCountyLookupFromZip"));
    fFullSSNAuhtorized = GetFullSSNAuthorized();
    SetMainWindowFullSSNAuthorized(fFullSSNAuhtorized);
    fUserDocumentDeleteAuthorized = GetUserDocumentDeleteAuthorized();

    ShowStep(QStringLiteral("printer debug"));
    MainWindowServices()->SetPrinterDebugButton(m_debugMode);
}

void TCustomMainForm::showOfficeSettings()
{
    ShowStep(QStringLiteral("two-digit years"));
    SetTwoDigitYearOptions();

    ShowStep(QStringLiteral("database version"));
    // Invariant text ("1.48"); a comma written under a decimal-comma locale reads the same.
    CurrentDBVersion =
        OptionText(QStringLiteral("DBVersion")).trimmed().replace(u',', u'.').toDouble();
    LocalNumber = OptionText(QStringLiteral("LocalNumber"));

    ShowStep(QStringLiteral("pdf printer"));
    if (OptionOn(QStringLiteral("UseMicrosoftPrintToPDF")))
        MainWindowServices()->SetPreferredPdfPrinter(QStringLiteral("Microsoft Print To PDF"));

    ShowStep(QStringLiteral("report folders"));
    // A folder that cannot be used is reported, and the show goes on. An error in one of these
    // calls skips the ones after it, so the import and export path is left as it was when moving
    // the debug log fails.
    try {
        RefreshReportDirectoryOptions();
        QString debugDir;
        GetDebugDir(debugDir);
        MoveDebugLogToDebugDir(
            DebugDirFor(debugDir, QFileInfo(Environment().programFile()).absolutePath()),
            CurrentUserName());
        UpdateImportExportPath();
    } catch (const Exception &E) {
        MessageDlg(E.Message(), mtError, TMsgDlgButtons(mbOK));
    }

    ShowStep(QStringLiteral("union initials"));
    // Has to precede the government-ID step, which passes UnionInits on. Without an override the
    // initials are "XXXX".
    GetUnionInits(UnionInits);

    ShowStep(QStringLiteral("government-ID service"));
    // The service is prepared when IDs are encrypted or FormStackEnabled is on. In other cases the
    // local number is not even looked up.
    if (EncryptedSSN || OptionOn(QStringLiteral("FormStackEnabled"))) {
        QString localNumber;
        GetLocalNumberForVudoriVID(localNumber);
        MainWindowServices()->InitializeSSNHelper(UnionInits, localNumber);
    }
}

void TCustomMainForm::showSession()
{
    ShowStep(QStringLiteral("cursor"));
    Screen->SetCursor(crDefault);

    ShowStep(QStringLiteral("staff info"));
    // The main connection of the central data module answers for the whole program from here on.
    if (TzbvDatabase *main = DataModuleDatabase())
        AppDB = main;
    QString staffResult;
    // Comes after AppDB has received the main connection, since the current user's name and the
    // staff queries both go through it. The result text is not used here; the call matters for the
    // staff fields it fills.
    GetStaffInfo(CurrentUserName(), staffResult);

    ShowStep(QStringLiteral("auto-shutdown"));
    FAppHooks->SetupShutdownMonitor();

    ShowStep(QStringLiteral("bar-code form"));
    if (BarCodeScanningEnabled())
        MainWindowServices()->CreateBarCodeForm();

    ShowStep(QStringLiteral("splash"));
    if (SplashForm) {
        delete SplashForm.data();
        SplashForm = nullptr;
    }

    ShowStep(QStringLiteral("last reports"));
    // Both flags are set in FormCreate. While they are on, an item with a caption is revealed and
    // one without stays as it is. If either is off, captions are wiped as well, so no report name
    // from an earlier session remains behind.
    for (TMenuItem *item : {LastReport1, LastReport2, LastReport3, LastReport4, LastReport5}) {
        if (FUseLastReportFeature && FRememberLastReportItems) {
            if (!item->Caption().isEmpty())
                item->SetVisible(true);
        } else {
            item->SetCaption(QString());
            item->SetVisible(false);
        }
    }
}

void TCustomMainForm::showLookAndZoom()
{
    ShowStep(QStringLiteral("image mode"));
    // ImageMode is an 8-bit field, so the value is limited before the cast. An option of 256 would
    // otherwise wrap round to 0 and select a different mode; here it becomes 255, and -1 becomes
    // 0.
    ImageMode = quint8(qBound(0, OptionInteger(QStringLiteral("ImageMode"), 0), 255));
    SetAllToolbarImages();

    ShowStep(QStringLiteral("zoom"));
    AdditionalZoomPercent = OptionInteger(QStringLiteral("ZoomPercent"), 100);
    const custmain::ZoomResolution zoom = custmain::ResolveZoom(
        OptionInteger(QStringLiteral("ZoomMode"), 0), AdditionalZoomPercent,
        OptionOn(QStringLiteral("ZoomOverride")), OptionOn(QStringLiteral("ZoomSetByUser")));
    DPIMode = TzbvDPIMode(zoom.dpiMode);
    // A rejected zoom is also taken out of the option, where that exists, and the spin box returns
    // to 100. Otherwise the same setting would be read and rejected again at the next start.
    if (zoom.resetToDefault) {
        if (OptionExists(QStringLiteral("ZoomMode")))
            GlobalOptionByName(QStringLiteral("ZoomMode"))->SetAsInteger(0);
        ZoomSpin->SetValue(100);
    }

    ShowStep(QStringLiteral("scaling"));
    // The extra scaling is done before the tool bars are sized, because ResizeToolbars measures
    // the buttons as they are then.
    if (DPIMode == dmAdditional)
        ScaleFormAdditional(this);

    ShowStep(QStringLiteral("toolbars"));
    SetToolBarVisibility();
    ResizeToolbars();
    // Both zoom bars are hidden here whatever the zoom settings say. The save buttons are hidden
    // separately, so they stay out of sight if a bar is shown later.
    ZoomToolbar->SetVisible(false);
    ZoomToolBar1->SetVisible(false);
    for (const char *name : {"ZoomSaveButton", "ZoomSaveButton1"}) {
        if (auto *save = findChild<TToolButton *>(QString::fromLatin1(name)))
            save->SetVisible(false);
    }
}

void TCustomMainForm::showServicesAndMenus()
{
    ShowStep(QStringLiteral("hidden audit"));
    MainWindowServices()->SetupHiddenAudit();

    ShowStep(QStringLiteral("help registration"));
    RegisterHelpSystem(short(OptionInteger(QStringLiteral("HelpType"), 0)),
                       OptionText(QStringLiteral("HelpFilename")),
                       OptionText(QStringLiteral("HelpVersion")),
                       OptionText(QStringLiteral("HelpWebServer")));

    ShowStep(QStringLiteral("active-form hook"));
    // From here until the destructor this window hears of each change of the active form. The
    // lambda holds a bare this, which is why the destructor clears it.
    Screen->OnActiveFormChange = [this](TObject *) { activeFormChanged(); };

    ShowStep(QStringLiteral("property savers"));
    try {
        ToolbarPropertySaver->Load();
    } catch (const Exception &) {
        // Toolbar positions that cannot be read keep the designed ones.
    }
    // Turned on after the load, whether it succeeded or not. From this point saveOnClose stores
    // both savers, so what the window shows at the end of the session is what gets kept.
    MainPropertySaver->SetAutoStore(TcsAutoSave::asOnClose);
    ToolbarPropertySaver->SetAutoStore(TcsAutoSave::asOnClose);
    if (cbDebug->Visible())
        cbDebug->setMinimumWidth(ScaleInteger(60));

    ShowStep(QStringLiteral("user management"));
    userManagementItems();

    ShowStep(QStringLiteral("export formats"));
    ExportParadox1->SetVisible(false);
    ExportdBase1->SetVisible(false);

    ShowStep(QStringLiteral("mail header"));
    MainWindowServices()->SetMailHeaderTexts(OptionText(QStringLiteral("Line1Info")),
                                             OptionText(QStringLiteral("LocalNumber")),
                                             QFileInfo(Environment().programFile()).fileName(),
                                             OptionText(QStringLiteral("Sender_Email")));

    ShowStep(QStringLiteral("nightly backup"));
    CheckZBVNightly();

    ShowStep(QStringLiteral("encrypted-ID item"));
    ConvertEncryptedSSN->SetVisible(IsSysdba());
}

void TCustomMainForm::showChecks()
{
    ShowStep(QStringLiteral("folder validation"));
    // The list is emptied before and after. The first call keeps leftovers of an earlier
    // validation out of this one, and the second leaves nothing for the next. A failure produces a
    // warning and does not stop the show.
    if (TzbvOptions *options = MainOptions()) {
        options->ClearValidationList();
        AddOptionsToValidationList();
        if (!options->PerformValidations())
            MessageDlg(custmain::FolderValidationWarning(options->GetValidationMessage(),
                                                         options->OptionsMenuName),
                       mtWarning, TMsgDlgButtons(mbOK));
        options->ClearValidationList();
    }

    ShowStep(QStringLiteral("printer default choice"));
    MainWindowServices()->HidePrinterDefaultChoice(
        OptionOn(QStringLiteral("HideDefaultPrinterOptionOnPrintSetup")));

    ShowStep(QStringLiteral("transaction check"));
    // Needs the debug box and the option together. The flag is copied to the hooks object before
    // the timer is started, so the first tick already finds it set.
    TrackDatabaseTransactionState =
        cbDebug->Checked() && OptionOn(QStringLiteral("TrackDatabaseTransactionState"));
    FAppHooks->TrackDatabaseTransactionState = TrackDatabaseTransactionState;
    if (TrackDatabaseTransactionState)
        FAppHooks->InitializeTransactionCheckTimer();

    // The administrator's password is never written to a table every user can read; switching
    // to the administrator asks for it at that moment instead.
}

void TCustomMainForm::showPlacement()
{
    ShowStep(QStringLiteral("placement"));
    if (FormUtility) {
        // SaveMainSize chooses between the saved one-monitor placement and a maximised window on
        // the primary monitor. The mode has to be set first, because the next call places the
        // window according to it.
        FormUtility->SetMainFormMode(OptionOn(QStringLiteral("SaveMainSize"))
                                         ? mfmSavedOneMonitor
                                         : mfmPrimaryMonitorMaximized);
        FormUtility->SetMainFormSizeAndPos(this);
    }

    ShowStep(QStringLiteral("options form fit"));
    // Scaling comes before fitting: SizeMainOptionForm starts from the form's present size, so the
    // other order would fit a size that is about to change.
    if (DPIMode == dmAdditional && MainOptionForm)
        ScaleFormAdditional(MainOptionForm);
    SizeMainOptionForm();

    ShowStep(QStringLiteral("logo"));
    if (findChild<QObject *>(QStringLiteral("LogoImage")) && FormUtility &&
        FormUtility->MainFormMode() == mfmSavedOneMonitor)
        FormResize();
}

void TCustomMainForm::completeShow()
{
    ShowStep(QStringLiteral("show complete"));
    // Lets FormActivate apply a style and makes any later FormShow abort. InitialStyleCheck below
    // merely decides whether a style is wanted; the change itself waits for an activation.
    ShowFormComplete = true;
    InitialStyleCheck();
    // Runs after showPlacement, so a stored monitor, state or size has the last word over the
    // placement made there.
    LoadMainFormSettings();

    ShowStep(QStringLiteral("inbound messages"));
    InboundTextMessages1->SetVisible(OptionOn(QStringLiteral("ShowMemberSmsTabInboundTimer")));
    if (InboundTextMessages1->Visible())
        FAppHooks->StartInboundSmsPoll();
    else if (InboundSmsTimer())
        InboundSmsTimer()->stop();
}

void TCustomMainForm::userManagementItems()
{
    const bool connected = AppDB && AppDB->Connected();
    // AppDB is tested first, so a session without a connection gets none of the user-management
    // items, whatever the options say.
    const bool changePassword =
        connected && custmain::ChangePasswordVisible(
                         OptionOn(QStringLiteral("AllowFBUserManagement")),
                         OptionOn(QStringLiteral("USE_NT_AUTHENTICATION")), 300, false);
    ChangeFBPassword1->SetVisible(changePassword);
    bool technicalAdmin = false;
    if (connected) {
        try {
            // Looks for a grant of RDB$ADMIN, Firebird's built-in administrator role, to the user
            // named in the login settings, which need not be the person logged in. System tables
            // hold ordinary names in upper case, hence toUpper. A query that fails counts as no
            // grant.
            technicalAdmin = Genutil::RecordExists(
                QStringLiteral(
                    "select RDB$USER from RDB$USER_PRIVILEGES where RDB$USER = :TECH_USER "
                    "and RDB$RELATION_NAME = 'RDB$ADMIN'"),
                {{QStringLiteral("TECH_USER"), TLoginSettings::Load().CheckUser.toUpper()}});
        } catch (const Exception &) {
            technicalAdmin = false;
        }
    }
    // The order of the tests protects the last one: technicalAdmin can be true only when the
    // connection test above succeeded, so AppDB is not null by the time IsAdminRole is called.
    const bool addUser = technicalAdmin && changePassword && AppDB->IsAdminRole();
    AddUser1->SetVisible(addUser);
    ChangePasswordForUser1->SetVisible(addUser);
}

// The answers are left in StaffCode, StaffName and StaffOfficeCode. Result is cleared and stays
// empty, so callers have to read the fields. They are cleared first as well, which keeps the data
// of a previous user from surviving a failed lookup.
void TCustomMainForm::GetStaffInfo(const QString &UserName, QString &Result)
{
    Result.clear();
    StaffCode.clear();
    StaffName.clear();
    StaffOfficeCode.clear();
    if (AppDB && AppDB->Connected()) {
        const Genutil::TSQLParamValues params{{QStringLiteral("USER_NAME"), UserName.toUpper()}};
        try {
            StaffCode = Genutil::GetThisGenericSQLReturnValue(
                QStringLiteral("Select Staff_Code from Staff where Upper(UserName) = :USER_NAME"),
                params, Genutil::MainDatabaseName);
            StaffName = Genutil::GetThisGenericSQLReturnValue(
                QStringLiteral("Select Staff_Name from Staff where Upper(UserName) = :USER_NAME"),
                params, Genutil::MainDatabaseName);
            // The column is looked for before it is queried, because a database without
            // OFFICE_CODE would raise an error. The code and name are read earlier, so they are
            // kept even if this part fails.
            if (Genutil::IBFieldExists(QStringLiteral("STAFF"), QStringLiteral("OFFICE_CODE")))
                StaffOfficeCode = Genutil::GetThisGenericSQLReturnValue(
                    QStringLiteral(
                        "Select Office_Code from Staff where Upper(UserName) = :USER_NAME"),
                    params, Genutil::MainDatabaseName);
        } catch (const Exception &) {
            // A staff table that cannot be read leaves the user's own name below.
        }
    }
    // A user without a staff row still gets usable values: for the login CLERK1 both the code and
    // the name become CLERK1. The office code has no such substitute and stays empty.
    if (StaffCode.isEmpty())
        StaffCode = UserName;
    if (StaffName.isEmpty())
        StaffName = UserName;
}

void TCustomMainForm::RefreshReportDirectoryOptions()
{
    auto folder = [this](const char *name) {
        return custmain::WithTrailingSeparator(OptionText(QString::fromLatin1(name)));
    };
    // The paths are copies taken at this moment, so a change of the options needs another call to
    // reach them. They end in a separator, which lets a file name be appended directly.
    StandardReportPath = folder("STANDARDREPORTDIRECTORY");
    CustomReportPath = folder("CUSTOMREPORTDIRECTORY");
    AddedReportPath = folder("ADDEDREPORTDIRECTORY");
    QueryFilePath = folder("QUERYDIRECTORY");
    ReportTemplatePath = folder("ReportDataTemplateDirectory");
    LabelReportPath = folder("LabelDirectory");
}

void TCustomMainForm::UpdateImportExportPath()
{
    // The root of drive c: is the answer when the option is not declared at all. A declared but
    // empty option is treated differently below: it becomes the current folder.
    if (!::MainOptions() || !OptionExists(QStringLiteral("ImportExportDirectory"))) {
        ImportExportPath = QStringLiteral("c:\\");
        return;
    }
    ImportExportPath = OptionText(QStringLiteral("ImportExportDirectory"));
    // Either kind of slash at the end is accepted as it stands, so "C:/Data/" does not get a
    // second separator. "C:/Data" has one added, and an empty text is replaced by "." first.
    if (!ImportExportPath.endsWith(QLatin1Char('/')) &&
        !ImportExportPath.endsWith(QLatin1Char('\\')))
        ImportExportPath = custmain::WithTrailingSeparator(
            ImportExportPath.isEmpty() ? QStringLiteral(".") : ImportExportPath);
}

std::optional<QString> NightlyBackupWarningFromDatabase(TDateTime now)
{
    try {
        // The table is looked up in the system catalogue first, since a select from a missing
        // table would raise an error. No value comes back when the table is absent, when a read
        // fails or when the rule finds nothing to warn about, and the caller cannot tell these
        // cases apart.
        if (!Genutil::RecordExists(
                QStringLiteral("select * from rdb$relations where rdb$relation_name = :NAME"),
                {{QStringLiteral("NAME"), QStringLiteral("ZBV_NIGHTLY")}}))
            return std::nullopt;
        const TDateTime good = custmain::NightlyBackupTime(Genutil::GetThisGenericSQLReturnValue(
            QStringLiteral("select last_good_backup from ZBV_NIGHTLY")));
        const TDateTime fail = custmain::NightlyBackupTime(Genutil::GetThisGenericSQLReturnValue(
            QStringLiteral("select last_fail_backup from ZBV_NIGHTLY")));
        return custmain::NightlyBackupWarning(good, fail, now);
    } catch (const Exception &) {
        // The backup record is advisory; a failing read skips the warning.
        return std::nullopt;
    }
}

void TCustomMainForm::CheckZBVNightly()
{
    // The option is tested before the connection, and both before any query, so an office that
    // does not use the check pays nothing for it at start-up.
    if (!OptionOn(QStringLiteral("CheckZBVNightly")) || !AppDB || !AppDB->Connected())
        return;
    if (const auto warning = NightlyBackupWarningFromDatabase(Now()))
        ShowMessage(*warning);
}

void TCustomMainForm::InitialStyleCheck()
{
    const QString current = QApplication::style() ? QApplication::style()->name() : QString();
    // The comparison ignores case and uses the recorded start-up name. When the style has not been
    // changed the rule is given "Windows" in place of the real name, because that is how the
    // option spells the start-up style. The result goes into a flag that FormActivate acts on.
    const bool customStyle = current.compare(startupStyleName(), Qt::CaseInsensitive) != 0;
    InitialSetStyleIsNeeded =
        custmain::InitialStyleNeeded(true, customStyle, customStyle ? current : SWindowsStyle,
                                     OptionText(QStringLiteral("VisualStyleName"), SWindowsStyle));
}

void TCustomMainForm::SetTwoDigitYearOptions()
{
    const auto settings = custmain::TwoDigitYearRule(
        OptionInteger(QStringLiteral("TwoDigitYearMode"), 1),
        OptionInteger(QStringLiteral("TwoDigitYearWindow"), 90), QDate::currentDate().year());
    // Without a settings result the application's two year properties are left untouched, so
    // earlier values, if there are any, remain in force.
    if (!settings)
        return;
    Application->setProperty("DefaultEpochYear", settings->epochYear);
    Application->setProperty("TwoDigitYearCenturyWindow", settings->centuryWindow);
}
