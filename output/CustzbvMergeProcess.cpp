/*
 * Picks a stored letter, opens the query that supplies its rows and merges the two into a print,
 * preview or e-mail, through Word or the RTF engine. SetupQueries must come first, since it closes
 * the datasets and gives the letter query its statement; SetAutoLetterInfo then copies one letter
 * row into the form's fields, and a set-up method opens MergeQuery. RunMerge works from those
 * shared fields, so they must be filled beforehand. The choice dialog borrows this form's controls
 * and leaves its answers in the same fields. Notes follow a merge that returned without an
 * exception.
 */
#include "output/CustzbvMergeProcess.h"

#include "controls/frmValidatedPopup.h"
#include "data/core/SqlParsingService.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/SearchTerms.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/csPropertySaver.h"
#include "members/MemberExternalPanels.h"
#include "output/RTFEditor.h"
#include "output/core/RTFReport2.h"
#include "output/core/msWordMerge.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

namespace msg = mergeprocess_messages;

// Stands in for the choice dialog when set. It receives the form, so it can set the controls from
// which the answers are read, and returns false for a cancel.
std::function<bool(TCustomzbvMergeProcessForm &, bool, bool, bool)>
    TCustomzbvMergeProcessForm::ChoiceDialog;
std::function<TCustzbvEmailForm *()> TCustomzbvMergeProcessForm::EmailFormFactory;
// When set, supplies the letter's SQL to SetSQLText: it gets the query text and file name, writes
// the statement to the third argument, and learns from the last whether parameters may be asked
// for.
std::function<bool(const QString &, const QString &, QString &, bool)>
    TCustomzbvMergeProcessForm::QueryFieldsSQL;

namespace {

const QString SChooseLetter = QStringLiteral("Choose Letter:");
const QString SLetterChoices = QStringLiteral("Letter Choices");
/// What the deciphered IDs are made available for.
const QString SFullSSNLetters = QStringLiteral("letters");

/// Full government IDs can be offered to letters: the office keeps them enciphered and the
/// signed-in user may see them whole.
bool lettersMayShowFullSSN()
{
    return MainWindowEncryptedSSN() && MainWindowFullSSNAuthorized();
}

/// Shows the hourglass while a merge works and restores the cursor on every path.
class MergeBusyCursor
{
public:
    // Qt keeps override cursors on a stack, so nested uses work as long as each set is matched by
    // one restore. A copied object would restore twice, hence no copying.
    MergeBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~MergeBusyCursor() { QApplication::restoreOverrideCursor(); }
    MergeBusyCursor(const MergeBusyCursor &) = delete;
    MergeBusyCursor &operator=(const MergeBusyCursor &) = delete;
};

// A column the dataset lacks reads as empty text instead of raising an error. Present, when given,
// tells an absent column from a blank one.
QString letterColumnText(TDataSet *DataSet, const QString &Name, bool *Present = nullptr)
{
    TField *field = lettermerge::FindFieldAnyCase(*DataSet, Name);
    if (Present)
        *Present = field != nullptr;
    return field ? field->AsString() : QString();
}

bool letterFlag(TDataSet *DataSet, const QString &Name)
{
    // Only an exact "T" is true.
    return letterColumnText(DataSet, Name) == QLatin1String("T");
}

/// "Select " (any case) at its first place becomes "Select First 1 ".
QString firstRowOnly(const QString &SQL)
{
    // For example, "select NAME from T" becomes "Select First 1 NAME from T". The word must be
    // followed by a space, and only the first match changes, so a later subquery stays as it is;
    // with no match the SQL comes back unchanged.
    static const QRegularExpression select(QStringLiteral("select "),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = select.match(SQL);
    if (!match.hasMatch())
        return SQL;
    return SQL.left(match.capturedStart()) + QStringLiteral("Select First 1 ") +
           SQL.mid(match.capturedEnd());
}

} // namespace

TCustomzbvMergeProcessForm::TCustomzbvMergeProcessForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    // The name the saved check box choices are filed under.
    setObjectName(QStringLiteral("MergeProcessForm"));
    SetCaption(msg::SFormCaption);
    AutoLetterQuery = new TzbvSQLDataSet(this);
    AutoLetterQuery->setObjectName(QStringLiteral("AutoLetterQuery"));
    AutoLetterListQuery = new TzbvSQLDataSet(this);
    AutoLetterListQuery->setObjectName(QStringLiteral("AutoLetterListQuery"));
    MergeQuery = new TzbvSQLDataSet(this);
    MergeQuery->setObjectName(QStringLiteral("MergeQuery"));
    buildControls();
}

TCustomzbvMergeProcessForm::~TCustomzbvMergeProcessForm() = default;

