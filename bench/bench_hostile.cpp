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
// Inputs whose cost once grew with the square or the cube of their size, each at one, four and
// sixteen times a base size: the time per byte at the largest size against the smallest (goal:
// within 1.3 times; the run fails past 2 times).
//  - a 2.x report file of tables without aliases, all of one name, opened as a user opens it;
//  - a letter of conditions one after the other, merged by the letter engine;
//  - a letter paragraph of alternating format runs, read by the letter reader;
// and a plain 10 MB letter template merged from file to file against reading and writing the
// same bytes (goal: under 10 times; the run fails past 20 times).

#include "bench/RatioReporter.h"
#include "controls/core/zbvImportExportFiler.h"
#include "output/RtfReader.h"
#include "output/core/RTFReport2.h"
#include "platform/core/IniFile.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "processes/core/ReportBatch.h"
#include "querytool/core/kqbKeywords.h"
#include "querytool/core/kqbQuery.h"
#include "reportwriter/core/kzwOlderFiles.h"
#include "reportwriter/core/kzwReport.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>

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

// --- inputs in a size series ----------------------------------------------------------------

constexpr int SeriesFactors[] = {1, 4, 16};
constexpr int OlderTables = 1000; // tables of a 2.x report file at one time the size
constexpr int LetterConditions = 1000;
constexpr int LetterRuns = 2000;
constexpr qsizetype PlainLetterBytes = 10'000'000;

/// The sizes of a series: `Base` times each factor.
template <int Base> void series(benchmark::internal::Benchmark *benchmark)
{
    for (int factor : SeriesFactors)
        benchmark->Arg(Base * factor);
}

/// Builds `make(count)` once per count.
const QByteArray &cached(std::map<int, QByteArray> &store, int count, QByteArray (*make)(int count))
{
    auto it = store.find(count);
    if (it == store.end())
        it = store.emplace(count, make(count)).first;
    return it->second;
}

QByteArray makeOlderReport(int tables)
{
    QByteArray text = "[ZORVAN REPORT WIZARD]\r\nVersion=2.0\r\nProgram=2.0.1\r\n[SETTINGS]\r\n"
                      "PixelsPerInch=96\r\n[TABLES]\r\n";
    for (int i = 0; i < tables; ++i)
        text += "C:\\DATA\\MEMBERS.DB\r\n";
    text += "[FILTERS]\r\n[LINKS]\r\n[SECTIONS]\r\n[LAYOUT]\r\n";
    return text;
}

/// The 2.x report file of `tables` tables without aliases, on disk: its path.
QString olderReportFile(int tables)
{
    static std::map<int, QByteArray> store;
    const QString path = folder().filePath(QStringLiteral("older%1.kzw").arg(tables));
    if (!QFile::exists(path))
        writeFile(path, cached(store, tables, makeOlderReport));
    return path;
}

qint64 olderReportBytes(int tables)
{
    return QFileInfo(olderReportFile(tables)).size();
}

void BM_OlderReportTables(benchmark::State &state)
{
    const int tables = int(state.range(0));
    const QString path = olderReportFile(tables);
    const QString last = QStringLiteral("Members_%1").arg(tables);
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    TkzwReport::SetOlderFileReader(OpenReport);
    for (auto _ : state) {
        TkzwReport report;
        if (!report.LoadFromFile(path) || !report.GetQueries(0) ||
            report.GetQueries(0)->GetTableCount() != tables ||
            report.GetQueries(0)->GetTables(tables - 1)->TableAlias() != last) {
            state.SkipWithError("the report file was not read");
            break;
        }
    }
    TkzwReport::SetOlderFileReader(nullptr);
    state.SetBytesProcessed(state.iterations() * olderReportBytes(tables));
}

QByteArray makeConditions(int count)
{
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < count; ++i)
        rtf += "\\\\iif(A.AMOUNT > 100)\\\\big\\\\elseiif\\\\small\\\\endiif\\\\ ";
    rtf += '}';
    return rtf;
}

const QByteArray &conditionsLetter(int count)
{
    static std::map<int, QByteArray> store;
    return cached(store, count, makeConditions);
}

/// One member of AMOUNT 150 and NAME "Member", the letters' data.
TClientDataSet &letterMembers()
{
    static TClientDataSet members;
    if (!members.Active()) {
        members.FieldDefs().Add(QStringLiteral("AMOUNT"), ftInteger);
        members.FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
        members.CreateDataSet();
        members.Append();
        members.FieldByName(QStringLiteral("AMOUNT"))->SetAsInteger(150);
        members.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Member"));
        members.Post();
    }
    return members;
}

void BM_LetterConditions(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString letter = QString::fromLatin1(conditionsLetter(count));
    TClientDataSet &members = letterMembers();
    for (auto _ : state) {
        TRTFReport2 engine;
        engine.DS[0] = &members;
        engine.DS_eof[0] = false;
        members.First();
        if (engine.Merge(letter).count(QStringLiteral("big")) != count) {
            state.SkipWithError("not every condition was decided");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * conditionsLetter(count).size());
}

QByteArray makeRuns(int count)
{
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < count; ++i)
        rtf += i % 2 ? "{\\b bold}" : "{\\i slanted}";
    rtf += '}';
    return rtf;
}

const QByteArray &runsLetter(int count)
{
    static std::map<int, QByteArray> store;
    return cached(store, count, makeRuns);
}

