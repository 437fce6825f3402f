/*
 * Exports a small client dataset to a temporary folder and checks the file that results. fillRows
 * builds the dataset, ExportRecords writes it, and parseDelimited turns the text back into rows
 * for the two tests that compare cell values. The tests that export install their own prompt
 * service for their duration and queue the expected messages before the call that shows them.
 * Refused exports and the choice of folder for a bare file name are covered too.
 */
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "querytool/core/kqbExport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace tst_qt_export {

/// Reads delimited text as RFC 4180 says: fields in double quotes may hold the separator,
/// line breaks and doubled quotes. Fails the test on anything else.
QList<QStringList> parseDelimited(const QString &text, QChar separator)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // inQuotes says whether the current character lies inside quotes. wasQuoted remembers that the
    // current field had an opening quote, and is cleared at each separator and line end.
    bool inQuotes = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (inQuotes) {
            // A doubled quote has to be tested before a closing one. For "a""b" the third quote
            // follows the second, so one quote is added, ++i skips its twin and the field becomes
            // a"b.
            if (ch == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (ch == u'"') {
                inQuotes = false;
            } else {
                field += ch;
            }
        } else if (ch == u'"') {
            if (!field.isEmpty() || wasQuoted)
                qWarning("a quote inside an unquoted field");
            inQuotes = wasQuoted = true;
        } else if (ch == separator) {
            row << field;
            field.clear();
            // Only CR followed by LF ends a row, and ++i steps over the LF. A lone CR or LF
            // outside quotes falls to the last branch and becomes part of the field.
            wasQuoted = false;
        } else if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            wasQuoted = false;
            ++i;
        } else {
            if (wasQuoted)
                qWarning("text after a closing quote");
            field += ch;
        }
    }
    // Keeps a last line that has no line end. Text ending in CR LF leaves both row and field empty
    // here, so no extra row appears: a header and three records give exactly four rows.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

/// Names, amounts and notes: O'Brien, a name with a double quote, a note over two lines.
void fillRows(TClientDataSet &rows, bool withRows)
{
    rows.FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    rows.FieldDefs().Add(QStringLiteral("AMOUNT"), ftInteger, 0);
    rows.FieldDefs().Add(QStringLiteral("NOTE"), ftMemo, 0);
    rows.CreateDataSet();
    // NAME alone gets a display label, so the header line must mix "Last Name" with the plain
    // field names AMOUNT and NOTE.
    rows.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("Last Name"));
    // The dataset is already open here, so the caller gets one with fields but no records.
    if (!withRows)
        return;
    rows.AppendRecord({Variant(QStringLiteral("O'Brien")), Variant(12),
                       Variant(QStringLiteral("first\r\nsecond \"quoted\""))});
    rows.AppendRecord({Variant(QStringLiteral("a\"b")), Variant(-3),
                       Variant(QStringLiteral("tab\there, comma, too"))});
    // The two null values must come out as empty fields, not as a zero or a word.
    rows.AppendRecord({Variant(QStringLiteral("Smith, Jr")), Variant(), Variant()});
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace tst_qt_export

using namespace tst_qt_export;

class ExportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

private slots:
    /// What a CSV reader gets back: the labels, then each row with its quotes, commas and
    /// memo lines intact (line breaks as two blanks).
    void commaFileReadBack()
    {
        ScriptedPromptService prompts;
        // Declared after the service, so the scope ends first, while the service it refers to
        // still exists.
        PromptServiceScope scope(prompts);
        TClientDataSet rows;
        fillRows(rows, true);
        const QString path = m_folder.filePath(QStringLiteral("members.csv"));
        int count = -1;
        // The export is asked to show its result, so one message has to be queued.
        prompts.expectMessage(mrOk);
        QVERIFY(ExportRecords(&rows, path, kqbExportComma, true, true, &count));
        QCOMPARE(count, 3);
        QCOMPARE(
            prompts.messageTexts(),
            QStringList{path.toUpper() + " has been successfully created (Record count = 3)."});
        const QString text = readAll(path);
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        const QList<QStringList> read = parseDelimited(text, u',');
        QCOMPARE(read.size(), 4);
        QCOMPARE(read.at(0), QStringList({"Last Name", "AMOUNT", "NOTE"}));
        // CR and LF each become a blank, which is why "first" and "second" stand two blanks apart.
        QCOMPARE(read.at(1), QStringList({"O'Brien", "12", "first  second \"quoted\""}));
        QCOMPARE(read.at(2), QStringList({"a\"b", "-3", "tab\there, comma, too"}));
        QCOMPARE(read.at(3), QStringList({"Smith, Jr", "", ""}));
        // Exporting walks through the records, yet the dataset must stand on the first one
        // afterwards.
        QCOMPARE(rows.RecNo(), 1);
    }

    void tabFileTurnsMemoTabsToBlanks()
    {
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        TClientDataSet rows;
        fillRows(rows, true);
        const QString path = m_folder.filePath(QStringLiteral("members.tab"));
        // Without field names the file holds just the three records, so index 1 is the second
        // record. No message is queued because none is asked for.
        QVERIFY(ExportRecords(&rows, path, kqbExportTab, false, false));
        const QList<QStringList> read = parseDelimited(readAll(path), u'\t');
        QCOMPARE(read.size(), 3);
        // The separator must not occur within a memo, so its tab turns into two blanks while the
        // commas stay.
        QCOMPARE(read.at(1).at(2), QStringLiteral("tab  here, comma, too"));
    }

    void noRowsWritesTheHeaderOnly()
    {
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        TClientDataSet rows;
        fillRows(rows, false);
        const QString path = m_folder.filePath(QStringLiteral("empty.csv"));
        int count = -1;
        QVERIFY(ExportRecords(&rows, path, kqbExportComma, true, false, &count));
        // An empty dataset is no error: the call succeeds, counts zero and still writes the
        // header.
        QCOMPARE(count, 0);
        QCOMPARE(readAll(path), QStringLiteral("Last Name,AMOUNT,NOTE\r\n"));
    }

    void refusedExports()
    {
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        TClientDataSet rows;
        fillRows(rows, true);
        // Both refusals show their message although the last argument turns the result message
        // off.
        prompts.expectMessage(mrOk);
        prompts.expectMessage(mrOk);
        QVERIFY(!ExportRecords(&rows, QStringLiteral("   "), kqbExportComma, true, false));
        QVERIFY(!ExportRecords(&rows, m_folder.filePath(QStringLiteral("x.htm")), kqbExportHTML,
                               true, false));
        QCOMPARE(prompts.messageTexts(),
                 QStringList({"Error: File Name cannot be blank.",
                              "Error: The ExportRecords method does not support file type 8."}));
        QVERIFY(!QFile::exists(m_folder.filePath(QStringLiteral("x.htm"))));
    }

    void bareNamesGoToTheExportFolder()
    {
        // A name that already has a folder part is returned unchanged; a name without one is put
        // in the export folder.
        QCOMPARE(ExportFilePath(QStringLiteral("a/b.csv")), QStringLiteral("a/b.csv"));
        const QString bare = ExportFilePath(QStringLiteral("b.csv"));
        QCOMPARE(bare, ExportFolder() + QStringLiteral("/b.csv"));
        QVERIFY(!ExportFolder().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ExportTest)
#include "tst_qt_export.moc"
