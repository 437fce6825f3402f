// The e-mail settings and sending form: its settings file, the configuration question when the
// file cannot be read, BCC mode, HTML attachments by server and by desktop client (against the
// local SMTP server of the SMTP tests, nothing launched), and EmailReport's error prefix.

#include "MimeTestSupport.h"
#include "SmtpTestServer.h"

#include "comms/CustzbvEmail.h"
#include "comms/MailServices.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/ScriptedPromptService.h"
#include "shell/CustMAIN.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "testsupport/TestMain.h"

namespace {

/// The form with its settings file in a folder of the test's.
class StoreForm : public TCustzbvEmailForm
{
public:
    using TCustzbvEmailForm::TCustzbvEmailForm;
    // Static because forms are also created by the factory given to EmailReport, where a test has
    // no chance to set up the instance first. initTestCase() fills it before the first form is
    // made.
    static inline QString fileName;
    QString GetStoreFileName() override { return fileName; }
};

// Replaces the whole settings file, so keys left by an earlier test cannot leak into the next one.
void writeStore(const QString &Text)
{
    QFile f(StoreForm::fileName);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Text.toUtf8());
}

// Takes the envelope recipients from a "data" event of the test server. Sorting makes the
// comparison independent of the order in which they were sent, so expected lists must be in sorted
// order too.
QStringList sortedRecipients(const QJsonObject &DataEvent)
{
    QStringList rcpts;
    for (const QJsonValue &v : DataEvent.value(QStringLiteral("rcpts")).toArray())
        rcpts << v.toString();
    rcpts.sort();
    return rcpts;
}

} // namespace

// Test fixture for the form and EmailReport. Each test writes the settings file it needs and
// creates its own form, while the prompts, the launcher records and the SMTP server are shared.
// Tests that really send call requireServer() first.
class MailFormsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ScriptedPromptService m_prompts;
    smtptest::SmtpTestServer m_server;
    // The server is started by the first test that needs it and then kept running for the others.
    bool m_serverUp = false;
    QList<QStringList> m_launches;

    // TForm::Create returns a plain pointer without an owner here, so the unique_ptr takes over
    // deleting the form.
    std::unique_ptr<StoreForm> makeForm()
    {
        return std::unique_ptr<StoreForm>(TForm::Create<StoreForm>(nullptr));
    }

    // Writes settings for method 2, with no login and no encryption, to the local server. The port
    // is asked for at the time of the call, so the server has to be running already.
    void storeForServer()
    {
        writeStore(QStringLiteral("UserName=\nPassword=\nMailHost=127.0.0.1\nHeloName=\n"
                                  "EMailFrom=office@x.org\nPort=%1\nEncrypted=False\n"
                                  "MailMethod=2\n")
                       .arg(m_server.Port()));
    }

    // Prepares a test that sends by SMTP: it checks that the server can run at all, starts it
    // once, empties its log so that counts cover this test alone, and points the settings file at
    // its port.
    void requireServer()
    {
        QString why;
        if (!smtptest::SmtpTestServer::Available(&why))
            QSKIP(qPrintable(why));
        // The assignment inside the check is intended: it remembers a successful start, so later
        // tests do not start the server again.
        if (!m_serverUp)
            QVERIFY(m_serverUp = m_server.Start());
        m_server.ClearLog();
        storeForServer();
    }

