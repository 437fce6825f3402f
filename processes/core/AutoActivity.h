#pragma once

// Automatic activities without widgets. Preparation gathers the members of a definition's query
// into a prepared batch (with a payment amount per member when the definition includes a
// payment) that is stored in AUTO_ACTIVITY_PREPARE, in the row or in a private file, so work can
// stop and resume on any workstation. Creation makes one transaction per member through the
// transaction maker, each member whole or not at all, logs each member's error and afterwards
// lets the payment applier spread the new payments.

#include "platform/core/Decimal.h"
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class TChargeCalcForm;
class TCustomTransMakerForm;

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

namespace activity_messages {
inline const QString SNeedsChargeCode = QStringLiteral(
    "This method for calculation of payment amount needs a valid charge code and non-zero "
    "quantity");
inline const QString SMissingMemberTableID = QStringLiteral("Query is missing Member_Table_ID");
inline const QString SNoChargeQuantity = QStringLiteral(
    "No charge quantity for this auto activity.  Please call support with this message");
inline const QString SBatchInUse =
    QStringLiteral("This batch is in use and cannot be edited. Edit anyway?");
inline const QString SConfirmCaption = QStringLiteral("Warning: This may result in loss of data!");
inline const QString SConfirmPrompt = QStringLiteral("Are you sure? (YES to confirm)");
inline const QString STypeYes = QStringLiteral("You must type uppercase YES to edit this record.");
inline const QString SCreating = QStringLiteral("Creating automatic activities");
inline const QString SInUse = QStringLiteral(
    "This automatic activity is being created on another workstation.  Please try again when "
    "it is finished.");
inline const QString SStopped = QStringLiteral("The creation stopped before the end: ");
inline const QString SStoppedKept = QStringLiteral(
    "  The members made so far are kept, the prepared batch is kept and the schedule is not "
    "moved.");
/// "File <name> cannot be loaded. Error: <error>"
QString CannotLoad(const QString &name, const QString &error);
/// "<n> member records will be prepared.  Continue?"
QString ConfirmPrepare(int count);
/// "Creating automatic activities - <i> of <n>.  Errors: <e>"
QString Progress(int done, int count, int errors);
/// "Process complete. <n> Members were affected"
QString Complete(int count);
/// "There were <e> errors. View Error Report?"
QString ViewErrors(int errors);
inline const QString SErrorReportTemplate = QStringLiteral("AutoActivityError.rtm");
/// "Error report: <path> is missing."
QString ErrorReportMissing(const QString &path);
} // namespace activity_messages

namespace processes::activity {

/// How the prepared payment amount is worked out (letters N, U, C, P, T, B, X).
enum TPaymentMethod {
    pmNone,
    pmUnpaid,
    pmNewCharges,
    pmUpToPeriod,
    pmOneTypeUnpaid,
    pmRefundBalance,
    pmCustom
};
/// Which charges the creation makes (letters N, C, P, A, X).
enum TChargeMethod { cmNone, cmNewCharges, cmUpToPeriod, cmAmountField, cmCustom };

/// A report template shipped in the report folders: the custom report folder followed directly
/// by the file name when that file exists, else the standard report folder, a path delimiter
/// and the file name (whether or not it exists).
QString ReportTemplateFile(const QString &fileName, const QString &customFolder,
                           const QString &standardFolder);

/// The error report's template: the custom report folder followed directly by the file name,
/// else the standard report folder, a path delimiter and the file name. Raises
/// ErrorReportMissing with the standard path when neither file exists.
QString ErrorReportTemplate(const QString &customFolder, const QString &standardFolder);

/// The method of a letter; an unknown letter keeps `previous`, an empty one is none.
TPaymentMethod PaymentMethodOf(const QString &letter, TPaymentMethod previous);
TChargeMethod ChargeMethodOf(const QString &letter, TChargeMethod previous);

/// Raises SNeedsChargeCode for a definition with a payment by charge code and quantity but no
/// code or a zero quantity.
void CheckDefinition(bool includePayment, const QString &paymentMethod, const QString &chargeCode,
                     int chargeQuantity);

/// The prepared rows: named, typed columns and their values (QString, qint64, Decimal as
/// QString, QDate, QDateTime or null).
struct PreparedColumn
{
    QString Name;
    /// "string", "integer", "decimal", "date", "datetime" or "currency".
    QString Type;
    bool Internal = false;
};

struct PreparedData
{
    std::vector<PreparedColumn> Columns;
    std::vector<std::vector<QVariant>> Rows;
    /// The sort order: column names separated by semicolons.
    QString IndexFieldNames;

    /// The column's position, ignoring case; -1 when absent.
    int IndexOf(const QString &name) const;
    /// Sorts the rows by IndexFieldNames (empty: as made).
    void Sort();
    /// The project's stored form: JSON with the column names, types and values.
    QByteArray ToJson() const;
    static PreparedData FromJson(const QByteArray &json);
    /// The Amount of a row (0 when empty or absent).
    Decimal Amount(size_t row) const;
    void SetAmount(size_t row, std::optional<Decimal> amount);
};

/// The grid layout saved with a batch: one line per visible column ("name\twidth\tlabel").
QString ColumnLayout(const std::vector<std::tuple<QString, int, QString>> &columns);

/// A stored prepared batch as the chooser lists it.
struct StoredBatch
{
    int Key = 0;
    QString BatchName;
    TDateTime SaveDate;
    QString CheckNumber;
    QString IndexFieldNames;
    int ChargeQuantity = 0;
    QString Selected;
};

/// The prepared batches of AUTO_ACTIVITY_PREPARE. Storage 0 keeps the rows in DATA; storage 1
/// writes them to a file readable by its owner only (in `Folder`) and keeps its full name.
class PreparedBatchStore
{
public:
    explicit PreparedBatchStore(fb::Attachment &attachment);

