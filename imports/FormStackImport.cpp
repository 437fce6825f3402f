/*
 * Lists the online submissions of a chosen form, starts an external program that fetches new ones,
 * and imports a selected submission in one database transaction. InitializeForm prepares the
 * target tables and fills the form list; InitFormSubmissionDataset then builds the grid through
 * FImportServices, which the import uses as well. ProcessSubmission lets TFormStackImporter call
 * back into the window for datasets, keys, ambiguous matches and the final commit or rollback.
 * Fetching runs beside the window: two timers and the FS_ServiceFinished and CoolDownTimeFinished
 * flags decide when it may start again. The services hold plain pointers to datasets owned here,
 * so they are dropped or cleared before those datasets go.
 */
#include "imports/FormStackImport.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvGenerators.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "imports/FSResolveAmbiguous.h"
#include "imports/core/BaseFieldHandler.h"
#include "imports/core/ConfigurationSql.h"
#include "imports/core/FormStackImportServices.h"
#include "imports/core/FormStackImporter.h"
#include "members/core/MemberWrite.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QProcess>

using namespace formstackwindows_messages;
using namespace formstackwindows_sql;

namespace {

/// Where the retrieval program lies unless the site says otherwise.
const QString SServiceUnderMainDir =
    QStringLiteral("Utils/FormStackService/App/FormstackService.exe");
/// The site's path of the retrieval program.
const QString SServicePathOption = QStringLiteral("FormStackServicePath");

template <class T> T *importControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

TButton *importButton(QWidget *parent, const char *name, const QString &caption, int left,
                      int width)
{
    auto *button = importControl<TButton>(parent, name);
    button->SetCaption(caption);
    button->SetBounds(left, 8, width, 28);
    return button;
}

// Takes the text by value, because replace changes it in place. Carriage returns vanish and line
// feeds become blanks, so "a\r\nb" gives "a b" with one blank and not two.
QString importOneLine(QString text)
{
    return text.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

// Runs the program without waiting for it and reports through done: an empty string for success,
// otherwise the error text.
void TFS_ServiceThread::Start(const QString &program, const QStringList &arguments,
                              TRetrievalDone done)
{
    // The application owns the process, not the window, so closing the window does not end a fetch
    // that is under way. Each of the two handlers below deletes the process when it is over.
    auto *process = new QProcess(qApp);
    process->setProgram(program);
    process->setArguments(arguments);
    // Nothing here reads the program's output, so it goes to the null device and does not pile up
    // in the process object.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Both handlers need the callback, so they share one copy.
    auto shared = std::make_shared<TRetrievalDone>(std::move(done));
    QObject::connect(process, &QProcess::finished, process,
                     [process, shared](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         // Only a normal exit with code 0 counts as success. A crash, or an exit
                         // with code 3 for example, gives the error text.
                         if (*shared)
                             (*shared)(status == QProcess::NormalExit && exitCode == 0
                                           ? QString()
                                           : SUnsuccessfulRetrieval);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, shared](QProcess::ProcessError error) {
                         // A program that never started sends no finished signal, so that case is
                         // reported here. After a crash finished does follow, and going on here
                         // would call done a second time.
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         if (*shared)
                             (*shared)(SUnsuccessfulRetrieval);
                     });
    process->start();
}

TCustFormStackImportForm::TCustFormStackImportForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(SImportCaption);
    SetClientWidth(820);
    SetClientHeight(500);
    // The buttons stay on a small screen at a large font, below the list and the answers.
    setMinimumSize(700, 450);

    auto *top = importControl<TPanel>(this, "FormSelectPanel");
    top->SetBevelOuter(bvNone);
    top->SetAlign(alTop);
    top->SetHeight(40);
    FormSelectLBL = importControl<TLabel>(top, "FormSelectLBL");
    FormSelectLBL->SetCaption(QStringLiteral("Select a Form to Import:"));
    FormSelectLBL->SetBounds(8, 12, 160, 17);
    FormSelectCB = importControl<TComboBox>(top, "FormSelectCB");
    FormSelectCB->SetStyle(csDropDownList);
    FormSelectCB->SetBounds(176, 8, 320, 25);
    CooldownLbl = importControl<TLabel>(top, "CooldownLbl");
    CooldownLbl->SetCaption(QStringLiteral("Beginning Countdown"));
    CooldownLbl->SetBounds(510, 12, 330, 17);
    CooldownLbl->SetVisible(false);

    auto *buttons = importControl<TPanel>(this, "ButtonPanel");
    buttons->SetBevelOuter(bvNone);
    buttons->SetAlign(alBottom);
    buttons->SetHeight(44);
    RetrieveSubmissionsBtn = importButton(buttons, "RetrieveSubmissionsBtn",
                                          QStringLiteral("Retrieve Submissions"), 8, 150);
    RetrieveSubmissionsBtn->SetHint(SRetrieveHint);
    ProcessSubmissionBtn = importButton(buttons, "ProcessSubmissionBtn",
                                        QStringLiteral("Process Submission "), 164, 140);
    RefreshBtn = importButton(buttons, "RefreshBtn", QStringLiteral("Refresh Grid"), 310, 100);
    // The doubled ampersand shows as one; a single one would be taken as the mark of a shortcut
    // key.
    ResyncBtn = importButton(buttons, "ResyncBtn",
                             QStringLiteral("Remove && Resync Form Submission"), 416, 240);
    DeleteBtn = importButton(buttons, "DeleteBtn", QStringLiteral("Delete Submission "), 662, 150);

    FormDetailsGrid = importControl<TDBGrid>(this, "FormDetailsGrid");
    FormDetailsGrid->SetAlign(alBottom);
    FormDetailsGrid->SetHeight(180);
    FormDetailsGrid->SetReadOnly(true);
    FormDetailSource = new TDataSource(this);
    FormDetailSource->setObjectName(QStringLiteral("FormDetailSource"));
    FormDetailsGrid->SetDataSource(FormDetailSource);

    FormSubmissionsGrid = importControl<TDBGrid>(this, "FormSubmissionsGrid");
    FormSubmissionsGrid->SetAlign(alClient);
    FormSubmissionsGrid->SetReadOnly(true);
    FormSubmissionsSource = new TDataSource(this);
    FormSubmissionsSource->setObjectName(QStringLiteral("FormSubmissionsSource"));
    FormSubmissionsGrid->SetDataSource(FormSubmissionsSource);
    connect(FormSubmissionsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) {
                // The model is asked for the field because the hidden id column makes grid
                // positions differ from field positions; a click that matches no field does
                // nothing.
                if (TField *field = FormSubmissionsGrid->Model()->fieldAt(column))
                    FormSubmissionsGridTitleClick(field->FieldName());
            });

