// The help viewer: which help system a registration chooses, and which page each help request
// opens, through a recording opener.

#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "platform/core/SettableEnvironment.h"
#include "shell/core/HelpViewerService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

namespace {
// Makes a small file so that the viewer can find it; the tests compare addresses and do not read
// the page. The folder must exist already, since opening a file for writing does not create it.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<html></html>");
}
} // namespace

// The tests work on the one viewer that HTMLHelpViewer() returns, so init() and cleanup() release
// it to keep registrations apart. An opener stores each address in m_opened, and the checks are
// made on that list without a browser being started.
class TestHelpViewer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void registration_data();
    void registration();
    void requests_data();
    void requests();
    void webAddressesAreEncoded();
    void oldStyleCommands();
    void helpFolderFromTheOption();
    void contextOfTheFocusedObject();

private:
    QTemporaryDir m_dir;
    QList<QUrl> m_opened;
    // Declared before the scope that refers to it, so that the scope is destroyed first.
    std::unique_ptr<SettableEnvironment> m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
};

void TestHelpViewer::init()
{
    // Drops the viewer with its registered help system and its opener. The next call of
    // HTMLHelpViewer() then starts from the beginning, which the row "other type before
    // registration" needs.
    ReleaseHTMLHelpViewer();
    m_opened.clear();
    // Returning true tells the viewer that the address was opened, although it was only noted.
    HTMLHelpViewer().SetOpener([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
    HTMLHelpViewer().SetHelpFolder(m_dir.path());
    // Program folder: an empty folder of its own, so nothing is found there by accident.
    m_environment = std::make_unique<SettableEnvironment>();
    m_environment->setProgramFile(m_dir.filePath(QStringLiteral("program/tallyhall")));
    m_scope = std::make_unique<EnvironmentScope>(*m_environment);
}

void TestHelpViewer::cleanup()
{
    // The opener holds a pointer to this object and the scope refers to the environment, so the
    // viewer goes first, then the scope, then the environment.
    ReleaseHTMLHelpViewer();
    m_scope.reset();
    m_environment.reset();
    // The directory object lasts for all tests, so its contents are removed and the folder is made
    // again. Otherwise a book left by one row would be found in the next.
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

void TestHelpViewer::registration_data()
{
    QTest::addColumn<QStringList>("files");
    // The type registered beforehand, with -1 for no earlier registration. It shows what a later
    // registration with an unusable type leaves in place.
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("book");

    // Type 1 asks for a help file. There is none in the folder, so the viewer falls back to type
    // 2, web help.
    QTest::newRow("file type without a book gives web help")
        << QStringList() << 0 << 1 << QString() << 2 << QString();
    // No name is given, so the default YvqHelp.chm applies, and the PDF with the same base name is
    // taken as the book.
    QTest::newRow("pdf beside the name") << QStringList{QStringLiteral("YvqHelp.pdf")} << 0 << 1
                                         << QString() << 1 << QStringLiteral("YvqHelp.pdf");
    // The name is matched without its extension and without regard to case, so "Yvqhelp.chm" finds
    // the folder yvqhelp. The book is then the folder itself and not the index page in it.
    QTest::newRow("folder of pages, name in another case")
        << QStringList{QStringLiteral("yvqhelp/index.html")} << 0 << 1
        << QStringLiteral("Yvqhelp.chm") << 1 << QStringLiteral("yvqhelp");
    QTest::newRow("html file named as it stands")
        << QStringList{QStringLiteral("manual.html")} << 0 << 1 << QStringLiteral("manual.html")
        << 1 << QStringLiteral("manual.html");
    // With web help chosen outright, the PDF in the folder is ignored.
    QTest::newRow("web type") << QStringList{QStringLiteral("YvqHelp.pdf")} << 0 << 2 << QString()
                              << 2 << QString();
    // Type 7 is not accepted, and the type 2 registered before it stays in force. In the next row
    // nothing came before, so the type remains 0.
    QTest::newRow("other type keeps the type")
        << QStringList() << 2 << 7 << QString() << 2 << QString();
    QTest::newRow("other type before registration")
        << QStringList() << -1 << 0 << QString() << 0 << QString();
}

void TestHelpViewer::registration()
{
    QFETCH(QStringList, files);
    QFETCH(int, before);
    QFETCH(int, type);
    QFETCH(QString, fileName);
    QFETCH(int, expected);
    QFETCH(QString, book);

    // The files must exist before the registration, because that is when the viewer looks for its
    // book.
    for (const QString &file : files) {
        QDir(m_dir.path()).mkpath(QFileInfo(m_dir.filePath(file)).path());
        touch(m_dir.filePath(file));
    }
    if (before >= 0)
        RegisterHelpSystem(short(before));
    RegisterHelpSystem(short(type), fileName);
    THTMLHelpViewer &viewer = HTMLHelpViewer();
    QCOMPARE(int(viewer.HelpSystemType()), expected);
    QCOMPARE(viewer.ApplicationHelpFile(), book.isEmpty() ? QString() : m_dir.filePath(book));
    // The viewer keeps the name that was asked for, or the default, even if the book it found is a
    // PDF or a folder.
    QCOMPARE(viewer.HelpFileName(), fileName.isEmpty() ? QStringLiteral("YvqHelp.chm") : fileName);
}

void TestHelpViewer::requests_data()
{
    QTest::addColumn<QString>("book");     // "" none, "folder", "pdf"
    QTest::addColumn<QString>("request");  // toc, context, topic, anchor, index, keyword
    QTest::addColumn<QString>("expected"); // page under the help folder, a web address, or ""

    const QString web = QStringLiteral("https://help.example.org/YVQ_USER/");
    QTest::newRow("web: contents") << ""
                                   << "toc" << web;
    // A context number becomes the last part of the address as it stands, while a topic gets the
    // ending .htm, as the next row shows.
    QTest::newRow("web: context") << ""
                                  << "context" << web + QStringLiteral("10000");
    QTest::newRow("web: topic") << ""
                                << "topic" << web + QStringLiteral("Members.htm");
    QTest::newRow("web: anchor does nothing") << ""
                                              << "anchor"
                                              << "";
    QTest::newRow("web: index does nothing") << ""
                                             << "index"
                                             << "";
    QTest::newRow("folder: contents") << "folder"
                                      << "toc"
                                      << "YvqHelp/index.html";
    QTest::newRow("folder: context page") << "folder"
                                          << "context"
                                          << "YvqHelp/10000.htm";
    // Context 20710 has no page in the folder made below, so the start page is shown in its place.
    QTest::newRow("folder: unknown context shows start") << "folder"
                                                         << "context2"
                                                         << "YvqHelp/index.html";
    QTest::newRow("folder: topic") << "folder"
                                   << "topic"
                                   << "YvqHelp/Members.htm";
    QTest::newRow("folder: anchor") << "folder"
                                    << "anchor"
                                    << "YvqHelp/Members.htm#Dues";
    QTest::newRow("folder: keyword not found shows index") << "folder"
                                                           << "keyword"
                                                           << "YvqHelp/index.html";
    // The topic used here climbs out of the book with "../". It must lead to the start page and
    // not to a file elsewhere.
    QTest::newRow("folder: topic outside the book shows start") << "folder"
                                                                << "escape"
                                                                << "YvqHelp/index.html";
    // A PDF is opened as a whole, so the context number leaves no trace in the address.
    QTest::newRow("pdf: context") << "pdf"
                                  << "context"
                                  << "YvqHelp.pdf";
    QTest::newRow("pdf: index") << "pdf"
                                << "index"
                                << "YvqHelp.pdf";
}

void TestHelpViewer::requests()
{
    QFETCH(QString, book);
    QFETCH(QString, request);
    QFETCH(QString, expected);

    if (book == QLatin1String("folder")) {
        QDir(m_dir.path()).mkpath(QStringLiteral("YvqHelp"));
        for (const char *page : {"index.html", "10000.htm", "Members.htm"})
            touch(m_dir.filePath(QStringLiteral("YvqHelp/") + QLatin1String(page)));
    } else if (book == QLatin1String("pdf")) {
        touch(m_dir.filePath(QStringLiteral("YvqHelp.pdf")));
    }
    // Type 1 is registered for all rows. Those without a book thereby become web help through the
    // fallback that registration() checks.
    RegisterHelpSystem(1, QString(), QString(), QString());

    THTMLHelpViewer &viewer = HTMLHelpViewer();
    if (request == QLatin1String("toc"))
        viewer.ShowTableOfContents();
    else if (request == QLatin1String("context"))
        viewer.DisplayHelpByContext(10000);
    else if (request == QLatin1String("context2"))
        viewer.DisplayHelpByContext(20710);
    else if (request == QLatin1String("topic"))
        viewer.DisplayTopic(QStringLiteral("Members"));
    else if (request == QLatin1String("anchor"))
        viewer.DisplayTopicAnchor(QStringLiteral("Members"), QStringLiteral("Dues"));
    else if (request == QLatin1String("index"))
        viewer.DisplayIndex(QStringLiteral("dues"));
    else if (request == QLatin1String("keyword"))
        viewer.ShowHelp(QStringLiteral("NoSuchKeyword"));
    else if (request == QLatin1String("escape"))
        viewer.DisplayTopic(QStringLiteral("../../secret"));

    // An empty expectation means that the request must open nothing at all.
    if (expected.isEmpty()) {
        QVERIFY(m_opened.isEmpty());
        return;
    }
    QCOMPARE(m_opened.size(), 1);
    // Expected pages are given relative to the help folder. The part after "#" is cut off first,
    // because fromLocalFile() would take it as part of the file name; it is then set as the
    // fragment, so "Members.htm#Dues" becomes the page Members.htm with the fragment Dues.
    QUrl want = expected.startsWith(QLatin1String("https:"))
                    ? QUrl(expected)
                    : QUrl::fromLocalFile(m_dir.filePath(expected.section(QLatin1Char('#'), 0, 0)));
    if (expected.contains(QLatin1Char('#')))
        want.setFragment(expected.section(QLatin1Char('#'), 1));
    QCOMPARE(m_opened.first(), want);
}

void TestHelpViewer::webAddressesAreEncoded()
{
    THTMLHelpViewer &viewer = HTMLHelpViewer();
    // Empty version and server take the defaults; a non-web server is not trusted.
    RegisterHelpSystem(2, QString(), QStringLiteral("  "), QStringLiteral("file:///etc/"));
    // The blank version counts as empty, and a file address is no web server, so both defaults
    // apply.
    QCOMPARE(viewer.WebServer(), QStringLiteral("https://help.example.org/"));
    QCOMPARE(viewer.HelpVersion(), QStringLiteral("YVQ_USER"));
    RegisterHelpSystem(2, QString(), QStringLiteral(".."), QStringLiteral("javascript:alert(1)"));
    // As a path segment ".." would lead out of the server's folder, so it is replaced by the
    // default version. The address with a script scheme is refused like the file address before.
    QCOMPARE(viewer.HelpVersion(), QStringLiteral("YVQ_USER"));
    QCOMPARE(viewer.WebServer(), QStringLiteral("https://help.example.org/"));

    // A server without its final "/" still keeps its folder; the version is one path segment.
    RegisterHelpSystem(2, QString(), QStringLiteral("DUES ADMIN?x"),
                       QStringLiteral("https://docs.example.net/help?a=1#top"));
    viewer.DisplayHelpByContext(62305);
    // The query and the fragment of the server address are dropped and a slash is added after
    // "help". In the version the blank becomes %20 and the question mark %3F, so it cannot begin a
    // query.
    QCOMPARE(m_opened.last().toString(QUrl::FullyEncoded),
             QStringLiteral("https://docs.example.net/help/DUES%20ADMIN%3Fx/62305"));

    // Search text stays one query value whatever it holds.
    const QString text = QStringLiteral("dues & fees=+#1");
    viewer.DisplaySearch(text);
    const QUrl search = m_opened.last();
    QCOMPARE(search.path(QUrl::FullyDecoded), QStringLiteral("/help/DUES ADMIN?x/"));
    QCOMPARE(QUrlQuery(search).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), text);
    QVERIFY(search.fragment().isEmpty());

    QCOMPARE(viewer.GetHelpStrings(QStringLiteral("Dues")),
             QStringList{QStringLiteral("zbvHtmlHelpViewer: Dues")});
}

void TestHelpViewer::oldStyleCommands()
{
    THTMLHelpViewer &viewer = HTMLHelpViewer();
    RegisterHelpSystem(2);
    // The result tells whether the command is known, not whether a page was opened: index and quit
    // below return true and open nothing, while HELP_SETINDEX returns false.
    QVERIFY(viewer.CallWinHelp(HELP_CONTEXT, 10000));
    QCOMPARE(m_opened.last(), QUrl(QStringLiteral("https://help.example.org/YVQ_USER/10000")));
    QVERIFY(viewer.CallWinHelp(HELP_FINDER, 0));
    QCOMPARE(m_opened.last(), QUrl(QStringLiteral("https://help.example.org/YVQ_USER/")));
    const int before = m_opened.size();
    QVERIFY(viewer.CallWinHelp(HELP_INDEX, 0)); // index: nothing while web help is active
    QVERIFY(viewer.CallWinHelp(HELP_QUIT, 0));
    QVERIFY(!viewer.CallWinHelp(HELP_SETINDEX, 0));
    QCOMPARE(m_opened.size(), before);
}

void TestHelpViewer::helpFolderFromTheOption()
{
    // Without a folder of its own the viewer looks in the option HelpFileDirectory.
    const QString folder = m_dir.filePath(QStringLiteral("helpfiles"));
    QDir().mkpath(folder);
    touch(folder + QStringLiteral("/YvqHelp.pdf"));
    TzbvNoFormOptions options;
    options.setObjectName(QStringLiteral("Options"));
    options::CreateCatalogueOptions(options);
    options.OptionByName(QStringLiteral("HelpFileDirectory"))->SetAsString(folder);
    SetMainOptions(&options);
    // init() gave the viewer a folder, which would come before the option. An empty one clears it,
    // so that the option is consulted.
    HTMLHelpViewer().SetHelpFolder(QString());
    RegisterHelpSystem(1);
    // The options object is local, so the program's pointer to it is cleared before the function
    // ends. The checks that follow still find the book, because it was looked up during the
    // registration.
    SetMainOptions(nullptr);
    QCOMPARE(int(HTMLHelpViewer().HelpSystemType()), 1);
    QCOMPARE(HTMLHelpViewer().ApplicationHelpFile(), folder + QStringLiteral("/YvqHelp.pdf"));

    // Nor there: the program's folder, which has no book, so web help.
    RegisterHelpSystem(1);
    QCOMPARE(int(HTMLHelpViewer().HelpSystemType()), 2);
}

void TestHelpViewer::contextOfTheFocusedObject()
{
    QObject form;
    form.setProperty("HelpContext", 20710);
    QObject panel(&form);
    QObject edit(&panel);
    edit.setProperty("HelpContext", 0);
    // The edit's own context is 0, which counts as none, and the panel has none either. The search
    // goes up through the parents and ends at the form with 20710.
    QCOMPARE(HelpContextOf(&edit), 20710);
    edit.setProperty("HelpContext", 10000);
    QCOMPARE(HelpContextOf(&edit), 10000);
    QCOMPARE(HelpContextOf(nullptr), 0);

    RegisterHelpSystem(2);
    // The panel takes the form's context, so page 20710 opens. Without an object the context is 0,
    // and the contents are shown instead of a page.
    ShowContextHelp(&panel);
    QCOMPARE(m_opened.last(), QUrl(QStringLiteral("https://help.example.org/YVQ_USER/20710")));
    ShowContextHelp(nullptr);
    QCOMPARE(m_opened.last(), QUrl(QStringLiteral("https://help.example.org/YVQ_USER/")));
}

// The viewer is tested without any windows, so an application object without a user interface is
// enough.
QTEST_GUILESS_MAIN(TestHelpViewer)
#include "tst_help_viewer.moc"
