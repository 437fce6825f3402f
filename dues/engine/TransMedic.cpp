/*
 * Lets an administrator load one transaction with its charges, payments, member and audit rows,
 * edit them in cached datasets, and save or drop all the edits together. Get closes the lists and
 * reopens them with the typed ID as key, the transaction before the lists that need its member.
 * Posts, deletes and flag toggles raise the changed state, which locks loading until Save All or
 * Revert clears it. Saving hands the list of datasets and an audit to SaveAllRepairs on the update
 * connection. The derived form adds two datasets to the same path, and InstallTransMedicForm hooks
 * it into the member form's services.
 */
#include "dues/engine/TransMedic.h"

#include "controls/zbvDBNav.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvGenerators.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "dues/data/Flags.h"
#include "framework/Formutil.h"
#include "members/core/MemberMoneyServices.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/sql/DataSetProvider.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QMenu>
#include <QVBoxLayout>

#include <memory>

namespace trmsg = dues::transrepair_messages;
namespace trsql = dues::transrepair_sql;

namespace dues {

namespace {
// The function-local static is built on first use, so a check can be set during start-up without
// depending on the order in which globals are initialised.
std::function<bool()> &transRepairCheck()
{
    static std::function<bool()> check;
    return check;
}
} // namespace

// An installed check fully replaces the role test. Without one, a null AppDB means no permission.
bool TransRepairAllowed()
{
    return transRepairCheck() ? transRepairCheck()() : (AppDB && AppDB->IsAdminRole());
}

// Passing an empty function brings the role test back.
void SetTransRepairAdministratorCheck(std::function<bool()> check)
{
    transRepairCheck() = std::move(check);
}

} // namespace dues

namespace {

const QString SConsoleMissing = QStringLiteral("The data surgery console is not installed.");
// The five placeholders are filled by position in RepairAudit::Finish, so the column order here
// and the value list there must change together.
const QString SAuditInsert =
    QStringLiteral("INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID, TABLE_NAME, FIELD_NAME, "
                   "OLD_VALUE, NEW_VALUE) VALUES (?, ?, ?, ?, ?)");

/// The hidden audit of the central data module; without one (a tool or a test without the
/// login) the rows are written under the repaired transaction itself.
class RepairAudit : public dues::ITransRepairAudit
{
public:
    // The central data form is looked up once, here, so one save cannot mix the two ways of
    // writing its audit.
    RepairAudit(TSQLConnection &connection, int transactionTableID)
        : m_connection(connection), m_transaction(transactionTableID), m_form(CentralDataForm())
    {
    }
    void Prepare(int memberTableID) override
    {
        if (m_form)
            m_form->PrepareAuditTransaction(memberTableID);
    }
    // With the form, each entry is handed over at once. Otherwise entries wait in m_rows, and
    // nothing reaches the database until Finish.
    void Record(const dues::RepairAuditEntry &e) override
    {
        if (m_form)
            m_form->AuditMeThis(e.Table, e.Field, e.OldValue, e.NewValue, true);
        else
            m_rows.push_back(e);
    }
    void Finish() override
    {
        if (m_form) {
            m_form->FinishAuditTransaction();
            return;
        }
        // The inserts run in the connection's current transaction, so Finish must be called while
        // that transaction is still open. The audit rows then commit or roll back with it.
        for (const dues::RepairAuditEntry &e : m_rows)
            m_connection.Attachment().execute(
                *m_connection.CurrentTransaction(), SAuditInsert,
                {m_transaction, e.Table, e.Field, e.OldValue, e.NewValue});
    }

private:
    // Held by reference, so the connection must outlive the audit. SaveOrCancelAllDatasets keeps
    // to this by creating the audit on its stack for a single save.
    TSQLConnection &m_connection;
    int m_transaction;
    // Null when there is no central data form, which is what selects the buffered path in Record
    // and Finish.
    TDataForm *m_form;
    std::vector<dues::RepairAuditEntry> m_rows;
};

// The parent given to the constructor owns the control, so callers keep the plain pointer and
// never delete it. The object name is what findChild looks up.
template <class T> T *medicControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

/// The grid captions of a list's columns, set each time it opens.
void captions(TClientDataSet *dataset, std::vector<std::pair<const char *, const char *>> labels)
{
    // The labels are moved into the handler because it runs long after this call returns. Fields
    // the dataset does not have are skipped, so one caption table can serve lists with different
    // columns. This takes the dataset's single AfterOpen slot.
    dataset->AfterOpen = [labels = std::move(labels)](TDataSet *DataSet) {
        for (const auto &[field, caption] : labels)
            if (TField *f = DataSet->FindField(QLatin1String(field)))
                f->SetDisplayLabel(QLatin1String(caption));
    };
}

// Shared by the paid and the made charge lists. The order of the pairs has no effect, since each
// field is found by name.
const std::vector<std::pair<const char *, const char *>> chargeCaptions{
    {"CHARGE_CODE", "Code"},
    {"CHARGE_DATE", "CDate"},
    {"APPLIED", "Applied"},
    {"PAYMENT_TABLE_ID", "Pay Table ID"},
    {"CHARGE_QUANTITY", "Quan"},
    {"PAID_THRU_DATE", "Paid Thru "},
    {"CHARGE_UNIT_COST", "Unit Cost"},
    {"CHARGE_AMOUNT", "Amount"},
    {"CONTROL_FLAG", "Control Flags"},
    {"CHARGE_PERIOD", "Period"},
    {"CHARGE_SUBCODE", "Sub Code"},
    {"MASTER_CHARGE_AMOUNT", "Master Amount"},
    {"MASTER_CHARGE_TABLE_ID", "Master Charge ID"},
    {"TRANSACTION_TABLE_ID", "Trans Table ID"},
    {"CHARGE_NUMBER", "Num"}};

bool editing(TDataSet *dataset)
{
    return dataset->IsEditing();
}

} // namespace

