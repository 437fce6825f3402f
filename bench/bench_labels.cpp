// 10 000 member address labels on the demo office's 3 x 10 sheet written to PDF the way the
// label wizard prints them (each record's label positions worked out, the records copied into
// the rows the layout reads, the layout filled and drawn by the report pack) against a bare
// QPdfWriter loop drawing the same texts at the same places, measured in the same run.
// Prints the floor's rate beside the program's and exits non-zero when the ratio is above its
// goal, or below 0.8: then the floor does more than the program and is no floor.

#include "bench/RatioReporter.h"
#include "output/core/LabelWizardRules.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reportwriter/core/kzwObjects.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/kzwReportPack.h"

#include <QApplication>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// At 30 labels a sheet this fills 333 sheets and puts the last 10 labels on a 334th.
constexpr int Labels = 10000;
// The macro must expand to a string literal at compile time, since QStringLiteral takes nothing
// else.
const QString LayoutFile = QStringLiteral(TH_LABEL_LAYOUT);
const QString FontName = QStringLiteral("DejaVu Sans");

struct PlacedText
{
    // The point goes to drawText as it is, so its y is the text's baseline and not its top edge.
    QPointF at; // inches from the paper's top left corner
    QString text;
    bool bold = false;
};

struct Fixture
{
    QTemporaryDir folder;
    TClientDataSet members;
    TkzwReport layout;
    // One inner list per sheet, worked out before timing, so the bare loop only draws.
    QList<QList<PlacedText>> pages;

    Fixture()
    {
        const char *fields[] = {"FIRST_NAME", "MI",   "LAST_NAME", "NAME_SUFFIX", "ADDRESS_1",
                                "ADDRESS_2",  "CITY", "STATE",     "ZIP"};
        for (const char *name : fields)
            members.FieldDefs().Add(QString::fromLatin1(name), ftString, 40);
        members.CreateDataSet();
        members.SetLogChanges(false);
        // Every seventh member has a suffix and every third a second address line; the others
        // leave these empty. House numbers stay within 1000 to 9999 and ZIPs within 90000 to
        // 99998, so their widths hardly vary.
        for (int i = 0; i < Labels; ++i)
            members.AppendRecord({Variant(QStringLiteral("MARY")), Variant(QStringLiteral("K")),
                                  Variant(QStringLiteral("MEMBER%1").arg(i + 1)),
                                  Variant(i % 7 == 0 ? QStringLiteral("JR") : QString()),
                                  Variant(QStringLiteral("%1 HARBOR WAY").arg(1000 + i % 9000)),
                                  Variant(i % 3 == 0 ? QStringLiteral("APT 2") : QString()),
                                  Variant(QStringLiteral("OAKLAND")), Variant(QStringLiteral("CA")),
                                  Variant(QStringLiteral("%1").arg(90000 + i % 9999))});
        // Has to come before placeTexts, which takes the sheet's measures and the captions from
        // the loaded layout.
        layout.LoadFromFile(LayoutFile);
        placeTexts();
    }

