/*
 * Talks to the message hub over HTTP with JSON bodies. A call builds its request, sends it through
 * perform, throws when the Exchange is not ok and turns the answer into objects. login has to run
 * before the calls that depend on its state: it stores FToken, FOrganization and FUser, which
 * later requests, outgoing messages and entity ids read. The sender list is also kept in the
 * client, and FindMessageSenderByName searches only that copy. One call goes to Sendgrid instead,
 * with a bearer token of its own and nothing from the login.
 */
#include "comms/core/uMessageHubRestClient.h"

#include "comms/core/CommunicationsMessage.h"
#include "comms/core/JsonUtils.h"
#include "comms/core/RestHttpClient.h"

std::unique_ptr<TJSONValue> rest_json::str(const QString &value)
{
    return std::make_unique<TJSONString>(value);
}

// Keeps the order of the texts; an empty list gives an empty array, so the member still appears in
// the request.
std::unique_ptr<TJSONArray> rest_json::textArray(const QStringList &texts)
{
    auto array = std::make_unique<TJSONArray>();
    for (const QString &text : texts)
        array->AddElement(str(text));
    return array;
}

namespace {

using rest_json::str;
using rest_json::textArray;

QString text(const TJSONObject &object, const char *name)
{
    return TJsonObjectClassHelper::GetValue(object, QString::fromLatin1(name));
}

/// True only for the JSON literal true.
bool literalTrue(const TJSONObject &object, const char *name)
{
    const TJSONValue *value = object.GetValue(QString::fromLatin1(name));
    return value && value->kind() == TJSONValue::Kind::True;
}

// Parses an answer whose top level must be a JSON object; broken JSON, or an array or plain value
// at the top, raises SUnexpectedAnswer. The error quotes at most the first 200 bytes, so a long
// HTML error page does not flood the message.
std::unique_ptr<TJSONObject> parseObject(const QByteArray &body)
{
    std::unique_ptr<TJSONValue> value = TJSONValue::ParseJSONValue(body);
    if (!value || value->kind() != TJSONValue::Kind::Object)
        throw Exception(hub_messages::SUnexpectedAnswer.arg(QString::fromUtf8(body.left(200))));
    // The kind check above is what makes this downcast valid; release hands the same object to the
    // new pointer, so it has one owner throughout.
    return std::unique_ptr<TJSONObject>(static_cast<TJSONObject *>(value.release()));
}

// Returns a reference into the parent object, so the parent must outlive its use. A missing member
// and one of another kind raise the same error, which carries the member's name rather than the
// body.
const TJSONObject &memberObject(const TJSONObject &object, const char *name)
{
    const TJSONValue *value = object.GetValue(QString::fromLatin1(name));
    if (!value || value->kind() != TJSONValue::Kind::Object)
        throw Exception(hub_messages::SUnexpectedAnswer.arg(QString::fromLatin1(name)));
    return *static_cast<const TJSONObject *>(value);
}

const TJSONArray &memberArray(const TJSONObject &object, const char *name)
{
    const TJSONValue *value = object.GetValue(QString::fromLatin1(name));
    if (!value || value->kind() != TJSONValue::Kind::Array)
        throw Exception(hub_messages::SUnexpectedAnswer.arg(QString::fromLatin1(name)));
    return *static_cast<const TJSONArray *>(value);
}

/// The objects of an array, in order; other elements are passed over.
QList<const TJSONObject *> objectsOf(const TJSONArray &array)
{
    // The pointers are borrowed from the array and dangle once the parsed answer is freed; callers
    // keep that answer in a local variable while they loop.
    QList<const TJSONObject *> objects;
    for (int i = 0; i < array.Count(); ++i)
        if (array.Items(i)->kind() == TJSONValue::Kind::Object)
            objects.append(static_cast<const TJSONObject *>(array.Items(i)));
    return objects;
}

// The outcome of one request. The body is filled for refused requests too, since most callers
// quote it in their error text.
struct Exchange
{
    bool ok = false;
    int status = 0;
    QString reason;
    QByteArray body;
};

// Runs one request with a client of its own, so nothing carries over between calls. A null body
// means that no document is written. HTTP errors are not thrown here: the caller must test ok and
// choose the message.
Exchange perform(const QString &method, const QString &url, const QString &token,
                 const QString *body)
{
    const std::unique_ptr<TRestHttpClient> client = getHttpClient(token);
    client->WaitOffWindowThread = true;
    if (body)
        WriteUtf8ToStream(client->Document, *body);
    Exchange exchange;
    const bool completed = client->HTTPMethod(method, url);
    // Both conditions count: the request must have completed and the status must be below 300. A
    // 201 passes, while a 302 or a 404 does not.
    exchange.ok = completed && client->ResultCode < 300;
    exchange.status = client->ResultCode;
    // Without a completed request there is no server reason to report, so the client's own error
    // text takes its place.
    exchange.reason = completed ? client->ResultString : client->LastError;
    exchange.body = client->Document;
    return exchange;
}

} // namespace

