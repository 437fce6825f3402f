// Every menu command of the main window, as each demo role finds it: the clerk (DEMO as CLERK),
// the office's administrator (DEMO as ADM) and the database administrator (SYSDBA, whom the login
// puts on ADM). Each enabled and shown command is clicked as a user would, after opening the menus
// above it; what it brings is classified (a window, a message, "Feature not enabled", an error, a
// refusal, or nothing at all) and then Window > Close All must leave no window of it behind.
// Questions are answered No or Cancel, so that no command changes data in bulk or leaves.
//
// Each role runs the program's own start-up and login in a child process of this executable (the
// start-up's globals live once per process); the parent reports what the child found.

#include "app/ProgramInstall.h"
#include "controls/zbvPasswordDlg.h"
#include "data/core/zbvLoginSettings.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/fb/Attachment.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "schema/DatabaseBuilder.h"
#include "shell/MAIN.h"
#include "shell/Startup.h"
#include "shell/core/MainWindowRules.h"
#include "testsupport/TestDatabase.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tst_app_menusweep {

/// Commands that are not clicked, and why.
const QHash<QString, QString> &skipped()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("Exit1"), QStringLiteral("leaves the program")},
        // Arranging and closing act on the windows a command opened; Close All runs after every
        // command below.
        {QStringLiteral("Tile2"), QStringLiteral("arranges the open windows")},
        {QStringLiteral("Cascade2"), QStringLiteral("arranges the open windows")},
        {QStringLiteral("Arrange2"), QStringLiteral("arranges the open windows")},
        {QStringLiteral("CloseForm1"), QStringLiteral("closes the active window")},
        {QStringLiteral("CloseAll1"), QStringLiteral("run after every command")},
        // The lens follows the pointer over the program and stays on for the next start; the
        // magnifier's own tests drive it.
        {QStringLiteral("MagnifierOn1"), QStringLiteral("the lens stays on for the next start")},
        {QStringLiteral("MagnifierZoomIn1"), QStringLiteral("acts on the lens")},
        {QStringLiteral("MagnifierZoomOut1"), QStringLiteral("acts on the lens")},
        {QStringLiteral("MagnifierLarger1"), QStringLiteral("acts on the lens")},
        {QStringLiteral("MagnifierSmaller1"), QStringLiteral("acts on the lens")},
    };
    return table;
}

/// Commands that do their work without a window or a word: nothing to see is what they do.
const QHash<QString, QString> &quiet()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("RefreshLookupTables1"), QStringLiteral("reloads the look-up tables")},
        {QStringLiteral("ClearAdvancedReportCache1"), QStringLiteral("empties the report cache")},
        {QStringLiteral("RestoreSplitters1"), QStringLiteral("acts on the active window")},
    };
    return table;
}

/// Commands that say "Feature not enabled", each with the words of the README's "What it does
/// not do" that tell a user so.
const QHash<QString, QString> &notEnabledInReadme()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("Import1"), QStringLiteral("the import window of Tools > Import")},
        {QStringLiteral("MigrateData1"), QStringLiteral("Tools > Migrate Data...")},
    };
    return table;
}

/// Error messages that are the right answer where the sweep clicks: the command, its words, why.
const QList<std::pair<QString, QString>> &rightErrors()
{
    static const QList<std::pair<QString, QString>> table = {
        // Clicked with no window open, it has nothing to show.
        {QStringLiteral("ShowSpecialObjects1"),
         QStringLiteral("You must select a form on the screen.")},
        // The demo office has no push service; the command says so.
        {QStringLiteral("PushNotificationsContactsSync1"),
         QStringLiteral("No push notification service is set up")},
    };
    return table;
}