    RetrievalTimeout = new TTimer(this);
    RetrievalTimeout->setObjectName(QStringLiteral("RetrievalTimeout"));
    // Both timers stay off until RetrieveSubmissions starts them. This one fires once after 180000
    // ms, which is three minutes; the other ticks each second for the countdown label.
    RetrievalTimeout->SetEnabled(false);
    RetrievalTimeout->SetInterval(180000);
    RetrievalTimeout->OnTimer = [this](TObject *) { RetrievalTimeoutTimer(); };
    CooldownTimer = new TTimer(this);
    CooldownTimer->setObjectName(QStringLiteral("CooldownTimer"));
    CooldownTimer->SetEnabled(false);
    CooldownTimer->SetInterval(1000);
    CooldownTimer->OnTimer = [this](TObject *) { CooldownTimerTimer(); };

    // Both events lead to the same method, which does nothing when the chosen form is already
    // listed, so one choice that raises both builds the list once.
    FormSelectCB->OnCloseUp = [this](TObject *) { FormSelectCBCloseUp(); };
    FormSelectCB->OnChange = [this](TObject *) { FormSelectCBCloseUp(); };
    RetrieveSubmissionsBtn->OnClick = [this](TObject *) { RetrieveSubmissionsBtnClick(); };
    ProcessSubmissionBtn->OnClick = [this](TObject *) { ProcessSubmissionBtnClick(); };
    RefreshBtn->OnClick = [this](TObject *) { RefreshBtnClick(); };
    ResyncBtn->OnClick = [this](TObject *) { ResyncBtnClick(); };
    DeleteBtn->OnClick = [this](TObject *) { DeleteBtnClick(); };
}

TCustFormStackImportForm::~TCustFormStackImportForm()
{
    // Closing the window hides the combo's list, which would call back into a form already
    // half taken down.
    FormSelectCB->OnCloseUp = {};
    FormSelectCB->OnChange = {};
    // The sources are child objects and outlive the dataset members, so they are detached before
    // those members are destroyed. The scroll callback captures this form and goes too.
    FormSubmissionsSource->SetDataSet(nullptr);
    FormDetailSource->SetDataSet(nullptr);
    if (FormSubmissionsCDS)
        FormSubmissionsCDS->AfterScroll = {};
}

// Options set from outside take precedence. Otherwise an adapter is made on first use and kept,
// because the import services are given its address and go on using it.
IOptionsAdapter &TCustFormStackImportForm::siteOptions()
{
    if (Options)
        return *Options;
    if (!m_ownOptions)
        m_ownOptions = std::make_unique<TGlobalOptionsAdapter>();
    return *m_ownOptions;
}

TDatabase &TCustFormStackImportForm::ImportConnection()
{
    return members::MemberUpdateDatabase();
}

void TCustFormStackImportForm::FormCreate()
{
    TForm::FormCreate();
    const QString configured = siteOptions().ValueDef(SServicePathOption, QString()).toString();
    // A configured path wins. Otherwise the program is looked for under the main folder, with
    // backslashes turned and one closing slash ensured: "D:\Apps" gives
    // "D:/Apps/Utils/FormStackService/App/FormstackService.exe". With no main folder set the path
    // stays relative.
    if (!configured.trimmed().isEmpty()) {
        FS_ServicePath = configured.trimmed();
    } else {
        QString folder = siteOptions()
                             .ValueDef(QStringLiteral("TallyhallMainDir"), QString())
                             .toString()
                             .trimmed()
                             .replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        FS_ServicePath = folder + SServiceUnderMainDir;
    }
    const QFileInfo program(FS_ServicePath);
    // Fetching is offered only where the program exists and may be run.
    RetrieveSubmissionsBtn->SetVisible(program.isFile() && program.isExecutable());
    // No fetch is under way yet, so the first one is not held back by this flag.
    FS_ServiceFinished = true;
    CoolDownTimeFinished = false;
    try {
        // A fetch again that a closed window never saw end is settled now.
        formstackresync::SettleAll(ImportConnection());
        InitializeForm();
    } catch (const Exception &e) {
        // The main window does not show a window whose building was cancelled.
        SetModalResult(mrCancel);
        ShowMessage(e.Message());
    }
}

// Pending edits are cancelled and the target datasets closed before the base class takes the form
// down.
void TCustFormStackImportForm::FormDestroy()
{
    closeDatasets();
    TForm::FormDestroy();
}

// The order matters at the end: the submissions depend on the form chosen in the combo and on the
// grid configuration in FormConfigSDS, and both come from InitFormConfigDataset. A finished fetch
// runs all of this again.
void TCustFormStackImportForm::InitializeForm()
{
    InitDatasetList();
    InitDatasetDefaultsList();
    InitChildTablesList();
    InitFormConfigDataset();
    InitFormSubmissionDataset();
}

// Registers one table the import may write to. The map entry holds a plain pointer, while
// m_targetDatasets owns the dataset. handlerKey tells OnGetDatasetHandler whether to find or
// create the target's row itself or to leave rows and keys to the field handlers.
void TCustFormStackImportForm::addDataset(const QString &name, const QString &sql,
                                          const QString &keyColumn, bool handlerKey)
{
    auto dataset = std::make_unique<TzbvSQLDataSet>();
    dataset->setObjectName(name + QStringLiteral("SDS"));
    dataset->SetDatabaseName(Genutil::MainDatabaseName);
    dataset->SQL().SetText(sql);
    // The window sets the key of the target's own rows; handlers key theirs.
    if (!handlerKey)
        dataset->TableList().Add(name)->SetGeneratorType(gtNoGenerator);
    FDatasetList.insert_or_assign(name,
                                  TDatasetProp(dataset.get(), Variant(keyColumn), handlerKey));
    m_targetDatasets.push_back(std::move(dataset));
}

