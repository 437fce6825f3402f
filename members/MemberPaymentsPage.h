#pragma once

// The member window's Payment History page and the money side of the Basic page: the history
// with its filters, sort orders, colours, footer and totals, the current charges and permit
// status, the calculated-dues check, and the payment commands.

#include "members/Member.h"

/// The Payment History page and the money side of the Basic page. A page of the member window: it
/// holds the page's controls, datasets and handlers; the window (its parent) builds the controls
/// and keeps the record.
class TMemberPaymentsPage : public QObject
{
    Q_OBJECT

public:
    explicit TMemberPaymentsPage(TMemberForm *Form);

    /// Reloads the current charges, the charge status and the payment history.
    void UpdatePaymentDatasets();
    /// The member has a current charge.
    bool BalanceDueExists();
    /// Recomputes the calculated dues of the member.
    void SetupCalcDuesQuery();
    void bbReceiptClick(TObject *Sender);
    /// Applies the three filter boxes to the history.
    void SetTransFilter();
    /// The history row is an unreconciled payment or refund.
    bool PaymentOKForEditing();
    /// Captions of the dues columns and totals: service fees for applicants, objectors, permits.
    void UpdateTransGridColumnHeaders();
    void TransHistoryGridUpdateFooter();
    /// The footer text under the column of `FieldName` (empty: the first column).
    QString TransFooterText(const QString &FieldName) const;
    /// The colours of a history cell (0-based row of the grid).
    members::TCellColors TransHistoryGridCalcCellColors(int Row, const QString &FieldName) const;
    /// The colour of the balance cell of a current-charge row.
    TColor CurrentChargeBalanceColor(int Row) const;
    void TransHistoryGridTitleButtonClick(const QString &FieldName);
    void MemberTransSDSBeforeOpen();
    void ShowTransDetailsReadOnly();
    void OpenThisTransaction();
    void TransButtonClick(TObject *Sender);
    void OpenTransactionBtnClick(TObject *Sender);
    void bbShowTransDetailsClick(TObject *Sender);
    void TransHistoryGridDblClick(TObject *Sender);
    void PreviewBtnClick(TObject *Sender);
    void bbAddChargeClick(TObject *Sender);
    void bbWaiverClick(TObject *Sender);
    void bbDckoChargeClick(TObject *Sender);
    void bbTaxClick(TObject *Sender);
    void bbEReceiptClick(TObject *Sender);
    void TransMedicBtnClick(TObject *Sender);
    void PayWebDuesBtnClick(TObject *Sender);
    void cbDisplayAllPaymentsClick(TObject *Sender);
    void buildPaymentHistoryControls();
    void wirePaymentHandlers();
    void printRowReceipt(bool Email);

    TzbvDBGrid *CurrentChargeGrid = nullptr;
    TzbvDBGrid *TransHistoryGrid = nullptr;
    TCheckBox *cbDisplayAllPayments = nullptr, *cbCharges = nullptr, *cbPayments = nullptr;
    TBitBtn *bbTrans2 = nullptr, *TransMedicBtn = nullptr;
    TzbvSQLDataSet *MemberTransSDS = nullptr;
    TzbvBatchSQLDataset *UnpaidChargeBDS = nullptr;
    TzbvBatchSQLDataset *DuesChargeStatusBDS = nullptr;
    TzbvSQLDataSet *GetDuesAmountSDs = nullptr;
    /// Set by the tax summary when it left the member's statement for e-mailing.
    bool EmailTaxStatement = false;
    TBitBtn *PrintBtn = nullptr, *bbShowTransDetails = nullptr, *OpenTransactionBtn = nullptr,
            *bbAddCharge = nullptr, *bbReceipt = nullptr, *bbWaiver = nullptr, *bbTax = nullptr,
            *bbEReceipt = nullptr, *bbDckoCharge = nullptr;
    TPanel *TransTotalsPanel = nullptr;
    TTransHistoryFooter *TransHistoryFooter = nullptr;
    TLabel *Label41 = nullptr, *Label44 = nullptr, *LYDuesOwedLabel = nullptr,
           *LastYearDuesPaidNonDCOLabel = nullptr, *LastYearDuesPaidDCO = nullptr;
    TLabel *Label39 = nullptr, *PermitStatusLabel = nullptr, *NotInGoodStandingLabel = nullptr;
    TDBEdit *DuesAmountEdit = nullptr;

private:
    TMemberForm *const m_form;
};
