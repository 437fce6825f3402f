#pragma once

// The rules of the main window's tab band: what each tab says, which tabs carry a Ctrl+digit
// number, which tab a shortcut goes to, the hint text and where the band sits beside the tool
// bars. The band itself (a tab bar over the MDI area) lives in the union-administration layer.

#include <QList>
#include <QRect>
#include <QString>

namespace windowtabs {

/// Texts of the band, byte for byte.
inline const QString SBandCaption = QStringLiteral("Open Windows");
inline const QString SHelpText = QStringLiteral(
    "Ctrl+1..8  go to tab     Ctrl+9  last tab     Ctrl+Tab / Ctrl+F6  next window     "
    "Middle-click  close");
inline const QString SHelpHint =
    QStringLiteral("Add Shift to go the other way: Ctrl+Shift+Tab or Ctrl+Shift+F6 goes to the "
                   "previous window");
inline const QString SHintSuffix =
    QStringLiteral("|Switch to this window (middle-click to close it)");
inline const QString SShortcutActionName = QStringLiteral("WindowTabShortcut");
inline const QString SShortcutActionCaption = QStringLiteral("Window Tab ");

/// Longest caption kept whole; longer ones keep this many characters less three and "...".
inline constexpr int MaxCaptionLength = 28;
inline constexpr int ShortCaptionLength = 25;
/// Number of Ctrl+digit shortcuts (Ctrl+1 .. Ctrl+9).
inline constexpr int ShortcutCount = 9;

/// The number a tab carries (1 to 9), or 0 for none: tabs 1 to 8 carry their position, the last
/// tab carries 9 when it is the ninth or later. `index` is 0-based.
int WindowTabNumber(int index, int tabCount);

/// The tab's text: the form's caption trimmed (its component name when empty), cut to 25
/// characters and "..." when longer than 28, every "&" doubled so that it shows as typed, and
/// the number and three blanks in front when the tab has one.
QString WindowTabCaption(const QString &caption, const QString &componentName, int number);

/// The tab a Ctrl+digit shortcut goes to (0-based): tags 1 to 8 the tab of that position, tag 9
/// the last tab; -1 when there is no such tab.
int WindowTabForShortcut(int tag, int tabCount);

/// The hint of a tab: the window's caption, "  (Ctrl+n)" when numbered, then the switch text.
QString WindowTabHint(const QString &caption, int number);

/// The band is shown when the user wants it and the newer tool bars (image mode 1) are in use.
bool WindowTabsBandVisible(bool wanted, int imageMode);

/// Where the band goes on the top control bar: right of the rightmost tool bar of the topmost
/// row plus a gap, at that row's top, as high as that tool bar but at least `minHeight`, and
/// `initialWidth` wide; with no tool bar at (gap, noBarTop) with `noBarHeight`. All values in
/// device pixels (already scaled).
QRect PlaceWindowTabsBand(const QList<QRect> &visibleToolBars, int gap, int minHeight,
                          int initialWidth, int noBarTop, int noBarHeight);

} // namespace windowtabs
