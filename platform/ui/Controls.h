#pragma once

#include "platform/core/Colors.h"
#include "platform/core/Component.h"

#include <QColor>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class TPopupMenu;

// ---------------------------------------------------------------------------------------------
// Colours (defined in platform/core/Colors.h).

/// The Qt colour a class-library colour stands for; system colours come from the application's
/// palette. clDefault and clNone give an invalid QColor.
QColor ColorToQColor(TColor color);
/// The plain RGB colour of a QColor (never a system colour).
TColor QColorToColor(const QColor &color);

// ---------------------------------------------------------------------------------------------
// Event types of controls.

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateFlag {
    ssShift = 0x1,
    ssAlt = 0x2,
    ssCtrl = 0x4,
    ssLeft = 0x8,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

/// `Key` is a Qt::Key code; setting it to 0 stops the control from handling the key.
using TKeyEvent = std::function<void(TObject *Sender, int &Key, TShiftState Shift)>;
/// `Key` is the typed character; setting it to a null QChar drops it, changing it types another.
using TKeyPressEvent = std::function<void(TObject *Sender, QChar &Key)>;
using TMouseEvent =
    std::function<void(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = {});

// ---------------------------------------------------------------------------------------------
// The exception guard. Qt must never see an exception leave an event handler: every call of an
// event property goes through FireEvent, which hands any exception to the application object's
// exception hook (Application->HandleException: EAbort is silent, others reach OnException or the
// default message box).

/// Hands the exception `error` to the application's exception hook. Never throws.
void HandleEventException(QObject *sender, std::exception_ptr error);

/// Calls `handler` with `args` when it is assigned; returns whether it was assigned. Exceptions
/// go to the application's exception hook and do not propagate.
template <class Handler, class... Args>
bool FireEvent(QObject *sender, const Handler &handler, Args &&...args)
{
    if (!handler)
        return false;
    try {
        handler(std::forward<Args>(args)...);
    } catch (...) {
        HandleEventException(sender, std::current_exception());
    }
    return true;
}

/// Runs `work` inside the guard (for code that is not an event property, such as a virtual
/// handler called from a Qt event). Returns false when it raised.
bool RunGuarded(QObject *sender, const std::function<void()> &work);

/// A click handler that runs one of the form's methods inside the guard, so a raised error
/// reaches the user as a message instead of leaving the event loop.
template <class Form, class Base>
std::function<void(TObject *)> GuardedClick(Form *form, void (Base::*method)(TObject *))
{
    return [form, method](TObject *Sender) { RunGuarded(form, [&] { (form->*method)(Sender); }); };
}
template <class Form, class Base>
std::function<void(TObject *)> GuardedClick(Form *form, void (Base::*method)())
{
    return [form, method](TObject *) { RunGuarded(form, [&] { (form->*method)(); }); };
}
/// The same for a part of a window (a page) whose errors the window reports.
template <class Part, class Base>
std::function<void(TObject *)> GuardedClick(QObject *window, Part *part,
                                            void (Base::*method)(TObject *))
{
    return [window, part, method](TObject *Sender) {
        RunGuarded(window, [&] { (part->*method)(Sender); });
    };
}
/// The same for a Qt signal with no arguments (a button's clicked, an action's triggered).
template <class Form, class Base>
std::function<void()> GuardedSlot(Form *form, void (Base::*method)())
{
    return [form, method] { RunGuarded(form, [&] { (form->*method)(); }); };
}

// ---------------------------------------------------------------------------------------------
// Class names and hints.

/// The class name used by code that tests a component's class by name: Q_CLASSINFO("ClassName")
/// when the class declares one, else the C++ class name without namespaces.
QString ClassNameOf(const QObject *object);
/// The same for a class's meta-object.
QString ClassNameOf(const QMetaObject *meta);
/// Whether the object's class or one of its ancestors has that class name (ignoring case).
bool InheritsFromClass(const QObject *object, const QString &className);
/// The part of a "short|long" hint before the bar, and the part after it (the whole hint when
/// there is no bar).
QString GetShortHint(const QString &hint);
QString GetLongHint(const QString &hint);

/// The form (TForm) that holds `widget`, or nullptr.
class TForm;
TForm *GetParentForm(const QWidget *widget);

/// Raises Exception when `name` is not a valid component name or another component under
/// `scope` already has it (names are unique per owner, ignoring case).
void CheckComponentName(const QObject *self, const QObject *scope, const QString &name);

// ---------------------------------------------------------------------------------------------
// Alignment on a layout: children with Align alTop/alBottom/alLeft/alRight take their own height
// or width along that edge in creation order, alClient fills what is left; alNone children keep
// their own position.

class TAlignLayout : public QLayout
{
    Q_OBJECT

public:
    explicit TAlignLayout(QWidget *parent);
    ~TAlignLayout() override;

    /// The container's alignment layout, created when it has no layout yet; nullptr when the
    /// container already uses another layout (then Align has no effect).
    static TAlignLayout *ensure(QWidget *container);
    /// Puts `child` under alignment, or takes it out when `align` is alNone.
    static void updateChild(QWidget *child, TAlign align);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QLayoutItem *> m_items;
};

// ---------------------------------------------------------------------------------------------
// The surface every visual control shares. Visual controls are QWidgets and cannot also derive
// from TComponent; they keep the same names here: Name = objectName, Tag, Hint, and a logical
// Owner where it differs from the Qt parent (a control moved onto another panel stays owned by
// its form).

class TControlSurface
{
public:
    virtual ~TControlSurface();

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    TAlign Align() const { return m_align; }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnResize;

protected:
    int m_tag = 0;
    TAlign m_align = alNone;
    int m_tabOrder = -1;
    TColor m_color = clDefault;
    QString m_hint;
    QPointer<QObject> m_owner;
    bool m_showHint = true;
    QPointer<QObject> m_popupMenu;
};

/// A popup menu as the QObject it is, and back (nullptr when `object` is no popup menu).
QObject *PopupMenuAsObject(TPopupMenu *menu);
TPopupMenu *PopupMenuFromObject(QObject *object);
/// Shows `menu` at the global position `pos` for `control` (implemented with the menus).
void PopupMenuFor(TPopupMenu *menu, QWidget *control, const QPoint &globalPos);
/// Puts the focusable children of `container` in their TabOrder sequence.
void ApplyTabOrder(QWidget *container);

/// The published properties every control has. Used inside the class body of each control,
/// after Q_OBJECT.
#define TH_CONTROL_PROPERTIES                                                                      \
    Q_PROPERTY(QString Name READ Name WRITE SetName)                                               \
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)                                                      \
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)                                               \
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)                                      \
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)                                         \
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)                                         \
    Q_PROPERTY(int Left READ Left WRITE SetLeft)                                                   \
    Q_PROPERTY(int Top READ Top WRITE SetTop)                                                      \
    Q_PROPERTY(int Width READ Width WRITE SetWidth)                                                \
    Q_PROPERTY(int Height READ Height WRITE SetHeight)                                             \
    Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)                                       \
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)                                         \
    Q_PROPERTY(int Color READ Color WRITE SetColor)                                                \
    Q_PROPERTY(QFont Font READ font WRITE setFont)                                                 \
    Q_PROPERTY(int Align READ AlignValue WRITE SetAlignValue)                                      \
    Q_PROPERTY(QObject *PopupMenu READ PopupMenuObject WRITE SetPopupMenuObject)

