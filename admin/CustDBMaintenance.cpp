/*
 * Brings a database's schema up to date from a two-page form, where administrators can also
 * inspect, edit and run single modifications. ShowDBMaintenance is the way in: it builds the form,
 * attaches it, loads the modifications, shows it modally and settles the new version afterwards.
 * The schema work is done by m_engine, while the form holds m_rows, a filtered snapshot that the
 * grid mirrors index for index. A change goes to the engine first, then m_rows is read again,
 * fillGrid rebuilds the grid and showCurrentRow refills the editors. Initialize has to run before
 * anything that needs the engine.
 */
#include "admin/CustDBMaintenance.h"

#include "admin/core/FBManagerTools.h"
#include "admin/core/VerInfo.h"
#include "admin/core/WebDBMaintenanceRestClient.h"
#include "controls/ScaledLibraryForm.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/core/zbvOptionsRules.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/fb/Service.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostInfo>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The parent owns the new label, so no caller deletes it. The name goes through QLatin1String and
// so must be plain Latin-1 text.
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

// The labels, the web context and the stored version all take their text from schema::versionText,
// so the three read alike.
QString versionCaption(double version)
{
    return schema::versionText(version);
}

/// Reads the site's options for the migration service (secrets decrypted).
std::optional<QString> readOption(const QString &name)
{
    // A missing option gives nullopt, which a caller can tell apart from an option that exists but
    // is empty.
    if (!OptionExists(name))
        return std::nullopt;
    const QString stored = GlobalOptionByName(name)->AsString();
    QString plain;
    // A value that does not decrypt is returned as it is stored, so an option kept in plain text
    // still works.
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
    // The engine was built over m_attachment, so it has to go before the attachment is detached.
    m_engine.reset();
    if (m_attachment.isAttached()) {
        // A destructor must not let an exception out, since that would end the program.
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
    // This text stays until ShowVersions finds that the required version is not above the existing
    // one.
    StatusLabel = label(AutoUpdateSheet, "StatusLabel", dbmaint_messages::SNeedsCheck);
    StatusLabel->setWordWrap(true);
    autoLayout->addWidget(StatusLabel);
    auto *values = new QFormLayout;
    ExistingVersionLabel = label(AutoUpdateSheet, "ExistingVersionLabel");
    RequiredVersionLabel = label(AutoUpdateSheet, "RequiredVersionLabel");
    TotalCountLabel = label(AutoUpdateSheet, "TotalCountLabel");
    IncompleteCountLabel = label(AutoUpdateSheet, "IncompleteCountLabel");
    // This caption is a member, unlike the other row captions, because SetWebPendingCount hides it
    // together with its number.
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
    // The three columns match the items fillGrid sets by index: 0 for the ID, 1 for the
    // description, 2 for the check mark.
    ModsGrid = new QTableWidget(0, 3, AdvancedSheet);
    ModsGrid->setObjectName(QStringLiteral("ModsGrid"));
    ModsGrid->setHorizontalHeaderLabels({QStringLiteral("ID"),
                                         QStringLiteral("Modification Description"),
                                         QStringLiteral("Completed")});
    ModsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ModsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Text is not typed into the cells; changes are made in the editors on the right and reach the
    // engine through PostEdits.
    ModsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ModsGrid->verticalHeader()->setVisible(false);
    ModsGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    auto *left = new QVBoxLayout;
    left->addWidget(ModsGrid, 1);
    DBNavigator1 = new QWidget(AdvancedSheet);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto *navigator = new QHBoxLayout(DBNavigator1);
    navigator->setContentsMargins(0, 0, 0, 0);
    navigator->setSpacing(2);
    auto navButton = [&](const char *name, const QString &caption, const QString &hint) {
        TButton *b = button(DBNavigator1, name, caption);
        b->setToolTip(hint);
        navigator->addWidget(b);
        return b;
    };
    NavFirstBtn = navButton("NavFirstBtn", QStringLiteral("|<"), QStringLiteral("First record"));
    NavPriorBtn = navButton("NavPriorBtn", QStringLiteral("<"), QStringLiteral("Prior record"));
    NavNextBtn = navButton("NavNextBtn", QStringLiteral(">"), QStringLiteral("Next record"));
    NavLastBtn = navButton("NavLastBtn", QStringLiteral(">|"), QStringLiteral("Last record"));
    NavInsertBtn = navButton("NavInsertBtn", QStringLiteral("+"), QStringLiteral("Insert record"));
    NavDeleteBtn = navButton("NavDeleteBtn", QStringLiteral("-"), QStringLiteral("Delete record"));
    NavPostBtn = navButton("NavPostBtn", QStringLiteral("Post"), QStringLiteral("Post edit"));
    NavCancelBtn =
        navButton("NavCancelBtn", QStringLiteral("Cancel"), QStringLiteral("Cancel edit"));
    navigator->addStretch();
    left->addWidget(DBNavigator1);
    advanced->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    auto *details = new QFormLayout;
    IDEdit = new TEdit(AdvancedSheet);
    IDEdit->setObjectName(QStringLiteral("IDEdit"));
    // The ID is the key of the record, so it is not edited as a plain field. IDEditBtn leads to
    // ChangeCurrentId, which has the engine move the record to the new ID.
    IDEdit->SetReadOnly(true);
    IDEditBtn = button(AdvancedSheet, "IDEditBtn", QStringLiteral("..."));
    // Wide enough for four dots in the button's own font plus 16 pixels, so the three-dot caption
    // fits.
    IDEditBtn->setMaximumWidth(IDEditBtn->fontMetrics().horizontalAdvance(QStringLiteral("....")) +
                               16);
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(IDEdit, 1);
    idRow->addWidget(IDEditBtn);
    DescriptionEdit = new TEdit(AdvancedSheet);
    DescriptionEdit->setObjectName(QStringLiteral("DescriptionEdit"));
    EntityTypeCombo = new TComboBox(AdvancedSheet);
    EntityTypeCombo->setObjectName(QStringLiteral("EntityTypeCombo"));
    EntityTypeCombo->SetStyle(csDropDownList);
    EntityTypeCombo->SetItems(schema::maint::EntityTypes());
    ActionCombo = new TComboBox(AdvancedSheet);
    ActionCombo->setObjectName(QStringLiteral("ActionCombo"));
    ActionCombo->SetStyle(csDropDownList);
    ActionCombo->SetItems(schema::maint::Actions());
    EntityNameEdit = new TEdit(AdvancedSheet);
    EntityNameEdit->setObjectName(QStringLiteral("EntityNameEdit"));
    ReplaceCB = new TCheckBox(AdvancedSheet);
    ReplaceCB->setObjectName(QStringLiteral("ReplaceCB"));
    ReplaceCB->SetCaption(QStringLiteral("Replace if Exists"));
    AttemptDateEdit = new TEdit(AdvancedSheet);
    AttemptDateEdit->setObjectName(QStringLiteral("AttemptDateEdit"));
    AttemptDateEdit->setEnabled(false);
    details->addRow(QStringLiteral("ID"), idRow);
    details->addRow(QStringLiteral("Description"), DescriptionEdit);
    details->addRow(QStringLiteral("Entity Type"), EntityTypeCombo);
    details->addRow(QStringLiteral("Action"), ActionCombo);
    details->addRow(QStringLiteral("Entity Name"), EntityNameEdit);
    details->addRow(QString(), ReplaceCB);
    right->addLayout(details);
    right->addWidget(new QLabel(QStringLiteral("SQL Statement"), AdvancedSheet));
    SQLStatementMemo = new TMemo(AdvancedSheet);
    SQLStatementMemo->setObjectName(QStringLiteral("SQLStatementMemo"));
    right->addWidget(SQLStatementMemo, 2);
    right->addWidget(new QLabel(QStringLiteral("Execution Messages"), AdvancedSheet));
    MessagesMemo = new TMemo(AdvancedSheet);
    MessagesMemo->setObjectName(QStringLiteral("MessagesMemo"));
    MessagesMemo->SetReadOnly(true);
    right->addWidget(MessagesMemo, 1);
    auto *attempt = new QFormLayout;
    attempt->addRow(QStringLiteral("Attempt Date"), AttemptDateEdit);
    right->addLayout(attempt);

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
    // Set before the toggled signals are connected below, so that building the form does not start
    // ApplyFilter.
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
    SaveToFileBtn = button(AdvancedSheet, "SaveToFileBtn", QStringLiteral("Save To File"));
    SpecialBtn = button(AdvancedSheet, "SpecialBtn", QStringLiteral("Special"));
    for (TButton *b : {ExecuteAllBtn, ExecuteOneBtn, UpdateRightsBtn, SaveToFileBtn, SpecialBtn})
        buttons->addWidget(b);
    right->addLayout(buttons);
    advanced->addLayout(right, 1);

    AdvancedPopup = new TPopupMenu(this);
    AdvancedPopup->setObjectName(QStringLiteral("AdvancedPopup"));
    EngageSuperPowers1 = new TMenuItem(AdvancedPopup);
    EngageSuperPowers1->SetName(QStringLiteral("EngageSuperPowers1"));
    EngageSuperPowers1->SetCaption(QStringLiteral("Engage SuperPowers!!!"));
    EngageSuperPowers1->SetAutoCheck(true);
    // Checked from the start, yet it has no effect by itself: EditorsWritable and ApplySuperPowers
    // also require SuperMode.
    EngageSuperPowers1->SetChecked(true);
    AdvancedPopup->Items()->Add(EngageSuperPowers1);
    AdvancedSheet->SetPopupMenu(AdvancedPopup);

    auto *progress = new QHBoxLayout;
    progress->addWidget(new QLabel(QStringLiteral("Progress:"), this));
    ProgressBar1 = new TProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    progress->addWidget(ProgressBar1, 1);
    layout->addLayout(progress);

    UpdateNowBtn->OnClick = [this](TObject *) { UpdateNowClick(); };
    CancelBtn->OnClick = [this](TObject *) { Close(); };
    // The sender carries meaning. The button passes itself, while UpdateNowClick calls the same
    // method with null and gets the stricter run that stops at the first failure.
    ExecuteAllBtn->OnClick = [this](TObject *) { ExecuteAllClick(ExecuteAllBtn); };
    ExecuteOneBtn->OnClick = [this](TObject *) { ExecuteOneClick(); };
    UpdateRightsBtn->OnClick = [this](TObject *) { UpdateRightsClick(UpdateRightsBtn); };
    for (TRadioButton *rb : {ShowAllRB, ShowIncompleteRB, SecureSsnOnlyRB})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            // Changing the filter toggles two radio buttons, one off and one on. Reacting only to
            // the one that goes on applies the filter once.
            if (on)
                ApplyFilter();
        });
    connect(ModsGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previous, int) {
                // The signal also fires when only the column changes; the editors already show
                // that row.
                if (row == previous)
                    return;
                // Leaving a row posts its edits, as a dataset does when it scrolls.
                if (m_editing && previous >= 0 && previous < m_rows.size()) {
                    // The target is remembered by ID and not by index, because posting reads
                    // m_rows again and may shift the rows. 0 means there is no row to go to.
                    const int target = row >= 0 && row < m_rows.size() ? m_rows.at(row).id : 0;
                    // Posting rebuilds the grid, which must not happen while the grid is still
                    // inside its own signal. The queued call runs once control is back in the
                    // event loop; until then m_shownId still names the row being left.
                    QMetaObject::invokeMethod(
                        this,
                        [this, target] {
                            try {
                                // Qt does not support exceptions passing through its event loop,
                                // so they are caught here and handed to the form's handler.
                                SelectId(target);
                            } catch (...) {
                                HandleEventException(this, std::current_exception());
                            }
                        },
                        Qt::QueuedConnection);
                    // Calling showCurrentRow now would overwrite the edits before the queued call
                    // has posted them.
                    return;
                }
                showCurrentRow();
            });
    // The four navigation buttons pass any index they like; moveTo brings it into range.
    NavFirstBtn->OnClick = [this](TObject *) { moveTo(0); };
    NavPriorBtn->OnClick = [this](TObject *) { moveTo(ModsGrid->currentRow() - 1); };
    NavNextBtn->OnClick = [this](TObject *) { moveTo(ModsGrid->currentRow() + 1); };
    NavLastBtn->OnClick = [this](TObject *) { moveTo(int(m_rows.size()) - 1); };
    NavInsertBtn->OnClick = [this](TObject *) { InsertRecord(); };
    NavDeleteBtn->OnClick = [this](TObject *) { DeleteRecord(); };
    NavPostBtn->OnClick = [this](TObject *) { PostEdits(); };
    NavCancelBtn->OnClick = [this](TObject *) { CancelEdits(); };
    IDEditBtn->OnClick = [this](TObject *) { EditIdClick(); };
    SpecialBtn->OnClick = [this](TObject *) { SpecialClick(); };
    SaveToFileBtn->OnClick = [this](TObject *) { SaveToFileClick(); };
    EngageSuperPowers1->OnClick = [this](TObject *) { ApplySuperPowers(); };
    // A Shift-click on the messages brings up the save button in SuperMode even where
    // ApplySuperPowers has hidden it, because SaveToFileClick itself asks only for SuperMode.
    MessagesMemo->OnMouseDown = [this](TObject *, TMouseButton, TShiftState Shift, int, int) {
        if (SuperMode && (Shift & ssShift))
            SaveToFileBtn->setVisible(true);
    };
    // While showCurrentRow fills the editors m_showing is set, so loading a row does not count as
    // an edit.
    auto edited = [this](TObject *) {
        if (!m_showing)
            setEditing(true);
    };
    DescriptionEdit->OnChange = edited;
    EntityNameEdit->OnChange = edited;
    SQLStatementMemo->OnChange = edited;
    ReplaceCB->OnClick = edited;
    // The combination check only warns. Its result is dropped here, so the edit stays open and the
    // user can pick another pair.
    auto checked = [this](TObject *) {
        if (m_showing)
            return;
        setEditing(true);
        CheckActionEntity();
    };
    EntityTypeCombo->OnChange = checked;
    ActionCombo->OnChange = checked;
    // Hides the web count and its caption until a count above zero arrives.
    SetWebPendingCount(0);
    resize(900, 520);
}

