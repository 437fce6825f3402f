/*
 * Converts run-time filter questions between a definition string, a TzbvParamStructure record and
 * a row of a parameter dataset. The record is the hub: string to row and row to string both pass
 * through it, so reader and writer must agree on the same switches, braces and brackets. Date
 * tokens in a default answer are resolved while a string is read in parameter mode, whereas filter
 * mode keeps them as written. Other functions check entered values against a field type, and build
 * and try the look-up SQL from a dataset's current row, so the caller must have positioned the
 * dataset first.
 */
#include "querytool/core/kqbClass.h"

#include "controls/core/zbvPeriods.h"
#include "platform/core/PromptService.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/DataSet.h"

namespace {

// Takes the first occurrence of `part` (any case) out of `text` and trims; true when found.
bool takeOut(QString &text, const QString &part)
{
    const int at = int(text.indexOf(part, 0, Qt::CaseInsensitive));
    if (at < 0)
        return false;
    text = text.remove(at, int(part.size())).trimmed();
    return true;
}

// The trimmed text after the first "="; nothing when there is none.
QString afterEqual(const QString &text)
{
    // Only the first "=" separates name and value, so "Name=a=b" gives "a=b".
    const int at = int(text.indexOf(u'='));
    return at < 0 ? QString() : text.mid(at + 1).trimmed();
}

// Reads the look-up items of a list "~TABLE,FIELD1,FIELD2,condition,;;order" into the record.
void readLookupList(const QString &list, TzbvParamStructure &result)
{
    QStringList items;
    PutIntoStringList(QString(list).remove(u'~'), items);
    // A table and one field are the least a look-up needs; with fewer items the record's look-up
    // members stay empty.
    if (items.size() < 2)
        return;
    result.TableName = items.at(0).trimmed().toUpper();
    result.Field1 = items.at(1).trimmed().toUpper();
    result.Field2 = items.size() > 2 ? items.at(2).trimmed().toUpper() : QString();
    bool orderStarted = false;
    // The condition and the order clause may hold commas themselves, so their pieces are joined
    // again. From "~CUST,ID,NAME,ST in (1,2),;;NAME,ID" the items "ST in (1" and "2)" become the
    // condition "ST in (1,2)", and ";;NAME" and "ID" become the order "NAME,ID".
    for (int i = 3; i < items.size(); ++i) {
        const QString &item = items.at(i);
        if (item.startsWith(QStringLiteral(";;"))) {
            result.OrderByClause = item.mid(2);
            orderStarted = true;
        } else if (orderStarted) {
            result.OrderByClause += u',' + item;
        } else if (i == 3) {
            result.WhereClause = item;
        } else {
            result.WhereClause += u',' + item;
        }
    }
}

} // namespace

