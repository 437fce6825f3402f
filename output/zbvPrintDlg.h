#pragma once

// The modal "Printer Setup" dialog: per job type the printer and its paper settings. It shows a
// TzbvPrintDlgModel (output/core/zbvPrintDlgModel.h) and hands it every user action; only the
// printer routing opens it.

#include "controls/ScaledLibraryForm.h"
#include "output/core/zbvPrintDlgModel.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;
class QWidget;
class TButton;
class TLabel;

namespace output {

class TzbvPrintDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TzbvPrintDlg(QWidget *AOwner = nullptr);

    /// Shows the model (prepared by the routing) and acts on it.
    void SetModel(TzbvPrintDlgModel *Model);
    /// Re-reads every control from the model's current record.
    void Refresh();

    // Right-hand panel.
    TButton *OKBtn = nullptr;
    TButton *CancelBtn = nullptr;
    TButton *TestPrintBtn = nullptr;
    QGroupBox *AdjustGroup = nullptr;
    QDoubleSpinBox *TopEdit = nullptr;
    QDoubleSpinBox *LeftEdit = nullptr;
    TButton *DefaultBtn = nullptr;
    TButton *DebugBtn = nullptr;
    TButton *CopyToAllBtn = nullptr;
    QCheckBox *cbAlwaysUseDefault = nullptr;
    TLabel *DefaultPrtrLabel = nullptr;

    // Main panel.
    QComboBox *JobTypeCombo = nullptr;
    QComboBox *PrinterCombo = nullptr;
    QGroupBox *OrientationGroup = nullptr;
    QRadioButton *PortraitRadio = nullptr;
    QRadioButton *LandscapeRadio = nullptr;
    QGroupBox *CopiesGroup = nullptr;
    QSpinBox *CopiesSpin = nullptr;
    QGroupBox *ResolutionGroup = nullptr;
    QComboBox *ResolutionCombo = nullptr;
    QGroupBox *DuplexGroup = nullptr;
    QCheckBox *DuplexCheck = nullptr;
    QGroupBox *SourceGroup = nullptr;
    QComboBox *SourceCombo = nullptr;
    QCheckBox *TractorCheck = nullptr;
    QGroupBox *SizeGroup = nullptr;
    QComboBox *SizeCombo = nullptr;
    QGroupBox *FontGroup = nullptr;
    TButton *SetFontBtn = nullptr;
    QSpinBox *FontSizeSpin = nullptr;
    QComboBox *FontNameCombo = nullptr;
    QWidget *OrientationCopiesRow = nullptr;
    QWidget *ResolutionDuplexRow = nullptr;
    QWidget *SourceSizeRow = nullptr;

private:
    void build();
    void wire();
    /// Runs a user action on the model, then shows the record again.
    template <class F> void act(F &&action);
    void showDebugWindow();

    TzbvPrintDlgModel *m_model = nullptr;
    bool m_refreshing = false;
};

/// Opens the dialog modally on a prepared model; true when it closed with OK.
bool RunPrintDlg(TzbvPrintDlgModel &Model);

} // namespace output
