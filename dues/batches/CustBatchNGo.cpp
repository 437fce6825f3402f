/*
 * Runs a window that shows a list of batches above the transactions of the batch under the cursor.
 * ResetBatches builds the batch statement from the permission record's preferences and opens it.
 * When the cursor then moves, batchScrolled restarts a short timer, whose handler calls
 * DisplayTransactions to count the batch, pick a page and open the transactions. Button states are
 * worked out from a snapshot of both lists in WindowState. The shared flag m_holdStill mutes
 * scroll events while code moves or reopens a list, so such code has to bring the transactions and
 * buttons up to date itself afterwards.
 */
#include "dues/batches/CustBatchNGo.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/batches/BatchPostings.h"
#include "dues/batches/BatchSelection.h"
#include "dues/data/Data.h"
#include "framework/MainOption.h"
#include "framework/core/GenutilNames.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/csPropertySaver.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

using namespace dues;
namespace bwmsg = dues::batchwin_messages;

namespace {

/// Paints a row's background as the window decides, under the grid's own text.
class BatchWinRowDelegate : public QStyledItemDelegate
{
public:
    // The callback takes a zero-based view row and returns an invalid QColor when the row should
    // keep its normal look.
    BatchWinRowDelegate(QObject *parent, std::function<QColor(int)> background)
        : QStyledItemDelegate(parent), m_background(std::move(background))
    {
    }

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills the option from the model first; run later, it could overwrite the
        // colours set below.
        QStyledItemDelegate::initStyleOption(option, index);
        // A selected row keeps the style's own selection colours, so the selection stays visible
        // on a coloured row too.
        if (option->state & QStyle::State_Selected)
            return;
        const QColor colour = m_background(index.row());
        if (colour.isValid()) {
            option->backgroundBrush = colour;
            // The window's row colours are light, so the text is forced to black to stay readable
            // under a palette with light text.
            option->palette.setColor(QPalette::Text, Qt::black);
        }
    }

private:
    std::function<QColor(int)> m_background;
};

// Returns a closed query with no statement. The owner deletes it through Qt's parent and child
// rule, so callers keep plain pointers.
TQuery *batchWinQuery(QObject *owner, const char *name)
{
    auto *query = new TQuery(owner);
    query->setObjectName(QLatin1String(name));
    query->SetDatabaseName(MainConnectionDatabaseName);
    return query;
}

// Replaces a query's statement and parameter values and leaves it closed; opening it is up to the
// caller. The stored type of each value picks the parameter type: a QDate becomes a date-time, an
// int an integer, and everything else goes through as a string.
void batchWinBind(TQuery *query, const TBoundSQL &sql)
{
    query->Close();
    query->SQL().SetText(sql.text());
    // Parameters are looked up by name in the new statement, so the text has to be in place before
    // this loop.
    for (const auto &[name, value] : sql.Params) {
        TParam &param = query->ParamByName(name);
        switch (value.typeId()) {
        case QMetaType::QDate:
            // A plain date is bound as midnight at the start of that day, since the parameter
            // takes a date-time.
            param.SetAsDateTime(TDateTime::fromDateTime(value.toDate(), QTime(0, 0)));
            break;
        case QMetaType::Int:
            param.SetAsInteger(value.toInt());
            break;
        default:
            param.SetAsString(value.toString());
            break;
        }
    }
}

// A missing option and an option holding zero both come back as an invalid QDate, so callers have
// one test, isValid(), for "not set".
QDate batchWinOptionDate(const char *name)
{
    const QString option = QLatin1String(name);
    if (!OptionExists(option))
        return QDate();
    const TDateTime value = GlobalOptionByName(option)->AsDate();
    return value.value() == 0 ? QDate() : value.toDate();
}

// Only creates and labels the button. Layout is done in buildControls and the click handler is
// attached in wireHandlers, which finds the button through its member pointer.
TButton *batchWinButton(QWidget *parent, const char *name, const QString &caption,
                        const QString &hint = QString())
{
    auto *button = new TButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    if (!hint.isEmpty())
        button->SetHint(hint);
    return button;
}

} // namespace

// The build order matters: the grids in buildControls bind to data sources made in
// buildComponents, and wireHandlers dereferences objects from both. The listener comes last, so a
// change from elsewhere cannot arrive before the lists exist.
TCustomBatchNGoForm::TCustomBatchNGoForm(QWidget *AOwner) : TEntryForm(AOwner)
{
    setObjectName(QStringLiteral("CustomBatchNGoForm"));
    SetCaption(bwmsg::SBaseCaption);
    buildComponents();
    buildControls();
    // Tall enough for the batch list and the whole large-batch notice under it.
    resize(720, 600);
    wireHandlers();
    // The callback captures this, so the returned handle is kept for the destructor to unregister
    // it.
    m_batchListener = AddBatchChangedListener([this](int BatchTableID) {
        // Told from another window's save: a failure here is this window's to show.
        guarded([this, BatchTableID] { BatchChanged(BatchTableID); });
    });
}

// The queries are children of the window, so Qt deletes them in a base destructor, after this
// class's members are destroyed. Their callbacks capture this and are cleared here for that
// reason, and the listener is removed before anything else.
TCustomBatchNGoForm::~TCustomBatchNGoForm()
{
    RemoveBatchChangedListener(m_batchListener);
    // The lists' last events must not reach this part of the window, which is gone by then.
    BatchBDSScrollDelay->stop();
    for (TDataSet *dataSet :
         {static_cast<TDataSet *>(BatchSDS), static_cast<TDataSet *>(TransSDS)}) {
        dataSet->AfterScroll = nullptr;
        dataSet->OnCalcFields = nullptr;
        dataSet->AfterOpen = nullptr;
    }
}

void TCustomBatchNGoForm::buildComponents()
{
    csPropertySaver1 = new TcsPropertySaver(this);
    csPropertySaver1->setObjectName(QStringLiteral("csPropertySaver1"));
    csPropertySaver1->SetAppCompany(QStringLiteral("ZBV"));
    csPropertySaver1->SetAppFamily(QStringLiteral("Tallyhall"));
    csPropertySaver1->SetAppName(QStringLiteral("General"));
    // Loaded after the lists are shown and stored when the window closes.
    csPropertySaver1->SetAutoLoad(TcsAutoLoad::alNone);
    csPropertySaver1->SetAutoStore(TcsAutoSave::asNone);
    BatchSDS = batchWinQuery(this, "BatchSDS");
    BatchDS = new TDataSource(this);
    BatchDS->setObjectName(QStringLiteral("BatchDS"));
    BatchDS->SetDataSet(BatchSDS);
    TransSDS = batchWinQuery(this, "TransSDS");
    TransDS = new TDataSource(this);
    TransDS->setObjectName(QStringLiteral("TransDS"));
    TransDS->SetDataSet(TransSDS);
    // These two columns are not read from the statement but worked out for each record in
    // OnCalcFields, through transCalcFields. Their names have to match the entries in
    // TransGridColumns.
    for (const char *name : {"FullName", "DescLookup"}) {
        auto *field = new TStringField(TransSDS);
        field->setObjectName(QStringLiteral("TransSDS") + QLatin1String(name));
        field->SetFieldName(QLatin1String(name));
        field->SetSize(80);
        field->SetFieldKind(fkCalculated);
        field->SetDataSet(TransSDS);
    }
    SizeQuery = batchWinQuery(this, "SizeQuery");
    SizeQuery->SQL().SetText(SSizeQuery);
    ActivityDescriptionBDS = batchWinQuery(this, "ActivityDescriptionBDS");
    ActivityDescriptionBDS->SQL().SetText(
        QStringLiteral("Select Activity_Code, Description from Activity_type"));
    BatchBDSScrollDelay = new QTimer(this);
    BatchBDSScrollDelay->setObjectName(QStringLiteral("BatchBDSScrollDelay"));
    // Single shot with a restart on every scroll means only the row the user rests on is loaded.
    // Ten rows passed at 100 ms intervals restart the timer ten times, and one load follows 400 ms
    // after the last.
    BatchBDSScrollDelay->setSingleShot(true);
    BatchBDSScrollDelay->setInterval(400);
    // WindowState judges whether there are transactions through this pointer, so it must be set
    // before the first SetBtnStates. It starts on the window's own list.
    TargetTransSDS = TransSDS;
}

