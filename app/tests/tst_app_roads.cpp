// Roads of the demo office's clerk through the real program: start-up and login as DEMO/CLERK,
// then the windows a clerk uses, ending in what she looks at. A member found in the member
// search pays in the payment window (typed amounts, the refused ones told once beside their
// field's name, Cancel leaving), the receipt goes to the program's PDF printer and is read back,
// and the payment is voided from the member's payment history. A letter for a member, chosen
// from her member window, prints to PDF. The bulk e-mail and the bulk text wizards send to the
// office's group of members through a local mail server and a local text service, counted there
// and in the communication log. Linda Martin is dispatched from her member window to an open
// job request.

#include "app/tests/RoadTestSupport.h"
#include "comms/CustzbvEmail.h"
#include "comms/core/ZbvSmsGateway.h"
#include "comms/tests/SmtpTestServer.h"
#include "comms/zbvEMail.h"
#include "controls/tests/HttpTestServer.h"
#include "controls/core/zbvLibUtils.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "dispatch/DispatchMember.h"
#include "dispatch/JobRequestDlg.h"
#include "dues/engine/AdjustmentRules.h"
#include "dues/engine/Payment.h"
#include "dues/yearend/TaxSummary.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/CustzbvSearchMember.h"
#include "members/Member.h"
#include "members/MemberCorrectionsPage.h"
#include "members/MemberDispatchPage.h"
#include "members/MemberPaymentsPage.h"
#include "members/core/MemberPaymentRules.h"
#include "members/core/DispatchServices.h"
#include "output/CustLetterChoiceWizard.h"
#include "output/CustzbvMergeProcess.h"
#include "output/HTMLPreview.h"
#include "output/OutputInstall.h"
#include "output/core/zbvPrinter.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"

#include <QJsonArray>
#include <QListWidget>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QtTest>

using roadtest::WindowScript;
using namespace letterwizard;

namespace {

/// Kenneth Young of the demo office owes dues.
const QString PayingMember = QStringLiteral("6");

/// The office's group of members to reach, as the query tool saves it: every member, with the
/// name, e-mail address and mobile number.
const QString GroupFile = QStringLiteral("Members to reach.kqb");
const QByteArray GroupQuery = R"(object Q: TkqbBriskQuery
  object TkqbQuery
    QueryName = 'Step 1'
    QueryType = kqbSelect
    object TkqbQueryTable
      TableAlias = 'Member'
      TableName = 'MEMBER'
    end
    object TkqbQueryValue
      ValueAlias = 'Member_Table_Id'
      TableAlias = 'Member'
      Expression = 'MEMBER_TABLE_ID'
      Sort = kqbSortAscending
      DataType = ftInteger
      Width = 0
      Position = 0
    end
    object TkqbQueryValue
      ValueAlias = 'Last_Name'
      TableAlias = 'Member'
      Expression = 'LAST_NAME'
      DataType = ftString
      Width = 50
      Position = 1
    end
    object TkqbQueryValue
      ValueAlias = 'Home_E_Mail'
      TableAlias = 'Member'
      Expression = 'HOME_E_MAIL'
      DataType = ftString
      Width = 64
      Position = 2
    end
    object TkqbQueryValue
      ValueAlias = 'Home_Mobile_Phone'
      TableAlias = 'Member'
      Expression = 'HOME_MOBILE_PHONE'
      DataType = ftString
      Width = 20
      Position = 3
    end
  end
end
)";

/// The office's mail settings (the e-mail settings window keeps them in the user's folder):
/// the local SMTP server, no sign-in.
class OfficeMailForm : public TCustzbvEmailForm
{
public:
    static inline QString settingsFile;
    using TCustzbvEmailForm::TCustzbvEmailForm;
    QString GetStoreFileName() override { return settingsFile; }
};

/// Writes the office's mail settings for the local SMTP server on `port`.
bool writeOfficeMailSettings(const QString &file, quint16 port)
{
    OfficeMailForm::settingsFile = file;
    QFile settings(file);
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    settings.write(QStringLiteral("UserName=\nPassword=\nMailHost=127.0.0.1\nHeloName=\n"
                                  "EMailFrom=office@local101.example\nPort=%1\n"
                                  "Encrypted=False\nMailMethod=2\n")
                       .arg(port)
                       .toUtf8());
    return true;
}

