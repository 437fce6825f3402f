#pragma once

// The schema modification records and their processing: the program's own schema is a list of
// modifications (one per script of schema/sql), copied into a table of the database and run
// row by row, so a new database and an older one reach the same schema by one road.

#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace fb {
class Transaction;
}

namespace schema {

// ---- messages, byte for byte
namespace maint {
inline const QString SEntityTypeActionRequired =
    QStringLiteral("Entity Type and Action must be completed. MODIFICATION_ID=");
inline const QString SStatementRequired = QStringLiteral("Statement must be completed");
inline const QString SAlreadyCompleted =
    QStringLiteral("This statement has already been completed, continue anyway?");
inline const QString SUpgradeSuccessful = QStringLiteral("Upgrade procedure successful!");
inline const QString SUpgradeNotCompleted =
    QStringLiteral("Upgrade procedure did not complete: please check execution messages.");
inline const QString SUpgradeFailed = QStringLiteral("Upgrade procedure failed: ");
inline const QString SIgnoreInfo =
    QStringLiteral("This item is listed as \"IGNORE\".  No action will be taken.");
inline const QString SIgnoreMessage =
    QStringLiteral("Action listed as IGNORE.  Statement is no longer necessary or valid");
inline const QString SPleaseNote = QStringLiteral("Please note: ");
inline const QString SMessageGiven = QStringLiteral("Message given.");
inline const QString SLocalExceptionInfo =
    QStringLiteral("Local has exception listed for this entity.  No action will be taken.");
inline const QString SLocalExceptionMessage =
    QStringLiteral("Local has exception listed for this entity (YVQ_DATABASE_MOD_EXCEPTION).  "
                   "Statement will not be run.");
inline const QString SInvalidFieldName =
    QStringLiteral("Invalid Entity Name: TableName.FieldName format is required.");
inline const QString SCannotAddField = QStringLiteral("Cannot add field: Table does not exist");
inline const QString SFieldNoReplacement =
    QStringLiteral("Field already exists, No Replacement indicated.");
inline const QString SFieldNotDropped =
    QStringLiteral("Field not dropped, but procedure is continuing.");
inline const QString SConstraintExists =
    QStringLiteral("Constraint already exists and cannot be replaced.");
inline const QString SAddNotCoded =
    QStringLiteral("Capability has not been coded yet.  Call Harborne");
inline const QString SDropNotCoded =
    QStringLiteral("Capability has not been coded yet.  Take a look in CustDBMaintenance!");
inline const QString SExecuteOnly =
    QStringLiteral("EXECUTE action is only available for entities: \"Procedure\" or \"Script\".");
inline const QString SUpdateOnly =
    QStringLiteral("UPDATE action is only available for entities: \"Table\" or \"Script\".");
inline const QString SAlterOnly = QStringLiteral(
    "ALTER action is only available for entities: \"Procedure\" or \"Field\" or \"Trigger\".");
inline const QString STableNameRequired =
    QStringLiteral("Invalid TableName : Table Name is required in \"Entity Name\" field.");
inline const QString STableMissing = QStringLiteral("Invalid Table Name: Table does not exist");
inline const QString SCommitProblem = QStringLiteral("Problem committing change: ");
inline const QString SIODataUpdated = QStringLiteral("IO Data successfully updated");
inline const QString SIODataFailed = QStringLiteral("IO Data update failed: ");
inline const QString SNoProcedure = QStringLiteral("No procedure found by this name.");
inline const QString SNoTrigger = QStringLiteral("No Trigger found by this name.");
inline const QString SNoField = QStringLiteral("No field found by this name.");
inline const QString SNoTable = QStringLiteral("No Table found by this name.");
inline const QString SCombinationNotHandled = QStringLiteral(
    "Error: this combination of action and entity is not currently handled.  Please select a "
    "different combination, or write some new code in CustDBMaintenance.");
/// The entity types and actions a row can name, as the editors offer them.
inline QStringList EntityTypes()
{
    return {QStringLiteral("TABLE"),     QStringLiteral("VIEW"),      QStringLiteral("TRIGGER"),
            QStringLiteral("PROCEDURE"), QStringLiteral("GENERATOR"), QStringLiteral("INDEX"),
            QStringLiteral("FIELD"),     QStringLiteral("DOMAIN"),    QStringLiteral("CONSTRAINT"),
            QStringLiteral("FUNCTION"),  QStringLiteral("MESSAGE"),   QStringLiteral("SCRIPT"),
            QStringLiteral("README")};
}
inline QStringList Actions()
{
    return {QStringLiteral("DROP"),    QStringLiteral("ADD"),    QStringLiteral("ALTER"),
            QStringLiteral("EXECUTE"), QStringLiteral("UPDATE"), QStringLiteral("IGNORE"),
            QStringLiteral("IO_DATA")};
}
/// A new identifier that another row already has (the table's key would refuse it).
inline const QString SIdTaken = QStringLiteral("MODIFICATION_ID %1 is already in use.");
} // namespace maint

/// The table the program keeps its modifications in.
inline const QString SModificationTableName = QStringLiteral("YVQ_DATABASE_MODIFICATIONS");
/// The group of rows stored from the migration service, and of the optional ID-conversion rows.
inline const QString SWebGroup = QStringLiteral("WEBDBM");
inline const QString SSecureSsnGroup = QStringLiteral("SECURE_SSN");
/// MESSAGES holds this many characters.
inline constexpr int ModificationMessagesLength = 500;

/// One modification: a row of the shipped list or of the modification table.
struct ModificationRecord
{
    int id = 0;
    QString description;
    QString entityType;
    QString entityName;
    QString action;
    QString replaceIfExists = QStringLiteral("F");
    QString statement;
    QString rebuild = QStringLiteral("F");
    QString group;
    QString optional = QStringLiteral("F");
    /// The schema version that brought the row (shipped rows only): a database at this version
    /// or later already has it.
    QString version;
};

/// A row as the table holds it, with the outcome of its last attempt.
struct ModificationRow : ModificationRecord
{
    bool completed = false;
    QDateTime attemptDate;
    QString messages;
};

/// Which rows a list shows.
/// Which rows a list shows; Everything is the table without a filter.
enum class ModificationFilter { ShowAll, ShowIncomplete, SecureSsnOnly, Everything };

/// The schema version each script of schema/sql is stamped with, by its number: the first
/// script of a version and the version, in order. A script numbered past the last entry's
/// start belongs to the last version.
struct ScriptVersion
{
    int firstScript;
    const char *version;
};
inline constexpr ScriptVersion ScriptVersions[] = {{1, "1.47"}, {187, "1.48"}};
/// The version a database made from every script has: the last entry of ScriptVersions.
QString schemaVersion();
/// The version of the script with this number.
QString scriptVersion(int scriptNumber);

/// The shipped list: one EXECUTE SCRIPT row per script of schema/sql, id = the script's number,
/// its statements joined by "^", stamped with the script's version.
QList<ModificationRecord> shippedModifications();

/// Versions compare as numbers with two decimals; "1,48" reads as 1.48. -1 when not a version.
int versionHundredths(const QString &version);
/// The version as the option stores it: invariant, two decimals ("1.48").
QString versionText(double version);

/// Cuts a MESSAGES text to `length` characters, keeping its head and its tail.
QString cutMessages(const QString &text, int length = ModificationMessagesLength);
/// Cuts a script at each "^" outside string literals, quoted names and comments; pieces come
/// back trimmed, empty pieces dropped.
QStringList splitCaretScript(const QString &script);

/// "WDBM:m:s", the entity name of a row stored from the migration service.
QString BuildRemoteEntityName(int migrationId, int stepId);
/// True for a name of that form with both numbers greater than 0.
bool ParseRemoteEntityName(const QString &name, int *migrationId = nullptr, int *stepId = nullptr);

/// A row stored from the migration service (its group, or a "WDBM:" name even with a step id 0):
/// such rows run only once an administrator has confirmed them.
bool isWebMigrationRow(const ModificationRecord &record);

/// The version the database records in the option "DBVersion"; a database with MEMBER but no
/// modification table and no recorded version is 1.47; otherwise empty.
QString databaseVersion(fb::Attachment &attachment,
                        const QString &tableName = SModificationTableName);
/// Records the version in the option "DBVersion" (invariant text), committed.
void writeDatabaseVersion(fb::Attachment &attachment, const QString &version);

/// A validation failure that leaves the row untouched and ends the caller's run.
class ModificationStop : public Exception
{
public:
    using Exception::Exception;
};

/// Runs modification rows on one database. Statements run unparsed (":" in procedure bodies
/// stays as it is). Work of a row shares one transaction until a commit; the row's outcome is
/// written in a transaction of its own.
class ModificationEngine
{
public:
    ModificationEngine(fb::Attachment &attachment,
                       const QString &tableName = SModificationTableName);
    ~ModificationEngine();
    ModificationEngine(const ModificationEngine &) = delete;
    ModificationEngine &operator=(const ModificationEngine &) = delete;

