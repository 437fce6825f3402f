#pragma once

// The mail component's plain rules: address sanitising, the duplicate window and what the
// desktop and file methods hand to other programs.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

/// Bad entries are listed as `Bad "%s" address: %s` (type, entry) when reasons are asked for.
inline const QString SBadAddressReason = QStringLiteral("Bad \"%1\" address: %2");
inline const QString SBadAddressEmpty = QStringLiteral("Bad \"%1\" address: the address is empty");

/// The sanitising of an address property: the text is split into addresses (commas and ";"
/// separate, quotes and angle brackets kept, so "A B <a@x.org>" stays one entry); each entry is
/// trimmed and its bare address checked with ValidEMail. Valid entries are kept in order and
/// joined by ","; invalid ones are added to `BadAddresses` (the entry, or the reason text).
/// `Single` keeps only the first valid entry and records an empty-address entry when none is
/// valid. An empty "ReplyTo" is returned empty with no entry.
QString SanitizeAddressText(const QString &Addresses, const QString &AddressType, bool Single,
                            bool IncludeBadAddressReason, QStringList &BadAddresses);

/// Duplicate suppression: a key seen less than `hours` before `now` is a duplicate.
class TDupeTable
{
public:
    /// Purges entries older than the window, then answers whether `key` is in it; a new key
    /// is recorded at `now`.
    bool IsThisADupe(const QString &key, const QDateTime &now, int hours);
    int Count() const { return int(m_entries.size()); }

private:
    QList<QPair<QString, QDateTime>> m_entries;
};

/// "One or more file attachments could not be located: " followed by the missing paths, one a
/// line.
inline const QString SMissingAttachments =
    QStringLiteral("One or more file attachments could not be located: ");
QString MissingAttachmentsText(const QStringList &Missing);

/// The files of `Files` that do not exist (empty entries ignored), in order.
QStringList MissingFiles(const QStringList &Files);

/// Most recipients and attachments handed to the desktop's mail program (its tables' size).
inline constexpr int DesktopMailTableSize = 500;

/// The arguments of the desktop mail program (xdg-email) for a compose window: "--utf8", the
/// subject, the body, each Cc and Bcc address, each attachment path, then the To addresses; at
/// most DesktopMailTableSize recipients in all (To first, then Cc, then Bcc) and attachments.
/// An address beginning with "-" would be read as an option and raises EzbvMailException.
QStringList DesktopMailArguments(const QString &To, const QString &Cc, const QString &Bcc,
                                 const QString &Subject, const QString &Body,
                                 const QStringList &Attachments);

/// The web-mail compose page:
/// https://<host>/mail/u/0/?view=cm&fs=1&to=..&cc=..&bcc=..&su=..&body=..
QUrl WebMailComposeUrl(const QString &Host, const QString &To, const QString &Cc,
                       const QString &Bcc, const QString &Subject, const QString &Body);

/// "Attachments_YYYYMMDD_HHNNSS" for `now`.
QString WebMailAttachmentsFolderName(const QDateTime &now);
/// "ZBV_EML_Drafts/YYYYMMDD_HHNNSS_ZZZ" for `now`.
QString EmlDraftFolderName(const QDateTime &now);

/// The pickup file's text: "to: ", "from: ", "subject: " lines (no line break inside a header),
/// an empty line, then the body with CRLF line ends.
QString PickupFileText(const QString &To, const QString &From, const QString &Subject,
                       const QString &Body);

/// The bare addresses of an address-list text, in order, empty ones left out.
QStringList BareAddresses(const QString &Addresses);
