#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QHash>
#include <QPointer>

class TPanel;
class TScrollBox;
class TBitBtn;
class TLabel;

/// A question dialog assembled at run time from the caller's own controls: each row is a label
/// and a borrowed control. The dialog sizes itself to its rows; when it is destroyed the borrowed
/// controls go back, hidden, to the form that owns them, keeping what the user entered.
///
/// Borrowed controls carry Tag 99 (placed by the dialog) or 100 (placed and already zoom-scaled,
/// so a control that comes back with 100 is not scaled again).
class TfrmValidatedPopup : public TForm
{
    Q_OBJECT
    Q_PROPERTY(int MarginValue READ MarginValue WRITE SetMarginValue)
    Q_PROPERTY(bool ScaleAddedControls READ ScaleAddedControls WRITE SetScaleAddedControls)
    Q_PROPERTY(bool UseDefaultFontForControls READ UseDefaultFontForControls WRITE
                   SetUseDefaultFontForControls)

public:
    explicit TfrmValidatedPopup(QWidget *AOwner = nullptr);
    ~TfrmValidatedPopup() override;

    QFont DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(const QFont &font) { FDefaultFont = font; }
    int MarginValue() const { return FMarginValue; }
    void SetMarginValue(int value) { FMarginValue = value; }
    TAlignment LabelAlignment() const { return FLabelAlignment; }
    void SetLabelAlignment(TAlignment value) { FLabelAlignment = value; }
    Qt::Alignment LabelLayout() const { return FLabelLayout; }
    void SetLabelLayout(Qt::Alignment value) { FLabelLayout = value; }
    bool ScaleAddedControls() const { return FScaleAddedControls; }
    void SetScaleAddedControls(bool value) { FScaleAddedControls = value; }
    bool UseDefaultFontForControls() const { return FUseDefaultFontForControls; }
    void SetUseDefaultFontForControls(bool value) { FUseDefaultFontForControls = value; }

    /// Adds a row of `Lbl` and `Ctrl`; nothing without a control.
    void AddQuestion(const QString &Lbl, QWidget *Ctrl);
    void AddQuestion(int CtrlTop, int CtrlLeft, const QString &Lbl, QWidget *Ctrl);
    /// A row without label text.
    void AddCheckBox(QWidget *ChkBx);
    void AddCheckBox(int CtrlTop, int CtrlLeft, QWidget *ChkBx);
    /// A row that shows the label's text as a static text.
    void AddLabel(TLabel *MyLabel);
    void AddLabel(int CtrlTop, int CtrlLeft, TLabel *MyLabel);
    /// A row showing `MyText`.
    void AddText(const QString &MyText);
    /// Sizes the dialog to its rows (within the screen); runs before every show.
    void SizeIt();

    int ControlsPanelWidth = 0;
    int ControlsPanelHeight = 0;
    int LabelsPanelWidth = 0;

    TPanel *pnlMain;
    TScrollBox *MainScrollBox;
    TPanel *LabelsPanel;
    TPanel *ControlsPanel;
    TPanel *pnlOKCancel;
    TBitBtn *btnOK;
    TBitBtn *btnCancel;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void showEvent(QShowEvent *event) override;

    QPointer<QWidget> FirstControl;

private:
    void layoutColumns();
    /// The client size for the rows so far and BottomSpace below them, kept to the screen.
    void fitToRows(int BottomSpace);
    static QWidget *firstFocusTarget(QWidget *Ctrl);
    void returnBorrowedControls();

    QFont FDefaultFont;
    int FMarginValue = 10;
    TAlignment FLabelAlignment = taLeftJustify;
    Qt::Alignment FLabelLayout = Qt::AlignVCenter;
    bool FScaleAddedControls = false;
    bool FUseDefaultFontForControls = false;
    bool FReturned = false;
    bool FSized = false;
    /// Each borrowed control's owner form, or its parent when no form held it.
    QHash<QWidget *, QPointer<QWidget>> FHomes;
    QList<QPointer<TPanel>> FRows;
    QList<QPointer<TLabel>> FRowLabels;
};
