#pragma once

// The skill list ("Skills") and the skill editor ("Edit Skill") with the members who have the
// skill.

#include "framework/CustListChoiceEntry.h"
#include "framework/DetailRosterEntry.h"

class TButton;
class TDBEdit;
class TDBLookupComboBox;
class TzbvSQLDataSet;

class TCustomSkillChoiceForm : public TListChoiceEntryForm
{
    Q_OBJECT
public:
    explicit TCustomSkillChoiceForm(QWidget *AOwner = nullptr);
    TzbvSQLDataSet *ViewDataSet;
    TzbvSQLDataSet *EditDataSet;

protected:
    void FormShow(TObject *Sender) override;
};

class TSkillChoiceForm : public TCustomSkillChoiceForm
{
    Q_OBJECT
public:
    using TCustomSkillChoiceForm::TCustomSkillChoiceForm;
};

/// One skill: code, description and type on "&Basic", its members on "&Members".
class TCustomSkillEditForm : public TDetailRosterEntryForm
{
    Q_OBJECT
public:
    explicit TCustomSkillEditForm(QWidget *AOwner = nullptr);

    QString SkillCode() const;
    void LabelButtonClick(TObject *Sender);
    void ClearListClick(TObject *Sender);

    TDBEdit *CodeEdit;
    TDBEdit *DescriptionEdit;
    TDBLookupComboBox *TypeCombo;
    TButton *LabelButton;
    TButton *ClearListButton;
    TzbvSQLDataSet *SkillMemberSDS;

protected:
    void FormShow(TObject *Sender) override;
};

class TSkillEditForm : public TCustomSkillEditForm
{
    Q_OBJECT
public:
    using TCustomSkillEditForm::TCustomSkillEditForm;
};

void InstallSkillForms();
