#pragma once

// The general member query without its window: the one wide member statement, the filter lines
// the window's check boxes add to it (every value a bound parameter), and running it into rows.

#include "platform/fb/Value.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

namespace members {

/// The statement the query starts from; filter lines follow its closing "WHERE (1=1)".
extern const QString SMemberQuerySQL;

/// The operators of the paid-through filter, in the order of its list.
enum TPaidThruOperator { ptEqual, ptGreater, ptGreaterOrEqual, ptLess, ptLessOrEqual };
/// "Last Dispatch" or "Any Dispatch Since".
enum TDispatchKind { dkLastDispatch, dkAnyDispatchSince };

/// What the window's filter controls hold. A filter counts only with its box on; a selection
/// filter with an empty selection adds nothing.
struct TMemberQueryFilters
{
    bool StatusOn = true;
    QStringList Statuses{QStringLiteral("A")};
    bool TypeOn = true;
    QStringList Types{QStringLiteral("APPLICANT"), QStringLiteral("MEMBER")};
    bool DivisionOn = false;
    QStringList Divisions;
    bool StateOn = false;
    QStringList States;
    bool ClassificationOn = false;
    QStringList Classifications;
    bool LicenseTypeOn = false;
    QStringList LicenseTypes;
    bool LicenseUnexpiredOnly = true;
    bool RatingOn = false;
    QStringList Ratings;
    bool EndorsementOn = false;
    QStringList Endorsements;
    bool EndorsementUnexpiredOnly = true;
    bool PaidThruOn = false;
    TPaidThruOperator PaidThruOperator = ptGreaterOrEqual;
    QDate PaidThruDate;
    bool ExcludePensioners = false;
    bool ActiveShippingList = false;
    bool ActivePro = false;
    bool ExcludeBadAddresses = false;
    bool PermanentPosition = false;
    bool RecentDispatchOn = false;
    TDispatchKind DispatchKind = dkLastDispatch;
    QDate DispatchSince;
    bool EmployerOn = false;
    QString Employer;
    bool VesselOn = false;
    QString Vessel;
};

/// The statement for a set of filters: its text (with :NAME parameters) and each parameter's
/// value by upper-case name.
struct TMemberQueryStatement
{
    QString Sql;
    /// The filter lines added behind "WHERE (1=1)", in order.
    QStringList FilterLines;
    std::map<QString, fb::Value> Params;
};

/// Builds the statement; `today` is the cut-off of the dispatch procedure when no dispatch
/// date applies.
TMemberQueryStatement BuildMemberQuery(const TMemberQueryFilters &filters, const QDate &today);

/// The paid-through date a first start shows: the last day of the quarter before `today`'s.
QDate PreviousQuarterEnd(const QDate &today);

/// The query's rows, all fetched.
struct TMemberQueryResult
{
    QStringList Columns;
    std::vector<std::vector<fb::Value>> Rows;
    /// The column's index (the first of that name, ignoring case), -1 when absent.
    int IndexOf(const QString &name) const;
    QString Text(size_t row, const QString &column) const;
};

/// Runs the statement in `transaction` and fetches every row.
TMemberQueryResult RunMemberQuery(fb::Attachment &attachment, fb::Transaction &transaction,
                                  const TMemberQueryStatement &statement);

} // namespace members
