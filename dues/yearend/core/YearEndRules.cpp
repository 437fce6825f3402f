/*
 * Holds the database work of the year-end windows: quarterly charges, balance adjustments,
 * terminations, the adjustment file import, charge batch removal and the check-off clean-up.
 * Statements go through the small helpers at the top, which bind values as parameters and turn
 * database nulls into plain defaults. Methods that write open a transaction or savepoint first and
 * commit last, so an exception in between skips the commit. How much one commit covers differs: a
 * division, a whole termination run, one line of the file or one member.
 */
#include "dues/yearend/core/YearEndRules.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/HarborneUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/FileReaders.h"
#include "platform/sql/TransactionScope.h"

#include <QRegularExpression>
#include <memory>

using namespace yearend_messages;
using namespace yearend_sql;
using Genutil::TSQLParamValues;

namespace yearend {

namespace {

// Gives a reference, so callers need no null check: an unknown name ends in an exception here,
// before they start a transaction.
TDatabase &databaseNamed(const QString &name)
{
    TDatabase *database = Session.FindDatabase(name);
    if (!database)
        throw Exception(sqldataset_messages::SNoDataBaseFor + name);
    return *database;
}

/// A statement of this unit. The quote fix stays off: the texts hold no values, and one names
/// the reserved column COMMENT in double quotes.
std::unique_ptr<TLiteQuery> query(const QString &sql, const TSQLParamValues &params,
                                  const QString &databaseName)
{
    auto q = std::make_unique<TLiteQuery>();
    q->SetDatabaseName(databaseName);
    q->SetCheckQuoteProblem(false);
    q->SQL().Add(sql);
    // Parameters are looked up by name in the statement, so its text has to be added before they
    // are set.
    for (const auto &[name, value] : params)
        q->ParamByName(name).SetValue(value);
    return q;
}

void exec(const QString &sql, const TSQLParamValues &params, const QString &databaseName)
{
    query(sql, params, databaseName)->ExecSQL();
}

/// The first column of the first row as an integer (0 without a row).
int firstInteger(const QString &sql, const TSQLParamValues &params, const QString &databaseName)
{
    auto q = query(sql, params, databaseName);
    q->Open();
    // A result without rows counts as 0. The methods that create charges read their count through
    // this, inside their own transaction.
    const int value = q->Eof() ? 0 : q->Fields()[0]->AsInteger();
    q->Close();
    return value;
}

Variant optionalText(const std::optional<QString> &text)
{
    // An unset filter is sent as null and not as an empty text, which would be a value to compare
    // with.
    return text ? Variant(*text) : Variant::null();
}

QString fieldText(TLiteQuery &q, const char *name)
{
    return q.FieldByName(QString::fromLatin1(name))->AsString();
}

Decimal fieldMoney(TLiteQuery &q, const char *name)
{
    const Variant value = q.FieldByName(QString::fromLatin1(name))->Value();
    // A null amount becomes 0, which writeOff then treats as nothing to write off.
    return value.isNull() ? Decimal() : q.FieldByName(QString::fromLatin1(name))->AsCurrency();
}

QDate fieldDate(TLiteQuery &q, const char *name)
{
    TField *field = q.FieldByName(QString::fromLatin1(name));
    // A null becomes an invalid QDate. DefaultEffectiveDate passes that on, and TerminateMembers
    // skips a member whose date is invalid.
    return field->IsNull() ? QDate() : field->AsDateTime().toDate();
}

} // namespace

// ---------------------------------------------------------------------- quarterly charges

QDate QuarterEnd(const QDate &Date)
{
    // Integer division finds the quarter: May gives (5 - 1) / 3 = 1, then 1 * 3 + 3 = 6, so June.
    // December gives 3 * 3 + 3 = 12.
    const int lastMonth = ((Date.month() - 1) / 3) * 3 + 3;
    // The first of the month is a date that exists in every month, and it supplies the month's
    // length, so May 2025 ends at June 30.
    const QDate first(Date.year(), lastMonth, 1);
    return QDate(Date.year(), lastMonth, first.daysInMonth());
}

int CreateDivisionQuarterlyDues(const QString &DivisionCode, const QDate &QuarterDate,
                                const QDateTime &ChargeDate, const QString &DatabaseName)
{
    // One transaction per division, committed after the count has been read.
    TransactionScope transaction(databaseNamed(DatabaseName));
    const int count = firstInteger(SQuarterlyDues,
                                   {{QStringLiteral("DIVISION_CODE"), Variant(DivisionCode)},
                                    {QStringLiteral("QUARTER_DATE"), Variant(QuarterDate)},
                                    {QStringLiteral("CHARGE_DATE"), Variant(ChargeDate)}},
                                   DatabaseName);
    transaction.commit();
    return count;
}

QString CreateQuarterlyCharges(const QVector<TQuarterlyDivision> &Divisions,
                               const QDate &QuarterDate, const QDateTime &ChargeDate,
                               const QString &DatabaseName)
{
    QString result;
    // Each division is committed on its own. If the third one throws, the charges of the first two
    // stay, but the text collected so far does not reach the caller.
    for (const TQuarterlyDivision &division : Divisions) {
        const int count =
            CreateDivisionQuarterlyDues(division.Code, QuarterDate, ChargeDate, DatabaseName);
        result +=
            QString::number(count) + SChargesCreatedFor + division.Caption + QLatin1Char('\n');
    }
    return result;
}

// ---------------------------------------------------------------------- balance adjustments

TSQLParamValues BalanceAdjustmentParams(const TBalanceSelection &Selection)
{
    return {{QStringLiteral("IN_YEAR"), Variant(Selection.Year)},
            {QStringLiteral("FILTER_DIVISION_CODE"), optionalText(Selection.DivisionCode)},
            {QStringLiteral("FILTER_EMPLOYER_CODE"), optionalText(Selection.EmployerCode)}};
}

int CreateBalanceAdjustments(const TBalanceSelection &Selection, const QString &DatabaseName)
{
    TransactionScope transaction(databaseNamed(DatabaseName));
    // Carries the same selection as BalanceAdjustmentParams, but this statement uses other
    // parameter names, so the two lists cannot be shared. A new filter has to be added to both.
    const int count = firstInteger(
        SCreateBalanceAdjustments,
        {{QStringLiteral("IN_DATE"), Variant(Selection.Year)},
         {QStringLiteral("SELECTED_DIVISION_CODE"), optionalText(Selection.DivisionCode)},
         {QStringLiteral("SELECTED_EMPLOYER_CODE"), optionalText(Selection.EmployerCode)}},
        DatabaseName);
    transaction.commit();
    return count;
}

int CreateInactiveBalanceAdjustments(int &ChargeBatchKey, const QString &DatabaseName)
{
    TransactionScope transaction(databaseNamed(DatabaseName));
    // The key is given to the caller through the reference before any charge is made. After an
    // exception it already holds a number whose charges were not committed, so it counts only when
    // the method returns.
    ChargeBatchKey =
        Genutil::GetNextGeneratedValue(QStringLiteral("CHARGE_BATCH_TABLE_ID"), DatabaseName);
    const int count =
        firstInteger(SCreateInactiveBalanceAdjustments,
                     {{QStringLiteral("cbtid"), Variant(ChargeBatchKey)}}, DatabaseName);
    transaction.commit();
    return count;
}

// ---------------------------------------------------------------------- termination

QVector<TSuspendedMember> ReadSuspendedMembers(const QString &DatabaseName)
{
    auto q = query(SSuspendedMembers, {}, DatabaseName);
    q->Open();
    QVector<TSuspendedMember> members;
    // Effective date and processed flag are not read here: they belong to the window, which fills
    // them in later.
    for (; !q->Eof(); q->Next()) {
        TSuspendedMember m;
        m.MemberTableID = q->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
        m.DivisionCode = fieldText(*q, "MEMBER_DIVISION_CODE");
        m.LastName = fieldText(*q, "LAST_NAME");
        m.SuspensionDate = fieldDate(*q, "SUSPENION_DATE");
        m.DuesBalance = fieldMoney(*q, "DUES_BALANCE");
        m.InitBalance = fieldMoney(*q, "INIT_BALANCE");
        m.KrqId = fieldText(*q, "KRQ_ID");
        m.MemberType = fieldText(*q, "MEMBER_TYPE");
        m.MemberId = fieldText(*q, "MEMBER_ID");
        m.FirstName = fieldText(*q, "FIRST_NAME");
        members << m;
    }
    q->Close();
    return members;
}

QDate DefaultEffectiveDate(const QDate &SuspensionDate)
{
    // Qt moves to the last valid day when the target month is shorter: February 29, 2024 gives
    // February 28, 2025. An invalid date stays invalid, so a member without a suspension date
    // stays undated.
    return SuspensionDate.addMonths(12);
}

namespace {

// Cancels a balance with an opposite charge dated at the termination: 120.00 owed is written as
// -120.00, and a credit of -15.00 as 15.00. It runs inside the transaction of TerminateMembers and
// must not commit by itself.
void writeOff(const TSuspendedMember &member, const QString &code, Decimal balance,
              const QString &databaseName)
{
    // A settled balance leaves no charge and no note, and uses up no key.
    if (balance == Decimal())
        return;
    // The key is fetched first because the charge and its note both carry it.
    const int key = firstInteger(SNextChargeKey, {}, databaseName);
    exec(STerminationCharge,
         {{QStringLiteral("CHARGE_TABLE_ID"), Variant(key)},
          {QStringLiteral("MEMBER_TABLE_ID"), Variant(member.MemberTableID)},
          {QStringLiteral("CHARGE_CODE"), Variant(code)},
          {QStringLiteral("CHARGE_DATE"), Variant(member.EffectiveDate)},
          {QStringLiteral("CHARGE_AMOUNT"), Variant(Decimal() - balance)},
          {QStringLiteral("CHARGE_SUBCODE"), Variant(member.DivisionCode)}},
         databaseName);
    exec(SChargeNote,
         {{QStringLiteral("CHARGE_TABLE_ID"), Variant(key)},
          {QStringLiteral("CHARGE_NOTE"), Variant(STermNote)}},
         databaseName);
}

} // namespace

// Terminates the members that have a valid date and are not yet processed, all in one transaction,
// and returns how many there were. Each gets an activity record and a charge against each balance
// that is not 0. Rows without a date are passed over without an error.
int TerminateMembers(QVector<TSuspendedMember> &Members,
                     const std::function<void(int Position)> &Progress, const QString &DatabaseName)
{
    TDatabase &database = databaseNamed(DatabaseName);
    // Work still open on this connection is committed first, so the terminations get a transaction
    // of their own and a failure among them does not undo it.
    if (database.InTransaction()) {
        try {
            database.Commit();
        } catch (const Exception &e) {
            throw Exception(SErrorTerminating + QLatin1Char('\n') + e.Message());
        }
    }
    // Rows are remembered here and flagged only after the commit. Flagging them in the loop would
    // make a retry skip members whose changes were never committed.
    QVector<int> done;
    try {
        TransactionScope transaction(database);
        for (int i = 0; i < Members.size(); ++i) {
            const TSuspendedMember &member = Members[i];
            // The processed check keeps a second run over the same list from writing the activity
            // and the charges twice.
            if (!member.EffectiveDate.isValid() || member.Processed)
                continue;
            exec(STerminationActivity,
                 {{QStringLiteral("MEMBER_TABLE_ID"), Variant(member.MemberTableID)},
                  {QStringLiteral("ACTIVITY_DATE"), Variant(member.EffectiveDate)},
                  {QStringLiteral("MEMBER_DIVISION_CODE"), Variant(member.DivisionCode)}},
                 DatabaseName);
            // The code tells the two charges apart: "A" for the dues balance and "2" for the
            // initiation balance.
            writeOff(member, QStringLiteral("A"), member.DuesBalance, DatabaseName);
            writeOff(member, QStringLiteral("2"), member.InitBalance, DatabaseName);
            done << i;
            if (Progress)
                Progress(i + 1);
        }
        transaction.commit();
    } catch (const EAbort &) {
        // This handler stands before the one for Exception, so an abort goes on unchanged and does
        // not get the termination message.
        throw;
    } catch (const Exception &e) {
        throw Exception(SErrorTerminating + QLatin1Char('\n') + e.Message());
    }
    // The commit has succeeded, so the flags now agree with the database.
    for (int i : done)
        Members[i].Processed = true;
    return int(done.size());
}

// ---------------------------------------------------------------------- year-end adjustment file

TYearEndLine SplitYearEndLine(const QString &Line)
{
    TStringList fields;
    // The extra commas make sure a short line still has three columns: "12345,25.00" gives the ID,
    // the adjustment and an empty dues text. Further columns are ignored.
    ParseStringIntoStringList(Line + QStringLiteral(",,,"), fields, u',', false, false);
    const QStringList columns = fields.toQStringList();
    TYearEndLine result;
    result.Id = columns.value(0).trimmed();
    result.AdjustText = columns.value(1).trimmed();
    result.DuesText = columns.value(2).trimmed();
    return result;
}

QDate YearEndDate(int Year)
{
    return QDate(Year, 12, 31);
}

namespace {

const QString dashes = QString(31, u'-');

/// The member found for a line: key (-1 none), division and dues amount.
struct TFoundMember
{
    // Stays -1 when no query was run as well as when the query found nothing; callers need not
    // tell the two apart.
    int Key = -1;
    QString Division;
    // Kept as text because it is only written to the log as the old amount.
    QString DuesAmount;
    // The column searched and the value used, for the log of the line.
    QString Field;
    QString Value;
};

IGovIdService &govIdService()
{
    IGovIdService *service = GovIdService();
    if (!service)
        throw Exception(govid_messages::SNoGovIdService);
    // Checked at every use, so callers receive a service that has passed its own initialization
    // check.
    service->CheckInitialized();
    return *service;
}

// Looks up a member within one division, by member number or by government ID depending on the
// length of the text. The search field and value are filled in even when nobody is found, so the
// log can show what was tried.
TFoundMember findMember(const QString &id, const QString &division, const QString &databaseName)
{
    TFoundMember found;
    QString sql;
    Variant value;
    // Fewer than 9 characters means a member number: "12345" is searched as a number, while
    // "123456789" and "123-45-6789" are taken as government IDs.
    if (id.size() < 9) {
        found.Field = QStringLiteral("FVOX_Member_Id");
        found.Value = id;
        // The column is a number: an identification that is none cannot match anybody.
        bool isNumber = false;
        // At most 8 characters get here, so a text of digits always fits an int and the conversion
        // fails only for text that is no whole number.
        const int number = id.toInt(&isNumber);
        if (!isNumber)
            return found;
        sql = SMemberByFvox;
        value = Variant(number);
    } else {
        found.Field = QStringLiteral("Member_id");
        // Other characters are stripped and the dashes put back, so that the ID has one form
        // however the file wrote it. Encrypt needs that same form each time for its result to
        // match.
        found.Value = Genutil::AddSSNDashes(Genutil::StripNonNumericCharacters(id), false, true);
        sql = SMemberByGovId;
        // The query compares encrypted values, so the plain ID is not sent to the database.
        value = Variant(govIdService().Encrypt(found.Value));
    }
    auto q =
        query(sql, {{QStringLiteral("ID"), value}, {QStringLiteral("DIVISION"), Variant(division)}},
              databaseName);
    q->Open();
    // Columns are read by position: key, division, dues amount. Both member queries have to return
    // them in that order, and the first row is the one used.
    if (!q->Eof()) {
        found.Key = q->Fields()[0]->AsInteger();
        found.Division = q->Fields()[1]->AsString();
        found.DuesAmount = q->Fields()[2]->AsString();
    }
    q->Close();
    return found;
}

bool hasAmountCharacter(const QString &text)
{
    static const QRegularExpression amountChar(QStringLiteral("[0-9.\\-]"));
    // A rough test for any digit, dot or minus sign. "none" fails here, while "12x" passes and is
    // left to readAmount to judge.
    return text.contains(amountChar);
}

/// The amount of a column (an empty one is 0); nullopt when the text is no amount the file
/// may hold. Adjustments may be credits; a dues rate is never below 0.
std::optional<Decimal> readAmount(const QString &text, bool negatives)
{
    TAmountFormat format;
    format.Negatives = negatives;
    Decimal amount;
    if (!ReadFileAmount(text, format, amount))
        return std::nullopt;
    return amount;
}

// One import from start to end. It keeps references to the options and hooks, so both must outlive
// it, and the counters are not reset, so an object serves for a single call of run.
class YearEndRun
{
public:
    YearEndRun(const TYearEndOptions &options, const TYearEndHooks &hooks,
               const QString &databaseName)
        : m_options(options), m_hooks(hooks), m_databaseName(databaseName)
    {
    }

