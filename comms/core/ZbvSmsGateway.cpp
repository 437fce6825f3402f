/*
 * Sends a text message to many recipients by one of two routes and records on the recipients how
 * it went. With a sender number, Send hands the whole message to the relay in one request; without
 * one, sendThroughService logs in, takes batches from TZwqSmsBatchManager, builds each with
 * CreateContent, posts it through transmit and logs out. ProcessResponse writes statuses, which
 * the batch log files and the closing message then read. The work may run on another thread, so
 * progress goes through FReport, messages for the user wait in FToldLater, and FCancel tells the
 * work to end.
 */
#include "comms/core/ZbvSmsGateway.h"

#include "comms/core/ChannelConfiguration.h"
#include "comms/core/CommunicationsDatabase.h"
#include "comms/core/CommunicationsMessage.h"
#include "comms/core/CommunicationsService.h"
#include "comms/core/JsonUtils.h"
#include "comms/core/RestHttpClient.h"
#include "comms/core/uMessageHubRestClient.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSslSocket>
#include <QStandardPaths>
#include <utility>

namespace {

constexpr int BatchSize = 50;
// Together with RetryWaitMs this bounds the wait on a busy service: 24 pauses of 5 seconds make
// 120 seconds for a batch, besides the time of the requests.
constexpr int MaxAttempts = 24;
constexpr int RetryWaitMs = 5000;
constexpr int BatchPauseMs = 500;

QString databaseUser()
{
    // A failed query gives an empty name instead of an exception, so that a send does not depend
    // on it.
    try {
        TLiteQuery q;
        q.SetDatabaseName(TCommunicationsService::CurrentDatabaseName());
        q.SQL().SetText(QStringLiteral("select CURRENT_USER from RDB$DATABASE"));
        q.Open();
        const QString user = q.Eof() ? QString() : q.Fields()[0]->AsString().trimmed();
        q.Close();
        return user;
    } catch (const Exception &) {
        return QString();
    }
}

Q_LOGGING_CATEGORY(lcSms, "tallyhall.comms.sms")

void markRecipients(const TZwqSmsBatch &batch, const QString &status, const QString &message)
{
    for (TCommunicationsRecipient *r : batch.Recipients) {
        r->SetStatus(status);
        r->SetStatusMessage(message);
    }
}

/// A CSV field in double quotes; a quote inside is doubled so the line still reads back.
QString quoted(const QString &value)
{
    return u'"' + QString(value).replace(u'"', QLatin1String("\"\"")) + u'"';
}

QString hex4(char16_t c)
{
    return QStringLiteral("\\u") +
           QString::number(int(c), 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

} // namespace

QString TZwqJsonStringParser::EscapeValue(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case 0x08:
            out += QLatin1String("\\b");
            break;
        case 0x09:
            out += QLatin1String("\\t");
            break;
        case 0x0A:
            out += QLatin1String("\\n");
            break;
        case 0x0C:
            out += QLatin1String("\\f");
            break;
        case 0x0D:
            out += QLatin1String("\\r");
            break;
        case u'"':
        case u'/':
        case u'\\':
            out += u'\\';
            out += qc;
            break;
        default:
            if (c < 0x20 || c >= 0x80)
                out += hex4(c);
            else
                out += qc;
        }
    }
    return out;
}

TZwqSmsBatchManager::TZwqSmsBatchManager(const TCommunicationsMessage &message, int batchSize)
    : FCommMessageCurrent(&message), FBatchSize(batchSize)
{
    // Rounds up: 120 recipients in batches of 50 give (120 + 49) / 50 = 3, and no recipients give
    // 0. batchSize must be above zero, and the message must outlive the manager, which keeps only
    // its address.
    FBatchCount = (message.GetRecipientCount() + batchSize - 1) / batchSize;
    FBatch.Whole = &message;
}

