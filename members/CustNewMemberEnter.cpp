/*
 * Runs the dialog that enters a new member: it checks that the typed ID is not already in use,
 * collects the fields and writes the member with its three companion rows. The controls edit
 * in-memory records, so the database sees nothing before OK, when PostEm copies the values into
 * the target dataset and PostCompanion follows with the new key. ValidateSSN turns each ID check
 * into status flags, and SetStatus derives the message line, the enabled controls and the OK
 * button from them. A cancelled entry can be kept in a file and offered again the same day.
 * Creation must come before show, since FormShow fills what FormCreate has set up.
 */
#include "members/CustNewMemberEnter.h"

#include "controls/core/zbvDatasetAssistant.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/CustYvqMainEntry.h"
#include "framework/GenutilWidgets.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/MemberStyleServices.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/SearchTerms.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/FieldWords.h"
#include "members/core/MemberWrite.h"
#include "members/core/NewMemberRules.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustMAIN.h"
#include "shell/MAIN.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QStandardPaths>

namespace newmember_options {

// An option that does not exist reads as false, so a database without it behaves as if the feature
// were switched off.
bool BoolOption(const QString &Name)
{
    return OptionExists(Name) && GlobalOptionByName(Name)->AsBoolean();
}

// A missing option gives the same empty string as a blank one, so callers need to test only for
// emptiness.
QString TextOption(const QString &Name)
{
    return OptionExists(Name) ? GlobalOptionByName(Name)->AsString() : QString();
}

} // namespace newmember_options

namespace {

const QString cnmMemberIdField = QStringLiteral("MEMBER_ID");
const QString cnmTempMemberIdField = QStringLiteral("TEMP_MEMBER_ID");
const QString cnmMemberKeyField = QStringLiteral("MEMBER_TABLE_ID");
const QString cnmSaveCanceledOption = QStringLiteral("SaveCanceledNewMemberData");
const QString cnmLastSavedOption = QStringLiteral("LastNewMemberDataSaved");
/// The field the cancelled-input file keeps the ID in, encrypted.
const QString cnmSavedIdField = QStringLiteral("E_MEMBER_ID");

// One column of an in-memory record. The size is the text length and is 0 for integer and currency
// columns, whose type already fixes it.
struct CnmFieldSpec
{
    const char *name;
    TFieldType type;
    int size;
};

/// The in-memory member record: MEMBER's columns the entry edits, the plain ID while encryption
/// is on, and the two amounts owed at entry.
const CnmFieldSpec cnmBlankMemberFields[] = {
    {"MEMBER_TABLE_ID", ftInteger, 0},
    {"MEMBER_ID", ftString, 11},
    {"E_MEMBER_ID", ftString, 256},
    {"LAST_NAME", ftString, 50},
    {"FIRST_NAME", ftString, 35},
    {"MI", ftString, 2},
    {"TEMP_MEMBER_ID", ftString, 11},
    {"LAST_NAME_MIXED", ftString, 50},
    {"FIRST_NAME_MIXED", ftString, 35},
    {"NAME_SUFFIX", ftString, 10},
    {"NAME_SUFFIX_MIXED", ftString, 10},
    {"ADDRESS_1", ftString, 50},
    {"ADDRESS_1_MIXED", ftString, 50},
    {"ADDRESS_2", ftString, 50},
    {"ADDRESS_2_MIXED", ftString, 50},
    {"CITY", ftString, 35},
    {"CITY_MIXED", ftString, 35},
    {"STATE", ftString, 2},
    {"POSTAL_CODE", ftString, 10},
    {"PLUS_4", ftString, 4},
    {"COUNTRY", ftString, 35},
    {"ADDRESS_STATUS_CODE", ftString, 35},
    {"FIPS", ftString, 5},
    {"GENDER", ftString, 1},
    {"ETHNIC_CODE", ftString, 35},
    {"HOME_PHONE", ftString, 20},
    {"HOME_MOBILE_PHONE", ftString, 20},
    {"HOME_E_MAIL", ftString, 64},
    {"MEMBER_DIVISION_CODE", ftString, 35},
    {"MEMBER_TYPE_CODE", ftString, 35},
    {"MEMBER_STATUS_CODE", ftString, 35},
    {"DUES_AMOUNT", ftCurrency, 0},
    {"DUES_CHECK_OFF", ftString, 1},
    {"LICENSE", ftString, 35},
    {"WORKING_AS_POSITION", ftString, 35},
    {"DUES_TYPE_CODE", ftString, 35},
    {"PORT_CODE", ftString, 35},
    {"EMPLOYER_CODE", ftString, 35},
    {"FVOX_MEMBER_ID", ftInteger, 0},
    {"SCHOOL_CODE", ftString, 35},
    {"DUES_OWED", ftCurrency, 0},
    {"Init_Fee_Owed", ftCurrency, 0},
};

// Clearing first keeps a second call from defining the same columns twice. The definitions only
// describe the record; it can hold data once CreateDataSet has run.
void cnmDefineFields(TClientDataSet *dataSet, std::initializer_list<CnmFieldSpec> fields)
{
    dataSet->FieldDefs().Clear();
    for (const CnmFieldSpec &f : fields)
        dataSet->FieldDefs().Add(QString::fromLatin1(f.name), f.type, f.size);
}

bool cnmEditing(const TDataSet *dataSet)
{
    return dataSet->IsEditing();
}

/// Applies a dataset's cached changes; raises when a row could not be written.
void cnmApplyChanges(TDataSet *dataSet)
{
    // The two dataset families cache their changes differently, so each is applied through its own
    // call. A dataset of neither kind passes through untouched.
    if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(dataSet)) {
        sql->ApplyChanges(0, true);
    } else if (auto *client = qobject_cast<TCustomClientDataSet *>(dataSet)) {
        // A row still being edited is not yet in the change log, so it is posted first.
        // ApplyUpdates returns the number of rows that failed, and one failure is enough to raise.
        client->CheckBrowseMode();
        if (client->ChangeCount() > 0 && client->ApplyUpdates(0) > 0)
            throw EDatabaseError(
                zbvdatasetassistant_messages::SChangesNotApplied.arg(dataSet->objectName()));
    }
}

/// A text in red, blue or the window's text colour, bold or not.
void cnmStyleLabel(TLabel *label, TColor color, bool bold)
{
    // The window's text colour is taken from a fresh palette rather than from the label, because
    // the label's own palette may still hold the red or blue of an earlier message.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color == clWindowText
                                               ? QPalette().color(QPalette::WindowText)
                                               : ColorToQColor(color));
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

// Creates a control of the usual height of 23 at the given place and names it. The parent given
// here owns the control and also decides whether EntryControls finds it.
template <class T> T *cnmPlace(QWidget *parent, const char *name, int left, int top, int width)
{
    auto *control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->SetBounds(left, top, width, 23);
    return control;
}

