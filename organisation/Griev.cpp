/*
 * Runs the grievance window: it finds or creates a grievance, shows its details on tabs, and
 * saves, recalculates and deletes them. GrievanceSDS is the master behind PrimaryDataSource; six
 * detail datasets follow its key and a seventh follows the main grievant's member key, and
 * detailDataSets lets them be opened, saved, cancelled and closed as a group. Records are loaded
 * through GetGrievanceRecord, which also opens the details and settles the buttons. Writes that
 * belong together share a TransactionScope and are lost unless commit is reached. Flags such as
 * IsSearching, InCategoryUpdate and m_settingArticle keep handlers from reacting to the window's
 * own changes.
 */
#include "organisation/Griev.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBLookupComboDlg.h"
#include "controls/zbvDBNav.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/Formutil.h"
#include "framework/NumGen.h"
#include "framework/core/CustomForm.h"
#include "framework/core/MemberStyleServices.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/MemberExternalPanels.h"
#include "members/MemberWindowServices.h"
#include "organisation/GrievFormParts.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"
#include "framework/core/ReportServices.h"

#include <QDir>
#include <QMenu>
#include <QScopeGuard>
#include <QScopedValueRollback>

using namespace organisation;
namespace gm = grievance_messages;

namespace {

// Also the master field of the details and the name under which GetFormRecord expects the key.
const QString SKeyField = QStringLiteral("GRIEVANCE_TABLE_ID");

// The left joins keep a grievance that has no grievant, steward or employer. MEMBER is joined
// twice, so the steward's names carry the prefix STEW_. GRIEVANCE has no alias because
// GetGrievanceRecord adds a condition on GRIEVANCE.GRIEVANCE_TABLE_ID. M.MEMBER_TABLE_ID must stay
// in the list, since the member notes follow it.
const QString SGrievanceSQL = QStringLiteral(
    "SELECT GRIEVANCE.*, M.LAST_NAME, M.FIRST_NAME, M.MI, M.NAME_SUFFIX, M.ADDRESS_1, "
    "M.ADDRESS_2, M.CITY, M.STATE, M.ZIP, M.PLUS_4, M.MEMBER_TABLE_ID, "
    "S.LAST_NAME AS STEW_LAST_NAME, S.FIRST_NAME AS STEW_FIRST_NAME, S.MI AS STEW_MI, "
    "E.EMPLOYER_NAME, E.DIVISION_CODE\n"
    "FROM GRIEVANCE\n"
    "LEFT JOIN MEMBER M ON M.MEMBER_TABLE_ID = GRIEVANCE.MAIN_GRIEVANT_MEMBER_TABLE_ID\n"
    "LEFT JOIN MEMBER S ON S.MEMBER_TABLE_ID = GRIEVANCE.STEWARD_MEMBER_TABLE_ID\n"
    "LEFT JOIN EMPLOYER E ON E.EMPLOYER_CODE = GRIEVANCE.EMPLOYER_CODE\n"
    "ORDER BY GRIEVANCE.GRIEVANCE_TABLE_ID");

// An event type is found by event code and contract together, since the same code may exist under
// several contracts. Events without a matching type remain in the result with null step and
// sequence, which intOf reads as 0. The order by step and sequence is the order in which the
// recalculation and the choice read the rows.
const QString SEventsSQL = QStringLiteral(
    "SELECT GE.*, CG.EVENT_SEQUENCE_NUMBER, CG.CHOICE_NUMBER, CG.CHOICE_FLAG, CG.DESCRIPTION, "
    "CG.STEP_NUMBER, CG.REFERENCE_STEP_NUMBER, CG.REFERENCE_SEQUENCE_NUMBER, CG.EVENT_TYPE_CODE, "
    "CG.DEADLINE, CG.DEADLINE_NOTES, ES.DESCRIPTION AS EVENT_STATUS\n"
    "FROM GRIEVANCE_EVENT GE\n"
    "LEFT OUTER JOIN CONTR_GRIEV_EVENT_TYPE CG ON CG.EVENT_CODE = GE.EVENT_CODE AND "
    "CG.CONTRACT_CODE = GE.CONTRACT_CODE\n"
    "LEFT OUTER JOIN GRIEVANCE_EVENT_STATUS ES ON ES.GRIEVANCE_EVENT_STATUS_CODE = "
    "GE.GRIEVANCE_EVENT_STATUS\n"
    "WHERE GE.GRIEVANCE_TABLE_ID = :GRIEVANCE_TABLE_ID\n"
    "ORDER BY CG.STEP_NUMBER, CG.EVENT_SEQUENCE_NUMBER");

// Answers 0 for a null dataset, a missing field and a null value alike. That suits keys, where 0
// means none; use optionalOf where 0 is a value of its own.
int intOf(TDataSet *ds, const char *field)
{
    TField *f = ds ? ds->FindField(QLatin1String(field)) : nullptr;
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

// Trims the value, so blanks at either end do not disturb comparisons with codes.
QString textOf(TDataSet *ds, const char *field)
{
    TField *f = ds ? ds->FindField(QLatin1String(field)) : nullptr;
    return f ? f->AsString().trimmed() : QString();
}

// Keeps null apart from 0: a deadline of 0 days is not the same as no deadline. Unlike intOf it
// needs a dataset that is not null.
std::optional<int> optionalOf(TDataSet *ds, const char *field)
{
    TField *f = ds->FindField(QLatin1String(field));
    if (!f || f->IsNull())
        return std::nullopt;
    return f->AsInteger();
}

// A missing or null date comes back as an invalid QDateTime, which callers test with isValid or
// compare.
QDateTime dateOf(TDataSet *ds, const char *field)
{
    TField *f = ds->FindField(QLatin1String(field));
    if (!f || f->IsNull())
        return QDateTime();
    return f->AsDateTime().toDateTime();
}

// True for an edited row as well as a new one; a null or closed dataset counts as not being
// edited.
bool editing(TDataSet *ds)
{
    return ds && ds->Active() && ds->IsEditing();
}

/// Whether a failed write means that another workstation holds the value (unique key or lock
/// conflict), so that the next number can be tried.
bool valueTaken(const std::exception &e)
{
    // The same engine failure can arrive in three wrappings, depending on the layer that threw it.
    // An EDBEngineError without an engine error inside falls through to the other tests.
    if (const auto *engine = dynamic_cast<const EDBEngineError *>(&e))
        if (const fb::Error *fe = engine->EngineError())
            return fe->isUniqueViolation() || fe->isLockConflict();
    if (const auto *dbx = dynamic_cast<const TDBXError *>(&e))
        return dbx->IsUniqueViolation() || dbx->IsLockConflict();
    if (const auto *fe = dynamic_cast<const fb::Error *>(&e))
        return fe->isUniqueViolation() || fe->isLockConflict();
    // Anything else is a real failure, for which trying another number would not help.
    return false;
}

/// Joined tables are read only: they are listed as ignored so that no write reaches them.
void ignoreTables(TzbvSQLDataSet *sds, const QStringList &tables)
{
    for (const QString &table : tables)
        sds->TableList().Add(table)->SetIgnoreTable(true);
}

// Makes a dataset that follows the grievance by its key. A generator is passed only for tables
// that have a key of their own; the link tables are identified by the grievance and a second
// value.
TzbvSQLDataSet *detail(QObject *owner, const char *name, const QString &sql, const QString &table,
                       TDataSource *master, TzbvGeneratorType generator = gtNoGenerator,
                       const QStringList &joined = {})
{
    TzbvSQLDataSet *sds = GrievDataSet(owner, name, sql, table);
    // Index 0 is the written table, which GrievDataSet has already listed; the ignored tables are
    // appended behind it.
    sds->TableList()[0]->SetGeneratorType(generator);
    ignoreTables(sds, joined);
    sds->SetMasterSource(master);
    sds->SetMasterFields(SKeyField);
    return sds;
}

TcsTabSheet *tab(TcsPageControl *pages, const char *name, const QString &caption)
{
    auto *sheet = new TcsTabSheet(pages);
    sheet->setObjectName(QLatin1String(name));
    sheet->SetCaption(caption);
    return sheet;
}

// The field starts after its caption plus a gap of 4: with left 8 and the usual caption width of
// 122 it stands at 134. The label is named after the control with "Label" appended, and FormShow
// relies on that to find ContractEditLabel.
TDBEdit *edit(QWidget *parent, const char *name, TDataSource *source, const char *field,
              const QString &caption, int left, int top, int width, bool readOnly = false,
              int captionWidth = 122)
{
    auto *control = new TDBEdit(parent);
    control->setObjectName(QLatin1String(name));
    control->SetDataSource(source);
    control->SetDataField(QLatin1String(field));
    control->SetBounds(left + captionWidth + 4, top, width, 23);
    control->SetReadOnly(readOnly);
    auto *label = new TLabel(parent);
    label->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    label->SetCaption(caption);
    label->SetBounds(left, top + 4, captionWidth, 16);
    label->SetFocusControl(control);
    return control;
}

// The memo fills what is left of its parent, so anything docked beside it has to be there as well.
TDBMemo *memo(QWidget *parent, const char *name, TDataSource *source, const char *field)
{
    auto *control = new TDBMemo(parent);
    control->setObjectName(QLatin1String(name));
    control->SetDataSource(source);
    control->SetDataField(QLatin1String(field));
    control->SetAlign(alClient);
    return control;
}

} // namespace

// While the dialog is open IsSearching is true, so losing the focus does not make FormDeactivate
// save, and the insert handlers do not start a second search. The old value returns even when the
// search throws. Callers take a positive result as a member and a negative one as cancelled.
int TCustomGrievanceForm::chooseMember(TzbvDBLookupDlg *Dialog)
{
    const QScopedValueRollback<bool> searching(IsSearching, true);
    return ChooseGrievanceMember(Dialog);
}

// Builds in order of dependence: the datasets, then the search dialogs, then the tabs whose
// sources take those datasets, and last the handlers that need the controls.
TCustomGrievanceForm::TCustomGrievanceForm(QWidget *AOwner) : TMainEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Grievances"));
    resize(980, 680);

    GrievanceSDS = GrievDataSet(this, "GrievanceSDS", SGrievanceSQL, QStringLiteral("GRIEVANCE"));
    GrievanceSDS->TableList()[0]->SetGeneratorType(gtPositiveGenerator);
    // MEMBER is named once although the query joins it twice, as grievant and as steward.
    ignoreTables(GrievanceSDS, {QStringLiteral("MEMBER"), QStringLiteral("EMPLOYER")});
    GrievanceSDS->OnNewRecord = [](TDataSet *ds) {
        ds->FieldByName(QStringLiteral("CREATE_DATE"))->SetAsDateTime(Date());
    };
    // Stamped on each post, whereas the create date is set only when the row is new.
    GrievanceSDS->BeforePost = [](TDataSet *ds) {
        ds->FieldByName(QStringLiteral("MODIFY_DATE"))->SetAsDateTime(Date());
    };
    PrimaryDataSource->SetDataSet(GrievanceSDS);

    // Puts a key condition into the grievance query when GetGrievanceRecord loads a single record.
    GrievClauser = new TzbvSQLClauser(this);
    GrievClauser->setObjectName(QStringLiteral("GrievClauser"));
    GrievClauser->SetDataSet(GrievanceSDS);

