#pragma once

// The e-mail list provider of the Constant Contact interface (version 2): lists, contacts of a
// list and of the account, and the bulk activities that add contacts to a list, remove them and
// clear lists. It cannot create or delete lists or report import jobs.

#include "comms/core/ExternalEmailProvider.h"
#include "comms/core/Transmission.h"

namespace constant_contact_messages {
inline const QString SApiPath = QStringLiteral("/v2/");
inline const QString SDefaultApiHost = QStringLiteral("https://api.constantcontact.com");
/// The API host; an installation's or a test's own server through this variable.
inline const QString SApiHostVariable = QStringLiteral("TALLYHALL_CONSTANTCONTACT_URL");
/// The settings holding the program's own account, used until the options name another.
inline const QString SDefaultKeyOption = QStringLiteral("ConstantContactDefaultAPIKey");
inline const QString SDefaultTokenOption = QStringLiteral("ConstantContactDefaultAccessToken");
inline const QString SCouldNotClear = QStringLiteral("Could not clear list: ");
inline const QString SActivityTimedOut =
    QStringLiteral("The activity %1 did not complete within %2 minutes (last status: %3).");
inline const QString SComplete = QStringLiteral("COMPLETE");
/// The progress dialog while an activity runs: its caption, and the status last read.
inline const QString SActivityCaption = QStringLiteral("Constant Contact");
inline const QString SWaitingForActivity =
    QStringLiteral("Waiting for Constant Contact to complete the activity (%1)");
/// Cancel ended the wait; the service goes on with the activity on its own.
inline const QString SActivityNotAwaited =
    QStringLiteral("Stopped waiting for the activity %1; Constant Contact may still complete it.");
} // namespace constant_contact_messages

class TJsonConstantContactLists : public TBaseJsonDataSet
{
public:
    explicit TJsonConstantContactLists(TClientDataSet &cds);
    TClientDataSet &Cds() const;
};

class TJsonConstantContactContacts : public TJsonEmailProviderContacts
{
public:
    explicit TJsonConstantContactContacts(TClientDataSet &cds);
};

/// The key and token of the program's own account, read (and decrypted) from their settings;
/// empty when the settings are not there.
QString ConstantContactDefaultAPIKey();
QString ConstantContactDefaultAccessToken();

class TConstantContactHelper : public TEmailProvider
{
public:
    /// A provider with the program's own account as its credentials (the direct client keeps
    /// that token) on the API host (by default TALLYHALL_CONSTANTCONTACT_URL or the service's).
    explicit TConstantContactHelper(const QString &apiHost = QString());
    TConstantContactHelper(const QString &apiKey, const QString &accessToken,
                           const QString &apiHost);

    /// The wait between two looks at an activity, in milliseconds.
    int PollInterval = 5000;
    /// How long an activity may take before the upload fails, in milliseconds (10 minutes).
    int ActivityTimeLimit = 10 * 60 * 1000;
    /// Waits the given milliseconds; tests put their own clock here. Unset: a wait that the
    /// progress dialog's Cancel ends at once.
    std::function<void(int)> Sleep;

    QString GetFullURL(const QString &endPoint) override;
    void GetContactLists(TClientDataSet &cds) override;
    void GetMembersInList(const QString &listId, TClientDataSet &cds) override;
    void GetAllMembers(TDataSet &memberCds, const TProgressProcedure &progress) override;
    void UpdateList(const QString &listId, TDataSet &updateCds) override;
    void RemoveFromList(const QString &listId, const QStringList &entries,
                        const TProgressProcedure &progress) override;
    void ClearList(const QString &listId) override;
    void ClearLists(const QStringList &listIds) override;
    void ClearTheseLists(const QStringList &listIds) override;
    QString GetEmailAddress(const TJSONObject *contact) override;
    int GetMemberTableID(const TJSONObject *contact) override;
    QString GetEmailJSON(const QString &email) override;
    QString GetMTIDJSON(const QString &memberTableId) override;

    /// The address of a bulk activity ("activities/addcontacts", ...).
    QString ActivityURL(const QString &activity);

private:
    /// Posts the body to the activity and waits until the service reports it complete. Both
    /// run through the transmission runner, off the window's thread behind a progress dialog
    /// whose Cancel ends the wait (SActivityNotAwaited); the events come on this thread.
    void runActivity(const QString &activity, const QByteArray &body);
    void postActivity(const QString &activity, const QByteArray &body, QString &activityId);
    void waitForActivity(const QString &activityId, TSendCancellation &cancellation,
                         const TProgressProc &progress);

    QString FBaseUrl;
};
