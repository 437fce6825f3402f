/*
 * Builds tab pages, status bars, toolbars, trees, lists, date pickers and a progress bar on Qt
 * widgets, with properties and events in the style of a form library. Setters store the value and
 * push it into Qt, while Qt's signals and event handlers are turned into events through FireEvent.
 * Where a change made by code must stay silent, a flag is raised around the Qt call and the signal
 * handler checks it. Pages and their page control hold pointers to each other and must be linked
 * and unlinked together. Toolbar buttons take their look from the bar, which refreshes them when
 * its settings change.
 */
#include "platform/ui/ComCtrls.h"

#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTabBar>

namespace {

Exception outOfBounds(int index)
{
    return Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace

// Letter case is evened out on the way: "DD/mm/yyyy hh:nn" becomes "dd/MM/yyyy hh:mm". Characters
// without a rule, such as separators and seconds, are copied as they are.
QString QtDateFormatOf(const QString &format)
{
    // The class library writes months as m and minutes as n; Qt writes M and m.
    QString result;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'm' || c == u'M')
            result += u'M';
        else if (c == u'n' || c == u'N')
            result += u'm';
        else if (c == u'h' || c == u'H')
            result += u'h';
        else if (c == u'y' || c == u'Y')
            result += u'y';
        else if (c == u'd' || c == u'D')
            result += u'd';
        else
            result += c;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------

TPageControl::TPageControl(QWidget *parent) : TControl<QTabWidget>(parent)
{
    resize(289, 193);
    // Mouse presses on the tabs go to the tab bar, not to this widget, so they can only be caught
    // with a filter.
    tabBar()->installEventFilter(this);
    // Qt emits currentChanged for changes made by code too, for example when the first tab is
    // added. The flag leaves OnChange to changes made by the user.
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (!m_changingByCode)
            FireEvent(this, OnChange, this);
    });
}

TPageControl::~TPageControl()
{
    // The pages are freed after this object's members; they must not reach back.
    for (const QPointer<TTabSheet> &page : std::as_const(m_pages)) {
        if (page)
            page->m_pageControl = nullptr;
    }
}

bool TPageControl::eventFilter(QObject *watched, QEvent *event)
{
    // A click on another tab asks OnChanging first; a refusal swallows the click.
    if (watched == tabBar() && event->type() == QEvent::MouseButtonPress && OnChanging) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int tab = tabBar()->tabAt(mouse->position().toPoint());
        // tabAt gives -1 beside the tabs, and a press on the current tab changes nothing, so
        // neither asks OnChanging.
        if (tab >= 0 && tab != currentIndex()) {
            bool allow = true;
            FireEvent(this, OnChanging, this, allow);
            if (!allow)
                return true;
        }
    }
    return TControl<QTabWidget>::eventFilter(watched, event);
}

TTabSheet *TPageControl::Pages(int index) const
{
    if (index < 0 || index >= m_pages.size())
        throw outOfBounds(index);
    return m_pages.at(index);
}

TTabSheet *TPageControl::ActivePage() const
{
    return qobject_cast<TTabSheet *>(currentWidget());
}

// Silent: neither OnChanging nor OnChange is fired. A null page, a page of another control or one
// with a hidden tab is ignored.
void TPageControl::SetActivePage(TTabSheet *page)
{
    if (!page || page->m_pageControl != this || !page->m_tabVisible)
        return;
    m_changingByCode = true;
    setCurrentWidget(page);
    m_changingByCode = false;
}

QWidget *TPageControl::ActivePageWidget() const
{
    return ActivePage();
}

// A widget that is not a TTabSheet is cast to null, which SetActivePage ignores.
void TPageControl::SetActivePageWidget(QWidget *page)
{
    SetActivePage(qobject_cast<TTabSheet *>(page));
}

int TPageControl::ActivePageIndex() const
{
    TTabSheet *page = ActivePage();
    return page ? page->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int index)
{
    if (index >= 0 && index < m_pages.size())
        SetActivePage(m_pages.at(index));
}

// Walks round the pages from the one next to current, wrapping at the ends. With three pages,
// going forward from 2 looks at 0, 1 and then 2, so current itself is returned when no other page
// fits.
TTabSheet *TPageControl::FindNextPage(TTabSheet *current, bool goForward,
                                      bool checkTabVisible) const
{
    const int count = int(m_pages.size());
    if (count == 0)
        return nullptr;
    // Without a known current page the start is chosen so that the first step lands on an end: of
    // three pages, forward starts at 2 and looks at 0 first, backward starts at 0 and looks at 2
    // first.
    int start = current ? int(m_pages.indexOf(current)) : -1;
    if (start < 0)
        start = goForward ? count - 1 : 0;
    int i = start;
    for (int n = 0; n < count; ++n) {
        i = goForward ? (i + 1) % count : (i - 1 + count) % count;
        TTabSheet *page = m_pages.at(i);
        if (page && (!checkTabVisible || page->m_tabVisible))
            return page;
    }
    return nullptr;
}

