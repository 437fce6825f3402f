// Payment and waiver receipts on a real embedded database: the receipt printed to PDF by the
// project's layout report pack shows the member, the amounts and the masked ID; e-mailed
// receipts go to the mail hand-off from the user's address and leave no file behind; the PDF
// printer's switch is reset when printing fails; SYSDBA prints on paper also while debugging;
// a template that cannot be read raises and prints nothing.

#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"

#include "data/core/zbvLoginSettings.h"
#include "dues/data/Data.h"
#include "dues/tests/DuesTestSupport.h"
#include "dues/tests/ReportTestSupport.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "reportwriter/kzwReportPack.h"
#include "reportwriter/tests/PackReportFixture.h"
#include "shell/MAIN.h"
#include "shell/core/MemberSearchHooks.h"
#include "framework/core/ReportLauncherRules.h"
#include "shell/core/ReportMail.h"
#include "framework/core/ReportServices.h"
#include "shell/tests/MainWindowTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace facadetest;
using namespace receipt_messages;
using duesreporttest::pdfText;
using testsupport::TestDatabase;

namespace {

// Set as the form's user address before each test and expected back as the sender of the mail.
const QString RcptSender = QStringLiteral("office@local.example");

// Amounts start as decimal text, so no binary floating-point value comes between the literal and
// the Currency.
Currency rcptMoney(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

TDateTime rcptDate(int year, int month, int day)
{
    return TDateTime::fromDateTime(QDate(year, month, day), QTime(0, 0));
}

/// What the mail hand-off saw of one mail, with the attachment's text read while it existed.
struct RcptMail
{
    // Attachments are held here as paths, and the files behind them are expected to be gone once
    // the print call returns.
    TReportMail mail;
    // Stays empty for a mail without attachments.
    QString pdfText;
    QFile::Permissions permissions;
};

/// The PDF printer as the printing subsystem reports it.
struct RcptPrinting : IReportPrinting
{
    // One flag drives both answers below, so the preferred name and the installed list cannot
    // contradict each other.
    bool pdfPrinter = false;
    QString PreferredPDFPrinterName() override
    {
        return pdfPrinter ? reportlauncher::TallyhallPdfPrinter : QString();
    }
    QStringList InstalledPrinters() override
    {
        return pdfPrinter ? QStringList{reportlauncher::TallyhallPdfPrinter} : QStringList();
    }
};

} // namespace

// The tests share one database, one main form and one fixture, built once in initTestCase. What a
// test changes (template path, debug boxes, printer flag, mailer, registry switch) is put back by
// init, which QtTest runs before each data row as well as before each plain test. A test that
// changes anything else, such as the login, has to restore it itself.
class DuesReceiptsDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void emailedReceiptShowsPaymentAndLeavesNothing_data();
    void emailedReceiptShowsPaymentAndLeavesNothing();
    void mailFailureIsPrefixedAndLeavesNothing();
    void pdfPrinterSwitchIsReset_data();
    void pdfPrinterSwitchIsReset();
    void printDeviceByUserAndDebug_data();
    void printDeviceByUserAndDebug();
    void unreadableTemplateRaisesAndPrintsNothing_data();
    void unreadableTemplateRaisesAndPrintsNothing();

private:
    // Runs on the test's own attachment, apart from the data module's connection, so it does not
    // depend on who is logged in.
    void exec(const QString &sql, const std::vector<fb::Value> &params = {})
    {
        duesExec(m_admin, sql, params);
    }
    QString value(const QString &sql, const std::vector<fb::Value> &params = {})
    {
        return duesValue(m_admin, sql, params);
    }
    void login(const QString &user);
    void makeFixture();
    void print(const QString &kind, bool email);
    void writeTemplate(const QString &name, const QByteArray &text);
    QString bypassSwitch();

