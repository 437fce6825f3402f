/*
 * Reads and copies the evaluation set-up of one class, starts the database procedures that score,
 * grade and rank it, and keeps the table used to check scores by keying them twice. The public
 * database functions open and commit their own transactions, so a caller cannot join several of
 * them into one unit. The check table itself lives in memory: ReadCheckData fetches the stored
 * bytes, EvalCheckTable::Load parses them, cells are keyed and compared with the entered scores of
 * a pivot, and Save followed by WriteCheckData stores them again. Changes to the table are lost
 * unless that last pair of calls is made.
 */
#include "dispatch/core/ClassEvaluation.h"

#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace dispatch::education {

namespace evaluation_messages {
QString UncorrectedErrors(int Count)
{
    return QStringLiteral("You have ") + QString::number(Count) +
           QStringLiteral(" uncorrected check error(s). Continue to mark as complete?");
}
} // namespace evaluation_messages

namespace {

// Save writes this mark and the version, and Load refuses data in which either differs. Raise the
// version when the layout of the rows changes, or old data would be read by the new rules.
const QString SCheckFormat = QStringLiteral("tallyhall-evaluation-check");
constexpr int SCheckVersion = 1;

// ClassEvaluationItems reads these columns by position, so a column added or moved here must be
// followed there.
const QString SItems = QStringLiteral(
    "SELECT EVALUATION_TYPE_CODE, EVALUATION_TYPE_NUMBER, EVALUATION_CODE, DESCRIPTION, WEIGHT, "
    "ACTIVE_ITEM, SORT_ORDER FROM CLASS_EVALUATION WHERE SEQUENCE_CODE = ? AND CLASS_TYPE_CODE = ? "
    "AND CLASS_CODE = ? ORDER BY SORT_ORDER, EVALUATION_CODE");
const QString STypes = QStringLiteral(
    "SELECT EVALUATION_TYPE_CODE FROM CLASS_EVALUATION_TYPE WHERE SEQUENCE_CODE = ? AND "
    "CLASS_TYPE_CODE = ? AND CLASS_CODE = ? ORDER BY EVALUATION_TYPE_CODE");
// The inner joins leave out scores whose item or evaluation type is missing from the class, while
// the left join keeps scores of a member without a MEMBER record. The average is taken per member
// and type, so scores of 80 and 90 for two items of one type give a single row with 85. Ordering
// by the first column keeps a member's rows together.
const QString SSummary = QStringLiteral(
    "SELECT MCE.MEMBER_TABLE_ID, CE.EVALUATION_TYPE_CODE, AVG(MCE.RAW_SCORE) RAW_SCORE, "
    "M.LAST_NAME, M.FIRST_NAME, M.MI, M.NAME_SUFFIX, M.MEMBER_ID "
    "FROM MEMBER_CLASS_EVALUATION MCE "
    "JOIN CLASS_EVALUATION CE ON CE.SEQUENCE_CODE = MCE.SEQUENCE_CODE AND CE.CLASS_TYPE_CODE = "
    "MCE.CLASS_TYPE_CODE AND CE.CLASS_CODE = MCE.CLASS_CODE AND CE.EVALUATION_CODE = "
    "MCE.EVALUATION_CODE "
    "JOIN CLASS_EVALUATION_TYPE CET ON CET.SEQUENCE_CODE = CE.SEQUENCE_CODE AND "
    "CET.CLASS_TYPE_CODE = CE.CLASS_TYPE_CODE AND CET.CLASS_CODE = CE.CLASS_CODE AND "
    "CET.EVALUATION_TYPE_CODE = CE.EVALUATION_TYPE_CODE "
    "LEFT JOIN MEMBER M ON M.MEMBER_TABLE_ID = MCE.MEMBER_TABLE_ID "
    "WHERE MCE.SEQUENCE_CODE = ? AND MCE.CLASS_TYPE_CODE = ? AND MCE.CLASS_CODE = ? "
    "AND MCE.EVALUATION_CODE <> '000' "
    "GROUP BY MCE.MEMBER_TABLE_ID, CE.EVALUATION_TYPE_CODE, M.LAST_NAME, M.FIRST_NAME, M.MI, "
    "M.NAME_SUFFIX, M.MEMBER_ID ORDER BY 1");
const QString SDeleteTypes = QStringLiteral(
    "DELETE FROM CLASS_EVALUATION_TYPE WHERE SEQUENCE_CODE = ? AND CLASS_TYPE_CODE = ? AND "
    "CLASS_CODE = ?");
const QString SDefaultTypes = QStringLiteral(
    "SELECT EVALUATION_TYPE_CODE, WEIGHT FROM CLASS_TYPE_EVALUATION_TYPE WHERE SEQUENCE_CODE = ? "
    "AND CLASS_TYPE_CODE = ? ORDER BY EVALUATION_TYPE_CODE");
const QString SInsertType =
    QStringLiteral("INSERT INTO CLASS_EVALUATION_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, "
                   "EVALUATION_TYPE_CODE, WEIGHT) VALUES (?, ?, ?, ?, ?)");
const QString SClassTypeSettings = QStringLiteral(
    "SELECT GRADING_SYSTEM_CODE, WEIGHTING_METHOD FROM CLASS_TYPE WHERE SEQUENCE_CODE = ? AND "
    "CLASS_TYPE_CODE = ?");
// Takes its parameters in the same order as SFillSettings, because
// CopyEvaluationTypesFromClassType passes one list to whichever of the two it picks.
const QString SSetSettings = QStringLiteral(
    "UPDATE CLASS SET GRADING_SYSTEM_CODE = ?, WEIGHTING_METHOD = ? WHERE SEQUENCE_CODE = ? AND "
    "CLASS_TYPE_CODE = ? AND CLASS_CODE = ?");
// A null, empty or all-space setting takes the class type's value and any other stays as it is.
// The casts give Firebird the parameter types, which it has to know when it prepares the
// statement.
const QString SFillSettings = QStringLiteral(
    "UPDATE CLASS SET GRADING_SYSTEM_CODE = IIF(COALESCE(TRIM(GRADING_SYSTEM_CODE), '') = '', "
    "CAST(? AS VARCHAR(35)), GRADING_SYSTEM_CODE), WEIGHTING_METHOD = "
    "IIF(COALESCE(TRIM(WEIGHTING_METHOD), '') = '', CAST(? AS CHAR(1)), WEIGHTING_METHOD) "
    "WHERE SEQUENCE_CODE = ? AND CLASS_TYPE_CODE = ? AND CLASS_CODE = ?");
const QString SDeleteItems = QStringLiteral(
    "DELETE FROM CLASS_EVALUATION WHERE SEQUENCE_CODE = ? AND CLASS_TYPE_CODE = ? AND "
    "CLASS_CODE = ?");
// The columns stand in the order SInsertItem expects after its three key values, since the copy
// hands them on by position.
const QString SDefaultItems = QStringLiteral(
    "SELECT EVALUATION_TYPE_CODE, EVALUATION_TYPE_NUMBER, DESCRIPTION, EVALUATION_CODE, WEIGHT, "
    "SORT_ORDER FROM CLASS_TYPE_EVALUATION WHERE SEQUENCE_CODE = ? AND CLASS_TYPE_CODE = ? "
    "ORDER BY SORT_ORDER, EVALUATION_CODE");
const QString SInsertItem = QStringLiteral(
    "INSERT INTO CLASS_EVALUATION (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, "
    "EVALUATION_TYPE_CODE, EVALUATION_TYPE_NUMBER, DESCRIPTION, EVALUATION_CODE, WEIGHT, "
    "SORT_ORDER, ACTIVE_ITEM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'F')");
const QString SRosterResults = QStringLiteral(
    "SELECT C.Member_Table_ID,C.Current_Score,C.Final_Score,C.Current_Grade,C.Final_Grade FROM "
    "MEMBER_CLASS C WHERE C.SEQUENCE_CODE = ? AND C.CLASS_TYPE_CODE = ? AND C.CLASS_CODE = ?");
const QString SReadCheckData = QStringLiteral(
    "SELECT CHECK_DATA FROM CLASS WHERE SEQUENCE_CODE = ? AND CLASS_TYPE_CODE = ? AND "
    "CLASS_CODE = ?");
const QString SWriteCheckData = QStringLiteral(
    "UPDATE CLASS SET CHECK_DATA = ? WHERE SEQUENCE_CODE = ? AND CLASS_TYPE_CODE = ? AND "
    "CLASS_CODE = ?");

double enteredValue(const QString &Text)
{
    return Text.trimmed().isEmpty() ? 0.0 : Text.trimmed().toDouble();
}

/// Runs one copied row; a row the database refuses (a duplicate) is skipped. The engine undoes
/// the failed statement alone, so the transaction goes on.
bool insertSkippingRefused(fb::Attachment &Attachment, fb::Transaction &Transaction,
                           const QString &Sql, const std::vector<fb::Value> &Params)
{
    // Any fb::Error counts as a refusal, not only a duplicate key. The result false keeps the row
    // out of the caller's count.
    try {
        Attachment.execute(Transaction, Sql, Params);
        return true;
    } catch (const fb::Error &) {
        return false;
    }
}

} // namespace

