/*
 * Shows and edits printer settings held in a model that the caller supplies. Construction lays out
 * the controls and then connects them; attaching a model fills them. From then on a user's change
 * is written to the model at once and the whole dialog is reloaded from it, so dependent lists and
 * hidden groups follow. A flag set during the reload stops the controls' own signals from being
 * taken as edits. A modal helper runs the dialog and reports whether it was accepted.
 */
#include "output/zbvPrintDlg.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace output {

namespace {

// The parent owns the button and deletes it. The object name makes it reachable through findChild
// and style sheets.
TButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new TButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetCaption(caption);
    return b;
}

QGroupBox *group(QWidget *parent, const char *name, const QString &caption)
{
    auto *g = new QGroupBox(caption, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// W needs a constructor that takes just the parent widget; the parent then owns the result.
template <class W> W *dlgNamed(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

/// Selects the entry whose stored value is `value` (none when absent).
void selectValue(QComboBox *combo, const QVariant &value)
{
    // A null value and a value missing from the list both end at index -1, which leaves the combo
    // blank instead of showing a wrong entry.
    combo->setCurrentIndex(value.isNull() ? -1 : combo->findData(value));
}

} // namespace

TzbvPrintDlg::TzbvPrintDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("zbvPrintDlg"));
    SetCaption(QStringLiteral("Printer Setup"));
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(9);
    setFont(font);
    setMinimumSize(566, 425);
    // The controls must exist before wire() connects to them. There is no model yet, so they have
    // no settings to show until SetModel() is called.
    build();
    wire();
}