void TCustFormStackImportForm::InitDatasetList()
{
    // Datasets are closed first, then the map with its plain pointers is cleared, and only then
    // are the datasets freed. Names are registered in upper case because OnGetDatasetHandler looks
    // them up that way.
    closeDatasets();
    FDatasetList.clear();
    m_targetDatasets.clear();
    const QString mtid = QStringLiteral("MEMBER_TABLE_ID");
    addDataset(QStringLiteral("MEMBER"),
               QStringLiteral("SELECT * FROM MEMBER m\nWHERE m.MEMBER_TABLE_ID = :MEMBER_TABLE_ID"),
               mtid, false);
    addDataset(QStringLiteral("APPLICANT_CONDITION"),
               QStringLiteral("SELECT * FROM APPLICANT_CONDITION ac\nWHERE ac.MEMBER_TABLE_ID = "
                              ":MEMBER_TABLE_ID"),
               mtid, true);
    addDataset(QStringLiteral("APPLICANT_SKILL"),
               QStringLiteral("SELECT askill.* FROM APPLICANT_SKILL askill\nWHERE "
                              "askill.MEMBER_TABLE_ID = :MEMBER_TABLE_ID"),
               mtid, true);
    addDataset(QStringLiteral("JOB_APPLICANT"),
               QStringLiteral(
                   "SELECT * FROM JOB_APPLICANT ja\nWHERE ja.MEMBER_TABLE_ID = :MEMBER_TABLE_ID"),
               mtid, false);
    addDataset(QStringLiteral("MEMBER_CUSTOM"),
               QStringLiteral(
                   "SELECT * FROM MEMBER_CUSTOM mc\nWHERE mc.MEMBER_TABLE_ID = :MEMBER_TABLE_ID"),
               mtid, false);
    // The condition 1 = 0 opens the table with its columns but without rows, so it serves for
    // adding rows and never for changing existing ones. Several tables below do the same.
    addDataset(QStringLiteral("MEMBER_NOTE"),
               QStringLiteral("SELECT * FROM MEMBER_NOTE mn\nWHERE 1 = 0"), mtid, true);
    addDataset(QStringLiteral("MEMBER_OTHER"),
               QStringLiteral(
                   "SELECT * FROM MEMBER_OTHER mo\nWHERE mo.MEMBER_TABLE_ID = :MEMBER_TABLE_ID"),
               mtid, false);
    addDataset(QStringLiteral("MEMBER_UNION"),
               QStringLiteral(
                   "SELECT * FROM MEMBER_UNION mu\nWHERE mu.MEMBER_TABLE_ID = :MEMBER_TABLE_ID"),
               mtid, false);
    addDataset(QStringLiteral("JOB_REFERRAL_REGISTRATION"),
               QStringLiteral("SELECT * FROM JOB_REFERRAL_REGISTRATION\nWHERE 1=0"), mtid, true);
    addDataset(QStringLiteral("DOCUMENT"), QStringLiteral("SELECT * FROM DOCUMENT d\nwhere 1=0"),
               QStringLiteral("DOCUMENT_TABLE_ID"), true);
    addDataset(QStringLiteral("MEMBER_BENEFICIARY"),
               QStringLiteral("SELECT * FROM MEMBER_BENEFICIARY mb\nwhere 1=0"),
               QStringLiteral("MEMBER_BENEFICIARY_TABLE_ID"), true);
    addDataset(QStringLiteral("MEMBER_RELATION"),
               QStringLiteral("SELECT * FROM MEMBER_RELATION mr\nwhere 1=0"),
               QStringLiteral("MEMBER_RELATION_TABLE_ID"), true);
    addDataset(QStringLiteral("MEMBER_COMMUNICATION"),
               QStringLiteral("SELECT * FROM MEMBER_COMMUNICATION m\nWHERE m.MEMBER_TABLE_ID = "
                              ":MEMBER_TABLE_ID"),
               mtid, false);
}

// Pairs, for each table that hangs on MEMBER, a query for the member's row with an insert that
// makes a bare one. Job applicants start as UNEMPLOYED and text messages start as not agreed to.
// ProcessSubmission hands the list to the services, and OnSuccessHandler asks for the rows once
// the member row is written.
void TCustFormStackImportForm::InitChildTablesList()
{
    TChildTables children;
    children[QStringLiteral("MEMBER_OTHER")] = TChildTableInitializer::Create(
        QStringLiteral("SELECT * FROM MEMBER_OTHER WHERE MEMBER_TABLE_ID = :mtid"),
        QStringLiteral("INSERT INTO MEMBER_OTHER (MEMBER_TABLE_ID) VALUES(:mtid)"));
    children[QStringLiteral("MEMBER_UNION")] = TChildTableInitializer::Create(
        QStringLiteral("SELECT * FROM MEMBER_UNION WHERE MEMBER_TABLE_ID = :mtid"),
        QStringLiteral("INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES(:mtid)"));
    children[QStringLiteral("JOB_APPLICANT")] = TChildTableInitializer::Create(
        QStringLiteral("SELECT * FROM JOB_APPLICANT WHERE MEMBER_TABLE_ID = :mtid"),
        QStringLiteral("INSERT INTO JOB_APPLICANT (MEMBER_TABLE_ID,REFERRAL_STATUS_CODE) "
                       "VALUES(:mtid, 'UNEMPLOYED')"));
    children[QStringLiteral("MEMBER_COMMUNICATION")] = TChildTableInitializer::Create(
        QStringLiteral("SELECT * FROM MEMBER_COMMUNICATION WHERE MEMBER_TABLE_ID = :mtid"),
        QStringLiteral("INSERT INTO MEMBER_COMMUNICATION (MEMBER_TABLE_ID,TEXT_OPT_IN) "
                       "VALUES(:mtid, 'F')"));
    FChildTablesList.clear();
    FChildTablesList[QStringLiteral("MEMBER")] = children;
}

// Adds no defaults here; ProcessSubmission passes FTableDefaultValuesList on as it stands.
void TCustFormStackImportForm::InitDatasetDefaultsList() {}

// Called for a row that OnGetDatasetHandler has just inserted, after its key and default values
// are set.
void TCustFormStackImportForm::SetDataFromUserInput(const QString &, TDataSet *) {}

