#pragma once

// The SMS features beside the communications service: the relay account of the SMS channel,
// direct texts, opt-in and opt-out requests, the refresh of every member's texting opt-in flag,
// message history, the poll's error log, starting the separate chat program for one contact,
// and the background fetch of the newest inbound texts.

#include "comms/core/uMessageHubRestClient.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class QProcess;

namespace bandwidth_messages {
inline const QString SNoTextChannel = QStringLiteral("No text-message channel is configured.");
inline const QString SDatabaseIssue =
    QStringLiteral("There was a database issue while updating the Opt-In statuses. Please reach "
                   "out to tallyhall support.");
inline const QString SChatNotFound = QStringLiteral("Parleyo.exe file not found");
inline const QString SChatProgramMissing = QStringLiteral("The chat application was not found: %1");
inline const QString SChatConfigMissing =
    QStringLiteral("The chat configuration file was not found: %1");
inline const QString SChatStartFailed =
    QStringLiteral("Unable to start the chat application. Error %1: %2");
inline const QString SNoConfigId =
    QStringLiteral("Unable to generate a temporary configuration ID.");
inline const QString SNoRuntimeFolder =
    QStringLiteral("No private folder for the chat configuration: %1");
inline const QString SBadPhoneField = QStringLiteral("\"%1\" is not a column name.");
/// The chat program's file name, beside the program or in the developer folder.
inline const QString SChatProgramName = QStringLiteral("Parleyo");
/// The folder of a developer's build of the chat program.
inline const QString SChatDevFolderVariable = QStringLiteral("TALLYHALL_PARLEYO_DEV");
} // namespace bandwidth_messages

/// The relay's address, also written into the chat program's configuration.
QString BANDWIDTH_API_BASE_URL();
inline const QString PARLEYO_USER_INI_FILE_NAME = QStringLiteral("Parleyo_Users.ini");
inline const QString PARLEYO_USER_LOG_FILE_NAME = QStringLiteral("Parleyo.log");

/// The development flag handed to the relay client by the opt-in, history and refresh routines.
extern bool IsBandwidthUtilsLocalHost;

/// The relay account of the SMS relay channel of a database.
struct TTextCredentialSet
{
    QString UserName, Password, NumberFrom;
    bool Found = false;
};

/// The account of the first "Tallyhall SMS" channel; empty outputs and false when there is none.
bool GetTextCredentials(QString &userName, QString &password, QString &numberFrom,
                        const QString &databaseName);
/// The account; raises SNoTextChannel when the database has no SMS relay channel.
TTextCredentialSet RequireTextCredentials(const QString &databaseName);

/// "+", the country code and the ten digits of a ten-digit number; "+" and the digits of eleven
/// digits that start with the country code. Anything else cannot be sent: empty text.
QString GetFormattedPhoneNumber(const QString &number, const QString &countryCode);
/// The numbers that can be sent, formatted, in order; `skipped` counts the others.
QStringList FormatPhoneNumbers(const QStringList &numbers, int *skipped = nullptr);

/// One direct text to one number; the relay's answer as JSON text.
QString SendText(const QString &phoneNumber, const QString &message, const QString &databaseName);
QString SendText(const QString &userName, const QString &password, const QString &numberFrom,
                 const QString &phoneNumber, const QString &message, bool isDevelopment);
/// Opt-in and opt-out requests for the numbers; the relay's answer text.
QString BulkOptIn(const QStringList &numbers, const QString &databaseName);
QString BulkOptOut(const QStringList &numbers, const QString &databaseName);

/// The relay's opt-in state of every active member's number in `phoneField`, asked 500 member
/// rows at a time (batches without a valid number ask nothing). Keys are the relay's texts.
QHash<QString, bool> GetAllTextingOptInStatuses(const QString &userName, const QString &password,
                                                const QString &phoneField,
                                                const QString &databaseName);
