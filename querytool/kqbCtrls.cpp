/*
 * Implements the custom widgets of the query tool: draggable split bars, a two-level tree, a spin
 * button and spin edit, a gauge and a tabbed page control. The spin edit owns a spin button, which
 * in turn holds two auto-repeating buttons, so a held arrow travels as repeated clicks up to the
 * edit's value. The gauge composes its picture in memory from its limits and current value. The
 * page control keeps its sheets in a list and rebuilds the tab bar from it, matching tab to sheet
 * by caption. RegisterKqbControls makes the streamable classes known to the object-text reader.
 */
#include "querytool/kqbCtrls.h"

#include "platform/core/SysUtils.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTabBar>
#include <cmath>
#include <numbers>

// ---- Streaming ----------------------------------------------------------------------------------

bool TkqbStreamedControl::ReadState(QObject *parent)
{
    // This class is not a QWidget itself, so a dynamic cast is needed to reach the widget part of
    // the object; an object without one is refused.
    auto *self = dynamic_cast<QWidget *>(this);
    auto *container = qobject_cast<QWidget *>(parent);
    if (!self || !container)
        return false;
    self->setParent(container);
    // setParent() hides a widget, so it has to be shown again.
    self->show();
    return true;
}

// ---- Split bars --------------------------------------------------------------------------------

TkqbHorzSplit::TkqbHorzSplit(QWidget *parent) : TPanel(parent)
{
    resize(600, 8);
    setCursor(Qt::SplitVCursor);
    SetBevelWidth(2);
    SetAlign(alTop);
    SetCaption(QString());
    raise();
}

// Starts a drag only when both neighbours are set. The bar and both neighbours give up their
// alignment, so that the bar can be moved freely; mouseReleaseEvent gives it back.
void TkqbHorzSplit::mousePressEvent(QMouseEvent *event)
{
    TPanel::mousePressEvent(event);
    if (!fTopControl || !fBottomControl)
        return;
    TAlignLayout::updateChild(fBottomControl, alNone);
    SetAlign(alNone);
    TAlignLayout::updateChild(fTopControl, alNone);
    fIsDragging = true;
}

void TkqbHorzSplit::mouseMoveEvent(QMouseEvent *event)
{
    TPanel::mouseMoveEvent(event);
    if (!fIsDragging || !parentWidget())
        return;
    // The event position is relative to the bar, so adding Top() gives parent coordinates: a bar
    // at 200 with the pointer at 5 goes to 205.
    const int newTop = Top() + int(event->position().y());
    // Moves beyond the limits are ignored, not clamped. In a parent 400 high the bar can take
    // positions 41 to 299, which keeps room for both neighbours.
    if (newTop > 40 && newTop < parentWidget()->height() - 100)
        move(Left(), newTop);
}

void TkqbHorzSplit::mouseReleaseEvent(QMouseEvent *event)
{
    TPanel::mouseReleaseEvent(event);
    if (!fIsDragging)
        return;
    fIsDragging = false;
    if (!fTopControl || !fBottomControl)
        return;
    // The bar's position becomes the height of the top control, which fits a control that starts
    // at the parent's upper edge: a bar dropped at 205 gives a height of 205.
    fTopControl->resize(fTopControl->width(), Top());
    // Re-aligned in this order, so the top control comes first, the bar below it.
    TAlignLayout::updateChild(fTopControl, alTop);
    SetAlign(alTop);
    TAlignLayout::updateChild(fBottomControl, alClient);
}

TkqbVertSplit::TkqbVertSplit(QWidget *parent) : TPanel(parent)
{
    resize(6, 130);
    setCursor(Qt::SplitHCursor);
    SetBevelWidth(1);
    SetAlign(alLeft);
    SetCaption(QString());
    raise();
}

// Works as the horizontal bar does, with left and right in place of top and bottom: alignment is
// taken off for the drag and restored on release.
void TkqbVertSplit::mousePressEvent(QMouseEvent *event)
{
    TPanel::mousePressEvent(event);
    if (!fLeftControl || !fRightControl)
        return;
    TAlignLayout::updateChild(fRightControl, alNone);
    SetAlign(alNone);
    TAlignLayout::updateChild(fLeftControl, alNone);
    fIsDragging = true;
}

void TkqbVertSplit::mouseMoveEvent(QMouseEvent *event)
{
    TPanel::mouseMoveEvent(event);
    if (!fIsDragging || !parentWidget())
        return;
    const int newLeft = Left() + int(event->position().x());
    // In a parent 400 wide the bar can take positions 41 to 339; other positions leave it where it
    // is.
    if (newLeft > 40 && newLeft < parentWidget()->width() - 60)
        move(newLeft, Top());
}

void TkqbVertSplit::mouseReleaseEvent(QMouseEvent *event)
{
    TPanel::mouseReleaseEvent(event);
    if (!fIsDragging)
        return;
    fIsDragging = false;
    if (!fLeftControl || !fRightControl)
        return;
    fLeftControl->resize(Left(), fLeftControl->height());
    // Left control, bar, then the client control: the same order as for the horizontal bar, so
    // that the bar ends up beside the left control.
    TAlignLayout::updateChild(fLeftControl, alLeft);
    SetAlign(alLeft);
    TAlignLayout::updateChild(fRightControl, alClient);
}

