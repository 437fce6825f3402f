#pragma once

// The e-mail gateways: one communications message becomes one mail sent through the mail
// component's SMTP method, to all recipients at once or, in BCC mode, hidden from each other.

#include "comms/core/CommunicationsGateway.h"

#include <functional>

class TzbvMailMsg;

namespace smtp_gateway_messages {
/// The fixed servers; TALLYHALL_GMAIL_SMTP_HOST and TALLYHALL_ZBV_EMAIL_SMTP_HOST override.
inline const QString SDefaultGMailHost = QStringLiteral("smtp.gmail.com");
inline const QString SGMailHostVariable = QStringLiteral("TALLYHALL_GMAIL_SMTP_HOST");
inline const QString SDefaultZbvEmailHost = QStringLiteral("email-smtp.us-east-1.amazonaws.com");
inline const QString SZbvEmailHostVariable = QStringLiteral("TALLYHALL_ZBV_EMAIL_SMTP_HOST");
inline const QString SRefused = QStringLiteral("The mail server refused this address.");
inline const QString SNoAddress = QStringLiteral("No e-mail address.");
} // namespace smtp_gateway_messages

class TSMTPGateway : public TCommunicationsGateway
{
    Q_OBJECT
    Q_PROPERTY(QString UserId MEMBER FUserId)
    Q_PROPERTY(QString Password MEMBER FPassword)
    Q_PROPERTY(QString DefaultFrom MEMBER FDefaultFrom)
    Q_PROPERTY(bool UseHTML MEMBER FUseHTML)
    Q_PROPERTY(bool ReadReceipt MEMBER FReadReceipt)
    Q_PROPERTY(bool DeliveryReceipt MEMBER FDeliveryReceipt)
    Q_PROPERTY(bool BCCMode MEMBER FBCCMode)

public:
    /// Hands the filled mail component over; MailIt by default. Tests look at the component.
    std::function<void(TzbvMailMsg &)> Deliver;

    TSMTPGateway();

    /// The password to log in with.
    virtual QString GetPassword() const { return FPassword; }
    virtual QString GetZbvData() const { return QString(); }

    /// Reports the recipients of each batch the server accepts to OnRecipientsDone at once, the
    /// others (refused, without address) when the send ends. A batch that fails raises its
    /// error; the recipients not reported by then are marked "Error" with it.
    void Send(TCommunicationsMessage &message) override;
    QString FriendlyName() const override { return QStringLiteral("SMTP Server"); }
    TCommunicationsChannelType ChannelType() const override { return cctEmail; }

    QString FUserId, FPassword, FHost;
    int FPort = 0;
    bool FEncryption = false;
    QString FDefaultFrom;
    bool FUseHTML = false, FReadReceipt = false, FDeliveryReceipt = false, FBCCMode = false;
    QString FReplyToName, FReplyToEMail;

protected:
    /// The settings the Gmail and maker's service configurations keep; host, port and encryption
    /// are fixed.
    void readSmtpSettings(const TCommunicationsXmlDocument &document, const QString &host);
};

/// An organisation's own mail server: host, port and encryption as configured.
class TExchangeGateway : public TSMTPGateway
{
    Q_OBJECT
    Q_PROPERTY(QString Host MEMBER FHost)
    Q_PROPERTY(int Port MEMBER FPort)
    Q_PROPERTY(bool Encryption MEMBER FEncryption)

public:
    void SetFromXML(const TCommunicationsXmlDocument &document) override;
    QString ToXML() const override;
    QString FriendlyName() const override { return QStringLiteral("Exchange Server"); }
    QString GatewayNotes() const override
    {
        return QStringLiteral("This gateway uses Microsoft Exchange as an E-Mail handler. ");
    }
};

class TGMailGateway : public TSMTPGateway
{
    Q_OBJECT

public:
    void SetFromXML(const TCommunicationsXmlDocument &document) override;
    QString ToXML() const override;
    QString FriendlyName() const override { return QStringLiteral("GMail"); }
    QString GatewayNotes() const override
    {
        return QStringLiteral("This gateway uses GMail as an SMTP handler. It will automatically "
                              "use TLS encryption on port 587.");
    }
};

/// The maker's e-mail service; the password is held encrypted and decrypted to log in.
class TAwsSmtpGateway : public TSMTPGateway
{
    Q_OBJECT
    Q_PROPERTY(QString ReplyToName MEMBER FReplyToName)
    Q_PROPERTY(QString ReplyToEMail MEMBER FReplyToEMail)

public:
    QString GetPassword() const override;
    void SetFromXML(const TCommunicationsXmlDocument &document) override;
    QString ToXML() const override;
    QString FriendlyName() const override { return QStringLiteral("Zbv Email"); }
    QString GatewayNotes() const override
    {
        return QStringLiteral("This gateway uses the Tallyhall e-mail service, which always "
                              "encrypts the connection.");
    }
};
