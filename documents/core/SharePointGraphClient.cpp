/*
 * Finds and downloads documents of a SharePoint library through Microsoft Graph, using the token
 * and settings held by the sign-in unit. Both GetDocuments and DownloadDocument first turn the
 * site address into a site id and the library name into a list id, then make their own request
 * with the two. Those ids are cached in static members together with the inputs they were found
 * for, so repeated calls skip the lookups. Failures are reported as text in AErrorMsg, which the
 * methods clear on entry, and nothing here starts a sign-in.
 */
#include "documents/core/SharePointGraphClient.h"

#include "controls/core/zbvHttpSend.h"
#include "documents/core/SharePointAuthSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

using namespace sharepoint;

// Shared by every instance. Each id is usable only for the inputs stored beside it, so an id and
// its inputs must be written together.
QString TSharePointGraphClient::FCachedSiteID;
QString TSharePointGraphClient::FCachedForSiteURL;
QString TSharePointGraphClient::FCachedListID;
QString TSharePointGraphClient::FCachedForSiteID;
QString TSharePointGraphClient::FCachedForLibraryName;

namespace {

QString graphEncoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Separates a request that got no answer from one answered with an HTTP error: status and body
// mean something only when reached is true.
struct GraphAnswer
{
    bool reached = false;
    QString transportError;
    int status = 0;
    QByteArray body;
    QString address;
};

// The path must start with a slash and already be percent-encoded. The token is sent as it stands,
// without a check, so callers test IsTokenValid before they get here.
GraphAnswer graphGet(const QString &path)
{
    GraphAnswer answer;
    answer.address = TSharePointConfig::Graph() + path;
    TzbvHttpSend client;
    client.CAFile = TSharePointConfig::CAFile;
    client.RequestHeaders.Add(QStringLiteral("Authorization: Bearer ") +
                              TSharePointAuthSession::AccessToken());
    try {
        client.HTTPMethod(QStringLiteral("GET"), answer.address);
        // Set only after the call has returned; an exception skips it and leaves the text in
        // transportError.
        answer.reached = true;
        answer.status = client.ResultCode;
        answer.body = client.Document;
    } catch (const Exception &e) {
        answer.transportError = e.Message();
    }
    return answer;
}

// Invalid JSON gives a null document, so it fails the same test as an array does, and the caller's
// object is left unchanged.
bool jsonObject(const QByteArray &body, QJsonObject &object)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return false;
    object = document.object();
    return true;
}

QString withoutTrailingSlashes(QString value)
{
    value = value.trimmed();
    while (value.endsWith(u'/'))
        value.chop(1);
    return value;
}

} // namespace

