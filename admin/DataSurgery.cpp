/*
 * Builds an SQL console for a database: browse a table, run and keep typed statements, and look
 * through one member's detail rows. The pages share one lower grid whose data source follows the
 * active page, so the navigator, count and dump work on whatever that grid shows. InitDatabase
 * must supply the connection before statements can be submitted. Submitting opens a transaction
 * that stays open until commit, rollback or the question asked on closing. SetupForMember loads a
 * member by key and turns to that page, and a small dialog picks the format for dumping the grid's
 * rows.
 */
#include "admin/DataSurgery.h"

#include "admin/core/DataSurgerySql.h"
#include "controls/core/zbvLibUtils.h"
#include "data/core/NoBDE.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GenutilSql.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/DebugMode.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QSaveFile>
#include <QUrl>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace msg = admin_messages;

namespace {
/// The debug log's lines for the console's work.
const QString SLogStatement = QStringLiteral("Data Surgery statement: ");
const QString SLogCommit = QStringLiteral("Data Surgery: changes committed");
const QString SLogRollback = QStringLiteral("Data Surgery: changes rolled back");
} // namespace

namespace {

// Creates a control under its parent and names it. The requires test is settled at compile time
// for each T, so QWidget and QTableWidget, which have no SetCaption, can be made here too; a
// caption passed for such a type would be dropped without an error.
template <class T> T *control(QWidget *parent, const char *name, const QString &caption = {})
{
    auto *c = new T(parent);
    c->setObjectName(QLatin1String(name));
    if constexpr (requires { c->SetCaption(caption); })
        if (!caption.isEmpty())
            c->SetCaption(caption);
    return c;
}

// Lays the widgets out from the left; the trailing stretch takes the spare width so they keep
// their natural size. The line belongs to the layout it is added to, so the caller does not delete
// it.
QHBoxLayout *row(QBoxLayout *into, std::initializer_list<QWidget *> widgets)
{
    auto *line = new QHBoxLayout;
    for (QWidget *w : widgets)
        line->addWidget(w);
    line->addStretch();
    into->addLayout(line);
    return line;
}

} // namespace

// The order matters: the data sources need their queries, and buildControls uses both when it
// binds MemberGrid and calls activePageChanged. The saved statements are not read here but in
// FormCreate, from the path set at this point.
TCustDataSurgeryForm::TCustDataSurgeryForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("DataSurgeryForm"));
    SetCaption(QStringLiteral("Data Surgery"));
    m_savedPath = admin::SavedStatementsPath();
    DataTableQuery = query("DataTableQuery");
    DataQuery = query("DataQuery");
    MemberQuery = query("MemberQuery");
    MemberDetailQuery = query("MemberDetailQuery");
    RecCountQuery = query("RecCountQuery");
    MemberQuery->SQL().SetText(
        QStringLiteral("Select * from Member\nwhere MEMBER_TABLE_ID = :MTID"));
    MemberQuery->SetRequestLive(true);
    m_tableSource = source(DataTableQuery);
    m_sqlSource = source(DataQuery);
    m_detailSource = source(MemberDetailQuery);
    buildControls();
}

// A window that went through CloseQuery has m_closed set and is not asked a second time.
TCustDataSurgeryForm::~TCustDataSurgeryForm()
{
    // Destroyed without closing (embedded in the repair window): nothing is committed or rolled
    // back without the user's answer, so an open transaction with executed changes is asked
    // about here too; Cancel there leaves the decision to the connection's owner.
    if (!m_closed) {
        // An exception leaving a destructor would end the program, so a failing commit or rollback
        // stops here.
        try {
            TestCommit();
        } catch (...) {
        }
    }
    // Kept apart from the block above so that a failure while ending the transaction does not also
    // lose the saved statements.
    try {
        storeStatements();
    } catch (...) {
    }
}

// The form is the owner of the query, so no explicit delete is needed. InitDatabase gives the
// query its database name later.
TQuery *TCustDataSurgeryForm::query(const char *name)
{
    auto *q = new TQuery(this);
    q->setObjectName(QLatin1String(name));
    q->SetPacketRecords(100);
    // Table names reach these statements as quoted identifiers, which the quote fix would turn
    // into literals.
    q->SetCheckQuoteProblem(false);
    return q;
}

TDataSource *TCustDataSurgeryForm::source(TQuery *dataset)
{
    auto *s = new TDataSource(this);
    s->SetDataSet(dataset);
    return s;
}

