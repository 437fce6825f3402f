#pragma once

#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Params.h"
#include "platform/dataset/Provider.h"

#include <QIODevice>
#include <map>
#include <memory>
#include <vector>

enum TIndexOption {
    ixPrimary = 0x1,
    ixUnique = 0x2,
    ixDescending = 0x4,
    ixCaseInsensitive = 0x8,
    ixExpression = 0x10,
    ixNonMaintained = 0x20
};
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIndexOptions)

/// A named local sort order: Fields ("A;B"), DescFields and CaseInsFields name the fields that
/// sort descending or ignoring case (ixDescending / ixCaseInsensitive apply to all).
struct TIndexDef
{
    QString Name;
    QString Fields;
    QString DescFields;
    QString CaseInsFields;
    TIndexOptions Options;
};

class TIndexDefs
{
public:
    int Count() const { return int(m_items.size()); }
    TIndexDef &operator[](int i) { return m_items[size_t(i)]; }
    const TIndexDef &operator[](int i) const { return m_items[size_t(i)]; }
    TIndexDef &Items(int i) { return m_items[size_t(i)]; }
    TIndexDef &Add(const QString &name, const QString &fields, TIndexOptions options = {});
    TIndexDef &AddIndexDef();
    /// nullptr when no index has that name (case-insensitive).
    const TIndexDef *Find(const QString &name) const;
    int IndexOf(const QString &name) const;
    void Clear() { m_items.clear(); }
    void Update() {}

private:
    std::vector<TIndexDef> m_items;
};

enum TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

/// The error a reconcile handler receives for a row the provider could not apply.
class EReconcileError : public EDatabaseError
{
public:
    EReconcileError(const QString &message, int errorCode, const QString &context = QString())
        : EDatabaseError(message), m_errorCode(errorCode), m_context(context)
    {
    }
    int ErrorCode() const { return m_errorCode; }
    const QString &Context() const { return m_context; }
    int PreviousError() const { return 0; }

private:
    int m_errorCode;
    QString m_context;
};

class TCustomClientDataSet;
/// `DataSet` is a dataset over the delta positioned on the failed row: its fields give
/// OldValue, NewValue and (when the provider read it) CurValue.
using TReconcileErrorEvent = std::function<void(TCustomClientDataSet *DataSet, EReconcileError &E,
                                                TUpdateKind UpdateKind, TReconcileAction &Action)>;

enum TKeyIndex { kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiSave };

/// Values for searching by key and for ranges, one slot per data field (index fields used).
struct TKeyBuffer
{
    std::vector<Variant> Values;
    bool Modified = false;
    bool Exclusive = false;
    /// How many leading index fields take part; 0 means those with a value.
    int FieldCount = 0;
};

namespace clientdataset {
struct Store;
}

/// The class library's client dataset: every row in memory, fetched from a provider in packets,
/// with a change log (per-row update status, save points, undo), local indexes, ranges, filters,
/// master-detail by key range, clone cursors and a file format of its own.
///
/// Persistence format (little-endian QDataStream, Qt 6.4 encoding): magic 0x54484344 ("THCD"),
/// quint16 version (1), the field definitions (count, then name, type number, size, precision,
/// required, attributes, origin, provider flags), the records (count, then flags byte, the values
/// and, when flagged as modified, the original values), the change log (count, then record
/// number, kind, flags before and the values before) and the save point. Each value is a kind
/// byte followed by its payload (Decimal as its raw 64-bit integer, dates as the TDateTime
/// double).
class TCustomClientDataSet : public TDataSet
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int PacketRecords READ PacketRecords WRITE SetPacketRecords)
    Q_PROPERTY(bool FetchOnDemand READ FetchOnDemand WRITE SetFetchOnDemand)
    Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE SetIndexFieldNames)
    Q_PROPERTY(QString IndexName READ IndexName WRITE SetIndexName)
    Q_PROPERTY(QString MasterFields READ MasterFields WRITE SetMasterFields)
    Q_PROPERTY(QString ProviderName READ ProviderName WRITE SetProviderName)

