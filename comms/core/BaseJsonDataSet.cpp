/*
 * Turns dataset records into JSON text and applies JSON objects back to the dataset as inserts,
 * updates and deletes. The text entry points parse their input and hand it to the object methods;
 * a save goes from SaveArrayObject to SaveObject, which picks insert, update or delete, and then
 * to the DoInsert or DoUpdate hook that fills the fields. Reads go through GetJson, which writes
 * the current record. These methods share one dataset cursor: LocateObject leaves it on the record
 * that the next edit or delete works on, and reading a list moves it. Key fields must be set
 * before a record can be located.
 */
#include "comms/core/BaseJsonDataSet.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetJson.h"
#include "platform/dataset/MemoryProvider.h"
#include "platform/sql/DataSetProvider.h"


using namespace json_dataset_messages;

namespace {

// Decides whether a key value counts as missing. A null or an empty string does; a value that is
// not a string, such as the number 0, counts as present.
bool isNullOrEmpty(const Variant &value)
{
    if (value.isNull())
        return true;
    const QString *text = value.stringPtr();
    return text && text->isEmpty();
}

} // namespace

TBaseJsonDataSet::TBaseJsonDataSet(TDataSet *DataSet, const QString &JsClassName)
    : FDataSet(DataSet), FJsClassName(JsClassName)
{
}

// The dataset is not owned, so it is closed on request but not freed. With FCloseOnFree set it
// must still exist when this object goes.
TBaseJsonDataSet::~TBaseJsonDataSet()
{
    if (FCloseOnFree && FDataSet)
        FDataSet->Close();
}

void TBaseJsonDataSet::SetKeyFields(const QString &value)
{
    QString keys = value;
    keys.replace(QLatin1Char(','), QLatin1Char(';'));
    keys.remove(QLatin1Char(' '));
    FKeyFields = keys.toUpper();
    // Splitting an empty string would give a list with one empty name, so that case gets an empty
    // list. LocateObject relies on this to detect that no keys are set.
    FKeyList = FKeyFields.isEmpty() ? QStringList() : FKeyFields.split(QLatin1Char(';'));
}

void TBaseJsonDataSet::AddServerField(const QString &name)
{
    if (IsServerField(name))
        return;
    FServerFields.append(name);
    FServerFields.sort(Qt::CaseInsensitive);
}

bool TBaseJsonDataSet::IsKeyField(const QString &fieldName) const
{
    return FKeyList.contains(fieldName, Qt::CaseInsensitive);
}

bool TBaseJsonDataSet::IsServerField(const QString &fieldName) const
{
    return FServerFields.contains(fieldName, Qt::CaseInsensitive);
}

void TBaseJsonDataSet::Open()
{
    if (FDataSet->Active())
        return;
    // The hooks run just when the dataset is really opened; a call on an active dataset returns
    // above without them.
    BeforeOpen();
    FDataSet->Open();
    AfterOpen();
}

void TBaseJsonDataSet::Refresh()
{
    // Closing first makes Open do its full work again, hooks included.
    FDataSet->Close();
    Open();
}

// ---------------------------------------------------------------- envelopes

QString TBaseJsonDataSet::JsonResult(bool result, const QString &message)
{
    return ::JsonResult(result, message);
}

QString TBaseJsonDataSet::JsonResult(bool result, const QString &message,
                                     const QString &additionalJson)
{
    return ::JsonResult(result, message, additionalJson);
}

QString TBaseJsonDataSet::JsonResult(bool result, TDataSet *dataSet, const QString &message)
{
    QString text = QStringLiteral("{ \"result\":") + BoolToJson(result) + QStringLiteral(" , \"") +
                   EscapeJsonString(FJsClassName) + QStringLiteral("\":") + GetJson(dataSet);
    if (!message.isEmpty())
        text += QStringLiteral(", \"message\":\"") + EscapeJsonString(message) + QLatin1Char('"');
    return text + QStringLiteral(" }");
}

QString TBaseJsonDataSet::JsonException(const Exception &e)
{
    return ::JsonException(e);
}

// ---------------------------------------------------------------- hooks

QString TBaseJsonDataSet::AdditionalJson(TDataSet *)
{
    return QString();
}

void TBaseJsonDataSet::AfterOpen() {}

void TBaseJsonDataSet::BeforeOpen() {}

// The counterpart of the "_destroy": false member that GetJson writes when FIncludeDestroy is set:
// a client sends the object back with the member changed to true to have the record deleted.
bool TBaseJsonDataSet::CheckDeleted(TJSONObject *object)
{
    return JsonGetString(object, QStringLiteral("_destroy")) == QLatin1String("true");
}

