/*
 * Decides whether a contractor may be dispatched to under a given contract, and words the reason
 * when not. The work runs in three steps: one query reads contract, employer and bond into a plain
 * row, a check without database access turns that row and a date into a verdict, and the entry
 * point optionally shows the result to the user. A verdict is either invalid with a reason, or
 * valid with a possible warning about a coming inactivation.
 */
#include "framework/core/GenutilContract.h"

#include "data/core/NoBDE.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <memory>

using namespace genutil_contract_messages;

namespace genutil_contract_messages {

QString ContractExpired(const QString &date)
{
    return QStringLiteral("Contract expired on ") + date + QLatin1Char('.');
}

QString ContractInactivated(const QString &contract, const QString &employer, const QString &date)
{
    return QStringLiteral("The \"") + contract + QStringLiteral("\" Contract for ") + employer +
           QStringLiteral(" was inactivated on ") + date + QLatin1Char('.');
}

QString ContractWillBeInactivated(const QString &contract, const QString &employer,
                                  const QString &date)
{
    // The text ends without a full stop, as does the bond warning; IsValidContract appends a
    // carriage return and its question.
    return QStringLiteral("Warning: The \"") + contract + QStringLiteral("\" contract for ") +
           employer + QStringLiteral(" will be inactivated on ") + date;
}

QString BondInactivated(const QString &date)
{
    return QStringLiteral("Bond inactivated on ") + date + QLatin1Char('.');
}

QString BondWillBeInactivated(const QString &employer, const QString &date)
{
    return QStringLiteral("Warning: The bond held by contractor ") + employer +
           QStringLiteral(" will be inactivated on ") + date;
}

QString CannotDispatch(const QString &employer, const QString &contract, const QString &reason)
{
    return QStringLiteral("The contractor ") + employer +
           QStringLiteral(" cannot be dispatched to.  A problem with their \"") + contract +
           QStringLiteral("\" contract was found: ") + reason;
}

} // namespace genutil_contract_messages

// The outer joins keep the contract row when the employer or the bond is absent. EMPRECORD is then
// null for a missing employer, which is how ReadContractRow tells that case from an employer with
// blank columns. Column aliases and parameter names must match those used there.
const QStringList ValidContractSQL{
    QStringLiteral("select"),
    QStringLiteral("E.EMPLOYER_CODE EMPRECORD,"),
    QStringLiteral("E.INACTIVE_RECORD,"),
    QStringLiteral("C.CONTRACT_EXPIRE_DATE,"),
    QStringLiteral("C.INACTIVE_CONTRACT,"),
    QStringLiteral("C.INACTIVE_DATE,"),
    QStringLiteral("B.BOND_EXPIRATION_DATE"),
    QStringLiteral("FROM EMPLOYER_CONTRACT C"),
    QStringLiteral("LEFT OUTER JOIN EMPLOYER_BOND B"),
    QStringLiteral("ON C.EMPLOYER_CODE = B.EMPLOYER_CODE"),
    QStringLiteral("AND C.CONTRACT_CODE = B.CONTRACT_CODE"),
    QStringLiteral("LEFT OUTER JOIN EMPLOYER E"),
    QStringLiteral("ON C.EMPLOYER_CODE = E.EMPLOYER_CODE"),
    QStringLiteral("WHERE C.EMPLOYER_CODE = :EMPCODE"),
    QStringLiteral("and C.CONTRACT_CODE = :CONTCODE"),
};

namespace {

QString dateText(const QDate &date)
{
    return DateToStr(TDateTime::fromDate(date));
}

QDate dateOf(const TField *field)
{
    // An invalid QDate stands for "no date", and CheckContract skips the rule concerned.
    if (!field || field->IsNull())
        return {};
    return field->AsDateTime().toDate();
}

} // namespace

