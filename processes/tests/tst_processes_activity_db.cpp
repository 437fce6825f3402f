// Automatic activities on a real database: the payment-method amounts, prepared batches stored,
// left, reloaded (rows, order, layout) and marked in use with the typed YES, the file variant,
// the split of a typed amount, and the creation: zero charges, a failing member leaving none of
// its rows, the error log of the last run and its report, and the money invariants after a
// 200-member run.

#include "controls/zbvDBListView.h"
#include "data/tests/FacadeTestSupport.h"
#include "dues/engine/PaymentApplier.h"
#include "dues/engine/TransactionMaker.h"
#include "dues/setup/zbvCustomCalc.h"
#include "dues/tests/ApplierTestSupport.h"
#include "dues/tests/ReportTestSupport.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ComCtrls.h"
#include "processes/AutoActivityChoice.h"
#include "processes/core/AutoActivity.h"
#include "reportwriter/kzwReportPack.h"

#include <QFileInfo>
#include <QtTest>

using namespace facadetest;
using namespace processes::activity;
using testsupport::TestDatabase;
namespace amsg = activity_messages;

namespace {

// Knows a single option, TransactionGeneratorCode, and answers T for it; other names count as not
// set. newMaker hands it to the maker, so these answers do not depend on what a test has written
// to the database.
class ActivityTestOptions : public IOptionsAdapter
{
public:
    bool HasOption(const QString &name) const override
    {
        return name == QLatin1String("TransactionGeneratorCode");
    }
    // Goes through ValueDef with an empty string, so an unknown name gives an empty text and not
    // an invalid QVariant.
    QVariant Value(const QString &name) const override { return ValueDef(name, QString()); }
    QVariant ValueDef(const QString &name, const QVariant &defaultValue) const override
    {
        return HasOption(name) ? QVariant(QStringLiteral("T")) : defaultValue;
    }
};

const ActivityTestOptions activityTestOptions;

// A type of its own for failures the tests cause on purpose. It derives from Exception, so a
// handler for Exception takes it like a real failure, and its text can be looked for afterwards.
class ActivityInjected : public Exception
{
public:
    using Exception::Exception;
};

// Several tests depend on this text. The order by id makes row 0 member 1, row 1 member 2 and so
// on, and the column order puts the member id at index 0 and CREDIT_BALANCE at index 4. Member ids
// must stay below 1000 to be selected.
const QString activityQuery = QStringLiteral(
    "SELECT MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, FIRST_NAME, CREDIT_BALANCE FROM MEMBER "
    "WHERE MEMBER_TABLE_ID < 1000 ORDER BY MEMBER_TABLE_ID");

} // namespace

// Runs all tests against one database. QtTest calls initTestCase once and init before each test
// and each data row, so members, charges and batches start empty every time, while the charge
// types and the definition ACT from initTestCase remain. The helpers members, settings and create
// build the usual scenario: insert members, prepare their rows, then run the creation with fixed
// dates.
class ProcessesActivityDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void methodLetters();
    void paymentAmounts_data();
    void paymentAmounts();
    void leaveAndReload();
    void inUseNeedsTypedYes();
    void fileStorage();
    void splitAmount_data();
    void splitAmount();
    void creationCharges_data();
    void creationCharges();
    void failingChargeLeavesNothing();
    void stoppedRunAndLock();
    void invariantsAfter200Members();
    void listFormLeaveThenCreate();
    void errorReport();

private:
    void members(int count, Decimal credit = Decimal());
    std::unique_ptr<TTransMakerForm> newMaker();
    CreationSettings settings(TChargeMethod method, const QString &code, int quantity);
    // The optional setup gets the creator just before the run, which lets a test replace or add
    // hooks. The result is what the creator's Create returns.
    int create(const CreationSettings &s, const PreparedData &data,
               const std::function<void(ActivityCreator &)> &setup = {});

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    // A second attachment beside the one in m_c that the creation uses. Rows reads through this
    // one, so the checks see what the creation has committed and not its open work.
    fb::Attachment m_a;
    std::unique_ptr<appliertest::Rows> m_rows;
    // Holds the scripted answers to messages and input questions. It is registered by address in
    // initTestCase, so cleanupTestCase has to unregister it before this object goes away.
    ScriptedPromptService m_prompts;
    QTemporaryDir m_folder;
};

void ProcessesActivityDbTest::initTestCase()
{
    SetPromptService(&m_prompts);
    InstallAutoActivityForms();
    m_db = std::make_unique<TestDatabase>();
    m_c = std::make_unique<Connected>(*m_db, framework::MainDatabaseName);
    m_a = m_db->attach();
    m_rows = std::make_unique<appliertest::Rows>(m_a);
    // Sets up three kinds of charge. DU is worked out by the calculator ActTen and ZR by ActZero,
    // names that must equal the object names given in newMaker, while AM names no calculator and
    // takes its cost from the user. The definition ACT is monthly with reminder day Last, which
    // the tests on the next date build on.
    const char *const setup[] = {
        "INSERT INTO PAYMENT_TYPE (PAYMENT_TYPE_CODE) VALUES ('D')",
        "INSERT INTO CHARGE_TYPE (CHARGE_CODE, PRIORITY, DATE_VARIABLE_TYPE) VALUES ('DU', 1, "
        "'M')",
        "INSERT INTO CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, CALC_NAME, DATE_VARIABLE_TYPE) "
        "VALUES ('DU', 1, 'ActTen', 'M')",
        "INSERT INTO CHARGE_TYPE (CHARGE_CODE, PRIORITY, DATE_VARIABLE_TYPE) VALUES ('ZR', 1, "
        "'M')",
        "INSERT INTO CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, CALC_NAME, DATE_VARIABLE_TYPE) "
        "VALUES ('ZR', 1, 'ActZero', 'M')",
        "INSERT INTO CHARGE_TYPE (CHARGE_CODE, PRIORITY, DATE_VARIABLE_TYPE, USER_INPUTS_COST) "
        "VALUES ('AM', 1, 'N', 'T')",
        "INSERT INTO CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER) VALUES ('AM', 1)",
        "INSERT INTO AUTO_ACTIVITY (AUTO_ACTIVITY_CODE, ACTIVITY_CODE, DESCRIPTION, METHOD, "
        "FREQUENCY, REMINDER_DAY, NEXT_ACTIVITY_DATE) VALUES ('ACT', 'X', 'Batch payments', "
        "'A', 'M', 'Last', '2024-02-10')",
    };
    for (const char *sql : setup)
        m_rows->exec(QString::fromLatin1(sql));
}