    int Storage = 0;
    QString Folder;
    QString UserID;
    std::function<TDateTime()> Now;

    /// The definition's batches that are not in use, in save order.
    std::vector<StoredBatch> Available(const QString &activityCode);
    std::optional<StoredBatch> Find(int key);
    /// Stores a new batch; returns its key.
    int SaveNew(const QString &activityCode, const QString &batchName, const QString &checkNumber,
                int chargeQuantity, const PreparedData &data);
    /// Loads a batch (sorted by its stored order) and marks it in use, committed at once.
    PreparedData Reload(int key);
    /// Saves the rows again with their sort order and layout (which clears the in-use mark).
    void ReSave(int key, const PreparedData &data, const QString &layout, int chargeQuantity);
    /// Deletes the batch (and its file); a file that cannot be deleted gives the returned
    /// message and the row goes anyway.
    QString Delete(int key);
    /// The chooser's check of a batch another workstation has in use: the question and the
    /// typed YES. True when the batch may be used (the mark is then cleared).
    bool ConfirmInUse(int key);

private:
    QByteArray dataOf(int key, QString *fileName);
    fb::Attachment &m_db;
};

/// Builds a new prepared batch from the query's rows (with an Amount column when a payment is
/// included). Raises SMissingMemberTableID without a Member_Table_ID column.
PreparedData BuildPreparedData(fb::Attachment &attachment, const QString &sql, bool includePayment);

/// Works out the payment amount of every row by the definition's method. U and T sum the
/// member's open items that are not applied (all codes, or the definition's code); C asks
/// `chargeAmount` for the definition's code and quantity (0 on failure); B is minus the row's
/// Credit_Balance; X asks `customAmount` (0 on failure); N empties it; P leaves it empty.
void WorkOutPaymentAmounts(fb::Attachment &attachment, PreparedData &data, TPaymentMethod method,
                           const QString &chargeCode, int chargeQuantity,
                           const std::function<Decimal(int member)> &chargeAmount,
                           const std::function<Decimal(size_t row)> &customAmount,
                           const std::function<void(int done, int count)> &progress = {});

/// The unit costs of a user-entered amount spread over `quantity` charges: cut to whole cents,
/// the last one taking what is left so the charges add up to the amount. None when a charge
/// would be below one cent.
std::vector<Decimal> SplitAmount(Decimal amount, int quantity);

/// The creation's settings.
struct CreationSettings
{
    QString AutoActivityCode;
    QString ActivityCode;
    QString ChargeCode;
    int ChargeQuantity = 0;
    bool IncludePayment = false;
    TChargeMethod ChargeMethod = cmNone;
    QString BatchName;
    TDateTime TransDate;
    /// The end of the batch period.
    TDateTime BatchPeriod;
    QString UserCode;
};

/// The creation phase over one connection (the maker's database name).
class ActivityCreator
{
public:
    ActivityCreator(fb::Attachment &attachment, TCustomTransMakerForm &maker);

    /// Locks the definition (SInUse when another workstation holds it), makes the batch and one
    /// transaction per prepared row, logs each member's error in AUTO_ACTIVITY_ERROR (only this
    /// run's are kept), commits every CommitInterval rows, runs the applier when charges were
    /// made and moves the schedule. An error that escapes the row loop ends the creation with
    /// SStopped: the rows committed so far stay, the schedule does not move.
    /// Returns the rows done.
    int Create(const CreationSettings &settings, const PreparedData &data);

    int ErrorCount = 0;
    int CommitInterval = 100;
    bool SkipPayment = false;
    bool ForceApplyPayment = false;
    std::function<TDateTime()> Today;
    std::function<void(const QString &text)> ShowProgress;
    std::function<void()> ProcessMessages;
    /// Runs the payment applier on the new batch; the run's error ends the creation.
    std::function<void(int batchId, TDateTime batchPeriod)> ApplyPayments;
    /// The list form's hooks.
    std::function<bool(size_t row)> ProcessThisRecord;
    std::function<void(size_t row)> CreateCustomCharge;
    /// Called before each step of a member ("TRANSACTION", "PAYMENT", "CHARGE", ...); tests
    /// fail a step here.
    std::function<void(const QString &step, int member)> BeforeStep;

private:
    void createRow(const CreationSettings &s, const PreparedData &data, size_t row);
    void logError(const CreationSettings &s, const PreparedData &data, size_t row,
                  const QString &message);
    void moveSchedule(const QString &code, fb::Transaction &lock);

    fb::Attachment &m_db;
    TCustomTransMakerForm &m_maker;
    int m_errorIndex = 0;
};

} // namespace processes::activity
