// 10 000 member address labels on the demo office's 3 x 10 sheet written to PDF the way the
// label wizard prints them (each record's label positions worked out, the records copied into
// the rows the layout reads, the layout filled and drawn by the report pack) against a bare
// QPdfWriter loop drawing the same texts at the same places, measured in the same run.

#include "bench/RatioReporter.h"
#include "output/core/CustYvqLabelForm.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "shell/LayoutReportEngine.h"

#include <QApplication>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int Labels = 10000;
const QString LayoutFile = QStringLiteral(TH_LABEL_LAYOUT);
const QString FontName = QStringLiteral("DejaVu Sans");
constexpr double PageMarginMm = 6.35;

struct PlacedText
{
    QPointF at; // millimetres inside the margins
    QString text;
    bool bold = false;
};

struct Fixture
{
    QTemporaryDir folder;
    TClientDataSet members;
    reportpack::LayoutTemplate layout;
    QList<QList<PlacedText>> pages;

    Fixture()
    {
        const char *fields[] = {"FIRST_NAME", "MI",   "LAST_NAME", "NAME_SUFFIX", "ADDRESS_1",
                                "ADDRESS_2",  "CITY", "STATE",     "ZIP"};
        for (const char *name : fields)
            members.FieldDefs().Add(QString::fromLatin1(name), ftString, 40);
        members.CreateDataSet();
        members.SetLogChanges(false);
        for (int i = 0; i < Labels; ++i)
            members.AppendRecord({Variant(QStringLiteral("MARY")), Variant(QStringLiteral("K")),
                                  Variant(QStringLiteral("MEMBER%1").arg(i + 1)),
                                  Variant(i % 7 == 0 ? QStringLiteral("JR") : QString()),
                                  Variant(QStringLiteral("%1 HARBOR WAY").arg(1000 + i % 9000)),
                                  Variant(i % 3 == 0 ? QStringLiteral("APT 2") : QString()),
                                  Variant(QStringLiteral("OAKLAND")), Variant(QStringLiteral("CA")),
                                  Variant(QStringLiteral("%1").arg(90000 + i % 9999))});
        layout = reportpack::loadLayoutTemplate(LayoutFile);
        placeTexts();
    }

    /// The band's texts for each member at its slot: columns left to right, then down.
    void placeTexts()
    {
        const reportpack::LayoutRows &rows = layout.rows;
        const int perPage = int((rows.bottom - rows.top) / rows.height + 1e-9) * rows.columns;
        int slot = perPage;
        for (members.First(); !members.Eof(); members.Next()) {
            if (slot == perPage) {
                pages.append(QList<PlacedText>());
                slot = 0;
            }
            const double dx = (slot % rows.columns) * rows.columnWidth;
            const double dy = rows.top + (slot / rows.columns) * rows.height;
            for (const reportpack::LayoutItem &item : rows.items) {
                const QString text = reportpack::fillLayoutText(
                    item.text, [this](const QString &name, const QString &) {
                        TField *field = members.FindField(name);
                        return field ? field->AsString() : QString();
                    });
                pages.last().append({QPointF(item.x + dx, item.y + dy), text, item.bold});
            }
            ++slot;
        }
    }
};

Fixture *g_fixture = nullptr;

void BM_LabelWizardPdf(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    const QString name = f.folder.filePath("labels.pdf");
    for (auto _ : state) {
        const QList<int> sequence =
            labels::LabelSequence(labels::LabelQuantities(f.members, false, false), {});
        std::unique_ptr<TClientDataSet> rows =
            labels::LabelRows(f.members, sequence, labels::LayoutFieldNames(LayoutFile), false);
        reportpack::LayoutReport report;
        report.SetTemplateFileName(LayoutFile);
        report.LoadTemplate();
        report.SetDataSet(rows.get());
        report.SetDeviceType(QStringLiteral("PDF"));
        report.SetTextFileName(name);
        report.Print();
    }
}

void BM_BarePdfWriter(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    const QString name = f.folder.filePath("bare.pdf");
    for (auto _ : state) {
        QPdfWriter writer(name);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(PageMarginMm, PageMarginMm, PageMarginMm, PageMarginMm),
                              QPageLayout::Millimeter);
        QPainter painter(&writer);
        const double dotsPerMm = writer.logicalDpiX() / 25.4;
        QFont plain(FontName), bold(FontName);
        plain.setPointSizeF(9);
        bold.setPointSizeF(9);
        bold.setBold(true);
        for (int page = 0; page < f.pages.size(); ++page) {
            if (page > 0)
                writer.newPage();
            for (const PlacedText &text : f.pages.at(page)) {
                painter.setFont(text.bold ? bold : plain);
                painter.drawText(text.at * dotsPerMm, text.text);
            }
        }
    }
}

BENCHMARK(BM_LabelWizardPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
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
    std::printf("%d member labels on %d sheets of 3 x 10\n", Labels, int(fixture->pages.size()));
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("10 000 member labels on a 3 x 10 sheet to PDF through the label "
                        "wizard's path / bare QPdfWriter",
                        "BM_LabelWizardPdf", "BM_BarePdfWriter", 3.0);
    return 0;
}