// Takes things down in reverse order of their making: the row helper before the attachment it
// works on, both connections before the database itself.
void ProcessesActivityDbTest::cleanupTestCase()
{
    m_rows.reset();
    m_a.detach();
    m_c.reset();
    m_db.reset();
    SetPromptService(nullptr);
}

void ProcessesActivityDbTest::init()
{
    // MEMBER is emptied last, after the tables whose rows name a member. A new test that writes to
    // another table has to add it here, or its rows will show up in later tests.
    for (const char *table :
         {"AUTO_ACTIVITY_ERROR", "AUTO_ACTIVITY_PREPARE", "CHARGE_ITEM", "CHARGE", "PAYMENT",
          "ACTIVITY_DETAIL_VALUE", "AUTO_AUDIT", "MEMBER_TRANSACTION", "TRANSACTION_BATCH",
          "CHARGE_BATCH", "MEMBER_PAYMENT_DATE", "MEMBER_CHARGE_STATUS", "MEMBER"})
        m_rows->exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // A finished creation moves this date on, so it is put back for the next test; the other
    // columns of the definition are not reset here.
    m_rows->exec(QStringLiteral("UPDATE AUTO_ACTIVITY SET NEXT_ACTIVITY_DATE = '2024-02-10'"));
    // Drops answers an earlier test may have left unused, so they cannot be taken for a later
    // question.
    m_prompts.clear();
}

void ProcessesActivityDbTest::members(int count, Decimal credit)
{
    // Names run against the ids: member 1 becomes NAME999 and member 3 NAME997. Sorting by name
    // therefore reverses the order by id, which lets the tests tell the two apart. With up to 200
    // members the number keeps three digits, so text order and number order agree.
    for (int id = 1; id <= count; ++id)
        m_rows->exec(
            QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, "
                           "FIRST_NAME, CREDIT_BALANCE, INACTIVE_RECORD) VALUES (?, ?, "
                           "?, 'PAT', ?, 'F')"),
            {id, QStringLiteral("ID%1").arg(id), QStringLiteral("NAME%1").arg(1000 - id), credit});
    // Both calculated codes start as charged and paid through 31 January 2024, the month before
    // the run date of 10 February that the other helpers use.
    for (int id = 1; id <= count; ++id)
        for (const char *code : {"DU", "ZR"})
            m_rows->exec(QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, "
                                        "CHARGE_CODE, CHARGE_THRU_DATE, PAID_THRU_DATE) VALUES "
                                        "(?, ?, '2024-01-31', '2024-01-31')"),
                         {id, QString::fromLatin1(code)});
}

std::unique_ptr<TTransMakerForm> ProcessesActivityDbTest::newMaker()
{
    // Builds a maker whose charges have known prices. The calculators are added once
    // InitializeChargeCalc has run and are tied to MyChargeCalcForm; their object names are what
    // CALC_NAME in the charge type items refers to.
    auto maker = std::make_unique<TTransMakerForm>(nullptr, &activityTestOptions);
    maker->DatabaseName = framework::MainDatabaseName;
    maker->FormCreate();
    maker->InitializeChargeCalc();
    const auto constant = [&](const char *name, const char *amount) {
        auto *calc = new TzbvConstantCalc(maker->MyChargeCalcForm);
        calc->setObjectName(QLatin1String(name));
        calc->ConstantValue = Decimal::fromString(QLatin1String(amount));
    };
    constant("ActTen", "10");
    constant("ActZero", "0");
    // A fixed day keeps the results the same whenever the tests run.
    maker->Now = [] { return EncodeDate(2024, 2, 10); };
    return maker;
}

// Fills in what the creation tests have in common and leaves the charge method, code and quantity
// to the caller. The batch name is the same every time, so a second run in one test meets the
// batch of the first unless the test deletes it; stoppedRunAndLock makes use of that.
CreationSettings ProcessesActivityDbTest::settings(TChargeMethod method, const QString &code,
                                                   int quantity)
{
    CreationSettings s;
    s.AutoActivityCode = QStringLiteral("ACT");
    s.ActivityCode = QStringLiteral("X");
    s.ChargeCode = code;
    s.ChargeQuantity = quantity;
    s.IncludePayment = true;
    s.ChargeMethod = method;
    s.BatchName = QStringLiteral("AUTO RUN");
    s.TransDate = EncodeDate(2024, 2, 10);
    s.BatchPeriod = EncodeDate(2024, 2, 29);
    s.UserCode = QStringLiteral("CLERK");
    return s;
}

int ProcessesActivityDbTest::create(const CreationSettings &s, const PreparedData &data,
                                    const std::function<void(ActivityCreator &)> &setup)
{
    // The creator is given a reference to the maker, so the maker is declared first and thereby
    // destroyed last, also when Create throws and FormClose is skipped.
    std::unique_ptr<TTransMakerForm> maker = newMaker();
    ActivityCreator creator(m_c->database->Attachment(), *maker);
    creator.Today = [] { return EncodeDate(2024, 2, 10); };
    // Applies payments with the default rules and limits the selection to the batch id handed in,
    // so charges and payments of other batches are not selected.
    creator.ApplyPayments = [this](int batch, TDateTime period) {
        dues::KrqPaymentApplier applier(m_c->database->Attachment(),
                                        dues::KrqPaymentApplier::DefaultRules());
        dues::ApplyPaymentsSelection selection;
        selection.TargetBatchID = QString::number(batch);
        selection.BatchPeriod = period;
        applier.Run(selection);
    };
    // Calling an empty std::function would throw, and most tests pass no setup.
    if (setup)
        setup(creator);
    const int done = creator.Create(s, data);
    maker->FormClose();
    return done;
}

