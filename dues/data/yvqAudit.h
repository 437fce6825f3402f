#pragma once

// The audit writer the program creates: hidden transactions take negative keys from
// TRANSACTION_TABLE_ID_GEN (stepped by -1), batches the data module's batch keys.

#include "dues/data/custYvqAudit.h"

#include <QPointer>

class TLiteQuery;

namespace audit_sql {
inline const QString STransID =
    QStringLiteral("select gen_id(TRANSACTION_TABLE_ID_GEN, -1) TRANSACTION_TABLE_ID from "
                   "RDB$DATABASE");
} // namespace audit_sql

class TTallyhallAuditForm : public TCustTallyhallAuditForm
{
    Q_OBJECT

public:
    explicit TTallyhallAuditForm(QWidget *AOwner = nullptr);
    ~TTallyhallAuditForm() override;

    /// Steps TRANSACTION_TABLE_ID_GEN by -1.
    TLiteQuery *TransIDQuery;

    /// The generator stepped by -1: hidden keys are negative and never meet the positive ones.
    int GetUniqueTransactionTableID() override;
    /// GENERATE_TRANS_BATCH_TABLE_ID of the central data module (a random unused key without
    /// it).
    int GetTransactionBatchTableID() override;

protected:
    void FormDestroy() override;
};

/// The program's audit writer, made with the central data module and owned by it; empty
/// before that and after it is gone.
extern QPointer<TTallyhallAuditForm> TallyhallAuditForm;
