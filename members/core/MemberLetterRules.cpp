/*
 * Counts, writes and deletes a member's letters, applies report code changes, and works out the
 * key handling, report file and label lines that go with them. Each write opens a TransactionScope
 * on the member update database, sends its SQL through runLetterSql and commits as its last
 * database step, so an exception on the way skips the commit. The only state kept here is the
 * statement hook, which is shared by all writes and is not guarded against use from several
 * threads.
 */
#include "members/core/MemberLetterRules.h"

#include "framework/core/GenutilSql.h"
#include "members/core/MemberWrite.h"
#include "platform/core/Exception.h"
#include "platform/sql/TransactionScope.h"

#include <QDir>

namespace members {

using Genutil::TSQLParamValues;

namespace {

const QString SCountLetters =
    QStringLiteral("select count(*) from MEMBER_LETTER where MEMBER_TABLE_ID = :MEMBER_TABLE_ID "
                   "and LETTER_TYPE = :LETTER_TYPE");
const QString SInsertLetter = QStringLiteral(
    "insert into MEMBER_LETTER (ID, MEMBER_TABLE_ID, LETTER_DATE, START_DATE, END_DATE, "
    "DURATION, LETTER_TYPE, NOTES) values (:ID, :MEMBER_TABLE_ID, :LETTER_DATE, :START_DATE, "
    ":END_DATE, :DURATION, :LETTER_TYPE, :NOTES)");
// The member key is in the condition as well, so a letter ID paired with another member matches no
// row.
const QString SUpdateLetter = QStringLiteral(
    "update MEMBER_LETTER set LETTER_DATE = :LETTER_DATE, START_DATE = :START_DATE, END_DATE = "
    ":END_DATE, DURATION = :DURATION, LETTER_TYPE = :LETTER_TYPE, NOTES = :NOTES where ID = :ID "
    "and MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
const QString SDeleteLetter = QStringLiteral(
    "delete from MEMBER_LETTER where ID = :ID and MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
const QString SInsertMemberCode = QStringLiteral(
    "insert into MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) values (:MEMBER_TABLE_ID, "
    ":CATEGORY_CODE)");
const QString SDeleteMemberCode = QStringLiteral(
    "delete from MEMBER_CODE where MEMBER_TABLE_ID = :MEMBER_TABLE_ID and CATEGORY_CODE = "
    ":CATEGORY_CODE");

// A static inside the function is created on first use, so the hook can be set at any time without
// depending on the start-up order of globals.
std::function<void()> &letterStatementHook()
{
    static std::function<void()> hook;
    return hook;
}

int runLetterSql(const QString &sql, const TSQLParamValues &params)
{
    // The hook runs before the statement, so an exception from it keeps the SQL from being sent
    // and the caller from reaching its commit.
    if (letterStatementHook())
        letterStatementHook()();
    return Genutil::RunThisGenericSQLStatement(sql, params);
}

Variant letterDateOrNull(const QDate &date)
{
    return date.isValid() ? Variant(date) : Variant::null();
}

Variant letterTextOrNull(const QString &text)
{
    return text.isEmpty() ? Variant::null() : Variant(text);
}

int countOf(int memberTableID, const QString &type)
{
    return Genutil::GetGenericSQLCount(
        SCountLetters, TSQLParamValues{{QStringLiteral("MEMBER_TABLE_ID"), Variant(memberTableID)},
                                       {QStringLiteral("LETTER_TYPE"), Variant(type)}});
}

} // namespace

void SetMemberLetterStatementHook(std::function<void()> hook)
{
    letterStatementHook() = std::move(hook);
}

int CalculateDuration(const QDate &start, const QDate &end)
{
    if (!end.isValid() || !start.isValid())
        return 0;
    // The days of the letter, both ends counted, plus the one day the office adds: 1 to 10
    // March is 11.
    const int days = int(start.daysTo(end)) + 1;
    // A letter that starts and ends on the same day gives 0 + 1 + 1 = 2.
    return days + 1;
}

int GetQualifiedLetterCount(int memberTableID)
{
    return countOf(memberTableID, letter_types::Qualified);
}

int GetNotRecommendedLetterCount(int memberTableID)
{
    return countOf(memberTableID, letter_types::NotRecommended);
}

int GetNonQualifiedLetterCount(int memberTableID)
{
    return countOf(memberTableID, letter_types::NonQualified);
}

TLetterCounts LetterCounts(int memberTableID)
{
    // The values fill TLetterCounts by position, so their order must follow its fields; swapping
    // the first two would turn the sign of Net(). Each count is a query of its own.
    return {GetQualifiedLetterCount(memberTableID), GetNotRecommendedLetterCount(memberTableID),
            GetNonQualifiedLetterCount(memberTableID)};
}

int NextMemberLetterID()
{
    return Genutil::GetNextGeneratedValue(QStringLiteral("GEN_MEMBER_LETTER_ID"));
}

int WriteMemberLetter(const TMemberLetterValues &values, bool inserting)
{
    // The duration is worked out here and not taken from the caller, so the stored and the
    // returned value agree.
    const int duration = CalculateDuration(values.StartDate, values.EndDate);
    TransactionScope unit(MemberUpdateDatabase());
    // Both statements share this parameter list. The update finds its row by ID while the insert
    // stores it, so a new letter needs its key, as from NextMemberLetterID, in the values
    // beforehand.
    const int rows = runLetterSql(
        inserting ? SInsertLetter : SUpdateLetter,
        TSQLParamValues{{QStringLiteral("ID"), Variant(values.ID)},
                        {QStringLiteral("MEMBER_TABLE_ID"), Variant(values.MemberTableID)},
                        {QStringLiteral("LETTER_DATE"), letterDateOrNull(values.LetterDate)},
                        {QStringLiteral("START_DATE"), letterDateOrNull(values.StartDate)},
                        {QStringLiteral("END_DATE"), letterDateOrNull(values.EndDate)},
                        {QStringLiteral("DURATION"), Variant(duration)},
                        {QStringLiteral("LETTER_TYPE"), letterTextOrNull(values.LetterType)},
                        {QStringLiteral("NOTES"), letterTextOrNull(values.Notes)}});
    // Throwing before the commit means that a write which did not hit exactly one row is never
    // confirmed.
    if (rows != 1)
        throw Exception(memberletter_messages::SLetterChanged);
    unit.commit();
    return duration;
}

void DeleteMemberLetter(int letterID, int memberTableID)
{
    TransactionScope unit(MemberUpdateDatabase());
    // The row count is not looked at, unlike in WriteMemberLetter, so a letter that is already
    // gone does not raise SLetterChanged.
    runLetterSql(SDeleteLetter,
                 TSQLParamValues{{QStringLiteral("ID"), Variant(letterID)},
                                 {QStringLiteral("MEMBER_TABLE_ID"), Variant(memberTableID)}});
    unit.commit();
}

int ApplyReportCodeChanges(int memberTableID, const QVector<TReportCodeTick> &ticks)
{
    // One scope spans the whole list, so a failure at a later code also keeps the earlier changes
    // from being committed.
    TransactionScope unit(MemberUpdateDatabase());
    int changed = 0;
    for (const TReportCodeTick &tick : ticks) {
        if (tick.Ticked == tick.Held)
            continue;
        // The two flags differ here, so Held alone picks the statement. With A ticked and held, B
        // only ticked and C only held, A is skipped, B inserted, C deleted, and the result is 2.
        runLetterSql(tick.Held ? SDeleteMemberCode : SInsertMemberCode,
                     TSQLParamValues{{QStringLiteral("MEMBER_TABLE_ID"), Variant(memberTableID)},
                                     {QStringLiteral("CATEGORY_CODE"), Variant(tick.Code)}});
        ++changed;
    }
    unit.commit();
    return changed;
}

TReportCodeKey ReportCodeKey(int keyCode, bool altOrCtrl, const QString &currentCode)
{
    // Alt and Ctrl are not considered for these two keys; both codes lie outside the range tested
    // below.
    if (keyCode == Qt::Key_Period || keyCode == Qt::Key_Backspace) {
        if (!currentCode.isEmpty())
            return {true, currentCode.at(0)};
        // Backspace on a row without a code gives the dialog nothing to position on.
        return {true, keyCode == Qt::Key_Period ? QChar(u'.') : QChar()};
    }
    // Qt gives digits and capital letters their character codes, so 65 becomes "A". Arrow and
    // function keys have far larger codes and end at the closed result below.
    if (!altOrCtrl && keyCode >= 48 && keyCode <= 122)
        return {true, QChar(keyCode)};
    return {};
}

QString MemberReportFileName(const QString &reportFolder, const QString &division)
{
    const QString name = division == QLatin1String("1")
                             ? memberletter_messages::SMemberReportOffshore
                             : memberletter_messages::SMemberReport;
    // Without a folder the bare file name is returned, not a path.
    if (reportFolder.isEmpty())
        return name;
    return QDir(reportFolder).filePath(name);
}

QStringList MemberLabelLines(const QString &firstName, const QString &mi, const QString &lastName,
                             const QString &address1, const QString &address2, const QString &city,
                             const QString &state, const QString &postalCode)
{
    // The initial brings its own blank, so "ANN", "" and "LEE" give "ANN LEE" with a single space.
    const QString name = firstName + QLatin1Char(' ') +
                         (mi.isEmpty() ? QString() : mi + QLatin1Char(' ')) + lastName;
    // There are four entries even when the second address line is empty, so a caller can rely on
    // the positions.
    return {name, address1, address2,
            city + QLatin1Char(' ') + state + QLatin1Char(' ') + postalCode};
}

} // namespace members