// The label sits 3 pixels lower than the control beside it so that the texts line up: an edit at
// top 8 gets its label at 11. In the first column a label at 8 with width 110 ends at 118, just
// short of the edits at 120.
TLabel *cnmLabel(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *l = cnmPlace<TLabel>(parent, name, left, top + 3, 110);
    l->SetCaption(caption);
    return l;
}

} // namespace

// The order matters: the records and their data source must exist before buildControls binds the
// edits to them, and the clauser must exist before SetClauserDataSet hands it a dataset. The ID
// check starts out in its plain form; FormCreate switches it when IDs are encrypted.
TCustNewMemberEnterForm::TCustNewMemberEnterForm(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("CustNewMemberEnterForm"));
    SetCaption(custnewmemberenter_messages::SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(760);
    SetClientHeight(560);

    BlankMemberCDS = new TClientDataSet(this);
    BlankMemberCDS->setObjectName(QStringLiteral("BlankMemberCDS"));
    BlankMemberOtherCDS = new TClientDataSet(this);
    BlankMemberOtherCDS->setObjectName(QStringLiteral("BlankMemberOtherCDS"));
    BlankMemberUnionCDS = new TClientDataSet(this);
    BlankMemberUnionCDS->setObjectName(QStringLiteral("BlankMemberUnionCDS"));
    BlankMemberWorkCDS = new TClientDataSet(this);
    BlankMemberWorkCDS->setObjectName(QStringLiteral("BlankMemberWorkCDS"));
    BlankMemberDS = new TDataSource(this);
    BlankMemberDS->setObjectName(QStringLiteral("BlankMemberDS"));
    BlankMemberDS->SetDataSet(BlankMemberCDS);
    createRecords();

    MemberEnterMemberSDS = new TzbvSQLDataSet(this);
    MemberEnterMemberSDS->setObjectName(QStringLiteral("MemberEnterMemberSDS"));
    MemberEnterMemberSDS->SetDatabaseName(Genutil::MainDatabaseName);
    MemberEnterMemberSDS->SQL().SetText(custnewmemberenter_sql::SMembers);
    // The member's key is a random integer made on the client side of the write. PostEm relies on
    // this when it reads the key before posting and passes it to the companion rows.
    MemberEnterMemberSDS->TableList().Add(QStringLiteral("MEMBER"))->SetRandomIntegerKey(true);
    members::hookMemberWrite(this, MemberEnterMemberSDS);

    SSNCheckQuery = new TzbvSQLDataSet(this);
    SSNCheckQuery->setObjectName(QStringLiteral("SSNCheckQuery"));
    SSNCheckQuery->SetDatabaseName(Genutil::MainDatabaseName);
    SSNCheckQuery->SQL().SetText(custnewmemberenter_sql::SCheckPlain);

    SQLClauser = new TzbvSQLClauser(this);
    SQLClauser->setObjectName(QStringLiteral("SQLClauser"));
    // The searched value may be an encrypted ID, so it has to reach the database exactly as given,
    // without a change of case and without matching a different case.
    SQLClauser->SetAutoCap(false);
    SQLClauser->SetCaseSensitive(true);
    // The form's own member dataset is the default target. A caller may replace it with
    // SetClauserDataSet or take precedence over it with an assistant.
    SetClauserDataSet(MemberEnterMemberSDS);

    FlashTimer = new TTimer(this);
    FlashTimer->setObjectName(QStringLiteral("FlashTimer"));
    FlashTimer->SetEnabled(false);
    FlashTimer->SetInterval(500);
    FlashTimer->SetOnTimer([this](TObject *Sender) { HandleFlashMessage(Sender); });

    buildControls();
}

TCustNewMemberEnterForm::~TCustNewMemberEnterForm() = default;

// Defines the four in-memory records without creating them, which FormShow and StartNewRecord do
// later. The main record's columns come from a named array, which cannot be passed as an
// initializer list, so they are added here rather than through cnmDefineFields.
void TCustNewMemberEnterForm::createRecords()
{
    BlankMemberCDS->FieldDefs().Clear();
    for (const CnmFieldSpec &f : cnmBlankMemberFields)
        BlankMemberCDS->FieldDefs().Add(QString::fromLatin1(f.name), f.type, f.size);
    BlankMemberCDS->BeforePost = [this](TDataSet *DataSet) { BlankMemberBeforePost(DataSet); };
    // These defaults are set on each Insert, so a fresh record already has status A and type
    // APPLICANT before anything is typed, and PostEm writes them unless they are changed.
    BlankMemberCDS->OnNewRecord = [](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("MEMBER_STATUS_CODE"))
            ->SetAsString(QStringLiteral("A"));
        DataSet->FieldByName(QStringLiteral("MEMBER_TYPE_CODE"))
            ->SetAsString(QStringLiteral("APPLICANT"));
    };
    cnmDefineFields(BlankMemberOtherCDS, {{"MEMBER_TABLE_ID", ftInteger, 0},
                                          {"BIRTH_COUNTRY", ftString, 35},
                                          {"BIRTH_STATE", ftString, 35},
                                          {"BIRTH_CITY", ftString, 35},
                                          {"CITIZEN_TYPE", ftString, 35}});
    cnmDefineFields(BlankMemberUnionCDS, {{"MEMBER_TABLE_ID", ftInteger, 0},
                                          {"PRIOR_LOCAL_CODE", ftString, 35},
                                          {"NON_COMPLIANT", ftString, 1}});
    cnmDefineFields(BlankMemberWorkCDS,
                    {{"MEMBER_TABLE_ID", ftInteger, 0}, {"RATE", ftCurrency, 0}});
}

