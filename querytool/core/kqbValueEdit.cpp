/*
 * Holds the value editor's rules as free functions that keep no state between calls apart from
 * constant tables. A filter is checked by SpecialValueError and then turned into stored text by
 * ComposeFilter, while FilterKindOf works the other way and splits a stored value into a kind and
 * the text to show. Special dates make the same round trip through ParseSpecialDefault and
 * ComposeSpecialDefault. The position of an entry in the command and relative date lists is its
 * number in that stored data, so the order of those lists is part of the format.
 */
#include "querytool/core/kqbValueEdit.h"

#include <QSet>

namespace kqbvalue {

const QStringList &CommandTexts()
{
    // Entries may only be added at the end: CommandEntry uses the stored number as the index here,
    // so a reordered list would relabel saved filters.
    static const QStringList texts = {QStringLiteral("Is Equal To"),
                                      QStringLiteral("Is Between"),
                                      QStringLiteral("Is Greater Than"),
                                      QStringLiteral("Is Greater or Equal To"),
                                      QStringLiteral("Is Less Than"),
                                      QStringLiteral("Is Less or Equal To"),
                                      QStringLiteral("Starting With"),
                                      QStringLiteral("Containing"),
                                      QStringLiteral("Is Not Equal To"),
                                      QStringLiteral("Is Not Between"),
                                      QStringLiteral("Is Like"),
                                      QStringLiteral("Is Similar To"),
                                      QStringLiteral("Not Starting With"),
                                      QStringLiteral("Not Containing"),
                                      QStringLiteral("Is Not Like"),
                                      QStringLiteral("Is Not Similar To"),
                                      QStringLiteral("Custom")};
    return texts;
}

int CommandValueRows(int command)
{
    switch (command) {
    case kqbFilterBetween:
    case kqbFilterNotBetween:
        return 2;
    case kqbFilterGT:
    case kqbFilterGE:
    case kqbFilterLT:
    case kqbFilterLE:
    case kqbFilterCustom:
        return 1;
    // All remaining commands, and numbers that are no command, get the full 20 rows.
    default:
        return 20;
    }
}

int CommandEntry(int stored)
{
    // Tested before the range check, because 17 lies just past the list, whose 17 entries are
    // numbered 0 to 16, and would otherwise give -1.
    if (stored == kqbFilterDistinctFrom)
        return kqbFilterNotEqual;
    return stored >= 0 && stored < CommandTexts().size() ? stored : -1;
}

QStringList ResizeValues(const QStringList &values, int count, bool byUser)
{
    QStringList rows;
    // value(i) yields an empty string past the end, so the result has exactly `count` rows. Values
    // "5" and "9" cut to one row leave "5"; grown to 20 rows they are followed by 18 empty ones.
    for (int i = 0; i < count; ++i)
        rows << (byUser ? values.value(i) : QString());
    return rows;
}

QString SpecialValueError(int command, const QStringList &values)
{
    // These four commands accept the special tokens, so their values are not looked at.
    if (command == kqbFilterEqual || command == kqbFilterNotEqual || command == kqbFilterLike ||
        command == kqbFilterNotLike)
        return QString();
    static const QSet<QString> special = {QStringLiteral("BLANK"), QStringLiteral("@BLANK"),
                                          QStringLiteral("@NULL"), QStringLiteral("@BLANK_OR_NULL"),
                                          QStringLiteral("@EMPTY")};
    // The set holds upper case only, so each value is trimmed and raised before the lookup: "
    // blank " is caught too. The first match ends the search, and the message quotes the value as
    // it was typed.
    for (const QString &value : values) {
        if (special.contains(value.trimmed().toUpper()))
            return QStringLiteral("Error: Cannot use \"") + value +
                   QStringLiteral("\" with the [") + CommandTexts().value(command) +
                   QStringLiteral("] command");
    }
    return QString();
}

QString ComposeFilter(int command, QStringList &values)
{
    // Each value brings its own leading bar and one closing bar is added at the end. Command 0
    // with "A", an empty row and "null" gives "0|A|BLANK|", and the third entry of `values` now
    // reads "BLANK".
    QString contributions;
    for (QString &value : values) {
        if (value.trimmed().isEmpty())
            continue;
        if (value.compare(u"NULL", Qt::CaseInsensitive) == 0 ||
            value.compare(u"NIL", Qt::CaseInsensitive) == 0)
            value = QStringLiteral("BLANK");
        contributions += u'|' + value;
    }
    // Without this return a filter with only blank rows would be stored as a bare command number
    // and a bar.
    if (contributions.isEmpty())
        return QString();
    return QString::number(command) + contributions + u'|';
}

QStringList BracketedNames(const QStringList &texts)
{
    QStringList names;
    for (const QString &text : texts) {
        // Scans one text from left to right. "[A] + [B] - [A]" adds "[A]" and "[B]" once each, in
        // order of first appearance; names that differ in case count as different.
        qsizetype from = 0;
        while (true) {
            const qsizetype open = text.indexOf(u'[', from);
            if (open < 0)
                break;
            // An opening bracket that is never closed ends the scan of this text, and the names
            // found before it are kept.
            const qsizetype close = text.indexOf(u']', open + 1);
            if (close < 0)
                break;
            const QString name = text.mid(open, close - open + 1);
            if (!names.contains(name))
                names << name;
            from = close + 1;
        }
    }
    return names;
}

bool IgnoreTimesApplies(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

QString InsertExpressionText(const QString &memo, int selectionStart, int selectionLength,
                             const QString &item, int &caret)
{
    QString inserted = item;
    // Padding applies only to a plain insertion. With memo "ab", position 1 and item "X" the
    // result is "a X b" and the caret is 4, behind the trailing blank.
    if (selectionLength <= 0) {
        if (selectionStart <= 0)
            inserted = memo.isEmpty() ? item : item + u' ';
        else
            inserted = u' ' + item + u' ';
    }
    // Both numbers are clamped to the memo, so a position of -1 counts as 0 and a selection
    // reaching past the end stops there.
    const int start = qBound(0, selectionStart, int(memo.size()));
    const int length = qBound(0, selectionLength, int(memo.size()) - start);
    caret = start + int(inserted.size());
    return memo.left(start) + inserted + memo.mid(start + length);
}

TzbvFilterKind FilterKindOf(const QString &filterValue, QString &shown)
{
    // Cleared first, so a question, or a token without its pair of quotes, leaves `shown` empty
    // instead of keeping the caller's old text.
    shown.clear();
    if (filterValue.isEmpty())
        return fkQuestion;
    // The two named tokens must be tested before the general "@" check below, which would
    // otherwise claim them as fkSpecial.
    if (filterValue.contains(QStringLiteral("@FIELD"), Qt::CaseInsensitive)) {
        const qsizetype first = filterValue.indexOf(u'\'');
        const qsizetype second = first < 0 ? -1 : filterValue.indexOf(u'\'', first + 1);
        if (second > first)
            shown = filterValue.mid(first + 1, second - first - 1);
        return fkField;
    }
    if (filterValue.contains(QStringLiteral("@LITERAL"), Qt::CaseInsensitive)) {
        const qsizetype paren = filterValue.indexOf(u'(');
        const qsizetype first = filterValue.indexOf(u'\'', paren < 0 ? 0 : paren);
        // Searching from the end keeps quotes inside the text: "@LITERAL('it's')" shows "it's".
        // This matches LiteralFilterValue, which does not double them.
        const qsizetype last = filterValue.lastIndexOf(u'\'');
        if (first >= 0 && last > first)
            shown = filterValue.mid(first + 1, last - first - 1);
        return fkLiteral;
    }
    if (filterValue.contains(u'@')) {
        shown = filterValue.toUpper();
        return fkSpecial;
    }
    shown = filterValue;
    return fkValue;
}

QString FieldFilterValue(const QString &field)
{
    QString quoted = field;
    quoted.replace(QStringLiteral("'"), QStringLiteral("''"));
    return QStringLiteral("@FIELD('") + quoted + QStringLiteral("')");
}

QString LiteralFilterValue(const QString &text)
{
    return QStringLiteral("@LITERAL('") + text + QStringLiteral("')");
}

QString ProposedControlType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
        return QStringLiteral("I");
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return QStringLiteral("N");
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return QStringLiteral("D");
    // Text and every type not listed above end up here.
    default:
        return QStringLiteral("T");
    }
}

