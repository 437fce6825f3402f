/*
 * Turns help requests into the address of a local page or a web page and passes it to an installed
 * opener. Register comes first: it settles the file name, version, server and help system type,
 * and until it has chosen a type the display methods open nothing. Each display method branches on
 * that type, builds its address with LocalPageUrl or WebHelpUrl and calls open, which records the
 * address, runs the opener and reports a failure to the not-shown handler. The free functions at
 * the end share one viewer, created on demand, so its opener and handler must be installed again
 * after a release.
 */
#include "shell/core/HelpViewerService.h"

#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/EnvironmentService.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <memory>

namespace {

// Tried in this order by LocalPageUrl; the first one found in the book wins.
const QStringList DefaultTopics = {QStringLiteral("index.html"), QStringLiteral("index.htm"),
                                   QStringLiteral("default.htm"), QStringLiteral("default.html")};

/// The entry of `dir` named `name` ignoring case (help files are named by Windows users).
QString findIgnoringCase(const QString &dir, const QString &name)
{
    if (dir.isEmpty() || name.isEmpty())
        return QString();
    const QDir d(dir);
    // The exact spelling is tried first, which avoids listing the folder. Otherwise the path
    // carries the spelling found on disk, so "Index.HTM" is found for "index.htm". Files and
    // folders both match, so a caller that needs one kind has to check it.
    if (d.exists(name))
        return d.filePath(name);
    const QStringList entries = d.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return d.filePath(entry);
    return QString();
}

/// A page name may not leave the help book.
bool safePageName(const QString &page)
{
    // "." and ".." are compared as whole names, so "v1..2" passes while "a/b" does not. An empty
    // name fails as well, which lets Register fall back to its default version.
    return !page.isEmpty() && !page.contains(QLatin1Char('/')) &&
           !page.contains(QLatin1Char('\\')) && page != QLatin1String(".") &&
           page != QLatin1String("..");
}

QString encoded(const QString &segment)
{
    // Percent-encoding escapes separators too, so the text stays one segment: "a b/c" becomes
    // "a%20b%2Fc". The result is pure ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

std::unique_ptr<THTMLHelpViewer> &viewerInstance()
{
    // Returned by reference so that HTMLHelpViewer can fill, and ReleaseHTMLHelpViewer can empty,
    // the same slot.
    static std::unique_ptr<THTMLHelpViewer> instance;
    return instance;
}

} // namespace

THTMLHelpViewer::THTMLHelpViewer() = default;

THTMLHelpViewer::~THTMLHelpViewer() = default;

void THTMLHelpViewer::Register(short SystemType, const QString &SystemFilename,
                               const QString &SystemHelpVersion, const QString &SystemWebServer)
{
    FHelpFileName = SystemFilename.trimmed().isEmpty()
                        ? QString::fromLatin1(zbvhelp::DefaultHelpFile)
                        : SystemFilename.trimmed();
    // The version becomes a folder of the web address: one path segment, never "." or "..".
    const QString version = SystemHelpVersion.trimmed();
    FHelpVersion =
        safePageName(version) ? version : QString::fromLatin1(zbvhelp::DefaultHelpVersion);
    // Only a web address is handed to the browser; anything else falls back to the help site.
    QUrl server(SystemWebServer.trimmed(), QUrl::StrictMode);
    // A bare host name without a scheme is parsed as a path and has no host, so it takes the
    // default too.
    if (!server.isValid() || server.host().isEmpty() ||
        (server.scheme() != QLatin1String("https") && server.scheme() != QLatin1String("http")))
        server = QUrl(QString::fromLatin1(zbvhelp::DefaultWebServer));
    // WebHelpUrl appends a version folder and page to this address and DisplaySearch sets its own
    // query, so only the base is kept.
    server.setQuery(QString());
    server.setFragment(QString());
    // Resolving a relative address replaces everything after the last slash. Without the closing
    // slash, a server path "/help" would lose "help" when WebHelpUrl adds the version folder.
    QString path = server.path();
    if (!path.endsWith(QLatin1Char('/')))
        server.setPath(path + QLatin1Char('/'));
    FWebServer = server.toString();

    // The file name, version and server above are stored for every type. A local book is looked up
    // right now, so SetHelpFolder has to be called earlier to have an effect on this choice.
    if (SystemType == hstHtmlHelpFile) {
        const QString book = LocalHelpBook(FHelpFileName);
        if (!book.isEmpty()) {
            FHelpSystemType = hstHtmlHelpFile;
            FApplicationHelpFile = book;
        } else {
            FHelpSystemType = hstWebHelp;
        }
    } else if (SystemType == hstWebHelp) {
        FHelpSystemType = hstWebHelp;
    }
}

QString THTMLHelpViewer::GetViewerName() const
{
    return QString::fromLatin1(zbvhelp::ViewerName);
}

int THTMLHelpViewer::UnderstandsKeyword(const QString &) const
{
    return 1;
}

bool THTMLHelpViewer::UnderstandsTopic(const QString &) const
{
    return true;
}

bool THTMLHelpViewer::UnderstandsContext(int, const QString &) const
{
    return true;
}

QStringList THTMLHelpViewer::GetHelpStrings(const QString &HelpString) const
{
    return {GetViewerName() + QStringLiteral(": ") + HelpString};
}

QString THTMLHelpViewer::helpFolder() const
{
    if (!FHelpFolder.isEmpty())
        return FHelpFolder;
    // A blank option counts as unset. The option is read at each look-up, so a changed folder
    // applies to the next request.
    if (OptionExists(QStringLiteral("HelpFileDirectory"))) {
        const QString folder =
            GlobalOptionByName(QStringLiteral("HelpFileDirectory"))->AsString().trimmed();
        if (!folder.isEmpty())
            return folder;
    }
    return Environment().programDirectory();
}

QString THTMLHelpViewer::currentFile(const QString &fileName) const
{
    // A name given with the request wins over the application's help file, which wins over the
    // registered name.
    if (!fileName.isEmpty())
        return fileName;
    if (!FApplicationHelpFile.isEmpty())
        return FApplicationHelpFile;
    return FHelpFileName;
}

QString THTMLHelpViewer::LocalHelpBook(const QString &fileName) const
{
    const QString name = currentFile(fileName);
    const QFileInfo info(name);
    // A relative name is searched for in the help folder by its last part only; any folder in
    // front of it is ignored.
    const QString dir = info.isAbsolute() ? info.absolutePath() : helpFolder();
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm") ||
        suffix == QLatin1String("pdf")) {
        const QString found = findIgnoringCase(dir, info.fileName());
        return QFileInfo(found).isFile() ? found : QString();
    }
    // Returns a folder that Register has already resolved. Without this, "Help.v2" would be cut to
    // the stem "Help" below and not be found.
    if (info.isAbsolute() && info.isDir())
        return name;
    // For "YvqHelp.chm" the stem is "YvqHelp": a folder of that name is preferred, then
    // YvqHelp.html, YvqHelp.htm and YvqHelp.pdf. The .chm file itself is not looked for.
    const QString stem = info.completeBaseName();
    const QString folder = findIgnoringCase(dir, stem);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    for (const char *ext : {".html", ".htm", ".pdf"}) {
        const QString found = findIgnoringCase(dir, stem + QLatin1String(ext));
        if (!found.isEmpty() && QFileInfo(found).isFile())
            return found;
    }
    return QString();
}