/// A cached dataset's source query and provider.
struct TCustTransMedicForm::Source
{
    // The provider points at this query, and the dataset at the provider, so a Source must keep
    // its address. That is why each one is held on the heap through a unique_ptr.
    TSQLQuery query;
    TDataSetProvider provider;
    // Owned by the form, not by this struct. It serves as the key by which openWith and
    // RepairDatasets find the source.
    TClientDataSet *dataset = nullptr;
    // The table name that is passed on with the dataset when the repairs are saved or cancelled.
    QString table;
    bool readOnly = false;
};

// The order matters: the datasets must exist before buildPages binds grids to them, and the
// buttons must exist before setChanged enables or disables them. No database is needed yet,
// because the queries get their connection in FormCreate.
TCustTransMedicForm::TCustTransMedicForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("TransMedicForm"));
    SetCaption(trmsg::SCaption);
    resize(980, 640);

    // This list and the next both write to CHARGE. They differ in their query: one reads charges
    // paid by the transaction, the other charges made by it.
    ChargePaidBDS = repairDataSet("ChargePaidBDS", trsql::SChargePaid, QStringLiteral("CHARGE"));
    ChargeMadeBDS = repairDataSet("ChargeMadeBDS", trsql::SChargeMade, QStringLiteral("CHARGE"));
    ChargeMadeBDS->SetIndexFieldNames(QStringLiteral("Charge_Code;Paid_Thru_Date"));
    ChargeItemBDS =
        repairDataSet("ChargeItemBDS", trsql::SChargeItem, QStringLiteral("CHARGE_ITEM"));
    PaymentBDS = repairDataSet("PaymentBDS", trsql::SPayment, QStringLiteral("PAYMENT"));
    TransBDS = repairDataSet("TransBDS", trsql::STrans, QStringLiteral("MEMBER_TRANSACTION"));
    MemberBDS = repairDataSet("MemberBDS", trsql::SMember, QStringLiteral("MEMBER"));
    PaidThruBDS =
        repairDataSet("PaidThruBDS", trsql::SPaidThru, QStringLiteral("MEMBER_PAYMENT_DATE"));
    AuditBDS = repairDataSet("AuditBDS", trsql::SAudit, QStringLiteral("AUTO_AUDIT"));
    AutoAuditDetailBDS = repairDataSet("AutoAuditDetailBDS", trsql::SAutoAuditDetail,
                                       QStringLiteral("AUTO_AUDIT_DETAIL_2"), true);
    AutoAuditDetailBDS->SetIndexFieldNames(
        QStringLiteral("TABLE_NAME;KEY_FIELD_NAMES;KEY_FIELD_VALUES;FIELD_NAME"));
    ActivityDetailBDS = repairDataSet("ActivityDetailBDS", trsql::SActivityDetail,
                                      QStringLiteral("ACTIVITY_DETAIL_VALUE"));

    captions(ChargePaidBDS, chargeCaptions);
    captions(ChargeMadeBDS, chargeCaptions);
    captions(ChargeItemBDS, {{"ITEM_NUMBER", "Item Number"},
                             {"ITEM_QUANTITY", "Item Quantity"},
                             {"ITEM_UNIT_COST", "Unit Cost"},
                             {"ITEM_AMOUNT", "Item Amount"},
                             {"CHARGE_CODE", "Charge Code"}});
    captions(AuditBDS, {{"TABLE_NAME", "Table Name"},
                        {"FIELD_NAME", "Field Name"},
                        {"OLD_VALUE", "Old Value"},
                        {"NEW_VALUE", "New Value"}});
    captions(AutoAuditDetailBDS, {{"KEY_FIELD_VALUES", "Charge Code"},
                                  {"FIELD_NAME", "Field Name"},
                                  {"PARAMETER_STRING_OLD", "Old Value"},
                                  {"PARAMETER_STRING_NEW", "New Value"}});
    captions(ActivityDetailBDS,
             {{"PARAMETER_CODE", "Parameter Code"}, {"PARAMETER_STRING", "Parameter String"}});
    captions(PaymentBDS, {{"RECEIPT_NUMBER", "Receipt"},
                          {"PAYMENT_TYPE_CODE", "Pay Type"},
                          {"PAYMENT_SOURCE_CODE", "Pay Source"},
                          {"CHECK_NUMBER", "Check #"},
                          {"PAYMENT_AMOUNT", "Amount"},
                          {"CREDIT_AMOUNT", "Credit"},
                          {"APPLIED", "Applied"},
                          {"RESTRICTED", "Restricted"},
                          {"PAYMENT_NOTE", "Note"}});

    // New rows belong to the transaction and member shown.
    const auto newCharge = [this](TDataSet *DataSet) {
        // The key is drawn as soon as the row is inserted, so items can refer to the charge before
        // anything is saved.
        DataSet->FieldByName(QStringLiteral("CHARGE_TABLE_ID"))->SetAsInteger(GetChargeTableID());
        DataSet->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(memberTableID());
        DataSet->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))
            ->SetAsInteger(TransactionTableID);
    };
    ChargePaidBDS->OnNewRecord = newCharge;
    ChargeMadeBDS->OnNewRecord = newCharge;
    ChargeItemBDS->OnNewRecord = [this](TDataSet *DataSet) {
        // A new item takes the key of the charge selected in the list on view. With no charge
        // there, the key field is left unset.
        TClientDataSet *charges = CurrentChargeDataSet();
        if (charges->Active() && !charges->IsEmpty())
            DataSet->FieldByName(QStringLiteral("CHARGE_TABLE_ID"))
                ->SetAsInteger(
                    charges->FieldByName(QStringLiteral("CHARGE_TABLE_ID"))->AsInteger());
    };
    PaidThruBDS->OnNewRecord = [this](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(memberTableID());
    };
    // Both tables hang on the transaction alone, so one handler serves them. The ID is read when
    // the row is inserted, not when the handler is set.
    for (TClientDataSet *ds : {AuditBDS, ActivityDetailBDS})
        ds->OnNewRecord = [this](TDataSet *DataSet) {
            DataSet->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))
                ->SetAsInteger(TransactionTableID);
        };
    // Raising EAbort before the delete stops it without an error message, so any answer but Yes
    // keeps the member.
    MemberBDS->BeforeDelete = [](TDataSet *) {
        if (MessageDlg(trmsg::SDeleteMember, mtConfirmation, mbYesNo) != mrYes)
            throw EAbort();
    };
    // The items follow the selected paid charge.
    ChargePaidBDS->AfterScroll = [this](TDataSet *DataSet) {
        // An empty list gives 0, so the filter becomes "CHARGE_TABLE_ID = 0" instead of keeping
        // the items of the charge selected before. With charge 512 selected it reads
        // "CHARGE_TABLE_ID = 512".
        ChargeTableID = DataSet->IsEmpty()
                            ? 0
                            : DataSet->FieldByName(QStringLiteral("CHARGE_TABLE_ID"))->AsInteger();
        ChargeItemBDS->SetFilter(QStringLiteral("CHARGE_TABLE_ID = %1").arg(ChargeTableID));
        ChargeItemBDS->SetFiltered(true);
    };

    // setChanged touches the buttons, the ID edit and the radio group, all of which buildPages
    // creates.
    buildPages();
    setChanged(false);
}

