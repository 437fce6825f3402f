#pragma once

// The import services of the online-form import: everything one import of one submission needs
// to know (the form's import type, its handler rows, the submission's answers, the target record
// and the keys the import makes), the look-up of the submission among existing records, and the
// marks that say which answers are applied.

#include "imports/core/BaseFieldHandler.h"
#include "imports/core/ImportContracts.h"

#include <QString>
#include <QVariant>
#include <memory>

class TClientDataSet;

/// Messages of the import services, byte for byte.
namespace formstackimportservices_messages {
inline const QString SNoHandlerAssigned = QStringLiteral(
    "Error in TFormStackImportServices.RegisterHandlers(): No Field Handler assigned for  for %1");
inline const QString SNoKnownHandler = QStringLiteral(
    "Error in TFormStackImportServices.RegisterHandlers(): No KnownFieldHandler for %1");
inline const QString SNoChildHandlerAssigned =
    QStringLiteral("Error in TFormStackImportServices.RegisterChildHandlers(): No Field Handler "
                   "assigned for  for %1");
inline const QString SNoKnownChildHandler = QStringLiteral(
    "Error in TFormStackImportServices.RegisterChildHandlers(): No KnownFieldHandler for %1");
inline const QString SHandlerNotFound =
    QStringLiteral("Error in TFormStackImportServices.GetFieldHandler(): A handler for \"%1\" was "
                   "not found in the HandlerSource dataset");
inline const QString SBlankLocatorValues =
    QStringLiteral(" are required to check for existing records, but are blank in the imported "
                   "Formstack data.");
/// An answer whose text holds characters no answer can hold (NUL and other control
/// characters); %1 names the answer, %2 the submission.
inline const QString SUnreadableAnswer =
    QStringLiteral("The answer \"%1\" of submission %2 holds characters that cannot be "
                   "imported.");
} // namespace formstackimportservices_messages

/// Statement texts of the import services.
namespace formstackimportservices_sql {
inline const QString SImportType =
    QStringLiteral("select     it.* from FS_IMPORT_TYPE it where     it.FORMSTACK_FORM_ID = "
                   ":FORMSTACK_FORM_ID");
/// The session's user as the login registered it; the engine's user where none did.
inline const QString SSessionUser = QStringLiteral(
    "select coalesce((select first 1 wus.LOCAL_USER_NAME from ZBV_USER_SESSION wus where "
    "wus.ATTACHMENT_ID = current_connection order by wus.LOGIN_TIME desc), current_user) from "
    "RDB$DATABASE");
inline const QString SMarkProcessed =
    QStringLiteral("UPDATE FORMSTACK_DATA fd SET fd.PROCESSED = 'T', fd.MEMBER_TABLE_ID = :mtid "
                   "where fd.FORMSTACK_DATA_TABLE_ID = :fdtid");
inline const QString SUnprocessedRows = QStringLiteral(
    "SELECT fd.FORMSTACK_DATA_TABLE_ID FROM FORMSTACK_DATA fd where fd.FORMSTACK_ID = "
    ":formstack_id and coalesce(fd.PROCESSED,'') <> 'T'");
} // namespace formstackimportservices_sql

/// The one implementation of IImportServices. Statements without a transaction of their own
/// run in the connection's open transaction, which is the submission's during an import.
/// Configuration SQL (LOCATOR_SQL) runs only as one SELECT in a read-only transaction with its
/// values bound (importsql::RunConfigurationSelect).
class TFormStackImportServices : public IImportServices
{
public:
    /// Reads the site's "EncryptedSSN" option (default true) and registers the handler rows of
    /// `handlerSource` (none are read until a form id is set).
    TFormStackImportServices(TSQLConnection *database, TDataSet *handlerSource,
                             IOptionsAdapter *options, fb::Transaction *transaction);
    ~TFormStackImportServices() override;