// Lays out the controls in rows 30 pixels apart. What is placed on IDPanel is picked up by
// EntryControls, and so is enabled, coloured and tested for completeness with the rest; the
// buttons sit on their own panel to stay out of that.
void TCustNewMemberEnterForm::buildControls()
{
    MessageLabel = cnmPlace<TLabel>(this, "MessageLabel", 16, 8, 728);
    MessageLabel->SetAutoSize(false);
    MessageLabel->SetWordWrap(true);
    MessageLabel->SetHeight(40);

    IDPanel = new TPanel(this);
    IDPanel->setObjectName(QStringLiteral("IDPanel"));
    IDPanel->SetBounds(8, 52, 744, 450);

    const int l1 = 8, c1 = 120, l2 = 380, c2 = 492;
    // Binds an edit to a column of the main record. The column name also decides whether the edit
    // counts as required, because RequiredData looks it up through BoundFieldName.
    auto edit = [this](const char *name, const char *field, int left, int top, int width) {
        auto *e = cnmPlace<TDBEdit>(IDPanel, name, left, top, width);
        e->SetDataSource(BlankMemberDS);
        e->SetDataField(QString::fromLatin1(field));
        return e;
    };
    SSNLabel = cnmLabel(IDPanel, "SSNLabel", QStringLiteral("SSN"), l1, 8);
    SSNEdit = edit("SSNEdit", "MEMBER_ID", c1, 8, 120);
    SSNEdit->OnExit = [this](TObject *Sender) { SSNEditExit(Sender); };
    LastNameLabel = cnmLabel(IDPanel, "LastNameLabel", QStringLiteral("Last Name"), l1, 38);
    // The name and address edits work on the _MIXED columns, which keep the case as typed. The
    // capital forms of the last and first name are made in BlankMemberBeforePost.
    LastNameEdit = edit("LastNameEdit", "LAST_NAME_MIXED", c1, 38, 240);
    FirstNameLabel = cnmLabel(IDPanel, "FirstNameLabel", QStringLiteral("First Name"), l1, 68);
    FirstNameEdit = edit("FirstNameEdit", "FIRST_NAME_MIXED", c1, 68, 240);
    MILabel = cnmLabel(IDPanel, "MILabel", QStringLiteral("MI"), l1, 98);
    MIEdit = edit("MIEdit", "MI", c1, 98, 40);
    SuffixLabel = cnmLabel(IDPanel, "SuffixLabel", QStringLiteral("Suffix"), 180, 98);
    SuffixCombo = cnmPlace<TDBComboBox>(IDPanel, "SuffixCombo", 240, 98, 120);
    SuffixCombo->SetDataSource(BlankMemberDS);
    SuffixCombo->SetDataField(QStringLiteral("NAME_SUFFIX_MIXED"));
    Address1Label = cnmLabel(IDPanel, "Address1Label", QStringLiteral("Address"), l1, 128);
    Address1Edit = edit("Address1Edit", "ADDRESS_1_MIXED", c1, 128, 240);
    Address2Label = cnmLabel(IDPanel, "Address2Label", QStringLiteral("Address 2"), l1, 158);
    Address2Edit = edit("Address2Edit", "ADDRESS_2_MIXED", c1, 158, 240);
    CityLabel = cnmLabel(IDPanel, "CityLabel", QStringLiteral("City"), l1, 188);
    CityEdit = edit("CityEdit", "CITY_MIXED", c1, 188, 240);
    StateLabel = cnmLabel(IDPanel, "StateLabel", QStringLiteral("State"), l1, 218);
    StateCombo = cnmPlace<TDBComboBox>(IDPanel, "StateCombo", c1, 218, 80);
    StateCombo->SetDataSource(BlankMemberDS);
    StateCombo->SetDataField(QStringLiteral("STATE"));
    ZipLabel = cnmLabel(IDPanel, "ZipLabel", QStringLiteral("Zip"), 210, 218);
    ZipEdit = edit("ZipEdit", "POSTAL_CODE", 240, 218, 120);
    CountryLabel = cnmLabel(IDPanel, "CountryLabel", QStringLiteral("Country"), l1, 248);
    CountryEdit = edit("CountryEdit", "COUNTRY", c1, 248, 240);
    HomePhoneLabel = cnmLabel(IDPanel, "HomePhoneLabel", QStringLiteral("Home Phone"), l2, 8);
    HomePhoneEdit = edit("HomePhoneEdit", "HOME_PHONE", c2, 8, 140);
    MobilePhoneLabel =
        cnmLabel(IDPanel, "MobilePhoneLabel", QStringLiteral("Mobile Phone"), l2, 38);
    MobilePhoneEdit = edit("MobilePhoneEdit", "HOME_MOBILE_PHONE", c2, 38, 140);
    EmailLabel = cnmLabel(IDPanel, "EmailLabel", QStringLiteral("E-Mail"), l2, 68);
    EmailEdit = edit("EmailEdit", "HOME_E_MAIL", c2, 68, 240);

    ButtonPanel = new TPanel(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->SetBounds(8, 510, 744, 42);
    auto button = [this](const char *name, const QString &caption, int left) {
        auto *b = cnmPlace<TBitBtn>(ButtonPanel, name, left, 8, 90);
        b->SetCaption(caption);
        b->SetHeight(27);
        return b;
    };
    OKBitBtn = button("OKBitBtn", QStringLiteral("OK"), 440);
    // Enter triggers OK without moving the focus, which is why OKBitBtnClick has to store the
    // focused edit's text itself.
    OKBitBtn->SetDefault(true);
    OKBitBtn->OnClick = [this](TObject *Sender) { OKBitBtnClick(Sender); };
    CancelBitBtn = button("CancelBitBtn", QStringLiteral("Cancel"), 540);
    CancelBitBtn->SetCancel(true);
    CancelBitBtn->OnClick = [this](TObject *Sender) { CancelBitBtnClick(Sender); };
    ClearBitBtn = button("ClearBitBtn", QStringLiteral("Clear"), 640);
    ClearBitBtn->OnClick = [this](TObject *Sender) { ClearBitBtnClick(Sender); };
    AddressBitBtn = button("AddressBitBtn", QStringLiteral("Address"), 8);
    AddressBitBtn->OnClick = [this](TObject *Sender) { AddressBitBtnClick(Sender); };
}

// ---------------------------------------------------------------- the caller's datasets

void TCustNewMemberEnterForm::SetDatasetAssistant(TzbvDatasetAssistant *Assistant)
{
    FDatasetAssistant = Assistant;
}

// The dataset is kept in two places, here for reading results and writing the member, and in the
// clauser for searching. Both must name the same one, so change it only through this method.
void TCustNewMemberEnterForm::SetClauserDataSet(TDataSet *DataSet)
{
    m_clauserDataSet = DataSet;
    SQLClauser->SetDataSet(DataSet);
}

TDataSet *TCustNewMemberEnterForm::ClauserDataSet() const
{
    return m_clauserDataSet;
}

QObject *TCustNewMemberEnterForm::DivisionDatasetObject() const
{
    return FDivisionDataset.data();
}

// An object that is not a dataset becomes null here, and UpdateDivisions then does nothing.
void TCustNewMemberEnterForm::SetDivisionDatasetObject(QObject *Value)
{
    FDivisionDataset = qobject_cast<TDataSet *>(Value);
}

// An assistant's dataset takes precedence over the clauser's. The result can be null, which PostEm
// turns into an exception.
TDataSet *TCustNewMemberEnterForm::TargetDataSet() const
{
    if (FDatasetAssistant)
        return FDatasetAssistant->Dataset();
    return m_clauserDataSet;
}

// ---------------------------------------------------------------- creation and show

void TCustNewMemberEnterForm::FormCreate()
{
    TScaledLibraryForm::FormCreate();
    members::TellFieldLimits(this);
    FEncryptedSSN = MainWindowEncryptedSSN();
    // With encryption on, the typed ID goes into TEMP_MEMBER_ID, because MEMBER_ID will receive
    // only the masked form. The duplicate query changes with it, since it must then compare
    // encrypted values.
    if (FEncryptedSSN) {
        SSNEdit->SetDataField(cnmTempMemberIdField);
        SSNCheckQuery->SQL().SetText(custnewmemberenter_sql::SCheckEncrypted);
    }
    // The companion datasets belong to the caller and have to be assigned after this point. One
    // that stays null is skipped by PostCompanion, so its row is not written.
    LocalMemberOtherBDS = nullptr;
    LocalMemberWorkBDS = nullptr;
    LocalMemberUnionSDS = nullptr;
    FRequiredColor = clYellow;
    // The argument must equal this word as a whole, in upper or lower case; a longer argument that
    // merely contains it does not count.
    if (QCoreApplication::arguments().contains(QStringLiteral("TestComplete"), Qt::CaseInsensitive))
        SetCaption(Caption() + custnewmemberenter_messages::STestComplete);
    // Entry begins with the ID: the other controls stay disabled until SetStatus accepts it. The
    // ID edit is skipped by the call for all controls, so it is enabled separately.
    SetAllWinControlStatus(false);
    SSNEdit->setEnabled(true);
}

void TCustNewMemberEnterForm::FormShow()
{
    TScaledLibraryForm::FormShow();
    ClearBitBtn->Hide();
    // Each companion record is emptied and left in insert state, so that a second showing does not
    // carry over values and hooks can fill the fields at once. PostCompanion posts them when the
    // member is written.
    for (TClientDataSet *companion :
         {BlankMemberOtherCDS, BlankMemberUnionCDS, BlankMemberWorkCDS}) {
        if (!companion->Active())
            companion->CreateDataSet();
        companion->EmptyDataSet();
        companion->Insert();
    }
    if (newmember_options::BoolOption(cnmSaveCanceledOption)) {
        SSNEdit->SetUsePictureMask(false);
        for (TField *f : BlankMemberCDS->Fields())
            f->SetRequired(false);
        // Clear is offered only when earlier input was brought back, because only then does the
        // form open with something to throw away.
        if (RestoreCanceledInput())
            ClearBitBtn->Show();
    }
    // A restored record is already being edited and must survive, so a new one is started only
    // when there is none.
    if (!BlankMemberCDS->Active() || !cnmEditing(BlankMemberCDS))
        StartNewRecord();
    // Without an ID requirement the first thing to type is the last name.
    if (FNoSSNRequirementMode)
        SetActiveControl(LastNameEdit);
    else
        SetActiveControl(SSNEdit);

    // The list starts with a blank entry so that the state can be left empty. The codes come back
    // as one comma-separated text, so a result of "AK, AL" gives the entries "", "AK" and "AL"
    // after splitting and trimming.
    QStringList states{QString()};
    if (Genutil::RecordExists(QStringLiteral("select first 1 STATE_CODE from STATE")))
        for (const QString &s :
             Genutil::GetThisGenericSQLReturnValue(
                 QStringLiteral("select list(STATE_CODE, ',') from (select STATE_CODE from "
                                "STATE order by STATE_CODE)"))
                 .split(QLatin1Char(','), Qt::SkipEmptyParts))
            states << s.trimmed();
    StateCombo->SetItems(states);
    // An option that is missing means duplicates are refused.
    FAllowDuplicates = newmember_options::BoolOption(QStringLiteral("AllowDuplicateMemberID"));
    const QString mask = newmember_options::TextOption(QStringLiteral("MemberIDMask"));
    // The mask is left off while cancelled input is being kept, in line with the switch-off
    // further up.
    if (!mask.isEmpty() && !newmember_options::BoolOption(cnmSaveCanceledOption))
        SSNEdit->SetPictureMask(mask);
    // The hook runs last, when the records are in insert state and the lists are filled, so it can
    // set field values directly.
    if (AfterInsert)
        AfterInsert(this);
}

// Throws away whatever the main record holds and leaves one empty record in insert state with its
// defaults. The pending edit is cancelled before emptying so that no half-typed row is posted on
// the way. The companion records are not touched.
void TCustNewMemberEnterForm::StartNewRecord()
{
    if (!BlankMemberCDS->Active())
        BlankMemberCDS->CreateDataSet();
    if (cnmEditing(BlankMemberCDS))
        BlankMemberCDS->Cancel();
    BlankMemberCDS->EmptyDataSet();
    BlankMemberCDS->Insert();
}

void TCustNewMemberEnterForm::SetNoSSNRequirementMode(bool Value)
{
    FNoSSNRequirementMode = Value;
    if (!Value)
        return;
    // Without its exit handler the ID edit no longer starts a duplicate check, so the status is
    // set to accepted here. The flag has to be set before the call for all controls, which would
    // otherwise leave the ID edit out.
    SSNEdit->OnExit = nullptr;
    FStatusSet[nmsSSNOK] = true;
    SetAllWinControlStatus(true);
}

// ---------------------------------------------------------------- field status

QString TCustNewMemberEnterForm::BoundFieldName(QWidget *Control)
{
    if (auto *data = dynamic_cast<TDataControlSurface *>(Control))
        return data->DataField();
    return QString();
}

// Reads a field as trimmed text and gives an empty string for a closed record, an unknown field or
// a null value alike. Text still in an edit is not seen until its data link has stored it.
QString TCustNewMemberEnterForm::RecordText(const QString &FieldName) const
{
    if (!BlankMemberCDS->Active())
        return QString();
    TField *f = BlankMemberCDS->FindField(FieldName);
    return f ? f->AsString().trimmed() : QString();
}

// The column that holds the plain ID while it is being typed. Code that needs the ID should go
// through this, since MEMBER_ID stays empty in the record while encryption is on.
QString TCustNewMemberEnterForm::IdFieldName() const
{
    return FEncryptedSSN ? cnmTempMemberIdField : cnmMemberIdField;
}

bool TCustNewMemberEnterForm::StateRequiredNow() const
{
    return newmember::StateRequired(RecordText(QStringLiteral("COUNTRY")));
}

// Gathers what the user can fill in on IDPanel. Labels are left out, and a group box is replaced
// by its direct children; anything nested deeper is not reached.
QList<QWidget *> TCustNewMemberEnterForm::EntryControls() const
{
    QList<QWidget *> controls;
    for (QObject *child : IDPanel->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || qobject_cast<TLabel *>(w))
            continue;
        if (auto *group = qobject_cast<QGroupBox *>(w)) {
            for (QObject *inner : group->children())
                if (auto *iw = qobject_cast<QWidget *>(inner); iw && !qobject_cast<TLabel *>(iw))
                    controls << iw;
            continue;
        }
        controls << w;
    }
    return controls;
}