// ---- Table tree --------------------------------------------------------------------------------

TkqbTableTree::TkqbTableTree(QWidget *parent) : TTreeView(parent) {}

void TkqbTableTree::AddLevel1(const QString &name)
{
    // The parent for first-level nodes is picked only while the tree is empty, so a later change
    // of selection does not move where new tables go.
    if (topLevelItemCount() == 0)
        fRoot = Selected();
    fLevel1 = AddChild(static_cast<TTreeNode *>(fRoot), name);
}

// Adds under the node of the latest AddLevel1, which therefore has to be called first.
void TkqbTableTree::AddLevel2(const QString &name)
{
    AddChild(static_cast<TTreeNode *>(fLevel1), name);
}

void TkqbTableTree::Clear()
{
    ClearNodes();
    // Both pointers refer to nodes that have just been cleared and must not be used again.
    fRoot = nullptr;
    fLevel1 = nullptr;
}

// ---- Timer speed button ------------------------------------------------------------------------

TkqbTimerSpeedButton::TkqbTimerSpeedButton(QWidget *parent) : TSpeedButton(parent) {}

void TkqbTimerSpeedButton::SetTimeBtnState(TkqbTimeBtnState state)
{
    FTimeBtnState = state;
    update();
}

void TkqbTimerSpeedButton::mousePressEvent(QMouseEvent *event)
{
    TSpeedButton::mousePressEvent(event);
    if (!FTimeBtnState.testFlag(tbAllowTimer))
        return;
    // The timer is made on the first press and reused afterwards; the button owns it as its
    // parent.
    if (!FRepeatTimer) {
        FRepeatTimer = new QTimer(this);
        connect(FRepeatTimer, &QTimer::timeout, this, [this] { TimerExpired(); });
    }
    // The first repeat waits 400 ms, and TimerExpired then shortens the interval to 100. A button
    // held for 700 ms repeats at 400, 500, 600 and 700.
    FRepeatTimer->setInterval(400);
    FRepeatTimer->start();
}

void TkqbTimerSpeedButton::TimerExpired()
{
    if (!FRepeatTimer)
        return;
    FRepeatTimer->setInterval(100);
    // The button is not down while the pointer is dragged off it. The timer keeps running, so the
    // repeats go on when the pointer comes back.
    if (!isDown())
        return;
    try {
        click();
        // click() lets the button up; it is still held.
        setDown(true);
    } catch (...) {
        // Without this stop a click handler that throws would be called again by the next tick,
        // and throw again for as long as the button is held.
        FRepeatTimer->stop();
        throw;
    }
}

void TkqbTimerSpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    TSpeedButton::mouseReleaseEvent(event);
    if (FRepeatTimer)
        FRepeatTimer->stop();
}

void TkqbTimerSpeedButton::paintEvent(QPaintEvent *event)
{
    TSpeedButton::paintEvent(event);
    if (!FTimeBtnState.testFlag(tbFocusRect))
        return;
    QPainter painter(this);
    // drawRect() with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // so 4 on the far sides leaves the same margin of 3 as on the near ones.
    QRect focus = rect().adjusted(3, 3, -4, -4);
    // Shifts the rectangle by one pixel while the button is pressed.
    if (isDown())
        focus.translate(1, 1);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.drawRect(focus);
}

// ---- Spin button -------------------------------------------------------------------------------

namespace {

/// A 9-pixel-wide arrow glyph pointing up or down.
QPixmap arrowGlyph(bool up)
{
    QPixmap glyph(9, 5);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const QPolygon triangle = up ? QPolygon({QPoint(0, 4), QPoint(8, 4), QPoint(4, 0)})
                                 : QPolygon({QPoint(0, 0), QPoint(8, 0), QPoint(4, 4)});
    painter.drawPolygon(triangle);
    return glyph;
}

} // namespace

// The two inner buttons take no keyboard focus. The spin button holds it for them, and
// FFocusedButton, at first the upper one, says which of them Space clicks and which gets the
// dotted rectangle.
TkqbSpinButton::TkqbSpinButton(QWidget *parent)
    : TControl<QWidget>(parent), FUpButton(new TkqbTimerSpeedButton(this)),
      FDownButton(new TkqbTimerSpeedButton(this)), FFocusedButton(FUpButton)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetTabStop(false);
    for (TkqbTimerSpeedButton *button : {FUpButton, FDownButton}) {
        button->SetTimeBtnState(tbAllowTimer);
        button->SetNumGlyphs(1);
        button->SetGlyph(arrowGlyph(button == FUpButton));
        button->setFocusPolicy(Qt::NoFocus);
        button->installEventFilter(this);
        connect(button, &QAbstractButton::clicked, this, [this, button] { buttonClicked(button); });
        button->show();
    }
    FUpButton->setObjectName(QStringLiteral("UpButton"));
    FDownButton->setObjectName(QStringLiteral("DownButton"));
    resize(20, 25);
}

