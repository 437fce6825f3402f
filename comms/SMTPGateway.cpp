/*
 * Turns a communications message into a mail component, hands it to Deliver and keeps track of
 * which recipients were reached. The gateway's fields come from a configuration document through
 * SetFromXML and go back through ToXML, with subclasses differing in where host, port and
 * encryption come from and in how the password is kept. During delivery a callback reports
 * accepted recipients batch by batch; afterwards the remaining ones are given an error where one
 * is known. OnRecipientsDone receives positions in the message's recipient list, not addresses.
 */
#include "comms/SMTPGateway.h"

#include "comms/core/ChannelConfiguration.h"
#include "comms/core/EmailCommunicationsMessage.h"
#include "comms/core/RestHttpClient.h"
#include "comms/zbvSendMail.h"
#include "controls/core/zbvCryptoUtil.h"

#include <QFile>
#include <QFileInfo>

TSMTPGateway::TSMTPGateway() : Deliver([](TzbvMailMsg &mail) { mail.MailIt(); }) {}

void TSMTPGateway::Send(TCommunicationsMessage &message)
{
    TzbvMailMsg mail;
    mail.SetMailHost(FHost);
    mail.SetUserName(FUserId);
    // Goes through the virtual getter, not FPassword, because a subclass may hold the password
    // encrypted.
    mail.SetPassword(GetPassword());
    mail.SetPort(FPort);
    mail.SetUseThread(true);
    mail.SetUseEncryption(FEncryption);
    mail.SetMailMethod(2);

    mail.SetMessageBody(message.GetMessageBody());
    mail.SetSubject(message.MessageSubject());
    mail.SetFrom(FDefaultFrom);
    mail.SetEmailTo(message.GetCommaText());
    mail.SetReplyToEmail(FReplyToEMail);
    mail.SetReplyToName(FReplyToName);
    mail.SetContentType(FUseHTML ? ctHTML : ctText);

    // Null for other kinds of message, which then go out without attachments or BCC.
    const auto *email = dynamic_cast<const TEmailCommunicationsMessage *>(&message);
    if (email) {
        for (const QString &path : email->AttachmentFileList()) {
            if (path.isEmpty())
                continue;
            // Plain-text mails pass on the path alone. HTML mails take the content here, so a file
            // that cannot be opened stops the send before Deliver is called and before any
            // recipient's status is touched.
            if (!FUseHTML) {
                mail.AttachmentFileList().append(path);
                continue;
            }
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw Exception(
                    QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
            mail.AddStreamAttachment(QFileInfo(path).fileName(), file.readAll());
        }
    }

    // With three recipients, all three move to BCC and the sender stands in To. A single recipient
    // has nobody to be hidden from and stays in To.
    if (FBCCMode && message.GetRecipientCount() > 1) {
        mail.SetBCC(mail.EmailTo());
        mail.SetEmailTo(FDefaultFrom.isEmpty() ? mail.From() : FDefaultFrom);
    } else {
        mail.SetBCC(email ? email->BCC() : QString());
    }
    mail.SetReadRecipient(FReadReceipt ? FDefaultFrom : QString());
    mail.SetDeliveryReceipt(FDeliveryReceipt);

    // Each batch the server accepted is reported at once, so it is recorded even when a later
    // batch fails.
    const int count = message.GetRecipientCount();
    // One flag per recipient position, set when its batch is accepted, so nobody is reported twice
    // or marked as failed after success.
    QList<bool> reported(count, false);
    mail.OnBatchSent = [&](const QStringList &accepted) {
        QList<int> part;
        for (int i = 0; i < count; ++i) {
            const QString &address = message.GetRecipient(i)->EmailAddress();
            // Matching is by address without regard to case, so two recipients sharing an address
            // are both reported with the first batch that contains it.
            if (!reported[i] && !address.isEmpty() &&
                accepted.contains(address, Qt::CaseInsensitive)) {
                reported[i] = true;
                part << i;
            }
        }
        if (!part.isEmpty() && OnRecipientsDone)
            OnRecipientsDone(message, part);
    };
    // The server went on with the accepted addresses; the others did not get the mail.
    const auto markFailures = [&](const QString &cause) {
        for (int i = 0; i < count; ++i) {
            TCommunicationsRecipient *r = message.GetRecipient(i);
            // The checks run from the most specific reason to the least: no address, refused by
            // the server, then the general cause. With an empty cause, recipients who fit neither
            // of the first two keep their status.
            if (reported[i])
                continue;
            if (r->EmailAddress().isEmpty()) {
                r->SetStatus(comms_status::SError);
                r->SetStatusMessage(smtp_gateway_messages::SNoAddress);
            } else if (mail.BadAddresses().contains(r->EmailAddress(), Qt::CaseInsensitive)) {
                r->SetStatus(comms_status::SError);
                r->SetStatusMessage(smtp_gateway_messages::SRefused);
            } else if (!cause.isEmpty()) {
                r->SetStatus(comms_status::SError);
                r->SetStatusMessage(cause);
            }
        }
    };
    try {
        Deliver(mail);
    } catch (const Exception &e) {
        // No batch after the last accepted one reached anybody.
        markFailures(e.Message());
        // The caller still sees the error. Unreported recipients have been marked but are not
        // passed to OnRecipientsDone on this path.
        throw;
    }
    // If recipients 0 and 2 of three were accepted and 1 was refused, the callback has had [0, 2];
    // now 1 is marked and reported as [1].
    markFailures(QString());
    QList<int> rest;
    for (int i = 0; i < count; ++i)
        if (!reported[i])
            rest << i;
    if (!rest.isEmpty() && OnRecipientsDone)
        OnRecipientsDone(message, rest);
}

void TSMTPGateway::readSmtpSettings(const TCommunicationsXmlDocument &document, const QString &host)
{
    const TSmtpChannelSettings settings = TSmtpChannelSettings::FromXML(document);
    FUserId = settings.UserId;
    FPassword = settings.Password;
    FDefaultFrom = settings.DefaultFrom;
    FUseHTML = settings.UseHTML;
    FReadReceipt = settings.ReadReceipt;
    FDeliveryReceipt = settings.DeliveryReceipt;
    FBCCMode = settings.BCCMode;
    FReplyToEMail = settings.ReplyToEMail;
    FReplyToName = settings.ReplyToName;
    FHost = host;
    // Set here and not read from the document, so reloading a configuration restores them.
    FPort = 587;
    FEncryption = true;
}

void TExchangeGateway::SetFromXML(const TCommunicationsXmlDocument &document)
{
    const TExchangeChannelSettings settings = TExchangeChannelSettings::FromXML(document);
    // Only these five fields change; sender, HTML and receipt options keep their values.
    FUserId = settings.UserId;
    FPassword = settings.Password;
    FHost = settings.Host;
    FPort = settings.Port;
    FEncryption = settings.Encryption;
}

QString TExchangeGateway::ToXML() const
{
    // Values are matched by position, so their order must follow the fields of the settings
    // struct. The same holds for the other ToXML methods.
    return TExchangeChannelSettings{FUserId, FPassword, FHost, FPort, FEncryption}.ToXML();
}

void TGMailGateway::SetFromXML(const TCommunicationsXmlDocument &document)
{
    readSmtpSettings(document, ServiceBaseAddress(smtp_gateway_messages::SGMailHostVariable,
                                                  smtp_gateway_messages::SDefaultGMailHost));
}

QString TGMailGateway::ToXML() const
{
    return TSmtpChannelSettings{FUserId,          FPassword, FDefaultFrom, FUseHTML, FReadReceipt,
                                FDeliveryReceipt, FBCCMode,  QString(),    QString()}
        .GMailXML();
}

QString TAwsSmtpGateway::GetPassword() const
{
    // Decrypted only when asked for; FPassword stays encrypted, and ToXML writes it back in that
    // form.
    return Decrypt(FPassword);
}

void TAwsSmtpGateway::SetFromXML(const TCommunicationsXmlDocument &document)
{
    readSmtpSettings(document, ServiceBaseAddress(smtp_gateway_messages::SZbvEmailHostVariable,
                                                  smtp_gateway_messages::SDefaultZbvEmailHost));
}

QString TAwsSmtpGateway::ToXML() const
{
    return TSmtpChannelSettings{FUserId,  FPassword,     FDefaultFrom,
                                FUseHTML, FReadReceipt,  FDeliveryReceipt,
                                FBCCMode, FReplyToEMail, FReplyToName}
        .ZbvEmailXML();
}