    // Declared before m_admin, and so destroyed after it: the database outlives the attachment to
    // it.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    fb::Attachment m_admin;
    QTemporaryDir m_settingsDir;
    // Templates written by one test stay here for the following ones, so a test that needs a file
    // to be absent has to remove it.
    QTemporaryDir m_reports;
    ScriptedPromptService m_prompts;
    // The login override is given the address of this object, so it has to live until the override
    // is cleared in cleanupTestCase.
    TLoginSettings m_settings;
    std::unique_ptr<TzbvOptions> m_options;
    RcptPrinting m_printing;
    TMainForm *m_form = nullptr;
    TDataForm *m_module = nullptr;
    QList<RcptMail> m_mails;
    // When not empty, the mailer set in init throws this text after recording the mail.
    QString m_mailError;
    // The payment receipt is asked for by this transaction key, the waiver receipt by the charge
    // key in m_ctid.
    int m_ttid = 0;
    int m_ctid = 0;
};

// The order matters: the database has to exist before its path can go into the alias file,
// settings and form come before the login, and makeFixture works through the module that the login
// creates.
void DuesReceiptsDbTest::initTestCase()
{
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_folder = std::make_unique<ProgramFolder>();
    // The alias file leads the program's own login to the temporary database, with SQL dialect 3.
    ProgramFolder::write(
        m_folder->runTimeFile(),
        QStringLiteral("[Aliases]\nYvqKrq=%1\n[Dialect]\nYvqKrq=3\n").arg(m_db->params().database));
    mainwindowtest::setUp(m_settingsDir.path(), m_options);
    m_settings = logintest::testSettings();
    m_settings.TechnicalUser = m_db->params().user;
    SetLoginSettingsOverride(&m_settings);
    run(*m_db, QStringLiteral("GRANT CLERK TO BOB"));
    // Replaces the loading of authorized divisions with a function that does nothing.
    SetAuthorizedDivisionsLoader([](const QString &) {});
    RegisterMainWindowClasses();
    m_form = new TMainForm();
    m_form->SetParams({QStringLiteral("tallyhall")});
    m_form->DoCreate();
    // The debug box's own handler checks the program's set-up; the receipts only read it.
    m_form->cbDebug->OnClick = nullptr;
    SetReportPrinting(&m_printing);
    InstallKzwReportPack();
    login(QStringLiteral("bob"));
    makeFixture();
}