// Creates the controls first and attaches the handlers afterwards, so that setting initial values
// such as the checked boxes does not run handlers against half-built pages.
void TCustDataSurgeryForm::buildControls()
{
    auto *top = new QVBoxLayout(this);
    PageControl = control<TPageControl>(this, "PageControl");
    top->addWidget(PageControl, 1);
    const auto page = [this](const char *name, const QString &caption) {
        auto *sheet = new TTabSheet(PageControl);
        sheet->setObjectName(QLatin1String(name));
        sheet->SetCaption(caption);
        return sheet;
    };
    DatabaseSheet = page("DatabaseSheet", QStringLiteral("Database"));
    TablesSheet = page("TablesSheet", QStringLiteral("Tables"));
    SQLSheet = page("SQLSheet", QStringLiteral("SQL"));
    MemberSheet = page("MemberSheet", QStringLiteral("Member"));

    auto *dbLayout = new QVBoxLayout(DatabaseSheet);
    DatabaseCombo = control<TComboBox>(DatabaseSheet, "DatabaseCombo");
    row(dbLayout, {new QLabel(QStringLiteral("Database:"), DatabaseSheet), DatabaseCombo});
    dbLayout->addStretch();

    auto *tLayout = new QVBoxLayout(TablesSheet);
    TableCombo = control<TComboBox>(TablesSheet, "TableCombo");
    TableCombo->setMinimumWidth(260);
    OrderByEdit = control<TEdit>(TablesSheet, "OrderByEdit");
    BeginEdit = control<TEdit>(TablesSheet, "BeginEdit");
    EndEdit = control<TEdit>(TablesSheet, "EndEdit");
    RefreshBtn = control<TButton>(TablesSheet, "RefreshBtn", QStringLiteral("Refresh"));
    ClearRangeBtn = control<TButton>(TablesSheet, "ClearRangeBtn", QStringLiteral("Clear"));
    row(tLayout, {new QLabel(QStringLiteral("Table:"), TablesSheet), TableCombo,
                  new QLabel(QStringLiteral("Order By"), TablesSheet), OrderByEdit, RefreshBtn});
    row(tLayout,
        {new QLabel(QStringLiteral("Filter applied to Primary Order By Field"), TablesSheet),
         new QLabel(QStringLiteral("Begin:"), TablesSheet), BeginEdit,
         new QLabel(QStringLiteral("End:"), TablesSheet), EndEdit, ClearRangeBtn});

    auto *sLayout = new QVBoxLayout(SQLSheet);
    SQLMemo = control<TMemo>(SQLSheet, "SQLMemo");
    SQLMemo->setMaximumHeight(140);
    // The key presses go to eventFilter, which turns Ctrl+Enter into Submit.
    SQLMemo->installEventFilter(this);
    sLayout->addWidget(SQLMemo);
    SubmitBtn = control<TButton>(SQLSheet, "SubmitBtn", QStringLiteral("Submit"));
    LiveCB = control<TCheckBox>(SQLSheet, "LiveCB", QStringLiteral("Return Live Data if Possible"));
    SaveBtn = control<TButton>(SQLSheet, "SaveBtn", QStringLiteral("Save"));
    PriorBtn = control<TButton>(SQLSheet, "PriorBtn", QStringLiteral("<"));
    NextBtn = control<TButton>(SQLSheet, "NextBtn", QStringLiteral(">"));
    SQLCountLabel = control<TLabel>(SQLSheet, "SQLCountLabel");
    ClearBtn = control<TButton>(SQLSheet, "ClearBtn", QStringLiteral("Clear"));
    ClearAllBtn = control<TButton>(SQLSheet, "ClearAllBtn", QStringLiteral("Clear All"));
    CommitBtn = control<TButton>(SQLSheet, "CommitBtn", QStringLiteral("Commit"));
    CommitBtn->setToolTip(QStringLiteral("Make changes permanent"));
    RollbackBtn = control<TButton>(SQLSheet, "RollbackBtn", QStringLiteral("Roll back"));
    RollbackBtn->setToolTip(QStringLiteral("Cancel changes"));
    row(sLayout, {SubmitBtn, LiveCB, CommitBtn, RollbackBtn});
    row(sLayout, {PriorBtn, SQLCountLabel, NextBtn, SaveBtn, ClearBtn, ClearAllBtn});
    for (TButton *b : {PriorBtn, NextBtn})
        b->setMaximumWidth(40);

    auto *mLayout = new QVBoxLayout(MemberSheet);
    SSNEdit = control<TEdit>(MemberSheet, "SSNEdit");
    UpdateBtn = control<TButton>(MemberSheet, "UpdateBtn", QStringLiteral("Update"));
    ShowCountsBtn = control<TButton>(MemberSheet, "ShowCountsBtn", QStringLiteral("Show Counts"));
    RefreshDetailBtn =
        control<TButton>(MemberSheet, "RefreshDetailBtn", QStringLiteral("Refresh Detail Data"));
    ReferralCB = control<TCheckBox>(MemberSheet, "ReferralCB", QStringLiteral("Referral"));
    DuesCB = control<TCheckBox>(MemberSheet, "DuesCB", QStringLiteral("Dues"));
    OtherCB = control<TCheckBox>(MemberSheet, "OtherCB", QStringLiteral("Other"));
    RecsCB = control<TCheckBox>(MemberSheet, "RecsCB", QStringLiteral("Recs"));
    for (TCheckBox *box : {ReferralCB, DuesCB, OtherCB})
        box->SetChecked(true);
    // Filtering by record count has no meaning until counts were read. GetRecordCounts shows the
    // box, and applyTableFilter ignores it while it is hidden.
    RecsCB->setVisible(false);
    row(mLayout, {new QLabel(QStringLiteral("SSN"), MemberSheet), SSNEdit, UpdateBtn, ShowCountsBtn,
                  ReferralCB, DuesCB, OtherCB, RecsCB, RefreshDetailBtn});
    MemberGrid = control<TDBGrid>(MemberSheet, "MemberGrid");
    MemberGrid->SetDataSource(source(MemberQuery));
    MemberGrid->setMaximumHeight(90);
    mLayout->addWidget(MemberGrid);
    auto *lower = new QHBoxLayout;
    TableGrid = control<QTableWidget>(MemberSheet, "TableGrid");
    TableGrid->setColumnCount(2);
    TableGrid->setHorizontalHeaderLabels({QStringLiteral("TABLE"), QStringLiteral("COUNT")});
    TableGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TableGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TableGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TableGrid->verticalHeader()->hide();
    TableGrid->setMaximumWidth(300);
    TableGrid->installEventFilter(this);
    // Collects typed letters into one search. typeAhead restarts the timer at each key, so letters
    // less than 1.3 seconds apart extend the search text, and after a longer pause the next letter
    // begins a new one.
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(1300);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { CurrentSearch.clear(); });
    lower->addWidget(TableGrid);
    DetailLabel = control<TLabel>(MemberSheet, "DetailLabel");
    lower->addWidget(DetailLabel, 1);
    mLayout->addLayout(lower);

    wwDBGrid1 = control<TDBGrid>(this, "wwDBGrid1");
    top->addWidget(wwDBGrid1, 2);
    auto *multiSelect = new QAction(QStringLiteral("Multi-Select"), wwDBGrid1);
    multiSelect->setObjectName(QStringLiteral("MultiSelect1"));
    multiSelect->setCheckable(true);
    connect(multiSelect, &QAction::toggled, this, [this](bool on) {
        wwDBGrid1->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                                       : QAbstractItemView::SingleSelection);
    });
    wwDBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    wwDBGrid1->addAction(multiSelect);
    buildNavigator();
    CountBtn = control<TButton>(this, "CountBtn", QStringLiteral("Count"));
    DumpBtn = control<TButton>(this, "DumpBtn", QStringLiteral("Dump"));
    SpreadsheetBtn = control<TButton>(this, "SpreadsheetBtn", QStringLiteral("Spreadsheet"));
    CloseBtn = control<TButton>(this, "CloseBtn", QStringLiteral("Close"));
    RecordLabel = control<TLabel>(this, "RecordLabel");
    row(top, {Navigator, CountBtn, DumpBtn, SpreadsheetBtn, CloseBtn, RecordLabel});

    // The page is chosen before currentChanged is connected, so the handler does not run for it;
    // the explicit activePageChanged call at the end of this method binds the grid instead.
    PageControl->SetActivePage(TablesSheet);
    // Pages changed by code (SetupForMember) switch the grid as well as those the user picks.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { activePageChanged(); });
    // Both queries must be closed before they move to another database. An edit in progress is
    // posted first, while its query still points at the old one; if that post throws, the rest of
    // the switch does not happen.
    DatabaseCombo->OnChange = [this](TObject *) {
        for (TQuery *q : {DataTableQuery, DataQuery}) {
            if (q->Active() && q->IsEditing())
                q->Post();
            q->Close();
            q->SetDatabaseName(DatabaseCombo->Text());
        }
        try {
            RefreshTableList(DatabaseCombo->Text());
        } catch (const Exception &) {
            // A name that is no known database leaves the table list empty.
        }
    };
    // The activated signal comes from a user's choice and not from SetItemIndex, so refilling the
    // list in RefreshTableList opens no table. Order and range belong to the previous table's
    // fields and are cleared for a new name; picking the same table again keeps them and just
    // recounts.
    connect(TableCombo, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (TableCombo->Text() != LastTableName) {
            OrderByEdit->SetText(QString());
            BeginEdit->SetText(QString());
            EndEdit->SetText(QString());
            RefreshDataTableQuery();
        }
        GetRecordCount();
    });
    RefreshBtn->OnClick = [this](TObject *) { RefreshDataTableQuery(); };
    ClearRangeBtn->OnClick = [this](TObject *) {
        BeginEdit->SetText(QString());
        EndEdit->SetText(QString());
        RefreshDataTableQuery();
    };
    SubmitBtn->OnClick = [this](TObject *) { SubmitClick(); };
    SaveBtn->OnClick = [this](TObject *) { SaveClick(); };
    // Stepping past either end needs no check here, since showStatement ignores a position outside
    // the list.
    PriorBtn->OnClick = [this](TObject *) { showStatement(m_row - 1); };
    NextBtn->OnClick = [this](TObject *) { showStatement(m_row + 1); };
    ClearBtn->OnClick = [this](TObject *) { SQLMemo->SetText(QString()); };
    ClearAllBtn->OnClick = [this](TObject *) {
        if (MessageDlg(msg::SEraseAll, mtConfirmation, mbOKCancel) != mrOk)
            return;
        // Storing the emptied list at once makes the erasure permanent. Position 0 of an empty
        // list is the entry for a new statement.
        m_saved.clear();
        storeStatements();
        showStatement(0);
    };
    CommitBtn->OnClick = [this](TObject *) { CommitClick(); };
    RollbackBtn->OnClick = [this](TObject *) { RollbackClick(); };
    UpdateBtn->OnClick = [this](TObject *) { UpdateMemberClick(); };
    ShowCountsBtn->OnClick = [this](TObject *) { GetRecordCounts(); };
    RefreshDetailBtn->OnClick = [this](TObject *) { RefreshDetail(); };
    // The boxes hide and show rows already in TableGrid; no query runs.
    for (TCheckBox *box : {ReferralCB, DuesCB, OtherCB, RecsCB})
        box->OnClick = [this](TObject *) { applyTableFilter(); };
    connect(TableGrid, &QTableWidget::cellDoubleClicked, this,
            [this] { RefreshDetailBtn->Click(); });
    CountBtn->OnClick = [this](TObject *) { GetRecordCount(); };
    DumpBtn->OnClick = [this](TObject *) { DumpClick(); };
    // The empty name makes writeDump choose a file in the temporary folder, so this button asks
    // nothing and hands the result straight to the desktop.
    SpreadsheetBtn->OnClick = [this](TObject *) {
        writeDump(dtSYLK, QString(), QLatin1Char(','), true);
    };
    CloseBtn->OnClick = [this](TObject *) { Close(); };
    // DumpClick runs its dialog through this member and afterwards reads the choices from the same
    // dialog object, so a replacement must set the controls before it returns true.
    RunDumpDialog = [](TDumpDlg &dialog) { return dialog.exec() == QDialog::Accepted; };
    refreshTransactionButtons();
    activePageChanged();
}