bool TCustNewMemberEnterForm::RequiredData(QWidget *Control)
{
    return newmember::GenericFieldRequired(BoundFieldName(Control));
}

void TCustNewMemberEnterForm::SetWinControlStatus(QWidget *Control, bool Enable)
{
    // Check boxes and radio buttons have no entry background to colour, so they are only enabled
    // or disabled. The others also show the required colour when their field needs a value.
    if (qobject_cast<QAbstractButton *>(Control) && !qobject_cast<QPushButton *>(Control)) {
        Control->setEnabled(Enable);
        return;
    }
    FancyEnabled(Control, Enable, false, RequiredData(Control) ? FRequiredColor : clWindow);
}

void TCustNewMemberEnterForm::SetAllWinControlStatus(bool Enable)
{
    for (QObject *child : IDPanel->children())
        if (auto *group = qobject_cast<TGroupBox *>(child))
            group->SetColor(IDPanel->Color());
    for (QWidget *control : EntryControls()) {
        // The ID edit must stay usable while the rest is disabled, or a refused ID could not be
        // corrected. Only the mode without an ID requirement treats it like the other controls.
        if (control == SSNEdit && !FNoSSNRequirementMode)
            continue;
        SetWinControlStatus(control, Enable);
    }
}

// ---------------------------------------------------------------- the ID check

