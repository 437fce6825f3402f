/*
 * Builds the editor windows for a charge type and for a single charge item, with the grid helpers
 * they need. The type editor maps column names to widgets and copies a record in and out through
 * that map. The item editor keeps its item as row 0 of Level1CalcDataset, whose CALC_NAME names
 * the first calculation. If that is a range or case calculation, each row of its list can name a
 * second one, and the selected list row decides what the second group shows. SetCalcForm() has to
 * come before EditItem() or NewItem(), since calculations are found by name on that form.
 */
#include "dues/setup/ChargeItemEdit.h"

#include "data/core/NoBDE.h"
#include "dues/setup/zbvCalcChooser.h"
#include "framework/Formutil.h"
#include "platform/core/Exception.h"
#include "platform/ui/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString itemEditCalcName = QStringLiteral("CALC_NAME");
const QString itemEditDateCalcName = QStringLiteral("DATE_VARIABLE_CALC_NAME");

// The datasources a lookup calc reads, in the order of the "Lookup Table:" combos.
const QStringList &itemEditDatasources()
{
    // The position in this list is used as an index: entry 1, Member_WorkDS, is also entry 1 of
    // the "Lookup Table:" combo and the sourceIndex of LookupFieldNames(). Reordering one means
    // reordering the others.
    static const QStringList names = {QStringLiteral("MemberDS"), QStringLiteral("Member_WorkDS"),
                                      QStringLiteral("Member_HistoryDS")};
    return names;
}

struct ItemEditChoice
{
    QString Caption;
    QVariant Value;
};

// The value goes into the item's user data, where the editors read it back with currentData(). The
// combo has no parent until a layout takes it.
QComboBox *itemEditCombo(const std::vector<ItemEditChoice> &choices)
{
    auto *combo = new QComboBox;
    for (const ItemEditChoice &choice : choices)
        combo->addItem(choice.Caption, choice.Value);
    return combo;
}

// A null value is looked up as an empty string. A value with no matching entry gives index -1,
// which leaves the combo with nothing selected.
void itemEditSelect(QComboBox *combo, const QVariant &value)
{
    const int i = combo->findData(value.isValid() ? value.toString() : QString());
    combo->setCurrentIndex(i);
}

const std::vector<ItemEditChoice> &itemEditDateTypes()
{
    static const std::vector<ItemEditChoice> choices = {
        {QStringLiteral("None"), QStringLiteral("N")},
        {QStringLiteral("Today's Date"), QStringLiteral("T")},
        {QStringLiteral("Monthly"), QStringLiteral("M")}};
    return choices;
}

// Throws instead of returning null, so the write functions are given an open-ended choice of name
// but not a null database.
TDatabase *itemEditDatabase(const QString &name)
{
    TDatabase *database = Session.FindDatabase(name);
    if (!database)
        throw Exception(QStringLiteral("No database ") + name);
    return database;
}

// The calc stack page that shows `calc`.
int itemEditCalcPage(const TzbvCustomCalc *calc)
{
    // A null calc fails every cast and ends at MethodCalcPage, so callers test the pointer
    // themselves before they act on the page.
    if (qobject_cast<const TzbvRangeCalc *>(calc))
        return TCustomChargeItemEditForm::RangeCalcPage;
    if (qobject_cast<const TzbvCaseCalc *>(calc))
        return TCustomChargeItemEditForm::CaseCalcPage;
    if (qobject_cast<const TzbvConstantCalc *>(calc))
        return TCustomChargeItemEditForm::ConstantCalcPage;
    return TCustomChargeItemEditForm::MethodCalcPage;
}

// The editors' Post and Close row.
QHBoxLayout *itemEditButtonRow(QWidget *form, QPushButton *post)
{
    // Close only closes the window. Anything still to be saved is the business of the form's own
    // close handling, as in TCustomChargeItemEditForm::FormClose().
    auto *close = new QPushButton(QStringLiteral("Close"));
    QObject::connect(close, &QPushButton::clicked, form, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(post);
    buttons->addWidget(close);
    return buttons;
}

} // namespace

// Makes a single-selection grid that selects whole rows. The view does not take ownership of the
// model, and the grid itself has no parent until the caller puts it in a layout.
QTableView *ChargeSetupGrid(QAbstractItemModel *model, const QString &name)
{
    auto *grid = new QTableView;
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setVisible(false);
    return grid;
}

// Sets the hidden state of every column, both on and off. The columns belong to the calc currently
// in the dataset, so this is called after each SetCalcObject(); a column hidden for the last calc
// may be an ordinary one for the next.
void HideCalcListKeyColumns(QTableView *grid, const TzbvCalcListDataset *ds)
{
    const QStringList columns = ds->Columns();
    for (int c = 0; c < columns.size(); ++c)
        grid->setColumnHidden(c, columns[c] == QLatin1String("Calc") ||
                                     columns[c] == QLatin1String("ListIndex"));
}

namespace {

// Insert adds an item to the list and Ctrl+Delete removes the current one, as in the data grids.
class CalcListKeys : public QObject
{
public:
    // The grid is the parent, so the filter is deleted with it and needs no other owner.
    CalcListKeys(QTableView *grid, TzbvCalcListDataset *ds) : QObject(grid), m_grid(grid), m_ds(ds)
    {
        grid->installEventFilter(this);
    }

protected:
    // Returns true for the two keys it handles, so the grid does not act on them as well.
    // Modifiers must match exactly: plain Delete and Shift+Insert go through to the grid.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            RunGuarded(m_grid, [this] {
                const int row = m_ds->InsertRow();
                // A negative row means nothing was inserted, and the selection then stays where it
                // is. Otherwise the new row becomes current, which on a first-level list also
                // refreshes the second calculation.
                if (row >= 0)
                    m_grid->setCurrentIndex(m_ds->index(row, 0));
            });
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            // Without a current row the index is invalid and its row is -1. The key is still
            // consumed, but nothing is deleted.
            const int row = m_grid->currentIndex().row();
            if (row >= 0)
                RunGuarded(m_grid, [this, row] { m_ds->DeleteRow(row); });
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView *m_grid;
    TzbvCalcListDataset *m_ds;
};

} // namespace