// One set of buttons serves the different pages because the data set is looked up at the click,
// not when the button is made. With no data set, or a closed one, a click does nothing.
void TCustDataSurgeryForm::buildNavigator()
{
    Navigator = control<QWidget>(this, "Navigator");
    auto *line = new QHBoxLayout(Navigator);
    line->setContentsMargins(0, 0, 0, 0);
    const auto add = [this, line](const char *name, const QString &caption,
                                  std::function<void(TDataSet *)> action) {
        auto *button = control<TButton>(Navigator, name, caption);
        button->setMaximumWidth(60);
        button->OnClick = [this, action](TObject *) {
            if (TDataSet *dataset = gridDataSet(); dataset && dataset->Active())
                action(dataset);
        };
        line->addWidget(button);
    };
    add("NavFirst", QStringLiteral("|<"), [](TDataSet *d) { d->First(); });
    add("NavPrior", QStringLiteral("<"), [](TDataSet *d) { d->Prior(); });
    add("NavNext", QStringLiteral(">"), [](TDataSet *d) { d->Next(); });
    add("NavLast", QStringLiteral(">|"), [](TDataSet *d) { d->Last(); });
    add("NavInsert", QStringLiteral("+"), [](TDataSet *d) { d->Insert(); });
    add("NavDelete", QStringLiteral("-"), [](TDataSet *d) {
        if (MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, mbOKCancel) == mrOk)
            d->Delete();
    });
    // Post is skipped when no edit is in progress, so a stray click on a row that is merely being
    // viewed does not reach the data set.
    add("NavPost", QStringLiteral("Post"), [](TDataSet *d) {
        if (d->IsEditing())
            d->Post();
    });
    add("NavCancel", QStringLiteral("Cancel"), [](TDataSet *d) { d->Cancel(); });
}

