/*
 * Turns one TSmtpSubmission into a series of SMTP sessions, a new connection for each Bcc batch. A
 * single object lives for the length of the call: its run loop asks for cancellation, announces
 * progress, has one batch sent and pauses, while TBccManager supplies the Bcc lists. Within a
 * batch the order is fixed: build the message, log in, name the sender, name the recipients, pass
 * on the data, log out. Accepted and refused addresses gather in members that carry over from
 * batch to batch. Failures leave as exceptions, which end the send and leave later batches unsent.
 */
#include "comms/SmtpSubmission.h"

#include "comms/SmtpClient.h"
#include "comms/core/BccManager.h"
#include "comms/core/MailAddress.h"
#include "platform/core/Exception.h"

#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>

const char *const SSmtpLoginFailed = "Email not sent, SMTP.Login() failed";
const char *const SSmtpNoRecipients = "Email not sent, no recipients were accepted";
const char *const SSmtpDataRejected =
    "Error in TzbvMailMsg.MailWithSynapse(): SMTP.MailData() rejected";
const char *const SSmtpAuthFailedStatus = "Email server authentication failed";
const char *const SSmtpSenderRejected =
    "Error in TzbvMailMsg.MailWithSynapse(): SMTP.MailFrom() rejected";
const char *const SSmtpSendCancelled =
    "Sending was cancelled after %1 of the message's %2 batch(es).";

namespace comms {
// The ordinals of TEmailLifeCycle and TLogType, which this unit reports without depending on
// the mail component.
constexpr int SmtpCategoryInit = 1;
constexpr int SmtpCategorySend = 3;
constexpr int SmtpLogError = 0;
constexpr int SmtpLogInfo = 2;
constexpr int SmtpLogTransaction = 3;
} // namespace comms

#if __has_include("comms/core/MailTypes.h")
#include "comms/core/MailTypes.h"
// Compiled only where the mail component's header can be found. There a renumbered enum stops the
// build instead of filing status lines under the wrong category or log type.
static_assert(comms::SmtpCategoryInit == elcInit && comms::SmtpCategorySend == elcSend);
static_assert(comms::SmtpLogError == ltError && comms::SmtpLogInfo == ltInfo &&
              comms::SmtpLogTransaction == ltTransaction);
#endif

namespace {
using namespace comms;

const QString SynapsePrefix = QStringLiteral("TzbvMailMsg.MailWithSynapse(): ");

/// One batch's envelope recipients: To, Cc and the batch's Bcc, one per bare address (capitals
/// ignored), sorted ignoring capitals.
QStringList smtpBatchRecipients(const TSmtpSubmission &S, const QString &BatchBcc)
{
    QStringList parts{S.EmailTo.trimmed()};
    if (!S.CC.trimmed().isEmpty())
        parts << S.CC.trimmed();
    if (!BatchBcc.trimmed().isEmpty())
        parts << BatchBcc.trimmed();
    QMap<QString, QString> byKey;
    for (const QString &entry : comms::SplitAddressList(parts.join(u','))) {
        const QString address = comms::GetEmailAddr(entry);
        if (!address.isEmpty() && !byKey.contains(address.toLower()))
            byKey.insert(address.toLower(), address);
    }
    return byKey.values();
}

// Holds the caller's submission by reference and keeps the results that outlast a batch. It serves
// one send: nothing resets the lists or the cancelled flag, so a second run would start from the
// first one's state.
class SmtpBatchSend
{
public:
    explicit SmtpBatchSend(TSmtpSubmission &S) : m_s(S)
    {
        // A local list stands in when the caller gave none, so the rest of the class can use
        // BadAddresses without testing for null.
        if (!m_s.BadAddresses)
            m_s.BadAddresses = &m_localBadAddresses;
    }
    ~SmtpBatchSend()
    {
        // The submission belongs to the caller and outlives this object, so a pointer to the local
        // list must not stay behind in it. Comparing addresses leaves a list the caller supplied
        // untouched.
        if (m_s.BadAddresses == &m_localBadAddresses)
            m_s.BadAddresses = nullptr;
    }

    void run();

private:
    void report(int Category, int LogType, const QString &Text) const
    {
        if (m_s.Report)
            m_s.Report(Category, LogType, Text);
    }
    void configure(TSmtpClient &Smtp) const;
    void sendBatch(TBccManager &Batches);
    void afterLogin(TSmtpClient &Smtp) const;

