// The main window on real (offscreen) widgets: its menus against the form definition, nested
// ShowForm calls and the redraw lock, the command guard around a modal dialog, toolbar buttons
// bound to menu items, the window's placement and what closing saves, and the first show's steps
// in their order. With TH_SCREENSHOT_DIR set, a picture of the shown window is saved there.

#include "framework/Formutil.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/Ini.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvFileLogger.h"
#include "framework/zbvOptions.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustMAIN.h"
#include "shell/FrameCommands.h"
#include "shell/core/MainWindowRules.h"
#include "shell/core/DebugMode.h"
#include "shell/core/HelpViewerService.h"
#include "shell/tests/MainWindowTestSupport.h"
#include "shell/zbvHtmlHelpViewer.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QShortcutEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

/// The generic frame alone, as the program's layers build on it.
class TFrameMainForm : public TCustomMainForm
{
    Q_OBJECT
public:
    explicit TFrameMainForm(QWidget *AOwner = nullptr) : TCustomMainForm(AOwner)
    {
        setObjectName(QStringLiteral("MainForm"));
    }
};

namespace {
/// The frame under test.
QPointer<TFrameMainForm> FrameWindow;
/// What the inner form saw of the redraw lock while it was being made.
int innerLockCount = -1;
// Both records start at values the test does not expect, -1 and true instead of 2 and false, so an
// inner form that was never created cannot pass.
bool innerUpdatesEnabled = true;
} // namespace

// Samples the redraw lock from FormCreate, because that is the moment when both ShowForm calls are
// still running; after they return the lock has been released again.
class TInnerChildForm : public TForm
{
    Q_OBJECT
public:
    explicit TInnerChildForm(QWidget *AOwner = nullptr) : TForm(AOwner)
    {
        SetFormStyle(fsMDIChild);
    }

protected:
    void FormCreate() override
    {
        innerLockCount = FrameWindow->LockClientWindowUpdateCount();
        innerUpdatesEnabled = FrameWindow->ClientArea()->updatesEnabled();
    }
};

/// Opens the inner form through the main window while it is itself being opened.
class TOuterChildForm : public TForm
{
    Q_OBJECT
public:
    explicit TOuterChildForm(QWidget *AOwner = nullptr) : TForm(AOwner)
    {
        SetFormStyle(fsMDIChild);
    }

protected:
    void FormCreate() override { FrameWindow->ShowForm(FormTypeOf<TInnerChildForm>()); }
};

// Each test runs in its own settings directory, environment and option set, built by init() and
// taken down by cleanup(). The scripted prompts and the program directory last for the whole run.
// A test makes its form through makeMainForm() and calls Show() itself when it needs the start-up
// steps.
class MainWindowFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuMatchesFormDefinition();
    void nestedShowFormUnlocksOnce();
    void guardBlocksSecondCommandDuringModalDialog();
    void boundButtonMirrorsItemAndTagOneStaysHidden();
    void placementDefaultsWithoutStoredSettings();
    void closeSaves_data();
    void closeSaves();
    void firstShowStepsInOrder();
    void debugOverrideKeepsDebugOff();
    void debugCheckBoxSwitchesDebugMode();
    void everyCommandOpensSomethingOrSaysSo();
    void helpWithoutBookOrBrowserSaysSo_data();
    void helpWithoutBookOrBrowserSaysSo();
    void desktopOpenerAnswersWhetherAnythingOpened_data();
    void desktopOpenerAnswersWhetherAnythingOpened();
    void taxStatementRunsTheDivisionSummary();
    void screenshot();

private:
    TFrameMainForm *makeMainForm(const QStringList &arguments = {QStringLiteral("tallyhall")});
    void setOption(const QString &name, const QString &value);

    QTemporaryDir m_programDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettableEnvironment> m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
    std::unique_ptr<TzbvOptions> m_options;
    ScriptedPromptService m_prompts;
};

void MainWindowFrameTest::initTestCase()
{
    RegisterFormType<TFrameMainForm>();
    RegisterFormType<TInnerChildForm>();
    RegisterFormType<TOuterChildForm>();
    // Questions and messages go to the script for the whole run, so no test waits for a person to
    // answer.
    SetPromptService(&m_prompts);
}

void MainWindowFrameTest::init()
{
    // A fresh directory per test means that nothing saved by one test, such as the window size
    // from closeSaves, is found by another.
    m_dir = std::make_unique<QTemporaryDir>();
    m_environment = std::make_unique<SettableEnvironment>();
    // The debug log stays beside the program for the whole run, so the program folder does too.
    m_environment->setProgramFile(m_programDir.filePath(QStringLiteral("tallyhall")));
    m_environment->unsetVariable(QStringLiteral("ZBVLIBROOT250"));
    m_scope = std::make_unique<EnvironmentScope>(*m_environment);
    mainwindowtest::setUp(m_dir->path(), m_options);
    // Offscreen there is no window manager to maximise against; keep the saved placement mode.
    setOption(QStringLiteral("SaveMainSize"), QStringLiteral("True"));
    m_prompts.clear();
}

void MainWindowFrameTest::cleanup()
{
    // FrameWindow is a QPointer and reads as null once the form has been destroyed, for example
    // after a close, so the form is not deleted twice.
    if (FrameWindow)
        delete FrameWindow.data();
    mainwindowtest::closeOpenForms();
    // This makes every test also check for prompts it did not announce. A test that provokes a
    // message must script it with expectMessage() or clear the record before it ends.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    mainwindowtest::tearDown(m_options);
    // The steps of init() are undone in reverse: the scope goes before the environment it refers
    // to, and the registry lets go of the directory before that is deleted.
    m_scope.reset();
    m_environment.reset();
    TRegistry::SetStorageDirectory(QString());
    m_dir.reset();
}

