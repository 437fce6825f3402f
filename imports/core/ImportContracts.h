#pragma once

// What the online-form import is built from: the service interfaces that field handlers and the
// importer talk to, the small values passed between them, and the import's exceptions. The
// services are shared (std::shared_ptr) the way reference-counted interfaces are.

#include "platform/core/Exception.h"
#include "platform/core/StringList.h"
#include "platform/dataset/Variant.h"

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class IOptionsAdapter;
class QObject;
class TBaseFieldHandler;
class TDataSet;
class TSQLConnection;
namespace fb {
class Transaction;
}

class EFormStackHandler : public Exception
{
public:
    using Exception::Exception;
};
class EFormStackAudit : public Exception
{
public:
    using Exception::Exception;
};
class EFormStackImportServices : public Exception
{
public:
    using Exception::Exception;
};
class EOnlineFormsException : public Exception
{
public:
    using Exception::Exception;
};
class EOnlineFormsDocumentException : public Exception
{
public:
    using Exception::Exception;
};

/// How a submission's look-up among existing records came out.
enum TLookupOutcome { known = 0, unknown = 1, ambiguous = 2 };

/// The outcome of the locator query. The result owns nothing: the locator's dataset is owned by
/// whoever opened it and must outlive the result's use.
class TFindIDResult
{
public:
    TLookupOutcome LookupOutcome = unknown;
    /// The matched, chosen or generated key; null when none.
    Variant ID;
    /// The open result of the locator query (all candidates), for the ambiguity handler.
    TDataSet *lookupResultDS = nullptr;
};

/// The target member, for the audit transaction.
class TMemberInfo
{
public:
    TMemberInfo() = default;
    TMemberInfo(const QString &lastName, const QString &safeMemberId, const QString &memType,
                const QString &cardNumber, const QString &suffix, const QString &MI,
                const QString &firstName)
        : FLastName(lastName), FFirstName(firstName), FMI(MI), FSuffix(suffix),
          FCardNumber(cardNumber), FMemberType(memType), FSafeMemberId(safeMemberId)
    {
    }

    QString FLastName, FFirstName, FMI, FSuffix, FCardNumber, FMemberType, FSafeMemberId;
};

/// One dataset handlers may write to.
class TDatasetProp
{
public:
    TDatasetProp(TDataSet *dataset, const Variant &primaryKey, bool handlerKey)
        : Fdataset(dataset), FprimaryKey(primaryKey), FHandlerKey(handlerKey)
    {
    }

    TDataSet *Fdataset = nullptr;
    /// The column tying the dataset to the target record, also its query parameter's name.
    Variant FprimaryKey;
    /// False: the target's own rows, opened (and inserted when empty) for it automatically.
    /// True: written only by handlers, which insert their own rows.
    bool FHandlerKey = false;
};

/// The two statements that make a child table's default row; both take the integer :mtid.
struct TChildTableInitializer
{
    QString CheckExistsSQL;
    QString InsertDefaultsSQL;

    static TChildTableInitializer Create(const QString &existsSQL, const QString &insertSQL)
    {
        return {existsSQL, insertSQL};
    }
};

class TAuditedField
{
public:
    TAuditedField(const QString &tableName, const QString &fieldName)
        : FTableName(tableName), FFieldName(fieldName)
    {
    }

    QString FTableName;
    QString FFieldName;
};

class TAudit
{
public:
    /// New value before old value.
    TAudit(const TAuditedField &auditedField, const Variant &newValue, const Variant &oldValue)
        : FAuditedField(auditedField), FOldValue(oldValue), FNewValue(newValue)
    {
    }

    TAuditedField FAuditedField;
    Variant FOldValue;
    Variant FNewValue;
};

/// Supplies the dataset of a name (the import window answers it).
using TGetDatasetEvent =
    std::function<void(QObject *Sender, const QString &datasetName, TDataSet *&dataset)>;

using TChildTables = std::map<QString, TChildTableInitializer>;
using TChildTablesList = std::map<QString, TChildTables>;
using TTableDefaultValuesList = std::map<QString, TStringList>;

class IImportServices;
class IAuditServices;
using IImportServicesPtr = std::shared_ptr<IImportServices>;
using IAuditServicesPtr = std::shared_ptr<IAuditServices>;

/// The import services of one running import.
class IImportServices
{
public:
    virtual ~IImportServices() = default;