void EnableCalcListKeys(QTableView *grid, TzbvCalcListDataset *ds)
{
    // Not a leak: the constructor hands the object to the grid as its child.
    new CalcListKeys(grid, ds);
}

// ---------------------------------------------------------------------------------------------
// TCustomChargeTypeEditForm

TCustomChargeTypeEditForm::TCustomChargeTypeEditForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("ChargeTypeEditForm"));
    SetCaption(QStringLiteral("Edit Charge Type"));
    // Creates an editor and registers it under its column name. showRecord(), readEdits(), Value()
    // and SetValue() all work from m_editors, so a further column needs only a registration here
    // and a place in a layout.
    const auto line = [this](const QString &column) {
        auto *edit = new QLineEdit;
        m_editors.insert(column, edit);
        return edit;
    };
    const auto check = [this](const QString &column, const QString &caption) {
        auto *box = new QCheckBox(caption);
        m_editors.insert(column, box);
        return box;
    };
    auto *tabs = new QTabWidget;
    auto *general = new QWidget;
    auto *generalForm = new QFormLayout(general);
    ChargeCodeEdit = line(QStringLiteral("CHARGE_CODE"));
    DescriptionEdit = line(QStringLiteral("DESCRIPTION"));
    // The blank first entry stands for a charge without a restriction period; Value() turns it
    // into null when the record is read back.
    RestrictionPeriodCombo = itemEditCombo({{QString(), QString()},
                                            {QStringLiteral("Monthly "), QStringLiteral("M")},
                                            {QStringLiteral("Yearly"), QStringLiteral("Y")},
                                            {QStringLiteral("Quarterly"), QStringLiteral("Q")},
                                            {QStringLiteral("Weekly"), QStringLiteral("W")},
                                            {QStringLiteral("Bi-Weekly"), QStringLiteral("B")},
                                            {QStringLiteral("Semi-Annual"), QStringLiteral("S")}});
    m_editors.insert(QStringLiteral("RESTRICTION_PERIOD"), RestrictionPeriodCombo);
    generalForm->addRow(QStringLiteral("Charge Code:"), ChargeCodeEdit);
    generalForm->addRow(QStringLiteral("Description:"), DescriptionEdit);
    generalForm->addRow(QStringLiteral("Restrict Within Period"), RestrictionPeriodCombo);
    tabs->addTab(general, QStringLiteral("Charge"));

    auto *advanced = new QWidget;
    auto *advancedForm = new QFormLayout(advanced);
    advancedForm->addRow(QStringLiteral("Validation Filter:"),
                         line(QStringLiteral("VALIDATION_FILTER")));
    advancedForm->addRow(QStringLiteral("Validation Hint:"),
                         line(QStringLiteral("VALIDATION_HINT")));
    advancedForm->addRow(QStringLiteral("Priority:"), line(QStringLiteral("PRIORITY")));
    advancedForm->addRow(QStringLiteral("Field Code:"), line(QStringLiteral("FIELD_CODE")));
    advancedForm->addRow(QStringLiteral("Field Code 2:"), line(QStringLiteral("FIELD_CODE_2")));
    advancedForm->addRow(QStringLiteral("History Field Code:"),
                         line(QStringLiteral("CHARGE_HISTORY_FIELD_CODE")));
    advancedForm->addRow(QStringLiteral("Group:"), line(QStringLiteral("CHARGE_GROUP_CODE")));
    advancedForm->addRow(QStringLiteral("Paid Thru Flags:"),
                         line(QStringLiteral("PAID_THRU_FLAGS")));
    advancedForm->addRow(QStringLiteral("Split Charge Flags:"),
                         line(QStringLiteral("SPLIT_CHARGE_FLAGS")));
    DateVariableTypeCombo = itemEditCombo(itemEditDateTypes());
    m_editors.insert(QStringLiteral("DATE_VARIABLE_TYPE"), DateVariableTypeCombo);
    advancedForm->addRow(QStringLiteral("Date Variable Type:"), DateVariableTypeCombo);
    advancedForm->addRow(check(QStringLiteral("ACTIVE_CHARGE"), QStringLiteral("Active?")));
    advancedForm->addRow(check(QStringLiteral("DEFAULT_CHARGE"), QStringLiteral("Default?")));
    advancedForm->addRow(
        check(QStringLiteral("USER_INPUTS_COST"), QStringLiteral("User Inputs Cost")));
    tabs->addTab(advanced, QStringLiteral("Advanced"));

    PostButton = new QPushButton(QStringLiteral("Post"));
    connect(PostButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { Post(); }); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(itemEditButtonRow(this, PostButton));
    resize(460, 420);
}

// The whole record is kept, including columns that have no editor, so that Post() hands those back
// to WriteChargeType() as they were read.
void TCustomChargeTypeEditForm::EditCharge(const QString &chargeCode)
{
    m_record = ReadChargeType(chargeCode, DatabaseName);
    m_new = false;
    showRecord();
}

void TCustomChargeTypeEditForm::NewCharge()
{
    // Cleared so that no column of a charge shown earlier carries over into the new one. The two
    // values set here are the only ones a new charge starts with.
    m_record.clear();
    m_record.insert(QStringLiteral("ACTIVE_CHARGE"), QStringLiteral("T"));
    m_record.insert(QStringLiteral("DATE_VARIABLE_TYPE"), QStringLiteral("N"));
    m_new = true;
    showRecord();
}

// Every editor is set, and a column absent from the record gives a null value that empties it.
// Nothing from the previous record stays on screen.
void TCustomChargeTypeEditForm::showRecord()
{
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it)
        SetValue(it.key(), m_record.value(it.key()));
    // A stored charge keeps its code: the items refer to it.
    ChargeCodeEdit->setReadOnly(!m_new);
}

