// Text templates of labels and memos (columns, "@" functions, conditional blocks) and the
// running totals the functions show.

#include "reportwriter/core/kzwReport.h"

#include "controls/core/DpiScaling.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "reportwriter/core/kzwTextWrap.h"

#include <QDateTime>

namespace {

/// Ends compiling with one error token in place of everything compiled so far.
struct TokenizeError
{
    // Travels in the Field member of the error token, where ErrorText reads it back to choose the
    // message.
    int code;
    // Zero-based index into the input lines; ErrorText adds 1 when it shows the line.
    int line;
    // One-based column, as in ordinary tokens. Errors that quote no text leave start and count at
    // 0; code 2 passes the stretch from "[" up to and including "]", so that the message can quote
    // it.
    int start;
    int count;
};

// Tokenize uses this to decide which columns need totals, and ReadTokens uses it to let a
// conditional block print. A new total function has to be added here as well, or its column gets
// no flags and so no values.
bool isTotalToken(TKzwParseToken kind)
{
    return kind == kzwTokenSum || kind == kzwTokenCount || kind == kzwTokenMin ||
           kind == kzwTokenMax || kind == kzwTokenAverage;
}

// Chooses which members of a total entry a column uses. Strings get count, minimum and maximum,
// dates likewise, and integers and floats also get sum and average. Types that fall to the default
// get no entries from SetupTotalValues, so their functions print as empty text.
TKzwTotalKind totalKindOf(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
        return kzwTotalString;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
        return kzwTotalInteger;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return kzwTotalFloat;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return kzwTotalDate;
    default:
        return kzwTotalNone;
    }
}

// Tells whether totalText passes the column's display format on. The date types are in the list
// because minimum and maximum of a date hand that format to FormatDateTime; a type outside the
// list has its totals written without a format.
bool usesNumberFormat(TFieldType type)
{
    switch (type) {
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftAutoInc:
        return true;
    default:
        return false;
    }
}

// An empty format means the plain text of the number, so callers can pass the column's format
// without testing it first.
QString formatNumber(const QString &format, double value)
{
    return format.isEmpty() ? FloatToStr(value) : FormatFloat(format, value);
}

// The filter descriptions as one text: the list's delimited text with "\" between entries
// (entries holding a space, a control character or "\" quoted with spaces), each "\" then
// written "; ", a final ".", outer spaces removed.
QString joinFilters(const QStringList &entries)
{
    // Example: the entries A=1 and B = 2 become "A=1" and " B  =  2 ", since the second holds
    // spaces. Joined and replaced they read "A=1;  B  =  2 .". An empty list gives just ".".
    QStringList parts;
    for (const QString &entry : entries) {
        bool quote = false;
        for (const QChar ch : entry)
            quote = quote || ch == u' ' || ch == u'\\' || ch.unicode() < 32;
        if (quote) {
            QString doubled = entry;
            doubled.replace(QStringLiteral(" "), QStringLiteral("  "));
            parts << u' ' + doubled + u' ';
        } else {
            parts << entry;
        }
    }
    QString text = parts.join(u'\\');
    // Runs over the joined text, so a "\" inside an entry turns into "; " just like the
    // separators.
    text.replace(QStringLiteral("\\"), QStringLiteral("; "));
    return (text + u'.').trimmed();
}

} // namespace

// ---- Compiling -------------------------------------------------------------------------------

int TkzwReport::FieldIndex(const QString &name) const
{
    // The name is compared without regard to case against the columns' display labels, and the
    // first match wins when two columns share a label. Without a query the result is -1, which
    // Tokenize reports as an invalid field name.
    if (!fDataQuery)
        return -1;
    for (int column = 0; column < fDataQuery->ColumnCount(); ++column) {
        if (CompareText(fDataQuery->DisplayLabel(column), name) == 0)
            return column;
    }
    return -1;
}