private slots:
    void initTestCase()
    {
        SetPromptService(&m_prompts);
        QStandardPaths::setTestModeEnabled(true);
        StoreForm::fileName = m_dir.filePath(QStringLiteral("zbvMailInfo.ini"));
        // Only the arguments are kept, and true reports a successful launch, so no mail program
        // starts.
        MailLauncher = [this](const QString &, const QStringList &arguments, QString &) {
            m_launches << arguments;
            return true;
        };
    }

    // Launcher, form factory and prompt service are global and outlive the fixture they refer to,
    // so they are emptied here.
    void cleanupTestCase()
    {
        MailLauncher = {};
        SetEmailReportFormFactory({});
        SetPromptService(nullptr);
    }

    void init()
    {
        m_prompts.clear();
        m_launches.clear();
    }

    // Saves the settings through one form and reads them through another, so the values compared
    // at the end can only come from the file.
    void storeRoundTrip()
    {
        auto saving = makeForm();
        TzbvMailMsg *m = saving->zbvMailMsg();
        m->SetUserName(QStringLiteral("clerk"));
        m->SetPassword(QStringLiteral("s3cret-Pa55"));
        m->SetMailHost(QStringLiteral("mail.x.org"));
        m->SetHeloName(QStringLiteral("office.x.org"));
        m->SetFrom(QStringLiteral("office@x.org"));
        m->SetPort(587);
        m->SetUseEncryption(true);
        m->SetMailMethod(16);
        m->SetReplyToName(QStringLiteral("Local 12"));
        m->SetReplyToEmail(QStringLiteral("reply@x.org"));
        saving->SaveAllValuesToStore();

        QFile file(StoreForm::fileName);
        // Neither the group nor other users may have any right on the file, since it holds login
        // data.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                       QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The password may not stand in the file as typed, yet the second form below must get it
        // back unchanged.
        QVERIFY(!text.contains(QLatin1String("s3cret")));
        QStringList keys;
        // Takes the text before the first "=" of each CRLF line. The comparison fixes the order of
        // the keys as well as their names, and the last key is written although this test never
        // sets it.
        for (const QString &line : text.split(QLatin1String("\r\n"), Qt::SkipEmptyParts))
            keys << line.section(u'=', 0, 0);
        QCOMPARE(keys, (QStringList{"UserName", "Password", "MailHost", "HeloName", "EMailFrom",
                                    "Port", "Encrypted", "MailMethod", "ReplyToName",
                                    "ReplyToEmail", "UseOpenSsl"}));

        auto reading = makeForm();
        reading->GetAllValuesFromStore();
        const TzbvMailMsg *r = reading->zbvMailMsg();
        QCOMPARE(r->UserName(), QStringLiteral("clerk"));
        QCOMPARE(r->Password(), QStringLiteral("s3cret-Pa55"));
        QCOMPARE(r->MailHost(), QStringLiteral("mail.x.org"));
        QCOMPARE(r->HeloName(), QStringLiteral("office.x.org"));
        QCOMPARE(r->From(), QStringLiteral("office@x.org"));
        QCOMPARE(r->Port(), 587);
        QCOMPARE(r->UseEncryption(), true);
        QCOMPARE(r->MailMethod(), 16);
        QCOMPARE(r->ReplyToName(), QStringLiteral("Local 12"));
        QCOMPARE(r->ReplyToEmail(), QStringLiteral("reply@x.org"));
    }

    void storeReadingRules()
    {
        // An empty port falls back to 25, and the truth value is recognised in any mix of upper
        // and lower case.
        writeStore(QStringLiteral("MailMethod=4\nPort=\nEncrypted=tRuE\n"));
        auto form = makeForm();
        form->GetAllValuesFromStore();
        QCOMPARE(form->zbvMailMsg()->Port(), 25);
        QCOMPARE(form->zbvMailMsg()->UseEncryption(), true);
        QCOMPARE(form->zbvMailMsg()->MailMethod(), 4);
    }

    void missingMethodAsksForConfiguration()
    {
        // Without a MailMethod line the settings count as unreadable, even though a host is given,
        // and the user is asked whether to configure them.
        writeStore(QStringLiteral("MailHost=mail.x.org\n"));
        auto form = makeForm();
        bool dialogShown = false;
        form->ShowSettingsDialog = [&dialogShown](TCustzbvEmailForm *) { dialogShown = true; };
        // Answering No must end the send with EAbort and leave the settings dialog closed, which
        // the flag set by the hook confirms.
        m_prompts.expectMessage(mrNo, QStringLiteral("Email configuration cannot be set."));
        QVERIFY_THROWS_EXCEPTION(
            EAbort, form->zbvSendEmail(QStringLiteral("a@x.org"), {}, QStringLiteral("s"), {}, {},
                                       {}, nullptr, {}, false, false, false, false));
        QCOMPARE(m_prompts.unexpectedCount(), 0);
        QVERIFY(!dialogShown);
    }

    void cancelledEditSendsNothing()
    {
        writeStore(QStringLiteral("MailMethod=32\nEMailFrom=office@x.org\n"));
        auto form = makeForm();
        // Returning false plays a user who cancels the editing window. The send then stops with
        // EAbort after one message saying that nothing was sent.
        form->EditMessage = [](TEmailEditValues &) { return false; };
        m_prompts.expectMessage(mrOk, SNoMessageWasSent);
        QVERIFY_THROWS_EXCEPTION(
            EAbort, form->zbvSendEmail(QStringLiteral("a@x.org"), {}, QStringLiteral("s"), {}, {},
                                       {}, nullptr, {}, true, false, false, false));
        QCOMPARE(m_prompts.unexpectedCount(), 0);
    }

    // Compares what the recipients can read in the To header with the envelope, which decides who
    // receives the message.
    void bccMode_data()
    {
        QTest::addColumn<QString>("sendTo");
        QTest::addColumn<QString>("toHeader");
        QTest::addColumn<QStringList>("recipients");
        // A single recipient stays visible in To, and the separate BCC address is added to the
        // envelope.
        QTest::newRow("one recipient") << "one@x.org"
                                       << "one@x.org" << QStringList{"extra@x.org", "one@x.org"};
        // With several recipients the sender takes the place in To and the three move to BCC,
        // giving four envelope entries. The BCC address passed in the call is not among them.
        const QStringList three{"a@x.org", "b@x.org", "c@x.org", "sender@x.org"};
        QTest::newRow("three with commas") << "a@x.org, b@x.org, c@x.org"
                                           << "sender@x.org" << three;
        QTest::newRow("three with semicolons") << "a@x.org;b@x.org;c@x.org"
                                               << "sender@x.org" << three;
    }

    // Sends one message through the local server in BCC mode and checks its envelope and headers
    // separately.
    void bccMode()
    {
        QFETCH(QString, sendTo);
        requireServer();
        auto form = makeForm();
        form->SetUseBCCMode(true);
        form->zbvSendEmail(sendTo, QStringLiteral("sender@x.org"), QStringLiteral("Notice"),
                           QStringLiteral("Body"), {}, QStringLiteral("extra@x.org"), nullptr, {},
                           false, false, false, false);
        const QList<QJsonObject> data = m_server.Events(QStringLiteral("data"));
        // One "data" event means one transmission for all recipients, not one message each.
        QCOMPARE(data.size(), 1);
        QTEST(sortedRecipients(data.first()), "recipients");
        const mimetest::Message parsed = mimetest::parse(m_server.Messages().first());
        QTEST(parsed.to, "toHeader");
        // The hidden recipients appear in the envelope alone; a Bcc header would show them to
        // everyone.
        QCOMPARE(parsed.bcc, QString());
    }

    void htmlAttachmentByServerIsANamedPart()
    {
        requireServer();
        const QString path = m_dir.filePath(QStringLiteral("receipt 12.pdf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 receipt");
        // Closing flushes the content to disk before the form reads the file.
        f.close();
        auto form = makeForm();
        // The form takes a pointer to this list, so it is a named local that lives through the
        // call.
        const QStringList attachments{path};
        form->zbvSendEmail(QStringLiteral("member@x.org"), QStringLiteral("office@x.org"),
                           QStringLiteral("Receipt"), QStringLiteral("<p>Thanks</p>"), {}, {},
                           &attachments, {}, false, false, false, true);
        const mimetest::Message parsed = mimetest::parse(m_server.Messages().first());
        QCOMPARE(parsed.contentType, QStringLiteral("multipart/mixed"));
        // The HTML body is the first part and the file the second, under its own name including
        // the space.
        QCOMPARE(parsed.parts.size(), 2);
        QCOMPARE(parsed.parts.at(0).contentType, QStringLiteral("text/html"));
        QCOMPARE(parsed.parts.at(1).fileName, QStringLiteral("receipt 12.pdf"));
        QCOMPARE(parsed.parts.at(1).content, QByteArray("%PDF-1.4 receipt"));

        // The next message of the same form carries only its own attachments.
        m_server.ClearLog();
        form->zbvSendEmail(QStringLiteral("member@x.org"), QStringLiteral("office@x.org"),
                           QStringLiteral("Second"), QStringLiteral("<p>Hi</p>"), {}, {}, nullptr,
                           {}, false, false, false, true);
        // A single part is the HTML body alone. Two would mean that the attachment of the first
        // message had stayed in the component.
        QCOMPARE(mimetest::parse(m_server.Messages().first()).parts.size(), 1);
    }

    void htmlAttachmentByDesktopIsKept()
    {
        // The file selects method 2, but the last argument of the call below is 4, so this one
        // message goes to the desktop client instead.
        writeStore(QStringLiteral("MailMethod=2\nMailHost=mail.x.org\nEMailFrom=office@x.org\n"));
        const QString path = m_dir.filePath(QStringLiteral("letter.pdf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        auto form = makeForm();
        const QStringList attachments{path};
        form->zbvSendEmail(QStringLiteral("member@x.org"), QStringLiteral("office@x.org"),
                           QStringLiteral("Letter"), QStringLiteral("<p>Hi</p>"), {}, {},
                           &attachments, {}, true, false, false, true, {}, {}, 4);
        QCOMPARE(m_launches.size(), 1);
        const QStringList &args = m_launches.first();
        // The position is searched for, since it depends on which other options are present. The
        // path after it is compared by file name only, because the client may be given a copy from
        // another folder.
        const qsizetype attach = args.indexOf(QStringLiteral("--attach"));
        QVERIFY(attach >= 0 && attach + 1 < args.size());
        QCOMPARE(QFileInfo(args.at(attach + 1)).fileName(), QStringLiteral("letter.pdf"));
    }

    void emailedReceiptArrivesAsPdf_data()
    {
        QTest::addColumn<bool>("html");
        QTest::newRow("plain text") << false;
        QTest::newRow("html") << true;
    }

    // Follows a receipt through EmailReport to the server and back, with a temporary folder of its
    // own, so that any leftover file can be noticed.
    void emailedReceiptArrivesAsPdf()
    {
        QFETCH(bool, html);
        requireServer();
        // The receipt is written to the temporary folder; sending leaves nothing else there and
        // the caller's file as it was.
        QTemporaryDir temp;
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        // Restores the variable on every way out, including a failed check. The guard is declared
        // after the folder, so the old value is back before the folder is deleted.
        const auto restore = qScopeGuard([&oldTemp] { qputenv("TMPDIR", oldTemp); });
        // Makes sure Qt really uses the new folder; otherwise the check for leftovers would look
        // in the wrong place.
        QCOMPARE(QDir::tempPath(), temp.path());
        const QString receipt = QDir(QDir::tempPath()).filePath(QStringLiteral("Receipt.pdf"));
        const QByteArray pdf("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%%EOF\n");
        QFile f(receipt);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        f.close();

        // EmailReport creates its own form, and this factory makes it the one that reads the
        // test's settings file. It is emptied again right after the call.
        SetEmailReportFormFactory([] { return TForm::Create<StoreForm>(nullptr); });
        EmailReport(QStringLiteral("member@x.org"), QStringLiteral("clerk@x.org"),
                    QStringLiteral("E-Receipt"),
                    QStringLiteral("Please see the attached payment receipt"), {}, {}, receipt,
                    false, html, {}, {}, false);
        SetEmailReportFormFactory({});

        QCOMPARE(m_server.Messages().size(), 1);
        const mimetest::Message parsed = mimetest::parse(m_server.Messages().first());
        QCOMPARE(parsed.parts.size(), 2);
        QCOMPARE(parsed.parts.at(1).contentType, QStringLiteral("application/pdf"));
        QCOMPARE(parsed.parts.at(1).fileName, QStringLiteral("Receipt.pdf"));
        QCOMPARE(parsed.parts.at(1).content, pdf);
        // Hidden entries are included, so a forgotten work file or folder would fail the test.
        // Only the caller's receipt may remain.
        QCOMPARE(
            QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Receipt.pdf"});
        // The file is opened again to show that sending changed none of its bytes.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), pdf);
    }

    void emailReportPrefixesFailures()
    {
        // The missing MailHost line makes validation fail for method 2, so no server is needed for
        // this test.
        writeStore(QStringLiteral("MailMethod=2\nEMailFrom=office@x.org\n"));
        SetEmailReportFormFactory([] { return TForm::Create<StoreForm>(nullptr); });
        try {
            EmailReport(QStringLiteral("a@x.org"), {}, QStringLiteral("Report"),
                        QStringLiteral("Body"), {}, {}, QString(), false, false, {}, {}, false);
            QFAIL("no error");
        } catch (const EAbort &) {
            QFAIL("silent abort");
        } catch (const Exception &e) {
            // EmailReport puts its own prefix in front of the component's failure text, and the
            // actual cause, here the missing host, must still follow.
            QVERIFY2(e.Message().startsWith(SEmailFailedDueTo + SEmailSendingFailure),
                     qPrintable(e.Message()));
            QVERIFY(e.Message().contains(SNoMailHost));
        }
        SetEmailReportFormFactory({});
    }

    // InstallMailServices() connects the main window's header texts to the mail component. The
    // test sets them through that route and looks for them in a message whose component was given
    // none of them.
    void startUpFillsTheMainWindowHook()
    {
        InstallMailServices();
        MainWindowServices()->SetMailHeaderTexts(QStringLiteral("Local 12 Union"),
                                                 QStringLiteral("12"), QStringLiteral("tallyhall"),
                                                 QStringLiteral("sender@local12.org"));
        TzbvMailMsg m;
        m.SetFrom(QStringLiteral("office@local12.org"));
        m.SetEmailTo(QStringLiteral("member@x.org"));
        // Builds the message without sending it, so neither a host nor the test server is needed.
        m.PrepSendMailSMTP();
        const mimetest::Message parsed = mimetest::parse(MimeBytes(*m.MailMessage(), false));
        QCOMPARE(parsed.headers.value(QStringLiteral("x-union-code")),
                 QStringLiteral("Local 12 Union"));
        QCOMPARE(parsed.headers.value(QStringLiteral("x-local-num")), QStringLiteral("12"));
        QCOMPARE(parsed.headers.value(QStringLiteral("x-mailer")), QStringLiteral("tallyhall"));
        // The union text also becomes the sender's display name when no reply-to name has been
        // set.
        QVERIFY(parsed.from.startsWith(QLatin1String("Local 12 Union")));
        // Sender is the component's own value only.
        QCOMPARE(parsed.sender, QString());
        // The handler, the factory and the header texts are global, so they are emptied to keep
        // them out of messages built later.
        SetMailHeaderTextsHandler({});
        SetEmailReportFormFactory({});
        ECom_Union.clear();
        Ecom_ReplyToName.clear();
        ECom_LocalNum.clear();
        ECom_AppAgent.clear();
        Ecom_SenderEmail.clear();
    }
};

// Creates a GUI application, because these tests build real forms.
QTEST_MAIN(MailFormsTest)
#include "tst_mail_forms.moc"
