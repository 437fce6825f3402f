#pragma once

#include "reportwriter/core/kzwObjects.h"
#include "reportwriter/kzwFrame.h"
#include "reportwriter/kzwLayoutControls.h"

#include <QPointer>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class TkzwReport;

// The layout design surface: the report's page with one divider per active section and one
// design control per report object. The surface keeps its own copy of the layout while the user
// works; the report is read by LoadReport and written by SaveReport.

/// The same numbering as TkqbSectionType and TkqbSectionMode.
enum TKzwSectionType { kzwReport, kzwPage, kzwGroup, kzwDetail };
enum TKzwSectionMode { kzwHeader, kzwFooter };

enum TKzwLayoutAction {
    kzwLayoutNone,
    kzwLayoutPlace,
    kzwLayoutFrame,
    kzwLayoutMoveSingle,
    kzwLayoutMoveMultiple,
    kzwLayoutMoveSection,
    kzwLayoutMoveGuide,
    kzwLayoutSizeTopLeft,
    kzwLayoutSizeTopRight,
    kzwLayoutSizeBottomLeft,
    kzwLayoutSizeBottomRight,
    kzwLayoutSizeTop,
    kzwLayoutSizeLeft,
    kzwLayoutSizeBottom,
    kzwLayoutSizeRight
};

enum TKzwScanControls {
    kzwScanSelectNone,
    kzwScanSelectFrame,
    kzwScanSelectAll,
    kzwScanChangeToMultiple,
    kzwScanChangeToSingle,
    kzwScanMoveRectangle,
    kzwScanMoveControls,
    kzwScanDeleteControls,
    kzwScanCutControls,
    kzwScanBumpControlsUp,
    kzwScanBumpControlsDown,
    kzwScanBumpControlsLeft,
    kzwScanBumpControlsRight,
    kzwScanResizeControlsUp,
    kzwScanResizeControlsDown,
    kzwScanResizeControlsLeft,
    kzwScanResizeControlsRight
};

/// Snap steps of none, 2, 4 and 8 pixels.
enum TKzwLayoutGrid { kzwGridNone, kzwGridTwoByTwo, kzwGridFourByFour, kzwGridEightByEight };

enum TKzwValueType {
    kzwValueName,
    kzwValueType,
    kzwValueTop,
    kzwValueLeft,
    kzwValueHeight,
    kzwValueWidth,
    kzwValueBackground,
    kzwValueForeground,
    kzwValueAlignment,
    kzwValueCaption,
    kzwValueMemo,
    kzwValueFont,
    kzwValueFileName,
    kzwValueLineWidth,
    kzwValueLineStyle,
    kzwValueBarcodeStyle
};

/// The placement tools of the design window; a press on the page with a tool armed places its
/// object there.
enum TKzwPlaceTool {
    kzwToolNone,
    kzwToolLabel,
    kzwToolMemo,
    kzwToolDate,
    kzwToolTime,
    kzwToolPageNumber,
    kzwToolPageCount,
    kzwToolRectangle,
    kzwToolCircle,
    kzwToolHorzLine,
    kzwToolVertLine,
    kzwToolImage,
    kzwToolBarcode
};

/// One of the 29 section slots as the surface keeps it; active while it has a divider.
struct TKzwSectionRecord
{
    TKzwSectionType TypeCode = kzwGroup;
    TKzwSectionMode ModeCode = kzwHeader;
    TKzwSection *Section = nullptr;
    QString GroupField;
    bool KeepGroup = false;
    bool NewPage = false;
    bool NewPageNo = false;
    bool PrintSection = true;
    bool RepeatGroupHeader = false;
};

/// Result columns dropped from the design window's field list, with its choices.
struct TKzwFieldDrop
{
    QStringList Fields;
    /// "Automatically caption fields": a bold caption label above each field.
    bool AutoCaption = false;
    /// "Calculate Field": empty for none, else "@Sum", "@Count", "@Min", "@Max" or "@Avg".
    QString Function;
    QString FontName = QStringLiteral("Arial");
    int FontSize = 10;
    TColor FontColor = clBlack;
};

