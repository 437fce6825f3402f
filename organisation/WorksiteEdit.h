#pragma once

// The worksite editor ("Worksites"): the second level of the employer tree.

#include "framework/DetailEntry.h"

class TDBEdit;

/// Edits the worksite edit dataset (`WorksiteSDS`) of the open employer tree.
class TCustomWorksiteEditForm : public TDetailEntryForm
{
    Q_OBJECT
public:
    explicit TCustomWorksiteEditForm(QWidget *AOwner = nullptr);

    TcsTabSheet *AddressSheet;
    TDBText *EmployerText;
    TDBEdit *EmployerCodeEdit;
    TDBEdit *WorksiteCodeEdit;
    TDBEdit *DescriptionEdit;
    TDBEdit *ContactEdit;
    TDBEdit *Address1Edit;
    TDBEdit *Address2Edit;
    TDBEdit *CityEdit;
    TDBEdit *StateEdit;
    TDBEdit *ZipEdit;

protected:
    void FormCreate(TObject *Sender) override;
};

class TWorksiteEditForm : public TCustomWorksiteEditForm
{
    Q_OBJECT
public:
    using TCustomWorksiteEditForm::TCustomWorksiteEditForm;
};

void InstallWorksiteForms();