void MainWindowFrameTest::setOption(const QString &name, const QString &value)
{
    // The name must be that of an option that exists, so mainwindowtest::setUp() has to have run
    // first.
    GlobalOptionByName(name)->SetAsString(value);
}

TFrameMainForm *MainWindowFrameTest::makeMainForm(const QStringList &arguments)
{
    auto *form = new TFrameMainForm();
    // The arguments, with the program name as the first, must be in place before DoCreate() so
    // that the creation code can already read them.
    form->SetParams(arguments);
    form->DoCreate();
    FrameWindow = form;
    Application->SetMainForm(form);
    return form;
}

namespace {
// One menu item as the test compares it. The path joins object names from the top menu down, such
// as Reports1/CustomLabels1/LabelNew1. The last two fields default to true, so the table spells
// out only the exceptions: none, true, false stands for no shortcut, shown, disabled.
struct MenuRow
{
    QString path;
    QString caption;
    QKeySequence shortCut;
    bool visible = true;
    bool enabled = true;
};

// Appends each item before its children, depth first, so the rows come out in the order in which
// the menu reads from top to bottom. The expected table relies on this order:
// Reports1/CustomLabels1 is followed by its own LabelPreview1 and not by Reports1/Queries1.
void collect(TMenuItem *item, const QString &prefix, QList<MenuRow> &rows)
{
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem *child = item->Items(i);
        const QString path =
            prefix.isEmpty() ? child->objectName() : prefix + '/' + child->objectName();
        rows.append(
            {path, child->Caption(), child->ShortCut(), child->Visible(), child->Enabled()});
        collect(child, path, rows);
    }
}
} // namespace

