/*
 * Builds and runs a floating tool window that edits one column of a query designer's value grid on
 * three pages: a property sheet, a filter sheet and an expression memo. LoadValue copies a grid
 * column and one of its twenty filters into the controls, and SaveValue validates them and writes
 * them back, so a save has to come before moving to another column or filter. The shared state is
 * fGrid (column), fFilter (filter row), fValue (value index, -1 for a new value) and two flags,
 * IsChanged and m_memoModified, which IsLoading keeps quiet while code fills the controls.
 * AttachValueEditor hooks the window to the designer and creates it on first use.
 */
#include "querytool/kqbValue.h"

#include "platform/core/PromptService.h"
#include "platform/ui/Menus.h"
#include "querytool/core/kqbClass.h"
#include "querytool/core/kqbKeywords.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbQuery.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/core/kqbValueEdit.h"
#include "querytool/core/kqbValueGrid.h"
#include "querytool/kqbCtrls.h"
#include "querytool/kqbQBE.h"
#include "querytool/kqbUtilUI.h"
#include "querytool/zbvEditFilter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace kqbvalue;

namespace {

// Row numbers of the property sheet, which must stay in step with the order of valueLabels. The
// gaps 0, 2 and 7 are the heading rows Query, Value and Display, which hold no editable value.
enum {
    rowDistinct = 1,
    rowHeader = 3,
    rowTable = 4,
    rowField = 5,
    rowType = 6,
    rowShow = 8,
    rowSort = 9,
    rowFormat = 10,
    rowWidth = 11,
    rowAlignment = 12
};
// Filter sheet rows. Row 0 is the heading, and value i, counted from 0, sits at rowFirstValue + i,
// so the twentieth value is on row 22.
enum { rowNumber = 1, rowCommand = 2, rowFirstValue = 3 };
// Page indexes in the order the constructor adds the pages.
enum { pageValue = 0, pageFilter = 1, pageExpression = 2 };

// Leading spaces carry meaning: the constructor treats three spaces as a property row and a single
// space as a heading.
const QStringList valueLabels = {
    QStringLiteral(" Query"),      QStringLiteral("   Distinct"), QStringLiteral(" Value"),
    QStringLiteral("   Header"),   QStringLiteral("   Table"),    QStringLiteral("   Field"),
    QStringLiteral("   Type"),     QStringLiteral(" Display"),    QStringLiteral("   Show"),
    QStringLiteral("   Sort"),     QStringLiteral("   Format"),   QStringLiteral("   Width"),
    QStringLiteral("   Alignment")};

// Templates that a double click puts into the expression memo as they stand; the placeholders are
// left for the user to replace.
const QStringList functionTexts = {
    QStringLiteral("COUNT(Table.Field)"),
    QStringLiteral("SUM(Table.Field)"),
    QStringLiteral("AVG(Table.Field)"),
    QStringLiteral("MIN(Table.Field)"),
    QStringLiteral("MAX(Table.Field)"),
    QStringLiteral("LIST(Table.Field, OptionalDelimiter)"),
    QStringLiteral("UPPER(Table.Field)"),
    QStringLiteral("LOWER(Table.Field)"),
    QStringLiteral("SUBSTRING(Table.Field FROM start FOR length)"),
    QStringLiteral("TRIM(LEADING \" \" FROM Table.Field)"),
    QStringLiteral("TRIM(TRAILING \" \" FROM Table.Field)"),
    QStringLiteral("TRIM(BOTH \" \" FROM Table.Field)"),
    QStringLiteral("EXTRACT(YEAR FROM Table.DateTime)"),
    QStringLiteral("EXTRACT(MONTH FROM Table.DateTime)"),
    QStringLiteral("EXTRACT(DAY FROM Table.DateTime)"),
    QStringLiteral("EXTRACT(HOUR FROM Table.DateTime)"),
    QStringLiteral("EXTRACT(MINUTE FROM Table.DateTime)"),
    QStringLiteral("EXTRACT(SECOND FROM Table.DateTime)"),
    QStringLiteral("COALESCE(Table.Field, DefaultValue)"),
    QStringLiteral("DATEADD(NoOfPeriods PeriodType TO DateTime)"),
    QStringLiteral("DATEDIFF(PeriodType FROM StartDateTime TO EndDateTime)"),
    QStringLiteral("REPLACE(StringToSearch, FindString, ReplaceString)"),
    QStringLiteral("RIGHT(String, NumberOfCharacters)"),
    QStringLiteral("LEFT(String, NumberOfCharacters)"),
    QStringLiteral("LPAD(StartString, FinalLength, PadString)"),
    QStringLiteral("POSITION(FindString IN StringToSearch)")};

const QStringList operatorTexts = {QStringLiteral("+"), QStringLiteral("-"),  QStringLiteral("*"),
                                   QStringLiteral("/"), QStringLiteral("( "), QStringLiteral(")"),
                                   QStringLiteral("||")};

// The position in this list doubles as the stored type number. SaveValue writes the combo index
// and LoadValue looks the name up by that number, so the order must not change.
QStringList fieldTypeNames()
{
    QStringList types;
    GetEnums(QMetaType::fromType<TFieldType>(), 3, types);
    return types;
}

// Makes a combo box that serves as a cell editor. The parent given here owns it.
QComboBox *listEditor(QWidget *parent, const char *name, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    return combo;
}

} // namespace

