/*
 * Declares a tab control widget, the list that owns its tabs and the data kept for one tab.
 * Changes to tabs or properties leave the stored layout out of date instead of updating it on the
 * spot. CheckCalcNeeded() or the next paint then refreshes it, and the geometry queries and the
 * drawing methods work from that shared result. A change of selection passes through overridable
 * methods and matching public handlers, one pair of which can refuse it. Code that needs exact
 * positions straight after a change has to call CheckCalcNeeded() first.
 */
#pragma once

#include "controls/CSTCRgn.h"
#include "controls/CSUpDown.h"
#include "controls/core/CSTCLayout.h"
#include "controls/core/CSTCTExC.h"
#include "platform/core/Component.h"
#include "platform/ui/Controls.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QVector>

// A forward declaration is enough because the painter is used here only through pointers and
// references; code that calls its methods must include the Qt header itself.
class QPainter;

using TcsTabChangingEvent = std::function<void(TObject *Sender, int NewIndex, bool &AllowChange)>;
using TcsPaintBackgroundEvent =
    std::function<void(TObject *Sender, QPainter *ACanvas, const TRect &ARect, bool &Handled)>;
using TcsPaintTabBackgroundEvent = std::function<void(
    TObject *Sender, QPainter *ACanvas, int ATabIndex, const TRect &ARect, bool &Handled)>;
using TcsPaintCardBackgroundEvent = std::function<void(TObject *Sender, QPainter *ACanvas, int ARow,
                                                       const TRect &ARect, bool &Handled)>;
using TcsGetTextColorEvent = std::function<void(TObject *Sender, int ATabIndex, TcsTextStyle AStyle,
                                                TColor &AColor, bool &Handled)>;
using TcsGetFrameColorEvent =
    std::function<void(TObject *Sender, TcsFrameItem AItem, TcsFrameFacet AFacet, int AIndex,
                       TColor &AColor, bool &Handled)>;

/// One tab: caption (lines separated by CR LF, one "&" accelerator), glyph strip, colour and
/// flags, and its place in the layout.
class TcsTabData
{
public:
    QImage FBitmap;
    // Kept in raw form, with separators and accelerator mark still in it. For example, "&Open" CR
    // LF "file" splits into the lines "&Open" and "file"; the first is measured and drawn as
    // "Open", and the accelerator is the character after the mark. Use the raw text to find the
    // accelerator, since the stripped text no longer shows it.
    QString FCaption;
    TColor FColor = clBtnFace;
    bool FEnabled = true;
    QString FHint;
    // Belongs together with FBitmap: the glyph size is worked out from the bitmap and this count,
    // so replacing one without the other changes the size that is measured.
    int FNumGlyphs = 1;
    // A layout result, not a setting. Assign() leaves it and FRow alone, so a tab that has just
    // been assigned to still holds its earlier place until the layout is computed again.
    TRect FRawRect;
    bool FVisible = true;
    int FRow = 0;

    /// Copies caption, bitmap, glyph count, colour, enabled, visible and hint (not the layout).
    void Assign(const TcsTabData &Source);
};

/// The ordered tab list; owns its items.
class TcsTabDataList
{
public:
    // Has to be spelled out: declaring the copy constructor below, even as deleted, stops the
    // compiler from supplying a default constructor.
    TcsTabDataList() = default;
    // The QList holds plain pointers and would release only its own storage, so freeing the tabs
    // needs a destructor of its own.
    ~TcsTabDataList();
    // A memberwise copy would put the same pointers into two owning lists, and each tab would then
    // be freed twice. Use Assign() to get independent copies.
    TcsTabDataList(const TcsTabDataList &) = delete;
    TcsTabDataList &operator=(const TcsTabDataList &) = delete;