void MainWindowFrameTest::menuMatchesFormDefinition()
{
    TFrameMainForm *form = makeMainForm();
    const QKeySequence none;
    const bool hidden = false;
    // Rows are matched by index, so a new menu item needs its row at the same place, parent first.
    // Captions are compared in full, including ampersands and the trailing blank in the
    // ChangeRole1 row.
    const QList<MenuRow> expected = {
        {"File1", "&File", none},
        {"File1/PrintScreen1", "Print Screen", none},
        {"File1/PrintForm1", "&Print Form", none},
        {"File1/PrintTable1", "Print &Table", none},
        {"File1/ExportTable1", "&Export Table", none},
        {"File1/CopyTable1", "Copy Table", none},
        {"File1/OpenTableasSpreadsheet1", "Open Table as Spreadsheet", none},
        {"File1/PrintSetup1", "Print &Setup", none},
        {"File1/AddUser1", "Add User...", none, hidden},
        {"File1/ChangeFBPassword1", "Change Password...", none, hidden},
        {"File1/ChangePasswordForUser1", "Change Password For User...", none, hidden},
        {"File1/ChangeRole1", "Change &Role ", none},
        {"File1/Exit1", "E&xit", QKeySequence(Qt::ALT | Qt::Key_F4)},
        {"Edit1", "&Edit", none},
        {"Edit1/Undo1", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"Edit1/Cut1", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"Edit1/Copy1", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"Edit1/Paste1", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"Edit1/SelectColumns1", "Select Columns (Shift+Rt-Click)", none, true, false},
        {"Edit1/AllowMultipleRecordSelection1", "Allow Multiple Record Selection", none},
        {"Reports1", "&Reports", none},
        {"Reports1/CustomReports1", "&Custom Reports", none},
        {"Reports1/CustomLabels1", "Custom &Labels", none},
        {"Reports1/CustomLabels1/LabelPreview1", "Pre&view", none},
        {"Reports1/CustomLabels1/LabelPrint1", "&Print", none},
        {"Reports1/CustomLabels1/LabelEdit1", "&Edit", none},
        {"Reports1/CustomLabels1/LabelNew1", "&New", none},
        {"Reports1/CustomLabels1/LabelNew1/QuickReportLabel1", "&Quick Report Label", none},
        {"Reports1/CustomLabels1/LabelNew1/QuickReportLabel1/QuickLabelBlank1", "&Blank Report",
         none},
        {"Reports1/CustomLabels1/LabelNew1/QuickReportLabel1/QuickLabelTemplate1", "Use &Template",
         none},
        {"Reports1/CustomLabels1/LabelNew1/AdvancedReportLabel1", "&Advanced Report Label", none},
        {"Reports1/CustomLabels1/LabelNew1/AdvancedReportLabel1/AdvancedLabelBlank1",
         "&Blank Report...", none},
        {"Reports1/CustomLabels1/LabelNew1/AdvancedReportLabel1/AdvancedLabelDataTemplate1",
         "Use Data &Template...", none},
        {"Reports1/CustomLabels1/LabelNew1/AdvancedReportLabel1/AdvancedLabelSpecialTemplate1",
         "Use &Special Template...", none, true, false},
        {"Reports1/CustomLabels1/LabelNew1/LabelWizard1", "Label &Wizard", none},
        {"Reports1/Queries1", "&Queries", none},
        {"Reports1/Queries1/QueryNew1", "&New", none},
        {"Reports1/Queries1/QueryEdit1", "&Edit", none},
        {"Reports1/TaxStatement1", "Tax Statement", none, hidden},
        {"Reports1/BulkEmail1", "Bulk Email", none, hidden},
        {"Reports1/BulkText1", "Bulk Text", none, hidden},
        {"Reports1/BulkPushNotifications1", "Bulk Push Notifications", none},
        {"Reports1/LastReportDivider", "-", none, hidden},
        {"Reports1/LastReport1", "", none, hidden},
        {"Reports1/LastReport2", "", none, hidden},
        {"Reports1/LastReport3", "", none, hidden},
        {"Reports1/LastReport4", "", none, hidden},
        {"Reports1/LastReport5", "", none, hidden},
        {"Reports1/ClearAdvancedReportCache1", "Clear Advanced Report Cache", none},
        {"Records1", "Re&cords", none},
        {"Records1/Next1", "&Next", none},
        {"Records1/Previous1", "&Previous", QKeySequence(Qt::Key_F11)},
        {"Records1/First1", "&First", none},
        {"Records1/Last1", "&Last", none},
        {"Records1/Insert1", "&Insert", QKeySequence(Qt::CTRL | Qt::Key_Insert)},
        {"Records1/Delete1", "&Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {"Records1/Save1", "&Save", none},
        {"Records1/RefreshTable1", "&Refresh Table", none},
        {"Records1/Cancelchanges1", "&Cancel changes", QKeySequence(Qt::Key_Escape)},
        {"Records1/RefreshLookupTables1", "Refresh Lookup Tables", none},
        {"Records1/RefreshForm1", "Refresh Form", none},
        {"Tools1", "&Tools", none},
        {"Tools1/Security1", "&Security", none},
        {"Tools1/LookupTables1", "&Lookup Tables", none},
        {"Tools1/Options1", "&Options", none},
        {"Tools1/QuickReportDataModel1", "Quick Report Data Model", none},
        {"Tools1/QuickReportDataModel1/RecreateDataModel1", "Recreate Data Model", none},
        {"Tools1/QuickReportDataModel1/EditDataModel1", "Edit Data Model", none},
        {"Tools1/QuickReportDataModel1/ReloadDefaultDataModel1", "Reload Default Data Model", none},
        {"Tools1/ConvertEncryptedSSN", "Convert to Encrypted SSNS", none, hidden},
        {"Tools1/RefreshDatabasePermissions1", "Refresh Database Permissions", none},
        {"Tools1/DataSurgery1", "Data Surgery", none},
        {"Tools1/MenuDesigner1", "&Menu Designer", none},
        {"Tools1/ImportTextFiles1", "Import Text Files", none},
        {"Tools1/DatabaseMaintenance1", "Database Maintenance", none, hidden},
        {"Tools1/UserDefinedExport1", "User Defined &Export", none},
        {"Tools1/UserDefinedExport1/UserExport1", "&Export", none},
        {"Tools1/UserDefinedExport1/UserExport1/ExportComma1", "&Comma-delimited", none},
        {"Tools1/UserDefinedExport1/UserExport1/ExportTab1", "&Tab-Delimited", none},
        {"Tools1/UserDefinedExport1/UserExport1/ExportParadox1", "&Paradox", none},
        {"Tools1/UserDefinedExport1/UserExport1/ExportdBase1", "&dBase", none},
        {"Tools1/UserDefinedExport1/UserExport1/ExportArchive1", "&Archive", none, hidden},
        {"Tools1/UserDefinedExport1/UserExportPreview1", "Pre&view", none},
        {"Tools1/UserDefinedExport1/UserExportPrint1", "&Print", none},
        {"Tools1/UserDefinedExport1/UserExportEdit1", "E&dit", none},
        {"Tools1/UserDefinedExport1/UserExportNew1", "&New", none},
        {"Tools1/UserDefinedExport1/UserExportNewMember1", "New &Member", none},
        {"Tools1/FirebirdManager1", "Firebird Manager", none},
        {"Tools1/ConnectedUsers1", "Connected Users", none, hidden},
        {"Tools1/AdvancedScreenTools1", "Advanced Screen Tools", none},
        {"Tools1/AdvancedScreenTools1/MoveToTop1", "Move To Top", none},
        {"Tools1/AdvancedScreenTools1/MoveToBottom1", "Move To Bottom", none},
        {"Tools1/AdvancedScreenTools1/MoveToLeft1", "Move To Left", none},
        {"Tools1/AdvancedScreenTools1/MoveToRight1", "Move To Right", none},
        {"Tools1/AdvancedScreenTools1/RestoreSplitters1", "Restore Splitters", none},
        {"Tools1/PushNotificationsContactsSync1", "Push Notifications Contacts Sync", none},
        {"Tools1/ApplicationUpdate1", "Application Update", none, hidden},
        {"Tools1/CommitAnyUnsavedData1", "Commit any Unsaved Data", none, hidden},
        {"Tools1/InboundTextMessages1", "Inbound Text Messages", none},
        {"Window1", "&Window", none},
        // The magnifier's submenu, added at create.
        {"Window1/MagnifierMenu1", "Magnifier", none},
        {"Window1/MagnifierMenu1/MagnifierOn1", "Magnifier On", QKeySequence("Ctrl+Shift+M")},
        {"Window1/MagnifierMenu1/MagnifierZoomIn1", "Zoom In", QKeySequence("Ctrl+Shift+Up")},
        {"Window1/MagnifierMenu1/MagnifierZoomOut1", "Zoom Out", QKeySequence("Ctrl+Shift+Down")},
        {"Window1/MagnifierMenu1/MagnifierLarger1", "Larger Lens", QKeySequence("Ctrl+Shift+PgUp")},
        {"Window1/MagnifierMenu1/MagnifierSmaller1", "Smaller Lens",
         QKeySequence("Ctrl+Shift+PgDown")},
        {"Window1/MagnifierSeparator1", "-", none},
        {"Window1/Tile2", "Tile", none},
        {"Window1/Cascade2", "Cascade", none},
        {"Window1/Arrange2", "Arrange", none},
        {"Window1/CloseForm1", "&Close Form", QKeySequence(Qt::CTRL | Qt::Key_F4)},
        {"Window1/CloseAll1", "Close &All", none},
        {"Help1", "&Help", none},
        {"Help1/ProgramHelp1", "Program Help", none},
        {"Help1/SearchforHelpOn1", "&Search for Help On...", none, hidden},
        {"Help1/About1", "&About...", none},
        {"Help1/SystemInformation1", "System &Information", none},
        {"Help1/UpdateTallyhall1", "Update &Tallyhall", none},
        {"Help1/DatabaseConnectionInfo1", "Database Connection Info", none},
        {"Help1/VersionHistory1", "Version History", none},
        {"Help1/WhatisthisObject1", "What is this Object?", none},
        {"Help1/WhatisthisField1", "What is this Field?", none},
        {"Help1/ShowSpecialObjects1", "Show Special Objects", none},
        {"Help1/InstallPDFDriver1", "Install PDF Driver", none, hidden},
        {"Help1/ScreenDisplayTools1", "Screen Display Tools", none},
        {"Help1/ScreenDisplayTools1/UseDefaultHeightandWidthProperties1",
         "Use Default Height and Width Properties", none},
        {"Help1/ScreenDisplayTools1/ClearFormSettings1", "Clear Form Settings", none},
        // Hidden while no remote-assistance page is configured.
        {"Help1/ZWQRemoteAssistance1", "ZWQ Remote Assistance", none, hidden},
    };
    QList<MenuRow> actual;
    collect(form->MainMenu->Items(), QString(), actual);
    // Stops at the shorter list, so that a missing or extra item is first reported by the path
    // where the two lists part, which says more than the two counts compared at the end.
    for (int i = 0; i < qMin(expected.size(), actual.size()); ++i) {
        const MenuRow &e = expected.at(i);
        const MenuRow &a = actual.at(i);
        QCOMPARE(a.path, e.path);
        const QByteArray where = a.path.toUtf8();
        // A hidden action reads as disabled in Qt, so the flag is compared on shown items.
        if (e.visible)
            QVERIFY2(a.enabled == e.enabled, where.constData());
        QCOMPARE(a.caption, e.caption);
        QCOMPARE(a.shortCut, e.shortCut);
        QCOMPARE(a.visible, e.visible);
        // Items hidden by the definition carry tag 1, the others not.
        auto *item = form->findChild<TMenuItem *>(a.path.section('/', -1));
        // The lookup used only the last part of the path, so it relies on object names being
        // unique within the form.
        QVERIFY(item);
        QCOMPARE(item->Tag() == 1, !e.visible);
    }
    QCOMPARE(actual.size(), expected.size());
    QCOMPARE(form->Caption(), QStringLiteral("Main Form"));
    QCOMPARE(form->HelpContext(), 10000);
    QVERIFY(form->ClientArea());
}

void MainWindowFrameTest::nestedShowFormUnlocksOnce()
{
    TFrameMainForm *form = makeMainForm();
    form->Show();
    // These globals outlive a single test, so they are put back to values that would fail.
    innerLockCount = -1;
    innerUpdatesEnabled = true;
    // The count goes from 0 to 1 for the outer form, to 2 for the inner one, back to 1 and then to
    // 0. Redraw may come back only at 0, or the client area would repaint while the outer form is
    // still being built.
    TForm *outer = form->ShowForm(FormTypeOf<TOuterChildForm>());
    QVERIFY(outer);
    QVERIFY(TFormUtility::GetForm<TInnerChildForm>());
    // The inner call ran inside the outer lock: still locked, one level deeper.
    QCOMPARE(innerLockCount, 2);
    QCOMPARE(innerUpdatesEnabled, false);
    QCOMPARE(form->LockClientWindowUpdateCount(), 0);
    QVERIFY(form->ClientArea()->updatesEnabled());
    // An unlock at 0 changes nothing.
    form->UnlockClientWindowUpdate();
    QCOMPARE(form->LockClientWindowUpdateCount(), 0);
    QVERIFY(form->ClientArea()->updatesEnabled());
    // A failing form still leaves the lock released.
    const TFormType missing{};
    // The default-constructed type stands for no form. With a count stuck at 1, a later ShowForm
    // would go from 1 to 2 and back, and redraw would not return.
    QVERIFY_THROWS_EXCEPTION(std::exception, form->ShowForm(missing));
    QCOMPARE(form->LockClientWindowUpdateCount(), 0);
    QVERIFY(form->ClientArea()->updatesEnabled());
}

void MainWindowFrameTest::guardBlocksSecondCommandDuringModalDialog()
{
    TFrameMainForm *form = makeMainForm();
    form->Show();
    int first = 0;
    int second = 0;
    // Both handlers go through RunGuardedCommand, which uses one flag on the form,
    // InTBButtonClick; that is how one command can block a different one.
    form->Security1->OnClick = [&](TObject *) {
        form->RunGuardedCommand(form->Security1, [&] {
            ++first;
            auto *dialog = new TForm(form);
            // The timer fires inside ShowModal's message loop, while the first command is still
            // unfinished. With dialog as its context it is dropped should the dialog go first.
            QTimer::singleShot(0, dialog, [&, dialog] {
                // Re-entered through the dialog's message loop: refused, silently.
                form->About1->Click();
                // Ends the modal loop; without it ShowModal would not return and the test would
                // hang.
                dialog->SetModalResult(mrOk);
            });
            dialog->ShowModal();
            delete dialog;
        });
    };
    form->About1->OnClick = [&](TObject *) {
        form->RunGuardedCommand(form->About1, [&] { ++second; });
    };
    form->Security1->Click();
    QCOMPARE(first, 1);
    QCOMPARE(second, 0);
    QVERIFY(!form->InTBButtonClick);
    // The same click now gets through, which shows that the refusal came from the running command
    // and not from the item.
    form->About1->Click();
    QCOMPARE(second, 1);

    // A failing command clears the flag too.
    QVERIFY_THROWS_EXCEPTION(Exception, form->RunGuardedCommand(form->About1, [] {
        throw Exception(QStringLiteral("failed"));
    }));
    // The exception still reaches the caller, and the flag is reset on the way out; left set, it
    // would refuse later commands.
    QVERIFY(!form->InTBButtonClick);
    // An item whose parent is disabled is not available.
    form->Help1->SetEnabled(false);
    // About1 itself is still enabled; only its parent menu is not. The count therefore stays at 1
    // from the earlier click.
    form->About1->Click();
    QCOMPARE(second, 1);
}

void MainWindowFrameTest::boundButtonMirrorsItemAndTagOneStaysHidden()
{
    TFrameMainForm *form = makeMainForm();
    auto *bar = new TToolBar(form);
    auto *button = new TToolButton(bar);
    auto *hiddenButton = new TToolButton(bar);
    // Set before SetUpTBButton, and on the button itself: the item it is bound to has tag 0, so
    // only this tag can keep it hidden.
    hiddenButton->SetTag(1);
    int clicks = 0;
    form->Options1->OnClick = [&](TObject *) { ++clicks; };
    form->Options1->SetHint(QStringLiteral("Options|Open the options"));
    form->SetUpTBButton(button, form->Options1, form->Tools1);
    form->SetUpTBButton(hiddenButton, form->Options1, form->Tools1);
    QVERIFY(button->Visible() && button->Enabled());
    QCOMPARE(button->Hint(), QStringLiteral("Options|Open the options"));
    QVERIFY(!hiddenButton->Visible() && !hiddenButton->Enabled());
    // The button has no handler of its own here; the click arrives at the menu item's OnClick.
    button->Click();
    QCOMPARE(clicks, 1);
    // Role rights change the item later; the button follows, the tag-1 one never shows.
    form->Tools1->SetEnabled(false);
    // Disabling the parent menu is enough: the button follows the menu passed as the third
    // argument as well as its own item.
    QVERIFY(!button->Enabled());
    form->Tools1->SetEnabled(true);
    form->Options1->SetVisible(false);
    QVERIFY(!button->Visible());
    form->Options1->SetVisible(true);
    QVERIFY(button->Visible());
    QVERIFY(!hiddenButton->Visible());
    // The hidden items of the definition carry tag 1.
    QCOMPARE(form->AddUser1->Tag(), 1);
    QCOMPARE(form->Options1->Tag(), 0);
}

void MainWindowFrameTest::placementDefaultsWithoutStoredSettings()
{
    TFrameMainForm *form = makeMainForm();
    form->Show();
    QVERIFY(form->ShowFormComplete);
    QCOMPARE(form->WindowState(), wsNormal);
    // init() has just made the settings directory, so no stored size can be read and these two
    // numbers are the defaults.
    QCOMPARE(form->width(), 480);
    QCOMPARE(form->height(), 640);
}

void MainWindowFrameTest::closeSaves_data()
{
    QTest::addColumn<bool>("throughExit");
    QTest::newRow("system close") << false;
    QTest::newRow("File, Exit") << true;
}

void MainWindowFrameTest::closeSaves()
{
    QFETCH(bool, throughExit);
    setOption(QStringLiteral("ImageMode"), QStringLiteral("1"));
    setOption(QStringLiteral("VisualStyleName"), QStringLiteral("Fusion"));
    TFrameMainForm *form = makeMainForm();
    form->Show();
    // Differs from the default 480 x 640, so a stored 800 and 600 can only come from the window's
    // actual size.
    form->resize(800, 600);
    // The name, the open flag and the count belong together: entry 0 of both lists describes one
    // form, here recorded as open.
    INIForm->FormList().Add(QStringLiteral("TSomeForm"));
    INIForm->FormOpenList().Add(QStringLiteral("True"));
    INIForm->SetFormCount(1);
    QPointer<TFrameMainForm> guard(form);
    if (throughExit)
        form->Exit1->Click();
    else
        form->close();
    QVERIFY(!guard || !guard->isVisible());
    // The fallback "none" comes back when nothing was stored. Leaving through Exit1 does not write
    // the size, while a system close does.
    QCOMPARE(GetGenericRegistryKey(custmain::MainFormWidthValue, QStringLiteral("none")),
             throughExit ? QStringLiteral("none") : QStringLiteral("800"));
    QCOMPARE(GetGenericRegistryKey(custmain::MainFormHeightValue, QStringLiteral("none")),
             throughExit ? QStringLiteral("none") : QStringLiteral("600"));
    // Every close stores the style and image mode and marks the forms as closed.
    QCOMPARE(GetGenericRegistryKey(custmain::SavedImageModeValue, QString()), QStringLiteral("1"));
    QCOMPARE(GetGenericRegistryKey(custmain::SavedStyleNameValue, QString()),
             QStringLiteral("Fusion"));
    QCOMPARE(INIForm->FormOpenList().Strings(0), QStringLiteral("False"));
}

void MainWindowFrameTest::firstShowStepsInOrder()
{
    // Set before the form is made, since the first show reads it in the debug mode step checked
    // below.
    setOption(QStringLiteral("DebugMode"), QStringLiteral("True"));
    TFrameMainForm *form = makeMainForm();
    form->Show();
    const QStringList log = form->ShowStepLog();
    // Only the relative order is fixed here: the log may hold further steps in between without
    // failing the test.
    const QStringList order = {
        QStringLiteral("scaled form show"),  QStringLiteral("options form"),
        QStringLiteral("communications"),    QStringLiteral("debug mode"),
        QStringLiteral("debug check box"),   QStringLiteral("rights"),
        QStringLiteral("report folders"),    QStringLiteral("staff info"),
        QStringLiteral("auto-shutdown"),     QStringLiteral("splash"),
        QStringLiteral("image mode"),        QStringLiteral("zoom"),
        QStringLiteral("help registration"), QStringLiteral("user management"),
        QStringLiteral("nightly backup"),    QStringLiteral("folder validation"),
        QStringLiteral("placement"),         QStringLiteral("show complete"),
        QStringLiteral("inbound messages")};
    int last = -1;
    for (const QString &step : order) {
        // indexOf gives -1 for a step that was never logged, and -1 is not greater than last, so a
        // missing step fails just as a misplaced one does. With steps found at 0, 1 and 3, last
        // moves along as 0, 1, 3.
        const int at = int(log.indexOf(step));
        QVERIFY2(at > last,
                 qPrintable(step + QStringLiteral(" out of order in: ") + log.join(", ")));
        last = at;
    }
    QVERIFY(form->DebugModeOn());
    QVERIFY(GlobalZBVDebug);
    QVERIFY(form->cbDebug->Visible());
    QVERIFY(form->cbDebug->Checked());
    // Without a staff row the user's own name stands in.
    QCOMPARE(form->StaffCode, form->StaffName);
    QVERIFY(!form->ZoomToolbar->Visible());
    QVERIFY(!form->ExportParadox1->Visible());
    // The timer may not have been made at all, so a null one is accepted as well as an idle one.
    QVERIFY(!form->InboundSmsTimer() || !form->InboundSmsTimer()->isActive());
    // A second show stops at once.
    form->Hide();
    form->Show();
    // An unchanged log means that no logged step ran again: the start-up work belongs to the first
    // show.
    QCOMPARE(form->ShowStepLog(), log);
}

void MainWindowFrameTest::debugOverrideKeepsDebugOff()
{
    setOption(QStringLiteral("DebugMode"), QStringLiteral("True"));
    // The option and the debug argument both ask for debug mode, and OVERRIDE_DEBUG has to win
    // over the two of them.
    TFrameMainForm *form = makeMainForm(
        {QStringLiteral("tallyhall"), QStringLiteral("debug"), QStringLiteral("OVERRIDE_DEBUG")});
    form->Show();
    QVERIFY(!form->DebugModeOn());
    QVERIFY(!GlobalZBVDebug);
    // Neither SYSDBA nor a development workstation: the box stays hidden.
    QVERIFY(!form->cbDebug->Visible());
    QVERIFY(!form->ClearFormSettings1->Visible());
}

void MainWindowFrameTest::debugCheckBoxSwitchesDebugMode()
{
    TFrameMainForm *form = makeMainForm();
    form->Show();
    QVERIFY(!GlobalZBVDebug);
    form->cbDebug->SetVisible(true);

    form->cbDebug->click();
    QVERIFY(form->cbDebug->Checked());
    QVERIFY(GlobalZBVDebug);
    QVERIFY(DebugLogger && DebugLogger->GlobalDebug);

    form->cbDebug->click();
    QVERIFY(!GlobalZBVDebug);
    QVERIFY(!DebugLogger->GlobalDebug);

    // Without a logger the switch still moves, and the configuration message is shown.
    TzbvFileLogger *logger = DebugLogger;
    // The global pointer is taken away only for this one click and put back before the checks, so
    // that a failing check cannot leave later tests without a logger.
    DebugLogger = nullptr;
    m_prompts.expectMessage(mrOk,
                            QStringLiteral("cbDebug cannot be set until after form is created."));
    form->cbDebug->click();
    DebugLogger = logger;
    QVERIFY(GlobalZBVDebug);
    QCOMPARE(m_prompts.messageTexts(), QStringList{debugmode_messages::SConfigurationError});
    // The flag is global and this click left it on; switched off here, it does not leak into the
    // next test.
    ApplyDebugMode(false);
}

namespace {
/// The menu commands a user can choose: visible, enabled, under visible and enabled menus.
void availableCommands(TMenuItem *parent, QList<TMenuItem *> &commands)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem *item = parent->Items(i);
        // Leaving out a hidden or disabled menu also leaves out everything below it, since the
        // recursion is then not reached. Separators are recognised by their caption.
        if (!item->Visible() || !item->Enabled() || item->Caption() == QLatin1String("-"))
            continue;
        if (item->Count() > 0)
            availableCommands(item, commands);
        else
            commands << item;
    }
}

