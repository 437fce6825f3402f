// The SMS relay client of unit uMessageHubRestClient.

#include "comms/core/CommunicationsMessage.h"
#include "comms/core/RestHttpClient.h"
#include "comms/core/uMessageHubRestClient.h"

#include <QRegularExpression>

namespace {

const QString SSendingSms = QStringLiteral("Sending SMS...");
const QString SSmsSent = QStringLiteral("SMS Sent.");
const QString SRetrievingStatuses = QStringLiteral("Retreiving Opt-In Statuses...");
const QString SStatusesRetrieved = QStringLiteral("Opt-In Statuses Retreived.");
const QString SRetrievingStatus = QStringLiteral("Retreiving Opt-In Status...");
const QString SStatusRetrieved = QStringLiteral("Opt-In Statuse Retreived.");
const QString SPostingOptIn = QStringLiteral("Posting Opt-In Statuses...");
const QString SOptInPosted = QStringLiteral("Opt-In Statuses posted.");
const QString SPostingOptOut = QStringLiteral("Posting Opt-out Statuses...");
const QString SOptOutPosted = QStringLiteral("Opt-out Statuses posted.");
const QString SRetrievingHistory = QStringLiteral("Retreiving Message history...");
const QString SHistoryRetrieved = QStringLiteral("Message history Retreived.");

using rest_json::str;
using rest_json::textArray;

QString member(const TJSONObject &object, const char *name)
{
    return TJsonObjectClassHelper::GetValue(object, QString::fromLatin1(name));
}

/// A member the answer must have.
QString required(const TJSONObject &object, const char *name)
{
    return TJsonObjectClassHelper::GetValue(object, QString::fromLatin1(name), true);
}

// Checks the kind at the root so that callers can downcast the result with static_cast. An
// unparsable body and one of the wrong kind raise the same error, which quotes at most the first
// 200 bytes of the answer.
std::unique_ptr<TJSONValue> parse(const QByteArray &body, TJSONValue::Kind kind)
{
    std::unique_ptr<TJSONValue> value = TJSONValue::ParseJSONValue(body);
    if (!value || value->kind() != kind)
        throw Exception(hub_messages::SUnexpectedAnswer.arg(QString::fromUtf8(body.left(200))));
    return value;
}

// Gives {"emailPhones":[...]}, the request shape shared by the opt-in and opt-out calls. The
// numbers go in as the caller passed them, without doFormatPhoneNumbers.
QByteArray emailPhonesBody(const QStringList &numbers)
{
    TJSONObject body;
    body.AddPair(QStringLiteral("emailPhones"), textArray(numbers));
    return body.ToJSON().toUtf8();
}

/// Runs the request part of an operation and turns any error into the operation's own.
template <class Body> auto wrapped(const QString &wrapper, Body &&body) -> decltype(body())
{
    // An abort is caught first and passed on unchanged, so it does not surface as a provider
    // error. The operations call login before they enter their own wrapper, so a failed log-in
    // carries only the authentication text and is not wrapped twice.
    try {
        return body();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw ESMSCommunicationsException(wrapper.arg(e.Message()));
    } catch (const std::exception &e) {
        throw ESMSCommunicationsException(wrapper.arg(QString::fromLocal8Bit(e.what())));
    }
}

} // namespace

// Keeps the ASCII digits and accepts exactly ten of them: "(555) 010-1234" becomes "+15550101234".
// "1-555-010-1234" has eleven digits and gives an empty string, as does a number with an
// extension. Callers must treat the empty result as unusable.
QString doFormatPhoneNumbers(const QString &number)
{
    QString digits;
    for (const QChar c : number)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits.size() == 10 ? QStringLiteral("+1") + digits : QString();
}

TSnsMessage TSnsMessage::FromJson(const TJSONObject &object)
{
    // The values are matched to the struct's fields by position, not by name. A field added to or
    // moved in TSnsMessage needs the same change here, or the texts land in the wrong fields
    // without a compile error.
    return {member(object, "id"),
            member(object, "clientId"),
            member(object, "segmentCount"),
            member(object, "phoneNumber"),
            member(object, "topicArn"),
            member(object, "requestTime"),
            member(object, "snsStatusCode"),
            member(object, "snsStatusMessage"),
            member(object, "snsRequestId"),
            member(object, "snsMessageText"),
            member(object, "batchString"),
            member(object, "batchHash"),
            member(object, "transactionString"),
            member(object, "transactionHash"),
            member(object, "dataResponse"),
            member(object, "dataCallback"),
            member(object, "phoneNumberFrom"),
            member(object, "phoneNumberTo"),
            member(object, "direction")};
}

