/*
 * Turns a weekly day table into the dated sessions of a class and keeps that table, as JSON, in
 * the class's SESSION_DATA column. Planning is plain computation: it walks the dates from start to
 * end, picks the table row for each weekday and numbers the sessions it accepts. The database
 * functions wrap this, each in its own transaction that is committed as the last database step.
 * The day table is the shared state: its rows stand in DayNo order, Sunday 1 to Saturday 7, and
 * planning uses their Generate flags as working memory for alternate weeks. The schedule text of a
 * class is built from the same rows.
 */
#include "dispatch/core/ClassSchedule.h"

#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace dispatch::education {

namespace schedule_messages {
QString Generated(int count)
{
    return QStringLiteral("Generated ") + QString::number(count) +
           QStringLiteral(" schedule descriptions.");
}
} // namespace schedule_messages

namespace {

namespace msg = schedule_messages;

// The stored table names its format, so that a later layout can be told from this one.
const QString SFormatKey = QStringLiteral("format");
// LoadSessionDayTable compares this text exactly, so changing it makes every table stored under
// the old name unusable.
const QString SFormatName = QStringLiteral("tallyhall-session-days-1");
const QString SDaysKey = QStringLiteral("days");
// Used for both writing and reading. Fractions of a second are dropped on saving.
const QString STimeFormat = QStringLiteral("HH:mm:ss");

// Indexed by DayNo - 1, so the order must agree with DayNoOf. The names also go into the schedule
// text, where an "s" is added to them.
const char *const DayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};

const QString SDeleteSessions = QStringLiteral(
    "DELETE FROM SESSION WHERE SEQUENCE_CODE = ? AND CLASS_TYPE_CODE = ? AND CLASS_CODE = ?");
const QString SLastSessionNumber =
    QStringLiteral("SELECT MAX(SESSION_NUMBER) FROM SESSION WHERE SEQUENCE_CODE = ? AND "
                   "CLASS_TYPE_CODE = ? AND CLASS_CODE = ?");
const QString SHolidays = QStringLiteral("SELECT HOLIDAY_DATE FROM CLASS_HOLIDAY");
const QString SInsertSession = QStringLiteral(
    "INSERT INTO SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, SESSION_NUMBER, "
    "SESSION_DATE, START_TIME, END_TIME, SESSION_HOURS, ROOM_NUMBER) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
// Parameter order differs from the other statements: the class code comes first because it fills
// the select list, then sequence and class type, then the class code again for the NOT EXISTS
// test. That test leaves out session numbers the class already has, so existing rows stay as they
// are. No SESSION_DATE is set on the copied rows.
const QString SCopyDefaults = QStringLiteral(
    "INSERT INTO SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, SESSION_NUMBER, "
    "ROOM_NUMBER, START_TIME, END_TIME, SESSION_HOURS) "
    "SELECT D.SEQUENCE_CODE, D.CLASS_TYPE_CODE, ?, D.SESSION_NUMBER, D.ROOM_NUMBER, "
    "D.START_TIME, D.END_TIME, D.SESSION_HOURS FROM CLASS_TYPE_SESSION D "
    "WHERE D.SEQUENCE_CODE = ? AND D.CLASS_TYPE_CODE = ? AND NOT EXISTS (SELECT 1 FROM SESSION S "
    "WHERE S.SEQUENCE_CODE = D.SEQUENCE_CODE AND S.CLASS_TYPE_CODE = D.CLASS_TYPE_CODE AND "
    "S.CLASS_CODE = ? AND S.SESSION_NUMBER = D.SESSION_NUMBER) ORDER BY D.SESSION_NUMBER");
const QString SBulkClasses =
    QStringLiteral("SELECT SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, SESSION_DATA FROM CLASS "
                   "WHERE CLASS_PERIOD > ?");
const QString SSetDescription =
    QStringLiteral("UPDATE CLASS SET CLASS_SCHEDULE_DESC = ? WHERE SEQUENCE_CODE = ? AND "
                   "CLASS_TYPE_CODE = ? AND CLASS_CODE = ?");
const QString SStoreDayTable =
    QStringLiteral("UPDATE CLASS SET SESSION_DATA = ? WHERE SEQUENCE_CODE = ? AND "
                   "CLASS_TYPE_CODE = ? AND CLASS_CODE = ?");

QJsonValue timeValue(const std::optional<QTime> &time)
{
    return time ? QJsonValue(time->toString(STimeFormat)) : QJsonValue();
}

// Null and absent both mean "no time", while text that doesn't parse rejects the whole table. A
// value of another type, such as a number, converts to an empty string and is rejected the same
// way.
std::optional<QTime> timeFrom(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    const QTime time = QTime::fromString(value.toString(), STimeFormat);
    if (!time.isValid())
        throw Exception(msg::SUnusableDayTable);
    return time;
}

fb::Value optionalTime(const std::optional<QTime> &time)
{
    return time ? fb::Value(*time) : fb::Value();
}

// The order must match the placeholders: sequence, class type, class.
std::vector<fb::Value> keyParams(const ClassKey &key)
{
    return {key.Sequence, key.ClassType, key.Class};
}

} // namespace

