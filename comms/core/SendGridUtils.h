#pragma once

// The e-mail list provider of the SendGrid marketing interface (version 3): lists, contacts of a
// list and of the account, list creation and deletion, the upload of a list's members with the
// member key in a custom field, and the state of an upload job.

#include "comms/core/ExternalEmailProvider.h"

namespace sendgrid_messages {
inline const QString SMarketingPath = QStringLiteral("/v3/marketing/");
inline const QString SNoCustomField = QStringLiteral(
    "Please login to sendgrid admin panel and create a custom field called: member_table_id");
inline const QString SEmptyFirstName =
    QStringLiteral("The contact %1 has empty first name. Please verify your query file and make "
                   "sure at least the fields FIRST_NAME, HOME_E_MAIL are present on the fields "
                   "list.");
inline const QString SCreateList = QStringLiteral("CREATE LIST - %1");
inline const QString SDeleteList = QStringLiteral("DELETE LIST - %1");
inline const QString SUpdateList = QStringLiteral("UPDATE LIST - %1");
inline const QString SDeleteContacts = QStringLiteral("DELETE CONTACTS FROM LIST - %1");
inline const QString SImportStatus = QStringLiteral("IMPORT CONTACT STATUS");
} // namespace sendgrid_messages

/// The lists of the account in a client dataset (id, name, created_date, modified_date,
/// contact_count).
class TJsonSendGridLists : public TBaseJsonDataSet
{
public:
    explicit TJsonSendGridLists(TClientDataSet &cds);
    TClientDataSet &Cds() const;
};

class TJsonSendGridContacts : public TJsonEmailProviderContacts
{
public:
    explicit TJsonSendGridContacts(TClientDataSet &cds);
};

class TSendGridHelper : public TEmailProvider
{
public:
    /// A provider for the API host (by default TALLYHALL_SENDGRID_URL or the service's own)
    /// with its member-key field read from the service; raises SNoCustomField when the account
    /// has none, SServiceRefused when the service refuses the question.
    static std::unique_ptr<TSendGridHelper>
    Create(const QString &apiKey, const QString &accessToken, const QString &apiHost = QString());

    /// The service's identifier of the custom field holding the member key.
    QString MTIDField;

    QString GetFullURL(const QString &endPoint) override;
    void GetContactLists(TClientDataSet &cds) override;
    std::unique_ptr<TJSONObject> CreateList(const QString &listName) override;
    void DeleteList(const QString &listId) override;
    void ClearList(const QString &listId) override;
    void ClearLists(const QStringList &listIds) override;
    void UpdateList(const QString &listId, TDataSet &updateCds) override;
    void RemoveFromList(const QString &listId, const QStringList &contactIds,
                        const TProgressProcedure &progress) override;
    void GetMembersInList(const QString &listId, TClientDataSet &cds) override;
    void GetAllMembers(TDataSet &memberCds, const TProgressProcedure &progress) override;
    std::unique_ptr<TJSONObject> CheckImportContactStatus(const QString &jobId) override;
    QString GetEmailAddress(const TJSONObject *contact) override;
    int GetMemberTableID(const TJSONObject *contact) override;
    QString GetEmailJSON(const QString &email) override;
    QString GetMTIDJSON(const QString &memberTableId) override;

    /// Hands the answer to OnStatus under the caption, whatever IsLogAllRequests says.
    void LogStatusCaption(const QString &caption, const QString &answer);

protected:
    TSendGridHelper(const QString &apiKey, const QString &accessToken, const QString &apiHost);
    /// Reads MTIDField from the account's field definitions.
    void GetMTIDFieldName();

private:
    QString FBaseUrl;
};