// The controls are made once and stay hidden; AskIndividualMergeQuestions lends them to its
// dialog, and the merge code reads their state directly. Their starting values therefore also
// count in runs that show no dialog.
void TCustomzbvMergeProcessForm::buildControls()
{
    LetterLookup = new TComboBox(this);
    LetterLookup->setObjectName(QStringLiteral("LetterLookup"));
    LetterLookup->SetStyle(csDropDownList);
    LetterLookup->setMinimumWidth(360);
    LetterLookup->OnChange = [this](TObject *) { LetterLookupChange(); };
    LetterLookup->OnCloseUp = [this](TObject *) {
        UpdateNoteCBXProperties();
        AfterLetterLookupCloseUp();
    };
    MergeGroup = new TRadioGroup(this);
    MergeGroup->setObjectName(QStringLiteral("MergeGroup"));
    MergeGroup->SetCaption(QStringLiteral("Merge to:"));
    // The order carries meaning: LetterLookupChange and AskIndividualMergeQuestions take index 0
    // as print and index 1 as e-mail.
    MergeGroup->SetItems({QStringLiteral("Printed Letter"), QStringLiteral("Email")});
    MergeGroup->SetItemIndex(0);
    MergeGroup->OnClick = [this](TObject *) { LetterLookupChange(); };
    PreviewCBX = new TCheckBox(this);
    PreviewCBX->setObjectName(QStringLiteral("PreviewCBX"));
    PreviewCBX->SetCaption(QStringLiteral("Preview"));
    PreviewCBX->SetChecked(true);
    NoteCBX = new TCheckBox(this);
    NoteCBX->setObjectName(QStringLiteral("NoteCBX"));
    NoteCBX->SetCaption(QStringLiteral("Create Note"));
    // Disabled until a listed letter allows notes. While it is disabled, the print methods leave
    // the letter's own CREATE_NOTE flag in force.
    NoteCBX->SetEnabled(false);
    GroupCriteriaCBX = new TCheckBox(this);
    GroupCriteriaCBX->setObjectName(QStringLiteral("GroupCriteriaCBX"));
    GroupCriteriaCBX->SetCaption(QStringLiteral("Force Merge (Advanced)"));
    GroupCriteriaCBX->setToolTip(
        QStringLiteral("Check only if this is a group letter, and the letter doesn't print "
                       "because this person doesn't qualify."));
    cbSaveToCentralDocs = new TCheckBox(this);
    cbSaveToCentralDocs->setObjectName(QStringLiteral("cbSaveToCentralDocs"));
    cbSaveToCentralDocs->SetCaption(QStringLiteral("Save Merged Document to Member documents"));
    cbSaveToCentralDocs->setToolTip(
        QStringLiteral("Copy of letter will be saved to member documents"));
    cbSaveToCentralDocs->SetChecked(true);
    CloseWordCBX = new TCheckBox(this);
    CloseWordCBX->setObjectName(QStringLiteral("CloseWordCBX"));
    CloseWordCBX->SetCaption(QStringLiteral("Close Word when finished"));
    CloseWordCBX->SetChecked(true);
    EMailWarningLabel = new TLabel(this);
    EMailWarningLabel->setObjectName(QStringLiteral("EMailWarningLabel"));
    EMailWarningLabel->SetCaption(QStringLiteral(
        "Note: If you choose Email and Preview, emailing as attachment is disallowed."));
    EMailWarningLabel2 = new TLabel(this);
    EMailWarningLabel2->setObjectName(QStringLiteral("EMailWarningLabel2"));
    EMailWarningLabel2->SetCaption(
        QStringLiteral("Ensure that the e-mail is valid and that the merge letter is correct."));
    FullSSNBtn = new TButton(this);
    FullSSNBtn->setObjectName(QStringLiteral("FullSSNBtn"));
    FullSSNBtn->SetCaption(QStringLiteral("Full SSN"));
    FullSSNBtn->resize(90, 25);
    FullSSNBtn->OnClick = [](TObject *) {
        // The letter's query then reads whole IDs from the table of deciphered ones.
        Genutil::SetFullSSNsIfAuthorized(MainWindowFullSSNAuthorized(), SFullSSNLetters,
                                         MainForm && MainForm->ShowCanadaLast3SIN);
    };
    for (QWidget *control : std::initializer_list<QWidget *>{
             LetterLookup, MergeGroup, PreviewCBX, NoteCBX, GroupCriteriaCBX, cbSaveToCentralDocs,
             CloseWordCBX, EMailWarningLabel, EMailWarningLabel2, FullSSNBtn})
        control->hide();
    // The user's last Preview and Close Word choices come back in the next run's dialog.
    PropertySaver = new TcsPropertySaver(this);
    PropertySaver->setObjectName(QStringLiteral("PropertySaver"));
    PropertySaver->SetAppCompany(QStringLiteral("ZBV"));
    PropertySaver->SetAppFamily(QStringLiteral("Tallyhall"));
    PropertySaver->SetAppName(QStringLiteral("General"));
    // Nothing is loaded or stored by itself: FormCreate loads, and only a dialog closed with OK
    // stores, so a cancelled choice is not remembered.
    PropertySaver->SetAutoLoad(TcsAutoLoad::alNone);
    PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    // The boxes are hidden whenever the dialog is not up, and still keep their values.
    PropertySaver->SetDoVisibleObjectsOnly(false);
    PropertySaver->SetItems(
        {QStringLiteral("PreviewCBX.Checked"), QStringLiteral("CloseWordCBX.Checked")});
}

void TCustomzbvMergeProcessForm::FormCreate()
{
    TScaledForm::FormCreate();
    PropertySaver->Load();
}

void TCustomzbvMergeProcessForm::FormShow()
{
    TScaledForm::FormShow();
    CloseWordCBX->SetVisible(FMergeMethod == mmWord);
}

