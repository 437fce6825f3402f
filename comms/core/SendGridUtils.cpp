/*
 * Talks to the SendGrid marketing API to read lists and contacts into datasets and to change lists
 * there. Create is the way in: it looks up the custom field id under which UpdateList and
 * GetMTIDJSON later write the member key. Reading methods fetch text through APICall, pass it to
 * CheckListAnswer and then parse it. Changing methods hand over a byte array that serves first as
 * the request body and then as the answer, and log the result. The paged reads follow the link in
 * each answer until none is left.
 */
#include "comms/core/SendGridUtils.h"

#include "comms/core/RestHttpClient.h"
#include "comms/core/uMessageHubRestClient.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QUrl>

namespace msg = email_provider_messages;
namespace sgmsg = sendgrid_messages;

namespace {

const QString sendGridObjectContext = json_messages::SStrToJsonObjectContext;

/// The identifiers joined by commas, those holding blanks, commas or quotes in double quotes
/// with inner quotes doubled.
QString sendGridCommaText(const QStringList &items)
{
    // An empty item is quoted too, so that it keeps its place in the list. The items a, b c and
    // d"e become a,"b c","d""e".
    QStringList out;
    for (const QString &item : items) {
        const bool quote = item.isEmpty() || item.contains(QLatin1Char(' ')) ||
                           item.contains(QLatin1Char(',')) || item.contains(QLatin1Char('"'));
        out << (quote ? QLatin1Char('"') +
                            QString(item).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                            QLatin1Char('"')
                      : item);
    }
    return out.join(QLatin1Char(','));
}

/// The text of a path of nested objects' members; empty when any step is missing.
QString sendGridNestedString(const TJSONObject *object, const QStringList &path)
{
    // The loop goes down through each name but the last, which is read as text: for meta,
    // pagination, next_link it opens two objects. The path must hold at least one name, since
    // last() needs one.
    for (int i = 0; object && i < path.size() - 1; ++i)
        object = AsJsonObject(object->GetValue(path[i]));
    return object ? JsonGetString(object, path.last()) : QString();
}

} // namespace

TClientDataSet &TJsonSendGridLists::Cds() const
{
    return *static_cast<TClientDataSet *>(FDataSet);
}

TJsonSendGridLists::TJsonSendGridLists(TClientDataSet &cds) : TBaseJsonDataSet(&cds, QString())
{
    PrepareProviderRecordSet(*this, cds);
}

TJsonSendGridContacts::TJsonSendGridContacts(TClientDataSet &cds) : TJsonEmailProviderContacts(cds)
{
    PrepareProviderRecordSet(*this, cds);
}

TSendGridHelper::TSendGridHelper(const QString &apiKey, const QString &accessToken,
                                 const QString &apiHost)
    : TEmailProvider(apiKey, accessToken),
      FBaseUrl(apiHost.isEmpty() ? ServiceBaseAddress(hub_messages::SSendgridUrlVariable,
                                                      hub_messages::SDefaultSendgridUrl)
                                 : apiHost)
{
    // Trailing slashes go first because SMarketingPath begins with one: host// becomes
    // host/v3/marketing/. The path also ends with one, so GetFullURL can add an end point such as
    // lists directly.
    while (FBaseUrl.endsWith(QLatin1Char('/')))
        FBaseUrl.chop(1);
    FBaseUrl += sgmsg::SMarketingPath;
}

std::unique_ptr<TSendGridHelper>
TSendGridHelper::Create(const QString &apiKey, const QString &accessToken, const QString &apiHost)
{
    // The lookup makes a request, so it runs once the object is fully built. If it raises, the
    // unique_ptr frees the helper and the caller gets the exception instead of a provider without
    // MTIDField.
    std::unique_ptr<TSendGridHelper> helper(new TSendGridHelper(apiKey, accessToken, apiHost));
    helper->GetMTIDFieldName();
    return helper;
}

