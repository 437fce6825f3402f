/*
 * Converts 96-DPI lengths and font sizes to the current density and zoom, and decides how windows,
 * forms and button glyphs follow a change. The scaling arithmetic goes through RoundDiv, which
 * works in 64 bits and rounds once at the end. The settings are shared globals: ScaleInteger and
 * ScaleIntegerBeforeShow run the installed updater before reading them, while the other routines
 * use whatever the globals hold at that moment.
 */
#include "controls/core/DpiScaling.h"

#include <QtCore/qstring.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>

TzbvDPIMode DPIMode = dmWindows;
int AdditionalZoomPercent = 100;
quint8 ImageMode = 0;
int ActualWindowsDPI = 96;
int OriginalWindowsDPI = 96;
int zbvPixelsPerInch = 96;
int zbvApplicationFontSize = 9;
int zbvDefaultFontSize = 9;

namespace {

std::function<void()> &updater()
{
    // Built on first use, so an updater can be installed even during static initialisation of
    // another source file.
    static std::function<void()> instance;
    return instance;
}

} // namespace

int RoundDiv(qint64 num, qint64 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // C++ division truncates towards zero, so a negative remainder is moved to the floor: -7 / 2
    // gives -3 remainder -1, which becomes -4 remainder 1.
    qint64 quotient = num / den;
    qint64 remainder = num % den;
    if (remainder < 0) {
        remainder += den;
        --quotient;
    }
    // quotient is now the floor; compare the fraction remainder/den with one half.
    const qint64 twice = 2 * remainder;
    // On an exact half only an odd quotient moves up: 5 / 2 stays 2, 7 / 2 becomes 4. Testing for
    // != 0 matters because a negative odd number % 2 is -1.
    if (twice > den || (twice == den && (quotient % 2 != 0)))
        ++quotient;
    return int(quotient);
}

void UpdateDPIVariables()
{
    if (updater())
        updater()();
}

void SetDPIVariablesUpdater(std::function<void()> function)
{
    updater() = std::move(function);
}

int ScaleInteger(int Value)
{
    UpdateDPIVariables();
    switch (DPIMode) {
    case dmWindows:
        return RoundDiv(qint64(Value) * ActualWindowsDPI, 96);
    case dmAdditional:
        // Density and zoom share one division by 96 * 100, so rounding happens once: 10 at 120 DPI
        // and 150 % is 18.75, giving 19. Rounding after each factor would give 12 and then 18.
        return RoundDiv(qint64(Value) * ActualWindowsDPI * AdditionalZoomPercent, 9600);
    case dmSaved:
        break;
    }
    return Value;
}

int ScaleIntegerBeforeShow(int Value)
{
    // Applies the monitor density but not the zoom percent, and only in dmAdditional; in the other
    // modes the value comes back unchanged.
    UpdateDPIVariables();
    if (DPIMode == dmAdditional)
        return RoundDiv(qint64(Value) * ActualWindowsDPI, 96);
    return Value;
}

int ScaleIntegerSpecial(int Value, int NewDPI, int OldDPI)
{
    if (OldDPI == 0)
        return Value;
    return RoundDiv(qint64(NewDPI) * Value, OldDPI);
}

int ReverseScaleInteger(int Value)
{
    // Value / (zbvPixelsPerInch / 96), kept exact.
    if (zbvPixelsPerInch == 0)
        return Value;
    return RoundDiv(qint64(Value) * 96, zbvPixelsPerInch);
}

int ZoomToDPI(int Zoom)
{
    return RoundDiv(qint64(Zoom) * 96, 100);
}

int SetSpecialFontSize(int CurrentSize, int DefaultSize)
{
    if (DPIMode != dmWindows)
        return CurrentSize;
    if (OriginalWindowsDPI == ActualWindowsDPI)
        return DefaultSize;
    if (ActualWindowsDPI < OriginalWindowsDPI)
        return ScaleIntegerSpecial(DefaultSize, ActualWindowsDPI, OriginalWindowsDPI);
    return CurrentSize;
}

TzbvImageSize GetImageSize(int EffectiveDPI)
{
    if (EffectiveDPI <= 143)
        return is16;
    if (EffectiveDPI <= 191)
        return is24;
    if (EffectiveDPI <= 287)
        return is32;
    if (EffectiveDPI <= 383)
        return is48;
    return is64;
}

int SizeFromImageSize(TzbvImageSize size)
{
    switch (size) {
    case is16:
        return 16;
    case is24:
        return 24;
    case is32:
        return 32;
    case is48:
        return 48;
    case is64:
        return 64;
    }
    return 16;
}

