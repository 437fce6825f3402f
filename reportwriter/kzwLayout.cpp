/*
 * Implements the design surface for a report: sections, objects and guides are child widgets of
 * the page, built from the report by LoadReport and written back by SaveReport. Mouse events of
 * the page and of hooked children pass through eventFilter to the press, move and release
 * handlers, which share fAction, fRect, fSender and fOffsetMouse as the state of one gesture.
 * Keyboard, menu and mouse commands mostly act through ScanControls on the selected controls. The
 * selection lives in each control's state and in fSelectedCount, which have to agree. Edits report
 * themselves through ModifyReport, which stays silent while a layout is being reset.
 */
#include "reportwriter/kzwLayout.h"

#include "platform/core/Captions.h"

#include "controls/core/DpiScaling.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Controls.h"
#include "querytool/core/ObjectText.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/kqbUtilUI.h"
#include "reportwriter/core/kzwReport.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>

namespace {

/// Where the Insert commands put a new object: near the top left of the page.
constexpr int kInsertAt = 40;

// A marker LoadReport passes as file name, so that PlaceImage neither asks for a file nor reads
// one; the picture then comes from the report object.
const QString kNoneFile = QStringLiteral("<none>");

int layoutRound(double value)
{
    // Halves go to the even neighbour under the default rounding mode: 28.5 gives 28, 29.5 gives
    // 30.
    return int(std::nearbyint(value));
}

void errorBox(const QString &text)
{
    MsgBox(text, mtError, TMsgDlgButtons(mbOK));
}

bool isLabelKind(const TKzwControl *control)
{
    // Memos count too, since they derive from the same label base class.
    return qobject_cast<const TKzwCustomLabel *>(control) != nullptr;
}

int gridStep(TKzwLayoutGrid grid)
{
    switch (grid) {
    case kzwGridTwoByTwo:
        return 2;
    case kzwGridFourByFour:
        return 4;
    case kzwGridEightByEight:
        return 8;
    default:
        // Zero means no snapping; pageMouseMove tests for it before dividing by the step.
        return 0;
    }
}

QString kindWord(TKzwLayoutObject type)
{
    // Indexed by the numeric value of the object type, so the words have to keep the order of that
    // enumeration. AutoName builds default names from them, such as Memo1.
    static const char *const words[] = {"Label",         "Memo",   "Rich Text",
                                        "Rectangle",     "Circle", "Horizontal Line",
                                        "Vertical Line", "Image",  "Barcode"};
    const int index = int(type);
    return index >= 0 && index < 9 ? QString::fromLatin1(words[index]) : QStringLiteral("Object");
}

/// The report object a design control stands for, with its name, geometry and display values.
/// Lines take their kind from their geometry, as the report's line operation does.
std::unique_ptr<TkqbObject> reportObjectOf(const TKzwControl *control)
{
    // Stays empty for kinds without a report counterpart, and callers have to expect that.
    std::unique_ptr<TkqbObject> object;
    switch (control->ObjectType()) {
    case kzwLayoutLabel:
    case kzwLayoutMemo: {
        const auto *from = static_cast<const TKzwCustomLabel *>(control);
        std::unique_ptr<TkqbLabel> label;
        // A memo carries its text as lines and a plain label as a caption; alignment, font and
        // colour are shared and copied below for both.
        if (const auto *memo = qobject_cast<const TKzwMemo *>(control)) {
            auto made = std::make_unique<TkqbMemo>();
            made->SetMemo(memo->Memo());
            label = std::move(made);
        } else {
            label = std::make_unique<TkqbLabel>();
            label->Caption = from->Caption;
        }
        label->Alignment = from->Alignment();
        label->Font->Assign(*from->Font);
        label->Color = from->Color;
        object = std::move(label);
        break;
    }
    case kzwLayoutRectangle:
    case kzwLayoutCircle:
    case kzwLayoutHorzLine:
    case kzwLayoutVertLine: {
        const auto *from = static_cast<const TKzwShape *>(control);
        auto shape = std::make_unique<TkqbShape>();
        // Converted by number, so the design and report enumerations have to give the shape kinds
        // the same values.
        shape->ObjectType = TkqbObjectType(control->ObjectType());
        // A line that was resized may have changed direction since it was placed. Width 14 by
        // height 300 is vertical; equal sides count as horizontal.
        if (shape->ObjectType == kqbObjectHorzLine || shape->ObjectType == kqbObjectVertLine)
            shape->ObjectType =
                control->width() < control->height() ? kqbObjectVertLine : kqbObjectHorzLine;
        shape->Pen->Assign(*from->Pen);
        shape->Brush->Assign(*from->Brush);
        object = std::move(shape);
        break;
    }
    case kzwLayoutImage: {
        auto image = std::make_unique<TkqbImage>();
        image->SetImage(static_cast<const TKzwImage *>(control)->Bitmap());
        object = std::move(image);
        break;
    }
    // A kind not handled above, such as a barcode, yields null, and both saving and copying pass
    // over it.
    default:
        return nullptr;
    }
    // Name, tag and geometry are common to the kinds and are set once, after the kind-specific
    // part.
    object->SetName(control->ObjectName());
    object->Tag = control->Tag;
    object->Left = control->x();
    object->Top = control->y();
    object->Height = control->height();
    object->Width = control->width();
    return object;
}

/// An independent copy of a report object, made by writing it as object text and reading the
/// text back.
std::unique_ptr<TkqbObject> copyThroughText(const TkqbObject &object)
{
    RegisterKzwObjectClasses();
    std::unique_ptr<QObject> read(querytool::ReadObjectText(querytool::WriteObjectText(&object)));
    // The reader's result stays owned by read until its type is confirmed. On a match, ownership
    // moves to the returned pointer; an object of another type is destroyed here and the caller
    // gets null.
    if (auto *copy = qobject_cast<TkqbObject *>(read.get())) {
        read.release();
        return std::unique_ptr<TkqbObject>(copy);
    }
    return nullptr;
}

} // namespace

TkqbSectionType ToReportType(TKzwSectionType type)
{
    // Works by number, so both enumerations have to list the section types in the same order.
    return TkqbSectionType(int(type));
}

TkqbSectionMode ToReportMode(TKzwSectionMode mode)
{
    // Works by number as well; header and footer need equal values on both sides.
    return TkqbSectionMode(int(mode));
}