void TCustomBatchNGoForm::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    BatchSplitter = new QSplitter(Qt::Vertical, this);
    BatchSplitter->setObjectName(QStringLiteral("BatchSplitter"));
    // Together with the minimum heights of 100 and 50 below, this keeps either pane from being
    // dragged out of sight.
    BatchSplitter->setChildrenCollapsible(false);
    outer->addWidget(BatchSplitter);

    // The batches with their buttons and the selection text.
    BatchPanel = new TPanel(BatchSplitter);
    BatchPanel->setObjectName(QStringLiteral("BatchPanel"));
    BatchPanel->setMinimumHeight(100);
    auto *batchRow = new QHBoxLayout(BatchPanel);
    auto *batchLeft = new QVBoxLayout;
    BatchGRD = new TzbvDBGrid(BatchPanel);
    BatchGRD->setObjectName(QStringLiteral("BatchGRD"));
    BatchGRD->SetReadOnly(true);
    BatchGRD->SetDataSource(BatchDS);
    BatchGRD->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several batches can be selected at once; SelectedBatchIDs collects them, and the scroll
    // handler takes care not to reduce such a selection to one row.
    BatchGRD->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The colour is asked for when a row is painted, so a change in what BatchRowBackground
    // depends on needs a repaint of the viewport and no new query.
    BatchGRD->setItemDelegate(
        new BatchWinRowDelegate(BatchGRD, [this](int row) { return BatchRowBackground(row); }));
    batchLeft->addWidget(BatchGRD, 1);
    auto *selectionRow = new QHBoxLayout;
    BatchSelectionLabel = new TLabel(BatchPanel);
    BatchSelectionLabel->setObjectName(QStringLiteral("BatchSelectionLabel"));
    BatchSelectionLabel->SetCaption(QStringLiteral("Batch Selection:"));
    BatchSelectionMemo = new TMemo(BatchPanel);
    BatchSelectionMemo->setObjectName(QStringLiteral("BatchSelectionMemo"));
    BatchSelectionMemo->SetReadOnly(true);
    BatchSelectionMemo->setMaximumHeight(52);
    ModifyButton = batchWinButton(BatchPanel, "ModifyButton", QStringLiteral("Modify"));
    selectionRow->addWidget(BatchSelectionLabel);
    selectionRow->addWidget(BatchSelectionMemo, 1);
    selectionRow->addWidget(ModifyButton);
    batchLeft->addLayout(selectionRow);
    batchRow->addLayout(batchLeft, 1);

    BatchButtonPanel = new QWidget(BatchPanel);
    BatchButtonPanel->setObjectName(QStringLiteral("BatchButtonPanel"));
    auto *batchButtons = new QVBoxLayout(BatchButtonPanel);
    batchButtons->setContentsMargins(0, 0, 0, 0);
    NewBatchBtn = batchWinButton(BatchButtonPanel, "NewBatchBtn", QStringLiteral("&New Batch"),
                                 QStringLiteral("Start a new batch of transactions"));
    EditBatchBtn = batchWinButton(BatchButtonPanel, "EditBatchBtn", QStringLiteral("Edit Batch"),
                                  QStringLiteral("Edit batch details"));
    FindBatchBtn = batchWinButton(BatchButtonPanel, "FindBatchBtn", QStringLiteral("Find &Batch"),
                                  QStringLiteral("Search for a batch"));
    BatchDetailsBtn =
        batchWinButton(BatchButtonPanel, "BatchDetailsBtn", QStringLiteral("Batch &Details"),
                       QStringLiteral("Display Batch statistics"));
    DeleteBatchBtn =
        batchWinButton(BatchButtonPanel, "DeleteBatchBtn", QStringLiteral("De&lete Batch"));
    bbRefresh = batchWinButton(BatchButtonPanel, "bbRefresh", QStringLiteral("Refres&h"),
                               QStringLiteral("Press to refresh batches and transactions"));
    JournalBtn = batchWinButton(BatchButtonPanel, "JournalBtn", QStringLiteral("&Journal"),
                                QStringLiteral("Press to see transaction journals"));
    ReceiptsBtn = batchWinButton(BatchButtonPanel, "ReceiptsBtn", QStringLiteral("&Receipts"),
                                 QStringLiteral("Press to print receipts"));
    // This is only the starting text. ApplyButtonStates replaces caption and hint to suit the
    // current batch.
    ReconcileBtn = batchWinButton(BatchButtonPanel, "ReconcileBtn", bwmsg::SCloseBatch,
                                  bwmsg::SCloseBatchHint);
    TransListBtn = batchWinButton(BatchButtonPanel, "TransListBtn", QStringLiteral("Trans List"),
                                  QStringLiteral("Press for quick list of transactions"));
    LabelEnvBtn =
        batchWinButton(BatchButtonPanel, "LabelEnvBtn", QStringLiteral("Label/Env"),
                       QStringLiteral("Press for labels or envelopes for selected batch"));
    for (TButton *button :
         {NewBatchBtn, EditBatchBtn, FindBatchBtn, BatchDetailsBtn, DeleteBatchBtn, bbRefresh,
          JournalBtn, ReceiptsBtn, ReconcileBtn, TransListBtn, LabelEnvBtn})
        batchButtons->addWidget(button);
    batchButtons->addStretch(1);
    // These three buttons get handlers like the others but start out hidden.
    bbRefresh->SetVisible(false);
    TransListBtn->SetVisible(false);
    LabelEnvBtn->SetVisible(false);
    batchRow->addWidget(BatchButtonPanel);

    // The transactions: grid, explanation or nothing, with their buttons.
    auto *transPanel = new QWidget(BatchSplitter);
    transPanel->setObjectName(QStringLiteral("TransPanel"));
    transPanel->setMinimumHeight(50);
    auto *transRow = new QHBoxLayout(transPanel);
    auto *transLeft = new QVBoxLayout;
    ViewTransGroup = new TGroupBox(transPanel);
    ViewTransGroup->setObjectName(QStringLiteral("ViewTransGroup"));
    ViewTransGroup->SetCaption(QStringLiteral("View Transactions"));
    auto *viewRow = new QHBoxLayout(ViewTransGroup);
    EntranceCombo = new TComboBox(ViewTransGroup);
    EntranceCombo->setObjectName(QStringLiteral("EntranceCombo"));
    // The order of these items is tied to entranceValues in SetTransSQL, which is indexed by the
    // selected position. An item added or moved here needs the same change there.
    EntranceCombo->SetItems({QStringLiteral("All"), QStringLiteral("Initial Record"),
                             QStringLiteral("Card Received"), QStringLiteral("Sent to Company"),
                             QStringLiteral("Complete")});
    // Set before wireHandlers connects the combo boxes, so choosing the first item here runs no
    // query.
    EntranceCombo->SetItemIndex(0);
    LOACombo = new TComboBox(ViewTransGroup);
    LOACombo->setObjectName(QStringLiteral("LOACombo"));
    // As with the entrance list, the position of each item is the index into a table in
    // SetTransSQL, here leaveValues.
    LOACombo->SetItems({QStringLiteral("All"), QStringLiteral("Decision Needed"),
                        QStringLiteral("No Decision Needed")});
    LOACombo->SetItemIndex(0);
    viewRow->addWidget(new QLabel(QStringLiteral("Entrance:"), ViewTransGroup));
    viewRow->addWidget(EntranceCombo);
    viewRow->addWidget(new QLabel(QStringLiteral("LOA:"), ViewTransGroup));
    viewRow->addWidget(LOACombo);
    // While the group is hidden both boxes stay on "All", which SetTransSQL turns into 0 for both
    // filters.
    ViewTransGroup->SetVisible(false);
    transLeft->addWidget(ViewTransGroup);

    // One page shows at a time: the grid, the notice about a large batch, or nothing.
    // DisplayTransactions switches them along with TransMode, so the page and the mode should not
    // be changed separately.
    TransactionPageControl = new QStackedWidget(transPanel);
    TransactionPageControl->setObjectName(QStringLiteral("TransactionPageControl"));
    GridSheet = new QWidget(TransactionPageControl);
    GridSheet->setObjectName(QStringLiteral("GridSheet"));
    auto *gridLayout = new QVBoxLayout(GridSheet);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    TransactionGrid = new TzbvDBGrid(GridSheet);
    TransactionGrid->setObjectName(QStringLiteral("TransactionGrid"));
    TransactionGrid->SetReadOnly(true);
    TransactionGrid->SetDataSource(TransDS);
    TransactionGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One transaction at a time is the starting rule; the AllowMultiSelect action switches the
    // mode in both directions.
    TransactionGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TransactionGrid->setItemDelegate(new BatchWinRowDelegate(
        TransactionGrid, [this](int row) { return TransRowBackground(row); }));
    gridLayout->addWidget(TransactionGrid);
    LargeSheet = new QWidget(TransactionPageControl);
    LargeSheet->setObjectName(QStringLiteral("LargeSheet"));
    auto *largeLayout = new QVBoxLayout(LargeSheet);
    LargeSheetLabel = new TLabel(LargeSheet);
    LargeSheetLabel->setObjectName(QStringLiteral("LargeSheetLabel"));
    LargeSheetLabel->SetWordWrap(true);
    LargeSheetLabel->SetCaption(bwmsg::SLargeSheetLines.join(u'\n'));
    DisplayBtn = batchWinButton(LargeSheet, "DisplayBtn", QStringLiteral("Display "));
    largeLayout->addWidget(LargeSheetLabel);
    largeLayout->addWidget(DisplayBtn, 0, Qt::AlignHCenter);
    largeLayout->addStretch(1);
    BlankSheet = new QWidget(TransactionPageControl);
    BlankSheet->setObjectName(QStringLiteral("BlankSheet"));
    TransactionPageControl->addWidget(GridSheet);
    TransactionPageControl->addWidget(LargeSheet);
    TransactionPageControl->addWidget(BlankSheet);
    // Nothing has been loaded yet, so the blank page shows until DisplayTransactions has chosen a
    // mode.
    TransactionPageControl->setCurrentWidget(BlankSheet);
    transLeft->addWidget(TransactionPageControl, 1);
    transRow->addLayout(transLeft, 1);

    TransButtonPanel = new QWidget(transPanel);
    TransButtonPanel->setObjectName(QStringLiteral("TransButtonPanel"));
    auto *transButtons = new QVBoxLayout(TransButtonPanel);
    transButtons->setContentsMargins(0, 0, 0, 0);
    InsertTransBtn =
        batchWinButton(TransButtonPanel, "InsertTransBtn", QStringLiteral("&Insert Trans"),
                       QStringLiteral("Insert a new transaction in selected batch"));
    // As the default button, Insert Trans answers the Enter key.
    InsertTransBtn->SetDefault(true);
    RepeatInsertBtn =
        batchWinButton(TransButtonPanel, "RepeatInsertBtn", QStringLiteral("Repea&t Insert"),
                       QStringLiteral("Insert a new transaction for last member selected"));
    EditTransBtn = batchWinButton(TransButtonPanel, "EditTransBtn", bwmsg::SEditTrans);
    FindTransBtn = batchWinButton(TransButtonPanel, "FindTransBtn", QStringLiteral("&Find Trans"),
                                  QStringLiteral("Search for a transaction"));
    MoveTransBtn = batchWinButton(TransButtonPanel, "MoveTransBtn", QStringLiteral("&Move Trans"),
                                  QStringLiteral("Move transaction to different Batch"));
    AddPersonBtn = batchWinButton(TransButtonPanel, "AddPersonBtn", QStringLiteral("Add Person"),
                                  QStringLiteral("Insert new member record"));
    for (TButton *button :
         {InsertTransBtn, RepeatInsertBtn, EditTransBtn, FindTransBtn, MoveTransBtn, AddPersonBtn})
        transButtons->addWidget(button);
    transButtons->addStretch(1);
    transRow->addWidget(TransButtonPanel);

    // Equal factors share extra height evenly between the two panes when the window is resized.
    BatchSplitter->setStretchFactor(0, 1);
    BatchSplitter->setStretchFactor(1, 1);

    AllowMultiSelect = new QAction(bwmsg::SAllowMultiSelect, TransactionGrid);
    AllowMultiSelect->setObjectName(QStringLiteral("AllowMultiSelect"));
    AllowMultiSelect->setCheckable(true);
    TransactionGrid->addAction(AllowMultiSelect);
    // With this policy Qt builds the context menu from the grid's own actions, so adding the
    // action above is enough to make it appear on a right click.
    TransactionGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TCustomBatchNGoForm::wireHandlers()
{
    // Turns a member handler into an OnClick callback that runs inside guarded. The call through a
    // member pointer still dispatches virtually, so where a handler is virtual, a derived window's
    // override is the one that runs.
    const auto click = [this](void (TCustomBatchNGoForm::*handler)(TObject *)) {
        return [this, handler](TObject *Sender) { guarded([&] { (this->*handler)(Sender); }); };
    };
    NewBatchBtn->OnClick = click(&TCustomBatchNGoForm::NewBatchClick);
    EditBatchBtn->OnClick = click(&TCustomBatchNGoForm::EditBatchClick);
    FindBatchBtn->OnClick = click(&TCustomBatchNGoForm::FindBatchClick);
    BatchDetailsBtn->OnClick = click(&TCustomBatchNGoForm::BatchDetailsClick);
    DeleteBatchBtn->OnClick = click(&TCustomBatchNGoForm::DeleteBatchClick);
    JournalBtn->OnClick = click(&TCustomBatchNGoForm::JournalClick);
    ReceiptsBtn->OnClick = click(&TCustomBatchNGoForm::ReceiptsClick);
    ReconcileBtn->OnClick = click(&TCustomBatchNGoForm::ReconcileClick);
    TransListBtn->OnClick = click(&TCustomBatchNGoForm::TransListClick);
    LabelEnvBtn->OnClick = click(&TCustomBatchNGoForm::LabelEnvClick);
    InsertTransBtn->OnClick = click(&TCustomBatchNGoForm::InsertTransClick);
    RepeatInsertBtn->OnClick = click(&TCustomBatchNGoForm::RepeatInsertClick);
    EditTransBtn->OnClick = click(&TCustomBatchNGoForm::EditTransClick);
    FindTransBtn->OnClick = click(&TCustomBatchNGoForm::FindTransClick);
    MoveTransBtn->OnClick = click(&TCustomBatchNGoForm::MoveTransClick);
    AddPersonBtn->OnClick = click(&TCustomBatchNGoForm::AddPersonClick);
    bbRefresh->OnClick = [this](TObject *) { guarded([this] { bbRefreshClick(); }); };
    ModifyButton->OnClick = [this](TObject *) { guarded([this] { ModifyButtonClick(); }); };
    DisplayBtn->OnClick = [this](TObject *) { guarded([this] { DisplayBtnClick(); }); };

    BatchSDS->AfterScroll = [this](TDataSet *) { batchScrolled(); };
    // While code opens or repositions the list, the flag is set and the buttons are left alone;
    // the code that set it refreshes them when it is done.
    TransSDS->AfterScroll = [this](TDataSet *) {
        if (!m_holdStill)
            SetBtnStates();
    };
    TransSDS->OnCalcFields = [this](TDataSet *DataSet) { transCalcFields(DataSet); };
    // The timer fires from the event loop, with no caller to catch an exception, so its work goes
    // through guarded as the clicks do.
    connect(BatchBDSScrollDelay, &QTimer::timeout, this,
            [this] { guarded([this] { BatchBDSScrollDelayTimer(); }); });
    connect(AllowMultiSelect, &QAction::toggled, this, [this](bool on) {
        TransactionGrid->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::SingleSelection);
    });
    for (TComboBox *box : {EntranceCombo, LOACombo})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            guarded([this] {
                SetTransSQL();
                // Passing true forces the statement to be rebuilt even if the display mode stays
                // the same, which is the usual case when only a filter changes.
                DisplayTransactions(true);
            });
        });
    // A double click goes through the button's own Click, so it takes the same handler and the
    // same guard as pressing the button.
    connect(BatchGRD, &QAbstractItemView::doubleClicked, this, [this] { EditBatchBtn->Click(); });
    connect(TransactionGrid, &QAbstractItemView::doubleClicked, this, [this] {
        // The button's enabled state carries the decision made in SetBtnStates, so the double
        // click is held to the same rule.
        if (EditTransBtn->isEnabled())
            EditTransBtn->Click();
    });
}

