// The central data module on a real embedded database, logged in as an ordinary user through
// the login dialog: the attachment carries no administrator role, divisions load after connect,
// the user's port (asked for once), the working batch, batches inside a caller's transaction,
// member activities reaching the member through its trigger and numbering from generators.

#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvStoredProc.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "dues/tests/DuesTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Params.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/MemberSearchHooks.h"

#include <QTimer>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

/// The account ordinary users reach the database through: not an administrator, though the
/// administrator role is granted to it, so that asking for the role would get it.
const QString TechnicalUser = QStringLiteral("THTECH");

} // namespace

// Each test logs in with a new module and cleanup deletes it, but the database lives for the whole
// run. Tests therefore clear the tables they count in, or use their own users and ids. Fixture
// rows for batches and charges have negative ids, which keeps them apart from the positive ones
// the generators hand out.
class DuesDataFormDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void ordinaryUserHasNoAdminRole();
    void missingStaffRowAsksForPortOnce();
    void staffRowWithoutPortIsUpdated();
    void noPortPickedShowsMessage();
    void workingBatchFoundOrMade();
    void offshoreUserKeepsToBatchesSinceSaturday();
    void missingDefaultBatchType();
    void batchInsideCallersTransactionStaysOpen();
    void activitiesReachTheMember();
    void lateFeeOwed();
    void generatorsStepAndRefuseOddNames();
    void allowedBatchesConditionTakesAParameter();

private:
    QString value(const QString &sql, const std::vector<fb::Value> &params = {});
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    /// The module as the program makes it, logged in as `user` through the dialog.
    void login(const QString &user);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    // A separate attachment for fixtures and checks; it sees the module's work only after that has
    // been committed.
    fb::Attachment m_admin;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    TLoginSettings m_settings;
    // Set by login() and owned here. It is null between tests.
    TDataForm *m_module = nullptr;
    // Records each user name the divisions loader was called with, so a test can check both the
    // user and the number of calls.
    QStringList m_divisionLoads;
};

