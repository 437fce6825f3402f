// Merged letters laid out and printed in process: a member's value with RTF's own characters,
// Polish letters and an emoji merges, prints to PDF and reads back exactly; page breaks make
// pages; template lines ending in a tag, a typed backslash or a loop tag keep their words and
// blanks; picture tags with backslashes, pipes and devices; damaged RTF is refused without a
// crash; long letters of many conditions or format runs come out whole; the picture resizing's
// pixel golden.

#include "output/RtfReader.h"
#include "output/core/RTFReport2.h"
#include "output/rpictool.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Printers.h"
#include "testsupport/DamagedInput.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Passes "-" as the output file so that pdftotext writes to standard output, which is decoded as
// UTF-8. A start failure or a run over 30 seconds comes back as text rather than an error, so it
// shows up in the caller's comparison.
QString pdfText(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return QStringLiteral("(pdftotext did not finish)");
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Qt keeps an inline picture as a character whose format is an image format, so pictures are found
// by walking the fragments of each block. It counts fragments: neighbouring pictures of exactly
// the same format would share one.
int imageCount(const QTextDocument &document)
{
    int images = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            images += fragment.fragment().charFormat().isImageFormat() ? 1 : 0;
    return images;
}

} // namespace

// Qt Test runs the slots in the order declared, and a slot named with _data fills the table its
// namesake then runs through row by row. The class has no fields; each slot builds its own files,
// datasets and engine, so any one can be run alone.
class OutputLetterPrintTest : public QObject
{
    Q_OBJECT

private slots:
    void memberValueReadsBackFromPdf();
    void layout();
    void templateLinesKeepTheirWords_data();
    void templateLinesKeepTheirWords();
    void damagedRtfIsRefused();
    void longLettersComeOutWhole_data();
    void longLettersComeOutWhole();
    void smoothResizeGolden();
    void smoothResizeSizes_data();
    void smoothResizeSizes();
};

// Follows one record through the whole chain: the merge writes RTF, the reader turns it into a
// document, and the document is printed to PDF. The text is compared after reading and again after
// printing, which tells a merge or reader fault from a printing one.
void OutputLetterPrintTest::memberValueReadsBackFromPdf()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir dir;
    TClientDataSet members;
    members.FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 40);
    members.FieldDefs().Add(QStringLiteral("CITY"), ftString, 40);
    members.CreateDataSet();
    members.Append();
    // The value itself is Smith {\b x}. Written into the letter unescaped, its braces and
    // backslash would open a bold group and the reader would give back only "Smith x".
    members.FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(QStringLiteral("Smith {\\b x}"));
    // The bytes are UTF-8. The first and fourth letters and the emoji are not in code page 1252,
    // which the letter declares, so the merge can't write them as plain code page bytes. The
    // letter d is written as \x64 because a bare d would be taken as another digit of the hex
    // escape before it.
    members.FieldByName(QStringLiteral("CITY"))
        ->SetAsString(QString::fromUtf8("\xC5\x81\xC3\xB3\x64\xC5\xBA \xF0\x9F\x98\x80"));
    members.Post();

    const QString letter = dir.filePath(QStringLiteral("letter.rtf"));
    {
        // The inner block closes the file, so its contents are on disk before the engine opens the
        // letter.
        QFile file(letter);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Here the tags stand between \'ab and \'bb, the angle quotation marks of code page 1252;
        // the template rows further down use backslashes instead.
        file.write("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\r\n"
                   "\\pard\\plain\\f0\\fs24 Dear \\'abLAST_NAME\\'bb of \\'abCITY\\'bb\\par\r\n}");
    }
    TRTFReport2 engine;
    engine.SetReportFile(letter);
    engine.SetOutputFile(dir.filePath(QStringLiteral("merged.rtf")));
    engine.SetActionAfter(aaNone);
    engine.Execute({&members});

    auto document = output::TRtfReader::ReadFile(engine.OutputFile());
    const QString expected =
        QString::fromUtf8("Dear Smith {\\b x} of \xC5\x81\xC3\xB3\x64\xC5\xBA \xF0\x9F\x98\x80");
    // The closing \par leaves line ends after the text, hence the trimming.
    QCOMPARE(document->toPlainText().trimmed(), expected);

    TPrinter printer;
    const QString pdf = dir.filePath(QStringLiteral("letter.pdf"));
    printer.SetOutputFileName(pdf);
    output::PrintTextDocument(*document, printer, QStringLiteral("Letter"));
    // The page break after the last (only) letter opens no empty page.
    QCOMPARE(document->pageCount(), 1);
    // The emoji is drawn (from a font that has it), but Qt's PDF writer maps only characters of
    // the first plane back to text, so the text layer ends before it.
    QString readable = expected;
    // A QString holds the emoji as two UTF-16 units, so two are cut. The blank that stood before
    // it is then trimmed on both sides of the comparison.
    readable.chop(2);
    QCOMPARE(pdfText(pdf).trimmed(), readable.trimmed());
}

