/*
 * Charges the members found by a stored query, for one automatic charge definition. LoadDefinition
 * must come first: it reads the definition and charge type and splits the query into the column,
 * table and where texts that CheckQuery, CountMembers and Run use. Run locks the definition, makes
 * a charge batch and reads the members through a read-only cursor; for each one chargeMember
 * decides dates and quantities and computeOne has the calculator price every charge. The results
 * wait in memory as PendingMember records until commit writes them in groups, each member under a
 * savepoint, so one member's failure becomes an entry in Errors and the others stay. The schedule
 * moves only after the last group is committed.
 */
#include "processes/core/AutoChargeRun.h"

#include "data/core/zbvSQLClause.h"
#include "dues/engine/ChargeCalcForm.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "processes/core/ChargeSetupReader.h"
#include "processes/core/ProcessRunner.h"

#include <QLocale>
#include <QScopeGuard>

namespace autocharge_messages {
QString ConfirmCount(int count)
{
    return QLocale().toString(count) + QStringLiteral(" members will be affected.  Continue?");
}

QString Progress(int done, int count)
{
    return SCreating + QStringLiteral(" - ") + QLocale().toString(done) + QStringLiteral(" of ") +
           QLocale().toString(count);
}

// The count is written in plain digits here, while the two texts above use the locale's grouping.
QString Complete(int count)
{
    return QStringLiteral("Process complete. ") + QString::number(count) +
           QStringLiteral(" Members were affected");
}

QString Title(const QString &description)
{
    return QStringLiteral("You are about to charge for %1").arg(description);
}
} // namespace autocharge_messages

