/*
 * Builds menus as trees of QActions, each item with sub-items owning a QMenu that mirrors its item
 * list. A TMenu holds a root item whose sub-menu is the pop-up itself or the source of a menu
 * bar's actions. Insert and Remove change the list, the parent link and the QMenu together. Icons
 * come from the image list of the menu at the top of the tree, so they are worked out again when
 * an item is attached or the list is set. A click arrives through QAction::triggered and ends in
 * the linked action or in OnClick.
 */
#include "platform/ui/Menus.h"

#include "platform/core/Exception.h"
#include "platform/ui/ImgList.h"

#include <QCursor>

// Reads left to right: a doubled mark yields one '&' and skips both, a single or trailing one is
// dropped. "A&&B &C&" gives "A&B C".
QString StripHotkey(const QString &caption)
{
    QString result;
    result.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                result += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        result += caption.at(i);
    }
    return result;
}

TMenuItem *NewItem(QObject *owner, const QString &caption, const QString &name,
                   TNotifyEvent onClick)
{
    auto *item = new TMenuItem(owner);
    item->SetCaption(caption);
    if (!name.isEmpty())
        item->SetName(name);
    item->OnClick = std::move(onClick);
    return item;
}

TMenuItem *NewLine(QObject *owner)
{
    return NewItem(owner, QStringLiteral("-"));
}

// ---------------------------------------------------------------------------------------------

TMenuItem::TMenuItem(QObject *AOwner) : QAction(AOwner)
{
    connect(this, &QAction::triggered, this, [this] { itemTriggered(); });
}

TMenuItem::~TMenuItem()
{
    // QPointers to this item are still set at this point, since QObject clears them later, so the
    // entry is found. Left in the list, it would become a null entry that Count still counts.
    if (m_parent)
        m_parent->m_items.removeAll(this);
    // SubMenu creates the menu without a parent, so the item has to free it.
    delete m_subMenu;
}

void TMenuItem::SetCaption(const QString &caption)
{
    m_caption = caption;
    const bool separator = caption == QLatin1String("-");
    setSeparator(separator);
    // A separator with text is a section title to the style, which draws the text: a line has
    // none.
    setText(separator ? QString() : caption);
}

void TMenuItem::SetHint(const QString &hint)
{
    m_hint = hint;
    setStatusTip(GetLongHint(hint));
    setToolTip(GetShortHint(hint));
}

void TMenuItem::SetChecked(bool checked)
{
    m_checked = checked;
    if (checked && !isCheckable())
        setCheckable(true);
    setChecked(checked);
    // Checking a radio item unchecks the others of its group.
    if (checked && m_radioItem && m_parent) {
        // The nested call passes false and so never reaches this loop again. Siblings count as one
        // group only when they share GroupIndex.
        for (const QPointer<TMenuItem> &sibling : std::as_const(m_parent->m_items)) {
            if (sibling && sibling != this && sibling->m_radioItem &&
                sibling->m_groupIndex == m_groupIndex)
                sibling->SetChecked(false);
        }
    }
}

void TMenuItem::SetAutoCheck(bool autoCheck)
{
    m_autoCheck = autoCheck;
    if (autoCheck)
        setCheckable(true);
}

void TMenuItem::SetImageIndex(int index)
{
    m_imageIndex = index;
    updateIcon();
}

// Recurses because a whole branch may be built before it is attached; until then GetParentMenu
// finds no menu and the icons stay empty.
void TMenuItem::updateIcon()
{
    TMenu *menu = GetParentMenu();
    TImageList *images = menu ? menu->Images() : nullptr;
    setIcon(images && m_imageIndex >= 0 ? images->GetIcon(m_imageIndex) : QIcon());
    for (const QPointer<TMenuItem> &item : std::as_const(m_items)) {
        if (item)
            item->updateIcon();
    }
}

void TMenuItem::SetAction(QAction *action)
{
    // Cuts the link to the previous action, so that its later changes no longer overwrite this
    // item.
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (!action)
        return;
    // Runs once now and again on each change of the action. An action without an icon leaves the
    // item's own picture in place.
    auto follow = [this] {
        if (!m_action)
            return;
        SetCaption(m_action->text());
        setVisible(m_action->isVisible());
        SetEnabled(m_action->isEnabled());
        setStatusTip(m_action->statusTip());
        setToolTip(m_action->toolTip());
        if (m_action->isCheckable())
            SetChecked(m_action->isChecked());
        if (!m_action->icon().isNull())
            setIcon(m_action->icon());
        setShortcut(m_action->shortcut());
    };
    follow();
    connect(action, &QAction::changed, this, follow);
}

// By the time this runs Qt has already flipped the check mark, while m_checked still holds the
// state before the click. With m_checked false, AutoCheck makes both true; without it the mark is
// set back to false. This comes before the handler, so OnClick sees the settled state.
void TMenuItem::itemTriggered()
{
    // Qt toggles a checkable action itself; the class library only does so for AutoCheck.
    if (m_autoCheck)
        SetChecked(!m_checked);
    else if (isCheckable())
        setChecked(m_checked);
    // A linked action takes the place of OnClick. If it is checkable, its own change comes back
    // through the follower set up in SetAction.
    if (m_action) {
        m_action->trigger();
        return;
    }
    FireEvent(this, OnClick, this);
}

// Goes through trigger() so that Qt's toggling happens first, as itemTriggered expects.
void TMenuItem::Click()
{
    trigger();
}