void TBaseJsonDataSet::DoAfterSaveArrayObject(TJSONArray *) {}

void TBaseJsonDataSet::DoAfterSaveObject(TJSONObject *, TJsonSaveAction) {}

void TBaseJsonDataSet::DoBeforeNewInstance() {}

void TBaseJsonDataSet::DoBeforeSaveArrayObject(TJSONArray *)
{
    Open();
}

// An override that does not call this version must open the dataset itself, and loses the switch
// to jsaDelete for objects marked as destroyed.
void TBaseJsonDataSet::DoBeforeSaveObject(TJSONObject *object, TJsonSaveAction &action)
{
    Open();
    if (CheckDeleted(object))
        action = jsaDelete;
}

void TBaseJsonDataSet::DoDelete(TJSONObject *) {}

void TBaseJsonDataSet::DoDeletePreExistingKey(const Variant &keyValue)
{
    FDataSet->First();
    if (FDataSet->Locate(FKeyFields, TVariantArray{keyValue}))
        FDataSet->Delete();
}

// Copies the JSON members into the record that InsertObject has just appended. Writable fields
// missing from the object are left alone, so they keep what the append gave them. Server fields
// are set even when they are read-only or have no member in the object.
void TBaseJsonDataSet::DoInsert(TJSONObject *object)
{
    for (TField *field : FDataSet->Fields()) {
        if (!field->ReadOnly() && JsonHasPair(object, FieldNameToPairName(field->FieldName())))
            SetFieldFromJsonObject(object, field, jroInsert);
        else if (IsServerField(field->FieldName()))
            SetFieldFromJsonObject(object, field, jroInsert);
    }
}

bool TBaseJsonDataSet::DoGetNullValue(TField *, QString &)
{
    return false;
}

// Gives a zero-based position: a match on RecNo 1 returns 0, and -1 means no match. The cursor
// stays on the record found.
int TBaseJsonDataSet::DoLocateInstance(const Variant &keyValue)
{
    Open();
    FDataSet->First();
    if (!FDataSet->Locate(FKeyFields, TVariantArray{keyValue}))
        return -1;
    return FDataSet->RecNo() - 1;
}

void TBaseJsonDataSet::DoPopulateNewInstance(TDataSet *) {}

void TBaseJsonDataSet::DoUpdate(TJSONObject *object)
{
    for (TField *field : FDataSet->Fields()) {
        // Stricter than DoInsert: a hidden field is not changed by an update even if the object
        // names it, unless it is a server field.
        if (field->Visible() && !field->ReadOnly() &&
            JsonHasPair(object, FieldNameToPairName(field->FieldName())))
            SetFieldFromJsonObject(object, field, jroUpdate);
        else if (IsServerField(field->FieldName()))
            SetFieldFromJsonObject(object, field, jroUpdate);
    }
}

QString TBaseJsonDataSet::FieldNameToPairName(const QString &fieldName)
{
    return fieldName;
}

QString TBaseJsonDataSet::FieldToJson(TField *field)
{
    return FieldJsonValue(*field, !IsKeyField(field->FieldName()));
}

// Writes the visible fields of the current record without moving the cursor. An empty dataset
// gives the bare word null in place of an object, so callers can still embed the result as a JSON
// value.
QString TBaseJsonDataSet::GetJson(TDataSet *dataSet)
{
    if (dataSet->IsEmpty())
        return QStringLiteral("null");
    QString members;
    members.reserve(dataSet->FieldCount() * 24);
    bool first = true;
    for (TField *field : dataSet->Fields()) {
        if (!field->Visible())
            continue;
        if (!first)
            members += QLatin1String(", ");
        first = false;
        members += QLatin1Char('"');
        members += EscapeJsonString(FieldNameToPairName(field->FieldName()));
        members += QLatin1String("\": ");
        members += FieldToJson(field);
    }
    // The hook's text is inserted as it stands, so it must be finished JSON members, already
    // escaped and without a leading comma.
    const QString additional = AdditionalJson(dataSet);
    if (!additional.isEmpty())
        members += QLatin1String(", ") + additional;
    if (FIncludeDestroy)
        return QStringLiteral("{ ") + members + QStringLiteral(", \"_destroy\": false }");
    return QStringLiteral("{ ") + members + QStringLiteral(" }");
}