/// A rectangle as the surface's gestures keep it: right and bottom edges outside it.
struct TKzwRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    QRect toRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    static TKzwRect of(const QRect &rect)
    {
        return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
    }
};

/// The layout design surface. Every edit that changes sections or objects marks the layout
/// changed (IsChanged) and fires OnModifyReport. Refusals are error boxes and leave the layout
/// as it was; nothing is raised to callers.
class TKzwLayout : public TkzwFrame
{
    Q_OBJECT

public:
    static constexpr int SectionSlots = 29;

    explicit TKzwLayout(QWidget *parent = nullptr);
    ~TKzwLayout() override;

    // ---- The report --------------------------------------------------------------------------
    TkzwReport *Report() const { return fReport; }
    /// Stores the report (not owned) and loads it.
    void SetReport(TkzwReport *report);
    void LoadReport();
    /// Writes sections and objects back into the report, in the page's stacking order.
    void SaveReport();
    void ResetLayout(bool bIsDefault);

    // ---- Sections ----------------------------------------------------------------------------
    /// The top of the new band, or -1 after an error box.
    int AddSection(TKzwSectionType vType, TKzwSectionMode vMode, int vHeight,
                   const QString &vGroupField);
    bool DeleteSection(int iSection, bool bPromptUser);
    QString GetSectionDesc(int vIndex) const;
    QString GetSectionAbbrev(int vIndex) const;
    int GetSectionHeight(int vIndex) const;
    int GetSectionTop(int vIndex) const;
    int GetSectionBottom(int vIndex) const;
    int GetSectionIndex(TKzwSectionType vType, TKzwSectionMode vMode,
                        const QString &vGroupField) const;
    int GetSectionCount() const;
    int GetControlCount() const;
    /// Moves every control at or below fStartMouse.Y by fRect.Top - fStartMouse.Y.
    void MoveSections();
    /// Shifts the page's controls after the top or left margin moved.
    void AdjustTopLeft(int vTopPos, int vTopAdjust, int vLeftPos, int vLeftAdjust);
    /// The caption the section strip shows in a slot's band: the description, else the
    /// abbreviation, else as much of it as fits with "..."; empty when the band is too low.
    QString BandCaption(int vIndex, const QFontMetrics &metrics) const;
    /// What hovering the band strip at `frameY` (the frame's own coordinate) says: the band's
    /// description whole, a group's field by its caption; empty off the bands.
    QString BandToolTipAt(int frameY) const;

    // ---- Change tracking and the host
    // ------------------------------------------------------------
    void ModifyReport();
    void LoadFields(int vMode, QStringList &cList);
    void RequestHelp(int iContext);
    void RefreshFrame();
    TKzwLayoutGrid Grid() const { return fGrid; }
    void SetGrid(TKzwLayoutGrid grid) { fGrid = grid; }
    bool LabelsActive() const { return fLabelsActive; }
    void SetLabelsActive(bool value) { fLabelsActive = value; }
    double GetMarginTop() const;
    double GetMarginLeft() const;
    double GetMarginRight() const;
    double GetMarginBottom() const;
    void SetMarginTop(double inches);
    void SetMarginLeft(double inches);
    void SetMarginRight(double inches);
    void SetMarginBottom(double inches);
    void ResizePage() override;

    // ---- Selection and mouse editing ---------------------------------------------------------
    void ScanControls(QObject *Sender, TKzwScanControls vAction);
    bool SelectObject(const QString &vName);
    TKzwControl *GetActiveControl() const;
    void PlaceGuide(TKzwGuideMode vMode, int vPos);
    void BringToFront();
    void SendToBack();
    /// Delete deletes the selection; Ctrl with an arrow moves it by a pixel, Shift with an
    /// arrow sizes it. False for any other key.
    bool KeyCommand(int key, Qt::KeyboardModifiers modifiers);
    int SelectedCount() const { return fSelectedCount; }
    TKzwLayoutAction Action() const { return fAction; }

    /// The design controls in the page's child order (back to front).
    QList<TKzwControl *> DesignControls() const;
    QList<TKzwGuide *> Guides() const;
    /// The first design control of that name (case ignored), or none.
    TKzwControl *ControlByName(const QString &vName) const;

