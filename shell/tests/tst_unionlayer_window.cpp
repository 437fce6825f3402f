// The program's main window with its union-administration and edition layers on real
// (offscreen) widgets: the layers' menus and shortcuts, the window tabs over ten child windows,
// the start-up forms in their order (also when the period check fails), the Members command with
// a sample member window, the database-version gate and some of the edition's commands. With
// TH_SCREENSHOT_DIR set, a picture of the window with its tabs is saved there.

#include "controls/DPIUtil.h"
#include "controls/Images.h"
#include "controls/core/DpiScaling.h"
#include "data/core/NoBDE.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/CustMainOption.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/Ini.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/zbvOptions.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "shell/MAIN.h"
#include "shell/core/MainWindowRules.h"
#include "framework/core/ReportServices.h"
#include "shell/core/WindowTabs.h"
#include "shell/tests/MainWindowTestSupport.h"

#include <QDir>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTabBar>
#include <QTemporaryDir>
#include <QWindow>
#include <QTest>
#include <memory>

/// A child window of the main window's MDI area; several may be open.
class TSampleChildForm : public TForm
{
    Q_OBJECT
public:
    explicit TSampleChildForm(QWidget *AOwner = nullptr) : TForm(AOwner)
    {
        // Set in the constructor, so the form is already an MDI child when the main window shows
        // it.
        SetFormStyle(fsMDIChild);
    }

protected:
    // Closing frees the form instead of keeping it hidden. The tab test depends on this: a closed
    // window has to disappear from the tab row.
    void FormClose(TCloseAction &Action) override { Action = caFree; }
};

/// A sample member window registered under the member window's class name.
class TMemberForm : public TForm
{
    Q_OBJECT
public:
    explicit TMemberForm(QWidget *AOwner = nullptr) : TForm(AOwner)
    {
        SetFormStyle(fsMDIChild);
        SetCaption(QStringLiteral("Member Information"));
    }
};

/// An options form whose period check fails.
class TFailingOptionForm : public TCustomMainOptionForm
{
    Q_OBJECT
public:
    using TCustomMainOptionForm::TCustomMainOptionForm;
    // Throws on each call, which lets the start-up test check that the forms still open and that
    // the exception is passed on afterwards.
    bool PeriodStartup(bool) override { throw Exception(QStringLiteral("Period closed")); }
};

/// The main window with a role of the test's choosing.
class TRoleMainForm : public TMainForm
{
    Q_OBJECT
public:
    using TMainForm::TMainForm;
    // Read anew by each CurrentRole() call, so a test can change the role of a form that already
    // exists.
    QString Role;

protected:
    QString CurrentRole() const override { return Role; }
};

namespace {

/// The member window's search and the services of the first show, as scripted by a test.
class ScriptedServices : public TUnionWindowServices
{
public:
    // Shared by the search, user-detail and maintenance calls, so a test can check their order as
    // well as their number.
    QStringList log;
    bool searchFinds = true;
    // Runs in the middle of a search, which lets a test act while the command is still busy. Left
    // empty, it is skipped.
    std::function<void()> duringSearch;
    // Without a value there is no answer about divisions, which differs from an answer with an
    // empty list.
    std::optional<QStringList> divisions;

    void GetMemberRecord(TForm *, const QString &TargetID) override
    {
        log << QStringLiteral("search ") + TargetID;
        if (duringSearch)
            duringSearch();
    }
    // Plays the outcome of the search: false means that the user cancelled and no member was
    // loaded.
    bool HasMemberRecord(TForm *) override { return searchFinds; }
    void SetUserDetails() override { log << QStringLiteral("user details"); }
    bool ShowDBMaintenance(bool, const QString &, const QString &ModificationTableName,
                           double &ExistingVersion, double RequiredVersion) override
    {
        log << QStringLiteral("maintenance ") + ModificationTableName;
        // Reports the database as brought up to date through the reference parameter. The version
        // gate test then finds 1.48 in the main form even when 1.47 was stored.
        ExistingVersion = RequiredVersion;
        return true;
    }
    std::optional<QStringList> AuthorizedDivisionNames() override { return divisions; }
};

} // namespace

/// A report-pack report whose printer keeps its old name for the first `refusals` settings,
/// as a report does whose printer list is not yet current.
class StickyPrinterReport : public IReportPackReport
{
public:
    explicit StickyPrinterReport(int refusals) : m_refusals(refusals) {}
    QString TemplateFileName() const override { return {}; }
    void SetTemplateFileName(const QString &) override {}
    void NewTemplate() override {}
    void LoadTemplate() override {}
    // Each refused setting uses up one refusal and drops the name without an error, so a caller
    // notices it only by reading PrinterName() back. With one refusal the second setting is the
    // first to take effect.
    void SetPrinterName(const QString &name) override
    {
        if (m_refusals > 0)
            --m_refusals;
        else
            m_printer = name;
    }
    QString PrinterName() const override { return m_printer; }
    void SetPrinterPort(const QString &) override {}
    void SetShowPrintDialog(bool value) override { showPrintDialog = value; }
    void SetDeviceType(const QString &) override {}
    QString DeviceType() const override { return {}; }
    void SetAllowPrintToFile(bool) override {}
    void SetAllowPrintToArchive(bool) override {}
    void SetTextFileName(const QString &) override {}
    void SetTextFileType(const QString &) override {}
    void SetStandardPreview() override {}
    void CreateRBAutoHeader() override {}
    void Print() override {}
    bool Modified() const override { return false; }
    void SetModified(bool) override {}
    void SaveToFile(const QString &) override {}
    IRBSQL *FirstQueryViewSQL() override { return nullptr; }

