// The payment history and transaction detail dialogs on a real embedded database: which rows the
// three "Show:" boxes let through, the colours a user sees on charges and voided payments, the
// balance footer from the charge status, and the details of a voided payment with its charges
// and their total.

#include "dues/tests/TxSearchTestSupport.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "dues/engine/HistoryGridFooter.h"
#include "dues/engine/PaymentHistory.h"
#include "dues/engine/TransHistoryDetails.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

#include <QDir>
#include <QTest>

using namespace dues;
using namespace dues::history_messages;
using txtest::whenShown;

// Opens the payment history dialog on one prepared member and compares what a user would see with
// the rows written to the database. Each of the three tests hands its steps to whenShown, then
// calls ShowPaymentHistory; the steps reach the dialog through the global PaymentHistoryDlg, copy
// values into locals and close it, and the comparisons run after the call has returned. The
// member, payments and charges are written once in initTestCase and the tests just read them, so
// their order does not matter. The prompt script in m_fx is emptied before a test and checked
// after it.
class DuesHistoryDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void filterBoxes_data();
    void filterBoxes();
    void coloursAndFooter();
    void detailsOfAVoidedPayment();

private:
    /// The transaction keys (charges: "C") the grid shows, in its order.
    static QStringList shownRows(TPaymentHistoryDlg *dialog);
    // Gives an empty path when no folder is set, which the callers take to mean that no picture is
    // wanted.
    static QString shot(const char *name);

    txtest::Fixture m_fx;
    int m_member = 0;
    // Transaction keys handed out by the fixture at run time; the tests refer to them by these
    // fields and not by number.
    int m_paid = 0, m_otherDivision = 0, m_voided = 0;
};

// Gives one member three payments in one batch that differ in one respect at a time: an ordinary
// one, one of division 2 and a voided one. The charges follow last because two of them carry the
// voided payment's key.
void DuesHistoryDbTest::initTestCase()
{
    m_fx.setUp();
    const int batch = m_fx.addBatch(QStringLiteral("DESK"));
    m_member = m_fx.addMember(QStringLiteral("HISTORY"));
    m_paid = m_fx.addPayment(m_member, batch, QStringLiteral("T1"), 501);
    // Division 2 differs from the division 1 the dialog is opened with, so this payment is
    // expected only with the other divisions box ticked.
    m_otherDivision =
        m_fx.addPayment(m_member, batch, QStringLiteral("T2"), 502, QStringLiteral("2"));
    m_voided = m_fx.addPayment(m_member, batch, QStringLiteral("T3"), 503);
    m_fx.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T' WHERE "
                             "TRANSACTION_TABLE_ID = ?"),
              {m_voided});
    // The one key serves as payment key and transaction key, so the row relies on addPayment
    // numbering both alike. Its comment is what the details dialog must show.
    m_fx.exec(QStringLiteral("INSERT INTO PAYMENT_OTHER (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                             "VOID_ADJUST_COMMENT, VOIDED_BY) VALUES (?, ?, 'bounced', 'BOB')"),
              {m_voided, m_voided});
    // The voided payment paid dues and a late fee.
    int key = 80000;
    // The key is raised before use, so these charges are 80001 and 80002 and the owed one below is
    // 80003. Their amounts add up to the $50.00 expected in the details footer.
    for (const auto &[code, amount] : {std::pair{"A", "40.00"}, std::pair{"1", "10.00"}})
        m_fx.exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                 "CHARGE_CODE, CHARGE_AMOUNT, APPLIED, PAYMENT_TABLE_ID, "
                                 "TRANSACTION_TABLE_ID, CHARGE_SUBCODE, CHARGE_ORIGIN, "
                                 "PAID_FROM_DATE, PAID_THRU_DATE) VALUES (?, ?, ?, ?, 'T', ?, ?, "
                                 "'1', 'L', '2025-04-01', '2025-06-30')"),
                  {++key, m_member, QString::fromLatin1(code), QString::fromLatin1(amount),
                   m_voided, m_voided});
    // A debit charge of the member's division, owed.
    m_fx.exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                             "CHARGE_AMOUNT, APPLIED, CHARGE_SUBCODE, CHARGE_ORIGIN, CHARGE_DATE) "
                             "VALUES (?, ?, '11', -25, 'F', '1', 'L', '2025-06-10')"),
              {++key, m_member});
}

void DuesHistoryDbTest::cleanupTestCase()
{
    m_fx.tearDown();
}

