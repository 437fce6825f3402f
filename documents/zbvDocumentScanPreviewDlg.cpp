/*
 * Scans paper pages through SANE, lets the user view, turn, re-size, crop and delete them, and
 * writes the pages that remain to one PDF whose name goes back to the caller.
 * GetMeAScannedDocument runs the preview form modally; a scan appends to FPages and adds a
 * thumbnail per page, so a list row doubles as a page index. The selection is kept in page pixels
 * and is applied when saving. Silent and simple scans start from FormShow instead of a click.
 * Re-sizing normally opens a second dialog, which edits its own copy of the page and hands it back
 * when accepted.
 */
#include "documents/zbvDocumentScanPreviewDlg.h"

#include "documents/SaneScanner.h"
#include "documents/ScanPageEdit.h"
#include "documents/ScanPdf.h"
#include "documents/zbvDocumentManager.h"
#include "framework/csPropertySaver.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Spin.h"
#include "platform/ui/StdCtrls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

using namespace documents;
using namespace scan_messages;

namespace {

// The object name matters beyond lookup: the settings list in the constructor refers to controls
// by these same names.
TCheckBox *scanCheckBox(QWidget *parent, const char *name, const QString &caption, int top,
                        const QString &hint = QString())
{
    auto *box = new TCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    box->SetCaption(caption);
    box->SetBounds(8, top, 228, 20);
    if (!hint.isEmpty())
        box->SetHint(hint);
    return box;
}

// Bar buttons are 100 wide and placed 106 apart, which leaves a gap of 6: 8, 114, 220 and so on.
// Finish at 865 ends at 965, the same 8 from the right edge of the 973 wide bar.
TButton *scanBarButton(QWidget *parent, const char *name, const QString &caption, int left,
                       const QString &hint = QString())
{
    auto *button = new TButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    button->SetBounds(left, 9, 100, 27);
    if (!hint.isEmpty())
        button->SetHint(hint);
    return button;
}

// The list starts empty. Callers fill it later, some of them not before FormShow or until a
// scanner has been opened.
TComboBox *scanListBox(QWidget *parent, const char *name, int left, int top, int width)
{
    auto *combo = new TComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->SetStyle(2);
    combo->SetBounds(left, top, width, 23);
    return combo;
}

TLabel *scanLabel(QWidget *parent, const QString &caption, int left, int top)
{
    auto *text = new TLabel(parent);
    text->SetCaption(caption);
    text->SetBounds(left, top, 120, 17);
    return text;
}

} // namespace