// With raise set, a missing member throws; otherwise it reads as empty text, which the caller
// cannot tell apart from a member that is present but empty.
QString TJsonObjectClassHelper::GetValue(const TJSONObject &object, const QString &name, bool raise)
{
    const TJSONValue *value = object.GetValue(name);
    if (!value) {
        if (raise)
            throw Exception(QStringLiteral("Member %1 not found").arg(name));
        return QString();
    }
    return value->Value();
}

const TJSONPair &TJsonObjectClassHelper::GetPair(const TJSONObject &object, const QString &name,
                                                 bool raise)
{
    // Static because a reference to it is returned and must stay valid after the call. The pair
    // has no name and a null value, so callers that do not raise must check before using the
    // value.
    static const TJSONPair empty(QString(), nullptr);
    if (const TJSONPair *pair = object.GetPairByName(name))
        return *pair;
    if (raise)
        throw Exception(QStringLiteral("Member %1 not found").arg(name));
    return empty;
}

std::unique_ptr<TJSONValue> getJsonBoo(bool value)
{
    if (value)
        return std::make_unique<TJSONTrue>();
    return std::make_unique<TJSONFalse>();
}

TDevice TDevice::FromJson(const TJSONObject &object)
{
    return {text(object, "identifier"), text(object, "token")};
}

TContactMessageDto &TContactMessageDto::addNotifiable(const QString &notifiable)
{
    notifiables.append(notifiable);
    return *this;
}

TContactMessageDto &TContactMessageDto::addNotifiables(const QStringList &list)
{
    notifiables.append(list);
    return *this;
}

TContactMessageDto &TContactMessageDto::addMergeField(const TMergeField &field)
{
    fields.append(field);
    return *this;
}

TContactMessageDto &TContactMessageDto::addMergeField(const QString &fieldName,
                                                      const QString &fieldValue)
{
    return addMergeField(TMergeField{fieldName, fieldValue});
}

// Sets only the fields given here and leaves the others, such as id, phone and devices, at their
// defaults. The notifiables replace the list, whereas addNotifiables appends to it.
TContactMessageDto TContactMessageDto::build(const QString &entityId, const QString &name,
                                             bool smsOptIn, bool emailOptIn, bool pushOptIn,
                                             const QStringList &notifiables)
{
    TContactMessageDto contact;
    contact.entityId = entityId;
    contact.name = name;
    contact.smsOptIn = smsOptIn;
    contact.emailOptIn = emailOptIn;
    contact.pushNotificationOptIn = pushOptIn;
    contact.notifiables = notifiables;
    return contact;
}