// Event work is funnelled through here, so failures are handled in one place with this window as
// their context.
void TCustomBatchNGoForm::guarded(const std::function<void()> &Work)
{
    RunGuarded(this, Work);
}

// Completes the setup that needs the main option form and the selection dialog. Both must be in
// place before RefreshPeriodSettings, which reads permissions through MyMainOptionForm and ends by
// filling the dialog.
void TCustomBatchNGoForm::FormCreate(TObject *Sender)
{
    TEntryForm::FormCreate(Sender);
    TargetTransSDS = TransSDS;
    NewBatchCreated = false;
    // This may be null; PermissionRecord then falls back on the window's own record.
    MyMainOptionForm = MainOptionForm;
    FBatchSelectionDlg = new TBatchSelectionDlg(this);
    FBatchSelectionDlg->DoCreate();
    RefreshPeriodSettings();
    NewBatchIsTimestamp = true;
    LastTargetBatchMoveID = 0;
    HintMultiSelectMessageShown = false;
    BatchGRD->SetSelected(BatchGridColumns());
    TransactionGrid->SetSelected(TransGridColumns());
    BatchGRD->Loaded();
    TransactionGrid->Loaded();
    csPropertySaver1->SetItems(SavedLayoutItems());
}

// WhenIShowThisForm opens both lists first, and the user's saved column layout is then applied on
// top of the default columns set in FormCreate.
void TCustomBatchNGoForm::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    WhenIShowThisForm();
    LoadSavedLayouts();
}