/// Messages that refuse a command to the role that clicked it.
const QRegularExpression &refusal()
{
    static const QRegularExpression re(
        QStringLiteral("Only an administrator|not authori[sz]ed|do not have (the )?(right|"
                       "permission)|access denied|not allowed to"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

/// Answers every question with No or Cancel where it offers one, cancels every input and file
/// choice, and keeps what was shown.
class SweepPrompts : public PromptService
{
public:
    struct Shown
    {
        TMsgDlgType type;
        QString text;
    };
    QList<Shown> shown;

    TModalResult messageDlg(const QString &, const QString &text, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override
    {
        shown << Shown{type, text};
        for (TMsgDlgBtn refuse : {mbNo, mbCancel, mbAbort, mbClose})
            if (buttons.testFlag(refuse))
                return ModalResultOf(refuse);
        return ModalResultOf(DefaultButtonOf(buttons, defaultButton));
    }
    bool inputQuery(const QString &, const QString &prompt, QString &, bool) override
    {
        shown << Shown{mtCustom, QStringLiteral("[input] ") + prompt};
        return false;
    }
    QString chooseOpenFile(const QString &caption, const QString &, const QString &) override
    {
        shown << Shown{mtCustom, QStringLiteral("[open file] ") + caption};
        return {};
    }
    QStringList chooseOpenFiles(const QString &caption, const QString &, const QString &) override
    {
        shown << Shown{mtCustom, QStringLiteral("[open files] ") + caption};
        return {};
    }
    QString chooseSaveFile(const QString &caption, const QString &, const QString &) override
    {
        shown << Shown{mtCustom, QStringLiteral("[save file] ") + caption};
        return {};
    }
    QString chooseDirectory(const QString &caption, const QString &) override
    {
        shown << Shown{mtCustom, QStringLiteral("[folder] ") + caption};
        return {};
    }
};

/// Addresses handed to the desktop, kept in place of opening them.
class DesktopRecorder : public QObject
{
    Q_OBJECT
public:
    QStringList urls;
public slots:
    void open(const QUrl &url) { urls << url.toString(); }
};

/// Ends the run, naming the command, when one command has not come back in time: a command that
/// waits for ever is a fault the sweep must report rather than wait out.
class Watchdog
{
public:
    Watchdog()
        : m_thread([this] {
              std::unique_lock lock(m_mutex);
              while (!m_stop) {
                  m_wake.wait_for(lock, std::chrono::milliseconds(500));
                  if (!m_command.empty() && m_clock.elapsed() > LimitMs) {
                      std::fprintf(stderr, "FAIL: the command %s did not come back in %d s\n",
                                   m_command.c_str(), LimitMs / 1000);
                      std::fflush(stderr);
                      std::_Exit(2);
                  }
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void start(const QString &command)
    {
        std::lock_guard lock(m_mutex);
        m_command = command.toStdString();
        m_clock.start();
    }
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_command.clear();
    }

private:
    static constexpr int LimitMs = 60000;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_command;
    QElapsedTimer m_clock;
    bool m_stop = false;
    std::thread m_thread;
};

QString windowName(const QWidget *w)
{
    const auto *sub = qobject_cast<const QMdiSubWindow *>(w);
    const QWidget *shown = sub && sub->widget() ? sub->widget() : w;
    return QString::fromLatin1(shown->metaObject()->className()) + QStringLiteral(" \"") +
           shown->windowTitle() + u'"';
}

/// The menu path of an item, as a user reads it.
QString path(const TMenuItem *item)
{
    QStringList parts;
    for (const TMenuItem *at = item; at && at->Parent(); at = at->Parent())
        parts.prepend(StripHotkey(at->Caption()).trimmed());
    return parts.join(QStringLiteral(" > "));
}

} // namespace tst_app_menusweep

using namespace tst_app_menusweep;

const QString SweepChildVariable = QStringLiteral("TH_SWEEP_CHILD");

class AppMenuSweepTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void allowedNotEnabledAreInReadme();
    void everyCommand_data();
    void everyCommand();

private:
    enum Outcome { Opens, Message, NotEnabled, Error, Silent, OutcomeCount };
    struct Counts
    {
        int of[OutcomeCount] = {};
        int skipped = 0;
    };

    bool child() const { return qEnvironmentVariableIsSet(qPrintable(SweepChildVariable)); }
    void runChild(const QString &row);
    /// The program's start-up on the demo office, logged in as `user` with `role` typed in the
    /// login dialog, with the sweep in place of the message loop.
    void startProgram(const QString &user, const QString &role);
    void sweepAll();
    /// The windows shown now: top-level windows and the main window's child windows.
    QList<QPointer<QWidget>> shownWindows() const;
    /// Opens the menus above `item`, as a user does before reaching it.
    static void openMenusAbove(TMenuItem *item);
    static bool reachable(const TMenuItem *item);
    void leafItems(TMenuItem *item, QList<QPointer<TMenuItem>> &into) const;
    /// Clicks one command and classifies it; faults go to `faults`.
    Outcome sweep(TMenuItem *item, QStringList &faults);
    /// Window > Close All; the windows it left behind.
    QStringList closeAll();
    /// Closes what is left, so the next command starts as the first did.
    void clearUp();

    std::unique_ptr<testsupport::TestDatabase> m_db;
    QTemporaryDir m_registry;
    QTemporaryDir m_programDir;
    SettableEnvironment m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
    TLoginSettings m_login;
    QPointer<TMainForm> m_main;
    SweepPrompts m_prompts;
    DesktopRecorder m_desktop;
    QStringList m_modals;
    QTimer m_modalCloser;
    QList<QPointer<QWidget>> m_baseline;
    /// While a command runs: the windows shown before it, and how long others have waited.
    bool m_commandRunning = false;
    QList<QPointer<QWidget>> m_before;
    QHash<QWidget *, int> m_waiting;
    QStringList m_faults;
};

void AppMenuSweepTest::initTestCase()
{
    if (!child())
        return;
    QStandardPaths::setTestModeEnabled(true);
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    m_environment.setProgramFile(m_programDir.filePath(QStringLiteral("tallyhall")));
    // The program file is there, as it is for the program (About reads it).
    QFile program(m_environment.programFile());
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();
    m_scope = std::make_unique<EnvironmentScope>(m_environment);
    InstallProgramParts();
    m_db = std::make_unique<testsupport::TestDatabase>(testsupport::TestDatabase::Where::Embedded,
                                                       true, 40);
    // The embedded engine trusts the user name: the administrator stands in for the technical
    // account, as the demo's settings do. The demo's staff user holds CLERK and ADM.
    m_login.TechnicalUser = QStringLiteral("SYSDBA");
    SetLoginSettingsOverride(&m_login);
    fb::Attachment a = m_db->attach();
    schema::loadDemoStaff(a);
    QFile alias(m_programDir.filePath(QStringLiteral("tallyhall_data.ini")));
    QVERIFY(alias.open(QIODevice::WriteOnly));
    alias.write(QStringLiteral("[Aliases]\nYvqKrq=%1\n[Dialect]\nYvqKrq=3\n")
                    .arg(m_db->params().database)
                    .toUtf8());
    alias.close();
    for (const char *scheme : {"http", "https", "file", "mailto", "tel", "callto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_desktop, "open");
    // Whatever a command shows modally is looked at and closed, as a user who only wanted to see
    // it would; a window that will not close is hidden.
    m_modalCloser.setInterval(40);
    connect(&m_modalCloser, &QTimer::timeout, this, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && !modal->isVisible())
            modal = nullptr;
        if (!modal && m_commandRunning) {
            // A window that waits in a loop of its own without being modal (the searches): one
            // that stays up while the command has not come back is closed the same way.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || w == m_main || m_before.contains(w) ||
                    qobject_cast<QMenu *>(w))
                    continue;
                if (++m_waiting[w] > 5) {
                    modal = w;
                    break;
                }
            }
        }
        if (!modal)
            return;
        const QString name = windowName(modal);
        if (m_modals.isEmpty() || m_modals.last() != name)
            m_modals << name;
        if (auto *form = qobject_cast<TForm *>(modal); form && form->Modal())
            form->SetModalResult(mrCancel);
        else if (form)
            form->Close();
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        if (modal->isVisible() && m_modals.count(name) > 20)
            modal->hide();
    });
}

void AppMenuSweepTest::cleanupTestCase()
{
    if (!child())
        return;
    m_modalCloser.stop();
    for (const char *scheme : {"http", "https", "file", "mailto", "tel", "callto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    SetMainConnectionPreparer({});
    FreeStartupObjects();
    Application->SetMainForm(nullptr);
    SetLoginSettingsOverride(nullptr);
    m_db.reset();
    m_scope.reset();
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void AppMenuSweepTest::allowedNotEnabledAreInReadme()
{
    QFile readme(qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype from = text.indexOf(QStringLiteral("## What it does not do"));
    QVERIFY(from >= 0);
    const QString section = text.mid(from).simplified();
    for (auto it = notEnabledInReadme().cbegin(); it != notEnabledInReadme().cend(); ++it)
        QVERIFY2(section.contains(it.value()), qPrintable(it.key() + u':' + it.value()));
}

void AppMenuSweepTest::startProgram(const QString &user, const QString &role)
{
    SetMainConnectionPreparer([user, role](TzbvDatabase *database) {
        database->OnNewLoginShow = OnLoginDialog([user, role](TzbvPasswordDlg *dialog) {
            QTimer::singleShot(0, dialog, [dialog, user, role] {
                dialog->UserEdit->SetText(user);
                dialog->PasswordEdit->SetText(QStringLiteral("demo"));
                dialog->RoleEdit->SetText(role);
                dialog->BitBtn1->Click();
            });
        });
    });
    StartupSequence startup({QStringLiteral("tallyhall")});
    startup.steps().showSplash = [] {};
    UseProgramMainWindow(startup);
    StartupSequence *raw = &startup;
    startup.steps().runMessageLoop = [this, raw] {
        m_main = qobject_cast<TMainForm *>(raw->mainWindow());
        if (!m_main) {
            m_faults << QStringLiteral("no main window");
            return 0;
        }
        m_modalCloser.start();
        m_main->resize(1280, 800);
        m_main->Show();
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        qInfo().noquote() << QStringLiteral("logged in: ") + m_main->Caption();
        for (const SweepPrompts::Shown &shown : std::as_const(m_prompts.shown))
            qInfo().noquote() << QStringLiteral("  start-up said: ") + shown.text;
        // What start-up showed stays; the sweep begins from here.
        closeAll();
        clearUp();
        m_baseline = shownWindows();
        sweepAll();
        m_modalCloser.stop();
        delete m_main.data();
        return 0;
    };
    QCOMPARE(startup.Run(), 0);
}

QList<QPointer<QWidget>> AppMenuSweepTest::shownWindows() const
{
    QList<QPointer<QWidget>> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != m_main && !qobject_cast<QMenu *>(w) &&
            !w->inherits("TYvqMagnifier"))
            shown << w;
    if (m_main && m_main->ClientArea())
        for (QMdiSubWindow *sub : m_main->ClientArea()->subWindowList())
            if (sub->isVisible())
                shown << sub;
    return shown;
}

void AppMenuSweepTest::openMenusAbove(TMenuItem *item)
{
    QList<TMenuItem *> chain;
    for (TMenuItem *at = item->Parent(); at && at->Parent(); at = at->Parent())
        chain.prepend(at);
    for (TMenuItem *menu : chain)
        emit menu->SubMenu()->aboutToShow();
}

bool AppMenuSweepTest::reachable(const TMenuItem *item)
{
    for (const TMenuItem *at = item; at && at->Parent(); at = at->Parent())
        if (!at->Enabled() || !at->Visible())
            return false;
    return true;
}

void AppMenuSweepTest::leafItems(TMenuItem *item, QList<QPointer<TMenuItem>> &into) const
{
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem *child = item->Items(i);
        if (child->Count() > 0)
            leafItems(child, into);
        else if (!child->objectName().isEmpty() && child->Caption() != QLatin1String("-"))
            into << child;
    }
}

AppMenuSweepTest::Outcome AppMenuSweepTest::sweep(TMenuItem *item, QStringList &faults)
{
    const QString name = path(item) + QStringLiteral(" (") + item->objectName() + u')';
    m_prompts.shown.clear();
    m_modals.clear();
    m_desktop.urls.clear();
    const QList<QPointer<QWidget>> before = shownWindows();
    const bool checked = item->Checked();
    {
        static Watchdog watchdog;
        watchdog.start(name);
        m_before = before;
        m_waiting.clear();
        m_commandRunning = true;
        item->Click();
        m_commandRunning = false;
        // A window may open from a queued call; give it a moment.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 150)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // The program's own loop frees what was let go; this one runs outside it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        watchdog.stop();
    }
    QStringList opened = m_modals;
    for (const QPointer<QWidget> &w : shownWindows())
        if (w && !before.contains(w))
            opened << windowName(w);
    opened << m_desktop.urls;
    if (item->Checked() != checked)
        opened << QStringLiteral("[toggled]");

    QStringList errors, refusals, notEnabled, messages;
    for (const SweepPrompts::Shown &shown : std::as_const(m_prompts.shown)) {
        if (refusal().match(shown.text).hasMatch())
            refusals << shown.text;
        else if (shown.text.contains(custmain::SFeatureNotEnabled))
            notEnabled << shown.text;
        else if (shown.type == mtError &&
                 !std::any_of(rightErrors().cbegin(), rightErrors().cend(), [&](const auto &right) {
                     return right.first == item->objectName() && shown.text.contains(right.second);
                 }))
            errors << shown.text;
        else
            messages << shown.text;
    }
    const QString shownText = QStringList(opened + messages).join(QStringLiteral(" | "));
    Outcome outcome = Silent;
    if (!refusals.isEmpty()) {
        outcome = Error;
        faults << name + QStringLiteral(": enabled, then refused: ") + refusals.join(u'|');
    } else if (!errors.isEmpty()) {
        outcome = Error;
        faults << name + QStringLiteral(": error: ") + errors.join(u'|');
    } else if (!notEnabled.isEmpty()) {
        outcome = NotEnabled;
        if (!notEnabledInReadme().contains(item->objectName()))
            faults << name + QStringLiteral(": \"Feature not enabled\", not in the README");
    } else if (!opened.isEmpty()) {
        outcome = Opens;
    } else if (!messages.isEmpty()) {
        outcome = Message;
    } else if (!quiet().contains(item->objectName())) {
        faults << name + QStringLiteral(": nothing opened and nothing said");
    }
    qInfo().noquote() << QStringLiteral("  %1 -> %2 %3")
                             .arg(name,
                                  QStringList{QStringLiteral("opens"), QStringLiteral("message"),
                                              QStringLiteral("FNE"), QStringLiteral("error"),
                                              QStringLiteral("silent")}
                                      .at(outcome),
                                  (QStringList{shownText.left(200)} + errors + refusals)
                                      .join(QStringLiteral(" | ")));

    const QStringList left = closeAll();
    if (!left.isEmpty())
        faults << name + QStringLiteral(": left open after Window > Close All: ") +
                      left.join(QStringLiteral(", "));
    clearUp();
    return outcome;
}

QStringList AppMenuSweepTest::closeAll()
{
    if (!m_main)
        return {};
    TMenuItem *closeAllItem = m_main->CloseAll1;
    openMenusAbove(closeAllItem);
    m_prompts.shown.clear();
    closeAllItem->Click();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList left;
    for (const QPointer<QWidget> &w : shownWindows())
        if (w && !m_baseline.contains(w))
            left << windowName(w);
    if (!left.isEmpty())
        for (const SweepPrompts::Shown &shown : std::as_const(m_prompts.shown))
            left << QStringLiteral("asked: ") + shown.text;
    return left;
}

void AppMenuSweepTest::clearUp()
{
    // Closed as the user would with the window's own close box; globals of the program may
    // still point at them, so they are not freed here.
    for (const QPointer<QWidget> &w : shownWindows()) {
        if (!w || m_baseline.contains(w))
            continue;
        auto *sub = qobject_cast<QMdiSubWindow *>(w);
        QWidget *shown = sub && sub->widget() ? sub->widget() : w.data();
        if (auto *form = qobject_cast<TForm *>(shown))
            form->Close();
        if (w && w->isVisible())
            w->hide();
    }
    QApplication::processEvents();
}

void AppMenuSweepTest::everyCommand_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("role");
    QTest::newRow("DEMO as CLERK") << QStringLiteral("DEMO") << QStringLiteral("CLERK");
    QTest::newRow("DEMO as ADM") << QStringLiteral("DEMO") << QStringLiteral("ADM");
    // The database administrator with no role typed, and naming himself in the role box.
    QTest::newRow("SYSDBA") << QStringLiteral("SYSDBA") << QString();
    QTest::newRow("SYSDBA as SYSDBA") << QStringLiteral("SYSDBA") << QStringLiteral("SYSDBA");
}

void AppMenuSweepTest::everyCommand()
{
    QFETCH(QString, user);
    QFETCH(QString, role);
    if (!child()) {
        runChild(QString::fromLatin1(QTest::currentDataTag()));
        return;
    }
    startProgram(user, role);
    for (const QString &fault : std::as_const(m_faults))
        qInfo().noquote() << QStringLiteral("FAULT ") + fault;
    QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(m_faults.size())));
}

void AppMenuSweepTest::runChild(const QString &row)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(SweepChildVariable, QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Commands that write beside the program when no folder is set write here.
    QTemporaryDir work;
    process.setWorkingDirectory(work.path());
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("tst_app_menusweep"), QStringLiteral("everyCommand:") + row});
    QVERIFY(process.waitForStarted());
    process.waitForFinished(-1);
    const QString output = QString::fromUtf8(process.readAll());
    const bool verbose = qEnvironmentVariableIsSet("TH_SWEEP_VERBOSE");
    for (const QString &line : output.split(u'\n')) {
        const bool command = line.contains(QStringLiteral(")   "));
        if ((verbose || !command) &&
            (line.startsWith(QLatin1String("QINFO")) || line.startsWith(QLatin1String("FAIL")) ||
             line.startsWith(QLatin1String("QFATAL"))))
            qInfo().noquote() << line.mid(line.indexOf(QStringLiteral(") ")) + 2);
    }
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(QStringLiteral("the sweep as %1 failed").arg(row)));
}