AppWindowFontSizes AppWindowFontSizesFor(int NewDPI)
{
    AppWindowFontSizes sizes;
    // The zoom percent is folded into the density, hence 9600 as the base: size 9 at 96 DPI and
    // 150 % is 13.5, which rounds to 14, and the menu size is then capped at 13.
    sizes.other = ScaleIntegerSpecial(zbvApplicationFontSize, NewDPI * AdditionalZoomPercent, 9600);
    sizes.menu = std::min(sizes.other, MaxMenuFontSize);
    return sizes;
}

namespace controls {

WindowBounds KeepOnMonitor(const WindowBounds &bounds, int W, int H)
{
    // The inner max keeps the upper bound from falling below 0, because std::clamp requires low <=
    // high.
    const int L = std::clamp(bounds.left, 0, std::max(W, 0));
    const int T = std::clamp(bounds.top, 0, std::max(H, 0));
    const int h = std::clamp(bounds.height, 0, std::max(H, 0));
    const int w = std::clamp(bounds.width, 0, std::max(W, 0));
    WindowBounds result;
    // Each axis that reaches the monitor's edge restarts at 5 and loses 5 from its length: on a
    // width of 1920, left 1800 with width 400 becomes left 5 with width 395.
    result.left = L + w < W ? L : 5;
    result.top = T + h < H ? T : 5;
    result.height = T + h < H ? h : h - 5;
    result.width = L + w < W ? w : w - 5;
    return result;
}

ZoomStep ZoomStepFor(TzbvDPIMode oldMode, TzbvDPIMode newMode, int newPercent, int formTag)
{
    const int tag = formTag == 0 ? 100 : formTag;
    ZoomStep step;
    step.oldPercent = tag;
    // Mode pairs not listed here, including those with dmSaved, leave scale false. Between two
    // additional zooms the form's own tag is the starting point, so a form already at newPercent
    // is not scaled again.
    if (oldMode == dmWindows && newMode == dmAdditional) {
        step.scale = true;
        step.newPercent = newPercent;
    } else if (oldMode == dmAdditional && newMode == dmWindows) {
        step.scale = true;
        step.newPercent = 100;
    } else if (oldMode == dmAdditional && newMode == dmAdditional && newPercent != tag) {
        step.scale = true;
        step.newPercent = newPercent;
    }
    return step;
}

bool IsZoomExemptClass(const char *className)
{
    const QString name = QString::fromLatin1(className);
    return name == QLatin1String("TIniForm") || name == QLatin1String("TFormUtility") ||
           name == QLatin1String("TDBUtility");
}

GlyphAction BitBtnGlyphAction(bool hasGlyph, int tag, int kind, int imageMode)
{
    if (!hasGlyph || tag > 10000)
        return GlyphAction::None;
    if (imageMode == imLegacy)
        return GlyphAction::Stretch;
    if (imageMode == imExtended) {
        if (tag > 0 || (tag == 0 && kind != 0))
            return GlyphAction::FromList;
        if (tag < 0)
            return GlyphAction::None;
        return GlyphAction::Stretch;
    }
    return GlyphAction::None;
}

GlyphSource BitBtnGlyphSource(int tag, int kind)
{
    GlyphSource source;
    // Tag 0 with kind 3 becomes 4003, which splits into list 4 and index 3. A tag below 1000, such
    // as 12, yields list 0 and falls back to the standard list with index 12.
    source.newTag = tag == 0 && kind != 0 ? 4000 + kind : tag;
    source.index = source.newTag % 1000;
    source.list = source.newTag / 1000;
    if (source.list == 0)
        source.list = iltTBitBtnStandard;
    return source;
}

int ButtonImageDPI(int buttonTag, int NewDPI)
{
    // A tag of -150 at 120 DPI gives 180; -1 is excluded and keeps NewDPI.
    if (buttonTag < -1)
        return RoundDiv(qint64(-buttonTag) * NewDPI, 100);
    return NewDPI;
}

int ZoomedTitleFontSize(int size, int NewPercent, int OldPercent)
{
    // Either percent can be the divisor below, so a zero in one of them leaves the size alone.
    if (OldPercent == 0 || NewPercent == 0)
        return size;
    if (ActualWindowsDPI == 96)
        return RoundDiv(qint64(size) * NewPercent, OldPercent);
    if (AdditionalZoomPercent > 100)
        return RoundDiv(qint64(size) * OldPercent, NewPercent);
    return size;
}

} // namespace controls