// Groups that can be hidden sit in row widgets kept as members, so that Refresh() can hide a whole
// row along with its groups.
void TzbvPrintDlg::build()
{
    auto *outer = new QHBoxLayout(this);

    // Main panel.
    auto *main = dlgNamed<QWidget>(this, "MainPanel");
    // With this policy a right click emits customContextMenuRequested, which opens the debug log
    // menu below.
    main->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    auto *jobGroup = group(main, "JobTypeGroup", QStringLiteral("Job Type"));
    JobTypeCombo = dlgNamed<QComboBox>(jobGroup, "JobTypeCombo");
    (new QVBoxLayout(jobGroup))->addWidget(JobTypeCombo);
    mainLayout->addWidget(jobGroup);

    auto *printerGroup = group(main, "PrinterGroup", QStringLiteral("Printer"));
    PrinterCombo = dlgNamed<QComboBox>(printerGroup, "PrinterCombo");
    PrinterCombo->setMaxVisibleItems(30);
    (new QVBoxLayout(printerGroup))->addWidget(PrinterCombo);
    mainLayout->addWidget(printerGroup);

    OrientationCopiesRow = dlgNamed<QWidget>(main, "OrientationCopiesRow");
    auto *row1 = new QHBoxLayout(OrientationCopiesRow);
    row1->setContentsMargins(0, 0, 0, 0);
    OrientationGroup =
        group(OrientationCopiesRow, "OrientationGroup", QStringLiteral("Orientation"));
    // Both radio buttons share one parent, which makes them exclusive: checking one unchecks the
    // other. The wiring relies on this and listens to Portrait alone.
    PortraitRadio = dlgNamed<QRadioButton>(OrientationGroup, "PortraitRadio");
    PortraitRadio->setText(QStringLiteral("Portrait"));
    LandscapeRadio = dlgNamed<QRadioButton>(OrientationGroup, "LandscapeRadio");
    LandscapeRadio->setText(QStringLiteral("Landscape"));
    auto *orientationLayout = new QHBoxLayout(OrientationGroup);
    orientationLayout->addWidget(PortraitRadio);
    orientationLayout->addWidget(LandscapeRadio);
    CopiesGroup = group(OrientationCopiesRow, "CopiesGroup", QStringLiteral("Copies"));
    CopiesSpin = dlgNamed<QSpinBox>(CopiesGroup, "CopiesSpin");
    // Only the lower limit is fixed here; the upper one depends on the model and is set on each
    // refresh.
    CopiesSpin->setMinimum(1);
    (new QVBoxLayout(CopiesGroup))->addWidget(CopiesSpin);
    row1->addWidget(OrientationGroup, 2);
    row1->addWidget(CopiesGroup, 1);
    mainLayout->addWidget(OrientationCopiesRow);

    ResolutionDuplexRow = dlgNamed<QWidget>(main, "ResolutionDuplexRow");
    auto *row2 = new QHBoxLayout(ResolutionDuplexRow);
    row2->setContentsMargins(0, 0, 0, 0);
    ResolutionGroup = group(ResolutionDuplexRow, "ResolutionGroup", QStringLiteral("Resolution"));
    ResolutionCombo = dlgNamed<QComboBox>(ResolutionGroup, "ResolutionCombo");
    (new QVBoxLayout(ResolutionGroup))->addWidget(ResolutionCombo);
    DuplexGroup = group(ResolutionDuplexRow, "DuplexGroup", QStringLiteral("Duplex"));
    DuplexCheck = dlgNamed<QCheckBox>(DuplexGroup, "DuplexCheck");
    DuplexCheck->setText(QStringLiteral("Print in Duplex Mode"));
    (new QVBoxLayout(DuplexGroup))->addWidget(DuplexCheck);
    row2->addWidget(ResolutionGroup, 1);
    row2->addWidget(DuplexGroup, 1);
    mainLayout->addWidget(ResolutionDuplexRow);

    SourceSizeRow = dlgNamed<QWidget>(main, "SourceSizeRow");
    auto *row3 = new QHBoxLayout(SourceSizeRow);
    row3->setContentsMargins(0, 0, 0, 0);
    SourceGroup = group(SourceSizeRow, "SourceGroup", QStringLiteral("Paper Source"));
    SourceCombo = dlgNamed<QComboBox>(SourceGroup, "SourceCombo");
    TractorCheck = dlgNamed<QCheckBox>(SourceGroup, "TractorCheck");
    TractorCheck->setText(QStringLiteral("Tractor Feed?"));
    auto *sourceLayout = new QVBoxLayout(SourceGroup);
    sourceLayout->addWidget(SourceCombo);
    sourceLayout->addWidget(TractorCheck);
    SizeGroup = group(SourceSizeRow, "SizeGroup", QStringLiteral("Paper Size"));
    SizeCombo = dlgNamed<QComboBox>(SizeGroup, "SizeCombo");
    auto *sizeLayout = new QVBoxLayout(SizeGroup);
    sizeLayout->addWidget(SizeCombo);
    // The neighbouring group has a second control, so the stretch keeps this combo at the top of
    // the equally tall box.
    sizeLayout->addStretch();
    row3->addWidget(SourceGroup, 1);
    row3->addWidget(SizeGroup, 1);
    mainLayout->addWidget(SourceSizeRow);

    FontGroup = group(main, "FontGroup", QStringLiteral("Font"));
    SetFontBtn = button(FontGroup, "SetFontBtn", QStringLiteral("Set Font ..."));
    FontSizeSpin = dlgNamed<QSpinBox>(FontGroup, "FontSizeSpin");
    // The spin box clamps what it is given: a stored size of 100 is displayed as 72. The clamped
    // number is not written back, because refreshes don't store anything.
    FontSizeSpin->setRange(1, 72);
    FontNameCombo = dlgNamed<QComboBox>(FontGroup, "FontNameCombo");
    auto *fontLayout = new QHBoxLayout(FontGroup);
    fontLayout->addWidget(SetFontBtn);
    fontLayout->addWidget(FontSizeSpin);
    fontLayout->addWidget(FontNameCombo, 1);
    mainLayout->addWidget(FontGroup);
    mainLayout->addStretch();

    auto *menu = new QMenu(main);
    menu->setObjectName(QStringLiteral("PopupMenu"));
    QAction *debugLog = menu->addAction(QStringLiteral("Enable Debug Log"));
    debugLog->setObjectName(QStringLiteral("EnableDebugLog"));
    debugLog->setCheckable(true);
    // The state is set before the signal is connected, so opening the dialog does not call the
    // setter.
    debugLog->setChecked(PrinterDebugLog());
    connect(debugLog, &QAction::toggled, this, [](bool on) { SetPrinterDebugLog(on); });
    // The signal's position is relative to the panel, while popup() expects screen coordinates.
    connect(main, &QWidget::customContextMenuRequested, this,
            [main, menu](const QPoint &at) { menu->popup(main->mapToGlobal(at)); });

    // Right-hand panel.
    auto *side = dlgNamed<QWidget>(this, "ButtonPanel");
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    OKBtn = button(side, "OKBtn", QStringLiteral("&OK"));
    OKBtn->SetDefault(true);
    // This result ends the modal loop and is the one value that RunPrintDlg() reports as accepted.
    OKBtn->SetModalResult(mrOk);
    CancelBtn = button(side, "CancelBtn", QStringLiteral("&Cancel"));
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);
    TestPrintBtn = button(side, "TestPrintBtn", QStringLiteral("&Test Print"));
    TestPrintBtn->setVisible(false);
    AdjustGroup = group(side, "AdjustGroup", QStringLiteral("Adjust (Inches)"));
    auto *adjust = new QGridLayout(AdjustGroup);
    TopEdit = dlgNamed<QDoubleSpinBox>(AdjustGroup, "TopEdit");
    LeftEdit = dlgNamed<QDoubleSpinBox>(AdjustGroup, "LeftEdit");
    for (QDoubleSpinBox *edit : {TopEdit, LeftEdit}) {
        edit->setDecimals(2);
        // Negative offsets are allowed, so the output can be shifted both ways. With two decimals
        // a stored 0.126 is shown as 0.13.
        edit->setRange(-99.99, 99.99);
        edit->setSingleStep(0.05);
    }
    adjust->addWidget(new QLabel(QStringLiteral("From Top:"), AdjustGroup), 0, 0);
    adjust->addWidget(TopEdit, 0, 1);
    adjust->addWidget(new QLabel(QStringLiteral("From Left:"), AdjustGroup), 1, 0);
    adjust->addWidget(LeftEdit, 1, 1);
    DefaultBtn = button(AdjustGroup, "DefaultBtn", QStringLiteral("&Default"));
    adjust->addWidget(DefaultBtn, 2, 0, 1, 2);
    DebugBtn = button(side, "DebugBtn", QStringLiteral("Debug"));
    DebugBtn->setVisible(false);
    CopyToAllBtn = button(side, "CopyToAllBtn", QStringLiteral("Copy to All"));
    CopyToAllBtn->setToolTip(QStringLiteral("Copy this printer to all job types"));
    auto *alwaysRow = new QHBoxLayout;
    cbAlwaysUseDefault = dlgNamed<QCheckBox>(side, "cbAlwaysUseDefault");
    cbAlwaysUseDefault->setText(QStringLiteral("Always Use"));
    DefaultPrtrLabel = new TLabel(side);
    DefaultPrtrLabel->setObjectName(QStringLiteral("DefaultPrtrLabel"));
    DefaultPrtrLabel->SetCaption(QStringLiteral("Default Prtr"));
    alwaysRow->addWidget(cbAlwaysUseDefault);
    alwaysRow->addWidget(DefaultPrtrLabel);
    alwaysRow->addStretch();
    sideLayout->addWidget(OKBtn);
    sideLayout->addWidget(CancelBtn);
    sideLayout->addWidget(TestPrintBtn);
    sideLayout->addWidget(AdjustGroup);
    sideLayout->addStretch();
    sideLayout->addWidget(DebugBtn);
    sideLayout->addWidget(CopyToAllBtn);
    sideLayout->addLayout(alwaysRow);

    outer->addWidget(main, 1);
    outer->addWidget(side);
}