void DuesHistoryDbTest::init()
{
    // An answer left over from one test would otherwise be taken by a message of the next.
    m_fx.prompts.clear();
}

// Fails a test when a message came up that it had not announced, or when an announced one did not
// appear.
void DuesHistoryDbTest::cleanup()
{
    QVERIFY2(m_fx.prompts.unexpectedCount() == 0, qPrintable(m_fx.prompts.unexpectedReport()));
    QCOMPARE(m_fx.prompts.pendingCount(), 0);
}

QStringList DuesHistoryDbTest::shownRows(TPaymentHistoryDlg *dialog)
{
    QStringList rows;
    TDataSet *ds = dialog->MemberTransSDS;
    // The grid model counts rows from 0 and WithRecord counts records from 1, so grid row 0 is
    // record 1.
    for (int row = 0; row < dialog->MemberTransGrid->Model()->rowCount(); ++row)
        ds->WithRecord(row + 1, [&] {
            // A charge row is told by its adjustment code and reduced to "C", so expectations need
            // no charge key.
            rows << (ds->FieldByName(QStringLiteral("ADJUSTMENT_CODE"))->AsString() ==
                             QLatin1String("CHARGE")
                         ? QStringLiteral("C")
                         : ds->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->AsString());
        });
    // Sorting as text takes the grid's row order out of the comparison; filterBoxes sorts its
    // expected list the same way.
    rows.sort();
    return rows;
}

QString DuesHistoryDbTest::shot(const char *name)
{
    // Screenshots only when asked for (TH_SHOTS names the folder).
    const QString folder = qEnvironmentVariable("TH_SHOTS");
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(name));
}

// Rows are named by word because the keys are known only at run time; filterBoxes translates them.
void DuesHistoryDbTest::filterBoxes_data()
{
    QTest::addColumn<bool>("other");
    QTest::addColumn<bool>("charges");
    QTest::addColumn<bool>("payments");
    QTest::addColumn<QString>("rows");
    // These are the boxes' opening states, so this case clicks nothing and checks the filter as
    // the dialog first applies it.
    QTest::newRow("default: own division's payments") << false << false << true << "paid,voided";
    QTest::newRow("other divisions") << true << false << true << "other,paid,voided";
    QTest::newRow("charges added") << false << true << true << "C,paid,voided";
    // The member has three charges but one "C" is expected: the two applied to the voided payment
    // do not appear as rows of their own.
    QTest::newRow("charges only") << false << true << false << "C";
    QTest::newRow("neither") << false << false << false << "";
}

void DuesHistoryDbTest::filterBoxes()
{
    QFETCH(bool, other);
    QFETCH(bool, charges);
    QFETCH(bool, payments);
    QFETCH(QString, rows);
    QStringList expected;
    // Without SkipEmptyParts the empty list of the last case would yield one empty name, which
    // falls through to the voided payment's key. A new name needs its own branch here for the same
    // reason.
    for (const QString &name : rows.split(u',', Qt::SkipEmptyParts))
        expected << (name == QLatin1String("C")       ? name
                     : name == QLatin1String("paid")  ? QString::number(m_paid)
                     : name == QLatin1String("other") ? QString::number(m_otherDivision)
                                                      : QString::number(m_voided));
    expected.sort();
    QStringList shown;
    // Starts false so the test fails if the steps did not run; in the "neither" case the empty
    // shown list would match by itself.
    bool defaults = false;
    // Must be registered before ShowPaymentHistory, which does not return until the dialog is
    // closed.
    whenShown([&] {
        TPaymentHistoryDlg *dialog = PaymentHistoryDlg;
        defaults = !dialog->cbOtherDivisions->Checked() && !dialog->cbCharges->Checked() &&
                   dialog->cbPayments->Checked();
        // Each click on a box's mark filters again, as the user sees it.
        const auto click = [](TCheckBox *box, bool wanted) {
            // A click toggles the box, so it is sent only when the state differs. The point lies 8
            // pixels from the left edge at half height, on the mark.
            if (box->Checked() != wanted)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        };
        click(dialog->cbOtherDivisions, other);
        click(dialog->cbCharges, charges);
        click(dialog->cbPayments, payments);
        shown = shownRows(dialog);
        dialog->bbClose->Click();
    });
    ShowPaymentHistory(m_member, QStringLiteral("1"));
    QVERIFY(defaults);
    QCOMPARE(shown, expected);
}

