#pragma once

// The small up/down button pair of the period edit. Each half repeats its click while held down:
// the first repeat after InitRepeatPause, then every RepeatPause.

#include "platform/ui/Controls.h"

#include <QIcon>
#include <QToolButton>

enum TTimeBtnState { tbFocusRect = 0x1, tbAllowTimer = 0x2 };
Q_DECLARE_FLAGS(TTimeBtnStates, TTimeBtnState)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTimeBtnStates)

inline constexpr int InitRepeatPause = 400; ///< ms before the first repeated click
inline constexpr int RepeatPause = 100;     ///< ms between repeated clicks

/// One half of the spin button. With tbAllowTimer (set at creation) a held button clicks again
/// and again; leaving the button while holding stops the repeats (Qt's auto-repeat only repeats
/// while the press is over the button).
class TzbvTimerSpeedButton : public TControl<QToolButton>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES

public:
    explicit TzbvTimerSpeedButton(QWidget *parent = nullptr);

    TTimeBtnStates TimeBtnState() const { return FTimeBtnState; }
    void SetTimeBtnState(TTimeBtnStates state);

    bool MouseInControl = false;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TTimeBtnStates FTimeBtnState;
};

/// The up/down pair. Width at least 15; the up half takes the top half, the down half starts one
/// pixel above the up half's bottom and takes the rest plus one pixel.
class TzbvSpinButton : public TControl<QWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)

public:
    explicit TzbvSpinButton(QWidget *parent = nullptr);

    /// Applies the size rules on top of the requested bounds.
    void SetBounds(int left, int top, int width, int height);
    void Loaded();
    /// OnUpClick for the up half, OnDownClick otherwise.
    void BtnClick(QObject *Sender);

    QIcon UpGlyph() const { return FUpButton->icon(); }
    void SetUpGlyph(const QIcon &glyph);
    QIcon DownGlyph() const { return FDownButton->icon(); }
    void SetDownGlyph(const QIcon &glyph);
    bool Flat() const { return FUpButton->autoRaise(); }
    void SetFlat(bool flat);

    TzbvTimerSpeedButton *UpButton() const { return FUpButton; }
    TzbvTimerSpeedButton *DownButton() const { return FDownButton; }

    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void adjustSize();

    TzbvTimerSpeedButton *FUpButton;
    TzbvTimerSpeedButton *FDownButton;
};
