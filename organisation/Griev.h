#pragma once

// The grievance window ("Grievances"): one grievance with its numbers, dates, codes and texts,
// its events and deadlines, participants, witnesses, categories, articles and sections, and
// notes. A new grievance is numbered by day code, gets the events of its contract's procedure
// and is written in one transaction; Save writes every pending change of the window in one
// transaction, and Delete removes the grievance with all its details in one transaction.

#include "framework/MainEntry.h"
#include "organisation/core/GrievanceRules.h"

class TCheckBox;
class TComboBox;
class TDBEdit;
class TDBMemo;
class TDataSource;
class TGroupBox;
class TMemberDocumentsPanel;
class TzbvDBGrid;
class TzbvDBLookupComboDlg;
class TzbvDBLookupDlg;
class TzbvSQLClauser;
class TzbvSQLDataSet;

/// Shows the report template "Grievance form.rtm" of `ReportFolder` for one grievance in the
/// report pack's preview on the program's current printer: line 57 (counting from 0) of its
/// query becomes the condition on the grievance's key. Raises "Report SQL not found" when the
/// template has no query, "SQL edit error" when the query has no line 57, and the report pack's
/// errors (a template that cannot be loaded).
void PrintGrievanceForm(const QString &ReportFolder, int GrievanceTableId);

class TCustomGrievanceForm : public TMainEntryForm
{
    Q_OBJECT

public:
    explicit TCustomGrievanceForm(QWidget *AOwner = nullptr);
    ~TCustomGrievanceForm() override;

    /// "SEARCH", "SEARCHANDGO" (closes the window when nothing is chosen), "NONE" (an empty
    /// selection) or a grievance key.
    Q_INVOKABLE virtual void GetGrievanceRecord(const QString &TargetID);
    void GetFormRecord(const QString &Action, TStrings *ValueList) override;
    void UpdateButtonState() override;
    /// The contract a new grievance's procedure comes from: "*" in gmSingle.
    virtual QString GetContractCode();
    /// Replaces the grievance's events by its contract's (asks first when it has some); false
    /// when nothing was created.
    virtual bool AddGrievEvents();
    /// Fills empty deadlines and sets the current step (pending until saved).
    virtual void RecalcEvents();
    virtual bool TestRequiredFields();

    /// The main grievant chosen for the grievance being inserted (0: none, stored as NULL);
    /// numbers, writes and gives events to the new grievance.
    void GrievantChosen(int MemberTableId);
    /// Saves what is pending and starts a new grievance row (before the grievant is chosen);
    /// false when the window refused.
    bool BeginInsert();
    void InsertButtonClick(TObject *Sender);
    void SaveButtonClick(TObject *Sender);
    void CancelButtonClick(TObject *Sender);
    void DeleteButtonClick(TObject *Sender);
    void FindButtonClick(TObject *Sender);
    /// Adds a participant for the member; a member already listed gives the duplicate message.
    void AddParticipant(int MemberTableId);
    void AddEventsButtonClick(TObject *Sender);
    /// Confirms the process choice of the current event ("Follow Step 3" or "Skip Step 3 "):
    /// asks, then removes the events the choice rules out and records the choice, together.
    void ChoiceDecision(const QString &ChoiceText);
    /// The choice controls follow the current event: shown for an event with a choice number,
    /// editable until the choice is confirmed.
    void ChoiceInitialize();
    /// The category checklist, run instead of editing category rows directly.
    void EditCategories();
    /// Sets (0: clears) the steward of the grievance.
    void StewardChosen(int MemberTableId);
    /// Fills the current witness row from a member: name, phone and address, never the
    /// member's government ID.
    virtual void InitializeWitnessFields(int MemberTableId);
    /// Puts one of the fixed remedy texts at the caret of the Remedy memo.
    void InsertRemedyText(const QString &Text);
    /// A changed "Reported Date" becomes the date of the first "Filing" event.
    void FilingDateChanged();
    void LetterButtonClick(TObject *Sender);
    void LabelButtonClick(TObject *Sender);
    /// Shows the grievance form of this grievance in the preview (PrintGrievanceForm).
    void GrievFormButtonClick(TObject *Sender);
    void MemberInfoButtonClick(TObject *Sender);
    void RecalcButtonClick(TObject *Sender);

    /// The key of the grievance shown, or 0.
    int GrievanceId() const;
    TGrievanceMode GrievanceMode() const { return FGrievanceMode; }