    // Holds the last value set, which tells the test whether the dialog was asked for in the end.
    bool showPrintDialog = false;

private:
    int m_refusals;
    QString m_printer = QStringLiteral("Old printer");
};

/// The system's current printer as the report printer sees it.
class LaserPrinting : public IReportPrinting
{
public:
    // A name different from the report's initial "Old printer", so a successful alignment can be
    // seen.
    QString CurrentPrinterName() override { return QStringLiteral("Laser"); }
};

/// The query tool's data model as far as the first show uses it.
class HelpRecordingDataModel : public IQorlDataModel
{
public:
    void ClearTables() override {}
    void AutoLoad(const QString &, const QStringList &,
                  const std::function<void(double)> &) override
    {
    }
    void AddTable(const QString &, const QString &) override {}
    void RemoveTable(const QString &) override {}
    void SaveToFile(const QString &) override {}
    // The one call that is recorded; the other methods do nothing, because the test compares only
    // the help file.
    void SetHelpFile(const QString &value) override { helpFile = value; }

    QString helpFile;
};

// init() builds a fresh folder, environment and option set before each test or data row, and
// cleanup() takes them down again. The tests therefore share only the form registrations and the
// prompt service from initTestCase().
class UnionLayerWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layerMenus();
    void windowTabsOverTenWindows();
    void windowTabsOffOrImageModeZero();
    void toolbarsAndMenuShowPictures_data();
    void toolbarsAndMenuShowPictures();
    void startupForms_data();
    void startupForms();
    void startupFormsOpenOverThePaintedWindow();
    void membersCommand_data();
    void membersCommand();
    void versionGate_data();
    void versionGate();
    void testCommandNeedsDebugWord();
    void editionCommands();
    void databaseServices();
    void queryToolHelp();
    void reportPrinter_data();
    void reportPrinter();
    void everyLayerCommandOpensSomethingOrSaysSo();
    void screenshot();

private:
    TRoleMainForm *makeMainForm();
    void setOption(const QString &name, const QString &value);
    QList<TForm *> openChildren(const QStringList &captions);

    // These four belong together and are released by hand in cleanup(): the scope refers to the
    // environment, and the environment's program path lies in the folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettableEnvironment> m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
    std::unique_ptr<TzbvOptions> m_options;
    // Registered by address for the whole run, so it must stay a member of the test object; each
    // test empties it instead of replacing it.
    ScriptedPromptService m_prompts;
    ScriptedServices m_services;
    // A guarded pointer: it becomes null when a test deletes the form itself, which keeps
    // cleanup() from deleting it twice.
    QPointer<TRoleMainForm> m_form;
};

void UnionLayerWindowTest::initTestCase()
{
    RegisterMainWindowClasses();
    // Multiple instances are needed because openChildren() shows this type once per caption and
    // expects a new window each time.
    RegisterFormType<TSampleChildForm>(framework::FormInstances::Multiple);
    RegisterFormType<TMemberForm>();
    SetPromptService(&m_prompts);
}

void UnionLayerWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_environment = std::make_unique<SettableEnvironment>();
    // The program appears to run from the temporary folder, so paths derived from its location
    // stay inside the test's own directory.
    m_environment->setProgramFile(m_dir->filePath(QStringLiteral("tallyhall")));
    // Puts the environment in force, so it has to come before the set-up that may read paths from
    // it.
    m_scope = std::make_unique<EnvironmentScope>(*m_environment);
    mainwindowtest::setUp(m_dir->path(), m_options);
    setOption(QStringLiteral("SaveMainSize"), QStringLiteral("True"));
    // Equal to the required version, so the first show goes by without database maintenance unless
    // a test stores another value.
    setOption(QStringLiteral("DBVersion"), QStringLiteral("1.48"));
    m_prompts.clear();
    // Assigning a new value clears the log, the answers and the callback of the previous test,
    // which may have captured a form that no longer exists.
    m_services = ScriptedServices();
    SetUnionWindowServices(&m_services);
}

void UnionLayerWindowTest::cleanup()
{
    // Detached first, so that closing the forms cannot call back into the scripted services.
    SetUnionWindowServices(nullptr);
    if (m_form)
        delete m_form.data();
    mainwindowtest::closeOpenForms();
    // A prompt that no test announced fails here with a report. Tests that cause prompts on
    // purpose either expect them or clear the record before they end.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    mainwindowtest::tearDown(m_options);
    // The scope goes before the environment it refers to; the other way round it would hold a
    // dangling reference.
    m_scope.reset();
    m_environment.reset();
    // Takes the registry off the temporary folder before the next statement removes that folder.
    TRegistry::SetStorageDirectory(QString());
    m_dir.reset();
}

void UnionLayerWindowTest::setOption(const QString &name, const QString &value)
{
    // The option must exist in the catalogue, as the looked-up object is used without a check.
    // Options that shape the main window have to be set before makeMainForm().
    GlobalOptionByName(name)->SetAsString(value);
}