// Prepares the surroundings once: storage, prompts, database, login settings, then the grants for
// the technical account and the clerk users. No module is made here, since each test logs in for
// itself.
void DuesDataFormDbTest::initTestCase()
{
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_folder = std::make_unique<ProgramFolder>();
    duesPointLoginAt(*m_db, *m_folder, m_settings, TechnicalUser);
    // The technical account gets the program's rights object by object, as a site grants them.
    fb::Transaction t(m_admin);
    // Reads one column of names within transaction t, so it can be used only until t is committed
    // below. The names are trimmed because catalogue columns can be padded with blanks.
    const auto names = [&](const QString &sql) {
        QStringList list;
        for (const fb::Value &v : m_admin.queryColumn(t, sql))
            list << v.toString().trimmed();
        return list;
    };
    // A system flag of 0 or NULL marks objects that are not the server's own. The same filter is
    // used for procedures and generators.
    const QStringList tables = names(QStringLiteral(
        "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    const QStringList procedures = names(QStringLiteral(
        "SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    const QStringList sequences = names(QStringLiteral(
        "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    // The lists are complete by now, so the catalogue transaction ends before the first GRANT
    // changes the metadata.
    t.commit();
    for (const QString &table : tables)
        run(*m_db, QStringLiteral("GRANT ALL ON %1 TO %2").arg(table, TechnicalUser));
    for (const QString &procedure : procedures)
        run(*m_db,
            QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO %2").arg(procedure, TechnicalUser));
    for (const QString &sequence : sequences)
        run(*m_db, QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2").arg(sequence, TechnicalUser));
    run(*m_db, QStringLiteral("GRANT RDB$ADMIN TO %1").arg(TechnicalUser));
    // The users the tests log in as, in upper case as the module reports them. A test with a
    // further user should add it here so that it has the same role.
    for (const char *user : {"BOB", "CAROL", "NEWBIE", "HALFWAY", "SHY"})
        run(*m_db, QStringLiteral("GRANT CLERK TO %1").arg(QLatin1String(user)));
    // The loader captures this object, which is why cleanupTestCase takes it out again.
    SetAuthorizedDivisionsLoader([this](const QString &user) { m_divisionLoads << user; });
}

// Clears the global hooks that refer to this object's members and detaches before m_db is
// destroyed with the object.
void DuesDataFormDbTest::cleanupTestCase()
{
    SetAuthorizedDivisionsLoader({});
    m_admin.detach();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// The clock is fixed because results depend on it: new batch codes contain the date, as in "BOB
// 6/18/25", and the offshore rule counts back to Saturday.
void DuesDataFormDbTest::init()
{
    // A Wednesday; the most recent Saturday is 14 June.
    m_folder->environment.setNow(QDateTime(QDate(2025, 6, 18), QTime(10, 0)));
    m_prompts.clear();
    m_divisionLoads.clear();
    // A global that outlives the module; without the reset, the working batch of one test would
    // still be set in the next.
    LastBatchID = 0;
}

// Runs even when a check ended the test early, so the module's connection is not carried over. The
// pointer is cleared because a following test could stop before its login, and deleting null does
// nothing.
void DuesDataFormDbTest::cleanup()
{
    delete m_module;
    m_module = nullptr;
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

QString DuesDataFormDbTest::value(const QString &sql, const std::vector<fb::Value> &params)
{
    return duesValue(m_admin, sql, params);
}

void DuesDataFormDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    duesExec(m_admin, sql, params);
}

// Names go in as typed and come out in upper case: "bob" becomes BOB, which is the form the tests
// use for owners, staff codes and user codes.
void DuesDataFormDbTest::login(const QString &user)
{
    m_module = duesLoginAs(user);
    QVERIFY(m_module->DatabaseYvq->Connected());
    QCOMPARE(m_module->CurrentUserID(), user.toUpper());
}

// ------------------------------------------------------------------ connection

void DuesDataFormDbTest::ordinaryUserHasNoAdminRole()
{
    login(QStringLiteral("bob"));
    TDatabase *db = m_module->DatabaseYvq;
    QVERIFY(!m_module->DatabaseYvq->IsAdminRole());
    QCOMPARE(db->Params().Values(QStringLiteral("RoleName")), QString());
    // Searches the whole parameter text, ignoring case, so the administrator role would be found
    // under any key and not only under RoleName.
    for (const QString &line : db->Params().Text().split(QLatin1Char('\n')))
        QVERIFY2(!line.contains(QLatin1String("RDB$ADMIN"), Qt::CaseInsensitive), qPrintable(line));
    // Queries through the module's database name, so the answers describe its connection and not
    // that of m_admin. Each statement must return one row, of which the first column is used.
    const auto attachmentValue = [db](const QString &sql) {
        TLiteQuery q;
        q.SetDatabaseName(db->DatabaseName());
        q.SQL().SetText(sql);
        q.Open();
        const QString v = q.Fields()[0]->AsString().trimmed();
        q.Close();
        return v;
    };
    // Bob is the user of the program only; the server sees the technical account.
    QCOMPARE(attachmentValue(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")),
             TechnicalUser);
    QCOMPARE(attachmentValue(QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE")),
             QStringLiteral("NONE"));
    // The monitoring table is asked as well as CURRENT_ROLE, so the missing role is confirmed from
    // two places. Firebird reports NONE when an attachment has no role.
    QCOMPARE(attachmentValue(QStringLiteral("SELECT MON$ROLE FROM MON$ATTACHMENTS WHERE "
                                            "MON$ATTACHMENT_ID = CURRENT_CONNECTION")),
             QStringLiteral("NONE"));
    // The divisions were loaded once, for the user, by the connect.
    QCOMPARE(m_divisionLoads, QStringList{QStringLiteral("BOB")});
    // The parts of the database string: a local file has no server.
    QCOMPARE(m_module->GetTallyhallServer(), QString());
    // For a local file the database part is the complete path, without a server in front of it.
    QCOMPARE(m_module->GetTallyhallDatabase(), m_db->params().database);
}

// ------------------------------------------------------------------ user details

void DuesDataFormDbTest::missingStaffRowAsksForPortOnce()
{
    // Makes sure the row is missing, whatever the database was created with.
    exec(QStringLiteral("DELETE FROM STAFF WHERE STAFF_CODE = 'NEWBIE'"));
    login(QStringLiteral("newbie"));
    int asked = 0;
    // Takes the place of the selection window. It must leave the data set on the chosen port and
    // return true; false means nothing was picked.
    m_module->PickRecord = [&](const QString &caption, const QString &prompt, TDataSet *ports) {
        ++asked;
        // The checks sit in an inner lambda returning void because the QtTest macros leave with a
        // plain return, which does not fit a function returning bool.
        [&] {
            QCOMPARE(caption, QStringLiteral("Port code"));
            QCOMPARE(prompt, QStringLiteral("Please select the port code which should be "
                                            "associated with user-id: NEWBIE"));
            QVERIFY(ports->FieldByName(QStringLiteral("PORT_CODE"))->Visible());
            QVERIFY(!ports->FieldByName(QStringLiteral("HOUR_DIFFERENCE"))->Visible());
        }();
        // Locate does both parts of the job: it moves to HNL and returns whether it found it.
        return ports->Locate(QStringLiteral("PORT_CODE"), Variant(QStringLiteral("HNL")));
    };
    m_module->SetUserDetails();
    QCOMPARE(asked, 1);
    QCOMPARE(m_module->UserPort, QStringLiteral("HNL"));
    QCOMPARE(m_module->UserPortDescription, QStringLiteral("Honolulu"));
    // The difference is held as a fraction of a day: five hours back is -5/24, about -0.208.
    QCOMPARE(m_module->PortTime.PortTimeDifference, -5.0 / 24);
    // Honolulu keeps no daylight-saving time, so the adjustment applies.
    QVERIFY(m_module->PortTime.DSTAdjust);
    // Read through the other attachment, so the new STAFF row has been committed and will be there
    // at the next login.
    QCOMPARE(value(QStringLiteral("SELECT PORT_CODE FROM STAFF WHERE STAFF_CODE = 'NEWBIE'")),
             QStringLiteral("HNL"));

    // The next start reads the port from STAFF and asks nothing.
    delete m_module;
    login(QStringLiteral("newbie"));
    // The new module needs its own handler, as the first went with the old module. It still
    // counts, so the total staying at 1 proves that it was not called.
    m_module->PickRecord = [&](const QString &, const QString &, TDataSet *) {
        ++asked;
        return false;
    };
    m_module->SetUserDetails();
    QCOMPARE(asked, 1);
    QCOMPARE(m_module->UserPort, QStringLiteral("HNL"));
    // The details now come from the stored port code alone, and must equal those set right after
    // the selection.
    QCOMPARE(m_module->UserCoast, QStringLiteral("WEST"));
    QCOMPARE(m_module->UserPortDescription, QStringLiteral("Honolulu"));
    QCOMPARE(m_module->PortTime.PortTimeDifference, -5.0 / 24);
    QVERIFY(m_module->PortTime.DSTAdjust);
}

void DuesDataFormDbTest::staffRowWithoutPortIsUpdated()
{
    // Whether or not the row exists, it ends up with a NULL port. That differs from the missing
    // row above: here the module has to update and must not insert.
    exec(QStringLiteral("UPDATE OR INSERT INTO STAFF (STAFF_CODE, STAFF_NAME, PORT_CODE, "
                        "WORK_E_MAIL) VALUES ('HALFWAY', 'Half Way', NULL, 'hw@example.org') "
                        "MATCHING (STAFF_CODE)"));
    login(QStringLiteral("halfway"));
    m_module->PickRecord = [](const QString &, const QString &, TDataSet *ports) {
        return ports->Locate(QStringLiteral("PORT_CODE"), Variant(QStringLiteral("SEA")));
    };
    m_module->SetUserDetails();
    QCOMPARE(m_module->UserPort, QStringLiteral("SEA"));
    // Three hours back, as a fraction of a day: -3/24 is -0.125.
    QCOMPARE(m_module->PortTime.PortTimeDifference, -3.0 / 24);
    QVERIFY(!m_module->PortTime.DSTAdjust);
    // The row keeps its other columns.
    QCOMPARE(value(QStringLiteral("SELECT STAFF_NAME || '/' || PORT_CODE || '/' || WORK_E_MAIL "
                                  "FROM STAFF WHERE STAFF_CODE = 'HALFWAY'")),
             QStringLiteral("Half Way/SEA/hw@example.org"));
}

void DuesDataFormDbTest::noPortPickedShowsMessage()
{
    exec(QStringLiteral("DELETE FROM STAFF WHERE STAFF_CODE = 'SHY'"));
    login(QStringLiteral("shy"));
    // Returning false stands for closing the selection without a choice.
    m_module->PickRecord = [](const QString &, const QString &, TDataSet *) { return false; };
    // The answer has to be scripted before the call, because the message appears during
    // SetUserDetails and an unscripted one would fail in cleanup.
    m_prompts.expectMessage(mrOk, data_messages::SNoPortCodeChosen);
    m_module->SetUserDetails();
    QCOMPARE(m_prompts.messageTexts(), QStringList{data_messages::SNoPortCodeChosen});
    QCOMPARE(m_module->UserPort, QString());
    // Without a choice the port stays empty and no STAFF row is made, not even one without a port.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM STAFF WHERE STAFF_CODE = 'SHY'")),
             QStringLiteral("0"));
}

// ------------------------------------------------------------------ working batch

void DuesDataFormDbTest::workingBatchFoundOrMade()
{
    // Batches of other tests would change both the search and the count at the end, so the table
    // starts out empty.
    exec(QStringLiteral("DELETE FROM TRANSACTION_BATCH"));
    login(QStringLiteral("bob"));
    // Set by hand since SetUserDetails is not called here; it comes back as PORT_CODE of the new
    // batch.
    m_module->UserPort = QStringLiteral("ORF");
    // Another user's open batch and the user's closed one are not his working batch.
    exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, "
                        "BATCH_DATE, BATCH_OWNER, RECONCILED, BATCH_TYPE_CODE) VALUES (-10, 'X', "
                        "CURRENT_TIMESTAMP, 'CAROL', 'F', 'PAYMENTS')"));
    exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, "
                        "BATCH_DATE, BATCH_OWNER, RECONCILED, BATCH_TYPE_CODE) VALUES (-11, 'Y', "
                        "CURRENT_TIMESTAMP, 'BOB', 'T', 'PAYMENTS')"));
    QString defaultType;
    // This call only looks: it returns 0 when the user has no open batch and still fills in the
    // default batch type. GetLastBatchID, used below, goes on to make a batch.
    QCOMPARE(m_module->LocalGetLastBatchID(defaultType), 0);
    QCOMPARE(defaultType, QStringLiteral("PAYMENTS"));

    const int made = m_module->GetLastBatchID();
    QVERIFY(made > 0);
    QCOMPARE(LastBatchID, made);
    // Checks the new batch in one string. The deposit number comes from a generator, so only its
    // being above zero is tested. TRIM removes blanks that the shorter word 'open' may carry next
    // to 'closed'.
    QCOMPARE(value(QStringLiteral("SELECT BATCH_CODE || '|' || BATCH_OWNER || '|' || RECONCILED "
                                  "|| '|' || BATCH_TYPE_CODE || '|' || PORT_CODE || '|' || "
                                  "IIF(DEPOSIT_NUMBER > 0, 'deposit', 'none') || '|' || "
                                  "TRIM(IIF(RECONCILE_DATE IS NULL, 'open', 'closed')) FROM "
                                  "TRANSACTION_BATCH WHERE TRANSACTION_BATCH_TABLE_ID = ?"),
                   {made}),
             QStringLiteral("BOB 6/18/25|BOB|F|PAYMENTS|ORF|deposit|open"));
    // Found again, not made again.
    QCOMPARE(m_module->GetLastBatchID(), made);
    QCOMPARE(m_module->LocalGetLastBatchID(defaultType), made);
    // Two rows: the closed batch -11 inserted above and the one just made. A third would mean that
    // a later call had made another.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_BATCH WHERE BATCH_OWNER = "
                                  "'BOB'")),
             QStringLiteral("2"));
}

