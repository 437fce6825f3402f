// The member window's payment-history corrections as the central data module writes them, on a
// real embedded database: the guarded amount change (a stale amount writes nothing), the role a
// waiver or refund needs checked by the writer itself, the hidden audit of old and new values in
// the correction's own transaction, and a failure anywhere leaving nothing written.

#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"

#include "data/core/zbvLoginSettings.h"
#include "dues/data/Data.h"
#include "dues/data/MemberCorrectionsInstall.h"
#include "dues/tests/DuesTestSupport.h"
#include "members/core/MemberCorrectionRules.h"
#include "members/core/MemberMoneyServices.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "shell/Startup.h"
#include "shell/core/MemberSearchHooks.h"

using namespace facadetest;
using members::TChargeCorrection;
using testsupport::TestDatabase;
namespace mcm = members::membercorrection_messages;

namespace {

// The amount is parsed from text into a Decimal, so a test amount never passes through a
// floating-point literal.
Currency money(const char *text)
{
    return Decimal::fromString(QLatin1String(text));
}

// Turns a thrown Exception into its message, so refusals and successes compare the same way. A run
// without an exception yields an empty string, which makes an exception with an empty text look
// like success. Exceptions of other types pass straight through.
template <class F> QString raised(F &&action)
{
    try {
        action();
    } catch (const Exception &E) {
        return E.Message();
    }
    return QString();
}

} // namespace

// All tests share one database and one logged-in module, while m_admin is a second attachment used
// to prepare and check rows. Because m_admin is separate, it sees a correction only once the
// service has committed it. Tests stay apart by making their own members and charges rather than
// by emptying tables.
class DuesCorrectionsDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void amountChangeIsGuardedAndAudited_data();
    void amountChangeIsGuardedAndAudited();
    void writerChecksTheRole_data();
    void writerChecksTheRole();
    void failureLeavesNothingWritten_data();
    void failureLeavesNothingWritten();
    void notesDatesPeriodsAndTransfers();

private:
    QString value(const QString &sql, const std::vector<fb::Value> &params = {})
    {
        return duesValue(m_admin, sql, params);
    }
    void exec(const QString &sql, const std::vector<fb::Value> &params = {})
    {
        duesExec(m_admin, sql, params);
    }
    int addMember();
    int addCharge(int member, const QString &amount, const QString &origin = QStringLiteral("L"));
    QString audits(int member);
    // Fetched anew at each call, so a test uses whatever services are installed at that moment.
    const members::MemberMoneyServices &services() { return members::GetMemberMoneyServices(); }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    // Declared after m_db, so it is destroyed before the database it is attached to;
    // cleanupTestCase detaches it explicitly as well.
    fb::Attachment m_admin;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    TLoginSettings m_settings;
    // A raw pointer owned by this class: created by the login in initTestCase, deleted in
    // cleanupTestCase, and also published through the global DataForm in between.
    TDataForm *m_module = nullptr;
    // Incremented before use, so the first member is 101. Charge ids are derived from it.
    int m_next = 100;
};

// The order matters: the settings directory and the prompt service are replaced before anything
// can read or ask, and the database and program folder must exist before the login is pointed at
// them. The global hooks set here are undone in cleanupTestCase.
void DuesCorrectionsDbTest::initTestCase()
{
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_folder = std::make_unique<ProgramFolder>();
    duesPointLoginAtAsClerkBob(*m_db, *m_folder, m_settings);
    m_module = duesLoginAs(QStringLiteral("bob"));
    QVERIFY(m_module->DatabaseYvq->Connected());
    // As the main window does at start-up.
    m_module->SetupHiddenAudit();
    DataForm = m_module;
    InstallMemberCorrectionServices();
}

