#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/core/ObjectText.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>

class QTabBar;

/// A control that a form definition's object text may nest in another control: once read, it
/// becomes a child of the control it was written in.
class TkqbStreamedControl : public querytool::Streamed
{
public:
    bool ReadState(QObject *parent) override;
};

// The query tool's and report writer's own small controls: drag bars between two panels, a
// two-level table tree, a floating-point spin edit whose arrows repeat while held, a progress
// gauge and a tab-and-page control whose pages are addressed by caption.

// ---- Split bars --------------------------------------------------------------------------------

/// A bar between a panel above and one below; dragging it resizes them. The bar stays more
/// than 40 pixels below the parent's top and more than 100 above its bottom.
class TkqbHorzSplit : public TPanel
{
    Q_OBJECT

public:
    explicit TkqbHorzSplit(QWidget *parent = nullptr);

    QWidget *TopControl() const { return fTopControl; }
    void SetTopControl(QWidget *control) { fTopControl = control; }
    QWidget *BottomControl() const { return fBottomControl; }
    void SetBottomControl(QWidget *control) { fBottomControl = control; }
    bool IsDragging() const { return fIsDragging; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<QWidget> fTopControl;
    QPointer<QWidget> fBottomControl;
    bool fIsDragging = false;
};

/// A bar between a panel on the left and one on the right; the bar stays more than 40 pixels
/// from the parent's left and more than 60 from its right.
class TkqbVertSplit : public TPanel
{
    Q_OBJECT

public:
    explicit TkqbVertSplit(QWidget *parent = nullptr);

    QWidget *LeftControl() const { return fLeftControl; }
    void SetLeftControl(QWidget *control) { fLeftControl = control; }
    QWidget *RightControl() const { return fRightControl; }
    void SetRightControl(QWidget *control) { fRightControl = control; }
    bool IsDragging() const { return fIsDragging; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<QWidget> fLeftControl;
    QPointer<QWidget> fRightControl;
    bool fIsDragging = false;
};

// ---- Table tree --------------------------------------------------------------------------------

/// Tables and their fields: AddLevel1 with a table alias, then AddLevel2 with each field alias.
class TkqbTableTree : public TTreeView
{
    Q_OBJECT

public:
    explicit TkqbTableTree(QWidget *parent = nullptr);

    void AddLevel1(const QString &name);
    void AddLevel2(const QString &name);
    void Clear();

private:
    QTreeWidgetItem *fRoot = nullptr;
    QTreeWidgetItem *fLevel1 = nullptr;
};

// ---- Spin button and spin edit -----------------------------------------------------------------

enum TkqbTimeBtnStateFlag { tbFocusRect = 0x1, tbAllowTimer = 0x2 };
Q_DECLARE_FLAGS(TkqbTimeBtnState, TkqbTimeBtnStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TkqbTimeBtnState)

/// A speed button that, with tbAllowTimer, clicks again while held: first after 400 ms, then
/// every 100 ms; releasing it over the button clicks once more.
class TkqbTimerSpeedButton : public TSpeedButton
{
    Q_OBJECT

public:
    explicit TkqbTimerSpeedButton(QWidget *parent = nullptr);

    TkqbTimeBtnState TimeBtnState() const { return FTimeBtnState; }
    void SetTimeBtnState(TkqbTimeBtnState state);
    /// The repeat timer (nullptr until the button was first held).
    QTimer *RepeatTimer() const { return FRepeatTimer; }
    /// What the repeat timer runs on each expiry.
    void TimerExpired();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *FRepeatTimer = nullptr;
    TkqbTimeBtnState FTimeBtnState;
};

/// Two arrow buttons, one above the other, that raise OnUpClick and OnDownClick.
class TkqbSpinButton : public TControl<QWidget>, public TkqbStreamedControl
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES

public:
    explicit TkqbSpinButton(QWidget *parent = nullptr);