// The development flag selects a fixed address. Only the other case goes through
// ServiceBaseAddress, with a variable name and a default address.
TBandwidthRestClient::TBandwidthRestClient(bool isDevelopment)
    : FBandwidthApiBaseUrl(isDevelopment ? relay_messages::SDevelopmentRelayUrl
                                         : ServiceBaseAddress(relay_messages::SRelayUrlVariable,
                                                              relay_messages::SDefaultRelayUrl)),
      FIsDevelopment(isDevelopment)
{
}

TBandwidthRestClient::~TBandwidthRestClient() = default;

void TBandwidthRestClient::doStatus(const QString &text)
{
    if (OnStatus)
        OnStatus(text);
}

// Uses the token that login stored, so login must have succeeded first. The client's Document
// carries the request in and the answer out, which is why the body has to be set before the call
// and the result read after it.
QByteArray TBandwidthRestClient::post(const QString &path, const QByteArray &body,
                                      bool historyError)
{
    const std::unique_ptr<TRestHttpClient> client = getHttpClient(FToken);
    client->WaitOffWindowThread = true;
    client->Document = body;
    const bool completed = client->HTTPMethod(QStringLiteral("POST"), FBandwidthApiBaseUrl + path);
    // Any status from 300 up counts as a failure, redirects included, as does a request that did
    // not complete.
    if (!completed || client->ResultCode >= 300) {
        // History calls show the status code as well: with "Not Found" and 404 the text starts
        // "Not Found(404) - ", elsewhere "Not Found - ".
        if (historyError)
            throw Exception(QStringLiteral("%1(%2) - %3")
                                .arg(client->ResultString)
                                .arg(client->ResultCode)
                                .arg(client->LastError));
        throw Exception(QStringLiteral("%1 - %2").arg(client->ResultString, client->LastError));
    }
    return client->Document;
}

// Each public operation calls this anew, so a token is fetched per operation and not reused from
// the one before. OnBeforeLogin runs outside the wrapper and its exceptions pass unchanged; one
// raised by OnAfterLogin comes out as an authentication error, with the new token already stored.
void TBandwidthRestClient::login(const QString &userName, const QString &password)
{
    doStatus(relay_messages::SAuthorizing);
    if (OnBeforeLogin)
        OnBeforeLogin(this);
    wrapped(relay_messages::SProviderAuthenticating, [&] {
        TJSONObject request;
        request.AddPair(QStringLiteral("username"), str(userName));
        request.AddPair(QStringLiteral("password"), str(password));
        const std::unique_ptr<TRestHttpClient> client = getHttpClient(QString());
        client->WaitOffWindowThread = true;
        WriteUtf8ToStream(client->Document, request.ToJSON());
        const bool completed = client->HTTPMethod(
            QStringLiteral("POST"), FBandwidthApiBaseUrl + QStringLiteral("/Authentication/Login"));
        // A completed request is explained by the server's answer body, one that did not complete
        // by the client's LastError.
        if (!completed || client->ResultCode >= 300)
            throw Exception(relay_messages::SErrorAuthenticating.arg(
                QString::fromUtf8(completed ? client->Document : client->LastError.toUtf8())));
        const std::unique_ptr<TJSONValue> answer =
            parse(client->Document, TJSONValue::Kind::Object);
        const auto &object = static_cast<const TJSONObject &>(*answer);
        const TJSONValue *user = object.GetValue(QStringLiteral("user"));
        // Checked before anything is stored, so an answer without a user object leaves the
        // previous token and user in place.
        if (!user || user->kind() != TJSONValue::Kind::Object)
            throw Exception(hub_messages::SUnexpectedAnswer.arg(QStringLiteral("user")));
        const auto &userObject = static_cast<const TJSONObject &>(*user);
        FToken = required(object, "token");
        // Starts from an empty user so that no value of an earlier log-in survives in a field not
        // set below.
        FUser = TUser{};
        FUser.id = member(userObject, "webUserName");
        FUser.name = FUser.nickName = member(userObject, "clientName");
        FUser.union_ = member(userObject, "union");
        FUser.local = member(userObject, "local");
        doStatus(relay_messages::SAuthorized);
        if (OnAfterLogin)
            OnAfterLogin(this);
    });
}

