/*
 * Runs direct delivery against a real SMTP server on the local machine, with a table-driven
 * resolver in place of DNS. A test takes a prepared TDirectDelivery, fills in recipients and
 * passes it to DeliverUnthreaded or a TEmailThread; the mail then shows up in the server's event
 * log, and failures arrive through the MailStatus callback. Threaded tests must call
 * settleThreads() before they look at either. init() installs a new resolver and clears the log,
 * so tests do not see each other's traffic. The last test instead serves a small web page and
 * checks how the machine's own internet name is found.
 */
#include "SmtpTestServer.h"

#include "comms/DirectDelivery.h"
#include "comms/MxResolver.h"

#include "platform/core/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

namespace smtptest {
/// Answers MX questions from a table; a domain may fail, and look-ups may be held at a gate.
class FakeMxResolver : public IMxResolver
{
public:
    // Preference and host pairs, returned in the order given and not sorted, so choosing the
    // lowest preference is left to the delivery code.
    QHash<QString, QList<QPair<int, QString>>> Records;
    QStringList FailingDomains;
    /// While set, every look-up waits for a release (at most ten seconds).
    QSemaphore *Gate = nullptr;

    // Three outcomes: the listed pairs, an empty list with an error text for a failing domain, or
    // an empty list without error for an unknown one. The delivery code reports the last two
    // differently. The wait at the gate comes before the lock, so Asked() is not blocked
    // meanwhile.
    QList<QPair<int, QString>> LookupMx(const QString &Domain, QString *Error) override
    {
        if (Gate)
            Gate->tryAcquire(1, 10000);
        {
            // Look-ups may run on the sending thread while the test reads the list through
            // Asked().
            QMutexLocker lock(&m_mutex);
            m_asked << Domain;
        }
        if (FailingDomains.contains(Domain)) {
            if (Error)
                *Error = QStringLiteral("Server failure");
            return {};
        }
        return Records.value(Domain);
    }
    // An address without an entry gives an empty name, which stands for a missing PTR record.
    QHash<QString, QString> PtrNames;
    QString LookupPtr(const QString &Ip, QString *) override { return PtrNames.value(Ip); }
    QStringList Asked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_asked;
};

// The fields follow the argument order of the MailStatus callback, because delivery() fills them
// by position.
struct StatusReport
{
    QString address, message, status, name;
};

/// Lets queued reports and deferred deletions of finished threads run.
void settleThreads()
{
    // A failed check here returns from this helper only; the test is marked as failed but carries
    // on.
    QVERIFY(TEmailThread::WaitForAll(20000));
    QCoreApplication::sendPostedEvents();
    // Outside a running event loop the plain call above leaves deferred deletions pending, so they
    // have to be sent by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace smtptest

/// Direct delivery to the recipients' mail exchangers, on the calling thread and on the sending
/// thread, with a fake resolver pointing at a local SMTP server.
class SmtpDirectTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void lowestPreferenceExchangerIsUsed();
    void unthreadedReportsEachFailureAndGoesOn_data();
    void unthreadedReportsEachFailureAndGoesOn();
    void threadStopsAtFirstFailure();
    void threadDeliversEachRecipientItsOwnMessage();
    void threadWithOnlyBccReportsNoRecipients();
    void ownerDestroyedWhileThreadRuns();
    void myInternetNameFromEchoedAddress_data();
    void myInternetNameFromEchoedAddress();

private:
    TDirectDelivery delivery(QList<smtptest::StatusReport> &Reports) const;

    // One server for all tests; its port is known only once it has started.
    smtptest::SmtpTestServer m_server;
    // Kept here as well as registered globally, so that tests can set the gate and read the
    // questions asked.
    std::shared_ptr<smtptest::FakeMxResolver> m_resolver;
};

void SmtpDirectTest::initTestCase()
{
    QString why;
    // A skip in initTestCase skips every test of the class, so none of them runs without a server.
    if (!smtptest::SmtpTestServer::Available(&why))
        QSKIP(qPrintable(why));
    QVERIFY(m_server.Start());
}

void SmtpDirectTest::init()
{
    m_server.ClearLog();
    m_resolver = std::make_shared<smtptest::FakeMxResolver>();
    // Nothing listens on 127.0.0.2, so only the exchanger of preference 5 can take the mail.
    m_resolver->Records.insert(QStringLiteral("a.org"), {{10, QStringLiteral("127.0.0.2")},
                                                         {5, QStringLiteral("127.0.0.1")}});
    m_resolver->Records.insert(QStringLiteral("b.org"), {{10, QStringLiteral("127.0.0.1")}});
    m_resolver->FailingDomains << QStringLiteral("broken.org");
    SetMxResolver(m_resolver);
}

void SmtpDirectTest::cleanupTestCase()
{
    // Takes the fake out of the global setting once the last test is done.
    SetMxResolver(nullptr);
}

// Returns a delivery without recipients for the test to complete. The callback holds a reference
// to Reports, so that list must outlive the delivery and any thread using it; the tests declare it
// first.
TDirectDelivery SmtpDirectTest::delivery(QList<smtptest::StatusReport> &Reports) const
{
    TDirectDelivery d;
    d.From = QStringLiteral("Office <office@union.org>");
    d.HeloName = QStringLiteral("office.union.org");
    d.UserName = QStringLiteral("clerk");
    d.RecipientName = QStringLiteral("Member");
    d.Body = QStringLiteral("Body text");
    // The resolver supplies only hosts, so the test server's port has to come from here.
    d.Port = m_server.Port();
    // The extra header shows afterwards which recipient a received message was built for.
    d.BuildMessage = [](const QString &Recipient) {
        return "From: office@union.org\r\nSubject: Notice\r\nX-Recipient: " + Recipient.toUtf8() +
               "\r\n\r\nBody text\r\n";
    };
    d.MailStatus = [&Reports](const QString &Address, const QString &Message, const QString &Status,
                              const QString &Name) {
        Reports << smtptest::StatusReport{Address, Message, Status, Name};
    };
    return d;
}

void SmtpDirectTest::lowestPreferenceExchangerIsUsed()
{
    QList<smtptest::StatusReport> reports;
    TDirectDelivery d = delivery(reports);
    d.To = QStringLiteral("Ann <ann@a.org>");
    DeliverUnthreaded(d);

    // One message and no report means the exchanger of preference 5 was tried first although it is
    // listed second. The envelope carries bare addresses, without the display names given in To
    // and From.
    QVERIFY(reports.isEmpty());
    const QList<QJsonObject> data = m_server.Events(QStringLiteral("data"));
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.first().value(QStringLiteral("rcpts")).toArray(), QJsonArray{"ann@a.org"});
    QCOMPARE(data.first().value(QStringLiteral("sender")).toString(),
             QStringLiteral("office@union.org"));
    QCOMPARE(
        m_server.Events(QStringLiteral("ehlo")).first().value(QStringLiteral("name")).toString(),
        QStringLiteral("office.union.org"));
}