void TCustFormStackImportForm::InitFormConfigDataset()
{
    FormSelectCB->SetEnabled(true);
    // The choice is remembered by form id and not by position, since forms may have been added or
    // removed when the list is read again.
    const int chosen = SelectedFormId();
    FormConfigSDS = importsql::Select(ImportConnection(), SFormConfig);
    // Filling the combo can raise its change event, which would rebuild the submission list
    // halfway through. The handler is taken off here and put back at the end.
    const TNotifyEvent onChange = std::exchange(FormSelectCB->OnChange, {});
    FormSelectCB->Clear();
    int index = -1;
    for (FormConfigSDS->First(); !FormConfigSDS->Eof(); FormConfigSDS->Next()) {
        const int formId =
            FormConfigSDS->FieldByName(QStringLiteral("FORMSTACK_FORM_ID"))->AsInteger();
        const int item = FormSelectCB->AddItem(
            FormConfigSDS->FieldByName(QStringLiteral("FORM_NAME"))->AsString());
        FormSelectCB->SetItemValue(item, formId);
        if (formId == chosen)
            index = item;
    }
    // The former form is chosen again if it is still there, otherwise the first one, or none when
    // the list is empty.
    FormSelectCB->SetItemIndex(index >= 0 ? index : (FormSelectCB->count() > 0 ? 0 : -1));
    FormSelectCB->OnChange = onChange;
}

// Returns 0 when no form is chosen, and callers treat that as no form.
int TCustFormStackImportForm::SelectedFormId() const
{
    const int index = FormSelectCB->ItemIndex();
    return index < 0 ? 0 : FormSelectCB->ItemValue(index).toInt();
}

int TCustFormStackImportForm::SelectedSubmissionId() const
{
    if (!FormSubmissionsCDS || !FormSubmissionsCDS->Active() || FormSubmissionsCDS->IsEmpty())
        return 0;
    return FormSubmissionsCDS->FieldByName(QStringLiteral("FORMSTACK_ID"))->AsInteger();
}

// Comparing with the form last listed avoids a slow rebuild when the user opens the combo and
// picks the same entry.
void TCustFormStackImportForm::FormSelectCBCloseUp()
{
    if (SelectedFormId() != m_listedFormId)
        InitFormSubmissionDataset();
}

void TCustFormStackImportForm::setBusy(bool busy)
{
    // Override cursors stack in Qt, so a repeated call must not push a second one that nobody
    // takes off. The state is a flag and not a count: the first setBusy(false) ends the busy
    // state, however many calls asked for it.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    ProcessSubmissionBtn->SetEnabled(!busy);
    FormSubmissionsGrid->SetEnabled(!busy);
    FormDetailsGrid->SetEnabled(!busy);
}

// Finds the member a submission would go to and returns a text about that member for the grid. No
// match and several matches give fixed messages. Otherwise the configured query runs, and the
// second column of its first row is shown.
QString TCustFormStackImportForm::lookAheadValue(const TSubmissionsGridField &field,
                                                 TDataSet *answers, int formstackId)
{
    // A broken locator or look-ahead shows its refusal in the cell; the list still builds.
    try {
        FImportServices->SetFieldSource(answers);
        FImportServices->SetFormStackId(formstackId);
        const TFindIDResult found = FImportServices->findID(formstackId);
        if (found.LookupOutcome == unknown)
            return SNoMemberRecordFound;
        if (found.LookupOutcome == ambiguous)
            return SMoreThanOneMatch;
        const QString keyName = FImportServices->GetPrimaryKey().toString();
        std::unique_ptr<TClientDataSet> row = importsql::RunConfigurationSelect(
            ImportConnection(), QStringLiteral("lookAheadSQL"), field.lookAheadSQL,
            [&](const QString &name) {
                // Only the parameter named like the primary key gets the found id; any other
                // parameter in the configured query is null.
                return name.compare(keyName, Qt::CaseInsensitive) == 0 ? found.ID : Variant::null();
            });
        // The value is read from the second column, so a result without rows or with a single
        // column leaves the cell blank.
        if (row->IsEmpty() || row->Fields().Count() < 2)
            return QString();
        row->First();
        return row->Fields()[1]->AsString();
    } catch (const Exception &e) {
        return e.Message();
    }
}