// Takes down the module before the form, then clears the hooks that point at members of this
// object, so that none is left dangling when it is destroyed.
void DuesReceiptsDbTest::cleanupTestCase()
{
    delete m_module;
    m_module = nullptr;
    delete m_form;
    m_form = nullptr;
    SetReportMailer({});
    SetReportPackEngine(nullptr);
    SetReportPrinting(nullptr);
    SetAuthorizedDivisionsLoader({});
    m_admin.detach();
    SetLoginSettingsOverride(nullptr);
    mainwindowtest::tearDown(m_options);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Gives each data row the same start: no recorded mails, no PDF printer, debugging off, and the
// project's own templates.
void DuesReceiptsDbTest::init()
{
    m_prompts.clear();
    m_mails.clear();
    m_mailError.clear();
    m_printing.pdfPrinter = false;
    {
        // The switch starts as an empty text, which neither "on" nor "off" would leave behind. A
        // test can then tell a switch that was never touched (empty) from one that was set and
        // reset ("0"). The inner block destroys the registry object before the test runs.
        TRegistry registry;
        registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
        registry.WriteString(reportlauncher::ByPassSaveAsValue, QString());
    }
    m_form->cbDebug->SetChecked(false);
    m_form->Debug1->SetChecked(false);
    m_form->UserEmailAddress = RcptSender;
    // The closing slash is needed because the template name is appended directly to this path.
    m_form->StandardReportPath = qEnvironmentVariable("TH_SOURCE_DIR") + "/dues/reports/";
    SetReportMailer([this](const TReportMail &mail) {
        RcptMail seen{mail, QString(), {}};
        // The text and permissions have to be read inside the hand-off, since the file is expected
        // to be deleted by the time the print call returns.
        if (!mail.Attachments.isEmpty()) {
            seen.pdfText = pdfText(mail.Attachments.first());
            seen.permissions = QFile::permissions(mail.Attachments.first());
        }
        // Recorded before the throw, so a failed mail can still be inspected by the test.
        m_mails << seen;
        if (!m_mailError.isEmpty())
            throw Exception(m_mailError);
    });
}

// No test here scripts an answer, so a prompt that appears during a test makes it fail.
void DuesReceiptsDbTest::cleanup()
{
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
}

// Replaces the data module, so pointers taken from the earlier one are invalid afterwards. A
// failed QVERIFY here leaves this helper but does not stop the caller.
void DuesReceiptsDbTest::login(const QString &user)
{
    delete m_module;
    m_module = duesLoginAs(user);
    QVERIFY(m_module->DatabaseYvq->Connected());
}

// Builds one member with a payment and a waiver through the module's own posting methods, and
// keeps the two keys the receipts are printed by.
void DuesReceiptsDbTest::makeFixture()
{
    // The doubled quote stores O'RECEIPTSON, so the name also exercises quoting on its way to the
    // receipt. The ID is stored in full, which lets the tests check that it is masked when
    // printed.
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, FIRST_NAME, "
                        "MI, MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE) VALUES (801, "
                        "'123-45-6789', 'O''RECEIPTSON', 'ANN', 'Q', '1', 'A')"));
    const int batch =
        value(QStringLiteral("SELECT NEXT_VALUE FROM GENERATE_TRANS_BATCH_TABLE_ID")).toInt();
    exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, "
                        "BATCH_TYPE_CODE, RECONCILED, BATCH_OWNER, BATCH_DATE) VALUES (?, "
                        "'DESK-7', 'PAYMENTS', 'F', 'BOB', CURRENT_TIMESTAMP)"),
         {batch});
    dues::CompletePaymentRequest r;
    r.BatchTableID = batch;
    r.MemberTableID = 801;
    r.AdjustmentCode = QStringLiteral("P");
    r.DivisionCode = QStringLiteral("1");
    r.ActivityCode = QStringLiteral("X");
    r.EffectiveDate = rcptDate(2025, 6, 17);
    r.PaymentTypeCode = QStringLiteral("K");
    // The receipt is expected to show 1,175.00, which is 1,150.00 plus 25.00; the 12.50 charged
    // further down is not part of that sum.
    r.DuesPaymentAmount = rcptMoney("1150.00");
    r.InitPaymentAmount = rcptMoney("25.00");
    r.PaidFromDate = rcptDate(2025, 4, 1);
    r.PaidToDate = rcptDate(2025, 6, 30);
    QVERIFY(m_module->MakeMeACompletePayment(r));
    // Read before the waiver adds another transaction for the same member, because the maximum
    // could then be the waiver's.
    m_ttid = value(QStringLiteral("SELECT MAX(TRANSACTION_TABLE_ID) FROM MEMBER_TRANSACTION "
                                  "WHERE MEMBER_TABLE_ID = 801"))
                 .toInt();
    // Carries the payment's transaction key, which ties the 12.50 to the payment receipt.
    m_module->MakeMeACharge(801, QStringLiteral("1"), rcptMoney("12.50"), rcptDate(2025, 6, 1),
                            rcptDate(2025, 6, 17), m_ttid, m_ttid, 1, QStringLiteral("1"),
                            TDateTime(), TDateTime(), QStringLiteral("T"), QString(), 0);
    // A waiver: its own transaction outside any batch and one applied dues line.
    const int waiverTransaction = m_module->MakeMeAMemberTransactionRecord(
        -99, 801, QStringLiteral("F"), QString(), QString(), QStringLiteral("hardship"),
        QStringLiteral("W"), QStringLiteral("1"), QStringLiteral("X"), rcptDate(2025, 6, 18),
        rcptDate(2025, 6, 18), QStringLiteral("0"));
    // The returned charge key is kept, not the transaction key, because PrintThisWaiverReceipt is
    // called with the charge.
    m_ctid = m_module->MakeMeACharge(
        801, QStringLiteral("A"), rcptMoney("100.00"), rcptDate(2025, 7, 1), rcptDate(2025, 6, 18),
        0, waiverTransaction, 1, QStringLiteral("1"), rcptDate(2025, 9, 30), rcptDate(2025, 7, 1),
        QStringLiteral("T"), QStringLiteral("Medical leave"), 2);
    // Rows left uncommitted would be invisible to other attachments and could be lost when a later
    // login replaces the module.
    if (m_module->DatabaseYvq->InTransaction())
        m_module->DatabaseYvq->Commit();
}