void AppMenuSweepTest::sweepAll()
{
    QList<QPointer<TMenuItem>> items;
    leafItems(m_main->Menu()->Items(), items);
    // TH_SWEEP_ONLY=About1,Members1 clicks only those commands.
    if (const QString only = qEnvironmentVariable("TH_SWEEP_ONLY"); !only.isEmpty()) {
        const QStringList names = only.split(u',');
        items.removeIf([&](const QPointer<TMenuItem> &item) {
            return !item || !names.contains(item->objectName());
        });
    }
    Counts counts;
    for (const QPointer<TMenuItem> &item : std::as_const(items)) {
        if (!item || !m_main)
            continue;
        openMenusAbove(item);
        if (!reachable(item))
            continue;
        if (const auto skip = skipped().constFind(item->objectName());
            skip != skipped().constEnd()) {
            ++counts.skipped;
            qInfo().noquote() << QStringLiteral("  %1 skipped: %2").arg(path(item), *skip);
            continue;
        }
        ++counts.of[sweep(item, m_faults)];
    }
    qInfo().noquote() << QStringLiteral("%1: %2 opens, %3 message, %4 \"Feature not enabled\", "
                                        "%5 error, %6 silent, %7 skipped")
                             .arg(QString::fromLatin1(QTest::currentDataTag()))
                             .arg(counts.of[Opens])
                             .arg(counts.of[Message])
                             .arg(counts.of[NotEnabled])
                             .arg(counts.of[Error])
                             .arg(counts.of[Silent])
                             .arg(counts.skipped);
}

QTEST_MAIN(AppMenuSweepTest)
#include "tst_app_menusweep.moc"
