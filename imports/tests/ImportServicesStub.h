/*
 * Lets field handlers be tested without a database. A handler reads its answer through
 * FieldSource, looks up its target record in Datasets and reports back through
 * MarkOneSubmissionProcessed and AddAudit, so a test fills the first two before the handler runs
 * and then inspects Marked, Audits and the target dataset. The other calls give fixed, mostly
 * empty results, and many setters drop their argument. Datasets are held by plain pointer and stay
 * the property of the test.
 */
#pragma once

// Test doubles of the online-form import's services: import services that answer from a
// submission dataset and a table of named datasets and record what handlers mark, and an audit
// collector that records each audit as "TABLE.FIELD:old>new".

#include "imports/core/BaseFieldHandler.h"
#include "platform/dataset/DataSet.h"

#include <QStringList>
#include <utility>

namespace importstub {

// Public fields are the test's way in: they are set directly or through the interface's setters,
// and a subclass overrides the single getters whose fixed answer does not suit it.
class StubImportServices : public IImportServices
{
public:
    // Borrowed, so the dataset must outlive the stub's use of it. The value lookups pass it on
    // without checking for null.
    TDataSet *FieldSource = nullptr;
    // Keyed by the exact, case-sensitive name that the handler asks for; the pointers are borrowed
    // too.
    std::map<QString, TDataSet *> Datasets;
    // Names in the order of marking; a field marked twice appears twice.
    QStringList Marked;
    // Kept by SetFormStackFormId and given back by GetFormStackFormId. The similarly named
    // SetFormStackId stores nothing, and GetFormStackId stays at 0.
    int FormId = 0;
    TChildTablesList ChildTables;
    TTableDefaultValuesList TableDefaults;

