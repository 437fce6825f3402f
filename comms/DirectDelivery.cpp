/*
 * Delivers mail straight to the mail servers of each recipient's domain, found through an MX
 * look-up, without a relay in between. Both ways of sending expand To, Bcc and Cc into single
 * addresses and open a separate SMTP session for each. DeliverUnthreaded works through them under
 * a progress display and carries on after a failed recipient, while TEmailThread works in the
 * background and stops at its first failure. Failures reach the caller through the MailStatus
 * callback, or the log when there is none. Running threads sit in a mutex-guarded set, so that
 * application shutdown can wait for them.
 */
#include "comms/DirectDelivery.h"

#include "comms/MxResolver.h"
#include "comms/SmtpClient.h"
#include "comms/core/MailAddress.h"
#include "comms/core/Transmission.h"
#include "controls/core/zbvHttpSend.h"
#include "framework/core/zbvFileLogger.h"
#include "platform/core/Exception.h"
#include "platform/ui/Controls.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSet>
#include <atomic>

const char *const SNoMailServerFound = "No mail server found in DNS search.";
const char *const SMailServerDnsFailed = "Could not find mail server address through DNS.";
const char *const SNoRecipientsSpecified = "No recipient(s) specified";

namespace {
// Used for connecting and for reading alike, so a silent server holds up each such step for at
// most 12 seconds.
const int DirectDeliveryTimeoutMs = 12000;

QMutex EmailThreadsMutex;
QSet<TEmailThread *> RunningEmailThreads;
/// Set when the application goes down: threads finish the recipient in hand and stop.
std::atomic<bool> StopEmailThreads{false};
std::once_flag EmailThreadsPostRoutineOnce;

void waitForEmailThreadsAtExit()
{
    // The flag must be set before the wait: a thread with many recipients left then ends after the
    // current one instead of using up the 60 seconds.
    StopEmailThreads = true;
    TEmailThread::WaitForAll(60000);
}

// Force is passed as true where no status handler will hear of the failure, so the text still
// reaches qWarning when there is no DebugLogger.
void logDirectDelivery(const QString &Text, bool Force)
{
    if (DebugLogger)
        DebugLogger->LogMessage(Text, QString(), Force);
    else if (Force)
        qWarning("%s", qUtf8Printable(Text));
}

/// A failure of one delivery attempt with the server's answer as its text.
class EDirectDeliveryRefused : public Exception
{
public:
    using Exception::Exception;
};

void configureDirectClient(TSmtpClient &Smtp, const TDirectDelivery &D, const QString &Host)
{
    Smtp.TargetHost = Host;
    Smtp.TargetPort = QString::number(D.Port);
    Smtp.HeloName = D.HeloName;
    Smtp.ConnectTimeoutMs = DirectDeliveryTimeoutMs;
    Smtp.ReadTimeoutMs = DirectDeliveryTimeoutMs;
    // Mail servers take mail from each other without credentials, over TLS when offered and
    // whatever the certificate.
    Smtp.AutoTLS = true;
    Smtp.VerifyPeer = false;
}

void raiseServerAnswer(const TSmtpClient &Smtp)
{
    // The answer is copied into the exception before unwinding, so the Logout in sendToExchanger's
    // guard cannot change the reported text.
    throw EDirectDeliveryRefused(Smtp.ResultString().isEmpty()
                                     ? QStringLiteral("Refused by the server")
                                     : Smtp.ResultString());
}

/// The envelope holds only this recipient; the session is closed in every case. The client must
/// already be connected.
void sendToExchanger(TSmtpClient &Smtp, const TDirectDelivery &D, const QString &Recipient,
                     const QByteArray &Message)
{
    struct CloseAlways
    {
        TSmtpClient &smtp;
        ~CloseAlways() { smtp.Logout(); }
    } close{Smtp};
    if (!Smtp.TlsError().isEmpty())
        logDirectDelivery(QStringLiteral("Direct delivery to %1: TLS certificate not verified: %2")
                              .arg(Smtp.TargetHost, Smtp.TlsError()),
                          false);
    // Normalising can change the length, so it comes before MailFrom: the size announced there
    // must be that of the bytes MailData sends.
    const QByteArray message = TSmtpClient::NormaliseLineEnds(Message);
    if (!Smtp.MailFrom(comms::GetEmailAddr(D.From), message.size()))
        raiseServerAnswer(Smtp);
    if (!Smtp.MailTo(Recipient))
        raiseServerAnswer(Smtp);
    if (!Smtp.MailData(message))
        raiseServerAnswer(Smtp);
}

QStringList directRecipientsInOrder(const TDirectDelivery &D)
{
    // The order is To, Bcc, Cc. Entries without an address are dropped but duplicates stay, so an
    // address in both To and Cc is sent to twice.
    QStringList all;
    for (const QString &list : {D.To, D.Bcc, D.Cc})
        for (const QString &entry : comms::SplitAddressList(list)) {
            const QString address = comms::GetEmailAddr(entry);
            if (!address.isEmpty())
                all << address;
        }
    return all;
}

/// Runs on the main thread: the reports of all threads come one after another, also when a
/// handler opens a dialog and the event loop delivers the next report meanwhile.
void runEmailThreadReport(const std::function<void()> &Report)
{
    // These statics have no lock and rely on every call coming from the main thread.
    static QList<std::function<void()>> pending;
    static bool busy = false;
    pending.append(Report);
    // A nested call only queues its report. If report A opens a dialog and B arrives meanwhile, B
    // is appended here and the outer loop runs it once A has returned.
    if (busy)
        return;
    busy = true;
    while (!pending.isEmpty()) {
        // Taken off the list before it runs, because the report may re-enter this function and
        // append to the same list.
        const std::function<void()> next = pending.takeFirst();
        next();
    }
    busy = false;
}
} // namespace