// Checks the two ways a letter can fail to match. An unknown letter gives the fallback passed in,
// so Q with pmCustom stays pmCustom, whereas an empty letter gives pmNone even though the fallback
// is pmCustom.
void ProcessesActivityDbTest::methodLetters()
{
    QCOMPARE(PaymentMethodOf(QStringLiteral("T"), pmNone), pmOneTypeUnpaid);
    QCOMPARE(PaymentMethodOf(QStringLiteral("B"), pmNone), pmRefundBalance);
    QCOMPARE(PaymentMethodOf(QStringLiteral("Q"), pmCustom), pmCustom);
    QCOMPARE(PaymentMethodOf(QString(), pmCustom), pmNone);
    QCOMPARE(ChargeMethodOf(QStringLiteral("A"), cmNone), cmAmountField);
    QCOMPARE(ChargeMethodOf(QStringLiteral("Z"), cmCustom), cmCustom);
    QString message;
    try {
        // Nothing fails here directly if no exception comes: the message then stays empty and the
        // comparison below reports it.
        CheckDefinition(true, QStringLiteral("C"), QStringLiteral("DU"), 0);
    } catch (const Exception &e) {
        message = e.Message();
    }
    QCOMPARE(message, amsg::SNeedsChargeCode);
    // The same missing charge code is accepted when the first argument is false; an exception here
    // would fail the test.
    CheckDefinition(false, QStringLiteral("C"), QString(), 0);
}

void ProcessesActivityDbTest::paymentAmounts_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("amount"); // "-" for empty

    // The expected amounts come from the charges the test inserts: open DU 10, open ZR 5, a DU of
    // 7 already applied and a ledger entry of -20. U adds 10 and 5 to 15.00, T takes only the DU
    // charge, and B turns the credit of 7.50 into -7.50. C takes the 20 returned by the callback.
    // N and P leave the amount empty, while X ends at 0.00 because its callback throws.
    QTest::newRow("N none") << "N"
                            << "-";
    QTest::newRow("U all open items") << "U"
                                      << "15.00";
    QTest::newRow("T open items of the code") << "T"
                                              << "10.00";
    QTest::newRow("C charge code and quantity") << "C"
                                                << "20.00";
    QTest::newRow("B refund of balance") << "B"
                                         << "-7.50";
    QTest::newRow("P up to the period") << "P"
                                        << "-";
    QTest::newRow("X custom") << "X"
                              << "0.00";
}

void ProcessesActivityDbTest::paymentAmounts()
{
    QFETCH(QString, method);
    QFETCH(QString, amount);
    members(1, Decimal::fromString(QStringLiteral("7.50")));
    appliertest::Rows &r = *m_rows;
    r.charge(1, QStringLiteral("DU"), Decimal(10));
    r.charge(1, QStringLiteral("ZR"), Decimal(5));
    const int paid = r.charge(1, QStringLiteral("DU"), Decimal(7));
    // Marks the charge of 7 as settled. If it were counted as open, U would give 22.00 and T
    // 17.00.
    r.exec(QStringLiteral("UPDATE CHARGE SET APPLIED = 'T' WHERE CHARGE_TABLE_ID = ?"), {paid});
    // A ledger debt is no open item.
    r.exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                          "CHARGE_AMOUNT, APPLIED, CHARGE_ORIGIN) VALUES (9, 1, 'DU', -20, 'F', "
                          "'L')"));
    PreparedData data = BuildPreparedData(m_a, activityQuery, true);
    QCOMPARE(data.Columns.back().Name, QStringLiteral("Amount"));
    QVERIFY(data.Columns.back().Internal);
    // The two callbacks stand in for the charge calculation and the custom calculation. The first
    // returns 20 whatever it is asked; the second throws, to show that a failing custom
    // calculation gives a zero amount and does not end the whole pass.
    WorkOutPaymentAmounts(
        m_a, data, PaymentMethodOf(method, pmNone), QStringLiteral("DU"), 2,
        [](int) { return Decimal(20); },
        [](size_t) -> Decimal { throw ActivityInjected(QStringLiteral("custom fails")); });
    const QVariant v = data.Rows[0][size_t(data.IndexOf(QStringLiteral("Amount")))];
    // Writes a null as a dash so that an empty amount and a zero amount cannot be mistaken for
    // each other.
    QCOMPARE(v.isNull() ? QStringLiteral("-") : v.toString(), amount);
}