// Gives the data set behind the page the user is on, as bound by activePageChanged. The result is
// null while the grid has no source, and it may be closed, so callers test both before using it.
TDataSet *TCustDataSurgeryForm::gridDataSet() const
{
    return wwDBGrid1->DataSource() ? wwDBGrid1->DataSource()->DataSet() : nullptr;
}

void TCustDataSurgeryForm::FormCreate()
{
    TScaledForm::FormCreate();
    SetWindowState(wsMaximized);
    SetSavedStatementsPath(m_savedPath);
    TStringList names;
    Session.GetDatabaseNames(names);
    QStringList items;
    for (int i = 0; i < names.Count(); ++i)
        items << names[i];
    DatabaseCombo->SetItems(items);
}

// Loads the list from the file and places the memo on the new entry after the last saved one,
// holding the prompt text. Later changes to the list are written back to this same path; an empty
// path turns storing off.
void TCustDataSurgeryForm::SetSavedStatementsPath(const QString &path)
{
    m_savedPath = path;
    m_saved = admin::LoadSavedStatements(path);
    m_newText = admin::SWriteSqlHere;
    // With -1 as the old position, showStatement does not take the memo's present text for an
    // unsaved new statement, which would overwrite the prompt text just set.
    m_row = -1;
    showStatement(int(m_saved.size()));
    SQLMemo->SelectAll();
}

// Binds the form to a connection and selects the database to browse. A null object or one that is
// not a TDatabase leaves zbvDatabase null: the Member page is hidden, SubmitClick returns at once
// and the transaction buttons stay disabled, while tables can still be browsed by name.
void TCustDataSurgeryForm::InitDatabase(const QString &DatabaseName, QObject *Connection)
{
    m_databaseName = DatabaseName;
    zbvDatabase = qobject_cast<TDatabase *>(Connection);
    if (zbvDatabase) {
        for (TQuery *q : {DataTableQuery, DataQuery, MemberQuery, MemberDetailQuery, RecCountQuery})
            q->SetDatabaseName(zbvDatabase->DatabaseName());
    } else {
        MemberSheet->SetTabVisible(false);
    }
    RefreshTableList(DatabaseName);
    const int at = DatabaseCombo->Items().indexOf(DatabaseName);
    if (at >= 0)
        DatabaseCombo->SetItemIndex(at);
    // Setting the text as well shows a database name that is not in the list, for which the index
    // was left alone.
    DatabaseCombo->SetText(DatabaseName);
    // These two queries follow the name that was passed in. The member queries keep the name of
    // the connection set above, so choosing another database in the combo does not move them.
    for (TQuery *q : {DataTableQuery, DataQuery})
        q->SetDatabaseName(DatabaseName);
    refreshTransactionButtons();
}

// Refills the table list and leaves no table chosen. The range and the count described the earlier
// table, so they are cleared too.
void TCustDataSurgeryForm::RefreshTableList(const QString &DatabaseName)
{
    TStringList names;
    Session.GetTableNames(DatabaseName, QStringLiteral("*.*"), false, false, names);
    QStringList items;
    for (int i = 0; i < names.Count(); ++i)
        items << names[i];
    items.sort();
    TableCombo->SetItems(items);
    TableCombo->SetItemIndex(-1);
    BeginEdit->SetText(QString());
    EndEdit->SetText(QString());
    RecordLabel->SetCaption(QString());
}

