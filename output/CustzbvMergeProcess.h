#pragma once

// The letter merge form: it loads one automatic letter (a row of AUTO_LETTER), builds its merge
// query (narrowed to the caller's record for an individual letter), merges the rows into the
// letter by the RTF engine or the word processor, and shows, prints, opens or e-mails the
// result; notes for the members who got the letter are written after a successful merge. The
// form is never shown itself: the "Letter Choices" question dialog borrows its controls.

#include "framework/zbvScaledForm.h"
#include "output/core/LetterMerge.h"
#include "output/core/msWordMerge.h"
#include "framework/core/ReportServices.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class TButton;
class TCheckBox;
class TcsPropertySaver;
class TComboBox;
class TCustzbvEmailForm;
class TLabel;
class TRadioGroup;
class TzbvSQLDataSet;

enum TMergeType { mtIndividual, mtGroup };

class TCustomzbvMergeProcessForm : public TScaledForm, public IMergeProcessForm
{
    Q_OBJECT

public:
    explicit TCustomzbvMergeProcessForm(QWidget *AOwner = nullptr);
    ~TCustomzbvMergeProcessForm() override;

    // ---- the merge form service ----------------------------------------------------------
    void SetMergeMethod(TMergeMethod Method) override;
    void SetDocumentdirectory(const QString &Folder) override;
    void SetQueryDirectory(const QString &Folder) override { QueryDirectory = Folder; }
    void SetNoteStaffCode(const QString &StaffCode) override { NoteStaffCode = StaffCode; }
    void setDatabaseName(const QString &DatabaseName) override;
    void SetLetterTableName(const QString &TableName) override { LetterTableName = TableName; }
    /// Lets the user choose a letter of the type and merges it for the record of `Condition`.
    /// `DocumentManager` (a record's document panel, may be nullptr) is offered as the place to
    /// keep the merged letter, checked when SaveToDocuments. The save-name prefix is empty.
    void ChooseAndPrintAutoLetter(const QString &LetterGroup, const QString &Condition,
                                  QObject *DocumentManager, bool SaveToDocuments,
                                  bool SaveAsNote) override;
    void PrintAutoLetter(const QString &LetterCode, const QString &Condition, bool Preview,
                         bool SaveToDocuments, bool AllowUserEdit) override;
    void PrintAutoLetterCustom(const QString &LetterCode, const QString &SQL,
                               const QList<QPair<QString, QVariant>> &Params,
                               bool Preview) override;
    bool ChooseAutoLetter(const QString &TypeCode, const QString &AdditionalTypeCode) override;
    void PrintAutoLetter(const QString &LetterCode, const QString &Condition,
                         TfmsMergeOptions AOption, bool DeliveryReceipt, bool ReadReceipt,
                         bool AllowUserEdit) override;
    QString AutoLetterCode() const override { return FAutoLetterCode; }
    QString LetterTypeCode() const override { return FLetterTypeCode; }
    TfmsMergeOptions Option() const override { return FOption; }
    void SetOption(TfmsMergeOptions Value) override { FOption = Value; }
    void RunMerge(const QString &SaveName, QObject *DocumentPanel) override;

    // ---- entry points and form operations -------------------------------------------------
    /// The merge of a known letter for one record, as Option says.
    void PrintAutoLetter(const QString &LetterCode, const QString &Condition,
                         TfmsMergeOptions AOption, const QString &SaveName, QObject *DocumentPanel,
                         bool DeliveryReceipt, bool ReadReceipt, bool AllowUserEdit);
    virtual void SetupQueries();
    void SetupAutoLetterList(const QString &TypeCode, const QString &AdditionalTypeCode);
    /// The "Letter Choices" dialog; false when the user did not press OK.
    bool AskIndividualMergeQuestions(bool AllowSave, bool ForceSave, bool DefaultSave);
    void SetAutoLetterInfo(const QString &LetterCode);
    QString GetFullSourceFileName(const QString &Name) const;
    QString GetFullQueryFileName(const QString &Name) const;
    virtual void SetSQLText(bool AskForParams);
    void SetupIndividualMergeQuery(const QString &Condition);
    void SetupGroupMergeQuery(bool OneRow) { SetupGroupMergeQuery(QString(), OneRow); }
    void SetupGroupMergeQuery(const QString &FieldsToAdd, bool OneRow);
    /// Opens the merge query on SQL (with its named parameters) and checks it.
    virtual void SetAndTestMergeQuery(const QString &SQL,
                                      const QList<QPair<QString, Variant>> &Params = {});
    void CreateNotes();
    void CreateNotesMergeDocuments(const QString &NoteTemplate, const QString &RecipientType);
    bool CreateBlankWordDocument(const QString &FileName, bool Overwrite, const QString &Template);

    // ---- e-mail -------------------------------------------------------------------------------
    /// One message per merge row with an address: the merged letter as attachment or as body.
    void EmailMerge();
    /// One message with the letter's subject and message text to every address of its group
    /// query; more than one address always goes in blind copy.
    void SendEMailMessage(const QString &LetterCode, bool AllowEdit, bool HTML, bool UseBCC);
    /// One SMTP message per row with the letter file as body; false when a send failed.
    bool SendEmails();
    /// The rows whose addresses are among the bad ones, as a CSV file the user names.
    void SaveErrorCSV(const QStringList &BadAddresses, const QString &AddressField);
    void EmailError(const QString &RecipientAddress, const QString &Message, const QString &Status,
                    const QString &RecipientName);

