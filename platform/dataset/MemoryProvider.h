#pragma once

#include "platform/dataset/Provider.h"

#include <map>
#include <vector>

/// A provider over rows held in memory: serves them in packets and applies deltas to them, for
/// tests and for code that builds a client dataset's rows itself.
///
/// Rows are located for update and delete by the fields flagged pfInKey (all fields when none
/// is). A row that is no longer found is an error, as is an insert whose key already exists.
/// The apply is all or nothing beyond MaxErrors: the rows are restored and RolledBack is set.
class TMemoryProvider : public IProviderSupport
{
public:
    TMemoryProvider() = default;
    explicit TMemoryProvider(std::vector<TFieldDef> fieldDefs) : m_defs(std::move(fieldDefs)) {}

    std::vector<TFieldDef> &FieldDefs() { return m_defs; }
    TFieldDef &AddField(const QString &name, TFieldType type, int size = 0,
                        TProviderFlags flags = TProviderFlags(pfInUpdate | pfInWhere));
    std::vector<std::vector<Variant>> &Rows() { return m_rows; }
    void AddRow(std::vector<Variant> row) { m_rows.push_back(std::move(row)); }

    /// Makes every delta row whose key (first key field, old or new value) equals `key` fail
    /// with `message` and `errorCode`.
    void FailKey(const Variant &key, const QString &message, int errorCode = 0);
    void ClearFailures() { m_failures.clear(); }

    /// Counters for tests: opens, packets served, applies.
    int OpenCount() const { return m_openCount; }
    int PacketCount() const { return m_packetCount; }
    int ApplyCount() const { return m_applyCount; }
    const TParams &LastParams() const { return m_lastParams; }

    std::vector<TFieldDef> PSOpen(const TParams &params) override;
    bool PSGetRecords(int count, std::vector<std::vector<Variant>> &rows) override;
    TApplyResult PSApplyUpdates(const TDeltaPacket &delta, int maxErrors) override;

    static inline const QString SRecordChanged =
        QStringLiteral("Record not found or changed by another user");
    static inline const QString SKeyViolation =
        QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint");

private:
    std::vector<int> keyColumns() const;
    int findRow(const std::vector<Variant> &values) const;
    std::vector<TFieldDef> m_defs;
    std::vector<std::vector<Variant>> m_rows;
    std::vector<std::pair<Variant, std::pair<QString, int>>> m_failures;
    size_t m_cursor = 0;
    int m_openCount = 0;
    int m_packetCount = 0;
    int m_applyCount = 0;
    TParams m_lastParams;
};
