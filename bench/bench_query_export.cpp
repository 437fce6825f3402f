// The query tool's result export (ExportRecords, comma-separated with RFC 4180 quoting) on
// 200 000 rows of 20 columns (TH_BENCH_ROWS changes the count), against a bare loop over the
// same rows that fetches each value and writes the same bytes to the same kind of file, both
// measured in the same run. Goal: at most 2 times the bare loop. The export writes row by row,
// so its memory stays flat: the peak resident size before and after is printed.

#include "bench/RatioReporter.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "querytool/core/kqbExport.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

constexpr int ColumnCount = 20;

int rowCount()
{
    const char *rows = std::getenv("TH_BENCH_ROWS");
    return rows && std::atoi(rows) > 0 ? std::atoi(rows) : 200000;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/// Ten integer and ten text columns; some texts hold a comma or a double quote.
struct Fixture
{
    QTemporaryDir dir;
    TClientDataSet rows;
    QString exportFile = dir.filePath(QStringLiteral("export.csv"));
    QString loopFile = dir.filePath(QStringLiteral("loop.csv"));

    Fixture()
    {
        for (int c = 0; c < ColumnCount; ++c) {
            if (c % 2 == 0)
                rows.FieldDefs().Add(QStringLiteral("N%1").arg(c), ftInteger);
            else
                rows.FieldDefs().Add(QStringLiteral("T%1").arg(c), ftString, 30);
        }
        rows.CreateDataSet();
        const int count = rowCount();
        for (int r = 0; r < count; ++r) {
            rows.Append();
            for (int c = 0; c < ColumnCount; ++c) {
                TField *field = rows.Fields()[c];
                if (c % 2 == 0)
                    field->SetAsInteger(r * ColumnCount + c);
                else
                    field->SetAsString(r % 7 == 0 ? QStringLiteral("O\"Brien, %1").arg(r)
                                                  : QStringLiteral("Member %1").arg(r));
            }
            rows.Post();
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_BareLoop(benchmark::State &state)
{
    Fixture &fx = fixture();
    for (auto _ : state) {
        QFile file(fx.loopFile);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (fx.rows.First(); !fx.rows.Eof(); fx.rows.Next()) {
            QString line;
            for (int c = 0; c < ColumnCount; ++c) {
                const TField *field = fx.rows.Fields()[c];
                if (c > 0)
                    line += u',';
                if (c % 2 == 0) {
                    line += field->AsString();
                } else {
                    QString text = field->DisplayText();
                    text.replace(u'"', QStringLiteral("\"\""));
                    line += u'"' + text + u'"';
                }
            }
            line += QStringLiteral("\r\n");
            file.write(line.toUtf8());
        }
    }
}

void BM_ExportRecords(benchmark::State &state)
{
    Fixture &fx = fixture();
    for (auto _ : state) {
        if (!ExportRecords(&fx.rows, fx.exportFile, kqbExportComma, false, false))
            state.SkipWithError("the export failed");
    }
}

BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExportRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    const long before = peakKilobytes();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("rows = %d, columns = %d\n", rowCount(), ColumnCount);
    reporter.judge("ExportRecords (floor: a bare fetch-and-write loop)", "BM_ExportRecords",
                   "BM_BareLoop", 2, rowCount(), "rows");
    std::printf("peak resident size: %ld KB with the rows loaded, %ld KB after the exports\n",
                before, peakKilobytes());
    QFile a(fixture().exportFile), b(fixture().loopFile);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    std::printf("same bytes: %s\n", a.readAll() == b.readAll() ? "yes" : "no");
    benchmark::Shutdown();
    return bench::exitCode();
}
