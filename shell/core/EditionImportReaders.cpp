/*
 * Turns comma-separated lines into member data in the database and collects what went wrong line
 * by line. The import functions look up the database and the ID service first, then open one
 * transaction. For a line they find the member, parse the amount and write inside a savepoint. A
 * failed line adds to the result's errors and the loop goes on, while an exception that escapes
 * the loop skips the final commit. The vacation and pension imports share one loop and pass it
 * their own write functions; the receipts import has its own loop.
 */
#include "shell/core/EditionImportReaders.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/HarborneUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/FileReaders.h"
#include "platform/sql/TransactionScope.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

using namespace editionimports_messages;
using namespace editionimports_sql;
using Genutil::TSQLParamValues;

namespace edition_imports {

namespace {

TDatabase &databaseNamed(const QString &name)
{
    TDatabase *database = Session.FindDatabase(name);
    if (!database)
        throw Exception(sqldataset_messages::SNoDataBaseFor + name);
    return *database;
}

/// The service every line needs; checked before anything is written.
IGovIdService &govIdService()
{
    IGovIdService *service = GovIdService();
    if (!service)
        throw Exception(govid_messages::SNoGovIdService);
    service->CheckInitialized();
    return *service;
}

QStringList fieldsOf(const QString &line)
{
    TStringList fields;
    ParseStringIntoStringList(line, fields, u',', false, false);
    return fields.toQStringList();
}

/// Writes one line's row in a savepoint of the import's transaction: a refused write undoes
/// only itself, and its message is handed back. A savepoint that cannot be undone is no line's
/// error: it ends the import.
bool writeLine(TDatabase &database, const QString &sql, const TSQLParamValues &params,
               QString &error)
{
    SavepointScope unit(database);
    try {
        Genutil::RunThisGenericSQLStatement(sql, params, database.DatabaseName());
    } catch (const EAbort &) {
        // This handler must stand ahead of the one for Exception: an abort has to leave the
        // import, not become the error text of one line.
        throw;
    } catch (const Exception &e) {
        // The message is copied out before the rollback. A rollback that raises here leaves the
        // function, since the handlers of one try block do not cover each other.
        error = e.Message();
        unit.rollback();
        return false;
    }
    unit.commit();
    return true;
}

/// "Line 4: ", the start of an error line of the file's line at `index`.
QString lineLabel(qsizetype index)
{
    return SLine.arg(index + 1);
}

QString withErrors(const QString &text, const QString &heading, const QStringList &errors)
{
    if (errors.isEmpty())
        return text;
    return text + QStringLiteral("\r\r") + heading + QStringLiteral("\r") +
           errors.join(QStringLiteral("\r"));
}

/// The lines of the vacation and pension files: a member of the offshore division and an
/// amount. `prepare` runs first in the import's transaction; `write` gets the member key and the
/// amount and answers whether a row was written, with the database's message when it failed.
using TPrepare = std::function<void(TDatabase &Database)>;
using TAmountWrite =
    std::function<bool(TDatabase &Database, int MemberKey, Decimal Amount, QString &Error)>;

// A line ends in one of four ways: counted, reported, skipped as too short, or passed over in
// silence when `write` answers false with an empty error. Member, amount and write are tried in
// that order, so a line adds at most one error.
TImportResult importAmountLines(const QStringList &lines, const QString &databaseName,
                                const TBetweenLines &betweenLines, const TPrepare &prepare,
                                const TAmountWrite &write)
{
    TDatabase &database = databaseNamed(databaseName);
    // Called for its checks alone; a missing service must raise before `prepare` can delete rows.
    govIdService();
    TImportResult result;
    TransactionScope transaction(database);
    // Shares the transaction with the writes below, so rows removed here come back if a later line
    // raises.
    if (prepare)
        prepare(database);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList fields = fieldsOf(lines[i]);
        // A shorter line gives neither a row nor an error, yet it still advances `i`, so the
        // numbers in the error lines match the positions in `lines`.
        if (fields.size() >= 2) {
            const QString &id = fields[0];
            const QString &amountText = fields[1];
            const QString where = lineLabel(i);
            const int key = FindMemberByGovId(DashedGovId(id), OffshoreDivisionCode, SMemberBySSN,
                                              databaseName);
            Decimal amount;
            QString error;
            if (key < 0)
                result.Errors << where + SCannotFindOffshoreMember + id;
            else if (!ParseImportAmount(amountText, amount))
                result.Errors << where + SInvalidCurrencyAmount + amountText + SListedFor + id;
            else if (write(database, key, amount, error))
                ++result.Count;
            else if (!error.isEmpty())
                result.Errors << where + SProblemUpdatingAmount + id + SErrorText + error;
        }
        // Runs after skipped and failed lines too, while the transaction is still open.
        if (betweenLines)
            betweenLines();
    }
    transaction.commit();
    return result;
}

} // namespace

