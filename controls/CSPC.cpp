/*
 * Keeps an ordered list of pages and turns those with a visible tab into tab data for the base tab
 * strip. Page setters end in Changed, which has the control's Rebuild recreate that data and bring
 * the tab index back in line with the active page. Selection runs the other way: SetActivePage
 * passes a page with a tab to SetTabIndex, whose Changing step lets handlers veto and then calls
 * ChangeActivePage. Tab indexes count visible tabs only, so they fall behind page indexes once an
 * earlier tab is hidden.
 */
#include "controls/CSPC.h"

#include "platform/core/Exception.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {

bool sameColor(TColor a, TColor b)
{
    return a == b || ColorToQColor(a) == ColorToQColor(b);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TcsTabSheet

TcsTabSheet::TcsTabSheet(TcsPageControl *pageControl) : TControl<QWidget>(nullptr)
{
    // Hiding the page explicitly keeps Qt from showing it along with its parent.
    QWidget::setVisible(false);
    m_align = alClient;
    if (pageControl)
        SetPageControl(pageControl);
}

TcsTabSheet::~TcsTabSheet()
{
    if (FPageControl)
        FPageControl->RemovePage(this);
}

void TcsTabSheet::SetPageControl(TcsPageControl *APageControl)
{
    if (FPageControl == APageControl)
        return;
    // FPageControl is not assigned here: RemovePage clears it as its last step and InsertPage sets
    // it.
    if (FPageControl)
        FPageControl->RemovePage(this);
    setParent(APageControl); // a page joins hidden; the page control shows it
    if (APageControl)
        APageControl->InsertPage(this);
}

void TcsTabSheet::SetCaption(const QString &Value)
{
    if (m_caption == Value)
        return;
    m_caption = Value;
    Changed();
}

void TcsTabSheet::SetBitmap(const QImage &Value)
{
    // A deep copy, so the page owns its pixels even if Value wraps a caller's buffer.
    FBitmap = Value.copy();
    Changed();
}

void TcsTabSheet::SetNumGlyphs(int Value)
{
    // Clamping comes before the comparison: 0 becomes 1, and 5 becomes 3, which changes nothing if
    // 3 is already set.
    Value = qBound(1, Value, 3);
    if (FNumGlyphs == Value)
        return;
    FNumGlyphs = Value;
    Changed();
}

void TcsTabSheet::SetTabEnabled(bool Value)
{
    if (FTabEnabled == Value)
        return;
    FTabEnabled = Value;
    Changed();
}

void TcsTabSheet::SetTabVisible(bool Value)
{
    if (FTabVisible == Value)
        return;
    FTabVisible = Value;
    Changed();
}

int TcsTabSheet::GetPageIndex() const
{
    return FPageControl ? int(FPageControl->FPages.indexOf(const_cast<TcsTabSheet *>(this))) : -1;
}

void TcsTabSheet::SetPageIndex(int Value)
{
    if (!FPageControl)
        return;
    const int last = FPageControl->GetPageCount() - 1;
    if (Value > last)
        throw Exception(PageIndexMessage.arg(Value).arg(last));
    if (Value < 0)
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Value));
    // With pages A, B, C, giving C index 0 yields C, A, B. Rebuild then finds the active page's
    // new tab index.
    FPageControl->FPages.move(GetPageIndex(), Value);
    Changed();
}

int TcsTabSheet::GetTabIndex() const
{
    if (!FTabVisible || !FPageControl)
        return -1;
    // With A, B, C and B's tab hidden, C has page index 2 but tab index 1.
    int index = 0;
    for (const TcsTabSheet *page : FPageControl->FPages) {
        if (page == this)
            return index;
        if (page->FTabVisible)
            ++index;
    }
    return -1;
}

void TcsTabSheet::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    // Without coloured tabs, a page whose colour differs from the control's may only change to the
    // control's colour. ColorChanged relies on this to pull pages into line.
    const bool accepted =
        !FPageControl || FPageControl->ColoredTabs() ||
        (!sameColor(FColor, FPageControl->Color()) && sameColor(Value, FPageControl->Color()));
    if (!accepted)
        return;
    FColor = Value;
    update();
    Changed();
}

void TcsTabSheet::SetVisible(bool)
{
    throw Exception(VisibleMessage);
}

void TcsTabSheet::InternalSetVisible(bool Value)
{
    QWidget::setVisible(Value);
}

void TcsTabSheet::AssignTo(TcsTabData &Dest) const
{
    Dest.FCaption = m_caption;
    Dest.FBitmap = FBitmap.copy();
    Dest.FNumGlyphs = FNumGlyphs;
    Dest.FColor = FColor;
    Dest.FEnabled = FTabEnabled;
    Dest.FVisible = FTabVisible;
    Dest.FHint = Hint();
}