    virtual TFindIDResult findID(int formStackID) = 0;
    virtual bool GetAllowInsert() = 0;
    virtual bool GetAllowUpdate() = 0;
    virtual TChildTablesList &GetChildTablesList() = 0;
    /// Pairs column=data element.
    virtual TStringList GetCompareParams() = 0;
    virtual TSQLConnection *GetDatabase() = 0;
    virtual TDataSet *GetDataset(const QString &datasetName) = 0;
    virtual bool GetEncryptedSSNs() = 0;
    /// FORMSTACK_DATA rows of the current submission.
    virtual TDataSet *GetFieldSource() = 0;
    /// A new handler for a data element of the handler source (the caller owns it).
    virtual std::unique_ptr<TBaseFieldHandler> GetFieldHandler(const QString &fieldName) = 0;
    virtual std::unique_ptr<TBaseFieldHandler> GetFieldHandler(const QString &fieldName,
                                                               TDataSet *handlerSource) = 0;
    virtual QString GetFieldValue(const QString &fieldName) = 0;
    virtual int GetFormStackId() = 0;
    virtual int GetFormStackFormId() = 0;
    virtual TDataSet *GetHandlerSource() = 0;
    virtual QString GetKeyGenSQL() = 0;
    virtual QString GetLocalCode() = 0;
    virtual QString GetLocatorSQL() = 0;
    /// Pairs parameter=data element.
    virtual TStringList GetLocatorParams() = 0;
    virtual TMemberInfo GetMemberInfo() = 0;
    virtual TGetDatasetEvent GetOnDataset() = 0;
    virtual QString GetPropertyValue(const QString &fieldName, const QString &propertyName) = 0;
    virtual QString GetPrimaryTable() = 0;
    /// The key column's name.
    virtual Variant GetPrimaryKey() = 0;
    /// Lines key name=key value.
    virtual TStringList GetResultIDs() = 0;
    virtual TTableDefaultValuesList &GetTableDefaultValuesList() = 0;
    virtual Variant GetTargetId() = 0;
    virtual QString GetUserCode() = 0;
    virtual bool HasFieldValue(const QString &fieldName) = 0;
    virtual fb::Transaction *Transaction() = 0;
    virtual IOptionsAdapter *Options() = 0;
    virtual void MarkOneSubmissionProcessed(const QString &fieldName) = 0;
    virtual void MarkUnprocessedFields() = 0;
    virtual void CreateChildTableRecords(const QString &datasetName) = 0;
    virtual void SetDefaultValues(const QString &datasetName, TDataSet *dataset) = 0;
    virtual void AddResultID(const QString &keyField, const QString &keyValue) = 0;
    virtual void RegisterChildHandlers(TDataSet *childHandlerSource) = 0;
    virtual void UnRegisterChildHandlers(TDataSet *childHandlerSource) = 0;
    virtual void ResetResultIDs() = 0;
    virtual void SetChildTablesList(const TChildTablesList &value) = 0;
    virtual void SetFieldSource(TDataSet *dataset) = 0;
    virtual void SetFormStackId(int value) = 0;
    virtual void SetFormStackFormId(int value) = 0;
    virtual void SetHandlerSource(TDataSet *dataset) = 0;
    virtual void SetLocalCode(const QString &value) = 0;
    virtual void SetMemberInfo(const TMemberInfo &value) = 0;
    virtual void SetOnDataset(const TGetDatasetEvent &value) = 0;
    virtual void SetTableDefaultValuesList(const TTableDefaultValuesList &value) = 0;
    virtual void SetTargetId(const Variant &value) = 0;
    /// Work that must not happen unless the submission's import is committed (a request to an
    /// outside service that cannot be taken back): kept until the importer's unit is committed
    /// and then run, dropped when the unit is undone.
    virtual void AfterCommit(std::function<void()> action) = 0;
    /// Hands the kept work over and forgets it.
    virtual std::vector<std::function<void()>> TakeAfterCommitActions() = 0;
    /// The rows of `sql` (a SELECT of the import's own without parameters), read once while
    /// these services last: for answers that stay as they are for a run of the import (an
    /// option, the audited columns), read again by the next run. The services own the rows.
    virtual TDataSet &RunConstantRows(const QString &sql) = 0;
};

/// The audit collector of one running import.
class IAuditServices
{
public:
    virtual ~IAuditServices() = default;

    virtual bool WriteAudits(QString &msg) = 0;
    virtual int GetAuditBatchId() = 0;
    virtual QString GetAuditBatchName() = 0;
    virtual QDate GetAuditBatchPeriod() = 0;
    virtual IImportServicesPtr GetImportServices() = 0;
    virtual int GetTransId() = 0;
    virtual QString GetUserCode() = 0;
    virtual void CreateMemberTransaction(int transId) = 0;
    virtual void InsertAudits() = 0;
    virtual void InitAuditFields() = 0;
    virtual void InsertNewAuditBatch(int batchId) = 0;
    virtual void AddAudit(const TAuditedField &auditedField, const Variant &oldValue,
                          const Variant &newValue) = 0;
};