// Qt counts Monday as 1 and Sunday as 7; the remainder moves Sunday to the front. Sunday: 7 % 7 +
// 1 = 1; Monday: 1 % 7 + 1 = 2; Saturday: 6 % 7 + 1 = 7.
int DayNoOf(const QDate &date)
{
    return date.dayOfWeek() % 7 + 1;
}

// Builds all seven rows in DayNo order, with Monday to Friday (2 to 6) meeting and no times set
// here. LoadSessionDayTable relies on row DayNo - 1 being that day.
SessionDayTable NewSessionDayTable()
{
    SessionDayTable table;
    for (int dayNo = 1; dayNo <= 7; ++dayNo) {
        SessionDay day;
        day.DayNo = dayNo;
        day.Day = QLatin1String(DayNames[dayNo - 1]);
        day.ClassMeets = dayNo >= 2 && dayNo <= 6;
        table.append(day);
    }
    return table;
}

// Missing times and lunch minutes are written as JSON null, which loading turns back into "not
// set". The Generate flags are saved too, as the last planning left them.
QByteArray SaveSessionDayTable(const SessionDayTable &table)
{
    QJsonArray days;
    for (const SessionDay &day : table) {
        QJsonObject row;
        row[QStringLiteral("DayNo")] = day.DayNo;
        row[QStringLiteral("Day")] = day.Day;
        row[QStringLiteral("Class Meets")] = day.ClassMeets;
        row[QStringLiteral("Start Time")] = timeValue(day.StartTime);
        row[QStringLiteral("End Time")] = timeValue(day.EndTime);
        row[QStringLiteral("Generate")] = day.Generate;
        row[QStringLiteral("LunchMinutes")] =
            day.LunchMinutes ? QJsonValue(*day.LunchMinutes) : QJsonValue();
        days.append(row);
    }
    QJsonObject document;
    document[SFormatKey] = SFormatName;
    document[SDaysKey] = days;
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// Starts from a fresh table and overwrites its rows, so the stored rows may come in any order and
// the result is still sorted by DayNo. The day names come from the fresh table; the stored "Day"
// text is not read.
SessionDayTable LoadSessionDayTable(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        document.object().value(SFormatKey).toString() != SFormatName)
        throw Exception(msg::SUnusableDayTable);
    const QJsonArray days = document.object().value(SDaysKey).toArray();
    SessionDayTable table = NewSessionDayTable();
    QSet<int> seen;
    for (const QJsonValue &value : days) {
        const QJsonObject row = value.toObject();
        const int dayNo = row.value(QStringLiteral("DayNo")).toInt(0);
        // A duplicate is refused here, so seven distinct numbers within 1 to 7 prove below that no
        // day is missing.
        if (dayNo < 1 || dayNo > 7 || seen.contains(dayNo))
            throw Exception(msg::SUnusableDayTable);
        seen.insert(dayNo);
        SessionDay &day = table[dayNo - 1];
        day.ClassMeets = row.value(QStringLiteral("Class Meets")).toBool();
        day.StartTime = timeFrom(row.value(QStringLiteral("Start Time")));
        day.EndTime = timeFrom(row.value(QStringLiteral("End Time")));
        day.Generate = row.value(QStringLiteral("Generate")).toBool();
        const QJsonValue lunch = row.value(QStringLiteral("LunchMinutes"));
        // Anything but a number means no lunch minutes are set; unlike a bad time, it does not
        // reject the table.
        day.LunchMinutes = lunch.isDouble() ? std::optional<int>(lunch.toInt()) : std::nullopt;
    }
    if (seen.size() != 7)
        throw Exception(msg::SUnusableDayTable);
    return table;
}