void TcsTabSheet::Changed()
{
    if (FPageControl)
        FPageControl->Rebuild();
}

void TcsTabSheet::paintEvent(QPaintEvent *)
{
    if (FPageControl)
        FPageControl->SetSpecialStyleElements();
    QPainter p(this);
    const TRect r = Rect(0, 0, width(), height());
    bool handled = false;
    FireEvent(this, OnPaintBackground, this, &p, r, handled);
    if (!handled)
        p.fillRect(r.toQRect(), ColorToQColor(FColor));
}

// ---------------------------------------------------------------------------------------------
// TcsPageControl

TcsPageControl::TcsPageControl(QWidget *parent) : TcsChameleonTabControl(parent)
{
    resize(width(), 150);
}

TcsPageControl::~TcsPageControl()
{
    // Child pages are deleted later, by the QWidget destructor. With the back pointer cleared,
    // their destructors do not call RemovePage on a control that is already partly destroyed.
    for (TcsTabSheet *page : std::as_const(FPages))
        page->FPageControl = nullptr;
    FPages.clear();
}

void TcsPageControl::SetActivePage(TcsTabSheet *Page)
{
    if (Page && Page->FPageControl != this)
        return;
    // While loading, the page is only remembered; Loaded shows it.
    if (Loading()) {
        FActivePage = Page;
        return;
    }
    const int tabIndex = Page ? Page->GetTabIndex() : -1;
    // A null page or one without a visible tab is switched directly, and SetTabIndex(-1) then
    // clears the selection. For other pages SetTabIndex makes the switch itself, through Changing.
    if (tabIndex < 0)
        ChangeActivePage(Page);
    SetTabIndex(tabIndex);
}

TcsTabSheet *TcsPageControl::FindNextPage(TcsTabSheet *CurPage, bool GoForward,
                                          bool CheckTabVisible) const
{
    const int found =
        FindNextIndex(GetPageCount(), int(FPages.indexOf(CurPage)), GoForward,
                      [&](int i) { return !CheckTabVisible || FPages.at(i)->TabVisible(); });
    return found < 0 ? nullptr : FPages.at(found);
}

void TcsPageControl::SelectNextPage(bool GoForward)
{
    SetActivePage(FindNextPage(FActivePage, GoForward, true));
}

TcsTabSheet *TcsPageControl::PageForTab(int ATabIndex) const
{
    // Hidden pages report tab index -1, so a negative argument must not reach the comparison
    // below.
    if (ATabIndex < 0)
        return nullptr;
    for (TcsTabSheet *page : FPages) {
        if (page->GetTabIndex() == ATabIndex)
            return page;
    }
    return nullptr;
}

void TcsPageControl::InsertPage(TcsTabSheet *Page)
{
    FPages.append(Page);
    Page->FPageControl = this;
    Page->setGeometry(GetDisplayRect());
    Rebuild();
}

void TcsPageControl::RemovePage(TcsTabSheet *Page)
{
    // The page is deactivated while it is still a member, so that it gets hidden and focus moves
    // off it before its tab disappears.
    if (Page == FActivePage)
        SetActivePage(nullptr);
    if (Page == FActivePageDefault)
        FActivePageDefault = nullptr;
    FPages.removeOne(Page);
    Rebuild();
    Page->FPageControl = nullptr;
}

void TcsPageControl::SetSpecialStyleElements()
{
    if (!PaintFlag) {
        OriginalColor = Color();
        OriginalBackgroundColor = BackgroundColor();
        OriginalTextColorSelected = TextColorSelected();
        OriginalTextColorUnSelected = TextColorUnselected();
        OriginalTextColorHotTrack = TextColorHotTrack();
    }
    // Qt styles draw with the application palette, which the system colours of this control
    // already follow; there is no separate custom colour scheme to copy, only the name to track.
    const QString styleName = QApplication::style() ? QApplication::style()->name() : QString();
    LastStyleName = styleName;
    PaintFlag = true;
}