QStringList ReadImportFile(const QString &FileName)
{
    QStringList lines;
    if (!ReadTextFileLines(FileName, lines))
        throw Exception(SErrorOpeningFile);
    return lines;
}

// Stripping comes first so that differently punctuated forms of one ID end as the same text, which
// the encrypted comparison needs. "123 45 6789" and "123456789" both give "123-45-6789", and
// "1234567" gives "001-23-4567".
QString DashedGovId(const QString &RawId)
{
    return Genutil::AddSSNDashes(Genutil::StripNonNumericCharacters(RawId), false, true);
}

bool ParseImportAmount(const QString &Text, Decimal &Amount)
{
    return ReadFileAmount(Text, Amount);
}

// The ID is encrypted and compared with the stored encrypted column, so DashedId must have the
// form the stored IDs had before encryption. The parameters are set by position because the two
// statements name the division differently, :DivisionCode and :DIVISION; a new statement must keep
// the order.
int FindMemberByGovId(const QString &DashedId, const QString &DivisionCode, const QString &Sql,
                      const QString &DatabaseName)
{
    const QString encrypted = govIdService().Encrypt(DashedId);
    // The statement's two parameters, in order: the ID, then the division.
    TLiteQuery query;
    query.SetDatabaseName(DatabaseName);
    query.SQL().Add(Sql);
    query.Params()[0].SetAsString(encrypted);
    query.Params()[1].SetAsString(DivisionCode);
    query.Open();
    const int key = query.Eof() ? -1 : query.Fields()[0]->AsInteger();
    query.Close();
    return key;
}

int CountVacationDues(int Year, const QString &DatabaseName)
{
    return Genutil::GetGenericSQLCount(
        SCountVacationDues, {{QStringLiteral("DUES_YEAR"), Variant(Year)}}, DatabaseName);
}

TImportResult ImportVacationDuesLines(const QStringList &Lines, int Year, bool ReplaceExisting,
                                      const QString &DatabaseName,
                                      const TBetweenLines &BetweenLines)
{
    // The column holds a date, so the year is stored as its last day. For 2023 that is 2023-12-31,
    // which both the year count and the delete range 2023-01-01 to 2023-12-31 include.
    const QDate duesYear(Year, 12, 31);
    const auto removeYear = [&](TDatabase &database) {
        if (!ReplaceExisting)
            return;
        Genutil::RunThisGenericSQLStatement(
            SDeleteVacationDues,
            {{QStringLiteral("FIRST_DAY"), Variant(QDate(Year, 1, 1))},
             {QStringLiteral("LAST_DAY"), Variant(duesYear)}},
            database.DatabaseName());
    };
    // Answering false with `error` left empty tells the shared loop to neither count nor report
    // the line.
    const auto insert = [&](TDatabase &database, int key, Decimal amount, QString &error) {
        // Nothing is owed for a line without a positive amount, and it is no error either.
        if (amount <= Decimal())
            return false;
        return writeLine(database, SInsertVacationDues,
                         {{QStringLiteral("MEMBER_TABLE_ID"), Variant(key)},
                          {QStringLiteral("VACATION_DUES_AMOUNT"), Variant(amount)},
                          {QStringLiteral("DUES_YEAR"), Variant(duesYear)}},
                         error);
    };
    return importAmountLines(Lines, DatabaseName, BetweenLines, removeYear, insert);
}