// Defined here, where Source is a complete type, because destroying the unique_ptr elements of
// m_sources needs its full definition.
TCustTransMedicForm::~TCustTransMedicForm() = default;

// Builds the chain from query through provider to cached dataset and records it in m_sources.
// FormCreate connects what is recorded there and openWith looks up its parameters there, so a
// dataset made any other way would be missed by both.
TClientDataSet *TCustTransMedicForm::repairDataSet(const char *name, const QString &sql,
                                                   const QString &table, bool readOnly)
{
    auto source = std::make_unique<Source>();
    source->query.SQL().SetText(sql);
    source->provider.SetDataSet(&source->query);
    // Rows are found by their key and the columns changed, so another workstation's change
    // of the same column is refused; AUTO_AUDIT has no key and is matched on every column.
    source->provider.SetUpdateMode(table == QStringLiteral("AUTO_AUDIT") ? upWhereAll
                                                                         : upWhereChanged);
    // Read-only is set on the provider as well as on the dataset, so neither side takes edits for
    // such a list.
    if (readOnly)
        source->provider.SetOptions(poReadOnly);
    auto *dataset = new TClientDataSet(this);
    dataset->setObjectName(QLatin1String(name));
    dataset->SetProvider(&source->provider);
    dataset->SetReadOnly(readOnly);
    source->dataset = dataset;
    source->table = table;
    source->readOnly = readOnly;
    if (!readOnly) {
        // Each post or delete turns on Save All and Revert. Assigning another AfterPost or
        // AfterDelete to one of these datasets would replace this handler and leave the buttons
        // off after an edit.
        dataset->AfterPost = [this](TDataSet *) { setChanged(true); };
        dataset->AfterDelete = [this](TDataSet *) { setChanged(true); };
    }
    // Moving the unique_ptr leaves the Source where it is, so the pointers set above stay valid,
    // also when the vector grows.
    m_sources.push_back(std::move(source));
    return dataset;
}