// Follows a prepared batch through its life: saved, left with a sort order and a layout, offered
// again, reloaded, and left once more. The offered list shows the state at each step, since a
// reloaded batch disappears from it until it is saved again.
void ProcessesActivityDbTest::leaveAndReload()
{
    members(3);
    PreparedBatchStore store(m_a);
    store.UserID = QStringLiteral("CLERK");
    PreparedData data = BuildPreparedData(m_a, activityQuery, true);
    QCOMPARE(data.Rows.size(), size_t(3));
    // Row 1 is member 2. Sorting three members by name gives the order 3, 2, 1, so this member
    // keeps the middle place and its amount is expected at index 1 again after the reload.
    data.SetAmount(1, Decimal::fromString(QStringLiteral("12.34")));
    const int key = store.SaveNew(QStringLiteral("ACT"), QStringLiteral("FEB"), QString(), 2, data);
    QCOMPARE(store.Available(QStringLiteral("ACT")).size(), size_t(1));

    // Leave: sorted by name, with a layout.
    data.IndexFieldNames = QStringLiteral("LAST_NAME;FIRST_NAME");
    data.Sort();
    const QString layout = ColumnLayout({{QStringLiteral("LAST_NAME"), 12, QStringLiteral("Last")},
                                         {QStringLiteral("Amount"), 10, QStringLiteral("Amount")}});
    // Saves under the existing key with a charge quantity of 3 in place of 2; the list must still
    // hold one batch, now with the new values.
    store.ReSave(key, data, layout, 3);

    const std::vector<StoredBatch> offered = store.Available(QStringLiteral("ACT"));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(offered.size(), size_t(1));
    QCOMPARE(offered[0].Selected, layout);
    QCOMPARE(offered[0].ChargeQuantity, 3);
    // Reading the batch also marks it as in use, which is why the offered list is empty
    // afterwards.
    const PreparedData back = store.Reload(key);
    QCOMPARE(back.IndexFieldNames, QStringLiteral("LAST_NAME;FIRST_NAME"));
    QCOMPARE(back.Rows, data.Rows);
    QCOMPARE(back.Rows[0][0].toLongLong(), 3); // NAME997 first
    QCOMPARE(back.Amount(1), Decimal::fromString(QStringLiteral("12.34")));
    QCOMPARE(back.Columns.size(), data.Columns.size());
    // Index 4 is CREDIT_BALANCE; its type has to survive the storage along with the values.
    QCOMPARE(back.Columns[4].Type, QStringLiteral("decimal"));
    // In use now: no longer offered.
    QVERIFY(store.Available(QStringLiteral("ACT")).empty());
    // Saving again releases the batch, so it is offered once more.
    store.ReSave(key, back, layout, 3);
    QCOMPARE(store.Available(QStringLiteral("ACT")).size(), size_t(1));
}

void ProcessesActivityDbTest::inUseNeedsTypedYes()
{
    members(1);
    PreparedBatchStore store(m_a);
    const int key = store.SaveNew(QStringLiteral("ACT"), QStringLiteral("B"), QString(), 0,
                                  BuildPreparedData(m_a, activityQuery, false));
    // Called only for its side effect of marking the batch as in use; the returned rows are not
    // needed.
    store.Reload(key);
    // No; then Yes and a wrong word; then Yes and YES.
    m_prompts.expectMessage(mrNo, amsg::SBatchInUse);
    QVERIFY(!store.ConfirmInUse(key));
    m_prompts.expectMessage(mrYes, amsg::SBatchInUse);
    // The word is compared with its case: a lower-case yes is refused with a message and the batch
    // stays locked.
    m_prompts.expectInput(QStringLiteral("yes"));
    m_prompts.expectMessage(mrOk, amsg::STypeYes);
    QVERIFY(!store.ConfirmInUse(key));
    QVERIFY(store.Available(QStringLiteral("ACT")).empty());
    m_prompts.expectMessage(mrYes, amsg::SBatchInUse);
    m_prompts.expectInput(QStringLiteral("YES"));
    QVERIFY(store.ConfirmInUse(key));
    QCOMPARE(store.Available(QStringLiteral("ACT")).size(), size_t(1));
    // No answer left over means that every scripted question was really asked, and the next check
    // means that no other one was.
    QCOMPARE(m_prompts.pendingCount(), 0);
    QCOMPARE(m_prompts.unexpectedCount(), 0);
}

void ProcessesActivityDbTest::fileStorage()
{
    members(2);
    PreparedBatchStore store(m_a);
    // Selects storage in a file. The rows then go to a file in the given folder, and the DATA
    // column holds only the name of that file, which the test reads back.
    store.Storage = 1;
    store.Folder = m_folder.path();
    store.UserID = QStringLiteral("CLERK");
    store.Now = [] { return TDateTime::fromDateTime(QDateTime(QDate(2024, 2, 9), QTime(8, 0))); };
    const PreparedData data = BuildPreparedData(m_a, activityQuery, true);
    const int key = store.SaveNew(QStringLiteral("ACT"), QStringLiteral("F"), QString(), 0, data);
    const QString name = m_rows->value(
        QStringLiteral("SELECT CAST(DATA AS VARCHAR(500)) FROM AUTO_ACTIVITY_PREPARE"));
    const QFileInfo file(name);
    QVERIFY2(file.exists(), qPrintable(name));
    QCOMPARE(file.absolutePath(), QFileInfo(m_folder.path()).absoluteFilePath());
    // The name is made of the user id and the day of the store's clock as month, day and year:
    // CLERK on 9 February 2024 gives AUTO_CLERK_020924_. Only the beginning is compared because
    // more text follows it.
    QVERIFY(file.fileName().startsWith(QStringLiteral("AUTO_CLERK_020924_")));
    QVERIFY(file.suffix().isEmpty());
    // Masks out everything except the rights of group and others and expects nothing to remain,
    // since the file holds members' data and is meant for its owner alone.
    QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                   QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QCOMPARE(store.Reload(key).Rows, data.Rows);
    // An empty text means that the deletion went through. Both parts have to go, the file and the
    // row that names it.
    QCOMPARE(store.Delete(key), QString());
    QVERIFY(!QFileInfo::exists(name));
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM AUTO_ACTIVITY_PREPARE")),
             QStringLiteral("0"));
}

void ProcessesActivityDbTest::splitAmount_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("costs");
    // Shares are cut to whole cents and the last one takes the rest: 100.00 over 3 gives 33.33
    // twice and then 33.34, which adds up to 100.00 again. For 0.02 over 3 a share would be less
    // than a cent, so no charges result, and a quantity of 0 gives none either.
    QTest::newRow("100 over 3") << "100.00" << 3 << "33.33,33.33,33.34";
    QTest::newRow("one charge") << "25.00" << 1 << "25.00";
    QTest::newRow("below a cent each") << "0.02" << 3 << "";
    QTest::newRow("no quantity") << "10.00" << 0 << "";
}