/// The rectangles of a drag, drawn over everything on the page until the button is released.
class TKzwLayout::Feedback : public QWidget
{
public:
    explicit Feedback(QWidget *parent) : QWidget(parent)
    {
        // The widget covers the whole page while shown; without this attribute it would sit
        // between the pointer and the controls beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    // In page coordinates, because the widget is laid over the page from its origin.
    QList<QRect> Rects;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPen pen(Qt::black);
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline extends one pixel beyond the given width and height, so the
        // rectangle is shrunk to keep its border inside the object's own area.
        for (const QRect &rect : std::as_const(Rects))
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
};

// ---- Construction ----------------------------------------------------------------------------

TKzwLayout::TKzwLayout(QWidget *parent) : TkzwFrame(parent), DefaultFont(new TkzwFont(this))
{
    RegisterKzwObjectClasses();
    setFocusPolicy(Qt::StrongFocus);
    // The zoom fields are set directly, without SetZoom, so no zoom handler is called; ResizePage
    // at the end of the constructor applies them.
    fZoom = kzwZoom100;
    fZoomPercent = 100;
    SetStatusMode(kzwStatusLayout);

    DefaultFont->Name = QStringLiteral("Arial");
    DefaultFont->Style = {};
    DefaultFont->Color = clBlack;
    // The size shrinks as the resolution grows: 10 at 96 dots per inch, 10 / 1.25 = 8 at 120, and
    // 6.67 rounded to 7 at 144.
    DefaultFont->SetSize(ActualWindowsDPI == 96 ? 10 : layoutRound(10 / (ActualWindowsDPI / 96.0)));

    // A child of the page, so drag rectangles share the controls' coordinates; showFeedback raises
    // it above objects added later.
    fFeedback = new Feedback(Page);
    pntPage->OnPaint = [this](TKzwPaintBox *, QPainter &painter) { pagePaint(painter); };
    // Moves have to arrive without a pressed button too, for the coordinates in the status line
    // and the sizing cursors.
    pntPage->setMouseTracking(true);
    pntPage->installEventFilter(this);
    // Rulers and the section strip are painted on the frame surface, so guide drags and section
    // tooltips are picked up from there.
    pntFrame->installEventFilter(this);
    // Having this handler set also makes the base class repaint the surface after a vertical
    // scroll, which keeps the strip level with the page.
    OnFramePaint = [this](QWidget *, QPainter &painter) { stripPaint(painter); };

    // A slot has a fixed type and mode. They are written once here, and ResetLayout leaves them
    // alone when it clears the rest of a record.
    for (int slot = 0; slot < SectionSlots; ++slot) {
        TKzwSectionRecord &record = Sections[std::size_t(slot)];
        record.TypeCode = TKzwSectionType(SectionTypeOfSlot(slot));
        record.ModeCode = TKzwSectionMode(SectionModeOfSlot(slot));
    }

    popMenu = new QMenu(Page);
    const auto item = [this](QMenu *menu, const QString &caption, auto handler) {
        QAction *action = menu->addAction(caption);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // Builds a handler that keeps its page number by value. OnShowDesigner is tested when the
    // command runs, so the host can set it after construction.
    const auto designer = [this](int page) {
        return [this, page] {
            if (OnShowDesigner)
                OnShowDesigner(page);
        };
    };
    popArrangeSections = item(popMenu, QStringLiteral("&Arrange Sections"), designer(0));
    popPlaceObjects = item(popMenu, QStringLiteral("&Place Objects"), designer(1));
    popCustomizeObjects = item(popMenu, QStringLiteral("&Customize Objects"), designer(2));
    popEditCaption = item(popMenu, QStringLiteral("&Edit Caption"), designer(3));
    popMenu->addSeparator();
    popCut = item(popMenu, QStringLiteral("Cu&t"), [this] { CutObjects(); });
    popCopy = item(popMenu, QStringLiteral("Cop&y"), [this] { CopyObjects(); });
    popPaste = item(popMenu, QStringLiteral("&Paste"), [this] { PasteObjects(); });
    popClear = item(popMenu, QStringLiteral("C&lear"),
                    [this] { ScanControls(popClear, kzwScanDeleteControls); });
    popSelectAll = item(popMenu, QStringLiteral("&Select All"),
                        [this] { ScanControls(popSelectAll, kzwScanSelectAll); });
    popMenu->addSeparator();
    auto *align = new QMenu(QStringLiteral("&Align"), popMenu);
    popAlign = popMenu->addMenu(align);
    // Menu entries for the grid carry their grid by value, because the handler outlives this
    // helper. Their check marks are refreshed in openPopup.
    const auto gridItem = [&](const QString &caption, TKzwLayoutGrid grid) {
        QAction *action = item(align, caption, [this, grid] { SetGrid(grid); });
        action->setCheckable(true);
        return action;
    };
    popGridNone = gridItem(QStringLiteral("&No Grid"), kzwGridNone);
    popGrid2 = gridItem(QStringLiteral("&2 x 2 Grid"), kzwGridTwoByTwo);
    popGrid4 = gridItem(QStringLiteral("&4 x 4 Grid"), kzwGridFourByFour);
    popGrid8 = gridItem(QStringLiteral("&8 x 8 Grid"), kzwGridEightByEight);
    align->addSeparator();
    popAlignToGrid = item(align, QStringLiteral("Align To &Grid"), [] {});
    popBringToFront = item(align, QStringLiteral("Bring To &Front"), [this] { BringToFront(); });
    popSendToBack = item(align, QStringLiteral("Send To &Back"), [this] { SendToBack(); });
    // The stacking and grid commands are not offered: the grid stays as the host sets it.
    popAlign->setVisible(false);
    QAction *hiddenSeparator = popMenu->addSeparator();
    hiddenSeparator->setVisible(false);
    popPageSetup = item(popMenu, QStringLiteral("&Page Setup"), [this] {
        if (OnReportSetup)
            OnReportSetup(this);
    });

    TKzwLayout::ResizePage();
}

TKzwLayout::~TKzwLayout() = default;

// ---- The report ------------------------------------------------------------------------------

void TKzwLayout::SetReport(TkzwReport *report)
{
    // A null pointer is accepted: LoadReport then leaves an empty layout behind.
    fReport = report;
    LoadReport();
}

void TKzwLayout::LoadReport()
{
    // Clears the old content even when there is no report to read, and without the default
    // sections, since the report brings its own.
    ResetLayout(false);
    if (!fReport)
        return;
    fPageHeight = fReport->Page->PageHeight;
    fPageWidth = fReport->Page->PageWidth;
    // Page size comes before the sections, because makeDivider takes the page's current width.
    ResizePage();
    fLabelsActive = fReport->Labels->Active;
    for (int slot = 0; slot < SectionSlots; ++slot) {
        // Missing or inactive sections are passed over; their records keep the cleared values from
        // ResetLayout.
        const TkqbSection *section = fReport->GetSections(slot);
        if (!section || !section->IsActive)
            continue;
        TKzwSectionRecord &record = Sections[std::size_t(slot)];
        record.GroupField = section->GroupField;
        record.NewPage = section->StartPage;
        record.NewPageNo = section->StartNumber;
        record.PrintSection = section->IsPrinted;
        record.RepeatGroupHeader = section->RepeatGroupHeader;
        record.KeepGroup = false;
        // Position is the y of the section's lower edge on the page, not its height. SaveReport
        // writes the divider's y back to the same field.
        record.Section = makeDivider(section->Position);
    }
    // Names from the report that are blank or already taken get an automatic replacement without
    // an error box.
    ShowCheckNameError = false;
    for (int i = 0; i < fReport->ObjectCount(); ++i) {
        const TkqbObject *object = fReport->GetObjects(i);
        const QString name = object->Name();
        QString placed;
        switch (object->ObjectType) {
        case kqbObjectLabel: {
            const auto *label = qobject_cast<const TkqbLabel *>(object);
            // The Place methods take height before width, the reverse of Qt's order; placeCommon
            // swaps them back.
            placed = PlaceLabel(name, label ? label->Caption : QString(), object->Left, object->Top,
                                object->Height, object->Width);
            break;
        }
        case kqbObjectMemo: {
            const auto *memo = qobject_cast<const TkqbMemo *>(object);
            // A list is passed even when it is empty, so here the memo's lines come from the
            // report and not from the memo's own default.
            const QStringList lines = memo ? memo->Memo() : QStringList();
            placed =
                PlaceMemo(name, &lines, object->Left, object->Top, object->Height, object->Width);
            break;
        }
        case kqbObjectRectangle:
            placed = PlaceRectangle(name, object->Left, object->Top, object->Height, object->Width);
            break;
        case kqbObjectCircle:
            placed = PlaceCircle(name, object->Left, object->Top, object->Height, object->Width);
            break;
        case kqbObjectHorzLine:
        case kqbObjectVertLine:
            placed = PlaceLine(name, object->Left, object->Top, object->Height, object->Width);
            break;
        case kqbObjectImage:
            // The marker keeps PlaceImage from opening a file dialog during loading.
            placed = PlaceImage(name, kNoneFile, object->Left, object->Top, object->Height,
                                object->Width);
            break;
        default:
            break;
        }
        // Nothing was placed for this object, so there is no control to hand its values to.
        if (placed.isEmpty())
            continue;
        // The Place methods return a name and not the control, so it is looked up again by the
        // name really used, which may differ from the report's. Assign runs afterwards because
        // placing has already applied the design defaults.
        const QList<TKzwControl *> controls = DesignControls();
        // The control just placed is the newest child; labels were brought to the front.
        for (auto it = controls.crbegin(); it != controls.crend(); ++it) {
            if (CompareText((*it)->ObjectName(), placed) == 0) {
                (*it)->Assign(object);
                (*it)->Tag = object->Tag;
                break;
            }
        }
    }
    ShowCheckNameError = true;
    // With AutoSelect on, placing selected the new controls; this clears them, resets the count
    // and informs the host.
    ScanControls(this, kzwScanSelectNone);
    // Loading is not an edit, so the flag is cleared after the steps that fill the layout.
    IsChanged = false;
    RefreshFrame();
}

void TKzwLayout::SaveReport()
{
    if (!fReport)
        return;
    fReport->Labels->Active = fLabelsActive;
    // Sections are switched off first and then activated again one by one, so a section deleted in
    // the design does not remain active in the report.
    fReport->ClearSections(false);
    for (int slot = 0; slot < SectionSlots; ++slot) {
        const TKzwSectionRecord &record = Sections[std::size_t(slot)];
        // The divider is the sign that a slot is in use; without one the record is not saved.
        if (!record.Section)
            continue;
        TkqbSection *section = fReport->GetSections(slot);
        // The counterpart of makeDivider in LoadReport: the lower edge is stored, in page pixels.
        section->Position = record.Section->y();
        section->GroupField = record.GroupField;
        section->StartPage = record.NewPage;
        section->StartNumber = record.NewPageNo;
        section->IsPrinted = record.PrintSection;
        section->RepeatGroupHeader = record.RepeatGroupHeader;
        section->IsActive = true;
    }
    // Objects are not matched with their earlier versions; the list is emptied and rebuilt from
    // the controls, in stacking order from the bottom up.
    fReport->ClearObjects();
    for (const TKzwControl *control : DesignControls()) {
        // Releasing the pointer passes ownership to the report. Kinds for which reportObjectOf
        // returns null are left out.
        if (std::unique_ptr<TkqbObject> object = reportObjectOf(control))
            fReport->LoadObject(object.release());
    }
    IsChanged = false;
}

void TKzwLayout::ResetLayout(bool bIsDefault)
{
    // Mutes ModifyReport, which AddSection would otherwise trigger for the default sections.
    IsResetting = true;
    for (TKzwSectionRecord &record : Sections) {
        // The pointer is cleared before the divider is deleted, so the record does not refer to a
        // dead widget.
        delete std::exchange(record.Section, nullptr);
        record.GroupField.clear();
        record.KeepGroup = record.NewPage = record.NewPageNo = record.RepeatGroupHeader = false;
        // A section prints unless told otherwise, so this flag starts true while the others start
        // false.
        record.PrintSection = true;
    }
    // DesignControls returns a separate list, so deleting the page's children does not disturb the
    // loop.
    for (TKzwControl *control : DesignControls())
        delete control;
    for (TKzwGuide *guide : Guides())
        delete guide;
    fLabelsActive = false;
    // The controls were deleted directly and not through deleteControl, so the count has to be
    // reset by hand.
    fSelectedCount = 0;
    // The default layout has report and page headers, one detail section and the matching footers.
    // AddSection finds the slot and position for each.
    if (bIsDefault) {
        AddSection(kzwReport, kzwHeader, ::CalcPixels(150), QString());
        AddSection(kzwPage, kzwHeader, ::CalcPixels(100), QString());
        AddSection(kzwDetail, kzwHeader, ::CalcPixels(100), QString());
        AddSection(kzwPage, kzwFooter, ::CalcPixels(100), QString());
        AddSection(kzwReport, kzwFooter, ::CalcPixels(100), QString());
    }
    IsResetting = false;
    IsChanged = false;
}

// ---- Sections --------------------------------------------------------------------------------

void TKzwLayout::hook(QWidget *control)
{
    // Dividers, controls and guides have to pass through here; without the filter their mouse
    // events would not reach the page handlers, and without tracking they would give no hover
    // moves.
    control->installEventFilter(this);
    control->setMouseTracking(true);
}

TKzwSection *TKzwLayout::makeDivider(int top)
{
    // A section is represented by a line one pixel high at its lower edge; its upper edge is the
    // nearest divider above.
    auto *divider = new TKzwSection(Page);
    divider->setGeometry(0, top, Page->width(), 1);
    hook(divider);
    // A child created after its parent has been shown stays hidden until it is shown itself.
    divider->show();
    return divider;
}

// Finds the nearest divider in a lower slot, skipping unused ones, and gives 0 when there is none.
// GetSectionTop differs there: it starts the first section at the top margin.
int TKzwLayout::dividerTopBefore(int slot) const
{
    for (int before = slot - 1; before >= 0; --before) {
        if (const TKzwSection *divider = Sections[std::size_t(before)].Section)
            return divider->y();
    }
    return 0;
}

// Returns the top of the new section, or -1 if it was refused. With the previous divider at 250
// and a height of 100, widgets from 251 down move by 100, the new divider goes to 350 and the
// result is 251.
int TKzwLayout::AddSection(TKzwSectionType vType, TKzwSectionMode vMode, int vHeight,
                           const QString &vGroupField)
{
    const TkqbSectionType type = ToReportType(vType);
    const TkqbSectionMode mode = ToReportMode(vMode);
    // The request is checked before anything moves, so a refusal leaves the layout as it was.
    const QString refusal = SectionRequestError(type, mode, vGroupField);
    if (!refusal.isEmpty()) {
        errorBox(refusal);
        return -1;
    }
    // The engine refuses a field grouped twice whatever its case; so does the slot search.
    const int slot = FindSectionSlot(
        type, mode, vGroupField,
        [this](int s) { return Sections[std::size_t(s)].Section != nullptr; },
        [this](int s) { return Sections[std::size_t(s)].GroupField; });
    // No free slot is left for this kind of section.
    if (slot < 0) {
        errorBox(SectionMaximumError(type, mode, vGroupField));
        return -1;
    }
    const int p = dividerTopBefore(slot);
    // Room is made just when a section follows. If the new one is the last, objects already lying
    // below keep their place and may fall inside it.
    bool laterActive = false;
    for (int after = slot + 1; after < SectionSlots; ++after)
        laterActive = laterActive || Sections[std::size_t(after)].Section != nullptr;
    if (laterActive)
        moveBelow(p + 1, p + 1 + vHeight);
    TKzwSectionRecord &record = Sections[std::size_t(slot)];
    record.Section = makeDivider(p + vHeight);
    // Other section types ignore the field, so it is not stored for them.
    if (vType == kzwGroup)
        record.GroupField = vGroupField;
    // Also needed when nothing was moved, since moveBelow reports the change solely when it runs.
    ModifyReport();
    RefreshFrame();
    return p + 1;
}

// Returns false when the slot is empty, the deletion is not permitted or the user declines.
// Objects lying wholly inside the section go with it, and what follows moves up to close the gap.
bool TKzwLayout::DeleteSection(int iSection, bool bPromptUser)
{
    if (iSection < 0 || iSection >= SectionSlots || !Sections[std::size_t(iSection)].Section)
        return false;
    TKzwSectionRecord &record = Sections[std::size_t(iSection)];
    if (record.TypeCode == kzwDetail) {
        errorBox(QStringLiteral("Error: Cannot delete detail section."));
        return false;
    }
    const int opposite = GetSectionOpposite(iSection);
    // The footer has to go first; a footer can be deleted while its header stays.
    if (record.ModeCode == kzwHeader && opposite >= 0 && Sections[std::size_t(opposite)].Section) {
        errorBox(QStringLiteral("Error: Cannot delete a header with an active footer."));
        return false;
    }
    if (bPromptUser && MsgBox(QStringLiteral("Delete [") + GetSectionDesc(iSection) +
                                  QStringLiteral("] and its objects?"),
                              mtConfirmation, TMsgDlgButtons(mbYes) | mbNo) != mrYes)
        return false;
    // Both edges are read before the divider is deleted, because they define the objects to remove
    // and the distance to close.
    const int b = record.Section->y();
    const int t = dividerTopBefore(iSection);
    for (TKzwControl *control : DesignControls()) {
        // An object crossing either edge is kept; it must fit between them to be deleted.
        if (control->y() >= t && control->y() + control->height() <= b)
            deleteControl(control);
    }
    delete std::exchange(record.Section, nullptr);
    // With edges at 150 and 250, widgets from 250 down move up by 100, so a divider at 350 ends at
    // 250. The section's own divider is already gone and takes no part.
    moveBelow(b, t);
    RefreshFrame();
    ModifyReport();
    return true;
}

void TKzwLayout::deleteControl(TKzwControl *control)
{
    // Keeps the count in step with the selection. Code that deletes a single control should come
    // through here and must not use the pointer afterwards.
    if (control->Selected() != kzwSelectedNone)
        --fSelectedCount;
    // The control may be the one a gesture started on, so the remembered sender is dropped with
    // it.
    if (fSender == control)
        fSender = nullptr;
    delete control;
}

QString TKzwLayout::GetSectionDesc(int vIndex) const
{
    // An index outside the slots gives an empty text; the slot does not have to be in use.
    if (vIndex < 0 || vIndex >= SectionSlots)
        return QString();
    const TKzwSectionRecord &record = Sections[std::size_t(vIndex)];
    QString text;
    switch (record.TypeCode) {
    case kzwReport:
        text = QStringLiteral("Report");
        break;
    case kzwPage:
        text = QStringLiteral("Page");
        break;
    case kzwGroup:
        text = QStringLiteral("Group");
        break;
    case kzwDetail:
        // Detail slots begin at 13, so slot 13 reads Detail 1. Details have neither header nor
        // footer, hence the early return.
        return QStringLiteral("Detail ") + QString::number(vIndex - 12);
    }
    text += record.ModeCode == kzwHeader ? QStringLiteral(" Header") : QStringLiteral(" Footer");
    if (record.TypeCode == kzwGroup)
        text += QStringLiteral(": ") + record.GroupField;
    return text;
}

QString TKzwLayout::GetSectionAbbrev(int vIndex) const
{
    if (vIndex < 0 || vIndex >= SectionSlots)
        return QString();
    // The short form leaves out a group's field; BandCaption adds it where wanted.
    const TKzwSectionRecord &record = Sections[std::size_t(vIndex)];
    switch (record.TypeCode) {
    case kzwReport:
        return record.ModeCode == kzwHeader ? QStringLiteral("RH") : QStringLiteral("RF");
    case kzwPage:
        return record.ModeCode == kzwHeader ? QStringLiteral("PH") : QStringLiteral("PF");
    case kzwGroup:
        return record.ModeCode == kzwHeader ? QStringLiteral("GH") : QStringLiteral("GF");
    case kzwDetail:
        return QStringLiteral("D") + QString::number(vIndex - 12);
    }
    return QString();
}

int TKzwLayout::GetSectionBottom(int vIndex) const
{
    // A result of -1 marks an invalid index or an unused slot; 0 would be a possible position.
    if (vIndex < 0 || vIndex >= SectionSlots || !Sections[std::size_t(vIndex)].Section)
        return -1;
    return Sections[std::size_t(vIndex)].Section->y();
}

// The top is the nearest divider above, or the top margin for the first section: 0.3 inch at 96
// pixels per inch is 28.8, so 29.
int TKzwLayout::GetSectionTop(int vIndex) const
{
    if (vIndex < 0 || vIndex >= SectionSlots || !Sections[std::size_t(vIndex)].Section)
        return -1;
    for (int before = vIndex - 1; before >= 0; --before) {
        if (const TKzwSection *divider = Sections[std::size_t(before)].Section)
            return divider->y();
    }
    return layoutRound(GetMarginTop() * zbvPixelsPerInch);
}

int TKzwLayout::GetSectionHeight(int vIndex) const
{
    const int top = GetSectionTop(vIndex);
    // An unused slot has no height, which is recognised by the -1 from GetSectionTop before the
    // divider is used.
    return top < 0 ? 0 : Sections[std::size_t(vIndex)].Section->y() - top;
}

// Searches the sections in use and returns the slot, or -1. The group field matters for group
// sections alone and is compared without regard to case.
int TKzwLayout::GetSectionIndex(TKzwSectionType vType, TKzwSectionMode vMode,
                                const QString &vGroupField) const
{
    for (int slot = 0; slot < SectionSlots; ++slot) {
        const TKzwSectionRecord &record = Sections[std::size_t(slot)];
        if (record.Section && record.TypeCode == vType && record.ModeCode == vMode &&
            (vType != kzwGroup || CompareText(record.GroupField, vGroupField) == 0))
            return slot;
    }
    return -1;
}

int TKzwLayout::GetSectionCount() const
{
    // A label layout counts as one band, whatever the section records hold.
    if (fLabelsActive)
        return 1;
    int count = 0;
    for (const TKzwSectionRecord &record : Sections)
        count += record.Section ? 1 : 0;
    return count;
}

int TKzwLayout::GetControlCount() const
{
    return int(DesignControls().size());
}

void TKzwLayout::MoveSections()
{
    // Uses the state left by a section drag: where the press began and where the feedback line
    // stands now.
    moveBelow(fStartMouse.y(), fRect.Top);
}

// Shifts design widgets lying at or below startY by the same distance, so that something at startY
// lands on newTop. With 300 and 340, a control at 310 goes to 350. Widgets that start higher stay,
// even if they reach past startY.
void TKzwLayout::moveBelow(int startY, int newTop)
{
    for (QObject *child : Page->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // The page also owns its paint box, the drag feedback and the context menu, and those must
        // not move with the design.
        if (!widget || widget == pntPage || widget == fFeedback ||
            !(qobject_cast<TKzwControl *>(widget) || qobject_cast<TKzwSection *>(widget) ||
              qobject_cast<TKzwGuide *>(widget)))
            continue;
        if (widget->y() >= startY)
            widget->move(widget->x(), newTop + widget->y() - startY);
    }
    ModifyReport();
}

// Makes or removes space in both directions on its own terms: the vertical test looks at y and the
// horizontal one at x, so a widget can move by one, both or neither. A zero adjustment switches
// that direction off.
void TKzwLayout::AdjustTopLeft(int vTopPos, int vTopAdjust, int vLeftPos, int vLeftAdjust)
{
    for (QObject *child : Page->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget == pntPage || widget == fFeedback || widget == popMenu)
            continue;
        auto *guide = qobject_cast<TKzwGuide *>(widget);
        // A vertical guide spans the page from top to bottom, so shifting it down would have no
        // meaning; it takes part in the sideways move instead.
        const bool verticalGuide = guide && guide->Mode == kzwGuideVerticle;
        if (widget->y() >= vTopPos && vTopAdjust != 0 && !verticalGuide) {
            widget->move(widget->x(), widget->y() + vTopAdjust);
            ModifyReport();
        }
        // Sideways, controls and vertical guides move. Dividers and horizontal guides span the
        // full width and stay at their x.
        if (widget->x() >= vLeftPos && vLeftAdjust != 0 && !qobject_cast<TKzwSection *>(widget) &&
            (qobject_cast<TKzwControl *>(widget) || verticalGuide)) {
            widget->move(widget->x() + vLeftAdjust, widget->y());
            ModifyReport();
        }
    }
}

QString TKzwLayout::BandCaption(int vIndex, const QFontMetrics &metrics) const
{
    // The caption is drawn along the strip, so its text width has to fit the band's height. Bands
    // of 9 pixels or less after the deduction get no caption.
    const int h = GetSectionHeight(vIndex) - 2;
    if (h <= 9)
        return QString();
    QString caption = GetSectionDesc(vIndex);
    if (metrics.horizontalAdvance(caption) < h)
        return caption;
    // Second try with the short form: Group Header: City becomes GH: City.
    caption = GetSectionAbbrev(vIndex);
    if (Sections[std::size_t(vIndex)].TypeCode == kzwGroup)
        caption += QStringLiteral(": ") + Sections[std::size_t(vIndex)].GroupField;
    if (metrics.horizontalAdvance(caption) < h)
        return caption;
    const QString dots = QStringLiteral("...");
    // Last resort: characters are dropped from the end until the rest fits together with the dots.
    // If nothing is left, the dots alone are returned.
    while (!caption.isEmpty() && metrics.horizontalAdvance(caption + dots) >= h)
        caption.chop(1);
    return caption + dots;
}

QString TKzwLayout::BandToolTipAt(int frameY) const
{
    // In label mode the strip shows no sections, so there is nothing to name.
    if (fLabelsActive)
        return QString();
    // The strip is drawn 26 pixels down the frame and its marks 10 pixels down the strip.
    const int y = frameY - ::CalcPixels(26) - ::CalcPixels(10) + barPageVert->value();
    for (int slot = 0; slot < SectionSlots; ++slot) {
        const TKzwSectionRecord &record = Sections[std::size_t(slot)];
        // The upper edge belongs to the section and the lower one to the next, so a position on a
        // divider matches one section at most.
        if (!record.Section || y < GetSectionTop(slot) || y >= GetSectionBottom(slot))
            continue;
        QString text = GetSectionDesc(slot);
        // The tooltip shows the field's readable form, swapped in at the end of the description
        // where GetSectionDesc put the raw name.
        if (record.TypeCode == kzwGroup && text.endsWith(record.GroupField))
            text = text.left(text.size() - record.GroupField.size()) +
                   ReadableCaption(record.GroupField);
        return text;
    }
    return QString();
}

// ---- Change tracking and the host ------------------------------------------------------------

void TKzwLayout::ModifyReport()
{
    // Rebuilding the layout is not an edit by the user, so it neither sets the flag nor calls the
    // host.
    if (IsResetting)
        return;
    IsChanged = true;
    // The host is called on each change and not just the first, so its handler should cope with
    // frequent calls.
    if (OnModifyReport)
        OnModifyReport(this);
}

void TKzwLayout::LoadFields(int vMode, QStringList &cList)
{
    // Without a handler the list stays as the caller passed it.
    if (OnRequestFields)
        OnRequestFields(vMode, cList);
}

void TKzwLayout::RequestHelp(int iContext)
{
    if (OnRequestHelp)
        OnRequestHelp(iContext);
}

void TKzwLayout::RefreshFrame()
{
    // Repaints the surface that carries the section strip and the rulers, not the page itself.
    pntFrame->update();
}

double TKzwLayout::GetMarginTop() const
{
    // Label layouts work without a margin, and 0.3 inch stands in while there is no report. The
    // other three getters follow the same rule.
    return fLabelsActive ? 0 : fReport ? fReport->Page->MarginTop : 0.3;
}

double TKzwLayout::GetMarginLeft() const
{
    return fLabelsActive ? 0 : fReport ? fReport->Page->MarginLeft : 0.3;
}

double TKzwLayout::GetMarginRight() const
{
    return fLabelsActive ? 0 : fReport ? fReport->Page->MarginRight : 0.3;
}

double TKzwLayout::GetMarginBottom() const
{
    return fLabelsActive ? 0 : fReport ? fReport->Page->MarginBottom : 0.3;
}

void TKzwLayout::SetMarginTop(double inches)
{
    // Has no effect without a report. The setters just store the value; they do not repaint or
    // call ModifyReport.
    if (fReport)
        fReport->Page->MarginTop = inches;
}

void TKzwLayout::SetMarginLeft(double inches)
{
    if (fReport)
        fReport->Page->MarginLeft = inches;
}

void TKzwLayout::SetMarginRight(double inches)
{
    if (fReport)
        fReport->Page->MarginRight = inches;
}

void TKzwLayout::SetMarginBottom(double inches)
{
    if (fReport)
        fReport->Page->MarginBottom = inches;
}

void TKzwLayout::ResizePage()
{
    // The base sizes the page first, because the widths and heights below are taken from it.
    TkzwFrame::ResizePage();
    // Dividers and horizontal guides span the page's width, vertical guides its height, so they
    // have to follow when the page changes size.
    for (QObject *child : Page->children()) {
        if (auto *divider = qobject_cast<TKzwSection *>(child))
            divider->resize(Page->width(), divider->height());
        else if (auto *guide = qobject_cast<TKzwGuide *>(child))
            guide->resize(guide->Mode == kzwGuideHorizontal ? Page->width() : guide->width(),
                          guide->Mode == kzwGuideHorizontal ? guide->height() : Page->height());
    }
}

// ---- Painting --------------------------------------------------------------------------------

void TKzwLayout::pagePaint(QPainter &painter)
{
    const int p = zbvPixelsPerInch;
    const int W = pntPage->width();
    const int H = pntPage->height();
    painter.fillRect(pntPage->rect(), Qt::white);
    painter.setBrush(Qt::NoBrush);
    if (!fLabelsActive) {
        painter.setPen(Qt::black);
        // The outline is one pixel larger than the size passed, so 1 is taken off to keep it on
        // the surface.
        painter.drawRect(0, 0, W - 1, H - 1);
        painter.setPen(Qt::red);
        const int left = layoutRound(GetMarginLeft() * p);
        const int top = layoutRound(GetMarginTop() * p);
        // For a page 818 wide with a 0.3 inch margin at 96 pixels per inch this is 818 - 29 + 1 =
        // 790; the extra pixel is taken off again below, and the line lands on 789.
        const int right = W - layoutRound(GetMarginRight() * p) + 1;
        const int bottom = H - layoutRound(GetMarginBottom() * p) + 1;
        painter.drawRect(left, top, right - left - 1, bottom - top - 1);
        return;
    }
    // Used when no report is set. With a report, its own margins are read here and not through
    // GetMarginLeft and GetMarginTop, which return 0 in label mode.
    double marginLeft = 0.3;
    double marginTop = 0.3;
    double labelWidth = 0.3;
    double labelHeight = 0.3;
    if (fReport) {
        marginLeft = fReport->Page->MarginLeft;
        marginTop = fReport->Page->MarginTop;
        labelWidth = fReport->Labels->LabelWidth;
        labelHeight = fReport->Labels->LabelHeight;
    }
    const int left = layoutRound(p * marginLeft);
    const int top = layoutRound(p * marginTop);
    // Works out the label's right edge by way of the space beside it. On a page 818 wide at 96
    // pixels per inch, 0.3 margin plus 0.3 label leave 760.4, rounded to 760, so right is 59 and
    // the line lands on 58.
    const int right = W - layoutRound(p * (double(W) / p - (marginLeft + labelWidth))) + 1;
    const int bottom = H - layoutRound(p * (double(H) / p - (marginTop + labelHeight))) + 1;
    painter.setPen(Qt::red);
    painter.drawRect(left, top, right - left - 1, bottom - top - 1);
}

void TKzwLayout::stripPaint(QPainter &target)
{
    // A frame too low for the strip would give an empty image, so a substitute height is used.
    int stripHeight = pntFrame->height() - ::CalcPixels(44);
    if (stripHeight < 1)
        stripHeight = ::CalcPixels(100);
    // Drawn off screen and copied in one go, which also clips captions and marks to the strip.
    QImage strip(::CalcPixels(30), stripHeight, QImage::Format_RGB32);
    strip.fill(ColorToQColor(clBtnFace));
    QPainter painter(&strip);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int scroll = barPageVert->value();
    // A gray line with a white one beneath it looks like an engraved groove; section edges and the
    // top margin use the same mark.
    const auto bevelMark = [&](int y) {
        painter.setPen(Qt::gray);
        painter.drawLine(5, y, 25, y);
        painter.setPen(Qt::white);
        painter.drawLine(5, y + 1, 25, y + 1);
    };
    // The 10 pixel offset within the strip is also used for the dividers below and undone in
    // BandToolTipAt, so the three have to change together.
    const int marginMark =
        ::CalcPixels(10) + layoutRound(GetMarginTop() * zbvPixelsPerInch) - scroll;
    bevelMark(marginMark);
    painter.setPen(Qt::black);
    if (fLabelsActive) {
        const QString word = QStringLiteral("Label");
        painter.setPen(Qt::black);
        // The text runs upwards from its starting point, so the start is moved down by the length
        // of the word.
        DrawTextAngle(painter, ::CalcPixels(9),
                      marginMark + metrics.horizontalAdvance(word) + ::CalcPixels(11), 900, word);
    } else {
        for (int slot = 0; slot < SectionSlots; ++slot) {
            const TKzwSection *divider = Sections[std::size_t(slot)].Section;
            if (!divider)
                continue;
            // The divider's page position is turned into a strip position by adding the offset and
            // taking off the scroll.
            const int y = ::CalcPixels(10) + divider->y() - scroll;
            const QString caption = BandCaption(slot, metrics);
            if (!caption.isEmpty()) {
                const int h = GetSectionHeight(slot) - 2;
                painter.setPen(Qt::black);
                // Centres the caption both ways. In a usable height of 98, a text 60 long starts
                // 19 pixels above the divider and runs up.
                DrawTextAngle(painter, layoutRound((30 - metrics.height()) / 2.0),
                              y - layoutRound((h - metrics.horizontalAdvance(caption)) / 2.0), 900,
                              caption);
            }
            bevelMark(y);
        }
    }
    painter.end();
    target.drawImage(0, ::CalcPixels(26), strip);
}

// ---- Selection -------------------------------------------------------------------------------

QList<TKzwControl *> TKzwLayout::DesignControls() const
{
    QList<TKzwControl *> controls;
    // Qt keeps children in stacking order, so the result runs from the bottom control to the top
    // one. The list is a copy, which lets callers delete or restack controls while going through
    // it.
    for (QObject *child : Page->children()) {
        if (auto *control = qobject_cast<TKzwControl *>(child))
            controls << control;
    }
    return controls;
}

QList<TKzwGuide *> TKzwLayout::Guides() const
{
    QList<TKzwGuide *> guides;
    for (QObject *child : Page->children()) {
        if (auto *guide = qobject_cast<TKzwGuide *>(child))
            guides << guide;
    }
    return guides;
}

TKzwControl *TKzwLayout::ControlByName(const QString &vName) const
{
    for (TKzwControl *control : DesignControls()) {
        // Case is ignored, so two names differing just in case count as the same object.
        if (CompareText(control->ObjectName(), vName) == 0)
            return control;
    }
    return nullptr;
}

// Applies one action to the controls in a single pass, then settles the count, the change notice
// and the selection notice together. The first argument is not used. Single and multiple are
// distinct states: one selected control is single, and adding a second turns the first to
// multiple.
void TKzwLayout::ScanControls(QObject *, TKzwScanControls vAction)
{
    if (vAction == kzwScanDeleteControls) {
        // The question is asked for a deletion with something selected; cutting goes through
        // without one.
        if (fSelectedCount == 0)
            return;
        if (MsgBox(QStringLiteral("Delete selected objects?"), mtConfirmation,
                   TMsgDlgButtons(mbYes) | mbNo) != mrYes)
            return;
    }
    const QList<TKzwControl *> controls = DesignControls();
    bool changed = false;
    QList<QRect> feedback;
    // Goes from the topmost control down, over a separate list, so deleting a control does not
    // upset the pass.
    for (auto it = controls.crbegin(); it != controls.crend(); ++it) {
        TKzwControl *control = *it;
        const bool selected = control->Selected() != kzwSelectedNone;
        switch (vAction) {
        case kzwScanSelectNone:
            control->SetSelected(kzwSelectedNone);
            break;
        case kzwScanSelectFrame:
            // A control has to lie wholly inside the frame. The test needs left below right and
            // top below bottom, which pageMouseUp ensures by swapping.
            if (control->x() >= fRect.Left && control->y() >= fRect.Top &&
                control->x() + control->width() <= fRect.Right &&
                control->y() + control->height() <= fRect.Bottom && !selected) {
                if (fSelectedCount == 0) {
                    control->SetSelected(kzwSelectedSingle);
                    fSelectedCount = 1;
                } else {
                    // The control selected first is still single at this point and has to be
                    // promoted before a second one joins it.
                    if (fSelectedCount == 1)
                        ScanControls(this, kzwScanChangeToMultiple);
                    control->SetSelected(kzwSelectedMultiple);
                    ++fSelectedCount;
                }
            }
            break;
        case kzwScanSelectAll:
            control->SetSelected(kzwSelectedMultiple);
            break;
        case kzwScanChangeToMultiple:
            // At most one control is single, so the scan can stop at it. Returning here also skips
            // the selection notice, because the caller is still in the middle of its change.
            if (control->Selected() == kzwSelectedSingle) {
                control->SetSelected(kzwSelectedMultiple);
                return;
            }
            break;
        case kzwScanChangeToSingle:
            // Called when one selected control remains; the first multiple found is that one.
            if (control->Selected() == kzwSelectedMultiple) {
                control->SetSelected(kzwSelectedSingle);
                return;
            }
            break;
        case kzwScanMoveRectangle:
            // Collects outlines at the displaced position; the controls themselves stay put until
            // the button is released.
            if (selected)
                feedback << control->geometry().translated(fOffsetMouse);
            break;
        case kzwScanMoveControls:
            if (selected) {
                // Uses the displacement gathered during the drag, the same one the outlines were
                // drawn with.
                control->move(control->pos() + fOffsetMouse);
                changed = true;
            }
            break;
        case kzwScanDeleteControls:
        case kzwScanCutControls:
            if (selected) {
                // Also lowers the count and forgets the control as sender if a gesture began on
                // it.
                deleteControl(control);
                changed = true;
            }
            break;
        case kzwScanBumpControlsUp:
        case kzwScanBumpControlsDown:
        case kzwScanBumpControlsLeft:
        case kzwScanBumpControlsRight:
            if (selected) {
                const int dx = vAction == kzwScanBumpControlsLeft    ? -1
                               : vAction == kzwScanBumpControlsRight ? 1
                                                                     : 0;
                const int dy = vAction == kzwScanBumpControlsUp     ? -1
                               : vAction == kzwScanBumpControlsDown ? 1
                                                                    : 0;
                control->move(control->x() + dx, control->y() + dy);
                changed = true;
            }
            break;
        case kzwScanResizeControlsUp:
        case kzwScanResizeControlsDown:
        case kzwScanResizeControlsLeft:
        case kzwScanResizeControlsRight:
            if (selected) {
                // Left and right change the width, up and down the height, by one pixel; the top
                // left corner stays where it is.
                const int dw = vAction == kzwScanResizeControlsLeft    ? -1
                               : vAction == kzwScanResizeControlsRight ? 1
                                                                       : 0;
                const int dh = vAction == kzwScanResizeControlsUp     ? -1
                               : vAction == kzwScanResizeControlsDown ? 1
                                                                      : 0;
                // Qt keeps a widget at least 0 wide; the report's objects are never less.
                control->resize(qMax(0, control->width() + dw), qMax(0, control->height() + dh));
                changed = true;
            }
            break;
        }
    }
    // The pass marked the controls without counting them, so the count is set from the list.
    if (vAction == kzwScanSelectAll)
        fSelectedCount = int(controls.size());
    if (vAction == kzwScanSelectNone || vAction == kzwScanDeleteControls ||
        vAction == kzwScanCutControls)
        fSelectedCount = 0;
    if (vAction == kzwScanMoveRectangle)
        showFeedback(feedback);
    // Keyboard nudges count as edits too, so closing the window does not lose them.
    if (changed)
        ModifyReport();
    // The two promotions and the drag outline are steps inside a larger operation, which sends its
    // own notice when it is complete.
    if (vAction != kzwScanMoveRectangle && vAction != kzwScanChangeToMultiple &&
        vAction != kzwScanChangeToSingle)
        notifySelection();
}

void TKzwLayout::notifySelection()
{
    // With nothing selected the host receives a null control.
    if (OnSelectionChange)
        OnSelectionChange(fSelectedCount, fSelectedCount > 0 ? GetActiveControl() : nullptr);
}

bool TKzwLayout::SelectObject(const QString &vName)
{
    TKzwControl *control = ControlByName(vName);
    if (!control)
        return false;
    // Adds to the present selection rather than replacing it. An object that is already selected
    // is left as it is, and that also counts as success.
    if (control->Selected() == kzwSelectedNone)
        addToSelection(control);
    return true;
}

void TKzwLayout::addToSelection(TKzwControl *control)
{
    // Keeps the rule that a lone selected control is single and several are multiple; the control
    // already selected is promoted before the new one is marked.
    if (fSelectedCount > 0) {
        if (fSelectedCount == 1)
            ScanControls(this, kzwScanChangeToMultiple);
        control->SetSelected(kzwSelectedMultiple);
    } else {
        control->SetSelected(kzwSelectedSingle);
    }
    ++fSelectedCount;
    notifySelection();
}

TKzwControl *TKzwLayout::GetActiveControl() const
{
    // With several selected, this is the lowest in stacking order, not the one clicked last.
    for (TKzwControl *control : DesignControls()) {
        if (control->Selected() != kzwSelectedNone)
            return control;
    }
    return nullptr;
}

void TKzwLayout::PlaceGuide(TKzwGuideMode vMode, int vPos)
{
    auto *guide = new TKzwGuide(Page);
    guide->Mode = vMode;
    // A guide is one pixel thick and spans the whole page in its direction; its cursor shows which
    // way it can be dragged.
    if (vMode == kzwGuideHorizontal) {
        guide->setCursor(Qt::SplitVCursor);
        guide->setGeometry(0, vPos, Page->width(), 1);
    } else {
        guide->setCursor(Qt::SplitHCursor);
        guide->setGeometry(vPos, 0, 1, Page->height());
    }
    hook(guide);
    // The order of the two calls matters: lowering the paint box last leaves the guide just above
    // the page surface and below the objects.
    guide->lower();
    pntPage->lower();
    guide->show();
}

void TKzwLayout::BringToFront()
{
    // Raised in their existing order from the bottom up, so the selected controls keep their order
    // among themselves.
    for (TKzwControl *control : DesignControls()) {
        if (control->Selected() != kzwSelectedNone)
            control->raise();
    }
}

void TKzwLayout::SendToBack()
{
    for (TKzwControl *control : DesignControls()) {
        if (control->Selected() != kzwSelectedNone)
            control->lower();
    }
    // Lowering controls put them beneath the paint box, where they would be hidden; the box goes
    // back to the bottom.
    pntPage->lower();
}

// Tells the caller whether the key was used. Delete counts as used even with nothing selected,
// while an arrow without Ctrl or Shift does not.
bool TKzwLayout::KeyCommand(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Delete) {
        ScanControls(this, kzwScanDeleteControls);
        return true;
    }
    const bool arrow =
        key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    if (!arrow)
        return false;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    TKzwScanControls action;
    // Ctrl moves and Shift resizes. With both held, Ctrl is tested first and the controls move.
    if (ctrl)
        action = key == Qt::Key_Up     ? kzwScanBumpControlsUp
                 : key == Qt::Key_Down ? kzwScanBumpControlsDown
                 : key == Qt::Key_Left ? kzwScanBumpControlsLeft
                                       : kzwScanBumpControlsRight;
    else if (shift)
        action = key == Qt::Key_Up     ? kzwScanResizeControlsUp
                 : key == Qt::Key_Down ? kzwScanResizeControlsDown
                 : key == Qt::Key_Left ? kzwScanResizeControlsLeft
                                       : kzwScanResizeControlsRight;
    else
        return false;
    ScanControls(this, action);
    return true;
}