// Writes all members even when they are empty, so the hub receives the same set of names for each
// contact. The names are part of the hub's interface and differ from the fields in places: id goes
// out as _id and cellphone as cellPhone.
std::unique_ptr<TJSONObject> TContactMessageDto::ToJson() const
{
    auto object = std::make_unique<TJSONObject>();
    object->AddPair(QStringLiteral("_id"), str(id));
    object->AddPair(QStringLiteral("entityId"), str(entityId));
    object->AddPair(QStringLiteral("name"), str(name));
    object->AddPair(QStringLiteral("description"), str(description));
    object->AddPair(QStringLiteral("phone"), str(phone));
    object->AddPair(QStringLiteral("cellPhone"), str(cellphone));
    object->AddPair(QStringLiteral("email"), str(email));
    object->AddPair(QStringLiteral("approved"), getJsonBoo(approved));
    object->AddPair(QStringLiteral("union"), str(union_));
    object->AddPair(QStringLiteral("local"), str(local));
    object->AddPair(QStringLiteral("contactType"), str(contactType));
    object->AddPair(QStringLiteral("contactTypeId"), str(contactTypeId));
    object->AddPair(QStringLiteral("unionId"), str(unionId));
    // The hub reads the program's fixed date format, whatever the workstation's locale.
    const QDate date = birthDate.toDate();
    // A missing or unreadable date is sent as JSON null, not as empty text. The 7th of March 1980
    // goes out as 03/07/1980, month first and padded with zeros.
    if (date.isValid())
        object->AddPair(QStringLiteral("birthDate"),
                        str(date.toString(QStringLiteral("MM/dd/yyyy"))));
    else
        object->AddPair(QStringLiteral("birthDate"), std::make_unique<TJSONNull>());
    object->AddPair(QStringLiteral("smsOptIn"), getJsonBoo(smsOptIn));
    object->AddPair(QStringLiteral("emailOptIn"), getJsonBoo(emailOptIn));
    object->AddPair(QStringLiteral("pushNotificationOptIn"), getJsonBoo(pushNotificationOptIn));
    object->AddPair(QStringLiteral("notifiables"), getNotifiablesAsJsonArray());
    object->AddPair(QStringLiteral("fields"), getFieldsAsJsonArray());
    object->AddPair(QStringLiteral("devices"), getDevicesAsJsonArray());
    return object;
}

// Reads back fewer members than ToJson writes: description, union, local, unionId, birthDate,
// notifiables and fields stay at their defaults. A contact that was read here and is sent again
// therefore goes out without those values.
TContactMessageDto TContactMessageDto::FromJson(const TJSONObject &object)
{
    TContactMessageDto contact;
    contact.id = text(object, "_id");
    contact.entityId = text(object, "entityId");
    contact.name = text(object, "name");
    contact.email = text(object, "email");
    contact.cellphone = text(object, "cellPhone");
    contact.phone = text(object, "phone");
    // Consent counts only when the hub sends the literal true; a missing member, null or the text
    // "true" leaves the flag off.
    contact.smsOptIn = literalTrue(object, "smsOptIn");
    contact.pushNotificationOptIn = literalTrue(object, "pushNotificationOptIn");
    contact.emailOptIn = literalTrue(object, "emailOptIn");
    contact.approved = literalTrue(object, "approved");
    contact.contactType = text(object, "contactType");
    contact.contactTypeId = text(object, "contactTypeId");
    // Devices are optional here: a missing member or one that is not an array leaves the list
    // empty instead of failing the whole contact, unlike memberArray.
    const TJSONValue *devices = object.GetValue(QStringLiteral("devices"));
    if (devices && devices->kind() == TJSONValue::Kind::Array)
        for (const TJSONObject *device : objectsOf(*static_cast<const TJSONArray *>(devices)))
            contact.devices.append(TDevice::FromJson(*device));
    return contact;
}

std::unique_ptr<TJSONArray> TContactMessageDto::getNotifiablesAsJsonArray() const
{
    return textArray(notifiables);
}

std::unique_ptr<TJSONArray> TContactMessageDto::getFieldsAsJsonArray() const
{
    auto array = std::make_unique<TJSONArray>();
    for (const TMergeField &field : fields) {
        auto object = std::make_unique<TJSONObject>();
        object->AddPair(QStringLiteral("name"), str(field.name));
        object->AddPair(QStringLiteral("value"), str(field.value));
        array->AddElement(std::move(object));
    }
    return array;
}

std::unique_ptr<TJSONArray> TContactMessageDto::getDevicesAsJsonArray() const
{
    auto array = std::make_unique<TJSONArray>();
    for (const TDevice &device : devices) {
        auto object = std::make_unique<TJSONObject>();
        object->AddPair(QStringLiteral("identifier"), str(device.identifier));
        object->AddPair(QStringLiteral("token"), str(device.token));
        array->AddElement(std::move(object));
    }
    return array;
}

