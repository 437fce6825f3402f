// The mail component: address sanitising at send time, validation per method, the message it
// writes (read back with the MIME library), the duplicate window on the environment's clock and
// the desktop, web-mail, pickup and draft methods with nothing launched.

#include "MimeTestSupport.h"

#include "comms/zbvSendMail.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include "testsupport/TestMain.h"

namespace {

// One call to the MailLauncher hook, as the fixture's lambda records it. Tests compare the program
// and the exact order of arguments without starting a process.
struct Launch
{
    QString program;
    QStringList arguments;
};

// Creates or overwrites the file and returns its full path. The QFile goes out of scope on return,
// which flushes and closes it, so the path can be handed to the component at once.
QString writeFile(const QString &Folder, const QString &Name, const QByteArray &Data)
{
    const QString path = Folder + u'/' + Name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(Data);
    return path;
}

// Gives an empty array both for an empty file and for one that cannot be opened, so comparing with
// non-empty content also catches a missing file.
QByteArray readFile(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads a column of the current data row inside an expression, where QFETCH would need a named
// local. T must be the exact type given to addColumn, because qData stops the run on a type
// mismatch.
template <class T> T fetch(const char *name)
{
    return *static_cast<T *>(QTest::qData(name, qMetaTypeId<T>()));
}

// Walks subfolders too, so the pickup test need not know how deep the component writes. The
// iterator promises no order; callers use the count alone.
QStringList filesUnder(const QString &Folder)
{
    QStringList files;
    QDirIterator it(Folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// Test fixture that puts a scripted prompt service, a settable clock and recording launch hooks in
// place of the real ones. All tests share them: init() empties the records before each test, but
// it leaves the clock alone, so a test that moves the time has to set it back itself.
class MailComponentTest : public QObject
{
    Q_OBJECT

    ScriptedPromptService m_prompts;
    SettableEnvironment m_environment;
    // Keeps m_environment in force while it lives. It is declared after the environment it was
    // built from, so it is destroyed first.
    std::unique_ptr<EnvironmentScope> m_environmentScope;
    QList<Launch> m_launches;
    // URLs in the order the component opened them: the compose page and then the attachment folder
    // for web mail, or the draft file for method 128.
    QList<QUrl> m_opened;
    // Holds the test's own files and also becomes the process's temporary folder in
    // initTestCase(). It is removed together with the fixture.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        SetPromptService(&m_prompts);
        // Folder names are derived from this instant: 09:30:15.250 on 2 March 2026 gives
        // "20260302_093015" for web-mail attachments and "20260302_093015_250" for drafts.
        // Changing it breaks those comparisons.
        m_environment.setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 15, 250)));
        m_environmentScope = std::make_unique<EnvironmentScope>(m_environment);
        // Returning true reports a successful launch, so the component carries on as if the mail
        // program had started. The error text parameter is left untouched.
        MailLauncher = [this](const QString &program, const QStringList &arguments, QString &) {
            m_launches << Launch{program, arguments};
            return true;
        };
        MailUrlOpener = [this](const QUrl &url) {
            m_opened << url;
            return true;
        };
        // On Unix, QDir::tempPath() reads TMPDIR, so temporary paths made from here on lie under
        // m_dir. The draft test relies on this prefix.
        qputenv("TMPDIR", m_dir.path().toUtf8());
        // Makes the writable standard locations point to test folders, so that files kept outside
        // the temporary folder do not land among the user's real data.
        QStandardPaths::setTestModeEnabled(true);
    }

    // The launcher lambda captures this fixture and the prompt service is one of its members, so
    // both are released before the fixture is destroyed.
    void cleanupTestCase()
    {
        MailLauncher = {};
        SetPromptService(nullptr);
    }

    // Qt Test calls this before each test function and again before each data row, so a check such
    // as "one launch" counts that row alone.
    void init()
    {
        m_prompts.clear();
        m_launches.clear();
        m_opened.clear();
    }