/// The older text messaging service: signs in, takes every number of a batch, signs out.
TestResponse textService(const TestRequest &request)
{
    TestResponse response;
    if (request.path.endsWith("/sms_login/")) {
        response.body = "{\"result\":true,\"SID\":\"S1\"}";
    } else if (request.path.contains("/sms_transmsg?SID=S1")) {
        static const QRegularExpression number(QStringLiteral("\"(\\+1\\d{10})\""));
        QByteArray results;
        for (const QRegularExpressionMatch &m :
             number.globalMatch(QString::fromUtf8(request.body))) {
            const QByteArray phone = m.captured(1).toUtf8();
            results += QByteArray(results.isEmpty() ? "" : ",") + "{\"phoneNumber\":\"" + phone +
                       "\",\"result\":true,\"SNS_MESSAGE_TABLE_ID\":\"" + phone.mid(2) + "\"}";
        }
        response.body = "{\"result\":true,\"messageResults\":[" + results + "]}";
    } else if (request.path.contains("/sms_logout")) {
        response.body = "{}";
    } else {
        response.status = 404;
        response.reason = "Not Found";
    }
    return response;
}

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
    void bulkEmailToTheGroup();
    void bulkTextToTheGroup();
    void dispatchOfLindaMartin();
    void taxStatementsOfLastYear();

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

    /// Reports > Bulk Email or Bulk Text: the wizard, past a new template and the office's
    /// group of members, on its message page with `message` typed; nullptr when it got stuck.
    TAutoLetterChoiceWizardForm *wizardToMessage(TMainForm &main, WindowScript &script,
                                                 TMenuItem *command, const QString &subject,
                                                 const QString &message);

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
    script.expect("TzbvMemberSearchForm", [person, member](QWidget *window) {
        auto *search = static_cast<TCustomzbvMemberSearchForm *>(window);
        search->LastnameEdit->SetText(person.at(1).toUpper());
        search->FirstnameEdit->SetText(person.at(0).toUpper());
        QTest::mouseClick(search->SearchBtn, Qt::LeftButton);
        if (!search->isVisible())
            return;
        // A list of results: her row, and OK. Anything else ends the search.
        if (search->ResultsShown() &&
            search->LocalSearchQuery->Locate(QStringLiteral("MEMBER_TABLE_ID"),
                                             Variant(member.toInt())))
            QTest::mouseClick(search->OKBitBtn, Qt::LeftButton);
        if (search->isVisible())
            search->close();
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
    for (const QString &job : {zbv_printer_jobs::IndividualReceipts, zbv_printer_jobs::FormLetters,
                               zbv_printer_jobs::Reports})
        PrinterControl().SetPrinterNameForJob(job, zbv_printer_files::DefaultPdfPrinter);
    QFile group(m_program.officeFolder(QStringLiteral("queries")) + GroupFile);
    QVERIFY(group.open(QIODevice::WriteOnly));
    group.write(GroupQuery);
}

void AppRoadsTest::cleanupTestCase()
{
    m_program.tearDown();
}

void AppRoadsTest::init()
{
    m_program.prompts.clearAll();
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
            QTest::mouseClick(member->memberPage<TMemberPaymentsPage>()->bbTrans2, Qt::LeftButton);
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
        TDataSet *history = member->memberPage<TMemberPaymentsPage>()->MemberTransSDS;
        QVERIFY2(history->Locate(QStringLiteral("TRANSACTION_TABLE_ID"), ttid.toInt(), {}),
                 qPrintable(QStringLiteral("the payment is not in the member's history")));
        m_program.prompts.expectFile(receipt);
        QTest::mouseClick(member->memberPage<TMemberPaymentsPage>()->bbReceipt, Qt::LeftButton);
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
        member->memberPage<TMemberCorrectionsPage>()->TransactionGridPopupMenuPopup(nullptr);
        QVERIFY(member->memberPage<TMemberCorrectionsPage>()->VoidThisTransaction1->Visible());
        member->memberPage<TMemberCorrectionsPage>()->VoidThisTransaction1->Click();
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
            ->queryRows(QStringLiteral("SELECT FIRST_NAME_MIXED, LAST_NAME_MIXED, ADDRESS_1 FROM "
                                       "MEMBER WHERE MEMBER_TABLE_ID = ") +
                        linda)
            .value(0);
    QCOMPARE(person.size(), 3);
    // Greeted by her name as written, not in the capitals kept for searching.
    QCOMPARE(person.at(0) + u' ' + person.at(1), QStringLiteral("Linda Martin"));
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
        QVERIFY2(text.contains(QStringLiteral("Dear %1 %2,").arg(person.at(0), person.at(1)),
                               Qt::CaseSensitive),
                 qPrintable(text));
        QVERIFY2(text.contains(person.at(2), Qt::CaseInsensitive), qPrintable(text));
        QVERIFY2(script.unexpected.isEmpty() && script.pending().isEmpty(), qPrintable(seen()));
        QVERIFY2(m_program.prompts.unexpectedCount() == 0, qPrintable(seen()));
    });
    QVERIFY2(started, qPrintable(report()));
}

