/*
 * Reads lists and contacts from the mailing-list service into datasets, and changes list
 * membership through bulk activities that the service carries out on its own time. Reads go
 * through APICall and CheckListAnswer before the JSON is parsed; contact reads then follow the
 * next-page link until it is empty or repeats. UpdateList and RemoveFromList build a body and hand
 * it to runActivity, which posts it, takes the activity id from the answer and polls until the
 * status is complete. Clearing lists posts its activity directly and does not wait for the result.
 */
#include "comms/core/ConstantContactUtils.h"

#include "comms/core/RestHttpClient.h"
#include "controls/core/zbvHttpSend.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/core/zbvOptionsRules.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QScopeGuard>
#include <atomic>

namespace msg = email_provider_messages;
namespace ccmsg = constant_contact_messages;

namespace {

// The caller owns the array. An empty list gives an empty array, not null.
std::unique_ptr<TJSONArray> constantContactTextArray(const QStringList &items)
{
    auto array = std::make_unique<TJSONArray>();
    for (const QString &item : items)
        array->AddElement(JsonStringValue(item));
    return array;
}

QString constantContactQuoted(const QString &text)
{
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

/// The first element of the member's array as an object, nullptr when there is none.
const TJSONObject *constantContactFirstOf(const TJSONObject *object, const QString &name)
{
    const TJSONArray *array = object ? JsonGetArray(object, name) : nullptr;
    return array && array->Count() > 0 ? AsJsonObject(array->Items(0)) : nullptr;
}

// The answer must not be null, because it is dereferenced at once. A missing "meta" or
// "pagination" gives an empty string, which the paging loops take as the last page.
QString constantContactPageLink(const TJSONObject *answer)
{
    const TJSONObject *meta = AsJsonObject(answer->GetValue(QStringLiteral("meta")));
    const TJSONObject *pagination =
        meta ? AsJsonObject(meta->GetValue(QStringLiteral("pagination"))) : nullptr;
    return pagination ? NextPageQuery(JsonGetString(pagination, QStringLiteral("next_link")))
                      : QString();
}

// A missing setting gives an empty string. A stored value that does not decrypt is returned as it
// stands, so a setting kept in plain text works too.
QString constantContactSecretSetting(const QString &name)
{
    if (!OptionExists(name))
        return QString();
    const QString stored = GlobalOptionByName(name)->AsString();
    QString plain;
    return zbvoptions::TryDecryptOptionValue(stored, plain) ? plain : stored;
}

QString constantContactDefaultHost()
{
    return ServiceBaseAddress(ccmsg::SApiHostVariable, ccmsg::SDefaultApiHost);
}

} // namespace

QString ConstantContactDefaultAPIKey()
{
    return constantContactSecretSetting(ccmsg::SDefaultKeyOption);
}

QString ConstantContactDefaultAccessToken()
{
    return constantContactSecretSetting(ccmsg::SDefaultTokenOption);
}

TClientDataSet &TJsonConstantContactLists::Cds() const
{
    // The cast is unchecked. It relies on FDataSet being the TClientDataSet that the constructor
    // handed to the base class.
    return *static_cast<TClientDataSet *>(FDataSet);
}

TJsonConstantContactLists::TJsonConstantContactLists(TClientDataSet &cds)
    : TBaseJsonDataSet(&cds, QString())
{
    PrepareProviderRecordSet(*this, cds);
}

TJsonConstantContactContacts::TJsonConstantContactContacts(TClientDataSet &cds)
    : TJsonEmailProviderContacts(cds)
{
    PrepareProviderRecordSet(*this, cds);
}

// The default credentials are read from the settings at each construction, so a changed setting
// reaches the next helper, not one that already exists.
TConstantContactHelper::TConstantContactHelper(const QString &apiHost)
    : TConstantContactHelper(ConstantContactDefaultAPIKey(), ConstantContactDefaultAccessToken(),
                             apiHost)
{
}

TConstantContactHelper::TConstantContactHelper(const QString &apiKey, const QString &accessToken,
                                               const QString &apiHost)
    : TEmailProvider(apiKey, accessToken),
      FBaseUrl(apiHost.isEmpty() ? constantContactDefaultHost() : apiHost)
{
    while (FBaseUrl.endsWith(QLatin1Char('/')))
        FBaseUrl.chop(1);
    FBaseUrl += ccmsg::SApiPath;
}

QString TConstantContactHelper::GetFullURL(const QString &endPoint)
{
    return FBaseUrl + endPoint + QStringLiteral("?api_key=") + APIKey;
}

QString TConstantContactHelper::ActivityURL(const QString &activity)
{
    return GetFullURL(activity);
}

void TConstantContactHelper::GetContactLists(TClientDataSet &cds)
{
    TJsonConstantContactLists lists(cds);
    const QString answer = APICall(QStringLiteral("lists"));
    CheckListAnswer(answer);
    // An answer that passes CheckListAnswer with a status other than 200 is not an error here: the
    // method returns without saving any list.
    if (LastStatusCode() != 200)
        return;
    const std::unique_ptr<TJSONArray> array =
        StrToJsonArray(answer, json_messages::SStrToJsonArrayContext);
    // SaveArrayObject reports a failure in the text it returns, so that text has to be examined or
    // a failed save would pass unnoticed.
    const QString saved = lists.SaveArrayObject(array.get());
    if (JsonResultIsFalse(saved))
        throw EEmailProviderError(JsonResultMessage(saved));
}

// Rows of successive pages are saved into the same dataset. If a later page fails, the exception
// leaves the method without removing the rows saved before it.
void TConstantContactHelper::GetMembersInList(const QString &listId, TClientDataSet &cds)
{
    TJsonConstantContactContacts contacts(cds);
    QString page;
    bool first = true;
    // The first request has an empty page query, which is also the sign for the end; the flag lets
    // the loop start all the same.
    while (first || !page.isEmpty()) {
        const QString answer = APICall(QStringLiteral("lists/%1/contacts").arg(listId), page);
        CheckListAnswer(answer);
        first = false;
        const std::unique_ptr<TJSONObject> object =
            StrToJsonObject(answer, json_messages::SStrToJsonObjectContext);
        if (TJSONArray *results = JsonGetArray(object.get(), QStringLiteral("results"))) {
            const QString saved = contacts.SaveArrayObject(results);
            if (JsonResultIsFalse(saved))
                throw EEmailProviderError(JsonResultMessage(saved));
        }
        const QString next = constantContactPageLink(object.get());
        // A link that repeats the page just read ends the loop, which would otherwise fetch that
        // page again and again. Queries "", "A", "B" followed by an empty link give three
        // requests; "A" answered with "A" stops as well.
        page = next == page ? QString() : next;
    }
}

// Adds one row per contact and list, not one per contact: a contact on three lists gives three
// rows with the same id, and a contact on no list gives none.
void TConstantContactHelper::GetAllMembers(TDataSet &memberCds, const TProgressProcedure &progress)
{
    const TMemberCDSFields fields = StartMemberListing(memberCds);
    // The page size is set on the first request only; later requests use the query taken from the
    // link.
    QString page = QStringLiteral("limit=500");
    QString previous;
    while (!page.isEmpty()) {
        const QString answer = APICall(QStringLiteral("contacts"), page);
        CheckListAnswer(answer);
        previous = page;
        const std::unique_ptr<TJSONObject> object =
            StrToJsonObject(answer, json_messages::SStrToJsonObjectContext);
        const TJSONArray *results = JsonGetArray(object.get(), QStringLiteral("results"));
        for (int i = 0; results && i < results->Count(); ++i) {
            const TJSONObject *contact = AsJsonObject(results->Items(i));
            if (!contact)
                continue;
            const TJSONArray *lists = JsonGetArray(contact, QStringLiteral("lists"));
            for (int l = 0; lists && l < lists->Count(); ++l) {
                const TJSONObject *list = AsJsonObject(lists->Items(l));
                memberCds.Append();
                fields.Id->SetAsString(JsonGetString(contact, QStringLiteral("id")));
                fields.MemberTableID->SetAsInteger(GetMemberTableID(contact));
                // An entry in "lists" that is not an object still produces a row, with an empty
                // list id.
                fields.ListId->SetAsString(list ? JsonGetString(list, QStringLiteral("id"))
                                                : QString());
                fields.EmailAddress->SetAsString(GetEmailAddress(contact));
                fields.LastName->SetAsString(JsonGetString(contact, QStringLiteral("last_name")));
                fields.FirstName->SetAsString(JsonGetString(contact, QStringLiteral("first_name")));
                memberCds.Post();
            }
            // Called once per contact, after its rows are posted, however many lists the contact
            // is on.
            if (progress)
                progress();
        }
        const QString next = constantContactPageLink(object.get());
        page = next == previous ? QString() : next;
    }
}

// Sends all rows as a single activity and returns once the service reports it complete. The
// dataset's cursor is moved and ends up past the last row.
void TConstantContactHelper::UpdateList(const QString &listId, TDataSet &updateCds)
{
    TUpdateCDSFields fields;
    // Binds the fields used in the loop. It comes before the test for an empty dataset, so missing
    // fields are reported even when there is nothing to send.
    if (!GetUpdateCDSLists(updateCds, fields))
        throw EEmailProviderError(msg::SUpdateCdsFields);
    if (updateCds.IsEmpty())
        return;
    // The service's import reads its own columns; double quotes are dropped from every value
    // as its import has always received them.
    auto importData = std::make_unique<TJSONArray>();
    for (updateCds.First(); !updateCds.Eof(); updateCds.Next()) {
        auto contact = std::make_unique<TJSONObject>();
        contact->AddPair(
            QStringLiteral("email_addresses"),
            constantContactTextArray({WithoutDoubleQuotes(fields.EmailAddress->AsString())}));
        contact->AddPair(QStringLiteral("first_name"),
                         JsonStringValue(WithoutDoubleQuotes(fields.FirstName->AsString())));
        contact->AddPair(QStringLiteral("last_name"),
                         JsonStringValue(WithoutDoubleQuotes(fields.LastName->AsString())));
        // The member's key travels as the contact's custom field, and GetMemberTableID reads it
        // back from there. The field name must stay the same here, in the column names below and
        // in GetMTIDJSON, or later listings lose the link to the member.
        auto custom = std::make_unique<TJSONObject>();
        custom->AddPair(QStringLiteral("name"), JsonStringValue(QStringLiteral("Custom Field 1")));
        custom->AddPair(QStringLiteral("value"), JsonStringValue(fields.MemberTableID->AsString()));
        auto customFields = std::make_unique<TJSONArray>();
        customFields->AddElement(std::move(custom));
        contact->AddPair(QStringLiteral("custom_fields"), std::move(customFields));
        importData->AddElement(std::move(contact));
    }
    TJSONObject body;
    body.AddPair(QStringLiteral("import_data"), std::move(importData));
    body.AddPair(QStringLiteral("lists"), constantContactTextArray({listId}));
    // Names the columns each contact above fills: address, first name, last name and the member's
    // key. A value added to the contact needs its column here too.
    body.AddPair(
        QStringLiteral("column_names"),
        constantContactTextArray({QStringLiteral("EMAIL"), QStringLiteral("FIRST NAME"),
                                  QStringLiteral("LAST NAME"), QStringLiteral("Custom Field 1")}));
    runActivity(QStringLiteral("activities/addcontacts"), body.ToJSON().toUtf8());
}

void TConstantContactHelper::RemoveFromList(const QString &listId, const QStringList &entries,
                                            const TProgressProcedure &)
{
    if (entries.isEmpty())
        return;
    // Each entry is already a JSON string as the caller wrote it.
    QString body = QStringLiteral("{ \"import_data\":[ ");
    // The entries go in unchanged, so each must bring its own quotes: "a@x" and "b@x", quotes
    // included, become { "email_addresses": [ "a@x"] },{ "email_addresses": [ "b@x"] }. An entry
    // without them would make the whole body invalid JSON. The list id, by contrast, is quoted
    // below.
    for (int i = 0; i < entries.size(); ++i)
        body += (i > 0 ? QStringLiteral(",") : QString()) +
                QStringLiteral("{ \"email_addresses\": [ ") + entries[i] + QStringLiteral("] }");
    body +=
        QStringLiteral("], \"lists\":[ ") + TJSONString(listId).ToJSON() + QStringLiteral("] }");
    runActivity(QStringLiteral("activities/removefromlists"), body.toUtf8());
}

void TConstantContactHelper::runActivity(const QString &activity, const QByteArray &body)
{
    const TCallerThread caller;
    FCaller = &caller;
    // FCaller points at a local variable, so it has to be reset on every way out, exceptions
    // included, before that variable is gone.
    const auto forget = qScopeGuard([this] { FCaller = nullptr; });
    TSendCancellation cancellation;
    std::atomic<bool> stop{false};
    TTransmission transmission;
    transmission.Caption = ccmsg::SActivityCaption;
    // Both lambdas capture locals of this method by reference, so RunTransmission must not return
    // while either can still run.
    transmission.Work = [&](const TProgressProc &progress) {
        // The post that makes the activity is seen through, so that a Cancel can name the
        // activity the service may still complete; a look at it under way ends at once.
        QString activityId;
        postActivity(activity, body, activityId);
        const TzbvHttpStopScope scope(stop);
        waitForActivity(activityId, cancellation, progress);
    };
    transmission.Cancel = [&cancellation, &stop] {
        // Two signals are needed because the work can be in one of two places: the flag ends a
        // status request under way, and cancel() ends the pause between requests.
        stop = true;
        cancellation.cancel();
    };
    RunTransmission(transmission, {});
}

void TConstantContactHelper::postActivity(const QString &activity, const QByteArray &body,
                                          QString &activityId)
{
    if (OnRequestStart)
        onCallerThread([this] { OnRequestStart(this); });
    HttpAnswer answer;
    try {
        doLogRequests(msg::SRequestSend.arg(ActivityURL(activity), QString::fromUtf8(body)));
        answer = DirectSend(QStringLiteral("POST"), ActivityURL(activity), body);
    } catch (...) {
        // The end event is raised on failure too, so that a listener which saw the start is not
        // left waiting; the exception then goes on unchanged.
        if (OnRequestEnd)
            onCallerThread([this] { OnRequestEnd(this); });
        throw;
    }
    // Raised before the answer is parsed, so an unreadable answer cannot keep the end event from
    // coming.
    if (OnRequestEnd)
        onCallerThread([this] { OnRequestEnd(this); });
    const QString text = QString::fromUtf8(answer.Body);
    doLogRequests(
        msg::SResponse.arg(QString::number(answer.Code) + QLatin1Char(' ') + answer.Reason,
                           ActivityURL(activity), text, answer.LastError));
    const std::unique_ptr<TJSONObject> object =
        StrToJsonObject(text, json_messages::SStrToJsonObjectContext);
    activityId = JsonGetString(object.get(), QStringLiteral("id"));
}

// The time limit counts the pauses only, not the time the requests take. With a pause of 5000 ms
// and a limit of 600000 ms, the status is read up to 120 times before the time-out is raised.
void TConstantContactHelper::waitForActivity(const QString &activityId,
                                             TSendCancellation &cancellation,
                                             const TProgressProc &progress)
{
    int waited = 0;
    QString status;
    for (;;) {
        if (waited >= ActivityTimeLimit)
            throw EEmailProviderError(ccmsg::SActivityTimedOut.arg(
                activityId, QString::number(ActivityTimeLimit / 60000), status));
        // In the first round no status has been read yet, so the text shows an empty one.
        progress(waited, ActivityTimeLimit, ccmsg::SWaitingForActivity.arg(status));
        // A Sleep function put in by the caller is not woken by Cancel; the cancellation is then
        // noticed in the test that follows, once Sleep returns.
        if (Sleep)
            Sleep(PollInterval);
        else
            cancellation.waitFor(PollInterval);
        if (cancellation.cancelled())
            throw EEmailProviderCancelled(ccmsg::SActivityNotAwaited.arg(activityId));
        waited += PollInterval;
        QString text;
        try {
            text = APICall(QStringLiteral("activities/%1").arg(activityId));
        } catch (const EEmailProviderCancelled &) {
            // Raised anew so that the message names the activity, which the exception from the
            // request does not get from here.
            throw EEmailProviderCancelled(ccmsg::SActivityNotAwaited.arg(activityId));
        }
        CheckListAnswer(text);
        const std::unique_ptr<TJSONObject> answer =
            StrToJsonObject(text, json_messages::SStrToJsonObjectContext);
        status = JsonGetString(answer.get(), QStringLiteral("status"));
        // Only this exact status ends the wait successfully; with any other text the loop goes
        // round again until the limit is reached.
        if (status == ccmsg::SComplete)
            return;
    }
}

void TConstantContactHelper::ClearList(const QString &listId)
{
    ClearTheseLists({listId});
}

void TConstantContactHelper::ClearLists(const QStringList &listIds)
{
    ClearTheseLists(listIds);
}

// All ids go into one activity. Unlike runActivity this does not poll, so the lists may still hold
// contacts when the method returns.
void TConstantContactHelper::ClearTheseLists(const QStringList &listIds)
{
    TJSONObject body;
    body.AddPair(QStringLiteral("lists"), constantContactTextArray(listIds));
    try {
        DirectSend(QStringLiteral("POST"), ActivityURL(QStringLiteral("activities/clearlists")),
                   body.ToJSON().toUtf8());
    } catch (const EEmailProviderCancelled &) {
        // A cancellation is passed on as it is; the handler below would turn it into an ordinary
        // provider error.
        throw;
    } catch (const Exception &e) {
        // Status 201 means the service has created the activity, so an error raised after that
        // answer is dropped. With any other status it is reported with its own message appended.
        if (LastStatusCode() != 201)
            throw EEmailProviderError(ccmsg::SCouldNotClear + e.Message());
    }
}

QString TConstantContactHelper::GetEmailAddress(const TJSONObject *contact)
{
    const TJSONObject *first = constantContactFirstOf(contact, QStringLiteral("email_addresses"));
    return first ? JsonGetString(first, QStringLiteral("email_address")) : QString();
}

// Looks at the first custom field only and does not check its name. A value of 4711, with or
// without double quotes or surrounding blanks, gives 4711; a missing, non-numeric or overflowing
// value gives 0.
int TConstantContactHelper::GetMemberTableID(const TJSONObject *contact)
{
    const TJSONObject *first = constantContactFirstOf(contact, QStringLiteral("custom_fields"));
    if (!first)
        return 0;
    bool ok = false;
    const int key =
        WithoutDoubleQuotes(JsonGetString(first, QStringLiteral("value"))).trimmed().toInt(&ok);
    return ok ? key : 0;
}

// Returns a bare member without enclosing braces, such as "email_addresses": [ "a@x" ], so it is
// valid only inside an object that the caller writes.
QString TConstantContactHelper::GetEmailJSON(const QString &email)
{
    return QStringLiteral("\"email_addresses\": [ ") + constantContactQuoted(email) +
           QStringLiteral(" ]");
}

QString TConstantContactHelper::GetMTIDJSON(const QString &memberTableId)
{
    return QStringLiteral("\"custom_fields\": [{ \"name\": \"Custom Field 1\", \"value\": ") +
           constantContactQuoted(memberTableId) + QStringLiteral(" }]");
}