/// A Qt widget with the control surface. `W` is the Qt widget class; the control classes derive
/// from TControl<W> and add Q_OBJECT, TH_CONTROL_PROPERTIES and their own properties.
template <class W> class TControl : public W, public TControlSurface
{
public:
    template <class... Args>
    requires std::is_constructible_v<W, Args...>
    explicit TControl(Args &&...args) : W(std::forward<Args>(args)...)
    {
        // A control placed on a parent is visible unless told otherwise, as the class library's
        // controls are; Qt leaves children created after the parent was shown hidden.
        if (!this->isWindow() && this->parentWidget() && this->parentWidget()->isVisible())
            this->setVisible(true);
    }
    ~TControl() override
    {
        // The Qt base's destructor still emits signals (a tree clears its items, a tab widget
        // drops its pages); the derived control's handlers must not run once it is gone.
        QObject::disconnect(this, nullptr, this, nullptr);
    }

    QString Name() const { return this->objectName(); }
    /// Raises Exception for an invalid name or one its form (a form: its owner) already holds.
    void SetName(const QString &name)
    {
        if (name == this->objectName())
            return;
        const QObject *scope = this->isWindow() ? Owner() : GetParentForm(this->parentWidget());
        CheckComponentName(this, scope, name);
        this->setObjectName(name);
    }

    /// The logical owner: the one given by SetOwner, else the Qt parent.
    QObject *Owner() const { return m_owner ? m_owner.data() : this->parent(); }
    void SetOwner(QObject *owner) { m_owner = owner; }

    QString Hint() const { return m_hint; }
    void SetHint(const QString &hint)
    {
        m_hint = hint;
        this->setToolTip(m_showHint ? GetShortHint(hint) : QString());
        this->setStatusTip(GetLongHint(hint));
    }
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show)
    {
        m_showHint = show;
        this->setToolTip(show ? GetShortHint(m_hint) : QString());
    }

    /// The control's own Enabled flag (a control on a disabled panel keeps its own flag).
    bool Enabled() const { return !this->testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool enabled) { this->setEnabled(enabled); }
    /// The control's own Visible flag (true for a control on a form that is not shown yet).
    bool Visible() const { return !this->isHidden(); }
    void SetVisible(bool visible)
    {
        this->setVisible(visible);
        if (m_align != alNone && this->parentWidget() && this->parentWidget()->layout())
            this->parentWidget()->layout()->invalidate();
    }
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    int Left() const { return this->x(); }
    int Top() const { return this->y(); }
    int Width() const { return this->width(); }
    int Height() const { return this->height(); }
    void SetLeft(int value) { SetBounds(value, Top(), Width(), Height()); }
    void SetTop(int value) { SetBounds(Left(), value, Width(), Height()); }
    void SetWidth(int value) { SetBounds(Left(), Top(), value, Height()); }
    void SetHeight(int value) { SetBounds(Left(), Top(), Width(), value); }
    void SetBounds(int left, int top, int width, int height)
    {
        if (this->isWindow()) {
            // A window's Left and Top are its frame's, as they are read back.
            this->move(left, top);
            this->resize(width, height);
        } else {
            this->setGeometry(left, top, width, height);
        }
        if (m_align != alNone && this->parentWidget() && this->parentWidget()->layout())
            this->parentWidget()->layout()->invalidate();
    }
    int ClientWidth() const { return this->contentsRect().width(); }
    int ClientHeight() const { return this->contentsRect().height(); }

    int TabOrder() const { return m_tabOrder; }
    void SetTabOrder(int order)
    {
        m_tabOrder = order;
        if (this->parentWidget())
            ApplyTabOrder(this->parentWidget());
    }
    bool TabStop() const { return this->focusPolicy() & Qt::TabFocus; }
    void SetTabStop(bool stop) { this->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus); }

    TColor Color() const { return m_color; }
    void SetColor(TColor color)
    {
        m_color = color;
        const QColor qt = ColorToQColor(color);
        const QPalette::ColorRole role = colorRole();
        QPalette palette = this->palette();
        // clDefault goes back to the colour the control inherits.
        palette.setColor(role, qt.isValid() ? qt : QPalette().color(role));
        this->setPalette(palette);
        if (role == QPalette::Window)
            this->setAutoFillBackground(qt.isValid());
    }

    int AlignValue() const { return m_align; }
    void SetAlign(TAlign align)
    {
        if (align == m_align)
            return;
        m_align = align;
        TAlignLayout::updateChild(this, align);
    }
    void SetAlignValue(int align) { SetAlign(TAlign(align)); }

    TPopupMenu *PopupMenu() const { return PopupMenuFromObject(m_popupMenu); }
    void SetPopupMenu(TPopupMenu *menu) { m_popupMenu = PopupMenuAsObject(menu); }
    QObject *PopupMenuObject() const { return m_popupMenu; }
    void SetPopupMenuObject(QObject *menu)
    {
        m_popupMenu = PopupMenuAsObject(PopupMenuFromObject(menu));
    }

    QWidget *Parent() const { return this->parentWidget(); }
    void SetParent(QWidget *parent)
    {
        const bool visible = Visible();
        this->setParent(parent);
        if (visible && parent)
            this->show();
        if (m_align != alNone)
            TAlignLayout::updateChild(this, m_align);
    }

    void SetFocus() { this->setFocus(Qt::OtherFocusReason); }
    bool Focused() const { return this->hasFocus(); }
    bool CanFocus() const { return this->isEnabled() && this->isVisible(); }
    void BringToFront() { this->raise(); }
    void SendToBack() { this->lower(); }
    void Invalidate() { this->update(); }
    void Refresh() { this->repaint(); }
    void Repaint() { this->repaint(); }