// Reads the widget, not m_record, for a column that has an editor. Text is trimmed, and blank text
// or an empty choice becomes null: "  " in the priority box gives null. A check box gives "T" or
// "F" and never null.
QVariant TCustomChargeTypeEditForm::Value(const QString &column) const
{
    QWidget *editor = m_editors.value(column);
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        const QString text = edit->text().trimmed();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const QString value = combo->currentData().toString();
        return value.isEmpty() ? QVariant() : QVariant(value);
    }
    if (auto *box = qobject_cast<QCheckBox *>(editor))
        return box->isChecked() ? QStringLiteral("T") : QStringLiteral("F");
    return m_record.value(column);
}

// For a column with an editor only the widget changes; m_record catches up in readEdits(). A
// column without one is written straight into the record.
void TCustomChargeTypeEditForm::SetValue(const QString &column, const QVariant &value)
{
    QWidget *editor = m_editors.value(column);
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(value.toString());
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        itemEditSelect(combo, value);
    else if (auto *box = qobject_cast<QCheckBox *>(editor))
        box->setChecked(value.toString() == QLatin1String("T"));
    else
        m_record.insert(column, value);
}

// Moves all widget values into m_record and then checks the code, so a missing code stops the post
// before anything is written. The code is put in upper case last: "dues" is stored as "DUES".
void TCustomChargeTypeEditForm::readEdits()
{
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it)
        m_record.insert(it.key(), Value(it.key()));
    if (!m_record.value(QStringLiteral("CHARGE_CODE")).isValid())
        throw Exception(QStringLiteral("The field \"Charge Code\" requires a value."));
    m_record.insert(QStringLiteral("CHARGE_CODE"),
                    m_record.value(QStringLiteral("CHARGE_CODE")).toString().toUpper());
}

// m_new is cleared only after the write, so an exception leaves the code of a new charge editable
// for another try. showRecord() then shows the code in upper case and locks it. Posted comes last,
// when the record is stored and the form agrees with it.
void TCustomChargeTypeEditForm::Post()
{
    readEdits();
    WriteChargeType(m_record, itemEditDatabase(DatabaseName));
    m_new = false;
    showRecord();
    emit Posted();
}

// ---------------------------------------------------------------------------------------------
// TCustomChargeItemEditForm

TCustomChargeItemEditForm::TCustomChargeItemEditForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("ChargeItemEditForm"));
    SetCaption(QStringLiteral("Edit Charge Item"));
    // The chooser is run through this member so that its modal dialog can be replaced; choose()
    // treats false as cancelled.
    RunChooser = [](TCalcChooserDlg &chooser) { return chooser.exec() == QDialog::Accepted; };

    // Holds the item being edited as its only row, which is why every access below uses row 0.
    // InsertType is itConstant, so the InsertRow() in NewItem() brings a constant calc with it.
    Level1CalcDataset = new TzbvCalcDataset(this);
    Level1CalcDataset->setObjectName(QStringLiteral("ChargeItemSDS"));
    Level1CalcDataset->CalcEditMode = cemAll;
    Level1CalcDataset->InsertType = itConstant;
    Level1CalcDataset->FinalCalcsOnly = false;
    Level1CalcDataset->CalcObjectFieldName = itemEditCalcName;
    // Holds no item. It is used by AddSecondCalculation() to create a calc on the calc form.
    CalcDS = new TzbvCalcDataset(this);
    CalcDS->setObjectName(QStringLiteral("CalcDS"));
    CalcDS->CalcEditMode = cemAll;
    CalcDS->InsertType = itNone;
    CalcDS->CalcObjectFieldName = itemEditCalcName;
    const auto list = [this](const char *name) {
        auto *ds = new TzbvCalcListDataset(this);
        ds->setObjectName(QString::fromLatin1(name));
        ds->InsertType = itNone;
        return ds;
    };
    // These have to exist before makeGroup() runs, because it binds its grids to them.
    Level1RangeCalcDataset = list("Level1RangeCalcDataset");
    Level1CaseCalcDataset = list("Level1CaseCalcDataset");
    Level2RangeCalcDataset = list("Level2RangeCalcDataset");
    Level2CaseCalcDataset = list("Level2CaseCalcDataset");
    Level2CalcDataset = new TzbvOneCalcDataset(this);
    Level2CalcDataset->setObjectName(QStringLiteral("Level2CalcDataset"));

    Pages = new QTabWidget;
    // Page one: the item's key and description.
    auto *general = new QWidget;
    auto *generalForm = new QFormLayout(general);
    m_chargeCode = new QLineEdit;
    m_chargeCode->setReadOnly(true);
    m_itemNumber = new QLineEdit;
    m_itemNumber->setReadOnly(true);
    m_description = new QLineEdit;
    generalForm->addRow(QStringLiteral("Charge Code:"), m_chargeCode);
    generalForm->addRow(QStringLiteral("Item #:"), m_itemNumber);
    generalForm->addRow(QStringLiteral("Description:"), m_description);
    Pages->addTab(general, QStringLiteral("Item"));
    // textEdited is sent only for typing, not for setText(), so showDetails() can fill this box
    // without writing the value back.
    connect(m_description, &QLineEdit::textEdited, this, [this](const QString &text) {
        Level1CalcDataset->SetValue(0, QStringLiteral("DESCRIPTION"), text);
    });

    auto *advanced = new QWidget;
    auto *advancedForm = new QFormLayout(advanced);
    m_calcName = new QLineEdit;
    m_calcName->setReadOnly(true);
    m_dateCalcName = new QLineEdit;
    m_dateCalcName->setReadOnly(true);
    auto *choose = new QPushButton(QStringLiteral("Choose"));
    auto *dateCalcRow = new QHBoxLayout;
    dateCalcRow->addWidget(m_dateCalcName, 1);
    dateCalcRow->addWidget(choose);
    m_active = new QCheckBox(QStringLiteral("Active?"));
    m_dateType = itemEditCombo(itemEditDateTypes());
    advancedForm->addRow(QStringLiteral("Calc Name:"), m_calcName);
    advancedForm->addRow(QStringLiteral("Date Variable Calc Name:"), dateCalcRow);
    advancedForm->addRow(m_active);
    advancedForm->addRow(QStringLiteral("Date Variable Type:"), m_dateType);
    Pages->addTab(advanced, QStringLiteral("Advanced"));
    connect(choose, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ChooseDateCalc(); }); });
    // toggled is also sent when showDetails() calls setChecked(), so m_showing is tested to keep a
    // refresh from counting as an edit.
    connect(m_active, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            Level1CalcDataset->SetValue(0, QStringLiteral("ACTIVE_CHARGE"),
                                        on ? QStringLiteral("T") : QStringLiteral("F"));
    });
    connect(m_dateType, &QComboBox::activated, this, [this] {
        Level1CalcDataset->SetValue(0, QStringLiteral("DATE_VARIABLE_TYPE"),
                                    m_dateType->currentData());
    });

    auto *rates = new QWidget;
    auto *ratesLayout = new QHBoxLayout(rates);
    Level1Group = makeGroup(QStringLiteral("Initial Calculation"), 1, m_level1);
    Level2Group = makeGroup(QStringLiteral("Second Calculation"), 2, m_level2);
    AddSecondButton = new QPushButton(QStringLiteral("Add Second Calculation"));
    connect(AddSecondButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { AddSecondCalculation(); }); });
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(AddSecondButton);
    middle->addStretch();
    ratesLayout->addWidget(Level1Group, 1);
    ratesLayout->addLayout(middle);
    ratesLayout->addWidget(Level2Group, 1);
    Pages->addTab(rates, QStringLiteral("Rate Calculations"));

    PostButton = new QPushButton(QStringLiteral("Post"));
    connect(PostButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { Post(); }); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(itemEditButtonRow(this, PostButton));

    // The second level follows the current row of the first-level list.
    for (QTableView *grid : {Level1RangeGrid, Level1CaseGrid})
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { RunGuarded(this, [this] { SetupLevel2(); }); });
    // Any write to the item row refreshes the first group and the item fields. The second group
    // has no such link; SetupLevel2() calls showDetails(2) itself.
    connect(Level1CalcDataset, &QAbstractItemModel::dataChanged, this, [this] { showDetails(1); });
    connect(Level1CalcDataset, &QAbstractItemModel::modelReset, this, [this] { showDetails(1); });
    resize(860, 520);
}

