#pragma once

// Bulk e-mail to the rows of the member query without its dialog: which addresses go, how they
// are split into blind-copy chunks, what is kept of each send, and the address-validation report
// rows. Every value reaches the database as a parameter.

#include "members/query/core/MemberQueryServices.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace fb {
class Attachment;
}

namespace members {

namespace bulkemail_messages {
inline const QString SSubjectRequired = QStringLiteral("Subject is required");
inline const QString SMessageRequired = QStringLiteral("Message is required");
inline const QString SErrorSettingRecipients = QStringLiteral("Error setting recipients: ");
inline const QString SErrorMailingMessage = QStringLiteral("Error mailing message: ");
inline const QString SSendingComplete = QStringLiteral("Sending complete: ");
inline const QString SSeparateEmailsSent = QStringLiteral(" separate emails were sent.");
inline const QString SNoBadAddresses = QStringLiteral("No unverified or bad addresses to report");
inline const QString SNoMembersSelected = QStringLiteral("No members selected");
inline const QString SCommunicationsServiceMustBeEnabled =
    QStringLiteral("Communications Service must be enabled.");
} // namespace bulkemail_messages

/// The default and the setting (settings path "BulkEmail/ChunkSize") of the most addresses one
/// message carries in blind copy.
inline constexpr int DefaultBulkEmailChunkSize = 50;
int BulkEmailChunkSize();

/// One row of the query result as the e-mail sees it.
struct TBulkEmailRecipient
{
    int MemberTableId = 0;
    QString Address;
    /// The address validation's result ("AOK" when it passed).
    QString TestResult;
};

/// The additional blind-copy address, trimmed, when it has "@" and no blank; empty otherwise.
QString ExtraBccAddress(const QString &text);

/// The trimmed non-empty addresses in row order, then the extra address when there is any.
QStringList CollectRecipientAddresses(const std::vector<TBulkEmailRecipient> &rows,
                                      const QString &extraBcc);

/// Splits `addresses` into chunks of at most `chunkSize` (at least 1) addresses.
QList<QStringList> ChunkAddresses(const QStringList &addresses, int chunkSize);

/// What a bulk send did.
struct TBulkEmailOutcome
{
    int BlastEmailId = 0;
    /// Messages the mail component took.
    int Sent = 0;
    /// Messages it refused, with "Error mailing message: " + the reason each.
    QStringList Errors;
};

/// Sends `mail` once per chunk of `addresses` (each chunk in BCC) through `send`. Before sending,
/// takes the next BLAST_EMAIL_ID and stores, in one transaction, the query text and each chunk
/// under it; a chunk the mail component refuses is marked FAILED and the next one still goes.
/// Raises only when the bookkeeping cannot be written (nothing is sent then).
TBulkEmailOutcome SendBulkEmail(fb::Attachment &attachment, const TMemberMail &mail,
                                const QString &querySql, const QStringList &addresses,
                                int chunkSize,
                                const std::function<void(const TMemberMail &)> &send);

/// "Sending complete: N separate emails were sent."
QString SendingCompleteText(int sent);

/// Clears REPORT_FLAG and flags, in one transaction, every row whose address is not empty and
/// whose test result is not "AOK" in EMAIL_VALIDATION; answers how many were flagged.
int FlagUnverifiedAddresses(fb::Attachment &attachment,
                            const std::vector<TBulkEmailRecipient> &rows);

} // namespace members