    TFindIDResult findID(int) override { return {}; }
    bool GetAllowInsert() override { return false; }
    bool GetAllowUpdate() override { return true; }
    // Hands out the stub's own list by reference, so changes a caller makes to it persist until
    // SetChildTablesList replaces it.
    TChildTablesList &GetChildTablesList() override { return ChildTables; }
    TStringList GetCompareParams() override { return {}; }
    TSQLConnection *GetDatabase() override { return nullptr; }
    TDataSet *GetDataset(const QString &name) override
    {
        // Uses find because operator[] would add a null entry for each unknown name; a missing
        // dataset is reported as nullptr instead.
        auto it = Datasets.find(name);
        return it == Datasets.end() ? nullptr : it->second;
    }
    bool GetEncryptedSSNs() override { return false; }
    TDataSet *GetFieldSource() override { return FieldSource; }
    std::unique_ptr<TBaseFieldHandler> GetFieldHandler(const QString &) override { return {}; }
    std::unique_ptr<TBaseFieldHandler> GetFieldHandler(const QString &, TDataSet *) override
    {
        return {};
    }
    QString GetFieldValue(const QString &fieldName) override
    {
        // The leading :: is needed: inside the class the two-argument member GetPropertyValue
        // hides the free functions of the same name.
        return ::GetPropertyValue(FieldSource, fieldName);
    }
    int GetFormStackId() override { return 0; }
    int GetFormStackFormId() override { return FormId; }
    TDataSet *GetHandlerSource() override { return nullptr; }
    QString GetKeyGenSQL() override { return {}; }
    QString GetLocalCode() override { return {}; }
    QString GetLocatorSQL() override { return {}; }
    TStringList GetLocatorParams() override { return {}; }
    TMemberInfo GetMemberInfo() override { return {}; }
    TGetDatasetEvent GetOnDataset() override { return {}; }
    QString GetPropertyValue(const QString &fieldName, const QString &propertyName) override
    {
        return ::GetPropertyValue(FieldSource, fieldName, propertyName);
    }
    QString GetPrimaryTable() override { return QStringLiteral("MEMBER"); }
    Variant GetPrimaryKey() override { return Variant(QStringLiteral("MEMBER_TABLE_ID")); }
    TStringList GetResultIDs() override { return {}; }
    TTableDefaultValuesList &GetTableDefaultValuesList() override { return TableDefaults; }
    Variant GetTargetId() override { return {}; }
    QString GetUserCode() override { return QStringLiteral("CLERK"); }
    bool HasFieldValue(const QString &fieldName) override
    {
        return FieldRecordExists(FieldSource, fieldName);
    }
    fb::Transaction *Transaction() override { return nullptr; }
    IOptionsAdapter *Options() override { return nullptr; }
    void MarkOneSubmissionProcessed(const QString &fieldName) override { Marked.append(fieldName); }
    void MarkUnprocessedFields() override {}
    void CreateChildTableRecords(const QString &) override {}
    void SetDefaultValues(const QString &, TDataSet *) override {}
    void AddResultID(const QString &, const QString &) override {}
    void RegisterChildHandlers(TDataSet *) override {}
    void UnRegisterChildHandlers(TDataSet *) override {}
    void ResetResultIDs() override {}
    void SetChildTablesList(const TChildTablesList &value) override { ChildTables = value; }
    void SetFieldSource(TDataSet *dataset) override { FieldSource = dataset; }
    void SetFormStackId(int) override {}
    void SetFormStackFormId(int value) override { FormId = value; }
    void SetHandlerSource(TDataSet *) override {}
    void SetLocalCode(const QString &) override {}
    void SetMemberInfo(const TMemberInfo &) override {}
    void SetOnDataset(const TGetDatasetEvent &) override {}
    void SetTableDefaultValuesList(const TTableDefaultValuesList &value) override
    {
        TableDefaults = value;
    }
    void SetTargetId(const Variant &) override {}
    void AfterCommit(std::function<void()> action) override
    {
        // Queued and not run, since the stub has no commit of its own. A test that wants the
        // effects takes the actions and calls them.
        AfterCommitActions.push_back(std::move(action));
    }
    std::vector<std::function<void()>> TakeAfterCommitActions() override
    {
        // Moves the queue out and leaves an empty one, so a second call does not return the same
        // actions again.
        return std::exchange(AfterCommitActions, {});
    }
    TDataSet &RunConstantRows(const QString &) override
    {
        // The method must return a reference, and there is no dataset to refer to, so it throws
        // where other members return something empty.
        throw Exception(QStringLiteral("The stub has no database"));
    }
    std::vector<std::function<void()>> AfterCommitActions;
};

class StubAuditServices : public IAuditServices
{
public:
    // One entry per AddAudit call, in call order, including calls where old and new value are
    // equal.
    QStringList Audits;

    bool WriteAudits(QString &msg) override
    {
        // Reports success without writing, and empties the message so that no text from an earlier
        // call is taken for an error.
        msg.clear();
        return true;
    }
    int GetAuditBatchId() override { return 0; }
    QString GetAuditBatchName() override { return {}; }
    QDate GetAuditBatchPeriod() override { return {}; }
    IImportServicesPtr GetImportServices() override { return {}; }
    int GetTransId() override { return 0; }
    QString GetUserCode() override { return {}; }
    void CreateMemberTransaction(int) override {}
    void InsertAudits() override {}
    void InitAuditFields() override {}
    void InsertNewAuditBatch(int) override {}
    void AddAudit(const TAuditedField &field, const Variant &oldValue,
                  const Variant &newValue) override
    {
        // Keeps null apart from an empty string: null to "A-0" ends in ":<null>>A-0", empty to
        // "A-0" in ":>A-0".
        auto text = [](const Variant &v) {
            return v.isNull() ? QStringLiteral("<null>") : v.toString();
        };
        // The four texts go into a single arg call, which fills the markers in one pass, so a
        // value that itself contains "%1" is left as it is.
        Audits.append(QStringLiteral("%1.%2:%3>%4")
                          .arg(field.FTableName, field.FFieldName, text(oldValue), text(newValue)));
    }
};

} // namespace importstub