void TCustomzbvMergeProcessForm::SetMergeMethod(TMergeMethod Method)
{
    FMergeMethod = Method;
}

void TCustomzbvMergeProcessForm::SetDocumentdirectory(const QString &Folder)
{
    FdocumentDirectory = lettermerge::WithTrailingSeparator(Folder);
}

// Only closed datasets take the name at once; an open one keeps its present name until
// SetupQueries closes all three and hands them the new one.
void TCustomzbvMergeProcessForm::setDatabaseName(const QString &DatabaseName)
{
    FDatabaseName = DatabaseName;
    for (TzbvSQLDataSet *query : {AutoLetterQuery, AutoLetterListQuery, MergeQuery})
        if (!query->Active())
            query->SetDatabaseName(DatabaseName);
}

// Starts a run from closed datasets and learns what the letter table offers. It must precede
// SetupAutoLetterList, which needs m_hasMergeType, and SetAutoLetterInfo, which fills the
// parameter of the statement set here.
void TCustomzbvMergeProcessForm::SetupQueries()
{
    for (TzbvSQLDataSet *query : {AutoLetterQuery, AutoLetterListQuery, MergeQuery}) {
        query->Close();
        query->SetDatabaseName(FDatabaseName);
    }
    AutoLetterQuery->SQL().SetText(QStringLiteral("Select * from ") + LetterTableName +
                                   QStringLiteral(" Where Auto_Letter_Code=:Auto_Letter_Code"));
    // The letter table is the program's own name, never user input.
    auto probe = std::make_unique<TzbvSQLDataSet>();
    probe->SetDatabaseName(FDatabaseName);
    probe->SQL().SetText(
        QStringLiteral("Select RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE "
                       "RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = 'MERGE_TYPE'"));
    // The system table holds unquoted names in upper case, so the letter table's name is raised to
    // match; in lower case the probe would find nothing.
    probe->QueryParams().ParamByName(QStringLiteral("T")).SetAsString(LetterTableName.toUpper());
    probe->Open();
    // The letter table may lack MERGE_TYPE, and a list statement that named an absent column would
    // fail, so LetterListSQL is told which case applies.
    m_hasMergeType = !probe->IsEmpty();
}

void TCustomzbvMergeProcessForm::SetupAutoLetterList(const QString &TypeCode,
                                                     const QString &AdditionalTypeCode)
{
    AutoLetterListQuery->Close();
    const bool two = !AdditionalTypeCode.isEmpty();
    AutoLetterListQuery->SQL().SetText(
        lettermerge::LetterListSQL(LetterTableName, two, m_hasMergeType).join(u'\n'));
    // The codes travel as values, never as text of the statement.
    AutoLetterListQuery->QueryParams().ParamByName(QStringLiteral("TYPE1")).SetAsString(TypeCode);
    if (two)
        AutoLetterListQuery->QueryParams()
            .ParamByName(QStringLiteral("TYPE2"))
            .SetAsString(AdditionalTypeCode);
    AutoLetterListQuery->Open();
    LetterLookup->Clear();
    for (AutoLetterListQuery->First(); !AutoLetterListQuery->Eof(); AutoLetterListQuery->Next()) {
        const QString code =
            letterColumnText(AutoLetterListQuery, QStringLiteral("AUTO_LETTER_CODE"));
        // The code is padded to 15 characters plus a space, so "ABC" is followed by 13 spaces and
        // the description starts in column 17; a longer code is not cut. The bare code is kept as
        // the item's value, so nothing has to read it back from the text.
        const int index = LetterLookup->AddItem(
            code.leftJustified(15) + u' ' +
            letterColumnText(AutoLetterListQuery, QStringLiteral("DESCRIPTION")));
        LetterLookup->SetItemValue(index, code);
    }
    AutoLetterListQuery->First();
    if (LetterLookup->count() > 0)
        LetterLookup->SetItemIndex(0);
    UpdateNoteCBXProperties();
}

// Finds the chosen letter again in the open list query and lets its Create_Note flag both enable
// and tick the box. With no choice, a closed list or no match, the box ends disabled and unticked.
// The search moves the list query's cursor.
void TCustomzbvMergeProcessForm::UpdateNoteCBXProperties()
{
    NoteAllowed = false;
    const int index = LetterLookup->ItemIndex();
    if (index >= 0 && AutoLetterListQuery->Active()) {
        const QString code = LetterLookup->ItemValue(index).toString();
        for (AutoLetterListQuery->First(); !AutoLetterListQuery->Eof(); AutoLetterListQuery->Next())
            if (letterColumnText(AutoLetterListQuery, QStringLiteral("AUTO_LETTER_CODE")) == code) {
                NoteAllowed = letterFlag(AutoLetterListQuery, QStringLiteral("Create_Note"));
                break;
            }
    }
    NoteCBX->SetEnabled(NoteAllowed);
    NoteCBX->SetChecked(NoteAllowed);
}

