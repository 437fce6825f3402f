#pragma once

// The division dues amounts dialog and the dues structure dialog that the main window opens
// modally from its dues and tools menus.

#include "dues/setup/DuesSetup.h"
#include "platform/ui/Forms.h"

class QComboBox;
class QPushButton;
class QTableWidget;
class QTabWidget;

/// The basic local dues amount of each division: dated "QD" rows of CALC_FORMULA.
class TKrqManageChargeAmountsDlg : public TForm
{
    Q_OBJECT

public:
    explicit TKrqManageChargeAmountsDlg(QWidget *AOwner = nullptr);

    QString DatabaseName = QStringLiteral("Tallyhall32Q");
    /// Writes the rows changed since they were read; raises "Division is required".
    virtual void SaveChanges();
    void InsertClick();
    void DeleteClick();

    QTabWidget *PageControl = nullptr;
    QTableWidget *AmountsGrid = nullptr;
    QPushButton *InsertButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    void FormCreate() override;
    void FormCloseQuery(bool &CanClose) override;
    /// The division combo of a grid row.
    QComboBox *divisionCombo(int Row) const;

private:
    struct AmountRow
    {
        DivisionDuesAmount row;
        QString oldDivision;
        QDate oldDate;
        bool stored = false;
    };
    void addRow(const AmountRow &Row);
    DivisionDuesAmount rowAt(int Row) const;

    QVector<AmountRow> m_rows;
    QVector<DuesStructureChoice> m_divisions;
};

class TManageChargeAmountsDlg : public TKrqManageChargeAmountsDlg
{
    Q_OBJECT

public:
    explicit TManageChargeAmountsDlg(QWidget *AOwner = nullptr);
};

/// Dues amounts by division, member rate type, employer, working position and dues type.
class TDuesStructureSetup : public TForm
{
    Q_OBJECT

public:
    explicit TDuesStructureSetup(QWidget *AOwner = nullptr);

    QString DatabaseName = QStringLiteral("Tallyhall32Q");
    void InsertClick();
    void DeleteClick();
    /// Writes every row (Close does this before the dialog ends).
    void SaveChanges();
    /// Sets the row's division and reloads the row's filtered look-ups for it.
    void SetRowDivision(int Row, const QString &DivisionCode);
    /// The combo of a grid row and column (1 division ... 5 dues type).
    QComboBox *RowCombo(int Row, int Column) const;

    QTableWidget *DuesStructureGrid = nullptr;
    QPushButton *InsertButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    void FormCreate() override;
    void FormCloseQuery(bool &CanClose) override;

private:
    void addRow(const DuesStructureRow &Row);
    void fillFiltered(int Row);
    DuesStructureRow rowAt(int Row) const;

    QVector<int> m_ids;
    QVector<DuesStructureChoice> m_divisions;
};

/// Registers the two dialogs for the main window's menu commands.
void InstallDuesStructureForms();