QString TBaseJsonDataSet::GetJsonInstance()
{
    Open();
    return GetJson(FDataSet);
}

void TBaseJsonDataSet::CheckRecordLimit()
{
    // Exactly FMaxRecords records are still allowed; the error starts with one more.
    if (GetRecordCount() > FMaxRecords)
        throw EJsonTooManyRecords(STooManyRecords);
}

// Starts at the current record and leaves the cursor after the last one written, or at the end of
// the dataset. No records give "[  ]".
QString TBaseJsonDataSet::RecordsFromHere(int count)
{
    QString joined;
    int written = 0;
    while (!FDataSet->Eof() && written < count) {
        if (written > 0)
            joined += QLatin1String(" , ");
        joined += GetJson(FDataSet);
        ++written;
        FDataSet->Next();
    }
    return QStringLiteral("[ ") + joined + QStringLiteral(" ]");
}

QString TBaseJsonDataSet::GetJsonInstances()
{
    Open();
    // Checked before any text is built, so a result that is too large fails early instead of being
    // cut short.
    CheckRecordLimit();
    FDataSet->First();
    return RecordsFromHere(NoLimit);
}

Variant TBaseJsonDataSet::GetKeyFieldValue(const QString &fieldName)
{
    return FDataSet->FieldByName(fieldName)->Value();
}

// The dataset field supplies the data type for the conversion, which is why it must be open and
// contain the key. The name looked up in the object is the one FieldNameToPairName gives, the same
// as when writing.
Variant TBaseJsonDataSet::GetKeyValue(TJSONObject *object, const QString &keyFieldName)
{
    Open();
    TField *field = FDataSet->FindField(keyFieldName);
    if (!field)
        throw Exception(SKeyFieldNotInDataSet.arg(FJsClassName, keyFieldName));
    return JsonToValue(object, FieldNameToPairName(field->FieldName()), field->DataType());
}

int TBaseJsonDataSet::GetRecordCount()
{
    Open();
    return FDataSet->RecordCount();
}

Variant TBaseJsonDataSet::JsonToValue(TJSONObject *object, const QString &memberName,
                                      TFieldType fieldType)
{
    return ::JsonToValue(object, memberName, fieldType);
}

QString TBaseJsonDataSet::NullFieldToJson(TField *field, const QString &keyFields)
{
    QString text;
    // The hook has first say; its text goes out unchanged, so it must be valid JSON.
    if (DoGetNullValue(field, text))
        return text;
    if (field->FieldName().compare(keyFields, Qt::CaseInsensitive) == 0 ||
        IsNumericType(field->DataType()))
        return QStringLiteral("null");
    if (field->DataType() == ftBoolean)
        return QStringLiteral("false");
    return QStringLiteral("\"\"");
}

QString TBaseJsonDataSet::ReturnJson(TJSONObject *, TJsonReturnOperation)
{
    return QString();
}

void TBaseJsonDataSet::SetFieldFromJsonObject(TJSONObject *object, TField *field,
                                              TJsonReturnOperation)
{
    const Variant value =
        JsonToValue(object, FieldNameToPairName(field->FieldName()), field->DataType());
    // A null in the JSON empties the field rather than leaving its old value.
    if (value.isNull())
        field->Clear();
    else
        field->SetValue(value);
}

void TBaseJsonDataSet::SetPacketRecords(int count)
{
    FPacketRecords = count;
}

// ---------------------------------------------------------------- writes

namespace {

/// Parses an object, runs `apply` on it; the object is freed in every case.
template <typename Apply> QString withObject(const QString &json, Apply apply)
{
    const std::unique_ptr<TJSONObject> object =
        StrToJsonObject(json, json_messages::SStrToJsonObjectContext);
    return apply(object.get());
}

} // namespace

QString TBaseJsonDataSet::Insert(const QString &json)
{
    return withObject(json, [this](TJSONObject *o) { return InsertObject(o); });
}

QString TBaseJsonDataSet::Update(const QString &json)
{
    return withObject(json, [this](TJSONObject *o) { return UpdateObject(o); });
}

QString TBaseJsonDataSet::Save(const QString &json)
{
    return withObject(json, [this](TJSONObject *o) { return SaveObject(o); });
}

QString TBaseJsonDataSet::Delete(const QString &json)
{
    return withObject(json, [this](TJSONObject *o) { return DeleteObject(o, false); });
}

QString TBaseJsonDataSet::SaveArray(const QString &json)
{
    const std::unique_ptr<TJSONArray> array =
        StrToJsonArray(json, json_messages::SStrToJsonArrayContext);
    return SaveArrayObject(array.get());
}