    EventsSDS = detail(
        this, "EventsSDS", SEventsSQL, QStringLiteral("GRIEVANCE_EVENT"), PrimaryDataSource,
        gtPositiveGenerator,
        {QStringLiteral("CONTR_GRIEV_EVENT_TYPE"), QStringLiteral("GRIEVANCE_EVENT_STATUS")});
    // Only the two keys belong to GRIEVANT. The names come from MEMBER and are filled in by
    // fillParticipant so that a new row shows them before it is read again.
    ParticipantsSDS = detail(
        this, "ParticipantsSDS",
        QStringLiteral("SELECT GR.GRIEVANCE_TABLE_ID, GR.MEMBER_TABLE_ID, M.LAST_NAME, "
                       "M.FIRST_NAME, M.MI\nFROM GRIEVANT GR\nLEFT JOIN MEMBER M ON "
                       "M.MEMBER_TABLE_ID = GR.MEMBER_TABLE_ID\nWHERE GR.GRIEVANCE_TABLE_ID = "
                       ":GRIEVANCE_TABLE_ID\nORDER BY M.LAST_NAME, M.FIRST_NAME, M.MI"),
        QStringLiteral("GRIEVANT"), PrimaryDataSource, gtNoGenerator, {QStringLiteral("MEMBER")});
    WitnessSDS = detail(this, "WitnessSDS",
                        QStringLiteral("SELECT * FROM GRIEVANCE_WITNESS\nWHERE GRIEVANCE_TABLE_ID "
                                       "= :GRIEVANCE_TABLE_ID\nORDER BY WITNESS_NAME"),
                        QStringLiteral("GRIEVANCE_WITNESS"), PrimaryDataSource);
    CategorySDS = detail(
        this, "CategorySDS",
        QStringLiteral("SELECT GC.GRIEVANCE_TABLE_ID, GC.GRIEVANCE_CATEGORY_CODE, C.DESCRIPTION\n"
                       "FROM GRIEVANCE_CATEGORY GC\nLEFT JOIN GRIEV_CAT_CODE C ON "
                       "C.GRIEVANCE_CATEGORY_CODE = GC.GRIEVANCE_CATEGORY_CODE\nWHERE "
                       "GC.GRIEVANCE_TABLE_ID = :GRIEVANCE_TABLE_ID\nORDER BY "
                       "GC.GRIEVANCE_CATEGORY_CODE"),
        QStringLiteral("GRIEVANCE_CATEGORY"), PrimaryDataSource, gtNoGenerator,
        {QStringLiteral("GRIEV_CAT_CODE")});
    // Titles are matched by contract, article and section, because an article or section code
    // means something only within its contract. The outer joins keep a row whose code has no
    // title.
    ArticleSectionSDS = detail(
        this, "ArticleSectionSDS",
        QStringLiteral(
            "SELECT GAS.*, A.DESCRIPTION AS ARTICLE_DESCRIPTION, S.DESCRIPTION AS "
            "SECTION_DESCRIPTION\nFROM GRIEVANCE_ARTICLE_SECTION GAS\nLEFT OUTER JOIN "
            "GRIEV_ARTICLE_CODE A ON A.CONTRACT_CODE = GAS.CONTRACT_CODE AND "
            "A.GRIEVANCE_ARTICLE_CODE = GAS.GRIEVANCE_ARTICLE_CODE\nLEFT OUTER JOIN "
            "GRIEV_SECTION_CODE S ON S.CONTRACT_CODE = GAS.CONTRACT_CODE AND "
            "S.GRIEVANCE_ARTICLE_CODE = GAS.GRIEVANCE_ARTICLE_CODE AND "
            "S.GRIEVANCE_SECTION_CODE = GAS.GRIEVANCE_SECTION_CODE\nWHERE GAS.GRIEVANCE_TABLE_ID "
            "= :GRIEVANCE_TABLE_ID"),
        QStringLiteral("GRIEVANCE_ARTICLE_SECTION"), PrimaryDataSource, gtNoGenerator,
        {QStringLiteral("GRIEV_ARTICLE_CODE"), QStringLiteral("GRIEV_SECTION_CODE")});
    // Note keys come from the table's generator, not from random numbers.
    NotesSDS = detail(this, "NotesSDS",
                      QStringLiteral("SELECT * FROM GRIEVANCE_NOTE\nWHERE GRIEVANCE_TABLE_ID = "
                                     ":GRIEVANCE_TABLE_ID\nORDER BY NOTE_DATE"),
                      QStringLiteral("GRIEVANCE_NOTE"), PrimaryDataSource, gtPositiveGenerator);
    // The main grievant's own grievance notes, kept on the member record.
    MemberNotesSDS = GrievDataSet(this, "MemberNotesSDS",
                                  QStringLiteral("SELECT * FROM MEMBER_NOTE\nWHERE MEMBER_TABLE_ID "
                                                 "= :MEMBER_TABLE_ID\nAND NOTE_TYPE_CODE = "
                                                 "'GRV'\nORDER BY NOTE_DATE DESC"),
                                  QStringLiteral("MEMBER_NOTE"));
    // MEMBER_NOTE gets random integer keys, unlike the notes of the grievance above.
    MemberNotesSDS->TableList()[0]->SetRandomIntegerKey(true);
    MemberNotesSDS->SetMasterSource(PrimaryDataSource);
    // The link is the grievant's key from the joined member row, so it is empty for a grievance
    // without a main grievant.
    MemberNotesSDS->SetMasterFields(QStringLiteral("MEMBER_TABLE_ID"));
    // Without a main grievant a note would belong to no member, so the insert is stopped silently.
    MemberNotesSDS->BeforeInsert = [this](TDataSet *) {
        if (!intOf(GrievanceSDS, "MAIN_GRIEVANT_MEMBER_TABLE_ID"))
            Abort();
    };
    // The member key and the type GRV repeat the conditions of the query; a note without them
    // would vanish from this list at the next refresh.
    MemberNotesSDS->OnNewRecord = [this](TDataSet *ds) {
        ds->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))
            ->SetAsInteger(intOf(GrievanceSDS, "MAIN_GRIEVANT_MEMBER_TABLE_ID"));
        ds->FieldByName(QStringLiteral("NOTE_TYPE_CODE"))->SetAsString(QStringLiteral("GRV"));
        ds->FieldByName(QStringLiteral("NOTE_DATE"))->SetAsDateTime(Now());
        ds->FieldByName(QStringLiteral("STAFF_CODE"))->SetAsString(members::MainStaffCode());
        ds->FieldByName(QStringLiteral("PRIORITY"))->SetAsString(QStringLiteral("F"));
        ds->FieldByName(QStringLiteral("HOT"))->SetAsString(QStringLiteral("F"));
    };
    // Each new detail row gets the key of the grievance shown. The lambda holds only the form
    // pointer, so it can be copied into several handlers.
    const auto keyOfGrievance = [this](TDataSet *ds) {
        ds->FieldByName(SKeyField)->SetAsInteger(GrievanceId());
    };
    // Notes and articles need further values and call the same helper from handlers of their own.
    for (TzbvSQLDataSet *ds : {ParticipantsSDS, WitnessSDS, CategorySDS})
        ds->OnNewRecord = keyOfGrievance;
    // The contract is needed at once, because the article and section titles of the new row are
    // looked up under it.
    ArticleSectionSDS->OnNewRecord = [this, keyOfGrievance](TDataSet *ds) {
        keyOfGrievance(ds);
        ds->FieldByName(QStringLiteral("CONTRACT_CODE"))
            ->SetAsString(
                ProcedureContractCode(FGrievanceMode, textOf(GrievanceSDS, "CONTRACT_CODE")));
    };
    NotesSDS->OnNewRecord = [this, keyOfGrievance](TDataSet *ds) {
        keyOfGrievance(ds);
        // Only the day is stored here, while the member notes above keep the time as well.
        ds->FieldByName(QStringLiteral("NOTE_DATE"))->SetAsDateTime(Date().dateOnly());
        ds->FieldByName(QStringLiteral("NOTE_AUTHOR"))->SetAsString(members::MainStaffCode());
    };
    // A participant already listed: the key violation of the engine, not a message text.
    ParticipantsSDS->OnPostError = [](TDataSet *ds, EDatabaseError &E, TDataAction &Action) {
        // Other errors leave Action untouched and are reported in the normal way.
        if (!valueTaken(E))
            return;
        // Gives a name such as "Doe, Jane A"; the trim below removes the blank that is left when
        // there is no middle initial.
        const QString name = textOf(ds, "LAST_NAME") + QStringLiteral(", ") +
                             textOf(ds, "FIRST_NAME") + QLatin1Char(' ') + textOf(ds, "MI");
        MessageDlg(gm::SDuplicateEntry + QStringLiteral("\r\n\r\n\"") + name.trimmed() +
                       QLatin1Char('"') + gm::SDuplicateParticipant,
                   mtError, mbOK);
        // The row is dropped only after its name has been read for the message. daAbort then ends
        // the post silently, which AddParticipant counts on.
        ds->Cancel();
        Action = daAbort;
    };
    // The same course as for participants: report the name, drop the row, abort the post.
    WitnessSDS->OnPostError = [](TDataSet *ds, EDatabaseError &E, TDataAction &Action) {
        if (!valueTaken(E))
            return;
        MessageDlg(gm::SDuplicateEntry + QStringLiteral("\r\n\r\n\"") + textOf(ds, "WITNESS_NAME") +
                       QLatin1Char('"') + gm::SDuplicateWitness,
                   mtError, mbOK);
        ds->Cancel();
        Action = daAbort;
    };

    GrievanceSearchDlg = new TzbvDBLookupDlg(this);
    GrievanceSearchDlg->setObjectName(QStringLiteral("GrievanceSearchDlg"));
    GrievanceSearchDlg->SetCaption(QStringLiteral("Grievance Search"));
    GrievanceSearchDlg->SetDataBaseName(framework::MainDatabaseName);
    GrievanceSearchDlg->SetSearchFormClassName(QStringLiteral("TzbvGrievSearchForm"));
    GrievanceSearchDlg->SetDataSource(PrimaryDataSource);
    GrievanceSearchDlg->SetSearchAction(saQuery);
    // GoTo selects the chosen grievance by its key.
    GrievanceSearchDlg->SetDataField(QStringLiteral("GRIEVANCE_TABLE_ID"));
    // Starts a new grievance from inside the search. GetGrievanceRecord therefore has to expect a
    // search that ends without a choice but with a row in insert state.
    GrievanceSearchDlg->OnInsertBtnClick = [this](TObject *) { InsertButtonClick(InsertButton); };
    PrimaryGrievantSearchDlg = GrievMemberSearch(this, "PrimaryGrievantSearchDlg",
                                                 QStringLiteral("Primary Grievant Name Lookup"));
    ParticipantSearchDlg = GrievMemberSearch(this, "ParticipantSearchDlg",
                                             QStringLiteral("Grievance Participant Lookup"));
    StewardSearchDlg =
        GrievMemberSearch(this, "StewardSearchDlg", QStringLiteral("Steward Name Lookup "));
    WitnessSearchDlg =
        GrievMemberSearch(this, "WitnessSearchDlg", QStringLiteral("Grievance Witness Lookup"));

    CategoryDlg = new TzbvDBLookupComboDlg(this);
    CategoryDlg->setObjectName(QStringLiteral("CategoryDlg"));
    // The control itself stays hidden; EditCategories drops down its checklist when it is needed.
    CategoryDlg->SetVisible(false);
    CategoryDlg->SetCaption(QStringLiteral("Select Category Code(s)"));
    CategoryDlg->SetDatabaseName(framework::MainDatabaseName);
    CategoryDlg->SetTableName(QStringLiteral("GRIEV_CAT_CODE"));
    CategoryDlg->SetKeyFieldName(QStringLiteral("Grievance_Category_Code"));
    CategoryDlg->SetDescriptionFieldName(QStringLiteral("Description"));
    // Category rows are never edited directly: the checklist decides them.
    const auto viaChecklist = [this](TDataSet *) {
        // The checklist writes its result through this same dataset, and the flag lets those
        // inserts and edits pass.
        if (InCategoryUpdate)
            return;
        EditCategories();
        // Stops the insert or edit that led here, since the checklist has already changed the
        // rows.
        Abort();
    };
    CategorySDS->BeforeInsert = viaChecklist;
    CategorySDS->BeforeEdit = viaChecklist;

    // Has to come before the handlers below, because it makes the buttons, the choice box and the
    // data sources they are attached to.
    buildTabs();
    wireArticleSections();

    InsertButton->OnClick = GuardedClick(this, &TCustomGrievanceForm::InsertButtonClick);
    SaveButton->OnClick = GuardedClick(this, &TCustomGrievanceForm::SaveButtonClick);
    CancelButton->OnClick = GuardedClick(this, &TCustomGrievanceForm::CancelButtonClick);
    CancelButton->SetCaption(QStringLiteral("Re&vert"));
    DeleteButton->OnClick = GuardedClick(this, &TCustomGrievanceForm::DeleteButtonClick);
    FindButton->OnClick = GuardedClick(this, &TCustomGrievanceForm::FindButtonClick);
    AddEventsButton->OnClick = GuardedClick(this, &TCustomGrievanceForm::AddEventsButtonClick);
    RecalcButton->OnClick = GuardedClick(this, &TCustomGrievanceForm::RecalcButtonClick);
    LetterButton->OnClick = GuardedClick(this, &TCustomGrievanceForm::LetterButtonClick);
    ConfirmChoiceButton->OnClick = [this](TObject *) {
        RunGuarded(this, [this] { ChoiceDecision(ChoiceEdit->Text()); });
    };
    // This also runs when ChoiceInitialize selects the stored choice. At that moment the check box
    // may still show the previous event, which is why ChoiceInitialize sets the button again at
    // its end.
    QObject::connect(ChoiceEdit, &QComboBox::currentIndexChanged, this, [this] {
        ConfirmChoiceButton->SetEnabled(ChoiceEdit->ItemIndex() >= 0 && !ConfirmedCB->Checked());
    });
    // A null Field means another row or a reload. Reading the stored choice runs a query, so it is
    // not repeated for a change to a single field.
    EventsSource->OnDataChange = [this](TObject *, TField *Field) {
        if (!Field)
            ChoiceInitialize();
    };
    LabelButton->OnClick = GuardedClick(this, &TCustomGrievanceForm::LabelButtonClick);
    GrievFormButton->OnClick = GuardedClick(this, &TCustomGrievanceForm::GrievFormButtonClick);
    MemberInfoButton->OnClick = GuardedClick(this, &TCustomGrievanceForm::MemberInfoButtonClick);
    StewardClearButton->OnClick = [this](TObject *) {
        // A key of 0 stands for no steward and clears the field.
        RunGuarded(this, [this] { StewardChosen(0); });
    };
    StewardButton->OnClick = [this](TObject *) {
        RunGuarded(this, [this] {
            // A cancelled search leaves the present steward in place; removing one is left to the
            // Clear button.
            if (const int chosen = chooseMember(StewardSearchDlg); chosen > 0)
                StewardChosen(chosen);
        });
    };
    // A new witness row starts with the member search; a witness typed by hand is entered in
    // the grid.
    WitnessSDS->AfterInsert = [this](TDataSet *ds) {
        // A search is already running, so this row must not open another one.
        if (IsSearching)
            return;
        if (const int chosen = chooseMember(WitnessSearchDlg); chosen > 0)
            InitializeWitnessFields(chosen);
        else
            ds->Cancel();
    };
    // Every new participant row starts with the participant search.
    ParticipantsSDS->AfterInsert = [this](TDataSet *ds) {
        // AddParticipant already knows the member and sets the flag so that its new row opens no
        // dialog.
        if (IsSearching || m_addingParticipant)
            return;
        const int chosen = chooseMember(ParticipantSearchDlg);
        if (chosen > 0)
            fillParticipant(chosen);
        else
            ds->Cancel();
    };
    // Remembers the date on entry, so that leaving the field changes the filing event only when
    // the date is different.
    ReportedDateEdit->OnEnter = [this](TObject *) {
        FilingDate = dateOf(GrievanceSDS, "FILING_DATE");
    };
    ReportedDateEdit->OnExit = [this](TObject *) {
        RunGuarded(this, [this] { FilingDateChanged(); });
    };
    // Editing any detail row has to switch Save and Revert on, not only editing the grievance
    // itself.
    for (TDataSource *source : {EventsSource, ParticipantsSource, WitnessSource, CategorySource,
                                ArticleSectionSource, NotesSource, MemberNotesSource})
        source->OnStateChange = [this](TObject *) { UpdateButtonState(); };
}