// Raises the width to at least 15 in the caller's variable and lays out both buttons. They overlap
// by one row, so their borders share a line: at height 25 the upper one takes rows 0 to 11 and the
// lower one rows 11 to 24.
void TkqbSpinButton::ChangeSize(int &width, int &height)
{
    width = qMax(width, 15);
    const int upHeight = height / 2;
    FUpButton->setGeometry(0, 0, width, upHeight);
    FDownButton->setGeometry(0, upHeight - 1, width, height - upHeight + 1);
}

void TkqbSpinButton::SetBounds(int left, int top, int width, int height)
{
    ChangeSize(width, height);
    setGeometry(left, top, width, height);
}

void TkqbSpinButton::resizeEvent(QResizeEvent *event)
{
    TControl<QWidget>::resizeEvent(event);
    int width = this->width();
    int height = this->height();
    ChangeSize(width, height);
    // Resizing here causes a second resize event, which ends the matter, because ChangeSize leaves
    // a width of 15 or more unchanged.
    if (width != this->width() || height != this->height())
        resize(width, height);
}

void TkqbSpinButton::buttonClicked(TkqbTimerSpeedButton *button)
{
    FireEvent(this, button == FUpButton ? OnUpClick : OnDownClick, this);
}

// Moves the focus mark between the buttons. Without a tab stop, which is how the constructor
// leaves it, nothing changes and the upper button stays the marked one.
void TkqbSpinButton::SetFocusedButton(TkqbTimerSpeedButton *button)
{
    if (button == FFocusedButton || !TabStop() || !CanFocus())
        return;
    FFocusedButton->SetTimeBtnState(FFocusedButton->TimeBtnState() &
                                    ~TkqbTimeBtnState(tbFocusRect));
    FFocusedButton = button;
    // The rectangle is drawn only while the spin button has the focus; otherwise focusInEvent adds
    // it later.
    if (hasFocus())
        FFocusedButton->SetTimeBtnState(FFocusedButton->TimeBtnState() | tbFocusRect);
    update();
}

// Sees a press before the inner button does, so the focus has moved before the first click or
// repeat.
bool TkqbSpinButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        auto *button = qobject_cast<TkqbTimerSpeedButton *>(watched);
        if (button) {
            SetFocusedButton(button);
            // An attached focus control gets the focus if it can be tabbed to, is enabled and does
            // not have it yet. The spin button takes the focus itself only when no such control is
            // attached.
            if (FFocusControl && FFocusControl->focusPolicy() & Qt::TabFocus &&
                FFocusControl->isEnabled() && !FFocusControl->hasFocus())
                FFocusControl->setFocus(Qt::MouseFocusReason);
            else if (!FFocusControl && TabStop() && CanFocus() && !hasFocus())
                setFocus(Qt::MouseFocusReason);
        }
    }
    return TControl<QWidget>::eventFilter(watched, event);
}

void TkqbSpinButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        FFocusedButton->click();
        return;
    case Qt::Key_Up:
        // The click below names its button directly, so the key works even when SetFocusedButton
        // declines to move the mark.
        SetFocusedButton(FUpButton);
        FUpButton->click();
        return;
    case Qt::Key_Down:
        SetFocusedButton(FDownButton);
        FDownButton->click();
        return;
    default:
        TControl<QWidget>::keyPressEvent(event);
    }
}

void TkqbSpinButton::focusInEvent(QFocusEvent *event)
{
    TControl<QWidget>::focusInEvent(event);
    FFocusedButton->SetTimeBtnState(FFocusedButton->TimeBtnState() | tbFocusRect);
}

void TkqbSpinButton::focusOutEvent(QFocusEvent *event)
{
    TControl<QWidget>::focusOutEvent(event);
    FFocusedButton->SetTimeBtnState(FFocusedButton->TimeBtnState() &
                                    ~TkqbTimeBtnState(tbFocusRect));
}

// ---- Spin edit ---------------------------------------------------------------------------------

TkqbSpinEdit::TkqbSpinEdit(QWidget *parent) : TEdit(parent), fButton(new TkqbSpinButton(this))
{
    fButton->setObjectName(QStringLiteral("Button"));
    fButton->resize(15, 17);
    // A press on an arrow puts the focus in the edit, not on the button.
    fButton->SetFocusControl(this);
    fButton->OnUpClick = [this](TObject *Sender) { UpClick(Sender); };
    fButton->OnDownClick = [this](TObject *Sender) { DownClick(Sender); };
    fButton->show();
    SetText(QStringLiteral("0"));
    SetAutoSelect(true);
    SetTabStop(true);
    // Every resize, also of a hidden edit, keeps at least the height that shows the text.
    setMinimumHeight(MinimumHeight());
    placeButton();
}