void TKzwLayout::keyPressEvent(QKeyEvent *event)
{
    // Keys without a command go on to the base class.
    if (KeyCommand(event->key(), event->modifiers()))
        event->accept();
    else
        TkzwFrame::keyPressEvent(event);
}

// ---- Mouse on the page -----------------------------------------------------------------------

bool TKzwLayout::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A band too short for its caption is still named whole under the pointer.
    if (watched == pntFrame && type == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = BandToolTipAt(help->pos().y());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, pntFrame);
        // The event ends here, with or without a text, so no other tooltip shows for the surface.
        return true;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return TkzwFrame::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (watched == pntFrame) {
        if (type == QEvent::MouseButtonPress)
            frameMouseDown(mouse);
        else if (type == QEvent::MouseMove)
            frameMouseMove(mouse);
        else if (type == QEvent::MouseButtonRelease)
            frameMouseUp(mouse);
        // Mouse events of the frame surface stop here, including double clicks, for which it has
        // no action.
        return true;
    }
    // Here the sender is the paint box, a divider, a guide or a design control; the page handlers
    // tell them apart by type.
    auto *sender = qobject_cast<QWidget *>(watched);
    if (!sender)
        return false;
    // A double click is a second press for the page, as the gestures count them.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        pageMouseDown(sender, mouse);
    else if (type == QEvent::MouseMove)
        pageMouseMove(sender, mouse);
    else
        pageMouseUp(sender, mouse);
    return true;
}

