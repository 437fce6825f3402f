#pragma once

#include "platform/core/Decimal.h" // RoundHalfEven

#include <QtGlobal>
#include <functional>

// Process-wide scaling state and the pixel arithmetic every form uses. Forms are designed at 96
// pixels per inch; a 96-DPI pixel value goes through ScaleInteger before it reaches the screen.
//
// How this combines with Qt's own high-DPI handling: Qt already multiplies every logical pixel by
// the screen's device-pixel ratio (QT_SCALE_FACTOR, or the platform's per-screen factor). What is
// left for us is the density Qt reports in logical pixels, QScreen::logicalDotsPerInch(), which is
// 96 unless the desktop asks for larger text without a device-pixel ratio (Xft.dpi on X11, where
// point-sized fonts grow but pixel geometry does not). ActualWindowsDPI and OriginalWindowsDPI are
// therefore that logical density, so the monitor part of ScaleInteger is 1.0 whenever Qt does the
// scaling itself and is never applied twice; the user's zoom percent (dmAdditional) is applied on
// top of both. Glyphs follow the same logical density; Qt draws them at the device-pixel ratio.
// So QT_SCALE_FACTOR=1.5 alone gives 150 % through Qt with ScaleInteger(100) = 100, and
// dmAdditional at 150 % gives 150 % through these routines on an unscaled screen; both together
// multiply (225 %).
//
// Every routine here runs on the main thread; the globals are plain variables.

enum TzbvDPIMode { dmWindows, dmAdditional, dmSaved };
enum TzbvImageMode { imLegacy, imExtended, imWebStyle };
enum TzbvImageSize { is16, is24, is32, is48, is64 };
enum TzbvImageListType {
    iltNone,
    iltToolbarNormal,
    iltToolBarDisabled,
    iltToolBarHot,
    iltTBitBtnStandard,
    iltTButtonCommon,
    iltTButtonCore1,
    iltTButtonCore2,
    iltTButtonDatabase1,
    iltTButtonBusiness,
    iltTButtonNetwork2,
};

extern TzbvDPIMode DPIMode;
extern int AdditionalZoomPercent;
/// A TzbvImageMode ordinal; 2 and above behave as imWebStyle.
extern quint8 ImageMode;
extern int ActualWindowsDPI;
extern int OriginalWindowsDPI;
/// The density captured when the scaling state was first read from the screen.
extern int zbvPixelsPerInch;
extern int zbvApplicationFontSize;
extern int zbvDefaultFontSize;
inline constexpr int MaxMenuFontSize = 13;

/// num / den rounded to the nearest integer, halves to the even neighbour (den != 0).
int RoundDiv(qint64 num, qint64 den);

/// Refreshes ActualWindowsDPI, OriginalWindowsDPI and the main window's monitors through the
/// installed updater (the widget side installs one that reads the screen; tests may install
/// their own or none, which leaves the globals as they are).
void UpdateDPIVariables();
void SetDPIVariablesUpdater(std::function<void()> updater);

int ScaleInteger(int Value);
int ScaleIntegerBeforeShow(int Value);
int ScaleIntegerSpecial(int Value, int NewDPI, int OldDPI);
int ReverseScaleInteger(int Value);
int ZoomToDPI(int Zoom);
int SetSpecialFontSize(int CurrentSize, int DefaultSize);

TzbvImageSize GetImageSize(int EffectiveDPI);
int SizeFromImageSize(TzbvImageSize size);

/// The screen font sizes SetAppWindowFonts gives for NewDPI (not used in dmSaved).
struct AppWindowFontSizes
{
    int menu = 0;
    int other = 0;
};
AppWindowFontSizes AppWindowFontSizesFor(int NewDPI);

namespace controls {

/// Where the main window goes after a rescale so that it stays on its monitor (W x H).
struct WindowBounds
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
WindowBounds KeepOnMonitor(const WindowBounds &bounds, int monitorWidth, int monitorHeight);

/// What ZoomOpenForms does to one form whose Tag (0 read as 100) is `formTag`: when `scale` is
/// set, glyphs and layout go from `oldPercent` to `newPercent`.
struct ZoomStep
{
    bool scale = false;
    int newPercent = 100;
    int oldPercent = 100;
};
ZoomStep ZoomStepFor(TzbvDPIMode oldMode, TzbvDPIMode newMode, int newPercent, int formTag);
/// The invisible holder forms ZoomOpenForms leaves alone.
bool IsZoomExemptClass(const char *className);

/// What SetBitBtnGlyph does with a bitmap button.
enum class GlyphAction { None, Stretch, FromList };
GlyphAction BitBtnGlyphAction(bool hasGlyph, int tag, int kind, int imageMode);
/// The list and index a bitmap button takes its glyph from; `tag` 0 with a standard kind becomes
/// 4000 + kind (returned in `newTag`).
struct GlyphSource
{
    int list = 0;
    int index = 0;
    int newTag = 0;
};
GlyphSource BitBtnGlyphSource(int tag, int kind);
/// The density a plain button's images are chosen for (its Tag below -1 is its own percent).
int ButtonImageDPI(int buttonTag, int NewDPI);

/// A title font size after a zoom change from OldPercent to NewPercent (ScaleFormAdditionalFix).
int ZoomedTitleFontSize(int size, int NewPercent, int OldPercent);

} // namespace controls