// Acts like a user's tab change, so both events are fired here by hand, because SetActivePage
// fires none. A refusal in OnChanging leaves the page as it was.
void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible)
{
    TTabSheet *page = FindNextPage(ActivePage(), goForward, checkTabVisible);
    if (!page || page == ActivePage())
        return;
    bool allow = true;
    FireEvent(this, OnChanging, this, allow);
    if (!allow)
        return;
    SetActivePage(page);
    FireEvent(this, OnChange, this);
}

// Called from SetPageControl once the page already points here. Page and tab are both appended,
// and a hidden tab keeps its index in Qt, so a position in m_pages is also the tab's index.
void TPageControl::insertPage(TTabSheet *page)
{
    m_pages.append(page);
    m_changingByCode = true;
    const int tab = addTab(page, page->m_caption);
    setTabVisible(tab, page->m_tabVisible);
    setTabEnabled(tab, page->m_tabEnabled);
    m_changingByCode = false;
}

// Removing the tab does not delete the page. If it was the current one, Qt moves on to another
// tab, and the flag keeps OnChange quiet about that.
void TPageControl::removePage(TTabSheet *page)
{
    m_pages.removeAll(page);
    m_changingByCode = true;
    const int tab = indexOf(page);
    if (tab >= 0)
        removeTab(tab);
    m_changingByCode = false;
}

// Copies the page's stored state to its tab. Hiding the current tab can make Qt select another,
// hence the flag.
void TPageControl::syncTab(TTabSheet *page)
{
    const int tab = indexOf(page);
    if (tab < 0)
        return;
    m_changingByCode = true;
    setTabText(tab, page->m_caption);
    setTabVisible(tab, page->m_tabVisible);
    setTabEnabled(tab, page->m_tabEnabled);
    m_changingByCode = false;
}

// ---------------------------------------------------------------------------------------------

TTabSheet::TTabSheet(TPageControl *pageControl) : TControl<QWidget>()
{
    if (pageControl)
        SetPageControl(pageControl);
}

// The list's guarded pointers are cleared only in Qt's base destructor, so this page can still be
// found in the list here. If the control went first, it has already set m_pageControl to null.
TTabSheet::~TTabSheet()
{
    if (m_pageControl)
        m_pageControl->m_pages.removeAll(this);
}

void TTabSheet::SetCaption(const QString &caption)
{
    m_caption = caption;
    if (m_pageControl)
        m_pageControl->syncTab(this);
}

// The page leaves its old control before it joins the new one, so it is never listed in both.
// Passing null only detaches it.
void TTabSheet::SetPageControl(TPageControl *pageControl)
{
    if (pageControl == m_pageControl)
        return;
    if (m_pageControl)
        m_pageControl->removePage(this);
    m_pageControl = pageControl;
    if (pageControl)
        pageControl->insertPage(this);
}

void TTabSheet::SetTabVisible(bool visible)
{
    m_tabVisible = visible;
    if (m_pageControl)
        m_pageControl->syncTab(this);
}

void TTabSheet::SetTabEnabled(bool enabled)
{
    m_tabEnabled = enabled;
    if (m_pageControl)
        m_pageControl->syncTab(this);
}

// Counts all pages, including those with hidden tabs, whereas TabIndex counts only the visible
// ones. It is -1 without a page control.
int TTabSheet::PageIndex() const
{
    return m_pageControl ? int(m_pageControl->m_pages.indexOf(const_cast<TTabSheet *>(this))) : -1;
}

// The index is clamped: with three pages, 10 moves the page to position 2. List and tab bar are
// moved alike to keep their indexes equal.
void TTabSheet::SetPageIndex(int index)
{
    if (!m_pageControl)
        return;
    auto &pages = m_pageControl->m_pages;
    const int from = int(pages.indexOf(this));
    index = std::clamp(index, 0, int(pages.size()) - 1);
    if (from < 0 || from == index)
        return;
    pages.move(from, index);
    m_pageControl->m_changingByCode = true;
    m_pageControl->tabBar()->moveTab(m_pageControl->indexOf(this), index);
    m_pageControl->m_changingByCode = false;
}

// With pages A, B and C where B's tab is hidden, C has TabIndex 1 but PageIndex 2. A page whose
// own tab is hidden gives -1.
int TTabSheet::TabIndex() const
{
    if (!m_pageControl || !m_tabVisible)
        return -1;
    int visible = 0;
    for (const QPointer<TTabSheet> &page : m_pageControl->m_pages) {
        if (page == this)
            return visible;
        if (page && page->m_tabVisible)
            ++visible;
    }
    return -1;
}

void TTabSheet::showEvent(QShowEvent *event)
{
    TControl<QWidget>::showEvent(event);
    // Spontaneous events come from the window system, as when a window is minimised or restored.
    // OnShow and OnHide are kept for changes made within the program.
    if (!event->spontaneous())
        FireEvent(this, OnShow, this);
}

void TTabSheet::hideEvent(QHideEvent *event)
{
    TControl<QWidget>::hideEvent(event);
    if (!event->spontaneous())
        FireEvent(this, OnHide, this);
}

