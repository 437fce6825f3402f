#pragma once

// The office list ("Office Form") and the office editor ("Edit Office"): who holds each
// elected or appointed office, with title, order and term dates.

#include "framework/CustListChoiceEntry.h"
#include "framework/DetailRosterEntry.h"

class TButton;
class TDBEdit;
class TDBLookupComboBox;
class TzbvSQLDataSet;

class TCustomOfficeChoiceForm : public TListChoiceEntryForm
{
    Q_OBJECT
public:
    explicit TCustomOfficeChoiceForm(QWidget *AOwner = nullptr);
    TzbvSQLDataSet *ViewDataSet;
    TzbvSQLDataSet *EditDataSet;
};

class TOfficeChoiceForm : public TCustomOfficeChoiceForm
{
    Q_OBJECT
public:
    using TCustomOfficeChoiceForm::TCustomOfficeChoiceForm;
};

/// One office: its fields on "&Basic", its holders on "&Members" (insert protocol A).
class TCustomOfficeEditForm : public TDetailRosterEntryForm
{
    Q_OBJECT
public:
    explicit TCustomOfficeEditForm(QWidget *AOwner = nullptr);

    QString OfficeCode() const;
    /// Prints labels for the holders; nothing while the roster is closed.
    void LabelButtonClick(TObject *Sender);
    /// Searches the office's holders and moves the roster to the one chosen.
    void FindButtonClick(TObject *Sender);

    TDBEdit *CodeEdit;
    TDBEdit *DescriptionEdit;
    TDBLookupComboBox *TypeCombo;
    TDBEdit *TermEdit;
    TDBEdit *OccupantsEdit;
    TDBEdit *SortEdit;
    TButton *LabelButton;
    TButton *FindButton;
    TzbvSQLDataSet *OfficeMemberSDS;
    TzbvDBLookupDlg *FindLookupDlg;

protected:
    void FormShow(TObject *Sender) override;
};

class TOfficeEditForm : public TCustomOfficeEditForm
{
    Q_OBJECT
public:
    using TCustomOfficeEditForm::TCustomOfficeEditForm;
};

void InstallOfficeForms();
