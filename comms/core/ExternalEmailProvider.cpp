/*
 * Carries the requests to an outside e-mail list service and turns failures into exceptions, while
 * most list operations here are empty or raising defaults for a derived service to replace.
 * APICall and the three calls that carry a body go through send, which picks the general or the
 * direct client. Both clients leave the last status and reason in shared fields, and
 * CheckListAnswer judges those fields, so it has to run before another request overwrites them.
 * Log texts go out through LogStatus, where "api_key=" values are masked. The helpers at the end
 * prepare contact datasets and derive the query for the next page.
 */
#include "comms/core/ExternalEmailProvider.h"

#include "comms/core/RestHttpClient.h"
#include "comms/core/Transmission.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QRegularExpression>
#include <QScopeGuard>

namespace msg = email_provider_messages;

namespace {

// Indexed by the number that APICallPOST (0), APICallPUT (1) and APICallDELETE (2) hand to
// doHttpPostOrPut, so the order here and those numbers must change together.
const char *const providerMethodNames[] = {"POST", "PUT", "DELETE"};

// 200 and 299 pass; 300 fails, and so does 0, the code held when no answer came.
bool providerSuccess(int code)
{
    return code >= 200 && code < 300;
}

} // namespace

TEmailProvider::TEmailProvider(const QString &apiKey, const QString &accessToken)
    : APIKey(apiKey), AccessToken(accessToken),
      // The direct client's header is fixed now and goes out even when the token is blank.
      FDirectAuthorization(QStringLiteral("Authorization: Bearer ") + accessToken)
{
}

TEmailProvider::~TEmailProvider() = default;

void TEmailProvider::ClearTheseLists(const QStringList &) {}

QString TEmailProvider::GetEmailAddress(const TJSONObject *)
{
    return QString();
}

// The base knows no contact layout, so it answers -1 rather than a number that could be taken for
// a real id.
int TEmailProvider::GetMemberTableID(const TJSONObject *)
{
    return -1;
}

QString TEmailProvider::GetEmailJSON(const QString &)
{
    return QString();
}

QString TEmailProvider::GetMTIDJSON(const QString &)
{
    return QString();
}

// All six lookups run before the test, so after a false result the fields that were found are set
// and the missing ones are null.
bool TEmailProvider::GetMemberCDSFields(TDataSet &memberCds, TMemberCDSFields &fields)
{
    fields.Id = memberCds.FindField(QStringLiteral("id"));
    fields.FirstName = memberCds.FindField(QStringLiteral("FIRST_NAME"));
    fields.LastName = memberCds.FindField(QStringLiteral("LAST_NAME"));
    fields.EmailAddress = memberCds.FindField(QStringLiteral("EMAIL_ADDRESS"));
    fields.ListId = memberCds.FindField(QStringLiteral("LIST_ID"));
    fields.MemberTableID = memberCds.FindField(QStringLiteral("Member_Table_ID"));
    return fields.Id && fields.FirstName && fields.LastName && fields.EmailAddress &&
           fields.ListId && fields.MemberTableID;
}

TMemberCDSFields TEmailProvider::StartMemberListing(TDataSet &memberCds)
{
    TMemberCDSFields fields;
    // The layout is checked before anything is emptied: a dataset with a missing field raises here
    // and keeps its rows.
    if (!GetMemberCDSFields(memberCds, fields))
        throw EEmailProviderError(msg::SMemberCdsFields);
    // Only an open client dataset is emptied. Another kind of TDataSet, or a closed one, passes
    // through as it is, and its fields are still returned.
    if (auto *cds = dynamic_cast<TClientDataSet *>(&memberCds); cds && cds->Active())
        cds->EmptyDataSet();
    return fields;
}

// Reports a missing field by its result instead of raising, so the caller has to test it before
// using the pointers.
bool TEmailProvider::GetUpdateCDSLists(TDataSet &updateCds, TUpdateCDSFields &fields)
{
    fields.EmailAddress = updateCds.FindField(QStringLiteral("EmailAddress"));
    fields.FirstName = updateCds.FindField(QStringLiteral("FirstName"));
    fields.LastName = updateCds.FindField(QStringLiteral("LastName"));
    fields.MemberTableID = updateCds.FindField(QStringLiteral("MemberTableID"));
    return fields.EmailAddress && fields.FirstName && fields.LastName && fields.MemberTableID;
}

