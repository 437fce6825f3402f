#pragma once

// The employer record form ("EMPLOYER INFORMATION"): the employer's basic data and main office,
// personnel, flags, notes and contracts with their bonds on the first page; classes and wages,
// employees, alternative names, other offices, vessels, documents and the contacts' web accounts
// on the others. Delete, merge and the contract change are written whole or not at all.

#include "framework/MainEntry.h"

#include <functional>
#include <vector>

class TComboBox;
class TDBCheckBox;
class TDBEdit;
class TGroupBox;
class TLabel;
class TMemberDocumentsPanel;
class TSpeedButton;
class TzbvDBLookupDlg;
class TzbvSQLClauser;
class TzbvSQLDataSet;
class TChangeContractForm;
class TEmployerContactWebUserEditorForm;

/// The member a document is moved to.
struct TDocumentMember
{
    int MemberTableId = 0;
    QString LastName;
    QString FirstName;
    QString MiddleInitial;
};

/// How the delete command handles the employees of the employer it deletes.
enum class TEmployeeHandling { Cancel, Blank, MoveToAnotherEmployer };

class TAdvancedEmployerForm : public TMainEntryForm
{
    Q_OBJECT

public:
    explicit TAdvancedEmployerForm(QWidget *AOwner = nullptr);
    ~TAdvancedEmployerForm() override;

    /// Loads an employer by code, "NONE" (nothing), "SEARCH" (the employer search) or
    /// "SEARCHANDGO" (the first match at once).
    Q_INVOKABLE void GetEmpRecord(const QString &TargetID);

    /// The employer shown, or empty.
    QString EmployerCode() const;
    bool PagesEnabled() const;

    void FindClick();
    void NewClick();
    void SaveClick();
    void RevertClick();
    void DeleteClick();
    void MergeClick();
    void LetterClick();
    void EmailClick();
    void ReportClick();
    void LabelClick();
    void EmployeeGridDblClick();
    /// "Move document to Member": the current document goes to a member the user chooses.
    void MoveDocumentClick();
    void ChangeCodeClick();
    /// The contract box's "Change": the wizard, then the change in one transaction.
    void ChangeContractClick();
    void ContractDeleteClick();
    void ContactNoteClick();
    /// Chooses the contact of the Web page (an index of PersonnelCombo, -1 for none).
    void PersonnelComboChange();
    void MainPageChange();
    void UpdateButtonState() override;

    /// Asks how the employees of a deleted employer are handled; a dialog by default.
    std::function<TEmployeeHandling()> ChooseEmployeeHandling;
    /// Shows the contract wizard; true when it closed with OK. Modal by default.
    std::function<bool(TChangeContractForm &Wizard)> ShowChangeContract;
    /// Edits a contact note; true to keep the new text. The note editor by default.
    std::function<bool(QString &Note)> EditContactNote;
    /// Lets the user choose the member a document moves to.
    std::function<bool(TDocumentMember &Member)> ChooseMember;

    // Datasets, each following the employer through EMPLOYER_CODE.
    TzbvSQLDataSet *EmployerSDS;
    TzbvSQLDataSet *MainEmployerOfficeSDS;
    TzbvSQLDataSet *EmployerOfficeSDS;
    TzbvSQLDataSet *AllContactSDS;
    TzbvSQLDataSet *EmployerFlagSDS;
    TzbvSQLDataSet *EmployerNotesSDS;
    TzbvSQLDataSet *EmployerContractSDS;
    TzbvSQLDataSet *EmployerJobClassSDS;
    TzbvSQLDataSet *EmployerMemberSDS;
    TzbvSQLDataSet *EmployerAliasSDS;
    TzbvSQLDataSet *EmployerVesselSDS;
    TDataSource *MainEmployerOfficeSource;
    TDataSource *EmployerOfficeSource;
    TDataSource *AllContactSource;
    TDataSource *EmployerFlagSource;
    TDataSource *EmployerNotesSource;
    TDataSource *EmployerContractSource;
    TDataSource *EmployerJobClassSource;
    TDataSource *EmployerMemberSource;
    TDataSource *EmployerAliasSource;
    TDataSource *EmployerVesselSource;
    TzbvSQLClauser *EmployerQueryController;
    TzbvDBLookupDlg *EmployerSearchDlg;

    // Pages (TabSheet1 is "Basic Info").
    TcsTabSheet *ClassWagesSheet;
    TcsTabSheet *EmployeesSheet;
    TcsTabSheet *AliasSheet;
    TcsTabSheet *OfficesSheet;
    TcsTabSheet *VesselsSheet;
    TcsTabSheet *DocumentsSheet;
    TcsTabSheet *WebSheet;

    TDBEdit *EmployerCodeEdit;
    TSpeedButton *ChangeCodeBtn;
    TDBEdit *EmployerNameEdit;
    TDBCheckBox *InactiveCB;
    TDBCheckBox *CheckoffCB;
    TzbvDBGrid *ContactGrid;
    TzbvDBGrid *FlagGrid;
    TzbvDBGrid *NotesGrid;
    TzbvDBGrid *ContractGrid;
    TBitBtn *ChangeContractBtn;
    TBitBtn *ContactNoteBtn;
    TzbvDBGrid *JobClassGrid;
    TzbvDBGrid *EmployeeGrid;
    TLabel *EmployeeCountLabel;
    TBitBtn *EmployeeReportBtn;
    TzbvDBGrid *AliasGrid;
    TzbvDBGrid *OfficeGrid;
    TzbvDBGrid *VesselGrid;
    TMemberDocumentsPanel *DocumentsPanel;
    TComboBox *PersonnelCombo;
    TEmployerContactWebUserEditorForm *WebUserEditor = nullptr;
    TBitBtn *MoveDocumentBtn = nullptr;
    TBitBtn *LetterButton = nullptr;
    TBitBtn *LabelButton = nullptr;
    TBitBtn *MergeButton = nullptr;
    TBitBtn *EmailButton = nullptr;

protected:
    void FormCreate(TObject *Sender) override;
    void FormClose(TObject *Sender, TCloseAction &Action) override;

private:
    void buildDatasets();
    void buildDatasetEvents();
    void setDefaultDialogs();
    void buildBasicPage();
    void buildOtherPages();
    TzbvSQLDataSet *detail(const char *name, const QString &sql, const QString &table,
                           TDataSource *&source);
    void openDetails();
    void setPagesEnabled(bool on);
    void refreshEmployees();
    void refreshWebPage();
    /// The Web page follows the contact chosen in the personnel list.
    void followCurrentContact();
    void reloadContractLists();
    TEmployeeHandling askEmployeeHandling();
    bool detailEditing() const;
    /// The detail lists the user edits, saved and reverted with the employer.
    std::vector<TzbvSQLDataSet *> editableDetails() const;

    bool m_pagesEnabled = false;
    bool m_weMadeForm = false;
    bool m_syncingWeb = false;
    /// Bond values of a contract being inserted, written after it.
    QStringList m_pendingBond;
};

/// Registers the employer form by class name.
void RegisterEmployerForm();