    // Ownership passes to the list, so the caller must neither delete the item afterwards nor add
    // the same pointer to a second list.
    int Add(TcsTabData *Item);
    void Insert(int Index, TcsTabData *Item);
    // Takes a position where Remove() takes a pointer. As the list owns its items, pointers to the
    // tab obtained earlier must not be used after either call.
    void Delete(int Index);
    /// Frees the item; its former index, or -1 when it was not in the list.
    int Remove(TcsTabData *Item);
    void Clear();
    // The test for an empty list is needed because QList::first() requires at least one element;
    // callers get null instead and have to check for it.
    TcsTabData *First() const { return FTabList.isEmpty() ? nullptr : FTabList.first(); }
    TcsTabData *Last() const { return FTabList.isEmpty() ? nullptr : FTabList.last(); }
    // QList::at() requires an index from 0 to GetCount() - 1, and nothing here checks it. With
    // three tabs 0, 1 and 2 are valid; a selection or hot-track index of -1 has to be filtered out
    // before the call.
    TcsTabData *GetItem(int Index) const { return FTabList.at(Index); }
    /// Replaces (and frees) the item at `Index`.
    void SetItem(int Index, TcsTabData *Item);
    int IndexOf(const TcsTabData *Item) const;
    // The cast keeps indexes and counts in int throughout the control, as QList may report its
    // size in a wider type.
    int GetCount() const { return int(FTabList.size()); }
    void Move(int CurIndex, int NewIndex);
    /// Deep copy of another list.
    void Assign(const TcsTabDataList &Source);

private:
    // The order of the pointers defines the tab indexes, so inserting, deleting or moving an entry
    // changes which tab an index held elsewhere refers to.
    QList<TcsTabData *> FTabList;
};

/// The owner-drawn tab control: tabs in one scrolling row or stacked rows along any side,
/// three looks, selection by mouse, keyboard and accelerators with a veto, hot tracking and
/// per-tab hints. The layout is recomputed lazily at the next paint after a change; painting
/// goes through an off-screen buffer. Used as the base of the page control.
class TcsChameleonTabControl : public TControl<QWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(bool AlignTabs READ AlignTabs WRITE SetAlignTabs)
    Q_PROPERTY(int BackgroundColor READ BackgroundColor WRITE SetBackgroundColor)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(bool BoldCurrentTab READ BoldCurrentTab WRITE SetBoldCurrentTab)
    Q_PROPERTY(bool ColoredTabs READ ColoredTabs WRITE SetColoredTabs)
    Q_PROPERTY(int CornerSize READ CornerSize WRITE SetCornerSize)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(int FrameBorderColor READ FrameBorderColor WRITE SetFrameBorderColor)
    Q_PROPERTY(int FrameHighlightColor READ FrameHighlightColor WRITE SetFrameHighlightColor)
    Q_PROPERTY(int FrameShadowColor READ FrameShadowColor WRITE SetFrameShadowColor)
    Q_PROPERTY(int GlyphHAlignment READ GlyphHAlignment WRITE SetGlyphHAlignmentValue)
    Q_PROPERTY(int GlyphMargin READ GlyphMargin WRITE SetGlyphMargin)
    Q_PROPERTY(int GlyphPosition READ GlyphPosition WRITE SetGlyphPositionValue)
    Q_PROPERTY(int GlyphVAlignment READ GlyphVAlignment WRITE SetGlyphVAlignmentValue)
    Q_PROPERTY(bool HotTrack READ HotTrack WRITE SetHotTrack)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(bool MultiLine READ MultiLine WRITE SetMultiLine)
    Q_PROPERTY(bool ParentBackgroundColor READ ParentBackgroundColor WRITE SetParentBackgroundColor)
    Q_PROPERTY(int RowIndent READ RowIndent WRITE SetRowIndent)
    Q_PROPERTY(int RowOverlap READ RowOverlap WRITE SetRowOverlap)
    Q_PROPERTY(int ScrollBtnArrowColor READ ScrollBtnArrowColor WRITE SetScrollBtnArrowColor)
    Q_PROPERTY(int ScrollBtnFaceColor READ ScrollBtnFaceColor WRITE SetScrollBtnFaceColor)
    Q_PROPERTY(bool SidewaysText READ SidewaysText WRITE SetSidewaysText)
    Q_PROPERTY(int TabHeight READ TabHeight WRITE SetTabHeight)
    Q_PROPERTY(bool TabHints READ TabHints WRITE SetTabHints)
    Q_PROPERTY(int TabOrientation READ TabOrientation WRITE SetTabOrientationValue)
    Q_PROPERTY(int TabSequence READ TabSequence WRITE SetTabSequenceValue)
    Q_PROPERTY(int TabStyle READ TabStyle WRITE SetTabStyleValue)
    Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
    Q_PROPERTY(int TextColorDisabledHighlight READ TextColorDisabledHighlight WRITE
                   SetTextColorDisabledHighlight)
    Q_PROPERTY(
        int TextColorDisabledShadow READ TextColorDisabledShadow WRITE SetTextColorDisabledShadow)
    Q_PROPERTY(int TextColorHotTrack READ TextColorHotTrack WRITE SetTextColorHotTrack)
    Q_PROPERTY(int TextColorSelected READ TextColorSelected WRITE SetTextColorSelected)
    Q_PROPERTY(int TextColorUnselected READ TextColorUnselected WRITE SetTextColorUnselected)
    Q_PROPERTY(int TextHAlignment READ TextHAlignment WRITE SetTextHAlignmentValue)
    Q_PROPERTY(int TextVAlignment READ TextVAlignment WRITE SetTextVAlignmentValue)

