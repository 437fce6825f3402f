/*
 * Shows a read-only edit whose text lists the ticked rows of a lookup dataset, and a modal dialog
 * for ticking them. The ticks live in the dataset's select field; SetTextFromLookupTable turns
 * them into text and SetLookupTableFromText turns text back into ticks. DropDown opens the
 * dataset, runs the dialog, and then goes one way after OK and the other after a cancel. The
 * methods that build conditions, parameters and filters test the text only for being empty and
 * take their values from the ticks. While FInteractiveMode is set, a text change is the control's
 * own and is not checked against the ticks.
 */
#include "controls/zbvDBLookupComboDlg.h"

#include "controls/core/zbvSafeHookEvents.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/ui/FormGuard.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

using Sig = void(TObject *);

// ---------------------------------------------------------------------------------------------
// The dialog.

TzbvLookupComboDialog::TzbvLookupComboDialog(QWidget *owner) : TForm(owner)
{
    setObjectName(QStringLiteral("LookupComboDialog"));
    resize(420, 360);
    auto *layout = new QVBoxLayout(this);
    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(Grid);
    auto *buttons = new QHBoxLayout;
    auto make = [this, buttons](const char *name) {
        auto *b = new TButton(this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    UserButton1 = make("UserButton1");
    UserButton2 = make("UserButton2");
    buttons->addStretch();
    OKButton = make("OKButton");
    OKButton->SetCaption(QStringLiteral("OK"));
    OKButton->SetModalResult(mrOk);
    OKButton->SetDefault(true);
    CancelButton = make("CancelButton");
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetCancel(true);
    layout->addLayout(buttons);
    connect(Grid, &QTableWidget::cellClicked, this, &TzbvLookupComboDialog::cellClicked);
}

void TzbvLookupComboDialog::Setup(TDataSet *Table, const QString &SelectField,
                                  const TStringList &Selected)
{
    m_table = Table;
    m_selectField = SelectField;
    m_fields.clear();
    QStringList titles;
    QList<int> widths;
    const int charWidth = QFontMetrics(Grid->font()).averageCharWidth();
    // The parts are split at tabs: CODE, 10 and Name give field CODE, title Name and 10
    // characters, while CODE alone is its own title with width 0. Lines naming a field the dataset
    // lacks are dropped.
    for (int i = 0; i < Selected.Count(); ++i) {
        const QStringList parts = Selected[i].split(QLatin1Char('\t'));
        if (parts.isEmpty() || !Table->FindField(parts[0]))
            continue;
        m_fields << parts[0];
        titles << (parts.size() > 2 ? parts[2] : parts[0]);
        widths << (parts.size() > 1 ? parts[1].toInt() : 0);
    }
    if (m_fields.isEmpty()) {
        for (int i = 0; i < Table->Fields().Count(); ++i) {
            m_fields << Table->Fields()[i]->FieldName();
            titles << m_fields.last();
            widths << 0;
        }
    }
    // Without a matching field this stays -1, and then RefreshTicks and cellClicked do nothing.
    m_selectColumn = -1;
    for (int c = 0; c < m_fields.size(); ++c)
        if (m_fields[c].compare(SelectField, Qt::CaseInsensitive) == 0)
            m_selectColumn = c;
    Grid->clear();
    Grid->setColumnCount(int(m_fields.size()));
    Grid->setHorizontalHeaderLabels(titles);
    // A width of 0 keeps the grid's default. Otherwise 10 characters of 7 pixels give 4 + 10 * 7 =
    // 74 pixels.
    for (int c = 0; c < widths.size(); ++c)
        if (widths[c] > 0)
            Grid->setColumnWidth(c, 4 + widths[c] * charWidth);

    // clear() empties the cells but keeps the rows, so they are removed here before the new ones
    // are inserted from 0.
    Grid->setRowCount(0);
    // Rows are added in dataset order, so grid row r stands for record r + 1. RefreshTicks and
    // cellClicked depend on this, so the dataset must not be reordered or filtered while the
    // dialog is open.
    Table->First();
    int row = 0;
    while (!Table->Eof()) {
        Grid->insertRow(row);
        for (int c = 0; c < m_fields.size(); ++c) {
            auto *item = new QTableWidgetItem;
            // Without the user-checkable flag Qt does not flip the box itself, so cellClicked
            // alone decides on a click and a tick is not turned twice.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (c != m_selectColumn)
                item->setText(Table->FieldByName(m_fields[c])->AsString());
            Grid->setItem(row, c, item);
        }
        ++row;
        Table->Next();
    }
    Table->First();
    RefreshTicks();
}

void TzbvLookupComboDialog::RefreshTicks()
{
    if (!m_table || m_selectColumn < 0 || !m_table->Active())
        return;
    TField *select = m_table->FieldByName(m_selectField);
    m_table->First();
    // The field object reads the current record, so it is fetched once and follows Next. The loop
    // ends with whichever runs out first, the rows or the records.
    for (int row = 0; row < Grid->rowCount() && !m_table->Eof(); ++row) {
        Grid->item(row, m_selectColumn)
            ->setCheckState(select->AsBoolean() ? Qt::Checked : Qt::Unchecked);
        m_table->Next();
    }
    m_table->First();
}

QList<QPair<QString, int>> TzbvLookupComboDialog::ColumnPixels() const
{
    QList<QPair<QString, int>> result;
    for (int c = 0; c < m_fields.size(); ++c)
        result.append({m_fields[c], Grid->columnWidth(c)});
    return result;
}

void TzbvLookupComboDialog::cellClicked(int row, int column)
{
    // A click anywhere on the Include cell flips the tick, so the small box need not be hit.
    if (column != m_selectColumn || !m_table || !m_table->Active())
        return;
    // Record numbers start at 1 and grid rows at 0, so a click on row 4 goes to record 5.
    m_table->SetRecNo(row + 1);
    TField *select = m_table->FieldByName(m_selectField);
    // The new value comes from the dataset, not from the box. The box changes only after the post,
    // so it keeps its old state if posting raises.
    const bool ticked = !select->AsBoolean();
    m_table->Edit();
    select->SetAsBoolean(ticked);
    m_table->Post();
    Grid->item(row, column)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// ---------------------------------------------------------------------------------------------
// The combo.

TzbvDBLookupComboDlg::TzbvDBLookupComboDlg(QWidget *parent) : TEdit(parent)
{
    // HookEvents passes the addresses of these members, so they are filled before it is called at
    // the end and must live as long as the hooks do.
    FInternalOnUserButton1Click = [this](TObject *s) { DoUserButton1Click(s); };
    FInternalOnUserButton2Click = [this](TObject *s) { DoUserButton2Click(s); };
    FInternalOnInitDialog = [this](TObject *s) { DoInitDialog(s); };
    FInternalOnCloseDialog = [this](TObject *s) { DoCloseDialog(s); };
    FInternalOnEnter = [this](TObject *s) { DoEnter(s); };
    FUserButton1Caption = QStringLiteral("Select All");
    FUserButton2Caption = QStringLiteral("UnSelect All");
    FAutoDropDown = true;
    // A drop-down list: the text is only ever the list of ticked rows.
    SetReadOnly(true);
    QAction *drop =
        addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(drop, &QAction::triggered, this, [this] { DropDown(); });
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
    HookEvents();
}

TzbvDBLookupComboDlg::~TzbvDBLookupComboDlg()
{
    UnHookEvents();
    // Only a table built by SetupLookupTable is deleted; one supplied from outside is left to its
    // owner.
    if (FWeCreatedLookupTable && FLookupTable)
        delete FLookupTable.data();
}

void TzbvDBLookupComboDlg::HookEvents()
{
    if (FWeSetTheHooks)
        return;
    EventHookMaster->HookProc<Sig>(this, this, &OnUserButton1Click,
                                   QStringLiteral("InternalOnUserButton1Click"),
                                   &FInternalOnUserButton1Click);
    EventHookMaster->HookProc<Sig>(this, this, &OnUserButton2Click,
                                   QStringLiteral("InternalOnUserButton2Click"),
                                   &FInternalOnUserButton2Click);
    EventHookMaster->HookProc<Sig>(this, this, &OnInitDialog,
                                   QStringLiteral("InternalOnInitDialog"), &FInternalOnInitDialog);
    EventHookMaster->HookProc<Sig>(this, this, &OnCloseDialog,
                                   QStringLiteral("InternalOnCloseDialog"),
                                   &FInternalOnCloseDialog);
    EventHookMaster->HookProc<Sig>(this, this, &OnEnter, QStringLiteral("InternalOnEnter"),
                                   &FInternalOnEnter);
    FWeSetTheHooks = true;
}

void TzbvDBLookupComboDlg::UnHookEvents()
{
    if (!FWeSetTheHooks)
        return;
    EventHookMaster->UnhookProc<Sig>(this, this, &OnUserButton1Click);
    EventHookMaster->UnhookProc<Sig>(this, this, &OnUserButton2Click);
    EventHookMaster->UnhookProc<Sig>(this, this, &OnInitDialog);
    EventHookMaster->UnhookProc<Sig>(this, this, &OnCloseDialog);
    EventHookMaster->UnhookProc<Sig>(this, this, &OnEnter);
    FWeSetTheHooks = false;
}

// Each chained handler runs the handler before it (the form's own) first.
#define TH_RUN_PRIOR(event)                                                                        \
    if (auto prior = EventHookMaster->PriorHook<Sig>(this, this, &event))                          \
        prior(Sender);

void TzbvDBLookupComboDlg::DoUserButton1Click(TObject *Sender)
{
    TH_RUN_PRIOR(OnUserButton1Click)
    SelectAll();
    // SelectAll changes the ticks in the dataset, not in the grid, so an open dialog has to read
    // them again; without a dialog there is nothing to redraw.
    if (FDialog)
        FDialog->RefreshTicks();
}

void TzbvDBLookupComboDlg::DoUserButton2Click(TObject *Sender)
{
    TH_RUN_PRIOR(OnUserButton2Click)
    ClearAll();
    if (FDialog)
        FDialog->RefreshTicks();
}

void TzbvDBLookupComboDlg::DoInitDialog(TObject *Sender)
{
    TH_RUN_PRIOR(OnInitDialog)
    auto *dialog = qobject_cast<TzbvLookupComboDialog *>(Sender);
    if (!dialog || FGridLayoutKey.isEmpty())
        return;
    QList<QRect> monitors, work;
    for (QScreen *screen : QGuiApplication::screens()) {
        monitors << screen->geometry();
        work << screen->availableGeometry();
    }
    dialog->setGeometry(LookupDialogBounds(FGridLayoutKey, dialog->geometry(),
                                           dialog->PixelsPerInch(), monitors, work));
}

void TzbvDBLookupComboDlg::DoCloseDialog(TObject *Sender)
{
    TH_RUN_PRIOR(OnCloseDialog)
    auto *dialog = qobject_cast<TzbvLookupComboDialog *>(Sender);
    if (!dialog || FGridLayoutKey.isEmpty())
        return;
    // A maximised dialog's bounds say nothing about the size the user chose.
    if (!dialog->isMaximized())
        SaveLookupDialogBounds(FGridLayoutKey, dialog->geometry(), dialog->PixelsPerInch());
    // Setup reads widths in characters and multiplies by this same average width, so the pixels
    // are turned back into characters before they are stored.
    const int charWidth = QFontMetrics(dialog->Grid->font()).averageCharWidth();
    QList<QPair<QString, int>> widths;
    for (const auto &column : dialog->ColumnPixels())
        widths.append({column.first, LookupColumnChars(column.second, charWidth)});
    SaveLookupColumnWidths(FGridLayoutKey, widths);
}

void TzbvDBLookupComboDlg::DoEnter(TObject *Sender)
{
    TH_RUN_PRIOR(OnEnter)
    SetupLookupTable();
}

#undef TH_RUN_PRIOR

void TzbvDBLookupComboDlg::SetupLookupTable()
{
    if (FLookupTable) {
        // Ticking must never write to the code table in the database.
        if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(FLookupTable.data()))
            for (int i = 0; i < sql->TableList().Count(); ++i)
                sql->TableList()[i]->SetIgnoreTable(true);
        FLookupTable->Open();
        return;
    }
    TDataSet *built =
        GenericSetupLookupTable(FDatabaseName, FTableName, FKeyFieldName, FLookupFilter, this,
                                FSelected, FDisplayMode, FDescriptionFieldName);
    // Nothing is changed when no table could be built, which is why DropDown and
    // GetTextFromLookupTable test TableOpen a second time.
    if (!built)
        return;
    FWeCreatedLookupTable = true;
    FLookupTable = built;
    FLookupField = FKeyFieldName;
    if (FCaption == QLatin1String("Lookup"))
        FCaption = QStringLiteral("Select ") + MakeNiceName(FTableName);
}

void TzbvDBLookupComboDlg::SetActive(bool value)
{
    FActive = value;
    if (value) {
        SetupLookupTable();
        return;
    }
    if (FLookupTable)
        FLookupTable->Close();
    // A table built here is thrown away if it still has the default name, so the next set-up
    // builds it from the properties of that moment. Other tables are only closed.
    if (FWeCreatedLookupTable && FLookupTable && FLookupTable->objectName() == DefaultLookupName) {
        delete FLookupTable.data();
        FLookupTable = nullptr;
        FWeCreatedLookupTable = false;
    }
}

QString TzbvDBLookupComboDlg::DisplayField() const
{
    // The text is written and read back through this same field, so changing the mode or
    // description field while text is present would make the old text be looked up in another
    // field.
    return FDisplayMode == ldmDescription && !FDescriptionFieldName.isEmpty()
               ? FDescriptionFieldName
               : FKeyFieldName;
}

void TzbvDBLookupComboDlg::SelectAll()
{
    if (TableOpen()) {
        SetSelectField(FLookupTable, LookupSelectFieldName, true);
        SetTextFromLookupTable();
    }
}

void TzbvDBLookupComboDlg::ClearAll()
{
    if (TableOpen())
        SetSelectField(FLookupTable, LookupSelectFieldName, false);
    // The text is emptied even without an open table. The flag keeps Change from comparing it with
    // the ticks.
    FInteractiveMode = true;
    SetText(QString());
    // Change clears the flag too, but it does not run when the text was empty already, so it is
    // cleared here as well.
    FInteractiveMode = false;
}

int TzbvDBLookupComboDlg::SelectedCount()
{
    if (!TableOpen())
        SetupLookupTable();
    return TableOpen() ? GetCountFromDataset(FLookupTable, LookupSelectFieldName) : 0;
}

void TzbvDBLookupComboDlg::SetLookupTableFromText(const QString &Text)
{
    if (!TableOpen())
        SetupLookupTable();
    if (TableOpen())
        SetDatasetFromList(Text, FLookupTable, LookupSelectFieldName, DisplayField());
}

void TzbvDBLookupComboDlg::SetLookupTableFromText()
{
    // The text is copied first and put back if setting the ticks altered it, with the flag set so
    // that putting it back does not set the ticks again.
    const QString kept = this->Text();
    SetLookupTableFromText(kept);
    if (this->Text() != kept) {
        FInteractiveMode = true;
        SetText(kept);
        FInteractiveMode = false;
    }
}

void TzbvDBLookupComboDlg::SetLookupTableFromDataset(TDataSet *Source,
                                                     const QString &SourceKeyFieldName)
{
    SetActive(true);
    SetupLookupTableFromDataset(Source, FLookupTable, SourceKeyFieldName, FKeyFieldName);
}

void TzbvDBLookupComboDlg::UpdateDatasetFromDlg(TDataSet *Source, const QString &SourceKeyFieldName,
                                                const QString &SourceDescFieldName)
{
    if (!TableOpen())
        SetupLookupTable();
    UpdateDatasetFromLookupTable(FLookupTable, Source, FKeyFieldName, FDescriptionFieldName,
                                 SourceDescFieldName, SourceKeyFieldName);
}

QString TzbvDBLookupComboDlg::WhereCondition(TzbvConditionPrefix Prefix)
{
    // Empty text means no condition, and the table is then not even opened.
    if (Text().isEmpty())
        return QString();
    if (!TableOpen())
        SetupLookupTable();
    // With alias C and key CODE the column is C.CODE, without an alias just CODE. The plain key
    // name is passed as well, since the values are read from the lookup table, which knows no
    // alias.
    const QString column =
        FWhereAlias.isEmpty() ? FKeyFieldName : FWhereAlias + QLatin1Char('.') + FKeyFieldName;
    return GetWhereCondition(FLookupTable, LookupSelectFieldName, FKeyFieldName, column, Prefix);
}

QString TzbvDBLookupComboDlg::InParameter()
{
    if (Text().isEmpty())
        return QString();
    if (!TableOpen())
        SetupLookupTable();
    return GetInParameter(FLookupTable, LookupSelectFieldName, FKeyFieldName);
}

QString TzbvDBLookupComboDlg::ReportBuilderList()
{
    if (Text().isEmpty())
        return QString();
    if (!TableOpen())
        SetupLookupTable();
    return GetReportBuilderList(FLookupTable, LookupSelectFieldName, FKeyFieldName);
}

QString TzbvDBLookupComboDlg::ZorvanFilterString()
{
    if (Text().isEmpty())
        return QString();
    if (!TableOpen())
        SetupLookupTable();
    return GetZorvanFilterString(FLookupTable, LookupSelectFieldName, FKeyFieldName);
}

void TzbvDBLookupComboDlg::ZorvanFilterArray(TzbvZorvArray &Result)
{
    // Result is left as it was when the text is empty, so the caller should pass in an empty array
    // if it may hold old values.
    if (Text().isEmpty())
        return;
    if (!TableOpen())
        SetupLookupTable();
    Result = GetZorvanFilterArray(FLookupTable, LookupSelectFieldName, FKeyFieldName);
}

QString TzbvDBLookupComboDlg::GetTextFromLookupTable()
{
    if (!TableOpen())
        SetupLookupTable();
    if (!TableOpen())
        return QString();
    return GetListFromDataset(FLookupTable, LookupSelectFieldName, DisplayField(), QString(),
                              QStringLiteral(","), true);
}

void TzbvDBLookupComboDlg::SetTextFromLookupTable()
{
    const QString text = GetTextFromLookupTable();
    FInteractiveMode = true;
    SetText(text);
    FInteractiveMode = false;
}

void TzbvDBLookupComboDlg::DropDown()
{
    if (!TableOpen())
        SetupLookupTable();
    if (!TableOpen())
        return;
    auto *dialog = TForm::Create<TzbvLookupComboDialog>(window());
    FDialog = dialog;
    const th::FormGuard guard(dialog);
    TModalResult result = mrCancel;
    dialog->SetCaption(FCaption);
    dialog->UserButton1->SetCaption(FUserButton1Caption);
    dialog->UserButton2->SetCaption(FUserButton2Caption);
    // The dialog goes along as the sender while the event is the control's own, so a click runs
    // the form's handler and then DoUserButton1Click.
    connect(dialog->UserButton1, &QPushButton::clicked, dialog,
            [this, dialog] { FireEvent(this, OnUserButton1Click, dialog); });
    connect(dialog->UserButton2, &QPushButton::clicked, dialog,
            [this, dialog] { FireEvent(this, OnUserButton2Click, dialog); });
    TStringList selected;
    selected.AddStrings(FSelected);
    if (!FGridLayoutKey.isEmpty())
        ApplyLookupColumnWidths(FGridLayoutKey, selected);
    dialog->Setup(FLookupTable, LookupSelectFieldName, selected);
    FireEvent(this, OnInitDialog, dialog);
    result = dialog->ShowModal();
    if (guard)
        FireEvent(this, OnCloseDialog, dialog);
    // Closing the window without a button counts as a cancel, since only mrOk is accepted.
    FCanceled = result != mrOk;
    // Clicks in the grid are posted to the table at once, so a cancel has to set the ticks again
    // from the text, which those clicks did not touch.
    if (FCanceled)
        SetLookupTableFromText(Text());
    else
        SetTextFromLookupTable();
    CloseUp();
}

void TzbvDBLookupComboDlg::CloseUp()
{
    // Ticks and text are brought into line before the handler runs, so it can use WhereCondition
    // and the like.
    TestIfTextChanged();
    if (OnCloseUp)
        FireEvent(this, OnCloseUp, this);
}

void TzbvDBLookupComboDlg::Change()
{
    if (!FInteractiveMode)
        TestIfTextChanged();
    // The flag covers a single change; the next one is checked again unless it is set anew.
    FInteractiveMode = false;
}

void TzbvDBLookupComboDlg::TestIfTextChanged()
{
    if (!TableOpen())
        return;
    // The text is rebuilt from the ticks for the comparison, so the dataset is only rewritten when
    // the two disagree.
    if (GetTextFromLookupTable() != Text())
        SetLookupTableFromText(Text());
}
