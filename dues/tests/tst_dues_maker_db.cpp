// The transaction maker on a real embedded database: number reservation, batch names, charges
// kept or dropped, look-ups by member ID, count codes, member write-back, and runs of a few
// members with one member failing halfway; look-ups by encrypted ID and the batch error report.

#include "data/core/zbvSQLWriter.h"
#include "data/tests/FacadeTestSupport.h"
#include "dues/engine/TransactionMaker.h"
#include "dues/setup/zbvCustomCalc.h"
#include "dues/tests/ReportTestSupport.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "framework/core/SearchTerms.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "testsupport/TestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>

using facadetest::Connected;
using testsupport::TestDatabase;
using namespace transmaker_messages;

namespace {

// Options for the maker under test: only TransactionGeneratorCode exists, with the value T, and
// any other name falls back to the caller's default. The maker's behaviour therefore does not
// depend on a stored configuration.
class MakerTestOptions : public IOptionsAdapter
{
public:
    bool HasOption(const QString &name) const override
    {
        return name == QLatin1String("TransactionGeneratorCode");
    }
    QVariant Value(const QString &name) const override { return ValueDef(name, QString()); }
    QVariant ValueDef(const QString &name, const QVariant &defaultValue) const override
    {
        return HasOption(name) ? QVariant(QStringLiteral("T")) : defaultValue;
    }
};

// Handed to each maker by address, so it has to outlive them all.
const MakerTestOptions makerTestOptions;

/// A step the test makes fail.
class MakerInjected : public Exception
{
public:
    using Exception::Exception;
};

/// A reversible stand-in for the government-ID cipher: deterministic like the real one.
class MakerGovIds : public IGovIdService
{
public:
    void CheckInitialized() const override {}
    QString Encrypt(const QString &Value) override
    {
        // Equal input gives equal ciphertext, which lets the look-ups compare encrypted IDs
        // directly: 111-11-1111 becomes ENC:1111-11-111.
        QString reversed(Value);
        std::reverse(reversed.begin(), reversed.end());
        // An empty ID stays empty and does not become a bare prefix.
        return Value.isEmpty() ? QString() : QStringLiteral("ENC:") + reversed;
    }
    QString Decrypt(const QString &Value) override
    {
        if (Value.isEmpty())
            return QString();
        // Text without the prefix raises, so a test that decrypts a plain or masked ID by mistake
        // fails loudly.
        if (!Value.startsWith(QLatin1String("ENC:")))
            throw Exception(QStringLiteral("Invalid file format"));
        QString plain = Value.mid(4);
        std::reverse(plain.begin(), plain.end());
        return plain;
    }
    void MakeSSNTable() override {}
    void ClearSSNTable() override {}
};

// The service is registered by address, so this object has static lifetime.
MakerGovIds makerGovIds;

/// Encrypted IDs on for one test: members 1, 4 and 5 keep only the masked ID and the
/// ciphertext, as a converted office does.
auto makerEncryptedIds(const std::function<void(const QString &)> &exec)
{
    // The service is set before the switch goes on, and the guard takes them back in the reverse
    // order, so encryption is not on without a service. The caller must keep the returned guard in
    // a named variable; a discarded one would switch everything off at once.
    SetGovIdService(&makerGovIds);
    SetMainWindowEncryptedSSN(true);
    exec("update MEMBER set MEMBER_ID = '000-00-1111', E_MEMBER_ID = '" +
         makerGovIds.Encrypt(QStringLiteral("111-11-1111")) + "' where MEMBER_TABLE_ID = 1");
    // Members 4 and 5 get the same mask and the same ciphertext, so their ID stays a shared one
    // when encrypted.
    exec("update MEMBER set MEMBER_ID = '000-00-4444', E_MEMBER_ID = '" +
         makerGovIds.Encrypt(QStringLiteral("444-44-4444")) + "' where MEMBER_TABLE_ID in (4, 5)");
    return qScopeGuard([] {
        SetMainWindowEncryptedSSN(false);
        SetGovIdService(nullptr);
    });
}

} // namespace

// Runs the transaction maker against a real database and reads the result back with SQL. The
// database and the maker's connection live for the whole class, while init rewrites the rows
// before each test and each table row. A test takes a configured maker from newMaker, usually
// reserves numbers, and drives members through runMember or single steps. The checks use value and
// count, which open their own attachment and so see only committed work: a test that starts a
// transaction must commit it before checking.
class DuesMakerDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void numberReservation_data();
    void numberReservation();
    void batchNames();
    void zeroCharges_data();
    void zeroCharges();
    void memberLookupByID();
    void countCode();
    void memberWriteBackKeepsOtherEdits();
    void runOfMembers();
    void failingMemberLeavesNothing_data();
    void failingMemberLeavesNothing();
    void encryptedLookups_data();
    void encryptedLookups();
    void encryptedIdsStayOutOfMessages();
    void batchErrorReport();

private:
    std::unique_ptr<TTransMakerForm> newMaker();
    /// One member of a run as automatic activities drive it: transaction, payment, one charge,
    /// payment date, credit balance with its audit, member row.
    void runMember(TCustomTransMakerForm &maker, int memberId, const QString &chargeCode,
                   Decimal payment);
    QString value(const QString &sql);
    // Empty text converts to 0, so a NULL result also reads as zero.
    int count(const QString &sql) { return value(sql).toInt(); }
    void exec(const QString &sql);

    // Declared before the connection because members are destroyed in reverse order and the
    // connection must go first.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
};

