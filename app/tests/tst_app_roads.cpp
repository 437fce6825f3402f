// Roads of the demo office's clerk through the real program: start-up and login as DEMO/CLERK,
// then the windows a clerk uses, ending in what she looks at. A member found in the member
// search pays in the payment window (typed amounts, the refused ones told once beside their
// field's name, Cancel leaving), the receipt goes to the program's PDF printer and is read back,
// and the payment is voided from the member's payment history. A letter for a member, chosen
// from her member window, prints to PDF.

#include "app/tests/RoadTestSupport.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "dues/engine/AdjustmentRules.h"
#include "dues/engine/Payment.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/CustzbvSearchMember.h"
#include "members/Member.h"
#include "output/OutputInstall.h"
#include "output/core/zbvPrinter.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"

#include <QScopeGuard>
#include <QtTest>

using roadtest::WindowScript;

namespace {

/// Kenneth Young of the demo office owes dues.
const QString PayingMember = QStringLiteral("6");

} // namespace

class AppRoadsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void paymentTypedSavedReceiptVoided();
    void letterForAMemberToPdf();

private:
    /// Members > Members, the member's last and first name typed into the member search: the
    /// member window it opens on her, or nullptr.
    TMemberForm *findMember(TMainForm &main, WindowScript &script, const QString &member);
    QString value(const QString &sql) const { return m_program.db->queryValue(sql).toString(); }
    QString report() const
    {
        return m_program.prompts.messageTexts().join(u'|') + QStringLiteral(" / unexpected: ") +
               m_program.prompts.unexpectedReport();
    }

    roadtest::ClerkProgram m_program;
};

TMemberForm *AppRoadsTest::findMember(TMainForm &main, WindowScript &script, const QString &member)
{
    const QStringList person =
        m_program.db
            ->queryRows(QStringLiteral("SELECT FIRST_NAME, LAST_NAME FROM MEMBER WHERE "
                                       "MEMBER_TABLE_ID = ") +
                        member)
            .value(0);
    if (person.size() != 2)
        return nullptr;
    // A search by last and first name finds her at once.
    script.expect("TzbvMemberSearchForm", [person](QWidget *window) {
        auto *search = static_cast<TCustomzbvMemberSearchForm *>(window);
        search->LastnameEdit->SetText(person.at(1).toUpper());
        search->FirstnameEdit->SetText(person.at(0).toUpper());
        QTest::mouseClick(search->SearchBtn, Qt::LeftButton);
    });
    main.Members1->Click();
    if (!roadtest::waitFor([] { return MemberForm != nullptr; }))
        return nullptr;
    auto *form = qobject_cast<TMemberForm *>(MemberForm.data());
    return form && form->MemberTableID() == member.toInt() ? form : nullptr;
}

void AppRoadsTest::initTestCase()
{
    m_program.setUp();
    // The office routed its receipts and letters to the program's PDF printer (Print Setup).
    output::ResetPrinterProcessState({});
    PrinterControl().SetDirectoryName(m_program.files.path());
    PrinterControl().SetIniDirectory(m_program.files.path());
    for (const QString &job : {zbv_printer_jobs::IndividualReceipts, zbv_printer_jobs::FormLetters})
        PrinterControl().SetPrinterNameForJob(job, zbv_printer_files::DefaultPdfPrinter);
}

void AppRoadsTest::cleanupTestCase()
{
    m_program.tearDown();
}

void AppRoadsTest::init()
{
    m_program.prompts.clear();
}

