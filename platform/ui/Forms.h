#pragma once

#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Controls.h"

#include <QCursor>
#include <QEventLoop>
#include <QIcon>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <functional>

class TMainMenu;

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIconFlag { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4, biHelp = 0x8 };
Q_DECLARE_FLAGS(TBorderIcons, TBorderIconFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TBorderIcons)
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter,
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &Action)>;
using TMonitorDpiChangedEvent = std::function<void(TObject *Sender, int OldDPI, int NewDPI)>;
using TCloseQueryEvent = std::function<void(TObject *Sender, bool &CanClose)>;

/// The class library's form: a child window of the main window's MDI area (FormStyle fsMDIChild),
/// the MDI frame itself (fsMDIForm, which gets a ClientArea), or a normal or modal window.
///
/// Build a form in its constructor; create it with TForm::Create<T>(owner) or CreateFormOf(),
/// which after construction run the virtual FormCreate() and then OnCreate (C++ constructors do
/// not dispatch to overrides). The owner is the Qt parent; the form is always its own window.
///
/// Handlers run inside the exception guard: an exception in FormShow, OnClose and the others goes
/// to the application's exception hook.
class TForm : public TControl<QWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int FormStyle READ FormStyleValue WRITE SetFormStyleValue)
    Q_PROPERTY(int BorderStyle READ BorderStyleValue WRITE SetBorderStyleValue)
    Q_PROPERTY(int BorderIcons READ BorderIconsValue WRITE SetBorderIconsValue)
    Q_PROPERTY(int Position READ PositionValue WRITE SetPositionValue)
    Q_PROPERTY(int WindowState READ WindowStateValue WRITE SetWindowStateValue)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight)
    Q_PROPERTY(bool KeyPreview READ KeyPreview WRITE SetKeyPreview)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(QWidget *ActiveControl READ ActiveControl WRITE SetActiveControl)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)

public:
    explicit TForm(QWidget *AOwner = nullptr);
    ~TForm() override;

    /// Two-phase creation: constructs T with `owner` and runs its creation step.
    template <class T> static T *Create(QWidget *owner = nullptr)
    {
        auto *form = new T(owner);
        form->DoCreate();
        return form;
    }
    /// Runs FormCreate() and OnCreate once; called by the factories.
    void DoCreate();

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &caption) { setWindowTitle(caption); }

    TFormStyle FormStyle() const { return m_formStyle; }
    void SetFormStyle(TFormStyle style);
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition position) { m_position = position; }
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);

    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool preview);
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int context) { m_helpContext = context; }

    TModalResult ModalResult() const { return m_modalResult; }
    /// While the form is shown modally, a result other than mrNone closes it (after its close
    /// query agrees) and ShowModal returns the result.
    void SetModalResult(TModalResult result);
    bool Modal() const { return m_modal; }

    // The enumerations as ordinals, for reading and writing by name.
    int FormStyleValue() const { return m_formStyle; }
    void SetFormStyleValue(int value) { SetFormStyle(TFormStyle(value)); }
    int BorderStyleValue() const { return m_borderStyle; }
    void SetBorderStyleValue(int value) { SetBorderStyle(TFormBorderStyle(value)); }
    int BorderIconsValue() const { return int(m_borderIcons); }
    void SetBorderIconsValue(int value) { SetBorderIcons(TBorderIcons(value)); }
    int PositionValue() const { return m_position; }
    void SetPositionValue(int value) { SetPosition(TPosition(value)); }
    int WindowStateValue() const { return WindowState(); }
    void SetWindowStateValue(int value) { SetWindowState(TWindowState(value)); }

    /// The control that has or gets the focus when the form is active.
    QWidget *ActiveControl() const;
    void SetActiveControl(QWidget *control);

    /// The main menu shown in the form's menu bar.
    TMainMenu *Menu() const;
    void SetMenu(TMainMenu *menu);

    /// The MDI client area of an fsMDIForm (nullptr for other forms).
    QMdiArea *ClientArea() const { return m_clientArea; }
    /// The MDI children, in the area's activation order.
    QList<TForm *> MDIChildren() const;
    int MDIChildCount() const { return int(MDIChildren().size()); }
    TForm *ActiveMDIChild() const;
    void Tile();
    void Cascade();
    void ArrangeIcons();
    void Next();
    void Previous();
    /// The sub-window an MDI child lives in (nullptr until it is shown, or for other forms).
    QMdiSubWindow *SubWindow() const { return m_subWindow; }
    /// The scroll area that holds the form's controls once its window had to be made smaller than
    /// the form's design to fit the screen or the main window (nullptr until then).
    QScrollArea *ScrollArea() const { return m_scrollArea; }
    /// Keeps a shown MDI child inside its main window's area once the area has shrunk: moved back
    /// in and, when it no longer fits, cut to the area with its controls in a scroll area. A
    /// maximised or minimised child, or any other form, is left as it is.
    void FitIntoClientArea();

    void Show();
    void Hide();
    /// Asks to close: close query, then OnClose with the close action.
    void Close();
    /// Shows the form modally and returns its ModalResult. Raises Exception when the form is
    /// visible already.
    TModalResult ShowModal();
    /// Frees the form once the events in progress are done.
    void Release();
    /// Frees the form now, running FormDestroy and OnDestroy first.
    void Free();
    void BringToFront();
    /// True when the form and, for an MDI frame, every child agree to close.
    virtual bool CloseQuery();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;
    TNotifyEvent OnDestroy;
    /// The form moved to a monitor of another pixel density.
    TMonitorDpiChangedEvent OnAfterMonitorDpiChanged;

    /// The monitor the form is on.
    struct TMonitor Monitor() const;
    /// Pixels per inch of the form's monitor.
    int PixelsPerInch() const;

