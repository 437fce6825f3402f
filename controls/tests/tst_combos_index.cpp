// The index and sort combos on a real database: fast and slow marks come from the table's own
// indexes for each query-backed dataset kind, and the sort combo asks before a slow sort.

#include "controls/core/zbvIndexComboFields.h"
#include "controls/core/zbvSearchCommon.h"
#include "controls/zbvSortCombo.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvQuery.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/core/zbvTableList.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/sql/DataSetProvider.h"

#include <QtTest>
#include <memory>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

constexpr const char *IndexDb = "Tallyhall32Q";
// CODE has an index of its own; PART_A only shares a two-column index, which does not count.
const QString IndexSelect = QStringLiteral("select ID, CODE, NAME, PART_A from COMBO_ITEM");

// Gives each entry a mark, + for fast and - for slow, and joins them in list order. ID fast and
// NAME slow become "ID+ NAME-", so one string compare checks fields, order and marks.
QString describe(const std::vector<TIndexComboEntry> &entries)
{
    QStringList parts;
    for (const TIndexComboEntry &e : entries)
        parts << e.FieldName + (e.Fast ? QStringLiteral("+") : QStringLiteral("-"));
    return parts.join(u' ');
}

/// One dataset of the asked kind over COMBO_ITEM, owned by `owner`.
TDataSet *makeDataSet(QObject *owner, const QString &kind)
{
    // Built first because both the query kind and the client kind need it; the client kind reaches
    // it through a provider.
    auto *q = new TzbvQuery(owner);
    q->SetName(QStringLiteral("qryItems"));
    q->SetDatabaseName(QString::fromLatin1(IndexDb));
    q->SQL().SetText(IndexSelect);
    if (kind == QLatin1String("query")) {
        q->Open();
        return q;
    }
    if (kind == QLatin1String("client")) {
        auto *provider = new TDataSetProvider(owner);
        provider->SetName(QStringLiteral("prvItems"));
        provider->SetDataSet(q);
        auto *cds = new TzbvClientDataSet(owner);
        // The client dataset is tied to the query by this name and gets no pointer to it, so the
        // text must equal the provider's name.
        cds->SetProviderName(QStringLiteral("prvItems"));
        cds->Open();
        return cds;
    }
    // What is left is the SQL dataset kind, which runs the select itself. Deleting the query also
    // takes it off its owner.
    delete q;
    auto *ds = new TzbvSQLDataSet(owner);
    ds->SetDatabaseName(QString::fromLatin1(IndexDb));
    ds->SQL().SetText(IndexSelect);
    ds->Open();
    return ds;
}

} // namespace