// Rebuilds the statement from the table, order and range fields and opens it for editing. The
// query is closed before the name is tested, so an empty name leaves an empty grid and not the
// previous table's rows.
void TCustDataSurgeryForm::RefreshDataTableQuery()
{
    const QString table = TableCombo->Text();
    DataTableQuery->Close();
    if (table.isEmpty())
        return;
    DataTableQuery->SQL().SetText(
        admin::TableQuerySQL(table, OrderByEdit->Text(), BeginEdit->Text(), EndEdit->Text()));
    LastTableName = table;
    DataTableQuery->SetRequestLive(true);
    DataTableQuery->SetUpdateMode(upWhereKeyOnly);
    DataTableQuery->Open();
    // The flags sit on the field objects of the opened result, so this has to follow Open.
    SetupProviderFlags(DataTableQuery, table);
    wwDBGrid1->resizeColumnsToContents();
}

// Decides which columns identify a row when an edit is written back. The queries use
// upWhereKeyOnly, so an update finds its row by the key fields marked here; other fields are
// written but not compared. Both editable browsing paths, tables and member details, call this
// after opening.
void TCustDataSurgeryForm::SetupProviderFlags(TDataSet *DataSet, const QString &TableName)
{
    auto *dataset = qobject_cast<TQuery *>(DataSet);
    if (!dataset)
        return;
    for (TField *field : dataset->Fields())
        field->SetProviderFlags(TProviderFlags(pfInUpdate));
    TQuery indexes;
    indexes.SetDatabaseName(dataset->DatabaseName());
    indexes.SQL().SetText(admin::SUniqueIndexColumnsSQL);
    // The name as listed: a quoted name keeps its case.
    indexes.ParamByName(QStringLiteral("TABLE_NAME")).SetAsString(TableName);
    indexes.Open();
    // Column 0 groups the rows by index and column 1 names a field; the first group is taken as
    // the key. For rows (A, X), (A, Y), (B, Z) the fields X and Y become key fields and the loop
    // stops at B. With no rows, no field is marked as key. An indexed column absent from the
    // result is passed over.
    const QString first = indexes.Eof() ? QString() : indexes.Fields()[0]->AsString();
    for (; !indexes.Eof() && indexes.Fields()[0]->AsString() == first; indexes.Next())
        if (TField *field = dataset->Fields().FindField(indexes.Fields()[1]->AsString()))
            field->SetProviderFlags(TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
}

void TCustDataSurgeryForm::GetRecordCount()
{
    TDataSet *dataset = gridDataSet();
    if (dataset && dataset->Active())
        RecordLabel->SetCaption(QLocale().toString(dataset->RecordCount()) +
                                QStringLiteral(" Recs"));
    else
        RecordLabel->SetCaption(QString());
}

// Points the shared grid at the data source of the page now shown. The Database page has no source
// of its own, so the grid keeps the one it had. The count is cleared because it belonged to the
// other data set.
void TCustDataSurgeryForm::activePageChanged()
{
    TTabSheet *active = PageControl->ActivePage();
    if (active == TablesSheet)
        wwDBGrid1->SetDataSource(m_tableSource);
    else if (active == SQLSheet)
        wwDBGrid1->SetDataSource(m_sqlSource);
    else if (active == MemberSheet)
        wwDBGrid1->SetDataSource(m_detailSource);
    RecordLabel->SetCaption(QString());
    if (active == SQLSheet)
        SQLMemo->SelectAll();
}

// ------------------------------------------------------------------------------- SQL page

void TCustDataSurgeryForm::SubmitClick()
{
    if (!zbvDatabase)
        return;
    const QString text = SQLMemo->Text();
    // Text typed on the new entry is kept before running, so a failing statement is not lost when
    // the user steps through the saved ones.
    if (m_row == m_saved.size())
        m_newText = text;
    const bool isQuery = admin::IsQueryStatement(text);
    // Whatever the debug mode, the log keeps who ran what and when.
    LogDebugMessage(SLogStatement + admin::StatementForLog(text), true);
    bool live = isQuery && LiveCB->Checked();
    bool completed = false;
    {
        TWaitCursor hourglass;
        DataQuery->Close();
        DataQuery->SQL().SetText(text);
        DataQuery->SetUpdateMode(upWhereKeyOnly);
        bool retry = true;
        // Runs at most twice. If a live query is refused with the read-only message, live is
        // turned off and the query opened again; a second failure finds live false and is
        // rethrown.
        while (!completed && retry) {
            retry = false;
            try {
                // A transaction already open is reused, so several submitted statements are
                // committed or rolled back together. Queries open one as well.
                if (!zbvDatabase->InTransaction())
                    zbvDatabase->StartTransaction();
                DataQuery->SetRequestLive(live);
                if (isQuery) {
                    DataQuery->Open();
                } else {
                    // Set before the call, so a statement that fails still makes TestCommit ask
                    // instead of rolling back silently.
                    m_execFlag = true;
                    DataQuery->ExecSQL();
                }
                // Reached when the statement raised no error, so a failing one is not added to the
                // list by Submit.
                SaveClick();
                completed = true;
            } catch (const Exception &e) {
                // The transaction remains open after an error, so the buttons must be enabled for
                // the user to end it.
                refreshTransactionButtons();
                if (e.Message() != admin::STableIsReadOnly || !live)
                    throw;
                live = false;
                retry = true;
            }
        }
        refreshTransactionButtons();
    }
    if (isQuery) {
        // After the fallback the box is cleared, which tells the user that the rows shown cannot
        // be edited.
        LiveCB->SetChecked(live);
        wwDBGrid1->resizeColumnsToContents();
    } else {
        ShowMessage(msg::SSubmitted);
    }
    GetRecordCount();
}

// Adds the memo's text to the list, trimmed and without duplicates, and moves to the new entry
// with that text still in the memo. The untouched prompt text is not stored.
void TCustDataSurgeryForm::SaveClick()
{
    const QString text = SQLMemo->Text();
    if (text == admin::SWriteSqlHere)
        return;
    const QString trimmed = text.trimmed();
    // Re-running a stored statement unchanged adds nothing; a changed one is stored anew.
    if (m_row < m_saved.size() && m_saved.at(m_row) == text)
        return;
    if (!m_saved.contains(trimmed))
        m_saved << trimmed;
    storeStatements();
    m_newText = trimmed;
    // Forgets the old position so that showStatement keeps the trimmed text in m_newText instead
    // of reading the memo again.
    m_row = -1;
    showStatement(int(m_saved.size()));
}

// Positions 0 to size-1 are saved statements and position size is the new one. Edits to the new
// entry are kept in m_newText when the user leaves it; edits to a saved entry are dropped unless
// they were submitted or saved. With three statements stored, position 1 reads "2 of 3" and
// position 3 reads "4 of 4 (New)".
void TCustDataSurgeryForm::showStatement(int row)
{
    if (row < 0 || row > m_saved.size())
        return;
    if (m_row == m_saved.size())
        m_newText = SQLMemo->Text();
    m_row = row;
    const bool isNew = row == m_saved.size();
    SQLMemo->SetText(isNew ? m_newText : m_saved.at(row));
    const int n = int(m_saved.size());
    SQLCountLabel->SetCaption(isNew ? QStringLiteral("%1 of %1 (New)").arg(n + 1)
                                    : QStringLiteral("%1 of %2").arg(row + 1).arg(n));
}

void TCustDataSurgeryForm::storeStatements()
{
    if (!m_savedPath.isEmpty())
        admin::StoreSavedStatements(m_savedPath, m_saved);
}

void TCustDataSurgeryForm::CommitClick()
{
    if (zbvDatabase && zbvDatabase->InTransaction()) {
        LogDebugMessage(SLogCommit, true);
        zbvDatabase->Commit();
    }
    refreshTransactionButtons();
}

// The query is closed even when no transaction was open, since its rows may show changes that no
// longer exist after the rollback.
void TCustDataSurgeryForm::RollbackClick()
{
    if (zbvDatabase && zbvDatabase->InTransaction()) {
        LogDebugMessage(SLogRollback, true);
        zbvDatabase->Rollback();
    }
    DataQuery->Close();
    refreshTransactionButtons();
}

// Has to be called after each step that may open or end the transaction; the buttons do not follow
// the connection by themselves.
void TCustDataSurgeryForm::refreshTransactionButtons()
{
    const bool open = zbvDatabase && zbvDatabase->InTransaction();
    CommitBtn->setEnabled(open);
    RollbackBtn->setEnabled(open);
}

// Ends an open transaction before the form goes away. True means the form may close; false means
// the user chose Cancel and the transaction is still open. Yes commits and No rolls back.
bool TCustDataSurgeryForm::TestCommit()
{
    if (!zbvDatabase || !zbvDatabase->InTransaction())
        return true;
    // Submitting a query also opens a transaction. While no other kind of statement has been
    // submitted, there is nothing to ask about and it is rolled back without a question.
    if (!m_execFlag) {
        zbvDatabase->Rollback();
        refreshTransactionButtons();
        return true;
    }
    const TModalResult answer = MessageDlg(
        msg::SPendingChanges + Caption() + QStringLiteral(" form"), mtConfirmation, mbYesNoCancel);
    if (answer == mrCancel)
        return false;
    LogDebugMessage(answer == mrYes ? SLogCommit : SLogRollback, true);
    if (answer == mrYes)
        zbvDatabase->Commit();
    else
        zbvDatabase->Rollback();
    refreshTransactionButtons();
    return true;
}

bool TCustDataSurgeryForm::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Enter submits the statement; the line break it would type is swallowed.
    if (watched == SQLMemo && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            SubmitBtn->setFocus();
            SubmitBtn->Click();
            return true;
        }
    }
    // Typing in the table list moves to the nearest table; Enter shows its rows.
    if (watched == TableGrid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_searchTimer->stop();
            CurrentSearch.clear();
            RefreshDetailBtn->Click();
            return true;
        }
        // Arrow keys and the like carry no printable text, so they fall through to the grid's own
        // navigation.
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            typeAhead(key->text());
            return true;
        }
    }
    return TScaledForm::eventFilter(watched, event);
}