// APICall builds its address from this result, so a service that uses APICall has to override it.
QString TEmailProvider::GetFullURL(const QString &)
{
    return QString();
}

void TEmailProvider::GetContactLists(TClientDataSet &) {}

void TEmailProvider::GetMembersInList(const QString &, TClientDataSet &) {}

void TEmailProvider::GetAllMembers(TDataSet &, const TProgressProcedure &) {}

void TEmailProvider::ClearList(const QString &) {}

void TEmailProvider::ClearLists(const QStringList &) {}

void TEmailProvider::RemoveFromList(const QString &, const QStringList &,
                                    const TProgressProcedure &)
{
}

void TEmailProvider::UpdateList(const QString &, TDataSet &) {}

// Raises instead of returning an empty pointer, so a caller cannot mistake an unsupported
// operation for a job without data.
std::unique_ptr<TJSONObject> TEmailProvider::CheckImportContactStatus(const QString &)
{
    throw EEmailProviderError(msg::SCheckImportNotImplemented);
}

std::unique_ptr<TJSONObject> TEmailProvider::CreateList(const QString &)
{
    throw EEmailProviderError(msg::SCreateListNotImplemented);
}

void TEmailProvider::DeleteList(const QString &) {}

// Runs one request and returns its answer. On the general client a refused status is not a failure
// here: a 404 comes back with its body, which APICall returns as text and doHttpPostOrPut hands to
// CheckListAnswer. On the direct client the same 404 raises inside DirectSend.
TEmailProvider::HttpAnswer TEmailProvider::send(const QString &method, const QString &url,
                                                const QByteArray &body)
{
    if (UseIndy)
        return DirectSend(method, url, body);
    std::unique_ptr<TRestHttpClient> client = getHttpClient(AccessToken);
    client->WaitOffWindowThread = true;
    client->Document = body;
    HttpAnswer answer;
    answer.Completed = client->HTTPMethod(method, url);
    answer.Code = client->ResultCode;
    answer.Reason = client->ResultString;
    answer.LastError = client->LastError;
    answer.Body = client->Document;
    // Recorded before the checks below, so LastStatusCode describes this request even when one of
    // them raises.
    FLastCode = answer.Code;
    FLastReason = answer.Reason;
    // Tested before Completed, so that a cancelled request that also did not complete is reported
    // as cancelled and not as a connection failure. EEmailProviderCancelled derives from
    // EEmailProviderError, so a handler that tells them apart must catch the cancelled one first.
    if (client->Cancelled)
        throw EEmailProviderCancelled(msg::SRequestCancelled);
    if (!answer.Completed)
        throw EEmailProviderError(msg::SCannotConnect + answer.Reason + QStringLiteral(" - ") +
                                  answer.LastError);
    return answer;
}

// Stricter than the general path: the transfer must complete and the status must be 2xx. A 404
// raises "Cannot connect to Provider: 404 Not Found" when the service gives that reason, and the
// body is dropped with the local answer.
TEmailProvider::HttpAnswer TEmailProvider::DirectSend(const QString &method, const QString &url,
                                                      const QByteArray &body,
                                                      const QString &contentType)
{
    TRestHttpClient client;
    client.WaitOffWindowThread = true;
    client.MimeType = contentType;
    client.Headers.append(FDirectAuthorization);
    client.Document = body;
    HttpAnswer answer;
    answer.Completed = client.HTTPMethod(method, url);
    answer.Code = client.ResultCode;
    answer.Reason = client.ResultString;
    answer.LastError = client.LastError;
    answer.Body = client.Document;
    FLastCode = answer.Code;
    FLastReason = answer.Reason;
    if (client.Cancelled)
        throw EEmailProviderCancelled(msg::SRequestCancelled);
    if (!answer.Completed)
        throw EEmailProviderError(msg::SCannotConnect + answer.LastError);
    if (!providerSuccess(answer.Code))
        throw EEmailProviderError(msg::SCannotConnect + QString::number(answer.Code) +
                                  QLatin1Char(' ') + answer.Reason);
    return answer;
}