// The globals refer to members of this object, such as m_prompts, so they are cleared before it
// goes away. The services and DataForm are withdrawn before the module is deleted, so neither
// global outlives it.
void DuesCorrectionsDbTest::cleanupTestCase()
{
    members::SetMemberMoneyServices({});
    DataForm = nullptr;
    delete m_module;
    SetAuthorizedDivisionsLoader({});
    m_admin.detach();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Runs before each data row. The failing statement hook and the current role are set on the shared
// module by single tests; resetting them here works even when the previous row stopped at a failed
// check.
void DuesCorrectionsDbTest::init()
{
    m_prompts.clear();
    m_module->BeforeServiceStatement = nullptr;
    m_module->DatabaseYvq->SetCurrentRole(QString());
}

// Checked after each data row: a correction, refused or failed, must not leave its transaction
// open on the shared connection. No test here scripts a prompt, so a dialog of any kind counts as
// unexpected.
void DuesCorrectionsDbTest::cleanup()
{
    QVERIFY(!m_module->DatabaseYvq->InTransaction());
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
}

int DuesCorrectionsDbTest::addMember()
{
    const int id = ++m_next;
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, "
                        "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE) VALUES (?, 'DOE', 'ANN', '1', "
                        "'A')"),
         {id});
    return id;
}

// The id is the member's times ten, so member 101 gets charge 1010. That allows one charge per
// member; a second would repeat the id. The paid dates and subcode '1' are the old values that
// later audit checks expect.
int DuesCorrectionsDbTest::addCharge(int member, const QString &amount, const QString &origin)
{
    const int id = member * 10;
    exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                        "CHARGE_AMOUNT, CHARGE_DATE, CHARGE_SUBCODE, CHARGE_ORIGIN, "
                        "PAID_FROM_DATE, PAID_THRU_DATE) VALUES (?, ?, 'A', CAST(? AS "
                        "NUMERIC(9,2)), '2025-05-01', '1', ?, '2025-04-01', '2025-06-30')"),
         {id, member, amount, origin});
    return id;
}

/// The member's hidden-audit rows, "TABLE.FIELD old>new" in order of field.
QString DuesCorrectionsDbTest::audits(int member)
{
    // A new transaction on the administrator's attachment, so the rows found are committed ones.
    fb::Transaction t(m_admin);
    QStringList rows;
    // COALESCE is needed because concatenating NULL in SQL gives NULL, which would lose the whole
    // line. A value cleared to NULL therefore reads "old>" with nothing after it.
    for (const fb::Value &v : m_admin.queryColumn(
             t,
             QStringLiteral("SELECT TRIM(A.TABLE_NAME) || '.' || TRIM(A.FIELD_NAME) || ' ' || "
                            "COALESCE(TRIM(A.OLD_VALUE), '') || '>' || COALESCE(TRIM(A.NEW_VALUE), "
                            "'') FROM AUTO_AUDIT A JOIN MEMBER_TRANSACTION T ON "
                            "T.TRANSACTION_TABLE_ID = A.TRANSACTION_TABLE_ID WHERE "
                            "T.MEMBER_TABLE_ID = ? ORDER BY A.TABLE_NAME, A.FIELD_NAME"),
             {member}))
        rows << v.toString();
    return rows.join(QLatin1Char(';'));
}

void DuesCorrectionsDbTest::amountChangeIsGuardedAndAudited_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("storedAfter");
    // The history shows a ledger row as it stands and an open item's owed amount negative.
    QTest::newRow("ledger") << "L"
                            << "-45.00"
                            << "-50.00";
    // The sign is turned on the way in: the test passes -45 and -50 as shown, and 45.00 must
    // become 50.00 in the table.
    QTest::newRow("open item") << "O"
                               << "45.00"
                               << "50.00";
}

void DuesCorrectionsDbTest::amountChangeIsGuardedAndAudited()
{
    QFETCH(QString, origin);
    QFETCH(QString, stored);
    QFETCH(QString, storedAfter);
    const int member = addMember();
    const int charge = addCharge(member, stored, origin);
    const TChargeCorrection row{member, charge, QStringLiteral("CHARGE")};
    // The first amount is the one the user was looking at and acts as the guard; the second is the
    // new one. Both are in the sign of the display, whatever the origin.
    services().AdjustChargeAmount(row, money("-45"), money("-50"));
    // Joining to an empty string makes the server return text with the column's two decimals, such
    // as "-50.00".
    const QString amountOf = QStringLiteral("SELECT '' || CHARGE_AMOUNT FROM CHARGE WHERE "
                                            "CHARGE_TABLE_ID = ?");
    QCOMPARE(value(amountOf, {charge}), storedAfter);
    // The audit keeps the displayed sign for both origins, so the open item's stored 45.00 and
    // 50.00 are also recorded as -45.00>-50.00.
    QCOMPARE(audits(member), QStringLiteral("CHARGE.CHARGE_AMOUNT -45.00>-50.00"));

    // A second workstation still showing -45 changes nothing.
    QCOMPARE(raised([&] { services().AdjustChargeAmount(row, money("-45"), money("-60")); }),
             mcm::SChangedMeanwhile);
    QCOMPARE(value(amountOf, {charge}), storedAfter);
    // Still a single line with the first change's values: the refused attempt to reach -60 left no
    // trace in the audit.
    QCOMPARE(audits(member), QStringLiteral("CHARGE.CHARGE_AMOUNT -45.00>-50.00"));
}

