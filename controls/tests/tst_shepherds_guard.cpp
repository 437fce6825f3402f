// The process-run guard on PROCESS_INFORMATION: first and repeated runs, kept values, datasets
// in the blob columns, failures that stop the run, and two workstations racing for one run.
// Built twice: on an embedded database (label db) and on the test server (label server).

#include "controls/core/zbvProcessCreationController.h"
#include "controls/core/zbvProcessException.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"

#include <QtTest>
#include <memory>

#ifdef TH_GUARD_ON_SERVER
constexpr auto kWhere = testsupport::TestDatabase::Where::OnServer;
#else
constexpr auto kWhere = testsupport::TestDatabase::Where::Embedded;
#endif

using namespace processguard_messages;

class TestShepherdsGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstRunRecordedSecondWarned();
    void refusedUnlessOverride_data();
    void refusedUnlessOverride();
    void creationTestsRunInIndexOrder();
    void recordingFailureStopsRun();
    void datasetsKeptInBlobs();
    void exceptionDatasetsKeptInFiles();
    void secondWorkstationMeetsLock();

private:
    std::unique_ptr<TzbvProcessCreationController> controller(const QString &code,
                                                              TDatabase *db = nullptr);
    QVariant column(const QString &code, const QString &name);

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_conn;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_promptScope;
    QTemporaryDir m_files;
};

void TestShepherdsGuard::initTestCase()
{
    m_db = std::make_unique<testsupport::TestDatabase>(kWhere);
    m_conn = std::make_unique<facadetest::Connected>(*m_db, QStringLiteral("Tallyhall32q"));
    // Fails the recording of any run whose subcode is BROKEN.
    facadetest::run(*m_db, QStringLiteral("create exception E_GUARD_TEST 'recording refused'"));
    facadetest::run(
        *m_db,
        QStringLiteral(
            "create trigger PI_GUARD_TEST for PROCESS_INFORMATION before update as begin "
            "if (new.PROCESS_SUBCODE = 'BROKEN' and new.CURRENT_PROCESS_DATE is distinct from "
            "old.CURRENT_PROCESS_DATE) then exception E_GUARD_TEST; end"));
    m_promptScope = std::make_unique<PromptServiceScope>(m_prompts);
}

void TestShepherdsGuard::init()
{
    m_prompts.clear();
}

void TestShepherdsGuard::cleanup()
{
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
}

std::unique_ptr<TzbvProcessCreationController> TestShepherdsGuard::controller(const QString &code,
                                                                              TDatabase *db)
{
    auto c = std::make_unique<TzbvProcessCreationController>();
    c->SetProcessCode(code);
    if (db)
        c->SetDatabase(db);
    return c;
}

QVariant TestShepherdsGuard::column(const QString &code, const QString &name)
{
    TParams p;
    p.CreateParam(ftString, QStringLiteral("C"), ptInput).SetAsString(code);
    TCustomSQLDataSet *raw = nullptr;
    m_conn->database->Execute(
        QStringLiteral("select %1 from PROCESS_INFORMATION where PROCESS_CODE = :C").arg(name), &p,
        &raw);
    std::unique_ptr<TCustomSQLDataSet> q(raw);
    if (!q || q->Eof())
        return QVariant(QStringLiteral("<no row>"));
    const Variant v = q->Fields()[0]->Value();
    if (v.isNull())
        return QVariant();
    return QVariant(v.toString());
}

