#pragma once

// "Change Paid From/Paid Thru dates for the selected batch": lists the dues payments of a
// batch and sets one pay period on all of them at once, in one transaction.

#include "platform/core/Decimal.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class TSQLConnection;

namespace batchdates_messages {
inline const QString SCaption =
    QStringLiteral("Change Paid From/Paid Thru dates for the selected batch");
inline const QString SNoDuesRows =
    QStringLiteral("No records with charge code \"A\" found in batch %1");
inline const QString SConfirm = QStringLiteral(
    "Please confirm that you want to change all transactions in batch %1.\n\nThe new Pay Period "
    "start date will be %2 and the new Pay Period end date will be %3");
inline const QString SUpdated = QStringLiteral("%1 Transaction(s) successfully updated.");
inline const QString SStatus =
    QStringLiteral("Note: Only charges with charge code 'A' are displayed and updated");
inline const QString SNoBatchSelected =
    QStringLiteral("No batch selected.  Please select a batch to update");
} // namespace batchdates_messages

namespace batchdates_sql {
inline const QString SBatchDues = QStringLiteral(
    "SELECT C.CHARGE_TABLE_ID, C.CHARGE_BATCH_TABLE_ID, MT.TRANSACTION_NUMBER, "
    "MT.TRANSACTION_DATE, MT.EFFECTIVE_DATE, P.PAY_PERIOD_BEGIN, P.PAY_PERIOD_END, "
    "TRIM(COALESCE(M.FIRST_NAME_MIXED, '') || ' ' || COALESCE(M.LAST_NAME_MIXED, '')) AS "
    "FULL_NAME, M.MEMBER_ID, C.CHARGE_AMOUNT, P.PAYMENT_AMOUNT, P.PAYMENT_TABLE_ID FROM CHARGE C "
    "JOIN MEMBER_TRANSACTION MT ON MT.TRANSACTION_TABLE_ID = C.TRANSACTION_TABLE_ID LEFT JOIN "
    "MEMBER M ON M.MEMBER_TABLE_ID = MT.MEMBER_TABLE_ID LEFT JOIN PAYMENT P ON "
    "P.TRANSACTION_TABLE_ID = MT.TRANSACTION_TABLE_ID WHERE MT.TRANSACTION_BATCH_TABLE_ID = "
    ":batch_id AND C.CHARGE_CODE = 'A' ORDER BY MT.TRANSACTION_NUMBER, C.CHARGE_TABLE_ID");
} // namespace batchdates_sql

namespace dues {

struct BatchDuesRow
{
    int ChargeTableID = 0;
    QString TransactionNumber;
    QDateTime TransactionDate;
    QDate EffectiveDate, PayPeriodBegin, PayPeriodEnd;
    QString FullName, MemberID;
    Currency ChargeAmount, PaymentAmount;
    int PaymentTableID = 0;
};

/// The batch's dues charges with their payment's pay period.
std::vector<BatchDuesRow> LoadBatchDues(TSQLConnection &Connection, int BatchID);

/// The distinct payments of the rows (a payment with two dues lines once, none for a row
/// without a payment).
std::vector<int> BatchDuesPayments(const std::vector<BatchDuesRow> &Rows);

/// Sets PAY_PERIOD_BEGIN and PAY_PERIOD_END (whole days) of the payments in one transaction:
/// all of them or none. Answers the number of payment rows written. The list goes to the
/// engine in parts of at most ChunkSize keys; BeforeStatement runs before each part.
int UpdateBatchPayPeriod(TSQLConnection &Connection, const std::vector<int> &PaymentIDs,
                         const QDate &Begin, const QDate &End, int ChunkSize = 1000,
                         const std::function<void()> &BeforeStatement = {});

} // namespace dues

class TfrmChangeBatchDates : public QDialog
{
public:
    explicit TfrmChangeBatchDates(TSQLConnection &Connection, QWidget *Owner = nullptr);

    /// Loads the batch; raises SNoDuesRows when it has no dues charge.
    void SetBatchID(int BatchID);
    void actUpdateExecute();

    QDateEdit *PaidFromPicker, *PaidThruPicker;
    QCheckBox *PaidFromCheck, *PaidThruCheck;
    QPushButton *btnUpdate, *btnCancel;
    QTableView *Grid;
    QLabel *StatusBar;
    bool FDatesChanged = false;
    int FBatchID = 0;
    std::vector<dues::BatchDuesRow> Rows;

private:
    void datesChanged();
    void reload();

    TSQLConnection &m_connection;
    class BatchDuesModel *m_model;
};

/// Shows the dialog for the batch; the dialog's result (QDialog::Accepted after an update).
int UpdateBatchDates(TSQLConnection &Connection, int BatchID, QWidget *Owner = nullptr);
