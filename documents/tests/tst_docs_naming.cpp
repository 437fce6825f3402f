// File names of the documents panel: cleaning, the record's prefix, unique names in the storage
// folder, names for filing another subsystem's file, the panel's orders and columns; and the
// file operation component: sorted and de-duplicated sources, the replace question, collisions.

#include "documents/core/DocumentLayout.h"
#include "documents/core/DocumentNaming.h"
#include "documents/core/ShellFileOp.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace documents;

namespace docs_naming {

// Creates or truncates one fixture file. A failed open or a short write ends the whole run through
// qFatal, since the name checks that follow would mean nothing without the file. The folder must
// already exist, because QFile does not create it.
void touchNamed(const QString &path, const QByteArray &content = "x")
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Reads a whole file back. One that cannot be opened gives the marker "<missing>", so a comparison
// tells an absent file from an empty one.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Turns a map into the field lookup that BuiltInNamePrefix takes. The map is captured by value, so
// the returned function stays valid after the braced temporary at the call is gone.
TRecordField record(const QMap<QString, QString> &values)
{
    // The return type is spelled out because the two branches return different types. A column
    // that is not in the map gives nullopt, while a blank one such as MI gives an empty string.
    return [values](const QString &name) -> std::optional<QString> {
        if (!values.contains(name))
            return std::nullopt;
        return values.value(name);
    };
}

} // namespace docs_naming

using namespace docs_naming;

class DocsNamingTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first and then runs the slot of the same name once
    // per row, so the two names must stay in step.
    void cleanFileName_data();
    void cleanFileName();
    void prefix_data();
    void prefix();
    void uniqueName_data();
    void uniqueName();
    void filingNameGivesUpAfterTen();
    void plainNames_data();
    void plainNames();
    void sortOrders_data();
    void sortOrders();
    void columns();
    void fileOpSortsAndDeduplicates();
    void fileOpReplaceQuestion_data();
    void fileOpReplaceQuestion();
    void fileOpRenamesOnCollisionAndMakesFolder();
};

void DocsNamingTest::cleanFileName_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("out");
    QTest::newRow("reserved characters") << "a:b*c?.pdf" << 64 << "abc.pdf";
    // Separators, quotes, pipe and angle brackets go, but dots are kept, so the leading ".."
    // survives and the result is "..xyz.txt".
    QTest::newRow("separators and quotes") << "..\\x/\"y\"|<z>.txt" << 64 << "..xyz.txt";
    // Shows the order of the two steps. Cleaning gives "abcdefgh" and the cut to 5 gives "abcde";
    // cutting first would leave "abc:d" and end as "abcd".
    QTest::newRow("cut after cleaning") << "abc:defgh" << 5 << "abcde";
}

void DocsNamingTest::cleanFileName()
{
    QFETCH(QString, in);
    QFETCH(int, limit);
    QFETCH(QString, out);
    QCOMPARE(CleanFileName(in, limit), out);
}

void DocsNamingTest::prefix_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<QString>("expected");
    // The key is matched without regard to case: this row writes it in capitals, the next in small
    // letters, and both reach the member's mixed case names.
    QTest::newRow("member, mixed case first") << "MEMBER_TABLE_ID" << 0 << false << "Smith Ann";
    // With this tag the card number takes the place of the first name, so "Smith Ann" becomes
    // "Smith C-77".
    QTest::newRow("member, tag 134") << "member_table_id" << 134 << false << "Smith C-77";
    QTest::newRow("member, skipped") << "MEMBER_TABLE_ID" << 0 << true << "";
    // The record holds " Acme: Docks". The leading space and the colon are removed, which shows
    // that the prefix is cleaned like a file name.
    QTest::newRow("employer") << "EMPLOYER_CODE" << 0 << false << "Acme Docks";
    QTest::newRow("grievance") << "GRIEVANCE_TABLE_ID" << 0 << false << "SMITH ANN G-1";
    QTest::newRow("other") << "DIRECTORY_TABLE_ID" << 0 << false << "SMITH ANN";
}