void TCustNewMemberEnterForm::SSNEditExit(TObject *)
{
    // The edit stores its text in the record only when told to, and the ID is read from the record
    // below. Without this step the check would run on the previous value.
    SSNEdit->DataLink().UpdateRecord();
    ValidateValue(SSNEdit);
    const QString typed = RecordText(IdFieldName());
    // The status tested here is the one left by the previous check, as ValidateSSN runs only at
    // the end. Starting again clears the names that IsDuplicateFound copied from the existing
    // member, and the newly typed ID is put back before it is checked.
    if (HasStatus(nmsDuplicate) && !FAllowDuplicates) {
        // A refused duplicate: start again from a fresh record that keeps the typed ID.
        StartNewRecord();
        BlankMemberCDS->FieldByName(IdFieldName())->SetAsString(typed);
    }
    ValidateSSN(typed);
}

void TCustNewMemberEnterForm::ValidateValue(QWidget *) {}

// Besides answering, this keeps the found member's name for the message and, when duplicates are
// refused, shows that name in the entry fields. With an assistant a separate query is used, so the
// assistant's dataset keeps its row; otherwise the clauser's own dataset is searched and
// afterwards holds the result.
bool TCustNewMemberEnterForm::IsDuplicateFound(const QString &Value)
{
    // An encrypted ID is found by comparing encrypted texts, which works only as long as
    // encrypting the same ID gives the same text each time.
    const QString searched =
        FEncryptedSSN && GovIdService() ? GovIdService()->Encrypt(Value) : Value;
    const QString field = FEncryptedSSN ? QStringLiteral("E_MEMBER_ID") : cnmMemberIdField;
    TDataSet *found = nullptr;
    if (FDatasetAssistant) {
        SSNCheckQuery->Close();
        SSNCheckQuery->QueryParams().ParamByName(QStringLiteral("Member_ID")).SetAsString(searched);
        SSNCheckQuery->Open();
        found = SSNCheckQuery;
    } else {
        TDataSet *ds = m_clauserDataSet;
        if (!ds)
            return false;
        SQLClauser->FieldValuesList().Clear();
        SQLClauser->FieldValuesList().Add(field + QLatin1Char('=') + searched);
        SQLClauser->SetExactSearch(true);
        try {
            SQLClauser->ApplySQLSearch();
        } catch (const Exception &E) {
            QString statement;
            if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(ds))
                statement = sql->SQL().Text();
            MessageDlg(custnewmemberenter_messages::SValidateError + statement +
                           QStringLiteral("\n\n") + E.Message(),
                       mtError, TMsgDlgButtons(mbOK));
            return false;
        }
        found = ds;
        // This is the key of the member already in the database, not of a new one. PostEm replaces
        // it with the new row's key before the companions are written.
        if (!ds->IsEmpty())
            FNewMemberTableID = ds->FieldByName(cnmMemberKeyField)->AsInteger();
    }
    if (found->IsEmpty())
        return false;
    auto text = [found](const char *name) {
        TField *f = found->FindField(QString::fromLatin1(name));
        return f ? f->AsString().trimmed() : QString();
    };
    // Gives a line such as "SMITH, ANN B", which SetStatus shows under the message when duplicates
    // are allowed.
    m_foundName = text("LAST_NAME") + QStringLiteral(", ") + text("FIRST_NAME") + QLatin1Char(' ') +
                  text("MI");
    if (!FAllowDuplicates && BlankMemberCDS->Active()) {
        if (!cnmEditing(BlankMemberCDS))
            BlankMemberCDS->Edit();
        BlankMemberCDS->FieldByName(QStringLiteral("LAST_NAME_MIXED"))
            ->SetAsString(text("LAST_NAME"));
        BlankMemberCDS->FieldByName(QStringLiteral("FIRST_NAME_MIXED"))
            ->SetAsString(text("FIRST_NAME"));
        BlankMemberCDS->FieldByName(QStringLiteral("MI"))->SetAsString(text("MI"));
    }
    return true;
}

// Starts from cleared flags so that nothing of the last check remains. An empty ID leaves both
// flags off, a free one sets nmsSSNOK, and one in use sets nmsDuplicate. With PersistentForm a
// duplicate sets both, so the controls open while the duplicate message still shows.
void TCustNewMemberEnterForm::ValidateSSN(const QString &Value)
{
    FStatusSet[nmsSSNOK] = false;
    FStatusSet[nmsDuplicate] = false;
    m_foundName.clear();
    if (!Value.trimmed().isEmpty() && IsDuplicateFound(Value)) {
        FStatusSet[nmsDuplicate] = true;
        if (PersistentForm)
            FStatusSet[nmsSSNOK] = true;
    } else if (!Value.trimmed().isEmpty()) {
        FStatusSet[nmsSSNOK] = true;
    }
    SetStatus();
}

void TCustNewMemberEnterForm::ShowMessageLine(const QString &Text, TColor Color, bool Bold)
{
    MessageLabel->SetCaption(Text);
    cnmStyleLabel(MessageLabel, Color, Bold);
    // Flashing may have hidden the label at the moment a new message arrives, so it is shown again
    // each time.
    MessageLabel->Show();
}

void TCustNewMemberEnterForm::DuplicateErrorMessage()
{
    ShowMessageLine(GetDuplicateSSNErrorCaption(), clRed, false);
    // The focus goes back to the ID so that it can be corrected, except when it is on a button;
    // otherwise the user could not reach Cancel while the ID is refused.
    QWidget *focused = focusWidget();
    if (!FAllowDuplicates && !qobject_cast<QAbstractButton *>(focused))
        SSNEdit->setFocus();
}

