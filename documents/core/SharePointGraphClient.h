#pragma once

// Microsoft Graph queries for the documents a SharePoint library holds for one record: the
// site, the library, the items whose filter column equals the record's value, and a download.
// Errors come back as texts; nothing raises. Every request carries the session's bearer token.

#include <QDateTime>
#include <QString>
#include <QVector>

struct TSharePointDocument
{
    QString ItemID;
    QString FileName;
    /// Local time; invalid when the item has none.
    QDateTime FileDate;
    QString WebUrl;
    QString DocumentType;
};
using TSharePointDocumentArray = QVector<TSharePointDocument>;

class TSharePointGraphClient
{
public:
    static QString ResolveSiteID(const QString &APlainSiteURL, QString &AErrorMsg);
    static QString ResolveListID(const QString &ASiteID, const QString &ALibraryName,
                                 QString &AErrorMsg);
    static TSharePointDocumentArray GetDocuments(const QString &AMatchValue, QString &AErrorMsg);
    static bool DownloadDocument(const QString &AItemID, const QString &ATargetFilePath,
                                 QString &AErrorMsg);
    /// Forgets the cached site and list (tests; another deployment).
    static void ClearCache();

private:
    static QString FCachedSiteID, FCachedForSiteURL;
    static QString FCachedListID, FCachedForSiteID, FCachedForLibraryName;
};

/// The text after the last "/" of the trimmed address without its trailing "/".
QString LastPathSegment(const QString &APath);
/// Equal ignoring case, surrounding blanks and trailing "/".
bool SameURLIgnoringTrailingSlash(const QString &A, const QString &B);

namespace sharepoint {

inline const QString SNotConfigured =
    QStringLiteral("SharePoint integration is not yet configured for this system.");
inline const QString SNoMatchValue =
    QStringLiteral("No value available to search SharePoint with.");
inline const QString SNotLoggedInYet = QStringLiteral(
    "Not logged in to SharePoint yet - click \"Log in to SharePoint\" to view documents.");
inline const QString SNoLibrary =
    QStringLiteral("SharePoint document library name is not configured.");
inline const QString SNoFilterField =
    QStringLiteral("SharePoint filter field name is not configured.");
inline const QString SCouldNotReach = QStringLiteral("Could not reach SharePoint: ");
inline const QString SSiteLookupFailed =
    QStringLiteral("SharePoint site lookup failed (HTTP %1) for %2: %3");
inline const QString SSiteUnparsed =
    QStringLiteral("SharePoint site lookup response could not be parsed.");
inline const QString SNoSite = QStringLiteral("Could not find a SharePoint site matching ");
inline const QString SLibraryLookupFailed =
    QStringLiteral("SharePoint library lookup failed (HTTP %1) for %2: %3");
inline const QString SLibraryUnparsed =
    QStringLiteral("SharePoint library lookup response could not be parsed.");
inline const QString SNoLibraryNamed =
    QStringLiteral("Could not find a SharePoint document library named \"%1\".");
inline const QString SThreshold =
    QStringLiteral("\"%1\" has too many items to filter by \"%2\" until that column is indexed - "
                   "ask a SharePoint admin to add an index on it (Library Settings > Indexed "
                   "columns) in the \"%3\" library.");
inline const QString SGraphError =
    QStringLiteral("SharePoint returned an error (HTTP %1) for %2: %3");
inline const QString SUnparsed = QStringLiteral("SharePoint response could not be parsed.");
inline const QString SNoList =
    QStringLiteral("SharePoint response did not contain a document list.");
inline const QString SNotLoggedIn = QStringLiteral("Not logged in to SharePoint.");
inline const QString SCouldNotSave = QStringLiteral("Could not save the document: ");
inline const QString SDownloadError =
    QStringLiteral("SharePoint returned an error downloading the document (HTTP %1) for %2.");
inline const QString SCouldNotDownload = QStringLiteral("Could not download the document: ");

/// The filter "fields/<column> eq '<value>'" with the value's quotes doubled.
QString DocumentFilter(const QString &FilterFieldName, const QString &MatchValue);
/// A server's name or identifier as one local path segment: separators and ".." removed;
/// "_" when nothing is left.
QString SafeLocalName(const QString &ServerName);
/// Folder + name, or "<base> (n)<extension>" for n = 2, 3, ... while that file exists.
QString UniqueTargetPath(const QString &Folder, const QString &FileName);

} // namespace sharepoint