// The common path for edits: run the change on the model, then reload every control, since one
// choice can alter what the others should offer. A new handler that writes to the model should go
// through here too.
template <class F> void TzbvPrintDlg::act(F &&action)
{
    // Refresh() sets check boxes and spin boxes, and these emit the same signals as a user's
    // change. Without the flag each would be stored again and start another refresh inside the
    // running one.
    if (m_refreshing || !m_model)
        return;
    action();
    Refresh();
}

// Combo boxes use activated, which fires only on a user's choice. The toggled and valueChanged
// signals of the other controls also fire when code sets them, so those depend on the guard in
// act().
void TzbvPrintDlg::wire()
{
    const auto combo = [this](QComboBox *box, auto handler) {
        // The handler and the pointer are captured by value because the connection outlives this
        // function's locals.
        connect(box, &QComboBox::activated, this,
                [this, box, handler](int) { act([box, handler] { handler(box); }); });
    };
    combo(JobTypeCombo, [this](QComboBox *box) { m_model->ChooseJobType(box->currentText()); });
    combo(PrinterCombo, [this](QComboBox *box) { m_model->ChoosePrinter(box->currentText()); });
    // Stores the number attached to the chosen entry, not its position: an entry added with 256
    // writes 256 even when it is third in the list.
    const auto store = [this](QComboBox *box, const char *field) {
        connect(box, &QComboBox::activated, this, [this, box, field](int) {
            act([this, box, field] {
                m_model->SetValue(QString::fromLatin1(field), Variant(box->currentData().toInt()));
            });
        });
    };
    store(ResolutionCombo, "ResolutionMode");
    store(SourceCombo, "PaperSource");
    store(SizeCombo, "PaperSize");
    connect(FontNameCombo, &QComboBox::activated, this, [this](int) {
        act([this] {
            m_model->SetValue(QStringLiteral("Text1"), Variant(FontNameCombo->currentText()));
        });
    });
    // Choosing Landscape unchecks Portrait, so this slot runs with false and stores 2; choosing
    // Portrait stores 1. A second connection on Landscape would store the same change twice.
    connect(PortraitRadio, &QRadioButton::toggled, this, [this](bool on) {
        act([this, on] { m_model->SetValue(QStringLiteral("Orientation"), Variant(on ? 1 : 2)); });
    });
    // By default a spin box reports each keystroke, so typing 12 stores 1 first and then 12, with
    // a refresh after each.
    connect(CopiesSpin, &QSpinBox::valueChanged, this, [this](int value) {
        act([this, value] { m_model->SetValue(QStringLiteral("Copies"), Variant(value)); });
    });
    connect(FontSizeSpin, &QSpinBox::valueChanged, this, [this](int value) {
        act([this, value] { m_model->SetValue(QStringLiteral("Font"), Variant(value)); });
    });
    // Refresh() shows any value of 2 or more as checked. A stored 3 therefore stays 3 until the
    // box is touched; unticking writes 1 and ticking again writes 2.
    connect(DuplexCheck, &QCheckBox::toggled, this, [this](bool on) {
        act([this, on] { m_model->SetValue(QStringLiteral("DuplexMode"), Variant(on ? 2 : 1)); });
    });
    connect(TractorCheck, &QCheckBox::toggled, this, [this](bool on) {
        act([this, on] { m_model->SetValue(QStringLiteral("Integer1"), Variant(on ? 1 : 0)); });
    });
    connect(TopEdit, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        act([this, value] { m_model->SetValue(QStringLiteral("Top"), Variant(value)); });
    });
    connect(LeftEdit, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        act([this, value] { m_model->SetValue(QStringLiteral("Left"), Variant(value)); });
    });
    // This choice is a plain member of the model, not a field set through SetValue().
    connect(cbAlwaysUseDefault, &QCheckBox::toggled, this,
            [this](bool on) { act([this, on] { m_model->AlwaysUseDefault = on; }); });
    DefaultBtn->OnClick = [this](TObject *) { act([this] { m_model->DefaultAdjust(); }); };
    TestPrintBtn->OnClick = [this](TObject *) { act([this] { m_model->TestPrint(); }); };
    CopyToAllBtn->OnClick = [this](TObject *) { act([this] { m_model->CopyToAll(); }); };
    // The debug window only displays data, so it needs no refresh and does not go through act().
    DebugBtn->OnClick = [this](TObject *) { showDebugWindow(); };
    SetFontBtn->OnClick = [this](TObject *) {
        act([this] {
            QFont font(m_model->Field(QStringLiteral("Text1"))->AsString());
            // Qt accepts only point sizes above zero, so a stored 0 opens the font dialog at size
            // 1.
            font.setPointSize(std::max(1, m_model->Field(QStringLiteral("Font"))->AsInteger()));
            bool ok = false;
            // On cancel, ok is false and the model keeps its font.
            const QFont chosen = QFontDialog::getFont(&ok, font, this);
            if (ok)
                m_model->SetFont(chosen.family(), chosen.pointSize());
        });
    };
}

