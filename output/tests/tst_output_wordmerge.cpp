// The word-processor merge: the data file's table (quotes doubled, dates with and without time,
// empty dates empty, binary fields left out, the header's "." removed and blanks as "_"), the
// arguments a fake word processor on PATH receives, and the e-mail options: one message per row
// with an address holding that row's letter alone, the preview's single message, and the
// address field they need.

#include "framework/core/GenutilFiles.h"
#include "output/core/msWordMerge.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds two members that differ in what they fill in: the first sets all five fields, while the
// second leaves SINCE and PHOTO unset. The caller owns the data set. The merge gets only a raw
// pointer to it, so tests declare the data set before the merge and it is destroyed after it.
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
    // Midnight is the edge case here. This value comes out as the bare date 03/09/2024, whereas
    // 15:00 in the first row adds "3:00 PM".
    ds->FieldByName(QStringLiteral("SEEN"))
        ->SetValue(Variant(QDateTime(QDate(2024, 3, 9), QTime(0, 0))));
    ds->Post();
    return ds;
}

/// Three members, the second without an address.
std::unique_ptr<TClientDataSet> mailRows()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    ds->FieldDefs().Add(QStringLiteral("HOME_E_MAIL"), ftString, 60);
    ds->CreateDataSet();
    // The class template pair deduces const char pointers here, so literals of different lengths
    // still give one element type, which the braced list needs.
    for (const auto &[name, mail] :
         {std::pair{"Ann", "ann@x.org"}, std::pair{"Bob", ""}, std::pair{"Cy", "cy@x.org"}}) {
        ds->Append();
        ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromLatin1(name));
        ds->FieldByName(QStringLiteral("HOME_E_MAIL"))->SetAsString(QString::fromLatin1(mail));
        ds->Post();
    }
    return ds;
}

/// A word processor on PATH that "converts" by copying the source under the new extension.
class FakeWordProcessor
{
public:
    // The script reads the target format from argument 5, the output directory from argument 7 and
    // the source from the last one, so it depends on the merge keeping that order. Given "Dues
    // Letter.odt" and "rtf" it writes "Dues Letter.rtf" with unchanged bytes.
    FakeWordProcessor()
    {
        const QString script = m_bin.filePath(QStringLiteral("soffice"));
        QFile file(script);
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\nfor last; do :; done\nfmt=\"$5\"; out=\"$7\"\n"
                       "base=$(basename \"$last\"); cp \"$last\" \"$out/${base%.*}.$fmt\"\n");
        file.close();
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        m_oldPath = qgetenv("PATH");
        // The fake directory goes first so that it is found before an installed word processor.
        // The old entries must stay, because the script itself needs basename and cp.
        qputenv("PATH", m_bin.path().toUtf8() + ':' + m_oldPath);
    }
    // The body runs before the members are destroyed, so PATH stops naming the directory before it
    // is removed. This also happens when a failed check returns early from the test.
    ~FakeWordProcessor() { qputenv("PATH", m_oldPath); }
    FakeWordProcessor(const FakeWordProcessor &) = delete;
    FakeWordProcessor &operator=(const FakeWordProcessor &) = delete;

private:
    QTemporaryDir m_bin;
    QByteArray m_oldPath;
};

