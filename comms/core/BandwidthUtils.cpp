/*
 * Looks up the SMS relay account of a database and uses it for texts, opt-in and opt-out requests,
 * message history and a chat program run as a separate process. Some calls read the account from
 * the channel table, others get it as arguments; the background fetch does the latter. One
 * formatter prepares numbers for sending and also matches members with the relay's opt-in answers.
 * A chat start writes a configuration file, finds the program, starts it and hands process and
 * file to a registry that removes the file when the process ends.
 */
#include "comms/core/BandwidthUtils.h"

#include "comms/core/ChannelConfiguration.h"
#include "comms/core/CommunicationsDatabase.h"
#include "comms/core/PhoneUtils.h"
#include "comms/core/RestHttpClient.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/IniFile.h"
#include "platform/core/PromptService.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

// Read each time a client is made, so a change counts from the next request on. Direct texts and
// the inbound fetch do not look at it; they take the flag as an argument or pass false.
bool IsBandwidthUtilsLocalHost = false;

namespace {

// Counts rows fetched, not numbers sent: a batch of 500 rows with 20 invalid numbers asks the
// relay about 480.
constexpr int OptInBatchRows = 500;

// There is no ORDER BY, so when several channels match, the database decides which one is used.
const QString SCredentialsSql =
    QStringLiteral("SELECT first 1 a.COMMUNICATION_CHANNEL_CODE, a.COMMUNICATION_CHANNEL_CONFIG, "
                   "a.COMMUNICATION_CHANNEL_TYPE FROM COMMUNICATION_CHANNEL a where "
                   "a.COMMUNICATION_CHANNEL_CONFIG like :pattern");
// The match runs on the raw XML text, so quotes and spacing count: the type attribute must be in
// single quotes, directly after the name and one space.
const QString SSmsRelayPattern = QStringLiteral("%TallyhallSMS type='SMS'%");
// A member without a MEMBER_COMMUNICATION row gets one; a member who has one keeps its other
// columns.
const QString SUpdateOptIn =
    QStringLiteral("update or insert into MEMBER_COMMUNICATION (MEMBER_TABLE_ID, TEXT_OPT_IN) "
                   "values (?, ?) matching (MEMBER_TABLE_ID)");

// The query only serves to resolve the name to a connection. The returned reference outlives it,
// so the connection must belong to something other than the query.
TDatabase &connectionOf(const QString &databaseName)
{
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    TDatabase &database = comms::ConnectionOf(q);
    database.Open();
    return database;
}

// Column names cannot be bound as parameters and are pasted into the SQL text, so they are checked
// first. A letter followed by up to 62 letters, digits, "_" or "$" passes; an empty name, "CELL
// PHONE" or "m.CELL" raises.
void checkIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!identifier.match(name).hasMatch())
        throw Exception(bandwidth_messages::SBadPhoneField.arg(name));
}

/// Chat programs still running and their configuration files, removed as each ends and when
/// this program quits.
class ChatProcesses : public QObject
{
public:
    static ChatProcesses &instance()
    {
        // The initializer runs once, at the first call. The application becomes the parent and its
        // quit signal empties the registry, so the first call has to come after the application
        // object is made; otherwise neither link is ever set up.
        static ChatProcesses *processes = [] {
            auto *p = new ChatProcesses;
            if (QCoreApplication *app = QCoreApplication::instance()) {
                p->setParent(app);
                QObject::connect(app, &QCoreApplication::aboutToQuit, p, [p] { p->removeAll(); });
            }
            return p;
        }();
        return *processes;
    }
    // After a normal quit the map is already empty and this does nothing; it catches entries added
    // after the quit signal.
    ~ChatProcesses() override { removeAll(); }

    void add(QProcess *process, const QString &configPath)
    {
        m_files.insert(process, configPath);
        connect(process, &QProcess::finished, this, [this, process] { release(process); });
        // A process that fails to start emits no finished signal, so that case is released here.
        // Other errors are left alone: a crash is followed by finished, and a read or write error
        // does not mean that the process has ended.
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                release(process);
        });
    }
    QStringList files() const { return m_files.values(); }
    void removeAll()
    {
        for (const QString &file : std::as_const(m_files))
            QFile::remove(file);
        // The chat programs go on without their configuration; they are not ended with this
        // program.
        for (QProcess *process : m_files.keys()) {
            // Without this, a process ending later would still call release() on a registry that
            // has already let go of it.
            process->disconnect(this);
            // Destroying a QProcess kills its running program. Taking away a parent that a caller
            // may have set keeps the object, and so the chat, from being destroyed along with that
            // parent; the object is deliberately not deleted.
            process->setParent(nullptr);
        }
        m_files.clear();
    }