// Returns false on failure instead of throwing, after reporting through MailStatus. The message is
// built inside the try, so an Exception from the builder is reported the same way, with an empty
// host in the status.
bool ActualMailWithInternalSMTP(const TDirectDelivery &D, const QString &SingleRecipient)
{
    const QString recipient = comms::GetEmailAddr(SingleRecipient);
    QString host;
    try {
        const QByteArray message = D.BuildMessage ? D.BuildMessage(recipient) : QByteArray();
        QString dnsError;
        const QStringList servers =
            MxEntries(MxResolver()->LookupMx(comms::DomainOfAddress(recipient), &dnsError));
        // A failed look-up is told apart from a successful one that names no server, so the two
        // give different texts.
        if (!dnsError.isEmpty())
            throw Exception(QString::fromLatin1(SMailServerDnsFailed));
        if (servers.isEmpty())
            throw Exception(QString::fromLatin1(SNoMailServerFound));
        TSmtpClient Smtp;
        for (int i = 0; i < servers.size(); ++i) {
            host = MxHostOfEntry(servers.at(i));
            configureDirectClient(Smtp, D, host);
            try {
                if (!Smtp.Connect())
                    raiseServerAnswer(Smtp);
            } catch (const ESmtpConnectTimeout &) {
                // Only a connect timeout moves on to the next server. With three servers, timeouts
                // on the first two lead to the third, whose own timeout is thrown on; a refusal by
                // any of them ends the attempt at once.
                if (i + 1 < servers.size())
                    continue;
                throw;
            }
            break;
        }
        sendToExchanger(Smtp, D, recipient, message);
        return true;
    } catch (const Exception &e) {
        const QString status =
            e.Message() + QStringLiteral("  Host: ") + host + u' ' + D.UserName + u' ';
        logDirectDelivery(QStringLiteral("Direct delivery to %1 failed: %2").arg(recipient, status),
                          !D.MailStatus);
        if (D.MailStatus)
            D.MailStatus(recipient, D.Body, status, D.RecipientName);
        return false;
    }
}

