/*
 * Carries one form answer into its database column, keeps the registries that say which handler
 * class does so, and reads answers out of a submission's rows. A class is registered under form id
 * and element name; the factory looks it up, makes the object and runs Create on it before handing
 * it over. ProcessField then fetches the answer, stores it through the overridable steps, audits
 * changed columns and marks the element processed. The factories pass on their own service
 * pointers, so these must be set before GetHandler is called. The row lookups share the dataset's
 * cursor and move it.
 */
#include "imports/core/BaseFieldHandler.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

// ------------------------------------------------------------------ field handler base

Variant TBaseFieldHandler::DoProcessFieldValue(const QString &value)
{
    return Variant(value);
}

Variant TBaseFieldHandler::DoProcessSubField(const QString &, const QString &value)
{
    return Variant(value);
}

Variant TBaseFieldHandler::GetSubFieldValue(const QString &)
{
    return GetFieldValue();
}

int TBaseFieldHandler::GetSubFieldCount()
{
    return 1;
}

Variant TBaseFieldHandler::GetFieldValue()
{
    return Variant(FImportServices->GetFieldValue(FFieldName));
}

// Looks up the whole destination text as one column name. The comma list is split in ProcessField,
// for auditing, so a handler that fills several columns has to override this step.
void TBaseFieldHandler::ProcessFieldValue(const QString &value)
{
    FDestDataSet->FieldByName(FDestinationfieldName)->SetValue(DoProcessFieldValue(value));
}

void TBaseFieldHandler::Create(const QString &fieldName, int tableId,
                               IAuditServicesPtr auditServices, IImportServicesPtr importServices,
                               const QString &options, const QString &destinationFieldName,
                               const QString &tableName)
{
    FFieldName = fieldName;
    FFieldHandlerTableId = tableId;
    FAuditServices = std::move(auditServices);
    FImportServices = std::move(importServices);
    FOptions = options;
    FDestinationfieldName = destinationFieldName;
    FTableName = tableName;
    // Uses the member because the parameter was moved from above. Without services there is no
    // target dataset, and ProcessField needs one.
    FDestDataSet = FImportServices ? FImportServices->GetDataset(FTableName) : nullptr;
}

bool TBaseFieldHandler::NoFieldValue()
{
    return false;
}

namespace {

// A stored date that cannot be read counts as no value, so the new one is audited.
Variant oldValueOf(TField *field)
{
    const TFieldType type = field->DataType();
    const bool dateLike = type == ftDate || type == ftTime || type == ftDateTime;
    try {
        return field->OldValue();
    } catch (const Exception &) {
        // Limited to date and time columns: a failure to read the old value of another type goes
        // on to the caller.
        if (dateLike)
            return Variant::null();
        throw;
    }
}

} // namespace

bool TBaseFieldHandler::ProcessField(QString &msg)
{
    const Variant answer = GetFieldValue();
    // A record already being inserted or edited is left in that state, so several handlers can add
    // their columns to the same pending record.
    if (FDestDataSet->State() != dsInsert && FDestDataSet->State() != dsEdit)
        FDestDataSet->Edit();
    // A null answer arrives as an empty text, so the overridable steps need no null case of their
    // own.
    ProcessFieldValue(answer.isNull() ? QString() : answer.toString());
    // Audits after storing, column by column: "CITY, STATE" checks CITY and then STATE, and the
    // empty part after a trailing comma is skipped.
    for (const QString &part : FDestinationfieldName.split(QLatin1Char(','))) {
        const QString column = part.trimmed();
        if (column.isEmpty())
            continue;
        TField *field = FDestDataSet->FieldByName(column);
        const Variant oldValue = oldValueOf(field);
        const Variant newValue = field->Value();
        // Nullness is compared on its own, so a change from null to an empty text is audited
        // however Variant compares the two.
        if (oldValue.isNull() != newValue.isNull() || oldValue != newValue)
            FAuditServices->AddAudit(TAuditedField(FTableName, column), oldValue, newValue);
    }
    // Comes last: an exception while storing or auditing leaves the element unmarked here.
    FImportServices->MarkOneSubmissionProcessed(FFieldName);
    msg.clear();
    return true;
}

// ------------------------------------------------------------------ table handler base

void TBaseTableHandler::Create(const QString &tableName, IImportServicesPtr importServices,
                               const QString &options)
{
    FTableName = tableName;
    FImportServices = std::move(importServices);
    FOptions = options;
}

TDataSet *TBaseTableHandler::GetDataset()
{
    return FImportServices ? FImportServices->GetDataset(FTableName) : nullptr;
}

// ------------------------------------------------------------------ registries

TFieldHandlers &RegisteredFieldHandlers()
{
    // A local static is built on the first call, so start-up code in another source file can
    // register before this file's own globals would be ready.
    static TFieldHandlers handlers;
    return handlers;
}

TTableHandlers &RegisteredTableHandlers()
{
    static TTableHandlers handlers;
    return handlers;
}

TFieldHandlerFactory &FieldHandlerFactory()
{
    static TFieldHandlerFactory factory;
    return factory;
}

TTableHandlerFactory &TableHandlerFactory()
{
    static TTableHandlerFactory factory;
    return factory;
}

TFieldHandlers &KnownFieldHandlers()
{
    static TFieldHandlers handlers;
    return handlers;
}

TTableHandlers &KnownTableHandlers()
{
    static TTableHandlers handlers;
    return handlers;
}

