#pragma once

namespace shell {

/// The menu (and hint) font size after the main window moved to a monitor of a lower density:
/// `baseSize` scaled by (currentDpi x zoomPercent) / (originalDpi x 100), halves to even, kept
/// between 5 and 13.
int MenuFontSizeAfterDpiChange(int baseSize, int currentDpi, int originalDpi, int zoomPercent);

} // namespace shell
