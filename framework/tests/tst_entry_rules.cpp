// The query group's rules without a form: where a stored query file is looked for, and which
// questions a closing detail form asks for each mix of query file and query text.

#include "framework/core/DetailEntryQuery.h"
#include "platform/core/ScriptedPromptService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace framework;
using namespace detailentry_messages;

// QVariant has to carry a QueryCloseState from the closeQuestions_data table to QFETCH, and the
// metatype makes that possible.
Q_DECLARE_METATYPE(framework::QueryCloseState)

class EntryRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs this before each data row, while m_prompts lives as long as the test object, so one
    // row's script must not leak into the next.
    void init() { m_prompts.clear(); }
    void cleanup()
    {
        // A question the row did not script fails it here, with the report as the message. The
        // next check covers the opposite case, a scripted answer that was not used up.
        QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
        QCOMPARE(m_prompts.pendingCount(), 0);
    }

    void fullQueryFileName_data();
    void fullQueryFileName();
    void folderAloneIsNoQueryFile();
    void closeQuestions_data();
    void closeQuestions();

private:
    ScriptedPromptService m_prompts;
    // Must stay declared below m_prompts: members are built in this order and destroyed in
    // reverse, so the service exists for the scope's whole life.
    PromptServiceScope m_scope{m_prompts};
};

void EntryRulesTest::fullQueryFileName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain name joins the folder") << "dues.kqb"
                                                 << "queries"
                                                 << "dues.kqb"
                                                 << "queries/dues.kqb";
    // The separator is not doubled: "queries/" and "dues.kqb" give one slash, as "queries" does in
    // the row above.
    QTest::newRow("folder with its separator") << "dues.kqb"
                                               << "queries/"
                                               << "dues.kqb"
                                               << "queries/dues.kqb";
    // A name that brings its own folder comes back unchanged, and "queries" is not put in front.
    QTest::newRow("stored name with a folder") << "other/dues.kqb"
                                               << "queries"
                                               << "other/dues.kqb"
                                               << "other/dues.kqb";
    // The C++ literal holds a single backslash. It marks a folder on every platform, so the name
    // is not joined here either.
    QTest::newRow("backslash counts as a folder") << "x\\dues.kqb"
                                                  << "queries"
                                                  << "x\\dues.kqb"
                                                  << "x\\dues.kqb";
    // The separator is added even with nothing behind it, so the result names a directory;
    // folderAloneIsNoQueryFile relies on this case.
    QTest::newRow("empty name gives the folder") << ""
                                                 << "queries"
                                                 << ""
                                                 << "queries/";
}

void EntryRulesTest::fullQueryFileName()
{
    QFETCH(QString, stored);
    QFETCH(QString, folder);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(FullQueryFileName(stored, folder, input), expected);
}