namespace processes {

namespace {

// PAID_THRU_FLAGS bit of a charge whose periods need not be consecutive.
constexpr int acDiscontinuousFlag = 4096;
// Charge keys taken from the sequence at a time.
constexpr int acKeyBlock = 100;

// The 14 parameters are bound by position in writeMember, so a change to the column list must be
// made there too. APPLIED and CHARGE_ORIGIN are constants and take no parameter.
const QString acChargeInsertSQL = QStringLiteral(
    "INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_BATCH_TABLE_ID, CHARGE_CODE, "
    "CHARGE_DATE, CHARGE_PERIOD, CHARGE_QUANTITY, PAID_THRU_DATE, APPLIED, CONTROL_FLAG, "
    "CHARGE_SUBCODE, CHARGE_AMOUNT, MASTER_CHARGE_AMOUNT, GROSS, EMPLOYER_CODE, CHARGE_ORIGIN) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'F', ?, ?, ?, ?, ?, ?, 'O')");
const QString acItemInsertSQL = QStringLiteral(
    "INSERT INTO CHARGE_ITEM (CHARGE_TABLE_ID, ITEM_NUMBER, ITEM_QUANTITY, ITEM_UNIT_COST, "
    "ITEM_AMOUNT, MEMBER_TABLE_ID, CHARGE_CODE) VALUES (?, ?, ?, ?, ?, ?, ?)");
// Moves the date only from the value the run read, so a concurrent change is not overwritten.
const QString acPaymentDateMoveSQL = QStringLiteral(
    "UPDATE MEMBER_PAYMENT_DATE SET CHARGE_THRU_DATE = ?, CHARGE_AMOUNT = NULL "
    "WHERE MEMBER_TABLE_ID = ? AND CHARGE_CODE = ? AND CHARGE_THRU_DATE IS NOT DISTINCT FROM ?");
// Tells apart the two reasons for a move that updates no row: the member has no row for the code,
// or the row holds another date.
const QString acPaymentDateExistsSQL = QStringLiteral(
    "SELECT COUNT(*) FROM MEMBER_PAYMENT_DATE WHERE MEMBER_TABLE_ID = ? AND CHARGE_CODE = ?");
const QString acPaymentDateInsertSQL = QStringLiteral(
    "INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, CHARGE_CODE, CHARGE_THRU_DATE) "
    "VALUES (?, ?, ?)");
// A row with the same member, code, date and field code is updated instead of added, so repeating
// a date does not make a duplicate.
const QString acHistoryInsertSQL = QStringLiteral(
    "UPDATE OR INSERT INTO MEMBER_HISTORY (MEMBER_TABLE_ID, CHARGE_CODE, HISTORY_DATE, "
    "FIELD_CODE, PARAMETER_STRING, CHARGE_TABLE_ID) VALUES (?, ?, ?, 'D', ?, ?) "
    "MATCHING (MEMBER_TABLE_ID, CHARGE_CODE, HISTORY_DATE, FIELD_CODE)");
// A zero TDateTime stands for no date and becomes null. The move's IS NOT DISTINCT FROM relies on
// this: a null old date matches a row whose date is null, which a plain equals sign would not.
fb::Value acDate(TDateTime d)
{
    return d.value() == 0 ? fb::Value() : fb::Value(d.toDate());
}

// Like acDate but keeps the time of day, which the charge date needs because charges of a run
// differ by seconds.
fb::Value acStamp(TDateTime d)
{
    return d.value() == 0 ? fb::Value() : fb::Value(d.toDateTime());
}

fb::Value acTextOrNull(const QString &s)
{
    return s.isEmpty() ? fb::Value() : fb::Value(s);
}

fb::TransactionOptions acReadOnly()
{
    fb::TransactionOptions o;
    o.readOnly = true;
    return o;
}

// Expects an upper case letter. Z counts as no period letter here because LoadDefinition treats it
// apart, as cumulative.
bool acIsPeriodLetter(const QString &letter)
{
    return !(letter.isEmpty() || letter == QLatin1String("T") || letter == QLatin1String("N") ||
             letter == QLatin1String("Z"));
}

} // namespace

// One computed charge held in memory until commit. A zero HistoryDate means that no history row is
// written for it.
struct AutoChargeRun::PendingCharge
{
    ChargeRow Charge;
    std::vector<ChargeItemRow> Items;
    Decimal Gross;
    QString Employer;
    TDateTime HistoryDate;
};

// Everything one member's write needs, so that commit can run without the query's row. The old and
// new charge-thru dates cover the whole member, however many charges there are.
struct AutoChargeRun::PendingMember
{
    int Member = 0;
    QString Name;
    QString MemberID;
    bool MovesPaymentDate = false;
    bool HadPaymentDate = false;
    TDateTime OldChargeThru;
    TDateTime NewChargeThru;
    QString HistoryValue;
    std::vector<PendingCharge> Charges;
};

// Prepared once a run and moved to each commit's transaction.
struct AutoChargeRun::Statements
{
    fb::Statement charge;
    fb::Statement item;
    fb::Statement move;
    fb::Statement exists;
    fb::Statement insertDate;
    fb::Statement history;
    fb::Statement savepoint;
    fb::Statement release;
    fb::Statement rollbackTo;
    // Preparing needs a transaction, so the caller lends one; the statements must be moved by
    // setTransaction before they write, since Run lends its read-only one.
    Statements(fb::Attachment &db, fb::Transaction &tr)
        : charge(db, tr, acChargeInsertSQL), item(db, tr, acItemInsertSQL),
          move(db, tr, acPaymentDateMoveSQL), exists(db, tr, acPaymentDateExistsSQL),
          insertDate(db, tr, acPaymentDateInsertSQL), history(db, tr, acHistoryInsertSQL),
          savepoint(db, tr, QStringLiteral("SAVEPOINT AUTO_CHARGE_MEMBER")),
          release(db, tr, QStringLiteral("RELEASE SAVEPOINT AUTO_CHARGE_MEMBER")),
          rollbackTo(db, tr, QStringLiteral("ROLLBACK TO SAVEPOINT AUTO_CHARGE_MEMBER"))
    {
    }
    // A statement added to this struct must be added to this list as well, or it would go on using
    // a transaction that has already ended.
    void setTransaction(fb::Transaction &tr)
    {
        for (fb::Statement *s : {&charge, &item, &move, &exists, &insertDate, &history, &savepoint,
                                 &release, &rollbackTo})
            s->setTransaction(tr);
    }
};

AutoChargeRun::AutoChargeRun(fb::Attachment &attachment, TChargeCalcForm &calculator)
    : m_db(attachment), m_calc(calculator)
{
}

AutoChargeRun::~AutoChargeRun() = default;

// Replaces the loaded definition and derives its flags from the charge type, all within one
// read-only transaction. Raises SNotFound with the code when there is no such row. The SQL text
// comes from the caller, not from the AUTO_CHARGE row.
void AutoChargeRun::LoadDefinition(const QString &code, const QString &sqlText)
{
    fb::Transaction t(m_db, acReadOnly());
    {
        fb::Statement q(m_db, t,
                        QStringLiteral("SELECT DESCRIPTION, CHARGE_CODE, METHOD, FREQUENCY, "
                                       "REMINDER_DAY, NEXT_CHARGE_DATE FROM AUTO_CHARGE WHERE "
                                       "AUTO_CHARGE_CODE = ?"));
        q.setValues({code});
        fb::ResultSet r = q.openCursor();
        if (!r.fetchNext())
            throw Exception(autocharge_messages::SNotFound + code);
        // Starting from a fresh definition keeps flags of an earlier load from surviving.
        m_def = AutoChargeDefinition();
        m_def.Code = code;
        m_def.Description = r.asString(0);
        m_def.ChargeCode = fb::trimTrailingBlanks(r.asString(1));
        m_def.Method = fb::trimTrailingBlanks(r.asString(2));
        m_frequency = fb::trimTrailingBlanks(r.asString(3));
        m_reminderDay = fb::trimTrailingBlanks(r.asString(4));
        m_def.NextChargeDate = r.isNull(5) ? TDateTime() : TDateTime::fromDateTime(r.asDateTime(5));
    }
    m_def.SQLText = sqlText;
    m_setup = ReadChargeSetup(m_db, t, m_def.ChargeCode);
    // A charge code without a type is read as a default row, so the lines below need no null
    // checks.
    const ChargeTypeRow *type = m_setup.FindType(m_def.ChargeCode);
    const ChargeTypeRow none;
    const ChargeTypeRow &ct = type ? *type : none;
    const QString letter = ct.DATE_VARIABLE_TYPE.toUpper();
    m_def.Cumulative = letter == QLatin1String("Z");
    m_def.PeriodBased = acIsPeriodLetter(letter);
    // Z works in monthly steps although it is not period based; T, N and an empty letter give
    // ptNone, and other letters are converted.
    m_def.PeriodType =
        m_def.PeriodBased ? StrToPeriodType(letter) : (m_def.Cumulative ? ptMonthly : ptNone);
    m_def.Discontinuous = (ct.PAID_THRU_FLAGS & acDiscontinuousFlag) != 0;
    m_def.UserInputsCost = ct.USER_INPUTS_COST == QLatin1String("T");
    // A restriction needs both a period type and a restriction period, because chargeMember cuts
    // the quantity by comparing the two.
    m_def.Restricted = m_def.PeriodType != ptNone && !ct.RESTRICTION_PERIOD.isEmpty();
    if (m_def.Restricted)
        m_def.RestrictionType = StrToPeriodType(ct.RESTRICTION_PERIOD);
    m_def.HistoryFieldCode = ct.FIELD_CODE;

    // The history field: a MEMBER column named by the charge type's history structure row.
    m_historyField.clear();
    // The field name is kept only when the structure row points at the MEMBER table. Otherwise
    // m_historyField stays empty, which switches off history for the run.
    if (!ct.FIELD_CODE.isEmpty()) {
        fb::Statement h(m_db, t,
                        QStringLiteral("SELECT TABLE_NAME, FIELD_NAME FROM "
                                       "MEMBER_HISTORY_STRUCTURE WHERE FIELD_CODE = ? AND "
                                       "CHARGE_CODE = ?"));
        h.setValues({ct.FIELD_CODE, m_def.ChargeCode});
        fb::ResultSet hr = h.openCursor();
        if (hr.fetchNext() && hr.asString(0).trimmed().toUpper() == QLatin1String("MEMBER"))
            m_historyField = hr.asString(1).trimmed().toUpper();
    }

    TzbvSQLParser parser;
    parser.SetSQL(sqlText);
    parser.Parse();
    const auto clause = [&](TSQLClause &c) { return c.Text().trimmed(); };
    // Strips the _1 suffix of table aliases, so MEMBER_1.LAST_NAME becomes MEMBER.LAST_NAME.
    // MemberSQL adds conditions written with the bare table name, and they fit only after this.
    m_columns = clause(parser.ColumnList()).replace(QStringLiteral("_1."), QStringLiteral("."));
    m_tables = clause(parser.TableList()).remove(QStringLiteral("_1"));
    m_where = clause(parser.WhereClause()).replace(QStringLiteral("_1."), QStringLiteral("."));
}

// Looks for the names as plain text in the stored column and table lists, ignoring case, and
// raises on the first one missing. Types that are neither period based nor cumulative need only
// the member key.
void AutoChargeRun::CheckQuery()
{
    const QString columns = m_columns.toUpper();
    if (!columns.contains(QLatin1String("MEMBER_TABLE_ID")))
        throw Exception(autocharge_messages::SNeedsMemberTableID);
    if (!m_def.PeriodBased && !m_def.Cumulative)
        return;
    if (!m_tables.toUpper().contains(QLatin1String("MEMBER_PAYMENT_DATE")))
        throw Exception(autocharge_messages::SNeedsPaymentDate);
    if (!columns.contains(QLatin1String("CHARGE_THRU_DATE")))
        throw Exception(autocharge_messages::SNeedsChargeThru);
    if (!columns.contains(QLatin1String("PAID_THRU_DATE")))
        throw Exception(autocharge_messages::SNeedsPaidThru);
}

// Uses the scheduled date for methods R and A when there is one, otherwise today. A definition
// without a period type is treated as monthly, so a period can still be proposed.
TDateTime AutoChargeRun::ProposedPeriod(TDateTime today) const
{
    const TzbvPeriodType p = m_def.PeriodType == ptNone ? ptMonthly : m_def.PeriodType;
    const bool scheduled =
        (m_def.Method == QLatin1String("R") || m_def.Method == QLatin1String("A")) &&
        m_def.NextChargeDate.value() != 0;
    return ForcePeriod(scheduled ? m_def.NextChargeDate : today, p);
}

// Builds both the count and the row query from the same conditions, so the number the user
// confirms follows the same rules as the run. When dateParam is given, it is set exactly when the
// text holds the date's question mark; the caller binds a value only then.
QString AutoChargeRun::MemberSQL(const AutoChargeAnswers &answers, bool count,
                                 std::optional<TDateTime> *dateParam) const
{
    QString sql = QStringLiteral("Select ") +
                  (count ? QStringLiteral("Count(MEMBER.MEMBER_TABLE_ID)") : m_columns) +
                  QStringLiteral(" FROM ") + m_tables;
    QString condition;
    // Up-to methods take members charged thru the previous period or earlier, cmContFromPeriod
    // only those charged thru exactly the previous period. Rows with a null Charge_Thru_Date meet
    // neither comparison and drop out. cmDiscontFromPeriod without ByChargeThruDate adds no date
    // condition.
    if (m_def.PeriodBased) {
        const bool upTo = answers.ChargeMethod == TAutoChargeMethod::cmContToPeriod ||
                          (answers.ChargeMethod == TAutoChargeMethod::cmDiscontFromPeriod &&
                           answers.ByChargeThruDate);
        const bool exactly = answers.ChargeMethod == TAutoChargeMethod::cmContFromPeriod;
        if (upTo)
            condition = QStringLiteral(" (MEMBER_PAYMENT_DATE.Charge_Thru_Date <= ?)");
        else if (exactly)
            condition = QStringLiteral(" (MEMBER_PAYMENT_DATE.Charge_Thru_Date = ?)");
        // The bound date lies one period before the answer: for a monthly type and a March period
        // it is a February date.
        if (dateParam && !condition.isEmpty())
            *dateParam = AddPeriod(answers.Period, m_def.PeriodType, -1, true);
    }
    // The stored where clause is kept whole in brackets, so an OR in it cannot take the date
    // condition apart.
    if (!m_where.isEmpty())
        sql += QStringLiteral(" WHERE (") + m_where + QLatin1Char(')');
    if (!condition.isEmpty())
        sql +=
            (m_where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + condition;
    return sql;
}

// Runs the count in a short read-only transaction of its own and never returns zero, since that
// raises SNoMembers.
int AutoChargeRun::CountMembers(const AutoChargeAnswers &answers)
{
    std::optional<TDateTime> date;
    const QString sql = MemberSQL(answers, true, &date);
    int count = 0;
    try {
        fb::Transaction t(m_db, acReadOnly());
        fb::Statement q(m_db, t, sql);
        if (date)
            q.setValues({acDate(*date)});
        fb::ResultSet r = q.openCursor();
        if (r.fetchNext())
            count = r.asInt(0);
    } catch (const fb::Error &e) {
        // A database error here usually comes from the stored query's text, so it gets its own
        // exception type with the server's message attached.
        throw EAutoChargeSQL(autocharge_messages::SSQLNotCorrect + QStringLiteral("\n\r") +
                             e.Message());
    }
    // Checked outside the try block, so finding no members is not reported as an SQL error.
    if (count == 0)
        throw Exception(autocharge_messages::SNoMembers);
    return count;
}

// Works only while Run has m_keyBlock set. Keys taken for a charge that is later dropped are not
// given back, so the numbers can have gaps.
int AutoChargeRun::nextChargeKey()
{
    // Keys come from the CHARGE sequence in blocks, so a run asks once per block; the sequence
    // is outside transactions, so the run's own transaction serves to ask.
    if (m_keyNext > m_keyLast) {
        fb::ResultSet r = m_keyBlock->openCursor();
        r.fetchNext();
        m_keyLast = r.asInt(0);
        r.close();
        // GEN_ID returns the last key of the block: a sequence at 500 gives 600, and the run hands
        // out 501 to 600 before asking again.
        m_keyNext = m_keyLast - acKeyBlock + 1;
    }
    return m_keyNext++;
}

// Prices one charge and appends it to the member. `thru` is where the member is charged to before
// this charge and `next` where it ends; both are empty for types without periods.
void AutoChargeRun::computeOne(const AutoChargeAnswers &answers, PendingMember &pending,
                               int quantity, TDateTime thru, TDateTime next, TDateTime paidThru)
{
    PendingCharge pc;
    ChargeRow &charge = pc.Charge;
    charge.CHARGE_TABLE_ID = nextChargeKey();
    charge.CHARGE_CODE = m_def.ChargeCode;
    if (m_def.PeriodBased)
        charge.CHARGE_PERIOD = next;
    charge.CHARGE_QUANTITY = quantity;
    charge.Editing = true;
    if (!m_historyField.isEmpty() && answers.CreateHistory)
        charge.CHARGE_SUBCODE = pending.HistoryValue;
    if (GetMemberGross)
        pc.Gross = GetMemberGross(pending.Member, next);
    if (GetMemberEmployer)
        pc.Employer = GetMemberEmployer(pending.Member).trimmed();

    // The calculator gets a store with just this member's row, filled from the run's dates instead
    // of the table. The charge-thru date is read back from the same row after the calculation.
    PaidThruStore store;
    PaidThruRow &row = store.Insert(pending.Member, m_def.ChargeCode);
    row.CHARGE_THRU_DATE = thru;
    row.PAID_THRU_DATE = paidThru;

    // m_record is filled by Run for the current member just before chargeMember, so this method
    // must not be called for any other member.
    const MemberRecord &member = m_record;
    ChargeCalcData data;
    data.Charge = &charge;
    data.ChargeItems = &pc.Items;
    data.Setup = &m_setup;
    data.PaidThru = &store;
    data.Member = &member;
    data.MemberWork = &member;
    m_calc.AutoCharge = true;
    if (BeforeCalculateCharge)
        BeforeCalculateCharge(m_calc);
    // Only discontinuous types pass the end date; the others pass an empty one.
    m_calc.ComputeCharge(pending.Member, QStringLiteral(" "), m_def.ChargeCode, 0, quantity, false,
                         data, m_def.Discontinuous ? next : TDateTime());
    // A charge the calculator marked as deleted is left out, and the member's payment date is not
    // moved for it.
    if (charge.Deleted)
        return;
    // A typed amount replaces the calculated one and folds the items into one. The last calculated
    // item serves as the pattern, so its remaining fields are kept; quantity 1 makes the unit cost
    // equal the amount when it is written.
    if (!m_def.PeriodBased && answers.TypedAmount) {
        const Decimal amount = *answers.TypedAmount;
        charge.CHARGE_AMOUNT = amount;
        ChargeItemRow item;
        if (!pc.Items.empty())
            item = pc.Items.back();
        item.ITEM_NUMBER = 1;
        item.ITEM_QUANTITY = 1;
        item.ITEM_AMOUNT = amount;
        item.CHARGE_CODE = m_def.ChargeCode;
        pc.Items.assign(1, item);
    }
    // The calculator's items may lack a code; the key and member must match the charge, as they
    // are stored with each item row.
    for (ChargeItemRow &item : pc.Items) {
        item.CHARGE_TABLE_ID = charge.CHARGE_TABLE_ID;
        item.MEMBER_TABLE_ID = pending.Member;
        if (item.CHARGE_CODE.isEmpty())
            item.CHARGE_CODE = m_def.ChargeCode;
    }
    // Discontinuous charges are paid thru their own period, and types without periods store no
    // date. Period charges that are not discontinuous keep the value left by the calculation.
    if (m_def.Discontinuous)
        charge.PAID_THRU_DATE = next;
    else if (!m_def.PeriodBased)
        charge.PAID_THRU_DATE = TDateTime();
    // Each further charge overwrites the new date, so after several charges the member's payment
    // date moves once, to the date of the last one.
    if (m_def.PeriodBased) {
        pending.MovesPaymentDate = true;
        pending.NewChargeThru = row.CHARGE_THRU_DATE;
        pc.HistoryDate = row.CHARGE_THRU_DATE;
    }
    pending.Charges.push_back(std::move(pc));
}

// Turns the answers into a start date and a quantity, then splits the quantity into charges: by
// restriction period if the type has one, otherwise by ChargeQuantityMethod. All charges of a
// member get the paid-thru date that was read from the query.
void AutoChargeRun::chargeMember(const AutoChargeAnswers &answers, int member, TDateTime chargeThru,
                                 TDateTime paidThru, bool hasPaymentDate, PendingMember &pending)
{
    pending.Member = member;
    pending.OldChargeThru = chargeThru;
    pending.HadPaymentDate = hasPaymentDate;
    const TzbvPeriodType p = m_def.PeriodType;
    int quantity = answers.Quantity;
    TDateTime thru;
    switch (answers.ChargeMethod) {
    case TAutoChargeMethod::cmContToPeriod:
        // The quantity differs per member here: it is the number of periods from the member's own
        // charge-thru date to the chosen period, and the typed quantity is ignored.
        quantity = PeriodCount(chargeThru, answers.Period, p);
        thru = chargeThru;
        break;
    case TAutoChargeMethod::cmContFromPeriod:
    case TAutoChargeMethod::cmDiscontFromPeriod:
        // Starts one period early so that the first charge ends in the chosen period: for March,
        // `thru` is in February and the next step lands in March.
        thru = AddPeriod(answers.Period, p, -1, true);
        break;
    default:
        break;
    }
    // Nothing to charge leaves Charges empty, and commit passes over such a member.
    if (quantity <= 0)
        return;
    // Cuts the quantity so that no charge goes beyond what the restriction period allows from its
    // start. With quantity 5 and limits of 2 and then 12, the charges are 2 and 3. This branch
    // comes before ChargeQuantityMethod, which has no effect on restricted types.
    if (m_def.Restricted) {
        int remaining = quantity;
        while (remaining > 0) {
            // The lower bound of 1 guarantees progress; a limit of zero would keep `remaining`
            // unchanged and the loop would not end.
            const int max =
                std::max(1, GetMaxQtyWithinPeriod(thru, p, m_def.RestrictionType, false));
            const int q = std::min(remaining, max);
            remaining -= q;
            const TDateTime next = AddPeriod(thru, p, q, true);
            computeOne(answers, pending, q, thru, next, paidThru);
            thru = next;
        }
        return;
    }
    if (ChargeQuantityMethod == TChargeQuantityMethod::cqmSeparate) {
        // One charge per period, each from where the one before ended.
        TDateTime next;
        // Cumulative types begin with both dates on the chosen period, then advance monthly. A
        // monthly period type with `thru` in February and quantity 3 gives charges ending in
        // March, April and May.
        if (m_def.Cumulative)
            thru = next = answers.Period;
        else if (m_def.PeriodBased)
            next = AddPeriod(thru, p, 1, true);
        for (int i = 0; i < quantity; ++i) {
            computeOne(answers, pending, 1, thru, next, paidThru);
            if (m_def.PeriodBased || m_def.Cumulative) {
                thru = AddPeriod(thru, p, 1, true);
                next = AddPeriod(next, p, 1, true);
            }
        }
        return;
    }
    // One charge of the whole quantity.
    TDateTime next;
    // The same February start with quantity 3 gives a single charge ending in May.
    if (m_def.Cumulative)
        thru = next = answers.Period;
    else if (m_def.PeriodBased)
        next = AddPeriod(thru, p, quantity, true);
    computeOne(answers, pending, quantity, thru, next, paidThru);
}

// Writes one member within the savepoint that commit has set; any exception leaves it to commit to
// undo the member's rows. The payment date goes first, so a member changed by someone else fails
// before any charge is inserted.
void AutoChargeRun::writeMember(Statements &s, PendingMember &m)
{
    const auto step = [&](const char *name) {
        if (BeforeStatement)
            BeforeStatement(QLatin1String(name), m.Member);
    };
    if (m.MovesPaymentDate) {
        step("MPD");
        s.move.setValues(
            {acDate(m.NewChargeThru), m.Member, m_def.ChargeCode, acDate(m.OldChargeThru)});
        // No row updated means either that the member has no row, which is then added, or that its
        // date is no longer the one the query read. The second case raises SChargeThruMoved,
        // because the charges were computed from the old date.
        if (s.move.execute() == 0) {
            s.exists.setValues({m.Member, m_def.ChargeCode});
            fb::ResultSet r = s.exists.openCursor();
            const bool exists = r.fetchNext() && r.asInt(0) > 0;
            // Closed at once so the shared statement can be executed again for the next member.
            r.close();
            if (exists)
                throw Exception(autocharge_messages::SChargeThruMoved);
            s.insertDate.setValues({m.Member, m_def.ChargeCode, acDate(m.NewChargeThru)});
            s.insertDate.executeWithoutCount();
        }
    }
    for (PendingCharge &pc : m.Charges) {
        const ChargeRow &c = pc.Charge;
        step("CHARGE");
        // The values follow the column order of acChargeInsertSQL. A zero gross and empty texts
        // are stored as null. Amounts are rounded half to even, so 2.345 becomes 2.34 and 2.355
        // becomes 2.36.
        s.charge.setValues(
            {c.CHARGE_TABLE_ID, m.Member, ChargeBatchTableID, c.CHARGE_CODE, acStamp(m_chargeDate),
             acStamp(c.CHARGE_PERIOD), c.CHARGE_QUANTITY, acStamp(c.PAID_THRU_DATE), c.CONTROL_FLAG,
             acTextOrNull(c.CHARGE_SUBCODE), c.CHARGE_AMOUNT.roundedHalfEven(2),
             c.MASTER_CHARGE_AMOUNT ? fb::Value(*c.MASTER_CHARGE_AMOUNT) : fb::Value(),
             pc.Gross == Decimal() ? fb::Value() : fb::Value(pc.Gross), acTextOrNull(pc.Employer)});
        // Each charge of the run has its own time, one second after the one before.
        m_chargeDate = TDateTime(m_chargeDate.value() + 1.0 / 86400.0);
        s.charge.executeWithoutCount();
        for (const ChargeItemRow &item : pc.Items) {
            step("CHARGE_ITEM");
            const Decimal amount = item.ITEM_AMOUNT.roundedHalfEven(2);
            // The unit cost is derived from the rounded amount: 10.00 for 3 gives 3.33.
            // ITEM_AMOUNT keeps the 10.00, so totals should be taken from it and not from unit
            // times quantity. A zero quantity skips the division.
            const Decimal unit = item.ITEM_QUANTITY
                                     ? (amount / Decimal(item.ITEM_QUANTITY)).roundedHalfEven(2)
                                     : amount;
            s.item.setValues({c.CHARGE_TABLE_ID, item.ITEM_NUMBER, Decimal(item.ITEM_QUANTITY),
                              unit, amount, m.Member, item.CHARGE_CODE});
            s.item.executeWithoutCount();
        }
        if (!m_historyField.isEmpty() && pc.HistoryDate.value() != 0) {
            step("MEMBER_HISTORY");
            s.history.setValues({m.Member, m_def.ChargeCode, acStamp(pc.HistoryDate),
                                 acTextOrNull(m.HistoryValue), c.CHARGE_TABLE_ID});
            s.history.executeWithoutCount();
        }
    }
}

// Writes the waiting members in one transaction and empties the list. The savepoint limits a
// failure to its member; an error in the commit itself escapes and ends the run, with earlier
// groups kept.
void AutoChargeRun::commit(Statements &s, std::vector<PendingMember> &pending)
{
    fb::Transaction t(m_db);
    // Must come before any statement runs, as they still belong to the transaction of the previous
    // group or to the read-only one.
    s.setTransaction(t);
    for (PendingMember &m : pending) {
        if (m.Charges.empty())
            continue;
        // Remembered so that a failed member's seconds are given back, and the next member's
        // charges continue from the same time.
        const TDateTime chargeDate = m_chargeDate;
        s.savepoint.executeWithoutCount();
        try {
            writeMember(s, m);
            s.release.executeWithoutCount();
        } catch (const Exception &e) {
            // Undoes the payment date, charges, items and history of this member together, leaving
            // the group's transaction usable.
            s.rollbackTo.executeWithoutCount();
            m_chargeDate = chargeDate;
            Errors.push_back({m.Name, m.MemberID, e.Message().left(200)});
        }
    }
    t.commit();
    pending.clear();
}

// Runs in the locking transaction because that one holds the AUTO_CHARGE row; an update from
// another transaction would conflict with it.
void AutoChargeRun::moveSchedule(fb::Transaction &lock)
{
    if (m_def.Method != QLatin1String("R") && m_def.Method != QLatin1String("A"))
        return;
    // Counts on from the scheduled date, not from the day of the run, so a late run does not shift
    // the rhythm. Today is used only when no date was set.
    TDateTime date = m_def.NextChargeDate;
    if (date.value() == 0)
        date = (Today ? Today() : Date()).dateOnly();
    // The defaults for an empty frequency and reminder day match those that COALESCE stores for
    // null columns.
    const TDateTime next =
        NextReminderDate(date, m_frequency.isEmpty() ? QStringLiteral("M") : m_frequency,
                         m_reminderDay.isEmpty() ? QStringLiteral("First") : m_reminderDay);
    m_db.execute(lock,
                 QStringLiteral("UPDATE AUTO_CHARGE SET NEXT_CHARGE_DATE = ?, REMINDER_DAY = "
                                "COALESCE(REMINDER_DAY, 'First'), FREQUENCY = COALESCE(FREQUENCY, "
                                "'M') WHERE AUTO_CHARGE_CODE = ?"),
                 {acStamp(next), m_def.Code});
}

// Returns the number of rows read, including members that failed or had nothing to charge.
// `memberCount` is used only in the progress text.
int AutoChargeRun::Run(const AutoChargeAnswers &answers, int memberCount)
{
    Errors.clear();
    // Stays open for the whole run, so the row lock keeps a second run of the same definition out
    // until the schedule has moved.
    fb::Transaction lock(m_db);
    try {
        m_db.queryValue(lock,
                        QStringLiteral("SELECT AUTO_CHARGE_CODE FROM AUTO_CHARGE WHERE "
                                       "AUTO_CHARGE_CODE = ? WITH LOCK"),
                        {m_def.Code});
    } catch (const fb::Error &) {
        throw Exception(autocharge_messages::SInUse);
    }

    {
        // The batch is committed on its own first, so the separate charge transactions can refer
        // to its key. It therefore remains even if the run ends early.
        fb::Transaction t(m_db);
        ChargeBatchTableID =
            m_db.queryValue(t, QStringLiteral("SELECT NEXT VALUE FOR CHARGE_BATCH_TABLE_ID FROM "
                                              "RDB$DATABASE"))
                .toInt();
        const QLocale locale;
        // The batch title is cut to 50 characters. Types that are not period based, cumulative
        // ones included, store the zero TDateTime as BATCH_PERIOD, not null.
        m_db.execute(
            t,
            QStringLiteral("INSERT INTO CHARGE_BATCH (CHARGE_BATCH_TABLE_ID, BATCH_CODE, "
                           "BATCH_DATE, BATCH_PERIOD, BATCH_OWNER, RECONCILED) VALUES "
                           "(?, ?, ?, ?, ?, 'F')"),
            {ChargeBatchTableID,
             (m_def.Description + QLatin1Char(' ') +
              locale.toString(answers.ChargeDateTime.toDate(), QLocale::ShortFormat) +
              QLatin1Char(' ') +
              locale.toString(answers.ChargeDateTime.toDateTime().time(), QLocale::LongFormat))
                 .left(50),
             acStamp(answers.ChargeDateTime),
             m_def.PeriodBased ? acStamp(answers.Period) : fb::Value(TDateTime().toDateTime()),
             acTextOrNull(UserID)});
        t.commit();
    }

    m_chargeDate = answers.ChargeDateTime;
    std::optional<TDateTime> date;
    const QString sql = MemberSQL(answers, false, &date);
    // The member cursor has its own transaction, so it stays open while the groups of charges are
    // committed in others.
    fb::Transaction read(m_db, acReadOnly());
    fb::Statement q(m_db, read, sql);
    if (date)
        q.setValues({acDate(*date)});
    // Finds a column by name because the stored query decides the order; gives -1 when it is
    // absent.
    const auto column = [&q](const char *name) {
        for (int i = 0; i < q.columnCount(); ++i) {
            if (q.column(i).name.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    const int idColumn = column("MEMBER_TABLE_ID");
    // The two date columns may be missing for types without periods; their values are then read as
    // empty dates.
    const int thruColumn = column("CHARGE_THRU_DATE");
    const int paidColumn = column("PAID_THRU_DATE");
    fb::Statement record(m_db, read, MemberRecordSQL);
    const MemberRecordReader recordReader(record);
    Statements statements(m_db, read);
    fb::Statement keyBlock(
        m_db, lock,
        QStringLiteral("SELECT GEN_ID(CHARGE_TABLE_ID, %1) FROM RDB$DATABASE").arg(acKeyBlock));
    // The statement is local to this call, so the guard clears the pointer on every way out,
    // exceptions included, before the statement is destroyed.
    m_keyBlock = &keyBlock;
    const auto keyBlockGone = qScopeGuard([this] { m_keyBlock = nullptr; });
    const bool withHistory = !m_historyField.isEmpty() && answers.CreateHistory;
    fb::ResultSet r = q.openCursor();
    std::vector<PendingMember> pending;
    int done = 0;
    while (r.fetchNext()) {
        PendingMember m;
        const int member = r.asInt(idColumn);
        m.Member = member;
        // An error while reading or computing a member is recorded and the loop goes on. Only
        // members computed without an error reach the waiting list.
        try {
            record.setValues({member});
            fb::ResultSet rr = record.openCursor();
            // Without the reset, a member whose record is not found would be priced with the data
            // of the one before.
            if (rr.fetchNext())
                recordReader.Read(rr, m_record);
            else
                m_record = MemberRecord();
            rr.close();
            const auto field = [this](const QString &name) {
                return m_record.Fields.value(name).trimmed();
            };
            m.Name = field(QStringLiteral("LAST_NAME")) + QStringLiteral(", ") +
                     field(QStringLiteral("FIRST_NAME"));
            m.MemberID = field(QStringLiteral("MEMBER_ID"));
            if (withHistory)
                m.HistoryValue = field(m_historyField);
            const bool hasDate = thruColumn >= 0 && !r.isNull(thruColumn);
            // The time of day is dropped so that period steps and the later comparison with the
            // stored date work on whole days.
            const TDateTime thru =
                hasDate ? TDateTime::fromDateTime(r.asDateTime(thruColumn)).dateOnly()
                        : TDateTime();
            const TDateTime paid = paidColumn >= 0 && !r.isNull(paidColumn)
                                       ? TDateTime::fromDateTime(r.asDateTime(paidColumn))
                                       : TDateTime();
            chargeMember(answers, member, thru, paid, hasDate, m);
            pending.push_back(std::move(m));
        } catch (const Exception &e) {
            // The member's computed charges are dropped with it.
            Errors.push_back({m.Name, m.MemberID, e.Message().left(200)});
        }
        ++done;
        if (done % 10 == 0 && ShowProgress)
            ShowProgress(autocharge_messages::Progress(done, memberCount));
        // With an interval of 100, groups are written after rows 100, 200 and so on. Rows are
        // counted, not charges, and the interval must not be zero because it is a divisor.
        if (done % CommitInterval == 0) {
            commit(statements, pending);
            if (ProcessMessages)
                ProcessMessages();
        }
    }
    r.close();
    read.commit();
    // Writes the members left since the last full group; moveSchedule must wait for this, as an
    // error here has to leave the schedule where it was.
    commit(statements, pending);
    if (ShowProgress)
        ShowProgress(autocharge_messages::Progress(done, memberCount));
    moveSchedule(lock);
    // Stores the moved schedule and releases the definition in one step.
    lock.commit();
    return done;
}

} // namespace processes
