/*
 * Builds and checks class codes, creates classes in bulk and answers the questions about grading
 * and rosters that need no widgets. For the bulk run, ClassMakerRows supplies one row per class
 * type of a sequence, CreateClasses turns the ticked rows into CLASS records, and ClassMakerReport
 * words the outcome. Each database routine opens its own transaction on the attachment passed in.
 * The remaining functions work on their arguments alone, and the character rule in IsCodeCharacter
 * serves both checking a typed code and building a new one.
 */
#include "dispatch/core/EducationRules.h"

#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace dispatch::education {

namespace messages {

QString AlreadyOnRoster(const QString &firstName, const QString &lastName,
                        const QString &databaseMessage)
{
    return firstName + QLatin1Char(' ') + lastName +
           QStringLiteral(" is already on the roster for this class.\r\n\r\nError: ") +
           databaseMessage + QStringLiteral("\r\n\r\nThis insert will be cancelled.");
}

QString ConfirmRosterDelete(const QString &lastName, const QString &firstName)
{
    return QStringLiteral("Click OK to delete \r\n     ") + lastName + QStringLiteral(" , ") +
           firstName + QStringLiteral("\r\notherwise Click Cancel");
}

} // namespace messages

namespace {

// Space, hyphen and parentheses are not in this set, so IsCodeText refuses them and
// codeCharactersOf drops them: "AB (1)" becomes "AB1".
const QString SCodePunctuation = QStringLiteral("!@#$%^&*+|\\,<.>?/:;\"'{[]}`");

QString codeCharactersOf(const QString &text)
{
    QString kept;
    for (QChar c : text)
        if (IsCodeCharacter(c))
            kept.append(c);
    return kept;
}

const QString SSequences =
    QStringLiteral("SELECT SEQUENCE_CODE, DESCRIPTION FROM SEQUENCE ORDER BY SEQUENCE_CODE");
const QString SClassTypesOfSequence =
    QStringLiteral("SELECT CLASS_TYPE_CODE FROM CLASS_TYPE WHERE SEQUENCE_CODE = ? "
                   "ORDER BY CLASS_TYPE_CODE");
const QString SClassExists = QStringLiteral("SELECT COUNT(*) FROM CLASS WHERE SEQUENCE_CODE = ? "
                                            "AND CLASS_TYPE_CODE = ? AND CLASS_CODE = ?");
// New classes start with GRADES_COMPLETE 'F', which ClassIsReadOnly treats as open to everyone.
const QString SInsertClass =
    QStringLiteral("INSERT INTO CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, CLASS_PERIOD, "
                   "GRADES_COMPLETE) VALUES (?, ?, ?, ?, 'F')");
// The ordering makes the answer repeatable: with several classes of the type, the lowest code is
// returned.
const QString SMemberClassOfType =
    QStringLiteral("SELECT FIRST 1 CLASS_CODE FROM MEMBER_CLASS WHERE MEMBER_TABLE_ID = ? AND "
                   "SEQUENCE_CODE = ? AND CLASS_TYPE_CODE = ? ORDER BY CLASS_CODE");

} // namespace

bool IsCodeCharacter(QChar c)
{
    // The limit of 128 is needed because isLetterOrNumber also accepts accented and non-Latin
    // letters.
    if (c.unicode() < 128 && c.isLetterOrNumber())
        return true;
    return SCodePunctuation.contains(c);
}

// An empty code passes here; CheckClassCode is what rejects a blank one.
bool IsCodeText(const QString &code)
{
    for (QChar c : code)
        if (!IsCodeCharacter(c))
            return false;
    return true;
}

void CheckClassCode(const QString &code)
{
    // The length counts surrounding spaces, and it is tested first, so an overlong code of spaces
    // is reported as too long, not as blank.
    if (code.length() > MaxClassCodeLength)
        throw Exception(messages::SClassCodeTooLong);
    if (code.trimmed().isEmpty())
        throw Exception(messages::SClassCodeBlank);
}

QString MakeClassCode(const QString &classType, const QString &suffix)
{
    // The suffix takes precedence over the class type, but gives up two places so that the
    // separator and one character of the type still fit. Were the limit 10, a suffix of 12 would
    // be cut to 8, leaving room for 1: 1 + 1 + 8 = 10. A shorter suffix of 4 would leave 5 for the
    // type.
    const QString tail = codeCharactersOf(suffix).left(MaxClassCodeLength - 2);
    const int room = MaxClassCodeLength - 1 - int(tail.length());
    return codeCharactersOf(classType).left(room) + ClassCodeSeparator + tail;
}

QString ClassMakerSuffix(const QString &periodText, const QDate &today)
{
    const QString period = periodText.trimmed();
    // The slashes of the date are permitted code characters, so MakeClassCode keeps them.
    return period.isEmpty() ? today.toString(QStringLiteral("MM/dd/yyyy")) : period;
}

bool ClassIsReadOnly(bool administrator, const QString &gradesComplete)
{
    return !administrator && gradesComplete.trimmed() == QLatin1String("T");
}

