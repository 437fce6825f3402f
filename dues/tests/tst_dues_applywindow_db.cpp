// The "Apply Payments" window's look-ups on a real embedded database: the member the search
// chooses becomes the run's member and selects "One Member"; the charge-code look-up lists the
// code-table module's charge codes and keeps the run to the chosen one.

#include "data/core/DMLookup.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "dues/engine/ApplyPayments.h"
#include "framework/core/CustomForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using facadetest::Connected;
using testsupport::TestDatabase;

class DuesApplyWindowDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void memberLookup();
    void chargeLookup_data();
    void chargeLookup();

private:
    // The connection is built on the database, so it is created after it and released before it.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
};

void DuesApplyWindowDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    {
        // The inserts are committed and this attachment is closed before the program's own
        // connection is made, which then sees the finished rows.
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        for (const char *sql :
             {"insert into MEMBER (MEMBER_TABLE_ID, FIRST_NAME, LAST_NAME) values (7, 'Ada', "
              "'LOVELACE')",
              "insert into CHARGE_TYPE (CHARGE_CODE, DESCRIPTION, DATE_VARIABLE_TYPE) values "
              "('HD', 'Hall dues', 'M')",
              "insert into CHARGE_TYPE (CHARGE_CODE, DESCRIPTION, DATE_VARIABLE_TYPE) values "
              "('AS', 'Assessment', 'Y')",
              // Codes without a date variable are not charged by period: not offered.
              "insert into CHARGE_TYPE (CHARGE_CODE, DESCRIPTION, DATE_VARIABLE_TYPE) values "
              "('NN', 'Not periodic', 'N')"})
            a.execute(t, QString::fromLatin1(sql));
        t.commit();
    }
    m_c = std::make_unique<Connected>(*m_db, framework::MainDatabaseName);
    // DMLookup is a global made for the main database name, so it needs the connection above;
    // cleanupTestCase deletes it before that connection goes.
    DMLookup = new TDMLookup(framework::MainDatabaseName);
}

void DuesApplyWindowDbTest::cleanupTestCase()
{
    delete DMLookup;
    DMLookup = nullptr;
    m_c.reset();
    m_db.reset();
}

void DuesApplyWindowDbTest::memberLookup()
{
    std::unique_ptr<TApplyPaymentsForm> form(TForm::Create<TApplyPaymentsForm>());
    QCOMPARE(form->MemberLookupDlg->Caption(), apply_payments_messages::SChooseMember);
    QCOMPARE(form->MemberLookupDlg->EffectiveSearchFormClassName(),
             QStringLiteral("TzbvMemberSearchForm"));
    form->PaymentSelection->SetItemIndex(1);
    // The signal is emitted by hand so that the form reacts as to a user's click. With the second
    // choice set but no member yet, the look-up is offered while BitBtn1 stays disabled.
    emit form->PaymentSelection->clicked();
    QVERIFY(form->MemberLookupBtn->isEnabled());
    QVERIFY(!form->BitBtn1->isEnabled());

    // What the search form hands the dialog when a member is chosen.
    TzbvSQLDataSet chosen;
    chosen.SetDatabaseName(framework::MainDatabaseName);
    chosen.SQL().SetText(QStringLiteral(
        "select MEMBER_TABLE_ID, FIRST_NAME, LAST_NAME from MEMBER where MEMBER_TABLE_ID = 7"));
    chosen.Open();
    // Calling the dialog's completion handler directly replaces the modal search, so no search
    // window has to be driven here.
    form->MemberLookupDlg->fSearchDone(&chosen);
    QCOMPARE(form->MemberTableID, 7);
    QCOMPARE(form->MemberEdit->Text(), QStringLiteral("Ada LOVELACE"));
    QVERIFY(form->MemberEdit->ReadOnly());
    // The same choice is clicked again now that a member is known, and this time BitBtn1 must be
    // enabled.
    emit form->PaymentSelection->clicked();
    QVERIFY(form->BitBtn1->isEnabled());

    // A result without a member changes nothing.
    chosen.Close();
    // This result has a row but no MEMBER_TABLE_ID column, so the handler has nothing to take and
    // member 7 must survive.
    chosen.SQL().SetText(QStringLiteral("select 1 as OTHER from RDB$DATABASE"));
    chosen.Open();
    form->MemberLookupDlg->fSearchDone(&chosen);
    QCOMPARE(form->MemberTableID, 7);
}

void DuesApplyWindowDbTest::chargeLookup_data()
{
    QTest::addColumn<QString>("chosen");
    // The empty code stands for the list's blank entry and must come back as an empty ChargeCode,
    // that is, a run not kept to one code.
    QTest::newRow("none") << QString();
    QTest::newRow("hall dues") << QStringLiteral("HD");
    QTest::newRow("assessment") << QStringLiteral("AS");
}

void DuesApplyWindowDbTest::chargeLookup()
{
    QFETCH(QString, chosen);
    std::unique_ptr<TApplyPaymentsForm> form(TForm::Create<TApplyPaymentsForm>());
    form->show();
    QStringList codes;
    for (int i = 0; i < form->ChargeLookup->count(); ++i)
        codes << form->ChargeLookup->itemData(i).toString();
    // The blank entry must come first. It is removed before the rest is sorted, so the check below
    // does not depend on the order of the codes.
    QCOMPARE(codes.first(), QString());
    codes.removeFirst();
    codes.sort();
    QCOMPARE(codes, (QStringList{QStringLiteral("AS"), QStringLiteral("HD")}));
    QCOMPARE(form->ChargeLookup->itemText(form->ChargeLookup->findData(QStringLiteral("HD"))),
             QStringLiteral("HD - Hall dues"));

    // The entry is found by its stored code, not by its text, which also holds the description, as
    // in "HD - Hall dues".
    form->ChargeLookup->setCurrentIndex(form->ChargeLookup->findData(chosen));
    // The choice is read in two ways: here through the rules a run would get, and after the
    // reopening through ChargeCode.
    QCOMPARE(form->RulesFromBoxes().ChargeCode, chosen);
    // Opening the list again keeps the choice.
    form->OpenChargeLookup();
    QCOMPARE(form->ChargeCode(), chosen);
}

QTEST_MAIN(DuesApplyWindowDbTest)
#include "tst_dues_applywindow_db.moc"
