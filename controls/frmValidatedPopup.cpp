/*
 * Stacks caller-supplied controls in two columns, labels on the left and controls on the right,
 * inside a scroll box above a fixed button strip. AddQuestion does the work for the other Add
 * methods: it scales the control, remembers its home, wraps it in a row panel and lets the running
 * column sizes grow. fitToRows turns those sizes into a window size, and layoutColumns places the
 * panels within it, also after a resize. FormCreate must run before rows are added, since it
 * resets the sizes and settings they build on. On destruction returnBorrowedControls takes the
 * controls out again before their rows are deleted.
 */
#include "controls/frmValidatedPopup.h"

#include "controls/DPIUtil.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace {

const char *const StaticTextMarker = "zbvStaticText";

// A control without the property reads as 0, which counts as not placed by the dialog.
int tagOf(const QWidget *control)
{
    return control->property("Tag").toInt();
}

bool isStaticText(const QWidget *control)
{
    return control->property(StaticTextMarker).toBool();
}

TPanel *plainPanel(QWidget *parent, const QString &name)
{
    auto *panel = new TPanel(parent);
    panel->setObjectName(name);
    panel->SetBevelOuter(bvNone);
    panel->SetBevelInner(bvNone);
    return panel;
}

} // namespace

TfrmValidatedPopup::TfrmValidatedPopup(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("frmValidatedPopup"));
    SetCaption(QStringLiteral("Dialog"));
    SetBorderIcons({});
    SetPosition(poMainFormCenter);
    QFont formFont(QStringLiteral("Segoe UI"));
    formFont.setPointSize(9);
    setFont(formFont);
    SetClientWidth(449);
    SetClientHeight(423);

    pnlMain = plainPanel(this, QStringLiteral("pnlMain"));
    MainScrollBox = new TScrollBox(pnlMain);
    MainScrollBox->setObjectName(QStringLiteral("MainScrollBox"));
    MainScrollBox->setFrameShape(QFrame::NoFrame);
    LabelsPanel = plainPanel(MainScrollBox->Client(), QStringLiteral("LabelsPanel"));
    LabelsPanel->SetWidth(185);
    ControlsPanel = plainPanel(MainScrollBox->Client(), QStringLiteral("ControlsPanel"));
    pnlOKCancel = plainPanel(this, QStringLiteral("pnlOKCancel"));
    pnlOKCancel->SetHeight(42);
    btnOK = new TBitBtn(pnlOKCancel);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->SetKind(bkOK);
    btnOK->SetBounds(0, 5, 86, 32);
    btnCancel = new TBitBtn(pnlOKCancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->SetKind(bkCancel);
    btnCancel->SetBounds(0, 5, 86, 32);
    OnResize = [this](TObject *) { layoutColumns(); };
}

// Must happen here, before the base destructor deletes the child widgets: a control still inside a
// row would be deleted with it.
TfrmValidatedPopup::~TfrmValidatedPopup()
{
    returnBorrowedControls();
}

void TfrmValidatedPopup::FormCreate()
{
    TForm::FormCreate();
    InitializeDPIUtil();
    FDefaultFont = QFont(QStringLiteral("Segoe UI"));
    FDefaultFont.setPointSize(ScaleIntegerSpecial(9, AdditionalZoomPercent, 100));
    // 9600 stands for 96 DPI at 100 percent zoom, so 144 DPI at 100 percent scales the margin by
    // 14400 to 9600. This and the assignments below overwrite values set earlier, so callers
    // change them after FormCreate.
    FMarginValue = ScaleIntegerSpecial(10, ActualWindowsDPI * AdditionalZoomPercent, 9600);
    FLabelAlignment = taLeftJustify;
    FLabelLayout = Qt::AlignVCenter;
    FUseDefaultFontForControls = false;
    FScaleAddedControls = false;
    ControlsPanelWidth = 0;
    ControlsPanelHeight = FMarginValue;
    LabelsPanelWidth = 0;
    FixWindowsScaling(this);
    ScaleFormAdditional(this);
    SetAllButtonGlyphs(this, RoundDiv(qint64(ActualWindowsDPI) * AdditionalZoomPercent, 100), 96);
}

void TfrmValidatedPopup::FormDestroy()
{
    returnBorrowedControls();
    TForm::FormDestroy();
}