// Test-opens the chosen letter's query to see how many rows it yields. Printing keeps Preview
// available whatever the count; e-mail keeps it only for exactly one row, so a query with 40 rows
// unticks and disables it.
void TCustomzbvMergeProcessForm::LetterLookupChange()
{
    const int index = LetterLookup->ItemIndex();
    if (index < 0)
        return;
    int rows = 0;
    try {
        SetAutoLetterInfo(LetterLookup->ItemValue(index).toString());
        // With no condition the query runs as stored, so the count is that of the whole letter and
        // not of one person. A query without rows raises an exception, which leaves the count at
        // 0.
        SetupIndividualMergeQuery(QString());
        rows = FRowsInQuery;
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &) {
        // The choice stays open; the merge itself reports the problem.
    }
    const bool enabled = rows == 1 || MergeGroup->ItemIndex() == 0;
    PreviewCBX->SetEnabled(enabled);
    if (!enabled)
        PreviewCBX->SetChecked(false);
    UpdateNoteCBXProperties();
}

// Shows the choices and turns the answers into the letter code and type, SaveToCentralDocs,
// FOption and CloseWordOnExit. It returns false on a cancel or when no letter is selected; FOption
// then keeps its former value and SaveToCentralDocs is false.
bool TCustomzbvMergeProcessForm::AskIndividualMergeQuestions(bool AllowSave, bool ForceSave,
                                                             bool DefaultSave)
{
    // Cleared before the dialog, so that nothing carries over from an earlier run; forcing the
    // merge in particular has to be ticked anew.
    SaveToCentralDocs = false;
    GroupCriteriaCBX->SetChecked(false);
    cbSaveToCentralDocs->SetChecked(DefaultSave || ForceSave);
    cbSaveToCentralDocs->SetEnabled(!ForceSave);
    bool ok = false;
    if (ChoiceDialog) {
        ok = ChoiceDialog(*this, AllowSave, ForceSave, DefaultSave);
    } else {
        // The merge form is never shown: the dialog takes its size from the screen, not from it.
        {
            auto *popup = TForm::Create<TfrmValidatedPopup>(nullptr);
            th::FormGuard guard(popup);
            popup->SetCaption(SLetterChoices);
            popup->AddQuestion(SChooseLetter, LetterLookup);
            popup->AddCheckBox(MergeGroup);
            popup->AddLabel(EMailWarningLabel);
            popup->AddLabel(EMailWarningLabel2);
            popup->AddCheckBox(PreviewCBX);
            popup->AddCheckBox(NoteCBX);
            popup->AddCheckBox(GroupCriteriaCBX);
            if (AllowSave)
                popup->AddCheckBox(cbSaveToCentralDocs);
            if (lettersMayShowFullSSN())
                popup->AddCheckBox(FullSSNBtn);
            ok = popup->ShowModal() == mrOk;
        }
        // Stored once the dialog has given the boxes back to this form, where the saver finds
        // them.
        if (ok)
            PropertySaver->Store();
    }
    if (!ok)
        return false;
    const int index = LetterLookup->ItemIndex();
    if (index < 0)
        return false;
    FAutoLetterCode = LetterLookup->ItemValue(index).toString();
    for (AutoLetterListQuery->First(); !AutoLetterListQuery->Eof(); AutoLetterListQuery->Next())
        if (letterColumnText(AutoLetterListQuery, QStringLiteral("AUTO_LETTER_CODE")) ==
            FAutoLetterCode) {
            FLetterTypeCode =
                letterColumnText(AutoLetterListQuery, QStringLiteral("AUTO_LETTER_TYPE_CODE"));
            break;
        }
    // AllowSave is tested again because DefaultSave can leave the box ticked even when the dialog
    // never offered it.
    SaveToCentralDocs = AllowSave && cbSaveToCentralDocs->Checked();
    // The two answers give four options: e-mail with Preview is fmsEmailPreview and without it
    // fmsEmail, while print with Preview is fmsPreview and without it fmsPrint. Only the print
    // preview clears CloseWordOnExit.
    if (MergeGroup->ItemIndex() == 1) {
        CloseWordOnExit = true;
        FOption = PreviewCBX->Checked() ? fmsEmailPreview : fmsEmail;
    } else if (PreviewCBX->Checked()) {
        FOption = fmsPreview;
        CloseWordOnExit = false;
    } else {
        FOption = fmsPrint;
        CloseWordOnExit = true;
    }
    return true;
}

