#pragma once

// The transaction search: members' transactions with their batch and payment. A caller that
// restricts the search to one batch passes the term "TRANSACTION_BATCH_TABLE_ID=..." in the
// dialog's extra terms; "Search All" lifts that restriction for the searches made while checked.

#include "framework/zbvDBLookupDlg.h"

class TCheckBox;
class TDBEdit;
class TLabel;

/// The SELECT of the transaction search without its batch-owner condition.
QString TransSearchBaseSQL();

class TCustomzbvTransSearchForm : public TzbvSearchForm
{
    Q_OBJECT

public:
    explicit TCustomzbvTransSearchForm(QWidget *AOwner = nullptr);

    TLabel *IDLabel;
    TDBEdit *IDEdit;
    TDBEdit *LastNameEdit;
    TDBEdit *FirstNameEdit;
    TDBEdit *MIEdit;
    TDBEdit *TransactionNumberEdit;
    TDBEdit *ReceiptNumberEdit;
    TCheckBox *SearchAllCBX;

    bool IsCanada = false;
    /// The caller's batch restriction, remembered at show.
    QString FOldBatchNumberString;

    /// Lifts or puts back the batch restriction, shows or hides the batch column, then searches.
    void SearchBtnClick(TObject *Sender);

protected:
    QString GetEncryptedSSNValue(const QString &Value) override;
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    void hideEvent(QHideEvent *event) override;

private:
    void readGovIdSettings();
    void setBatchColumnVisible(bool Visible);
    void restoreBatchRestriction();
};
