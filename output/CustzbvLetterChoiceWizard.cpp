/*
 * Runs a paged wizard that composes and sends one bulk communication: an e-mail, a text message, a
 * push notification or a merge document. The pages edit a single AUTO_LETTER row, the work row,
 * whose code is derived from the database user and which the data controls reach through WizardDS.
 * Leaving the first steps deletes and rebuilds that row, from defaults or from a saved template;
 * the recipients step attaches a query file, the message step sends, and the save step copies the
 * row into a named template and removes it. Sending and merging find the row by its code, so
 * pending edits must be posted before they start. A step refuses to advance by throwing, which
 * leaves the current page showing.
 */
#include "output/CustzbvLetterChoiceWizard.h"

#include "comms/CommunicationsInstall.h"
#include "comms/core/AutoLetterCommunicationsAdapter.h"
#include "comms/core/BandwidthUtils.h"
#include "comms/core/CommunicationsMessage.h"
#include "comms/core/CommunicationsService.h"
#include "controls/ScaledLibraryForm.h"
#include "controls/frmProgress.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/OptionUtil.h"
#include "output/CustzbvMergeProcess.h"
#include "output/HTMLPreview.h"
#include "output/core/LetterMerge.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/DataSource.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustMAIN.h"
#include "shell/MAIN.h"
#include "shell/core/MainWindowRules.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace letterwizard;
namespace wizardtext = letterwizard_messages;

namespace {

/// No template code can look like this, so the first pass off the Intro page always loads.
const QString SNoTemplateYet = QStringLiteral("\x01<no template>");
const QString SDeleteTemplateSQL =
    QStringLiteral("Delete from AUTO_LETTER WHERE AUTO_LETTER_CODE = :CODE");
// Selects whole rows because copyFields carries over whatever columns it meets. It also skips the
// first column as the template's code, so the column order of the table matters here.
const QString STemplateByCodeSQL =
    QStringLiteral("select * from AUTO_LETTER where AUTO_LETTER_CODE = :CODE");
// System-table names come back padded with blanks, so VariablesBtnClick trims each one as it reads
// it.
const QString SMemberColumnsSQL =
    QStringLiteral("SELECT rdb$field_name as field_name\nFROM rdb$relation_fields\nWHERE "
                   "rdb$relation_name = 'MEMBER'\norder by rdb$field_name");
/// The merge process writes the recipients of a document merge under the connection that ran
/// it, so one workstation never prints another's labels.
const QString SLabelRowsSQL =
    QStringLiteral("Select * from Auto_Billing_temp_Master\nWhere Report_ID = CURRENT_CONNECTION");
const QString SLabelsReport = QStringLiteral("BillLabels.kzw");
const QString SDocumentFilter = QStringLiteral("MS Word Documents (*.doc *.docx);;All Files (*)");

// Holds the factory in a function-local static, so it exists on first use whatever the start-up
// order of the program. The reference lets SetWizardQueryBuilderFactory replace it; until then it
// is empty and FormCreate makes no builder from it.
WizardQueryBuilderFactory &wizardBuilderFactory()
{
    static WizardQueryBuilderFactory factory;
    return factory;
}

/// The wizards open in this program, to keep one per user: two would share one work row.
QList<QPointer<TCustomzbvAutoLetterChoiceWizardForm>> &openLetterWizards()
{
    // The entries are QPointers, so a wizard that is gone reads as null instead of dangling. Code
    // that walks the list must test each entry before using it.
    static QList<QPointer<TCustomzbvAutoLetterChoiceWizardForm>> list;
    return list;
}

// Returns a folder that a file name can be appended to directly: "D:/Queries" becomes
// "D:/Queries/", while a folder already ending in either kind of slash is returned as it is. An
// empty folder stays empty, because adding a slash would turn "not set" into the root directory.
QString withTrailingBackslash(const QString &Folder)
{
    if (Folder.isEmpty() || Folder.endsWith(u'\\') || Folder.endsWith(u'/'))
        return Folder;
    return Folder + u'/';
}

/// The database user the wizard works for: the program's log-in, else the connection's user.
QString wizardUser(const QString &DatabaseName)
{
    // The log-in comes first because this name feeds the work code: two wizards that get the same
    // name share one work row. The result is empty when there is neither a log-in nor a connection
    // of that name.
    if (AppDB)
        return AppDB->GetCurrentUserID();
    TDatabase *database = Session.FindDatabase(DatabaseName);
    return database ? database->Params().Values(QStringLiteral("User_Name")) : QString();
}

// Raises when the alias is unknown, so callers can take the result by reference without a null
// test.
TDatabase &wizardConnection(const QString &DatabaseName)
{
    TDatabase *database = Session.FindDatabase(DatabaseName);
    if (!database)
        throw Exception(QStringLiteral("Database \"%1\" is not open").arg(DatabaseName));
    return *database;
}

TLabel *wizardLabel(QWidget *Parent, const QString &Caption)
{
    auto *label = new TLabel(Parent);
    label->SetCaption(Caption);
    return label;
}

TBitBtn *wizardButton(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *button = new TBitBtn(Parent);
    button->setObjectName(QLatin1String(Name));
    button->SetCaption(Caption);
    return button;
}

} // namespace

// FormCreate calls the factory once per wizard, so it has to be installed before the wizard is
// created. Replacing it later does not change a wizard that already has its builder.
void SetWizardQueryBuilderFactory(WizardQueryBuilderFactory Factory)
{
    wizardBuilderFactory() = std::move(Factory);
}

// Optional hook for supplying the communications service. While it is empty, sendThroughService
// asks RunningCommunicationsService() instead.
std::function<QObject *()> TCustomzbvAutoLetterChoiceWizardForm::CommunicationsServiceFinder;

TCustomzbvAutoLetterChoiceWizardForm::TCustomzbvAutoLetterChoiceWizardForm(QWidget *AOwner)
    : TCustomzbvAutoLetterChoiceForm(AOwner)
{
    // The datasets get their SQL here but no alias; FormCreate fills that in once the form's
    // DatabaseName is known. AutoLetterTable reads and writes saved templates, while the inherited
    // AutoLetterSDS holds the work row.
    AutoLetterWizardLookupSDS = new TzbvSQLDataSet(this);
    AutoLetterWizardLookupSDS->setObjectName(QStringLiteral("AutoLetterWizardLookupSDS"));
    AutoLetterTable = new TzbvSQLDataSet(this);
    AutoLetterTable->setObjectName(QStringLiteral("AutoLetterTable"));
    AutoLetterTable->SQL().SetText(STemplateByCodeSQL);
    MemberVarQR = new TzbvSQLDataSet(this);
    MemberVarQR->setObjectName(QStringLiteral("MemberVarQR"));
    MemberVarQR->SQL().SetText(SMemberColumnsSQL);
    TempMasterBDS = new TzbvSQLDataSet(this);
    TempMasterBDS->setObjectName(QStringLiteral("TempMasterBDS"));
    TempMasterBDS->SQL().SetText(SLabelRowsSQL);
    // Must exist before buildControls, because the edits and the memo built there bind to it.
    WizardDS = new TDataSource(this);
    WizardDS->setObjectName(QStringLiteral("WizardDS"));
    WizardDS->SetDataSet(AutoLetterSDS);
    buildControls();
    openLetterWizards().append(this);
}

