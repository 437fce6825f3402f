// Making a database's schema: the shipped modification list through the modification table and
// its engine (what every new database and test template takes), against the same statements run
// in a bare loop on one attachment, each committed on its own. Prints the engine's time as a
// ratio to the bare loop.

#include "bench/RatioReporter.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "schema/DatabaseBuilder.h"
#include "schema/SchemaMaintenance.h"
#include "schema/SqlScript.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

QString freshPath(QTemporaryDir &dir)
{
    static int n = 0;
    return dir.filePath(QStringLiteral("schema-%1.fdb").arg(++n));
}

void BM_SchemaThroughEngine(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        fb::ConnectionParams params;
        params.database = freshPath(dir);
        fb::Attachment attachment;
        schema::createDatabase(attachment, params);
        state.PauseTiming();
        attachment.dropDatabase();
        state.ResumeTiming();
    }
}

void BM_SchemaBareLoop(benchmark::State &state)
{
    QTemporaryDir dir;
    QStringList statements;
    for (const auto &[name, text] : schema::schemaScripts())
        statements += schema::splitSqlScript(text);
    for (auto _ : state) {
        fb::ConnectionParams params;
        params.database = freshPath(dir);
        fb::Attachment attachment;
        attachment.create(params);
        for (const QString &statement : statements) {
            fb::Transaction t(attachment);
            attachment.executeImmediate(t, statement);
            t.commit();
        }
        state.PauseTiming();
        attachment.dropDatabase();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Alternated so that a busy machine weighs on both alike.
    for (const char *round : {"1", "2"}) {
        benchmark::RegisterBenchmark((std::string("BM_SchemaBareLoop/") + round).c_str(),
                                     BM_SchemaBareLoop)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((std::string("BM_SchemaThroughEngine/") + round).c_str(),
                                     BM_SchemaThroughEngine)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each side is averaged over its rounds.
    double engine = 0, bare = 0;
    int engineRuns = 0, bareRuns = 0;
    for (const auto &[name, time] : reporter.times) {
        if (name.rfind("BM_SchemaThroughEngine", 0) == 0) {
            engine += time;
            ++engineRuns;
        } else if (name.rfind("BM_SchemaBareLoop", 0) == 0) {
            bare += time;
            ++bareRuns;
        }
    }
    if (engineRuns > 0 && bareRuns > 0)
        std::printf("schema of a new database: engine / bare statement loop = %.3f (goal <= 1.5)\n",
                    (engine / engineRuns) / (bare / bareRuns));
    benchmark::Shutdown();
    return 0;
}