int TZwqSmsBatchManager::getTotalMessageCount() const
{
    return FCommMessageCurrent->GetRecipientCount();
}

// Moves on as well as asks, so call it once per batch; the earlier batch's recipients are gone
// afterwards. With 120 recipients, batches of 50 and FCurrentBatch at 2, it loads recipients 100
// to 119 and raises FCurrentBatch to 3, the last batch. The call after that leaves the batch empty
// and returns false.
bool TZwqSmsBatchManager::hasMoreBatches()
{
    FBatch.Recipients.clear();
    const int first = FBatchSize * FCurrentBatch;
    for (int i = first; i < qMin(first + FBatchSize, getTotalMessageCount()); ++i)
        FBatch.Recipients.append(FCommMessageCurrent->GetRecipient(i));
    ++FCurrentBatch;
    FIsLastBatch = FCurrentBatch == FBatchCount;
    return FCurrentBatch <= FBatchCount;
}

// Writes a row for each recipient of the current batch as it stands now, so the statuses must be
// set before this call, and hasMoreBatches called only after it.
void TZwqSmsBatchManager::createLogFile(const QString &aHttpResultStr, const QString &aDebugMsg,
                                        const QString &aDebugStatus)
{
    if (!FIsLog)
        return;
    QString text = zbv_sms_messages::SLogHeader + QLatin1String("\r\n");
    for (const TCommunicationsRecipient *r : FBatch.Recipients) {
        text += QString::number(FCurrentBatch);
        for (const QString &value :
             {r->SMSPhoneNumber(), FCommMessageCurrent->QueryFile(), r->Identifier(), r->Status(),
              r->StatusMessage(), r->ReturnedKey(), aHttpResultStr, aDebugMsg})
            text += u',' + quoted(value);
        text += QLatin1String("\r\n");
    }
    // The batch number keeps apart the files of batches that end within the same second.
    const QString name =
        QStringLiteral("%1/%2_%3_%4.csv")
            .arg(LogFolder, Environment().now().toString(QStringLiteral("MM_dd_yyyy_hh_mm_ss")),
                 aDebugStatus)
            .arg(FCurrentBatch);
    // QSaveFile puts the file in place only at commit, so a failed write leaves no half-written
    // log under that name.
    QSaveFile file(name);
    if (!QDir().mkpath(LogFolder))
        throw Exception(zbv_sms_messages::SLogFileNotWritten.arg(
            QDir::toNativeSeparators(name), QStringLiteral("the folder cannot be made")));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Exception(zbv_sms_messages::SLogFileNotWritten.arg(QDir::toNativeSeparators(name),
                                                                 file.errorString()));
}

// Sleep waits on FCancel instead of blocking the thread for the full time, so a cancelled send
// does not sit out its pauses.
TZbvSmsGateway::TZbvSmsGateway()
    : ServiceUrl(ServiceBaseAddress(zbv_sms_messages::SServiceUrlVariable,
                                    zbv_sms_messages::SDefaultServiceUrl)),
      LogFolder(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                QStringLiteral("/sms_log")),
      Sleep([this](int ms) { FCancel.waitFor(ms); }), CurrentUser(databaseUser)
{
}

TZbvSmsGateway::~TZbvSmsGateway() = default;

QString TZbvSmsGateway::ConvertDestination(const QString &destination) const
{
    return doFormatPhoneNumbers(destination);
}

TCommunicationsRecipient *TZbvSmsGateway::RecipientByPhoneNumber(const TZwqSmsBatch &batch,
                                                                 const QString &phoneNumber) const
{
    for (TCommunicationsRecipient *r : batch.Recipients)
        if (ConvertDestination(r->SMSPhoneNumber()) == phoneNumber)
            return r;
    return nullptr;
}

void TZbvSmsGateway::SetFromXML(const TCommunicationsXmlDocument &document)
{
    const TZbvSmsChannelSettings settings = TZbvSmsChannelSettings::FromXML(document);
    FAuthID = settings.AuthId;
    FAuthKey = settings.AuthKey;
    FNumberFrom = settings.NumberFrom;
}

