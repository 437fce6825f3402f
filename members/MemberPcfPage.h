#pragma once

// The member window's contribution-fund page: the member's receipts and gifts with their
// totals and balance, and the commands that edit them.

#include "members/Member.h"

/// The contribution-fund page. A page of the member window: it holds the page's controls, datasets
/// and handlers; the window (its parent) builds the controls and keeps the record.
class TMemberPcfPage : public QObject
{
    Q_OBJECT

public:
    explicit TMemberPcfPage(TMemberForm *Form);

    /// Refreshes the contribution-fund datasets.
    void UpdatePcfDatasets();
    void EditReceiptsClick(TObject *Sender);
    void EditGiftsClick(TObject *Sender);
    /// Writes the totals of the summary under the grid's columns.
    void PcfGridUpdateFooter();
    void buildPcfPage();
    void pcfSummaryOpened();

    TzbvDBGrid *PcfGrid = nullptr;
    TBitBtn *PcfEditGiftButton = nullptr, *PcfEditReceiptButton = nullptr;
    TzbvSQLDataSet *PcfSDS = nullptr, *PcfSummarySDS = nullptr;
    TPanel *PcfFooterPanel = nullptr;
    TLabel *PcfTotalsFooter = nullptr, *PcfAmountFooter = nullptr, *PcfGiftFooter = nullptr;
    TLabel *PcfBalanceLabel = nullptr, *PcfBalanceText = nullptr;

private:
    TMemberForm *const m_form;
};
