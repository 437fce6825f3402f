/*
 * Works out which of a job request's three watches still have open positions and fills in an
 * assignment for the one taken. CountWatches reads wanted and filled numbers into a TWatchCounts,
 * from which WatchChoices and DefaultWatch derive what a chooser offers. TakeWatch then sets the
 * times and flags on an assignment row in memory; saving it is left to the caller. Arrays are
 * indexed by the TWatch values, so the order First, Second, Day must hold throughout.
 */
#include "dispatch/core/ProWatches.h"

#include "members/core/MemberDispatchRules.h"

#include <QDateTime>

namespace dispatch {

namespace {

// The counts are subqueries of the request's own row, so a request without assignments still
// returns a row, with zeros. A NULL wanted number reads as 0.
const QString SWatchCounts = QStringLiteral(
    "select (select count(*) from PRO_ASSIGNMENTS PA where PA.JOB_REQUEST_TABLE_ID = "
    "JR.JOB_REQUEST_TABLE_ID and PA.FIRST_WATCH = 'T') FIRST_FILLED,\n"
    "(select count(*) from PRO_ASSIGNMENTS PA where PA.JOB_REQUEST_TABLE_ID = "
    "JR.JOB_REQUEST_TABLE_ID and PA.SECOND_WATCH = 'T') SECOND_FILLED,\n"
    "(select count(*) from PRO_ASSIGNMENTS PA where PA.JOB_REQUEST_TABLE_ID = "
    "JR.JOB_REQUEST_TABLE_ID and PA.DAY_WATCH = 'T') DAY_FILLED,\n"
    "COALESCE(JR.FIRST_WATCH, 0) FIRST_WANTED, COALESCE(JR.SECOND_WATCH, 0) SECOND_WANTED,\n"
    "COALESCE(JR.DAY_WATCH, 0) DAY_WANTED\n"
    "from JOB_REQUEST JR where JR.JOB_REQUEST_TABLE_ID = :jrtid");

struct WatchColumns
{
    const char *flag;
    QTime start;
    QTime end;
};

WatchColumns columnsOf(TWatch watch)
{
    switch (watch) {
    case TWatch::First:
        // QTime has no 24:00, so the end is midnight, 00:00. On the shared base date it falls
        // before the 16:00 start, so subtracting the two does not give the watch's length.
        return {"FIRST_WATCH", QTime(16, 0), QTime(0, 0)};
    case TWatch::Second:
        return {"SECOND_WATCH", QTime(0, 0), QTime(8, 0)};
    case TWatch::Day:
        break;
    }
    return {"DAY_WATCH", QTime(8, 0), QTime(16, 0)};
}

/// A time of day as the class library keeps it: on 30 December 1899.
QDateTime timeOfDay(const QTime &time)
{
    return QDateTime(QDate(1899, 12, 30), time);
}

} // namespace

bool TWatchCounts::HasRoom(TWatch Watch) const
{
    return Filled[size_t(Watch)] < Wanted[size_t(Watch)];
}

bool TWatchCounts::AnyRoom() const
{
    return HasRoom(TWatch::First) || HasRoom(TWatch::Second) || HasRoom(TWatch::Day);
}

bool TWatchCounts::Complete() const
{
    // An overfilled watch counts as complete, and so does one that wants nobody.
    for (size_t i = 0; i < 3; ++i)
        if (Filled[i] < Wanted[i])
            return false;
    return true;
}

TWatchCounts CountWatches(int JobRequestTableId, const QString &DatabaseName)
{
    TWatchCounts counts;
    const QList<members::TDispatchRow> rows = members::DispatchQuery(
        SWatchCounts, {{QStringLiteral("jrtid"), Variant(JobRequestTableId)}}, DatabaseName);
    // With no such request all numbers stay 0, so AnyRoom is false and Complete is true.
    if (rows.isEmpty())
        return counts;
    const members::TDispatchRow &row = rows.first();
    // Prefixes of the query's column aliases, in TWatch order.
    const char *names[] = {"FIRST", "SECOND", "DAY"};
    for (size_t i = 0; i < 3; ++i) {
        counts.Filled[i] = row.value(QLatin1String(names[i]) + QStringLiteral("_FILLED")).toInt();
        counts.Wanted[i] = row.value(QLatin1String(names[i]) + QStringLiteral("_WANTED")).toInt();
    }
    return counts;
}

std::array<TWatchChoice, 3> WatchChoices(const TWatchCounts &Counts)
{
    std::array<TWatchChoice, 3> choices;
    for (size_t i = 0; i < 3; ++i) {
        // A watch with 2 of 2 filled stays visible but disabled; one that wants 0 is hidden.
        choices[i].Visible = Counts.Wanted[i] > 0;
        choices[i].Enabled = Counts.Filled[i] < Counts.Wanted[i];
        // The message is a C format: the first %d is the filled count, the second the wanted.
        QString label = pro_messages::SPositionsFilled;
        // Each call replaces the first placeholder still left, so the filled number must go in
        // before the wanted one: 1 and 3 give "1 of 3 positions filled".
        label.replace(label.indexOf(QLatin1String("%d")), 2, QString::number(Counts.Filled[i]));
        label.replace(label.indexOf(QLatin1String("%d")), 2, QString::number(Counts.Wanted[i]));
        choices[i].Label = label;
    }
    return choices;
}

TWatch DefaultWatch(const TWatchCounts &Counts)
{
    if (Counts.HasRoom(TWatch::First))
        return TWatch::First;
    if (Counts.HasRoom(TWatch::Second))
        return TWatch::Second;
    // Also the answer when no watch has room, so check AnyRoom before relying on it.
    return TWatch::Day;
}

void TakeWatch(TWatch Watch, members::TDispatchRow &Assignment)
{
    const WatchColumns columns = columnsOf(Watch);
    Assignment.insert(QStringLiteral("START_TIME"), timeOfDay(columns.start));
    Assignment.insert(QStringLiteral("END_TIME"), timeOfDay(columns.end));
    // The first watch needs its own text, as formatting its end time would give "00:00".
    Assignment.insert(QStringLiteral("END_TIME_STRING"),
                      Watch == TWatch::First ? QStringLiteral("24:00")
                                             : columns.end.toString(QStringLiteral("hh:mm")));
    // The other two flags are set to null, so that the assignment counts towards one watch only
    // when CountWatches looks for 'T'.
    for (const char *flag : {"FIRST_WATCH", "SECOND_WATCH", "DAY_WATCH"})
        Assignment.insert(QLatin1String(flag), QLatin1String(flag) == QLatin1String(columns.flag)
                                                   ? QVariant(QStringLiteral("T"))
                                                   : QVariant());
}

} // namespace dispatch
