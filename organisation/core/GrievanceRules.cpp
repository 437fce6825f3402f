/*
 * Holds the grievance rules and the SQL that carries them out: codes made from the day, event
 * deadlines, choices that remove events, deletion, and checks whether set-up rows are in use.
 * Functions that are handed a transaction work inside it and leave the commit to the caller;
 * WriteWithDayCode instead opens short ones of its own to read the codes in use. Step and field
 * names are composed in one place each, because stored detail values are found again by that exact
 * text.
 */
#include "organisation/core/GrievanceRules.h"

#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <algorithm>

namespace organisation {

// Every value other than "1", the empty one included, means single mode.
TGrievanceMode GrievanceModeFromOption(const QString &value)
{
    return value.trimmed() == QLatin1String("1") ? gmMultiple : gmSingle;
}

// In single mode all contracts share one procedure, kept under the code "*".
QString ProcedureContractCode(TGrievanceMode mode, const QString &contractCode)
{
    return mode == gmSingle ? QStringLiteral("*") : contractCode;
}

QString SetupEventCode(int stepNumber, const QString &eventTypeCode)
{
    return QStringLiteral("Step %1 %2").arg(stepNumber).arg(eventTypeCode);
}

QString SetupStepDescription(int stepNumber, const QString &description)
{
    return QStringLiteral("Step %1 %2").arg(stepNumber).arg(description);
}

// For the event code "Step 2 HEARING" and the detail "Choice" this gives "Step 2 HEARING Choice",
// the FIELDNAME under which ConfirmChoice stores the value.
QString SetupFieldName(const QString &eventCode, const QString &detailCode)
{
    return eventCode + QLatin1Char(' ') + detailCode;
}

// ---------------------------------------------------------------- numbering

QString DayCodeBase(const QDate &day)
{
    return day.toString(QStringLiteral("MM-dd-yyyy"));
}

QString DayCode(const QString &base, int index)
{
    if (index <= 0)
        return base;
    // Letters as spreadsheet columns: 1 -> A, 26 -> Z, 27 -> AA.
    QString letters;
    // These digits run from 1 to 26 with no zero, hence n - 1 in both places. Index 28 gives B (27
    // % 26 = 1), then n becomes 1 and gives A, so the suffix is AB.
    for (int n = index; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return base + QLatin1Char('-') + letters;
}

// The inverse of DayCode: 0 for the bare day, the number of the letters otherwise, and -1 for text
// that is not a code of this day. Lower-case letters are refused.
int DayCodeIndex(const QString &base, const QString &code)
{
    const QString c = code.trimmed();
    if (c == base)
        return 0;
    if (!c.startsWith(base + QLatin1Char('-')))
        return -1;
    const QString letters = c.mid(base.size() + 1);
    // Four letters reach at most ZZZZ, 475254, so the index cannot overflow an int.
    if (letters.isEmpty() || letters.size() > 4)
        return -1;
    int index = 0;
    for (QChar ch : letters) {
        if (ch < u'A' || ch > u'Z')
            return -1;
        // AB runs as 0 * 26 + 1 = 1, then 1 * 26 + 2 = 28.
        index = index * 26 + (ch.unicode() - u'A' + 1);
    }
    return index;
}

bool IsDayCode(const QString &code)
{
    const QString c = code.trimmed();
    // The day takes exactly ten characters; what follows must be nothing or a suffix that
    // DayCodeIndex accepts.
    const QDate day = QDate::fromString(c.left(10), QStringLiteral("MM-dd-yyyy"));
    return day.isValid() && DayCodeIndex(DayCodeBase(day), c) >= 0;
}

QString NextDayCode(const QString &base, const QStringList &taken)
{
    // Starting at -1 makes the bare day the first code. Gaps are not filled: with the bare day and
    // suffix C taken, the next suffix is D. Codes that do not fit the day count as -1 and change
    // nothing.
    int highest = -1;
    for (const QString &code : taken)
        highest = std::max(highest, DayCodeIndex(base, code));
    return DayCode(base, highest + 1);
}

QStringList ReadDayCodes(fb::Attachment &db, fb::Transaction &transaction, const QString &base,
                         int excludeGrievanceId)
{
    // STARTING WITH may also find codes with other endings; NextDayCode passes over those. The
    // grievance being written is left out so that its own present code does not push it to a
    // higher one.
    fb::Statement q(db, transaction,
                    QStringLiteral("SELECT GRIEVANCE_CODE FROM GRIEVANCE WHERE GRIEVANCE_CODE "
                                   "STARTING WITH ? AND GRIEVANCE_TABLE_ID <> ?"));
    q.setValues({base, excludeGrievanceId});
    fb::ResultSet r = q.openCursor();
    QStringList codes;
    while (r.fetchNext())
        codes << r.asString(0).trimmed();
    return codes;
}

QString WriteWithDayCode(fb::Attachment &db, const QDate &day, int excludeGrievanceId,
                         const std::function<TDayCodeWrite(const QString &code)> &write,
                         int maxTries)
{
    const QString base = DayCodeBase(day);
    // Codes that write did not accept. They are remembered because the next read may still not
    // show them, for instance while another transaction that holds the code is uncommitted;
    // without the list the same code would be tried again.
    QStringList passed;
    for (int attempt = 0; attempt < maxTries; ++attempt) {
        QStringList taken = passed;
        {
            // A new transaction for each attempt sees what others have committed meanwhile, and it
            // ends before write runs.
            fb::TransactionOptions o;
            o.readOnly = true;
            fb::Transaction t(db, o);
            taken << ReadDayCodes(db, t, base, excludeGrievanceId);
            t.commit();
        }
        const QString code = NextDayCode(base, taken);
        // Any result but Written leads to another attempt, up to maxTries calls of write; an
        // exception from write goes straight to the caller.
        if (write(code) == TDayCodeWrite::Written)
            return code;
        passed << code;
    }
    throw Exception(grievance_messages::SDayCodesExhausted.arg(base));
}

// ---------------------------------------------------------------- events and deadlines

int RecalcDeadlines(std::vector<GrievanceEventRow> &rows, const QDateTime &violation)
{
    // Pointers are sorted instead of the rows, so deadlines land in the caller's rows and their
    // order stays as it was.
    std::vector<GrievanceEventRow *> order;
    for (GrievanceEventRow &row : rows)
        order.push_back(&row);
    std::stable_sort(order.begin(), order.end(), [](const auto *a, const auto *b) {
        return std::pair(a->StepNumber, a->SequenceNumber) <
               std::pair(b->StepNumber, b->SequenceNumber);
    });
    const auto find = [&](int step, int sequence) -> const GrievanceEventRow * {
        for (const GrievanceEventRow *row : order)
            if (row->StepNumber == step && row->SequenceNumber == sequence)
                return row;
        return nullptr;
    };

    // The date the next deadline counts from: the violation for the first row, afterwards the
    // event date of the row before. With a violation on 1 March, step 1 (10 days, held 5 March) is
    // due 11 March and step 2 (7 days, not held) 12 March; step 3 then gets no date from this
    // rule, and the result is 2.
    QDateTime lastDate = violation;
    int currentStep = 0;
    for (GrievanceEventRow *row : order) {
        // A deadline already present is kept; clear it first to have it worked out again.
        if (!row->Deadline.isValid()) {
            // Both reference parts are needed; with one missing, the row counts from the row
            // before it.
            if (!row->ReferenceStep || !row->ReferenceSequence) {
                if (lastDate.isValid()) {
                    if (row->DeadlineDays && *row->DeadlineDays >= 0)
                        row->Deadline = lastDate.addDays(*row->DeadlineDays);
                    // The step counts as reached once the row before has its date, even if this
                    // row has no number of days.
                    currentStep = row->StepNumber;
                }
                // A day count of -1 stands for the violation date itself, whatever the row before
                // holds.
                if (violation.isValid() && row->DeadlineDays && *row->DeadlineDays == -1)
                    row->Deadline = violation;
            } else if (const GrievanceEventRow *ref =
                           find(*row->ReferenceStep, *row->ReferenceSequence);
                       ref && ref->EventDate.isValid()) {
                // Event dates are not changed here, so a reference may also point to a later row.
                // A missing day count means the same day.
                row->Deadline = ref->EventDate.addDays(row->DeadlineDays.value_or(0));
            }
        }
        // Taken over even when invalid, which stops the chain at an event that has not happened.
        lastDate = row->EventDate;
        if (row->EventDate.isValid())
            currentStep = row->StepNumber;
    }
    return currentStep;
}

// Each choice owns two neighbouring bits, the upper one for follow: choice 1 uses 4 without it and
// 8 with it.
int ChoiceRemovalFlag(int choiceNumber, bool follow)
{
    return 1 << (2 * choiceNumber + (follow ? 1 : 0));
}

bool IsChoiceFlagSet(int flags, int flag)
{
    return (flags & flag) == flag;
}

// Replaces all events of the grievance by one for each event type of the contract, in step and
// sequence order. A blank contract code raises before the database is touched.
TEventCreation CreateGrievanceEvents(fb::Attachment &db, fb::Transaction &transaction,
                                     int grievanceId, const QString &contractCode, int *created)
{
    if (contractCode.trimmed().isEmpty())
        throw Exception(grievance_messages::SContractBlank);
    // Set before the early return, so that the caller reads 0 when the contract has no event
    // types.
    if (created)
        *created = 0;
    QStringList types;
    {
        fb::Statement q(db, transaction,
                        QStringLiteral("SELECT EVENT_CODE FROM CONTR_GRIEV_EVENT_TYPE "
                                       "WHERE CONTRACT_CODE = ? "
                                       "ORDER BY STEP_NUMBER, EVENT_SEQUENCE_NUMBER, EVENT_CODE"));
        q.setValues({contractCode});
        fb::ResultSet r = q.openCursor();
        while (r.fetchNext())
            types << r.asString(0).trimmed();
    }
    // Checked before anything is removed: a contract without events keeps the grievance's.
    if (types.empty())
        return TEventCreation::NoEventTypes;

    db.execute(transaction,
               QStringLiteral("DELETE FROM GRIEVANCE_EVENT WHERE GRIEVANCE_TABLE_ID = ?"),
               {grievanceId});
    // One statement serves all rows; the key comes from the generator GRIEVANCE_EVENT_TABLE_ID.
    fb::Statement insert(
        db, transaction,
        QStringLiteral("INSERT INTO GRIEVANCE_EVENT (GRIEVANCE_EVENT_TABLE_ID, GRIEVANCE_TABLE_ID, "
                       "CONTRACT_CODE, EVENT_CODE) "
                       "VALUES (GEN_ID(GRIEVANCE_EVENT_TABLE_ID, 1), ?, ?, ?)"));
    for (const QString &code : types) {
        insert.setValues({grievanceId, contractCode, code});
        insert.execute();
    }
    if (created)
        *created = int(types.size());
    return TEventCreation::Created;
}

// Selects ids without deleting anything; ConfirmChoice takes such a list. Just the current event's
// step is searched, and the current event itself is passed over by its sequence number.
std::vector<int> EventsRemovedByChoice(const std::vector<ChoiceEvent> &events,
                                       const ChoiceEvent &current, int choiceNumber, bool follow)
{
    const int flag = ChoiceRemovalFlag(choiceNumber, follow);
    std::vector<int> removed;
    for (const ChoiceEvent &e : events)
        if (e.StepNumber == current.StepNumber && e.SequenceNumber != current.SequenceNumber &&
            IsChoiceFlagSet(e.ChoiceFlag, flag))
            removed.push_back(e.Id);
    return removed;
}

void ConfirmChoice(fb::Attachment &db, fb::Transaction &transaction, int grievanceId,
                   const QString &contractCode, const QString &eventCode, const QString &choiceText,
                   const std::vector<int> &removedEvents)
{
    // The grievance is part of the condition, so an id that belongs to another grievance deletes
    // nothing.
    for (int id : removedEvents)
        db.execute(transaction,
                   QStringLiteral("DELETE FROM GRIEVANCE_EVENT WHERE GRIEVANCE_EVENT_TABLE_ID = ? "
                                  "AND GRIEVANCE_TABLE_ID = ?"),
                   {id, grievanceId});
    const std::pair<QString, QString> values[] = {
        {SetupFieldName(eventCode, QStringLiteral("Choice")), choiceText},
        {SetupFieldName(eventCode, QStringLiteral("Confirmed")), QStringLiteral("True")}};
    for (const auto &[field, value] : values) {
        const std::int64_t updated = db.execute(
            transaction,
            QStringLiteral("UPDATE GRIEVANCE_DETAIL_VALUE SET PARAMETER_STRING = ? WHERE "
                           "GRIEVANCE_TABLE_ID = ? AND FIELDNAME = ?"),
            {value, grievanceId, field});
        // No row updated means that the field has no value yet, so it is inserted. The contract
        // code is written only here; the update finds the row by grievance and field name.
        if (updated == 0)
            db.execute(transaction,
                       QStringLiteral("INSERT INTO GRIEVANCE_DETAIL_VALUE "
                                      "(GRIEVANCE_DETAIL_TABLE_ID, CONTRACT_CODE, "
                                      "GRIEVANCE_TABLE_ID, FIELDNAME, PARAMETER_STRING) VALUES "
                                      "(GEN_ID(GRIEVANCE_DETAIL_TABLE_ID, 1), ?, ?, ?, ?)"),
                       {contractCode, grievanceId, field, value});
    }
}

ArticleSection LookupSection(fb::Attachment &db, fb::Transaction &transaction,
                             const QString &contractCode, const QString &articleCode,
                             const QString &sectionCode)
{
    // An empty article code matches all articles, and the first by code wins when several have the
    // section. The code is bound twice, and the cast gives the parameter compared with '' a type.
    // The left join keeps a section whose article row is missing.
    fb::Statement q(
        db, transaction,
        QStringLiteral("SELECT S.GRIEVANCE_ARTICLE_CODE, A.DESCRIPTION, S.DESCRIPTION "
                       "FROM GRIEV_SECTION_CODE S LEFT JOIN GRIEV_ARTICLE_CODE A ON "
                       "A.CONTRACT_CODE = S.CONTRACT_CODE AND "
                       "A.GRIEVANCE_ARTICLE_CODE = S.GRIEVANCE_ARTICLE_CODE "
                       "WHERE S.CONTRACT_CODE = ? AND S.GRIEVANCE_SECTION_CODE = ? "
                       "AND (CAST(? AS VARCHAR(35)) = '' OR S.GRIEVANCE_ARTICLE_CODE = ?) "
                       "ORDER BY S.GRIEVANCE_ARTICLE_CODE"));
    q.setValues({contractCode, sectionCode, articleCode, articleCode});
    fb::ResultSet r = q.openCursor();
    // Stays empty when no section matches.
    ArticleSection result;
    if (r.fetchNext())
        result = {r.asString(0).trimmed(), r.asString(1).trimmed(), r.asString(2).trimmed()};
    return result;
}

// ---------------------------------------------------------------- deleting

namespace {

// One table that holds rows of a grievance, paired with its wording for the user. Both the
// question and the deletion walk the same list, so a table added there is named and emptied alike.
struct DetailTable
{
    const char *Table;
    const char *Words;
};

// In the order and words of the delete question; the event details come last.
constexpr DetailTable DetailTables[] = {
    {"GRIEVANCE_EVENT", "events"},
    {"GRIEVANCE_NOTE", "notes"},
    {"GRIEVANT", "participants"},
    {"GRIEVANCE_WITNESS", "witnesses"},
    {"GRIEVANCE_CATEGORY", "category codes"},
    {"GRIEVANCE_ARTICLE_SECTION", "contract article violations"},
    {"GRIEVANCE_DETAIL_VALUE", "event details"},
};

} // namespace

// Returns the wording of the tables that hold at least one row for the grievance, in list order,
// ready for GrievanceDeleteQuestion.
QStringList GrievanceDetailKinds(fb::Attachment &db, fb::Transaction &transaction, int grievanceId)
{
    QStringList kinds;
    for (const DetailTable &d : DetailTables) {
        const fb::Value n =
            db.queryValue(transaction,
                          QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GRIEVANCE_TABLE_ID = ?")
                              .arg(QLatin1String(d.Table)),
                          {grievanceId});
        if (n.toInt() > 0)
            kinds << QLatin1String(d.Words);
    }
    return kinds;
}

QString GrievanceDeleteQuestion(const QStringList &detailKinds)
{
    QString text = grievance_messages::SDeleteMaster;
    // With events and notes present, the inserted text is "events, notes"; without details the
    // sentence is left out.
    if (!detailKinds.isEmpty())
        text += grievance_messages::SDetailRecordsExist.arg(detailKinds.join(QStringLiteral(", ")));
    return text + grievance_messages::SDoYouWantToContinue;
}

// The detail rows go before the grievance they refer to. An error midway leaves earlier deletions
// in the caller's transaction, which must then be rolled back.
void DeleteGrievanceWithDetails(fb::Attachment &db, fb::Transaction &transaction, int grievanceId)
{
    for (const DetailTable &d : DetailTables)
        db.execute(transaction,
                   QStringLiteral("DELETE FROM %1 WHERE GRIEVANCE_TABLE_ID = ?")
                       .arg(QLatin1String(d.Table)),
                   {grievanceId});
    db.execute(transaction, QStringLiteral("DELETE FROM GRIEVANCE WHERE GRIEVANCE_TABLE_ID = ?"),
               {grievanceId});
}

// ---------------------------------------------------------------- set-up in use

bool SetupRowInUse(fb::Attachment &db, fb::Transaction &transaction, TSetupRowKind kind,
                   const QString &contractCode, int stepNumber, const QString &code)
{
    // The kind decides which arguments count: Step uses stepNumber and ignores code, Event and
    // Field do the reverse.
    QString sql;
    std::vector<fb::Value> params;
    switch (kind) {
    case TSetupRowKind::Step:
        // The query takes the step number from the set-up row, so events are joined to their type
        // by contract and event code.
        sql =
            QStringLiteral("SELECT COUNT(*) FROM GRIEVANCE_EVENT GE JOIN CONTR_GRIEV_EVENT_TYPE C "
                           "ON C.CONTRACT_CODE = GE.CONTRACT_CODE AND C.EVENT_CODE = GE.EVENT_CODE "
                           "WHERE C.CONTRACT_CODE = ? AND C.STEP_NUMBER = ?");
        params = {contractCode, stepNumber};
        break;
    case TSetupRowKind::Event:
        sql = QStringLiteral("SELECT COUNT(*) FROM GRIEVANCE_EVENT WHERE CONTRACT_CODE = ? AND "
                             "EVENT_CODE = ?");
        params = {contractCode, code};
        break;
    // Here code must be the full field name as SetupFieldName builds it, since it is compared with
    // FIELDNAME.
    case TSetupRowKind::Field:
        sql = QStringLiteral("SELECT COUNT(*) FROM GRIEVANCE_DETAIL_VALUE WHERE CONTRACT_CODE = ? "
                             "AND FIELDNAME = ?");
        params = {contractCode, code};
        break;
    }
    return db.queryValue(transaction, sql, params).toInt() > 0;
}

} // namespace organisation
