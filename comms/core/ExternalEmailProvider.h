#pragma once

// The base of the outside e-mail list services: the credentials, the HTTPS requests with their
// request log and start and end events, and the list operations each service implements. A
// contact record set over a client dataset goes with it.

#include "comms/core/BaseJsonDataSet.h"
#include "platform/core/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TCallerThread;

class TClientDataSet;
class TDataSet;
class TField;

namespace email_provider_messages {
inline const QString SCannotConnect = QStringLiteral("Cannot connect to Provider: ");
inline const QString SCheckImportNotImplemented =
    QStringLiteral("CheckImportContactStatus: Not Implemented");
inline const QString SCreateListNotImplemented = QStringLiteral("CreateList: Not Implemented");
inline const QString SRequestGet = QStringLiteral("Request - %1 : %2");
inline const QString SRequestSend = QStringLiteral("Request | %1 | %2");
inline const QString SResponse = QStringLiteral("Response(%1) | %2 | %3 | Last Error: %4");
/// A list read the service refused: read as "no lists" it would make a refresh create every
/// saved list again.
inline const QString SServiceRefused = QStringLiteral("The e-mail service answered %1 %2: %3");
inline const QString SUpdateCdsFields =
    QStringLiteral("UpdateCDS not configured correctly; check field names.");
/// The user's Cancel stopped a request before its answer came; what the operation had still to
/// do was not done.
inline const QString SRequestCancelled =
    QStringLiteral("Cancelled: the e-mail service's answer was not awaited, and the rest of the "
                   "operation was not done.");
inline const QString SMemberCdsFields =
    QStringLiteral("MemberCDS not configured properly; check field names");
} // namespace email_provider_messages

class EEmailProviderError : public Exception
{
public:
    using Exception::Exception;
};

/// A request the user cancelled (SRequestCancelled).
class EEmailProviderCancelled : public EEmailProviderError
{
public:
    using EEmailProviderError::EEmailProviderError;
};

/// Called once per contact processed by the long operations.
using TProgressProcedure = std::function<void()>;

/// The fields of the update dataset (the contacts to upload).
struct TUpdateCDSFields
{
    TField *EmailAddress = nullptr, *FirstName = nullptr, *LastName = nullptr,
           *MemberTableID = nullptr;
};

/// The fields of the member dataset that GetAllMembers fills.
struct TMemberCDSFields
{
    TField *Id = nullptr, *FirstName = nullptr, *LastName = nullptr, *EmailAddress = nullptr,
           *ListId = nullptr, *MemberTableID = nullptr;
};

/// One outside e-mail list service. Each request made from the window's thread waits on a
/// worker behind the progress dialog, whose Cancel raises EEmailProviderCancelled; a bulk
/// activity's upload and the wait for its end go to the transmission runner as one. The events
/// below are raised on the caller's thread either way. The
/// "direct" client carries the bearer token held when the provider was made, even a blank one;
/// the general client (a new one per request) carries the current token when it is not blank.
/// Both speak TLS 1.2 or later and verify the peer. Every list operation raises
/// EEmailProviderError when the service answers a request with a status other than a success,
/// and asks nothing further.
class TEmailProvider
{
public:
    TEmailProvider(const QString &apiKey, const QString &accessToken);
    virtual ~TEmailProvider();
    TEmailProvider(const TEmailProvider &) = delete;
    TEmailProvider &operator=(const TEmailProvider &) = delete;

    /// Sends GET, POST, PUT and DELETE through the direct client: any status but a success
    /// fails.
    bool UseIndy = false;
    /// Status and log texts.
    std::function<void(const QString &)> OnStatus;
    /// Also hand every request and response to OnStatus.
    bool IsLogAllRequests = false;
    /// Raised before and after every request.
    std::function<void(TEmailProvider *)> OnRequestStart, OnRequestEnd;
    QString APIKey;
    QString AccessToken;

