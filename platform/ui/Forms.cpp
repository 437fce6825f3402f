/*
 * Implements the form, screen and application objects of a class-library style on top of Qt
 * widgets. A form is created through a registered class, shown as a top-level window or inside an
 * MDI frame, and closed by asking its handlers what closing means; destruction then goes through
 * Free, directly or queued by Release. The screen keeps the list of living forms and works out the
 * active one from Qt's focus signals, calling each form's activation handlers. The application
 * object receives exceptions, hints and window-system events and runs the main loop. The screen
 * and application objects are created on first use as children of the Qt application, which must
 * therefore exist first.
 */
#include "platform/ui/Forms.h"

#include "platform/core/ScopeGuards.h"
#include "platform/ui/Menus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QHash>
#include <QMenuBar>
#include <QMetaClassInfo>
#include <QProxyStyle>
#include <QScreen>
#include <QStatusTipEvent>
#include <QStyleFactory>
#include <QToolTip>
#include <QWindow>

// ---------------------------------------------------------------------------------------------
// Free routines

void HandleEventException(QObject *sender, std::exception_ptr error)
{
    // ApplicationObject() would create an application object without a parent here, so the error
    // is only logged.
    if (!QCoreApplication::instance()) {
        qWarning("An exception reached the event guard with no application object");
        return;
    }
    ApplicationObject()->HandleException(sender, error);
}

TForm *GetParentForm(const QWidget *widget)
{
    // The search starts at the widget itself, so a form is its own parent form, and it ends at the
    // nearest form: a control in an MDI child yields the child, not the main window. A null widget
    // gives nullptr.
    for (QWidget *w = const_cast<QWidget *>(widget); w; w = w->parentWidget()) {
        if (auto *form = qobject_cast<TForm *>(w))
            return form;
    }
    return nullptr;
}

namespace {

QHash<QString, TFormClass> &formClasses()
{
    // Constructed on first use, so a registration that runs during static initialisation of
    // another source finds a working table.
    static QHash<QString, TFormClass> registry;
    return registry;
}

} // namespace

void RegisterFormClass(const TFormClass &formClass)
{
    // An empty class is ignored. A second registration under the same name replaces the first.
    if (formClass)
        formClasses().insert(formClass.ClassName, formClass);
}

TFormClass FindFormClass(const QString &className)
{
    // An unknown name yields a default-constructed TFormClass, not an exception, so callers must
    // test the result as CreateFormOf does.
    return formClasses().value(className);
}

QStringList RegisteredFormClassNames()
{
    QStringList names = formClasses().keys();
    // The hash returns its keys in no fixed order; sorting makes the list repeatable.
    names.sort();
    return names;
}

TForm *CreateFormOf(const TFormClass &formClass, QWidget *owner)
{
    if (!formClass)
        throw Exception(QStringLiteral("Form class %1 not found").arg(formClass.ClassName));
    // A form whose creation step throws is not left behind as a half-built child of its owner.
    th::PendingObject<TForm> form(formClass.factory(owner));
    // Runs after the factory has returned, so the creation step sees a fully constructed form.
    form->DoCreate();
    return form.release();
}

// ---------------------------------------------------------------------------------------------
// TFormFrame

namespace {

/// `frame` moved, and shrunk where it is larger, so that it lies inside `area`; a window is never
/// made smaller than its minimum size.
QRect fittedInto(QRect frame, const QRect &area, const QSize &minimum)
{
    // Without a usable area the frame stays as it is.
    if (!area.isValid())
        return frame;
    // The minimum is applied last and so wins over the area. With an area 400 wide and a minimum
    // of 500, the width becomes 500.
    frame.setWidth(std::max(std::min(frame.width(), area.width()), minimum.width()));
    frame.setHeight(std::max(std::min(frame.height(), area.height()), minimum.height()));
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    // The left and top edges are corrected after the right and bottom ones, so a frame that is
    // still too large sticks out at the right and bottom and keeps its title bar corner in view. A
    // 500 wide frame in an area 0 to 399 is first moved to -100, then back to 0.
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    return frame;
}

} // namespace

/// The frame of an MDI child form. It lets go of its form first thing in its destructor, so the
/// form, deleted with it as its child, never reaches back into a frame that is half gone.
class TFormFrame : public QMdiSubWindow
{
public:
    explicit TFormFrame(TForm *form) : m_form(form) {}
    ~TFormFrame() override
    {
        // The pointer is already null when the form was deleted ahead of its frame.
        if (m_form)
            m_form->m_subWindow = nullptr;
    }

private:
    QPointer<TForm> m_form;
};

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm(QWidget *AOwner) : TControl<QWidget>(AOwner, Qt::Window)
{
    SetOwner(AOwner);
    // Qt must not delete the form on close; its life ends through Free, Release or its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(640, 480);
    // The screen lists the form from here on; the destructor takes it out again.
    ScreenObject()->addForm(this);
}

TForm::~TForm()
{
    if (m_keyPreview && qApp)
        qApp->removeEventFilter(this);
    // The application's signals reach the form's handlers until QObject's destructor, and
    // taking down the children changes the focus on the way: the handlers of a form whose
    // destruction began must not run.
    if (qApp)
        QObject::disconnect(qApp, nullptr, this, nullptr);
    // Does nothing after Free, which has already notified. On a direct delete the derived class's
    // part is gone by now, and virtual calls no longer reach its overrides, which is why Free
    // notifies before it deletes.
    notifyDestroy();
    // ShowModal may still be waiting in this loop further up the stack. Quitting lets it return,
    // and its guarded pointer tells it that the form is gone.
    if (m_modalLoop)
        m_modalLoop->quit();
    // Deleted directly (not through Free): the empty sub-window goes too.
    if (m_subWindow && m_subWindow->widget() == this)
        m_subWindow->deleteLater();
    // At shutdown without an application, ScreenObject() could create a new screen just to remove
    // a form from it.
    if (QCoreApplication::instance())
        ScreenObject()->removeForm(this);
}