protected:
    /// The creation step: overrides call the inherited one first.
    virtual void FormCreate() {}
    /// Runs each time the form is shown, before OnShow.
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormDeactivate() {}
    virtual void FormCloseQuery(bool &CanClose) { Q_UNUSED(CanClose); }
    virtual void FormClose(TCloseAction &Action) { Q_UNUSED(Action); }
    /// Runs when the form is freed through Free, Release or the caFree close action.
    virtual void FormDestroy() {}

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TScreen;
    friend class TFormFrame;
    void applyWindowFlags();
    void applyPosition();
    void doActivate(bool active);
    void closeModal();
    QWidget *frameWidget() const;
    void scrollClientArea();
    void notifyDestroy();
    bool clickButton(bool defaultButton);

    TFormStyle m_formStyle = fsNormal;
    TFormBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons = TBorderIcons(biSystemMenu | biMinimize | biMaximize);
    TPosition m_position = poDesigned;
    TModalResult m_modalResult = mrNone;
    int m_helpContext = 0;
    bool m_keyPreview = false;
    bool m_modal = false;
    bool m_created = false;
    bool m_shown = false;
    bool m_positioned = false;
    bool m_destroyNotified = false;
    bool m_freeAfterModal = false;
    bool m_active = false;
    bool m_watchingScreen = false;
    int m_dpi = 0;
    QPointer<QWidget> m_activeControl;
    QPointer<QEventLoop> m_modalLoop;
    QPointer<QObject> m_menu;
    QPointer<QMdiArea> m_clientArea;
    QPointer<QMdiSubWindow> m_subWindow;
    QPointer<QScrollArea> m_scrollArea;
};

// ---------------------------------------------------------------------------------------------
// Form classes: a class reference that can create its form, so that code can open or find forms
// by class ("an open instance of that class is brought forward").

using TFormFactory = std::function<TForm *(QWidget *owner)>;

struct TFormClass
{
    QString ClassName;
    TFormFactory factory;

    explicit operator bool() const { return bool(factory); }
};

template <class T> TFormClass FormClass()
{
    return TFormClass{ClassNameOf(&T::staticMetaObject),
                      [](QWidget *owner) -> TForm * { return new T(owner); }};
}

/// Registers a form class so that it can be created by name (FindFormClass).
void RegisterFormClass(const TFormClass &formClass);
template <class T> void RegisterFormClass()
{
    RegisterFormClass(FormClass<T>());
}
/// A registered form class by class name (exact), or an empty one.
TFormClass FindFormClass(const QString &className);
/// The class names of every registered form class, sorted.
QStringList RegisteredFormClassNames();
/// Creates a form of `formClass` with `owner` and runs its creation step (two-phase creation).
TForm *CreateFormOf(const TFormClass &formClass, QWidget *owner);

// ---------------------------------------------------------------------------------------------

/// One monitor of the screen.
struct TMonitor
{
    QPointer<QScreen> screen;
    int MonitorNum = 0;

    int PixelsPerInch() const;
    QRect BoundsRect() const;
    QRect WorkareaRect() const;
    bool Primary() const;
    int Left() const { return BoundsRect().left(); }
    int Top() const { return BoundsRect().top(); }
    int Width() const { return BoundsRect().width(); }
    int Height() const { return BoundsRect().height(); }
};

using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeAll = -22;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;

Qt::CursorShape CursorShapeOf(TCursor cursor);

/// The class library's screen: the open forms, the active form and control, the cursor shown
/// everywhere, and the monitors.
class TScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch)

public:
    explicit TScreen(QObject *parent = nullptr);

    /// Forms in their order on the screen: the most recently active first.
    QList<TForm *> Forms() const;
    int FormCount() const { return int(Forms().size()); }
    TForm *Form(int index) const;
    /// The first open form whose class name is `className` (exact, as the class library compares
    /// class names), or nullptr.
    TForm *FindForm(const QString &className) const;
    template <class T> T *FindForm() const
    {
        return static_cast<T *>(FindForm(ClassNameOf(&T::staticMetaObject)));
    }

    TForm *ActiveForm() const { return m_activeForm; }
    QWidget *ActiveControl() const;
    TNotifyEvent OnActiveFormChange;
    TNotifyEvent OnActiveControlChange;

    /// crDefault shows each control's own cursor; any other value overrides it everywhere.
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);

    int PixelsPerInch() const;
    int Width() const;
    int Height() const;
    QRect WorkAreaRect() const;
    int MonitorCount() const;
    TMonitor Monitors(int index) const;
    TMonitor MonitorFromPoint(const QPoint &point) const;
    TMonitor MonitorFromWindow(const QWidget *window) const;
    TMonitor PrimaryMonitor() const;

    QFont MenuFont() const;
    QFont HintFont() const;
    void SetMenuFont(const QFont &font);
    void SetHintFont(const QFont &font);

    /// Re-reads which form is active (also run on every focus change).
    void UpdateActiveForm();