void TCustDBMaintenanceForm::Initialize(TDatabase *Database, const QString &TableName)
{
    // The form opens an attachment of its own with the program's connection parameters, so its
    // transactions run apart from those of Database.
    fb::ConnectionParams params = Database->Attachment().params();
    m_attachment.attach(params);
    // The version is read before the table can be made: a database without it counts as the
    // version the first scripts brought.
    m_databaseVersion = schema::databaseVersion(m_attachment, TableName);
    m_engine = std::make_unique<schema::ModificationEngine>(m_attachment, TableName);
    // The engine's notices and questions are routed to dialogs here, and this is done before the
    // engine is first put to work below.
    m_engine->inform = [](const QString &text) { ShowMessage(text); };
    m_engine->confirm = [](const QString &text) {
        return MessageDlg(text, mtConfirmation, mbYesNo) == mrYes;
    };
    m_engine->VerifyIBDBModTable();
    // Stays false until UpdateCaptions finds no incomplete row, so a form that never counted
    // cannot pass for a finished update.
    AllProceduresCompleted = false;
}

// Hands the shipped modifications and the version read in Initialize to the engine, then reloads
// the grid, since the engine's rows may have changed.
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
    // Also the answer when no button is checked, so there is always a valid filter.
    return schema::ModificationFilter::ShowIncomplete;
}