// Two decimals give "##0.00", and with ZeroIsBlank "##0.00;##0.00;#". Zero or fewer decimals leave
// out the point as well.
QString MakeFloatFormat(int Decimals, bool ZeroIsBlank)
{
    QString format = QStringLiteral("##0");
    if (Decimals > 0)
        format += QLatin1Char('.') + QString(Decimals, QLatin1Char('0'));
    // The sections are for positive, negative and zero values; the lone "#" in the third shows
    // nothing for zero.
    if (ZeroIsBlank)
        format = format + QLatin1Char(';') + format + QStringLiteral(";#");
    return format;
}

QString GetLast6SSN(const QString &Text)
{
    // Start is a position counted from 1, hence the start - 1 for mid. An ID of 11 characters
    // gives start 5 and so the characters at indexes 4 to 10; one of 7 or fewer gives start 1 and
    // comes back whole.
    const qsizetype start = std::max<qsizetype>(Text.length() - 6, 1);
    return Text.mid(start - 1, 7);
}

// Only an exact zero turns blank: 0.004 with two decimals still shows "0.00". Commas are removed
// because the "##0" pattern has no grouping.
QString FormatFloat(double Value, int Decimals, bool ZeroIsBlank)
{
    if (ZeroIsBlank && Value == 0)
        return {};
    return QLocale::c().toString(Value, 'f', Decimals).remove(QLatin1Char(','));
}

