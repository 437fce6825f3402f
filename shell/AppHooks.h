#pragma once

// The application-wide hooks and the background timers of the main window: the exception hook
// that turns known database and network failures into plain messages, the message hook that
// counts user activity and feeds the bar-code recogniser, the idle auto-shutdown with its
// countdown dialog, the menu-font rescale after a density change, the inbound text-message poll
// and the open-transaction check. The main window makes one TAppHooks, fills in a TAppHooksHost
// with what the hooks need of it, and calls Install() at creation.

#include "platform/ui/Forms.h"
#include "shell/core/AppExceptionRules.h"
#include "shell/core/InboundMessages.h"
#include "shell/core/ShutdownMonitor.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TDatabase;

/// What the hooks need of the main window. Every member may stay unset; an unset action is
/// skipped (Terminate falls back to the application's Terminate, Database to AppDB).
struct TAppHooksHost
{
    /// The window dialogs centre on and the owner of the countdown dialog.
    QPointer<QWidget> MainWindow;
    /// Puts the application's current hint into the first panel of the status bar.
    std::function<void(const QString &Hint)> ShowStatusHint;
    /// Refreshes the database permissions (the File menu's "Refresh Database Permissions").
    std::function<void()> CloneRights;
    /// Clears the auto-shutdown limit for exempt users (the options form's ShutdownSetup).
    std::function<void()> ShutdownSetup;
    /// The main window's hook called just before an automatic shutdown.
    std::function<void()> BeforeAutoShutdown;
    /// Ends the program.
    std::function<void()> Terminate;
    /// Colours the top toolbar dock (yellow while a transaction is open).
    std::function<void(const QColor &Color)> SetTopDockColor;
    /// Shows the menu item "Commit any Unsaved Data".
    std::function<void(bool Visible)> ShowCommitMenuItem;
    /// Re-lays the main window out after the menu font changed (scale by 100/100).
    std::function<void()> RelayoutMainWindow;
    /// Shows a help topic (the countdown dialog's help button).
    std::function<void(int HelpContext)> ShowHelpContext;
    /// The database user whose inbound-message state is kept; AppDB's user when unset.
    std::function<QString()> CurrentUserName;
    /// The main connection; AppDB when null.
    QPointer<TDatabase> Database;
};

/// The warning shown before an idle shutdown: a 60-second countdown with a full bar going down.
/// Its modal result is mrOk when the user chose "Do not shut down" and mrAbort when the time ran
/// out; either closes (hides) it.
class TShutdownDlgForm : public TForm
{
    Q_OBJECT

public:
    static inline const QString SCaption = QStringLiteral("Auto Shutdown!");
    static inline const QString SText = QStringLiteral(
        "This program is shutting down due to no user activity. Press the button to cancel auto "
        "shutdown.");
    static inline const QString SSecondsLabel = QStringLiteral("Seconds before shutdown:");
    static inline const QString SDoNotShutDown = QStringLiteral("Do not shut down");
    static constexpr int HelpContextId = 10170;

    explicit TShutdownDlgForm(QWidget *AOwner = nullptr);

    /// One tick of the dialog's one-second timer (the timer calls it; tests may too).
    void CountdownTimerTimer();
    const shell::TShutdownCountdown &Countdown() const { return m_countdown; }
    QTimer *CountdownTimer() const { return m_timer; }
    QLabel *SecondsValueLabel() const { return m_secondsValue; }
    QProgressBar *ProgressBar() const { return m_progress; }
    QPushButton *DoNotShutDownButton() const { return m_okButton; }
    QPushButton *HelpButton() const { return m_helpButton; }

    std::function<void(int HelpContext)> OnHelp;

protected:
    void FormShow() override;

private:
    void finish(TModalResult result);

    shell::TShutdownCountdown m_countdown;
    QTimer *m_timer = nullptr;
    QLabel *m_secondsValue = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_helpButton = nullptr;
};

/// Registers the main window's dialogs that are opened by class name (TAboutForm,
/// TSystemInfoForm) with the form utility. Install() calls it; more calls do no harm.
void RegisterMainWindowDialogs();