bool MultipleAllowed(int filterOperator)
{
    return filterOperator == kqbFilterEqual || filterOperator == kqbFilterNotEqual;
}

const QStringList &RelativeDateTexts()
{
    static const QStringList texts = {QStringLiteral("Today"),
                                      QStringLiteral("First Day of Month"),
                                      QStringLiteral("Last Day of Month"),
                                      QStringLiteral("First Day of Quarter"),
                                      QStringLiteral("Last Day of Quarter"),
                                      QStringLiteral("First Day of Year"),
                                      QStringLiteral("Last Day of Year")};
    return texts;
}

// Runs parallel to RelativeDateTexts: entry 2 is "Last Day of Month" there and "@MONTHEND" here.
// TzbvSpecialDefault::Relative is an index into both, so they must change together.
const QStringList &RelativeDateTokens()
{
    static const QStringList tokens = {
        QStringLiteral("@TODAY"),      QStringLiteral("@MONTHBEGIN"),
        QStringLiteral("@MONTHEND"),   QStringLiteral("@QUARTERBEGIN"),
        QStringLiteral("@QUARTEREND"), QStringLiteral("@YEARBEGIN"),
        QStringLiteral("@YEAREND")};
    return tokens;
}

// The index is the PlusMinus number of TzbvSpecialDefault, 2 being the entry without an offset.
const QStringList &PlusMinusTexts()
{
    static const QStringList texts = {QStringLiteral("Plus"), QStringLiteral("Minus"),
                                      QStringLiteral("(No plus or minus)")};
    return texts;
}