// Builds the form without showing it, so tests can still set the role or handlers. The form has no
// owner; m_form keeps track of it, and cleanup() deletes it.
TRoleMainForm *UnionLayerWindowTest::makeMainForm()
{
    auto *form = new TRoleMainForm();
    // Parameters come before DoCreate(), so they are in place when the creation code runs. The
    // single entry is the program name, which means no debug word.
    form->SetParams({QStringLiteral("tallyhall")});
    form->DoCreate();
    Application->SetMainForm(form);
    m_form = form;
    return form;
}

// Needs a form from makeMainForm(). The children are returned in the order of the captions, which
// is also the order of their tabs.
QList<TForm *> UnionLayerWindowTest::openChildren(const QStringList &captions)
{
    QList<TForm *> children;
    for (const QString &caption : captions) {
        TForm *child = m_form->ShowForm(FormTypeOf<TSampleChildForm>());
        child->SetCaption(caption);
        children << child;
    }
    // The captions were set after each window was shown, so the tabs are brought up to date here
    // at once instead of at the timer's next tick.
    m_form->SyncWindowTabs();
    return children;
}

void UnionLayerWindowTest::layerMenus()
{
    struct Row
    {
        const char *name;
        const char *parent;
        const char *caption;
        QKeySequence shortCut;
        bool visible;
        bool enabled;
    };
    const QKeySequence none;
    // One row per menu item with its expected state. For a row with visible false the enabled
    // value is not compared, so it has no effect on the result.
    const Row rows[] = {
        {"PaymentsandActivities1", "Dues1", "Payments", QKeySequence(Qt::CTRL | Qt::Key_P), true,
         true},
        {"Members1", "MemberForms", "Members", QKeySequence(Qt::CTRL | Qt::Key_M), true, true},
        {"Member2", "MemberForms", "Member Form 2...", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M),
         false, true},
        {"StandardReports1", "Reports1", "Standard &Reports...", QKeySequence(Qt::CTRL | Qt::Key_R),
         true, true},
        {"JobsMenuItem", "MemberForms", "Available Jobs", QKeySequence(Qt::CTRL | Qt::Key_J), true,
         true},
        {"Codes1", "MemberForms", "Report Co&des", none, true, true},
        {"BulkProcessing1", "Dues1", "&Bulk Processing", none, false, false},
        {"Committees1", "MemberForms", "&Committees...", none, true, false},
        {"Processes1", "Others1", "Processes...", none, true, false},
        {"FormStack1", "MemberForms", "Online Forms", none, false, true},
        {"AutoLetters1", "Reports1", "&Merge Letters and Emails", none, true, true},
        {"ChargesandRates2", "Tools1", "Flat Rate Charge Setup", none, true, false},
        {"DatabaseMaintenance1", "Tools1", "Database Maintenance", none, true, true},
        {"WindowTabs1", "ToolBars1", "Window Tabs", none, true, true},
        {"BulkEmail1", "Reports1", "Bulk Email", none, true, true},
    };
    TMainForm *form = makeMainForm();
    for (const Row &row : rows) {
        // The item's name serves as the failure message, as otherwise a failing row in this loop
        // could not be identified.
        const QByteArray where = row.name;
        auto *item = form->findChild<TMenuItem *>(QString::fromLatin1(row.name));
        QVERIFY2(item, where.constData());
        QCOMPARE(item->Parent()->objectName(), QString::fromLatin1(row.parent));
        QCOMPARE(item->Caption(), QString::fromLatin1(row.caption));
        QCOMPARE(item->ShortCut(), row.shortCut);
        QVERIFY2(item->Visible() == row.visible, where.constData());
        // A hidden action reads as disabled in Qt, so the flag is compared on shown items.
        if (row.visible)
            QVERIFY2(item->Enabled() == row.enabled, where.constData());
    }
    // The layers' menus stand between Edit and Reports.
    QStringList top;
    for (int i = 0; i < form->MainMenu->Items()->Count(); ++i)
        top << form->MainMenu->Items()->Items(i)->objectName();
    // Only the first six top menus are compared; those after Reports may change without affecting
    // this test.
    QCOMPARE(top.mid(0, 6),
             (QStringList{"File1", "Edit1", "Dues1", "MemberForms", "Others1", "Reports1"}));
}