// Gives the caller a full table whether the data is empty or unusable. Only the flag tells the two
// apart: empty data leaves it false, and data that fails to load sets it to true. The pointer may
// be null.
SessionDayTable LoadOrCreateSessionDayTable(const QByteArray &data, bool *unusable)
{
    if (unusable)
        *unusable = false;
    if (data.isEmpty())
        return NewSessionDayTable();
    try {
        return LoadSessionDayTable(data);
    } catch (const Exception &) {
        if (unusable)
            *unusable = true;
        return NewSessionDayTable();
    }
}

// Days that don't meet keep their own times. An empty start or end clears that time on the meeting
// days.
void CopyTimesToAll(SessionDayTable &table, const std::optional<QTime> &start,
                    const std::optional<QTime> &end)
{
    for (SessionDay &day : table) {
        if (!day.ClassMeets)
            continue;
        day.StartTime = start;
        day.EndTime = end;
    }
}

// Twelve-hour clock with a one-letter suffix: 00:05 gives "12:05a", 12:00 gives "12:00p" and 13:30
// gives "1:30p". The remainder is 0 at both midnight and noon, hence the change to 12.
QString ScheduleTime(const QTime &time)
{
    int hour = time.hour() % 12;
    if (hour == 0)
        hour = 12;
    return QString::number(hour) + QLatin1Char(':') +
           QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0')) +
           (time.hour() < 12 ? QLatin1Char('a') : QLatin1Char('p'));
}

// Joins the meeting days in table order, for example "Mondays 8:00a-4:30p & Wednesdays
// 8:00a-4:30p". The result is empty only when no day meets, which RegenerateScheduleDescriptions
// relies on.
QString ScheduleDescription(const SessionDayTable &table)
{
    QString text;
    for (const SessionDay &day : table) {
        if (!day.ClassMeets)
            continue;
        if (!text.isEmpty())
            text += QStringLiteral(" & ");
        text += day.Day + QStringLiteral("s ");
        if (day.StartTime)
            text += ScheduleTime(*day.StartTime) + QLatin1Char('-') +
                    (day.EndTime ? ScheduleTime(*day.EndTime) : QString());
    }
    return text;
}

std::optional<double> SessionHours(const std::optional<QTime> &start,
                                   const std::optional<QTime> &end, int lunchMinutes)
{
    // Without both times the length is unknown, which is kept distinct from zero hours.
    if (!start || !end)
        return std::nullopt;
    // In minutes first, so that whole quarter hours come out exact.
    return (start->secsTo(*end) / 60 - lunchMinutes) / 60.0;
}

// Both end dates are included. `lastNumber` is the highest number already used, so the first
// planned session gets the next one; skipped dates use up no number. The table's Generate flags
// are changed along the way.
QList<PlannedSession> PlanSessions(const QDate &start, const QDate &end, SessionDayTable &table,
                                   const QSet<QDate> &holidays, const GenerationOptions &options,
                                   int lastNumber)
{
    if (!start.isValid() || !end.isValid() || end < start)
        throw Exception(msg::SInvalidDates);
    // Clearing the flags makes the first meeting of each weekday an "on" week, whatever an earlier
    // run left behind.
    for (SessionDay &day : table)
        day.Generate = false;
    const QString room = options.Room.trimmed().isEmpty() ? QString() : options.Room;
    QList<PlannedSession> planned;
    for (QDate date = start; date <= end; date = date.addDays(1)) {
        SessionDay *day = nullptr;
        for (SessionDay &candidate : table)
            if (candidate.DayNo == DayNoOf(date))
                day = &candidate;
        if (!day || !day->ClassMeets)
            continue;
        if (options.AlternateWeeks) {
            // Each weekday alternates by itself, counted from its first date in the range. For
            // Mondays from 5 January 2026, the 5th is taken, the 12th skipped and the 19th taken.
            day->Generate = !day->Generate;
            if (!day->Generate)
                continue;
        }
        // Tested after the flag has flipped, so a holiday uses up its turn: if 19 January is a
        // holiday, the next Monday taken is 2 February, not the 26th.
        if (options.SkipHolidays && holidays.contains(date))
            continue;
        PlannedSession session;
        session.Number = ++lastNumber;
        session.Date = date;
        session.StartTime = day->StartTime;
        session.EndTime = day->EndTime;
        session.Hours = SessionHours(day->StartTime, day->EndTime, day->LunchMinutes.value_or(0));
        session.Room = room;
        planned.append(session);
    }
    return planned;
}

