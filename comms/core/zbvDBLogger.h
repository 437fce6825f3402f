#pragma once

// The loggers of the communications service: the base that refuses to log a sent message, and
// the database logger that writes one communication_log row per recipient.

#include "framework/core/zbvLogger.h"

#include <QList>
#include <QString>

class TCommunicationsMessage;

/// The framework logger with the sent-message entry point. The base hands the message's
/// debug line to InternalLogMessage, which raises "No Logging Mechinism Defined".
class TzbvCommunicationsLogger : public TzbvLogger
{
public:
    using TzbvLogger::LogMessage;
    /// Logs a sent message.
    virtual void LogMessage(TCommunicationsMessage &commMessage);
    /// Logs the recipients of a message given by index: one part of a send, logged as it ends.
    /// The base refuses as LogMessage does.
    virtual void LogRecipients(TCommunicationsMessage &commMessage, const QList<int> &recipients);
};

namespace comms_log {
/// The column widths of communication_log; longer values are cut to fit.
inline constexpr int EmployerCodeWidth = 35;
inline constexpr int SourceWidth = 50;
inline constexpr int ChannelWidth = 20;
inline constexpr int ProviderKeyWidth = 100;
inline constexpr int StatusWidth = 25;
inline constexpr int StatusMessageWidth = 1024;
inline constexpr int AddressWidth = 50;
inline constexpr int SubjectWidth = 255;
inline constexpr int BodyWidth = 2048;
} // namespace comms_log

/// Writes each sent message as one communication_log row per recipient, through the connection
/// registered under the database name given to the constructor. The rows of one message are
/// one unit: all are written or none (joining a transaction the caller has open).
class TzbvDBLogger : public TzbvCommunicationsLogger
{
public:
    explicit TzbvDBLogger(const QString &databaseName);

    using TzbvCommunicationsLogger::LogMessage;
    /// For a text message the logged body is the subject cut to 2048 characters and trimmed,
    /// the logged subject its first 255 characters; the message keeps them as its body and
    /// subject. Subject and body are stored with double quotes removed and each CR LF as the two
    /// characters "\n". Raises the database's error; nothing of the message is written then.
    void LogMessage(TCommunicationsMessage &commMessage) override;
    /// The rows of the given recipients as LogMessage writes them, as one unit; the message is
    /// left as it is, so each part of a send logs the same texts.
    void LogRecipients(TCommunicationsMessage &commMessage, const QList<int> &recipients) override;

    const QString &DatabaseName() const { return FDatabaseName; }

    /// Subject and body as the log keeps them: double quotes removed, CR LF as "\n".
    static QString LoggedText(const QString &text);

private:
    QString FDatabaseName;
};