QString TSendGridHelper::GetFullURL(const QString &endPoint)
{
    return FBaseUrl + endPoint;
}

void TSendGridHelper::LogStatusCaption(const QString &caption, const QString &answer)
{
    // Both values go in with a single arg call, so a %1 or %2 inside the answer is left as it is.
    LogStatus(QStringLiteral("\n********** %1 **********\n%2\n").arg(caption, answer) +
              QString(43, QLatin1Char('*')));
}

void TSendGridHelper::GetMTIDFieldName()
{
    const QString text = APICall(QStringLiteral("field_definitions"));
    CheckListAnswer(text);
    const std::unique_ptr<TJSONObject> answer = StrToJsonObject(text, sendGridObjectContext);
    const TJSONArray *fields = JsonGetArray(answer.get(), QStringLiteral("custom_fields"));
    // A missing custom_fields array leaves the loop without a turn and ends in SNoCustomField, as
    // does an account whose fields have other names.
    for (int i = 0; fields && i < fields->Count(); ++i) {
        const TJSONObject *field = AsJsonObject(fields->Items(i));
        if (!field)
            continue;
        // Lower case makes the match blind to case, so Member_Table_ID is found too. The first
        // match wins, and its id is kept, not its name.
        const QString name = JsonGetString(field, QStringLiteral("name")).toLower();
        if (name == QLatin1String("membertableid") || name == QLatin1String("member_table_id")) {
            MTIDField = JsonGetString(field, QStringLiteral("id"));
            return;
        }
    }
    throw EEmailProviderError(sgmsg::SNoCustomField);
}

void TSendGridHelper::GetContactLists(TClientDataSet &cds)
{
    // Made before the request, so the dataset is prepared even when the answer turns out empty.
    TJsonSendGridLists lists(cds);
    const QString answer = APICall(QStringLiteral("lists"));
    CheckListAnswer(answer);
    if (answer.trimmed().isEmpty())
        return;
    const std::unique_ptr<TJSONObject> object = StrToJsonObject(answer, sendGridObjectContext);
    if (TJSONArray *result = JsonGetArray(object.get(), QStringLiteral("result"))) {
        const QString saved = lists.SaveArrayObject(result);
        if (JsonResultIsFalse(saved))
            throw EEmailProviderError(JsonResultMessage(saved));
    }
}

std::unique_ptr<TJSONObject> TSendGridHelper::CreateList(const QString &listName)
{
    TJSONObject body;
    body.AddPair(QStringLiteral("name"), JsonStringValue(listName));
    QByteArray stream = body.ToJSON().toUtf8();
    APICallPOST(GetFullURL(QStringLiteral("lists")), stream);
    const QString answer = QString::fromUtf8(stream);
    LogStatusCaption(sgmsg::SCreateList.arg(listName), answer);
    return StrToJsonObject(answer, sendGridObjectContext);
}

void TSendGridHelper::DeleteList(const QString &listId)
{
    QByteArray stream;
    APICallDELETE(GetFullURL(QStringLiteral("lists/") + listId), stream);
    LogStatusCaption(sgmsg::SDeleteList.arg(listId), QString::fromUtf8(stream));
}

void TSendGridHelper::ClearList(const QString &listId)
{
    QByteArray stream;
    APICallDELETE(GetFullURL(QStringLiteral("lists/%1").arg(listId)), stream);
    LogStatusCaption(sgmsg::SDeleteList.arg(listId), QString::fromUtf8(stream));
}

void TSendGridHelper::ClearLists(const QStringList &listIds)
{
    for (const QString &id : listIds)
        ClearList(id);
}