    void SetEMailFrom(const QString &Value) { FEMailFrom = Value; }
    void SetMailServer(const QString &Value) { FMailServer = Value; }
    void SetMailUserName(const QString &Value) { FMailUserName = Value; }
    void SetMailPassword(const QString &Value) { FMailPassword = Value; }
    QString GetMailPassword() const;
    void SetAdditionalAttachmentList(const QStringList &Value)
    {
        FAdditionalAttachmentList = Value;
    }
    QStringList &AdditionalAttachmentList() { return FAdditionalAttachmentList; }
    void SetDefaultAllowUserEdit(bool Value) { FDefaultAllowUserEdit = Value; }
    void SetDefaultReadReceipt(bool Value) { FDefaultReadReceipt = Value; }
    void SetDefaultDeliveryReceipt(bool Value) { FDefaultDeliveryReceipt = Value; }
    QString GetMemberWhereCondition() const { return FMemberWhereCondition; }
    void SetMemberWhereCondition(const QString &Value) { FMemberWhereCondition = Value; }
    TMergeMethod MergeMethod() const { return FMergeMethod; }
    QString DocumentDirectory() const { return FdocumentDirectory; }
    QString DatabaseName() const { return FDatabaseName; }
    int RowsInQuery() const { return FRowsInQuery; }

    /// Replaces the choice dialog (tests); unset shows it.
    static std::function<bool(TCustomzbvMergeProcessForm &Form, bool AllowSave, bool ForceSave,
                              bool DefaultSave)>
        ChoiceDialog;
    /// Makes the e-mail form the merge sends through (tests); unset makes the program's.
    static std::function<TCustzbvEmailForm *()> EmailFormFactory;
    /// The SQL of a letter's query fields (tests); unset asks the report wizard, or takes the
    /// stored SQL when no query file is named.
    static std::function<bool(const QString &QueryText, const QString &QueryFile, QString &SQL,
                              bool AskForParams)>
        QueryFieldsSQL;

    // ---- state (names as the system's) ---------------------------------------------------
    QString LetterTableName = QStringLiteral("Auto_Letter");
    QString QueryDirectory;
    QString NoteStaffCode;
    QString FLetterTypeCode;
    QString SourceFile, QueryFile, QueryText, SQLText;
    QString AddressFieldName = lettermerge::DefaultAddressField;
    QString SubjectLine, NoteTypeCode, NoteText, MessageText, ReturnEMail, BCCAddress, Description;
    bool AsAttachment = false;
    bool CreateNote = false;
    bool HasAddressColumn = false;
    TfmsMergeOptions FOption = fmsPreview;
    TMergeType MergeType = mtIndividual;
    bool CloseWordOnExit = true;
    bool SaveToCentralDocs = false;
    bool NoteAllowed = false;
    QString SendBody;

    TzbvSQLDataSet *AutoLetterQuery;
    TzbvSQLDataSet *AutoLetterListQuery;
    TzbvSQLDataSet *MergeQuery;
    TmsWordMerge *Merge = nullptr;

    TComboBox *LetterLookup;
    TRadioGroup *MergeGroup;
    TCheckBox *PreviewCBX;
    TCheckBox *NoteCBX;
    TCheckBox *GroupCriteriaCBX;
    TCheckBox *cbSaveToCentralDocs;
    TCheckBox *CloseWordCBX;
    TLabel *EMailWarningLabel;
    TLabel *EMailWarningLabel2;
    TButton *FullSSNBtn;
    /// Keeps the Preview and Close Word choices between runs.
    TcsPropertySaver *PropertySaver;

protected:
    void FormCreate() override;
    void FormShow() override;
    /// Runs after a letter was chosen in the drop-down.
    void LetterLookupChange();
    /// The Create Note box of the highlighted letter.
    void UpdateNoteCBXProperties();
    virtual void AfterLetterLookupCloseUp() {}

    QString FDatabaseName = QStringLiteral("Tallyhall32Q");
    QString FdocumentDirectory;
    TMergeMethod FMergeMethod = mmRTF;
    QString FAutoLetterCode;
    QString FWhereCondition, FMemberWhereCondition;
    int FRowsInQuery = 0;
    QString FEMailFrom, FMailServer, FMailUserName, FMailPassword;
    QStringList FAdditionalAttachmentList;
    bool FDefaultAllowUserEdit = true;
    bool FDefaultReadReceipt = false;
    bool FDefaultDeliveryReceipt = false;
    /// The merge query's parameters, kept for the invalid-address report.
    QList<QPair<QString, Variant>> FMergeParams;

private:
    void buildControls();
    TCustzbvEmailForm *makeEmailForm();
    void runRtfMerge();
    void runWordMerge(const QString &SaveName, QObject *DocumentPanel);
    /// Sends, or shows for the user to send, one message of the word-processor merge.
    void sendWordMergeMessage(const TWordMergeMessage &Message);
    void openMergeQuery(const QString &SQL, const QList<QPair<QString, Variant>> &Params);
    void checkAddressField(const QString &Message);
    lettermerge::NoteRun noteRun() const;
    QString mergedLetterText();

    /// Temporary files of this form (merged letters, data files), removed with it.
    QTemporaryDir m_temp;
    /// The word-processor merge's own data file, which its e-mail options keep.
    QString m_wordDataFile;
    bool m_hasMergeType = false;
};

class TCustomYvqMergeProcessForm : public TCustomzbvMergeProcessForm
{
    Q_OBJECT

public:
    explicit TCustomYvqMergeProcessForm(QWidget *AOwner = nullptr)
        : TCustomzbvMergeProcessForm(AOwner)
    {
    }

protected:
    /// Also loads the mail server, user name and password from the options.
    void FormShow() override;
};

class TMergeProcessForm : public TCustomYvqMergeProcessForm
{
    Q_OBJECT

public:
    explicit TMergeProcessForm(QWidget *AOwner = nullptr);
};

namespace output {
/// Installs the merge form as the letters engine's (the label wizard stays the engine's in force
/// before); called by InstallOutput.
void InstallMergeProcess();
} // namespace output