// Without FCaller the function runs directly on the current thread, so callers need not know
// whether work is under way elsewhere.
void TEmailProvider::onCallerThread(const std::function<void()> &function) const
{
    if (FCaller)
        FCaller->call(function);
    else
        function();
}

// Returns the body as text whatever status the general client received; a caller that needs
// success must call CheckListAnswer before its next request. With the address "lists?limit=50" and
// the extra query "next=7", the request goes to "lists?limit=50&next=7"; with "lists" it goes to
// "lists?next=7".
QString TEmailProvider::APICall(const QString &endPoint, const QString &extraQuery)
{
    if (OnRequestStart)
        onCallerThread([this] { OnRequestStart(this); });
    // The guard raises the end event on the normal return and also when send throws, so a started
    // request gets its end. It runs in a destructor, so an exception leaving OnRequestEnd would
    // terminate the program.
    const auto end = qScopeGuard([this] {
        if (OnRequestEnd)
            onCallerThread([this] { OnRequestEnd(this); });
    });
    doLogRequests(msg::SRequestGet.arg(endPoint, extraQuery));
    QString url = GetFullURL(endPoint);
    // A page link goes after the address's own query, or starts the query when it has none.
    if (!extraQuery.isEmpty())
        url += (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + extraQuery;
    const HttpAnswer answer = send(QStringLiteral("GET"), url, QByteArray());
    const QString text = QString::fromUtf8(answer.Body);
    doLogRequests(
        msg::SResponse.arg(QString::number(answer.Code) + QLatin1Char(' ') + answer.Reason,
                           endPoint, text, answer.LastError));
    return text;
}

// The stream is both input and output: it holds the request body on entry and the answer's body
// afterwards.
void TEmailProvider::doHttpPostOrPut(int method, const QString &url, QByteArray &stream)
{
    if (OnRequestStart)
        OnRequestStart(this);
    const auto end = qScopeGuard([this] {
        if (OnRequestEnd)
            OnRequestEnd(this);
    });
    doLogRequests(msg::SRequestSend.arg(url, QString::fromUtf8(stream)));
    const HttpAnswer answer = send(QString::fromLatin1(providerMethodNames[method]), url, stream);
    // An answer without a body, such as a 204, leaves the caller's own request text in the stream
    // and logs no response.
    if (!answer.Body.isEmpty()) {
        stream = answer.Body;
        doLogRequests(
            msg::SResponse.arg(QString::number(answer.Code) + QLatin1Char(' ') + answer.Reason, url,
                               QString::fromUtf8(answer.Body), answer.LastError));
    }
    // A change the service refused stops the operation: going on as if it were made would, for
    // one, make a second list of a name whose old list was never deleted.
    CheckListAnswer(QString::fromUtf8(answer.Body));
}

void TEmailProvider::APICallPOST(const QString &url, QByteArray &stream)
{
    doHttpPostOrPut(0, url, stream);
}

void TEmailProvider::APICallPUT(const QString &url, QByteArray &stream)
{
    doHttpPostOrPut(1, url, stream);
}

void TEmailProvider::APICallDELETE(const QString &url, QByteArray &stream)
{
    doHttpPostOrPut(2, url, stream);
}

void TEmailProvider::LogStatus(const QString &text)
{
    // The lambda holds text by reference, so it has to finish before LogStatus returns; it must
    // not be queued for later.
    if (OnStatus)
        onCallerThread([this, &text] { OnStatus(MaskApiKey(text)); });
}

void TEmailProvider::doLogRequests(const QString &text)
{
    if (IsLogAllRequests)
        LogStatus(text);
}

// The verdict comes from the stored status, not from the argument, which only supplies the end of
// the message.
void TEmailProvider::CheckListAnswer(const QString &answer) const
{
    if (!providerSuccess(FLastCode))
        throw EEmailProviderError(
            msg::SServiceRefused.arg(QString::number(FLastCode), FLastReason, answer.trimmed()));
}

// ---------------------------------------------------------------------------------------------

TJsonEmailProviderContacts::TJsonEmailProviderContacts(TClientDataSet &cds)
    : TBaseJsonDataSet(&cds, QString())
{
}

// The cast relies on the constructor, which accepts nothing but a TClientDataSet; FDataSet must
// not be pointed at another kind.
TClientDataSet &TJsonEmailProviderContacts::Cds() const
{
    return *static_cast<TClientDataSet *>(FDataSet);
}

// Two fields are arrays in the JSON and need their first element picked out. When the array is
// absent, empty or does not start with an object, the field is left untouched. A member of another
// kind makes JsonGetArray raise EInvalidCast.
void TJsonEmailProviderContacts::SetFieldFromJsonObject(TJSONObject *object, TField *field,
                                                        TJsonReturnOperation operation)
{
    const QString name = field->FieldName();
    if (name.compare(QLatin1String("email_addresses"), Qt::CaseInsensitive) == 0) {
        const TJSONArray *addresses = JsonGetArray(object, QStringLiteral("email_addresses"));
        if (addresses && addresses->Count() > 0 &&
            addresses->Items(0)->kind() == TJSONValue::Kind::Object)
            field->SetAsString(JsonGetString(static_cast<TJSONObject *>(addresses->Items(0)),
                                             QStringLiteral("email_address")));
        return;
    }
    if (name.compare(QLatin1String("custom_fields"), Qt::CaseInsensitive) == 0) {
        const TJSONArray *custom = JsonGetArray(object, QStringLiteral("custom_fields"));
        // JsonGetString has already turned \" back into a plain quote, so a value of "42" that
        // carries its own quotes is stored as 42.
        if (custom && custom->Count() > 0 && custom->Items(0)->kind() == TJSONValue::Kind::Object)
            field->SetAsString(WithoutDoubleQuotes(JsonGetString(
                static_cast<TJSONObject *>(custom->Items(0)), QStringLiteral("value"))));
        return;
    }
    TBaseJsonDataSet::SetFieldFromJsonObject(object, field, operation);
}

void PrepareProviderRecordSet(TBaseJsonDataSet &recordSet, TClientDataSet &cds)
{
    recordSet.SetKeyFields(QStringLiteral("id"));
    // The dataset belongs to the caller and must stay open with its rows after the record set is
    // gone.
    recordSet.SetCloseOnFree(false);
    // A closed dataset is created first, so that the emptying below works on an open one.
    if (!cds.Active())
        cds.CreateDataSet();
    cds.EmptyDataSet();
}

// The result points into the value passed in and lives only as long as it does. Unlike
// JsonGetObject, a value of another kind gives nullptr and no exception.
const TJSONObject *AsJsonObject(const TJSONValue *value)
{
    return value && value->kind() == TJSONValue::Kind::Object
               ? static_cast<const TJSONObject *>(value)
               : nullptr;
}

std::unique_ptr<TJSONValue> JsonStringValue(const QString &text)
{
    return std::make_unique<TJSONString>(text);
}

QString MaskApiKey(const QString &text)
{
    // The value ends at "&", white space or a double quote, so the rest of an address stays
    // readable: "api_key=abc&limit=5" becomes "api_key=********&limit=5". The name matches in
    // either case and keeps its spelling.
    static const QRegularExpression key(QStringLiteral("(api_key=)[^&\\s\"]*"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(key, QStringLiteral("\\1********"));
    return masked;
}

QString WithoutDoubleQuotes(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char('"'));
    return out;
}

QString NextPageQuery(const QString &link)
{
    // A whole address keeps only its query: the next request is made on the provider's own
    // address, never on one the answer names.
    const qsizetype question = link.indexOf(QLatin1Char('?'));
    // "/contacts?cursor=abc&limit=50" gives "cursor=abc&limit=50", ready for APICall to append.
    if (question >= 0)
        return link.mid(question + 1);
    // Without a question mark, "page&next=7" gives "next=7", and a bare "abc" is returned whole.
    const qsizetype at = link.indexOf(QLatin1String("next="));
    return at < 0 ? link : link.mid(at);
}