void UnionLayerWindowTest::windowTabsOverTenWindows()
{
    // Set before the form is made, because the band shows only in image mode 1.
    setOption(QStringLiteral("ImageMode"), QStringLiteral("1"));
    TMainForm *form = makeMainForm();
    form->Show();
    QVERIFY(form->WindowTabsBandShown());
    QVERIFY(form->WindowTabsTimer->isActive());
    QStringList captions;
    for (int i = 1; i <= 10; ++i)
        captions << QStringLiteral("Window %1").arg(i);
    // The third caption gets an ampersand, to check that the doubling also reaches the real tab
    // bar.
    captions[2] = QStringLiteral("Dues & Fees");
    const QList<TForm *> children = openChildren(captions);
    QTabBar *tabs = form->WindowTabs;
    QCOMPARE(tabs->count(), 10);
    QCOMPARE(tabs->tabText(0), QStringLiteral("1   Window 1"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("3   Dues && Fees"));
    QCOMPARE(tabs->tabText(7), QStringLiteral("8   Window 8"));
    // With ten tabs this ninth one has no number, because Ctrl+9 leads to the last tab, "Window
    // 10".
    QCOMPARE(tabs->tabText(8), QStringLiteral("Window 9"));
    QCOMPARE(tabs->tabText(9), QStringLiteral("9   Window 10"));
    // The tab bar shows a doubled ampersand as one.
    QCOMPARE(QString(tabs->tabText(2)).replace(QStringLiteral("&&"), QStringLiteral("&")),
             QStringLiteral("3   Dues & Fees"));

    // Finds a shortcut's action by its object name, a fixed prefix followed by the digit.
    auto shortcut = [form](int digit) {
        return form->findChild<TAction *>(windowtabs::SShortcutActionName + QString::number(digit));
    };
    QCOMPARE(shortcut(9)->ShortCut(), QKeySequence(Qt::CTRL | Qt::Key_9));
    QVERIFY(shortcut(9)->isEnabled());
    shortcut(1)->trigger();
    QCOMPARE(form->ActiveMDIChild(), children.at(0));
    // Digit 9 has to activate index 9, the tenth window, and the current tab must follow the
    // window.
    shortcut(9)->trigger();
    QCOMPARE(form->ActiveMDIChild(), children.at(9));
    QCOMPARE(tabs->currentIndex(), 9);

    // A middle click closes the tab's window; the tabs follow.
    const QPoint centre = tabs->tabRect(4).center();
    QMouseEvent release(QEvent::MouseButtonRelease, centre, tabs->mapToGlobal(centre),
                        Qt::MiddleButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tabs, &release);
    // The closed form is deleted through a posted event. No event loop runs here, so the deletion
    // is carried out by hand before the tabs are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form->SyncWindowTabs();
    QCOMPARE(tabs->count(), 9);
    // Nine tabs remain, so the last one is now both ninth and last and keeps the number 9. "Window
    // 6" has moved up to index 4 and became number 5.
    QCOMPARE(tabs->tabText(8), QStringLiteral("9   Window 10"));
    QCOMPARE(tabs->tabText(4), QStringLiteral("5   Window 6"));
}

void UnionLayerWindowTest::windowTabsOffOrImageModeZero()
{
    setOption(QStringLiteral("ImageMode"), QStringLiteral("1"));
    TMainForm *form = makeMainForm();
    form->Show();
    const QList<TForm *> children = openChildren({"One", "Two", "Three"});
    // The click acts as a switch: the wish, the band, the timer and the shortcut actions all have
    // to go off together.
    form->WindowTabs1->Click();
    QVERIFY(!form->FWindowTabsWanted);
    QVERIFY(!form->WindowTabsBandShown());
    QVERIFY(!form->WindowTabsTimer->isActive());
    auto *first = form->findChild<TAction *>(windowtabs::SShortcutActionName + QStringLiteral("1"));
    QVERIFY(!first->isEnabled());
    // Opens a fourth window while the band is off; being the newest, it is active, so a jump to
    // the first window would be noticed.
    form->ShowForm(FormTypeOf<TSampleChildForm>());
    TForm *active = form->ActiveMDIChild();
    first->trigger();
    // Calls the handler directly, since Qt already ignores trigger() on a disabled action. The
    // handler has to refuse by itself as well.
    form->WindowTabShortcutExecute(1);
    QCOMPARE(form->ActiveMDIChild(), active);
    // Opening the menu refreshes its items: the entry stays visible but loses its check mark, so
    // the band can be switched on again.
    form->ToolBars1Click(form->ToolBars1);
    QVERIFY(form->WindowTabs1->Visible());
    QVERIFY(!form->WindowTabs1->Checked());
    form->WindowTabs1->Click();
    QVERIFY(form->WindowTabsBandShown());
    // Three windows from the start and the one opened meanwhile: switching the band on has to pick
    // up windows it did not see open.
    QCOMPARE(form->WindowTabs->count(), 4);
    // Deleted here so that a second form can be built under another image mode. m_form becomes
    // null by itself and then receives the new form.
    delete form;

    // Image mode 0: the item is hidden and the band never shows.
    setOption(QStringLiteral("ImageMode"), QStringLiteral("0"));
    form = makeMainForm();
    form->Show();
    // The wish is still true, which shows that image mode 0 alone keeps the band away.
    QVERIFY(form->FWindowTabsWanted);
    QVERIFY(!form->WindowTabsBandShown());
    form->ToolBars1Click(form->ToolBars1);
    QVERIFY(!form->WindowTabs1->Visible());
    QVERIFY(!form->ZoomToolbarItem->Visible());
    QVERIFY(form->FormsToolbarItem->Checked());
}

void UnionLayerWindowTest::toolbarsAndMenuShowPictures_data()
{
    QTest::addColumn<int>("imageMode");
    QTest::addColumn<int>("pictureSize"); // at the test screen's 96 pixels per inch
    QTest::newRow("docking tool bars") << 0 << 32;
    QTest::newRow("control-bar tool bars") << 1 << 24;
}

void UnionLayerWindowTest::toolbarsAndMenuShowPictures()
{
    QFETCH(int, imageMode);
    QFETCH(int, pictureSize);
    setOption(QStringLiteral("ImageMode"), QString::number(imageMode));
    TMainForm *form = makeMainForm();
    form->Show();
    // ImagesForm is global, so its parent is checked too: it must belong to this form and not to
    // one from an earlier test.
    QVERIFY(ImagesForm && ImagesForm->parent() == form);
    // Each image mode has its own pair of tool bars, and only the pair in use is examined.
    const QList<TToolBar *> bars =
        imageMode == 0 ? QList<TToolBar *>{form->StandardToolbar, form->FormsToolbar}
                       : QList<TToolBar *>{form->StandardToolBar1, form->FormsToolBar1};
    int buttons = 0;
    // The edition layer hides some bars and buttons; whatever shows has its picture.
    for (TToolBar *bar : bars) {
        // The search goes through all levels below the bar, so buttons inside nested containers
        // are included.
        for (TToolButton *button : bar->findChildren<TToolButton *>()) {
            const QString name = button->objectName();
            QVERIFY2(button->ImageIndex() >= 0, qPrintable(name));
            // An index alone proves little, as it could point at a missing picture. The pixmap is
            // therefore fetched at the size the button really uses.
            const QPixmap picture = button->icon().pixmap(button->iconSize());
            QVERIFY2(!picture.isNull(), qPrintable(name));
            QCOMPARE(button->iconSize(), QSize(pictureSize, pictureSize));
            // Picture and caption both show.
            QVERIFY2(button->toolButtonStyle() == Qt::ToolButtonTextUnderIcon ||
                         button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon,
                     qPrintable(name));
            QVERIFY(!button->text().isEmpty());
            ++buttons;
        }
    }
    // At least 17 buttons over both bars. Without this count the loop would pass even if the bars
    // were empty.
    QVERIFY(buttons >= 11 + 6);
    // The menu items that carry a picture show it, from the shared list at 16 pixels.
    QCOMPARE(form->MainMenu->Images(), ImageListArray[iltToolbarNormal][is16].data());
    for (TMenuItem *item : {form->Exit1, form->PrintForm1, form->Cut1, form->Options1,
                            form->Members1, form->Batches1, form->ProgramHelp1}) {
        QVERIFY2(item->ImageIndex() >= 0, qPrintable(item->objectName()));
        QVERIFY2(!item->icon().isNull(), qPrintable(item->objectName()));
    }
}

void UnionLayerWindowTest::startupForms_data()
{
    QTest::addColumn<bool>("periodFails");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("opened");
    // The expected order of opening. The suffix on Processes1 records that its handler is called
    // with the main form as sender, where the others are not.
    const QStringList forms = {"ToDo1", "Reminders1", "Members1", "Processes1 from main window"};
    QTest::newRow("all options on") << false << "CLERK" << forms;
    // Expects the same forms as the row above: a failing check must not stop the forms from
    // opening.
    QTest::newRow("failing period check") << true << "CLERK" << forms;
    // The trailing blanks check that the role is trimmed. AutoJobsStartup is on in every row, but
    // only the offshore role gets the extra jobs window.
    QTest::newRow("offshore user")
        << false << "OFFSHORE_REMOTE  " << forms + QStringList{"JobsMenuItem"};
}

void UnionLayerWindowTest::startupForms()
{
    QFETCH(bool, periodFails);
    QFETCH(QString, role);
    QFETCH(QStringList, opened);
    for (const char *option :
         {"TaskStartup", "ReminderStartup", "MemberStartup", "ProcessStartup", "AutoJobsStartup"})
        setOption(QString::fromLatin1(option), QStringLiteral("True"));
    TRoleMainForm *form = makeMainForm();
    // Set before Show(), so the role is already known to whatever the first show runs.
    form->Role = role;
    form->Show();
    // The start-up forms open over a window already on screen.
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // Without the options form the timer is never armed.
    QVERIFY(!form->Timer1->isActive());

    QStringList log;
    for (TMenuItem *item :
         {form->ToDo1, form->Reminders1, form->Members1, form->Processes1, form->JobsMenuItem}) {
        item->SetEnabled(true); // as the role's rights would
        // Replaces the real handlers, so nothing opens and only the order and the sender are
        // recorded.
        item->OnClick = [&log, item, form](TObject *Sender) {
            log << item->objectName() +
                       (Sender == form ? QStringLiteral(" from main window") : QString());
        };
    }
    std::unique_ptr<TForm> options;
    if (periodFails)
        options = std::make_unique<TFailingOptionForm>();
    else
        options = std::make_unique<TCustomMainOptionForm>();
    // The form gets a plain pointer and the test keeps ownership of the options form.
    form->MainOptionForm = options.get();
    form->IsFirstTime = true;
    form->RunStartupForms();
    // RunStartupForms() opens nothing itself; it arms the timer and clears IsFirstTime, so the
    // start-up work is scheduled a single time.
    QVERIFY(form->Timer1->isActive());
    QVERIFY(!form->IsFirstTime);
    // Stopped so that the timer cannot fire by itself. The direct call below is then the only run,
    // and its exception can be caught here.
    form->Timer1->stop();
    if (periodFails)
        QVERIFY_THROWS_EXCEPTION(Exception, form->Timer1Timer());
    else
        form->Timer1Timer();
    QCOMPARE(log, opened);
}

void UnionLayerWindowTest::startupFormsOpenOverThePaintedWindow()
{
    setOption(QStringLiteral("MemberStartup"), QStringLiteral("True"));
    TRoleMainForm *form = makeMainForm();
    form->Role = QStringLiteral("CLERK");
    TCustomMainOptionForm options;
    QStringList log;
    // Filled in by the handler at the moment the form would open; checking later would not show
    // what was on screen at that time.
    bool onScreen = false;
    form->Members1->SetEnabled(true);
    form->Members1->OnClick = [&log, &onScreen, form](TObject *) {
        log << QStringLiteral("Members1");
        // windowHandle() is null until a native window exists, so it is tested before isExposed().
        onScreen = form->windowHandle() && form->windowHandle()->isExposed();
    };
    form->Show();
    form->MainOptionForm = &options;
    form->IsFirstTime = true;
    // Called directly after Show() without processing events, so the window cannot have been
    // exposed yet.
    form->RunStartupForms();
    // Shown, but the window system has not put it on screen yet: the timer waits.
    QVERIFY(!form->windowHandle()->isExposed());
    // Plays a tick that comes too early. It must open nothing and leave the timer running, so that
    // a later tick can try again.
    form->Timer1Timer();
    QVERIFY(log.isEmpty());
    QVERIFY(form->Timer1->isActive());
    // QTRY_COMPARE processes events while it waits, which lets the window be exposed and the timer
    // fire by itself.
    QTRY_COMPARE(log, QStringList{QStringLiteral("Members1")});
    QVERIFY(onScreen);
    QVERIFY(!form->Timer1->isActive());
}

void UnionLayerWindowTest::membersCommand_data()
{
    QTest::addColumn<bool>("alreadyOpen");
    QTest::addColumn<bool>("searchFinds");
    QTest::addColumn<bool>("windowAfter");
    // A cancelled search removes only a window that the command opened itself; one that was there
    // before stays, as the third row expects.
    QTest::newRow("fresh start, search cancelled") << false << false << false;
    QTest::newRow("fresh start, member found") << false << true << true;
    QTest::newRow("open window, search cancelled") << true << false << true;
}

void UnionLayerWindowTest::membersCommand()
{
    QFETCH(bool, alreadyOpen);
    QFETCH(bool, searchFinds);
    QFETCH(bool, windowAfter);
    TMainForm *form = makeMainForm();
    form->Show();
    if (alreadyOpen)
        form->ShowForm(FormTypeOf<TMemberForm>());
    // Removes the entries of the first show, such as "user details", so that only the command's
    // own search is compared.
    m_services.log.clear();
    m_services.searchFinds = searchFinds;
    // A second click while the search runs is ignored.
    m_services.duringSearch = [form] { form->Members1->Click(); };
    // The two image modes use different tool bars, so the button for the mode in force is the one
    // clicked.
    TToolButton *button = ImageMode == 1 ? form->MemberTB : form->MemberTBItem;
    button->Click();
    QCOMPARE(m_services.log, QStringList{"search SEARCHANDGO"});
    QCOMPARE(TFormUtility::GetForm<TMemberForm>() != nullptr, windowAfter);
    QVERIFY(!form->InTBButtonClick);
    // Locking and unlocking must balance on each path, also after a cancelled search; a count left
    // above 0 would mean that the client area is still locked.
    QCOMPARE(form->LockClientWindowUpdateCount(), 0);
    QVERIFY(button->isEnabled());
}

void UnionLayerWindowTest::versionGate_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("equal") << "1.48" << QStringList{"user details"};
    // A version stored with a decimal comma must read as 1.48. If it were not understood,
    // maintenance would start for a database that is up to date.
    QTest::newRow("decimal comma") << "1,48" << QStringList{"user details"};
    QTest::newRow("lower") << "1.47"
                           << QStringList{"maintenance YVQ_Database_Modifications", "user details"};
}