void TcsPageControl::ChangeActivePage(TcsTabSheet *Page)
{
    if (Page == FActivePage)
        return;
    QWidget *focus = QApplication::focusWidget();
    // This is read before the old page is hidden, because hiding it makes Qt move the focus. Focus
    // on the page widget itself does not count, only on something inside it.
    const bool focusInOld = FActivePage && focus && FActivePage->isAncestorOf(focus);
    if (Page) {
        Page->setGeometry(GetDisplayRect());
        Page->raise();
        Page->InternalSetVisible(true);
    }
    if (FActivePage)
        FActivePage->InternalSetVisible(false);
    FActivePage = Page;
    if (!focusInOld)
        return;
    // Focus left the old page with it: it goes to the first control of the new page in tab
    // order, else to the page control.
    if (Page) {
        // The focus chain is a ring through the whole window, so the walk must skip widgets
        // outside the page and stop on coming back to it.
        for (QWidget *w = Page->nextInFocusChain(); w && w != Page; w = w->nextInFocusChain()) {
            if (Page->isAncestorOf(w) && w->isVisibleTo(Page) && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void TcsPageControl::SetChildOrder(TcsTabSheet *Child, int Order)
{
    Child->SetPageIndex(Order);
}

void TcsPageControl::ShowControl(QWidget *Control)
{
    if (auto *page = qobject_cast<TcsTabSheet *>(Control); page && FPages.contains(page))
        SetActivePage(page);
}

void TcsPageControl::Loaded()
{
    // The base call comes first because it clears the loading flags; until then SetTabIndex and
    // SetActivePage only store their values.
    TcsChameleonTabControl::Loaded();
    const bool ordered = std::any_of(FPages.cbegin(), FPages.cend(),
                                     [](const TcsTabSheet *p) { return p->FPageOrder != 0; });
    if (ordered) {
        // Older layouts give each page its position; ties keep their current order.
        std::stable_sort(FPages.begin(), FPages.end(),
                         [](const TcsTabSheet *a, const TcsTabSheet *b) {
                             return a->FPageOrder < b->FPageOrder;
                         });
    }
    // The page remembered during loading was never shown. Clearing the index and FActivePage makes
    // the last call a real change; otherwise ChangeActivePage would return at once and leave the
    // page hidden.
    SetTabIndex(-1);
    TcsTabSheet *page = FActivePageDefault ? FActivePageDefault.data() : FActivePage.data();
    FActivePage = nullptr;
    Rebuild();
    SetActivePage(page);
}

void TcsPageControl::Rebuild()
{
    // The old tab data is deleted here, so no pointer to an entry may be kept across a rebuild.
    FTabDataList.Clear();
    for (const TcsTabSheet *page : std::as_const(FPages)) {
        if (!page->TabVisible())
            continue;
        auto *tab = new TcsTabData;
        page->AssignTo(*tab);
        FTabDataList.Add(tab);
    }
    if (FActivePage) {
        if (FActivePage->TabVisible()) {
            // If B is active at tab 1 and A's tab before it gets hidden, B moves to 0. Changing
            // then finds B already active and switches nothing.
            const int index = FActivePage->GetTabIndex();
            if (index != FTabIndex)
                SetTabIndex(index);
        } else {
            SetTabIndex(-1);
        }
    }
    TcsChameleonTabControl::Rebuild();
}

void TcsPageControl::SetColoredTabs(bool Value)
{
    // The base call must come first, since ColorChanged does nothing while coloured tabs are on.
    TcsChameleonTabControl::SetColoredTabs(Value);
    if (parentWidget() && !Value)
        ColorChanged();
}

void TcsPageControl::Changing(int NewIndex, bool &AllowChange)
{
    TcsChameleonTabControl::Changing(NewIndex, AllowChange);
    // The page switches here, after the handlers agreed but before FTabIndex changes.
    if (AllowChange)
        ChangeActivePage(PageForTab(NewIndex));
}

void TcsPageControl::Change()
{
    TcsChameleonTabControl::Change();
}

void TcsPageControl::PaintCardBackground(QPainter *ACanvas, int ARow, bool &Handled,
                                         const TRect &ARect)
{
    TcsChameleonTabControl::PaintCardBackground(ACanvas, ARow, Handled, ARect);
    // Unless a handler painted it, row 0 takes the active page's colour, so that card and page
    // match.
    if (!Handled && ARow == 0 && FTabIndex >= 0 && FActivePage) {
        ACanvas->fillRect(ARect.toQRect(), ColorToQColor(FActivePage->Color()));
        Handled = true;
    }
}

void TcsPageControl::ColorChanged()
{
    if (ColoredTabs())
        return;
    const TColor color = Color();
    for (TcsTabSheet *page : std::as_const(FPages))
        page->SetColor(color);
}

void TcsPageControl::AlignControls()
{
    TcsChameleonTabControl::AlignControls();
    const QRect display = GetDisplayRect();
    for (TcsTabSheet *page : std::as_const(FPages))
        page->setGeometry(display);
}

void TcsPageControl::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Qt reports Shift+Tab as Key_Backtab, so both keys are checked.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (ctrl && tab) {
        const bool backward =
            event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        RunGuarded(this, [&] { SelectNextPage(!backward); });
        event->accept();
        return;
    }
    TcsChameleonTabControl::keyPressEvent(event);
}