TfrmKqbValueEditor::TfrmKqbValueEditor(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbValueEditor"));
    SetCaption(QStringLiteral("Value Editor"));
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetClientWidth(330);
    SetClientHeight(440);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    cmbValues = new QComboBox(this);
    cmbValues->setObjectName(QStringLiteral("cmbValues"));
    layout->addWidget(cmbValues);
    // The activated signal comes from user choices only, so refilling the list in refreshNames
    // cannot switch values.
    connect(cmbValues, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { switchValue(cmbValues->currentText()); });

    pgcValue = new TkqbPageControl(this);
    pgcValue->setObjectName(QStringLiteral("pgcValue"));
    layout->addWidget(pgcValue, 1);
    TkqbPageSheet *valuePage = pgcValue->AddPage(QStringLiteral("&Value"));
    TkqbPageSheet *filterPage = pgcValue->AddPage(QStringLiteral("&Filter"));
    TkqbPageSheet *expressionPage = pgcValue->AddPage(QStringLiteral("&Expression"));
    pgcValue->OnClick = [this](TObject *) { pageChanged(); };

    // Makes the common three-column sheet: label, value, and a hidden column that marks a row as
    // heading (-1) or property (0).
    const auto sheet = [](QWidget *parent, const char *name, int rows) {
        auto *grid = new TkqbStringGrid(parent);
        grid->setObjectName(QLatin1String(name));
        grid->SetColCount(3);
        grid->SetRowCount(rows);
        grid->setColumnHidden(2, true);
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        grid->setColumnWidth(0, 80);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->verticalHeader()->setDefaultSectionSize(22);
        UsePropertyDrawing(grid);
        return grid;
    };
    grdValue = sheet(valuePage, "grdValue", int(valueLabels.size()));
    for (int row = 0; row < valueLabels.size(); ++row) {
        grdValue->SetCells(0, row, valueLabels.at(row));
        grdValue->SetCells(2, row,
                           valueLabels.at(row).startsWith(QStringLiteral("   "))
                               ? QStringLiteral("0")
                               : QStringLiteral("-1"));
    }
    // Entries are matched by text in SetValueCell, so the words here must equal the ones LoadValue
    // passes in, such as "True" and "False".
    cmbDistinct = listEditor(grdValue, "cmbDistinct", {"False", "True"});
    cmbType = listEditor(grdValue, "cmbType", fieldTypeNames());
    cmbShow = listEditor(grdValue, "cmbShow", TkqbValueGridModel::ShowChoices(false));
    cmbSort = listEditor(grdValue, "cmbSort", TkqbValueGridModel::SortChoices());
    // SaveValue stores the index of the chosen entry and LoadValue casts it to TAlignment, so the
    // order of the entries is part of the stored data.
    cmbAlignment = listEditor(grdValue, "cmbAlignment", {"Left", "Right", "Center"});
    spnWidth = new QSpinBox(grdValue);
    spnWidth->setObjectName(QStringLiteral("spnWidth"));
    spnWidth->setRange(0, 9999);
    const QList<QPair<int, QComboBox *>> lists = {{rowDistinct, cmbDistinct},
                                                  {rowType, cmbType},
                                                  {rowShow, cmbShow},
                                                  {rowSort, cmbSort},
                                                  {rowAlignment, cmbAlignment}};
    for (const auto &[row, combo] : lists) {
        grdValue->setCellWidget(row, 1, combo);
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this] { markChanged(); });
    }
    grdValue->setCellWidget(rowWidth, 1, spnWidth);
    // Unlike the combos' activated signal, valueChanged and itemChanged also fire when code sets a
    // value, which is why markChanged tests IsLoading.
    connect(spnWidth, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { markChanged(); });
    connect(grdValue, &QTableWidget::itemChanged, this, [this] { markChanged(); });
    auto *valueLayout = new QVBoxLayout(valuePage);
    valueLayout->setContentsMargins(2, 2, 2, 2);
    valueLayout->addWidget(grdValue);

    // Three fixed rows plus room for twenty values. SetCommand hides the rows that the chosen
    // command does not use.
    grdFilter = sheet(filterPage, "grdFilter", rowFirstValue + 20);
    grdFilter->SetCells(0, 0, QStringLiteral(" Filter"));
    grdFilter->SetCells(2, 0, QStringLiteral("-1"));
    grdFilter->SetCells(0, rowNumber, QStringLiteral("   Number"));
    grdFilter->SetCells(0, rowCommand, QStringLiteral("   Command"));
    QStringList numbers;
    for (int n = 1; n <= 20; ++n)
        numbers << QStringLiteral("Filter ") + QString::number(n);
    cmbNumber = listEditor(grdFilter, "cmbNumber", numbers);
    cmbCommand = listEditor(grdFilter, "cmbCommand", CommandTexts());
    cmbCommand->setToolTip(QStringLiteral("Scroll down to see items below the line and in italics; "
                                          "these are for advanced users only."));
    // The separator takes up a combo index of its own, so commands from AdvancedIndex on sit one
    // place lower in the list. If AdvancedIndex were 10, command 9 would be at index 9 and command
    // 10 at index 11. Command and SetCommand convert between the two.
    cmbCommand->insertSeparator(AdvancedIndex);
    for (int i = AdvancedIndex; i < CommandTexts().size(); ++i) {
        QFont italic = cmbCommand->font();
        italic.setItalic(true);
        cmbCommand->setItemData(i + 1, italic, Qt::FontRole);
    }
    grdFilter->setCellWidget(rowNumber, 1, cmbNumber);
    grdFilter->setCellWidget(rowCommand, 1, cmbCommand);
    connect(cmbNumber, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { switchFilter(index + 1); });
    // The combo already shows the new entry, but SetCommand must still run to resize the value
    // rows. It works with IsLoading set, so the change has to be marked separately afterwards.
    connect(cmbCommand, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        SetCommand(index > AdvancedIndex ? index - 1 : index, true);
        markChanged();
    });
    connect(grdFilter, &QTableWidget::itemChanged, this, [this] { markChanged(); });
    auto *filterLayout = new QHBoxLayout(filterPage);
    filterLayout->setContentsMargins(2, 2, 2, 2);
    filterLayout->addWidget(grdFilter, 1);
    auto *filterTools = new QVBoxLayout;
    const auto tool = [this, filterPage, filterTools](const char *name, const QString &caption,
                                                      const QString &hint) {
        auto *made = new TButton(filterPage);
        made->setObjectName(QLatin1String(name));
        made->SetCaption(caption);
        made->setToolTip(hint);
        filterTools->addWidget(made);
        return made;
    };
    cmdEdit = tool("cmdEdit", QStringLiteral("Edit"),
                   QStringLiteral("Edit the filter and use special features"));
    cmdEdit->OnClick = [this](TObject *) { EditFilter(); };
    cmdClear = tool("cmdClear", QStringLiteral("Clear"), QStringLiteral("Clear the filter"));
    cmdClear->OnClick = [this](TObject *) { ClearFilter(); };
    cmdRestore =
        tool("cmdRestore", QStringLiteral("Restore"), QStringLiteral("Restore previous filter"));
    cmdRestore->OnClick = [this](TObject *) { RestoreFilter(); };
    cmdCheck = tool("cmdCheck", QStringLiteral("Check"), QString());
    cmdCheck->OnClick = [this](TObject *) { CheckFilter(); };
    // The button is created but kept out of view; CheckFilter can still be called directly.
    cmdCheck->setVisible(false);
    chkIgnoreTimes = new TCheckBox(filterPage);
    chkIgnoreTimes->setObjectName(QStringLiteral("chkIgnoreTimes"));
    chkIgnoreTimes->setText(QStringLiteral("Ignore Times"));
    chkIgnoreTimes->setToolTip(QStringLiteral("When checked, use only date portion of timestamp "
                                              "fields; filter will ignore times."));
    connect(chkIgnoreTimes, &QCheckBox::toggled, this, [this] { markChanged(); });
    filterTools->addWidget(chkIgnoreTimes);
    filterTools->addStretch(1);
    filterLayout->addLayout(filterTools);

    auto *expressionLayout = new QVBoxLayout(expressionPage);
    expressionLayout->setContentsMargins(1, 1, 1, 1);
    stkExpression = new QStackedWidget(expressionPage);
    outTables = new TkqbTableTree(stkExpression);
    outTables->setObjectName(QStringLiteral("outTables"));
    lstFunctions = new QListWidget(stkExpression);
    lstFunctions->setObjectName(QStringLiteral("lstFunctions"));
    lstFunctions->addItems(functionTexts);
    lstOperators = new QListWidget(stkExpression);
    lstOperators->setObjectName(QStringLiteral("lstOperators"));
    lstOperators->addItems(operatorTexts);
    lstParameters = new QListWidget(stkExpression);
    lstParameters->setObjectName(QStringLiteral("lstParameters"));
    for (QWidget *list :
         {static_cast<QWidget *>(outTables), static_cast<QWidget *>(lstFunctions),
          static_cast<QWidget *>(lstOperators), static_cast<QWidget *>(lstParameters)})
        stkExpression->addWidget(list);
    for (QListWidget *list : {lstFunctions, lstOperators, lstParameters})
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem *item) { InsertExpression(item->text()); });
    // Only third-level items, the fields, are inserted. The root and the tables lack a grandparent
    // and are ignored, so double-clicking them adds no text.
    connect(outTables, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!item || !item->parent() || !item->parent()->parent())
            return;
        // Names are quoted in the style of the data model, with double quotes as the fallback when
        // there is no designer or model.
        const TkqbModel *model = m_designer ? m_designer->Joins->DataModel() : nullptr;
        const TkqbQuoteType quote = model ? model->NameQuote : kqbQuoteDouble;
        InsertExpression(CheckName(item->parent()->text(0), quote) + u'.' +
                         CheckName(item->text(0), quote));
    });
    tabExpression = new QTabBar(expressionPage);
    tabExpression->setObjectName(QStringLiteral("tabExpression"));
    // The tab index goes straight to the stacked widget, so these captions must keep the order in
    // which the four lists were added to it.
    for (const char *caption : {"&Tables", "&Functions", "&Operators", "&Parameters"})
        tabExpression->addTab(QLatin1String(caption));
    connect(tabExpression, &QTabBar::currentChanged, stkExpression,
            &QStackedWidget::setCurrentIndex);
    memExpression = new QPlainTextEdit(expressionPage);
    memExpression->setObjectName(QStringLiteral("memExpression"));
    QFont fixed(QStringLiteral("Courier New"), 9);
    fixed.setStyleHint(QFont::Monospace);
    memExpression->setFont(fixed);
    memExpression->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Text set by LoadValue also raises this signal; without the IsLoading test a freshly loaded
    // expression would count as edited by the user.
    connect(memExpression, &QPlainTextEdit::textChanged, this, [this] {
        if (!IsLoading) {
            m_memoModified = true;
            markChanged();
        }
    });
    expressionLayout->addWidget(stkExpression, 1);
    expressionLayout->addWidget(tabExpression);
    expressionLayout->addWidget(memExpression, 1);

    mnuPopup = new TPopupMenu(this);
    // Makes a menu item, binds its action and adds it to the popup, so the calls below fix the
    // menu order.
    const auto item = [this](const QString &caption, const char *name,
                             std::function<void()> action) {
        TMenuItem *made = NewItem(this, caption, QLatin1String(name));
        made->OnClick = [action](TObject *) { action(); };
        mnuPopup->Items()->Add(made);
        return made;
    };
    mnuStayOnTop = item(QStringLiteral("&Stay on top"), "mnuStayOnTop", [this] {
        mnuStayOnTop->SetChecked(!mnuStayOnTop->Checked());
        setWindowFlag(Qt::WindowStaysOnTopHint, mnuStayOnTop->Checked());
        // Changing a window flag hides the window in Qt, so it has to be shown again.
        show();
    });
    // Matches the WindowStaysOnTopHint set at the top of the constructor.
    mnuStayOnTop->SetChecked(true);
    mnuHide = item(QStringLiteral("&Hide"), "mnuHide", [this] { hide(); });
    mnuClearValues =
        item(QStringLiteral("&Clear Values"), "mnuClearValues", [this] { ClearFilter(); });
    mnuRestoreValues =
        item(QStringLiteral("&Restore Values"), "mnuRestoreValues", [this] { RestoreFilter(); });
    // Help is sent through keyPressEvent as an F1 press, so the menu and the key open the same
    // topic for the current page.
    mnuHelp = item(QStringLiteral("H&elp"), "mnuHelp", [this] {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        keyPressEvent(&f1);
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QPoint global = mapToGlobal(at);
        mnuPopup->Popup(global.x(), global.y());
    });
    pgcValue->SetPageIndex(pageValue);
    // Has to come after the menu is built, because pageChanged enables and disables two of its
    // items.
    pageChanged();
}