// Reads one letter row into the fields from which the query set-up and the merges work;
// SetupQueries must have run. Columns missing from the table read as empty text, or as false for
// the flags.
void TCustomzbvMergeProcessForm::SetAutoLetterInfo(const QString &LetterCode)
{
    AutoLetterQuery->Close();
    AutoLetterQuery->QueryParams()
        .ParamByName(QStringLiteral("Auto_Letter_Code"))
        .SetAsString(LetterCode);
    AutoLetterQuery->Open();
    // Exactly one row is required, so an unknown code and a duplicated one are refused with the
    // same message.
    if (AutoLetterQuery->RecordCount() != 1)
        throw Exception(msg::SCodeNotFound.arg(LetterCode));
    FAutoLetterCode = LetterCode;
    TDataSet *d = AutoLetterQuery;
    FLetterTypeCode = letterColumnText(d, QStringLiteral("AUTO_LETTER_TYPE_CODE"));
    Description = letterColumnText(d, QStringLiteral("DESCRIPTION"));
    SourceFile =
        GetFullSourceFileName(letterColumnText(d, QStringLiteral("SOURCE_FILE")).trimmed());
    // A name that leads to no file is cleared, so the merge later stops at its own check for a
    // blank source instead of handing an engine a missing file.
    if (!SourceFile.isEmpty() && !QFileInfo(SourceFile).isFile())
        SourceFile.clear();
    QueryFile = GetFullQueryFileName(letterColumnText(d, QStringLiteral("QUERY_FILE")).trimmed());
    if (!QueryFile.isEmpty() && !QFileInfo(QueryFile).isFile())
        QueryFile.clear();
    QueryText = letterColumnText(d, QStringLiteral("SELECT_QUERY"));
    AddressFieldName =
        letterColumnText(d, QStringLiteral("EMAIL_ADDRESS_FIELDNAME"), &HasAddressColumn).trimmed();
    // A table without the address column gets the default field name, yet HasAddressColumn stays
    // false and checkAddressField still refuses it. A column that exists but is blank leaves the
    // name blank.
    if (!HasAddressColumn)
        AddressFieldName = lettermerge::DefaultAddressField;
    SubjectLine = letterColumnText(d, QStringLiteral("EMAIL_SUBJECT_LINE"));
    AsAttachment = letterFlag(d, QStringLiteral("EMAIL_AS_ATTACHMENT"));
    CreateNote = letterFlag(d, QStringLiteral("CREATE_NOTE"));
    NoteTypeCode = letterColumnText(d, QStringLiteral("NOTE_TYPE_CODE")).trimmed();
    NoteText = letterColumnText(d, QStringLiteral("NOTE_TEXT"));
    MessageText = letterColumnText(d, QStringLiteral("MESSAGE_TEXT"));
    ReturnEMail = letterColumnText(d, QStringLiteral("RETURN_E_MAIL")).trimmed();
    BCCAddress = letterColumnText(d, QStringLiteral("BCC")).trimmed();
}

QString TCustomzbvMergeProcessForm::GetFullSourceFileName(const QString &Name) const
{
    return lettermerge::FullFileName(FdocumentDirectory, Name);
}

QString TCustomzbvMergeProcessForm::GetFullQueryFileName(const QString &Name) const
{
    return lettermerge::FullFileName(QueryDirectory, Name);
}

// Leaves the letter's SQL, trimmed, in SQLText from the first source that applies: the hook, the
// main form when a query file is named, or the stored SELECT_QUERY text. The result may be empty,
// which both query set-up methods turn into an error.
void TCustomzbvMergeProcessForm::SetSQLText(bool AskForParams)
{
    const QString text = letterColumnText(AutoLetterQuery, QStringLiteral("SELECT_QUERY"));
    const QString file = letterColumnText(AutoLetterQuery, QStringLiteral("QUERY_FILE")).trimmed();
    QString sql;
    if (QueryFieldsSQL) {
        QueryFieldsSQL(text, file, sql, AskForParams);
    } else if (!file.isEmpty() && MainForm) {
        MainForm->GetSQLFromQueryFields(
            lettermerge::FindFieldAnyCase(*AutoLetterQuery, QStringLiteral("SELECT_QUERY")),
            lettermerge::FindFieldAnyCase(*AutoLetterQuery, QStringLiteral("QUERY_FILE")), sql,
            AskForParams);
    } else {
        sql = text;
    }
    SQLText = sql.trimmed();
}

// Opens the letter's query, narrowed to one record key when a condition is given. An empty
// condition leaves the SQL as it is; otherwise the key test is added with its value as a
// parameter.
void TCustomzbvMergeProcessForm::SetupIndividualMergeQuery(const QString &Condition)
{
    SetSQLText(false);
    if (SQLText.isEmpty())
        throw Exception(msg::SQueryNotSet.arg(FAutoLetterCode));
    // The condition is read before any SQL runs: only a key column and its value pass.
    const lettermerge::RecordCondition condition = lettermerge::ParseRecordCondition(Condition);
    QString sql = SQLText;
    QList<QPair<QString, Variant>> params;
    if (!condition.IsEmpty()) {
        TSqlParsingService parser;
        // Forcing removes the letter's own criteria before the key test is added, so a person
        // outside the group can still yield a row. A letter with WHERE STATUS = 'A' is then
        // filtered by the key alone.
        if (GroupCriteriaCBX->Checked())
            sql = parser.ClearWhere(sql);
        sql = parser.AddCriteria(sql, lettermerge::RecordConditionSQL(condition), whereAnd);
        params.append({lettermerge::RecordKeyParam, condition.Value});
    }
    SetAndTestMergeQuery(sql, params);
}

// Both set-up paths open MergeQuery here. The statement has to be set before the values, because
// its text is what names the parameters. They are also kept in FMergeParams, from which
// SaveErrorCSV runs the same query again.
void TCustomzbvMergeProcessForm::openMergeQuery(const QString &SQL,
                                                const QList<QPair<QString, Variant>> &Params)
{
    MergeQuery->Close();
    MergeQuery->SetDatabaseName(FDatabaseName);
    MergeQuery->SQL().SetText(SQL);
    for (const auto &[name, value] : Params)
        MergeQuery->QueryParams().ParamByName(name).SetValue(value);
    FMergeParams = Params;
    MergeQuery->Open();
}