// Rebuilds the whole submission list for the chosen form: it drops the old datasets and services,
// creates new services, and fills an in-memory dataset whose columns come from the form's grid
// configuration.
void TCustFormStackImportForm::InitFormSubmissionDataset()
{
    setBusy(true);
    // The destructor ends the busy state on each way out, including the early return and an
    // exception from a query.
    struct Idle
    {
        TCustFormStackImportForm *form;
        ~Idle() { form->setBusy(false); }
    } idle{this};

    TDatabase &db = ImportConnection();
    const int formId = SelectedFormId();
    m_listedFormId = formId;
    // Grids and scroll callback are released before the datasets behind them are freed. The sort
    // name is forgotten because its index belonged to the old dataset.
    FormSubmissionsSource->SetDataSet(nullptr);
    FormDetailSource->SetDataSet(nullptr);
    if (FormSubmissionsCDS)
        FormSubmissionsCDS->AfterScroll = {};
    FormSubmissionsCDS.reset();
    FormDetailSDS.reset();
    m_sortIndex.clear();
    // The services keep a plain pointer to m_handlerRows, so they have to go before that dataset
    // is replaced below.
    dropServices();
    FormSubmissionSDS = importsql::Select(db, SFormSubmissions,
                                          {{QStringLiteral("FORMSTACK_FORM_ID"), Variant(formId)}});
    m_handlerRows = importsql::Select(db, SHandlerRows,
                                      {{QStringLiteral("FORMSTACK_FORM_ID"), Variant(formId)}});
    // With no form chosen there is nothing to configure; the details are rebuilt without rows so
    // that the lower grid keeps its columns.
    if (formId == 0) {
        FSubmissionsGridConfig.clear();
        InitDetailsDataset();
        return;
    }
    FImportServices = std::make_shared<TFormStackImportServices>(&db, m_handlerRows.get(),
                                                                 &siteOptions(), nullptr);
    FImportServices->SetFormStackFormId(formId);

    QString gridText;
    if (FormConfigSDS &&
        FormConfigSDS->Locate(QStringLiteral("FORMSTACK_FORM_ID"), Variant(formId), {}))
        gridText =
            FormConfigSDS->FieldByName(QStringLiteral("SUBMISSIONS_GRID_FIELDS"))->AsString();
    // A form without a grid configuration cancels the window through its modal result; the code
    // below still runs, with the configuration parsed from the blank text.
    if (gridText.trimmed().isEmpty())
        SetModalResult(mrCancel);
    FSubmissionsGridConfig = ParseSubmissionsGridConfig(gridText);

    auto list = std::make_unique<TClientDataSet>();
    list->setObjectName(QStringLiteral("FormSubmissionsCDS"));
    list->FieldDefs().Add(QStringLiteral("FORMSTACK_ID"), ftInteger);
    for (const TSubmissionsGridField &field : FSubmissionsGridConfig)
        list->FieldDefs().Add(field.ColumnName(), field.StoredType(),
                              field.StoredType() == ftString ? field.StoredSize() : 0);
    list->CreateDataSet();
    list->FieldByName(QStringLiteral("FORMSTACK_ID"))->SetVisible(false);

    // The answers of the whole form are read in one query and then filtered for each submission in
    // turn, which saves a query per row.
    std::unique_ptr<TClientDataSet> answers = importsql::Select(
        db,
        QStringLiteral("SELECT * FROM FORMSTACK_DATA fd where fd.FORMSTACK_FORM_ID = "
                       ":FORMSTACK_FORM_ID and fd.FORMSTACK_ID > 0"),
        {{QStringLiteral("FORMSTACK_FORM_ID"), Variant(formId)}});
    for (FormSubmissionSDS->First(); !FormSubmissionSDS->Eof(); FormSubmissionSDS->Next()) {
        const int id = FormSubmissionSDS->FieldByName(QStringLiteral("FORMSTACK_ID"))->AsInteger();
        answers->SetFilter(QStringLiteral("FORMSTACK_ID = ") + QString::number(id));
        answers->SetFiltered(true);
        // Set again for each submission because lookAheadValue sets the source and the submission
        // id as well.
        FImportServices->SetFieldSource(answers.get());
        list->Append();
        list->FieldByName(QStringLiteral("FORMSTACK_ID"))->SetAsInteger(id);
        for (const TSubmissionsGridField &field : FSubmissionsGridConfig) {
            TField *cell = list->FieldByName(field.ColumnName());
            if (field.lookAhead) {
                cell->SetAsString(lookAheadValue(field, answers.get(), id));
            } else if (field.fieldName.compare(QLatin1String("submission_timestamp"),
                                               Qt::CaseInsensitive) == 0) {
                // The timestamp belongs to the submission and not to its answers, so it is copied
                // as a value and keeps its date type.
                cell->SetValue(
                    FormSubmissionSDS->FieldByName(QStringLiteral("SUBMISSION_TIMESTAMP"))
                        ->Value());
            } else {
                // A name with a point asks for a part of an answer: "address.city" is split into
                // the field "address" and the property "city". Without a point the whole answer is
                // read.
                const qsizetype point = field.fieldName.indexOf(QLatin1Char('.'));
                try {
                    const QString answer =
                        point < 0
                            ? FImportServices->GetFieldValue(field.fieldName)
                            : FImportServices->GetPropertyValue(field.fieldName.left(point),
                                                                field.fieldName.mid(point + 1));
                    // An empty answer is not written, so the cell stays null.
                    if (!answer.isEmpty())
                        cell->SetAsString(answer);
                } catch (const Exception &) {
                    // An answer the column's type cannot hold stays blank.
                }
            }
        }
        list->Post();
    }
    // The answers are local to this method, so the services must not keep a pointer to them.
    FImportServices->SetFieldSource(nullptr);
    list->First();
    FormSubmissionsCDS = std::move(list);
    // Set only after the list is filled and stands on its first row; earlier, the moves made while
    // filling would have reloaded the details over and over.
    FormSubmissionsCDS->AfterScroll = [this](TDataSet *) { InitDetailsDataset(); };
    InitSubmissionsGrid();
    InitDetailsDataset();
}

void TCustFormStackImportForm::InitSubmissionsGrid()
{
    if (!FormSubmissionsCDS)
        return;
    for (const TSubmissionsGridField &field : FSubmissionsGridConfig) {
        TField *column = FormSubmissionsCDS->FieldByName(field.ColumnName());
        column->SetDisplayLabel(field.displayName);
        // Widths are pixels in the configuration; the grid counts characters.
        const int dateWidth =
            field.StoredType() == ftDateTime || field.StoredType() == ftTimeStamp ? 20 : 4;
        // About seven pixels make one character, with a lower limit: 140 pixels give 20
        // characters, a text column of 21 pixels gives 4 and not 3, and a date column of 70 pixels
        // gives 20 and not 10. A width of 0 keeps the field's default.
        if (field.fieldWidth > 0)
            column->SetDisplayWidth(std::max(dateWidth, field.fieldWidth / 7));
    }
    // The dataset is attached last, when labels and widths are settled.
    FormSubmissionsSource->SetDataSet(FormSubmissionsCDS.get());
}

// Builds the lower grid from scratch for the selected submission. Without one the dataset has its
// two columns and no rows.
void TCustFormStackImportForm::InitDetailsDataset()
{
    FormDetailSource->SetDataSet(nullptr);
    auto details = std::make_unique<TClientDataSet>();
    details->setObjectName(QStringLiteral("FormDetailSDS"));
    details->FieldDefs().Add(QStringLiteral("FIELD_NAME"), ftString, 100);
    details->FieldDefs().Add(QStringLiteral("FieldValue"), ftString, 4096);
    details->CreateDataSet();
    details->FieldByName(QStringLiteral("FIELD_NAME"))
        ->SetDisplayLabel(QStringLiteral("Field Name"));
    details->FieldByName(QStringLiteral("FIELD_NAME"))->SetDisplayWidth(20);
    details->FieldByName(QStringLiteral("FieldValue"))->SetDisplayLabel(QStringLiteral("Value"));
    details->FieldByName(QStringLiteral("FieldValue"))->SetDisplayWidth(60);
    if (const int id = SelectedSubmissionId()) {
        // Answers marked as ignored or processed are left out, and an unset mark counts as not
        // marked. ProcessSubmission reads the answers without these two conditions.
        std::unique_ptr<TClientDataSet> rows = importsql::Select(
            ImportConnection(),
            QStringLiteral("select fd.FIELD_NAME, fd.FIELD_VALUE from FORMSTACK_DATA fd where "
                           "fd.FORMSTACK_ID = :FORMSTACK_ID and coalesce(fd.IGNORE,'F') <> 'T' "
                           "and coalesce(fd.PROCESSED,'F') <> 'T' order by fd.FIELD_NAME"),
            {{QStringLiteral("FORMSTACK_ID"), Variant(id)}});
        for (rows->First(); !rows->Eof(); rows->Next()) {
            details->Append();
            details->Fields()[0]->SetAsString(rows->Fields()[0]->AsString());
            details->Fields()[1]->SetAsString(importOneLine(rows->Fields()[1]->AsString()));
            details->Post();
        }
        details->First();
    }
    FormDetailSDS = std::move(details);
    FormDetailSource->SetDataSet(FormDetailSDS.get());
}

