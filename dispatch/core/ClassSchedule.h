#pragma once

// A class's weekly pattern (the day table kept in CLASS.SESSION_DATA), the session rows made from
// it, and the schedule description written into the class record; without widgets.

#include "dispatch/core/EducationRules.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QTime>

#include <optional>

namespace fb {
class Attachment;
}

namespace dispatch::education {

namespace schedule_messages {
inline const QString SInvalidDates = QStringLiteral("You must enter valid start and end dates");
inline const QString SUnusableDayTable =
    QStringLiteral("Saved session setup data is not usable. A blank table will be created");
inline const QString SDeleteExisting = QStringLiteral("Delete existing sessions?");
inline const QString SCopyDefaults =
    QStringLiteral("You are about to copy default sessions. Erase existing sessions first?");
inline const QString SRegenerateAll = QStringLiteral(
    "By pressing ctrl and clicking this button you have requested to regenerate all Class "
    "Schedule Descriptions. This is a long process and will affect the whole database.  \r\n"
    "Proceed?");
/// "Generated " + count + " schedule descriptions."
QString Generated(int count);
} // namespace schedule_messages

/// One weekday of the pattern. DayNo runs 1 (Sunday) to 7 (Saturday).
struct SessionDay
{
    int DayNo = 0;
    QString Day;
    bool ClassMeets = false;
    std::optional<QTime> StartTime;
    std::optional<QTime> EndTime;
    bool Generate = false;
    std::optional<int> LunchMinutes;

    bool operator==(const SessionDay &) const = default;
};

/// Seven rows ordered by DayNo (Sunday first).
using SessionDayTable = QList<SessionDay>;

/// The weekday number of a date: 1 Sunday ... 7 Saturday.
int DayNoOf(const QDate &date);

/// A fresh table: Monday to Friday meet, Saturday and Sunday do not; no times.
SessionDayTable NewSessionDayTable();

/// The table as stored in SESSION_DATA (a JSON document of ours).
QByteArray SaveSessionDayTable(const SessionDayTable &table);
/// Reads a stored table; raises Exception (SUnusableDayTable) for anything that is not a
/// seven-day table of ours.
SessionDayTable LoadSessionDayTable(const QByteArray &data);
/// A new table for empty data, the stored one when it is readable; `unusable` is set when the
/// data was there but could not be read (the caller tells the user).
SessionDayTable LoadOrCreateSessionDayTable(const QByteArray &data, bool *unusable = nullptr);

/// Sets both times on every meeting day.
void CopyTimesToAll(SessionDayTable &table, const std::optional<QTime> &start,
                    const std::optional<QTime> &end);

/// "h:nna/p" (18:00 gives 6:00p).
QString ScheduleTime(const QTime &time);
/// "Mondays 6:00p-9:00p & Wednesdays 6:00p-9:00p"; empty when no day meets.
QString ScheduleDescription(const SessionDayTable &table);

/// Hours between two times less the lunch minutes; none unless both times are given.
std::optional<double> SessionHours(const std::optional<QTime> &start,
                                   const std::optional<QTime> &end, int lunchMinutes);

/// One session row to be written.
struct PlannedSession
{
    int Number = 0;
    QDate Date;
    std::optional<QTime> StartTime;
    std::optional<QTime> EndTime;
    std::optional<double> Hours;
    QString Room;
};

/// How sessions are generated.
struct GenerationOptions
{
    bool SkipHolidays = true;
    bool AlternateWeeks = false;
    QString Room; ///< stored when not blank
};

/// The sessions for every meeting day from start to end, numbered from `lastNumber` + 1.
/// Resets then flips each day's Generate flag when alternating weeks. Raises SInvalidDates for a
/// missing date or an end before the start.
QList<PlannedSession> PlanSessions(const QDate &start, const QDate &end, SessionDayTable &table,
                                   const QSet<QDate> &holidays, const GenerationOptions &options,
                                   int lastNumber);

/// Generates the sessions of a class in one transaction: deletes its sessions first or numbers
/// after the highest existing one, reads the holidays, inserts the planned rows. Returns the rows
/// written. Raises SInvalidDates before touching anything.
QList<PlannedSession> GenerateSessions(fb::Attachment &attachment, const ClassKey &key,
                                       const QDate &start, const QDate &end, SessionDayTable &table,
                                       const GenerationOptions &options, bool deleteExisting);

/// Copies the class type's default sessions into the class in one transaction, erasing its
/// sessions first when asked; a default whose number the class already has is left out. Hours
/// are kept as they are. Returns the number copied.
int CopySessionsFromClassType(fb::Attachment &attachment, const ClassKey &key, bool clearOld);

/// Rewrites CLASS_SCHEDULE_DESC of every class whose period ends after 31 March 2004 and that
/// has a readable day table meeting on some day, in one transaction. Returns the classes read.
int RegenerateScheduleDescriptions(fb::Attachment &attachment);

/// Writes the day table into the class's SESSION_DATA.
void StoreSessionDayTable(fb::Attachment &attachment, const ClassKey &key,
                          const SessionDayTable &table);

} // namespace dispatch::education