// Returns at least one line, even for an empty caption or memo. Tokenize then yields one empty
// token for it, and the object still evaluates to one empty line.
QStringList TkzwReport::inputOf(const TkqbLabel *label) const
{
    QStringList lines;
    if (const auto *memo = qobject_cast<const TkqbMemo *>(label))
        lines = memo->Memo();
    else
        lines = SplitTextLines(label->Caption);
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

// Compiles the template of each label and memo into its token list. Run SetupTotalFields before
// this and SetupTotalValues after it: the first sizes Totals and clears the flags, compiling
// raises the flags of the columns in use, and the last allocates values by those flags.
void TkzwReport::CompileStrings()
{
    // Cleared here because compiling can just raise it; otherwise a page count removed from the
    // templates would still be reported as used.
    IsPageCount = false;
    for (TkqbObject *object : std::as_const(fObjects)) {
        auto *label = qobject_cast<TkqbLabel *>(object);
        if (!label)
            continue;
        // Tokens hold positions and not text, so ReadTokens and ErrorText need the same lines in
        // cInput again when this label is evaluated.
        cInput = inputOf(label);
        label->TokenCount = quint16(Tokenize(cInput, label->Tokens));
    }
    cInput = QStringList{QString()};
}

// Scans each line once from left to right. Text is collected between textStart and pos and flushed
// as a string token when a field, a function or a block end begins. Outside of errors, the last
// token of each input line has IsLine set, which is how ReadTokens knows where to break. Returns
// the number of valid tokens.
int TkzwReport::Tokenize(const QStringList &input, QList<TKzwTokenData> &tokens)
{
    // The list is overwritten in place and not shortened, so entries from an earlier, longer
    // template can remain behind count. Readers must stop at the returned count, not at the list's
    // size.
    int count = 0;
    const auto emitToken = [&](TKzwParseToken kind, int line, int start, int length, int field,
                               bool isLine) {
        TKzwTokenData token{kind, line, start, length, field, isLine};
        if (count < tokens.size())
            tokens[count] = token;
        else
            tokens.append(token);
        ++count;
        if (kind == kzwTokenPageCount)
            IsPageCount = true;
        // The range test skips columns that Totals has no entry for, which is the case for all of
        // them while SetupTotalFields has not run. An average raises both the sum and the count
        // flag, because it is worked out from the two when shown.
        if (isTotalToken(kind) && field >= 0 && field < Totals.size()) {
            TKzwTotalField &total = Totals[field];
            total.IsSum = total.IsSum || kind == kzwTokenSum || kind == kzwTokenAverage;
            total.IsMin = total.IsMin || kind == kzwTokenMin;
            total.IsMax = total.IsMax || kind == kzwTokenMax;
            total.IsCount = total.IsCount || kind == kzwTokenCount || kind == kzwTokenAverage;
        }
    };
    try {
        bool inBlock = false;
        for (int lineNo = 0; lineNo < input.size(); ++lineNo) {
            const QString &text = input.at(lineNo);
            const int length = int(text.size());
            if (text.isEmpty()) {
                emitToken(kzwTokenEmpty, lineNo, 1, 0, -1, true);
                continue;
            }
            // Zero-based start of the text not yet flushed, while tokens store one-based
            // positions. In "Hi [City]" the text token gets start 1 and count 3, the field token
            // start 4 and count 6.
            int textStart = 0;
            int bracket = -1;
            const auto flushText = [&](int end) {
                // Nothing is emitted for an empty stretch. When a line ends with a field or
                // function, that token has already taken the IsLine mark, and a second one would
                // add an empty line to the output.
                if (end > textStart)
                    emitToken(kzwTokenString, lineNo, textStart + 1, end - textStart, -1,
                              end == length);
            };
            const auto fail = [&](int code, int start = 0, int size = 0) {
                throw TokenizeError{code, lineNo, start, size};
            };
            const auto lookUp = [&](int open, int close) {
                const int column = FieldIndex(text.mid(open + 1, close - open - 1));
                if (column < 0)
                    fail(2, open + 1, close - open + 1);
                return column;
            };
            int pos = 0;
            while (pos < length) {
                const QChar ch = text.at(pos);
                if (ch == u'[') {
                    // A second "[" before the "]" means the first was not closed. Brackets have no
                    // escape, so they cannot appear as plain text in a template.
                    if (bracket >= 0)
                        fail(4);
                    flushText(pos);
                    bracket = pos++;
                    continue;
                }
                if (ch == u']') {
                    if (bracket < 0)
                        fail(3);
                    const int column = lookUp(bracket, pos);
                    emitToken(kzwTokenField, lineNo, bracket + 1, pos - bracket + 1, column,
                              pos + 1 == length);
                    bracket = -1;
                    textStart = ++pos;
                    continue;
                }
                // A "~" ends a block just while one is open and no field name is being read.
                // Elsewhere it is ordinary text or part of the name.
                if (ch == u'~' && inBlock && bracket < 0) {
                    flushText(pos);
                    emitToken(kzwTokenEndData, lineNo, pos + 1, 1, -1, pos + 1 == length);
                    inBlock = false;
                    textStart = ++pos;
                    continue;
                }
                if (ch != u'@') {
                    ++pos;
                    continue;
                }
                const TKzwFunctionData *function = nullptr;
                // The first entry whose name matches the following characters wins, whatever comes
                // after them. If one name begins another, the longer one has to stand first in
                // aTokens, or it could not be reached.
                for (const TKzwFunctionData &entry : std::as_const(aTokens)) {
                    if (text.mid(pos + 1, entry.Count).compare(entry.Value, Qt::CaseInsensitive) ==
                        0) {
                        function = &entry;
                        break;
                    }
                }
                // An "@" that starts no known function stays in the text, as in a mail address; it
                // is an error just at the end of a line.
                if (!function) {
                    if (pos + 1 == length)
                        fail(1);
                    ++pos;
                    continue;
                }
                if (bracket >= 0)
                    fail(4);
                flushText(pos);
                const int after = pos + 1 + function->Count;
                // The "~" must follow the name directly and becomes part of this token, so it is
                // not printed. Blocks cannot be nested, because a "~" closes the one that is open.
                if (function->Token == kzwTokenBeginData) {
                    if (inBlock)
                        fail(9);
                    if (after >= length || text.at(after) != u'~')
                        fail(7);
                    emitToken(kzwTokenBeginData, lineNo, pos + 1, after + 1 - pos, -1,
                              after + 1 == length);
                    inBlock = true;
                    textStart = pos = after + 1;
                    continue;
                }
                // Expects "([name])" with nothing in between, checked from left to right so that
                // the error names the first part that is missing. With a three-letter name at
                // position 0 and the field Qty, after is 4, close is 9 and the token covers 11
                // characters.
                if (function->IsField) {
                    if (after >= length || text.at(after) != u'(')
                        fail(5);
                    if (after + 1 >= length || text.at(after + 1) != u'[')
                        fail(3);
                    const int close = int(text.indexOf(u']', after + 2));
                    if (close < 0)
                        fail(4);
                    const int column = lookUp(after + 1, close);
                    if (close + 1 >= length || text.at(close + 1) != u')')
                        fail(6);
                    emitToken(function->Token, lineNo, pos + 1, close + 2 - pos, column,
                              close + 2 == length);
                    textStart = pos = close + 2;
                    continue;
                }
                emitToken(function->Token, lineNo, pos + 1, after - pos, -1, after == length);
                textStart = pos = after;
            }
            // Brackets are checked per line, so a field name cannot run on into the next line. A
            // block may do so, which is why inBlock lives outside the loop and is tested after the
            // last line.
            if (bracket >= 0)
                fail(4);
            flushText(length);
        }
        if (inBlock)
            throw TokenizeError{8, int(input.size()) - 1, 0, 0};
    } catch (const TokenizeError &error) {
        // Drops the tokens compiled so far by starting again at index 0. The error token therefore
        // stands alone, and its Field holds the error code in place of a column.
        count = 0;
        emitToken(kzwTokenError, error.line, error.start, error.count, error.code, true);
        // The error token stands for the whole template.
        tokens[0].Index = error.line;
    }
    return count;
}

// Builds the message from the error code in token.Field. It reads cInput for the quoted name and
// for the number of lines, so cInput must hold the template that the token was compiled from.
QString TkzwReport::ErrorText(const TKzwTokenData &token) const
{
    QString text;
    switch (token.Field) {
    case 1:
        text = QStringLiteral("Invalid function name");
        break;
    case 2:
        text = cInput.value(token.Index).mid(token.Start - 1, token.Count) +
               QStringLiteral(" is an invalid field name");
        break;
    case 3:
        text = QStringLiteral("Opening ") + QStringLiteral("field bracket") +
               QStringLiteral(" is missing");
        break;
    case 4:
        text = QStringLiteral("Closing ") + QStringLiteral("field bracket") +
               QStringLiteral(" is missing");
        break;
    case 5:
        text = QStringLiteral("Opening ") + QStringLiteral("parenthesis") +
               QStringLiteral(" is missing");
        break;
    case 6:
        text = QStringLiteral("Closing ") + QStringLiteral("parenthesis") +
               QStringLiteral(" is missing");
        break;
    case 7:
        text = QStringLiteral("Opening ") + QStringLiteral("@IsData delimitor ( ~ )") +
               QStringLiteral(" is missing");
        break;
    case 8:
        text = QStringLiteral("Closing ") + QStringLiteral("@IsData delimitor ( ~ )") +
               QStringLiteral(" is missing");
        break;
    default:
        text = QStringLiteral("An @IsData function cannot be used within an @IsData function");
        break;
    }
    text = QStringLiteral("#Error: ") + text;
    // The line is named just when the template has more than one. Codes 7 and 8 concern the block
    // delimiters and go without it.
    if (cInput.size() >= 2 && token.Field != 7 && token.Field != 8)
        text += QStringLiteral(" (line ") + QString::number(token.Index + 1) + u')';
    return text;
}

// ---- Evaluating ------------------------------------------------------------------------------

bool TkzwReport::ReadTokens(const QList<TKzwTokenData> &tokens, int tokenCount, TkqbLabel *object)
{
    // The result is left in cOutput and replaces that of the previous call. The return value says
    // whether the text counts as wrapped: true for a memo object, and for a label once it has
    // shown a memo or blob field.
    cOutput.clear();
    QString line;
    bool wrapped = qobject_cast<TkqbMemo *>(object) != nullptr;
    // Set when a multi-line value has just closed the current line, so that the end of the
    // input line adds no empty line after it.
    bool lineClosed = false;
    // The first line of the value continues the current output line and the others become lines of
    // their own. "Note: " followed by the value lines a and b gives "Note: a" and "b", and
    // template text behind the field starts on a new line.
    const auto addLines = [&](const QStringList &lines) {
        line += lines.value(0);
        cOutput << line;
        for (int i = 1; i < lines.size(); ++i)
            cOutput << lines.at(i);
        line.clear();
        lineClosed = true;
    };
    // Keeps stale entries behind the compiled count out of the output.
    const int count = qMin(tokenCount, int(tokens.size()));
    for (int i = 0; i < count; ++i) {
        const TKzwTokenData &token = tokens.at(i);
        lineClosed = false;
        switch (token.Token) {
        // These add no text, but a token that ends its input line still closes the output line
        // below. This is how an empty template line becomes an empty printed line.
        case kzwTokenEmpty:
        case kzwTokenEndData:
        case kzwTokenPercent:
            break;
        case kzwTokenString:
            line += cInput.value(token.Index).mid(token.Start - 1, token.Count);
            break;
        case kzwTokenField: {
            // Columns that the present query does not have print as nothing, while the line is
            // still closed as usual.
            if (!fDataQuery || token.Field >= fDataQuery->ColumnCount())
                break;
            const int code = fDataQuery->DataTypeCode(token.Field);
            // The range tests rely on the order of the field type constants. Types matched by none
            // of the branches add no text.
            if ((code >= ftString && code <= ftDateTime) || code == ftAutoInc ||
                (code >= ftFixedChar && code <= ftLargeint)) {
                line += fDataQuery->DisplayText(token.Field);
            } else if (code == ftBlob || code == ftMemo || code == ftFmtMemo) {
                addLines(SplitTextLines(fDataQuery->Value(token.Field).toString()));
                wrapped = true;
            } else if (code == ftGraphic || (code >= ftParadoxOle && code <= ftTypedBinary)) {
                // A picture adds no text. It is handed to saveDbImage just for a normal drawing
                // pass with an object present.
                if (IsDrawNormal && object)
                    saveDbImage(object, token.Field);
            }
            break;
        }
        // Looks ahead to the end of the block. It prints if it holds a total function or a field
        // that is not null; text, dates or page numbers alone do not make it print.
        case kzwTokenBeginData: {
            bool print = false;
            int end = i + 1;
            for (; end < count && tokens.at(end).Token != kzwTokenEndData; ++end) {
                const TKzwTokenData &inner = tokens.at(end);
                if (isTotalToken(inner.Token) || (inner.Token == kzwTokenField && fDataQuery &&
                                                  !fDataQuery->IsNull(inner.Field)))
                    print = true;
            }
            if (!print) {
                // The loop's own increment then lands on the end token, which is handled normally
                // and can close the line. With the begin token at 0 and the end token at 3, i
                // becomes 2 and token 3 is next. Line ends inside the skipped block are dropped
                // with it.
                i = end - 1;
                continue;
            }
            break;
        }
        case kzwTokenError:
            cOutput << ErrorText(token);
            return wrapped;
        case kzwTokenFilterMemo:
        case kzwTokenFilterMemoUser:
            addLines(token.Token == kzwTokenFilterMemo ? fFilterDisplayList
                                                       : fFilterDisplayUserList);
            break;
        default:
            line += ReadValue(token.Token, token.Field);
            break;
        }
        if (token.IsLine && !lineClosed) {
            cOutput << line;
            line.clear();
        }
    }
    if (wrapped && object) {
        // Takes the margin off the object's width after undoing its scaling. The 15 pixels are
        // meant at 96 per inch and grow with the density: at 120 they are 18.75, rounded to 19.
        const int width = ReverseScaleInteger(object->Width) - qRound(15.0 * zbvPixelsPerInch / 96);
        cOutput = TextMeasure().Wrap(cOutput, *object->Font, width);
    }
    return wrapped;
}

// Gives the text of the functions that fit on one line. Date and time take the data model's
// formats if it has a display, else the fixed ones here. A kind not listed yields an empty string.
QString TkzwReport::ReadValue(TKzwParseToken kind, int column)
{
    const TkqbDisplay *display = fDataModel ? fDataModel->Display() : nullptr;
    switch (kind) {
    case kzwTokenDate:
        return FormatDateTime(display ? display->FormatDate : QStringLiteral("ddddd"),
                              TDateTime::fromDateTime(Environment().now()));
    case kzwTokenTime:
        return FormatDateTime(display ? display->FormatTime : QStringLiteral("t"),
                              TDateTime::fromDateTime(Environment().now()));
    case kzwTokenPageNo:
        return QString::number(PageNo);
    case kzwTokenPageCount:
        return QString::number(PageCount);
    case kzwTokenFilterLabel:
        return joinFilters(fFilterDisplayList);
    case kzwTokenFilterLabelUser:
        return joinFilters(fFilterDisplayUserList);
    case kzwTokenSum:
    case kzwTokenCount:
    case kzwTokenMin:
    case kzwTokenMax:
    case kzwTokenAverage:
        return totalText(kind, column);
    default:
        return QString();
    }
}

// Shows a total at the level being printed. A column beyond the query gives an error text, while a
// column without values, such as one of a type that cannot be totalled, gives an empty string.
QString TkzwReport::totalText(TKzwParseToken kind, int column) const
{
    if (!fDataQuery || column >= fDataQuery->ColumnCount())
        return QStringLiteral("#Error: Field #") + QString::number(column) +
               QStringLiteral(" does not exist");
    if (column < 0 || column >= Totals.size() || Totals.at(column).Values.isEmpty())
        return QString();
    const TKzwTotalField &total = Totals.at(column);
    // Levels run from 1 to 11 and are stored at index 0 to 10; a display level outside that range
    // is moved to the nearest end.
    const TKzwTotalEntry &entry = total.Values.at(qBound(1, fDisplayLevel, 11) - 1);
    const QString format = usesNumberFormat(fDataQuery->DataTypeCode(column))
                               ? fDataQuery->DisplayFormat(column)
                               : QString();
    switch (total.Kind) {
    case kzwTotalString:
        if (kind == kzwTokenCount)
            return QString::number(entry.Count);
        if (kind == kzwTokenMin)
            return entry.StringMin;
        if (kind == kzwTokenMax)
            return entry.StringMax;
        return QString();
    case kzwTotalInteger:
        switch (kind) {
        case kzwTokenSum:
            // Without a format the sum is written from the 64-bit integer itself, because a detour
            // through double would lose digits above 2 to the power of 53.
            return format.isEmpty() ? QString::number(entry.IntegerSum)
                                    : FormatFloat(format, double(entry.IntegerSum));
        case kzwTokenCount:
            return formatNumber(format, entry.Count);
        case kzwTokenMin:
            return entry.DoMin ? formatNumber(format, double(entry.IntegerMin)) : QString();
        case kzwTokenMax:
            return entry.DoMax ? formatNumber(format, double(entry.IntegerMax)) : QString();
        default:
            // The average is worked out here from sum and count. The test for zero avoids a
            // division by zero on a level that has had no rows since its last reset.
            return entry.Count == 0 ? QString()
                                    : formatNumber(format, double(entry.IntegerSum) / entry.Count);
        }
    case kzwTotalFloat:
        switch (kind) {
        case kzwTokenSum:
            return formatNumber(format, entry.FloatSum);
        case kzwTokenCount:
            return formatNumber(format, entry.Count);
        case kzwTokenMin:
            return entry.DoMin ? formatNumber(format, entry.FloatMin) : QString();
        case kzwTokenMax:
            return entry.DoMax ? formatNumber(format, entry.FloatMax) : QString();
        default:
            return entry.Count == 0 ? QString()
                                    : formatNumber(format, entry.FloatSum / entry.Count);
        }
    case kzwTotalDate:
        // A date column's display format is no number format: its count is written plainly.
        if (kind == kzwTokenCount)
            return QString::number(entry.Count);
        // Dates are kept as numbers in the float members, so they are turned back into a TDateTime
        // for formatting. DoMin and DoMax keep a level without rows from showing the date for 0.
        if (kind == kzwTokenMin && entry.DoMin)
            return FormatDateTime(format, TDateTime(entry.FloatMin));
        if (kind == kzwTokenMax && entry.DoMax)
            return FormatDateTime(format, TDateTime(entry.FloatMax));
        return QString();
    default:
        return QString();
    }
}

// ---- Totals ----------------------------------------------------------------------------------

void TkzwReport::SetupTotalFields()
{
    // Fits Totals to the query's columns and clears the usage flags for a new compile. Values
    // survive unless the column's type has changed, as they would then sit in the wrong members.
    const int columns = fDataQuery ? fDataQuery->ColumnCount() : 0;
    Totals.resize(columns);
    for (int column = 0; column < columns; ++column) {
        TKzwTotalField &total = Totals[column];
        const TFieldType type = fDataQuery->DataType(column);
        if (total.DataType != type)
            total.Values.clear();
        total.IsSum = total.IsMin = total.IsMax = total.IsCount = false;
        total.DataType = type;
        total.Kind = totalKindOf(type);
    }
}

void TkzwReport::SetupTotalValues()
{
    // Allocates the 11 levels for columns that some template totals. The others keep an empty
    // list, which is the sign for the other methods to skip them. Existing values are left alone.
    for (TKzwTotalField &total : Totals) {
        if (total.Values.isEmpty() && total.Kind != kzwTotalNone &&
            (total.IsSum || total.IsMin || total.IsMax || total.IsCount))
            total.Values.resize(11);
    }
}

// Clears the levels from firstLevel to lastLevel, cut to 1 to 11. Level 1 is spared unless setup
// is set: with setup false and the range 1 to 3, the entries at index 1 and 2 are cleared and
// index 0 runs on.
void TkzwReport::ResetTotalValues(bool setup, int firstLevel, int lastLevel)
{
    for (TKzwTotalField &total : Totals) {
        for (int level = qMax(1, firstLevel); level <= qMin(11, lastLevel); ++level) {
            if (total.Values.isEmpty() || (!setup && level == 1))
                continue;
            total.Values[level - 1] = TKzwTotalEntry();
        }
    }
}

// Adds the query's current row to the totals, so it must be called once per row; a second call
// would count the row twice.
void TkzwReport::UpdateTotalValues()
{
    if (!fDataQuery)
        return;
    for (int column = 0; column < Totals.size(); ++column) {
        TKzwTotalField &total = Totals[column];
        if (total.Values.isEmpty())
            continue;
        const QVariant value = fDataQuery->Value(column);
        // One row goes into every level from fTotalLevel down to 1. At level 3 the entries at
        // index 2, 1 and 0 are updated, so each can be reset without losing the wider ones.
        for (int level = qMin(11, fTotalLevel); level >= 1; --level) {
            TKzwTotalEntry &entry = total.Values[level - 1];
            switch (total.Kind) {
            case kzwTotalString: {
                const QString text = value.toString();
                // DoMin is false until the first value, which is then taken as it is. Without it
                // the empty starting text would remain the minimum. The comparison goes by
                // character code, so capitals sort before small letters.
                if (total.IsMin && (!entry.DoMin || text < entry.StringMin)) {
                    entry.StringMin = text;
                    entry.DoMin = true;
                }
                if (total.IsMax && (!entry.DoMax || text > entry.StringMax)) {
                    entry.StringMax = text;
                    entry.DoMax = true;
                }
                break;
            }
            case kzwTotalInteger: {
                const qint64 number = value.toLongLong();
                if (total.IsSum)
                    entry.IntegerSum += number;
                if (total.IsMin && (!entry.DoMin || number < entry.IntegerMin)) {
                    entry.IntegerMin = number;
                    entry.DoMin = true;
                }
                if (total.IsMax && (!entry.DoMax || number > entry.IntegerMax)) {
                    entry.IntegerMax = number;
                    entry.DoMax = true;
                }
                break;
            }
            case kzwTotalFloat:
            case kzwTotalDate: {
                // Dates share the float members for minimum and maximum but are not summed.
                const double number = total.Kind == kzwTotalDate
                                          ? reportwriter::DateTimeValue(value)
                                          : value.toDouble();
                if (total.IsSum && total.Kind == kzwTotalFloat)
                    entry.FloatSum += number;
                if (total.IsMin && (!entry.DoMin || number < entry.FloatMin)) {
                    entry.FloatMin = number;
                    entry.DoMin = true;
                }
                if (total.IsMax && (!entry.DoMax || number > entry.FloatMax)) {
                    entry.FloatMax = number;
                    entry.DoMax = true;
                }
                break;
            }
            default:
                break;
            }
            // Counts rows, whatever value the column holds in them.
            if (total.IsCount)
                ++entry.Count;
        }
    }
}