/// Sets MEMBER_COMMUNICATION.TEXT_OPT_IN of every row of `memberSql` (a SELECT giving
/// MEMBER_TABLE_ID and `phoneField`): "T" or "F" as the relay answers for its formatted number,
/// "F" when it does not answer for it. One transaction of its own (an open one of the caller is
/// left alone); on any failure it is rolled back, SDatabaseIssue shown and EAbort raised.
void UpdateAllTextingOptInStatuses(const QString &userName, const QString &password,
                                   const QString &memberSql, const QString &phoneField,
                                   const QString &databaseName);

QList<TSnsMessage> MessageHistory(const QString &phoneNumber, int page, int perPage,
                                  const QString &databaseName, bool fullHistory);
QList<TSnsMessage> RecentInboundMessages(const QString &userName, const QString &password,
                                         const QString &numberFrom, int page, int perPage,
                                         bool isDevelopment);

/// Appends a dated line to `filePath` when `channel` is "FILE" (any case); never fails.
void LogErrorToChannel(const QString &filePath, const QString &errorMessage,
                       const QString &channel);

// ---------------------------------------------------------------- chat program

/// Writes the chat program's configuration (owner-only, in the user's private runtime folder)
/// and returns its path.
QString CreateChatConfigFile(const QString &baseUrl, const QString &apiKey,
                             const QString &apiSecret, int contactId, const QString &contactName,
                             const QString &originPhone, const QString &destinationPhone,
                             const QString &currentUser);
/// The chat program beside the running program.
bool ParleyoAppExists();
/// A developer's build in the folder TALLYHALL_PARLEYO_DEV names.
bool ParleyoAppExistsDev();
/// Starts the chat program with "--config=<path>"; the configuration is removed when the
/// program ends, when it cannot start, and when this program quits.
QProcess *StartChatApplication(const QString &programPath, const QString &configPath);
QProcess *ExecuteChatApplication(int contactId, const QString &contactName,
                                 const QString &destinationPhone, const QString &currentUser,
                                 const QString &databaseName, const QString &chatProgramPath);
QProcess *ExecuteChatApplication(const QString &baseUrl, const QString &apiKey,
                                 const QString &apiSecret, int contactId,
                                 const QString &contactName, const QString &originPhone,
                                 const QString &destinationPhone, const QString &currentUser,
                                 const QString &chatProgramPath);
/// The configuration files of chat programs still running (tests).
QStringList LiveChatConfigFiles();

// ---------------------------------------------------------------- poller

using TGetSnsMessagesProc = std::function<void(const QList<TSnsMessage> &messages)>;
using TGetSnsErrorProc = std::function<void(const QString &message)>;

/// One fetch of the newest inbound texts on a thread of its own. The result (list or error
/// text) is handed over once, by a queued call on the application's thread; nothing arrives after
/// Stop() or once the receiver is gone. The thread deletes itself when it ends.
class TRecentInboundMessagesThread : public QThread
{
    Q_OBJECT

public:
    /// Made not started; `receiver` (may be nullptr: the application) decides the delivery's
    /// lifetime and thread.
    static TRecentInboundMessagesThread *
    CreateWithCredentials(int page, int perPage, const QString &userName, const QString &password,
                          const QString &numberFrom, TGetSnsMessagesProc onData,
                          TGetSnsErrorProc onError, QObject *receiver = nullptr);
    /// Nothing is delivered from now on.
    void Stop();
    bool Stopped() const { return FStopped->load(); }
    /// How many pollers exist (made and not yet ended).
    static int LiveCount();
    ~TRecentInboundMessagesThread() override;

protected:
    void run() override;

private:
    TRecentInboundMessagesThread();
    int FPage = 1, FPerPage = 1;
    QString FUserName, FPassword, FNumberFrom;
    TGetSnsMessagesProc FOnData;
    TGetSnsErrorProc FOnError;
    QPointer<QObject> FReceiver;
    std::shared_ptr<std::atomic<bool>> FStopped = std::make_shared<std::atomic<bool>>(false);
};