void DuesDataFormDbTest::offshoreUserKeepsToBatchesSinceSaturday()
{
    exec(QStringLiteral("DELETE FROM TRANSACTION_BATCH"));
    login(QStringLiteral("carol"));
    // The role is what makes this an offshore user. It is set on this module only, so it ends with
    // the module in cleanup.
    m_module->DatabaseYvq->SetCurrentRole(QStringLiteral("OFFSHORE_REMOTE"));
    QVERIFY(m_module->OffshoreUser());
    m_module->UserPort = QStringLiteral("HNL");
    m_module->UserPortDescription = QStringLiteral("Honolulu");
    // Four days before the fixed Wednesday, 18 June. The fixture batch is first dated Friday
    // 23:59, one minute short of the limit.
    const QDate saturday(2025, 6, 14);
    // The port's open batch of another owner, made before the most recent Saturday.
    exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, "
                        "BATCH_DATE, BATCH_OWNER, RECONCILED, BATCH_TYPE_CODE, PORT_CODE) VALUES "
                        "(-20, 'old', ?, 'DAVE', 'F', 'PAYMENTS', 'HNL')"),
         {QDateTime(saturday.addDays(-1), QTime(23, 59))});
    // A positive id means a newly made batch, as the port's existing one is -20 and too old to be
    // used.
    const int made = m_module->GetLastBatchID();
    QVERIFY(made > 0);
    // For an offshore user the code starts with the port's description instead of the user name,
    // while the owner is still the user.
    QCOMPARE(value(QStringLiteral("SELECT BATCH_CODE || '|' || BATCH_OWNER FROM "
                                  "TRANSACTION_BATCH WHERE TRANSACTION_BATCH_TABLE_ID = ?"),
                   {made}),
             QStringLiteral("Honolulu 6/18/25|CAROL"));

    // A batch of the port from Saturday 00:00 on is current, whoever made it.
    exec(QStringLiteral("DELETE FROM TRANSACTION_BATCH WHERE TRANSACTION_BATCH_TABLE_ID = ?"),
         {made});
    // Moves the batch exactly onto the limit, which shows that Saturday 00:00 itself counts. The
    // new batch was deleted first so that -20 is the only candidate.
    exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET BATCH_DATE = ? WHERE "
                        "TRANSACTION_BATCH_TABLE_ID = -20"),
         {QDateTime(saturday, QTime(0, 0))});
    // The batch belongs to DAVE: for an offshore user the port decides, not the owner.
    QCOMPARE(m_module->GetLastBatchID(), -20);
}

