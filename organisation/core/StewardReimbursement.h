#pragma once

// The dues reimbursement of shop stewards: which months a steward is owed up to a target month,
// the exception months (the months chosen to be paid when not every owed month is), and the
// database work of the steward window, each write in one transaction.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace fb {
class Attachment;
class Value;
} // namespace fb

namespace organisation {

namespace steward_messages {
inline const QString SNotEligible = QStringLiteral(
    "This person is currently not eligible for any months dues reimbursement.  Please verify the "
    "\"Reimbursed To\" date, \"Termination\" date, \"Next Payment Thru\" date and the Active "
    "status.");
inline const QString SAtLeastOneChecked = QStringLiteral(
    "At least one record must be checked.  If the steward is not eligible for any of the months, "
    "press the cancel button and change their termination date or active status.");
inline const QString SNoEmployer = QStringLiteral(
    "This member has no employer listed and cannot be added. Do you want to continue?");
inline const QString SAlreadySteward = QStringLiteral("This member is already a steward.");
inline const QString SActiveStewardsReport = QStringLiteral("Active_Stewards.kzw");
inline const QString SStewardLetter = QStringLiteral("STEW");
/// "This member is working for <employer>.  Do you want to continue?"
QString WorkingFor(const QString &EmployerName);
/// The question of "Update PTD's" for the target month's end.
QString UpdatePaidToQuestion(const QDate &TargetEnd);
} // namespace steward_messages

/// Whether a steward date counts as set: later than 9 January 1900 (an empty date is not set).
bool StewardDateSet(const QDate &Date);
/// The last day of the date's month.
QDate MonthEnd(const QDate &Date);
/// The last month a steward can be owed: the end of the target month, or the termination date
/// when it is set and earlier.
QDate StewardEndDate(const QDate &NextPaymentThru, const QDate &TerminationDate);
/// Months owed: the exception count when there are exception months; otherwise, for an active
/// steward with a paid-to date, the whole months from it to the end date (negative when the
/// paid-to date is later); else 0.
int StewardMonthsOwed(const QDate &PaidToDate, bool Active, const QDate &EndDate,
                      int ExceptionCount);
/// The months the chooser lists (month ends from the month after the paid-to date to the end
/// date). Empty when the steward is not eligible: the first month is not earlier than the last,
/// or the steward is not active.
QList<QDate> StewardChooserMonths(const QDate &PaidToDate, bool Active, const QDate &EndDate);
/// The months as the grid shows them: "MMM YYYY" joined with ", ".
QString StewardExceptionMonthsText(const QList<QDate> &Months);

/// What the chooser's answer does to the exception rows of its range.
struct StewardExceptionPlan
{
    /// Every month ticked: all exception rows of the range go.
    bool ClearRange = false;
    QList<QDate> Insert;
    QList<QDate> Remove;
    bool changes() const { return ClearRange || !Insert.isEmpty() || !Remove.isEmpty(); }
};
/// The plan for the chooser's months and ticks against the months that have rows.
StewardExceptionPlan PlanStewardExceptions(const QList<QDate> &Months, const QList<bool> &Ticked,
                                           const QList<QDate> &Existing);

/// The query of the steward merge letter (one steward when MemberTableId is set) and the value
/// of its one parameter (the target month's end).
struct StewardLetterQuery
{
    QString SQL;
    QDate AsOf;
};
StewardLetterQuery StewardLetterSQL(const QDate &TargetEnd, std::optional<int> MemberTableId);

/// The steward tables read and written through one attachment.
class StewardStore
{
public:
    explicit StewardStore(fb::Attachment &Attachment) : m_db(Attachment) {}

    /// Every steward's exception months, in order, read in one query.
    QHash<int, QList<QDate>> AllExceptionMonths();
    /// One steward's exception months later than After and not later than UpTo.
    QList<QDate> ExceptionMonths(int MemberTableId, const QDate &After, const QDate &UpTo);
    /// Applies the chooser's plan for the range (After, UpTo] in one transaction.
    void ApplyExceptions(int MemberTableId, const QDate &After, const QDate &UpTo,
                         const StewardExceptionPlan &Plan);
    /// Moves every active steward's paid-to date that is earlier than TargetEnd (or empty) to
    /// TargetEnd, in one statement; returns the stewards moved.
    int UpdatePaidToDates(const QDate &TargetEnd);
    bool IsSteward(int MemberTableId);
    /// The member's employer name, when the member has an employer on file.
    std::optional<QString> EmployerName(int MemberTableId);
    /// A new active steward from Now, reimbursed to the end of the month before Now's.
    void AddSteward(int MemberTableId, const QDateTime &Now);
    /// Active stewards on a date, through the database procedure: their member keys by name.
    std::vector<int> ActiveStewards(const QDate &AsOf);

private:
    fb::Attachment &m_db;
};

} // namespace organisation