void DuesMakerDbTest::initTestCase()
{
    InstallKzwReportPack();
    m_db = std::make_unique<TestDatabase>();
    // The name has to match the DatabaseName that newMaker sets, as that is how the maker finds
    // this connection.
    m_c = std::make_unique<Connected>(*m_db, framework::MainDatabaseName);
}

void DuesMakerDbTest::cleanupTestCase()
{
    // The connection is closed before the database under it goes away.
    m_c.reset();
    m_db.reset();
}

/// Every test starts from the same members, set-up and payment dates, with nothing written.
void DuesMakerDbTest::init()
{
    // Rows that carry another table's key are deleted first: charges and payments before
    // transactions, transactions before batches, payment dates before members. The calculation
    // names in the charge items must match the object names given in newMaker.
    const char *const setup[] = {
        "delete from CHARGE",
        "delete from PAYMENT",
        "delete from ACTIVITY_DETAIL_VALUE",
        "delete from AUTO_AUDIT",
        "delete from MEMBER_TRANSACTION",
        "delete from TRANSACTION_BATCH",
        "delete from CHARGE_BATCH",
        "delete from MEMBER_PAYMENT_DATE",
        "delete from MEMBER_CHARGE_STATUS",
        "delete from MEMBER",
        "delete from CHARGE_TYPE_ITEM",
        "delete from CHARGE_TYPE",
        "insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, CREDIT_BALANCE, "
        "INACTIVE_RECORD) values (1, '111-11-1111', 'ONE', 0, 'F')",
        "insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, CREDIT_BALANCE, "
        "INACTIVE_RECORD) values (2, '222-22-2222', 'TWO', 5, 'F')",
        "insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, CREDIT_BALANCE, "
        "INACTIVE_RECORD) values (3, '333-33-3333', 'THREE', 0, 'F')",
        // One ID held by two members.
        "insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, INACTIVE_RECORD) "
        "values (4, '444-44-4444', 'FOUR', 'F')",
        "insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, INACTIVE_RECORD) "
        "values (5, '444-44-4444', 'FIVE', 'T')",
        "insert into CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE) values ('DU', 'M')",
        "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, CALC_NAME, DATE_VARIABLE_TYPE) "
        "values ('DU', 1, 'MakerTen', 'M')",
        "insert into CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE) values ('TINY', 'M')",
        "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, CALC_NAME, DATE_VARIABLE_TYPE) "
        "values ('TINY', 1, 'MakerTiny', 'M')",
        "insert into CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE) values ('CT', 'C')",
        "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, CALC_NAME, DATE_VARIABLE_TYPE) "
        "values ('CT', 1, 'MakerTen', 'C')",
    };
    // The set-up runs on its own attachment and is committed at the end, so that the maker's
    // connection can see it.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    for (const char *sql : setup)
        a.execute(t, QString::fromLatin1(sql));
    // Members 1 to 3 are charged and paid through January 31, which makes February the next month
    // to charge. Members 4 and 5 serve the look-ups only and get no dates.
    for (int member = 1; member <= 3; ++member) {
        for (const char *code : {"DU", "TINY"})
            a.execute(t,
                      QStringLiteral("insert into MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, "
                                     "CHARGE_CODE, CHARGE_THRU_DATE, PAID_THRU_DATE) values "
                                     "(?, ?, '2024-01-31', '2024-01-31')"),
                      {member, QString::fromLatin1(code)});
    }
    // The count code keeps a number instead of a date. It starts at 5, so the next charge is
    // number 6.
    a.execute(t, QStringLiteral("insert into MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, CHARGE_CODE, "
                                "CHARGE_THRU_COUNT) values (1, 'CT', 5)"));
    t.commit();
}

std::unique_ptr<TTransMakerForm> DuesMakerDbTest::newMaker()
{
    // The order of calls matters: the database name is set before the form is created, the
    // calculation form has to exist before the constants are added to it, and the charges are
    // initialised last, when names and period are known.
    auto maker = std::make_unique<TTransMakerForm>(nullptr, &makerTestOptions);
    maker->DatabaseName = framework::MainDatabaseName;
    maker->FormCreate();
    maker->InitializeChargeCalc();
    const auto constant = [&](const char *name, const char *amount) {
        auto *calc = new TzbvConstantCalc(maker->MyChargeCalcForm);
        // The object name is what CALC_NAME in the charge items refers to. A renamed constant
        // would no longer be found for its charge code.
        calc->setObjectName(QLatin1String(name));
        calc->ConstantValue = Decimal::fromString(QLatin1String(amount));
    };
    constant("MakerTen", "10");
    // 0.0005 is more than zero but rounds to 0.00 in cents, which is the case zeroCharges needs.
    constant("MakerTiny", "0.0005");
    maker->UserCode = QStringLiteral("CLERK");
    maker->BatchOwner = QStringLiteral("CLERK");
    maker->TransBatchName = QStringLiteral("AUTO RUN 1");
    maker->ChargeBatchName = QStringLiteral("AUTO CHARGES 1");
    // The last day of February in a leap year, which the run has to reach from January 31.
    maker->TransPeriodDate = EncodeDate(2024, 2, 29);
    maker->PaymentTypeCode = QStringLiteral("CASH");
    // The clock is fixed so that results do not change with the day the tests run.
    maker->Now = [] { return EncodeDate(2024, 2, 10); };
    maker->InitializeCharges();
    return maker;
}

