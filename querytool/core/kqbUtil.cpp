/*
 * Turns the query tool's enumerations into display words and SQL fragments, quotes values, names
 * and dates, edits string grids, finds settings files and writes rows out for spreadsheets. Dates
 * and decimals follow the global FormatSettings, so the same text can give another result under
 * other regional settings. State kept between calls is small: two replaceable message handlers,
 * the cached word lists, and the temporary folder and file counter of the spreadsheet export.
 * Handlers should be installed before the first message, because without them the platform's own
 * dialogs appear.
 */
#include "querytool/core/kqbUtil.h"

#include "framework/core/GenutilExport.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/IniFile.h"
#include "platform/core/SysUtils.h"
#include "querytool/core/ObjectText.h"
#include "querytool/core/kqbKeywords.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

namespace {

// Holds the one handler that MsgBox and SetMsgBoxHandler share. It is a local static returned by
// reference, so it exists from the first call on, whatever order other static objects are built
// in.
TkqbMsgBoxHandler &msgBoxHandler()
{
    static TkqbMsgBoxHandler handler;
    return handler;
}

} // namespace

// An installed handler replaces the dialog altogether, and its return value is taken as the user's
// answer. Without one the platform's MessageDlg asks.
TModalResult MsgBox(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons)
{
    if (msgBoxHandler())
        return msgBoxHandler()(message, type, buttons);
    return MessageDlg(message, type, buttons);
}

// Passing an empty handler brings the platform dialog back, since MsgBox tests the handler on
// every call.
void SetMsgBoxHandler(TkqbMsgBoxHandler handler)
{
    msgBoxHandler() = std::move(handler);
}

// Only the space character counts as blank: "   " and the empty string give true, a tab or a line
// break gives false.
bool IsBlank(const QString &text)
{
    for (const QChar ch : text) {
        if (ch != u' ')
            return false;
    }
    return true;
}

namespace {

TkqbErrorListHandler &errorListHandler()
{
    static TkqbErrorListHandler handler;
    return handler;
}

} // namespace

void SetErrorListHandler(TkqbErrorListHandler handler)
{
    errorListHandler() = std::move(handler);
}

// Reports the collected messages and empties the list, so the same messages are not shown twice.
// The result says whether there was anything to report, and the caption is built from the subject:
// "Query" gives "Query Messages".
bool ShowErrorList(QStringList &list, const QString &subject)
{
    const QString caption = subject + QStringLiteral(" Messages");
    const TkqbErrorListHandler &handler = errorListHandler();
    if (list.isEmpty()) {
        // An installed handler is told about an empty result too, with an empty list; without a
        // handler nothing is shown.
        if (handler)
            handler({}, caption);
        return false;
    }
    if (handler)
        handler(list, caption);
    else
        Prompts().messageDlg(caption, list.join(u'\n'), mtError, TMsgDlgButtons(mbOK), mbOK);
    // Cleared only after the handler or the dialog has had the messages.
    list.clear();
    return true;
}

// The words are indexed by the ordinal of TkqbShow, so both must keep the same order: kqbHideGroup
// is 8 and gives "Group (Hide)".
QString GetShow(TkqbShow show)
{
    static const char *const words[] = {
        "Show",         "Group",      "Sum",        "Count",          "Min",
        "Max",          "Average",    "Hide",       "Group (Hide)",   "Sum (Hide)",
        "Count (Hide)", "Min (Hide)", "Max (Hide)", "Average (Hide)", "List"};
    const int index = int(show);
    // An ordinal outside the enumeration, as a damaged file might hold, falls back to "Show"
    // instead of reading past the table.
    return QString::fromLatin1(index >= 0 && index <= int(kqbShowList) ? words[index] : words[0]);
}

// An unsorted column gives an empty string unless `showNone` asks for a word.
QString GetSort(TkqbSort sort, bool showNone)
{
    switch (sort) {
    case kqbSortAscending:
        return QStringLiteral("Ascending");
    case kqbSortDescending:
        return QStringLiteral("Descending");
    default:
        return showNone ? QStringLiteral("Unsorted") : QString();
    }
}

QString GetBoolean(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString GetAlignment(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return QStringLiteral("Right");
    case taCenter:
        return QStringLiteral("Center");
    default:
        return QStringLiteral("Left");
    }
}

// Lists the registered names with a prefix cut off, where `start` is the first character to keep,
// counted from 1. With 4, "kqbShowSum" becomes "ShowSum"; 0 and 1 both keep the whole name. The
// enumeration has to be registered first, which RegisterKqbEnums does for the tool's own.
void GetEnums(QMetaType enumeration, int start, QStringList &list)
{
    list.clear();
    for (const QString &name : querytool::ObjectTextEnums::Names(enumeration))
        list << name.mid(qMax(0, start - 1));
}

