#pragma once

// The program block: style, splash window, main window, workstation settings, the login through
// the central data module's connection, the title, the services and the message loop. The steps
// are injectable so that tests and the benchmark can run the same order with doubles.

#include "platform/ui/Forms.h"
#include "shell/core/DebugMode.h"
#include "shell/core/StartupRules.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TAttachmentHold;
class TImage;
class TLabel;
class TzbvDatabase;
namespace fb {
struct ConnectionParams;
}

/// The borderless "Welcome" window shown while the program starts (freed at the main window's
/// first show).
class TSplashForm : public TForm
{
    Q_OBJECT

public:
    explicit TSplashForm(QWidget *AOwner = nullptr);
    /// Fills the second label (the notice line).
    void FormCreate() override;
    /// Shows the window and paints it at once, before start-up goes on without an event loop.
    void ShowPainted();

    TImage *Image1 = nullptr;
    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
};

extern QPointer<TSplashForm> SplashForm;

/// The central data module: made by SecurityOK through the form utility. A later subsystem
/// registers the real class "TDataForm"; until then a stand-in holding only the main connection
/// is made. Its main connection is the child named "DatabaseYvq".
extern QPointer<TForm> DataForm;
inline const QString CentralDataModuleClass = QStringLiteral("TDataForm");
/// The main connection of the central data module; nullptr before SecurityOK.
TzbvDatabase *DataModuleDatabase();

/// Where the main connection goes when the program was started with "--database PATH": the
/// connection string replaces the alias file's entry. Empty: the alias file decides.
void SetMainDatabaseOverride(const QString &connectionString);
QString MainDatabaseOverride();
/// Called on the main connection after its settings are made and before it opens (the
/// benchmark sets the automatic login here).
void SetMainConnectionPreparer(std::function<void(TzbvDatabase *)> preparer);

/// Creates the central data module, opens its connection (the login dialog) and stores the user
/// name in INIForm. Raises what the connection raises; a cancelled login, or a program that is
/// already terminating, raises EAbort. An early attachment in progress (TEarlyAttachment) is
/// waited for and serves the login's first check and then the main connection.
void SecurityOK();

/// The main database attached on a worker thread while the splash and the main window are made,
/// with the credentials the login's options check and then the main connection sign in with, so
/// that loading the engine and opening the database overlap the window's making. The login takes
/// it over (SecurityOK); a failed attach is forgotten, and the login's own attach then says why.
/// Only for a database of this machine's own engine: a server that does not answer would keep
/// the login waiting longer than the login's quick server check does.
class TEarlyAttachment
{
public:
    /// Starts attaching on a worker thread.
    explicit TEarlyAttachment(const fb::ConnectionParams &params);
    /// Waits for the worker; detaches what nobody took over.
    ~TEarlyAttachment();
    TEarlyAttachment(const TEarlyAttachment &) = delete;
    TEarlyAttachment &operator=(const TEarlyAttachment &) = delete;

    /// The parameters of the login's first check for an ordinary user (not the database
    /// administrator, no directory password rule): the main database of the command line or
    /// the alias file, the technical account of the site settings. nullopt when the database
    /// cannot be named or is not a file of this machine.
    static std::optional<fb::ConnectionParams> LoginCheckParams();
    /// Starts one for the program's start-up (LoginCheckParams), in force until it ends;
    /// nothing when the parameters are unknown.
    static std::unique_ptr<TEarlyAttachment> StartForLogin();
    /// The early attachment in force (the last one started and not yet ended), or nullptr.
    static TEarlyAttachment *Current();

    /// Waits for the worker, then hands the attachment to `hold`. False when the attach failed
    /// or it was handed over before.
    bool HandTo(TAttachmentHold &hold);
    /// Waits for the worker: the engine's id of the attachment made; 0 after a failure.
    qint64 AttachmentId();

private:
    struct Data;
    std::unique_ptr<Data> d;
    TEarlyAttachment *m_outer = nullptr;
};

/// The title rules applied to a main window: the application's title, the window caption and
/// colour, from the login's user and role, the session's first alias and the command line.
/// Answers the title, which the main window keeps as its message name.
QString ApplyMainWindowTitle(TForm *mainForm, const QString &applicationTitle,
                             const QStringList &arguments);

/// Frees what start-up made, last made first: the code-table module, the general utilities,
/// the form utility, the database utility, the workstation settings (written back), the central
/// data module and the splash window. Safe to call more than once.
void FreeStartupObjects();

/// Reads "SavedStyleName" (default "Windows") and switches to that style when it is known;
/// an unknown name changes nothing and reports nothing.
void ApplySavedStyle();