bool isHelpNotice(const QString &text)
{
    // The notice has one wording for an empty address. With an address, only the first line is
    // compared, because the lines after it can differ from one address to another.
    return text == HelpNotShownMessage(QUrl()) ||
           text.section(u'\n', 0, 0) ==
               HelpNotShownMessage(QUrl(QStringLiteral("https://x/"))).section(u'\n', 0, 0);
}
} // namespace

// Chooses the available menu commands and toolbar buttons one by one and demands a reaction: a new
// form, a modal dialog, a file choice or a message. A command that gives none of these ends up in
// the silent list, whose names the failure message prints. Commands that act on open content, on
// files or on the lens are left out by name, so a new command of that kind has to be added to the
// lists.
void MainWindowFrameTest::everyCommandOpensSomethingOrSaysSo()
{
    TFrameMainForm *form = makeMainForm();
    form->Show();
    // Answers that no address could be opened, so help commands must fall back to their notice and
    // the test starts no browser.
    HTMLHelpViewer().SetOpener([](const QUrl &) { return false; });
    // These work on what is already open (the focused text, grid or dataset, the child windows,
    // the connection) or leave.
    const QStringList onWhatIsOpen = {"Exit",
                                      "Undo",
                                      "Cut",
                                      "Copy",
                                      "Paste",
                                      "Tile",
                                      "Cascade",
                                      "Arrange",
                                      "CloseForm",
                                      "CloseAll",
                                      "PrintScreen",
                                      "PrintForm",
                                      "PrintTable",
                                      "PrintGrid",
                                      "ExportTable",
                                      "CopyTable",
                                      "OpenTableasSpreadsheet",
                                      "AllowMultipleRecordSelection",
                                      "Next",
                                      "Previous",
                                      "First",
                                      "Last",
                                      "Insert",
                                      "Delete",
                                      "Save",
                                      "RefreshTable",
                                      "Cancelchanges",
                                      "RefreshLookupTables",
                                      "RefreshForm",
                                      "MoveToTop",
                                      "MoveToBottom",
                                      "MoveToLeft",
                                      "MoveToRight",
                                      "RestoreSplitters",
                                      "DatabaseConnectionInfo"};
    // These work on files that are not there in the test: the report cache (quiet when there is
    // none) and the custom data model (which raises that there is none).
    const QStringList onFiles = {"ClearAdvancedReportCache", "ReloadDefaultDataModel"};
    // Brings a menu item and its toolbar button to one name, so that one list entry covers both:
    // Next1 and NextButton both become Next. Only trailing digits and a Button right before them
    // are removed.
    auto baseName = [](QString name) {
        name.remove(QRegularExpression(QStringLiteral("(Button)?\\d*$")));
        return name;
    };
    QStringList silent;
    int modalsSeen = 0;
    QTimer closer;
    closer.setInterval(0);
    connect(&closer, &QTimer::timeout, this, [&] {
        // A modal dialog blocks the click that opened it, so this timer closes it from within the
        // dialog's own loop. With an interval of 0 it runs whenever the loop turns, and dialogs
        // that open one after another are each counted and closed.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            ++modalsSeen;
            modal->close();
        }
    });
    auto tryCommand = [&](const QString &name, const std::function<void()> &choose) {
        if (onWhatIsOpen.contains(baseName(name)) || onFiles.contains(baseName(name)))
            return;
        // The magnifier's commands switch and size the lens; they open nothing.
        if (name.startsWith(QLatin1String("Magnifier")))
            return;
        // Snapshots of the three counters. What the command did is read as the difference to them:
        // with 12 prompts before and 13 after, mid(12) holds just the new one.
        const qsizetype promptsBefore = m_prompts.prompts().size();
        const qsizetype formsBefore = Screen->Forms().size();
        const int modalsBefore = modalsSeen;
        // The closer runs only while the command does, so it cannot shut a dialog that belongs to
        // something else.
        closer.start();
        choose();
        closer.stop();
        QStringList said;
        bool choseFile = false;
        for (const auto &prompt : m_prompts.prompts().mid(promptsBefore)) {
            if (prompt.kind == ScriptedPromptService::Kind::Message)
                said << prompt.text;
            else
                choseFile = true;
        }
        // A file choice is the command's own dialog (the scripted service cancels it).
        const bool opened =
            Screen->Forms().size() > formsBefore || modalsSeen > modalsBefore || choseFile;
        // A new prompt of any kind counts as an answer here, so a command that words its message
        // differently is not reported as silent.
        const bool saysNotEnabled = said.contains(custmain::SFeatureNotEnabled) ||
                                    m_prompts.prompts().size() > promptsBefore;
        const bool saysNoHelp = std::any_of(said.begin(), said.end(), isHelpNotice);
        if (!opened && !saysNotEnabled && !saysNoHelp)
            silent << name;
        // New forms are taken from the end of the list, after those counted in the snapshot, so
        // what was open before the command stays open.
        for (TForm *newForm : Screen->Forms().mid(formsBefore))
            newForm->deleteLater();
        QCoreApplication::processEvents();
    };
    QList<TMenuItem *> commands;
    availableCommands(form->MainMenu->Items(), commands);
    // Guards against an empty walk: with no commands collected, the loop would try nothing and the
    // test could still pass.
    QVERIFY(commands.size() > 40);
    for (TMenuItem *item : commands)
        tryCommand(item->objectName(), [item] { item->Click(); });
    int buttons = 0;
    for (TToolBar *bar : form->findChildren<TToolBar *>()) {
        // Asks whether the bar would show if the form does, so the answer depends on the bar and
        // its parents and not on the form's own state.
        if (!bar->isVisibleTo(form))
            continue;
        for (TToolButton *button : bar->findChildren<TToolButton *>()) {
            if (!button->isVisibleTo(form) || !button->isEnabled())
                continue;
            ++buttons;
            tryCommand(button->objectName(), [button] { button->Click(); });
        }
    }
    QVERIFY(buttons > 0);
    QVERIFY2(silent.isEmpty(), qPrintable(QStringLiteral("silent: ") + silent.join(", ")));
    // Escape belongs to the form being worked in: the unbuilt command on that key stays quiet.
    const qsizetype before = m_prompts.prompts().size();
    QShortcutEvent escape(QKeySequence(Qt::Key_Escape), 0);
    QCoreApplication::sendEvent(form->Cancelchanges1, &escape);
    QCOMPARE(m_prompts.prompts().size(), before);
    // Every prompt was a message answered by the default button; none counts against the run.
    m_prompts.clear();
}

