#pragma once

// The space-key completion of a date or time typed into a masked edit, apart from the widget.

#include <QDateTime>
#include <QString>

namespace auto_fill_date {

enum class Kind { Date, DateTime, Time };

struct Completion
{
    bool changed = false;
    QString text;
    int caret = 0;
};

/// Completes the part under `caret` (the part the caret stands in or at the end of) from
/// `now`: day, month or year in the order of `shortDateFormat` with `dateSeparator`; hours,
/// minutes, seconds (`timeSeparator`) and AM/PM for the time of a date-time or time edit.
/// The part's typed characters are replaced by the full value, a separator follows when a
/// part comes after it, and the caret moves behind that separator.
Completion Complete(const QString &text, int caret, const QDateTime &now, Kind kind,
                    const QString &shortDateFormat, QChar dateSeparator, QChar timeSeparator,
                    const QString &amString, const QString &pmString);

} // namespace auto_fill_date