// Creates the controls from top to bottom, then the pages with their grids. Qt parents own
// everything created here, and the members only point at it.
void TCustTransMedicForm::buildPages()
{
    TopPanel = medicControl<TPanel>(this, "TopPanel");
    TopPanel->SetAlign(alTop);
    TopPanel->SetHeight(64);
    TopPanel->SetBevelOuter(bvNone);
    auto *label = medicControl<TLabel>(TopPanel, "TransactionTableIDLabel");
    label->SetCaption(QStringLiteral("Transaction Table ID"));
    label->SetBounds(8, 4, 140, 16);
    TransactionTableIDEdit = medicControl<TEdit>(TopPanel, "TransactionTableIDEdit");
    TransactionTableIDEdit->SetBounds(8, 24, 110, 24);
    GetBtn = medicControl<TButton>(TopPanel, "GetBtn");
    GetBtn->SetCaption(QStringLiteral("Get"));
    GetBtn->SetBounds(124, 22, 50, 27);
    ViewChargesGroup = medicControl<TRadioGroup>(TopPanel, "ViewChargesGroup");
    ViewChargesGroup->SetCaption(QStringLiteral("View Charges"));
    ViewChargesGroup->SetItems(
        {QStringLiteral("Paid by Transaction"), QStringLiteral("Made by Transaction")});
    // Paid charges are the first choice, matching the dataset ChargeGrid is bound to below. The
    // click handler is attached later, so this cannot run it before ChargeGrid exists.
    ViewChargesGroup->SetItemIndex(0);
    ViewChargesGroup->SetBounds(184, 2, 170, 60);
    Navigator = medicControl<TzbvDBNavigator>(TopPanel, "Navigator");
    Navigator->SetBounds(364, 22, 250, 27);
    SaveAllBtn = medicControl<TButton>(TopPanel, "SaveAllBtn");
    SaveAllBtn->SetCaption(QStringLiteral("Save All"));
    // Enter triggers the default button and Escape the cancel button, so the keyboard saves or
    // reverts from most edits.
    SaveAllBtn->SetDefault(true);
    SaveAllBtn->SetBounds(630, 22, 90, 27);
    RevertBtn = medicControl<TButton>(TopPanel, "RevertBtn");
    RevertBtn->SetCaption(QStringLiteral("Revert"));
    RevertBtn->SetCancel(true);
    RevertBtn->SetBounds(726, 22, 90, 27);
    CloseBtn = medicControl<TButton>(TopPanel, "CloseBtn");
    CloseBtn->SetCaption(QStringLiteral("&Close"));
    CloseBtn->SetBounds(822, 22, 90, 27);
    GetBtn->OnClick = [this](TObject *s) { GetBtnClick(s); };
    ViewChargesGroup->OnClick = [this](TObject *s) { ViewChargesGroupClick(s); };
    SaveAllBtn->OnClick = [this](TObject *s) { SaveAllBtnClick(s); };
    RevertBtn->OnClick = [this](TObject *s) { RevertBtnClick(s); };
    CloseBtn->OnClick = [this](TObject *) { Close(); };

    PageControl = medicControl<TPageControl>(this, "PageControl");
    PageControl->SetAlign(alClient);
    // Gives the sheet its layout, which the grid helper uses, so a page must be made before its
    // grids.
    const auto page = [this](const char *name, const QString &caption) {
        auto *sheet = new TTabSheet(PageControl);
        sheet->setObjectName(QLatin1String(name));
        sheet->SetCaption(caption);
        new QVBoxLayout(sheet);
        return sheet;
    };
    // Each grid gets its own data source, owned by the form. The widgets stack in the order of the
    // calls, and an empty caption adds no label.
    const auto grid = [this](TTabSheet *sheet, const char *name, TClientDataSet *dataset,
                             const QString &caption) {
        if (!caption.isEmpty())
            sheet->layout()->addWidget(new QLabel(caption, sheet));
        auto *source = new TDataSource(this);
        source->SetDataSet(dataset);
        auto *g = medicControl<TDBGrid>(sheet, name);
        g->SetDataSource(source);
        sheet->layout()->addWidget(g);
        return g;
    };
    ChargesSheet = page("ChargesSheet", QStringLiteral("Charges"));
    ChargeGrid =
        grid(ChargesSheet, "ChargeGrid", ChargePaidBDS, QStringLiteral("Charge and Charge Item"));
    ChargeItemGrid = grid(ChargesSheet, "ChargeItemGrid", ChargeItemBDS, QString());
    PaymentsSheet = page("PaymentsSheet", QStringLiteral("Payments"));
    PaymentGrid = grid(PaymentsSheet, "PaymentGrid", PaymentBDS, QStringLiteral("Payment"));
    PaidThruGrid = grid(PaymentsSheet, "PaidThruGrid", PaidThruBDS, QStringLiteral("Paid Thru"));
    MemberSheet = page("MemberSheet", QStringLiteral("Member / Audits"));
    MemberGrid = grid(MemberSheet, "MemberGrid", MemberBDS, QStringLiteral("Member"));
    AuditGrid = grid(MemberSheet, "AuditGrid", AuditBDS, QStringLiteral("Audit"));
    AuditDetailGrid = grid(MemberSheet, "AuditDetailGrid", AutoAuditDetailBDS,
                           QStringLiteral("Member Payment Date Audit"));
    TransactionSheet = page("TransactionSheet", QStringLiteral("Transaction / Details"));
    TransGrid = grid(TransactionSheet, "TransGrid", TransBDS, QStringLiteral("Transaction"));
    ActivityDetailGrid = grid(TransactionSheet, "ActivityDetailGrid", ActivityDetailBDS,
                              QStringLiteral("Activity Detail Values"));
    DataSurgerySheet = page("DataSurgerySheet", QStringLiteral("Data Surgery"));
    PageControl->SetActivePage(ChargesSheet);

    // The flag menu belongs to the "Control Flags" column only.
    ChargeGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The selected column decides, not the one under the pointer, and there may be no selected
    // field at all. The position is mapped through the viewport because a scroll area reports it
    // in viewport coordinates.
    connect(ChargeGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        TField *field = ChargeGrid->SelectedField();
        if (field &&
            field->FieldName().compare(QStringLiteral("CONTROL_FLAG"), Qt::CaseInsensitive) == 0)
            ChargeFlagMenu()->popup(ChargeGrid->viewport()->mapToGlobal(at));
    });
    // The signal covers the whole application. Passing this form as context ends the connection
    // when the form is destroyed.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { followNavigator(now); });
}