// Reads the rows again under the chosen filter and tries to stay on the same modification. Without
// an engine the grid is simply emptied.
void TCustDBMaintenanceForm::ApplyFilter()
{
    // Open edits are posted first, because fillGrid ends by reloading the editors and would lose
    // them.
    if (m_editing)
        PostEdits();
    const int keep = currentId();
    m_rows = m_engine ? m_engine->rows(Filter()) : QList<schema::ModificationRow>();
    fillGrid(keep);
}

// Rebuilds the grid from m_rows and selects SelectedId. If that ID is 0 or no longer passes the
// filter, the first row is selected instead.
void TCustDBMaintenanceForm::fillGrid(int SelectedId)
{
    {
        // Without the blocker, currentCellChanged would fire while the grid is half filled. It
        // ends with this inner block, and showCurrentRow then runs once, on the finished grid.
        const QSignalBlocker quiet(ModsGrid);
        ModsGrid->setRowCount(int(m_rows.size()));
        // -1 stands for an empty grid, where no cell can be made current.
        int selected = m_rows.isEmpty() ? -1 : 0;
        for (int r = 0; r < m_rows.size(); ++r) {
            const schema::ModificationRow &row = m_rows.at(r);
            ModsGrid->setItem(r, 0, new QTableWidgetItem(QString::number(row.id)));
            ModsGrid->setItem(r, 1, new QTableWidgetItem(row.description));
            auto *done = new QTableWidgetItem;
            done->setCheckState(row.completed ? Qt::Checked : Qt::Unchecked);
            ModsGrid->setItem(r, 2, done);
            if (SelectedId != 0 && row.id == SelectedId)
                selected = r;
        }
        if (selected >= 0)
            ModsGrid->setCurrentCell(selected, 0);
    }
    showCurrentRow();
}

