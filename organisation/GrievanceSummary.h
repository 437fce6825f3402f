#pragma once

// The grievance summary ("Grievance Summary"): a read-only list of grievances narrowed by a panel
// of filters (codes, representatives, grievant and steward, dates, deadlines and hearings due,
// contract, article and section, employer, keywords in the texts and notes). The list is read
// again when a filter changes, after a short pause so that typing runs one query; every value
// reaches the statement as a parameter.

#include "framework/Entry.h"
#include "organisation/core/GrievanceSummaryFilter.h"

class QTimer;
class TBitBtn;
class TCheckBox;
class TComboBox;
class TDataSource;
class TEdit;
class TLabel;
class TPanel;
class TRadioGroup;
class TzbvDBGrid;
class TzbvDBLookupDlg;
class TzbvSQLDataSet;

class TcsPropertySaver;

class TCustomGrievanceSummaryForm : public TEntryForm
{
    Q_OBJECT
    Q_PROPERTY(int GrievantMTIDSave READ GrievantMTIDSave WRITE SetGrievantMTIDSave)
    Q_PROPERTY(int StewardMTIDSave READ StewardMTIDSave WRITE SetStewardMTIDSave)

public:
    explicit TCustomGrievanceSummaryForm(QWidget *AOwner = nullptr);
    ~TCustomGrievanceSummaryForm() override;

    /// Rebuilds the statement from the filters and reopens the list (unless Loading, or automatic
    /// filtering is off and ForceFilter is not set).
    virtual void FilterRecords();
    /// The filter values the controls hold.
    organisation::GrievanceSummaryFilter CurrentFilter() const;
    void ClearButtonClick(TObject *Sender);
    void RefreshButtonClick(TObject *Sender);
    void ShowGrievanceClick(TObject *Sender);
    void ShowMemberClick(TObject *Sender);
    void GrievanceFormClick(TObject *Sender);
    void UpdateButtonStates();
    /// Asks for a filter run after the typing pause.
    void FilterChanged();
    /// Sets the grievant or steward filter (0 clears it).
    void SetGrievantFilter(int MemberTableId, const QString &Name);
    void SetStewardFilter(int MemberTableId, const QString &Name);

    /// Keeps the filter values for the next opening (per user).
    virtual void SaveFilterValues();
    virtual void LoadFilterValues();
    int GrievantMTIDSave() const { return m_grievantId; }
    void SetGrievantMTIDSave(int value) { m_grievantId = value; }
    int StewardMTIDSave() const { return m_stewardId; }
    void SetStewardMTIDSave(int value) { m_stewardId = value; }

    bool FAutoFilter = true;
    bool ForceFilter = false;
    bool Loading = false;

    TzbvSQLDataSet *ListSDS;
    TDataSource *ListSource;
    TzbvDBGrid *ListGrid;
    TPanel *FilterPanel;
    TComboBox *StatusCombo;
    TComboBox *Rep1Combo;
    TComboBox *Rep2Combo;
    TComboBox *CategoryCombo;
    TComboBox *OutcomeCombo;
    TComboBox *TypeCombo;
    TComboBox *ContractCombo;
    TComboBox *ArticleCombo;
    TComboBox *SectionCombo;
    TComboBox *StepCombo;
    TComboBox *EmployerCombo;
    TEdit *GrievantNameEdit;
    TEdit *StewardNameEdit;
    TEdit *CurrentStepEdit;
    TEdit *ViolationFromEdit;
    TEdit *ViolationToEdit;
    TEdit *FilingFromEdit;
    TEdit *FilingToEdit;
    TEdit *DeadlineDaysEdit;
    TEdit *HearingDaysEdit;
    TEdit *DeadlineTypeEdit;
    TEdit *KeywordsEdit;
    TCheckBox *InProblemCB;
    TCheckBox *InViolationCB;
    TCheckBox *InRemedyCB;
    TCheckBox *InOutcomeCB;
    TCheckBox *InNotesCB;
    TRadioGroup *FilterTypeGroup;
    TLabel *CountLabel;
    TLabel *LastAssignedLabel;
    TBitBtn *ShowGrievanceButton;
    TBitBtn *ShowMemberButton;
    TBitBtn *ClearButton;
    TBitBtn *GrievanceFormButton;
    TBitBtn *RefreshButton;
    TBitBtn *GrievantButton;
    TBitBtn *GrievantClearButton;
    TBitBtn *StewardButton;
    TBitBtn *StewardClearButton;
    TzbvDBLookupDlg *GrievantSearchDlg;
    TzbvDBLookupDlg *StewardSearchDlg;
    TCheckBox *SaveFilterCB;
    TcsPropertySaver *FilterSaver;

protected:
    void FormShow(TObject *Sender) override;
    void FormClose(TObject *Sender, TCloseAction &Action) override;
    /// Fills the code lists.
    virtual void OpenLookupDatasets();
    /// "Last Assigned #: " and the generator's last number (empty when it cannot be read).
    void ShowLastAssigned();

private:
    int m_grievantId = 0;
    int m_stewardId = 0;
    QTimer *m_filterTimer = nullptr;
};

class TGrievanceSummaryForm : public TCustomGrievanceSummaryForm
{
    Q_OBJECT

public:
    using TCustomGrievanceSummaryForm::TCustomGrievanceSummaryForm;
};

/// A date typed in the short date format ("MM/dd/yyyy", one-digit month and day allowed); an
/// invalid date for anything else.
QDate GrievSummaryDate(const QString &text);