// Points the navigator at the grid that has just taken the focus. Focus on another control changes
// nothing, so clicking the navigator or a button does not take it off the last grid.
void TCustTransMedicForm::followNavigator(QWidget *now)
{
    for (TDBGrid *g : {ChargeGrid, ChargeItemGrid, PaymentGrid, PaidThruGrid, MemberGrid, AuditGrid,
                       TransGrid, ActivityDetailGrid, AuditDetailGrid}) {
        // The audit detail grid is passed over while its list could not be opened, so the
        // navigator stays on a usable one.
        if (g != now || (g == AuditDetailGrid && !FAuditDetailEnabled))
            continue;
        Navigator->SetDataSource(g->DataSource());
    }
}

// The permission is tested before anything else, so a refused user gets an exception before any
// query has a connection.
void TCustTransMedicForm::FormCreate()
{
    if (!dues::TransRepairAllowed())
        throw Exception(trmsg::SAdministratorsOnly);
    TScaledForm::FormCreate();
    // Walks all of m_sources, so datasets added by a derived constructor are connected as well.
    // All share one connection, the same one the save uses.
    for (const auto &source : m_sources)
        source->query.SetSQLConnection(Connection());
}

void TCustTransMedicForm::FormShow()
{
    TScaledForm::FormShow();
    // Zero means no transaction was asked for, and the form opens empty. Otherwise the text must
    // be set before the click, because GetBtnClick reads the ID back from the edit.
    if (TransactionTableID != 0) {
        TransactionTableIDEdit->SetText(QString::number(TransactionTableID));
        GetBtn->Click();
    }
    embedDataSurgery();
}