// Every kind other than "waiver" prints the payment receipt. The address is empty unless the
// receipt is to be e-mailed.
void DuesReceiptsDbTest::print(const QString &kind, bool email)
{
    const QString address = email ? QStringLiteral("ann@member.example") : QString();
    if (kind == QLatin1String("waiver"))
        m_module->PrintThisWaiverReceipt(m_ctid, email, address);
    else
        m_module->PrintThisReceipt(m_ttid, email, address);
}

// Truncating removes what an earlier row left under the same name. The file is closed, and its
// content flushed, when the local QFile goes out of scope.
void DuesReceiptsDbTest::writeTemplate(const QString &name, const QByteArray &text)
{
    QFile file(m_reports.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Returns empty if the switch was not touched since init, and "0" if it was reset after use.
QString DuesReceiptsDbTest::bypassSwitch()
{
    TRegistry registry;
    registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
    return registry.ReadString(reportlauncher::ByPassSaveAsValue);
}

void DuesReceiptsDbTest::emailedReceiptShowsPaymentAndLeavesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("pdfPrinter");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("shown");
    // Expected in every row: the name put together from its three columns, and the ID with all but
    // its last four digits masked.
    const QStringList member{"O'RECEIPTSON, ANN Q", "xxx-xx-6789"};
    QTest::newRow("payment, report's own PDF")
        << "payment" << false << SReceiptSubject << SReceiptBody
        << member + QStringList{"Payment Receipt", "1,150.00", "25.00",      "12.50",
                                "1,175.00",        "DESK-7",   "04/01/2025", "06/30/2025"};
    // Same receipt by the other route to a PDF; the row differs in the printer flag, which also
    // decides the switch value expected at the end.
    QTest::newRow("payment, PDF printer") << "payment" << true << SReceiptSubject << SReceiptBody
                                          << member + QStringList{"Payment Receipt", "1,150.00"};
    QTest::newRow("waiver") << "waiver" << false << SWaiverSubject << SWaiverBody
                            << member + QStringList{"Dues Waiver Receipt", "100.00", "07/01/2025",
                                                    "09/30/2025", "Medical leave"};
}

// Prints one receipt by e-mail, then compares the recorded mail with the row and checks the disk
// and the registry for leftovers.
void DuesReceiptsDbTest::emailedReceiptShowsPaymentAndLeavesNothing()
{
    QFETCH(QString, kind);
    QFETCH(bool, pdfPrinter);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QStringList, shown);
    m_printing.pdfPrinter = pdfPrinter;

    print(kind, true);

    QCOMPARE(m_mails.size(), 1);
    const RcptMail &sent = m_mails.first();
    QCOMPARE(sent.mail.Recipients, QStringLiteral("ann@member.example"));
    QCOMPARE(sent.mail.Sender, RcptSender);
    QCOMPARE(sent.mail.Subject, subject);
    QCOMPARE(sent.mail.Body, body);
    QVERIFY(sent.mail.AllowUserEdit);
    QVERIFY(!sent.mail.HTMLFormat);
    QVERIFY(!sent.mail.BCCMode);
    QCOMPARE(sent.mail.Attachments.size(), 1);
    const QFileInfo attachment(sent.mail.Attachments.first());
    QCOMPARE(attachment.fileName(), SReceiptFile);
    // In Qt's permission bits 0x0070 is the group and 0x0007 everyone else, so the mask has to
    // give zero. A file readable by all would leave 0x0044 here.
    QCOMPARE(sent.permissions & 0x0077, QFile::Permissions());
    for (const QString &text : shown)
        QVERIFY2(sent.pdfText.contains(text), qPrintable(text + " not in:\n" + sent.pdfText));
    // Looks for the leading digits alone, so a partly masked ID would be caught too.
    QVERIFY2(!sent.pdfText.contains(QStringLiteral("123-45")), "the full ID is printed");
    // Neither the file nor its private folder is left.
    QVERIFY(!attachment.exists());
    QVERIFY(!attachment.dir().exists());
    // With the PDF printer the switch was used and has to be back at "0"; without it, the empty
    // text from init has to be still there.
    QCOMPARE(bypassSwitch(), pdfPrinter ? QStringLiteral("0") : QString());
}