protected:
    /// The palette role the Color property sets (the background of the control).
    virtual QPalette::ColorRole colorRole() const { return QPalette::Window; }
    /// Controls that are not buttons report OnClick from a mouse release inside them.
    virtual bool clickOnMouseRelease() const { return false; }

    void focusInEvent(QFocusEvent *event) override
    {
        W::focusInEvent(event);
        if (event->reason() != Qt::ActiveWindowFocusReason &&
            event->reason() != Qt::PopupFocusReason)
            FireEvent(this, OnEnter, this);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        W::focusOutEvent(event);
        if (event->reason() != Qt::ActiveWindowFocusReason &&
            event->reason() != Qt::PopupFocusReason)
            FireEvent(this, OnExit, this);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        int key = event->key();
        FireEvent(this, OnKeyDown, this, key, ShiftStateOf(event->modifiers()));
        if (key == 0) {
            event->accept();
            return;
        }
        const QString text = event->text();
        if (OnKeyPress && text.size() == 1) {
            QChar typed = text.at(0);
            FireEvent(this, OnKeyPress, this, typed);
            if (typed.isNull()) {
                event->accept();
                return;
            }
            if (typed != text.at(0)) {
                QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(typed),
                                  event->isAutoRepeat(), ushort(event->count()));
                W::keyPressEvent(&changed);
                event->setAccepted(changed.isAccepted());
                return;
            }
        }
        W::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        int key = event->key();
        FireEvent(this, OnKeyUp, this, key, ShiftStateOf(event->modifiers()));
        if (key != 0)
            W::keyReleaseEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        W::mousePressEvent(event);
        FireEvent(this, OnMouseDown, this, buttonOf(event->button()),
                  ShiftStateOf(event->modifiers(), event->buttons()), int(event->position().x()),
                  int(event->position().y()));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        W::mouseReleaseEvent(event);
        FireEvent(this, OnMouseUp, this, buttonOf(event->button()),
                  ShiftStateOf(event->modifiers(), event->buttons()), int(event->position().x()),
                  int(event->position().y()));
        if (clickOnMouseRelease() && event->button() == Qt::LeftButton &&
            this->rect().contains(event->position().toPoint()))
            FireEvent(this, OnClick, this);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        W::mouseMoveEvent(event);
        FireEvent(this, OnMouseMove, this, ShiftStateOf(event->modifiers(), event->buttons()),
                  int(event->position().x()), int(event->position().y()));
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        W::mouseDoubleClickEvent(event);
        FireEvent(this, OnDblClick, this);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (m_popupMenu) {
            PopupMenuFor(PopupMenuFromObject(m_popupMenu), this, event->globalPos());
            event->accept();
            return;
        }
        W::contextMenuEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        W::resizeEvent(event);
        FireEvent(this, OnResize, this);
    }

private:
    static TMouseButton buttonOf(Qt::MouseButton button)
    {
        if (button == Qt::RightButton)
            return mbRight;
        if (button == Qt::MiddleButton)
            return mbMiddle;
        return mbLeft;
    }
};