// The part before the dot is the objectName given to each grid in buildControls, so renaming a
// grid there means changing the entry here as well, or its saved layout is no longer found.
QStringList TCustomBatchNGoForm::SavedLayoutItems() const
{
    return {QStringLiteral("BatchGRD.LastGridVersion"), QStringLiteral("BatchGRD.Selected"),
            QStringLiteral("TransactionGrid.LastGridVersion"),
            QStringLiteral("TransactionGrid.Selected")};
}

// Loads the stored properties, then passes a changed panel height on to the splitter. With panes
// of 300 and 300 and a restored height of 200, the sizes become 200 and 400, so the total is kept.
// If loading leaves the height as it was, the splitter is not touched.
void TCustomBatchNGoForm::LoadSavedLayouts()
{
    const int before = BatchPanel->height();
    csPropertySaver1->Load();
    BatchGRD->PropertiesLoaded();
    TransactionGrid->PropertiesLoaded();
    // The splitter owns the panel's height: a restored height is handed to it.
    const int restored = BatchPanel->height();
    const QList<int> sizes = BatchSplitter->sizes();
    // The restored height must leave room for the lower pane: a height at or above the combined
    // size, as from a larger screen, is ignored.
    if (restored != before && sizes.size() == 2 && restored > 0 &&
        restored < sizes.at(0) + sizes.at(1))
        BatchSplitter->setSizes({restored, sizes.at(0) + sizes.at(1) - restored});
}

void TCustomBatchNGoForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    // The layout is stored before the base class handles the close and before the transaction list
    // is shut, while the grids are still as the user left them.
    csPropertySaver1->Store();
    TEntryForm::FormClose(Sender, Action);
    // A pending timer would run DisplayTransactions and reopen the two queries closed below.
    BatchBDSScrollDelay->stop();
    SizeQuery->Close();
    TransSDS->Close();
}

// Each entry holds field name, display width and title, separated by tabs: BATCH_CODE is shown 20
// wide under "Batch Name". The field names must be ones the batch statement returns.
QStringList TCustomBatchNGoForm::BatchGridColumns() const
{
    return {QStringLiteral("BATCH_CODE\t20\tBatch Name"),
            QStringLiteral("DESCRIPTION\t14\tType"),
            QStringLiteral("BATCH_DATE\t16\tCreation Date"),
            QStringLiteral("BATCH_PERIOD\t10\tBatch Period"),
            QStringLiteral("BATCH_OWNER\t10\tOwner"),
            QStringLiteral("RECONCILED\t6\tClosed"),
            QStringLiteral("CHARGE_DATE\t10\tChg Date"),
            QStringLiteral("REFERENCE_DATE\t10\tRef Date"),
            QStringLiteral("CHECK_NUMBER\t10\tRef #")};
}

// Uses the same tab-separated form as the batch columns. FullName and DescLookup are the
// calculated fields made in buildComponents; the rest come from the transaction statement.
QStringList TCustomBatchNGoForm::TransGridColumns() const
{
    return {QStringLiteral("TRANSACTION_DATE\t10\tTrans Date"),
            QStringLiteral("FullName\t24\tName"),
            QStringLiteral("MEMBER_ID\t11\tSSN"),
            QStringLiteral("DescLookup\t16\tDescription"),
            QStringLiteral("PAYMENT_AMOUNT\t10\tAmount"),
            QStringLiteral("PAYMENT_TYPE_CODE\t8\tPay Type"),
            QStringLiteral("RECEIPT_NUMBER\t10\tReceipt #"),
            QStringLiteral("TRANSACTION_NUMBER\t10\tTrans #"),
            QStringLiteral("EFFECTIVE_DATE\t10\tEffective Date"),
            QStringLiteral("PAYMENT_NOTE\t20\tNote"),
            QStringLiteral("DISPLAY_CODE\t8\tI.O. Code"),
            QStringLiteral("ACTIVITY_CODE\t8\tAct. Code")};
}