// Covers both ways an error message can arrive: plain, which gets the prefix, and already
// prefixed, which passes unchanged.
void DuesReceiptsDbTest::mailFailureIsPrefixedAndLeavesNothing()
{
    m_mailError = QStringLiteral("connection refused");
    QString error;
    try {
        print(QStringLiteral("payment"), true);
    } catch (const Exception &e) {
        error = e.Message();
    }
    QCOMPARE(error, genutil_files_messages::SEmailFailed + m_mailError);
    // One recorded mail proves that the failure came from the mailer and not from printing before
    // it.
    QCOMPARE(m_mails.size(), 1);
    QVERIFY(!QFileInfo::exists(m_mails.first().mail.Attachments.first()));

    // A failure that already says so is not prefixed twice.
    m_mails.clear();
    m_mailError = genutil_files_messages::SEmailFailed + QStringLiteral("no server");
    try {
        m_module->SendEmail(QString(), QStringLiteral("a@b.example"), QStringLiteral("s"),
                            QStringLiteral("b"));
    } catch (const Exception &e) {
        error = e.Message();
    }
    // Had SendEmail not thrown, error would still hold the "connection refused" text of the first
    // part and this comparison would fail.
    QCOMPARE(error, m_mailError);
    QVERIFY(m_mails.first().mail.Attachments.isEmpty());
}

void DuesReceiptsDbTest::pdfPrinterSwitchIsReset_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("prints") << QStringLiteral("SELECT LAST_NAME FROM MEMBER M JOIN "
                                              "MEMBER_TRANSACTION T ON T.MEMBER_TABLE_ID = "
                                              "M.MEMBER_TABLE_ID WHERE T.TRANSACTION_TABLE_ID = "
                                              ":TTID")
                            << QStringLiteral("[LAST_NAME]") << "";
    // RDB$DATABASE has a single row and the key is not 0, so the query does return a row. The
    // failure comes from the text asking for a field the query does not have, once the template
    // has been loaded.
    QTest::newRow("printing fails")
        << QStringLiteral("SELECT 1 AS ONE FROM RDB$DATABASE WHERE 0 <> :TTID")
        << QStringLiteral("[MISSING]")
        << reportpack::messages::SUnknownField.arg(QStringLiteral("MISSING"));
}

void DuesReceiptsDbTest::pdfPrinterSwitchIsReset()
{
    QFETCH(QString, sql);
    QFETCH(QString, text);
    QFETCH(QString, error);
    // Written under the real template's name, so the normal print call picks it up once the report
    // path points to this folder.
    reportpack::testing::writePackReport(m_reports.filePath(SReceiptTemplate), sql,
                                         {QStringLiteral("TTID=integer")}, {text});
    m_form->StandardReportPath = m_reports.path() + u'/';
    m_printing.pdfPrinter = true;

    // Stays empty when nothing is thrown, which matches the empty error of the successful row.
    QString raised;
    try {
        print(QStringLiteral("payment"), true);
    } catch (const Exception &e) {
        raised = e.Message();
    }
    QCOMPARE(raised, error);
    // Expected in both rows. An empty text would mean the switch was never used, so "0" after the
    // failure shows that it was reset although printing raised.
    QCOMPARE(bypassSwitch(), QStringLiteral("0"));
    QCOMPARE(m_mails.size(), error.isEmpty() ? 1 : 0);
    if (error.isEmpty())
        QVERIFY(m_mails.first().pdfText.contains(QStringLiteral("O'RECEIPTSON")));
}

// The debug box sends a clerk's receipts to the screen, but not SYSDBA's. The debug menu item
// leaves the device alone and decides whether the print dialog is shown.
void DuesReceiptsDbTest::printDeviceByUserAndDebug_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("debugBox");
    QTest::addColumn<bool>("debugMenu");
    QTest::addColumn<QString>("device");
    QTest::newRow("clerk") << "bob" << false << false << "Printer";
    QTest::newRow("clerk debugging") << "bob" << true << false << "Screen";
    QTest::newRow("clerk, print dialog") << "bob" << false << true << "Printer";
    QTest::newRow("SYSDBA debugging") << "SYSDBA" << true << true << "Printer";
}