void UnionLayerWindowTest::versionGate()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, steps);
    // Replaces the value from init() before the form exists, because the gate runs during the
    // first show.
    setOption(QStringLiteral("DBVersion"), stored);
    TMainForm *form = makeMainForm();
    form->Show();
    // The order matters in the "lower" row: maintenance comes first, and the user details are read
    // only afterwards.
    QCOMPARE(m_services.log, steps);
    // Holds in each row: either the stored version already was 1.48, or the maintenance fake
    // raised it to that.
    QCOMPARE(form->CurrentDBVersion, 1.48);
}

void UnionLayerWindowTest::testCommandNeedsDebugWord()
{
    // Built by hand because makeMainForm() passes only the program name, and the debug word has to
    // be present before DoCreate().
    auto *form = new TRoleMainForm();
    // The log's own override keeps the debug log (and its folder) out of this test.
    form->SetParams(
        {QStringLiteral("tallyhall"), QStringLiteral("debug"), QStringLiteral("Override_Debug")});
    form->DoCreate();
    Application->SetMainForm(form);
    // Hands the form to cleanup(), which makeMainForm() would otherwise have done.
    m_form = form;
    form->Show();
    QVERIFY(form->Test1->Visible());
}

void UnionLayerWindowTest::editionCommands()
{
    TRoleMainForm *form = makeMainForm();
    form->Show();
    QString inits;
    form->GetUnionInits(inits);
    QCOMPARE(inits, QStringLiteral("KRQ"));
    // Lower case must not count as the offshore role, while the trailing blank in the next role
    // must not matter. The same form is used throughout, as the role is read on each call.
    form->Role = QStringLiteral("offshore_remote");
    QVERIFY(!form->OffshoreUser());
    form->Role = QStringLiteral("FVOX_OFFICIAL ");
    QVERIFY(form->FVOXUser());
    QVERIFY(!form->BrevalleUser());

    // Test raises its message for the exception hook; it is a developer's command, shown only
    // with the debug word on the command line.
    QVERIFY(!form->Test1->Visible());
    // The handler is called directly, as the menu item is hidden without the debug word.
    QVERIFY_THROWS_EXCEPTION(Exception, form->Test1->OnClick(form->Test1));
    // The flex import without its tables says so.
    m_prompts.expectMessage(mrOk, yvqmain::SFlexImportNotEnabled);
    form->FlexImport1Click(form->FlexImport1);
    // My Authorized Divisions lists the names the member subsystem gives.
    m_services.divisions = QStringList{QStringLiteral("Gulf & East")};
    // Built with the same function as the product text, so this checks the connection from
    // services to message; the wording has its own test among the rules.
    m_prompts.expectMessage(mrOk, yvqmain::AuthorizedDivisionsMessage({"Gulf & East"}));
    form->MyAuthorizedDivisions1->Click();
    // Verification follows the batch options when the Other menu opens.
    setOption(QStringLiteral("BatchDivisionEnabled"), QStringLiteral("True"));
    form->Others1Click(form->Others1);
    QVERIFY(form->Verification1->Enabled());
    QCOMPARE(form->Verification1->Hint(), yvqmain::SVerificationHint);
    // Online Forms Config stays hidden for a user other than SYSDBA.
    QVERIFY(!form->OnlineFormsConfig1->Visible());
    // Refresh Form needs an active child window.
    form->Records1Click(form->Records1);
    QVERIFY(!form->RefreshForm1->Enabled());
    form->ShowForm(FormTypeOf<TSampleChildForm>());
    form->Records1Click(form->Records1);
    QVERIFY(form->RefreshForm1->Enabled());
    // Exactly the flex import and the divisions message, so none of the other commands above said
    // anything.
    QCOMPARE(m_prompts.messageTexts().size(), 2);
}