// Weight stays unset when the column is null, so that a missing weight can be told from a weight
// of 0. Codes are trimmed to compare cleanly with codes from other queries, while the description
// keeps its spaces.
QList<EvaluationItem> ClassEvaluationItems(fb::Attachment &Attachment, const ClassKey &Key)
{
    fb::Transaction transaction(Attachment, ClassReadOptions());
    fb::Statement statement(Attachment, transaction, SItems);
    statement.setValues(ClassKeyValues(Key));
    fb::ResultSet rows = statement.openCursor();
    QList<EvaluationItem> items;
    while (rows.fetchNext()) {
        EvaluationItem item;
        item.Type = rows.asString(0).trimmed();
        item.Number = rows.asInt(1);
        item.Code = rows.asString(2).trimmed();
        item.Description = rows.isNull(3) ? QString() : rows.asString(3);
        if (!rows.isNull(4))
            item.Weight = rows.asDouble(4);
        // Only "T" makes an item active; null or any other text leaves it inactive.
        item.Active = !rows.isNull(5) && rows.asString(5).trimmed() == QLatin1String("T");
        item.SortOrder = rows.isNull(6) ? 0 : rows.asInt(6);
        items.append(item);
    }
    rows.close();
    transaction.commit();
    return items;
}

QStringList ClassEvaluationTypes(fb::Attachment &Attachment, const ClassKey &Key)
{
    fb::Transaction transaction(Attachment, ClassReadOptions());
    QStringList types;
    for (const fb::Value &type : Attachment.queryColumn(transaction, STypes, ClassKeyValues(Key)))
        types.append(type.toString().trimmed());
    transaction.commit();
    return types;
}