// Builds the first or the second calculation group with the same layout. The level picks the list
// datasets, the members that receive the widgets, the chooser behind "Change" and the target of
// each edit in detailEdited(). The handlers keep the address of editors, so it must be a member
// such as m_level1, not a local.
QGroupBox *TCustomChargeItemEditForm::makeGroup(const QString &title, int level,
                                                DetailEditors &editors)
{
    auto *group = new QGroupBox(title);
    auto *layout = new QVBoxLayout(group);
    auto *typeRow = new QHBoxLayout;
    auto *typeLabel = new QLabel(QStringLiteral("Type: "));
    auto *change = new QPushButton(QStringLiteral("Change"));
    typeRow->addWidget(typeLabel, 1);
    typeRow->addWidget(change);
    layout->addLayout(typeRow);
    editors.Description = new QLineEdit;
    editors.Description->setPlaceholderText(QStringLiteral("Description"));
    layout->addWidget(editors.Description);

    auto *tabs = new QTabWidget;
    // Pages are added in the order constant, range, case and preset note. SetupLevel1() and
    // SetupLevel2() select them by the value from itemEditCalcPage(), so the page constants have
    // to follow this order.
    auto *stack = new QStackedWidget;
    auto *constant = new QWidget;
    auto *constantForm = new QFormLayout(constant);
    editors.Amount = new QLineEdit;
    constantForm->addRow(QStringLiteral("Charge Amount:"), editors.Amount);
    stack->addWidget(constant);
    TzbvCalcListDataset *rangeList = level == 1 ? Level1RangeCalcDataset : Level2RangeCalcDataset;
    TzbvCalcListDataset *caseList = level == 1 ? Level1CaseCalcDataset : Level2CaseCalcDataset;
    QTableView *rangeGrid = ChargeSetupGrid(rangeList, QStringLiteral("RangeGrid%1").arg(level));
    QTableView *caseGrid = ChargeSetupGrid(caseList, QStringLiteral("CaseGrid%1").arg(level));
    EnableCalcListKeys(rangeGrid, rangeList);
    EnableCalcListKeys(caseGrid, caseList);
    auto *rangePage = new QGroupBox(QStringLiteral("Ranges"));
    (new QVBoxLayout(rangePage))->addWidget(rangeGrid);
    auto *casePage = new QGroupBox(QStringLiteral("Case Values"));
    (new QVBoxLayout(casePage))->addWidget(caseGrid);
    stack->addWidget(rangePage);
    stack->addWidget(casePage);
    stack->addWidget(
        new QLabel(QStringLiteral("This calculation is preset and cannot be changed.")));
    tabs->addTab(stack, QStringLiteral("Calculation"));

    auto *details = new QWidget;
    auto *detailsForm = new QFormLayout(details);
    // The numbers are the stored rounding methods, found again by value in showDetails(). A calc
    // with no method set reads as 0 and shows "Normal (Nearest)".
    editors.RoundOff = itemEditCombo({{QStringLiteral("Normal (Nearest)"), 0},
                                      {QStringLiteral("None"), 1},
                                      {QStringLiteral("Up always"), 2},
                                      {QStringLiteral("Down always"), 3}});
    editors.Places = new QSpinBox;
    editors.Places->setRange(0, 4);
    editors.UseMin = new QCheckBox;
    editors.UseMax = new QCheckBox;
    editors.Min = new QLineEdit;
    editors.Max = new QLineEdit;
    detailsForm->addRow(QStringLiteral("Roundoff Method:"), editors.RoundOff);
    detailsForm->addRow(QStringLiteral("Decimal places:"), editors.Places);
    detailsForm->addRow(QStringLiteral("Use Minimum:"), editors.UseMin);
    detailsForm->addRow(QStringLiteral("Minimum:"), editors.Min);
    detailsForm->addRow(QStringLiteral("Use Maximum:"), editors.UseMax);
    detailsForm->addRow(QStringLiteral("Maximum:"), editors.Max);
    auto *lookup = new QWidget;
    auto *lookupForm = new QFormLayout(lookup);
    lookupForm->setContentsMargins(0, 0, 0, 0);
    // The field types are stored as plain integers because showDetails() looks them up with
    // toInt().
    editors.DataType = itemEditCombo({{QStringLiteral("Character"), int(ftString)},
                                      {QStringLiteral("Integer (1, 2, 3 ..)"), int(ftInteger)},
                                      {QStringLiteral("Number (3.33, 0.53)"), int(ftFloat)},
                                      {QStringLiteral("Date"), int(ftDate)},
                                      {QStringLiteral("Time"), int(ftTime)}});
    editors.LookupTable =
        itemEditCombo({{QStringLiteral("Member General"), itemEditDatasources()[0]},
                       {QStringLiteral("Member Work"), itemEditDatasources()[1]},
                       {QStringLiteral("Member History"), itemEditDatasources()[2]}});
    editors.LookupField = new QComboBox;
    lookupForm->addRow(QStringLiteral("Data Type:"), editors.DataType);
    lookupForm->addRow(QStringLiteral("Lookup Table:"), editors.LookupTable);
    lookupForm->addRow(QStringLiteral("Lookup Field:"), editors.LookupField);
    detailsForm->addRow(lookup);
    tabs->addTab(details, QStringLiteral("Calc Details"));
    layout->addWidget(tabs, 1);

    // Hands the widgets to the members of this level. The constructor and the two setup methods
    // use them, so none of those may run before both groups exist.
    if (level == 1) {
        Level1TypeLabel = typeLabel;
        Level1CalcPages = stack;
        Level1LookupPanel = lookup;
        Level1RangeGrid = rangeGrid;
        Level1CaseGrid = caseGrid;
        connect(change, &QPushButton::clicked, this,
                [this] { RunGuarded(this, [this] { ChangeLevel1Calc(); }); });
    } else {
        Level2TypeLabel = typeLabel;
        Level2CalcPages = stack;
        Level2LookupPanel = lookup;
        Level2RangeGrid = rangeGrid;
        Level2CaseGrid = caseGrid;
        connect(change, &QPushButton::clicked, this,
                [this] { RunGuarded(this, [this] { ChangeLevel2Calc(); }); });
    }

    connect(editors.Description, &QLineEdit::textEdited, this, [this, level](const QString &text) {
        detailEdited(level, QStringLiteral("Description"), text);
    });
    connect(editors.Amount, &QLineEdit::textEdited, this, [this, level](const QString &text) {
        detailEdited(level, QStringLiteral("Constant"), text);
    });
    connect(editors.Min, &QLineEdit::textEdited, this, [this, level](const QString &text) {
        detailEdited(level, QStringLiteral("Min"), text);
    });
    connect(editors.Max, &QLineEdit::textEdited, this, [this, level](const QString &text) {
        detailEdited(level, QStringLiteral("Max"), text);
    });
    // clicked, unlike toggled, is not sent by setChecked(), so these two boxes need no test of
    // m_showing here.
    connect(editors.UseMin, &QCheckBox::clicked, this,
            [this, level](bool on) { detailEdited(level, QStringLiteral("UseMin"), on); });
    connect(editors.UseMax, &QCheckBox::clicked, this,
            [this, level](bool on) { detailEdited(level, QStringLiteral("UseMax"), on); });
    // A spin box reports setValue() as a change too, so a refresh has to be told apart from a
    // user's edit.
    connect(editors.Places, &QSpinBox::valueChanged, this, [this, level](int places) {
        if (!m_showing)
            detailEdited(level, QStringLiteral("RoundOffDecimalPlaces"), places);
    });
    // The handlers below copy this pointer. The combos it leads to are read when the user picks an
    // entry, not now.
    DetailEditors *e = &editors;
    connect(editors.RoundOff, &QComboBox::activated, this, [this, level, e] {
        detailEdited(level, QStringLiteral("RoundOffMethod"), e->RoundOff->currentData());
    });
    connect(editors.DataType, &QComboBox::activated, this, [this, level, e] {
        detailEdited(level, QStringLiteral("LookupType"), e->DataType->currentData());
    });
    // The field names depend on the table, so the list is refilled for the new one.
    connect(editors.LookupTable, &QComboBox::activated, this, [this, level, e] {
        detailEdited(level, QStringLiteral("DatasourceName1"), e->LookupTable->currentData());
        e->LookupField->clear();
        e->LookupField->addItems(LookupFieldNames(e->LookupTable->currentIndex()));
        // addItems() on an empty combo selects the first entry, which would show a field that
        // nobody picked.
        e->LookupField->setCurrentIndex(-1);
    });
    connect(editors.LookupField, &QComboBox::activated, this, [this, level, e] {
        detailEdited(level, QStringLiteral("FieldName1"), e->LookupField->currentText());
    });
    return group;
}

