#include "admin/CustDBMaintenance.h"

#include "admin/core/VerInfo.h"
#include "admin/core/WebDBMaintenanceRestClient.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/core/zbvOptionsRules.h"
#include "platform/core/PromptService.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostInfo>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

TLabel *label(QWidget *parent, const char *name, const QString &caption = {})
{
    auto *l = new TLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->SetCaption(caption);
    return l;
}

TButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new TButton(parent);
    b->setObjectName(QLatin1String(name));
    b->SetCaption(caption);
    return b;
}

QString versionCaption(double version)
{
    return schema::versionText(version);
}

/// Reads the site's options for the migration service (secrets decrypted).
std::optional<QString> readOption(const QString &name)
{
    if (!OptionExists(name))
        return std::nullopt;
    const QString stored = GlobalOptionByName(name)->AsString();
    QString plain;
    if (zbvoptions::TryDecryptOptionValue(stored, plain))
        return plain;
    return stored;
}

} // namespace

TCustDBMaintenanceForm::TCustDBMaintenanceForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("DBMaintenanceForm"));
    SetCaption(QStringLiteral("Database Maintenance Form"));
    buildControls();
}

TCustDBMaintenanceForm::~TCustDBMaintenanceForm()
{
    m_engine.reset();
    if (m_attachment.isAttached()) {
        try {
            m_attachment.detach();
        } catch (const Exception &) {
            // The attachment may be gone with its server.
        }
    }
}

