#pragma once

// Old history deletion without widgets: the activity detail values and audit rows of
// transactions dated on or before a cut-off, and member history rows dated on or before it.
// The cut-off never passes the first open period. Each category is deleted in one transaction
// of its own, so a failure leaves that category as it was.

#include "platform/core/Exception.h"

#include <QDate>
#include <QString>

namespace fb {
class Attachment;
}

namespace processes {

namespace oldhistory_messages {
inline const QString SCaption = QStringLiteral("Delete Old History ");
inline const QString SPeriodLabel = QStringLiteral("Delete Records Prior To: ");
inline const QString SPeriodHint = QStringLiteral("Delete Old Records Prior to this Period");
inline const QString SGroupCaption = QStringLiteral("Record Type(s) to Delete:");
inline const QString SNothingToDelete = QStringLiteral("There are no records to delete.");
/// The question before an irreversible delete, with what it removes.
QString Confirm(const QDate &cutOff, int detailValues, int auditRows, int historyRows);
/// What was removed.
QString Done(int detailValues, int auditRows, int historyRows);
} // namespace oldhistory_messages

/// The last date whose rows are removed: the end of the period chosen, but never after the
/// first open period.
QDate OldHistoryCutOff(const QDate &periodEnd, const QDate &firstOpenPeriod);

/// Row counts per category.
struct OldHistoryCounts
{
    int DetailValues = 0;
    int AuditRows = 0;
    int HistoryRows = 0;
    int Total() const { return DetailValues + AuditRows + HistoryRows; }
};

/// The deletion on one attachment.
class OldHistoryDeletion
{
public:
    explicit OldHistoryDeletion(fb::Attachment &attachment);

    /// The rows a deletion with this cut-off would remove (zero for a category not chosen).
    OldHistoryCounts Count(const QDate &cutOff, bool transactionDetails, bool memberHistory);
    /// Removes the activity detail values and AUTO_AUDIT rows of transactions dated on or
    /// before the cut-off, in one transaction; returns what was removed.
    OldHistoryCounts DeleteTransactionDetails(const QDate &cutOff);
    /// Removes the MEMBER_HISTORY rows dated on or before the cut-off (newer rows of the same
    /// member stay), in one transaction.
    int DeleteMemberHistory(const QDate &cutOff);

private:
    fb::Attachment &m_db;
};

} // namespace processes
