// SharePoint sign-in values and the documents panel against local HTTPS mocks of the identity
// platform and Graph: PKCE, token lifetime, redirect checks, the listing, downloads into safe
// local names, certificate checks, and no token in any log line.
#include "controls/frmProgress.h"
#include "controls/zbvDBGrid.h"
#include "documents/core/SharePointAuthSession.h"
#include "documents/core/SharePointGraphClient.h"
#include "documents/tests/SharePointMock.h"
#include "documents/zbvSharePointManager.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace sharepoint;
using namespace sharepointmock;

namespace docs_sharepoint {

// Filled by recordLog from the moment initTestCase installs it until cleanupTestCase puts the
// earlier handler back. The token search at the end reads the whole list, so clearing it between
// tests would hide lines from that search.
QStringList g_logLines;
QtMessageHandler g_previousHandler = nullptr;

// Qt keeps one message handler at a time, so the one this replaces has to be called from here;
// without the forwarding call, messages would be recorded but no longer reach the test's normal
// output.
void recordLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_logLines << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Builds one list item as Graph returns it. A null name or date leaves its member out of the JSON
// altogether, while an empty but non-null string would still be inserted. So item("8", QString(),
// QString()) carries just id and webUrl, which is how the listing test gets a row without fields.
QJsonObject item(const QString &id, const QString &name, const QString &date)
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("webUrl"), QStringLiteral("https://contoso.example/d/") + id}};
    if (!name.isNull())
        object.insert(QStringLiteral("fields"), QJsonObject{{QStringLiteral("FileLeafRef"), name}});
    if (!date.isNull())
        object.insert(QStringLiteral("lastModifiedDateTime"), date);
    return object;
}

} // namespace docs_sharepoint

using namespace docs_sharepoint;

// The slots share process-wide state: the session, the client's cache, TSharePointConfig, the
// prompt service and the shell handler. init resets the first two before each slot and data row; a
// slot that changes one of the others has to put it back itself, or the slots after it run with
// the change.
class DocsSharePointTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pkceValues();
    void tokenLifetime_data();
    void tokenLifetime();
    void redirectChecks_data();
    void redirectChecks();
    void helpers();
    void signInExchange();
    void listingAndDownloads();
    void listingErrors();
    void untrustedCertificateRefused();
    void panelWithoutSession();
    void slowServiceKeepsTheWindowTurning();

private:
    // Declared before m_scope, which is built on it, so that if cleanupTestCase did not run the
    // scope would still be destroyed first and the environment after it.
    SettableEnvironment m_env;
    std::unique_ptr<EnvironmentScope> m_scope;
    QTemporaryDir m_dir;
    ScriptedPromptService m_prompts;
};

// The log handler goes in first, so that whatever the later steps print is recorded too. The clock
// is fixed here because tokenLifetime compares expiry times exactly, and the cache folder is moved
// into the temporary directory so that opened documents land there and not in the user's own
// cache.
void DocsSharePointTest::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(recordLog);
    m_env.setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    m_scope = std::make_unique<EnvironmentScope>(m_env);
    qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toLocal8Bit());
    SetPromptService(&m_prompts);
}

// The globals are put back before the token check, since a failing QVERIFY2 returns at once and
// would skip whatever stood after it. The handler is also restored before the loop, so g_logLines
// cannot grow while it is being walked.
void DocsSharePointTest::cleanupTestCase()
{
    SetPromptService(nullptr);
    ShellOpenHandler = nullptr;
    m_scope.reset();
    qInstallMessageHandler(g_previousHandler);
    // Whatever ran, no token reached a log line.
    for (const QString &line : g_logLines)
        QVERIFY2(!line.contains(QLatin1String(SAccessToken)) &&
                     !line.contains(QLatin1String(SRefreshToken)),
                 qPrintable(line));
}

// Qt Test runs this before each test function and again before each data row, so a token or a
// cached lookup from one row cannot answer for the next. TSharePointConfig is not touched here:
// values set by one test stay until something sets them again.
void DocsSharePointTest::init()
{
    TSharePointAuthSession::Clear();
    TSharePointGraphClient::ClearCache();
    m_prompts.clear();
}

