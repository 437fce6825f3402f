#pragma once

#include "controls/core/zbvIndexedSheep.h"
#include "platform/core/TDateTime.h"

#include <QPointer>
#include <functional>
#include <set>

class TDatabase;
class TClientDataSet;
class TzbvProcessCreationController;

enum TzbvTestType { ttFileName, ttTimeStamp, ttTransPeriod, ttChargePeriod };
using TzbvTestTypes = std::set<TzbvTestType>;
enum TzbvDatasetStorageMode { dsmField, dsmFile };

/// Texts shown by the process-run guard.
namespace processguard_messages {
inline const QString SProblemWithTable = QStringLiteral("Problem with Process Information Table: ");
inline const QString SProblemHeader =
    QStringLiteral("There is a problem with running this process:");
inline const QString STransPeriodDone = QStringLiteral(
    "This process has already been performed for this transaction period or for a later "
    "transaction period.");
inline const QString SChargePeriodDone = QStringLiteral(
    "This process has already been performed for this charge period or for a later charge period.");
inline const QString SSameTimeStamp =
    QStringLiteral("A file of this name with this exact date and time has already been processed.");
inline const QString SSameFileName =
    QStringLiteral("A file with this name has already been processed.");
inline const QString SContinue = QStringLiteral("Do you want to continue?");
inline const QString SCannotPerform = QStringLiteral("You cannot perform this process.");
inline const QString SInUse =
    QStringLiteral("This process is being run by another user at this moment.");
inline const QString SNotRecorded =
    QStringLiteral("The run of this process could not be recorded: ");
inline const QString SBadProcessCode =
    QStringLiteral("The process code cannot be used in a file name: ");
} // namespace processguard_messages

/// A user-defined check run by the controller before a process runs.
/// OnTest(CurrentMessage, PassesTest, Controller): clear PassesTest to report a failure.
using TzbvProcessTestEvent = std::function<void(QString &CurrentMessage, bool &PassesTest,
                                                TzbvProcessCreationController *Controller)>;

class TzbvProcessCreationTest : public TzbvCustomIndexedSheepComponent
{
    Q_OBJECT
    Q_PROPERTY(bool CanContinue READ CanContinue WRITE SetCanContinue)
    Q_PROPERTY(QString TestMessage READ TestMessage WRITE SetTestMessage)
    Q_PROPERTY(bool TestDisabled READ TestDisabled WRITE SetTestDisabled)

public:
    Q_INVOKABLE explicit TzbvProcessCreationTest(QObject *AOwner = nullptr);

    /// Whether the process may still run when this test fails.
    bool CanContinue() const { return FCanContinue; }
    void SetCanContinue(bool v) { FCanContinue = v; }
    const QString &TestMessage() const { return FTestMessage; }
    void SetTestMessage(const QString &v) { FTestMessage = v; }
    bool TestDisabled() const { return FTestDisabled; }
    void SetTestDisabled(bool v) { FTestDisabled = v; }

    TzbvProcessTestEvent OnTest;

private:
    bool FCanContinue = false;
    QString FTestMessage;
    bool FTestDisabled = false;
};

/// Guards a file- or period-driven batch process against a second run over the same input,
/// through its row in PROCESS_INFORMATION (one per ProcessCode and ProcessSubCode).
///
/// Execute checks and records in one transaction that holds the row locked from the first
/// check to the commit, so two workstations cannot both pass the checks; the second one meets
/// the lock and is refused. It fails closed: when the run cannot be recorded it does not run.
/// Questions and messages go through the prompt service.
class TzbvProcessCreationController : public TzbvCustomIndexedComponentShepherd
{
    Q_OBJECT
    Q_PROPERTY(QString ProcessCode READ ProcessCode WRITE SetProcessCode)
    Q_PROPERTY(QString ProcessSubCode READ ProcessSubCode WRITE SetProcessSubCode)
    Q_PROPERTY(bool AllowOverride READ AllowOverride WRITE SetAllowOverride)
    Q_PROPERTY(bool DisableAllTests READ DisableAllTests WRITE SetDisableAllTests)
    Q_PROPERTY(QString DatasetStorageFolder READ DatasetStorageFolder WRITE SetDatasetStorageFolder)
    // Set by name as bit sets: bit n stands for the test type of value n.
    Q_PROPERTY(int StandardTests READ standardTestsBits WRITE setStandardTestsBits)
    Q_PROPERTY(int StandardWarnings READ standardWarningsBits WRITE setStandardWarningsBits)

public:
    Q_INVOKABLE explicit TzbvProcessCreationController(QObject *AOwner = nullptr);
    ~TzbvProcessCreationController() override;

    QString GetSheepName() const override;
    TComponentClass GetSheepClass() const override;