void UnionLayerWindowTest::databaseServices()
{
    // Declared before the connection, so it is destroyed after it and the database outlives its
    // user.
    testsupport::TestDatabase db;
    facadetest::Connected connection(db);
    TMainForm *form = makeMainForm();

    // The member look-up by encrypted ID and division: the query's parameters in that order.
    TQuery query;
    query.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    // Returns the constant 7 only if both parameters have the expected values, so swapped
    // parameters would give no row. No member table is needed.
    query.SQL().Add(
        QStringLiteral("select 7 from rdb$database where cast(:SSN as varchar(20)) = 'E-1' and "
                       "cast(:DIVISION as varchar(5)) = '1'"));
    // An empty ID gives -1, the same result as an ID for which the query finds no row.
    QCOMPARE(form->GetMTIDFromSSNAndDivision(QString(), QStringLiteral("1"), &query), -1);
    QCOMPARE(form->GetMTIDFromSSNAndDivision(QStringLiteral("E-1"), QStringLiteral("1"), &query),
             7);
    QCOMPARE(form->GetMTIDFromSSNAndDivision(QStringLiteral("E-2"), QStringLiteral("1"), &query),
             -1);
    // An empty division leaves the previous one.
    QCOMPARE(form->GetMTIDFromSSNAndDivision(QStringLiteral("E-1"), QString(), &query), 7);
    QVERIFY(!query.Active());

    // The user's name reaches the session as a parameter, quotes and all.
    const QString name = QStringLiteral("O'Brien -- x");
    // The quote and the comment dashes would break a statement put together from text; as a
    // parameter the name arrives unchanged.
    form->SetSessionUserName(name);
    QCOMPARE(Genutil::GetThisGenericSQLReturnValue(
                 QStringLiteral("select rdb$get_context('USER_SESSION', 'ZBV_USER_NAME') from "
                                "rdb$database")),
             name);
    // Setting and reading the session variable must not leave a transaction open on the
    // connection.
    QVERIFY(!connection.database->InTransaction());
}