// Sorts by the clicked column, ascending at first and the other way on the next click. For a
// column X the index goes from idx_X_ASC to idx_X_DESC and back to idx_X_ASC, while a click on
// another column starts ascending again.
void TCustFormStackImportForm::FormSubmissionsGridTitleClick(const QString &fieldName)
{
    if (!FormSubmissionsCDS)
        return;
    const QString ascending = QStringLiteral("idx_") + fieldName + QStringLiteral("_ASC");
    const QString descending = QStringLiteral("idx_") + fieldName + QStringLiteral("_DESC");
    const QString index = m_sortIndex == ascending ? descending : ascending;
    TIndexDefs &indexes = FormSubmissionsCDS->IndexDefs();
    // An index stays in the dataset once it is made, so it is added only the first time.
    if (!indexes.Find(index))
        indexes.Add(index, fieldName,
                    index == descending ? TIndexOptions(ixDescending) : TIndexOptions());
    FormSubmissionsCDS->SetIndexName(index);
    m_sortIndex = index;
    FormSubmissionsCDS->First();
}

void TCustFormStackImportForm::RefreshBtnClick()
{
    InitFormSubmissionDataset();
    FormSubmissionsGrid->viewport()->update();
    FormDetailsGrid->viewport()->update();
}

void TCustFormStackImportForm::DeleteBtnClick()
{
    const int id = SelectedSubmissionId();
    if (!id)
        return;
    if (Prompts().messageDlg(MessageDlgCaption(mtWarning), SDeleteQuestion, mtWarning, mbYesNo,
                             mbNo) != mrYes)
        return;
    TDatabase &db = ImportConnection();
    TransactionScope unit(db);
    importsql::Execute(db, SIgnore, {{QStringLiteral("FORMSTACK_ID"), Variant(id)}});
    // The commit comes before the list is read again, so the new list shows the finished change.
    unit.commit();
    InitFormSubmissionDataset();
}

void TCustFormStackImportForm::ResyncBtnClick()
{
    const int id = SelectedSubmissionId();
    // One fetch at a time: a submission set aside waits for its own fetch.
    if (!id || !FS_ServiceFinished)
        return;
    if (Prompts().messageDlg(MessageDlgCaption(mtWarning), SResyncQuestion, mtWarning, mbYesNo,
                             mbNo) != mrYes)
        return;
    // The submission is set aside before the fetch, and its id is remembered so that the end of
    // the fetch can settle it. If the window is closed before that, the next window's FormCreate
    // settles it.
    formstackresync::SetAside(ImportConnection(), id);
    m_resyncId = id;
    InitFormSubmissionDataset();
    RetrieveSubmissions(true);
}

void TCustFormStackImportForm::RetrieveSubmissionsBtnClick()
{
    RetrieveSubmissions(false);
}

// Starts the external program and returns at once; retrievalDone takes over when it ends. Nothing
// happens while an earlier fetch is running or while the cooldown refuses a start.
void TCustFormStackImportForm::RetrieveSubmissions(bool resync)
{
    const QDateTime now = Environment().now();
    if (!Cooldown.MayStart(now, resync) || !FS_ServiceFinished)
        return;
    try {
        setBusy(true);
        // The cooldown starts from the same moment that was checked above. Flags, buttons and
        // timers are set before the program starts, so its callback finds them ready.
        Cooldown.Start(now);
        RetrieveSubmissionsBtn->SetEnabled(false);
        ResyncBtn->SetEnabled(false);
        RetrievalTimeout->SetEnabled(true);
        CooldownTimer->SetEnabled(true);
        CooldownLbl->SetVisible(true);
        CoolDownTimeFinished = false;
        FS_ServiceFinished = false;
        QStringList arguments;
        // The program gets the chosen form's id as its only argument, and no argument when no form
        // is chosen.
        if (SelectedFormId() > 0)
            arguments << QString::number(SelectedFormId());
        // The process can outlast the window. The guarded pointer turns null when the window is
        // gone, and the callback then does nothing.
        QPointer<TCustFormStackImportForm> self(this);
        // A starter set in StartRetrieval takes the place of the real process.
        const TRetrievalStarter start = StartRetrieval ? StartRetrieval : TFS_ServiceThread::Start;
        start(FS_ServicePath, arguments, [self](const QString &error) {
            if (self)
                self->retrievalDone(error);
        });
    } catch (const Exception &) {
        // Nothing is running after a failed start, so the window is freed and a submission set
        // aside is settled as not fetched. The timers go on, so the retrieve button comes back
        // only when the cooldown ends.
        FS_ServiceFinished = true;
        ResyncBtn->SetEnabled(true);
        setBusy(false);
        if (m_resyncId) {
            formstackresync::Settle(ImportConnection(), m_resyncId, false);
            m_resyncId = 0;
        }
        ShowMessage(SLaunchError);
    }
}

void TCustFormStackImportForm::retrievalDone(const QString &error)
{
    FS_ServiceFinished = true;
    // The button returns only when the fetch is over and the waiting time has passed. If the fetch
    // ends first, one of the timer handlers enables it later.
    if (CoolDownTimeFinished)
        RetrieveSubmissionsBtn->SetEnabled(true);
    ResyncBtn->SetEnabled(true);
    setBusy(false);
    if (m_resyncId) {
        // The id is cleared before Settle runs, so an exception there cannot make a later fetch
        // settle the same submission again. The last argument is true only for a fetch without an
        // error.
        const int id = std::exchange(m_resyncId, 0);
        formstackresync::Settle(ImportConnection(), id, error.isEmpty());
    }
    // The lists are read again after a failure too, because settling may have changed them; the
    // message comes afterwards, over the refreshed window.
    InitializeForm();
    if (!error.isEmpty())
        ShowMessage(SServiceError + error);
}

