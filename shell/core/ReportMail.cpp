/*
 * Keeps the one process-wide sender in a function-local static, created on first use, so
 * installing it never meets an unconstructed object.
 */
#include "shell/core/ReportMail.h"

#include "platform/core/Exception.h"
#include "shell/core/MainWindowRules.h"

namespace {

TReportMailer &mailer()
{
    static TReportMailer installed;
    return installed;
}

} // namespace

void SetReportMailer(TReportMailer Mailer)
{
    mailer() = std::move(Mailer);
}

void MailReport(const TReportMail &Mail)
{
    if (!mailer())
        throw Exception(custmain::SFeatureNotEnabled);
    mailer()(Mail);
}
