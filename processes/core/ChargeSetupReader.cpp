/*
 * Turns database rows into the plain structures a charge calculation works on. One path runs two
 * queries in the caller's transaction and collects a charge code's type rows and item rows into
 * one set-up. The other turns a row of the joined member query into a map from column name to
 * text. That path works out its column list when the reader is built and then applies it to each
 * row, so the reader fits rows of the statement it was built from.
 */
#include "processes/core/ChargeSetupReader.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <algorithm>

namespace processes {

// The left join keeps a member who has no MEMBER_UNION row; the union columns are then null. Both
// tables bring a MEMBER_TABLE_ID, and M comes first so that its value, which is never null here,
// is the one the reader keeps.
const QString MemberRecordSQL = QStringLiteral(
    "SELECT * FROM MEMBER M LEFT JOIN MEMBER_UNION U ON U.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID "
    "WHERE M.MEMBER_TABLE_ID = ?");

// A code that is not in the tables gives empty lists, not an error, so the caller has to check for
// that.
ChargeSetup ReadChargeSetup(fb::Attachment &db, fb::Transaction &t, const QString &chargeCode)
{
    ChargeSetup setup;
    fb::Statement types(
        db, t,
        QStringLiteral("SELECT CHARGE_CODE, DATE_VARIABLE_TYPE, "
                       "RESTRICTION_PERIOD, USER_INPUTS_COST, FIELD_CODE, "
                       "CHARGE_HISTORY_FIELD_CODE, PAID_THRU_FLAGS, "
                       "SPLIT_CHARGE_FLAGS FROM CHARGE_TYPE WHERE CHARGE_CODE = ?"));
    types.setValues({chargeCode});
    fb::ResultSet tr = types.openCursor();
    while (tr.fetchNext()) {
        ChargeTypeRow row;
        // The positions follow the select list above, so a column added there must go at the end
        // or every later index shifts.
        row.CHARGE_CODE = fb::trimTrailingBlanks(tr.asString(0));
        row.DATE_VARIABLE_TYPE = fb::trimTrailingBlanks(tr.asString(1));
        row.RESTRICTION_PERIOD = fb::trimTrailingBlanks(tr.asString(2));
        row.USER_INPUTS_COST = fb::trimTrailingBlanks(tr.asString(3));
        row.FIELD_CODE = fb::trimTrailingBlanks(tr.asString(4));
        row.CHARGE_HISTORY_FIELD_CODE = fb::trimTrailingBlanks(tr.asString(5));
        // A null flag column becomes 0 and can no longer be told from a stored 0.
        row.PAID_THRU_FLAGS = tr.isNull(6) ? 0 : tr.asInt(6);
        row.SPLIT_CHARGE_FLAGS = tr.isNull(7) ? 0 : tr.asInt(7);
        setup.Types.push_back(row);
    }
    // Rows are appended as they arrive, so ORDER BY alone decides the order of setup.Items.
    fb::Statement items(db, t,
                        QStringLiteral("SELECT CHARGE_CODE, ITEM_NUMBER, ACTIVE_CHARGE, CALC_NAME, "
                                       "DATE_VARIABLE_TYPE, DATE_VARIABLE_CALC_NAME, "
                                       "USE_EFFECTIVE_DATE, USE_LOOKUP_VALUE FROM "
                                       "CHARGE_TYPE_ITEM WHERE CHARGE_CODE = ? ORDER BY "
                                       "ITEM_NUMBER"));
    items.setValues({chargeCode});
    fb::ResultSet ir = items.openCursor();
    while (ir.fetchNext()) {
        ChargeTypeItemRow row;
        row.CHARGE_CODE = fb::trimTrailingBlanks(ir.asString(0));
        row.ITEM_NUMBER = ir.asInt(1);
        row.ACTIVE_CHARGE = fb::trimTrailingBlanks(ir.asString(2));
        row.CALC_NAME = fb::trimTrailingBlanks(ir.asString(3));
        row.DATE_VARIABLE_TYPE = fb::trimTrailingBlanks(ir.asString(4));
        row.DATE_VARIABLE_CALC_NAME = fb::trimTrailingBlanks(ir.asString(5));
        row.USE_EFFECTIVE_DATE = fb::trimTrailingBlanks(ir.asString(6));
        row.USE_LOOKUP_VALUE = fb::trimTrailingBlanks(ir.asString(7));
        setup.Items.push_back(row);
    }
    return setup;
}

MemberRecord ReadMemberRecord(const fb::Statement &query, const fb::ResultSet &row)
{
    MemberRecord record;
    MemberRecordReader(query).Read(row, record);
    return record;
}

MemberRecordReader::MemberRecordReader(const fb::Statement &query)
{
    for (int i = 0; i < query.columnCount(); ++i) {
        QString name = query.column(i).name.trimmed().toUpper();
        // Columns are visited from left to right, so a repeated name is dropped and the leftmost
        // column stays.
        const bool known = std::any_of(m_columns.begin(), m_columns.end(),
                                       [&name](const auto &c) { return c.first == name; });
        if (!known)
            m_columns.emplace_back(std::move(name), i);
    }
    // Read() walks this list in step with the record's map and also appends from it, so both must
    // be sorted by the same QString comparison.
    std::sort(m_columns.begin(), m_columns.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
}

void MemberRecordReader::Read(const fb::ResultSet &row, MemberRecord &record) const
{
    // A null column keeps its key and gets a null string, so the set of names does not depend on
    // the row.
    const auto text = [&row](int i) { return row.isNull(i) ? QString() : row.value(i).toString(); };
    record.Active = true;
    // Equal sizes are checked first, because the loop moves the map's iterator without testing for
    // its end.
    bool same = size_t(record.Fields.size()) == m_columns.size();
    if (same) {
        auto it = record.Fields.begin();
        for (const auto &[name, i] : m_columns) {
            // A key this reader inserted shares the name's text: no need to compare it.
            if (it.key().constData() != name.constData() && it.key() != name) {
                same = false;
                break;
            }
            *it = text(i);
            ++it;
        }
    }
    if (same)
        return;
    // Values may already have been replaced before a differing name turned up; clearing the map
    // discards them. The names come in ascending order, so the end is the right hint for each
    // insert.
    record.Fields.clear();
    for (const auto &[name, i] : m_columns)
        record.Fields.insert(record.Fields.cend(), name, text(i));
}

} // namespace processes
