#include "controls/core/zbvSearchCommon.h"

#include "controls/core/zbvFilterDialog.h"
#include "data/core/NoBDE.h"
#include "data/core/SQLBuild.h"
#include "data/core/rttlutil.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvQuery.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/core/Decimal.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <vector>

using namespace zbvsearch_messages;

namespace {

TDataSetType kindOf(TDataSet *DataSet)
{
    if (!DataSet)
        throw Exception(SNeedZbvDataSets);
    // The kind follows from the class alone; a search asks for it several times, and telling a
    // property missing walks every published property of the class.
    thread_local QHash<const QMetaObject *, TDataSetType> known;
    const QMetaObject *type = DataSet->metaObject();
    if (const auto found = known.constFind(type); found != known.cend())
        return found.value();
    TDataSetType kind;
    if (PropertyAvailable(DataSet, QStringLiteral("AutoIntKey")))
        kind = dszbvClientDS;
    else if (PropertyAvailable(DataSet, QStringLiteral("DoReset")))
        kind = dszbvQuery;
    // The SQL dataset's parameters are not a published property here, so its class decides.
    else if (qobject_cast<TzbvCustomSQLDataset *>(DataSet))
        kind = dszbvCustomSQLDataset;
    else
        throw Exception(SNeedZbvDataSets);
    known.insert(type, kind);
    return kind;
}

TzbvQuery *clientQuery(TDataSet *DataSet, const QString &message)
{
    auto *cds = qobject_cast<TzbvClientDataSet *>(DataSet);
    TzbvQuery *query = cds ? cds->ZBVQuery() : nullptr;
    if (!query)
        throw Exception(message);
    return query;
}

bool isStringType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString;
}
bool isIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint;
}
bool isDecimalType(TFieldType t)
{
    return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd;
}
bool isDateType(TFieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
}

/// The operator token of `op` for a field of type `t`; empty when it has none.
QString tokenFor(TFieldType t, QChar op)
{
    if (isStringType(t)) {
        switch (op.unicode()) {
        case '!':
            return QStringLiteral("<>");
        case '&':
            return QStringLiteral("IN");
        case '+':
            return QStringLiteral(">=");
        case '/':
            return QStringLiteral("STARTING WITH");
        case '<':
            return QStringLiteral("<");
        case '=':
            return QStringLiteral("=");
        case '>':
            return QStringLiteral(">=");
        case '|':
            return QStringLiteral("LIKE");
        case '~':
            return QStringLiteral("CONTAINING");
        default:
            return QString(); // '-' would give NOT followed by a value: not a condition
        }
    }
    if (isIntegerType(t) || isDecimalType(t) || isDateType(t)) {
        switch (op.unicode()) {
        case '!':
            return QStringLiteral("<>");
        case '+':
            return QStringLiteral(">=");
        case '-':
            return QStringLiteral("<=");
        case '<':
            return QStringLiteral("<");
        case '=':
            return QStringLiteral("=");
        case '>':
            return QStringLiteral(">");
        default:
            return QString();
        }
    }
    return QString(); // memo, Boolean, binary and the like are not searched
}

const QString operatorChars = QStringLiteral("!&+-/<=>|~");

/// Names of the parameters a search adds start so; no other SQL of the program uses it.
const QString searchParamPrefix = QStringLiteral("ZBVS_");
/// The longest VARCHAR of UTF8 characters.
constexpr qsizetype maxVarcharChars = 8191;
/// The member's sound-alike code of the last name.
const QString soundCodeField = QStringLiteral("METAPHONE_LAST_NAME");
/// The escape character of LIKE patterns the program builds around a value.
const QChar likeEscapeChar = u'\\';

bool isSearchParamName(const QString &name)
{
    return name.startsWith(searchParamPrefix, Qt::CaseInsensitive);
}

void removeSearchParams(TParams &params)
{
    for (int i = params.Count() - 1; i >= 0; --i)
        if (isSearchParamName(params[i].Name()))
            params.RemoveParam(params[i].Name());
}

/// A field name as it may stand in SQL text: an identifier, optionally after one qualifier.
bool isPlainFieldName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_$]+(\\.[A-Za-z0-9_$]+)?$"));
    return plain.match(name).hasMatch();
}

