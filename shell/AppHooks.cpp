/*
 * Connects the application's exception, message and hint hooks and a set of timers to the main
 * window, which is reached through the optional callbacks in m_host. Install() sets the hooks; the
 * timers are created stopped and are started by the setup and start methods or by a caught
 * exception. Key presses and left clicks reset the idle monitor that ShutDownTimer advances, and
 * when that asks for the dialog, the countdown's modal result decides between ending the program
 * and counting again. Inbound-message replies arrive on another thread and are handed over before
 * they touch files or show notifications.
 */
#include "shell/AppHooks.h"

#include "controls/DPIUtil.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvFileLogger.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/ScopeGuards.h"
#include "shell/About.h"
#include "shell/CustBarcode.h"
#include "shell/SystemInfo.h"
#include "shell/core/MenuFontRules.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// Countdown dialog

TShutdownDlgForm::TShutdownDlgForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("ShutdownDlgForm"));
    SetCaption(SCaption);
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons());
    SetFormStyle(fsStayOnTop);
    SetPosition(poMainFormCenter);
    SetHelpContext(HelpContextId);

    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(SText, this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    layout->addWidget(text);

    auto *secondsRow = new QHBoxLayout;
    auto *secondsLabel = new QLabel(SSecondsLabel, this);
    secondsLabel->setObjectName(QStringLiteral("Label2"));
    m_secondsValue = new QLabel(QString::number(shell::TShutdownCountdown::TotalSeconds), this);
    m_secondsValue->setObjectName(QStringLiteral("SecondsLabel"));
    secondsRow->addWidget(secondsLabel);
    secondsRow->addWidget(m_secondsValue);
    secondsRow->addStretch();
    layout->addLayout(secondsRow);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar is a percentage and starts full; FormShow() and each tick set it from the
    // countdown's Progress().
    m_progress->setRange(0, 100);
    m_progress->setValue(100);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_okButton = new QPushButton(SDoNotShutDown, this);
    m_okButton->setObjectName(QStringLiteral("OKBtn"));
    m_okButton->setDefault(true);
    m_okButton->setProperty("Default", true);
    m_helpButton = new QPushButton(QStringLiteral("&Help"), this);
    m_helpButton->setObjectName(QStringLiteral("HelpBtn"));
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_helpButton);
    layout->addLayout(buttons);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { CountdownTimerTimer(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { finish(mrOk); });
    // OnHelp is looked up at the click, so it may be assigned after construction, as
    // runShutdownDialogDefault() does.
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(HelpContext());
    });
}

// Showing the dialog restarts the countdown and brings bar and number in line with it at once, not
// only at the first tick a second later.
void TShutdownDlgForm::FormShow()
{
    TForm::FormShow();
    m_countdown.Start();
    m_progress->setValue(m_countdown.Progress());
    m_secondsValue->setText(QString::number(m_countdown.Remaining));
    m_timer->start();
}

void TShutdownDlgForm::CountdownTimerTimer()
{
    // The value passed is the timer's nominal 1000 ms, not the time that really went by.
    const bool expired = m_countdown.Tick(m_timer->interval());
    m_progress->setValue(m_countdown.Progress());
    m_secondsValue->setText(QString::number(m_countdown.Remaining));
    if (expired)
        finish(mrAbort);
}

void TShutdownDlgForm::finish(TModalResult result)
{
    // Stopped first, so that no later tick can replace the user's mrOk with mrAbort.
    m_timer->stop();
    SetModalResult(result);
    // Shown modeless, so a modal result alone does not close it.
    if (!Modal())
        Hide();
}

// ---------------------------------------------------------------------------------------------
// Hooks

TAppHooks::TAppHooks(const TAppHooksHost &host, QObject *parent) : QObject(parent), m_host(host)
{
    setObjectName(QStringLiteral("AppHooks"));
    // Each timer is a child of this object, so it is deleted with it, and none is started here.
    auto makeTimer = [this](const char *name, int interval, void (TAppHooks::*handler)()) {
        auto *timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setInterval(interval);
        connect(timer, &QTimer::timeout, this, handler);
        return timer;
    };
    OnMessageExceptionTimer =
        makeTimer("OnMessageExceptionTimer", 50, &TAppHooks::OnMessageExceptionTimerTimer);
    ShutDownTimer = makeTimer("ShutDownTimer", 5000, &TAppHooks::ShutDownTimerTimer);
    MenuTimer = makeTimer("MenuTimer", 5000, &TAppHooks::MenuTimerTimer);
    MenuTimer->setSingleShot(true);
    InboundSmsTimer = makeTimer("InboundSmsTimer", 60000, &TAppHooks::InboundSmsTimerTimer);
}