// The form is kept as a plain pointer and not owned. SetupLevel2() searches it for second
// calculations and choose() passes it to the chooser; both datasets use it as well.
void TCustomChargeItemEditForm::SetCalcForm(TzbvCalcOwner *calcForm)
{
    m_calcForm = calcForm;
    Level1CalcDataset->SetCalcForm(calcForm);
    CalcDS->SetCalcForm(calcForm);
}

// Puts the values in the order of ChargeItemEditColumns(), with null for a column the record
// lacks. An empty record loads no rows at all, which is how NewItem() clears the dataset before
// inserting its own.
void TCustomChargeItemEditForm::loadRow(const ChargeSetupRecord &record)
{
    const QStringList &columns = ChargeItemEditColumns();
    QVariantList row;
    for (const QString &column : columns)
        row << record.value(column);
    Level1CalcDataset->SetRows(columns, record.isEmpty() ? std::vector<QVariantList>{}
                                                         : std::vector<QVariantList>{row});
}

void TCustomChargeItemEditForm::EditItem(const QString &chargeCode, int itemNumber)
{
    const ChargeSetupRecord record = ReadChargeItem(chargeCode, itemNumber, DatabaseName);
    // Thrown before anything is loaded, so the item shown until now stays in place.
    if (record.isEmpty())
        throw Exception(QStringLiteral("Charge item %1 of %2 was not found")
                            .arg(QString::number(itemNumber), chargeCode));
    loadRow(record);
    // The snapshot is taken from the dataset and not from the record just read, so that
    // FormClose() later compares two records built in the same way.
    m_stored = currentRecord();
    Pages->setCurrentIndex(0);
    SetupLevel1();
}

