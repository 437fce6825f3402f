#pragma once

// An address verification run without widgets: the rows a stored query chooses are verified
// and corrected through the address corrector, each member's districts kept in step, in
// commits of 50 rows, with a report of the addresses that failed.

#include "framework/core/MemberStyleServices.h"
#include "platform/core/TDateTime.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

namespace autoverify_messages {
inline const QString SNothingToDo =
    QStringLiteral("You must set up this item to verify addresses or districts");
inline const QString SQueryRequired = QStringLiteral("Query file is required.");
inline const QString SNeedsTarget =
    QStringLiteral("You must choose a Target type before building a query");
inline const QString SComplete = QStringLiteral("Verification is complete");
inline const QString SDivisionProblems = QStringLiteral(
    "The following divisions have problems and could not be saved to the member records: ");
inline const QString SLogFileName = QStringLiteral("InvalidAddress.log");
inline const QString SNotFound = QStringLiteral("Verification not found: ");
/// "You are about to verify <n> records. Continue?"
QString ConfirmCount(int count);
/// "Verifying divisions  - <i> of <n> records"
QString Progress(int done, int count);
/// "There are <n> invalid addresses, show error report?"
QString ShowReport(int count);
/// "Unable to commit 50 records: <error>. Continue?"
QString CommitFailed(int interval, const QString &error);
} // namespace autoverify_messages

namespace processes {

/// An AUTO_VERIFY row.
struct AutoVerifyDefinition
{
    QString Code;
    QString Description;
    QString TargetType;
    bool VerifyAddress = false;
    bool NameOption = false;
    bool AddressOption = false;
    bool ZipOption = false;
    bool StandardizeOption = false;
    bool VerifyDistrict = false;
    bool CongOption = false;
    bool StateLegOption = false;
    bool FipsOption = false;
    QString SelectQuery;
    QString QueryFile;
    QString Method;
    QString Frequency;
    QString ReminderDay;
    TDateTime NextVerifyDate;
};

/// Reads one definition; raises SNotFound.
AutoVerifyDefinition ReadAutoVerify(fb::Attachment &db, const QString &code);
/// The rules applied before a definition is posted: options that cannot apply are cleared.
void ApplyAutoVerifyPostRules(AutoVerifyDefinition &definition);

/// The source columns of a target (empty names: the target has no such column).
struct VerifyTargetColumns
{
    QString FirstName, MI, LastName, Organization;
    QString Address1, Address2, City, State;
    QString Zip, Plus4, CarrierRoute, DeliveryPoint, FIPS, Status, County;
    QString Key;
    QString UpdateTable;
    /// The columns the corrector may rewrite (written back when changed).
    QStringList writable() const;
};

/// The columns of target M, A, E, D, C, O or U; any other code gives none. FIPS (and the county
/// of M) only when `fips`.
VerifyTargetColumns TargetColumns(const QString &target, bool fips);

/// One run of a definition.
class AutoVerifyRun
{
public:
    AutoVerifyRun(fb::Attachment &db, framework::IAddressCorrector &corrector,
                  AutoVerifyDefinition definition);

    /// The whole run: asks, verifies, commits every RefreshInterval rows, reports. Returns false
    /// when the user cancelled or the corrector stayed inactive. Raises SNothingToDo,
    /// SQueryRequired, or a failure of the loop (rows committed until then stay).
    bool Run();

    /// Decrypted by the caller from the option; handed to the corrector only.
    QString EndiciaPassphrase;
    bool UseCountyLookupFromZip = false;
    int RefreshInterval = 50;
    /// Further tries of a row whose verification failed with a transport "handle" error.
    int MaxRetries = 3;
    /// Where "InvalidAddress.log" goes; the user's data folder when empty.
    QString LogFolder;
    /// Today, for the schedule; the clock's date when unset.
    std::function<TDateTime()> Today;
    std::function<void(const QString &text, int position)> ShowProgress;
    /// Opens the error report (the window hands it to the desktop).
    std::function<void(const QString &path)> OpenReport;
    /// Called after each commit of the loop with the rows done; tests count commits here.
    std::function<void(int rows)> AfterCommit;

    QStringList ErrorLines;
    QStringList ErrorStringList;
    /// The path of the error report written by the last run (empty when none).
    QString LogFilePath;

private:
    struct Row;
    void setUpCorrector();
    void verifyRow(fb::Transaction &t, TDataSet &source, Row &row);
    bool updateDivisions(fb::Transaction &t, TDataSet &source, int member);
    void addOrInsert(fb::Transaction &t, int member, const QString &type, const QString &code,
                     const QString &sourceState);
    void deleteDistricts(fb::Transaction &t, TDataSet &source, int member);
    int auditTransaction(fb::Transaction &t, int member);
    void audit(fb::Transaction &t, int &transaction, int member, const QString &table,
               const QString &field, const QString &oldValue, const QString &newValue);
    QString nameAddressLine(TDataSet &source) const;
    void writeLog();
    void advanceSchedule();

    fb::Attachment &m_db;
    framework::IAddressCorrector &m_corrector;
    AutoVerifyDefinition m_def;
    VerifyTargetColumns m_cols;
    bool m_doAddress = false;
    bool m_doDivision = false;
    bool m_doCong = false;
    bool m_doLeg = false;
    bool m_doCounty = false;
};

} // namespace processes