QString EvaluationSummarySelect()
{
    return SSummary;
}

// Everything up to the commit belongs to one transaction, so an error outside the skipped inserts
// leaves before anything is committed. With ClearOld the delete must come first, or the existing
// rows could make the new ones be refused.
int CopyEvaluationTypesFromClassType(fb::Attachment &Attachment, const ClassKey &Key, bool ClearOld)
{
    fb::Transaction transaction(Attachment);
    if (ClearOld)
        Attachment.execute(transaction, SDeleteTypes, ClassKeyValues(Key));
    // The defaults are collected and the cursor closed before the first insert, so no cursor is
    // open while inserts may fail.
    QList<std::pair<fb::Value, fb::Value>> defaults;
    {
        fb::Statement statement(Attachment, transaction, SDefaultTypes);
        statement.setValues({Key.Sequence, Key.ClassType});
        fb::ResultSet rows = statement.openCursor();
        while (rows.fetchNext())
            defaults.append({rows.value(0), rows.value(1)});
        rows.close();
    }
    // Counts inserted rows only: with five defaults of which two are refused, the result is 3.
    int copied = 0;
    for (const auto &[type, weight] : defaults)
        if (insertSkippingRefused(Attachment, transaction, SInsertType,
                                  {Key.Sequence, Key.ClassType, Key.Class, type, weight}))
            ++copied;
    // Both keep their initial value when the class type has no CLASS_TYPE row, and the update
    // below still runs with them.
    fb::Value system;
    fb::Value method;
    {
        fb::Statement statement(Attachment, transaction, SClassTypeSettings);
        statement.setValues({Key.Sequence, Key.ClassType});
        fb::ResultSet rows = statement.openCursor();
        if (rows.fetchNext()) {
            system = rows.value(0);
            method = rows.value(1);
        }
        rows.close();
    }
    // Erasing replaces both settings even where the class had its own; otherwise the statement
    // that fills blanks is used.
    Attachment.execute(transaction, ClearOld ? SSetSettings : SFillSettings,
                       {system, method, Key.Sequence, Key.ClassType, Key.Class});
    transaction.commit();
    return copied;
}

// Follows the same steps as the copy of the types but leaves the settings of the class alone.
// Copied items arrive inactive because SInsertItem fixes ACTIVE_ITEM to 'F'.
int CopyEvaluationItemsFromClassType(fb::Attachment &Attachment, const ClassKey &Key, bool ClearOld)
{
    fb::Transaction transaction(Attachment);
    if (ClearOld)
        Attachment.execute(transaction, SDeleteItems, ClassKeyValues(Key));
    QList<std::vector<fb::Value>> defaults;
    {
        fb::Statement statement(Attachment, transaction, SDefaultItems);
        statement.setValues({Key.Sequence, Key.ClassType});
        fb::ResultSet rows = statement.openCursor();
        while (rows.fetchNext())
            defaults.append({Key.Sequence, Key.ClassType, Key.Class, rows.value(0), rows.value(1),
                             rows.value(2), rows.value(3), rows.value(4), rows.value(5)});
        rows.close();
    }
    int copied = 0;
    for (const std::vector<fb::Value> &row : defaults)
        if (insertSkippingRefused(Attachment, transaction, SInsertItem, row))
            ++copied;
    transaction.commit();
    return copied;
}