// ---------------------------------------------------------------------------------------------

TStatusPanel::TStatusPanel(QLabel *label, QObject *parent) : QObject(parent), m_label(label) {}

void TStatusPanel::SetWidth(int width)
{
    m_width = width;
    m_label->setFixedWidth(width);
}

// 1 is right and 2 is centred; any other value is left.
void TStatusPanel::SetAlignment(int alignment)
{
    m_alignment = alignment;
    m_label->setAlignment(alignment == 1   ? Qt::AlignRight | Qt::AlignVCenter
                          : alignment == 2 ? Qt::AlignCenter
                                           : Qt::AlignLeft | Qt::AlignVCenter);
}

TStatusBar::TStatusBar(QWidget *parent) : TControl<QStatusBar>(parent)
{
    setSizeGripEnabled(false);
    resize(100, 19 + 4);
    SetAlign(alBottom);
    m_simple = new QLabel(this);
    addWidget(m_simple, 1);
    // Hidden only after addWidget, since adding a widget to a status bar can show it.
    m_simple->hide();
}

// The simple label and the panels exclude each other: showing one side hides the other. The panels
// keep their texts and widths meanwhile.
void TStatusBar::SetSimplePanel(bool simple)
{
    m_simplePanel = simple;
    m_simple->setVisible(simple);
    for (TStatusPanel *panel : std::as_const(m_panels))
        panel->Label()->setVisible(!simple);
}

void TStatusBar::SetSimpleText(const QString &text)
{
    m_simpleText = text;
    m_simple->setText(text);
}

// The bar is the parent of both label and panel object, so the caller does not own the returned
// pointer. A panel added in simple mode starts hidden and appears when that mode is turned off.
TStatusPanel *TStatusBar::AddPanel(int width, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    addWidget(label);
    label->setVisible(!m_simplePanel);
    auto *panel = new TStatusPanel(label, this);
    panel->SetWidth(width);
    m_panels.append(panel);
    return panel;
}

TStatusPanel *TStatusBar::Panels(int index) const
{
    if (index < 0 || index >= m_panels.size())
        throw outOfBounds(index);
    return m_panels.at(index);
}

// ---------------------------------------------------------------------------------------------

TToolBar::TToolBar(QWidget *parent) : TControl<QToolBar>(parent)
{
    resize(150, 29);
    setMovable(false);
    SetAlign(alTop);
    // Qt passes the bar's picture size only to the buttons it makes itself.
    connect(this, &QToolBar::iconSizeChanged, this, [this] { refreshButtons(); });
}

void TToolBar::SetShowCaptions(bool show)
{
    m_showCaptions = show;
    refreshButtons();
}

void TToolBar::SetList(bool list)
{
    m_list = list;
    refreshButtons();
}

TImageList *TToolBar::Images() const
{
    return qobject_cast<TImageList *>(m_images.data());
}

void TToolBar::SetImages(TImageList *images)
{
    m_images = images;
    if (images)
        setIconSize(QSize(images->Width(), images->Height()));
    // Qt reports a changed icon size only when the size differs, so a new list with pictures of
    // the same size needs this explicit refresh.
    refreshButtons();
}

void TToolBar::SetImagesObject(QObject *images)
{
    SetImages(qobject_cast<TImageList *>(images));
}

void TToolBar::SetButtonWidth(int width)
{
    m_buttonWidth = width;
    refreshButtons();
}

void TToolBar::SetButtonHeight(int height)
{
    m_buttonHeight = height;
    refreshButtons();
}

int TToolBar::ButtonCount() const
{
    return int(findChildren<TToolButton *>(Qt::FindDirectChildrenOnly).size());
}

// The index follows the order of the bar's child objects. A bad index throws, as in the other
// indexed getters here.
TToolButton *TToolBar::Buttons(int index) const
{
    const auto buttons = findChildren<TToolButton *>(Qt::FindDirectChildrenOnly);
    if (index < 0 || index >= buttons.size())
        throw outOfBounds(index);
    return buttons.at(index);
}

void TToolBar::refreshButtons()
{
    for (TToolButton *button : findChildren<TToolButton *>(Qt::FindDirectChildrenOnly))
        button->refresh();
}

TToolButton::TToolButton(QWidget *toolBar) : TControl<QToolButton>(toolBar)
{
    setAutoRaise(true);
    // In a toolbar the button must go through addWidget, which gives it the action that barAction
    // looks for later. With any other parent it stays a plain button.
    if (auto *bar = qobject_cast<TToolBar *>(toolBar))
        bar->addWidget(this);
    connect(this, &QToolButton::clicked, this, [this] {
        // A linked action takes the click over, and the button's own OnClick is then not fired.
        if (m_action) {
            m_action->trigger();
            return;
        }
        FireEvent(this, OnClick, this);
    });
    refresh();
}

TToolBar *TToolButton::toolBar() const
{
    return qobject_cast<TToolBar *>(parentWidget());
}