void ProcessesActivityDbTest::splitAmount()
{
    QFETCH(QString, amount);
    QFETCH(int, quantity);
    QFETCH(QString, costs);
    QStringList got;
    for (const Decimal d : SplitAmount(Decimal::fromString(amount), quantity))
        got << d.toString(2);
    QCOMPARE(got.join(QLatin1Char(',')), costs);
}

void ProcessesActivityDbTest::creationCharges_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("charges");
    // The amount of 100 that the test sets is shared out only in this row, where the charge code
    // takes a typed cost. In the DU row the calculator sets the price, 10.00 for each of the two
    // charges.
    QTest::newRow("typed amount over 3") << int(cmAmountField) << "AM" << 3 << "33.33,33.33,33.34";
    QTest::newRow("charge code and quantity") << int(cmNewCharges) << "DU" << 2 << "10.00,10.00";
    // The calculator returns 0, so no charge row is expected, yet the member still counts as done
    // and the payment is still written.
    QTest::newRow("a zero charge is not written") << int(cmNewCharges) << "ZR" << 1 << "";
    QTest::newRow("no charges") << int(cmNone) << "DU" << 1 << "";
}

void ProcessesActivityDbTest::creationCharges()
{
    QFETCH(int, method);
    QFETCH(QString, code);
    QFETCH(int, quantity);
    QFETCH(QString, charges);
    members(1);
    PreparedData data = BuildPreparedData(m_a, activityQuery, true);
    data.SetAmount(0, Decimal(100));
    QCOMPARE(create(settings(TChargeMethod(method), code, quantity), data), 1);
    // Compared before the charges so that a failed member shows its error text in the test output
    // and not just a missing amount.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT LIST(ERROR_MESSAGE) FROM AUTO_ACTIVITY_ERROR")),
             QString());
    // Leaves out charges that belong to a payment unless their origin is O. The inner query sorts
    // first, so that the list comes out in the order of charge date and id and the cent left over
    // stands last.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT LIST(CHARGE_AMOUNT, ',') FROM (SELECT "
                                          "CHARGE_AMOUNT FROM CHARGE WHERE PAYMENT_TABLE_ID IS "
                                          "NULL OR CHARGE_ORIGIN = 'O' ORDER BY CHARGE_DATE, "
                                          "CHARGE_TABLE_ID)")),
             charges);
    // The payment is the full amount of 100.00 in every data row, whichever charges were made.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) || '/' || MAX(PAYMENT_AMOUNT) FROM "
                                          "PAYMENT")),
             QStringLiteral("1/100.00"));
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM AUTO_ACTIVITY_ERROR")),
             QStringLiteral("0"));
    // From 10 February a monthly step leads to March, and the reminder day Last makes it the 31st.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT CAST(NEXT_ACTIVITY_DATE AS DATE) FROM "
                                          "AUTO_ACTIVITY")),
             QStringLiteral("2024-03-31"));
}

void ProcessesActivityDbTest::failingChargeLeavesNothing()
{
    members(3, Decimal(5));
    PreparedData data = BuildPreparedData(m_a, activityQuery, true);
    for (size_t row = 0; row < data.Rows.size(); ++row)
        data.SetAmount(row, Decimal(25));
    // Runs the creation twice with a different member failing, first 2 and then 3. The error table
    // is left alone between the runs, so the second run itself has to remove the error of the
    // first.
    for (int runNo = 1; runNo <= 2; ++runNo) {
        m_rows->exec(QStringLiteral("DELETE FROM CHARGE"));
        m_rows->exec(QStringLiteral("DELETE FROM PAYMENT"));
        m_rows->exec(QStringLiteral("DELETE FROM MEMBER_TRANSACTION"));
        // The batch must go as well, because a run with the same batch name as an existing batch
        // is stopped.
        m_rows->exec(QStringLiteral("DELETE FROM TRANSACTION_BATCH"));
        m_rows->exec(QStringLiteral("UPDATE MEMBER SET CREDIT_BALANCE = 5"));
        const int failing = runNo == 1 ? 2 : 3;
        const int done = create(
            settings(cmNewCharges, QStringLiteral("DU"), 2), data, [failing](ActivityCreator &c) {
                int charges = 0;
                // The counter is captured by value in a mutable lambda, so the hook carries its
                // own count and does not refer to a local variable that is gone by the time it is
                // called. It throws at the failing member's second CHARGE step. With a quantity of
                // 2 the first charge has already been handled, so there is something to undo.
                c.BeforeStep = [failing, charges](const QString &step, int member) mutable {
                    if (member == failing && step == QLatin1String("CHARGE") && ++charges == 2)
                        throw ActivityInjected(QStringLiteral("no calc"));
                };
            });
        // The failing member is included in the result: three members were worked through,
        // although only two have a transaction.
        QCOMPARE(done, 3);
        QCOMPARE(m_rows->rows(QStringLiteral("SELECT MEMBER_TABLE_ID, COUNT(*) FROM "
                                             "MEMBER_TRANSACTION GROUP BY 1 ORDER BY 1")),
                 failing == 2 ? QStringLiteral("1:1;3:1") : QStringLiteral("1:1;2:1"));
        QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE MEMBER_TABLE_ID "
                                              "= ?"),
                               {failing}),
                 QStringLiteral("0"));
        QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM PAYMENT P JOIN "
                                              "MEMBER_TRANSACTION T ON T.TRANSACTION_TABLE_ID = "
                                              "P.TRANSACTION_TABLE_ID WHERE T.MEMBER_TABLE_ID = ?"),
                               {failing}),
                 QStringLiteral("0"));
        // The balance must be back at 5, the value set before the run.
        QCOMPARE(m_rows->value(QStringLiteral("SELECT CREDIT_BALANCE FROM MEMBER WHERE "
                                              "MEMBER_TABLE_ID = ?"),
                               {failing}),
                 QStringLiteral("5"));
        // Only this run's error, numbered from 1, with the member and the error text.
        QCOMPARE(m_rows->rows(QStringLiteral("SELECT AUTO_ACTIVITY_ERROR_ID, ERROR_INDEX, "
                                             "MEMBER_TABLE_ID, ERROR_MESSAGE FROM "
                                             "AUTO_ACTIVITY_ERROR")),
                 QStringLiteral("1:1:%1:ID%1 / NAME%2, PAT / ,  / no calc")
                     .arg(failing)
                     .arg(1000 - failing));
    }
}