void DuesMakerDbTest::runMember(TCustomTransMakerForm &maker, int memberId,
                                const QString &chargeCode, Decimal payment)
{
    // One member's steps go in as a single callback. If one of them throws, the maker undoes this
    // member's work and passes the exception on, which failingMemberLeavesNothing relies on. A
    // step placed outside the callback would not be undone.
    maker.runMember([&] {
        // The maker keeps the key as number and as text, and both must be set together: the error
        // for a missing member shows the text.
        maker.MemberTableID = memberId;
        maker.MemberTableIDStr = QString::number(memberId);
        maker.ActivityCode = QStringLiteral("AUTO");
        maker.TransDate = EncodeDate(2024, 2, 10);
        maker.AutoTimeStamp = false;
        maker.PaymentAmount = payment;
        maker.GetMemberInfoFromTableID();
        maker.CreateTransaction();
        maker.UpdateMemberInfo();
        // No payment row is written for a zero amount, as in countCode.
        if (payment != Decimal())
            maker.CreatePayment();
        maker.ChargeCode = chargeCode;
        maker.GetMemberPaymentDateInfo();
        maker.UpdateMemberPaymentDateInfo();
        // MakeCharge works out the charge and says whether to keep it, and InsertCharge writes it.
        // Inserting after a false result would store a charge the rules had dropped.
        if (maker.MakeCharge(nullptr, nullptr, 1, Decimal(), Decimal(), TDateTime(), false))
            maker.InsertCharge();
        // Runs whether or not a charge was kept, so nothing of this member's charges carries over
        // to the next.
        maker.CleanupCharges();
        maker.PostMemberPaymentDateInfo();
        TField *credit = maker.Member_SW->FieldByName(QStringLiteral("CREDIT_BALANCE"));
        // The old balance is held because the audit record needs both values after the field has
        // changed. For member 2 these are 5.00 and 30.00.
        const Decimal before = credit->AsCurrency();
        credit->SetAsCurrency(before + payment);
        maker.CreateAutoAuditRecord(QStringLiteral("MEMBER"), QStringLiteral("CREDIT_BALANCE"),
                                    before.toString(2), (before + payment).toString(2));
        // The member row is posted last, so a failure here comes when the transaction, payment,
        // charge and payment date are already written.
        maker.PostMemberinfo();
    });
}

QString DuesMakerDbTest::value(const QString &sql)
{
    // A fresh attachment sees only what has been committed, so an open transaction of the maker's
    // connection stays invisible here.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    // NULL becomes empty text, and trimming removes the blanks that fixed-width columns are padded
    // with.
    return v.isNull() ? QString() : v.toString().trimmed();
}

void DuesMakerDbTest::exec(const QString &sql)
{
    // Commits at once on its own attachment, which lets a test play a second workstation.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    a.execute(t, sql);
    t.commit();
}

void DuesMakerDbTest::numberReservation_data()
{
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<bool>("initialize");
    QTest::addColumn<int>("transactions");
    QTest::addColumn<QString>("error");
    // With a maximum of zero the reservation itself raises, before any transaction is tried.
    QTest::newRow("no count") << 0 << true << 0 << STransMaxCount;
    // The maximum is set but InitializeTransactions is not called, so the first CreateTransaction
    // raises.
    QTest::newRow("never reserved") << 2 << false << 1 << SMustInitialize;
    // The first two transactions succeed and the third raises, which leaves two rows behind.
    QTest::newRow("two numbers, three transactions") << 2 << true << 3 << SOutOfNumbers;
    QTest::newRow("enough numbers") << 3 << true << 3 << QString();
}

void DuesMakerDbTest::numberReservation()
{
    QFETCH(int, maxCount);
    QFETCH(bool, initialize);
    QFETCH(int, transactions);
    QFETCH(QString, error);
    auto maker = newMaker();
    maker->TransMaxCount = maxCount;
    QString raised;
    QStringList numbers;
    try {
        if (initialize)
            maker->InitializeTransactions();
        for (int i = 0; i < transactions; ++i) {
            maker->MemberTableID = 1;
            maker->MemberSSN = QStringLiteral("111-11-1111");
            maker->CreateTransaction();
            // Reached only when CreateTransaction returns, so the list's size is the number of
            // transactions made.
            numbers << maker->TransNoStr;
        }
    } catch (const Exception &e) {
        raised = e.Message();
    }
    if (error.isEmpty()) {
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        // The fixed 3 belongs to the one row that expects no error; another such row with a
        // different count would need this changed.
        QCOMPARE(numbers.size(), 3);
        // Numbers from one reservation follow each other without gaps.
        QCOMPARE(numbers[1].toInt(), numbers[0].toInt() + 1);
        QCOMPARE(numbers[2].toInt(), numbers[0].toInt() + 2);
        QCOMPARE(count("select count(distinct TRANSACTION_NUMBER) from MEMBER_TRANSACTION"), 3);
    } else {
        // Only the end is compared, because the message may have other text in front.
        QVERIFY2(raised.endsWith(error), qPrintable(raised));
        // A refused transaction must not leave a row: with two numbers and three attempts, two
        // rows remain.
        QCOMPARE(count("select count(*) from MEMBER_TRANSACTION"), numbers.size());
    }
}