void TestShepherdsGuard::firstRunRecordedSecondWarned()
{
    const TDateTime june = TDateTime::fromDate(QDate(2024, 6, 30));
    auto c = controller(QStringLiteral("DUES"));
    c->SetStandardWarnings({ttTransPeriod});
    c->SetTransactionPeriod(june);
    // First run: row made, no checks, recorded; the empty subcode stays empty.
    QVERIFY(c->Execute());
    QCOMPARE(c->WarningCount(), 0);
    QCOMPARE(column(QStringLiteral("DUES"), QStringLiteral("PROCESS_SUBCODE")).toString(),
             QString());
    QVERIFY(c->WasProcessCompleted(QStringLiteral("DUES"), QString(), june));

    // Same period again: warned, asked, goes ahead on Yes; the first values move to previous.
    m_prompts.expectMessage(mrYes, SContinue);
    QVERIFY(c->Execute());
    QCOMPARE(c->WarningCount(), 1);
    QVERIFY(c->UserMessage().startsWith(SProblemHeader + QStringLiteral("\r\n\r\n- ") +
                                        STransPeriodDone));
    QVERIFY(
        !column(QStringLiteral("DUES"), QStringLiteral("PREVIOUS_TRANSACTION_PERIOD")).isNull());
    QVERIFY(!column(QStringLiteral("DUES"), QStringLiteral("PREVIOUS_PROCESS_DATE")).isNull());

    // No on the question: not run, nothing recorded.
    const QVariant before = column(QStringLiteral("DUES"), QStringLiteral("CURRENT_PROCESS_DATE"));
    m_prompts.expectMessage(mrNo, SContinue);
    m_prompts.expectMessage(mrOk, SCannotPerform);
    QVERIFY(!c->Execute());
    QCOMPARE(column(QStringLiteral("DUES"), QStringLiteral("CURRENT_PROCESS_DATE")), before);
}

void TestShepherdsGuard::refusedUnlessOverride_data()
{
    QTest::addColumn<bool>("allowOverride");
    QTest::addColumn<int>("chargeMonth"); // of the second run; the first ran for May, then June
    QTest::newRow("same name refused") << false << 7;
    QTest::newRow("same name, override asks") << true << 7;
    QTest::newRow("earlier charge period refused") << false << 5;
}