void DocsSharePointTest::pkceValues()
{
    // RFC 7636, appendix B.
    QCOMPARE(CodeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
             QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    // Only the length and the alphabet can be checked on a random value. Two draws of 24
    // characters being equal by chance is so unlikely that a match would mean the generator
    // repeats itself.
    const QString verifier = RandomUnreserved(64);
    QCOMPARE(verifier.size(), 64);
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9._~-]{64}$")).match(verifier).hasMatch());
    QVERIFY(RandomUnreserved(24) != RandomUnreserved(24));

    // The tenant holds a space and the client an ampersand so that missing encoding shows: they
    // must arrive as "t%201" and "c%261", since a bare ampersand would start a new query
    // parameter. The cleared scope checks that the address falls back to "Sites.Read.All
    // offline_access".
    TSharePointConfig::AuthorityURL = QStringLiteral("https://login.example/");
    TSharePointConfig::TenantID = QStringLiteral("t 1");
    TSharePointConfig::ClientID = QStringLiteral("c&1");
    TSharePointConfig::RedirectURI = QStringLiteral("https://app.example/done");
    TSharePointConfig::Scope.clear();
    QCOMPARE(AuthorizeAddress(QStringLiteral("st"), QStringLiteral("ch")),
             QStringLiteral("https://login.example/t%201/oauth2/v2.0/authorize?client_id=c%261"
                            "&response_type=code&redirect_uri=https%3A%2F%2Fapp.example%2Fdone"
                            "&response_mode=query&scope=Sites.Read.All%20offline_access&state=st"
                            "&code_challenge=ch&code_challenge_method=S256"));
    // Taken back so that the example login host does not stay in the shared configuration for the
    // tests that follow.
    TSharePointConfig::AuthorityURL.clear();
}

void DocsSharePointTest::tokenLifetime_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<qint64>("lifetime");
    QTest::addColumn<QString>("error");
    // Each row gives a raw reply, the lifetime in seconds and the expected error text. In the two
    // error rows the lifetime is a placeholder, as tokenLifetime returns before it would compare
    // it.
    QTest::newRow("given") << QByteArray(R"({"access_token":"a","expires_in":1800})") << 1800LL
                           << QString();
    QTest::newRow("absent gives 3600")
        << QByteArray(R"({"access_token":"a"})") << 3600LL << QString();
    // A JSON string is not accepted as a number even when it holds digits: "60" gives the 3600
    // seconds of an absent value, not 60.
    QTest::newRow("text is not a number")
        << QByteArray(R"({"access_token":"a","expires_in":"60"})") << 3600LL << QString();
    QTest::newRow("no token") << QByteArray(R"({"token":"a"})") << 0LL << SLoginNoToken;
    QTest::newRow("not an object") << QByteArray("[1]") << 0LL << SLoginUnparsed;
}

void DocsSharePointTest::tokenLifetime()
{
    QFETCH(QByteArray, reply);
    QFETCH(qint64, lifetime);
    QFETCH(QString, error);
    QCOMPARE(StoreTokenResponse(reply), error);
    // init cleared the session before this row, so an invalid token here shows that the rejected
    // reply stored nothing usable.
    if (!error.isEmpty()) {
        QVERIFY(!TSharePointAuthSession::IsTokenValid());
        return;
    }
    // Exact equality works because the clock stands still between StoreTokenResponse and this
    // line. With expires_in 1800 and the clock at 09:00:00, the expiry is 09:30:00; the token must
    // still be valid at 09:28:59 and no longer at 09:29:01.
    QCOMPARE(TSharePointAuthSession::ExpiresAt(), m_env.now().addSecs(lifetime));
    // A token counts as expired a minute before its end: 59 seconds left is too little.
    m_env.setNow(TSharePointAuthSession::ExpiresAt().addSecs(-61));
    QVERIFY(TSharePointAuthSession::IsTokenValid());
    m_env.setNow(TSharePointAuthSession::ExpiresAt().addSecs(-59));
    QVERIFY(!TSharePointAuthSession::IsTokenValid());
    // The clock is shared with the later rows and tests, so it goes back to its starting time
    // after being moved close to the expiry.
    m_env.setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
}

