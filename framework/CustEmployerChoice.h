#pragma once

// The employer tree: employers, their worksites, the worksites' buildings and the buildings' work
// areas, each level opened in its own editor.

#include "framework/TreeChoiceEntry.h"

class TzbvSQLDataSet;

/// The tree of employers. Each level has a view dataset that lists its records and an edit
/// dataset that holds the record its editor shows; the editors bind to the edit datasets by name
/// (`EmployerSDS`, `WorksiteSDS`, `BuildingSDS`, `WorkAreaSDS`).
class TCustomEmployerChoiceForm : public TTreeChoiceEntryForm
{
    Q_OBJECT

public:
    explicit TCustomEmployerChoiceForm(QWidget *AOwner = nullptr);
    ~TCustomEmployerChoiceForm() override;

    TzbvSQLDataSet *EmployerViewSDS;
    TzbvSQLDataSet *EmployerSDS;
    TzbvSQLDataSet *WorksiteViewSDS;
    TzbvSQLDataSet *WorksiteSDS;
    TzbvSQLDataSet *BuildingViewSDS;
    TzbvSQLDataSet *BuildingSDS;
    TzbvSQLDataSet *WorkAreaViewSDS;
    TzbvSQLDataSet *WorkAreaSDS;

protected:
    /// Names the tree, gives it the four levels (view datasets opened), loads and fills it.
    void FormCreate(TObject *Sender) override;
};

/// The employer tree of this edition: the employers' view reads code and name only, and the
/// buildings' view the three keys only.
class TEmployerChoiceForm : public TCustomEmployerChoiceForm
{
    Q_OBJECT

public:
    explicit TEmployerChoiceForm(QWidget *AOwner = nullptr);
};

/// Registers the employer tree and the employer editor with the form utility.
void RegisterEmployerChoiceForms();