// Builds the controls in code, then loads the stored settings, and connects the handlers last. The
// stored values are therefore in the controls before the handlers assigned here can react to them.
// Lists that depend on the scanner are filled later, in FormShow.
TzbvDocumentScanPreviewDlg::TzbvDocumentScanPreviewDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("zbvDocumentScanPreviewDlg"));
    SetCaption(QStringLiteral("Scan Preview"));
    SetBorderStyle(bsSingle);
    SetBorderIcons({});
    SetPosition(poMainFormCenter);
    // The areas below tile this size exactly: thumbnails 132, page 591 and right panel 250 make
    // 973 across, while 673 plus the 45 of the bottom bar make 718 down. Changing one means
    // adjusting its neighbours.
    SetClientWidth(973);
    SetClientHeight(718);

    BottomPanel = new TPanel(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->SetCaption(QString());
    BottomPanel->SetBounds(0, 673, 973, 45);
    NewScanButton = scanBarButton(BottomPanel, "NewScanButton", QStringLiteral("New Scan"), 8);
    AbortScanButton = scanBarButton(BottomPanel, "AbortScanButton", QStringLiteral("Abort Scan"),
                                    114, QStringLiteral("Abort Scan in progress"));
    DeleteImageButton =
        scanBarButton(BottomPanel, "DeleteImageButton", QStringLiteral("Delete Image"), 220);
    RotateButton = scanBarButton(BottomPanel, "RotateButton", QStringLiteral("Rotate"), 326);
    ResizeButton = scanBarButton(BottomPanel, "ResizeButton", QStringLiteral("Re-size"), 432);
    CancelButton = scanBarButton(BottomPanel, "CancelButton", QStringLiteral("Cancel"), 759,
                                 QStringLiteral("Cancel Scan and return to previous form"));
    FinishButton = scanBarButton(BottomPanel, "FinishButton", QStringLiteral("Finish"), 865);

    ImageEnMView1 = new QListWidget(this);
    ImageEnMView1->setObjectName(QStringLiteral("ImageEnMView1"));
    ImageEnMView1->setViewMode(QListView::IconMode);
    ImageEnMView1->setIconSize(QSize(100, 100));
    // Thumbnails cannot be dragged to another place. Row n must stay page n of FPages, since the
    // handlers use the row directly as the page index.
    ImageEnMView1->setMovement(QListView::Static);
    ImageEnMView1->setFlow(QListView::TopToBottom);
    ImageEnMView1->setWrapping(false);
    ImageEnMView1->setSpacing(4);
    ImageEnMView1->setGeometry(0, 0, 132, 673);

    ImageEnView1 = new QScrollArea(this);
    ImageEnView1->setObjectName(QStringLiteral("ImageEnView1"));
    ImageEnView1->setGeometry(132, 0, 591, 673);
    ImageEnView1->setAlignment(Qt::AlignCenter);
    FPageLabel = new QLabel;
    FPageLabel->setAlignment(Qt::AlignCenter);
    ImageEnView1->setWidget(FPageLabel);
    // The label grows to fill the viewport, so a fitted page usually sits centred with empty
    // margins around it. PagePixel subtracts those margins.
    ImageEnView1->setWidgetResizable(true);

    RightPanel = new TPanel(this);
    RightPanel->setObjectName(QStringLiteral("RightPanel"));
    RightPanel->SetCaption(QString());
    RightPanel->SetBounds(723, 0, 250, 673);
    ScannerGroupBox = new TGroupBox(RightPanel);
    ScannerGroupBox->setObjectName(QStringLiteral("ScannerGroupBox"));
    ScannerGroupBox->SetCaption(QStringLiteral("Select scanner"));
    ScannerGroupBox->SetBounds(6, 6, 238, 58);
    ScannerSourceCombo = scanListBox(ScannerGroupBox, "ScannerSourceCombo", 8, 24, 222);
    cbAdvancedSettings = scanCheckBox(RightPanel, "cbAdvancedSettings",
                                      QStringLiteral("Show Advanced Settings"), 72);
    ProgressBar1 = new TProgressBar(RightPanel);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->SetBounds(8, 98, 234, 18);
    ProgressBar1->SetVisible(false);

    AdvancedPanel = new TPanel(RightPanel);
    AdvancedPanel->setObjectName(QStringLiteral("AdvancedPanel"));
    AdvancedPanel->SetCaption(QString());
    AdvancedPanel->SetBounds(4, 122, 242, 430);
    AdvancedPanel->SetVisible(false);
    scanLabel(AdvancedPanel, QStringLiteral("Resolution"), 8, 8);
    ResolutionCombo = scanListBox(AdvancedPanel, "ResolutionCombo", 112, 4, 122);
    scanLabel(AdvancedPanel, QStringLiteral("Color / B&&W"), 8, 38);
    cmbColors = scanListBox(AdvancedPanel, "cmbColors", 112, 34, 122);
    cbAutoRotate = scanCheckBox(AdvancedPanel, "cbAutoRotate", QStringLiteral("Auto Rotate"), 66);
    cbAutoDeskew = scanCheckBox(AdvancedPanel, "cbAutoDeskew", QStringLiteral("Auto Deskew"), 90);
    cbDuplex =
        scanCheckBox(AdvancedPanel, "cbDuplex", QStringLiteral("Duplex (Scan both sides)"), 114);
    cbWIADialog =
        scanCheckBox(AdvancedPanel, "cbWIADialog", QStringLiteral("Show Scanner Dialog"), 138);
    chkEnableLogging = scanCheckBox(
        AdvancedPanel, "chkEnableLogging", QStringLiteral("Enable Logging"), 162,
        QStringLiteral("Save a Log file to the Windows temp folder as ietwainlog.txt"));
    ChkSimpleScan = scanCheckBox(
        AdvancedPanel, "ChkSimpleScan", QStringLiteral("Simple Scan"), 186,
        QStringLiteral("Save all user settings and automatically scan when using Scan preview."));
    scanLabel(AdvancedPanel, QStringLiteral("Compression Method"), 8, 216);
    CompressionCombo = scanListBox(AdvancedPanel, "CompressionCombo", 8, 236, 226);
    CompressionCombo->SetItems({QStringLiteral("High (DCT-JPEG)"), QStringLiteral("Medium (LZW)"),
                                QStringLiteral("Low (G4 FAX)")});
    CompressionCombo->SetItemIndex(0);
    CropGroupBox = new TGroupBox(AdvancedPanel);
    CropGroupBox->setObjectName(QStringLiteral("CropGroupBox"));
    CropGroupBox->SetCaption(QStringLiteral("Image Cropping"));
    CropGroupBox->SetBounds(4, 270, 234, 150);
    rbShowSelection = new TRadioButton(CropGroupBox);
    rbShowSelection->setObjectName(QStringLiteral("rbShowSelection"));
    rbShowSelection->SetCaption(QStringLiteral("Preview before Crop"));
    rbShowSelection->SetBounds(8, 22, 200, 20);
    // One of the three cropping choices is ticked before the settings load, so the group has a
    // choice even when nothing was stored.
    rbShowSelection->SetChecked(true);
    rbAutoCrop = new TRadioButton(CropGroupBox);
    rbAutoCrop->setObjectName(QStringLiteral("rbAutoCrop"));
    rbAutoCrop->SetCaption(QStringLiteral("Automatically Crop"));
    rbAutoCrop->SetBounds(8, 44, 200, 20);
    rbDoNothing = new TRadioButton(CropGroupBox);
    rbDoNothing->setObjectName(QStringLiteral("rbDoNothing"));
    rbDoNothing->SetCaption(QStringLiteral("Do Nothing"));
    rbDoNothing->SetBounds(8, 66, 200, 20);
    scanLabel(CropGroupBox, QStringLiteral("Background Color"), 8, 94);
    scanLabel(CropGroupBox, QStringLiteral("Tolerance"), 8, 122);
    ColorToleranceEdit = new TSpinEdit(CropGroupBox);
    ColorToleranceEdit->setObjectName(QStringLiteral("ColorToleranceEdit"));
    ColorToleranceEdit->SetBounds(130, 118, 80, 23);

    // Shown while the page in view has a selection.
    SelectionPanel = new TPanel(RightPanel);
    SelectionPanel->setObjectName(QStringLiteral("SelectionPanel"));
    SelectionPanel->SetCaption(QString());
    SelectionPanel->SetBounds(4, 558, 242, 84);
    SelectionPanel->SetVisible(false);
    SelectionNoteLabel = new TLabel(SelectionPanel);
    SelectionNoteLabel->setObjectName(QStringLiteral("SelectionNoteLabel"));
    SelectionNoteLabel->SetCaption(QStringLiteral("Note:  Document will be cropped"));
    SelectionNoteLabel->SetBounds(8, 6, 226, 17);
    SelectionNoteLabel2 = new TLabel(SelectionPanel);
    SelectionNoteLabel2->setObjectName(QStringLiteral("SelectionNoteLabel2"));
    SelectionNoteLabel2->SetCaption(QStringLiteral("to selection area when saved"));
    SelectionNoteLabel2->SetBounds(8, 24, 226, 17);
    ClearSelectionButton = new TButton(SelectionPanel);
    ClearSelectionButton->setObjectName(QStringLiteral("ClearSelectionButton"));
    ClearSelectionButton->SetCaption(QStringLiteral("Clear Selection"));
    ClearSelectionButton->SetBounds(6, 48, 112, 27);
    Select85x11Button = new TButton(SelectionPanel);
    Select85x11Button->setObjectName(QStringLiteral("Select85x11Button"));
    Select85x11Button->SetCaption(QStringLiteral("Select 8.5 x 11"));
    Select85x11Button->SetBounds(124, 48, 112, 27);

    RightPanelMenu = new TPopupMenu(this);
    RightPanelMenu->setObjectName(QStringLiteral("RightPanelMenu"));
    // Creates an item, adds it to the right panel's menu and returns it so a handler can be
    // attached. Items passed false exist but are not shown.
    const auto menuItem = [this](const char *name, const QString &caption, bool visible) {
        auto *item = new TMenuItem(RightPanelMenu);
        item->setObjectName(QLatin1String(name));
        item->SetCaption(caption);
        item->SetVisible(visible);
        RightPanelMenu->Items()->Add(item);
        return item;
    };
    GetAutoCropDimensions1 =
        menuItem("GetAutoCropDimensions1", QStringLiteral("Get Auto Crop Dimensions"), true);
    GetColorsForPixels1 =
        menuItem("GetColorsForPixels1", QStringLiteral("Get Colors For Pixels"), true);
    ShowScan1 = menuItem("ShowScan1", QStringLiteral("Show Scan"), false);
    ShowTreeView1 = menuItem("ShowTreeView1", QStringLiteral("Show Tree View"), false);
    RightPanel->SetPopupMenu(RightPanelMenu);

    // Hidden: the B/W box carries whether colour is allowed; the labels keep the last choices.
    cbBlackWhite = new TCheckBox(this);
    cbBlackWhite->setObjectName(QStringLiteral("cbBlackWhite"));
    cbBlackWhite->SetVisible(false);
    LastScannerUsed = new TLabel(this);
    LastScannerUsed->setObjectName(QStringLiteral("LastScannerUsed"));
    LastScannerUsed->SetVisible(false);
    LastFormLabel = new TLabel(this);
    LastFormLabel->setObjectName(QStringLiteral("LastFormLabel"));
    LastFormLabel->SetVisible(false);

    PropertySaver = new TNoSecurityPropertySaver(this);
    PropertySaver->setObjectName(QStringLiteral("PropertySaver"));
    PropertySaver->SetAppCompany(QStringLiteral("ZBV"));
    PropertySaver->SetAppFamily(QStringLiteral("Tallyhall"));
    PropertySaver->SetAppName(QStringLiteral("General"));
    // Loading and storing are done by explicit calls only: Load here and before a simple scan,
    // Store after a scan and on closing.
    PropertySaver->SetAutoLoad(TcsAutoLoad::alNone);
    PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    // Entries are written as control and property, with the names given through setObjectName
    // above, so renaming a control means changing its entry too. Two entries use Tag to carry a
    // number: the tolerance, and the resolution itself, which still means something when another
    // scanner lists its resolutions in a different order.
    PropertySaver->SetItems(
        {QStringLiteral("cbAdvancedSettings.Checked"), QStringLiteral("cbAutoDeskew.Checked"),
         QStringLiteral("cbAutoRotate.Checked"), QStringLiteral("cbBlackWhite.Checked"),
         QStringLiteral("cbDuplex.Checked"), QStringLiteral("cbWIADialog.Checked"),
         QStringLiteral("chkEnableLogging.Checked"), QStringLiteral("ChkSimpleScan.Checked"),
         QStringLiteral("cmbColors.ItemIndex"), QStringLiteral("ColorToleranceEdit.Tag"),
         QStringLiteral("CompressionCombo.ItemIndex"), QStringLiteral("LastFormLabel.Caption"),
         QStringLiteral("LastScannerUsed.Caption"), QStringLiteral("rbAutoCrop.Checked"),
         QStringLiteral("rbShowSelection.Checked"), QStringLiteral("ResolutionCombo.ItemIndex"),
         QStringLiteral("ResolutionCombo.Tag"), QStringLiteral("ScannerSourceCombo.ItemIndex")});
    PropertySaver->Load();

    // Adapts a member function without arguments to the event signature, dropping the sender.
    const auto guarded = [this](void (TzbvDocumentScanPreviewDlg::*command)()) {
        return [this, command](TObject *) { (this->*command)(); };
    };
    NewScanButton->OnClick = guarded(&TzbvDocumentScanPreviewDlg::NewScanClick);
    AbortScanButton->OnClick = guarded(&TzbvDocumentScanPreviewDlg::AbortScanClick);
    DeleteImageButton->OnClick = guarded(&TzbvDocumentScanPreviewDlg::DeleteImageClick);
    RotateButton->OnClick = guarded(&TzbvDocumentScanPreviewDlg::RotateClick);
    ResizeButton->OnClick = guarded(&TzbvDocumentScanPreviewDlg::ResizeClick);
    ClearSelectionButton->OnClick = guarded(&TzbvDocumentScanPreviewDlg::ClearSelectionClick);
    Select85x11Button->OnClick = guarded(&TzbvDocumentScanPreviewDlg::Select85x11Click);
    GetColorsForPixels1->OnClick = guarded(&TzbvDocumentScanPreviewDlg::GetColorsForPixelsClick);
    RightPanel->OnDblClick = guarded(&TzbvDocumentScanPreviewDlg::RightPanelDblClick);
    // Mouse input on the page label is routed to eventFilter, which turns drags into selections.
    FPageLabel->installEventFilter(this);
    CancelButton->OnClick = guarded(&TzbvDocumentScanPreviewDlg::CancelClick);
    FinishButton->OnClick = guarded(&TzbvDocumentScanPreviewDlg::FinishClick);
    cbAdvancedSettings->OnClick = [this](TObject *) {
        AdvancedPanel->SetVisible(cbAdvancedSettings->Checked());
    };
    ScannerSourceCombo->OnChange = guarded(&TzbvDocumentScanPreviewDlg::ScannerSourceChange);
    ResolutionCombo->OnChange = guarded(&TzbvDocumentScanPreviewDlg::ResolutionComboChange);
    // A selection belongs to the page it was drawn on.
    connect(ImageEnMView1, &QListWidget::currentRowChanged, this, [this](int row) {
        FSelection = QRect();
        SelectionPanel->SetVisible(false);
        ShowPage(row);
    });
    // The click handler was not yet attached when the settings were loaded, so the panel is
    // matched to the loaded tick here.
    AdvancedPanel->SetVisible(cbAdvancedSettings->Checked());
    UpdateButtons();
}

