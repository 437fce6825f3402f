// Address verification runs on a real database against a scripted corrector: refusal without
// options, error lines by result, bounded retries of a transport "handle" failure, commits every
// 50 rows, districts kept in step (and audited when dropped), the owner-only error report, and
// no pass phrase in any log.

#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "processes/core/AutoVerify.h"
#include "testsupport/TestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>
#include <map>

using framework::ESOAPHTTPException;
using framework::IAddressCorrector;
using processes::AutoVerifyDefinition;
using processes::AutoVerifyRun;
using testsupport::TestDatabase;
namespace vmsg = autoverify_messages;

namespace {

// It sits at namespace scope because a Qt message handler is a plain function and can't carry
// state of its own. init() does not empty it, so a test that searches it must clear it first, as
// resultsAndErrorLines does.
QStringList g_verifyLogged;

// Stores the text alone and forwards nothing to the handler it replaced, so Qt messages stay out
// of the normal output while it is installed.
void captureVerifyMessages(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_verifyLogged << text;
}

/// A corrector that answers from a script: a result code per ZIP, transport failures before an
/// answer, districts per ZIP, and a corrected ZIP+4 for verified rows.
class TScriptedBatchCorrector : public IAddressCorrector
{
public:
    bool Active() const override { return m_active; }
    // With AllowActive off, a request to switch on leaves the corrector inactive. SetActive(false)
    // takes effect either way.
    void SetActive(bool Value) override { m_active = Value && AllowActive; }
    framework::TVerifyOptions ProcessOptions() const override { return {}; }
    framework::TDistrictOptions DistrictOptions() const override { return {}; }
    framework::TEndiciaStatus EndiciaStatus() const override { return framework::esOK; }
    bool DeleteDivisionIfNoMatch() const override { return true; }
    int Status() const override { return 0; }
    // Code 0 gets a fixed text and other codes are spelled out, so 21 gives "code 21". The error
    // lines expected in resultsAndErrorLines contain exactly these texts.
    QString GetReturnDescription(int Code) const override
    {
        return Code == 0 ? QStringLiteral("Bad Request / Invalid Address")
                         : QStringLiteral("code %1").arg(Code);
    }
    bool GetUseGoogleAPI() const override { return false; }
    void SetUseGoogleAPI(bool) override {}
    void SetUseCountyLookupFromZip(bool) override {}
    void SetDatabaseName(const QString &) override {}
    void SetEndiciaPassphrase(const QString &p) override { Passphrase = p; }
    bool DatasetAddressIsChanged(TDataSet *) override { return true; }
    framework::TAddressVerifyResult VerifyDatasetAddress(TDataSet *DataSet) override
    {
        // Counted before the scripted failure is thrown, so failed attempts are included: three
        // failures and one answer make Calls 4.
        ++Calls;
        // A countdown of failures that come before the first answer. The throw happens before the
        // row is touched, so a failed attempt leaves no plus-four behind.
        if (FailuresLeft > 0) {
            --FailuresLeft;
            throw ESOAPHTTPException(QStringLiteral("The handle is invalid (timeout)"));
        }
        const QString zip = DataSet->FieldByName(QStringLiteral("ZIP"))->AsString();
        // A ZIP with no scripted result counts as 31, so tests that only need verified rows can
        // leave Results empty. The count() check matters: Results[zip] alone would insert 0 for an
        // unknown ZIP, which is the code for an invalid address.
        const int code = Results.count(zip) ? Results[zip] : 31;
        // Only 31 and 32 fill in the field; a row with another code keeps the plus-four it had.
        // The value is set in the dataset and not posted here, so storing it is up to the run.
        if (code == 31 || code == 32)
            DataSet->FieldByName(QStringLiteral("PLUS_4"))->SetAsString(QStringLiteral("0001"));
        return {code, GetReturnDescription(code)};
    }
    QString GetDistrictFromDatasetZip(const QString &OfficeCode, const QString &Zip) override
    {
        // The key is the office code directly followed by the ZIP, such as "C62701". An unscripted
        // pair yields an empty string.
        return Districts[OfficeCode + Zip];
    }
    QString GetCounty() override { return QString(); }