void TfrmValidatedPopup::AddQuestion(const QString &Lbl, QWidget *Ctrl)
{
    if (!Ctrl)
        return;
    const int m = FMarginValue;
    // The control keeps its own font inside the dialog.
    Ctrl->setFont(Ctrl->font());
    // Tag 100 keeps a control that returns for a second dialog from growing again.
    if (FScaleAddedControls && tagOf(Ctrl) != 100) {
        const bool hasFont = !isStaticText(Ctrl);
        const int size = Ctrl->font().pointSize();
        ScaleBy(Ctrl, AdditionalZoomPercent, 100);
        // An unchanged point size means ScaleBy did not touch the font, so it is scaled here; if
        // it did change, a second scaling would be too much.
        if (hasFont && Ctrl->font().pointSize() == size) {
            QFont font = Ctrl->font();
            font.setPointSize(ScaleIntegerSpecial(size, AdditionalZoomPercent, 100));
            Ctrl->setFont(font);
        }
        Ctrl->setProperty("Tag", 100);
    }
    if (isStaticText(Ctrl))
        Ctrl->resize(Ctrl->width() + m, Ctrl->height());
    if (FUseDefaultFontForControls)
        Ctrl->setFont(FDefaultFont);

    // Recorded before the control moves into its row, and just the first time: for a control added
    // twice, GetParentForm would by then find this dialog instead of the real home.
    if (!isStaticText(Ctrl) && !FHomes.contains(Ctrl)) {
        QWidget *home = GetParentForm(Ctrl);
        FHomes.insert(Ctrl, home ? home : Ctrl->parentWidget());
    }
    // The two extra pixels leave one above and one below the control, which sits at 1 in its row.
    // With a margin of 10 and a control 24 high, the first row is 26 high at top 20; the height
    // goes from 10 to 56 and the next row starts at 66.
    const int rowHeight = Ctrl->height() + 2;
    auto *row = plainPanel(ControlsPanel, QStringLiteral("Row%1").arg(FRows.size() + 1));
    row->SetBounds(m, ControlsPanelHeight + m, std::max(Ctrl->width(), 1), rowHeight);
    Ctrl->setParent(row);
    Ctrl->move(0, 1);
    // Either value, 99 or 100, is what returnBorrowedControls later recognises, so a 100 must not
    // be lowered.
    if (tagOf(Ctrl) != 100)
        Ctrl->setProperty("Tag", 99);
    Ctrl->setVisible(true);
    row->show();
    FRows.append(row);

    ControlsPanelHeight += rowHeight + 2 * m;
    ControlsPanelWidth = std::max(ControlsPanelWidth, Ctrl->width() + 2 * m + 10);

    auto *label = new TLabel(LabelsPanel);
    label->setObjectName(QStringLiteral("RowLabel%1").arg(FRowLabels.size() + 1));
    label->SetCaption(Lbl);
    label->SetAlignment(FLabelAlignment);
    label->setAlignment(QtAlignmentOf(FLabelAlignment) | FLabelLayout);
    // For text 80 wide and a margin of 10, the label is 90 wide and the column at least 130: 20
    // free on either side. The label takes the top and height of its row, which keeps the two
    // separate panels aligned.
    const int labelWidth = QFontMetrics(FDefaultFont).horizontalAdvance(Lbl) + m;
    LabelsPanelWidth = std::max(LabelsPanelWidth, labelWidth + 4 * m);
    label->SetAutoSize(false);
    label->SetBounds(2 * m, row->Top(), labelWidth, rowHeight);
    label->show();
    FRowLabels.append(label);

    if (!FirstControl)
        FirstControl = Ctrl;
    // The dialog grows with its rows, so that when it is shown the window already has the size
    // it will keep: a window sized larger than the screen would be turned into a scrolled one.
    fitToRows(FSized ? 0 : 3 * m);
}

// The two numbers are ignored, here and in the overloads below; rows stack in the order of the
// calls.
void TfrmValidatedPopup::AddQuestion(int, int, const QString &Lbl, QWidget *Ctrl)
{
    AddQuestion(Lbl, Ctrl);
}

void TfrmValidatedPopup::AddCheckBox(QWidget *ChkBx)
{
    AddQuestion(QString(), ChkBx);
}

void TfrmValidatedPopup::AddCheckBox(int, int, QWidget *ChkBx)
{
    AddCheckBox(ChkBx);
}

void TfrmValidatedPopup::AddLabel(TLabel *MyLabel)
{
    if (!MyLabel)
        return;
    // A copy is placed, so the caller's label stays where it is. The marker keeps the copy out of
    // FHomes and lets it be deleted with its row. It is sized before AddQuestion, which reads its
    // width and height.
    auto *text = new TLabel(this);
    text->setProperty(StaticTextMarker, true);
    text->SetCaption(MyLabel->Caption());
    text->adjustSize();
    AddQuestion(QString(), text);
}

void TfrmValidatedPopup::AddLabel(int, int, TLabel *MyLabel)
{
    AddLabel(MyLabel);
}

void TfrmValidatedPopup::AddText(const QString &MyText)
{
    // A local label is enough, because AddLabel just reads its caption.
    TLabel label;
    label.SetCaption(MyText);
    AddLabel(&label);
}

