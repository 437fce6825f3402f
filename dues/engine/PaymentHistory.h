#pragma once

// The read-only payment history of one member: every payment and charge as the history
// procedure returns them, coloured by state, filtered by division and kind, with the member's
// balances in the footer.

#include "dues/engine/TransLookupRules.h"
#include "platform/ui/Forms.h"

#include <QPointer>
#include <QString>

class TBitBtn;
class TCheckBox;
class TDataSource;
class TLabel;
class TPanel;
class THistoryGridFooter;
class TzbvBatchSQLDataset;
class TzbvDBGrid;
class TzbvSQLDataSet;

class TPaymentHistoryDlg : public TForm
{
    Q_OBJECT

public:
    explicit TPaymentHistoryDlg(QWidget *AOwner = nullptr);

    QString TargetDivisionCode;

    TzbvSQLDataSet *MemberTransSDS;
    TDataSource *MemberTransDS;
    TzbvBatchSQLDataset *DuesChargeStatusBDS;
    TDataSource *DuesChargeStatusDS;
    TPanel *TopPanel;
    TLabel *LYDuesBalanceLabel;
    TLabel *LYDuesBalanceText;
    TLabel *YTDDuesOwedLabel;
    TLabel *YTDDuesOwedText;
    TLabel *ShowLabel;
    TCheckBox *cbOtherDivisions;
    TCheckBox *cbCharges;
    TCheckBox *cbPayments;
    TzbvDBGrid *MemberTransGrid;
    THistoryGridFooter *MemberTransFooter;
    TPanel *BottomPanel;
    TBitBtn *bbShowDetails;
    TBitBtn *bbClose;

    /// Opens the charge status and the history of the member and applies the filter.
    void OpenFor(int mtid);
    /// The filter of the three "Show:" boxes.
    void ApplyFilter();
    /// Fills the footer from the charge status; errors are logged and leave it as it was.
    void UpdateFooter();
    /// The colours of the cell of `FieldName` in grid row `Row` (0-based).
    dues::THistoryCellColors CellColors(int Row, const QString &FieldName) const;
    /// The details of the current row (nothing for a row without a member key).
    void bbShowDetailsClick(TObject *Sender);

protected:
    void FormCreate() override;
};

extern QPointer<TPaymentHistoryDlg> PaymentHistoryDlg;

/// Shows the member's payments and charges modally, the rows of DivisionCode first.
void ShowPaymentHistory(int mtid, const QString &DivisionCode);
