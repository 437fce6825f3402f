#pragma once

// The e-mail routine of the communications subsystem as the lower subsystems reach it: a report
// or receipt made as a file is handed over with its message, and the communications subsystem
// installs the sender at start-up.

#include <QString>
#include <QStringList>
#include <functional>

/// One e-mail with attachments, as the e-mail report routine takes it.
struct TReportMail
{
    QString Recipients;
    QString Sender;
    QString Subject;
    QString Body;
    QString CC;
    QString BCC;
    QStringList Attachments;
    bool AllowUserEdit = true;
    bool HTMLFormat = false;
    QString ReplyToName;
    QString ReplyToEmail;
    bool BCCMode = false;
    /// The sending method; -1 the stored default.
    int EmailMethod = -1;
};

/// Sends one e-mail; failures are raised with "Error: Email failed due to: " in front.
using TReportMailer = std::function<void(const TReportMail &Mail)>;
/// Installs the sender (empty: none).
void SetReportMailer(TReportMailer Mailer);
/// Hands the mail to the installed sender; without one raises "Feature not enabled".
void MailReport(const TReportMail &Mail);