// Makes the editor follow the grid's current cell. A null designer is only recorded. Each call
// with a designer adds another connection, so call it once per editor.
void TfrmKqbValueEditor::SetDesigner(TkqbQueryEditor *designer)
{
    m_designer = designer;
    if (!designer)
        return;
    // Ignored while the window is hidden, for the label column 0 and for rows past the twentieth
    // filter. Otherwise the old value is saved first, and if SaveValue refuses, the editor stays
    // on it so that the user can correct the input.
    connect(designer->Grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                if (!isVisible() || !current.isValid() || current.column() < 1 ||
                    current.row() >= kqbGridRowFilter1 + 20)
                    return;
                if (fGrid >= 1 && !SaveValue())
                    return;
                // An empty index cell means that the column holds no value yet, which LoadValue
                // expects as -1.
                const QString index = m_designer->Values->Cell(current.column(), kqbGridRowIndex);
                LoadValue(current.column(), current.row(), index.isEmpty() ? -1 : index.toInt());
            });
}

// Reads a property as text wherever it is kept: in a combo, in the width spin box or in the cell
// itself.
QString TfrmKqbValueEditor::ValueCell(int row) const
{
    if (auto *combo = qobject_cast<QComboBox *>(grdValue->cellWidget(row, 1)))
        return combo->currentText();
    if (row == rowWidth)
        return QString::number(spnWidth->value());
    return grdValue->Cells(1, row);
}