// Returns 0 when no row is current. Callers test for 0, so it serves as "no modification"
// throughout the form.
int TCustDBMaintenanceForm::currentId() const
{
    const int r = ModsGrid->currentRow();
    return r >= 0 && r < m_rows.size() ? m_rows.at(r).id : 0;
}

// Looks in the engine's record list first, since that is where PostEdits writes, and falls back on
// the loaded row for an ID the list does not have. An ID found in neither gives an empty record.
schema::ModificationRecord TCustDBMaintenanceForm::recordOf(int Id) const
{
    if (m_engine) {
        const auto &list = m_engine->listRecords();
        if (const auto it = list.find(Id); it != list.end())
            return it->second;
    }
    for (const schema::ModificationRow &row : m_rows)
        if (row.id == Id)
            return row;
    return {};
}

// Fills the editors from two sources: the definition comes from recordOf, while the messages and
// the attempt date come from the row. With no current row everything is cleared.
void TCustDBMaintenanceForm::showCurrentRow()
{
    const int r = ModsGrid->currentRow();
    const bool has = r >= 0 && r < m_rows.size();
    const schema::ModificationRow row = has ? m_rows.at(r) : schema::ModificationRow();
    const schema::ModificationRecord record = has ? recordOf(row.id) : schema::ModificationRecord();
    m_showing = true;
    // PostEdits writes to this ID and not to the grid's current row, which may already have moved
    // on.
    m_shownId = has ? row.id : 0;
    IDEdit->SetText(has ? QString::number(row.id) : QString());
    DescriptionEdit->SetText(record.description);
    // Trimmed and in upper case, the same form in which PostEdits writes the type and the action
    // back.
    EntityTypeCombo->SetText(record.entityType.trimmed().toUpper());
    ActionCombo->SetText(record.action.trimmed().toUpper());
    EntityNameEdit->SetText(record.entityName);
    // Only "T" counts as set; an empty or any other value shows as unchecked.
    ReplaceCB->SetChecked(record.replaceIfExists.trimmed() == QLatin1String("T"));
    SQLStatementMemo->SetText(record.statement);
    MessagesMemo->SetText(row.messages);
    AttemptDateEdit->SetText(row.attemptDate.isValid()
                                 ? QLocale().toString(row.attemptDate, QLocale::ShortFormat)
                                 : QString());
    m_showing = false;
    // The editors now match the stored record, so Post and Cancel are switched off.
    setEditing(false);
}

// Editing cannot be switched on while the editors are read-only, so a stray change event leaves no
// edit to post.
void TCustDBMaintenanceForm::setEditing(bool Editing)
{
    m_editing = Editing && EditorsWritable();
    NavPostBtn->setEnabled(m_editing);
    NavCancelBtn->setEnabled(m_editing);
}

void TCustDBMaintenanceForm::moveTo(int Row)
{
    // std::clamp needs its lower bound not to exceed the upper one, and with no rows the range
    // would be 0 to -1.
    if (m_rows.isEmpty())
        return;
    // Out-of-range requests stop at the ends. With 3 rows, Next on the last one asks for 3 and
    // gets 2; Prior on the first asks for -1 and gets 0.
    ModsGrid->setCurrentCell(std::clamp(Row, 0, int(m_rows.size()) - 1), 0);
}

// Three things must hold together: SuperMode, the development variable being present in the
// environment, and the menu item being checked. Only the presence of the variable is tested, not
// its value.
bool TCustDBMaintenanceForm::EditorsWritable() const
{
    return SuperMode && Environment().hasVariable(dbmaint_messages::SDevelopmentVariable) &&
           EngageSuperPowers1->Checked();
}

// Brings the controls in line with the current powers. The Special button needs SuperMode and the
// menu item; the controls that change records also need the development variable. Call it again
// whenever one of these changes.
void TCustDBMaintenanceForm::ApplySuperPowers()
{
    const bool powers = SuperMode && EngageSuperPowers1->Checked();
    const bool writable = EditorsWritable();
    SpecialBtn->setVisible(powers);
    SaveToFileBtn->setVisible(writable);
    IDEditBtn->setVisible(writable);
    for (TEdit *edit : {DescriptionEdit, EntityNameEdit})
        edit->SetReadOnly(!writable);
    SQLStatementMemo->SetReadOnly(!writable);
    EntityTypeCombo->SetReadOnly(!writable);
    ActionCombo->SetReadOnly(!writable);
    ReplaceCB->SetReadOnly(!writable);
    for (TButton *b : {NavInsertBtn, NavDeleteBtn})
        b->setEnabled(writable);
    // Losing write access in the middle of an edit drops the edit and puts the stored values back.
    if (!writable && m_editing)
        CancelEdits();
    // Goes through setEditing again so that Post and Cancel follow the new rights.
    setEditing(m_editing);
}