void ProcessesActivityDbTest::stoppedRunAndLock()
{
    members(2);
    PreparedData data = BuildPreparedData(m_a, activityQuery, true);
    // The first run succeeds and makes the batch that the second one will collide with.
    QCOMPARE(create(settings(cmNone, QString(), 0), data), 2);
    QCOMPARE(m_rows->value(QStringLiteral("SELECT CAST(NEXT_ACTIVITY_DATE AS DATE) FROM "
                                          "AUTO_ACTIVITY")),
             QStringLiteral("2024-03-31"));
    // Runs the same creation again and hands back the error text, or an empty text when nothing
    // was thrown, so that the caller can compare it.
    const auto message = [&] {
        try {
            create(settings(cmNone, QString(), 0), data);
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    };
    // The batch cannot be made again under the same name: the run stops, says so and leaves the
    // schedule.
    const QString stopped = message();
    QVERIFY2(stopped.startsWith(amsg::SStopped) && stopped.endsWith(amsg::SStoppedKept),
             qPrintable(stopped));
    QCOMPARE(m_rows->value(QStringLiteral("SELECT CAST(NEXT_ACTIVITY_DATE AS DATE) FROM "
                                          "AUTO_ACTIVITY")),
             QStringLiteral("2024-03-31"));
    // The two transactions are those of the first run; the stopped one added none.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION")),
             QStringLiteral("2"));

    // Another workstation is creating the same activity.
    m_rows->exec(QStringLiteral("DELETE FROM MEMBER_TRANSACTION"));
    // With the earlier batch out of the way, the name can no longer stop the run, so the lock is
    // the only reason left.
    m_rows->exec(QStringLiteral("DELETE FROM TRANSACTION_BATCH"));
    // The lock has to be held by a separate connection. WITH LOCK keeps the row until its
    // transaction ends, so the transaction stays open while the creation is tried.
    fb::Attachment other = m_db->attach();
    fb::Transaction holding(other);
    other.queryValue(holding,
                     QStringLiteral("SELECT AUTO_ACTIVITY_CODE FROM AUTO_ACTIVITY WITH LOCK"));
    QCOMPARE(message(), amsg::SInUse);
    // Releases the row, then the check below shows that the refused run had not made a batch.
    holding.rollback();
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_BATCH")),
             QStringLiteral("0"));
}

void ProcessesActivityDbTest::invariantsAfter200Members()
{
    const int count = 200;
    members(count, Decimal(3));
    PreparedData data = BuildPreparedData(m_a, activityQuery, true);
    // Amounts that pay the new charge exactly, partly, over, or nothing at all.
    const char *amounts[] = {"10.00", "4.50", "25.00", "0", "10.01"};
    // Each of the five amounts goes to 40 of the 200 members. Every member starts with a credit of
    // 3 and gets a charge of 10. If a payment of 25.00 settles it, 15 is left as credit on the
    // payment, and the member's balance has to be 3 + 25 - 10 = 18; the sums further down check
    // this relation for every payment and member.
    for (size_t row = 0; row < data.Rows.size(); ++row)
        data.SetAmount(row, Decimal::fromString(QLatin1String(amounts[row % 5])));
    // An interval of 30 does not divide 200: six times 30 is 180, which leaves 20 members for a
    // last, incomplete group. The counts below show whether these are kept too.
    const int done = create(settings(cmNewCharges, QStringLiteral("DU"), 1), data,
                            [](ActivityCreator &c) { c.CommitInterval = 30; });
    QCOMPARE(done, count);
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM AUTO_ACTIVITY_ERROR")),
             QStringLiteral("0"));
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION")),
             QString::number(count));
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE CHARGE_ORIGIN = "
                                          "'O' AND CONTROL_FLAG <> 132096")),
             QString::number(count));
    // Conservation per payment.
    QCOMPARE(m_rows->value(QStringLiteral(
                 "SELECT COUNT(*) FROM PAYMENT P WHERE P.PAYMENT_AMOUNT - P.CREDIT_AMOUNT <> "
                 "COALESCE((SELECT SUM(C.CHARGE_AMOUNT) FROM CHARGE C WHERE C.PAYMENT_TABLE_ID = "
                 "P.PAYMENT_TABLE_ID AND C.APPLIED = 'T'), 0)")),
             QStringLiteral("0"));
    // Credit balance: what was there plus the payments made less what they settled.
    QCOMPARE(m_rows->value(QStringLiteral(
                 "SELECT COUNT(*) FROM MEMBER M WHERE M.CREDIT_BALANCE <> 3 + COALESCE((SELECT "
                 "SUM(P.PAYMENT_AMOUNT) FROM PAYMENT P JOIN MEMBER_TRANSACTION T ON "
                 "T.TRANSACTION_TABLE_ID = P.TRANSACTION_TABLE_ID WHERE T.MEMBER_TABLE_ID = "
                 "M.MEMBER_TABLE_ID), 0) - COALESCE((SELECT SUM(C.CHARGE_AMOUNT) FROM CHARGE C "
                 "WHERE C.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID AND C.APPLIED = 'T'), 0)")),
             QStringLiteral("0"));
    // Some were settled, none twice, and a second application changes nothing.
    QVERIFY(
        m_rows->value(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE APPLIED = 'T'")).toInt() >
        0);
    // A settled charge has to name the payment that settled it.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE APPLIED = 'T' AND "
                                          "PAYMENT_TABLE_ID IS NULL")),
             QStringLiteral("0"));
    // Keeps the charges as text, including which payment each belongs to, to compare them with the
    // state after the second application.
    const QString state = m_rows->rows(QStringLiteral(
        "SELECT CHARGE_TABLE_ID, CHARGE_AMOUNT, APPLIED, PAYMENT_TABLE_ID FROM CHARGE ORDER BY 1"));
    {
        dues::KrqPaymentApplier again(m_a, dues::KrqPaymentApplier::DefaultRules());
        dues::ApplyPaymentsSelection selection;
        // The batch table was emptied before the test, so the highest id is the batch of this run.
        selection.TargetBatchID =
            m_rows->value(QStringLiteral("SELECT MAX(TRANSACTION_BATCH_TABLE_ID) FROM "
                                         "TRANSACTION_BATCH"));
        again.Run(selection);
    }
    QCOMPARE(m_rows->rows(QStringLiteral("SELECT CHARGE_TABLE_ID, CHARGE_AMOUNT, APPLIED, "
                                         "PAYMENT_TABLE_ID FROM CHARGE ORDER BY 1")),
             state);
    // Amount hygiene: two decimals at most everywhere.
    QCOMPARE(m_rows->value(QStringLiteral(
                 "SELECT COUNT(*) FROM CHARGE WHERE CHARGE_AMOUNT * 100 <> CAST(CHARGE_AMOUNT * "
                 "100 AS BIGINT)")),
             QStringLiteral("0"));
    // A value with at most two decimals is a whole number once multiplied by 100, so the cast
    // changes nothing. The payments of 10.01 are there to leave a single cent over.
    QCOMPARE(m_rows->value(QStringLiteral(
                 "SELECT COUNT(*) FROM PAYMENT WHERE CREDIT_AMOUNT * 100 <> CAST(CREDIT_AMOUNT * "
                 "100 AS BIGINT)")),
             QStringLiteral("0"));
}