void TKzwLayout::showFeedback(const QList<QRect> &rects)
{
    fFeedback->Rects = rects;
    // Set anew on each call, since the page may have changed size, and raised because controls may
    // have been added or brought forward.
    fFeedback->setGeometry(Page->rect());
    fFeedback->raise();
    fFeedback->show();
    fFeedback->update();
}

void TKzwLayout::hideFeedback()
{
    fFeedback->Rects.clear();
    fFeedback->hide();
}

// Decides what the drag that may follow will do, and stores that in fAction. If hovering over a
// handle has already chosen a sizing action, it is kept; otherwise the kind of widget pressed
// decides. Selection changes are made here and announced on release.
void TKzwLayout::pageMouseDown(QWidget *sender, QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    // The right button leaves the selection alone and does not start a gesture, so the matching
    // release is ignored.
    if (event->button() == Qt::RightButton) {
        openPopup(sender->mapToGlobal(at));
        return;
    }
    // The event position is relative to the widget pressed; the rectangles and tests below need
    // page coordinates.
    const QPoint page = sender->mapTo(Page, at);
    // An armed tool takes the click before any selection or drag. Holding Shift keeps it armed for
    // further objects.
    if (PlaceTool != kzwToolNone) {
        ScanControls(sender, kzwScanSelectNone);
        const TKzwPlaceTool tool = PlaceTool;
        if (!shift)
            PlaceTool = kzwToolNone;
        PlaceObject(tool, page.x(), page.y());
        return;
    }
    fIsMouseDown = true;
    // Release handling acts on this widget, which may be deleted in between, so it is checked
    // again there.
    fSender = sender;
    auto *control = qobject_cast<TKzwControl *>(sender);
    // Pressing the empty page clears the selection, with Shift too. Without Shift, pressing an
    // unselected control clears it as well, so that control ends up selected alone; pressing a
    // selected one keeps the group for dragging.
    if (!control || fAction != kzwLayoutNone || shift) {
        if (sender == pntPage)
            ScanControls(sender, kzwScanSelectNone);
    } else if (control->Selected() == kzwSelectedNone && fSelectedCount > 0) {
        ScanControls(sender, kzwScanSelectNone);
    }
    const auto startMoveSingle = [&] {
        fAction = kzwLayoutMoveSingle;
        fRect = TKzwRect::of(control->geometry());
        showFeedback({fRect.toRect()});
        // Remembers where inside the control it was grabbed, so that it does not jump to the
        // pointer when the drag begins.
        fOffsetMouse = page - QPoint(fRect.Left, fRect.Top);
    };
    if (sender == pntPage) {
        // On the bare page a press starts a selection frame, at first with both corners on the
        // pointer.
        if (fAction == kzwLayoutNone) {
            fAction = kzwLayoutFrame;
            fRect = {page.x(), page.y(), page.x(), page.y()};
            showFeedback({fRect.toRect()});
        }
    } else if (qobject_cast<TKzwSection *>(sender)) {
        fAction = kzwLayoutMoveSection;
        // The release moves things from this y downwards, so it marks the start of the
        // displacement.
        fStartMouse = QPoint(page.x(), page.y());
        fRect = {0, page.y(), Page->width(), page.y() + 2};
        showFeedback({fRect.toRect()});
        const int b = sender->y();
        int c = 0;
        for (int slot = 0; slot < SectionSlots; ++slot) {
            if (Sections[std::size_t(slot)].Section == sender) {
                c = dividerTopBefore(slot);
                break;
            }
        }
        // Finds how far up the divider may go: the lowest bottom edge among objects and guides
        // lying wholly in the section, plus 2. With the section from 150 to 250 and an object
        // ending at 220, the limit is 222.
        int lowest = c;
        for (const TKzwControl *object : DesignControls()) {
            const int bottom = object->y() + object->height();
            if (object->y() >= c && bottom <= b)
                lowest = qMax(lowest, bottom);
        }
        for (const TKzwGuide *guide : Guides()) {
            const int bottom = guide->y() + guide->height();
            if (guide->y() >= c && bottom <= b)
                lowest = qMax(lowest, bottom);
        }
        fSectionMin = lowest + 2;
    } else if (auto *guide = qobject_cast<TKzwGuide *>(sender)) {
        fAction = kzwLayoutMoveGuide;
        // The guide's feedback is a strip two pixels thick across the page, placed at the pointer.
        if (guide->Mode == kzwGuideHorizontal)
            fRect = {0, page.y(), Page->width(), page.y() + 2};
        else
            fRect = {page.x(), 0, page.x() + 2, Page->height()};
        showFeedback({fRect.toRect()});
    } else if (control) {
        // Lets the host show the font of the label just pressed, even before the selection
        // changes.
        if (isLabelKind(control) && OnFontChange)
            OnFontChange(control);
        if (fAction == kzwLayoutNone) {
            if (control->Selected() == kzwSelectedSingle && fSelectedCount == 1) {
                startMoveSingle();
            } else if (control->Selected() != kzwSelectedNone) {
                // Pressing a selected control with Shift takes it out of the selection. If two
                // were selected, the remaining one goes back to single.
                if (shift || fSelectedCount == 1) {
                    control->SetSelected(kzwSelectedNone);
                    const int before = fSelectedCount--;
                    if (before == 2)
                        ScanControls(sender, kzwScanChangeToSingle);
                } else {
                    fAction = kzwLayoutMoveMultiple;
                    fStartMouse = page;
                    // In a group drag this is the displacement since the press and not the grab
                    // point as in a single move. It has to be zero before the outlines are first
                    // drawn, or they would show an old offset.
                    fOffsetMouse = QPoint();
                    ScanControls(sender, kzwScanMoveRectangle);
                }
            } else if (fSelectedCount > 0) {
                // Reached with Shift held, since a plain press on an unselected control has
                // already cleared the selection above.
                if (fSelectedCount == 1)
                    ScanControls(sender, kzwScanChangeToMultiple);
                control->SetSelected(kzwSelectedMultiple);
                ++fSelectedCount;
            } else {
                control->SetSelected(kzwSelectedSingle);
                fSelectedCount = 1;
                startMoveSingle();
            }
        } else {
            // Hovering has chosen a sizing action, so the drag starts from the control's current
            // rectangle.
            fRect = TKzwRect::of(control->geometry());
            showFeedback({fRect.toRect()});
        }
    }
}

