/*
 * Holds the process-wide access point to the message service and keeps two files in a report
 * folder: the last message id of each user and an error log. Requests go to the installed service
 * or, while none is set, to one that does nothing. Both file functions work under one mutex, so
 * polls on different threads take turns.
 */
#include "shell/core/InboundMessages.h"

#include "platform/core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

namespace shell {

IInboundMessageService::~IInboundMessageService() = default;

namespace {

/// In place until the communications subsystem installs its service: no account, no requests.
class NoInboundMessageService : public IInboundMessageService
{
public:
    TTextCredentials GetTextCredentials(const QString &) override { return {}; }
    void StartRecentInboundMessages(const TTextCredentials &, int, int, TInboundSuccessCallback,
                                    TInboundErrorCallback) override
    {
    }
};

NoInboundMessageService &noService()
{
    static NoInboundMessageService service;
    return service;
}

IInboundMessageService *installed = nullptr;

// The users file and the log are shared by every poll of the process.
QMutex &filesMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

IInboundMessageService &InboundMessageService()
{
    return installed ? *installed : noService();
}

void SetInboundMessageService(IInboundMessageService *service)
{
    installed = service;
}

QString WithTrailingDelimiter(const QString &folder)
{
    // An empty folder stays empty, so the file name added to it stays relative instead of pointing
    // at the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

bool RecordNewestInboundMessage(const QString &folder, const QString &userName,
                                const QString &messageId)
{
    // Taken first and so released last, after `ini` is destroyed: comparing and writing form one
    // step for polls on different threads.
    QMutexLocker lock(&filesMutex());
    TIniFile ini(WithTrailingDelimiter(folder) + InboundUsersFileName);
    const QString last = ini.ReadString(InboundUsersSection, userName, QString());
    if (last == messageId)
        return false;
    ini.WriteString(InboundUsersSection, userName, messageId);
    return true;
}

void AppendInboundError(const QString &folder, const QString &message, const QDateTime &now)
{
    QMutexLocker lock(&filesMutex());
    QFile file(WithTrailingDelimiter(folder) + InboundLogFileName);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    // Destroyed before `file` and `lock`, so the buffered line reaches the file while the mutex is
    // still held.
    QTextStream out(&file);
    out << now.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")) << QStringLiteral(" FILE: ")
        << message << '\n';
}

QString InboundNotificationTitle(const QString &messageId)
{
    return QStringLiteral("Inbound Text Message(") + messageId + QStringLiteral(")");
}

} // namespace shell