// The handlers call back into this form, so they are taken off before its members go.
TCustomGrievanceForm::~TCustomGrievanceForm()
{
    // The datasets close after the buttons are gone; their state changes must not reach them.
    for (TDataSource *source : {EventsSource, ParticipantsSource, WitnessSource, CategorySource,
                                ArticleSectionSource, NotesSource, MemberNotesSource})
        source->OnStateChange = nullptr;
    // This handler leads to ChoiceInitialize, which touches the choice controls.
    EventsSource->OnDataChange = nullptr;
}

// Creates the pages, their data sources and their controls. Each source is made just before the
// grid that shows it, and the datasets must already exist.
void TCustomGrievanceForm::buildTabs()
{
    TabSheet1->SetCaption(QStringLiteral("Main"));
    // Each entry holds field, width and title separated by tabs: CURRENT_STEP is 5 wide under
    // "Current Step".
    MainGrid->SetSelected(
        {"GRIEVANCE_CODE\t12\tGriev #", "LAST_NAME\t16\tGrievant Name",
         "CONTRACT_CODE\t10\tContract", "GRIEVANCE_STATUS_CODE\t8\tStatus",
         "GRIEVANCE_VIOLATION_CODE\t8\tViolation Code", "GRIEVANCE_TYPE_CODE\t6\tType Code",
         "VIOLATION_TIMESTAMP\t10\tViolation Date", "FILING_DATE\t10\tReport Date",
         "EMPLOYER_CODE\t8\tEmployer Code", "WORKSITE_CODE\t8\tLocation Code",
         "JOB_CLASS_CODE\t8\tJob Class Code", "CURRENT_STEP\t5\tCurrent Step",
         "PROBLEM_DESCRIPTION\t20\tProblem Description",
         "VIOLATION_DESCRIPTION\t20\tVIolation Description",
         "REMEDY_DESCRIPTION\t20\tRemedy Description", "GRIEVANCE_REMEDY_CODE\t8\tRemedy Code",
         "OUTCOME_DESCRIPTION\t20\tOutcome Description",
         "GRIEVANCE_OUTCOME_CODE\t8\tOutcome code"});
    EventsSheet = tab(MainPageControl, "EventsSheet", QStringLiteral("Events/Steps"));
    ParticipantsSheet =
        tab(MainPageControl, "ParticipantsSheet", QStringLiteral("Participants/Witnesses"));
    NotesSheet = tab(MainPageControl, "NotesSheet", QStringLiteral("Notes/Contacts"));
    DocumentsSheet = tab(MainPageControl, "DocumentsSheet", QStringLiteral("Documents"));
    ProblemSheet = tab(MainPageControl, "ProblemSheet", QStringLiteral("Problem"));
    ViolationSheet = tab(MainPageControl, "ViolationSheet", QStringLiteral("Violation"));
    RemedySheet = tab(MainPageControl, "RemedySheet", QStringLiteral("Remedy"));
    OutcomeSheet = tab(MainPageControl, "OutcomeSheet", QStringLiteral("Outcome"));

    TDataSource *g = PrimaryDataSource;
    TopPanel->SetHeight(64);
    // Read only because the number is assigned by writeNewGrievance and not typed.
    GrievanceCodeEdit = edit(TopPanel, "GrievanceCodeEdit", g, "GRIEVANCE_CODE",
                             QStringLiteral("Griev #:"), 8, 6, 130, true);
    // The name belongs to the joined member row; the grievant changes only through the key that
    // GrievantChosen sets.
    GrievantNameEdit = edit(TopPanel, "GrievantNameEdit", g, "LAST_NAME",
                            QStringLiteral("Primary Grievant:"), 8, 34, 130, true);
    StatusEdit = edit(TopPanel, "StatusEdit", g, "GRIEVANCE_STATUS_CODE", QStringLiteral("Status:"),
                      280, 6, 100);
    // GrievantChosen decides the contract. FormShow hides this field and its label unless several
    // contracts are in use.
    ContractEdit = edit(TopPanel, "ContractEdit", g, "CONTRACT_CODE", QStringLiteral("Contract:"),
                        280, 34, 100, true);
    ViolationTypeEdit = edit(TopPanel, "ViolationTypeEdit", g, "GRIEVANCE_VIOLATION_CODE",
                             QStringLiteral("Violation Type:"), 520, 6, 90);
    GrievanceTypeEdit = edit(TopPanel, "GrievanceTypeEdit", g, "GRIEVANCE_TYPE_CODE",
                             QStringLiteral("Grievance Type:"), 520, 34, 90);

    auto *stewardLabel = new TLabel(TopPanel);
    stewardLabel->SetCaption(QStringLiteral("Rep:"));
    stewardLabel->SetBounds(744, 10, 30, 16);
    // Shows the last name from the steward join, read only. The key behind it is changed by
    // StewardChosen.
    auto *stewardName = new TDBEdit(TopPanel);
    stewardName->setObjectName(QStringLiteral("StewardNameEdit"));
    stewardName->SetDataSource(g);
    stewardName->SetDataField(QStringLiteral("STEW_LAST_NAME"));
    stewardName->SetReadOnly(true);
    stewardName->SetBounds(776, 6, 100, 23);
    StewardButton = GrievButton(TopPanel, "StewardButton", QStringLiteral("..."), 878, 6, 24);
    StewardClearButton =
        GrievButton(TopPanel, "StewardClearButton", QStringLiteral("Clear"), 776, 34, 60);
    StewardClearButton->SetHint(QStringLiteral("Clear Steward info from this record"));
    const auto panelButton = [this](const char *name, const QString &text, const QString &hint) {
        auto *button = new TBitBtn(Panel1);
        button->setObjectName(QLatin1String(name));
        button->SetCaption(text);
        button->SetHint(hint);
        button->SetAlign(alTop);
        button->SetHeight(25);
        return button;
    };
    LabelButton = panelButton("LabelButton", QStringLiteral("&Label"),
                              QStringLiteral("Print a label for this record"));
    LetterButton = panelButton("LetterButton", QStringLiteral("Lette&r"),
                               QStringLiteral("Print a form letter for this record"));
    GrievFormButton = panelButton("GrievFormButton", QStringLiteral("Griev Form"), QString());
    MemberInfoButton = panelButton("MemberInfoButton", QStringLiteral("Member Info"), QString());

    ViolationDateEdit = edit(TabSheet1, "ViolationDateEdit", g, "VIOLATION_TIMESTAMP",
                             QStringLiteral("Violation Date"), 8, 10, 150);
    ReportedDateEdit = edit(TabSheet1, "ReportedDateEdit", g, "FILING_DATE",
                            QStringLiteral("Reported Date"), 8, 40, 150);
    BusinessRepEdit = edit(TabSheet1, "BusinessRepEdit", g, "REP_NAME_2",
                           QStringLiteral("Business Rep.:"), 8, 70, 200);
    OutcomeEdit = edit(TabSheet1, "OutcomeEdit", g, "GRIEVANCE_OUTCOME_CODE",
                       QStringLiteral("Outcome"), 8, 100, 150);
    CurrentStepEdit = edit(TabSheet1, "CurrentStepEdit", g, "CURRENT_STEP",
                           QStringLiteral("Current Step"), 8, 130, 60, true);
    EmployerEdit = edit(TabSheet1, "EmployerEdit", g, "EMPLOYER_CODE", QStringLiteral("Employer"),
                        8, 160, 150);
    // The longer caption needs a width of 136, so both date fields start at 360 + 136 + 4 = 500.
    edit(TabSheet1, "CreateDateEdit", g, "CREATE_DATE", QStringLiteral("Record Create Date"), 360,
         10, 150, true, 136);
    edit(TabSheet1, "ModifyDateEdit", g, "MODIFY_DATE", QStringLiteral("Record Modify Date"), 360,
         40, 150, true, 136);

    EventsSource = GrievSource(this, "EventsSource", EventsSDS);
    auto *eventButtons = new TPanel(EventsSheet);
    eventButtons->setObjectName(QStringLiteral("EventButtonPanel"));
    eventButtons->SetAlign(alTop);
    eventButtons->SetHeight(34);
    eventButtons->SetBevelOuter(bvNone);
    AddEventsButton = GrievButton(eventButtons, "AddEventsButton",
                                  QStringLiteral("Add Grievance Events"), 8, 4, 164);
    RecalcButton = GrievButton(eventButtons, "RecalcButton", QStringLiteral("Recalc"), 180, 4);
    RecalcButton->SetHint(QStringLiteral("Recalculate deadlines and current step"));
    auto *choiceLabel = new TLabel(eventButtons);
    choiceLabel->setObjectName(QStringLiteral("ChoiceLabel"));
    choiceLabel->SetCaption(QStringLiteral("Process Choice:"));
    choiceLabel->SetBounds(290, 8, 110, 16);
    ChoiceEdit = new TComboBox(eventButtons);
    ChoiceEdit->setObjectName(QStringLiteral("ChoiceEdit"));
    // These texts are also data. The chosen text is handed on as it stands, and ChoiceInitialize
    // looks a stored choice up by exact match, blank at the end included, while ChoiceDecision
    // compares the first one after trimming. Changing a text would leave earlier choices
    // unselected.
    ChoiceEdit->SetItems({QStringLiteral("Follow Step 3"), QStringLiteral("Skip Step 3 ")});
    ChoiceEdit->SetStyle(csDropDownList);
    ChoiceEdit->SetBounds(406, 5, 130, 23);
    ConfirmChoiceButton = GrievButton(eventButtons, "ConfirmChoiceButton",
                                      QStringLiteral("Confirm Choice"), 544, 4, 120);
    ConfirmChoiceButton->SetHint(QStringLiteral("Press to set up events"));
    ConfirmedCB = new TCheckBox(eventButtons);
    ConfirmedCB->setObjectName(QStringLiteral("ConfirmedCB"));
    ConfirmedCB->SetCaption(QStringLiteral("Confirmed"));
    ConfirmedCB->SetBounds(674, 6, 100, 20);
    // Only displays whether the choice is confirmed; the user cannot tick it.
    ConfirmedCB->setEnabled(false);
    // DEADLINE is the number of days from the event type, while GRIEVANCE_EVENT_DEADLINE is the
    // date that the recalculation writes.
    EventsGrid = GrievGrid(
        EventsSheet, "EventsGrid", EventsSource,
        {"DESCRIPTION\t24\tEvent", "STEP_NUMBER\t5\tStep", "GRIEVANCE_EVENT_DATE\t12\tDate",
         "GRIEVANCE_EVENT_DEADLINE\t12\tDeadline", "DEADLINE_TYPE\t6\tType",
         "GRIEVANCE_EVENT_STATUS\t4\tStatus", "DEADLINE\t5\tDays",
         "REFERENCE_STEP_NUMBER\t5\tRef Step", "REFERENCE_SEQUENCE_NUMBER\t5\tRef Seq"});

    ParticipantsSource = GrievSource(this, "ParticipantsSource", ParticipantsSDS);
    WitnessSource = GrievSource(this, "WitnessSource", WitnessSDS);
    auto *participantsBox = new TGroupBox(ParticipantsSheet);
    participantsBox->setObjectName(QStringLiteral("ParticipantsBox"));
    participantsBox->SetCaption(QStringLiteral("Participants"));
    participantsBox->SetAlign(alLeft);
    participantsBox->SetWidth(300);
    ParticipantsGrid = GrievGrid(participantsBox, "ParticipantsGrid", ParticipantsSource,
                                 {"LAST_NAME\t16\tName", "FIRST_NAME\t12\tFirst", "MI\t3\tMI"});
    auto *witnessBox = new TGroupBox(ParticipantsSheet);
    witnessBox->setObjectName(QStringLiteral("WitnessBox"));
    witnessBox->SetCaption(QStringLiteral("Witnesses"));
    witnessBox->SetAlign(alClient);
    WitnessGrid = GrievGrid(witnessBox, "WitnessGrid", WitnessSource,
                            {"WITNESS_NAME\t20\tName", "HOME_PHONE\t12\tHome Phone",
                             "HOME_ADDRESS_1\t16\tAddress1", "HOME_ADDRESS_2\t10\tAddress2",
                             "CITY\t10\tCITY", "STATE\t3\tSTATE", "ZIPCODE\t6\tZip"});

    NotesSource = GrievSource(this, "NotesSource", NotesSDS);
    NotesGrid =
        GrievGrid(NotesSheet, "NotesGrid", NotesSource,
                  {"NOTE\t40\tNote", "NOTE_DATE\t10\tDate", "NOTE_AUTHOR\t8\tAuthor",
                   "CONTACT_PERSON\t14\tContact Person", "CONTACT_TYPE_CODE\t10\tContact Type"});

    MemberNotesSource = GrievSource(this, "MemberNotesSource", MemberNotesSDS);
    auto *memberNotesBox = new TGroupBox(NotesSheet);
    memberNotesBox->setObjectName(QStringLiteral("MemberNotesBox"));
    memberNotesBox->SetCaption(QStringLiteral("Member Record Grievance Notes"));
    memberNotesBox->SetAlign(alBottom);
    memberNotesBox->setFixedHeight(180);
    MemberNotesGrid = GrievGrid(memberNotesBox, "MemberNotesGrid", MemberNotesSource,
                                {"NOTE_DATE\t14\tDate", "NOTE\t40\tNote", "STAFF_CODE\t8\tAuthor",
                                 "PRIORITY\t4\tPRIORITY", "HOT\t4\tHOT"});

    DocumentManager = CreateMemberDocumentsPanel(DocumentsSheet);
    // The panel is only placed here; its folders and its link to the grievance are set in
    // FormShow.
    DocumentManager->setObjectName(QStringLiteral("DocumentManager"));
    DocumentManager->SetAlign(alClient);

    memo(ProblemSheet, "ProblemMemo", g, "PROBLEM_DESCRIPTION");
    CategorySource = GrievSource(this, "CategorySource", CategorySDS);
    ArticleSectionSource = GrievSource(this, "ArticleSectionSource", ArticleSectionSDS);
    auto *categoryBox = new TGroupBox(ViolationSheet);
    categoryBox->setObjectName(QStringLiteral("CategoryBox"));
    categoryBox->SetCaption(QStringLiteral("Categories"));
    categoryBox->SetAlign(alTop);
    categoryBox->setFixedHeight(120);
    CategoryGrid = GrievGrid(categoryBox, "CategoryGrid", CategorySource,
                             {"GRIEVANCE_CATEGORY_CODE\t12\tCode", "DESCRIPTION\t30\tDescription"});
    auto *articleBox = new TGroupBox(ViolationSheet);
    articleBox->setObjectName(QStringLiteral("ArticleBox"));
    articleBox->SetCaption(QStringLiteral("Articles and Sections violated"));
    articleBox->SetAlign(alTop);
    articleBox->setFixedHeight(150);
    ArticleSectionGrid =
        GrievGrid(articleBox, "ArticleSectionGrid", ArticleSectionSource,
                  {"GRIEVANCE_ARTICLE_CODE\t8\tArticle", "GRIEVANCE_SECTION_CODE\t8\tSection",
                   "ARTICLE_DESCRIPTION\t20\tArticle Title",
                   "SECTION_DESCRIPTION\t20\tSection Title", "NOTES\t20\tNotes"});
    // Takes the space left below the two boxes, which are docked to the top with fixed heights.
    memo(ViolationSheet, "ViolationMemo", g, "VIOLATION_DESCRIPTION");
    RemedyMemo = memo(RemedySheet, "RemedyMemo", g, "REMEDY_DESCRIPTION");
    // The memo's own context menu gives way to the menu of standard remedy texts built below.
    RemedyMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(RemedyMemo, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QMenu menu;
        const std::pair<const char *, const char *> texts[] = {
            {"Insert Termination text",
             "To be reinstated with no loss of pay, benefits, or accruals.  Removal of this record "
             "of discipline from all files and in all ways to be made whole."},
            {"Insert Suspension text",
             "Removal of this record of discipline from all files with no loss of pay, benefits, "
             "or accruals and in all ways to be made whole."},
            {"Insert Letter text",
             "Removal of this record of discipline from all files and in all ways be made whole."},
            {"Insert Contract Violation text",
             "To cease and desist, and in all ways be made whole."}};
        for (const auto &[caption, text] : texts) {
            // Copied into each action, since the action runs later than this turn of the loop.
            const QString insert = QString::fromUtf8(text);
            menu.addAction(QString::fromUtf8(caption), this,
                           [this, insert] { RunGuarded(this, [&] { InsertRemedyText(insert); }); });
        }
        // The position arrives in memo coordinates and the menu wants screen coordinates. exec
        // returns only after the menu is closed, so the local menu outlives the chosen action.
        menu.exec(RemedyMemo->mapToGlobal(at));
    });
    memo(OutcomeSheet, "OutcomeMemo", g, "OUTCOME_DESCRIPTION");
}