// Goes through the form's own button twice: the first click prepares a batch and leaves it, the
// second picks it up and creates the activities. The hooks take the place of the dialogs, so each
// has to be set before the click that needs it.
void ProcessesActivityDbTest::listFormLeaveThenCreate()
{
    members(3);
    // Turns the shared definition into one that charges DU once per member and derives the payment
    // from that charge. These columns are not reset by init, so tests that run later find them as
    // set here.
    m_rows->exec(QStringLiteral("UPDATE AUTO_ACTIVITY SET ACTIVITY_QUERY = ?, INCLUDE_PAYMENT = "
                                "'T', PAYMENT_METHOD = 'C', CHARGE_METHOD = 'C', CHARGE_CODE = "
                                "'DU', CHARGE_QUANTITY = 1"),
                 {activityQuery});
    auto *form = TForm::Create<TAutoActivityChoiceForm>();
    // A failing check returns from the test at once, so the form is deleted by the guard and not
    // by a line at the end.
    const auto cleanup = qScopeGuard([form] { delete form; });
    // The form makes its own calculator object, so the constant price of 10 for DU is added
    // through this hook, under the name the charge type item uses.
    form->OnCalculatorCreated = [](QObject &calc) {
        auto *ten = new TzbvConstantCalc(&calc);
        ten->setObjectName(QStringLiteral("ActTen"));
        ten->ConstantValue = Decimal(10);
    };
    QVERIFY(form->SetSelection(QStringLiteral("ACT")));

    // A new batch: named, counted, amounts from the charge code, reviewed and left sorted.
    form->AskBatchName = [] { return std::optional<QString>(QStringLiteral("FEB RUN")); };
    QString caption;
    // Stands in for the user in the review window: notes the caption, sorts by name and leaves
    // without creating.
    form->ReviewBatch = [&caption](TCustomAutoActivityPrepareForm &prepare) {
        caption = prepare.Caption();
        prepare.SortBy(QStringLiteral("LAST_NAME"));
        return int(TCustomAutoActivityPrepareForm::crLeave);
    };
    m_prompts.expectMessage(mrYes, amsg::ConfirmPrepare(3));
    form->ActivityTB->Click();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(caption, QStringLiteral("Prepare Automatic Activities: Batch payments/FEB RUN"));
    // Sorting by the last name also brings in the first name as the second key, and the pair is
    // stored with the batch.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT INDEX_FIELD_NAMES FROM AUTO_ACTIVITY_PREPARE")),
             QStringLiteral("LAST_NAME;FIRST_NAME"));
    // Leaving a batch must not create any transactions yet.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION")),
             QStringLiteral("0"));

    // Back to it: the rows in their order with their amounts, then Create.
    std::vector<StoredBatch> offered;
    // Keeps a copy of what was offered for the check below and picks the first batch, as a user
    // would from the list.
    form->ChooseBatch = [&offered](const std::vector<StoredBatch> &batches) {
        offered = batches;
        return std::optional<int>(batches.front().Key);
    };
    QStringList reviewed;
    form->ReviewBatch = [&reviewed](TCustomAutoActivityPrepareForm &prepare) {
        // Saves a picture of the window only when the environment variable names a folder; an
        // ordinary run skips this.
        if (const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR"); !dir.isEmpty()) {
            prepare.show();
            QCoreApplication::processEvents();
            prepare.grab().save(QDir(dir).filePath(QStringLiteral("autoactivity-prepare.png")));
        }
        const PreparedData rows = prepare.Data();
        // Notes member id and amount row by row, so that a single comparison covers the order and
        // the values.
        for (size_t row = 0; row < rows.Rows.size(); ++row)
            reviewed << rows.Rows[row][0].toString() + QLatin1Char('=') +
                            rows.Amount(row).toString(2);
        return int(TCustomAutoActivityPrepareForm::crCreate);
    };
    form->AskCreateQuestions = [](QString &name, TDateTime &period, TDateTime &date) {
        name = QStringLiteral("FEB RUN");
        period = EncodeDate(2024, 2, 29);
        date = EncodeDate(2024, 2, 10);
        return true;
    };
    // The form needs the same connection to the payment applier that create gives the creator;
    // without it the new charges would not be settled here.
    form->ApplyPayments = [this](int batch, TDateTime period) {
        dues::KrqPaymentApplier applier(m_c->database->Attachment(),
                                        dues::KrqPaymentApplier::DefaultRules());
        dues::ApplyPaymentsSelection selection;
        selection.TargetBatchID = QString::number(batch);
        selection.BatchPeriod = period;
        applier.Run(selection);
    };
    m_prompts.expectMessage(mrOk, amsg::Complete(3));
    form->ActivityTB->Click();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(offered.size(), size_t(1));
    // Member 3 is NAME997 and comes first by name, so the order saved with the batch has survived.
    // Each amount is one DU charge of 10.
    QCOMPARE(reviewed, QStringList({"3=10.00", "2=10.00", "1=10.00"}));
    QCOMPARE(form->MembersDone, 3);
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION")),
             QStringLiteral("3"));
    // Each new charge settled by its payment; the prepared batch is gone.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE CHARGE_ORIGIN = "
                                          "'O' AND APPLIED = 'T'")),
             QStringLiteral("3"));
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM AUTO_ACTIVITY_PREPARE")),
             QStringLiteral("0"));
    QCOMPARE(m_prompts.unexpectedCount(), 0);
}