// Trims the six texts, so " Rally " is stored as "Rally". The posting date, cc, bcc, attachments
// and contacts are not set here; the caller adds them afterwards. The underscores in union_ and
// template_ are there because both words are C++ keywords.
TMessageRec TMessageRec::build(const QString &union_, const QString &local, const QString &title,
                               const QString &subject, const QString &messageBody,
                               const QString &templateName)
{
    TMessageRec message;
    message.union_ = union_.trimmed();
    message.local = local.trimmed();
    message.title = title.trimmed();
    message.subject = subject.trimmed();
    message.messageBody = messageBody.trimmed();
    message.template_ = templateName.trimmed();
    return message;
}

int TMessageRec::addContact(const TContactMessageDto &contact)
{
    contacts.append(contact);
    // The index of the contact just added, 0 for the first, with which the caller can find its
    // copy in contacts again.
    return int(contacts.size()) - 1;
}

int TMessageRec::addContact(const QString &entityId, const QString &name, bool smsOptIn,
                            bool emailOptIn, bool pushOptIn, const QList<TMergeField> *mergeFields)
{
    TContactMessageDto contact =
        TContactMessageDto::build(entityId, name, smsOptIn, emailOptIn, pushOptIn, {});
    // Null means no merge fields; otherwise the list is copied, so the caller may change or free
    // its own afterwards.
    if (mergeFields)
        contact.fields = *mergeFields;
    return addContact(contact);
}

std::unique_ptr<TJSONObject> TMessageRec::ToJson() const
{
    auto object = std::make_unique<TJSONObject>();
    object->AddPair(QStringLiteral("union"), str(union_));
    object->AddPair(QStringLiteral("local"), str(local));
    object->AddPair(QStringLiteral("title"), str(title));
    object->AddPair(QStringLiteral("subject"), str(subject));
    // The field messageBody travels under the name message.
    object->AddPair(QStringLiteral("message"), str(messageBody));
    object->AddPair(QStringLiteral("template"), str(template_));
    object->AddPair(QStringLiteral("postedAt"), str(postedAtIsoDate));
    auto contactArray = std::make_unique<TJSONArray>();
    for (const TContactMessageDto &contact : contacts)
        contactArray->AddElement(contact.ToJson());
    object->AddPair(QStringLiteral("contacts"), std::move(contactArray));
    object->AddPair(QStringLiteral("cc"), textArray(cc));
    object->AddPair(QStringLiteral("bcc"), textArray(bcc));
    object->AddPair(QStringLiteral("attachments"), textArray(attachments));
    return object;
}

// An address from the channel settings wins; only an empty one falls back to ServiceBaseAddress
// with the hub's variable and default. The choice is made once, so a later change does not reach a
// client that already exists.
TMessageHubRestClient::TMessageHubRestClient(const QString &baseUrl)
    : FMessageHubBaseUrl(baseUrl.isEmpty()
                             ? ServiceBaseAddress(hub_messages::SMessageHubUrlVariable,
                                                  hub_messages::SDefaultMessageHubUrl)
                             : baseUrl)
{
}

TMessageHubRestClient::~TMessageHubRestClient() = default;

QString TMessageHubRestClient::buldUrl(const QString &path)
{
    // Plain joining: the path brings its own leading slash, so a base address that ends in one
    // would give a double slash.
    const QString url = FMessageHubBaseUrl + path;
    doStatus(QStringLiteral("BuldUrl: ") + url);
    return url;
}

void TMessageHubRestClient::WriteStrToStream(QByteArray &stream, const QString &text)
{
    WriteUtf8ToStream(stream, text);
}

void TMessageHubRestClient::doStatus(const QString &text)
{
    if (OnStatus)
        OnStatus(text);
}