void TCustDBMaintenanceForm::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new TPageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    AutoUpdateSheet = new TTabSheet(PageControl1);
    AutoUpdateSheet->setObjectName(QStringLiteral("AutoUpdateSheet"));
    AutoUpdateSheet->SetCaption(QStringLiteral("Auto Update"));
    AdvancedSheet = new TTabSheet(PageControl1);
    AdvancedSheet->setObjectName(QStringLiteral("AdvancedSheet"));
    AdvancedSheet->SetCaption(QStringLiteral("Advanced"));

    auto *autoLayout = new QVBoxLayout(AutoUpdateSheet);
    StatusLabel = label(AutoUpdateSheet, "StatusLabel", dbmaint_messages::SNeedsCheck);
    StatusLabel->setWordWrap(true);
    autoLayout->addWidget(StatusLabel);
    auto *values = new QFormLayout;
    ExistingVersionLabel = label(AutoUpdateSheet, "ExistingVersionLabel");
    RequiredVersionLabel = label(AutoUpdateSheet, "RequiredVersionLabel");
    TotalCountLabel = label(AutoUpdateSheet, "TotalCountLabel");
    IncompleteCountLabel = label(AutoUpdateSheet, "IncompleteCountLabel");
    WebIncompleteCaption = label(AutoUpdateSheet, "WebIncompleteCaption",
                                 QStringLiteral("Web Incomplete Procedures Count:"));
    WebIncompleteCountLabel = label(AutoUpdateSheet, "WebIncompleteCountLabel");
    values->addRow(QStringLiteral("Existing Database Version:"), ExistingVersionLabel);
    values->addRow(QStringLiteral("Database Version Required:"), RequiredVersionLabel);
    values->addRow(QStringLiteral("Update Procedures Count:"), TotalCountLabel);
    values->addRow(QStringLiteral("Incomplete Procedures Count:"), IncompleteCountLabel);
    values->addRow(WebIncompleteCaption, WebIncompleteCountLabel);
    autoLayout->addLayout(values);
    autoLayout->addStretch();
    auto *autoButtons = new QHBoxLayout;
    autoButtons->addStretch();
    UpdateNowBtn = button(AutoUpdateSheet, "UpdateNowBtn", QStringLiteral("Update Now!"));
    CancelBtn = button(AutoUpdateSheet, "CancelBtn", QStringLiteral("Cancel"));
    autoButtons->addWidget(UpdateNowBtn);
    autoButtons->addWidget(CancelBtn);
    autoLayout->addLayout(autoButtons);

    auto *advanced = new QHBoxLayout(AdvancedSheet);
    ModsGrid = new QTableWidget(0, 3, AdvancedSheet);
    ModsGrid->setObjectName(QStringLiteral("ModsGrid"));
    ModsGrid->setHorizontalHeaderLabels({QStringLiteral("ID"),
                                         QStringLiteral("Modification Description"),
                                         QStringLiteral("Completed")});
    ModsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ModsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ModsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ModsGrid->verticalHeader()->setVisible(false);
    ModsGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    advanced->addWidget(ModsGrid, 1);

    auto *right = new QVBoxLayout;
    auto *details = new QFormLayout;
    IDLabel = label(AdvancedSheet, "IDLabel");
    EntityTypeLabel = label(AdvancedSheet, "EntityTypeLabel");
    EntityNameLabel = label(AdvancedSheet, "EntityNameLabel");
    ActionLabel = label(AdvancedSheet, "ActionLabel");
    ReplaceLabel = label(AdvancedSheet, "ReplaceLabel");
    AttemptDateLabel = label(AdvancedSheet, "AttemptDateLabel");
    details->addRow(QStringLiteral("ID"), IDLabel);
    details->addRow(QStringLiteral("Entity Type"), EntityTypeLabel);
    details->addRow(QStringLiteral("Entity Name"), EntityNameLabel);
    details->addRow(QStringLiteral("Action"), ActionLabel);
    details->addRow(QStringLiteral("Replace if Exists"), ReplaceLabel);
    details->addRow(QStringLiteral("Attempt Date"), AttemptDateLabel);
    right->addLayout(details);
    right->addWidget(new QLabel(QStringLiteral("SQL Statement"), AdvancedSheet));
    SQLStatementMemo = new TMemo(AdvancedSheet);
    SQLStatementMemo->setObjectName(QStringLiteral("SQLStatementMemo"));
    SQLStatementMemo->SetReadOnly(true);
    right->addWidget(SQLStatementMemo, 2);
    right->addWidget(new QLabel(QStringLiteral("Execution Messages"), AdvancedSheet));
    MessagesMemo = new TMemo(AdvancedSheet);
    MessagesMemo->setObjectName(QStringLiteral("MessagesMemo"));
    MessagesMemo->SetReadOnly(true);
    right->addWidget(MessagesMemo, 1);

    FilterGroup = new TGroupBox(AdvancedSheet);
    FilterGroup->setObjectName(QStringLiteral("FilterGroup"));
    FilterGroup->SetCaption(QStringLiteral("Filter"));
    auto *filters = new QHBoxLayout(FilterGroup);
    ShowAllRB = new TRadioButton(FilterGroup);
    ShowAllRB->setObjectName(QStringLiteral("ShowAllRB"));
    ShowAllRB->SetCaption(QStringLiteral("Show All"));
    ShowIncompleteRB = new TRadioButton(FilterGroup);
    ShowIncompleteRB->setObjectName(QStringLiteral("ShowIncompleteRB"));
    ShowIncompleteRB->SetCaption(QStringLiteral("Show Incomplete"));
    ShowIncompleteRB->SetChecked(true);
    SecureSsnOnlyRB = new TRadioButton(FilterGroup);
    SecureSsnOnlyRB->setObjectName(QStringLiteral("SecureSsnOnlyRB"));
    SecureSsnOnlyRB->SetCaption(QStringLiteral("VudoriVID Only"));
    for (TRadioButton *rb : {ShowAllRB, ShowIncompleteRB, SecureSsnOnlyRB})
        filters->addWidget(rb);
    right->addWidget(FilterGroup);

    auto *buttons = new QHBoxLayout;
    ExecuteAllBtn = button(AdvancedSheet, "ExecuteAllBtn", QStringLiteral("Execute All"));
    ExecuteOneBtn = button(AdvancedSheet, "ExecuteOneBtn", QStringLiteral("Execute One"));
    UpdateRightsBtn = button(AdvancedSheet, "UpdateRightsBtn", QStringLiteral("Update Rights"));
    for (TButton *b : {ExecuteAllBtn, ExecuteOneBtn, UpdateRightsBtn})
        buttons->addWidget(b);
    right->addLayout(buttons);
    advanced->addLayout(right, 1);

    auto *progress = new QHBoxLayout;
    progress->addWidget(new QLabel(QStringLiteral("Progress:"), this));
    ProgressBar1 = new TProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    progress->addWidget(ProgressBar1, 1);
    layout->addLayout(progress);

    UpdateNowBtn->OnClick = [this](TObject *) { UpdateNowClick(); };
    CancelBtn->OnClick = [this](TObject *) { Close(); };
    ExecuteAllBtn->OnClick = [this](TObject *) { ExecuteAllClick(ExecuteAllBtn); };
    ExecuteOneBtn->OnClick = [this](TObject *) { ExecuteOneClick(); };
    UpdateRightsBtn->OnClick = [this](TObject *) { UpdateRightsClick(UpdateRightsBtn); };
    for (TRadioButton *rb : {ShowAllRB, ShowIncompleteRB, SecureSsnOnlyRB})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ApplyFilter();
        });
    connect(ModsGrid, &QTableWidget::itemSelectionChanged, this, [this] { showCurrentRow(); });
    SetWebPendingCount(0);
    resize(900, 520);
}

