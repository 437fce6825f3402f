/*
 * Keeps a dataset's rows in memory, with a log of the changes made to them, and presents them
 * through a view. Rows enter a Store from a provider in packets, or ready-made from a packet, a
 * stream or another dataset through m_pendingStore, which the next open takes over. A record's id
 * is its index in Store::records, and m_view lists the ids that pass the status, master, range and
 * filter tests, in index order, with m_pos as the cursor. Edits change the record and append to
 * the log, which undo, Delta and ApplyUpdates then read. Code that alters records, the index key
 * or a filter must rebuild the view afterwards.
 */
#include "platform/dataset/ClientDataSet.h"

#include <QDataStream>
#include <QFile>
#include <QPointer>
#include <algorithm>
#include <cstring>
#include <deque>

using namespace dataset_messages;

IProviderSupport::~IProviderSupport() = default;

namespace clientdataset {

// Bits in Record::flags; the first three also serve as LogEntry::kind. They can combine: a record
// inserted and then deleted with logging on holds 1 | 4 = 5. SaveToStream writes them as they are,
// so changing a value would make existing files read wrongly. rfDropped marks a record that is
// gone for good but keeps its slot, because the ids in the log, the views and the bookmarks are
// positions in the deque.
enum : quint8 { rfInserted = 1, rfModified = 2, rfDeleted = 4, rfDropped = 8 };

struct Record
{
    std::vector<Variant> values;
    /// The values as read, kept once the record is first modified.
    std::vector<Variant> original;
    // Zero means the record has no pending change.
    quint8 flags = 0;
};

// One change to one record, holding what undoEntry needs to take it back. A record edited three
// times has three entries, and undoing them from newest to oldest leads back through each state.
struct LogEntry
{
    // Index into Store::records. It is used without a bounds check wherever the log is walked, so
    // LoadFromStream checks it on the way in.
    int record;
    quint8 kind;
    quint8 flagsBefore;
    // Filled for rfModified entries only; an insert or a delete is undone through the flags alone.
    std::vector<Variant> valuesBefore;
};

/// Records and change log, shared by a dataset and its clones.
struct Store
{
    std::vector<TFieldDef> defs;
    /// A deque: appending a fetched packet never moves the records read before it.
    std::deque<Record> records;
    std::vector<LogEntry> log;
    // True while the provider may have further rows. It is set when the provider is opened and
    // then takes the result of each PSGetRecords call.
    bool more = false;

    /// The provider, or nullptr once it is gone: a provider that is a QObject may be destroyed
    /// before the dataset (siblings under one owner go in creation order).
    IProviderSupport *liveProvider() const
    {
        return providerIsObject && !providerObject ? nullptr : provider;
    }
    void setProvider(IProviderSupport *p)
    {
        provider = p;
        // The QPointer turns null when the object is destroyed. The flag beside it remembers that
        // there was an object, since otherwise a provider that never was a QObject would look the
        // same as one already destroyed.
        providerObject = dynamic_cast<QObject *>(p);
        providerIsObject = providerObject != nullptr;
    }

private:
    IProviderSupport *provider = nullptr;
    QPointer<QObject> providerObject;
    bool providerIsObject = false;
};

// The order of the tests is the precedence: deleted wins over inserted, and inserted over
// modified. Flags 2 | 4 = 6, a record edited and then deleted, give usDeleted.
TUpdateStatus statusOf(const Record &r)
{
    if (r.flags & rfDeleted)
        return usDeleted;
    if (r.flags & rfInserted)
        return usInserted;
    if (r.flags & rfModified)
        return usModified;
    return usUnmodified;
}

} // namespace clientdataset

using namespace clientdataset;

