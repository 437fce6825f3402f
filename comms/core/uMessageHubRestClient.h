#pragma once

// The clients of the maker's message hub (contacts and push messages) and SMS relay (texts,
// opt-in state and history), the records they exchange, and the JSON reading helpers they
// share. Every failure is raised with a fixed text; nothing is retried or logged.

#include "comms/core/CommunicationsException.h"
#include "comms/core/JsonValue.h"
#include "platform/core/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TCommunicationsMessage;
class TRestHttpClient;

namespace hub_messages {
inline const QString SErrorAuthenticating = QStringLiteral("Error Authenticating: %1, HTTP: %2");
inline const QString SErrorUpdatingContact = QStringLiteral("Error updating contact: %1");
inline const QString SErrorSendingMessage = QStringLiteral("Bandwidth Error Sending Message: %1");
inline const QString SErrorListingContacts = QStringLiteral("Error listing contacts: %1");
inline const QString SSenderIdRequired =
    QStringLiteral("Message sender id is required to send a message.");
inline const QString SSenderNotFound = QStringLiteral("Message Sender not found by name: %1");
inline const QString SErrorCallingSendgrid = QStringLiteral("Error calling Sendgrid API: %1");
inline const QString SUnexpectedAnswer =
    QStringLiteral("The service's answer could not be read: %1");
/// The hub used when a client is made without an address; TALLYHALL_MESSAGE_HUB_URL overrides.
inline const QString SDefaultMessageHubUrl = QStringLiteral("https://messagehub.tallyhall.net");
inline const QString SMessageHubUrlVariable = QStringLiteral("TALLYHALL_MESSAGE_HUB_URL");
/// SendGrid's API; TALLYHALL_SENDGRID_URL overrides.
inline const QString SDefaultSendgridUrl = QStringLiteral("https://api.sendgrid.com");
inline const QString SSendgridUrlVariable = QStringLiteral("TALLYHALL_SENDGRID_URL");
} // namespace hub_messages

namespace relay_messages {
inline const QString SAuthorizing = QStringLiteral("Authorizing...");
inline const QString SAuthorized = QStringLiteral("Authorized");
inline const QString SErrorAuthenticating = QStringLiteral("Bandwidth Error Authenticating: %1");
inline const QString SProviderAuthenticating =
    QStringLiteral("Bandwidth provider: Error authenticating: %1");
inline const QString SBodyTooLong =
    QStringLiteral("Message body must not have more than 2048 characters");
inline const QString SNoUsableNumbers =
    QStringLiteral("There are no valid phone numbers to send the text message to.");
inline const QString SProviderSending = QStringLiteral("Bandwidth provider: Error sending sms: %1");
inline const QString SProviderListingOptIn =
    QStringLiteral("Bandwidth provider: Error listing bulk opt-in status: %1");
inline const QString SProviderSingleOptIn =
    QStringLiteral("Bandwidth provider: Error retreiving Opt-In status: %1");
inline const QString SProviderOptIn =
    QStringLiteral("Bandwidth provider: Error posting bulk opt-in status: %1");
inline const QString SProviderOptOut =
    QStringLiteral("Bandwidth provider: Error posting bulk opt-out status: %1");
inline const QString SProviderHistory =
    QStringLiteral("Bandwidth provider: Error retreiving message history: %1");
/// The relay used by every client; TALLYHALL_SMS_RELAY_URL overrides.
inline const QString SDefaultRelayUrl = QStringLiteral("https://smsrelay.tallyhall.net");
inline const QString SRelayUrlVariable = QStringLiteral("TALLYHALL_SMS_RELAY_URL");
inline const QString SDevelopmentRelayUrl = QStringLiteral("https://localhost:5001");
} // namespace relay_messages

/// JSON reading helpers of the REST clients.
namespace TJsonObjectClassHelper {
/// The member's value as text (a JSON null gives "null"); empty when missing. With `raise`
/// false a member that cannot be read gives empty text.
QString GetValue(const TJSONObject &object, const QString &name, bool raise = false);
/// The member, or (missing, or unreadable with `raise` false) an empty member of no name.
const TJSONPair &GetPair(const TJSONObject &object, const QString &name, bool raise = false);
} // namespace TJsonObjectClassHelper
std::unique_ptr<TJSONValue> getJsonBoo(bool value);