// Reads one piece of RTF that uses many constructs, compares the whole text first and then looks
// at the formats of single blocks.
void OutputLetterPrintTest::layout()
{
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Serif;}{\\f1 DejaVu "
        "Sans;}}{\\colortbl;\\red255\\green0"
        "\\blue0;}{\\stylesheet{\\s0 Normal;}}{\\info{\\title hidden}}\\pard\\qc\\f1\\fs32 "
        "{\\b Title}\\par\\pard\\li720\\tx2880 A\\tab B\\par\\page\\pard\\qr {\\cf1 red} "
        "caf\\'e9 \\u8364?\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl one\\cell two\\cell"
        "\\row\\pard{\\*\\unknown skipped}end\\par}";
    auto document = output::TRtfReader::Read(rtf);
    QCOMPARE(document->toPlainText(),
             QString::fromUtf8("Title\nA\tB\n\nred caf\xC3\xA9 \xE2\x82\xAC\n\none\ntwo\nend\n"));
    const QTextBlock title = document->firstBlock();
    QCOMPARE(title.blockFormat().alignment(), Qt::AlignHCenter);
    QVERIFY(title.begin().fragment().charFormat().font().bold());
    // \fs counts half points, so \fs32 gives 16 points.
    QCOMPARE(title.begin().fragment().charFormat().fontPointSize(), 16.0);
    // RTF measures in twips, 20 to the point: \li720 is 720 / 20 = 36 points, and the tab at
    // \tx2880 is 144.
    QCOMPARE(title.next().blockFormat().leftMargin(), 36.0);
    QCOMPARE(title.next().blockFormat().tabPositions().value(0).position, 144.0);
    // The first small r in the text is the one that begins "red", which stands before the table,
    // so its offset in the plain text is also its position in the document.
    const QTextBlock red = document->findBlock(document->toPlainText().indexOf(u'r'));
    // \page is kept as a property of the block after it, not as a character in the text.
    QCOMPARE(red.blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    QCOMPARE(red.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
    // A document without a page size is laid out as a single page, so the size is set before the
    // pages are counted. The little text there is would fit on one; the second comes from \page.
    document->setPageSize(QSizeF(595, 842));
    QCOMPARE(document->pageCount(), 2);
}

void OutputLetterPrintTest::templateLinesKeepTheirWords_data()
{
    // The template's body as the word processor saves it (tags typed between backslashes are
    // doubled in the file); the picture the variable LOGO names; what the merged RTF holds; what
    // the letter reads as; how many pictures it shows.
    QTest::addColumn<QByteArray>("body");
    // The value also decides what the test creates: nothing when empty, a named pipe for "pipe", a
    // small PNG for any other relative name. A path starting with a slash is used as it stands.
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<QString>("reads");
    QTest::addColumn<int>("pictures");
    // In the file the tag ends in three backslashes: two close the tag and the third begins \par.
    // The line break after \par must come out as a blank, since \par joined to the next word would
    // read as the control word parWelcome. Of the two blanks before the tag one is left.
    QTest::newRow("tag at the end of a line")
        << QByteArray("Dear  \\\\A.FIRST_NAME\\\\\\par\r\nWelcome to the union.\\par") << QString()
        << "Dear Ann\\par Welcome"
        << "Dear Ann\nWelcome to the union." << 0;
    // The typed backslash is a doubled one directly before \par, with no tag for it to open or
    // close.
    QTest::newRow("typed backslash at the end of a line")
        << QByteArray("Saved in C:\\\\\\par\r\nLetters go there.\\par") << QString()
        << "C:\\\\\\par Letters"
        << "Saved in C:\\\nLetters go there." << 0;
    // Each loop tag goes together with its own \par, but the two blanks typed between them stay.
    // After Ann's \par the merged text has three blanks: the first only ends the control word, so
    // two are read as text before "Signed".
    QTest::newRow("blanks before the paragraph marks after loop tags")
        << QByteArray("\\\\scan(A)\\\\  \\par\r\nName:  \\\\A.FIRST_NAME\\\\\\par\r\n"
                      "\\\\endscan(A)\\\\  \\par\r\nSigned\\par")
        << QString() << "  Name: Ann\\par   Signed\\par"
        << "  Name: Ann\n  Signed" << 0;
    // The merged file holds four backslashes for the one in the path. RTF's escaping halves them
    // to two and the field instruction's quoting halves those to one.
    QTest::newRow("picture path with backslashes")
        << QByteArray("Logo: \\\\picture(LOGO)\\\\\\par") << "logo\\small.png"
        << "logo\\\\\\\\small.png\""
        << "Logo:" << 1;
#ifdef Q_OS_UNIX
    // Opening a pipe that has no writer would block, so the engine has to turn it down without
    // waiting on it; the message then stands in the letter in place of the picture.
    QTest::newRow("picture that is a pipe")
        << QByteArray("Logo: \\\\picture(LOGO)\\\\\\par") << "pipe"
        << "Logo:" + rtfreport_messages::SBadPictureFormat
        << "Logo:" + rtfreport_messages::SBadPictureFormat << 0;
    // The device delivers bytes without end, so reading it to the end would never finish.
    QTest::newRow("picture that is a device")
        << QByteArray("Logo: \\\\picture(LOGO)\\\\\\par") << "/dev/zero"
        << "Logo:" + rtfreport_messages::SBadPictureFormat
        << "Logo:" + rtfreport_messages::SBadPictureFormat << 0;
#endif
}

// Each row is checked twice, in the raw merged RTF and in the text the reader makes of it, so that
// a fault can be placed in the merge or in the reader.
void OutputLetterPrintTest::templateLinesKeepTheirWords()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, picture);
    QFETCH(QString, merged);
    QFETCH(QString, reads);
    QFETCH(int, pictures);
    QTemporaryDir dir;
    QString picturePath = picture;
    if (picture == u"pipe") {
#ifdef Q_OS_UNIX
        picturePath = dir.filePath(picture);
        QCOMPARE(::mkfifo(QFile::encodeName(picturePath).constData(), 0600), 0);
#endif
    } else if (!picture.isEmpty() && !picture.startsWith(u'/')) {
        picturePath = dir.filePath(picture);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picturePath, "PNG"));
    }
    TClientDataSet members;
    members.FieldDefs().Add(QStringLiteral("FIRST_NAME"), ftString, 40);
    members.CreateDataSet();
    members.Append();
    members.FieldByName(QStringLiteral("FIRST_NAME"))->SetAsString(QStringLiteral("Ann"));
    members.Post();
    const QString letter = dir.filePath(QStringLiteral("letter.rtf"));
    {
        QFile file(letter);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\r\n\\pard\\plain\\f0 " + body +
                   "\r\n}");
    }
    TRTFReport2 engine;
    engine.SetReportFile(letter);
    engine.SetOutputFile(dir.filePath(QStringLiteral("merged.rtf")));
    engine.SetActionAfter(aaNone);
    // The picture tag holds only the variable's name, so the path reaches the engine unescaped and
    // the engine must add the backslashes itself.
    engine.SetVariables({QStringLiteral("LOGO=") + picturePath});
    // The only dataset passed is the one that the tags call A.
    engine.Execute({&members});

    QFile out(engine.OutputFile());
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QString rtf = QString::fromLatin1(out.readAll());
    QVERIFY2(rtf.contains(merged), qPrintable(rtf));
    auto document = output::TRtfReader::ReadFile(engine.OutputFile());
    QVERIFY2(document->toPlainText().contains(reads), qPrintable(document->toPlainText()));
    QCOMPARE(imageCount(*document), pictures);

    // Nor does the reader open a pipe or a device that a letter's own picture field names.
    if (picture == u"pipe" || picture.startsWith(u'/')) {
        QByteArray field = picturePath.toLocal8Bit();
        // One backslash becomes four, for the same two levels of escaping as in the picture path
        // row.
        field.replace("\\", "\\\\\\\\");
        // The field's result group is empty, so nothing but the x before the field can appear when
        // the picture is turned down.
        auto direct =
            output::TRtfReader::Read("{\\rtf1 x{\\field{\\*\\fldinst { INCLUDEPICTURE \"" + field +
                                     "\" \\\\* MERGEFORMAT }}{\\fldrslt {}}}}");
        QCOMPARE(direct->toPlainText(), QStringLiteral("x"));
        QCOMPARE(imageCount(*direct), 0);
    }
}