void TCustomGrievanceForm::FormCreate(TObject *Sender)
{
    TMainEntryForm::FormCreate(Sender);
    // The key has to be in the new row before it is posted: writeNewGrievance reads it first and
    // uses it for the events as well.
    GrievanceSDS->SetUseGeneratorKey(true);
    EventsSDS->SetUseGeneratorKey(true);
    NotesSDS->SetUseGeneratorKey(true);
    PrimaryGrievantSearchDlg->OnShow = [](TObject *, TzbvSearchForm *) {};
}

// Leaving the window saves pending changes. Two cases are left out: a deletion in progress, whose
// edits are about to be dropped, and a search, whose dialog takes the focus for a moment.
void TCustomGrievanceForm::FormDeactivate()
{
    TMainEntryForm::FormDeactivate();
    if (!IsDeleting && !IsSearching && SaveButton->Enabled())
        SaveButtonClick(SaveButton);
}

void TCustomGrievanceForm::FormCloseQuery(TObject *Sender, bool &CanClose)
{
    // Required fields are checked before the base class is asked, so an incomplete grievance keeps
    // the window open.
    if (FormActive() && GrievanceSDS->Active() && !TestRequiredFields()) {
        CanClose = false;
        return;
    }
    TMainEntryForm::FormCloseQuery(Sender, CanClose);
}

