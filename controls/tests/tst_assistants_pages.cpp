// The page assistant: datasets opened, closed and refreshed per tab sheet, deactivation that
// keeps a client dataset's rows and activation that re-reads them (but never a batch dataset's
// unapplied changes), all-but-one operations that spare shared datasets, and references that
// follow destroyed datasets, sheets and page controls.

#include "controls/CSPC.h"
#include "controls/zbvPageAssistant.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/ComCtrls.h"

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

const QString PagesDb = QStringLiteral("Tallyhall32Q");
const QString ItemSql = QStringLiteral("select ID, NAME from AST_ITEM order by ID");

/// Datasets over AST_ITEM, kept by name, with the order in which they opened.
struct Datasets
{
    // Owns each dataset that make builds. The tests declare their Datasets first, so it is
    // destroyed last, after the page assistant that refers to the datasets.
    std::vector<std::unique_ptr<TDataSet>> all;
    QStringList opened;

    // Returns a closed dataset that stays owned by this struct. T can be a batch dataset or a
    // plain query, which then get the same setup as the default kind.
    template <class T = TzbvSQLDataSet> T *make(const QString &name)
    {
        auto ds = std::make_unique<T>();
        ds->setObjectName(name);
        ds->SetDatabaseName(PagesDb);
        ds->SQL().SetText(ItemSql);
        // The handler holds a pointer to this struct, so the struct must not be moved once a
        // dataset exists. A dataset opened twice puts its name in the list twice, so opened has to
        // be cleared before an order is checked.
        ds->AfterOpen = [this](TDataSet *d) { opened << d->objectName(); };
        T *raw = ds.get();
        all.push_back(std::move(ds));
        return raw;
    }
};

QString nameOfId1(TDataSet *ds)
{
    ds->First();
    return ds->FieldByName(QStringLiteral("NAME"))->AsString();
}

} // namespace

class TestAssistantsPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void actsPerSheet();
    void activatePageOpensDetailsThenLookups();
    void deactivateKeepsRowsActivateRereads_data();
    void deactivateKeepsRowsActivateRereads();
    void rereadErrorSwallowedOnlyOnActivation();
    void allButOneSparesSharedDatasets();
    void referencesFollowDestruction();
    void platformPageControlSheets();

private:
    // The connection is built on the database and the scope on the prompt service, so each is
    // declared after what it depends on and is destroyed before it.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
};

void TestAssistantsPages::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    run(*m_db, QStringLiteral(
                   "CREATE TABLE AST_ITEM (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"));
    m_c = std::make_unique<Connected>(*m_db, PagesDb);
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
}

void TestAssistantsPages::cleanupTestCase()
{
    m_scope.reset();
    m_c.reset();
    m_db.reset();
}

// Qt runs this before each test function and each data row. Rewriting the table matters because
// one test renames row 1 to 'new', and its next data row expects to find 'old' again.
void TestAssistantsPages::init()
{
    m_prompts.clear();
    run(*m_db, QStringLiteral("delete from AST_ITEM"));
    run(*m_db, QStringLiteral("insert into AST_ITEM (ID, NAME) values (1, 'old')"));
}