QString TZbvSmsGateway::ToXML() const
{
    return TZbvSmsChannelSettings{FAuthID, FAuthKey, FNumberFrom}.ToXML();
}

QString TZbvSmsGateway::GatewayNotes() const
{
    return QStringLiteral("This is the Tallyhall SMS service; contact Tallyhall through its web "
                          "page to set up an SMS account.");
}

bool TZbvSmsGateway::IsMaskedProperty(const QString &propertyName) const
{
    return TCommunicationsGateway::IsMaskedProperty(propertyName) ||
           propertyName.compare(QLatin1String("AuthorizationKey"), Qt::CaseInsensitive) == 0;
}

// FReport is set only while the service route's work runs and leads to the function the runner
// gave, which brings the progress to the calling thread; without it OnSendProgress is called
// directly.
void TZbvSmsGateway::progress(int current, int total, const QString &text)
{
    if (FReport)
        FReport(current, total, text);
    else if (OnSendProgress)
        OnSendProgress(current, total, text);
}

// There are three ways out: a silent send drops the text, a running transmission stores it for
// Send to show afterwards, and otherwise it is shown at once.
void TZbvSmsGateway::tell(const QString &text) const
{
    if (FIsSilent)
        return;
    // A transmission off the window's thread shows nothing itself.
    if (FDeferTells)
        FToldLater.append(text);
    else
        ShowMessage(text);
}

void TZbvSmsGateway::Send(TCommunicationsMessage &message)
{
    // Read here, before any work moves to another thread, because the query uses the program's
    // database.
    const QString user = CurrentUser ? CurrentUser() : QString();
    FIsSilent = message.IsSilent();
    TZwqSmsBatchManager manager(message, BatchSize);
    manager.FIsLog = true;
    manager.LogFolder = LogFolder;
    FTotalMessageCount = message.GetRecipientCount();
    if (!FIsSilent && MessageDlg(zbv_sms_messages::SConfirmSend.arg(FTotalMessageCount),
                                 mtConfirmation, mbYesNo) != mrYes)
        throw EAbort();
    if (OnSendStart)
        OnSendStart(this);
    if (!FNumberFrom.trimmed().isEmpty()) {
        sendThroughRelay(message, user);
        return;
    }

    // A Cancel left from an earlier send would otherwise end this one at its first check.
    FCancel.reset();
    FToldLater.clear();
    FLogProblems.clear();
    TTransmission transmission;
    transmission.Caption = FriendlyName();
    transmission.Work = [this, &manager](const TProgressProc &report) {
        FReport = report;
        FDeferTells = true;
        // Undone however the work ends: left set, FReport would keep a function whose run is over,
        // and tell would go on storing texts.
        const auto done = qScopeGuard([this] {
            FReport = nullptr;
            FDeferTells = false;
        });
        sendThroughService(manager);
    };
    transmission.Cancel = [this] { Cancel(); };
    // Run after success and failure alike. The list is emptied before its texts are shown, and
    // FDeferTells is off again by then, so tell shows them instead of storing them once more.
    const auto ended = [this] {
        if (OnSendEnd)
            OnSendEnd(this);
        for (const QString &text : std::exchange(FToldLater, {}))
            tell(text);
    };
    try {
        RunTransmission(transmission, OnSendProgress);
    } catch (...) {
        ended();
        throw;
    }
    ended();

    QString closing;
    if (FCancel.cancelled()) {
        int reached = 0;
        for (int i = 0; i < message.GetRecipientCount(); ++i)
            if (message.GetRecipient(i)->Status() == QLatin1String("Queued"))
                ++reached;
        closing = zbv_sms_messages::SSendCancelled.arg(reached)
                      .arg(message.GetRecipientCount())
                      .arg(FriendlyName());
    } else {
        closing =
            zbv_sms_messages::SSentThrough.arg(message.GetRecipientCount()).arg(FriendlyName());
    }
    if (!FLogProblems.isEmpty()) {
        closing += QStringLiteral("\r\n") + FLogProblems.join(QStringLiteral("\r\n"));
        // tell drops the closing text of a silent send, so missing log files are noted in the
        // program's log instead.
        if (FIsSilent)
            qCWarning(lcSms).noquote() << FLogProblems.join(u'\n');
    }
    tell(closing);
}