void MainWindowFrameTest::helpWithoutBookOrBrowserSaysSo_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("helpType");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<QString>("expected"); // the start of the message; "" for none
    // The first line of the notice is the part that can be expected in advance; a made-up address
    // is enough to obtain it.
    const QString noBrowser =
        HelpNotShownMessage(QUrl(QStringLiteral("https://x/"))).section(u'\n', 0, 0);
    QTest::newRow("Program Help, no browser") << "menu" << 2 << false << noBrowser;
    QTest::newRow("Program Help, browser opens") << "menu" << 2 << true << QString();
    QTest::newRow("Help button, no browser") << "button" << 2 << false << noBrowser;
    QTest::newRow("F1, no browser") << "F1" << 2 << false << noBrowser;
    QTest::newRow("F1, browser opens") << "F1" << 2 << true << QString();
}

void MainWindowFrameTest::helpWithoutBookOrBrowserSaysSo()
{
    QFETCH(QString, request);
    QFETCH(int, helpType);
    QFETCH(bool, browser);
    QFETCH(QString, expected);
    TFrameMainForm *form = makeMainForm();
    RegisterHelpSystem(short(helpType));
    HTMLHelpViewer().SetOpener([browser](const QUrl &) { return browser; });
    // The answer has to be scripted before the request, because the message is shown and answered
    // while the request is still running.
    if (!expected.isEmpty())
        m_prompts.expectMessage(mrOk, expected);
    if (request == QLatin1String("menu"))
        form->ProgramHelp1->Click();
    else if (request == QLatin1String("button"))
        form->findChild<TToolButton *>(QStringLiteral("HelpButton"))->Click();
    else
        ShowContextHelp(form);
    // Counts exactly, so a notice shown twice fails too, as does one shown although the browser
    // opened.
    QCOMPARE(m_prompts.messageTexts().size(), expected.isEmpty() ? 0 : 1);
    ReleaseHTMLHelpViewer();
}