    // ---- Placement, names, clipboard, edits --------------------------------------------------
    QString PlaceLabel(const QString &vName, const QString &vCaption, int vLeft, int vTop,
                       int vHeight, int vWidth);
    QString PlaceMemo(const QString &vName, const QStringList *vMemo, int vLeft, int vTop,
                      int vHeight, int vWidth);
    QString PlaceRectangle(const QString &vName, int vLeft, int vTop, int vHeight, int vWidth);
    QString PlaceCircle(const QString &vName, int vLeft, int vTop, int vHeight, int vWidth);
    QString PlaceLine(const QString &vName, int vLeft, int vTop, int vHeight, int vWidth);
    QString PlaceImage(const QString &vName, const QString &vFileName, int vLeft, int vTop,
                       int vHeight, int vWidth);
    QString PlaceBarcode(const QString &vName, const QString &vCaption, int vLeft, int vTop,
                         int vHeight, int vWidth);
    QString PlaceObject(TKzwPlaceTool tool, int X, int Y);
    /// Places labels for result columns dropped at (X, Y).
    void DropFields(const TKzwFieldDrop &drop, int X, int Y);

    bool CheckName(const QString &vName, bool vShowErrors) const;
    QString AutoName(const QString &vName, TKzwLayoutObject vType) const;
    bool EditName(const QString &vName, const QString &vValue);

    bool CopyObjects();
    bool CutObjects();
    bool PasteObjects();
    /// The number of copies the surface's own clipboard holds.
    int ClipboardCount() const;

    bool EditObject(TKzwValueType vType, const QVariant &value);
    bool EditTop(int value) { return EditObject(kzwValueTop, value); }
    bool EditLeft(int value) { return EditObject(kzwValueLeft, value); }
    bool EditHeight(int value) { return EditObject(kzwValueHeight, value); }
    bool EditWidth(int value) { return EditObject(kzwValueWidth, value); }
    bool EditBackground(TColor value) { return EditObject(kzwValueBackground, int(value)); }
    bool EditForeground(TColor value) { return EditObject(kzwValueForeground, int(value)); }
    bool EditAlignment(TAlignment value) { return EditObject(kzwValueAlignment, int(value)); }
    bool EditCaption(const QString &value) { return EditObject(kzwValueCaption, value); }
    bool EditMemo(const QStringList &value) { return EditObject(kzwValueMemo, value); }
    bool EditFileName(const QString &value) { return EditObject(kzwValueFileName, value); }
    bool EditLineWidth(int value) { return EditObject(kzwValueLineWidth, value); }
    bool EditLineStyle(TPenStyle value) { return EditObject(kzwValueLineStyle, int(value)); }
    /// Font of the selected labels and memos; colour kept when vColor is -1.
    bool EditFont(const QString &vFont, int vSize, TFontStyles vStyle, TColor vColor);
    bool EditCaptionByName(const QString &vName, const QString &vValue);
    bool EditDefaultFont(const QString &vFont, int vSize, TFontStyles vStyle, TColor vColor);

public slots:
    // The report window's Insert and Edit commands (objects go to the point 40, 40).
    void InsertLabel();
    void InsertMemo();
    void InsertRectangle();
    void InsertCircle();
    void InsertHorzLine();
    void InsertVertLine();
    void InsertImage();
    void InsertDate();
    void InsertTime();
    void InsertPageNumber();
    void InsertPageCount();
    void EditCut();
    void EditCopy();
    void EditPaste();
    void EditDelete();
    void EditSelectAll();

public:
    std::function<void(QWidget *sender)> OnFontChange;
    std::function<void(TKzwLayout *sender)> OnReportSetup;
    std::function<void(TKzwLayout *sender)> OnModifyReport;
    std::function<void(int context)> OnRequestHelp;
    std::function<void(int mode, QStringList &list)> OnRequestFields;
    /// Shows the design window on a page: 0 arrange, 1 place, 2 customise, 3 the caption.
    std::function<void(int page)> OnShowDesigner;
    /// The selection changed, or the selected objects moved or were sized: the count and the
    /// first selected control (none when nothing is selected).
    std::function<void(int count, TKzwControl *control)> OnSelectionChange;

