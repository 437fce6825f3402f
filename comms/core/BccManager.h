#pragma once

#include <QString>
#include <QStringList>

/// Splits a send's Bcc recipients into batches: every message carries all To and Cc recipients
/// and at most as many Bcc entries as still fit under MaxRecipients.
class TBccManager
{
public:
    /// Fills the three lists (";" separates like ","). Raises Exception when To and Cc alone
    /// exceed MaxRecipients, or exactly fill it while there is a Bcc entry.
    TBccManager(const QString &To, const QString &Cc, const QString &Bcc, int MaxRecipients);

    int BccCount() const { return FBcc.size(); }
    int CcCount() const { return FCc.size(); }
    int ToCount() const { return FTo.size(); }
    /// The current batch's entries joined by ","; empty at the end.
    QString BccList() const;
    /// The cursor has reached the end of the Bcc list.
    bool Eof() const;
    /// How many messages the send needs; 0 when there is no Bcc entry.
    int NumEmails() const;
    void First();
    void Next();

private:
    int Room() const;
    int BatchEnd() const;

    QStringList FBcc;
    QStringList FCc;
    QStringList FTo;
    int FMaxRecipients = 0;
    int FBccCursor = 0;
};

/// "Too many To and Cc recipients.  The maximum allowed is %d"
extern const char *const STooManyToAndCc;
/// "To many To and Cc recipients.  The maximum allowed is %d due to the inclusion of %d bcc
/// recipients"
extern const char *const STooManyToAndCcWithBcc;