// Gives the opening text of an aggregate up to and including its bracket, such as "SUM(", and
// leaves the closing to the caller. Values that do not aggregate, such as [Group] and [Hide], give
// an empty string.
QString GetShowSQL(TkqbShow show, bool having)
{
    QString word;
    switch (show) {
    case kqbShowSum:
    case kqbHideSum:
        word = QStringLiteral("SUM");
        break;
    case kqbShowCount:
    case kqbHideCount:
        word = QStringLiteral("COUNT");
        break;
    case kqbShowMin:
    case kqbHideMin:
        word = QStringLiteral("MIN");
        break;
    case kqbShowMax:
    case kqbHideMax:
        word = QStringLiteral("MAX");
        break;
    case kqbShowAverage:
    case kqbHideAverage:
        word = QStringLiteral("AVG");
        break;
    case kqbShowList:
        // Becomes "CAST(LIST(" below, so the caller has two brackets to close here and must also
        // supply the type of the cast.
        word = QStringLiteral("CAST(LIST");
        break;
    default:
        return QString();
    }
    // A hidden aggregate has no place in the select list but may still be compared in HAVING:
    // kqbHideSum gives "SUM(" with `having` set and nothing without it. The range test needs
    // kqbHideSum to kqbHideAverage to stay adjacent in the enumeration.
    if (show >= kqbHideSum && show <= kqbHideAverage && !having)
        return QString();
    return word + u'(';
}

// Takes the operator's words from the shared keyword list, so the SQL writer and everything else
// that uses the list agree on the spelling.
QString GetFilterOper(TkqbFilterOper oper, int firebirdVersion)
{
    const QStringList &k = KQB_Keywords();
    switch (oper) {
    case kqbFilterEqual:
        return k.at(kqbTokenEqual);
    case kqbFilterBetween:
        return k.at(kqbTokenBetween);
    case kqbFilterGT:
        return k.at(kqbTokenGreaterThan);
    case kqbFilterGE:
        return k.at(kqbTokenGreaterEqual);
    case kqbFilterLT:
        return k.at(kqbTokenLessThan);
    case kqbFilterLE:
        return k.at(kqbTokenLessEqual);
    case kqbFilterStartingWith:
        return k.at(kqbTokenStartingWith);
    case kqbFilterContaining:
        return k.at(kqbTokenContaining);
    case kqbFilterNotEqual:
        // With "<>" a comparison against NULL is neither true nor false, so rows with NULL drop
        // out; the distinct form counts NULL as different from a value and keeps them. A version
        // of 0, meaning another kind of connection, stays with the plain operator.
        return firebirdVersion >= 2 ? k.at(kqbTokenZbvDistinctFrom) : k.at(kqbTokenNotEqual);
    case kqbFilterNotBetween:
        // Put together from two keywords, unlike the negated forms below that have an entry of
        // their own.
        return k.at(kqbTokenNot) + u' ' + k.at(kqbTokenBetween);
    case kqbFilterLike:
        return k.at(kqbTokenLike);
    case kqbFilterSimilarTo:
        return k.at(kqbTokenSimilarTo);
    case kqbFilterNotStartingWith:
        return k.at(kqbTokenNotStartingWith);
    case kqbFilterNotContaining:
        return k.at(kqbTokenNotContaining);
    case kqbFilterNotLike:
        return k.at(kqbTokenNot) + u' ' + k.at(kqbTokenLike);
    case kqbFilterNotSimilarTo:
        return k.at(kqbTokenNotSimilarTo);
    case kqbFilterCustom:
        return k.at(kqbTokenzbvCustom);
    case kqbFilterDistinctFrom:
        return k.at(kqbTokenZbvDistinctFrom);
    case kqbFilterNotDistinctFrom:
        return k.at(kqbTokenZbvNotDistinctFrom);
    }
    // Reached only for a value outside the enumeration.
    return QString();
}

// The words follow the order of TkqbJoinOper and carry a space on both sides, so they can be
// placed directly between two column names.
QString GetJoinOper(int oper)
{
    static const char *const words[] = {" = ", " > ", " >= ", " < ", " <= ", " <> "};
    // Only the low seven bits choose the operator: 0x82 is masked to 2 and gives " >= ". A masked
    // value of 6 or more gives an empty string.
    const int index = oper & 0x7F;
    return index < 6 ? QString::fromLatin1(words[index]) : QString();
}

// The trailing space lets the table name follow directly. Anything but a left or right join is
// written as an inner join.
QString GetJoinType(TkqbJoinType type)
{
    switch (type) {
    case kqbJoinLeft:
        return QStringLiteral("LEFT OUTER JOIN ");
    case kqbJoinRight:
        return QStringLiteral("RIGHT OUTER JOIN ");
    default:
        return QStringLiteral("INNER JOIN ");
    }
}

// Tells whether a literal of this type is written between quotes. An unknown type counts as
// quoted. This is not the opposite of IsNumeric: a type listed in neither function gives false in
// both.
bool IsQuoted(TFieldType type)
{
    switch (type) {
    case ftUnknown:
    case ftString:
    case ftBoolean:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
        return true;
    default:
        return false;
    }
}