namespace {

const QString SNoIndex = QStringLiteral("No index currently active");
const QString SApplyFirst = QStringLiteral("Must apply updates before refreshing data");
const QString SBadFormat = QStringLiteral("Invalid data packet: %1");
constexpr quint32 FileMagic = 0x54484344;
constexpr quint16 FileVersion = 1;

// Writes the kind as one byte and then the payload in the type that readVariant expects for that
// kind. Unassigned and Null have no payload but stay distinct kinds, because an unassigned value
// means "no value given" in this class while null is a value. A new kind needs a case in both
// functions.
void writeVariant(QDataStream &out, const Variant &v)
{
    out << quint8(v.kind());
    switch (v.kind()) {
    case Variant::Unassigned:
    case Variant::Null:
        break;
    case Variant::Int32:
        out << qint32(v.toInt());
        break;
    case Variant::Int64:
        out << qint64(v.toInt64());
        break;
    case Variant::Double:
        out << v.toDouble();
        break;
    case Variant::DecimalKind:
        out << qint64(v.toDecimal().raw());
        break;
    case Variant::Bool:
        out << v.toBool();
        break;
    case Variant::DateTime:
        out << v.toDateTime().value();
        break;
    case Variant::String:
        out << v.toString();
        break;
    case Variant::Bytes:
        out << v.toBytes();
        break;
    }
}

Variant readVariant(QDataStream &in)
{
    quint8 kind = 0;
    in >> kind;
    switch (Variant::Kind(kind)) {
    case Variant::Unassigned:
        return Variant();
    case Variant::Null:
        return Variant::null();
    case Variant::Int32: {
        qint32 x;
        in >> x;
        return Variant(int(x));
    }
    case Variant::Int64: {
        qint64 x;
        in >> x;
        return Variant(x);
    }
    case Variant::Double: {
        double x;
        in >> x;
        return Variant(x);
    }
    case Variant::DecimalKind: {
        qint64 x;
        in >> x;
        return Variant(Decimal::fromRaw(x));
    }
    case Variant::Bool: {
        bool x;
        in >> x;
        return Variant(x);
    }
    case Variant::DateTime: {
        double x;
        in >> x;
        return Variant(TDateTime(x));
    }
    case Variant::String: {
        QString x;
        in >> x;
        return Variant(x);
    }
    case Variant::Bytes: {
        QByteArray x;
        in >> x;
        return Variant(x);
    }
    }
    // An unknown kind cannot be skipped, as the length of its payload is not known, so reading
    // stops here.
    throw EDatabaseError(SBadFormat.arg(QStringLiteral("unknown value kind %1").arg(kind)));
}

void writeValues(QDataStream &out, const std::vector<Variant> &values)
{
    out << quint32(values.size());
    for (const Variant &v : values)
        writeVariant(out, v);
}

std::vector<Variant> readValues(QDataStream &in)
{
    quint32 n = 0;
    in >> n;
    // The limit is tested before the reserve below, so that a damaged count ends in an error
    // instead of a huge allocation.
    if (in.status() != QDataStream::Ok || n > 100000)
        throw EDatabaseError(SBadFormat.arg(QStringLiteral("value count")));
    std::vector<Variant> values;
    values.reserve(n);
    for (quint32 i = 0; i < n; ++i)
        values.push_back(readVariant(in));
    return values;
}

// A bookmark is the raw bytes of the record id. It therefore survives sorting and filtering, which
// move a record within the view but leave its id alone, and it also fits a clone, which shares the
// same records.
TBookmark makeBookmark(int id)
{
    return TBookmark(reinterpret_cast<const char *>(&id), sizeof id);
}

int bookmarkId(const TBookmark &b)
{
    // A bookmark of another size yields -1, which viewPositionOf reports as not found.
    if (b.size() != sizeof(int))
        return -1;
    int id;
    // Copied bytewise, because the bookmark's data need not be aligned for an int.
    std::memcpy(&id, b.constData(), sizeof id);
    return id;
}

/// The record's position in `view`; -1 when it is not there. Searched outward from the cursor:
/// a bookmark is most often of a record near it, and walking back through records just appended
/// (taking them back one by one) then costs a step each instead of a search of the whole view.
int viewPositionOf(const std::vector<int> &view, int cursor, int id)
{
    if (id < 0)
        return -1;
    const int count = int(view.size());
    // The cursor may stand at -1 or one past the end, so it is brought into the view first. With
    // 10 records and the cursor at 8, the positions are tried in the order 8, 7, 9, 6, 5 and so on
    // down to 0. For an empty view the centre is 0 and the loop does not run.
    const int centre = std::clamp(cursor, 0, std::max(0, count - 1));
    for (int distance = 0; distance < count; ++distance) {
        const int below = centre - distance;
        const int above = centre + distance;
        if (below < 0 && above >= count)
            break;
        if (below >= 0 && view[size_t(below)] == id)
            return below;
        if (above < count && distance > 0 && view[size_t(above)] == id)
            return above;
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------- index definitions

TIndexDef &TIndexDefs::Add(const QString &name, const QString &fields, TIndexOptions options)
{
    TIndexDef &d = AddIndexDef();
    d.Name = name;
    d.Fields = fields;
    d.Options = options;
    return d;
}

TIndexDef &TIndexDefs::AddIndexDef()
{
    m_items.emplace_back();
    return m_items.back();
}

// Names match without regard to case, and the first match wins when two definitions share a name.
int TIndexDefs::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const TIndexDef *TIndexDefs::Find(const QString &name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &m_items[size_t(i)];
}

// ---------------------------------------------------------------- construction

TCustomClientDataSet::TCustomClientDataSet(QObject *AOwner) : TDataSet(AOwner), m_masterLink(this)
{
    // Both callbacks capture this, so the link has to be detached before the dataset goes, as the
    // destructor does.
    m_masterLink.OnMasterChange = [this] { MasterChanged(); };
    m_masterLink.OnMasterDisable = [this] { MasterDisabled(); };
}

TCustomClientDataSet::~TCustomClientDataSet()
{
    // Detached first, so that no event from the master reaches a dataset whose records are already
    // released.
    m_masterLink.SetDataSource(nullptr);
    if (Active()) {
        try {
            InternalClose();
        } catch (...) {
            // A destructor must not throw; the records go with the dataset either way.
        }
    }
}

// ---------------------------------------------------------------- open and close

void TCustomClientDataSet::DoBeforeOpen()
{
    TDataSet::DoBeforeOpen();
}

void TCustomClientDataSet::checkProviderOpen()
{
    if (!m_provider)
        throw EDatabaseError(SNoFieldDefs);
}

// Fills the field definitions without opening the cursor. A waiting store supplies its own and is
// left in place for InternalOpen; otherwise the provider is opened just long enough to report its
// fields and closed again.
void TCustomClientDataSet::InternalInitFieldDefs()
{
    if (m_pendingStore) {
        FieldDefs().Clear();
        for (const TFieldDef &d : m_pendingStore->defs)
            FieldDefs().AddFieldDef() = d;
        return;
    }
    checkProviderOpen();
    const std::vector<TFieldDef> defs = m_provider->PSOpen(m_params);
    m_provider->PSClose();
    FieldDefs().Clear();
    for (const TFieldDef &d : defs)
        FieldDefs().AddFieldDef() = d;
}

// Obtains the store and the first rows but leaves the view alone: fetchRows skips it while the
// state is dsOpening, and OpenCursorComplete builds it once. A PacketRecords below 0 reads
// everything, above 0 reads one packet, and 0 reads nothing yet.
void TCustomClientDataSet::InternalOpen()
{
    // Rows fetched from the provider come padded to the width; only a store made elsewhere
    // (data set in, a file, a clone) may hold shorter ones.
    bool padRecords = false;
    if (m_pendingStore) {
        m_store = std::move(m_pendingStore);
        m_pendingStore.reset();
        padRecords = true;
    } else {
        checkProviderOpen();
        m_store = std::make_shared<Store>();
        m_store->defs = m_provider->PSOpen(m_params);
        m_store->setProvider(m_provider);
        m_store->more = true;
        if (m_packetRecords < 0)
            fetchRows(-1);
        else if (m_packetRecords > 0)
            fetchRows(m_packetRecords);
    }
    FieldDefs().Clear();
    for (size_t i = 0; i < m_store->defs.size(); ++i) {
        TFieldDef &d = FieldDefs().AddFieldDef();
        d = m_store->defs[i];
        // Field numbers are positions in the store's definitions counted from 1, whatever the
        // source said. IndexFields relies on this when it turns a value index into a field number.
        d.FieldNo = int(i) + 1;
    }
    // Values are read by index without checking the length, so a short record must be filled with
    // nulls before anything looks at it.
    if (padRecords)
        for (Record &r : m_store->records)
            if (r.values.size() < m_store->defs.size())
                r.values.resize(m_store->defs.size(), Variant::null());
    // Key buffers are as wide as a record, because compareToKey and keyFieldCount index them with
    // the same value index as the record. This also wipes earlier key values, which is why
    // CloneCursor copies its buffers after Open.
    for (TKeyBuffer &k : m_keyBuffers)
        k.Values.assign(m_store->defs.size(), Variant::null());
}

void TCustomClientDataSet::OpenCursorComplete()
{
    // The order matters: selectMasterValues pairs master fields with the index key by position,
    // and rebuildView needs both the key and the master values.
    buildIndexKey();
    m_masterFiltering = false;
    if (m_masterLink.DataSource())
        selectMasterValues();
    rebuildView(false);
    m_pos = -1;
}

// Releases this dataset's share of the store and everything that refers to its ids. The provider
// is closed only by the last holder, so closing a clone leaves the others able to go on fetching.
void TCustomClientDataSet::InternalClose()
{
    if (m_store && m_store->liveProvider() && m_store.use_count() == 1)
        m_store->liveProvider()->PSClose();
    m_store.reset();
    m_fetchedMasterKeys.clear();
    m_view.clear();
    m_pos = -1;
    m_indexKey.clear();
    m_activeKey = nullptr;
    m_keyBuffer = nullptr;
    m_writableKeyBuffer = nullptr;
    m_curValues.clear();
}

bool TCustomClientDataSet::IsCursorOpen() const
{
    return m_store != nullptr;
}

// Opens an empty dataset that has no rows to fetch. With no field definitions present they are
// made from the data fields; calculated and other kinds of field take no room in a record and are
// left out.
void TCustomClientDataSet::CreateDataSet()
{
    CheckInactive();
    if (FieldDefs().Count() == 0) {
        for (TField *f : Fields())
            if (f->FieldKind() == fkData) {
                TFieldDef &d =
                    FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
                d.Precision = f->Precision();
                d.Origin = f->Origin();
                d.ProviderFlags = f->ProviderFlags();
            }
    }
    if (FieldDefs().Count() == 0)
        throw EDatabaseError(SNoFieldDefs);
    auto store = std::make_shared<Store>();
    for (const TFieldDef &d : FieldDefs())
        store->defs.push_back(d);
    m_pendingStore = store;
    Open();
}

void TCustomClientDataSet::EmptyDataSet()
{
    CheckActive();
    if (IsEditing())
        Cancel();
    // Records and log go together, since log entries and view entries are indexes into the
    // records.
    m_store->records.clear();
    m_store->log.clear();
    m_view.clear();
    m_pos = -1;
    Resync();
}

// Returns the current values of the records fetched so far, ignoring the filter, range and master.
// Pending edits are included but not marked as such, so a dataset filled from this packet starts
// with an empty change log.
TDataPacket TCustomClientDataSet::Data() const
{
    TDataPacket packet;
    if (!m_store)
        return packet;
    packet.FieldDefs = m_store->defs;
    for (const Record &r : m_store->records)
        if (!(r.flags & (rfDeleted | rfDropped)))
            packet.Rows.push_back(r.values);
    return packet;
}

void TCustomClientDataSet::SetData(const TDataPacket &packet)
{
    Close();
    auto store = std::make_shared<Store>();
    store->defs = packet.FieldDefs;
    for (const auto &row : packet.Rows)
        store->records.push_back(Record{row, {}, 0});
    m_pendingStore = store;
    Open();
}

// Opens a delta packet as a dataset whose records keep their change status. Each row becomes the
// record with the same index, and curValues is keyed by that index too.
void TCustomClientDataSet::LoadDelta(const TDeltaPacket &delta,
                                     const std::map<int, std::vector<Variant>> &curValues)
{
    Close();
    auto store = std::make_shared<Store>();
    store->defs = delta.FieldDefs;
    for (const TDeltaRow &row : delta.Rows) {
        Record r;
        switch (row.UpdateStatus) {
        case usInserted:
            r.values = row.NewValues;
            r.flags = rfInserted;
            break;
        case usModified:
            r.values = row.NewValues;
            r.original = row.OldValues;
            r.flags = rfModified;
            break;
        case usDeleted:
            r.values = row.OldValues;
            r.flags = rfDeleted;
            break;
        default:
            r.values = row.NewValues.empty() ? row.OldValues : row.NewValues;
            break;
        }
        store->records.push_back(std::move(r));
    }
    m_pendingStore = store;
    // With the default filter of 0 the deleted rows would be hidden, and row i would no longer be
    // record number i + 1, which ApplyUpdates counts on.
    m_statusFilter = AllUpdateStatuses;
    Open();
    // Stored after Open, because the Close above clears the map when a dataset was open.
    m_curValues = curValues;
}

// ---------------------------------------------------------------- fetching

bool TCustomClientDataSet::HasMoreRows() const
{
    return m_store && m_store->liveProvider() && m_store->more;
}

// Reads up to count rows, or all of them for -1, and appends them to the store and to this
// dataset's view. The result is the number of rows read, which can be larger than the number that
// became visible. With nothing left to read, or the provider gone, it returns 0.
int TCustomClientDataSet::fetchRows(int count)
{
    if (!m_store || !m_store->liveProvider() || !m_store->more)
        return 0;
    std::vector<std::vector<Variant>> rows;
    // Room for an ordinary packet up front; a huge PacketRecords grows as it reads.
    if (count > 0)
        rows.reserve(size_t(std::min(count, 1024)));
    m_store->more = m_store->liveProvider()->PSGetRecords(count, rows);
    const size_t width = m_store->defs.size();
    const size_t first = m_store->records.size();
    for (auto &row : rows) {
        if (row.size() < width)
            row.resize(width, Variant::null());
        m_store->records.push_back(Record{std::move(row), {}, 0});
    }
    // The provider is closed as soon as it reports the last row, without waiting for the dataset
    // to close.
    if (!m_store->more)
        m_store->liveProvider()->PSClose();
    if (IsCursorOpen() && State() != dsOpening) {
        // Without an index the new rows simply follow those already shown, so only they are tested
        // and the cursor keeps its place. With an index they may belong anywhere, and the whole
        // view is sorted again.
        if (m_indexKey.empty()) {
            for (size_t id = first; id < m_store->records.size(); ++id)
                if (recordVisible(int(id)))
                    m_view.push_back(int(id));
        } else {
            rebuildView(true);
        }
    }
    return int(rows.size());
}

void TCustomClientDataSet::fetchAll()
{
    // Loops because a provider may return less than everything in one call; the loop ends when it
    // reports no more rows or is destroyed.
    while (HasMoreRows())
        fetchRows(-1);
}

int TCustomClientDataSet::GetNextPacket()
{
    CheckActive();
    return fetchRows(m_packetRecords > 0 ? m_packetRecords : -1);
}

// ---------------------------------------------------------------- the view

int TCustomClientDataSet::currentRecordId() const
{
    if (m_pos < 0 || m_pos >= int(m_view.size()))
        return -1;
    return m_view[size_t(m_pos)];
}

// Decides whether a record belongs in the view. It reads the master values, the active range and
// the index key, so these must be up to date before a rebuild.
bool TCustomClientDataSet::recordVisible(int id)
{
    const Record &r = m_store->records[size_t(id)];
    if (r.flags & rfDropped)
        return false;
    // A status filter of 0 is the ordinary case: every status but deleted is shown. Otherwise just
    // the chosen statuses are.
    if (m_statusFilter == 0) {
        if (r.flags & rfDeleted)
            return false;
    } else {
        if (!(m_statusFilter & UpdateStatusBit(statusOf(r))))
            return false;
        // A record inserted and deleted again before it was applied never reached the provider, so
        // it is not shown among the deleted ones either.
        if ((r.flags & rfDeleted) && (r.flags & rfInserted))
            return false;
    }
    const Variant *values = r.values.data();
    if (m_masterFiltering) {
        for (size_t k = 0; k < m_detailFieldIndexes.size(); ++k) {
            const Variant &mv = m_masterValues[k];
            if (mv.isUnassigned())
                return false;
            if (Variant::compare(values[m_detailFieldIndexes[k]], mv) != 0)
                return false;
        }
    }
    // The bounds are compared in index order. On a descending index the start is therefore the
    // larger value: with start 20 and end 10, the value 15 compares as after 20 and before 10, and
    // is kept. A bound with no key fields is open, and an exclusive bound also rejects values
    // equal to it.
    if (m_rangeActive && !m_indexKey.empty()) {
        const TKeyBuffer &start = m_keyBuffers[kiCurRangeStart];
        const int ns = keyFieldCount(start);
        if (ns > 0) {
            const int c = compareToKey(values, start, ns, false);
            if (c < 0 || (c == 0 && start.Exclusive))
                return false;
        }
        const TKeyBuffer &end = m_keyBuffers[kiCurRangeEnd];
        const int ne = keyFieldCount(end);
        if (ne > 0) {
            const int c = compareToKey(values, end, ne, false);
            if (c > 0 || (c == 0 && end.Exclusive))
                return false;
        }
    }
    // The filter runs last, so it is evaluated only for records that passed every other test.
    if (HasFilter() && !RecordPassesFilter(values))
        return false;
    return true;
}

int TCustomClientDataSet::compareRecords(int a, int b) const
{
    const Variant *va = m_store->records[size_t(a)].values.data();
    const Variant *vb = m_store->records[size_t(b)].values.data();
    for (const IndexKeyField &k : m_indexKey) {
        int c = Variant::compare(va[k.valueIndex], vb[k.valueIndex], k.caseInsensitive);
        if (c != 0)
            return k.descending ? -c : c;
    }
    return 0;
}

// Compares a record with the first fieldCount fields of a key. The sign follows index order,
// reversed for a descending field exactly as in compareRecords; the binary search in searchKey
// depends on the two agreeing.
int TCustomClientDataSet::compareToKey(const Variant *values, const TKeyBuffer &key, int fieldCount,
                                       bool partial) const
{
    for (int i = 0; i < fieldCount && size_t(i) < m_indexKey.size(); ++i) {
        const IndexKeyField &k = m_indexKey[size_t(i)];
        const Variant &v = values[k.valueIndex];
        const Variant &kv = key.Values[size_t(k.valueIndex)];
        int c;
        const QString *vs = v.stringPtr();
        if (partial && vs && kv.stringPtr() &&
            vs->startsWith(*kv.stringPtr(),
                           k.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive))
            c = 0;
        else
            c = Variant::compare(v, kv, k.caseInsensitive);
        if (c != 0)
            return k.descending ? -c : c;
    }
    return 0;
}

// The number of key fields that take part in a comparison. An explicit FieldCount is used up to
// the size of the index; otherwise the leading fields that are not null count. For an index on
// three fields with the values 5, null, 7 the result is 1, as the count stops at the first gap.
int TCustomClientDataSet::keyFieldCount(const TKeyBuffer &key) const
{
    const int n = int(m_indexKey.size());
    if (key.FieldCount > 0)
        return std::min(key.FieldCount, n);
    int count = 0;
    while (count < n && !key.Values[size_t(m_indexKey[size_t(count)].valueIndex)].isNull())
        ++count;
    return count;
}

// Makes the view afresh from all the records. With keepPosition the cursor stays on the same
// record wherever it has moved to; without it the cursor goes before the first record.
void TCustomClientDataSet::rebuildView(bool keepPosition)
{
    // A sorted view is right only over every row: rows read later would sort in among those
    // already shown, and a grid would show rows it never read. The rest is read with the key
    // set aside, so that it is sorted once, below.
    if (!m_indexKey.empty() && m_fetchOnDemand && HasMoreRows()) {
        decltype(m_indexKey) key;
        key.swap(m_indexKey);
        try {
            fetchAll();
        } catch (...) {
            // A failed fetch must not leave the dataset without its index key.
            m_indexKey.swap(key);
            throw;
        }
        m_indexKey.swap(key);
    }
    const int current = keepPosition ? currentRecordId() : -1;
    const int oldPos = m_pos;
    m_view.clear();
    if (!m_store)
        return;
    const int n = int(m_store->records.size());
    m_view.reserve(size_t(n));
    for (int id = 0; id < n; ++id)
        if (recordVisible(id))
            m_view.push_back(id);
    // The sort is stable, so records with equal keys keep the order of their ids, that is, the
    // order in which they were stored.
    if (!m_indexKey.empty())
        std::stable_sort(m_view.begin(), m_view.end(),
                         [this](int a, int b) { return compareRecords(a, b) < 0; });
    if (!keepPosition) {
        m_pos = -1;
        return;
    }
    if (current >= 0) {
        auto it = std::find(m_view.begin(), m_view.end(), current);
        if (it != m_view.end()) {
            m_pos = int(it - m_view.begin());
            return;
        }
    }
    // The current record has left the view, so the cursor keeps its position, limited to the last
    // record. Position 4 in a view that shrank to 3 records becomes 2, and an empty view gives -1.
    m_pos = std::min(std::max(oldPos, 0), int(m_view.size()) - 1);
}

// Puts a stored record where it belongs in the view and moves the cursor to it. It does not ask
// recordVisible, so a record that fails the filter stays in the view until the next rebuild.
void TCustomClientDataSet::placeInView(int id, bool isNew)
{
    // A record just stored cannot be in the view yet; skipping the search keeps appends linear.
    if (!isNew) {
        // The old entry is removed before the search below: its key may have changed, and a record
        // out of order would mislead the binary search.
        auto found = std::find(m_view.begin(), m_view.end(), id);
        if (found != m_view.end())
            m_view.erase(found);
    }
    size_t pos;
    if (!m_indexKey.empty()) {
        // The upper bound places the record after those with an equal key.
        pos = size_t(std::upper_bound(m_view.begin(), m_view.end(), id,
                                      [this](int a, int b) { return compareRecords(a, b) < 0; }) -
                     m_view.begin());
    } else if (InsertIsAppend() || State() != dsInsert) {
        pos =
            State() == dsInsert ? m_view.size() : size_t(std::clamp(m_pos, 0, int(m_view.size())));
    } else {
        pos = size_t(std::clamp(m_pos, 0, int(m_view.size())));
    }
    m_view.insert(m_view.begin() + std::ptrdiff_t(pos), id);
    m_pos = int(pos);
}

// Translates the index name or the field list into value indexes with a direction and a case rule
// for each field. A named index takes precedence. Its options apply to all of its fields, while
// DescFields and CaseInsFields pick out single ones. An unknown index, or a field that is not a
// data field, raises an error.
void TCustomClientDataSet::buildIndexKey()
{
    m_indexKey.clear();
    QStringList names, desc, ci;
    bool allDesc = false, allCi = false;
    if (!m_indexName.isEmpty()) {
        const TIndexDef *def = m_indexDefs.Find(m_indexName);
        if (!def)
            throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(m_indexName));
        names = SplitFieldNames(def->Fields);
        desc = SplitFieldNames(def->DescFields);
        ci = SplitFieldNames(def->CaseInsFields);
        allDesc = def->Options.testFlag(ixDescending);
        allCi = def->Options.testFlag(ixCaseInsensitive);
    } else {
        names = SplitFieldNames(m_indexFieldNames);
    }
    for (const QString &n : names) {
        TField *f = FieldByName(n);
        // Comparisons read the stored values directly, and only data fields have a place there.
        if (f->FieldKind() != fkData)
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be used in an index").arg(n));
        m_indexKey.push_back(IndexKeyField{f->ValueIndex(),
                                           allDesc || desc.contains(n, Qt::CaseInsensitive),
                                           allCi || ci.contains(n, Qt::CaseInsensitive)});
    }
}

// ---------------------------------------------------------------- cursor

void TCustomClientDataSet::InternalFirst()
{
    // One before the first record, so that InternalNextRecord then steps onto position 0.
    m_pos = -1;
}

void TCustomClientDataSet::InternalLast()
{
    if (m_fetchOnDemand)
        fetchAll();
    // One past the last record, so that InternalPriorRecord steps onto it. With fetch on demand
    // the remaining rows are read first, or this would be merely the last one fetched.
    m_pos = int(m_view.size());
}

bool TCustomClientDataSet::InternalNextRecord()
{
    if (m_pos + 1 < int(m_view.size())) {
        ++m_pos;
        return true;
    }
    if (m_fetchOnDemand && HasMoreRows()) {
        const int before = int(m_view.size());
        // A packet can consist entirely of records the filter hides. Stopping after one would
        // report the end of the data although later packets still hold visible rows.
        while (HasMoreRows() && int(m_view.size()) == before)
            fetchRows(m_packetRecords > 0 ? m_packetRecords : -1);
        if (m_pos + 1 < int(m_view.size())) {
            ++m_pos;
            return true;
        }
    }
    return false;
}

bool TCustomClientDataSet::InternalPriorRecord()
{
    if (m_pos > int(m_view.size()))
        m_pos = int(m_view.size());
    if (m_pos - 1 >= 0) {
        --m_pos;
        return true;
    }
    return false;
}

// Points into the record itself. Further fetches leave the pointer valid, but posting to this
// record, undoing a change or clearing the store does not.
const Variant *TCustomClientDataSet::ActiveValues() const
{
    if (m_pos < 0 || m_pos >= int(m_view.size()))
        return nullptr;
    return m_store->records[size_t(m_view[size_t(m_pos)])].values.data();
}

int TCustomClientDataSet::GetRecordCount() const
{
    return int(m_view.size());
}

int TCustomClientDataSet::GetRecNo() const
{
    return currentRecordId() >= 0 ? m_pos + 1 : 0;
}

void TCustomClientDataSet::InternalSetRecNo(int recNo)
{
    // Fetches just enough packets to reach the number asked for. A number beyond the end then
    // lands on the last record, and one below 1 on the first.
    while (recNo > int(m_view.size()) && m_fetchOnDemand && HasMoreRows())
        fetchRows(m_packetRecords > 0 ? m_packetRecords : -1);
    m_pos = std::clamp(recNo - 1, 0, std::max(0, int(m_view.size()) - 1));
}

TBookmark TCustomClientDataSet::InternalGetBookmark() const
{
    const int id = currentRecordId();
    return id < 0 ? TBookmark() : makeBookmark(id);
}

void TCustomClientDataSet::InternalGotoBookmark(const TBookmark &bookmark)
{
    const int position = viewPositionOf(m_view, m_pos, bookmarkId(bookmark));
    if (position < 0)
        throw EDatabaseError(SBookmarkNotFound);
    m_pos = position;
}

bool TCustomClientDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    return viewPositionOf(m_view, m_pos, bookmarkId(bookmark)) >= 0;
}

int TCustomClientDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    if (a.isEmpty() || b.isEmpty())
        return TDataSet::CompareBookmarks(a, b);
    // A bookmark no longer in the view sorts after every other, as a search to the end did.
    const auto place = [this](const TBookmark &bookmark) {
        const int position = viewPositionOf(m_view, m_pos, bookmarkId(bookmark));
        return position < 0 ? int(m_view.size()) : position;
    };
    const int pa = place(a);
    const int pb = place(b);
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// Reads a record by its number in the view, counted from 1, without moving the cursor. Numbers
// past the fetched rows give nullptr; nothing is fetched here.
const Variant *TCustomClientDataSet::RecordValuesAt(int recNo) const
{
    if (!m_store || recNo < 1 || recNo > int(m_view.size()))
        return nullptr;
    return m_store->records[size_t(m_view[size_t(recNo - 1)])].values.data();
}

// ---------------------------------------------------------------- editing

bool TCustomClientDataSet::GetCanModify() const
{
    return !m_readOnly;
}

void TCustomClientDataSet::SetReadOnly(bool v)
{
    if (v == m_readOnly)
        return;
    // An edit in progress is settled while the dataset can still be modified.
    if (v && Active())
        CheckBrowseMode();
    m_readOnly = v;
    if (Active())
        DataEvent(deDataSetChange);
}

// The detail fields whose values the current master record dictates. When the master has no record
// its values are unassigned and the list is empty.
std::vector<TField *> TCustomClientDataSet::MasterLinkedFields() const
{
    std::vector<TField *> fields;
    if (m_masterFiltering)
        for (size_t k = 0; k < m_detailFieldIndexes.size(); ++k)
            if (!m_masterValues[k].isUnassigned())
                for (TField *field : Fields())
                    if (field->ValueIndex() == m_detailFieldIndexes[k])
                        fields.push_back(field);
    return fields;
}

void TCustomClientDataSet::InternalInitRecord(std::vector<Variant> &buffer)
{
    TDataSet::InternalInitRecord(buffer);
    // A new detail record starts with the master's values in the linked fields; without them the
    // master test in recordVisible would hide it at the next rebuild.
    if (m_masterFiltering)
        for (size_t k = 0; k < m_detailFieldIndexes.size(); ++k)
            if (!m_masterValues[k].isUnassigned())
                buffer[size_t(m_detailFieldIndexes[k])] = m_masterValues[k];
}

// Stores the edit buffer as a new record or over the current one. Take a price of 10 edited to 12
// and then to 15: original stays 10, while the log holds 10 with flags 0 and 12 with flags 2. Undo
// can then go back one step at a time, and Delta still sends a single row, from 10 to 15.
void TCustomClientDataSet::InternalPost()
{
    std::vector<Variant> &buffer = EditBuffer();
    if (State() == dsInsert) {
        const int id = int(m_store->records.size());
        m_store->records.push_back(Record{buffer, {}, quint8(m_logChanges ? rfInserted : 0)});
        if (m_logChanges)
            m_store->log.push_back(LogEntry{id, rfInserted, 0, {}});
        placeInView(id, true);
        return;
    }
    const int id = currentRecordId();
    if (id < 0)
        throw EDatabaseError(SRecordNotFound);
    Record &r = m_store->records[size_t(id)];
    if (m_logChanges) {
        m_store->log.push_back(LogEntry{id, rfModified, r.flags, r.values});
        // The original is taken at the first change only. A record inserted here has none, because
        // the provider holds no earlier version of it, and it goes on counting as inserted.
        if (!(r.flags & (rfModified | rfInserted))) {
            r.original = r.values;
            r.flags |= rfModified;
        }
    }
    r.values = buffer;
    // The edit may have changed the key, so the record is sorted in again. Without an index its
    // place does not depend on its values.
    if (!m_indexKey.empty())
        placeInView(id);
}

void TCustomClientDataSet::InternalDelete()
{
    const int id = currentRecordId();
    if (id < 0)
        throw EDatabaseError(SRecordNotFound);
    Record &r = m_store->records[size_t(id)];
    if (m_logChanges) {
        // The flags from before are logged, so that undoing the delete restores an earlier insert
        // or modify status.
        m_store->log.push_back(LogEntry{id, rfDeleted, r.flags, {}});
        r.flags |= rfDeleted;
    } else {
        // With no log there is nothing to undo or to send, so the record is dropped at once.
        r.flags = rfDropped;
    }
    // The record leaves the view unless deleted records are on display. The cursor then rests on
    // the one that followed, or on the new last record if the deleted one was last.
    if (m_statusFilter == 0 || !(m_statusFilter & UpdateStatusBit(usDeleted)) ||
        (r.flags & rfDropped)) {
        m_view.erase(m_view.begin() + m_pos);
        if (m_pos >= int(m_view.size()))
            m_pos = int(m_view.size()) - 1;
    }
}

// Reads the rows again from the provider. This happens only while this dataset is the sole holder
// of the store, since clearing the records would invalidate the ids in a clone's view. Otherwise
// the call does nothing.
void TCustomClientDataSet::InternalRefresh()
{
    if (!m_store)
        return;
    if (m_store->liveProvider() && m_store.use_count() == 1) {
        // Log entries refer to records by id, and those records are about to be discarded.
        if (!m_store->log.empty())
            throw EDatabaseError(SApplyFirst);
        const int pos = m_pos;
        const size_t fetched = m_store->records.size();
        m_store->records.clear();
        // Forgetting these keys makes fetchDetailRows ask the provider again for the current
        // master record.
        m_fetchedMasterKeys.clear();
        if (m_packetRecords == 0 && m_masterLink.DataSource()) {
            selectMasterValues();
        } else {
            m_store->liveProvider()->PSOpen(m_params);
            m_store->more = true;
            if (m_packetRecords < 0)
                fetchRows(-1);
            else
                while (m_store->records.size() <
                           std::max<size_t>(fetched, size_t(std::max(m_packetRecords, 1))) &&
                       HasMoreRows())
                    fetchRows(m_packetRecords > 0 ? m_packetRecords : -1);
        }
        rebuildView(false);
        // The position is restored by number, as the fresh records have new ids.
        m_pos = std::clamp(pos, -1, int(m_view.size()) - 1);
        if (m_pos < 0 && !m_view.empty())
            m_pos = 0;
    }
}

void TCustomClientDataSet::Resync()
{
    // While editing or inserting, the cursor must stay where the edit buffer belongs, so the view
    // is rebuilt in browse state only. Methods here that have just rebuilt it call
    // TDataSet::Resync directly to avoid doing so twice.
    if (Active() && State() == dsBrowse)
        rebuildView(true);
    TDataSet::Resync();
}

void TCustomClientDataSet::FilterChanged()
{
    rebuildView(false);
    First();
}

// ---------------------------------------------------------------- change log

int TCustomClientDataSet::ChangeCount() const
{
    return m_store ? int(m_store->log.size()) : 0;
}

// A save point is the length of the log at that moment. Merging takes entries out of the log, so a
// save point from before a merge may no longer mark the same change.
int TCustomClientDataSet::SavePoint() const
{
    return ChangeCount();
}

// Takes one entry out of the log and reverses it in its record. The entries of one record must be
// undone newest first, as each holds the state just before its own change. Callers refresh the
// view afterwards.
void TCustomClientDataSet::undoEntry(size_t index)
{
    LogEntry e = std::move(m_store->log[index]);
    m_store->log.erase(m_store->log.begin() + std::ptrdiff_t(index));
    Record &r = m_store->records[size_t(e.record)];
    switch (e.kind) {
    case rfInserted:
        // The slot stays, marked as dropped, so that the ids of later records do not shift.
        r.flags = rfDropped;
        break;
    case rfModified:
        r.values = std::move(e.valuesBefore);
        r.flags = e.flagsBefore;
        // Once the first modification is undone the record is as it was read, and the next edit
        // will save an original afresh.
        if (!(r.flags & rfModified))
            r.original.clear();
        break;
    case rfDeleted:
        r.flags = e.flagsBefore;
        break;
    }
}

void TCustomClientDataSet::SetSavePoint(int value)
{
    CheckActive();
    if (IsEditing())
        Cancel();
    // With a save point of 3 and 5 entries in the log, entries 4 and 3 are undone in that order. A
    // negative value undoes everything, and a value beyond the log nothing.
    while (int(m_store->log.size()) > std::max(value, 0))
        undoEntry(m_store->log.size() - 1);
    Resync();
}

void TCustomClientDataSet::CancelUpdates()
{
    SetSavePoint(0);
}

bool TCustomClientDataSet::UndoLastChange(bool followChange)
{
    CheckActive();
    if (IsEditing())
        Cancel();
    if (m_store->log.empty())
        return false;
    // Read before undoEntry removes the entry.
    const int id = m_store->log.back().record;
    undoEntry(m_store->log.size() - 1);
    rebuildView(true);
    if (followChange) {
        // An undone insert is no longer in the view; the cursor then stays where rebuildView put
        // it.
        auto it = std::find(m_view.begin(), m_view.end(), id);
        if (it != m_view.end())
            m_pos = int(it - m_view.begin());
    }
    TDataSet::Resync();
    return true;
}

// Undoes the changes of one record and leaves those of others in the log. Walking from the end
// gives the newest-first order and lets entries be erased without shifting the ones still to be
// visited.
void TCustomClientDataSet::revertRecord(int id)
{
    for (size_t i = m_store->log.size(); i-- > 0;)
        if (m_store->log[i].record == id)
            undoEntry(i);
}

void TCustomClientDataSet::RevertRecord()
{
    CheckActive();
    if (IsEditing())
        Cancel();
    const int id = currentRecordId();
    if (id < 0)
        return;
    revertRecord(id);
    Resync();
}

// Accepts the changes of the given records as the new unmodified state: their log entries go,
// deleted records become dropped, and the others lose their flags and originals. An id may appear
// more than once, as the second pass changes nothing.
void TCustomClientDataSet::mergeRecords(const std::vector<int> &ids)
{
    // One mark per record, so that the log is filtered in a single pass instead of searching ids
    // for each entry.
    std::vector<char> merge(m_store->records.size(), 0);
    for (int id : ids)
        merge[size_t(id)] = 1;
    std::erase_if(m_store->log, [&](const LogEntry &e) { return merge[size_t(e.record)] != 0; });
    for (int id : ids) {
        Record &r = m_store->records[size_t(id)];
        if (r.flags & rfDeleted)
            r.flags = rfDropped;
        else if (!(r.flags & rfDropped))
            r.flags = 0;
        r.original.clear();
    }
}

void TCustomClientDataSet::MergeChangeLog()
{
    CheckActive();
    std::vector<int> ids;
    for (const LogEntry &e : m_store->log)
        ids.push_back(e.record);
    mergeRecords(ids);
    Resync();
}

// A record being inserted is not in the store yet, so the state answers for it.
TUpdateStatus TCustomClientDataSet::UpdateStatus() const
{
    const int id = currentRecordId();
    if (id < 0 || State() == dsInsert)
        return State() == dsInsert ? usInserted : usUnmodified;
    return statusOf(m_store->records[size_t(id)]);
}

void TCustomClientDataSet::SetStatusFilter(TUpdateStatusSet filter)
{
    if (filter == m_statusFilter)
        return;
    if (Active())
        CheckBrowseMode();
    m_statusFilter = filter;
    if (Active()) {
        rebuildView(true);
        First();
    }
}

// Condenses the log into one row per changed record, in the order of their first changes. RecordId
// travels along so that ApplyUpdates can find the record again.
TDeltaPacket TCustomClientDataSet::Delta() const
{
    TDeltaPacket delta;
    if (!m_store)
        return delta;
    delta.FieldDefs = m_store->defs;
    for (size_t i = 0; i < delta.FieldDefs.size() && i < size_t(Fields().Count()); ++i) {
        // The fields carry the provider flags and origins the program set on them.
        if (TField *f = Fields().FieldByNumber(int(i) + 1)) {
            delta.FieldDefs[i].ProviderFlags = f->ProviderFlags();
            if (!f->Origin().isEmpty())
                delta.FieldDefs[i].Origin = f->Origin();
        }
    }
    std::vector<char> seen(m_store->records.size(), 0);
    delta.Rows.reserve(m_store->log.size());
    for (const LogEntry &e : m_store->log) {
        if (seen[size_t(e.record)])
            continue;
        seen[size_t(e.record)] = 1;
        const Record &r = m_store->records[size_t(e.record)];
        if (r.flags & rfDropped)
            continue;
        TDeltaRow row;
        row.RecordId = e.record;
        if (r.flags & rfDeleted) {
            // Inserted and deleted between two updates: the provider never knew the record, so
            // there is nothing to send.
            if (r.flags & rfInserted)
                continue;
            row.UpdateStatus = usDeleted;
            // If the record was edited before it was deleted, the provider still holds the
            // original values, and those are what it must look for.
            row.OldValues = (r.flags & rfModified) ? r.original : r.values;
        } else if (r.flags & rfInserted) {
            row.UpdateStatus = usInserted;
            row.NewValues = r.values;
        } else if (r.flags & rfModified) {
            row.UpdateStatus = usModified;
            row.OldValues = r.original;
            row.NewValues = r.values;
        } else {
            continue;
        }
        delta.Rows.push_back(std::move(row));
    }
    return delta;
}

// Sends the delta to the provider, lets OnReconcileError decide about each failed row, and merges
// the rows that were written. Rows that failed and were skipped stay in the log and are sent again
// next time. The result is the provider's error count.
int TCustomClientDataSet::ApplyUpdates(int maxErrors)
{
    CheckActive();
    CheckBrowseMode();
    // A store opened from a packet or a stream carries no provider, so the one set on the dataset
    // serves instead.
    IProviderSupport *provider = m_store->liveProvider() ? m_store->liveProvider() : m_provider;
    if (!provider)
        throw EDatabaseError(SNoFieldDefs);
    TDeltaPacket delta = Delta();
    // These rows were already written under BeginHoldMerges and only wait for their merge; without
    // this they would be sent twice.
    if (!m_heldMerges.empty())
        std::erase_if(delta.Rows, [this](const TDeltaRow &row) {
            return std::find(m_heldMerges.begin(), m_heldMerges.end(), row.RecordId) !=
                   m_heldMerges.end();
        });
    if (delta.IsEmpty())
        return 0;
    const TApplyResult result = provider->PSApplyUpdates(delta, maxErrors);

    std::vector<char> failed(delta.Rows.size(), 0);
    for (const TUpdateErrorInfo &e : result.Errors)
        if (e.RowIndex >= 0 && size_t(e.RowIndex) < failed.size())
            failed[size_t(e.RowIndex)] = 1;

    std::vector<int> toMerge;
    if (!result.Errors.empty() && OnReconcileError) {
        std::map<int, std::vector<Variant>> cur;
        for (const TUpdateErrorInfo &e : result.Errors)
            if (!e.CurValues.empty())
                cur[e.RowIndex] = e.CurValues;
        TClientDataSet deltaDataSet;
        deltaDataSet.LoadDelta(delta, cur);
        for (const TUpdateErrorInfo &e : result.Errors) {
            if (e.RowIndex < 0 || size_t(e.RowIndex) >= delta.Rows.size())
                continue;
            const TDeltaRow &row = delta.Rows[size_t(e.RowIndex)];
            // LoadDelta keeps the rows in order and shows every status, so delta row 0 is record
            // number 1. The handler thus reads the old, new and current values of the very row
            // that failed.
            deltaDataSet.SetRecNo(e.RowIndex + 1);
            EReconcileError error(e.Message, e.ErrorCode);
            const TUpdateKind kind = row.UpdateStatus == usInserted  ? ukInsert
                                     : row.UpdateStatus == usDeleted ? ukDelete
                                                                     : ukModify;
            TReconcileAction action = raSkip;
            OnReconcileError(&deltaDataSet, error, kind, action);
            // Ends the questions: this row and the remaining failed ones stay in the log. Rows
            // without an error are still merged below.
            if (action == raAbort)
                break;
            if (action == raMerge) {
                toMerge.push_back(row.RecordId);
            } else if (action == raCancel) {
                revertRecord(row.RecordId);
            } else if (action == raRefresh) {
                // Reverting comes first, because undoing the log would overwrite the new values.
                // With our edit from 10 to 12 and 11 now at the provider, the record goes back to
                // 10 and then takes 11, with no pending change left.
                revertRecord(row.RecordId);
                auto it = cur.find(e.RowIndex);
                if (it != cur.end())
                    m_store->records[size_t(row.RecordId)].values = it->second;
            }
        }
    }
    // After a rollback none of the rows are kept by the provider, so those without an error must
    // stay in the log too.
    if (!result.RolledBack)
        for (size_t i = 0; i < delta.Rows.size(); ++i)
            if (!failed[i])
                toMerge.push_back(delta.Rows[i].RecordId);
    if (m_holdMerges > 0)
        m_heldMerges.insert(m_heldMerges.end(), toMerge.begin(), toMerge.end());
    else
        mergeRecords(toMerge);
    Resync();
    return result.ErrorCount();
}

// Until the matching EndHoldMerges, ApplyUpdates collects the ids it would merge and leaves the
// log alone. This allows several updates to be kept or given up together. Calls may be nested.
void TCustomClientDataSet::BeginHoldMerges()
{
    ++m_holdMerges;
}

void TCustomClientDataSet::EndHoldMerges(bool written)
{
    // Only the outermost call goes on, and one without a matching BeginHoldMerges is ignored.
    if (m_holdMerges == 0 || --m_holdMerges > 0)
        return;
    std::vector<int> held = std::move(m_heldMerges);
    m_heldMerges.clear();
    // If the updates were not written in the end, the list is simply forgotten; the log still
    // holds the changes, so they go out with the next ApplyUpdates. A dataset closed meanwhile has
    // no records left for these ids.
    if (written && Active() && !held.empty()) {
        mergeRecords(held);
        Resync();
    }
}

// The value the provider is taken to hold: the original for a modified record, the stored value
// for an unmodified one, and null for an inserted one. During an edit the stored value is still
// the old one, since changes sit in the edit buffer until they are posted.
Variant TCustomClientDataSet::GetOldValue(const TField *field) const
{
    if (field->FieldKind() != fkData)
        return field->Value();
    if (State() == dsInsert)
        return Variant::null();
    const int id = currentRecordId();
    if (id < 0)
        return Variant::null();
    const Record &r = m_store->records[size_t(id)];
    if (r.flags & rfInserted)
        return Variant::null();
    if (r.flags & rfModified)
        return r.original[size_t(field->ValueIndex())];
    return r.values[size_t(field->ValueIndex())];
}

// Returns an unassigned value where the record brings no change, which keeps "not changed" apart
// from "changed to null". Outside an edit, unmodified and deleted records therefore give
// unassigned for each data field.
Variant TCustomClientDataSet::GetNewValue(const TField *field) const
{
    if (IsEditing() || field->FieldKind() != fkData)
        return TDataSet::GetNewValue(field);
    const int id = currentRecordId();
    if (id < 0)
        return Variant();
    const Record &r = m_store->records[size_t(id)];
    const Variant &v = r.values[size_t(field->ValueIndex())];
    if (r.flags & rfDeleted)
        return Variant();
    if (r.flags & rfInserted)
        return v;
    if (r.flags & rfModified) {
        const Variant &o = r.original[size_t(field->ValueIndex())];
        // The kinds are compared as well, so equal values of different kinds still count as a
        // change.
        if (o == v && o.kind() == v.kind())
            return Variant();
        return v;
    }
    return Variant();
}

Variant TCustomClientDataSet::GetCurValue(const TField *field) const
{
    // Filled by LoadDelta only, so any other dataset answers with an unassigned value.
    const auto it = m_curValues.find(currentRecordId());
    if (it == m_curValues.end() || field->FieldKind() != fkData ||
        size_t(field->ValueIndex()) >= it->second.size())
        return Variant();
    return it->second[size_t(field->ValueIndex())];
}

// ---------------------------------------------------------------- indexes, keys and ranges

void TCustomClientDataSet::SetIndexFieldNames(const QString &names)
{
    if (Active())
        CheckBrowseMode();
    m_indexFieldNames = names;
    // The name would take precedence in buildIndexKey, so it has to go for the field list to take
    // effect. SetIndexName clears the list in the same way.
    m_indexName.clear();
    if (Active()) {
        buildIndexKey();
        rebuildView(true);
        TDataSet::Resync();
    }
}

void TCustomClientDataSet::SetIndexName(const QString &name)
{
    if (Active())
        CheckBrowseMode();
    m_indexName = name;
    if (!name.isEmpty())
        m_indexFieldNames.clear();
    if (Active()) {
        buildIndexKey();
        rebuildView(true);
        TDataSet::Resync();
    }
}

TField *TCustomClientDataSet::IndexFields(int i) const
{
    if (i < 0 || size_t(i) >= m_indexKey.size())
        return nullptr;
    // Value indexes count from 0 and field numbers from 1.
    return Fields().FieldByNumber(m_indexKey[size_t(i)].valueIndex + 1);
}

// Starts filling one of the key buffers: the fields are pointed at it and the state becomes
// dsSetKey. With clear set the buffer starts with nulls and no options, otherwise the previous key
// is edited further. It needs an active index, as a key has no meaning without one.
void TCustomClientDataSet::beginKeyEdit(TKeyIndex index, bool clear)
{
    CheckBrowseMode();
    if (m_indexKey.empty())
        throw EDatabaseError(SNoIndex);
    TKeyBuffer &k = m_keyBuffers[index];
    if (clear) {
        k.Values.assign(size_t(DataFieldCount()), Variant::null());
        k.Exclusive = false;
        k.FieldCount = 0;
    }
    k.Modified = false;
    m_activeKey = &k;
    m_keyBuffer = &k.Values;
    m_writableKeyBuffer = &k.Values;
    SetState(dsSetKey);
}

void TCustomClientDataSet::SetKey()
{
    beginKeyEdit(kiLookup, true);
}

void TCustomClientDataSet::EditKey()
{
    beginKeyEdit(kiLookup, false);
}

void TCustomClientDataSet::SetKeyExclusive(bool v)
{
    if (m_activeKey)
        m_activeKey->Exclusive = v;
}

void TCustomClientDataSet::SetKeyFieldCount(int v)
{
    if (m_activeKey)
        m_activeKey->FieldCount = v;
}

// Finds the position for the lookup key by binary search, which needs the view complete and
// sorted, hence the fetch. With the keys 10, 20, 30 and a search for 25, the first record not
// before the key is 30: nearest gives position 2, an exact search gives -1. For 40, nearest gives
// the last record, or -1 if the view is empty.
int TCustomClientDataSet::searchKey(bool nearest)
{
    if (State() == dsSetKey)
        SetState(dsBrowse);
    if (m_indexKey.empty())
        throw EDatabaseError(SNoIndex);
    fetchAll();
    const TKeyBuffer &key = m_keyBuffers[kiLookup];
    // At least one field is compared; with none, every record would count as equal to the key.
    const int n = std::max(keyFieldCount(key), 1);
    auto it = std::partition_point(m_view.begin(), m_view.end(), [&](int id) {
        return compareToKey(m_store->records[size_t(id)].values.data(), key, n, false) < 0;
    });
    if (it == m_view.end())
        return nearest ? int(m_view.size()) - 1 : -1;
    const bool exact =
        compareToKey(m_store->records[size_t(*it)].values.data(), key, n, false) == 0;
    if (!exact && !nearest)
        return -1;
    return int(it - m_view.begin());
}

bool TCustomClientDataSet::GotoKey()
{
    CheckActive();
    const int pos = searchKey(false);
    if (pos < 0)
        return false;
    DoBeforeScroll();
    m_pos = pos;
    ResyncCursorFlags();
    DataEvent(deDataSetChange);
    DoAfterScroll();
    return true;
}

void TCustomClientDataSet::GotoNearest()
{
    CheckActive();
    const int pos = searchKey(true);
    DoBeforeScroll();
    m_pos = pos;
    ResyncCursorFlags();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

bool TCustomClientDataSet::FindKey(const TVariantArray &keyValues)
{
    SetKey();
    for (size_t i = 0; i < keyValues.size() && i < m_indexKey.size(); ++i)
        IndexFields(int(i))->SetValue(keyValues[i]);
    // Set explicitly, so that a null among the values given still takes part; keyFieldCount would
    // otherwise stop counting at it.
    m_keyBuffers[kiLookup].FieldCount = int(std::min(keyValues.size(), m_indexKey.size()));
    return GotoKey();
}

void TCustomClientDataSet::FindNearest(const TVariantArray &keyValues)
{
    SetKey();
    for (size_t i = 0; i < keyValues.size() && i < m_indexKey.size(); ++i)
        IndexFields(int(i))->SetValue(keyValues[i]);
    m_keyBuffers[kiLookup].FieldCount = int(std::min(keyValues.size(), m_indexKey.size()));
    GotoNearest();
}

void TCustomClientDataSet::SetRangeStart()
{
    beginKeyEdit(kiRangeStart, true);
}

void TCustomClientDataSet::SetRangeEnd()
{
    beginKeyEdit(kiRangeEnd, true);
}

void TCustomClientDataSet::EditRangeStart()
{
    beginKeyEdit(kiRangeStart, false);
}

void TCustomClientDataSet::EditRangeEnd()
{
    beginKeyEdit(kiRangeEnd, false);
}

// Puts the edited bounds into force. They are copied to separate buffers, so editing a range later
// has no effect on the view until ApplyRange is called again.
void TCustomClientDataSet::ApplyRange()
{
    CheckBrowseMode();
    if (m_indexKey.empty())
        throw EDatabaseError(SNoIndex);
    fetchAll();
    m_keyBuffers[kiCurRangeStart] = m_keyBuffers[kiRangeStart];
    m_keyBuffers[kiCurRangeEnd] = m_keyBuffers[kiRangeEnd];
    m_rangeActive = true;
    rebuildView(false);
    First();
}

void TCustomClientDataSet::CancelRange()
{
    CheckBrowseMode();
    if (!m_rangeActive)
        return;
    m_rangeActive = false;
    rebuildView(true);
    TDataSet::Resync();
}

// SetRangeEnd and ApplyRange both check for browse mode first, which ends the key editing begun by
// the step before. Values beyond the fields of the index are ignored.
void TCustomClientDataSet::SetRange(const TVariantArray &startValues,
                                    const TVariantArray &endValues)
{
    SetRangeStart();
    for (size_t i = 0; i < startValues.size() && i < m_indexKey.size(); ++i)
        IndexFields(int(i))->SetValue(startValues[i]);
    m_keyBuffers[kiRangeStart].FieldCount = int(std::min(startValues.size(), m_indexKey.size()));
    SetRangeEnd();
    for (size_t i = 0; i < endValues.size() && i < m_indexKey.size(); ++i)
        IndexFields(int(i))->SetValue(endValues[i]);
    m_keyBuffers[kiRangeEnd].FieldCount = int(std::min(endValues.size(), m_indexKey.size()));
    ApplyRange();
}

// ---------------------------------------------------------------- master-detail

void TCustomClientDataSet::SetMasterSource(TDataSource *source)
{
    // A dataset may not be its own master, directly or through a chain of others, since a change
    // would then travel round the ring back to itself.
    if (source && source->DataSet() == this)
        throw EDatabaseError(SCircularDataLink);
    if (source && source->IsLinkedTo(this))
        throw EDatabaseError(SCircularDataLink);
    m_masterLink.SetDataSource(source);
    // Detaching the source can run MasterDisabled, which hides all the records. With no master
    // wanted any more, the restriction is lifted after that and the full set returns.
    if (!source && m_masterFiltering) {
        m_masterFiltering = false;
        if (Active()) {
            rebuildView(true);
            TDataSet::Resync();
        }
    }
}

void TCustomClientDataSet::SetMasterFields(const QString &names)
{
    m_masterLink.SetFieldNames(names);
    if (Active())
        MasterChanged();
}

// Takes the linked values from the master's current record and fetches the detail rows if they are
// missing. Callers rebuild the view afterwards.
void TCustomClientDataSet::selectMasterValues()
{
    TDataSet *master = m_masterLink.DataSet();
    const std::vector<TField *> &masterFields = m_masterLink.Fields();
    const size_t n = masterFields.size();
    m_detailFieldIndexes.clear();
    m_masterValues.clear();
    const bool masterEmpty = !master || !master->Active() || master->IsEmpty();
    for (size_t k = 0; k < n; ++k) {
        // Master field k is matched with field k of the index, so the names may differ. Beyond the
        // index, or without one, the detail field must have the same name as the master field.
        const int idx = k < m_indexKey.size()
                            ? m_indexKey[k].valueIndex
                            : FieldByName(masterFields[k]->FieldName())->ValueIndex();
        m_detailFieldIndexes.push_back(idx);
        // Unassigned marks "no master record": no detail record matches it.
        m_masterValues.push_back(masterEmpty ? Variant() : masterFields[k]->Value());
    }
    // With no linked fields recordVisible would have nothing to compare and would show everything.
    // One unassigned entry makes it reject every record.
    if (n == 0 && masterEmpty) {
        m_detailFieldIndexes.assign(1, 0);
        m_masterValues.assign(1, Variant());
    }
    m_masterFiltering = n > 0 || masterEmpty;
    // With a PacketRecords of 0 only this master's details are requested. In other cases the
    // records are picked out of the whole set, so the whole set must be read.
    if (m_packetRecords == 0 && n > 0 && !masterEmpty && m_store && m_store->liveProvider())
        fetchDetailRows(masterFields);
    else if (m_masterFiltering && HasMoreRows())
        fetchAll();
}

void TCustomClientDataSet::fetchDetailRows(const std::vector<TField *> &masterFields)
{
    // A detail that fetches nothing at open asks its provider for each master row's details,
    // passing the master's values as the parameters named like the master fields.
    for (const std::vector<Variant> &key : m_fetchedMasterKeys)
        if (key == m_masterValues)
            return;
    for (TField *f : masterFields) {
        TParam *p = m_params.FindParam(f->FieldName());
        if (!p)
            p = &m_params.CreateParam(f->DataType(), f->FieldName(), ptInput);
        p->AssignField(f);
    }
    m_store->liveProvider()->PSOpen(m_params);
    m_store->more = true;
    fetchRows(-1);
    // Noted only after the fetch succeeded, so that a failed one is tried again.
    m_fetchedMasterKeys.push_back(m_masterValues);
}

void TCustomClientDataSet::MasterChanged()
{
    // While opening there is nothing to do, as OpenCursorComplete selects the master values
    // itself.
    if (!Active() || State() == dsOpening)
        return;
    selectMasterValues();
    rebuildView(false);
    First();
}

void TCustomClientDataSet::MasterDisabled()
{
    if (!Active())
        return;
    // Filtering on a single unassigned value hides every record until a master is available again.
    m_masterFiltering = true;
    m_detailFieldIndexes.clear();
    m_masterValues.assign(1, Variant());
    m_detailFieldIndexes.assign(1, 0);
    rebuildView(false);
    First();
}

// ---------------------------------------------------------------- searching

bool TCustomClientDataSet::Locate(const QString &keyFields, const TVariantArray &keyValues,
                                  TLocateOptions options)
{
    CheckActive();
    // The search covers the rows in the view, so a match not yet fetched would be missed.
    fetchAll();
    return TDataSet::Locate(keyFields, keyValues, options);
}

Variant TCustomClientDataSet::Lookup(const QString &keyFields, const TVariantArray &keyValues,
                                     const QString &resultField)
{
    CheckActive();
    fetchAll();
    return TDataSet::Lookup(keyFields, keyValues, resultField);
}

// ---------------------------------------------------------------- clones

void TCustomClientDataSet::CloneCursor(TCustomClientDataSet *source, bool reset, bool keepSettings)
{
    if (!source || !source->Active())
        throw EDatabaseError(SDataSetClosed);
    Close();
    m_pendingStore = source->m_store;
    m_provider = source->m_provider;
    m_isClone = true;
    if (!reset && !keepSettings) {
        m_indexDefs = source->m_indexDefs;
        m_indexName = source->m_indexName;
        m_indexFieldNames = source->m_indexFieldNames;
        SetFilter(source->Filter());
        SetFilterOptions(source->FilterOptions());
        SetFiltered(source->Filtered());
        OnFilterRecord = source->OnFilterRecord;
        m_statusFilter = source->m_statusFilter;
        m_readOnly = source->m_readOnly;
        m_masterLink.SetFieldNames(source->MasterFields());
        m_masterLink.SetDataSource(source->MasterSource());
    } else if (reset) {
        m_indexName.clear();
        m_indexFieldNames.clear();
        SetFiltered(false);
        m_statusFilter = 0;
        m_readOnly = false;
        m_masterLink.SetDataSource(nullptr);
    }
    Open();
    if (!reset && !keepSettings && source->m_rangeActive) {
        // The buffers follow after Open, which resets them, and the view is then built again with
        // the range in force.
        for (int k = kiLookup; k <= kiSave; ++k)
            m_keyBuffers[k] = source->m_keyBuffers[k];
        m_rangeActive = true;
        rebuildView(false);
        First();
    }
    // The ids are common to both datasets, so the clone can start on the record where the source
    // stands.
    const int id = source->currentRecordId();
    auto it = std::find(m_view.begin(), m_view.end(), id);
    if (it != m_view.end()) {
        m_pos = int(it - m_view.begin());
        TDataSet::Resync();
    }
}

// ---------------------------------------------------------------- persistence

void TCustomClientDataSet::SaveToStream(QIODevice &device) const
{
    if (!m_store)
        throw EDatabaseError(SDataSetClosed);
    QDataStream out(&device);
    out.setVersion(QDataStream::Qt_6_4);
    out.setByteOrder(QDataStream::LittleEndian);
    out << FileMagic << FileVersion;
    out << quint32(m_store->defs.size());
    // Enumerations are stored as their numbers, so renumbering field types or flags would alter
    // the meaning of existing files.
    for (const TFieldDef &d : m_store->defs)
        out << d.Name << qint32(d.DataType) << qint32(d.Size) << qint32(d.Precision) << d.Required
            << qint32(d.Attributes.toInt()) << d.Origin << qint32(d.ProviderFlags.toInt());
    out << quint32(m_store->records.size());
    for (const Record &r : m_store->records) {
        out << r.flags;
        writeValues(out, r.values);
        // Present only with this flag, and the reader uses the same flag to know whether to expect
        // it.
        if (r.flags & rfModified)
            writeValues(out, r.original);
    }
    out << quint32(m_store->log.size());
    for (const LogEntry &e : m_store->log) {
        out << qint32(e.record) << e.kind << e.flagsBefore;
        writeValues(out, e.valuesBefore);
    }
    out << qint32(m_store->log.size());
    if (out.status() != QDataStream::Ok)
        throw EDatabaseError(QStringLiteral("Cannot write the dataset"));
}

// Reads everything into a new store and replaces the current data only at the end, so a damaged
// stream raises an error and leaves the open dataset untouched.
void TCustomClientDataSet::LoadFromStream(QIODevice &device)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_4);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (magic != FileMagic)
        throw EDatabaseError(SBadFormat.arg(QStringLiteral("not a dataset file")));
    if (version != FileVersion)
        throw EDatabaseError(
            SBadFormat.arg(QStringLiteral("version %1 not supported").arg(version)));
    auto store = std::make_shared<Store>();
    quint32 count = 0;
    in >> count;
    if (count > 10000)
        throw EDatabaseError(SBadFormat.arg(QStringLiteral("field count")));
    for (quint32 i = 0; i < count; ++i) {
        TFieldDef d;
        qint32 type, size, precision, attributes, flags;
        in >> d.Name >> type >> size >> precision >> d.Required >> attributes >> d.Origin >> flags;
        // Checked before the number is turned into a field type.
        if (type < 0 || type >= FieldTypeCount)
            throw EDatabaseError(SBadFormat.arg(QStringLiteral("field type %1").arg(type)));
        d.DataType = TFieldType(type);
        d.Size = size;
        d.Precision = precision;
        d.Attributes = TFieldAttributes(attributes);
        d.ProviderFlags = TProviderFlags(flags);
        d.FieldNo = int(i) + 1;
        store->defs.push_back(d);
    }
    in >> count;
    // The status is tested on each round, so a damaged count does not keep the loop running past
    // the end of the data.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        Record r;
        in >> r.flags;
        r.values = readValues(in);
        // Fields find their values by index, so every record must have one value per field
        // definition.
        if (r.values.size() != store->defs.size())
            throw EDatabaseError(SBadFormat.arg(QStringLiteral("record width")));
        if (r.flags & rfModified)
            r.original = readValues(in);
        store->records.push_back(std::move(r));
    }
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        LogEntry e;
        qint32 record;
        in >> record >> e.kind >> e.flagsBefore;
        e.record = record;
        e.valuesBefore = readValues(in);
        // Undo, Delta and merging use this number directly as an index into the records.
        if (record < 0 || size_t(record) >= store->records.size())
            throw EDatabaseError(SBadFormat.arg(QStringLiteral("change log")));
        store->log.push_back(std::move(e));
    }
    qint32 savePoint = 0;
    in >> savePoint;
    // Reading past the end leaves an error status that later reads do not clear, so one test here
    // covers everything read before.
    if (in.status() != QDataStream::Ok)
        throw EDatabaseError(SBadFormat.arg(QStringLiteral("truncated")));
    Close();
    m_pendingStore = store;
    Open();
}

void TCustomClientDataSet::SaveToFile(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EDatabaseError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
    SaveToStream(file);
}

void TCustomClientDataSet::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    LoadFromStream(file);
}