TzbvDocumentScanPreviewDlg::~TzbvDocumentScanPreviewDlg() = default;

// Fills the lists, opens the last used scanner and then, for a silent or confirmed simple scan,
// scans and saves straight away. The caller must have set the silent mode and EnableColorScanning
// before showing the form, because both are read here.
void TzbvDocumentScanPreviewDlg::FormShow()
{
    TScaledLibraryForm::FormShow();
    // The order of these names must match TScanPixelType: NewScanClick casts the chosen index
    // straight to that type.
    cmbColors->SetItems(ScanPixelTypeNames());
    // A form left without saving then returns an empty name.
    ResultFileName.clear();
    // The tolerance is stored through the Tag, so the edit is filled from it here; NewScanClick
    // copies it back the other way.
    ColorToleranceEdit->SetValue(ColorToleranceEdit->Tag());

    const int savedColour = cmbColors->Tag();
    Q_UNUSED(savedColour);
    QStringList sources;
    try {
        sources = SaneDeviceNames();
    } catch (const Exception &) {
        // No scanner library: the list stays empty and "New Scan" asks for a source.
    }
    ScannerSourceCombo->SetItems(sources);
    if (!sources.isEmpty()) {
        // The scanner is found again by name, as its position may differ from the last run. If it
        // is gone, IndexOf gives a negative value and the first source is used.
        const int saved = ScannerSourceCombo->IndexOf(LastScannerUsed->Caption());
        ScannerSourceCombo->SetItemIndex(saved >= 0 ? saved : 0);
        // Called directly so that the device is open before a silent scan can start further down.
        ScannerSourceChange();
    }

    UpdateButtons();
    // Without colour the box is locked and ticked and grey is chosen. This comes after the scanner
    // was opened, because opening it sets the colour list to the device's own current type.
    cbBlackWhite->SetEnabled(EnableColorScanning);
    if (!EnableColorScanning) {
        cbBlackWhite->SetChecked(true);
        cmbColors->SetItemIndex(sptGray8);
    }
    // Covers the case where no device supplied a pixel type, so that some entry is chosen.
    if (cmbColors->ItemIndex() < 0)
        cmbColors->SetItemIndex(sptGray8);

    if (FSilentMode) {
        RunScanAndSave();
        return;
    }
    if (ChkSimpleScan->Checked()) {
        // Opening the scanner has overwritten the colour choice with the device's own, so the
        // stored settings are loaded again. The colour and scanner lists have their items by now,
        // which they did not have at the load in the constructor.
        PropertySaver->Load();
        if (MessageDlg(SSimpleScan, mtConfirmation, mbYesNo) == mrYes) {
            // Besides marking the run as silent, this makes GetMeAScannedDocument return the file
            // name without looking at the modal result.
            FSilentMode = true;
            RunScanAndSave();
        }
    }
}