void TZbvSmsGateway::sendThroughRelay(TCommunicationsMessage &message, const QString &user)
{
    // One request hands the whole message over; it waits off the window's thread.
    TTransmission transmission;
    transmission.Caption = FriendlyName();
    transmission.Work = [this, &message, &user](const TProgressProc &report) {
        TBandwidthRestClient client(false);
        client.OnStatus = [&report](const QString &text) { report(1, 1, text); };
        client.sendSms(FAuthID, FAuthKey, FNumberFrom, message, user);
    };
    try {
        RunTransmission(transmission, OnSendProgress);
    } catch (...) {
        if (OnSendEnd)
            OnSendEnd(this);
        throw;
    }
    // The relay leaves numbers it cannot use out of the send: those recipients got nothing.
    for (int i = 0; i < message.GetRecipientCount(); ++i) {
        TCommunicationsRecipient *r = message.GetRecipient(i);
        if (doFormatPhoneNumbers(r->SMSPhoneNumber()).isEmpty()) {
            r->SetStatus(QStringLiteral("Error"));
            r->SetStatusMessage(zbv_sms_messages::SNoUsableNumber);
        }
    }
    if (OnSendEnd)
        OnSendEnd(this);
    tell(zbv_sms_messages::SRelayEnqueued);
}

std::unique_ptr<TRestHttpClient> TZbvSmsGateway::newClient() const
{
    if (!QSslSocket::supportsSsl())
        throw ESMSCommunicationsException(zbv_sms_messages::SNoTls);
    auto client = std::make_unique<TRestHttpClient>();
    // Off the application's thread RunTransmission does the exchange in place, so this opens no
    // second dialog while a send already runs on a worker.
    client->WaitOffWindowThread = true;
    client->MimeType = QStringLiteral("application/json;charset=UTF-8");
    SetBasicAuthentication(*client, FAuthID, FAuthKey);
    return client;
}

// Leaves the session id in FSID, which transmit and logout put in their addresses. Three failures
// are told apart: no answer (LastError), a status other than 200 (its reason text) and an answer
// whose result is not true (its message). Both values fill the layout in a single arg call, so a
// %2 in the account name is not replaced by the key.
void TZbvSmsGateway::login()
{
    const std::unique_ptr<TRestHttpClient> client = newClient();
    // The service reads this exact layout; the values are escaped so that a quote in an account
    // name cannot change the request.
    client->Document = QStringLiteral("{ \"USER_NAME\" : \"%1\", \"PASSWORD\" : \"%2\" }")
                           .arg(TZwqJsonStringParser::EscapeValue(FAuthID),
                                TZwqJsonStringParser::EscapeValue(FAuthKey))
                           .toUtf8();
    const bool completed =
        client->HTTPMethod(QStringLiteral("POST"), ServiceUrl + QStringLiteral("/sms_login/"));
    if (!completed || client->ResultCode != 200)
        throw ESMSCommunicationsException(zbv_sms_messages::SUnableToConnect.arg(
            FriendlyName(), completed ? client->ResultString : client->LastError));
    const QString answer = QString::fromUtf8(client->Document);
    const std::unique_ptr<TJSONObject> object =
        StrToJsonObject(answer, QStringLiteral("Error in TZbvSmsGateway.Login()"));
    if (!JsonResultIsTrue(answer))
        throw ESMSCommunicationsException(zbv_sms_messages::SLoginFailed.arg(
            FriendlyName(), JsonGetString(object.get(), QStringLiteral("message"))));
    FSID = JsonGetString(object.get(), QStringLiteral("SID"));
}