void DuesDataFormDbTest::missingDefaultBatchType()
{
    login(QStringLiteral("bob"));
    exec(QStringLiteral("UPDATE TRANSACTION_BATCH_TYPE SET DEFAULT_TYPE = 'F' WHERE "
                        "BATCH_TYPE_CODE = 'PAYMENTS'"));
    // Puts the default type back however the function is left, including the early return of a
    // failed check. Other tests rely on it when they have a batch made.
    const auto restore = qScopeGuard([this] {
        exec(QStringLiteral("UPDATE TRANSACTION_BATCH_TYPE SET DEFAULT_TYPE = 'T' WHERE "
                            "BATCH_TYPE_CODE = 'PAYMENTS'"));
    });
    // QFAIL leaves by returning and not by throwing, so the handler below sees only the module's
    // own exception.
    try {
        m_module->GetLastBatchID();
        QFAIL("no error without a default batch type");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Missing default batch designation.  Please call "
                                             "support."));
    }
}

// Covers both sides of one rule: MakeMeATransactionBatch joins a transaction that is already open
// and leaves it open, but starts and commits its own when there is none.
void DuesDataFormDbTest::batchInsideCallersTransactionStaysOpen()
{
    login(QStringLiteral("bob"));
    TDatabase *db = m_module->DatabaseYvq;
    // A date well before the fixed clock, so the stored batch date can only have come from this
    // argument.
    const TDateTime when = EncodeDate(2025, 5, 17);
    db->StartTransaction();
    const int inside = m_module->MakeMeATransactionBatch(QStringLiteral("inside"),
                                                         QStringLiteral("MEM"), true, when);
    // The caller's transaction must still be open; a commit inside the call would make the
    // rollback below useless.
    QVERIFY(db->InTransaction());
    const QString count = QStringLiteral(
        "SELECT COUNT(*) FROM TRANSACTION_BATCH WHERE TRANSACTION_BATCH_TABLE_ID = ?");
    // Not committed: another attachment does not see it, and the caller can still undo it.
    QCOMPARE(value(count, {inside}), QStringLiteral("0"));
    db->Rollback();
    QCOMPARE(value(count, {inside}), QStringLiteral("0"));

    // Without a transaction of the caller's the batch is written at once.
    const int own =
        m_module->MakeMeATransactionBatch(QStringLiteral("own"), QStringLiteral("MEM"), true, when);
    QVERIFY(!db->InTransaction());
    // Generators are not rolled back, so the number taken by the undone batch is not handed out
    // again and the next one is higher.
    QVERIFY(own > inside);
    // The true passed above makes a batch that is reconciled from the start: flag T and a
    // reconcile date, read here as "closed".
    QCOMPARE(value(QStringLiteral("SELECT BATCH_CODE || '|' || RECONCILED || '|' || "
                                  "IIF(RECONCILE_DATE IS NULL, 'open', 'closed') || '|' || "
                                  "CAST(BATCH_DATE AS DATE) FROM TRANSACTION_BATCH WHERE "
                                  "TRANSACTION_BATCH_TABLE_ID = ?"),
                   {own}),
             QStringLiteral("own|T|closed|2025-05-17"));
}

