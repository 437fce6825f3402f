#pragma once

// A JSON face on any dataset: its records written as JSON objects (all, or in packets), and
// JSON objects applied to it as inserts, updates and deletes found by the key fields. Every
// write answers with the result envelope. Subclasses adapt it through the virtual hooks.

#include "comms/core/JsonUtils.h"
#include "platform/dataset/DataSet.h"

#include <QStringList>
#include <limits>

class EJsonTooManyRecords : public Exception
{
public:
    using Exception::Exception;
};

namespace json_dataset_messages {
inline const QString STooManyRecords =
    QStringLiteral("Too many matches found.  Please provide a more specific request.");
inline const QString SKeyFieldNotInDataSet =
    QStringLiteral("Unable to locate %1, key field %2 not in dataset");
inline const QString SNoKeyFields = QStringLiteral("Unable to locate %1, no key fields specified");
inline const QString SUnableToLocateForUpdate =
    QStringLiteral("Unable to locate %1 for update, reason: %2");
inline const QString SUnableToLocateForDeletion =
    QStringLiteral("Unable to locate %1 for deletion");
inline const QString SUnableToDelete = QStringLiteral("Unable to delete %1, reason: %2");
inline const QString SArrayMemberNotObject =
    QStringLiteral("Json Array member is not a Json Object");
inline const QString SProviderName = QStringLiteral("provider");
} // namespace json_dataset_messages

/// What a save does with an object (DoBeforeSaveObject may change it).
enum TJsonSaveAction { jsaSave, jsaSkip, jsaDelete };

/// The operation ReturnJson answers for.
enum TJsonReturnOperation { jroInsert, jroUpdate };

/// The JSON record set over `DataSet` (not owned). Field names, the class name and messages are
/// escaped wherever they go into JSON text; numbers are written with a point.
class TBaseJsonDataSet
{
public:
    static constexpr int NoLimit = std::numeric_limits<int>::max();

    TBaseJsonDataSet(TDataSet *DataSet, const QString &JsClassName);
    virtual ~TBaseJsonDataSet();
    TBaseJsonDataSet(const TBaseJsonDataSet &) = delete;
    TBaseJsonDataSet &operator=(const TBaseJsonDataSet &) = delete;

    bool CloseOnFree() const { return FCloseOnFree; }
    void SetCloseOnFree(bool value) { FCloseOnFree = value; }
    TDataSet *DataSet() const { return FDataSet; }
    bool IncludeDestroy() const { return FIncludeDestroy; }
    void SetIncludeDestroy(bool value) { FIncludeDestroy = value; }
    const QString &JavaScriptClassName() const { return FJsClassName; }
    void SetJavaScriptClassName(const QString &value) { FJsClassName = value; }
    int MaxRecords() const { return FMaxRecords; }
    void SetMaxRecords(int value) { FMaxRecords = value; }
    int PacketRecords() const { return FPacketRecords; }
    virtual void SetPacketRecords(int count);
    /// Commas become ";", blanks go, capitals; "id, name" gives "ID;NAME".
    void SetKeyFields(const QString &value);
    const QString &KeyFields() const { return FKeyFields; }
    const QStringList &KeyList() const { return FKeyList; }
    /// Fields set from the JSON on every insert and update whatever their state (sorted, case
    /// ignored, no duplicates).
    void AddServerField(const QString &name);
    const QStringList &ServerFields() const { return FServerFields; }

    /// Opens the dataset when it is closed, with BeforeOpen and AfterOpen around it.
    void Open();

    // Writes from text; each answers the envelope.
    QString Insert(const QString &json);
    QString Update(const QString &json);
    QString Save(const QString &json);
    QString Delete(const QString &json);
    QString SaveArray(const QString &json);
    QString SaveObject(TJSONObject *object);
    QString SaveArrayObject(TJSONArray *array);
    virtual QString DeleteObject(TJSONObject *object, bool ignoreLocate);
    virtual QString InsertObject(TJSONObject *object);
    virtual QString UpdateObject(TJSONObject *object);