bool TCustDBMaintenanceForm::CheckActionEntity()
{
    const QString action = ActionCombo->Text().trimmed().toUpper();
    const QString entity = EntityTypeCombo->Text().trimmed().toUpper();
    // A pair can only be judged once both halves are chosen, so picking the first combo of a new
    // record brings no message.
    if (!m_engine || action.isEmpty() || entity.isEmpty())
        return true;
    if (m_engine->ProcessActionEntity(false, action, entity, true).handled)
        return true;
    ShowMessage(schema::maint::SCombinationNotHandled);
    return false;
}

// Writes the editors back to the engine's list and stays on the posted record if the filter still
// shows it. It does nothing without an open edit, so callers may call it freely.
void TCustDBMaintenanceForm::PostEdits()
{
    // The row the editors show: the grid may already stand on the next one.
    const int id = m_shownId;
    if (!m_engine || !m_editing || id == 0)
        return;
    // Starting from the existing record keeps the fields that have no editor, such as the group,
    // rebuild and optional values.
    schema::ModificationRecord record = recordOf(id);
    record.id = id;
    record.description = DescriptionEdit->Text();
    record.entityType = EntityTypeCombo->Text().trimmed().toUpper();
    record.action = ActionCombo->Text().trimmed().toUpper();
    record.entityName = EntityNameEdit->Text();
    record.replaceIfExists = ReplaceCB->Checked() ? QStringLiteral("T") : QStringLiteral("F");
    record.statement = SQLStatementMemo->Text();
    m_engine->postListRecord(record);
    // Cleared only after the engine has taken the record: if the call above throws, the edit is
    // still open and nothing typed is lost.
    m_editing = false;
    m_rows = m_engine->rows(Filter());
    fillGrid(id);
}

void TCustDBMaintenanceForm::CancelEdits()
{
    m_editing = false;
    showCurrentRow();
}

// Finishes the row change begun in the grid's signal: posts the old row, then goes to Id.
// PostEdits has put the grid back on the posted row, so the move has to come second.
void TCustDBMaintenanceForm::SelectId(int Id)
{
    if (m_editing)
        PostEdits();
    // If Id is 0 or has dropped out of the filter, nothing matches and the grid stays where
    // PostEdits left it.
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows.at(r).id == Id) {
            // The signal is held back because showCurrentRow is called below in any case, even
            // when no row matched.
            const QSignalBlocker quiet(ModsGrid);
            ModsGrid->setCurrentCell(r, 0);
        }
    showCurrentRow();
}

void TCustDBMaintenanceForm::InsertRecord()
{
    if (!m_engine || !EditorsWritable())
        return;
    if (m_editing)
        PostEdits();
    // The engine picks the ID and is told whether the "VudoriVID Only" filter is on. The new
    // record is then selected through the ID it returns.
    const schema::ModificationRecord record = m_engine->insertNewRecord(SecureSsnOnlyRB->Checked());
    m_rows = m_engine->rows(Filter());
    fillGrid(record.id);
}

void TCustDBMaintenanceForm::DeleteRecord()
{
    const int id = currentId();
    if (!m_engine || !EditorsWritable() || id == 0)
        return;
    if (MessageDlg(dbmaint_messages::SDeleteRecord, mtConfirmation,
                   TMsgDlgButtons(mbOK | mbCancel)) != mrOk)
        return;
    const int row = ModsGrid->currentRow();
    // Open edits belong to the record being deleted, so they are dropped rather than posted.
    m_editing = false;
    m_engine->deleteRecord(id);
    m_rows = m_engine->rows(Filter());
    // Selects the row that moved into the gap, or the last one if the end was deleted. With IDs
    // 10, 11, 12, deleting 11 selects 12 and deleting 12 selects 11; an empty list gives 0.
    fillGrid(row < m_rows.size() ? m_rows.value(row).id
                                 : (m_rows.isEmpty() ? 0 : m_rows.last().id));
}

// Only asks for the text; ChangeCurrentId repeats the checks and does the conversion, so it can
// also be called without the dialog.
void TCustDBMaintenanceForm::EditIdClick()
{
    const int id = currentId();
    if (!m_engine || !EditorsWritable() || id == 0)
        return;
    QString value = QString::number(id);
    if (ScaledInputQuery(dbmaint_messages::SEditIdCaption, dbmaint_messages::SEditIdPrompt, value))
        ChangeCurrentId(value);
}

void TCustDBMaintenanceForm::ChangeCurrentId(const QString &value)
{
    const int id = currentId();
    if (!m_engine || !EditorsWritable() || id == 0)
        return;
    bool number = false;
    // Spaces around the number are accepted, so " 42 " gives 42. Text such as "12a" or a number
    // too large for int leaves the flag false and raises the exception.
    const int newId = value.trimmed().toInt(&number);
    if (!number)
        throw Exception(dbmaint_messages::SInvalidInteger);
    // Edits are posted under the old ID first, since m_shownId still holds it and the record is
    // still filed there.
    if (m_editing)
        PostEdits();
    m_engine->changeRecordId(id, newId);
    m_rows = m_engine->rows(Filter());
    fillGrid(newId);
}

