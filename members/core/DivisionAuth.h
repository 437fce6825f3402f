#pragma once

// The member divisions the logged-in user may see (USER_DIVISION_CODE), loaded once per login:
// member searches are limited to them and the division drop-downs list only them.

#include <QHash>
#include <QString>
#include <QStringList>

class TSQLConnection;

/// Statement texts of the division authorisation.
namespace division_sql {
inline const QString SAdministratorDivisions =
    QStringLiteral("select distinct\n  udc.member_division_code, mdc.division_name\nfrom\n"
                   "  user_division_code udc\n"
                   "  inner join member_division_code mdc on udc.member_division_code = "
                   "mdc.member_division_code");
inline const QString SUserDivisions = QStringLiteral(
    "select\n  udc.member_division_code, mdc.division_name\nfrom\n  user_division_code udc\n"
    "  inner join member_division_code mdc on udc.member_division_code = "
    "mdc.member_division_code\nwhere\n  udc.rdb$user = ?");
inline const QString SDuplicateCode = QStringLiteral("Duplicates not allowed");
} // namespace division_sql

/// Division code -> division name, both trimmed. Enumerates in hash order, not load order.
class TDivisionAuthorization
{
public:
    /// Replaces the list with the divisions of `UserName` ("sysdba" in any case: every division
    /// any user has). A code that comes twice raises and stops the load (rows before it stay).
    void LoadAuthorizedDivisions(TSQLConnection &Connection, const QString &UserName);
    /// True once a load has begun (whatever it found), until Clear: member searches are limited
    /// to the list only then, so a program part without a login searches unrestricted.
    bool Loaded() const { return FLoaded; }
    /// Exact, case-sensitive.
    bool InDivision(const QString &DivisionCode) const;
    /// Empty when the code is not in the list.
    QString DivisionName(const QString &DivisionCode) const;
    /// "'1', '7'" for an SQL IN list, each code quoted by the shared quoting routine; empty for an
    /// empty list.
    QString GetDivisionCodes() const;
    /// The codes, sorted.
    QStringList DivisionCodeList() const;
    /// The names joined by carriage return and line feed.
    QString GetDivisonNames() const;
    int Count() const { return int(FAuthorizedDivisions.size()); }
    void Clear()
    {
        FAuthorizedDivisions.clear();
        FLoaded = false;
    }

private:
    QHash<QString, QString> FAuthorizedDivisions;
    bool FLoaded = false;
};

/// The program's one list (empty until the login loads it).
extern TDivisionAuthorization AuthorizedDivisions;
