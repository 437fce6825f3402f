#pragma once

#include "comms/core/CommunicationsMessage.h"

#include <memory>

/// Turns something the program has into a ready message for the communications service.
/// An adapter is made for one send; it owns none of the datasets it reads.
class TCommunicationsAdapter
{
public:
    TCommunicationsAdapter(TCommunicationsChannelType channelType, const QString &databaseName);
    virtual ~TCommunicationsAdapter();
    TCommunicationsAdapter(const TCommunicationsAdapter &) = delete;
    TCommunicationsAdapter &operator=(const TCommunicationsAdapter &) = delete;

    const QString &CommunicationSource() const { return FCommunicationSource; }
    void SetCommunicationSource(const QString &v) { FCommunicationSource = v; }
    TCommunicationsChannelType CommunicationChannelType() const
    {
        return FCommunicationChannelType;
    }
    const QString &DatabaseName() const { return FDatabaseName; }

    virtual void SetRecipients(TCommunicationsMessage &message) = 0;
    virtual void SetMessageSubjectAndBody(TCommunicationsMessage &message) = 0;
    /// A new, empty message of the adapter's kind; the base makes a plain message.
    virtual std::unique_ptr<TCommunicationsMessage> GetCommunicationsMessage();
    virtual QString GetCommunicationSource() const;
    /// The complete message: its kind, source, recipients, subject and body. The caller owns it.
    virtual std::unique_ptr<TCommunicationsMessage> GetMessage();

private:
    QString FCommunicationSource;
    TCommunicationsChannelType FCommunicationChannelType;
    QString FDatabaseName;
};