void TCustDBMaintenanceForm::SpecialClick()
{
    if (!m_engine || !SuperMode)
        return;
    ShowMessage(dbmaint_messages::SSpecialWarning);
    // Rebuilds the engine's record list from the table and returns the count shown below;
    // ApplyFilter then brings the grid up to date.
    const int count = m_engine->rebuildListFromTable();
    ApplyFilter();
    ShowMessage(dbmaint_messages::SSpecialDone + QString::number(count));
}

void TCustDBMaintenanceForm::SaveToFileClick(const QString &Folder)
{
    if (!m_engine || !SuperMode)
        return;
    // The client dataset's own file format, with the list's columns.
    TClientDataSet list;
    // AppendRecord fills the columns by position, so the order of these definitions and of the
    // values below must be changed together.
    TFieldDefs &defs = list.FieldDefs();
    defs.Add(QStringLiteral("MODIFICATION_ID"), ftInteger);
    defs.Add(QStringLiteral("MODIFICATION_DESCRIPTION"), ftString, 255);
    defs.Add(QStringLiteral("ENTITY_TYPE"), ftString, 50);
    defs.Add(QStringLiteral("ENTITY_NAME"), ftString, 100);
    defs.Add(QStringLiteral("MAINTENANCE_ACTION"), ftString, 35);
    defs.Add(QStringLiteral("REPLACE_IF_EXISTS"), ftString, 1);
    defs.Add(QStringLiteral("SQL_STATEMENT"), ftMemo);
    defs.Add(QStringLiteral("REQUIRES_ZORV_DB_MODEL_REBUILD"), ftString, 1);
    defs.Add(QStringLiteral("MODIFICATION_GROUP"), ftString, 35);
    defs.Add(QStringLiteral("OPTIONAL"), ftString, 1);
    list.CreateDataSet();
    // Takes the engine's whole list, whatever filter the grid is showing.
    for (const auto &[id, record] : m_engine->listRecords())
        list.AppendRecord({id, record.description, record.entityType, record.entityName,
                           record.action, record.replaceIfExists, record.statement, record.rebuild,
                           record.group, record.optional});
    // Without a folder the file goes into the program's own directory.
    const QString folder = Folder.isEmpty() ? Environment().programDirectory() : Folder;
    list.SaveToFile(QDir(folder).filePath(dbmaint_messages::SListFileName));
    ShowMessage(dbmaint_messages::SFileSaved);
}

void TCustDBMaintenanceForm::UpdateCaptions()
{
    // Under the "VudoriVID Only" filter the counts and AllProceduresCompleted keep their last
    // values.
    if (!m_engine || SecureSsnOnlyRB->Checked())
        return;
    // Counted by a separate query and not from m_rows, which holds only what the current filter
    // lets through.
    const int incomplete = int(m_engine->rows(schema::ModificationFilter::ShowIncomplete).size());
    AllProceduresCompleted = incomplete == 0;
    IncompleteCountLabel->SetCaption(QString::number(incomplete));
    TotalCountLabel->SetCaption(
        QString::number(m_engine->rows(schema::ModificationFilter::ShowAll).size()));
    ApplyFilter();
}

// ExistingVersion and RequiredVersion must be set before this is called, as ShowDBMaintenance
// does.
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

// Returns null when BuildWebDbContext gives no context; callers take that to mean the service is
// not in use. Both versions go into it, so they have to be set first.
std::unique_ptr<admin::TWebDbDesktopContext> TCustDBMaintenanceForm::TryBuildWebDbContext() const
{
    const std::optional<admin::TWebDbDesktopContext> c = admin::BuildWebDbContext(
        readOption, versionCaption(RequiredVersion), versionCaption(ExistingVersion),
        QHostInfo::localHostName(), qEnvironmentVariable("USER"));
    return c ? std::make_unique<admin::TWebDbDesktopContext>(*c) : nullptr;
}

// Creates the client on first use and keeps it until FormClose. The form owns it, so the pointer
// must not be deleted or held past that point. Null means no base address is set up.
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
    // Starts from zero, so a missing context or client leaves the count hidden and not at an older
    // number.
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

// Fetches the service's pending migrations and stores them through the engine. True means at least
// one was stored; a missing engine, context or client and a caught exception all give false, so
// maintenance can go on without the service.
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
        // The number pending is shown even when none had to be stored, which is why it comes back
        // separately from the result.
        SetWebPendingCount(pending);
        return stored > 0;
    } catch (const Exception &) {
        // An address that is refused leaves the service out; maintenance goes on.
        return false;
    }
}

// Collects the incomplete rows that came from the web service and asks for one consent to all of
// them, showing each statement in full. The returned IDs are the only service rows ExecuteAllClick
// will run.
QList<int> TCustDBMaintenanceForm::confirmRemoteRows()
{
    QList<int> ids;
    QString listing;
    for (const schema::ModificationRow &row :
         m_engine->rows(schema::ModificationFilter::ShowIncomplete)) {
        if (!schema::isWebMigrationRow(row))
            continue;
        ids << row.id;
        // Passing the three texts in one arg call replaces them in a single pass, so a "%1" inside
        // a statement is not taken for a placeholder.
        listing +=
            QStringLiteral("\n\n%1 (%2):\n%3").arg(row.description, row.entityName, row.statement);
    }
    // Outside SuperMode nothing is confirmed and no question is asked, so "Update Now!" then
    // leaves the service's rows alone.
    if (ids.isEmpty() || !SuperMode)
        return {};
    if (MessageDlg(dbmaint_messages::SConfirmRemote + listing, mtConfirmation, mbYesNo) != mrYes)
        return {};
    return ids;
}

