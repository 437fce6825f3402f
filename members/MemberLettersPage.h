#pragma once

// The member window's letters: merge letters and member reports, the report codes, the
// letters of recommendation with their counts, and the few date and list commands of the
// Basic page that go with them.

#include "members/Member.h"

/// Letters, member reports, report codes and letters of recommendation. A page of the member
/// window: it holds the page's controls, datasets and handlers; the window (its parent) builds the
/// controls and keeps the record.
class TMemberLettersPage : public QObject
{
    Q_OBJECT

public:
    explicit TMemberLettersPage(TMemberForm *Form);

    virtual void PrintLetter();
    /// Chooses and prints a merge letter of group "M" for the member.
    void LetterBtnClick(TObject *Sender);
    void ReportButtonClick(TObject *Sender);
    /// Prints the member report `FileName` with the parameter MTID (on the screen in debug
    /// mode).
    void RunMemberReport(const QString &FileName);
    /// The report code dialog; `FirstKey` (when set) starts its type-ahead. The changes are
    /// written in one transaction and the report codes read again.
    void EditReportCodes(QChar FirstKey = QChar());
    void ReportCodeCustomEditButtonClick(TObject *Sender);
    /// Keys of the report-code field; Key becomes 0 when it opened the dialog.
    void ReportCodeCustomEditKeyDown(TObject *Sender, int &Key, TShiftState Shift);
    void bbMultipleRecordsClick(TObject *Sender);
    void EditMemberDateClick(TObject *Sender);
    void ApplicantDateEditMenuItemClick(TObject *Sender);
    void cbDuesOptOutClick(TObject *Sender);
    void VesselLookupComboBeforeDropDown(TObject *Sender);
    // letters of recommendation
    void LettersOfRecommendationSDSBeforeOpen(TDataSet *DataSet);
    void LettersOfRecommendationSDSAfterInsert(TDataSet *DataSet);
    /// Writes the letter with its duration and the member's counts (one transaction).
    void LettersOfRecommendationSDSBeforePost(TDataSet *DataSet);
    void LettersOfRecommendationSDSAfterPost(TDataSet *DataSet);
    void LettersOfRecommendationSDSBeforeDelete(TDataSet *DataSet);
    void LettersOfRecommendationSDSAfterDelete(TDataSet *DataSet);
    void EditLetterNotes();
    void CalculateDuration();
    /// Puts the member's letter counts into a member edit still pending, so its save keeps
    /// them; the counts themselves are written with the letter and the refresh shows them.
    void CalculateLetterCount();
    int GetQualifiedLetterCount();
    int GetNotRecommendedLetterCount();
    int GetNonQualifiedLetterCount();
    void buildLetterControls();
    void wireLetterHandlers();
    /// Frees the main window's merge form when this window made it.
    void freeOwnMergeForm();
    void setDateUnlocked(TDBDateTimePicker *Picker, TMenuItem *Item, bool Unlocked);

    TzbvDBGrid *CodeGridRC = nullptr;
    TzbvDBGrid *LettersOfReccomendationGrid = nullptr;
    TzbvSQLDataSet *LettersOfRecommendationSDS = nullptr;
    TDBEdit *ReportCodeCustomEdit = nullptr;
    TPopupMenu *MemberDatePopup = nullptr, *ApplicantDatePopup = nullptr;
    TMenuItem *EditMemberDate = nullptr, *ApplicantDateEditMenuItem = nullptr;
    TzbvDBNavigator *LettersNavigator = nullptr;
    TDBLookupComboBox *LetterTypeCombo = nullptr;
    TBitBtn *LetterOfRecommendationNote = nullptr;
    TzbvSQLDataSet *LetterTypeSDS = nullptr;
    TGroupBox *LettersOverviewGroup = nullptr;
    TDBEdit *NetLettersEdit = nullptr, *QualifiedCountEdit = nullptr, *NotRecommendedEdit = nullptr,
            *NonQualifiedEdit = nullptr;
    bool FWeMadeForm = false;
    /// The employer whose vessels the vessel list shows (empty: every employer).
    QString FVesselEmployer;
    std::shared_ptr<IReportPackReport> ppReport1;

private:
    TMemberForm *const m_form;
};