    const QString &UserMessage() const { return FUserMessage; }
    const QString &ProcessCode() const { return FProcessCode; }
    void SetProcessCode(const QString &v) { FProcessCode = v; }
    const QString &ProcessSubCode() const { return FProcessSubCode; }
    void SetProcessSubCode(const QString &v) { FProcessSubCode = v; }
    const TzbvTestTypes &StandardTests() const { return FStandardTests; }
    void SetStandardTests(const TzbvTestTypes &v) { FStandardTests = v; }
    const TzbvTestTypes &StandardWarnings() const { return FStandardWarnings; }
    void SetStandardWarnings(const TzbvTestTypes &v) { FStandardWarnings = v; }
    /// A set of test types as a bit set (bit n for the type of value n), and back; bits that
    /// stand for no test type raise Exception.
    static int TestTypesToBits(const TzbvTestTypes &types);
    static TzbvTestTypes BitsToTestTypes(int bits);
    /// The connection of PROCESS_INFORMATION (not owned). When none is set, the connection that
    /// Session knows as "Tallyhall32q" is used.
    TDatabase *Database() const;
    void SetDatabase(TDatabase *v);
    TDateTime Timestamp() const { return FTimestamp; }
    void SetTimestamp(TDateTime v) { FTimestamp = v; }
    const QString &FileName() const { return FFileName; }
    void SetFileName(const QString &v) { FFileName = v; }
    TDateTime FileDate() const { return FFileDate; }
    TDateTime TransactionPeriod() const { return FTransactionPeriod; }
    void SetTransactionPeriod(TDateTime v) { FTransactionPeriod = v; }
    TDateTime ChargePeriod() const { return FChargePeriod; }
    void SetChargePeriod(TDateTime v) { FChargePeriod = v; }
    int WarningCount() const { return FWarningCount; }
    bool AllowOverride() const { return FAllowOverride; }
    void SetAllowOverride(bool v) { FAllowOverride = v; }
    bool DisableAllTests() const { return FDisableAllTests; }
    void SetDisableAllTests(bool v) { FDisableAllTests = v; }
    TzbvDatasetStorageMode DatasetStorageMode() const { return FDatasetStorageMode; }
    void SetDatasetStorageMode(TzbvDatasetStorageMode v) { FDatasetStorageMode = v; }
    const QString &DatasetStorageFolder() const { return FDatasetStorageFolder; }
    /// Trims the text and adds a trailing separator when it is missing.
    void SetDatasetStorageFolder(const QString &v);

    /// The guard run: true when the process may run (the run is then recorded). Raises only
    /// when no connection can be found ("Problem with Process Information Table: ...").
    bool Execute();
    void AddWarning(const QString &NewWarning);
    /// True when the row of that code and subcode exists.
    bool GetProcessRecord(const QString &Code, const QString &Subcode);
    /// True when the row exists and its current or previous transaction period is TransPeriodDate.
    bool WasProcessCompleted(const QString &Code, const QString &Subcode,
                             TDateTime TransPeriodDate);

    bool GetCurrentExceptionDataset(TClientDataSet &aDataset);
    bool GetPreviousExceptionDataset(TClientDataSet &aDataset);
    bool GetCurrentSourceDataset(TClientDataSet &aDataset);
    bool GetPreviousSourceDataset(TClientDataSet &aDataset);
    /// The current exception dataset becomes the previous one; aDataset (may be null) the current.
    void SaveExceptionDataset(TClientDataSet *aDataset);
    /// As SaveExceptionDataset, for the source datasets; in file mode only.
    void SaveSourceDataset(TClientDataSet *aDataset);

    /// The file that holds a column's dataset in file mode. Raises Exception when the process
    /// code could leave the storage folder.
    QString DatasetFileName(const QString &column) const;

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    int standardTestsBits() const { return TestTypesToBits(FStandardTests); }
    void setStandardTestsBits(int bits) { FStandardTests = BitsToTestTypes(bits); }
    int standardWarningsBits() const { return TestTypesToBits(FStandardWarnings); }
    void setStandardWarningsBits(int bits) { FStandardWarnings = BitsToTestTypes(bits); }

    TDatabase *connection() const;
    bool loadDataset(const QString &column, TClientDataSet &aDataset);
    void saveDataset(const QString &currentColumn, const QString &previousColumn,
                     TClientDataSet *aDataset);
    bool ensureRow(TDatabase &db);

    QString FUserMessage;
    QString FProcessCode;
    QString FProcessSubCode;
    TzbvTestTypes FStandardTests;
    QPointer<TDatabase> FDatabase;
    TDateTime FTimestamp;
    TzbvTestTypes FStandardWarnings;
    QString FFileName;
    TDateTime FFileDate;
    TDateTime FTransactionPeriod;
    TDateTime FChargePeriod;
    int FWarningCount = 0;
    bool FAllowOverride = false;
    bool FDisableAllTests = false;
    TzbvDatasetStorageMode FDatasetStorageMode = dsmField;
    QString FDatasetStorageFolder;
};