QUrl THTMLHelpViewer::LocalPageUrl(const QString &page, const QString &anchor,
                                   const QString &fileName) const
{
    const QString book = LocalHelpBook(fileName);
    if (book.isEmpty())
        return QUrl();
    QString target = book;
    // A single-file book ignores the page and opens as a whole. In a folder the search goes from
    // the requested page to the default topics and finally to the folder itself, so an existing
    // book always yields an address.
    if (QFileInfo(book).isDir()) {
        target.clear();
        if (safePageName(page))
            target = findIgnoringCase(book, page);
        for (int i = 0; target.isEmpty() && i < DefaultTopics.size(); ++i)
            target = findIgnoringCase(book, DefaultTopics.at(i));
        if (target.isEmpty())
            target = book;
    }
    QUrl url = QUrl::fromLocalFile(target);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

QUrl THTMLHelpViewer::WebHelpUrl(const QString &page) const
{
    QString relative = encoded(FHelpVersion) + QLatin1Char('/');
    if (!page.isEmpty())
        relative += encoded(page);
    // Both parts are encoded already, so a '?' or '#' in a page name stays in the path. Version
    // "YVQ_USER" and page "intro.htm" give "YVQ_USER/intro.htm" below the server's path.
    return QUrl(FWebServer).resolved(QUrl(relative, QUrl::StrictMode));
}

bool THTMLHelpViewer::open(const QUrl &url)
{
    // An empty address means nothing was found to open; LastOpened then keeps its previous value.
    if (url.isEmpty()) {
        notShown(url);
        return false;
    }
    // Both members are set before the opener runs, so they record the attempt whatever its answer.
    // Without an opener the request counts as not shown.
    FLastOpened = url;
    if (url.isLocalFile())
        FInitialized = true;
    const bool opened = FOpener ? FOpener(url) : false;
    if (!opened)
        notShown(url);
    return opened;
}

void THTMLHelpViewer::notShown(const QUrl &url)
{
    // Calling an empty std::function throws, so the handler is tested first.
    if (FOnNotShown)
        FOnNotShown(url);
}

void THTMLHelpViewer::ShowTableOfContents()
{
    if (FHelpSystemType == hstHtmlHelpFile)
        open(LocalPageUrl(QString()));
    else if (FHelpSystemType == hstWebHelp)
        open(WebHelpUrl());
    else
        notShown(QUrl());
}

void THTMLHelpViewer::ShowHelp(const QString &HelpString)
{
    if (FHelpSystemType == hstHtmlHelpFile) {
        // The keyword's page when the book has one, else the book's index.
        open(LocalPageUrl(HelpString + QStringLiteral(".htm")));
    } else if (FHelpSystemType == hstWebHelp) {
        // The web help has no page per keyword here, so the keyword becomes a search.
        DisplaySearch(HelpString);
    }
}

void THTMLHelpViewer::DisplayTopic(const QString &Topic)
{
    if (FHelpSystemType == hstHtmlHelpFile)
        open(LocalPageUrl(Topic + QStringLiteral(".htm")));
    else if (FHelpSystemType == hstWebHelp && safePageName(Topic))
        open(WebHelpUrl(Topic + QStringLiteral(".htm")));
}

void THTMLHelpViewer::DisplayTopicAnchor(const QString &Topic, const QString &Anchor)
{
    if (FHelpSystemType == hstHtmlHelpFile)
        open(LocalPageUrl(Topic + QStringLiteral(".htm"), Anchor));
}

void THTMLHelpViewer::DisplayHelpByContext(int ContextID, const QString &HelpFileName)
{
    // Context 120 becomes "120.htm" in a local book but plain "120" on the web. HelpFileName
    // matters for the local book only.
    if (FHelpSystemType == hstHtmlHelpFile)
        open(LocalPageUrl(QString::number(ContextID) + QStringLiteral(".htm"), QString(),
                          HelpFileName));
    else if (FHelpSystemType == hstWebHelp)
        open(WebHelpUrl(QString::number(ContextID)));
    else
        notShown(QUrl());
}

void THTMLHelpViewer::DisplayIndex(const QString &)
{
    if (FHelpSystemType == hstHtmlHelpFile)
        open(LocalPageUrl(QString()));
}

void THTMLHelpViewer::DisplaySearch(const QString &Text)
{
    if (FHelpSystemType == hstHtmlHelpFile) {
        // A local book has no search engine of its own: show its start page.
        open(LocalPageUrl(QString()));
    } else if (FHelpSystemType == hstWebHelp) {
        // The text is encoded whole, so '&', '=', '+' and '#' stay part of the value.
        QUrl url = WebHelpUrl();
        // "a+b" is sent as "q=a%2Bb".
        url.setQuery(QStringLiteral("q=") + encoded(Text), QUrl::StrictMode);
        open(url);
    }
}

bool THTMLHelpViewer::CallWinHelp(unsigned Command, quintptr Data)
{
    if (currentFile(QString()).isEmpty())
        return false;
    // True means the command was recognised, not that a page appeared.
    switch (Command) {
    case HELP_CONTEXT:
        DisplayHelpByContext(int(Data));
        return true;
    case HELP_QUIT:
        SoftShutDown();
        return true;
    // HELP_CONTENTS has the same value as HELP_INDEX and arrives here; a separate case for it
    // would not compile.
    case HELP_INDEX:
    case HELP_HELPONHELP:
        DisplayIndex(QString());
        return true;
    case HELP_FINDER:
        ShowTableOfContents();
        return true;
    default:
        return false;
    }
}

void THTMLHelpViewer::SoftShutDown()
{
    // Pages open in the desktop's viewer belong to it; nothing of ours stays open.
}

void THTMLHelpViewer::ShutDown()
{
    SoftShutDown();
    // The registration, opener and handler stay, so the viewer can still be used afterwards.
    FInitialized = false;
}

THTMLHelpViewer &HTMLHelpViewer()
{
    std::unique_ptr<THTMLHelpViewer> &instance = viewerInstance();
    // A viewer made after a release starts with default settings and no opener; references
    // obtained before the release are dangling.
    if (!instance)
        instance = std::make_unique<THTMLHelpViewer>();
    return *instance;
}

void ReleaseHTMLHelpViewer()
{
    // Takes the slot directly, since HTMLHelpViewer would create a viewer just to destroy it.
    std::unique_ptr<THTMLHelpViewer> &instance = viewerInstance();
    if (instance) {
        instance->ShutDown();
        instance.reset();
    }
}

void RegisterHelpSystem(short SystemType, const QString &SystemFilename,
                        const QString &SystemHelpVersion, const QString &SystemWebServer)
{
    HTMLHelpViewer().Register(SystemType, SystemFilename, SystemHelpVersion, SystemWebServer);
}

QString HelpNotShownMessage(const QUrl &url)
{
    // Matches open and the display methods, which report an empty address when there was nothing
    // to open.
    if (url.isEmpty())
        return QStringLiteral("No help is available: there is no help book in the help folder "
                              "and web help is not set up.");
    return QStringLiteral("The help page could not be shown, as no browser or viewer opened it:") +
           u'\n' + url.toDisplayString();
}

int HelpContextOf(const QObject *object)
{
    // A missing, zero, negative or non-numeric context passes the search on to the parent: a field
    // with 0 inside a panel with 120 yields 120. A null object yields 0.
    for (const QObject *o = object; o; o = o->parent()) {
        const QVariant context = o->property("HelpContext");
        if (context.isValid() && context.toInt() > 0)
            return context.toInt();
    }
    return 0;
}

void ShowContextHelp(const QObject *focused)
{
    THTMLHelpViewer &viewer = HTMLHelpViewer();
    // 0 means no context was found and reads as false, so a null object also leads to the table of
    // contents.
    if (const int context = HelpContextOf(focused))
        viewer.DisplayHelpByContext(context);
    else
        viewer.ShowTableOfContents();
}