// Replaces or extends the sessions of a class. With `deleteExisting` the old rows go first and
// numbering restarts at 1; otherwise it continues after the highest stored number. Deletion and
// inserts share one transaction, so they are committed together.
QList<PlannedSession> GenerateSessions(fb::Attachment &attachment, const ClassKey &key,
                                       const QDate &start, const QDate &end, SessionDayTable &table,
                                       const GenerationOptions &options, bool deleteExisting)
{
    // Checked before the transaction opens, so bad dates never reach the delete.
    if (!start.isValid() || !end.isValid() || end < start)
        throw Exception(msg::SInvalidDates);
    fb::Transaction transaction(attachment);
    int lastNumber = 0;
    if (deleteExisting)
        attachment.execute(transaction, SDeleteSessions, keyParams(key));
    else
        lastNumber = attachment.queryValue(transaction, SLastSessionNumber, keyParams(key)).toInt();
    QSet<QDate> holidays;
    for (const fb::Value &holiday : attachment.queryColumn(transaction, SHolidays))
        holidays.insert(holiday.toDate());
    // Planning changes the Generate flags, so it works on a copy; the caller's table takes them
    // over only after the commit has succeeded.
    SessionDayTable working = table;
    const QList<PlannedSession> planned =
        PlanSessions(start, end, working, holidays, options, lastNumber);
    fb::Statement insert(attachment, transaction, SInsertSession);
    for (const PlannedSession &session : planned) {
        insert.setValues({key.Sequence, key.ClassType, key.Class, std::int16_t(session.Number),
                          session.Date, optionalTime(session.StartTime),
                          optionalTime(session.EndTime),
                          session.Hours ? fb::Value(*session.Hours) : fb::Value(),
                          session.Room.isEmpty() ? fb::Value() : fb::Value(session.Room)});
        insert.execute();
    }
    transaction.commit();
    table = working;
    return planned;
}

// Fills the class from the sessions of its class type and returns the count given by the insert.
// When `clearOld` is false, session numbers already present are kept and only the gaps are filled.
int CopySessionsFromClassType(fb::Attachment &attachment, const ClassKey &key, bool clearOld)
{
    fb::Transaction transaction(attachment);
    if (clearOld)
        attachment.execute(transaction, SDeleteSessions, keyParams(key));
    const auto copied = attachment.execute(transaction, SCopyDefaults,
                                           {key.Class, key.Sequence, key.ClassType, key.Class});
    transaction.commit();
    return int(copied);
}

// Rewrites the description of classes whose CLASS_PERIOD is later than 31 March 2004. The returned
// number counts the classes read, including those whose description was left alone.
int RegenerateScheduleDescriptions(fb::Attachment &attachment)
{
    fb::Transaction transaction(attachment);
    struct Found
    {
        ClassKey Key;
        QString Description;
    };
    // Changes are collected first and written after the block below ends, so CLASS isn't updated
    // while the cursor is still reading it.
    QList<Found> changes;
    int read = 0;
    {
        fb::Statement select(attachment, transaction, SBulkClasses);
        select.setValues({QDate(2004, 3, 31)});
        fb::ResultSet rows = select.openCursor();
        while (rows.fetchNext()) {
            ++read;
            const QByteArray data = rows.isNull(3) ? QByteArray() : rows.asBytes(3);
            if (data.isEmpty())
                continue;
            bool unusable = false;
            const SessionDayTable table = LoadOrCreateSessionDayTable(data, &unusable);
            const QString description = unusable ? QString() : ScheduleDescription(table);
            // A class with no stored table, an unusable one or no meeting day keeps the
            // description it has.
            if (!description.isEmpty())
                changes.append({{rows.asString(0).trimmed(), rows.asString(1).trimmed(),
                                 rows.asString(2).trimmed()},
                                description});
        }
    }
    fb::Statement update(attachment, transaction, SSetDescription);
    for (const Found &change : changes) {
        update.setValues(
            {change.Description, change.Key.Sequence, change.Key.ClassType, change.Key.Class});
        update.execute();
    }
    transaction.commit();
    return read;
}

void StoreSessionDayTable(fb::Attachment &attachment, const ClassKey &key,
                          const SessionDayTable &table)
{
    fb::Transaction transaction(attachment);
    attachment.execute(transaction, SStoreDayTable,
                       {SaveSessionDayTable(table), key.Sequence, key.ClassType, key.Class});
    transaction.commit();
}

} // namespace dispatch::education