// The child button is destroyed only later, by the base class, while its handlers still point at
// this object. Clearing them keeps a late click from reaching a half-destroyed edit.
TkqbSpinEdit::~TkqbSpinEdit()
{
    fButton->OnUpClick = nullptr;
    fButton->OnDownClick = nullptr;
}

// An empty text counts as 0, while a text that is not a number, such as a lone minus sign, counts
// as fMinValue. The result is not held to the limits here; SetValue and focusOutEvent do that.
double TkqbSpinEdit::GetValue() const
{
    const QString text = Text();
    if (text.isEmpty())
        return 0;
    double value = 0;
    return TryStrToFloat(text, value) ? value : fMinValue;
}

// Limits the value first, then writes it with two decimals; with limits 0 and 10, 12.5 is written
// as ten.
void TkqbSpinEdit::SetValue(double value)
{
    SetText(FormatFloat(QStringLiteral("0.00"), CheckValue(value)));
}

double TkqbSpinEdit::CheckValue(double value) const
{
    // Equal limits mean that there is no limit at all.
    if (fMinValue == fMaxValue)
        return value;
    if (value < fMinValue)
        return fMinValue;
    if (value > fMaxValue)
        return fMaxValue;
    return value;
}

void TkqbSpinEdit::UpClick(TObject *)
{
    if (ReadOnly()) {
        QApplication::beep();
        return;
    }
    // The step is limited by SetValue: with a maximum of 10 and an increment of 1, 9.5 goes to 10
    // and stays there.
    SetValue(GetValue() + fIncrement);
}

void TkqbSpinEdit::DownClick(TObject *)
{
    if (ReadOnly()) {
        QApplication::beep();
        return;
    }
    SetValue(GetValue() - fIncrement);
}

// Control characters pass so that editing keys reach the base class, except carriage return and
// line feed, which are refused like a wrong letter. With the editor disabled, digits, signs and
// backspace are refused too, and the value changes by the arrows.
bool TkqbSpinEdit::validCharacter(QChar ch) const
{
    const bool control = ch.category() == QChar::Other_Control && ch != u'\r' && ch != u'\n';
    if (!fEditorEnabled)
        return control && ch != u'\b';
    return control || ch == FormatSettings.DecimalSeparator || ch == u'+' || ch == u'-' ||
           (ch >= u'0' && ch <= u'9');
}

void TkqbSpinEdit::keyPressEvent(QKeyEvent *event)
{
    // The arrow keys step the value even when typing is disabled; a read-only edit beeps, as
    // UpClick and DownClick test for that themselves.
    if (event->key() == Qt::Key_Up) {
        UpClick(this);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Down) {
        DownClick(this);
        event->accept();
        return;
    }
    // Tested before the characters, because these shortcuts come with a modifier and would pass
    // the test below. With editing off they are dropped without a beep.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
        if (!fEditorEnabled || ReadOnly()) {
            event->accept();
            return;
        }
        TEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    // Combinations with Ctrl or Alt are left to the base class as shortcuts; only a single plain
    // character is tested.
    if (text.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        !validCharacter(text.at(0))) {
        QApplication::beep();
        event->accept();
        return;
    }
    TEdit::keyPressEvent(event);
}

