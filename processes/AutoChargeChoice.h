#pragma once

// Automatic charges: the list of definitions ("Edit Automatic Charges") whose Charge button
// asks how far or how many periods to charge ("Create Automatic Charges"), charges every member
// of the definition's query (processes/core/AutoChargeRun.h) and lists failures in the error
// grid; and the definition editor.

#include "framework/CustListChoiceEntry.h"
#include "framework/ProcessEntry.h"
#include "processes/ProcessForm.h"
#include "processes/core/AutoChargeRun.h"

#include <QPointer>

class TButton;
class TCheckBox;
class TClientDataSet;
class TDateTimePicker;
class TDBComboBox;
class TDBEdit;
class TEdit;
class TPanel;
class TRadioButton;
class TSpinEdit;
class TDBGrid;
class TzbvDBListView;
class TzbvDBNavigator;
class TzbvDBPeriodSpin;
class TzbvSQLDataSet;
class TChargeCalcForm;

namespace autocharge_dialog_messages {
inline const QString SContinuousHeading =
    QStringLiteral("This charge is based on periods. Charges must be consecutive.");
inline const QString SDiscontinuousHeading =
    QStringLiteral("This charge is based on periods, but charges do not need to be continuous.");
inline const QString SNonPeriodHeading = QStringLiteral("This charge is not based on periods.");
/// "Charge amount format of "<text>" is incorrect. Use only numbers, decimal point, and minus
/// sign."
QString AmountFormat(const QString &text);
} // namespace autocharge_dialog_messages

/// The run's questions: one of three pages by the charge kind, the charge date and time.
class TCustomAutoChargeQuantityDateForm : public TForm
{
    Q_OBJECT
public:
    explicit TCustomAutoChargeQuantityDateForm(QWidget *AOwner = nullptr);

    /// Shows the page of the charge kind with the proposed period.
    void Setup(const processes::AutoChargeDefinition &definition, TDateTime period, TDateTime now);
    /// The answers as the run reads them.
    processes::AutoChargeAnswers Answers() const;
    /// Reformats the amount; false (with the message and the focus back) for text that is no
    /// amount.
    bool AmountEditExit();
    void UpdateContinuousControls();

    TLabel *TitleLabel;
    TPanel *ContinuousPage;
    TRadioButton *UpToRadio;
    TzbvDBPeriodSpin *UpToPeriodEdit;
    TRadioButton *BeginAtRadio;
    TzbvDBPeriodSpin *BeginAtPeriodEdit;
    TSpinEdit *BeginAtQuantityEdit;
    TPanel *DiscontinuousPage;
    TzbvDBPeriodSpin *DiscontPeriodEdit;
    TSpinEdit *DiscontQuantityEdit;
    TRadioButton *AllSelectedRadio;
    TRadioButton *ByChargeThruRadio;
    TPanel *NonPeriodPage;
    TSpinEdit *NonPeriodQuantityEdit;
    TPanel *AmountPanel;
    TEdit *AmountEdit;
    TDateTimePicker *ChargeDateTimePicker;
    TCheckBox *UseHistoryCheck;
    TCheckBox *CreateHistoryCheck;
    TButton *OKButton;
    TButton *CancelButton;
    TButton *AdvancedButton;

private:
    processes::AutoChargeDefinition m_def;
};

class TAutoChargeQuantityDateForm : public TCustomAutoChargeQuantityDateForm
{
    Q_OBJECT
public:
    using TCustomAutoChargeQuantityDateForm::TCustomAutoChargeQuantityDateForm;
};

/// The members whose charges failed, with a Print button.
class TErrorForm : public TForm
{
    Q_OBJECT
public:
    explicit TErrorForm(QWidget *AOwner = nullptr);
    void SetErrors(const std::vector<processes::AutoChargeError> &errors);
    void PrintClick();

    TClientDataSet *ErrorCDS;
    TDBGrid *ErrorGrid;
    TzbvDBNavigator *ErrorNavigator;
    TButton *PrintButton;
};

/// The list and the run.
class TCustomAutoChargeChoiceForm : public TListChoiceEntryForm, public IProcessListForm
{
    Q_OBJECT
    Q_PROPERTY(
        int ChargeQuantityMethod READ ChargeQuantityMethodValue WRITE SetChargeQuantityMethodValue)
public:
    explicit TCustomAutoChargeChoiceForm(QWidget *AOwner = nullptr);
    ~TCustomAutoChargeChoiceForm() override;

    /// Runs the selected definition.
    void ChargeTBClick(TObject *Sender);
    void run(const QString &code) override;
    void UpdateChargeButton();

    TToolButton *ChargeTB;
    TzbvSQLDataSet *AutoChargeLookupSDS;
    TzbvSQLDataSet *EditDataSet;

    /// One charge of the whole quantity (the default), or one charge per period.
    processes::TChargeQuantityMethod ChargeQuantityMethod =
        processes::TChargeQuantityMethod::cqmTogether;
    int ChargeQuantityMethodValue() const { return int(ChargeQuantityMethod); }
    void SetChargeQuantityMethodValue(int value)
    {
        ChargeQuantityMethod = processes::TChargeQuantityMethod(value);
    }

    /// The last run: members processed and the error list.
    int MembersProcessed = 0;
    std::vector<processes::AutoChargeError> Errors;
    /// Called with each run's calculator before the run (tests add calc objects).
    std::function<void(TChargeCalcForm &calc)> OnCalculatorCreated;
    /// Answers the questions without the dialog (tests); the dialog when unset.
    std::function<bool(TCustomAutoChargeQuantityDateForm &dialog)> AnswerDialog;

    // The hooks of the run, in their order.
    virtual Decimal GetMemberGross(int member, TDateTime period);
    virtual QString GetMemberEmployer(int member);
    virtual void BeforeShowQuantityDateForm(TCustomAutoChargeQuantityDateForm *dialog,
                                            const processes::AutoChargeDefinition &definition);
    virtual void AfterShowQuantityDateForm(TCustomAutoChargeQuantityDateForm *dialog,
                                           const processes::AutoChargeDefinition &definition);
    /// The definition's member SQL.
    virtual QString ParseUsersSQL();
    virtual void AfterCreateCharges() {}
    virtual void BeforeCalculateCharge(TChargeCalcForm &calc);

protected:
    void FormCreate(TObject *Sender) override;
    /// The dialog; false on Cancel.
    virtual bool GetUserParameters(processes::AutoChargeRun &run,
                                   processes::AutoChargeAnswers &answers);
};

class TAutoChargeChoiceForm : public TCustomAutoChargeChoiceForm
{
    Q_OBJECT
public:
    using TCustomAutoChargeChoiceForm::TCustomAutoChargeChoiceForm;

protected:
    void BeforeShowQuantityDateForm(TCustomAutoChargeQuantityDateForm *,
                                    const processes::AutoChargeDefinition &) override
    {
    }
};

/// "Edit Automatic Charge".
class TCustomAutoChargeEntryForm : public TProcessEntryForm
{
    Q_OBJECT
public:
    explicit TCustomAutoChargeEntryForm(QWidget *AOwner = nullptr);

    TDBEdit *CodeEdit;
    TDBEdit *DescriptionEdit;
    TDBComboBox *ChargeCodeCombo;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;

private:
    QPointer<TzbvDBListView> m_list;
};

class TAutoChargeEntryForm : public TCustomAutoChargeEntryForm
{
    Q_OBJECT
public:
    using TCustomAutoChargeEntryForm::TCustomAutoChargeEntryForm;
};

/// Registers the automatic charge windows by class name.
void InstallAutoChargeForms();