// Both input checks come before login, so a text that is too long or an empty list causes no
// network traffic. The log-in then stores the token that the post needs.
TBandwidthServiceResponse
TBandwidthRestClient::sendSms(const QString &userName, const QString &password,
                              const QString &numberFrom, const QString &messageText,
                              const QStringList &numbersTo, const QString &currentUser)
{
    // Counts UTF-16 units before trimming: 2048 passes and 2049 fails, even if the surplus is only
    // spaces. A character outside the basic plane, such as most emoji, counts as two.
    if (messageText.size() > 2048)
        throw ESMSCommunicationsException(relay_messages::SBodyTooLong);
    // A send to nobody would come back as accepted although no text goes out.
    if (numbersTo.isEmpty())
        throw ESMSCommunicationsException(relay_messages::SNoUsableNumbers);
    TJSONObject request;
    request.AddPair(QStringLiteral("phoneNumberFrom"), str(numberFrom));
    request.AddPair(QStringLiteral("phoneNumbersTo"), textArray(numbersTo));
    request.AddPair(QStringLiteral("messageBody"), str(messageText.trimmed()));
    request.AddPair(QStringLiteral("currentUser"), str(currentUser.trimmed()));
    const QByteArray body = request.ToJSON().toUtf8();
    login(userName, password);
    doStatus(SSendingSms);
    if (OnBeforeSms)
        OnBeforeSms(this);
    return wrapped(relay_messages::SProviderSending, [&] {
        // Shared ownership lets the response keep the parsed answer in its json member after this
        // function returns, and copies of the response share the same tree.
        std::shared_ptr<TJSONValue> answer(parse(
            post(QStringLiteral("/Bandwidth/SendSms"), body, false), TJSONValue::Kind::Object));
        auto object = std::static_pointer_cast<TJSONObject>(answer);
        TBandwidthServiceResponse response;
        // By now the relay has answered the post with success. An exception from here on still
        // reaches the caller as a sending error, so that error does not prove that no text went
        // out.
        response.TransactionHash = required(*object, "transactionHash");
        response.TransactionString = required(*object, "transactionString");
        response.TransactionDate = required(*object, "transactionDate");
        response.MessageText = required(*object, "message");
        response.json = object;
        doStatus(SSmsSent);
        if (OnAfterSms)
            OnAfterSms(this);
        return response;
    });
}

// Reduces a message to plain numbers and one text, then hands over to the overload above, which
// does the checks and the sending.
TBandwidthServiceResponse TBandwidthRestClient::sendSms(const QString &userName,
                                                        const QString &password,
                                                        const QString &numberFrom,
                                                        const TCommunicationsMessage &message,
                                                        const QString &currentUser)
{
    QStringList numbers;
    for (int i = 0; i < message.GetRecipientCount(); ++i) {
        const QString number = doFormatPhoneNumbers(message.GetRecipient(i)->SMSPhoneNumber());
        // Recipients without a usable number are left out without an error: of three recipients,
        // one with a seven-digit number, two are sent to. If none remain, the other overload
        // raises SNoUsableNumbers. Two recipients with the same number both stay in the list.
        if (!number.isEmpty())
            numbers.append(number);
    }
    QString text = message.GetMessageBody().trimmed();
    // The subject is used only when the body is blank. TAutoLetterCommunicationsAdapter relies on
    // this, as it puts the text of an SMS into the subject.
    if (text.isEmpty())
        text = message.MessageSubject().trimmed();
    return sendSms(userName, password, numberFrom, text, numbers, currentUser);
}

// Logs in, posts the numbers and hands the answer's array to the caller, who owns it. The items
// are not examined here, only the fact that the root is an array.
std::unique_ptr<TJSONArray> TBandwidthRestClient::GetBulkOptInStatuses(const QString &userName,
                                                                       const QString &password,
                                                                       const QStringList &numbers)
{
    const QByteArray body = emailPhonesBody(numbers);
    login(userName, password);
    doStatus(SRetrievingStatuses);
    if (OnBeforeSms)
        OnBeforeSms(this);
    return wrapped(relay_messages::SProviderListingOptIn, [&] {
        std::unique_ptr<TJSONValue> answer =
            parse(post(QStringLiteral("/OptIn/ListOptInPhoneEmail"), body, false),
                  TJSONValue::Kind::Array);
        doStatus(SStatusesRetrieved);
        if (OnAfterSms)
            OnAfterSms(this);
        // The cast is valid because parse has already checked for an array. Ownership passes
        // straight from the released pointer to the new one.
        return std::unique_ptr<TJSONArray>(static_cast<TJSONArray *>(answer.release()));
    });
}

// Asks the bulk list endpoint about a single number and reads only the first item of the answer.
bool TBandwidthRestClient::GetSingleOptInStatus(const QString &userName, const QString &password,
                                                const QString &number)
{
    const QByteArray body = emailPhonesBody({number});
    login(userName, password);
    doStatus(SRetrievingStatus);
    if (OnBeforeSms)
        OnBeforeSms(this);
    return wrapped(relay_messages::SProviderSingleOptIn, [&] {
        const std::unique_ptr<TJSONValue> answer =
            parse(post(QStringLiteral("/OptIn/ListOptInPhoneEmail"), body, false),
                  TJSONValue::Kind::Array);
        const auto &array = static_cast<const TJSONArray &>(*answer);
        // Anything but a clear yes counts as not opted in: an empty array, a first item that is
        // not an object, or an optInSms other than exactly "T". A failed request raises an error
        // instead, so false is not used to signal one.
        bool optedIn = false;
        if (array.Count() > 0 && array.Items(0)->kind() == TJSONValue::Kind::Object)
            optedIn = member(static_cast<const TJSONObject &>(*array.Items(0)), "optInSms") ==
                      QLatin1String("T");
        doStatus(SStatusRetrieved);
        if (OnAfterSms)
            OnAfterSms(this);
        return optedIn;
    });
}