// Scans, saves if there are pages, and ends the form with mrOk either way. With no pages, for
// instance after an abort, ResultFileName stays empty and that is how the caller learns that
// nothing was scanned. An exception from the scan or the save leaves before the modal result is
// set.
void TzbvDocumentScanPreviewDlg::RunScanAndSave()
{
    NewScanClick();
    if (!FPages.isEmpty())
        SaveMultiPagePDF();
    SetModalResult(mrOk);
}

// Stores choices changed since the last scan, which would otherwise be the last moment they were
// stored.
void TzbvDocumentScanPreviewDlg::closeEvent(QCloseEvent *event)
{
    PropertySaver->Store();
    TScaledLibraryForm::closeEvent(event);
}

// Opens the chosen scanner and takes over its colour type, duplex ability and resolutions. On
// failure it ends with no device and no chosen source, so a later New Scan asks for a scanner
// instead of using the previous one.
void TzbvDocumentScanPreviewDlg::ScannerSourceChange()
{
    const QString source = ScannerSourceCombo->Text();
    // With nothing chosen the current device is left as it is.
    if (ScannerSourceCombo->ItemIndex() < 0 || source.isEmpty())
        return;
    try {
        // The old device is destroyed before the new one is created, so the two never exist side
        // by side, even when the same scanner is chosen again.
        FDevice.reset();
        try {
            // Whatever goes wrong while opening is reported as a device not found; problems in the
            // later steps keep their own message. Both end in the outer handler.
            FDevice = std::make_unique<TSaneDevice>(source);
        } catch (const Exception &) {
            throw Exception(SDeviceNotFound.arg(source));
        }
        // Recorded only once the device has opened, so a source that fails does not replace the
        // last working one.
        LastScannerUsed->SetCaption(source);
        cmbColors->SetItemIndex(FDevice->CurrentPixelType());
        cbDuplex->SetEnabled(FDevice->SupportsDuplex());
        FillResolutions();
    } catch (const Exception &e) {
        FDevice.reset();
        ScannerSourceCombo->SetItemIndex(-1);
        MessageDlg(SDeviceProblem.arg(source, e.Message()), mtError, mbOK);
    }
}