void TZbvSmsGateway::logout()
{
    try {
        const std::unique_ptr<TRestHttpClient> client = newClient();
        client->HTTPMethod(QStringLiteral("GET"),
                           ServiceUrl + QStringLiteral("/sms_logout?SID=") + FSID);
    } catch (const Exception &) {
        // The answer of a logout is of no interest, nor is its failure.
    }
    // Forgotten even when the request failed, so that no later request names the ended session.
    FSID.clear();
}

QString TZbvSmsGateway::CreateContent(const TZwqSmsBatch &batch) const
{
    const QString subject = batch.Whole->MessageSubject();
    const QString body = batch.Whole->GetMessageBody();
    QString text;
    // Subject A and body B give the text "A> B"; when one of them is empty, the other stands
    // alone.
    if (!subject.isEmpty() && !body.isEmpty())
        text = QStringLiteral("%1> %2").arg(subject, body);
    else if (!subject.isEmpty() || !body.isEmpty())
        text = subject.isEmpty() ? body : subject;
    else
        throw ESMSCommunicationsException(zbv_sms_messages::SNoText);
    // Matches a percent sign with no other beside it, so 5% becomes 5%% while an existing %% stays
    // as it is.
    static const QRegularExpression lonePercent(QStringLiteral("(?<!%)%(?!%)"));
    text.replace(lonePercent, QStringLiteral("%%"));
    QStringList numbers;
    for (const TCommunicationsRecipient *r : batch.Recipients) {
        const QString number = ConvertDestination(r->SMSPhoneNumber());
        // Two memberships of one person share a number: the text goes to it once.
        if (!number.isEmpty() && !numbers.contains(u'"' + number + u'"'))
            numbers.append(u'"' + number + u'"');
    }
    // Raised before transmit is reached, so it is not retried; sendThroughService handles it as a
    // failure of the batch.
    if (numbers.isEmpty())
        throw ESMSCommunicationsException(zbv_sms_messages::SNoValidNumbers);
    // The single arg call matters: a %2 in the text is %%2 by now, and a second pass would put the
    // numbers in its place.
    return QStringLiteral("{\"messageText\":\"%1\",\"phoneNumbers\":[%2]}")
        .arg(TZwqJsonStringParser::EscapeValue(text), numbers.join(u','));
}

