// Inputs from outside that are built to be slow, each at the size that once took seconds to
// minutes, against two baselines measured in the same run: an ordinary input of the same size
// through the same reader (goal: the hostile one within 3 times of it) and decoding the same
// bytes (how far the reader is from reading them at all).
//  - a report file of 6 400 query values whose order numbers are all corrupt;
//  - a query expression of 220 000 digits;
//  - a delimited import line of 839 KB of quotes;
//  - a report batch file of 4 000 reports;
//  - a delimited import of 444 000 records that fails on its last line and takes every record
//    back (the ordinary input: the same records imported without the failing line).

#include "bench/RatioReporter.h"
#include "controls/core/zbvImportExportFiler.h"
#include "platform/core/IniFile.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "processes/core/ReportBatch.h"
#include "querytool/core/kqbKeywords.h"
#include "reportwriter/core/kzwReport.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int ReportValues = 6400;
constexpr int Digits = 220000;
constexpr int QuoteBytes = 839 * 1024;
constexpr int BatchReports = 4000;
constexpr int ImportRecords = 444000;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

/// Decoding `bytes` as the readers do first: the baseline of reading them at all.
void decode(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        const QString text = QString::fromUtf8(bytes);
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// --- report file with corrupt value order -------------------------------------------------

/// A report's text with `ReportValues` values; corrupt: all at order number 0.
QString reportText(bool corrupt)
{
    TkzwReport report;
    report.AddQuery(QStringLiteral("Step 1"));
    TkqbQuery *step = report.GetQueries(0);
    for (int i = 0; i < ReportValues; ++i) {
        const QString alias = QStringLiteral("V%1").arg(i, 5, 10, QLatin1Char('0'));
        step->GetValues(step->AddValue(QString(), alias, alias))->SetPosition(corrupt ? 0 : i);
    }
    return report.SaveToText();
}

const QString &corruptReport()
{
    static const QString text = reportText(true);
    return text;
}

const QString &orderedReport()
{
    static const QString text = reportText(false);
    return text;
}

void openReport(benchmark::State &state, const QString &text)
{
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    for (auto _ : state) {
        TkzwReport report;
        report.FileItems = text.split(QStringLiteral("\r\n"));
        if (!report.OpenFileItems(QStringLiteral("bench.kzw")) ||
            report.GetQueries(0)->GetValueCount() != ReportValues) {
            state.SkipWithError("the report was not read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_ReportCorruptOrder(benchmark::State &state)
{
    openReport(state, corruptReport());
}

void BM_ReportOrdered(benchmark::State &state)
{
    openReport(state, orderedReport());
}

void BM_ReportDecode(benchmark::State &state)
{
    decode(state, corruptReport().toUtf8());
}

// --- query tokenizer --------------------------------------------------------------------------

void tokenize(benchmark::State &state, const QString &expression)
{
    const QStringList lines{expression};
    for (auto _ : state) {
        TkqbTokenList tokens;
        if (Tokenize(lines, tokens) != 1) {
            state.SkipWithError("not one token");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * expression.size());
}

void BM_TokenizeDigits(benchmark::State &state)
{
    tokenize(state, QString(Digits, u'7'));
}

void BM_TokenizeWord(benchmark::State &state)
{
    tokenize(state, QString(Digits, u'x'));
}

void BM_TokenizeDecode(benchmark::State &state)
{
    decode(state, QByteArray(Digits, '7'));
}

// --- delimited line of quotes -----------------------------------------------------------------

void splitLine(benchmark::State &state, const QString &line)
{
    for (auto _ : state) {
        QString rest = line;
        const QString value = TzbvImportExportFiler::GetNextDelimitedValue(rest, u',', u'"');
        if (value.size() < line.size() / 2 || !rest.isEmpty()) {
            state.SkipWithError("not one value");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * line.size());
}

void BM_LineOfQuotes(benchmark::State &state)
{
    splitLine(state, QString(QuoteBytes, u'"'));
}

void BM_LineQuotedOnce(benchmark::State &state)
{
    splitLine(state, u'"' + QString(QuoteBytes - 2, u'a') + u'"');
}

void BM_LineDecode(benchmark::State &state)
{
    decode(state, QByteArray(QuoteBytes, '"'));
}

// --- report batch file ------------------------------------------------------------------------

const QString &batchFile()
{
    static const QString path = [] {
        QByteArray text = "[MAIN]\r\nCount=" + QByteArray::number(BatchReports) + "\r\n";
        for (int i = 1; i <= BatchReports; ++i)
            text += "\r\n[Report" + QByteArray::number(i) + "]\r\nName=Report " +
                    QByteArray::number(i) + "\r\nCopies=2\r\nArchiveFileName=\r\n" +
                    "TextFileName=\r\nPrinterName=Office\r\n";
        const QString file = folder().filePath(QStringLiteral("bench.srb"));
        writeFile(file, text);
        return file;
    }();
    return path;
}

void BM_BatchRead(benchmark::State &state)
{
    for (auto _ : state) {
        if (processes::ReadReportBatchFile(batchFile(), {}).size() != size_t(BatchReports)) {
            state.SkipWithError("wrong entry count");
            break;
        }
    }
}

/// The INI file read into its lines, with one look-up: what every read of the file costs.
void BM_BatchIniOnly(benchmark::State &state)
{
    for (auto _ : state) {
        TIniFile ini(batchFile());
        benchmark::DoNotOptimize(
            ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Count"), 0));
    }
}

void BM_BatchDecode(benchmark::State &state)
{
    QFile f(batchFile());
    f.open(QIODevice::ReadOnly);
    decode(state, f.readAll());
}

// --- import taken back after a late failure -------------------------------------------------

const QString &importFile(bool failing)
{
    static const QString good = [] {
        QByteArray text;
        text.reserve(ImportRecords * 12);
        for (int i = 0; i < ImportRecords; ++i)
            text +=
                "Name" + QByteArray::number(i % 1000) + ',' + QByteArray::number(i % 97) + "\r\n";
        const QString file = folder().filePath(QStringLiteral("good.csv"));
        writeFile(file, text);
        writeFile(folder().filePath(QStringLiteral("late.csv")), text + "Late,12b\r\n");
        return file;
    }();
    static const QString late = folder().filePath(QStringLiteral("late.csv"));
    return failing ? late : good;
}

void import(benchmark::State &state, bool failing)
{
    TClientDataSet target;
    target.FieldDefs().Add(QStringLiteral("NAME"), ftString, 10);
    target.FieldDefs().Add(QStringLiteral("AMOUNT"), ftInteger);
    target.CreateDataSet();
    TzbvImportExportFiler filer;
    filer.SetFileName(importFile(failing));
    filer.SetFileFormat(iefDelimited);
    filer.SetDataset(&target);
    for (auto _ : state) {
        state.PauseTiming();
        target.EmptyDataSet();
        state.ResumeTiming();
        bool failed = false;
        try {
            filer.ImportData();
        } catch (const Exception &) {
            failed = true;
        }
        if (failed != failing || target.RecordCount() != (failing ? 0 : ImportRecords)) {
            state.SkipWithError("unexpected outcome");
            break;
        }
    }
}

void BM_ImportTakenBack(benchmark::State &state)
{
    import(state, true);
}

void BM_ImportSucceeds(benchmark::State &state)
{
    import(state, false);
}

void BM_ImportDecode(benchmark::State &state)
{
    QFile f(importFile(false));
    f.open(QIODevice::ReadOnly);
    decode(state, f.readAll());
}

BENCHMARK(BM_ReportCorruptOrder)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReportOrdered)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReportDecode)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_TokenizeDigits)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_TokenizeWord)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_TokenizeDecode)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LineOfQuotes)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LineQuotedOnce)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LineDecode)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BatchRead)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BatchIniOnly)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BatchDecode)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ImportTakenBack)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportSucceeds)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportDecode)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Case
    {
        const char *what, *hostile, *ordinary, *decoded;
    };
    const Case cases[] = {
        {"report of 6 400 values, order corrupt", "BM_ReportCorruptOrder", "BM_ReportOrdered",
         "BM_ReportDecode"},
        {"expression of 220 000 digits", "BM_TokenizeDigits", "BM_TokenizeWord",
         "BM_TokenizeDecode"},
        {"delimited line of 839 KB of quotes", "BM_LineOfQuotes", "BM_LineQuotedOnce",
         "BM_LineDecode"},
        {"report batch of 4 000 reports", "BM_BatchRead", "BM_BatchIniOnly", "BM_BatchDecode"},
        {"import of 444 000 records taken back", "BM_ImportTakenBack", "BM_ImportSucceeds",
         "BM_ImportDecode"},
    };
    for (const Case &c : cases) {
        const std::string ordinary = std::string(c.what) + ": hostile / ordinary input";
        reporter.printRatio(ordinary.c_str(), c.hostile, c.ordinary, 3);
        const double hostile = reporter.time(c.hostile), decoded = reporter.time(c.decoded);
        if (hostile > 0 && decoded > 0)
            std::printf("%s: hostile / decoding the same bytes = %.1f\n", c.what,
                        hostile / decoded);
    }
    benchmark::Shutdown();
    return 0;
}
