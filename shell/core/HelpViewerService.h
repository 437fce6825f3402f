#pragma once

// Context help. The program's one help viewer shows help either from a local help book in the
// help folder (type 1) or as pages of the help web site (type 2), opened through an injectable
// opener so that the desktop decides how a page is shown and tests never launch a browser.
//
// A local help book named "<stem>.chm" is looked for, in the help folder, as the folder
// "<stem>" of HTML pages ("<topic>.htm", "<context number>.htm", "index.html" as the default
// topic), or as "<stem>.html", "<stem>.htm" or "<stem>.pdf"; a name ending in .html, .htm or
// .pdf is taken as it stands.

#include <QString>
#include <QUrl>
#include <functional>

class QObject;

/// Opens a help page; answers whether it could.
using THelpOpener = std::function<bool(const QUrl &)>;
/// Told when a help request showed nothing: the address that could not be opened, or an empty
/// one when there was nothing to open (no help book, no help system).
using THelpNotShownEvent = std::function<void(const QUrl &)>;

/// Help system types.
enum : short { hstNone = 0, hstHtmlHelpFile = 1, hstWebHelp = 2 };

/// The old-style help commands understood by CallWinHelp.
enum THelpCommand : unsigned {
    HELP_CONTEXT = 0x0001,
    HELP_QUIT = 0x0002,
    HELP_INDEX = 0x0003,
    HELP_CONTENTS = 0x0003,
    HELP_HELPONHELP = 0x0004,
    HELP_SETINDEX = 0x0005,
    HELP_CONTEXTPOPUP = 0x0008,
    HELP_FINDER = 0x000B
};

namespace zbvhelp {
inline constexpr const char *DefaultHelpFile = "YvqHelp.chm";
inline constexpr const char *DefaultHelpVersion = "YVQ_USER";
inline constexpr const char *DefaultWebServer = "https://help.example.org/";
inline constexpr const char *ViewerName = "zbvHtmlHelpViewer";
} // namespace zbvhelp

/// The help viewer: answers the help manager's viewer operations.
class THTMLHelpViewer
{
public:
    THTMLHelpViewer();
    ~THTMLHelpViewer();

    // ---- unit state
    short HelpSystemType() const { return FHelpSystemType; }
    const QString &HelpFileName() const { return FHelpFileName; }
    const QString &HelpVersion() const { return FHelpVersion; }
    const QString &WebServer() const { return FWebServer; }
    /// The help file of the application (the one the help manager would pass on).
    const QString &ApplicationHelpFile() const { return FApplicationHelpFile; }
    void SetApplicationHelpFile(const QString &v) { FApplicationHelpFile = v; }
    /// Where the local help book is looked for; empty means the option HelpFileDirectory when
    /// the options have it, else the program's folder.
    const QString &HelpFolder() const { return FHelpFolder; }
    void SetHelpFolder(const QString &v) { FHelpFolder = v; }
    /// The opener of pages; by default none is installed and nothing opens.
    void SetOpener(THelpOpener opener) { FOpener = std::move(opener); }
    /// Who hears of a table of contents, context or topic request that showed nothing; by
    /// default nobody.
    void SetOnNotShown(THelpNotShownEvent handler) { FOnNotShown = std::move(handler); }
    /// Tells that handler that `url` was not shown after all (an opener that failed later).
    void ReportNotShown(const QUrl &url) { notShown(url); }

    /// Decides the help system: see RegisterHelpSystem.
    void Register(short SystemType, const QString &SystemFilename, const QString &SystemHelpVersion,
                  const QString &SystemWebServer);

    // ---- viewer operations
    QString GetViewerName() const;
    /// Keywords, topics and contexts are always understood.
    int UnderstandsKeyword(const QString &HelpString) const;
    bool UnderstandsTopic(const QString &Topic) const;
    bool UnderstandsContext(int ContextID, const QString &HelpFileName) const;
    /// One line: the viewer's name, ": " and the keyword.
    QStringList GetHelpStrings(const QString &HelpString) const;
    bool CanShowTableOfContents() const { return true; }
    void ShowTableOfContents();
    /// Keyword help: the keyword's page of the local book, else its index.
    void ShowHelp(const QString &HelpString);
    void DisplayTopic(const QString &Topic);
    void DisplayHelpByContext(int ContextID, const QString &HelpFileName = QString());
    void SoftShutDown();
    void ShutDown();
    void NotifyID(int ViewerID) { FViewerID = ViewerID; }
    int ViewerID() const { return FViewerID; }
    // ---- extended operations
    void DisplayIndex(const QString &Text);
    void DisplaySearch(const QString &Text);
    void DisplayTopicAnchor(const QString &Topic, const QString &Anchor);
    /// Old-style help command; refused (false) when no help file name is known or the command
    /// is not one of context, quit, index, help on help and finder.
    bool CallWinHelp(unsigned Command, quintptr Data);

    // ---- addresses (what the operations open; empty when there is nothing to open)
    /// The local help book: a folder of pages, or one HTML or PDF file; empty when missing.
    QString LocalHelpBook(const QString &fileName = QString()) const;
    /// The web help address: server + version + "/" (+ page).
    QUrl WebHelpUrl(const QString &page = QString()) const;
    QUrl LocalPageUrl(const QString &page, const QString &anchor = QString(),
                      const QString &fileName = QString()) const;

    /// The address last handed to the opener (for the status line and tests).
    const QUrl &LastOpened() const { return FLastOpened; }
    /// Whether the local help has been opened since start or the last shutdown.
    bool Initialized() const { return FInitialized; }

private:
    QString helpFolder() const;
    QString currentFile(const QString &fileName) const;
    bool open(const QUrl &url);
    void notShown(const QUrl &url);

    short FHelpSystemType = hstNone;
    QString FHelpFileName = QString::fromLatin1(zbvhelp::DefaultHelpFile);
    QString FHelpVersion = QString::fromLatin1(zbvhelp::DefaultHelpVersion);
    QString FWebServer = QString::fromLatin1(zbvhelp::DefaultWebServer);
    QString FApplicationHelpFile;
    QString FHelpFolder;
    THelpOpener FOpener;
    THelpNotShownEvent FOnNotShown;
    QUrl FLastOpened;
    bool FInitialized = false;
    int FViewerID = -1;
};

/// The program's one viewer, made on first use.
THTMLHelpViewer &HTMLHelpViewer();
/// Shuts the viewer down softly and frees it (program end).
void ReleaseHTMLHelpViewer();

/// Chooses the help system. Empty arguments take the defaults ("YvqHelp.chm", "YVQ_USER", the
/// help site). Type 1: the local book when it exists in the help folder (and it becomes the
/// application's help file), otherwise web help (type 2). Type 2: web help. Other types leave
/// the type as it was.
void RegisterHelpSystem(short SystemType, const QString &SystemFilename = QString(),
                        const QString &SystemHelpVersion = QString(),
                        const QString &SystemWebServer = QString());

/// What the user is told when help showed nothing (see THelpNotShownEvent).
QString HelpNotShownMessage(const QUrl &url);

/// The help context of an object: its own `HelpContext` property when above 0, else its
/// nearest parent's; 0 when none has one.
int HelpContextOf(const QObject *object);
/// F1: help for the focused object's context, or the table of contents without one.
void ShowContextHelp(const QObject *focused);