// The two spaces after "Host:" are expected: no exchanger was found, so the host between them is
// empty and only the user name follows.
void SmtpDirectTest::unthreadedReportsEachFailureAndGoesOn_data()
{
    QTest::addColumn<QString>("firstDomain");
    QTest::addColumn<QString>("status");
    QTest::newRow("no exchanger") << "nomx.org"
                                  << "No mail server found in DNS search.  Host:  clerk ";
    QTest::newRow("resolver failure")
        << "broken.org"
        << "Could not find mail server address through DNS.  Host:  clerk ";
}

void SmtpDirectTest::unthreadedReportsEachFailureAndGoesOn()
{
    QFETCH(QString, firstDomain);
    QFETCH(QString, status);
    QList<smtptest::StatusReport> reports;
    TDirectDelivery d = delivery(reports);
    // One recipient fails at the DNS step, one is accepted and one is refused by the server, so a
    // single run shows that neither kind of failure stops the rest.
    d.To = QStringLiteral("first@%1, second@b.org").arg(firstDomain);
    d.Cc = QStringLiteral("bad9@b.org");
    DeliverUnthreaded(d);

    // Three recipients give two reports and one delivery. This time the refused one names its
    // host, since a connection had been made.
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports.at(0).address, QStringLiteral("first@") + firstDomain);
    QCOMPARE(reports.at(0).status, status);
    QCOMPARE(reports.at(0).message, QStringLiteral("Body text"));
    QCOMPARE(reports.at(0).name, QStringLiteral("Member"));
    QCOMPARE(reports.at(1).address, QStringLiteral("bad9@b.org"));
    QVERIFY(reports.at(1).status.startsWith(QStringLiteral("550 ")));
    QVERIFY(reports.at(1).status.endsWith(QStringLiteral("  Host: 127.0.0.1 clerk ")));
    const QList<QJsonObject> data = m_server.Events(QStringLiteral("data"));
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.first().value(QStringLiteral("rcpts")).toArray(), QJsonArray{"second@b.org"});
}