    TSmtpSubmission &m_s;
    QStringList m_localBadAddresses;
    // Covers the send so far, not one batch: the "recipients:" line of a second batch names the
    // first batch's addresses too. BatchSent gets the separate batch list instead.
    QStringList m_accepted;
    QStringList m_refused;
    bool m_anyAccepted = false;
    bool m_cancelled = false;
    // Given to MailStatus when a log-in fails. It is still empty in the first batch; in a later
    // one it holds the last address tried by a batch before.
    QString m_lastRecipient;
};

void SmtpBatchSend::configure(TSmtpClient &Smtp) const
{
    Smtp.OnMonitor = [this](bool, const QByteArray &Data) {
        if (!m_s.Verbose)
            return;
        // Data may carry several lines, and each becomes its own status line. Latin-1 maps every
        // byte to a character, so no input fails to decode.
        const QStringList lines =
            QString::fromLatin1(Data).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        for (int i = 0; i < lines.size(); ++i) {
            // Splitting "250 OK\r\n" gives "250 OK" and an empty tail. Only that tail is dropped;
            // empty lines in the middle are still reported.
            if (i == lines.size() - 1 && lines.at(i).isEmpty())
                break;
            report(SmtpCategoryInit, SmtpLogInfo,
                   QStringLiteral("TzbvMailMsg.SynapseMonitor() : %1").arg(lines.at(i)));
        }
    };
    Smtp.OnStatus = [this](const QString &Reason, const QString &Value) {
        if (m_s.Verbose && m_s.SocketLogging)
            report(SmtpCategoryInit, SmtpLogInfo,
                   QStringLiteral("TzbvMailMsg.SocketStatus()   : %1, %2").arg(Reason, Value));
    };
    Smtp.AutoTLS = true;
    Smtp.TargetHost = m_s.MailHost;
    Smtp.TargetPort = QString::number(m_s.Port);
    Smtp.UserName = m_s.UserName;
    Smtp.Password = m_s.Password;
    Smtp.HeloName = m_s.HeloName;
    Smtp.ExtraCaCertificates = m_s.ExtraCaCertificates;
}

void SmtpBatchSend::afterLogin(TSmtpClient &Smtp) const
{
    if (!m_s.BadAddresses->isEmpty()) {
        report(SmtpCategorySend, SmtpLogInfo,
               SynapsePrefix + QStringLiteral("The following bad addresses were detected"));
        report(SmtpCategorySend, SmtpLogInfo, SynapsePrefix + m_s.BadAddresses->join(u'\n'));
    }
    report(SmtpCategorySend, SmtpLogInfo, SynapsePrefix + QStringLiteral("Before SMTP.Logout()"));
    Smtp.Logout();
}

void SmtpBatchSend::sendBatch(TBccManager &Batches)
{
    report(SmtpCategoryInit, SmtpLogInfo,
           SynapsePrefix + QStringLiteral("before PrepSendMailSMTP"));
    const QString batchBcc = Batches.BccList();
    // The message is built before the client exists, so an exception from BuildMessage leaves no
    // session to close.
    QByteArray message = m_s.BuildMessage ? m_s.BuildMessage(batchBcc) : QByteArray();

    TSmtpClient Smtp;
    configure(Smtp);
    if (m_s.Verbose)
        report(SmtpCategoryInit, SmtpLogInfo, SynapsePrefix + QStringLiteral("Before SMTP.Login"));
    bool loggedIn = false;
    QString why;
    try {
        loggedIn = Smtp.Login();
        why = Smtp.ResultString();
    } catch (const Exception &e) {
        why = e.Message();
    }
    if (!loggedIn) {
        report(SmtpCategoryInit, SmtpLogError,
               SynapsePrefix + QStringLiteral("SMTP.Login() failed"));
        if (!why.isEmpty())
            report(SmtpCategoryInit, SmtpLogError, SynapsePrefix + why);
        // The guard that logs out is not set up yet at this point, so the failed log-in has to
        // close the session itself.
        Smtp.Logout();
        if (m_s.MailStatus)
            m_s.MailStatus(m_lastRecipient, QString::fromLatin1(SSmtpAuthFailedStatus),
                           QStringLiteral("error"), QString());
        throw Exception(QString::fromLatin1(SSmtpLoginFailed));
    }

    // Whatever happens from here on, the bad addresses are reported and the session closed.
    struct AfterLogin
    {
        // The guard is declared after the client and therefore destroyed before it, which keeps
        // this reference valid while the destructor logs out.
        const SmtpBatchSend *self;
        TSmtpClient &smtp;
        ~AfterLogin()
        {
            try {
                self->afterLogin(smtp);
            } catch (...) {
                // A report handler failing here must not replace the send's own outcome.
            }
        }
    } guard{this, Smtp};

    // The closing dot line is the client's to write.
    message = TSmtpClient::NormaliseLineEnds(message);
    // Strips a closing dot line the builder may have added, but keeps the line end before it:
    // "Hi\r\n.\r\n" loses its last 3 bytes and becomes "Hi\r\n". This must come before the size is
    // taken, or the announced SIZE would count the dot line.
    if (message == ".\r\n" || message == ".")
        message.clear();
    else if (message.endsWith("\r\n.\r\n"))
        message.chop(3);
    else if (message.endsWith("\r\n."))
        message.chop(1);
    // SIZE counts the bytes of the message itself, before dot-stuffing.
    const qint64 size = message.size();
    if (!Smtp.MailFrom(comms::GetEmailAddr(m_s.From), size)) {
        report(SmtpCategorySend, SmtpLogError,
               SynapsePrefix + QStringLiteral("SMTP.MailFrom() rejected: ") + Smtp.ResultString());
        throw Exception(QString::fromLatin1(SSmtpSenderRejected));
    }

    bool batchRefused = false;
    QStringList batchAccepted;
    for (const QString &address : smtpBatchRecipients(m_s, batchBcc)) {
        m_lastRecipient = address;
        if (Smtp.MailTo(address)) {
            if (m_s.Verbose)
                report(SmtpCategorySend, SmtpLogInfo,
                       SynapsePrefix + QStringLiteral("SMTP.MailTo(%1) accepted").arg(address));
            m_accepted << address;
            batchAccepted << address;
            m_anyAccepted = true;
        } else {
            report(SmtpCategorySend, SmtpLogError,
                   SynapsePrefix + QStringLiteral("SMTP.MailTo(%1) rejected").arg(address));
            m_refused << address;
            *m_s.BadAddresses
                << (m_s.IncludeBadAddressReason
                        ? QStringLiteral("Rejected by SMTP server: %1").arg(Smtp.ResultString())
                        : address);
            batchRefused = true;
        }
    }

    if (batchRefused && m_s.RecipientsRejected) {
        // Refused recipients do not stop a batch by themselves. Sending goes on unless the handler
        // sets this to false.
        bool continueSending = true;
        m_s.RecipientsRejected(m_refused, continueSending);
        if (!continueSending) {
            report(SmtpCategorySend, SmtpLogInfo,
                   SynapsePrefix +
                       QStringLiteral("send cancelled after rejected recipients were found"));
            m_cancelled = true;
        }
    }

    if (m_cancelled) {
        report(SmtpCategorySend, SmtpLogInfo,
               SynapsePrefix + QStringLiteral("email not sent - cancelled by user"));
        // Returns without an exception: the guard still logs out, and the run loop ends because
        // the cancelled flag is set.
        return;
    }
    if (!m_anyAccepted) {
        report(SmtpCategorySend, SmtpLogInfo,
               SynapsePrefix + QStringLiteral("no recipients were accepted"));
        throw Exception(QString::fromLatin1(SSmtpNoRecipients));
    }
    report(SmtpCategorySend, SmtpLogInfo, SynapsePrefix + QStringLiteral("Before SMTP.MailData()"));
    if (!Smtp.MailData(message)) {
        report(SmtpCategorySend, SmtpLogError,
               SynapsePrefix + QStringLiteral("SMTP.MailData() rejected"));
        throw Exception(QString::fromLatin1(SSmtpDataRejected));
    }
    report(SmtpCategorySend, SmtpLogTransaction,
           SynapsePrefix + QStringLiteral("SMTP.MailData() accepted"));
    report(SmtpCategorySend, SmtpLogTransaction,
           SynapsePrefix + QStringLiteral("recipients: ") + m_accepted.join(u','));
    if (m_s.BatchSent)
        m_s.BatchSent(batchAccepted);
}

void SmtpBatchSend::run()
{
    TBccManager Batches(m_s.EmailTo, m_s.CC, m_s.BCC, m_s.MaxRecipients);
    // A RateLimit of 10 gives 100 ms and 3 gives 333 ms; 0 or less counts as 1 and gives 1000 ms.
    // Above 1000 the division yields 0.
    const int pauseMs = 1000 / std::max(m_s.RateLimit, 1);
    const int batches = std::max(Batches.NumEmails(), 1);
    int batch = 0;
    bool firstBatch = true;
    while (!m_cancelled) {
        // The end is not tested on the first pass, so a message without Bcc still goes out once to
        // To and Cc. The minimum of 1 for the batch total matches this.
        if (!firstBatch && Batches.Eof())
            break;
        firstBatch = false;
        if (m_s.Cancelled && m_s.Cancelled()) {
            report(SmtpCategorySend, SmtpLogInfo,
                   SynapsePrefix + QStringLiteral("email not sent - cancelled by user"));
            throw Exception(QString::fromLatin1(SSmtpSendCancelled).arg(batch).arg(batches));
        }
        if (m_s.Progress)
            m_s.Progress(++batch, batches);
        sendBatch(Batches);
        if (!Batches.Eof()) {
            if (m_s.Pause)
                m_s.Pause(pauseMs);
            else
                QThread::msleep(pauseMs);
        }
        Batches.Next();
    }
}
} // namespace

void SendSmtpBatches(TSmtpSubmission &S)
{
    SmtpBatchSend(S).run();
}