/// The template is looked for in the custom folder (the option as it stands), then in the
/// standard folder; the report lists every error of the definition's last run.
void ProcessesActivityDbTest::errorReport()
{
    // Needs TH_SOURCE_DIR to point to the source tree, because the shipped template is read from
    // there.
    const QString standard =
        qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/dues/reports");
    const QString shipped = standard + QLatin1Char('/') + amsg::SErrorReportTemplate;
    QTemporaryDir custom;
    // The custom folder is still empty, so the search falls through to the standard one; once the
    // template is copied there, the custom one wins.
    QCOMPARE(ErrorReportTemplate(custom.path() + QLatin1Char('/'), standard), shipped);
    QVERIFY(QFile::copy(shipped, custom.filePath(amsg::SErrorReportTemplate)));
    QCOMPARE(ErrorReportTemplate(custom.path() + QLatin1Char('/'), standard),
             custom.filePath(amsg::SErrorReportTemplate));
    // The custom folder is joined to the file name as it stands. Without a separator at its end
    // the copy is not found and the shipped template is used. The standard folder may end in a
    // separator without getting a second one.
    QCOMPARE(ErrorReportTemplate(custom.path(), standard + QLatin1Char('/')), shipped);
    const QString missing = custom.filePath(QStringLiteral("none"));
    try {
        ErrorReportTemplate(QString(), missing);
        // QFAIL records the failure and returns from the test; it throws nothing, so the handler
        // below does not catch it.
        QFAIL("a missing template was accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(),
                 amsg::ErrorReportMissing(missing + QLatin1Char('/') + amsg::SErrorReportTemplate));
    }

    // The text is 133 letters and an ending of 12 characters, 145 in all. Finding the ending in
    // the report shows that a long message is printed to its end and not cut off.
    const QString longText = QStringLiteral("x").repeated(133) + QStringLiteral(" END OF TEXT");
    // Error n belongs to member 100 + n, so the 129 looked for in the report is the member of
    // error 29. The number 30 gets the long text in place of its usual one.
    for (int n = 1; n <= 30; ++n)
        m_rows->exec(QStringLiteral("INSERT INTO AUTO_ACTIVITY_ERROR (AUTO_ACTIVITY_ERROR_ID, "
                                    "AUTO_ACTIVITY_CODE, ERROR_INDEX, ERROR_MESSAGE, "
                                    "MEMBER_TABLE_ID, ERROR_DATE) VALUES (?, 'ACT', 1, ?, ?, "
                                    "'2024-02-10')"),
                     {n, n == 30 ? longText : QStringLiteral("ID%1 / failure %1").arg(n), 100 + n});
    // Has the same error id as a row of ACT but another code, so it shows up if the report does
    // not select by definition.
    m_rows->exec(QStringLiteral("INSERT INTO AUTO_ACTIVITY_ERROR (AUTO_ACTIVITY_ERROR_ID, "
                                "AUTO_ACTIVITY_CODE, ERROR_MESSAGE) VALUES (1, 'OTHER', "
                                "'another definition')"));
    InstallKzwReportPack();
    auto *form = TForm::Create<TAutoActivityChoiceForm>();
    const auto cleanup = qScopeGuard([form] { delete form; });
    form->AutoActivityCode = QStringLiteral("ACT");
    // With no custom folder the form has to take the template from the standard folder.
    form->CustomReportDirectory.clear();
    form->StandardReportDirectory = standard;
    // Sends the report to a file, from which the test can read the printed text back.
    form->ErrorReportDevice = QStringLiteral("PDF");
    form->ErrorReportFile = m_folder.filePath(QStringLiteral("errors.pdf"));
    form->PrintErrorReport();
    const QString text = duesreporttest::pdfText(form->ErrorReportFile);
    for (const QString &shown : {QStringLiteral("Automatic Activity Errors for Batch payments"),
                                 QStringLiteral("Errors: 30"), QStringLiteral("ID1 / failure 1"),
                                 QStringLiteral("ID29 / failure 29"), QStringLiteral("129"),
                                 QStringLiteral("02/10/2024"), QStringLiteral("xxxxx END OF TEXT")})
        QVERIFY2(text.contains(shown), qPrintable(shown + " not in:\n" + text));
    QVERIFY(!text.contains(QStringLiteral("another definition")));
    // Errors are listed by number and not by text: sorted as text, ID29 would come before ID3.
    QVERIFY(text.indexOf(QStringLiteral("ID3 / failure 3")) <
            text.indexOf(QStringLiteral("ID29 / failure 29")));
}

QTEST_MAIN(ProcessesActivityDbTest)
#include "tst_processes_activity_db.moc"
