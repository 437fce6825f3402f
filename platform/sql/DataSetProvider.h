#pragma once

#include "platform/core/Component.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Provider.h"

#include <QFlags>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class TCustomSQLDataSet;
class TDataSetProvider;

enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

enum TProviderOption {
    poFetchBlobsOnDemand = 0x1,
    poFetchDetailsOnDemand = 0x2,
    poIncFieldProps = 0x4,
    poCascadeDeletes = 0x8,
    poCascadeUpdates = 0x10,
    poReadOnly = 0x20,
    poAllowMultiRecordUpdates = 0x40,
    poDisableInserts = 0x80,
    poDisableEdits = 0x100,
    poDisableDeletes = 0x200,
    poNoReset = 0x400,
    poAutoRefresh = 0x800,
    poPropogateChanges = 0x1000,
    poAllowCommandText = 0x2000,
    poRetainServerOrder = 0x4000,
    poUseQuoteChar = 0x8000,
};
Q_DECLARE_FLAGS(TProviderOptions, TProviderOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TProviderOptions)

/// What an OnUpdateError handler answers.
enum TResolverResponse { rrSkip, rrAbort, rrMerge, rrApply, rrIgnore };

/// A row the resolver could not write: the class library's EUpdateError.
class EUpdateError : public EDatabaseError
{
public:
    EUpdateError(const QString &message, const QString &context, int errorCode, int previousError)
        : EDatabaseError(message), m_context(context), m_errorCode(errorCode),
          m_previousError(previousError)
    {
    }
    const QString &Context() const { return m_context; }
    int ErrorCode() const { return m_errorCode; }
    int PreviousError() const { return m_previousError; }

private:
    QString m_context;
    int m_errorCode;
    int m_previousError;
};

using TGetTableNameEvent =
    std::function<void(TObject *Sender, TDataSet *DataSet, QString &TableName)>;
/// `DeltaDS` is positioned on the row; set `Applied` when the handler wrote it itself.
using TBeforeUpdateRecordEvent =
    std::function<void(TObject *Sender, TDataSet *SourceDS, TCustomClientDataSet *DeltaDS,
                       TUpdateKind UpdateKind, bool &Applied)>;
using TAfterUpdateRecordEvent = std::function<void(
    TObject *Sender, TDataSet *SourceDS, TCustomClientDataSet *DeltaDS, TUpdateKind UpdateKind)>;
using TProviderDataEvent = std::function<void(TObject *Sender, TCustomClientDataSet *DataSet)>;
using TResolverErrorEvent =
    std::function<void(TObject *Sender, TCustomClientDataSet *DataSet, EUpdateError &E,
                       TUpdateKind UpdateKind, TResolverResponse &Response)>;

/// Messages of the provider.
namespace provider_messages {
inline const QString SRecordChanged = QStringLiteral("Record not found or changed by another user");
inline const QString STooManyRecordsModified =
    QStringLiteral("Update affected more than 1 record.");
inline const QString SNoKeySpecified = QStringLiteral("Unable to find record.  No key specified.");
inline const QString SNoTableName =
    QStringLiteral("Unable to resolve records.  Table name not found.");
inline const QString SNoDataSet = QStringLiteral("Missing data provider or data packet");
inline const QString SReadOnlyProvider =
    QStringLiteral("Cannot update, %1 is not configured to accept updates");
inline const QString SNoInserts = QStringLiteral("Inserts not allowed");
inline const QString SNoEdits = QStringLiteral("Modifications not allowed");
inline const QString SNoDeletes = QStringLiteral("Deletes not allowed");
inline const QString SCannotChangeCommandText =
    QStringLiteral("CommandText changes are not allowed");
inline const QString SCircularProvider =
    QStringLiteral("Circular provider references not allowed.");
} // namespace provider_messages

/// The dataset provider: serves a client dataset the rows of a source dataset in packets and
/// writes the client's change log back to the database.
///
/// Reading: PSOpen hands the client's parameters to the source (master-detail binding), opens it
/// and describes its fields (with their origins and provider flags); PSGetRecords reads on from
/// where the last packet stopped.
///
/// Writing (the resolver): each row of the delta becomes one parameterised INSERT, UPDATE or
/// DELETE on the table the source's SQL names first after FROM (or OnGetTableName's answer).
/// Only fields whose origin names that table are written; fields of joined tables and
/// expressions are left alone. The WHERE clause follows UpdateMode: every pfInWhere field
/// (upWhereAll), the key and the changed fields (upWhereChanged) or the key alone
/// (upWhereKeyOnly); the key is the pfInKey fields. An old NULL compares with IS NULL. A
/// statement that finds no row is the error "Record not found or changed by another user".
/// Fields without a value on insert are left to the table's defaults.
///
/// Transactions: the apply runs in a transaction the provider starts through the source unless
/// the connection already holds one, which is then the caller's to end. When the errors exceed
/// MaxErrors the apply stops and its own transaction rolls back; the result says RolledBack, so
/// the client keeps its whole change log.
class TDataSetProvider : public TComponent, public IProviderSupport
{
    Q_OBJECT
public:
    explicit TDataSetProvider(QObject *AOwner = nullptr);
    ~TDataSetProvider() override;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    TProviderOptions Options() const { return m_options; }
    void SetOptions(TProviderOptions options) { m_options = options; }
    TUpdateMode UpdateMode() const { return m_updateMode; }
    void SetUpdateMode(TUpdateMode mode) { m_updateMode = mode; }
    /// Stored for compatibility; rows are always written as SQL statements.
    bool ResolveToDataSet() const { return m_resolveToDataSet; }
    void SetResolveToDataSet(bool v) { m_resolveToDataSet = v; }
    /// Replaces the source's SQL text; refused without poAllowCommandText.
    void SetCommandText(const QString &text);

    TGetTableNameEvent OnGetTableName;
    TBeforeUpdateRecordEvent BeforeUpdateRecord;
    TAfterUpdateRecordEvent AfterUpdateRecord;
    TProviderDataEvent OnUpdateData;
    TResolverErrorEvent OnUpdateError;

    std::vector<TFieldDef> PSOpen(const TParams &params) override;
    bool PSGetRecords(int count, std::vector<std::vector<Variant>> &rows) override;
    void PSClose() override;
    TApplyResult PSApplyUpdates(const TDeltaPacket &delta, int maxErrors) override;

    /// The statements of the last apply, in order (their text only), for tests and logs.
    const QStringList &LastStatements() const { return m_lastStatements; }

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    TCustomSQLDataSet *sqlSource() const;
    QString tableName();
    std::vector<Variant> currentValues(const TDeltaPacket &delta, const TDeltaRow &row,
                                       const QString &table, const std::vector<int> &columns,
                                       const QStringList &columnNames);

    QPointer<TDataSet> m_dataSet;
    TProviderOptions m_options;
    TUpdateMode m_updateMode = upWhereAll;
    bool m_resolveToDataSet = false;
    bool m_reading = false;
    bool m_more = false;
    QStringList m_lastStatements;
};