// Returns a reference, so whoever changes the result changes the main option form's shared record
// when there is one, and the window's private record otherwise.
mainoption::TPermissionRecord &TCustomBatchNGoForm::PermissionRecord()
{
    return MyMainOptionForm ? MyMainOptionForm->PermissionRecord : m_ownRecord;
}

// The central data module's user takes precedence, then the application database's. With neither
// present the result is an empty string.
QString TCustomBatchNGoForm::CurrentUser() const
{
    if (TDataForm *module = CentralDataForm())
        return module->CurrentUserID();
    return AppDB ? AppDB->CurrentUserID() : QString();
}

// An unset period gives empty text. The format depends on PeriodType, so RefreshPeriodSettings
// must have run first.
QString TCustomBatchNGoForm::PeriodText(const QDate &period) const
{
    return period.isValid() ? DateToPeriod(TDateTime::fromDate(period), PeriodType) : QString();
}

// ---- periods and preferences

void TCustomBatchNGoForm::RefreshPeriodSettings()
{
    // Without a central module LastBatchID keeps the value it had.
    if (TDataForm *module = CentralDataForm())
        LastBatchID = module->GetLastBatchID();
    FirstOpenPeriodDate = batchWinOptionDate("FirstOpenPeriod");
    WorkingPeriodDate = batchWinOptionDate("WorkingPeriod");
    // A working period that lies before the first open one is moved up and written back to the
    // option. With a working period of March and a first open period of May, both the option and
    // the member become May. If either date is unset, nothing is changed.
    if (WorkingPeriodDate.isValid() && FirstOpenPeriodDate.isValid() &&
        WorkingPeriodDate < FirstOpenPeriodDate) {
        GlobalOptionByName(QStringLiteral("WorkingPeriod"))
            ->SetAsDate(TDateTime::fromDate(FirstOpenPeriodDate));
        WorkingPeriodDate = FirstOpenPeriodDate;
    }
    LastOpenPeriodDate = batchWinOptionDate("LastOpenPeriod");
    // The text copies have a fixed month, day, year form whatever the locale: 5 March 2024 gives
    // 03/05/2024, and an unset date gives an empty string.
    const auto text = [](const QDate &d) {
        return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString();
    };
    FirstOpenPeriod = text(FirstOpenPeriodDate);
    WorkingPeriod = text(WorkingPeriodDate);
    LastOpenPeriod = text(LastOpenPeriodDate);
    PeriodType = ptMonthly;
    if (OptionExists(QStringLiteral("PeriodTypeStr"))) {
        // An option text that StrToPeriodType rejects with an exception falls back to monthly, so
        // a bad setting does not stop the window from opening.
        try {
            PeriodType =
                StrToPeriodType(GlobalOptionByName(QStringLiteral("PeriodTypeStr"))->AsString());
        } catch (const std::exception &) {
            PeriodType = ptMonthly;
        }
    }
    if (MyMainOptionForm) {
        MyMainOptionForm->PeriodStartup(false);
        MyMainOptionForm->SetBatchPermissionVariables();
    }
    // Comes last because the dialog is given the period dates read above.
    SetSelectionDialogFromRecord();
}

// The dialog does not exist until FormCreate has made it, hence the test.
void TCustomBatchNGoForm::SetSelectionDialogFromRecord()
{
    if (FBatchSelectionDlg)
        FBatchSelectionDlg->SetFromRecord(PermissionRecord(), FirstOpenPeriodDate,
                                          LastOpenPeriodDate);
}

// Compares the stored first open period with the copy held by the window and does nothing if they
// agree. Only that one date is compared, so a change to another period setting needs Force to be
// picked up.
void TCustomBatchNGoForm::CheckForFirstOpenPeriodChange(bool Verbose, bool Force)
{
    if (!Force && batchWinOptionDate("FirstOpenPeriod") == FirstOpenPeriodDate)
        return;
    // The settings are read again before anything else, because the batch conditions, the memo and
    // the button rules all use the cached dates.
    RefreshPeriodSettings();
    ResetBatches();
    PrepareSelectionMemo();
    SetBtnStates();
    if (Verbose)
        MessageDlg(bwmsg::SPeriodSettingsChanged, mtInformation, mbOK);
}

void TCustomBatchNGoForm::PrepareSelectionMemo()
{
    const mainoption::TPermissionRecord &record = PermissionRecord();
    // A zero date means no preferred period. It becomes an invalid QDate here, and PeriodText
    // turns that into empty text.
    const QDate preferred =
        record.PreferredPeriod.value() == 0 ? QDate() : record.PreferredPeriod.toDate();
    const QString dateLine =
        record.BatchDateRestriction ? AddBatchDateSelectionMemoLine() : QString();
    BatchSelectionMemo->SetLines(
        SelectionMemoLines(record, PeriodText(WorkingPeriodDate), PeriodText(preferred), dateLine));
    BatchSelectionMemo->selectAll();
}

// Uses the short date format of the user's locale. A limit of zero shows as nothing after its
// label, so a range with one open end still reads correctly.
QString TCustomBatchNGoForm::AddBatchDateSelectionMemoLine()
{
    const mainoption::TPermissionRecord &record = PermissionRecord();
    const QLocale locale;
    const auto shortDate = [&locale](TDateTime value) {
        return value.value() == 0 ? QString()
                                  : locale.toString(value.toDate(), QLocale::ShortFormat);
    };
    return bwmsg::SDatedFrom + shortDate(record.FromBatchDate) + bwmsg::SDatedTo +
           shortDate(record.TobatchDate);
}

void TCustomBatchNGoForm::ModifyButtonClick()
{
    // The dialog's result is not examined, so the list and the memo are rebuilt however it was
    // closed.
    FBatchSelectionDlg->ShowModal();
    ResetBatches();
    PrepareSelectionMemo();
    SetBtnStates();
}

// Keeps the central module's remembered batch and the window's LastBatchID on the same value.
// CurrentBatchID gives 0 when the list is empty, and BatchRowBackground then marks no row.
void TCustomBatchNGoForm::UpdateDefaultBatch(bool UseCurrentBatchRecord)
{
    const int id = UseCurrentBatchRecord ? CurrentBatchID() : -5;
    if (TDataForm *module = CentralDataForm())
        module->SetLastBatchID(id);
    LastBatchID = id;
    // No data changed, but the row painted cyan follows LastBatchID, so the visible rows must be
    // drawn again.
    BatchGRD->viewport()->update();
}

// ---- the batch list

void TCustomBatchNGoForm::AddReconciledConditions(TBoundSQL &SQL)
{
    AddReconciledCondition(SQL);
}

// Adds the range without looking at BatchDateRestriction; the caller tests that preference first.
void TCustomBatchNGoForm::AddBatchDateRestrictions(TBoundSQL &SQL)
{
    const mainoption::TPermissionRecord &record = PermissionRecord();
    AddBatchDateRange(SQL, record.FromBatchDate.toDate(), record.TobatchDate.toDate());
}

