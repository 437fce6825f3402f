/*
 * Splits a Bcc list into batches so that To, Cc and one batch together stay within the recipient
 * limit. Callers loop with First, Eof, BccList and Next over a shared cursor.
 */
#include "comms/core/BccManager.h"

#include "comms/core/MailAddress.h"
#include "platform/core/Exception.h"

#include <algorithm>

const char *const STooManyToAndCc = "Too many To and Cc recipients.  The maximum allowed is %d";
const char *const STooManyToAndCcWithBcc =
    "To many To and Cc recipients.  The maximum allowed is %d due to the inclusion of %d bcc "
    "recipients";

TBccManager::TBccManager(const QString &To, const QString &Cc, const QString &Bcc,
                         int MaxRecipients)
    : FBcc(comms::SplitAddressList(Bcc)), FCc(comms::SplitAddressList(Cc)),
      FTo(comms::SplitAddressList(To)), FMaxRecipients(MaxRecipients)
{
    const int toAndCc = FTo.size() + FCc.size();
    if (toAndCc > FMaxRecipients)
        throw Exception(QString::asprintf(STooManyToAndCc, FMaxRecipients));
    // To and Cc may fill the limit only when there is no Bcc; otherwise no batch could hold an
    // address and Next would not advance.
    if (toAndCc == FMaxRecipients && !FBcc.isEmpty())
        throw Exception(
            QString::asprintf(STooManyToAndCcWithBcc, FMaxRecipients - 1, int(FBcc.size())));
}

QString TBccManager::BccList() const
{
    return FBcc.mid(FBccCursor, BatchEnd() - FBccCursor).join(u',');
}

bool TBccManager::Eof() const
{
    return FBccCursor >= FBcc.size();
}

int TBccManager::NumEmails() const
{
    const int room = Room();
    if (room <= 0)
        return 1;
    // Rounds up: limit 10, 8 To and Cc, 5 Bcc leaves room 2, so (5 + 1) / 2 = 3.
    return (int(FBcc.size()) + room - 1) / room;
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
    return FMaxRecipients - int(FTo.size()) - int(FCc.size());
}

int TBccManager::BatchEnd() const
{
    return std::min(FBccCursor + std::max(Room(), 0), int(FBcc.size()));
}