private:
    void release(QProcess *process)
    {
        // take() drops the entry and yields the path in one step, so files() no longer lists a
        // configuration that is gone.
        QFile::remove(m_files.take(process));
        // This runs inside a signal of the process itself, so the object may only be deleted once
        // control is back in the event loop.
        process->deleteLater();
    }
    // An entry lasts from a successful start until the process ends or the registry is emptied.
    // There is no lock, so the registry has to be used from one thread.
    QHash<QProcess *, QString> m_files;
};

QString chatProgramIn(const QString &folder)
{
    // QDir takes an empty path as the current directory, so without this check an unset folder
    // variable would pick up a program from wherever this one was started.
    if (folder.isEmpty())
        return QString();
    const QString path = QDir(folder).filePath(bandwidth_messages::SChatProgramName);
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace

QString BANDWIDTH_API_BASE_URL()
{
    return ServiceBaseAddress(relay_messages::SRelayUrlVariable, relay_messages::SDefaultRelayUrl);
}

// ---------------------------------------------------------------- account

bool GetTextCredentials(QString &userName, QString &password, QString &numberFrom,
                        const QString &databaseName)
{
    // Cleared before the query, so a caller's old values do not survive when no channel is found
    // or the query raises.
    userName.clear();
    password.clear();
    numberFrom.clear();
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    q.SQL().SetText(SCredentialsSql);
    q.ParamByName(QStringLiteral("pattern")).SetAsString(SSmsRelayPattern);
    q.Open();
    if (q.Eof())
        return false;
    // Index 1 is COMMUNICATION_CHANNEL_CONFIG, the second of the three selected columns. The true
    // returned below means that a channel row exists, not that each part of its account is filled
    // in.
    const TZbvSmsChannelSettings settings =
        TZbvSmsChannelSettings::FromXML(CreateXmlDocument(q.Fields()[1]->AsString()));
    q.Close();
    userName = settings.AuthId;
    password = settings.AuthKey;
    numberFrom = settings.NumberFrom;
    return true;
}

// Found is true in each set that is returned, since the other case raises; callers need not test
// it.
TTextCredentialSet RequireTextCredentials(const QString &databaseName)
{
    TTextCredentialSet set;
    set.Found = GetTextCredentials(set.UserName, set.Password, set.NumberFrom, databaseName);
    if (!set.Found)
        throw ECommunicationsException(bandwidth_messages::SNoTextChannel);
    return set;
}

// ---------------------------------------------------------------- numbers

QString GetFormattedPhoneNumber(const QString &number, const QString &countryCode)
{
    // With country code "1", the digits 5550100123 and 15550100123 both become +15550100123, while
    // 25550100123 or a nine-digit number gives empty text. The country code has to be bare digits,
    // as the "+" is added here.
    const QString digits = PhoneNumPurgeNonNumeric(number);
    if (digits.size() == 10)
        return QLatin1Char('+') + countryCode + digits;
    if (digits.size() == 10 + countryCode.size() && digits.startsWith(countryCode))
        return QLatin1Char('+') + digits;
    return QString();
}

// Uses country code 1 throughout. Duplicates stay, but unusable numbers leave no gap, so positions
// in the result need not match those in the input: three numbers with a bad second one give two
// entries and a skipped count of 1.
QStringList FormatPhoneNumbers(const QStringList &numbers, int *skipped)
{
    QStringList formatted;
    int left = 0;
    for (const QString &number : numbers) {
        const QString f = GetFormattedPhoneNumber(number, QStringLiteral("1"));
        if (f.isEmpty())
            ++left;
        else
            formatted << f;
    }
    if (skipped)
        *skipped = left;
    return formatted;
}

// ---------------------------------------------------------------- relay calls

QString SendText(const QString &phoneNumber, const QString &message, const QString &databaseName)
{
    // Passes false for the development flag whatever IsBandwidthUtilsLocalHost says.
    const TTextCredentialSet c = RequireTextCredentials(databaseName);
    return SendText(c.UserName, c.Password, c.NumberFrom, phoneNumber, message, false);
}

QString SendText(const QString &userName, const QString &password, const QString &numberFrom,
                 const QString &phoneNumber, const QString &message, bool isDevelopment)
{
    // Checked before a client is made, so an unusable number raises without a request.
    const QStringList numbers = FormatPhoneNumbers({phoneNumber});
    if (numbers.isEmpty())
        throw ECommunicationsException(relay_messages::SNoUsableNumbers);
    TBandwidthRestClient client(isDevelopment);
    const TBandwidthServiceResponse answer =
        client.sendSms(userName, password, numberFrom, message, numbers, QString());
    // Empty text means that the answer carried no JSON; it does not by itself tell success from
    // failure.
    return answer.json ? answer.json->ToJSON() : QString();
}

// Numbers that cannot be formatted are dropped without notice, because no skipped count is asked
// for. Unlike in SendText, a list that ends up empty still goes to the client.
QString BulkOptIn(const QStringList &numbers, const QString &databaseName)
{
    const TTextCredentialSet c = RequireTextCredentials(databaseName);
    TBandwidthRestClient client(IsBandwidthUtilsLocalHost);
    return client.BulkOptIn(c.UserName, c.Password, FormatPhoneNumbers(numbers));
}

QString BulkOptOut(const QStringList &numbers, const QString &databaseName)
{
    const TTextCredentialSet c = RequireTextCredentials(databaseName);
    TBandwidthRestClient client(IsBandwidthUtilsLocalHost);
    return client.BulkOptOut(c.UserName, c.Password, FormatPhoneNumbers(numbers));
}

namespace {

/// The relay's answers for the active members' numbers read on `transaction`, 500 member rows
/// per request.
QHash<QString, bool> optInStatuses(const QString &userName, const QString &password,
                                   const QString &phoneField, fb::Attachment &attachment,
                                   fb::Transaction &transaction)
{
    checkIdentifier(phoneField);
    // The one argument fills both places marked %1. Null and empty numbers are left out by the
    // coalesce, and a null inactive_record also leaves the member out, since comparing null with
    // 'T' is not true in SQL.
    fb::Statement select(attachment, transaction,
                         QStringLiteral("select m.%1 from member m where m.inactive_record <> "
                                        "'T' and coalesce(m.%1,'') <> ''")
                             .arg(phoneField));
    fb::ResultSet rows = select.openCursor();
    QHash<QString, bool> statuses;
    bool more = true;
    while (more) {
        QStringList batch;
        int read = 0;
        // The row limit is tested before fetchNext(), so a full batch does not fetch and lose a
        // row. With 1200 rows the batches read 500, 500 and 200, and the failed fetch after the
        // last row clears `more`. With exactly 500, a second pass reads nothing and ends the loop.
        for (; read < OptInBatchRows && (more = rows.fetchNext()); ++read) {
            const QString phone = rows.asString(0);
            if (IsValidPhoneNumber(phone))
                batch << phone;
        }
        // Goes back to the test of `more`: a batch without a valid number skips only its request,
        // and later rows are still read.
        if (batch.isEmpty())
            continue;
        TBandwidthRestClient client(IsBandwidthUtilsLocalHost);
        // The numbers go out as stored, not formatted. The map is keyed by what the relay sends
        // back, so a lookup has to use the relay's spelling.
        const std::unique_ptr<TJSONArray> answer =
            client.GetBulkOptInStatuses(userName, password, batch);
        for (int i = 0; i < answer->Count(); ++i) {
            const auto *item = dynamic_cast<const TJSONObject *>(answer->Items(i));
            if (!item)
                continue;
            const QString number =
                TJsonObjectClassHelper::GetValue(*item, QStringLiteral("phoneEmail"));
            // Blank numbers are skipped, so the map has no empty key;
            // UpdateAllTextingOptInStatuses relies on that. Only an exact "T" counts as opted in,
            // and a number answered twice keeps the later state.
            if (!number.trimmed().isEmpty())
                statuses[number] = TJsonObjectClassHelper::GetValue(
                                       *item, QStringLiteral("optInSms")) == QLatin1String("T");
        }
    }
    return statuses;
}

} // namespace

QHash<QString, bool> GetAllTextingOptInStatuses(const QString &userName, const QString &password,
                                                const QString &phoneField,
                                                const QString &databaseName)
{
    fb::Attachment &attachment = connectionOf(databaseName).Attachment();
    fb::Transaction transaction(attachment);
    QHash<QString, bool> statuses =
        optInStatuses(userName, password, phoneField, attachment, transaction);
    // Only reads took place, and their cursor was closed when optInStatuses returned.
    transaction.commit();
    return statuses;
}

void UpdateAllTextingOptInStatuses(const QString &userName, const QString &password,
                                   const QString &memberSql, const QString &phoneField,
                                   const QString &databaseName)
{
    // Even the name check is inside the try, so a bad column name also reaches the user as the
    // general database message.
    try {
        checkIdentifier(phoneField);
        fb::Attachment &attachment = connectionOf(databaseName).Attachment();
        // A transaction of its own: whatever the caller has open stays as it is.
        fb::Transaction transaction(attachment);
        // Asks for the active members with a number, whatever memberSql selects; a row of
        // memberSql outside that group finds no answer and gets "F", unless another member shares
        // its number.
        const QHash<QString, bool> statuses =
            optInStatuses(userName, password, phoneField, attachment, transaction);
        // The rows are read into memory first, so the cursor is closed before the updates begin.
        // memberSql may itself read the table being written.
        std::vector<std::pair<fb::Value, QString>> members;
        {
            fb::Statement select(attachment, transaction, memberSql);
            fb::ResultSet rows = select.openCursor();
            int idColumn = -1, phoneColumn = -1;
            // Columns are found by alias, ignoring case, so memberSql may list them in any order
            // and with others between them. A computed phone column needs phoneField as its alias.
            for (int i = 0; i < rows.columnCount(); ++i) {
                const QString name = select.column(i).alias;
                if (name.compare(QLatin1String("MEMBER_TABLE_ID"), Qt::CaseInsensitive) == 0)
                    idColumn = i;
                else if (name.compare(phoneField, Qt::CaseInsensitive) == 0)
                    phoneColumn = i;
            }
            if (idColumn < 0 || phoneColumn < 0)
                throw Exception(bandwidth_messages::SBadPhoneField.arg(phoneField));
            while (rows.fetchNext())
                members.emplace_back(rows.value(idColumn), rows.asString(phoneColumn));
        }
        fb::Statement update(attachment, transaction, SUpdateOptIn);
        const QString optedIn = QStringLiteral("T"), notOptedIn = QStringLiteral("F");
        for (const auto &[id, phone] : members) {
            // A stored number with digits 5550100123 is looked up as +15550100123. One that cannot
            // be formatted gives empty text, which is never a key, and so ends as "F".
            const auto found =
                statuses.constFind(GetFormattedPhoneNumber(phone, QStringLiteral("1")));
            update.setValues({id, found != statuses.constEnd() && *found ? optedIn : notOptedIn});
            update.execute();
        }
        // Committed once after the last row, so either all members are updated or none.
        transaction.commit();
    } catch (const EAbort &) {
        // An abort is meant to end the work silently, so it passes on without the message.
        throw;
    } catch (...) {
        // The transaction was local to the try block and is already gone here, so it does not stay
        // open while the message waits for an answer.
        MessageDlg(bandwidth_messages::SDatabaseIssue, mtError, {mbOK});
        Abort();
    }
}

QList<TSnsMessage> MessageHistory(const QString &phoneNumber, int page, int perPage,
                                  const QString &databaseName, bool fullHistory)
{
    const TTextCredentialSet c = RequireTextCredentials(databaseName);
    TBandwidthRestClient client(IsBandwidthUtilsLocalHost);
    // The phone number is passed on as given, without the formatting used for sending.
    return client.MessageHistory(c.UserName, c.Password, phoneNumber, page, perPage, fullHistory);
}

QList<TSnsMessage> RecentInboundMessages(const QString &userName, const QString &password,
                                         const QString &numberFrom, int page, int perPage,
                                         bool isDevelopment)
{
    // Takes the whole account as arguments and opens no database, which lets the poller call it
    // from its own thread.
    TBandwidthRestClient client(isDevelopment);
    return client.RecentInboundMessages(userName, password, numberFrom, page, perPage);
}

void LogErrorToChannel(const QString &filePath, const QString &errorMessage, const QString &channel)
{
    if (channel.compare(QLatin1String("FILE"), Qt::CaseInsensitive) != 0)
        return;
    QFile file(filePath);
    // A log that cannot be opened is skipped silently, so reporting an error does not raise
    // another one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = Environment().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                         QStringLiteral(" - ") + errorMessage + QStringLiteral("\r\n");
    // The file is not in text mode, hence the explicit line ending. Characters that the local
    // encoding lacks are not kept.
    file.write(line.toLocal8Bit());
}

// ---------------------------------------------------------------- chat program

QString CreateChatConfigFile(const QString &baseUrl, const QString &apiKey,
                             const QString &apiSecret, int contactId, const QString &contactName,
                             const QString &originPhone, const QString &destinationPhone,
                             const QString &currentUser)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw Exception(bandwidth_messages::SNoRuntimeFolder.arg(folder));
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        throw Exception(bandwidth_messages::SNoConfigId);
    const QString path = QDir(folder).filePath(
        QStringLiteral("Parleyo_") + id.toString(QUuid::WithoutBraces) + QStringLiteral(".ini"));
    {
        // Owner-only before anything is written: the file holds the relay password.
        QFile file(path);
        // NewOnly makes the open fail if the path already exists, so no existing file is reused.
        // The block closes the still empty file before the ini object works on the path.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw Exception(file.errorString());
    }
    try {
        TMemIniFile ini(path);
        ini.WriteString(QStringLiteral("API"), QStringLiteral("BaseUrl"), baseUrl);
        ini.WriteString(QStringLiteral("API"), QStringLiteral("ApiKey"), apiKey);
        ini.WriteString(QStringLiteral("API"), QStringLiteral("ApiSecret"), apiSecret);
        ini.WriteString(QStringLiteral("Chat"), QStringLiteral("ContactId"),
                        QString::number(contactId));
        ini.WriteString(QStringLiteral("Chat"), QStringLiteral("ContactName"), contactName);
        ini.WriteString(QStringLiteral("Chat"), QStringLiteral("OriginPhone"), originPhone);
        ini.WriteString(QStringLiteral("Chat"), QStringLiteral("DestinationPhone"),
                        destinationPhone);
        ini.WriteString(QStringLiteral("Application"), QStringLiteral("ParentProcessId"),
                        QString::number(QCoreApplication::applicationPid()));
        ini.WriteString(QStringLiteral("Application"), QStringLiteral("CreatedAt"),
                        DateTimeToStr(TDateTime::fromDateTime(Environment().now())));
        ini.WriteString(QStringLiteral("Application"), QStringLiteral("CurrentUser"), currentUser);
        // The values are held in memory until this call; without it the file would stay empty.
        ini.UpdateFile();
        // Set again so that the file is owner-only even if the update wrote it anew.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } catch (...) {
        // A half-written file may already hold the password, so it is removed before the error
        // goes on.
        QFile::remove(path);
        throw;
    }
    return path;
}

