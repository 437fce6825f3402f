/*
 * Builds the concrete central data module: it creates the main connection with its queries, key
 * procedures and table writers, and serves user details, batches and member activities from them.
 * When the main window asks for the user details, the port is loaded first and the working batch
 * second, since an offshore user's batch is searched by port. Keys are drawn from stored
 * procedures before the insert that uses them. Port details are copied to the main window, whose
 * copy the time conversion prefers to the module's own.
 */
#include "dues/data/Data.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLWriter.h"
#include "data/core/zbvStoredProc.h"
#include "data/zbvDatabase.h"
#include "dues/data/DatasetFields.h"
#include "framework/Formutil.h"
#include "framework/GetMeAGenericDatasetRecord.h"
#include "framework/core/GenutilGovId.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSource.h"
#include "platform/sql/TransactionScope.h"
#include "shell/CustYvqMAIN.h"
#include "shell/MAIN.h"
#include "shell/Startup.h"
#include "shell/core/EditionMainRules.h"
#include "shell/core/MemberSearchHooks.h"

using namespace data_messages;

// The working batch's key for the running program, 0 when there is none. SetLastBatchID changes it
// together with the stored option; the window service below sets it alone.
int LastBatchID = 0;

namespace {

// Output parameter that nextValue reads after running a key procedure; a procedure added through
// makeKeyProcedure has to return its number under this name.
const QString SNextValue = QStringLiteral("NEXT_VALUE");
const QString SPortCode = QStringLiteral("PORT_CODE");
const QString SPortDescription = QStringLiteral("PORT_DESCRIPTION");

TQuery *makeQuery(QObject *owner, const char *name, const QString &sql)
{
    auto *query = new TQuery(owner);
    query->setObjectName(QLatin1String(name));
    query->SetDatabaseName(MainConnectionDatabaseName);
    query->SQL().SetText(sql);
    return query;
}

TzbvStoredProc *makeKeyProcedure(QObject *owner, const char *name, const QString &procedure)
{
    auto *proc = new TzbvStoredProc(owner);
    proc->setObjectName(QLatin1String(name));
    proc->SetDatabaseName(MainConnectionDatabaseName);
    proc->SetStoredProcName(procedure);
    return proc;
}

// The writer starts without fields. The constructor adds them, and a column has to be added there
// before writerField can find it by name.
TzbvSQLWriterDataset *makeWriter(QObject *owner, const char *name, const QString &table)
{
    auto *writer = new TzbvSQLWriterDataset(owner);
    writer->setObjectName(QLatin1String(name));
    writer->SQLWriter()->SetDBName(MainConnectionDatabaseName);
    writer->SQLWriter()->SetTableName(table);
    writer->SQLWriter()->SetUseZBVDefaults(false);
    return writer;
}

/// The main window's first show asks the module for the user details and the working batch;
/// every other service passes on to the services installed before.
class DuesWindowServices : public TChainedUnionWindowServices
{
public:
    void SetUserDetails() override
    {
        // Without a central module the request goes to the services installed earlier; with one it
        // is handled here and not passed on.
        TDataForm *module = CentralDataForm();
        if (!module) {
            next->SetUserDetails();
            return;
        }
        module->SetUserDetails();
        QString defaultBatchType;
        // Must follow SetUserDetails: for an offshore user the look-up searches by UserPort, which
        // that call fills. The result goes to the global directly, so reading the batch at start
        // does not rewrite the user's option.
        LastBatchID = module->LocalGetLastBatchID(defaultBatchType);
    }
};

// Registered by address in RegisterDuesDataModule, so it has to outlive the window services' use
// of it; a static object does.
DuesWindowServices g_windowServices;

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

TDataForm::TDataForm(QWidget *AOwner) : TCustDataForm(AOwner)
{
    setObjectName(QStringLiteral("DataForm"));
    DatabaseYvq = new TzbvDatabase(this);
    SetupMainConnection(DatabaseYvq);
    // No stored credentials: the login supplies who connects.
    DatabaseYvq->Params().SetValues(QStringLiteral("User_Name"), QString());
    DatabaseYvq->Params().SetValues(QStringLiteral("Password"), QString());
    DatabaseYvq->AfterConnect = [this](TObject *Sender) { DatabaseYvqAfterConnect(Sender); };
    DatabaseYvq->Loaded();

    StaffDetailQuery = makeQuery(this, "StaffDetailQuery", data_sql::SStaffDetail);
    PortCodeBDS = makeQuery(this, "PortCodeBDS", data_sql::SPortCodes);
    GetLastBatchQuery = makeQuery(this, "GetLastBatchQuery", data_sql::SGetLastBatch);
    LateFeeOwedBDS = makeQuery(this, "LateFeeOwedBDS", data_sql::SLateFeeOwed);
    TaxStatementsQuery = makeQuery(this, "TaxStatementsQuery", data_sql::STaxStatements);

    swStaff = makeWriter(this, "swStaff", QStringLiteral("STAFF"));
    dues::AddDatasetField<TStringField>(swStaff, SPortCode, 35);
    dues::AddDatasetField<TStringField>(swStaff, QStringLiteral("STAFF_CODE"), 35);

    // The fields here match the columns that MakeMeATransactionBatch writes. A column added to
    // that insert needs its field here as well.
    swTransBatch = makeWriter(this, "swTransBatch", QStringLiteral("TRANSACTION_BATCH"));
    dues::AddDatasetField<TIntegerField>(swTransBatch,
                                         QStringLiteral("TRANSACTION_BATCH_TABLE_ID"));
    dues::AddDatasetField<TStringField>(swTransBatch, QStringLiteral("BATCH_CODE"), 50);
    dues::AddDatasetField<TDateTimeField>(swTransBatch, QStringLiteral("BATCH_DATE"));
    dues::AddDatasetField<TStringField>(swTransBatch, QStringLiteral("BATCH_OWNER"), 35);
    dues::AddDatasetField<TStringField>(swTransBatch, QStringLiteral("RECONCILED"), 1);
    dues::AddDatasetField<TDateTimeField>(swTransBatch, QStringLiteral("RECONCILE_DATE"));
    dues::AddDatasetField<TStringField>(swTransBatch, QStringLiteral("BATCH_TYPE_CODE"), 35);
    dues::AddDatasetField<TIntegerField>(swTransBatch, QStringLiteral("DEPOSIT_NUMBER"));
    dues::AddDatasetField<TStringField>(swTransBatch, SPortCode, 35);

    spGenTransBatchTableID = makeKeyProcedure(this, "spGenTransBatchTableID",
                                              QStringLiteral("GENERATE_TRANS_BATCH_TABLE_ID"));
    spGenDepositNumber =
        makeKeyProcedure(this, "spGenDepositNumber", QStringLiteral("GENERATE_DEPOSIT_NUMBER"));
    spGenMemberActivityTableID = makeKeyProcedure(this, "spGenMemberActivityTableID",
                                                  QStringLiteral("GENERATE_MEMBER_ACTIVITY_ID"));

    // The text is set once and reused: CreateActivity only changes the parameters, and its values
    // never become part of the statement text.
    MemberActivityInsert = new TLiteQuery(this);
    MemberActivityInsert->setObjectName(QStringLiteral("MemberActivityInsert"));
    MemberActivityInsert->SetDatabaseName(MainConnectionDatabaseName);
    MemberActivityInsert->SetCheckQuoteProblem(false);
    MemberActivityInsert->SQL().SetText(data_sql::SInsertActivity);

    // Held as a replaceable function so that SetUserDetails can get its choice without the dialog.
    // A replacement must return true only for a confirmed choice and leave the dataset on the
    // chosen row, because the port is read from the current record afterwards.
    PickRecord = [](const QString &Caption, const QString &Prompt, TDataSet *DataSet) {
        return GetMeADatasetRecord(Caption, Prompt, DataSet, 0, 0, -1);
    };
    CreateServiceComponents();
}

TDataForm::~TDataForm() = default;

void TDataForm::FormCreate()
{
    PrinterListRefreshed = false;
    DatabaseYvq->SetQuickConnectCheck(true);
    TCustDataForm::FormCreate();
}

void TDataForm::FormDestroy()
{
    // The statement is closed and released before the base class goes on with the teardown.
    GetLastBatchQuery->Close();
    GetLastBatchQuery->Unprepare();
    TCustDataForm::FormDestroy();
}

void TDataForm::DatabaseYvqAfterConnect(TObject *)
{
    // Runs after each connect with the user of that connection, so a login as someone else loads
    // that user's divisions.
    LoadAuthorizedDivisionsFor(DatabaseYvq->GetCurrentUserID());
}

QString TDataForm::CurrentUserID() const
{
    return DatabaseYvq->GetCurrentUserID();
}

// Asked of the connection's current role at each call and not stored, so the answer follows a new
// login.
bool TDataForm::OffshoreUser() const
{
    return yvqmain::RoleIs(DatabaseYvq->GetCurrentRole(), yvqmain::SOffshoreRole);
}

int TDataForm::nextValue(TzbvStoredProc *procedure)
{
    // The output parameter holds a number only after the procedure has run. Each call draws a new
    // one, so call this once per key and keep the result.
    procedure->ExecProc();
    return procedure->ParamByName(SNextValue).AsInteger();
}

TField *TDataForm::writerField(TzbvSQLWriterDataset *dataset, const QString &name)
{
    return dataset->FieldByName(name);
}

// ---------------------------------------------------------------------------------------------
// User details

void TDataForm::applyPortRow(TDataSet *row)
{
    // Reads the current record of either the staff query or the port list, so both statements must
    // supply the columns named here.
    PortTime.PortTimeDifference =
        dues::HourDifferenceSpan(row->FieldByName(QStringLiteral("HOUR_DIFFERENCE"))->AsInteger());
    // The flag is the reverse of the column: "F" in USE_DAYLIGHT_SAVINGS_TIME turns DSTAdjust on,
    // while "T" or an empty value leaves it off.
    PortTime.DSTAdjust =
        row->FieldByName(QStringLiteral("USE_DAYLIGHT_SAVINGS_TIME"))->AsString() ==
        QLatin1String("F");
    UserPortDescription = row->FieldByName(SPortDescription)->AsString();
}

void TDataForm::SetUserDetails()
{
    // Defaults are published before the look-ups, so the main window does not keep an earlier
    // user's time difference. They stay in force when the port choice below is cancelled.
    PortTime = dues::TPortTime();
    publishUserDetails();
    const QString user = CurrentUserID();
    StaffDetailQuery->Close();
    StaffDetailQuery->ParamByName(QStringLiteral("THIS_STAFF_CODE")).SetAsString(user);
    StaffDetailQuery->Open();
    const th::ScopeGuard closeStaff([this] { StaffDetailQuery->Close(); });
    // A staff row can exist without a port. The two cases are kept apart because writeStaffPort
    // updates an existing row and inserts a missing one.
    const bool staffRowExists = !StaffDetailQuery->IsEmpty();
    const QString staffPort =
        staffRowExists ? StaffDetailQuery->FieldByName(SPortCode)->AsString().trimmed() : QString();
    // The port code was trimmed, so a code of blanks counts as none and leads to the question
    // below, as a missing staff row does.
    if (!staffPort.isEmpty()) {
        UserPort = staffPort;
        UserCoast = StaffDetailQuery->FieldByName(QStringLiteral("COAST"))->AsString();
        UserEmailAddress = StaffDetailQuery->FieldByName(QStringLiteral("WORK_E_MAIL"))->AsString();
        applyPortRow(StaffDetailQuery);
        publishUserDetails();
        return;
    }

    PortCodeBDS->Close();
    PortCodeBDS->Open();
    const th::ScopeGuard closePorts([this] { PortCodeBDS->Close(); });
    // Only the code and the description are shown in the choice. The hidden columns stay in the
    // record, where applyPortRow still reads the hour difference and the daylight saving flag.
    for (TField *field : PortCodeBDS->Fields())
        field->SetVisible(field->FieldName() == SPortCode ||
                          field->FieldName() == SPortDescription);
    PortCodeBDS->FieldByName(SPortCode)->SetDisplayLabel(QStringLiteral("Port Code"));
    PortCodeBDS->FieldByName(SPortDescription)->SetDisplayLabel(QStringLiteral("Description"));
    // A missing picker, a cancelled choice and an empty list end the same way: a message, no
    // change to UserPort and nothing written, so the next call asks again.
    if (!PickRecord || !PickRecord(SPortCodeCaption, SPortCodePrompt + user, PortCodeBDS) ||
        PortCodeBDS->IsEmpty()) {
        ShowMessage(SNoPortCodeChosen);
        return;
    }
    applyPortRow(PortCodeBDS);
    UserPort = PortCodeBDS->FieldByName(SPortCode)->AsString();
    // Published before the staff row is written, so the main window has the chosen port even when
    // the write raises.
    publishUserDetails();
    writeStaffPort(UserPort, staffRowExists);
}

void TDataForm::writeStaffPort(const QString &portCode, bool staffRowExists)
{
    TzbvCustomSQLWriter *writer = swStaff->SQLWriter();
    writer->SetDataset(swStaff);
    // The writer is reused between calls; clearing it keeps the fields and key of an earlier write
    // out of this statement.
    writer->Clear();
    writer->ClearAllFieldValues();
    TField *port = writerField(swStaff, SPortCode);
    TField *staff = writerField(swStaff, QStringLiteral("STAFF_CODE"));
    if (staffRowExists) {
        // The staff code is the key that selects the row, and the port is the only column changed.
        // The insert below has no row to select and writes the staff code as an ordinary field.
        writer->SetKeyField(staff, CurrentUserID());
        writer->SetField(port, portCode);
        writer->Update();
    } else {
        writer->SetField(staff, CurrentUserID());
        writer->SetField(port, portCode);
        writer->Insert();
    }
}

void TDataForm::publishUserDetails()
{
    // Without a main window nothing is lost: the values stay in the module, and
    // ConvertHQDateTimeToPortDateTime reads the module's PortTime then.
    if (!MainForm)
        return;
    MainForm->UserPort = UserPort;
    MainForm->UserPortDescription = UserPortDescription;
    MainForm->UserCoast = UserCoast;
    MainForm->UserEmailAddress = UserEmailAddress;
    MainForm->PortTimeDifference = PortTime.PortTimeDifference;
    MainForm->DSTAdjust = PortTime.DSTAdjust;
    MainForm->DSTAdjustTime = PortTime.DSTAdjustTime;
}

TDateTime ConvertHQDateTimeToPortDateTime(TDateTime InDateTime)
{
    // The main window's copy comes first, then the module's own. With neither, the conversion runs
    // on a default-constructed port time.
    dues::TPortTime port;
    if (MainForm) {
        port.PortTimeDifference = MainForm->PortTimeDifference;
        port.DSTAdjust = MainForm->DSTAdjust;
        port.DSTAdjustTime = MainForm->DSTAdjustTime;
    } else if (TDataForm *module = CentralDataForm()) {
        port = module->PortTime;
    }
    return dues::ConvertHQDateTimeToPortDateTime(InDateTime, port);
}

// ---------------------------------------------------------------------------------------------
// Working batch

void TDataForm::SetLastBatchID(int ThisID)
{
    // The option is written first, so the global keeps its old value if that raises. Where the
    // option does not exist, the base class stores nothing and the global alone holds the batch.
    TCustDataForm::SetLastBatchID(ThisID);
    LastBatchID = ThisID;
}

void TDataForm::SetupHiddenAudit()
{
    // The base class prepares the audit form and the period; the type and code set after it are
    // what the next audit calls pass on. ResetHiddenAudit does not come through this override.
    TCustDataForm::SetupHiddenAudit();
    FHiddenAuditBatchType = QStringLiteral("MEM");
    FHiddenAuditActivityCode = QStringLiteral("CN");
}

int TDataForm::LocalGetLastBatchID(QString &DefaultBatchType)
{
    // One of the two parameters carries the search: the user's ID, or the port for an offshore
    // user. The other gets SNoMatch.
    const bool offshore = OffshoreUser();
    GetLastBatchQuery->Close();
    GetLastBatchQuery->ParamByName(QStringLiteral("ThisOwner"))
        .SetAsString(offshore ? SNoMatch : CurrentUserID());
    GetLastBatchQuery->ParamByName(QStringLiteral("ThisPortCode"))
        .SetAsString(offshore ? UserPort : SNoMatch);
    GetLastBatchQuery->Open();
    const th::ScopeGuard close([this] { GetLastBatchQuery->Close(); });
    // No row at all is an error, since even the default batch type is then unknown. A row whose
    // batch key is null or 0 is a normal answer: it supplies the type and the result is 0.
    if (GetLastBatchQuery->IsEmpty())
        throw Exception(SMissingDefaultBatch);
    // Filled before the returns of 0 below, because GetLastBatchID needs the type exactly then, to
    // make a new batch.
    DefaultBatchType =
        GetLastBatchQuery->FieldByName(QStringLiteral("BATCH_TYPE_CODE"))->AsString();
    TField *key = GetLastBatchQuery->FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"));
    if (key->IsNull() || key->AsInteger() == 0)
        return 0;
    const TDateTime batchDate =
        GetLastBatchQuery->FieldByName(QStringLiteral("BATCH_DATE"))->AsDateTime();
    // An offshore user's batch that is no longer current by its date counts as none, which makes
    // GetLastBatchID start a new one. Other users keep their batch whatever its date.
    if (offshore && !dues::BatchIsCurrent(batchDate, Date().toDate()))
        return 0;
    return key->AsInteger();
}

int TDataForm::GetLastBatchID()
{
    QString defaultBatchType;
    // The database decides which batch is open; neither the stored option nor the global is
    // consulted. A batch found here is returned without updating them.
    const int open = LocalGetLastBatchID(defaultBatchType);
    if (open != 0)
        return open;
    // The new batch is named after what the look-up searches by: the port's description for an
    // offshore user, the user's ID for others.
    const QString name = OffshoreUser() ? UserPortDescription : CurrentUserID();
    const int made = MakeMeATransactionBatch(dues::NewBatchCode(name, Date().toDate()),
                                             defaultBatchType, false, Now());
    // Only a new batch that differs from the one held is stored, which updates the option and the
    // global together.
    if (made != 0 && made != LastBatchID)
        SetLastBatchID(made);
    return made;
}

int TDataForm::MakeMeATransactionBatch(const QString &BatchName, const QString &BatchType,
                                       bool Reconciled, TDateTime BatchDate)
{
    // The numbers stay used when the insert fails; the engine's sequences ignore transactions.
    const int key = nextValue(spGenTransBatchTableID);
    // Both numbers are drawn before the transaction scope below begins, and the key is returned at
    // the end without reading the row back.
    const int depositNumber = nextValue(spGenDepositNumber);

    // A transaction the caller holds is joined and left to the caller to end.
    TransactionScope transaction(*DatabaseYvq->GetUpdateDataBase());
    TzbvCustomSQLWriter *writer = swTransBatch->SQLWriter();
    writer->SetDataset(swTransBatch);
    writer->Clear();
    writer->ClearAllFieldValues();
    const auto field = [this](const char *name) {
        return writerField(swTransBatch, QLatin1String(name));
    };
    writer->SetField(field("TRANSACTION_BATCH_TABLE_ID"), key, false);
    writer->SetField(field("BATCH_CODE"), BatchName);
    writer->SetField(field("BATCH_DATE"), BatchDate);
    writer->SetField(field("BATCH_OWNER"), CurrentUserID());
    writer->SetField(field("RECONCILED"),
                     QString(Reconciled ? QStringLiteral("T") : QStringLiteral("F")));
    // The reconcile date is the present moment, not BatchDate; an unreconciled batch gets no value
    // for the column.
    if (Reconciled)
        writer->SetField(field("RECONCILE_DATE"), Now());
    writer->SetField(field("BATCH_TYPE_CODE"), BatchType);
    writer->SetField(field("DEPOSIT_NUMBER"), depositNumber, false);
    // Taken from the module's current port, so SetUserDetails has to have run before a batch is
    // made.
    writer->SetField(field("PORT_CODE"), UserPort);
    writer->Insert();
    // Reached only when the insert succeeded; an exception leaves the scope without a commit.
    transaction.commit();
    return key;
}

QString TDataForm::GetUserAllowedBatchesConditionSQL()
{
    // A statement that includes this condition also needs SetUserAllowedBatchesParams called on
    // its parameters before it opens, which fills in the current user.
    return data_sql::SUserAllowedBatches;
}

void TDataForm::SetUserAllowedBatchesParams(TParams &Params)
{
    Params.ParamByName(data_sql::SUserAllowedBatchesParam).SetAsString(CurrentUserID());
}

// ---------------------------------------------------------------------------------------------
// Member activities

void TDataForm::CreateActivity(const QString &ActivityType, const QString &ActivityDetailString,
                               const QString &PriorValue, const QString &NewValue,
                               const QString &DivisionCode, const QString &FieldName,
                               const QString &MyComment, int MTID, TDateTime EffectiveDate)
{
    const int key = nextValue(spGenMemberActivityTableID);
    // The statement object is shared by all calls and keeps its parameter values, so a parameter
    // added to the text must be set here each time or it carries the previous activity's value.
    TParams &p = MemberActivityInsert->Params();
    p.ParamByName(QStringLiteral("MEMBER_ACTIVITY_TABLE_ID")).SetAsInteger(key);
    p.ParamByName(QStringLiteral("CREATE_DATE")).SetAsDateTime(Now());
    p.ParamByName(QStringLiteral("ACTIVITY_CODE")).SetAsString(ActivityType);
    p.ParamByName(QStringLiteral("PRIOR_VALUE")).SetAsString(PriorValue);
    p.ParamByName(QStringLiteral("NEW_VALUE")).SetAsString(NewValue);
    p.ParamByName(QStringLiteral("USER_CODE")).SetAsString(CurrentUserID());
    // The caller's effective date, whereas CREATE_DATE above records when the row is written; the
    // two differ for a dated-back activity.
    p.ParamByName(QStringLiteral("ACTIVITY_DATE")).SetAsDateTime(EffectiveDate);
    p.ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(MTID);
    p.ParamByName(QStringLiteral("MEMBER_DIVISION_CODE")).SetAsString(DivisionCode);
    p.ParamByName(QStringLiteral("ACTIVITY_DETAIL")).SetAsString(ActivityDetailString);
    p.ParamByName(QStringLiteral("FIELD_NAME")).SetAsString(FieldName);
    p.ParamByName(QStringLiteral("MY_COMMENT")).SetAsString(MyComment);
    TransactionScope transaction(*DatabaseYvq->GetUpdateDataBase());
    // In a transaction the caller already holds, the row becomes permanent only with the caller's
    // commit and disappears with its rollback.
    MemberActivityInsert->ExecSQL();
    transaction.commit();
}

void TDataForm::UpdateDuesCheckOff(bool ShouldBeOnCheckoff, bool IsCurrentlyOnCheckoff,
                                   const QString &MemberDivisionCode, const QString &PaymentNote,
                                   int MTID)
{
    // The rule returns a value only when there is a change to record; otherwise no key is drawn
    // and no row written. This method itself adds an activity and does not write the member's
    // check-off column.
    if (const auto change = dues::DuesCheckOffChange(ShouldBeOnCheckoff, IsCurrentlyOnCheckoff))
        CreateActivity(change->ActivityType, change->Detail, change->PriorValue, change->NewValue,
                       MemberDivisionCode, change->FieldName, PaymentNote, MTID, Now());
}

void TDataForm::UpdateMemberEmployer(const QString &CorrectEmployerCode,
                                     const QString &CurrentEmployerCode,
                                     const QString &CurrentEmployerName,
                                     const QString &CorrectEmployerName,
                                     const QString &MemberDivisionCode, const QString &PaymentNote,
                                     int MTID)
{
    // The codes go correct before current, the names current before correct. All four are strings,
    // so a swapped pair would compile and record the change the wrong way round.
    if (const auto change = dues::EmployerChange(CorrectEmployerCode, CurrentEmployerCode,
                                                 CurrentEmployerName, CorrectEmployerName))
        CreateActivity(change->ActivityType, change->Detail, change->PriorValue, change->NewValue,
                       MemberDivisionCode, change->FieldName, PaymentNote, MTID, Now());
}

// ---------------------------------------------------------------------------------------------
// Member look-ups

Currency TDataForm::GetLateFeeOwed(int MTID, const QString &MDC, const QString &DCO,
                                   const QString &MSC)
{
    LateFeeOwedBDS->Close();
    // Set up before the query opens, so it is closed on the empty return and also when opening or
    // reading raises.
    const th::ScopeGuard close([this] { LateFeeOwedBDS->Close(); });
    LateFeeOwedBDS->ParamByName(QStringLiteral("MTID")).SetAsInteger(MTID);
    LateFeeOwedBDS->ParamByName(QStringLiteral("MDC")).SetAsString(MDC);
    LateFeeOwedBDS->ParamByName(QStringLiteral("DCO")).SetAsString(DCO);
    LateFeeOwedBDS->ParamByName(QStringLiteral("MSC")).SetAsString(MSC);
    LateFeeOwedBDS->Open();
    // No row means that no late fee is owed, and the result is a zero amount.
    if (LateFeeOwedBDS->IsEmpty())
        return Currency();
    return dues::LateFeeOrZero(
        LateFeeOwedBDS->FieldByName(QStringLiteral("LATE_FEE_AMOUNT"))->AsCurrency());
}

void TDataForm::GetMockSSN(TDataSource *MemberDataSource)
{
    const QString mock = Genutil::GenerateMockSSN(QString(), false, DatabaseYvq->DatabaseName());
    // The generator answers in text: empty and "Error", in any letter case, are two failures with
    // their own messages, and neither may reach the member's ID field.
    if (mock.isEmpty()) {
        ShowMessage(SNoMockSSN);
        return;
    }
    if (mock.compare(QLatin1String("Error"), Qt::CaseInsensitive) == 0) {
        ShowMessage(SMockSSNsUsedUp);
        return;
    }
    TDataSet *member = MemberDataSource ? MemberDataSource->DataSet() : nullptr;
    if (!member)
        return;
    // The record is left in edit state with the new ID in it; posting or cancelling is up to the
    // caller.
    member->Edit();
    member->FieldByName(QStringLiteral("MEMBER_ID"))->SetText(mock);
}

// ---------------------------------------------------------------------------------------------

TDataForm *CentralDataForm()
{
    // Gives nullptr when the shared form is gone or is not a TDataForm, so callers have to test
    // the result before using it.
    return qobject_cast<TDataForm *>(DataForm.data());
}

void RegisterDuesDataModule()
{
    RegisterFormType<TDataForm>();
    // Installing the object again while it is already the current one would make next point to
    // itself, and a request passed on would then call itself without end.
    if (UnionWindowServices() != &g_windowServices) {
        g_windowServices.next = UnionWindowServices();
        SetUnionWindowServices(&g_windowServices);
    }
}