QString TBaseJsonDataSet::InsertObject(TJSONObject *object)
{
    Open();
    FDataSet->Append();
    DoInsert(object);
    FDataSet->Post();
    return JsonResult(true, QString(), ReturnJson(object, jroInsert));
}

// Falls back to an insert when no record has the object's key. Errors while locating or in that
// insert are thrown as exceptions, while errors in the edit itself come back as a false envelope,
// so callers have to handle both.
QString TBaseJsonDataSet::UpdateObject(TJSONObject *object)
{
    bool found = false;
    try {
        found = LocateObject(object);
    } catch (const Exception &e) {
        FDataSet->Cancel();
        throw Exception(SUnableToLocateForUpdate.arg(FJsClassName, e.Message()));
    }
    if (!found) {
        try {
            return InsertObject(object);
        } catch (const Exception &e) {
            FDataSet->Cancel();
            throw Exception(SUnableToLocateForUpdate.arg(FJsClassName, e.Message()));
        }
    }
    try {
        FDataSet->Edit();
        DoUpdate(object);
        FDataSet->Post();
        return JsonResult(true, QString(), ReturnJson(object, jroUpdate));
    } catch (const Exception &e) {
        // Drops the half-made edit so the dataset does not stay in edit state for the next call.
        FDataSet->Cancel();
        return JsonResult(false, e.Message());
    }
}

QString TBaseJsonDataSet::DeleteObject(TJSONObject *object, bool ignoreLocate)
{
    try {
        if (LocateObject(object)) {
            // Runs before the delete, while the record is still current, so an override can read
            // its fields or remove dependent data.
            DoDelete(object);
            FDataSet->Delete();
            return JsonResult(true, QString());
        }
        // Saves pass true here: a record that is already gone has the state the caller asked for.
        // Delete passes false and gets an error answer.
        if (ignoreLocate)
            return JsonResult(true, QString());
        return JsonResult(false, SUnableToLocateForDeletion.arg(FJsClassName));
    } catch (const Exception &e) {
        return JsonResult(false, SUnableToDelete.arg(FJsClassName, e.Message()));
    }
}

QString TBaseJsonDataSet::SaveObject(TJSONObject *object)
{
    TJsonSaveAction action = jsaSave;
    DoBeforeSaveObject(object, action);
    if (action == jsaDelete)
        return DeleteObject(object, true);
    if (action == jsaSkip)
        return JsonResult(true, QString());
    bool keyMissing = false;
    // One null or empty key part is enough to make this an insert. With keys ID;NAME, an object
    // with ID 7 and an empty NAME is inserted. With no key fields the loop does nothing and
    // UpdateObject throws.
    for (const QString &key : FKeyList)
        if (isNullOrEmpty(GetKeyValue(object, key))) {
            keyMissing = true;
            break;
        }
    const QString answer = keyMissing ? InsertObject(object) : UpdateObject(object);
    // Runs whether the answer is true or false, but not after a delete or a skip, which return
    // above.
    DoAfterSaveObject(object, action);
    return answer;
}

QString TBaseJsonDataSet::SaveArrayObject(TJSONArray *array)
{
    // The answer for an empty array; otherwise the last element's answer replaces it.
    QString answer = JsonResult(true, QString());
    DoBeforeSaveArrayObject(array);
    for (int i = 0; i < array->Count(); ++i) {
        TJSONValue *element = array->Items(i);
        if (element->kind() != TJSONValue::Kind::Object)
            throw Exception(SArrayMemberNotObject);
        auto *object = static_cast<TJSONObject *>(element);
        // Marked objects go straight to the delete, so DoBeforeSaveObject is not called for them.
        answer = CheckDeleted(object) ? DeleteObject(object, true) : SaveObject(object);
        // Elements before a failing one stay applied; the rest are not tried.
        if (JsonResultIsFalse(answer))
            return answer;
    }
    DoAfterSaveArrayObject(array);
    return answer;
}

// ---------------------------------------------------------------- search

bool TBaseJsonDataSet::Locate(const QString &json)
{
    const std::unique_ptr<TJSONObject> object =
        StrToJsonObject(json, json_messages::SStrToJsonObjectContext);
    return LocateObject(object.get());
}