void AppRoadsTest::paymentTypedSavedReceiptVoided()
{
    const QStringList person =
        m_program.db
            ->queryRows(QStringLiteral("SELECT FIRST_NAME, LAST_NAME FROM MEMBER WHERE "
                                       "MEMBER_TABLE_ID = ") +
                        PayingMember)
            .value(0);
    QCOMPARE(person.size(), 2);
    const auto payments = [this] {
        return value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE "
                                    "MEMBER_TABLE_ID = %1 AND ADJUSTMENT_CODE = 'P'")
                         .arg(PayingMember));
    };
    const QString paymentsBefore = payments();
    const QString receipt = m_program.files.filePath(QStringLiteral("receipt.pdf"));
    const bool started = m_program.run([&](TMainForm &main) {
        WindowScript script;
        const auto seen = [&] {
            return report() + QStringLiteral(" / windows: ") + script.unexpected.join(u'|');
        };
        TMemberForm *member = findMember(main, script, PayingMember);
        QVERIFY2(member, qPrintable(seen()));

        // Payment History > Payment opens the payment window on her.
        member->MainPageControl->SetActivePage(member->PaymentHistoryTab);
        const auto openPayment = [&]() -> TPaymentForm * {
            QTest::mouseClick(member->bbTrans2, Qt::LeftButton);
            roadtest::waitFor([] { return PaymentForm && PaymentForm->isVisible(); });
            return qobject_cast<TPaymentForm *>(PaymentForm.data());
        };
        QPointer<TPaymentForm> payment = openPayment();
        QVERIFY2(payment && payment->isVisible(), qPrintable(seen()));
        QVERIFY2(payment->MemberNameLabel->Caption().contains(person.at(1), Qt::CaseInsensitive),
                 qPrintable(payment->MemberNameLabel->Caption()));
        const auto type = [&](const QString &text) {
            payment->DuesAmountEdit->setFocus();
            payment->DuesAmountEdit->selectAll();
            QTest::keyClick(payment->DuesAmountEdit, Qt::Key_Backspace);
            QTest::keyClicks(payment->DuesAmountEdit, text);
        };

        // Amounts the strict reader refuses: each told once, naming the field, and what the
        // window shows stays.
        const QString shownBefore = payment->DuesPaidThruEdit->text();
        for (const QString &bad : {QStringLiteral("12,3,4"), QStringLiteral("abc")}) {
            const QString refusal = dues::SNotAnAmount.arg(bad, QStringLiteral("Dues"));
            m_program.prompts.expectMessage(mrOk, refusal);
            type(bad);
            QTest::keyClick(payment->DuesAmountEdit, Qt::Key_Return);
            QCOMPARE(m_program.prompts.messageTexts().count(refusal), 1);
            QCOMPARE(payment->DuesPaidThruEdit->text(), shownBefore);
        }
        // Cancel with a refused amount still typed leaves without a word and saves nothing.
        const qsizetype told = m_program.prompts.messageTexts().size();
        type(QStringLiteral("abc"));
        QTest::mouseClick(payment->CancelBtn, Qt::LeftButton);
        QVERIFY(roadtest::waitFor([&] { return !payment || !payment->isVisible(); }));
        QCOMPARE(m_program.prompts.messageTexts().size(), told);
        QCOMPARE(payments(), paymentsBefore);

        // Again, with an amount in groups of three and a check number: saved.
        payment = openPayment();
        QVERIFY2(payment && payment->isVisible(), qPrintable(seen()));
        type(QStringLiteral("1,234.50"));
        QTest::keyClick(payment->DuesAmountEdit, Qt::Key_Return);
        QCOMPARE(payment->DuesAmountEdit->text(), QStringLiteral("1234.50"));
        payment->CheckNumberEdit->setFocus();
        QTest::keyClicks(payment->CheckNumberEdit, QStringLiteral("4711"));
        QTest::mouseClick(payment->SaveBtn, Qt::LeftButton);
        QVERIFY2(roadtest::waitFor([&] { return !payment || !payment->isVisible(); }),
                 qPrintable(seen()));
        QCOMPARE(payments().toInt(), paymentsBefore.toInt() + 1);
        const QString ttid =
            value(QStringLiteral("SELECT MAX(T.TRANSACTION_TABLE_ID) FROM MEMBER_TRANSACTION T "
                                 "JOIN PAYMENT P ON P.TRANSACTION_TABLE_ID = "
                                 "T.TRANSACTION_TABLE_ID WHERE T.MEMBER_TABLE_ID = %1 AND "
                                 "P.PAYMENT_AMOUNT = 1234.50 AND P.CHECK_NUMBER = '4711'")
                      .arg(PayingMember));
        QVERIFY2(!ttid.isEmpty(), qPrintable(seen()));

        // The member window's history shows the payment; its receipt goes to the PDF printer.
        TDataSet *history = member->MemberTransSDS;
        QVERIFY2(history->Locate(QStringLiteral("TRANSACTION_TABLE_ID"), ttid.toInt(), {}),
                 qPrintable(QStringLiteral("the payment is not in the member's history")));
        m_program.prompts.expectFile(receipt);
        QTest::mouseClick(member->bbReceipt, Qt::LeftButton);
        QVERIFY2(roadtest::waitFor([&] { return QFile::exists(receipt); }), qPrintable(seen()));
        const QString text = roadtest::pdfText(receipt);
        QVERIFY2(text.contains(person.at(1), Qt::CaseInsensitive), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("1,234.50")), qPrintable(text));
        // This payment's receipt, its type told by name.
        const QString number =
            value(QStringLiteral("SELECT TRIM(TRANSACTION_NUMBER) FROM "
                                 "MEMBER_TRANSACTION WHERE TRANSACTION_TABLE_ID = ") +
                  ttid);
        QVERIFY2(!number.isEmpty() && text.contains(QStringLiteral("Receipt No. ") + number),
                 qPrintable(number + u'\n' + text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Payment type Check +4711"))),
                 qPrintable(text));

        // Void from the history's menu: asked, a comment given, told, and the row shows voided.
        m_program.prompts.expectMessage(mrYes);
        m_program.prompts.expectInput(QStringLiteral("Entered on the wrong member"));
        m_program.prompts.expectMessage(mrOk);
        QVERIFY(history->Locate(QStringLiteral("TRANSACTION_TABLE_ID"), ttid.toInt(), {}));
        member->TransactionGridPopupMenuPopup(nullptr);
        QVERIFY(member->VoidThisTransaction1->Visible());
        member->VoidThisTransaction1->Click();
        QCOMPARE(value(QStringLiteral("SELECT VOIDED FROM MEMBER_TRANSACTION WHERE "
                                      "TRANSACTION_TABLE_ID = ") +
                       ttid),
                 QStringLiteral("T"));
        QCOMPARE(value(QStringLiteral("SELECT TRIM(VOID_ADJUST_COMMENT) FROM PAYMENT_OTHER WHERE "
                                      "TRANSACTION_TABLE_ID = ") +
                       ttid),
                 QStringLiteral("Entered on the wrong member"));
        QVERIFY(history->Locate(QStringLiteral("TRANSACTION_TABLE_ID"), ttid.toInt(), {}));
        QCOMPARE(history->FieldByName(QStringLiteral("VOIDED"))->AsString(), QStringLiteral("T"));
        QVERIFY2(script.unexpected.isEmpty() && script.pending().isEmpty(), qPrintable(seen()));
        QVERIFY2(m_program.prompts.unexpectedCount() == 0, qPrintable(seen()));
    });
    QVERIFY2(started, qPrintable(report()));
}