void TSendGridHelper::UpdateList(const QString &listId, TDataSet &updateCds)
{
    TUpdateCDSFields fields;
    if (!GetUpdateCDSLists(updateCds, fields))
        throw EEmailProviderError(msg::SUpdateCdsFields);
    if (updateCds.IsEmpty())
        return;
    TJSONObject body;
    auto ids = std::make_unique<TJSONArray>();
    ids->AddElement(JsonStringValue(listId));
    body.AddPair(QStringLiteral("list_ids"), std::move(ids));
    auto contacts = std::make_unique<TJSONArray>();
    // Rows without an address are skipped, but a row with an address and a blank first name
    // raises. As the upload comes after the loop, such a row stops the whole list before anything
    // is sent.
    for (updateCds.First(); !updateCds.Eof(); updateCds.Next()) {
        const QString email = fields.EmailAddress->AsString();
        if (email.isEmpty())
            continue;
        if (fields.FirstName->AsString().trimmed().isEmpty())
            throw EEmailProviderError(sgmsg::SEmptyFirstName.arg(email));
        auto contact = std::make_unique<TJSONObject>();
        contact->AddPair(QStringLiteral("email"), JsonStringValue(email));
        contact->AddPair(QStringLiteral("first_name"),
                         JsonStringValue(fields.FirstName->AsString()));
        contact->AddPair(QStringLiteral("last_name"), JsonStringValue(fields.LastName->AsString()));
        contact->AddPair(MTIDField,
                         std::make_unique<TJSONNumber>(fields.MemberTableID->AsInteger()));
        contacts->AddElement(std::move(contact));
    }
    if (contacts->Count() == 0)
        return;
    body.AddPair(QStringLiteral("contacts"), std::move(contacts));
    QByteArray stream = body.ToJSON().toUtf8();
    APICallPUT(GetFullURL(QStringLiteral("contacts")), stream);
    const QString answer = QString::fromUtf8(stream);
    // Logged before the check, so that the answer to a refused upload is still on record.
    LogStatusCaption(sgmsg::SUpdateList.arg(listId), answer);
    CheckListAnswer(answer);
}

void TSendGridHelper::RemoveFromList(const QString &listId, const QStringList &contactIds,
                                     const TProgressProcedure &)
{
    if (contactIds.isEmpty())
        return;
    QByteArray stream;
    // The commas are percent-encoded with the rest, so a and b travel as a%2Cb. A single arg call
    // fills both markers, which keeps that %2 from being taken for one.
    APICallDELETE(GetFullURL(QStringLiteral("lists/%1/contacts?contact_ids=%2")
                                 .arg(listId, QString::fromLatin1(QUrl::toPercentEncoding(
                                                  sendGridCommaText(contactIds))))),
                  stream);
    LogStatusCaption(sgmsg::SDeleteContacts.arg(listId), QString::fromUtf8(stream));
}

void TSendGridHelper::GetMembersInList(const QString &listId, TClientDataSet &cds)
{
    TJsonSendGridContacts contacts(cds);
    QString page;
    bool first = true;
    // The first request goes out with an empty page, which later means that there is no further
    // one; first tells the two cases apart.
    while (first || !page.isEmpty()) {
        const QString answer = APICall(QStringLiteral("lists/%1/contacts").arg(listId), page);
        CheckListAnswer(answer);
        first = false;
        const std::unique_ptr<TJSONObject> object = StrToJsonObject(answer, sendGridObjectContext);
        if (TJSONArray *results = JsonGetArray(object.get(), QStringLiteral("results"))) {
            // One contacts object takes each page in turn, so a page that fails to save ends the
            // listing with the earlier pages already handed over.
            const QString saved = contacts.SaveArrayObject(results);
            if (JsonResultIsFalse(saved))
                throw EEmailProviderError(JsonResultMessage(saved));
        }
        const QString next = NextPageQuery(sendGridNestedString(
            object.get(),
            {QStringLiteral("meta"), QStringLiteral("pagination"), QStringLiteral("next_link")}));
        // A service that names the same page again would keep this loop going for ever.
        page = next == page ? QString() : next;
    }
}

