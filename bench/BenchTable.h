/*
 * Builds a throwaway Firebird database on the first call of fixture() and hands the same one to
 * later callers. The constructor creates the file, changes its write mode while detached, then
 * commits the table and the rows in two separate transactions. Readers run SelectAll through the
 * open attachment, or connect by params when it was detached.
 */
#pragma once

// The table both benchmarks read: 100 000 rows of 20 columns of mixed types in a temporary
// embedded database, made once per run.

#include "bench/BareAttachment.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

#include <QTemporaryDir>

namespace bench {

constexpr int RowCount = 100000;

// Lists the columns in table order; without an ORDER BY, the row order is not guaranteed.
const char *const SelectAll =
    "select ID, I1, I2, I3, I4, S1, B1, B2, M1, M2, M3, V1, V2, V3, V4, D1, T1, T2, F1, F2 "
    "from BENCH_ROWS";

/// The temporary embedded database, created once per run.
struct Fixture
{
    // Declared first so it is destroyed last: the attachment goes before the folder holding its
    // file is removed.
    QTemporaryDir dir;
    fb::ConnectionParams params;
    fb::Attachment attachment;

    explicit Fixture(bool detachAfterFill)
    {
        params.database = dir.filePath(QStringLiteral("bench.fdb"));
        attachment.create(params);
        attachment.detach();
        writeThroughCache(params.database);
        attachment.attach(params);
        {
            fb::Transaction ddl(attachment);
            attachment.executeImmediate(
                ddl, QStringLiteral(
                         "create table BENCH_ROWS (ID integer not null primary key, I1 integer, "
                         "I2 integer, I3 integer, I4 integer, S1 smallint, B1 bigint, B2 bigint, "
                         "M1 numeric(18,4), M2 numeric(18,4), M3 numeric(18,4), V1 varchar(40), "
                         "V2 varchar(40), V3 varchar(20), V4 varchar(60), D1 date, "
                         "T1 timestamp, T2 timestamp, F1 double precision, F2 double precision)"));
            // The table must be committed before the fill can insert into it.
            ddl.commit();
        }
        fb::Transaction fill(attachment);
        // One server-side loop, so no round trip per row. Values match columns by position. The
        // mod for S1 keeps it at most 29999, within a smallint, while B1 reaches 99999 * 1000003 =
        // 99999299997 and needs a bigint.
        attachment.executeImmediate(
            fill,
            QStringLiteral(
                "execute block as declare i integer = 0; begin "
                "while (i < %1) do begin "
                "insert into BENCH_ROWS values (:i, :i * 3, mod(:i, 1000), -:i, :i + 7, "
                "mod(:i, 30000), :i * 1000003, -:i * 77, :i * 1.2345, -:i * 0.0001, 1234567.8901, "
                "'Member name ' || :i, 'Street ' || mod(:i, 977) || ' Avenue', 'AB' || :i, "
                "'Employer Ltd ' || mod(:i, 5000) || ' and sons', "
                "dateadd(mod(:i, 20000) day to date '1950-01-01'), "
                "dateadd(:i second to timestamp '2020-01-01 08:00:00'), "
                "dateadd(-:i minute to timestamp '2024-06-30 17:30:15.250'), "
                ":i / 7.0, :i * 0.5); "
                "i = i + 1; end end")
                .arg(RowCount));
        fill.commit();
        // A later attachment of the code under test must not fight this one over the file.
        if (detachAfterFill)
            attachment.detach();
    }
};

// Only the first call's argument counts; later calls get the existing instance whatever they pass.
inline Fixture &fixture(bool detachAfterFill = false)
{
    static Fixture instance(detachAfterFill);
    return instance;
}

} // namespace bench