void TestAssistantsPages::actsPerSheet()
{
    Datasets d;
    TDataSet *look1 = d.make(QStringLiteral("look1"));
    TDataSet *det1 = d.make(QStringLiteral("det1"));
    TDataSet *look2 = d.make(QStringLiteral("look2"));
    TDataSet *det2 = d.make(QStringLiteral("det2"));
    TcsPageControl pc;
    TcsTabSheet s1(&pc), s2(&pc), unlisted(&pc);
    TzbvPageAssistant pa;
    pa.SetPageControl(&pc);
    TzbvPageListItem *i1 = pa.Pages().Add(&s1);
    i1->LookupDatasets().Add(look1);
    i1->DetailDatasets().Add(det1);
    TzbvPageListItem *i2 = pa.Pages().Add(&s2);
    i2->LookupDatasets().Add(look2);
    i2->DetailDatasets().Add(det2);

    // One digit per dataset in the order look1, det1, look2, det2, with 1 for open. "1101"
    // therefore means that just look2 is closed.
    auto state = [&] {
        QString s;
        for (TDataSet *ds : {look1, det1, look2, det2})
            s += ds->Active() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    pa.OpenDetailDatasets(&s1);
    QCOMPARE(state(), QStringLiteral("0100"));
    // A null sheet and a sheet without an item are accepted and do nothing.
    pa.OpenDetailDatasets(nullptr);
    pa.OpenDetailDatasets(&unlisted);
    QCOMPARE(state(), QStringLiteral("0100"));
    pa.OpenAllLookupDatasets();
    QCOMPARE(state(), QStringLiteral("1110"));
    pa.CloseLookupDatasets(&s2);
    QCOMPARE(state(), QStringLiteral("1100"));
    // Switching detail management off for s2 takes det2 out of the operation over all sheets. det1
    // is already open, so 1100 stays 1100.
    i2->SetManageDetails(false);
    pa.OpenAllDetailDatasets();
    QCOMPARE(state(), QStringLiteral("1100"));
    i2->SetManageDetails(true);
    // The two refreshes differ for closed datasets: this one leaves det2 closed, while
    // RefreshAllDetailDatasets below opens it and gives 1101.
    pa.RefreshAllOpenDetailDatasets();
    QCOMPARE(state(), QStringLiteral("1100"));
    pa.RefreshAllDetailDatasets();
    QCOMPARE(state(), QStringLiteral("1101"));
    pa.SetAllDatasets({atDetail, atLookup}, aaClose);
    QCOMPARE(state(), QStringLiteral("0000"));

    // Both kinds of one sheet: lookups first.
    d.opened.clear();
    pa.SetDatasets(&s1, {atDetail, atLookup}, aaOpen);
    QCOMPARE(d.opened, (QStringList{QStringLiteral("look1"), QStringLiteral("det1")}));
}

// Activating a page opens details before lookups, the reverse of SetDatasets with aaOpen. Code
// that relies on one of these orders can't swap one call for the other.
void TestAssistantsPages::activatePageOpensDetailsThenLookups()
{
    Datasets d;
    TcsPageControl pc;
    TcsTabSheet s1(&pc);
    TzbvPageAssistant pa;
    pa.SetPageControl(&pc);
    TzbvPageListItem *item = pa.Pages().Add(&s1);
    item->LookupDatasets().Add(d.make(QStringLiteral("look")));
    item->DetailDatasets().Add(d.make(QStringLiteral("detail")));
    pa.ActivatePage(&s1);
    QCOMPARE(d.opened, (QStringList{QStringLiteral("detail"), QStringLiteral("look")}));
}

void TestAssistantsPages::deactivateKeepsRowsActivateRereads_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("localChange");
    QTest::addColumn<QString>("nameAfterActivate");
    QTest::newRow("dataset that writes at once")
        << QStringLiteral("sql") << false << QStringLiteral("new");
    QTest::newRow("batch dataset without changes")
        << QStringLiteral("batch") << false << QStringLiteral("new");
    QTest::newRow("batch dataset with changes")
        << QStringLiteral("batch") << true << QStringLiteral("old");
}