void TForm::DoCreate()
{
    if (m_created)
        return;
    // Set before the handlers run, so a nested call does nothing and a creation step that threw is
    // not run a second time.
    m_created = true;
    // An exception in the creation step propagates: the caller decides whether the form exists.
    FormCreate();
    // Called directly, like FormCreate above it, so an exception from either leaves through
    // DoCreate.
    if (OnCreate)
        OnCreate(this);
}

void TForm::notifyDestroy()
{
    // Both Free and the destructor call this; the flag lets the handlers run once.
    if (m_destroyNotified)
        return;
    m_destroyNotified = true;
    RunGuarded(this, [this] { FormDestroy(); });
    FireEvent(this, OnDestroy, this);
}

void TForm::SetFormStyle(TFormStyle style)
{
    if (style == m_formStyle)
        return;
    m_formStyle = style;
    // The MDI area is made when the style first becomes fsMDIForm and is kept if the style changes
    // later.
    if (style == fsMDIForm && !m_clientArea) {
        m_clientArea = new QMdiArea(this);
        m_clientArea->setBackground(ColorToQColor(clAppWorkSpace));
        // The alignment goes into a dynamic property, and the layout is then told about it, so
        // that the area fills whatever the other aligned controls leave.
        m_clientArea->setProperty("Align", int(alClient));
        m_clientArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
        TAlignLayout::updateChild(m_clientArea, alClient);
        m_clientArea->show();
        // Switching between children can change the active form without a change of the focus
        // window, so the screen is asked to look again.
        connect(m_clientArea, &QMdiArea::subWindowActivated, this,
                [] { ScreenObject()->UpdateActiveForm(); });
    }
    // setWindowFlags hides a window that is showing, so a visible form only records the new style.
    // The border setters below follow the same rule.
    if (!isVisible())
        applyWindowFlags();
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    m_borderStyle = style;
    if (!isVisible())
        applyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    m_borderIcons = icons;
    if (!isVisible())
        applyWindowFlags();
}

