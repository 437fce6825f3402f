/*
 * Builds and runs single-row INSERT, UPDATE, DELETE and SELECT statements from the fields of a
 * dataset. The setters put the dataset into an edit state, store a value and mark its field
 * through the provider flags as a value or a key; the statement is then composed from those marks
 * in field order. Writes go through execute, which keeps prepared queries by statement shape and
 * binds most values as parameters, while Select builds its text afresh and loads the row back into
 * the dataset. Marks outlive a statement, so Clear belongs between unrelated ones.
 */
#include "data/core/zbvSQLWriter.h"

#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvDefaults.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/core/ScopeGuards.h"
#include "platform/sql/TransactionScope.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

using namespace sqlwriter_messages;

namespace {

// The setters copy such fields through AsString instead of Assign, so a number or date put into a
// text column arrives as its text.
bool isStringType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar;
}

// Memo fields have two ways to the server: as text, or as bytes when BinaryTagBit is set in their
// Tag.
bool isMemoType(TFieldType t)
{
    return t == ftMemo || t == ftFmtMemo || t == ftWideMemo;
}

/// Values that reach the statement as parameters: every kind of text and binary content, so
/// that no value of that kind is ever part of the SQL text.
bool isParameterType(TFieldType t)
{
    return isStringType(t) || isMemoType(t) || t == ftBlob || t == ftGraphic || t == ftBytes ||
           t == ftVarBytes || t == ftTypedBinary;
}

bool isDateTimeType(TFieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
}

// Integer values become BIGINT parameters in a kept statement, also in a key comparison, so rows
// that differ only in their integers share one query.
bool isIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint ||
           t == ftLongWord || t == ftShortint || t == ftByte;
}

// Exact numerics only. ftFloat, ftSingle and ftExtended are in neither this group nor the
// integers, so their values stay in the statement text as literals.
bool isDecimalType(TFieldType t)
{
    return t == ftCurrency || t == ftBCD || t == ftFMTBcd;
}

/// A text or binary value as the statement's parameter takes it.
Variant parameterValue(const TField *f, int binaryTagBit)
{
    // The tag decides, not the data type alone: the same memo field goes as text until
    // SetMemoBlobField has tagged it.
    if (isMemoType(f->DataType()) && (f->Tag() & binaryTagBit))
        return f->IsNull() ? Variant::null() : Variant(f->AsBytes());
    return f->Value();
}

/// How a value the statement text used to spell out travels in a kept statement.
enum class Carrier {
    Literal, ///< stays in the text
    Null,    ///< the NULL keyword
    Value,   ///< a parameter with the field's own value (text, binary)
    Integer, ///< a parameter with the integer
    Decimal, ///< an exact numeric parameter with the amount (the engine converts text into an
             ///< integer column by other rules than a numeric literal)
    Text,    ///< a parameter with a quoted literal's text, which the engine converts as it
             ///< would have converted the literal
};

// Any mark puts a field into the column list of INSERT and SELECT. With ID marked as key and NAME
// as value, an INSERT names both, while an UPDATE sets NAME where ID matches.
bool hasMark(const TField *f)
{
    return bool(f->ProviderFlags() & (pfInUpdate | pfInWhere | pfInKey));
}

bool inWhere(const TField *f)
{
    return f->ProviderFlags().testFlag(pfInWhere);
}

// A key mark wins over a value mark, so a field is either assigned or compared in one UPDATE,
// never both. That also keeps each parameter name single within the statement.
bool inSet(const TField *f)
{
    return f->ProviderFlags().testFlag(pfInUpdate) && !inWhere(f);
}

} // namespace

// ---------------------------------------------------------------- TzbvCustomSQLWriter

TzbvCustomSQLWriter::TzbvCustomSQLWriter(QObject *AOwner) : QObject(AOwner) {}

TzbvCustomSQLWriter::~TzbvCustomSQLWriter() = default;

// Both cached update connection names depend on this name and are dropped when it changes. The
// comparison ignores case: going from "Main" to "MAIN" keeps them.
void TzbvCustomSQLWriter::SetDBName(const QString &name)
{
    if (name.compare(FDBName, Qt::CaseInsensitive) != 0) {
        FUpdateDataBaseName.clear();
        m_updateConnectionFor.clear();
        m_updateConnectionName.clear();
    }
    FDBName = name;
}

void TzbvCustomSQLWriter::SetUseUpdateDatabaseOnly(bool v)
{
    // The cached name is cleared so that effectiveDatabaseName looks the update connection up
    // again at its next call.
    FUseUpdateDatabaseOnly = v;
    FUpdateDataBaseName.clear();
}

void TzbvCustomSQLWriter::SetGeneratorType(TzbvGeneratorType type)
{
    // FUseGeneratorKey overrides one call: whatever type is asked for, the negative generator is
    // set and the flag is used up. The next call takes its argument as given.
    if (FUseGeneratorKey) {
        FGeneratorType = gtNegativeGenerator;
        FUseGeneratorKey = false;
    } else {
        FGeneratorType = type;
    }
}

// Made on first use and owned by the writer; callers must not delete it.
TLiteQuery *TzbvCustomSQLWriter::WriteQuery()
{
    if (!FWriteQuery)
        FWriteQuery = std::make_unique<TLiteQuery>();
    return FWriteQuery.get();
}