void AddKnownFieldHandler(const TFieldHandlerClass &handlerClass)
{
    KnownFieldHandlers().Add(handlerClass.ClassName, handlerClass);
}

QString FieldHandlerKey(int formStackFormId, const QString &fieldName)
{
    // The dictionary compares keys exactly; upper-casing the name here is what makes element
    // lookups ignore case.
    return QStringLiteral("%1:%2").arg(formStackFormId).arg(fieldName.toUpper());
}

QString TableHandlerKey(int formStackFormId, const QString &tableName)
{
    return QStringLiteral("%1:%2").arg(formStackFormId).arg(tableName.toUpper());
}

void RegisterFieldHandler(int formStackFormId, const QString &fieldName,
                          const TFieldHandlerClass &handlerClass)
{
    const QString key = FieldHandlerKey(formStackFormId, fieldName);
    // Add raises on a key already present, so the earlier entry goes first. The replacement
    // therefore moves to the end of the key order.
    if (RegisteredFieldHandlers().ContainsKey(key))
        UnRegisterFieldHandler(formStackFormId, fieldName);
    RegisteredFieldHandlers().Add(key, handlerClass);
}

void UnRegisterFieldHandler(int formStackFormId, const QString &fieldName)
{
    RegisteredFieldHandlers().Remove(FieldHandlerKey(formStackFormId, fieldName));
}

std::unique_ptr<TBaseFieldHandler>
TFieldHandlerFactory::GetHandler(int formStackFormId, const QString &fieldName, int tableId,
                                 const QString &options, const QString &destinationFieldName,
                                 const QString &tableName)
{
    const TFieldHandlerClass handlerClass =
        RegisteredFieldHandlers().Value(FieldHandlerKey(formStackFormId, fieldName));
    if (!handlerClass)
        throw EFormStackHandler(
            fieldhandler_messages::SNoFieldHandler.arg(fieldName).arg(formStackFormId));
    std::unique_ptr<TBaseFieldHandler> handler = handlerClass.Make();
    // The object was made without arguments; Create gives it its names, its services and the
    // target dataset, and must precede any other call.
    handler->Create(fieldName, tableId, FAuditServices, FImportServices, options,
                    destinationFieldName, tableName);
    return handler;
}

std::unique_ptr<TBaseTableHandler> TTableHandlerFactory::GetHandler(int formStackFormId,
                                                                    const QString &tableName,
                                                                    const QString &options)
{
    const TTableHandlerClass handlerClass =
        RegisteredTableHandlers().Value(TableHandlerKey(formStackFormId, tableName));
    if (!handlerClass)
        throw EFormStackHandler(
            fieldhandler_messages::SNoTableHandler.arg(tableName).arg(formStackFormId));
    std::unique_ptr<TBaseTableHandler> handler = handlerClass.Make();
    handler->Create(tableName, FImportServices, options);
    return handler;
}

// ------------------------------------------------------------------ answers of a submission

bool FieldRecordExists(TDataSet *data, const QString &fieldName)
{
    // Scans from the first row and stops on the match. GetValue and GetFSDataTableId rely on the
    // cursor staying there to read their column; without a match it ends past the last row.
    for (data->First(); !data->Eof(); data->Next())
        if (data->FieldByName(QStringLiteral("FIELD_NAME"))->AsString() == fieldName)
            return true;
    return false;
}

QString GetValue(TDataSet *data, const QString &fieldName)
{
    return FieldRecordExists(data, fieldName)
               ? data->FieldByName(QStringLiteral("FIELD_VALUE"))->AsString()
               : QString();
}

int GetFSDataTableId(TDataSet *data, const QString &fieldName)
{
    return FieldRecordExists(data, fieldName)
               ? data->FieldByName(QStringLiteral("FORMSTACK_DATA_TABLE_ID"))->AsInteger()
               : 0;
}

QString GetSubPropertyValue(const QString &propName, const QString &value)
{
    // Each line twice, once without the blank before "=" and once without the one after, so a
    // key matches with or without blanks around its "=".
    QStringList entries;
    // "first = Ann" yields "first= Ann" and "first =Ann"; the first of them has the bare key
    // "first", and trimming its value gives "Ann".
    for (const QString &line : value.split(QLatin1Char('\n'))) {
        QString before = line, after = line;
        entries.append(before.replace(QStringLiteral(" ="), QStringLiteral("=")));
        entries.append(after.replace(QStringLiteral("= "), QStringLiteral("=")));
    }
    for (const QString &entry : entries) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Splits at the first "=", so "k =a=b" gives "a=b" for k. Trimming also drops the carriage
        // return of a line that ended in CR LF.
        if (entry.left(eq).compare(propName, Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1).trimmed();
    }
    return QString();
}

QString GetPropertyValue(TDataSet *data, const QString &fieldName, const QString &propName)
{
    return GetSubPropertyValue(propName, GetValue(data, fieldName));
}

QString GetPropertyValue(TDataSet *data, const QString &fieldAndProperty)
{
    const qsizetype point = fieldAndProperty.indexOf(QLatin1Char('.'));
    if (point < 0)
        return GetValue(data, fieldAndProperty);
    // The first point divides the text: "address.home.city" asks the answer "address" for its part
    // "home.city".
    return GetPropertyValue(data, fieldAndProperty.left(point), fieldAndProperty.mid(point + 1));
}