// Places the console form inside its page, once; later shows return at the first test.
void TCustTransMedicForm::embedDataSurgery()
{
    if (DataSurgeryForm)
        return;
    // The console is looked up by class name, so this unit needs no header of it and still works
    // when it is not registered.
    const TFormClass console = FindFormClass(QStringLiteral("TDataSurgeryForm"));
    if (!console) {
        DataSurgerySheet->layout()->addWidget(new QLabel(SConsoleMissing, DataSurgerySheet));
        return;
    }
    DataSurgeryForm = CreateFormOf(console, DataSurgerySheet);
    // Called by name through Qt's meta-object system, so the argument types must match the
    // console's InitDatabase exactly. It comes before Show so that the console knows its database
    // when it appears.
    QMetaObject::invokeMethod(DataSurgeryForm, "InitDatabase",
                              Q_ARG(QString, MainConnectionDatabaseName),
                              Q_ARG(QObject *, AppDB.data()));
    DataSurgeryForm->SetBorderStyle(bsNone);
    DataSurgeryForm->SetBorderIcons({});
    // Makes the form a plain child widget instead of a window. Changing window flags hides a
    // widget in Qt, so Show has to come afterwards.
    DataSurgeryForm->setWindowFlags(Qt::Widget);
    DataSurgerySheet->layout()->addWidget(DataSurgeryForm);
    DataSurgeryForm->Show();
}

// Finds the main database by name and throws if there is none. For a database that IsZBVDatabase
// accepts, its update database is preferred, with the main one as fallback when that is null, so
// the result is never null.
TDatabase *TCustTransMedicForm::Connection() const
{
    TDatabase *db = Session.FindDatabase(MainConnectionDatabaseName);
    if (!db)
        throw Exception(sqldataset_messages::SNoDataBaseFor + MainConnectionDatabaseName);
    TDatabase *update =
        ConnectionServices().IsZBVDatabase(db) ? ConnectionServices().GetUpdateDataBase(db) : db;
    return update ? update : db;
}

// Prefers the member row and falls back to the transaction row, which is what makes the ID
// available while MemberBDS is still closed. Returns 0 when neither list has a row.
int TCustTransMedicForm::memberTableID() const
{
    if (MemberBDS->Active() && !MemberBDS->IsEmpty())
        return MemberBDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
    if (TransBDS->Active() && !TransBDS->IsEmpty())
        return TransBDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
    return 0;
}

// Gives every parameter of the query the same key, so a query may name the key several times but
// cannot take two different ones. The values must be set before Open, which runs the query.
void TCustTransMedicForm::openWith(TClientDataSet *dataset, int key)
{
    for (const auto &source : m_sources) {
        if (source->dataset != dataset)
            continue;
        for (int i = 0; i < source->query.Params().Count(); ++i)
            source->query.Params()[i].SetAsInteger(key);
    }
    dataset->Open();
}

// Opens or closes the lists as one set. When opening, the order of the vector counts, since
// memberTableID needs TransBDS open before the two lists keyed by member.
void TCustTransMedicForm::OpenOrCloseAllDatasets(bool Open)
{
    const std::vector<TClientDataSet *> order{ChargeMadeBDS, ChargePaidBDS, ChargeItemBDS,
                                              AuditBDS,      PaymentBDS,    TransBDS,
                                              MemberBDS,     PaidThruBDS,   ActivityDetailBDS};
    if (!Open) {
        for (TClientDataSet *ds : order)
            ds->Close();
        AutoAuditDetailBDS->Close();
        return;
    }
    for (TClientDataSet *ds : order) {
        // The member lists take the transaction's member, so the transaction opens first.
        const bool byMember = ds == MemberBDS || ds == PaidThruBDS;
        openWith(ds, byMember ? memberTableID() : TransactionTableID);
    }
    // Kept out of the list above because this query is allowed to fail. The flag records the
    // result for followNavigator.
    try {
        openWith(AutoAuditDetailBDS, TransactionTableID);
        FAuditDetailEnabled = true;
    } catch (const Exception &) {
        // A database without the keyed audit rows only loses that list.
        FAuditDetailEnabled = false;
    }
}

// Closing first discards the old rows, which loses no edits because the button is disabled while
// changes are pending. StrToInt raises on text that is not a number, and TransactionTableID then
// keeps its old value.
void TCustTransMedicForm::GetBtnClick(TObject *)
{
    OpenOrCloseAllDatasets(false);
    TransactionTableID = StrToInt(TransactionTableIDEdit->Text().trimmed());
    OpenOrCloseAllDatasets(true);
}

// Only the grid is rebound. Both charge lists stay open, so switching runs no query, and new
// items, the flag menu and the toggles then follow the list on view.
void TCustTransMedicForm::ViewChargesGroupClick(TObject *)
{
    ChargeGrid->SetDataSource(nullptr);
    auto *source = new TDataSource(this);
    source->SetDataSet(CurrentChargeDataSet());
    ChargeGrid->SetDataSource(source);
}