TAppHooks::~TAppHooks()
{
    // The installed handlers capture this object, so they must be gone before it is.
    Uninstall();
}

void RegisterMainWindowDialogs()
{
    RegisterFormType<TAboutForm>();
    RegisterFormType<TSystemInfoForm>();
}

void TAppHooks::Install()
{
    RegisterMainWindowDialogs();
    TApplication *app = Application;
    // The assignments replace handlers set earlier; they are not chained, and Uninstall() clears
    // them without restoring the old ones.
    app->OnException = [this](TObject *Sender, Exception &E) { AppException(Sender, E); };
    app->OnMessage = [this](QObject *Receiver, QEvent *Event, bool &Handled) {
        ApplicationMessage(Receiver, Event, Handled);
    };
    app->OnHint = [this](TObject *Sender) { ShowHint(Sender); };
    m_installed = true;
}

void TAppHooks::Uninstall()
{
    // Does nothing on a second call, and leaves Application alone when the Qt application object
    // no longer exists, as can happen on a late destruction.
    if (!m_installed || !QCoreApplication::instance())
        return;
    TApplication *app = Application;
    app->OnException = nullptr;
    app->OnMessage = nullptr;
    app->OnHint = nullptr;
    m_installed = false;
}

void TAppHooks::ShowHint(TObject *Sender)
{
    Q_UNUSED(Sender);
    if (m_host.ShowStatusHint)
        m_host.ShowStatusHint(Application->Hint());
}

void TAppHooks::AppException(TObject *Sender, Exception &E)
{
    Q_UNUSED(Sender);
    // EAbort is the class library's silent exception: it ends an operation without telling the
    // user.
    if (dynamic_cast<EAbort *>(&E))
        return;
    const shell::AppExceptionReaction reaction =
        shell::AppExceptionReactionFor(E.Message(), shell::EngineInfoOf(E));
    // Log-only errors never reach the dialog, even if the reaction also has show set. Without a
    // logger they are dropped, and without AppDB they are logged with an empty user.
    if (reaction.logOnly) {
        if (DebugLogger) {
            const QString user = AppDB ? AppDB->GetCurrentUserID() : QString();
            DebugLogger->LogMessage(reaction.text, user, true);
        }
        return;
    }
    if (!reaction.show)
        return;
    const TModalResult answer = MessageDlg(reaction.text, reaction.type, reaction.buttons);
    // Runs once the message box is closed, whatever the answer was.
    if (reaction.refreshPermissions && m_host.CloneRights)
        m_host.CloneRights();
    if (reaction.yesTerminates && answer == mrYes)
        terminate();
}

void TAppHooks::ApplicationMessage(QObject *Receiver, QEvent *Event, bool &Handled)
{
    Q_UNUSED(Receiver);
    if (!Event)
        return;
    // Only key presses and the left mouse button count as activity; moving the mouse, the wheel
    // and other buttons do not. This comes before the bar-code form, so an event it swallows still
    // resets the idle count.
    if (Event->type() == QEvent::KeyPress)
        m_shutdown.UserActivity();
    else if (Event->type() == QEvent::MouseButtonPress &&
             static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton)
        m_shutdown.UserActivity();

    if (!BarCodeForm)
        return;
    // EAbort is caught first and dropped, because the handler for Exception would otherwise report
    // it like an ordinary failure.
    try {
        BarCodeForm->ProcessMessage(Event, Handled);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        // Not shown from inside the event filter: the timer raises it from the event loop.
        CurrentExceptionMessage = e.Message();
        // Starting a running timer restarts its 50 ms, and there is one message field, so of
        // several failures in quick succession only the last is reported.
        OnMessageExceptionTimer->start();
    } catch (const std::exception &e) {
        CurrentExceptionMessage = QString::fromLocal8Bit(e.what());
        OnMessageExceptionTimer->start();
    }
}

void TAppHooks::OnMessageExceptionTimerTimer()
{
    // The timer repeats, and a message box opened by the exception handler runs its own event
    // loop, so without this stop the same error would be raised again every 50 ms.
    OnMessageExceptionTimer->stop();
    // Only the text was kept, so the handler receives a plain Exception and not the type that was
    // first thrown.
    Application->HandleException(this, std::make_exception_ptr(Exception(CurrentExceptionMessage)));
}

void TAppHooks::SetupShutdownMonitor()
{
    // Has to run before the options are read, because it may clear the limit for an exempt user.
    if (m_host.ShutdownSetup)
        m_host.ShutdownSetup();
    const int minutes = GlobalOptionByName(QStringLiteral("AutoShutdownMinutes"))->AsInteger();
    const QTime start =
        GlobalOptionByName(QStringLiteral("AutoShutdownStartTime"))->AsTime().toTime();
    const QTime end = GlobalOptionByName(QStringLiteral("AutoShutdownEndTime"))->AsTime().toTime();
    SetupShutdownMonitor(minutes, start, end);
}

