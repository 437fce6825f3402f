/*
 * Supplies the e-mail side of a message: recipient addresses, body and attachments. A body stream,
 * when set, takes precedence over the body text kept by the base class. Stream attachments are
 * copied into memory, so their streams are not needed once AddStreamAttachment returns.
 */
#include "comms/core/EmailCommunicationsMessage.h"

#include <QIODevice>

namespace {

QByteArray wholeContent(QIODevice *stream)
{
    // readAll begins at the current position, so the stream is rewound first; putting the position
    // back lets GetMessageBody be called repeatedly without disturbing another reader.
    const qint64 position = stream->pos();
    stream->seek(0);
    QByteArray content = stream->readAll();
    stream->seek(position);
    return content;
}

} // namespace

TEmailCommunicationsMessage::TEmailCommunicationsMessage()
    : TCommunicationsMessage(cctEmail, QStringLiteral(" Email message sent to: "))
{
}

TEmailCommunicationsMessage::~TEmailCommunicationsMessage() = default;

QString TEmailCommunicationsMessage::GetCommaText() const
{
    QStringList addresses;
    for (int i = 0; i < GetRecipientCount(); ++i)
        addresses << GetRecipient(i)->EmailAddress();
    return addresses.join(QLatin1Char(','));
}

QString TEmailCommunicationsMessage::GetMessageBody() const
{
    if (FMessageBodyStream)
        return QString::fromUtf8(wholeContent(FMessageBodyStream));
    return TCommunicationsMessage::GetMessageBody();
}

void TEmailCommunicationsMessage::AddStreamAttachment(const QString &fileName, QIODevice *stream)
{
    if (!stream)
        return;
    FAttachmentMemoryStreamList.append({fileName, wholeContent(stream)});
}

void TEmailCommunicationsMessage::ClearEmailData()
{
    FEmailTo.clear();
    FBCC.clear();
    FCC.clear();
    FFrom.clear();
    SetMessageSubject(QString());
    SetMessageBody(QString());
    FRecipientName.clear();
    FAttachmentFileList.clear();
}