// Counterpart of ValueCell. A text that is not in a combo's list leaves the combo without a
// selection, and a width outside 0 to 9999 is clamped by the spin box. Call it with IsLoading set,
// or the writes count as user changes.
void TfrmKqbValueEditor::SetValueCell(int row, const QString &text)
{
    if (auto *combo = qobject_cast<QComboBox *>(grdValue->cellWidget(row, 1))) {
        combo->setCurrentIndex(combo->findText(text));
        return;
    }
    if (row == rowWidth) {
        spnWidth->setValue(text.toInt());
        return;
    }
    grdValue->SetCells(1, row, text);
    QTableWidgetItem *cell = grdValue->item(row, 1);
    // Header and Format can be typed into. Table and Field are locked here because their content
    // comes from the grid or from the expression memo.
    if (cell && row != rowHeader && row != rowFormat)
        cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
}

// Type number stored in the grid for the current column, not the one now chosen in the Type combo.
// It is 0 without a designer or column and for an empty cell.
int TfrmKqbValueEditor::fieldType() const
{
    return m_designer && fGrid >= 1 ? m_designer->Values->Cell(fGrid, kqbGridRowType).toInt() : 0;
}

void TfrmKqbValueEditor::markChanged()
{
    if (!IsLoading)
        IsChanged = true;
}

// Command number of the selected entry with the separator taken out again, or -1 when nothing is
// selected.
int TfrmKqbValueEditor::Command() const
{
    const int index = cmbCommand->currentIndex();
    if (index < 0)
        return -1;
    return index > AdvancedIndex ? index - 1 : index;
}

// Texts of the rows in use only. fEditValues is the count that SetCommand last set.
QStringList TfrmKqbValueEditor::FilterValues() const
{
    QStringList texts;
    for (int i = 0; i < fEditValues; ++i)
        texts << grdFilter->Cells(1, rowFirstValue + i);
    return texts;
}

void TfrmKqbValueEditor::SetFilterValue(int index, const QString &text)
{
    grdFilter->SetCells(1, rowFirstValue + index, text);
}