// Takes ownership of the query and deletes the previous one.
void TzbvCustomSQLWriter::SetWriteQuery(TLiteQuery *query)
{
    // Handing back the query already held must change nothing: reset would delete it and leave the
    // writer with a dangling pointer.
    if (query == FWriteQuery.get())
        return;
    FWriteQuery.reset(query);
}

TDatabase *TzbvCustomSQLWriter::Database()
{
    return Session.FindDatabase(effectiveDatabaseName());
}

// ---------------------------------------------------------------- marks and values

void TzbvCustomSQLWriter::prepareDataset()
{
    // Each setter runs this before it touches a field, because a value can be written only while
    // the dataset is open and in an edit state. A client dataset is created in memory from its
    // field definitions; any other dataset is opened.
    TDataSet *ds = FDataset;
    if (!ds)
        return;
    if (!ds->Active()) {
        if (auto *cds = qobject_cast<TCustomClientDataSet *>(ds))
            cds->CreateDataSet();
        else
            ds->Open();
    }
    // A record already being edited, inserted or used as a search key is left as it is, so
    // successive setters fill the same record.
    const TDataSetState s = ds->State();
    if (s != dsEdit && s != dsInsert && s != dsSetKey)
        ds->Edit();
}

// Replaces all flags of the field, so a field marked as key before becomes a plain value.
void TzbvCustomSQLWriter::markWrite(TField *field)
{
    field->SetProviderFlags(TProviderFlags(pfInUpdate));
}

// Replaces all flags, so the field leaves the SET list and moves to the WHERE clause.
void TzbvCustomSQLWriter::markKey(TField *field)
{
    field->SetProviderFlags(TProviderFlags(pfInWhere));
}

void TzbvCustomSQLWriter::setTextValue(TField *field, const QString &value,
                                       bool nullWordKeepsLastName)
{
    // The word NULL in any case clears the field. With nullWordKeepsLastName, a field whose name
    // contains LAST_NAME keeps it as text, since Null is also a surname, and the empty date
    // 0/0/0000 clears the field too. Keys are set without that option, so there NULL clears
    // whatever the field is called.
    const bool nullWord = value.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
    if (nullWord && !(nullWordKeepsLastName &&
                      field->FieldName().toUpper().contains(QLatin1String("LAST_NAME"))))
        field->Clear();
    else if (nullWordKeepsLastName &&
             value.compare(QLatin1String("0/0/0000"), Qt::CaseInsensitive) == 0)
        field->Clear();
    else
        field->SetAsString(value);
}

// A missing target field is skipped without an error. A missing source field still marks the
// target and writes NULL to it.
void TzbvCustomSQLWriter::SetField(TField *ListField, TField *ValueField)
{
    if (!ListField)
        return;
    prepareDataset();
    markWrite(ListField);
    if (!ValueField)
        ListField->Clear();
    else if (isStringType(ListField->DataType()))
        ListField->SetAsString(ValueField->AsString());
    else
        ListField->Assign(ValueField);
}

void TzbvCustomSQLWriter::SetField(TField *ListField, const QString &Value)
{
    if (!ListField)
        return;
    prepareDataset();
    markWrite(ListField);
    setTextValue(ListField, Value, true);
}

void TzbvCustomSQLWriter::SetField(TField *ListField, TDateTime Value)
{
    if (!ListField)
        return;
    prepareDataset();
    markWrite(ListField);
    // Zero and anything more than 600000 days before the zero date count as no date and are stored
    // as NULL. A bare time of midnight has the value 0 too, so it is cleared as well.
    if (Value.value() == 0 || Value.value() < -600000)
        ListField->Clear();
    else
        ListField->SetAsDateTime(Value);
}

void TzbvCustomSQLWriter::SetField(TField *ListField, bool Value)
{
    if (!ListField)
        return;
    prepareDataset();
    markWrite(ListField);
    // Booleans are stored as the letters T and F, so the column has to be able to hold text.
    ListField->SetAsString(Value ? QStringLiteral("T") : QStringLiteral("F"));
}

void TzbvCustomSQLWriter::SetField(TField *ListField, int Value, bool ClearZeroValue)
{
    if (!ListField)
        return;
    prepareDataset();
    markWrite(ListField);
    // With ClearZeroValue a 0 means "no value" and becomes NULL; without it the 0 itself is
    // stored.
    if (Value == 0 && ClearZeroValue)
        ListField->Clear();
    else
        ListField->SetAsInteger(Value);
}

void TzbvCustomSQLWriter::SetCurrencyField(TField *ListField, Decimal Value)
{
    // Small amounts become zero, not NULL: 0.0009 is stored as 0, while 0.0010 is kept.
    if (!ListField)
        return;
    prepareDataset();
    markWrite(ListField);
    // Below a tenth of a cent counts as nothing (rounding noise from calculations).
    ListField->SetAsCurrency(Value.abs() < Decimal::fromRaw(10) ? Decimal() : Value);
}

void TzbvCustomSQLWriter::SetFloatField(TField *ListField, double Value)
{
    if (!ListField)
        return;
    prepareDataset();
    markWrite(ListField);
    // The same limit as for currency: 0.0009 becomes 0, and 0.001 stays. The sign does not matter,
    // as the absolute value is tested.
    ListField->SetAsFloat(std::fabs(Value) < 0.001 ? 0.0 : Value);
}