    bool AllowActive = true;
    int FailuresLeft = 0;
    int Calls = 0;
    QString Passphrase;
    std::map<QString, int> Results;
    std::map<QString, QString> Districts;

private:
    bool m_active = false;
};

} // namespace

class ProcessesVerifyDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void postRules();
    void neitherOptionRefused();
    void resultsAndErrorLines();
    void handleFailuresRetriedThreeTimes_data();
    void handleFailuresRetriedThreeTimes();
    void commitsEveryFiftyRows();
    void districtsKeptInStep();
    void missingPlusFourDropsDistrictsWithAudit();

private:
    void addMember(int id, const QString &zip, const QString &plus4 = QString());
    AutoVerifyDefinition definition(bool address, bool district, const QString &where);
    QString text(const QString &sql, const std::vector<fb::Value> &params = {});

    // Declared before m_a because members are destroyed in reverse order: the attachment goes
    // first, then the database it is attached to.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_a;
    // Holds the log folders of the runs and is removed with its contents when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    ScriptedPromptService m_prompts;
    QtMessageHandler m_previousHandler = nullptr;
};

// Runs once before the first test. The handler that was in place is kept so that cleanupTestCase
// can put it back.
void ProcessesVerifyDbTest::initTestCase()
{
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
    m_previousHandler = qInstallMessageHandler(captureVerifyMessages);
    fb::Transaction t(m_a);
    // init() does not delete from this table, so division 13 is there for each test.
    m_a.execute(t, QStringLiteral("INSERT INTO POLITICAL_DIVISION (COUNTRY_CODE, STATE_CODE, "
                                  "DIVISION_TYPE_CODE, DIVISION_CODE) VALUES ('USA', 'IL', 'C', "
                                  "'13')"));
    t.commit();
}

void ProcessesVerifyDbTest::cleanupTestCase()
{
    // Messages after this point go to the earlier handler again and no longer into g_verifyLogged.
    qInstallMessageHandler(m_previousHandler);
}

// QtTest calls this before each test function and before each data row, so both retry rows start
// with no members, no audit rows and an empty prompt script.
void ProcessesVerifyDbTest::init()
{
    m_prompts.clear();
    fb::Transaction t(m_a);
    // Rows that refer to others go first: AUTO_AUDIT carries a TRANSACTION_TABLE_ID, and
    // MEMBER_DIVISION and MEMBER_TRANSACTION carry a MEMBER_TABLE_ID. MEMBER itself is therefore
    // emptied last.
    m_a.execute(t, QStringLiteral("DELETE FROM MEMBER_DIVISION"));
    m_a.execute(t, QStringLiteral("DELETE FROM AUTO_AUDIT"));
    m_a.execute(t, QStringLiteral("DELETE FROM MEMBER_TRANSACTION"));
    m_a.execute(t, QStringLiteral("DELETE FROM MEMBER"));
    t.commit();
}

// Adds one member in a transaction that is committed at once, so the run can read it. Apart from
// the id, the last name built from it, the ZIP and the plus-four, the rows are identical; an empty
// plus4 is bound as a default fb::Value and not as an empty string.
void ProcessesVerifyDbTest::addMember(int id, const QString &zip, const QString &plus4)
{
    fb::Transaction t(m_a);
    m_a.execute(t,
                QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, "
                               "ADDRESS_1, CITY, STATE, ZIP, PLUS_4) VALUES (?, ?, 'Pat', "
                               "'1 Main St', 'Springfield', 'IL', ?, ?)"),
                {id, QStringLiteral("Member%1").arg(id), zip,
                 plus4.isEmpty() ? fb::Value() : fb::Value(plus4)});
    t.commit();
}

// Builds a member definition in which each flag switches on a verification together with one
// option: address brings ZipOption, district brings CongOption. The where text is pasted in as it
// stands, so it must be a whole WHERE clause or empty.
AutoVerifyDefinition ProcessesVerifyDbTest::definition(bool address, bool district,
                                                       const QString &where)
{
    AutoVerifyDefinition d;
    d.Code = QStringLiteral("V");
    d.TargetType = QStringLiteral("M");
    d.VerifyAddress = address;
    d.ZipOption = address;
    d.VerifyDistrict = district;
    d.CongOption = district;
    // The fixed order makes the order of rows, and with it the order of the error lines,
    // predictable: Member3 is reported before Member4.
    d.SelectQuery = QStringLiteral("SELECT MEMBER_TABLE_ID, FIRST_NAME, LAST_NAME, ADDRESS_1, "
                                   "CITY, STATE, ZIP, PLUS_4 FROM MEMBER ") +
                    where + QStringLiteral(" ORDER BY MEMBER_TABLE_ID");
    return d;
}