void BM_LetterRuns(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray &rtf = runsLetter(count);
    for (auto _ : state) {
        if (output::TRtfReader::Read(rtf)->characterCount() != count / 2 * 11 + 1) {
            state.SkipWithError("not every run was read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

/// A plain letter of PlainLetterBytes bytes on disk: lines of text with a bold word, a field
/// tag every hundred lines.
const QString &plainLetterFile()
{
    static const QString path = [] {
        QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\plain\\f0\\fs22 ";
        const QByteArray end = "}";
        for (int line = 0;; ++line) {
            QByteArray text = "Line " + QByteArray::number(line) +
                              " of a long letter, with a {\\b bold} word in it.";
            if (line % 100 == 0)
                text += " Dear \\\\A.NAME\\\\,";
            text += "\\par\r\n";
            if (rtf.size() + text.size() + end.size() > PlainLetterBytes)
                break;
            rtf += text;
        }
        rtf += QByteArray(PlainLetterBytes - rtf.size() - end.size(), ' ') + end;
        const QString file = folder().filePath(QStringLiteral("plain.rtf"));
        writeFile(file, rtf);
        return file;
    }();
    return path;
}

void BM_PlainLetterMerge(benchmark::State &state)
{
    TClientDataSet &members = letterMembers();
    const QString output = folder().filePath(QStringLiteral("merged.rtf"));
    for (auto _ : state) {
        TRTFReport2 engine;
        engine.SetReportFile(plainLetterFile());
        engine.SetOutputFile(output);
        engine.SetActionAfter(aaNone);
        engine.Execute({&members});
        if (QFileInfo(output).size() < PlainLetterBytes / 2) {
            state.SkipWithError("the letter was not written");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * PlainLetterBytes);
}

/// Reading the template's bytes and writing them to the output file: the least a merge does.
void BM_PlainLetterReadWrite(benchmark::State &state)
{
    const QString output = folder().filePath(QStringLiteral("copied.rtf"));
    for (auto _ : state) {
        QFile in(plainLetterFile());
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        QFile out(output);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(bytes) != PlainLetterBytes || !out.flush()) {
            state.SkipWithError("the letter was not copied");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * PlainLetterBytes);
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
BENCHMARK(BM_OlderReportTables)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Apply(series<OlderTables>);
BENCHMARK(BM_LetterConditions)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Apply(series<LetterConditions>);
BENCHMARK(BM_LetterRuns)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Apply(series<LetterRuns>);
BENCHMARK(BM_PlainLetterMerge)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainLetterReadWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);

/// The time of the benchmark run as `name` with any options after it; 0 when it did not run.
double timeOf(const bench::RatioReporter &reporter, const std::string &name)
{
    for (const auto &[run, t] : reporter.times) {
        if (run == name || run.rfind(name + '/', 0) == 0)
            return t;
    }
    return 0;
}

/// Prints the time per byte of each size of a series and the largest size's against the
/// smallest's; false when that ratio is past `failAt`.
bool printSeries(const bench::RatioReporter &reporter, const char *what, const char *benchmark,
                 int base, qint64 (*bytes)(int count), double goal, double failAt)
{
    double first = 0, last = 0;
    for (int factor : SeriesFactors) {
        const int count = base * factor;
        const double ms = timeOf(reporter, std::string(benchmark) + '/' + std::to_string(count));
        if (ms <= 0)
            return true;
        const double perByte = ms * 1e6 / double(bytes(count));
        std::printf("%s, x%d (%lld bytes): %.2f ns per byte\n", what, factor,
                    static_cast<long long>(bytes(count)), perByte);
        if (first == 0)
            first = perByte;
        last = perByte;
    }
    const double ratio = last / first;
    std::printf("%s: per byte at x%d / at x%d = %.3f (goal <= %g)%s\n", what,
                SeriesFactors[std::size(SeriesFactors) - 1], SeriesFactors[0], ratio, goal,
                ratio > failAt ? " FAILED" : "");
    return ratio <= failAt;
}

qint64 conditionsBytes(int count)
{
    return conditionsLetter(count).size();
}

qint64 runsBytes(int count)
{
    return runsLetter(count).size();
}

} // namespace

int main(int argc, char **argv)
{
    // The letter reader lays text out, which needs fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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
    bool met = true;
    met &= printSeries(reporter, "2.x report file of tables without aliases",
                       "BM_OlderReportTables", OlderTables, olderReportBytes, 1.3, 2);
    met &= printSeries(reporter, "letter of conditions merged", "BM_LetterConditions",
                       LetterConditions, conditionsBytes, 1.3, 2);
    met &= printSeries(reporter, "letter paragraph of format runs read", "BM_LetterRuns",
                       LetterRuns, runsBytes, 1.3, 2);
    const double merge = timeOf(reporter, "BM_PlainLetterMerge");
    const double copy = timeOf(reporter, "BM_PlainLetterReadWrite");
    if (merge > 0 && copy > 0) {
        const double ratio = merge / copy;
        std::printf("plain 10 MB letter merged from file to file / reading and writing its bytes "
                    "= %.2f (%.1f ms / %.1f ms, goal < 10)%s\n",
                    ratio, merge, copy, ratio > 20 ? " FAILED" : "");
        met &= ratio <= 20;
    }
    benchmark::Shutdown();
    return met ? 0 : 1;
}