void DuesMakerDbTest::batchNames()
{
    auto maker = newMaker();
    try {
        maker->CreateTransactionBatch(QStringLiteral("   "), QString());
        // QFAIL records the failure and returns from the test. It does not throw, so the catch
        // below cannot hide it.
        QFAIL("a blank batch name was taken");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SBatchNameEmpty);
    }
    // Blanks around the name are removed before it is stored, so the same name with and without
    // them is one batch name.
    QVERIFY(maker->CreateTransactionBatch(QStringLiteral(" AUTO RUN 1 "), QString()));
    QCOMPARE(maker->TransBatchName, QStringLiteral("AUTO RUN 1"));
    QVERIFY(maker->AutoTimeStamp);
    // In SQL a NULL in any part makes the whole joined text NULL, so this also proves that all
    // three columns were filled.
    QCOMPARE(value("select BATCH_CODE || '|' || RECONCILED || '|' || BATCH_OWNER from "
                   "TRANSACTION_BATCH where TRANSACTION_BATCH_TABLE_ID = " +
                   maker->TransBatchTableIDStr),
             QStringLiteral("AUTO RUN 1|F|CLERK"));

    // A second maker knows nothing of the first, so the duplicate has to be found in the database.
    auto second = newMaker();
    try {
        second->CreateTransactionBatch(QStringLiteral("AUTO RUN 1"), QString());
        QFAIL("a second batch of the same name was made");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(SDuplicateBatch), qPrintable(e.Message()));
    }
    // The refused batch leaves the maker without a batch key, so later rows cannot be attached to
    // it.
    QCOMPARE(second->TransBatchTableID, 0);
    QCOMPARE(count("select count(*) from TRANSACTION_BATCH"), 1);
}

void DuesMakerDbTest::zeroCharges_data()
{
    QTest::addColumn<bool>("editionLayer");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("allowZero");
    QTest::addColumn<bool>("kept");
    QTest::newRow("tenth of a cent dropped") << false << "TINY" << false << false;
    // The base layer follows the caller's wish to keep a zero charge. The next row makes the same
    // call through the edition's override, which drops it.
    QTest::newRow("tenth of a cent kept when allowed") << false << "TINY" << true << true;
    QTest::newRow("edition never keeps a zero charge") << true << "TINY" << true << false;
    QTest::newRow("a real amount") << true << "DU" << false << true;
}

void DuesMakerDbTest::zeroCharges()
{
    QFETCH(bool, editionLayer);
    QFETCH(QString, code);
    QFETCH(bool, allowZero);
    QFETCH(bool, kept);
    auto maker = newMaker();
    maker->TransMaxCount = 2;
    maker->InitializeTransactions();
    maker->MemberTableID = 1;
    maker->GetMemberInfoFromTableID();
    maker->CreateTransaction();
    maker->ChargeCode = code;
    maker->GetMemberPaymentDateInfo();
    // The base layer's rule, reached past the edition's override.
    const bool made =
        editionLayer
            ? maker->MakeCharge(nullptr, nullptr, 1, Decimal(), Decimal(), TDateTime(), allowZero)
            : maker->TCustomTransMakerForm::MakeCharge(nullptr, nullptr, 1, Decimal(), Decimal(),
                                                       TDateTime(), allowZero);
    QCOMPARE(made, kept);
    // ChargePosted has to agree with the return value before anything is inserted.
    QCOMPARE(maker->ChargePosted, kept);
    if (made)
        maker->InsertCharge();
    QCOMPARE(count("select count(*) from CHARGE"), kept ? 1 : 0);
    // The charge batch comes into being with its first kept charge, so a dropped charge leaves no
    // empty batch.
    QCOMPARE(count("select count(*) from CHARGE_BATCH"), kept ? 1 : 0);
    if (kept) {
        // Origin O and applied F are joined without a separator, hence the OF at the start.
        QCOMPARE(value("select CHARGE_ORIGIN || APPLIED || '|' || CHARGE_CODE || '|' || "
                       "TRANSACTION_TABLE_ID from CHARGE"),
                 QStringLiteral("OF|") + code + QStringLiteral("|") + maker->TransTableIDStr);
        QCOMPARE(maker->ChargeCount, 1);
    }
}

