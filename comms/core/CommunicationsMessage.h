#pragma once

#include "comms/core/CommunicationsClasses.h"
#include "comms/core/CommunicationsRecipient.h"

#include <QString>
#include <memory>
#include <vector>

/// One text to many recipients, as an adapter builds it and a gateway sends it. The message
/// owns its recipients. A text message carries its text in the subject.
class TCommunicationsMessage
{
public:
    TCommunicationsMessage();
    virtual ~TCommunicationsMessage();
    TCommunicationsMessage(const TCommunicationsMessage &) = delete;
    TCommunicationsMessage &operator=(const TCommunicationsMessage &) = delete;

    bool IsSilent() const { return FIsSilent; }
    void SetIsSilent(bool v) { FIsSilent = v; }

    /// Appends a recipient; the message owns it.
    void AddRecipient(std::unique_ptr<TCommunicationsRecipient> recipient);
    void ClearRecipients();
    TCommunicationsRecipient *GetRecipient(int index) const
    {
        return FRecipients.at(size_t(index)).get();
    }
    TCommunicationsRecipient *Recipient(int index) const { return GetRecipient(index); }
    int GetRecipientCount() const { return int(FRecipients.size()); }
    int RecipientCount() const { return GetRecipientCount(); }

    const QString &Source() const { return FSource; }
    void SetSource(const QString &v) { FSource = v; }
    TCommunicationsChannelType CommunicationChannelType() const
    {
        return FCommunicationChannelType;
    }
    const QString &CommunicationSource() const { return FCommunicationSource; }
    void SetCommunicationSource(const QString &v) { FCommunicationSource = v; }
    const QString &DebugMessage() const { return FDebugMessage; }
    void SetDebugMessage(const QString &v) { FDebugMessage = v; }
    int Batch() const { return FBatch; }
    void SetBatch(int v) { FBatch = v; }
    const QString &CommunicationsTemplate() const { return FCommunicationsTemplate; }
    const QString &QueryFile() const { return FQueryFile; }
    const QString &QuerySQL() const { return FQuerySQL; }
    const QString &User() const { return FUser; }
    QString MessageBody() const { return GetMessageBody(); }
    const QString &MessageSubject() const { return FSubject; }
    QString CommunicationResult() const { return GetResult(); }
    QString RecipientCommaText() const { return GetCommaText(); }
    QString RecipientKeyFieldCommaText() const { return GetKeyFieldCommaText(); }

    virtual void SetMessageBody(const QString &body);
    virtual QString GetMessageBody() const;
    virtual void SetMessageSubject(const QString &subject);
    /// The local time "mm/dd/yyyy hh:mm:ss", the kind's debug phrase and GetCommaText.
    virtual QString GetDebugMessage() const;
    /// Always empty.
    virtual QString GetResult() const;
    /// The recipients' addresses of the kind joined by ","; empty for the base kind.
    virtual QString GetCommaText() const;
    /// The recipients' keys joined by ",".
    virtual QString GetKeyFieldCommaText() const;
    virtual void SetCommunicationsTemplate(const QString &v);
    virtual void SetQueryFile(const QString &v);
    virtual void SetQuerySQL(const QString &v);
    virtual void SetUser(const QString &v);

protected:
    explicit TCommunicationsMessage(TCommunicationsChannelType type, const QString &debugPhrase);

private:
    bool FIsSilent = false;
    std::vector<std::unique_ptr<TCommunicationsRecipient>> FRecipients;
    QString FSource;
    TCommunicationsChannelType FCommunicationChannelType = cctEmail;
    QString FCommunicationSource;
    QString FDebugMessage;
    QString FBody;
    QString FSubject;
    int FBatch = 0;
    QString FCommunicationsTemplate;
    QString FQueryFile;
    QString FQuerySQL;
    QString FUser;
};

/// A text message: the text travels in the subject.
class TSMSCommunicationsMessage : public TCommunicationsMessage
{
public:
    TSMSCommunicationsMessage();
    /// The recipients' SMS numbers.
    QString GetCommaText() const override;
};

/// A push notification; it lists no addresses.
class TPushCommunicationsMessage : public TCommunicationsMessage
{
public:
    TPushCommunicationsMessage();
};