void TCustomChargeItemEditForm::NewItem(const QString &chargeCode, int itemNumber)
{
    loadRow({});
    // An empty snapshot marks the item as never stored. FormClose() then posts it even if the user
    // changed nothing.
    m_stored.clear();
    // A new item gets a new constant calc of its own.
    Level1CalcDataset->InsertRow();
    Level1CalcDataset->SetValue(0, QStringLiteral("CHARGE_CODE"), chargeCode);
    Level1CalcDataset->SetValue(0, QStringLiteral("ITEM_NUMBER"), itemNumber);
    Level1CalcDataset->SetValue(0, QStringLiteral("ACTIVE_CHARGE"), QStringLiteral("T"));
    Level1CalcDataset->SetValue(0, QStringLiteral("DATE_VARIABLE_TYPE"), QStringLiteral("N"));
    // Called last, when the row has its new calc, so that the groups show that calc and not the
    // one of the previous item.
    SetupLevel1();
}

ChargeSetupRecord TCustomChargeItemEditForm::currentRecord() const
{
    ChargeSetupRecord record;
    for (const QString &column : ChargeItemEditColumns())
        record.insert(column, Level1CalcDataset->Value(0, column));
    return record;
}

// Does nothing without an item. Pending edits of the second calculation are posted first, then the
// item record is written. The snapshot is renewed after the write, so closing the window straight
// away does not post again, while an exception leaves the item marked as changed.
void TCustomChargeItemEditForm::Post()
{
    if (Level1CalcDataset->rowCount() < 1)
        return;
    if (Level2CalcDataset->Modified())
        Level2CalcDataset->Post();
    const ChargeSetupRecord record = currentRecord();
    WriteChargeItem(record, itemEditDatabase(DatabaseName));
    m_stored = record;
    emit Posted();
}

// Posts on closing when the item is new, when a column differs from the snapshot or when the
// second calculation has pending edits. Values are compared as text, so the number 2 equals "2"
// and null equals an empty string.
void TCustomChargeItemEditForm::FormClose(TCloseAction &Action)
{
    TForm::FormClose(Action);
    const auto same = [](const ChargeSetupRecord &a, const ChargeSetupRecord &b) {
        for (auto it = a.cbegin(); it != a.cend(); ++it)
            if (it.value().toString() != b.value(it.key()).toString())
                return false;
        return true;
    };
    if (Level1CalcDataset->rowCount() > 0 &&
        (m_stored.isEmpty() || !same(currentRecord(), m_stored) || Level2CalcDataset->Modified()))
        RunGuarded(this, [this] { Post(); });
}

TzbvCustomCalc *TCustomChargeItemEditForm::Level1Calc() const
{
    return Level1CalcDataset->CalcOfRow(0);
}

// Gives the list dataset that matches the kind of the first calculation, or null for a constant or
// any other kind. Callers have to test for null.
TzbvCalcListDataset *TCustomChargeItemEditForm::Level1List() const
{
    TzbvCustomCalc *calc = Level1Calc();
    if (qobject_cast<TzbvRangeCalc *>(calc))
        return Level1RangeCalcDataset;
    if (qobject_cast<TzbvCaseCalc *>(calc))
        return Level1CaseCalcDataset;
    return nullptr;
}

void TCustomChargeItemEditForm::SelectLevel1ListRow(int row)
{
    TzbvCalcListDataset *list = Level1List();
    if (!list)
        return;
    QTableView *grid = list == Level1RangeCalcDataset ? Level1RangeGrid : Level1CaseGrid;
    // Changing the current row sends currentRowChanged, and that runs SetupLevel2() for the new
    // row.
    grid->setCurrentIndex(list->index(row, 0));
}

// Returns -1 both when the first calculation has no list and when no list row is current.
int TCustomChargeItemEditForm::Level1ListRow() const
{
    TzbvCalcListDataset *list = Level1List();
    if (!list)
        return -1;
    QTableView *grid = list == Level1RangeCalcDataset ? Level1RangeGrid : Level1CaseGrid;
    return grid->currentIndex().row();
}

