/*
 * Counts and deletes rows dated on or before a cut-off day and words the texts shown before and
 * after. Each count shares its date condition with the matching delete, so it tells what that
 * delete would remove as long as the data stays the same. The deletes take the cut-off as given,
 * so it has to be limited with OldHistoryCutOff first.
 */
#include "processes/core/OldHistoryDeletion.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

#include <QLocale>

namespace processes {

namespace oldhistory_messages {
QString Confirm(const QDate &cutOff, int detailValues, int auditRows, int historyRows)
{
    // A default QLocale groups digits, so 1234 reads "1,234" under US English settings.
    const QLocale l;
    return QStringLiteral("Records dated on or before %1 will be deleted permanently:\n\n"
                          "Transaction detail values: %2\nAudit records: %3\n"
                          "Member history records: %4\n\nContinue?")
        .arg(l.toString(cutOff, QLocale::ShortFormat), l.toString(detailValues),
             l.toString(auditRows), l.toString(historyRows));
}

QString Done(int detailValues, int auditRows, int historyRows)
{
    const QLocale l;
    return QStringLiteral("Deleted %1 transaction detail values, %2 audit records and %3 member "
                          "history records.")
        .arg(l.toString(detailValues), l.toString(auditRows), l.toString(historyRows));
}
} // namespace oldhistory_messages

namespace {

// Dates compare by day: a row stamped during the cut-off day is on or before it.
const QString oldTransactions =
    QStringLiteral("EXISTS (SELECT 1 FROM MEMBER_TRANSACTION M WHERE M.TRANSACTION_TABLE_ID = "
                   "X.TRANSACTION_TABLE_ID AND CAST(M.TRANSACTION_DATE AS DATE) <= ?)");
// The shared condition refers to X and holds one placeholder, so each statement built on it must
// alias its table as X and bind the cut-off once. These strings are built in the order written, so
// oldTransactions has to stay above them.
const QString countDetailsSQL =
    QStringLiteral("SELECT COUNT(*) FROM ACTIVITY_DETAIL_VALUE X WHERE ") + oldTransactions;
const QString countAuditSQL =
    QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT X WHERE ") + oldTransactions;
const QString deleteDetailsSQL =
    QStringLiteral("DELETE FROM ACTIVITY_DETAIL_VALUE X WHERE ") + oldTransactions;
const QString deleteAuditSQL = QStringLiteral("DELETE FROM AUTO_AUDIT X WHERE ") + oldTransactions;
const QString historyCondition = QStringLiteral("CAST(HISTORY_DATE AS DATE) <= ?");
const QString countHistorySQL =
    QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY WHERE ") + historyCondition;
const QString deleteOldHistorySQL =
    QStringLiteral("DELETE FROM MEMBER_HISTORY WHERE ") + historyCondition;

} // namespace

// An invalid first open period sets no limit. A period end of 31 March with a first open period of
// 1 February gives 1 February.
QDate OldHistoryCutOff(const QDate &periodEnd, const QDate &firstOpenPeriod)
{
    if (!firstOpenPeriod.isValid())
        return periodEnd;
    return std::min(periodEnd, firstOpenPeriod);
}

OldHistoryDeletion::OldHistoryDeletion(fb::Attachment &attachment) : m_db(attachment) {}

OldHistoryCounts OldHistoryDeletion::Count(const QDate &cutOff, bool transactionDetails,
                                           bool memberHistory)
{
    OldHistoryCounts c;
    fb::TransactionOptions readOnly;
    readOnly.readOnly = true;
    fb::Transaction t(m_db, readOnly);
    if (transactionDetails) {
        c.DetailValues = m_db.queryValue(t, countDetailsSQL, {cutOff}).toInt();
        c.AuditRows = m_db.queryValue(t, countAuditSQL, {cutOff}).toInt();
    }
    if (memberHistory)
        c.HistoryRows = m_db.queryValue(t, countHistorySQL, {cutOff}).toInt();
    return c;
}

OldHistoryCounts OldHistoryDeletion::DeleteTransactionDetails(const QDate &cutOff)
{
    OldHistoryCounts c;
    fb::Transaction t(m_db);
    // Both deletes look up dates in MEMBER_TRANSACTION, whose rows stay, so the second still finds
    // the same transactions.
    c.DetailValues = int(m_db.execute(t, deleteDetailsSQL, {cutOff}));
    c.AuditRows = int(m_db.execute(t, deleteAuditSQL, {cutOff}));
    t.commit();
    return c;
}

int OldHistoryDeletion::DeleteMemberHistory(const QDate &cutOff)
{
    fb::Transaction t(m_db);
    const int removed = int(m_db.execute(t, deleteOldHistorySQL, {cutOff}));
    // The count is returned only once the commit has succeeded.
    t.commit();
    return removed;
}

} // namespace processes