// Peels the switches off the text one after the other and then reads the value from what is left.
// In parameter mode "Start=@TODAY \D//A" first loses "\D" (type D), then "//A" (ShowAll), and the
// value of the remaining "Start=@TODAY" goes through ParseDateDefault. That remaining text is also
// kept as ParamResult.
TzbvParamStructure ParamStringToStructure(const QString &ParamString, bool FilterMode)
{
    TzbvParamStructure result;
    QString text = ParamString.trimmed();

    if (FilterMode) {
        const int open = int(text.indexOf(u'['));
        const int close = int(text.indexOf(u']'));
        // A missing "]" gives -1, which is below any found "[", so this test covers absent and
        // reversed brackets alike. The whole value then travels in FilterValue, which
        // ParamStructureToString writes back unchanged.
        if (open < 0 || close < open) {
            result.FilterValue = text;
            return result;
        }
        result.ParamName = text.mid(open + 1, close - open - 1).remove(u'[').remove(u']');
    } else {
        const int equal = int(text.indexOf(u'='));
        if (equal < 0)
            return result;
        result.ParamName = text.left(equal);
    }

    QString typeSwitch;
    if (takeOut(text, QStringLiteral("\\D")))
        typeSwitch = QStringLiteral("D");
    const int backslash = int(text.indexOf(u'\\'));
    // The size test makes sure a character follows the backslash to serve as the type. It replaces
    // a D found just above.
    if (backslash >= 0 && backslash < text.size() - 1) {
        typeSwitch = text.mid(backslash + 1, 1).toUpper();
        text = text.remove(backslash, 2).trimmed();
    }
    // A lone backslash at the end is what an empty control type writes; it means nothing.
    if (text.endsWith(u'\\'))
        text = text.chopped(1).trimmed();
    result.MultipleChoices = takeOut(text, QStringLiteral("//M"));
    result.HideShowAll = takeOut(text, QStringLiteral("//H"));
    result.ShowAll = takeOut(text, QStringLiteral("//A"));

    const int braceOpen = int(text.indexOf(u'{'));
    const int braceClose = int(text.indexOf(u'}'));
    // A list in braces takes precedence over a type switch, so the type becomes P or L here.
    // "{A,B}" gives P with no default answer, "{A}" gives P with the answer "A", and
    // "{~CUST,ID,NAME}" gives L with the table and field names filled in.
    if (braceOpen >= 0 && braceClose > braceOpen) {
        result.ValueList = text.mid(braceOpen + 1, braceClose - braceOpen - 1).trimmed();
        result.ControlType = QStringLiteral("P");
        if (result.ValueList.contains(u',')) {
            if (result.ValueList.startsWith(u'~')) {
                result.ControlType = QStringLiteral("L");
                readLookupList(result.ValueList, result);
            }
        } else {
            result.ParamValue = result.ValueList;
        }
    } else if (!typeSwitch.isEmpty()) {
        result.ControlType = typeSwitch;
        result.ParamValue = afterEqual(text);
        // In filter mode the token itself has to survive, so that the definition can be written
        // back with "@TODAY" and not with the date of one day.
        if (!FilterMode)
            result.ParamValue = ParseDateDefault(result.ParamValue, result.ControlType);
    } else {
        result.ParamValue = afterEqual(text);
    }
    result.ParamResult = text;
    return result;
}

// The reverse of ParamStringToStructure: name "Start", value "@TODAY", type D and ShowAll give
// "Start=@TODAY \D//A". The name is written as it stands, so for a filter it must already carry
// its brackets, as ParamCDSToStructure provides them.
QString ParamStructureToString(const TzbvParamStructure &ParamStructure)
{
    const TzbvParamStructure &p = ParamStructure;
    if (!p.FilterValue.isEmpty())
        return p.FilterValue;
    QString result = p.ParamName + u'=';
    if (p.ControlType == u"L") {
        result += QStringLiteral("{~") + p.TableName + u',' + p.Field1 + u',' + p.Field2 + u',' +
                  p.WhereClause;
        // The ";;" is how readLookupList tells the order clause from further pieces of the
        // condition, so it must open the item right after a comma.
        if (!p.OrderByClause.isEmpty())
            result += QStringLiteral(",;;") + p.OrderByClause;
        result += u'}';
    } else if (p.ControlType == u"P") {
        result += u'{' + p.ValueList + u'}';
    } else {
        result += p.ParamValue + QStringLiteral(" \\") + p.ControlType;
    }
    if (p.ShowAll)
        result += QStringLiteral("//A");
    if (p.HideShowAll)
        result += QStringLiteral("//H");
    if (p.MultipleChoices)
        result += QStringLiteral("//M");
    return result;
}

// ParamCDSToStructure and ParamStructureToCDS address these fields by name, so a renamed or added
// field has to change in all three places. ControlType holds the single type letter. ParamResult
// has no field and is therefore lost on the way through a dataset.
void DefineParamFields(TDataSet &cds, bool withFilterValue)
{
    TFieldDefs &defs = cds.FieldDefs();
    defs.Add(QStringLiteral("ParamName"), ftString, 254);
    defs.Add(QStringLiteral("ParamValue"), ftString, 254);
    defs.Add(QStringLiteral("ValueList"), ftString, 1024);
    defs.Add(QStringLiteral("ControlType"), ftString, 1);
    defs.Add(QStringLiteral("TableName"), ftString, 32);
    defs.Add(QStringLiteral("Field1"), ftString, 32);
    defs.Add(QStringLiteral("Field2"), ftString, 32);
    defs.Add(QStringLiteral("WhereClause"), ftString, 254);
    defs.Add(QStringLiteral("ShowAll"), ftBoolean);
    defs.Add(QStringLiteral("HideShowAll"), ftBoolean);
    defs.Add(QStringLiteral("OrderByClause"), ftString, 254);
    defs.Add(QStringLiteral("MultipleChoices"), ftBoolean);
    if (withFilterValue)
        defs.Add(QStringLiteral("FilterValue"), ftString, 254);
}

