#pragma once

// The screen magnifier: a lens window that follows the pointer over this program's windows and
// shows the area around it enlarged, with its commands on the Window menu.

#include "platform/core/Component.h"
#include "shell/core/MagnifierRules.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class TMenuItem;

/// The lens. It never takes focus or clicks: what lies under it stays usable. It draws only
/// this program's own windows (grabbed, not read from the screen), so it hides whenever the
/// pointer is over another program or the program is not the active one.
class TYvqMagnifier : public QWidget
{
    Q_OBJECT
public:
    explicit TYvqMagnifier(QWidget *parent = nullptr);
    ~TYvqMagnifier() override;

    int ZoomPct() const { return FZoomPct; }
    /// Clamped to 150..400.
    void SetZoomPct(int value);
    int SizePct() const { return FSizePct; }
    /// Clamped to 50..300.
    void SetSizePct(int value);
    /// The lens is on exactly while its timer runs.
    bool IsOn() const { return FTimer.isActive(); }
    void SwitchOn();
    /// Stops following the pointer and hides the lens.
    void SwitchOff();
    /// Shows the help overlay for the next four seconds.
    void ShowHelp();
    bool HelpShown() const;
    /// One step of following the pointer (the timer's handler).
    void UpdateLens();
    const QPixmap &Buffer() const { return FBuffer; }

    /// What the lens reads of its surroundings; tests replace them.
    struct TProbes
    {
        /// The pointer position; empty when it cannot be read.
        std::function<std::optional<QPoint>()> PointerPos;
        /// This program's top-level window under a screen point (nullptr: another program's).
        std::function<QWidget *(QPoint)> OwnWindowAt;
        std::function<bool()> ApplicationActive;
        /// The dpi and work area of the monitor nearest to a point.
        std::function<std::pair<int, QRect>(QPoint)> Monitor;
        /// A monotonic clock in milliseconds.
        std::function<qint64()> Clock;
    };
    TProbes &Probes() { return m_probes; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void capture(QWidget *window, const QRect &area);

    int FZoomPct = magnifier::DefaultZoomPct;
    int FSizePct = magnifier::DefaultSizePct;
    QPixmap FBuffer;
    QTimer FTimer;
    qint64 FHelpUntil = 0;
    TProbes m_probes;
};

/// The handlers of the magnifier's menu and the saving of its settings.
class TYvqMagnifierMenu : public TComponent
{
    Q_OBJECT
public:
    TYvqMagnifierMenu(QObject *AOwner, TYvqMagnifier *lens);

    TYvqMagnifier *Lens() const { return FLens; }
    TMenuItem *OnItem() const { return FOnItem; }
    void SetOnItem(TMenuItem *item) { FOnItem = item; }

    /// "Magnifier On": flips the lens, shows the help when it is now on, and saves.
    void OnClick(TObject *Sender);
    /// "Zoom In"/"Zoom Out": the item's sign property gives the direction of the 50-point step.
    void ZoomClick(TObject *Sender);
    /// "Larger Lens"/"Smaller Lens": the item's sign property gives the direction of the 25-point
    /// step.
    void SizeClick(TObject *Sender);
    void SaveSettings();

private:
    /// After a zoom or size change: help and save when on, else switch on (which saves).
    void afterChange();

    QPointer<TYvqMagnifier> FLens;
    QPointer<TMenuItem> FOnItem;
};

/// Creates the lens and its menu component owned by `AOwner`, applies the user's saved zoom and
/// size, adds the "Magnifier" submenu and a separator at the top of `AParentMenu` (when given)
/// and switches the lens on when it was on last time. Returns the lens.
TYvqMagnifier *InstallYvqMagnifier(QWidget *AOwner, TMenuItem *AParentMenu);