void DuesMakerDbTest::memberLookupByID()
{
    auto maker = newMaker();
    // The result is carried by MemberTableID: a positive key for one match, 0 for none and -1 when
    // several members share the ID.
    const auto lookUp = [&](const QString &id, bool activeOnly) {
        maker->MemberSSN = id;
        maker->GetMemberInfoFromSSN(activeOnly);
        return maker->MemberTableID;
    };
    QCOMPARE(lookUp(QStringLiteral("222-22-2222"), false), 2);
    QCOMPARE(maker->Member_SW->FieldByName(QStringLiteral("LAST_NAME"))->AsString(),
             QStringLiteral("TWO"));
    QCOMPARE(lookUp(QStringLiteral("444-44-4444"), false), -1);
    // Member 5 is inactive and drops out, so the shared ID becomes unique again.
    QCOMPARE(lookUp(QStringLiteral("444-44-4444"), true), 4);
    QCOMPARE(lookUp(QStringLiteral("999-99-9999"), false), 0);

    // A look-up by key raises when the row is missing, unlike the look-up by ID, which reports 0.
    // Both forms of the key are set because the message ends with the text.
    maker->MemberTableID = 77;
    maker->MemberTableIDStr = QStringLiteral("77");
    try {
        maker->GetMemberInfoFromTableID();
        QFAIL("a missing member was read");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SMissingTableID + QStringLiteral("77"));
    }
}

void DuesMakerDbTest::countCode()
{
    auto maker = newMaker();
    maker->TransMaxCount = 2;
    maker->InitializeTransactions();
    // No transaction is opened around this call, yet the checks below see the rows: run on its
    // own, a member's work is committed by the maker.
    runMember(*maker, 1, QStringLiteral("CT"), Decimal());
    // The stored count of 5 is raised by one, and the charge carries the new count, 6, with the
    // constant amount of 10.
    QCOMPARE(value("select CHARGE_COUNT || '|' || CHARGE_AMOUNT from CHARGE"),
             QStringLiteral("6|10.00"));
    QCOMPARE(value("select CHARGE_THRU_COUNT from MEMBER_PAYMENT_DATE where MEMBER_TABLE_ID = 1 "
                   "and CHARGE_CODE = 'CT'"),
             QStringLiteral("6"));
}

void DuesMakerDbTest::memberWriteBackKeepsOtherEdits()
{
    auto maker = newMaker();
    maker->MemberTableID = 2;
    maker->GetMemberInfoFromTableID();
    // Confirms the balance the maker has read, since the write-back starts from this 5.
    QCOMPARE(maker->Member_SW->FieldByName(QStringLiteral("CREDIT_BALANCE"))->AsCurrency(),
             Decimal(5));
    // Another workstation edits the member while the run holds it.
    exec(QStringLiteral("update MEMBER set LAST_NAME = 'TWO-EDITED', CREDIT_BALANCE = 7 where "
                        "MEMBER_TABLE_ID = 2"));
    // The balance is written as a change, not as a final value. The run goes from 5 to 30, which
    // is 25 more; the database meanwhile holds 7, so 32 is stored. Writing 30 would lose the other
    // workstation's edit.
    maker->Member_SW->FieldByName(QStringLiteral("CREDIT_BALANCE"))->SetAsCurrency(Decimal(30));
    maker->Member_SW->FieldByName(QStringLiteral("MEMBER_STATUS_CODE"))
        ->SetAsString(QStringLiteral("A"));
    maker->PostMemberinfo();
    QCOMPARE(value("select LAST_NAME || '|' || cast(CREDIT_BALANCE as numeric(18, 2)) || '|' || "
                   "MEMBER_STATUS_CODE from "
                   "MEMBER where MEMBER_TABLE_ID = 2"),
             QStringLiteral("TWO-EDITED|32.00|A"));
    // Posting again adds nothing twice.
    maker->PostMemberinfo();
    // After the first post the change is used up, so the second adds nothing. Read as a number the
    // balance prints as 32, while the joined SQL text above gives 32.00.
    QCOMPARE(value("select cast(CREDIT_BALANCE as numeric(18, 2)) from MEMBER where "
                   "MEMBER_TABLE_ID = 2"),
             QStringLiteral("32"));

    // The payment dates carry the member's key and go before the member.
    exec(QStringLiteral("delete from MEMBER_PAYMENT_DATE where MEMBER_TABLE_ID = 2"));
    exec(QStringLiteral("delete from MEMBER where MEMBER_TABLE_ID = 2"));
    // Set by hand so that the message has a known ID to end with.
    maker->MemberSSN = QStringLiteral("222-22-2222");
    maker->Member_SW->FieldByName(QStringLiteral("CREDIT_BALANCE"))->SetAsCurrency(Decimal(40));
    try {
        maker->PostMemberinfo();
        QFAIL("a deleted member was written");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SMemberMissing + QStringLiteral("222-22-2222"));
    }
}

