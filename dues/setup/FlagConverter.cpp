/*
 * Presents a flag word as single flags and lets the user build the word back up from them. The
 * full list goes through the filter into the shown list, and the included flags are picked from
 * the shown ones; the two grids hold text copies of these lists, refilled whenever the lists
 * change. The word itself is kept as text in the integer edit, and the final result is read from
 * there. The dialog runs on its own or for a caller through GetMeAFlagValue, which must call
 * PrepareForValue before exec.
 */
#include "dues/setup/FlagConverter.h"

#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Rebuilds all rows in list order, so a model row number is also the index into the vector it came
// from; IncludeFlagRow relies on this.
void flagMgrFill(QStandardItemModel *model, const QVector<TFlagEntry> &flags)
{
    // Removing rows instead of clearing the model keeps the header labels, which are set just once
    // in the constructor.
    model->removeRows(0, model->rowCount());
    for (const TFlagEntry &flag : flags)
        model->appendRow({new QStandardItem(flag.FlagValue), new QStandardItem(flag.Description)});
}

} // namespace

TFlagManagerDlg::TFlagManagerDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FlagManagerDlg"));
    setWindowTitle(QStringLiteral("Flag Manager"));
    m_lookupModel = new QStandardItemModel(0, 2, this);
    m_lookupModel->setHorizontalHeaderLabels(
        {QStringLiteral("FlagValue"), QStringLiteral("Description")});
    m_includedModel = new QStandardItemModel(0, 2, this);
    m_includedModel->setHorizontalHeaderLabels(
        {QStringLiteral("FlagValue"), QStringLiteral("Description")});

    auto *page = new QGroupBox(QStringLiteral("Make Me a Multiple Flag"), this);
    FlagLookupGrid = new QTableView(page);
    FlagLookupGrid->setObjectName(QStringLiteral("FlagLookupGrid"));
    FlagLookupGrid->setModel(m_lookupModel);
    FlagLookupGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FlagLookupGrid->setColumnWidth(0, 90);
    FlagLookupGrid->horizontalHeader()->setStretchLastSection(true);
    FlagGrid = new QTableView(page);
    FlagGrid->setObjectName(QStringLiteral("FlagGrid"));
    FlagGrid->setModel(m_includedModel);
    FlagGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FlagGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FlagGrid->horizontalHeader()->setStretchLastSection(true);

    IntegerResultEdit = new QLineEdit(QStringLiteral("0"), page);
    IntegerResultEdit->setObjectName(QStringLiteral("IntegerResultEdit"));
    OriginalValueEdit = new QLineEdit(page);
    OriginalValueEdit->setReadOnly(true);
    OriginalValueLabel = new QLabel(QStringLiteral("Original Flag Value"), page);
    // Hidden until PrepareForValue, because an original value exists only when a caller supplies
    // one.
    OriginalValueEdit->setVisible(false);
    OriginalValueLabel->setVisible(false);
    IntToFlagsRadio = new QRadioButton(QStringLiteral("Convert Integer To Flags"), page);
    FlagsToIntRadio = new QRadioButton(QStringLiteral("Convert Flags to Integer"), page);
    EditFlagsRadio = new QRadioButton(QStringLiteral("Edit Flags"), page);
    IntToFlagsRadio->setChecked(true);
    RefreshButton = new QPushButton(QStringLiteral("Refresh"), page);
    SaveButton = new QPushButton(QStringLiteral("Save To File"), page);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    OKButton->setVisible(false);
    CancelButton->setVisible(false);

    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("List of All Possible Individual Flags")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Individual Flags to Include")), 0, 1);
    grid->addWidget(FlagLookupGrid, 1, 0);
    grid->addWidget(FlagGrid, 1, 1);
    auto *controls = new QGridLayout;
    controls->addWidget(new QLabel(QStringLiteral("Current Flag Value")), 0, 0);
    controls->addWidget(IntegerResultEdit, 0, 1);
    controls->addWidget(RefreshButton, 0, 2);
    controls->addWidget(OriginalValueLabel, 1, 0);
    controls->addWidget(OriginalValueEdit, 1, 1);
    controls->addWidget(IntToFlagsRadio, 2, 0);
    controls->addWidget(FlagsToIntRadio, 2, 1);
    controls->addWidget(EditFlagsRadio, 2, 2);
    controls->addWidget(SaveButton, 3, 2);
    // The labels created without a parent become children of the page here, when their layout
    // joins the page's layout.
    grid->addLayout(controls, 2, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(page);
    layout->addLayout(buttons);

    // The clicked signal comes from the user's clicks and not from setChecked, so code that
    // switches the mode itself must call setModeControls afterwards.
    connect(IntToFlagsRadio, &QRadioButton::clicked, this, [this] { setModeControls(); });
    connect(FlagsToIntRadio, &QRadioButton::clicked, this, [this] { setModeControls(); });
    connect(EditFlagsRadio, &QRadioButton::clicked, this, [this] { setModeControls(); });
    connect(RefreshButton, &QPushButton::clicked, this, [this] { guarded([this] { Refresh(); }); });
    connect(SaveButton, &QPushButton::clicked, this,
            [this] { guarded([this] { SaveToFile(QCoreApplication::applicationDirPath()); }); });
    connect(FlagLookupGrid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // In "Edit Flags" mode a double click opens the cell editor, so including a row is limited
        // to the flags-to-integer mode.
        if (FlagsToIntRadio->isChecked())
            IncludeFlagRow(index.row());
    });
    connect(OKButton, &QPushButton::clicked, this, [this] {
        guarded([this] {
            // The parsed value is dropped; the call is a check. Bad text raises before accept, so
            // the dialog stays open, and GetMeAFlagValue can later parse the same text without
            // failing.
            FlagTextToInt(IntegerResultEdit->text());
            accept();
        });
    });
    connect(CancelButton, &QPushButton::clicked, this, &TFlagManagerDlg::reject);

    SetFlagLookup(DefaultFlagList());
    setModeControls();
    resize(640, 460);
}