    QMenu *popMenu;
    QAction *popArrangeSections;
    QAction *popPlaceObjects;
    QAction *popCustomizeObjects;
    QAction *popEditCaption;
    QAction *popCut;
    QAction *popCopy;
    QAction *popPaste;
    QAction *popClear;
    QAction *popSelectAll;
    QAction *popAlign;
    QAction *popGridNone;
    QAction *popGrid2;
    QAction *popGrid4;
    QAction *popGrid8;
    QAction *popAlignToGrid;
    QAction *popBringToFront;
    QAction *popSendToBack;
    QAction *popPageSetup;

    bool AutoSelect = true;
    bool ShowCheckNameError = true;
    TKzwGuideMode GuideMode = kzwGuideHorizontal;
    /// The design window's armed tool; a press on the page places it.
    TKzwPlaceTool PlaceTool = kzwToolNone;
    std::array<TKzwSectionRecord, SectionSlots> Sections;
    bool IsChanged = false;
    bool IsResetting = false;
    TkzwFont *DefaultFont;
    TAlignment DefaultAlignment = taLeftJustify;
    TColor DefaultBackground = clWhite;
    TColor DefaultForeground = clBlack;
    int DefaultLineWidth = 1;
    TPenStyle DefaultLineStyle = psSolid;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Feedback;

    void hook(QWidget *control);
    TKzwSection *makeDivider(int top);
    int dividerTopBefore(int slot) const;
    void moveBelow(int startY, int newTop);
    void deleteControl(TKzwControl *control);
    void addToSelection(TKzwControl *control);
    void placeCommon(TKzwControl *control, const QString &name, TKzwLayoutObject kind, int left,
                     int top, int height, int width);
    void applyLabelDefaults(TKzwCustomLabel *label);
    void applyPenDefaults(TKzwShape *shape);
    /// Places what a tool makes, at its default size, with its top left at (X, Y).
    QString placeToolAt(TKzwPlaceTool tool, int X, int Y);
    void snapToGuides();
    void showFeedback(const QList<QRect> &rects);
    void hideFeedback();
    QList<QRect> movedSelection() const;
    void openPopup(const QPoint &globalPos);
    void notifySelection();

    void pageMouseDown(QWidget *sender, QMouseEvent *event);
    void pageMouseMove(QWidget *sender, QMouseEvent *event);
    void pageMouseUp(QWidget *sender, QMouseEvent *event);
    void frameMouseDown(QMouseEvent *event);
    void frameMouseMove(QMouseEvent *event);
    void frameMouseUp(QMouseEvent *event);
    void pagePaint(QPainter &painter);
    void stripPaint(QPainter &painter);

    TkzwReport *fReport = nullptr;
    TKzwLayoutAction fAction = kzwLayoutNone;
    Qt::CursorShape fCursor = Qt::ArrowCursor;
    TKzwRect fRect;
    TKzwRect fTempRect;
    bool fIsMouseDown = false;
    bool fLabelsActive = false;
    int fHeight = 0;
    int fWidth = 0;
    int fSelectedCount = 0;
    QPoint fOffsetMouse;
    QPoint fStartMouse;
    int fSectionMin = 0;
    TKzwLayoutGrid fGrid = kzwGridNone;
    /// The widget the held button was pressed on.
    QPointer<QWidget> fSender;
    /// Copies held between a copy and a paste, as report objects.
    std::vector<std::unique_ptr<TkqbObject>> fInternalClipboard;
    Feedback *fFeedback;
    /// A guide being dragged from a ruler: where the press was, and whether it has moved far
    /// enough to be a drag.
    bool fRulerPressed = false;
    bool fRulerDragging = false;
    QPoint fRulerStart;
};

/// The report section type of a surface's section type, and back.
TkqbSectionType ToReportType(TKzwSectionType type);
TkqbSectionMode ToReportMode(TKzwSectionMode mode);
