/*
 * Builds the texts, export fields and SQL filter the member list tools need, and carries out their
 * two multi-row writes. MakeApplicantsMembers and RemoveMemberGroup follow one pattern: take the
 * write connection, open a TransactionScope on it, run parameterised statements on that same
 * connection and commit as the last step, so an exception on the way never reaches the commit.
 */
#include "members/lists/core/MemberListRules.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilExport.h"
#include "framework/core/GenutilSql.h"
#include "members/core/NewMemberRules.h"
#include "members/core/SSNUtils.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/sql/TransactionScope.h"

#include <QRegularExpression>

#include <memory>

namespace members::lists {

namespace membertools_messages {
QString AddGroupQuestion(int Count, const QString &Date)
{
    return QString::number(Count) +
           QStringLiteral(" members were found with an membership date later than ") + Date +
           QStringLiteral(".  Do you want to add them to the list?");
}
} // namespace membertools_messages

namespace membergroup_messages {
QString RemoveGroupQuestion(const QString &Term, const QString &Description)
{
    return QStringLiteral("This will remove ") + Term + QStringLiteral(" \"") + Description +
           QStringLiteral("\" as well as clear the associated list of members.  Are you SURE?");
}

QString GroupMustExist(const QString &Term)
{
    return QStringLiteral("A ") + Term + QStringLiteral(" must exist before you can add members");
}

QString RemoveMemberQuestion(const QString &FullName, const QString &Term, const QString &Code)
{
    return QStringLiteral("Remove ") + FullName + QStringLiteral(" from the ") + Term +
           QLatin1Char(' ') + Code + QLatin1Char('?');
}

QString ClearListQuestion(const QString &Term, const QString &Code)
{
    return QStringLiteral("This will remove all persons listed for the ") + Term +
           QLatin1Char(' ') + Code + QStringLiteral(".  Are you SURE?");
}
} // namespace membergroup_messages

namespace {

/// The database the tools write to: the main connection's update connection when it has one.
TDatabase &writeConnection()
{
    TDatabase *database = Session.FindDatabase(Genutil::MainDatabaseName);
    if (!database)
        throw Exception(sqldataset_messages::SNoDataBaseFor + Genutil::MainDatabaseName);
    TDatabase *update = ConnectionServices().GetUpdateDataBase(database);
    return update ? *update : *database;
}

/// A statement on the write connection; TLiteQuery leaves the quoted COMMENT column as it is.
std::unique_ptr<TLiteQuery> writeStatement(TDatabase &connection, const QString &sql)
{
    auto q = std::make_unique<TLiteQuery>();
    q->SetSQLConnection(&connection);
    q->SetCheckQuoteProblem(false);
    q->SQL().Add(sql);
    return q;
}

QString maskedId(const QString &PlainId)
{
    // The hyphen or blank between the groups is required: 123-456-789 and 123 456 789 match, while
    // 123456789 and 123-45-6789 do not.
    static const QRegularExpression sin(QStringLiteral("^\\d{3}[- ]\\d{3}[- ]\\d{3}$"));
    return newmember::MaskedMemberId(PlainId, sin.match(PlainId).hasMatch(), false);
}

} // namespace

QString AddressExportLine(const TAddressExportRow &Row)
{
    // The order of this list must match the fourteen columns of SAddressExportHeader, from SSN to
    // BAD ADDRESS, since nothing else ties a value to its heading.
    return CsvLine({Row.Id, Row.FirstName, Row.MI, Row.LastName, Row.Suffix, Row.Gender,
                    Row.GenderDescription, Row.Address1, Row.Address2, Row.City, Row.State,
                    Row.PostalCode, Row.Country,
                    Row.BadAddress ? QStringLiteral("YES") : QString()},
                   QLatin1Char(','));
}

QString AddressExportId(const QString &MemberId, const QString &EncryptedId, bool EncryptedMode,
                        bool FullIdAuthorized)
{
    if (!FullIdAuthorized)
        // In encrypted mode MEMBER_ID already holds the masked form.
        return EncryptedMode || MemberId.trimmed().isEmpty() ? MemberId : maskedId(MemberId);
    // In plain mode MEMBER_ID is itself the full ID. In encrypted mode with nothing stored to
    // decrypt, the masked form is returned even to an authorised user.
    if (!EncryptedMode || EncryptedId.trimmed().isEmpty())
        return MemberId;
    try {
        return SSNHelper.CoderGetSSN(EncryptedId.trimmed());
    } catch (const Exception &) {
        // Another key's or a damaged value: the masked ID is all that can be shown.
        return MemberId;
    }
}

QVector<QStringList> ImportRecords(const QString &Text)
{
    QVector<QStringList> records = ParseCsvRecords(Text, QLatin1Char(','));
    // Trimming after the parse also removes blanks that quotes had protected, so a quoted field
    // holding blanks around 123 arrives as 123.
    for (QStringList &fields : records)
        for (QString &field : fields)
            field = field.trimmed();
    return records;
}

TDateTime MembershipEffectiveDate(TDateTime Effective, TDateTime Today)
{
    // Small values count as no date at all: 0 and 10 both give Today, while 10.5 or a present-day
    // date is kept.
    return Effective.value() > 10 ? Effective : Today;
}

QString ReportCodeFilterExpression(const QString &Code)
{
    // A correlated subselect that yields the code for a member who holds it and null for one who
    // does not. It refers to MEMBER_1, so the report's query must know the member table by that
    // name. For code AB it ends in mc.CATEGORY_CODE = 'AB').
    return QStringLiteral("(Select CATEGORY_CODE From MEMBER_CODE mc where mc.MEMBER_TABLE_ID = "
                          "MEMBER_1.MEMBER_TABLE_ID AND mc.CATEGORY_CODE = ") +
           QuotedStr(Code) + QLatin1Char(')');
}

int MakeApplicantsMembers(const QVector<TApplicantRow> &Rows, const QString &UserName,
                          TDateTime Today)
{
    TDatabase &connection = writeConnection();
    TransactionScope unit(connection);
    // One statement serves all rows, so each pass must set every parameter again. With no rows the
    // loop is skipped, an empty unit is committed and 0 is returned.
    auto insert = writeStatement(connection, memberlists_sql::SMemberActivity);
    for (const TApplicantRow &row : Rows) {
        insert->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(row.MemberTableID);
        insert->ParamByName(QStringLiteral("EFFECTIVE_DATE"))
            .SetAsDateTime(MembershipEffectiveDate(row.EffectiveDate, Today));
        // An empty comment is bound as an empty Variant rather than skipped; skipping it would
        // leave the previous row's comment in the parameter.
        if (row.Comment.isEmpty())
            insert->ParamByName(QStringLiteral("COMMENT")).SetValue(Variant());
        else
            insert->ParamByName(QStringLiteral("COMMENT")).SetAsString(row.Comment);
        insert->ParamByName(QStringLiteral("UserName")).SetAsString(UserName);
        insert->ParamByName(QStringLiteral("DIVISION")).SetAsString(row.Division);
        insert->ExecSQL();
    }
    unit.commit();
    return int(Rows.size());
}

void RemoveMemberGroup(const QString &Code)
{
    TDatabase &connection = writeConnection();
    TransactionScope unit(connection);
    // The member rows go first, so no MEMBER_CODE row refers to a group already deleted, even
    // within the transaction. Both texts use the same parameter name, which lets one loop body
    // serve them.
    for (const QString &sql :
         {memberlists_sql::SDeleteGroupMembers, memberlists_sql::SDeleteGroup}) {
        auto statement = writeStatement(connection, sql);
        statement->ParamByName(QStringLiteral("CATEGORY_CODE")).SetAsString(Code);
        statement->ExecSQL();
    }
    unit.commit();
}

} // namespace members::lists