void TCustDBMaintenanceForm::Initialize(TDatabase *Database, const QString &TableName)
{
    fb::ConnectionParams params = Database->Attachment().params();
    m_attachment.attach(params);
    // The version is read before the table can be made: a database without it counts as the
    // version the first scripts brought.
    m_databaseVersion = schema::databaseVersion(m_attachment, TableName);
    m_engine = std::make_unique<schema::ModificationEngine>(m_attachment, TableName);
    m_engine->inform = [](const QString &text) { ShowMessage(text); };
    m_engine->confirm = [](const QString &text) {
        return MessageDlg(text, mtConfirmation, mbYesNo) == mrYes;
    };
    m_engine->VerifyIBDBModTable();
    AllProceduresCompleted = false;
}

void TCustDBMaintenanceForm::SynchronizeProcedureData(bool Force)
{
    if (!m_engine)
        return;
    m_engine->SynchronizeProcedureData(schema::shippedModifications(), m_databaseVersion, Force);
    ApplyFilter();
}

schema::ModificationFilter TCustDBMaintenanceForm::Filter() const
{
    if (ShowAllRB->Checked())
        return schema::ModificationFilter::ShowAll;
    if (SecureSsnOnlyRB->Checked())
        return schema::ModificationFilter::SecureSsnOnly;
    return schema::ModificationFilter::ShowIncomplete;
}

void TCustDBMaintenanceForm::ApplyFilter()
{
    m_rows = m_engine ? m_engine->rows(Filter()) : QList<schema::ModificationRow>();
    fillGrid();
}

void TCustDBMaintenanceForm::fillGrid()
{
    const QSignalBlocker quiet(ModsGrid);
    ModsGrid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const schema::ModificationRow &row = m_rows.at(r);
        ModsGrid->setItem(r, 0, new QTableWidgetItem(QString::number(row.id)));
        ModsGrid->setItem(r, 1, new QTableWidgetItem(row.description));
        auto *done = new QTableWidgetItem;
        done->setCheckState(row.completed ? Qt::Checked : Qt::Unchecked);
        ModsGrid->setItem(r, 2, done);
    }
    if (!m_rows.isEmpty())
        ModsGrid->selectRow(0);
    showCurrentRow();
}

int TCustDBMaintenanceForm::currentId() const
{
    const int r = ModsGrid->currentRow();
    return r >= 0 && r < m_rows.size() ? m_rows.at(r).id : 0;
}

