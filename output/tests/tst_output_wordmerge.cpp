// The word-processor merge: the data file's table (quotes doubled, dates with and without time,
// empty dates empty, binary fields left out, the header's "." removed and blanks as "_"), the
// arguments a fake word processor on PATH receives.

#include "framework/core/GenutilFiles.h"
#include "output/core/msWordMerge.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

std::unique_ptr<TClientDataSet> rows()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("Member No."), ftString, 10);
    ds->FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    ds->FieldDefs().Add(QStringLiteral("SINCE"), ftDate);
    ds->FieldDefs().Add(QStringLiteral("SEEN"), ftDateTime);
    ds->FieldDefs().Add(QStringLiteral("PHOTO"), ftBlob);
    ds->CreateDataSet();
    ds->Append();
    ds->FieldByName(QStringLiteral("Member No."))->SetAsString(QStringLiteral("17"));
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Ann \"Red\" Lee"));
    ds->FieldByName(QStringLiteral("SINCE"))->SetValue(Variant(QDate(2024, 3, 7)));
    ds->FieldByName(QStringLiteral("SEEN"))
        ->SetValue(Variant(QDateTime(QDate(2024, 3, 8), QTime(15, 0))));
    ds->FieldByName(QStringLiteral("PHOTO"))->SetAsBytes(QByteArray("\x89PNG", 4));
    ds->Post();
    ds->Append();
    ds->FieldByName(QStringLiteral("Member No."))->SetAsString(QStringLiteral("18"));
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Bob"));
    ds->FieldByName(QStringLiteral("SEEN"))
        ->SetValue(Variant(QDateTime(QDate(2024, 3, 9), QTime(0, 0))));
    ds->Post();
    return ds;
}

} // namespace

class OutputWordMergeTest : public QObject
{
    Q_OBJECT

private slots:
    void dataFileTable();
    void fakeWordProcessorArguments();
};

void OutputWordMergeTest::dataFileTable()
{
    auto ds = rows();
    QCOMPARE(TmsWordMerge::WriteWordFields(*ds, fmsComma),
             QStringLiteral("\"Member_No\",\"NAME\",\"SINCE\",\"SEEN\"\r\n"
                            "\"17\",\"Ann \"\"Red\"\" Lee\",03/07/2024,03/08/2024 3:00 PM\r\n"
                            "\"18\",\"Bob\",,03/09/2024\r\n"));
    QVERIFY(TmsWordMerge::WriteWordFields(*ds, fmsTab)
                .startsWith(QStringLiteral("\"Member_No\"\t\"NAME\"\t")));
}

void OutputWordMergeTest::fakeWordProcessorArguments()
{
    QTemporaryDir bin;
    const QString log = bin.filePath(QStringLiteral("arguments.txt"));
    // Records its arguments and "converts" by copying the source under the new extension.
    const QString script = bin.filePath(QStringLiteral("soffice"));
    {
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\necho >> '%1'\n"
                           "for last; do :; done\nfmt=\"$5\"; out=\"$7\"\n"
                           "base=$(basename \"$last\"); cp \"$last\" \"$out/${base%.*}.$fmt\"\n")
                .arg(log)
                .toUtf8());
    }
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + oldPath);
    QCOMPARE(FindWordProcessor(), script);

    QTemporaryDir dir;
    const QString letter = dir.filePath(QStringLiteral("Dues Letter.odt"));
    {
        QFile file(letter);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1 Dear \\'abNAME\\'bb\\par}");
    }
    auto ds = rows();
    TmsWordMerge merge;
    QString shown;
    TmsWordMerge::ShowDocument = [&](const QString &file) { shown = file; };
    merge.SetDataSet(ds.get());
    merge.SetWordMergeDocument(letter);
    merge.SetMergeOption(fmsPreview);
    const bool done = merge.Execute();
    TmsWordMerge::ShowDocument = nullptr;
    qputenv("PATH", oldPath);
    QVERIFY(done);
    QCOMPARE(QFileInfo(merge.OutputFile()).fileName(), QStringLiteral("MergeData.txt"));
    QCOMPARE(shown, merge.TempDocPath());
    QVERIFY(shown.endsWith(QStringLiteral("Dues Letter-merged.odt")));
    QFile merged(shown);
    QVERIFY(merged.open(QIODevice::ReadOnly));
    QCOMPARE(merged.readAll(),
             QByteArray("{\\rtf1 Dear Ann \"Red\" Lee\\par\\page Dear Bob\\par\\page }"));

    QFile arguments(log);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    const QStringList calls =
        QString::fromUtf8(arguments.readAll()).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    QCOMPARE(calls.size(), 2);
    const QStringList first = calls[0].split(u'\n');
    QVERIFY(first[0].startsWith(QStringLiteral("-env:UserInstallation=file://")));
    QCOMPARE(first.mid(1, 5),
             (QStringList{"--headless", "--norestore", "--convert-to", "rtf", "--outdir"}));
    QCOMPARE(first.value(7), letter);
    QCOMPARE(calls[1].split(u'\n').value(4), QStringLiteral("odt"));
}

QTEST_GUILESS_MAIN(OutputWordMergeTest)
#include "tst_output_wordmerge.moc"