// Selects a command and fits the value rows to it. A negative command clears the selection but
// keeps the current number of rows. byUser tells a choice made in the combo from one made by
// loading or clearing, and is passed on to ResizeValues.
void TfrmKqbValueEditor::SetCommand(int command, bool byUser)
{
    // The previous state is put back at the end instead of plain false, because LoadValue calls
    // this while its own loading is still under way.
    const bool wasLoading = std::exchange(IsLoading, true);
    cmbCommand->setCurrentIndex(command < 0                ? -1
                                : command >= AdvancedIndex ? command + 1
                                                           : command);
    const int count = command < 0 ? fEditValues : CommandValueRows(command);
    const QStringList kept = ResizeValues(FilterValues(), count, byUser);
    // Goes through all twenty rows so that leftovers of the last command are blanked too. With
    // count 2, rows 3 and 4 are shown as Value 1 and Value 2, and rows 5 to 22 are emptied and
    // hidden.
    for (int i = 0; i < 20; ++i) {
        const int row = rowFirstValue + i;
        grdFilter->SetCells(
            0, row, i < count ? QStringLiteral("   Value ") + QString::number(i + 1) : QString());
        grdFilter->SetCells(1, row, kept.value(i));
        grdFilter->setRowHidden(row, i >= count);
    }
    fEditValues = count;
    if (byUser && command >= 0 && !MultipleAllowed(command)) {
        // A look-up question offers several answers only under the equality commands.
        for (int i = 0; i < count; ++i) {
            const QString text = grdFilter->Cells(1, rowFirstValue + i);
            // A cheap text test that spares most values the parsing; the ControlType check below
            // decides.
            if (!text.contains(u'[') || !text.contains(QStringLiteral("//M")))
                continue;
            TzbvParamStructure question = ParamStringToStructure(text, false);
            if (question.ControlType != u"L")
                continue;
            question.MultipleChoices = false;
            grdFilter->SetCells(1, rowFirstValue + i, ParamStructureToString(question));
        }
    }
    IsLoading = wasLoading;
}

// Fills the controls from grid column col and the filter at grid row row; rows above the first
// filter select Filter 1. It replaces whatever the controls hold without saving, so callers that
// want to keep edits must run SaveValue first.
void TfrmKqbValueEditor::LoadValue(int col, int row, int valueIndex)
{
    if (!m_designer)
        return;
    IsLoading = true;
    TkqbValueGridModel *grid = m_designer->Values;
    fGrid = col;
    fFilter = qMax(row, kqbGridRowFilter1);
    // Must follow the setting of fGrid, since that column's header is selected in the list, and
    // precede fValue, which falls back to -1 when no column has a header.
    refreshNames();
    fValue = cmbValues->count() == 0 ? -1 : valueIndex;
    TkqbQuery *step = m_designer->Step();
    SetValueCell(rowDistinct, step && step->IsDistinct() ? "True" : "False");
    const QStringList types = fieldTypeNames();
    // Defaults for a column without a value. They live only in the controls until SaveValue finds
    // that an expression was entered.
    if (fValue == -1) {
        SetValueCell(rowHeader, QStringLiteral("Custom"));
        SetValueCell(rowTable, QString());
        SetValueCell(rowField, QStringLiteral("{Expression}"));
        SetValueCell(rowType, types.value(1));
        SetValueCell(rowShow, QStringLiteral("Show"));
        SetValueCell(rowSort, QStringLiteral("Unsorted"));
        SetValueCell(rowFormat, QString());
        SetValueCell(rowWidth, QStringLiteral("25"));
        SetValueCell(rowAlignment, QStringLiteral("Left"));
    } else {
        SetValueCell(rowHeader, grid->Cell(col, kqbGridRowHeader));
        SetValueCell(rowTable, grid->Cell(col, kqbGridRowTable));
        SetValueCell(rowField, grid->Cell(col, kqbGridRowField));
        SetValueCell(rowType, types.value(grid->Cell(col, kqbGridRowType).toInt()));
        SetValueCell(rowShow, GetShow(TkqbShow(grid->Cell(col, kqbGridRowShowNumber).toInt())));
        SetValueCell(rowSort,
                     GetSort(TkqbSort(grid->Cell(col, kqbGridRowSortNumber).toInt()), true));
        SetValueCell(rowFormat, grid->Cell(col, kqbGridRowFormat));
        SetValueCell(rowWidth, grid->Cell(col, kqbGridRowWidth));
        SetValueCell(rowAlignment,
                     GetAlignment(TAlignment(grid->Cell(col, kqbGridRowAlign).toInt())));
    }
    cmbNumber->setCurrentIndex(fFilter - kqbGridRowFilter1);
    // Start from the Equal command, so that a filter with nothing stored does not keep the command
    // of the one shown before.
    SetCommand(kqbFilterEqual, false);
    // The stored form of a filter lies 28 rows below its display row. The first character is the
    // Ignore Times flag and the rest is the filter: "Tabc" checks the box and passes "abc" to
    // ParseGridFilter. An empty cell leaves the box unchecked.
    const QString stored = grid->Cell(col, fFilter + 28);
    chkIgnoreTimes->setChecked(stored.startsWith(u'T'));
    chkIgnoreTimes->setVisible(IgnoreTimesApplies(TFieldType(fieldType())));
    QStringList values;
    const int command = ParseGridFilter(stored.mid(1), values);
    if (!values.isEmpty()) {
        // The command goes first because it sets fEditValues, which limits how many of the parsed
        // values fit.
        SetCommand(CommandEntry(command), false);
        for (int i = 0; i < values.size() && i < fEditValues; ++i)
            SetFilterValue(i, values.at(i));
    }
    // A blank table means that the field text is an expression, so it goes into the memo. A plain
    // field leaves the memo empty, and so does a new value, whose "{Expression}" is only a
    // placeholder.
    memExpression->setPlainText(ValueCell(rowTable).isEmpty() && fValue != -1 ? ValueCell(rowField)
                                                                              : QString());
    // Both flags are cleared before IsLoading is released, so the loaded column starts out as
    // unchanged.
    m_memoModified = false;
    IsChanged = false;
    IsLoading = false;
}