void TzbvCustomSQLWriter::SetMemoBlobField(TField *ListField, const QString &Value)
{
    if (!ListField)
        return;
    prepareDataset();
    markWrite(ListField);
    // The tag makes the memo travel as a blob of bytes. Nothing here takes the bit off again,
    // neither Clear nor a later SetField, so the field stays binary for the following statements.
    ListField->SetTag(ListField->Tag() | BinaryTagBit);
    if (Value.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        ListField->Clear();
    else
        ListField->SetAsString(Value);
}

void TzbvCustomSQLWriter::SetMemoBlobField(TField *ListField, TField *ValueField)
{
    if (!ListField)
        return;
    prepareDataset();
    markWrite(ListField);
    ListField->SetTag(ListField->Tag() | BinaryTagBit);
    if (!ValueField)
        ListField->Clear();
    else
        ListField->Assign(ValueField);
}

// A missing value field leaves the key marked but NULL, which checkSetup refuses for every
// statement except an INSERT.
void TzbvCustomSQLWriter::SetKeyField(TField *WhereField, TField *ValueField)
{
    if (!WhereField)
        return;
    prepareDataset();
    markKey(WhereField);
    if (!ValueField)
        WhereField->Clear();
    else if (isStringType(WhereField->DataType()))
        WhereField->SetAsString(ValueField->AsString());
    else
        WhereField->Assign(ValueField);
}

void TzbvCustomSQLWriter::SetKeyField(TField *WhereField, int MyInteger)
{
    // Unlike the setters that take text or a field, the integer and date forms throw on a missing
    // field instead of returning.
    if (!WhereField)
        throw Exception(QStringLiteral("SetKeyField needs a field"));
    prepareDataset();
    markKey(WhereField);
    WhereField->SetAsInteger(MyInteger);
}

void TzbvCustomSQLWriter::SetKeyField(TField *WhereField, TDateTime MyDate)
{
    if (!WhereField)
        throw Exception(QStringLiteral("SetKeyField needs a field"));
    prepareDataset();
    markKey(WhereField);
    WhereField->SetAsDateTime(MyDate);
}

void TzbvCustomSQLWriter::SetKeyField(TField *WhereField, const QString &Value)
{
    if (!WhereField)
        return;
    prepareDataset();
    markKey(WhereField);
    setTextValue(WhereField, Value, false);
}

// Removes the marks and leaves the values. Without it, fields set for one statement would still be
// part of the next.
void TzbvCustomSQLWriter::Clear()
{
    if (!FDataset)
        return;
    for (TField *f : FDataset->Fields())
        f->SetProviderFlags({});
}

// The counterpart of Clear: values become NULL, but the marks stay, so a marked field is still
// written, as NULL.
void TzbvCustomSQLWriter::ClearAllFieldValues()
{
    if (!FDataset)
        return;
    prepareDataset();
    for (TField *f : FDataset->Fields())
        f->Clear();
}

// Marks every field as key. A SELECT or DELETE then compares all columns and an INSERT lists them
// all, while an UPDATE finds nothing to set.
void TzbvCustomSQLWriter::IncludeAllFields()
{
    if (!FDataset)
        return;
    for (TField *f : FDataset->Fields())
        markKey(f);
}

void TzbvCustomSQLWriter::SaveProviderFlags()
{
    if (!FDataset)
        return;
    // Flags are kept by field position, and fields from MaxSavedFlags on are neither saved nor
    // restored. The field list must therefore stay the same between saving and restoring. There is
    // one slot per field, so a second save overwrites the first.
    const int n = std::min(FDataset->FieldCount(), MaxSavedFlags);
    for (int i = 0; i < n; ++i)
        FProviderFlagsList[size_t(i)] = FDataset->Fields()[i]->ProviderFlags();
}

void TzbvCustomSQLWriter::RestoreProviderFlags()
{
    if (!FDataset)
        return;
    const int n = std::min(FDataset->FieldCount(), MaxSavedFlags);
    for (int i = 0; i < n; ++i)
        FDataset->Fields()[i]->SetProviderFlags(FProviderFlagsList[size_t(i)]);
}

// ---------------------------------------------------------------- statement text

QString TzbvCustomSQLWriter::FieldLiteral(TField *field) const
{
    // The literal is made only for fields of this writer's dataset; a field of another one throws.
    // NULL and, with FNullify, a zero date both give the bare word NULL, without quotes, and
    // carrierOf tests for that word.
    if (!field || field->DataSet() != FDataset.data())
        throw Exception(SFieldMustBeInDataset);
    const TFieldType t = field->DataType();
    if (field->IsNull())
        return QStringLiteral("NULL");
    if (FNullify && isDateTimeType(t) && field->AsDateTime().value() == 0)
        return QStringLiteral("NULL");

    QString text;
    bool quoted = false;
    switch (t) {
    case ftDate:
        text = MakeInterbaseDateString(field->AsDateTime());
        quoted = true;
        break;
    case ftDateTime:
    case ftTimeStamp:
        text = MakeInterbaseDateTimeString(field->AsDateTime());
        quoted = true;
        break;
    case ftTime:
        text = FormatDateTime(InterbaseTimeFormat, field->AsDateTime());
        quoted = true;
        break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
        text = QString::number(field->AsLargeInt());
        break;
    case ftFloat:
    case ftSingle:
    case ftExtended:
        // 17 significant digits are enough to read the same double back from the text.
        text = QString::number(field->AsFloat(), 'g', 17);
        break;
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        text = field->AsCurrency().toString();
        break;
    case ftBoolean:
        text = field->AsBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        break;
    default:
        // Text and binary values travel as parameters; this is only for the text getters.
        text = field->AsString();
        quoted = true;
        break;
    }
    // Apostrophes are doubled before the outer quotes go on: O'Brien becomes 'O''Brien'.
    if (quoted)
        text = u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
    text.remove(u'`');
    text.replace(u'"', QLatin1String("''"));
    return text;
}

QString TzbvCustomSQLWriter::columnList() const
{
    QString list;
    bool first = true;
    for (TField *f : FDataset->Fields()) {
        if (!hasMark(f))
            continue;
        list += (first ? QStringLiteral(" ") : QStringLiteral(", ")) + f->FieldName();
        first = false;
    }
    return list;
}

// Lays out all four statements. The two callbacks decide how a value or a comparison is spelled,
// so the plain and the kept texts share one structure and one field order. With QTY set to 5 and
// key ID 7, the plain text is UPDATE T SET QTY=5 WHERE ID=7, the kept one UPDATE T SET QTY= :QTY
// WHERE ID = CAST(:ID AS BIGINT).
QString
TzbvCustomSQLWriter::composeStatement(TswState state, const std::function<QString(TField *)> &value,
                                      const std::function<QString(TField *)> &condition) const
{
    if (!FDataset)
        return QString();
    // Built after the values, so that parameters come in the order of the text.
    const auto where = [&] {
        // Without a key field the clause is empty and the statement would address the whole table.
        // checkSetup prevents this for the statements that are run; the text getters do not call
        // it.
        QString clause;
        bool first = true;
        for (TField *f : FDataset->Fields()) {
            if (!inWhere(f))
                continue;
            clause += (first ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + condition(f);
            first = false;
        }
        return clause;
    };
    switch (state) {
    case swInsert: {
        QString values;
        bool first = true;
        for (TField *f : FDataset->Fields()) {
            if (!hasMark(f))
                continue;
            values += (first ? QStringLiteral(" ") : QStringLiteral(", ")) + value(f);
            first = false;
        }
        return QStringLiteral("INSERT INTO ") + FTableName + QStringLiteral(" (") + columnList() +
               QStringLiteral(") VALUES(") + values + u')';
    }
    case swUpdate: {
        QString set;
        bool first = true;
        for (TField *f : FDataset->Fields()) {
            if (!inSet(f))
                continue;
            const QString v = value(f);
            set += (first ? QStringLiteral(" SET ") : QStringLiteral(", ")) + f->FieldName() +
                   (v.startsWith(u':') ? QStringLiteral("= ") : QStringLiteral("=")) + v;
            first = false;
        }
        return QStringLiteral("UPDATE ") + FTableName + set + where();
    }
    case swDelete:
        return QStringLiteral("DELETE FROM ") + FTableName + where();
    case swSelect:
        return QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM ") + FTableName +
               where();
    }
    return QString();
}

QString TzbvCustomSQLWriter::statementText(TswState state) const
{
    // Text and binary values appear as parameters, everything else as literals. Select runs this
    // text, the SQL getters return it, and execute adds it to error messages, where the literals
    // show the values involved.
    const auto value = [this](TField *f) {
        if (f->IsNull())
            return QStringLiteral("NULL");
        if (isParameterType(f->DataType()))
            return u':' + f->FieldName();
        return FieldLiteral(f);
    };
    const auto condition = [this](TField *f) {
        const QString name = f->FieldName();
        // In SQL a comparison with NULL is never true, so such a condition would match no row;
        // checkSetup throws on a NULL key before a statement runs.
        if (f->IsNull())
            return name + QStringLiteral("=NULL");
        if (isParameterType(f->DataType()))
            return name + QStringLiteral(" = :") + name;
        return name + u'=' + FieldLiteral(f);
    };
    return composeStatement(state, value, condition);
}

namespace {

/// How `f`'s value travels in a kept statement, `condition` when it is a key's comparison.
/// Assignments take a parameter the way they take a literal: the engine converts either to the
/// column's type. A comparison keeps the literal's own type (CAST), since comparing a column
/// with a parameter would compare in the column's type instead. `literal` receives the text of
/// a Literal carrier and the value of a Text carrier; nothing else spells a value out.
Carrier carrierOf(const TzbvCustomSQLWriter &writer, TField *f, bool condition, QString &literal)
{
    const TFieldType t = f->DataType();
    // The order of the tests matters: NULL comes first, as a null field has no value to bind.
    // Decimals in a comparison, floats and booleans fall through to the literal.
    if (f->IsNull())
        return Carrier::Null;
    if (isParameterType(t))
        return Carrier::Value;
    if (isIntegerType(t))
        return Carrier::Integer;
    if (isDecimalType(t) && !condition)
        return Carrier::Decimal;
    literal = writer.FieldLiteral(f);
    // The field itself is not null here; this is the zero date that FNullify turned into NULL.
    if (literal == QLatin1String("NULL"))
        return Carrier::Null;
    if (isDateTimeType(t)) {
        // The quotes go; a date or time literal holds no apostrophe.
        literal = literal.mid(1, literal.size() - 2);
        return Carrier::Text;
    }
    return Carrier::Literal;
}

} // namespace

QString TzbvCustomSQLWriter::keptStatementText(TswState state) const
{
    // Select does not use the kept queries, so it gets the plain text.
    if (state == swSelect)
        return statementText(state);
    const auto value = [this](TField *f) -> QString {
        QString literal;
        switch (carrierOf(*this, f, false, literal)) {
        case Carrier::Null:
            return QStringLiteral("NULL");
        case Carrier::Literal:
            return literal;
        case Carrier::Decimal:
            // The amount is bound as an exact numeric with four decimals, and the engine converts
            // it to the column's type from there.
            return QStringLiteral("CAST(:") + f->FieldName() + QStringLiteral(" AS NUMERIC(18,4))");
        case Carrier::Value:
        case Carrier::Integer:
        case Carrier::Text:
            break;
        }
        return u':' + f->FieldName();
    };
    const auto condition = [this](TField *f) -> QString {
        QString literal;
        const QString name = f->FieldName();
        switch (carrierOf(*this, f, true, literal)) {
        case Carrier::Null:
            return name + QStringLiteral("=NULL");
        case Carrier::Literal:
        case Carrier::Decimal:
            return name + u'=' + literal;
        case Carrier::Integer:
            // The cast gives the parameter a type of its own. A bare parameter would take the type
            // of the column it is compared with.
            return name + QStringLiteral(" = CAST(:") + name + QStringLiteral(" AS BIGINT)");
        case Carrier::Value:
        case Carrier::Text:
            // A quoted literal is text too: compared as the engine converts it.
            break;
        }
        return name + QStringLiteral(" = :") + name;
    };
    return composeStatement(state, value, condition);
}

QString TzbvCustomSQLWriter::keptShape(TswState state, const QString &connectionKey,
                                       std::vector<std::pair<TField *, Variant>> &values) const
{
    // Makes the key under which a prepared query is kept, and collects the values to bind in the
    // same pass. Two rows may share a key only if keptStatementText gives the same text for both,
    // so whatever changes that text must enter the shape: connection, statement kind, table, field
    // names, marks, carriers and literals.
    values.clear();
    QString shape = connectionKey;
    shape.reserve(connectionKey.size() + FTableName.size() + 24 * FDataset->FieldCount());
    shape += u'\n';
    shape += QChar(u'0' + int(state));
    shape += FTableName;
    // In the order of the statement's parameters: the values, then the keys.
    const auto add = [&](TField *f, bool condition) {
        QString literal;
        const Carrier carrier = carrierOf(*this, f, condition, literal);
        shape += u'\n';
        shape += f->FieldName();
        shape += QChar(u'0' + int(f->ProviderFlags() & (pfInUpdate | pfInWhere | pfInKey)));
        // One letter per carrier in the order of the enum: a for a literal, b for NULL, d for an
        // integer. A row with NULL in a column thus gets another query than a row with a number
        // there.
        shape += QChar(u'a' + int(carrier));
        switch (carrier) {
        case Carrier::Null:
            break;
        case Carrier::Literal:
            // The length in front marks where the literal ends, so its content cannot be mistaken
            // for the next field's entry: 2.5 is added as 3:2.5.
            shape += QString::number(literal.size());
            shape += u':';
            shape += literal;
            break;
        case Carrier::Value:
            values.emplace_back(f, parameterValue(f, BinaryTagBit));
            break;
        case Carrier::Integer:
            values.emplace_back(f, Variant(qint64(f->AsLargeInt())));
            break;
        case Carrier::Decimal:
            values.emplace_back(f, Variant(f->AsCurrency()));
            break;
        case Carrier::Text:
            values.emplace_back(f, Variant(std::move(literal)));
            break;
        }
    };
    const TFields &fields = FDataset->Fields();
    if (state == swInsert) {
        for (TField *f : fields)
            if (hasMark(f))
                add(f, false);
        return shape;
    }
    // The same walk as in composeStatement: assigned fields first, then keys. If the two orders
    // differ, execute has to search for each parameter by name.
    if (state == swUpdate)
        for (TField *f : fields)
            if (inSet(f))
                add(f, false);
    for (TField *f : fields)
        if (inWhere(f))
            add(f, true);
    return shape;
}

QString TzbvCustomSQLWriter::InsertSQL() const
{
    return statementText(swInsert);
}
QString TzbvCustomSQLWriter::UpdateSQL() const
{
    return statementText(swUpdate);
}
QString TzbvCustomSQLWriter::DeleteSQL() const
{
    return statementText(swDelete);
}
QString TzbvCustomSQLWriter::SelectSQL() const
{
    return statementText(swSelect);
}

// ---------------------------------------------------------------- running

QString TzbvCustomSQLWriter::effectiveDatabaseName()
{
    // Gives the connection the writer works on: its own, or with FUseUpdateDatabaseOnly the update
    // connection behind it, which is looked up once and then cached.
    if (FDBName.isEmpty())
        throw Exception(SNeedsDatabaseName);
    if (!FUseUpdateDatabaseOnly)
        return FDBName;
    if (FUpdateDataBaseName.isEmpty()) {
        TDatabase *db = Session.FindDatabase(FDBName);
        if (!db || !ConnectionServices().IsZBVDatabase(db)) {
            // The option goes off before the throw, so a later call returns the writer's own
            // connection name.
            FUseUpdateDatabaseOnly = false;
            throw Exception(SMustBeZbvDatabase);
        }
        TDatabase *update = ConnectionServices().GetUpdateDataBase(db);
        // A main connection without a separate update connection takes the writes itself.
        FUpdateDataBaseName = update ? update->DatabaseName() : db->DatabaseName();
    }
    return FUpdateDataBaseName;
}

void TzbvCustomSQLWriter::checkSetup()
{
    // Reads FswState, so the caller must set that first. Everything but an INSERT needs at least
    // one key field, and none of the keys may be NULL.
    if (!FDataset)
        throw Exception(SMustSetDataset);
    if (FDataset->FieldCount() == 0)
        throw Exception(SMustHaveFields);
    if (FswState != swInsert) {
        bool anyKey = false;
        for (TField *f : FDataset->Fields()) {
            if (!inWhere(f))
                continue;
            anyKey = true;
            if (f->IsNull())
                throw Exception(SNullKey.arg(f->FieldName(), FTableName));
        }
        if (!anyKey)
            throw Exception(SMustProvideKeys);
    }
    if (FTableName.isEmpty())
        throw Exception(SMustSetTableName);
}

void TzbvCustomSQLWriter::buildStatement()
{
    // Prepares the write query for Select. The query is closed before its connection or text
    // changes, and the parameters are filled after SetText, since they come from the text.
    const QString name = effectiveDatabaseName();
    TLiteQuery *q = WriteQuery();
    if (q->Active())
        q->Close();
    if (q->DatabaseName().compare(name, Qt::CaseInsensitive) != 0)
        q->SetDatabaseName(name);
    checkSetup();
    q->SQL().SetText(statementText(FswState));
    TParams &params = q->Params();
    for (int i = 0; i < params.Count(); ++i) {
        TParam &p = params[i];
        // Parameters carry the name of their field, which is how a value finds its place.
        TField *f = FDataset->FindField(p.Name());
        if (!f)
            continue;
        p.SetParamType(ptInput);
        if (isMemoType(f->DataType()) && (f->Tag() & BinaryTagBit)) {
            p.SetDataType(ftBlob);
            p.SetValue(f->IsNull() ? Variant::null() : Variant(f->AsBytes()));
        } else {
            p.SetDataType(f->DataType());
            p.SetValue(f->Value());
        }
    }
}

TLiteQuery *TzbvCustomSQLWriter::keptQuery(const QString &shape, const QString &databaseName,
                                           TswState state)
{
    // The returned query belongs to the map and is valid until the map is next cleared.
    auto it = m_keptQueries.find(shape);
    if (it != m_keptQueries.end())
        return it->second.get();
    // A full cache is emptied as a whole instead of dropping single entries. This bounds the
    // number of prepared statements when literals, such as changing float values, keep producing
    // new shapes.
    if (int(m_keptQueries.size()) >= MaxKeptQueries)
        m_keptQueries.clear();
    auto query = std::make_unique<TLiteQuery>();
    query->SetDatabaseName(databaseName);
    query->SQL().SetText(keptStatementText(state));
    return m_keptQueries.emplace(shape, std::move(query)).first->second.get();
}

bool TzbvCustomSQLWriter::execute(TswState state)
{
    // Set before checkSetup, which reads it.
    FswState = state;
    const QString name = effectiveDatabaseName();
    checkSetup();
    // The write query names the writer's connection even when statements go elsewhere.
    TLiteQuery *writeQuery = WriteQuery();
    if (!writeQuery->Active())
        writeQuery->SetDatabaseName(name);

    QString connectionName = name;
    // Unless one of the two options rules it out, the statement goes to the update connection of
    // the writer's database. The answer is remembered for FDBName, so that a run of rows does not
    // look it up each time.
    if (!FIgnoreUpdateDatabase && !FUseUpdateDatabaseOnly) {
        if (m_updateConnectionFor.compare(FDBName, Qt::CaseInsensitive) != 0 ||
            m_updateConnectionName.isEmpty()) {
            TDatabase *db = Session.FindDatabase(FDBName);
            TDatabase *update = db ? ConnectionServices().GetUpdateDataBase(db) : nullptr;
            m_updateConnectionFor = FDBName;
            m_updateConnectionName = update ? update->DatabaseName() : FDBName;
        }
        if (!m_updateConnectionName.isEmpty())
            connectionName = m_updateConnectionName;
    }
    // The upper-case key is made only when the connection changes; the shape and m_keptFor both
    // use it, so the case of a name does not matter.
    if (m_keptConnection != connectionName) {
        m_keptConnection = connectionName;
        m_keptConnectionKey = connectionName.toUpper();
    }

    // Values travel as parameters, so one prepared statement serves every row of the same
    // shape: the same marks, the same NULLs and literals. The text is built only for a new one.
    std::vector<std::pair<TField *, Variant>> values;
    const QString shape = keptShape(state, m_keptConnectionKey, values);
    // Must come before keptQuery: clearing the map later would destroy the query that is about to
    // run. All connections' queries go, and m_keptFor is emptied so that the callback is
    // registered again.
    if (m_keptStale) {
        m_keptQueries.clear();
        m_keptFor.clear();
        m_keptStale = false;
    }
    TLiteQuery *q = keptQuery(shape, connectionName, state);
    TParams &params = q->Params();
    for (size_t i = 0; i < values.size(); ++i) {
        TField *f = values[i].first;
        const QString &paramName = f->FieldName();
        // The parameters stand in the order the values were gathered, each name once.
        TParam *p = int(i) < params.Count() && params[int(i)].Name() == paramName
                        ? &params[int(i)]
                        : params.FindParam(paramName);
        if (!p)
            continue;
        Variant &value = values[i].second;
        p->SetParamType(ptInput);
        const bool binary = isMemoType(f->DataType()) && (f->Tag() & BinaryTagBit);
        // A string value for a field that is not text comes from the Text carrier, such as a date
        // spelled as text. It is bound as ftString so that the engine converts it; binding it with
        // the field's date type would skip that conversion. The kind has to be read before the
        // value is moved away below.
        p->SetDataType(binary ? ftBlob
                       : value.kind() == Variant::String && !isParameterType(f->DataType())
                           ? ftString
                           : f->DataType());
        p->SetValue(std::move(value));
    }

    TDatabase *db = q->Database();
    std::optional<TransactionScope> transaction;
    if (db) {
        transaction.emplace(*db);
        // Registered once per connection until the queries go stale, so a long run of rows in one
        // transaction does not pile up callbacks. The callback only raises a flag, because the
        // transaction may end in the commit below while q is still in use; the next execute does
        // the clearing. The QPointer covers a writer destroyed before the transaction ends.
        if (!m_keptFor.contains(m_keptConnectionKey)) {
            db->AtTransactionEnd([writer = QPointer<TzbvCustomSQLWriter>(this)](bool) {
                if (writer)
                    writer->m_keptStale = true;
            });
            m_keptFor << m_keptConnectionKey;
        }
    }
    int affected = 0;
    try {
        affected = q->ExecSQL();
        if (transaction)
            transaction->commit();
    } catch (Exception &e) {
        // The message is changed in place and the same exception goes on. Its type survives, which
        // isKeyViolation needs to recognise a duplicate key.
        e.SetMessage(e.Message() + SSQLText + statementText(state));
        throw;
    }
    // False means the statement ran but touched no row; UpdateElseInsert relies on this to tell a
    // missing row from a written one.
    return affected > 0;
}

bool TzbvCustomSQLWriter::Insert()
{
    return execute(swInsert);
}
bool TzbvCustomSQLWriter::Update()
{
    return execute(swUpdate);
}
void TzbvCustomSQLWriter::Delete()
{
    execute(swDelete);
}

void TzbvCustomSQLWriter::Select()
{
    // Reads exactly one row by the marked keys into the marked fields, key fields included. No row
    // and more than one row both throw, and the dataset's values are replaced only after both
    // tests have passed.
    FswState = swSelect;
    buildStatement();
    TLiteQuery *q = WriteQuery();
    const bool live = q->RequestLive();
    q->SetRequestLive(false);
    {
        // The guard puts the setting back even when Open throws.
        const th::ScopeGuard restoreLive([q, live] { q->SetRequestLive(live); });
        q->Open();
    }
    // Closes the query on every way out, including the two throws below.
    const th::ScopeGuard closeQuery([q] { q->Close(); });

    if (q->Eof())
        throw EzbvRecordNotFoundException(SRecordNotFound);
    // The query reads forward only: take the row before looking for a second one.
    std::vector<std::pair<TField *, Variant>> values;
    for (TField *f : FDataset->Fields()) {
        if (!hasMark(f))
            continue;
        // A field without a column of its name in the result keeps its present value.
        if (TField *column = q->FindField(f->FieldName()))
            values.emplace_back(f, column->Value());
    }
    q->Next();
    if (!q->Eof())
        throw Exception(STooManyRecords);

    const TDataSetState s = FDataset->State();
    if (s != dsEdit && s != dsInsert && s != dsSetKey)
        FDataset->Edit();
    // Text goes in through SetAsString; other values are first coerced to the field's type, since
    // the column may deliver another numeric or date kind.
    for (auto &[f, value] : values) {
        if (value.isNull())
            f->Clear();
        else if (isStringType(f->DataType()) || isMemoType(f->DataType()))
            f->SetAsString(value.toString());
        else
            f->SetValue(f->Coerce(value));
    }
}

bool TzbvCustomSQLWriter::isKeyViolation(const std::exception &error) const
{
    // Recognises a duplicate key by what the error carries: first the category and code pair 38
    // and 1, then the engine's own unique violation, then the same test on a TDBXError. The
    // message text is compared only when none of these matched.
    if (auto *db = dynamic_cast<const EDBEngineError *>(&error)) {
        if (db->ErrorCount() > 0 && db->Errors(0).Category == 38 && db->Errors(0).SubCode == 1)
            return true;
        if (db->EngineError() && db->EngineError()->isUniqueViolation())
            return true;
    }
    if (auto *dbx = dynamic_cast<const TDBXError *>(&error); dbx && dbx->IsUniqueViolation())
        return true;
    if (auto *e = dynamic_cast<const Exception *>(&error))
        return e->Message().toUpper().contains(QLatin1String("PRIMARY OR UNIQUE KEY"));
    return false;
}

bool TzbvCustomSQLWriter::InsertElseUpdate()
{
    // Only a duplicate key leads to the UPDATE; any other error goes on to the caller. Both
    // statements use the same marks: with key ID 7 already in the table, the INSERT fails and the
    // UPDATE sets the value fields where ID is 7.
    try {
        return Insert();
    } catch (const std::exception &e) {
        if (!isKeyViolation(e))
            throw;
    }
    return Update();
}

bool TzbvCustomSQLWriter::UpdateElseInsert()
{
    // Tries the other order: an UPDATE that touches no row is followed by an INSERT with the same
    // marks. Errors of either statement reach the caller.
    if (Update())
        return true;
    return Insert();
}

TzbvGeneratorType TzbvCustomSQLWriter::actualGeneratorType() const
{
    return FUseZBVDefaults ? GetActualGeneratorType(FGeneratorType) : FGeneratorType;
}

int TzbvCustomSQLWriter::InsertRandomInteger(TField *Field, bool AllowNegatives)
{
    // Tries the key the field already holds, then a generated one. Zero is never usable, and a
    // negative value only with AllowNegatives: -5 without it leads straight to a new key. As the
    // key may change, callers must use the returned value.
    if (Field && !Field->IsNull()) {
        const int current = Field->AsInteger();
        const bool usable = AllowNegatives ? current != 0 : current > 0;
        if (usable) {
            try {
                InternalInsertKey(Field, gtNoGenerator, true);
                return current;
            } catch (const std::exception &) {
                // Taken meanwhile or refused: fall back to a generated key.
            }
        }
    }
    return InternalInsertKey(Field, actualGeneratorType());
}

int TzbvCustomSQLWriter::InsertIntegerKey(TField *Field)
{
    return InternalInsertKey(Field, actualGeneratorType());
}

int TzbvCustomSQLWriter::InsertPositiveKey(TField *Field)
{
    return InternalInsertKey(Field, gtPositiveGenerator);
}

int TzbvCustomSQLWriter::InsertNegativeKey(TField *Field)
{
    return InternalInsertKey(Field, gtNegativeGenerator);
}

int TzbvCustomSQLWriter::InsertRandomKey(TField *Field)
{
    return InternalInsertKey(Field, gtRandomGenerator);
}

/// Marks the key, fills it from the generator of `type` (or keeps the value it holds) and
/// inserts.
int TzbvCustomSQLWriter::InternalInsertKey(TField *Field, TzbvGeneratorType type, bool keepValue)
{
    if (!Field)
        throw Exception(generator_messages::SNoField);
    // The field must be writable and marked before the generators run, because they fill it and
    // Insert lists only marked fields.
    prepareDataset();
    Field->SetProviderFlags(TProviderFlags(pfInWhere | pfInKey));
    // A random key gives way to the negative generator while FUseGeneratorKey is set. The flag is
    // only read here, whereas SetGeneratorType uses it up.
    if (type == gtRandomGenerator && FUseGeneratorKey)
        type = gtNegativeGenerator;
    const QString name = effectiveDatabaseName();
    switch (keepValue ? gtNoGenerator : type) {
    case gtNoGenerator:
        // Without a generator and without a value to keep, the key is inserted, and returned, as
        // -1.
        if (!keepValue)
            Field->SetAsInteger(-1);
        break;
    case gtPositiveGenerator:
        // The last argument chooses the sign: true for positive keys, false for negative ones.
        Field->SetAsInteger(GenerateKey(name, FTableName, Field->FieldName(), true));
        break;
    case gtNegativeGenerator:
        Field->SetAsInteger(GenerateKey(name, FTableName, Field->FieldName(), false));
        break;
    case gtRandomGenerator:
        Field->SetAsInteger(GenerateRandomKey(name, FTableName, Field->FieldName()));
        break;
    }
    Insert();
    return Field->AsInteger();
}

// ---------------------------------------------------------------- TzbvSQLWriterDataset

TzbvSQLWriterDataset::TzbvSQLWriterDataset(QObject *AOwner)
    : TClientDataSet(AOwner), FSQLWriter(new TzbvCustomSQLWriter(this))
{
    FSQLWriter->setObjectName(QStringLiteral("SQLWriter"));
    // The dataset is its own writer's target: values set through the writer land in this dataset's
    // record.
    FSQLWriter->SetDataset(this);
}

TzbvSQLWriterDataset::~TzbvSQLWriterDataset()
{
    // Holders of a QPointer<TzbvSQLWriterDataset> are told while it is still one.
    notifyRemoval();
    // The writer is a child object, which the QObject base would delete only after the dataset
    // part is gone. Deleting it here ends it while the dataset it refers to still exists.
    delete FSQLWriter;
}

void TzbvSQLWriterDataset::InternalOpen()
{
    TClientDataSet::InternalOpen();
    // Has to follow the inherited open, as it applies to an open cursor. The rows only carry
    // values for the writer's statements, so no change log is kept for them.
    if (Active() || IsCursorOpen())
        SetLogChanges(false);
}
