#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

/// One outgoing Internet message as the mail component fills it: addresses, subject, body,
/// attachments and extra headers. MimeBytes writes it.
struct TMailMessage
{
    QString From;
    /// Display name written with the From address.
    QString FromName;
    QString Sender;
    QString ReplyTo;
    QString ReplyToName;
    /// The address that receives read receipts (Disposition-Notification-To).
    QString ReceiptRecipient;
    /// Address lists as texts ("A B <a@x.org>, c@y.org").
    QString To, Cc, Bcc;
    QString Subject;
    QDateTime Date;
    /// The body's MIME type ("text/plain", "text/html", "text/rtf"); written with the utf-8
    /// charset.
    QString ContentType = QStringLiteral("text/plain");
    QString Body;
    /// Full paths of files attached under their own names; read when the message is written.
    QStringList AttachmentFiles;
    /// In-memory attachments under their names, after the file attachments.
    QList<QPair<QString, QByteArray>> StreamAttachments;
    /// Further headers in order ("X-Union-Code", "X-Mailer", "X-Unsent" ...).
    QList<QPair<QString, QString>> ExtraHeaders;

    void Clear() { *this = TMailMessage(); }
    /// Whether the message carries any attachment (it is then multipart/mixed).
    bool HasAttachments() const
    {
        return !AttachmentFiles.isEmpty() || !StreamAttachments.isEmpty();
    }
};

namespace mail_message_messages {
/// %1 the loader's reason.
inline const QString SMimeNotLoaded = QStringLiteral("The e-mail library could not be loaded: %1");
} // namespace mail_message_messages

/// Makes sure the MIME library is loaded and set up; safe to call from any thread, any number of
/// times. Raises Exception(SMimeNotLoaded) when it cannot be loaded.
void InitMimeLibrary();

/// The message as MIME text with CRLF line ends: RFC 2047 encoded headers, RFC 2231 file names,
/// base64 attachments, no line break inside a header value (CR and LF become blanks). A message
/// without attachments is one text part; otherwise multipart/mixed with the body as its first
/// part. The Bcc header is written only when `includeBcc` (a draft), never for submission.
/// Raises Exception when an attachment file cannot be read or the MIME library loaded.
QByteArray MimeBytes(const TMailMessage &message, bool includeBcc);

/// The text with every CR and LF replaced by a blank, as every header value is written.
inline QString HeaderSafe(const QString &value)
{
    QString text = value;
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}
