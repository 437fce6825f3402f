#pragma once

// The field handlers of the online-form import: the base every handler inherits, the (empty)
// table-handler scheme, the registries from class names and form data elements to handler
// classes, the factories, and the routines that read an answer out of a submission's rows.

#include "imports/core/ImportContracts.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDataSet;
class TBaseTableHandler;

/// Messages of the registries, byte for byte.
namespace fieldhandler_messages {
inline const QString SNoFieldHandler =
    QStringLiteral("Unable to locate the %1 field handler for the \"%2\" form.");
inline const QString SNoTableHandler =
    QStringLiteral("Unable to locate the %1 table handler for the \"%2\" form.");
inline const QString SDuplicateKey = QStringLiteral("Duplicate handler name: ");
} // namespace fieldhandler_messages

/// The base of every field handler. One object handles one data element of one submission: the
/// importer makes it through the factory, calls ProcessField once and frees it. Create() is the
/// step the class library's virtual constructor ran; the factory calls it right after making
/// the object.
class TBaseFieldHandler
{
public:
    TBaseFieldHandler() = default;
    virtual ~TBaseFieldHandler() = default;
    TBaseFieldHandler(const TBaseFieldHandler &) = delete;
    TBaseFieldHandler &operator=(const TBaseFieldHandler &) = delete;

    /// The text to store for the answer. Base: the text.
    virtual Variant DoProcessFieldValue(const QString &value);
    /// Base: the value text.
    virtual Variant DoProcessSubField(const QString &key, const QString &value);
    /// Base: GetFieldValue.
    virtual Variant GetSubFieldValue(const QString &key);
    /// Base: 1.
    virtual int GetSubFieldCount();
    /// The answer, from the import services.
    virtual Variant GetFieldValue();
    /// Base: stores DoProcessFieldValue into the destination column of the target dataset.
    virtual void ProcessFieldValue(const QString &value);
    /// Keeps the arguments and fetches the target dataset from the import services.
    virtual void Create(const QString &fieldName, int tableId, IAuditServicesPtr auditServices,
                        IImportServicesPtr importServices, const QString &options,
                        const QString &destinationFieldName, const QString &tableName);
    /// True when the handler runs even without an answer row. Base: false.
    virtual bool NoFieldValue();
    /// True for the parent-child handlers (TFormStackParentChildFieldHandlers and its
    /// descendants): their answers are their children's, so they run whether or not the
    /// submission answers their own element. Base: false.
    virtual bool IsParentChildHandler() const { return false; }
    /// Stores the answer and audits each destination column whose value changed; `msg` gets a
    /// text for the user's error list (empty: nothing to report). The dataset is not posted.
    virtual bool ProcessField(QString &msg);

    TDataSet *DestDataSet() const { return FDestDataSet; }
    QString DestinationFieldName() const { return FDestinationfieldName; }
    int GetFieldHandlerTableId() const { return FFieldHandlerTableId; }
    int FieldHandlerTableId() const { return GetFieldHandlerTableId(); }
    QString Options() const { return FOptions; }
    void SetOptions(const QString &value) { FOptions = value; }
    int SubFieldCount() { return GetSubFieldCount(); }
    Variant SubFieldValue(const QString &key) { return GetSubFieldValue(key); }

protected:
    IAuditServicesPtr FAuditServices;
    QString FDestinationfieldName;
    QString FFieldName;
    IImportServicesPtr FImportServices;
    QString FOptions;
    QString FTableName;
    TDataSet *FDestDataSet = nullptr;
    int FFieldHandlerTableId = 0;
};

/// The table-handler scheme: no concrete table handler exists; it stays an extension point.
class TBaseTableHandler
{
public:
    TBaseTableHandler() = default;
    virtual ~TBaseTableHandler() = default;
    TBaseTableHandler(const TBaseTableHandler &) = delete;
    TBaseTableHandler &operator=(const TBaseTableHandler &) = delete;

    virtual void GetTableId() {}
    virtual void Create(const QString &tableName, IImportServicesPtr importServices,
                        const QString &options);
    TDataSet *GetDataset();
    const QStringList &GetLocatorFields() const { return FLocatorFields; }
    void SetLocatorFields(const QStringList &) {}

protected:
    bool FAllowInsert = false;
    bool FAllowUpdate = false;
    QStringList FLocatorFields;
    QString FOptions;
    QString FTableName;
    IImportServicesPtr FImportServices;
};

/// A handler class: its name and how to make one.
struct TFieldHandlerClass
{
    QString ClassName;
    std::function<std::unique_ptr<TBaseFieldHandler>()> Make;

    explicit operator bool() const { return bool(Make); }
};
struct TTableHandlerClass
{
    QString ClassName;
    std::function<std::unique_ptr<TBaseTableHandler>()> Make;