TClientDataSet *TCustTransMedicForm::CurrentChargeDataSet() const
{
    // Any index other than 1, including -1 for no choice, means the paid charges.
    return ViewChargesGroup->ItemIndex() == 1 ? ChargeMadeBDS : ChargePaidBDS;
}

// Built afresh on each call, because the check marks must show the flags of the row selected now.
// The form owns the menu, and a returned pointer is valid only until the next call, which deletes
// it.
QMenu *TCustTransMedicForm::ChargeFlagMenu()
{
    auto *menu = findChild<QMenu *>(QStringLiteral("ChargeFlagMenu"));
    delete menu;
    menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ChargeFlagMenu"));
    TClientDataSet *charges = CurrentChargeDataSet();
    // With no charge the flags count as 0.
    const int flags = charges->Active() && !charges->IsEmpty()
                          ? charges->FieldByName(QStringLiteral("CONTROL_FLAG"))->AsInteger()
                          : 0;
    for (const dues::ChargeFlagItem &item : dues::ChargeFlagItems()) {
        QAction *action = menu->addAction(item.Caption);
        action->setCheckable(true);
        action->setChecked(IsFlagSet(flags, item.Value));
        // Copied so that the handler does not hold a reference to the loop's item, which may be
        // gone when the action is triggered.
        const int value = item.Value;
        connect(action, &QAction::triggered, this, [this, value] { ToggleChargeFlag(value); });
    }
    return menu;
}

// Works on the selected charge of the list on view and does nothing without one. The field is
// changed but not posted here, so AfterPost does not run and the changed state has to be set by
// hand.
void TCustTransMedicForm::ToggleChargeFlag(int Value)
{
    TClientDataSet *charges = CurrentChargeDataSet();
    if (!charges->Active() || charges->IsEmpty())
        return;
    // A row already being inserted or edited keeps its other unposted values, since Edit is called
    // only when the dataset is not in an edit state.
    if (!editing(charges))
        charges->Edit();
    TField *flag = charges->FieldByName(QStringLiteral("CONTROL_FLAG"));
    if (IsFlagSet(flag->AsInteger(), Value))
        RemoveFlag(flag, Value);
    else
        SetFlag(flag, Value);
    // The pending edit is a change: Save All posts it, Revert cancels it.
    setChanged(true);
}

// Pairs each editable dataset with the table name recorded when it was made. AutoAuditDetailBDS is
// left out because it is read-only. A new editable dataset must be added here, or Save All and
// Revert will pass it by.
std::vector<dues::TransRepairDataset> TCustTransMedicForm::RepairDatasets()
{
    std::vector<dues::TransRepairDataset> list;
    for (TClientDataSet *ds : {ChargeMadeBDS, ChargePaidBDS, ChargeItemBDS, AuditBDS, PaymentBDS,
                               MemberBDS, PaidThruBDS, TransBDS, ActivityDetailBDS})
        for (const auto &source : m_sources)
            if (source->dataset == ds)
                list.push_back({ds, source->table});
    return list;
}

// Cancelling needs no connection. Saving passes every dataset in one call, together with the
// member's ID and the audit that records the changes.
void TCustTransMedicForm::SaveOrCancelAllDatasets(bool Cancel)
{
    if (Cancel) {
        dues::CancelAllRepairs(RepairDatasets());
        return;
    }
    TDatabase *connection = Connection();
    RepairAudit audit(*connection, TransactionTableID);
    dues::SaveAllRepairs(*connection, RepairDatasets(), memberTableID(), audit);
}

// Asks the datasets themselves instead of reading FChanged, which only drives the controls.
bool TCustTransMedicForm::ChangesMadeSomewhere()
{
    return dues::RepairChangesPending(RepairDatasets());
}

// Draws the key over the same connection that the repairs are saved on.
int TCustTransMedicForm::GetChargeTableID()
{
    return GenerateRandomKey(Connection(), QStringLiteral("CHARGE"),
                             QStringLiteral("CHARGE_TABLE_ID"));
}

// The changed state is cleared only when the save returns normally. EAbort is caught first because
// it is itself an Exception: it is passed on without a message, while other failures are reported.
void TCustTransMedicForm::SaveAllBtnClick(TObject *)
{
    try {
        SaveOrCancelAllDatasets(false);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        // Everything is still cached: the window stays in its changed state.
        MessageDlg(trmsg::SNothingSaved + e.Message(), mtError, TMsgDlgButtons(mbOK));
        return;
    }
    setChanged(false);
}

// The lists stay open after the cancel, so the same transaction remains on view and another can be
// loaded.
void TCustTransMedicForm::RevertBtnClick(TObject *)
{
    SaveOrCancelAllDatasets(true);
    setChanged(false);
}