// Turns the flags into what the user sees, and has to run after each change to them. Duplicate is
// tested first, because it may be set together with nmsSSNOK.
void TCustNewMemberEnterForm::SetStatus()
{
    // Blinking that still runs for an earlier duplicate must not go on with the new message.
    FlashTimer->SetEnabled(false);
    if (HasStatus(nmsDuplicate)) {
        DuplicateErrorMessage();
    } else if (HasStatus(nmsSSNOK)) {
        ShowMessageLine(custnewmemberenter_messages::SFillRemaining, clBlue, false);
    } else {
        // With neither flag set, the ID is either missing or not yet checked. One with a valid
        // shape is accepted here and its flag set; otherwise the prompt for an ID stays.
        const QString typed = RecordText(IdFieldName());
        if (typed.isEmpty() || !newmember::IdHasValidShape(typed, WeCareAboutCanada())) {
            ShowMessageLine(custnewmemberenter_messages::SEnterSSN, clWindowText, false);
        } else {
            FStatusSet[nmsSSNOK] = true;
            ShowMessageLine(custnewmemberenter_messages::SFillRemaining, clBlue, false);
        }
    }
    SetAllWinControlStatus(FAllowDuplicates || HasStatus(nmsSSNOK));
    // OK follows the last name edit, which stands for all controls switched by the line above.
    OKBitBtn->setEnabled(LastNameEdit->isEnabled());
    // An allowed duplicate does not block the entry, so it is made harder to miss: bold red, with
    // the existing member's name, and blinking. The counter restarts so that each warning gets its
    // full run.
    if (FAllowDuplicates && HasStatus(nmsDuplicate)) {
        ShowMessageLine(GetDuplicateSSNErrorCaption() + QLatin1Char('\n') + m_foundName, clRed,
                        true);
        FlashCounter = 0;
        FlashTimer->SetInterval(500);
        FlashTimer->SetEnabled(true);
    }
}

// Each tick flips the label, which stays visible for 500 ms and hidden for 250. Starting visible,
// it hides at 500, shows at 750, hides at 1250 and shows at 1500 ms; that fourth tick stops the
// timer. Stopping only on a visible tick keeps the message from ending up hidden.
void TCustNewMemberEnterForm::HandleFlashMessage(TObject *)
{
    const bool nowVisible = !MessageLabel->Visible();
    MessageLabel->SetVisible(nowVisible);
    ++FlashCounter;
    FlashTimer->SetInterval(nowVisible ? 500 : 250);
    if (FlashCounter > 3 && nowVisible) {
        FlashTimer->SetEnabled(false);
        if (HasStatus(nmsDuplicate))
            cnmStyleLabel(MessageLabel, clRed, false);
        else
            cnmStyleLabel(MessageLabel, clBlue, false);
    }
}

bool TCustNewMemberEnterForm::WeCareAboutCanada()
{
    return false;
}

QString TCustNewMemberEnterForm::GetTargetMemberIDFieldName()
{
    return cnmMemberIdField;
}

QString TCustNewMemberEnterForm::GetDuplicateSSNErrorCaption()
{
    return custnewmemberenter_messages::SDuplicateSSN;
}

void TCustNewMemberEnterForm::BeforePostEncryptedMemberID(TDataSet *, const QString &) {}

// ---------------------------------------------------------------- OK, cancel, clear

void TCustNewMemberEnterForm::BlankMemberBeforePost(TDataSet *DataSet)
{
    for (const char *name : {"LAST_NAME", "FIRST_NAME"}) {
        const QString plain = QString::fromLatin1(name);
        TField *mixed = DataSet->FieldByName(plain + QStringLiteral("_MIXED"));
        if (!mixed->IsNull())
            DataSet->FieldByName(plain)->SetAsString(mixed->AsString().toUpper());
    }
}