void TestAssistantsPages::deactivateKeepsRowsActivateRereads()
{
    QFETCH(QString, kind);
    QFETCH(bool, localChange);
    QFETCH(QString, nameAfterActivate);
    Datasets d;
    TzbvCustomSQLDataset *ds = kind == QLatin1String("batch")
                                   ? static_cast<TzbvCustomSQLDataset *>(
                                         d.make<TzbvBatchSQLDataset>(QStringLiteral("det")))
                                   : d.make<TzbvSQLDataSet>(QStringLiteral("det"));
    TcsPageControl pc;
    TcsTabSheet s1(&pc);
    TzbvPageAssistant pa;
    pa.SetPageControl(&pc);
    pa.Pages().Add(&s1)->DetailDatasets().Add(ds);
    ds->Open();

    // Deactivation leaves the dataset open with its row and turns FetchOnDemand off, so that flag
    // is what tells a deactivated client dataset from an active one.
    pa.DeactivateDetailDatasets(&s1);
    QVERIFY(ds->Active());
    QVERIFY(!ds->FetchOnDemand());
    QCOMPARE(ds->RecordCount(), 1);
    QCOMPARE(nameOfId1(ds), QStringLiteral("old"));

    // Changes the row in the database without going through the dataset, which can show 'new'
    // after a re-read and still shows 'old' without one.
    run(*m_db, QStringLiteral("update AST_ITEM set NAME = 'new' where ID = 1"));
    if (localChange) {
        ds->Append();
        ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(2);
        ds->Post();
    }
    // Fetching is turned on again in each case, but the re-read depends on pending changes. With
    // the posted row the result is 'old', two records and one change; without it, 'new', one
    // record and none.
    pa.ActivateDetailDatasets(&s1);
    QVERIFY(ds->FetchOnDemand());
    QCOMPARE(nameOfId1(ds), nameAfterActivate);
    QCOMPARE(ds->ChangeCount(), localChange ? 1 : 0);
    QCOMPARE(ds->RecordCount(), localChange ? 2 : 1);

    // A dataset that is no client dataset is closed and opened again.
    auto *query = d.make<TLiteQuery>(QStringLiteral("plain"));
    query->Open();
    pa.DeactivateDataset(query);
    QVERIFY(!query->Active());
    pa.ActivateDataset(query);
    QVERIFY(query->Active());
}

void TestAssistantsPages::rereadErrorSwallowedOnlyOnActivation()
{
    Datasets d;
    TzbvSQLDataSet *ds = d.make(QStringLiteral("det"));
    ds->BeforeRefresh = [](TDataSet *) { throw EDatabaseError(QStringLiteral("cannot re-read")); };
    TcsPageControl pc;
    TcsTabSheet s1(&pc);
    TzbvPageAssistant pa;
    pa.SetPageControl(&pc);
    pa.Pages().Add(&s1)->DetailDatasets().Add(ds);
    ds->Open();
    // The dataset is open, so activation tries to re-read it and meets the exception from
    // BeforeRefresh. It drops that error and leaves the dataset open, whereas
    // RefreshDetailDatasets lets the same error through.
    pa.ActivateDetailDatasets(&s1);
    QVERIFY(ds->Active());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, pa.RefreshDetailDatasets(&s1));
    // Opening a closed dataset is no re-read: its errors pass on.
    ds->Close();
    ds->BeforeOpen = [](TDataSet *) { throw EDatabaseError(QStringLiteral("cannot open")); };
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, pa.ActivateDetailDatasets(&s1));
}

void TestAssistantsPages::allButOneSparesSharedDatasets()
{
    Datasets d;
    TzbvSQLDataSet *own1 = d.make(QStringLiteral("own1"));
    TzbvSQLDataSet *shared = d.make(QStringLiteral("shared"));
    TzbvSQLDataSet *codes = d.make(QStringLiteral("codes"));
    TzbvSQLDataSet *own2 = d.make(QStringLiteral("own2"));
    TcsPageControl pc;
    TcsTabSheet s1(&pc), s2(&pc);
    TzbvPageAssistant pa;
    pa.SetPageControl(&pc);
    TzbvPageListItem *i1 = pa.Pages().Add(&s1);
    i1->DetailDatasets().Add(own1);
    i1->DetailDatasets().Add(shared);
    // A detail here that the active sheet lists as a lookup.
    i1->DetailDatasets().Add(codes);
    TzbvPageListItem *i2 = pa.Pages().Add(&s2);
    i2->LookupDatasets().Add(codes);
    i2->DetailDatasets().Add(shared);
    i2->DetailDatasets().Add(own2);
    for (TDataSet *ds : {static_cast<TDataSet *>(own1), static_cast<TDataSet *>(shared),
                         static_cast<TDataSet *>(codes), static_cast<TDataSet *>(own2)})
        ds->Open();

    // The datasets of s2 are spared wherever else they are listed: shared as a detail on both
    // sheets, codes as a lookup on s2 though a detail on s1. That leaves own1 as the one to
    // deactivate.
    pa.DeactivateAllDetailsExcept(&s2);
    QVERIFY(!own1->FetchOnDemand());
    QVERIFY(shared->FetchOnDemand());
    QVERIFY(codes->FetchOnDemand());
    QVERIFY(own2->FetchOnDemand());
    QVERIFY(pa.ExceptDatasetList().isEmpty());

    // The list is emptied after a failure too: the next operation spares nothing.
    own1->BeforeClose = [](TDataSet *) { throw EDatabaseError(QStringLiteral("cannot close")); };
    // own1 belongs to s1 alone, so it is not spared, and its handler stops the close with an
    // exception.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, pa.SetAllDatasetsExcept(&s2, {atDetail}, aaClose));
    QVERIFY(pa.ExceptDatasetList().isEmpty());
    QVERIFY(shared->Active());
    own1->BeforeClose = nullptr;
    // If the list of spared datasets had survived the exception, shared and own2 would be skipped
    // here and keep FetchOnDemand on.
    pa.DeactivateAllDetailDatasets();
    QVERIFY(!shared->FetchOnDemand());
    QVERIFY(!own2->FetchOnDemand());
}