void TCustDBMaintenanceForm::showCurrentRow()
{
    const int r = ModsGrid->currentRow();
    const bool has = r >= 0 && r < m_rows.size();
    const schema::ModificationRow row = has ? m_rows.at(r) : schema::ModificationRow();
    IDLabel->SetCaption(has ? QString::number(row.id) : QString());
    EntityTypeLabel->SetCaption(row.entityType);
    EntityNameLabel->SetCaption(row.entityName);
    ActionLabel->SetCaption(row.action);
    ReplaceLabel->SetCaption(has ? row.replaceIfExists : QString());
    AttemptDateLabel->SetCaption(row.attemptDate.isValid()
                                     ? QLocale().toString(row.attemptDate, QLocale::ShortFormat)
                                     : QString());
    SQLStatementMemo->SetText(row.statement);
    MessagesMemo->SetText(row.messages);
}

void TCustDBMaintenanceForm::UpdateCaptions()
{
    if (!m_engine || SecureSsnOnlyRB->Checked())
        return;
    const int incomplete = int(m_engine->rows(schema::ModificationFilter::ShowIncomplete).size());
    AllProceduresCompleted = incomplete == 0;
    IncompleteCountLabel->SetCaption(QString::number(incomplete));
    TotalCountLabel->SetCaption(
        QString::number(m_engine->rows(schema::ModificationFilter::ShowAll).size()));
    ApplyFilter();
}

void TCustDBMaintenanceForm::ShowVersions()
{
    ExistingVersionLabel->SetCaption(versionCaption(ExistingVersion));
    RequiredVersionLabel->SetCaption(versionCaption(RequiredVersion));
    UpdateCaptions();
    if (!(RequiredVersion > ExistingVersion))
        StatusLabel->SetCaption(dbmaint_messages::SCompatible);
}

void TCustDBMaintenanceForm::SetWebPendingCount(int Count)
{
    m_webPending = Count;
    WebIncompleteCountLabel->SetCaption(QString::number(Count));
    WebIncompleteCaption->setVisible(Count > 0);
    WebIncompleteCountLabel->setVisible(Count > 0);
}

std::unique_ptr<admin::TWebDbDesktopContext> TCustDBMaintenanceForm::TryBuildWebDbContext() const
{
    const std::optional<admin::TWebDbDesktopContext> c = admin::BuildWebDbContext(
        readOption, versionCaption(RequiredVersion), versionCaption(ExistingVersion),
        QHostInfo::localHostName(), qEnvironmentVariable("USER"));
    return c ? std::make_unique<admin::TWebDbDesktopContext>(*c) : nullptr;
}

admin::TWebDBMaintenanceRestClient *TCustDBMaintenanceForm::client()
{
    if (!FWebDbMaintenanceRestClient) {
        const QString base = admin::WebDbBaseUrl(readOption);
        if (base.isEmpty())
            return nullptr;
        FWebDbMaintenanceRestClient = std::make_unique<admin::TWebDBMaintenanceRestClient>(base);
    }
    return FWebDbMaintenanceRestClient.get();
}

void TCustDBMaintenanceForm::RefreshWebPendingCount()
{
    SetWebPendingCount(0);
    try {
        const auto context = TryBuildWebDbContext();
        admin::TWebDBMaintenanceRestClient *c = context ? client() : nullptr;
        if (c)
            SetWebPendingCount(int(c->GetPendingMigrations(*context).Migrations.size()));
    } catch (const Exception &) {
        SetWebPendingCount(0);
    }
}

bool TCustDBMaintenanceForm::TryStorePendingWebMigrations()
{
    if (!m_engine)
        return false;
    try {
        const auto context = TryBuildWebDbContext();
        admin::TWebDBMaintenanceRestClient *c = context ? client() : nullptr;
        if (!c)
            return false;
        int pending = 0;
        const int stored = admin::StorePendingWebMigrations(
            *m_engine, *c, *context, GetBuild(QCoreApplication::applicationFilePath()), &pending);
        SetWebPendingCount(pending);
        return stored > 0;
    } catch (const Exception &) {
        // An address that is refused leaves the service out; maintenance goes on.
        return false;
    }
}