void DuesReceiptsDbTest::printDeviceByUserAndDebug()
{
    QFETCH(QString, user);
    QFETCH(bool, debugBox);
    QFETCH(bool, debugMenu);
    QFETCH(QString, device);
    // Records the calls instead of printing, so the device can be checked without a printer.
    duesreporttest::FakeLayoutEngine engine;
    SetReportPackEngine(&engine);
    // Declared after the engine, so it runs first on leaving and the engine is unhooked before it
    // is destroyed. It also runs when a comparison fails and returns early, which keeps the real
    // report pack and bob's login in place for the next row.
    const auto restore = qScopeGuard([this] {
        SetReportPackEngine(nullptr);
        InstallKzwReportPack();
        m_module->ReceiptReport.reset();
        login(QStringLiteral("bob"));
    });
    // Drops a report left by an earlier test, which would belong to the real pack and not to the
    // fake engine.
    m_module->ReceiptReport.reset();
    if (user != QLatin1String("bob"))
        login(user);
    m_form->cbDebug->SetChecked(debugBox);
    m_form->Debug1->SetChecked(debugMenu);

    m_module->PrintThisReceipt(m_ttid, false, QString());
    m_module->PrintThisWaiverReceipt(m_ctid, false, QString());

    const QString folder = m_form->StandardReportPath;
    // Both receipts end up in one log, so this checks the order as well: load, set the key, print,
    // first for the payment and then for the waiver.
    QCOMPARE(engine.report->log,
             (QStringList{"load " + folder + SReceiptTemplate, "TTID=" + QString::number(m_ttid),
                          "print " + device, "load " + folder + SWaiverReceiptTemplate,
                          "CTID=" + QString::number(m_ctid), "print " + device}));
    QCOMPARE(engine.report->dialog, debugMenu);
    QVERIFY(m_mails.isEmpty());
}

// An empty layout means that no file is written at all. An empty reason means that just the start
// of the message is checked.
void DuesReceiptsDbTest::unreadableTemplateRaisesAndPrintsNothing_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<bool>("email");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing, print") << QByteArray() << false << "";
    QTest::newRow("missing, e-mail") << QByteArray() << true << "";
    // The length is given because the bytes contain a zero; without it the array would end there
    // and lose the last two bytes.
    QTest::newRow("another engine's file") << QByteArray("TPF0\x0bTppReport\x00\x01", 16) << true
                                           << reportpack::messages::SNotAReport;
    QTest::newRow("a query, not a report")
        << QByteArray("object TkqbBriskQuery\r\nend\r\n") << false
        << reportpack::messages::SNotAReport;
    QTest::newRow("bad value") << QByteArray("object TkzwReport\r\n  PixelsPerInch = ten\r\nend\r\n")
                               << false << "";
    // Two objects are opened and neither is closed by an end.
    QTest::newRow("cut short") << QByteArray("object TkzwReport\r\n  object TkqbLabel\r\n")
                               << true << "";
}

void DuesReceiptsDbTest::unreadableTemplateRaisesAndPrintsNothing()
{
    QFETCH(QByteArray, layout);
    QFETCH(bool, email);
    QFETCH(QString, reason);
    // An earlier row or test may have left a template here, and the "missing" rows would then load
    // it.
    QFile::remove(m_reports.filePath(SReceiptTemplate));
    if (!layout.isEmpty())
        writeTemplate(SReceiptTemplate, layout);
    m_form->StandardReportPath = m_reports.path() + u'/';
    m_printing.pdfPrinter = true;

    QString raised;
    try {
        print(QStringLiteral("payment"), email);
    } catch (const Exception &e) {
        raised = e.Message();
    }
    // With an empty second argument this gives the message up to the reason, so whatever follows
    // the prefix in the raised text is the reason itself.
    const QString prefix = reportpack::messages::SCannotLoad.arg(
        m_reports.filePath(SReceiptTemplate), QString());
    QVERIFY2(raised.startsWith(prefix), qPrintable(raised));
    if (!reason.isEmpty())
        QCOMPARE(raised.mid(prefix.size()), reason);
    QVERIFY(m_mails.isEmpty());
    // Still empty although a PDF printer is present: loading failed before the switch was touched,
    // unlike a failure during printing, which leaves "0".
    QCOMPARE(bypassSwitch(), QString());
}

QTEST_MAIN(DuesReceiptsDbTest)
#include "tst_dues_receipts_db.moc"