void DuesMakerDbTest::runOfMembers()
{
    auto maker = newMaker();
    maker->TransMaxCount = 6;
    maker->InitializeTransactions();
    // One outer transaction spans all three members, and each member's work runs inside it. The
    // checks read through another attachment and would find nothing before the commit.
    m_c->database->StartTransaction();
    for (int member = 1; member <= 3; ++member)
        runMember(*maker, member, QStringLiteral("DU"), Decimal(25));
    m_c->database->Commit();
    maker->CleanupDatasets();

    // The batch is made once and reused, not once per member.
    QCOMPARE(count("select count(*) from TRANSACTION_BATCH"), 1);
    QCOMPARE(count("select count(*) from CHARGE_BATCH"), 1);
    QCOMPARE(count("select count(*) from MEMBER_TRANSACTION where TRANSACTION_BATCH_TABLE_ID = " +
                   maker->TransBatchTableIDStr +
                   " and USER_CODE = 'CLERK' and TRANSACTION_NUMBER is not null and "
                   "TRANSACTION_DATE = '2024-02-10'"),
             3);
    // A payment takes its transaction's key as its own. Nothing has been applied, so the whole 25
    // is still credit.
    QCOMPARE(count("select count(*) from PAYMENT P join MEMBER_TRANSACTION T on "
                   "T.TRANSACTION_TABLE_ID = P.TRANSACTION_TABLE_ID where P.PAYMENT_TABLE_ID = "
                   "P.TRANSACTION_TABLE_ID and P.PAYMENT_AMOUNT = 25 and P.CREDIT_AMOUNT = 25 and "
                   "P.APPLIED = 'F'"),
             3);
    // The second join condition makes sure that a charge hangs on a transaction of the same
    // member.
    QCOMPARE(count("select count(*) from CHARGE C join MEMBER_TRANSACTION T on "
                   "T.TRANSACTION_TABLE_ID = C.TRANSACTION_TABLE_ID and T.MEMBER_TABLE_ID = "
                   "C.MEMBER_TABLE_ID where C.CHARGE_ORIGIN = 'O' and C.APPLIED = 'F' and "
                   "C.CHARGE_AMOUNT = 10 and C.CHARGE_BATCH_TABLE_ID = " +
                   maker->ChargeBatchTableIDStr),
             3);
    QCOMPARE(count("select count(*) from CHARGE_ITEM I join CHARGE C on C.CHARGE_TABLE_ID = "
                   "I.CHARGE_TABLE_ID where I.ITEM_AMOUNT = 10"),
             3);
    // From January 31 one monthly charge moves the date to February 29, the end of the month and
    // not the same day number.
    QCOMPARE(count("select count(*) from MEMBER_PAYMENT_DATE where CHARGE_CODE = 'DU' and "
                   "CHARGE_THRU_DATE = '2024-02-29'"),
             3);
    QCOMPARE(count("select count(*) from ACTIVITY_DETAIL_VALUE where PARAMETER_CODE = "
                   "'Member_Record_Changed' and PARAMETER_STRING = 'True'"),
             3);
    QCOMPARE(count("select count(*) from AUTO_AUDIT where TABLE_NAME = 'MEMBER' and FIELD_NAME = "
                   "'CREDIT_BALANCE'"),
             3);
    // The payments of 25 are added to balances of 0, 5 and 0. The inner query sorts so that the
    // list comes out in key order.
    QCOMPARE(
        value(
            "select list(B, ',') from (select cast(CREDIT_BALANCE as numeric(18, 2)) B from MEMBER "
            "where MEMBER_TABLE_ID <= 3 order by MEMBER_TABLE_ID)"),
        QStringLiteral("25.00,30.00,25.00"));
    // Three numbers used, three handed back.
    QCOMPARE(count("select count(distinct TRANSACTION_NUMBER) from MEMBER_TRANSACTION"), 3);
}

void DuesMakerDbTest::failingMemberLeavesNothing_data()
{
    QTest::addColumn<int>("failingMember");
    QTest::addColumn<QString>("step");
    // The step is the text the maker hands to BeforeMakerStatement before a statement, so these
    // names must match the maker's exactly.
    QTest::newRow("first member, its charge") << 1 << "CHARGE";
    QTest::newRow("middle member, its charge item") << 2 << "CHARGE_ITEM";
    QTest::newRow("middle member, its member row") << 2 << "MEMBER";
    QTest::newRow("last member, its payment date") << 3 << "MEMBER_PAYMENT_DATE";
}