/// `value` matched literally inside a LIKE pattern with the escape character above.
QString likeLiteral(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'%' || c == u'_' || c == likeEscapeChar)
            out += likeEscapeChar;
        out += c;
    }
    return out;
}

struct InListItem
{
    QString text; ///< unquoted
    bool quoted = false;
};

/// The items of an IN list ("'A', 'B'" or "1, 2"): quoted strings (apostrophes doubled inside)
/// or numbers separated by commas; anything else raises SInvalidInList.
std::vector<InListItem> inListItems(const QString &Value)
{
    static const QRegularExpression item(
        QStringLiteral("\\G\\s*(?:'((?:[^']|'')*)'|([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)))\\s*(,|$)"));
    std::vector<InListItem> out;
    qsizetype pos = 0;
    const QString text = Value.trimmed();
    while (pos < text.size()) {
        const QRegularExpressionMatch m = item.match(text, pos);
        if (!m.hasMatch() || m.capturedLength() == 0)
            throw Exception(SInvalidInList.arg(Value));
        if (m.capturedStart(1) >= 0)
            out.push_back({m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'")), true});
        else
            out.push_back({m.captured(2), false});
        pos = m.capturedEnd();
        if (m.captured(3).isEmpty())
            break;
        if (pos >= text.size()) // a trailing comma
            throw Exception(SInvalidInList.arg(Value));
    }
    if (out.empty() || pos < text.size())
        throw Exception(SInvalidInList.arg(Value));
    return out;
}

/// `Value` converted for a column of type `FieldType`, as the value of `param`. Conversion
/// errors raise EConvertError; an unsupported type raises Exception.
void setConvertedValue(TParam &param, TFieldType FieldType, const QString &Value)
{
    const QString v = Value.trimmed();
    param.SetDataType(FieldType);
    param.SetParamType(ptInput);
    if (isStringType(FieldType))
        param.SetValue(Variant(Value));
    else if (isIntegerType(FieldType))
        param.SetValue(Variant(qint64(StrToInt64(v))));
    else if (FieldType == ftFloat)
        param.SetValue(Variant(StrToFloat(v)));
    else if (isDecimalType(FieldType))
        param.SetValue(Variant(Decimal::fromString(v)));
    else if (FieldType == ftDate)
        param.SetValue(Variant(StrToDate(v).dateOnly()));
    else if (FieldType == ftTime)
        param.SetValue(Variant(StrToTime(v)));
    else if (FieldType == ftDateTime || FieldType == ftTimeStamp)
        param.SetValue(Variant(StrToDateTime(v)));
    else
        throw Exception(
            QStringLiteral("Fields of type %1 cannot be searched").arg(FieldTypeName(FieldType)));
}

/// The parameter's marker for the SQL text. Firebird gives a parameter the type of the column it
/// is compared with and refuses (or rounds) a value that type cannot hold, where a literal would
/// simply have compared: such a value gets a type of its own. `FieldSize` is a text column's
/// length in characters, 0 when unknown.
QString markerFor(const TParam &param, TFieldType FieldType, int FieldSize)
{
    const QString marker = u':' + param.Name();
    auto cast = [&](const QString &type) {
        return QStringLiteral("CAST(") + marker + QStringLiteral(" AS ") + type + u')';
    };
    if (isStringType(FieldType)) {
        const qsizetype length = param.AsString().size();
        if (FieldSize > 0 && length <= FieldSize)
            return marker;
        return cast(
            QStringLiteral("VARCHAR(%1)").arg(std::clamp<qsizetype>(length, 1, maxVarcharChars)));
    }
    if (FieldType == ftSmallint || FieldType == ftInteger || FieldType == ftWord) {
        const qint64 v = param.AsLargeInt();
        const qint64 limit = FieldType == ftSmallint ? std::numeric_limits<qint16>::max()
                                                     : std::numeric_limits<qint32>::max();
        return v >= -limit - 1 && v <= limit ? marker : cast(QStringLiteral("BIGINT"));
    }
    // The datasets report four decimal places for every NUMERIC column, so the column's own
    // scale is unknown here: a decimal always keeps the places it was typed with.
    if (FieldType == ftBCD || FieldType == ftFMTBcd || FieldType == ftCurrency)
        return cast(QStringLiteral("NUMERIC(18,4)"));
    return marker;
}

} // namespace

// ---------------------------------------------------------------- dataset SQL access

TDataSetType GetDataSetType(TDataSet *DataSet)
{
    const TDataSetType kind = kindOf(DataSet);
    if (kind == dszbvCustomSQLDataset) {
        auto *sqlDataSet = static_cast<TzbvCustomSQLDataset *>(DataSet);
        if (sqlDataSet->TableList().Count() == 0)
            sqlDataSet->InitTables();
    }
    return kind;
}

TStringList &GetDataSetSQL(TDataSet *DataSet)
{
    switch (GetDataSetType(DataSet)) {
    case dszbvQuery:
        return static_cast<TzbvQuery *>(DataSet)->SQL();
    case dszbvClientDS:
        return clientQuery(DataSet, SClientNeedsQuery)->SQL();
    case dszbvCustomSQLDataset:
        return static_cast<TzbvCustomSQLDataset *>(DataSet)->SQL();
    default:
        throw Exception(SMustReferToZbv);
    }
}

TStringList GetOriginalDataSetSQL(TDataSet *DataSet)
{
    GetDataSetType(DataSet);
    if (TzbvFilterInfo *info = FilterListManager().GetFilterInfo(DataSet);
        info && info->FilterActive)
        return info->FilteredSQL;
    return GetUnfilteredDataSetSQL(DataSet);
}

TStringList GetUnfilteredDataSetSQL(TDataSet *DataSet)
{
    const TDataSetType kind = GetDataSetType(DataSet);
    TStringList result;
    switch (kind) {
    case dszbvQuery:
        result.Assign(static_cast<TzbvQuery *>(DataSet)->OriginalSQL);
        break;
    case dszbvClientDS:
        result.Assign(clientQuery(DataSet, SClientNeedsQuery)->OriginalSQL);
        break;
    case dszbvCustomSQLDataset:
        result.Assign(static_cast<TzbvCustomSQLDataset *>(DataSet)->OriginalSQL());
        break;
    default:
        throw Exception(SMustReferToZbv);
    }
    // Not opened yet: the SQL it was given is still the starting SELECT.
    if (result.Count() == 0)
        result.Assign(GetDataSetSQL(DataSet));
    return result;
}

void SetDataSetSQL(TDataSet *DataSet, const TStringList &SQL)
{
    switch (GetDataSetType(DataSet)) {
    case dszbvQuery:
        static_cast<TzbvQuery *>(DataSet)->SQL().Assign(SQL);
        break;
    case dszbvClientDS:
        clientQuery(DataSet, SClientNeedsQueryForSet)->SQL().Assign(SQL);
        break;
    case dszbvCustomSQLDataset:
        static_cast<TzbvCustomSQLDataset *>(DataSet)->SQL().Assign(SQL);
        break;
    default:
        throw Exception(SMustReferToZbv);
    }
}

void SetDataSetSQL(TDataSet *DataSet, const QString &SQL)
{
    TStringList lines;
    lines.Add(SQL);
    SetDataSetSQL(DataSet, lines);
}

TParams &GetDataSetParams(TDataSet *DataSet)
{
    switch (GetDataSetType(DataSet)) {
    case dszbvQuery:
        return static_cast<TzbvQuery *>(DataSet)->Params();
    case dszbvClientDS:
        return clientQuery(DataSet, SClientNeedsQuery)->Params();
    case dszbvCustomSQLDataset:
        return static_cast<TzbvCustomSQLDataset *>(DataSet)->QueryParams();
    default:
        throw Exception(SMustReferToZbv);
    }
}

QString SearchLiteral(TFieldType FieldType, const QString &Value)
{
    const QString v = Value.trimmed();
    if (isStringType(FieldType) || FieldType == ftMemo)
        return QuotedStr(Value);
    if (isIntegerType(FieldType))
        return QString::number(StrToInt64(v));
    if (isDecimalType(FieldType)) {
        // Written as typed once it is known to be a plain number, so no digits are lost.
        static const QRegularExpression number(
            QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
        if (!number.match(v).hasMatch())
            throw EConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(Value));
        return v;
    }
    if (FieldType == ftDate)
        return QuotedStr(MakeInterbaseDateString(StrToDate(v)));
    if (FieldType == ftTime)
        return QuotedStr(FormatDateTime(QStringLiteral("hh:nn:ss"), StrToTime(v)));
    if (FieldType == ftDateTime || FieldType == ftTimeStamp)
        return QuotedStr(MakeInterbaseDateTimeString(StrToDateTime(v)));
    throw Exception(
        QStringLiteral("Fields of type %1 cannot be searched").arg(FieldTypeName(FieldType)));
}

QString ValidatedInList(const QString &Value, bool AsText)
{
    QStringList out;
    for (const InListItem &item : inListItems(Value))
        out << (item.quoted || AsText ? QuotedStr(item.text) : item.text);
    return out.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- TzbvSQLSearchComponent

TzbvSQLSearchComponent::TzbvSQLSearchComponent(QObject *AOwner)
    : TComponent(AOwner), fSqlParsingService(std::make_unique<TSqlParsingService>(false))
{
}

TzbvSQLSearchComponent::~TzbvSQLSearchComponent() = default;

void TzbvSQLSearchComponent::fSetDataSet(TDataSet *value)
{
    fDAtaSet = value;
    try {
        if (!value)
            throw Exception(SSearchNeedsZbv);
        fDataSetType = kindOf(value);
    } catch (const Exception &) {
        fDAtaSet = nullptr;
        throw Exception(SSearchNeedsZbv);
    }
}

TParams &TzbvSQLSearchComponent::GetDataSetParams()
{
    return ::GetDataSetParams(fDAtaSet);
}

bool TzbvSQLSearchComponent::ParseFieldValue(const QString &Line, QString &FieldName,
                                             int &FieldSize, TFieldType &FieldType, QString &Value,
                                             QString &Token)
{
    qsizetype opPos = -1;
    for (qsizetype i = 0; i < Line.size(); ++i) {
        if (operatorChars.contains(Line.at(i))) {
            opPos = i;
            break;
        }
    }
    if (Line.isEmpty() || opPos < 0 || opPos == Line.size() - 1)
        return false;
    FieldName = Line.left(opPos).trimmed();
    Value = Line.mid(opPos + 1).trimmed();
    const QChar op = Line.at(opPos);
    // The name goes into the SQL text as typed, so it must be nothing but a name.
    if (!isPlainFieldName(FieldName))
        return false;

    QString lookup = FieldName;
    if (const qsizetype dot = lookup.indexOf(u'.'); dot >= 0)
        lookup = lookup.mid(dot + 1);
    if (lookup.compare(QStringLiteral("LAST_4_PHONE"), Qt::CaseInsensitive) == 0 &&
        fPhoneSearchFieldNames.isEmpty())
        lookup = QStringLiteral("HOME_PHONE");

    TDataSet *ds = fDAtaSet;
    if (!ds)
        return false;
    // Member columns that searches compare but result lists do not show: the encrypted ID,
    // the phone ending, the decrypted-ID work table, the last four digits of the ID and the
    // sound-alike code. A term on them must not be dropped for want of a result column, or the
    // search would list every member.
    static const struct
    {
        const char *name;
        int size;
    } hiddenColumns[] = {{"E_MEMBER_ID", 256},
                         {"LAST_4_PHONE", 14},
                         {"GOV_ID", 11},
                         {"LAST4", 4},
                         {"METAPHONE_LAST_NAME", 101}};
    const QString upper = lookup.toUpper();
    for (const auto &hidden : hiddenColumns) {
        if (upper == QLatin1String(hidden.name) && !ds->FindField(lookup)) {
            FieldType = ftString;
            FieldSize = hidden.size;
            Token = tokenFor(FieldType, op);
            return !Token.isEmpty();
        }
    }
    if (TField *field = ds->FindField(lookup)) {
        FieldType = field->DataType();
        FieldSize = field->Size();
    } else if (ds->Active()) {
        return false;
    } else {
        // A closed dataset may hold only its calculated fields: the statement's columns are
        // in its field definitions.
        ds->FieldDefs().Update();
        const TFieldDef *def = ds->FieldDefs().Find(lookup);
        if (!def)
            return false;
        FieldType = def->DataType;
        FieldSize = def->Size;
    }
    Token = tokenFor(FieldType, op);
    return !Token.isEmpty();
}

QString TzbvSQLSearchComponent::searchParam(TFieldType FieldType, const QString &Value,
                                            int FieldSize)
{
    const QString name = searchParamPrefix + QString::number(fSearchParams.Count() + 1);
    TParam &param = fSearchParams.CreateParam(FieldType, name, ptInput);
    setConvertedValue(param, FieldType, Value);
    return markerFor(param, FieldType, FieldSize);
}

QString TzbvSQLSearchComponent::phoneCriterion(const QString &Value)
{
    TSqlParsingService &sps = *fSqlParsingService;
    // The typed digits end the number: wildcards in them are meant literally.
    const QString test =
        fPhoneSearchExact ? QStringLiteral(" = ") + searchParam(ftString, Value)
                          : QStringLiteral(" LIKE ") +
                                searchParam(ftString, QStringLiteral("%") + likeLiteral(Value)) +
                                QStringLiteral(" ESCAPE '") + likeEscapeChar + QStringLiteral("'");
    QStringList columns;
    if (!fPhoneSearchFieldNames.isEmpty()) {
        for (const QString &name : fPhoneSearchFieldNames.split(u';', Qt::SkipEmptyParts))
            columns << name.trimmed();
    } else {
        columns << QStringLiteral("HOME_PHONE") << QStringLiteral("HOME_MOBILE_PHONE");
    }
    if (sps.TablePresent(QStringLiteral("job_applicant"), false))
        columns << QStringLiteral("TEMP_PHONE");
    if (fPhoneSearchFieldNames.isEmpty() && sps.TablePresent(QStringLiteral("member_phone"), false))
        columns << QStringLiteral("MEMBER_PHONE.PHONE_NUMBER");
    QStringList tests;
    for (const QString &column : columns)
        tests << column + test;
    return QStringLiteral("(") + tests.join(QStringLiteral(" OR ")) + QStringLiteral(")");
}

bool TzbvSQLSearchComponent::CreateNonParamSQLSearch()
{
    if (fFieldValuesList.Count() == 0 && fOrderByFieldName.isEmpty())
        return false;
    TDataSet *ds = fDAtaSet;
    if (!ds)
        throw Exception(SSearchNeedsZbv);
    TSqlParsingService &sps = *fSqlParsingService;
    fSearchParams.Clear();
    sps.PrepareBuilder(GetOriginalDataSetSQL(ds).Text());
    if (sps.HasWhereClause())
        fOldWhereClause.SetText(sps.WhereClause());
    if (DiscardOldWhereClause)
        sps.ClearWhere();
    const bool hadOrderBy = sps.HasOrderByClause();
    // The sound-alike code column when a term holds it to one code.
    QString soundCodeEquality;

    for (int i = 0; i < fFieldValuesList.Count(); ++i) {
        QString fieldName, value, token;
        int size = 0;
        TFieldType type = ftUnknown;
        if (!ParseFieldValue(fFieldValuesList[i], fieldName, size, type, value, token))
            continue;
        const QString F = GetQualifiedFieldName(fieldName, ds);
        QString V = value;
        V.remove(u'"');
        // Nothing left to compare with would match every row (or none), never what was asked.
        if (V.isEmpty())
            throw Exception(SEmptySearchValue.arg(fieldName));
        const bool isString = isStringType(type);
        if (token == QLatin1String("=") && V != QLatin1String("^") &&
            fieldName.section(u'.', -1).compare(soundCodeField, Qt::CaseInsensitive) == 0)
            soundCodeEquality = F;
        const bool isPhone = F.compare(QStringLiteral("LAST_4_PHONE"), Qt::CaseInsensitive) == 0;
        if (isPhone) {
            sps.AddCriteria(phoneCriterion(V), whereAnd);
            continue;
        }
        QString head;
        QString valuePart;
        if (V.compare(QStringLiteral("^"), Qt::CaseInsensitive) == 0) {
            fOrderByFieldName.clear();
            head = F + QStringLiteral(" IS NULL");
            if (isString)
                head = QStringLiteral("(") + head + QStringLiteral(" OR ") + F +
                       QStringLiteral(" = '')");
        } else {
            // The encrypted ID is case-sensitive text: capitalised it would match no member.
            const bool caseSensitiveColumn =
                F.compare(QStringLiteral("E_MEMBER_ID"), Qt::CaseInsensitive) == 0 ||
                F.endsWith(QStringLiteral(".E_MEMBER_ID"), Qt::CaseInsensitive);
            const bool upperCase = isString && !fCaseSensitive && !caseSensitiveColumn;
            head =
                (upperCase ? QStringLiteral("UPPER(") + F + QStringLiteral(")") : F) + u' ' + token;
            if (isString && !caseSensitiveColumn && (upperCase || fAutoCap))
                V = V.toUpper();
            if (isString && token == QLatin1String(">=")) {
                // A name prefix: STARTING WITH uses the index and is right for mixed case,
                // where a range up to 'SMIZZZ' would miss 'Smith'.
                head = (upperCase ? QStringLiteral("UPPER(") + F + QStringLiteral(")") : F) +
                       QStringLiteral(" STARTING WITH");
                valuePart = searchParam(type, V, size);
            } else if (token == QLatin1String("IN")) {
                // Numbers too are text here: the column is a string column.
                QStringList markers;
                for (const InListItem &item : inListItems(V))
                    markers << searchParam(type, item.text, size);
                valuePart =
                    QStringLiteral("(") + markers.join(QStringLiteral(", ")) + QStringLiteral(")");
            } else {
                valuePart = searchParam(type, V, size);
            }
            if (isString &&
                F.compare(QStringLiteral("HOME_E_MAIL_UPPER"), Qt::CaseInsensitive) == 0 &&
                sps.SelectFieldPresent(QStringLiteral("WORK_E_MAIL_UPPER"))) {
                const QString work = QStringLiteral("WORK_E_MAIL_UPPER");
                const QString workHead = head.startsWith(QStringLiteral("UPPER("))
                                             ? QStringLiteral("UPPER(") + work +
                                                   QStringLiteral(")") +
                                                   head.mid(head.indexOf(u')') + 1)
                                             : work + head.mid(F.size());
                head = QStringLiteral("(") + head;
                valuePart +=
                    QStringLiteral(" OR ") + workHead + u' ' + valuePart + QStringLiteral(")");
            }
        }
        sps.AddCriteria(valuePart.isEmpty() ? head : head + u' ' + valuePart, whereAnd);
    }

    if (sps.WhereClause() == fOldWhereClause.Text() && fOrderByFieldName.isEmpty() && hadOrderBy &&
        !sps.OrderByClause().isEmpty())
        return false;

    if (fOrderByFieldName.compare(QStringLiteral("DEFAULT"), Qt::CaseInsensitive) == 0)
        sps.ClearOrderBy();
    const bool sortFieldKnown =
        !fOrderByFieldName.isEmpty() &&
        (ds->FindField(fOrderByFieldName) ||
         (ds->FieldDefs().Update(), ds->FieldDefs().Find(fOrderByFieldName)));
    if (sortFieldKnown) {
        sps.ClearOrderBy();
        // Every row has the one sound-alike code, so sorting by it first keeps the order; it
        // lets the engine sort the code's few rows instead of walking the whole name index in
        // name order and testing each member against the code. The walk gave the rows in last
        // and then first name order, so the sort names both.
        const bool soundOrder =
            !soundCodeEquality.isEmpty() &&
            fOrderByFieldName.compare(QStringLiteral("LAST_NAME"), Qt::CaseInsensitive) == 0;
        if (soundOrder)
            sps.AlterSortfield(soundCodeEquality, orderAscending);
        const QString qualified = GetQualifiedFieldName(fOrderByFieldName, ds);
        if (!qualified.isEmpty())
            sps.AlterSortfield(qualified, orderAscending);
        auto pair = [&](const QString &second) {
            const QString q = GetQualifiedFieldName(second, ds);
            if (q.compare(second, Qt::CaseInsensitive) != 0)
                sps.AlterSortfield(q, orderAscending);
        };
        if (soundOrder)
            sps.AlterSortfield(GetQualifiedFieldName(QStringLiteral("FIRST_NAME"), ds),
                               orderAscending);
        else if (fOrderByFieldName.compare(QStringLiteral("LAST_NAME"), Qt::CaseInsensitive) == 0)
            pair(QStringLiteral("FIRST_NAME"));
        else if (fOrderByFieldName.compare(QStringLiteral("FIRST_NAME"), Qt::CaseInsensitive) == 0)
            pair(QStringLiteral("LAST_NAME"));
    }
    if (OnSetOrderBy) {
        TStringList order;
        sps.FillOrderByFieldList(order, false);
        OnSetOrderBy(this, ds, order);
        sps.ClearOrderBy();
        for (int i = 0; i < order.Count(); ++i) {
            QString line = order[i];
            TOrderByDirection direction = orderAscending;
            if (line.contains(QStringLiteral(" DESC"), Qt::CaseInsensitive)) {
                direction = orderDescending;
                line.remove(QStringLiteral(" desc"), Qt::CaseInsensitive);
            } else if (line.contains(QStringLiteral(" ASC"), Qt::CaseInsensitive)) {
                line.remove(QStringLiteral(" asc"), Qt::CaseInsensitive);
            }
            sps.AlterSortfield(line.trimmed(), direction);
        }
    }

    ds->Close();
    TStringList lines;
    lines.Add(sps.FixSql());
    setSQLWithParams(lines, fSearchParams);
    return true;
}

void TzbvSQLSearchComponent::setSQLWithParams(const TStringList &SQL, const TParams &Search)
{
    TDataSet *ds = fDAtaSet;
    TParams saved;
    saved.Assign(::GetDataSetParams(ds));
    removeSearchParams(saved);
    // A search for another value of the same terms gives the same text: setting it again would
    // only parse the parameters of that text once more.
    if (GetDataSetSQL(ds).Text() != SQL.Text())
        SetDataSetSQL(ds, SQL);
    // Datasets that parse their SQL have rebuilt the list; others keep whatever was there.
    TParams &live = ::GetDataSetParams(ds);
    live.AssignValues(saved);
    for (int i = live.Count() - 1; i >= 0; --i)
        if (isSearchParamName(live[i].Name()) && !Search.FindParam(live[i].Name()))
            live.RemoveParam(live[i].Name());
    for (int i = 0; i < Search.Count(); ++i) {
        if (TParam *mine = live.FindParam(Search[i].Name()))
            mine->Assign(Search[i]);
        else
            live.AddParam(Search[i]);
    }
}

void TzbvSQLSearchComponent::restoreStartingSelect()
{
    fSearchParams.Clear();
    setSQLWithParams(GetOriginalDataSetSQL(fDAtaSet), fSearchParams);
}

bool TzbvSQLSearchComponent::ApplySQLButDontOpen()
{
    const bool done = CreateNonParamSQLSearch();
    if (!done)
        restoreStartingSelect();
    return done;
}

bool TzbvSQLSearchComponent::ApplySQLSearch()
{
    TDataSet *ds = fDAtaSet;
    if (!ds)
        throw Exception(SSearchNeedsZbv);
    bool runSQL = false;
    const th::DisableControlsScope controls(ds);
    {
        // A search that fails, in building or in opening its text, leaves the dataset open on the
        // starting SELECT, never closed on a text that does not run.
        th::ScopeGuard recover([&] {
            try {
                ds->Close();
                restoreStartingSelect();
                ds->Open();
            } catch (...) {
                // The search's own error is the one the user must see.
            }
        });
        // Built while the dataset is still open, so its fields (types and origins) are there;
        // the build closes it before setting the new text.
        runSQL = CreateNonParamSQLSearch();
        ds->Close();
        if (!runSQL)
            restoreStartingSelect();
        if (OnBeforeSearch)
            OnBeforeSearch(this, ds, GetDataSetSQL(ds), ::GetDataSetParams(ds), runSQL);
        ds->Open();
        recover.dismiss();
    }
    if (OnAfterSearch && runSQL)
        OnAfterSearch(this, ds);
    return runSQL;
}

void TzbvSQLSearchComponent::ClearSQLSearch()
{
    TDataSet *ds = fDAtaSet;
    if (!ds)
        throw Exception(SSearchNeedsZbv);
    {
        const th::DisableControlsScope controls(ds);
        ds->Close();
        restoreStartingSelect();
        ds->Open();
    }
    fPrepared = false;
}
