// Delimited files into tables and tables out to pipe-delimited files, on a real database:
// field maps, header and positional columns, update-else-insert, child rows, and rejected
// lines that go to the error file while the good ones are committed.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/HarborneUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

const QString Db = QStringLiteral("Tallyhall32Q");

QString importReadAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestUtilitiesImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void importWithFieldMap();
    void importHeaderAndPositional();
    void importUpdateElseInsert();
    void rejectedLinesGoToErrorFile();
    void childRecords();
    void lookupFillsReturnField();
    void refusedNames();
    void exportTable();
    void exportChosenTables();

private:
    int count(const QString &where = QString());
    QString value(const QString &sql);
    bool import(const QString &fileName, bool update = false, QChar delimiter = QLatin1Char(','),
                const QString &table = QString());

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    QTemporaryDir m_files;
};

void TestUtilitiesImport::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    run(*m_db, QStringLiteral("CREATE TABLE IMP_PERSON (PERSON_ID INTEGER NOT NULL PRIMARY KEY, "
                              "LAST_NAME VARCHAR(40), CITY VARCHAR(40), AMOUNT NUMERIC(18,4))"));
    m_c = std::make_unique<Connected>(*m_db, Db);
}

void TestUtilitiesImport::cleanupTestCase()
{
    m_c.reset();
    m_db.reset();
}

void TestUtilitiesImport::init()
{
    m_c->database->ExecuteDirect(QStringLiteral("delete from IMP_PERSON"));
}

int TestUtilitiesImport::count(const QString &where)
{
    return value(QStringLiteral("select count(*) from IMP_PERSON ") + where).toInt();
}

QString TestUtilitiesImport::value(const QString &sql)
{
    TLiteQuery q;
    q.SetDatabaseName(Db);
    q.SQL().Add(sql);
    q.Open();
    const QString v = q.Fields()[0]->AsString();
    q.Close();
    return v;
}

bool TestUtilitiesImport::import(const QString &fileName, bool update, QChar delimiter,
                                 const QString &table)
{
    return ImportSampleFile(m_files.path(), fileName, QString(), QString(), QString(), QString(),
                            m_c->database.get(), false, update, delimiter, table, false, true);
}

void TestUtilitiesImport::importWithFieldMap()
{
    ProgramFolder::write(m_files.filePath(QStringLiteral("IMP_PERSON.txt")),
                         QStringLiteral("Seattle|1|O'Brien|12.5\n"
                                        "ab\n" // too short: skipped
                                        "Tacoma|2|Smith, Jr.|\n"));
    ProgramFolder::write(m_files.filePath(QStringLiteral("IMP_PERSON.map")),
                         QStringLiteral("CITY|PERSON_ID|LAST_NAME|AMOUNT\n"));
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    prompts.expectMessage(
        mrOk,
        QStringLiteral("0 records failed to be imported.\r2 records were successfully imported"));
    QVERIFY(ImportSampleFile(m_files.path(), QStringLiteral("IMP_PERSON.txt"), QString(), QString(),
                             QString(), QString(), m_c->database.get(), false, false,
                             QLatin1Char('|'), QString(), false, false));
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    QCOMPARE(count(), 2);
    QCOMPARE(value(QStringLiteral("select LAST_NAME from IMP_PERSON where PERSON_ID = 1")),
             QStringLiteral("O'Brien"));
    QCOMPARE(value(QStringLiteral("select CITY from IMP_PERSON where PERSON_ID = 2")),
             QStringLiteral("Tacoma"));
    QCOMPARE(count(QStringLiteral("where PERSON_ID = 2 and AMOUNT is null")), 1);
    QVERIFY(!m_c->database->InTransaction());
    QCOMPARE(importReadAll(m_files.filePath(QStringLiteral("IMP_PERSON_error.csv"))), QString());
}

