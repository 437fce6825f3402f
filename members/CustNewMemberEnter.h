#pragma once

// The generic new-member entry: a modal dialog that checks a typed government ID against the
// members, takes the person's name, address, phones and e-mail into an in-memory record,
// highlights the fields still required, verifies the address, and writes the person into the
// caller's member dataset (through its dataset assistant) or into a member dataset of its own.
// Cancelled input can be kept for the rest of the day.

#include "controls/ScaledLibraryForm.h"
#include "platform/core/Colors.h"
#include "platform/core/TDateTime.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class TBitBtn;
class TCheckBox;
class TClientDataSet;
class TDataSet;
class TDataSource;
class TDBEdit;
class TDBComboBox;
class TLabel;
class TPanel;
class TTimer;
class TzbvDatasetAssistant;
class TzbvSQLClauser;
class TzbvSQLDataSet;

namespace framework {
class IAddressCorrector;
}

/// Messages of this unit, byte for byte.
namespace custnewmemberenter_messages {
inline const QString SCaption = QStringLiteral("Add Person Information to Database");
inline const QString SDuplicateSSN = QStringLiteral("Another member with this SSN was found.");
inline const QString SFillRemaining = QStringLiteral("Please fill in the remaining information.");
inline const QString SEnterSSN = QStringLiteral("Please enter a SSN.");
inline const QString SValidateError = QStringLiteral("error applying SQL to validate ssn: ");
inline const QString SCompleteFields = QStringLiteral("Please complete highlighted fields.");
inline const QString SDataFieldProblem =
    QStringLiteral("Problem detecting data fields: please contact support with this error");
inline const QString SNotUnique =
    QStringLiteral("The Social Security Number entered is not unique, continue anyway?");
inline const QString SDivisionsUpdated = QStringLiteral("Divisions updated");
inline const QString STestComplete = QStringLiteral(" [TestComplete]");
} // namespace custnewmemberenter_messages

/// Statement texts of this unit.
namespace custnewmemberenter_sql {
inline const QString SMembers = QStringLiteral("Select * from Member");
inline const QString SCheckPlain =
    QStringLiteral("Select Last_name,First_Name,MI,Member_ID,birthdate from Member\n"
                   "where Member_ID=:Member_ID");
inline const QString SCheckEncrypted =
    QStringLiteral("Select Last_name,First_Name,MI,Member_ID from Member \n"
                   "where E_Member_ID = :Member_ID");
} // namespace custnewmemberenter_sql

/// The states of the typed ID.
enum TNewMemberStatus { nmsSSNOK, nmsDuplicate };

/// The generic new-member dialog. Create it through TForm::Create (FormCreate sets it up); set
/// the caller's datasets, then ShowModal. ModalResult mrOk means a member was written and
/// FNewMemberTableID holds its key. Write errors propagate to the caller.
class TCustNewMemberEnterForm : public TScaledLibraryForm
{
    Q_OBJECT
    Q_PROPERTY(QObject *DivisionDataset READ DivisionDatasetObject WRITE SetDivisionDatasetObject)

public:
    explicit TCustNewMemberEnterForm(QWidget *AOwner = nullptr);
    ~TCustNewMemberEnterForm() override;

    // ---- what the caller sets before the show
    /// The caller's dataset assistant (not owned); its master is the member row to fill.
    void SetDatasetAssistant(TzbvDatasetAssistant *Assistant);
    TzbvDatasetAssistant *DatasetAssistant() const { return FDatasetAssistant; }
    /// The dataset the ID check searches and the member is written to without an assistant
    /// (MemberEnterMemberSDS unless set).
    void SetClauserDataSet(TDataSet *DataSet);
    TDataSet *ClauserDataSet() const;
    TDataSet *DivisionDataset() const { return FDivisionDataset; }
    void SetDivisionDataset(TDataSet *DataSet) { FDivisionDataset = DataSet; }
    QObject *DivisionDatasetObject() const;
    void SetDivisionDatasetObject(QObject *Value);
    /// The caller's datasets of the companion tables (not owned; none by default).
    TDataSet *LocalMemberOtherBDS = nullptr;
    TDataSet *LocalMemberWorkBDS = nullptr;
    TDataSet *LocalMemberUnionSDS = nullptr;
    bool PersistentForm = false;
    /// Run at the end of the show when set.
    std::function<void(TObject *Sender)> AfterInsert;

    // ---- results and state
    int FNewMemberTableID = 0;
    QString FNewSSN;
    bool FStatusSet[2] = {false, false};
    bool FNoSSNRequirementMode = false;
    bool CompletedOK = false;
    int FlashCounter = 0;
    TColor FRequiredColor = clYellow;
    /// Duplicates allowed (option "AllowDuplicateMemberID" at the show).
    bool FAllowDuplicates = false;
    /// IDs are stored encrypted (the main window's setting at creation).
    bool FEncryptedSSN = false;
    bool HasStatus(TNewMemberStatus Status) const { return FStatusSet[Status]; }