public:
    explicit TCustomClientDataSet(QObject *AOwner = nullptr);
    ~TCustomClientDataSet() override;

    // The source of rows.
    IProviderSupport *Provider() const { return m_provider; }
    /// Not owned. Rows are read at open, changes written by ApplyUpdates.
    void SetProvider(IProviderSupport *provider) { m_provider = provider; }
    const QString &ProviderName() const { return m_providerName; }
    void SetProviderName(const QString &name) { m_providerName = name; }
    /// Rows per packet: -1 all at open, 0 none until asked, N that many at a time.
    int PacketRecords() const { return m_packetRecords; }
    void SetPacketRecords(int n) { m_packetRecords = n; }
    bool FetchOnDemand() const { return m_fetchOnDemand; }
    void SetFetchOnDemand(bool v) { m_fetchOnDemand = v; }
    /// Fetches the next packet; returns the number of rows received.
    int GetNextPacket();
    /// Whether the provider has rows not fetched yet.
    bool HasMoreRows() const;
    /// The records of the current view this dataset holds (rows not read yet are not in it).
    int LocalRecordCount() const { return int(m_view.size()); }
    /// Whether RecordCount counts rows not read yet (a query's count on the server, which costs
    /// about as much as reading them all); grids then show the rows held and read on as they
    /// scroll.
    virtual bool CountsRowsNotRead() const { return false; }
    TParams &Params() { return m_params; }
    void FetchParams() {}

    /// Makes an empty dataset from FieldDefs (no provider needed) and opens it.
    void CreateDataSet();
    /// Removes every record and the change log.
    void EmptyDataSet();
    /// All current records (deleted ones left out) with the field definitions.
    TDataPacket Data() const;
    /// Replaces the content with `packet` (no change log) and opens.
    void SetData(const TDataPacket &packet);
    /// Opens over a delta: one record per changed row with its UpdateStatus, OldValue and NewValue,
    /// deleted rows included. For resolvers and reconcile handlers.
    void LoadDelta(const TDeltaPacket &delta,
                   const std::map<int, std::vector<Variant>> &curValues = {});

    // The change log.
    bool LogChanges() const { return m_logChanges; }
    void SetLogChanges(bool v) { m_logChanges = v; }
    int ChangeCount() const;
    int SavePoint() const;
    /// Undoes every change made after `value` was read from SavePoint.
    void SetSavePoint(int value);
    void MergeChangeLog();
    void CancelUpdates();
    bool UndoLastChange(bool followChange);
    /// Undoes every change of the current record.
    void RevertRecord();
    TUpdateStatus UpdateStatus() const override;
    TUpdateStatusSet StatusFilter() const { return m_statusFilter; }
    /// Shows only records of these statuses (0: every record not deleted).
    void SetStatusFilter(TUpdateStatusSet filter);
    TDeltaPacket Delta() const;
    /// Sends the change log to the provider; returns the number of rows that failed. Failed rows
    /// stay in the change log (unless a reconcile handler says otherwise); the others are merged,
    /// unless the provider rolled everything back.
    int ApplyUpdates(int maxErrors);
    TReconcileErrorEvent OnReconcileError;
    /// While held, the rows ApplyUpdates writes stay in the change log (and are not sent
    /// again), so that when the transaction they went out in is rolled back they are still
    /// there for another try. Holds nest; EndHoldMerges of the outermost one decides.
    void BeginHoldMerges();
    /// Ends a hold: the rows written meanwhile are merged when `written`, else they stay in
    /// the change log as they were.
    void EndHoldMerges(bool written);
    bool HoldingMerges() const { return m_holdMerges > 0; }

    // Local sort.
    const QString &IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &names);
    const QString &IndexName() const { return m_indexName; }
    void SetIndexName(const QString &name);
    TIndexDefs &IndexDefs() { return m_indexDefs; }
    int IndexFieldCount() const { return int(m_indexKey.size()); }
    TField *IndexFields(int i) const;

    // Keys and ranges.
    void SetKey();
    void EditKey();
    bool GotoKey();
    void GotoNearest();
    bool FindKey(const TVariantArray &keyValues);
    void FindNearest(const TVariantArray &keyValues);
    bool KeyExclusive() const { return m_activeKey ? m_activeKey->Exclusive : false; }
    void SetKeyExclusive(bool v);
    int KeyFieldCount() const { return m_activeKey ? m_activeKey->FieldCount : 0; }
    void SetKeyFieldCount(int v);
    void SetRangeStart();
    void SetRangeEnd();
    void EditRangeStart();
    void EditRangeEnd();
    void ApplyRange();
    void CancelRange();
    void SetRange(const TVariantArray &startValues, const TVariantArray &endValues);
    bool RangeActive() const { return m_rangeActive; }
    TKeyBuffer &KeyBuffer(TKeyIndex index) { return m_keyBuffers[index]; }

    // Master-detail: the detail shows the records whose leading index fields (or the fields
    // named like MasterFields) equal the master's MasterFields.
    TDataSource *MasterSource() const { return m_masterLink.DataSource(); }
    void SetMasterSource(TDataSource *source);
    const QString &MasterFields() const { return m_masterLink.FieldNames(); }
    void SetMasterFields(const QString &names);
    TDataSource *GetDataSource() const override { return MasterSource(); }

    /// Shares `source`'s records and change log with a cursor of its own. Without `reset`, takes
    /// its index, filter, range and master settings too.
    void CloneCursor(TCustomClientDataSet *source, bool reset, bool keepSettings = false);
    bool IsClone() const { return m_isClone; }

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v);

    // Persistence.
    void SaveToStream(QIODevice &device) const;
    void LoadFromStream(QIODevice &device);
    void SaveToFile(const QString &fileName) const;
    void LoadFromFile(const QString &fileName);

    bool Locate(const QString &keyFields, const TVariantArray &keyValues,
                TLocateOptions options = {}) override;
    using TDataSet::Locate;
    Variant Lookup(const QString &keyFields, const TVariantArray &keyValues,
                   const QString &resultField) override;
    bool IsSequenced() const override { return true; }
    Variant GetOldValue(const TField *field) const override;
    Variant GetNewValue(const TField *field) const override;
    Variant GetCurValue(const TField *field) const override;
    void Resync() override;
    bool BookmarkValid(const TBookmark &bookmark) const override;
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) const override;