public:
    // The inline static members can be defined in the header and still exist once in the whole
    // program, however many sources include it.
    static inline const QString SaveDCMessage = QStringLiteral("Couldn't save device context");
    static inline const QString RestoreDCMessage =
        QStringLiteral("Couldn't restore device context");
    static inline const QString CreateRegionMessage = QStringLiteral("Couldn't create region");
    static inline const QString WrongPointsMessage = QStringLiteral("wrong no. of points");

    explicit TcsChameleonTabControl(QWidget *parent = nullptr);
    ~TcsChameleonTabControl() override;

    // Loading: while csLoading is set, selection is only stored; Loaded() finishes it.
    TComponentState ComponentState() const { return m_state; }
    // ComponentState() hands out a copy, so altering its result does not touch the control; state
    // changes go through here.
    void SetComponentStateFlag(TComponentStateFlag flag, bool on);
    // True when either flag is set, so clearing csLoading alone does not end the loading state
    // while csReading is still on.
    bool Loading() const { return m_state & (csLoading | csReading); }
    virtual void Loaded();

    // Starts at -1, which is not a valid list position, so test the value before passing it to
    // GetItem().
    int TabIndex() const { return FTabIndex; }
    void SetTabIndex(int Value);
    // Gives direct access to the list, which has no link back to the control. Code that edits tabs
    // through this reference therefore has to call Rebuild() itself, or the layout goes on
    // describing the old tabs.
    TcsTabDataList &GetTabDataList() { return FTabDataList; }
    /// Marks the layout out of date; it is recomputed at the next paint.
    virtual void Rebuild();
    /// Brings the layout up to date now (normally done by the paint).
    void CheckCalcNeeded();
    // True from construction on, since no layout has been computed yet.
    bool CalcNeeded() const { return FCalcNeeded; }
    int TabAtPos(int X, int Y);
    bool CanSelectTab(int index);
    /// The layout as last computed.
    const TcsTabLayout &Layout() const { return m_layout; }
    /// The client area of the front card, where children are aligned.
    QRect GetDisplayRect() const;
    // This and the following layout queries forward straight to m_layout without looking at
    // FCalcNeeded. Between a change and the next paint they return the old geometry unless
    // CheckCalcNeeded() is called first.
    TRect GetIndexRect() const { return m_layout.GetIndexRect(); }
    TRect CalcMappedTabRect(int index) const { return m_layout.CalcMappedTabRect(index); }
    bool TabInView(int index) const { return m_layout.TabInView(index); }
    int FirstInView() const { return m_layout.FFirstInView; }
    /// The scroll buttons, once they were needed.
    TcsUpDown *ScrollBtns() const { return FScrollBtns; }
    void ScrollBtnClick(TObject *Sender);
    /// Accelerator handling: selects the tab whose caption marks `key`; true when used.
    bool DialogChar(QChar key);
    // Starts at -1, meaning that no tab is hot.
    int HotTrackIndex() const { return FHotTrackIndex; }
    /// Splits a caption at each CR LF; an empty text gives no lines.
    static QStringList ParseTextLines(const QString &text);
    /// The text as measured and drawn: only the first "&" counts, "&&" is one "&".
    static QString StripAccelerator(const QString &line);
    /// The accelerator character of a caption, or a null QChar.
    static QChar AcceleratorOf(const QString &caption);

    // Properties.
    bool AlignTabs() const { return FAlignTabs; }
    // The setters are also reached by property name through Qt's meta-object system. Renaming one
    // means changing its Q_PROPERTY entry too, because the generated code calls the method named
    // there.
    void SetAlignTabs(bool Value);
    TColor BackgroundColor() const;
    // Colour properties are declared as int but written through a TColor setter, which works only
    // while int converts implicitly to TColor. Making TColor a stricter type would break these
    // property declarations.
    void SetBackgroundColor(TColor Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    bool BoldCurrentTab() const { return FBoldCurrentTab; }
    void SetBoldCurrentTab(bool Value);
    bool ColoredTabs() const { return FColoredTabs; }
    // Declared virtual, unlike the other property setters here, so a derived class can react to
    // the change. Writing the property by name goes through the same virtual call.
    virtual void SetColoredTabs(bool Value);
    int CornerSize() const { return FCornerSize; }
    void SetCornerSize(int Value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    TColor FrameBorderColor() const { return FFrameBorderColor; }
    void SetFrameBorderColor(TColor Value);
    TColor FrameHighlightColor() const { return FFrameHighlightColor; }
    void SetFrameHighlightColor(TColor Value);
    TColor FrameShadowColor() const { return FFrameShadowColor; }
    void SetFrameShadowColor(TColor Value);
    TcsHorizontalAlignment GlyphHAlignment() const { return FGlyphHAlignment; }
    void SetGlyphHAlignment(TcsHorizontalAlignment Value);
    // Bridge for the property system: an enum converts to int on reading, but an int does not
    // convert back by itself, so the write needs this cast. It makes no range check; the caller
    // must pass the number of an existing enumerator. The other setters ending in Value work the
    // same way.
    void SetGlyphHAlignmentValue(int Value) { SetGlyphHAlignment(TcsHorizontalAlignment(Value)); }
    int GlyphMargin() const { return FGlyphMargin; }
    void SetGlyphMargin(int Value);
    TcsGlyphPosition GlyphPosition() const { return FGlyphPosition; }
    void SetGlyphPosition(TcsGlyphPosition Value);
    void SetGlyphPositionValue(int Value) { SetGlyphPosition(TcsGlyphPosition(Value)); }
    TcsVerticalAlignment GlyphVAlignment() const { return FGlyphVAlignment; }
    void SetGlyphVAlignment(TcsVerticalAlignment Value);
    void SetGlyphVAlignmentValue(int Value) { SetGlyphVAlignment(TcsVerticalAlignment(Value)); }
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool Value);
    bool ParentBackgroundColor() const { return FParentBackgroundColor; }
    void SetParentBackgroundColor(bool Value);
    int RowIndent() const { return FRowIndent; }
    void SetRowIndent(int Value);
    int RowOverlap() const { return FRowOverlap; }
    void SetRowOverlap(int Value);
    TColor ScrollBtnArrowColor() const { return FScrollBtnArrowColor; }
    // The colour is held in the control as well because the scroll buttons may not exist yet when
    // it is set.
    void SetScrollBtnArrowColor(TColor Value);
    TColor ScrollBtnFaceColor() const { return FScrollBtnFaceColor; }
    void SetScrollBtnFaceColor(TColor Value);
    bool SidewaysText() const { return FSidewaysText; }
    void SetSidewaysText(bool Value);
    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int Value);
    bool TabHints() const { return FTabHints; }
    void SetTabHints(bool Value);
    TcsTabOrientation TabOrientation() const { return FTabOrientation; }
    void SetTabOrientation(TcsTabOrientation Value);
    void SetTabOrientationValue(int Value) { SetTabOrientation(TcsTabOrientation(Value)); }
    TcsTabSequence TabSequence() const { return FTabSequence; }
    void SetTabSequence(TcsTabSequence Value);
    void SetTabSequenceValue(int Value) { SetTabSequence(TcsTabSequence(Value)); }
    TcsTabStyle TabStyle() const { return FTabStyle; }
    void SetTabStyle(TcsTabStyle Value);
    void SetTabStyleValue(int Value) { SetTabStyle(TcsTabStyle(Value)); }
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    TColor TextColorDisabledHighlight() const { return FTextColorDisabledHighlight; }
    void SetTextColorDisabledHighlight(TColor Value);
    TColor TextColorDisabledShadow() const { return FTextColorDisabledShadow; }
    void SetTextColorDisabledShadow(TColor Value);
    TColor TextColorHotTrack() const { return FTextColorHotTrack; }
    void SetTextColorHotTrack(TColor Value);
    TColor TextColorSelected() const { return FTextColorSelected; }
    void SetTextColorSelected(TColor Value);
    TColor TextColorUnselected() const { return FTextColorUnselected; }
    void SetTextColorUnselected(TColor Value);
    TcsHorizontalAlignment TextHAlignment() const { return FTextHAlignment; }
    void SetTextHAlignment(TcsHorizontalAlignment Value);
    void SetTextHAlignmentValue(int Value) { SetTextHAlignment(TcsHorizontalAlignment(Value)); }
    TcsVerticalAlignment TextVAlignment() const { return FTextVAlignment; }
    void SetTextVAlignment(TcsVerticalAlignment Value);
    void SetTextVAlignmentValue(int Value) { SetTextVAlignment(TcsVerticalAlignment(Value)); }

    /// The card colour: the Color property, or the parent's colour while Color is not set.
    TColor Color() const;
    void SetColor(TColor Value);
    /// TabStop: the control is reached by Tab; clicking another tab never focuses it.
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);

    TNotifyEvent OnChange;
    // An empty std::function throws when called, so code that raises this event must first test
    // that a handler is set. There is room for one handler; assigning another replaces it.
    TcsTabChangingEvent OnChanging;
    TcsGetFrameColorEvent OnGetFrameColor;
    TcsGetTextColorEvent OnGetTextColor;
    // The painter is lent for the duration of the call and must not be kept. Handled is a
    // reference through which the handler reports back whether it did the painting.
    TcsPaintBackgroundEvent OnPaintBackground;
    TcsPaintCardBackgroundEvent OnPaintCardBackground;
    TcsPaintTabBackgroundEvent OnPaintTabBackground;
    TNotifyEvent OnTabClick;

