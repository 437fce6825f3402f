#pragma once

// The employer editor the employer tree opens: code, name and the contact fields of one employer,
// on the tree's employer edit dataset.

#include "framework/DetailEntry.h"

class TDBEdit;

/// The employer editor. At show it binds to `EmployerSDS` of the open employer tree.
class TCustomEmployerEditForm : public TDetailEntryForm
{
    Q_OBJECT

public:
    explicit TCustomEmployerEditForm(QWidget *AOwner = nullptr);
    ~TCustomEmployerEditForm() override;

    TLabel *EmployerCodeLabel;
    TDBEdit *EmployerCodeEdit;
    TLabel *EmployerNameLabel;
    TDBEdit *EmployerNameEdit;
    TLabel *ContactLabel;
    TDBEdit *ContactEdit;
    TLabel *Phone1Label;
    TDBEdit *Phone1Edit;
    TLabel *Phone2Label;
    TDBEdit *Phone2Edit;
    TLabel *FaxLabel;
    TDBEdit *FaxEdit;

protected:
    void FormShow(TObject *Sender) override;

private:
    void bindEdit(TDBEdit *Edit);
};

/// The employer editor of this edition.
class TEmployerEditForm : public TCustomEmployerEditForm
{
    Q_OBJECT

public:
    explicit TEmployerEditForm(QWidget *AOwner = nullptr);
};