private:
    friend class TForm;
    void addForm(TForm *form);
    void removeForm(TForm *form);
    void formActivated(TForm *form);

    QList<QPointer<TForm>> m_forms;
    QPointer<TForm> m_activeForm;
    TCursor m_cursor = crDefault;
};

/// Sets the screen cursor to the hourglass for its lifetime and puts the previous one back.
class TWaitCursor
{
public:
    explicit TWaitCursor(TCursor cursor = crHourGlass);
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
    TCursor m_previous;
};

// ---------------------------------------------------------------------------------------------

using TExceptionEvent = std::function<void(TObject *Sender, Exception &E)>;
/// Sees every event before its receiver; setting Handled stops it.
using TMessageEvent = std::function<void(QObject *Receiver, QEvent *Event, bool &Handled)>;

/// The class library's application object: main form, title, hints, the exception hook and the
/// application-wide message hook.
class TApplication : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(int HintPause READ HintPause WRITE SetHintPause)
    Q_PROPERTY(int HintHidePause READ HintHidePause WRITE SetHintHidePause)
    Q_PROPERTY(int HintShortPause READ HintShortPause WRITE SetHintShortPause)
    Q_PROPERTY(bool ShowMainForm READ ShowMainForm WRITE SetShowMainForm)

public:
    explicit TApplication(QObject *parent = nullptr);
    ~TApplication() override;

    TForm *MainForm() const { return m_mainForm; }
    void SetMainForm(TForm *form) { m_mainForm = form; }

    /// The application's title, used as the caption of message boxes.
    QString Title() const { return m_title; }
    void SetTitle(const QString &title);
    QIcon Icon() const;
    void SetIcon(const QIcon &icon);

    /// Hands the exception to OnException, or shows it when no handler is assigned. EAbort is
    /// silent. Never throws.
    void HandleException(QObject *sender, std::exception_ptr error);
    /// Shows the exception's message as an error box through the prompt service.
    void ShowException(const Exception &E);

    void ProcessMessages();
    /// Ends the event loop; Terminated() then stays true.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    /// Shows the main form (unless ShowMainForm is false) and runs the event loop until the
    /// program ends.
    int Run();

    /// Creates a form with the application as owner; the first one becomes the main form.
    template <class T> void CreateForm(T *&reference)
    {
        reference = TForm::Create<T>(nullptr);
        if (!m_mainForm)
            m_mainForm = reference;
    }

    QString Hint() const { return m_hint; }
    /// Sets the current long hint and fires OnHint.
    void SetHint(const QString &hint);
    void CancelHint();
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show) { m_showHint = show; }
    /// Delay before a tool tip shows, how long it stays, and the delay between neighbours.
    int HintPause() const { return m_hintPause; }
    void SetHintPause(int ms)
    {
        m_hintPause = ms;
        applyHintTiming();
    }
    int HintHidePause() const { return m_hintHidePause; }
    void SetHintHidePause(int ms)
    {
        m_hintHidePause = ms;
        applyHintTiming();
    }
    int HintShortPause() const { return m_hintShortPause; }
    void SetHintShortPause(int ms)
    {
        m_hintShortPause = ms;
        applyHintTiming();
    }
    bool ShowMainForm() const { return m_showMainForm; }
    void SetShowMainForm(bool show) { m_showMainForm = show; }

    TExceptionEvent OnException;
    TNotifyEvent OnHint;
    TMessageEvent OnMessage;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyHintTiming();

    QPointer<TForm> m_mainForm;
    QString m_title;
    QString m_hint;
    bool m_showHint = true;
    bool m_showMainForm = true;
    bool m_terminated = false;
    bool m_inExceptionHandler = false;
    bool m_hintStyleInstalled = false;
    int m_hintPause = 500;
    int m_hintHidePause = 2500;
    int m_hintShortPause = 50;
};

/// The one application object and screen, made on first use (a QApplication must exist).
TApplication *ApplicationObject();
TScreen *ScreenObject();

/// `Application->Title()` and `Screen->ActiveForm()` read as in the class library.
struct TApplicationAccess
{
    TApplication *operator->() const { return ApplicationObject(); }
    operator TApplication *() const { return ApplicationObject(); }
};
struct TScreenAccess
{
    TScreen *operator->() const { return ScreenObject(); }
    operator TScreen *() const { return ScreenObject(); }
};
inline constexpr TApplicationAccess Application{};
inline constexpr TScreenAccess Screen{};