void TfrmValidatedPopup::SizeIt()
{
    // The space below the last row is added once, however often the dialog is shown.
    if (!FSized) {
        ControlsPanelHeight += 3 * FMarginValue;
        FSized = true;
    }
    fitToRows(0);
    if (QWidget *target = firstFocusTarget(FirstControl))
        target->setFocus(Qt::OtherFocusReason);
}

QWidget *TfrmValidatedPopup::firstFocusTarget(QWidget *Ctrl)
{
    // A question can be a row of controls (an edit with its browse button): what the user types
    // goes to the first of them that takes focus, not to the row holding them.
    if (!Ctrl || (Ctrl->focusPolicy() & Qt::TabFocus))
        return Ctrl;
    const auto children = Ctrl->findChildren<QWidget *>();
    // isHidden() looks at the child's own state, so this also works when SizeIt is called before
    // the dialog is on screen, when isVisible() would still be false.
    for (QWidget *child : children)
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && !child->isHidden())
            return child;
    return Ctrl;
}

// BottomSpace is for callers whose ControlsPanelHeight does not yet hold the space under the last
// row: AddQuestion passes three margins until SizeIt has added them for good, then 0.
void TfrmValidatedPopup::fitToRows(int BottomSpace)
{
    const int m = FMarginValue;
    int width = std::max(LabelsPanelWidth + ControlsPanelWidth + m,
                         btnOK->Width() + btnCancel->Width() + m);
    int height = ControlsPanelHeight + BottomSpace + pnlOKCancel->Height() + m;
    // More rows than the screen holds scroll in the rows' own box, above buttons that stay in
    // sight; the window itself keeps to the screen, its title bar included.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QStyle *style = this->style();
        const int frame = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) +
                          2 * style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
        const int room = screen->availableGeometry().height() - frame;
        // With 1040 available and a frame of 40, a wanted height of 1200 is cut to 1000. The width
        // then grows by the scroll bar, which would otherwise take its space from the controls.
        if (height > room) {
            height = room;
            width += style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, MainScrollBox);
        }
    }
    SetClientHeight(height);
    SetClientWidth(width);
    // Called directly because Qt sends no resize event for an unchanged size and delays it for a
    // hidden window, so OnResize alone could leave new rows unplaced.
    layoutColumns();
}

void TfrmValidatedPopup::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window; sizing then would undo the user's size and move the focus.
    if (!event->spontaneous())
        SizeIt();
    TForm::showEvent(event);
}

void TfrmValidatedPopup::layoutColumns()
{
    const int width = ClientWidth();
    const int height = ClientHeight();
    const int buttons = pnlOKCancel->Height();
    pnlOKCancel->SetBounds(0, height - buttons, width, buttons);
    // Buttons are placed from the right edge: in a width of 449 with buttons 86 wide, Cancel
    // starts at 358 and OK at 262.
    btnCancel->SetLeft(width - 5 - btnCancel->Width());
    btnOK->SetLeft(btnCancel->Left() - 10 - btnOK->Width());
    pnlMain->SetBounds(0, 0, width, height - buttons);
    MainScrollBox->SetBounds(0, 0, width, height - buttons);
    LabelsPanel->SetBounds(0, 0, LabelsPanelWidth, ControlsPanelHeight);
    // Rows taller than the box leave room for its vertical scroll bar.
    const int rowsWidth =
        ControlsPanelHeight > height - buttons
            ? width - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, MainScrollBox)
            : width;
    // The controls column takes the remaining width but does not shrink below its widest control;
    // in a narrower window the content is wider than the box. Just the row panels stretch, the
    // controls in them keep their width.
    const int controlsWidth = std::max(rowsWidth - LabelsPanelWidth, ControlsPanelWidth);
    ControlsPanel->SetBounds(LabelsPanelWidth, 0, controlsWidth, ControlsPanelHeight);
    for (const QPointer<TPanel> &row : std::as_const(FRows))
        if (row)
            row->SetWidth(std::max(controlsWidth - 2 * FMarginValue, 1));
    MainScrollBox->Client()->resize(LabelsPanelWidth + controlsWidth, ControlsPanelHeight);
}

void TfrmValidatedPopup::returnBorrowedControls()
{
    if (FReturned)
        return;
    // FormDestroy and the destructor both come here, and the second call must do nothing.
    FReturned = true;
    for (auto row = FRows.rbegin(); row != FRows.rend(); ++row) {
        if (!*row)
            continue;
        // A copy of the list, since setParent() below removes entries from the row's own list
        // during the loop.
        const QObjectList children = (*row)->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            auto *control = qobject_cast<QWidget *>(*it);
            if (!control || tagOf(control) <= 98 || isStaticText(control))
                continue;
            control->hide();
            // FHomes holds guarded pointers: if the home form has been destroyed, the value is
            // null and the control ends up without a parent rather than with a dangling one.
            control->setParent(FHomes.value(control));
        }
    }
}
