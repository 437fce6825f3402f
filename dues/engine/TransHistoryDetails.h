#pragma once

// The read-only details of one payment: its transaction fields from the caller's row, its
// PAYMENT_OTHER row and the charges it paid with their total.

#include "platform/ui/Forms.h"

#include <QPointer>

class TBitBtn;
class TDataSet;
class TDataSource;
class TEdit;
class TLabel;
class TPanel;
class TQuery;
class THistoryGridFooter;
class TzbvDBGrid;

namespace members {
struct TTransDetailsRequest;
}

class TTransHistoryDetailsForm : public TForm
{
    Q_OBJECT

public:
    explicit TTransHistoryDetailsForm(QWidget *AOwner = nullptr);

    /// The caller's dataset, standing on the row shown.
    TDataSet *TransactionSource = nullptr;
    TQuery *PaymentOtherQry;
    TQuery *TransDetailsSDS;
    TDataSource *TransDetailsDS;
    TzbvDBGrid *ChargeDetailGrid;
    THistoryGridFooter *ChargeDetailFooter;
    TLabel *VoidLabel;
    TBitBtn *bbReceipt;
    TBitBtn *bbClose;

    /// The edit that shows a field of the source row or of PAYMENT_OTHER, by field name.
    TEdit *FieldEdit(const QString &FieldName) const;
    /// Reads the payment's charges and PAYMENT_OTHER row and shows them with the source row.
    void OpenFor(int PaymentTableID, bool Voided);
    /// The window that asked for the dialog (a member window or the payment history).
    QPointer<QObject> Requester;
    void bbReceiptClick(TObject *Sender);

protected:
    void FormCreate() override;

private:
    void addEdit(QWidget *parent, const char *field, const QString &caption, int column, int row);
    void showSourceRow();
    QList<QPair<QString, TEdit *>> m_sourceEdits;
    QList<QPair<QString, TEdit *>> m_otherEdits;
};

extern QPointer<TTransHistoryDetailsForm> TransHistoryDetailsForm;

/// Shows the details of the request's row modally; a request without a row shows nothing.
void ShowTransDetailsReadOnly(const members::TTransDetailsRequest &Request);