    explicit operator bool() const { return bool(Make); }
};

/// The handler class T under its class name `className`.
template <class T> TFieldHandlerClass FieldHandlerClassOf(const QString &className)
{
    return {className, [] { return std::unique_ptr<TBaseFieldHandler>(new T()); }};
}

/// A dictionary from text to handler classes: keys compare case-sensitively, entries keep the
/// order they were added in.
template <class C> class THandlerDictionary
{
public:
    bool ContainsKey(const QString &key) const { return find(key) != m_items.end(); }
    /// Adds; a key already present raises.
    void Add(const QString &key, const C &value)
    {
        if (ContainsKey(key))
            throw EFormStackHandler(fieldhandler_messages::SDuplicateKey + key);
        m_items.emplace_back(key, value);
    }
    void Remove(const QString &key)
    {
        auto it = find(key);
        if (it != m_items.end())
            m_items.erase(it);
    }
    /// The class of the key; an empty one when absent.
    C Value(const QString &key) const
    {
        auto it = find(key);
        return it == m_items.end() ? C() : it->second;
    }
    QStringList Keys() const
    {
        QStringList keys;
        for (const auto &item : m_items)
            keys.append(item.first);
        return keys;
    }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }

private:
    using Items = std::vector<std::pair<QString, C>>;
    typename Items::const_iterator find(const QString &key) const
    {
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if (it->first == key)
                return it;
        return m_items.end();
    }
    typename Items::iterator find(const QString &key)
    {
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if (it->first == key)
                return it;
        return m_items.end();
    }

    Items m_items;
};

using TFieldHandlers = THandlerDictionary<TFieldHandlerClass>;
using TTableHandlers = THandlerDictionary<TTableHandlerClass>;

/// Builds field handlers of the form being imported. The import window sets the services before
/// a run and clears them after it.
class TFieldHandlerFactory
{
public:
    /// A new handler for the element's registered class (the caller owns it). Raises
    /// EFormStackHandler "Unable to locate the <field> field handler for the "<form>" form."
    /// when the element has none.
    std::unique_ptr<TBaseFieldHandler> GetHandler(int formStackFormId, const QString &fieldName,
                                                  int tableId, const QString &options,
                                                  const QString &destinationFieldName,
                                                  const QString &tableName);

    IAuditServicesPtr FAuditServices;
    IImportServicesPtr FImportServices;
};

class TTableHandlerFactory
{
public:
    std::unique_ptr<TBaseTableHandler> GetHandler(int formStackFormId, const QString &tableName,
                                                  const QString &options);

    IImportServicesPtr FImportServices;
};

/// The process-wide registries, made on first use and kept for the run.
TFieldHandlers &RegisteredFieldHandlers();
TTableHandlers &RegisteredTableHandlers();
TFieldHandlerFactory &FieldHandlerFactory();
TTableHandlerFactory &TableHandlerFactory();
/// Handler class names a handler row may name, filled at start-up.
TFieldHandlers &KnownFieldHandlers();
TTableHandlers &KnownTableHandlers();

/// Adds the class under its name to KnownFieldHandlers; a name added twice raises.
void AddKnownFieldHandler(const TFieldHandlerClass &handlerClass);
/// "<form id>:<FIELD NAME>" (form 1234 and member_name give "1234:MEMBER_NAME").
QString FieldHandlerKey(int formStackFormId, const QString &fieldName);
QString TableHandlerKey(int formStackFormId, const QString &tableName);
/// Registers the class for the element, replacing an earlier registration.
void RegisterFieldHandler(int formStackFormId, const QString &fieldName,
                          const TFieldHandlerClass &handlerClass);
void UnRegisterFieldHandler(int formStackFormId, const QString &fieldName);

// ---- answers of a submission (a dataset of FORMSTACK_DATA rows)

/// Moves to the first row whose FIELD_NAME is exactly `fieldName` (case counts).
bool FieldRecordExists(TDataSet *data, const QString &fieldName);
/// The row's FIELD_VALUE; empty when there is no row.
QString GetValue(TDataSet *data, const QString &fieldName);
/// The row's FORMSTACK_DATA_TABLE_ID; 0 when there is no row.
int GetFSDataTableId(TDataSet *data, const QString &fieldName);
/// One part of a compound answer ("first = Ann\nlast = Lee"): the value of the first line whose
/// key is `propName` (case ignored), trimmed; empty when none.
QString GetSubPropertyValue(const QString &propName, const QString &value);
QString GetPropertyValue(TDataSet *data, const QString &fieldName, const QString &propName);
/// "field.property" reads a part of the answer; a name without a point the whole answer.
QString GetPropertyValue(TDataSet *data, const QString &fieldAndProperty);