// Posts the edit in progress before TestCommit, because a row posted after the commit would fall
// outside it. A post that throws, or Cancel in the question, leaves m_closed unset, so the
// destructor will still ask.
bool TCustDataSurgeryForm::CloseQuery()
{
    if (!TScaledForm::CloseQuery())
        return false;
    TDataSet *dataset = gridDataSet();
    if (dataset && dataset->Active() &&
        (dataset->IsEditing()))
        dataset->Post();
    if (!TestCommit())
        return false;
    m_closed = true;
    return true;
}

// ---------------------------------------------------------------------------- Member page

void TCustDataSurgeryForm::SetupForMember(int MemberTableID)
{
    MTID = MemberTableID;
    SSNEdit->SetText(QString());
    UpdateMemberClick();
    if (MemberQuery->Active() && MemberQuery->RecordCount() == 1)
        SSNEdit->SetText(MemberQuery->FieldByName(QStringLiteral("MEMBER_ID"))->AsString());
    PageControl->SetActivePage(MemberSheet);
}

// Reloads the member and rebuilds the list of detail tables, then reopens the table that was on
// view. Row i of TableGrid stands for m_detailTables[i]; GetRecordCounts and applyTableFilter rely
// on that, so rows are hidden and not removed or sorted.
void TCustDataSurgeryForm::UpdateMemberClick()
{
    const int current = TableGrid->currentRow();
    // The name is remembered and not the row number, since the rebuilt list may order the tables
    // differently. It must be read before the detail query is closed, as an open query is the sign
    // that a table was on view.
    const QString remembered = MemberDetailQuery->Active() && current >= 0
                                   ? TableGrid->item(current, 0)->text()
                                   : QString();
    MemberDetailQuery->Close();
    MemberQuery->Close();
    MemberQuery->ParamByName(QStringLiteral("MTID")).SetAsInteger(MTID);
    MemberQuery->Open();
    Genutil::SetProviderFlags(MemberQuery->DatabaseName(), QStringLiteral("MEMBER"),
                              MemberQuery->Fields());
    MemberGrid->resizeColumnsToContents();

    m_detailTables.clear();
    m_countsShown = false;
    TQuery list;
    list.SetDatabaseName(MemberQuery->DatabaseName());
    list.SQL().SetText(admin::SMemberTablesSQL);
    list.Open();
    for (; !list.Eof(); list.Next())
        m_detailTables.push_back({list.FieldByName(QStringLiteral("TABLE_NAME"))->AsString(), 0});
    list.Close();
    TableGrid->setRowCount(int(m_detailTables.size()));
    for (int i = 0; i < int(m_detailTables.size()); ++i) {
        TableGrid->setItem(i, 0, new QTableWidgetItem(m_detailTables[size_t(i)].name));
        // The empty cell is needed: GetRecordCounts sets its text without testing for a missing
        // item.
        TableGrid->setItem(i, 1, new QTableWidgetItem(QString()));
        TableGrid->setRowHidden(i, false);
        if (m_detailTables[size_t(i)].name == remembered)
            TableGrid->setCurrentCell(i, 0);
    }
    // If the remembered table is no longer listed, the current row names another table or none,
    // and no detail is opened.
    if (!remembered.isEmpty() && TableGrid->currentRow() >= 0 &&
        TableGrid->item(TableGrid->currentRow(), 0)->text() == remembered)
        RefreshDetail();
}