// A QToolBar shows and hides an embedded widget through the action made for it, not through the
// widget. Visible and SetVisible therefore look that action up, and null means the button is not
// on a toolbar.
QAction *TToolButton::barAction() const
{
    if (TToolBar *bar = toolBar()) {
        for (QAction *action : bar->actions())
            if (bar->widgetForAction(action) == this)
                return action;
    }
    return nullptr;
}

bool TToolButton::Visible() const
{
    if (QAction *action = barAction())
        return action->isVisible();
    return TControl::Visible();
}

void TToolButton::SetVisible(bool visible)
{
    if (QAction *action = barAction())
        action->setVisible(visible);
    else
        TControl::SetVisible(visible);
}

void TToolButton::SetCaption(const QString &caption)
{
    m_caption = caption;
    refresh();
}

void TToolButton::SetImageIndex(int index)
{
    m_imageIndex = index;
    refresh();
}

// This resets the popup mode for every style. SetDropdownMenu picks InstantPopup for styles other
// than tbsDropDown, so with those the style has to be set before the menu.
void TToolButton::SetStyle(int style)
{
    m_style = style;
    setCheckable(style == tbsCheck);
    setPopupMode(style == tbsDropDown ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    refresh();
}

// Qt ignores setChecked on a button that is not checkable, so a button of another style is made
// checkable on first use.
void TToolButton::SetDown(bool down)
{
    if (!isCheckable())
        setCheckable(true);
    setChecked(down);
}

TPopupMenu *TToolButton::DropdownMenu() const
{
    return qobject_cast<TPopupMenu *>(m_dropdownMenu.data());
}

// With tbsDropDown only the arrow part opens the menu, and the main part still clicks. With other
// styles a press anywhere opens it at once.
void TToolButton::SetDropdownMenu(TPopupMenu *menu)
{
    m_dropdownMenu = menu;
    setMenu(menu ? menu->Items()->SubMenu() : nullptr);
    if (menu && m_style != tbsDropDown)
        setPopupMode(QToolButton::InstantPopup);
}

void TToolButton::SetDropdownMenuObject(QObject *menu)
{
    SetDropdownMenu(qobject_cast<TPopupMenu *>(menu));
}

void TToolButton::SetAction(QAction *action)
{
    // Without this the button would go on following the old action's changes as well.
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (!action)
        return;
    // Copies the action's state to the button, once now and again each time the action reports a
    // change. The hotkey mark is stripped from the text, and the action's icon is used only while
    // the button has no image index of its own.
    auto follow = [this] {
        if (!m_action)
            return;
        SetCaption(StripHotkey(m_action->text()));
        setEnabled(m_action->isEnabled());
        setVisible(m_action->isVisible());
        setToolTip(m_action->toolTip().isEmpty() ? StripHotkey(m_action->text())
                                                 : m_action->toolTip());
        if (!m_action->icon().isNull() && m_imageIndex < 0)
            setIcon(m_action->icon());
    };
    follow();
    connect(action, &QAction::changed, this, follow);
}

// Derives the button's whole look from its own fields and the bar's settings, so it can be called
// again after any change to either.
void TToolButton::refresh()
{
    TToolBar *bar = toolBar();
    const bool separator = m_style == tbsSeparator || m_style == tbsDivider;
    // A separator is an empty, disabled button 8 pixels wide, and nothing below applies to it.
    if (separator) {
        setText(QString());
        setIcon(QIcon());
        setEnabled(false);
        setFixedWidth(8);
        return;
    }
    TImageList *images = bar ? bar->Images() : nullptr;
    if (images && m_imageIndex >= 0) {
        setIcon(images->GetIcon(m_imageIndex));
        setIconSize(bar->iconSize());
    }
    setText(m_caption);
    // Must come after the icon is set, because a button without an icon shows its caption even
    // when the bar hides captions. Otherwise it would have nothing to show.
    const bool captions = !bar || bar->ShowCaptions() || icon().isNull();
    // Text goes under the icon only on a bar that shows captions and is not in List mode; in other
    // cases it stands beside the icon.
    const bool under = bar && bar->ShowCaptions() && !bar->List();
    setToolButtonStyle(captions
                           ? (under ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon)
                           : Qt::ToolButtonIconOnly);
    // The bar's button size is a minimum, applied only to buttons that show an icon alone.
    if (bar && !bar->ShowCaptions() && !icon().isNull())
        setMinimumSize(bar->ButtonWidth(), bar->ButtonHeight());
}

// ---------------------------------------------------------------------------------------------

int TTreeNode::Level() const
{
    // Counts the ancestors: 0 for a top-level node, 2 for a grandchild of one.
    int level = 0;
    for (QTreeWidgetItem *p = parent(); p; p = p->parent())
        ++level;
    return level;
}

int TTreeNode::Index() const
{
    if (parent())
        return parent()->indexOfChild(const_cast<TTreeNode *>(this));
    return treeWidget() ? treeWidget()->indexOfTopLevelItem(const_cast<TTreeNode *>(this)) : -1;
}

// The number is kept in any case, but the icon is taken only if the node is already in a tree that
// has its images. Assigning images to the tree later sets only the icon size.
void TTreeNode::SetImageIndex(int index)
{
    m_imageIndex = index;
    if (auto *tree = qobject_cast<TTreeView *>(treeWidget())) {
        if (TImageList *images = tree->Images())
            setIcon(0, images->GetIcon(index));
    }
}

TTreeNode *TTreeNode::GetNextSibling() const
{
    QTreeWidgetItem *p = parent();
    const int i = Index();
    // Past the last sibling, Qt's child and topLevelItem return null, so no check of the upper end
    // is needed.
    if (p)
        return static_cast<TTreeNode *>(p->child(i + 1));
    return treeWidget() ? static_cast<TTreeNode *>(treeWidget()->topLevelItem(i + 1)) : nullptr;
}

TTreeNode *TTreeNode::GetPrevSibling() const
{
    const int i = Index();
    // Covers both the first sibling, at 0, and a node that is in no tree, at -1.
    if (i <= 0)
        return nullptr;
    QTreeWidgetItem *p = parent();
    if (p)
        return static_cast<TTreeNode *>(p->child(i - 1));
    return treeWidget() ? static_cast<TTreeNode *>(treeWidget()->topLevelItem(i - 1)) : nullptr;
}

TTreeView::TTreeView(QWidget *parent) : TControl<QTreeWidget>(parent)
{
    resize(121, 97);
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The casts here and below rely on every item in the tree being a TTreeNode, as those made by
    // AddChild are. The node is null when the tree is left without a current item.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        FireEvent(this, OnChange, this, static_cast<TTreeNode *>(current));
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        FireEvent(this, OnExpanded, this, static_cast<TTreeNode *>(item));
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        FireEvent(this, OnCollapsed, this, static_cast<TTreeNode *>(item));
    });
}

