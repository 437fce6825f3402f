#include "output/CustLetterChoiceWizard.h"

#include "framework/Formutil.h"

TCustomAutoLetterChoiceWizardForm::TCustomAutoLetterChoiceWizardForm(QWidget *AOwner)
    : TCustomzbvAutoLetterChoiceWizardForm(AOwner)
{
}

void TCustomAutoLetterChoiceWizardForm::FormCreate(TObject *Sender)
{
    SetDataModel(&QorlDataModel());
    SetDatabaseName(QStringLiteral("Tallyhall32q"));
    TCustomzbvAutoLetterChoiceWizardForm::FormCreate(Sender);
}

TAutoLetterChoiceWizardForm::TAutoLetterChoiceWizardForm(QWidget *AOwner)
    : TCustomAutoLetterChoiceWizardForm(AOwner)
{
    setObjectName(QStringLiteral("AutoLetterChoiceWizardForm"));
}

void output::InstallLetterChoiceWizard()
{
    // One window per command: each wizard is its own mass communication (the work row rule
    // keeps two of one user apart).
    RegisterFormType<TAutoLetterChoiceWizardForm>(framework::FormInstances::Multiple);
}
