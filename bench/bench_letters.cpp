// Letters merged and printed to PDF: 1 000 one-page letters, each with 25 fields, one per-record
// condition and a loop over three payments with their total, merged by the letter engine, laid
// out by the RTF reader and printed through the program's printer to a PDF file; against
// QPdfWriter writing the same text as 1 000 pages in the same run. Goal: at most 3 times.

#include "bench/RatioReporter.h"
#include "output/RtfReader.h"
#include "output/core/RTFReport2.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Printers.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Times a whole letter run against plain text drawing. The fixture makes the member and payment
// rows, the RTF template and, separately, the text each finished letter should hold. The letter
// case takes the template through the merge engine to an RTF file, reads that back as a document
// and prints it; the floor draws the prepared texts straight to a PDF. The fixture is made on
// first use, ahead of the timed loop.
constexpr int LetterCount = 1000;
constexpr int FieldCount = 25;

struct Fixture
{
    QTemporaryDir dir;
    TClientDataSet members;
    TClientDataSet payments;
    // Initialised from dir, which must therefore stay declared above it.
    QString letter = dir.filePath(QStringLiteral("letter.rtf"));
    QStringList pageTexts;

    Fixture()
    {
        for (int f = 0; f < FieldCount; ++f)
            members.FieldDefs().Add(QStringLiteral("F%1").arg(f), ftString, 40);
        members.FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
        members.CreateDataSet();
        for (int i = 0; i < LetterCount; ++i) {
            members.Append();
            for (int f = 0; f < FieldCount; ++f)
                members.Fields()[f]->SetAsString(
                    QStringLiteral("value %1 of member %2").arg(f).arg(i));
            // Amounts repeat from 0 to 199, so 99 of every 200 letters exceed 100: 495 large
            // amounts and 505 thanks in 1 000 letters.
            members.FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat(i % 200);
            members.Post();
        }
        payments.FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
        payments.CreateDataSet();
        for (double amount : {12.5, 20.0, 7.25}) {
            payments.Append();
            payments.FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat(amount);
            payments.Post();
        }

        // RTF counts font size in half-points: fs22 is 11 pt, the size the floor sets on its font.
        QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\plain\\f0\\fs22 ";
        for (int f = 0; f < FieldCount; ++f)
            rtf += QStringLiteral("Line %1: \\'abF%1\\'bb\\par ").arg(f).toLatin1();
        // Backslashes are escaped twice, once for C++ and once for RTF: four in the source become
        // two in the file and one in the text the reader sees.
        rtf += "\\\\iif(A.AMOUNT > 100)\\\\You owe a large amount.\\\\elseiif\\\\Thank "
               "you.\\\\endiif\\\\"
               "\\par \\\\scan(B);calc(AMOUNT)\\\\Payment \\\\B.AMOUNT:0.00\\\\\\par "
               "\\\\scanfooter(B)\\\\Total \\\\=Sum[B.AMOUNT]:0.00\\\\\\par \\\\endscan(B)\\\\}";
        QFile file(letter);
        if (file.open(QIODevice::WriteOnly))
            file.write(rtf);

        // Mirrors the template by hand, so a change there must be repeated here. Letter 100 gets
        // the thanks, since 100 > 100 is false; letter 101 gets the large amount. The total is
        // 12.50 + 20.00 + 7.25 = 39.75.
        for (int i = 0; i < LetterCount; ++i) {
            QString text;
            for (int f = 0; f < FieldCount; ++f)
                text += QStringLiteral("Line %1: value %1 of member %2\n").arg(f).arg(i);
            text += (i % 200) > 100 ? QStringLiteral("You owe a large amount.\n")
                                    : QStringLiteral("Thank you.\n");
            text += QStringLiteral("Payment 12.50\nPayment 20.00\nPayment 7.25\nTotal 39.75\n");
            pageTexts << text;
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_PdfWriterPages(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString pdf = f.dir.filePath(QStringLiteral("plain.pdf"));
    for (auto _ : state) {
        QPdfWriter writer(pdf);
        writer.setResolution(1200);
        // Declared after the writer, so destroyed before it; painting ends while the writer still
        // exists, within the timed iteration.
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(11);
        painter.setFont(font);
        // Read after the resolution is set, because the writer's width and height are in pixels at
        // that resolution.
        const QRect page(0, 0, writer.width(), writer.height());
        for (int i = 0; i < f.pageTexts.size(); ++i) {
            // The writer already starts with one page; a break before the first text would leave
            // it blank.
            if (i > 0)
                writer.newPage();
            painter.drawText(page, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, f.pageTexts[i]);
        }
    }
}

void BM_LettersToPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString merged = f.dir.filePath(QStringLiteral("merged.rtf"));
    const QString pdf = f.dir.filePath(QStringLiteral("letters.pdf"));
    int pages = 0;
    for (auto _ : state) {
        TRTFReport2 engine;
        engine.SetReportFile(f.letter);
        engine.SetOutputFile(merged);
        engine.SetActionAfter(aaNone);
        // The order matters: the template tests the members as A and loops over the payments as B.
        engine.Execute({&f.members, &f.payments});
        auto document = output::TRtfReader::ReadFile(merged);
        TPrinter printer;
        printer.SetOutputFileName(pdf);
        output::PrintTextDocument(*document, printer, QStringLiteral("Letters"));
        // Keeps the last iteration's count for the counter below, where it can be compared with
        // the floor's 1 000 pages.
        pages = document->pageCount();
    }
    state.counters["pages"] = pages;
}

} // namespace

BENCHMARK(BM_PdfWriterPages)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LettersToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform when constructed. A platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.judge("1 000 letters merged and printed to PDF (floor: QPdfWriter text pages)",
                   "BM_LettersToPdf", "BM_PdfWriterPages", 3, 1000, "letters");
    return bench::exitCode();
}