    TYearEndResult run(const QStringList &lines);

private:
    void log(const QString &text) { m_result.Debug << text; }
    void error(int lineNumber, const QString &line, const QString &message)
    {
        ++m_result.Bad;
        log(message);
        m_result.Audit << QStringLiteral("Error Line ") + QString::number(lineNumber) +
                              QLatin1Char(':') + QString::number(m_result.Bad) +
                              QStringLiteral(" : ") + line;
    }
    void line(int lineNumber, const QString &text, const TYearEndLine &fields);
    /// `dues` null: the member's dues amount stays.
    bool write(int memberKey, int chargeKey, Decimal adjust, const Decimal *dues);
    void summarize();

    const TYearEndOptions &m_options;
    const TYearEndHooks &m_hooks;
    QString m_databaseName;
    TYearEndResult m_result;
    // True once the batch record is committed. It is written together with the first successful
    // line, so a file without one leaves no empty batch.
    bool m_batchWritten = false;
    // Lines that passed the column checks, whether or not a member was found. Progress is first
    // reported once there is one.
    int m_processed = 0;
};

TYearEndResult YearEndRun::run(const QStringList &lines)
{
    // The database, the options and the ID service are checked before a batch number is drawn or a
    // line is read, so a wrong setup stops the import with nothing written.
    TDatabase &database = databaseNamed(m_databaseName);
    if (m_options.DivisionCode.trimmed().isEmpty())
        throw Exception(SSelectDivision);
    if (m_options.FileName.isEmpty())
        throw Exception(SSelectFile);
    govIdService();
    log(QStringLiteral("DatabaseName = ") + database.DatabaseName());
    // A validity check writes nothing and so draws no batch number.
    if (!m_options.ValidateOnly)
        m_result.BatchKey =
            Genutil::GetNextGeneratedValue(QStringLiteral("CHARGE_BATCH_TABLE_ID"), m_databaseName);
    if (m_options.Note.trimmed().isEmpty())
        log(SNoteBlank);
    log(QStringLiteral("Selected year is : ") + QString::number(m_options.Year));
    log(QStringLiteral("Division ") + m_options.DivisionCode.trimmed() + QStringLiteral(" : ") +
        m_options.DivisionText);
    log(QStringLiteral("Import File : ") + m_options.FileName);
    log(QStringLiteral("Note : ") + m_options.Note);
    log(m_options.ValidateOnly ? QStringLiteral("Validity Check Only")
                               : QStringLiteral("Adjustment Charge Batch Number: ") +
                                     QString::number(m_result.BatchKey));
    // Asked after the settings are logged and before the first line. On refusal the result holds
    // the log and the canceled flag, but no summary. Without a hook the import goes on.
    if (m_hooks.Confirm && !m_hooks.Confirm()) {
        log(SUserCanceled);
        m_result.Canceled = true;
        return m_result;
    }
    m_result.Lines = int(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const TYearEndLine fields = SplitYearEndLine(lines[i]);
        // A line whose first column is STOP, in any case, ends the import; it and the lines after
        // it are not handled.
        if (fields.Id.compare(QStringLiteral("STOP"), Qt::CaseInsensitive) == 0)
            break;
        // Line numbers in the messages start at 1, as a user counts them in the file.
        line(i + 1, lines[i], fields);
        if (m_hooks.Progress && m_processed > 0)
            m_hooks.Progress(int(qint64(i + 1) * 100 / lines.size()));
    }
    summarize();
    return m_result;
}

// Checks one line, finds its member and hands it to write. Each failed check records one error and
// returns, so a line is counted as bad at most once and the import goes on with the next.
void YearEndRun::line(int n, const QString &text, const TYearEndLine &fields)
{
    const QString number = QString::number(n);
    log(dashes);
    log(QStringLiteral("Line ") + number + QStringLiteral(" : ") + text);
    log(QStringLiteral("   Search  ID  : ") + fields.Id);
    log(QStringLiteral("   Adjust Amt  : ") + fields.AdjustText);
    log(QStringLiteral("   Dues   Amt  : ") + fields.DuesText);
    const QString skipped = QStringLiteral(">>> Skipped Line ") + number;
    // Tested before the ID, since a blank line has no ID either and would get the less exact
    // message.
    if (text.trimmed().isEmpty())
        return error(n, text, skipped + QStringLiteral("  because it is blank"));
    if (fields.Id.isEmpty())
        return error(n, text, skipped + QStringLiteral("  Because Member_Id/FVOX_ID is blank"));
    // An empty adjustment passes this test, is read as 0 and is refused by the zero check below.
    if (!fields.AdjustText.isEmpty() && !hasAmountCharacter(fields.AdjustText))
        return error(n, text,
                     skipped + QStringLiteral("  because it does not have both an ID and Amount"));
    const std::optional<Decimal> adjust = readAmount(fields.AdjustText, true);
    if (!adjust)
        return error(n, text, skipped + SAdjustmentNotAnAmount + fields.AdjustText);
    if (*adjust == Decimal())
        return error(n, text, skipped + QStringLiteral("  because Adjustment Amount is 0"));
    // An empty dues column is valid and reads as 0, which means no change of the dues amount.
    const std::optional<Decimal> duesText = readAmount(fields.DuesText, false);
    if (!duesText)
        return error(n, text, skipped + SDuesNotAnAmount + fields.DuesText);
    const Decimal dues = *duesText;
    // From one cent up the column is a new rate: "35.00" updates the member, while "0" and an
    // empty column leave the old amount.
    const bool newDues = dues >= Decimal::fromString(QStringLiteral("0.01"));
    ++m_processed;
    const TFoundMember member =
        findMember(fields.Id, m_options.DivisionCode.trimmed(), m_databaseName);
    log(QStringLiteral("Search Field = ") + member.Field + QStringLiteral(" ,  value = ") +
        member.Value);
    log(QStringLiteral("Member_Table_Id = ") + QString::number(member.Key));
    log(QStringLiteral("Division = ") + m_options.DivisionCode.trimmed() + QStringLiteral(" : ") +
        member.Division);
    log(QStringLiteral("Old Dues_Amount = ") + member.DuesAmount);
    // A validity check comes this far too, so unknown members are found without writing anything.
    if (member.Key < 0)
        return error(n, text, SMemberNotFound);
    const int chargeKey =
        Genutil::GetNextGeneratedValue(QStringLiteral("CHARGE_TABLE_ID"), m_databaseName);
    log(QStringLiteral("Charge_Table_Id_gen current value : ") + QString::number(chargeKey));
    // In a validity check write returns false without trying, so the second condition keeps that
    // from being counted as a failed update.
    if (!write(member.Key, chargeKey, *adjust, newDues ? &dues : nullptr) &&
        !m_options.ValidateOnly)
        error(n, text, SDatabaseUpdateFailed);
}

// Writes the charge, its note and, if given, the new dues amount for one member. Database errors
// are logged and answered with false, so one bad line does not end the import; an abort passes
// through and does.
bool YearEndRun::write(int memberKey, int chargeKey, Decimal adjust, const Decimal *dues)
{
    if (m_options.ValidateOnly)
        return false;
    const QDate yearDate = YearEndDate(m_options.Year);
    const QString division = m_options.DivisionCode.trimmed();
    try {
        // One line is one unit: it is written whole or not at all, and lines before stay.
        SavepointScope unit(databaseNamed(m_databaseName));
        // The batch record goes into the same unit as the first line and before its charge, which
        // refers to the batch key.
        if (!m_batchWritten)
            exec(SInsertChargeBatch,
                 {{QStringLiteral("CHARGE_BATCH_TABLE_ID"), Variant(m_result.BatchKey)},
                  {QStringLiteral("BATCH_CODE"),
                   Variant(QStringLiteral("Year-end adjustments ") + division + QLatin1Char(' ') +
                           QString::number(m_options.Year))},
                  {QStringLiteral("BATCH_PERIOD"), Variant(yearDate)}},
                 m_databaseName);
        // The amount is stored with the opposite sign: an adjustment of 25.00 becomes a charge of
        // -25.00, and one of -10.00 a charge of 10.00.
        exec(SInsertAdjustment,
             {{QStringLiteral("CHARGE_TABLE_ID"), Variant(chargeKey)},
              {QStringLiteral("CHARGE_BATCH_TABLE_ID"), Variant(m_result.BatchKey)},
              {QStringLiteral("MEMBER_TABLE_ID"), Variant(memberKey)},
              {QStringLiteral("YEAR_DATE"), Variant(yearDate)},
              {QStringLiteral("CHARGE_AMOUNT"), Variant(Decimal() - adjust)},
              {QStringLiteral("CHARGE_SUBCODE"), Variant(division)}},
             m_databaseName);
        log(QStringLiteral("Charge record added"));
        exec(SInsertAdjustmentNote,
             {{QStringLiteral("CHARGE_TABLE_ID"), Variant(chargeKey)},
              {QStringLiteral("CHARGE_NOTE"), Variant(m_options.Note)}},
             m_databaseName);
        log(QStringLiteral("Charge_Note record added"));
        if (dues)
            exec(SUpdateDuesAmount,
                 {{QStringLiteral("DUES_AMOUNT"), Variant(*dues)},
                  {QStringLiteral("MEMBER_TABLE_ID"), Variant(memberKey)}},
                 m_databaseName);
        log(QStringLiteral("Member Table Updated"));
        unit.commit();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        log(QStringLiteral("Exception on Database Updates \n") + e.Message());
        return false;
    }
    // Set only after the commit. Set any earlier, a failed first line would lose the batch record
    // while later lines took it as written.
    m_batchWritten = true;
    ++m_result.Updated;
    log(QStringLiteral("Update Successful"));
    return true;
}

void YearEndRun::summarize()
{
    // Runs after the last line, as it needs the final counts. The same texts close the audit list,
    // below its error lines.
    QStringList &s = m_result.Summary;
    s << QStringLiteral("Records to Process : ") + QString::number(m_result.Lines);
    if (m_options.ValidateOnly) {
        s << QStringLiteral("Records Verified OK : ") +
                 QString::number(m_result.Lines - m_result.Bad);
        s << QStringLiteral("Records Failed Verification : ") + QString::number(m_result.Bad);
    } else {
        s << QStringLiteral("Records Updated : ") + QString::number(m_result.Updated);
        s << QStringLiteral("Records Failed to Update : ") + QString::number(m_result.Bad);
        s << QStringLiteral("Adjustment charge batch Number: ") +
                 QString::number(m_result.BatchKey);
    }
    m_result.Audit << s;
}

} // namespace

TYearEndResult ImportYearEndAdjustments(const QStringList &Lines, const TYearEndOptions &Options,
                                        const TYearEndHooks &Hooks, const QString &DatabaseName)
{
    TYearEndOptions options = Options;
    // A double quote in the note would end the note's text in a statement of the old system;
    // the note is still stored with single quotes, as users know it.
    options.Note.replace(QLatin1Char('"'), QLatin1Char('\''));
    // The run refers to the local copy of the options, which lives until the call is over; the
    // result is returned by value.
    return YearEndRun(options, Hooks, DatabaseName).run(Lines);
}

// ---------------------------------------------------------------------- charge batch removal

TBatchTotals ChargeBatchTotals(int BatchKey, const QString &DatabaseName)
{
    auto q = query(SBatchTotals, {{QStringLiteral("BATCH"), Variant(BatchKey)}}, DatabaseName);
    q->Open();
    TBatchTotals totals;
    // The first row is read without asking for the end of the data, so the statement must return a
    // row even for a batch without charges. A null sum there becomes 0.
    totals.Count = q->Fields()[0]->AsInteger();
    totals.Amount = q->Fields()[1]->IsNull() ? Decimal() : q->Fields()[1]->AsCurrency();
    q->Close();
    return totals;
}

// Deletes a batch with its notes and returns the number of charges removed, not counting notes. A
// batch with settled charges is refused as a whole.
int DeleteChargeBatch(int BatchKey, const QString &DatabaseName)
{
    const TSQLParamValues batch{{QStringLiteral("BATCH"), Variant(BatchKey)}};
    TransactionScope transaction(databaseNamed(DatabaseName));
    // Checked inside the transaction and before the first delete, so a refusal leaves the batch
    // untouched.
    if (firstInteger(SBatchSettled, batch, DatabaseName) > 0)
        throw Exception(SBatchHasSettledCharges.arg(BatchKey));
    // Notes go first because they belong to the charges by key; once the charges are gone, the
    // batch no longer leads to them.
    exec(SDeleteBatchNotes, batch, DatabaseName);
    const int deleted = query(SDeleteBatchCharges, batch, DatabaseName)->ExecSQL();
    transaction.commit();
    return deleted;
}

// ---------------------------------------------------------------------- check-off clean-up

QDate DefaultDCOCutoff(const QDate &Today)
{
    // Counts days, not months: March 31, 2025 gives December 31, 2024.
    return Today.addDays(-90);
}

QVector<TDCOMember> ReadDCOCleanup(const QDate &Cutoff, const QString &DatabaseName)
{
    auto q = query(SDCOCleanup, {{QStringLiteral("CutoffDate"), Variant(Cutoff)}}, DatabaseName);
    q->Open();
    QVector<TDCOMember> members;
    for (; !q->Eof(); q->Next())
        members << TDCOMember{q->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger(),
                              fieldText(*q, "MEMBER_DIVISION_CODE"), fieldText(*q, "LAST_NAME")};
    q->Close();
    return members;
}

void ClearDuesCheckOff(const QVector<TDCOMember> &Members, const QDateTime &Now,
                       const QString &DatabaseName)
{
    TDatabase &database = databaseNamed(DatabaseName);
    // Each member has a transaction of its own. If one fails, the exception ends the loop, the
    // members before it stay done and those after it are not touched. All records of a call carry
    // the same time.
    for (const TDCOMember &member : Members) {
        TransactionScope transaction(database);
        exec(SDCOActivity,
             {{QStringLiteral("MEMBER_TABLE_ID"), Variant(member.MemberTableID)},
              {QStringLiteral("ACTIVITY_DATE"), Variant(Now)},
              {QStringLiteral("MEMBER_DIVISION_CODE"), Variant(member.DivisionCode)}},
             DatabaseName);
        transaction.commit();
    }
}

} // namespace yearend