// Reads one value as a string, which is why counts are compared with texts such as "2". Each call
// starts a new transaction, so it sees what the run has committed by then.
QString ProcessesVerifyDbTest::text(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    return m_a.queryValue(t, sql, params).toString();
}

// For target type C the name, ZIP and district options are all cleared, even though VerifyDistrict
// is on. Type E is then tried on the same object with two options set again: FipsOption stays and
// CongOption is cleared.
void ProcessesVerifyDbTest::postRules()
{
    AutoVerifyDefinition d;
    d.TargetType = QStringLiteral("C");
    d.NameOption = d.ZipOption = true;
    d.VerifyDistrict = true;
    d.CongOption = d.StateLegOption = d.FipsOption = true;
    processes::ApplyAutoVerifyPostRules(d);
    QVERIFY(!d.NameOption && !d.ZipOption);
    QVERIFY(!d.CongOption && !d.StateLegOption && !d.FipsOption);
    d.TargetType = QStringLiteral("E");
    d.FipsOption = d.CongOption = true;
    processes::ApplyAutoVerifyPostRules(d);
    QVERIFY(d.FipsOption && !d.CongOption);
}

void ProcessesVerifyDbTest::neitherOptionRefused()
{
    TScriptedBatchCorrector corrector;
    AutoVerifyDefinition d = definition(false, false, QStringLiteral("WHERE 1 = 0"));
    // Replaces the query from definition() with one that cannot be executed. If the run opened it
    // before checking its options, another error than SNothingToDo would come up.
    d.SelectQuery = QStringLiteral("SELECT broken");
    AutoVerifyRun run(m_a, corrector, d);
    try {
        run.Run();
        QFAIL("the run should refuse");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), vmsg::SNothingToDo);
    }
    QCOMPARE(m_prompts.prompts().size(), 0); // refused before the query ran or anything asked
}