// The relay's answer is returned as text without being parsed, so a refusal of single numbers
// inside a successful answer is for the caller to find. Unlike the status queries, this raises
// neither OnBeforeSms nor OnAfterSms.
QString TBandwidthRestClient::BulkOptIn(const QString &userName, const QString &password,
                                        const QStringList &numbers)
{
    const QByteArray body = emailPhonesBody(numbers);
    login(userName, password);
    doStatus(SPostingOptIn);
    return wrapped(relay_messages::SProviderOptIn, [&] {
        const QString answer = QString::fromUtf8(
            post(QStringLiteral("/OptIn/BatchImportOptInPhoneEmail"), body, false));
        doStatus(SOptInPosted);
        return answer;
    });
}

// Works like BulkOptIn and differs in the endpoint, the status texts and the error wrapper.
// Swapping the two paths would reverse the recipients' consent.
QString TBandwidthRestClient::BulkOptOut(const QString &userName, const QString &password,
                                         const QStringList &numbers)
{
    const QByteArray body = emailPhonesBody(numbers);
    login(userName, password);
    doStatus(SPostingOptOut);
    return wrapped(relay_messages::SProviderOptOut, [&] {
        const QString answer = QString::fromUtf8(
            post(QStringLiteral("/OptIn/BatchImportOptOutPhoneEmail"), body, false));
        doStatus(SOptOutPosted);
        return answer;
    });
}

// Shared by both history queries, which differ in the path and in the name of the number member.
// Page 2 with 25 per page sends that member plus "page":2 and "limit":25, the last two as JSON
// numbers. Neither is range-checked here, and one call fetches one page.
QList<TSnsMessage> TBandwidthRestClient::history(const QString &userName, const QString &password,
                                                 const QString &path, const QString &numberKey,
                                                 const QString &number, int page, int perPage)
{
    TJSONObject request;
    request.AddPair(numberKey, str(number));
    request.AddPair(QStringLiteral("page"), std::make_unique<TJSONNumber>(page));
    request.AddPair(QStringLiteral("limit"), std::make_unique<TJSONNumber>(perPage));
    const QByteArray body = request.ToJSON().toUtf8();
    login(userName, password);
    doStatus(SRetrievingHistory);
    if (OnBeforeSms)
        OnBeforeSms(this);
    return wrapped(relay_messages::SProviderHistory, [&] {
        const std::unique_ptr<TJSONValue> answer =
            parse(post(path, body, true), TJSONValue::Kind::Object);
        const TJSONValue *data =
            static_cast<const TJSONObject &>(*answer).GetValue(QStringLiteral("data"));
        if (!data || data->kind() != TJSONValue::Kind::Array)
            throw Exception(hub_messages::SUnexpectedAnswer.arg(QStringLiteral("data")));
        const auto &items = static_cast<const TJSONArray &>(*data);
        QList<TSnsMessage> messages;
        for (int i = 0; i < items.Count(); ++i) {
            // One item that is not an object fails the whole page instead of being skipped, so a
            // returned list matches the relay's page item for item.
            if (items.Items(i)->kind() != TJSONValue::Kind::Object)
                throw Exception(hub_messages::SUnexpectedAnswer.arg(QStringLiteral("data")));
            messages.append(
                TSnsMessage::FromJson(static_cast<const TJSONObject &>(*items.Items(i))));
        }
        doStatus(SHistoryRetrieved);
        return messages;
    });
}

// The fullHistory flag changes only the endpoint; the request and the reading of the answer are
// the same.
QList<TSnsMessage> TBandwidthRestClient::MessageHistory(const QString &userName,
                                                        const QString &password,
                                                        const QString &phoneNumber, int page,
                                                        int perPage, bool fullHistory)
{
    return history(userName, password,
                   fullHistory ? QStringLiteral("/MessageHistory/PaginateFullHistory")
                               : QStringLiteral("/MessageHistory/Paginate"),
                   QStringLiteral("phoneNumber"), phoneNumber, page, perPage);
}

// Sends the number under "numberFrom" where MessageHistory uses "phoneNumber". It goes out exactly
// as given.
QList<TSnsMessage> TBandwidthRestClient::RecentInboundMessages(const QString &userName,
                                                               const QString &password,
                                                               const QString &numberFrom, int page,
                                                               int perPage)
{
    return history(userName, password, QStringLiteral("/MessageHistory/RecentInboundMessages"),
                   QStringLiteral("numberFrom"), numberFrom, page, perPage);
}
