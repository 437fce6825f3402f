#pragma once

// Applies one online-form submission: finds the record it belongs to (the form's locator, the
// user's choice or a new key), runs the form's handler rows over its answers, writes the audit
// and marks every answer applied, all as one transaction.

#include "imports/core/ImportContracts.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TFormStackImporter;

/// Messages of the importer, byte for byte.
namespace formstackimporter_messages {
inline const QString SNoOnSuccess = QStringLiteral("Please assign OnSuccess Event Handler.");
inline const QString SNoOnFailure = QStringLiteral("Please assign OnFailure Event Handler.");
inline const QString SNoOnAmbiguous =
    QStringLiteral("Error in TFormStackImporter.DetermineId(): An event handler for the "
                   "OnAmbiguous event is not assigned");
inline const QString SImportCancelled = QStringLiteral("Import Cancelled");
inline const QString SNoId =
    QStringLiteral("Could not determine ID from FOnAmbiguous or GenerateID.");
inline const QString SNoKeyGeneration =
    QStringLiteral("Error Message in TFormStackImporter.GenerateId(): No KeyGenerationSQL and no "
                   "value returned by OnGetKey() for table %1");
inline const QString SCompoundKey = QStringLiteral("Compound key generation not yet implemented");
inline const QString SDuplicateHandler =
    QStringLiteral("Duplicate handler exists for data element ");
/// A submission none of whose answers is open any more (applied, or ignored, meanwhile perhaps on
/// another workstation); %1 is its id.
inline const QString SNothingToImport =
    QStringLiteral("Submission %1 has no answers left to import; nothing was changed.");
} // namespace formstackimporter_messages

namespace formstackimporter_sql {
inline const QString SMember =
    QStringLiteral("SELECT m.* FROM MEMBER m where m.MEMBER_TABLE_ID = :mtid");
/// The handler rows of a form in the order they run: by SORT_ORDER, then by key.
inline const QString SHandlerRows = QStringLiteral(
    "select it.FORMSTACK_FORM_ID, fh.* from FS_IMPORT_FIELD_HANDLER fh join FS_IMPORT_TYPE it on "
    "it.IMPORT_TYPE_TABLE_ID = fh.IMPORT_TYPE_TABLE_ID where it.FORMSTACK_FORM_ID = "
    ":FORMSTACK_FORM_ID order by fh.SORT_ORDER nulls last, fh.IMPORT_FIELD_HANDLER_TABLE_ID");
/// Whether the submission still has an answer that is neither applied nor ignored.
inline const QString SOpenAnswer = QStringLiteral(
    "select first 1 fd.FORMSTACK_DATA_TABLE_ID from FORMSTACK_DATA fd where fd.FORMSTACK_ID = "
    ":formstack_id and coalesce(fd.IGNORE,'F') <> 'T' and coalesce(fd.PROCESSED,'F') <> 'T'");
inline const QString SKeyGeneration = QStringLiteral("KEY_GENERATION");
} // namespace formstackimporter_sql

/// The user's decision on a found, ambiguous or missing match: `possibleMatches` are the
/// locator's candidates; set `createNew` for a new record, `abortImport` to cancel, or
/// `acceptedId` to the chosen record's key.
using TFSAmbiguousEvent =
    std::function<void(TFormStackImporter *Sender, TDataSet *possibleMatches, bool &createNew,
                       bool &abortImport, Variant &acceptedId)>;
/// A key for a new record of `tableName`; leaving it null falls back to KEY_GENERATION.
using TFSGenKeyEvent = std::function<void(const QString &tableName, Variant &primaryKeyValue)>;
using TFSNotifyEvent = std::function<void(TFormStackImporter *Sender)>;

/// One importer per processed submission. Execute runs the whole submission as one unit of work
/// on the database: it joins the window's open transaction or starts one, and everything the
/// handlers, the audit and the processed marks write is committed together after OnSuccess, or
/// undone together.
class TFormStackImporter
{
public:
    TFormStackImporter(IImportServicesPtr importServices, fb::Transaction *transaction,
                       TSQLConnection *database);
    ~TFormStackImporter();
    TFormStackImporter(const TFormStackImporter &) = delete;
    TFormStackImporter &operator=(const TFormStackImporter &) = delete;

    /// Imports the submission the import services hold; handlers' messages go to `errors`.
    /// On failure OnFailure is called and the error raised again; a cancel by the user is the
    /// silent abort "Import Cancelled". Work the handlers kept for after the commit
    /// (IImportServices::AfterCommit) runs once the unit is committed here; when the unit joined
    /// a transaction of the caller, it waits for RunAfterCommit. A failure drops it.
    void Execute(QStringList &errors);
    /// Runs the kept work, once the caller has committed the transaction the import joined.
    /// A failing step is reported in `errors` (the import stays committed) and the rest run.
    void RunAfterCommit(QStringList &errors);
    /// Drops the kept work (the caller rolled the joined transaction back).
    void DiscardAfterCommit() { FAfterCommit.clear(); }
    TFindIDResult DetermineId(int formStackID);
    Variant GenerateId();
    /// Raises "Duplicate handler exists for data element <name>" when two handler rows name the
    /// same element, also in different case.
    void CheckForDupes(TDataSet *hs);
    TMemberInfo GetMemberInfo(int mtid);

    IAuditServicesPtr AuditServices() const { return FAuditServices; }

    TFSAmbiguousEvent OnAmbiguous;
    TFSGenKeyEvent OnGenKey;
    TFSNotifyEvent OnSuccess;
    TFSNotifyEvent OnFailure;

private:
    /// The handler rows' elements in the order they run.
    QStringList handlerOrder(TDataSet *hs) const;

    IAuditServicesPtr FAuditServices;
    TSQLConnection *FDatabase = nullptr;
    IImportServicesPtr FImportServices;
    fb::Transaction *FTransaction = nullptr;
    std::vector<std::function<void()>> FAfterCommit;
};
