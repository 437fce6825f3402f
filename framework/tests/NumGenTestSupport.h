/*
 * Fills GENERATOR_NUM and GENERATOR_RANGE for a test, together with the database generators and
 * procedures that the range rows name. A test adds a code with addCode, describes a range in a
 * RangeSpec, by hand or through range(), and hands it to addRange. Both writers go through exec,
 * which commits each statement on its own, so the steps of addRange build on committed objects and
 * no transaction stays open afterwards.
 */
#pragma once

// Generator codes and ranges for the number generator tests: each range counts with a generator
// and procedure of its own, as the generator editor makes them.

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace numgentest {

struct RangeSpec
{
    int rangeId = 1;
    qint64 first = 1000;
    QVariant last = 1002; // null: open-ended
    int interval = 1;
    bool restart = false;
    QString pattern;
    QDate disableDate;
};

// Leaves disableDate invalid, which addRange stores as NULL; a caller that wants a date sets it on
// the result.
inline RangeSpec range(int rangeId, qint64 first, const QVariant &last, int interval,
                       bool restart = false, const QString &pattern = QString())
{
    RangeSpec r;
    r.rangeId = rangeId;
    r.first = first;
    r.last = last;
    r.interval = interval;
    r.restart = restart;
    r.pattern = pattern;
    return r;
}

inline void exec(fb::Attachment &a, const QString &sql, const std::vector<fb::Value> &params = {})
{
    fb::Transaction t(a);
    if (params.empty())
        a.executeImmediate(t, sql);
    else
        a.execute(t, sql, params);
    // Commits at once, because the procedure made by addRange refers to a generator created by an
    // earlier call.
    t.commit();
}

inline void addCode(fb::Attachment &a, const QString &code, bool reuse = false)
{
    exec(a,
         QStringLiteral("INSERT INTO GENERATOR_NUM (GENERATOR_CODE, REUSE_DISCARDS) VALUES (?, ?)"),
         {code, QString(reuse ? u'T' : u'F')});
}

/// A range with generator G_<code>_<id> (set so that the first draw gives `first`) and
/// procedure P_<code>_<id>.
inline void addRange(fb::Attachment &a, const QString &code, const RangeSpec &r)
{
    const QString gen = QStringLiteral("G_%1_%2").arg(code).arg(r.rangeId);
    const QString proc = QStringLiteral("P_%1_%2").arg(code).arg(r.rangeId);
    exec(a, QStringLiteral("CREATE GENERATOR %1").arg(gen));
    // GEN_ID adds before it returns: with first 1000 and interval 1 the generator starts at 999,
    // so the first draw gives 1000.
    exec(a, QStringLiteral("SET GENERATOR %1 TO %2").arg(gen).arg(r.first - r.interval));
    exec(a, QStringLiteral("CREATE PROCEDURE %1 (INC INTEGER) RETURNS (NEXT_VALUE INTEGER) AS "
                           "BEGIN NEXT_VALUE = GEN_ID(%2, :INC); SUSPEND; END")
                .arg(proc, gen));
    exec(a,
         QStringLiteral(
             "INSERT INTO GENERATOR_RANGE (GENERATOR_CODE, RANGE_ID, PATTERN, \"FIRST\", "
             "\"LAST\", \"INTERVAL\", RESTART_AT_BLOCK_END, ACTIVE_RANGE, DISABLE_DATE, "
             "GENERATOR_NAME, GENERATOR_PROC) VALUES (?, ?, ?, ?, ?, ?, ?, 'T', ?, ?, ?)"),
         {code, r.rangeId, r.pattern.isNull() ? fb::Value() : fb::Value(r.pattern), r.first,
          r.last.isNull() ? fb::Value() : fb::Value(r.last.toLongLong()), r.interval,
          QString(r.restart ? u'T' : u'F'),
          r.disableDate.isValid() ? fb::Value(r.disableDate) : fb::Value(), gen, proc});
}

} // namespace numgentest
