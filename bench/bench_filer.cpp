// The import-export filer on 100 000 rows of a client dataset (an integer, two strings, a date):
//  - export: ExportData to a delimited file with every value quoted;
//  - import: ImportData of that file into an emptied client dataset.
// Each against two baselines measured in the same run: a plain write (or read) of the same bytes
// to (or from) the same file, and a plain hand-written loop that moves the same rows between the
// dataset and the same bytes without the filer.

#include "bench/RatioReporter.h"
#include "controls/core/zbvImportExportFiler.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// The texts in printRatio spell out 100000 and must be changed together with this.
constexpr int RowCount = 100000;

// Used for the source and for both import targets, so that value number c of a line belongs to
// field number c everywhere. The longest texts made below, 17 characters for NAME and 24 for
// STREET, fit their sizes.
void makeFields(TClientDataSet &ds)
{
    ds.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    ds.FieldDefs().Add(QStringLiteral("STREET"), ftString, 40);
    ds.FieldDefs().Add(QStringLiteral("JOINED"), ftDate);
    ds.CreateDataSet();
}

/// The rows, their export file and its bytes, made once per run.
struct Fixture
{
    // Must stay ahead of the two paths: members are initialized in the order of declaration, and
    // the paths are built from it. The directory is deleted with the fixture.
    QTemporaryDir dir;
    TClientDataSet source;
    QString exportFile = dir.filePath(QStringLiteral("export.csv"));
    // The export benchmarks write here, so that exportFile stays as it was made for the import
    // benchmarks.
    QString plainFile = dir.filePath(QStringLiteral("plain.csv"));
    // The filer's own export, read back once. The export benchmarks are compared with it, and its
    // size gives the byte rate of all six.
    QByteArray bytes;

    Fixture()
    {
        makeFields(source);
        TField *id = source.FieldByName(QStringLiteral("ID"));
        TField *name = source.FieldByName(QStringLiteral("NAME"));
        TField *street = source.FieldByName(QStringLiteral("STREET"));
        TField *joined = source.FieldByName(QStringLiteral("JOINED"));
        for (int i = 0; i < RowCount; ++i) {
            source.Append();
            id->SetAsInteger(i);
            name->SetAsString(QStringLiteral("Member name %1").arg(i));
            // The comma inside the value makes the quotes matter: a reader that splits at bare
            // commas would get five values instead of four. Row 1000 gives "23 Union Street, Apt
            // 12".
            street->SetAsString(QStringLiteral("%1 Union Street, Apt %2").arg(i % 977).arg(i % 13));
            // Days run from 1 to 28, so the date exists in every month. Row 1000 gives 21 May
            // 1970.
            joined->SetAsDateTime(EncodeDate(1950 + i % 70, 1 + i % 12, 1 + i % 28));
            source.Post();
        }
        TzbvImportExportFiler filer;
        configure(filer, &source, exportFile);
        filer.ExportData(QString(), QString());
        QFile f(exportFile);
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll();
    }

    // One set-up for both directions: the file is written by ExportData and read by ImportData, so
    // the two must agree on quotes and date format.
    static void configure(TzbvImportExportFiler &filer, TDataSet *ds, const QString &file)
    {
        filer.SetFileName(file);
        filer.SetFileFormat(iefDelimited);
        filer.SetSeparator(u'"');
        filer.SetDateFormat(QStringLiteral("MM/DD/YYYY"));
        filer.SetDataset(ds);
    }
};

// Built on the first call and kept until the program ends. main makes that call before the
// benchmarks, so filling the dataset and the first export are not timed.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The file is closed when f goes out of scope, so flushing Qt's buffer counts towards the caller's
// time.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// --- export ---------------------------------------------------------------------------------

void BM_PlainWrite(benchmark::State &state)
{
    const Fixture &fx = fixture();
    for (auto _ : state)
        writeFile(fx.plainFile, fx.bytes);
    state.SetBytesProcessed(state.iterations() * fx.bytes.size());
}

// Builds the whole file in memory and writes it at once. It must give the filer's bytes exactly:
// quotes around each value, commas between, and CR LF after every line, the last included.
void BM_LoopExport(benchmark::State &state)
{
    Fixture &fx = fixture();
    std::vector<TField *> fields;
    for (TField *f : fx.source.Fields())
        fields.push_back(f);
    for (auto _ : state) {
        QByteArray out;
        for (fx.source.First(); !fx.source.Eof(); fx.source.Next()) {
            for (size_t c = 0; c < fields.size(); ++c) {
                out += '"';
                // No value holds a quote, so none is escaped. The comparison below also needs the
                // date field's text to equal the filer's MM/DD/YYYY form.
                out += fields[c]->AsString().toLatin1();
                out += '"';
                if (c + 1 < fields.size())
                    out += ',';
            }
            out += "\r\n";
        }
        writeFile(fx.plainFile, out);
        if (out != fx.bytes)
            state.SkipWithError("different bytes");
    }
    state.SetBytesProcessed(state.iterations() * fx.bytes.size());
}

void BM_FilerExport(benchmark::State &state)
{
    Fixture &fx = fixture();
    TzbvImportExportFiler filer;
    Fixture::configure(filer, &fx.source, fx.plainFile);
    for (auto _ : state)
        filer.ExportData(QString(), QString());
    // Checked after the loop, so that reading the file back is not timed.
    if (readFile(fx.plainFile) != fx.bytes)
        state.SkipWithError("different bytes");
    state.SetBytesProcessed(state.iterations() * fx.bytes.size());
}

// --- import ---------------------------------------------------------------------------------

