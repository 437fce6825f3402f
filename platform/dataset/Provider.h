#pragma once

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "platform/dataset/Variant.h"

#include <QString>
#include <vector>

/// Rows of a dataset as they travel between a source and a client dataset.
struct TDataPacket
{
    std::vector<TFieldDef> FieldDefs;
    std::vector<std::vector<Variant>> Rows;
};

/// One changed record of a client dataset's change log, net of all its changes.
struct TDeltaRow
{
    TUpdateStatus UpdateStatus = usUnmodified;
    /// The values as read from the source: empty for an inserted row.
    std::vector<Variant> OldValues;
    /// The values now: empty for a deleted row.
    std::vector<Variant> NewValues;
    /// Which record of the client dataset this row is (for reconciling).
    int RecordId = -1;

    /// Whether field `i` changed (always for inserted rows, never for deleted ones).
    bool Changed(int i) const
    {
        if (UpdateStatus == usInserted)
            return true;
        if (UpdateStatus != usModified)
            return false;
        const Variant &o = OldValues[size_t(i)], &n = NewValues[size_t(i)];
        return !(o == n) || o.kind() != n.kind();
    }
};

/// The change log as the provider's resolver needs it: field descriptions (with provider
/// flags and origins) and the changed rows in the order they were first changed.
struct TDeltaPacket
{
    std::vector<TFieldDef> FieldDefs;
    std::vector<TDeltaRow> Rows;
    bool IsEmpty() const { return Rows.empty(); }
};

enum TUpdateKind { ukModify, ukInsert, ukDelete };

/// A row the provider could not apply.
struct TUpdateErrorInfo
{
    /// Index into TDeltaPacket::Rows.
    int RowIndex = -1;
    QString Message;
    int ErrorCode = 0;
    /// The row as the database holds it now, when the provider read it (else empty).
    std::vector<Variant> CurValues;
};

struct TApplyResult
{
    std::vector<TUpdateErrorInfo> Errors;
    /// True when nothing was kept (errors beyond MaxErrors roll the whole apply back).
    bool RolledBack = false;
    int ErrorCount() const { return int(Errors.size()); }
};

/// What a client dataset needs of the source of its rows. The in-memory provider implements it
/// for tests; the dataset provider over an SQL query implements it for the database.
class IProviderSupport
{
public:
    virtual ~IProviderSupport();

    /// Starts a fresh read with `params` (may be empty) and returns the column descriptions.
    virtual std::vector<TFieldDef> PSOpen(const TParams &params) = 0;
    /// Appends up to `count` rows (all when count < 0) in column order to `rows`. Returns true
    /// while more rows may follow.
    virtual bool PSGetRecords(int count, std::vector<std::vector<Variant>> &rows) = 0;
    /// Ends the read (closes the source cursor).
    virtual void PSClose() {}
    /// Writes the delta. Stops and rolls back everything when the number of errors exceeds
    /// `maxErrors` (-1: no limit); otherwise keeps the rows that succeeded.
    virtual TApplyResult PSApplyUpdates(const TDeltaPacket &delta, int maxErrors) = 0;
};