// The dialog keeps the pointer without owning the model, so the model must outlive it. With null
// the controls keep their contents and edits are ignored.
void TzbvPrintDlg::SetModel(TzbvPrintDlgModel *Model)
{
    m_model = Model;
    Refresh();
}

// Reloads everything from the model. Lists and limits must be set before the values that depend on
// them, and visibility comes from the model's flags.
void TzbvPrintDlg::Refresh()
{
    if (!m_model)
        return;
    // Restores the flag on every way out, including an exception; if it stayed set, all later
    // edits would be ignored.
    const QScopedValueRollback<bool> refreshing(m_refreshing, true);
    // A null field becomes a null QVariant. That clears a combo, and read as a number it is 0, so
    // a null orientation shows as portrait and null copies as 1.
    const auto value = [this](const char *name) {
        TField *field = m_model->Field(QString::fromLatin1(name));
        return field->IsNull() ? QVariant() : QVariant(field->AsInteger());
    };
    JobTypeCombo->clear();
    JobTypeCombo->addItems(m_model->JobTypes());
    // Filling an empty combo selects its first entry by itself, so the index is always set
    // explicitly. A job type not in the list gives -1 and a blank combo.
    JobTypeCombo->setCurrentIndex(int(m_model->JobTypes().indexOf(m_model->SelectedJobType())));

    PrinterCombo->clear();
    PrinterCombo->addItems(m_model->Printers());
    const QString printer = m_model->Field(QStringLiteral("PrinterName"))->AsString();
    // Printer names are compared without regard to case. The index stays -1 when the stored
    // printer is not listed, so the user sees a blank and not some other printer.
    int printerIndex = -1;
    for (int i = 0; i < PrinterCombo->count(); ++i)
        if (PrinterCombo->itemText(i).compare(printer, Qt::CaseInsensitive) == 0)
            printerIndex = i;
    PrinterCombo->setCurrentIndex(printerIndex);

    const TzbvPrintDlgChoices &choices = m_model->Choices();
    // Each number is kept as item data, which selectValue() searches and the store handlers read
    // back.
    const auto fill = [](QComboBox *box, const QList<TNamedNumber> &entries) {
        box->clear();
        for (const TNamedNumber &entry : entries)
            box->addItem(entry.first, entry.second);
    };
    fill(SizeCombo, choices.Papers);
    fill(SourceCombo, choices.Bins);
    fill(ResolutionCombo, choices.Resolutions);
    // The selections must come after the fills, because findData() looks only at the entries
    // present at that moment.
    selectValue(SizeCombo, value("PaperSize"));
    selectValue(SourceCombo, value("PaperSource"));
    selectValue(ResolutionCombo, value("ResolutionMode"));
    FontNameCombo->clear();
    FontNameCombo->addItems(choices.Fonts);
    // Unlike the printer name, the font name must match in case as well, or nothing is selected.
    FontNameCombo->setCurrentIndex(
        int(choices.Fonts.indexOf(m_model->Field(QStringLiteral("Text1"))->AsString())));
    FontSizeSpin->setValue(m_model->Field(QStringLiteral("Font"))->AsInteger());

    const bool landscape = value("Orientation").toInt() == devmode::DMORIENT_LANDSCAPE;
    // Both calls are needed. Qt ignores unchecking the checked button of an exclusive pair, so a
    // switch to landscape takes effect only when Landscape is checked on the next line.
    PortraitRadio->setChecked(!landscape);
    LandscapeRadio->setChecked(landscape);
    const TzbvPrintDlgGroups &groups = m_model->Groups();
    // The limit goes before the value. If it went from 1 to 99 afterwards, a stored 5 would
    // already have been clamped to 1.
    CopiesSpin->setMaximum(groups.MaxCopies);
    CopiesSpin->setValue(std::max(1, value("Copies").toInt()));
    DuplexCheck->setChecked(value("DuplexMode").toInt() >= 2);
    TractorCheck->setChecked(value("Integer1").toInt() == 1);
    TopEdit->setValue(m_model->Field(QStringLiteral("Top"))->AsFloat());
    LeftEdit->setValue(m_model->Field(QStringLiteral("Left"))->AsFloat());

    SourceGroup->setVisible(groups.Source);
    SizeGroup->setVisible(groups.Size);
    // A row with both groups hidden is hidden too, so it takes no space. The flags are used
    // because isVisible() is false for all children until the dialog itself is shown.
    SourceSizeRow->setVisible(groups.Source || groups.Size);
    OrientationGroup->setVisible(groups.Orientation);
    CopiesGroup->setVisible(groups.Copies);
    OrientationCopiesRow->setVisible(groups.Orientation || groups.Copies);
    ResolutionGroup->setVisible(groups.Resolution);
    DuplexGroup->setVisible(groups.Duplex);
    ResolutionDuplexRow->setVisible(groups.Resolution || groups.Duplex);
    TestPrintBtn->setVisible(groups.Test);
    AdjustGroup->setVisible(groups.Adjust);
    FontGroup->setVisible(groups.Font);

    DebugBtn->setVisible(m_model->ShowDebugButton);
    CopyToAllBtn->setVisible(m_model->ShowCopyButton);
    cbAlwaysUseDefault->setChecked(m_model->AlwaysUseDefault);
    cbAlwaysUseDefault->setVisible(m_model->AlwaysUseVisible);
    // The label is the second half of the check box's caption, so the two must appear and
    // disappear together.
    DefaultPrtrLabel->setVisible(m_model->AlwaysUseVisible);
}

