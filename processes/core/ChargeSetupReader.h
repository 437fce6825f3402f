#pragma once

// Reading what the charge calculator works on, for the runs that call it directly: a charge
// code's set-up and a member's record (MEMBER joined with MEMBER_UNION).

#include "dues/engine/CustomChargeCalcForm.h"

#include <utility>
#include <vector>

namespace fb {
class Attachment;
class Transaction;
class Statement;
class ResultSet;
} // namespace fb

namespace processes {

/// The SQL of a member's record, one parameter: the member key.
extern const QString MemberRecordSQL;

/// The charge type and its items of one code.
ChargeSetup ReadChargeSetup(fb::Attachment &db, fb::Transaction &t, const QString &chargeCode);
/// The current row of a MemberRecordSQL cursor as the calculator reads it (upper-case names,
/// the first column of a name wins, values as text).
MemberRecord ReadMemberRecord(const fb::Statement &query, const fb::ResultSet &row);

/// ReadMemberRecord for a run over many members: the names are worked out once from the
/// statement, and a record this reader filled before keeps its map and only has its values
/// replaced, so a member costs no map of its own.
class MemberRecordReader
{
public:
    explicit MemberRecordReader(const fb::Statement &query);
    void Read(const fb::ResultSet &row, MemberRecord &record) const;

private:
    /// Each name with the column it is read from, in the map's order of names.
    std::vector<std::pair<QString, int>> m_columns;
};

} // namespace processes
