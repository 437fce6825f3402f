#pragma once

// What the member query, its bulk e-mail and the document e-mail reach in the communications
// subsystem, filled at start-up by the subsystem that sends. Until then sending raises
// "Feature not enabled" and the communications service counts as not running.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace members {

/// One outgoing e-mail as the member features hand it over.
struct TMemberMail
{
    int MailMethod = 2;
    QString From;
    QString ReplyToName, ReplyToEmail;
    QString To, CC, BCC;
    QString Subject, Body;
    bool Html = false;
    QStringList Attachments;
    /// Server settings; empty ones keep the mail component's own.
    QString Host, UserName, Password, HeloName;
    int Port = 0;
    bool UseEncryption = false;
};

/// A bulk text message for the communications service.
struct TBulkTextRequest
{
    QStringList Phones;
    /// The member of each number in Phones, in the same order.
    QList<int> MemberTableIds;
    QString Text;
    QString UserName;
    QString DatabaseAlias;
    QString QuerySql;
};

struct MemberQueryServices
{
    /// Sends one e-mail through the mail component; raises on failure (the silent abort when
    /// the user cancelled).
    std::function<void(const TMemberMail &Mail)> SendMail;
    /// Whether the main window's communications service runs.
    std::function<bool()> CommunicationsServiceRunning;
    /// Hands a bulk text to the running communications service (source "Bulk Text").
    std::function<void(const TBulkTextRequest &Request)> NotifyBulkText;
    /// The string decryption of stored secrets (default: the options' key); raises when the
    /// text cannot be decrypted.
    std::function<QString(const QString &Encrypted)> Decrypt;
};

MemberQueryServices GetMemberQueryServices();
void SetMemberQueryServices(const MemberQueryServices &services);

} // namespace members