void BM_PlainRead(benchmark::State &state)
{
    const Fixture &fx = fixture();
    for (auto _ : state) {
        const QByteArray bytes = readFile(fx.exportFile);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * fx.bytes.size());
}

// Walks the file's bytes line by line, cuts each line into texts and posts them as one row, with
// the field pointers collected once beforehand.
void BM_LoopImport(benchmark::State &state)
{
    const Fixture &fx = fixture();
    TClientDataSet target;
    makeFields(target);
    std::vector<TField *> fields;
    for (TField *f : target.Fields())
        fields.push_back(f);
    for (auto _ : state) {
        // Without this the rows of the previous iteration would remain and the count check at the
        // end would fail.
        target.EmptyDataSet();
        const QByteArray bytes = readFile(fx.exportFile);
        qsizetype start = 0;
        while (start < bytes.size()) {
            qsizetype end = bytes.indexOf("\r\n", start);
            // Accepts a last line without a line end.
            if (end < 0)
                end = bytes.size();
            // Every value is quoted and none holds a quote: strip the outer quotes, split at
            // the quote-comma-quote between values.
            const QString line = QString::fromLatin1(bytes.mid(start + 1, end - start - 2));
            // The comma in the street stays, as it has no quotes beside it: 0","Member name 0","0
            // Union Street, Apt 0","01/01/1950 gives four values.
            const QStringList values = line.split(QStringLiteral("\",\""));
            // The loop below indexes values by field number, so the counts must agree first.
            if (values.size() != qsizetype(fields.size())) {
                state.SkipWithError("wrong value count");
                break;
            }
            target.Append();
            for (size_t c = 0; c < fields.size(); ++c) {
                const QString &text = values[qsizetype(c)];
                // The file has month, day, year, while EncodeDate takes the year first: 05/21/1970
                // becomes EncodeDate(1970, 5, 21).
                if (fields[c]->DataType() == ftDate) {
                    const QStringList parts = text.split(u'/');
                    if (parts.size() != 3) {
                        state.SkipWithError("bad date");
                        break;
                    }
                    fields[c]->SetAsDateTime(
                        EncodeDate(parts[2].toInt(), parts[0].toInt(), parts[1].toInt()));
                } else {
                    // The integer ID is also set from its text and leaves the conversion to the
                    // field.
                    fields[c]->SetAsString(text);
                }
            }
            target.Post();
            // Steps over CR LF. After a last line without one, start lies beyond the size and the
            // loop ends.
            start = end + 2;
        }
        if (target.RecordCount() != RowCount)
            state.SkipWithError("wrong row count");
    }
    state.SetBytesProcessed(state.iterations() * fx.bytes.size());
}

// The target is not emptied here, so the count check also requires that ImportData replaces the
// rows: added to the old ones, they would make 200000 on the second iteration.
void BM_FilerImport(benchmark::State &state)
{
    const Fixture &fx = fixture();
    TClientDataSet target;
    makeFields(target);
    TzbvImportExportFiler filer;
    Fixture::configure(filer, &target, fx.exportFile);
    for (auto _ : state) {
        filer.ImportData();
        if (target.RecordCount() != RowCount)
            state.SkipWithError("wrong row count");
    }
    state.SetBytesProcessed(state.iterations() * fx.bytes.size());
}

// main looks the times up by these function names, so a renamed benchmark must be renamed there
// too.
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LoopExport)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FilerExport)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LoopImport)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FilerImport)->Unit(benchmark::kMillisecond)->MinTime(1.0);

/// A run that stopped on an error (different bytes, wrong counts) fails the whole run too.
class FilerReporter : public bench::RatioReporter
{
public:
    // Counts the failed runs, then hands all of them to the base class, whose reporting stays as
    // it is.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.error_occurred)
                ++bench::floorFailures();
        RatioReporter::ReportRuns(runs);
    }
};

/// Prints the ratio; with a goal (> 0) a ratio above it, or one not measured, counts as a
/// failure of the run.
void printRatio(const char *what, double measured, double baseline, const char *against,
                double goal = 0)
{
    // Both times must be above 0, which also rules out a division by zero. With goal 3 a ratio of
    // exactly 3 passes and 3.2 fails. Without a goal a missing time prints nothing.
    if (measured > 0 && baseline > 0) {
        const double ratio = measured / baseline;
        const bool missed = goal > 0 && ratio > goal;
        std::printf("%s 100000 rows: filer / %s = %.2f%s\n", what, against, ratio,
                    missed ? "  FAILED: goal missed" : "");
        if (missed)
            ++bench::floorFailures();
    } else if (goal > 0) {
        std::printf("%s 100000 rows: filer / %s: not measured\n", what, against);
        ++bench::floorFailures();
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    FilerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double exportTime = reporter.time("BM_FilerExport");
    const double importTime = reporter.time("BM_FilerImport");
    printRatio("export", exportTime, reporter.time("BM_PlainWrite"), "plain write of the bytes");
    // The goal stands twice, in the text and as the number that is tested; change both together.
    // The ratios to the plain write and read have no goal and are for information.
    printRatio("export", exportTime, reporter.time("BM_LoopExport"),
               "hand loop over the dataset (goal <= 3)", 3);
    printRatio("import", importTime, reporter.time("BM_PlainRead"), "plain read of the bytes");
    printRatio("import", importTime, reporter.time("BM_LoopImport"),
               "hand loop into the dataset (goal <= 3)", 3);
    benchmark::Shutdown();
    // Comes after the printRatio calls, since they can still add failures.
    return bench::exitCode();
}