    const QString &tableName() const { return m_table; }
    fb::Attachment &attachment() { return m_db; }

    /// Creates the modification table when missing and adds the columns older tables lack.
    void VerifyIBDBModTable();
    /// The table's creation statement.
    QString GetIBDBModTableSQLText() const;

    /// Copies the list into the table: rows not there yet are inserted (all of them with
    /// `force`) with COMPLETED 'F', or 'T' without running when the row's version is at or below
    /// `databaseVersion`. Rows of the list are kept for processing. Returns the rows written.
    int SynchronizeProcedureData(const QList<ModificationRecord> &list,
                                 const QString &databaseVersion = {}, bool force = false);
    /// Adds a record to the in-memory list only (a row stored from the migration service).
    void appendListRecord(const ModificationRecord &record);
    const std::map<int, ModificationRecord> &listRecords() const { return m_list; }

    // Editing the list and the table together (the administrator's Advanced page). Each call
    // writes the table at once, committed.

    /// Takes an edited list record: the list keeps it, and for a positive identifier the
    /// table row of that identifier takes its description, action, statement, entity type and
    /// name, replace and rebuild flags, group and OPTIONAL. The row's outcome stays.
    void postListRecord(const ModificationRecord &record);
    /// A new row numbered after the list's last record, with 'F' flags (OPTIONAL 'T' and group
    /// SECURE_SSN for `secureSsn`), in the table and the list. Returns its record.
    ModificationRecord insertNewRecord(bool secureSsn);
    /// Deletes the table row and the list record of the identifier.
    void deleteRecord(int id);
    /// Gives a row a new identifier, in the list and the table. Raises when the new identifier
    /// is taken.
    void changeRecordId(int oldId, int newId);
    /// Rebuilds the list from every table row in identifier order (flags of the rebuild 'F',
    /// no group, OPTIONAL 'F'); returns the number of records.
    int rebuildListFromTable();