    /// The label's texts for each member at its position: across, then down.
    void placeTexts()
    {
        // Matches a field name in square brackets; capture 1 is the name without them.
        static const QRegularExpression field(QStringLiteral("\\[([^\\]]*)\\]"));
        const TkqbLabels &sheet = *layout.Labels;
        const int perPage = sheet.NumberAcross * sheet.NumberDown;
        const double ppi = layout.PixelsPerInch();
        // Starting at a full sheet makes the first member open the first page, and no members
        // leave no page.
        int slot = perPage;
        for (members.First(); !members.Eof(); members.Next()) {
            if (slot == perPage) {
                pages.append(QList<PlacedText>());
                slot = 0;
            }
            // Slot 4 on a sheet 3 across is column 4 % 3 = 1 and row 4 / 3 = 1: one label width
            // plus gutter to the right, one height plus gutter down.
            const double dx = (slot % sheet.NumberAcross) * (sheet.LabelWidth + sheet.GutterAcross);
            const double dy = (slot / sheet.NumberAcross) * (sheet.LabelHeight + sheet.GutterDown);
            for (int i = 0; i < layout.ObjectCount(); ++i) {
                const auto *label = qobject_cast<const TkqbLabel *>(layout.GetObjects(i));
                if (!label)
                    continue;
                QString text;
                qsizetype at = 0;
                // Copies the plain text between placeholders and puts the member's value in place
                // of each. "[CITY], [STATE]" gives "OAKLAND", then ", ", then "CA"; a name the
                // dataset lacks adds nothing. The text after the last match is appended below the
                // loop.
                for (auto it = field.globalMatch(label->Caption); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    text += label->Caption.mid(at, m.capturedStart() - at);
                    if (TField *column = members.FindField(m.captured(1)))
                        text += column->AsString();
                    at = m.capturedEnd();
                }
                text += label->Caption.mid(at);
                // Layout pixels become inches through ppi. Top is the object's upper edge while
                // drawText wants a baseline, hence the extra 0.1 inch down.
                pages.last().append({QPointF(label->Left / ppi + dx, label->Top / ppi + dy + 0.1),
                                     text, label->Font->Style.testFlag(fsBold)});
            }
            ++slot;
        }
    }
};

// Benchmark functions receive only their state, so the fixture reaches them through this pointer;
// main owns the object and sets it before the run.
Fixture *g_fixture = nullptr;

void BM_LabelWizardPdf(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    const QString name = f.folder.filePath("labels.pdf");
    for (auto _ : state) {
        // Sequence, row copy and template loading all sit inside the loop, so each iteration pays
        // for the whole path from members to file.
        const QList<int> sequence =
            labels::LabelSequence(labels::LabelQuantities(f.members, false, false), {});
        // Declared before the report, so it is destroyed after it; the report is handed only a raw
        // pointer to these rows.
        std::unique_ptr<TClientDataSet> rows =
            labels::LabelRows(f.members, sequence, labels::LayoutFieldNames(LayoutFile), false);
        reportpack::TkzwPackReport report;
        report.SetTemplateFileName(LayoutFile);
        // The template name must be set before this call, and the data, device and file name
        // before Print.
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
        // Writer and painter live for one iteration. The painter is destroyed first, which
        // finishes the PDF, so that cost is timed too.
        QPdfWriter writer(name);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // Without margins the painter's origin is the paper's corner, from which the placed texts
        // are measured.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        // Turns inches into device dots: at 300 dots per inch, 0.5 inch is 150.
        const double dotsPerInch = writer.logicalDpiX();
        QFont plain(FontName), bold(FontName);
        plain.setPointSizeF(9);
        bold.setPointSizeF(9);
        bold.setBold(true);
        for (int page = 0; page < f.pages.size(); ++page) {
            // The writer already starts on a first page, so a new one is asked for only between
            // sheets.
            if (page > 0)
                writer.newPage();
            for (const PlacedText &text : f.pages.at(page)) {
                painter.setFont(text.bold ? bold : plain);
                painter.drawText(text.at * dotsPerInch, text.text);
            }
        }
    }
}

BENCHMARK(BM_LabelWizardPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BarePdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which picks its platform plugin then; it
    // lets the run do without a display.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    InstallKzwReportPack();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Made after the application object and so destroyed before it; its temporary folder goes with
    // it, both PDFs included.
    auto fixture = std::make_unique<Fixture>();
    g_fixture = fixture.get();
    std::printf("%d member labels on %d sheets of 3 x 10\n", Labels, int(fixture->pages.size()));
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double program = reporter.time("BM_LabelWizardPdf");
    const double floor = reporter.time("BM_BarePdfWriter");
    // A benchmark left out by the filter has no positive time, and judging it would give a
    // meaningless ratio.
    if (program <= 0 || floor <= 0)
        return 0; // a filtered run: nothing to compare
    reporter.judge("10 000 member labels on a 3 x 10 sheet to PDF through the label wizard's path / bare QPdfWriter", "BM_LabelWizardPdf", "BM_BarePdfWriter", 3.0, Labels, "labels");
    return bench::exitCode();
}