void TCustomBatchNGoForm::AddMyBatchesOnlyCondition(TBoundSQL &SQL)
{
    AddMyBatchesCondition(SQL, data_sql::SUserAllowedBatches, data_sql::SUserAllowedBatchesParam,
                          CurrentUser());
}

void TCustomBatchNGoForm::SetBatchIndexName()
{
    // The list comes sorted by batch date and key from the statement itself.
}

// Rebuilds and reopens the batch list from the current preferences. The transaction list is left
// closed: it comes back when the timer fires, or sooner if the caller runs
// BatchBDSScrollDelayTimer itself. The cursor's old place is lost, so a caller who wants to keep
// it must note CurrentBatchID beforehand and use FindBatch afterwards.
void TCustomBatchNGoForm::ResetBatches()
{
    // A load still waiting was meant for a row of the old list.
    BatchBDSScrollDelay->stop();
    TransSDS->Close();
    BatchSDS->Close();
    const mainoption::TPermissionRecord &record = PermissionRecord();
    TBoundSQL sql;
    sql.Lines = BatchDesignSQL();
    if (record.OpenBatchesOnlyPreference)
        AddReconciledConditions(sql);
    // Called without a test of its own, unlike its neighbours, because it receives the whole
    // record along with the three dates.
    AddPeriodCondition(sql, record, WorkingPeriodDate, FirstOpenPeriodDate, LastOpenPeriodDate);
    if (record.BatchDateRestriction)
        AddBatchDateRestrictions(sql);
    if (record.MyBatchesOnlyPreference)
        AddMyBatchesOnlyCondition(sql);
    AddCustomBatchConditions(sql);
    // ORDER BY has to follow the last condition in SQL, so further conditions belong above this
    // line.
    sql.Lines << SBatchListOrderBy;
    batchWinBind(BatchSDS, sql);
    {
        // The rollback restores the earlier value and not simply false, so a caller that already
        // holds the lists still keeps its hold, even if Open throws.
        const QScopedValueRollback<bool> still(m_holdStill, true);
        BatchSDS->Open();
        SetBatchIndexName();
    }
    // Stands in for the scroll events muted during the opening: one timer start and one button
    // update.
    batchScrolled();
}

// Returns 0 when the list is closed or empty, so callers can compare keys without testing the
// dataset first.
int TCustomBatchNGoForm::CurrentBatchID() const
{
    if (!BatchSDS->Active() || BatchSDS->IsEmpty())
        return 0;
    return BatchSDS->FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))->AsInteger();
}

// Returns the keys of the selected rows in list order, or an empty list if the batch list is
// closed.
QList<int> TCustomBatchNGoForm::SelectedBatchIDs() const
{
    QList<int> ids;
    if (!BatchSDS->Active() || !BatchGRD->selectionModel())
        return ids;
    QList<int> rows;
    for (const QModelIndex &index : BatchGRD->selectionModel()->selectedRows())
        rows << index.row();
    // Qt gives selected rows in no promised order. Rows picked as 7, 2, 5 are handled as 2, 5, 7.
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        const QVariant id = BatchValueAt(row, QStringLiteral("TRANSACTION_BATCH_TABLE_ID"));
        if (id.isValid())
            ids << id.toInt();
    }
    return ids;
}

// Reads one field of any row by its position in the view. The result is invalid if the list is
// closed or the field does not exist, while a null field gives a valid, empty string.
QVariant TCustomBatchNGoForm::BatchValueAt(int Row, const QString &FieldName) const
{
    QVariant value;
    if (!BatchSDS->Active())
        return value;
    // View rows count from 0 and records from 1, so row 0 is record 1.
    BatchSDS->WithRecord(Row + 1, [&] {
        if (TField *field = BatchSDS->FindField(FieldName))
            value = field->IsNull() ? QVariant(QString()) : QVariant(field->AsString());
    });
    return value;
}

// Works like BatchValueAt with one difference: a null field comes back as an invalid QVariant, so
// here null and a missing field look the same to the caller.
QVariant TCustomBatchNGoForm::TransValueAt(int Row, const QString &FieldName) const
{
    QVariant value;
    if (!TransSDS->Active())
        return value;
    TransSDS->WithRecord(Row + 1, [&] {
        if (TField *field = TransSDS->FindField(FieldName))
            value = field->IsNull() ? QVariant() : QVariant(field->AsString());
    });
    return value;
}

// The remembered batch wins over the highlight: a row that is both LastBatchID and marked "T" is
// cyan, not green. A LastBatchID of 0 stands for no batch and colours nothing.
QColor TCustomBatchNGoForm::BatchRowBackground(int Row) const
{
    const QVariant id = BatchValueAt(Row, QStringLiteral("TRANSACTION_BATCH_TABLE_ID"));
    if (id.isValid() && id.toInt() == LastBatchID && LastBatchID != 0)
        return QColor(Qt::cyan);
    if (BatchValueAt(Row, QStringLiteral("HIGHLIGHTED")).toString() == QStringLiteral("T"))
        return QColor(Qt::green);
    return QColor();
}

QColor TCustomBatchNGoForm::TransRowBackground(int Row) const
{
    (void)Row;
    // An invalid colour tells the delegate to leave the row as it is.
    return QColor();
}