// Shows the seconds left on each tick. At zero it stops itself, hides the label and enables the
// retrieve button, unless the fetch is still running; retrievalDone or the timeout then does that.
void TCustFormStackImportForm::CooldownTimerTimer()
{
    const int seconds = Cooldown.SecondsLeft(Environment().now());
    if (seconds > 0) {
        CooldownLbl->SetCaption(TRetrievalCoolDown::Text(seconds));
        return;
    }
    if (FS_ServiceFinished)
        RetrieveSubmissionsBtn->SetEnabled(true);
    RetrieveSubmissionsBtn->SetHint(SRetrieveHint);
    CooldownTimer->SetEnabled(false);
    CooldownLbl->SetVisible(false);
}

// Fires once for each start. It does not stop the program; it only records that the waiting time
// is over, so that retrievalDone may enable the button when the fetch ends later.
void TCustFormStackImportForm::RetrievalTimeoutTimer()
{
    RetrievalTimeout->SetEnabled(false);
    CoolDownTimeFinished = true;
    if (FS_ServiceFinished)
        RetrieveSubmissionsBtn->SetEnabled(true);
}

// Gives the importer the dataset for a table, standing on the row of the current target. The same
// open dataset is returned on repeated requests, so several fields can be written to one row
// before it is posted.
void TCustFormStackImportForm::OnGetDatasetHandler(QObject *, const QString &datasetName,
                                                   TDataSet *&dataset)
{
    auto entry = FDatasetList.find(datasetName.toUpper());
    if (entry == FDatasetList.end())
        throw Exception(SNoDatasetDefined.arg(datasetName));
    TDatasetProp &prop = entry->second;
    auto *sds = static_cast<TzbvSQLDataSet *>(prop.Fdataset);
    // These tables are only opened here; finding or adding rows and setting keys is left to the
    // field handlers.
    if (prop.FHandlerKey) {
        if (!sds->Active())
            sds->Open();
        dataset = sds;
        return;
    }
    const QString key = prop.FprimaryKey.toString();
    // The id is turned into an int here and stored in that form in the parameter, so the
    // comparison below sets like against like.
    const Variant target(int(FImportServices->GetTargetId().toInt64()));
    TParam &param = sds->QueryParams().ParamByName(key);
    // A dataset still open for another target is closed and read again: open for 12 and asked for
    // 15, it reopens with 15, while a second request for 12 keeps the row and its unposted edits.
    if (sds->Active() && param.Value() != target)
        sds->Close();
    if (!sds->Active()) {
        param.SetValue(target);
        sds->Open();
    }
    // The target has no row in this table yet, so one is started with its key. Defaults come first
    // and user input after them, so later values can replace earlier ones.
    if (sds->IsEmpty()) {
        sds->Insert();
        sds->FieldByName(key)->SetValue(target);
        // The child rows need the target's row first; they are made once it is written.
        m_newRowDatasets.insert(entry->first);
        FImportServices->SetDefaultValues(entry->first, sds);
        SetDataFromUserInput(entry->first, sds);
    }
    dataset = sds;
}

// Writes what the import collected and commits it. The commit also tells ProcessSubmission that
// the run succeeded, since it checks afterwards whether a transaction is still open.
void TCustFormStackImportForm::OnSuccessHandler(TFormStackImporter *Sender)
{
    auto post = [](TDataSet *dataset) {
        if (dataset->Active() && dataset->IsEditing())
            dataset->Post();
    };
    try {
        // The target's own row first: the other tables' rows refer to it.
        const QString primary = FImportServices->GetPrimaryTable().toUpper();
        if (auto own = FDatasetList.find(primary); own != FDatasetList.end())
            post(own->second.Fdataset);
        // The target's own dataset comes round again here, but it is no longer in edit mode after
        // its post and is passed over.
        for (auto &[name, prop] : FDatasetList)
            post(prop.Fdataset);
        for (const QString &name : m_newRowDatasets)
            FImportServices->CreateChildTableRecords(name);
    } catch (...) {
        // Edits and transaction are undone before the error goes on, so the caller finds no
        // half-written run.
        OnFailureHandler(Sender);
        throw;
    }
    // Outside the try block: if the commit itself fails, the rollback is left to the outer handler
    // in ProcessSubmission.
    ImportConnection().Commit();
}

// Cancels pending edits before the rollback, so no dataset keeps a changed row whose transaction
// is gone. It may run when nothing is open, since both steps check first.
void TCustFormStackImportForm::OnFailureHandler(TFormStackImporter *)
{
    for (auto &[name, prop] : FDatasetList)
        if (prop.Fdataset->Active())
            prop.Fdataset->Cancel();
    TDatabase &db = ImportConnection();
    if (db.InTransaction())
        db.Rollback();
}

// Lets the user decide between several possible members: accept one, create a new one, or abort.
void TCustFormStackImportForm::OnAmbiguousHandler(TFormStackImporter *, TDataSet *possibleMatches,
                                                  bool &createNew, bool &abortImport,
                                                  Variant &acceptedId)
{
    std::unique_ptr<TFSResolveAmbiguousForm> dialog(
        TFSResolveAmbiguousForm::CreateEX(this, possibleMatches, FImportServices));
    try {
        // A function set in ShowResolveDialog answers in place of the modal window.
        const TModalResult result =
            ShowResolveDialog ? ShowResolveDialog(*dialog) : dialog->ShowModal();
        // The dialog's own abort flag or any of these results stops the import, including mrNone
        // from a dialog that closed without an answer.
        abortImport = dialog->FAbort || result == mrNone || result == mrCancel ||
                      result == mrAbort || result == mrNo || result == mrAll;
        acceptedId = dialog->FAcceptedId;
        createNew = dialog->FCreateNew;
    } catch (const EAbort &) {
        // A silent abort keeps its type; other errors are replaced by one general message.
        throw;
    } catch (const Exception &) {
        throw Exception(SAmbiguousDialogError);
    }
}

