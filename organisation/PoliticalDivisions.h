#pragma once

// The political divisions window ("Political Divisions"): countries, their states, the states'
// division types and the divisions in a tree, one editor per level, each with the level's
// officials; the division editor also lists the members living in the division.

#include "framework/DetailRosterEntry.h"
#include "framework/TreeChoiceEntry.h"
#include "organisation/core/DivisionRules.h"

class TDBEdit;
class TzbvSQLDataSet;

/// The tree of political divisions. The editors bind to the edit datasets by name
/// (`CountrySDS`, `StateSDS`, `DivisionTypeSDS`, `DivisionSDS`).
class TCustomDivisionChoiceForm : public TTreeChoiceEntryForm
{
    Q_OBJECT
public:
    explicit TCustomDivisionChoiceForm(QWidget *AOwner = nullptr);

    TzbvSQLDataSet *CountryViewSDS;
    TzbvSQLDataSet *CountrySDS;
    TzbvSQLDataSet *StateViewSDS;
    TzbvSQLDataSet *StateSDS;
    TzbvSQLDataSet *DivisionTypeViewSDS;
    TzbvSQLDataSet *DivisionTypeSDS;
    TzbvSQLDataSet *DivisionViewSDS;
    TzbvSQLDataSet *DivisionSDS;

protected:
    /// Gives the tree ("TestTreeView") its four levels, loads and fills it.
    void FormCreate(TObject *Sender) override;
};

class TDivisionChoiceForm : public TCustomDivisionChoiceForm
{
    Q_OBJECT
public:
    using TCustomDivisionChoiceForm::TCustomDivisionChoiceForm;
};

/// What the four level editors share: the record of their level in the open tree window, the
/// level's fields on "&Basic" and its officials on "&Officials". The roster tab is hidden
/// except in the division editor.
class TDivisionLevelEditForm : public TDetailRosterEntryForm
{
    Q_OBJECT
public:
    TDivisionLevelEditForm(organisation::DivisionLevel Level, QWidget *AOwner);

    organisation::DivisionLevel Level() const { return m_level; }

    TcsTabSheet *OfficialsSheet;
    TzbvDBGrid *OfficialsGrid;
    TzbvDBNavigator *OfficialsNavigator;
    TzbvSQLDataSet *OfficialSDS;
    TDataSource *OfficialSource;
    QList<TDBEdit *> KeyEdits;
    TDBEdit *DescriptionEdit;

protected:
    /// Binds to the level's edit dataset of the open tree window and opens the officials.
    void FormCreate(TObject *Sender) override;

private:
    organisation::DivisionLevel m_level;
};

class TCountryEditForm : public TDivisionLevelEditForm
{
    Q_OBJECT
public:
    explicit TCountryEditForm(QWidget *AOwner = nullptr);
};

class TCustomStateEditForm : public TDivisionLevelEditForm
{
    Q_OBJECT
public:
    explicit TCustomStateEditForm(QWidget *AOwner = nullptr);
};

class TStateEditForm : public TCustomStateEditForm
{
    Q_OBJECT
public:
    using TCustomStateEditForm::TCustomStateEditForm;
};

class TCustomDivisionTypeEditForm : public TDivisionLevelEditForm
{
    Q_OBJECT
public:
    explicit TCustomDivisionTypeEditForm(QWidget *AOwner = nullptr);
};

class TDivisionTypeEditForm : public TCustomDivisionTypeEditForm
{
    Q_OBJECT
public:
    using TCustomDivisionTypeEditForm::TCustomDivisionTypeEditForm;
};

/// The division editor: its "&Members" tab lists the members living in the division, opened
/// the first time the tab is shown; members are added one per search.
class TCustomDivisionEditForm : public TDivisionLevelEditForm
{
    Q_OBJECT
public:
    explicit TCustomDivisionEditForm(QWidget *AOwner = nullptr);

    void PageControl1Change(TObject *Sender);
    organisation::DivisionKey CurrentDivision() const;
    /// The member search; the chosen member is listed in the division at once.
    void AddMemberFromSearch();

    TzbvSQLDataSet *MemberDivisionSDS;
};

class TDivisionEditForm : public TCustomDivisionEditForm
{
    Q_OBJECT
public:
    using TCustomDivisionEditForm::TCustomDivisionEditForm;
};

void InstallPoliticalDivisionForms();