// Must run after MergeQuery is open, because it also looks for the field in the result. The
// message is passed in, as individual and group merges word it differently.
void TCustomzbvMergeProcessForm::checkAddressField(const QString &Message)
{
    if (!HasAddressColumn || AddressFieldName.isEmpty() ||
        !lettermerge::FindFieldAnyCase(*MergeQuery, AddressFieldName))
        throw Exception(Message.arg(FAutoLetterCode));
}

// Opens the query and refuses one without rows. An abort passes through untouched, while other
// errors come back with the letter code and the SQL text added.
void TCustomzbvMergeProcessForm::SetAndTestMergeQuery(const QString &SQL,
                                                      const QList<QPair<QString, Variant>> &Params)
{
    try {
        openMergeQuery(SQL, Params);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        throw Exception(msg::SIllegalSQL.arg(FAutoLetterCode) + error.Message() +
                        msg::SSQLStatement + SQL);
    }
    if (MergeQuery->IsEmpty())
        throw Exception(msg::SNoRecords.arg(FAutoLetterCode));
    FRowsInQuery = MergeQuery->RecordCount();
    // Checked only for fmsEmail, so a printed letter needs no address field.
    if (FOption == fmsEmail)
        checkAddressField(msg::SEmailNeedsAddress);
}

// Unlike the individual set-up, this may ask for parameter values, adds no record condition, and
// can add fields or limit the result to one row. MergeType becomes mtGroup only after the checks
// have passed.
void TCustomzbvMergeProcessForm::SetupGroupMergeQuery(const QString &FieldsToAdd, bool OneRow)
{
    SetSQLText(true);
    if (SQLText.isEmpty())
        throw Exception(msg::SQueryNotSetGroup.arg(FAutoLetterCode));
    QString sql = SQLText;
    if (!FieldsToAdd.isEmpty()) {
        TSqlParsingService parser;
        sql = parser.AddFields(sql, FieldsToAdd);
    }
    if (OneRow)
        sql = firstRowOnly(sql);
    try {
        openMergeQuery(sql, {});
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        throw Exception(msg::SIllegalSQLGroup.arg(FAutoLetterCode) + error.Message());
    }
    // An exception type of its own lets a caller tell an empty group from a query that failed.
    if (MergeQuery->IsEmpty())
        throw ENoRecordsInQuery(msg::SNoRecords.arg(FAutoLetterCode));
    FRowsInQuery = MergeQuery->RecordCount();
    if (FOption == fmsEmail)
        checkAddressField(msg::SEmailNeedsAddressGroup);
    MergeType = mtGroup;
}

bool TCustomzbvMergeProcessForm::ChooseAutoLetter(const QString &TypeCode,
                                                  const QString &AdditionalTypeCode)
{
    MergeBusyCursor busy;
    SetupQueries();
    SetupAutoLetterList(TypeCode, AdditionalTypeCode);
    return AskIndividualMergeQuestions(false, false, false);
}

void TCustomzbvMergeProcessForm::ChooseAndPrintAutoLetter(const QString &LetterGroup,
                                                          const QString &Condition,
                                                          QObject *DocumentManager,
                                                          bool SaveToDocuments, bool)
{
    MergeBusyCursor busy;
    // Whole IDs made available from the dialog are not left behind, whatever the merge did.
    const auto clearFullSSNs = qScopeGuard([] {
        // The same test that offers the button in the dialog, so the table is emptied only where
        // the dialog could have filled it.
        if (!lettersMayShowFullSSN())
            return;
        try {
            Genutil::ClearTempSSNTable();
        } catch (const Exception &) {
            // No ID service: there is no table to empty.
        }
    });
    FWhereCondition = Condition;
    SetupQueries();
    SetupAutoLetterList(LetterGroup, QString());
    if (!AskIndividualMergeQuestions(DocumentManager != nullptr, false, SaveToDocuments))
        return;
    SetAutoLetterInfo(FAutoLetterCode);
    // SetAutoLetterInfo has just overwritten CreateNote from the letter, so the user's answer has
    // to be applied after it.
    if (NoteCBX->Enabled())
        CreateNote = NoteCBX->Checked();
    MergeType = mtIndividual;
    SetupIndividualMergeQuery(Condition);
    QObject *panel = SaveToCentralDocs ? DocumentManager : nullptr;
    // A description of "Renewal" gives "Renewal.doc"; without a panel the name stays empty and
    // runWordMerge files nothing.
    const QString saveName = panel ? Description.trimmed() + QStringLiteral(".doc") : QString();
    RunMerge(saveName, panel);
}

void TCustomzbvMergeProcessForm::PrintAutoLetter(const QString &LetterCode,
                                                 const QString &Condition, bool Preview,
                                                 bool SaveToDocuments, bool AllowUserEdit)
{
    Q_UNUSED(SaveToDocuments);
    PrintAutoLetter(LetterCode, Condition, Preview ? fmsPreview : fmsPrint, QString(), nullptr,
                    false, false, AllowUserEdit);
}

void TCustomzbvMergeProcessForm::PrintAutoLetter(const QString &LetterCode,
                                                 const QString &Condition, TfmsMergeOptions AOption,
                                                 bool DeliveryReceipt, bool ReadReceipt,
                                                 bool AllowUserEdit)
{
    PrintAutoLetter(LetterCode, Condition, AOption, QString(), nullptr, DeliveryReceipt,
                    ReadReceipt, AllowUserEdit);
}