TzbvParamStructure ParamCDSToStructure(TDataSet &cds, bool FilterMode)
{
    const auto text = [&](const char *name) { return cds.FieldByName(name)->AsString(); };
    const auto flag = [&](const char *name) { return cds.FieldByName(name)->AsBoolean(); };
    TzbvParamStructure result;
    result.ParamName = text("ParamName");
    result.ParamValue = text("ParamValue");
    result.ValueList = text("ValueList");
    result.ControlType = text("ControlType");
    result.ShowAll = flag("ShowAll");
    result.HideShowAll = flag("HideShowAll");
    result.TableName = text("TableName");
    result.Field1 = text("Field1");
    result.Field2 = text("Field2");
    result.MultipleChoices = flag("MultipleChoices");
    result.WhereClause = text("WhereClause");
    result.OrderByClause = text("OrderByClause");
    // ParamStringToStructure took the brackets off; they return here so that the written text is
    // recognised as a parameter again. "FilterValue" is read directly, so filter mode needs a
    // dataset defined with that field.
    if (FilterMode) {
        result.ParamName = u'[' + result.ParamName + u']';
        result.FilterValue = text("FilterValue");
    }
    return result;
}

void ParamStructureToCDS(const TzbvParamStructure &ParamStructure, TDataSet &cds)
{
    const TzbvParamStructure &p = ParamStructure;
    // The new row is open for editing until Post, so every value has to be set between the two
    // calls.
    cds.Append();
    const auto set = [&](const char *name, const QString &value) {
        cds.FieldByName(name)->SetAsString(value);
    };
    set("ParamName", p.ParamName);
    set("ParamValue", p.ParamValue);
    set("ValueList", p.ValueList);
    set("ControlType", p.ControlType);
    set("TableName", p.TableName);
    set("Field1", p.Field1);
    set("Field2", p.Field2);
    set("WhereClause", p.WhereClause);
    set("OrderByClause", p.OrderByClause);
    cds.FieldByName("ShowAll")->SetAsBoolean(p.ShowAll);
    cds.FieldByName("HideShowAll")->SetAsBoolean(p.HideShowAll);
    cds.FieldByName("MultipleChoices")->SetAsBoolean(p.MultipleChoices);
    if (TField *field = cds.FindField(QStringLiteral("FilterValue")))
        field->SetAsString(p.FilterValue);
    cds.Post();
}

QString ParamCDSToString(TDataSet &cds, bool FilterMode)
{
    return ParamStructureToString(ParamCDSToStructure(cds, FilterMode));
}

void ParamStringToCDS(const QString &ParamString, TDataSet &cds, bool FilterMode)
{
    ParamStructureToCDS(ParamStringToStructure(ParamString, FilterMode), cds);
}

void PutIntoStringList(const QString &InputStr, QStringList &SL)
{
    QString text = InputStr;
    // One pass takes a single blank from each side of a comma, so two passes clear up to two
    // blanks on a side.
    for (int pass = 0; pass < 2; ++pass) {
        text.replace(QStringLiteral(", "), QStringLiteral(","));
        text.replace(QStringLiteral(" ,"), QStringLiteral(","));
    }
    // Comma text in the Delphi manner also splits at blanks, so the remaining ones are masked and
    // restored item by item. For example, A, "x, y", New York becomes the three items A, x,y and
    // New York.
    text.replace(u' ', QStringLiteral("^&^"));
    TStringList list;
    list.SetCommaText(text);
    SL.clear();
    for (int i = 0; i < list.Count(); ++i)
        SL << QString(list[i]).replace(QStringLiteral("^&^"), QStringLiteral(" "));
}

