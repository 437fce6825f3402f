/*
 * Keeps a Firebird generator and a stored procedure for each numbered range of a code, and checks
 * a range's settings before they are saved. The names of both objects are derived from the code
 * and the range number in one place, so creating, reading, setting and dropping all reach the same
 * pair. Each schema change runs in a transaction of its own that is committed at once, because the
 * next step builds on it; a sequence that breaks off therefore keeps the steps already done. Last
 * values are read through the procedure and set on the generator.
 */
#include "processes/core/GeneratedCodes.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"

#include <QRegularExpression>

namespace processes {

namespace gencode_messages {
QString Damaged(int rangeId)
{
    return SDamagedStart + QString::number(rangeId) + SDamagedEnd + QStringLiteral("\n\n") +
           SConfirmSettings;
}

QString ResetPrompt(const QString &code, int rangeId)
{
    return QStringLiteral("Reset Value for Code ") + code + QStringLiteral(" and Range ") +
           QString::number(rangeId) + QStringLiteral(":");
}

QString PatternResult(const QString &pattern, qint64 number, const QString &code)
{
    return QStringLiteral("The result of applying the pattern: \"") + pattern +
           QStringLiteral("\"\n\nto the value: \"") + QString::number(number) +
           QStringLiteral("\"\n\nis the code: \"") + code + QStringLiteral("\"");
}

QString PatternError(const QString &pattern, const QString &error)
{
    return QStringLiteral("The pattern string \"") + pattern +
           QStringLiteral("\" is not a legal string. The error is \"") + error +
           QStringLiteral("\"");
}
} // namespace gencode_messages

namespace {

// Firebird 3 names objects with at most 31 characters.
constexpr int MaxObjectName = 31;

const QString generatorCountSQL =
    QStringLiteral("Select Count(*) from RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?");
const QString procedureCountSQL =
    QStringLiteral("Select Count(*) from RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?");

QString upperCode(const QString &code)
{
    return code.trimmed().toUpper();
}

// Builds the procedure that advances the generator by Inc and returns the result; an Inc of 0
// returns the value without changing it, which LastValue() uses. Suspend is what lets the
// procedure be selected from. Both names go into the text as they are, so the caller must have
// quoted them.
QString procedureText(const QString &procedure, const QString &generator)
{
    return QStringLiteral("Create Procedure ") + procedure + QStringLiteral("(Inc Integer)\n") +
           QStringLiteral("Returns(Next_Value Integer)\n") + QStringLiteral("As Begin\n") +
           QStringLiteral("  Next_Value = Gen_ID(") + generator + QStringLiteral(",Inc);\n") +
           QStringLiteral("Suspend;\n") + QStringLiteral("End");
}

} // namespace

// The suffix "_GEN_PROC" has 9 characters and 4 more are kept for the range number, so the code
// may have at most 31 - 13 = 18. Surrounding blanks and lower case are accepted, as the names are
// built from the trimmed upper-case form; an empty code fails the pattern.
bool IsValidGeneratorCode(const QString &code)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    const QString upper = upperCode(code);
    // The longest name made from it is the procedure of a range with a many-digit number.
    return plain.match(upper).hasMatch() &&
           upper.size() + QStringLiteral("_GEN_PROC").size() + 4 <= MaxObjectName;
}

// Code "inv" and range 3 give INV_GEN3, and the procedure is then INV_GEN3_PROC. A negative number
// is refused because its minus sign has no place in the name.
QString RangeGeneratorName(const QString &code, int rangeId)
{
    if (!IsValidGeneratorCode(code) || rangeId < 0)
        throw Exception(gencode_messages::SBadCode.arg(code));
    return upperCode(code) + QStringLiteral("_GEN") + QString::number(rangeId);
}

QString RangeProcedureName(const QString &code, int rangeId)
{
    return RangeGeneratorName(code, rangeId) + QStringLiteral("_PROC");
}

// Returns the warnings that apply, several at once if need be; an inactive range gets none.
QStringList RangeSaveWarnings(const GeneratorRangeValues &range, bool isNew)
{
    QStringList messages;
    if (!range.Active)
        return messages;
    const qint64 i = range.Interval;
    // A missing First or Last counts as 0, so a rising range that starts at 100 and has no Last is
    // reported as running the wrong way.
    const qint64 f = range.First.value_or(0);
    const qint64 l = range.Last.value_or(0);
    if (i == 0)
        messages << gencode_messages::SIntervalZero;
    if (i > 0 && f > l)
        messages << gencode_messages::SPositiveInterval;
    if (i < 0 && f < l)
        messages << gencode_messages::SNegativeInterval;
    if (range.LastAssigned) {
        const qint64 a = *range.LastAssigned;
        // First - Interval is the value held before the first number is given out. For a saved
        // range from 100 to 200 in steps of 10, a last value below 90 or from 200 up gives the
        // warning. Going down from 100 to 0 in steps of -10, it is one above 110 or from 0 down.
        if ((!isNew && i > 0 && a < f - i) || (i < 0 && a > f - i) || (i > 0 && a >= l) ||
            (i < 0 && a <= l))
            messages << gencode_messages::SOutOfRange;
    }
    return messages;
}

QString RangeSaveQuestion(const QStringList &warnings)
{
    return warnings.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n") +
           gencode_messages::SContinueSave;
}

GeneratedCodeRanges::GeneratedCodeRanges(fb::Attachment &attachment) : m_db(attachment) {}

bool GeneratedCodeRanges::existsIn(const QString &sql, const QString &name)
{
    fb::Transaction t(m_db);
    // The system tables hold unquoted names in upper case, so the name is raised to match; the
    // count is 1 or 0.
    return m_db.queryValue(t, sql, {name.toUpper()}).toInt() == 1;
}