    TkqbTimerSpeedButton *UpButton() const { return FUpButton; }
    TkqbTimerSpeedButton *DownButton() const { return FDownButton; }
    TkqbTimerSpeedButton *FocusedButton() const { return FFocusedButton; }
    void SetFocusedButton(TkqbTimerSpeedButton *button);
    QWidget *FocusControl() const { return FFocusControl; }
    void SetFocusControl(QWidget *control) { FFocusControl = control; }
    /// Places the control after fitting its size: at least 15 wide, the up button over the
    /// upper half and the down button over the rest, overlapping by one pixel.
    void SetBounds(int left, int top, int width, int height);

    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ChangeSize(int &width, int &height);
    void buttonClicked(TkqbTimerSpeedButton *button);

    TkqbTimerSpeedButton *FUpButton;
    TkqbTimerSpeedButton *FDownButton;
    TkqbTimerSpeedButton *FFocusedButton;
    QPointer<QWidget> FFocusControl;
};

/// An edit of a floating-point value with arrow buttons. The value is always the edit's text,
/// written with two decimals; with MinValue equal to MaxValue no limit applies, otherwise
/// values are kept between them when set and when the edit is left.
class TkqbSpinEdit : public TEdit, public TkqbStreamedControl
{
    Q_OBJECT
    Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(double Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(double Value READ GetValue WRITE SetValue)
    Q_PROPERTY(bool EditorEnabled READ EditorEnabled WRITE SetEditorEnabled)

public:
    explicit TkqbSpinEdit(QWidget *parent = nullptr);
    ~TkqbSpinEdit() override;

    double MinValue() const { return fMinValue; }
    void SetMinValue(double value) { fMinValue = value; }
    double MaxValue() const { return fMaxValue; }
    void SetMaxValue(double value) { fMaxValue = value; }
    double Increment() const { return fIncrement; }
    void SetIncrement(double value) { fIncrement = value; }
    bool EditorEnabled() const { return fEditorEnabled; }
    void SetEditorEnabled(bool value) { fEditorEnabled = value; }
    TkqbSpinButton *Button() const { return fButton; }
    /// The least height that shows the text whole: H + min(H, S) / 4 + 4 borders + 2, with H
    /// the height of the edit's font and S that of the system font.
    static int MinimumHeightFor(int fontHeight, int systemFontHeight, int borderHeight);
    int MinimumHeight() const;

    /// 0 for an empty text; MinValue for a text that is no number.
    double GetValue() const;
    void SetValue(double value);
    double CheckValue(double value) const;
    virtual void UpClick(TObject *Sender);
    virtual void DownClick(TObject *Sender);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool validCharacter(QChar ch) const;
    void placeButton();

    double fMinValue = 0;
    double fMaxValue = 0;
    double fIncrement = 1.0;
    TkqbSpinButton *fButton;
    bool fEditorEnabled = true;
};

// ---- Gauge -------------------------------------------------------------------------------------

enum TkqbGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

/// A scratch image the size of another, filled with the window-frame colour.
class TBltBitmap : public QImage
{
public:
    using QImage::QImage;
    void MakeLike(const QImage &bitmap);
};

/// A progress display: text, horizontal or vertical bar, pie or needle, with the percentage
/// written over it in inverted colours.
class TkqbGauge : public TControl<QWidget>, public TkqbStreamedControl
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(TkqbGaugeKind Kind READ Kind WRITE SetGaugeKind)
    Q_PROPERTY(bool ShowText READ ShowText WRITE SetShowText)
    Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int Progress READ Progress WRITE SetProgress)

public:
    explicit TkqbGauge(QWidget *parent = nullptr);

    TkqbGaugeKind Kind() const { return FKind; }
    void SetGaugeKind(TkqbGaugeKind kind);
    int KindValue() const { return FKind; }
    void SetKindValue(int kind) { SetGaugeKind(TkqbGaugeKind(kind)); }
    bool ShowText() const { return FShowText; }
    void SetShowText(bool show);
    /// bsSingle (1) draws a frame, bsNone (0) none.
    int BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(int style);
    TColor ForeColor() const { return FForeColor; }
    void SetForeColor(TColor color);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor color);
    int MinValue() const { return FMinValue; }
    void SetMinValue(int value);
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int value);
    int Progress() const { return FCurValue; }
    /// Ignores a value outside MinValue..MaxValue.
    void SetProgress(int value);
    void AddProgress(int value);
    /// (Progress - MinValue) * 100 / (MaxValue - MinValue), truncated; 0 for an empty range.
    int PercentDone() const;
    /// The picture the control shows, drawn off-screen.
    QImage Picture() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int FMinValue = 0;
    int FMaxValue = 100;
    int FCurValue = 0;
    TkqbGaugeKind FKind = gkHorizontalBar;
    bool FShowText = true;
    int FBorderStyle = 1;
    TColor FForeColor = clBlack;
    TColor FBackColor = clWhite;
};