// Unlike the unthreaded path, the thread gives up at the first failure: the second domain is never
// looked up and nothing is sent. Its one report carries the whole To text instead of the failing
// address, and no user name after the host.
void SmtpDirectTest::threadStopsAtFirstFailure()
{
    QList<smtptest::StatusReport> reports;
    TDirectDelivery d = delivery(reports);
    d.To = QStringLiteral("first@nomx.org, second@b.org");
    QObject owner;
    // Creating the thread is enough to run it, and the pointer need not be kept, because the
    // object deletes itself after finishing.
    new TEmailThread(d, &owner);
    smtptest::settleThreads();

    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().status, QStringLiteral("No mail server found in DNS search.  Host: "));
    QCOMPARE(reports.first().address, d.To);
    QCOMPARE(m_resolver->Asked(), QStringList{"nomx.org"});
    QVERIFY(m_server.Events(QStringLiteral("data")).isEmpty());
}

void SmtpDirectTest::threadDeliversEachRecipientItsOwnMessage()
{
    QList<smtptest::StatusReport> reports;
    TDirectDelivery d = delivery(reports);
    d.To = QStringLiteral("to@a.org");
    d.Bcc = QStringLiteral("hidden@b.org");
    d.Cc = QStringLiteral("copy@b.org");
    QObject owner;
    QList<QThread *> builtOn;
    // The original builder is copied first, since the next statement replaces the member it came
    // from.
    const auto build = d.BuildMessage;
    d.BuildMessage = [&builtOn, build](const QString &Recipient) {
        builtOn << QThread::currentThread();
        return build(Recipient);
    };
    new TEmailThread(d, &owner);
    smtptest::settleThreads();

    QVERIFY(reports.isEmpty());
    // Three recipients mean three builds, all on the test's own thread and none on the sending
    // thread, so a builder may use objects that belong to the caller's thread.
    QCOMPARE(builtOn, QList<QThread *>(3, QThread::currentThread()));
    QStringList order;
    for (const QJsonObject &event : m_server.Events(QStringLiteral("data")))
        order << event.value(QStringLiteral("rcpts")).toArray().first().toString();
    // Bcc recipients are served before Cc, which makes the hidden recipient's message the second
    // one received.
    QCOMPARE(order, (QStringList{"to@a.org", "hidden@b.org", "copy@b.org"}));
    const QList<QByteArray> messages = m_server.Messages();
    QVERIFY(messages.at(1).contains("X-Recipient: hidden@b.org\r\n"));
}

// Bcc alone does not count as having a recipient: the thread reports this before it asks the
// resolver anything.
void SmtpDirectTest::threadWithOnlyBccReportsNoRecipients()
{
    QList<smtptest::StatusReport> reports;
    TDirectDelivery d = delivery(reports);
    d.Bcc = QStringLiteral("hidden@a.org");
    QObject owner;
    new TEmailThread(d, &owner);
    smtptest::settleThreads();

    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().status, QStringLiteral("No recipient(s) specified  Host: "));
    QVERIFY(m_resolver->Asked().isEmpty());
}