// A damaged copy may still be read or may be refused with Exception; anything else thrown, or a
// crash, fails the test. The count shows that some of the damage really led to a refusal.
void OutputLetterPrintTest::damagedRtfIsRefused()
{
    // The sample has a font table, nested groups, a Unicode escape, a picture, a table row and a
    // page break, so that damage can fall inside each kind.
    const QByteArray good =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc {\\b Dear} \\u321? x\\par"
        "{\\pict\\pngblip\\picwgoal100\\pichgoal100 89504e470d0a1a0a}\\trowd\\cellx100\\pard"
        "\\intbl a\\cell\\row\\page end}";
    int refused = 0;
    testsupport::forEachDamagedCopy(good, 70, 400, [&](int, const QByteArray &damaged) {
        try {
            output::TRtfReader::Read(damaged);
        } catch (const Exception &) {
            ++refused;
        }
    });
    QVERIFY(refused > 0);
    // A hundred thousand groups are opened and none closed. A reader that called itself for each
    // brace without a limit could run out of stack, so this must end in an exception.
    QVERIFY_THROWS_EXCEPTION(Exception,
                             output::TRtfReader::Read("{\\rtf1 " + QByteArray(100000, '{')));
    QVERIFY_THROWS_EXCEPTION(Exception, output::TRtfReader::Read("not rtf"));
}

