// A record list of 999 rows by 12 columns printed to PDF through the program's printer (laid out
// from the dataset's fields and the page settings, then drawn) against a bare QPdfWriter loop
// drawing the same texts and lines at the same places, measured in the same run.

#include "bench/RatioReporter.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Printers.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/kqbPrintRecords.h"

#include <QApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int Rows = 999;
constexpr int Columns = 12;

// Everything both benchmarks share, built once before either is timed: the rows, the page settings
// and a finished layout that only the bare loop replays.
struct Fixture
{
    QTemporaryDir folder;
    TClientDataSet data;
    TkqbPage page;
    TRecordListLayout layout;
    int resolution = 0;

    Fixture()
    {
        for (int c = 1; c <= Columns; ++c)
            data.FieldDefs().Add(QStringLiteral("COL%1").arg(c), ftString, 10);
        data.CreateDataSet();
        for (int c = 1; c <= Columns; ++c)
            data.Fields()[c - 1]->SetDisplayLabel(QStringLiteral("Col %1").arg(c));
        // Cell texts run from R1C1 to R999C12, which is 7 characters and so fits the 10-character
        // fields.
        for (int r = 1; r <= Rows; ++r) {
            TVariantArray values;
            for (int c = 1; c <= Columns; ++c)
                values.push_back(Variant(QStringLiteral("R%1C%2").arg(r).arg(c)));
            data.AppendRecord(values);
        }
        data.MergeChangeLog();
        page.SetDefaults();
        // Width and height are given as the landscape page is seen, 11 wide by 8.5 high; the bare
        // loop reaches the same page from 8.5 by 11 turned to landscape.
        page.PageWidth = 11;
        page.PageHeight = 8.5;
        page.PageOrientation = kqbPageLandscape;
        page.TitleCaption = QStringLiteral("Members By Local");
        page.FooterCaption = QStringLiteral("Printed for the office");
        // The places the bare loop draws at: the list laid out on the printer's own device.
        QPrinter *printer = Printer()->QtPrinter();
        // Kept with the layout because its coordinates are in this device's units: the bare writer
        // must run at the same resolution, or the same rectangles would come out at another size
        // on paper.
        resolution = printer->resolution();
        layout = LayoutRecordList(data, page, *printer);
    }
};

Fixture *g_fixture = nullptr;

// Hands over the dataset and page settings, not the stored layout, so the cost of laying the list
// out is counted in each iteration.
void BM_RecordListPdf(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    Printer()->SetOutputFileName(f.folder.filePath("list.pdf"));
    for (auto _ : state) {
        if (!PrintRecords(f.data, f.page, false))
            state.SkipWithError("the list was not printed");
    }
    // Printer() is shared by the whole process, so the file name set above is cleared again for
    // whoever prints next.
    Printer()->SetOutputFileName(QString());
}

void BM_BarePdfWriter(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    const QString name = f.folder.filePath("bare.pdf");
    // Writer and painter live inside the iteration; the painter is destroyed first and ends its
    // drawing, then the writer goes, so finishing the PDF is timed too.
    for (auto _ : state) {
        QPdfWriter writer(name);
        writer.setResolution(f.resolution);
        writer.setPageSize(QPageSize(QSizeF(8.5, 11), QPageSize::Inch));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        // A new QPdfWriter already has its first page open, so newPage() is called only from index
        // 1 on; calling it at 0 would leave a blank page in front.
        for (int index = 0; index < f.layout.pages.size(); ++index) {
            if (index > 0)
                writer.newPage();
            for (const TRecordListItem &item : f.layout.pages.at(index)) {
                // An item without text is a ruled line; one with text picks its font by index from
                // the layout's fonts.
                if (item.text.isEmpty()) {
                    painter.drawLine(item.line);
                } else {
                    painter.setFont(f.layout.fonts[item.font]);
                    painter.drawText(item.rect, item.flags, item.text);
                }
            }
        }
    }
}

BENCHMARK(BM_RecordListPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BarePdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which picks its platform plugin on construction; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    auto fixture = std::make_unique<Fixture>();
    g_fixture = fixture.get();
    std::printf("record list of %d rows by %d columns on %d pages\n", Rows, Columns,
                int(fixture->layout.pages.size()));
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.judge("999 x 12 record list to PDF through the program's printer (floor: a bare "
                   "QPdfWriter)",
                   "BM_RecordListPdf", "BM_BarePdfWriter", 2.0, Rows, "rows");
    return bench::exitCode();
}