TMenuItem *TMenuItem::Items(int index) const
{
    if (index < 0 || index >= m_items.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items.at(index);
}

int TMenuItem::IndexOf(const TMenuItem *item) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i) == item)
            return i;
    }
    return -1;
}

// Giving an action a menu turns it into a sub-menu entry, so this is called only when one is
// needed. The title is taken from the text at that moment.
QMenu *TMenuItem::SubMenu()
{
    if (!m_subMenu) {
        m_subMenu = new QMenu();
        m_subMenu->setTitle(text());
        setMenu(m_subMenu);
    }
    return m_subMenu;
}

void TMenuItem::Add(TMenuItem *item)
{
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem *item)
{
    if (!item)
        return;
    if (item->m_parent)
        throw Exception(QStringLiteral("Menu inserted twice"));
    index = std::clamp(index, 0, Count());
    // Must be looked up before the list insertion, which shifts the items. With 3 items, index 9
    // is clamped to 3 and the null `before` makes insertAction append.
    QAction *before = index < Count() ? m_items.at(index).data() : nullptr;
    m_items.insert(index, item);
    item->m_parent = this;
    SubMenu()->insertAction(before, item);
    // Needs m_parent set, as the image list is found by walking up to the root.
    item->updateIcon();
}

void TMenuItem::Remove(TMenuItem *item)
{
    if (!item || item->m_parent != this)
        return;
    m_items.removeAll(item);
    // With the parent link cleared the item can be inserted elsewhere; its QObject owner is
    // unchanged.
    item->m_parent = nullptr;
    if (m_subMenu)
        m_subMenu->removeAction(item);
}

void TMenuItem::Delete(int index)
{
    TMenuItem *item = Items(index);
    Remove(item);
    delete item;
}

// Frees from the end, each Delete shortening the list by one.
void TMenuItem::Clear()
{
    while (Count() > 0)
        Delete(Count() - 1);
}

// Looks at direct sub-items only and returns the first match.
TMenuItem *TMenuItem::Find(const QString &caption) const
{
    const QString wanted = StripHotkey(caption);
    for (const QPointer<TMenuItem> &item : m_items) {
        if (item && StripHotkey(item->Caption()).compare(wanted, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

// Only a root item has m_rootMenu set, so a branch not yet attached to a menu gives nullptr.
TMenu *TMenuItem::GetParentMenu() const
{
    const TMenuItem *item = this;
    while (item->m_parent)
        item = item->m_parent;
    return item->m_rootMenu;
}

// ---------------------------------------------------------------------------------------------

TMenu::TMenu(QObject *AOwner) : TComponent(AOwner)
{
    // The root is a child of the menu and is freed with it.
    m_items = new TMenuItem(this);
    m_items->m_rootMenu = this;
}

TMenu::~TMenu() = default;

TImageList *TMenu::Images() const
{
    return qobject_cast<TImageList *>(m_images.data());
}

void TMenu::SetImages(TImageList *images)
{
    m_images = images;
    m_items->updateIcon();
}

QObject *TMenu::ImagesObject() const
{
    return m_images;
}

// An object that is not a TImageList becomes null and so removes the images.
void TMenu::SetImagesObject(QObject *images)
{
    SetImages(qobject_cast<TImageList *>(images));
}

TMainMenu::TMainMenu(QObject *AOwner) : TMenu(AOwner) {}

namespace {

/// Keeps a menu bar showing the actions of the root menu as items come and go.
class MenuBarFollower : public QObject
{
public:
    // Being a child of the bar, the follower goes away with it, and Qt then drops the event
    // filter.
    MenuBarFollower(QMenuBar *bar, QMenu *root) : QObject(bar), m_bar(bar)
    {
        root->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The menu's action list is already updated when these events arrive. Refilling the whole
        // bar keeps the order right for items inserted in the middle.
        if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved) {
            m_bar->clear();
            m_bar->addActions(static_cast<QMenu *>(watched)->actions());
        }
        return false;
    }

private:
    QMenuBar *m_bar;
};

} // namespace

QMenuBar *TMainMenu::CreateMenuBar(QWidget *parent)
{
    auto *bar = new QMenuBar(parent);
    QMenu *root = Items()->SubMenu();
    bar->addActions(root->actions());
    new MenuBarFollower(bar, root);
    return bar;
}

TPopupMenu::TPopupMenu(QObject *AOwner) : TMenu(AOwner)
{
    // Asking for the sub-menu here creates it, so there is a signal to connect to. It is emitted
    // before the menu appears, which lets OnPopup adjust the items.
    connect(Items()->SubMenu(), &QMenu::aboutToShow, this,
            [this] { FireEvent(this, OnPopup, this); });
}

void TPopupMenu::Popup(int X, int Y)
{
    Items()->SubMenu()->popup(QPoint(X, Y));
}

// ---------------------------------------------------------------------------------------------

QObject *PopupMenuAsObject(TPopupMenu *menu)
{
    return menu;
}

TPopupMenu *PopupMenuFromObject(QObject *object)
{
    return qobject_cast<TPopupMenu *>(object);
}

void PopupMenuFor(TPopupMenu *menu, QWidget *control, const QPoint &globalPos)
{
    if (!menu || !menu->AutoPopup())
        return;
    // Set before Popup so that an OnPopup handler can tell which control the menu is for.
    menu->SetPopupComponent(control);
    menu->Popup(globalPos.x(), globalPos.y());
}