// A member listed twice keeps the later amount, and both lines are counted.
TImportResult ImportPensionAmountLines(const QStringList &Lines, const QString &DatabaseName,
                                       const TBetweenLines &BetweenLines)
{
    const auto update = [](TDatabase &database, int key, Decimal amount, QString &error) {
        return writeLine(database, SUpdateDuesAmount,
                         {{QStringLiteral("DUES_AMOUNT"), Variant(amount)},
                          {QStringLiteral("MEMBER_TABLE_ID"), Variant(key)}},
                         error);
    };
    return importAmountLines(Lines, DatabaseName, BetweenLines, {}, update);
}

// Differs from the shared loop in that the amount is the third field and the division comes from
// the fourth. Zero and negative amounts are inserted too; the sign is not tested as in the
// vacation import.
TImportResult ImportPCFReceiptLines(const QStringList &Lines, const QDate &DepositDate,
                                    const QString &DatabaseName, const TBetweenLines &BetweenLines)
{
    TDatabase &database = databaseNamed(DatabaseName);
    govIdService();
    TImportResult result;
    TransactionScope transaction(database);
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const QString &line = Lines[i];
        const QStringList fields = fieldsOf(line);
        if (fields.size() >= 4) {
            const QString &id = fields[0];
            const QString &name = fields[1];
            // Nine digits with two dashes make the 11 characters tested below; "12345" stays five
            // long, gets key -1 without a query and ends among the unmatched lines.
            const QString dashed = DashedGovId(id);
            // Only a complete number can belong to a member: others are not looked up.
            const int key =
                dashed.size() == 11
                    ? FindMemberByGovId(dashed, fields[3], SMemberBySSNForPCF, DatabaseName)
                    : -1;
            const QString who = id + QStringLiteral(" (") + name + QStringLiteral(")");
            const QString where = lineLabel(i);
            Decimal amount;
            QString error;
            if (key < 0) {
                result.Errors << where + SCannotFindMember + who;
                // The raw line is kept for unmatched members alone; a bad amount or a refused
                // insert leaves just an error text.
                result.UnmatchedLines << line;
            } else if (!ParseImportAmount(fields[2], amount)) {
                result.Errors << where + SInvalidCurrencyAmount + fields[2] + SListedFor + who;
            } else if (writeLine(database, SInsertPCFReceipt,
                                 {{QStringLiteral("MEMBER_TABLE_ID"), Variant(key)},
                                  {QStringLiteral("AMOUNT"), Variant(amount)},
                                  {QStringLiteral("RECEIPT_DATE"), Variant(DepositDate)}},
                                 error)) {
                ++result.Count;
            } else {
                result.Errors << where + SProblemInsertingPCF + who + SErrorText + error;
            }
        }
        if (BetweenLines)
            BetweenLines();
    }
    transaction.commit();
    return result;
}

QString VacationDuesSummary(const TImportResult &Result)
{
    return withErrors(SImportComplete + QString::number(Result.Count) + SRecordsImported,
                      SErrorsRecorded, Result.Errors);
}

QString PensionAmountSummary(const TImportResult &Result)
{
    return withErrors(SImportComplete + QString::number(Result.Count) + SRecordsUpdated,
                      SErrorsRecorded, Result.Errors);
}

QString PCFReceiptSummary(const TImportResult &Result, const QString &ErrorFileName)
{
    return withErrors(SImportComplete + QString::number(Result.Count) + SPCFRecordsInserted,
                      SErrorsSaved + ErrorFileName + QStringLiteral(". "), Result.Errors);
}

// QSaveFile writes to a temporary file and replaces the target on commit, so an existing error
// file survives a failed write.
void WriteImportErrorFile(const QString &FileName, const QStringList &Lines)
{
    QSaveFile file(FileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&file);
        for (const QString &line : Lines)
            out << line << '\n';
        // The stream buffers its text; without this flush the commit could replace the file before
        // the last lines reached it.
        out.flush();
        if (file.commit())
            return;
    }
    throw Exception(SCannotWriteErrorFile + FileName);
}

} // namespace edition_imports
