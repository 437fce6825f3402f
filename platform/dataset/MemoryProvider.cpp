/*
 * Serves rows from memory through a forward-only cursor and applies change packets directly to
 * those same rows. PSOpen rewinds the cursor, after which PSGetRecords hands out consecutive
 * slices until it returns false. PSApplyUpdates locates rows through findRow, which compares the
 * columns chosen by keyColumns, and consults the failures registered by FailKey before it touches
 * a row.
 */
#include "platform/dataset/MemoryProvider.h"

TFieldDef &TMemoryProvider::AddField(const QString &name, TFieldType type, int size,
                                     TProviderFlags flags)
{
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.ProviderFlags = flags;
    // Field numbers start at 1: with two fields present, the next one gets 3.
    d.FieldNo = int(m_defs.size()) + 1;
    m_defs.push_back(d);
    // The reference points into the vector, so a later AddField can invalidate it.
    return m_defs.back();
}

void TMemoryProvider::FailKey(const Variant &key, const QString &message, int errorCode)
{
    m_failures.push_back({key, {message, errorCode}});
}

std::vector<TFieldDef> TMemoryProvider::PSOpen(const TParams &params)
{
    ++m_openCount;
    m_cursor = 0;
    // The parameters are recorded but filter nothing; a read covers all rows.
    m_lastParams = params;
    return m_defs;
}

bool TMemoryProvider::PSGetRecords(int count, std::vector<std::vector<Variant>> &rows)
{
    ++m_packetCount;
    // With 5 rows and a count of 2, three calls append 2, 2 and 1 rows and return true, true and
    // false.
    const size_t n =
        count < 0 ? m_rows.size() - m_cursor : std::min(size_t(count), m_rows.size() - m_cursor);
    rows.reserve(rows.size() + n);
    for (size_t i = 0; i < n; ++i)
        rows.push_back(m_rows[m_cursor + i]);
    m_cursor += n;
    return m_cursor < m_rows.size();
}

std::vector<int> TMemoryProvider::keyColumns() const
{
    std::vector<int> keys;
    for (size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].ProviderFlags.testFlag(pfInKey))
            keys.push_back(int(i));
    if (keys.empty())
        for (size_t i = 0; i < m_defs.size(); ++i)
            keys.push_back(int(i));
    return keys;
}

int TMemoryProvider::findRow(const std::vector<Variant> &values) const
{
    const std::vector<int> keys = keyColumns();
    for (size_t r = 0; r < m_rows.size(); ++r) {
        bool match = true;
        // Two null keys match each other, because compare treats null as equal to null.
        for (int k : keys)
            if (Variant::compare(m_rows[r][size_t(k)], values[size_t(k)]) != 0) {
                match = false;
                break;
            }
        if (match)
            return int(r);
    }
    return -1;
}

TApplyResult TMemoryProvider::PSApplyUpdates(const TDeltaPacket &delta, int maxErrors)
{
    ++m_applyCount;
    TApplyResult result;
    // The snapshot must precede the first change: rows are edited in place, and a later error may
    // have to undo all of them.
    const auto saved = m_rows;
    const std::vector<int> keys = keyColumns();
    for (size_t i = 0; i < delta.Rows.size(); ++i) {
        const TDeltaRow &row = delta.Rows[i];
        QString error;
        int code = 0;
        const Variant &oldKey = row.OldValues.empty() ? Variant() : row.OldValues[size_t(keys[0])];
        const Variant &newKey = row.NewValues.empty() ? Variant() : row.NewValues[size_t(keys[0])];
        // There is no early exit, so when several registered keys match, the last one supplies
        // message and code.
        for (const auto &f : m_failures)
            if ((!oldKey.isUnassigned() && oldKey == f.first) ||
                (!newKey.isUnassigned() && newKey == f.first)) {
                error = f.second.first;
                code = f.second.second;
            }
        if (error.isEmpty()) {
            switch (row.UpdateStatus) {
            case usInserted:
                if (findRow(row.NewValues) >= 0) {
                    error = SKeyViolation;
                    code = 335544665;
                } else {
                    m_rows.push_back(row.NewValues);
                }
                break;
            case usModified: {
                const int r = findRow(row.OldValues);
                if (r < 0) {
                    error = SRecordChanged;
                } else {
                    // Only changed columns are written, so the stored values of the others
                    // survive.
                    for (size_t c = 0; c < row.NewValues.size(); ++c)
                        if (row.Changed(int(c)))
                            m_rows[size_t(r)][c] = row.NewValues[c];
                }
                break;
            }
            case usDeleted: {
                const int r = findRow(row.OldValues);
                if (r < 0)
                    error = SRecordChanged;
                else
                    m_rows.erase(m_rows.begin() + r);
                break;
            }
            default:
                break;
            }
        }
        if (!error.isEmpty()) {
            TUpdateErrorInfo info;
            info.RowIndex = int(i);
            info.Message = error;
            info.ErrorCode = code;
            // CurValues is filled only when the row can still be found by its old values; without
            // old values, as for an insert, it stays empty.
            const int r = row.OldValues.empty() ? -1 : findRow(row.OldValues);
            if (r >= 0)
                info.CurValues = m_rows[size_t(r)];
            result.Errors.push_back(std::move(info));
            // With maxErrors 1 the second error restores the snapshot and ends the loop; with 0
            // the first one does. The errors gathered so far stay in the result.
            if (maxErrors >= 0 && result.ErrorCount() > maxErrors) {
                m_rows = saved;
                result.RolledBack = true;
                break;
            }
        }
    }
    return result;
}
