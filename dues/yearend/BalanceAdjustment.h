#pragma once

// The year-end and inactive balance adjustment windows: each lists what the database proposes
// and, on "Adjust", writes it in one transaction through its procedure.

#include "dues/yearend/YearEndReports.h"
#include "dues/yearend/core/YearEndRules.h"
#include "platform/ui/Forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

/// One column of a list window: the field, its title and whether it shows money ("$0.00").
struct TYearEndColumn
{
    const char *Field;
    const char *Title;
    bool Money = false;
};

/// The role under which FillYearEndGrid keeps each cell's sort key: the field's value (money as
/// its scaled integer, a name as last name, first name and middle initial).
inline constexpr int YearEndSortRole = Qt::UserRole + 1;

/// Fills the grid with the rows of the statement (values as parameters); answers the row count.
int FillYearEndGrid(QTableWidget *Grid, const QVector<TYearEndColumn> &Columns, const QString &Sql,
                    const Genutil::TSQLParamValues &Params, const QString &DatabaseName);

/// Opens the member window (or brings it forward) and loads the member, unless it shows that
/// member already.
void OpenMemberWindow(int MemberTableID);

/// Double-clicking a row of the grid opens its member (the key FillYearEndGrid keeps).
void OpenMemberOnDoubleClick(QTableWidget *Grid);

/// The member controls both adjustment windows carry hidden, with no action of their own; the
/// check box would only refresh the list.
struct TAdjustmentHiddenControls
{
    QLineEdit *SSNEdit = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *SearchButton = nullptr;
    QPushButton *ClearButton = nullptr;
    QLabel *NoMatchLabel = nullptr;
    QCheckBox *NonZeroCheckBox = nullptr;
};

/// "Year End Balance Adjustment": a year, a division ("ALL" or one) and an employer (none: all).
class TBalanceAdjustmentForm : public TForm
{
    Q_OBJECT

public:
    explicit TBalanceAdjustmentForm(QWidget *AOwner = nullptr);

    QString DatabaseName = Genutil::MainDatabaseName;
    /// The selection the controls show: the division and employer by their codes, none for
    /// "ALL" and for no employer.
    yearend::TBalanceSelection Selection() const;
    /// Reloads the employers of the chosen division (all for "ALL") and clears the choice.
    void DivisionChanged();
    void RefreshClick();
    void AdjustClick();
    /// Previews "Balance Adjustment.rtm" for the year ending in the year edit.
    void ReportClick();
    TYearEndReportOutput ReportOutput;

    QSpinBox *YearSpinEdit = nullptr;
    QComboBox *DivisionLookupCombo = nullptr;
    QComboBox *EmployerLookupCombo = nullptr;
    QTableWidget *BalanceAdjustmentGrid = nullptr;
    QPushButton *AdjustButton = nullptr;
    QPushButton *ReportButton = nullptr;
    QPushButton *RefreshButton = nullptr;
    QPushButton *CloseButton = nullptr;
    TAdjustmentHiddenControls Hidden;

protected:
    void FormCreate() override;
};

/// "Inactive Balance Adjustment": clears the balances of inactive members in a fresh batch.
class TInactiveBalanceAdjustmentForm : public TForm
{
    Q_OBJECT

public:
    explicit TInactiveBalanceAdjustmentForm(QWidget *AOwner = nullptr);

    QString DatabaseName = Genutil::MainDatabaseName;
    void RefreshClick();
    /// Writes the adjustments in a fresh charge batch, then previews the charges written
    /// ("Inactive Balance Adjustments.rtm" for that batch).
    void AdjustClick();
    /// Previews "Inactive Balance Adjustment.rtm", the adjustments proposed now.
    void ReportClick();
    /// The charge batch of the last adjustment (0 before one).
    int LastChargeBatch = 0;
    TYearEndReportOutput ReportOutput;

    /// The year-end window's selection, present but hidden: the inactive list takes none.
    QSpinBox *YearSpinEdit = nullptr;
    QComboBox *DivisionLookupCombo = nullptr;
    QComboBox *EmployerLookupCombo = nullptr;
    QTableWidget *InactiveBalanceAdjustmentGrid = nullptr;
    QPushButton *AdjustButton = nullptr;
    QPushButton *ReportButton = nullptr;
    QPushButton *RefreshButton = nullptr;
    QPushButton *CloseButton = nullptr;
    TAdjustmentHiddenControls Hidden;
};