// Checks the controls and writes them to the grid. Returns false only when the header is blank or
// the filter values are refused, after telling the user; both checks come before the first write,
// so a refusal leaves the grid as it was. Having no column to save counts as success.
bool TfrmKqbValueEditor::SaveValue()
{
    if (!m_designer || fGrid < 1)
        return true;
    if (ValueCell(rowHeader).trimmed().isEmpty()) {
        MsgBox(SBlankHeader, mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    const int command = Command();
    const QString refused = SpecialValueError(command, FilterValues());
    if (!refused.isEmpty()) {
        MsgBox(refused, mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    TkqbValueGridModel *grid = m_designer->Values;
    // Distinct belongs to the whole step, not to this column, so it is applied even when the
    // untouched new value below is not saved.
    if (TkqbQuery *step = m_designer->Step())
        step->SetIsDistinct(ValueCell(rowDistinct) == u"True");
    // A new value exists only once an expression has been entered. Without one the defaults are
    // dropped, so clicking through empty columns creates nothing.
    if (fValue == -1) {
        if (!m_memoModified)
            return true;
        grid->SetCell(fGrid, kqbGridRowIndex, kqbNewValueIndex);
    }
    const bool wasLoading = std::exchange(IsLoading, true);
    // An expression replaces the field reference: the table goes blank and the memo text becomes
    // the field. The blank table is what the next test and LoadValue recognise an expression by.
    if (m_memoModified) {
        SetValueCell(rowTable, QString());
        SetValueCell(rowField, memExpression->toPlainText());
        m_memoModified = false;
    }
    // The grid column still has a table but the sheet no longer does, so a field was turned into
    // an expression. If the header is still the field's own, it becomes "Custom", so that the two
    // columns do not share a name.
    if (!grid->Cell(fGrid, kqbGridRowTable).trimmed().isEmpty() && ValueCell(rowTable).isEmpty()) {
        // The field's value stays as it was; the expression becomes a new value before it.
        if (ValueCell(rowHeader).compare(grid->Cell(fGrid, kqbGridRowHeader),
                                         Qt::CaseInsensitive) == 0)
            SetValueCell(rowHeader, QStringLiteral("Custom"));
        grid->InsertValue(fGrid);
        grid->SetCell(fGrid, kqbGridRowIndex, kqbNewValueIndex);
        // Blanks the display and stored cells of all twenty filters in the inserted column. The
        // filter now on screen is written further down.
        for (int n = 1; n <= 20; ++n) {
            grid->SetCell(fGrid, kqbGridRowSort + n, QString());
            grid->SetCell(fGrid, kqbGridRowPosition + n, QString());
        }
    }
    grid->SetCell(fGrid, kqbGridRowHeader, ValueCell(rowHeader));
    grid->SetCell(fGrid, kqbGridRowTable, ValueCell(rowTable));
    grid->SetCell(fGrid, kqbGridRowField, ValueCell(rowField));
    grid->SetCell(fGrid, kqbGridRowShow, ValueCell(rowShow));
    // Unsorted shows as an empty grid cell; the sort number saved below still records the choice.
    grid->SetCell(fGrid, kqbGridRowSort,
                  ValueCell(rowSort) == u"Unsorted" ? QString() : ValueCell(rowSort));
    // The numbers are what LoadValue reads back for show and sort; the texts written above are for
    // display.
    grid->SetCell(fGrid, kqbGridRowShowNumber, QString::number(cmbShow->currentIndex()));
    grid->SetCell(fGrid, kqbGridRowSortNumber, QString::number(cmbSort->currentIndex()));
    grid->SetCell(fGrid, kqbGridRowType, QString::number(cmbType->currentIndex()));
    grid->SetCell(fGrid, kqbGridRowFormat, ValueCell(rowFormat));
    grid->SetCell(fGrid, kqbGridRowWidth, ValueCell(rowWidth));
    grid->SetCell(fGrid, kqbGridRowAlign, QString::number(cmbAlignment->currentIndex()));
    // The list is copied back to the sheet after ComposeFilter, so the rows show the values as
    // that call left them.
    QStringList values = FilterValues();
    const QString stored = ComposeFilter(command, values);
    for (int i = 0; i < values.size(); ++i)
        SetFilterValue(i, values.at(i));
    // Both cells are cleared together, so no stored filter remains behind an empty display cell.
    // The Ignore Times flag goes with them.
    if (stored.isEmpty()) {
        grid->SetCell(fGrid, fFilter, QString());
        grid->SetCell(fGrid, fFilter + 28, QString());
    } else {
        // Two forms are kept: a readable text in the filter row, and 28 rows below it the flag
        // letter plus the composed filter that LoadValue parses.
        grid->SetCell(fGrid, fFilter, ShowGridFilter(stored, fieldType()));
        grid->SetCell(fGrid, fFilter + 28,
                      (chkIgnoreTimes->isChecked() ? QStringLiteral("T") : QStringLiteral("F")) +
                          stored);
    }
    IsLoading = wasLoading;
    refreshNames();
    // The designer is marked as changed only for a real edit, though the cells are rewritten on
    // each save that gets this far.
    if (IsChanged) {
        IsChanged = false;
        m_designer->SetIsChanged(true);
    }
    return true;
}

// Rebuilds the sorted list of column headers and selects the current one. Blank headers are left
// out. Because of the sorting, a list position says nothing about the column number.
void TfrmKqbValueEditor::refreshNames()
{
    if (!m_designer)
        return;
    QStringList names;
    for (int c = 1; c <= m_designer->Values->ValueColumns(); ++c) {
        const QString header = m_designer->Values->Cell(c, kqbGridRowHeader);
        if (!header.trimmed().isEmpty())
            names << header;
    }
    names.sort(Qt::CaseInsensitive);
    const QSignalBlocker block(cmbValues);
    cmbValues->clear();
    cmbValues->addItems(names);
    if (fGrid >= 1)
        cmbValues->setCurrentIndex(
            cmbValues->findText(m_designer->Values->Cell(fGrid, kqbGridRowHeader)));
}

// Saves the current value and moves to the one named. If the save is refused, refreshNames sets
// the combo back to the value still being edited.
void TfrmKqbValueEditor::switchValue(const QString &name)
{
    if (!SaveValue()) {
        refreshNames();
        return;
    }
    // The column is looked up by header after the save, since SaveValue may have inserted a column
    // and shifted the others. The first match wins, ignoring case, and fFilter is passed on so the
    // same filter number stays open.
    for (int c = 1; c <= m_designer->Values->ValueColumns(); ++c) {
        if (m_designer->Values->Cell(c, kqbGridRowHeader).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QString index = m_designer->Values->Cell(c, kqbGridRowIndex);
        if (!index.isEmpty())
            LoadValue(c, fFilter, index.toInt());
        return;
    }
}

void TfrmKqbValueEditor::switchFilter(int number)
{
    SaveValue();
    // Turns a filter number counted from 1 into its grid row: Filter 1 is row 5 and Filter 20 is
    // row 24. This must agree with kqbGridRowFilter1, from which LoadValue works out the combo
    // index.
    LoadValue(fGrid, number + 4, fValue);
}

// Edits one filter value in a modal dialog and returns true only if the user confirmed it. The
// result goes into the sheet; the grid gets it at the next SaveValue.
bool TfrmKqbValueEditor::EditFilter()
{
    // With type number 0 the user is warned first and may cancel.
    if (fieldType() == 0 &&
        MsgBox(SFilterOnlySpecial, mtWarning, TMsgDlgButtons(mbOK) | mbCancel) == mrCancel)
        return false;
    // If the current cell is not on a value row in use, the first value is edited.
    int row = grdFilter->currentRow();
    if (row < rowFirstValue || row >= rowFirstValue + fEditValues)
        row = rowFirstValue;
    grdFilter->setCurrentCell(row, 1);
    // The unique_ptr destroys the dialog on each way out, so it does not linger as a child of this
    // window.
    std::unique_ptr<TzbvEditFilterDlg> dialog(TForm::Create<TzbvEditFilterDlg>(this));
    dialog->lblInfo->setText(QStringLiteral("Edit Filter for Field: ") + ValueCell(rowHeader) +
                             QStringLiteral(" (") + cmbCommand->currentText() +
                             QStringLiteral(", ") + grdFilter->Cells(0, row).trimmed() +
                             QStringLiteral(")"));
    if (m_designer && m_designer->Joins->DataModel())
        dialog->DatabaseName = m_designer->Joins->DataModel()->GetDatabases(0);
    dialog->LoadFilter(grdFilter->Cells(1, row));
    QStringList fields;
    if (TkqbQuery *step = m_designer ? m_designer->Step() : nullptr) {
        // Offers the step's values that are not deleted, in upper case: table alias "o" with value
        // alias "total" gives "O.TOTAL".
        for (const TkqbQueryValue *value : std::as_const(step->fValues))
            if (!value->IsDeleted)
                fields << (value->TableAlias() + u'.' + value->ValueAlias()).toUpper();
    }
    dialog->FieldValueCombo->addItems(fields);
    dialog->ValueDatatype = TFieldType(fieldType());
    dialog->FilterOperator = Command();
    dialog->ShowRow();
    // Gives a listener access to the prepared dialog just before it opens.
    if (OnEditFilter)
        OnEditFilter(dialog.get());
    if (dialog->ShowModal() != mrOk)
        return false;
    grdFilter->SetCells(1, row, dialog->FilterText());
    IsChanged = true;
    return true;
}

// Checks the current value against the column's type and opens the filter page if it fails. An
// empty value passes. When the parsed text has no FilterValue, its ParamValue is checked as a
// default instead.
bool TfrmKqbValueEditor::CheckFilter()
{
    // With no current cell the row is -1, and qMax moves it, like the heading and command rows, to
    // the first value.
    const QString text = grdFilter->Cells(1, qMax(grdFilter->currentRow(), int(rowFirstValue)));
    if (text.trimmed().isEmpty())
        return true;
    const TzbvParamStructure filter = ParamStringToStructure(text, true);
    const bool passed = filter.FilterValue.isEmpty()
                            ? CheckFilterDefaultValue(filter.ParamValue, TFieldType(fieldType()))
                            : CheckFilterValue(filter.FilterValue, TFieldType(fieldType()));
    if (!passed)
        pgcValue->SetPageIndex(pageFilter);
    return passed;
}

// Resets the sheet to the Equal command. The grid keeps the old filter until SaveValue, so
// RestoreFilter can still bring it back.
void TfrmKqbValueEditor::ClearFilter()
{
    SetCommand(kqbFilterEqual, false);
    markChanged();
}

// Reloads the whole column from the grid, so unsaved edits on the other pages are dropped along
// with those to the filter.
void TfrmKqbValueEditor::RestoreFilter()
{
    LoadValue(fGrid, fFilter, fValue);
}

// Puts text at the caret or over the selection. InsertExpressionText builds the new content and
// reports through caret where the cursor belongs.
void TfrmKqbValueEditor::InsertExpression(const QString &text)
{
    QTextCursor cursor = memExpression->textCursor();
    const int start = cursor.selectionStart();
    const int length = cursor.selectionEnd() - start;
    int caret = 0;
    const QString made =
        InsertExpressionText(memExpression->toPlainText(), start, length, text, caret);
    memExpression->setPlainText(made);
    // Setting the plain text resets the cursor, so it is fetched anew and placed explicitly.
    cursor = memExpression->textCursor();
    cursor.setPosition(caret);
    memExpression->setTextCursor(cursor);
    m_memoModified = true;
    markChanged();
    memExpression->setFocus();
}

// Refills the table tree and the parameter list, which depend on the current step. Without a
// designer or step both stay empty.
void TfrmKqbValueEditor::LoadExpressionLists()
{
    outTables->Clear();
    lstParameters->clear();
    if (!m_designer || !m_designer->Step())
        return;
    TkqbQuery *step = m_designer->Step();
    QStringList tables;
    step->ListTables(tables);
    tables.sort(Qt::CaseInsensitive);
    for (const QString &table : std::as_const(tables)) {
        outTables->AddLevel1(table);
        QStringList fields;
        step->ListFields(table, fields);
        for (const QString &field : std::as_const(fields))
            outTables->AddLevel2(field);
    }
    // Parameter names are gathered from the filter values on screen, which may not be saved yet,
    // and from the twenty filter rows of each grid column.
    QStringList texts = FilterValues();
    for (int c = 1; c <= m_designer->Values->ValueColumns(); ++c)
        for (int n = 0; n < 20; ++n)
            texts << m_designer->Values->Cell(c, kqbGridRowFilter1 + n);
    lstParameters->addItems(BracketedNames(texts));
}

// Opens the page that matches a grid row. A negative row shows the value page and leaves its
// current cell alone.
void TfrmKqbValueEditor::ShowGridRowPage(int row)
{
    if (row >= kqbGridRowFilter1) {
        pgcValue->SetPageIndex(pageFilter);
    } else {
        pgcValue->SetPageIndex(pageValue);
        // Header, table, field, show and sort of the grid are these rows of the sheet.
        static constexpr int valueRows[] = {rowHeader, rowTable, rowField, rowShow, rowSort};
        // Grid row 2, for example, selects sheet row 5, the field. The table has five entries, so
        // kqbGridRowFilter1 must not exceed 5, or the index would run past its end.
        if (row >= 0)
            grdValue->setCurrentCell(valueRows[row], 1);
    }
    pageChanged();
}

// Brings the other controls in line with the page now showing. Besides the page control's click,
// the constructor and ShowGridRowPage call it after setting a page.
void TfrmKqbValueEditor::pageChanged()
{
    const int page = pgcValue->GetPageIndex();
    // Leaving the expression page shows the memo text as the field, with a blank table.
    // m_memoModified stays set, because SaveValue still needs it to recognise the new expression.
    if (m_memoModified && page != pageExpression) {
        const bool wasLoading = std::exchange(IsLoading, true);
        SetValueCell(rowTable, QString());
        SetValueCell(rowField, memExpression->toPlainText());
        IsLoading = wasLoading;
    }
    // The lists are rebuilt each time the page opens, so they include filters edited since the
    // last visit.
    if (page == pageExpression)
        LoadExpressionLists();
    mnuClearValues->SetEnabled(page == pageFilter);
    mnuRestoreValues->SetEnabled(page == pageFilter);
}

// F1 opens the help topic for the current page and is consumed even when there is no model to show
// it; other keys go to the base class.
void TfrmKqbValueEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        const int page = pgcValue->GetPageIndex();
        if (m_designer && m_designer->Joins->DataModel())
            m_designer->Joins->DataModel()->ShowHelp(kqbHelpQuery, page == pageValue    ? 1020
                                                                   : page == pageFilter ? 9
                                                                                        : 1019);
        return;
    }
    TKzwScaledForm::keyPressEvent(event);
}

// Closing saves first and is called off if SaveValue refuses. With IsClosing already set, the save
// is skipped and the window closes without writing its edits.
void TfrmKqbValueEditor::closeEvent(QCloseEvent *event)
{
    if (!IsClosing && !SaveValue()) {
        event->ignore();
        return;
    }
    IsClosing = true;
    TKzwScaledForm::closeEvent(event);
}

// Installs the designer's callback that opens, moves or closes the editor. At most one editor is
// kept for each designer.
void AttachValueEditor(TkqbQueryEditor *designer)
{
    // The QPointer turns null when the window deletes itself on close, so the next request creates
    // a new one. It is held in a shared_ptr so that copies of the callback refer to the same
    // editor.
    auto editor = std::make_shared<QPointer<TfrmKqbValueEditor>>();
    designer->OnShowValueEditor = [designer, editor](int col, int row) {
        // Column -2 is the request to close. IsClosing is set first, so a value that cannot be
        // saved does not keep the window open.
        if (col == -2) {
            if (*editor) {
                (*editor)->IsClosing = true;
                (*editor)->close();
                (*editor)->deleteLater();
            }
            return;
        }
        if (!*editor) {
            *editor = TForm::Create<TfrmKqbValueEditor>(designer->window());
            (*editor)->setAttribute(Qt::WA_DeleteOnClose);
            (*editor)->SetDesigner(designer);
        }
        TfrmKqbValueEditor *shown = *editor;
        shown->show();
        shown->raise();
        // A column outside the grid's range falls back to the first one.
        if (col < 1 || col > designer->Values->ValueColumns())
            col = 1;
        const QString index = designer->Values->Cell(col, kqbGridRowIndex);
        // A negative row loads the first filter, while ShowGridRowPage receives the original row
        // and therefore opens the value page.
        shown->LoadValue(col, row < 0 ? kqbGridRowFilter1 : row,
                         index.isEmpty() ? -1 : index.toInt());
        shown->ShowGridRowPage(row);
    };
}