/// The member window's Letter button: the letter chosen in "Letter Choices" without a preview
/// prints on the office's letter printer, the program's PDF printer, and the PDF greets her.
void AppRoadsTest::letterForAMemberToPdf()
{
    const QString linda = QStringLiteral("10");
    const QStringList person =
        m_program.db
            ->queryRows(QStringLiteral("SELECT FIRST_NAME, LAST_NAME, ADDRESS_1 FROM MEMBER WHERE "
                                       "MEMBER_TABLE_ID = ") +
                        linda)
            .value(0);
    QCOMPARE(person.size(), 3);
    const QString pdf = m_program.files.filePath(QStringLiteral("welcome.pdf"));
    const bool started = m_program.run([&](TMainForm &main) {
        WindowScript script;
        const auto seen = [&] {
            return report() + QStringLiteral(" / windows: ") + script.unexpected.join(u'|') +
                   QStringLiteral(" / not shown: ") + script.pending().join(u'|');
        };
        TMemberForm *member = findMember(main, script, linda);
        QVERIFY2(member, qPrintable(seen()));
        QStringList offered;
        script.expect("TfrmValidatedPopup", [&](QWidget *window) {
            auto *letters = window->findChild<TComboBox *>(QStringLiteral("LetterLookup"));
            auto *preview = window->findChild<TCheckBox *>(QStringLiteral("PreviewCBX"));
            auto *ok = window->findChild<TBitBtn *>(QStringLiteral("btnOK"));
            if (!letters || !preview || !ok) {
                window->close();
                return;
            }
            for (int i = 0; i < letters->count(); ++i)
                offered << letters->itemText(i);
            letters->setCurrentIndex(
                letters->findText(QStringLiteral("WELCOME"), Qt::MatchStartsWith));
            preview->SetChecked(false);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        m_program.prompts.expectFile(pdf);
        QTest::mouseClick(member->LetterBtn, Qt::LeftButton);
        QVERIFY2(
            roadtest::waitFor([&] { return QFile::exists(pdf) || !script.unexpected.isEmpty(); }),
            qPrintable(seen() + offered.join(u',')));
        QVERIFY2(QFile::exists(pdf), qPrintable(seen() + offered.join(u',')));
        const QString text = roadtest::pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Dear %1 %2,").arg(person.at(0), person.at(1))),
                 qPrintable(text));
        QVERIFY2(text.contains(person.at(2), Qt::CaseInsensitive), qPrintable(text));
        QVERIFY2(script.unexpected.isEmpty() && script.pending().isEmpty(), qPrintable(seen()));
        QVERIFY2(m_program.prompts.unexpectedCount() == 0, qPrintable(seen()));
    });
    QVERIFY2(started, qPrintable(report()));
}

QTEST_MAIN(AppRoadsTest)
#include "tst_app_roads.moc"