bool IsNumeric(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
        return true;
    default:
        return false;
    }
}

// A time without a date counts as a date here too.
bool IsDate(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime;
}

// Encloses a text in the chosen delimiters: with single quotes O'BRIEN becomes 'O''BRIEN', with
// brackets a]b becomes [a]]b]. Applying it twice would quote the quotes, so it must be given the
// raw text.
QString QuoteValue(const QString &text, TkqbQuoteType quoteType)
{
    switch (quoteType) {
    case kqbQuoteSingle:
        return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
    // A closing delimiter inside the text is doubled, so a value can never end the quoted
    // text early and run on as SQL.
    case kqbQuoteDouble:
        return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
    case kqbQuoteBracket:
        return u'[' + QString(text).replace(u']', QStringLiteral("]]")) + u']';
    // Without a quote type the text comes back unchanged, with nothing doubled.
    default:
        return text;
    }
}

// Quotes a table name either as a whole or part by part, depending on what a dot means to the
// database.
QString QuoteTableName(const QString &name, TkqbDatabase database, TkqbQuoteType quoteType)
{
    // Has to come before the quoting below: with no quote type the parts are put together again
    // exactly as they came.
    if (database == kqbSybase)
        quoteType = kqbQuoteNone;
    // For these databases a dot belongs to the name itself, as in a file name: orders.dbf becomes
    // "orders.dbf" in one pair of quotes.
    switch (database) {
    case kqbAdvantage:
    case kqbApollo:
    case kqbDbase:
    case kqbDBISAM:
    case kqbFlashFiler:
    case kqbParadox:
    case kqbTurboDB:
        return QuoteValue(name, quoteType);
    default:
        break;
    }
    // Elsewhere the dot separates owner and table, so each part gets its own delimiters:
    // sales.orders becomes "sales"."orders". Quoted as a whole it would name a single table with a
    // dot in it.
    return MapNameParts(name, [&](const QString &part) { return QuoteValue(part, quoteType); });
}

// Applies a function to each part between the dots and joins the results with dots again. A name
// without a dot is one part, and an empty part is passed on as well, so `apply` must cope with an
// empty string.
QString MapNameParts(const QString &name, const std::function<QString(const QString &)> &apply)
{
    QStringList parts = name.split(u'.');
    for (QString &part : parts)
        part = apply(part);
    return parts.join(u'.');
}

// Encloses a date in the database's date delimiters. A `quote` with a semicolon holds different
// opening and closing texts: "{d ';'}" puts {d ' before the date and '} after it. Without a
// semicolon the same text goes on both sides, as in #...#.
QString QuoteDate(const QString &date, const QString &quote)
{
    const int separator = int(quote.indexOf(u';'));
    const QString before = separator >= 0 ? quote.left(separator) : quote;
    const QString after = separator >= 0 ? quote.mid(separator + 1) : quote;
    // Text that is no date is kept as typed; a quote that would close the literal is doubled.
    QString text = date;
    // Only the first character of the closing text can end the literal, so that is the one to
    // double. When there is no closing text the null character matches neither quote and the date
    // is left alone.
    const QChar closing = after.isEmpty() ? QChar() : after.at(0);
    if (closing == u'\'' || closing == u'"')
        text.replace(closing, QString(2, closing));
    return before + text + after;
}

namespace {

// Whether the year of a typed date was given with at most two digits.
bool typedShortYear(const QString &date)
{
    // Cuts off a time, so that its digits are not counted with the year.
    const QString datePart = date.trimmed().section(u' ', 0, 0);
    const QStringList parts = datePart.split(FormatSettings.DateSeparator);
    // A date typed without a year has fewer than three parts and is not a short year; the parser
    // supplies the year itself.
    if (parts.size() < 3)
        return false;
    // The year stands first in year-first order and third otherwise: "5/3/60" gives "60", two
    // characters, so true.
    const QString year = GetDateOrder() == 2 ? parts.first() : parts.at(2);
    return year.trimmed().size() <= 2;
}

} // namespace

// Turns a date typed in the user's regional format into a quoted literal in the database's format.
// The result is filled in every case, even when the text cannot be read as a date.
void CheckDate(const QString &dateFormat, const QString &dateTimeFormat, const QString &quote,
               QString &result, const QString &date)
{
    result = date;
    const QString word = date.trimmed().toUpper();
    // These four words are passed on for the database to work out, in the case and spacing they
    // were typed in; the upper-case copy serves the comparison only.
    if (word != u"NOW" && word != u"TODAY" && word != u"TOMORROW" && word != u"YESTERDAY") {
        try {
            TDateTime value = StrToDateTime(date);
            int year = 0, month = 0, day = 0;
            DecodeDate(value, year, month, day);
            // Only a year typed with two digits is moved back: 60 means 1960, 2060 stays.
            if (year >= 2050 && typedShortYear(date))
                value =
                    TDateTime(double(IncMonth(value.dateOnly(), -1200)) + double(value.timeOnly()));
            // The time is the fraction of the value, so a date typed with midnight as its time is
            // written with the date-only format.
            const bool hasTime = double(value.dateOnly()) != double(value);
            result = FormatDateTime(hasTime ? dateTimeFormat : dateFormat, value);
        } catch (const Exception &error) {
            // `result` still holds the typed text at this point; after the message it is quoted
            // below like a valid date.
            MsgBox(error.Message(), mtError, TMsgDlgButtons(mbOK));
        }
    }
    result = QuoteDate(result, quote);
}