    // Each row gives the text typed as recipients, what should remain of it, and the entries
    // expected in BadAddresses(). The "reason" column chooses between listing a rejected entry
    // bare and listing it with a message.
    void sanitisesAddressesAtSendTime_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("reason");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("bad");
        const QString mixed = QStringLiteral("a@x.org, word, b@y.org");
        // "word" is no address, so it is dropped and reported. The two others are joined again
        // with a comma and no space.
        QTest::newRow("smtp drops a word")
            << 2 << mixed << false << QStringLiteral("a@x.org,b@y.org")
            << QStringList{QStringLiteral("word")};
        // Method 4 does no filtering: the text, with its spaces and the stray word, comes back
        // unchanged and nothing is reported.
        QTest::newRow("desktop keeps text") << 4 << mixed << false << mixed << QStringList();
        // With reasons switched on, the reported entry names the field passed to
        // SanitizeAddresses, here "To", ahead of the rejected text.
        QTest::newRow("validate-only with reason")
            << 32 << QStringLiteral("nope, c@z.org") << true << QStringLiteral("c@z.org")
            << QStringList{QStringLiteral("Bad \"To\" address: nope")};
        QTest::newRow("semicolons separate") << 64 << QStringLiteral("a@x.org;b@y.org") << false
                                             << QStringLiteral("a@x.org,b@y.org") << QStringList();
        // The comma inside the quoted name is not a separator: the text yields two entries, not
        // three, and both keep their display names.
        QTest::newRow("display name stays whole")
            << 2 << QStringLiteral("Ann Smith <ann@x.org>, \"Lee, Bo\" <bo@y.org>") << false
            << QStringLiteral("Ann Smith <ann@x.org>,\"Lee, Bo\" <bo@y.org>") << QStringList();
        // The line break turns into one space and does not separate entries. The whole text is
        // therefore one malformed address, which is rejected, and nothing remains to send to.
        QTest::newRow("line break cannot add a header")
            << 2 << QStringLiteral("a@x.org\r\nBcc: evil@x.org") << false << QString()
            << QStringList{QStringLiteral("a@x.org Bcc: evil@x.org")};
    }

    // Checks the rules twice for each row: first by calling SanitizeAddresses directly with the
    // row's method, then through a complete MailIt(), where the addresses are stored before the
    // method is chosen.
    void sanitisesAddressesAtSendTime()
    {
        QFETCH(int, method);
        QFETCH(QString, to);
        QFETCH(bool, reason);
        QFETCH(QString, stored);
        TzbvMailMsg m;
        m.SetIncludeBadAddressReason(reason);
        m.SetMailMethod(method);
        QCOMPARE(m.SanitizeAddresses(to, QStringLiteral("To"), false), stored);
        QTEST(m.BadAddresses(), "bad");

        // Through a send: the addresses go in first, the method in force when sending counts.
        TzbvMailMsg sent;
        sent.SetIncludeBadAddressReason(reason);
        sent.SetEmailTo(to);
        // Two senders are given on purpose, to show below that a sending method which sanitises
        // keeps just the first.
        sent.SetFrom(QStringLiteral("Office <office@x.org>, second@x.org"));
        sent.SetSubject(QStringLiteral("s"));
        // Method 4 stays as it is and ends in the recording launcher. The other rows are sent with
        // method 32, so their own method number matters only for the direct call above.
        sent.SetMailMethod(method == 4 ? 4 : 32);
        // When no recipient survives, the send must raise an exception, and the comparisons after
        // it no longer apply.
        if (stored.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(EzbvMailException, sent.MailIt());
            return;
        }
        sent.MailIt();
        // Sending writes the sanitised list back into the component, so the property reads
        // differently after MailIt() than when it was set.
        QCOMPARE(sent.EmailTo(), stored);
        QCOMPARE(sent.From(), method == 4 ? QStringLiteral("Office <office@x.org>, second@x.org")
                                          : QStringLiteral("Office <office@x.org>"));
    }

    // Shows that ClearEmailData() empties the list of bad addresses and the stream attachments,
    // and that a later send without a sender is both refused and recorded as a bad address.
    void emptySenderAndClearEmailData()
    {
        TzbvMailMsg m;
        m.SetMailMethod(2);
        m.SetIncludeBadAddressReason(true);
        m.SetEmailTo(QStringLiteral("a@x.org"));
        m.SetSubject(QStringLiteral("s"));
        m.AddStreamAttachment(QStringLiteral("a.txt"), "data");
        m.ClearEmailData();
        QCOMPARE(m.BadAddresses(), QStringList());
        QCOMPARE(m.StreamAttachmentCount(), 0);
        // Recipient and subject are filled in again after the clearing, and a host is given, so
        // that the missing sender is what stops the send.
        m.SetEmailTo(QStringLiteral("a@x.org"));
        m.SetSubject(QStringLiteral("s"));
        m.SetMailHost(QStringLiteral("mail.x.org"));
        try {
            m.MailIt();
            QFAIL("no error");
        } catch (const EzbvMailException &e) {
            // The exception text wraps the reason in a general failure heading and programmer
            // details, hence the search for a part instead of an exact comparison.
            QVERIFY(e.Message().contains(SSenderNotAssigned));
        }
        // The empty sender is the single entry. CC and BCC are empty as well but add nothing to
        // the list, since they are optional.
        QCOMPARE(m.BadAddresses(), QStringList{SBadAddressEmpty.arg(QStringLiteral("From"))});
    }

    // Each row starts from a complete message and takes away or changes what its check looks at.
    // An empty "reason" means validation has to pass.
    void validation_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("attachment");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("thread");
        QTest::addColumn<int>("contentType");
        QTest::addColumn<QString>("reason");
        const QString to = QStringLiteral("to@x.org"), from = QStringLiteral("me@x.org"),
                      s = QStringLiteral("Subject"), host = QStringLiteral("mail.x.org");
        QTest::newRow("no recipient")
            << 2 << "" << from << s << false << host << false << 0 << SRecipientsNotAssigned;
        QTest::newRow("no sender")
            << 2 << to << "" << s << false << host << false << 0 << SSenderNotAssigned;
        QTest::newRow("nothing to send")
            << 2 << to << from << "" << false << host << false << 0 << SNothingToSend;
        // Subject and body are both empty here, yet the attachment alone counts as something to
        // send.
        QTest::newRow("attachment alone")
            << 32 << to << from << "" << true << host << false << 0 << QString();
        QTest::newRow("server without host")
            << 2 << to << from << s << false << "" << false << 0 << SNoMailHost;
        QTest::newRow("64 without host passes")
            << 32 << to << from << s << false << "" << false << 0 << QString();
        QTest::newRow("pickup without folder")
            << 8 << to << from << s << false << host << false << 0 << SNoPickupDir;
        // Method 4 cannot run in a thread. Recipient, sender, subject and host are empty too, but
        // the reported reason is the threading one.
        QTest::newRow("desktop threaded") << 4 << ""
                                          << ""
                                          << "" << false << "" << true << 0 << SThreadedMapiOrIis;
        // Content type 1 is refused for method 4, while the row after this one, which differs in
        // the content type alone, passes with 0.
        QTest::newRow("desktop RTF") << 4 << ""
                                     << ""
                                     << "" << false << "" << false << 1 << SMapiNoRtf;
        QTest::newRow("desktop needs no recipient") << 4 << ""
                                                    << ""
                                                    << "" << false << "" << false << 0 << QString();
    }

    // Fills a component from the row and calls ValidateProperties() directly, so nothing is sent
    // even when the row is valid.
    void validation()
    {
        QFETCH(int, method);
        QFETCH(QString, reason);
        // The owner's name ends up in the error text. It is declared before the component, so the
        // component is destroyed first and its parent never tries to delete an object on the
        // stack.
        QObject owner;
        owner.setObjectName(QStringLiteral("OwnerForm"));
        TzbvMailMsg m(&owner);
        m.setObjectName(QStringLiteral("zbvMailMsg1"));
        m.SetMailMethod(method);
        m.SetUseThread(fetch<bool>("thread"));
        m.SetEmailTo(fetch<QString>("to"));
        m.SetFrom(fetch<QString>("from"));
        m.SetSubject(fetch<QString>("subject"));
        // The test does not create this file: the row passes because the list is not empty.
        if (fetch<bool>("attachment"))
            m.SetAttachmentFileList({QStringLiteral("/tmp/a.pdf")});
        m.SetMailHost(fetch<QString>("host"));
        m.SetContentType(TContentType(fetch<int>("contentType")));
        try {
            m.ValidateProperties();
            // Reached only when no exception came. A row that expects a reason then fails and
            // prints the reason that was missing.
            QVERIFY2(reason.isEmpty(), qPrintable(reason));
        } catch (const EzbvMailException &e) {
            // The parts are separated by a bare carriage return, and the last one identifies the
            // component by object name, class and owner. For a row with an empty reason, an
            // exception fails here, because its text carries a reason the expected text lacks.
            QCOMPARE(e.Message(), SEmailSendingFailure + u'\r' + reason +
                                      QStringLiteral("\rProgrammer info: zbvMailMsg1 "
                                                     "(TzbvMailMsg) on owner OwnerForm"));
        }
    }

    void unknownMethodAndSettersRules()
    {
        TzbvMailMsg m;
        // No method has the number 3. Sender, recipient and subject are complete, so their checks
        // cannot be what raises the exception.
        m.SetMailMethod(3);
        m.SetEmailTo(QStringLiteral("a@x.org"));
        m.SetFrom(QStringLiteral("b@x.org"));
        m.SetSubject(QStringLiteral("s"));
        QVERIFY_THROWS_EXCEPTION(EzbvMailException, m.MailIt());
        m.SetPickupDir(QStringLiteral("/var/pickup"));
        // The setter appends the closing slash, so code that uses the folder can add a file name
        // directly. An empty folder becomes "/" by the same rule, as the next check shows.
        QCOMPARE(m.PickupDir(), QStringLiteral("/var/pickup/"));
        m.SetPickupDir(QString());
        QCOMPARE(m.PickupDir(), QStringLiteral("/"));
        // The rate has a lower limit of 1, so 0 is raised to 1.
        m.SetRateLimit(0);
        QCOMPARE(m.RateLimit(), 1);
        // A lone LF, a lone CR and a CRLF pair each become exactly one CRLF; the existing pair is
        // not doubled.
        m.SetMessageBody(QStringLiteral("a\nb\rc\r\nd"));
        QCOMPARE(m.MessageBody(), QStringLiteral("a\r\nb\r\nc\r\nd"));
    }

    void smtpMessageStructure_data()
    {
        QTest::addColumn<int>("contentType");
        QTest::addColumn<bool>("fileAttachment");
        QTest::addColumn<bool>("streamAttachment");
        // The content type of the message as a whole. It is the body's own type without
        // attachments and multipart/mixed as soon as there is one, whether from a file or a
        // stream.
        QTest::addColumn<QString>("top");
        QTest::newRow("text alone") << int(ctText) << false << false << "text/plain";
        QTest::newRow("html alone") << int(ctHTML) << false << false << "text/html";
        QTest::newRow("text with file") << int(ctText) << true << false << "multipart/mixed";
        QTest::newRow("html with stream") << int(ctHTML) << false << true << "multipart/mixed";
        QTest::newRow("html with both") << int(ctHTML) << true << true << "multipart/mixed";
    }

    // Builds the message with PrepSendMailSMTP(), which needs no server, and parses the resulting
    // bytes again, so the checks see what a receiving program would see.
    void smtpMessageStructure()
    {
        QFETCH(int, contentType);
        QFETCH(bool, fileAttachment);
        QFETCH(bool, streamAttachment);
        // The umlauts make the body depend on the declared charset: a wrong or missing one would
        // change the text read back.
        const QString body =
            contentType == ctHTML ? QStringLiteral("<p>Grüße</p>") : QStringLiteral("Grüße");
        TzbvMailMsg m;
        m.SetMailMethod(2);
        m.SetEmailTo(QStringLiteral("to@x.org"));
        m.SetCC(QStringLiteral("cc@x.org"));
        m.SetBCC(QStringLiteral("hidden@x.org"));
        m.SetFrom(QStringLiteral("me@x.org"));
        m.SetReplyToName(QStringLiteral("Local 12"));
        m.SetReplyToEmail(QStringLiteral("reply@x.org"));
        m.SetUnion(QStringLiteral("U1"));
        m.SetLocalNum(QStringLiteral("12"));
        // Line breaks are put into this value and into the subject to show that each header stays
        // a single line, with the break replaced by one space.
        m.SetZBVData(QStringLiteral("z\r\nBcc: evil@x.org"));
        m.SetSubject(QStringLiteral("Beiträge für März\r\nBcc: evil@x.org"));
        m.SetContentType(TContentType(contentType));
        m.SetMessageBody(body);
        // The name holds a non-ASCII letter and a space, so it must be encoded in the header and
        // still come back whole from the parser.
        const QString fileName = QStringLiteral("Übersicht 2026.pdf");
        if (fileAttachment)
            m.SetAttachmentFileList({writeFile(m_dir.path(), fileName, "%PDF-1.4 file")});
        if (streamAttachment)
            m.AddStreamAttachment(QStringLiteral("stream.csv"), "a,b\n1,2\n");
        m.PrepSendMailSMTP();
        const QByteArray bytes = MimeBytes(*m.MailMessage(), false);

        // Looks at the raw lines, because the parser decodes encoded words and would hide
        // unencoded characters. No line may begin with Bcc, neither from the hidden recipient nor
        // from the text after a line break, and each character must be ASCII.
        for (const QString &line : mimetest::rawHeaderLines(bytes)) {
            QVERIFY2(!line.startsWith(QLatin1String("Bcc"), Qt::CaseInsensitive), qPrintable(line));
            for (QChar c : line)
                QVERIFY2(c.unicode() < 128, qPrintable(line));
        }
        const mimetest::Message parsed = mimetest::parse(bytes);
        QVERIFY(parsed.parsed);
        QTEST(parsed.contentType, "top");
        QCOMPARE(parsed.subject, QStringLiteral("Beiträge für März Bcc: evil@x.org"));
        // The reply-to name is shown as the sender's display name, while the reply-to address goes
        // into its own header.
        QVERIFY(parsed.from.contains(QStringLiteral("Local 12")));
        QVERIFY(parsed.replyTo.contains(QStringLiteral("reply@x.org")));
        QCOMPARE(parsed.bcc, QString());
        QCOMPARE(parsed.headers.value(QStringLiteral("x-union-code")), QStringLiteral("U1"));
        QCOMPARE(parsed.headers.value(QStringLiteral("x-local-num")), QStringLiteral("12"));
        QCOMPARE(parsed.headers.value(QStringLiteral("x-zbv-data")),
                 QStringLiteral("z Bcc: evil@x.org"));
        QCOMPARE(parsed.headers.value(QStringLiteral("x-mailer")), DefaultMailerName);

        // The body counts as one part even when the message is not multipart, so the result runs
        // from 1 for text alone to 3 with both attachments.
        const int expectedParts = 1 + int(fileAttachment) + int(streamAttachment);
        QCOMPARE(parsed.parts.size(), expectedParts);
        const mimetest::Part &first = parsed.parts.first();
        QCOMPARE(first.contentType, TzbvMailMsg::GetContentTypeText(TContentType(contentType)));
        QCOMPARE(first.charset.toLower(), QStringLiteral("utf-8"));
        // Trimmed because line ends may be added around the body when it is written and parsed.
        QCOMPARE(QString::fromUtf8(first.content).trimmed(), body);
        // File attachments come before stream attachments. The index moves on only when there is a
        // file, so the stream part is expected at 1 on its own and at 2 when both are present.
        int next = 1;
        if (fileAttachment) {
            QCOMPARE(parsed.parts.at(next).fileName, fileName);
            QCOMPARE(parsed.parts.at(next++).content, QByteArray("%PDF-1.4 file"));
        }
        if (streamAttachment) {
            QCOMPARE(parsed.parts.at(next).fileName, QStringLiteral("stream.csv"));
            QCOMPARE(parsed.parts.at(next).content, QByteArray("a,b\n1,2\n"));
        }
    }

    // The two entry points treat the same missing file differently: MailIt() reports it and sends
    // the rest, MailItEx() raises an exception and launches nothing.
    void desktopClientMissingAttachment_data()
    {
        QTest::addColumn<bool>("handleErrors");
        QTest::newRow("MailIt shows and sends") << true;
        QTest::newRow("MailItEx raises") << false;
    }

    void desktopClientMissingAttachment()
    {
        QFETCH(bool, handleErrors);
        const QString first = writeFile(m_dir.path(), QStringLiteral("one.txt"), "1");
        // This file is never created. It stands between two existing ones to show that the
        // attachment after the gap is still sent.
        const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
        const QString third = writeFile(m_dir.path(), QStringLiteral("three.txt"), "3");
        TzbvMailMsg m;
        m.SetMailMethod(4);
        m.SetEmailTo(QStringLiteral("a@x.org, B <b@y.org>"));
        m.SetCC(QStringLiteral("c@x.org"));
        m.SetSubject(QStringLiteral("Subject"));
        m.SetMessageBody(QStringLiteral("Body"));
        m.SetAttachmentFileList({first, missing, third});
        if (handleErrors) {
            // The expected message must be registered before the send, together with the answer to
            // give. A message that was not announced would raise unexpectedCount().
            m_prompts.expectMessage(mrOk, SMissingAttachments + missing);
            m.MailIt();
            QCOMPARE(m_prompts.unexpectedCount(), 0);
            QCOMPARE(m_launches.size(), 1);
            QCOMPARE(m_launches.first().program, MailProgram);
            QStringList args = m_launches.first().arguments;
            QCOMPARE(args.size(), 13);
            // The launcher receives copies whose folder is not known in advance. Their paths are
            // taken from positions 8 and 10 and replaced by the originals, so that the whole list
            // can be compared at once.
            const QString firstCopy = args.at(8), thirdCopy = args.at(10);
            args[8] = first;
            args[10] = third;
            // The missing file leaves no "--attach" behind. Recipients come last as bare
            // addresses, so the display name "B" is gone.
            QCOMPARE(args, (QStringList{"--utf8", "--subject", "Subject", "--body", "Body", "--cc",
                                        "c@x.org", "--attach", first, "--attach", third, "a@x.org",
                                        "b@y.org"}));
            // The mail program reads its copies after the caller's files are gone.
            QFile::remove(first);
            QFile::remove(third);
            QCOMPARE(QFileInfo(firstCopy).fileName(), QStringLiteral("one.txt"));
            QCOMPARE(QFileInfo(thirdCopy).fileName(), QStringLiteral("three.txt"));
            // The copies must not lie in the temporary folder, which can be emptied before the
            // mail program has read them.
            QVERIFY(!firstCopy.startsWith(QDir::tempPath()));
            QCOMPARE(readFile(firstCopy), QByteArray("1"));
            QCOMPARE(readFile(thirdCopy), QByteArray("3"));
        } else {
            // The missing file raises the exception before the launch, so not even the two
            // existing attachments go out.
            QVERIFY_THROWS_EXCEPTION(EzbvMailException, m.MailItEx());
            QCOMPARE(m_launches.size(), 0);
        }
    }

    // Recipients are plain arguments at the end of the command line, so one with a leading hyphen
    // would be read as an option by the mail program. Building the arguments has to fail instead.
    void desktopArgumentsRefuseOptionLikeAddress()
    {
        QVERIFY_THROWS_EXCEPTION(
            EzbvMailException,
            DesktopMailArguments(QStringLiteral("-evil@x.org"), {}, {}, {}, {}, {}));
    }

    void webMailComposeAndAttachments_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::newRow("beside the first attachment") << false;
        QTest::newRow("temporary attachments handed off") << true;
    }

    // Checks the compose page and the folder in which the attachments are gathered for the user.
    // That folder lies beside the first attachment, unless the attachment is itself in the
    // temporary folder; then a lasting place is used.
    void webMailComposeAndAttachments()
    {
        QFETCH(bool, temporary);
        // Under the test mode set at start-up this is a test location outside the temporary
        // folder, which the row without temporary attachments needs.
        const QString keptFolder =
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QDir().mkpath(keptFolder);
        QTemporaryDir a(temporary ? QDir::tempPath() + QStringLiteral("/a-XXXXXX")
                                  : keptFolder + QStringLiteral("/a-XXXXXX"));
        QTemporaryDir b;
        const QString first = writeFile(a.path(), QStringLiteral("one.pdf"), "1");
        const QString second = writeFile(b.path(), QStringLiteral("two.pdf"), "2");
        // The path lies in an existing folder but has no file behind it. The message names it, and
        // the two other attachments are still gathered.
        const QString missing = b.filePath(QStringLiteral("gone.pdf"));
        TzbvMailMsg m;
        m.SetMailMethod(6);
        m.SetEmailTo(QStringLiteral("a@x.org"));
        m.SetSubject(QStringLiteral("Dues & fees + more"));
        m.SetMessageBody(QStringLiteral("Line 1\nLine=2 ü"));
        m.SetAttachmentFileList({first, second, missing});
        m_prompts.expectMessage(mrOk, missing);
        m.MailIt();
        QCOMPARE(m_prompts.unexpectedCount(), 0);
        // The compose page is opened first and the attachment folder second; the checks below rely
        // on this order.
        QCOMPARE(m_opened.size(), 2);
        const QUrl url = m_opened.first();
        QCOMPARE(url.path(), QStringLiteral("/mail/u/0/"));
        const QUrlQuery query(url);
        // An unescaped "&" would end the value early, so getting the whole subject back shows that
        // it was escaped in the URL.
        QCOMPARE(query.queryItemValue(QStringLiteral("su"), QUrl::FullyDecoded),
                 QStringLiteral("Dues & fees + more"));
        // The body setter has already turned the line feed into CRLF, and the "=" inside the text
        // does not disturb the query.
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 QStringLiteral("Line 1\r\nLine=2 ü"));
        const QString folder = m_opened.at(1).toLocalFile();
        QVERIFY(folder.endsWith(QStringLiteral("/Attachments_20260302_093015")));
        // With kept attachments the folder is inside that of the first one; with temporary ones it
        // must be elsewhere.
        QCOMPARE(folder.startsWith(a.path()), !temporary);
        QCOMPARE(folder.startsWith(QDir::tempPath()), false);
        // Files from two different source folders end up side by side, and the missing one leaves
        // no trace.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{QStringLiteral("one.pdf"), QStringLiteral("two.pdf")}));
    }

    // Writes a message file to a pickup folder and then repeats the same send at later times,
    // counting files to see which repeats were held back as duplicates.
    void pickupFileAndDupeWindow()
    {
        QTemporaryDir pickup;
        TzbvMailMsg m;
        m.SetMailMethod(8);
        m.SetPickupDir(pickup.path());
        m.SetSuppressDupes(true);
        m.SetEmailTo(QStringLiteral("to@x.org\r\nBcc: evil@x.org"));
        m.SetFrom(QStringLiteral("me@x.org"));
        m.SetSubject(QStringLiteral("Grüße"));
        m.SetMessageBody(QStringLiteral("Line 1\nLine 2"));
        m.MailIt();
        QFile file(m.LastPickupFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is plain UTF-8: unencoded headers, an empty line, then the body with CRLF and
        // no line end added. The line break in the recipient has become a space, so no extra
        // header line appears.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("to: to@x.org Bcc: evil@x.org\r\nfrom: me@x.org\r\nsubject: "
                                "Grüße\r\n\r\nLine 1\r\nLine 2"));

        // Five hours after the first send the same message is still a duplicate, so MailIt()
        // writes no file and the count stays at 1.
        m_environment.setNow(m_environment.now().addSecs(5 * 3600));
        m.MailIt();
        QCOMPARE(filesUnder(pickup.path()).size(), 1);
        // Now seven hours have passed since the first send and the message goes out again. The
        // attempt at five hours did not restart the window, or this one, two hours later, would be
        // held back too.
        m_environment.setNow(m_environment.now().addSecs(2 * 3600));
        m.MailIt();
        QCOMPARE(filesUnder(pickup.path()).size(), 2);
        // A new key within the window is no duplicate.
        m.SetSubject(QStringLiteral("Other"));
        m.MailIt();
        QCOMPARE(filesUnder(pickup.path()).size(), 3);
        // Sets the shared clock back, because the draft test expects folder names made from the
        // start time.
        m_environment.setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 15, 250)));
    }

    // Method 128 writes the message to a draft file and opens it instead of sending it. The test
    // reads that file back with the MIME parser.
    void emlDraftIsUnsentMultipart()
    {
        const QString attachment = writeFile(m_dir.path(), QStringLiteral("report.pdf"), "%PDF");
        TzbvMailMsg m;
        m.SetMailMethod(128);
        m.SetEmailTo(QStringLiteral("to@x.org"));
        m.SetBCC(QStringLiteral("hidden@x.org"));
        m.SetFrom(QStringLiteral("me@x.org"));
        m.SetSubject(QStringLiteral("Draft"));
        m.SetContentType(ctHTML);
        m.SetMessageBody(QStringLiteral("<b>Hi</b>"));
        m.SetAttachmentFileList({attachment});
        m.MailItEx();
        const QString draft = m.LastDraftFile();
        // The folder name includes the milliseconds of the fixed clock, 250, and the start of the
        // path is the TMPDIR set in initTestCase().
        QVERIFY(draft.startsWith(m_dir.path() +
                                 QStringLiteral("/ZBV_EML_Drafts/20260302_093015_250/draft_")));
        QVERIFY(draft.endsWith(QLatin1String(".eml")));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(draft)});
        QFile file(draft);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const mimetest::Message parsed = mimetest::parse(file.readAll());
        // Mail programs that honour this header open the file as an editable draft and not as a
        // received message.
        QCOMPARE(parsed.headers.value(QStringLiteral("x-unsent")), QStringLiteral("1"));
        QCOMPARE(parsed.contentType, QStringLiteral("multipart/mixed"));
        // Unlike the SMTP message, the draft keeps its Bcc header; otherwise the hidden recipient
        // would be lost before the user sends it.
        QVERIFY(parsed.bcc.contains(QStringLiteral("hidden@x.org")));
        QCOMPARE(parsed.parts.size(), 2);
        QCOMPARE(parsed.parts.at(0).contentType, QStringLiteral("text/html"));
        QCOMPARE(parsed.parts.at(0).charset.toLower(), QStringLiteral("utf-8"));
        QCOMPARE(parsed.parts.at(1).fileName, QStringLiteral("report.pdf"));
    }
};

// Runs with a core application only, as no test here creates a window. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(MailComponentTest)
#include "tst_mail_component.moc"