// Runs one count query per listed table for the current member, whose key is the first field of
// MemberQuery. Hidden rows are counted too, so changing the boxes later needs no new queries. With
// no member loaded the counts are left as they were.
void TCustDataSurgeryForm::GetRecordCounts()
{
    if (MemberQuery->Active() && !MemberQuery->IsEmpty()) {
        const int key = MemberQuery->Fields()[0]->AsInteger();
        for (size_t i = 0; i < m_detailTables.size(); ++i) {
            RecCountQuery->Close();
            RecCountQuery->SQL().SetText(admin::RecordCountSQL(m_detailTables[i].name));
            RecCountQuery->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(key);
            RecCountQuery->Open();
            m_detailTables[i].count =
                RecCountQuery->FieldByName(QStringLiteral("COUNT"))->AsInteger();
            RecCountQuery->Close();
            TableGrid->item(int(i), 1)->setText(QString::number(m_detailTables[i].count));
        }
        m_countsShown = true;
        applyTableFilter();
    }
    RecsCB->setVisible(true);
}

void TCustDataSurgeryForm::applyTableFilter()
{
    admin::MemberTableFilter filter;
    // isHidden reports whether the box itself was hidden. isVisible would also be false while
    // another page covers it, and the count filter would then be lost.
    filter.recsOnly = !RecsCB->isHidden() && RecsCB->Checked();
    filter.referral = ReferralCB->Checked();
    filter.dues = DuesCB->Checked();
    filter.other = OtherCB->Checked();
    for (int i = 0; i < int(m_detailTables.size()); ++i) {
        const auto &table = m_detailTables[size_t(i)];
        TableGrid->setRowHidden(i, !admin::MemberTableShown(table.name, table.count, filter));
    }
}

// Selects the first visible table whose name is not below the typed text, compared in upper case.
// With DUES, MEMBER and REFERRAL listed in that order, "m" selects MEMBER and adding "f" selects
// REFERRAL, because "MEMBER" sorts before "MF". If no name qualifies, the selection stays.
void TCustDataSurgeryForm::typeAhead(const QString &text)
{
    CurrentSearch += text;
    m_searchTimer->start();
    const QString wanted = CurrentSearch.toUpper();
    for (int i = 0; i < TableGrid->rowCount(); ++i) {
        if (!TableGrid->isRowHidden(i) && TableGrid->item(i, 0)->text() >= wanted) {
            TableGrid->setCurrentCell(i, 0);
            return;
        }
    }
}

// Opens the selected table's rows for the current member, ready for editing. The label is cleared
// first, so an early return or a failing query does not leave the name of another table above the
// grid.
void TCustDataSurgeryForm::RefreshDetail()
{
    DetailLabel->SetCaption(QString());
    const int current = TableGrid->currentRow();
    if (current < 0 || !MemberQuery->Active() || MemberQuery->IsEmpty())
        return;
    const QString table = TableGrid->item(current, 0)->text();
    MemberDetailQuery->Close();
    MemberDetailQuery->SQL().SetText(admin::MemberDetailSQL(table));
    MemberDetailQuery->ParamByName(QStringLiteral("Member_Table_ID"))
        .SetAsInteger(MemberQuery->Fields()[0]->AsInteger());
    MemberDetailQuery->SetRequestLive(true);
    MemberDetailQuery->SetUpdateMode(upWhereKeyOnly);
    MemberDetailQuery->Open();
    SetupProviderFlags(MemberDetailQuery, table);
    DetailLabel->SetCaption(QStringLiteral("Detail Data: ") + table);
    wwDBGrid1->resizeColumnsToContents();
}

