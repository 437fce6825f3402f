#pragma once

// "Choose Calculation": picks a calc of the charge calculation form, creates a new one, or
// (unless forbidden) chooses none.

#include "dues/setup/zbvCalcDataset.h"

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QGroupBox;
class QRadioButton;
class QStackedWidget;
class QTableView;

class TCalcChooserDlg : public QDialog
{
    Q_OBJECT
public:
    enum Action { NewCalculation, ReuseExistingCalculation, NoCalculation };
    enum NewKind { ConstantRate, RangeLookup, CaseLookup };

    explicit TCalcChooserDlg(QWidget *parent = nullptr);

    /// The form whose calcs are offered and on which new calcs are made.
    QPointer<TzbvCalcOwner> MyCalcForm;
    /// False removes "No Calculation".
    bool AllowNilCalc = true;
    /// After OK: the chosen or new calc, or none. Cancel leaves it as it was.
    QPointer<TzbvCustomCalc> ResultCalc;

    /// Fills the calc list and sets the choices up; runs on the first show.
    void Prepare();
    /// Works out ResultCalc from the choices (what OK does) and closes with OK.
    void accept() override;

    void SetAction(Action action);
    void SetNewKind(NewKind kind);
    /// Makes the calc list's row current.
    void SelectCalcRow(int row);
    bool HasAction(Action action) const;

    TzbvCalcDataset *CalcDS = nullptr;
    QTableView *CalcGrid = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *m_actionGroup = nullptr;
    QButtonGroup *m_actions = nullptr;
    QButtonGroup *m_kinds = nullptr;
    QStackedWidget *m_pages = nullptr;
    bool m_prepared = false;
};