    /// Looks the submission up with the form's LOCATOR_SQL. The candidates stay in a dataset
    /// these services own until the next look-up. Raises the blank-answers message, or the
    /// configuration SQL's refusal.
    TFindIDResult findID(int formStackID) override;
    bool GetAllowInsert() override { return FAllowInsert; }
    bool GetAllowUpdate() override { return FAllowUpdate; }
    TChildTablesList &GetChildTablesList() override { return FChildTablesList; }
    TStringList GetCompareParams() override { return FCompareParams; }
    TSQLConnection *GetDatabase() override { return FDatabase; }
    TDataSet *GetDataset(const QString &datasetName) override;
    bool GetEncryptedSSNs() override { return FEncryptedSSNs; }
    TDataSet *GetFieldSource() override { return FFieldSource; }
    std::unique_ptr<TBaseFieldHandler> GetFieldHandler(const QString &fieldName) override;
    std::unique_ptr<TBaseFieldHandler> GetFieldHandler(const QString &fieldName,
                                                       TDataSet *handlerSource) override;
    /// The answer, or with "element.part" one part of a compound answer. Raises
    /// EFormStackImportServices naming the answer when its text holds control characters.
    QString GetFieldValue(const QString &fieldName) override;
    int GetFormStackId() override { return FFormStackId; }
    int GetFormStackFormId() override { return FFormStackFormId; }
    TDataSet *GetHandlerSource() override { return FHandlerSource; }
    QString GetKeyGenSQL() override { return FKeyGenSQL; }
    QString GetLocalCode() override { return FLocalCode; }
    QString GetLocatorSQL() override { return FLocatorSQL; }
    TStringList GetLocatorParams() override { return FLocatorParams; }
    TMemberInfo GetMemberInfo() override { return FMemberInfo; }
    TGetDatasetEvent GetOnDataset() override { return FOnDataset; }
    QString GetPropertyValue(const QString &fieldName, const QString &propertyName) override;
    QString GetPrimaryTable() override { return FPrimaryTable; }
    Variant GetPrimaryKey() override { return Variant(FPrimaryKey); }
    TStringList GetResultIDs() override { return FResultIDs; }
    TTableDefaultValuesList &GetTableDefaultValuesList() override
    {
        return FTableDefaultValuesList;
    }
    Variant GetTargetId() override { return FTargetId; }
    QString GetUserCode() override { return FUserCode; }
    bool HasFieldValue(const QString &fieldName) override;
    fb::Transaction *Transaction() override { return FTransaction; }
    IOptionsAdapter *Options() override { return FOptionsAdapter; }
    void MarkOneSubmissionProcessed(const QString &fieldName) override;
    void MarkUnprocessedFields() override;
    void CreateChildTableRecords(const QString &datasetName) override;
    void SetDefaultValues(const QString &datasetName, TDataSet *dataset) override;
    void AddResultID(const QString &keyField, const QString &keyValue) override;
    void RegisterChildHandlers(TDataSet *childHandlerSource) override;
    void UnRegisterChildHandlers(TDataSet *childHandlerSource) override;
    void ResetResultIDs() override;
    void SetChildTablesList(const TChildTablesList &value) override { FChildTablesList = value; }
    void SetFieldSource(TDataSet *dataset) override { FFieldSource = dataset; }
    void SetFormStackId(int value) override { FFormStackId = value; }
    /// A new form: reads its import type and registers its handlers; the same form again does
    /// nothing.
    void SetFormStackFormId(int value) override;
    void SetHandlerSource(TDataSet *dataset) override { FHandlerSource = dataset; }
    void SetLocalCode(const QString &value) override { FLocalCode = value; }
    void SetMemberInfo(const TMemberInfo &value) override { FMemberInfo = value; }
    void SetOnDataset(const TGetDatasetEvent &value) override { FOnDataset = value; }
    void SetTableDefaultValuesList(const TTableDefaultValuesList &value) override
    {
        FTableDefaultValuesList = value;
    }
    /// Stores the target and starts the result keys again from the primary record's key.
    void SetTargetId(const Variant &value) override;
    void AfterCommit(std::function<void()> action) override;
    std::vector<std::function<void()>> TakeAfterCommitActions() override;
    TDataSet &RunConstantRows(const QString &sql) override;

    /// Reads FS_IMPORT_TYPE of the current form and the session's user.
    void GetConfig();
    /// Registers a handler class for each handler row of the form.
    void RegisterHandlers();
    /// A hook for the window; does nothing here.
    virtual void SetValuesFromUserInput(const QString &datasetName, TDataSet *dataset);

private:
    /// The answer LOCATOR_PARAMS names for a locator parameter, an identification number
    /// decrypted where the site keeps them plain; null for a blank answer, whose element is
    /// added to `blanks`.
    Variant locatorParamValue(const QString &paramName, QStringList &blanks);
    void markProcessed(int formstackDataTableId);
    void registerRows(TDataSet *rows, const QString &noHandlerMessage,
                      const QString &noKnownMessage);
    std::unique_ptr<TBaseFieldHandler> handlerFromCurrentRow(const QString &fieldName,
                                                             TDataSet *rows);
    /// Raises the "not found" message when no row of `rows` is the element's.
    void locateHandlerRow(TDataSet *rows, const QString &fieldName);
    void checkAnswerText(const QString &fieldName, const QString &value) const;

    TChildTablesList FChildTablesList;
    TSQLConnection *FDatabase = nullptr;
    bool FEncryptedSSNs = true;
    TDataSet *FFieldSource = nullptr;
    int FFormStackId = 0;
    int FFormStackFormId = 0;
    TDataSet *FHandlerSource = nullptr;
    bool FNewPrimaryRecord = false;
    TGetDatasetEvent FOnDataset;
    IOptionsAdapter *FOptionsAdapter = nullptr;
    Variant FTargetId;
    fb::Transaction *FTransaction = nullptr;
    TTableDefaultValuesList FTableDefaultValuesList;
    bool FAllowInsert = false;
    bool FAllowUpdate = false;
    TStringList FCompareParams;
    QString FKeyGenSQL;
    QString FLocalCode;
    QString FLocatorSQL;
    TStringList FLocatorParams;
    TMemberInfo FMemberInfo;
    QString FUserCode;
    QString FPrimaryKey;
    QString FPrimaryTable;
    TStringList FResultIDs;
    std::vector<std::function<void()>> m_afterCommit;
    /// What RunConstantRows read, by statement.
    std::map<QString, std::unique_ptr<TClientDataSet>> m_runConstants;
    /// The candidates of the last look-up (TFindIDResult::lookupResultDS).
    std::unique_ptr<TClientDataSet> m_lookupResult;
};