// Gives the order of the regional short date: 0 for month first, 1 for day first, 2 for year
// first. The first pattern letter decides, in either case, so "dd.MM.yyyy" gives 1. A pattern with
// none of these letters counts as month first.
int GetDateOrder()
{
    for (const QChar ch : FormatSettings.ShortDateFormat) {
        switch (ch.toUpper().unicode()) {
        case u'D':
            return 1;
        // An era letter stands in front of the year, so it means year first as well.
        case u'E':
        case u'Y':
            return 2;
        case u'M':
            return 0;
        default:
            break;
        }
    }
    return 0;
}

// Rewrites a date from a given separator and order, numbered as in GetDateOrder, to the regional
// ones. "2024-03-05" with "-" and order 2 becomes "05/03/2024" where the region writes day, month,
// year with slashes. The parts are only rearranged, neither checked nor padded.
QString TranslateDate(const QString &date, const QString &separator, int order)
{
    // The extra separator closes the last part, so the loop can cut all three in the same way.
    // Missing parts come out empty.
    QString rest = date + separator;
    QString parts[3];
    for (QString &part : parts) {
        // An empty separator would be found at position 0 each time; treating it as not found puts
        // the whole text into the first part.
        const int at = separator.isEmpty() ? -1 : int(rest.indexOf(separator));
        part = at < 0 ? rest : rest.left(at);
        rest = at < 0 ? QString() : rest.mid(at + separator.size());
    }
    // Drops a time that follows the third part; it does not appear in the result.
    parts[2] = parts[2].section(u' ', 0, 0);
    QString month, day, year;
    switch (order) {
    case 1:
        day = parts[0], month = parts[1], year = parts[2];
        break;
    case 2:
        year = parts[0], month = parts[1], day = parts[2];
        break;
    default:
        month = parts[0], day = parts[1], year = parts[2];
        break;
    }
    const QString sep(FormatSettings.DateSeparator);
    switch (GetDateOrder()) {
    case 1:
        return day + sep + month + sep + year;
    case 2:
        return year + sep + month + sep + day;
    default:
        return month + sep + day + sep + year;
    }
}

// ---- Text and geometry -----------------------------------------------------------------------

QString RepeatChar(QChar ch, int count)
{
    return count <= 0 ? QString() : QString(count, ch);
}

int GetMin(int a, int b)
{
    return a < b ? a : b;
}

int GetMax(int a, int b)
{
    return a > b ? a : b;
}

// The edges belong to the rectangle. The corners must come in ascending order, since with X1
// greater than X2 no point is inside.
bool PointInRect(int X, int Y, int X1, int Y1, int X2, int Y2)
{
    return X >= X1 && X <= X2 && Y >= Y1 && Y <= Y2;
}

// The numbers are those of the Windows text flags DT_LEFT 0, DT_CENTER 1 and DT_RIGHT 2.
// TAlignment has right before centre, so a plain cast would swap the two.
int AlignmentToWinDT(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return 2;
    case taCenter:
        return 1;
    default:
        return 0;
    }
}

// Prepares a typed number for the regional decimal separator: "3.5" becomes "3,5" where the comma
// is used, and blank text becomes "0".
QString CheckFloatDecimal(const QString &text)
{
    if (IsBlank(text))
        return QStringLiteral("0");
    const QChar separator = FormatSettings.DecimalSeparator;
    // When the right separator is already there, the other character may be a thousands mark, so
    // the text is left alone.
    if (text.contains(separator))
        return text;
    QString result = text;
    const QChar other = separator == u',' ? u'.' : separator == u'.' ? u',' : QChar();
    if (other.isNull())
        return result;
    const qsizetype at = result.indexOf(other);
    // Only the first one is replaced. A text with several stays no valid number, which the later
    // conversion can then refuse.
    if (at >= 0)
        result[at] = separator;
    return result;
}

// ---- String grids ----------------------------------------------------------------------------

IkqbStringGrid::~IkqbStringGrid() = default;

// The column count is set before the rows are made, because SetRowCount gives each row that width.
// Negative sizes count as 0.
TkqbStringCells::TkqbStringCells(int colCount, int rowCount) : m_colCount(qMax(0, colCount))
{
    SetRowCount(rowCount);
}

// Keeps each stored row exactly as wide as m_colCount; Cells and SetCells check against that
// number and then index the row directly.
void TkqbStringCells::SetColCount(int count)
{
    m_colCount = qMax(0, count);
    for (QStringList &row : m_rows)
        row.resize(m_colCount);
}

