#pragma once

// Address verification: the list of definitions ("Automatic Verification") whose Verify button
// runs one (processes/core/AutoVerify.h) through the registered address corrector, and the
// definition editor ("Edit Verification Process").

#include "framework/CustListChoiceEntry.h"
#include "framework/ProcessEntry.h"
#include "processes/ProcessForm.h"
#include "processes/core/AutoVerify.h"

class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TzbvSQLDataSet;

/// "Automatic Verification".
class TCustomAutoVerifyChoiceForm : public TListChoiceEntryForm, public IProcessListForm
{
    Q_OBJECT
public:
    explicit TCustomAutoVerifyChoiceForm(QWidget *AOwner = nullptr);

    void VerifyTBClick();
    void run(const QString &code) override;

    TToolButton *VerifyTB;
    TzbvSQLDataSet *AutoVerifyLookupSDS;
    TzbvSQLDataSet *EditDataSet;
    /// Where the error report goes (tests); the user's data folder when empty.
    QString LogFolder;
    /// Called with each run before it starts (tests set hooks).
    std::function<void(processes::AutoVerifyRun &run)> BeforeRun;
};

class TAutoVerifyChoiceForm : public TCustomAutoVerifyChoiceForm
{
    Q_OBJECT
public:
    using TCustomAutoVerifyChoiceForm::TCustomAutoVerifyChoiceForm;
};

/// "Edit Verification Process".
class TCustomAutoVerifyEditForm : public TProcessEntryForm
{
    Q_OBJECT
public:
    explicit TCustomAutoVerifyEditForm(QWidget *AOwner = nullptr);

    /// Enables the option panels as the options and the target allow.
    void UpdateControls();

    TDBEdit *CodeEdit;
    TDBEdit *DescriptionEdit;
    TDBComboBox *TargetCombo;
    TDBCheckBox *VerifyAddressCheck;
    TDBCheckBox *NameCheck;
    TDBCheckBox *AddressCheck;
    TDBCheckBox *ZipCheck;
    TDBCheckBox *StandardizeCheck;
    TDBCheckBox *VerifyDistrictCheck;
    TDBCheckBox *CongCheck;
    TDBCheckBox *LegCheck;
    TDBCheckBox *FIPSCheck;
    TDBCheckBox *PrecinctCheck;

protected:
    void FormShow(TObject *Sender) override;
};

class TAutoVerifyEditForm : public TCustomAutoVerifyEditForm
{
    Q_OBJECT
public:
    using TCustomAutoVerifyEditForm::TCustomAutoVerifyEditForm;
};

/// Registers the verification windows by class name.
void InstallAutoVerifyForms();