// Moves the cursor to a batch and reports whether it was found; the date plays no part in the
// search. Scroll events are muted, so the transactions still belong to the previous batch until
// the caller runs BatchBDSScrollDelayTimer.
bool TCustomBatchNGoForm::FindBatch(int BatchID, const QDate &BatchDate)
{
    (void)BatchDate;
    if (!BatchSDS->Active())
        return false;
    const QScopedValueRollback<bool> still(m_holdStill, true);
    return BatchSDS->Locate(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"), Variant(BatchID));
}

// Brings a given batch and transaction under the cursor. Without Requery, a batch that is already
// current keeps its loaded transactions, and only the transaction is looked up. Throws if the
// batch is not in the list, which the user's selection can cause, or if the transaction is not
// found.
void TCustomBatchNGoForm::RefreshBatchAndTrans(int BatchID, int TransID, const QDate &BatchDate,
                                               bool Requery)
{
    if (Requery) {
        ResetBatches();
        if (!FindBatch(BatchID, BatchDate))
            throw Exception(bwmsg::SUnableToFindBatch);
        // Called directly instead of waiting for the timer, since the search below needs the new
        // batch's transactions to be open.
        BatchBDSScrollDelayTimer();
    } else if (CurrentBatchID() != BatchID) {
        if (!FindBatch(BatchID, BatchDate))
            throw Exception(bwmsg::SUnableToFindBatch);
        BatchBDSScrollDelayTimer();
    }
    // Only the normal mode loads the batch's rows, so in the other modes there is nothing to
    // search.
    if (TransMode == tmNormal &&
        !TransSDS->Locate(QStringLiteral("TRANSACTION_TABLE_ID"), Variant(TransID)))
        throw Exception(bwmsg::STransactionNotFound);
}

// Answers a change reported for one batch by reloading its transactions, if that batch is the
// current one, and returning to the same transaction. The count is taken again too, so new
// postings can move the batch from the grid to the large-batch notice.
void TCustomBatchNGoForm::BatchChanged(int BatchTableID)
{
    if (!BatchSDS->Active() || BatchSDS->IsEmpty() || CurrentBatchID() != BatchTableID)
        return;
    // An edit in the list is the user's; it is not thrown away for someone else's posting.
    if (TransSDS->IsEditing())
        return;
    // The key is read before the reload closes the list; -1 records that there was no current row.
    const int current =
        TransSDS->Active() && !TransSDS->IsEmpty()
            ? TransSDS->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->AsInteger()
            : -1;
    const QScopedValueRollback<bool> still(m_holdStill, true);
    DisplayTransactions(true);
    // The result is not tested: if the transaction has been deleted, the cursor stays where the
    // reopening left it.
    if (current > 0 && TransMode == tmNormal && TransSDS->Active())
        TransSDS->Locate(QStringLiteral("TRANSACTION_TABLE_ID"), Variant(current));
    SetBtnStates();
}

// Makes a batch current and, if asked, the remembered one. With batch 12 current, 9 remembered and
// MakeDefault set, a call for 12 does not return early: the list is rebuilt and 12 is remembered.
// If the target is not in the rebuilt list, the cursor goes back to the earlier batch, the
// remembered one is unchanged, and the result is false.
bool TCustomBatchNGoForm::ResyncBatchOnly(int TargetBatchID, bool MakeDefault)
{
    if (CurrentBatchID() == TargetBatchID && (!MakeDefault || TargetBatchID == LastBatchID))
        return true;
    // Read before ResetBatches, which loses the cursor's place.
    const int previous = CurrentBatchID();
    ResetBatches();
    if (!FindBatch(TargetBatchID, QDate())) {
        FindBatch(previous, QDate());
        BatchBDSScrollDelayTimer();
        return false;
    }
    BatchBDSScrollDelayTimer();
    if (MakeDefault)
        UpdateDefaultBatch(true);
    return true;
}

void TCustomBatchNGoForm::bbRefreshClick()
{
    const int remembered = BatchSDS->Active() && !BatchSDS->IsEmpty() ? CurrentBatchID() : -1;
    ResetBatches();
    // The result is not needed: if the batch has gone from the list, the transactions load for
    // whichever row is current.
    FindBatch(remembered, QDate());
    BatchBDSScrollDelayTimer();
}

// ---- scrolling and the transactions

void TCustomBatchNGoForm::batchScrolled()
{
    if (m_holdStill)
        return;
    // start() on a running timer begins the interval again. The buttons do not wait for it,
    // because they depend on the batch row, which has already changed.
    BatchBDSScrollDelay->start();
    SetBtnStates();
}

// Loads the transactions for the current batch. Besides the timer, methods that have just moved
// the cursor call this directly so the transactions are there at once.
void TCustomBatchNGoForm::BatchBDSScrollDelayTimer()
{
    // Matters for the direct calls: a pending timeout would otherwise load the same batch a second
    // time.
    BatchBDSScrollDelay->stop();
    DisplayTransactions(false);
    // The selection follows the cursor only when at most one row is selected. If the user has
    // picked three batches, they stay selected.
    if (BatchSDS->Active() && !BatchSDS->IsEmpty() && BatchGRD->selectionModel() &&
        BatchGRD->selectionModel()->selectedRows().size() <= 1)
        setSingleSelection();
    SetBtnStates();
}

void TCustomBatchNGoForm::setSingleSelection()
{
    // RecNo counts from 1 and model rows from 0. With no current record the result is negative and
    // nothing is selected.
    const int row = BatchSDS->RecNo() - 1;
    if (row < 0)
        return;
    BatchGRD->selectionModel()->select(BatchGRD->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
}

// Turns the two combo box positions into filter values and binds the resulting statement. Position
// 3 of the entrance list gives 4, and position 1 of the leave list gives 1024. The list is left
// closed; openTransList then supplies the batch key.
void TCustomBatchNGoForm::SetTransSQL()
{
    static const int entranceValues[] = {0, 1, 2, 4, 8};
    static const int leaveValues[] = {0, 1024, 2048};
    // qBound also covers a box with no selection: an index of -1 becomes 0, the same as "All".
    const int entrance = entranceValues[qBound(0, EntranceCombo->ItemIndex(), 4)];
    const int leave = leaveValues[qBound(0, LOACombo->ItemIndex(), 2)];
    const TBoundSQL sql = BuildTransSQL(TransDesignSQL(), entrance, leave);
    TransSQL = sql.text();
    batchWinBind(TransSDS, sql);
}

// Opens the transaction list for a batch key, using the statement that SetTransSQL has already
// bound.
void TCustomBatchNGoForm::openTransList(int BatchParameter)
{
    TransSDS->Close();
    TransSDS->ParamByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))
        .SetAsInteger(BatchParameter);
    // The descriptions are read before the list is opened, since calculated fields are worked out
    // as records load and take them from this map. Reading them again each time lets changed
    // descriptions show up.
    m_activityDescriptions.clear();
    ActivityDescriptionBDS->Close();
    ActivityDescriptionBDS->Open();
    for (ActivityDescriptionBDS->First(); !ActivityDescriptionBDS->Eof();
         ActivityDescriptionBDS->Next())
        m_activityDescriptions.insert(
            ActivityDescriptionBDS->FieldByName(QStringLiteral("ACTIVITY_CODE"))->AsString(),
            ActivityDescriptionBDS->FieldByName(QStringLiteral("DESCRIPTION"))->AsString());
    ActivityDescriptionBDS->Close();
    const QScopedValueRollback<bool> still(m_holdStill, true);
    TransSDS->Open();
}

void TCustomBatchNGoForm::transCalcFields(TDataSet *DataSet)
{
    Genutil::CalcFullMemberName(*DataSet);
    TField *code = DataSet->FindField(QStringLiteral("ACTIVITY_CODE"));
    TField *description = DataSet->FindField(QStringLiteral("DescLookup"));
    // A code without an entry in the map gives an empty description, the default of QHash and QMap
    // lookups.
    if (code && description)
        description->SetAsString(m_activityDescriptions.value(code->AsString()));
}

// Decides how to show the current batch, then opens the transactions to match. The batch is
// counted first so that a large one need not be fetched just to learn its size. An empty or closed
// batch list skips the query and counts as 0. Returns the chosen mode, which is also kept in
// TransMode.
TzbvTransMode TCustomBatchNGoForm::DisplayTransactions(bool Requery)
{
    int count = 0;
    const bool empty = !BatchSDS->Active() || BatchSDS->IsEmpty();
    if (!empty) {
        SizeQuery->Close();
        SizeQuery->ParamByName(QStringLiteral("Transaction_Batch_Table_ID"))
            .SetAsInteger(CurrentBatchID());
        SizeQuery->Open();
        count = SizeQuery->Fields()[0]->AsInteger();
        SizeQuery->Close();
    }
    const TzbvTransMode mode = TransModeFor(empty, count, TransactionDisplayLimit);
    TransSDS->Close();
    // When the mode is unchanged and no requery is asked for, the bound statement is kept and only
    // the batch key changes.
    if (mode != TransMode || Requery)
        SetTransSQL();
    // Set before the list is opened and the buttons are updated, because WindowState reads
    // TransMode.
    TransMode = mode;
    switch (mode) {
    case tmNormal:
        TransactionPageControl->setCurrentWidget(GridSheet);
        break;
    case tmLarge:
        TransactionPageControl->setCurrentWidget(LargeSheet);
        break;
    case tmNone:
        TransactionPageControl->setCurrentWidget(BlankSheet);
        break;
    }
    // In the other two modes the list is still opened, but with NoBatchParameter in place of the
    // batch's key.
    openTransList(mode == tmNormal ? CurrentBatchID() : NoBatchParameter);
    SetBtnStates();
    return mode;
}

