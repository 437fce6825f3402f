// The notes a letter merge writes for 5 000 members (one MEMBER_NOTE row each, keyed from the
// NOTE_TABLE_ID sequence, all in one transaction) against the same INSERT prepared once and run
// bare for the same rows in one transaction. Prints the ratio; goal at most 1.5.

#include "bench/RatioReporter.h"
#include "output/core/LetterMerge.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"
#include "schema/DatabaseBuilder.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

namespace {

// Times two ways of writing the same notes into a temporary Firebird database. One fixture, built
// once, holds the open connection and the row set that both cases share. Each case commits its
// notes inside the timed part, then empties the table with the clock paused, so every iteration
// starts without notes. The two timings then go to the reporter, which judges their ratio.
constexpr int MemberCount = 5000;
// Holds the same two texts that BM_CreateNotes passes in its NoteRun; change them together, or the
// two cases no longer store comparable notes.
const QString SNote = QStringLiteral("Letter sent: Dues reminder. Second notice");

struct Fixture
{
    // Declared first, so destroyed last: the connection is gone before the directory holding its
    // database is removed.
    QTemporaryDir dir;
    fb::ConnectionParams params;
    TSQLConnection connection;
    TClientDataSet rows;

    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("letternotes.fdb"));
        connection.SetLoginPrompt(false);
        {
            // The inner scope destroys this attachment before the connection opens the same file.
            fb::Attachment attachment;
            schema::createDatabase(attachment, params);
        }
        connection.Params().SetValues(QStringLiteral("Database"), params.database);
        connection.Params().SetValues(QStringLiteral("User_Name"), params.user);
        connection.Open();
        // The merge query's rows: the members' keys, as the letter's query returns them.
        rows.FieldDefs().Add(QStringLiteral("MEMBER_TABLE_ID"), ftInteger);
        rows.FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 50);
        rows.CreateDataSet();
        // Keys run from 1 to MemberCount, the same values the bare loop binds.
        for (int i = 1; i <= MemberCount; ++i) {
            rows.Append();
            rows.Fields()[0]->SetAsInteger(i);
            rows.Fields()[1]->SetAsString(QStringLiteral("Member %1").arg(i));
            rows.Post();
        }
    }

    // Runs in its own transaction, so the caller must have committed its notes first. The sequence
    // is not reset: later iterations draw higher keys.
    void clearNotes()
    {
        fb::Attachment &a = connection.Attachment();
        fb::Transaction t(a);
        a.executeImmediate(t, QStringLiteral("DELETE FROM MEMBER_NOTE"));
        t.commit();
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_BarePreparedInserts(benchmark::State &state)
{
    Fixture &f = fixture();
    fb::Attachment &a = f.connection.Attachment();
    for (auto _ : state) {
        fb::Transaction t(a);
        // Made inside the timed loop, so each iteration pays for one prepare per 5 000 executions.
        // The sequence supplies the key, leaving five values to bind in column order.
        fb::Statement insert(
            a, t,
            QStringLiteral("INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID, NOTE_DATE, "
                           "NOTE_TYPE_CODE, NOTE, STAFF_CODE) VALUES (NEXT VALUE FOR "
                           "NOTE_TABLE_ID, ?, ?, ?, ?, ?)"));
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 1; i <= MemberCount; ++i) {
            insert.setValues({i, now, QString(), SNote, QStringLiteral("CLERK")});
            insert.execute();
        }
        t.commit();
        state.PauseTiming();
        f.clearNotes();
        state.ResumeTiming();
    }
}

void BM_CreateNotes(benchmark::State &state)
{
    Fixture &f = fixture();
    const lettermerge::NoteRun run{QStringLiteral("DUES"),
                                   QStringLiteral("Dues reminder"),
                                   false,
                                   QStringLiteral("Second notice"),
                                   QString(),
                                   QStringLiteral("CLERK")};
    for (auto _ : state) {
        if (lettermerge::CreateNotes(f.connection, f.rows, run) != MemberCount)
            state.SkipWithError("wrong note count");
        state.PauseTiming();
        f.clearNotes();
        state.ResumeTiming();
    }
}

// Eight iterations each, so both cases write 8 x 5 000 = 40 000 notes.
BENCHMARK(BM_BarePreparedInserts)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_CreateNotes)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Builds the database before the run, so neither case is timed while it is made.
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must stay those of the benchmark functions, and 5000 must follow MemberCount.
    reporter.judge("letter notes for 5 000 members (floor: bare prepared inserts in one "
                   "transaction)",
                   "BM_CreateNotes", "BM_BarePreparedInserts", 1.5, 5000, "notes");
    benchmark::Shutdown();
    return bench::exitCode();
}
