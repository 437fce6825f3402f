/*
 * Stacks two tool buttons into an up/down control and reports their clicks through OnUpClick and
 * OnDownClick. Holding a button down repeats its click by Qt's auto-repeat, so one long press can
 * fire the event many times. Every size change ends in adjustSize, which lays out both halves
 * again.
 */
#include "controls/zbvSpinButton.h"

TzbvTimerSpeedButton::TzbvTimerSpeedButton(QWidget *parent) : TControl<QToolButton>(parent)
{
    // Clicking must not take the focus from the control being edited.
    setFocusPolicy(Qt::NoFocus);
    setAutoRepeatDelay(InitRepeatPause);
    setAutoRepeatInterval(RepeatPause);
    SetTimeBtnState(tbAllowTimer);
}

// tbAllowTimer alone decides whether holding the button repeats; without it a press gives a single
// click.
void TzbvTimerSpeedButton::SetTimeBtnState(TTimeBtnStates state)
{
    FTimeBtnState = state;
    setAutoRepeat(state.testFlag(tbAllowTimer));
}

void TzbvTimerSpeedButton::enterEvent(QEnterEvent *event)
{
    MouseInControl = true;
    TControl<QToolButton>::enterEvent(event);
}

void TzbvTimerSpeedButton::leaveEvent(QEvent *event)
{
    MouseInControl = false;
    TControl<QToolButton>::leaveEvent(event);
}

TzbvSpinButton::TzbvSpinButton(QWidget *parent)
    : TControl<QWidget>(parent), FUpButton(new TzbvTimerSpeedButton(this)),
      FDownButton(new TzbvTimerSpeedButton(this))
{
    FUpButton->setObjectName(QStringLiteral("UpButton"));
    FDownButton->setObjectName(QStringLiteral("DownButton"));
    // Without glyphs of their own the halves show the style's arrows.
    FUpButton->setArrowType(Qt::UpArrow);
    FDownButton->setArrowType(Qt::DownArrow);
    FUpButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FDownButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(FUpButton, &QToolButton::clicked, this, [this] { BtnClick(FUpButton); });
    connect(FDownButton, &QToolButton::clicked, this, [this] { BtnClick(FDownButton); });
    setFocusPolicy(Qt::NoFocus);
    SetBounds(0, 0, 20, 25);
}

void TzbvSpinButton::SetBounds(int left, int top, int width, int height)
{
    TControl<QWidget>::SetBounds(left, top, std::max(width, 15), height);
    adjustSize();
}

void TzbvSpinButton::Loaded()
{
    adjustSize();
}

void TzbvSpinButton::resizeEvent(QResizeEvent *event)
{
    TControl<QWidget>::resizeEvent(event);
    // A layout can resize the control without SetBounds, so the minimum width is enforced here
    // too. The nested resize event finds a width of 15 and goes no further.
    if (width() < 15)
        resize(15, height());
    adjustSize();
}

// For a height of 25 the upper half takes 12 and covers rows 0 to 11. The lower one starts at row
// 11 and is 25 - 12 + 1 = 14 high, so it ends exactly at the bottom.
void TzbvSpinButton::adjustSize()
{
    const int w = width();
    const int h = height();
    const int upHeight = h / 2;
    FUpButton->setGeometry(0, 0, w, upHeight);
    // The halves overlap by one pixel.
    FDownButton->setGeometry(0, upHeight - 1, w, h - upHeight + 1);
}

void TzbvSpinButton::BtnClick(QObject *Sender)
{
    if (Sender == FUpButton)
        FireEvent(this, OnUpClick, this);
    else
        FireEvent(this, OnDownClick, this);
}

void TzbvSpinButton::SetUpGlyph(const QIcon &glyph)
{
    FUpButton->setIcon(glyph);
    // A QToolButton with an arrow type draws the arrow instead of its icon, so a glyph needs
    // NoArrow. A null glyph brings the arrow back.
    FUpButton->setArrowType(glyph.isNull() ? Qt::UpArrow : Qt::NoArrow);
}

void TzbvSpinButton::SetDownGlyph(const QIcon &glyph)
{
    FDownButton->setIcon(glyph);
    FDownButton->setArrowType(glyph.isNull() ? Qt::DownArrow : Qt::NoArrow);
}

void TzbvSpinButton::SetFlat(bool flat)
{
    FUpButton->setAutoRaise(flat);
    FDownButton->setAutoRaise(flat);
}