// ------------------------------------------------------------------------------------ Dump

namespace {
const QString SDumpComplete = QStringLiteral("Dump complete!");
const QString SCannotWrite = QStringLiteral("Cannot write %1.");
} // namespace

TDumpDlg::TDumpDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DumpDlg"));
    setWindowTitle(QStringLiteral("Save as ?"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Dump all records into a:"), this));
    FormatRG = control<TRadioGroup>(this, "FormatRG");
    // Kind casts the chosen index to TDumpType, so these captions must stay in the order of that
    // enumeration.
    FormatRG->SetItems({QStringLiteral("Text File (Fixed Length)"),
                        QStringLiteral("Text File (Delimited)"), QStringLiteral("Spreadsheet File"),
                        QStringLiteral("HTML FIle")});
    DelimiterRG = control<TRadioGroup>(this, "DelimiterRG");
    DelimiterRG->SetCaption(QStringLiteral("Delimiter"));
    DelimiterRG->SetItems(
        {QStringLiteral("Pipe (\"|\")"), QStringLiteral("Comma"), QStringLiteral("Tab")});
    DelimiterRG->SetItemIndex(0);
    // Enabled by kindChanged when delimited text is chosen, the one format for which a separator
    // is offered.
    DelimiterRG->setEnabled(false);
    DisplayCB = control<TCheckBox>(this, "DisplayCB", QStringLiteral("Display new file"));
    DisplayCB->setToolTip(QStringLiteral("Check to display the new file or table"));
    layout->addWidget(FormatRG);
    layout->addWidget(DelimiterRG);
    layout->addWidget(DisplayCB);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    FormatRG->OnClick = [this](TObject *) { kindChanged(); };
}

void TDumpDlg::kindChanged()
{
    DelimiterRG->setEnabled(Kind() == dtDelimitedText);
}

// An index of -1, when nothing is selected, is raised to 0, so the result is a valid TDumpType
// even then.
TDumpType TDumpDlg::Kind() const
{
    return TDumpType(std::clamp(FormatRG->ItemIndex(), 0, int(dtHTML)));
}

QChar TDumpDlg::Delimiter() const
{
    // The order matches the captions of DelimiterRG: index 0 is the pipe, 1 the comma and 2 the
    // tab. A missing selection gives the pipe.
    static const QChar delimiters[] = {QLatin1Char('|'), QLatin1Char(','), QLatin1Char('\t')};
    return delimiters[std::clamp(DelimiterRG->ItemIndex(), 0, 2)];
}

// Asks for the format and then for the file, and writes the grid's rows; cancelling either
// question writes nothing. The suggested name and the filter come from the chosen format, so the
// dialog has to run first.
void TCustDataSurgeryForm::DumpClick()
{
    TDumpDlg dialog(this);
    dialog.FormatRG->SetItemIndex(DefaultDumpType);
    if (!RunDumpDialog(dialog))
        return;
    CurrentDumpType = dialog.Kind();
    const admin::DumpFile file = admin::DumpFileOf(CurrentDumpType);
    const QString fileName = Prompts().chooseSaveFile(
        QString(), QDir(GetWindowsTempPath()).filePath(file.fileName), file.filter);
    if (fileName.isEmpty())
        return;
    writeDump(CurrentDumpType, fileName, dialog.Delimiter(), dialog.DisplayCB->Checked());
    if (!dialog.DisplayCB->Checked())
        ShowMessage(SDumpComplete);
}

// Reads the whole grid data set into memory, then turns it into bytes of the wanted format and
// writes them. Values are taken as display text, so the file shows what the grid shows. A failure
// to write is raised as an exception, while a failure to open the finished file is just reported.
void TCustDataSurgeryForm::writeDump(TDumpType kind, QString fileName, QChar delimiter,
                                     bool display)
{
    TDataSet *dataset = gridDataSet();
    if (!dataset || !dataset->Active())
        return;
    TWaitCursor hourglass;
    admin::DumpTable table;
    for (TField *field : dataset->Fields())
        table.headers << field->FieldName();
    // The walk below moves the data set's own cursor. The record number is kept so the user
    // returns to the same row; a value of 0 or less names no row and is not restored.
    const int at = dataset->RecNo();
    for (dataset->First(); !dataset->Eof(); dataset->Next()) {
        QStringList values;
        for (TField *field : dataset->Fields())
            values << field->DisplayText();
        table.rows.push_back(values);
    }
    if (at > 0)
        dataset->SetRecNo(at);
    if (fileName.isEmpty())
        fileName = QDir(GetWindowsTempPath()).filePath(admin::DumpFileOf(kind).fileName);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed dump
    // leaves an existing file of that name as it was.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(SCannotWrite.arg(fileName));
    out.write(admin::DumpBytes(kind, table, delimiter));
    // A failed write also makes commit return false, which is why the result of write is not
    // tested separately.
    if (!out.commit())
        throw Exception(SCannotWrite.arg(fileName));
    if (display)
        if (!HandToDesktop(fileName))
            MessageDlg(genutil_files_messages::SNoProgramOpened.arg(fileName), mtError, mbOK);
}

// ---------------------------------------------------------------------------------------

TDataSurgeryForm::TDataSurgeryForm(QWidget *AOwner) : TCustDataSurgeryForm(AOwner)
{
    SetPosition(poMainFormCenter);
}

// Registers the derived class, so a form created through the registry gets the centred position
// set in its constructor.
void InstallDataSurgeryForm()
{
    RegisterFormType<TDataSurgeryForm>();
}