// Moves the cursor to the record whose key fields match the object, ignoring case. Values are
// collected in FKeyList order, which has to match the order of names in FKeyFields.
bool TBaseJsonDataSet::LocateObject(TJSONObject *object)
{
    Open();
    if (FKeyList.isEmpty())
        throw Exception(SNoKeyFields.arg(FJsClassName));
    TVariantArray values;
    values.reserve(size_t(FKeyList.size()));
    for (const QString &key : FKeyList)
        values.push_back(GetKeyValue(object, key));
    FDataSet->First();
    return FDataSet->Locate(FKeyFields, values, loCaseInsensitive);
}

Variant TBaseJsonDataSet::Lookup(const QString &keyFields, const TVariantArray &keyValues,
                                 const QString &resultFields)
{
    Open();
    return FDataSet->Lookup(keyFields, keyValues, resultFields);
}

// ---------------------------------------------------------------- reads

std::unique_ptr<TJSONObject> TBaseJsonDataSet::JsonObject()
{
    return StrToJsonObject(JsonInstance(), json_messages::SStrToJsonObjectContext);
}

std::unique_ptr<TJSONArray> TBaseJsonDataSet::JsonArray()
{
    return StrToJsonArray(JsonInstances(), json_messages::SStrToJsonArrayContext);
}

int TBaseJsonDataSet::NumPackets()
{
    const qint64 count = GetRecordCount();
    if (count <= 0 || FPacketRecords <= 0)
        return 0;
    // Rounds up: 101 records in packets of 50 give (101 + 49) / 50 = 3. The 64-bit count keeps the
    // sum from overflowing when FPacketRecords is NoLimit.
    return int((count + FPacketRecords - 1) / FPacketRecords);
}

QString TBaseJsonDataSet::JsonPacket(int packetNumber)
{
    Open();
    CheckRecordLimit();
    FDataSet->First();
    // Packet 3 with 50 records per packet skips 100. The product is formed in 64 bits and capped
    // below, because MoveBy is given an int.
    const qint64 skip = qint64(FPacketRecords) * (packetNumber - 1);
    if (skip > 0)
        FDataSet->MoveBy(int(qMin<qint64>(skip, NoLimit)));
    return RecordsFromHere(FPacketRecords);
}

QString TBaseJsonDataSet::JsonPacketNumbers()
{
    QStringList numbers;
    const int count = NumPackets();
    for (int i = 1; i <= count; ++i)
        numbers << QString::number(i);
    return QLatin1Char('[') + numbers.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString TBaseJsonDataSet::NewJsonInstance()
{
    Open();
    // The provider closes and reopens the dataset it reads. A client dataset would lose its
    // records (or its unapplied changes) that way, so the provider reads an empty copy of its
    // layout instead.
    std::unique_ptr<TMemoryProvider> layoutRows;
    std::unique_ptr<TClientDataSet> layout;
    TDataSet *source = FDataSet;
    const bool sourceIsClient = qobject_cast<TCustomClientDataSet *>(FDataSet) != nullptr;
    if (sourceIsClient) {
        std::vector<TFieldDef> defs;
        for (int i = 0; i < FDataSet->FieldDefs().Count(); ++i)
            defs.push_back(FDataSet->FieldDefs()[i]);
        // Declared before the client dataset that reads from it, so it is destroyed after it.
        layoutRows = std::make_unique<TMemoryProvider>(std::move(defs));
        layout = std::make_unique<TClientDataSet>();
        layout->SetProvider(layoutRows.get());
        source = layout.get();
    }
    // Taken before the provider closes the dataset, to bring the caller back to the same record
    // afterwards. A client source is never touched, so it needs none.
    const TBookmark position = sourceIsClient ? TBookmark() : FDataSet->GetBookmark();

    TDataSetProvider provider;
    provider.setObjectName(SProviderName);
    provider.SetDataSet(source);
    TClientDataSet client;
    client.SetProvider(&provider);
    // Zero asks for the layout without fetching records.
    client.SetPacketRecords(0);
    QString answer;
    try {
        DoBeforeNewInstance();
        client.Open();
        client.Append();
        DoPopulateNewInstance(&client);
        answer = GetJson(&client);
    } catch (...) {
        if (client.Active())
            client.Cancel();
        client.Close();
        // Reopens the dataset the provider may have left closed, then passes the error on.
        if (!sourceIsClient)
            Open();
        throw;
    }
    client.Cancel();
    client.Close();
    if (!sourceIsClient) {
        Open();
        // The record may no longer be there after the reopen, so the bookmark is tested before
        // use.
        if (!position.isEmpty() && FDataSet->BookmarkValid(position))
            FDataSet->GotoBookmark(position);
    }
    return answer;
}