bool ParleyoAppExists()
{
    return !chatProgramIn(Environment().programDirectory()).isEmpty();
}

bool ParleyoAppExistsDev()
{
    return !chatProgramIn(Environment().variable(bandwidth_messages::SChatDevFolderVariable))
                .isEmpty();
}

QProcess *StartChatApplication(const QString &programPath, const QString &configPath)
{
    if (!QFileInfo(programPath).isFile())
        throw Exception(bandwidth_messages::SChatProgramMissing.arg(programPath));
    if (!QFileInfo(configPath).isFile())
        throw Exception(bandwidth_messages::SChatConfigMissing.arg(configPath));
    // Made without a parent; from add() on, the registry deletes it once the program has ended.
    // Callers must not delete the returned pointer or use it after that.
    auto *process = new QProcess;
    process->setProgram(programPath);
    process->setArguments({QStringLiteral("--config=") + configPath});
    process->setWorkingDirectory(QFileInfo(programPath).absolutePath());
    // The chat shares this program's standard streams, so nobody has to read its output and no
    // pipe can fill up and stall it.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->start();
    // Blocks the caller until the program runs, fails or the default wait of 30 seconds is over.
    if (!process->waitForStarted()) {
        // Text and code are copied first, because they belong to the process object deleted next.
        const QString error = process->errorString();
        const int code = int(process->error());
        delete process;
        QFile::remove(configPath);
        throw Exception(bandwidth_messages::SChatStartFailed.arg(code).arg(error));
    }
    ChatProcesses::instance().add(process, configPath);
    return process;
}