TTreeNode *TTreeView::AddChild(TTreeNode *parent, const QString &text)
{
    auto *node = parent ? new TTreeNode(parent) : new TTreeNode(this);
    node->SetText(text);
    return node;
}

TTreeNode *TTreeView::AddChildObject(TTreeNode *parent, const QString &text, const QVariant &value)
{
    TTreeNode *node = AddChild(parent, text);
    node->SetData(value);
    return node;
}

// The new node is appended after the last child of the sibling's parent, not placed next to the
// sibling. Without a sibling it becomes a top-level node.
TTreeNode *TTreeView::Add(TTreeNode *sibling, const QString &text)
{
    return AddChild(sibling ? sibling->Parent() : nullptr, text);
}

// Lists each node before its children: A with children A1 and A2, followed by B, gives A, A1, A2,
// B.
QList<TTreeNode *> TTreeView::AllNodes() const
{
    QList<TTreeNode *> nodes;
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        nodes.append(static_cast<TTreeNode *>(item));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
    return nodes;
}

TTreeNode *TTreeView::Selected() const
{
    return static_cast<TTreeNode *>(currentItem());
}

void TTreeView::SetSelected(TTreeNode *node)
{
    setCurrentItem(node);
}

// The event comes first, while the node and its children can still be read. Deleting the node
// unlinks it from the tree and frees its children too, and no further event is fired here for
// those.
void TTreeView::Delete(TTreeNode *node)
{
    if (!node)
        return;
    FireEvent(this, OnDeletion, this, node);
    delete node;
}

void TTreeView::CustomSort(const TTVCompareEvent &compare)
{
    if (!compare)
        return;
    sortChildren(invisibleRootItem(), compare);
}

// Children are taken out, sorted and put back, then each child's own children are sorted the same
// way. A negative result puts the first node ahead, and nodes that compare equal keep their order.
void TTreeView::sortChildren(QTreeWidgetItem *parent, const TTVCompareEvent &compare)
{
    QList<QTreeWidgetItem *> children = parent->takeChildren();
    std::stable_sort(children.begin(), children.end(), [&](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return compare(static_cast<TTreeNode *>(a), static_cast<TTreeNode *>(b)) < 0;
    });
    parent->addChildren(children);
    for (QTreeWidgetItem *child : std::as_const(children))
        sortChildren(child, compare);
}