TAutoLetterChoiceWizardForm *AppRoadsTest::wizardToMessage(TMainForm &main, WindowScript &script,
                                                           TMenuItem *command,
                                                           const QString &subject,
                                                           const QString &message)
{
    const auto shownWizard = [&main]() -> TAutoLetterChoiceWizardForm * {
        for (auto *wizard : main.findChildren<TAutoLetterChoiceWizardForm *>())
            if (wizard->isVisible())
                return wizard;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *wizard = qobject_cast<TAutoLetterChoiceWizardForm *>(window);
                wizard && wizard->isVisible())
                return wizard;
        return nullptr;
    };
    if (!command->Visible() || !command->Enabled())
        return nullptr;
    command->Click();
    if (!roadtest::waitFor([&] { return shownWizard() != nullptr; }))
        return nullptr;
    TAutoLetterChoiceWizardForm *wizard = shownWizard();
    // Intro: a new template. A text wizard shows the opt-in page next.
    QTest::mouseClick(wizard->rbNewEmail, Qt::LeftButton);
    QTest::mouseClick(wizard->bbNext, Qt::LeftButton);
    if (wizard->CurrentPage() != RecipientPage)
        QTest::mouseClick(wizard->bbNext, Qt::LeftButton);
    if (wizard->CurrentPage() != RecipientPage)
        return nullptr;
    // Recipients: members, the office's group chosen from the list, not edited first.
    script.expect("TSelectQueryFileDlg", [](QWidget *window) {
        auto *dialog = static_cast<TSelectQueryFileDlg *>(window);
        const QList<QListWidgetItem *> found =
            dialog->FileListBox1->findItems(GroupFile, Qt::MatchStartsWith);
        if (!found.isEmpty())
            dialog->FileListBox1->setCurrentItem(found.first());
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    QTest::mouseClick(wizard->rbExistingQuery, Qt::LeftButton);
    QTest::mouseClick(wizard->BrowseQueryButton, Qt::LeftButton);
    if (!roadtest::waitFor([&] { return wizard->QueryFileEdit->Text() == GroupFile; }))
        return nullptr;
    m_program.prompts.expectMessage(mrNo, QStringLiteral("Do you want to edit this group"));
    QTest::mouseClick(wizard->bbNext, Qt::LeftButton);
    if (wizard->CurrentPage() != MessagePage)
        return nullptr;
    if (wizard->SubjectEdit->isVisible()) {
        wizard->SubjectEdit->setFocus();
        QTest::keyClicks(wizard->SubjectEdit, subject);
    }
    wizard->MessageMemo->setFocus();
    QTest::keyClicks(wizard->MessageMemo, message);
    return wizard;
}

/// Reports > Bulk Email to the office's group: one message goes to the local mail server with
/// every member's address as a blind copy, and the wizard moves on to its Save page.
void AppRoadsTest::bulkEmailToTheGroup()
{
    QString why;
    if (!smtptest::SmtpTestServer::Available(&why))
        QSKIP(qPrintable(why));
    smtptest::SmtpTestServer server;
    QVERIFY(server.Start());
    QVERIFY(writeOfficeMailSettings(m_program.files.filePath(QStringLiteral("zbvMailInfo.ini")),
                                    server.Port()));
    TCustomzbvMergeProcessForm::EmailFormFactory = [] {
        return TForm::Create<OfficeMailForm>(nullptr);
    };
    const auto reset = qScopeGuard([] { TCustomzbvMergeProcessForm::EmailFormFactory = {}; });
    QStringList addresses;
    for (const QStringList &row : m_program.db->queryRows(
             QStringLiteral("SELECT TRIM(HOME_E_MAIL) FROM MEMBER WHERE TRIM(HOME_E_MAIL) > ''")))
        addresses << row.first().toLower();
    QVERIFY(addresses.size() > 1);

    const bool started = m_program.run([&](TMainForm &main) {
        WindowScript script;
        const auto seen = [&] {
            return report() + QStringLiteral(" / windows: ") + script.unexpected.join(u'|') +
                   QStringLiteral(" / not shown: ") + script.pending().join(u'|');
        };
        TAutoLetterChoiceWizardForm *wizard =
            wizardToMessage(main, script, main.BulkEmail1, QStringLiteral("General meeting"),
                            QStringLiteral("The general meeting is on Tuesday at 7 pm."));
        QVERIFY2(wizard, qPrintable(seen()));
        // The message as it goes, shown to the clerk before it is sent: Send.
        QString shownSubject;
        script.expect("TEMailCreationDlg", [&](QWidget *window) {
            if (auto *subject = window->findChild<TMemo *>(QStringLiteral("SubjectMemo")))
                shownSubject = subject->Text();
            if (auto *send = window->findChild<TButton *>(QStringLiteral("SendButton")))
                QTest::mouseClick(send, Qt::LeftButton);
        });
        QTest::mouseClick(wizard->bbSend, Qt::LeftButton);
        QVERIFY2(roadtest::waitFor([&] { return wizard->CurrentPage() == SavePage; }),
                 qPrintable(seen()));
        QCOMPARE(shownSubject.trimmed(), QStringLiteral("General meeting"));
        // One message, every member's address a blind copy beside the office's own.
        QCOMPARE(server.Messages().size(), 1);
        QStringList received;
        for (const QJsonObject &data : server.Events(QStringLiteral("data")))
            for (const QJsonValue &v : data.value(QStringLiteral("rcpts")).toArray())
                received << v.toString().toLower();
        received.removeAll(QStringLiteral("office@local101.example"));
        received.sort();
        // Two memberships of one person share an address: she gets the message once.
        addresses.removeDuplicates();
        addresses.sort();
        QCOMPARE(received, addresses);
        const QString text = QString::fromUtf8(server.Messages().first());
        QVERIFY2(text.contains(QStringLiteral("The general meeting is on Tuesday at 7 pm.")),
                 qPrintable(text));
        QVERIFY2(!text.contains(addresses.first()), qPrintable(text));
        QVERIFY2(script.unexpected.isEmpty() && script.pending().isEmpty(), qPrintable(seen()));
        QVERIFY2(m_program.prompts.unexpectedCount() == 0, qPrintable(seen()));
    });
    QVERIFY2(started, qPrintable(report()));
}

/// Reports > Bulk Text to the office's group through its text channel (the older messaging
/// service, here on 127.0.0.1): every member with a mobile number is texted once, and the send
/// is logged as one batch with a row per recipient.
void AppRoadsTest::bulkTextToTheGroup()
{
    HttpTestServer service(textService);
    m_program.environment().setVariable(zbv_sms_messages::SServiceUrlVariable,
                                        service.url(QStringLiteral("/msg/service.dll")));
    // The channel writes a log file per batch in the user's data folder: this road's go again.
    const QDir logs(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                    QStringLiteral("/sms_log"));
    const QStringList logsBefore = logs.entryList(QDir::Files);
    const auto unset = qScopeGuard([this, logs, logsBefore] {
        m_program.environment().unsetVariable(zbv_sms_messages::SServiceUrlVariable);
        for (const QString &file : logs.entryList(QDir::Files))
            if (!logsBefore.contains(file))
                QFile::remove(logs.filePath(file));
    });
    // The office's text channel, as its administrator set it up, sends the bulk texts.
    TZbvSmsGateway channel;
    channel.SetAuthorizationId(QStringLiteral("local101"));
    channel.SetAuthorizationKey(QStringLiteral("texts"));
    {
        fb::Attachment a = m_program.db->attach();
        fb::Transaction t(a);
        a.execute(t,
                  QStringLiteral("INSERT INTO COMMUNICATION_CHANNEL (COMMUNICATION_CHANNEL_CODE, "
                                 "COMMUNICATION_CHANNEL_TYPE, COMMUNICATION_CHANNEL_CONFIG) VALUES "
                                 "('TEXTS', 'SMS', ?)"),
                  {channel.ToXML()});
        a.executeImmediate(t, QStringLiteral("INSERT INTO COMMUNICATION_SOURCE_CHANNEL "
                                             "(COMMUNICATION_CHANNEL_CODE, COMMUNICATION_SOURCE) "
                                             "VALUES ('TEXTS', 'Bulk Text')"));
        t.commit();
    }
    // Who has a mobile number the service takes (ten digits); one text to each number.
    QStringList numbers;
    const QList<QStringList> members =
        m_program.db->queryRows(QStringLiteral("SELECT HOME_MOBILE_PHONE FROM MEMBER"));
    const int recipients = int(members.size());
    int reachable = 0;
    for (const QStringList &row : members) {
        QString digits = row.first();
        digits.remove(QRegularExpression(QStringLiteral("\\D")));
        if (digits.size() == 10) {
            numbers << QStringLiteral("+1") + digits;
            ++reachable;
        }
    }
    numbers.removeDuplicates();
    QVERIFY(numbers.size() > 1 && reachable < recipients);
    const QString batchesBefore = value(QStringLiteral("SELECT COUNT(*) FROM COMMUNICATION_BATCH"));

    const bool started = m_program.run([&](TMainForm &main) {
        WindowScript script;
        const auto seen = [&] {
            return report() + QStringLiteral(" / windows: ") + script.unexpected.join(u'|') +
                   QStringLiteral(" / not shown: ") + script.pending().join(u'|');
        };
        TAutoLetterChoiceWizardForm *wizard = wizardToMessage(
            main, script, main.BulkText1, QString(), QStringLiteral("Meeting Tuesday 7 pm"));
        QVERIFY2(wizard, qPrintable(seen()));
        m_program.prompts.expectMessage(
            mrYes, QStringLiteral("You are about to send %1 message(s)").arg(recipients));
        m_program.prompts.expectMessage(
            mrOk, QStringLiteral("%1 message(s) sent through Tallyhall SMS.").arg(recipients));
        QTest::mouseClick(wizard->bbSend, Qt::LeftButton);
        QVERIFY2(roadtest::waitFor([&] { return wizard->CurrentPage() == SavePage; }),
                 qPrintable(seen()));
        // Each number once, in the transmissions between sign-in and sign-out.
        QStringList texted;
        static const QRegularExpression number(QStringLiteral("\"(\\+1\\d{10})\""));
        for (const TestRequest &request : service.requests())
            if (request.path.contains("/sms_transmsg"))
                for (const QRegularExpressionMatch &m :
                     number.globalMatch(QString::fromUtf8(request.body)))
                    texted << m.captured(1);
        texted.sort();
        numbers.sort();
        QCOMPARE(texted, numbers);
        QVERIFY(service.requests().first().path.endsWith("/sms_login/"));
        QVERIFY(service.requests().last().path.contains("/sms_logout"));
        // One batch row for the send, one log row per recipient.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM COMMUNICATION_BATCH")).toInt(),
                 batchesBefore.toInt() + 1);
        const QString batch = value(QStringLiteral("SELECT MAX(COMMUNICATION_BATCH_ID) FROM "
                                                   "COMMUNICATION_BATCH WHERE "
                                                   "COMMUNICATION_SOURCE = 'Bulk Text'"));
        QVERIFY(!batch.isEmpty());
        // One log row per recipient: those with a usable number queued under the number's
        // one text, the others told why they got nothing.
        const QString rows = QStringLiteral("SELECT COUNT(*) FROM COMMUNICATION_LOG WHERE "
                                            "COMMUNICATION_BATCH_ID = %1 AND %2")
                                 .arg(batch);
        QCOMPARE(value(rows.arg(QStringLiteral("1 = 1"))).toInt(), recipients);
        QCOMPARE(value(rows.arg(QStringLiteral("STATUS = 'Queued'"))).toInt(), reachable);
        QCOMPARE(value(rows.arg(QStringLiteral("STATUS = 'Error' AND STATUS_MESSAGE = '") +
                                zbv_sms_messages::SNoUsableNumber + u'\''))
                     .toInt(),
                 recipients - reachable);
        QVERIFY2(script.unexpected.isEmpty() && script.pending().isEmpty(), qPrintable(seen()));
        QVERIFY2(m_program.prompts.unexpectedCount() == 0, qPrintable(seen()));
    });
    QVERIFY2(started, qPrintable(report()));
}