// Three parameters give "EXECUTE PROCEDURE name (?, ?, ?)", and none leaves out the parentheses.
// The name cannot be bound like a value, so it goes through quoteIdentifier. The call commits by
// itself, and its effects are visible to later transactions.
void ExecProcWithQuery(fb::Attachment &Attachment, const QString &Procedure,
                       const std::vector<fb::Value> &Params)
{
    QStringList marks;
    for (size_t i = 0; i < Params.size(); ++i)
        marks.append(QStringLiteral("?"));
    QString sql = QStringLiteral("EXECUTE PROCEDURE ") + fb::quoteIdentifier(Procedure);
    if (!Params.empty())
        sql += QStringLiteral(" (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    fb::Transaction transaction(Attachment);
    Attachment.execute(transaction, sql, Params);
    transaction.commit();
}

// Scores are worked out before grades, and both procedures get the same letter, "F" for final or
// "C" for current results.
void CalculateClassGrades(fb::Attachment &Attachment, const ClassKey &Key, bool Final)
{
    const QString type = Final ? QStringLiteral("F") : QStringLiteral("C");
    ExecProcWithQuery(Attachment, QStringLiteral("SET_CLASS_SCORES"),
                      {Key.Sequence, Key.ClassType, Key.Class, type});
    ExecProcWithQuery(Attachment, QStringLiteral("SET_CLASS_GRADES"),
                      {Key.Sequence, Key.ClassType, Key.Class, type});
}

void RankClass(fb::Attachment &Attachment, const ClassKey &Key)
{
    ExecProcWithQuery(Attachment, QStringLiteral("SET_CLASS_RANK"),
                      {Key.Sequence, Key.ClassType, Key.Class});
}

// Null scores stay unset and so differ from a score of 0, while null grades become empty text. The
// map is ordered by member number, and a second row for a member would replace the first.
QMap<int, RosterResult> ClassRosterResults(fb::Attachment &Attachment, const ClassKey &Key)
{
    fb::Transaction transaction(Attachment, ClassReadOptions());
    fb::Statement statement(Attachment, transaction, SRosterResults);
    statement.setValues(ClassKeyValues(Key));
    fb::ResultSet rows = statement.openCursor();
    QMap<int, RosterResult> results;
    while (rows.fetchNext()) {
        RosterResult result;
        if (!rows.isNull(1))
            result.CurrentScore = rows.asDouble(1);
        if (!rows.isNull(2))
            result.FinalScore = rows.asDouble(2);
        result.CurrentGrade = rows.isNull(3) ? QString() : rows.asString(3).trimmed();
        result.FinalGrade = rows.isNull(4) ? QString() : rows.asString(4).trimmed();
        results.insert(rows.asInt(0), result);
    }
    rows.close();
    transaction.commit();
    return results;
}

// Gives each member of the pivot an empty row. The row matters even without values: CheckValue
// then returns 0 instead of NoCheckRow, so a blank entry is no error.
EvalCheckTable EvalCheckTable::CreateNew(const ClassValuePivot &Pivot)
{
    EvalCheckTable table;
    for (const PivotRow &row : Pivot.Rows())
        table.m_rows.insert(row.MemberTableId, {});
    return table;
}

// Accepts only what Save writes and raises on the first part that does not fit, so a half-read
// table is never returned. Empty data, as ReadCheckData returns when nothing is stored, raises
// too; a caller has to deal with that case.
EvalCheckTable EvalCheckTable::Load(const QByteArray &Data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(Data, &error);
    // For data that did not parse this is just an empty object, so it can be taken before the
    // error is tested.
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        root.value(QStringLiteral("format")).toString() != SCheckFormat ||
        root.value(QStringLiteral("version")).toInt() != SCheckVersion ||
        !root.value(QStringLiteral("rows")).isArray())
        throw Exception(evaluation_messages::SUnusableCheckData);
    EvalCheckTable table;
    for (const QJsonValue &entry : root.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject row = entry.toObject();
        const QJsonValue member = row.value(QStringLiteral("member"));
        if (!member.isDouble() || !row.value(QStringLiteral("values")).isObject())
            throw Exception(evaluation_messages::SUnusableCheckData);
        QMap<QString, double> values;
        const QJsonObject cells = row.value(QStringLiteral("values")).toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            if (!it.value().isDouble())
                throw Exception(evaluation_messages::SUnusableCheckData);
            values.insert(it.key(), it.value().toDouble());
        }
        table.m_rows.insert(member.toInt(), values);
    }
    return table;
}