// The options are read at each showing, so a changed mode or folder takes effect when the window
// is shown again.
void TCustomGrievanceForm::FormShow(TObject *Sender)
{
    TMainEntryForm::FormShow(Sender);
    TMemberDocumentsSettings documents;
    documents.SearchDirectory = GrievanceOption(QStringLiteral("DocumentSearchDirectory"), {});
    documents.StorageDirectory = GrievanceOption(QStringLiteral("DocumentStorageDirectory"), {});
    // Only the text True, in upper or lower case, switches this on; a missing option leaves it
    // off.
    documents.CentralDocuments = GrievanceOption(QStringLiteral("CentralDocs"), {})
                                     .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    documents.MasterSource = PrimaryDataSource;
    documents.KeyFieldName = QStringLiteral("GRIEVANCE_TABLE_ID");
    try {
        DocumentManager->Configure(documents);
        DocumentManager->SetActive(true);
    } catch (const Exception &) {
        // Without documents the rest of the window works; the panel says what is missing.
    }
    InInsert = false;
    FGrievanceMode = CurrentGrievanceMode();
    // Names the number generator to which DeleteButtonClick gives a grievance number back.
    GenCode = GrievanceOption(QStringLiteral("GrievanceGeneratorCode"), QStringLiteral("G"));
    ContractEdit->SetVisible(FGrievanceMode == gmMultiple);
    // The label is not kept in a member, so it is found by the name that edit gave it.
    if (QWidget *label = findChild<QWidget *>(QStringLiteral("ContractEditLabel")))
        label->setVisible(FGrievanceMode == gmMultiple);
}

// Answers 0 when the dataset is closed or empty; many methods here use that as their test for
// having a grievance to work on.
int TCustomGrievanceForm::GrievanceId() const
{
    if (!GrievanceSDS->Active() || GrievanceSDS->IsEmpty())
        return 0;
    return intOf(GrievanceSDS, "GRIEVANCE_TABLE_ID");
}

// The order counts: SaveButtonClick posts the details in this sequence after the grievance. A
// detail left out of this list would be neither saved, reverted nor reloaded with the others.
std::vector<TDataSet *> TCustomGrievanceForm::detailDataSets() const
{
    return {EventsSDS,         NotesSDS,    ParticipantsSDS, WitnessSDS,
            ArticleSectionSDS, CategorySDS, MemberNotesSDS};
}

// Open details are read again because the grievance behind them may have changed.
void TCustomGrievanceForm::openDetails()
{
    for (TDataSet *ds : detailDataSets()) {
        if (ds->Active())
            ds->Refresh();
        else
            ds->Open();
    }
}

void TCustomGrievanceForm::closeDetails()
{
    for (TDataSet *ds : detailDataSets())
        ds->Close();
}

// The single way to load a grievance. TargetID is a command word, SEARCH, SEARCHANDGO or NONE, or
// else a key in digits.
void TCustomGrievanceForm::GetGrievanceRecord(const QString &TargetID)
{
    // Covers the whole load, so a search dialog taking the focus does not trigger a save.
    const QScopedValueRollback<bool> searching(IsSearching, true);
    if (TargetID == QLatin1String("SEARCH")) {
        GrievanceSearchDlg->Execute();
    } else if (TargetID == QLatin1String("SEARCHANDGO")) {
        // The search's Insert ends it without a choice but with a new grievance to fill: only a
        // search that leaves nothing to show closes the window.
        if (!GrievanceSearchDlg->SearchAndGo() && !editing(GrievanceSDS) && GrievanceId() == 0) {
            Close();
            return;
        }
    } else {
        bool ok = false;
        const int key = TargetID.toInt(&ok);
        // NONE and any text that is not a whole number both become -999, meant to match no row, so
        // the dataset opens empty. "42" gives GRIEVANCE.GRIEVANCE_TABLE_ID=42, and "12x" gives
        // -999. Because the text is converted first, only a number ever reaches the SQL.
        const QString value = TargetID == QLatin1String("NONE") || !ok ? QStringLiteral("-999")
                                                                       : QString::number(key);
        // Conditions from an earlier load would otherwise be combined with the new one.
        GrievClauser->FieldValuesList().Clear();
        GrievClauser->FieldValuesList().Add(QStringLiteral("GRIEVANCE.GRIEVANCE_TABLE_ID=") +
                                            value);
        GrievClauser->ApplySQLSearch();
    }
    if (GrievanceSDS->Active()) {
        // Details open even for an empty result, but the form becomes active only when there is a
        // grievance to show.
        openDetails();
        if (!GrievanceSDS->IsEmpty())
            SetFormActive();
    }
    // The pages follow the open dataset and not its rows, so they are enabled for an empty result
    // too.
    MainPageControl->SetEnabled(GrievanceSDS->Active());
    TopPanel->SetEnabled(GrievanceSDS->Active());
    UpdateButtonState();
}

// Entry for callers that pass an action and name=value pairs. Only SEARCH is handled, in any case
// of letters, for example with GRIEVANCE_TABLE_ID=42; other actions are ignored.
void TCustomGrievanceForm::GetFormRecord(const QString &Action, TStrings *ValueList)
{
    if (Action.toUpper() != QLatin1String("SEARCH"))
        return;
    const QString key = ValueList ? ValueList->Values(SKeyField).trimmed() : QString();
    // A missing list and a missing key end in the same message.
    if (key.isEmpty()) {
        MessageDlg(gm::SMissingSearchField, mtError, mbOK);
        return;
    }
    GetGrievanceRecord(key);
}

// Runs after the base class so that its own settings win. Elsewhere in this form an enabled Save
// button is read as "there are unsaved changes", so the state set here also decides when saves
// happen.
void TCustomGrievanceForm::UpdateButtonState()
{
    TMainEntryForm::UpdateButtonState();
    bool pending = editing(GrievanceSDS);
    // One open edit in the grievance or in any detail is enough.
    for (TDataSet *ds : detailDataSets())
        pending = pending || editing(ds);
    SaveButton->SetEnabled(pending);
    CancelButton->SetEnabled(pending);
    InsertButton->SetEnabled(true);
    DeleteButton->SetEnabled(GrievanceSDS->Active() &&
                             (editing(GrievanceSDS) || !GrievanceSDS->IsEmpty()));
    if (AddEventsButton)
        AddEventsButton->SetEnabled(GrievanceId() != 0 && EventsSDS->Active() &&
                                    EventsSDS->IsEmpty());
}

// In single mode the contract is "*". Otherwise the answer is empty, which makes GrievantChosen
// give the insert up, so a form for several contracts has to override this.
QString TCustomGrievanceForm::GetContractCode()
{
    return FGrievanceMode == gmSingle ? QStringLiteral("*") : QString();
}

// Always names a contract, so an insert in this form does not end for want of one.
QString TGrievanceForm::GetContractCode()
{
    // This office files every grievance under its one contract; in single mode the procedure
    // stored under "*" serves it.
    return FGrievanceMode == gmSingle ? QStringLiteral("*") : QStringLiteral("OFFSHORE");
}

// True when nothing is outstanding. MessageStr is cleared once shown, so the same message blocks
// one attempt and does not appear again until it is set anew.
bool TCustomGrievanceForm::TestRequiredFields()
{
    if (MessageStr.isEmpty())
        return true;
    MessageDlg(MessageStr + QStringLiteral("\r\n\r\n") + gm::SIncomplete, mtError, mbOK);
    MessageStr.clear();
    return false;
}

void TCustomGrievanceForm::FindButtonClick(TObject *)
{
    // The search may replace the row being edited, so the edit is written first.
    if (editing(GrievanceSDS))
        SaveButtonClick(SaveButton);
    if (!FormActive() || TestRequiredFields())
        GetGrievanceRecord(QStringLiteral("SEARCH"));
}

// Brings the window to a new empty grievance and answers whether it got there.
bool TCustomGrievanceForm::BeginInsert()
{
    if (GrievanceSDS->Active()) {
        if (SaveButton->Enabled())
            SaveButtonClick(SaveButton);
    } else {
        // An insert needs an open dataset, and NONE opens it without loading any grievance.
        GetGrievanceRecord(QStringLiteral("NONE"));
    }
    if (FormActive() && !GrievanceSDS->IsEmpty() && !TestRequiredFields())
        return false;
    // The details still show the previous grievance and must not stand beside the new one.
    closeDetails();
    // Calls the base version by name. The override of this form calls BeginInsert, so going
    // through it would never end.
    TMainEntryForm::InsertButtonClick(InsertButton);
    return GrievanceSDS->State() == dsInsert;
}

void TCustomGrievanceForm::InsertButtonClick(TObject *)
{
    InInsert = true;
    // Resets the flag on each way out, exceptions included.
    const auto done = qScopeGuard([this] { InInsert = false; });
    if (!BeginInsert())
        return;
    const int chosen = chooseMember(PrimaryGrievantSearchDlg);
    // Negative means the search was cancelled and the new row is dropped. A result of 0 goes on
    // and creates a grievance without a main grievant.
    if (chosen < 0) {
        GrievanceSDS->Cancel();
        // After the cancel an earlier grievance may be showing again; the form is switched off
        // only if none is left.
        if (GrievanceSDS->IsEmpty())
            SetFormInactive();
        UpdateButtonState();
        return;
    }
    GrievantChosen(chosen);
}