void DuesMakerDbTest::failingMemberLeavesNothing()
{
    QFETCH(int, failingMember);
    QFETCH(QString, step);
    auto maker = newMaker();
    maker->TransMaxCount = 6;
    maker->InitializeTransactions();
    // Captured by reference, so the hook sees which member is running. It stays 0 until the loop
    // starts.
    int current = 0;
    maker->BeforeMakerStatement = [&](const QString &at) {
        if (current == failingMember && at == step)
            throw MakerInjected(QStringLiteral("injected"));
    };
    // The failure happens inside an open transaction that is committed afterwards. Undoing a
    // member must therefore take back that member's work alone; rolling back the whole transaction
    // would lose the members already done.
    m_c->database->StartTransaction();
    QStringList errors;
    for (current = 1; current <= 3; ++current) {
        try {
            runMember(*maker, current, QStringLiteral("DU"), Decimal(25));
        } catch (const Exception &e) {
            // The loop goes on after a failure, so the maker must be ready for the next member
            // without being set up again.
            errors << QString::number(current);
        }
    }
    m_c->database->Commit();
    // Also proves that the failure really happened: a step name the maker does not use would leave
    // this list empty.
    QCOMPARE(errors, QStringList{QString::number(failingMember)});

    const QString failed = QString::number(failingMember);
    QCOMPARE(count("select count(*) from MEMBER_TRANSACTION where MEMBER_TABLE_ID = " + failed), 0);
    QCOMPARE(count("select count(*) from CHARGE where MEMBER_TABLE_ID = " + failed), 0);
    QCOMPARE(count("select count(*) from CHARGE_ITEM where MEMBER_TABLE_ID = " + failed), 0);
    QCOMPARE(count("select count(*) from PAYMENT"), 2);
    QCOMPARE(count("select count(*) from ACTIVITY_DETAIL_VALUE"), 2);
    QCOMPARE(count("select count(*) from AUTO_AUDIT"), 2);
    // Cut to ten characters to compare the date without a time part. It must still be January 31,
    // or the member would miss February's charge in the next run.
    QCOMPARE(value("select CHARGE_THRU_DATE from MEMBER_PAYMENT_DATE where CHARGE_CODE = 'DU' "
                   "and MEMBER_TABLE_ID = " +
                   failed)
                 .left(10),
             QStringLiteral("2024-01-31"));
    // These are the balances from init: 5 for member 2 and 0 for members 1 and 3.
    QCOMPARE(value("select cast(CREDIT_BALANCE as numeric(18, 2)) from MEMBER where "
                   "MEMBER_TABLE_ID = " +
                   failed),
             failingMember == 2 ? QStringLiteral("5") : QStringLiteral("0"));
    // The other two members are complete, in one batch and one charge batch that exist.
    QCOMPARE(count("select count(*) from MEMBER_TRANSACTION T join TRANSACTION_BATCH B on "
                   "B.TRANSACTION_BATCH_TABLE_ID = T.TRANSACTION_BATCH_TABLE_ID"),
             2);
    // If a batch row is undone together with the first member, a key still remembered by the maker
    // would point to no row. Charges written with such a key would drop out of this join.
    QCOMPARE(count("select count(*) from CHARGE C join CHARGE_BATCH B on "
                   "B.CHARGE_BATCH_TABLE_ID = C.CHARGE_BATCH_TABLE_ID"),
             2);
    QCOMPARE(count("select count(*) from TRANSACTION_BATCH"), 1);
    QCOMPARE(count("select count(*) from CHARGE_BATCH"), 1);
    QCOMPARE(count("select count(*) from MEMBER_PAYMENT_DATE where CHARGE_CODE = 'DU' and "
                   "CHARGE_THRU_DATE = '2024-02-29'"),
             2);
}

void DuesMakerDbTest::encryptedLookups_data()
{
    // Chooses between the look-up by masked ID with ciphertext and the one by ciphertext alone.
    QTest::addColumn<bool>("encryptedOnly");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("encryptedOf");
    QTest::addColumn<bool>("activeOnly");
    QTest::addColumn<int>("found");
    QTest::newRow("ID") << false << "111-11-1111"
                        << "111-11-1111" << false << 1;
    // The masked ID is a second key: a ciphertext with the wrong last four finds nobody.
    QTest::newRow("last four differ") << false << "111-11-9999"
                                      << "111-11-1111" << false << 0;
    QTest::newRow("shared ID") << false << "444-44-4444"
                               << "444-44-4444" << false << -1;
    // With active members only, member 5 drops out as in the look-up without encryption.
    QTest::newRow("shared ID, active") << false << "444-44-4444"
                                       << "444-44-4444" << true << 4;
    QTest::newRow("unknown ID") << false << "999-99-9999"
                                << "999-99-9999" << false << 0;
    // The plain ID is empty, so the ciphertext is the only key and the last four digits play no
    // part.
    QTest::newRow("encrypted only") << true << ""
                                    << "111-11-1111" << false << 1;
    QTest::newRow("encrypted only, shared") << true << ""
                                            << "444-44-4444" << false << -1;
    QTest::newRow("encrypted only, unknown") << true << ""
                                             << "999-99-9999" << false << 0;
}

void DuesMakerDbTest::encryptedLookups()
{
    QFETCH(bool, encryptedOnly);
    QFETCH(QString, plain);
    QFETCH(QString, encryptedOf);
    QFETCH(bool, activeOnly);
    QFETCH(int, found);
    // The guard must live to the end of the test; it switches encryption off again even when a
    // check fails and returns early.
    const auto off = makerEncryptedIds([this](const QString &sql) { exec(sql); });
    auto maker = newMaker();
    maker->MemberSSN = plain;
    maker->EMemberSSN = makerGovIds.Encrypt(encryptedOf);
    if (encryptedOnly)
        maker->GetMemberInfoFromEncyrptedSSN();
    else
        maker->GetMemberInfoFromSSN(activeOnly);
    QCOMPARE(maker->MemberTableID, found);
    // The text form follows the number for the special results too, so it reads -1 or 0 and not an
    // older key.
    QCOMPARE(maker->MemberTableIDStr, QString::number(found));

    // By key the full number comes back decrypted, the ciphertext with it.
    maker->MemberTableID = 1;
    maker->MemberTableIDStr = QStringLiteral("1");
    maker->GetMemberInfoFromTableID();
    QCOMPARE(maker->MemberSSN, QStringLiteral("111-11-1111"));
    QCOMPARE(maker->EMemberSSN, makerGovIds.Encrypt(QStringLiteral("111-11-1111")));
}