QList<int> TCustDBMaintenanceForm::confirmRemoteRows()
{
    QList<int> ids;
    QString listing;
    for (const schema::ModificationRow &row :
         m_engine->rows(schema::ModificationFilter::ShowIncomplete)) {
        if (!schema::isWebMigrationRow(row))
            continue;
        ids << row.id;
        listing +=
            QStringLiteral("\n\n%1 (%2):\n%3").arg(row.description, row.entityName, row.statement);
    }
    if (ids.isEmpty() || !SuperMode)
        return {};
    if (MessageDlg(dbmaint_messages::SConfirmRemote + listing, mtConfirmation, mbYesNo) != mrYes)
        return {};
    return ids;
}

void TCustDBMaintenanceForm::reportRemoteOutcome(int Id, bool Succeeded)
{
    const auto context = TryBuildWebDbContext();
    if (context && FWebDbMaintenanceRestClient)
        admin::ReportRemoteOutcome(*m_engine, *FWebDbMaintenanceRestClient, *context, Id,
                                   Succeeded);
}

void TCustDBMaintenanceForm::ExecuteOneClick()
{
    const int id = currentId();
    if (!m_engine || id == 0)
        return;
    ProgressBar1->SetMax(2);
    ProgressBar1->SetPosition(1);
    m_engine->ProcessOneMaintenanceItem(id, true);
    ProgressBar1->SetPosition(2);
    RightsUpdateNeeded = true;
    UpdateCaptions();
}

void TCustDBMaintenanceForm::ExecuteAllClick(TObject *Sender)
{
    if (!m_engine)
        return;
    m_engine->OneLongHairyMessage.clear();
    m_engine->LocalExceptionCount = 0;
    if (ShowAllRB->Checked()) {
        ShowMessage(dbmaint_messages::SShowAllRefused);
        return;
    }
    TryStorePendingWebMigrations();
    const bool secure = SecureSsnOnlyRB->Checked();
    const QList<schema::ModificationRow> rows = m_engine->rows(Filter());
    if (rows.isEmpty() && Sender) {
        ShowMessage(dbmaint_messages::SNothingToProcess);
        return;
    }
    const QList<int> confirmed = confirmRemoteRows();
    const int total = int(rows.size());
    ProgressBar1->SetMax(total + 1);
    ProgressBar1->SetPosition(1);
    int failed = 0;
    bool yesToAll = false;
    for (int i = 0; i < total; ++i) {
        const schema::ModificationRow &row = rows.at(i);
        const bool remote = schema::isWebMigrationRow(row);
        if (remote && !confirmed.contains(row.id))
            continue;
        if (row.completed && !yesToAll) {
            const TModalResult answer = MessageDlg(dbmaint_messages::SPreviouslyCompleted,
                                                   mtConfirmation, mbYes | mbNo | mbYesToAll);
            if (answer == mrNo)
                break;
            yesToAll = answer == mrYesToAll;
        }
        const bool ok = m_engine->ProcessOneMaintenanceItem(row.id, false);
        if (remote)
            reportRemoteOutcome(row.id, ok);
        if (!ok) {
            ++failed;
            if (i + 1 < total && !yesToAll && Sender) {
                const TModalResult answer = MessageDlg(dbmaint_messages::SContinueAfterFailure,
                                                       mtConfirmation, mbYes | mbNo | mbYesToAll);
                if (answer == mrNo)
                    break;
                yesToAll = answer == mrYesToAll;
            }
        }
        ProgressBar1->SetPosition(i + 2);
        QCoreApplication::processEvents();
    }
    UpdateCaptions();
    QString summary;
    if (secure) {
        summary = (failed > 0 ? dbmaint_messages::SNotAllCompleted
                              : dbmaint_messages::SAllProceduresCompleted) +
                  QStringLiteral("\r%1 procedures attempted.\r%2 procedures failed.")
                      .arg(total)
                      .arg(failed);
    } else if (AllProceduresCompleted) {
        summary = dbmaint_messages::SUpdateCompleted;
    } else {
        summary = dbmaint_messages::SNotAllCompleted +
                  QStringLiteral("\r%1 procedures attempted.\r%2 procedures failed.")
                      .arg(total)
                      .arg(IncompleteCountLabel->Caption());
    }
    if (m_engine->LocalExceptionCount > 0)
        summary += QStringLiteral("\r\r%1").arg(m_engine->LocalExceptionCount) +
                   dbmaint_messages::SLocalExceptionsSkipped;
    ShowMessage(summary);
    if (!m_engine->OneLongHairyMessage.isEmpty())
        MessageDlg(dbmaint_messages::SReviewMessages + QStringLiteral("\r\r") +
                       m_engine->OneLongHairyMessage,
                   mtInformation, mbOK);
    try {
        UpdateRightsClick(nullptr);
    } catch (const Exception &error) {
        ShowMessage(dbmaint_messages::SRightsProblem + error.Message());
    }
}