// ---- Page control ------------------------------------------------------------------------------

class TkqbPageControl;

/// One page of a TkqbPageControl, known by its caption.
class TkqbPageSheet : public TControl<QWidget>, public querytool::Streamed
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool PageVisible READ PageVisible WRITE SetPageVisible)

public:
    explicit TkqbPageSheet(QWidget *parent = nullptr);

    QString Caption() const { return fCaption; }
    /// A sheet in a page control makes it reload its tabs and select the sheet again.
    void SetCaption(const QString &caption);
    bool PageVisible() const { return fPageVisible; }
    void SetPageVisible(bool visible) { fPageVisible = visible; }
    bool IsLoaded() const { return fIsLoaded; }
    TkqbPageControl *PageControl() const { return fPageControl; }
    /// A sheet read inside a page control is adopted by it; inside another control it becomes
    /// that control's child.
    bool ReadState(QObject *parent) override;

private:
    friend class TkqbPageControl;
    QString fCaption;
    bool fIsLoaded = false;
    bool fPageVisible = true;
    QPointer<TkqbPageControl> fPageControl;
};

using TkqbChangeEvent = std::function<void(TObject *Sender, int NewTab, bool &AllowChange)>;

/// Tabs over pages addressed by caption. The tabs list the captions of the sheets whose
/// PageVisible is set, in the sheets' order; only the sheet of the selected tab shows.
/// OnChange and OnClick come only from the user's clicks on tabs.
class TkqbPageControl : public TControl<QWidget>, public TkqbStreamedControl
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString ActivePage READ ActivePage WRITE SetActivePage)
    Q_PROPERTY(int PageIndex READ GetPageIndex WRITE SetPageIndex)

public:
    explicit TkqbPageControl(QWidget *parent = nullptr);
    ~TkqbPageControl() override;

    QString ActivePage() const { return fActivePage; }
    void SetActivePage(const QString &caption);
    int GetPageIndex() const;
    void SetPageIndex(int index);
    QString GetCurrentPage() const;
    /// The tab captions, in order.
    QStringList Pages() const;
    int PageCount() const;
    int PreviousPageIndex() const { return fPreviousPageIndex; }
    QString PreviousActivePage() const { return fPreviousActivePage; }
    const QList<TkqbPageSheet *> &Sheets() const { return fPages; }
    QTabBar *TabBar() const { return fTab; }

    /// Selects the tab with that caption (ignoring case); false when there is none.
    bool SelectPage(const QString &caption);
    /// The first sheet with that caption (exactly), hidden ones included; an empty caption
    /// means the current page.
    TkqbPageSheet *PageByCaption(const QString &caption) const;
    void HidePage(const QString &caption);
    void ShowPage(const QString &caption);
    void DeletePage(const QString &caption);
    /// A new sheet, captioned "Page n" when `caption` is empty, selected.
    TkqbPageSheet *AddPage(const QString &caption);
    void NextPage();
    void PreviousPage();
    void ReloadPages();
    void LoadPage(TkqbPageSheet *sheet);
    /// The sheets, written as the control's nameless children.
    QList<QObject *> StreamChildren() const override;

    /// Raised after the user clicked a tab; OnClick follows an accepted change.
    TkqbChangeEvent OnChange;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void synchronise();
    void selectIndex(int index);
    void tabChanged(int index);
    void layoutSheets();

    QTabBar *fTab;
    QWidget *fArea;
    QList<TkqbPageSheet *> fPages;
    QString fActivePage;
    bool fIsLoaded = false;
    bool fFromCode = false;
    int fCurrentIndex = -1;
    int fPreviousPageIndex = 0;
    QString fPreviousActivePage;
};

/// Makes the spin edit, spin button, gauge, page sheet and page control creatable by class name
/// from form definitions (safe to repeat).
void RegisterKqbControls();