protected:
    virtual void Change();
    // AllowChange is passed by reference: an override or handler refuses the new tab by setting it
    // to false, so the caller has to read it again after the call.
    virtual void Changing(int NewIndex, bool &AllowChange);
    virtual void GetFrameColor(TcsFrameItem AItem, TcsFrameFacet AFacet, int AIndex, TColor &AColor,
                               bool &Handled);
    // Handled comes before AColor here, while OnGetTextColor takes the colour first. Keep the two
    // orders apart when forwarding to the event.
    virtual void GetTextColor(int ATabIndex, TcsTextStyle AStyle, bool &Handled, TColor &AColor);
    virtual void PaintBackground(QPainter *ACanvas, const TRect &ARect, bool &Handled);
    // The last two parameters are in the opposite order to OnPaintCardBackground, which takes the
    // rectangle before Handled; PaintTabBackground differs from its event in the same way.
    virtual void PaintCardBackground(QPainter *ACanvas, int ARow, bool &Handled,
                                     const TRect &ARect);
    virtual void PaintTabBackground(QPainter *ACanvas, int ATabIndex, bool &Handled,
                                    const TRect &ARect);
    virtual void TabClick();
    /// The card colour changed (the Color property was set).
    virtual void ColorChanged() {}
    /// Places the children within the display rectangle.
    virtual void AlignControls();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Qt delivers key presses to the widget with the focus. DialogChar() is a separate public
    // entry, so an accelerator can be offered to the control while another widget has the focus.
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Without a pressed button Qt sends move events only if mouse tracking is enabled for the
    // widget, so any hover behaviour handled here depends on that setting.
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Returning true stops the event from reaching the watched object, so events that are merely
    // observed have to be passed on.
    bool eventFilter(QObject *watched, QEvent *event) override;

    void SetCalcNeeded(bool Value);
    void StopHotTracking();

    int FTabIndex = -1;
    int FTabIndexDefault = 0;
    bool FChangingDone = false;
    TcsTabDataList FTabDataList;