void TCustDBMaintenanceForm::UpdateNowClick()
{
    ShowIncompleteRB->SetChecked(true);
    ExecuteAllClick(nullptr);
    Close();
}

void TCustDBMaintenanceForm::UpdateRightsClick(TObject *Sender)
{
    if (!m_engine)
        return;
    try {
        fb::Transaction t(m_attachment);
        m_attachment.executeImmediate(t, QStringLiteral("EXECUTE PROCEDURE CLONE_RIGHTS"));
        t.commit();
    } catch (const Exception &) {
        // The rights procedure may be missing on an old database; nothing to undo.
    }
    if (Sender)
        ShowMessage(dbmaint_messages::SRightsUpdated);
    RightsUpdateNeeded = false;
}

void TCustDBMaintenanceForm::UpdateDBVersion(double) {}

void TCustDBMaintenanceForm::FormShow()
{
    TScaledForm::FormShow();
    AdvancedSheet->SetTabVisible(SuperMode);
    SecureSsnOnlyRB->setVisible(SuperMode);
    PageControl1->SetActivePage(AutoUpdateSheet);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (PageControl1->ActivePage() == AutoUpdateSheet)
            UpdateCaptions();
    });
}

void TCustDBMaintenanceForm::FormClose(TCloseAction &Action)
{
    TScaledForm::FormClose(Action);
    FWebDbMaintenanceRestClient.reset();
    if (RightsUpdateNeeded) {
        try {
            UpdateRightsClick(nullptr);
        } catch (const Exception &error) {
            ShowMessage(dbmaint_messages::SRightsProblem + error.Message());
        }
    }
    UpdateCaptions();
}

TDBMaintenanceForm::TDBMaintenanceForm(QWidget *AOwner) : TCustDBMaintenanceForm(AOwner)
{
    SetCaption(QStringLiteral("DB Maintenance Form"));
}

void TDBMaintenanceForm::UpdateDBVersion(double Version)
{
    TCustDBMaintenanceForm::UpdateDBVersion(Version);
    // Invariant text: a decimal-comma locale must not store "1,48".
    schema::writeDatabaseVersion(Attachment(), schema::versionText(Version));
}

bool ShowDBMaintenance(bool AdminMode, const QString &DatabaseName,
                       const QString &ModificationTableName, double &ExistingVersion,
                       double RequiredVersion)
{
    TDatabase *database = Session.FindDatabase(DatabaseName);
    if (!database)
        database = AppDB.data();
    if (!database)
        return false;
    auto form = std::make_unique<TDBMaintenanceForm>();
    form->SuperMode = AdminMode;
    form->Initialize(database, ModificationTableName);
    const int known = schema::versionHundredths(form->DatabaseVersionText());
    if (known >= 0 && known / 100.0 > ExistingVersion)
        ExistingVersion = known / 100.0;
    form->ExistingVersion = ExistingVersion;
    form->RequiredVersion = RequiredVersion;
    form->TryStorePendingWebMigrations();
    form->SynchronizeProcedureData(false);
    form->ShowVersions();
    form->ShowModal();
    if (RequiredVersion > ExistingVersion) {
        if (form->AllProceduresCompleted) {
            ExistingVersion = RequiredVersion;
            ShowMessage(dbmaint_messages::SAllCompleted);
            form->UpdateDBVersion(RequiredVersion);
        } else {
            ShowMessage(dbmaint_messages::SNotCompleted);
        }
    }
    return true;
}
