#pragma once

// "Scan Preview": pages from a scanner, shown as thumbnails and one large view, saved as one
// multi-page PDF. The scanner is SANE's: its devices fill the source list.

#include "controls/ScaledLibraryForm.h"

#include <QImage>
#include <QList>
#include <memory>

class QLabel;
class QListWidget;
class QScrollArea;
class TButton;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TLabel;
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
    /// Saves the pages as one PDF, which becomes ResultFileName.
    void SaveMultiPagePDF();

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
    TcsPropertySaver *PropertySaver;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void UpdateButtons();
    void FillResolutions();
    void ShowPage(int Index);
    void AddThumbnail(const QImage &Page);
    void RunScanAndSave();

    bool FSilentMode = false;
    QList<QImage> FPages;
    std::unique_ptr<documents::TSaneDevice> FDevice;
    QLabel *FPageLabel = nullptr;
};

class TzbvDocumentManager;
/// Runs the dialog; the PDF's name, or empty when nothing was scanned (or it was cancelled
/// without silent mode). `Sender` may adjust the dialog through its OnDocumentScanPreviewDlg.
QString GetMeAScannedDocument(const QString &DatabaseName, bool AllowColorScanning, bool Silent,
                              TzbvDocumentManager *Sender);