void TCustomBatchNGoForm::DisplayBtnClick()
{
    if (MessageDlg(bwmsg::SDisplayQuestion, mtWarning, mbYesNo) != mrYes)
        return;
    // The raised limit stays in force for every batch viewed afterwards, until WhenIShowThisForm
    // reads the option again.
    TransactionDisplayLimit = UnlimitedTransactionDisplay;
    DisplayTransactions(true);
}

void TCustomBatchNGoForm::WhenIShowThisForm()
{
    TransactionDisplayLimit =
        OptionExists(QStringLiteral("TransactionDisplayLimit"))
            ? GlobalOptionByName(QStringLiteral("TransactionDisplayLimit"))->AsInteger()
            : 200;
    TransMode = tmNone;
    // Needed here because the mode starts as tmNone: if the first batch also yields tmNone,
    // DisplayTransactions(false) sees no change and does not build a statement itself.
    SetTransSQL();
    PrepareSelectionMemo();
    ResetBatches();
    // If the remembered batch is not in the list, the cursor stays on the row where the opening
    // left it.
    if (FindBatch(LastBatchID, QDate()))
        setSingleSelection();
    BatchBDSScrollDelayTimer();
}

// ---- buttons

bool TCustomBatchNGoForm::GetReconciled()
{
    return BatchIsClosed(BatchSDS->Active() && !BatchSDS->IsEmpty()
                             ? BatchSDS->FieldByName(QStringLiteral("RECONCILED"))->AsString()
                             : QString());
}

bool TCustomBatchNGoForm::GetNonReconciled()
{
    return !GetReconciled();
}

// Gathers what the button rules need into plain values, so those rules work without touching the
// datasets. A closed list counts as empty, and the batch fields are then left at their defaults.
TBatchWindowState TCustomBatchNGoForm::WindowState()
{
    TBatchWindowState state;
    state.ListOpen = BatchSDS->Active();
    state.ListEmpty = !state.ListOpen || BatchSDS->IsEmpty();
    if (!state.ListEmpty) {
        state.Reconciled = BatchSDS->FieldByName(QStringLiteral("RECONCILED"))->AsString();
        TField *period = BatchSDS->FieldByName(QStringLiteral("BATCH_PERIOD"));
        // A null period becomes an invalid date, in line with how the window treats other unset
        // dates.
        state.BatchPeriod = period->IsNull() ? QDate() : period->AsDateTime().toDate();
    }
    state.FirstOpenPeriod = FirstOpenPeriodDate;
    state.Mode = TransMode;
    // Looks at TargetTransSDS and not TransSDS, so the buttons follow whichever list that pointer
    // names.
    state.TransListEmpty = !TargetTransSDS->Active() || TargetTransSDS->IsEmpty();
    return state;
}

bool TCustomBatchNGoForm::GetReconcileBtnEnabled()
{
    return ReopenAllowed(WindowState());
}

// Only copies decisions to the widgets; the rules themselves are applied before this call.
// ReceiptsBtn and bbRefresh are not set here and keep the state they have.
void TCustomBatchNGoForm::ApplyButtonStates(const TBatchButtonStates &s)
{
    NewBatchBtn->SetEnabled(s.NewBatch);
    FindBatchBtn->SetEnabled(s.FindBatch);
    EditBatchBtn->SetEnabled(s.EditBatch);
    BatchDetailsBtn->SetEnabled(s.BatchDetails);
    JournalBtn->SetEnabled(s.Journal);
    TransListBtn->SetEnabled(s.TransList);
    LabelEnvBtn->SetEnabled(s.LabelEnv);
    FindTransBtn->SetEnabled(s.FindTrans);
    MoveTransBtn->SetEnabled(s.MoveTrans);
    DeleteBatchBtn->SetEnabled(s.DeleteBatch);
    ReconcileBtn->SetEnabled(s.Reconcile);
    ReconcileBtn->SetCaption(s.ReconcileCaption);
    ReconcileBtn->SetHint(s.ReconcileHint);
    InsertTransBtn->SetEnabled(s.InsertTrans);
    RepeatInsertBtn->SetEnabled(s.RepeatInsert);
    AddPersonBtn->SetEnabled(s.AddPerson);
    EditTransBtn->SetEnabled(s.EditTrans);
}

// Works out the button states afresh from the current rows, so it can be called after any change
// without regard to what was set before.
void TCustomBatchNGoForm::SetBtnStates()
{
    TBatchButtonStates states = BaseButtonStates(WindowState());
    // For a closed batch the same button serves to reopen it, which has a rule of its own, so the
    // base answer is replaced.
    if (BatchIsClosed(WindowState().Reconciled) && !WindowState().ListEmpty)
        states.Reconcile = GetReconcileBtnEnabled();
    ApplyButtonStates(states);
    SetEditTransBtnCaption(GetReconciled());
}

void TCustomBatchNGoForm::SetEditTransBtnCaption(bool Closed)
{
    EditTransBtn->SetCaption(Closed ? bwmsg::SViewTrans : bwmsg::SEditTrans);
}

// Starts a search with the limits already in force for the list. The date fields are written only
// when the date restriction is on; otherwise the caller's values remain.
void TCustomBatchNGoForm::GetPreDeterminedRestrictions(TBatchSearchCriteria &Criteria)
{
    const mainoption::TPermissionRecord &record = PermissionRecord();
    Criteria.OpenOnly = record.OpenBatchesOnlyPreference;
    if (record.BatchDateRestriction) {
        Criteria.BatchDateFrom = record.FromBatchDate.toDate();
        Criteria.BatchDateTo = record.TobatchDate.toDate();
    }
    Criteria.MyBatchesOnly = record.MyBatchesOnlyPreference;
    Criteria.User = CurrentUser();
}

// Describes batches that are open and not the current one. With batch 42 current the text is
// (Transaction_Batch_Table_ID <> 42) AND (RECONCILED = 'F'); with no current batch the number is
// 0.
QString TCustomBatchNGoForm::GetValidBatchFilterString()
{
    return QStringLiteral("(Transaction_Batch_Table_ID <> %1) AND (RECONCILED = 'F')")
        .arg(CurrentBatchID());
}

void TCustomBatchNGoForm::UpdateBatchPeriod(const QDate &NewBatchPeriod)
{
    // Changes the field only if the record is already being edited, and leaves posting to the code
    // that began the edit.
    if (BatchSDS->IsEditing())
        BatchSDS->FieldByName(QStringLiteral("BATCH_PERIOD"))
            ->SetAsDateTime(TDateTime::fromDate(NewBatchPeriod));
}

// Takes the result of a transaction search, where -1 means nothing was chosen. The transaction is
// opened first if the caller asks for it or if the current batch is in large mode, and then the
// window moves to its batch and row.
void TCustomBatchNGoForm::DoOnTransactionFound(int TransID, int BatchTableID,
                                               bool AlwaysShowPayment)
{
    if (TransID == -1)
        return;
    if (AlwaysShowPayment || TransMode == tmLarge)
        EditTrans(TransID);
    // Requery is false, so the batch list is not reloaded, and a batch outside the present
    // selection ends in an exception.
    RefreshBatchAndTrans(BatchTableID, TransID, QDate(), false);
    // The mode is tested again because the move may have changed it; the grid takes the focus only
    // if it is the page on display.
    if (TransMode == tmNormal)
        TransactionGrid->setFocus();
}