protected:
    /// The fields a new record takes from the master's current row (empty without a master
    /// link).
    std::vector<TField *> MasterLinkedFields() const;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    bool IsCursorOpen() const override;
    void InternalFirst() override;
    void InternalLast() override;
    bool InternalNextRecord() override;
    bool InternalPriorRecord() override;
    const Variant *ActiveValues() const override;
    int GetRecordCount() const override;
    int GetRecNo() const override;
    void InternalSetRecNo(int recNo) override;
    TBookmark InternalGetBookmark() const override;
    void InternalGotoBookmark(const TBookmark &bookmark) override;
    const Variant *RecordValuesAt(int recNo) const override;
    void InternalInitRecord(std::vector<Variant> &buffer) override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalRefresh() override;
    bool GetCanModify() const override;
    void FilterChanged() override;
    void OpenCursorComplete() override;
    void DoBeforeOpen() override;
    /// The master's current values changed: re-select the detail records.
    virtual void MasterChanged();
    virtual void MasterDisabled();

    int currentRecordId() const;

private:
    struct IndexKeyField
    {
        int valueIndex;
        bool descending;
        bool caseInsensitive;
    };
    void buildIndexKey();
    void rebuildView(bool keepPosition);
    bool recordVisible(int id);
    int compareRecords(int a, int b) const;
    int compareToKey(const Variant *values, const TKeyBuffer &key, int fieldCount,
                     bool partial) const;
    int keyFieldCount(const TKeyBuffer &key) const;
    void placeInView(int id, bool isNew = false);
    int fetchRows(int count);
    void fetchAll();
    void undoEntry(size_t index);
    void mergeRecords(const std::vector<int> &ids);
    void revertRecord(int id);
    void beginKeyEdit(TKeyIndex index, bool clear);
    int searchKey(bool nearest);
    void checkProviderOpen();
    void selectMasterValues();
    void fetchDetailRows(const std::vector<TField *> &masterFields);

    std::shared_ptr<clientdataset::Store> m_store;
    int m_holdMerges = 0;
    /// Records written while merges were held.
    std::vector<int> m_heldMerges;
    IProviderSupport *m_provider = nullptr;
    QString m_providerName;
    int m_packetRecords = -1;
    bool m_fetchOnDemand = true;
    bool m_logChanges = true;
    bool m_readOnly = false;
    bool m_isClone = false;
    TParams m_params;
    TUpdateStatusSet m_statusFilter = 0;
    std::vector<int> m_view;
    int m_pos = -1;
    QString m_indexFieldNames;
    QString m_indexName;
    TIndexDefs m_indexDefs;
    std::vector<IndexKeyField> m_indexKey;
    TKeyBuffer m_keyBuffers[kiSave + 1];
    TKeyBuffer *m_activeKey = nullptr;
    bool m_rangeActive = false;
    TMasterDataLink m_masterLink;
    std::vector<int> m_detailFieldIndexes;
    std::vector<Variant> m_masterValues;
    /// Master values whose detail rows were fetched (PacketRecords 0 with a master).
    std::vector<std::vector<Variant>> m_fetchedMasterKeys;
    bool m_masterFiltering = false;
    std::map<int, std::vector<Variant>> m_curValues;
    std::shared_ptr<clientdataset::Store> m_pendingStore;
};

class TClientDataSet : public TCustomClientDataSet
{
    Q_OBJECT
public:
    explicit TClientDataSet(QObject *AOwner = nullptr) : TCustomClientDataSet(AOwner) {}
};