// Rows added here start without cells, so they are widened to the column count before anything can
// read them.
void TkqbStringCells::SetRowCount(int count)
{
    m_rows.resize(qMax(0, count));
    for (QStringList &row : m_rows)
        row.resize(m_colCount);
}

// A position outside the grid reads as empty text, and SetCells ignores one, so callers can work
// at the border without checks of their own.
QString TkqbStringCells::Cells(int col, int row) const
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_colCount)
        return QString();
    return m_rows.at(row).at(col);
}

void TkqbStringCells::SetCells(int col, int row, const QString &text)
{
    if (row >= 0 && row < m_rows.size() && col >= 0 && col < m_colCount)
        m_rows[row][col] = text;
}

namespace {

// Copies the texts of the whole row, the first column included, and overwrites what the target
// held.
void copyRow(IkqbStringGrid *grid, int from, int to)
{
    for (int col = 0; col < grid->ColCount(); ++col)
        grid->SetCells(col, to, grid->Cells(col, from));
}

void copyCol(IkqbStringGrid *grid, int from, int to)
{
    for (int row = 0; row < grid->RowCount(); ++row)
        grid->SetCells(to, row, grid->Cells(from, row));
}

} // namespace

// Adds a blank row at the current row, or below it when `move` is set, in which case the new row
// also becomes the current one.
void InsertRow(IkqbStringGrid *grid, bool move)
{
    if (!grid)
        return;
    grid->SetRowCount(grid->RowCount() + 1);
    // The grid has to be enlarged first: when the last row is current, the row selected here
    // exists only since the line above.
    if (move)
        grid->SetRow(grid->Row() + 1);
    const int current = grid->Row();
    // The grids served have a fixed first row, so the current row always has one above it.
    for (int row = grid->RowCount() - 1; row >= current && row > 0; --row)
        copyRow(grid, row - 1, row);
    // Column 0 is not blanked, so the new row keeps there what the shift brought down from the row
    // above.
    for (int col = 1; col < grid->ColCount(); ++col)
        grid->SetCells(col, current, QString());
}

// Adds a blank column at `index` and shifts the later ones to the right. Unlike InsertRow it
// blanks the heading cell too, and `index` decides the place whatever column is current.
void InsertCol(IkqbStringGrid *grid, int index, bool move)
{
    if (!grid)
        return;
    grid->SetColCount(grid->ColCount() + 1);
    if (move)
        grid->SetCol(index);
    // Runs from the right so that each column is copied before it is overwritten.
    for (int col = grid->ColCount() - 1; col > index && col > 0; --col)
        copyCol(grid, col - 1, col);
    for (int row = 0; row < grid->RowCount(); ++row)
        grid->SetCells(index, row, QString());
}

// Removes the current row by moving the later rows up one place and dropping the last. The caller
// sets the current row afterwards if it matters, as MoveRow does.
void DeleteRow(IkqbStringGrid *grid)
{
    if (!grid || grid->RowCount() == 0)
        return;
    for (int row = grid->Row(); row < grid->RowCount() - 1; ++row)
        copyRow(grid, row + 1, row);
    grid->SetRowCount(grid->RowCount() - 1);
}

void DeleteCol(IkqbStringGrid *grid, int index)
{
    if (!grid || grid->ColCount() == 0)
        return;
    for (int col = index; col < grid->ColCount() - 1; ++col)
        copyCol(grid, col + 1, col);
    grid->SetColCount(grid->ColCount() - 1);
}

// Empties the cells from the given column and row onwards and keeps the size, so headings can be
// spared: 1 and 1 leave the first column and the first row. Negative starts count as 0.
void ClearGrid(IkqbStringGrid *grid, int firstCol, int firstRow)
{
    if (!grid)
        return;
    for (int row = qMax(0, firstRow); row < grid->RowCount(); ++row) {
        for (int col = qMax(0, firstCol); col < grid->ColCount(); ++col)
            grid->SetCells(col, row, QString());
    }
}

// Moves a row by inserting a blank one, copying the source into it and deleting the source. Moving
// row 2 to 4 puts the blank at 5, copies 2 to 5 and deletes 2, which brings the moved row up to 4.
// It ends as the current row.
void MoveRow(IkqbStringGrid *grid, int source, int target)
{
    if (!grid || source == target)
        return;
    grid->SetRow(target);
    // The blank row goes below the target when moving down, at it when moving up.
    InsertRow(grid, source < target);
    // The inserted row shifts one of the two positions: moving up, the source lies below it and is
    // now one further down; moving down, the blank itself is one below the target.
    if (target < source)
        ++source;
    else
        ++target;
    copyRow(grid, source, target);
    grid->SetRow(source);
    // Deleting a source above the copy moves the copy up by one, so the target goes back to the
    // number asked for.
    if (source < target)
        --target;
    DeleteRow(grid);
    grid->SetRow(target);
}

// ---- Files, help and settings ----------------------------------------------------------------

