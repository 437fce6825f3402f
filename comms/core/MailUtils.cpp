/*
 * Cleans and splits address texts, remembers recent keys to suppress duplicates, and builds the
 * arguments, URL, folder names and file text handed to other programs. Wherever an address text is
 * split, HeaderSafe runs first, so a line break inside it becomes a blank. Only TDupeTable keeps
 * state between calls; the free functions work from their arguments, apart from looking at the
 * file system.
 */
#include "comms/core/MailUtils.h"

#include "comms/core/MailAddress.h"
#include "comms/core/MailMessage.h"
#include "comms/core/MailTypes.h"
#include "controls/core/zbvRegExUtils.h"

#include <QFileInfo>
#include <QUrlQuery>

QString SanitizeAddressText(const QString &Addresses, const QString &AddressType, bool Single,
                            bool IncludeBadAddressReason, QStringList &BadAddresses)
{
    // Only a wholly empty ReplyTo leaves here. Other types go on, and with Single set an empty
    // text is then reported as a bad address.
    if (Addresses.isEmpty() &&
        AddressType.compare(QLatin1String("ReplyTo"), Qt::CaseInsensitive) == 0)
        return QString();
    QStringList valid;
    for (const QString &entry : comms::SplitAddressList(HeaderSafe(Addresses))) {
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (ValidEMail(comms::GetEmailAddr(trimmed)))
            valid << trimmed;
        else
            BadAddresses << (IncludeBadAddressReason ? SBadAddressReason.arg(AddressType, entry)
                                                     : entry);
    }
    if (!Single)
        return valid.join(u',');
    // Reached for a blank text and also when every entry was refused. One bad entry with Single
    // set therefore adds two items to BadAddresses: the entry and this one.
    if (valid.isEmpty()) {
        BadAddresses << (IncludeBadAddressReason ? SBadAddressEmpty.arg(AddressType) : QString());
        return QString();
    }
    return valid.first();
}

bool TDupeTable::IsThisADupe(const QString &key, const QDateTime &now, int hours)
{
    // With hours = 2 and now = 12:00 the limit is 10:00: an entry of 09:59 is purged, one of
    // exactly 10:00 still counts. The qint64 keeps the multiplication from overflowing an int.
    const QDateTime limit = now.addSecs(-qint64(hours) * 3600);
    m_entries.removeIf([&limit](const QPair<QString, QDateTime> &e) {
        return !e.second.isValid() || e.second < limit;
    });
    for (const auto &entry : std::as_const(m_entries)) {
        // A hit leaves the stored time alone, so repeats do not stretch the window; it runs from
        // the use that was recorded.
        if (entry.first == key)
            return true;
    }
    m_entries.append({key, now});
    return false;
}

QString MissingAttachmentsText(const QStringList &Missing)
{
    return SMissingAttachments + Missing.join(u'\r');
}

QStringList MissingFiles(const QStringList &Files)
{
    QStringList missing;
    for (const QString &file : Files) {
        // isFile is false for a directory too, so a folder path is listed as missing.
        if (!file.isEmpty() && !QFileInfo(file).isFile())
            missing << file;
    }
    return missing;
}

QStringList BareAddresses(const QString &Addresses)
{
    QStringList result;
    for (const QString &entry : comms::SplitAddressList(HeaderSafe(Addresses))) {
        const QString bare = comms::GetEmailAddr(entry.trimmed()).trimmed();
        if (!bare.isEmpty())
            result << bare;
    }
    return result;
}

QStringList DesktopMailArguments(const QString &To, const QString &Cc, const QString &Bcc,
                                 const QString &Subject, const QString &Body,
                                 const QStringList &Attachments)
{
    int room = DesktopMailTableSize;
    const auto take = [&room](const QString &text) {
        QStringList list = BareAddresses(text);
        if (list.size() > room)
            list = list.mid(0, room);
        room -= int(list.size());
        for (const QString &address : std::as_const(list)) {
            // Checked after the cut, so an address already dropped for lack of room cannot raise.
            if (address.startsWith(u'-'))
                throw EzbvMailException(QStringLiteral("Invalid e-mail address: ") + address);
        }
        return list;
    };
    // The order of these calls sets the priority, as all three draw on the same room: 450 To and
    // 80 Cc addresses leave 50 places for Cc and none for Bcc.
    const QStringList to = take(To), cc = take(Cc), bcc = take(Bcc);

    QStringList args{QStringLiteral("--utf8")};
    if (!Subject.isEmpty())
        args << QStringLiteral("--subject") << HeaderSafe(Subject);
    // The body keeps its line breaks; only the subject is flattened.
    if (!Body.isEmpty())
        args << QStringLiteral("--body") << Body;
    for (const QString &a : cc)
        args << QStringLiteral("--cc") << a;
    for (const QString &a : bcc)
        args << QStringLiteral("--bcc") << a;
    int files = 0;
    for (const QString &file : Attachments) {
        // The counter moves only for a path that is not empty, so empty entries use up no place.
        if (file.isEmpty() || files++ >= DesktopMailTableSize)
            continue;
        // Made absolute because a relative path would depend on the working directory of the
        // program that opens it.
        args << QStringLiteral("--attach") << QFileInfo(file).absoluteFilePath();
    }
    args << to;
    return args;
}

QUrl WebMailComposeUrl(const QString &Host, const QString &To, const QString &Cc,
                       const QString &Bcc, const QString &Subject, const QString &Body)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(Host);
    url.setPath(QStringLiteral("/mail/u/0/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("view"), QStringLiteral("cm"));
    query.addQueryItem(QStringLiteral("fs"), QStringLiteral("1"));
    // Values are encoded before they are added, since QUrlQuery leaves a plain "+" as it is and
    // web servers commonly read that as a blank. "A+B" goes out as "A%2BB".
    const auto add = [&query](const char *name, const QString &value) {
        query.addQueryItem(QString::fromLatin1(name),
                           QString::fromUtf8(QUrl::toPercentEncoding(value)));
    };
    add("to", To);
    add("cc", Cc);
    add("bcc", Bcc);
    add("su", Subject);
    add("body", Body);
    url.setQuery(query);
    return url;
}

QString WebMailAttachmentsFolderName(const QDateTime &now)
{
    return QStringLiteral("Attachments_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString EmlDraftFolderName(const QDateTime &now)
{
    // The milliseconds give drafts made within the same second separate folders.
    return QStringLiteral("ZBV_EML_Drafts/") + now.toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
}

QString PickupFileText(const QString &To, const QString &From, const QString &Subject,
                       const QString &Body)
{
    QString body = Body;
    // All line ends are reduced to LF first; replacing LF directly would turn an existing CR LF
    // into CR CR LF.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(u'\r', u'\n');
    body.replace(u'\n', QLatin1String("\r\n"));
    return QStringLiteral("to: ") + HeaderSafe(To) + QStringLiteral("\r\nfrom: ") +
           HeaderSafe(From) + QStringLiteral("\r\nsubject: ") + HeaderSafe(Subject) +
           QStringLiteral("\r\n\r\n") + body;
}