TCustomzbvAutoLetterChoiceWizardForm::~TCustomzbvAutoLetterChoiceWizardForm()
{
    // The message memo outlives this part of the form: the work row's dataset, freed among the
    // children after it, clears the memo as it closes, which must not call back in here.
    MessageMemo->OnChange = nullptr;
    // A QPointer turns null only in the QObject destructor, which runs after this one, so the
    // wizard has to take itself out of the list by hand. The second call drops entries that have
    // already gone null.
    openLetterWizards().removeAll(this);
    openLetterWizards().removeAll(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Controls

void TCustomzbvAutoLetterChoiceWizardForm::buildControls()
{
    // Builds the whole wizard surface beside the controls inherited from the list; SetListMode
    // later decides which of the two is visible.
    WizardPanel = new TPanel(this);
    WizardPanel->setObjectName(QStringLiteral("WizardPanel"));
    WizardPanel->SetCaption(QString());
    WizardPanel->SetAlign(alClient);
    auto *layout = new QVBoxLayout(WizardPanel);
    EmailPageControl = new TPageControl(WizardPanel);
    EmailPageControl->setObjectName(QStringLiteral("EmailPageControl"));
    layout->addWidget(EmailPageControl, 1);
    auto page = [this](const char *Name, const QString &Caption) {
        auto *sheet = new TTabSheet(EmailPageControl);
        sheet->setObjectName(QLatin1String(Name));
        sheet->SetCaption(Caption);
        return sheet;
    };
    // The creation order of the sheets is a contract: CurrentPage and showPage cast between the
    // sheet index and WizardPage. Adding or moving a sheet here means changing that enumeration in
    // step.
    IntroSheet = page("IntroSheet", QStringLiteral("Intro"));
    OptInSheet = page("OptInSheet", QStringLiteral("Opt-In"));
    RecipientSheet = page("RecipientSheet", QStringLiteral("Recipients"));
    MessageSheet = page("MessageSheet", QStringLiteral("Message/Document"));
    SaveSheet = page("SaveSheet", QStringLiteral("Save"));
    buildIntroPage();
    buildOptInPage();
    buildRecipientPage();
    buildMessagePage();
    buildSavePage();
    buildButtons();
    // Added last because buildButtons creates the panel, and so that it sits below the pages.
    layout->addWidget(ButtonPanel);
}

void TCustomzbvAutoLetterChoiceWizardForm::buildIntroPage()
{
    auto *outer = new QVBoxLayout(IntroSheet);
    IntroPanel = new TPanel(IntroSheet);
    IntroPanel->setObjectName(QStringLiteral("IntroPanel"));
    IntroPanel->SetCaption(QString());
    outer->addStretch();
    outer->addWidget(IntroPanel, 0, Qt::AlignHCenter);
    outer->addStretch();
    auto *grid = new QVBoxLayout(IntroPanel);
    rbNewEmail = new TRadioButton(IntroPanel);
    rbNewEmail->setObjectName(QStringLiteral("rbNewEmail"));
    rbExistingEmail = new TRadioButton(IntroPanel);
    rbExistingEmail->setObjectName(QStringLiteral("rbExistingEmail"));
    rbDeleteExisting = new TRadioButton(IntroPanel);
    rbDeleteExisting->setObjectName(QStringLiteral("rbDeleteExisting"));
    ExistingEmailCombo = new TComboBox(IntroPanel);
    ExistingEmailCombo->setObjectName(QStringLiteral("ExistingEmailCombo"));
    ExistingEmailCombo->setMinimumWidth(260);
    grid->addWidget(rbNewEmail);
    grid->addWidget(rbExistingEmail);
    grid->addWidget(ExistingEmailCombo);
    grid->addWidget(rbDeleteExisting);
    rbNewEmail->SetChecked(true);
    // Attachments live in AttachmentStringList and not in the work row, so reloading the row would
    // not reset them. Clearing them on a new choice keeps files picked for one message from going
    // out with another.
    for (TRadioButton *choice : {rbNewEmail, rbExistingEmail, rbDeleteExisting})
        choice->OnClick = [this](TObject *) { AttachmentStringList.clear(); };
    // Picking a template implies "use existing", unless deletion is selected; then the pick names
    // the template to delete and the choice must stay as it is.
    ExistingEmailCombo->OnChange = [this](TObject *) {
        if (!rbDeleteExisting->Checked())
            rbExistingEmail->SetChecked(true);
        AttachmentStringList.clear();
    };
}

void TCustomzbvAutoLetterChoiceWizardForm::buildOptInPage()
{
    // Both edits are read-only displays. fillOptInPage loads them the first time a text-message
    // wizard leaves the Intro page, and again after a successful update.
    auto *outer = new QVBoxLayout(OptInSheet);
    auto *grid = new QGridLayout;
    outer->addStretch();
    outer->addLayout(grid);
    grid->addWidget(wizardLabel(OptInSheet, QStringLiteral("Opt-In Data Last Updated")), 0, 0);
    OptInLastUpdatedEdit = new TEdit(OptInSheet);
    OptInLastUpdatedEdit->setObjectName(QStringLiteral("OptInLastUpdatedEdit"));
    OptInLastUpdatedEdit->setReadOnly(true);
    grid->addWidget(OptInLastUpdatedEdit, 0, 1);
    grid->addWidget(wizardLabel(OptInSheet, QStringLiteral("All SMS Opt-Ins")), 1, 0);
    AllOptInsEdit = new TEdit(OptInSheet);
    AllOptInsEdit->setObjectName(QStringLiteral("AllOptInsEdit"));
    AllOptInsEdit->setReadOnly(true);
    grid->addWidget(AllOptInsEdit, 1, 1);
    UpdateOptInButton = new TButton(OptInSheet);
    UpdateOptInButton->setObjectName(QStringLiteral("UpdateOptInButton"));
    UpdateOptInButton->SetCaption(QStringLiteral("Update Opt-In Data"));
    UpdateOptInButton->OnClick = [this](TObject *Sender) { UpdateOptInButtonClick(Sender); };
    grid->addWidget(UpdateOptInButton, 2, 1, Qt::AlignLeft);
    OptInProgressLabel = new TLabel(OptInSheet);
    OptInProgressLabel->setObjectName(QStringLiteral("OptInProgressLabel"));
    OptInProgressLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    outer->addWidget(OptInProgressLabel);
    outer->addStretch();
}

void TCustomzbvAutoLetterChoiceWizardForm::buildRecipientPage()
{
    auto *outer = new QVBoxLayout(RecipientSheet);
    RecipientPanel = new TPanel(RecipientSheet);
    RecipientPanel->setObjectName(QStringLiteral("RecipientPanel"));
    RecipientPanel->SetCaption(QString());
    outer->addStretch();
    outer->addWidget(RecipientPanel, 0, Qt::AlignHCenter);
    outer->addStretch();
    auto *box = new QVBoxLayout(RecipientPanel);
    TypeRadioGroup = new TRadioGroup(RecipientPanel);
    TypeRadioGroup->setObjectName(QStringLiteral("TypeRadioGroup"));
    TypeRadioGroup->SetCaption(QStringLiteral("Type of Recipients"));
    TypeRadioGroup->SetColumns(2);
    TypeRadioGroup->SetItems({QStringLiteral("Members"), QStringLiteral("Employers")});
    // FSyncingType is set while syncTypeRadioGroup moves the selection to match the row; without
    // this test, that move would be taken for a user's choice and written back.
    TypeRadioGroup->OnClick = [this](TObject *Sender) {
        if (FSyncingType)
            return;
        if (AutoLetterSDS->Active() && AutoLetterSDS->State() == dsBrowse &&
            !AutoLetterSDS->IsEmpty())
            AutoLetterSDS->Edit();
        // RECIPIENTS has to be written before TypeRadioGroupChange runs, because that method reads
        // the type back from the row to pick the address column. Index 1 stores "E"; another index
        // stores "M".
        if (AutoLetterSDS->IsEditing())
            setFieldText(QStringLiteral("RECIPIENTS"), TypeRadioGroup->ItemIndex() == 1
                                                           ? QStringLiteral("E")
                                                           : QStringLiteral("M"));
        TypeRadioGroupChange(Sender);
    };
    box->addWidget(TypeRadioGroup);
    rbNewQuery = new TRadioButton(RecipientPanel);
    rbNewQuery->setObjectName(QStringLiteral("rbNewQuery"));
    rbNewQuery->SetCaption(QStringLiteral("Create a New Group of Recipients"));
    box->addWidget(rbNewQuery);
    rbExistingQuery = new TRadioButton(RecipientPanel);
    rbExistingQuery->setObjectName(QStringLiteral("rbExistingQuery"));
    rbExistingQuery->SetCaption(QStringLiteral("Use an Existing Group of Recipients"));
    box->addWidget(rbExistingQuery);
    auto *row = new QHBoxLayout;
    QueryFileEdit = new TDBEdit(RecipientPanel);
    QueryFileEdit->setObjectName(QStringLiteral("QueryFileEdit"));
    QueryFileEdit->setReadOnly(true);
    QueryFileEdit->SetDataSource(WizardDS);
    QueryFileEdit->SetDataField(QStringLiteral("QUERY_FILE"));
    QueryFileEdit->setMinimumWidth(260);
    BrowseQueryButton = new TButton(RecipientPanel);
    BrowseQueryButton->setObjectName(QStringLiteral("BrowseQueryButton"));
    BrowseQueryButton->SetCaption(QStringLiteral("Select"));
    BrowseQueryButton->SetHint(QStringLiteral("Choose an existing query file"));
    BrowseQueryButton->OnClick = [this](TObject *Sender) { BrowseQueryButtonClick(Sender); };
    row->addSpacing(20);
    row->addWidget(QueryFileEdit, 1);
    row->addWidget(BrowseQueryButton);
    box->addLayout(row);
    // Leaves the row alone when QUERY_FILE is already blank, so selecting this choice does not
    // open an edit without a change to make.
    rbNewQuery->OnClick = [this](TObject *) {
        // A new group has no file until the builder saves one.
        if (AutoLetterSDS->Active() && !fieldText(QStringLiteral("QUERY_FILE")).isEmpty()) {
            // Edit is called from browse state only; a row being inserted or edited can already
            // take the value, and leaveRecipients posts it.
            if (AutoLetterSDS->State() == dsBrowse)
                AutoLetterSDS->Edit();
            setFieldText(QStringLiteral("QUERY_FILE"), QString());
        }
    };
}

void TCustomzbvAutoLetterChoiceWizardForm::buildMessagePage()
{
    auto *outer = new QVBoxLayout(MessageSheet);
    outer->setContentsMargins(0, 0, 0, 0);
    DocMessPageControl = new TPageControl(MessageSheet);
    DocMessPageControl->setObjectName(QStringLiteral("DocMessPageControl"));
    outer->addWidget(DocMessPageControl);
    EMailSheet = new TTabSheet(DocMessPageControl);
    EMailSheet->setObjectName(QStringLiteral("EMailSheet"));
    EMailSheet->SetCaption(QStringLiteral("Subject and Message"));
    DocSheet = new TTabSheet(DocMessPageControl);
    DocSheet->setObjectName(QStringLiteral("DocSheet"));
    DocSheet->SetCaption(QStringLiteral("Merge Document Information"));
    // The user gets no tabs here: showPage picks DocSheet for a merge wizard and EMailSheet for
    // the other types.
    DocMessPageControl->tabBar()->hide();

    auto *box = new QVBoxLayout(EMailSheet);
    HeadingLabel = wizardLabel(EMailSheet, QStringLiteral("Subject and Message"));
    HeadingLabel->setObjectName(QStringLiteral("HeadingLabel"));
    QFont heading = HeadingLabel->font();
    heading.setBold(true);
    HeadingLabel->setFont(heading);
    box->addWidget(HeadingLabel);
    RecipientsLabel = wizardLabel(EMailSheet, QStringLiteral("Recipients: "));
    RecipientsLabel->setObjectName(QStringLiteral("RecipientsLabel"));
    box->addWidget(RecipientsLabel);
    AttachmentsLabel =
        wizardLabel(EMailSheet, QStringLiteral("Attachments:") + u' ' + wizardtext::SNone);
    AttachmentsLabel->setObjectName(QStringLiteral("AttachmentsLabel"));
    box->addWidget(AttachmentsLabel);
    auto *subjectRow = new QHBoxLayout;
    SubjectLabel = wizardLabel(EMailSheet, QStringLiteral("Subject:"));
    SubjectLabel->setObjectName(QStringLiteral("SubjectLabel"));
    SubjectEdit = new TDBEdit(EMailSheet);
    SubjectEdit->setObjectName(QStringLiteral("SubjectEdit"));
    SubjectEdit->SetDataSource(WizardDS);
    SubjectEdit->SetDataField(QStringLiteral("EMAIL_SUBJECT_LINE"));
    subjectRow->addWidget(SubjectLabel);
    subjectRow->addWidget(SubjectEdit, 1);
    box->addLayout(subjectRow);
    MessageLabel = wizardLabel(EMailSheet, QStringLiteral("Message"));
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    box->addWidget(MessageLabel);
    MessageMemo = new TDBMemo(EMailSheet);
    MessageMemo->setObjectName(QStringLiteral("MessageMemo"));
    MessageMemo->SetDataSource(WizardDS);
    MessageMemo->SetDataField(QStringLiteral("MESSAGE_TEXT"));
    MessageMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // This also fires when the dataset fills or clears the memo, not just on typing, so the
    // handler has to cope with a dataset that is not active.
    MessageMemo->OnChange = [this](TObject *) { messageChanged(); };
    box->addWidget(MessageMemo, 1);
    TextInfoLabel = new TLabel(EMailSheet);
    TextInfoLabel->setObjectName(QStringLiteral("TextInfoLabel"));
    TextInfoLabel->SetWordWrap(true);
    // A label does not paint its Window colour by itself; without this, the red and yellow
    // backgrounds set by UpdateTextInfoLabel would not show.
    TextInfoLabel->setAutoFillBackground(true);
    TextInfoLabel->setVisible(false);
    box->addWidget(TextInfoLabel);
    buildDocumentPage();
}

void TCustomzbvAutoLetterChoiceWizardForm::buildDocumentPage()
{
    auto *box = new QVBoxLayout(DocSheet);
    auto *heading = wizardLabel(DocSheet, QStringLiteral("Merge Document Information"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    box->addWidget(heading);
    box->addWidget(wizardLabel(DocSheet, QStringLiteral("Source Document File")));
    auto *row = new QHBoxLayout;
    LetterEdit = new TDBEdit(DocSheet);
    LetterEdit->setObjectName(QStringLiteral("LetterEdit"));
    LetterEdit->SetDataSource(WizardDS);
    LetterEdit->SetDataField(QStringLiteral("SOURCE_FILE"));
    row->addWidget(LetterEdit, 1);
    auto button = [this](const char *Name, const QString &Caption) {
        auto *b = new TButton(DocSheet);
        b->setObjectName(QLatin1String(Name));
        b->SetCaption(Caption);
        return b;
    };
    BrowseButton = button("BrowseButton", QStringLiteral("Browse"));
    BrowseButton->OnClick = [this](TObject *Sender) { BrowseButtonClick(Sender); };
    // New and Edit share one handler, which compares Sender with NewButton to decide whether to
    // ask for a document name.
    NewButton = button("NewButton", QStringLiteral("New"));
    NewButton->OnClick = [this](TObject *Sender) { NewEditButtonClick(Sender); };
    EditButton = button("EditButton", QStringLiteral("Edit"));
    EditButton->OnClick = [this](TObject *Sender) { NewEditButtonClick(Sender); };
    row->addWidget(BrowseButton);
    row->addWidget(NewButton);
    row->addWidget(EditButton);
    box->addLayout(row);
    // The destination file stays on the page, unused by the wizard.
    DestinationEdit = new TDBEdit(DocSheet);
    DestinationEdit->setObjectName(QStringLiteral("DestinationEdit"));
    DestinationEdit->SetDataSource(WizardDS);
    DestinationEdit->SetDataField(QStringLiteral("DESTINATION_FILE"));
    DestinationEdit->setVisible(false);
    DestinationBrowseButton = button("DestinationBrowseButton", QStringLiteral("Browse"));
    DestinationBrowseButton->setVisible(false);
    // Read by NewEditButtonClick alone, which passes it on to the merge query. The sends started
    // from bbSendClick do not look at it.
    cbLimitEditResultSet = new TCheckBox(DocSheet);
    cbLimitEditResultSet->SetCaption(
        QStringLiteral("Limit Query Result to 1 record when editing merge document."));
    cbLimitEditResultSet->setObjectName(QStringLiteral("cbLimitEditResultSet"));
    cbLimitEditResultSet->setChecked(true);
    box->addWidget(cbLimitEditResultSet);
    // Works together with CreateNoteMemo: CreateMergeDocumentsNotes returns the memo's text while
    // this is checked and an empty text otherwise.
    CreateNotesCB = new TCheckBox(DocSheet);
    CreateNotesCB->SetCaption(QStringLiteral("Create notes on member record"));
    CreateNotesCB->setObjectName(QStringLiteral("CreateNotesCB"));
    CreateNotesCB->setChecked(true);
    box->addWidget(CreateNotesCB);
    CreateNoteMemo = new TMemo(DocSheet);
    CreateNoteMemo->setObjectName(QStringLiteral("CreateNoteMemo"));
    box->addWidget(CreateNoteMemo, 1);
    auto *commands = new QHBoxLayout;
    VariablesBtn = button("VariablesBtn", QStringLiteral("Variables"));
    VariablesBtn->OnClick = [this](TObject *Sender) { VariablesBtnClick(Sender); };
    // Gets no handler here; ReCalibrate attaches LabelsButtonClick when the wizard is of the merge
    // type and clears it for the others.
    LabelsButton = button("LabelsButton", QStringLiteral("Print Labels"));
    commands->addWidget(VariablesBtn);
    commands->addStretch();
    commands->addWidget(LabelsButton);
    box->addLayout(commands);
}

void TCustomzbvAutoLetterChoiceWizardForm::buildSavePage()
{
    auto *outer = new QVBoxLayout(SaveSheet);
    SavePanel = new TPanel(SaveSheet);
    SavePanel->setObjectName(QStringLiteral("SavePanel"));
    SavePanel->SetCaption(QString());
    outer->addStretch();
    outer->addWidget(SavePanel, 0, Qt::AlignHCenter);
    outer->addStretch();
    auto *box = new QVBoxLayout(SavePanel);
    SaveQuestionLabel = new TLabel(SavePanel);
    SaveQuestionLabel->setObjectName(QStringLiteral("SaveQuestionLabel"));
    SaveQuestionLabel->SetWordWrap(true);
    // A fixed width lets the wrapped question take the height it needs.
    SaveQuestionLabel->setFixedWidth(420);
    box->addWidget(SaveQuestionLabel);
    rbNoThanks = new TRadioButton(SavePanel);
    rbNoThanks->setObjectName(QStringLiteral("rbNoThanks"));
    rbNoThanks->SetCaption(QStringLiteral("No thanks"));
    box->addWidget(rbNoThanks);
    auto *row = new QHBoxLayout;
    rbSaveAs = new TRadioButton(SavePanel);
    rbSaveAs->setObjectName(QStringLiteral("rbSaveAs"));
    rbSaveAs->SetCaption(QStringLiteral("Yes, save these settings as"));
    // Saving is the preselected answer, so pressing Finish straight away goes on to check the name
    // in CodeEdit.
    rbSaveAs->SetChecked(true);
    CodeEdit = new TEdit(SavePanel);
    CodeEdit->setObjectName(QStringLiteral("CodeEdit"));
    CodeEdit->setMaxLength(35);
    row->addWidget(rbSaveAs);
    row->addWidget(CodeEdit, 1);
    box->addLayout(row);
}

void TCustomzbvAutoLetterChoiceWizardForm::buildButtons()
{
    ButtonPanel = new TPanel(WizardPanel);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->SetCaption(QString());
    auto *row = new QHBoxLayout(ButtonPanel);
    FullSSNBtn = new TSpeedButton(ButtonPanel);
    FullSSNBtn->setObjectName(QStringLiteral("FullSSNBtn"));
    FullSSNBtn->setText(QStringLiteral("Full SSN"));
    // A group index together with "allow all up" makes this lone button a toggle: it stays down
    // when pressed and comes up on the next press.
    FullSSNBtn->SetAllowAllUp(true);
    FullSSNBtn->SetGroupIndex(1);
    // Pressing the button down asks for full numbers, which needs an authorised user and counts as
    // refused without a main window. Releasing it clears the temporary table, and FormClose does
    // the same when the button is still down.
    FullSSNBtn->OnClick = [this](TObject *) {
        if (FullSSNBtn->Down())
            Genutil::SetFullSSNsIfAuthorized(MainForm && MainForm->FullSSNAuthorized(),
                                             QStringLiteral("merge documents"), false);
        else
            Genutil::ClearTempSSNTable();
    };
    bbBack = wizardButton(ButtonPanel, "bbBack", QStringLiteral("Back"));
    bbCancel = wizardButton(ButtonPanel, "bbCancel", QStringLiteral("Cancel"));
    bbNext = wizardButton(ButtonPanel, "bbNext", QStringLiteral("Next"));
    bbFinish = wizardButton(ButtonPanel, "bbFinish", QStringLiteral("Finish"));
    bbAttachments = wizardButton(ButtonPanel, "bbAttachments", QStringLiteral("Attachments"));
    bbSend = wizardButton(ButtonPanel, "bbSend", QStringLiteral("Send Email"));
    row->addWidget(FullSSNBtn);
    row->addWidget(bbAttachments);
    row->addWidget(bbSend);
    row->addStretch();
    row->addWidget(bbBack);
    row->addWidget(bbCancel);
    // Finish takes the place of Next: only one of them shows on a page.
    row->addWidget(bbNext);
    row->addWidget(bbFinish);
    // Back and Next run the same handler, which takes a Sender other than bbBack as forward. A new
    // button wired to it would therefore move forward.
    bbBack->OnClick = [this](TObject *Sender) { bbNextClick(Sender); };
    bbNext->OnClick = [this](TObject *Sender) { bbNextClick(Sender); };
    bbSend->OnClick = [this](TObject *Sender) { bbSendClick(Sender); };
    bbFinish->OnClick = [this](TObject *Sender) { bbFinishClick(Sender); };
    bbCancel->OnClick = [this](TObject *Sender) { bbCancelClick(Sender); };
    bbAttachments->OnClick = [this](TObject *Sender) { bbAttachmentsClick(Sender); };
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void TCustomzbvAutoLetterChoiceWizardForm::FormCreate(TObject *Sender)
{
    SetCancelFormSizing(true);
    // These flags must be set before the inherited FormCreate at the end, which trims the display
    // columns according to HideReminder and HideType.
    SetHideNotes(true);
    SetHideReminder(true);
    SetHideEMailMerge(true);
    SetHideDocument(true);
    SetHideType(true);
    // The global option is a fallback: a QueryFolder already set on the form wins.
    const QString queryOption = QStringLiteral("QueryDirectory");
    if (QueryFolder().isEmpty() && MainOptions() && OptionExists(queryOption))
        SetQueryFolder(GlobalOptionByName(queryOption)->AsString());
    if (wizardBuilderFactory())
        QueryBuilder = wizardBuilderFactory()();
    if (QueryBuilder) {
        // The builder is created here, so a data model given earlier through SetDataModel is
        // handed over now; SetDataModel forwards later changes itself.
        QueryBuilder->SetQueryFolder(queryFolder());
        QueryBuilder->SetDatabaseName(DatabaseName());
        QueryBuilder->SetDataModel(FDataModel);
    }
    // Fills only aliases that are still empty. It has to come before the inherited FormCreate,
    // which opens the AUTO_LETTER table to check its columns.
    for (TzbvSQLDataSet *dataSet : {AutoLetterWizardLookupSDS, AutoLetterTable, MemberVarQR,
                                    TempMasterBDS, AutoLetterSDS, AutoLetterLookupSDS})
        if (dataSet->DatabaseName().isEmpty())
            dataSet->SetDatabaseName(DatabaseName());
    // An empty name stands for "new" in leaveIntro. If this started out empty, a new message would
    // look like the one already loaded and the work row would not be created.
    LastEmailCode = SNoTemplateYet;
    FWorkCode = letterwizard::WorkCode(wizardUser(DatabaseName()));
    TCustomzbvAutoLetterChoiceForm::FormCreate(Sender);
    SetListMode(false);
    // Every page stays reachable by the buttons; the user never sees the tabs.
    for (int i = 0; i < EmailPageControl->PageCount(); ++i)
        EmailPageControl->Pages(i)->SetTabEnabled(true);
    EmailPageControl->tabBar()->hide();
    EmailPageControl->SetActivePage(IntroSheet);
}

void TCustomzbvAutoLetterChoiceWizardForm::FormShow(TObject *Sender)
{
    TCustomzbvAutoLetterChoiceForm::FormShow(Sender);
    // The list's show lays out its own filters and list again.
    SetListMode(FListMode);
    // Stays empty when there is no main window; BrowseButtonClick then finds no folder match and
    // keeps the full path of the chosen document.
    QString folder;
    if (MainForm)
        MainForm->GetDocumentDirectory(folder);
    DocumentDirectory = withTrailingBackslash(folder);
    // Wizards that have not loaded their work row yet do not count, so two can still stand on the
    // Intro page together. loadWorkRow repeats the test at the moment the row is about to be
    // taken.
    for (const auto &other : openLetterWizards())
        if (other && other != this && other->FHoldsWorkRow && other->FWorkCode == FWorkCode) {
            MessageDlg(wizardtext::SWizardAlreadyOpen.arg(wizardUser(DatabaseName())),
                       mtInformation, mbOK);
            // Queued because the form is still being shown; the close runs when control is back in
            // the event loop.
            QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
            return;
        }
}

void TCustomzbvAutoLetterChoiceWizardForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    TCustomzbvAutoLetterChoiceForm::FormClose(Sender, Action);
    // With the button still down, the temporary table may hold full numbers, so it is emptied when
    // the form closes.
    if (FullSSNBtn->Down())
        Genutil::ClearTempSSNTable();
}

void TCustomzbvAutoLetterChoiceWizardForm::FormActivate()
{
    // In wizard mode, activation goes through ReCalibrate instead of the inherited code, which
    // also reads the template names again.
    if (FListMode) {
        TCustomzbvAutoLetterChoiceForm::FormActivate();
        return;
    }
    RunGuarded(this, [this] { ReCalibrate(); });
}

bool TCustomzbvAutoLetterChoiceWizardForm::MergeFormNeedsWordCheck()
{
    // The inherited FormShow asks this when it makes the merge form, so the wizard type should be
    // set before the form is shown.
    return FWizardType == wtMerge;
}

void TCustomzbvAutoLetterChoiceWizardForm::SetDataModel(IQorlDataModel *Value)
{
    // Remembered even without a builder, because the model may arrive before FormCreate has made
    // one.
    FDataModel = Value;
    if (QueryBuilder)
        QueryBuilder->SetDataModel(Value);
}

void TCustomzbvAutoLetterChoiceWizardForm::SetListMode(bool Value)
{
    FListMode = Value;
    // The inherited list and its tool bar, or the wizard: never both.
    for (QWidget *list :
         {static_cast<QWidget *>(ChoiceToolbar), static_cast<QWidget *>(DBListViewer),
          static_cast<QWidget *>(InfoPanel), static_cast<QWidget *>(FilterPanel)})
        if (list)
            list->setVisible(Value);
    // The panel is hidden in wizard mode but not shown in list mode; whether it belongs there
    // depends on the list being empty, which is not known here.
    if (NoItemsPanel && !Value)
        NoItemsPanel->setVisible(false);
    WizardPanel->setVisible(!Value);
    // The list's one-time offer of a first template belongs to the list, not to the wizard.
    if (!Value)
        AutoShowDone = true;
    // In the list, Edit and New open the selected template in the wizard of its channel.
    const auto openInWizard = [this](TObject *) {
        // The code is copied first, because SetWizardType below refreshes the form. Without a
        // selected row nothing happens.
        const QString code = SelectedCode();
        if (code.isEmpty())
            return;
        AutoLetterTable->Close();
        AutoLetterTable->QueryParams().ParamByName(QStringLiteral("CODE")).SetAsString(code);
        AutoLetterTable->Open();
        const QString type =
            AutoLetterTable->IsEmpty()
                ? QString()
                : AutoLetterTable->FieldByName(QStringLiteral("AUTO_LETTER_TYPE_CODE"))
                      ->AsString()
                      .trimmed();
        AutoLetterTable->Close();
        // The type has to be set before the template is picked: it refills ExistingEmailCombo with
        // the names of that type and clears the selection. findText gives -1 when the code is not
        // among them, which leaves nothing selected.
        SetWizardType(WizardTypeOfLetterType(type));
        rbExistingEmail->SetChecked(true);
        ExistingEmailCombo->SetItemIndex(ExistingEmailCombo->findText(code));
        SetListMode(false);
    };
    if (Value) {
        // The inherited New and Edit actions are both replaced, so in list mode neither opens the
        // template edit form. Both need a selected row.
        Edit1->OnClick = openInWizard;
        New1->OnClick = openInWizard;
    }
}

void TCustomzbvAutoLetterChoiceWizardForm::SetWizardType(TWizardType Value)
{
    FWizardType = Value;
    // Must precede ReCalibrate, whose lookup uses this code to fetch the templates of the type.
    FAutoLetterTypeCode = GetLetterTypeCode(Value);
    ReCalibrate();
}

// ---------------------------------------------------------------------------------------------
// Fields of the work row

QString TCustomzbvAutoLetterChoiceWizardForm::fieldText(const QString &Name) const
{
    // A closed dataset and a missing column both read as empty, so callers can ask at any stage.
    // Trimming means that a value made of blanks counts as not filled in.
    if (!AutoLetterSDS->Active())
        return QString();
    TField *field = AutoLetterSDS->FindField(Name);
    return field ? field->AsString().trimmed() : QString();
}

void TCustomzbvAutoLetterChoiceWizardForm::setFieldText(const QString &Name, const QString &Value)
{
    // Empty text is stored as NULL rather than as an empty string. The row must already be in edit
    // or insert state; this method does not change the state itself.
    TField *field = AutoLetterSDS->FieldByName(Name);
    if (Value.isEmpty())
        field->Clear();
    else
        field->SetAsString(Value);
}

TRecipientType TCustomzbvAutoLetterChoiceWizardForm::rowRecipientType() const
{
    return GetRecipientType(fieldText(QStringLiteral("RECIPIENTS")));
}

QString
TCustomzbvAutoLetterChoiceWizardForm::GetCommunicationsFieldName(TRecipientType RecipientType) const
{
    return letterwizard::GetCommunicationsFieldName(FWizardType, RecipientType);
}

void TCustomzbvAutoLetterChoiceWizardForm::SetQueryRequirements()
{
    // What the query must deliver depends on both the recipient type in the row and the wizard
    // type. Call this right before opening the builder, as either may have changed since the last
    // time.
    const QueryRequirements required = QueryRequirementsFor(rowRecipientType(), FWizardType);
    builder().SetRequirements(required.Tables, required.Fields);
}

IWizardQueryBuilder &TCustomzbvAutoLetterChoiceWizardForm::builder()
{
    // Access to the builder goes through here so that a program without one gets "Feature not
    // enabled" instead of a null pointer. The folder is passed on each call, so a QueryFolder
    // changed after FormCreate still takes effect.
    if (!QueryBuilder)
        throw Exception(custmain::SFeatureNotEnabled);
    QueryBuilder->SetQueryFolder(queryFolder());
    return *QueryBuilder;
}

QString TCustomzbvAutoLetterChoiceWizardForm::queryFolder() const
{
    // Ends in a slash when set, because callers append the file name directly: "D:/Q/" +
    // "Renewals.kqb".
    return withTrailingBackslash(QueryFolder());
}

bool TCustomzbvAutoLetterChoiceWizardForm::ValidateQueryType(const QString &QueryFile,
                                                             const QString &FieldName)
{
    // Judges a query file by the columns its SQL selects, not by its name. It raises when there is
    // no builder, which is why TypeRadioGroupChange tests for one first.
    return ColumnListContains(builder().GetSQLStrings(QueryFile), FieldName);
}

void TCustomzbvAutoLetterChoiceWizardForm::postWorkRow()
{
    // Does nothing when no edit is pending, so it can be called on leaving a page without checking
    // first.
    if (AutoLetterSDS->Active() &&
        (AutoLetterSDS->IsEditing()))
        AutoLetterSDS->Post();
}

void TCustomzbvAutoLetterChoiceWizardForm::syncTypeRadioGroup()
{
    // Tells the radio group's OnClick that the selection is moved by code. The scope guard resets
    // the flag even if something below throws; otherwise the user's later clicks would be ignored.
    FSyncingType = true;
    const auto done = qScopeGuard([this] { FSyncingType = false; });
    const TRecipientType type = rowRecipientType();
    // A type that is neither member nor employer leaves both buttons unselected, while
    // RecipientType still becomes "MEMBER".
    TypeRadioGroup->SetItemIndex(type == rtMember ? 0 : type == rtEmployer ? 1 : -1);
    SetRecipientType(type == rtEmployer ? QStringLiteral("EMPLOYER") : QStringLiteral("MEMBER"));
}

// ---------------------------------------------------------------------------------------------
// Pages

letterwizard::WizardPage TCustomzbvAutoLetterChoiceWizardForm::CurrentPage() const
{
    // With no active page the index is -1, which is raised to 0, the Intro page.
    return WizardPage(qMax(0, EmailPageControl->ActivePageIndex()));
}

void TCustomzbvAutoLetterChoiceWizardForm::showPage(WizardPage Page)
{
    EmailPageControl->SetActivePageIndex(int(Page));
    // The Message page is refreshed each time it is shown, because the group and the attachments
    // can have changed since the last visit.
    if (Page == MessagePage) {
        DocMessPageControl->SetActivePage(FWizardType == wtMerge ? DocSheet : EMailSheet);
        RecipientsLabel->SetCaption(QStringLiteral("Recipients: ") +
                                    fieldText(QStringLiteral("QUERY_FILE")));
        refreshAttachmentsLabel();
    }
}

void TCustomzbvAutoLetterChoiceWizardForm::refreshLookup()
{
    AutoLetterWizardLookupSDS->Close();
    ExistingEmailCombo->Clear();
    // The combo has been cleared by now, so a wizard without a type code offers no templates
    // rather than those of the previous type.
    if (FAutoLetterTypeCode.isEmpty())
        return;
    AutoLetterWizardLookupSDS->SQL().SetText(LookupSQL);
    AutoLetterWizardLookupSDS->QueryParams()
        .ParamByName(QStringLiteral("WORK_CODE"))
        .SetAsString(FWorkCode);
    AutoLetterWizardLookupSDS->QueryParams()
        .ParamByName(QStringLiteral("TYPE_CODE"))
        .SetAsString(FAutoLetterTypeCode);
    AutoLetterWizardLookupSDS->Open();
    for (AutoLetterWizardLookupSDS->First(); !AutoLetterWizardLookupSDS->Eof();
         AutoLetterWizardLookupSDS->Next())
        ExistingEmailCombo->AddItem(AutoLetterWizardLookupSDS->Fields()[0]->AsString().trimmed());
    // Nothing is preselected. leaveIntro therefore asks for a name instead of silently taking, or
    // deleting, the first template in the list.
    ExistingEmailCombo->SetItemIndex(-1);
}

void TCustomzbvAutoLetterChoiceWizardForm::ReCalibrate()
{
    // Brings texts, visible controls and the template list in line with FWizardType. It runs when
    // the type is set and when the wizard is activated, so it must give the same result when
    // repeated.
    AutoLetterWizardLookupSDS->Close();
    const WizardTexts texts = TextsFor(FWizardType);
    SetCaption(texts.Caption);
    bbSend->SetCaption(texts.SendButton);
    rbNewEmail->SetCaption(texts.CreateNew);
    rbExistingEmail->SetCaption(texts.UseExisting);
    rbDeleteExisting->SetCaption(texts.DeleteExisting);
    const bool merge = FWizardType == wtMerge;
    CreateNoteMemo->setVisible(merge);
    CreateNotesCB->setVisible(merge);
    VariablesBtn->setVisible(merge);
    // Cleared first because the type can change while the form lives: a wizard that was a merge
    // and is now an e-mail must not keep the handler.
    LabelsButton->OnClick = {};
    if (merge)
        LabelsButton->OnClick = [this](TObject *Sender) { LabelsButtonClick(Sender); };
    TextInfoLabel->setVisible(FWizardType == wtSMS);
    if (FWizardType == wtSMS)
        UpdateTextInfoLabel();
    SubjectLabel->SetCaption(FWizardType == wtPushNotification ? QStringLiteral("Title:")
                                                               : QStringLiteral("Subject:"));
    OptInSheet->SetEnabled(FWizardType == wtSMS);
    // The type may be set before the form has a database; the lookup is skipped then, and a later
    // ReCalibrate fills the combo.
    if (AutoLetterSDS->Database() || !DatabaseName().isEmpty())
        refreshLookup();
    SetControls();
}

void TCustomzbvAutoLetterChoiceWizardForm::SetControls()
{
    // Whether an existing template can be chosen depends on the inherited list's dataset having
    // rows, not on how many names the combo shows for this type.
    const bool anyTemplate = AutoLetterLookupSDS->Active() && !AutoLetterLookupSDS->IsEmpty();
    rbExistingEmail->SetEnabled(anyTemplate);
    ExistingEmailCombo->SetEnabled(anyTemplate);
    const WizardPage page = CurrentPage();
    // Derives the button states from the current page, type and FSending alone, so call it after
    // changing one of these. For example, an e-mail wizard on the Message page shows Back, Next,
    // Attachments and Send; on the Save page Finish replaces Next.
    bbBack->SetEnabled(page != IntroPage);
    bbNext->setVisible(page != SavePage);
    bbSend->setVisible(page == MessagePage);
    bbAttachments->setVisible(page == MessagePage && FWizardType == wtEmail);
    bbFinish->setVisible(page == SavePage);
    FullSSNBtn->setVisible(FWizardType == wtMerge && MainForm && MainForm->EncryptedSSN &&
                           MainForm->FullSSNAuthorized());
    bbAttachments->SetEnabled(!FSending);
    bbSend->SetEnabled(!FSending);
}

void TCustomzbvAutoLetterChoiceWizardForm::bbNextClick(TObject *Sender)
{
    // The work for leaving a page comes before showPage at the end. An exception from leaveIntro
    // or leaveRecipients thus skips the move, and that is how those methods keep the user on the
    // page.
    const bool forward = Sender != bbBack;
    const WizardPage page = CurrentPage();
    if (forward) {
        // A text-message wizard goes through the Opt-In page first, so it only fills that page
        // here. Its work row is loaded by leaveIntro one step later, when the Opt-In page is left.
        if (page == IntroPage && FWizardType == wtSMS) {
            if (!FOptInInitialPanelLoadHappened)
                fillOptInPage();
        } else if (page == IntroPage || page == OptInPage) {
            leaveIntro();
        } else if (page == RecipientPage) {
            leaveRecipients();
        } else if (page == MessagePage) {
            // Next leaves the Message page without sending, so a message can be saved as a
            // template without being sent.
            postWorkRow();
            SaveQuestionLabel->SetCaption(wizardtext::SSaveQuestion +
                                          TextsFor(FWizardType).SaveQuestionEnd);
            // The centred panel takes its labels' plain size hints: room for every line.
            SaveQuestionLabel->setMinimumHeight(
                SaveQuestionLabel->heightForWidth(SaveQuestionLabel->width()));
        }
    } else if (page == RecipientPage || page == MessagePage) {
        // Going back keeps what was typed: the edits are posted, not cancelled.
        postWorkRow();
    }
    showPage(NextPage(page, forward, FWizardType));
    SetControls();
}

// Turns the Intro choice into a loaded work row. The name stays empty for a new message, and an
// existing template's name is also put into CodeEdit as the suggested name for saving.
void TCustomzbvAutoLetterChoiceWizardForm::leaveIntro()
{
    QString name;
    if (rbExistingEmail->Checked() || rbDeleteExisting->Checked()) {
        name = ExistingEmailCombo->currentText().trimmed();
        if (name.isEmpty()) {
            if (ExistingEmailCombo->CanFocus())
                ExistingEmailCombo->SetFocus();
            throw Exception(wizardtext::SExistingNameRequired);
        }
        CodeEdit->SetText(name);
    }
    if (rbDeleteExisting->Checked()) {
        if (MessageDlg(wizardtext::SDeleteTemplate.arg(name), mtConfirmation, mbOKCancel) == mrOk) {
            TSQLQuery remove;
            // Deletes by a statement of its own on the form's connection, so neither the work row
            // nor AutoLetterTable has to be moved to the template.
            remove.SetSQLConnection(&wizardConnection(DatabaseName()));
            remove.SQL().SetText(SDeleteTemplateSQL);
            remove.ParamByName(QStringLiteral("CODE")).SetAsString(name);
            remove.ExecSQL();
            refreshLookup();
        }
        // Deleting stays on the first page.
        throw EAbort(QString());
    }
    // Going back and then forward with the same choice keeps the user's edits. With "WELCOME"
    // loaded, choosing "WELCOME" again skips the reload, while "RENEWAL" replaces the work row.
    // LastEmailCode is set after the load, so a load that throws is tried again next time.
    if (name != LastEmailCode) {
        loadWorkRow(name);
        LastEmailCode = name;
    }
    // A template that brings its own query file starts on "existing group"; otherwise "new group"
    // is offered.
    const bool hasGroup = !fieldText(QStringLiteral("QUERY_FILE")).isEmpty();
    rbNewQuery->SetChecked(!hasGroup);
    rbExistingQuery->SetChecked(hasGroup);
    syncTypeRadioGroup();
    // Refreshes the list and selects the work row in it, because the inherited merge and send
    // operations work on the selected row.
    RefreshDataProc(this);
    SetSelection(FWorkCode);
}

void TCustomzbvAutoLetterChoiceWizardForm::openWorkRow()
{
    // Closing first makes the dataset fetch the row again with the current work code. Edits that
    // have not been posted are lost, so callers that need them must post beforehand.
    AutoLetterSDS->Close();
    AutoLetterSDS->QueryParams()
        .ParamByName(QStringLiteral("Auto_Letter_Code"))
        .SetAsString(FWorkCode);
    AutoLetterSDS->Open();
}

void TCustomzbvAutoLetterChoiceWizardForm::loadWorkRow(const QString &TemplateCode)
{
    // Two wizards of one user would delete each other's work row.
    for (const auto &other : openLetterWizards())
        if (other && other != this && other->FHoldsWorkRow && other->FWorkCode == FWorkCode)
            throw Exception(wizardtext::SWizardAlreadyOpen.arg(wizardUser(DatabaseName())));
    // Set before the row is touched, so the check in another wizard already counts this one as the
    // owner.
    FHoldsWorkRow = true;
    openWorkRow();
    // A row can be left from an earlier run, since Cancel does not delete it. It has to go before
    // the insert below uses the same code again.
    if (!AutoLetterSDS->IsEmpty())
        AutoLetterSDS->Delete();
    AutoLetterSDS->Insert();
    setFieldText(QStringLiteral("AUTO_LETTER_CODE"), FWorkCode);
    // Defaults are written first so that a template's values can replace them in copyFields.
    setFieldText(QStringLiteral("EMAIL_AS_ATTACHMENT"), QStringLiteral("F"));
    setFieldText(QStringLiteral("CREATE_NOTE"), QStringLiteral("F"));
    setFieldText(QStringLiteral("MERGE_TYPE"), QStringLiteral("B"));
    setFieldText(QStringLiteral("EMAIL_ADDRESS_FIELDNAME"), QStringLiteral("E_MAIL_ADDRESS"));
    if (FWizardType == wtEmail)
        setFieldText(QStringLiteral("AUTO_LETTER_TYPE_CODE"), QStringLiteral("EM"));
    if (!TemplateCode.isEmpty()) {
        AutoLetterTable->Close();
        AutoLetterTable->QueryParams()
            .ParamByName(QStringLiteral("CODE"))
            .SetAsString(TemplateCode);
        AutoLetterTable->Open();
        if (AutoLetterTable->IsEmpty()) {
            // The template may have disappeared since the combo was filled. The half-built insert
            // is dropped, so no work row is left behind.
            AutoLetterSDS->Cancel();
            throw Exception(wizardtext::SProblemLocating);
        }
        copyFields(*AutoLetterTable, *AutoLetterSDS);
        AutoLetterTable->Close();
    }
    // Tested after the copy, because a template without a recipient type would leave the field
    // blank. Members are the fallback.
    if (fieldText(QStringLiteral("RECIPIENTS")).isEmpty())
        setFieldText(QStringLiteral("RECIPIENTS"), QStringLiteral("M"));
    // The recipient type of the row picks the address column, as choosing it on the
    // Recipients page does.
    setFieldText(QStringLiteral("EMAIL_ADDRESS_FIELDNAME"),
                 GetCommunicationsFieldName(rowRecipientType()));
    AutoLetterSDS->Post();
}

// Matches columns by name and passes over those the target lacks. It runs in both directions,
// template to work row and back, and leaving out the first column lets each row keep its own code.
// The target must be in edit or insert state.
void TCustomzbvAutoLetterChoiceWizardForm::copyFields(TDataSet &From, TDataSet &To)
{
    // Every field but the first, the template's code.
    for (int i = 1; i < From.FieldCount(); ++i) {
        TField *source = From.Fields()[i];
        if (TField *target = To.FindField(source->FieldName()))
            target->SetValue(source->Value());
    }
}

void TCustomzbvAutoLetterChoiceWizardForm::leaveRecipients()
{
    if (FWizardType == wtSMS) {
        SubjectLabel->setVisible(false);
        SubjectEdit->setVisible(false);
    }
    if (AutoLetterSDS->State() == dsBrowse)
        AutoLetterSDS->Edit();
    // Asked once: a type code that came with the template, or from an earlier pass over this page,
    // is kept without another question.
    if (fieldText(QStringLiteral("AUTO_LETTER_TYPE_CODE")).isEmpty()) {
        if (FWizardType != wtMerge) {
            setFieldText(QStringLiteral("AUTO_LETTER_TYPE_CODE"), FAutoLetterTypeCode);
        } else {
            // For a merge the code depends on the answer. Yes gives "E" for employers or "M" for
            // members, No gives "G", and Cancel stops the step and stays on the page.
            const bool employer = rowRecipientType() == rtEmployer;
            const TModalResult answer = MessageDlg(employer ? wizardtext::SEmployerIndividual
                                                            : wizardtext::SMemberIndividual,
                                                   mtConfirmation, mbYesNoCancel);
            if (answer == mrCancel)
                throw EAbort(QString());
            setFieldText(QStringLiteral("AUTO_LETTER_TYPE_CODE"),
                         answer == mrYes ? (employer ? QStringLiteral("E") : QStringLiteral("M"))
                                         : QStringLiteral("G"));
        }
    }
    // A new group gets its name here, without the extension: "Renewals" is saved as
    // "Renewals.kqb". An empty name or a cancelled prompt aborts the step quietly.
    if (rbNewQuery->Checked()) {
        QString name;
        if (!ScaledInputQuery(wizardtext::SNewGroupTitle, wizardtext::SNewGroupPrompt, name) ||
            name.trimmed().isEmpty())
            throw EAbort(QString());
        name = name.trimmed();
        if (QFileInfo::exists(queryFolder() + name + QStringLiteral(".kqb")) &&
            MessageDlg(wizardtext::SGroupExists.arg(name), mtWarning, mbYesNo) != mrYes)
            throw EAbort(QString());
        if (MainForm)
            MainForm->InitializeZorvanForm(false);
        // The requirements must reach the builder before it opens, so that the new query is built
        // for the columns this kind of sending needs.
        SetQueryRequirements();
        if (!builder().MakeAndSaveQuery(name + QStringLiteral(".kqb")))
            throw EAbort(QString());
        // Written only after the builder has saved the query, so a cancelled builder does not
        // leave the row pointing at a missing file. Switching to "existing group" then makes a
        // later pass reuse this file instead of asking for a new name.
        setFieldText(QStringLiteral("QUERY_FILE"), name + QStringLiteral(".kqb"));
        rbExistingQuery->SetChecked(true);
    } else {
        if (fieldText(QStringLiteral("QUERY_FILE")).isEmpty())
            throw Exception(wizardtext::SExistingGroupRequired);
        if (!PromptForEditingQuery())
            throw EAbort(QString());
    }
    postWorkRow();
}

bool TCustomzbvAutoLetterChoiceWizardForm::PromptForEditingQuery()
{
    // Declining to edit counts as success. False comes back only from the builder itself, and
    // leaveRecipients then stays on the page.
    if (MessageDlg(wizardtext::SEditGroupFirst, mtConfirmation, mbYesNo) != mrYes)
        return true;
    SetQueryRequirements();
    return builder().Activate(fieldText(QStringLiteral("QUERY_FILE")));
}

void TCustomzbvAutoLetterChoiceWizardForm::BrowseQueryButtonClick(TObject *)
{
    std::unique_ptr<TSelectQueryFileDlg> dialog(TForm::Create<TSelectQueryFileDlg>(nullptr));
    dialog->SetDirectory(queryFolder());
    if (dialog->ShowModal() != mrOk || dialog->FileName().isEmpty())
        return;
    // Only the bare name is stored, because the file is looked up in the query folder when it is
    // used. The column holds "Renewals.kqb", not a path.
    const QString file = QFileInfo(dialog->FileName()).fileName();
    const TRecipientType type = rowRecipientType();
    const QString field = GetCommunicationsFieldName(type);
    // An e-mail needs the address column of the chosen recipient type in the query. A file without
    // it is turned down before the row is changed, so the previous group stays.
    if (FWizardType == wtEmail && !ValidateQueryType(file, field)) {
        MessageDlg(wizardtext::SWrongQueryFile.arg(TypeRadioGroup->ItemIndex() == 1
                                                       ? QStringLiteral("Employers")
                                                       : QStringLiteral("Members")),
                   mtError, mbOK);
        throw EAbort(QString());
    }
    if (AutoLetterSDS->State() == dsBrowse)
        AutoLetterSDS->Edit();
    setFieldText(QStringLiteral("QUERY_FILE"), file);
    rbExistingQuery->SetChecked(true);
}

void TCustomzbvAutoLetterChoiceWizardForm::TypeRadioGroupChange(TObject *)
{
    // Runs after the OnClick handler has written RECIPIENTS. The steps further down need a row in
    // edit or insert state; without one, just the RecipientType property follows the selection.
    SetRecipientType(TypeRadioGroup->ItemIndex() == 1 ? QStringLiteral("EMPLOYER")
                                                      : QStringLiteral("MEMBER"));
    if (TypeRadioGroup->ItemIndex() < 0 ||
        (AutoLetterSDS->State() != dsEdit && AutoLetterSDS->State() != dsInsert))
        return;
    const QString field = GetCommunicationsFieldName(rowRecipientType());
    const QString file = fieldText(QStringLiteral("QUERY_FILE"));
    // A group made for the other recipient type may lack the address column that is now needed.
    // Switching from Members to Employers, for example, clears a file that does not select the
    // employer column, and the user has to pick another. The builder is tested first because
    // ValidateQueryType raises without one.
    if (rbExistingQuery->Checked() && !file.isEmpty() && QueryBuilder &&
        !ValidateQueryType(file, field))
        setFieldText(QStringLiteral("QUERY_FILE"), QString());
    setFieldText(QStringLiteral("EMAIL_ADDRESS_FIELDNAME"), field);
}

// ---------------------------------------------------------------------------------------------
// The message

void TCustomzbvAutoLetterChoiceWizardForm::messageChanged()
{
    // Replacing the memo's text below triggers this handler again; the flag ends that inner call
    // at once.
    if (FSanitizingMemo)
        return;
    if (FWizardType == wtEmail || FWizardType == wtSMS) {
        const QString original = MessageMemo->toPlainText();
        // The caret goes in with the text, so that CleanTyping can say where it belongs after the
        // replacement.
        const CleanedTyping cleaned = CleanTyping(original, MessageMemo->textCursor().position());
        if (cleaned.Changed) {
            FSanitizingMemo = true;
            const auto done = qScopeGuard([this] { FSanitizingMemo = false; });
            // The memo is bound to the row, so a row in browse state is opened for editing before
            // its text is replaced.
            if (AutoLetterSDS->Active() && AutoLetterSDS->State() == dsBrowse &&
                !AutoLetterSDS->IsEmpty())
                AutoLetterSDS->Edit();
            MessageMemo->setPlainText(cleaned.Text);
            QTextCursor cursor = MessageMemo->textCursor();
            // setPlainText puts the caret at the start, so it is restored here, limited to the new
            // text. A caret of 12 in a text now 10 characters long ends up at 10.
            cursor.setPosition(qBound(0, cleaned.Caret, int(cleaned.Text.size())));
            MessageMemo->setTextCursor(cursor);
        }
    }
    UpdateTextInfoLabel();
}

void TCustomzbvAutoLetterChoiceWizardForm::UpdateTextInfoLabel()
{
    if (FWizardType != wtSMS)
        return;
    const TextInfoLine line = TextInfoFor(MessageMemo->toPlainText());
    TextInfoLabel->SetCaption(line.Text);
    QPalette palette = TextInfoLabel->palette();
    QFont font = TextInfoLabel->font();
    // Each style sets both colours and the weight, because palette and font start from what the
    // label shows now. A style that left one out would keep it from the previous message length.
    switch (line.Style) {
    case TextInfoLine::Alarm:
        palette.setColor(QPalette::Window, Qt::red);
        palette.setColor(QPalette::WindowText, Qt::white);
        font.setBold(true);
        break;
    case TextInfoLine::Notice:
        palette.setColor(QPalette::Window, QColor(255, 255, 128));
        palette.setColor(QPalette::WindowText, Qt::black);
        font.setBold(true);
        break;
    case TextInfoLine::Plain:
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
        palette.setColor(QPalette::WindowText, Qt::black);
        font.setBold(false);
        break;
    }
    TextInfoLabel->setPalette(palette);
    TextInfoLabel->setFont(font);
}

void TCustomzbvAutoLetterChoiceWizardForm::refreshAttachmentsLabel()
{
    QStringList names;
    // Shows file names without folders, joined as in "a.pdf; b.doc"; an empty list shows the
    // "none" text.
    for (const QString &file : AttachmentStringList)
        names << QFileInfo(file).fileName();
    AttachmentsLabel->SetCaption(
        QStringLiteral("Attachments:") + u' ' +
        (names.isEmpty() ? wizardtext::SNone : names.join(QStringLiteral("; "))));
}

void TCustomzbvAutoLetterChoiceWizardForm::bbAttachmentsClick(TObject *)
{
    if (ManageListOfFiles(AttachmentStringList, wizardtext::SManageAttachments))
        refreshAttachmentsLabel();
}

// ---------------------------------------------------------------------------------------------
// Sending

void TCustomzbvAutoLetterChoiceWizardForm::CheckValidSettings()
{
    const QString file = fieldText(QStringLiteral("QUERY_FILE"));
    // A missing recipients file is an error that cannot be confirmed away, so the user is taken
    // back to the Recipients page before the exception. An empty subject or message further down
    // only asks, and anything but Yes stops the send.
    if (file.isEmpty() || !QFileInfo::exists(queryFolder() + file)) {
        showPage(RecipientPage);
        SetControls();
        QueryFileEdit->selectAll();
        throw Exception(wizardtext::SMissingRecipientsFile);
    }
    if (FWizardType == wtEmail && fieldText(QStringLiteral("EMAIL_SUBJECT_LINE")).isEmpty() &&
        MessageDlg(wizardtext::SNoSubject, mtWarning, mbYesNo) != mrYes)
        throw EAbort(QString());
    if (fieldText(QStringLiteral("MESSAGE_TEXT")).isEmpty() &&
        MessageDlg(wizardtext::SNoMessage, mtWarning, mbYesNo) != mrYes)
        throw EAbort(QString());
}

void TCustomzbvAutoLetterChoiceWizardForm::bbSendClick(TObject *)
{
    // The progress handlers of a service send process pending events, so a second click can arrive
    // while the first is still running. This test keeps it from starting another send.
    if (FSending)
        return;
    FSending = true;
    // Clears the flag before refreshing the buttons, since SetControls reads it. It runs on each
    // way out, including the early return for merges and the exceptions.
    const auto done = qScopeGuard([this] {
        FSending = false;
        SetControls();
    });
    postWorkRow();
    try {
        if (FWizardType == wtMerge) {
            // The preview merge of the work row; notes and label rows follow from RecipientType.
            RefreshDataProc(this);
            SetSelection(FWorkCode);
            SetMergeMenuAndButtons();
            // An empty wizard list leaves the inherited attachment list untouched instead of
            // overwriting it.
            if (!AttachmentStringList.isEmpty())
                SetAdditionalAttachmentList(AttachmentStringList);
            StartMerge(fmsPreview);
            // A preview merge stays on the Message page, so the labels of the merged recipients
            // can be printed from there.
            return;
        }
        if (FWizardType == wtEmail) {
            MergeForm().SetQueryDirectory(queryFolder());
            RefreshDataProc(this);
            SetSelection(FWorkCode);
            SetMergeMenuAndButtons();
            if (!AttachmentStringList.isEmpty())
                SetAdditionalAttachmentList(AttachmentStringList);
            // Checked after the template is loaded but before anything goes out. True in the next
            // call puts the recipients in blind copy, so they do not see each other's addresses.
            CheckValidSettings();
            SendEMailMessage(true);
        } else {
            sendThroughService();
        }
    } catch (const ENoRecordsInQuery &) {
        // An empty group is answered with a question instead of an error text. The abort that
        // follows keeps the wizard from moving to the Save page as if something had been sent.
        answerNoRecords();
        throw EAbort(QString());
    }
    showPage(SavePage);
    SetControls();
    AdditionalAttachmentList().clear();
}

void TCustomzbvAutoLetterChoiceWizardForm::answerNoRecords()
{
    // Yes opens the group in the builder so that its conditions can be changed; No acts as if Back
    // had been pressed. Either way the user has to press Send again.
    if (MessageDlg(NoRecordsQuestion(FWizardType), mtError, mbYesNo) == mrYes) {
        SetQueryRequirements();
        builder().Activate(fieldText(QStringLiteral("QUERY_FILE")));
    } else {
        bbNextClick(bbBack);
    }
}

void TCustomzbvAutoLetterChoiceWizardForm::sendThroughService()
{
    // Sends a text or push notification: the merge form turns the work row and its query file into
    // the recipients query, an adapter pairs that query with the row, and the communications
    // service sends the result.
    CheckValidSettings();
    TCustomzbvMergeProcessForm &merge = MergeForm();
    merge.SetQueryDirectory(queryFolder());
    merge.SetupQueries();
    merge.SetAutoLetterInfo(FWorkCode);
    const TRecipientType recipients = rowRecipientType();
    // The false arguments ask for the whole group, where NewEditButtonClick passes its limit box
    // to fetch one record for editing. A row that is neither member nor employer cannot be sent.
    if (recipients == rtMember)
        merge.SetupGroupMergeQuery(QStringLiteral("Member.member_table_id"), false);
    else if (recipients == rtEmployer)
        merge.SetupGroupMergeQuery(false);
    else
        throw Exception(wizardtext::SRecipientTypeUndefined);
    // Read again so that the adapter works from the stored row. bbSendClick has posted the edits
    // by then.
    openWorkRow();
    auto adapter = TAutoLetterCommunicationsAdapter::CreateWithDatasets(
        AutoLetterSDS, wizardUser(DatabaseName()), DatabaseName(),
        FWizardType == wtSMS ? cctSMS : cctPushNotification, merge.MergeQuery);
    adapter->SetDestinationFieldname(GetCommunicationsFieldName(recipients));
    QObject *found = CommunicationsServiceFinder ? CommunicationsServiceFinder()
                                                 : RunningCommunicationsService();
    auto *service = qobject_cast<TCommunicationsService *>(found);
    // The cast gives null both when no service is found and when the object found is of another
    // class, so one test covers both.
    if (!service)
        throw Exception(comms_service_messages::SServiceMustBeEnabled);
    // The service outlives this send and may have handlers of its own. They are put back by the
    // guard even after an exception, because the handlers set below capture this wizard and must
    // not stay behind when it closes.
    const TGatewayNotifyEvent previousStart = service->OnSendStart;
    const TProgressProc previousProgress = service->OnSendProgress;
    const TGatewayNotifyEvent previousEnd = service->OnSendEnd;
    const auto restore = qScopeGuard([&] {
        service->OnSendStart = previousStart;
        service->OnSendProgress = previousProgress;
        service->OnSendEnd = previousEnd;
        delete FProgressForm;
    });
    service->OnSendStart = [this](TCommunicationsGateway *) {
        FProgressForm = TForm::Create<TfrmProgress>(nullptr);
        FProgressForm->SetFormStyle(fsStayOnTop);
        FProgressForm->Show();
    };
    service->OnSendProgress = [this](int Current, int Total, const QString &Text) {
        if (FProgressForm) {
            FProgressForm->SetMax(Total);
            FProgressForm->SetPosition(Current);
            FProgressForm->SetComment(Text);
            FProgressForm->SetCaption(Text);
        }
        // Keeps the progress window painting during the send. It also lets clicks through, which
        // is what FSending is there for.
        QCoreApplication::processEvents();
    };
    service->OnSendEnd = [this](TCommunicationsGateway *) {
        delete FProgressForm;
        QCoreApplication::processEvents();
    };
    service->Notify(*adapter);
}

// ---------------------------------------------------------------------------------------------
// Finish and Cancel

bool TCustomzbvAutoLetterChoiceWizardForm::templateExists()
{
    // Leaves AutoLetterTable open on the result, because bbFinishClick goes on to Edit the row
    // found or Insert a new one. The name is taken from CodeEdit, so the checked name must be
    // written there first.
    AutoLetterTable->Close();
    AutoLetterTable->QueryParams()
        .ParamByName(QStringLiteral("CODE"))
        .SetAsString(CodeEdit->Text().trimmed());
    AutoLetterTable->Open();
    return !AutoLetterTable->IsEmpty();
}

void TCustomzbvAutoLetterChoiceWizardForm::bbFinishClick(TObject *)
{
    postWorkRow();
    if (rbSaveAs->Checked()) {
        QString name;
        try {
            // The work code is passed along with the typed name for the check. A refused name puts
            // the cursor back in the edit, and rethrowing stops Finish before anything is saved or
            // deleted.
            name = CheckSaveName(CodeEdit->Text(), FWorkCode);
        } catch (const Exception &) {
            CodeEdit->SetFocus();
            if (!CodeEdit->Text().trimmed().isEmpty())
                CodeEdit->selectAll();
            throw;
        }
        CodeEdit->SetText(name);
        const bool exists = templateExists();
        if (exists) {
            if (MessageDlg(wizardtext::SOverwriteSettings.arg(name), mtConfirmation, mbYesNo) !=
                mrYes)
                throw EAbort(QString());
            AutoLetterTable->Edit();
        } else {
            AutoLetterTable->Insert();
            // Set by hand because copyFields skips the code column. When overwriting, the existing
            // row already has its code.
            AutoLetterTable->FieldByName(QStringLiteral("AUTO_LETTER_CODE"))->SetAsString(name);
        }
        openWorkRow();
        copyFields(*AutoLetterSDS, *AutoLetterTable);
        // Done after the copy, which would otherwise overwrite it. A new template gets a
        // description made from the work row's and the new name; an overwritten one takes the work
        // row's description as copied.
        if (!exists)
            AutoLetterTable->FieldByName(QStringLiteral("DESCRIPTION"))
                ->SetAsString(
                    NewTemplateDescription(fieldText(QStringLiteral("DESCRIPTION")), name));
        AutoLetterTable->Post();
        AutoLetterTable->Close();
        // The text depends on whether files were attached, since attachments are not columns of
        // the row and copyFields does not carry them into the template.
        ShowMessage(SettingsSavedText(!AttachmentStringList.isEmpty()));
    }
    // The work row goes with the wizard.
    openWorkRow();
    if (!AutoLetterSDS->IsEmpty())
        AutoLetterSDS->Delete();
    // Given up once the row is gone, so another wizard of the same user may take the work code.
    FHoldsWorkRow = false;
    close();
}

void TCustomzbvAutoLetterChoiceWizardForm::bbCancelClick(TObject *)
{
    // Drops the edits not yet posted and closes. A work row posted on an earlier page stays in the
    // table until loadWorkRow deletes it the next time a wizard of this user starts a message.
    if (AutoLetterSDS->Active() &&
        (AutoLetterSDS->IsEditing()))
        AutoLetterSDS->Cancel();
    close();
}

// ---------------------------------------------------------------------------------------------
// The Opt-In page

void TCustomzbvAutoLetterChoiceWizardForm::fillOptInPage()
{
    TDatabase &connection = wizardConnection(DatabaseName());
    TSQLQuery query;
    query.SetSQLConnection(&connection);
    query.SQL().SetText(OptInLastUpdatedSQL);
    query.Open();
    // No row and a blank value are treated alike, and both show the "never" text.
    const QString stamp = query.IsEmpty() ? QString() : query.Fields()[0]->AsString().trimmed();
    query.Close();
    OptInLastUpdatedEdit->SetText(stamp.isEmpty() ? wizardtext::SNever : stamp);
    query.SQL().SetText(OptInCountSQL);
    query.Open();
    AllOptInsEdit->SetText(query.Fields()[0]->AsString());
    query.Close();
    // Set last, so if a query fails, the next press of Next on the Intro page tries again.
    FOptInInitialPanelLoadHappened = true;
}

void TCustomzbvAutoLetterChoiceWizardForm::UpdateOptInButtonClick(TObject *)
{
    OptInProgressLabel->SetCaption(wizardtext::SUpdatingOptIn);
    UpdateOptInButton->SetEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor and the button on failure as well; without it an exception would leave
    // the page with a wait cursor and a disabled button.
    const auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        UpdateOptInButton->SetEnabled(true);
    });
    try {
        QString user, password, numberFrom;
        GetTextCredentials(user, password, numberFrom, DatabaseName());
        UpdateAllTextingOptInStatuses(user, password, OptInPhonesSQL,
                                      QStringLiteral("HOME_MOBILE_PHONE"), DatabaseName());
        // The time stamp is written after the update has gone through, so a failed update keeps
        // the date of the last successful one.
        TSQLQuery stampQuery;
        stampQuery.SetSQLConnection(&wizardConnection(DatabaseName()));
        stampQuery.SQL().SetText(OptInStampSQL);
        stampQuery.ParamByName(QStringLiteral("timestamp"))
            .SetAsString(OptInTimestamp(Now().toDateTime()));
        stampQuery.ExecSQL();
    } catch (...) {
        OptInProgressLabel->SetCaption(wizardtext::SUpdateFailed);
        throw;
    }
    OptInProgressLabel->SetCaption(wizardtext::SUpdateSuccessful);
    // Reads the date and the count again, so the page shows the result of this update.
    fillOptInPage();
}

// ---------------------------------------------------------------------------------------------
// The merge-document page

QString TCustomzbvAutoLetterChoiceWizardForm::CreateMergeDocumentsNotes()
{
    // StartMerge uses this as the note text of the merged documents. An unchecked box gives an
    // empty text even if the memo has been filled in.
    return CreateNotesCB->isChecked() ? CreateNoteMemo->Text().trimmed() : QString();
}

void TCustomzbvAutoLetterChoiceWizardForm::LabelsButtonClick(TObject *)
{
    // Reopened on each click because a merge may have written new rows since. The query filters on
    // the current connection, so it finds rows when this dataset shares the connection that ran
    // the merge; none means no merge has been run yet.
    TempMasterBDS->Close();
    TempMasterBDS->Open();
    if (TempMasterBDS->IsEmpty())
        throw Exception(wizardtext::SMergeFirst);
    const QString reportId = TempMasterBDS->FieldByName(QStringLiteral("REPORT_ID"))->AsString();
    TempMasterBDS->Close();
    if (!MainForm)
        return;
    QString standard, custom, added;
    MainForm->GetReportDirectories(standard, custom, added);
    // A labels report in the custom folder takes precedence; the standard one is used when that
    // folder is not set or does not contain the file.
    QString report = withTrailingBackslash(custom) + SLabelsReport;
    if (custom.isEmpty() || !QFileInfo::exists(report))
        report = withTrailingBackslash(standard) + SLabelsReport;
    if (!MainForm->InitializeUserZorvanReport(report, QStringLiteral("Reports")))
        return;
    // Limits the report to the rows of this connection, using the number read from the first row.
    if (MainForm->ZorvViewerForm)
        MainForm->ZorvViewerForm->SetFirstQueryFilter(QStringLiteral("Report_ID"), reportId);
    MainForm->DisplayOrPrintKZWReport(true, false, false, false, false);
}

void TCustomzbvAutoLetterChoiceWizardForm::VariablesBtnClick(TObject *)
{
    QStringList columns;
    MemberVarQR->Close();
    MemberVarQR->Open();
    for (MemberVarQR->First(); !MemberVarQR->Eof(); MemberVarQR->Next())
        columns << MemberVarQR->Fields()[0]->AsString().trimmed();
    MemberVarQR->Close();
    // The form has a parent and is also owned by the pointer, which deletes it when the method
    // ends. Deleting a child takes it out of its parent, so it is not freed a second time.
    std::unique_ptr<TForm> help(TForm::Create<TForm>(this));
    help->setObjectName(QStringLiteral("NoteVariablesHelp"));
    help->SetCaption(wizardtext::SNoteVariablesTitle);
    auto *layout = new QVBoxLayout(help.get());
    auto *text = new TMemo(help.get());
    text->setObjectName(QStringLiteral("NoteVariablesMemo"));
    text->SetReadOnly(true);
    text->SetText(NoteVariablesText(columns));
    layout->addWidget(text);
    help->resize(520, 400);
    help->ShowModal();
}

void TCustomzbvAutoLetterChoiceWizardForm::BrowseButtonClick(TObject *)
{
    const QString chosen = Prompts().chooseOpenFile(QStringLiteral("Select document"),
                                                    DocumentDirectory, SDocumentFilter);
    if (chosen.isEmpty())
        return;
    const QFileInfo file(chosen);
    // Both paths are cleaned first because DocumentDirectory ends in a slash and absolutePath does
    // not. "D:/Letters/" and "d:/letters" then count as the same folder.
    const bool inFolder =
        QDir::cleanPath(file.absolutePath())
            .compare(QDir::cleanPath(DocumentDirectory), Qt::CaseInsensitive) == 0;
    if (AutoLetterSDS->State() == dsBrowse)
        AutoLetterSDS->Edit();
    // A document from the document folder is stored by name, so the template still works if that
    // folder moves: "D:/Letters/a.docx" becomes "a.docx". From elsewhere the full path is kept.
    setFieldText(QStringLiteral("SOURCE_FILE"), inFolder ? file.fileName() : chosen);
}

bool TCustomzbvAutoLetterChoiceWizardForm::CheckOK()
{
    // Gathers the problems found into MessageStr instead of stopping at the first, so the user
    // sees them together. It is more than a test: a source document that does not exist yet is
    // created here as a blank one.
    MessageStr = wizardtext::SCheckHeader;
    bool ok = true;
    auto problem = [&](const QString &Text) {
        MessageStr += QStringLiteral("\r\n\r\n-- ") + Text;
        ok = false;
    };
    const QString source = fieldText(QStringLiteral("SOURCE_FILE"));
    if (!source.isEmpty()) {
        const QString full = lettermerge::FullFileName(DocumentDirectory, source);
        if (!QFileInfo::exists(full) &&
            !MergeForm().CreateBlankWordDocument(full, false, QStringLiteral("Normal.Dot")))
            problem(wizardtext::SDocumentNotCreated.arg(full));
    }
    if (fieldText(QStringLiteral("AUTO_LETTER_CODE")).isEmpty())
        problem(wizardtext::SCodeRequired);
    if (fieldText(QStringLiteral("SELECT_QUERY")).isEmpty() &&
        fieldText(QStringLiteral("QUERY_FILE")).isEmpty())
        problem(wizardtext::SQueryMissing);
    return ok;
}

void TCustomzbvAutoLetterChoiceWizardForm::NewEditButtonClick(TObject *Sender)
{
    if (AutoLetterSDS->State() == dsBrowse)
        AutoLetterSDS->Edit();
    QString source = fieldText(QStringLiteral("SOURCE_FILE"));
    // New asks for a name when the field is blank or names a document that already exists, so an
    // existing one is not taken for the new one. If the field names a file that does not exist
    // yet, that name is used without asking.
    if (Sender == NewButton && (source.isEmpty() || QFileInfo::exists(lettermerge::FullFileName(
                                                        DocumentDirectory, source)))) {
        QString typed;
        if (!ScaledInputQuery(wizardtext::SDocumentTitle, wizardtext::SDocumentPrompt, typed))
            return;
        source = DocumentNameWithExtension(typed);
        setFieldText(QStringLiteral("SOURCE_FILE"), source);
    }
    const QString full = lettermerge::FullFileName(DocumentDirectory, source);
    // Applies to Edit as well: a named document that is missing is created blank before it is
    // opened.
    if (!source.isEmpty() && !QFileInfo::exists(full) &&
        !MergeForm().CreateBlankWordDocument(full, false, QStringLiteral("Normal.Dot")))
        throw Exception(wizardtext::SDocumentNotCreated.arg(full));
    if (source.isEmpty())
        throw Exception(wizardtext::SSourceBlank);
    if (fieldText(QStringLiteral("QUERY_FILE")).isEmpty() &&
        fieldText(QStringLiteral("SELECT_QUERY")).isEmpty())
        throw Exception(wizardtext::SQueryRequired);
    if (!CheckOK()) {
        MessageDlg(MessageStr + QStringLiteral("\r\n\r\n") + wizardtext::SFixBeforeEditing, mtError,
                   mbOK);
        return;
    }
    // The merge form is given only the work code, so the document and group chosen on the page
    // must be in the table by now.
    postWorkRow();
    if (MainForm)
        MainForm->InitializeZorvanForm(false);
    TCustomzbvMergeProcessForm &merge = MergeForm();
    merge.setDatabaseName(DatabaseName());
    merge.SetMergeMethod(mmWord);
    merge.SetQueryDirectory(queryFolder());
    merge.SetupQueries();
    merge.SetAutoLetterInfo(FWorkCode);
    merge.SourceFile = full;
    // This option opens the source document for editing instead of producing merged documents. The
    // query is still set up, limited to one record if the box is checked, so that the document has
    // its data source.
    merge.SetOption(fmsNoMerge);
    merge.SetupGroupMergeQuery(cbLimitEditResultSet->isChecked());
    merge.RunMerge(QString(), nullptr);
}
