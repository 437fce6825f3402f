#pragma once

// The communications wizard: one mass communication step by step. The user chooses or creates a
// template, chooses the group of recipients (a stored query over members or employers), writes
// the message, sends it, and may keep the settings as a named template. One form serves merge
// documents, bulk e-mail, bulk text messages and bulk push notifications. A saved template is
// never edited directly: it is copied into the user's work row ("TEMP_" and the user), edited
// and sent from there, and copied back under a name only on Finish.

#include "output/CustzbvLetterChoice.h"
#include "output/core/LetterChoiceWizardRules.h"

#include <QPointer>
#include <functional>
#include <memory>

class TBitBtn;
class TButton;
class TCheckBox;
class TCommunicationsGateway;
class TComboBox;
class TDataSource;
class TDBEdit;
class TDBMemo;
class TEdit;
class TGroupBox;
class TLabel;
class TMemo;
class TPageControl;
class TPanel;
class TRadioButton;
class TRadioGroup;
class TSpeedButton;
class TTabSheet;
class TfrmProgress;

/// The query tool's builder as the wizard uses it: a recipient group made, edited or read by
/// file name inside the query folder. The program installs the query tool's at start-up.
class IWizardQueryBuilder : public IzbvQueryBuilder
{
public:
    /// The required tables and fields; automatic set-up and validation are on exactly when
    /// tables are required.
    virtual void SetRequirements(const QStringList &Tables, const QStringList &Fields) = 0;
    /// A new query file `FileName` (no folder) with the required tables, opened in the
    /// designer; false when nothing was saved.
    virtual bool MakeAndSaveQuery(const QString &FileName) = 0;
    /// Opens the designer on the query file; false when the user did not save.
    virtual bool Activate(const QString &FileName) = 0;
    /// The SQL lines of the query file.
    virtual QStringList GetSQLStrings(const QString &FileName) = 0;
};
using WizardQueryBuilderFactory = std::function<std::unique_ptr<IWizardQueryBuilder>()>;
/// Installs how the wizard's builder is made (nullptr: the wizard has none).
void SetWizardQueryBuilderFactory(WizardQueryBuilderFactory Factory);

class TCustomzbvAutoLetterChoiceWizardForm : public TCustomzbvAutoLetterChoiceForm
{
    Q_OBJECT

public:
    explicit TCustomzbvAutoLetterChoiceWizardForm(QWidget *AOwner = nullptr);
    ~TCustomzbvAutoLetterChoiceWizardForm() override;

    /// 0 merge, 1 e-mail, 2 text, 3 push (the main window's commands pass 1 to 3).
    Q_INVOKABLE void SetWizardType(int Value) { SetWizardType(TWizardType(Value)); }
    virtual void SetWizardType(TWizardType Value);
    TWizardType WizardType() const { return FWizardType; }
    void SetDataModel(IQorlDataModel *Value);
    /// List mode shows the inherited template list instead of the wizard panel.
    virtual void SetListMode(bool Value);
    bool ListMode() const { return FListMode; }
    virtual QString GetCommunicationsFieldName(TRecipientType RecipientType) const;
    virtual void SetQueryRequirements();
    /// Whether the query file's column list names the field.
    bool ValidateQueryType(const QString &QueryFile, const QString &FieldName);
    /// The user's work row code.
    QString WorkCode() const { return FWorkCode; }
    /// The page shown.
    letterwizard::WizardPage CurrentPage() const;

    // ---- handlers (run as the user's clicks run them) -------------------------------------
    void bbNextClick(TObject *Sender);
    void bbSendClick(TObject *Sender);
    void bbFinishClick(TObject *Sender);
    void bbCancelClick(TObject *Sender);
    void bbAttachmentsClick(TObject *Sender);
    void BrowseQueryButtonClick(TObject *Sender);
    void TypeRadioGroupChange(TObject *Sender);
    void UpdateOptInButtonClick(TObject *Sender);
    void UpdateTextInfoLabel();
    // The merge-document page.
    void LabelsButtonClick(TObject *Sender);
    void VariablesBtnClick(TObject *Sender);
    void NewEditButtonClick(TObject *Sender);
    void BrowseButtonClick(TObject *Sender);
    bool CheckOK();

    /// How the wizard reaches the communications service (tests; unset: the main window's).
    static std::function<QObject *()> CommunicationsServiceFinder;

