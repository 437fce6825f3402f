// A 500-page text report written to PDF through the report writer's preview (reading the page
// store and drawing every item) against a bare QPdfWriter loop drawing the same texts at the
// same places, measured in the same run.
// Prints the floor's rate beside the program's and exits non-zero when the ratio is above its
// goal, or below 0.8: then the floor does more than the program and is no floor.

#include "bench/RatioReporter.h"
#include "platform/core/ScriptedPromptService.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/kzwPreview.h"

#include <QApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>

namespace {

constexpr int PageCount = 500;
// Follows from the fixture's page: 11 inches less two half-inch margins leave 10 inches, or 960
// pixels at 96 per inch, and 960 / 22 = 43.6, so 43 whole bands fit.
constexpr int LinesPerPage = 43;
const QString FontName = QStringLiteral("DejaVu Sans");

struct Line
{
    QRect rect;
    QString text;
};

// The member order matters: the report is given the addresses of rows and preview, so it is
// declared after them and destroyed before them, and the prompt scope surrounds the lifetime of
// all three.
struct Fixture
{
    ScriptedPromptService prompts;
    PromptServiceScope scope{prompts};
    QTemporaryDir folder;
    reportwriter::MemoryRows rows;
    TkzwPreview preview;
    TkzwReport report;
    QVector<QVector<Line>> pages;

    Fixture()
    {
        QVector<QVector<QVariant>> data;
        // One row per printed line, 500 * 43 = 21500 in all, numbered from Member 1 so that no two
        // texts are alike.
        for (int i = 0; i < PageCount * LinesPerPage; ++i)
            data.append({QStringLiteral("Member %1 of the local, dues paid to the end of the "
                                        "quarter")
                             .arg(i + 1)});
        rows = reportwriter::MemoryRows({{QStringLiteral("Line"), ftString, QString(), ftUnknown}},
                                        data);
        report.AddQuery(QStringLiteral("Step 1"));
        report.Page->MarginTop = report.Page->MarginBottom = 0.5;
        report.SetPreview(&preview);
        report.SetDataQuery(&rows);
        TkqbQuery *step = report.GetQueries(0);
        step->GetValues(step->AddValue(QString(), "Line", "Line"))->SetPosition(0);
        // A detail band of 22 pixels: 43 lines fill a Letter page between half-inch margins.
        report.AddSection(kqbDetail, kqbHeader, 22, QString());
        // The 22 repeats the band height passed to AddSection; change both together, and
        // LinesPerPage with them.
        report.GetSections(12)->Position = 48 + 22;
        const int index = report.AddLabel("Line", "[Line]", 20, 48, 20, 700);
        qobject_cast<TkqbLabel *>(report.GetObjects(index))->Font->Name = FontName;
        // Fills the preview's page store, which collectLines() reads, so the two calls cannot
        // change places. It runs here once, outside the timed loops.
        report.Execute(QString());
        // The same texts at the same places, for the bare loop.
        collectLines();
    }

    // Copies the labels of each page out of the preview's store into plain rectangles and strings,
    // so the bare loop pays nothing for reading the store. Pages are numbered from 1 there but
    // from 0 in the pages vector.
    void collectLines()
    {
        TKzwTempStore *store = preview.TempStore();
        for (int page = 1; page <= preview.PageCount(); ++page) {
            TKzwPageRecord record;
            store->ReadPageData(page, record);
            QVector<Line> lines;
            TKzwItemRecord item;
            QVector<TKzwItemRecord> items;
            // The page's items are all read before the first ReadString, so no string read comes
            // between two ReadItem calls on the same store.
            while (store->ReadItem(item))
                items << item;
            for (const TKzwItemRecord &label : items) {
                // Other item types are passed over, as the floor draws only text. A QRect made
                // from two corner points includes both, so Left 20 and Right 719 give a width of
                // 700.
                if (label.ItemType == kzwItemLabel)
                    lines.append(
                        {QRect(QPoint(label.Left, label.Top), QPoint(label.Right, label.Bottom)),
                         store->ReadString(label.LabelStart, label.LabelLength)});
            }
            pages.append(lines);
        }
    }
};

Fixture *g_fixture = nullptr;

void BM_ReportWriterPdf(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    const QString name = f.folder.filePath("report.pdf");
    for (auto _ : state) {
        if (!f.report.PrintReport(false, 0, 0, name))
            state.SkipWithError("the report was not written");
    }
}

void BM_BarePdfWriter(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    const QString name = f.folder.filePath("bare.pdf");
    const double width = f.report.Page->PageWidth;
    const double height = f.report.Page->PageHeight;
    for (auto _ : state) {
        QPdfWriter writer(name);
        // The stored rectangles are in pixels at 96 per inch, so at this resolution they can be
        // drawn without scaling.
        writer.setResolution(96);
        // Inches become whole points, 8.5 by 11 giving 612 by 792; ExactMatch keeps Qt from
        // swapping in a standard size that is merely close.
        writer.setPageSize(
            QPageSize(QSizeF(std::nearbyint(width * 72), std::nearbyint(height * 72)),
                      QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        QFont font(FontName);
        // A pixel size follows the writer's resolution: 13 pixels at 96 per inch are 9.75 points.
        font.setPixelSize(13);
        for (int page = 0; page < f.pages.size(); ++page) {
            if (page > 0)
                writer.newPage();
            painter.setFont(font);
            for (const Line &line : f.pages.at(page))
                painter.drawText(line.rect, Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap,
                                 line.text);
        }
    }
}

BENCHMARK(BM_ReportWriterPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BarePdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    auto fixture = std::make_unique<Fixture>();
    g_fixture = fixture.get();
    std::printf("report of %d pages of %d lines made\n", fixture->preview.PageCount(),
                LinesPerPage);
    // The page count depends on the band height and margins, so it is checked before anything is
    // timed. With 42 lines a page, for instance, the 21500 rows would take 512 pages, and the
    // per-page figures, which assume 500, would be wrong.
    if (fixture->preview.PageCount() != PageCount) {
        std::fprintf(stderr, "the report has %d pages, not %d\n", fixture->preview.PageCount(),
                     PageCount);
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_fixture = nullptr;
    const double program = reporter.time("BM_ReportWriterPdf");
    const double floor = reporter.time("BM_BarePdfWriter");
    if (program <= 0 || floor <= 0)
        return 0; // a filtered run: nothing to compare
    // With a floor of 200 ms, the goal of 2.0 and the lower bound of 0.8 let the program take
    // between 160 and 400 ms.
    reporter.judge("500 text pages to PDF through the preview / bare QPdfWriter", "BM_ReportWriterPdf", "BM_BarePdfWriter", 2.0, PageCount, "pages");
    return bench::exitCode();
}
