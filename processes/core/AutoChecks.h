#pragma once

// Automatic checks without widgets: a definition's member query turned into a cache of check
// rows (prepare), written to MEMBER_CHECK in one transaction (post), and the export of checks
// to the accounting package's import file, marking exactly the checks written in the same
// transaction that read them.

#include "platform/core/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

namespace autocheck_messages {
inline const QString SNoQuery = QStringLiteral(
    "This item has no query. Edit the item in the Automatic Checks form and set up a query to "
    "choose records.");
inline const QString SNeedsMemberTableID =
    QStringLiteral("The check query should include the Member_Table_ID field.\r\n\r\n"
                   "You need to change the check query in Financial/Batch Processing/Automatic "
                   "Checks.");
inline const QString SCreated = QStringLiteral("Check records created.");
inline const QString SPosted = QStringLiteral("Check records have been posted.");
inline const QString SNotPosted = QStringLiteral("Check records have not been posted.");
inline const QString SCloseUnposted =
    QStringLiteral("Prepared records have not been posted. Close anyway and lose records?");
inline const QString SNoChecks = QStringLiteral("No check records meet these conditions.");
inline const QString SExportComplete = QStringLiteral("Export is complete.");
inline const QString SSaveTitle = QStringLiteral("Save export file");
inline const QString SSaveFilter = QStringLiteral("QuickBooks Import Files (*.iif)");
inline const QString SChangedElsewhere = QStringLiteral(
    "These checks were changed or exported at another workstation and keep their stored "
    "values: ");
inline const QString SReviewTemplate = QStringLiteral("PreparedChecks.rtm");
inline const QString SReviewDocument = QStringLiteral("Prepared Check Report");
inline const QString SNotFound = QStringLiteral("Automatic check not found: ");
inline const QString SNeedsCode = QStringLiteral(
    "Choose \"One Type\" and a check code before adding a check: a check without a code is "
    "never exported.");
/// "You are about to create <n> check records. Continue?"
QString ConfirmCreate(int count);
/// "Prepared check transactions have not been posted.\r\n\r\n Prepare <n> additional checks?"
QString ConfirmAdditional(int count);
/// The warning that members already prepared get no second check.
QString SkippedMembers(int count);
/// "You are about to post <n> check records. Continue?"
QString ConfirmPost(int count);
/// "Write Check Record <i> of <n>."
QString WriteProgress(int done, int count);
} // namespace autocheck_messages

namespace processes {

/// One MEMBER_CHECK row.
struct MemberCheck
{
    int CheckTableID = 0;
    int MemberTableID = 0;
    QString AutoCheckCode;
    QDateTime CreationDate;
    QDate CheckDate;
    std::optional<Decimal> CheckAmount;
    QString Exported = QStringLiteral("F");
    int TransactionTableID = 0;
    QString LastName, FirstName, MI, NameSuffix;
    QString Address1, Address2, City, State, Zip, Plus4;
    QString Mail;
    QString Notes;
};

/// An AUTO_CHECK row.
struct AutoCheckDefinition
{
    QString Code;
    QString Description;
    QString CheckingAccount;
    QString ExpenseAccount;
    QString CheckAmountType;
    Decimal CheckAmount;
    QString FieldName;
    bool UseMemberAddress = false;
    QString CheckQuery;
    QString QueryFile;
};

/// Reads one definition; raises SNotFound.
AutoCheckDefinition ReadAutoCheck(fb::Attachment &db, const QString &code);

/// The creation dialog's batch: 0 nothing prepared, 1 prepared and not posted, 2 posted.
class AutoCheckBatch
{
public:
    AutoCheckBatch(fb::Attachment &db, AutoCheckDefinition definition);

    const AutoCheckDefinition &Definition() const { return m_def; }
    /// The query to run: the query file's SQL, else the stored text, through ChangeQuerySQL.
    QString QuerySQL() const;
    /// The number of rows the query yields.
    int GetRecordCount();

    /// Asks, then adds one check per query row to the cache; returns the checks added.
    /// A second Prepare before Post warns and skips members already in the cache (a member is
    /// never paid twice by one batch). Raises SNoQuery, SNeedsMemberTableID, or the missing
    /// amount column's error (rows added until then stay).
    int Prepare(const QDateTime &batchDate, const QDate &checkDate);
    /// Asks, then writes every cached row in one transaction; empties the cache. On failure says
    /// SNotPosted, keeps the cache and the state, and raises.
    bool Post();
    /// Drops unposted rows.
    void Reset();

    int CheckFormState = 0;
    std::vector<MemberCheck> Cache;
    /// The edition's hook over the query text.
    std::function<QString(const QString &)> ChangeQuerySQL;

private:
    friend int AddCheck(fb::Attachment &, int, const QString &, const QDate &);
    void fillFromMember(fb::Transaction &t, MemberCheck &check);

    fb::Attachment &m_db;
    AutoCheckDefinition m_def;
};

/// The export form's selection.
struct CheckExportSelection
{
    bool OneType = false;
    QString Code;
    QDate Start;
    QDate End;
    bool IncludeExported = false;
};

/// A selected check with its definition's accounts.
struct ExportCheck
{
    MemberCheck Check;
    QString CheckingAccount;
    QString ExpenseAccount;
};

/// The calculated columns of a check.
QString CheckPayeeName(const MemberCheck &check);
QStringList CheckAddressBlock(const MemberCheck &check);

/// The file's two header lines, as bytes.
QByteArray CheckExportHeader();
/// A check's transaction, split and ENDTRNS lines, as bytes (Windows-1252, CRLF).
QByteArray CheckExportLines(const ExportCheck &check);

/// Reads the selection (ordered by last name, first name, middle initial).
std::vector<ExportCheck> SelectChecks(fb::Attachment &db, fb::Transaction &t,
                                      const CheckExportSelection &selection);

/// Adds a check by hand for `member` under `code`, dated `checkDate`, with the member's name and
/// address, not exported, amount empty; returns its key. Raises SNeedsCode for an empty code.
int AddCheck(fb::Attachment &db, int member, const QString &code, const QDate &checkDate);

/// A check edited or deleted in the export grid: the row as read and, unless it was deleted,
/// its new amount and notes.
struct CheckChange
{
    MemberCheck Original;
    bool Deleted = false;
    std::optional<Decimal> Amount;
    QString Notes;
};

/// Applies the grid's changes to MEMBER_CHECK in one transaction. A row that another workstation
/// changed, exported or deleted since it was read is left alone; returns the keys of those rows.
std::vector<int> ApplyCheckChanges(fb::Attachment &db, const std::vector<CheckChange> &changes);

/// Writes the selected checks to a file and marks them exported.
class CheckExport
{
public:
    explicit CheckExport(fb::Attachment &db);

    /// Writes `path` (replacing it) and marks exactly the checks written, in the transaction
    /// that read them; returns the checks written. None: no file is made and 0 is returned.
    /// Raises on a write or marking failure (the marks are then rolled back).
    int Export(const CheckExportSelection &selection, const QString &path);

    int FlushInterval = 200;
    /// Flushes made by the last export (headers included).
    int Flushes = 0;
    std::function<void(const QString &text, int position)> ShowProgress;
    /// Called after the file is written and before the marking; tests insert rows here.
    std::function<void()> BeforeMark;

private:
    fb::Attachment &m_db;
};

} // namespace processes