namespace {

// Pairs a token with the function giving its date before any offset is added. Only "@THISPERIOD"
// looks at the control type; the other entries ignore it.
struct DateToken
{
    const char *word;
    TDateTime (*base)(TDateTime today, const QString &controlType);
};

const DateToken kDateTokens[] = {
    {"@TODAY", [](TDateTime today, const QString &) { return today; }},
    {"@MONTHEND", [](TDateTime today, const QString &) { return ForcePeriod(today, ptMonthly); }},
    {"@MONTHBEGIN",
     [](TDateTime today, const QString &) { return FirstDayOfPeriod(today, ptMonthly); }},
    {"@YEAREND", [](TDateTime today, const QString &) { return ForcePeriod(today, ptYearly); }},
    {"@YEARBEGIN",
     [](TDateTime today, const QString &) { return FirstDayOfPeriod(today, ptYearly); }},
    {"@QUARTEREND",
     [](TDateTime today, const QString &) { return ForcePeriod(today, ptQuarterly); }},
    {"@QUARTERBEGIN",
     [](TDateTime today, const QString &) { return FirstDayOfPeriod(today, ptQuarterly); }},
    {"@THISPERIOD",
     [](TDateTime today, const QString &type) {
         return LastDayOfPeriod(today, StrToPeriodType(type));
     }},
};

// The count written after token + "_PLUS" (or "_MINUS") and one separator; 0 when none.
int offsetOf(const QString &upper, const QString &token, const QString &direction)
{
    // The direction must follow the token directly. In "@MONTHEND_PLUS_5" the key "@MONTHEND_PLUS"
    // has 14 characters, so the count is read from position 15, one past the separator, and gives
    // 5. Anything but a whole number in the rest of the text counts as 0.
    const QString key = token + direction;
    const int at = int(upper.indexOf(key));
    if (at < 0)
        return 0;
    bool ok = false;
    const int count = upper.mid(at + int(key.size()) + 1, 99).trimmed().toInt(&ok);
    return ok ? count : 0;
}

} // namespace

// The first token in table order that occurs in the text decides, and the result is the bare date:
// text around the token is dropped. With a month end of 31 March, "@MONTHEND_PLUS_5" gives 5
// April.
QString ParseDateDefault(const QString &DefaultStr, const QString &ControlType)
{
    if (!DefaultStr.contains(u'@'))
        return DefaultStr;
    const QString upper = DefaultStr.toUpper();
    const TDateTime today = Date();
    for (const DateToken &token : kDateTokens) {
        const QString word = QString::fromLatin1(token.word);
        if (!upper.contains(word))
            continue;
        try {
            TDateTime date = token.base(today, ControlType);
            int offset = 0;
            // "_PLUS" is tested first, so "_MINUS" counts only in a text without "_PLUS".
            if (upper.contains(QStringLiteral("_PLUS")))
                offset = offsetOf(upper, word, QStringLiteral("_PLUS"));
            else if (upper.contains(QStringLiteral("_MINUS")))
                offset = -offsetOf(upper, word, QStringLiteral("_MINUS"));
            // The offset counts whole periods of the control type for this token, but days for the
            // others, since a TDateTime's integer part is a day count.
            if (word == u"@THISPERIOD")
                date = offset ? AddPeriod(date, StrToPeriodType(ControlType), offset, true) : date;
            else
                date = TDateTime(double(date) + offset);
            return DateToStr(date);
        } catch (const Exception &) {
            return DateToStr(today);
        }
    }
    return DefaultStr;
}

namespace {

QString quotedFormat(const QString &text)
{
    return u'"' + text + u'"';
}

} // namespace