bool GeneratedCodeRanges::GeneratorExists(const QString &name)
{
    return existsIn(generatorCountSQL, name);
}

bool GeneratedCodeRanges::ProcedureExists(const QString &name)
{
    return existsIn(procedureCountSQL, name);
}

// Firebird completes a schema change at commit, so the commit comes before the return; the next
// statement can then use the new object. On an error the exception leaves before the commit.
void GeneratedCodeRanges::ddl(const QString &sql)
{
    fb::Transaction t(m_db);
    m_db.executeImmediate(t, sql);
    t.commit();
}

// Creates whichever of the two objects is missing and leaves existing ones alone, so it can be run
// repeatedly. The stored names are only compared; NamesChanged tells the caller that they differ
// from the derived ones.
RangeRepair GeneratedCodeRanges::Repair(const GeneratorRangeValues &range,
                                        const QString &storedGenerator,
                                        const QString &storedProcedure)
{
    RangeRepair r;
    r.GeneratorName = RangeGeneratorName(range.Code, range.RangeId);
    r.ProcedureName = RangeProcedureName(range.Code, range.RangeId);
    r.NamesChanged = storedGenerator.trimmed().toUpper() != r.GeneratorName ||
                     storedProcedure.trimmed().toUpper() != r.ProcedureName;
    const QString generator = fb::quoteIdentifier(r.GeneratorName);
    const QString procedure = fb::quoteIdentifier(r.ProcedureName);
    if (!GeneratorExists(r.GeneratorName)) {
        try {
            ddl(QStringLiteral("Create Generator ") + generator);
            r.GeneratorCreated = true;
            // One interval before First, so that the first call returns First itself: with First
            // 100 and Interval 10 the generator starts at 90 and then gives 100. A generator that
            // already existed keeps its value.
            SetLastValue(range.Code, range.RangeId, range.First.value_or(0) - range.Interval);
        } catch (const fb::Error &) {
            // A generator that cannot be made leaves the range unrepaired; the next showing
            // tries again.
        }
    }
    // The procedure comes second because its body names the generator.
    if (!ProcedureExists(r.ProcedureName)) {
        try {
            ddl(procedureText(procedure, generator));
            r.ProcedureCreated = true;
        } catch (const fb::Error &) {
            // Without the procedure there is nothing to grant, so the result goes back with
            // ProcedureCreated unset.
            return r;
        }
        fb::Transaction t(m_db);
        const bool sysdba = m_db.queryValue(t, QStringLiteral("SELECT CURRENT_USER FROM "
                                                              "RDB$DATABASE"))
                                .toString()
                                .trimmed()
                                .compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) == 0;
        t.commit();
        // The grant is made only for a procedure just created over a SYSDBA connection. It stands
        // outside the try blocks, so an error from it reaches the caller.
        if (sysdba)
            ddl(QStringLiteral("Grant Execute on Procedure ") + procedure + QStringLiteral(" to ") +
                fb::quoteIdentifier(Grantee.toUpper()) + QStringLiteral(" WITH GRANT OPTION"));
    }
    return r;
}

RangeRepair GeneratedCodeRanges::CreateRange(const GeneratorRangeValues &range)
{
    // Empty stored names never match the derived ones, so NamesChanged comes back true for a new
    // range.
    RangeRepair r = Repair(range, QString(), QString());
    // Repair() swallows errors from creating the objects, so both are looked up again before the
    // range counts as created.
    if (!GeneratorExists(r.GeneratorName) || !ProcedureExists(r.ProcedureName))
        throw Exception(gencode_messages::SBadCode.arg(range.Code));
    // Also when an old generator of that name survived: a new range starts at First.
    SetLastValue(range.Code, range.RangeId, range.First.value_or(0) - range.Interval);
    return r;
}

std::optional<qint64> GeneratedCodeRanges::LastValue(const QString &code, int rangeId)
{
    // Built outside the try, so a code that makes no valid name raises an exception, while a
    // missing procedure gives an empty result.
    const QString procedure = fb::quoteIdentifier(RangeProcedureName(code, rangeId));
    try {
        fb::Transaction t(m_db);
        const fb::Value v = m_db.queryValue(t, QStringLiteral("Select * from ") + procedure +
                                                   QStringLiteral("(0)"));
        if (v.isNull())
            return std::nullopt;
        return v.toInt64();
    } catch (const fb::Error &) {
        return std::nullopt;
    }
}

// The value is the last number given out, not the next one: after 90, a call with an increment of
// 10 returns 100.
void GeneratedCodeRanges::SetLastValue(const QString &code, int rangeId, qint64 value)
{
    // On Firebird 3 RESTART WITH n makes the next GEN_ID(g, 1) n + 1, as SET GENERATOR did.
    ddl(QStringLiteral("ALTER SEQUENCE ") + fb::quoteIdentifier(RangeGeneratorName(code, rangeId)) +
        QStringLiteral(" RESTART WITH ") + QString::number(value));
}

QStringList GeneratedCodeRanges::DropRange(const QString &code, int rangeId)
{
    QStringList errors;
    // The procedure uses the generator, so it goes first.
    for (const QString &sql : {QStringLiteral("DROP PROCEDURE ") +
                                   fb::quoteIdentifier(RangeProcedureName(code, rangeId)),
                               QStringLiteral("DROP SEQUENCE ") +
                                   fb::quoteIdentifier(RangeGeneratorName(code, rangeId))}) {
        // Each drop has its own transaction and its own catch, so a missing procedure does not
        // keep the generator from being dropped. An empty list means that both are gone.
        try {
            ddl(sql);
        } catch (const fb::Error &e) {
            errors << e.Message();
        }
    }
    return errors;
}

} // namespace processes