// Serves a new grievance and a change of grievant alike. A new one is written together with its
// number and events and is then loaded again; an existing one is simply posted.
void TCustomGrievanceForm::GrievantChosen(int MemberTableId)
{
    if (!editing(GrievanceSDS))
        GrievanceSDS->Edit();
    TField *grievant = GrievanceSDS->FieldByName(QStringLiteral("MAIN_GRIEVANT_MEMBER_TABLE_ID"));
    // No main grievant is an empty key, not member 0.
    if (MemberTableId > 0)
        grievant->SetAsInteger(MemberTableId);
    else
        grievant->Clear();
    const QString contract = GetContractCode();
    // Without a contract there is no procedure to follow, so the edit is dropped, the form is
    // switched off and Abort ends the operation without a message.
    if (contract.isEmpty()) {
        GrievanceSDS->Cancel();
        MainPageControl->SetEnabled(false);
        TopPanel->SetEnabled(false);
        SetFormInactive();
        Abort();
    }
    GrievanceSDS->FieldByName(QStringLiteral("CONTRACT_CODE"))->SetAsString(contract);
    // An existing grievance keeps its number and its events.
    if (GrievanceSDS->State() != dsInsert) {
        GrievanceSDS->Post();
        return;
    }
    // Kept in a local because the reload below replaces the row it comes from.
    const int key = intOf(GrievanceSDS, "GRIEVANCE_TABLE_ID");
    writeNewGrievance(contract);
    // Reads the row back through the joins, so the grievant's name and member key appear and the
    // details open.
    GetGrievanceRecord(QString::number(key));
    // Checks that the new grievance can really be found under its key.
    if (GrievanceId() != key)
        MessageDlg(gm::SErrorSavingNew, mtError, mbOK);
    MainPageControl->SetActivePage(TabSheet1);
}

// Writes the grievance, its number and its events as one unit. If any of them fails, leaving the
// scope without commit undoes the rest.
void TCustomGrievanceForm::writeNewGrievance(const QString &contractCode)
{
    TSQLConnection &connection = GrievConnection();
    const int key = intOf(GrievanceSDS, "GRIEVANCE_TABLE_ID");
    TEventCreation events = TEventCreation::Created;
    {
        TransactionScope scope(connection);
        // Offers codes for today's date through the callback until one can be written. Suppose
        // another workstation took the code a moment earlier: the post fails, Taken is answered
        // and the next code goes into the same row.
        WriteWithDayCode(
            connection.Attachment(), Date().toDate(), key, [this](const QString &code) {
                GrievanceSDS->FieldByName(QStringLiteral("GRIEVANCE_CODE"))->SetAsString(code);
                try {
                    GrievanceSDS->Post();
                    return TDayCodeWrite::Written;
                } catch (const std::exception &e) {
                    // Only a clash over the value justifies another number. Other errors leave
                    // through the throw below and undo the transaction.
                    if (valueTaken(e))
                        return TDayCodeWrite::Taken;
                    throw;
                }
            });
        // Runs in the transaction of the post, where the new grievance row is already visible.
        events = CreateGrievanceEvents(connection.Attachment(), *connection.CurrentTransaction(),
                                       key, contractCode);
        scope.commit();
    }
    // Shown after the scope has ended, so no transaction stays open while the user reads. A
    // grievance without event types is still saved.
    if (events == TEventCreation::NoEventTypes)
        MessageDlg(gm::SNoEventsSetUp, mtInformation, mbOK);
}

// Posts each dataset with an open edit in one transaction, the grievance first because the details
// refer to its key. An error is passed on after tidying up, so callers such as the search or the
// letter stop there.
void TCustomGrievanceForm::SaveButtonClick(TObject *)
{
    std::vector<TDataSet *> order{GrievanceSDS};
    for (TDataSet *ds : detailDataSets())
        order.push_back(ds);
    // Remembers which datasets no longer hold their edit, since a rollback makes exactly those
    // show values that were never stored.
    std::vector<TDataSet *> posted;
    try {
        // Declared inside the try block, so the transaction has ended before the handler below
        // reads the rows again.
        TransactionScope scope(GrievConnection());
        for (TDataSet *ds : order)
            if (editing(ds)) {
                ds->Post();
                posted.push_back(ds);
            }
        scope.commit();
    } catch (...) {
        // Nothing was written: what the posted datasets show must come back from the database,
        // while the dataset that failed keeps its edit for the user to correct.
        for (TDataSet *ds : posted)
            if (ds->Active())
                ds->Refresh();
        UpdateButtonState();
        throw;
    }
    UpdateButtonState();
}

// Details are reverted before the grievance they depend on.
void TCustomGrievanceForm::CancelButtonClick(TObject *)
{
    for (TDataSet *ds : detailDataSets())
        if (editing(ds))
            ds->Cancel();
    if (GrievanceSDS->Active() && GrievanceSDS->State() == dsEdit)
        GrievanceSDS->Cancel();
    UpdateButtonState();
}

// Deletes after two confirmations. The first lists the kinds of detail found; the second wants a
// typed word. The edits, the number and the rows are dealt with only after both.
void TCustomGrievanceForm::DeleteButtonClick(TObject *)
{
    const int key = GrievanceId();
    if (!key)
        return;
    QStringList kinds;
    {
        fb::Attachment &db = GrievAttachment();
        fb::TransactionOptions o;
        o.readOnly = true;
        // The braces end this read-only transaction before the questions appear, so it does not
        // stay open while the user decides.
        fb::Transaction t(db, o);
        kinds = GrievanceDetailKinds(db, t, key);
    }
    if (MessageDlg(GrievanceDeleteQuestion(kinds), mtConfirmation, mbYesNo) != mrYes) {
        ShowMessage(gm::SNotDeleted);
        return;
    }
    QString answer;
    if (!InputQuery(gm::SConfirmation, gm::SDeletePrompt, answer)) {
        ShowMessage(gm::SNotDeleted);
        return;
    }
    // The comparison is exact: "yes" or "YES " does not delete.
    if (answer != QLatin1String("YES")) {
        ShowMessage(gm::STypeYes);
        return;
    }
    // Keeps FormDeactivate from saving while the grievance is being removed.
    const QScopedValueRollback<bool> deleting(IsDeleting, true);
    // Open edits are dropped first, so nothing is posted later for rows that no longer exist.
    for (TDataSet *ds : detailDataSets())
        if (editing(ds))
            ds->Cancel();
    if (editing(GrievanceSDS))
        GrievanceSDS->Cancel();
    // Read before the deletion, while the row can still supply it.
    const QString code = textOf(GrievanceSDS, "GRIEVANCE_CODE");
    {
        TSQLConnection &connection = GrievConnection();
        TransactionScope scope(connection);
        // A number from the generator goes back for reuse; a day code is never handed out twice
        // and stays out of the generator's pool.
        if (!code.isEmpty() && !IsDayCode(code))
            NumGen_Discard(GenCode, code);
        DeleteGrievanceWithDetails(connection.Attachment(), *connection.CurrentTransaction(), key);
        scope.commit();
    }
    closeDetails();
    // Outside table mode the deleted grievance was the one on show, so the form goes inactive. In
    // table mode the list is read again and the details follow the row that is now current.
    if (!TableMode()) {
        SetFormInactive();
    } else {
        GrievanceSDS->Refresh();
        if (GrievanceSDS->IsEmpty())
            SetFormInactive();
        else
            openDetails();
    }
    UpdateButtonState();
    ShowMessage(gm::SDeleted);
}

// Answers true only when events were created. It answers false both when the user declines and
// when the contract has no event types.
bool TCustomGrievanceForm::AddGrievEvents()
{
    const QString contract = textOf(GrievanceSDS, "CONTRACT_CODE");
    // Event types are kept per contract, so a blank contract could never yield any.
    if (contract.isEmpty())
        throw Exception(gm::SContractBlank);
    const int key = GrievanceId();
    if (editing(GrievanceSDS))
        SaveButtonClick(SaveButton);
    // Reads again before asking, so events added at another workstation are noticed.
    EventsSDS->Refresh();
    if (!EventsSDS->IsEmpty() &&
        MessageDlg(gm::SEventsExist, mtConfirmation, TMsgDlgButtons(mbYes | mbCancel)) != mrYes) {
        ShowMessage(gm::SEventsNotChanged);
        return false;
    }
    // Declared outside the block because the message about it waits until the transaction has
    // ended.
    TEventCreation result = TEventCreation::Created;
    {
        TSQLConnection &connection = GrievConnection();
        TransactionScope scope(connection);
        result = CreateGrievanceEvents(connection.Attachment(), *connection.CurrentTransaction(),
                                       key, contract);
        scope.commit();
    }
    EventsSDS->Refresh();
    UpdateButtonState();
    if (result == TEventCreation::NoEventTypes) {
        ShowMessage(gm::SNoEventsSetUp);
        return false;
    }
    return true;
}

void TCustomGrievanceForm::AddEventsButtonClick(TObject *)
{
    AddGrievEvents();
}

// Carries out the choice at the current event: it works out which events fall away, removes them
// and records the choice, then shows the event again with its controls locked.
void TCustomGrievanceForm::ChoiceDecision(const QString &ChoiceText)
{
    const int key = GrievanceId();
    if (!key || !EventsSDS->Active() || EventsSDS->IsEmpty())
        return;
    if (MessageDlg(gm::SChoiceQuestion.arg(ChoiceText), mtConfirmation,
                   TMsgDlgButtons(mbYes | mbCancel)) != mrYes) {
        ShowMessage(gm::SNoEventsDeleted);
        return;
    }
    // The loop below moves through the events, so open edits are written first.
    if (SaveButton->Enabled())
        SaveButtonClick(SaveButton);
    // Taken before the loop, which leaves the dataset on another row.
    const ChoiceEvent current{
        intOf(EventsSDS, "GRIEVANCE_EVENT_TABLE_ID"), intOf(EventsSDS, "STEP_NUMBER"),
        intOf(EventsSDS, "EVENT_SEQUENCE_NUMBER"), intOf(EventsSDS, "CHOICE_FLAG")};
    const int choiceNumber = intOf(EventsSDS, "CHOICE_NUMBER");
    const QString eventCode = textOf(EventsSDS, "EVENT_CODE");
    std::vector<ChoiceEvent> events;
    {
        // Without this the grid would follow each row, and each move could make ChoiceInitialize
        // query the database.
        EventsSDS->DisableControls();
        const auto enable = qScopeGuard([this] { EventsSDS->EnableControls(); });
        for (EventsSDS->First(); !EventsSDS->Eof(); EventsSDS->Next())
            events.push_back(
                {intOf(EventsSDS, "GRIEVANCE_EVENT_TABLE_ID"), intOf(EventsSDS, "STEP_NUMBER"),
                 intOf(EventsSDS, "EVENT_SEQUENCE_NUMBER"), intOf(EventsSDS, "CHOICE_FLAG")});
    }
    // Any other text counts as skipping.
    const bool follow = ChoiceText.trimmed() == QLatin1String("Follow Step 3");
    // The removal and the record of the choice are one unit: neither without the other.
    {
        TSQLConnection &connection = GrievConnection();
        TransactionScope scope(connection);
        ConfirmChoice(connection.Attachment(), *connection.CurrentTransaction(), key,
                      textOf(GrievanceSDS, "CONTRACT_CODE"), eventCode, ChoiceText,
                      EventsRemovedByChoice(events, current, choiceNumber, follow));
        scope.commit();
    }
    EventsSDS->Refresh();
    // The refresh may land on another row, and ChoiceInitialize looks at the current one.
    EventsSDS->Locate(QStringLiteral("GRIEVANCE_EVENT_TABLE_ID"), Variant(current.Id));
    ChoiceInitialize();
    UpdateButtonState();
    ShowMessage(gm::SEventsChanged);
}