void TestUtilitiesImport::importHeaderAndPositional()
{
    // A header naming fields of the table is skipped; quoted values keep their commas.
    ProgramFolder::write(
        m_files.filePath(QStringLiteral("people.csv")),
        QStringLiteral("last_name,person_id\n\"Smith, Jr.\",5\n\"Say \"\"hi\"\"\",6\n"));
    QVERIFY(import(QStringLiteral("people.csv"), false, QLatin1Char(','),
                   QStringLiteral("IMP_PERSON")));
    QCOMPARE(count(), 2);
    QCOMPARE(value(QStringLiteral("select LAST_NAME from IMP_PERSON where PERSON_ID = 5")),
             QStringLiteral("Smith, Jr."));
    QCOMPARE(value(QStringLiteral("select LAST_NAME from IMP_PERSON where PERSON_ID = 6")),
             QStringLiteral("Say \"hi\""));

    // A first line naming no field is data, read into the table's first columns in order.
    QFile::remove(m_files.filePath(QStringLiteral("IMP_PERSON.map")));
    ProgramFolder::write(m_files.filePath(QStringLiteral("IMP_PERSON.csv")),
                         QStringLiteral("7,Jones,Olympia\n8,Lee,Everett\n"));
    QVERIFY(import(QStringLiteral("IMP_PERSON.csv")));
    QCOMPARE(count(), 4);
    QCOMPARE(value(QStringLiteral("select CITY from IMP_PERSON where PERSON_ID = 7")),
             QStringLiteral("Olympia"));
}

void TestUtilitiesImport::importUpdateElseInsert()
{
    m_c->database->ExecuteDirect(QStringLiteral(
        "insert into IMP_PERSON (PERSON_ID, LAST_NAME, CITY) values (1, 'Old', 'Kent')"));
    ProgramFolder::write(m_files.filePath(QStringLiteral("upd.csv")),
                         QStringLiteral("PERSON_ID,LAST_NAME\n1,New\n2,Added\n"));
    QVERIFY(
        import(QStringLiteral("upd.csv"), true, QLatin1Char(','), QStringLiteral("IMP_PERSON")));
    QCOMPARE(count(), 2);
    QCOMPARE(value(QStringLiteral("select LAST_NAME || CITY from IMP_PERSON where PERSON_ID = 1")),
             QStringLiteral("NewKent"));
    QCOMPARE(value(QStringLiteral("select LAST_NAME from IMP_PERSON where PERSON_ID = 2")),
             QStringLiteral("Added"));
}

void TestUtilitiesImport::rejectedLinesGoToErrorFile()
{
    // Row 3 repeats a key and row 4 has no number where one belongs.
    ProgramFolder::write(
        m_files.filePath(QStringLiteral("bad.csv")),
        QStringLiteral(
            "PERSON_ID,LAST_NAME,AMOUNT\n1,Good,1\n2,Fine,2\n1,Duplicate,3\n4,Wrong,abc\n"));
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    prompts.expectMessage(mrNo, QStringLiteral("2 records failed to be imported.\r2 records were "
                                               "successfully imported\rDisplay error file ("));
    QVERIFY_THROWS_EXCEPTION(
        EAbort, ImportSampleFile(m_files.path(), QStringLiteral("bad.csv"), QString(), QString(),
                                 QString(), QString(), m_c->database.get(), false, false,
                                 QLatin1Char(','), QStringLiteral("IMP_PERSON"), false, false));
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    QCOMPARE(prompts.prompts().front().type, mtConfirmation);
    QCOMPARE(count(), 2);
    QCOMPARE(value(QStringLiteral("select LAST_NAME from IMP_PERSON where PERSON_ID = 1")),
             QStringLiteral("Good"));
    QVERIFY(!m_c->database->InTransaction());

    const QString errors = importReadAll(m_files.filePath(QStringLiteral("bad_error.csv")));
    const QStringList lines = errors.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() == 2, qPrintable(errors));
    QVERIFY2(lines[0].startsWith(QStringLiteral("1,Duplicate,3,'")) &&
                 lines[0].endsWith(QLatin1Char('\'')),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(QStringLiteral("4,Wrong,abc,'")), qPrintable(lines[1]));

    // Without messages the answer says lines failed; the rows already there reject the repeats.
    QVERIFY(
        !import(QStringLiteral("bad.csv"), false, QLatin1Char(','), QStringLiteral("IMP_PERSON")));
    QCOMPARE(count(), 2);
    QCOMPARE(importReadAll(m_files.filePath(QStringLiteral("bad_error.csv")))
                 .count(QStringLiteral("\r\n")),
             4);
}

