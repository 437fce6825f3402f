#pragma once

// The saved e-mail lists (EMAIL_SYNC_LISTS) kept in step with the lists of an outside e-mail
// list service: the reconciliation of the saved rows with the service's lists, and the
// replacement of one service list by the members a query file chooses.

#include "comms/core/ExternalEmailProvider.h"

#include <QList>
#include <functional>

class TClientDataSet;
class TDataSet;

namespace email_sync_messages {
inline const QString SCaption = QStringLiteral("Email Sync Management");
inline const QString SNotConfigured =
    QStringLiteral("External Email Provider has not been configured.  Please contact ZWQ Support.");
inline const QString SCouldntGetLists = QStringLiteral("Couldn't get the email lists.\r\n\r\n");
inline const QString SCouldntCreateList = QStringLiteral("Couldn't create list");
inline const QString SNoQueryFile = QStringLiteral("No query file exists");
inline const QString SCannotLoadQuery = QStringLiteral("Cannot load Query ");
inline const QString SCannotLoadQueryLog = QStringLiteral("******* Cannot load Query: %1 *******");
inline const QString SMaxRecords =
    QStringLiteral("Max of 30K records in list.  Please contact ZWQ support.");
inline const QString SAllListsUpdated = QStringLiteral("All lists updated");
inline const QString SDeleteListQuestion = QStringLiteral("Would you like to delete the list %1");
inline const QString SImportStatusCaption = QStringLiteral("Import Contact Status");
inline const QString SImportStatusPrompt = QStringLiteral("Job ID");
inline const QString SNoJobId = QStringLiteral("Please inform the job id to continue");
inline const QString SFieldsHint = QStringLiteral(
    "Please make sure to have the fields FIRST_NAME, LAST_NAME, HOME_E_MAIL available all "
    "queries.");
/// A new list the service made without an identifier cannot be kept in step.
inline const QString SNoListId = QStringLiteral("The service gave the new list %1 no id: %2");
inline const QString SSendGrid = QStringLiteral("SendGrid");
inline const QString SConstantContact = QStringLiteral("ConstantContact");
} // namespace email_sync_messages

namespace email_sync {

/// The most contacts one list may take.
inline constexpr int MaxListContacts = 30000;
/// Members read per statement when the update set is built.
inline constexpr int MemberChunk = 200;

/// The provider lists dataset (id, name, created_date, modified_date, contact_count).
void CreateProviderListsDataSet(TClientDataSet &cds);
/// The provider contacts dataset (id, email_address, member_table_id, list_id, last_name,
/// first_name).
void CreateProviderContactsDataSet(TClientDataSet &cds);
/// The update dataset (EmailSyncID, EmailAddress, LastName, FirstName, ListID, MemberTableID),
/// its names as wide as the member's columns.
void CreateUpdateDataSet(TClientDataSet &cds);

/// Brings the saved rows of `lists` (EMAIL_SYNC_LISTS_TABLE_ID, EMAIL_SYNC_NAME,
/// EMAIL_SYNC_LIST_ID and, when present, COUNT) in step with the service's lists, posting each
/// change at once: a row with the service's identifier takes its name; else a row of the same
/// name (any case) whose identifier the service does not know takes identifier and name; else a
/// row is added. Then every row whose identifier the service does not know gets a new service
/// list; a failure there is logged and leaves the row as it was, while the user's Cancel
/// (EEmailProviderCancelled) ends the whole reconciliation. A failure to read the service's
/// lists raises before any row changes.
void ReconcileLists(TEmailProvider &provider, TClientDataSet &providerLists, TDataSet &lists,
                    const std::function<void(const QString &)> &log);

/// One saved row to update.
struct TSyncListRow
{
    QString ListId;
    QString QueryFile;
    int RowKey = 0;
    QString Name;
};

/// What an update needs besides the provider.
struct TSyncUpdateContext
{
    QString DatabaseName;
    /// The SQL of a query file (run-time questions answered); empty when it cannot be loaded.
    std::function<QString(const QString &queryFile)> QuerySQL;
    /// The progress bar: Start(maximum), then Step() once per query row.
    std::function<void(int maximum)> ProgressStart;
    std::function<void()> ProgressStep;
};

/// Replaces the row's service list by the members of its query that have a valid e-mail: the
/// contacts are read and checked (at most MaxListContacts) first, then the service list is
/// deleted and made again under the row's name, its new identifier stored in the row, and the
/// contacts uploaded. Raises SNoQueryFile, SCannotLoadQuery + file, SMaxRecords (the service
/// untouched) or the provider's errors. Answers the new list identifier.
QString UpdateThisList(TEmailProvider &provider, const TSyncListRow &row, TClientDataSet &updateCds,
                       const TSyncUpdateContext &context);

} // namespace email_sync