// Shows the choice controls only on an event with a positive CHOICE_NUMBER; a null number reads as
// 0 and hides them. It then loads what was stored for that event.
void TCustomGrievanceForm::ChoiceInitialize()
{
    const bool choice =
        EventsSDS->Active() && !EventsSDS->IsEmpty() && intOf(EventsSDS, "CHOICE_NUMBER") > 0;
    for (QWidget *w :
         std::initializer_list<QWidget *>{ChoiceEdit, ConfirmChoiceButton, ConfirmedCB})
        w->setVisible(choice);
    if (QWidget *label = findChild<QWidget *>(QStringLiteral("ChoiceLabel")))
        label->setVisible(choice);
    if (!choice)
        return;
    // The stored choice and its confirmation are detail values of the grievance.
    QString chosen;
    // Both start values stand when nothing has been stored: no choice and not confirmed.
    bool confirmed = false;
    {
        fb::Attachment &db = GrievAttachment();
        fb::TransactionOptions o;
        o.readOnly = true;
        fb::Transaction t(db, o);
        fb::Statement q(db, t,
                        QStringLiteral("SELECT FIELDNAME, PARAMETER_STRING FROM "
                                       "GRIEVANCE_DETAIL_VALUE WHERE GRIEVANCE_TABLE_ID = ? AND "
                                       "FIELDNAME IN (?, ?)"));
        const QString code = textOf(EventsSDS, "EVENT_CODE");
        // The field names are made from the event code, so each event with a choice keeps its own
        // pair of values.
        q.setValues({GrievanceId(), SetupFieldName(code, QStringLiteral("Choice")),
                     SetupFieldName(code, QStringLiteral("Confirmed"))});
        fb::ResultSet r = q.openCursor();
        while (r.fetchNext()) {
            // Both values come from one query in no fixed order, so the name ending in "
            // Confirmed" tells them apart.
            if (r.asString(0).trimmed().endsWith(QLatin1String(" Confirmed")))
                confirmed = r.asString(1).trimmed() == QLatin1String("True");
            else
                chosen = r.asString(1);
        }
    }
    // A text that is not in the list, or no stored text, gives index -1 and leaves the box without
    // a selection.
    ChoiceEdit->SetItemIndex(ChoiceEdit->Items().indexOf(chosen));
    ConfirmedCB->SetChecked(confirmed);
    // Once confirmed, neither the choice nor the button can be used again.
    ChoiceEdit->setEnabled(!confirmed);
    ConfirmChoiceButton->SetEnabled(!confirmed && ChoiceEdit->ItemIndex() >= 0);
}

// Shows the checklist of categories with the present ones marked and writes the outcome back to
// the grievance.
void TCustomGrievanceForm::EditCategories()
{
    if (!GrievanceId())
        return;
    {
        fb::Attachment &db = GrievAttachment();
        fb::TransactionOptions o;
        o.readOnly = true;
        fb::Transaction t(db, o);
        // An empty code table would give an empty checklist, so the user gets a message. The read
        // transaction ends before the checklist opens.
        if (db.queryValue(t, QStringLiteral("SELECT COUNT(*) FROM GRIEV_CAT_CODE")).toInt() == 0) {
            ShowMessage(gm::SNoCategories);
            return;
        }
    }
    CategoryDlg->SetActive(true);
    CategoryDlg->SetLookupTableFromDataset(CategorySDS, QStringLiteral("GRIEVANCE_CATEGORY_CODE"));
    CategoryDlg->DropDown();
    // Cancelling leaves the rows as they were.
    if (CategoryDlg->Canceled())
        return;
    // Lets the dialog insert into CategorySDS. Without the flag each insert would open the
    // checklist again and then abort.
    const QScopedValueRollback<bool> updating(InCategoryUpdate, true);
    // Ticks added and removed are stored together or not at all.
    TransactionScope scope(GrievConnection());
    CategoryDlg->UpdateDatasetFromDlg(CategorySDS, QStringLiteral("Grievance_Category_Code"),
                                      QStringLiteral("Description"));
    scope.commit();
}

// Installs the change handlers each time the dataset opens, because the fields are looked up on
// the open dataset.
void TCustomGrievanceForm::wireArticleSections()
{
    // The descriptions follow the codes; a section chosen first brings its own article.
    ArticleSectionSDS->AfterOpen = [this](TDataSet *ds) {
        TField *article = ds->FindField(QStringLiteral("GRIEVANCE_ARTICLE_CODE"));
        TField *section = ds->FindField(QStringLiteral("GRIEVANCE_SECTION_CODE"));
        if (!article || !section)
            return;
        const auto lookup = [ds](const QString &articleCode, const QString &sectionCode) {
            fb::Attachment &db = GrievAttachment();
            fb::TransactionOptions o;
            o.readOnly = true;
            fb::Transaction t(db, o);
            // Comes from the row itself, where the new-record handler has put it.
            const QString contract = textOf(ds, "CONTRACT_CODE");
            // Without a section only the article's title is wanted; with one, LookupSection is
            // also given the article, which may still be empty.
            if (sectionCode.isEmpty()) {
                ArticleSection a;
                a.ArticleCode = articleCode;
                a.ArticleDescription =
                    db.queryValue(
                          t,
                          QStringLiteral("SELECT DESCRIPTION FROM GRIEV_ARTICLE_CODE WHERE "
                                         "CONTRACT_CODE = ? AND GRIEVANCE_ARTICLE_CODE = ?"),
                          {contract, articleCode})
                        .toString()
                        .trimmed();
                return a;
            }
            return LookupSection(db, t, contract, articleCode, sectionCode);
        };
        // Each handler writes the other one's field. The shared flag keeps those writes from
        // starting the handlers again.
        article->OnChange = [this, ds, lookup](TField *Sender) {
            if (m_settingArticle)
                return;
            const QScopedValueRollback<bool> busy(m_settingArticle, true);
            const ArticleSection a = lookup(Sender->AsString().trimmed(), QString());
            ds->FieldByName(QStringLiteral("ARTICLE_DESCRIPTION"))
                ->SetAsString(a.ArticleDescription);
            // A section belongs to its article, so a new article makes the old section and its
            // title meaningless.
            ds->FieldByName(QStringLiteral("GRIEVANCE_SECTION_CODE"))->SetAsString(QString());
            ds->FieldByName(QStringLiteral("SECTION_DESCRIPTION"))->Clear();
        };
        section->OnChange = [this, ds, lookup](TField *Sender) {
            if (m_settingArticle)
                return;
            const QScopedValueRollback<bool> busy(m_settingArticle, true);
            const QString code = Sender->AsString().trimmed();
            const ArticleSection a = lookup(textOf(ds, "GRIEVANCE_ARTICLE_CODE"), code);
            ds->FieldByName(QStringLiteral("SECTION_DESCRIPTION"))
                ->SetAsString(a.SectionDescription);
            // The article is filled in only when the row has none; one the user has already chosen
            // is never replaced here.
            if (textOf(ds, "GRIEVANCE_ARTICLE_CODE").isEmpty() && !a.ArticleCode.isEmpty()) {
                ds->FieldByName(QStringLiteral("GRIEVANCE_ARTICLE_CODE"))
                    ->SetAsString(a.ArticleCode);
                ds->FieldByName(QStringLiteral("ARTICLE_DESCRIPTION"))
                    ->SetAsString(a.ArticleDescription);
            }
        };
    };
}

// Puts the key into the row without posting it, so the change waits for Save and can be reverted.
// A key of 0 or less clears the steward.
void TCustomGrievanceForm::StewardChosen(int MemberTableId)
{
    if (!GrievanceId())
        return;
    if (!editing(GrievanceSDS))
        GrievanceSDS->Edit();
    TField *steward = GrievanceSDS->FieldByName(QStringLiteral("STEWARD_MEMBER_TABLE_ID"));
    if (MemberTableId > 0)
        steward->SetAsInteger(MemberTableId);
    else
        steward->Clear();
    UpdateButtonState();
}

// Copies the member's contact data into the witness row, so later changes to the member do not
// reach it. The row is left unposted for the user to complete.
void TCustomGrievanceForm::InitializeWitnessFields(int MemberTableId)
{
    fb::Attachment &db = GrievAttachment();
    fb::TransactionOptions o;
    o.readOnly = true;
    fb::Transaction t(db, o);
    // The values are read by position below, so the order of these columns must match: 3 is the
    // phone and 8 the postal code.
    fb::Statement q(db, t,
                    QStringLiteral("SELECT LAST_NAME, FIRST_NAME, MI, HOME_PHONE, ADDRESS_1, "
                                   "ADDRESS_2, CITY, STATE, ZIP FROM MEMBER M WHERE "
                                   "M.MEMBER_TABLE_ID = ?"));
    q.setValues({MemberTableId});
    fb::ResultSet r = q.openCursor();
    // An unknown member leaves the row as it is.
    if (!r.fetchNext())
        return;
    if (!editing(WitnessSDS))
        WitnessSDS->Edit();
    // Fields that the dataset does not have are skipped.
    const auto put = [this](const char *field, const QString &value) {
        if (TField *f = WitnessSDS->FindField(QLatin1String(field)))
            f->SetAsString(value);
    };
    // Gives "Doe, Jane A", or "Doe, Jane" without a middle initial thanks to the outer trim.
    put("WITNESS_NAME", (r.asString(0).trimmed() + QStringLiteral(", ") + r.asString(1).trimmed() +
                         QLatin1Char(' ') + r.asString(2).trimmed())
                            .trimmed());
    // The government ID stays on the member record; a witness row never carries a copy.
    put("HOME_PHONE", r.asString(3).trimmed());
    put("HOME_ADDRESS_1", r.asString(4).trimmed());
    put("HOME_ADDRESS_2", r.asString(5).trimmed());
    put("CITY", r.asString(6).trimmed());
    put("STATE", r.asString(7).trimmed());
    put("ZIPCODE", r.asString(8).trimmed());
}

// Puts the text at the cursor or in place of the selection. With "ABCD" and "BC" selected, start
// is 1 and end is 3, so the result is "A", the new text and "D". Without a selection both are
// equal and nothing is lost.
void TCustomGrievanceForm::InsertRemedyText(const QString &Text)
{
    if (!GrievanceId())
        return;
    if (!editing(GrievanceSDS))
        GrievanceSDS->Edit();
    // Taken from the memo and not from the field, so typing that has not reached the field yet is
    // kept and the positions match.
    const QString current = RemedyMemo->toPlainText();
    QTextCursor cursor = RemedyMemo->textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QString text = current.left(start) + Text + current.mid(end);
    GrievanceSDS->FieldByName(QStringLiteral("REMEDY_DESCRIPTION"))->SetAsString(text);
    RemedyMemo->setPlainText(text);
    cursor = RemedyMemo->textCursor();
    // Setting the whole text resets the cursor; it goes back behind the insertion. A start of 1
    // and a text of 10 characters give position 11.
    cursor.setPosition(start + int(Text.size()));
    RemedyMemo->setTextCursor(cursor);
}