// Copies the model's whole table into a grid, one line per record and one column per field, and
// blocks until the window is closed.
void TzbvPrintDlg::showDebugWindow()
{
    TClientDataSet *table = m_model->Table();
    QDialog window(this);
    window.setWindowTitle(zbv_printdlg_messages::SDebugCaption +
                          m_model->Component().SettingsFileName());
    window.resize(700, 400);
    auto *grid = new QTableWidget(&window);
    grid->setColumnCount(table->FieldCount());
    QStringList headers;
    for (int i = 0; i < table->FieldCount(); ++i)
        headers << table->Fields()[i]->FieldName();
    grid->setHorizontalHeaderLabels(headers);
    // The loop below moves the cursor of the model's own table, so its place is remembered first.
    const TBookmark here = table->GetBookmark();
    int row = 0;
    for (table->First(); !table->Eof(); table->Next(), ++row) {
        // The grid must have the row before setItem() can fill it; the grid then owns the item.
        grid->setRowCount(row + 1);
        for (int i = 0; i < table->FieldCount(); ++i)
            grid->setItem(row, i, new QTableWidgetItem(table->Fields()[i]->AsString()));
    }
    // Without this the table would be left past its last record, both while the window is open and
    // afterwards.
    table->GotoBookmark(here);
    grid->setColumnWidth(0, 200);
    grid->setColumnWidth(1, 300);
    (new QVBoxLayout(&window))->addWidget(grid);
    window.exec();
}

// Returns true for OK alone. Edits reach the model as they are made and are not undone here, so
// after false the caller must decide whether to keep or discard them.
bool RunPrintDlg(TzbvPrintDlgModel &Model)
{
    auto *dialog = TForm::Create<TzbvPrintDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->SetHelpContext(Model.Component().HelpContext);
    dialog->SetUseSpecialScaling(true);
    // The model is attached before the dialog is shown, so it first appears with its values filled
    // in and unneeded groups hidden.
    dialog->SetModel(&Model);
    return dialog->ShowModal() == mrOk;
}

} // namespace output
