#pragma once

// The transaction repair window: every row tied to one member transaction in cached grids
// (charges paid by it or made by it, their items, the payment, the member, the payment dates,
// the transaction, its audit rows and activity details), edited freely and written all at once
// by "Save All" (dues/engine/TransRepairSave.h) or thrown away by "Revert". A page embeds the
// data-surgery console when the program has one. For administrators only.

#include "dues/engine/TransRepairSave.h"
#include "framework/zbvScaledForm.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class TButton;
class TClientDataSet;
class TDBGrid;
class TDataSource;
class TDatabase;
class TEdit;
class TLabel;
class TPageControl;
class TPanel;
class TRadioGroup;
class TTabSheet;
class TzbvDBNavigator;

namespace dues {
/// Whether the user is an administrator: the main connection's role unless a test has set its
/// own answer.
bool TransRepairAllowed();
/// Replaces the role check (tests); an empty function restores it.
void SetTransRepairAdministratorCheck(std::function<bool()> check);
} // namespace dues

class TCustTransMedicForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustTransMedicForm(QWidget *AOwner = nullptr);
    ~TCustTransMedicForm() override;

    // ---- virtual operations, in slot order
    /// Posts (or cancels) pending edits and applies (or discards) every cached change; the
    /// apply is one transaction with the hidden audit of every changed field.
    virtual void SaveOrCancelAllDatasets(bool Cancel);
    /// True when any dataset holds unsaved changes, after posting pending edits.
    virtual bool ChangesMadeSomewhere();
    virtual void OpenOrCloseAllDatasets(bool Open);
    /// A random key not yet used in CHARGE.CHARGE_TABLE_ID.
    virtual int GetChargeTableID();

    /// Closes the lists, takes the typed number as the transaction and opens them again.
    void GetBtnClick(TObject *Sender);
    void ViewChargesGroupClick(TObject *Sender);
    void SaveAllBtnClick(TObject *Sender);
    void RevertBtnClick(TObject *Sender);
    /// Sets or clears a flag item's bits in the current charge's CONTROL_FLAG (edit mode).
    void ToggleChargeFlag(int Value);
    /// The flag menu of the current charge, items checked when all their bits are set.
    QMenu *ChargeFlagMenu();
    /// The charge list "View Charges" chooses.
    TClientDataSet *CurrentChargeDataSet() const;
    /// Browsing (false) or holding changes (true).
    bool Changed() const { return FChanged; }

    int TransactionTableID = 0;
    int ChargeTableID = 0;
    bool FAuditDetailEnabled = false;

    TPanel *TopPanel;
    TEdit *TransactionTableIDEdit;
    TButton *GetBtn;
    TRadioGroup *ViewChargesGroup;
    TzbvDBNavigator *Navigator;
    TButton *SaveAllBtn;
    TButton *RevertBtn;
    TButton *CloseBtn;
    TPageControl *PageControl;
    TTabSheet *ChargesSheet;
    TTabSheet *PaymentsSheet;
    TTabSheet *MemberSheet;
    TTabSheet *TransactionSheet;
    TTabSheet *DataSurgerySheet;
    TDBGrid *ChargeGrid;
    TDBGrid *ChargeItemGrid;
    TDBGrid *PaymentGrid;
    TDBGrid *PaidThruGrid;
    TDBGrid *MemberGrid;
    TDBGrid *AuditGrid;
    TDBGrid *AuditDetailGrid;
    TDBGrid *TransGrid;
    TDBGrid *ActivityDetailGrid;
    /// The console of the data-surgery page, when the program has one.
    QPointer<TForm> DataSurgeryForm;

    TClientDataSet *ChargePaidBDS;
    TClientDataSet *ChargeMadeBDS;
    TClientDataSet *ChargeItemBDS;
    TClientDataSet *PaymentBDS;
    TClientDataSet *TransBDS;
    TClientDataSet *MemberBDS;
    TClientDataSet *PaidThruBDS;
    TClientDataSet *AuditBDS;
    TClientDataSet *AutoAuditDetailBDS;
    TClientDataSet *ActivityDetailBDS;

protected:
    void FormCreate() override;
    void FormShow() override;
    /// The datasets Save All and Revert go through, in order.
    virtual std::vector<dues::TransRepairDataset> RepairDatasets();
    /// A cached dataset over `sql` on the update connection, writing `table`.
    TClientDataSet *repairDataSet(const char *name, const QString &sql, const QString &table,
                                  bool readOnly = false);
    void setChanged(bool changed);
    int memberTableID() const;
    TDatabase *Connection() const;
    /// Opens a dataset with every parameter bound to `key`.
    void openWith(TClientDataSet *dataset, int key);

private:
    struct Source;
    void buildPages();
    void embedDataSurgery();
    void followNavigator(QWidget *now);
    std::vector<std::unique_ptr<Source>> m_sources;
    bool FChanged = false;
};

/// The edition layer: the working fees of the payment and the member's charge status rows.
class TKrqTransMedicForm : public TCustTransMedicForm
{
    Q_OBJECT

public:
    explicit TKrqTransMedicForm(QWidget *AOwner = nullptr);

    void SaveOrCancelAllDatasets(bool Cancel) override;
    bool ChangesMadeSomewhere() override;
    void OpenOrCloseAllDatasets(bool Open) override;

    TClientDataSet *WorkingFeeBDS;
    TClientDataSet *MemberChargeStatusBDS;
    TDBGrid *WorkingFeeGrid;

protected:
    std::vector<dues::TransRepairDataset> RepairDatasets() override;
};

/// Registers the repair window with the form utility.
void InstallTransMedicForm();
