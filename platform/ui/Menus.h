#pragma once

#include "platform/ui/Controls.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

class TImageList;
class TMenu;

/// A menu item: a QAction (named as the component), with its sub-items in `Items` shown as a
/// sub-menu. A caption of "-" makes a separator. Items are owned by the form (the owner given),
/// as the class library's items are, and only listed by their parent item.
class TMenuItem : public QAction
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool AutoCheck READ AutoCheck WRITE SetAutoCheck)
    Q_PROPERTY(bool RadioItem READ RadioItem WRITE SetRadioItem)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(QKeySequence ShortCut READ ShortCut WRITE SetShortCut)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)

public:
    explicit TMenuItem(QObject *AOwner = nullptr);
    ~TMenuItem() override;

    QString Name() const { return objectName(); }
    void SetName(const QString &name) { setObjectName(name); }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    QString Hint() const { return m_hint; }
    void SetHint(const QString &hint);
    /// The item's own setting: Qt disables hidden actions, but a hidden item keeps it.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled)
    {
        m_enabled = enabled;
        setEnabled(enabled);
    }
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible) { setVisible(visible); }
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    bool AutoCheck() const { return m_autoCheck; }
    void SetAutoCheck(bool autoCheck);
    bool RadioItem() const { return m_radioItem; }
    void SetRadioItem(bool radio) { m_radioItem = radio; }
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index) { m_groupIndex = index; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    QKeySequence ShortCut() const { return shortcut(); }
    void SetShortCut(const QKeySequence &shortCut) { setShortcut(shortCut); }
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int context) { m_helpContext = context; }

    /// Follows an action: caption, hint, enabled, visible and checked are the action's, and a
    /// click executes it.
    QAction *Action() const { return m_action; }
    void SetAction(QAction *action);

    int Count() const { return int(m_items.size()); }
    TMenuItem *Items(int index) const;
    TMenuItem *Parent() const { return m_parent; }
    int MenuIndex() const { return m_parent ? m_parent->IndexOf(this) : -1; }
    int IndexOf(const TMenuItem *item) const;
    void Add(TMenuItem *item);
    void Insert(int index, TMenuItem *item);
    /// Takes `item` out of this item's list without freeing it.
    void Remove(TMenuItem *item);
    /// Frees the item at `index`.
    void Delete(int index);
    void Clear();
    /// The sub-item whose caption, hot-key marks removed, equals `caption` (ignoring case).
    TMenuItem *Find(const QString &caption) const;
    /// The sub-menu of this item (created on first use).
    QMenu *SubMenu();
    /// The menu this item belongs to, walking up the parents.
    TMenu *GetParentMenu() const;
    void Click();

    TNotifyEvent OnClick;

private:
    friend class TMenu;
    void updateIcon();
    void itemTriggered();

    int m_tag = 0;
    int m_groupIndex = 0;
    int m_imageIndex = -1;
    int m_helpContext = 0;
    bool m_enabled = true;
    bool m_checked = false;
    bool m_autoCheck = false;
    bool m_radioItem = false;
    QString m_caption;
    QString m_hint;
    QList<QPointer<TMenuItem>> m_items;
    QPointer<TMenuItem> m_parent;
    QPointer<TMenu> m_rootMenu;
    QPointer<QAction> m_action;
    QMenu *m_subMenu = nullptr;
};

/// Base of the main and pop-up menus: `Items` is the root item whose sub-items are the menu.
class TMenu : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QObject *Images READ ImagesObject WRITE SetImagesObject)

public:
    explicit TMenu(QObject *AOwner = nullptr);
    ~TMenu() override;

    TMenuItem *Items() const { return m_items; }
    TImageList *Images() const;
    void SetImages(TImageList *images);
    QObject *ImagesObject() const;
    void SetImagesObject(QObject *images);

private:
    TMenuItem *m_items = nullptr;
    QPointer<QObject> m_images;
};

/// The form's menu bar (see TForm::SetMenu).
class TMainMenu : public TMenu
{
    Q_OBJECT

public:
    explicit TMainMenu(QObject *AOwner = nullptr);
    /// A menu bar showing the top-level items, kept in step with them.
    QMenuBar *CreateMenuBar(QWidget *parent);
};

/// A context menu: shown by controls whose PopupMenu it is, or by Popup.
class TPopupMenu : public TMenu
{
    Q_OBJECT
    Q_PROPERTY(bool AutoPopup READ AutoPopup WRITE SetAutoPopup)

public:
    explicit TPopupMenu(QObject *AOwner = nullptr);

    /// Shows the menu at screen position (X, Y) without waiting.
    void Popup(int X, int Y);
    QObject *PopupComponent() const { return m_popupComponent; }
    void SetPopupComponent(QObject *component) { m_popupComponent = component; }
    bool AutoPopup() const { return m_autoPopup; }
    void SetAutoPopup(bool autoPopup) { m_autoPopup = autoPopup; }

    TNotifyEvent OnPopup;

private:
    QPointer<QObject> m_popupComponent;
    bool m_autoPopup = true;
};

/// Removes the hot-key marks from a caption ("&File" -> "File", "&&" -> "&").
QString StripHotkey(const QString &caption);
/// A new item with caption, click handler and name, for building menus in code.
TMenuItem *NewItem(QObject *owner, const QString &caption, const QString &name = QString(),
                   TNotifyEvent onClick = {});
TMenuItem *NewLine(QObject *owner);