void TForm::applyWindowFlags()
{
    // Inside its frame the form is a plain child widget; window flags would tear it out into a
    // window of its own.
    if (m_formStyle == fsMDIChild && m_subWindow)
        return;
    // CustomizeWindowHint turns off Qt's default decorations, so the title bar shows just the
    // buttons added below.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    switch (m_borderStyle) {
    case bsNone:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case bsDialog:
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    default:
        break;
    }
    // A dialog gets no minimise or maximise button whatever the icons say: bsDialog with
    // biSystemMenu and biMinimize ends up with the system menu and the close button only. A
    // borderless form has no title bar to put buttons in.
    if (m_borderStyle != bsNone) {
        if (m_borderIcons & biSystemMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if ((m_borderIcons & biMinimize) && m_borderStyle != bsDialog)
            flags |= Qt::WindowMinimizeButtonHint;
        if ((m_borderIcons & biMaximize) && m_borderStyle != bsDialog)
            flags |= Qt::WindowMaximizeButtonHint;
        if (m_borderIcons & biHelp)
            flags |= Qt::WindowContextHelpButtonHint;
    }
    if (m_formStyle == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
}

QWidget *TForm::frameWidget() const
{
    // The sub-window carries position, size and window state for an embedded form, so callers that
    // change these must go through here.
    if (m_subWindow)
        return m_subWindow;
    return const_cast<TForm *>(this);
}

TWindowState TForm::WindowState() const
{
    const Qt::WindowStates state = frameWidget()->windowState();
    // A window minimised from the maximised state can carry both flags; testing the minimised one
    // first reports what the user sees.
    if (state & Qt::WindowMinimized)
        return wsMinimized;
    if (state & Qt::WindowMaximized)
        return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState state)
{
    QWidget *frame = frameWidget();
    switch (state) {
    case wsMinimized:
        // Only the opposite flag is cleared, so other bits, such as the active or full-screen one,
        // survive the change.
        frame->setWindowState((frame->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
        break;
    case wsMaximized:
        frame->setWindowState((frame->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        break;
    case wsNormal:
        frame->setWindowState(frame->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        break;
    }
}

int TForm::ClientWidth() const
{
    return width();
}

int TForm::ClientHeight() const
{
    int menuHeight = 0;
    // A menu bar held by the layout lies inside the widget, so its height is taken off: a form 480
    // high with a menu of 22 has a client height of 458.
    if (layout() && layout()->menuBar())
        menuHeight = layout()->menuBar()->sizeHint().height();
    return height() - menuHeight;
}

void TForm::SetClientWidth(int width)
{
    resize(width, height());
}

void TForm::SetClientHeight(int height)
{
    // Adds back what ClientHeight takes off. With a menu of 22, asking for 400 makes the form 422
    // high.
    resize(width(), height + (this->height() - ClientHeight()));
}

void TForm::SetKeyPreview(bool preview)
{
    if (preview == m_keyPreview)
        return;
    m_keyPreview = preview;
    // The filter sits on the application because a focused control receives a key before its form
    // does. See eventFilter for what it lets through.
    if (preview)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void TForm::SetModalResult(TModalResult result)
{
    // Putting mrNone back before the queued call arrives cancels the close, since closeModal then
    // returns at once. With the form as its context, the call is dropped if the form is destroyed
    // first.
    m_modalResult = result;
    // Queued, so that the handler that set it finishes first and may still put it back.
    if (m_modal && result != mrNone)
        QMetaObject::invokeMethod(
            this, [this] { closeModal(); }, Qt::QueuedConnection);
}

QWidget *TForm::ActiveControl() const
{
    // The focused child counts first. The control stored by SetActiveControl answers only while no
    // child has had the focus.
    QWidget *focus = focusWidget();
    if (focus && focus != this && isAncestorOf(focus))
        return focus;
    return m_activeControl;
}

void TForm::SetActiveControl(QWidget *control)
{
    // A form not yet visible just remembers the control; showEvent gives it the focus.
    m_activeControl = control;
    if (control && isVisible())
        control->setFocus(Qt::OtherFocusReason);
}

TMainMenu *TForm::Menu() const
{
    return qobject_cast<TMainMenu *>(m_menu.data());
}

void TForm::SetMenu(TMainMenu *menu)
{
    m_menu = menu;
    TAlignLayout *layout = TAlignLayout::ensure(this);
    if (!layout)
        return;
    // The old bar is detached before it goes, and deleted later because this call may come from
    // one of its own actions.
    if (QWidget *old = layout->menuBar()) {
        layout->setMenuBar(nullptr);
        old->deleteLater();
    }
    if (menu)
        layout->setMenuBar(menu->CreateMenuBar(this));
}

QList<TForm *> TForm::MDIChildren() const
{
    QList<TForm *> children;
    if (!m_clientArea)
        return children;
    // Qt lists the window activated last at the end, and prepending turns this round. After A, B
    // and C were activated in turn, the result is C, B, A.
    for (QMdiSubWindow *window : m_clientArea->subWindowList(QMdiArea::ActivationHistoryOrder)) {
        if (auto *form = qobject_cast<TForm *>(window->widget()))
            children.prepend(form);
    }
    return children;
}

TForm *TForm::ActiveMDIChild() const
{
    if (!m_clientArea)
        return nullptr;
    QMdiSubWindow *window = m_clientArea->activeSubWindow();
    // Qt may report no active sub-window although children are open. The one used last that is
    // still visible then stands in for it.
    if (!window) {
        const auto windows = m_clientArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = windows.crbegin(); it != windows.crend() && !window; ++it) {
            if ((*it)->isVisible())
                window = *it;
        }
    }
    return window ? qobject_cast<TForm *>(window->widget()) : nullptr;
}

void TForm::Tile()
{
    if (m_clientArea)
        m_clientArea->tileSubWindows();
}

void TForm::Cascade()
{
    if (m_clientArea)
        m_clientArea->cascadeSubWindows();
}

void TForm::ArrangeIcons()
{
    // Lays the sub-windows out by the same call as Tile.
    if (m_clientArea)
        m_clientArea->tileSubWindows();
}

void TForm::Next()
{
    if (m_clientArea)
        m_clientArea->activateNextSubWindow();
}

void TForm::Previous()
{
    if (m_clientArea)
        m_clientArea->activatePreviousSubWindow();
}

void TForm::Show()
{
    if (m_formStyle == fsMDIChild) {
        // An MDI child needs a main form that has a client area; without one the form cannot be
        // shown and the call throws.
        TForm *frame = ApplicationObject()->MainForm();
        QMdiArea *area = frame ? frame->ClientArea() : nullptr;
        if (!area)
            throw Exception(
                QStringLiteral("Cannot create form. No MDI forms are currently active"));
        // The frame is built on the first show and reused by later ones, so a child hidden and
        // shown again keeps its place.
        if (!m_subWindow) {
            // Remembered here because entering the frame lets the frame's layout resize the form.
            const QSize size = this->size();
            // The frame takes its place in the area before it takes the form, so that the form
            // changes parent once, straight into its place: each change of parent walks all of
            // the form's controls, which for a window of many pages costs more than its show.
            auto *subWindow = new TFormFrame(this);
            subWindow->setParent(area->viewport(), subWindow->windowFlags());
            setParent(subWindow, Qt::Widget);
            subWindow->setWidget(this);
            area->addSubWindow(subWindow);
            m_subWindow = subWindow;
            m_subWindow->setAttribute(Qt::WA_DeleteOnClose, false);
            m_subWindow->setWindowIcon(windowIcon());
            m_subWindow->resize(m_subWindow->sizeHint().expandedTo(size));
            resize(size);
            // A design larger than the main window's area scrolls inside a window that fits.
            const QSize room = area->viewport()->size();
            if (!room.isEmpty() &&
                (m_subWindow->width() > room.width() || m_subWindow->height() > room.height()))
                scrollClientArea();
        }
        // The form is shown as well as its frame, because Hide hides it explicitly and showing the
        // frame alone would leave it invisible inside.
        QWidget::show();
        if (m_subWindow->isMinimized())
            m_subWindow->showNormal();
        else
            m_subWindow->show();
        // A window designed or saved for a larger screen stays inside the main window.
        if (!m_subWindow->isMaximized() && !m_subWindow->isMinimized())
            m_subWindow->setGeometry(fittedInto(m_subWindow->geometry(), area->viewport()->rect(),
                                                m_subWindow->minimumSizeHint()));
        area->setActiveSubWindow(m_subWindow);
        return;
    }
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // A design larger than the screen scrolls inside a window cut to the screen.
    if (screen && !m_clientArea && !isMaximized() && !isFullScreen()) {
        // An MDI main form is left out, since its client area already fits any size.
        const QSize room = screen->availableGeometry().size();
        if (width() > room.width() || height() > room.height()) {
            scrollClientArea();
            resize(size().boundedTo(room));
        }
    }
    // The position is applied on the first show only, so a form the user has moved comes back
    // where it was.
    if (!m_positioned) {
        m_positioned = true;
        applyPosition();
    }
    if (isMinimized())
        showNormal();
    else
        QWidget::show();
    if (screen && !isMaximized() && !isFullScreen()) {
        // Moved onto the screen, frame and all; when the frame alone makes it too large, the
        // window is cut to the screen too.
        const QRect room = screen->availableGeometry();
        // The frame's real size is known only once the window is on the screen, so this check has
        // to follow the show.
        QRect frame = frameGeometry();
        if (!m_clientArea && (frame.width() > room.width() || frame.height() > room.height())) {
            scrollClientArea();
            resize(size().boundedTo(room.size() - (frame.size() - size())));
            frame = frameGeometry();
        }
        // Passing the frame's own size as the minimum makes fittedInto move the window without
        // shrinking it. A frame 800 wide at 1500 on a screen 1920 wide moves to 1120.
        const QRect fitted = fittedInto(frame, room, frame.size());
        if (fitted.topLeft() != frame.topLeft())
            move(fitted.topLeft());
    }
    raise();
    activateWindow();
}

void TForm::FitIntoClientArea()
{
    // A maximised or minimised child takes its geometry from the MDI area, so it is left alone.
    if (!m_subWindow || !m_subWindow->isVisible() || m_subWindow->isMaximized() ||
        m_subWindow->isMinimized() || !m_subWindow->mdiArea())
        return;
    const QRect room = m_subWindow->mdiArea()->viewport()->rect();
    if (room.isEmpty())
        return;
    if (m_subWindow->width() > room.width() || m_subWindow->height() > room.height())
        scrollClientArea();
    const QRect fitted = fittedInto(m_subWindow->geometry(), room, m_subWindow->minimumSizeHint());
    if (fitted != m_subWindow->geometry())
        m_subWindow->setGeometry(fitted);
}

void TForm::scrollClientArea()
{
    // Done at most once: the scroll area stays for the rest of the form's life. An MDI main form
    // has its own client area and never gets one.
    if (m_scrollArea || m_clientArea)
        return;
    // The controls keep the size and places of the design; the window shows part of them and
    // scrolls to the rest. The menu bar stays at the window's top.
    const QSize designed(ClientWidth(), ClientHeight());
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("FormScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content grows with the window, so aligned controls still stretch, while its minimum size
    // brings up the scroll bars when the window is smaller.
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("FormClientArea"));
    content->setMinimumSize(designed);
    scroll->setWidget(content);
    QWidget *menuBar = nullptr;
    if (QLayout *own = layout()) {
        // The menu bar is taken out first, otherwise it would move into the scrolled content along
        // with the layout.
        menuBar = own->menuBar();
        if (menuBar)
            own->setMenuBar(nullptr);
        // Takes the layout with the controls it places, aligned controls in their order.
        content->setLayout(own);
        // A layout that needs more than the design at this font size gets it, so nothing
        // it places is pressed together.
        content->setMinimumSize(designed.expandedTo(own->totalMinimumSize()));
    }
    // A copy, because setParent below changes the form's own list of children during the loop.
    const QObjectList children = this->children();
    for (QObject *child : children) {
        auto *control = qobject_cast<QWidget *>(child);
        // Owned windows, such as dialogs, stay children of the form.
        if (!control || control == scroll || control == menuBar || control->isWindow())
            continue;
        // A control that has not been shown yet also counts as hidden. The explicit flag tells
        // those apart from controls that code has hidden and that must stay so.
        const bool hiddenByCode =
            control->isHidden() && control->testAttribute(Qt::WA_WState_ExplicitShowHide);
        // setParent hides the control and moves it to the origin, so its place is kept and put
        // back, and its visibility set again.
        const QRect place = control->geometry();
        control->setParent(content);
        control->setGeometry(place);
        control->setVisible(!hiddenByCode);
    }
    // The form has no layout left at this point, as the old one went to the content; a widget can
    // hold only one.
    auto *outer = new TAlignLayout(this);
    if (menuBar)
        outer->setMenuBar(menuBar);
    scroll->setProperty("Align", int(alClient));
    outer->addWidget(scroll);
    scroll->setVisible(true);
    // A window made for a fixed size may now be smaller than its design.
    setMinimumSize(0, 0);
    m_scrollArea = scroll;
    // Room for the scroll bars, so that a side that fits needs none; the caller cuts the window
    // to the room there is.
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    QWidget *frame = frameWidget();
    // With a design of 1000 by 1200 and bars of 16, the window becomes 1016 by 1216. Cut to a
    // height of 1040, the vertical bar takes 16 of the width, the full 1000 remain, and no
    // horizontal bar appears.
    frame->resize(frame->size() + QSize(bar, bar));
}

void TForm::Hide()
{
    // The form first, while its frame still shows, so that it hears its own hiding.
    QWidget::hide();
    if (m_subWindow)
        m_subWindow->hide();
}

void TForm::Close()
{
    // Leads to closeEvent, where the form's handlers decide what happens.
    close();
}

void TForm::BringToFront()
{
    if (m_subWindow) {
        if (m_subWindow->isMinimized())
            m_subWindow->showNormal();
        // Activates the child within its area; the main window itself is not raised.
        if (QMdiArea *area = m_subWindow->mdiArea())
            area->setActiveSubWindow(m_subWindow);
        return;
    }
    raise();
    activateWindow();
}

void TForm::applyPosition()
{
    QRect reference;
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    switch (m_position) {
    case poScreenCenter:
    case poDesktopCenter:
        if (screen)
            reference = screen->availableGeometry();
        break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        // An owner that is missing or is no widget is replaced by the main form. If that is
        // missing, hidden or this form itself, the screen is used.
        QWidget *centre =
            m_position == poOwnerFormCenter ? qobject_cast<QWidget *>(Owner()) : nullptr;
        if (!centre)
            centre = ApplicationObject()->MainForm();
        if (centre && centre != this && centre->isVisible())
            reference = centre->window()->frameGeometry();
        else if (screen)
            reference = screen->availableGeometry();
        break;
    }
    // The other positions keep the geometry the form already has.
    default:
        return;
    }
    // Centred by the form's own size without its frame. On a work area of 1920 by 1040 at the
    // origin the centre is (959, 519), so a form of 640 by 480 goes to (639, 279).
    if (reference.isValid())
        move(reference.center() - QPoint(width() / 2, height() / 2));
}

TModalResult TForm::ShowModal()
{
    if (isVisible() && !m_modal)
        throw Exception(QStringLiteral("Cannot make a visible window modal"));
    if (m_modal)
        throw Exception(QStringLiteral("Cannot make a visible window modal"));
    // Handlers run during Show and in the loop may destroy the form, so members may be touched
    // afterwards only if this pointer still holds.
    QPointer<TForm> self(this);
    const TCursor savedCursor = ScreenObject()->Cursor();
    // A wait cursor set by the caller would otherwise stay over a dialog that expects input.
    ScreenObject()->SetCursor(crDefault);
    // A result left from an earlier run would close the form straight away.
    m_modalResult = mrNone;
    m_freeAfterModal = false;
    m_modal = true;
    setWindowModality(Qt::ApplicationModal);
    // Under its own style an MDI child would be shown inside the main window. It runs as a normal
    // window while modal and gets its style back afterwards.
    const TFormStyle style = m_formStyle;
    if (style == fsMDIChild)
        m_formStyle = fsNormal;
    Show();
    // A show handler may already have set a result. If the close is refused, the result is mrNone
    // again and the loop starts as usual; the queued close from SetModalResult then finds nothing
    // to do.
    if (self && m_modalResult != mrNone)
        closeModal();
    if (self && m_modal && isVisible()) {
        QEventLoop loop;
        // The loop lives on this stack frame, so the pointer is valid only until the loop returns
        // and is cleared below.
        m_modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
    }
    ScreenObject()->SetCursor(savedCursor);
    // The form was destroyed meanwhile, so no member can be read, not even the result.
    if (!self)
        return mrCancel;
    m_modalLoop = nullptr;
    m_modal = false;
    m_formStyle = style;
    if (isVisible())
        hide();
    setWindowModality(Qt::NonModal);
    const TModalResult result = m_modalResult;
    // Release only queues the deletion, so the form outlives this function.
    if (m_freeAfterModal)
        Release();
    return result;
}

void TForm::closeModal()
{
    if (!m_modal || m_modalResult == mrNone)
        return;
    // A refusal clears the result: the form stays modal, and the next button can set a new one.
    if (!CloseQuery()) {
        m_modalResult = mrNone;
        return;
    }
    TCloseAction action = caHide;
    RunGuarded(this, [this, &action] { FormClose(action); });
    FireEvent(this, OnClose, this, action);
    if (action == caNone) {
        m_modalResult = mrNone;
        return;
    }
    // The form cannot go while ShowModal still uses it, so the wish is noted and carried out
    // there. Every other action except caNone just hides a modal form.
    if (action == caFree)
        m_freeAfterModal = true;
    hide();
    if (m_modalLoop)
        m_modalLoop->quit();
}

bool TForm::CloseQuery()
{
    if (m_clientArea) {
        // The children are asked before the form itself, and the first refusal ends the query.
        // Nothing is closed here, so children that agreed stay open.
        for (TForm *child : MDIChildren()) {
            if (!child->CloseQuery())
                return false;
        }
    }
    bool canClose = true;
    RunGuarded(this, [this, &canClose] { FormCloseQuery(canClose); });
    // A refusal by FormCloseQuery is final; OnCloseQuery is then not asked.
    if (!canClose)
        return false;
    FireEvent(this, OnCloseQuery, this, canClose);
    return canClose;
}

void TForm::closeEvent(QCloseEvent *event)
{
    // The form decides what closing means (hide, minimise, free, nothing); Qt never closes it.
    event->ignore();
    if (m_modal) {
        // Closing by the window's own button counts as cancel unless a result has been set
        // already.
        if (m_modalResult == mrNone)
            m_modalResult = mrCancel;
        closeModal();
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    // Without a handler's say an MDI child is minimised, or stays open if it has no minimise
    // button. This is the starting value that FormClose and OnClose may change.
    if (m_formStyle == fsMDIChild)
        action = (m_borderIcons & biMinimize) ? caMinimize : caNone;
    RunGuarded(this, [this, &action] { FormClose(action); });
    FireEvent(this, OnClose, this, action);
    switch (action) {
    case caNone:
        return;
    case caHide:
        Hide();
        break;
    case caMinimize:
        frameWidget()->showMinimized();
        break;
    case caFree:
        Hide();
        // Queued, because the form is still handling its own close event.
        Release();
        break;
    }
    // Reached for every action except caNone, so closing the main form ends the application even
    // when the form is merely hidden.
    if (ApplicationObject()->MainForm() == this)
        ApplicationObject()->Terminate();
}

void TForm::Release()
{
    // The form is freed when control returns to the event loop, so a form may release itself from
    // its own handler. The call is dropped if the form is destroyed before that.
    QMetaObject::invokeMethod(
        this, [this] { Free(); }, Qt::QueuedConnection);
}

void TForm::Free()
{
    // Must come before any deletion, while the object is still complete.
    notifyDestroy();
    if (QMdiSubWindow *sub = m_subWindow) {
        // Cleared first so that the form's destructor does not reach for the frame. Deleting the
        // frame deletes the form as its child, so nothing may touch a member after it.
        m_subWindow = nullptr;
        delete sub;
        return;
    }
    delete this;
}

TMonitor TForm::Monitor() const
{
    return ScreenObject()->MonitorFromWindow(frameWidget()->window());
}

int TForm::PixelsPerInch() const
{
    return Monitor().PixelsPerInch();
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a top-level window has a native handle whose screen changes can be followed, and it
    // exists from the first show on. The flag keeps the signal from being connected twice.
    if (!m_watchingScreen && isWindow() && windowHandle()) {
        m_watchingScreen = true;
        m_dpi = PixelsPerInch();
        connect(windowHandle(), &QWindow::screenChanged, this, [this] {
            const int dpi = PixelsPerInch();
            // A move between screens of equal density raises no event. Going from 96 to 144
            // reports 96 as old and 144 as new.
            if (dpi == m_dpi)
                return;
            const int old = m_dpi;
            m_dpi = dpi;
            FireEvent(this, OnAfterMonitorDpiChanged, this, old, dpi);
        });
    }
    // Spontaneous shows come from the window system, such as a restore from the task bar. The flag
    // holds back FormShow and OnShow until hideEvent has seen a real hide.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    RunGuarded(this, [this] { FormShow(); });
    FireEvent(this, OnShow, this);
    // After the show handlers, so a control they chose gets the focus.
    if (m_activeControl && isAncestorOf(m_activeControl))
        m_activeControl->setFocus(Qt::OtherFocusReason);
}

void TForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // Only a hide of the form itself hides it: an MDI child's frame hides and shows it again
    // while it is minimised, maximised or restored (and hides it itself while minimised), and
    // its first-show work must not run again.
    if (!isHidden() || (m_subWindow && m_subWindow->isMinimized()))
        return;
    // Hiding a modal form from code ends its loop too, and counts as cancel when no result was
    // set.
    if (m_modal && m_modalLoop) {
        if (m_modalResult == mrNone)
            m_modalResult = mrCancel;
        m_modalLoop->quit();
    }
    if (m_shown) {
        m_shown = false;
        FireEvent(this, OnHide, this);
    }
}

bool TForm::clickButton(bool defaultButton)
{
    const char *property = defaultButton ? "Default" : "Cancel";
    for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
        // The parent form is compared because the search also finds buttons inside MDI children,
        // which must not answer the main form's keys. The first button that is visible and enabled
        // wins.
        if (button->property(property).toBool() && button->isVisible() && button->isEnabled() &&
            GetParentForm(button) == this) {
            button->click();
            return true;
        }
    }
    return false;
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    // Enter on the numeric pad carries the keypad modifier. Keys arrive here only when the focused
    // control did not use them, so an editor that accepts Enter keeps it.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && clickButton(true))
            return;
        if (event->key() == Qt::Key_Escape && clickButton(false))
            return;
    }
    QWidget::keyPressEvent(event);
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    if (m_keyPreview && event->type() == QEvent::KeyPress) {
        // Compared by address, not asked through `watched`: this filter sees every object's
        // keys, including objects of other libraries being taken down (a web view's items while
        // a dialog frees it), which must not be called.
        QWidget *widget = QApplication::focusWidget();
        // The application filter sees one key press several times, on its way through the window,
        // the focused control and its parents. Matching the focused control alone runs the
        // handlers once.
        if (widget && static_cast<QObject *>(widget) == watched && widget != this &&
            GetParentForm(widget) == this) {
            auto *keyEvent = static_cast<QKeyEvent *>(event);
            // The handler gets the key in a variable it can change: setting it to 0 swallows the
            // press before the control sees it.
            int key = keyEvent->key();
            FireEvent(this, OnKeyDown, this, key, ShiftStateOf(keyEvent->modifiers()));
            if (key == 0)
                return true;
            // Only a press that yields a single character goes on to OnKeyPress. A function key
            // such as F5 has no text and stops at OnKeyDown.
            if (OnKeyPress && keyEvent->text().size() == 1) {
                QChar typed = keyEvent->text().at(0);
                FireEvent(this, OnKeyPress, this, typed);
                if (typed.isNull())
                    return true;
            }
        }
    }
    return TControl<QWidget>::eventFilter(watched, event);
}

void TForm::doActivate(bool active)
{
    if (active == m_active)
        return;
    // Updated before the handlers, so a nested call compares against the new state.
    m_active = active;
    if (active) {
        RunGuarded(this, [this] { FormActivate(); });
        FireEvent(this, OnActivate, this);
    } else {
        RunGuarded(this, [this] { FormDeactivate(); });
        FireEvent(this, OnDeactivate, this);
    }
}

// ---------------------------------------------------------------------------------------------
// Monitors, cursor, screen

int TMonitor::PixelsPerInch() const
{
    // 96 is the answer when there is no screen; the rectangle methods below return an empty
    // rectangle then.
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

QRect TMonitor::BoundsRect() const
{
    return screen ? screen->geometry() : QRect();
}

QRect TMonitor::WorkareaRect() const
{
    return screen ? screen->availableGeometry() : QRect();
}

bool TMonitor::Primary() const
{
    return screen && screen == QGuiApplication::primaryScreen();
}

Qt::CursorShape CursorShapeOf(TCursor cursor)
{
    switch (cursor) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    // Qt names the diagonals by their slant: the backward one runs from bottom left to top right,
    // the forward one from top left to bottom right.
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crDrag:
        return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

TScreen::TScreen(QObject *parent) : QObject(parent)
{
    // Both signals are needed: one follows the focus between controls, the other a window that
    // becomes active without any control taking the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *) {
        UpdateActiveForm();
        FireEvent(this, OnActiveControlChange, this);
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { UpdateActiveForm(); });
}

QList<TForm *> TScreen::Forms() const
{
    QList<TForm *> forms;
    // Forms already destroyed are skipped. The result is a snapshot, so handlers may open or free
    // forms without disturbing a caller's loop, though its pointers are not guarded.
    for (const QPointer<TForm> &form : m_forms) {
        if (form)
            forms.append(form);
    }
    return forms;
}

TForm *TScreen::Form(int index) const
{
    // Activating a form moves it to index 0, so an index does not stay with one form.
    const QList<TForm *> forms = Forms();
    if (index < 0 || index >= forms.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return forms.at(index);
}

TForm *TScreen::FindForm(const QString &className) const
{
    // With several forms of the class, the one nearest the front of the list is returned, which
    // favours the one activated last.
    for (TForm *form : Forms()) {
        if (ClassNameOf(form) == className)
            return form;
    }
    return nullptr;
}

QWidget *TScreen::ActiveControl() const
{
    return QApplication::focusWidget();
}

void TScreen::SetCursor(TCursor cursor)
{
    if (cursor == m_cursor)
        return;
    // Qt stacks override cursors, and this class keeps at most one of its own there. Going from
    // crHourGlass to crDrag removes one and adds one; going to crDefault only removes.
    if (m_cursor != crDefault)
        QGuiApplication::restoreOverrideCursor();
    m_cursor = cursor;
    if (cursor != crDefault)
        QGuiApplication::setOverrideCursor(QCursor(CursorShapeOf(cursor)));
}

int TScreen::PixelsPerInch() const
{
    return PrimaryMonitor().PixelsPerInch();
}

int TScreen::Width() const
{
    return PrimaryMonitor().Width();
}

int TScreen::Height() const
{
    return PrimaryMonitor().Height();
}

QRect TScreen::WorkAreaRect() const
{
    return PrimaryMonitor().WorkareaRect();
}

int TScreen::MonitorCount() const
{
    return int(QGuiApplication::screens().size());
}

TMonitor TScreen::Monitors(int index) const
{
    const auto screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return TMonitor{screens.at(index), index};
}

TMonitor TScreen::MonitorFromPoint(const QPoint &point) const
{
    const auto screens = QGuiApplication::screens();
    QScreen *found = QGuiApplication::screenAt(point);
    // A point outside all screens counts as on the primary one. With no screen at all the monitor
    // holds a null screen and index -1.
    if (!found)
        found = QGuiApplication::primaryScreen();
    return TMonitor{found, int(screens.indexOf(found))};
}

TMonitor TScreen::MonitorFromWindow(const QWidget *window) const
{
    QScreen *found = window ? window->screen() : nullptr;
    if (!found)
        found = QGuiApplication::primaryScreen();
    return TMonitor{found, int(QGuiApplication::screens().indexOf(found))};
}

TMonitor TScreen::PrimaryMonitor() const
{
    QScreen *primary = QGuiApplication::primaryScreen();
    return TMonitor{primary, int(QGuiApplication::screens().indexOf(primary))};
}

QFont TScreen::MenuFont() const
{
    return QApplication::font("QMenu");
}

QFont TScreen::HintFont() const
{
    return QToolTip::font();
}

void TScreen::SetMenuFont(const QFont &font)
{
    QApplication::setFont(font, "QMenu");
    // Set for the menu bar too, so both match; MenuFont reads back only the menus' font.
    QApplication::setFont(font, "QMenuBar");
}

void TScreen::SetHintFont(const QFont &font)
{
    QToolTip::setFont(font);
}

void TScreen::addForm(TForm *form)
{
    // A new form joins at the end and moves to the front when it is first activated.
    m_forms.append(form);
}

void TScreen::removeForm(TForm *form)
{
    // Entries of forms already gone are cleared in the same pass.
    m_forms.removeIf([form](const QPointer<TForm> &p) { return !p || p.data() == form; });
    // The active form is dropped without deactivation handlers, since this is called while the
    // form is being destroyed.
    if (m_activeForm == form || !m_activeForm)
        m_activeForm = nullptr;
}

void TScreen::formActivated(TForm *form)
{
    m_forms.removeIf([form](const QPointer<TForm> &p) { return !p || p.data() == form; });
    m_forms.prepend(form);
}

void TScreen::UpdateActiveForm()
{
    // The focused control decides. Without one the active window does, and an MDI main form then
    // gives way to its active child.
    TForm *form = GetParentForm(QApplication::focusWidget());
    if (!form) {
        form = GetParentForm(QApplication::activeWindow());
        if (form && form->ClientArea()) {
            if (TForm *child = form->ActiveMDIChild())
                form = child;
        }
    }
    if (form == m_activeForm)
        return;
    QPointer<TForm> previous = m_activeForm;
    // Stored before any handler runs, so a focus change made inside a handler is compared with the
    // new form. The order is: old form deactivated, new one activated, then OnActiveFormChange,
    // which also fires when no form is active any more.
    m_activeForm = form;
    if (previous)
        previous->doActivate(false);
    if (form) {
        formActivated(form);
        form->doActivate(true);
    }
    FireEvent(this, OnActiveFormChange, this);
}

// The previous cursor is read before the new one is set. Nested scopes therefore unwind in order,
// each bringing back the cursor it found.
TWaitCursor::TWaitCursor(TCursor cursor) : m_previous(ScreenObject()->Cursor())
{
    ScreenObject()->SetCursor(cursor);
}

TWaitCursor::~TWaitCursor()
{
    ScreenObject()->SetCursor(m_previous);
}

// ---------------------------------------------------------------------------------------------
// TApplication

namespace {

/// Carries the application's hint timing into Qt's tool tips.
class HintTimingStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Read at each query, so a changed hint time takes effect without installing the style
        // again.
        if (hint == SH_ToolTip_WakeUpDelay)
            return ApplicationObject()->HintPause();
        if (hint == SH_ToolTip_FallAsleepDelay)
            return ApplicationObject()->HintShortPause();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void TApplication::applyHintTiming()
{
    // Installed at most once, and only when the application is a widget application, as styles
    // need one.
    if (m_hintStyleInstalled || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    m_hintStyleInstalled = true;
    // A fresh copy of the current style as base: QApplication frees the style it replaces.
    QStyle *base = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(new HintTimingStyle(base));
}

TApplication::TApplication(QObject *parent) : TComponent(parent)
{
    setObjectName(QStringLiteral("Application"));
    // The application-wide filter is what feeds OnMessage and the hint text.
    if (qApp)
        qApp->installEventFilter(this);
}

TApplication::~TApplication()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void TApplication::SetTitle(const QString &title)
{
    m_title = title;
    SetApplicationTitle(title);
}

QIcon TApplication::Icon() const
{
    return QApplication::windowIcon();
}

void TApplication::SetIcon(const QIcon &icon)
{
    QApplication::setWindowIcon(icon);
}

void TApplication::ShowException(const Exception &E)
{
    // The stop is added when the last character sorts after '.', as letters and digits do: "Disk
    // full" becomes "Disk full." while a text ending in '.', '!' or ')' stays as it is.
    QString message = E.Message();
    // The class library ends the shown message with a full stop.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        message += QLatin1Char('.');
    // This runs while another error is being handled, so a failure to show the message is logged
    // and goes no further.
    try {
        Prompts().messageDlg(ApplicationTitle(), message, mtError, mbOK, mbOK);
    } catch (...) {
        qWarning().noquote() << "Exception while showing an exception:" << message;
    }
}

void TApplication::HandleException(QObject *sender, std::exception_ptr error)
{
    if (!error)
        return;
    auto dispatch = [this, sender](Exception &e) {
        // An exception that arrives while OnException is still running, for instance from a dialog
        // it opened, is shown directly instead of entering the handler again.
        if (OnException && !m_inExceptionHandler) {
            m_inExceptionHandler = true;
            // Whatever the handler throws is caught here, so control reaches the line that resets
            // the flag. An abort is dropped silently.
            try {
                OnException(sender, e);
            } catch (const EAbort &) {
            } catch (const Exception &inner) {
                ShowException(inner);
            } catch (const std::exception &inner) {
                ShowException(Exception(QString::fromLocal8Bit(inner.what())));
            } catch (...) {
                ShowException(Exception(QStringLiteral("Unknown exception")));
            }
            m_inExceptionHandler = false;
        } else {
            ShowException(e);
        }
    };
    try {
        // Rethrown just to sort it by type. EAbort is tested before Exception so that the more
        // specific case is not shown, and other types are wrapped so that OnException always
        // receives an Exception.
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        // The silent abort ends the operation and shows nothing.
    } catch (Exception &e) {
        dispatch(e);
    } catch (const std::exception &e) {
        Exception wrapped(QString::fromLocal8Bit(e.what()));
        dispatch(wrapped);
    } catch (...) {
        Exception wrapped(QStringLiteral("Unknown exception"));
        dispatch(wrapped);
    }
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void TApplication::Terminate()
{
    // quit() has no effect before the main loop runs, so the flag tells Run not to start it.
    m_terminated = true;
    QCoreApplication::quit();
}

int TApplication::Run()
{
    if (m_mainForm && m_showMainForm)
        RunGuarded(this, [this] { m_mainForm->Show(); });
    int result = 0;
    // Skipped when showing the main form already asked to terminate.
    if (!m_terminated)
        result = QApplication::exec();
    m_terminated = true;
    // Freed here while the Qt application still exists, so its destroy handlers can still use it.
    if (m_mainForm)
        m_mainForm->Free();
    return result;
}

void TApplication::SetHint(const QString &hint)
{
    // Moving within one control repeats the same hint; OnHint fires only for a change.
    if (hint == m_hint)
        return;
    m_hint = hint;
    FireEvent(this, OnHint, this);
}

void TApplication::CancelHint()
{
    // OnHint runs only if a hint was set before.
    SetHint(QString());
}

bool TApplication::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends an empty status tip when the mouse leaves, which clears the hint. The event still
    // goes on to its receiver.
    if (event->type() == QEvent::StatusTip)
        SetHint(static_cast<QStatusTipEvent *>(event)->tip());
    // Only what comes from the window system (input, window changes), as the class library's
    // message hook sees only queued messages.
    if (OnMessage && event->spontaneous()) {
        // A handler that sets this keeps the event from its receiver.
        bool handled = false;
        FireEvent(this, OnMessage, watched, event, handled);
        if (handled)
            return true;
    }
    return TComponent::eventFilter(watched, event);
}

TApplication *ApplicationObject()
{
    // The object belongs to the Qt application and dies with it. The guarded pointer then turns
    // null, and a later call creates a new object instead of returning a dangling one.
    static QPointer<TApplication> instance;
    if (!instance)
        instance = new TApplication(QCoreApplication::instance());
    return instance;
}

TScreen *ScreenObject()
{
    // Same lifetime rule as for ApplicationObject. The first call also connects the focus signals,
    // so the active form is tracked from then on.
    static QPointer<TScreen> instance;
    if (!instance)
        instance = new TScreen(QCoreApplication::instance());
    return instance;
}