// Keeps two groups of controls in opposition: Save All and Revert work only with changes pending,
// while the ID edit, Get and the charge choice work only without. Since Get closes every list,
// enabling it with changes pending would lose them.
void TCustTransMedicForm::setChanged(bool changed)
{
    FChanged = changed;
    SaveAllBtn->SetEnabled(changed);
    RevertBtn->SetEnabled(changed);
    TransactionTableIDEdit->SetEnabled(!changed);
    GetBtn->SetEnabled(!changed);
    ViewChargesGroup->SetEnabled(!changed);
}

// ---------------------------------------------------------------- the edition layer

TKrqTransMedicForm::TKrqTransMedicForm(QWidget *AOwner) : TCustTransMedicForm(AOwner)
{
    // The base constructor has already run, so its pages, grids and datasets exist here and can be
    // adjusted. This name replaces the one the base set.
    setObjectName(QStringLiteral("KrqTransMedicForm"));
    ChargesSheet->SetCaption(QStringLiteral("&Charges"));
    // Going through repairDataSet gives this dataset the same provider settings and change
    // tracking as the base's, and records it for FormCreate and openWith.
    WorkingFeeBDS =
        repairDataSet("WorkingFeeBDS", trsql::SWorkingFee, QStringLiteral("WORKING_FEE"));
    WorkingFeeBDS->SetIndexFieldNames(QStringLiteral("PAYMENT_TABLE_ID"));
    MemberChargeStatusBDS = repairDataSet("MemberChargeStatusBDS", trsql::SMemberChargeStatus,
                                          QStringLiteral("MEMBER_CHARGE_STATUS"));
    // New status rows take the member on view, as new payment date rows do in the base.
    MemberChargeStatusBDS->OnNewRecord = [this](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(memberTableID());
    };
    auto *source = new TDataSource(this);
    source->SetDataSet(WorkingFeeBDS);
    WorkingFeeGrid = medicControl<TDBGrid>(ChargesSheet, "WorkingFeeGrid");
    WorkingFeeGrid->SetDataSource(source);
    ChargesSheet->layout()->addWidget(WorkingFeeGrid);
    // The member's charge status rows take the place of the payment dates.
    auto *status = new TDataSource(this);
    status->SetDataSet(MemberChargeStatusBDS);
    // Only the grid's source changes. PaidThruBDS is still opened by the base and stays in its
    // repair list.
    PaidThruGrid->SetDataSource(status);
}

// The base runs first because the status list is keyed by member, and memberTableID finds an ID
// only once the base's lists are open.
void TKrqTransMedicForm::OpenOrCloseAllDatasets(bool Open)
{
    TCustTransMedicForm::OpenOrCloseAllDatasets(Open);
    if (!Open) {
        WorkingFeeBDS->Close();
        MemberChargeStatusBDS->Close();
        return;
    }
    openWith(WorkingFeeBDS, TransactionTableID);
    openWith(MemberChargeStatusBDS, memberTableID());
}

// Adds to the base's list, keeping its order. Saving, cancelling and the check for pending changes
// all take their datasets from here, so both tables must be listed to be included.
std::vector<dues::TransRepairDataset> TKrqTransMedicForm::RepairDatasets()
{
    std::vector<dues::TransRepairDataset> list = TCustTransMedicForm::RepairDatasets();
    list.push_back({MemberChargeStatusBDS, QStringLiteral("MEMBER_CHARGE_STATUS")});
    list.push_back({WorkingFeeBDS, QStringLiteral("WORKING_FEE")});
    return list;
}

void TKrqTransMedicForm::SaveOrCancelAllDatasets(bool Cancel)
{
    // The edition's datasets go in the same transaction as the base's.
    TCustTransMedicForm::SaveOrCancelAllDatasets(Cancel);
}

bool TKrqTransMedicForm::ChangesMadeSomewhere()
{
    return TCustTransMedicForm::ChangesMadeSomewhere();
}

// Run once at start-up, before the member form's button is used. Registering the type makes the
// form available by class name.
void InstallTransMedicForm()
{
    RegisterFormType<TKrqTransMedicForm>();
    // The member form's "TransMedic" button (shown to SYSDBA only) opens the repair of its
    // current transaction row.
    auto services = members::GetMemberMoneyServices();
    // Only this entry of the fetched services is replaced before they are set again, so the others
    // keep their values.
    services.ShowTransMedic = [](int TransactionTableID) {
        // ShowModal returns when the dialog closes, and the unique_ptr then destroys the form with
        // its datasets. The ID must be set before ShowModal, because FormShow reads it to load the
        // transaction.
        std::unique_ptr<TKrqTransMedicForm> form(TForm::Create<TKrqTransMedicForm>(nullptr));
        form->TransactionTableID = TransactionTableID;
        form->ShowModal();
    };
    members::SetMemberMoneyServices(services);
}