bool IsFilePath(const QString &path)
{
    // Accepts a drive path, a network path or a path from the root. "C:\data" matches by its
    // second and third characters; "C:/data" and a plain database alias do not.
    return path.mid(1, 2) == u":\\" || path.startsWith(u"\\\\") || path.startsWith(u'/');
}

// Ends a folder path with the separator of its own style: "/data" becomes "/data/". A text that is
// no path, such as an alias, is returned unchanged, because a separator would make it another
// name.
QString CheckFilePath(const QString &path)
{
    if (!IsFilePath(path))
        return path;
    const QChar separator = path.startsWith(u'/') ? u'/' : u'\\';
    return path.endsWith(separator) ? path : path + separator;
}

// Looks in the program's folder first and then in the user's settings folder, so a file beside the
// program wins. When neither has it the bare name comes back, which FindHelpFile uses to tell that
// nothing was found.
QString FindInitFile(const QString &fileName)
{
    const QStringList folders{Environment().programDirectory(),
                              QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)};
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString candidate = QDir(folder).filePath(fileName);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return fileName;
}

// Moves a help file into the folder named in the settings, if there is one. Whether the file
// exists there is not checked.
QString FindHelpFile(const QString &fileName)
{
    const QString settings = FindInitFile(QStringLiteral("ZORVAN.INI"));
    // Only a file found in one of the folders has a folder part.
    if (settings == u"ZORVAN.INI")
        return fileName;
    TMemIniFile ini(settings);
    const QString folder =
        ini.ReadString(QStringLiteral("Settings"), QStringLiteral("HELP"), QString());
    if (folder.isEmpty())
        return fileName;
    // Only the last part of the given name is kept. Backslashes are turned first, because outside
    // Windows they are not read as folder separators and the whole path would pass for the file
    // name.
    return QDir(folder).filePath(QFileInfo(QString(fileName).replace(u'\\', u'/')).fileName());
}

// Rewrites the lines of a stored object text: some properties are dropped wherever they occur, and
// whole-number page and label measures get a decimal part, so "Page.MarginTop = 12" ends in
// "12.0".
void CorrectFileItems(QStringList &lines)
{
    static const char *const dropped[] = {"DataModel", "DataQuery", "Font.Charset",
                                          "Preview = ", "DisplayParams = "};
    static const char *const pageMeasures[] = {"MarginBottom", "MarginLeft", "MarginRight",
                                               "MarginTop",    "PageHeight", "PageWidth"};
    static const char *const labelMeasures[] = {"GutterAcross", "GutterDown", "LabelHeight",
                                                "LabelWidth"};
    const auto measured = [](const QString &line) {
        for (const char *measure : pageMeasures) {
            if (line.contains(QStringLiteral("Page.") + QLatin1String(measure)))
                return true;
        }
        for (const char *measure : labelMeasures) {
            if (line.contains(QStringLiteral("Labels.") + QLatin1String(measure)))
                return true;
        }
        return false;
    };
    QStringList kept;
    bool scanning = true;
    for (const QString &line : std::as_const(lines)) {
        if (std::any_of(std::begin(dropped), std::end(dropped),
                        [&](const char *part) { return line.contains(QLatin1String(part)); }))
            continue;
        // From the first query object on, no measure is changed any more, while the dropped
        // properties are still taken out.
        if (scanning && line.contains(QStringLiteral("object TkqbQuery")))
            scanning = false;
        // Floating-point measures always carry a decimal point, as readers of these files
        // expect.
        const qsizetype equals = line.indexOf(u'=');
        // The point is looked for from the equals sign on, since the property name has one of its
        // own, as in "Page.".
        if (scanning && equals >= 0 && measured(line) && !line.mid(equals).contains(u'.'))
            kept << line + QStringLiteral(".0");
        else
            kept << line;
    }
    lines = kept;
}

// ---- Component properties by name ------------------------------------------------------------

namespace {

// Gives an invalid property both for a null object and for a name the class does not have, so
// callers need a single isValid test.
QMetaProperty publishedProperty(const QObject *object, const char *name)
{
    if (!object)
        return {};
    const int index = object->metaObject()->indexOfProperty(name);
    return index < 0 ? QMetaProperty() : object->metaObject()->property(index);
}

} // namespace

