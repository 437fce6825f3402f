/*
 * Works out the month ends a steward is owed, turns the ticks of the month chooser into changes of
 * the exception rows, and does the reading and writing for them. StewardEndDate sets the limit,
 * StewardChooserMonths lists the months up to it, PlanStewardExceptions compares the ticks with
 * the stored rows, and ApplyExceptions writes the plan. ExceptionMonths and ApplyExceptions need
 * the same After and UpTo for one plan, because clearing works on the range and not on the listed
 * months. The date functions touch no database; every store method opens its own transaction on
 * the shared attachment.
 */
#include "organisation/core/StewardReimbursement.h"

#include "controls/core/zbvPeriods.h"
#include "platform/core/TDateTime.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QLocale>

namespace organisation {

namespace steward_messages {

QString WorkingFor(const QString &EmployerName)
{
    return QStringLiteral("This member is working for ") + EmployerName +
           QStringLiteral(".  Do you want to continue?");
}

// The C locale keeps the month name English whatever the user's settings: 30 June 2024 reads "June
// 2024".
QString UpdatePaidToQuestion(const QDate &TargetEnd)
{
    return QStringLiteral("This will update all active Stewards \"Reimbursement-to-date\" to be ") +
           QLocale::c().toString(TargetEnd, QStringLiteral("MMMM yyyy")) +
           QStringLiteral(" if their current \"Reimbursement-to-Date\" is lower than this.  "
                          "Continue?");
}

} // namespace steward_messages

namespace {

// Day 10 of the date count: dates up to it are the empty dates of old rows.
const QDate stewardNoDateLimit(1900, 1, 9);

QDateTime stewardDayStart(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

// Month ends are stored at midnight; a paid-to date typed with a time still belongs to its day.
QDateTime stewardDayEnd(const QDate &date)
{
    // As a lower limit this shuts out the whole day, and as an upper limit it takes the whole day
    // in.
    return QDateTime(date, QTime(23, 59, 59, 999));
}

} // namespace

bool StewardDateSet(const QDate &Date)
{
    return Date.isValid() && Date > stewardNoDateLimit;
}

// Leap years are covered by daysInMonth: 10 February 2024 gives 29 February 2024. An invalid date
// gives an invalid result, which the callers test for through the end date.
QDate MonthEnd(const QDate &Date)
{
    return QDate(Date.year(), Date.month(), Date.daysInMonth());
}

// A termination date is returned as it is, not moved to its month end. With a next payment in June
// 2024, a termination on 15 May gives 15 May, and one on 30 June or later gives 30 June.
QDate StewardEndDate(const QDate &NextPaymentThru, const QDate &TerminationDate)
{
    const QDate end = MonthEnd(NextPaymentThru);
    if (StewardDateSet(TerminationDate) && TerminationDate < end)
        return TerminationDate;
    return end;
}

int StewardMonthsOwed(const QDate &PaidToDate, bool Active, const QDate &EndDate,
                      int ExceptionCount)
{
    // Exception months come first, so their count stands even for an inactive steward or one
    // without a paid-to date.
    if (ExceptionCount > 0)
        return ExceptionCount;
    if (!StewardDateSet(PaidToDate) || !Active || !EndDate.isValid())
        return 0;
    return PeriodCount(TDateTime::fromDate(PaidToDate), TDateTime::fromDate(EndDate), ptMonthly);
}

QList<QDate> StewardChooserMonths(const QDate &PaidToDate, bool Active, const QDate &EndDate)
{
    QList<QDate> months;
    if (!Active || !StewardDateSet(PaidToDate) || !EndDate.isValid())
        return months;
    // A paid-to date inside a month covers that whole month: both 15 March and 31 March 2024 give
    // 30 April as the first month.
    const QDate first = MonthEnd(MonthEnd(PaidToDate).addDays(1));
    const QDate last = EndDate;
    // The comparison is strict, so a single owed month gives an empty list: paid to 31 May with an
    // end date of 30 June lists nothing. Paid to 31 March with the same end date lists 30 April,
    // 31 May and 30 June.
    if (!(first < last))
        return months;
    // Month ends up to the end date: with a termination inside a month, that month's end lies
    // past it and is not listed, as the exception rows counted stop at the end date too.
    for (QDate month = first; month <= last; month = MonthEnd(month.addDays(1)))
        months.append(month);
    return months;
}

QString StewardExceptionMonthsText(const QList<QDate> &Months)
{
    QStringList parts;
    for (const QDate &month : Months)
        parts << QLocale::c().toString(month, QStringLiteral("MMM yyyy"));
    return parts.join(QStringLiteral(", "));
}

// Months and Ticked run in parallel, one tick for each month. For April, May and June with only
// May unticked and only May stored, the plan inserts April and June and removes May.
StewardExceptionPlan PlanStewardExceptions(const QList<QDate> &Months, const QList<bool> &Ticked,
                                           const QList<QDate> &Existing)
{
    StewardExceptionPlan plan;
    // Paying every month needs no exceptions, so the rows are cleared instead of one being written
    // for each month. An empty tick list also counts as all ticked.
    const bool all = !Ticked.contains(false);
    if (all) {
        // Without stored rows the plan stays empty and changes() answers false.
        plan.ClearRange = !Existing.isEmpty();
        return plan;
    }
    for (int i = 0; i < Months.size(); ++i) {
        // A month already in the wanted state goes into neither list, so applying the plan inserts
        // no second row for it.
        const bool has = Existing.contains(Months[i]);
        if (Ticked.value(i) && !has)
            plan.Insert << Months[i];
        else if (!Ticked.value(i) && has)
            plan.Remove << Months[i];
    }
    return plan;
}

StewardLetterQuery StewardLetterSQL(const QDate &TargetEnd, std::optional<int> MemberTableId)
{
    QString sql = QStringLiteral("SELECT * FROM GET_ACTIVE_STEWARDS (:AS_OF) ");
    // The key is written into the text as a number, which leaves :AS_OF as the one parameter in
    // both forms of the query.
    if (MemberTableId)
        sql += QStringLiteral("WHERE MEMBER_TABLE_ID = ") + QString::number(*MemberTableId) +
               QLatin1Char(' ');
    sql += QStringLiteral("ORDER BY LAST_NAME, FIRST_NAME, MIDDLE_INIT");
    return {sql, TargetEnd};
}

// ---- Store ------------------------------------------------------------------------------------

QHash<int, QList<QDate>> StewardStore::AllExceptionMonths()
{
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction t(m_db, options);
    // The order by month within each member is what makes the lists ascending, as the rows are
    // appended in the order they arrive. A steward without exceptions has no entry in the hash.
    fb::Statement q(m_db, t,
                    QStringLiteral("select X.MEMBER_TABLE_ID, X.EXCEPTION_MONTH from "
                                   "STEWARD_EXCEPTION X order by 1, 2"));
    fb::ResultSet r = q.openCursor();
    QHash<int, QList<QDate>> months;
    while (r.fetchNext())
        months[r.asInt(0)].append(r.asDate(1));
    return months;
}

QList<QDate> StewardStore::ExceptionMonths(int MemberTableId, const QDate &After, const QDate &UpTo)
{
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction t(m_db, options);
    fb::Statement q(m_db, t,
                    QStringLiteral("select EXCEPTION_MONTH from STEWARD_EXCEPTION where "
                                   "MEMBER_TABLE_ID = ? and EXCEPTION_MONTH > ? and "
                                   "EXCEPTION_MONTH <= ? order by 1"));
    // Both limits are ends of days. After 31 March, a row stored for 31 March at any time is left
    // out and one for 30 April at midnight is found.
    q.setValues({MemberTableId, stewardDayEnd(After), stewardDayEnd(UpTo)});
    fb::ResultSet r = q.openCursor();
    QList<QDate> months;
    while (r.fetchNext())
        months.append(r.asDate(0));
    return months;
}

void StewardStore::ApplyExceptions(int MemberTableId, const QDate &After, const QDate &UpTo,
                                   const StewardExceptionPlan &Plan)
{
    fb::Transaction t(m_db);
    // The delete goes by range, so it also takes rows whose dates are not month ends the chooser
    // listed.
    if (Plan.ClearRange)
        m_db.execute(t,
                     QStringLiteral("delete from STEWARD_EXCEPTION where MEMBER_TABLE_ID = ? and "
                                    "EXCEPTION_MONTH > ? and EXCEPTION_MONTH <= ?"),
                     {MemberTableId, stewardDayEnd(After), stewardDayEnd(UpTo)});
    // The stored value is cut to its date before comparing, so a row saved with a time of day is
    // still removed.
    for (const QDate &month : Plan.Remove)
        m_db.execute(t,
                     QStringLiteral("delete from STEWARD_EXCEPTION where MEMBER_TABLE_ID = ? and "
                                    "cast(EXCEPTION_MONTH as date) = ?"),
                     {MemberTableId, month});
    for (const QDate &month : Plan.Insert)
        m_db.execute(t,
                     QStringLiteral("insert into STEWARD_EXCEPTION (MEMBER_TABLE_ID, "
                                    "EXCEPTION_MONTH) values (?, ?)"),
                     {MemberTableId, stewardDayStart(month)});
    // Removals and insertions are committed together, so no reader sees a half-applied choice.
    t.commit();
}

int StewardStore::UpdatePaidToDates(const QDate &TargetEnd)
{
    fb::Transaction t(m_db);
    // For 30 June 2024, stewards paid to 31 May or without a date move, while a date on 30 June or
    // later stays. A second run with the same target therefore moves nobody and returns 0.
    const auto moved = m_db.execute(
        t,
        QStringLiteral("update STEWARD set PAID_TO_DATE = ? where ACTIVE_STEWARD = 'T' and "
                       "(PAID_TO_DATE is null or PAID_TO_DATE < ?)"),
        {stewardDayStart(TargetEnd), stewardDayStart(TargetEnd)});
    t.commit();
    return int(moved);
}

bool StewardStore::IsSteward(int MemberTableId)
{
    fb::Transaction t(m_db);
    // The active flag is not tested, so an inactive steward counts as a steward too.
    return !m_db.queryValue(t, QStringLiteral("select 1 from STEWARD where MEMBER_TABLE_ID = ?"),
                            {MemberTableId})
                .isNull();
}

// The inner join gives no row for an unknown member, or for one whose employer code matches no
// employer; both return nullopt.
std::optional<QString> StewardStore::EmployerName(int MemberTableId)
{
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction t(m_db, options);
    fb::Statement q(m_db, t,
                    QStringLiteral("SELECT e.Employer_Name, e.Employer_Code\n"
                                   "FROM Employer e INNER JOIN Member m\n"
                                   "ON e.employer_code = m.employer_code\n"
                                   "WHERE m.member_table_id = ?"));
    q.setValues({MemberTableId});
    fb::ResultSet r = q.openCursor();
    if (!r.fetchNext())
        return std::nullopt;
    return r.asString(0).trimmed();
}

void StewardStore::AddSteward(int MemberTableId, const QDateTime &Now)
{
    // Taking the day number off the date lands on the last day of the month before: 15 March 2024
    // less 15 days is 29 February 2024, and 1 January gives 31 December.
    const QDate paidTo = Now.date().addDays(-Now.date().day());
    fb::Transaction t(m_db);
    m_db.execute(t,
                 QStringLiteral("insert into STEWARD (MEMBER_TABLE_ID, EFFECTIVE_DATE, "
                                "PAID_TO_DATE, ACTIVE_STEWARD, UPDATE_DATE) values (?, ?, ?, "
                                "'T', ?)"),
                 {MemberTableId, Now, stewardDayStart(paidTo), Now});
    t.commit();
}

std::vector<int> StewardStore::ActiveStewards(const QDate &AsOf)
{
    const StewardLetterQuery query = StewardLetterSQL(AsOf, std::nullopt);
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction t(m_db, options);
    // The letter's query names its parameter, while the value here is bound by position, so the
    // name is replaced by a question mark. Sharing the query keeps this list in the order of the
    // letters.
    fb::Statement q(m_db, t,
                    QString(query.SQL).replace(QStringLiteral(":AS_OF"), QStringLiteral("?")));
    q.setValues({query.AsOf});
    fb::ResultSet r = q.openCursor();
    std::vector<int> keys;
    // The column is looked up by name because the query selects *, whose column order is set by
    // the procedure.
    while (r.fetchNext())
        keys.push_back(r.asInt(r.indexOf(QStringLiteral("MEMBER_TABLE_ID"))));
    return keys;
}

} // namespace organisation