// Supplies the key for a new target row. Where the table has a generator, the configured key query
// runs with null for its parameters, and a result without rows leaves key unchanged. Without a
// generator a random key is made for the table and its key column.
void TCustFormStackImportForm::OnGenKeyHandler(const QString &, Variant &key)
{
    TDatabase &db = ImportConnection();
    const QString table = FImportServices->GetPrimaryTable();
    // The catalogue answers the same for every submission of a run.
    if (m_generatorTable.isEmpty() || m_generatorTable != table) {
        m_generatorExists = GeneratorExists(&db, table);
        m_generatorTable = table;
    }
    if (m_generatorExists) {
        std::unique_ptr<TClientDataSet> row = importsql::RunConfigurationSelect(
            db, formstackimporter_sql::SKeyGeneration, FImportServices->GetKeyGenSQL(),
            [](const QString &) { return Variant::null(); });
        if (!row->IsEmpty()) {
            row->First();
            key = row->Fields()[0]->Value();
        }
        return;
    }
    key = Variant(GenerateRandomKey(&db, table, FImportServices->GetPrimaryKey().toString()));
}

// The generator answer is forgotten along with the services, so the next run asks the catalogue
// again.
void TCustFormStackImportForm::dropServices()
{
    FImportServices.reset();
    m_generatorTable.clear();
}

// Drops unposted edits before closing, so that closing cannot write them, and forgets which tables
// had new rows.
void TCustFormStackImportForm::closeDatasets()
{
    for (auto &[name, prop] : FDatasetList)
        if (prop.Fdataset && prop.Fdataset->Active()) {
            prop.Fdataset->Cancel();
            prop.Fdataset->Close();
        }
    m_newRowDatasets.clear();
}

// Runs the import of one submission from start to end. Errors are held until the shared handler
// factory, the services and the datasets are released, and are then raised again for the caller.
void TCustFormStackImportForm::ProcessSubmission(int formstackId)
{
    if (!FImportServices)
        return;
    TDatabase &db = ImportConnection();
    // The local copy keeps the services alive to the end of the method, whatever happens to the
    // member meanwhile.
    std::shared_ptr<TFormStackImportServices> services = FImportServices;
    std::unique_ptr<TClientDataSet> answers = importsql::Select(
        db,
        QStringLiteral("select fd.* from FORMSTACK_DATA fd where fd.FORMSTACK_ID = "
                       ":FORMSTACK_ID order by fd.FIELD_NAME"),
        {{QStringLiteral("FORMSTACK_ID"), Variant(formstackId)}});
    services->SetFieldSource(answers.get());
    services->SetChildTablesList(FChildTablesList);
    services->SetTableDefaultValuesList(FTableDefaultValuesList);
    services->SetLocalCode(MainForm ? MainForm->LocalNumber : QString());
    LastRunMessages.clear();
    m_newRowDatasets.clear();
    std::exception_ptr failure;
    try {
        // Work already open on this connection is committed first, so a rollback of this run
        // cannot take it along.
        if (db.InTransaction())
            db.Commit();
        db.StartTransaction();
        services->SetFormStackId(formstackId);
        services->SetOnDataset([this](QObject *Sender, const QString &name, TDataSet *&dataset) {
            OnGetDatasetHandler(Sender, name, dataset);
        });
        TFormStackImporter importer(services, nullptr, &db);
        // The field handler factory is shared by the program, so it is given the services and the
        // audit for this run only; both are taken back below, after success and failure alike.
        FieldHandlerFactory().FImportServices = services;
        FAuditServices = importer.AuditServices();
        FieldHandlerFactory().FAuditServices = FAuditServices;
        importer.OnAmbiguous = [this](TFormStackImporter *Sender, TDataSet *matches,
                                      bool &createNew, bool &abortImport, Variant &acceptedId) {
            OnAmbiguousHandler(Sender, matches, createNew, abortImport, acceptedId);
        };
        importer.OnGenKey = [this](const QString &table, Variant &key) {
            OnGenKeyHandler(table, key);
        };
        importer.OnFailure = [this](TFormStackImporter *Sender) { OnFailureHandler(Sender); };
        importer.OnSuccess = [this](TFormStackImporter *Sender) { OnSuccessHandler(Sender); };
        try {
            importer.Execute(LastRunMessages);
            if (db.InTransaction()) {
                // The audit refused to write: nothing of the run is kept.
                importer.DiscardAfterCommit();
                db.Rollback();
            } else {
                // No open transaction is left after Execute, so the steps that had to wait for the
                // end of the transaction can run and add their messages.
                importer.RunAfterCommit(LastRunMessages);
            }
        } catch (...) {
            // Steps kept for after the commit must not run for a failed import.
            importer.DiscardAfterCommit();
            throw;
        }
    } catch (...) {
        if (db.InTransaction())
            db.Rollback();
        // The exception is stored and not thrown on, because the clean-up below has to happen in
        // either case.
        failure = std::current_exception();
    }
    FieldHandlerFactory().FImportServices.reset();
    FieldHandlerFactory().FAuditServices.reset();
    FAuditServices.reset();
    // The callback captures this form and the answers are local to this method, so the services
    // must not keep either one after the run.
    services->SetOnDataset({});
    services->SetFieldSource(nullptr);
    closeDatasets();
    if (failure)
        std::rethrow_exception(failure);
}

void TCustFormStackImportForm::ProcessSubmissionBtnClick()
{
    const int id = SelectedSubmissionId();
    if (!id || !FImportServices)
        return;
    setBusy(true);
    std::exception_ptr failure;
    try {
        ProcessSubmission(id);
    } catch (...) {
        // Held back so that the window becomes usable again and the list is rebuilt before the
        // error appears.
        failure = std::current_exception();
    }
    // Fresh services and list for whatever comes next.
    dropServices();
    setBusy(false);
    try {
        InitFormSubmissionDataset();
    } catch (const Exception &) {
        // An error while rebuilding the list is raised only if the import itself succeeded;
        // otherwise the import's own error is the one to show.
        if (!failure)
            throw;
    }
    // The run's messages are shown after a failure as well, ahead of the error itself.
    if (!LastRunMessages.isEmpty())
        ShowMessage(SRunMessages + LastRunMessages.join(QStringLiteral("\r\n")));
    if (failure)
        std::rethrow_exception(failure);
}