// The flag chooses the half under test: false sends the text through the merge engine, true
// through the reader.
void OutputLetterPrintTest::longLettersComeOutWhole_data()
{
    QTest::addColumn<bool>("reader");
    QTest::newRow("conditions one after the other in a letter") << false;
    QTest::newRow("format runs in one paragraph of a letter") << true;
}

void OutputLetterPrintTest::longLettersComeOutWhole()
{
    // How long such letters take is measured in bench/bench_hostile.
    QFETCH(bool, reader);
    constexpr int count = 2000;
    QByteArray rtf = "{\\rtf1 ";
    // Bold and slanted runs alternate because neighbours of the same format would join into one
    // fragment and the paragraph would no longer have many runs.
    for (int i = 0; i < count; ++i)
        rtf += reader ? QByteArray(i % 2 ? "{\\b bold}" : "{\\i slanted}")
                      : QByteArray("\\\\iif(A.AMOUNT > 100)\\\\big\\\\elseiif\\\\small"
                                   "\\\\endiif\\\\ ");
    rtf += '}';
    if (reader) {
        const auto document = output::TRtfReader::Read(rtf);
        // The 1000 pairs of "slanted" and "bold" have 7 + 4 = 11 characters each, 11000 in all;
        // the one more is the end of the block that Qt counts.
        QCOMPARE(document->characterCount(), count / 2 * 11 + 1);
        const QTextBlock block = document->firstBlock();
        int bold = 0, italic = 0;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            // Adds up lengths, not fragments, so the totals of 4000 bold and 7000 italic
            // characters hold however the runs are divided.
            bold += format.fontWeight() == QFont::Bold ? fragment.fragment().length() : 0;
            italic += format.fontItalic() ? fragment.fragment().length() : 0;
        }
        QCOMPARE(bold, count / 2 * 4);
        QCOMPARE(italic, count / 2 * 7);
        return;
    }
    TClientDataSet members;
    members.FieldDefs().Add(QStringLiteral("AMOUNT"), ftInteger);
    members.CreateDataSet();
    members.Append();
    members.FieldByName(QStringLiteral("AMOUNT"))->SetAsInteger(150);
    members.Post();
    TRTFReport2 engine;
    // Merge is called directly here, so the test sets up the dataset slot, its end flag and the
    // current record by hand. Slot 0 is the dataset the tags call A.
    engine.DS[0] = &members;
    engine.DS_eof[0] = false;
    members.First();
    const QString merged = engine.Merge(QString::fromLatin1(rtf));
    // The amount of 150 is over 100, so each of the 2000 conditions must leave its first word once
    // and drop the other branch.
    QCOMPARE(merged.count(QStringLiteral("big")), count);
    QCOMPARE(merged.count(QStringLiteral("small")), 0);
}

