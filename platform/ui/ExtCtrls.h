/*
 * Provides decorative controls, two containers, a splitter and a timer as components with named
 * properties. The visual classes derive from TControl over a Qt widget, and their properties carry
 * the enum values below as plain int. A setter that alters the look stores the value and asks for
 * a repaint, and the protected paintEvent turns the fields into a drawing. The splitter and the
 * timer report back through public event members, which the program assigns.
 */
#pragma once

#include "platform/ui/Controls.h"

#include <QFrame>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>

// These enums are unscoped, so all their names share one scope and must differ, even though three
// of the enums use the prefix bs.
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle { bsNoneBorder, bsSingleBorder };
// The square, round square and circle keep equal sides whatever the control's proportions; the
// other three fill its area.
enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
// bsBox and bsFrame are drawn alike, and bsSpacer draws nothing but still takes up its space.
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

/// A panel: a container with a bevelled border and an optional centred caption.
class TPanel : public TControl<QFrame>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(int BevelInner READ BevelInner WRITE SetBevelInner)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(int BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(int Alignment READ Alignment WRITE SetAlignment)

public:
    // Starts at 185x41 with a raised bevel one pixel wide.
    explicit TPanel(QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    int BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(int bevel);
    int BevelInner() const { return m_bevelInner; }
    void SetBevelInner(int bevel);
    // The width has no field of its own; it lives in QFrame's line width, so both names always
    // agree.
    int BevelWidth() const { return lineWidth(); }
    void SetBevelWidth(int width) { setLineWidth(width); }
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);
    int Alignment() const { return m_alignment; }
    void SetAlignment(int alignment);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool clickOnMouseRelease() const override { return true; }

private:
    // Must run after every change to a bevel or the border style, since Qt draws from the frame
    // style and not from these fields.
    void updateFrame();
    QString m_caption;
    // Takes precedence over the inner bevel, which shows only while this is bvNone.
    int m_bevelOuter = bvRaised;
    int m_bevelInner = bvNone;
    int m_borderStyle = bsNoneBorder;
    // 0 is left, 1 is right and anything else is centred, so a new panel centres its caption.
    int m_alignment = 2;
};

/// A picture.
class TImage : public TControl<QWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QPixmap Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
    Q_PROPERTY(bool Proportional READ Proportional WRITE SetProportional)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)

public:
    explicit TImage(QWidget *parent = nullptr);

    QPixmap Picture() const { return m_picture; }
    // Also resizes the control when AutoSize is on and the picture is not null.
    void SetPicture(const QPixmap &picture);
    /// Loads an image file; raises Exception when it cannot be read.
    void LoadFromFile(const QString &fileName);
    bool Stretch() const { return m_stretch; }
    // Fills the whole control and distorts the picture if needed, unless Proportional is on as
    // well.
    void SetStretch(bool stretch)
    {
        m_stretch = stretch;
        update();
    }
    bool Center() const { return m_center; }
    // Affects only where the picture is drawn, not its scale; otherwise it starts in the top left
    // corner.
    void SetCenter(bool center)
    {
        m_center = center;
        update();
    }
    bool Proportional() const { return m_proportional; }
    // Keeps the ratio of the sides. Alone it only shrinks a picture that is too large; with
    // Stretch it also enlarges a small one.
    void SetProportional(bool proportional)
    {
        m_proportional = proportional;
        update();
    }
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool clickOnMouseRelease() const override { return true; }

private:
    // While this is null nothing is painted.
    QPixmap m_picture;
    bool m_stretch = false;
    bool m_center = false;
    bool m_proportional = false;
    bool m_autoSize = false;
};

/// A drawn rectangle, ellipse or rounded shape.
class TShape : public TControl<QWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(int Shape READ Shape WRITE SetShape)
    Q_PROPERTY(int BrushColor READ BrushColor WRITE SetBrushColor)
    Q_PROPERTY(int PenColor READ PenColor WRITE SetPenColor)
    Q_PROPERTY(int PenWidth READ PenWidth WRITE SetPenWidth)