void DuesHistoryDbTest::coloursAndFooter()
{
    THistoryCellColors voided, charge;
    QString balanceCaption, duesFooter;
    whenShown([&] {
        TPaymentHistoryDlg *dialog = PaymentHistoryDlg;
        dialog->cbCharges->SetChecked(true);
        // The box was set from code and not clicked, so the filter is applied explicitly before
        // the rows are read.
        dialog->ApplyFilter();
        TDataSet *ds = dialog->MemberTransSDS;
        for (int row = 0; row < dialog->MemberTransGrid->Model()->rowCount(); ++row) {
            QString code, key;
            ds->WithRecord(row + 1, [&] {
                code = ds->FieldByName(QStringLiteral("ADJUSTMENT_CODE"))->AsString();
                key = ds->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->AsString();
            });
            // CellColors takes the grid's row counted from 0, unlike WithRecord above. The charge
            // is probed in its port column and the voided payment in its total column.
            if (code == QLatin1String("CHARGE"))
                charge = dialog->CellColors(row, QStringLiteral("PORT_CODE"));
            else if (key == QString::number(m_voided))
                voided = dialog->CellColors(row, QStringLiteral("TOTAL_PAYMENT_AMOUNT"));
        }
        // An empty field name asks the footer for its caption; a column's name asks for the text
        // under that column.
        balanceCaption = dialog->MemberTransFooter->Text(QString());
        duesFooter = dialog->MemberTransFooter->Text(QStringLiteral("DUES_BALANCE"));
        if (const QString file = shot("history-dialog.png"); !file.isEmpty())
            dialog->grab().save(file);
        dialog->bbClose->Click();
    });
    ShowPaymentHistory(m_member, QStringLiteral("1"));
    // The voided payment sits in an open batch, and grey still wins.
    QCOMPARE(int(voided.Background), int(clBtnFace));
    QCOMPARE(int(charge.Background), 0x0080FF);
    QCOMPARE(balanceCaption, SBalance);
    // The expected balance is read from the stored procedure and not written as a figure, so the
    // check ties the footer to that source whatever charges the setup holds.
    const Decimal dues = Decimal::fromString(m_fx.value(
        QStringLiteral("SELECT DUES_BALANCE FROM GET_MEMBER_CHARGE_STATUS(?)"), {m_member}));
    QCOMPARE(duesFooter, FormatCurr(QStringLiteral("$0.00"), dues));
}

void DuesHistoryDbTest::detailsOfAVoidedPayment()
{
    bool voidShown = false;
    QString receipt, comment, totalCaption, total;
    int charges = 0;
    whenShown([&] {
        TPaymentHistoryDlg *dialog = PaymentHistoryDlg;
        // Locate makes the voided payment the current record, and that is the one the details
        // button opens.
        QVERIFY(dialog->MemberTransSDS->Locate(QStringLiteral("TRANSACTION_TABLE_ID"),
                                               Variant(m_voided)));
        // The inner steps are registered before the details button is clicked, because that click
        // returns only after the details form has closed. The history dialog is closed after that.
        whenShown([&] {
            TTransHistoryDetailsForm *details = TransHistoryDetailsForm;
            // isHidden tells whether the label itself was hidden, independent of whether its
            // parents are on screen.
            voidShown = !details->VoidLabel->isHidden();
            receipt = details->FieldEdit(QStringLiteral("RECEIPT_NUMBER"))->Text();
            comment = details->FieldEdit(QStringLiteral("VOID_ADJUST_COMMENT"))->Text();
            charges = details->ChargeDetailGrid->Model()->rowCount();
            totalCaption = details->ChargeDetailFooter->Text(QStringLiteral("DESCRIPTION"));
            total = details->ChargeDetailFooter->Text(QStringLiteral("CHARGE_AMOUNT"));
            if (const QString file = shot("transaction-details.png"); !file.isEmpty())
                details->grab().save(file);
            details->bbClose->Click();
        });
        dialog->bbShowDetails->Click();
        dialog->bbClose->Click();
    });
    ShowPaymentHistory(m_member, QStringLiteral("1"));
    QVERIFY(voidShown);
    QCOMPARE(receipt, QStringLiteral("503"));
    QCOMPARE(comment, QStringLiteral("bounced"));
    QCOMPARE(charges, 2);
    QCOMPARE(totalCaption, STotal);
    // 40.00 of dues plus the 10.00 late fee.
    QCOMPARE(total, QStringLiteral("$50.00"));
}

QTEST_MAIN(DuesHistoryDbTest)
#include "tst_dues_history_db.moc"