    TzbvSQLDataSet *GrievanceSDS;
    TzbvSQLDataSet *EventsSDS;
    TzbvSQLDataSet *ParticipantsSDS;
    TzbvSQLDataSet *WitnessSDS;
    TzbvSQLDataSet *CategorySDS;
    TzbvSQLDataSet *ArticleSectionSDS;
    TzbvSQLDataSet *NotesSDS;
    TzbvSQLDataSet *MemberNotesSDS;
    TDataSource *EventsSource;
    TDataSource *ParticipantsSource;
    TDataSource *WitnessSource;
    TDataSource *CategorySource;
    TDataSource *ArticleSectionSource;
    TDataSource *NotesSource;
    TDataSource *MemberNotesSource;
    TzbvSQLClauser *GrievClauser;
    TzbvDBLookupDlg *GrievanceSearchDlg;
    TzbvDBLookupDlg *PrimaryGrievantSearchDlg;
    TzbvDBLookupDlg *ParticipantSearchDlg;
    TzbvDBLookupComboDlg *CategoryDlg;

    TDBEdit *GrievanceCodeEdit;
    TDBEdit *GrievantNameEdit;
    TDBEdit *ContractEdit;
    TDBEdit *StatusEdit;
    TDBEdit *ViolationDateEdit;
    TDBEdit *ReportedDateEdit;
    TDBEdit *BusinessRepEdit;
    TDBEdit *OutcomeEdit;
    TDBEdit *CurrentStepEdit;
    TDBEdit *EmployerEdit;
    TDBEdit *ViolationTypeEdit;
    TDBEdit *GrievanceTypeEdit;
    TcsTabSheet *EventsSheet;
    TcsTabSheet *ParticipantsSheet;
    TcsTabSheet *NotesSheet;
    TcsTabSheet *DocumentsSheet;
    TcsTabSheet *ProblemSheet;
    TcsTabSheet *ViolationSheet;
    TcsTabSheet *RemedySheet;
    TcsTabSheet *OutcomeSheet;
    TzbvDBGrid *EventsGrid;
    TzbvDBGrid *ParticipantsGrid;
    TzbvDBGrid *WitnessGrid;
    TzbvDBGrid *CategoryGrid;
    TzbvDBGrid *ArticleSectionGrid;
    TzbvDBGrid *NotesGrid;
    TzbvDBGrid *MemberNotesGrid;
    TBitBtn *AddEventsButton;
    TComboBox *ChoiceEdit;
    TBitBtn *ConfirmChoiceButton;
    TCheckBox *ConfirmedCB;
    TBitBtn *LetterButton;
    TBitBtn *LabelButton;
    TBitBtn *GrievFormButton;
    TBitBtn *MemberInfoButton;
    TBitBtn *StewardButton;
    TBitBtn *StewardClearButton;
    TDBMemo *RemedyMemo;
    TzbvDBLookupDlg *StewardSearchDlg;
    TzbvDBLookupDlg *WitnessSearchDlg;
    TBitBtn *RecalcButton;
    TMemberDocumentsPanel *DocumentManager;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;

    QString GenCode;
    TGrievanceMode FGrievanceMode = gmSingle;
    bool IsSearching = false;
    bool IsDeleting = false;
    bool InInsert = false;
    bool InCategoryUpdate = false;
    bool m_settingArticle = false;
    bool m_addingParticipant = false;
    QString MessageStr;

    bool FWeMadeForm = false;
    QDateTime FilingDate;

    void FormClose(TObject *Sender, TCloseAction &Action) override;
    void FormCloseQuery(TObject *Sender, bool &CanClose) override;
    /// Leaving the window saves what is pending, except while a search or a delete runs.
    void FormDeactivate() override;

private:
    void buildTabs();
    void wireArticleSections();
    /// Runs a member search; the member key, 0 for an empty choice, -1 when cancelled.
    int chooseMember(TzbvDBLookupDlg *Dialog);
    void fillParticipant(int MemberTableId);
    void openDetails();
    void closeDetails();
    /// Posts the new grievance under the day's next free code, with its events, in one
    /// transaction.
    void writeNewGrievance(const QString &contractCode);
    std::vector<TDataSet *> detailDataSets() const;
};

class TGrievanceForm : public TCustomGrievanceForm
{
    Q_OBJECT

public:
    using TCustomGrievanceForm::TCustomGrievanceForm;
    QString GetContractCode() override;
};