void TAppHooks::SetupShutdownMonitor(int AutoShutdownMinutes, const QTime &Start, const QTime &End)
{
    m_shutdown.Setup(AutoShutdownMinutes, Start, End);
    // May be called again with new values: a limit that is now off stops the timer, and one still
    // on starts its five seconds afresh.
    if (m_shutdown.Enabled())
        ShutDownTimer->start();
    else
        ShutDownTimer->stop();
}

void TAppHooks::ShutDownTimerTimer()
{
    const auto result = m_shutdown.Tick(ShutDownTimer->interval(), Environment().now().time());
    if (result != shell::TShutdownMonitor::TickResult::ShowDialog)
        return;
    // The dialog waits in a nested event loop where timers keep firing. Left running, this one
    // could ask for a second countdown while the first is still open.
    ShutDownTimer->stop();
    const TModalResult modalResult =
        RunShutdownDialog ? RunShutdownDialog() : runShutdownDialogDefault();
    // In the class library's usual numbering mrOk is 1, mrCancel 2 and mrAbort 3, so the expired
    // countdown (3) ends the program, while the button (1) and a dialog that vanished (2) go to
    // the other branch.
    if (modalResult > mrCancel) {
        if (m_host.BeforeAutoShutdown)
            m_host.BeforeAutoShutdown();
        terminate();
    } else {
        m_shutdown.Cancelled();
        ShutDownTimer->start();
    }
}

TModalResult TAppHooks::runShutdownDialogDefault()
{
    // The main window owns the dialog and may delete it while the loop below runs. The guarded
    // pointer then turns null and the result stays mrCancel, which means no shutdown.
    QPointer<TShutdownDlgForm> dialog = TForm::Create<TShutdownDlgForm>(m_host.MainWindow);
    dialog->OnHelp = m_host.ShowHelpContext;
    QEventLoop loop;
    dialog->OnHide = [&loop](TObject *) { loop.quit(); };
    dialog->Show();
    // A quit() sent before exec() has no effect, so waiting for a dialog that is already hidden
    // would never end.
    if (dialog && dialog->isVisible())
        loop.exec();
    TModalResult result = mrCancel;
    if (dialog) {
        result = dialog->ModalResult();
        // The handler refers to the local loop and must not run while the dialog is being deleted.
        dialog->OnHide = nullptr;
        delete dialog.data();
    }
    return result;
}

void TAppHooks::terminate()
{
    if (m_host.Terminate)
        m_host.Terminate();
    else
        Application->Terminate();
}

void TAppHooks::StartMenuTimer()
{
    // Starting again while it is pending restarts the five seconds, so several moves in a row end
    // in one rescale.
    MenuTimer->start();
}

void TAppHooks::MenuTimerTimer()
{
    MenuTimer->stop();
    UpdateDPIVariables();
    const int current = ActualWindowsDPI;
    const int original = OriginalWindowsDPI;
    // Example: with 144 originally and 96 now, only the menu and hint fonts are resized. An equal
    // or higher density goes to the other branch.
    if (current < original) {
        const int size = shell::MenuFontSizeAfterDpiChange(zbvApplicationFontSize, current,
                                                           original, AdditionalZoomPercent);
        // The current font is taken and only its size changed, so family and style stay as they
        // are.
        QFont menuFont = Screen->MenuFont();
        menuFont.setPointSize(size);
        Screen->SetMenuFont(menuFont);
        QFont hintFont = Screen->HintFont();
        hintFont.setPointSize(size);
        Screen->SetHintFont(hintFont);
    } else {
        SetAppWindowFonts(96, current);
    }
    if (m_host.RelayoutMainWindow)
        m_host.RelayoutMainWindow();
}

TDatabase *TAppHooks::Database() const
{
    // The host holds a guarded pointer, so once that connection is deleted the hooks fall back to
    // AppDB.
    if (m_host.Database)
        return m_host.Database;
    return AppDB.data();
}

void TAppHooks::InitializeTransactionCheckTimer()
{
    // Created and connected once; a later call only restarts it, which avoids a second connection
    // and double events. The dock is first coloured when the 15 seconds have passed.
    if (!TransactionCheckTimer) {
        TransactionCheckTimer = new QTimer(this);
        TransactionCheckTimer->setObjectName(QStringLiteral("TransactionCheckTimer"));
        TransactionCheckTimer->setInterval(15000);
        connect(TransactionCheckTimer, &QTimer::timeout, this,
                &TAppHooks::TransactionCheckTimerEvent);
    }
    TransactionCheckTimer->start();
    if (m_host.ShowCommitMenuItem)
        m_host.ShowCommitMenuItem(true);
}