// Button handlers run through here because an exception must not escape from a slot into Qt's
// event loop. Only Exception is caught and shown.
void TFlagManagerDlg::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &e) {
        MessageDlg(e.Message(), mtError, TMsgDlgButtons(mbOK));
    }
}

void TFlagManagerDlg::SetFlagLookup(const QVector<TFlagEntry> &list)
{
    m_all = list;
    fillModels();
}

void TFlagManagerDlg::SetFlagFilter(const QString &filter)
{
    m_filter = filter;
    fillModels();
}

// Derives the shown list again from the full list and the filter. The included flags are kept,
// even those that the filter now hides.
void TFlagManagerDlg::fillModels()
{
    m_shown = FilterFlagList(m_all, m_filter);
    flagMgrFill(m_lookupModel, m_shown);
    flagMgrFill(m_includedModel, m_included);
}

// Applies the checked radio button to the controls. The integer can be typed only when converting
// it to flags; in the other modes it is display only.
void TFlagManagerDlg::setModeControls()
{
    const bool toFlags = IntToFlagsRadio->isChecked();
    const bool toInt = FlagsToIntRadio->isChecked();
    const bool edit = EditFlagsRadio->isChecked();
    RefreshButton->setVisible(toFlags);
    IntegerResultEdit->setEnabled(toFlags);
    FlagGrid->setEnabled(toInt);
    FlagLookupGrid->setEditTriggers(edit ? QAbstractItemView::AllEditTriggers
                                         : QAbstractItemView::NoEditTriggers);
    SaveButton->setVisible(edit);
}

void TFlagManagerDlg::Refresh()
{
    // Parsed first, so that invalid text raises while the included flags are still unchanged.
    const int value = FlagTextToInt(IntegerResultEdit->text());
    // Only shown flags are tried, so a flag hidden by the filter is not found even if its bit is
    // set.
    m_included = FlagsOfValue(value, m_shown);
    flagMgrFill(m_includedModel, m_included);
}

void TFlagManagerDlg::IncludeFlagRow(int row)
{
    if (row < 0 || row >= m_shown.size())
        return;
    if (!IncludeFlag(m_included, m_shown[row])) {
        ShowMessage(flagmanager::SAlreadyIncluded);
        return;
    }
    flagMgrFill(m_includedModel, m_included);
    // The edit is rewritten from the included flags: with 1 included, adding 4 makes it "5". In
    // the other modes the text is left alone.
    if (FlagsToIntRadio->isChecked())
        IntegerResultEdit->setText(QString::number(IncludedValue()));
}

void TFlagManagerDlg::RemoveIncludedRow(int row)
{
    if (row < 0 || row >= m_included.size())
        return;
    m_included.removeAt(row);
    flagMgrFill(m_includedModel, m_included);
    // The OR is computed afresh rather than subtracted, since flags may share bits: taking 1 away
    // from 1 and 3 still leaves 3.
    if (FlagsToIntRadio->isChecked())
        IntegerResultEdit->setText(QString::number(IncludedValue()));
}

void TFlagManagerDlg::SaveToFile(const QString &folder)
{
    // Takes the full list, whatever the filter shows. A failed write raises here, so the success
    // message is skipped.
    SaveFlagList(m_all, folder);
    ShowMessage(flagmanager::SSavedToFile);
}

// The order matters: the list and filter must fill the shown flags, and the edit must hold the
// value, before Refresh can split it. A null list keeps the current one.
void TFlagManagerDlg::PrepareForValue(int value, const QString &filter,
                                      const QVector<TFlagEntry> *list)
{
    if (list)
        m_all = *list;
    OKButton->setVisible(true);
    CancelButton->setVisible(true);
    OriginalValueEdit->setVisible(true);
    OriginalValueLabel->setVisible(true);
    // Leaves a title bar without a close button. Changing window flags hides a visible window, so
    // this belongs before exec.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_filter = filter;
    fillModels();
    IntegerResultEdit->setText(QString::number(value));
    OriginalValueEdit->setText(QString::number(value));
    Refresh();
    // Switched only after the split, so that from here on including or removing a flag updates the
    // integer.
    FlagsToIntRadio->setChecked(true);
    setModeControls();
    // Missing bits make the OR smaller: value 5 with only flag 1 shown gives 1, which is less than
    // 5, and warns.
    if (IncludedValue() < value)
        MessageDlg(flagmanager::SIncomplete, mtWarning, TMsgDlgButtons(mbOK));
}

bool GetMeAFlagValue(int &value, const QString &filter, const QVector<TFlagEntry> *list)
{
    TFlagManagerDlg dialog;
    dialog.PrepareForValue(value, filter, list);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Read from the edit and not from the included flags, so a value accepted without changes
    // comes back whole even if some bits have no flag. On Cancel the caller's value is untouched.
    value = FlagTextToInt(dialog.IntegerResultEdit->text());
    return true;
}