// Gives the object behind a dataset's "SQL" property. A property of that name with another type,
// such as a plain string list, gives null as a missing one does.
QObject *FindSQLProperty(const QObject *dataset)
{
    const QMetaProperty property = publishedProperty(dataset, "SQL");
    if (!property.isValid() || !property.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return nullptr;
    return property.read(dataset).value<QObject *>();
}

// False only when the dataset has a text property for the database name and it is empty. A dataset
// without such a property needs no name and passes.
bool ConfirmDatabaseName(const QObject *dataset)
{
    const QMetaProperty property = publishedProperty(dataset, "DatabaseName");
    if (!property.isValid() || property.metaType().id() != QMetaType::QString)
        return true;
    return !property.read(dataset).toString().isEmpty();
}

// An empty result can mean an empty name or no such property; ConfirmDatabaseName tells the two
// apart.
QString ReadDatabaseName(const QObject *dataset)
{
    const QMetaProperty property = publishedProperty(dataset, "DatabaseName");
    if (!property.isValid() || property.metaType().id() != QMetaType::QString)
        return QString();
    return property.read(dataset).toString();
}

// The position counts: LoadZorvanResource numbers the words from 1, so identifier 4 is "DECIMAL".
// Inserting or sorting would give later words other numbers.
const std::array<const char *, 23> TKZWOBJECTS = {
    "BARCODE", "DATABASE", "DATE",   "DECIMAL", "FIELD", "FONT",
    "GLOBAL",  "TITLE",    "IMAGE",  "JOIN",    "LABEL", "LINE",
    "PAGE",    "FILTER",   "REPORT", "SECTION", "SHAPE", "ZORVAN REPORT WIZARD",
    "TABLE",   "SUBTITLE", "FOOTER", "RECORD",  "MEMO"};

// Numbered from 1 like the object words, so the order and the spelling have to stay as they are.
// "DataModel" is number 102, the last one LoadZorvanResource hands out.
const std::array<const char *, 109> TKZWPROPERTIES = {"Across",
                                                      "Active",
                                                      "Alias",
                                                      "Alignment",
                                                      "FontBold",
                                                      "Bottom",
                                                      "Color",
                                                      "Count",
                                                      "DatabaseName",
                                                      "DateFormat",
                                                      "DateSeparator",
                                                      "DecimalSeparator",
                                                      "Description",
                                                      "Distinct",
                                                      "Down",
                                                      "FileVersion",
                                                      "Filter",
                                                      "Footer",
                                                      "Format",
                                                      "Header",
                                                      "Height",
                                                      "Horizontal",
                                                      "FontItalic",
                                                      "Left",
                                                      "Length",
                                                      "Lookup",
                                                      "Name",
                                                      "Password",
                                                      "PixelsPerInch",
                                                      "ProductVersion",
                                                      "Right",
                                                      "Separator",
                                                      "Show",
                                                      "FontSize",
                                                      "Sort",
                                                      "FontStrikeOut",
                                                      "SubTitle",
                                                      "Caption",
                                                      "Top",
                                                      "Type",
                                                      "FontUnderline",
                                                      "Verticle",
                                                      "Width",
                                                      "PaperType",
                                                      "PaperHeight",
                                                      "PaperWidth",
                                                      "PaperOrientation",
                                                      "MarginTop",
                                                      "MarginBottom",
                                                      "MarginRight",
                                                      "MarginLeft",
                                                      "LabelsActive",
                                                      "LabelsAcross",
                                                      "LabelsDown",
                                                      "LabelsGapHorz",
                                                      "LabelsGapVert",
                                                      "LabelsHeight",
                                                      "LabelsWidth",
                                                      "FieldAlias",
                                                      "TableAlias",
                                                      "FieldExpr",
                                                      "FilterDisplay1",
                                                      "FilterDisplay2",
                                                      "FilterDisplay3",
                                                      "FilterDisplay4",
                                                      "FilterDisplay5",
                                                      "FieldName",
                                                      "DataType",
                                                      "FilterValues1",
                                                      "FilterValues2",
                                                      "FilterValues3",
                                                      "FilterValues4",
                                                      "FilterValues5",
                                                      "TotalMode",
                                                      "LeftTable",
                                                      "LeftField",
                                                      "JoinOperator",
                                                      "RightTable",
                                                      "RightField",
                                                      "JoinType",
                                                      "Index",
                                                      "Field",
                                                      "Section",
                                                      "Mode",
                                                      "KeepGroup",
                                                      "NewPage",
                                                      "NewPageNo",
                                                      "Transparent",
                                                      "FontName",
                                                      "FontColor",
                                                      "BrushColor",
                                                      "BrushStyle",
                                                      "PenColor",
                                                      "PenMode",
                                                      "PenStyle",
                                                      "PenWidth",
                                                      "FileName",
                                                      "ProductRevision",
                                                      "TableName",
                                                      "PrintSection",
                                                      "Memo",
                                                      "DataModel",
                                                      "",
                                                      "Sorted",
                                                      "HasParams",
                                                      "ParameterList",
                                                      "",
                                                      "",
                                                      "RepeatGroupHeader"};

// ---- String resources ------------------------------------------------------------------------

namespace {

// Must stay the number of "DataModel" in the table above, where the resource ends.
constexpr int ResourcePropertyCount = 102;

// Reads from `first` up to but not including `last`, which lets the property list stop part-way
// through its table.
QStringList wordList(const char *const *first, const char *const *last)
{
    QStringList words;
    for (; first != last; ++first)
        words << QString::fromLatin1(*first);
    return words;
}

const QStringList &reportObjectWords()
{
    static const QStringList words = wordList(TKZWOBJECTS.begin(), TKZWOBJECTS.end());
    return words;
}

// The resource holds the properties up to DataModel; the 3.x reader knows the later ones.
const QStringList &reportPropertyWords()
{
    static const QStringList words =
        wordList(TKZWPROPERTIES.begin(), TKZWPROPERTIES.begin() + ResourcePropertyCount);
    return words;
}

} // namespace

// Works in two ways. With a `list` it appends all words of the resource and leaves `text` alone;
// without one it puts the word numbered `identifier`, counted from 1, into `text`. An unknown
// resource name raises EkqbError, while a bad number only shows a message and empties `text`.
// Resource names are compared without regard to case.
void LoadZorvanResource(const QString &resourceName, int identifier, QStringList *list,
                        QString &text)
{
    QStringList records;
    if (resourceName.compare(u"TKQBKEYWORDS", Qt::CaseInsensitive) == 0)
        records = KQB_Keywords().mid(0, kqbResourceKeywordCount);
    else if (resourceName.compare(u"TKZWOBJECTS", Qt::CaseInsensitive) == 0)
        records = reportObjectWords();
    else if (resourceName.compare(u"TKZWPROPERTIES", Qt::CaseInsensitive) == 0)
        records = reportPropertyWords();
    else
        throw EkqbError(
            QStringLiteral("Error: Cannot find string resource [%1]").arg(resourceName));
    if (list) {
        list->append(records);
        return;
    }
    if (identifier >= 1 && identifier <= records.size() && !records.at(identifier - 1).isEmpty()) {
        text = records.at(identifier - 1);
        return;
    }
    text.clear();
    MsgBox(QStringLiteral("Error: String [%1] does not exist in resource [%2]")
               .arg(identifier)
               .arg(resourceName),
           mtError, TMsgDlgButtons(mbOK));
}

// ---- Spreadsheets ----------------------------------------------------------------------------

QString OpenAsSpreadsheet(TDataSet *dataset)
{
    if (!dataset)
        return QString();
    // The desktop's program reads the workbook after we return, so the folder lives as long
    // as this program; no other user can read it meanwhile.
    static std::unique_ptr<QTemporaryDir> folder;
    // Made on first use, and tried again on a later call if it could not be created before.
    if (!folder || !folder->isValid())
        folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid()) {
        MsgBox(QStringLiteral("Error: No temporary folder for the spreadsheet: %1")
                   .arg(folder->errorString()),
               mtError, TMsgDlgButtons(mbOK));
        return QString();
    }
    static int number = 0;
    // Each call gets a new name, Query1.xlsx, then Query2.xlsx, since an earlier workbook may
    // still be open in the other program.
    const QString fileName = folder->filePath(QStringLiteral("Query%1.xlsx").arg(++number));
    const QString written = ExportDatasetToMSExcel(dataset, fileName);
    // An empty name from the export means that no workbook was written, so nothing is opened and
    // the caller gets the empty name too.
    if (written.isEmpty())
        return QString();
    OpenOrPrintFile(written, QStringLiteral("open"), QString());
    return written;
}