void TCustDBMaintenanceForm::reportRemoteOutcome(int Id, bool Succeeded)
{
    const auto context = TryBuildWebDbContext();
    // Uses the client only if one already exists and does not create one just to report.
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
    // Makes FormClose refresh the rights, so that several single runs share one refresh.
    RightsUpdateNeeded = true;
    UpdateCaptions();
}

// Runs the rows of the current filter in order. A null Sender means "Update Now!": it always
// offers a backup when something will change and stops at the first failure, whereas the button
// asks whether to go on.
void TCustDBMaintenanceForm::ExecuteAllClick(TObject *Sender)
{
    if (!m_engine)
        return;
    // Messages and the exception count belong to one run; left over, they would show up in the
    // next summary.
    m_engine->OneLongHairyMessage.clear();
    m_engine->LocalExceptionCount = 0;
    if (ShowAllRB->Checked()) {
        ShowMessage(dbmaint_messages::SShowAllRefused);
        return;
    }
    // Comes before the rows are read, so that migrations stored now take part in this run.
    TryStorePendingWebMigrations();
    const bool secure = SecureSsnOnlyRB->Checked();
    const QList<schema::ModificationRow> rows = m_engine->rows(Filter());
    // "Update Now!" carries on with an empty list, so that the counts, the summary and the rights
    // are still brought up to date.
    if (rows.isEmpty() && Sender) {
        ShowMessage(dbmaint_messages::SNothingToProcess);
        return;
    }
    const QList<int> confirmed = confirmRemoteRows();
    // "Update Now!" and the service's statements change the live database: a backup first.
    const bool changes = std::any_of(rows.begin(), rows.end(), [&](const auto &row) {
        return !schema::isWebMigrationRow(row) || confirmed.contains(row.id);
    });
    // Started from the button, a run asks for a backup only if service rows were confirmed.
    // Anything but a finished or declined backup ends the run here, before a statement has been
    // executed.
    if (changes && (!Sender || !confirmed.isEmpty()) && !OfferBackup())
        return;
    const int total = int(rows.size());
    // The bar starts at 1 and stands at i + 2 after row i. With 3 rows the maximum is 4 and the
    // steps are 2, 3 and 4.
    ProgressBar1->SetMax(total + 1);
    ProgressBar1->SetPosition(1);
    int failed = 0;
    bool yesToAll = false;
    // "Update Now!" stops at the first failure: later modifications may build on it.
    std::optional<schema::ModificationRow> stoppedAt;
    for (int i = 0; i < total; ++i) {
        const schema::ModificationRow &row = rows.at(i);
        const bool remote = schema::isWebMigrationRow(row);
        // Without consent the row is passed over and remains incomplete for a later run.
        if (remote && !confirmed.contains(row.id))
            continue;
        // "No" ends the whole run, not just this row. "Yes to All" also silences the question
        // asked after a failure, as both share yesToAll.
        if (row.completed && !yesToAll) {
            const TModalResult answer = MessageDlg(dbmaint_messages::SPreviouslyCompleted,
                                                   mtConfirmation, mbYes | mbNo | mbYesToAll);
            if (answer == mrNo)
                break;
            yesToAll = answer == mrYesToAll;
        }
        const bool ok = m_engine->ProcessOneMaintenanceItem(row.id, false);
        // The service is told of failures as well as successes.
        if (remote)
            reportRemoteOutcome(row.id, ok);
        if (!ok) {
            ++failed;
            if (!Sender) {
                // Read again from the engine, because the copy in rows was taken before the
                // attempt and lacks its messages.
                stoppedAt = m_engine->row(row.id);
                break;
            }
            // After the last row there is nothing left to continue with, so the question is left
            // out.
            if (i + 1 < total && !yesToAll) {
                const TModalResult answer = MessageDlg(dbmaint_messages::SContinueAfterFailure,
                                                       mtConfirmation, mbYes | mbNo | mbYesToAll);
                if (answer == mrNo)
                    break;
                yesToAll = answer == mrYesToAll;
            }
        }
        ProgressBar1->SetPosition(i + 2);
        // This loop holds the GUI thread, so pending events are handled here to let the bar
        // repaint.
        QCoreApplication::processEvents();
    }
    // Must come before the summary, which relies on the AllProceduresCompleted value and the
    // incomplete count it refreshes.
    UpdateCaptions();
    QString summary;
    // UpdateCaptions does nothing under this filter, so the outcome is judged by the failures
    // counted in the loop.
    if (secure) {
        summary = (failed > 0 ? dbmaint_messages::SNotAllCompleted
                              : dbmaint_messages::SAllProceduresCompleted) +
                  QStringLiteral("\r%1 procedures attempted.\r%2 procedures failed.")
                      .arg(total)
                      .arg(failed);
    } else if (stoppedAt) {
        // The number goes in first and then both texts in one pass, so a percent sign in the
        // engine's messages is not read as a placeholder.
        summary = dbmaint_messages::SUpdateStopped.arg(stoppedAt->id)
                      .arg(stoppedAt->description, stoppedAt->messages.trimmed());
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
        // Null keeps the refresh quiet, so no message about the rights follows the summary.
        UpdateRightsClick(nullptr);
    } catch (const Exception &error) {
        ShowMessage(dbmaint_messages::SRightsProblem + error.Message());
    }
}