private:
    // Measuring (shared with painting).
    QFont SelectFont(bool bold) const;
    QSize GetTextExtent(const QString &text, bool horizontal, bool bold);
    QSize CalcTextExtent(const QString &text, bool horizontal, bool bold);
    QSize CalcGlyphExtent(const QImage &bitmap, int numGlyphs) const;
    QSize CalcTabFaceExtent(int index);
    QSize CalcDefaultTabFaceExtent(const QFont &font);
    int TabLengthScale(int value) const;
    void CalcMetrics();
    void AlignScrollBtns();
    void DoRealign();
    QRegion CalcTabRegion(int index, const TRect &ARect);
    TRect CalcTabFaceRect(const TRect &tabRect) const;

    // Painting (in CSTCPaint.cpp).
    void DrawTabs(QPainter &p, const QRect &clip);
    void DrawTab(QPainter &p, int index, const QRect &clip);
    // Works by row and not by tab, because the tabs of one row share a card.
    void DrawCard(QPainter &p, int row);
    void DrawTabBackground(QPainter &p, int index, const TRect &r);
    void DrawTabFace(QPainter &p, int index, const TRect &tabRect);
    // The rectangle is taken by value, so it can be adjusted while drawing without affecting the
    // caller's copy.
    void DrawTabText(QPainter &p, int index, TRect textRect, TColor color, int offset);
    // The position is a non-const reference, so the caller must not count on it being unchanged
    // afterwards.
    void DoTextOut(QPainter &p, QPoint &pos, const QString &line, const QColor &color,
                   const QFont &font);
    void AddCommand(int command);
    void AddCommandPt(int command, const QPoint &pt);
    void CalcTabDrawCommands(int index);
    void CalcCardDrawCommands(int row);
    // Receives neither a tab index nor any points, so the outline has to come from member state:
    // the draw commands for the tab or card must have been calculated before this call.
    void DrawShape(QPainter &p, bool current);
    void DrawSelectedTabJoin(QPainter &p);
    int SidewaysAngle() const;

    TcsTabLayout m_layout;
    TComponentState m_state;
    // Null until it is given a size; Qt cannot paint on a null image, so it must be allocated
    // before a painter is opened on it.
    QImage FBuffer;
    bool FCalcNeeded = true;
    // Shared by tabs and cards, so it describes one shape at a time and leftovers from the
    // previous shape must not remain when the next is built.
    QVector<int> FCommands;
    bool FDoneTabIndexDefault = false;
    int FHotTrackIndex = -1;
    QString FOriginalHint;
    QRect FPrevDisplayRect;
    // Null until the buttons are first needed, and QPointer resets it if the widget is destroyed
    // elsewhere, for instance by its Qt parent. Test it before each use.
    QPointer<TcsUpDown> FScrollBtns;
    /// The place last asked of the scroll buttons, before their size is rounded.
    QRect FScrollBtnsRequested;
    // Stored regions hold only for the geometry they were computed from, so code that alters the
    // tab shape has to consider this cache as well as the layout.
    TcsTabRegionCache FTabRegionCache;
    // Normal and bold text have separate caches because the same string usually differs in width
    // between the two; a shared entry could size a tab for the wrong font. Both depend on the
    // control's font and are out of date once it changes.
    TcsTextExtentCache FTextExtentCacheNormal;
    TcsTextExtentCache FTextExtentCacheBold;
    // Being a member, the timer is stopped by its destructor and cannot fire after the control is
    // gone.
    QTimer FHotTrackTimer;
    // The window is not owned and may be destroyed first; QPointer then turns null, so a later
    // attempt to remove the filter does not use a dangling pointer, provided it is tested.
    QPointer<QWidget> m_filteredWindow;

    bool FAlignTabs = false;
    TColor FBackgroundColor = clBtnFace;
    int FBevelWidth = 2;
    bool FBoldCurrentTab = true;
    bool FColoredTabs = false;
    int FCornerSize = 5;
    bool FCtl3D = true;
    TColor FFrameBorderColor = clWindowFrame;
    TColor FFrameHighlightColor = clBtnHighlight;
    TColor FFrameShadowColor = clBtnShadow;
    TcsGlyphPosition FGlyphPosition = gpLeft;
    TcsHorizontalAlignment FGlyphHAlignment = haLeft;
    int FGlyphMargin = 2;
    TcsVerticalAlignment FGlyphVAlignment = vaTop;
    bool FHotTrack = false;
    int FMargin = 0;
    bool FMultiLine = false;
    bool FParentBackgroundColor = true;
    int FRowIndent = 5;
    int FRowOverlap = 5;
    TColor FScrollBtnArrowColor = clBtnText;
    TColor FScrollBtnFaceColor = clBtnFace;
    bool FSidewaysText = false;
    int FTabHeight = 0;
    bool FTabHints = false;
    TcsTabOrientation FTabOrientation = toTop;
    TcsTabSequence FTabSequence = tsStandard;
    TcsTabStyle FTabStyle = tsTabbedNotebook;
    int FTabWidth = 0;
    TColor FTextColorDisabledHighlight = clBtnHighlight;
    TColor FTextColorDisabledShadow = clBtnShadow;
    TColor FTextColorHotTrack = clActiveCaption;
    TColor FTextColorSelected = clBtnText;
    TColor FTextColorUnselected = clBtnText;
    TcsHorizontalAlignment FTextHAlignment = haLeft;
    TcsVerticalAlignment FTextVAlignment = vaTop;
    bool FTabStop = true;
};
