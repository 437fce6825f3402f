#pragma once

// The "Generated Codes" list and the "Edit Generated Code" window: the definitions of
// generated codes, their ranges and their discarded numbers. Each range is backed by a database
// generator and a stepping procedure (processes/core/GeneratedCodes.h), created when the range
// is saved, repaired when it is shown and dropped when it is deleted. For administrators only.

#include "framework/CustListChoiceEntry.h"
#include "framework/DetailEntry.h"
#include "processes/core/GeneratedCodes.h"

#include <QPointer>

class TButton;
class TDBCheckBox;
class TDBEdit;
class TDataSet;
class TDataSource;
class TLabel;
class TzbvDBGrid;
class TzbvDBListView;
class TzbvDBNavigator;
class TzbvSQLDataSet;

class TGeneratorChoiceForm : public TListChoiceEntryForm
{
    Q_OBJECT

public:
    explicit TGeneratorChoiceForm(QWidget *AOwner = nullptr);

    /// "SELECT" selects the code given as the first value (or its "FIELD=code" form) and opens
    /// it for editing; other actions as the list form.
    void GetFormRecord(const QString &Action, TStrings *ValueList) override;

    TzbvSQLDataSet *ViewDataSet;
    TzbvSQLDataSet *EditDataSet;

protected:
    void FormCreate(TObject *Sender) override;
};

class TGeneratorEditForm : public TDetailEntryForm
{
    Q_OBJECT

public:
    explicit TGeneratorEditForm(QWidget *AOwner = nullptr);

    /// Checks the current range's names and database objects and repairs them (with the
    /// repair message); nothing for an empty list or a range being inserted.
    void CheckRange();
    /// The warnings of a range about to be saved; a No aborts the save.
    void RangeBeforePost(TDataSet *DataSet);
    /// Drops the range's database objects and shows any error; the row goes all the same.
    void RangeBeforeDelete(TDataSet *DataSet);
    void TestPatternBtnClick(TObject *Sender);
    void TestDatePatternBtnClick(TObject *Sender);
    void ResetLastValueBtnClick(TObject *Sender);
    /// The range page's buttons follow whether the current range has a number.
    void UpdateRangeButtons();
    /// The current range's values (last value read from its generator).
    processes::GeneratorRangeValues CurrentRange();

    TDBEdit *CodeEdit;
    TDBEdit *DescriptionEdit;
    TDBCheckBox *ReuseDiscardsCheck;
    TDBEdit *ReminderMinimumEdit;
    TcsTabSheet *RangesSheet;
    TzbvDBNavigator *RangesNavigator;
    TzbvDBGrid *RangesGrid;
    TButton *TestPatternBtn;
    TButton *TestDatePatternBtn;
    TButton *ResetLastValueBtn;
    TLabel *LastValueLabel;
    TcsTabSheet *ReuseSheet;
    TzbvDBGrid *ReuseGrid;
    TzbvSQLDataSet *RangesSDS;
    TzbvSQLDataSet *ReuseSDS;
    TDataSource *RangesSource;
    TDataSource *ReuseSource;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;

private:
    QString code() const;
    void testPattern(bool useDateTime);
    QPointer<TzbvDBListView> m_list;
    bool m_walking = false;
};

/// Registers the generated-code windows and the old history deletion with the form utility.
void InstallGeneratedCodeForms();