void TestUtilitiesImport::childRecords()
{
    // Each line: the master value, then child values (empty ones skipped). A line whose second
    // child repeats a key leaves none of its rows.
    run(*m_db, QStringLiteral(
                   "CREATE TABLE IMP_CHILD (MASTER_ID INTEGER NOT NULL, CODE VARCHAR(10) NOT NULL, "
                   "PRIMARY KEY (MASTER_ID, CODE))"));
    ProgramFolder::write(m_files.filePath(QStringLiteral("kids.txt")),
                         QStringLiteral("MASTER_ID|CODE\n1|A||B\n2|C|D|C\n3|E|\n"));
    QVERIFY(!ImportSampleFile(m_files.path(), QStringLiteral("kids.txt"), QString(), QString(),
                              QString(), QString(), m_c->database.get(), true, false,
                              QLatin1Char('|'), QStringLiteral("IMP_CHILD"), false, true));
    TLiteQuery q;
    q.SetDatabaseName(Db);
    q.SQL().Add(QStringLiteral("select list(MASTER_ID || CODE, ',') from (select MASTER_ID, CODE "
                               "from IMP_CHILD order by 1, 2)"));
    q.Open();
    QCOMPARE(q.Fields()[0]->AsString(), QStringLiteral("1A,1B,3E"));
    q.Close();
    QVERIFY(importReadAll(m_files.filePath(QStringLiteral("kids_error.csv")))
                .startsWith(QStringLiteral("2|C|D|C|'")));
}

void TestUtilitiesImport::lookupFillsReturnField()
{
    // The city of each imported person comes from the look-up table by the person's number;
    // the extra condition line narrows the look-up, and no match leaves the field empty.
    run(*m_db, QStringLiteral(
                   "CREATE TABLE IMP_CITY (PERSON_ID INTEGER, CITY VARCHAR(40), ACTIVE CHAR(1))"));
    run(*m_db, QStringLiteral("INSERT INTO IMP_CITY VALUES (1, 'Yakima', 'T')"));
    run(*m_db, QStringLiteral("INSERT INTO IMP_CITY VALUES (2, 'Old town', 'F')"));
    ProgramFolder::write(
        m_files.filePath(QStringLiteral("look.csv")),
        QStringLiteral("PERSON_ID,LAST_NAME,CITY\n1,Ames,Ignored\n2,Beck,\n3,Cole,\n"));
    QVERIFY(ImportSampleFile(m_files.path(), QStringLiteral("look.csv"), QStringLiteral("IMP_CITY"),
                             QStringLiteral("PERSON_ID"), QStringLiteral("CITY"),
                             QStringLiteral("AND ACTIVE = 'T'"), m_c->database.get(), false, false,
                             QLatin1Char(','), QStringLiteral("IMP_PERSON"), false, true));
    QCOMPARE(count(), 3);
    QCOMPARE(value(QStringLiteral("select CITY from IMP_PERSON where PERSON_ID = 1")),
             QStringLiteral("Yakima"));
    QCOMPARE(count(QStringLiteral("where PERSON_ID in (2, 3) and coalesce(CITY, '') = ''")), 2);
}

void TestUtilitiesImport::refusedNames()
{
    ProgramFolder::write(m_files.filePath(QStringLiteral("x.csv")), QStringLiteral("1,a\n"));
    QVERIFY_THROWS_EXCEPTION(Exception,
                             import(QStringLiteral("x.csv"), false, QLatin1Char(','),
                                    QStringLiteral("IMP_PERSON; drop table IMP_PERSON")));
    try {
        import(QStringLiteral("missing.csv"));
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Data file: ") +
                                  m_files.filePath(QStringLiteral("missing.csv")) +
                                  QStringLiteral(" not found"));
    }
    QCOMPARE(count(), 0);
}

