/*
 * Decides whether a batch process may run, by comparing its file and periods with the last two
 * runs kept in its PROCESS_INFORMATION row, and stores the exception and source datasets of those
 * runs. Execute locks or creates the row, reads it, applies the standard checks and the
 * user-defined tests, asks the user about warnings, then shifts the current values to the previous
 * ones and commits. The checks share FUserMessage and FWarningCount, which Execute resets at its
 * start. The dataset methods work on the same row or on files, depending on the storage mode, and
 * keep a current and a previous copy. Code, subcode, file name and periods have to be set before
 * these calls.
 */
#include "controls/core/zbvProcessCreationController.h"

#include "data/core/NoBDE.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace processguard_messages;

namespace {

const QString SDefaultDatabaseName = QStringLiteral("Tallyhall32q");
// This has to stay above the statements that append it: constants of one source file are
// initialised in the order they are written.
const QString SKeyWhere =
    QStringLiteral(" where PROCESS_CODE = :CODE and PROCESS_SUBCODE = :SUBCODE");
// A no-op update takes the row's write lock; under no-wait a second holder fails at once.
const QString SLockRow =
    QStringLiteral("update PROCESS_INFORMATION set PROCESS_CODE = PROCESS_CODE") + SKeyWhere;
// Two first runs of the same process find no row to lock, so both may get as far as this insert.
// isLockConflict therefore treats a unique violation like a lock.
const QString SInsertRow = QStringLiteral(
    "insert into PROCESS_INFORMATION (PROCESS_CODE, PROCESS_SUBCODE) values (:CODE, :SUBCODE)");
// Execute reads these columns by index 0 to 8, so a change to their order has to be made there
// too.
const QString SSelectRow =
    QStringLiteral(
        "select CURRENT_PROCESS_DATE, CURRENT_FILE_DATE, PREVIOUS_FILE_DATE, CURRENT_FILE_NAME, "
        "PREVIOUS_FILE_NAME, CURRENT_TRANSACTION_PERIOD, PREVIOUS_TRANSACTION_PERIOD, "
        "CURRENT_CHARGE_PERIOD, PREVIOUS_CHARGE_PERIOD from PROCESS_INFORMATION") +
    SKeyWhere;
// keyParams puts CODE and SUBCODE first in the parameter list while the statement uses them last,
// so the parameters have to be matched by name.
const QString SRecordRun =
    QStringLiteral("update PROCESS_INFORMATION set PREVIOUS_PROCESS_DATE = :PREV_PROCESS_DATE, "
                   "CURRENT_PROCESS_DATE = :PROCESS_DATE, PREVIOUS_FILE_DATE = :PREV_FILE_DATE, "
                   "CURRENT_FILE_DATE = :FILE_DATE, PREVIOUS_FILE_NAME = :PREV_FILE_NAME, "
                   "CURRENT_FILE_NAME = :FILE_NAME, PREVIOUS_TRANSACTION_PERIOD = :PREV_TRANS, "
                   "CURRENT_TRANSACTION_PERIOD = :TRANS, PREVIOUS_CHARGE_PERIOD = :PREV_CHARGE, "
                   "CURRENT_CHARGE_PERIOD = :CHARGE") +
    SKeyWhere;

// Column names of the dataset blobs, spelt as the dataset files are named.
const QString SCurrentException = QStringLiteral("Current_Exception_Dataset");
const QString SPreviousException = QStringLiteral("Previous_Exception_Dataset");
const QString SCurrentSource = QStringLiteral("Current_Source_Dataset");
const QString SPreviousSource = QStringLiteral("Previous_Source_Dataset");

// The row as it stood before this run. The checks compare against it, and the current values in it
// are later written back as the previous ones. Variants keep a database null apart from a real
// date.
struct Row
{
    Variant processDate, fileDate, prevFileDate, fileName, prevFileName, trans, prevTrans, charge,
        prevCharge;
};

TParams keyParams(const QString &code, const QString &subcode)
{
    TParams p;
    p.CreateParam(ftString, QStringLiteral("CODE"), ptInput).SetAsString(code);
    p.CreateParam(ftString, QStringLiteral("SUBCODE"), ptInput).SetAsString(subcode);
    return p;
}

// Null and the date value 0 are both stored as null, so an unset date does not later pass for a
// real one in the checks, which test for null.
void setDate(TParams &p, const QString &name, const Variant &value)
{
    TParam &param = p.CreateParam(ftDateTime, name, ptInput);
    if (value.isNull() || value.toDateTime().value() == 0.0)
        param.Clear();
    else
        param.SetAsDateTime(value.toDateTime());
}

void setText(TParams &p, const QString &name, const QString &value)
{
    TParam &param = p.CreateParam(ftString, name, ptInput);
    if (value.isEmpty())
        param.Clear();
    else
        param.SetAsString(value);
}

// Dates are compared by day; file times to the millisecond the file system gives.
double dayOf(const Variant &v)
{
    // The whole part of the value is the day and the fraction the time, so 45000.75 becomes 45000.
    return std::floor(v.toDateTime().value());
}

// The tolerance is half a millisecond expressed in days (86400000 milliseconds each). It absorbs
// rounding in the stored value while still telling neighbouring milliseconds apart.
bool sameMoment(const Variant &stored, TDateTime fileDate)
{
    return !stored.isNull() &&
           std::fabs(stored.toDateTime().value() - fileDate.value()) < 0.5 / 86400000.0;
}

// True means that the period is already covered. For period 45000 a stored 45000.5 or 45030 gives
// true, and 44970 or null gives false.
bool onOrAfter(const Variant &stored, TDateTime period)
{
    return !stored.isNull() && dayOf(stored) >= std::floor(period.value());
}

// Errors may arrive as either of two unrelated-looking types, so both are examined. Anything else
// counts as an ordinary failure, which Execute reports with its own text.
bool isLockConflict(const std::exception &e)
{
    if (const auto *dbx = dynamic_cast<const TDBXError *>(&e))
        return dbx->IsLockConflict() || dbx->IsUniqueViolation();
    if (const auto *engine = dynamic_cast<const EDBEngineError *>(&e))
        return engine->EngineError() && (engine->EngineError()->isLockConflict() ||
                                         engine->EngineError()->isUniqueViolation());
    return false;
}

// Platform exceptions carry their message as a QString; for others the bytes of what() are read in
// the local encoding.
QString messageOf(const std::exception &e)
{
    if (const auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// ---------------------------------------------------------------- creation test

TzbvProcessCreationTest::TzbvProcessCreationTest(QObject *AOwner)
    : TzbvCustomIndexedSheepComponent(AOwner)
{
}

// ---------------------------------------------------------------- controller

TzbvProcessCreationController::TzbvProcessCreationController(QObject *AOwner)
    : TzbvCustomIndexedComponentShepherd(AOwner)
{
}

TzbvProcessCreationController::~TzbvProcessCreationController() = default;

QString TzbvProcessCreationController::GetSheepName() const
{
    return QStringLiteral("Creation Test");
}

TComponentClass TzbvProcessCreationController::GetSheepClass() const
{
    return &TzbvProcessCreationTest::staticMetaObject;
}

// Each type sets the bit of its enum value: ttFileName (0) and ttTransPeriod (2) give 1 + 4 = 5.
int TzbvProcessCreationController::TestTypesToBits(const TzbvTestTypes &types)
{
    int bits = 0;
    for (TzbvTestType t : types)
        bits |= 1 << int(t);
    return bits;
}

TzbvTestTypes TzbvProcessCreationController::BitsToTestTypes(int bits)
{
    // The mask is 15 for the types 0 to 3, so 16 or a negative number is rejected. It is derived
    // from ttChargePeriod, which therefore has to remain the last type; a type added after it
    // would be refused here and missed by the loop below.
    constexpr int all = (1 << (int(ttChargePeriod) + 1)) - 1;
    if (bits & ~all)
        throw Exception(QStringLiteral("Invalid set of process test types: %1").arg(bits));
    TzbvTestTypes types;
    for (int t = ttFileName; t <= ttChargePeriod; ++t)
        if (bits & (1 << t))
            types.insert(TzbvTestType(t));
    return types;
}

// Returns the database that was set, or null. The fallback to the session's default connection is
// made in connection() and is not visible here.
TDatabase *TzbvProcessCreationController::Database() const
{
    return FDatabase.data();
}

void TzbvProcessCreationController::SetDatabase(TDatabase *v)
{
    // The old database is released from its notification first, so that this object is told about
    // the removal of the one it currently uses.
    if (FDatabase)
        FDatabase->RemoveFreeNotification(this);
    FDatabase = v;
    if (v)
        v->FreeNotification(this);
}

void TzbvProcessCreationController::Notification(TComponent *component, TOperation operation)
{
    TzbvCustomIndexedComponentShepherd::Notification(component, operation);
    // Forgets a database that is being removed. Later calls then fall back to the default
    // connection instead of using a dead object.
    if (operation == opRemove && component == FDatabase.data())
        FDatabase = nullptr;
}

// An empty folder stays empty, so no lone "/" turns the file names into paths at the root. Text
// such as " out " becomes "out/", and an existing slash or backslash at the end is kept.
void TzbvProcessCreationController::SetDatasetStorageFolder(const QString &v)
{
    QString folder = v.trimmed();
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    FDatasetStorageFolder = folder;
}

TDatabase *TzbvProcessCreationController::connection() const
{
    TDatabase *db = FDatabase ? FDatabase.data() : Session.FindDatabase(SDefaultDatabaseName);
    // This throw stands outside the try block below, so its message gets the table prefix once and
    // not twice.
    if (!db)
        throw Exception(SProblemWithTable +
                        QStringLiteral("no connection named %1").arg(SDefaultDatabaseName));
    try {
        if (!db->Connected())
            db->Open();
    } catch (const std::exception &e) {
        throw Exception(SProblemWithTable + messageOf(e));
    }
    return db;
}

void TzbvProcessCreationController::AddWarning(const QString &NewWarning)
{
    // The heading is written while the message is still empty, which puts it above the first
    // warning. An OnTest handler can call this through its controller argument; the count alone
    // then makes Execute ask the user, even if the test passes.
    if (FUserMessage.isEmpty())
        FUserMessage = SProblemHeader + QStringLiteral("\r\n\r\n");
    FUserMessage += QStringLiteral("- ") + NewWarning + QStringLiteral("\r\n");
    ++FWarningCount;
}

bool TzbvProcessCreationController::Execute()
{
    // Connecting happens before the try block, so a connection failure reaches the caller as an
    // exception and not as a message box.
    TDatabase *db = connection();
    FWarningCount = 0;
    FUserMessage.clear();
    bool result = true;
    bool recorded = false;
    try {
        // The scope lives inside the try block and is therefore destroyed before a handler below
        // runs, so the error dialogs there do not appear while this transaction is still open.
        TransactionScope transaction(*db);
        if (!FFileName.isEmpty()) {
            QFile file(FFileName);
            // Opening the file shows that it exists and can be read before its date is taken. A
            // failure here goes to the handler below and refuses the run.
            if (!file.open(QIODevice::ReadOnly))
                throw Exception(
                    QStringLiteral("Cannot open %1: %2").arg(FFileName, file.errorString()));
            FFileDate = TDateTime::fromDateTime(QFileInfo(file).lastModified());
        } else {
            // Clears the date left by an earlier Execute with a file, which would otherwise be
            // recorded for this run.
            FFileDate = TDateTime();
        }

        const TParams key = keyParams(FProcessCode, FProcessSubCode);
        // The row is locked from here to the commit: the checks below cannot go stale.
        bool existed = db->Execute(SLockRow, &key) > 0;
        // The new row gives the closing update something to write to. As existed stays false, the
        // standard checks are skipped, for there is no earlier run to compare with.
        if (!existed)
            db->Execute(SInsertRow, &key);

        Row row;
        {
            // The query hands back a raw pointer that unique_ptr takes over. The block closes the
            // result set before any dialog or update follows.
            TCustomSQLDataSet *raw = nullptr;
            db->Execute(SSelectRow, &key, &raw);
            std::unique_ptr<TCustomSQLDataSet> q(raw);
            if (!q || q->Eof())
                throw Exception(QStringLiteral("The process row cannot be read"));
            row.processDate = q->Fields()[0]->Value();
            row.fileDate = q->Fields()[1]->Value();
            row.prevFileDate = q->Fields()[2]->Value();
            row.fileName = q->Fields()[3]->Value();
            row.prevFileName = q->Fields()[4]->Value();
            row.trans = q->Fields()[5]->Value();
            row.prevTrans = q->Fields()[6]->Value();
            row.charge = q->Fields()[7]->Value();
            row.prevCharge = q->Fields()[8]->Value();
        }

        // Disabling the tests skips the standard and the user-defined ones, but the row is still
        // locked and the run still recorded.
        if (!FDisableAllTests) {
            // File names are recorded in upper case, so the comparison has to use upper case as
            // well.
            const QString upperName = FFileName.toUpper();
            // A type in FStandardTests refuses the run, a type in FStandardWarnings alone just
            // warns, and one in neither set is ignored. A type in both sets refuses.
            auto check = [&](TzbvTestType type, bool failed, const QString &warning) {
                const bool refuse = FStandardTests.count(type) > 0;
                if (!refuse && FStandardWarnings.count(type) == 0)
                    return;
                if (failed) {
                    AddWarning(warning);
                    if (refuse)
                        result = false;
                }
            };
            if (existed) {
                check(ttTransPeriod,
                      onOrAfter(row.trans, FTransactionPeriod) ||
                          onOrAfter(row.prevTrans, FTransactionPeriod),
                      STransPeriodDone);
                check(ttChargePeriod,
                      onOrAfter(row.charge, FChargePeriod) ||
                          onOrAfter(row.prevCharge, FChargePeriod),
                      SChargePeriodDone);
                // Name and time have to match within the same recorded run; the current name
                // together with the previous file's time does not count.
                check(
                    ttTimeStamp,
                    (row.fileName.toString() == upperName && sameMoment(row.fileDate, FFileDate)) ||
                        (row.prevFileName.toString() == upperName &&
                         sameMoment(row.prevFileDate, FFileDate)),
                    SSameTimeStamp);
                check(ttFileName,
                      row.fileName.toString() == upperName ||
                          row.prevFileName.toString() == upperName,
                      SSameFileName);
            }

            // The user-defined tests run even after a standard check has refused, so that the
            // message lists all the problems together.
            const TStringList &tests = Sheep();
            for (int i = 0; i < tests.Count(); ++i) {
                auto *test = qobject_cast<TzbvProcessCreationTest *>(
                    static_cast<QObject *>(tests.Objects(i)));
                if (!test || test->TestDisabled() || !test->OnTest)
                    continue;
                // A handler that leaves this flag alone passes its test.
                bool passes = true;
                test->OnTest(FUserMessage, passes, this);
                if (!passes) {
                    AddWarning(test->TestMessage());
                    // A failed test can turn the result to false but not back to true: CanContinue
                    // does not lift an earlier refusal.
                    if (result)
                        result = test->CanContinue();
                }
            }

            if (FWarningCount > 0) {
                // With AllowOverride a refusal becomes a question to the user. The question is
                // asked while the row is still locked, so the answer applies to the state that was
                // checked.
                if (FAllowOverride)
                    result = true;
                if (result) {
                    FUserMessage += QStringLiteral("\r\n") + SContinue;
                    result = Prompts().messageDlg(QStringLiteral("Warning"), FUserMessage,
                                                  mtWarning, mbYesNo, mbNo) == mrYes;
                }
                // This is reached after a refusal and also after any answer but Yes, so a user who
                // declines sees this second message too.
                if (!result) {
                    FUserMessage += QStringLiteral("\r\n") + SCannotPerform;
                    Prompts().messageDlg(QStringLiteral("Error"), FUserMessage, mtError,
                                         TMsgDlgButtons(mbOK), mbOK);
                }
            }
        }

        // The row remembers two runs. After files A, B and C it holds C as current and B as
        // previous, so the name A would pass the file name check again.
        if (result) {
            TParams p = keyParams(FProcessCode, FProcessSubCode);
            setDate(p, QStringLiteral("PREV_PROCESS_DATE"), row.processDate);
            setDate(p, QStringLiteral("PROCESS_DATE"),
                    Variant(TDateTime::fromDateTime(Environment().now())));
            setDate(p, QStringLiteral("PREV_FILE_DATE"), row.fileDate);
            setDate(p, QStringLiteral("FILE_DATE"), Variant(FFileDate));
            setText(p, QStringLiteral("PREV_FILE_NAME"), row.fileName.toString().toUpper());
            setText(p, QStringLiteral("FILE_NAME"), FFileName.toUpper());
            setDate(p, QStringLiteral("PREV_TRANS"), row.trans);
            setDate(p, QStringLiteral("TRANS"), Variant(FTransactionPeriod));
            setDate(p, QStringLiteral("PREV_CHARGE"), row.charge);
            setDate(p, QStringLiteral("CHARGE"), Variant(FChargePeriod));
            db->Execute(SRecordRun, &p);
            transaction.commit();
            // Set after the commit has returned, so that a failing commit cannot be taken for a
            // recorded run.
            recorded = true;
        }
    } catch (const EAbort &) {
        // An abort goes on to the caller without a message and before any commit. This handler has
        // to stand before the general one, which would show it as an error.
        throw;
    } catch (const std::exception &e) {
        // Fail closed: a run that could not be checked and recorded must not go ahead, or the
        // next run would not be guarded.
        result = false;
        // The assignment replaces the warnings collected so far, since the failure to check or
        // record is now the reason for the refusal.
        FUserMessage = isLockConflict(e) ? SInUse : SNotRecorded + messageOf(e);
        FUserMessage += QStringLiteral("\r\n") + SCannotPerform;
        Prompts().messageDlg(QStringLiteral("Error"), FUserMessage, mtError, TMsgDlgButtons(mbOK),
                             mbOK);
    }
    return result && recorded;
}

// Checks for existence without the locking update of Execute, so the answer may be outdated by the
// time the caller uses it.
bool TzbvProcessCreationController::GetProcessRecord(const QString &Code, const QString &Subcode)
{
    TDatabase *db = connection();
    const TParams key = keyParams(Code, Subcode);
    TCustomSQLDataSet *raw = nullptr;
    db->Execute(QStringLiteral("select PROCESS_CODE from PROCESS_INFORMATION") + SKeyWhere, &key,
                &raw);
    std::unique_ptr<TCustomSQLDataSet> q(raw);
    return q && !q->Eof();
}

// Looks for exactly this day, unlike the check in Execute, which also objects to later periods.
// With 45030 stored, a question about 45000 gives false here.
bool TzbvProcessCreationController::WasProcessCompleted(const QString &Code, const QString &Subcode,
                                                        TDateTime TransPeriodDate)
{
    TDatabase *db = connection();
    const TParams key = keyParams(Code, Subcode);
    TCustomSQLDataSet *raw = nullptr;
    db->Execute(QStringLiteral("select CURRENT_TRANSACTION_PERIOD, PREVIOUS_TRANSACTION_PERIOD "
                               "from PROCESS_INFORMATION") +
                    SKeyWhere,
                &key, &raw);
    std::unique_ptr<TCustomSQLDataSet> q(raw);
    if (!q || q->Eof())
        return false;
    const double day = std::floor(TransPeriodDate.value());
    for (int i = 0; i < 2; ++i) {
        const Variant v = q->Fields()[i]->Value();
        if (!v.isNull() && dayOf(v) == day)
            return true;
    }
    return false;
}

QString TzbvProcessCreationController::DatasetFileName(const QString &column) const
{
    // The code becomes part of a path: nothing may lead out of the storage folder.
    if (FProcessCode.isEmpty() || FProcessCode.contains(u'/') || FProcessCode.contains(u'\\') ||
        FProcessCode.contains(QStringLiteral("..")))
        throw Exception(SBadProcessCode + FProcessCode);
    // The code PAY and the folder "out/" give "out/PAY_Current_Source_Dataset.cds" for the current
    // source dataset.
    return FDatasetStorageFolder + FProcessCode + u'_' + column + QStringLiteral(".cds");
}

// The row exists after either return; the result tells whether it was there before. loadDataset
// uses false as a sign that there is nothing to read yet.
bool TzbvProcessCreationController::ensureRow(TDatabase &db)
{
    const TParams key = keyParams(FProcessCode, FProcessSubCode);
    if (GetProcessRecord(FProcessCode, FProcessSubCode))
        return true;
    db.Execute(SInsertRow, &key);
    return false;
}

bool TzbvProcessCreationController::loadDataset(const QString &column, TClientDataSet &aDataset)
{
    // In file mode every standard exception, a bad process code included, ends as false. In field
    // mode database errors reach the caller.
    if (FDatasetStorageMode == dsmFile) {
        try {
            const QString fileName = DatasetFileName(column);
            if (!QFileInfo::exists(fileName))
                return false;
            aDataset.LoadFromFile(fileName);
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }
    TDatabase *db = connection();
    if (!ensureRow(*db))
        return false;
    const TParams key = keyParams(FProcessCode, FProcessSubCode);
    TCustomSQLDataSet *raw = nullptr;
    // A column name cannot be a query parameter, so it is put into the statement text. The getters
    // below pass the constants defined above, never user input.
    db->Execute(QStringLiteral("select %1 from PROCESS_INFORMATION").arg(column.toUpper()) +
                    SKeyWhere,
                &key, &raw);
    std::unique_ptr<TCustomSQLDataSet> q(raw);
    if (!q || q->Eof())
        return false;
    QByteArray bytes = q->Fields()[0]->AsBytes();
    if (bytes.isEmpty())
        return false;
    // The buffer reads directly from bytes, which therefore has to outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    aDataset.LoadFromStream(buffer);
    return true;
}

void TzbvProcessCreationController::saveDataset(const QString &currentColumn,
                                                const QString &previousColumn,
                                                TClientDataSet *aDataset)
{
    // The connection is obtained in file mode too, and before any file is touched, so a connection
    // failure leaves both files as they were.
    TDatabase *db = connection();
    const QString setBoth =
        QStringLiteral("update PROCESS_INFORMATION set %1 = :PREVIOUS, %2 = :CURRENT")
            .arg(previousColumn.toUpper(), currentColumn.toUpper()) +
        SKeyWhere;
    if (FDatasetStorageMode == dsmFile) {
        const QString current = DatasetFileName(currentColumn);
        const QString previous = DatasetFileName(previousColumn);
        // QFile::rename does not overwrite an existing file, so the old previous file has to go
        // first. With a null aDataset no current file remains after the rename.
        if (QFile::exists(previous))
            QFile::remove(previous);
        if (QFile::exists(current))
            QFile::rename(current, previous);
        if (aDataset)
            aDataset->SaveToFile(current);
        try {
            ensureRow(*db);
            TParams p = keyParams(FProcessCode, FProcessSubCode);
            p.CreateParam(ftBlob, QStringLiteral("PREVIOUS"), ptInput).Clear();
            p.CreateParam(ftBlob, QStringLiteral("CURRENT"), ptInput).Clear();
            db->Execute(setBoth, &p);
        } catch (const std::exception &) {
            // The files hold the datasets; clearing the old blobs is housekeeping only.
        }
        return;
    }
    ensureRow(*db);
    // The old current blob is read before the update, which then writes both columns in one
    // statement. An empty blob is passed on as null.
    QByteArray oldCurrent;
    {
        const TParams key = keyParams(FProcessCode, FProcessSubCode);
        TCustomSQLDataSet *raw = nullptr;
        db->Execute(
            QStringLiteral("select %1 from PROCESS_INFORMATION").arg(currentColumn.toUpper()) +
                SKeyWhere,
            &key, &raw);
        std::unique_ptr<TCustomSQLDataSet> q(raw);
        if (q && !q->Eof())
            oldCurrent = q->Fields()[0]->AsBytes();
    }
    TParams p = keyParams(FProcessCode, FProcessSubCode);
    // The reference is finished with before the next CreateParam call, so it does not matter
    // whether adding a parameter moves the existing ones.
    TParam &previous = p.CreateParam(ftBlob, QStringLiteral("PREVIOUS"), ptInput);
    if (!oldCurrent.isEmpty())
        previous.SetAsBlob(oldCurrent);
    else
        previous.Clear();
    TParam &current = p.CreateParam(ftBlob, QStringLiteral("CURRENT"), ptInput);
    if (aDataset) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        aDataset->SaveToStream(buffer);
        current.SetAsBlob(bytes);
    } else {
        current.Clear();
    }
    db->Execute(setBoth, &p);
}

// False means that nothing was loaded, be it for a missing row, an empty column or, in file mode,
// an absent or unreadable file.
bool TzbvProcessCreationController::GetCurrentExceptionDataset(TClientDataSet &aDataset)
{
    return loadDataset(SCurrentException, aDataset);
}

bool TzbvProcessCreationController::GetPreviousExceptionDataset(TClientDataSet &aDataset)
{
    return loadDataset(SPreviousException, aDataset);
}

bool TzbvProcessCreationController::GetCurrentSourceDataset(TClientDataSet &aDataset)
{
    return loadDataset(SCurrentSource, aDataset);
}

bool TzbvProcessCreationController::GetPreviousSourceDataset(TClientDataSet &aDataset)
{
    return loadDataset(SPreviousSource, aDataset);
}

void TzbvProcessCreationController::SaveExceptionDataset(TClientDataSet *aDataset)
{
    saveDataset(SCurrentException, SPreviousException, aDataset);
}

void TzbvProcessCreationController::SaveSourceDataset(TClientDataSet *aDataset)
{
    // In field mode the call returns without an error and stores nothing, so a caller cannot tell
    // from it whether the dataset was kept.
    if (FDatasetStorageMode == dsmFile)
        saveDataset(SCurrentSource, SPreviousSource, aDataset);
}