void TAppHooks::TransactionCheckTimerEvent()
{
    TDatabase *db = Database();
    // The order matters: a missing connection is ruled out first, and only a connected one is
    // asked about its transaction.
    const bool open = db && db->Connected() && db->InTransaction();
    if (m_host.SetTopDockColor)
        m_host.SetTopDockColor(open ? InTransactionColor : NoTransactionColor);
}

void TAppHooks::CommitAnyUnsavedData()
{
    TDatabase *db = Database();
    if (db && db->Connected() && db->InTransaction()) {
        // If this throws, the confirmation below is not shown and the error goes on to the caller.
        db->Commit();
        ShowMessage(SCommitted);
    } else {
        ShowMessage(SNothingToCommit);
    }
}

// ---------------------------------------------------------------------------------------------
// Inbound text messages

void TAppHooks::StartInboundSmsPoll()
{
    InboundSmsTimer->start();
}

QString TAppHooks::InboundFolder() const
{
    // Looked up on each call, so a changed option applies without a restart.
    const QString folder =
        InboundFolderProvider
            ? InboundFolderProvider()
            : GlobalOptionByName(QStringLiteral("StandardReportDirectory"))->AsString();
    return shell::WithTrailingDelimiter(folder);
}

void TAppHooks::InboundSmsTimerTimer()
{
    InboundSmsTimer->stop();
    // The next poll comes a minute later whatever this one does; it does not wait for the
    // request started here.
    const th::ScopeGuard rearm([timer = InboundSmsTimer] { timer->start(); });

    try {
        TDatabase *db = Database();
        const QString databaseName = db ? db->DatabaseName() : QString();
        shell::IInboundMessageService &service = shell::InboundMessageService();
        const shell::TTextCredentials credentials = service.GetTextCredentials(databaseName);
        // The request calls back on its own thread: the work is queued to this thread, and
        // dropped when the hooks are gone by then.
        QPointer<TAppHooks> self(this);
        service.StartRecentInboundMessages(
            credentials, 1, 1,
            [self](const shell::TInboundMessageList &messages) {
                // Queued to the application object and not to the hooks, since these may already
                // be deleted when the reply comes. The pointer is tested only when the call
                // arrives in the application's thread, where it cannot race with their deletion.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, messages] {
                        if (self)
                            self->handleInboundSuccess(messages);
                    },
                    Qt::QueuedConnection);
            },
            [self](const QString &error) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, error] {
                        if (self)
                            self->handleInboundError(error);
                    },
                    Qt::QueuedConnection);
            });
    } catch (...) {
        // A missing account or a request that cannot start is tried again at the next poll.
    }
}

void TAppHooks::OnInboundMessagesSuccess(const shell::TInboundMessageList &AMessages)
{
    // On the object's own thread the work is done before this returns. From another thread a copy
    // of the list is queued, and Qt discards the call if the object is deleted first.
    if (QThread::currentThread() == thread())
        handleInboundSuccess(AMessages);
    else
        QMetaObject::invokeMethod(
            this, [this, AMessages] { handleInboundSuccess(AMessages); }, Qt::QueuedConnection);
}

void TAppHooks::OnInboundMessagesError(const QString &AErrorMessage)
{
    if (QThread::currentThread() == thread())
        handleInboundError(AErrorMessage);
    else
        QMetaObject::invokeMethod(
            this, [this, AErrorMessage] { handleInboundError(AErrorMessage); },
            Qt::QueuedConnection);
}

void TAppHooks::handleInboundSuccess(const shell::TInboundMessageList &messages)
{
    if (messages.isEmpty())
        return;
    QString user;
    if (m_host.CurrentUserName)
        user = m_host.CurrentUserName();
    else if (AppDB)
        user = AppDB->GetCurrentUserID();
    // Only the first entry of the list is looked at; further messages bring no notification of
    // their own.
    const QString id = messages.first().Id;
    // A false result ends the handling here, without a notification.
    if (!shell::RecordNewestInboundMessage(InboundFolder(), user, id))
        return;
    ShowWindowsNotification(shell::InboundNotificationName, shell::InboundNotificationTitle(id),
                            shell::InboundNotificationText, shell::InboundNotificationName);
}

void TAppHooks::handleInboundError(const QString &message)
{
    // The user sees nothing of a failed poll; its error is only written to the inbound folder with
    // the current time.
    shell::AppendInboundError(InboundFolder(), message, Environment().now());
}