class TestCombosIndex : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>();
        run(*m_db,
            QStringLiteral("CREATE TABLE COMBO_ITEM (ID INTEGER NOT NULL PRIMARY KEY, "
                           "CODE VARCHAR(10), NAME VARCHAR(40), PART_A INTEGER, PART_B INTEGER)"));
        // ID gets its index from the primary key and CODE gets one here, so these two are expected
        // as fast.
        run(*m_db, QStringLiteral("CREATE INDEX COMBO_ITEM_CODE ON COMBO_ITEM (CODE)"));
        run(*m_db, QStringLiteral("CREATE INDEX COMBO_ITEM_AB ON COMBO_ITEM (PART_A, PART_B)"));
        // CODE runs against ID: row 1 gets 'C5' and row 5 gets 'C1'. That lets the sort test tell
        // an order by CODE from the order of insertion. NAME takes just two values, 'name 0' and
        // 'name 1'.
        for (int i = 1; i <= 5; ++i)
            run(*m_db, QStringLiteral("insert into COMBO_ITEM (ID, CODE, NAME, PART_A, PART_B) "
                                      "values (%1, 'C%2', 'name %3', %1, %1)")
                           .arg(i)
                           .arg(6 - i)
                           .arg(i % 2));
        // The index manager is a global object, so it is emptied before the tests look up the new
        // table's indexes.
        TableIndexManager.Clear();
        m_c = std::make_unique<Connected>(*m_db);
        m_scope = std::make_unique<PromptServiceScope>(m_prompts);
    }

    void cleanupTestCase()
    {
        m_scope.reset();
        m_c.reset();
        m_db.reset();
    }

    void init() { m_prompts.clear(); }

    void marksComeFromTheRealIndexes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("onlyFast");
        QTest::addColumn<QString>("expected");
        // Two rows for each kind, six in all, with the same expected text for each kind: the marks
        // depend on the table and not on the dataset class.
        for (const char *kind : {"query", "client", "sql"}) {
            QTest::addRow("%s all", kind) << kind << false << "ID+ CODE+ NAME- PART_A-";
            QTest::addRow("%s only fast", kind) << kind << true << "ID+ CODE+";
        }
    }

    void marksComeFromTheRealIndexes()
    {
        QFETCH(QString, kind);
        QFETCH(bool, onlyFast);
        QFETCH(QString, expected);
        QObject owner;
        TDataSet *ds = makeDataSet(&owner, kind);
        QCOMPARE(describe(IndexComboEntries(ds, onlyFast, QStringLiteral("TzbvIndexCombo"))),
                 expected);
    }

    void calculatedFieldsAreNeverSlow()
    {
        QObject owner;
        auto *q = new TzbvQuery(&owner);
        q->SetName(QStringLiteral("qryCalc"));
        q->SetDatabaseName(QString::fromLatin1(IndexDb));
        q->SQL().SetText(QStringLiteral("select ID, NAME from COMBO_ITEM"));
        // The fields are created by hand before opening because a calculated field is no column of
        // the select, so opening would not make one. Once a dataset has fields of its own, the
        // stored columns need theirs created too.
        auto *id = new TIntegerField(q);
        id->SetFieldName(QStringLiteral("ID"));
        id->SetDataSet(q);
        auto *name = new TStringField(q);
        name->SetFieldName(QStringLiteral("NAME"));
        name->SetSize(40);
        name->SetDataSet(q);
        auto *label = new TStringField(q);
        label->SetFieldName(QStringLiteral("LABEL"));
        label->SetFieldKind(fkCalculated);
        label->SetDataSet(q);
        q->Open();
        // LABEL is missing from the list altogether: a calculated field is marked neither fast nor
        // slow.
        QCOMPARE(describe(IndexComboEntries(q, false, QStringLiteral("TzbvIndexCombo"))),
                 QStringLiteral("ID+ NAME-"));
    }

    void clientDataSetFollowsItsQueryFields()
    {
        // The client dataset leaves a column out; the list follows the query, not the client.
        QObject owner;
        auto *q = new TzbvQuery(&owner);
        q->SetName(QStringLiteral("qryItems"));
        q->SetDatabaseName(QString::fromLatin1(IndexDb));
        q->SQL().SetText(IndexSelect);
        auto *provider = new TDataSetProvider(&owner);
        provider->SetName(QStringLiteral("prvItems"));
        provider->SetDataSet(q);
        auto *cds = new TzbvClientDataSet(&owner);
        cds->SetProviderName(QStringLiteral("prvItems"));
        auto *id = new TIntegerField(cds);
        id->SetFieldName(QStringLiteral("ID"));
        id->SetDataSet(cds);
        auto *label = new TStringField(cds);
        label->SetFieldName(QStringLiteral("LABEL"));
        label->SetFieldKind(fkCalculated);
        label->SetDataSet(cds);
        cds->Open();
        QCOMPARE(cds->FieldCount(), 2);
        QCOMPARE(cds->ZBVQuery(), q);
        // The client has ID and the calculated LABEL, yet the list shows the query's four columns:
        // CODE, NAME and PART_A appear without being client fields, and LABEL does not.
        QCOMPARE(describe(IndexComboEntries(cds, false, QStringLiteral("TzbvIndexCombo"))),
                 QStringLiteral("ID+ CODE+ NAME- PART_A-"));
    }

    void misuseRaisesTheMessages()
    {
        try {
            // The third argument is the class name that the message ends with, so each control can
            // report under its own name.
            IndexComboEntries(nullptr, false, QStringLiteral("TzbvSortComboBox"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(),
                     QStringLiteral("No datasource or dataset associated with TzbvSortComboBox"));
        }
        TzbvClientDataSet lonely;
        try {
            IndexComboEntries(&lonely, false, QStringLiteral("TzbvIndexCombo"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), indexcombo_messages::SClientNeedsQuery);
        }
        TQuery plain;
        try {
            IndexComboEntries(&plain, false, QStringLiteral("TzbvIndexCombo"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), zbvsearch_messages::SSearchNeedsZbv);
        }
        // A combo without a data source throws from InitCombo rather than showing an empty list.
        TzbvIndexCombo combo;
        QVERIFY_THROWS_EXCEPTION(Exception, combo.InitCombo());
    }

    void comboFillsOnDropDownAndRefillsAfterRebinding()
    {
        QObject owner;
        TDataSource source;
        source.SetDataSet(makeDataSet(&owner, QStringLiteral("query")));
        TzbvIndexCombo combo;
        combo.SetDataSource(&source);
        // Binding a data source does not fill the list; the first DropDown does.
        QCOMPARE(combo.count(), 0);
        combo.DropDown();
        QCOMPARE(combo.Items(), (QStringList{"ID", "CODE", "NAME", "PART_A"}));
        // Marks go by item index: 1 is CODE with its own index, 2 is NAME without one.
        QCOMPARE(combo.ItemMark(1), TzbvIndexCombo::imFast);
        QCOMPARE(combo.ItemMark(2), TzbvIndexCombo::imSlow);
        combo.setCurrentIndex(1);
        QVERIFY(combo.SelectedFast());
        combo.setCurrentIndex(2);
        QVERIFY(!combo.SelectedFast());

        auto *narrow = new TzbvQuery(&owner);
        narrow->SetName(QStringLiteral("qryNarrow"));
        narrow->SetDatabaseName(QString::fromLatin1(IndexDb));
        // The columns are fewer and in another order than before, so items left over from the
        // first query would show, and so would a list that did not keep the order of the select.
        narrow->SQL().SetText(QStringLiteral("select NAME, CODE from COMBO_ITEM"));
        narrow->Open();
        TDataSource other;
        other.SetDataSet(narrow);
        combo.SetDataSource(&other);
        combo.DropDown();
        QCOMPARE(combo.Items(), (QStringList{"NAME", "CODE"}));
    }

    void sortComboAsksBeforeASlowSort()
    {
        QObject owner;
        auto *q = static_cast<TzbvQuery *>(makeDataSet(&owner, QStringLiteral("query")));
        TDataSource source;
        source.SetDataSet(q);
        TzbvSortComboBox combo;
        combo.SetDataSource(&source);
        combo.DropDown();
        // The default entry sits ahead of the fields and moves them down by one, so below the
        // fields are found by text and not by a fixed index.
        QCOMPARE(combo.itemText(0), sortcombo_messages::SDefaultItem);
        QCOMPARE(combo.currentIndex(), 0);
        // The sort works by rewriting the query's SQL, so comparing this text shows whether a sort
        // took place.
        const QString before = q->SQL().Text();

        // Slow field, answered No: nothing changes.
        m_prompts.expectMessage(mrNo, QStringLiteral("POSSIBLE SLOW OPERATION AHEAD"));
        combo.setCurrentIndex(combo.findText(QStringLiteral("NAME")));
        combo.Change();
        QCOMPARE(m_prompts.messageTexts(), QStringList{sortcombo_messages::SSlowWarning});
        QCOMPARE(q->SQL().Text(), before);

        // Slow field, answered Yes: sorted by it.
        m_prompts.expectMessage(mrYes);
        // The selection is still on NAME after the No, so Change asks again and this time sorts by
        // it.
        combo.Change();
        QVERIFY2(q->SQL().Text().contains(QStringLiteral("ORDER BY"), Qt::CaseInsensitive),
                 qPrintable(q->SQL().Text()));
        QVERIFY(q->SQL().Text().contains(QStringLiteral("NAME")));

        // A fast field and the default entry never ask.
        m_prompts.clear();
        combo.setCurrentIndex(combo.findText(QStringLiteral("CODE")));
        combo.Change();
        q->First();
        // 'C1' belongs to the row with ID 5, the last one inserted, so finding it first shows that
        // the rows are sorted by CODE.
        QCOMPARE(q->FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("C1"));
        combo.setCurrentIndex(0);
        combo.Change();
        QVERIFY(m_prompts.messageTexts().isEmpty());
        QCOMPARE(m_prompts.unexpectedCount(), 0);
        QVERIFY(combo.ClearSort() ||
                !q->SQL().Text().contains(QStringLiteral("ORDER BY"), Qt::CaseInsensitive));

        // Without the warning a slow field sorts straight away.
        combo.SetWarnIfSlow(false);
        // PART_A counts as slow because its index covers two columns. No answer is scripted, as no
        // question may come.
        combo.setCurrentIndex(combo.findText(QStringLiteral("PART_A")));
        combo.Change();
        QVERIFY(m_prompts.messageTexts().isEmpty());
        QVERIFY(q->SQL().Text().contains(QStringLiteral("PART_A")));
    }
};

QTEST_MAIN(TestCombosIndex)
#include "tst_combos_index.moc"