void MainWindowFrameTest::desktopOpenerAnswersWhetherAnythingOpened_data()
{
    QTest::addColumn<QString>("exitCode"); // of the stand-in xdg-open
    QTest::addColumn<bool>("opened");
    QTest::newRow("a browser took it") << "0" << true;
    QTest::newRow("no method available") << "3" << false;
}

void MainWindowFrameTest::desktopOpenerAnswersWhetherAnythingOpened()
{
    QFETCH(QString, exitCode);
    QFETCH(bool, opened);
    QTemporaryDir bin;
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script does nothing but end with the row's code; for the second row it reads exit 3.
    script.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(exitCode).toUtf8());
    script.close();
    // Without the execute permission the search along PATH would pass over this file and take an
    // installed xdg-open, if there is one.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Put in front of the old value, so that this folder is searched first and an installed
    // xdg-open is not reached.
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
    bool failed = false;
    bool finished = false;
    // The return value is true in both rows, so it tells only that the opener was started. Whether
    // it succeeded is known when it ends, and a failure arrives then through the callback.
    QVERIFY(OpenWithDesktop(QUrl(QStringLiteral("https://help.example.org/x/")),
                            [&failed] { failed = true; }));
    // By now the script has been started, so PATH can be restored before any waiting; an early
    // return from a later check then leaves it as it was.
    qputenv("PATH", path);
    // The stand-in ends at once; its end is what is waited for.
    QPointer<QProcess> process = qApp->findChildren<QProcess *>().value(0);
    // The opener's process is expected as a child of the application object. It is watched through
    // a QPointer because it may be deleted when it ends.
    QVERIFY(process);
    connect(process, &QProcess::finished, this, [&finished] { finished = true; });
    // Either sign will do: the finished signal, or the process object having been deleted.
    QTRY_VERIFY_WITH_TIMEOUT(finished || !process, 10000);
    QCoreApplication::processEvents();
    QCOMPARE(failed, !opened);
}