// The rules run in a fixed order and the first failure supplies the reason, so an inactive
// contractor is reported before an expired contract. Today is passed in, which leaves the result
// dependent on the arguments alone.
TContractCheck CheckContract(const TContractRow &Row, const QString &EmployerCode,
                             const QString &ContractCode, bool SkipBondStuff, const QDate &Today)
{
    TContractCheck result;
    auto invalid = [&result](const QString &reason) {
        result.Valid = false;
        result.Reason = reason;
        // A contract warning may already be set when the bond check fails; clearing it keeps a
        // refusal from carrying a warning as well.
        result.Warning.clear();
        return result;
    };
    if (!Row.Found)
        return invalid(SNoValidContract);
    // Only the exact text "T" marks a record inactive; any other content counts as active.
    if (!Row.EmployerFound || Row.InactiveRecord == QLatin1String("T"))
        return invalid(SContractorInactive);
    if (Row.InactiveContract == QLatin1String("T"))
        return invalid(SContractInactive);
    // The expiry date itself still counts as valid, whereas the inactivation and bond dates below
    // already refuse on the day. With today the 10th, a contract expiring on the 10th passes but
    // one inactivated on the 10th does not.
    if (Row.ContractExpireDate.isValid() && Row.ContractExpireDate < Today)
        return invalid(ContractExpired(dateText(Row.ContractExpireDate)));
    if (Row.InactiveDate.isValid()) {
        if (Row.InactiveDate <= Today)
            return invalid(
                ContractInactivated(ContractCode, EmployerCode, dateText(Row.InactiveDate)));
        result.Warning =
            ContractWillBeInactivated(ContractCode, EmployerCode, dateText(Row.InactiveDate));
    }
    if (!SkipBondStuff && Row.BondExpirationDate.isValid()) {
        if (Row.BondExpirationDate <= Today)
            return invalid(BondInactivated(dateText(Row.BondExpirationDate)));
        // Replaces a contract warning set above, so when both dates lie ahead only the bond is
        // mentioned.
        result.Warning = BondWillBeInactivated(EmployerCode, dateText(Row.BondExpirationDate));
    }
    result.Valid = true;
    return result;
}

TContractRow ReadContractRow(TQuery &Query, const QString &DatabaseName,
                             const QString &EmployerCode, const QString &ContractCode)
{
    // The query may be the caller's and hold an earlier statement, so it is closed and its text
    // cleared before the new lines go in. The parameters are set after the text that names them.
    Query.Close();
    Query.SetDatabaseName(DatabaseName);
    Query.SQL().Clear();
    for (const QString &line : ValidContractSQL)
        Query.SQL().Add(line);
    Query.ParamByName(QStringLiteral("EMPCODE")).SetAsString(EmployerCode);
    Query.ParamByName(QStringLiteral("CONTCODE")).SetAsString(ContractCode);
    Query.Open();
    TContractRow row;
    row.Found = !Query.IsEmpty();
    // Without a record the other fields keep their defaults, and CheckContract stops at Found
    // before looking at them.
    if (row.Found) {
        row.EmployerFound = !Query.FieldByName(QStringLiteral("EMPRECORD"))->IsNull();
        row.InactiveRecord = Query.FieldByName(QStringLiteral("INACTIVE_RECORD"))->AsString();
        row.InactiveContract = Query.FieldByName(QStringLiteral("INACTIVE_CONTRACT"))->AsString();
        row.ContractExpireDate = dateOf(Query.FieldByName(QStringLiteral("CONTRACT_EXPIRE_DATE")));
        row.InactiveDate = dateOf(Query.FieldByName(QStringLiteral("INACTIVE_DATE")));
        row.BondExpirationDate = dateOf(Query.FieldByName(QStringLiteral("BOND_EXPIRATION_DATE")));
    }
    // The fields have been copied into the row by now. A caller's query is left closed, with this
    // statement in place of its own.
    Query.Close();
    return row;
}

bool IsValidContract(const QString &DatabaseName, const QString &EmployerCode,
                     const QString &ContractCode, bool ShowThisMessage, bool SkipBondStuff,
                     TQuery *Query)
{
    // Owns a query only when none was passed in, and frees it on every way out; a caller's query
    // is never deleted here.
    std::unique_ptr<TQuery> own;
    if (!Query) {
        own = std::make_unique<TQuery>();
        Query = own.get();
    }
    const TContractRow row = ReadContractRow(*Query, DatabaseName, EmployerCode, ContractCode);
    const TContractCheck check =
        CheckContract(row, EmployerCode, ContractCode, SkipBondStuff, Environment().now().date());
    // In silent mode a warning is dropped and a contract about to lapse simply counts as valid.
    if (!ShowThisMessage)
        return check.Valid;
    if (!check.Valid) {
        ShowMessage(CannotDispatch(EmployerCode, ContractCode, check.Reason));
        return false;
    }
    if (check.Warning.isEmpty())
        return true;
    // The user has the last word on a warning: any answer but Yes returns false although the check
    // itself passed.
    return MessageDlg(check.Warning + QLatin1Char('\r') + SContinueQuestion, mtWarning, mbYesNo) ==
           mrYes;
}