// ------------------------------------------------------------------ member activities

void DuesDataFormDbTest::activitiesReachTheMember()
{
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_STATUS_CODE, "
                        "MEMBER_DIVISION_CODE, DUES_CHECK_OFF, EMPLOYER_CODE) VALUES (501, 'A', "
                        "'1', 'F', 'E1')"));
    login(QStringLiteral("bob"));
    const QString member = QStringLiteral(
        "SELECT DUES_CHECK_OFF || '|' || COALESCE(EMPLOYER_CODE, '') FROM MEMBER WHERE "
        "MEMBER_TABLE_ID = 501");
    const QString activities =
        QStringLiteral("SELECT COUNT(*) FROM MEMBER_ACTIVITY WHERE MEMBER_TABLE_ID = 501");

    // Nothing to record, nothing written.
    m_module->UpdateDuesCheckOff(false, false, QStringLiteral("1"), QString(), 501);
    // The employer code is the same before and after, as was the check-off flag in the call above,
    // so neither call may add an activity.
    m_module->UpdateMemberEmployer(QStringLiteral("E1"), QStringLiteral("E1"), "Acme", "Acme",
                                   QStringLiteral("1"), QString(), 501);
    QCOMPARE(value(activities), QStringLiteral("0"));

    // The new flag comes first and the old one second: true, false is recorded as prior value F
    // and new value T. The apostrophe in the comment must arrive unchanged.
    m_module->UpdateDuesCheckOff(true, false, QStringLiteral("1"), QStringLiteral("it's paid"),
                                 501);
    QCOMPARE(value(member), QStringLiteral("T|E1"));
    QCOMPARE(value(QStringLiteral(
                 "SELECT ACTIVITY_CODE || '|' || ACTIVITY_DETAIL || '|' || PRIOR_VALUE || '|' || "
                 "NEW_VALUE || '|' || FIELD_NAME || '|' || USER_CODE || '|' || DELETED || '|' "
                 "|| MEMBER_DIVISION_CODE || '|' || \"COMMENT\" FROM MEMBER_ACTIVITY WHERE "
                 "MEMBER_TABLE_ID = 501")),
             QStringLiteral("DUES|Changed from INDP to DCKO|F|T|DUES_CHECK_OFF|BOB|F|1|it's paid"));

    // Mind the argument order: the codes are given new before old, but the names old before new.
    // That gives employer E2 and the text "Change from Acme to Bolt Works".
    m_module->UpdateMemberEmployer(QStringLiteral("E2"), QStringLiteral("E1"), "Acme", "Bolt Works",
                                   QStringLiteral("1"), QString(), 501);
    QCOMPARE(value(member), QStringLiteral("T|E2"));
    QCOMPARE(value(QStringLiteral("SELECT ACTIVITY_DETAIL FROM MEMBER_ACTIVITY WHERE "
                                  "MEMBER_TABLE_ID = 501 AND ACTIVITY_CODE = 'EMPLOYER'")),
             QStringLiteral("Change from Acme to Bolt Works"));

    // Inside a caller's transaction the activity waits for the caller.
    TDatabase *db = m_module->DatabaseYvq;
    db->StartTransaction();
    m_module->UpdateDuesCheckOff(false, true, QStringLiteral("1"), QString(), 501);
    QVERIFY(db->InTransaction());
    // The administrator's attachment still reads T, because the activity and its effect on the
    // member wait for the caller's commit.
    QCOMPARE(value(member), QStringLiteral("T|E2"));
    db->Commit();
    QCOMPARE(value(member), QStringLiteral("F|E2"));
    // Three activities: check-off on, the employer change and check-off off. The two calls without
    // a change are not among them.
    QCOMPARE(value(activities), QStringLiteral("3"));
}