void DeliverUnthreaded(const TDirectDelivery &D)
{
    namespace msg = direct_delivery_messages;
    const TCallerThread caller;
    // The copy's callbacks go through caller.call, as the work may run on another thread than the
    // caller's. They hold D and caller by reference, so they are valid only while this function is
    // running.
    TDirectDelivery delivery = D;
    if (D.BuildMessage)
        delivery.BuildMessage = [&caller, &D](const QString &Recipient) {
            QByteArray message;
            // The result is written through a reference to a local, which relies on call returning
            // only after the builder has finished.
            caller.call([&] { message = D.BuildMessage(Recipient); });
            return message;
        };
    if (D.MailStatus)
        delivery.MailStatus = [&caller, &D](const QString &Address, const QString &Message,
                                            const QString &Status, const QString &Name) {
            caller.call([&] { D.MailStatus(Address, Message, Status, Name); });
        };
    const QStringList recipients = directRecipientsInOrder(D);
    TSendCancellation cancellation;
    TTransmission transmission;
    transmission.Caption = msg::SDeliveringCaption;
    transmission.Work = [&](const TProgressProc &progress) {
        // The loop runs to the end even after a cancel, so every recipient left is reported. If
        // the cancel is seen before the third of four, the third and fourth each get
        // SNotSentCancelled.
        for (qsizetype i = 0; i < recipients.size(); ++i) {
            if (!cancellation.cancelled()) {
                progress(
                    int(i), int(recipients.size()),
                    msg::SDeliveringTo.arg(recipients.at(i)).arg(i + 1).arg(recipients.size()));
                ActualMailWithInternalSMTP(delivery, recipients.at(i));
                continue;
            }
            logDirectDelivery(
                QStringLiteral("Direct delivery to %1 cancelled").arg(recipients.at(i)),
                !delivery.MailStatus);
            if (delivery.MailStatus)
                delivery.MailStatus(recipients.at(i), D.Body, msg::SNotSentCancelled,
                                    D.RecipientName);
        }
    };
    transmission.Cancel = [&cancellation] { cancellation.cancel(); };
    RunTransmission(transmission, {});
}

TEmailThread::TEmailThread(const TDirectDelivery &D, QObject *Owner) : m_delivery(D)
{
    // All messages are built here, on the creating thread, before the thread starts. An address
    // listed twice is built once, and both sendings use the same bytes.
    for (const QString &recipient : directRecipientsInOrder(D))
        if (!m_messages.contains(recipient))
            m_messages.insert(recipient, D.BuildMessage ? D.BuildMessage(recipient) : QByteArray());
    init(Owner);
}

TEmailThread::TEmailThread(const TDirectDelivery &D, const QByteArray &Message, QObject *Owner)
    : m_delivery(D), m_message(Message), m_oneMessage(true)
{
    init(Owner);
}

void TEmailThread::init(QObject *Owner)
{
    // The builder belongs to the creating side; the thread keeps only the bytes it made.
    m_delivery.BuildMessage = nullptr;
    m_owner = Owner;
    // Remembers whether there was an owner at all, since a null pointer alone cannot tell "never
    // had one" from "deleted since".
    m_hadOwner = Owner != nullptr;
    m_resolver = MxResolver();
    std::call_once(EmailThreadsPostRoutineOnce, [] { qAddPostRoutine(waitForEmailThreadsAtExit); });
    {
        QMutexLocker lock(&EmailThreadsMutex);
        // Registered before start, so WaitForAll cannot miss a thread that is already running.
        RunningEmailThreads.insert(this);
    }
    // The object deletes itself after finishing, so the creator must not delete it or keep a plain
    // pointer to it.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    // Must stay last: run reads the members set above.
    start();
}

TEmailThread::~TEmailThread()
{
    {
        QMutexLocker lock(&EmailThreadsMutex);
        RunningEmailThreads.remove(this);
    }
    wait();
}

QString TEmailThread::ErrorMessage() const
{
    return m_errorMessage;
}

bool TEmailThread::WaitForAll(int Ms)
{
    // One deadline covers all threads together. With 60 seconds, if the first takes 40, the others
    // share the remaining 20.
    const QDeadlineTimer deadline(Ms);
    QList<TEmailThread *> threads;
    {
        QMutexLocker lock(&EmailThreadsMutex);
        // Works on a copy so the mutex is free during the waits; the destructor needs it to take a
        // thread out of the set.
        threads = RunningEmailThreads.values();
    }
    bool allDone = true;
    // The wait stands before the && so that each thread is still waited for, or at least checked,
    // after an earlier one has timed out.
    for (TEmailThread *thread : threads)
        allDone = thread->wait(deadline) && allDone;
    return allDone;
}