// Members come out in ascending order, and accepted cells are stored as AcceptedCheckValue like
// any number, so an acceptance survives saving and loading. Members without values are written
// too, which keeps their rows.
QByteArray EvalCheckTable::Save() const
{
    QJsonArray rows;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        QJsonObject values;
        for (auto cell = it.value().cbegin(); cell != it.value().cend(); ++cell)
            values.insert(cell.key(), cell.value());
        rows.append(
            QJsonObject{{QStringLiteral("member"), it.key()}, {QStringLiteral("values"), values}});
    }
    const QJsonObject root{{QStringLiteral("format"), SCheckFormat},
                           {QStringLiteral("version"), SCheckVersion},
                           {QStringLiteral("rows"), rows}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// An empty cell and a keyed 0 both give 0 here; use Cell where the two must be told apart.
double EvalCheckTable::CheckValue(int MemberTableId, const QString &Code) const
{
    const auto row = m_rows.constFind(MemberTableId);
    if (row == m_rows.cend())
        return NoCheckRow;
    return row->value(Code, 0.0);
}

std::optional<double> EvalCheckTable::Cell(int MemberTableId, const QString &Code) const
{
    const auto row = m_rows.constFind(MemberTableId);
    if (row == m_rows.cend() || !row->contains(Code))
        return std::nullopt;
    return row->value(Code);
}

// The subscript creates the member's row even when Value is empty and there is nothing to remove,
// after which CheckValue returns 0 for the member rather than NoCheckRow.
void EvalCheckTable::SetCell(int MemberTableId, const QString &Code, std::optional<double> Value)
{
    QMap<QString, double> &row = m_rows[MemberTableId];
    if (Value)
        row.insert(Code, *Value);
    else
        row.remove(Code);
}

// Empties the rows but keeps them, so HasRow and Members give the same answers as before.
void EvalCheckTable::ClearValues()
{
    for (auto &row : m_rows)
        row.clear();
}

// The comparison is exact, which works because the same number keyed twice parses to the same
// double. Entered "85" against 58 is an error, and blank against an empty cell is not. For a
// member without a row the check value is -1, so even a blank entry is an error.
bool EvalCheckTable::IsCheckError(int MemberTableId, const QString &Code,
                                  const QString &Entered) const
{
    const double check = CheckValue(MemberTableId, Code);
    return check != AcceptedCheckValue && enteredValue(Entered) != check;
}

void EvalCheckTable::Accept(int MemberTableId, const QString &Code, const QString &Entered)
{
    // A member keyed only in the score list gets his check row here, so that his value can
    // stand like any other.
    if (CheckValue(MemberTableId, Code) != enteredValue(Entered))
        SetCell(MemberTableId, Code, AcceptedCheckValue);
}

// Goes through the rows of the pivot, so a member who is only in the check table adds nothing.
// Each wrong cell counts, so one member with two differing items adds 2.
int EvalCheckTable::CountErrors(const ClassValuePivot &Pivot, const QStringList &Codes) const
{
    int errors = 0;
    for (const PivotRow &row : Pivot.Rows())
        for (const QString &code : Codes)
            if (IsCheckError(row.MemberTableId, code, row.Values.value(code)))
                ++errors;
    return errors;
}

QString ErrorCountText(int Count)
{
    return evaluation_messages::SErrorsPrefix + QLocale::c().toString(Count);
}

QByteArray ReadCheckData(fb::Attachment &Attachment, const ClassKey &Key)
{
    fb::Transaction transaction(Attachment, ClassReadOptions());
    const fb::Value data = Attachment.queryValue(transaction, SReadCheckData, ClassKeyValues(Key));
    transaction.commit();
    return data.isNull() ? QByteArray() : data.toBytes();
}

// Replaces the stored data as a whole. A key that matches no class updates no row and raises no
// error here.
void WriteCheckData(fb::Attachment &Attachment, const ClassKey &Key, const QByteArray &Data)
{
    fb::Transaction transaction(Attachment);
    Attachment.execute(transaction, SWriteCheckData,
                       {Data, Key.Sequence, Key.ClassType, Key.Class});
    transaction.commit();
}

} // namespace dispatch::education