// ------------------------------------------------------------------ look-ups

void DuesDataFormDbTest::lateFeeOwed()
{
    // Members 601 and 602 are set up alike, so the charge given to 601 alone explains the
    // different results.
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_STATUS_CODE, "
                        "MEMBER_DIVISION_CODE, DUES_CHECK_OFF) VALUES (601, 'A', '1', 'F')"));
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_STATUS_CODE, "
                        "MEMBER_DIVISION_CODE, DUES_CHECK_OFF) VALUES (602, 'A', '1', 'F')"));
    // A late fee of 12.50 owed, as a ledger row.
    exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                        "CHARGE_AMOUNT, CHARGE_DATE) VALUES (-601, 601, '1', -12.50, "
                        "'2025-05-01')"));
    login(QStringLiteral("bob"));
    // The ledger holds the debt as -12.50; the function returns it as a positive 12.50.
    QCOMPARE(m_module->GetLateFeeOwed(601, "1", "F", "A"), Decimal::fromString("12.50"));
    // On check-off, or with nothing owed, there is no fee.
    QCOMPARE(m_module->GetLateFeeOwed(601, "1", "T", "A"), Decimal());
    QCOMPARE(m_module->GetLateFeeOwed(602, "1", "F", "A"), Decimal());
    // The data set is shared by the module's look-ups and has to be closed again after each, also
    // when nothing was found.
    QVERIFY(!m_module->LateFeeOwedBDS->Active());
}