public:
    explicit TShape(QWidget *parent = nullptr);

    int Shape() const { return m_shape; }
    void SetShape(int shape)
    {
        m_shape = shape;
        update();
    }
    TColor BrushColor() const { return m_brushColor; }
    void SetBrushColor(TColor color)
    {
        m_brushColor = color;
        update();
    }
    TColor PenColor() const { return m_penColor; }
    void SetPenColor(TColor color)
    {
        m_penColor = color;
        update();
    }
    int PenWidth() const { return m_penWidth; }
    // A wider pen makes the shape smaller rather than spilling over the edge, because the outline
    // is inset by half the pen.
    void SetPenWidth(int width)
    {
        m_penWidth = width;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool clickOnMouseRelease() const override { return true; }

private:
    // Holds a TShapeType value. A number outside that enum is drawn as a rectangle.
    int m_shape = stRectangle;
    TColor m_brushColor = clWhite;
    TColor m_penColor = clBlack;
    int m_penWidth = 1;
};

/// A bevelled line or box that only decorates.
class TBevel : public TControl<QWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(int Shape READ Shape WRITE SetShape)
    Q_PROPERTY(int Style READ Style WRITE SetStyle)

public:
    explicit TBevel(QWidget *parent = nullptr);

    int Shape() const { return m_shape; }
    void SetShape(int shape)
    {
        m_shape = shape;
        update();
    }
    int Style() const { return m_style; }
    void SetStyle(int style)
    {
        m_style = style;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_shape = bsBox;
    // Any value other than bsLowered is drawn raised.
    int m_style = bsLowered;
};

/// A bar that the user drags to resize the control aligned just before it on the same edge.
class TSplitter : public TControl<QWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(int MinSize READ MinSize WRITE SetMinSize)

public:
    // Starts left-aligned and 3 pixels wide, ready to sit to the right of a left-aligned control.
    explicit TSplitter(QWidget *parent = nullptr);

    int MinSize() const { return m_minSize; }
    // Not applied at once: a neighbour that is already smaller keeps its size until the next
    // MoveBy.
    void SetMinSize(int size) { m_minSize = size; }
    /// The control this splitter resizes (nullptr when none is aligned before it).
    QWidget *ResizeControl() const;
    /// Moves the splitter by `delta` pixels along its axis, as a drag does.
    void MoveBy(int delta);

    // Fired by MoveBy after the neighbour has been resized, so once per step during a drag and not
    // once at its end. A delta of 0, or no neighbour, fires nothing.
    TNotifyEvent OnMoved;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Smallest width or height, in pixels, that MoveBy leaves the neighbour.
    int m_minSize = 30;
    bool m_dragging = false;
    // Mouse position of the last step in global coordinates; meaningful only while m_dragging is
    // true.
    QPoint m_dragStart;
};

/// A scrolling container. Put controls on Client().
class TScrollBox : public TControl<QScrollArea>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES

public:
    // Creates the client at once, so Client() can be used as a parent straight after construction.
    explicit TScrollBox(QWidget *parent = nullptr);
    /// The widget that holds the scrolled controls; it grows to fit them.
    QWidget *Client() const { return widget(); }

protected:
    // Sees the events of the client and of the widgets added to it, and refits the client when one
    // is added, removed, moved or resized.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Makes the client just large enough for its visible children, but never smaller than the
    // viewport.
    void fitClient();
};

/// A timer component: OnTimer every Interval milliseconds while Enabled.
class TTimer : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)

public:
    // Runs from the start at 1000 milliseconds, so a program that wants it idle must disable it.
    explicit TTimer(QObject *AOwner = nullptr);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    int Interval() const { return m_timer.interval(); }
    // The interval is kept while the timer is disabled and applies once it is enabled. A value of
    // 0 stops it without changing Enabled.
    void SetInterval(int interval);
    /// Whether the underlying timer runs (enabled and an interval above 0).
    bool IsActive() const { return m_timer.isActive(); }

    // Assigning this directly swaps the handler but leaves the running count alone, whereas
    // SetOnTimer starts the count again.
    TNotifyEvent OnTimer;
    /// Sets the handler and starts or stops the timer accordingly.
    void SetOnTimer(TNotifyEvent handler);

private:
    // Shared by the three setters: stops the timer, then starts it again if it is enabled with an
    // interval above 0.
    void update();
    QTimer m_timer;
    // What the program asked for, which can differ from IsActive(): with an interval of 0 this may
    // be true while nothing runs.
    bool m_enabled = true;
};
