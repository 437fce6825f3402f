#pragma once

// Whether a contractor's contract may be dispatched to: the contract row with its employer and
// bond, then a fixed list of checks against today's date.

#include <QDate>
#include <QString>
#include <QStringList>

class TQuery;

/// Messages of this unit, byte for byte.
namespace genutil_contract_messages {
inline const QString SNoValidContract = QStringLiteral("No valid contract was found.");
inline const QString SContractorInactive =
    QStringLiteral("Contractor was not found or is listed as Inactive.");
inline const QString SContractInactive = QStringLiteral("Contract is listed as Inactive.");
inline const QString SContinueQuestion = QStringLiteral("Do you want to continue?");
/// "Contract expired on <date>."
QString ContractExpired(const QString &date);
/// "The "<contract>" Contract for <employer> was inactivated on <date>."
QString ContractInactivated(const QString &contract, const QString &employer, const QString &date);
/// "Warning: The "<contract>" contract for <employer> will be inactivated on <date>"
QString ContractWillBeInactivated(const QString &contract, const QString &employer,
                                  const QString &date);
/// "Bond inactivated on <date>."
QString BondInactivated(const QString &date);
/// "Warning: The bond held by contractor <employer> will be inactivated on <date>"
QString BondWillBeInactivated(const QString &employer, const QString &date);
/// "The contractor <employer> cannot be dispatched to.  A problem with their "<contract>"
/// contract was found: <reason>"
QString CannotDispatch(const QString &employer, const QString &contract, const QString &reason);
} // namespace genutil_contract_messages

/// The statement of the contract check, one line per entry; parameters EMPCODE and CONTCODE.
extern const QStringList ValidContractSQL;

/// What the contract check reads of one contract. Empty dates are null QDates.
struct TContractRow
{
    bool Found = false;         ///< a contract row exists
    bool EmployerFound = false; ///< its employer row exists
    QString InactiveRecord;     ///< the employer's flag
    QString InactiveContract;   ///< the contract's flag
    QDate ContractExpireDate;
    QDate InactiveDate;
    QDate BondExpirationDate;
};

/// The outcome of the checks: invalid with a reason, or valid, possibly with a warning.
struct TContractCheck
{
    bool Valid = false;
    QString Reason;
    QString Warning;
};

/// The checks in order: no row; employer missing or inactive; contract inactive; expired before
/// today; inactivation date on or before today (later: a warning); unless `SkipBondStuff`, bond
/// expiry on or before today (later: the warning becomes the bond's). Dates are shown as the
/// program's short date.
TContractCheck CheckContract(const TContractRow &Row, const QString &EmployerCode,
                             const QString &ContractCode, bool SkipBondStuff, const QDate &Today);

/// Runs `Query` (given the ValidContractSQL text here) for the employer and contract and
/// reads its first row.
TContractRow ReadContractRow(TQuery &Query, const QString &DatabaseName,
                             const QString &EmployerCode, const QString &ContractCode);

/// The contract check on the database. With ShowThisMessage an invalid contract is explained to
/// the user and a warning is asked as a Yes/No question whose answer decides. Today is the
/// environment's date. `Query` is the query to use (a new one when null).
bool IsValidContract(const QString &DatabaseName, const QString &EmployerCode,
                     const QString &ContractCode, bool ShowThisMessage, bool SkipBondStuff,
                     TQuery *Query = nullptr);