void DocsSharePointTest::redirectChecks_data()
{
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("caught");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("status");
    const QString r = QStringLiteral("https://app.example/done");
    QTest::newRow("other page loads") << r << "https://login.example/x" << false << QString()
                                      << "Loading: https://login.example/x";
    // The values are percent-decoded before they are compared or handed on: "c%2B1" must come back
    // as "c+1". The expected state for every row is "AbC", passed by redirectChecks.
    QTest::newRow("code") << r << r + "?code=c%2B1&state=AbC" << true << "c+1" << SFinishing;
    // The state is compared with its case, so "abc" does not match "AbC". The navigation is still
    // caught, but no code is handed on. Parameter names, by contrast, match in any case, as the
    // next row shows.
    QTest::newRow("state differing in case")
        << r << r + "?code=c&state=abc" << true << QString() << SStateMismatch;
    QTest::newRow("parameter names in any case")
        << r << r + "?STATE=AbC&Code=c" << true << "c" << SFinishing;
    // A plus sign stands for a space in this text, so "No+access%21" becomes "No access!". The
    // state matches here, so the service's own words are shown instead of the state message.
    QTest::newRow("error description") << r << r + "?state=AbC&error_description=No+access%21"
                                       << true << QString() << "No access!";
    QTest::newRow("nothing") << r << r + "?state=AbC" << true << QString() << SNoCode;
    // With an empty redirect there is nothing to compare the address with, so even one carrying a
    // code and the right state is treated as an ordinary page and its code stays empty.
    QTest::newRow("no redirect lets everything through")
        << QString() << r + "?code=c&state=AbC" << false << QString()
        << "Loading: " + r + "?code=c&state=AbC";
    QTest::newRow("redirect compared with its case")
        << r << "https://APP.example/done?code=c&state=AbC" << false << QString()
        << "Loading: https://APP.example/done?code=c&state=AbC";
}

void DocsSharePointTest::redirectChecks()
{
    QFETCH(QString, redirect);
    QFETCH(QString, address);
    QFETCH(bool, caught);
    QFETCH(QString, code);
    QFETCH(QString, status);
    const TRedirectOutcome outcome = ReadNavigation(address, redirect, QStringLiteral("AbC"));
    QCOMPARE(outcome.Caught, caught);
    QCOMPARE(outcome.Code, code);
    QCOMPARE(outcome.Status, status);
}

void DocsSharePointTest::helpers()
{
    QCOMPARE(LastPathSegment(QStringLiteral(" https://a.example/sites/team/ ")),
             QStringLiteral("team"));
    QVERIFY(SameURLIgnoringTrailingSlash(QStringLiteral("https://A.example/x/"),
                                         QStringLiteral(" https://a.example/x")));
    // The match value's quotes are doubled; the whole filter is encoded in the request.
    QCOMPARE(DocumentFilter(QStringLiteral("CardNo"), QStringLiteral("O'Neil")),
             QStringLiteral("fields/CardNo eq 'O''Neil'"));
    // One path segment, never outside the folder.
    const QList<QPair<QString, QString>> names{
        {"../../x", "x"}, {"..\\..\\x", "x"}, {"/etc/passwd", "etcpasswd"}, {"a/../x", "ax"},
        {"..", "_"},      {" . ", "_"},       {"a b.pdf", "a b.pdf"}};
    // Separators and parent steps are removed rather than followed: "a/../x" becomes "ax", not "x"
    // in some other folder. A name with nothing left, such as ".." or " . ", becomes "_", so a
    // file name always remains for these inputs.
    for (const auto &[name, safe] : names)
        QCOMPARE(SafeLocalName(name), safe);
    QTemporaryDir dir;
    QCOMPARE(UniqueTargetPath(dir.path(), QStringLiteral("a.pdf")), dir.filePath("a.pdf"));
    // The empty file just has to exist for the second call to find "a.pdf" taken. Numbering starts
    // at 2, so the first duplicate is "a (2).pdf".
    QFile(dir.filePath("a.pdf")).open(QIODevice::WriteOnly);
    QCOMPARE(UniqueTargetPath(dir.path(), QStringLiteral("a.pdf")), dir.filePath("a (2).pdf"));
}

void DocsSharePointTest::signInExchange()
{
    Mock mock;
    QCOMPARE(ExchangeCode(QStringLiteral("code 1"), QStringLiteral("verifier-1")), QString());
    // The body is compared byte for byte: the space in "code 1" must be sent as %20, and the
    // redirect address, which depends on where the mock server listens, is encoded the same way
    // before comparing.
    QCOMPARE(mock.LastTokenBody,
             QByteArray("client_id=client-1&grant_type=authorization_code&code=code%201"
                        "&redirect_uri=") +
                 QUrl::toPercentEncoding(mock.server().url(QStringLiteral("/signed-in"))) +
                 "&code_verifier=verifier-1");
    QCOMPARE(TSharePointAuthSession::AccessToken(), QString::fromLatin1(SAccessToken));
    QCOMPARE(TSharePointAuthSession::RefreshToken(), QString::fromLatin1(SRefreshToken));
    QVERIFY(TSharePointAuthSession::IsTokenValid());
    // A refusal's status and text come back.
    TSharePointConfig::TenantID = QStringLiteral("elsewhere");
    QCOMPARE(ExchangeCode(QStringLiteral("c"), QStringLiteral("v")),
             SLoginFailed.arg(401).arg(QStringLiteral("no token")));
}