// Looks at all required controls before it warns, so the user gets one message however many fields
// are empty. Disabled controls are passed over, since the user could not fill them.
bool TCustNewMemberEnterForm::TestCompletedFields()
{
    bool complete = true;
    try {
        for (QWidget *control : EntryControls()) {
            if (!control->isEnabled() || !RequiredData(control))
                continue;
            const QString field = BoundFieldName(control);
            if (field.isEmpty())
                continue;
            TField *f = BlankMemberCDS->FieldByName(field);
            if (f->IsNull() || f->AsString().trimmed().isEmpty())
                complete = false;
        }
    } catch (const Exception &) {
        MessageDlg(custnewmemberenter_messages::SDataFieldProblem, mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    if (!complete) {
        MessageDlg(custnewmemberenter_messages::SCompleteFields, mtWarning, TMsgDlgButtons(mbOK));
        return false;
    }
    // Reached without nmsSSNOK, for example, when duplicates are allowed and the ID is already in
    // use; the user then has to confirm.
    if (!HasStatus(nmsSSNOK) &&
        MessageDlg(custnewmemberenter_messages::SNotUnique, mtConfirmation, mbYesNo) != mrYes)
        return false;
    return true;
}

void TCustNewMemberEnterForm::OKBitBtnClick(TObject *)
{
    // The dialog stays open unless the last line is reached. Missing fields return early and an
    // exception from the write leaves this result in place, so the input is not lost.
    SetModalResult(mrNone);
    if (QWidget *focused = focusWidget())
        if (auto *bound = dynamic_cast<TDataControlSurface *>(focused))
            bound->DataLink().UpdateRecord();
    // Moving the focus makes the control being left run its exit handler, so an ID that was just
    // typed is checked before the fields are tested.
    OKBitBtn->setFocus();
    if (!TestCompletedFields())
        return;
    if (cnmEditing(BlankMemberCDS))
        BlankMemberCDS->Post();
    PostEm();
    // A date long past can never equal today, so RestoreCanceledInput will not bring back older
    // input once a member has been written.
    if (OptionExists(cnmLastSavedOption))
        GlobalOptionByName(cnmLastSavedOption)->SetAsDate(EncodeDate(1899, 12, 31));
    CompletedOK = true;
    SetModalResult(mrOk);
}

QString TCustNewMemberEnterForm::CanceledDataFileName()
{
    // The user's own data folder, not the program's: the record holds a person's details.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("NEW_MEMBER.cds"));
}

// Strips the ID out of the record before it is written, so the order is fixed: read the plain ID,
// clear all three ID columns, add the encrypted text, then post and save. The record is changed by
// this, which is acceptable only because the dialog is closing.
void TCustNewMemberEnterForm::SaveCanceledInput()
{
    if (cnmEditing(BlankMemberCDS))
        BlankMemberCDS->Post();
    // The file never holds a plain government ID: it keeps the ID encrypted when the
    // government-ID service can encrypt, and not at all otherwise.
    const QString plain = RecordText(IdFieldName());
    BlankMemberCDS->Edit();
    BlankMemberCDS->FieldByName(cnmMemberIdField)->Clear();
    BlankMemberCDS->FieldByName(cnmTempMemberIdField)->Clear();
    BlankMemberCDS->FieldByName(cnmSavedIdField)->Clear();
    if (!plain.isEmpty() && GovIdService()) {
        try {
            BlankMemberCDS->FieldByName(cnmSavedIdField)
                ->SetAsString(GovIdService()->Encrypt(plain));
        } catch (const Exception &) {
        }
    }
    BlankMemberCDS->Post();
    const QString file = CanceledDataFileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    BlankMemberCDS->SaveToFile(file);
    // Only the owner may read or write the file, as it holds personal details even without the ID.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    // This date is what makes the file count: RestoreCanceledInput takes it only on the same day.
    if (OptionExists(cnmLastSavedOption))
        GlobalOptionByName(cnmLastSavedOption)->SetAsDate(Date());
}

// Returns true only when input from today was loaded. The record is left in edit state, which
// tells FormShow not to start a new one.
bool TCustNewMemberEnterForm::RestoreCanceledInput()
{
    if (!OptionExists(cnmLastSavedOption))
        return false;
    const TDateTime saved = GlobalOptionByName(cnmLastSavedOption)->AsDate();
    const QString file = CanceledDataFileName();
    if (saved.dateOnly().value() != Date().value() || !QFile::exists(file))
        return false;
    BlankMemberCDS->LoadFromFile(file);
    BlankMemberCDS->First();
    BlankMemberCDS->Edit();
    const QString encrypted = RecordText(cnmSavedIdField);
    // The encrypted text has done its work once it is read. PostEm encrypts the ID again from the
    // plain field, so none is kept here.
    BlankMemberCDS->FieldByName(cnmSavedIdField)->Clear();
    if (!encrypted.isEmpty() && GovIdService()) {
        try {
            BlankMemberCDS->FieldByName(IdFieldName())
                ->SetAsString(GovIdService()->Decrypt(encrypted));
        } catch (const Exception &) {
        }
    }
    const QString id = RecordText(IdFieldName());
    // The ID may have been taken by another member since the entry was cancelled, so it is checked
    // again. The check also enables the remaining controls when it succeeds.
    if (!id.isEmpty() && !FNoSSNRequirementMode)
        ValidateSSN(id);
    return true;
}

void TCustNewMemberEnterForm::CancelBitBtnClick(TObject *)
{
    if (newmember_options::BoolOption(cnmSaveCanceledOption) && BlankMemberCDS->Active())
        SaveCanceledInput();
    SetModalResult(mrCancel);
}

// Without an ID requirement the flags stay as they are, because clearing nmsSSNOK would disable
// the controls with no exit handler left to open them again.
void TCustNewMemberEnterForm::ClearBitBtnClick(TObject *)
{
    StartNewRecord();
    if (!FNoSSNRequirementMode) {
        FStatusSet[nmsSSNOK] = false;
        FStatusSet[nmsDuplicate] = false;
        SetStatus();
    }
}

// ---------------------------------------------------------------- writing the member

void TCustNewMemberEnterForm::PostCompanion(TDataSet *Companion, TClientDataSet *Blank,
                                            bool SetBadAddress)
{
    if (!Companion)
        return;
    auto *client = qobject_cast<TCustomClientDataSet *>(Companion);
    // The member's union row is written even when the caller shows it read-only.
    const bool wasReadOnly = client && client->ReadOnly();
    if (wasReadOnly)
        client->SetReadOnly(false);
    // The guard puts the read-only state back on every way out, including an exception from the
    // post.
    const th::ScopeGuard restore([&] {
        if (wasReadOnly)
            client->SetReadOnly(true);
    });
    if (!Companion->Active())
        Companion->Open();
    // With an assistant the companion may already hold this member's row, which is then edited
    // instead of being doubled. In the other cases a row is inserted unless one is already being
    // edited.
    if (FDatasetAssistant && !Companion->IsEmpty())
        Companion->Edit();
    else if (!cnmEditing(Companion))
        Companion->Insert();
    Companion->FieldByName(cnmMemberKeyField)->SetAsInteger(FNewMemberTableID);
    if (Blank->Active()) {
        if (cnmEditing(Blank))
            Blank->Post();
        for (TField *f : Blank->Fields()) {
            // Null values are skipped so that they do not wipe out what the row already holds or
            // has by default, and the blank record's key must not replace the one just set.
            if (f->IsNull() || f->FieldName().compare(cnmMemberKeyField, Qt::CaseInsensitive) == 0)
                continue;
            if (TField *target = Companion->FindField(f->FieldName()))
                target->SetValue(f->Value());
        }
    }
    // An address counts as complete with street, city, state and postal code; the second address
    // line is not needed. If just one of the four is empty, Bad_Address becomes "T".
    if (SetBadAddress) {
        const bool complete = !RecordText(QStringLiteral("ADDRESS_1_MIXED")).isEmpty() &&
                              !RecordText(QStringLiteral("STATE")).isEmpty() &&
                              !RecordText(QStringLiteral("CITY_MIXED")).isEmpty() &&
                              !RecordText(QStringLiteral("POSTAL_CODE")).isEmpty();
        if (TField *bad = Companion->FindField(QStringLiteral("Bad_Address")))
            bad->SetAsString(complete ? QStringLiteral("F") : QStringLiteral("T"));
    }
    Companion->Post();
    if (!FDatasetAssistant)
        cnmApplyChanges(Companion);
}

// Writes the member and then its companions. The steps build on each other: copy the fields, set
// the ID, read the key, call the hook, post the member, then pass the key on.
void TCustNewMemberEnterForm::PostEm()
{
    TDataSet *target = TargetDataSet();
    if (!target)
        throw Exception(QStringLiteral("No member dataset to write the new member to."));
    if (cnmEditing(BlankMemberCDS))
        BlankMemberCDS->Post();
    if (FDatasetAssistant) {
        // The assistant's dataset is already on the row to be filled, so it is edited and no new
        // row is inserted.
        if (!cnmEditing(target))
            target->Edit();
    } else {
        if (!target->Active()) {
            // An empty result: the member is only added, never read back here (and the table
            // has a hundred thousand rows). Keys are never negative.
            SQLClauser->FieldValuesList().Clear();
            SQLClauser->FieldValuesList().Add(cnmMemberKeyField + QStringLiteral("=-1"));
            SQLClauser->ApplySQLSearch();
        }
        target->Insert();
    }
    const QString plain = RecordText(IdFieldName());
    // Fields are matched by name, and those the target lacks are passed over. The key and the
    // three ID columns are left out: the key belongs to the target's row, and the ID is written
    // below in the form the encryption setting calls for.
    for (TField *f : BlankMemberCDS->Fields()) {
        const QString name = f->FieldName();
        if (f->IsNull() || name.compare(cnmMemberKeyField, Qt::CaseInsensitive) == 0 ||
            name.compare(cnmMemberIdField, Qt::CaseInsensitive) == 0 ||
            name.compare(cnmTempMemberIdField, Qt::CaseInsensitive) == 0 ||
            name.compare(cnmSavedIdField, Qt::CaseInsensitive) == 0)
            continue;
        if (TField *into = target->FindField(name))
            into->SetValue(f->Value());
    }
    if (!FEncryptedSSN) {
        if (!plain.isEmpty())
            target->FieldByName(cnmMemberIdField)->SetAsString(plain);
    } else if (!plain.isEmpty()) {
        // With encryption on, MEMBER_ID receives only a masked form and the full ID goes into
        // E_MEMBER_ID. Without the service this raises before the post, so no member is written
        // with its ID missing.
        IGovIdService *service = GovIdService();
        if (!service)
            throw Exception(govid_messages::SNoGovIdService);
        const bool canadaLast3 = MainForm && MainForm->ShowCanadaLast3SIN;
        target->FieldByName(cnmMemberIdField)
            ->SetAsString(newmember::MaskedMemberId(plain, WeCareAboutCanada(), canadaLast3));
        target->FieldByName(QStringLiteral("E_MEMBER_ID"))->SetAsString(service->Encrypt(plain));
        BeforePostEncryptedMemberID(target, plain);
    }
    // The key is read before the post, so the target must have given the row its key by then. The
    // hook below can already use both the key and the plain ID.
    FNewMemberTableID = target->FieldByName(cnmMemberKeyField)->AsInteger();
    FNewSSN = plain;
    BeforeTargetWritten(target);
    // The member row goes first: the companion rows refer to it, and a dataset that writes on
    // post writes them at once.
    target->Post();
    // With an assistant the changes are not applied here, neither for the member nor in
    // PostCompanion.
    if (!FDatasetAssistant)
        cnmApplyChanges(target);
    // Only this companion gets the Bad_Address mark, worked out from the address in the main
    // record.
    PostCompanion(LocalMemberOtherBDS, BlankMemberOtherCDS, true);
    PostCompanion(LocalMemberWorkBDS, BlankMemberWorkCDS, false);
    PostCompanion(LocalMemberUnionSDS, BlankMemberUnionCDS, false);
}

void TCustNewMemberEnterForm::BeforeTargetWritten(TDataSet *) {}

// ---------------------------------------------------------------- address

void TCustNewMemberEnterForm::LocalCheckforValidAddress() {}

// Checks the typed address and, if set so, brings the member's districts up to date. A new
// corrector is made on each run, and UpdateDivisions uses the same one, so it has to be called
// from here while that one is current.
void TCustNewMemberEnterForm::VerifyAddress()
{
    using namespace framework;
    FAddressResult.clear();
    FAddressCorrector = CreateAddressCorrector();
    IAddressCorrector &corrector = *FAddressCorrector;
    corrector.SetDatabaseName(Genutil::MainDatabaseName);
    const TAddressVerificationSettings settings = CurrentAddressVerificationSettings();
    corrector.SetUseGoogleAPI(settings.VerifyWithGoogleAPI);
    // Google verification is switched on directly. With the other service a failed status needs
    // the user's consent to try again, while an unknown status is simply tried.
    if (settings.VerifyWithGoogleAPI)
        corrector.SetActive(true);
    else if (corrector.EndiciaStatus() == esFailed) {
        if (MessageDlg(custyvqmainentry_messages::SVerificationServerProblem, mtConfirmation,
                       mbYesNo) == mrYes)
            corrector.SetActive(true);
    } else if (corrector.EndiciaStatus() == esUnknown) {
        corrector.SetActive(true);
    }
    if (!corrector.Active())
        return;
    // The corrector is given the record itself and UpdateDivisions may store a FIPS code in it, so
    // it has to be in edit state.
    if (!cnmEditing(BlankMemberCDS))
        BlankMemberCDS->Edit();
    if (settings.InteractiveAddressEnabled && corrector.ProcessOptions().Contains(voAddress)) {
        FAddressResult = corrector.VerifyDatasetAddress(BlankMemberCDS).Description;
        SetAddressVerifiedThisRun(true);
    }
    if (settings.InteractiveDivisionEnabled) {
        // The districts are looked up when Google is used or when the address has its PLUS_4 part.
        if (corrector.GetUseGoogleAPI() || !RecordText(QStringLiteral("PLUS_4")).isEmpty())
            UpdateDivisions();
        // A batch dataset keeps its changes until they are applied, so they are written now and
        // the dataset is reopened to show what the database holds.
        if (auto *batch = qobject_cast<TzbvBatchSQLDataset *>(FDivisionDataset.data());
            batch && batch->Active()) {
            cnmApplyChanges(batch);
            batch->Close();
            batch->Open();
        }
        FAddressResult += QLatin1Char('\n') + custnewmemberenter_messages::SDivisionsUpdated;
    }
    ShowMessageLine(FAddressResult, clBlue, false);
}

void TCustNewMemberEnterForm::UpdateDivisions()
{
    if (!FDivisionDataset || !FAddressCorrector)
        return;
    TDataSet *divisions = FDivisionDataset;
    if (!divisions->Active())
        divisions->Open();
    else if (!qobject_cast<TzbvBatchSQLDataset *>(divisions))
        divisions->Refresh();
    // The districts belong to the state of the member's address.
    const QString state = RecordText(QStringLiteral("STATE"));
    const QString zip = RecordText(QStringLiteral("POSTAL_CODE"));
    const QString usa = QStringLiteral("USA");
    // One row is kept for each type. If a row exists, its code is changed only when it differs; if
    // none exists, one is added unless the look-up gave no code. For instance, a found row with
    // code 07 and a look-up of 07 is skipped, while a look-up of 08 edits that row.
    for (const char *kind : {"C", "H", "S"}) {
        const QString type = QString::fromLatin1(kind);
        const QString code = FAddressCorrector->GetDistrictFromDatasetZip(type, zip);
        const bool found = divisions->Locate(
            QStringLiteral("MEMBER_TABLE_ID;COUNTRY_CODE;STATE_CODE;DIVISION_TYPE_CODE"),
            TVariantArray{Variant(FNewMemberTableID), Variant(usa), Variant(state), Variant(type)});
        if (found) {
            if (divisions->FieldByName(QStringLiteral("DIVISION_CODE"))->AsString() == code)
                continue;
            divisions->Edit();
        } else {
            if (code.isEmpty())
                continue;
            divisions->Insert();
            // The key is set only when it is known; it is still 0 when the address is checked
            // before the member has been written and no existing member was found.
            if (TField *key = divisions->FindField(cnmMemberKeyField); key && FNewMemberTableID)
                key->SetAsInteger(FNewMemberTableID);
            divisions->FieldByName(QStringLiteral("COUNTRY_CODE"))->SetAsString(usa);
            divisions->FieldByName(QStringLiteral("STATE_CODE"))->SetAsString(state);
            divisions->FieldByName(QStringLiteral("DIVISION_TYPE_CODE"))->SetAsString(type);
        }
        divisions->FieldByName(QStringLiteral("DIVISION_CODE"))->SetAsString(code);
        divisions->Post();
    }
    // The FIPS code comes from the same look-up but belongs to the member's own record, not to a
    // division row. It is stored only when there is one and it differs, which avoids a needless
    // edit.
    const QString fips = FAddressCorrector->GetDistrictFromDatasetZip(QStringLiteral("F"), zip);
    if (!fips.isEmpty() && fips != RecordText(QStringLiteral("FIPS"))) {
        if (!cnmEditing(BlankMemberCDS))
            BlankMemberCDS->Edit();
        BlankMemberCDS->FieldByName(QStringLiteral("FIPS"))->SetAsString(fips);
    }
}

void TCustNewMemberEnterForm::AddressBitBtnClick(TObject *)
{
    VerifyAddress();
}