// Splits the text at its first two underscores after the "@". In "@MONTHEND_PLUS_5" they stand at
// 9 and 14, giving token "@MONTHEND" (Relative 2), sign "_PLUS" (PlusMinus 0) and Count 5. A part
// that is missing or not recognised keeps its default, or gives Relative -1.
TzbvSpecialDefault ParseSpecialDefault(const QString &paramValue)
{
    TzbvSpecialDefault choice;
    const QString text = paramValue;
    choice.Period = text.contains(QStringLiteral("THISPERIOD"), Qt::CaseInsensitive);
    const qsizetype at = text.indexOf(u'@');
    const qsizetype first = text.indexOf(u'_', at < 0 ? 0 : at);
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'_', first + 1);
    if (second >= 0) {
        bool whole = false;
        // Count stays 0 unless everything behind the second underscore is a whole number.
        const int count = text.mid(second + 1).trimmed().toInt(&whole);
        if (whole)
            choice.Count = count;
    }
    if (first >= 0) {
        // A length of -1 makes mid() run to the end of the text, which covers a sign without a
        // count; the token below uses the same rule.
        const QString sign = text.mid(first, second < 0 ? -1 : second - first).trimmed().toUpper();
        if (sign == u"_PLUS")
            choice.PlusMinus = 0;
        else if (sign == u"_MINUS")
            choice.PlusMinus = 1;
    }
    if (at >= 0) {
        const QString token = text.mid(at, first < 0 ? -1 : first - at).trimmed().toUpper();
        choice.Relative = choice.Period ? (token == u"@THISPERIOD" ? 0 : -1)
                                        : int(RelativeDateTokens().indexOf(token));
    }
    return choice;
}

QString ComposeSpecialDefault(const TzbvSpecialDefault &choice)
{
    QString token;
    // A period has one relative entry, number 0. In the other branch value() returns an empty
    // string for -1 or a number past the list, so both cases reach the empty result below.
    if (choice.Period)
        token = choice.Relative == 0 ? QStringLiteral("@THISPERIOD") : QString();
    else
        token = RelativeDateTokens().value(choice.Relative);
    if (token.isEmpty())
        return QString();
    // With PlusMinus 2 the bare token is returned and Count is dropped. Relative 6, PlusMinus 1
    // and Count 3 give "@YEAREND_MINUS_3".
    if (choice.PlusMinus == 0 || choice.PlusMinus == 1)
        token += (choice.PlusMinus == 0 ? QStringLiteral("_PLUS") : QStringLiteral("_MINUS")) +
                 u'_' + QString::number(choice.Count);
    return token;
}

} // namespace kqbvalue