// ------------------------------------------------------------------ utilities

void DuesDataFormDbTest::generatorsStepAndRefuseOddNames()
{
    login(QStringLiteral("bob"));
    const int first = m_module->GenerateNextTableID(QStringLiteral("DEPOSIT_NUMBER"), 1);
    // The name is accepted in lower case, and the second argument is the step: if the first call
    // gave 8, this one gives 13.
    QCOMPARE(m_module->GenerateNextTableID(QStringLiteral("deposit_number"), 5), first + 5);
    // The key procedure and the named generator hand out one series.
    TzbvStoredProc *proc = m_module->spGenDepositNumber;
    proc->ExecProc();
    // One more than the last value, so 14 in that example: both ways draw on the same generator.
    QCOMPARE(proc->ParamByName(QStringLiteral("NEXT_VALUE")).AsInteger(), first + 6);
    // A generator name is an identifier and cannot be bound as a parameter, so it has to be
    // checked as text. Tried here are a name followed by more SQL, a quoted name and an empty one.
    for (const QString &bad : {QStringLiteral("DEPOSIT_NUMBER, 1) FROM RDB$DATABASE --"),
                               QStringLiteral("\"X\""), QString()}) {
        try {
            m_module->GenerateNextTableID(bad, 1);
            QFAIL(qPrintable(QStringLiteral("accepted ") + bad));
        } catch (const Exception &e) {
            QVERIFY(e.Message().contains(QLatin1String("not a valid")));
        }
    }
}

void DuesDataFormDbTest::allowedBatchesConditionTakesAParameter()
{
    // One batch is shared with two users, so a condition that did not filter by user would count 2
    // instead of 1.
    exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE) "
                        "VALUES (-30, 'shared')"));
    exec(QStringLiteral("INSERT INTO USER_TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                        "RDB$USER) VALUES (-30, 'BOB')"));
    exec(QStringLiteral("INSERT INTO USER_TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                        "RDB$USER) VALUES (-30, 'O''HARA')"));
    login(QStringLiteral("bob"));
    const QString condition = m_module->GetUserAllowedBatchesConditionSQL();
    // The user name must not appear in the text: it is supplied separately as a parameter, so a
    // name with an apostrophe needs no quoting.
    QVERIFY(!condition.contains(QLatin1String("BOB")));
    TQuery q;
    q.SetDatabaseName(MainConnectionDatabaseName);
    q.SQL().SetText(QStringLiteral("SELECT COUNT(*) FROM USER_TRANSACTION_BATCH WHERE ") +
                    condition);
    // Comes after the text is set, because the query's parameters are taken from that text, and
    // before Open, which needs their values.
    m_module->SetUserAllowedBatchesParams(q.Params());
    q.Open();
    QCOMPARE(q.Fields()[0]->AsInteger(), 1);
    q.Close();
}

// Supplies main() and runs the private slots. The class is declared in a .cpp file, so its
// generated .moc has to be included after it.
QTEST_MAIN(DuesDataFormDbTest)
#include "tst_dues_dataform_db.moc"
