#pragma once

#include "controls/core/CSGfx.h"

#include <QPoint>
#include <QSize>
#include <QVector>
#include <functional>

// Enumerations of the owner-drawn tab control, values in their published order.

enum TcsTabStyle { tsTabSet, tsTabbedNotebook, tsTabControl };
using TcsBevelWidth = int;   // 0..2
using TcsTabNumGlyphs = int; // 1..3
enum TcsTabSequence { tsStandard, tsReverse };
enum TcsTabOrientation { toTop, toLeft, toBottom, toRight };
enum TcsGlyphPosition { gpLeft, gpTop, gpRight, gpBottom, gpBack, gpStretch };
enum TcsHorizontalAlignment { haLeft, haCenter, haRight };
enum TcsVerticalAlignment { vaTop, vaCenter, vaBottom };
enum TcsFrameItem { fiTab, fiCard };
enum TcsFrameFacet { ffBorder, ffHighlight, ffShadow };
enum TcsTextStyle { tsHotTrack, tsSelected, tsUnselected, tsDisabledHighlight, tsDisabledShadow };

/// The settings of the tab control that the layout depends on. Lengths are in pixels;
/// ScaledTabWidth and ScaledTabHeight are TabWidth and TabHeight already scaled to the monitor
/// (0 = automatic).
struct TcsTabLayoutSettings
{
    TcsTabStyle TabStyle = tsTabbedNotebook;
    TcsTabOrientation TabOrientation = toTop;
    TcsTabSequence TabSequence = tsStandard;
    bool MultiLine = false;
    bool AlignTabs = false;
    bool SidewaysText = false;
    bool Ctl3D = true;
    int BevelWidth = 2;
    int CornerSize = 5;
    int Margin = 0;
    int RowIndent = 5;
    int RowOverlap = 5;
    int ScaledTabWidth = 0;
    int ScaledTabHeight = 0;
    /// The control's width and height.
    int Width = 300;
    int Height = 100;
    /// Height of "A" in the selected working font (for the scroll buttons' size).
    int ScrollTextHeight = 13;
};

/// One tab as the layout sees it: its face extent (measured by the control) and visibility,
/// and the layout's results.
struct TcsTabLayoutTab
{
    QSize FaceExtent;
    bool Visible = true;
    TRect RawRect;
    int Row = 0;
};

/// The geometry of the tab strip: metrics, rows, raw rectangles along the strip, mapping to
/// the four sides, card rectangles, scrolling of a single row and hit-test shapes. Raw
/// coordinates: x runs along the strip from its start, y across it with 0 at the outer edge;
/// raw rectangles are inclusive. Plain values only, so every rule can be checked without a
/// widget.
class TcsTabLayout
{
public:
    TcsTabLayoutSettings Settings;
    QVector<TcsTabLayoutTab> Tabs;
    /// The selected tab (-1 for none): drawn enlarged in the tab-control look.
    int TabIndex = -1;
    int FFirstInView = 0;
    int FFixedDimension = 0;
    int FRowExtent = 1;
    bool FScrollBtnsNeeded = false;

    int Count() const { return int(Tabs.size()); }
    bool IsHorizontal() const
    {
        return Settings.TabOrientation == toTop || Settings.TabOrientation == toBottom;
    }

    /// Runs the metrics: largest face, tab thickness, rows, raw rectangles and justification,
    /// then brings the selected tab's row next to the card. `defaultFace` is the floor of every
    /// face (the default face extent of the control's font).
    void CalcMetrics(const QSize &defaultFace);

    QSize CalcTabExtentFromTabFaceExtent(const QSize &face) const;
    /// A tab's extent: its face raised to the largest face across the strip, plus the frame.
    QSize CalcActualTabExtent(const QSize &face) const;
    /// The tab's length along the strip (0 for an invisible tab).
    int TabLengthAlong(int index) const;
    int CalcRowsNeeded() const;
    void CalcRawTabRects();
    void AlignRawTabRects();

    /// The slant of a tab-set tab, the shared border of notebook tabs (see the advance rule).
    int GetTabOffset(int thickness) const;
    int GetExtraTopMargin() const;
    int GetIndexHeight() const;
    TRect GetIndexRect() const;
    int GetIndexWidth() const;
    TRect CalcWholeRect() const;
    TRect CalcMappedCardRect(int ARow) const;
    TRect GetDisplayRect() const;

    int GetInitialTabOffset() const;
    QPoint CalcMapPoint(const QPoint &raw) const;
    TRect CalcMapRect(const TRect &raw) const;
    TRect CalcTabRect(int index) const;
    TRect CalcMappedTabRect(int index) const;
    QVector<QPoint> CalcTabRegionPts(int index) const;
    QVector<QPoint> CalcMappedTabRegionPts(int index) const;

    int GetFirstVisible() const;
    int GetLastVisible() const;
    bool CalcScrollBtnsNeeded() const;
    int GetScrollBtnSize() const;
    bool TabInView(int index) const;
    /// Decides on the scroll buttons and puts the first tab in view where it belongs.
    void UpdateFirstInView();
    /// Scrolls so that the selected tab shows; true when the first tab in view changed.
    bool MakeTabInView(int index);
    /// One step of the scroll buttons; true when the strip scrolled.
    bool ScrollNext();
    bool ScrollPrevious();
    /// Multi-line: moves the rows cyclically so that the tab's row is next to the card.
    void BringTabToFrontRow(int index);

    /// The placement of the scroll buttons in client coordinates (only meaningful when needed).
    TRect ScrollBtnsRect() const;

private:
    int availableLength() const;
    QSize m_maxFace;
};

/// Font margin of the default tab face by the font's point size (4 less in the tab-control look).
int TabFontMargin(int pointSize, TcsTabStyle style);
/// The face extent of a tab from its glyph and text sizes.
QSize CalcTabFaceExtentFrom(const QSize &glyph, const QSize &text, TcsGlyphPosition position,
                            int glyphMargin);
/// Round(dpi / 96 * value), halves to even.
int ScaleTabLength(int value, int dpi);

/// The selection after a layout: stays when selectable, else the next selectable tab forward,
/// else backward, else -1.
int RepairSelection(int count, int current, bool anyVisible,
                    const std::function<bool(int)> &canSelect);

enum class TabKey { Home, End, Previous, Next };
/// The tab a key selects (the current index when nothing changes). Previous and Next wrap and
/// are already mirrored for the reverse sequence by the caller.
int KeyTargetIndex(TabKey key, int count, int current, const std::function<bool(int)> &canSelect);

/// The next (or previous) index cyclically from `start` that `accept` takes; the start itself
/// is the last candidate. A start of -1 begins before the first (forward) or after the last.
int FindNextIndex(int count, int start, bool forward, const std::function<bool(int)> &accept);