void DocsSharePointTest::listingAndDownloads()
{
    Mock mock;
    // The items cover the awkward cases: 7 has a name with parent steps, 8 has neither fields nor
    // date, and 9 and 10 share a name. Their order matters, because the test later walks the rows
    // and selects rows 2 and 3 by index.
    mock.Items = {item("7", "../../x", "2026-02-01T10:30:00Z"), item("8", QString(), QString()),
                  item("9", "a.pdf", QString()), item("10", "a.pdf", QString())};
    mock.Contents = {{"7", "seven"}, {"9", "nine"}, {"10", "ten"}};
    TSharePointAuthSession::SetTokens(QString::fromLatin1(SAccessToken), QString(), QString(),
                                      m_env.now().addSecs(3600));
    QStringList opened;
    // The handler stands in for the desktop opening a file and records what it was asked to open.
    // It captures the local list by reference, so it has to be removed before this function
    // returns.
    ShellOpenHandler = [&](const QString &file, const QString &, const QStringList &) {
        opened << file;
        return ShellSuccess;
    };
    TzbvSharePointManager panel;
    panel.resize(900, 400);
    panel.show();
    panel.LoadDocuments(QStringLiteral("O'Neil"));
    QCOMPARE(mock.LastFilter, QStringLiteral("fields/CardNo eq 'O''Neil'"));
    QCOMPARE(panel.StatusLabel()->Caption(), sharepoint_panel_messages::SConnected);
    TClientDataSet *rows = panel.DocumentsDataSet();
    QCOMPARE(rows->RecordCount(), 4);
    rows->First();
    QCOMPARE(rows->FieldByName(QStringLiteral("FILE_NAME"))->AsString(), QStringLiteral("../../x"));
    // The type is the extension of the name's last segment: none here.
    QCOMPARE(rows->FieldByName(QStringLiteral("DOCUMENT_TYPE"))->AsString(), QString());
    QVERIFY(!rows->FieldByName(QStringLiteral("FILE_DATE"))->IsNull());
    rows->Next();
    // No "fields": no name, no type, no date.
    QCOMPARE(rows->FieldByName(QStringLiteral("FILE_NAME"))->AsString(), QString());
    QCOMPARE(rows->FieldByName(QStringLiteral("DOCUMENT_TYPE"))->AsString(), QString());
    QVERIFY(rows->FieldByName(QStringLiteral("FILE_DATE"))->IsNull());
    rows->Next();
    QCOMPARE(rows->FieldByName(QStringLiteral("DOCUMENT_TYPE"))->AsString(), QStringLiteral("PDF"));

    const QString shots = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        panel.grab().save(QDir(shots).filePath(QStringLiteral("sharepoint-panel.png")));

    // Open: "../../x" lands in the cache folder as "x" and opens there.
    rows->First();
    panel.OpenClick();
    // The file sits in a folder derived from the item's id, "7", so the path is asked of the panel
    // rather than spelled out. The check below ties that folder to the cache directory set in
    // initTestCase.
    const QString landed =
        QDir(TzbvSharePointManager::OpenFolder(QStringLiteral("7"))).filePath(QStringLiteral("x"));
    QVERIFY(landed.startsWith(m_dir.filePath(QStringLiteral("cache/TallyhallSharePoint/"))));
    QCOMPARE(opened, QStringList{landed});
    QFile file(landed);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("seven"));

    // Two items named a.pdf into the default folder: a.pdf and a (2).pdf.
    const QString folder = m_dir.filePath(QStringLiteral("downloads"));
    QDir().mkpath(folder);
    // The folder is captured by value because the provider is stored in shared configuration and
    // may be called after this scope's variables have gone.
    TSharePointConfig::DefaultDownloadFolderProvider = [folder] { return folder; };
    // selectRow replaces the selection, and the second call adds row 3 without dropping row 2,
    // which leaves items 9 and 10 selected.
    panel.DocumentGrid()->selectRow(2);
    panel.DocumentGrid()->selectionModel()->select(panel.DocumentGrid()->model()->index(3, 0),
                                                   QItemSelectionModel::Select |
                                                       QItemSelectionModel::Rows);
    panel.DownloadClick();
    QCOMPARE(panel.StatusLabel()->Caption(),
             sharepoint_panel_messages::SDownloadedAll.arg(2).arg(folder));
    // entryList sorts by name, and a space sorts before a dot, so the numbered copy comes first in
    // the expected list.
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"a (2).pdf", "a.pdf"}));

    // A missing default folder: the user picks one, and the note says why.
    const QString chosen = m_dir.filePath(QStringLiteral("chosen"));
    QDir().mkpath(chosen);
    TSharePointConfig::DefaultDownloadFolderProvider = [this] {
        return m_dir.filePath(QStringLiteral("gone"));
    };
    // Scripts the answer for the one folder question expected. A second question, or one during
    // the earlier steps, would be counted by the check at the end of the test.
    m_prompts.expectFile(chosen);
    panel.DownloadClick();
    QCOMPARE(
        panel.StatusLabel()->Caption(),
        sharepoint_panel_messages::SDownloadedAll.arg(2).arg(chosen) +
            sharepoint_panel_messages::SFolderMissing.arg(m_dir.filePath(QStringLiteral("gone"))));
    TSharePointConfig::DefaultDownloadFolderProvider = nullptr;
    ShellOpenHandler = nullptr;
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