/// Request-body building blocks shared by the clients.
namespace rest_json {
std::unique_ptr<TJSONValue> str(const QString &value);
std::unique_ptr<TJSONArray> textArray(const QStringList &texts);
} // namespace rest_json

struct TOrganization
{
    QString id, name, nickName, union_, local;
};

/// The logged-in account of the hub or the relay.
struct TUser
{
    QString id, name, nickName, email, union_, local;
};

struct TMergeField
{
    QString name, value;
};

/// One device of a contact and its push token.
struct TDevice
{
    QString identifier, token;
    static TDevice FromJson(const TJSONObject &object);
};

class TMessageSender
{
public:
    QString FName, FDescription;
    bool FSmsEnabled = false, FEmailEnabled = false, FPushNotificationsEnabled = false;
    QString Fid;

    const QString &Name() const { return FName; }
    const QString &Description() const { return FDescription; }
    bool SmsEnabled() const { return FSmsEnabled; }
    bool EmailEnabled() const { return FEmailEnabled; }
    bool PushNotificationsEnabled() const { return FPushNotificationsEnabled; }
};

/// One contact of the hub.
class TContactMessageDto
{
public:
    QString id, entityId;
    QStringList notifiables;
    QString name, description, phone, cellphone, email;
    bool smsOptIn = false, emailOptIn = false, pushNotificationOptIn = false;
    QList<TMergeField> fields;
    bool approved = false;
    QList<TDevice> devices;
    QString contactType, contactTypeId, unionId;
    /// 0 when not set.
    TDateTime birthDate;
    QString union_, local;

    TContactMessageDto &addNotifiable(const QString &notifiable);
    TContactMessageDto &addNotifiables(const QStringList &list);
    TContactMessageDto &addMergeField(const TMergeField &field);
    TContactMessageDto &addMergeField(const QString &fieldName, const QString &fieldValue);
    static TContactMessageDto build(const QString &entityId, const QString &name, bool smsOptIn,
                                    bool emailOptIn, bool pushOptIn,
                                    const QStringList &notifiables);

    /// The hub's contact object, members in the hub's order; the birth date "mm/dd/yyyy".
    std::unique_ptr<TJSONObject> ToJson() const;
    /// Reads the members the program uses; a Boolean is true only for the JSON literal true.
    static TContactMessageDto FromJson(const TJSONObject &object);
    std::unique_ptr<TJSONArray> getNotifiablesAsJsonArray() const;
    std::unique_ptr<TJSONArray> getFieldsAsJsonArray() const;
    std::unique_ptr<TJSONArray> getDevicesAsJsonArray() const;
};

/// One message for many contacts.
class TMessageRec
{
public:
    QString union_, local, title, subject, messageBody, template_, postedAtIsoDate;
    QList<TContactMessageDto> contacts;
    QStringList cc, bcc, attachments;

    /// A message with each value trimmed.
    static TMessageRec build(const QString &union_, const QString &local, const QString &title,
                             const QString &subject, const QString &messageBody,
                             const QString &templateName);
    int addContact(const TContactMessageDto &contact);
    int addContact(const QString &entityId, const QString &name, bool smsOptIn, bool emailOptIn,
                   bool pushOptIn, const QList<TMergeField> *mergeFields = nullptr);
    std::unique_ptr<TJSONObject> ToJson() const;
};

using TRestStatusEvent = std::function<void(const QString &text)>;
template <class Client> using TRestNotifyEvent = std::function<void(Client *Sender)>;

/// The message hub client: logs in once and keeps the token for its life.
class TMessageHubRestClient
{
public:
    /// An empty base address selects the built-in hub.
    explicit TMessageHubRestClient(const QString &baseUrl);
    ~TMessageHubRestClient();

    const QString &Token() const { return FToken; }
    const TOrganization &Organization() const { return FOrganization; }
    const TUser &User() const { return FUser; }
    const QString &MessageHubBaseUrl() const { return FMessageHubBaseUrl; }
    const std::vector<std::unique_ptr<TMessageSender>> &MessageSenderList() const
    {
        return FMessageSenderList;
    }
    TRestNotifyEvent<TMessageHubRestClient> OnLogin;
    TRestStatusEvent OnStatus;