void SmtpDirectTest::ownerDestroyedWhileThreadRuns()
{
    QSemaphore gate;
    // Set before the thread starts, so its look-up waits and the owner is certain to be deleted
    // while the thread is still at work.
    m_resolver->Gate = &gate;
    QList<smtptest::StatusReport> reports;
    TDirectDelivery d = delivery(reports);
    d.To = QStringLiteral("first@nomx.org");
    auto *owner = new QObject;
    QPointer<TEmailThread> thread = new TEmailThread(d, owner);
    delete owner;
    // With nobody left to tell, the failure still reaches the log.
    QTest::ignoreMessage(QtWarningMsg, "Direct delivery to first@nomx.org failed: No mail server "
                                       "found in DNS search.  Host: ");
    // Released only after the owner is gone and the expected warning is registered; the test fails
    // if that warning never comes.
    gate.release();
    smtptest::settleThreads();
    // The semaphore is a local of this test, while the resolver lives on after it.
    m_resolver->Gate = nullptr;

    QVERIFY(reports.isEmpty());
    // Deleting the owner did not take the thread along; it finished and then deleted itself, which
    // clears the guarded pointer.
    QVERIFY(thread.isNull());
}

// Without a PTR record the echoed address itself is the answer. Without an echo page the result is
// empty even though a PTR name is available, because there is no address to look up.
void SmtpDirectTest::myInternetNameFromEchoedAddress_data()
{
    QTest::addColumn<bool>("echoHostSet");
    QTest::addColumn<QString>("ptrName");
    QTest::addColumn<QString>("name");
    QTest::newRow("PTR name") << true << "office.union.org"
                              << "office.union.org";
    QTest::newRow("no PTR record") << true << ""
                                   << "203.0.113.7";
    QTest::newRow("no echo page set") << false << "office.union.org"
                                      << "";
}

void SmtpDirectTest::myInternetNameFromEchoedAddress()
{
    QFETCH(bool, echoHostSet);
    QFETCH(QString, ptrName);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("site/automation")));
    QFile page(dir.filePath(QStringLiteral("site/automation/n09230945.asp")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    // The second line must be ignored: only the first holds the address.
    page.write("203.0.113.7\r\nsecond line\r\n");
    page.close();
    QProcess web;
    // Port 0 lets the system choose a free port, and -u turns off buffering so that the start-up
    // line naming it arrives at once. Only the site folder is served, not the registry data stored
    // beside it.
    web.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
               QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
               dir.filePath(QStringLiteral("site")), QStringLiteral("0")});
    QVERIFY(web.waitForStarted(20000));
    // A read may deliver part of a line, so this waits until a whole one is there; each wait fails
    // the test after 20 seconds.
    while (!web.canReadLine())
        QVERIFY(web.waitForReadyRead(20000));
    const QRegularExpressionMatch port = QRegularExpression(QStringLiteral("port (\\d+)"))
                                             .match(QString::fromLatin1(web.readLine()));
    QVERIFY(port.hasMatch());

    TRegistry::SetStorageDirectory(dir.path());
    // The guard resets the directory on failed checks too, which leave the function early.
    const auto restore = qScopeGuard([] { TRegistry::SetStorageDirectory(QString()); });
    if (echoHostSet) {
        TRegistry registry;
        QVERIFY(registry.OpenKey(QStringLiteral("\\Software\\ZBV\\Tallyhall\\Mail"), true));
        registry.WriteString(QStringLiteral("IpEchoHost"),
                             QStringLiteral("http://127.0.0.1:") + port.captured(1));
        registry.CloseKey();
    }
    m_resolver->PtrNames.insert(QStringLiteral("203.0.113.7"), ptrName);
    QCOMPARE(GetMyInternetDNS(), name);
    // The web server would run on by itself, so it is killed and then given two seconds to end.
    web.kill();
    web.waitForFinished(2000);
}

QTEST_GUILESS_MAIN(SmtpDirectTest)
#include "tst_smtp_direct.moc"