/// Linda Martin, ready for dispatch, is dispatched from her member window's Dispatch page to
/// the first open job request: the assignment is written, her registration is ended as
/// dispatched, and the page lists the assignment.
void AppRoadsTest::dispatchOfLindaMartin()
{
    const QString linda = QStringLiteral("10");
    const auto count = [this, linda](const char *sql) {
        return value(QString::fromLatin1(sql).arg(linda)).toInt();
    };
    const int assignments =
        count("SELECT COUNT(*) FROM EMPLOYMENT_HISTORY WHERE MEMBER_TABLE_ID = %1");
    QCOMPARE(count("SELECT COUNT(*) FROM JOB_REFERRAL_REGISTRATION WHERE MEMBER_TABLE_ID = %1 "
                   "AND REGISTRATION_STATUS_CODE = 'A'"),
             1);
    // The assignment letter goes to the employer by the office's mail server.
    QString why;
    if (!smtptest::SmtpTestServer::Available(&why))
        QSKIP(qPrintable(why));
    smtptest::SmtpTestServer server;
    QVERIFY(server.Start());
    QVERIFY(writeOfficeMailSettings(m_program.files.filePath(QStringLiteral("zbvMailInfo.ini")),
                                    server.Port()));
    SetEmailReportFormFactory([] { return TForm::Create<OfficeMailForm>(nullptr); });
    const auto reset = qScopeGuard(
        [] { SetEmailReportFormFactory([] { return TForm::Create<TzbvEmailForm>(nullptr); }); });
    // The printed letter: the office's reports go to the PDF printer, which asks for a file.
    const QString letter = m_program.files.filePath(QStringLiteral("assignment-letter.pdf"));
    const bool started = m_program.run([&](TMainForm &main) {
        WindowScript script;
        const auto seen = [&] {
            return report() + QStringLiteral(" / windows: ") + script.unexpected.join(u'|') +
                   QStringLiteral(" / not shown: ") + script.pending().join(u'|');
        };
        TMemberForm *member = findMember(main, script, linda);
        QVERIFY2(member, qPrintable(seen()));
        member->MainPageControl->SetActivePage(member->DispatchTab);
        QCOMPARE(member->memberPage<TMemberDispatchPage>()->RegGrid->model()->rowCount(), 1);
        QString employer;
        // The open job requests: the first one is taken.
        script.expect("TJobDispatchDlg", [&](QWidget *window) {
            auto *jobs = static_cast<TJobDispatchDlg *>(window);
            if (jobs->JobRequestSDS->Active() && !jobs->JobRequestSDS->IsEmpty()) {
                jobs->JobRequestSDS->First();
                employer = jobs->CurrentJobOrder().EmployerCode;
            }
            QTest::mouseClick(jobs->SelectBtn, Qt::LeftButton);
        });
        // The dispatch as the job request fills it: OK.
        script.expect("TDispatchMemberDlg", [&](QWidget *window) {
            auto *dialog = static_cast<TDispatchMemberDlg *>(window);
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        });
        // The assignment letter is printed on the printer the clerk confirms.
        script.expect("QPrintDialog",
                      [](QWidget *window) { static_cast<QDialog *>(window)->accept(); });
        // What follows the dispatch is answered as a clerk would: No to a retry.
        m_program.prompts.answerAlways(QStringLiteral("Do you wish to retry"), mrNo);
        m_program.prompts.expectFile(letter);
        m_program.prompts.expectMessage(mrOk, QStringLiteral("Email confirmation sent"));
        QTest::mouseClick(member->memberPage<TMemberDispatchPage>()->bbDispatch, Qt::LeftButton);
        QVERIFY2(roadtest::waitFor([&] {
                     return count("SELECT COUNT(*) FROM EMPLOYMENT_HISTORY WHERE "
                                  "MEMBER_TABLE_ID = %1") > assignments;
                 }),
                 qPrintable(seen()));
        QVERIFY2(!employer.isEmpty(), qPrintable(seen()));
        QCOMPARE(value(QStringLiteral("SELECT FIRST 1 TRIM(EMPLOYER_CODE) FROM EMPLOYMENT_HISTORY "
                                      "WHERE MEMBER_TABLE_ID = %1 ORDER BY "
                                      "EMPLOYMENT_HISTORY_TABLE_ID DESC")
                           .arg(linda)),
                 employer.trimmed());
        QCOMPARE(count("SELECT COUNT(*) FROM JOB_REFERRAL_REGISTRATION WHERE MEMBER_TABLE_ID = %1 "
                       "AND REGISTRATION_STATUS_CODE = 'D'"),
                 1);
        QCOMPARE(member->memberPage<TMemberDispatchPage>()->AssignmentGrid->model()->rowCount(), assignments + 1);
        QVERIFY2(script.unexpected.isEmpty() && script.pending().isEmpty(), qPrintable(seen()));
        // After the dispatch the assignment letter is printed and e-mailed to the employer, and
        // the clerk is told only that the e-mail went.
        const QStringList told = m_program.prompts.messageTexts() + m_program.prompts.standing;
        QVERIFY2(told == QStringList{QStringLiteral("Email confirmation sent succesfully!")},
                 qPrintable(told.join(u'|')));
        QVERIFY2(m_program.prompts.unexpectedCount() == 0, qPrintable(seen()));

        const QString assignment =
            value(QStringLiteral("SELECT MAX(EMPLOYMENT_HISTORY_TABLE_ID) FROM EMPLOYMENT_HISTORY "
                                 "WHERE MEMBER_TABLE_ID = %1")
                      .arg(linda));
        const QString vessel = value(QStringLiteral("SELECT TRIM(VESSEL_DESCRIPTION) FROM "
                                                    "EMPLOYMENT_HISTORY WHERE "
                                                    "EMPLOYMENT_HISTORY_TABLE_ID = %1")
                                         .arg(assignment));
        QVERIFY(!vessel.isEmpty());
        QVERIFY2(QFile::exists(letter), qPrintable(seen()));
        const QString printed = roadtest::pdfText(letter);
        for (const QString &shown :
             {QStringLiteral("Assignment Letter"), QStringLiteral("Linda Martin"), vessel})
            QVERIFY2(printed.contains(shown), qPrintable(shown + QStringLiteral(": ") + printed));

        // One message: the letter as a PDF to the employer's contacts and the office's mailbox.
        QCOMPARE(server.Messages().size(), 1);
        QStringList received;
        for (const QJsonObject &data : server.Events(QStringLiteral("data")))
            for (const QJsonValue &v : data.value(QStringLiteral("rcpts")).toArray())
                received << v.toString().toLower();
        QVERIFY2(received.contains(members::DispatchSettings().ITMailbox.toLower()),
                 qPrintable(received.join(u',')));
        for (const QStringList &contact : m_program.db->queryRows(
                 QStringLiteral("SELECT LOWER(TRIM(EMAIL)) FROM EMPLOYER_CONTACT WHERE "
                                "EMPLOYER_CODE = '%1' AND EMAIL LIKE '%@%'")
                     .arg(employer.trimmed())))
            QVERIFY2(received.contains(contact.first()), qPrintable(received.join(u',')));
        const QString mail = QString::fromUtf8(server.Messages().first());
        QVERIFY2(mail.contains(QStringLiteral("Assignment letter for the ") + vessel),
                 qPrintable(mail));
        QVERIFY2(mail.contains(QStringLiteral("ShpAssn_") + assignment + QStringLiteral(".pdf")),
                 qPrintable(mail));
    });
    QVERIFY2(started, qPrintable(report()));
}