// A refusal has already been shown to the user when this gives false, so callers need no message
// of their own. Types without a case in the switch accept any text.
bool CheckFilterValue(const QString &FilterValue, TFieldType FieldType)
{
    const QString value = FilterValue.trimmed();
    const QString upper = value.toUpper();
    static const QStringList specials = {"BLANK", "@BLANK", "@NULL", "@BLANK_OR_NULL", "@EMPTY"};
    // These pass before the type is looked at, because they stand for a missing value or refer to
    // something else and would fail as a number or date.
    if (value.isEmpty() || specials.contains(upper) || upper.contains(QStringLiteral("@FIELD")) ||
        upper.contains(QStringLiteral("@LITERAL")))
        return true;
    QString message;
    switch (FieldType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint: {
        bool ok = false;
        value.toLongLong(&ok);
        if (!ok)
            message = QStringLiteral("The value ") + quotedFormat(value) +
                      QStringLiteral(" cannot be used in an integer field. Use numbers like 1, "
                                     "2, 3, etc.");
        break;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        double number = 0;
        if (!TryStrToFloat(value, number))
            message = QStringLiteral("The value ") + quotedFormat(value) +
                      QStringLiteral(" cannot be used in a number field. Only digits and a "
                                     "decimal point are allowed");
        break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: {
        static const QStringList words = {"TODAY", "NOW", "TOMORROW", "YESTERDAY"};
        TDateTime date;
        // The day words are compared in upper case, so "today" passes without being parseable as a
        // date.
        if (!words.contains(upper) && !TryStrToDate(value, date))
            message = QStringLiteral("The value ") + quotedFormat(value) +
                      QStringLiteral(" cannot be used in a date field. Use a format like ") +
                      quotedFormat(FormatSettings.ShortDateFormat) + u'.';
        break;
    }
    default:
        break;
    }
    if (message.isEmpty())
        return true;
    ShowMessage(message);
    return false;
}

bool CheckFilterDefaultValue(const QString &FilterDefaultValue, TFieldType FieldType)
{
    const QString upper = FilterDefaultValue.toUpper();
    if (upper.contains(QStringLiteral("@FIELD")) || upper.contains(QStringLiteral("@LITERAL")))
        return true;
    // Date tokens pass for date and time types only; "@TODAY" as the default of an integer field
    // still reaches CheckFilterValue and is refused there.
    if (FieldType == ftDate || FieldType == ftTime || FieldType == ftDateTime ||
        FieldType == ftTimeStamp) {
        static const QStringList tokens = {"@TODAY",      "@MONTHEND",   "@MONTHBEGIN",
                                           "@THISMONTH",  "@YEAREND",    "@YEARBEGIN",
                                           "@QUARTEREND", "@THISPERIOD", "@QUARTERBEGIN"};
        for (const QString &token : tokens) {
            if (upper.contains(token))
                return true;
        }
    }
    return CheckFilterValue(FilterDefaultValue, FieldType);
}

QStringList LookupQuerySQL(TDataSet &ParamCDS)
{
    const auto text = [&](const char *name) { return ParamCDS.FieldByName(name)->AsString(); };
    QStringList sql{QStringLiteral("Select * From ") + text("TableName")};
    if (!text("WhereClause").isEmpty())
        sql << QStringLiteral("Where ") + text("WhereClause");
    // Without an order clause the list is sorted by the second field, or by the first when there
    // is no second. Table CUST with fields ID and NAME and no condition gives "Select * From CUST"
    // and "Order by NAME".
    if (!text("OrderByClause").isEmpty())
        sql << QStringLiteral("Order By ") + text("OrderByClause");
    else if (!text("Field2").isEmpty())
        sql << QStringLiteral("Order by ") + text("Field2");
    else
        sql << QStringLiteral("Order by ") + text("Field1");
    return sql;
}

bool CheckLookupQuery(const TkqbLookupOpener &query, const QString &databasename,
                      TDataSet &ParamCDS)
{
    const QStringList sql = LookupQuerySQL(ParamCDS);
    // The opener reports failure only by raising. An empty std::function raises
    // std::bad_function_call, so it too ends up as a shown error and false.
    try {
        query(sql, databasename);
        return true;
    } catch (const std::exception &error) {
        // An Exception carries its text as a QString; other standard exceptions give bytes, which
        // are read as UTF-8.
        const QString reason = dynamic_cast<const Exception *>(&error)
                                   ? static_cast<const Exception &>(error).Message()
                                   : QString::fromUtf8(error.what());
        ShowMessage(querytool::SLookupQueryNotConfigured + QStringLiteral("\r\n\r\n\tError:\r\n") +
                    reason + QStringLiteral("\r\n\r\n\tSQL:\r\n") +
                    sql.join(QStringLiteral("\r\n")));
        return false;
    }
}
