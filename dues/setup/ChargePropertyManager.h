#pragma once

// "Charge Property Manager": every charge type and its items, with flag editors for the two flag
// words and a repair of the letter case of stored calc names.

#include "dues/setup/ChargeCalcCatalogue.h"

#include <QDialog>

class QPushButton;
class QStandardItemModel;
class QTableView;

class TCustChargePropertyManagerDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TCustChargePropertyManagerDlg(QWidget *parent = nullptr);

    /// Reads the calc names of the stored calc form and both grids.
    void Open();
    /// The calc names the item combos offer, sorted.
    QStringList CalcNames() const { return m_calcNames; }
    /// Edits a flag word of the current charge through the flag manager (the paid-through word
    /// offers all but split flags, the split word only split flags). `ask` runs the flag manager;
    /// true stores the value.
    void EditFlags(bool split, const std::function<bool(int &, const QString &)> &ask);
    /// Runs the calc-name repair.
    void RepairCalcNames();
    void SelectCharge(int row);

    QTableView *ChargeGrid = nullptr;
    QTableView *ChargeItemGrid = nullptr;
    QPushButton *PaidThruFlagsButton = nullptr;
    QPushButton *SplitFlagsButton = nullptr;
    QPushButton *CalcNamesButton = nullptr;
    QStandardItemModel *ChargeTypePropertySDS = nullptr;
    QStandardItemModel *ChargeTypeItemSDS = nullptr;

private:
    void loadCharges();
    void loadItems();
    void guarded(const std::function<void()> &action);

    QStringList m_calcNames;
};

class TChargePropertyManagerDlg : public TCustChargePropertyManagerDlg
{
    Q_OBJECT
public:
    using TCustChargePropertyManagerDlg::TCustChargePropertyManagerDlg;
};
