// With the real word processor (ctest label "wordprocessor"; skipped where none is installed):
// a ".docx" letter with a «NAME» field merges over two rows into a ".docx" that reads back with
// both names.

#include "framework/core/GenutilFiles.h"
#include "output/core/msWordMerge.h"
#include "platform/dataset/ClientDataSet.h"

#include <QTemporaryDir>
#include <QtTest>

class OutputWordProcessorTest : public QObject
{
    Q_OBJECT

private slots:
    void docxLetterMerges();
};

void OutputWordProcessorTest::docxLetterMerges()
{
    // QSKIP returns from the test and reports it as skipped, so a machine without a word processor
    // does not count as a failure.
    if (FindWordProcessor().isEmpty())
        QSKIP("no word processor (soffice) on PATH");
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("letter.rtf"));
    {
        QFile file(rtf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi Dear \\'abNAME\\'bb,\\par}");
    }
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    ds.CreateDataSet();
    for (const char *name : {"Ann", "Bob"}) {
        ds.Append();
        ds.FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromLatin1(name));
        ds.Post();
    }
    TmsWordMerge merge;
    // The .docx letter is made from RTF by the same converter, so no binary sample has to be kept.
    // The returned path is then the merge's input.
    const QString docx = merge.Convert(rtf, QStringLiteral("docx"), dir.path());
    merge.SetDataSet(&ds);
    merge.SetWordMergeDocument(docx);
    merge.SetMergeOption(fmsPreview);
    QVERIFY(merge.Execute());
    QVERIFY(merge.TempDocPath().endsWith(QStringLiteral(".docx")));
    // A .docx is a zip archive, so the names can't be searched for in its bytes; converting to
    // plain text makes them readable.
    const QString text = merge.Convert(merge.TempDocPath(), QStringLiteral("txt"), dir.path());
    QFile result(text);
    QVERIFY(result.open(QIODevice::ReadOnly));
    const QString merged = QString::fromUtf8(result.readAll());
    // The comma comes from the letter, so finding it right after each name shows that the field
    // was replaced in place.
    QVERIFY2(merged.contains(QStringLiteral("Dear Ann,")) &&
                 merged.contains(QStringLiteral("Dear Bob,")),
             qPrintable(merged));
}

QTEST_GUILESS_MAIN(OutputWordProcessorTest)
#include "tst_output_wordprocessor.moc"