QList<QRect> TKzwLayout::movedSelection() const
{
    QList<QRect> rects;
    for (const TKzwControl *control : DesignControls()) {
        // Outlines are computed afresh from the unmoved controls and the total displacement, so
        // rounding or snapping does not add up over the drag.
        if (control->Selected() != kzwSelectedNone)
            rects << control->geometry().translated(fOffsetMouse);
    }
    return rects;
}

void TKzwLayout::pageMouseMove(QWidget *sender, QMouseEvent *event)
{
    QPoint at = event->position().toPoint();
    QPoint page = sender->mapTo(Page, at);
    {
        // Names the section under the pointer for the status line. It stays unnamed while a
        // divider is being dragged and below the last section.
        int slotUnder = -1;
        if (!(fIsMouseDown && qobject_cast<TKzwSection *>(sender))) {
            int t = 0;
            for (int slot = 0; slot < SectionSlots; ++slot) {
                const TKzwSection *divider = Sections[std::size_t(slot)].Section;
                if (!divider)
                    continue;
                // The first section counts from the top of the page here, not from the margin. A
                // position exactly on a divider goes to the section above it, because the search
                // stops at the first match.
                if (t <= page.y() && page.y() <= divider->y()) {
                    slotUnder = slot;
                    break;
                }
                t = divider->y();
            }
        }
        UpdateStatus(slotUnder < 0 ? QString() : GetSectionDesc(slotUnder), page.x(), page.y(), 0);
    }
    if (fIsMouseDown) {
        if (fAction != kzwLayoutMoveSection) {
            // The snap works on the offset inside the control being dragged.
            if (const int step = gridStep(fGrid)) {
                // Cuts the offset down to a multiple of the step: with a step of 8, 21 becomes 16.
                // Dragged dividers are not snapped.
                at = QPoint(at.x() / step * step, at.y() / step * step);
                page = sender->mapTo(Page, at);
            }
        }
        switch (fAction) {
        case kzwLayoutFrame: {
            const QPoint surface = sender->mapTo(pntPage, at);
            fRect.Right = surface.x();
            fRect.Bottom = surface.y();
            // The frame may be pulled up or to the left, so the corners are sorted for drawing
            // while fRect keeps the anchor and pointer as they are. One pixel comes off because a
            // QRect built from two points includes both.
            showFeedback(
                {QRect(QPoint(qMin(fRect.Left, fRect.Right), qMin(fRect.Top, fRect.Bottom)),
                       QPoint(qMax(fRect.Left, fRect.Right), qMax(fRect.Top, fRect.Bottom)) -
                           QPoint(1, 1))});
            break;
        }
        case kzwLayoutMoveSingle: {
            const int width = fRect.Right - fRect.Left;
            const int height = fRect.Bottom - fRect.Top;
            // Taking off the grab offset keeps the pointer over the same spot: a control at 100
            // grabbed at 112 goes to 138 when the pointer is at 150.
            fRect.Left = page.x() - fOffsetMouse.x();
            fRect.Top = page.y() - fOffsetMouse.y();
            fRect.Right = fRect.Left + width;
            fRect.Bottom = fRect.Top + height;
            showFeedback({fRect.toRect()});
            break;
        }
        case kzwLayoutMoveMultiple:
            fOffsetMouse = page - fStartMouse;
            showFeedback(movedSelection());
            break;
        case kzwLayoutMoveSection:
            // At or above the limit the rectangle is not updated, so the release uses the last
            // permitted position.
            if (page.y() > fSectionMin) {
                fRect = {0, page.y(), Page->width(), page.y() + 2};
                showFeedback({fRect.toRect()});
            }
            break;
        case kzwLayoutMoveGuide:
            if (const auto *guide = qobject_cast<TKzwGuide *>(fSender.data());
                guide && guide->Mode == kzwGuideVerticle)
                fRect = {page.x(), 0, page.x() + 2, Page->height()};
            else
                fRect = {0, page.y(), Page->width(), page.y() + 2};
            showFeedback({fRect.toRect()});
            break;
        case kzwLayoutSizeTopLeft:
        case kzwLayoutSizeTopRight:
        case kzwLayoutSizeBottomLeft:
        case kzwLayoutSizeBottomRight:
        case kzwLayoutSizeTop:
        case kzwLayoutSizeLeft:
        case kzwLayoutSizeBottom:
        case kzwLayoutSizeRight: {
            // A corner moves two edges and a side one; the edges not named stay where the control
            // had them.
            const bool top = fAction == kzwLayoutSizeTopLeft || fAction == kzwLayoutSizeTopRight ||
                             fAction == kzwLayoutSizeTop;
            const bool bottom = fAction == kzwLayoutSizeBottomLeft ||
                                fAction == kzwLayoutSizeBottomRight ||
                                fAction == kzwLayoutSizeBottom;
            const bool left = fAction == kzwLayoutSizeTopLeft ||
                              fAction == kzwLayoutSizeBottomLeft || fAction == kzwLayoutSizeLeft;
            const bool right = fAction == kzwLayoutSizeTopRight ||
                               fAction == kzwLayoutSizeBottomRight || fAction == kzwLayoutSizeRight;
            if (top)
                fRect.Top = page.y();
            if (bottom)
                fRect.Bottom = page.y();
            if (left)
                fRect.Left = page.x();
            if (right)
                fRect.Right = page.x();
            if (fRect.Right != 0) {
                // Keeps the control at least 10 wide and high by pushing the right and bottom
                // edges. Dragging the left edge past the right one therefore carries the right one
                // along.
                if (fRect.Right - fRect.Left < 10)
                    fRect.Right = fRect.Left + 10;
                if (fRect.Bottom - fRect.Top < 10)
                    fRect.Bottom = fRect.Top + 10;
            }
            showFeedback({fRect.toRect()});
            break;
        }
        default:
            break;
        }
        // What follows is for moves without a pressed button.
        return;
    }
    // Hover: over the single selection's handles, a press starts sizing.
    fRect = TKzwRect::of(sender == pntPage ? Page->rect() : sender->geometry());
    fHeight = sender->height();
    fWidth = sender->width();
    // Worked out anew on each hover, so an action left over from an earlier gesture ends with the
    // next move.
    fAction = kzwLayoutNone;
    fCursor = Qt::ArrowCursor;
    const auto *control = qobject_cast<const TKzwControl *>(sender);
    const int x = page.x();
    const int y = page.y();
    // Handles belong to a control selected alone; within a group there is no sizing by mouse.
    if (control && control->Selected() == kzwSelectedSingle &&
        PointInRect(x, y, fRect.Left - 4, fRect.Top - 4, fRect.Right + 4, fRect.Bottom + 4)) {
        const int L = fRect.Left;
        const int T = fRect.Top;
        const int R = fRect.Right;
        const int B = fRect.Bottom;
        const int w = fWidth / 2;
        const int h = fHeight / 2;
        struct Zone
        {
            int x1, x2, y1, y2;
            TKzwLayoutAction action;
            Qt::CursorShape cursor;
        };
        // Corner handles reach 4 pixels around the corner, side handles 6 each way from the
        // middle. On a control from x 100 to 230 the top handle spans 159 to 171.
        const Zone zones[] = {
            {L - 4, L + 4, T - 4, T + 4, kzwLayoutSizeTopLeft, Qt::SizeFDiagCursor},
            {R - 4, R + 4, T - 4, T + 4, kzwLayoutSizeTopRight, Qt::SizeBDiagCursor},
            {L - 4, L + 4, B - 4, B + 4, kzwLayoutSizeBottomLeft, Qt::SizeBDiagCursor},
            {R - 4, R + 4, B - 4, B + 4, kzwLayoutSizeBottomRight, Qt::SizeFDiagCursor},
            {L - 4, L + 4, T + h - 6, T + h + 6, kzwLayoutSizeLeft, Qt::SizeHorCursor},
            {R - 4, R + 4, T + h - 6, T + h + 6, kzwLayoutSizeRight, Qt::SizeHorCursor},
            {L + w - 6, L + w + 6, T - 4, T + 1, kzwLayoutSizeTop, Qt::SizeVerCursor},
            {L + w - 6, L + w + 6, B - 4, B + 4, kzwLayoutSizeBottom, Qt::SizeVerCursor},
        };
        // The first match wins and corners are listed first, so on a small control, where zones
        // overlap, a corner takes precedence over a side.
        for (const Zone &zone : zones) {
            if (PointInRect(x, y, zone.x1, zone.y1, zone.x2, zone.y2)) {
                fAction = zone.action;
                fCursor = zone.cursor;
                break;
            }
        }
    }
    // Set on the page, so it applies to its children unless they have a cursor of their own, as
    // guides do.
    Page->setCursor(fCursor);
}