// Offers the open device's resolutions, or passes an empty list when there is none. The Tag goes
// along as the resolution last chosen, so that the choice can carry over to another scanner.
void TzbvDocumentScanPreviewDlg::FillResolutions()
{
    const TScanResolutionList list = ScanResolutionList(
        FDevice ? FDevice->Resolutions() : QVector<int>(), ResolutionCombo->Tag());
    ResolutionCombo->SetItems(list.Items);
    ResolutionCombo->SetItemIndex(list.ItemIndex);
}

// Keeps the resolution as a number, so choosing 300 sets the Tag to 300. Text that is not a plain
// number gives 0.
void TzbvDocumentScanPreviewDlg::ResolutionComboChange()
{
    ResolutionCombo->SetTag(ResolutionCombo->Text().toInt());
}

// Runs one scan and adds its pages after those already present; earlier pages are kept. Throws
// when no scanner is open, and passes on scan errors after the form has been put back in order.
void TzbvDocumentScanPreviewDlg::NewScanClick()
{
    // Copied before anything can fail, so the Tag that gets stored holds the value now in the
    // edit.
    ColorToleranceEdit->SetTag(ColorToleranceEdit->Value());
    if (!FDevice) {
        ScannerSourceCombo->setFocus();
        throw Exception(SScannerRequired);
    }
    ImageEnMView1->clearSelection();
    // Cleared here, or an abort of an earlier scan would stop this one at its first progress
    // report.
    fAborted = false;
    AbortScanButton->SetEnabled(true);
    // A disabled New Scan button also marks a scan in progress. It blocks a second scan while
    // events are processed below, and UpdateButtons reads it to decide whether to leave Abort
    // alone.
    NewScanButton->SetEnabled(false);
    ProgressBar1->SetPosition(0);
    ProgressBar1->SetVisible(true);
    const TCursor savedCursor = ScreenObject()->Cursor();
    ScreenObject()->SetCursor(crHourGlass);
    // Shared by the normal and the failing path. New Scan must be enabled before UpdateButtons
    // runs, as that method stops early while the button is disabled. Settings are stored even when
    // the scan failed.
    const auto restore = [&] {
        AbortScanButton->SetEnabled(false);
        NewScanButton->SetEnabled(true);
        ProgressBar1->SetVisible(false);
        ScreenObject()->SetCursor(savedCursor);
        UpdateButtons();
        PropertySaver->Store();
    };
    try {
        // The chosen resolution is applied: SANE keeps no settings of its own between runs.
        FDevice->SetResolution(ResolutionCombo->Text().toInt());
        // An index of -1, meaning no choice, is raised to 0 before the cast. When colour is not
        // allowed the list is ignored and grey is sent.
        FDevice->SetPixelType(EnableColorScanning ? TScanPixelType(qMax(0, cmbColors->ItemIndex()))
                                                  : sptGray8);
        // The box is enabled only for devices that reported duplex support, so others are not sent
        // the setting.
        if (cbDuplex->Enabled())
            FDevice->SetDuplex(cbDuplex->Checked());
        int dotsPerInch = 0;
        // The pages arrive together once Acquire returns. If it throws, FPages and the thumbnails
        // are still as they were before the scan.
        const QList<QImage> pages = FDevice->Acquire(
            [this](int percent) {
                ProgressBar1->SetPosition(percent);
                // Lets the window repaint and delivers a click on Abort Scan, which sets fAborted.
                // Returning false is what asks the scan to stop.
                QCoreApplication::processEvents();
                return !fAborted;
            },
            dotsPerInch);
        for (QImage page : pages) {
            // The loop works on a copy so the resolution can be written into the page.
            // Select85x11Click reads it back later to size its selection in pixels.
            SetPageDotsPerInch(page, dotsPerInch);
            FPages.append(page);
            AddThumbnail(page);
        }
        if (!FPages.isEmpty()) {
            // Moves to the last page: with 2 pages present and 3 scanned, row 4. Changing the row
            // already draws the page, but no signal comes when that row was current before, so
            // ShowPage is called as well.
            ImageEnMView1->setCurrentRow(int(FPages.size()) - 1);
            ShowPage(int(FPages.size()) - 1);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// The caption counts from 1, while rows and FPages count from 0. Call it right after appending to
// FPages to keep both in step.
void TzbvDocumentScanPreviewDlg::AddThumbnail(const QImage &Page)
{
    const QPixmap thumbnail =
        QPixmap::fromImage(Page.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto *item = new QListWidgetItem(QIcon(thumbnail), QString::number(ImageEnMView1->count() + 1));
    ImageEnMView1->addItem(item);
}

// Draws a page fitted to the view, with the selection outline on top. The outline is painted on
// the scaled copy, so it never reaches the stored page. An index out of range clears the view.
void TzbvDocumentScanPreviewDlg::ShowPage(int Index)
{
    if (Index < 0 || Index >= FPages.size()) {
        FPageLabel->clear();
        return;
    }
    // Fit to the window.
    const QSize room = ImageEnView1->viewport()->size() - QSize(4, 4);
    // A very small view could give a zero or negative size, so at least 1 x 1 is asked for.
    QPixmap shown = QPixmap::fromImage(FPages.at(Index).scaled(
        room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    if (!FSelection.isEmpty()) {
        // Converts page pixels to screen pixels. A page 2000 wide shown at 500 gives 0.25, so a
        // selection starting at 400 is drawn at 100. One factor serves both directions because the
        // proportions are kept.
        const double scale = double(shown.width()) / FPages.at(Index).width();
        // A letter-size selection can be larger than the page; only the part on the page is
        // outlined.
        const QRect page = FSelection & FPages.at(Index).rect();
        QPainter painter(&shown);
        painter.setPen(QPen(Qt::red, 2, Qt::DashLine));
        painter.drawRect(QRectF(page.x() * scale, page.y() * scale, page.width() * scale,
                                page.height() * scale));
    }
    FPageLabel->setPixmap(shown);
}

// Gives the page index for the current row, or -1 when there is none. The check against FPages
// matters while the list and the pages are briefly out of step, as during a delete.
int TzbvDocumentScanPreviewDlg::CurrentPage() const
{
    const int row = ImageEnMView1->currentRow();
    return row >= 0 && row < FPages.size() ? row : -1;
}

// Changes the stored page, its thumbnail and the view together. Index is not checked here, so
// callers must pass an existing page. A selection still set would be drawn on the new image, which
// is why they clear it first.
void TzbvDocumentScanPreviewDlg::ReplacePage(int Index, const QImage &Page)
{
    FPages[Index] = Page;
    ImageEnMView1->item(Index)->setIcon(QIcon(
        QPixmap::fromImage(Page.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    ShowPage(Index);
}

// Single point for changing the selection, in page pixels. It puts the corners in order for drags
// up or to the left, shows the selection panel when the result is not empty, and redraws the page
// with or without the outline.
void TzbvDocumentScanPreviewDlg::SetSelection(const QRect &Value)
{
    FSelection = Value.normalized();
    SelectionPanel->SetVisible(!FSelection.isEmpty());
    ShowPage(CurrentPage());
}

// The resolution of the page decides how many pixels 8.5 x 11 inches cover. Without a page, 72 is
// used.
void TzbvDocumentScanPreviewDlg::Select85x11Click()
{
    const int page = CurrentPage();
    SetSelection(LetterSelection(page >= 0 ? PageDotsPerInch(FPages.at(page)) : 72));
}

void TzbvDocumentScanPreviewDlg::ClearSelectionClick()
{
    SetSelection(QRect());
}

// Turns a point on the label into a pixel of the full page, the reverse of the scaling in
// ShowPage. With a label 600 wide showing a 2000 wide page at 500, the margin is 50 and the scale
// 4, so x = 150 becomes 400. Points in the margin give values outside the page, which the caller
// must clip.
QPoint TzbvDocumentScanPreviewDlg::PagePixel(const QPoint &LabelPoint) const
{
    const int page = CurrentPage();
    const QPixmap shown = FPageLabel->pixmap();
    if (page < 0 || shown.isNull())
        return QPoint();
    // The label centres the fitted page.
    const QPoint origin((FPageLabel->width() - shown.width()) / 2,
                        (FPageLabel->height() - shown.height()) / 2);
    const double scale = double(FPages.at(page).width()) / shown.width();
    return QPoint(int(std::lround((LabelPoint.x() - origin.x()) * scale)),
                  int(std::lround((LabelPoint.y() - origin.y()) * scale)));
}

// Lets the user draw a selection with the left button: press fixes the start, moving updates the
// rectangle, release ends it. Events are still passed on to the base class afterwards.
bool TzbvDocumentScanPreviewDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type type = Event->type();
    const bool mouseEvent = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                            type == QEvent::MouseButtonRelease;
    if (mouseEvent && Watched == FPageLabel && CurrentPage() >= 0) {
        const auto *mouse = static_cast<QMouseEvent *>(Event);
        switch (type) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                FSelecting = true;
                FSelectionStart = PagePixel(mouse->position().toPoint());
                SetSelection(QRect());
            }
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            // Moves and releases count only after a left press on the page started a selection.
            if (FSelecting) {
                const QPoint end = PagePixel(mouse->position().toPoint());
                // Clipping to the page allows a drag to run out over the margin.
                SetSelection(QRect(FSelectionStart, end) & FPages.at(CurrentPage()).rect());
                // Stays true while moving and turns false on release, after the final rectangle
                // has been set.
                FSelecting = type == QEvent::MouseMove;
            }
            break;
        default:
            break;
        }
    }
    return TScaledLibraryForm::eventFilter(Watched, Event);
}

// Edits a copy of the page, through OnAdjustPage when it is set and otherwise through the dialog.
// Unless the edit is accepted, the stored page and its selection stay untouched.
void TzbvDocumentScanPreviewDlg::ResizeClick()
{
    const int page = CurrentPage();
    if (page < 0)
        return;
    QImage adjusted = FPages.at(page);
    bool accepted = false;
    if (OnAdjustPage) {
        accepted = OnAdjustPage(adjusted);
    } else {
        TScanPageAdjustDlg dialog(adjusted, this);
        accepted = dialog.exec() == QDialog::Accepted;
        adjusted = dialog.Result();
    }
    if (!accepted)
        return;
    // The old selection was measured in pixels of the page before the change, so it is dropped
    // before the new one is drawn.
    SetSelection(QRect());
    ReplacePage(page, adjusted);
}

// Shows the pixel size of the current page in two messages, with 0 for both sides when there is no
// page.
void TzbvDocumentScanPreviewDlg::RightPanelDblClick()
{
    const int page = CurrentPage();
    const QSize size = page >= 0 ? FPages.at(page).size() : QSize(0, 0);
    // One layer per page: the layer is the page's bitmap.
    ShowMessage(SBitmapSize.arg(size.width()).arg(size.height()));
    ShowMessage(SLayerSize.arg(size.width()).arg(size.height()));
}

void TzbvDocumentScanPreviewDlg::GetColorsForPixelsClick()
{
    const int page = CurrentPage();
    ShowMessage(PixelColourLines(page >= 0 ? FPages.at(page) : QImage()).join(u'\n'));
}

// Only raises a flag. The running scan sees it at its next progress report, so it may go on for a
// moment; disabling the button shows that the request was taken.
void TzbvDocumentScanPreviewDlg::AbortScanClick()
{
    fAborted = true;
    AbortScanButton->SetEnabled(false);
}

void TzbvDocumentScanPreviewDlg::DeleteImageClick()
{
    const int row = ImageEnMView1->currentRow();
    // New Scan clears the selection but not the current row, so having a current row is not
    // enough: a thumbnail must also be selected.
    if (row < 0 || ImageEnMView1->selectedItems().isEmpty()) {
        ShowMessage(SNoImageSelected);
        return;
    }
    if (MessageDlg(SRemoveImage, mtConfirmation, mbYesNo) != mrYes)
        return;
    // The page leaves FPages before its thumbnail goes, because taking the item can change the
    // current row and so call ShowPage, which reads FPages.
    FPages.removeAt(row);
    FSelection = QRect();
    SelectionPanel->SetVisible(false);
    // takeItem hands over ownership of the item, so it has to be deleted here.
    delete ImageEnMView1->takeItem(row);
    // Later thumbnails moved up by one, so the captions are numbered again: after deleting page 2
    // of 4, the old 3 and 4 read 2 and 3.
    for (int i = 0; i < ImageEnMView1->count(); ++i)
        ImageEnMView1->item(i)->setText(QString::number(i + 1));
    // Drawn again now that the list has settled on its row. After the last page is deleted the row
    // is -1 and the view is cleared.
    ShowPage(ImageEnMView1->currentRow());
    UpdateButtons();
}

void TzbvDocumentScanPreviewDlg::RotateClick()
{
    const int row = ImageEnMView1->currentRow();
    if (row < 0 || row >= FPages.size())
        return;
    // A rectangle drawn on the unturned page would not fit the turned one.
    SetSelection(QRect());
    ReplacePage(row, RotateScanPage(FPages.at(row)));
}

// Crops the page in view if it has a selection, then writes all pages to a new file. Only that
// page can be cropped here, since moving to another page drops the selection.
void TzbvDocumentScanPreviewDlg::SaveMultiPagePDF()
{
    const int page = CurrentPage();
    if (page >= 0 && !FSelection.isEmpty()) {
        // The crop must come first, as the next line empties FSelection.
        const QImage cropped = CropScanPage(FPages.at(page), FSelection);
        SetSelection(QRect());
        ReplacePage(page, cropped);
    }
    const QString file = NewScanFileName();
    WriteScanPdf(FPages, file);
    // Set only after the file has been written. If writing throws, the name is left as it was and
    // no unfinished file is reported.
    ResultFileName = file;
    PDFActive = true;
}

void TzbvDocumentScanPreviewDlg::FinishClick()
{
    if (FPages.isEmpty())
        return;
    SaveMultiPagePDF();
    SetModalResult(mrOk);
}

// Clearing the name matters in silent mode, where the caller is given ResultFileName whatever the
// modal result is.
void TzbvDocumentScanPreviewDlg::CancelClick()
{
    ResultFileName.clear();
    SetModalResult(mrCancel);
}

// Page commands follow whether there are pages. Abort is switched off only when no scan is
// running, which is read from the New Scan button being enabled.
void TzbvDocumentScanPreviewDlg::UpdateButtons()
{
    const bool pages = !FPages.isEmpty();
    FinishButton->SetEnabled(pages);
    DeleteImageButton->SetEnabled(pages);
    RotateButton->SetEnabled(pages);
    ResizeButton->SetEnabled(pages);
    if (!NewScanButton->Enabled())
        return;
    AbortScanButton->SetEnabled(false);
}

// Shows the preview form and returns the name of the written PDF, or an empty string when nothing
// was saved. The first argument is not used.
QString GetMeAScannedDocument(const QString &, bool AllowColorScanning, bool Silent,
                              TzbvDocumentManager *Sender)
{
    auto *dialog = TForm::Create<TzbvDocumentScanPreviewDlg>(nullptr);
    const th::FormGuard guard(dialog);
    // These must be set before ShowModal, because FormShow acts on them. The sender's handler runs
    // after them and so sees the form fully set up, just before it is shown.
    dialog->SetSilentMode(Silent);
    dialog->EnableColorScanning = AllowColorScanning;
    if (Sender && Sender->OnDocumentScanPreviewDlg)
        Sender->OnDocumentScanPreviewDlg(dialog);
    const TModalResult result = dialog->ShowModal();
    // The mode is asked again from the form, since a confirmed simple scan turns it on during
    // FormShow. In silent mode an empty name alone stands for no result.
    if (result != mrOk && !dialog->SilentMode())
        return QString();
    return dialog->ResultFileName;
}

// ---------------------------------------------------------------------------------------------
// Re-size

namespace {

QSpinBox *pixelEdit(QWidget *parent, const char *name)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    // A spin box stops at 99 by default and would cut page sizes down to that, so the range is
    // widened.
    edit->setRange(0, 100000);
    return edit;
}

} // namespace

// Works on its own copy, FPage. Each tool replaces FPage and calls ShowPage, so edits build on one
// another, and the caller's page is unaffected until it takes the result after OK.
TScanPageAdjustDlg::TScanPageAdjustDlg(const QImage &Page, QWidget *Parent)
    : QDialog(Parent), FPage(Page)
{
    setObjectName(QStringLiteral("ScanPageAdjustDlg"));
    setWindowTitle(QStringLiteral("Re-size"));
    FPreview = new QLabel(this);
    FPreview->setAlignment(Qt::AlignCenter);
    FPreview->setMinimumSize(360, 360);

    auto *turn = new QPushButton(QStringLiteral("Rotate"), this);
    turn->setObjectName(QStringLiteral("RotateButton"));
    auto *sharpen = new QPushButton(QStringLiteral("Sharpen"), this);
    sharpen->setObjectName(QStringLiteral("SharpenButton"));

    auto *sizeBox = new QGroupBox(QStringLiteral("Size (pixels)"), this);
    WidthEdit = pixelEdit(sizeBox, "WidthEdit");
    HeightEdit = pixelEdit(sizeBox, "HeightEdit");
    KeepProportionsBox = new QCheckBox(QStringLiteral("Keep proportions"), sizeBox);
    KeepProportionsBox->setChecked(true);
    auto *resize = new QPushButton(QStringLiteral("Re-size"), sizeBox);
    resize->setObjectName(QStringLiteral("ResizeApplyButton"));
    auto *sizeForm = new QFormLayout(sizeBox);
    sizeForm->addRow(QStringLiteral("Width"), WidthEdit);
    sizeForm->addRow(QStringLiteral("Height"), HeightEdit);
    sizeForm->addRow(KeepProportionsBox);
    sizeForm->addRow(resize);

    auto *cropBox = new QGroupBox(QStringLiteral("Crop (pixels from each edge)"), this);
    CropLeftEdit = pixelEdit(cropBox, "CropLeftEdit");
    CropTopEdit = pixelEdit(cropBox, "CropTopEdit");
    CropRightEdit = pixelEdit(cropBox, "CropRightEdit");
    CropBottomEdit = pixelEdit(cropBox, "CropBottomEdit");
    auto *crop = new QPushButton(QStringLiteral("Crop"), cropBox);
    crop->setObjectName(QStringLiteral("CropApplyButton"));
    auto *cropForm = new QFormLayout(cropBox);
    cropForm->addRow(QStringLiteral("Left"), CropLeftEdit);
    cropForm->addRow(QStringLiteral("Top"), CropTopEdit);
    cropForm->addRow(QStringLiteral("Right"), CropRightEdit);
    cropForm->addRow(QStringLiteral("Bottom"), CropBottomEdit);
    cropForm->addRow(crop);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *tools = new QVBoxLayout;
    auto *turnAndSharpen = new QHBoxLayout;
    turnAndSharpen->addWidget(turn);
    turnAndSharpen->addWidget(sharpen);
    tools->addLayout(turnAndSharpen);
    tools->addWidget(sizeBox);
    tools->addWidget(cropBox);
    tools->addStretch();
    auto *body = new QHBoxLayout;
    body->addWidget(FPreview, 1);
    body->addLayout(tools);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);

    connect(turn, &QPushButton::clicked, this, &TScanPageAdjustDlg::RotateClick);
    connect(sharpen, &QPushButton::clicked, this, &TScanPageAdjustDlg::SharpenClick);
    connect(resize, &QPushButton::clicked, this, &TScanPageAdjustDlg::ResizeApplyClick);
    connect(crop, &QPushButton::clicked, this, &TScanPageAdjustDlg::CropApplyClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // With proportions kept, each size follows the other.
    connect(WidthEdit, &QSpinBox::valueChanged, this, [this](int width) {
        if (FFollowing || !KeepProportionsBox->isChecked() || FPage.width() == 0)
            return;
        FFollowing = true;
        HeightEdit->setValue(int(std::lround(double(width) * FPage.height() / FPage.width())));
        FFollowing = false;
    });
    connect(HeightEdit, &QSpinBox::valueChanged, this, [this](int height) {
        if (FFollowing || !KeepProportionsBox->isChecked() || FPage.height() == 0)
            return;
        FFollowing = true;
        WidthEdit->setValue(int(std::lround(double(height) * FPage.width() / FPage.height())));
        FFollowing = false;
    });
    // Comes last, as it needs the fields and the preview to exist.
    ShowPage();
}

// Brings the fields and the preview in line with FPage after an edit.
void TScanPageAdjustDlg::ShowPage()
{
    // Held while both sizes are set, so they show the exact page size and neither field
    // recalculates the other.
    FFollowing = true;
    WidthEdit->setValue(FPage.width());
    HeightEdit->setValue(FPage.height());
    FFollowing = false;
    // The crop amounts have been used up or refer to the earlier page, so they start again from 0.
    // Otherwise pressing Crop twice would cut the same strips off again.
    for (QSpinBox *edge : {CropLeftEdit, CropTopEdit, CropRightEdit, CropBottomEdit})
        edge->setValue(0);
    // Fitted to the fixed minimum size, not the current one, so the preview image does not depend
    // on how large the window is.
    FPreview->setPixmap(QPixmap::fromImage(
        FPage.scaled(FPreview->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TScanPageAdjustDlg::RotateClick()
{
    FPage = RotateScanPage(FPage);
    ShowPage();
}

void TScanPageAdjustDlg::SharpenClick()
{
    FPage = SharpenScanPage(FPage);
    ShowPage();
}

// Uses both fields as they stand. With Keep proportions unticked they are independent, and the
// page can be stretched.
void TScanPageAdjustDlg::ResizeApplyClick()
{
    FPage = ResizeScanPage(FPage, QSize(WidthEdit->value(), HeightEdit->value()));
    ShowPage();
}

// Turns the amounts cut from each edge into the rectangle that is kept.
void TScanPageAdjustDlg::CropApplyClick()
{
    // A QRect made from two points includes both corners, hence the -1. On a page 1000 wide, left
    // 10 and right 20 keep columns 10 to 979, which is 970 pixels; with all amounts 0 the whole
    // page is kept.
    const QRect kept(QPoint(CropLeftEdit->value(), CropTopEdit->value()),
                     QPoint(FPage.width() - 1 - CropRightEdit->value(),
                            FPage.height() - 1 - CropBottomEdit->value()));
    FPage = CropScanPage(FPage, kept);
    ShowPage();
}
