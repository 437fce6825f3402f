// Delimited files into tables and tables out to pipe-delimited files, on a real database:
// field maps, header and positional columns, update-else-insert, and a failed import that
// leaves nothing behind but its error file.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/HarborneUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

const QString Db = QStringLiteral("Tallyhall32Q");

QString readAll(const QString &name)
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
    void failedImportLeavesNothing();
    void refusedNames();
    void exportTable();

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

bool TestUtilitiesImport::import(const QString &fileName, bool update, QChar delimiter, const QString &table)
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
    prompts.expectMessage(mrOk, QStringLiteral("0 records failed to be imported.\r2 records were successfully imported"));
    QVERIFY(ImportSampleFile(m_files.path(), QStringLiteral("IMP_PERSON.txt"), QString(), QString(), QString(),
                             QString(), m_c->database.get(), false, false, QLatin1Char('|'), QString(), false, false));
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    QCOMPARE(count(), 2);
    QCOMPARE(value(QStringLiteral("select LAST_NAME from IMP_PERSON where PERSON_ID = 1")), QStringLiteral("O'Brien"));
    QCOMPARE(value(QStringLiteral("select CITY from IMP_PERSON where PERSON_ID = 2")), QStringLiteral("Tacoma"));
    QCOMPARE(count(QStringLiteral("where PERSON_ID = 2 and AMOUNT is null")), 1);
    QVERIFY(!m_c->database->InTransaction());
    QCOMPARE(readAll(m_files.filePath(QStringLiteral("IMP_PERSON_error.csv"))), QString());
}

void TestUtilitiesImport::importHeaderAndPositional()
{
    // A header naming fields of the table is skipped; quoted values keep their commas.
    ProgramFolder::write(m_files.filePath(QStringLiteral("people.csv")),
                         QStringLiteral("last_name,person_id\n\"Smith, Jr.\",5\n\"Say \"\"hi\"\"\",6\n"));
    QVERIFY(import(QStringLiteral("people.csv"), false, QLatin1Char(','), QStringLiteral("IMP_PERSON")));
    QCOMPARE(count(), 2);
    QCOMPARE(value(QStringLiteral("select LAST_NAME from IMP_PERSON where PERSON_ID = 5")), QStringLiteral("Smith, Jr."));
    QCOMPARE(value(QStringLiteral("select LAST_NAME from IMP_PERSON where PERSON_ID = 6")), QStringLiteral("Say \"hi\""));

    // A first line naming no field is data, read into the table's first columns in order.
    QFile::remove(m_files.filePath(QStringLiteral("IMP_PERSON.map")));
    ProgramFolder::write(m_files.filePath(QStringLiteral("IMP_PERSON.csv")),
                         QStringLiteral("7,Jones,Olympia\n8,Lee,Everett\n"));
    QVERIFY(import(QStringLiteral("IMP_PERSON.csv")));
    QCOMPARE(count(), 4);
    QCOMPARE(value(QStringLiteral("select CITY from IMP_PERSON where PERSON_ID = 7")), QStringLiteral("Olympia"));
}

void TestUtilitiesImport::importUpdateElseInsert()
{
    m_c->database->ExecuteDirect(QStringLiteral("insert into IMP_PERSON (PERSON_ID, LAST_NAME, CITY) values (1, 'Old', 'Kent')"));
    ProgramFolder::write(m_files.filePath(QStringLiteral("upd.csv")),
                         QStringLiteral("PERSON_ID,LAST_NAME\n1,New\n2,Added\n"));
    QVERIFY(import(QStringLiteral("upd.csv"), true, QLatin1Char(','), QStringLiteral("IMP_PERSON")));
    QCOMPARE(count(), 2);
    QCOMPARE(value(QStringLiteral("select LAST_NAME || CITY from IMP_PERSON where PERSON_ID = 1")), QStringLiteral("NewKent"));
    QCOMPARE(value(QStringLiteral("select LAST_NAME from IMP_PERSON where PERSON_ID = 2")), QStringLiteral("Added"));
}

void TestUtilitiesImport::failedImportLeavesNothing()
{
    // Row 3 repeats a key and row 4 has no number where one belongs.
    ProgramFolder::write(m_files.filePath(QStringLiteral("bad.csv")),
                         QStringLiteral("PERSON_ID,LAST_NAME,AMOUNT\n1,Good,1\n2,Fine,2\n1,Duplicate,3\n4,Wrong,abc\n"));
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    prompts.expectMessage(mrNo, QStringLiteral("2 records failed to be imported.\r0 records were successfully imported\rDisplay error file ("));
    QVERIFY_THROWS_EXCEPTION(EAbort, ImportSampleFile(m_files.path(), QStringLiteral("bad.csv"), QString(), QString(), QString(), QString(),
                                                      m_c->database.get(), false, false, QLatin1Char(','),
                                                      QStringLiteral("IMP_PERSON"), false, false));
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    QCOMPARE(prompts.prompts().front().type, mtConfirmation);
    QCOMPARE(count(), 0);
    QVERIFY(!m_c->database->InTransaction());

    const QString errors = readAll(m_files.filePath(QStringLiteral("bad_error.csv")));
    const QStringList lines = errors.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() == 2, qPrintable(errors));
    QVERIFY2(lines[0].startsWith(QStringLiteral("1,Duplicate,3,'")) && lines[0].endsWith(QLatin1Char('\'')), qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(QStringLiteral("4,Wrong,abc,'")), qPrintable(lines[1]));

    // Without messages the answer says it failed.
    QVERIFY(!import(QStringLiteral("bad.csv"), false, QLatin1Char(','), QStringLiteral("IMP_PERSON")));
    QCOMPARE(count(), 0);
}

void TestUtilitiesImport::refusedNames()
{
    ProgramFolder::write(m_files.filePath(QStringLiteral("x.csv")), QStringLiteral("1,a\n"));
    QVERIFY_THROWS_EXCEPTION(Exception, import(QStringLiteral("x.csv"), false, QLatin1Char(','),
                                               QStringLiteral("IMP_PERSON; drop table IMP_PERSON")));
    try {
        import(QStringLiteral("missing.csv"));
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Data file: ") + m_files.filePath(QStringLiteral("missing.csv")) + QStringLiteral(" not found"));
    }
    QCOMPARE(count(), 0);
}

void TestUtilitiesImport::exportTable()
{
    for (int i = 1; i <= 10; ++i)
        m_c->database->ExecuteDirect(QStringLiteral("insert into IMP_PERSON (PERSON_ID, LAST_NAME) values (%1, 'N%1')").arg(i));
    m_c->database->ExecuteDirect(QStringLiteral("update IMP_PERSON set LAST_NAME = 'a|b' where PERSON_ID = 3"));
    QCOMPARE(GetFieldMapString(Db, QStringLiteral("IMP_PERSON")), QStringLiteral("PERSON_ID|LAST_NAME|CITY|AMOUNT"));
    const QString file = m_files.filePath(QStringLiteral("IMP_PERSON.txt"));
    QVERIFY(ExportData(Db, QStringLiteral("IMP_PERSON"), file, 40));
    QStringList lines = readAll(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines[0], QStringLiteral("PERSON_ID|LAST_NAME|CITY|AMOUNT"));
    QVERIFY(lines.contains(QStringLiteral("3|\"a|b\"||")));
    QVERIFY(ExportData(Db, QStringLiteral("IMP_PERSON"), file, 4));
    QCOMPARE(readAll(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), 5);
}

QTEST_GUILESS_MAIN(TestUtilitiesImport)
#include "tst_utilities_import.moc"