QProcess *ExecuteChatApplication(int contactId, const QString &contactName,
                                 const QString &destinationPhone, const QString &currentUser,
                                 const QString &databaseName, const QString &chatProgramPath)
{
    const TTextCredentialSet c = RequireTextCredentials(databaseName);
    return ExecuteChatApplication(BANDWIDTH_API_BASE_URL(), c.UserName, c.Password, contactId,
                                  contactName, c.NumberFrom, destinationPhone, currentUser,
                                  chatProgramPath);
}

QProcess *ExecuteChatApplication(const QString &baseUrl, const QString &apiKey,
                                 const QString &apiSecret, int contactId,
                                 const QString &contactName, const QString &originPhone,
                                 const QString &destinationPhone, const QString &currentUser,
                                 const QString &chatProgramPath)
{
    const QString config = CreateChatConfigFile(baseUrl, apiKey, apiSecret, contactId, contactName,
                                                originPhone, destinationPhone, currentUser);
    // The given path wins, then the folder of the running program, then the developer folder. A
    // given path that is not a file is passed over without an error.
    QString program = QFileInfo(chatProgramPath).isFile() ? chatProgramPath : QString();
    if (program.isEmpty())
        program = chatProgramIn(Environment().programDirectory());
    if (program.isEmpty())
        program = chatProgramIn(Environment().variable(bandwidth_messages::SChatDevFolderVariable));
    if (program.isEmpty()) {
        // The relay password does not stay behind for a program that is not there.
        QFile::remove(config);
        throw Exception(bandwidth_messages::SChatNotFound);
    }
    return StartChatApplication(program, config);
}

