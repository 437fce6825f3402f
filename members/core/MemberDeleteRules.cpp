/*
 * Finds out what still hangs on a member, turns that into the texts and switches of the delete
 * dialog, and removes the dependent rows. CountMemberDependents runs one count per kind and keeps
 * a failure inside its result; MemberDeleteView then reads those counts and lets any failure block
 * the delete. DeleteMemberDependents is a separate step that checks neither the counts nor the
 * confirmation, so the caller must have done both before. The settings passed for counting and for
 * the view should be the same, as both depend on them.
 */
#include "members/core/MemberDeleteRules.h"

#include "data/core/zbvSecurityBits.h"
#include "framework/core/GenutilParams.h"
#include "framework/core/GenutilSql.h"
#include "members/core/MemberMergeRules.h"
#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/sql/SQLDataSet.h"

namespace members {

namespace delmsg = memberdelete_messages;
namespace delsql = memberdelete_sql;

// A new count must be added to this list as well, or its failure would not block the delete.
bool TMemberDeleteCounts::anyFailed() const
{
    for (const TMemberDeleteCount *count : {&Transactions, &ClosedTransactions, &Notes, &Grievances,
                                            &Classes, &Apprentice, &Registrations})
        if (count->failed())
            return true;
    return false;
}

namespace {

// The list is used when the setting allows it and it has entries; an empty one would leave an IN
// list without values, which is not valid SQL.
bool usesSpecialList(const TMemberDeleteSettings &Settings)
{
    return Settings.AllowDeleteWithTransactions && !Settings.SpecialTransactionList.isEmpty();
}

/// Prefix + count + " " + the "some" text, or prefix + the "none" text; a failed count shows
/// its error after the prefix.
QString countText(const TMemberDeleteCount &Count, const QString &Prefix, const QString &Some,
                  const QString &None)
{
    if (Count.failed())
        return Prefix + Count.Error;
    if (Count.Value > 0)
        return Prefix + FormatDeleteCount(Count.Value) + u' ' + Some;
    return Prefix + None;
}

} // namespace

// Takes the same decision as ClosedTransactionCountSQL, so the total and the closed-batch count in
// one label come from matching variants.
QString TransactionCountSQL(const TMemberDeleteSettings &Settings)
{
    if (!usesSpecialList(Settings))
        return delsql::STransactions;
    return delsql::SSpecialTransactions.arg(
        Genutil::MakeQuotedList(Settings.SpecialTransactionList));
}

QString ClosedTransactionCountSQL(const TMemberDeleteSettings &Settings)
{
    if (!usesSpecialList(Settings))
        return delsql::SClosedTransactions;
    return delsql::SSpecialClosedTransactions.arg(
        Genutil::MakeQuotedList(Settings.SpecialTransactionList));
}

TMemberDeleteCount CountMemberRows(const QString &SQL, int MemberTableID,
                                   const QString &DatabaseName)
{
    TMemberDeleteCount count;
    // Database exceptions end here and become part of the result, so one failing count does not
    // stop the ones after it. An unknown table leaves both the error and the value as they were
    // initialised.
    try {
        count.Value = Genutil::GetGenericSQLCount(
            SQL,
            Genutil::TSQLParamValues{{QStringLiteral("Member_Table_ID"), Variant(MemberTableID)}},
            DatabaseName);
    } catch (const Exception &E) {
        // A table this edition's database lacks means there is nothing of that kind; every
        // other failure must not pass for "none".
        if (!isTableUnknown(std::current_exception()))
            count.Error = E.Message();
    }
    return count;
}

TMemberDeleteCounts CountMemberDependents(int MemberTableID, const TMemberDeleteSettings &Settings,
                                          const QString &DatabaseName)
{
    TMemberDeleteCounts counts;
    // Binds the member and database once, so that the calls below differ in their statement alone.
    const auto count = [&](const QString &SQL) {
        return CountMemberRows(SQL, MemberTableID, DatabaseName);
    };
    counts.Transactions = count(TransactionCountSQL(Settings));
    counts.ClosedTransactions = count(ClosedTransactionCountSQL(Settings));
    counts.Notes = count(delsql::SNotes);
    counts.Grievances = count(delsql::SGrievances);
    counts.Classes = count(delsql::SClasses);
    counts.Apprentice = count(delsql::SApprentice);
    counts.Registrations = count(delsql::SRegistrations);
    return counts;
}

QString FormatDeleteCount(int Count)
{
    // Widening to 64 bits comes before qAbs because the smallest int has no positive counterpart
    // in 32 bits.
    QString digits = QString::number(qAbs(qint64(Count)));
    // Works from the right so that earlier insertions do not shift later positions: 1234567 has
    // seven digits, gets a comma at 4, then at 1, and reads 1,234,567. With three digits or fewer
    // the loop does not run.
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return Count < 0 ? u'-' + digits : digits;
}

TMemberDeleteView MemberDeleteView(const TMemberDeleteCounts &Counts, bool Inactive,
                                   const TMemberDeleteSettings &Settings)
{
    TMemberDeleteView view;
    const QString &grievances = Settings.GrievanceCaption;
    view.TransLabel = countText(Counts.Transactions, delmsg::STransPrefix, delmsg::STransSome,
                                delmsg::STransNone);
    // The closed-batch part is added just when there are transactions to split; after a failed or
    // zero count the label ends with the error or the "none" text.
    if (!Counts.Transactions.failed() && Counts.Transactions.Value > 0) {
        if (Counts.ClosedTransactions.failed())
            view.TransLabel += Counts.ClosedTransactions.Error;
        else if (Counts.ClosedTransactions.Value > 0)
            view.TransLabel +=
                FormatDeleteCount(Counts.ClosedTransactions.Value) + delmsg::SClosedBatches;
        else
            view.TransLabel += delmsg::SAllOpenBatches;
    }
    view.NotesLabel =
        countText(Counts.Notes, delmsg::SNotesPrefix, delmsg::SNotesSome, delmsg::SNotesNone);
    // The caption comes from the settings, so these texts are put together here and not taken from
    // fixed messages.
    view.GrievancesLabel =
        countText(Counts.Grievances, grievances + QStringLiteral(": "),
                  u' ' + grievances + QStringLiteral(" exist for this member. "),
                  QStringLiteral("No ") + grievances + QStringLiteral(" exist for this member. "));
    view.ApprenticeLabel = countText(Counts.Apprentice, delmsg::SApprenticePrefix,
                                     delmsg::SApprenticeSome, delmsg::SApprenticeNone);
    view.ClassesLabel = countText(Counts.Classes, delmsg::SClassesPrefix, delmsg::SClassesSome,
                                  delmsg::SClassesNone);
    view.RegLabel =
        countText(Counts.Registrations, delmsg::SRegPrefix, delmsg::SRegSome, delmsg::SRegNone);
    view.InactiveLabel =
        delmsg::SInactivePrefix + (Inactive ? delmsg::SInactiveSome : delmsg::SInactiveNone);

    view.InactiveEnabled = !Inactive;
    view.InactiveOptionLabel = Inactive ? delmsg::SAlreadyInactive : delmsg::SMakeInactive;
    // The failure test is needed because a failed count may still hold 0, which would look like
    // "nothing there". Notes and classes do not block by their number, yet a failure in counting
    // them does. With no transactions, apprentice rows or registrations but 3 grievances, the
    // delete is enabled only if AllowDeleteWithGrievances is set.
    view.DeleteEnabled = !Counts.anyFailed() && Counts.Transactions.Value == 0 &&
                         Counts.Apprentice.Value == 0 && Counts.Registrations.Value == 0 &&
                         (Settings.AllowDeleteWithGrievances || Counts.Grievances.Value == 0);
    view.DeleteOptionLabel = view.DeleteEnabled ? delmsg::SDeleteAllowed
                                                : delmsg::SDeleteRefused + grievances.toLower() +
                                                      delmsg::SDeleteRefusedEnd;
    return view;
}

bool IsDeleteConfirmed(const QString &Answer)
{
    // The comparison is exact: different case or a stray space counts as no confirmation.
    return Answer == delmsg::SConfirmWord;
}

// Built once and handed out by reference. DeleteMemberDependents works through it in this order
// and recognises MEMBER_TRANSACTION by its name, so the spelling must agree in both places.
const QStringList &MemberDependentTables()
{
    // Member-owned rows without a cascading foreign key. Money, audit and batch rows are not
    // here: a member that still has them keeps them, and the engine refuses the delete where a
    // key demands it.
    static const QStringList tables{QStringLiteral("MEMBER_NOTE"),
                                    QStringLiteral("MEMBER_DIVISION"),
                                    QStringLiteral("MEMBER_COURSE"),
                                    QStringLiteral("MEMBER_LETTER"),
                                    QStringLiteral("MEMBER_GOV_ID"),
                                    QStringLiteral("EMAIL_VALIDATION"),
                                    QStringLiteral("EMPLOYMENT_HISTORY"),
                                    QStringLiteral("FORMSTACK_DATA"),
                                    QStringLiteral("PRO_ASSIGNMENTS"),
                                    QStringLiteral("PRO_REGISTRATION"),
                                    QStringLiteral("JOB_REFERRAL_REGISTRATION"),
                                    QStringLiteral("WEB_USER"),
                                    QStringLiteral("MEMBER_TRANSACTION")};
    return tables;
}

// Opens no transaction of its own, and an exception leaves the loop with the later tables
// untouched. A caller that needs all or nothing must hold a transaction on Connection around this
// call.
void DeleteMemberDependents(TSQLConnection &Connection, int MemberTableID,
                            const QStringList &SpecialTransactionCodes)
{
    const QString transactions = QStringLiteral("MEMBER_TRANSACTION");
    for (const QString &table : MemberDependentTables()) {
        const bool isTransactions = table == transactions;
        // With no codes there would be no filter to add below, and the statement would take all of
        // the member's transactions; the table is therefore left out.
        if (isTransactions && SpecialTransactionCodes.isEmpty())
            continue;
        // Tables that IsMergeTable turns down for this connection are passed over before a
        // statement is built.
        if (!IsMergeTable(Connection, table))
            continue;
        // A table name cannot be a bound parameter, so it is quoted into the text, while the
        // member id is bound.
        QString statement = QStringLiteral("DELETE FROM ") + fb::quoteIdentifier(table) +
                            QStringLiteral(" WHERE MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
        // Only the transactions the dialog let through; the codes are the program's own list.
        if (isTransactions)
            statement += QStringLiteral(" AND ACTIVITY_CODE IN (") +
                         Genutil::MakeQuotedList(SpecialTransactionCodes) + u')';
        TSQLQuery query;
        query.SetSQLConnection(&Connection);
        query.SQL().SetText(statement);
        query.ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(MemberTableID);
        query.ExecSQL();
    }
}

} // namespace members