QString LastPathSegment(const QString &APath)
{
    const QString path = withoutTrailingSlashes(APath);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool SameURLIgnoringTrailingSlash(const QString &A, const QString &B)
{
    return withoutTrailingSlashes(A).compare(withoutTrailingSlashes(B), Qt::CaseInsensitive) == 0;
}

void TSharePointGraphClient::ClearCache()
{
    FCachedSiteID.clear();
    FCachedForSiteURL.clear();
    FCachedListID.clear();
    FCachedForSiteID.clear();
    FCachedForLibraryName.clear();
}

// Graph's search by the last address segment is only a way to get candidates: looking for
// ".../sites/Team" may also bring ".../sites/TeamArchive". The comparison of the full webUrl
// decides which one is meant.
QString TSharePointGraphClient::ResolveSiteID(const QString &APlainSiteURL, QString &AErrorMsg)
{
    AErrorMsg.clear();
    if (!FCachedSiteID.isEmpty() &&
        FCachedForSiteURL.compare(APlainSiteURL, Qt::CaseInsensitive) == 0)
        return FCachedSiteID;
    const GraphAnswer answer = graphGet(QStringLiteral("/v1.0/sites?search=") +
                                        graphEncoded(LastPathSegment(APlainSiteURL)));
    if (!answer.reached) {
        AErrorMsg = SCouldNotReach + answer.transportError;
        return QString();
    }
    if (answer.status != 200) {
        // The address and body are filled in by one arg call, because the address holds percent
        // escapes that a further arg call could take for place markers.
        AErrorMsg = SSiteLookupFailed.arg(answer.status)
                        .arg(answer.address, QString::fromUtf8(answer.body));
        return QString();
    }
    QJsonObject reply;
    if (!jsonObject(answer.body, reply)) {
        AErrorMsg = SSiteUnparsed;
        return QString();
    }
    const QJsonArray sites = reply.value(QStringLiteral("value")).toArray();
    for (const QJsonValue &site : sites) {
        const QJsonObject object = site.toObject();
        if (SameURLIgnoringTrailingSlash(object.value(QStringLiteral("webUrl")).toString(),
                                         APlainSiteURL)) {
            // The cache is written only on a match, so a failed lookup leaves the previous site's
            // id and address in place and still paired.
            FCachedSiteID = object.value(QStringLiteral("id")).toString();
            FCachedForSiteURL = APlainSiteURL;
            return FCachedSiteID;
        }
    }
    AErrorMsg = SNoSite + APlainSiteURL + u'.';
    return QString();
}

// A list id has meaning only within its site, so the cache is keyed on both the site id and the
// library name. Switching either one leads to a new lookup.
QString TSharePointGraphClient::ResolveListID(const QString &ASiteID, const QString &ALibraryName,
                                              QString &AErrorMsg)
{
    AErrorMsg.clear();
    if (!FCachedListID.isEmpty() && FCachedForSiteID.compare(ASiteID, Qt::CaseInsensitive) == 0 &&
        FCachedForLibraryName.compare(ALibraryName, Qt::CaseInsensitive) == 0)
        return FCachedListID;
    const GraphAnswer answer = graphGet(
        QStringLiteral("/v1.0/sites/%1/lists?$select=id,displayName").arg(graphEncoded(ASiteID)));
    if (!answer.reached) {
        AErrorMsg = SCouldNotReach + answer.transportError;
        return QString();
    }
    if (answer.status != 200) {
        AErrorMsg = SLibraryLookupFailed.arg(answer.status)
                        .arg(answer.address, QString::fromUtf8(answer.body));
        return QString();
    }
    QJsonObject reply;
    if (!jsonObject(answer.body, reply)) {
        AErrorMsg = SLibraryUnparsed;
        return QString();
    }
    const QJsonArray lists = reply.value(QStringLiteral("value")).toArray();
    for (const QJsonValue &list : lists) {
        const QJsonObject object = list.toObject();
        // The library is matched by the name users see, ignoring case and outer blanks: "
        // documents" finds "Documents". The first match wins.
        if (object.value(QStringLiteral("displayName"))
                .toString()
                .trimmed()
                .compare(ALibraryName.trimmed(), Qt::CaseInsensitive) == 0) {
            FCachedListID = object.value(QStringLiteral("id")).toString();
            FCachedForSiteID = ASiteID;
            FCachedForLibraryName = ALibraryName;
            return FCachedListID;
        }
    }
    AErrorMsg = SNoLibraryNamed.arg(ALibraryName);
    return QString();
}

// Callers must look at AErrorMsg to recognise a failure, since an empty array is also the normal
// result when no item matches.
TSharePointDocumentArray TSharePointGraphClient::GetDocuments(const QString &AMatchValue,
                                                              QString &AErrorMsg)
{
    AErrorMsg.clear();
    // These checks run before any request, and the first that fails supplies the message. A
    // missing login is thus reported ahead of a missing library or filter field.
    if (TSharePointConfig::SiteURL.isEmpty())
        AErrorMsg = SNotConfigured;
    else if (AMatchValue.isEmpty())
        AErrorMsg = SNoMatchValue;
    else if (!TSharePointAuthSession::IsTokenValid())
        AErrorMsg = SNotLoggedInYet;
    else if (TSharePointConfig::LibraryName.isEmpty())
        AErrorMsg = SNoLibrary;
    else if (TSharePointConfig::FilterFieldName.isEmpty())
        AErrorMsg = SNoFilterField;
    if (!AErrorMsg.isEmpty())
        return {};
    const QString site = ResolveSiteID(TSharePointConfig::SiteURL, AErrorMsg);
    if (site.isEmpty())
        return {};
    const QString list = ResolveListID(site, TSharePointConfig::LibraryName, AErrorMsg);
    if (list.isEmpty())
        return {};
    // Two layers of escaping apply in this order: DocumentFilter doubles quotes for the filter
    // syntax, then graphEncoded makes the whole expression fit for an address.
    const QString filter = DocumentFilter(TSharePointConfig::FilterFieldName, AMatchValue);
    // The three values go into a single arg call on purpose: an encoded comma in a site id is
    // "%2C", and a chained call would read its "%2" as a place marker. The expanded fields are
    // needed for the file name read below.
    const GraphAnswer answer =
        graphGet(QStringLiteral("/v1.0/sites/%1/lists/%2/items?$expand=fields&$filter=%3")
                     .arg(graphEncoded(site), graphEncoded(list), graphEncoded(filter)));
    const QString text = QString::fromUtf8(answer.body);
    // The threshold text is looked for before the general branch, because it also arrives with a
    // status other than 200 and would otherwise never get its own message.
    if (!answer.reached)
        AErrorMsg = SCouldNotReach + answer.transportError;
    else if (answer.status != 200 &&
             text.contains(QLatin1String("list view threshold"), Qt::CaseInsensitive))
        AErrorMsg =
            SThreshold.arg(TSharePointConfig::LibraryName, TSharePointConfig::FilterFieldName,
                           TSharePointConfig::LibraryName);
    else if (answer.status != 200)
        AErrorMsg = SGraphError.arg(answer.status).arg(answer.address, text);
    if (!AErrorMsg.isEmpty())
        return {};
    QJsonObject reply;
    if (!jsonObject(answer.body, reply)) {
        AErrorMsg = SUnparsed;
        return {};
    }
    // Unlike the two lookups, where a missing array just means no match, a reply without one is an
    // error here, so that it is not taken for an empty result.
    const QJsonValue value = reply.value(QStringLiteral("value"));
    if (!value.isArray()) {
        AErrorMsg = SNoList;
        return {};
    }
    TSharePointDocumentArray documents;
    for (const QJsonValue &item : value.toArray()) {
        const QJsonObject object = item.toObject();
        TSharePointDocument document;
        document.ItemID = object.value(QStringLiteral("id")).toString();
        document.FileName = object.value(QStringLiteral("fields"))
                                .toObject()
                                .value(QStringLiteral("FileLeafRef"))
                                .toString();
        // Graph gives the time in UTC and the document carries local time. A missing or unreadable
        // date leaves FileDate at its initial value.
        const QDateTime date = QDateTime::fromString(
            object.value(QStringLiteral("lastModifiedDateTime")).toString(), Qt::ISODateWithMs);
        if (date.isValid())
            document.FileDate = date.toLocalTime();
        document.WebUrl = object.value(QStringLiteral("webUrl")).toString();
        // The extension of the name's last segment.
        const QString leaf =
            document.FileName.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
        // "plan.v2.pdf" gives "PDF". A name without a dot leaves DocumentType as it was
        // initialised.
        const qsizetype dot = leaf.lastIndexOf(u'.');
        if (dot >= 0)
            document.DocumentType = leaf.mid(dot + 1).toUpper();
        documents.append(document);
    }
    return documents;
}

// The item id is looked up within the currently configured site and library, so it must come from
// a listing made with the same settings. The whole content is held in memory before it is written.
bool TSharePointGraphClient::DownloadDocument(const QString &AItemID,
                                              const QString &ATargetFilePath, QString &AErrorMsg)
{
    AErrorMsg.clear();
    if (!TSharePointAuthSession::IsTokenValid()) {
        AErrorMsg = SNotLoggedIn;
        return false;
    }
    const QString site = ResolveSiteID(TSharePointConfig::SiteURL, AErrorMsg);
    if (site.isEmpty())
        return false;
    const QString list = ResolveListID(site, TSharePointConfig::LibraryName, AErrorMsg);
    if (list.isEmpty())
        return false;
    const GraphAnswer answer =
        graphGet(QStringLiteral("/v1.0/sites/%1/lists/%2/items/%3/driveItem/content")
                     .arg(graphEncoded(site), graphEncoded(list), graphEncoded(AItemID)));
    if (!answer.reached) {
        AErrorMsg = SCouldNotDownload + answer.transportError;
        return false;
    }
    if (answer.status != 200) {
        // Only the status and address are reported here; the body is left out, unlike in the
        // lookup messages.
        AErrorMsg = SDownloadError.arg(answer.status).arg(answer.address);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed or
    // short write leaves an existing file untouched. The conditions run in order, and commit is
    // reached only after every byte was accepted.
    QSaveFile file(ATargetFilePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(answer.body) != answer.body.size() ||
        !file.commit()) {
        AErrorMsg = SCouldNotSave + file.errorString();
        return false;
    }
    return true;
}

namespace sharepoint {

// A single quote would end the literal, so it is doubled: field "Client" with "O'Brien" gives
// fields/Client eq 'O''Brien'. The field name is inserted unchanged and must be the column's name
// as Graph knows it.
QString DocumentFilter(const QString &FilterFieldName, const QString &MatchValue)
{
    QString value = MatchValue;
    value.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("fields/%1 eq '%2'").arg(FilterFieldName, value);
}

QString SafeLocalName(const QString &ServerName)
{
    QString name = ServerName;
    name.remove(QStringLiteral(".."));
    name.remove(u'/');
    name.remove(u'\\');
    name.remove(QChar(0));
    name = name.trimmed();
    // Joined to a folder, an empty name or a single dot would mean the folder itself, so either
    // becomes an underscore.
    if (name.isEmpty() || name == QLatin1String("."))
        return QStringLiteral("_");
    return name;
}

// Numbering starts at 2, the existing file counting as the first: with "report.pdf" and "report
// (2).pdf" present the result is "report (3).pdf". Only the last extension is split off, so
// "plan.v2.pdf" becomes "plan.v2 (2).pdf".
QString UniqueTargetPath(const QString &Folder, const QString &FileName)
{
    const QDir folder(Folder);
    QString target = folder.filePath(FileName);
    const QFileInfo info(FileName);
    const QString base = info.completeBaseName();
    // The dot is added only when there is an extension, so "README" becomes "README (2)" without a
    // trailing dot.
    const QString extension = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = folder.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension));
    return target;
}

} // namespace sharepoint