// Raises for an answer that is no JSON object, which transmit takes as a reason to try again. A
// missing or refusing result is told to the user and the method returns, so the batch counts as
// accepted and is not sent a second time.
void TZbvSmsGateway::ProcessResponse(const TZwqSmsBatch &batch, const QByteArray &answer)
{
    const std::unique_ptr<TJSONValue> value = TJSONValue::ParseJSONValue(answer);
    if (!value || value->kind() != TJSONValue::Kind::Object)
        throw ESMSCommunicationsException(
            hub_messages::SUnexpectedAnswer.arg(QString::fromUtf8(answer.left(200))));
    const auto &object = static_cast<const TJSONObject &>(*value);
    const TJSONValue *result = object.GetValue(QStringLiteral("result"));
    const TJSONValue *results = object.GetValue(QStringLiteral("messageResults"));
    const auto problem = [&](const QString &reason) {
        tell(zbv_sms_messages::SProblems.arg(reason).arg(0).arg(FriendlyName()));
    };
    // Without a result nothing is known about the numbers, so the recipients keep the status they
    // had.
    if (!result) {
        problem(zbv_sms_messages::SMissingResultCode);
    } else if (result->kind() != TJSONValue::Kind::True) {
        const QString reason = object.GetValue(QStringLiteral("message"))
                                   ? JsonGetString(&object, QStringLiteral("message"))
                                   : zbv_sms_messages::SMissingMessage;
        // The service refused the whole batch: none of its recipients got the text.
        for (TCommunicationsRecipient *r : batch.Recipients) {
            r->SetStatus(QStringLiteral("Error"));
            r->SetStatusMessage(reason);
        }
        problem(reason);
    } else if (!results || results->kind() != TJSONValue::Kind::Array) {
        problem(zbv_sms_messages::SMissingResultCode);
    } else {
        const auto &items = static_cast<const TJSONArray &>(*results);
        for (int i = 0; i < items.Count(); ++i) {
            if (items.Items(i)->kind() != TJSONValue::Kind::Object)
                continue;
            const auto &item = static_cast<const TJSONObject &>(*items.Items(i));
            const QString phoneNumber = JsonGetString(&item, QStringLiteral("phoneNumber"));
            const TJSONValue *itemResult = item.GetValue(QStringLiteral("result"));
            // The number's one text reached every recipient of the batch who shares it.
            for (TCommunicationsRecipient *r : batch.Recipients) {
                // One entry for a number that two recipients share marks both. A recipient whose
                // number appears in no entry keeps the status it had.
                if (ConvertDestination(r->SMSPhoneNumber()) != phoneNumber)
                    continue;
                if (!itemResult) {
                    r->SetStatus(QStringLiteral("Error"));
                    r->SetReturnedKey(QStringLiteral("No SNS_MESSAGE_TABLE_ID"));
                } else if (itemResult->kind() == TJSONValue::Kind::True) {
                    r->SetStatus(QStringLiteral("Queued"));
                    // Queued is the word Send counts after a Cancel, so the two must stay the
                    // same.
                    r->SetReturnedKey(JsonGetString(&item, QStringLiteral("SNS_MESSAGE_TABLE_ID")));
                } else {
                    r->SetStatus(QStringLiteral("Error"));
                    r->SetStatusMessage(JsonGetString(&item, QStringLiteral("message")));
                }
            }
        }
    }
}

// Tries a batch until an answer can be read, FCancel is set or MaxAttempts is reached. resultText
// gets the reason text or error of the latest exchange, for the log file. The outcome speaks of
// the batch as a whole; how each number fared is in the recipients' statuses.
TZbvSmsGateway::Outcome TZbvSmsGateway::transmit(const TZwqSmsBatch &batch, const QString &content,
                                                 int batchNumber, int batchCount,
                                                 QString &resultText)
{
    for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        if (FCancel.cancelled())
            return Outcome::Cancelled;
        try {
            const std::unique_ptr<TRestHttpClient> client = newClient();
            client->Document = content.toUtf8();
            const bool completed = client->HTTPMethod(
                QStringLiteral("POST"), ServiceUrl + QStringLiteral("/sms_transmsg?SID=") + FSID);
            resultText = completed ? client->ResultString : client->LastError;
            // Integer division takes 200 to 299 as success. Another status is told, but its body
            // is still read: a JSON object ends the attempts, while the empty body left by a
            // failed exchange raises in ProcessResponse and leads to the next attempt.
            if (!completed || client->ResultCode / 100 != 2)
                tell(zbv_sms_messages::SPostError + resultText);
            ProcessResponse(batch, client->Document);
            return Outcome::Accepted;
        } catch (const EAbort &) {
            // An abort must leave the loop instead of counting as a busy service.
            throw;
        } catch (const Exception &) {
            progress(batchNumber, batchCount,
                     zbv_sms_messages::SServerBusy.arg(batchNumber).arg(batchCount).arg(attempt));
            Sleep(RetryWaitMs);
        }
    }
    // A Cancel during the last pause would otherwise pass for a service that accepted none of the
    // attempts.
    return FCancel.cancelled() ? Outcome::Cancelled : Outcome::NotAccepted;
}