void TkqbSpinEdit::focusInEvent(QFocusEvent *event)
{
    TEdit::focusInEvent(event);
    // Selects the whole text when the focus comes by keyboard or code. During a left click it does
    // not, so the click can place the cursor.
    if (AutoSelect() && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TkqbSpinEdit::focusOutEvent(QFocusEvent *event)
{
    TEdit::focusOutEvent(event);
    const double value = GetValue();
    // Rewrites the text only when the value is outside the limits: with 0 to 10, 25 becomes ten,
    // while 3.14159 stays as typed instead of being cut to two decimals.
    if (CheckValue(value) != value)
        SetValue(value);
}

// Adds a quarter of the smaller font height and room for the borders to the font's own height.
// Fonts of 16 and 15 with a border of 1 give 16 + 3 + 4 + 2 = 25; the division drops the
// remainder.
int TkqbSpinEdit::MinimumHeightFor(int fontHeight, int systemFontHeight, int borderHeight)
{
    return fontHeight + qMin(fontHeight, systemFontHeight) / 4 + 4 * borderHeight + 2;
}

int TkqbSpinEdit::MinimumHeight() const
{
    const QFontMetrics system(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // The screen's thin border is one pixel at 96 dots per inch.
    const int border = qMax(1, int(logicalDpiY() / 96));
    return MinimumHeightFor(fontMetrics().height(), system.height(), border);
}

void TkqbSpinEdit::resizeEvent(QResizeEvent *event)
{
    TEdit::resizeEvent(event);
    placeButton();
}

void TkqbSpinEdit::changeEvent(QEvent *event)
{
    TEdit::changeEvent(event);
    // The minimum depends on the font, so it is worked out again when the font changes.
    if (event->type() == QEvent::FontChange)
        setMinimumHeight(MinimumHeight());
}

bool TkqbSpinEdit::event(QEvent *event)
{
    // The context menu's paste and cut follow the same rule as the keys.
    if (event->type() == QEvent::ContextMenu && (!fEditorEnabled || ReadOnly())) {
        event->accept();
        return true;
    }
    return TEdit::event(event);
}

void TkqbSpinEdit::placeButton()
{
    // The button keeps its width and fills the height at the right edge: in an edit 100 wide, a
    // button of 15 starts at 85. The text margin of 17 keeps the text from running under it.
    fButton->SetBounds(width() - fButton->width(), 0, fButton->width(), height());
    setTextMargins(0, 0, fButton->width() + 2, 0);
}

// ---- Gauge -------------------------------------------------------------------------------------

void TBltBitmap::MakeLike(const QImage &bitmap)
{
    // Replaces the pixels with a new image of the same size; nothing of the former contents or of
    // the argument's pixels is copied.
    QImage::operator=(QImage(bitmap.size(), QImage::Format_RGB32));
    fill(ColorToQColor(clWindowFrame));
}

TkqbGauge::TkqbGauge(QWidget *parent) : TControl<QWidget>(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
}

void TkqbGauge::SetGaugeKind(TkqbGaugeKind kind)
{
    if (kind != FKind) {
        FKind = kind;
        update();
    }
}

void TkqbGauge::SetShowText(bool show)
{
    if (show != FShowText) {
        FShowText = show;
        update();
    }
}

void TkqbGauge::SetBorderStyle(int style)
{
    if (style != FBorderStyle) {
        FBorderStyle = style;
        update();
    }
}

void TkqbGauge::SetForeColor(TColor color)
{
    if (color != FForeColor) {
        FForeColor = color;
        update();
    }
}

void TkqbGauge::SetBackColor(TColor color)
{
    if (color != FBackColor) {
        FBackColor = color;
        update();
    }
}

void TkqbGauge::SetMinValue(int value)
{
    if (value != FMinValue) {
        FMinValue = value;
        update();
    }
}

void TkqbGauge::SetMaxValue(int value)
{
    if (value != FMaxValue) {
        FMaxValue = value;
        update();
    }
}

void TkqbGauge::SetProgress(int value)
{
    // A value outside the limits is ignored, not clamped, so the gauge keeps its last valid
    // position.
    if (value < FMinValue || value > FMaxValue || value == FCurValue)
        return;
    FCurValue = value;
    update();
}

void TkqbGauge::AddProgress(int value)
{
    // Since SetProgress ignores values out of range, adding 10 to 95 with a maximum of 100 leaves
    // 95.
    SetProgress(FCurValue + value);
    update();
}

// Computes in double, so limits far apart cannot overflow an int, and answers 0 for an empty range
// instead of dividing by zero. The result is cut, not rounded: 199 of 200 gives 99, so 100 does
// not appear before the end is reached.
int TkqbGauge::PercentDone() const
{
    const double range = double(FMaxValue) - double(FMinValue);
    if (range == 0)
        return 0;
    return int(std::trunc((double(FCurValue) - double(FMinValue)) * 100.0 / range));
}

// Paints the gauge in layers. The shape is drawn on a black overlay and combined by XOR with a
// black image, which leaves its colours as they are. The percentage is then combined in white,
// which inverts what lies under it and so stands out on both the filled and the empty part.
QImage TkqbGauge::Picture() const
{
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QRect paintRect = rect();
    if (FBorderStyle == 1)
        paintRect.adjust(1, 1, -1, -1);
    const QColor fore = ColorToQColor(FForeColor);
    const QColor back = ColorToQColor(FBackColor);
    const QColor own = ColorToQColor(Color() == clDefault ? clBtnFace : TColor(Color()));
    const int percent = PercentDone();
    const int left = paintRect.left();
    const int top = paintRect.top();
    // QRect::right() and bottom() name the last pixel inside, so one is added to get the edge just
    // past it.
    const int right = paintRect.right() + 1;
    const int bottom = paintRect.bottom() + 1;

    TBltBitmap overlay;
    overlay.MakeLike(image);
    overlay.fill(Qt::black);
    {
        QPainter painter(&overlay);
        painter.setPen(QPen(fore, 1));
        switch (FKind) {
        case gkText:
            painter.fillRect(paintRect, back);
            break;
        case gkHorizontalBar:
        case gkVerticalBar: {
            painter.fillRect(paintRect, back);
            const int w = right - left + 1;
            const int h = bottom - top + 1;
            if (FKind == gkHorizontalBar) {
                // A gauge 200 wide without a border has w = 201; 25 percent gives 50.25, cut to
                // 50, and fills columns 0 to 49. The cap matters when the limits were changed
                // below the current value and the percentage exceeds 100.
                const int fill = qMin(int(std::trunc(w * percent * 0.01)), w);
                if (fill > 0)
                    painter.fillRect(QRect(QPoint(left, top), QPoint(fill - 1, h - 1)), fore);
            } else {
                // The vertical bar grows upwards from the bottom edge.
                const int fill = qMin(int(std::trunc(h * percent * 0.01)), h - 1);
                if (fill > 0)
                    painter.fillRect(QRect(QPoint(left, h - fill), QPoint(w - 1, h - 1)), fore);
            }
            break;
        }
        case gkPie:
        case gkNeedle: {
            painter.fillRect(paintRect, own);
            painter.setBrush(back);
            int w = right - left;
            int h = bottom - top;
            if (FBorderStyle == 1) {
                ++w;
                ++h;
            }
            painter.setRenderHint(QPainter::Antialiasing);
            if (FKind == gkPie) {
                painter.drawEllipse(QRect(left, top, w - 1, h - 1));
                // Qt measures pie angles in sixteenths of a degree, counter-clockwise when
                // positive. At 25 percent the span is -25 * 3.6 * 16 = -1440, a quarter turn from
                // the top to three o'clock.
                if (percent > 0) {
                    painter.setBrush(fore);
                    // From twelve o'clock clockwise by the share done.
                    painter.drawPie(QRect(left, top, w - 1, h - 1), 90 * 16,
                                    -int(std::lround(percent * 3.6 * 16)));
                }
            } else {
                // The ellipse is about twice as high as the gauge, so its upper half, from 0 to
                // 180 degrees, fills the whole area as a dial.
                painter.drawPie(QRect(left, top, w - 1, 2 * h - 2), 0, 180 * 16);
                painter.drawLine(left, bottom - 1, left + w, bottom - 1);
                if (percent > 0) {
                    const int middleX = width() / 2;
                    // The needle sweeps half a turn: it points left near 0, straight up at 50 and
                    // right at 100. In a gauge of 100 by 100 without a border, 25 percent ends at
                    // x = 50 * (1 - 0.707), about 15, and y = 98 * (1 - 0.707), about 29.
                    const double angle = std::numbers::pi * percent / 100.0;
                    painter.drawLine(middleX, bottom - 2,
                                     int(std::lround(middleX * (1 - std::cos(angle)))),
                                     int(std::lround((bottom - 2) * (1 - std::sin(angle)))));
                }
            }
            break;
        }
        }
    }
    {
        // The overlay's painter ended with its block, so the overlay is complete here. This one
        // has its own block as well, because an image takes one painter at a time.
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.drawImage(0, 0, overlay);
    }
    if (FShowText) {
        TBltBitmap text;
        text.MakeLike(image);
        text.fill(Qt::black);
        {
            QPainter painter(&text);
            painter.setFont(font());
            painter.setPen(Qt::white);
            const QString caption = QStringLiteral("%1%").arg(percent);
            const QFontMetrics metrics(font());
            const int x = left + (right - left + 1 - metrics.horizontalAdvance(caption)) / 2;
            const int y = top + (bottom - top + 1 - metrics.height()) / 2;
            painter.setClipRect(paintRect);
            painter.drawText(QRect(x, y, metrics.horizontalAdvance(caption), metrics.height()),
                             Qt::AlignLeft | Qt::AlignTop, caption);
        }
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.drawImage(0, 0, text);
    }
    // Drawn last and without XOR, so the frame keeps its plain colour.
    if (FBorderStyle == 1) {
        QPainter painter(&image);
        painter.setPen(ColorToQColor(clWindowFrame));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    return image;
}

void TkqbGauge::paintEvent(QPaintEvent *)
{
    // Drawn off-screen and copied in one step, so the gauge never flickers.
    QPainter painter(this);
    painter.drawImage(0, 0, Picture());
}

// ---- Page control ------------------------------------------------------------------------------

TkqbPageSheet::TkqbPageSheet(QWidget *parent) : TControl<QWidget>(parent) {}

void TkqbPageSheet::SetCaption(const QString &caption)
{
    fCaption = caption;
    // A sheet that is not yet in a page control only stores the caption. Otherwise the tabs are
    // rebuilt, which selects the first one, so this sheet is selected again by its new caption.
    if (fIsLoaded && fPageControl) {
        fPageControl->ReloadPages();
        fPageControl->SelectPage(caption);
    }
}

TkqbPageControl::TkqbPageControl(QWidget *parent)
    : TControl<QWidget>(parent), fTab(new QTabBar(this)), fArea(new QWidget(this))
{
    fTab->setObjectName(QStringLiteral("Tabs"));
    fTab->setExpanding(false);
    fTab->setDrawBase(true);
    fArea->setObjectName(QStringLiteral("Area"));
    fArea->setAutoFillBackground(true);
    connect(fTab, &QTabBar::currentChanged, this, [this](int index) { tabChanged(index); });
    setGeometry(0, 0, 289, 193);
    layoutSheets();
}

// The tab bar is destroyed later, by the base class, and may still signal a change of tab; it is
// disconnected so that no signal reaches the destroyed part of this object.
TkqbPageControl::~TkqbPageControl()
{
    fIsLoaded = false;
    disconnect(fTab, nullptr, this, nullptr);
}

void TkqbPageControl::resizeEvent(QResizeEvent *event)
{
    TControl<QWidget>::resizeEvent(event);
    layoutSheets();
}

// Gives each sheet, hidden ones too, the area below the tabs less 4 pixels on each side, so a
// sheet has the right size when it is shown.
void TkqbPageControl::layoutSheets()
{
    const int tabHeight = fTab->sizeHint().height();
    fTab->setGeometry(0, 0, width(), tabHeight);
    fArea->setGeometry(0, tabHeight, width(), qMax(0, height() - tabHeight));
    for (TkqbPageSheet *sheet : std::as_const(fPages))
        sheet->setGeometry(fArea->rect().adjusted(4, 4, -4, -4));
}

int TkqbPageControl::GetPageIndex() const
{
    return fTab->currentIndex();
}

// Changes the page from code. While fFromCode is set, tabChanged ignores the tab bar's signal, so
// OnChange and OnClick do not fire; the old flag is put back, which keeps nested calls correct.
// The index is read back because the tab bar ignores an invalid one.
void TkqbPageControl::selectIndex(int index)
{
    const bool was = std::exchange(fFromCode, true);
    fTab->setCurrentIndex(index);
    fFromCode = was;
    fCurrentIndex = fTab->currentIndex();
    synchronise();
}

void TkqbPageControl::SetPageIndex(int index)
{
    selectIndex(index);
}

QString TkqbPageControl::GetCurrentPage() const
{
    const int index = fTab->currentIndex();
    return index < 0 ? QString() : fTab->tabText(index);
}

QStringList TkqbPageControl::Pages() const
{
    QStringList captions;
    for (int i = 0; i < fTab->count(); ++i)
        captions << fTab->tabText(i);
    return captions;
}

int TkqbPageControl::PageCount() const
{
    return fTab->count();
}

// Searches the tabs, so a hidden page is not found and the selection stays. Case is ignored and
// the first match wins.
bool TkqbPageControl::SelectPage(const QString &caption)
{
    for (int i = 0; i < fTab->count(); ++i) {
        if (fTab->tabText(i).compare(caption, Qt::CaseInsensitive) == 0) {
            selectIndex(i);
            return true;
        }
    }
    return false;
}

void TkqbPageControl::SetActivePage(const QString &caption)
{
    // synchronise has already stored the tab's own text; on success the caller's spelling replaces
    // it.
    if (SelectPage(caption))
        fActivePage = caption;
}

// Searches the sheets, hidden ones included, and here the case must match. An empty caption stands
// for the current page, and the result is null when there is none.
TkqbPageSheet *TkqbPageControl::PageByCaption(const QString &caption) const
{
    const QString wanted = caption.isEmpty() ? GetCurrentPage() : caption;
    if (wanted.isEmpty())
        return nullptr;
    for (TkqbPageSheet *sheet : fPages) {
        if (sheet->Caption() == wanted)
            return sheet;
    }
    return nullptr;
}

void TkqbPageControl::HidePage(const QString &caption)
{
    if (TkqbPageSheet *sheet = PageByCaption(caption)) {
        sheet->SetPageVisible(false);
        // Rebuilding the tabs also moves the selection to the first page still visible.
        ReloadPages();
    }
}

void TkqbPageControl::ShowPage(const QString &caption)
{
    if (TkqbPageSheet *sheet = PageByCaption(caption)) {
        sheet->SetPageVisible(true);
        // The tab has to exist again before SelectPage can find it.
        ReloadPages();
        SelectPage(caption);
    }
}

void TkqbPageControl::DeletePage(const QString &caption)
{
    const QString wanted = caption.isEmpty() ? GetCurrentPage() : caption;
    if (caption.isEmpty() && wanted.isEmpty())
        return;
    for (int i = 0; i < fPages.size(); ++i) {
        if (fPages.at(i)->Caption() == wanted) {
            // takeAt() removes the sheet from the list before it is deleted, so the list does not
            // keep a dangling pointer for ReloadPages.
            delete fPages.takeAt(i);
            break;
        }
    }
    ReloadPages();
}

TkqbPageSheet *TkqbPageControl::AddPage(const QString &caption)
{
    // Starts after the number of sheets and moves on while the name or the default caption is in
    // use. With Page 1 and Page 3 left, 3 is taken, so the new sheet gets 4.
    int n = int(fPages.size()) + 1;
    const auto taken = [this](int number) {
        const QString name = QStringLiteral("kqbPageSheet%1").arg(number);
        const QString page = QStringLiteral("Page %1").arg(number);
        for (const TkqbPageSheet *sheet : std::as_const(fPages)) {
            if (sheet->objectName().compare(name, Qt::CaseInsensitive) == 0 ||
                sheet->Caption().compare(page, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    while (taken(n))
        ++n;
    auto *sheet = new TkqbPageSheet(fArea);
    sheet->setObjectName(QStringLiteral("kqbPageSheet%1").arg(n));
    // Set directly, since the sheet is not in the list yet and there is no tab to refresh.
    sheet->fCaption = caption.isEmpty() ? QStringLiteral("Page %1").arg(n) : caption;
    LoadPage(sheet);
    ReloadPages();
    SelectPage(sheet->Caption());
    return sheet;
}

// Takes the sheet over and puts it at the end of the list. It makes no tab: callers follow with
// ReloadPages.
void TkqbPageControl::LoadPage(TkqbPageSheet *sheet)
{
    if (sheet->parentWidget() != fArea)
        sheet->setParent(fArea);
    sheet->fPageControl = this;
    sheet->fIsLoaded = true;
    fPages.append(sheet);
    layoutSheets();
}

// Returns the sheets themselves, in tab order, and leaves out the internal tab bar and area.
QList<QObject *> TkqbPageControl::StreamChildren() const
{
    QList<QObject *> children;
    for (TkqbPageSheet *sheet : fPages)
        children.append(sheet);
    return children;
}

bool TkqbPageSheet::ReadState(QObject *parent)
{
    // Inside a page control the sheet must go through LoadPage to land in the area and get a tab;
    // elsewhere it is placed like a plain widget.
    if (auto *pages = qobject_cast<TkqbPageControl *>(parent)) {
        pages->LoadPage(this);
        pages->ReloadPages();
        return true;
    }
    auto *container = qobject_cast<QWidget *>(parent);
    if (!container)
        return false;
    setParent(container);
    show();
    return true;
}

void TkqbPageControl::NextPage()
{
    if (fTab->count() == 0)
        return;
    // Wraps around: with three tabs, 2 is followed by 0.
    selectIndex((fTab->currentIndex() + 1) % fTab->count());
}

void TkqbPageControl::PreviousPage()
{
    if (fTab->count() == 0)
        return;
    const int index = fTab->currentIndex();
    // Goes from the first tab, or from no selection, to the last.
    selectIndex(index <= 0 ? fTab->count() - 1 : index - 1);
}

// Rebuilds the tabs from the visible sheets and selects the first, or none if there are no tabs.
// Callers that want another page must select it afterwards. fIsLoaded is off meanwhile, so the
// signals sent while tabs come and go are not taken for the user's choice.
void TkqbPageControl::ReloadPages()
{
    fIsLoaded = false;
    fTab->setUpdatesEnabled(false);
    while (fTab->count() > 0)
        fTab->removeTab(fTab->count() - 1);
    for (const TkqbPageSheet *sheet : std::as_const(fPages)) {
        if (sheet->PageVisible())
            fTab->addTab(sheet->Caption());
    }
    fTab->setUpdatesEnabled(true);
    selectIndex(fTab->count() > 0 ? 0 : -1);
    fIsLoaded = true;
    synchronise();
}

// Shows the sheet whose caption equals the current tab's text and hides the others. The caption is
// the link, not the index, because hidden sheets have no tab and the positions in the two lists
// differ.
void TkqbPageControl::synchronise()
{
    const int index = fTab->currentIndex();
    if (index < 0) {
        for (TkqbPageSheet *sheet : std::as_const(fPages))
            sheet->hide();
        return;
    }
    const QString caption = fTab->tabText(index);
    for (TkqbPageSheet *sheet : std::as_const(fPages)) {
        if (sheet->Caption() == caption) {
            sheet->show();
            sheet->raise();
        } else {
            sheet->hide();
        }
    }
    fActivePage = caption;
}

void TkqbPageControl::tabChanged(int index)
{
    if (fFromCode || !fIsLoaded) {
        return;
    }
    // The user picked a tab: the page may refuse the change.
    fPreviousPageIndex = fCurrentIndex;
    fPreviousActivePage = fActivePage;
    // Starts as true, so without a handler the change goes through.
    bool allow = true;
    FireEvent(this, OnChange, this, index, allow);
    if (allow) {
        fCurrentIndex = index;
        synchronise();
        // Sent after the new sheet is shown, and only for a change that was allowed.
        FireEvent(this, OnClick, this);
        return;
    }
    // A handler that refused the change but switched the page itself keeps the page it chose.
    if (fCurrentIndex != fPreviousPageIndex)
        return;
    // Moves the tab bar back, in the example from 2 to 0; selectIndex keeps OnChange from firing a
    // second time.
    selectIndex(fPreviousPageIndex);
    fPreviousActivePage = fActivePage;
}

void RegisterKqbControls()
{
    // A static local is initialised once, on the first call, so repeated calls do not register the
    // classes again.
    static const bool done = [] {
        querytool::ObjectTextEnums::Register<TkqbGaugeKind>(
            {"gkText", "gkHorizontalBar", "gkVerticalBar", "gkPie", "gkNeedle"});
        querytool::ObjectTextClasses::Register<TkqbSpinEdit>();
        querytool::ObjectTextClasses::Register<TkqbSpinButton>();
        querytool::ObjectTextClasses::Register<TkqbGauge>();
        querytool::ObjectTextClasses::Register<TkqbPageSheet>();
        querytool::ObjectTextClasses::Register<TkqbPageControl>();
        return true;
    }();
    (void)done;
}