void DocsNamingTest::prefix()
{
    QFETCH(QString, key);
    QFETCH(int, tag);
    QFETCH(bool, skip);
    // One record serves all rows. It has the names in mixed case and in capitals, so the expected
    // text tells which fields a key picked. The blank MI must not leave a second space in the
    // result.
    const TRecordField field = record({{"LAST_NAME_MIXED", "Smith"},
                                       {"FIRST_NAME_MIXED", "Ann"},
                                       {"MI", ""},
                                       {"CARD_NUMBER", "C-77"},
                                       {"LAST_NAME", "SMITH"},
                                       {"FIRST_NAME", "ANN"},
                                       {"Grievance_Code", "G-1"},
                                       {"EMPLOYER_NAME", " Acme: Docks"}});
    QFETCH(QString, expected);
    QCOMPARE(BuiltInNamePrefix(key, tag, skip, field, 64), expected);
}

void DocsNamingTest::uniqueName_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("in");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("out");
    QTest::newRow("free") << QStringList{} << "report" << 64 << "report";
    // "report.pdf" and "report_1.pdf" are taken, so the counter goes on to 2. The result carries
    // no extension.
    QTest::newRow("next suffix") << QStringList{"report.pdf", "report_1.pdf"} << "report" << 64
                                 << "report_2";
    // The ending is stripped although it is written ".PDF" and the extension passed in is ".pdf".
    QTest::newRow("own extension stripped") << QStringList{} << "letter.PDF" << 64 << "letter";
    // 10 characters of room: "abcdefgh_1" fits once the base loses two characters.
    QTest::newRow("base cut for the suffix")
        << QStringList{"abcdefghij.pdf"} << "abcdefghij" << 14 << "abcdefgh_1";
}

// Runs each row twice, first against a folder with the row's files and then against one that does
// not exist. In the second case "letter.PDF" comes back whole, with its extension, because nothing
// is stripped there.
void DocsNamingTest::uniqueName()
{
    QFETCH(QStringList, present);
    QFETCH(QString, in);
    QFETCH(int, limit);
    QFETCH(QString, out);
    QTemporaryDir dir;
    for (const QString &name : present)
        touchNamed(dir.filePath(name));
    // QTemporaryDir gives its path without a closing slash, so one is added here to pass the
    // folder in the form "folder/".
    QCOMPARE(UniqueDocumentName(in, dir.path() + QLatin1Char('/'), QStringLiteral(".pdf"), limit),
             out);
    // A storage folder that is not there leaves the name alone.
    QCOMPARE(UniqueDocumentName(in, dir.filePath("missing/"), QStringLiteral(".pdf"), limit), in);
}

// Fills the folder step by step: with "x.docx" and the suffixes 1 to 9 taken, 10 is the last one
// tried. Once that is taken too, FilingName throws instead of going on to 11.
void DocsNamingTest::filingNameGivesUpAfterTen()
{
    QTemporaryDir dir;
    touchNamed(dir.filePath("x.docx"));
    for (int n = 1; n <= 9; ++n)
        touchNamed(dir.filePath(QStringLiteral("x_%1.docx").arg(n)));
    // Unlike UniqueDocumentName, this call takes the folder without a closing slash and returns
    // the name with its extension.
    QCOMPARE(FilingName(dir.path(), QStringLiteral("x.docx")), QStringLiteral("x_10.docx"));
    touchNamed(dir.filePath("x_10.docx"));
    try {
        FilingName(dir.path(), QStringLiteral("x.docx"));
        QFAIL("no conflict raised");
    } catch (const Exception &E) {
        QCOMPARE(E.Message(), documents_messages::SNameConflicts);
    }
}

void DocsNamingTest::plainNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("file") << "letter.pdf" << true;
    // Two leading dots are allowed as long as the whole name is not "..", so the test cannot be a
    // plain search for "..".
    QTest::newRow("dots in name") << "..letter" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("into a folder") << "sub/x.pdf" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    // The backslash is refused even where the file system would accept it as an ordinary
    // character.
    QTest::newRow("backslash") << "..\\x" << false;
}