// Builds a SYLK text with one record per line, from the ID record to the closing E. Rows and
// columns count from 1 and the headings take row 1, so the second cell of the first data row, a
// number 12.5, becomes C;Y2;X2;K12.5.
QString SylkText(const QStringList &headings, const QList<QList<TkqbSylkCell>> &rows)
{
    static const QRegularExpression plainNumber(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    QString out = QStringLiteral("ID;PTallyhall\r\n");
    const auto text = [&out](int row, int col, QString value) {
        // A semicolon separates the fields of a record and a line break ends it, so the first is
        // doubled and the second becomes a space.
        value.replace(u'\r', u' ').replace(u'\n', u' ').replace(u';', QStringLiteral(";;"));
        // The value is filled in last; otherwise a "%2" inside the text would be taken for a place
        // still to fill.
        out += QStringLiteral("C;Y%1;X%2;K\"%3\"\r\n").arg(row).arg(col).arg(value);
    };
    for (int c = 0; c < headings.size(); ++c)
        text(1, c + 1, headings.at(c));
    for (int r = 0; r < rows.size(); ++r) {
        const QList<TkqbSylkCell> &cells = rows.at(r);
        for (int c = 0; c < cells.size(); ++c) {
            const TkqbSylkCell &cell = cells.at(c);
            // An empty cell gets no record, and the cells after it keep their column because each
            // record names its own position.
            if (cell.Text.isEmpty())
                continue;
            // A cell marked as a number is written as one only in plain form with a decimal point.
            // Something like "1,234.50" goes out as quoted text instead of an unreadable number.
            if (cell.IsNumber && plainNumber.match(cell.Text).hasMatch())
                out += QStringLiteral("C;Y%1;X%2;K%3\r\n").arg(r + 2).arg(c + 1).arg(cell.Text);
            else
                text(r + 2, c + 1, cell.Text);
        }
    }
    return out + QStringLiteral("E\r\n");
}