/// The hooks and timers. Owned by the main window (its QObject parent); lives as long as it.
class TAppHooks : public QObject
{
    Q_OBJECT

public:
    /// The transaction-check dock colours.
    static inline const QColor InTransactionColor = QColor(Qt::yellow);
    /// The class library's colour value 16768185 (blue-green-red order): a light blue.
    static inline const QColor NoTransactionColor = QColor(0xB9, 0xDC, 0xFF);
    static inline const QString SCommitted = QStringLiteral("Unsaved data was committed.");
    static inline const QString SNothingToCommit = QStringLiteral("No unsaved data was found");

    explicit TAppHooks(const TAppHooksHost &host, QObject *parent = nullptr);
    ~TAppHooks() override;

    TAppHooksHost &Host() { return m_host; }

    /// Sets the application's exception, message and hint hooks to this object's handlers.
    void Install();
    /// Takes them away again (also done on destruction when still installed).
    void Uninstall();

    /// The hint hook: the application's current hint into the status bar.
    void ShowHint(TObject *Sender);
    /// The exception hook: the last line of error handling (see shell/core/AppExceptionRules.h).
    void AppException(TObject *Sender, Exception &E);
    /// The message hook: user activity resets the idle count; the bar-code form sees the event
    /// first and may swallow it (Handled).
    void ApplicationMessage(QObject *Receiver, QEvent *Event, bool &Handled);

    // Timer handlers.
    void OnMessageExceptionTimerTimer();
    void ShutDownTimerTimer();
    void MenuTimerTimer();
    void InboundSmsTimerTimer();
    void TransactionCheckTimerEvent();

    /// Reads the auto-shutdown options and arms ShutDownTimer (first show).
    void SetupShutdownMonitor();
    /// The same with the option values given.
    void SetupShutdownMonitor(int AutoShutdownMinutes, const QTime &Start, const QTime &End);
    /// Creates and starts TransactionCheckTimer and shows "Commit any Unsaved Data".
    void InitializeTransactionCheckTimer();
    /// The "Commit any Unsaved Data" command.
    void CommitAnyUnsavedData();
    /// Arms the inbound poll (first show, when "Inbound Text Messages" is visible).
    void StartInboundSmsPoll();
    /// Starts MenuTimer (after the window moved to a monitor of another density).
    void StartMenuTimer();

    /// Callbacks of the inbound-message request. Safe to call on any thread: the work is handed
    /// to this object's thread, so the users file and the log are only touched there, one call
    /// after another.
    void OnInboundMessagesSuccess(const shell::TInboundMessageList &AMessages);
    void OnInboundMessagesError(const QString &AErrorMessage);

    /// The folder of the inbound-message files (the option StandardReportDirectory).
    QString InboundFolder() const;

    /// The main connection the hooks look at.
    TDatabase *Database() const;

    QString CurrentExceptionMessage;
    bool TrackDatabaseTransactionState = false;
    shell::TShutdownMonitor &ShutdownMonitor() { return m_shutdown; }
    int ShutDownDelay() const { return m_shutdown.ShutDownDelay; }
    int ShutdownCounter() const { return m_shutdown.ShutdownCounter; }
    bool FIgnoreShutdownTimer() const { return m_shutdown.FIgnoreShutdownTimer; }
    void SetIgnoreShutdownTimer(bool value) { m_shutdown.FIgnoreShutdownTimer = value; }

    QTimer *OnMessageExceptionTimer = nullptr;
    QTimer *ShutDownTimer = nullptr;
    QTimer *MenuTimer = nullptr;
    QTimer *InboundSmsTimer = nullptr;
    /// Created by InitializeTransactionCheckTimer.
    QTimer *TransactionCheckTimer = nullptr;

    /// Shows the countdown dialog modeless, waits until it is hidden and returns its modal
    /// result. Replaceable, so that tests answer it.
    std::function<TModalResult()> RunShutdownDialog;
    /// The folder of the inbound-message files; the option when unset.
    std::function<QString()> InboundFolderProvider;

private:
    TModalResult runShutdownDialogDefault();
    void terminate();
    void handleInboundSuccess(const shell::TInboundMessageList &messages);
    void handleInboundError(const QString &message);

    TAppHooksHost m_host;
    shell::TShutdownMonitor m_shutdown;
    bool m_installed = false;
};