/// Reports > Tax Statement as the clerk: past the tax forms window, the division's statements of
/// last year (the summary's own year) printed to PDF show each member's dues paid that year.
void AppRoadsTest::taxStatementsOfLastYear()
{
    const int lastYear = QDate::currentDate().year() - 1;
    const QString statement = QStringLiteral(
        "SELECT FIRST 1 FIRST_NAME || ' ' || MI || ' ' || LAST_NAME, TOTAL_DUES_PAID FROM "
        "GET_TAX_STATEMENT_DATA('1', '%1-12-31', NULL) ORDER BY LAST_NAME %2, FIRST_NAME %2, "
        "MEMBER_TABLE_ID %2");
    const QStringList first =
        m_program.db->queryRows(statement.arg(lastYear).arg(QString())).value(0);
    const QStringList last =
        m_program.db->queryRows(statement.arg(lastYear).arg(QStringLiteral("DESC"))).value(0);
    QVERIFY2(first.size() == 2 && last.size() == 2 && first != last,
             "the demo office has last year's dues");
    const QString pdf = members::TaxStatementFile(GetWindowsTempPath(), -1);
    QFile::remove(pdf);
    const auto removePdf = qScopeGuard([pdf] { QFile::remove(pdf); });
    int shownYear = 0;
    const bool started = m_program.run([&](TMainForm &main) {
        WindowScript script;
        const auto seen = [&] {
            return report() + QStringLiteral(" / windows: ") + script.unexpected.join(u'|') +
                   QStringLiteral(" / not shown: ") + script.pending().join(u'|');
        };
        script.expect("TTaxForm", [](QWidget *window) { window->close(); });
        script.expect("TKrqTaxSummaryDlg", [&shownYear](QWidget *window) {
            auto *summary = static_cast<TKrqTaxSummaryDlg *>(window);
            shownYear = summary->YearSpinEdit->value();
            // The statements as a PDF file rather than on the screen.
            summary->EmailCheckBox->setChecked(true);
            QTest::mouseClick(summary->StatementButton, Qt::LeftButton);
        });
        QVERIFY(main.TaxStatement1->Visible() && main.TaxStatement1->Enabled());
        main.TaxStatement1->Click();
        QVERIFY2(roadtest::waitFor([&] { return script.pending().isEmpty(); }), qPrintable(seen()));
        QVERIFY2(QFile::exists(pdf), qPrintable(seen()));
        QVERIFY2(script.unexpected.isEmpty(), qPrintable(seen()));
        QVERIFY2(m_program.prompts.unexpectedCount() == 0, qPrintable(seen()));
    });
    QVERIFY2(started, qPrintable(report()));
    QCOMPARE(shownYear, lastYear);
    const QString text = roadtest::pdfText(pdf);
    for (const QString &figure :
         {QStringLiteral("Tax Statement %1").arg(lastYear), first.at(0), last.at(0),
          QLocale(QLocale::English).toString(first.at(1).toDouble(), 'f', 2),
          QLocale(QLocale::English).toString(last.at(1).toDouble(), 'f', 2)})
        QVERIFY2(text.contains(figure), qPrintable(figure + u'\n' + text.left(2000)));
}

QTEST_MAIN(AppRoadsTest)
#include "tst_app_roads.moc"
