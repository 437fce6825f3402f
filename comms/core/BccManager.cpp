#include "comms/core/BccManager.h"

#include "platform/core/Exception.h"

const char *const STooManyToAndCc = "Too many To and Cc recipients.  The maximum allowed is %d";
const char *const STooManyToAndCcWithBcc =
    "To many To and Cc recipients.  The maximum allowed is %d due to the inclusion of %d bcc "
    "recipients";

TBccManager::TBccManager(const QString &To, const QString &Cc, const QString &Bcc,
                         int MaxRecipients)
    : FMaxRecipients(MaxRecipients)
{
    Q_UNUSED(To);
    Q_UNUSED(Cc);
    Q_UNUSED(Bcc);
}

QString TBccManager::BccList() const
{
    return QString();
}
bool TBccManager::Eof() const
{
    return true;
}
int TBccManager::NumEmails() const
{
    return 0;
}
void TBccManager::First()
{
    FBccCursor = 0;
}
void TBccManager::Next()
{
    FBccCursor = BatchEnd();
}
int TBccManager::Room() const
{
    return FMaxRecipients - FTo.size() - FCc.size();
}
int TBccManager::BatchEnd() const
{
    return FBccCursor;
}
