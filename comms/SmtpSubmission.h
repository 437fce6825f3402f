#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <functional>

/// One submission to the site's SMTP server, split into Bcc batches (TBccManager).
struct TSmtpSubmission
{
    QString MailHost;
    int Port = 25;
    QString UserName, Password, HeloName;
    QString From, EmailTo, CC, BCC;
    int MaxRecipients = 50;
    /// Messages per second at most; below 1 counts as 1.
    int RateLimit = 10;
    bool Verbose = false, SocketLogging = false, IncludeBadAddressReason = false;
    QList<QSslCertificate> ExtraCaCertificates;
    /// The complete message (headers and body, no closing dot line) for one batch's Bcc list.
    std::function<QByteArray(const QString &BatchBcc)> BuildMessage;
    /// A status line: Category a TEmailLifeCycle, LogType a TLogType value.
    std::function<void(int Category, int LogType, const QString &Text)> Report;
    std::function<void(const QString &RecipientAddress, const QString &Message,
                       const QString &Status, const QString &RecipientName)>
        MailStatus;
    /// Called after a batch that had refused recipients, with every refused one of the send;
    /// setting ContinueSending false cancels the send.
    std::function<void(const QStringList &Rejected, bool &ContinueSending)> RecipientsRejected;
    /// Called once a batch's message was accepted, with the recipients accepted for it.
    std::function<void(const QStringList &Accepted)> BatchSent;
    /// Grows with every refused recipient (the bare address or the server's reason).
    QStringList *BadAddresses = nullptr;
    /// The pause between batches; a real sleep when not set.
    std::function<void(int Ms)> Pause;
    /// Asked before each batch: true ends the send there (SSmtpSendCancelled), so a batch is
    /// either sent whole or not begun.
    std::function<bool()> Cancelled;
    /// Told before each batch: its number from 1 and how many the send needs.
    std::function<void(int Batch, int Batches)> Progress;
};

/// Sends the message in as many batches as the Bcc list needs, one SMTP connection per batch.
/// Raises Exception (texts below) when the log-in fails, no recipient is accepted, the sender or
/// the data are refused; socket and TLS errors of the client pass through.
void SendSmtpBatches(TSmtpSubmission &S);

extern const char *const SSmtpLoginFailed;      // "Email not sent, SMTP.Login() failed"
extern const char *const SSmtpNoRecipients;     // "Email not sent, no recipients were accepted"
extern const char *const SSmtpDataRejected;     // "Error in ...: SMTP.MailData() rejected"
extern const char *const SSmtpAuthFailedStatus; // "Email server authentication failed"
extern const char *const SSmtpSenderRejected;   // raised when MAIL FROM is refused
/// Raised when Cancelled stops the send: the batches begun, and all of them.
extern const char *const SSmtpSendCancelled;
