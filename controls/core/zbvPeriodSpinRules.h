#pragma once

// The decisions of the period spin edit, apart from the widget: the picture mask of each kind,
// normalising and bounding a typed value, stepping, and what the jump keys do.

#include "controls/core/zbvPeriods.h"

#include <QChar>
#include <QString>

namespace period_spin_messages {
inline const QString SMaxBelowMin = QStringLiteral("MaxValue cannot be less than MinValue");
inline const QString SMinAboveMax = QStringLiteral("MinValue cannot be greater than MaxValue");
inline const QString SDateNeedsType = QStringLiteral("Date requires appropriate period type.");
inline const QString SDateNeedsValue = QStringLiteral("Date conversion requires a value.");
inline const QString SSetDateNeedsType =
    QStringLiteral("Setting date requires appropriate period type.");
inline const QString SSetDateNeedsDate =
    QStringLiteral("Date conversion requires a valid Date/Time.");
} // namespace period_spin_messages

namespace period_spin {

/// Whether the kind's values are dates (every kind but ptCount and ptNone).
bool IsDateKind(TzbvPeriodType kind);

/// The picture mask that accepts the kind's period texts; empty for ptNone (mask unchanged).
QString PictureMaskOf(TzbvPeriodType kind);

/// Steps 1 to 3 of checking a value: empty stays empty; a count is kept inside the bounds by
/// its integer; a date kind is normalised (DateToPeriod(PeriodToDate(text))) and kept inside the
/// bounds by end date. Raises the period format error for a text that is no period.
QString CheckValue(const QString &value, TzbvPeriodType kind, const QString &minValue,
                   const QString &maxValue);

/// A new bound, normalised; raises EzbvPeriodException when it crosses the other bound.
/// `isMax` chooses which of the two is being set.
QString CheckBound(const QString &value, TzbvPeriodType kind, const QString &otherBound,
                   bool isMax);

/// The text after `count` steps (negative: down) from `text`, before bounds: a count moves by
/// exactly one; a date kind starts from `today`'s period when the text is empty.
QString StepText(const QString &text, TzbvPeriodType kind, int count, TDateTime today);

/// What a jump key (M, H, Y, R, space, '-') does to the shown period.
struct KeyAction
{
    enum Kind {
        NotHandled, ///< the key goes to the edit as an ordinary character
        Nothing,    ///< the key is consumed and nothing changes
        Steps,      ///< `steps` periods up (positive) or down, through the buttons' path
        Text        ///< `text` is the new value (through the bounds check)
    };
    Kind kind = NotHandled;
    int steps = 0;
    QString text;
};

/// The action of `key` on a spin showing `text`. An empty text counts as today's period for the
/// jump keys; space fills today's period into an empty date edit.
KeyAction KeyActionOf(QChar key, const QString &text, TzbvPeriodType kind, TDateTime today);

} // namespace period_spin