// Fits the first group to the item's current calc and has to run whenever CALC_NAME is replaced.
// Only range and case calculations have a lookup panel, a list and a second level. For any other
// kind the second group is hidden and the method stops after the details.
void TCustomChargeItemEditForm::SetupLevel1()
{
    TzbvCustomCalc *calc = Level1Calc();
    Level1TypeLabel->setText(QStringLiteral("Type: ") + CalcKindText(calc));
    Level1CalcPages->setVisible(calc);
    const int page = itemEditCalcPage(calc);
    const bool list = calc && (page == RangeCalcPage || page == CaseCalcPage);
    Level1LookupPanel->setVisible(list);
    AddSecondButton->setVisible(list);
    if (!list)
        Level2Group->setVisible(false);
    if (calc)
        Level1CalcPages->setCurrentIndex(page);
    showDetails(1);
    if (!list)
        return;
    TzbvCalcListDataset *ds = Level1List();
    // The calc goes in first because the columns to hide are those of the dataset after the
    // change.
    ds->SetCalcObject(calc);
    QTableView *grid = ds == Level1RangeCalcDataset ? Level1RangeGrid : Level1CaseGrid;
    HideCalcListKeyColumns(grid, ds);
    if (ds->rowCount() > 0)
        grid->setCurrentIndex(ds->index(0, 0));
    // Called directly as well, since selecting row 0 sends no signal if it was current already,
    // and an empty list selects nothing at all.
    SetupLevel2();
}

// Shows the second calculation named in the "Calc" column of the current first-level row. With no
// name the dataset is emptied, the group is hidden and the button to add one is offered if there
// is a list. A name not found on the calc form still shows the group, but with its calculation
// pages hidden.
void TCustomChargeItemEditForm::SetupLevel2()
{
    TzbvCalcListDataset *list = Level1List();
    const int row = Level1ListRow();
    const QString name = list ? list->Value(row, QStringLiteral("Calc")).toString() : QString();
    if (name.isEmpty()) {
        Level2CalcDataset->SetCalcObject(nullptr);
        Level2Group->setVisible(false);
        AddSecondButton->setVisible(list);
        return;
    }
    TzbvCustomCalc *calc = m_calcForm ? m_calcForm->FindCalc(name) : nullptr;
    Level2CalcDataset->SetCalcObject(calc);
    const int page = itemEditCalcPage(calc);
    Level2CalcPages->setVisible(calc);
    if (calc)
        Level2CalcPages->setCurrentIndex(page);
    Level2LookupPanel->setVisible(calc && (page == RangeCalcPage || page == CaseCalcPage));
    if (calc && (page == RangeCalcPage || page == CaseCalcPage)) {
        TzbvCalcListDataset *sub =
            page == RangeCalcPage ? Level2RangeCalcDataset : Level2CaseCalcDataset;
        // The same order as in SetupLevel1(): first the calc, then the columns to hide.
        sub->SetCalcObject(calc);
        HideCalcListKeyColumns(page == RangeCalcPage ? Level2RangeGrid : Level2CaseGrid, sub);
    }
    Level2TypeLabel->setText(QStringLiteral("Type: ") + CalcKindText(calc));
    Level2Group->setVisible(true);
    showDetails(2);
}

// The calc form must be set before Prepare(). An empty RunChooser counts as a cancelled dialog.
bool TCustomChargeItemEditForm::choose(TCalcChooserDlg &chooser)
{
    chooser.MyCalcForm = m_calcForm;
    chooser.Prepare();
    return RunChooser && RunChooser(chooser);
}

void TCustomChargeItemEditForm::ChangeLevel1Calc()
{
    if (Level1CalcDataset->rowCount() < 1)
        return;
    TCalcChooserDlg chooser(this);
    // The item's own calculation may not be chosen away, so the empty choice is switched off here;
    // the other two choosers leave this setting alone.
    chooser.AllowNilCalc = false;
    if (!choose(chooser))
        return;
    TzbvCustomCalc *calc = chooser.ResultCalc.data();
    // The row keeps the calc's name and not a pointer to it. SetupLevel1() then switches page,
    // list and second group to the new kind.
    Level1CalcDataset->SetValue(0, itemEditCalcName, calc ? QVariant(calc->Name()) : QVariant());
    SetupLevel1();
}

// Puts a second calculation into the current row of the first-level list, and does nothing without
// a list or a current row. The list's InsertType is set to match: itRange for a range calc, itCase
// for a case calc and itNone for anything else, null included.
void TCustomChargeItemEditForm::newCalcRow(TzbvCalcListDataset *list, TzbvCustomCalc *sub)
{
    const int row = Level1ListRow();
    if (!list || row < 0)
        return;
    list->UpdateListCalc(row, sub);
    list->InsertType = qobject_cast<TzbvRangeCalc *>(sub)  ? itRange
                       : qobject_cast<TzbvCaseCalc *>(sub) ? itCase
                                                           : itNone;
}

// The list row has to be updated before SetupLevel2(), which reads the calc's name back from that
// row. In the other order the group would show the former calculation again.
void TCustomChargeItemEditForm::ChangeLevel2Calc()
{
    TCalcChooserDlg chooser(this);
    if (!choose(chooser))
        return;
    TzbvCustomCalc *calc = chooser.ResultCalc.data();
    Level2CalcDataset->SetCalcObject(calc);
    newCalcRow(Level1List(), calc);
    SetupLevel2();
}

void TCustomChargeItemEditForm::AddSecondCalculation()
{
    // A second calculation starts as a case calc whatever the kind of the first; "Change" in the
    // second group replaces it.
    TzbvCustomCalc *calc = CalcDS->CreateNewCalc(itCase);
    Level2CalcDataset->SetCalcObject(calc);
    newCalcRow(Level1List(), calc);
    SetupLevel2();
    Level2Group->setVisible(true);
}

void TCustomChargeItemEditForm::ChooseDateCalc()
{
    if (Level1CalcDataset->rowCount() < 1)
        return;
    TCalcChooserDlg chooser(this);
    if (!choose(chooser))
        return;
    TzbvCustomCalc *calc = chooser.ResultCalc.data();
    // A null result empties the column, so the item then has no date calc. The dataset's change
    // signal refreshes the name box through showDetails(1).
    Level1CalcDataset->SetValue(0, itemEditDateCalcName,
                                calc ? QVariant(calc->Name()) : QVariant());
}