void EntryRulesTest::folderAloneIsNoQueryFile()
{
    QTemporaryDir dir;
    // The path is the temporary directory itself, which does exist. A bare existence test would
    // accept it, so QueryFileExists has to tell files from folders.
    QVERIFY(!QueryFileExists(FullQueryFileName(QString(), dir.path(), QString())));
    QFile file(dir.filePath(QStringLiteral("a.kqb")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Nothing is written, so the file on disk has zero bytes and must still count as existing.
    file.close();
    QVERIFY(QueryFileExists(
        FullQueryFileName(QStringLiteral("a.kqb"), dir.path(), QStringLiteral("a.kqb"))));
}

void EntryRulesTest::closeQuestions_data()
{
    QTest::addColumn<QueryCloseState>("state");
    QTest::addColumn<QStringList>("questions");
    // Answers pair with questions by index, so both lists in a row need the same length.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("clearFile");
    QTest::addColumn<bool>("clearText");

    // The null flag of the text follows from its emptiness, but the one for the file name is
    // passed separately. That allows a file name that is empty yet not null.
    const auto custom = [](const QString &text, bool fileNull, const QString &file) {
        QueryCloseState s;
        s.Source = QuerySource::Custom;
        s.QueryText = text;
        s.QueryTextNull = text.isEmpty();
        s.FileNameNull = fileNull;
        s.FileName = file;
        return s;
    };
    // Here the file name is fixed and the text's null flag is free, so a row can hold text that is
    // empty but not null.
    const auto builder = [](bool exists, bool textNull, const QString &text) {
        QueryCloseState s;
        s.Source = QuerySource::QueryBuilder;
        s.FileName = QStringLiteral("a.kqb");
        s.FileNameNull = false;
        s.FileExists = exists;
        s.QueryTextNull = textNull;
        s.QueryText = text;
        return s;
    };
    QTest::newRow("custom, complete")
        << custom("select 1", true, "") << QStringList() << QList<int>() << true << false << false;
    QTest::newRow("custom without text, cancel")
        << custom("", true, "") << QStringList{SCustomWithoutText} << QList<int>{mrCancel} << false
        << false << false;
    // Yes accepts the missing text: the form closes and neither value is cleared.
    QTest::newRow("custom without text, yes")
        << custom("", true, "") << QStringList{SCustomWithoutText} << QList<int>{mrYes} << true
        << false << false;
    QTest::newRow("custom with file name, yes clears")
        << custom("select 1", false, "a.kqb") << QStringList{SCustomWithFileName}
        << QList<int>{mrYes} << true << true << false;
    // No differs from Cancel in the next row: both keep the file name, but only No lets the form
    // close.
    QTest::newRow("custom with file name, no keeps")
        << custom("select 1", false, "a.kqb") << QStringList{SCustomWithFileName}
        << QList<int>{mrNo} << true << false << false;
    QTest::newRow("custom with file name, cancel")
        << custom("select 1", false, "a.kqb") << QStringList{SCustomWithFileName}
        << QList<int>{mrCancel} << false << false << false;
    // An empty name that is not null loses nothing when cleared, so ClearFileName is set without a
    // question.
    QTest::newRow("custom with empty file name is cleared unasked")
        << custom("select 1", false, "") << QStringList() << QList<int>() << true << true << false;
    QTest::newRow("builder, file exists")
        << builder(true, true, "") << QStringList() << QList<int>() << true << false << false;
    QTest::newRow("builder, missing file, cancel")
        << builder(false, true, "") << QStringList{SMissingQueryFile} << QList<int>{mrCancel}
        << false << false << false;
    // The order of the list matters: the missing file is asked about first, the leftover text
    // second. Two Yes answers close the form and clear the text, while the file name stays.
    QTest::newRow("builder, missing file then leftover text, yes yes")
        << builder(false, false, "select 1") << QStringList{SMissingQueryFile, SFileWithQueryText}
        << QList<int>{mrYes, mrYes} << true << false << true;
    QTest::newRow("builder, leftover text, cancel")
        << builder(true, false, "select 1") << QStringList{SFileWithQueryText}
        << QList<int>{mrCancel} << false << false << false;
    // The counterpart of the custom row with an empty file name: text that is not null but empty
    // is cleared without asking.
    QTest::newRow("builder, empty text cleared unasked")
        << builder(true, false, "") << QStringList() << QList<int>() << true << false << true;
}

void EntryRulesTest::closeQuestions()
{
    QFETCH(QueryCloseState, state);
    QFETCH(QStringList, questions);
    QFETCH(QList<int>, answers);
    QFETCH(bool, close);
    QFETCH(bool, clearFile);
    QFETCH(bool, clearText);
    // The answers must be queued before DecideQueryClose runs, because it asks its questions
    // during the call.
    for (int i = 0; i < questions.size(); ++i)
        m_prompts.expectMessage(TModalResult(answers.at(i)), questions.at(i));
    const QueryCloseOutcome outcome = DecideQueryClose(state);
    // Comparing the whole list checks the wording, number and order of the questions; rows with an
    // empty list prove that nothing was asked.
    QCOMPARE(m_prompts.messageTexts(), questions);
    QCOMPARE(outcome.AllowClose, close);
    QCOMPARE(outcome.ClearFileName, clearFile);
    QCOMPARE(outcome.ClearQueryText, clearText);
}

// No widget is created and the prompts are scripted, so a core application without a GUI is
// enough.
QTEST_GUILESS_MAIN(EntryRulesTest)
#include "tst_entry_rules.moc"
