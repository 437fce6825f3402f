#pragma once

#include "comms/core/CommunicationsMessage.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>

class QIODevice;

/// An e-mail to many recipients, with the mail fields an e-mail gateway reads.
class TEmailCommunicationsMessage : public TCommunicationsMessage
{
public:
    TEmailCommunicationsMessage();
    ~TEmailCommunicationsMessage() override;

    /// The recipients' e-mail addresses.
    QString GetCommaText() const override;
    /// The whole content of MessageBodyStream when one is set, otherwise the body text.
    QString GetMessageBody() const override;

    QStringList &MailScratch() { return FMailScratch; }
    const QString &BCC() const { return FBCC; }
    void SetBCC(const QString &v) { FBCC = v; }
    const QString &CC() const { return FCC; }
    void SetCC(const QString &v) { FCC = v; }
    const QString &EmailTo() const { return FEmailTo; }
    void SetEmailTo(const QString &v) { FEmailTo = v; }
    const QString &RecipientName() const { return FRecipientName; }
    void SetRecipientName(const QString &v) { FRecipientName = v; }
    const QString &Subject() const { return MessageSubject(); }
    const QStringList &AttachmentFileList() const { return FAttachmentFileList; }
    void SetAttachmentFileList(const QStringList &v) { FAttachmentFileList = v; }
    /// The body stream is not owned; it must outlive the message's use.
    QIODevice *MessageBodyStream() const { return FMessageBodyStream; }
    void SetMessageBodyStream(QIODevice *v) { FMessageBodyStream = v; }
    TEmailContentType ContentType() const { return FContentType; }
    void SetContentType(TEmailContentType v) { FContentType = v; }
    const QString &From() const { return FFrom; }
    void SetFrom(const QString &v) { FFrom = v; }

    /// Copies the stream's content, from its start to its end, under `fileName`; nothing for
    /// no stream. The stream's position is left where it was.
    void AddStreamAttachment(const QString &fileName, QIODevice *stream);
    const QList<QPair<QString, QByteArray>> &AttachmentStreamList() const
    {
        return FAttachmentMemoryStreamList;
    }
    void ClearAttachmentStreamList() { FAttachmentMemoryStreamList.clear(); }
    /// Empties EmailTo, BCC, CC, From, subject, body and recipient name and the file list.
    void ClearEmailData();

private:
    QStringList FMailScratch;
    QString FBCC;
    QString FCC;
    QString FEmailTo;
    QString FRecipientName;
    QStringList FAttachmentFileList;
    QIODevice *FMessageBodyStream = nullptr;
    TEmailContentType FContentType = ctText;
    QList<QPair<QString, QByteArray>> FAttachmentMemoryStreamList;
    QString FFrom;
};
