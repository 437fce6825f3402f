#pragma once

// A gateway for the framework's tests: settings of each published kind, a configuration in the
// stored format, and a Send whose outcome the test chooses.

#include "comms/core/CommunicationsGateway.h"

class TFakeSmsGateway : public TCommunicationsGateway
{
    Q_OBJECT
    Q_PROPERTY(QString AuthId MEMBER AuthId)
    Q_PROPERTY(QString Password MEMBER Password)
    Q_PROPERTY(int Port MEMBER Port)
    Q_PROPERTY(bool UseHTML MEMBER UseHTML)
    Q_PROPERTY(QString DefaultFrom MEMBER DefaultFrom)

public:
    enum class Outcome { Queued, ErrorPerRecipient, Raise };

    QString AuthId, Password, DefaultFrom;
    int Port = 0;
    bool UseHTML = false;

    /// What the next Send does, for every instance.
    static Outcome NextOutcome;
    /// The source of the gateway that sent last.
    static QString LastSource;
    static int SendCount;

    void SetFromXML(const TCommunicationsXmlDocument &document) override;
    QString ToXML() const override;
    void Send(TCommunicationsMessage &message) override;
    QString FriendlyName() const override { return QStringLiteral("Fake SMS Relay"); }
    TCommunicationsChannelType ChannelType() const override { return cctSMS; }
    QString GatewayNotes() const override { return QStringLiteral("For tests."); }
};

/// A second channel list entry, to check the registry's lists.
class TFakeMailGateway : public TCommunicationsGateway
{
    Q_OBJECT
public:
    void SetFromXML(const TCommunicationsXmlDocument &) override {}
    QString ToXML() const override;
    void Send(TCommunicationsMessage &) override {}
    QString FriendlyName() const override { return QStringLiteral("Fake Mail"); }
    TCommunicationsChannelType ChannelType() const override { return cctEmail; }
    QString GatewayNotes() const override { return QString(); }
};

namespace fakegateway {
inline const QString SProviderDown = QStringLiteral("Provider refused the request");
/// A stored configuration of the fake SMS gateway.
QString Configuration(const QString &authId = QStringLiteral("acct"));
} // namespace fakegateway
