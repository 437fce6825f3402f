/*
 * Turns the filters set on a query's values into the conditions of its WHERE or HAVING clause, one
 * clause per call of BuildFilter. BuildFilter walks the filter rows, resolves each column, and has
 * FormatFilter write the comparison; conditions of one row are joined by AND, rows by OR. The text
 * under construction sits in fLine and finished lines in fSQL, while answers to prompts come from
 * fParams. SubstitutePrompt works back over the lines already in fSQL, so the SELECT part must be
 * there before the filters are built. ParseFilter leaves its pieces in the shared cStrings, which
 * every FilterValues call overwrites.
 */
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "querytool/core/kqbClass.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbSqlGen.h"
#include "querytool/core/kqbUtil.h"

#include <QRegularExpression>

namespace querytool {

namespace {

// The negated operators need the opposite logic when several tests meet: "not A and not B" where
// the plain operator says "A or B". FormatFilter takes both its connectors and its null and blank
// tests from this answer, so a new negated operator has to be listed here as well.
bool isNegated(TkqbFilterOper oper)
{
    switch (oper) {
    case kqbFilterNotEqual:
    case kqbFilterNotBetween:
    case kqbFilterNotStartingWith:
    case kqbFilterNotContaining:
    case kqbFilterNotLike:
    case kqbFilterNotSimilarTo:
        return true;
    default:
        return false;
    }
}

// Splits the values between the two clauses without overlap: the four listed settings filter rows
// before grouping, every other setting goes to HAVING. A value therefore never has its filter
// written in both clauses.
bool belongsTo(TkqbShow show, TkqbFilterMethod method)
{
    const bool whereValue =
        show == kqbShow || show == kqbShowGroup || show == kqbHide || show == kqbHideGroup;
    return method == kqbFilterWhere ? whereValue : !whereValue;
}

// A number as SQL reads it; anything else in a numeric column is written as a quoted text, so
// a typed value can never run on as SQL (the engine then refuses the comparison).
bool isSqlNumber(const QString &text)
{
    // Accepts 12, -3.5, .5, 1. and 2e10, with blanks around them. A decimal comma as in 1,5 does
    // not match, so such a value ends up quoted.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return number.match(text).hasMatch();
}

// The text between the first "[" and the first "]" after it; empty when there is none.
QString bracketName(const QString &text)
{
    const int open = int(text.indexOf(u'['));
    const int close = open < 0 ? -1 : int(text.indexOf(u']', open));
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

bool isPromptSeparator(QChar ch)
{
    // U+2028 is the joint SubstitutePrompt puts between lines, so a prompt at the start or end of
    // a line still counts as standing alone.
    return ch == u'\n' || ch == u'\r' || ch == u' ' || ch == u',' || ch == QChar(0x2028);
}

bool isFilterNameCharacter(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'_' || ch == u'$';
}

// Replaces each occurrence of `pattern` (any case) that is not followed by a further name
// character, so ":STATE" never touches ":STATE_CODE".
void replaceWholeName(QString &text, const QString &pattern, const QString &answer)
{
    int from = 0;
    while (true) {
        const int at = int(text.indexOf(pattern, from, Qt::CaseInsensitive));
        if (at < 0)
            return;
        const int end = at + int(pattern.size());
        // A pattern that ends in a quote is already complete, so what follows it does not matter.
        // Otherwise a further name character means a longer name was hit, and the search goes on
        // behind it.
        if (!pattern.endsWith(u'\'') && end < text.size() && isFilterNameCharacter(text.at(end))) {
            from = end;
            continue;
        }
        text.replace(at, int(pattern.size()), answer);
        // Continuing behind the inserted answer keeps the loop finite when the answer itself
        // contains the pattern.
        from = at + int(answer.size());
    }
}

} // namespace

// Returns the index of the last piece, not the number of pieces: "A|B|" gives 1 and an empty
// filter gives -1. Empty pieces are dropped, so the closing "|" adds none.
int SqlGenerator::ParseFilter(const QString &filter)
{
    cStrings = filter.split(u'|', Qt::SkipEmptyParts);
    return int(cStrings.size()) - 1;
}

// A filter listed in fShowAllDropped is passed over just like a deleted one, though the filter
// object itself stays unchanged.
bool SqlGenerator::IsLive(const TkqbQueryFilter *filter) const
{
    return !filter->IsDeleted && !fShowAllDropped.contains(filter);
}

// Only date, date-time and timestamp columns whose filter asks for truncation are wrapped; a pure
// time column and every other type come back as they were. BuildFilter must call this before it
// adds an aggregate, so that the cast ends up inside the function call.
QString SqlGenerator::CheckForTruncatedDate(const TkqbQueryValue *value,
                                            const TkqbQueryFilter *filter,
                                            const QString &column) const
{
    const TFieldType type = value->DataType();
    if ((type == ftDate || type == ftDateTime || type == ftTimeStamp) && filter->TruncateDates())
        return QStringLiteral("Cast(SUBSTRING(cast(") + column +
               QStringLiteral(" as varchar(20)) FROM 1 for 11) as Date)");
    return column;
}

// Applies the value's display format to a prompt's answer. An answer that does not parse as the
// column's type is returned untouched, so text that FormatFilter has already quoted is not quoted
// twice. A parsed date gets its quotes here, a number gets none.
QString SqlGenerator::FormatExpression(const QString &format, const QString &answer,
                                       TFieldType dataType) const
{
    switch (dataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        double number = 0;
        if (!TryStrToFloat(answer, number))
            return answer;
        return format.trimmed().isEmpty() ? FloatToStr(number) : FormatFloat(format, number);
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        TDateTime date;
        if (!TryStrToDateTime(answer, date))
            return answer;
        return u'\'' +
               (format.trimmed().isEmpty() ? DateTimeToStr(date) : FormatDateTime(format, date)) +
               u'\'';
    }
    default:
        return answer;
    }
}

QString SNotAValueList(const QString &name)
{
    return QStringLiteral("Error: The answer to [%1] is not a list of values").arg(name);
}

// Accepts one or more items separated by commas, each a quoted text or a plain number, with spaces
// around them. "'A', 'it''s', -3.5" passes; an empty text, "1,", "+1", ".5" and "'A' 'B'" do not.
// BuildFilter relies on this check because it writes the answer into the IN list unchanged.
bool IsValueList(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && text.at(i) == u' ')
            ++i;
    };
    bool any = false;
    for (;;) {
        skipBlanks();
        if (i >= n)
            return false;
        if (text.at(i) == u'\'') {
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (text.at(i) == u'\'') {
                    // A doubled quote is a quote inside the text, so the item goes on; a single
                    // one ends it.
                    if (i + 1 < n && text.at(i + 1) == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else {
            if (text.at(i) == u'-')
                ++i;
            const qsizetype digits = i;
            // isDigit() also accepts digits of other scripts, hence the extra limit to ASCII.
            while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
                ++i;
            if (i == digits)
                return false;
            if (i < n && text.at(i) == u'.') {
                ++i;
                const qsizetype decimals = i;
                while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
                    ++i;
                if (i == decimals)
                    return false;
            }
        }
        any = true;
        skipBlanks();
        if (i >= n)
            return any;
        if (text.at(i) != u',')
            return false;
        // After a comma the loop demands another item, which is why a trailing comma fails.
        ++i;
    }
}

// Two conditions in row one and one in row two come out as "WHERE (((A = 1) AND (B = 2)) OR ((C =
// 3)))". The opening brackets are put into fLine first, and the closing ones are added to the last
// line of fSQL once it is known that something was written. False means a problem stopped the
// clause, with lines possibly already added; a prompt answer that is no value list throws
// EkqbError instead.
bool SqlGenerator::BuildFilter(TkqbFilterMethod method)
{
    const TkqbModel *model = DataModel();
    if (method == kqbFilterWhere) {
        // With any other join method BuildJoins89 runs first. A result of 0 means that no WHERE
        // has been opened yet, so the filters open it themselves; otherwise they carry on the
        // existing clause with AND.
        if (model->JoinMethod == kqbJoinFrom)
            fLine = fIndent3 + keyword(kqbTokenWhere);
        else if (BuildJoins89(true) == 0)
            fLine = fIndent3 + keyword(kqbTokenWhere);
        else
            fLine = fIndent5 + keyword(kqbTokenAnd);
    } else {
        fLine = fIndent2 + keyword(kqbTokenHaving);
    }
    fLine += QStringLiteral(" ((");
    const QString nextCondition = fIndent5 + keyword(kqbTokenAnd) + u' ';
    int rowsWritten = 0;

    for (int row = kqbFilterPositionMin; row <= kqbFilterPositionMax; ++row) {
        bool rowHasFilters = false;
        bool rowWrote = false;
        for (TkqbQueryValue *value : Query->fValues) {
            if (value->IsDeleted || !belongsTo(value->Show(), method))
                continue;
            const TkqbQueryFilter *filter = nullptr;
            for (const TkqbQueryFilter *candidate : value->fFilters) {
                // Only the first live filter of a value at this position is used.
                if (IsLive(candidate) && candidate->Position() == row) {
                    filter = candidate;
                    break;
                }
            }
            if (!filter)
                continue;
            rowHasFilters = true;
            QString text = filter->Filter();
            TkqbFilterOper oper = filter->Operator();
            // "Show all" for one end of a range leaves the other end alone: BETWEEN becomes <=
            // or >=, NOT BETWEEN > or <. No made-up bound can stand for "any": a text or date
            // past it would be lost.
            if ((oper == kqbFilterBetween || oper == kqbFilterNotBetween) &&
                filter->fBetweenStartShowAll != filter->fBetweenEndShowAll) {
                // With "5|10|" and the start left open, the text becomes "10|" and BETWEEN becomes
                // <=, while NOT BETWEEN becomes >. The "|" is put back because a filter's text
                // ends in one.
                const QStringList ends = text.split(u'|', Qt::SkipEmptyParts);
                if (ends.size() == 2) {
                    const bool startOpen = filter->fBetweenStartShowAll;
                    text = ends.at(startOpen ? 1 : 0) + u'|';
                    if (oper == kqbFilterBetween)
                        oper = startOpen ? kqbFilterLE : kqbFilterGE;
                    else
                        oper = startOpen ? kqbFilterGT : kqbFilterLT;
                }
            }

            if (oper == kqbFilterCustom) {
                // "AND ()" is a statement the engine refuses: better said here, naming the value.
                const QString condition = text.isEmpty() ? QString() : text.chopped(1);
                if (condition.trimmed().isEmpty()) {
                    ShowMessage(SEmptyCustomFilter(value->ValueAlias()));
                    return false;
                }
                fLine += u'(' + condition + u')';
                addLine();
                fLine = nextCondition;
                rowWrote = true;
                continue;
            }

            QString column;
            // Without a table alias the expression is itself the column text. Otherwise
            // LookupFieldName may change both the alias and the field name, so the column is put
            // together only after it has succeeded.
            if (IsBlank(value->TableAlias())) {
                column = value->Expression();
            } else {
                QString tableAlias = value->TableAlias();
                QString fieldName = value->Expression();
                if (!LookupFieldName(tableAlias, fieldName))
                    return false;
                column = tableAlias + u'.' + fieldName;
            }

            const QString upper = text.toUpper();
            const int multiple = int(upper.indexOf(QStringLiteral("//M")));
            const QString beforeMultiple = upper.left(qMax(0, multiple));
            // A question that allows several answers becomes an IN list, but only for equal and
            // not equal, and only when one of the prompt markers stands before "//M". The search
            // runs on an upper-case copy, while the question name is cut from the original text.
            if (multiple >= 0 && (oper == kqbFilterEqual || oper == kqbFilterNotEqual) &&
                (beforeMultiple.contains(u'}') || beforeMultiple.contains(QStringLiteral("\\T")) ||
                 beforeMultiple.contains(QStringLiteral("\\N")) ||
                 beforeMultiple.contains(QStringLiteral("\\I")) ||
                 beforeMultiple.contains(QStringLiteral("\\D")))) {
                const int close = int(text.indexOf(u']'));
                // Relies on the text beginning with "[": for "[State]..." the closing bracket is
                // at 6, so five characters from position 1 give "State".
                const QString name = text.mid(1, close < 0 ? -1 : close - 1);
                const QString answer = fParams.Values(name);
                // The answer goes into the statement as it stands, so it must be what the
                // prompt builds (GetFilterFromDataset) and nothing more.
                if (!IsValueList(answer))
                    throw EkqbError(SNotAValueList(name));
                column = CheckForTruncatedDate(value, filter, column);
                fLine += u'(' + column + u' ' +
                         (oper == kqbFilterNotEqual ? keyword(kqbTokenNot) + u' ' : QString()) +
                         keyword(kqbTokenIn) + QStringLiteral(" (") + answer + QStringLiteral("))");
                addLine();
                fLine = nextCondition;
                rowWrote = true;
                continue;
            }

            const QString prompt = bracketName(text).trimmed();
            if (!prompt.isEmpty()) {
                // The column "[]" makes FormatFilter return the bare value without column or
                // operator, which is the form that replaces a prompt in the statement.
                const QString answer = FormatExpression(
                    value->Format(),
                    FormatFilter(QStringLiteral("[]"), text, oper, value->DataType(), method),
                    value->DataType());
                // This changes lines already in fSQL only; the condition still pending in fLine is
                // not touched.
                SubstitutePrompt(prompt, answer);
                // A column that only carries the prompt into the statement sets no condition.
                if (value->Expression() == u'[' + prompt + u']')
                    continue;
            }

            // A range takes exactly two values; any other number writes a BETWEEN the engine
            // refuses. Without values (only @NULL and the like) no range is written at all.
            if (oper == kqbFilterBetween || oper == kqbFilterNotBetween) {
                // Special words do not count as values, so "1|@NULL|" has one value and is
                // refused, while "@NULL|" has none and goes through as a plain null test.
                const int count = FilterValueCount(text);
                if (count != 0 && count != 2) {
                    ShowMessage(SBetweenNeedsTwoValues(value->ValueAlias()));
                    return false;
                }
            }

            // The same formatter runs twice: here with the value's alias for the readable list,
            // below with the real column for the statement. Both texts therefore follow the same
            // rules.
            const QString display =
                FormatFilter(value->ValueAlias(), text, oper, value->DataType(), method);
            fFilterDisplayList << display;
            if (text.contains(u'\\') || (text.contains(u'{') && text.contains(u'}')))
                fFilterDisplayUserList << display;
            column = CheckForTruncatedDate(value, filter, column);
            // GetShowSQL supplies the opening part of the aggregate, and the brackets it leaves
            // open are closed here. The list form needs its cast finished as well.
            if (method == kqbFilterHaving && value->Show() == kqbShowList)
                column = GetShowSQL(value->Show(), true) + column +
                         QStringLiteral(") as varchar(8000))");
            else if (method == kqbFilterHaving)
                column = GetShowSQL(value->Show(), true) + column + u')';
            fLine += u'(' + FormatFilter(column, text, oper, value->DataType(), method) + u')';
            addLine();
            fLine = nextCondition;
            rowWrote = true;
        }
        // A row without any live filter changes nothing, so gaps between row positions leave no
        // stray OR in the clause.
        if (rowHasFilters) {
            if (rowWrote) {
                fSQL.last() += u')';
                ++rowsWritten;
            }
            // Until a row has written a condition the clause's opening line stays pending, so
            // a first row holding only prompt carriers cannot lose the WHERE.
            if (rowsWritten > 0)
                fLine = fIndent6 + keyword(kqbTokenOr) + QStringLiteral(" (");
        }
    }
    // Only the lists meant for reading are reworded; the statement keeps the operator.
    for (QStringList *list : {&fFilterDisplayList, &fFilterDisplayUserList})
        list->replaceInStrings(QStringLiteral("IS DISTINCT FROM"),
                               QStringLiteral("IS NOT EQUAL TO"));
    // Closes the outer bracket opened with the clause. If no row wrote a condition, the opening is
    // still waiting in fLine and there is nothing to close.
    if (rowsWritten > 0)
        fSQL.last() += u')';
    return true;
}

// Puts a prompt's answer into the lines written so far, in two ways: at most one bracketed
// question name is replaced, then every ":name" and "':name'" is. Matching ignores case.
void SqlGenerator::SubstitutePrompt(const QString &prompt, const QString &answer)
{
    // Lines are joined with a line separator so that they can be split again unchanged.
    const QChar joint(0x2028);
    QString sql = fSQL.join(joint);
    // Only a column written from the bracketed question name takes the answer: a question
    // named like a word of the statement ("From") must never replace that word.
    const QString token = kPromptOpen + prompt + kPromptClose;
    int searchFrom = int(sql.indexOf(token, 0, Qt::CaseInsensitive));
    while (searchFrom >= 0) {
        const int at = int(sql.indexOf(token, searchFrom, Qt::CaseInsensitive));
        if (at < 0)
            break;
        const QString head = sql.left(searchFrom);
        const int end = at + int(token.size());
        // The start and the end of the statement count as blanks, so a prompt standing there is
        // accepted.
        const QChar before = at > 0 ? sql.at(at - 1) : QChar(u' ');
        const QChar after = end < sql.size() ? sql.at(end) : QChar(u' ');
        if (head.count(u'(') == head.count(u')') &&
            head.contains(QStringLiteral("SELECT"), Qt::CaseInsensitive) &&
            isPromptSeparator(before) && isPromptSeparator(after)) {
            sql.replace(at, int(token.size()), answer);
            break;
        }
        searchFrom = end;
    }
    // The quoted form has to go first. Were ":State" replaced before it, the quotes of "':State'"
    // would remain around an answer that brings its own.
    replaceWholeName(sql, QStringLiteral("':") + prompt + u'\'', answer);
    replaceWholeName(sql, u':' + prompt, answer);
    fSQL = sql.split(joint);
}

// Separates real values from the words that stand for null or blank tests. "CA|@null|NY|" gives
// the values CA and NY and sets isNull. A word counts in any case, but only when it is the whole
// piece, so "@NULL " with a blank stays a value.
QStringList SqlGenerator::FilterValues(const QString &filter, bool &isNull, bool &isBlank,
                                       bool &isBlankOrNull)
{
    ParseFilter(filter);
    isNull = isBlank = isBlankOrNull = false;
    QStringList values;
    for (const QString &piece : std::as_const(cStrings)) {
        const QString word = piece.toUpper();
        if (word == u"BLANK" || word == u"@BLANK_OR_NULL" || word == u"@EMPTY")
            isBlankOrNull = true;
        else if (word == u"@BLANK")
            isBlank = true;
        else if (word == u"@NULL")
            isNull = true;
        else
            values << piece;
    }
    return values;
}

int SqlGenerator::FilterValueCount(const QString &filter)
{
    bool isNull = false, isBlank = false, isBlankOrNull = false;
    return int(FilterValues(filter, isNull, isBlank, isBlankOrNull).size());
}

// Writes one complete comparison. "CA|NY|" on a text column gives "STATE IN('CA', 'NY')" in a
// WHERE, "1|2|" on a number gives "QTY = 1 OR QTY = 2", and "5|10|" with BETWEEN gives "QTY
// BETWEEN 5 AND 10". The result can hold a bare OR, so a caller that combines it with other
// conditions must put brackets around it, as BuildFilter does.
QString SqlGenerator::FormatFilter(const QString &column, const QString &filter,
                                   TkqbFilterOper oper, TFieldType fieldType,
                                   TkqbFilterMethod method)
{
    const TkqbModel *model = DataModel();
    bool isNull = false, isBlank = false, isBlankOrNull = false;
    const QStringList values = FilterValues(filter, isNull, isBlank, isBlankOrNull);
    const bool numeric = IsNumeric(fieldType);
    // A number or date column cannot hold an empty text, so a blank test there becomes a null
    // test.
    if ((numeric || IsDate(fieldType)) && (isBlank || isBlankOrNull)) {
        isNull = true;
        isBlank = isBlankOrNull = false;
    }
    const bool negated = isNegated(oper);
    const QString operText = GetFilterOper(oper, FirebirdVersion);
    // IN is used only in a WHERE, for two or more values that are not numeric. Everything else
    // repeats the comparison for each value.
    const bool isList = method == kqbFilterWhere && values.size() >= 2 &&
                        (oper == kqbFilterEqual || oper == kqbFilterNotEqual) && !numeric;
    QString opening;
    if (isList)
        opening = (oper == kqbFilterNotEqual ? keyword(kqbTokenNot) + u' ' : QString()) +
                  keyword(kqbTokenIn) + u'(';
    else if (!values.isEmpty())
        opening = operText + u' ';
    // Stays empty when the filter holds only special words; the null or blank test at the end then
    // stands alone, without a connector.
    QString result = opening.isEmpty() ? QString() : column + u' ' + opening;

    const bool between = oper == kqbFilterBetween || oper == kqbFilterNotBetween;
    const bool likeOperator = oper == kqbFilterLike || oper == kqbFilterNotLike;
    const bool access = model->DatabaseType() == kqbAccess;
    for (int i = 0; i < values.size(); ++i) {
        QString value = values.at(i);
        if (i > 0) {
            if (isList) {
                result += QStringLiteral(", ");
            } else {
                result += (between || negated) ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
                // Every further value of a comparison names its column again; only the second
                // bound of a range follows its AND alone.
                if (!between)
                    result += column + u' ' + operText + u' ';
            }
        }
        bool typedAnswer = false;
        if (value.startsWith(u'[') && value.contains(u']')) {
            // Remembers that the user typed this answer. Such text is always treated as a value:
            // the @FIELD and @LITERAL forms below would otherwise put it into the statement
            // unquoted.
            typedAnswer = fTypedAnswers.contains(bracketName(value).toUpper());
            QString answer = fParams.Values(bracketName(value));
            answer.replace(QStringLiteral("//A"), QStringLiteral("\\"));
            answer.replace(QStringLiteral("//H"), QStringLiteral("\\"));
            answer.replace(u'{', u'\\');
            // Whatever follows the first marker is not part of the value. The replacements above
            // turn each kind of marker into a backslash, so "CA{x}" is cut to "CA".
            if (answer.contains(u'\\'))
                answer = answer.left(answer.indexOf(u'\\')).trimmed();
            value = answer;
        }
        const QString word = value.trimmed().toUpper();
        if (word == u"TODAY" || word == u"TOMORROW" || word == u"YESTERDAY") {
            // The day words are recognised whatever the column's type, and the date is written in
            // the model's DateFormat before the type-specific quoting.
            const int shift = word == u"TOMORROW" ? 1 : word == u"YESTERDAY" ? -1 : 0;
            value = FormatDateTime(model->DateFormat, TDateTime(double(Date()) + shift));
        } else if (word == u"SPACE") {
            value = QStringLiteral(" ");
        } else {
            value = ParseDateDefault(value, QStringLiteral("M"));
        }
        // A comparison needs something on its right side, so the types listed get a default for a
        // blank value. A text keeps its blank and is quoted further down.
        if (value.trimmed().isEmpty()) {
            switch (fieldType) {
            case ftSmallint:
            case ftInteger:
                value = QStringLiteral("0");
                break;
            case ftBoolean:
                value = QStringLiteral("True");
                break;
            case ftFloat:
            case ftCurrency:
            case ftBCD:
                value = QStringLiteral("0.00");
                break;
            case ftDate:
            case ftTime:
            case ftDateTime:
                value = QStringLiteral("1/1/2000");
                break;
            default:
                break;
            }
        }
        const QString upperValue = value.toUpper();
        const bool fieldReference = !typedAnswer && upperValue.contains(QStringLiteral("@FIELD("));
        const bool literal = !typedAnswer && upperValue.contains(QStringLiteral("@LITERAL("));
        if (fieldReference) {
            // "@FIELD('B.QTY')" gives B.QTY without quotes, which compares one column with
            // another.
            const int open = int(value.indexOf(u'\''));
            const int close = open < 0 ? -1 : int(value.indexOf(u'\'', open + 1));
            value = close < 0 ? QString() : value.mid(open + 1, close - open - 1);
        } else if (literal) {
            const int paren = int(value.indexOf(u'('));
            const int open = int(value.indexOf(u'\'', paren));
            // Reading up to the last quote keeps quotes inside the literal:
            // "@LITERAL('Lower('A')')" gives Lower('A').
            const int close = int(value.lastIndexOf(u'\''));
            value = (open < 0 || close <= open) ? QString()
                                                : value.mid(open + 1, close - open - 1).trimmed();
        } else if (numeric) {
            if (!isSqlNumber(value))
                value = QuoteValue(value, model->StringQuote);
        } else if (fieldType == ftBoolean) {
            // Unquoted truth values are single words; anything else is written as a text.
            static const QRegularExpression singleWord(QStringLiteral("^\\s*\\w+\\s*$"));
            value = model->BooleanQuote == kqbQuoteNone && !singleWord.match(value).hasMatch()
                        ? QuoteValue(value, model->StringQuote)
                        : QuoteValue(value, model->BooleanQuote);
        } else if (IsDate(fieldType)) {
            QString date;
            CheckDate(model->DateFormat, model->DateTimeFormat, model->DateQuote, date, value);
            value = date;
        } else {
            if (likeOperator) {
                // A pattern with a wildcard of its own is left alone; otherwise "foo" becomes
                // "%foo%", or "*foo*" for Access. The underscore counts as a wildcard everywhere
                // but in Access, so "A_1" is not widened there.
                const bool hasWildcard = access ? value.contains(u'%') || value.contains(u'*')
                                                : value.contains(u'%') || value.contains(u'_');
                if (!hasWildcard) {
                    const QChar wildcard = access ? u'*' : u'%';
                    value = wildcard + value + wildcard;
                }
            }
            value = QuoteValue(value, model->StringQuote);
        }
        // For a prompt carrier each value replaces the one before, so the last one is the answer.
        if (column == u"[]")
            result = value;
        else
            result += value;
    }
    // A value formatted alone for a prompt carrier has no list to close.
    if (isList && column != u"[]")
        result += u')';

    // Joins the null or blank test to the values. "CA|@NULL|" gives "STATE = 'CA' OR STATE IS
    // NULL" for equal, and "STATE <> 'CA' AND STATE IS NOT NULL" for an operator written as <>.
    const QString connector =
        result.isEmpty() ? QString() : (negated ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    const QString is = keyword(kqbTokenIs), notWord = keyword(kqbTokenNot),
                  null = keyword(kqbTokenNull);
    // Only one of the three tests is written: null comes before blank, and blank before the
    // combined one.
    if (isNull) {
        result +=
            connector + column + u' ' + is + u' ' + (negated ? notWord + u' ' : QString()) + null;
    } else if (isBlank) {
        result += connector + column + u' ' +
                  (negated ? QStringLiteral("<>") : QStringLiteral("=")) + QStringLiteral(" '' ");
    } else if (isBlankOrNull) {
        // Negating "null or empty" turns the OR into an AND: the column must be neither null nor
        // empty.
        if (negated)
            result += connector + column + u' ' + is + u' ' + notWord + u' ' + null + u' ' +
                      keyword(kqbTokenAnd) + u' ' + column + QStringLiteral(" <> '' ");
        else
            result += connector + column + u' ' + is + u' ' + null + u' ' + keyword(kqbTokenOr) +
                      u' ' + column + QStringLiteral(" = '' ");
    }
    return result;
}

} // namespace querytool