// Each step breaks one setting further back in the chain: the item list, the library, the site,
// the site address, then the match value and the session. None clears the cache in between, so the
// expected errors also show that a changed library or site name is not answered from an earlier
// lookup.
void DocsSharePointTest::listingErrors()
{
    Mock mock;
    TSharePointAuthSession::SetTokens(QString::fromLatin1(SAccessToken), QString(), QString(),
                                      m_env.now().addSecs(3600));
    mock.ItemsStatus = 400;
    mock.ItemsError = "The attempted operation is prohibited because it exceeds the list view "
                      "threshold.";
    QString error;
    QVERIFY(TSharePointGraphClient::GetDocuments(QStringLiteral("1"), error).isEmpty());
    QCOMPARE(error, SThreshold.arg(QStringLiteral("Member Files"), QStringLiteral("CardNo"),
                                   QStringLiteral("Member Files")));
    TSharePointConfig::LibraryName = QStringLiteral("Nothing Here");
    TSharePointGraphClient::GetDocuments(QStringLiteral("1"), error);
    QCOMPARE(error, SNoLibraryNamed.arg(QStringLiteral("Nothing Here")));
    TSharePointConfig::SiteURL = QStringLiteral("https://contoso.example/sites/none");
    TSharePointGraphClient::GetDocuments(QStringLiteral("1"), error);
    QCOMPARE(error, SNoSite + QStringLiteral("https://contoso.example/sites/none."));
    TSharePointConfig::SiteURL.clear();
    TSharePointGraphClient::GetDocuments(QStringLiteral("1"), error);
    QCOMPARE(error, SNotConfigured);
    // Restores the site and library settings, so that the empty match value is the one thing wrong
    // in the next call.
    mock.configure();
    TSharePointGraphClient::GetDocuments(QString(), error);
    QCOMPARE(error, SNoMatchValue);
    TSharePointAuthSession::Clear();
    TSharePointGraphClient::GetDocuments(QStringLiteral("1"), error);
    QCOMPARE(error, SNotLoggedInYet);
}

// The mock is built with false, giving it a certificate the client does not accept. Both the
// listing and the code exchange must fail while connecting; the empty request list shows that
// neither the bearer token nor the sign-in code was sent.
void DocsSharePointTest::untrustedCertificateRefused()
{
    Mock mock(false);
    TSharePointAuthSession::SetTokens(QString::fromLatin1(SAccessToken), QString(), QString(),
                                      m_env.now().addSecs(3600));
    QString error;
    QVERIFY(TSharePointGraphClient::GetDocuments(QStringLiteral("1"), error).isEmpty());
    QVERIFY2(error.startsWith(SCouldNotReach), qPrintable(error));
    QVERIFY(ExchangeCode(QStringLiteral("c"), QStringLiteral("v")).startsWith(SCouldNotReachLogin));
    QVERIFY(mock.server().requests().isEmpty());
}