void UnionLayerWindowTest::queryToolHelp()
{
    setOption(QStringLiteral("HelpFileDirectory"), QStringLiteral("/srv/help"));
    HelpRecordingDataModel model;
    // Registered before the first show, which passes on the help file, and withdrawn right after
    // it, because the model is a local object.
    SetQorlDataModel(&model);
    TMainForm *form = makeMainForm();
    form->Show();
    SetQorlDataModel(nullptr);
    // One string holds both files, separated by a semicolon, each with the configured directory in
    // front.
    QCOMPARE(model.helpFile, QStringLiteral("/srv/help/KQBUSER.CHM;/srv/help/KZWUSER.CHM"));
    // Empties the prompt record, so cleanup() finds nothing unexpected from this test.
    m_prompts.clear();
}

void UnionLayerWindowTest::reportPrinter_data()
{
    QTest::addColumn<int>("refusals");
    QTest::addColumn<bool>("askForDialog");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<bool>("dialog");
    // The routing's name is refused once, the system's name then taken on the first retry.
    QTest::newRow("aligned by a retry") << 1 << false << "Laser" << false;
    // A successful alignment leaves the caller's wish for the dialog as it was.
    QTest::newRow("aligned, dialog asked for") << 1 << true << "Laser" << true;
    // Three retries after the routing's try: the fifth setting would have been taken.
    QTest::newRow("never aligned") << 4 << false << "Old printer" << true;
}