void TestShepherdsGuard::refusedUnlessOverride()
{
    QFETCH(bool, allowOverride);
    QFETCH(int, chargeMonth);
    const QString code = QStringLiteral("IMP%1%2").arg(int(allowOverride)).arg(chargeMonth);
    const QString fileName = m_files.filePath(code + QStringLiteral(".txt"));
    {
        QFile f(fileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    auto c = controller(code);
    c->SetStandardTests({ttFileName, ttChargePeriod});
    c->SetFileName(fileName);
    c->SetChargePeriod(TDateTime::fromDate(QDate(2024, 5, 31)));
    QVERIFY(c->Execute());
    c->SetFileName(m_files.filePath(code + QStringLiteral("_other.txt")));
    QFile::copy(fileName, c->FileName());
    c->SetChargePeriod(TDateTime::fromDate(QDate(2024, 6, 30)));
    QVERIFY(c->Execute());
    QCOMPARE(column(code, QStringLiteral("PREVIOUS_FILE_NAME")).toString(), fileName.toUpper());

    // Third run: the first file again (in another case) or an earlier charge period.
    // An earlier charge period is tried with a new file, so only the period check can fail.
    // The same name in another case is the same file to the guard (a separate file here, on a
    // case-sensitive file system).
    const QString third =
        m_files.filePath(chargeMonth == 7 ? code.toLower() + QStringLiteral(".TXT")
                                          : code + QStringLiteral("_third.txt"));
    QVERIFY(QFile::copy(fileName, third));
    c->SetFileName(third);
    c->SetChargePeriod(TDateTime::fromDate(QDate(2024, chargeMonth, 31)));
    c->SetAllowOverride(allowOverride);
    if (allowOverride) {
        m_prompts.expectMessage(mrYes, SContinue);
        QVERIFY(c->Execute());
    } else {
        m_prompts.expectMessage(mrOk, SCannotPerform);
        QVERIFY(!c->Execute());
        QVERIFY(c->UserMessage().contains(chargeMonth == 7 ? SSameFileName : SChargePeriodDone));
    }
}

void TestShepherdsGuard::creationTestsRunInIndexOrder()
{
    TComponent form;
    TzbvProcessCreationController c(&form);
    c.SetProcessCode(QStringLiteral("ORDER"));
    QStringList ran;
    for (int index : {10, 2}) {
        auto *t = qobject_cast<TzbvProcessCreationTest *>(
            c.CreateaSheep(c.GetSheepClass(), &form, QStringLiteral("T%1").arg(index)));
        t->SetIndex(index);
        t->SetTestMessage(QStringLiteral("failed %1").arg(index));
        t->SetCanContinue(index == 2);
        t->OnTest = [&ran, index](QString &, bool &passes, TzbvProcessCreationController *) {
            ran << QString::number(index);
            passes = false;
        };
    }
    m_prompts.expectMessage(mrOk, SCannotPerform);
    QVERIFY(!c.Execute());
    QCOMPARE(ran, (QStringList{"2", "10"}));
    QCOMPARE(c.WarningCount(), 2);
    QCOMPARE(column(QStringLiteral("ORDER"), QStringLiteral("PROCESS_CODE")).toString(),
             QStringLiteral("<no row>"));
}

void TestShepherdsGuard::recordingFailureStopsRun()
{
    auto c = controller(QStringLiteral("BRK"));
    c->SetProcessSubCode(QStringLiteral("BROKEN"));
    m_prompts.expectMessage(mrOk, SNotRecorded);
    QVERIFY(!c->Execute());
    QVERIFY(c->UserMessage().endsWith(SCannotPerform));

    // A file that cannot be read stops the run too.
    auto d = controller(QStringLiteral("NOFILE"));
    d->SetFileName(m_files.filePath(QStringLiteral("missing.txt")));
    m_prompts.expectMessage(mrOk, SCannotPerform);
    QVERIFY(!d->Execute());

    // No connection at all raises.
    TzbvProcessCreationController lost;
    TDatabase other;
    other.SetDatabaseName(QStringLiteral("Elsewhere"));
    lost.SetDatabase(&other);
    QVERIFY_THROWS_EXCEPTION(Exception, lost.Execute());
}

void TestShepherdsGuard::datasetsKeptInBlobs()
{
    auto c = controller(QStringLiteral("BLOBS"));
    TClientDataSet loaded;
    QVERIFY(!c->GetCurrentExceptionDataset(loaded)); // row made, nothing stored yet

    auto make = [](const QString &text) {
        auto ds = std::make_unique<TClientDataSet>();
        ds->FieldDefs().Add(QStringLiteral("TEXT"), ftString, 40, false);
        ds->CreateDataSet();
        ds->Append();
        ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(text);
        ds->Post();
        return ds;
    };
    c->SaveExceptionDataset(make(QStringLiteral("first")).get());
    c->SaveExceptionDataset(make(QStringLiteral("second")).get());
    TClientDataSet current, previous;
    QVERIFY(c->GetCurrentExceptionDataset(current));
    QVERIFY(c->GetPreviousExceptionDataset(previous));
    QCOMPARE(current.FieldByName(QStringLiteral("TEXT"))->AsString(), QStringLiteral("second"));
    QCOMPARE(previous.FieldByName(QStringLiteral("TEXT"))->AsString(), QStringLiteral("first"));

    // Source datasets are kept in file mode only; the file name cannot leave the folder.
    c->SaveSourceDataset(make(QStringLiteral("ignored")).get());
    TClientDataSet none;
    QVERIFY(!c->GetCurrentSourceDataset(none));
    c->SetDatasetStorageMode(dsmFile);
    c->SetDatasetStorageFolder(QStringLiteral("  ") + m_files.path() + QStringLiteral("  "));
    c->SaveSourceDataset(make(QStringLiteral("source")).get());
    QVERIFY(QFile::exists(m_files.filePath(QStringLiteral("BLOBS_Current_Source_Dataset.cds"))));
    TClientDataSet source;
    QVERIFY(c->GetCurrentSourceDataset(source));
    QCOMPARE(source.FieldByName(QStringLiteral("TEXT"))->AsString(), QStringLiteral("source"));
    c->SetProcessCode(QStringLiteral("../x"));
    QVERIFY_THROWS_EXCEPTION(Exception,
                             c->DatasetFileName(QStringLiteral("Current_Source_Dataset")));
}

void TestShepherdsGuard::exceptionDatasetsKeptInFiles()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    auto c = controller(QStringLiteral("EXCFILE"));
    c->SetDatasetStorageMode(dsmFile);
    c->SetDatasetStorageFolder(folder.path());
    TClientDataSet none;
    QVERIFY(!c->GetCurrentExceptionDataset(none)); // no file yet

    // The exceptions of two runs, as the exception controller records them.
    auto runExceptions = [](int code, const QString &details) {
        auto exceptions = std::make_unique<TzbvProcessExceptionController>();
        TzbvProcessException e;
        e.SetShepherd(exceptions.get());
        e.SetExceptionCode(code);
        e.SetUserMessage(QStringLiteral("Bad record"));
        e.Execute(details);
        return exceptions;
    };
    auto first = runExceptions(11, QStringLiteral("first run"));
    auto second = runExceptions(12, QStringLiteral("second run"));
    c->SaveExceptionDataset(first->ExceptionDataset());
    c->SaveExceptionDataset(second->ExceptionDataset());
    QVERIFY(
        QFile::exists(folder.filePath(QStringLiteral("EXCFILE_Current_Exception_Dataset.cds"))));
    QVERIFY(
        QFile::exists(folder.filePath(QStringLiteral("EXCFILE_Previous_Exception_Dataset.cds"))));

    TClientDataSet current, previous;
    QVERIFY(c->GetCurrentExceptionDataset(current));
    QVERIFY(c->GetPreviousExceptionDataset(previous));
    QCOMPARE(current.RecordCount(), 1);
    QCOMPARE(current.FieldByName(QStringLiteral("EXCEPTION_CODE"))->AsInteger(), 12);
    QCOMPARE(current.FieldByName(QStringLiteral("EXCEPTION_DETAILS"))->AsString(),
             QStringLiteral("second run"));
    QCOMPARE(current.FieldByName(QStringLiteral("EXCEPTION_DESCRIPTION"))->AsString(),
             QStringLiteral("Bad record"));
    QCOMPARE(previous.FieldByName(QStringLiteral("EXCEPTION_CODE"))->AsInteger(), 11);

    // Nothing is kept in the row's blobs in file mode.
    QCOMPARE(column(QStringLiteral("EXCFILE"), QStringLiteral("CURRENT_EXCEPTION_DATASET")),
             QVariant());

    // A damaged file reads as no dataset rather than an error.
    {
        QFile f(folder.filePath(QStringLiteral("EXCFILE_Current_Exception_Dataset.cds")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a dataset");
    }
    TClientDataSet damaged;
    QVERIFY(!c->GetCurrentExceptionDataset(damaged));
}

void TestShepherdsGuard::secondWorkstationMeetsLock()
{
    // Workstation 2: its own attachment to the same database.
    facadetest::Connected second(*m_db, QStringLiteral("SecondStation"));
    auto first = controller(QStringLiteral("RACE"), m_conn->database.get());
    auto other = controller(QStringLiteral("RACE"), second.database.get());

    // While the first station is between its checks and its commit, the second one tries: on
    // the very first run (the row is not committed yet) and on a later one (the row is locked).
    QList<bool> otherRan;
    TzbvProcessCreationTest probe(first.get());
    probe.SetShepherd(first.get());
    probe.OnTest = [&](QString &, bool &, TzbvProcessCreationController *) {
        otherRan << other->Execute();
    };
    m_prompts.expectMessage(mrOk, SInUse);
    m_prompts.expectMessage(mrOk, SInUse);
    QVERIFY(first->Execute());
    QVERIFY(first->Execute());
    QCOMPARE(otherRan, (QList<bool>{false, false}));
    QVERIFY(other->UserMessage().startsWith(SInUse));
    QVERIFY(!column(QStringLiteral("RACE"), QStringLiteral("PREVIOUS_PROCESS_DATE")).isNull());

    // Once the first has committed, the second may run.
    QVERIFY(other->Execute());
}

QTEST_GUILESS_MAIN(TestShepherdsGuard)
#include "tst_shepherds_guard.moc"
