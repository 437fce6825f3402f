#include "querytool/core/kqbUtil.h"

#include "platform/core/SysUtils.h"
#include "querytool/core/ObjectText.h"
#include "querytool/core/kqbKeywords.h"

TModalResult MsgBox(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return MessageDlg(message, type, buttons);
}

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

bool ShowErrorList(QStringList &list, const QString &subject)
{
    const QString caption = subject + QStringLiteral(" Messages");
    const TkqbErrorListHandler &handler = errorListHandler();
    if (list.isEmpty()) {
        if (handler)
            handler({}, caption);
        return false;
    }
    if (handler)
        handler(list, caption);
    else
        Prompts().messageDlg(caption, list.join(u'\n'), mtError, TMsgDlgButtons(mbOK), mbOK);
    list.clear();
    return true;
}

QString GetShow(TkqbShow show)
{
    static const char *const words[] = {
        "Show",         "Group",      "Sum",        "Count",          "Min",
        "Max",          "Average",    "Hide",       "Group (Hide)",   "Sum (Hide)",
        "Count (Hide)", "Min (Hide)", "Max (Hide)", "Average (Hide)", "List"};
    const int index = int(show);
    return QString::fromLatin1(index >= 0 && index <= int(kqbShowList) ? words[index] : words[0]);
}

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

void GetEnums(QMetaType enumeration, int start, QStringList &list)
{
    list.clear();
    for (const QString &name : querytool::ObjectTextEnums::Names(enumeration))
        list << name.mid(qMax(0, start - 1));
}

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
        word = QStringLiteral("CAST(LIST");
        break;
    default:
        return QString();
    }
    if (show >= kqbHideSum && show <= kqbHideAverage && !having)
        return QString();
    return word + u'(';
}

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
        return firebirdVersion >= 2 ? k.at(kqbTokenZbvDistinctFrom) : k.at(kqbTokenNotEqual);
    case kqbFilterNotBetween:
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
    return QString();
}

QString GetJoinOper(int oper)
{
    static const char *const words[] = {" = ", " > ", " >= ", " < ", " <= ", " <> "};
    const int index = oper & 0x7F;
    return index < 6 ? QString::fromLatin1(words[index]) : QString();
}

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

bool IsDate(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime;
}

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
    default:
        return text;
    }
}

QString QuoteTableName(const QString &name, TkqbDatabase database, TkqbQuoteType quoteType)
{
    if (database == kqbSybase)
        quoteType = kqbQuoteNone;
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
    return MapNameParts(name, [&](const QString &part) { return QuoteValue(part, quoteType); });
}

QString MapNameParts(const QString &name, const std::function<QString(const QString &)> &apply)
{
    QStringList parts = name.split(u'.');
    for (QString &part : parts)
        part = apply(part);
    return parts.join(u'.');
}

QString QuoteDate(const QString &date, const QString &quote)
{
    const int separator = int(quote.indexOf(u';'));
    const QString before = separator >= 0 ? quote.left(separator) : quote;
    const QString after = separator >= 0 ? quote.mid(separator + 1) : quote;
    // Text that is no date is kept as typed; a quote that would close the literal is doubled.
    QString text = date;
    const QChar closing = after.isEmpty() ? QChar() : after.at(0);
    if (closing == u'\'' || closing == u'"')
        text.replace(closing, QString(2, closing));
    return before + text + after;
}

namespace {

// Whether the year of a typed date was given with at most two digits.
bool typedShortYear(const QString &date)
{
    const QString datePart = date.trimmed().section(u' ', 0, 0);
    const QStringList parts = datePart.split(FormatSettings.DateSeparator);
    if (parts.size() < 3)
        return false;
    const QString year = GetDateOrder() == 2 ? parts.first() : parts.at(2);
    return year.trimmed().size() <= 2;
}

} // namespace

void CheckDate(const QString &dateFormat, const QString &dateTimeFormat, const QString &quote,
               QString &result, const QString &date)
{
    result = date;
    const QString word = date.trimmed().toUpper();
    if (word != u"NOW" && word != u"TODAY" && word != u"TOMORROW" && word != u"YESTERDAY") {
        try {
            TDateTime value = StrToDateTime(date);
            int year = 0, month = 0, day = 0;
            DecodeDate(value, year, month, day);
            // Only a year typed with two digits is moved back: 60 means 1960, 2060 stays.
            if (year >= 2050 && typedShortYear(date))
                value =
                    TDateTime(double(IncMonth(value.dateOnly(), -1200)) + double(value.timeOnly()));
            const bool hasTime = double(value.dateOnly()) != double(value);
            result = FormatDateTime(hasTime ? dateTimeFormat : dateFormat, value);
        } catch (const Exception &error) {
            MsgBox(error.Message(), mtError, TMsgDlgButtons(mbOK));
        }
    }
    result = QuoteDate(result, quote);
}

int GetDateOrder()
{
    for (const QChar ch : FormatSettings.ShortDateFormat) {
        switch (ch.toUpper().unicode()) {
        case u'D':
            return 1;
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

QString TranslateDate(const QString &date, const QString &separator, int order)
{
    QString rest = date + separator;
    QString parts[3];
    for (QString &part : parts) {
        const int at = separator.isEmpty() ? -1 : int(rest.indexOf(separator));
        part = at < 0 ? rest : rest.left(at);
        rest = at < 0 ? QString() : rest.mid(at + separator.size());
    }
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