// Posts the account and keeps what the answer says about it. The token argument is empty because
// there is none yet.
void TMessageHubRestClient::login(const QString &userName, const QString &password)
{
    TJSONObject request;
    request.AddPair(QStringLiteral("username"), str(userName));
    request.AddPair(QStringLiteral("password"), str(password));
    const QString body = request.ToJSON();
    const Exchange answer =
        perform(QStringLiteral("POST"), buldUrl(QStringLiteral("/auth/login")), QString(), &body);
    if (!answer.ok)
        throw Exception(hub_messages::SErrorAuthenticating.arg(QString::fromUtf8(answer.body))
                            .arg(answer.status));
    // Everything that can be refused is looked up before a field is assigned, so an answer without
    // user or organization throws and leaves the earlier login state as it was.
    const std::unique_ptr<TJSONObject> object = parseObject(answer.body);
    const TJSONObject &user = memberObject(*object, "user");
    const TJSONObject &organization = memberObject(user, "organization");
    FToken = text(*object, "token");
    // Both records are filled by position and must follow the declared order of their fields.
    // FOrganization comes first because FUser takes its union and local from it, not from the user
    // object.
    FOrganization = {text(organization, "_id"), text(organization, "name"),
                     text(organization, "nickName"), text(organization, "union"),
                     text(organization, "local")};
    FUser = {text(user, "_id"),   text(user, "name"),   text(user, "nickName"),
             text(user, "email"), FOrganization.union_, FOrganization.local};
    // Called last, so the handler already finds the new token, user and organization in the
    // client.
    if (OnLogin)
        OnLogin(this);
}

QList<TContactMessageDto> TMessageHubRestClient::ListContacts(bool pendingApprovalOnly, int page,
                                                              int limit)
{
    return GetContactList(pendingApprovalOnly ? QStringLiteral("/api/contact/pending-approval/list")
                                              : QStringLiteral("/api/contact/list"),
                          page, limit);
}

// Fetches a single page and does not follow on to the next; page 2 with a limit of 50 asks for
// path?limit=50&page=2. Elements of objects that are not JSON objects are skipped, so the result
// can be shorter than the page the hub sent.
QList<TContactMessageDto> TMessageHubRestClient::GetContactList(const QString &path, int page,
                                                                int limit)
{
    const QString url =
        buldUrl(QStringLiteral("%1?limit=%2&page=%3").arg(path).arg(limit).arg(page));
    const Exchange answer = perform(QStringLiteral("GET"), url, FToken, nullptr);
    if (!answer.ok)
        throw Exception(hub_messages::SErrorListingContacts.arg(QString::fromUtf8(answer.body)));
    const std::unique_ptr<TJSONObject> object = parseObject(answer.body);
    QList<TContactMessageDto> contacts;
    for (const TJSONObject *contact : objectsOf(memberArray(*object, "objects")))
        contacts.append(TContactMessageDto::FromJson(*contact));
    return contacts;
}

// Changes the caller's contact as well: its union and local are overwritten with those of the
// logged-in user, so a login must come first. The returned contact is read from the hub's answer
// and holds only what FromJson reads.
TContactMessageDto TMessageHubRestClient::UpdateContact(TContactMessageDto &contact)
{
    contact.union_ = FUser.union_;
    contact.local = FUser.local;
    const QString body = contact.ToJson()->ToJSON();
    const Exchange answer = perform(
        QStringLiteral("POST"),
        buldUrl(QStringLiteral("/api/public/push-notifications-app/contact")), FToken, &body);
    if (!answer.ok)
        throw Exception(hub_messages::SErrorUpdatingContact.arg(QString::fromUtf8(answer.body)));
    return TContactMessageDto::FromJson(*parseObject(answer.body));
}

// Turns a message of the program into the hub's form and passes it to the overload below. The
// program's subject becomes the hub's title, while the hub's subject and template stay empty.
// Union and local come from the login.
std::unique_ptr<TJSONObject>
TMessageHubRestClient::SendMessage(const QString &senderId, const TCommunicationsMessage &message)
{
    TMessageRec hubMessage =
        TMessageRec::build(FOrganization.union_, FOrganization.local, message.MessageSubject(),
                           QString(), message.GetMessageBody(), QString());
    for (int i = 0; i < message.GetRecipientCount(); ++i) {
        // Only the entity id is set, so the hub has to find the person and their devices by it;
        // name, phone and consent flags stay at their defaults.
        TContactMessageDto contact;
        contact.entityId = message.GetRecipient(i)->EntityId();
        hubMessage.addContact(contact);
    }
    return SendMessage(senderId, hubMessage);
}

std::unique_ptr<TJSONObject> TMessageHubRestClient::SendMessage(const QString &senderId,
                                                                const TMessageRec &message)
{
    // Checked before any request goes out, because the id is the last part of the path and a blank
    // one would address no sender.
    if (senderId.trimmed().isEmpty())
        throw Exception(hub_messages::SSenderIdRequired);
    const QString body = message.ToJson()->ToJSON();
    const Exchange answer =
        perform(QStringLiteral("POST"),
                buldUrl(QStringLiteral("/api/message-gateway/send/") + senderId), FToken, &body);
    if (!answer.ok)
        throw Exception(hub_messages::SErrorSendingMessage.arg(QString::fromUtf8(answer.body)));
    return parseObject(answer.body);
}