QString EvaluationItemCode(const QString &evaluationType, const QString &itemNumber)
{
    const QString number = itemNumber.trimmed();
    // Pads to two digits: "7" gives "07", "12" stays as it is. Text that is not a number converts
    // to 0 and gets the zero too.
    return evaluationType + (number.toInt() < 10 ? QStringLiteral("0") : QString()) + number;
}

bool HasParentheses(const QString &code)
{
    return code.contains(QLatin1Char('(')) || code.contains(QLatin1Char(')'));
}

const QList<QPair<QString, QString>> &WeightingMethods()
{
    // Built once on the first call and returned by reference. The first text of each pair is the
    // code that WeightColumnsFor tests.
    static const QList<QPair<QString, QString>> methods{
        {QStringLiteral("T"), QStringLiteral("By Eval Type (%)")},
        {QStringLiteral("I"), QStringLiteral("By Eval Item (%)")},
        {QStringLiteral("B"), QStringLiteral("By Eval Type (Pts)")},
        {QStringLiteral("A"), QStringLiteral("By Points Overall")}};
    return methods;
}

WeightColumns WeightColumnsFor(const QString &weightingMethod)
{
    const QString method = weightingMethod.trimmed();
    WeightColumns columns;
    columns.TypeWeightShown = method == QLatin1String("T") || method == QLatin1String("B");
    // "T" shows the type weight alone, "B" both columns, "I" and "A" the item weight alone. An
    // empty or unknown method also falls through to the item weight, titled as a percentage.
    columns.ItemWeightShown = method != QLatin1String("T");
    columns.ItemWeightTitle = method == QLatin1String("A") || method == QLatin1String("B")
                                  ? QStringLiteral("Total Points")
                                  : QStringLiteral("Weight (%)");
    return columns;
}

QList<QPair<QString, QString>> SequenceChoices(fb::Attachment &attachment)
{
    fb::Transaction transaction(attachment,
                                {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
    fb::Statement select(attachment, transaction, SSequences);
    fb::ResultSet rows = select.openCursor();
    QList<QPair<QString, QString>> choices;
    // Codes are trimmed but descriptions are kept as stored, with null turned into an empty
    // string.
    while (rows.fetchNext())
        choices.append({rows.asString(0).trimmed(), rows.isNull(1) ? QString() : rows.asString(1)});
    rows.close();
    return choices;
}

QList<ClassMakerRow> ClassMakerRows(fb::Attachment &attachment, const QString &sequence)
{
    fb::Transaction transaction(attachment,
                                {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
    QList<ClassMakerRow> rows;
    // Rows start unticked, and CreateClasses passes over them until Create is set.
    for (const fb::Value &type :
         attachment.queryColumn(transaction, SClassTypesOfSequence, {sequence}))
        rows.append({sequence, type.toString(), false});
    transaction.commit();
    return rows;
}

ClassMakerResult CreateClasses(fb::Attachment &attachment, const QList<ClassMakerRow> &rows,
                               const QString &suffix, const std::optional<QDate> &period,
                               const ClassCodeMaker &makeCode)
{
    ClassMakerResult result;
    // One transaction spans all rows and is committed after the last, so an exception on any
    // insert leaves before the commit.
    fb::Transaction transaction(attachment);
    // Without a period, CLASS_PERIOD is written as null.
    const fb::Value periodValue = period ? fb::Value(*period) : fb::Value();
    for (const ClassMakerRow &row : rows) {
        if (!row.Create)
            continue;
        // A caller's own maker replaces MakeClassCode entirely, and its result is used as it
        // stands.
        const QString code =
            makeCode ? makeCode(row.ClassType, suffix) : MakeClassCode(row.ClassType, suffix);
        // The lookup shares the transaction of the inserts and so sees classes added earlier in
        // this run. If two ticked rows yield the same sequence, type and code, the first is
        // created and the second skipped.
        const bool exists =
            attachment.queryValue(transaction, SClassExists, {row.Sequence, row.ClassType, code})
                .toInt() > 0;
        if (exists) {
            result.Skipped.append(code);
            continue;
        }
        attachment.execute(transaction, SInsertClass,
                           {row.Sequence, row.ClassType, code, periodValue});
        result.Created.append(code);
    }
    transaction.commit();
    return result;
}

QString ClassMakerReport(const ClassMakerResult &result)
{
    QString text = QString::number(result.Created.size()) + messages::SClassesCreated;
    // The second line appears only when something was skipped, and lists the codes separated by
    // commas.
    if (!result.Skipped.isEmpty())
        text += QStringLiteral("\r\n") + QString::number(result.Skipped.size()) +
                messages::SClassesSkipped + QStringLiteral(": ") +
                result.Skipped.join(QStringLiteral(", "));
    return text;
}

bool MemberHasClassOfType(fb::Attachment &attachment, int memberTableId, const QString &sequence,
                          const QString &classType, QString *classCode)
{
    fb::Transaction transaction(attachment,
                                {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
    const fb::Value found = attachment.queryValue(transaction, SMemberClassOfType,
                                                  {memberTableId, sequence, classType});
    transaction.commit();
    // On false, classCode is left untouched; callers that need only the yes or no may pass null
    // for it.
    if (found.isNull())
        return false;
    if (classCode)
        *classCode = found.toString().trimmed();
    return true;
}

} // namespace dispatch::education