QStringList LiveChatConfigFiles()
{
    return ChatProcesses::instance().files();
}

// ---------------------------------------------------------------- poller

namespace {
// Counts objects, not running threads: one that was made but not started counts too. Atomic, as it
// may be read and changed from different threads.
std::atomic<int> livePollers{0};
}

TRecentInboundMessagesThread::TRecentInboundMessagesThread()
{
    ++livePollers;
}

TRecentInboundMessagesThread::~TRecentInboundMessagesThread()
{
    --livePollers;
}

int TRecentInboundMessagesThread::LiveCount()
{
    return livePollers.load();
}

TRecentInboundMessagesThread *TRecentInboundMessagesThread::CreateWithCredentials(
    int page, int perPage, const QString &userName, const QString &password,
    const QString &numberFrom, TGetSnsMessagesProc onData, TGetSnsErrorProc onError,
    QObject *receiver)
{
    auto *thread = new TRecentInboundMessagesThread;
    thread->FPage = page;
    thread->FPerPage = perPage;
    thread->FUserName = userName;
    thread->FPassword = password;
    thread->FNumberFrom = numberFrom;
    thread->FOnData = std::move(onData);
    thread->FOnError = std::move(onError);
    // A null receiver is replaced by the application, because run() takes a null pointer as a
    // receiver that has been destroyed and would deliver nothing.
    thread->FReceiver = receiver ? receiver : QCoreApplication::instance();
    // The deletion needs an event loop in the thread that made the object. A poller that is never
    // started never finishes, so it is not deleted by this.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    return thread;
}

