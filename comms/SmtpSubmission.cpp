#include "comms/SmtpSubmission.h"

#include "platform/core/Exception.h"

const char *const SSmtpLoginFailed = "Email not sent, SMTP.Login() failed";
const char *const SSmtpNoRecipients = "Email not sent, no recipients were accepted";
const char *const SSmtpDataRejected =
    "Error in TzbvMailMsg.MailWithSynapse(): SMTP.MailData() rejected";
const char *const SSmtpAuthFailedStatus = "Email server authentication failed";
const char *const SSmtpSenderRejected =
    "Error in TzbvMailMsg.MailWithSynapse(): SMTP.MailFrom() rejected";

void SendSmtpBatches(TSmtpSubmission &S)
{
    Q_UNUSED(S);
    throw Exception(QString::fromLatin1(SSmtpLoginFailed));
}