    // ---- virtual operations, in slot order
    /// One step of the duplicate message's flashing (the flash timer calls it).
    virtual void HandleFlashMessage(TObject *Sender);
    /// Writes the record into the target dataset (see the class comment).
    virtual void PostEm();
    /// True when every enabled, required, data-bound control has a value; otherwise says
    /// "Please complete highlighted fields." and answers false.
    virtual bool TestCompletedFields();
    virtual void SetWinControlStatus(QWidget *Control, bool Enable);
    /// Whether the control's value must be given (last name, first name and the ID here).
    virtual bool RequiredData(QWidget *Control);
    virtual void DuplicateErrorMessage();
    virtual void LocalCheckforValidAddress();
    virtual void SetAllWinControlStatus(bool Enable);
    virtual void VerifyAddress();
    virtual void UpdateDivisions();
    virtual bool IsDuplicateFound(const QString &Value);
    virtual void SetStatus();
    /// Checks the typed ID against the members and updates the state and the message line.
    virtual void ValidateSSN(const QString &Value);
    virtual void ValidateValue(QWidget *Sender);
    virtual bool WeCareAboutCanada();
    virtual QString GetTargetMemberIDFieldName();
    virtual QString GetDuplicateSSNErrorCaption();
    virtual void BeforePostEncryptedMemberID(TDataSet *Target, const QString &PlainID);

    /// With true: no ID check, the ID is taken as accepted and every field is enabled.
    void SetNoSSNRequirementMode(bool Value);

    // ---- handlers
    /// Completes the focused edit, checks the fields and writes the member; any refusal or
    /// failure keeps the dialog open (modal result none).
    virtual void OKBitBtnClick(TObject *Sender);
    void CancelBitBtnClick(TObject *Sender);
    void ClearBitBtnClick(TObject *Sender);
    virtual void AddressBitBtnClick(TObject *Sender);
    void SSNEditExit(TObject *Sender);

    /// The file the cancelled input is kept in (in the user's private data folder).
    static QString CanceledDataFileName();

    // ---- components
    TClientDataSet *BlankMemberCDS;
    TClientDataSet *BlankMemberOtherCDS;
    TClientDataSet *BlankMemberUnionCDS;
    TClientDataSet *BlankMemberWorkCDS;
    TDataSource *BlankMemberDS;
    TzbvSQLDataSet *MemberEnterMemberSDS;
    TzbvSQLDataSet *SSNCheckQuery;
    TzbvSQLClauser *SQLClauser;
    TTimer *FlashTimer;
    TPanel *IDPanel;
    TLabel *MessageLabel;
    TLabel *SSNLabel;
    TDBEdit *SSNEdit;
    TLabel *LastNameLabel;
    TDBEdit *LastNameEdit;
    TLabel *FirstNameLabel;
    TDBEdit *FirstNameEdit;
    TLabel *MILabel;
    TDBEdit *MIEdit;
    TLabel *SuffixLabel;
    TDBComboBox *SuffixCombo;
    TLabel *Address1Label;
    TDBEdit *Address1Edit;
    TLabel *Address2Label;
    TDBEdit *Address2Edit;
    TLabel *CityLabel;
    TDBEdit *CityEdit;
    TLabel *StateLabel;
    TDBComboBox *StateCombo;
    TLabel *ZipLabel;
    TDBEdit *ZipEdit;
    TLabel *CountryLabel;
    TDBEdit *CountryEdit;
    TLabel *HomePhoneLabel;
    TDBEdit *HomePhoneEdit;
    TLabel *MobilePhoneLabel;
    TDBEdit *MobilePhoneEdit;
    TLabel *EmailLabel;
    TDBEdit *EmailEdit;
    TPanel *ButtonPanel;
    TBitBtn *OKBitBtn;
    TBitBtn *CancelBitBtn;
    TBitBtn *ClearBitBtn;
    TBitBtn *AddressBitBtn;

protected:
    void FormCreate() override;
    void FormShow() override;
    /// Before BlankMemberCDS posts: the upper-case names follow the mixed-case ones.
    virtual void BlankMemberBeforePost(TDataSet *DataSet);
    /// The data field a control is bound to; empty when it is bound to none.
    static QString BoundFieldName(QWidget *Control);
    /// Whether the state is required (no country, or "USA").
    bool StateRequiredNow() const;
    /// The record's field value as text.
    QString RecordText(const QString &FieldName) const;
    /// The ID field of the record (MEMBER_ID, or TEMP_MEMBER_ID with encryption).
    QString IdFieldName() const;
    /// The entry controls of the ID panel, its group boxes included.
    QList<QWidget *> EntryControls() const;
    /// Sets the message line's text, colour and weight.
    void ShowMessageLine(const QString &Text, TColor Color, bool Bold);
    /// The target after PostEm: the assistant's master or the clauser's dataset.
    TDataSet *TargetDataSet() const;
    /// Copies a companion record into the caller's companion dataset.
    void PostCompanion(TDataSet *Companion, TClientDataSet *Blank, bool SetBadAddress);
    /// Saves the record to the cancelled-input file (the ID only encrypted, when it can be).
    void SaveCanceledInput();
    /// Loads the cancelled input of today; false when there is none.
    bool RestoreCanceledInput();
    /// Creates the record empty (or keeps it) and starts a new row.
    void StartNewRecord();
    /// After the record's fields and the ID are in the target, before it is written.
    virtual void BeforeTargetWritten(TDataSet *Target);

    TzbvDatasetAssistant *FDatasetAssistant = nullptr;
    QPointer<TDataSet> FDivisionDataset;
    /// The address button's own completion (the edition splits and joins the ZIP around it).
    QString FAddressResult;
    /// The corrector of the last address verification.
    std::unique_ptr<framework::IAddressCorrector> FAddressCorrector;

private:
    void buildControls();
    void createRecords();
    QPointer<TDataSet> m_clauserDataSet;
    QString m_foundName;
};

/// Options the dialog reads; an option the program does not know counts as off.
namespace newmember_options {
bool BoolOption(const QString &Name);
QString TextOption(const QString &Name);
} // namespace newmember_options
