#pragma once

// The class type form (what every class of a type starts from: hours, instructor, default
// sessions and the default evaluation scheme) and the sequence form, both on the education
// tree's records.

#include "framework/DetailEntry.h"

class TComboBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBCheckBox;
class TDataSet;
class TField;
class TLabel;
class TzbvDBGrid;
class TzbvDBNavigator;
class TzbvSQLDataSet;

/// The class type form. At show it takes the open education tree's `ClassTypeSDS` as its record.
class TCustomClassTypeForm : public TDetailEntryForm
{
    Q_OBJECT

public:
    explicit TCustomClassTypeForm(QWidget *AOwner = nullptr);
    ~TCustomClassTypeForm() override;

    void PageControl1Change(TObject *Sender);
    /// Shows and titles the weight columns for the class type's weighting method.
    void SetWeightColumns();

    TLabel *SequenceCodeLabel;
    TDBEdit *SequenceCodeEdit;
    TComboBox *SequenceCombo;
    TLabel *ClassTypeCodeLabel;
    TDBEdit *ClassTypeCodeEdit;
    TLabel *DescriptionLabel;
    TDBEdit *DescriptionEdit;
    TLabel *HoursLabel;
    TDBEdit *HoursEdit;
    TLabel *SortOrderLabel;
    TDBEdit *SortOrderEdit;
    TLabel *InstructorLabel;
    TDBLookupComboBox *InstructorCombo;

    TcsTabSheet *SessionSheet;
    TzbvDBGrid *SessionGrid;
    TzbvDBNavigator *SessionNavigator;

    TcsTabSheet *EvaluationSheet;
    TzbvDBGrid *EvaluationTypeGrid;
    TzbvDBNavigator *EvaluationTypeNavigator;
    TDBLookupComboBox *GradingSystemCombo;
    TComboBox *WeightingMethodCombo;
    TzbvDBGrid *EvaluationItemGrid;
    TzbvDBNavigator *EvaluationItemNavigator;

    TzbvSQLDataSet *ClassTypeSessionSDS;
    TzbvSQLDataSet *EvaluationTypeSetupSDS;
    TzbvSQLDataSet *EvaluationSetupSDS;
    TzbvSQLDataSet *InstructorLookupSDS;
    TzbvSQLDataSet *GradingSystemLookupSDS;

protected:
    void FormShow(TObject *Sender) override;
    /// Refuses to close while the class type code holds a parenthesis.
    void FormCloseQuery(TObject *Sender, bool &CanClose) override;

private:
    void closeDetails();
    void itemKeyChanged(TField *Sender);
    void sequenceChosen();
    void weightingMethodChosen();
    QString recordText(const char *Name) const;

    int FItemsBeforeInsert = 0;
};

/// The class type form of this edition.
class TClassTypeForm : public TCustomClassTypeForm
{
    Q_OBJECT

public:
    explicit TClassTypeForm(QWidget *AOwner = nullptr);
};

/// The sequence form: code, description, inactive flag and sort order of the tree's
/// `SequenceSDS` record.
class TCustomSequenceForm : public TDetailEntryForm
{
    Q_OBJECT

public:
    explicit TCustomSequenceForm(QWidget *AOwner = nullptr);

    TDBEdit *SequenceCodeEdit;
    TDBEdit *DescriptionEdit;
    TDBCheckBox *InactiveCheck;
    TDBEdit *SortOrderEdit;

protected:
    void FormShow(TObject *Sender) override;
};

/// The sequence form of this edition.
class TSequenceForm : public TCustomSequenceForm
{
    Q_OBJECT

public:
    explicit TSequenceForm(QWidget *AOwner = nullptr);
};
