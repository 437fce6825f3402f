/*
 * Declares a scroll control made of two arrow buttons that share one look. The enum properties are
 * published as int, so their setters go through small functions that cast to the enum. Colours and
 * style are stored in the control and again in each button; the control's setters write both, so
 * changes made there keep them in step. A click travels from the button's signal through DoClick
 * to OnClick.
 */
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"

enum TcsArrowButtonDirection { bdLeft, bdRight, bdUp, bdDown };
// The style decides the bevel and also the layout: bsWin31 buttons overlap by one pixel, bsWin95
// buttons only touch.
enum TcsArrowButtonStyle { bsWin31, bsWin95 };
enum TcsUpDownOrientation { udHorizontal, udVertical };

/// One arrow button of the tab strip's scroll pair. Held down, it clicks after 400 ms and then
/// every 100 ms, and once more when released over the button.
class TcsArrowButton : public TSpeedButton
{
    Q_OBJECT
    Q_PROPERTY(int ArrowColor READ ArrowColor WRITE SetArrowColor)
    Q_PROPERTY(int BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(int Direction READ Direction WRITE SetDirectionValue)
    Q_PROPERTY(int FaceColor READ FaceColor WRITE SetFaceColor)
    Q_PROPERTY(int HighlightColor READ HighlightColor WRITE SetHighlightColor)
    Q_PROPERTY(int ShadowColor READ ShadowColor WRITE SetShadowColor)
    Q_PROPERTY(int Style READ Style WRITE SetStyleValue)

public:
    explicit TcsArrowButton(QWidget *parent = nullptr);

    TColor ArrowColor() const { return FArrowColor; }
    void SetArrowColor(TColor Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    TcsArrowButtonDirection Direction() const { return FDirection; }
    void SetDirection(TcsArrowButtonDirection Value);
    // The cast is unchecked, so the value must be one of the enum's, 0 to 3.
    void SetDirectionValue(int Value) { SetDirection(TcsArrowButtonDirection(Value)); }
    TColor FaceColor() const { return FFaceColor; }
    void SetFaceColor(TColor Value);
    TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor Value);
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor Value);
    TcsArrowButtonStyle Style() const { return FStyle; }
    void SetStyle(TcsArrowButtonStyle Value);
    void SetStyleValue(int Value) { SetStyle(TcsArrowButtonStyle(Value)); }

protected:
    // Paints face, bevel and arrow from the fields below; while the button is down the bevel
    // changes and the arrow shifts by one pixel.
    void paintEvent(QPaintEvent *event) override;

private:
    TColor FArrowColor = clBtnText;
    TColor FBorderColor = clWindowFrame;
    TcsArrowButtonDirection FDirection = bdLeft;
    TColor FFaceColor = clBtnFace;
    TColor FHighlightColor = clBtnHighlight;
    TColor FShadowColor = clBtnShadow;
    TcsArrowButtonStyle FStyle = bsWin95;
};

/// Two arrow buttons side by side (or one above the other). OnClick reports the button that was
/// clicked as Sender, so the receiver can read its Direction.
class TcsUpDown : public TControl<QWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(int ArrowColor READ ArrowColor WRITE SetArrowColor)
    Q_PROPERTY(int BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(int FaceColor READ FaceColor WRITE SetFaceColor)
    Q_PROPERTY(int HighlightColor READ HighlightColor WRITE SetHighlightColor)
    Q_PROPERTY(int Orientation READ Orientation WRITE SetOrientationValue)
    Q_PROPERTY(int ShadowColor READ ShadowColor WRITE SetShadowColor)
    Q_PROPERTY(int Style READ Style WRITE SetStyleValue)

public:
    explicit TcsUpDown(QWidget *parent = nullptr);

    /// Places the control, adjusting its size to whole buttons first.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    TColor ArrowColor() const { return FArrowColor; }
    void SetArrowColor(TColor Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    TColor FaceColor() const { return FFaceColor; }
    void SetFaceColor(TColor Value);
    TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor Value);
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor Value);
    TcsUpDownOrientation Orientation() const { return FOrientation; }
    // Also turns the arrows and swaps width and height.
    void SetOrientation(TcsUpDownOrientation Value);
    void SetOrientationValue(int Value) { SetOrientation(TcsUpDownOrientation(Value)); }
    TcsArrowButtonStyle Style() const { return FStyle; }
    void SetStyle(TcsArrowButtonStyle Value);
    void SetStyleValue(int Value) { SetStyle(TcsArrowButtonStyle(Value)); }

    // The buttons are children of this control, which deletes them; callers only borrow the
    // pointers.
    TcsArrowButton *DecButton() const { return FDecBtn; }
    TcsArrowButton *IncButton() const { return FIncBtn; }

    TNotifyEvent OnClick;

private:
    // Passes the clicked button on as the sender; runs again for each auto-repeat.
    void DoClick(TObject *Sender);
    // Rounds the size in place to two square buttons and places them; FOrientation and FStyle must
    // be current when it runs.
    void AdjustButtonSize(int &AWidth, int &AHeight);

    // These defaults match those of TcsArrowButton, and the constructor still copies them to both
    // buttons.
    TColor FArrowColor = clBtnText;
    TColor FBorderColor = clWindowFrame;
    TcsArrowButton *FDecBtn = nullptr;
    TColor FFaceColor = clBtnFace;
    TColor FHighlightColor = clBtnHighlight;
    TcsArrowButton *FIncBtn = nullptr;
    TcsUpDownOrientation FOrientation = udHorizontal;
    TColor FShadowColor = clBtnShadow;
    TcsArrowButtonStyle FStyle = bsWin95;
};