// Loads up to 1000 senders and replaces the stored list. The returned reference is to the client's
// own list, so it shows the new content after the next call and must not outlive the client.
const std::vector<std::unique_ptr<TMessageSender>> &TMessageHubRestClient::ListMessageSenders()
{
    const QString body = QStringLiteral("{}");
    const Exchange answer =
        perform(QStringLiteral("GET"),
                buldUrl(QStringLiteral("/api/message-sender/list?limit=1000")), QString(), &body);
    if (!answer.ok)
        throw Exception(answer.reason);
    const std::unique_ptr<TJSONObject> object = parseObject(answer.body);
    // Collected in a local list first, so an error on the way leaves the stored senders untouched.
    std::vector<std::unique_ptr<TMessageSender>> senders;
    for (const TJSONObject *item : objectsOf(memberArray(*object, "objects"))) {
        auto sender = std::make_unique<TMessageSender>();
        sender->Fid = text(*item, "_id");
        sender->FName = text(*item, "name");
        sender->FDescription = text(*item, "description");
        sender->FSmsEnabled = literalTrue(*item, "smsEnabled");
        sender->FEmailEnabled = literalTrue(*item, "emailEnabled");
        sender->FPushNotificationsEnabled = literalTrue(*item, "pushNotificationEnabled");
        senders.push_back(std::move(sender));
    }
    // Frees the senders of the previous list; pointers that FindMessageSenderByName gave out
    // earlier are invalid from here on.
    FMessageSenderList = std::move(senders);
    return FMessageSenderList;
}

// Makes no request: ListMessageSenders must have run before, or the search finds nothing and
// throws. Names are compared exactly, including case, and the first of several equal names wins.
// The client keeps ownership of the result, which is never null.
TMessageSender *TMessageHubRestClient::FindMessageSenderByName(const QString &name) const
{
    for (const auto &sender : FMessageSenderList)
        if (sender->Name() == name)
            return sender.get();
    throw Exception(hub_messages::SSenderNotFound.arg(name));
}

QString TMessageHubRestClient::BuildEntityId(const QString &uniqueId) const
{
    // Passing all three texts in one arg call keeps a percent sign in one value from being taken
    // as a placeholder for the next. Union AB, local 12 and id 7 give AB-12-7; before login the
    // first two parts are not filled from an account.
    return QStringLiteral("%1-%2-%3").arg(FUser.union_, FUser.local, uniqueId);
}

// Creates a single send for one contact list and returns the id from the answer. The request has
// the shape {"name": …, "email_config": {"editor": "design"}, "send_to": {"list_ids": [listId]}}.
QString TMessageHubRestClient::CallNewSendgridApi(const QString &bearerToken, const QString &name,
                                                  const QString &listId)
{
    TJSONObject request;
    request.AddPair(QStringLiteral("name"), str(name));
    auto config = std::make_unique<TJSONObject>();
    config->AddPair(QStringLiteral("editor"), str(QStringLiteral("design")));
    request.AddPair(QStringLiteral("email_config"), std::move(config));
    auto sendTo = std::make_unique<TJSONObject>();
    // The interface expects an array here, so the one list id is wrapped in a list of its own.
    sendTo->AddPair(QStringLiteral("list_ids"), textArray({listId}));
    request.AddPair(QStringLiteral("send_to"), std::move(sendTo));
    const QString body = request.ToJSON();
    const QString url =
        ServiceBaseAddress(hub_messages::SSendgridUrlVariable, hub_messages::SDefaultSendgridUrl) +
        QStringLiteral("/v3/marketing/singlesends");
    const Exchange answer = perform(QStringLiteral("POST"), url, bearerToken, &body);
    if (!answer.ok)
        throw Exception(hub_messages::SErrorCallingSendgrid.arg(answer.reason));
    // The parsed object lives until the end of this statement, which is long enough because text
    // returns its own QString.
    return text(*parseObject(answer.body), "id");
}
