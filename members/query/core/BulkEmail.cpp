/*
 * Turns the rows of a member query into blind-copy mailings and keeps a database record of them.
 * Addresses are collected, cut into chunks and handed one message at a time to a callback, so the
 * mail transport stays outside. SendBulkEmail commits its record before the first message leaves,
 * then uses the row id kept for each chunk to mark a refused one. FlagUnverifiedAddresses works
 * apart from the sending and renews the report flags from the same kind of rows.
 */
#include "members/query/core/BulkEmail.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QSettings>

namespace members {

namespace {

const QString SNextBlastId = QStringLiteral("SELECT GEN_ID(BLAST_EMAIL_ID, 1) FROM RDB$DATABASE");
const QString SStoreQuery = QStringLiteral(
    "INSERT INTO BLAST_EMAIL_RECIPIENTS (BLAST_EMAIL_ID, RECIPIENT_LIST) VALUES (?, ?)");
// RETURNING hands back the key of the stored chunk, which SMarkFailed needs if that chunk is
// refused.
const QString SStoreChunk =
    QStringLiteral("INSERT INTO BLAST_EMAIL_RECIPIENTS (BLAST_EMAIL_ID, TEMP_RECIP_LIST) VALUES "
                   "(?, ?) RETURNING BLAST_EMAIL_RECIPIENTS_ID");
const QString SMarkFailed = QStringLiteral(
    "UPDATE BLAST_EMAIL_RECIPIENTS SET FAILED = 'T' WHERE BLAST_EMAIL_RECIPIENTS_ID = ?");
const QString SClearReportFlags = QStringLiteral("UPDATE EMAIL_VALIDATION SET REPORT_FLAG = 'F'");
const QString SFlagAddress = QStringLiteral(
    "UPDATE OR INSERT INTO EMAIL_VALIDATION (MEMBER_TABLE_ID, EMAIL_ADDRESS, REPORT_FLAG) "
    "VALUES(?, ?, 'T')  MATCHING (MEMBER_TABLE_ID, EMAIL_ADDRESS)");

} // namespace

int BulkEmailChunkSize()
{
    QSettings settings;
    const int value =
        settings.value(QStringLiteral("BulkEmail/ChunkSize"), DefaultBulkEmailChunkSize).toInt();
    // Text that is no number reads as 0, so it falls back to the default just as zero and negative
    // settings do.
    return value > 0 ? value : DefaultBulkEmailChunkSize;
}

QString ExtraBccAddress(const QString &text)
{
    const QString address = text.trimmed();
    // Outer blanks are already gone, so only an inner one rejects the text: " a@b " passes as
    // "a@b", "a b@c" gives an empty result.
    if (!address.contains(QLatin1Char('@')) || address.contains(QLatin1Char(' ')))
        return QString();
    return address;
}

QStringList CollectRecipientAddresses(const std::vector<TBulkEmailRecipient> &rows,
                                      const QString &extraBcc)
{
    QStringList addresses;
    for (const TBulkEmailRecipient &row : rows) {
        const QString address = row.Address.trimmed();
        if (!address.isEmpty())
            addresses << address;
    }
    const QString extra = ExtraBccAddress(extraBcc);
    // The extra address only accompanies real recipients; without this test a query with no usable
    // address would still send one message.
    if (!addresses.isEmpty() && !extra.isEmpty())
        addresses << extra;
    return addresses;
}

QList<QStringList> ChunkAddresses(const QStringList &addresses, int chunkSize)
{
    // A step of 0 would keep the loop from advancing. With 120 addresses and a size of 50 the
    // chunks hold 50, 50 and 20.
    const int size = qMax(1, chunkSize);
    QList<QStringList> chunks;
    for (int i = 0; i < addresses.size(); i += size)
        chunks << addresses.mid(i, size);
    return chunks;
}

TBulkEmailOutcome SendBulkEmail(fb::Attachment &attachment, const TMemberMail &mail,
                                const QString &querySql, const QStringList &addresses,
                                int chunkSize, const std::function<void(const TMemberMail &)> &send)
{
    TBulkEmailOutcome outcome;
    const QList<QStringList> chunks = ChunkAddresses(addresses, chunkSize);
    std::vector<int> rowIds;
    {
        // The record of the send is complete before the first message leaves.
        fb::Transaction transaction(attachment);
        // A Firebird generator is not rolled back, so a failed attempt can leave a gap in the ids.
        outcome.BlastEmailId = int(attachment.queryValue(transaction, SNextBlastId).toInt64());
        fb::Statement storeQuery(attachment, transaction, SStoreQuery);
        storeQuery.setValues({outcome.BlastEmailId, querySql});
        storeQuery.execute();
        fb::Statement storeChunk(attachment, transaction, SStoreChunk);
        for (const QStringList &chunk : chunks) {
            storeChunk.setValues({outcome.BlastEmailId, chunk.join(QLatin1Char(','))});
            storeChunk.execute();
            // Pushed once per chunk in the same order, so rowIds[i] belongs to chunks.at(i) in the
            // sending loop.
            rowIds.push_back(storeChunk.outputRow().asInt(0));
        }
        transaction.commit();
    }
    for (int i = 0; i < chunks.size(); ++i) {
        TMemberMail message = mail;
        message.BCC = chunks.at(i).join(QLatin1Char(','));
        try {
            send(message);
            ++outcome.Sent;
        } catch (const EAbort &) {
            // An abort ends the whole run: this chunk is not marked FAILED and the later ones are
            // not tried.
            throw;
        } catch (const std::exception &error) {
            outcome.Errors << bulkemail_messages::SErrorMailingMessage +
                                  QString::fromUtf8(error.what());
            // The record was committed before sending, so each mark takes its own transaction and
            // is kept even if a later chunk aborts.
            fb::Transaction transaction(attachment);
            fb::Statement mark(attachment, transaction, SMarkFailed);
            mark.setValues({rowIds[size_t(i)]});
            mark.execute();
            transaction.commit();
        }
    }
    return outcome;
}

QString SendingCompleteText(int sent)
{
    return bulkemail_messages::SSendingComplete + QString::number(sent) +
           bulkemail_messages::SSeparateEmailsSent;
}

int FlagUnverifiedAddresses(fb::Attachment &attachment,
                            const std::vector<TBulkEmailRecipient> &rows)
{
    fb::Transaction transaction(attachment);
    // Clears the whole table, not just these members; sharing the transaction with the new flags
    // keeps others from seeing the cleared state alone.
    attachment.execute(transaction, SClearReportFlags);
    fb::Statement flag(attachment, transaction, SFlagAddress);
    int flagged = 0;
    for (const TBulkEmailRecipient &row : rows) {
        if (row.TestResult == QStringLiteral("AOK") || row.Address.trimmed().isEmpty())
            continue;
        flag.setValues({row.MemberTableId, row.Address});
        flag.execute();
        ++flagged;
    }
    transaction.commit();
    return flagged;
}

} // namespace members