void DuesCorrectionsDbTest::writerChecksTheRole_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("charge, no role") << "CHARGE"
                                     << "" << true;
    QTest::newRow("waiver, no role") << "WAIVER"
                                     << "" << false;
    // Holding some role is not enough; it has to be one that permits the correction.
    QTest::newRow("refund, other role") << "REFUND"
                                        << "CLERK" << false;
    QTest::newRow("waiver, waiver editor") << "WAIVER"
                                           << "waiver_edit" << true;
}

void DuesCorrectionsDbTest::writerChecksTheRole()
{
    QFETCH(QString, code);
    QFETCH(QString, role);
    QFETCH(bool, allowed);
    m_module->DatabaseYvq->SetCurrentRole(role);
    const int member = addMember();
    // The stored charge code is 'A' in each case, so the outcome depends on the code passed in the
    // correction, not on the one in the table.
    const int charge = addCharge(member, QStringLiteral("-45"));
    const TChargeCorrection row{member, charge, code};
    // Called directly, as a script or a stale menu would: the writer decides.
    const QStringList refusals{
        raised([&] { services().AdjustChargeAmount(row, money("-45"), money("-40")); }),
        raised([&] { services().WriteChargeNote(row, QString(), QStringLiteral("note")); }),
        raised([&] { services().SetChargePaidDates(row, std::nullopt, std::nullopt); }),
        raised([&] { services().TransferCharge(row, member, QStringLiteral("7")); })};
    // The four calls ran in the order listed, and each must answer for itself: no message when
    // allowed, the same refusal otherwise.
    for (const QString &refusal : refusals)
        QCOMPARE(refusal, allowed ? QString() : mcm::SNotAllowedToCorrect);
    // Gathers the effect of all four calls in one string: amount, subcode, paid-through date and
    // number of notes. When allowed, -45.00|1|2025-06-30|0 turns into -40.00|7|null|1.
    const QString state = value(
        QStringLiteral("SELECT C.CHARGE_AMOUNT || '|' || C.CHARGE_SUBCODE || '|' || "
                       "COALESCE(CAST(C.PAID_THRU_DATE AS DATE), 'null') || '|' || (SELECT "
                       "COUNT(*) FROM CHARGE_NOTE N WHERE N.CHARGE_TABLE_ID = C.CHARGE_TABLE_ID) "
                       "FROM CHARGE C WHERE C.CHARGE_TABLE_ID = ?"),
        {charge});
    QCOMPARE(state,
             allowed ? QStringLiteral("-40.00|7|null|1") : QStringLiteral("-45.00|1|2025-06-30|0"));
    QCOMPARE(audits(member).isEmpty(), !allowed);
}

void DuesCorrectionsDbTest::failureLeavesNothingWritten_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("the amount statement") << "statement";
    QTest::newRow("the audit rows") << "audit";
}