// True means the run may go ahead: either the backup was written or the user chose to do without.
// Cancelling the question, choosing no file or a failed backup all return false.
bool TCustDBMaintenanceForm::OfferBackup()
{
    const TModalResult answer =
        MessageDlg(dbmaint_messages::SOfferBackup, mtConfirmation, mbYesNoCancel, mbYes);
    if (answer == mrNo)
        return true;
    if (answer != mrYes)
        return false;
    const fb::ConnectionParams &params = m_attachment.params();
    // Proposes a file in the home directory, named from the database and the current time.
    const QString proposed = QDir::home().filePath(
        admin::BackupStem(params.database, Environment().now()) + QStringLiteral(".fbk"));
    const QString file = Prompts().chooseSaveFile(dbmaint_messages::SBackupCaption, proposed,
                                                  dbmaint_messages::SBackupFilter);
    if (file.isEmpty())
        return false;
    try {
        // Lives only inside the try block, so it is gone before the success or the failure message
        // appears.
        TWaitCursor hourglass;
        fb::backupDatabase(params, file);
    } catch (const Exception &error) {
        ShowMessage(dbmaint_messages::SBackupFailed + error.Message());
        return false;
    }
    ShowMessage(dbmaint_messages::SBackupWritten.arg(QDir::toNativeSeparators(file)));
    return true;
}

void TCustDBMaintenanceForm::UpdateNowClick()
{
    // The run follows the filter and refuses "Show All", so the filter is set first, whatever was
    // chosen on the other page.
    ShowIncompleteRB->SetChecked(true);
    ExecuteAllClick(nullptr);
    // Closes whatever the outcome; ShowDBMaintenance then reads AllProceduresCompleted to decide
    // about the version.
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
    // Only a click on the button is answered with a message; the calls with null come from the end
    // of a run and from FormClose.
    if (Sender)
        ShowMessage(dbmaint_messages::SRightsUpdated);
    // Keeps FormClose from running the procedure a second time.
    RightsUpdateNeeded = false;
}

// Stores nothing at this level; TDBMaintenanceForm adds the writing.
void TCustDBMaintenanceForm::UpdateDBVersion(double) {}

// SuperMode has to be set before the form is shown, since the Advanced page, its menu item and the
// extra filter are shown or hidden here.
void TCustDBMaintenanceForm::FormShow()
{
    TScaledForm::FormShow();
    AdvancedSheet->SetTabVisible(SuperMode);
    SecureSsnOnlyRB->setVisible(SuperMode);
    EngageSuperPowers1->SetVisible(SuperMode);
    ApplySuperPowers();
    PageControl1->SetActivePage(AutoUpdateSheet);
    // Connected after the first page has been chosen, so that opening the form does not count the
    // rows again. Later, coming back to the first page refreshes its numbers.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (PageControl1->ActivePage() == AutoUpdateSheet)
            UpdateCaptions();
    });
}

void TCustDBMaintenanceForm::FormClose(TCloseAction &Action)
{
    TScaledForm::FormClose(Action);
    FWebDbMaintenanceRestClient.reset();
    // Edits still open are posted on closing, just as they are when the user leaves a row.
    if (m_editing)
        PostEdits();
    if (RightsUpdateNeeded) {
        try {
            UpdateRightsClick(nullptr);
        } catch (const Exception &error) {
            ShowMessage(dbmaint_messages::SRightsProblem + error.Message());
        }
    }
    // The last recount, whose AllProceduresCompleted is read by ShowDBMaintenance after the form
    // has closed.
    UpdateCaptions();
}

TDBMaintenanceForm::TDBMaintenanceForm(QWidget *AOwner) : TCustDBMaintenanceForm(AOwner)
{
    SetCaption(QStringLiteral("DB Maintenance Form"));
}

// Writes the version through the form's own attachment, so the form must still exist when this is
// called.
void TDBMaintenanceForm::UpdateDBVersion(double Version)
{
    TCustDBMaintenanceForm::UpdateDBVersion(Version);
    // Invariant text: a decimal-comma locale must not store "1,48".
    schema::writeDatabaseVersion(Attachment(), schema::versionText(Version));
}

// Runs the whole maintenance session. False means only that no database was found; true does not
// say that the update succeeded. ExistingVersion is both input and output: it is raised to the
// version found in the database, and to RequiredVersion once all procedures are complete.
bool ShowDBMaintenance(bool AdminMode, const QString &DatabaseName,
                       const QString &ModificationTableName, double &ExistingVersion,
                       double RequiredVersion)
{
    TDatabase *database = Session.FindDatabase(DatabaseName);
    // An unknown name falls back on the application's main database.
    if (!database)
        database = AppDB.data();
    if (!database)
        return false;
    auto form = std::make_unique<TDBMaintenanceForm>();
    form->SuperMode = AdminMode;
    form->Initialize(database, ModificationTableName);
    const int known = schema::versionHundredths(form->DatabaseVersionText());
    // The version is compared in hundredths, with a negative value skipped. A stored 148 stands
    // for 1.48 and raises a passed 1.40 to 1.48, while a passed 1.50 stays, so the caller's value
    // is never lowered.
    if (known >= 0 && known / 100.0 > ExistingVersion)
        ExistingVersion = known / 100.0;
    // Both versions are set before the next step, whose web context includes them.
    form->ExistingVersion = ExistingVersion;
    form->RequiredVersion = RequiredVersion;
    form->TryStorePendingWebMigrations();
    // Comes after the web migrations are stored, and ends by loading the rows, so those appear in
    // the grid as well.
    form->SynchronizeProcedureData(false);
    form->ShowVersions();
    form->ShowModal();
    // Tested after the dialog closes. If the database was already new enough, neither message
    // appears and the stored version is left as it is.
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