// Lists the columns of the table behind a datasource. The answer is kept by index, because
// showDetails() asks again at each refresh and would otherwise run a query every time. An index of
// -1, no table chosen, gives an empty list.
QStringList TCustomChargeItemEditForm::LookupFieldNames(int sourceIndex) const
{
    const QString datasource = itemEditDatasources().value(sourceIndex);
    if (datasource.isEmpty())
        return {};
    if (const auto known = m_fieldNames.constFind(sourceIndex); known != m_fieldNames.constEnd())
        return known.value();
    QStringList &names = m_fieldNames[sourceIndex];
    TQuery query;
    query.SetDatabaseName(DatabaseName);
    // The names come from the Firebird system table, which pads them with blanks, hence the trim.
    // Unquoted table names are stored there in upper case, so the parameter is converted to match.
    query.SQL().Add(QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where "
                                   "RDB$RELATION_NAME = :TABLE_NAME order by RDB$FIELD_POSITION"));
    query.ParamByName(QStringLiteral("TABLE_NAME"))
        .SetAsString(CalcTableOfDatasource(datasource).toUpper());
    query.Open();
    for (; !query.Eof(); query.Next())
        names << query.Fields()[0]->AsString();
    return names;
}

// All widget edits of both groups arrive here. Edits of level 2 go to its own dataset under the
// property name and wait there for Post(); edits of level 1 go to the item row. Calls made while
// showDetails() fills the widgets are ignored.
void TCustomChargeItemEditForm::detailEdited(int level, const QString &field, const QVariant &value)
{
    if (m_showing)
        return;
    if (level == 2) {
        Level2CalcDataset->SetValue(field, value);
        return;
    }
    // The item row names the first-level properties after the calc dataset's extra columns.
    const QString column = field == QLatin1String("Description") ? QStringLiteral("CalcDescription")
                           : field == QLatin1String("Constant")  ? QStringLiteral("ConstantValue")
                                                                 : field;
    Level1CalcDataset->SetValue(0, column, value);
}

void TCustomChargeItemEditForm::showDetails(int level)
{
    // Filling the widgets sends signals of its own. The flag keeps these from being written back
    // as edits and stops a nested refresh; it stays set until the last widget is filled.
    if (m_showing)
        return;
    m_showing = true;
    const auto value = [this, level](const QString &field) {
        if (level == 2)
            return Level2CalcDataset->Value(field);
        const QString column =
            field == QLatin1String("Description") ? QStringLiteral("CalcDescription")
            : field == QLatin1String("Constant")  ? QStringLiteral("ConstantValue")
                                                  : field;
        return Level1CalcDataset->Value(0, column);
    };
    DetailEditors &e = level == 1 ? m_level1 : m_level2;
    // A null amount stays blank instead of turning into zero; 12.5 is shown as "12.50".
    const auto amount = [](const QVariant &v) {
        return v.isValid() ? QString::number(v.toDouble(), 'f', 2) : QString();
    };
    e.Description->setText(value(QStringLiteral("Description")).toString());
    e.Amount->setText(amount(value(QStringLiteral("Constant"))));
    e.Min->setText(amount(value(QStringLiteral("Min"))));
    e.Max->setText(amount(value(QStringLiteral("Max"))));
    e.UseMin->setChecked(value(QStringLiteral("UseMin")).toBool());
    e.UseMax->setChecked(value(QStringLiteral("UseMax")).toBool());
    e.Places->setValue(value(QStringLiteral("RoundOffDecimalPlaces")).toInt());
    e.RoundOff->setCurrentIndex(
        e.RoundOff->findData(value(QStringLiteral("RoundOffMethod")).toInt()));
    e.DataType->setCurrentIndex(e.DataType->findData(value(QStringLiteral("LookupType")).toInt()));
    const QString source = value(QStringLiteral("DatasourceName1")).toString();
    // An unknown or empty datasource gives -1, so no table is selected and the field list stays
    // empty.
    e.LookupTable->setCurrentIndex(itemEditDatasources().indexOf(source));
    e.LookupField->clear();
    if (e.LookupTable->currentIndex() >= 0)
        e.LookupField->addItems(LookupFieldNames(e.LookupTable->currentIndex()));
    // MatchFixedString ignores case, so a field name stored in mixed case still finds its
    // upper-case entry. A name not in the table leaves the combo empty.
    e.LookupField->setCurrentIndex(e.LookupField->findText(
        value(QStringLiteral("FieldName1")).toString(), Qt::MatchFixedString));
    // The item's key, description and flags come from the same row as the first calculation, so
    // they are refreshed along with it and not for level 2.
    if (level == 1) {
        m_chargeCode->setText(
            Level1CalcDataset->Value(0, QStringLiteral("CHARGE_CODE")).toString());
        m_itemNumber->setText(
            Level1CalcDataset->Value(0, QStringLiteral("ITEM_NUMBER")).toString());
        m_description->setText(
            Level1CalcDataset->Value(0, QStringLiteral("DESCRIPTION")).toString());
        m_calcName->setText(Level1CalcDataset->Value(0, itemEditCalcName).toString());
        m_dateCalcName->setText(Level1CalcDataset->Value(0, itemEditDateCalcName).toString());
        m_active->setChecked(
            Level1CalcDataset->Value(0, QStringLiteral("ACTIVE_CHARGE")).toString() ==
            QLatin1String("T"));
        itemEditSelect(m_dateType,
                       Level1CalcDataset->Value(0, QStringLiteral("DATE_VARIABLE_TYPE")));
    }
    m_showing = false;
}

void RegisterChargeTypeItemEditForms()
{
    // The concrete classes are registered, not the TCustom bases that hold the code above.
    RegisterFormType<TChargeTypeEditForm>();
    RegisterFormType<TChargeItemEditForm>();
}