/// "Tax Statement" shows the tax statements window (not installed here: it says so), then the
/// yearly summary for every member of division "1".
void MainWindowFrameTest::taxStatementRunsTheDivisionSummary()
{
    TFrameMainForm *form = makeMainForm();
    QStringList calls;
    SetTaxSummaryRunner(
        [&calls](int Member, const QString &Division, const QString &Name, const QString &Address) {
            calls << QStringLiteral("%1|%2|%3|%4").arg(Member).arg(Division, Name, Address);
            return false;
        });
    // Resets the runner on each way out, failed checks included, because the lambda refers to the
    // local list calls.
    const auto reset = qScopeGuard([] { SetTaxSummaryRunner({}); });
    m_prompts.expectMessage(mrOk, custmain::SFeatureNotEnabled);
    // The item is hidden in the default menu, but Click() still runs its command. The result must
    // be a single call with member -1 and division 1, both texts empty.
    form->TaxStatement1->Click();
    QCOMPARE(calls, QStringList{QStringLiteral("-1|1||")});
}

void MainWindowFrameTest::screenshot()
{
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    // Skipped tests are listed apart from passed ones, so a run without the variable does not look
    // as if a picture had been made.
    if (folder.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR is not set");
    TFrameMainForm *form = makeMainForm();
    form->Show();
    form->resize(1024, 700);
    form->SetCaption(QStringLiteral("Tallyhall Krq"));
    QCoreApplication::processEvents();
    QDir().mkpath(folder);
    // grab() draws the widget itself and not the screen, so it works offscreen too; the result of
    // save() is the only check here.
    QVERIFY(form->grab().save(QDir(folder).filePath(QStringLiteral("main-window.png"))));
}

QTEST_MAIN(MainWindowFrameTest)
#include "tst_mainwindow_frame.moc"
