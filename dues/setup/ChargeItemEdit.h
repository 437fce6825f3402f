#pragma once

// "Edit Charge Type" and "Edit Charge Item": the editors the charge tree opens for a charge and
// for one of its items. The item editor edits the item's rate calc in two levels (the calc the
// item names, and the sub-calc of the current row of a range or case list) and its date calc.

#include "dues/setup/ChargeSetupRules.h"
#include "dues/setup/zbvCalcDataset.h"
#include "platform/ui/Forms.h"

#include <QHash>
#include <QPointer>
#include <functional>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableView;
class TCalcChooserDlg;

/// Runs a chooser modally; true on OK. Tests replace it to answer without a window.
using TChargeChooserRun = std::function<bool(TCalcChooserDlg &Chooser)>;

class TCustomChargeTypeEditForm : public TForm
{
    Q_OBJECT
public:
    explicit TCustomChargeTypeEditForm(QWidget *AOwner = nullptr);

    QString DatabaseName = framework::MainDatabaseName;

    /// Loads the stored charge type.
    void EditCharge(const QString &chargeCode);
    /// Starts a new charge type: active, date variable type "N".
    void NewCharge();
    /// Writes the charge type from the edits (one transaction).
    void Post();

signals:
    void Posted();

public:
    /// The current value of a column (the edits included).
    QVariant Value(const QString &column) const;
    void SetValue(const QString &column, const QVariant &value);

    QLineEdit *ChargeCodeEdit = nullptr;
    QLineEdit *DescriptionEdit = nullptr;
    QComboBox *RestrictionPeriodCombo = nullptr;
    QComboBox *DateVariableTypeCombo = nullptr;
    QPushButton *PostButton = nullptr;

private:
    void showRecord();
    void readEdits();

    ChargeSetupRecord m_record;
    bool m_new = false;
    QHash<QString, QWidget *> m_editors;
};

class TChargeTypeEditForm : public TCustomChargeTypeEditForm
{
    Q_OBJECT
public:
    explicit TChargeTypeEditForm(QWidget *AOwner = nullptr) : TCustomChargeTypeEditForm(AOwner) {}
};

class TCustomChargeItemEditForm : public TForm
{
    Q_OBJECT
public:
    explicit TCustomChargeItemEditForm(QWidget *AOwner = nullptr);

    QString DatabaseName = framework::MainDatabaseName;
    /// The calc form the item's calcs live on.
    void SetCalcForm(TzbvCalcOwner *calcForm);
    TzbvCalcOwner *CalcForm() const { return m_calcForm; }
    TChargeChooserRun RunChooser;

    /// Loads the stored item and sets up the first level.
    void EditItem(const QString &chargeCode, int itemNumber);
    /// Starts a new item numbered `itemNumber` with a new constant calc.
    void NewItem(const QString &chargeCode, int itemNumber);
    /// Writes the item (one transaction); a pending edit of the second calc is written into it.
    void Post();

signals:
    void Posted();

public:
    /// The item row: the CHARGE_TYPE_ITEM columns and the calc's extra columns.
    TzbvCalcDataset *Level1CalcDataset = nullptr;
    TzbvCalcListDataset *Level1RangeCalcDataset = nullptr;
    TzbvCalcListDataset *Level1CaseCalcDataset = nullptr;
    TzbvOneCalcDataset *Level2CalcDataset = nullptr;
    TzbvCalcListDataset *Level2RangeCalcDataset = nullptr;
    TzbvCalcListDataset *Level2CaseCalcDataset = nullptr;
    /// Makes new calcs on the calc form.
    TzbvCalcDataset *CalcDS = nullptr;

    /// The first-level calc (the one CALC_NAME names), or none.
    TzbvCustomCalc *Level1Calc() const;
    TzbvCustomCalc *Level2Calc() const { return Level2CalcDataset->CalcObject(); }
    /// The first-level list of a range or case calc (none otherwise).
    TzbvCalcListDataset *Level1List() const;
    /// Makes a row of the first-level list current (the second level follows it).
    void SelectLevel1ListRow(int row);
    int Level1ListRow() const;