void UnionLayerWindowTest::reportPrinter()
{
    QFETCH(int, refusals);
    QFETCH(bool, askForDialog);
    QFETCH(QString, printer);
    QFETCH(bool, dialog);
    TMainForm *form = makeMainForm();
    LaserPrinting printing;
    // The service is a local object, so it is withdrawn again once the call is done.
    SetReportPrinting(&printing);
    StickyPrinterReport report(refusals);
    form->SetRBPrinter(&report, askForDialog, true);
    SetReportPrinting(nullptr);
    QCOMPARE(report.PrinterName(), printer);
    QCOMPARE(report.showPrintDialog, dialog);
    // One message in each row, whether or not the printer could be aligned, and it has to name the
    // system's printer.
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    QVERIFY(m_prompts.messageTexts().constLast().contains(QStringLiteral("Laser")));
    m_prompts.clear();
}

void UnionLayerWindowTest::everyLayerCommandOpensSomethingOrSaysSo()
{
    TMainForm *form = makeMainForm();
    form->Show();
    // The layers' menus and their items in the frame's menus (the frame's own are the frame
    // test's). Left out: commands that change a state rather than open anything. A command
    // whose window is not built says "Feature not enabled" rather than nothing.
    const QStringList quiet = {
        "Standard1", "Forms1", "Zoom1", "WindowTabs1", "Debug1", "Test1",
        // Asks for the year in a modal dialog of its own; the import tests cover it.
        "ImportYearEndVacationDues1"};
    // Collects the names instead of failing at the first one, so a single run lists every command
    // that did nothing.
    QStringList silent;
    // A std::function is needed because the lambda calls itself for submenus; it captures its own
    // variable by reference.
    std::function<void(TMenuItem *)> walk = [&](TMenuItem *parent) {
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem *item = parent->Items(i);
            if (item->Count() > 0) {
                // An item with entries below it is a submenu: its entries are visited, but the
                // item itself is not clicked.
                walk(item);
                continue;
            }
            // Hidden and disabled items are passed over, since a user could not choose them
            // either.
            if (quiet.contains(item->objectName()) || !item->Visible() || !item->Enabled())
                continue;
            const qsizetype before = m_prompts.prompts().size();
            const qsizetype forms = Screen->Forms().size();
            item->Click();
            const bool said = m_prompts.prompts().size() > before;
            // Silent means that neither a prompt was recorded nor the number of open forms
            // changed. Both counts are taken just before the click, so earlier commands do not
            // matter.
            if (!said && Screen->Forms().size() == forms)
                silent << item->objectName();
        }
    };
    for (TMenuItem *menu : {form->Dues1, form->MemberForms, form->Others1})
        walk(menu);
    // Only an administrator may use the generated codes; no one is logged in here.
    QVERIFY(!form->GeneratedCodes1->Enabled());
    // These items are clicked without a look at their visible or enabled state, and here only a
    // prompt counts: a window opening silently would be reported.
    for (TMenuItem *item :
         {form->StandardReports1, form->AutoLetters1, form->GeneralMemberQuery1,
          form->MailingExport1, form->DocumentManager1, form->PCFLookup1, form->GrievanceSetup1,
          form->BasicDivisionDuesAmounts1, form->ExportTableData1, form->MyAuthorizedDivisions1,
          form->Import1, form->MigrateData1,
          form->findChild<TMenuItem *>(QStringLiteral("UserExportPreview1")),
          form->findChild<TMenuItem *>(QStringLiteral("UserExportPrint1")),
          form->findChild<TMenuItem *>(QStringLiteral("UserExportEdit1")),
          form->findChild<TMenuItem *>(QStringLiteral("UserExportNew1"))}) {
        const qsizetype before = m_prompts.prompts().size();
        item->Click();
        if (m_prompts.prompts().size() == before)
            silent << item->objectName();
    }
    QVERIFY2(silent.isEmpty(), qPrintable(QStringLiteral("silent: ") + silent.join(", ")));
    // The commands above prompt on purpose without announcing it, so the record is emptied before
    // cleanup() checks it.
    m_prompts.clear();
}

void UnionLayerWindowTest::screenshot()
{
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    // Without a target folder the test is skipped and not failed, so normal runs write no picture.
    if (folder.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR is not set");
    setOption(QStringLiteral("ImageMode"), QStringLiteral("1"));
    TMainForm *form = makeMainForm();
    form->Show();
    form->resize(1280, 720);
    form->SetCaption(QStringLiteral("Tallyhall Krq"));
    const QList<TForm *> children =
        openChildren({"Member Information", "Manage Batches and Payments", "Tasks", "Reminders",
                      "Dues & Fees Setup"});
    // Given a size of their own first; the tiling below then arranges them over the client area.
    for (TForm *child : children)
        child->resize(420, 260);
    form->ClientArea()->tileSubWindows();
    form->SyncWindowTabs();
    // Lets pending layout and paint events run, so the picture shows the tiled windows and the
    // current tabs.
    QCoreApplication::processEvents();
    // Creates the folder with any missing parents, because saving the picture does not create
    // directories.
    QDir().mkpath(folder);
    QVERIFY(form->grab().save(QDir(folder).filePath(QStringLiteral("mainwindow.png"))));
}

// Supplies main() with the application object that the widgets need before any test can create a
// form.
QTEST_MAIN(UnionLayerWindowTest)
#include "tst_unionlayer_window.moc"