void TTreeView::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    setEditTriggers(readOnly
                        ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TTreeView::SetShowLines(bool show)
{
    m_showLines = show;
    setIndentation(show ? 20 : 12);
}

void TTreeView::SetHotTrack(bool hot)
{
    m_hotTrack = hot;
    setMouseTracking(hot);
}

TImageList *TTreeView::Images() const
{
    return qobject_cast<TImageList *>(m_images.data());
}

void TTreeView::SetImagesObject(QObject *images)
{
    m_images = images;
    if (TImageList *list = Images())
        setIconSize(QSize(list->Width(), list->Height()));
}

void TTreeView::mousePressEvent(QMouseEvent *event)
{
    // A right click selects the node under the mouse only with RightClickSelect.
    if (event->button() == Qt::RightButton) {
        // The selection is changed before OnMouseDown is fired, so a handler that opens a menu
        // already sees the new node in Selected.
        if (m_rightClickSelect) {
            if (QTreeWidgetItem *item = itemAt(event->position().toPoint()))
                setCurrentItem(item);
        }
        FireEvent(this, OnMouseDown, this, mbRight,
                  ShiftStateOf(event->modifiers(), event->buttons()), int(event->position().x()),
                  int(event->position().y()));
        // The base class is skipped for right clicks, since it would move the selection by itself.
        return;
    }
    TControl<QTreeWidget>::mousePressEvent(event);
}

// ---------------------------------------------------------------------------------------------

QStringList TListItem::SubItems() const
{
    QStringList items;
    // Column 0 is the caption, so sub-item n lives in column n + 1.
    for (int i = 1; i < columnCount(); ++i)
        items.append(text(i));
    return items;
}

// Old columns are set to null text first, which AddSubItem reads as free. Going from three
// sub-items to one leaves columns 2 and 3 free, and the next AddSubItem fills column 2.
void TListItem::SetSubItems(const QStringList &subItems)
{
    for (int i = 1; i < columnCount(); ++i)
        setText(i, QString());
    for (int i = 0; i < subItems.size(); ++i)
        setText(i + 1, subItems.at(i));
}

// Fills the first column after the caption whose text is null. A null argument is stored as empty
// but not null text, so it still takes up its column and the next call moves on to the one after.
void TListItem::AddSubItem(const QString &text)
{
    int column = 1;
    while (column < columnCount() && !this->text(column).isNull())
        ++column;
    setText(column, text.isNull() ? QStringLiteral("") : text);
}

int TListItem::Index() const
{
    return treeWidget() ? treeWidget()->indexOfTopLevelItem(const_cast<TListItem *>(this)) : -1;
}

void TListItem::SetImageIndex(int index)
{
    m_imageIndex = index;
    if (auto *list = qobject_cast<TListView *>(treeWidget())) {
        if (TImageList *images = list->SmallImages())
            setIcon(0, images->GetIcon(index));
    }
}

TListView::TListView(QWidget *parent) : TControl<QTreeWidget>(parent)
{
    resize(250, 150);
    setRootIsDecorated(false);
    setColumnCount(0);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    // For one change of the current item the order is fixed: OnSelectItem with false for the old
    // item, OnSelectItem with true for the new one, then OnClick. Changes made by code, such as
    // SetSelected, take the same path.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
                // An item being deleted is already no TListItem when the view moves off it:
                // handlers get only items that are whole.
                if (auto *item = dynamic_cast<TListItem *>(previous))
                    FireEvent(this, OnSelectItem, this, item, false);
                if (auto *item = dynamic_cast<TListItem *>(current))
                    FireEvent(this, OnSelectItem, this, item, true);
                FireEvent(this, OnClick, this);
            });
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int column) { FireEvent(this, OnColumnClick, this, column); });
}

// Returns the new column's index, which is the former column count. Alignment 1 is right, 2 is
// centred and anything else left.
int TListView::AddColumn(const QString &caption, int width, int alignment)
{
    const int column = columnCount();
    setColumnCount(column + 1);
    QTreeWidgetItem *head = headerItem();
    head->setText(column, caption);
    head->setTextAlignment(column, alignment == 1   ? Qt::AlignRight
                                   : alignment == 2 ? Qt::AlignHCenter
                                                    : Qt::AlignLeft);
    setColumnWidth(column, width);
    return column;
}

void TListView::ClearColumns()
{
    setColumnCount(0);
}

TListItem *TListView::AddItem(const QString &caption)
{
    return InsertItem(ItemCount(), caption);
}

// The index is clamped, so -1 inserts at the top and a value past the end appends. OnInsert is
// fired once the item is in the list, so its Index is valid for the handler.
TListItem *TListView::InsertItem(int index, const QString &caption)
{
    auto *item = new TListItem();
    item->SetCaption(caption);
    // Qt draws a check box only for an item that has a check state, so the state is set even
    // though it is off.
    if (m_checkboxes)
        item->SetChecked(false);
    insertTopLevelItem(std::clamp(index, 0, ItemCount()), item);
    FireEvent(this, OnInsert, this, item);
    return item;
}

TListItem *TListView::Items(int index) const
{
    if (index < 0 || index >= ItemCount())
        throw outOfBounds(index);
    return static_cast<TListItem *>(topLevelItem(index));
}

// Goes by the selection, not the current item. With several items selected it returns just one of
// them.
TListItem *TListView::Selected() const
{
    const auto selected = selectedItems();
    if (!selected.isEmpty())
        return static_cast<TListItem *>(selected.first());
    return nullptr;
}

// Null clears the selection but does not change which item is current.
void TListView::SetSelected(TListItem *item)
{
    if (!item) {
        clearSelection();
        return;
    }
    setCurrentItem(item);
    item->setSelected(true);
}

void TListView::DeleteItem(TListItem *item)
{
    if (!item)
        return;
    FireEvent(this, OnDeletion, this, item);
    delete item;
}