// Carries a changed reported date over to the filing event. It compares with the date remembered
// on entering the field and does nothing when they agree.
void TCustomGrievanceForm::FilingDateChanged()
{
    if (!GrievanceId() || !EventsSDS->Active())
        return;
    const QDateTime filed = dateOf(GrievanceSDS, "FILING_DATE");
    if (filed == FilingDate)
        return;
    // The new date becomes the one to compare with, so leaving the field again does not repeat the
    // write.
    FilingDate = filed;
    // The loop moves the cursor, and this key brings the user back to the same event.
    const int current = intOf(EventsSDS, "GRIEVANCE_EVENT_TABLE_ID");
    for (EventsSDS->First(); !EventsSDS->Eof(); EventsSDS->Next()) {
        if (textOf(EventsSDS, "EVENT_TYPE_CODE") != QLatin1String("Filing"))
            continue;
        EventsSDS->Edit();
        TField *date = EventsSDS->FieldByName(QStringLiteral("GRIEVANCE_EVENT_DATE"));
        // Emptying the reported date empties the date of the event too.
        if (filed.isValid())
            date->SetAsDateTime(TDateTime::fromDateTime(filed));
        else
            date->Clear();
        EventsSDS->Post();
        // Only the first filing event in step and sequence order is changed.
        break;
    }
    EventsSDS->Locate(QStringLiteral("GRIEVANCE_EVENT_TABLE_ID"), Variant(current));
}

void TCustomGrievanceForm::LetterButtonClick(TObject *)
{
    const int key = GrievanceId();
    if (!key)
        return;
    // The merge form is shared. This window makes one only when there is none yet and remembers
    // that, so FormClose knows whether to free it.
    if (!MergeProcessForm) {
        if (MainForm)
            MainForm->InitializeMergeForm(true);
        else
            MergeProcessForm = LettersLabelsEngine().CreateMergeForm();
        FWeMadeForm = bool(MergeProcessForm);
    }
    // The letter is selected by the grievance key, so pending changes have to be stored before it
    // is made.
    if (SaveButton->Enabled())
        SaveButtonClick(SaveButton);
    // The condition is built from the key alone.
    MergeProcessForm->ChooseAndPrintAutoLetter(
        QStringLiteral("G"), QStringLiteral("Grievance.Grievance_Table_ID=") + QString::number(key),
        DocumentManager, false, false);
}

void TCustomGrievanceForm::LabelButtonClick(TObject *)
{
    if (!GrievanceId())
        return;
    // The label service is optional; where none is installed the user gets a message.
    if (auto run = framework::GetMemberStyleMainServices().RunIndLabel)
        run(GrievanceSDS);
    else
        ShowMessage(custmain::SFeatureNotEnabled);
}

// Loads the report template, points its query at one grievance and shows it as a preview.
void PrintGrievanceForm(const QString &ReportFolder, int GrievanceTableId)
{
    std::shared_ptr<IReportPackReport> report = ReportPackEngine().CreateReport();
    report->SetTemplateFileName(QDir(ReportFolder).filePath(gm::SGrievanceFormTemplate));
    report->LoadTemplate();
    report->SetDocumentName(gm::SGrievanceFormTemplate);
    report->SetPrinterName(ReportPrinting().CurrentPrinterName());
    report->SetShowPrintDialog(false);
    report->SetStandardPreview();
    IRBSQL *sql = report->FirstQueryViewSQL();
    if (!sql)
        throw Exception(gm::SReportSQLNotFound);
    QStringList lines = sql->SQLText();
    // Counted from 0, so this is the 58th line of the template's query, the place where its
    // condition has to stand. Lines added or removed above it in the template would make this
    // replace the wrong line.
    constexpr int whereLine = 57;
    // With 57 lines or fewer there is no such line to replace.
    if (lines.size() <= whereLine)
        throw Exception(gm::SSQLEditError);
    // The key is an integer of the grievance row, never text a user typed.
    lines[whereLine] = QStringLiteral("WHERE ( GRIEVANCE_1.GRIEVANCE_TABLE_ID = ") +
                       QString::number(GrievanceTableId) + QLatin1Char(')');
    // The edited lines must be handed back before Print, since the list above is a local copy.
    sql->SetSQLText(lines);
    report->SetDeviceType(QStringLiteral("Screen"));
    report->Print();
}

void TCustomGrievanceForm::GrievFormButtonClick(TObject *)
{
    const int key = GrievanceId();
    if (!key)
        return;
    // A missing option yields an empty folder name; the option is fetched only after it is known
    // to exist.
    const QString folder =
        OptionExists(QStringLiteral("StandardReportDirectory"))
            ? GlobalOptionByName(QStringLiteral("StandardReportDirectory"))->AsString()
            : QString();
    PrintGrievanceForm(folder, key);
}

// Opens the member of the selected participant while that grid has the focus, and the main
// grievant otherwise.
void TCustomGrievanceForm::MemberInfoButtonClick(TObject *)
{
    int key = 0;
    if (ParticipantsGrid->hasFocus() && ParticipantsSDS->Active() && !ParticipantsSDS->IsEmpty())
        key = intOf(ParticipantsSDS, "MEMBER_TABLE_ID");
    else
        key = intOf(GrievanceSDS, "MAIN_GRIEVANT_MEMBER_TABLE_ID");
    // The member window is found by its class name and called by method name, so nothing here
    // depends on its header. Renaming either one would not be noticed when compiling.
    const TFormType type = FindFormType(QStringLiteral("TMemberForm"));
    if (!key || !type)
        return;
    if (TForm *form = TFormUtility::ShowForm(type))
        QMetaObject::invokeMethod(form, "GetMemberRecord", Q_ARG(QString, QString::number(key)));
}

void TCustomGrievanceForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    TMainEntryForm::FormClose(Sender, Action);
    // A merge form that was there before this window asked for one is left for its other users.
    // One made through the main form is also freed through it.
    if (FWeMadeForm && MergeProcessForm) {
        if (MainForm)
            MainForm->FreeMergeForm();
        else
            MergeProcessForm.reset();
        FWeMadeForm = false;
    }
}

void TCustomGrievanceForm::RecalcButtonClick(TObject *)
{
    RecalcEvents();
}

// Works the deadlines out on a copy of the events, writes back only those that changed, and stores
// the resulting current step in the grievance.
void TCustomGrievanceForm::RecalcEvents()
{
    if (!GrievanceId() || !EventsSDS->Active())
        return;
    // An open edit is posted first, so the calculation sees it and the loop can move on.
    if (editing(EventsSDS))
        EventsSDS->Post();
    std::vector<GrievanceEventRow> rows;
    std::vector<int> keys;
    EventsSDS->DisableControls();
    // Turns the controls on again on each way out, also when a post fails.
    const auto enable = qScopeGuard([this] { EventsSDS->EnableControls(); });
    const int current = intOf(EventsSDS, "GRIEVANCE_EVENT_TABLE_ID");
    for (EventsSDS->First(); !EventsSDS->Eof(); EventsSDS->Next()) {
        GrievanceEventRow row;
        row.StepNumber = intOf(EventsSDS, "STEP_NUMBER");
        row.SequenceNumber = intOf(EventsSDS, "EVENT_SEQUENCE_NUMBER");
        // Null has to stay apart from 0 in these three: 0 days is a deadline, while null means
        // there is none.
        row.DeadlineDays = optionalOf(EventsSDS, "DEADLINE");
        row.ReferenceStep = optionalOf(EventsSDS, "REFERENCE_STEP_NUMBER");
        row.ReferenceSequence = optionalOf(EventsSDS, "REFERENCE_SEQUENCE_NUMBER");
        row.EventDate = dateOf(EventsSDS, "GRIEVANCE_EVENT_DATE");
        row.Deadline = dateOf(EventsSDS, "GRIEVANCE_EVENT_DEADLINE");
        rows.push_back(row);
        // Runs parallel to rows, so the same index gives the key for writing a deadline back.
        keys.push_back(intOf(EventsSDS, "GRIEVANCE_EVENT_TABLE_ID"));
    }
    // The calculation changes rows in place, and this copy shows afterwards which deadlines
    // differ.
    const std::vector<GrievanceEventRow> before = rows;
    const int step = RecalcDeadlines(rows, dateOf(GrievanceSDS, "VIOLATION_TIMESTAMP"));
    // The new deadlines and the step are written together.
    TransactionScope scope(GrievConnection());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Unchanged events are not touched. If only the third of five deadlines moved, a single
        // event is posted.
        if (rows[i].Deadline == before[i].Deadline)
            continue;
        // Rows are found by key because the cursor stands at the end after the loop above.
        if (!EventsSDS->Locate(QStringLiteral("GRIEVANCE_EVENT_TABLE_ID"), {Variant(keys[i])}))
            continue;
        EventsSDS->Edit();
        EventsSDS->FieldByName(QStringLiteral("GRIEVANCE_EVENT_DEADLINE"))
            ->SetAsDateTime(TDateTime::fromDateTime(rows[i].Deadline));
        EventsSDS->Post();
    }
    // If the grievance was already being edited, its other pending changes are posted along with
    // the step.
    if (!editing(GrievanceSDS))
        GrievanceSDS->Edit();
    GrievanceSDS->FieldByName(QStringLiteral("CURRENT_STEP"))->SetAsInteger(step);
    GrievanceSDS->Post();
    scope.commit();
    // Puts the user back on the event that was current before.
    EventsSDS->Locate(QStringLiteral("GRIEVANCE_EVENT_TABLE_ID"), {Variant(current)});
    UpdateButtonState();
}

// Expects the participant row to be in insert or edit state already. The member key is what gets
// stored; the names only make the new row readable until the next refresh.
void TCustomGrievanceForm::fillParticipant(int MemberTableId)
{
    ParticipantsSDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(MemberTableId);
    fb::Attachment &db = GrievAttachment();
    fb::TransactionOptions o;
    o.readOnly = true;
    fb::Transaction t(db, o);
    fb::Statement q(db, t,
                    QStringLiteral("SELECT LAST_NAME, FIRST_NAME, MI FROM MEMBER WHERE "
                                   "MEMBER_TABLE_ID = ?"));
    q.setValues({MemberTableId});
    fb::ResultSet r = q.openCursor();
    if (r.fetchNext()) {
        // In the order of the columns selected above, since they are matched by position.
        const char *fields[] = {"LAST_NAME", "FIRST_NAME", "MI"};
        for (int i = 0; i < 3; ++i)
            ParticipantsSDS->FieldByName(QLatin1String(fields[i]))
                ->SetAsString(r.asString(i).trimmed());
    }
}

// Adds a known member without opening the search and posts the row at once.
void TCustomGrievanceForm::AddParticipant(int MemberTableId)
{
    if (!GrievanceId())
        return;
    if (!ParticipantsSDS->Active())
        ParticipantsSDS->Open();
    {
        // Append fires AfterInsert, which would otherwise open the participant search. The flag is
        // needed for that call only and falls back at the end of the block.
        const QScopedValueRollback<bool> adding(m_addingParticipant, true);
        ParticipantsSDS->Append();
    }
    fillParticipant(MemberTableId);
    // Only the silent abort is caught, as raised after a duplicate has been reported; other errors
    // go on to the caller.
    try {
        ParticipantsSDS->Post();
    } catch (const EAbort &) {
        // The duplicate was reported and the row dropped.
    }
    UpdateButtonState();
}