void TZbvSmsGateway::writeLogFile(TZwqSmsBatchManager &manager, const QString &resultText,
                                  const QString &debugMessage, const QString &debugStatus)
{
    // The texts of the batch are out whatever happens to its file: the send goes on, and the
    // closing message says which file is missing.
    try {
        manager.createLogFile(resultText, debugMessage, debugStatus);
    } catch (const Exception &e) {
        FLogProblems
            << zbv_sms_messages::SLogFileFailed.arg(manager.CurrentBatch()).arg(e.Message());
    }
}

void TZbvSmsGateway::sendThroughService(TZwqSmsBatchManager &manager)
{
    // login comes before the guard: if it raises, there is no session to end. Afterwards logout
    // runs on each way out, exceptions included.
    login();
    const auto loggedIn = qScopeGuard([this] { logout(); });
    bool anyAccepted = false;
    while (manager.hasMoreBatches()) {
        const int number = manager.CurrentBatch();
        const int count = manager.BatchCount();
        // After a Cancel the loop goes on only to mark the remaining batches, so that their
        // recipients end as Unsent too.
        if (FCancel.cancelled()) {
            markRecipients(manager.Batch(), QStringLiteral("Unsent"),
                           zbv_sms_messages::SCancelledRecipient);
            continue;
        }
        QString resultText;
        // Numbers the service cannot use are left out of the batch: those recipients get
        // nothing, and their log rows say why.
        for (TCommunicationsRecipient *r : manager.Batch().Recipients)
            if (ConvertDestination(r->SMSPhoneNumber()).isEmpty()) {
                r->SetStatus(QStringLiteral("Error"));
                r->SetStatusMessage(zbv_sms_messages::SNoUsableNumber);
            }
        try {
            const QString content = CreateContent(manager.Batch());
            progress(number, count, zbv_sms_messages::SProcessingBatch.arg(number).arg(count));
            const Outcome outcome = transmit(manager.Batch(), content, number, count, resultText);
            if (outcome == Outcome::Cancelled) {
                markRecipients(manager.Batch(), QStringLiteral("Unsent"),
                               zbv_sms_messages::SCancelledRecipient);
                continue;
            }
            if (outcome == Outcome::NotAccepted) {
                // Every attempt failed: the batch's recipients are failures, and the next batch
                // still gets its chance.
                const QString reason = zbv_sms_messages::SBatchNotAccepted.arg(MaxAttempts);
                markRecipients(manager.Batch(), QStringLiteral("Error"), reason);
                writeLogFile(manager, resultText, reason, QStringLiteral("FAIL"));
                continue;
            }
            // Set even if the service refused the numbers, since transmit returns Accepted once an
            // answer was read. From here on, a failure in a later batch is recorded instead of
            // raised.
            anyAccepted = true;
            progress(number, count, zbv_sms_messages::SProcessedBatch.arg(number).arg(count));
            Sleep(BatchPauseMs);
            writeLogFile(manager, resultText, QStringLiteral("SUCCESS"), QStringLiteral("SUCCESS"));
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            writeLogFile(manager, resultText, QStringLiteral("Exception: ") + e.Message(),
                         QStringLiteral("FAIL"));
            // With nothing accepted yet, the exception ends the send and reaches Send's caller.
            if (!anyAccepted)
                throw;
            // Texts already went out: this batch and the rest are failures, and the send ends
            // normally so that what went out is recorded.
            const QString reason =
                zbv_sms_messages::SStoppedAtBatch.arg(number).arg(count).arg(e.Message());
            markRecipients(manager.Batch(), QStringLiteral("Error"), reason);
            // Uses up the remaining batches: after a failure at batch 2 of 3, the recipients of
            // batches 2 and 3 carry the same reason.
            while (manager.hasMoreBatches())
                markRecipients(manager.Batch(), QStringLiteral("Error"), reason);
            tell(reason);
            break;
        }
    }
}