// Goes through DeleteItem so that OnDeletion is fired for each item. Working from the end leaves
// the indexes of the remaining items unchanged, and the count is read again each time because a
// handler may change the list.
void TListView::ClearItems()
{
    while (ItemCount() > 0)
        DeleteItem(Items(ItemCount() - 1));
}

// Compares the whole caption without regard to case and returns the first match from the top, or
// null.
TListItem *TListView::FindCaption(const QString &caption) const
{
    for (int i = 0; i < ItemCount(); ++i) {
        if (Items(i)->Caption().compare(caption, Qt::CaseInsensitive) == 0)
            return Items(i);
    }
    return nullptr;
}

void TListView::CustomSort(const TLVCompareEvent &compare)
{
    if (!compare)
        return;
    // The items are detached while being sorted and put back in one go. The sort is stable, so
    // sorting by one column and then another keeps the first order among equals.
    QList<QTreeWidgetItem *> items = invisibleRootItem()->takeChildren();
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return compare(static_cast<TListItem *>(a), static_cast<TListItem *>(b)) < 0;
    });
    invisibleRootItem()->addChildren(items);
}

void TListView::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    setEditTriggers(readOnly
                        ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TListView::SetRowSelect(bool rowSelect)
{
    m_rowSelect = rowSelect;
    setAllColumnsShowFocus(rowSelect);
}

void TListView::SetMultiSelect(bool multi)
{
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                           : QAbstractItemView::SingleSelection);
}

TImageList *TListView::SmallImages() const
{
    return qobject_cast<TImageList *>(m_smallImages.data());
}

void TListView::SetSmallImagesObject(QObject *images)
{
    m_smallImages = images;
    if (TImageList *list = SmallImages())
        setIconSize(QSize(list->Width(), list->Height()));
}

// ---------------------------------------------------------------------------------------------

TDateTimePicker::TDateTimePicker(QWidget *parent) : TControl<QDateTimeEdit>(parent)
{
    resize(186, sizeHint().height());
    // The picker holds a day and a time of day as they are written, never a moment: kept in
    // UTC, where every day and time exists, it is spared a conversion through the local time
    // zone at each value it is given or shows.
    setTimeSpec(Qt::UTC);
    setCalendarPopup(true);
    SetMinDate(TDateTime(1));
    setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC));
    // Intermediate text (a two-digit year) goes through fixup instead of being thrown away.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    applyFormat();
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!m_settingByCode)
            FireEvent(this, OnChange, this);
    });
}

// Moves a one- or two-digit year into the hundred years starting at epoch. With epoch 1930, 45
// gives 1900 + 45 = 1945, while 25 gives 1925, which is before 1930 and so becomes 2025. Years
// typed with more digits, or an epoch of 0 or less, are left alone.
int TDateTimePicker::ExpandYear(int year, int digits, int epoch)
{
    if (digits > 2 || epoch <= 0 || year < 0)
        return year;
    int result = epoch - epoch % 100 + year % 100;
    if (result < epoch)
        result += 100;
    return result;
}

void TDateTimePicker::applyFormat()
{
    if (m_kind == dtkTime) {
        // An empty special text turns that Qt feature off, so a time is shown as it is even at the
        // minimum.
        setSpecialValueText(QString());
        setDisplayFormat(QStringLiteral("h:mm:ss AP"));
        setCalendarPopup(false);
        return;
    }
    // Qt shows this text in place of the date when the picker is at its minimum. It is a space
    // because an empty string would switch the feature off.
    setSpecialValueText(QStringLiteral(" "));
    setCalendarPopup(true);
    setDisplayFormat(m_dateFormat == dfLong ? QStringLiteral("dddd, MMMM d, yyyy")
                                            : QtDateFormatOf(FormatSettings.ShortDateFormat));
}

bool TDateTimePicker::IsBlank() const
{
    return blankable() && date() == blankDate();
}

void TDateTimePicker::Clear()
{
    SetDate(TDateTime(0));
}

void TDateTimePicker::SetMinDate(TDateTime value)
{
    // Asked before the minimum moves, because a blank picker has to be put on the new blank date
    // afterwards to stay blank.
    const bool blank = IsBlank();
    // The range starts one day before the smallest date asked for, which leaves room for a day
    // that stands for blank.
    setMinimumDate(value.toDate().addDays(-1));
    if (blank)
        setDate(blankDate());
}

QValidator::State TDateTimePicker::validate(QString &input, int &pos) const
{
    // Empty text is a finished entry here, and dateTimeFromText turns the same text into the blank
    // date. The two checks must agree.
    if (blankable() && input.trimmed().isEmpty())
        return QValidator::Acceptable;
    const QValidator::State state = TControl<QDateTimeEdit>::validate(input, pos);
    if (state != QValidator::Invalid || !blankable() || m_dateFormat != dfShort)
        return state;
    // A date typed in full may be impossible ("31/02/1980"): it stays as typed, to be refused
    // where it is taken, rather than being dropped key by key or moved to a date that exists.
    static const QRegularExpression dateLike(
        QStringLiteral("^\\s*\\d{1,2}[/.-]\\d{1,2}[/.-]\\d{0,4}\\s*$"));
    // Intermediate lets the keystroke stand, where Invalid would make the editor reject it. The
    // pattern needs both separators but allows the year to be still missing, as in "31/02/".
    return dateLike.match(input).hasMatch() ? QValidator::Intermediate : state;
}