void DuesMakerDbTest::encryptedIdsStayOutOfMessages()
{
    const auto off = makerEncryptedIds([this](const QString &sql) { exec(sql); });
    auto maker = newMaker();
    maker->TransMaxCount = 2;
    maker->InitializeTransactions();
    // The payment fails after the member has been read, when the maker already holds the decrypted
    // ID that must not reach the message.
    maker->BeforeMakerStatement = [](const QString &at) {
        if (at == QLatin1String("PAYMENT"))
            throw MakerInjected(QStringLiteral("injected"));
    };
    QString message;
    try {
        runMember(*maker, 1, QStringLiteral("DU"), Decimal(25));
    } catch (const Exception &e) {
        message = e.Message();
    }
    // The error names the member by the masked ID; the batch error row keeps that text.
    QCOMPARE(message, SPaymentFor + QStringLiteral("000-00-1111: injected"));
    // The hook is removed first, so that it cannot interfere with writing the error row.
    maker->BeforeMakerStatement = nullptr;
    maker->RecordBatchError(message);
    QCOMPARE(value("select ERRORSTRING from BATCH_ERROR where MEMBER_TABLE_ID = 1"), message);
    // CONTAINING looks for the text anywhere in the column. The full ID has 111-11 in it, while
    // the masked 000-00-1111 does not.
    QCOMPARE(count("select count(*) from BATCH_ERROR where ERRORSTRING containing '111-11'"), 0);
}

void DuesMakerDbTest::batchErrorReport()
{
    // BATCH_ERROR is not among the tables init empties, and the test before this one leaves a row
    // in it.
    exec("delete from BATCH_ERROR");
    exec("update MEMBER set FIRST_NAME = 'Tess' where MEMBER_TABLE_ID = 3");
    auto maker = newMaker();
    maker->TransMaxCount = 2;
    maker->InitializeTransactions();
    // A complete member comes first so that a batch exists for the errors to belong to.
    runMember(*maker, 1, QStringLiteral("DU"), Decimal(25));
    maker->MemberTableID = 2;
    maker->RecordBatchError(QStringLiteral("Charge Error: no rate for TWO"));
    maker->MemberTableID = 3;
    maker->RecordBatchError(QStringLiteral("Charge Error: no rate for THREE"));
    QCOMPARE(maker->ErrorCount, 2);
    // Another batch's error is not this batch's.
    exec("insert into BATCH_ERROR (BATCH_ERROR_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, "
         "TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, ERRORSTRING) values (-5, -5, 0, 1, "
         "'OTHER BATCH ERROR')");
    const QString batch = maker->TransBatchTableIDStr;
    QVERIFY(!batch.isEmpty());
    // TH_SOURCE_DIR has to name the source folder, otherwise the real template cannot be found for
    // the printed part.
    maker->ReportFolder = qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/dues/reports/");

    // The report pack is asked for the template, filtered on the batch, in preview with the
    // printer question.
    {
        // The engine is declared before the guard, so the guard clears the registered address
        // before the engine is destroyed. The block ends before the real report is printed.
        duesreporttest::FakeLayoutEngine engine;
        SetReportPackEngine(&engine);
        const auto restore = qScopeGuard([] { SetReportPackEngine(nullptr); });
        maker->DoBatchErrorReport();
        QCOMPARE(engine.report->log,
                 (QStringList{"load " + maker->ReportFolder + SBatchErrorTemplate,
                              SBatchErrorParameter + "=" + batch, "print Screen"}));
        QVERIFY(engine.report->dialog);
    }

    // The template itself, printed by the report pack: the batch, the count and every error
    // with its member, ordered by name, onto a second page when they are many.
    maker->MemberTableID = 2;
    // The numbers 3 to 60 add 58 errors to the two already recorded, which gives the 60 the report
    // must show.
    for (int n = 3; n <= 60; ++n)
        maker->RecordBatchError(QStringLiteral("Charge Error: late row %1").arg(n));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("errors.pdf"));
    reportpack::TkzwPackReport report;
    report.SetTemplateFileName(maker->ReportFolder + SBatchErrorTemplate);
    // The template is loaded before the batch parameter and the output settings are given.
    report.LoadTemplate();
    report.SetParameter(SBatchErrorParameter, batch);
    report.SetDeviceType(QStringLiteral("PDF"));
    report.SetTextFileName(file);
    report.Print();
    const QString text = duesreporttest::pdfText(file);
    for (const QString &shown :
         {QStringLiteral("Batch AUTO RUN 1"), QStringLiteral("Period: 02/29/2024"),
          QStringLiteral("Errors: 60"), QStringLiteral("Charge Error: no rate for TWO"),
          QStringLiteral("Charge Error: late row 21"), QStringLiteral("Charge Error: late row 60"),
          QStringLiteral("333-33-3333"), QStringLiteral("THREE, Tess"),
          QStringLiteral("222-22-2222")})
        QVERIFY2(text.contains(shown), qPrintable(shown + " not in:\n" + text));
    // THREE sorts before TWO by name, although the error for TWO was recorded first and has the
    // lower member key. Neither of those orders would pass.
    QVERIFY(text.indexOf(QStringLiteral("THREE, Tess")) < text.indexOf(QStringLiteral("TWO")));
    QVERIFY(!text.contains(QStringLiteral("OTHER BATCH")));
    // The exact count depends on how the rows fill the pages, so a change to the template or to
    // the number of errors can alter it.
    QCOMPARE(text.count(QStringLiteral("Batch Errors")), 3);
}

// Starts a full GUI application object, since the maker is a form and the report is laid out for
// printing.
QTEST_MAIN(DuesMakerDbTest)
#include "tst_dues_maker_db.moc"