void TKzwLayout::pageMouseUp(QWidget *sender, QMouseEvent *)
{
    // A release without a matching press, such as after a right click or a placement, has nothing
    // to finish.
    if (!fIsMouseDown)
        return;
    // A press may have changed the selection and a drag the values the designer shows.
    const auto notify = qScopeGuard([this] { notifySelection(); });
    hideFeedback();
    switch (fAction) {
    case kzwLayoutFrame:
        // The frame may have been drawn backwards; the scan below needs its corners in order.
        if (fRect.Left > fRect.Right)
            std::swap(fRect.Left, fRect.Right);
        if (fRect.Top > fRect.Bottom)
            std::swap(fRect.Top, fRect.Bottom);
        ScanControls(sender, kzwScanSelectFrame);
        break;
    case kzwLayoutMoveSingle:
        if (auto *control = qobject_cast<TKzwControl *>(fSender.data())) {
            control->move(fRect.Left, fRect.Top);
            // Labels are kept above shapes, so a label dropped on a rectangle stays visible.
            if (isLabelKind(control))
                control->raise();
            ModifyReport();
        }
        break;
    case kzwLayoutMoveMultiple:
        // Applies the displacement from the last move. After a plain click it is zero, though the
        // move still counts as a change.
        ScanControls(sender, kzwScanMoveControls);
        break;
    case kzwLayoutMoveSection:
        // Moves the divider and what lies below it by the distance dragged: pressed at 250 and
        // dropped at 290, they go down by 40. Objects above the press stay.
        moveBelow(fStartMouse.y(), fRect.Top);
        RefreshFrame();
        break;
    case kzwLayoutMoveGuide:
        if (auto *guide = qobject_cast<TKzwGuide *>(fSender.data())) {
            const bool horizontal = guide->Mode == kzwGuideHorizontal;
            const int position = horizontal ? fRect.Top : fRect.Left;
            // Dragging a guide to or beyond the page's top or left edge removes it.
            if (position > 0) {
                guide->move(horizontal ? guide->x() : position, horizontal ? position : guide->y());
            } else {
                // The guide is the one whose event this is: it goes once the event is done.
                guide->hide();
                // Taken off the page at once, so Guides no longer lists it although its deletion
                // is still pending.
                guide->setParent(nullptr);
                guide->deleteLater();
            }
            ModifyReport();
        }
        break;
    case kzwLayoutSizeTopLeft:
    case kzwLayoutSizeTopRight:
    case kzwLayoutSizeBottomLeft:
    case kzwLayoutSizeBottomRight:
    case kzwLayoutSizeTop:
    case kzwLayoutSizeLeft:
    case kzwLayoutSizeBottom:
    case kzwLayoutSizeRight:
        if (auto *control = qobject_cast<TKzwControl *>(fSender.data())) {
            // A sizing drag changes the real control here, once; until then just the outline
            // moved.
            control->setGeometry(fRect.toRect());
            ModifyReport();
        }
        // Returns with the sizing action still set: a further press without a move in between
        // sizes again. The next hover resets it.
        fIsMouseDown = false;
        return;
    default:
        break;
    }
    // Snapping follows the move, since it works from the controls' final positions, and precedes
    // the reset of fAction it depends on.
    if (fAction == kzwLayoutMoveSingle || fAction == kzwLayoutMoveMultiple)
        snapToGuides();
    fIsMouseDown = false;
    fAction = kzwLayoutNone;
}

void TKzwLayout::snapToGuides()
{
    constexpr int tolerance = 5;
    // Each selected control is tested against each guide in turn, so with several guides nearby a
    // later one works on the position an earlier one gave.
    for (const TKzwGuide *guide : Guides()) {
        for (TKzwControl *control : DesignControls()) {
            if (control->Selected() == kzwSelectedNone)
                continue;
            const bool horizontal = guide->Mode == kzwGuideHorizontal;
            const int line = horizontal ? guide->y() : guide->x();
            const int start = horizontal ? control->y() : control->x();
            const int extent = horizontal ? control->height() : control->width();
            const int end = start + extent;
            int moved = start;
            // The far edge is tried first and snaps from either side, so that it ends at the
            // guide. The near edge snaps just from beyond the line and lands one pixel after it.
            // With a guide at 200, a control 30 high at 167 ends at 197 and moves to 170; one
            // starting at 203 moves to 201.
            if (qAbs(end - line) <= tolerance)
                moved = line - extent;
            else if (start - line >= 0 && start - line <= tolerance)
                moved = line + 1;
            // Already in place or out of reach; skipping it avoids reporting a change that did not
            // happen.
            if (moved == start)
                continue;
            control->move(horizontal ? control->x() : moved, horizontal ? moved : control->y());
            ModifyReport();
        }
    }
}

void TKzwLayout::openPopup(const QPoint &globalPos)
{
    // Commands that need a selection start disabled and are enabled when a selected control turns
    // up below.
    popCustomizeObjects->setEnabled(false);
    popEditCaption->setEnabled(false);
    popCut->setEnabled(false);
    popCopy->setEnabled(false);
    // Pasting depends on the internal clipboard and not on the selection.
    popPaste->setEnabled(!fInternalClipboard.empty());
    for (const TKzwControl *control : DesignControls()) {
        if (control->Selected() == kzwSelectedNone)
            continue;
        popCustomizeObjects->setEnabled(true);
        popCut->setEnabled(true);
        popCopy->setEnabled(true);
        // One suitable control in the selection is enough to offer the caption command.
        if (isLabelKind(control) || control->ObjectType() == kzwLayoutBarcode)
            popEditCaption->setEnabled(true);
    }
    popGridNone->setChecked(fGrid == kzwGridNone);
    popGrid2->setChecked(fGrid == kzwGridTwoByTwo);
    popGrid4->setChecked(fGrid == kzwGridFourByFour);
    popGrid8->setChecked(fGrid == kzwGridEightByEight);
    popAlignToGrid->setEnabled(fGrid != kzwGridNone);
    // The menu opens without blocking; the chosen command runs later from its own signal.
    popMenu->popup(globalPos);
}

// ---- Guides from the rulers ------------------------------------------------------------------