void TCustomzbvMergeProcessForm::PrintAutoLetter(const QString &LetterCode,
                                                 const QString &Condition, TfmsMergeOptions AOption,
                                                 const QString &SaveName, QObject *DocumentPanel,
                                                 bool DeliveryReceipt, bool ReadReceipt,
                                                 bool AllowUserEdit)
{
    MergeBusyCursor busy;
    // Set before the query is opened, since SetAndTestMergeQuery checks the address field
    // according to this option.
    FOption = AOption;
    SetupQueries();
    SetAutoLetterInfo(LetterCode);
    if (NoteCBX->Enabled())
        CreateNote = NoteCBX->Checked();
    MergeType = mtIndividual;
    SetupIndividualMergeQuery(Condition);
    FDefaultDeliveryReceipt = DeliveryReceipt;
    FDefaultReadReceipt = ReadReceipt;
    FDefaultAllowUserEdit = AllowUserEdit;
    RunMerge(SaveName, DocumentPanel);
}

// The rows come from the caller's SQL and parameters instead of the letter's query, while the
// document and the other settings still come from the letter.
void TCustomzbvMergeProcessForm::PrintAutoLetterCustom(
    const QString &LetterCode, const QString &SQL, const QList<QPair<QString, QVariant>> &Params,
    bool Preview)
{
    MergeBusyCursor busy;
    FOption = Preview ? fmsPreview : fmsPrint;
    SetupQueries();
    SetAutoLetterInfo(LetterCode);
    QList<QPair<QString, Variant>> params;
    for (const auto &[name, value] : Params)
        params.append({name, Variant::fromQVariant(value)});
    SetAndTestMergeQuery(SQL, params);
    RunMerge(QString(), nullptr);
}

lettermerge::NoteRun TCustomzbvMergeProcessForm::noteRun() const
{
    return {FAutoLetterCode, Description,  FOption == fmsEmail,
            NoteText,        NoteTypeCode, NoteStaffCode};
}

void TCustomzbvMergeProcessForm::CreateNotes()
{
    lettermerge::CreateNotes(*MergeQuery->Database(), *MergeQuery, noteRun());
}

void TCustomzbvMergeProcessForm::CreateNotesMergeDocuments(const QString &NoteTemplate,
                                                           const QString &RecipientType)
{
    // Only the exact text "MEMBER" selects members; any other recipient type, in another case too,
    // passes false.
    lettermerge::CreateNotesMergeDocuments(*MergeQuery->Database(), *MergeQuery,
                                           RecipientType == QLatin1String("MEMBER"), NoteTemplate,
                                           noteRun());
}

// SaveName and DocumentPanel reach only the Word path; the RTF merge files no documents.
void TCustomzbvMergeProcessForm::RunMerge(const QString &SaveName, QObject *DocumentPanel)
{
    if (FMergeMethod == mmWord)
        runWordMerge(SaveName, DocumentPanel);
    else
        runRtfMerge();
}

// Merges with the RTF engine, or opens the letter in the RTF editor. When CreateNote is set, a
// printed letter writes notes for individual and group merges alike, but a previewed one only for
// an individual merge.
void TCustomzbvMergeProcessForm::runRtfMerge()
{
    if (SourceFile.isEmpty())
        throw Exception(msg::SSourceBlank);
    switch (FOption) {
    case fmsPreview:
    case fmsPrint: {
        TRTFReport2 engine;
        engine.SetReportFile(SourceFile);
        engine.SetOutputFile(m_temp.filePath(QStringLiteral("MergeData.rtf")));
        engine.SetActionAfter(FOption == fmsPreview ? aaShow : aaPrint);
        engine.Execute({MergeQuery});
        // Notes follow a merge that went through, never one that failed.
        if (CreateNote && (FOption == fmsPrint || MergeType == mtIndividual))
            CreateNotes();
        break;
    }
    case fmsEmail:
        EmailMerge();
        if (CreateNote)
            CreateNotes();
        break;
    case fmsNoMerge:
    case fmsNew: {
        auto *editor = TForm::Create<TRTFEditorForm>(nullptr);
        RTFEditorForm = editor;
        // The editor outlives this call and frees itself when its window closes. The delete below
        // is for the case where ShowEditor throws and no window is left to close.
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->SetDataset(MergeQuery);
        editor->SetFileName(SourceFile);
        try {
            editor->ShowEditor();
        } catch (...) {
            delete editor;
            throw;
        }
        break;
    }
    case fmsEmailPreview:
        break;
    }
}