// Widens a short year before Qt corrects the text. With epoch 1930 and a day/month/year format,
// "5/3/45" has its year in section 2, so the third run of digits is replaced and the text becomes
// "5/3/1945".
void TDateTimePicker::fixup(QString &input) const
{
    if (m_epoch > 0 && blankable() && !input.trimmed().isEmpty()) {
        int yearSection = -1;
        for (int i = 0; i < sectionCount(); ++i)
            if (sectionAt(i) == QDateTimeEdit::YearSection)
                yearSection = i;
        // The short date format is all numbers, so the n-th run of digits is the n-th section.
        static const QRegularExpression digitRun(QStringLiteral("\\d+"));
        auto runs = digitRun.globalMatch(input);
        for (int section = 0; yearSection >= 0 && runs.hasNext(); ++section) {
            const QRegularExpressionMatch run = runs.next();
            if (section != yearSection)
                continue;
            if (run.capturedLength() <= 2)
                input.replace(run.capturedStart(), run.capturedLength(),
                              QString::number(ExpandYear(run.captured().toInt(),
                                                         int(run.capturedLength()), m_epoch)));
            break;
        }
    }
    TControl<QDateTimeEdit>::fixup(input);
}

QDateTime TDateTimePicker::dateTimeFromText(const QString &text) const
{
    if (blankable() && text.trimmed().isEmpty())
        return QDateTime(blankDate(), QTime(0, 0), Qt::UTC);
    return TControl<QDateTimeEdit>::dateTimeFromText(text);
}

void TDateTimePicker::keyPressEvent(QKeyEvent *event)
{
    // Delete or Backspace over the whole date blanks the picker, as clearing a field does.
    const bool erase = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // Only when the entire text is selected; with a part selected the key goes on to Qt. The date
    // is set without the m_settingByCode flag, so OnChange is fired as for any edit by the user.
    if (erase && blankable() && !isReadOnly() && !IsBlank() &&
        lineEdit()->selectedText() == lineEdit()->text()) {
        setDate(blankDate());
        event->accept();
        return;
    }
    // Qt appends typing to the blank text, so a digit typed into a blank picker first puts
    // today in it and starts over at the first part.
    const QString typed = event->text();
    // The digit itself is not used up here: it goes on to the base class, which types it into the
    // first section selected just before.
    if (blankable() && !isReadOnly() && IsBlank() && typed.size() == 1 && typed.at(0).isDigit()) {
        setDate(Environment().now().date());
        setSelectedSection(sectionAt(0));
    }
    TControl<QDateTimeEdit>::keyPressEvent(event);
}

// A blank picker reads as 0, the same value that SetDate takes to mean blank.
TDateTime TDateTimePicker::Date() const
{
    return IsBlank() ? TDateTime(0) : TDateTime::fromDate(date());
}

// The flag keeps OnChange for the user's own changes. Zero blanks the picker only if it can be
// blank; otherwise it is taken as a date like any other.
void TDateTimePicker::SetDate(TDateTime value)
{
    m_settingByCode = true;
    if (blankable() && double(value) == 0)
        setDate(blankDate());
    else
        setDate(value.toDate());
    m_settingByCode = false;
}

TDateTime TDateTimePicker::Time() const
{
    return TDateTime::fromTime(time());
}

void TDateTimePicker::SetTime(TDateTime value)
{
    m_settingByCode = true;
    setTime(value.toTime());
    m_settingByCode = false;
}

TDateTime TDateTimePicker::DateTime() const
{
    return TDateTime::fromDateTime(dateTime());
}

void TDateTimePicker::SetDateTime(TDateTime value)
{
    m_settingByCode = true;
    // Built in UTC like the picker's own time spec, so that day and time are taken over as
    // written.
    setDateTime(QDateTime(value.toDate(), value.toTime(), Qt::UTC));
    m_settingByCode = false;
}

void TDateTimePicker::SetKind(int kind)
{
    m_kind = kind;
    applyFormat();
}

void TDateTimePicker::SetDateFormat(int format)
{
    m_dateFormat = format;
    applyFormat();
}

void TDateTimePicker::SetChecked(bool checked)
{
    m_checked = checked;
    // Being unchecked disables the picker only while the check box is shown.
    setEnabled(checked || !m_showCheckbox);
}

// ---------------------------------------------------------------------------------------------

TProgressBar::TProgressBar(QWidget *parent) : TControl<QProgressBar>(parent)
{
    resize(150, 17);
    setRange(0, 100);
    // Qt starts a progress bar without progress, one below its minimum, so the value is set to
    // give it a real position from the start.
    setValue(0);
    setTextVisible(false);
}