// Four rows cover two verified codes, 31 and 32, and two failing ones, 0 and 21. From this follow
// the numbers below: four rows to confirm, two error lines, two audited plus-four values.
void ProcessesVerifyDbTest::resultsAndErrorLines()
{
    addMember(1, QStringLiteral("62701"));
    addMember(2, QStringLiteral("62702"));
    addMember(3, QStringLiteral("00000"));
    addMember(4, QStringLiteral("62704"));
    TScriptedBatchCorrector corrector;
    corrector.Results = {{QStringLiteral("62701"), 31},
                         {QStringLiteral("62702"), 32},
                         {QStringLiteral("00000"), 0},
                         {QStringLiteral("62704"), 21}};
    AutoVerifyRun run(m_a, corrector, definition(true, false, QString()));
    run.LogFolder = m_dir.filePath(QStringLiteral("logs"));
    run.EndiciaPassphrase = QStringLiteral("s3cret-phrase");
    bool opened = false;
    // Takes the place of opening the report, so the test only notes that it was asked for after
    // the mrYes answer.
    run.OpenReport = [&](const QString &) { opened = true; };
    // Drops messages left by earlier tests, so the pass phrase search below covers this run.
    g_verifyLogged.clear();
    // The script holds the whole conversation: confirm the count, offer the report for two errors,
    // announce completion. A further question would show up in unexpectedCount().
    m_prompts.expectMessage(mrOk, vmsg::ConfirmCount(4));
    m_prompts.expectMessage(mrYes, vmsg::ShowReport(2));
    m_prompts.expectMessage(mrOk, vmsg::SComplete);
    QVERIFY(run.Run());
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QVERIFY(opened);
    QCOMPARE(corrector.Passphrase, QStringLiteral("s3cret-phrase"));
    QCOMPARE(run.ErrorLines,
             QStringList({QStringLiteral("Error encountered Bad Request / Invalid Address for "
                                         "Name: Member3 Pat Address: 1 Main St,Springfield,IL,"
                                         "00000,"),
                          QStringLiteral("Error encountered code 21 for Name: Member4 Pat "
                                         "Address: 1 Main St,Springfield,IL,62704,")}));
    // Verified rows get the corrected plus-four written back, with an audit row.
    QCOMPARE(text(QStringLiteral("SELECT PLUS_4 FROM MEMBER WHERE MEMBER_TABLE_ID = 2")),
             QStringLiteral("0001"));
    QVERIFY(text(QStringLiteral("SELECT PLUS_4 FROM MEMBER WHERE MEMBER_TABLE_ID = 3")).isEmpty());
    // One audit row each for members 1 and 2, whose plus-four went from nothing to 0001. Members 3
    // and 4 failed and add none.
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT WHERE FIELD_NAME = 'PLUS_4'")),
             QStringLiteral("2"));

    QFile log(run.LogFilePath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray content = log.readAll();
    // Compares the whole file and not just parts of it: the error lines, one per line, with a
    // single newline at the end. Anything else written to it fails here.
    QCOMPARE(content, (run.ErrorLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // Masks out the group and other bits for reading and writing and expects none of them to be
    // set; the owner's bits are not part of the check.
    QCOMPARE(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                  QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QVERIFY(!content.contains("s3cret"));
    QVERIFY(!g_verifyLogged.join(QLatin1Char('\n')).contains(QLatin1String("s3cret")));
    // The run must leave the corrector switched off when it ends.
    QVERIFY(!corrector.Active());
}

void ProcessesVerifyDbTest::handleFailuresRetriedThreeTimes_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("errorLines");
    // Three failures use up calls 1 to 3 and the fourth gets an answer, so no error line is left.
    // With ten failures the run also stops after call 4, the first try plus three retries, and the
    // row becomes one error line.
    QTest::newRow("recovers on the third retry") << 3 << 4 << 0;
    QTest::newRow("gives up after three retries") << 10 << 4 << 1;
}

void ProcessesVerifyDbTest::handleFailuresRetriedThreeTimes()
{
    QFETCH(int, failures);
    QFETCH(int, calls);
    QFETCH(int, errorLines);
    addMember(1, QStringLiteral("62701"));
    TScriptedBatchCorrector corrector;
    corrector.FailuresLeft = failures;
    AutoVerifyRun run(m_a, corrector, definition(true, false, QString()));
    run.LogFolder = m_dir.filePath(QStringLiteral("retry"));
    // No text is given for the confirmation here; resultsAndErrorLines checks its wording.
    m_prompts.expectMessage(mrOk);
    // The report is offered only when there are error lines, so the answer is queued for the
    // second data row alone.
    if (errorLines)
        m_prompts.expectMessage(mrNo, vmsg::ShowReport(1));
    m_prompts.expectMessage(mrOk, vmsg::SComplete);
    QVERIFY(run.Run());
    QCOMPARE(corrector.Calls, calls);
    QCOMPARE(int(run.ErrorLines.size()), errorLines);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

void ProcessesVerifyDbTest::commitsEveryFiftyRows()
{
    fb::Transaction t(m_a);
    // 101 rows make two full batches and a last one of a single row, which shows that the
    // remainder is committed too. The ZIP has no scripted result, so each row is verified and gets
    // 0001.
    for (int i = 1; i <= 101; ++i)
        m_a.execute(t,
                    QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, ZIP, STATE) "
                                   "VALUES (?, 'M', '62701', 'IL')"),
                    {i});
    t.commit();
    TScriptedBatchCorrector corrector;
    AutoVerifyRun run(m_a, corrector, definition(true, false, QString()));
    QList<int> commits;
    QList<QString> seenByOthers;
    // A second attachment sees only committed rows. Counting through it proves that the work was
    // committed by the time the callback ran; m_a could not show that.
    fb::Attachment other = m_db->attach();
    // The argument is the running total and not the size of the batch, hence 50, 100, 101. Each
    // call opens a new transaction, so its count includes the commit just made.
    run.AfterCommit = [&](int rows) {
        commits << rows;
        fb::Transaction o(other);
        seenByOthers << other
                            .queryValue(o, QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE "
                                                          "PLUS_4 = '0001'"))
                            .toString();
    };
    m_prompts.expectMessage(mrOk, vmsg::ConfirmCount(101));
    m_prompts.expectMessage(mrOk, vmsg::SComplete);
    QVERIFY(run.Run());
    QCOMPARE(commits, QList<int>({50, 100, 101}));
    QCOMPARE(seenByOthers, QList<QString>({"50", "100", "101"}));
}