void TCustomzbvMergeProcessForm::runWordMerge(const QString &SaveName, QObject *DocumentPanel)
{
    // Made once and kept for later runs. Its first output file name is remembered, since the other
    // options change it and the e-mail options need it put back.
    if (!Merge) {
        Merge = new TmsWordMerge(this);
        Merge->SetDataSet(MergeQuery);
        m_wordDataFile = Merge->OutputFile();
        Merge->OnEmailMessage = [this](const TWordMergeMessage &Message) {
            sendWordMergeMessage(Message);
        };
    }
    Merge->SetMergeOption(FOption);
    switch (FOption) {
    // Works on the letter itself and returns at once, so neither the notes nor the filing below
    // take place.
    case fmsNoMerge:
        if (SourceFile.isEmpty())
            throw Exception(msg::SSourceBlank);
        Merge->SetWordMergeDocument(SourceFile);
        Merge->SetOutputFile(m_temp.filePath(QStringLiteral("MergeDataEdit.txt")));
        Merge->Execute();
        return;
    case fmsNew:
        return;
    default:
        break;
    }
    if (SourceFile.isEmpty())
        throw Exception(msg::SSourceBlankCode.arg(FAutoLetterCode));
    Merge->SetWordMergeDocument(SourceFile);
    if (FOption == fmsEmail || FOption == fmsEmailPreview) {
        Merge->SetEMailAsAttachment(AsAttachment);
        Merge->SetEmailAddressFieldName(AddressFieldName);
        Merge->SetEmailSubjectLine(SubjectLine);
        Merge->SetOutputFile(m_wordDataFile);
    } else {
        // The letter type becomes part of the name: type "REN" gives MergeDataREN.txt in the
        // form's temporary folder.
        Merge->SetOutputFile(m_temp.filePath(QStringLiteral("MergeData") + FLetterTypeCode +
                                             QStringLiteral(".txt")));
    }
    Merge->Execute();
    // A group merge writes notes only for fmsPrint and fmsEmail; an individual merge writes them
    // for the previews too.
    if (CreateNote && (MergeType == mtIndividual || FOption == fmsPrint || FOption == fmsEmail))
        CreateNotes();
    // E-mailed letters leave no merged document to keep.
    if ((SaveName.isEmpty() && !DocumentPanel) || Merge->TempDocPath().isEmpty())
        return;
    // Without a panel, or with an object of another class, the cast gives nullptr and the document
    // is not filed, even if a name was passed.
    if (auto *panel = qobject_cast<TMemberDocumentsPanel *>(DocumentPanel)) {
        if (!panel->Active())
            panel->SetActive(true);
        panel->AddFileToDocuments(Merge->TempDocPath(),
                                  SaveName.isEmpty() ? QFileInfo(SourceFile).fileName() : SaveName,
                                  FAutoLetterCode, msg::SMergeLetter + FAutoLetterCode);
    }
}

// Copies a template to FileName: the one given if it is an existing file, otherwise the blank
// template beside the program. If neither is found an exception is raised, before anything at
// FileName is touched.
bool TCustomzbvMergeProcessForm::CreateBlankWordDocument(const QString &FileName, bool Overwrite,
                                                         const QString &Template)
{
    QString source = Template;
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        source.clear();
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/ZBV Blank Word Template.dot");
        if (QFileInfo(program).isFile())
            source = program;
    }
    if (source.isEmpty())
        throw Exception(msg::STemplateNotFound);
    if (!Overwrite && QFileInfo::exists(FileName))
        throw Exception(msg::SFileExists.arg(FileName));
    // QFile::copy does not overwrite, so the old file has to go first; if it cannot be removed,
    // the copy fails and the result is false.
    if (QFileInfo::exists(FileName))
        QFile::remove(FileName);
    return QFile::copy(source, FileName);
}

TMergeProcessForm::TMergeProcessForm(QWidget *AOwner) : TCustomYvqMergeProcessForm(AOwner)
{
    SetCaption(msg::SFormCaption);
}

void TCustomYvqMergeProcessForm::FormShow()
{
    TCustomzbvMergeProcessForm::FormShow();
    const auto option = [](const char *name) {
        const QString code = QString::fromLatin1(name);
        // With no options loaded, or no option of that name, the setting is empty text and not an
        // error.
        return MainOptions() && OptionExists(code) ? GlobalOptionByName(code)->AsString()
                                                   : QString();
    };
    // SendEmails works from these three. The password is passed on as stored, because
    // GetMailPassword deciphers it on use.
    SetMailServer(option("MailServer"));
    SetMailUserName(option("MailUserName"));
    SetMailPassword(option("MailPassword"));
}

// ------------------------------------------------------------------------------ the engine

namespace {

/// Makes merge forms; the label wizard stays with the engine that was in force before.
class MergeLettersEngine : public ILettersLabelsEngine
{
public:
    // The previous engine is only pointed to, not owned, so it must outlive this one.
    explicit MergeLettersEngine(ILettersLabelsEngine *previous) : m_previous(previous) {}
    std::unique_ptr<ILabelWizard> CreateLabelWizard() override
    {
        return m_previous->CreateLabelWizard();
    }
    std::shared_ptr<IMergeProcessForm> CreateMergeForm() override
    {
        auto *form = TForm::Create<TMergeProcessForm>(nullptr);
        // The form is a window of the screen too, and whoever closes every window may free it
        // first; the last owner frees only a form that is still there.
        return std::shared_ptr<IMergeProcessForm>(
            static_cast<IMergeProcessForm *>(form),
            [guard = QPointer<TMergeProcessForm>(form)](IMergeProcessForm *) {
                delete guard.data();
            });
    }

private:
    ILettersLabelsEngine *m_previous;
};

} // namespace

void output::InstallMergeProcess()
{
    // Being static, the object is built once, around the engine in force at the first call. A
    // second call installs the same object again instead of wrapping it around itself, which would
    // make CreateLabelWizard call itself without end.
    static MergeLettersEngine engine(&LettersLabelsEngine());
    SetLettersLabelsEngine(&engine);
}