// An unreadable file gives an empty array, so the caller's content check fails. QVERIFY can't be
// used here, since it expands to a return without a value.
QByteArray fileBytes(const QString &Name)
{
    QFile file(Name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class OutputWordMergeTest : public QObject
{
    Q_OBJECT

private slots:
    void dataFileTable();
    void fakeWordProcessorArguments();
    void emailOptions_data();
    void emailOptions();
    void emailNeedsAddressField();
};

void OutputWordMergeTest::dataFileTable()
{
    auto ds = rows();
    // Text is quoted and dates are not. The second row shows the unset date as nothing between two
    // commas, and PHOTO has no column at all.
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
        // One arg() call fills both places where the log path stands. Each run appends its
        // arguments one per line and then an empty line, which is what the split below relies on.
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
        // The bytes are RTF despite the .odt name, because the fake only copies them. The escapes
        // ab and bb are the « and » around the field name.
        file.write("{\\rtf1 Dear \\'abNAME\\'bb\\par}");
    }
    auto ds = rows();
    TmsWordMerge merge;
    QString shown;
    // The hook is a static member and captures a local by reference, so it must be cleared before
    // this function returns.
    TmsWordMerge::ShowDocument = [&](const QString &file) { shown = file; };
    merge.SetDataSet(ds.get());
    merge.SetWordMergeDocument(letter);
    merge.SetMergeOption(fmsPreview);
    // The result is kept and checked later because a failing QVERIFY returns at once, which would
    // skip resetting the hook and PATH.
    const bool done = merge.Execute();
    TmsWordMerge::ShowDocument = nullptr;
    qputenv("PATH", oldPath);
    QVERIFY(done);
    QCOMPARE(QFileInfo(merge.OutputFile()).fileName(), QStringLiteral("MergeData.txt"));
    QCOMPARE(shown, merge.TempDocPath());
    QVERIFY(shown.endsWith(QStringLiteral("Dues Letter-merged.odt")));
    QFile merged(shown);
    QVERIFY(merged.open(QIODevice::ReadOnly));
    // A page break follows each row's letter, the last one included. The name has its plain
    // quotes, so the doubling used in the data file does not reach the letter.
    QCOMPARE(merged.readAll(),
             QByteArray("{\\rtf1 Dear Ann \"Red\" Lee\\par\\page Dear Bob\\par\\page }"));

    QFile arguments(log);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    const QStringList calls =
        QString::fromUtf8(arguments.readAll()).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    // The first call turns the letter into RTF for merging and the second turns the merged RTF
    // back into the letter's own format.
    QCOMPARE(calls.size(), 2);
    const QStringList first = calls[0].split(u'\n');
    QVERIFY(first[0].startsWith(QStringLiteral("-env:UserInstallation=file://")));
    QCOMPARE(first.mid(1, 5),
             (QStringList{"--headless", "--norestore", "--convert-to", "rtf", "--outdir"}));
    // Counting from 0, the format is at 4, the output directory at 6 and the source at 7.
    QCOMPARE(first.value(7), letter);
    QCOMPARE(calls[1].split(u'\n').value(4), QStringLiteral("odt"));
}

void OutputWordMergeTest::emailOptions_data()
{
    // QFETCH finds these columns by name and requires the same type, so both must change together.
    // The option travels as an int and is cast back in the test.
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("asAttachment");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("letters");
    QTest::addColumn<QString>("documentSuffix");
    QTest::addColumn<bool>("preview");
    const QStringList both{"ann@x.org", "cy@x.org"};
    const QStringList bothLetters{"Dear Ann\\par", "Dear Cy\\par"};
    QTest::newRow("attachments in the letter's format")
        << int(fmsEmail) << true << both << bothLetters << "odt" << false;
    QTest::newRow("letters as bodies")
        << int(fmsEmail) << false << both << bothLetters << "rtf" << false;
    // The preview is one message to the row the caller stands on, never with an attachment.
    QTest::newRow("preview") << int(fmsEmailPreview) << true << QStringList{"ann@x.org"}
                             << QStringList{"Dear Ann\\par\\page Dear Bob\\par\\page Dear Cy"}
                             << "rtf" << true;
}

void OutputWordMergeTest::emailOptions()
{
    QFETCH(int, option);
    QFETCH(bool, asAttachment);
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, letters);
    QFETCH(QString, documentSuffix);
    QFETCH(bool, preview);
    FakeWordProcessor wordProcessor;
    QTemporaryDir dir;
    const QString letter = dir.filePath(QStringLiteral("Dues Letter.odt"));
    {
        QFile file(letter);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1 Dear \\'abNAME\\'bb\\par}");
    }
    auto ds = mailRows();
    ds->First();
    TmsWordMerge merge;
    QList<TWordMergeMessage> sent;
    QStringList documents;
    // The document is read inside the callback, so the check sees its content at the moment of
    // hand-over, whatever happens to the file afterwards.
    merge.OnEmailMessage = [&](const TWordMergeMessage &Message) {
        sent << Message;
        documents << QString::fromLatin1(fileBytes(Message.DocumentFile));
    };
    merge.SetDataSet(ds.get());
    merge.SetWordMergeDocument(letter);
    merge.SetMergeOption(TfmsMergeOptions(option));
    // The spelling differs in case from the field HOME_E_MAIL, so the lookup has to ignore case
    // for this test to pass.
    merge.SetEmailAddressFieldName(QStringLiteral("Home_E_Mail"));
    merge.SetEmailSubjectLine(QStringLiteral("Your letter"));
    merge.SetEMailAsAttachment(asAttachment);
    QVERIFY(merge.Execute());
    // Checking the count first keeps the indexing in the loop within both expected lists.
    QCOMPARE(sent.size(), addresses.size());
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(sent[i].Address, addresses[i]);
        QCOMPARE(sent[i].Subject, QStringLiteral("Your letter"));
        // The preview row asks for an attachment and still expects false.
        QCOMPARE(sent[i].AsAttachment, asAttachment && !preview);
        QCOMPARE(sent[i].Preview, preview);
        QCOMPARE(QFileInfo(sent[i].DocumentFile).suffix(), documentSuffix);
        QVERIFY2(documents[i].contains(letters[i]), qPrintable(documents[i]));
        // Each row's letter holds that row alone.
        for (const char *other : {"Ann", "Bob", "Cy"})
            if (!letters[i].contains(QLatin1String(other)))
                QVERIFY2(!documents[i].contains(QLatin1String(other)), qPrintable(documents[i]));
    }
}

// Covers an empty name and a name that mailRows() does not define; both must raise the same
// message. No letter is set either, so this error has to come before any complaint about that.
void OutputWordMergeTest::emailNeedsAddressField()
{
    auto ds = mailRows();
    TmsWordMerge merge;
    int sent = 0;
    merge.OnEmailMessage = [&](const TWordMergeMessage &) { ++sent; };
    merge.SetDataSet(ds.get());
    merge.SetMergeOption(fmsEmail);
    for (const QString &name : {QString(), QStringLiteral("WORK_E_MAIL")}) {
        merge.SetEmailAddressFieldName(name);
        try {
            merge.Execute();
            QFAIL("merged without an address field");
        } catch (const Exception &error) {
            QCOMPARE(error.Message(), QStringLiteral("Email address field name is required."));
        }
    }
    QCOMPARE(sent, 0);
    // The data file is not even written.
    QVERIFY(!QFileInfo::exists(merge.OutputFile()));
}

// Runs under a QCoreApplication, so no display is needed. The moc include must follow because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(OutputWordMergeTest)
#include "tst_output_wordmerge.moc"