    virtual void ClearTheseLists(const QStringList &listIds);
    virtual QString GetEmailAddress(const TJSONObject *contact);
    virtual int GetMemberTableID(const TJSONObject *contact);
    virtual QString GetEmailJSON(const QString &email);
    virtual QString GetMTIDJSON(const QString &memberTableId);
    /// The member dataset's fields, found without regard to case; false when one is missing.
    virtual bool GetMemberCDSFields(TDataSet &memberCds, TMemberCDSFields &fields);
    virtual bool GetUpdateCDSLists(TDataSet &updateCds, TUpdateCDSFields &fields);
    virtual QString GetFullURL(const QString &endPoint);
    virtual void GetContactLists(TClientDataSet &cds);
    virtual void GetMembersInList(const QString &listId, TClientDataSet &cds);
    virtual void GetAllMembers(TDataSet &memberCds, const TProgressProcedure &progress);
    virtual void ClearList(const QString &listId);
    virtual void ClearLists(const QStringList &listIds);
    virtual void RemoveFromList(const QString &listId, const QStringList &contactIds,
                                const TProgressProcedure &progress);
    virtual void UpdateList(const QString &listId, TDataSet &updateCds);
    /// The job as a JSON object. The base raises SCheckImportNotImplemented.
    virtual std::unique_ptr<TJSONObject> CheckImportContactStatus(const QString &jobId);
    /// The new list as a JSON object. The base raises SCreateListNotImplemented.
    virtual std::unique_ptr<TJSONObject> CreateList(const QString &listName);
    virtual void DeleteList(const QString &listId);

    /// GET of GetFullURL(endPoint), a non-empty extra query appended after "&" (after "?" when
    /// the address has no query yet). An HTTP error
    /// status is no failure: its body is the answer. A transfer failure raises SCannotConnect.
    QString APICall(const QString &endPoint, const QString &extraQuery = QString());
    /// Send the stream as the body; a non-empty answer replaces the stream. An answer whose
    /// status is no success raises SServiceRefused (after the answer is logged).
    void APICallPOST(const QString &url, QByteArray &stream);
    void APICallPUT(const QString &url, QByteArray &stream);
    void APICallDELETE(const QString &url, QByteArray &stream);

    void LogStatus(const QString &text);
    void doLogRequests(const QString &text);

    /// The status code of the last request's answer (0 when none came).
    int LastStatusCode() const { return FLastCode; }

protected:
    /// Runs `function` on the thread of the work under way off the caller's thread, at once
    /// when there is none (FCaller unset).
    void onCallerThread(const std::function<void()> &function) const;
    /// While work runs off the caller's thread: where the events go.
    const TCallerThread *FCaller = nullptr;

    /// The member dataset's fields for a listing, the dataset emptied first; raises
    /// SMemberCdsFields when a field is missing.
    TMemberCDSFields StartMemberListing(TDataSet &memberCds);

    struct HttpAnswer
    {
        bool Completed = false;
        int Code = 0;
        QString Reason;
        QString LastError;
        QByteArray Body;
    };

    /// The direct client: the creation-time bearer header and the given content type; raises
    /// SCannotConnect on a transfer failure or a status other than a success.
    HttpAnswer DirectSend(const QString &method, const QString &url, const QByteArray &body,
                          const QString &contentType = QStringLiteral("application/json"));
    /// Raises SServiceRefused when the last answer's status is no success (2xx).
    void CheckListAnswer(const QString &answer) const;

private:
    HttpAnswer send(const QString &method, const QString &url, const QByteArray &body);
    void doHttpPostOrPut(int method, const QString &url, QByteArray &stream);

    QString FDirectAuthorization;
    int FLastCode = 0;
    QString FLastReason;
};

/// The contacts of a list in a client dataset.
class TJsonEmailProviderContacts : public TBaseJsonDataSet
{
public:
    explicit TJsonEmailProviderContacts(TClientDataSet &cds);
    TClientDataSet &Cds() const;

protected:
    /// "email_addresses" takes the first address's "email_address", "custom_fields" the first
    /// field's "value" without double quotes; other fields as the record set sets them.
    void SetFieldFromJsonObject(TJSONObject *object, TField *field,
                                TJsonReturnOperation operation) override;
};

/// Makes a record set over the dataset keyed by "id", not closed when freed, and empties the
/// dataset.
void PrepareProviderRecordSet(TBaseJsonDataSet &recordSet, TClientDataSet &cds);

/// The value as an object, nullptr when it is none.
const TJSONObject *AsJsonObject(const TJSONValue *value);
/// A JSON string value of the text.
std::unique_ptr<TJSONValue> JsonStringValue(const QString &text);

/// The address with any "api_key=" value masked, for logs.
QString MaskApiKey(const QString &text);
/// The text with every double quote removed.
QString WithoutDoubleQuotes(const QString &text);
/// The page link as the next request's extra query: the query of an address, else its part
/// from "next=", else all of it.
QString NextPageQuery(const QString &link);
