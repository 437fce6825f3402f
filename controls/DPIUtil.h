#pragma once

// The widget side of the scaling unit: the screen-reading state, form rescaling and glyph rules.
// The arithmetic and the globals live in controls/core/DpiScaling.h (see there for how the zoom
// combines with Qt's own device-pixel ratio).

#include "controls/core/DpiScaling.h"
#include "platform/ui/Forms.h"

#include <QPixmap>
#include <QPointer>

class TBitBtn;
class TSpeedButton;
class TButton;
class TImageButton;
class TImageList;
class TMenu;

/// Holder of the screen's active-form-change handler.
class TzbvScreenDummy : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    /// Stores the screen's active form in LastActiveForm unless it is the main window.
    void ZoomActiveFormChange(TObject *Sender);
};

extern TMonitor OriginalMainFormMonitor;
extern TMonitor CurrentMainFormMonitor;
extern QPointer<TForm> LastActiveForm;
extern TzbvScreenDummy *TheScreenDummy;
/// Shared image lists per list type (iltToolbarNormal..iltTButtonNetwork2) and size; index 0 of
/// the first dimension (iltNone) stays empty. Filled by the shared image form; not owned here.
extern QPointer<TImageList> ImageListArray[iltTButtonNetwork2 + 1][is64 + 1];

/// Runs the unit start once (globals from the screen, the screen updater, TheScreenDummy). Every
/// routine below calls it; the program may call it early.
void InitializeDPIUtil();
/// The device-pixel ratio of the active form's screen (1.0 without a screen).
qreal ActiveDevicePixelRatio();

bool AdditionalScalingOKForModal();
void SetAppWindowFonts(int OldDPI, int NewDPI);

void ScaleForm(TForm *aForm);
void ScaleForm(TForm *aForm, int NewDPI, int OldDPI);
void ScaleFormSpecial(TForm *aForm);
void ScaleFormAdditional(TForm *aForm);
void ScaleFormAdditional(TForm *aForm, int NewPercent, int OldPercent, bool ForceScaling);
void ScaleFormAdditionalFix(QWidget *aForm, int NewPercent, int OldPercent);
void FixWindowsDPICChange(QWidget *aForm, int NewDPI, int OldDPI);
void ZoomOpenForms(TzbvDPIMode OldDPIMode, TzbvDPIMode NewDPIMode, int NewPercent);
void ResetOneZoom(int NewDPI);
void FixWindowsScaling(TForm *aForm);
void SetupItems(TMenu *aMenu, bool ClearAll);

/// The class library's scale-by: positions, sizes and explicit fonts of `widget` and all its
/// children multiplied by M / D (each value rounded, halves to even).
void ScaleBy(QWidget *widget, int M, int D);

void SetAllButtonGlyphs(QWidget *aForm, int NewDPI, int OldDPI);
void SetBitBtnGlyph(TBitBtn *Btn, int NewDPI, int OldDPI);
void SetSpeedButtonGlyph(TSpeedButton *Button, int NewDPI, int OldDPI);
/// The image button's rule: stretched in imLegacy; in imExtended with a Tag above 0 the glyph
/// becomes image Tag mod 1000 of the shared list Tag div 1000 (empty without such a list).
void SetwwIButtonGlyph(TImageButton *Button, int NewDPI, int OldDPI);
/// Plain buttons take images through the published properties "Images" (an image list whose
/// Tag is its list type) and "ImageIndex", when the button has them.
void SetButtonGlyph(QWidget *Button, int NewDPI, int OldDPI);
void SetTButtonImageList(int NewDPI, QWidget *Button);
void SetMenuImageList(int NewDPI, TMenu *Menu);

void ResizeBitmap(QPixmap &Bitmap, int NewWidth, int NewHeight);
void SetupTransparentBitmap(QPixmap &Bitmap);
QPixmap MergeBitmaps(const QPixmap &Image1, const QPixmap &Image2);
