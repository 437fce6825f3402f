// The code-table look-up module: shared datasets that open on use, refresh while open, write
// back through their table, and the few with their own statement or behaviour.

#include "data/core/DMLookup.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"

using namespace facadetest;
using testsupport::TestDatabase;

// Runs TDMLookup against a scratch Firebird database filled with a few known rows. The tests fetch
// datasets by name from one shared module, change data either through a dataset or directly on the
// server, and compare what the dataset holds with what the server holds. Datasets opened by one
// test stay open for the next. The check that everything starts closed therefore has to stay
// first, as Qt Test runs the slots in the order of their declaration.
class TestModulesLookup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyDatasetDeclaredClosed();
    void refreshReadsOpenTablesOnly();
    void writesBackThroughTable();
    void readOnlyListsRefuseEdits();
    void payTypeGroup();
    void employerChainFollowsScroll();
    void directoryFullName();

private:
    QString serverText(const QString &sql);
    TzbvCustomSQLDataset *ds(const char *name)
    {
        return m_lookup->LookupDataSet(QString::fromLatin1(name));
    }

    // The members are declared in the order they are built, so implicit destruction would also
    // release the module first and the database last. The scope follows m_prompts, which it refers
    // to.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    std::unique_ptr<TDMLookup> m_lookup;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
};

void TestModulesLookup::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    // The schema holds only some code tables: the tests make the ones they read.
    run(*m_db, QStringLiteral("CREATE TABLE SUFFIX (SUFFIX VARCHAR(10) NOT NULL PRIMARY KEY, "
                              "DESCRIPTION VARCHAR(40))"));
    // Parents come before children: employer, worksite, building. E2 gets no worksite, which
    // employerChainFollowsScroll relies on, and the directory rows differ in type code and in
    // having a middle initial.
    for (const char *dml :
         {"insert into MEMBER_STATUS_CODE values ('ZTEST', 'Test status')",
          "insert into PAYMENT_TYPE (PAYMENT_TYPE_CODE, DESCRIPTION, GROUP_CODE) "
          "values ('CK', 'Check', 'BANK')",
          "insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) values ('E1', 'First')",
          "insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) values ('E2', 'Second')",
          "insert into WORKSITE (EMPLOYER_CODE, WORKSITE_CODE) values ('E1', 'W1')",
          "insert into BUILDING (EMPLOYER_CODE, WORKSITE_CODE, BUILDING_CODE) "
          "values ('E1', 'W1', 'B1')",
          "insert into DIRECTORY (DIRECTORY_TABLE_ID, DIRECTORY_TYPE_CODE, FIRST_NAME, MI, "
          "LAST_NAME) values (1, 'UA', 'Ann', null, 'Lee')",
          "insert into DIRECTORY (DIRECTORY_TABLE_ID, DIRECTORY_TYPE_CODE, FIRST_NAME, MI, "
          "LAST_NAME) values (2, 'UA', 'Bob', 'Q', 'Ray')",
          "insert into DIRECTORY (DIRECTORY_TABLE_ID, DIRECTORY_TYPE_CODE, FIRST_NAME, MI, "
          "LAST_NAME) values (3, 'A', 'Cy', null, 'Arb')"})
        run(*m_db, QString::fromLatin1(dml));
    m_c = std::make_unique<Connected>(*m_db);
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
    // The module receives the database name from m_c, so the connection has to exist before it.
    m_lookup = std::make_unique<TDMLookup>(m_c->database->DatabaseName());
}

void TestModulesLookup::cleanupTestCase()
{
    // Released in reverse order of construction, so the module goes while its connection and
    // prompt service still exist.
    m_lookup.reset();
    m_scope.reset();
    m_c.reset();
    m_db.reset();
}

