/*
 * Keeps an in-memory map of the divisions a user may see, filled by one query and then read
 * without touching the database. Loading empties the map first and marks it as loaded before the
 * query runs, so the other methods work on whatever the latest load left behind. Codes and names
 * are trimmed on the way in, and look-ups compare against the trimmed code.
 */
#include "members/core/DivisionAuth.h"

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"

TDivisionAuthorization AuthorizedDivisions;

void TDivisionAuthorization::LoadAuthorizedDivisions(TSQLConnection &Connection,
                                                     const QString &UserName)
{
    const bool administrator = UserName.compare(QStringLiteral("sysdba"), Qt::CaseInsensitive) == 0;
    FAuthorizedDivisions.clear();
    // A failed load leaves a partial list that still limits searches.
    FLoaded = true;
    fb::Attachment &attachment = Connection.Attachment();
    const auto load = [&](fb::Transaction &transaction) {
        fb::Statement query(attachment, transaction,
                            administrator ? division_sql::SAdministratorDivisions
                                          : division_sql::SUserDivisions);
        // Only the user statement has a parameter; the administrator text has no placeholder to
        // bind.
        if (!administrator)
            query.setValues({UserName});
        fb::ResultSet rs = query.openCursor();
        while (rs.fetchNext()) {
            const QString code = Trim(rs.asString(0));
            // QHash::insert would silently overwrite the earlier name, so a repeat must be caught
            // before inserting.
            if (FAuthorizedDivisions.contains(code))
                throw Exception(division_sql::SDuplicateCode);
            FAuthorizedDivisions.insert(code, Trim(rs.asString(1)));
        }
    };
    StatementTransaction transaction(Connection, true);
    // An exception here skips the commit below, but the rows already put in the map remain.
    load(*transaction);
    transaction.commit();
}

bool TDivisionAuthorization::InDivision(const QString &DivisionCode) const
{
    return FAuthorizedDivisions.contains(DivisionCode);
}

QString TDivisionAuthorization::DivisionName(const QString &DivisionCode) const
{
    return FAuthorizedDivisions.value(DivisionCode);
}

QString TDivisionAuthorization::GetDivisionCodes() const
{
    QString text;
    // Hash order is enough here, because the order inside an SQL IN list does not matter.
    for (auto it = FAuthorizedDivisions.cbegin(); it != FAuthorizedDivisions.cend(); ++it) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += QuotedStr(it.key());
    }
    return text;
}

QStringList TDivisionAuthorization::DivisionCodeList() const
{
    QStringList codes = FAuthorizedDivisions.keys();
    // Sorts as text, not by number: "10" comes before "2".
    codes.sort();
    return codes;
}

QString TDivisionAuthorization::GetDivisonNames() const
{
    QString text;
    for (auto it = FAuthorizedDivisions.cbegin(); it != FAuthorizedDivisions.cend(); ++it) {
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += it.value();
    }
    return text;
}
