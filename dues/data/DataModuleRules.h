#pragma once

// The plain rules behind the central data module's services: headquarters time to port time,
// the daylight-saving calendar, the current-batch rule of offshore users, the name of a new
// working batch, the late-fee threshold, the parts of the main connection's database string and
// the activities that record a change of check-off or employer. No database, no widgets.

#include "platform/core/Decimal.h"
#include "platform/core/TDateTime.h"

#include <QDate>
#include <QString>
#include <optional>

/// By calendar date: January, February and December no; April to October yes; March from the
/// 14th, or from 00:00 of its second Sunday; November before 00:00 of its first Sunday.
bool WithinDaylightSavingsTime(TDateTime InDateTime);

namespace dues {

/// The user's port time as the main window keeps it.
struct TPortTime
{
    /// Hours to add to headquarters time, as a fraction of a day.
    double PortTimeDifference = 0;
    /// Whether the daylight-saving adjustment applies (ports that do not keep it).
    bool DSTAdjust = false;
    /// The adjustment added within daylight-saving time (minus one hour).
    double DSTAdjustTime = -1.0 / 24;
};

/// InDateTime + the port difference, plus the daylight-saving adjustment when it applies and
/// InDateTime is within daylight-saving time.
TDateTime ConvertHQDateTimeToPortDateTime(TDateTime InDateTime, const TPortTime &Port);

/// A port's hour difference as a time span (negative stays negative). Raises EConvertError
/// outside -23 to 23.
double HourDifferenceSpan(int Hours);

/// 00:00 of the most recent Saturday: today when today is a Saturday.
TDateTime MostRecentSaturday(const QDate &Today);
/// An offshore user's open batch is current when it was dated since the most recent Saturday.
bool BatchIsCurrent(TDateTime BatchDate, const QDate &Today);

/// The code of a new working batch: the name, a space and today as "m/d/yy".
QString NewBatchCode(const QString &Name, const QDate &Today);

/// A computed late fee counts only above 0.001; anything else is no fee.
Decimal LateFeeOrZero(Decimal Fee);

/// The database file of a connection string: after its first colon (the whole string without
/// one).
QString DatabaseFileOf(const QString &Connection);
/// The server of a connection string: up to its first ":" or "/", backslashes left out.
QString ServerNameOf(const QString &Connection);

/// A member activity that records one field's change.
struct TActivityChange
{
    QString ActivityType;
    QString Detail;
    QString PriorValue;
    QString NewValue;
    QString FieldName;
};

/// The activity of a check-off change; nothing when the member stays as he is.
std::optional<TActivityChange> DuesCheckOffChange(bool ShouldBeOnCheckoff,
                                                  bool IsCurrentlyOnCheckoff);
/// The activity of an employer change; nothing when the codes agree or the correct one is empty.
std::optional<TActivityChange> EmployerChange(const QString &CorrectEmployerCode,
                                              const QString &CurrentEmployerCode,
                                              const QString &CurrentEmployerName,
                                              const QString &CorrectEmployerName);

} // namespace dues
