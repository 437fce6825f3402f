#pragma once

#include "comms/core/CommunicationsClasses.h"

#include <QString>
#include <memory>

/// One addressee of a communications message and the gateway's result for him.
class TCommunicationsRecipient
{
public:
    /// `key` names the record the recipient came from (a member_table_id as digits, an
    /// employer_code, or empty for a test recipient).
    TCommunicationsRecipient(const QString &key, TRecipientType recipientType);
    static std::unique_ptr<TCommunicationsRecipient>
    createWithEmail(const QString &key, const QString &email, TRecipientType recipientType);
    static std::unique_ptr<TCommunicationsRecipient>
    createWithPhoneNumber(const QString &key, const QString &phone, TRecipientType recipientType);
    static std::unique_ptr<TCommunicationsRecipient>
    createWithEntityId(const QString &key, const QString &entityId, TRecipientType recipientType);

    const QString &Id() const { return FId; }
    const QString &Identifier() const { return FIdentifier; }
    void SetIdentifier(const QString &v) { FIdentifier = v; }
    const QString &EmailAddress() const { return FEmail; }
    const QString &SMSPhoneNumber() const { return FSMSPhone; }
    TRecipientType RecipientType() const { return FRecipientType; }
    const QString &ReturnedKey() const { return FReturnedKey; }
    const QString &Status() const { return FStatus; }
    const QString &StatusMessage() const { return FStatusMessage; }
    const QString &EntityId() const { return FEntityId; }

    /// Keeps the address only when it holds "@"; otherwise the address becomes empty.
    void SetEmail(const QString &email);
    /// Removes "-", " ", "(" and ")"; keeps the result only when it is exactly 10 characters.
    void SetPhoneNumber(const QString &phone);
    void SetEntityId(const QString &entityId);
    /// The three setters below drop every double quote (providers' JSON values keep theirs).
    void SetReturnedKey(const QString &key);
    void SetStatus(const QString &status);
    void SetStatusMessage(const QString &message);

private:
    QString FId;
    QString FIdentifier;
    QString FEmail;
    QString FSMSPhone;
    TRecipientType FRecipientType;
    QString FReturnedKey;
    QString FStatus;
    QString FStatusMessage;
    QString FEntityId;
};