void DuesCorrectionsDbTest::failureLeavesNothingWritten()
{
    QFETCH(QString, where);
    const int member = addMember();
    const int charge = addCharge(member, QStringLiteral("-45"));
    const QString trigger = QStringLiteral("CORRECTION_AUDIT_FAILS");
    // The two cases break at different points: the hook throws before a service statement runs,
    // while the trigger makes the insert into AUTO_AUDIT fail inside the database.
    if (where == QLatin1String("statement"))
        m_module->BeforeServiceStatement = [] { throw Exception(QStringLiteral("injected")); };
    else
        run(*m_db, QStringLiteral("CREATE TRIGGER %1 FOR AUTO_AUDIT BEFORE INSERT AS BEGIN "
                                  "EXCEPTION E_BATCH_CLOSED; END")
                       .arg(trigger));
    const QString error = raised([&] {
        services().AdjustChargeAmount({member, charge, QStringLiteral("CHARGE")}, money("-45"),
                                      money("-50"));
    });
    // Dropped before the checks, because a failing check returns at once and the trigger would
    // then break the audit of later tests.
    if (where != QLatin1String("statement"))
        run(*m_db, QStringLiteral("DROP TRIGGER %1").arg(trigger));
    QVERIFY(!error.isEmpty());
    QCOMPARE(value(QStringLiteral("SELECT '' || CHARGE_AMOUNT FROM CHARGE WHERE "
                                  "CHARGE_TABLE_ID = ?"),
                   {charge}),
             QStringLiteral("-45.00"));
    QCOMPARE(audits(member), QString());
    // Counted separately because audits() starts from AUTO_AUDIT: a MEMBER_TRANSACTION row left
    // without audit rows would not show up there.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE "
                                  "MEMBER_TABLE_ID = ?"),
                   {member}),
             QStringLiteral("0"));
}

// The steps build on one charge, and the closing audit check depends on all of them.
// PAID_FROM_DATE goes from 04/01 to 07/01 to NULL but is audited as "04/01/2025>", without the
// middle value. The audit is read under the original member, even for the transfer.
void DuesCorrectionsDbTest::notesDatesPeriodsAndTransfers()
{
    const int member = addMember();
    const int target = addMember();
    const int charge = addCharge(member, QStringLiteral("-45"));
    const TChargeCorrection row{member, charge, QStringLiteral("CHARGE")};
    // The note: inserted, then updated in place.
    services().WriteChargeNote(row, QString(), QStringLiteral("first"));
    services().WriteChargeNote(row, QStringLiteral("first"), QStringLiteral("second"));
    // A count of 1 shows that the second call changed the existing note instead of adding another.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) || '|' || MAX(CHARGE_NOTE) FROM CHARGE_NOTE "
                                  "WHERE CHARGE_TABLE_ID = ?"),
                   {charge}),
             QStringLiteral("1|second"));
    // Paid dates set, then cleared to NULL.
    services().SetChargePaidDates(row, EncodeDate(2025, 7, 1), EncodeDate(2025, 9, 30));
    const QString dates = QStringLiteral(
        "SELECT COALESCE(CAST(PAID_FROM_DATE AS DATE), 'null') || '|' || "
        "COALESCE(CAST(PAID_THRU_DATE AS DATE), 'null') FROM CHARGE WHERE CHARGE_TABLE_ID = ?");
    QCOMPARE(value(dates, {charge}), QStringLiteral("2025-07-01|2025-09-30"));
    services().SetChargePaidDates(row, std::nullopt, std::nullopt);
    QCOMPARE(value(dates, {charge}), QStringLiteral("null|null"));
    // The charge moves to the other member and division.
    services().TransferCharge(row, target, QStringLiteral("7"));
    // The charge keeps its id through the transfer, so it is still found by the id derived from
    // its first member.
    QCOMPARE(value(QStringLiteral("SELECT MEMBER_TABLE_ID || '|' || CHARGE_SUBCODE FROM CHARGE "
                                  "WHERE CHARGE_TABLE_ID = ?"),
                   {charge}),
             QStringLiteral("%1|7").arg(target));
    // The member's hidden transaction of the day keeps one row per field: the first old value
    // and the latest new one.
    QCOMPARE(audits(member),
             QStringLiteral("CHARGE.CHARGE_SUBCODE 1>7;CHARGE.MEMBER_TABLE_ID %1>%2;"
                            "CHARGE.PAID_FROM_DATE 04/01/2025>;CHARGE.PAID_THRU_DATE 06/30/2025>;"
                            "CHARGE_NOTE.CHARGE_NOTE >second")
                 .arg(member)
                 .arg(target));
}

QTEST_MAIN(DuesCorrectionsDbTest)
#include "tst_dues_corrections_db.moc"