void DocsNamingTest::plainNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(IsPlainFileName(name), plain);
}

// Date and type are the column names the panel was given, and an empty one means that there is no
// such column. The sort order is carried as an int and cast back in sortOrders.
void DocsNamingTest::sortOrders_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("index");
    QTest::newRow("date ascending") << int(dstDateAscending) << "D"
                                    << "T"
                                    << "DocSDSDateAscIndex";
    QTest::newRow("date ascending, no date") << int(dstDateAscending) << ""
                                             << "T"
                                             << "DocSDSKeyIndex";
    QTest::newRow("date descending") << int(dstDateDescending) << "D"
                                     << ""
                                     << "DocSDSDateDescIndex";
    QTest::newRow("type and date") << int(dstTypeAndDate) << "D"
                                   << "T"
                                   << "DocSDSTypeDateIndex";
    // Without a date column the type order still has an index of its own. The row below shows the
    // reverse: without a type column the order drops to the key index, even though a date column
    // is there.
    QTest::newRow("type only") << int(dstTypeAndDate) << ""
                               << "T"
                               << "DocSDSTypeIndex";
    QTest::newRow("type and date, no type") << int(dstTypeAndDate) << "D"
                                            << ""
                                            << "DocSDSKeyIndex";
    // sortOrders passes an empty user column for all rows, so the order by user falls back to the
    // key index.
    QTest::newRow("user, no user") << int(dstUserAndDate) << "D"
                                   << "T"
                                   << "DocSDSKeyIndex";
}

void DocsNamingTest::sortOrders()
{
    QFETCH(int, sort);
    QFETCH(QString, date);
    QFETCH(QString, type);
    QFETCH(QString, index);
    QCOMPARE(ChosenIndexName(TzbvDocumentSortType(sort), date, type, QString()), index);
    // The list keeps its seven entries although the user column is empty. The positions matter
    // here: entry 1 sorts by date descending, entry 4 by key and then date.
    const auto indexes = DocumentIndexes("K", "D", "T", "");
    QCOMPARE(indexes.size(), size_t(7));
    QCOMPARE(indexes[1].DescFields, QStringLiteral("D"));
    QCOMPARE(indexes[4].Fields, QStringLiteral("K;D"));
    QCOMPARE(CustomIndexFields(QString(), "K", "D"), QStringLiteral("K;D"));
}

void DocsNamingTest::columns()
{
    // The fifth name is blank, and the expected list has no column for it.
    const DocumentColumnNames names{"DOCUMENT_PATH", "FILE_NAME", "DESCRIPTION",
                                    "DOCUMENT_DATE", "",          "USER_ID"};
    // An extra column is written "field;title". "ACTION_DATE;Action Date" is split at the
    // semicolon, while "NOTE" has none and serves as both field and title.
    const auto central = DocumentColumns(names, true, false, {"ACTION_DATE;Action Date", "NOTE"});
    const std::vector<DocumentColumn> expected{
        {"FILE_NAME", 30, "File Name"},     {"DESCRIPTION", 40, "Description"},
        {"DOCUMENT_DATE", 20, "Date"},      {"USER_ID", 10, "User"},
        {"ACTION_DATE", 10, "Action Date"}, {"NOTE", 10, "NOTE"}};
    QVERIFY(central == expected);
    // Without central storage the path column is shown and comes first. With it, as above, the
    // list starts at the file name.
    QCOMPARE(DocumentColumns(names, false, false, {}).front().Title, QStringLiteral("Path"));
    // The third argument widens the file name column from 30 to 40.
    QCOMPARE(DocumentColumns(names, true, true, {}).front().Width, 40);
}