void TEmailThread::run()
{
    try {
        deliver();
    } catch (const Exception &e) {
        SendErrorMessageToWorld(e.Message());
    } catch (const std::exception &e) {
        SendErrorMessageToWorld(QString::fromUtf8(e.what()));
    }
}

// Tries only the first server in the list for each recipient. Any exception leaves the loop, so
// later recipients are not attempted and run makes a single report.
void TEmailThread::deliver()
{
    if (comms::SplitAddressList(m_delivery.To).isEmpty())
        throw Exception(QString::fromLatin1(SNoRecipientsSpecified));
    for (const QString &recipient : directRecipientsInOrder(m_delivery)) {
        if (StopEmailThreads)
            return;
        QString ignored;
        const QStringList servers =
            MxEntries(m_resolver->LookupMx(comms::DomainOfAddress(recipient), &ignored));
        if (servers.isEmpty())
            throw Exception(QString::fromLatin1(SNoMailServerFound));
        m_currentHost = servers.constFirst();
        TSmtpClient Smtp;
        configureDirectClient(Smtp, m_delivery, MxHostOfEntry(m_currentHost));
        if (!Smtp.Connect()) {
            // Read before Logout, which talks to the same client and could replace the answer.
            const QString answer = Smtp.ResultString();
            Smtp.Logout();
            throw Exception(answer);
        }
        sendToExchanger(Smtp, m_delivery, recipient,
                        m_oneMessage ? m_message : m_messages.value(recipient));
    }
}

void TEmailThread::SendErrorMessageToWorld(const QString &Error)
{
    m_errorMessage = Error;
    const QString status = Error + QStringLiteral("  Host: ") + m_currentHost;
    // Everything the report needs is copied into locals, because the queued call may run after
    // this thread object has deleted itself.
    const auto handler = m_delivery.MailStatus;
    const QPointer<QObject> owner = m_owner;
    const bool hadOwner = m_hadOwner;
    const QString to = m_delivery.To;
    const QString body = m_delivery.Body;
    const QString name = m_delivery.RecipientName;
    const auto report = [=] {
        // Evaluated when the report runs, not when it is queued: an owner deleted in between means
        // the handler is skipped and the failure is forced into the log.
        const bool canReport = handler && (!hadOwner || owner);
        logDirectDelivery(QStringLiteral("Direct delivery to %1 failed: %2").arg(to, status),
                          !canReport);
        if (canReport)
            FireEvent(owner.data(), handler, to, body, status, name);
    };
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        logDirectDelivery(QStringLiteral("Direct delivery to %1 failed: %2").arg(to, status), true);
        return;
    }
    QMetaObject::invokeMethod(
        app, [report] { runEmailThreadReport(report); }, Qt::QueuedConnection);
}

// Asks the configured host for this office's public address and turns it into a name by reverse
// look-up. Returns empty when no host is set or no address comes back, and the bare address when
// the look-up finds no name or throws.
QString GetMyInternetDNS()
{
    const QString host = MailIpEchoHostSetting();
    if (host.isEmpty())
        return QString();
    // A setting that already holds a scheme is used as it stands; a bare host name gets https in
    // front.
    const QString base =
        host.contains(QStringLiteral("://")) ? host : QStringLiteral("https://") + host;
    TzbvHttpSend http;
    TStringList lines;
    if (!http.GetText(base + QStringLiteral("/automation/n09230945.asp"), lines) ||
        lines.Count() == 0)
        return QString();
    const QString ip = lines.Strings(0).trimmed();
    if (ip.isEmpty())
        return QString();
    try {
        QString error;
        const QString name = MxResolver()->LookupPtr(ip, &error);
        return name.isEmpty() ? ip : name;
    } catch (const std::exception &) {
        return ip;
    }
}