void TestAssistantsPages::referencesFollowDestruction()
{
    Datasets d;
    TzbvSQLDataSet *kept = d.make(QStringLiteral("kept"));
    // Page control and sheets live on the heap because the test destroys them itself while the
    // assistant still refers to them.
    auto *pc = new TcsPageControl;
    auto *s1 = new TcsTabSheet(pc);
    auto *s2 = new TcsTabSheet(pc);
    s1->setObjectName(QStringLiteral("tsMain"));
    TzbvPageAssistant pa;
    pa.SetPageControl(pc);
    TzbvPageListItem *i1 = pa.Pages().Add(s1);
    QCOMPARE(i1->GetDisplayName(), QStringLiteral("tsMain"));
    auto gone = std::make_unique<TzbvSQLDataSet>();
    i1->DetailDatasets().Add(gone.get());
    i1->DetailDatasets().Add(kept);
    pa.Pages().Add(s2);

    // The item keeps its entry and the entry loses its dataset: index 0 is now null, and opening
    // all details must step over it to reach kept.
    gone.reset();
    QCOMPARE(i1->DetailDatasets()[0]->Dataset(), nullptr);
    pa.OpenAllDetailDatasets();
    QVERIFY(kept->Active());

    // A sheet removed while a page control is set takes its item with it.
    delete s1;
    // The item behind i1 has left the list, so i1 must not be used from here on.
    QCOMPARE(pa.Pages().Count(), 1);
    QCOMPARE(pa.Pages()[0]->Page(), s2);
    // Without a page control the item stays, without its sheet.
    TzbvPageAssistant loose;
    auto *s3 = new TcsTabSheet(pc);
    // s3 sits on pc, but loose was never given pc with SetPageControl, and that setting decides
    // whether an item goes with its sheet.
    loose.Pages().Add(s3);
    delete s3;
    QCOMPARE(loose.Pages().Count(), 1);
    QCOMPARE(loose.Pages()[0]->Page(), nullptr);

    // Deleting the page control also deletes its remaining sheet s2. The assistant drops its
    // pointer and the last item.
    delete pc;
    QCOMPARE(pa.PageControl(), nullptr);
    QCOMPARE(pa.Pages().Count(), 0);
}

void TestAssistantsPages::platformPageControlSheets()
{
    Datasets d;
    TzbvSQLDataSet *ds = d.make(QStringLiteral("det"));
    TPageControl pc;
    auto *sheet = new TTabSheet(&pc);
    TzbvPageAssistant pa;
    pa.SetPageControl(&pc);
    TzbvPageList copy;
    copy.Add(sheet)->DetailDatasets().Add(ds);
    // The assistant takes over the entries together with their detail datasets: ActivatePage on it
    // opens ds, which was added to copy alone.
    pa.SetPages(copy);
    pa.ActivatePage(sheet);
    QVERIFY(ds->Active());
    delete sheet;
    QCOMPARE(pa.Pages().Count(), 0);
}

QTEST_MAIN(TestAssistantsPages)
#include "tst_assistants_pages.moc"