/// The creation-time steps of start-up that live outside the main window's widgets: the
/// development-workstation switch, the debug log beside the program, the admin-folder check and
/// the version-check refresh. Runs once per process (the main window's create handler or, when
/// it did not, the start-up sequence); later calls do nothing. Answers false when the program
/// was started from an admin folder (the message has been shown and termination requested).
bool RunStartupCreateSteps(const QStringList &params);
/// Whether RunStartupCreateSteps has run (tests reset it).
bool StartupCreateStepsDone();
void ResetStartupCreateSteps();

/// With TH_STARTUP_TRACE set in the environment, writes "start-up <ms> ms: <what>" to the
/// standard error output, counted from the process's first mark; otherwise does nothing. The
/// start-up block's steps, the early attachment's worker, the login's wait for it and the main
/// window's first-show steps mark themselves, so a profile of start-up can say which step the
/// time went to and whether the login waited for the database. Safe from any thread once the
/// first mark has been made.
void StartupTraceMark(const QString &what);

/// The program block in its order, each step logged by name. Every step is a function that
/// tests replace; the defaults are the program's own.
class StartupSequence
{
public:
    struct Steps
    {
        /// Before the rest: the login's first attachment started on a worker thread (its owner
        /// is kept until the login has ended); nullptr when there is none.
        std::function<std::unique_ptr<TEarlyAttachment>()> attachEarly;
        /// 2: the saved style.
        std::function<void()> applyStyle;
        /// 3-4: hourglass, splash window.
        std::function<void()> showSplash;
        /// 6: the main window (required); it becomes the application's main form.
        std::function<TForm *()> createMainWindow;
        /// The creation-time steps outside the window (RunStartupCreateSteps with the command
        /// line); false stops at the login, silently.
        std::function<bool(const QStringList &)> createSteps;
        /// 7: workstation settings and schema maintenance.
        std::function<void()> createSettings;
        /// 8: the login (SecurityOK).
        std::function<void()> login;
        /// 8: the title (the main window's SetTitle).
        std::function<void(TForm *)> setTitle;
        /// 9: database utility, form utility, general utilities, code-table module.
        std::function<void()> createServices;
        /// 11: the role rights on the main window.
        std::function<void(TForm *)> applyRoleRights;
        /// 12: the message loop; its result is the exit code.
        std::function<int()> runMessageLoop;
        /// Shows the message of a failed login or title (a plain message box by default).
        std::function<void(const QString &)> showError;
        /// Milliseconds since some fixed point, for the step times in the log.
        std::function<qint64()> clock;
    };

    /// Every step the program's own; `arguments` is the full command line (argument 0 the
    /// program). The main window factory must still be given.
    explicit StartupSequence(QStringList arguments);
    ~StartupSequence();

    Steps &steps() { return m_steps; }
    const QStringList &arguments() const { return m_arguments; }

    /// Runs the block; answers the exit code: the message loop's, or 0 after a cancelled login
    /// (no message), or 1 after a failed login (message shown). Errors outside the class
    /// library's exception family pass through. What start-up made is freed after the message
    /// loop (FreeStartupObjects).
    int Run();

    struct LoggedStep
    {
        QString name;
        qint64 atMs = 0;
    };
    /// The steps that ran, in order, with the clock's reading when each began.
    const QVector<LoggedStep> &log() const { return m_log; }
    QStringList stepNames() const;
    /// The main window made by the run (nullptr when freed after a failure).
    TForm *mainWindow() const { return m_mainWindow; }

private:
    void step(const QString &name);
    void freeAfterFailure();

    QStringList m_arguments;
    Steps m_steps;
    QVector<LoggedStep> m_log;
    QPointer<TForm> m_mainWindow;
    QElapsedTimer m_elapsed;
    std::unique_ptr<TEarlyAttachment> m_earlyAttachment;
};

/// Step names of the log, in the order the block runs them.
namespace startup_steps {
inline const QString ApplyStyle = QStringLiteral("style");
inline const QString ShowSplash = QStringLiteral("splash");
inline const QString AppTitle = QStringLiteral("application title");
inline const QString CreateMainWindow = QStringLiteral("main window");
inline const QString CreateSteps = QStringLiteral("create steps");
inline const QString CreateSettings = QStringLiteral("settings");
inline const QString Login = QStringLiteral("login");
inline const QString TitleWindow = QStringLiteral("window title");
inline const QString CreateServices = QStringLiteral("services");
inline const QString Icon = QStringLiteral("icon");
inline const QString RoleRights = QStringLiteral("role rights");
inline const QString MessageLoop = QStringLiteral("message loop");
inline const QString Stopped = QStringLiteral("stopped");
} // namespace startup_steps
