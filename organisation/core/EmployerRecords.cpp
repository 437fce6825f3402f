/*
 * Works out when a contract's expiry should be notified, and counts, deletes and merges employers
 * in the database. Each database function opens its own transaction, so callers cannot combine
 * them into one unit, and the writing ones commit as their last step.
 */
#include "organisation/core/EmployerRecords.h"

#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

namespace organisation {

namespace employerrecords {

// Day 100 of the day count that starts on 30 December 1899.
const QDate FirstRealDate = QDate(1899, 12, 30).addDays(100);

// The day is cut to the length of the month, as QDate would be invalid otherwise: 29 February 2024
// carried to 2025 becomes 28 February.
QDate anniversary(const QDate &date, int year)
{
    const int day = std::min(date.day(), QDate(year, date.month(), 1).daysInMonth());
    return QDate(year, date.month(), day);
}

} // namespace employerrecords

using namespace employerrecords;

QDate ContractNotificationDate(const QDate &expire, const QDate &today)
{
    if (!expire.isValid() || expire <= FirstRealDate)
        return QDate();
    QDate due = expire;
    // With an expiry of 10 March 2020 and today 1 May 2024, the 2024 anniversary has passed, so 10
    // March 2025 is taken; day 10 is below 15, which gives 15 February 2025.
    if (expire < today) {
        due = anniversary(expire, today.year());
        if (due < today)
            due = anniversary(expire, today.year() + 1);
    }
    if (due.day() < 15)
        due = due.addMonths(-1);
    return QDate(due.year(), due.month(), 15);
}

int EmploymentHistoryCount(fb::Attachment &db, const QString &employerCode)
{
    fb::TransactionOptions o;
    o.readOnly = true;
    fb::Transaction t(db, o);
    return db
        .queryValue(
            t, QStringLiteral("SELECT COUNT(*) FROM EMPLOYMENT_HISTORY WHERE EMPLOYER_CODE = ?"),
            {employerCode})
        .toInt();
}

void DeleteEmployer(fb::Attachment &db, const QString &employerCode, bool blankEmployees)
{
    fb::Transaction t(db);
    // Counted in the deleting transaction and before the first write, so a refusal leaves nothing
    // to undo.
    const int history =
        db.queryValue(
              t, QStringLiteral("SELECT COUNT(*) FROM EMPLOYMENT_HISTORY WHERE EMPLOYER_CODE = ?"),
              {employerCode})
            .toInt();
    if (history > 0)
        throw Exception(employer_messages::SHistoryExists);
    if (blankEmployees)
        db.execute(t,
                   QStringLiteral("Update MEMBER set EMPLOYER_CODE = NULL where EMPLOYER_CODE = ?"),
                   {employerCode});
    db.execute(t, QStringLiteral("DELETE FROM EMPLOYER WHERE EMPLOYER_CODE = ?"), {employerCode});
    t.commit();
}

void MergeEmployer(fb::Attachment &db, const QString &goodEmployer, const QString &badEmployer)
{
    fb::Transaction t(db);
    db.execute(t, QStringLiteral("EXECUTE PROCEDURE MERGE_EMPLOYER(?, ?)"),
               {goodEmployer, badEmployer});
    t.commit();
}

} // namespace organisation