void DocsNamingTest::fileOpSortsAndDeduplicates()
{
    QTemporaryDir dir;
    for (const char *name : {"c", "a", "b"})
        touchNamed(dir.filePath(name));
    TShellFileOp op;
    // The result means "aborted". With no sources there is nothing to abort, so it is false even
    // though the target folder is missing.
    QVERIFY(!op.CopyFiles(dir.filePath("out")));
    for (const char *name : {"c", "a", "b", "a"})
        op.AddTarget(dir.filePath(name));
    QCOMPARE(op.FileList(), (QStringList{dir.filePath("a"), dir.filePath("b"), dir.filePath("c")}));
    QStringList order;
    // One entry is added per callback, so the comparison with three names below also shows that
    // progress is reported once per file and in sorted order.
    op.OnProgress = [&](int, int, const QString &name) { order << QFileInfo(name).fileName(); };
    // The folder "out" does not exist yet. Without this switch the operation would ask before
    // making it, as fileOpRenamesOnCollisionAndMakesFolder shows.
    op.SetAutoMakeDir(true);
    QVERIFY(!op.CopyFiles(dir.filePath("out")));
    QCOMPARE(order, (QStringList{"a", "b", "c"}));
    // A finished run uses up the source list, so sources have to be added again for the next one.
    QVERIFY(op.FileList().isEmpty());
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files), (QStringList{"a", "b", "c"}));
}

void DocsNamingTest::fileOpReplaceQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("aborted");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("yes replaces") << int(mrYes) << false << QByteArray("new");
    // "No" skips the file but does not count as an abort, so the result is false. "Cancel" leaves
    // the same bytes in place and returns true.
    QTest::newRow("no keeps the file") << int(mrNo) << false << QByteArray("old");
    QTest::newRow("cancel aborts") << int(mrCancel) << true << QByteArray("old");
}

void DocsNamingTest::fileOpReplaceQuestion()
{
    QFETCH(int, answer);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("out"));
    touchNamed(dir.filePath("doc.pdf"), "new");
    touchNamed(dir.filePath("out/doc.pdf"), "old");
    ScriptedPromptService prompts;
    // Declared after the service it refers to, so it is destroyed first.
    PromptServiceScope scope(prompts);
    prompts.expectMessage(answer, QStringLiteral("Replace the existing file"));
    TShellFileOp op;
    op.AddTarget(dir.filePath("doc.pdf"));
    QFETCH(bool, aborted);
    QCOMPARE(op.CopyFiles(dir.filePath("out")), aborted);
    QFETCH(QByteArray, target);
    QCOMPARE(bytes(dir.filePath("out/doc.pdf")), target);
    QCOMPARE(bytes(dir.filePath("doc.pdf")), QByteArray("new"));
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    // No partial file may stay beside the target, whichever answer was given.
    QVERIFY(!QFileInfo::exists(dir.filePath("out/doc.pdf.part")));
}

void DocsNamingTest::fileOpRenamesOnCollisionAndMakesFolder()
{
    QTemporaryDir dir;
    touchNamed(dir.filePath("doc.pdf"), "new");
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    TShellFileOp op;
    // Declining the new folder aborts; nothing is made.
    prompts.expectMessage(mrNo, QStringLiteral("does not exist. Create it?"));
    op.AddTarget(dir.filePath("doc.pdf"));
    // Here true is the expected result: declining the folder is an abort.
    QVERIFY(op.MoveFiles(dir.filePath("out")));
    QVERIFY(!QFileInfo::exists(dir.filePath("out")));
    prompts.expectMessage(mrYes, QStringLiteral("does not exist. Create it?"));
    op.AddTarget(dir.filePath("doc.pdf"));
    QVERIFY(!op.CopyFiles(dir.filePath("out")));
    // The copy above has put "doc.pdf" into "out", so the move collides with it. It has to take
    // "doc (2).pdf" without a replace question, which would count as unexpected.
    op.SetRenameOnCollision(true);
    op.AddTarget(dir.filePath("doc.pdf"));
    QVERIFY(!op.MoveFiles(dir.filePath("out")));
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files),
             (QStringList{"doc (2).pdf", "doc.pdf"}));
    QVERIFY(!QFileInfo::exists(dir.filePath("doc.pdf")));
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
}

// The tests here use no widgets, so a QCoreApplication is enough. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(DocsNamingTest)
#include "tst_docs_naming.moc"