// Reads one value through an attachment and transaction of its own, so it sees only committed data
// and never a dataset's local copy. A null comes back as "<null>", which keeps it apart from an
// empty text.
QString TestModulesLookup::serverText(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

void TestModulesLookup::everyDatasetDeclaredClosed()
{
    QCOMPARE(m_lookup->LookupDataSets().size(), 117);
    QSet<QString> names;
    for (TzbvCustomSQLDataset *d : m_lookup->LookupDataSets()) {
        QVERIFY(!d->Active());
        QCOMPARE(d->TableList().Count(), 1);
        names.insert(d->objectName());
    }
    // The set drops duplicates, so a size equal to the number of datasets proves that each name is
    // used once. Adding a dataset means raising both counts.
    QCOMPARE(names.size(), 117);
    // The cast gives null for any other class, so this pins down that this dataset is a batch
    // dataset.
    QVERIFY(qobject_cast<TzbvBatchSQLDataset *>(ds("PhoneTypeLookupBDS")));
    QCOMPARE(m_lookup->EmployerMasterSource()->DataSet(), ds("EmployerMasterLookupSDS"));
}

void TestModulesLookup::refreshReadsOpenTablesOnly()
{
    TzbvCustomSQLDataset *suffixes = ds("SuffixLookupSDS");
    suffixes->Open();
    const int before = suffixes->RecordCount();
    run(*m_db, QStringLiteral("insert into SUFFIX values ('JR', 'Junior')"));
    // The row was added behind the dataset's back; an open dataset keeps the rows it has read
    // until it is refreshed.
    QCOMPARE(suffixes->RecordCount(), before);
    // PrefixLookupSDS reads a table this database lacks: closed, it is left alone.
    m_lookup->RefreshOpenTables();
    QVERIFY(suffixes->Active());
    QCOMPARE(suffixes->RecordCount(), before + 1);
    QVERIFY(suffixes->Locate(QStringLiteral("SUFFIX"), Variant(QStringLiteral("JR"))));
    QVERIFY(!ds("PrefixLookupSDS")->Active());
    QVERIFY(!ds("StatusLookupSDS")->Active());
    // Opening it is where the missing table shows.
    QVERIFY_THROWS_EXCEPTION(std::exception, ds("PrefixLookupSDS")->Open());
    // A failed open must leave the dataset inactive. Otherwise the refresh below would try to read
    // the missing table and throw.
    QVERIFY(!ds("PrefixLookupSDS")->Active());
    m_lookup->RefreshOpenTables();
}

void TestModulesLookup::writesBackThroughTable()
{
    TzbvCustomSQLDataset *suffixes = ds("SuffixLookupSDS");
    suffixes->Open();
    suffixes->Append();
    suffixes->FieldByName(QStringLiteral("SUFFIX"))->SetAsString(QStringLiteral("SR"));
    suffixes->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Senior"));
    suffixes->Post();
    // Post alone has to bring the row to the server and commit it, since serverText looks from
    // another attachment.
    QCOMPARE(serverText(QStringLiteral("select DESCRIPTION from SUFFIX where SUFFIX = 'SR'")),
             QStringLiteral("Senior"));
    // Makes SR the current row, because Edit and the later Delete act on whichever row is current.
    QVERIFY(suffixes->Locate(QStringLiteral("SUFFIX"), Variant(QStringLiteral("SR"))));
    suffixes->Edit();
    suffixes->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Sr."));
    suffixes->Post();
    QCOMPARE(serverText(QStringLiteral("select DESCRIPTION from SUFFIX where SUFFIX = 'SR'")),
             QStringLiteral("Sr."));
    // The edit changed only the description, so the current row is still SR and no second search
    // is made.
    suffixes->Delete();
    QCOMPARE(serverText(QStringLiteral("select count(*) from SUFFIX where SUFFIX = 'SR'")),
             QStringLiteral("0"));
}

void TestModulesLookup::readOnlyListsRefuseEdits()
{
    TzbvCustomSQLDataset *statuses = ds("StatusLookupSDS");
    statuses->Open();
    QVERIFY(
        statuses->Locate(QStringLiteral("MEMBER_STATUS_CODE"), Variant(QStringLiteral("ZTEST"))));
    QCOMPARE(statuses->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(),
             QStringLiteral("Test status"));
    // The refusal comes at Edit already, before a field can be changed or a row posted.
    QVERIFY_THROWS_EXCEPTION(std::exception, statuses->Edit());
    QVERIFY(ds("StateLookupSDS")->ReadOnly());
}

void TestModulesLookup::payTypeGroup()
{
    // Closing it first makes the lookup open the dataset by itself; the last check shows that it
    // then stays open.
    ds("PayTypeLookupSDS")->Close();
    QCOMPARE(m_lookup->GetPayTypeGroup(QStringLiteral("CK")), QStringLiteral("BANK"));
    // A code without a row gives an empty string, not an exception.
    QCOMPARE(m_lookup->GetPayTypeGroup(QStringLiteral("XX")), QString());
    QVERIFY(ds("PayTypeLookupSDS")->Active());
}

void TestModulesLookup::employerChainFollowsScroll()
{
    TzbvCustomSQLDataset *employers = ds("EmployerMasterLookupSDS");
    TzbvCustomSQLDataset *worksites = ds("WorksiteDetailSDS");
    TzbvCustomSQLDataset *buildings = ds("BuildingDetailSDS");
    // Only the employers are opened here. The worksites and buildings must open along with them
    // and show the rows for E1.
    employers->Open();
    QCOMPARE(employers->FieldByName(QStringLiteral("EMPLOYER_CODE"))->AsString(),
             QStringLiteral("E1"));
    QCOMPARE(worksites->RecordCount(), 1);
    QCOMPARE(buildings->RecordCount(), 1);
    QCOMPARE(buildings->FieldByName(QStringLiteral("BUILDING_CODE"))->AsString(),
             QStringLiteral("B1"));
    employers->Next();
    QCOMPARE(employers->FieldByName(QStringLiteral("EMPLOYER_CODE"))->AsString(),
             QStringLiteral("E2"));
    // E2 has no worksite, so the detail stays open with no rows instead of closing. The buildings
    // hang on the worksite and become empty as well, with no stale B1 left.
    QVERIFY(worksites->Active());
    QVERIFY(worksites->IsEmpty());
    QVERIFY(buildings->IsEmpty());
}

void TestModulesLookup::directoryFullName()
{
    TzbvCustomSQLDataset *attorneys = ds("UnionAttnyLookupSDS");
    attorneys->Open();
    // Two of the three directory rows have type UA; the third, of type A, is the one the
    // arbitrator list counts below.
    QCOMPARE(attorneys->RecordCount(), 2);
    QVERIFY(attorneys->Locate(QStringLiteral("DIRECTORY_TABLE_ID"), Variant(1)));
    // The null middle initial adds no text, but the blanks on both sides of it remain, so there
    // are two between Ann and Lee.
    QCOMPARE(attorneys->FieldByName(QStringLiteral("FullName"))->AsString(),
             QStringLiteral("Ann  Lee"));
    QVERIFY(attorneys->Locate(QStringLiteral("DIRECTORY_TABLE_ID"), Variant(2)));
    QCOMPARE(attorneys->FieldByName(QStringLiteral("FullName"))->AsString(),
             QStringLiteral("Bob Q Ray"));
    ds("ArbitratorLookupSDS")->Open();
    QCOMPARE(ds("ArbitratorLookupSDS")->RecordCount(), 1);
}

QTEST_GUILESS_MAIN(TestModulesLookup)
#include "tst_modules_lookup.moc"