// The expected pixels fix both the step and the rounding. Column x is taken from x * (3 - 1) / 5,
// row y from y * (3 - 1) / 4: pixel (1, 0) lies at 0.4, so red is 10 + 0.4 * 30 = 22. In the last
// pixel green is (158 + 245) / 2 = 201.5 and is cut to 201.
void OutputLetterPrintTest::smoothResizeGolden()
{
    const int source[3][3][3] = {{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}},
                                 {{100, 110, 120}, {130, 140, 150}, {160, 170, 180}},
                                 {{190, 200, 210}, {220, 230, 240}, {250, 255, 0}}};
    QImage image(3, 3, QImage::Format_RGB888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, qRgb(source[y][x][0], source[y][x][1], source[y][x][2]));
    QImage target(5, 4, QImage::Format_RGB888);
    // The target's size is set by the caller; the function only fills its pixels.
    SmoothResizeToBmp(image, target);
    const int expected[4][5][3] = {
        {{10, 20, 30}, {22, 32, 42}, {34, 44, 54}, {46, 56, 66}, {58, 68, 78}},
        {{55, 65, 75}, {67, 77, 87}, {79, 89, 99}, {91, 101, 111}, {103, 113, 123}},
        {{100, 110, 120}, {112, 122, 132}, {124, 134, 144}, {136, 146, 156}, {148, 158, 168}},
        {{145, 155, 165}, {157, 167, 177}, {169, 179, 189}, {181, 190, 174}, {193, 201, 132}}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            QCOMPARE(target.pixel(x, y),
                     qRgb(expected[y][x][0], expected[y][x][1], expected[y][x][2]));
}

// The picture starts at 200 by 100, and a limit of 0 leaves that side free. In the row with two
// limits a width of 100 would give a height of 50, over the limit of 20, so the height decides: 20
// / 100 of the size is 40 by 20.
void OutputLetterPrintTest::smoothResizeSizes_data()
{
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<bool>("enlarge");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("narrower keeps proportions") << 50 << 0 << false << QSize(50, 25);
    QTest::newRow("wider only when enlarging") << 400 << 0 << false << QSize(200, 100);
    QTest::newRow("enlarged") << 400 << 0 << true << QSize(400, 200);
    QTest::newRow("height limit wins") << 100 << 20 << false << QSize(40, 20);
    QTest::newRow("height alone, enlarging") << 0 << 150 << true << QSize(300, 150);
}

// The picture is resized in place, so its own size is compared afterwards; the pixels are left to
// the golden test.
void OutputLetterPrintTest::smoothResizeSizes()
{
    QFETCH(int, maxWidth);
    QFETCH(int, maxHeight);
    QFETCH(bool, enlarge);
    QFETCH(QSize, expected);
    QImage image(200, 100, QImage::Format_RGB888);
    image.fill(Qt::gray);
    SmoothResize(image, maxWidth, maxHeight, enlarge);
    QCOMPARE(image.size(), expected);
}

QTEST_MAIN(OutputLetterPrintTest)
#include "tst_output_letterprint.moc"