void DocsSharePointTest::panelWithoutSession()
{
    Mock mock;
    TzbvSharePointManager panel;
    QCOMPARE(panel.StatusLabel()->Caption(), sharepoint_panel_messages::SNotConnected);
    panel.LoadDocuments(QStringLiteral("1"));
    QCOMPARE(panel.StatusLabel()->Caption(), SNotLoggedInYet);
    QCOMPARE(panel.DocumentsDataSet()->RecordCount(), 0);
    // A sign-in that does not end with OK leaves the panel not connected.
    TSharePointAuthSession::InteractiveLogin = [](QObject *) { return false; };
    panel.LoginClick();
    TSharePointAuthSession::InteractiveLogin = nullptr;
    QCOMPARE(panel.StatusLabel()->Caption(), sharepoint_panel_messages::SNotConnected);
    QVERIFY(mock.server().requests().isEmpty());
}

/// A Graph that answers each request 300 ms late: while the panel lists and downloads, a
/// 100 ms timer of the window's thread keeps firing, the rows and files arrive on that thread,
/// and Cancel in the progress dialog drops a listing under way.
void DocsSharePointTest::slowServiceKeepsTheWindowTurning()
{
    Mock mock;
    mock.Items = {item("7", "a.pdf", QString()), item("8", "b.pdf", QString())};
    mock.Contents = {{"7", "seven"}, {"8", "eight"}};
    mock.DelayMs = 300;
    TSharePointAuthSession::SetTokens(QString::fromLatin1(SAccessToken), QString(), QString(),
                                      m_env.now().addSecs(3600));
    TzbvSharePointManager panel;
    panel.show();
    int ticks = 0;
    bool cancelNext = false, cancelPressed = false;
    QTimer timer;
    timer.setInterval(100);
    // Runs on the window's thread. Because LoadDocuments and DownloadClick return only once they
    // are finished, ticks can be counted, and Cancel pressed, only if events are still handled
    // during the call. cancelPressed keeps the click to a single one.
    connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (!cancelNext || cancelPressed)
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<TfrmProgress *>(w); dialog && dialog->isVisible()) {
                QTest::mouseClick(dialog->bbClose, Qt::LeftButton);
                cancelPressed = true;
            }
    });
    // Requires on average one tick per 200 ms, half the timer's rate, to allow for a busy machine:
    // 900 ms needs at least 5 ticks, as 5 * 200 is 1000. The 500 ms floor shows that the delay
    // really applied. A failure returns from the lambda alone, so the test body carries on after
    // recording it.
    const auto verifyTurning = [&](const QElapsedTimer &clock) {
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= 500 && ticks >= 3 && ticks * 200 >= elapsed,
                 qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(elapsed)));
    };

    // Site, library and items: three slow answers.
    QElapsedTimer clock;
    clock.start();
    timer.start();
    panel.LoadDocuments(QStringLiteral("41"));
    verifyTurning(clock);
    QCOMPARE(panel.DocumentsDataSet()->RecordCount(), 2);
    QCOMPARE(panel.StatusLabel()->Caption(), sharepoint_panel_messages::SConnected);

    // Both documents into the default folder, one slow answer each.
    const QString folder = m_dir.filePath(QStringLiteral("slow"));
    QDir().mkpath(folder);
    TSharePointConfig::DefaultDownloadFolderProvider = [folder] { return folder; };
    panel.DocumentGrid()->selectAll();
    ticks = 0;
    clock.restart();
    panel.DownloadClick();
    TSharePointConfig::DefaultDownloadFolderProvider = nullptr;
    verifyTurning(clock);
    QCOMPARE(panel.StatusLabel()->Caption(),
             sharepoint_panel_messages::SDownloadedAll.arg(2).arg(folder));
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"a.pdf", "b.pdf"}));

    // Cancel while the list is asked for again: it stops the request under way rather than
    // waiting out the three slow answers; no rows rather than stale ones, and the label says so.
    mock.Items = {item("9", "c.pdf", QString())};
    // With the cache empty, site, library and items are all asked for again, about 900 ms at 300
    // ms each. Finishing in under 800 ms therefore shows that Cancel cut the wait short.
    TSharePointGraphClient::ClearCache();
    cancelNext = true;
    clock.restart();
    panel.LoadDocuments(QStringLiteral("41"));
    QVERIFY(cancelPressed);
    QVERIFY2(clock.elapsed() < 800, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(panel.StatusLabel()->Caption(), sharepoint_panel_messages::SCancelled);
    QCOMPARE(panel.DocumentsDataSet()->RecordCount(), 0);
}

QTEST_MAIN(DocsSharePointTest)
#include "tst_docs_sharepoint.moc"