    void login(const QString &userName, const QString &password);
    QList<TContactMessageDto> ListContacts(bool pendingApprovalOnly, int page, int limit);
    QList<TContactMessageDto> GetContactList(const QString &path, int page, int limit);
    /// Sets the contact's union and local to the user's and writes it; the hub's copy comes back.
    TContactMessageDto UpdateContact(TContactMessageDto &contact);
    /// One hub message from the organization, the message's subject as title and body, with one
    /// contact per recipient carrying only its entity id.
    std::unique_ptr<TJSONObject> SendMessage(const QString &senderId,
                                             const TCommunicationsMessage &message);
    std::unique_ptr<TJSONObject> SendMessage(const QString &senderId, const TMessageRec &message);
    const std::vector<std::unique_ptr<TMessageSender>> &ListMessageSenders();
    void ClearMessageSenders() { FMessageSenderList.clear(); }
    /// Exact, case-sensitive; raises SSenderNotFound.
    TMessageSender *FindMessageSenderByName(const QString &name) const;
    QString BuildEntityId(const QString &uniqueId) const;
    /// A new SendGrid single send for the list; its id.
    QString CallNewSendgridApi(const QString &bearerToken, const QString &name,
                               const QString &listId);
    QString buldUrl(const QString &path);
    void doStatus(const QString &text);
    static void WriteStrToStream(QByteArray &stream, const QString &text);

private:
    QString FToken;
    TOrganization FOrganization;
    std::vector<std::unique_ptr<TMessageSender>> FMessageSenderList;
    QString FMessageHubBaseUrl;
    TUser FUser;
};

/// The answer of a text send.
struct TBandwidthServiceResponse
{
    QString TransactionHash, TransactionString, MessageText, TransactionDate;
    std::shared_ptr<TJSONObject> json;
};

/// One text of the relay's history.
struct TSnsMessage
{
    QString id, clientId, segmentCount, phoneNumber, topicArn, requestTime, snsStatusCode,
        snsStatusMessage, snsRequestId, snsMessageText, batchString, batchHash, transactionString,
        transactionHash, dataResponse, dataCallback, phoneNumberFrom, phoneNumberTo, direction;
    static TSnsMessage FromJson(const TJSONObject &object);
};

/// "+1" and the ten digits when the number holds exactly ten; empty text otherwise.
QString doFormatPhoneNumbers(const QString &number);

/// The SMS relay client: every operation logs in anew with the account it is given.
class TBandwidthRestClient
{
public:
    explicit TBandwidthRestClient(bool isDevelopment = false);
    ~TBandwidthRestClient();

    const QString &Token() const { return FToken; }
    const TUser &User() const { return FUser; }
    const QString &BandwidthApiBaseUrl() const { return FBandwidthApiBaseUrl; }
    void SetBandwidthApiBaseUrl(const QString &url) { FBandwidthApiBaseUrl = url; }
    TRestNotifyEvent<TBandwidthRestClient> OnAfterLogin, OnBeforeSms, OnAfterSms, OnBeforeLogin;
    TRestStatusEvent OnStatus;
    void doStatus(const QString &text);

    void login(const QString &userName, const QString &password);
    TBandwidthServiceResponse sendSms(const QString &userName, const QString &password,
                                      const QString &numberFrom, const QString &messageText,
                                      const QStringList &numbersTo, const QString &currentUser);
    TBandwidthServiceResponse sendSms(const QString &userName, const QString &password,
                                      const QString &numberFrom,
                                      const TCommunicationsMessage &message,
                                      const QString &currentUser);
    std::unique_ptr<TJSONArray> GetBulkOptInStatuses(const QString &userName,
                                                     const QString &password,
                                                     const QStringList &numbers);
    bool GetSingleOptInStatus(const QString &userName, const QString &password,
                              const QString &number);
    QString BulkOptIn(const QString &userName, const QString &password, const QStringList &numbers);
    QString BulkOptOut(const QString &userName, const QString &password,
                       const QStringList &numbers);
    QList<TSnsMessage> MessageHistory(const QString &userName, const QString &password,
                                      const QString &phoneNumber, int page, int perPage,
                                      bool fullHistory);
    QList<TSnsMessage> RecentInboundMessages(const QString &userName, const QString &password,
                                             const QString &numberFrom, int page, int perPage);

private:
    QByteArray post(const QString &path, const QByteArray &body, bool historyError);
    QList<TSnsMessage> history(const QString &userName, const QString &password,
                               const QString &path, const QString &numberKey, const QString &number,
                               int page, int perPage);

    QString FToken;
    TUser FUser;
    QString FBandwidthApiBaseUrl;
    bool FIsDevelopment = false;
};