    // Search.
    bool Locate(const QString &json);
    bool LocateObject(TJSONObject *object);
    Variant Lookup(const QString &keyFields, const TVariantArray &keyValues,
                   const QString &resultFields);

    // Reads.
    QString JsonInstance() { return GetJsonInstance(); }
    /// The current record parsed; the caller owns it.
    std::unique_ptr<TJSONObject> JsonObject();
    /// All records as "[ a , b ]". Raises EJsonTooManyRecords beyond MaxRecords.
    QString JsonInstances() { return GetJsonInstances(); }
    std::unique_ptr<TJSONArray> JsonArray();
    /// Packet `packetNumber` (1-based) of PacketRecords records.
    virtual QString JsonPacket(int packetNumber);
    /// "[1, 2, 3]".
    virtual QString JsonPacketNumbers();
    int NumPackets();
    int RecordCount() { return GetRecordCount(); }
    /// A new record of the dataset's layout as JSON, made in a temporary client dataset and
    /// never posted.
    QString NewJsonInstance();
    virtual void Refresh();

    // Envelopes.
    static QString JsonResult(bool result, const QString &message);
    static QString JsonResult(bool result, const QString &message, const QString &additionalJson);
    /// "{ \"result\":<flag> , \"<class name>\":<record>, \"message\":\"<message>\" }" (without
    /// the message member when it is empty).
    QString JsonResult(bool result, TDataSet *dataSet, const QString &message);
    static QString JsonException(const Exception &e);
    static bool JsonResultIsFalse(const QString &text) { return ::JsonResultIsFalse(text); }
    static bool JsonResultIsTrue(const QString &text) { return ::JsonResultIsTrue(text); }

protected:
    virtual QString AdditionalJson(TDataSet *dataSet);
    virtual void AfterOpen();
    virtual void BeforeOpen();
    virtual bool CheckDeleted(TJSONObject *object);
    virtual void DoAfterSaveArrayObject(TJSONArray *array);
    virtual void DoAfterSaveObject(TJSONObject *object, TJsonSaveAction action);
    virtual void DoBeforeNewInstance();
    virtual void DoBeforeSaveArrayObject(TJSONArray *array);
    virtual void DoBeforeSaveObject(TJSONObject *object, TJsonSaveAction &action);
    virtual void DoDelete(TJSONObject *object);
    virtual void DoDeletePreExistingKey(const Variant &keyValue);
    virtual void DoInsert(TJSONObject *object);
    virtual bool DoGetNullValue(TField *field, QString &text);
    virtual int DoLocateInstance(const Variant &keyValue);
    virtual void DoPopulateNewInstance(TDataSet *dataSet);
    virtual void DoUpdate(TJSONObject *object);
    virtual QString FieldNameToPairName(const QString &fieldName);
    virtual QString FieldToJson(TField *field);
    virtual QString GetJson(TDataSet *dataSet);
    virtual QString GetJsonInstance();
    virtual QString GetJsonInstances();
    virtual Variant GetKeyFieldValue(const QString &fieldName);
    virtual Variant GetKeyValue(TJSONObject *object, const QString &keyFieldName);
    virtual int GetRecordCount();
    virtual Variant JsonToValue(TJSONObject *object, const QString &memberName,
                                TFieldType fieldType);
    virtual QString NullFieldToJson(TField *field, const QString &keyFields);
    virtual QString ReturnJson(TJSONObject *object, TJsonReturnOperation operation);
    virtual void SetFieldFromJsonObject(TJSONObject *object, TField *field,
                                        TJsonReturnOperation operation);

    bool IsKeyField(const QString &fieldName) const;
    bool IsServerField(const QString &fieldName) const;
    /// The records from the current one on, at most `count`, as "[ a , b ]".
    QString RecordsFromHere(int count);
    void CheckRecordLimit();

    bool FCloseOnFree = false;
    TDataSet *FDataSet = nullptr;
    bool FIncludeDestroy = false;
    QString FJsClassName;
    QString FKeyFields;
    QStringList FKeyList;
    int FMaxRecords = NoLimit;
    int FPacketRecords = NoLimit;
    QStringList FServerFields;
};