void TRecentInboundMessagesThread::Stop()
{
    // Neither interrupts a request under way nor waits for it; the thread runs on to its end and
    // its result is dropped.
    FStopped->store(true);
}

void TRecentInboundMessagesThread::run()
{
    if (FStopped->load())
        return;
    // Handed to the application's thread, where the receiver is checked: nothing arrives once
    // the poller was stopped or the receiver is gone (a window closed meanwhile).
    const auto deliver = [this](std::function<void()> work) {
        // Saves queueing a call whose result is already unwanted.
        if (FStopped->load())
            return;
        // The queued call may run after the thread object has been deleted, so it captures copies
        // of the shared flag and the guarded receiver pointer, not `this`. The flag is tested
        // again when the call runs, which covers a Stop() made while it was waiting.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [stopped = FStopped, receiver = FReceiver, work = std::move(work)] {
                if (!stopped->load() && receiver)
                    work();
            },
            Qt::QueuedConnection);
    };
    // An exception leaving run() would end the whole program, so each one is caught here.
    try {
        QList<TSnsMessage> messages =
            RecentInboundMessages(FUserName, FPassword, FNumberFrom, FPage, FPerPage, false);
        // An empty list is delivered too, so the receiver learns that the fetch has ended.
        if (FOnData)
            deliver([onData = FOnData, messages = std::move(messages)] { onData(messages); });
    } catch (const std::exception &e) {
        // The text is copied now, since the exception is gone by the time the queued call runs.
        if (FOnError)
            deliver([onError = FOnError, text = QString::fromUtf8(e.what())] { onError(text); });
    } catch (...) {
        // Nothing to tell: an error without a message.
    }
}