void TKzwLayout::frameMouseDown(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Cleared first, so a press outside both rulers cannot start a guide.
    fRulerPressed = false;
    // The two tests pick the ruler by position on the frame surface: the top one yields a
    // horizontal guide, the left one a vertical guide.
    if (at.x() > 51 && at.y() > 5 && at.y() <= 18)
        GuideMode = kzwGuideHorizontal;
    else if (at.x() >= 32 && at.x() <= 46 && at.y() > 25)
        GuideMode = kzwGuideVerticle;
    else
        return;
    fRulerPressed = true;
    fRulerDragging = false;
    fRulerStart = at;
}

void TKzwLayout::frameMouseMove(QMouseEvent *event)
{
    if (!fRulerPressed || fRulerDragging)
        return;
    // A press counts as a drag once it passes the platform's drag distance, so a mere click on a
    // ruler places nothing.
    if ((event->position().toPoint() - fRulerStart).manhattanLength() >=
        QApplication::startDragDistance()) {
        fRulerDragging = true;
        pntFrame->setCursor(GuideMode == kzwGuideHorizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
    }
}

void TKzwLayout::frameMouseUp(QMouseEvent *event)
{
    // Taken before the flags are cleared, which has to happen whether or not a guide is dropped.
    const bool dropped = fRulerPressed && fRulerDragging;
    fRulerPressed = fRulerDragging = false;
    pntFrame->unsetCursor();
    if (!dropped)
        return;
    // The surface and the page are in different branches of the widget tree, so the point goes
    // through the frame, their common ancestor.
    const QPoint page = Page->mapFrom(this, pntFrame->mapTo(this, event->position().toPoint()));
    // Letting go outside the page abandons the guide.
    if (!Page->rect().contains(page))
        return;
    PlaceGuide(GuideMode, GuideMode == kzwGuideHorizontal ? page.y() : page.x());
}

// ---- Placement -------------------------------------------------------------------------------

void TKzwLayout::placeCommon(TKzwControl *control, const QString &name, TKzwLayoutObject kind,
                             int left, int top, int height, int width)
{
    // Finishes a new control the same way for each kind. It has to be hooked, or it could not be
    // selected or dragged, and shown, because the page may already be visible.
    control->SetObjectName(name);
    control->SetObjectType(kind);
    control->setGeometry(left, top, width, height);
    hook(control);
    control->show();
    // The control is complete by now, so a host told of the new selection finds its name and
    // geometry in place.
    if (AutoSelect)
        addToSelection(control);
}

void TKzwLayout::applyLabelDefaults(TKzwCustomLabel *label)
{
    label->Color = DefaultBackground;
    label->Font->Assign(*DefaultFont);
    // Comes after Assign, which would otherwise leave the default font's own colour in place.
    label->Font->Color = DefaultForeground;
    label->SetAlignment(DefaultAlignment);
}

void TKzwLayout::applyPenDefaults(TKzwShape *shape)
{
    // Width, style and colour of the outline; the fill is set separately, because lines have none.
    shape->Pen->Width = DefaultLineWidth;
    shape->Pen->Style = DefaultLineStyle;
    shape->Pen->Color = DefaultForeground;
}

QString TKzwLayout::PlaceLabel(const QString &vName, const QString &vCaption, int vLeft, int vTop,
                               int vHeight, int vWidth)
{
    // A free name is kept. A blank or used one is replaced through AutoName, with an error box for
    // a used one when ShowCheckNameError is on. Callers should therefore go by the returned name.
    const QString name =
        CheckName(vName, ShowCheckNameError) ? vName : AutoName(vName, kzwLayoutLabel);
    auto *label = new TKzwLabel(Page);
    label->Caption = vCaption;
    applyLabelDefaults(label);
    placeCommon(label, name, kzwLayoutLabel, vLeft, vTop, vHeight, vWidth);
    // Labels go above the shapes and images already there.
    label->raise();
    return name;
}

QString TKzwLayout::PlaceMemo(const QString &vName, const QStringList *vMemo, int vLeft, int vTop,
                              int vHeight, int vWidth)
{
    const QString name =
        CheckName(vName, ShowCheckNameError) ? vName : AutoName(vName, kzwLayoutMemo);
    auto *memo = new TKzwMemo(Page);
    // Without lines the memo keeps its one empty line, which is also what a stored memo
    // reads back as.
    if (vMemo)
        memo->SetMemo(*vMemo);
    applyLabelDefaults(memo);
    placeCommon(memo, name, kzwLayoutMemo, vLeft, vTop, vHeight, vWidth);
    // Memos are brought forward like labels, so a later shape is the only newcomer that can cover
    // them.
    memo->raise();
    return name;
}

QString TKzwLayout::PlaceRectangle(const QString &vName, int vLeft, int vTop, int vHeight,
                                   int vWidth)
{
    const QString name =
        CheckName(vName, ShowCheckNameError) ? vName : AutoName(vName, kzwLayoutRectangle);
    auto *shape = new TKzwShape(Page);
    // Rectangles and circles take their fill from the default background; PlaceLine leaves the
    // brush as it is.
    shape->Brush->Color = DefaultBackground;
    applyPenDefaults(shape);
    placeCommon(shape, name, kzwLayoutRectangle, vLeft, vTop, vHeight, vWidth);
    return name;
}

QString TKzwLayout::PlaceCircle(const QString &vName, int vLeft, int vTop, int vHeight, int vWidth)
{
    const QString name =
        CheckName(vName, ShowCheckNameError) ? vName : AutoName(vName, kzwLayoutCircle);
    auto *shape = new TKzwShape(Page);
    shape->Brush->Color = DefaultBackground;
    applyPenDefaults(shape);
    placeCommon(shape, name, kzwLayoutCircle, vLeft, vTop, vHeight, vWidth);
    return name;
}

QString TKzwLayout::PlaceLine(const QString &vName, int vLeft, int vTop, int vHeight, int vWidth)
{
    // The direction follows from the proportions, and equal sides count as horizontal, the same
    // rule reportObjectOf applies on saving.
    const TKzwLayoutObject kind = vWidth < vHeight ? kzwLayoutVertLine : kzwLayoutHorzLine;
    const QString name = CheckName(vName, ShowCheckNameError) ? vName : AutoName(vName, kind);
    auto *shape = new TKzwShape(Page);
    applyPenDefaults(shape);
    placeCommon(shape, name, kind, vLeft, vTop, vHeight, vWidth);
    return name;
}

QString TKzwLayout::PlaceImage(const QString &vName, const QString &vFileName, int vLeft, int vTop,
                               int vHeight, int vWidth)
{
    QString file = vFileName;
    // A blank file name means the user is asked. Cancelling returns an empty name before any
    // control exists.
    if (IsBlank(file)) {
        file = Prompts().chooseOpenFile(
            QStringLiteral("Select Image"), QString(),
            QStringLiteral("Bitmap Images (*.BMP)|*.BMP|All Files (*.*)|*.*"));
        if (file.isEmpty())
            return QString();
    } else if (file != kNoneFile && !QFileInfo::exists(file)) {
        // If the full path is missing, the bare file name is tried, which Qt resolves against the
        // current directory.
        const QString bare = ExtractFileName(file);
        if (!QFileInfo::exists(bare)) {
            errorBox(QStringLiteral("Error: Cannot find ") + file + QStringLiteral("."));
            return QString();
        }
        file = bare;
    }
    // Settled after the file, so a cancelled or failed choice leaves no half-made image behind.
    const QString name =
        CheckName(vName, ShowCheckNameError) ? vName : AutoName(vName, kzwLayoutImage);
    auto *image = new TKzwImage(Page);
    placeCommon(image, name, kzwLayoutImage, vLeft, vTop, vHeight, vWidth);
    // Loading from the report uses the marker, so no file is read for those images.
    if (file != kNoneFile)
        image->SetFileName(file);
    return name;
}

QString TKzwLayout::PlaceBarcode(const QString &, const QString &, int, int, int, int)
{
    return QString();
}

QString TKzwLayout::PlaceObject(TKzwPlaceTool tool, int X, int Y)
{
    // A tool used repeatedly would keep meeting names in use, so the error box is switched off for
    // the call and the earlier setting restored.
    const bool showErrors = ShowCheckNameError;
    ShowCheckNameError = false;
    const QString name = placeToolAt(tool, X, Y);
    ShowCheckNameError = showErrors;
    return name;
}

QString TKzwLayout::placeToolAt(TKzwPlaceTool tool, int X, int Y)
{
    switch (tool) {
    case kzwToolLabel:
        // A blank name makes AutoName count up from the kind: Label1, Label2 and so on.
        return PlaceLabel(QString(), QStringLiteral("Label"), X, Y, ::CalcPixels(18),
                          ::CalcPixels(130));
    case kzwToolMemo:
        // Without lines the memo keeps its initial content.
        return PlaceMemo(QString(), nullptr, X, Y, ::CalcPixels(100), ::CalcPixels(200));
    case kzwToolDate:
        // The fixed name is used as long as it is free; after that a number is added, giving
        // Date1. The caption with the leading @ is stored as it stands.
        return PlaceLabel(QStringLiteral("Date"), QStringLiteral("@Date"), X, Y, ::CalcPixels(18),
                          ::CalcPixels(130));
    case kzwToolTime:
        return PlaceLabel(QStringLiteral("Time"), QStringLiteral("@Time"), X, Y, ::CalcPixels(18),
                          ::CalcPixels(130));
    case kzwToolPageNumber:
        return PlaceLabel(QStringLiteral("PageNo"), QStringLiteral("@PageNo"), X, Y,
                          ::CalcPixels(18), ::CalcPixels(130));
    case kzwToolPageCount:
        return PlaceLabel(QStringLiteral("PageCount"), QStringLiteral("@PageCount"), X, Y,
                          ::CalcPixels(18), ::CalcPixels(130));
    case kzwToolRectangle:
        return PlaceRectangle(QString(), X, Y, ::CalcPixels(80), ::CalcPixels(180));
    case kzwToolCircle:
        return PlaceCircle(QString(), X, Y, ::CalcPixels(80), ::CalcPixels(80));
    case kzwToolHorzLine:
        // Both line tools call PlaceLine; 14 by 300 or 300 by 14 decides the direction.
        return PlaceLine(QString(), X, Y, ::CalcPixels(14), ::CalcPixels(300));
    case kzwToolVertLine:
        return PlaceLine(QString(), X, Y, ::CalcPixels(300), ::CalcPixels(14));
    case kzwToolImage:
        // The empty file name makes PlaceImage ask for a picture, so this tool may end without an
        // object.
        return PlaceImage(QString(), QString(), X, Y, ::CalcPixels(118), ::CalcPixels(180));
    default:
        return QString();
    }
}

void TKzwLayout::InsertLabel()
{
    // Like the other Insert commands, it places at a fixed spot and leaves an armed PlaceTool
    // alone.
    placeToolAt(kzwToolLabel, kInsertAt, kInsertAt);
}
void TKzwLayout::InsertMemo()
{
    placeToolAt(kzwToolMemo, kInsertAt, kInsertAt);
}
void TKzwLayout::InsertRectangle()
{
    placeToolAt(kzwToolRectangle, kInsertAt, kInsertAt);
}
void TKzwLayout::InsertCircle()
{
    placeToolAt(kzwToolCircle, kInsertAt, kInsertAt);
}
void TKzwLayout::InsertHorzLine()
{
    placeToolAt(kzwToolHorzLine, kInsertAt, kInsertAt);
}
void TKzwLayout::InsertVertLine()
{
    placeToolAt(kzwToolVertLine, kInsertAt, kInsertAt);
}
void TKzwLayout::InsertImage()
{
    // Opens the file dialog first, since no file name is given.
    placeToolAt(kzwToolImage, kInsertAt, kInsertAt);
}
void TKzwLayout::InsertDate()
{
    placeToolAt(kzwToolDate, kInsertAt, kInsertAt);
}
void TKzwLayout::InsertTime()
{
    placeToolAt(kzwToolTime, kInsertAt, kInsertAt);
}
void TKzwLayout::InsertPageNumber()
{
    placeToolAt(kzwToolPageNumber, kInsertAt, kInsertAt);
}
void TKzwLayout::InsertPageCount()
{
    placeToolAt(kzwToolPageCount, kInsertAt, kInsertAt);
}
void TKzwLayout::EditCut()
{
    CutObjects();
}
void TKzwLayout::EditCopy()
{
    CopyObjects();
}
void TKzwLayout::EditPaste()
{
    PasteObjects();
}
void TKzwLayout::EditDelete()
{
    // Asks for confirmation if something is selected.
    ScanControls(this, kzwScanDeleteControls);
}
void TKzwLayout::EditSelectAll()
{
    ScanControls(this, kzwScanSelectAll);
}

void TKzwLayout::DropFields(const TKzwFieldDrop &drop, int X, int Y)
{
    // Earlier selections are cleared so that, with AutoSelect on, the dropped labels alone end up
    // selected.
    ScanControls(this, kzwScanSelectNone);
    // A drop takes the place of a click, so an armed tool is put away.
    PlaceTool = kzwToolNone;
    ShowCheckNameError = false;
    // Vertical distance from the drop point, growing by 20 layout pixels for each label; labels
    // are 18 high, so they do not touch. With captions, a field takes two rows.
    int d = 0;
    // A label is at least as wide as its text, so the name in the design is read whole.
    const auto fitText = [this](const QString &name, const QString &text) {
        QWidget *placed = ControlByName(name);
        if (!placed)
            return;
        // Adds 8 layout pixels to the text width. The label is widened if needed but not made
        // narrower than its 130.
        const int needed = placed->fontMetrics().horizontalAdvance(text) + ::CalcPixels(8);
        if (needed > placed->width())
            placed->resize(needed, placed->height());
    };
    for (const QString &field : drop.Fields) {
        if (drop.AutoCaption) {
            // Captions are bold and field labels plain. The style goes through the default font,
            // which stays changed after the drop.
            EditDefaultFont(drop.FontName, drop.FontSize, TFontStyles(fsBold), drop.FontColor);
            const QString caption = ReadableCaption(field);
            fitText(PlaceLabel(field + QStringLiteral(" Caption"), caption, X, Y + d,
                               ::CalcPixels(18), ::CalcPixels(130)),
                    caption);
            d += ::CalcPixels(20);
        }
        QString opening;
        QString closing;
        // Builds the expression from the outside in: field Price with function Sum gives
        // Sum([Price]), and without a function [Price].
        if (!drop.Function.isEmpty()) {
            opening = drop.Function + u'(';
            closing = QStringLiteral(")");
        }
        opening += u'[';
        closing.prepend(u']');
        EditDefaultFont(drop.FontName, drop.FontSize, TFontStyles(), drop.FontColor);
        // The name PlaceLabel returns is handed on to fitText, because the field's own name may
        // already be in use.
        fitText(PlaceLabel(field, opening + field + closing, X, Y + d, ::CalcPixels(18),
                           ::CalcPixels(130)),
                opening + field + closing);
        d += ::CalcPixels(20);
    }
    ShowCheckNameError = true;
}

// ---- Names -----------------------------------------------------------------------------------

bool TKzwLayout::CheckName(const QString &vName, bool vShowErrors) const
{
    // A blank name is refused without a message, since callers replace it with an automatic one or
    // reject the edit.
    if (IsBlank(vName))
        return false;
    if (!ControlByName(vName))
        return true;
    // The box is optional because AutoName tries many names, most likely meeting used ones on the
    // way.
    if (vShowErrors)
        errorBox(QStringLiteral("Error: The object name [") + vName +
                 QStringLiteral("] is already in use."));
    return false;
}

QString TKzwLayout::AutoName(const QString &vName, TKzwLayoutObject vType) const
{
    const QString base = IsBlank(vName) ? kindWord(vType) : vName;
    // Takes the first free number: with Memo1 and Memo3 present, the next memo becomes Memo2. If
    // the numbers run out, the base is returned unchecked.
    for (int i = 1; i <= 32767; ++i) {
        const QString name = base + QString::number(i);
        if (CheckName(name, false))
            return name;
    }
    return base;
}

bool TKzwLayout::EditName(const QString &vName, const QString &vValue)
{
    // The new name is checked before the object is looked up. As case is ignored, a change of case
    // alone finds the object itself and is refused.
    if (!CheckName(vValue, true))
        return false;
    TKzwControl *control = ControlByName(vName);
    if (!control)
        return false;
    control->SetObjectName(vValue);
    return true;
}

// ---- Clipboard -------------------------------------------------------------------------------

int TKzwLayout::ClipboardCount() const
{
    return int(fInternalClipboard.size());
}

bool TKzwLayout::CopyObjects()
{
    const QList<TKzwControl *> controls = DesignControls();
    // With nothing selected the clipboard keeps its earlier content.
    if (std::none_of(controls.cbegin(), controls.cend(), [](const TKzwControl *control) {
            return control->Selected() != kzwSelectedNone;
        }))
        return false;
    fInternalClipboard.clear();
    for (const TKzwControl *control : controls) {
        if (control->Selected() == kzwSelectedNone)
            continue;
        // The clipboard holds copies made through text, independent of the design, so later edits
        // or deletions do not affect them. Kinds without a report object are left out.
        if (std::unique_ptr<TkqbObject> object = reportObjectOf(control))
            if (std::unique_ptr<TkqbObject> copy = copyThroughText(*object))
                fInternalClipboard.push_back(std::move(copy));
    }
    return true;
}

bool TKzwLayout::CutObjects()
{
    // Copying comes first, while the controls still exist. The removal that follows asks no
    // question.
    const bool copied = CopyObjects();
    ScanControls(this, kzwScanCutControls);
    return copied;
}

bool TKzwLayout::PasteObjects()
{
    // Clears the selection so that, with AutoSelect on, just the pasted objects are selected.
    ScanControls(this, kzwScanSelectNone);
    for (const std::unique_ptr<TkqbObject> &held : fInternalClipboard) {
        // A fresh copy is made for each paste, so the clipboard stays usable for more.
        const std::unique_ptr<TkqbObject> object = copyThroughText(*held);
        if (!object)
            continue;
        const TKzwLayoutObject kind = TKzwLayoutObject(int(object->ObjectType));
        // The old name is reused if it has become free, as after a cut; otherwise a new one is
        // built from the kind, not from the old name.
        const QString name =
            CheckName(object->Name(), false) ? object->Name() : AutoName(QString(), kind);
        TKzwControl *control = nullptr;
        switch (object->ObjectType) {
        case kqbObjectLabel:
        case kqbObjectMemo: {
            TKzwCustomLabel *label = nullptr;
            if (object->ObjectType == kqbObjectMemo)
                label = new TKzwMemo(Page);
            else
                label = new TKzwLabel(Page);
            if (const auto *from = qobject_cast<const TkqbLabel *>(object.get()))
                label->Caption = from->Caption;
            control = label;
            break;
        }
        case kqbObjectRectangle:
        case kqbObjectCircle:
        case kqbObjectHorzLine:
        case kqbObjectVertLine:
            control = new TKzwShape(Page);
            break;
        case kqbObjectImage:
            control = new TKzwImage(Page);
            break;
        default:
            continue;
        }
        // Assign comes before placeCommon, so the new name and the shifted position are what
        // remain.
        control->Assign(object.get());
        control->Tag = object->Tag;
        // Shifted by 4 pixels each way so that a copy does not hide its original. Pasting again
        // gives the same spot, since the shift starts from the clipboard's position.
        placeCommon(control, name, kind, object->Left + 4, object->Top + 4, object->Height,
                    object->Width);
        // Text goes above shapes here too, as when placing.
        if (isLabelKind(control))
            control->raise();
    }
    if (!fInternalClipboard.empty())
        ModifyReport();
    return !fInternalClipboard.empty();
}

// ---- Property edits --------------------------------------------------------------------------

bool TKzwLayout::EditObject(TKzwValueType vType, const QVariant &value)
{
    bool result = false;
    for (TKzwControl *control : DesignControls()) {
        if (control->Selected() == kzwSelectedNone)
            continue;
        // These values cannot be set on a selection in this way; names go through EditName and
        // fonts through EditFont. The return comes before any change is made or reported.
        if (vType == kzwValueName || vType == kzwValueType || vType == kzwValueFont)
            return false;
        // One of the two is set for labels and shapes and both are null for images, which is how
        // properties that do not apply are recognised.
        auto *label = qobject_cast<TKzwCustomLabel *>(control);
        auto *shape = qobject_cast<TKzwShape *>(control);
        // Assumed true and withdrawn where the property does not fit the control, so a mixed
        // selection changes where it can and the result tells whether anything did.
        bool changed = true;
        switch (vType) {
        case kzwValueTop:
            control->move(control->x(), value.toInt());
            break;
        case kzwValueLeft:
            control->move(value.toInt(), control->y());
            break;
        case kzwValueHeight:
            control->resize(control->width(), value.toInt());
            break;
        case kzwValueWidth:
            control->resize(value.toInt(), control->height());
            break;
        case kzwValueBackground:
            // Background means the label's own colour or the shape's fill; foreground, below,
            // means text or outline colour.
            if (label)
                label->Color = TColor(value.toInt());
            else if (shape)
                shape->Brush->Color = TColor(value.toInt());
            else
                changed = false;
            break;
        case kzwValueForeground:
            if (label)
                label->Font->Color = TColor(value.toInt());
            else if (shape)
                shape->Pen->Color = TColor(value.toInt());
            else
                changed = false;
            break;
        case kzwValueAlignment:
            if (label)
                label->SetAlignment(TAlignment(value.toInt()));
            else
                changed = false;
            break;
        case kzwValueCaption:
            // Memos share the label base but keep their text as lines, so they are edited through
            // kzwValueMemo instead.
            if (label && control->ObjectType() == kzwLayoutLabel)
                label->Caption = value.toString();
            else
                changed = false;
            break;
        case kzwValueMemo:
            // The lines are joined with CR LF and passed on as a list with a single entry.
            if (auto *memo = qobject_cast<TKzwMemo *>(control))
                memo->SetMemo({value.toStringList().join(QStringLiteral("\r\n"))});
            else
                changed = false;
            break;
        case kzwValueLineWidth:
            if (shape)
                shape->Pen->Width = value.toInt();
            else
                changed = false;
            break;
        case kzwValueLineStyle:
            if (shape)
                shape->Pen->Style = TPenStyle(value.toInt());
            else
                changed = false;
            break;
        case kzwValueFileName:
            if (auto *image = qobject_cast<TKzwImage *>(control))
                image->SetFileName(value.toString());
            else
                changed = false;
            break;
        default:
            changed = false;
            break;
        }
        if (changed) {
            // The values were written straight into the control's fields, so a repaint has to be
            // requested.
            control->update();
            result = true;
        }
    }
    // Reached whenever the value type was accepted, even if no control changed.
    ModifyReport();
    return result;
}

bool TKzwLayout::EditFont(const QString &vFont, int vSize, TFontStyles vStyle, TColor vColor)
{
    bool result = false;
    for (TKzwControl *control : DesignControls()) {
        if (control->Selected() == kzwSelectedNone)
            continue;
        // The result says that something was selected, not that a font was changed; a selected
        // shape is enough.
        result = true;
        if (auto *label = qobject_cast<TKzwCustomLabel *>(control)) {
            label->Font->Name = vFont;
            label->Font->SetSize(vSize);
            label->Font->Style = vStyle;
            // A colour of -1 means the labels keep theirs, so name, size and style can be changed
            // across labels of different colours.
            if (vColor != TColor(-1))
                label->Font->Color = vColor;
            label->update();
        }
    }
    ModifyReport();
    return result;
}

bool TKzwLayout::EditCaptionByName(const QString &vName, const QString &vValue)
{
    for (TKzwControl *control : DesignControls()) {
        // Works by name whatever the selection, and for plain labels alone; a memo with that name
        // is not matched. The type test is what makes the cast below valid.
        if (control->ObjectType() == kzwLayoutLabel &&
            CompareText(control->ObjectName(), vName) == 0) {
            static_cast<TKzwCustomLabel *>(control)->Caption = vValue;
            control->update();
            return true;
        }
    }
    return false;
}

bool TKzwLayout::EditDefaultFont(const QString &vFont, int vSize, TFontStyles vStyle, TColor vColor)
{
    // Affects labels placed from now on. Existing ones were given their font through Assign when
    // placed and keep it.
    DefaultFont->Name = vFont;
    DefaultFont->SetSize(vSize);
    DefaultFont->Style = vStyle;
    DefaultFont->Color = vColor;
    ModifyReport();
    return true;
}
