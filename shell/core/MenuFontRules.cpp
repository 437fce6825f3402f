/*
 * Scales the base size by density ratio and zoom with a single rounding, then clamps it; 13 is the
 * ceiling.
 */
#include "shell/core/MenuFontRules.h"

#include "controls/core/DpiScaling.h"

#include <algorithm>

namespace shell {

int MenuFontSizeAfterDpiChange(int baseSize, int currentDpi, int originalDpi, int zoomPercent)
{
    const int scaled = ScaleIntegerSpecial(baseSize, currentDpi * zoomPercent, originalDpi * 100);
    return std::clamp(scaled, 5, MaxMenuFontSize);
}

} // namespace shell