    void SetupLevel1();
    void SetupLevel2();
    /// "Change" of the initial group: a chooser without "No Calculation".
    void ChangeLevel1Calc();
    /// "Change" of the second group: a chooser with all three actions.
    void ChangeLevel2Calc();
    /// "Add Second Calculation": a new case calc for the current list row.
    void AddSecondCalculation();
    /// "Choose" on the "Advanced" page: the date-variable calc.
    void ChooseDateCalc();
    /// The field names a "Lookup Field:" combo offers for the datasource at `sourceIndex`
    /// (0 "MemberDS", 1 "Member_WorkDS", 2 "Member_HistoryDS").
    QStringList LookupFieldNames(int sourceIndex) const;

    QTabWidget *Pages = nullptr;
    QLabel *Level1TypeLabel = nullptr;
    QLabel *Level2TypeLabel = nullptr;
    QGroupBox *Level1Group = nullptr;
    QGroupBox *Level2Group = nullptr;
    QStackedWidget *Level1CalcPages = nullptr;
    QStackedWidget *Level2CalcPages = nullptr;
    QWidget *Level1LookupPanel = nullptr;
    QWidget *Level2LookupPanel = nullptr;
    QPushButton *AddSecondButton = nullptr;
    QPushButton *PostButton = nullptr;
    QTableView *Level1RangeGrid = nullptr;
    QTableView *Level1CaseGrid = nullptr;
    QTableView *Level2RangeGrid = nullptr;
    QTableView *Level2CaseGrid = nullptr;

    /// Pages of the calculation stacks.
    enum CalcPage { ConstantCalcPage, RangeCalcPage, CaseCalcPage, MethodCalcPage };

protected:
    /// Writes pending edits of the item when the window closes.
    void FormClose(TCloseAction &Action) override;

private:
    ChargeSetupRecord currentRecord() const;

    struct DetailEditors
    {
        QLineEdit *Description = nullptr;
        QLineEdit *Amount = nullptr;
        QComboBox *RoundOff = nullptr;
        QSpinBox *Places = nullptr;
        QCheckBox *UseMin = nullptr;
        QCheckBox *UseMax = nullptr;
        QLineEdit *Min = nullptr;
        QLineEdit *Max = nullptr;
        QComboBox *DataType = nullptr;
        QComboBox *LookupTable = nullptr;
        QComboBox *LookupField = nullptr;
    };
    QGroupBox *makeGroup(const QString &title, int level, DetailEditors &editors);
    void showDetails(int level);
    void detailEdited(int level, const QString &field, const QVariant &value);
    void loadRow(const ChargeSetupRecord &record);
    void newCalcRow(TzbvCalcListDataset *list, TzbvCustomCalc *sub);
    bool choose(TCalcChooserDlg &chooser);

    QPointer<TzbvCalcOwner> m_calcForm;
    DetailEditors m_level1;
    DetailEditors m_level2;
    QLineEdit *m_chargeCode = nullptr;
    QLineEdit *m_itemNumber = nullptr;
    QLineEdit *m_description = nullptr;
    QLineEdit *m_calcName = nullptr;
    QLineEdit *m_dateCalcName = nullptr;
    QCheckBox *m_active = nullptr;
    QComboBox *m_dateType = nullptr;
    bool m_showing = false;
    // Field names per lookup datasource, read once.
    mutable QHash<int, QStringList> m_fieldNames;
    // The item as last read or written; empty for a new one.
    ChargeSetupRecord m_stored;
};

class TChargeItemEditForm : public TCustomChargeItemEditForm
{
    Q_OBJECT
public:
    explicit TChargeItemEditForm(QWidget *AOwner = nullptr) : TCustomChargeItemEditForm(AOwner) {}
};

/// A grid of the charge set-up windows: whole rows, one at a time, no row numbers.
QTableView *ChargeSetupGrid(QAbstractItemModel *model, const QString &name);
/// Hides the "Calc" and "ListIndex" columns of a calc list's grid.
void HideCalcListKeyColumns(QTableView *grid, const TzbvCalcListDataset *ds);

/// Lets the grid of a calc list add an item (Insert) and remove the current one (Ctrl+Delete).
void EnableCalcListKeys(QTableView *grid, TzbvCalcListDataset *ds);

/// Registers the charge type and item editors by class name.
void RegisterChargeTypeItemEditForms();