void TSendGridHelper::GetAllMembers(TDataSet &memberCds, const TProgressProcedure &progress)
{
    const TMemberCDSFields fields = StartMemberListing(memberCds);
    QString page;
    bool first = true;
    while (first || !page.isEmpty()) {
        const QString answer = APICall(QStringLiteral("contacts"), page);
        CheckListAnswer(answer);
        first = false;
        const std::unique_ptr<TJSONObject> object = StrToJsonObject(answer, sendGridObjectContext);
        const TJSONArray *result = JsonGetArray(object.get(), QStringLiteral("result"));
        for (int i = 0; result && i < result->Count(); ++i) {
            const TJSONObject *contact = AsJsonObject(result->Items(i));
            if (!contact)
                continue;
            const TJSONArray *lists = JsonGetArray(contact, QStringLiteral("list_ids"));
            // One row is written for each list the contact is on: three lists give three rows that
            // differ in ListId, and a contact on no list gives none.
            for (int l = 0; lists && l < lists->Count(); ++l) {
                memberCds.Append();
                fields.Id->SetAsString(JsonGetString(contact, QStringLiteral("id")));
                fields.MemberTableID->SetAsInteger(GetMemberTableID(contact));
                // The list id is an array element, not a named member, so it is taken as JSON text
                // and its quotes are removed.
                fields.ListId->SetAsString(WithoutDoubleQuotes(lists->Items(l)->ToJSON()));
                fields.EmailAddress->SetAsString(JsonGetString(contact, QStringLiteral("email")));
                fields.LastName->SetAsString(JsonGetString(contact, QStringLiteral("last_name")));
                fields.FirstName->SetAsString(JsonGetString(contact, QStringLiteral("first_name")));
                memberCds.Post();
            }
            if (progress)
                progress();
        }
        const QString next = NextPageQuery(sendGridNestedString(
            object.get(), {QStringLiteral("_metadata"), QStringLiteral("next")}));
        // The same guard as in GetMembersInList: a link that repeats the current page ends the
        // listing.
        page = next == page ? QString() : next;
    }
}

std::unique_ptr<TJSONObject> TSendGridHelper::CheckImportContactStatus(const QString &jobId)
{
    const QString answer = APICall(QStringLiteral("contacts/imports/%1").arg(jobId));
    LogStatusCaption(sgmsg::SImportStatus, answer);
    CheckListAnswer(answer);
    return StrToJsonObject(answer, sendGridObjectContext);
}

QString TSendGridHelper::GetEmailAddress(const TJSONObject *contact)
{
    const TJSONArray *addresses = JsonGetArray(contact, QStringLiteral("email_addresses"));
    // Only the first address counts; a missing or empty array, or an entry that is no object,
    // gives an empty text.
    const TJSONObject *first =
        addresses && addresses->Count() > 0 ? AsJsonObject(addresses->Items(0)) : nullptr;
    return first ? JsonGetString(first, QStringLiteral("email_address")) : QString();
}

int TSendGridHelper::GetMemberTableID(const TJSONObject *contact)
{
    // A result of 0 stands for a contact without a key: no custom_fields object, or no value in
    // it.
    const TJSONObject *custom = AsJsonObject(contact->GetValue(QStringLiteral("custom_fields")));
    if (!custom)
        return 0;
    const Variant key = JsonGetInteger(custom, QStringLiteral("MemberTableID"));
    return key.isNull() ? 0 : key.toInt();
}

QString TSendGridHelper::GetEmailJSON(const QString &email)
{
    return QStringLiteral("\"email\": \"%1\"")
        .arg(QString(email).replace(QLatin1String("\""), QLatin1String("\"\"")));
}

QString TSendGridHelper::GetMTIDJSON(const QString &memberTableId)
{
    // Gives a member to be placed inside an object, not JSON that stands by itself. The key goes
    // in without quotes, as a number, so memberTableId must be digits: field f1 and key 42 give
    // "custom_fields": { "f1" : 42 }.
    return QStringLiteral("\"custom_fields\": { \"%1\" : %2 }").arg(MTIDField, memberTableId);
}