    /// The table's rows under a filter, in identifier order.
    QList<ModificationRow> rows(ModificationFilter filter) const;
    std::optional<ModificationRow> row(int id) const;
    bool ModificationIdExists(int id) const;
    bool RemoteEntityAlreadyExists(const QString &entityName) const;

    /// Processes one row and writes its outcome; true when it succeeded. Raises ModificationStop
    /// for a row without type and action or without statement.
    bool ProcessOneMaintenanceItem(int id, bool JustDoingOne = false);

    struct ActionResult
    {
        bool handled = false;
        bool succeeded = false;
    };
    /// Carries out one action on one entity type for the row being processed; with
    /// `validateHandledOnly` it only says whether the combination is known.
    ActionResult ProcessActionEntity(bool JustDoingOne, const QString &Action,
                                     const QString &Entity, bool ValidateHandledOnly);

    /// What a run over incomplete rows did.
    struct RunResult
    {
        int attempted = 0;
        int failed = 0;
        QList<int> failedIds;
        /// Rows stored from the migration service left for an administrator to confirm.
        int remoteSkipped = 0;
    };
    /// Runs every incomplete, non-optional row in identifier order. Rows from the migration
    /// service run only when their identifier is in `confirmedRemote`. `afterRow` sees each
    /// row's id and outcome.
    RunResult runIncomplete(const QList<int> &confirmedRemote = {},
                            const std::function<void(int id, bool ok)> &afterRow = {});

    // Existence tests (names upper-cased).
    bool TableExists(const QString &name) const;
    bool DoesFieldExist(const QString &table, const QString &field,
                        QString *fieldSource = nullptr) const;
    bool ViewExists(const QString &name) const;
    bool TriggerExists(const QString &name) const;
    bool DoesProcedureExist(const QString &name) const;
    bool GeneratorExists(const QString &name) const;
    bool IndexExists(const QString &name) const;
    bool DomainExists(const QString &name) const;
    bool ConstraintExists(const QString &name) const;
    bool FunctionExists(const QString &name) const;
    bool ExceptionExists(const QString &name) const;

    /// Whether YVQ_DATABASE_MOD_EXCEPTION protects the current entity.
    bool LocalEntityException(const QString &entityName, const QString &entityType);

    /// Texts of MESSAGE and README rows collected by a run.
    QString OneLongHairyMessage;
    int LocalExceptionCount = 0;
    QString CommitErrorMessage;
    /// The whole text of the last error a row raised, with its statement (MESSAGES keeps a cut).
    QString LastErrorText;
    /// Shows a message to the user (single-row runs); unset: nothing shown.
    std::function<void(const QString &)> inform;
    /// Asks a yes/no question (single-row runs); unset: yes.
    std::function<bool(const QString &)> confirm;
    /// The IO-data update hook; unset: succeeds.
    std::function<void()> ProcessIODataUpdateProcedure;

private:
    enum class LocalExceptions { leUnknown, leNo, leYes };

    bool exists(const char *sql, const QString &a, const QString &b = {}) const;
    fb::Transaction &transaction();
    void ExecuteStatementUSingSQL(const QString &statement, const QString &message, bool doCommit);
    bool TryCommittingThis();
    void rollback();
    void UpdateMessages(const QString &text);
    void setMessages(const QString &text);
    void runScript(const QString &script);
    ActionResult add(bool validateOnly);
    ActionResult drop(bool validateOnly);
    ActionResult addField(bool validateOnly);
    QString fieldTypeText(const QString &table, const QString &field) const;
    void writeOutcome(int id, bool completed, const QDateTime &attempt);
    ModificationRecord effectiveRecord(const ModificationRow &row) const;

    fb::Attachment &m_db;
    QString m_table;
    std::unique_ptr<fb::Transaction> m_transaction;
    std::map<int, ModificationRecord> m_list;
    LocalExceptions m_localExceptions = LocalExceptions::leUnknown;

    // The row being processed.
    ModificationRecord m_current;
    QString m_messages;
};

} // namespace schema