// Members 1 and 2 start without a district and get 13. Member 3 starts with 99, which must be
// replaced by 18.
void ProcessesVerifyDbTest::districtsKeptInStep()
{
    addMember(1, QStringLiteral("62701"), QStringLiteral("1111"));
    addMember(2, QStringLiteral("62701"), QStringLiteral("1111"));
    addMember(3, QStringLiteral("62703"), QStringLiteral("3333"));
    {
        // The inner block ends this transaction before the run starts on the same attachment.
        fb::Transaction t(m_a);
        m_a.execute(t, QStringLiteral("INSERT INTO MEMBER_DIVISION VALUES (3, 'USA', 'IL', 'C', "
                                      "'99')"));
        t.commit();
    }
    TScriptedBatchCorrector corrector;
    corrector.Districts = {{QStringLiteral("C62701"), QStringLiteral("13")},
                           {QStringLiteral("C62703"), QStringLiteral("18")}};
    AutoVerifyRun run(m_a, corrector, definition(false, true, QString()));
    m_prompts.expectMessage(mrOk);
    m_prompts.expectMessage(mrOk, vmsg::SComplete);
    QVERIFY(run.Run());
    const QString sql = QStringLiteral("SELECT DIVISION_CODE FROM MEMBER_DIVISION WHERE "
                                       "MEMBER_TABLE_ID = ? AND DIVISION_TYPE_CODE = 'C' AND "
                                       "STATE_CODE = 'IL' AND COUNTRY_CODE = 'USA'");
    QCOMPARE(text(sql, {1}), QStringLiteral("13")); // two members sharing a ZIP+4
    QCOMPARE(text(sql, {2}), QStringLiteral("13"));
    QCOMPARE(text(sql, {3}), QStringLiteral("18"));
    QVERIFY(run.ErrorLines.isEmpty());
}

// A member without a plus-four loses the district on file and gets no new one, even though the
// corrector has an answer for the ZIP.
void ProcessesVerifyDbTest::missingPlusFourDropsDistrictsWithAudit()
{
    addMember(1, QStringLiteral("62701"));
    {
        fb::Transaction t(m_a);
        m_a.execute(t, QStringLiteral("INSERT INTO MEMBER_DIVISION VALUES (1, 'USA', 'IL', 'C', "
                                      "'13')"));
        t.commit();
    }
    TScriptedBatchCorrector corrector;
    // The answer 77 is there to be ignored. Had the run looked it up by ZIP alone, a row would
    // remain and the count below would not be 0.
    corrector.Districts = {{QStringLiteral("C62701"), QStringLiteral("77")}};
    AutoVerifyRun run(m_a, corrector, definition(false, true, QString()));
    m_prompts.expectMessage(mrOk);
    m_prompts.expectMessage(mrOk, vmsg::SComplete);
    QVERIFY(run.Run());
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM MEMBER_DIVISION")), QStringLiteral("0"));
    // The join checks that the audit row hangs on a transaction of member 1 under the
    // verification's user code, and that the dropped 13 was kept as the old value.
    QCOMPARE(text(QStringLiteral("SELECT A.OLD_VALUE FROM AUTO_AUDIT A JOIN MEMBER_TRANSACTION T "
                                 "ON T.TRANSACTION_TABLE_ID = A.TRANSACTION_TABLE_ID WHERE "
                                 "A.TABLE_NAME = 'MEMBER_DIVISION' AND T.MEMBER_TABLE_ID = 1 AND "
                                 "T.USER_CODE = 'Address Verification'")),
             QStringLiteral("13"));
}

// Supplies a main() without a GUI application, so the test needs no display. The moc include after
// it is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ProcessesVerifyDbTest)
#include "tst_processes_verify_db.moc"