    // ---- state (names as the system's) ----------------------------------------------------
    QString LastEmailCode;
    QString DocumentDirectory;
    QString MessageStr;
    QStringList AttachmentStringList;

    // ---- components -------------------------------------------------------------------------
    TzbvSQLDataSet *AutoLetterWizardLookupSDS;
    TzbvSQLDataSet *AutoLetterTable;
    TzbvSQLDataSet *MemberVarQR;
    TzbvSQLDataSet *TempMasterBDS;
    TDataSource *WizardDS;
    std::unique_ptr<IWizardQueryBuilder> QueryBuilder;

    TPanel *WizardPanel;
    TPageControl *EmailPageControl;
    TTabSheet *IntroSheet, *OptInSheet, *RecipientSheet, *MessageSheet, *SaveSheet;
    TPanel *IntroPanel;
    TRadioButton *rbNewEmail, *rbExistingEmail, *rbDeleteExisting;
    TComboBox *ExistingEmailCombo;
    TEdit *OptInLastUpdatedEdit, *AllOptInsEdit;
    TButton *UpdateOptInButton;
    TLabel *OptInProgressLabel;
    TPanel *RecipientPanel;
    TRadioGroup *TypeRadioGroup;
    TRadioButton *rbNewQuery, *rbExistingQuery;
    TDBEdit *QueryFileEdit;
    TButton *BrowseQueryButton;
    TPageControl *DocMessPageControl;
    TTabSheet *EMailSheet, *DocSheet;
    TLabel *HeadingLabel, *RecipientsLabel, *AttachmentsLabel, *SubjectLabel, *MessageLabel;
    TDBEdit *SubjectEdit;
    TDBMemo *MessageMemo;
    TLabel *TextInfoLabel;
    TDBEdit *LetterEdit, *DestinationEdit;
    TButton *BrowseButton, *NewButton, *EditButton, *DestinationBrowseButton;
    TCheckBox *cbLimitEditResultSet, *CreateNotesCB;
    TMemo *CreateNoteMemo;
    TButton *VariablesBtn, *LabelsButton;
    TPanel *SavePanel;
    TLabel *SaveQuestionLabel;
    TRadioButton *rbNoThanks, *rbSaveAs;
    TEdit *CodeEdit;
    TPanel *ButtonPanel;
    TSpeedButton *FullSSNBtn;
    TBitBtn *bbBack, *bbCancel, *bbNext, *bbFinish, *bbAttachments, *bbSend;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;
    void FormClose(TObject *Sender, TCloseAction &Action) override;
    void FormActivate() override;

    QString CreateMergeDocumentsNotes() override;
    bool MergeFormNeedsWordCheck() override;
    virtual void ReCalibrate();
    virtual void SetControls();
    /// Asks whether to edit the group first; true to go on.
    virtual bool PromptForEditingQuery();

private:
    void buildControls();
    void buildIntroPage();
    void buildOptInPage();
    void buildRecipientPage();
    void buildMessagePage();
    void buildDocumentPage();
    void buildSavePage();
    void buildButtons();
    void showPage(letterwizard::WizardPage Page);
    void leaveIntro();
    void leaveRecipients();
    void loadWorkRow(const QString &TemplateCode);
    void openWorkRow();
    void postWorkRow();
    void fillOptInPage();
    void sendThroughService();
    void CheckValidSettings();
    void answerNoRecords();
    void syncTypeRadioGroup();
    void messageChanged();
    void refreshAttachmentsLabel();
    void refreshLookup();
    bool templateExists();
    void copyFields(TDataSet &From, TDataSet &To);
    IWizardQueryBuilder &builder();
    QString queryFolder() const;
    TRecipientType rowRecipientType() const;
    QString fieldText(const QString &Name) const;
    void setFieldText(const QString &Name, const QString &Value);

    TWizardType FWizardType = wtEmail;
    QString FAutoLetterTypeCode;
    bool FListMode = false;
    IQorlDataModel *FDataModel = nullptr;
    QPointer<TfrmProgress> FProgressForm;
    bool FSanitizingMemo = false;
    bool FOptInInitialPanelLoadHappened = false;
    QString FWorkCode;
    /// This window holds its user's work row (one wizard per user in the program).
    bool FHoldsWorkRow = false;
    bool FSyncingType = false;
    bool FSending = false;
};