void TestUtilitiesImport::exportTable()
{
    for (int i = 1; i <= 10; ++i)
        m_c->database->ExecuteDirect(
            QStringLiteral("insert into IMP_PERSON (PERSON_ID, LAST_NAME) values (%1, 'N%1')")
                .arg(i));
    m_c->database->ExecuteDirect(
        QStringLiteral("update IMP_PERSON set LAST_NAME = 'a|b' where PERSON_ID = 3"));
    QCOMPARE(GetFieldMapString(Db, QStringLiteral("IMP_PERSON")),
             QStringLiteral("PERSON_ID|LAST_NAME|CITY|AMOUNT"));
    const QString file = m_files.filePath(QStringLiteral("IMP_PERSON.txt"));
    QVERIFY(ExportData(Db, QStringLiteral("IMP_PERSON"), file, 40));
    QStringList lines = importReadAll(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines[0], QStringLiteral("PERSON_ID|LAST_NAME|CITY|AMOUNT"));
    QVERIFY(lines.contains(QStringLiteral("3|\"a|b\"||")));
    QVERIFY(ExportData(Db, QStringLiteral("IMP_PERSON"), file, 4));
    QCOMPARE(importReadAll(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), 5);
}

void TestUtilitiesImport::exportChosenTables()
{
    // The folder is asked (and remembered), the tables are chosen from those matching the mask,
    // the row count is asked per table (-1: all rows) until "OK to All" answers for the rest.
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(ProgramIniFileName());
    run(*m_db, QStringLiteral("CREATE TABLE IMP_EXPORT_B (B_ID INTEGER)"));
    run(*m_db, QStringLiteral("CREATE TABLE IMP_EXPORT_C (C_ID INTEGER)"));
    for (int i = 1; i <= 10; ++i) {
        m_c->database->ExecuteDirect(
            QStringLiteral("insert into IMP_PERSON (PERSON_ID) values (%1)").arg(i));
        m_c->database->ExecuteDirect(
            QStringLiteral("insert into IMP_EXPORT_B (B_ID) values (%1)").arg(i));
        m_c->database->ExecuteDirect(
            QStringLiteral("insert into IMP_EXPORT_C (C_ID) values (%1)").arg(i));
    }
    const QString folder = m_files.filePath(QStringLiteral("out"));
    QStringList offered;
    ExportTableChooser = [&](const QString &caption, const QStringList &tables) {
        offered = tables;
        return caption == QLatin1String("Choices Dialog")
                   ? QStringList{QStringLiteral("IMP_PERSON"), QStringLiteral("IMP_EXPORT_B"),
                                 QStringLiteral("IMP_EXPORT_C")}
                   : QStringList();
    };
    QVector<int> asked;
    GetMeANumberDialog = [&](const QString &caption, const QString &label, bool allButton,
                             bool allChoice, int &value) {
        asked << value;
        if (caption != QLatin1String("Enter a number..") ||
            label != QLatin1String("Enter the number of records to export:") || !allButton ||
            !allChoice)
            return mrCancel;
        value = asked.size() == 1 ? -1 : 3;
        return asked.size() == 1 ? mrOk : mrAll;
    };
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    prompts.expectFile(folder);
    prompts.expectMessage(mrOk, QStringLiteral("Export complete"));
    ExportDataTables(Db, QStringLiteral("IMP_*"));
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    QVERIFY(offered.contains(QStringLiteral("IMP_PERSON")) &&
            offered.contains(QStringLiteral("IMP_EXPORT_B")));
    QVERIFY(!offered.contains(QStringLiteral("MEMBER")));
    QCOMPARE(asked, (QVector<int>{40, -1}));
    QCOMPARE(importReadAll(QDir(folder).filePath(QStringLiteral("IMP_PERSON.txt")))
                 .count(QStringLiteral("\r\n")),
             11);
    QCOMPARE(importReadAll(QDir(folder).filePath(QStringLiteral("IMP_EXPORT_B.txt")))
                 .count(QStringLiteral("\r\n")),
             4);
    QCOMPARE(importReadAll(QDir(folder).filePath(QStringLiteral("IMP_EXPORT_C.txt")))
                 .count(QStringLiteral("\r\n")),
             4);

    // The next export starts in the remembered folder; Cancel there ends it.
    prompts.expectFile(QString());
    ExportDataTables(Db, QStringLiteral("IMP_*"));
    QCOMPARE(prompts.prompts().last().kind, ScriptedPromptService::Kind::Directory);
    QCOMPARE(prompts.prompts().last().text, folder);
    ExportTableChooser = nullptr;
    GetMeANumberDialog = nullptr;
}

QTEST_GUILESS_MAIN(TestUtilitiesImport)
#include "tst_utilities_import.moc"
