#pragma once

// "Scan Preview": pages from a scanner, shown as thumbnails and one large view, saved as one
// multi-page PDF. The scanner is SANE's: its devices fill the source list.

#include "controls/ScaledLibraryForm.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QRect>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QScrollArea;
class QSpinBox;
class QCheckBox;
class TButton;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TLabel;
class TMenuItem;
class TPopupMenu;
class TPanel;
class TProgressBar;
class TRadioButton;
class TSpinEdit;
class TcsPropertySaver;
namespace documents {
class TSaneDevice;
}

namespace scan_messages {
inline const QString SScannerRequired = QStringLiteral("Scanner selection required");
inline const QString SNoImageSelected = QStringLiteral("No image selected");
inline const QString SRemoveImage = QStringLiteral("Remove selected image?");
inline const QString SSimpleScan = QStringLiteral("Do a simple scan?");
inline const QString SDeviceNotFound = QStringLiteral("Scanner device named %1 was not found");
inline const QString SDeviceProblem =
    QStringLiteral("There is a problem with this scanning device (%1) : %2.");
inline const QString SBitmapSize = QStringLiteral("Bitmap Width: %1 Bitmap Height: %2");
inline const QString SLayerSize = QStringLiteral("Layer Width: %1 Layer Height: %2");
} // namespace scan_messages

class TzbvDocumentScanPreviewDlg : public TScaledLibraryForm
{
    Q_OBJECT
    Q_PROPERTY(bool SilentMode READ SilentMode WRITE SetSilentMode)

public:
    explicit TzbvDocumentScanPreviewDlg(QWidget *AOwner = nullptr);
    ~TzbvDocumentScanPreviewDlg() override;

    bool SilentMode() const { return FSilentMode; }
    void SetSilentMode(bool Value) { FSilentMode = Value; }
    /// The saved PDF; empty until "Finish".
    QString ResultFileName;
    int SavedScanCount = 0;
    bool PDFActive = false;
    bool EnableColorScanning = true;
    bool fAborted = false;

    /// The scanned pages, in order (the thumbnail strip shows them).
    const QList<QImage> &Pages() const { return FPages; }

    // ---- commands
    void NewScanClick();
    void AbortScanClick();
    void DeleteImageClick();
    void RotateClick();
    void FinishClick();
    void CancelClick();
    /// Makes the chosen source the scanner; a failure is shown and clears the choice.
    void ScannerSourceChange();
    void ResolutionComboChange();
    /// Saves the pages as one PDF, which becomes ResultFileName; the page in view is cropped
    /// to the selection first.
    void SaveMultiPagePDF();
    /// Opens the page adjustments (turn, sharpen, re-size, crop) for the page in view.
    void ResizeClick();
    void Select85x11Click();
    void ClearSelectionClick();
    /// The selection in the page in view, in its pixels; empty when there is none.
    QRect Selection() const { return FSelection; }
    void SetSelection(const QRect &Value);
    /// The sizes of the page in view, as two messages.
    void RightPanelDblClick();
    void GetColorsForPixelsClick();
    /// The page in view; -1 when none.
    int CurrentPage() const;
    /// Runs the adjustment dialog over a page; replaced by tests. Answers false on Cancel.
    std::function<bool(QImage &Page)> OnAdjustPage;

    QListWidget *ImageEnMView1;
    QScrollArea *ImageEnView1;
    TPanel *RightPanel;
    TGroupBox *ScannerGroupBox;
    TComboBox *ScannerSourceCombo;
    TCheckBox *cbAdvancedSettings;
    TProgressBar *ProgressBar1;
    TPanel *AdvancedPanel;
    TComboBox *ResolutionCombo;
    TComboBox *cmbColors;
    TCheckBox *cbAutoRotate;
    TCheckBox *cbAutoDeskew;
    TCheckBox *cbDuplex;
    TCheckBox *cbWIADialog;
    TCheckBox *chkEnableLogging;
    TCheckBox *ChkSimpleScan;
    TComboBox *CompressionCombo;
    TGroupBox *CropGroupBox;
    TRadioButton *rbShowSelection;
    TRadioButton *rbAutoCrop;
    TRadioButton *rbDoNothing;
    TSpinEdit *ColorToleranceEdit;
    TCheckBox *cbBlackWhite;
    TLabel *LastScannerUsed;
    TLabel *LastFormLabel;
    TPanel *BottomPanel;
    TButton *NewScanButton;
    TButton *AbortScanButton;
    TButton *DeleteImageButton;
    TButton *RotateButton;
    TButton *ResizeButton;
    TButton *CancelButton;
    TButton *FinishButton;
    TPanel *SelectionPanel;
    TLabel *SelectionNoteLabel;
    TLabel *SelectionNoteLabel2;
    TButton *ClearSelectionButton;
    TButton *Select85x11Button;
    TPopupMenu *RightPanelMenu;
    TMenuItem *GetAutoCropDimensions1;
    TMenuItem *GetColorsForPixels1;
    TMenuItem *ShowScan1;
    TMenuItem *ShowTreeView1;
    TcsPropertySaver *PropertySaver;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void UpdateButtons();
    void FillResolutions();
    void ShowPage(int Index);
    void AddThumbnail(const QImage &Page);
    void RunScanAndSave();
    void ReplacePage(int Index, const QImage &Page);
    /// The page label's point as a pixel of the page in view.
    QPoint PagePixel(const QPoint &LabelPoint) const;

    bool FSilentMode = false;
    QList<QImage> FPages;
    std::unique_ptr<documents::TSaneDevice> FDevice;
    QLabel *FPageLabel = nullptr;
    QRect FSelection;
    QPoint FSelectionStart;
    bool FSelecting = false;
};

/// The page adjustments of "Re-size": turn, sharpen, a new size in pixels and a crop by
/// margins, each applied at once to a working copy that OK hands back.
class TScanPageAdjustDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TScanPageAdjustDlg(const QImage &Page, QWidget *Parent = nullptr);
    QImage Result() const { return FPage; }

    void RotateClick();
    void SharpenClick();
    void ResizeApplyClick();
    void CropApplyClick();

    QSpinBox *WidthEdit;
    QSpinBox *HeightEdit;
    QCheckBox *KeepProportionsBox;
    QSpinBox *CropLeftEdit;
    QSpinBox *CropTopEdit;
    QSpinBox *CropRightEdit;
    QSpinBox *CropBottomEdit;

private:
    void ShowPage();

    QImage FPage;
    QLabel *FPreview;
    bool FFollowing = false;
};

class TzbvDocumentManager;
/// Runs the dialog; the PDF's name, or empty when nothing was scanned (or it was cancelled
/// without silent mode). `Sender` may adjust the dialog through its OnDocumentScanPreviewDlg.
QString GetMeAScannedDocument(const QString &DatabaseName, bool AllowColorScanning, bool Silent,
                              TzbvDocumentManager *Sender);
