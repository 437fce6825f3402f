// The navigator on real datasets of each kind: which buttons it enables in each dataset state,
// and that its buttons move, insert, post, cancel, delete (asking first), refresh and count on
// an embedded database. Also its layout arithmetic and stored hints.

#include "controls/zbvDBNav.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvQuery.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/sql/DataSetProvider.h"

#include <QtTest>
#include <memory>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

constexpr const char *NavigatorDb = "Tallyhall32Q";
// Sorted by ID, so the first, middle and last rows are known: after fill(3) they are 1, 2 and 3.
const QString Select = QStringLiteral("select ID, NAME from NAV_ITEM order by ID");

// Indexed by the numeric value of TzbvNavigateBtn, so the names must stay in the order of that
// enumeration, with one entry for each of its buttons.
const QStringList ButtonNames = {"First",  "Prior",   "Next",        "Last",       "Insert",
                                 "Delete", "Edit",    "Post",        "Cancel",     "Count",
                                 "Search", "Filter",  "ClearFilter", "LoadFilter", "Changed",
                                 "Apply",  "Requery", "Revert",      "CancelAll"};

// Lists the enabled buttons in button order, whatever order they were enabled in. The expected
// strings in the test data must use the same order and spelling, with single spaces between names.
QString enabledNames(const TzbvDBNavigator &nav)
{
    QStringList names;
    for (int i = 0; i < zbvNavButtonCount; ++i)
        if (nav.Button(TzbvNavigateBtn(i))->OwnEnabled())
            names << ButtonNames[i];
    return names.join(u' ');
}

/// One dataset of a kind over NAV_ITEM, with its provider and query where the kind needs them.
struct Bound
{
    // Owns the components created below, so dataSet is a plain pointer that must not be deleted.
    // The source is declared later and is therefore destroyed first, while the dataset it refers
    // to still exists.
    TComponent form;
    TDataSet *dataSet = nullptr;
    TDataSource source;

    // Accepts "query" and "client"; any other text gives the SQL dataset. The dataset is left
    // closed, so a test can set rights or check the inactive state before opening it.
    explicit Bound(const QString &kind)
    {
        if (kind == QLatin1String("query")) {
            auto *q = new TzbvQuery(&form);
            q->SetDatabaseName(QString::fromLatin1(NavigatorDb));
            q->SQL().SetText(Select);
            dataSet = q;
        } else if (kind == QLatin1String("client")) {
            auto *q = new TzbvQuery(&form);
            q->SetName(QStringLiteral("qryItems"));
            q->SetDatabaseName(QString::fromLatin1(NavigatorDb));
            q->SQL().SetText(Select);
            // The client kind is a chain: the query reads the table, the provider passes its rows
            // on, and the client dataset holds them in its cache.
            auto *provider = new TDataSetProvider(&form);
            provider->SetName(QStringLiteral("prvItems"));
            provider->SetDataSet(q);
            auto *cds = new TzbvClientDataSet(&form);
            // The provider is found by name, not by pointer, so this text must match the name
            // given above, and both components share the same owner.
            cds->SetProviderName(QStringLiteral("prvItems"));
            dataSet = cds;
        } else {
            auto *ds = new TzbvSQLDataSet(&form);
            ds->setObjectName(QStringLiteral("qryNav"));
            ds->SetDatabaseName(QString::fromLatin1(NavigatorDb));
            ds->SQL().SetText(Select);
            dataSet = ds;
        }
        source.SetDataSet(dataSet);
    }
};

} // namespace

// One database and connection serve all the tests. Those that need rows call fill first, so none
// depends on what an earlier one left in the table.
class TestNavigatorStates : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    ScriptedPromptService m_prompts;
    // Installs m_prompts as the prompt service while it lives, so messages are answered by the
    // script instead of opening a window.
    std::unique_ptr<PromptServiceScope> m_scope;

    // Replaces the table's contents with IDs 1 to rows, named 'item 1', 'item 2' and so on; arg
    // puts the number in both places marked %1. Zero leaves the table empty.
    void fill(int rows)
    {
        run(*m_db, QStringLiteral("delete from NAV_ITEM"));
        for (int i = 1; i <= rows; ++i)
            run(*m_db,
                QStringLiteral("insert into NAV_ITEM (ID, NAME) values (%1, 'item %1')").arg(i));
    }

    // Counts through an attachment and transaction of its own, so it sees what has been committed
    // to the database and not what a dataset still holds in its cache.
    int serverRows()
    {
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        return a.queryValue(t, QStringLiteral("select count(*) from NAV_ITEM")).toString().toInt();
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>();
        run(*m_db,
            QStringLiteral(
                "CREATE TABLE NAV_ITEM (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))"));
        m_c = std::make_unique<Connected>(*m_db);
        m_scope = std::make_unique<PromptServiceScope>(m_prompts);
    }

    // Takes things down in the reverse order of their creation, so the connection is gone before
    // the database it uses.
    void cleanupTestCase()
    {
        m_scope.reset();
        m_c.reset();
        m_db.reset();
    }

    // Runs before each test function and each data row, so prompt counts start from zero.
    void init() { m_prompts.clear(); }

    // Each row gives a dataset kind, a state to bring it to and the buttons expected to be
    // enabled. All buttons are offered in these runs, so a missing name means the state or kind
    // turned it off. ClearFilter and LoadFilter are expected in no row.
    void enablingFollowsStateAndKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("enabled");
        const QString none;
        for (const char *kind : {"query", "client", "sql"})
            QTest::addRow("%s inactive", kind) << kind << "inactive" << none;
        // A search query is read-only: movement, count and the cache-free buttons only.
        QTest::newRow("query empty") << "query"
                                     << "empty"
                                     << "Count Search Filter Requery";
        QTest::newRow("query first") << "query"
                                     << "first"
                                     << "Next Last Count Search Filter Requery";
        QTest::newRow("query middle") << "query"
                                      << "middle"
                                      << "First Prior Next Last Count Search Filter Requery";
        QTest::newRow("query last") << "query"
                                    << "last"
                                    << "First Prior Count Search Filter Requery";
        // Empty: nothing to move to or delete, but a record can still be inserted.
        QTest::newRow("client empty") << "client"
                                      << "empty"
                                      << "Insert Edit Count Search Filter Requery";
        // On the first row there is nothing before the cursor, so First and Prior are off; on the
        // last row Next and Last are off instead.
        QTest::newRow("client first") << "client"
                                      << "first"
                                      << "Next Last Insert Delete Edit Count Search Filter Requery";
        // While a record is being edited, Edit gives way to Post and Cancel, and the movement
        // buttons stay available.
        QTest::newRow("client editing")
            << "client"
            << "editing"
            << "Next Last Insert Delete Post Cancel Count Search Filter Requery";
        // Unapplied changes: no search or filter on a dirty cache; apply, view and revert instead.
        QTest::newRow("client pending")
            << "client"
            << "pending"
            << "Next Last Insert Delete Edit Count Changed Apply Requery Revert CancelAll";
        // With the changed records on view, Insert, Delete, Edit and Apply are off, while Revert
        // and CancelAll still work on the pending changes.
        QTest::newRow("client showing changed")
            << "client"
            << "showing"
            << "Next Last Count Changed Requery Revert CancelAll";
        QTest::newRow("sql empty") << "sql"
                                   << "empty"
                                   << "Insert Edit Count Search Filter Requery";
        QTest::newRow("sql middle")
            << "sql"
            << "middle"
            << "First Prior Next Last Insert Delete Edit Count Search Filter Requery";
        QTest::newRow("sql editing")
            << "sql"
            << "editing"
            << "Next Last Insert Delete Post Cancel Count Search Filter Requery";
        // Without the three rights the SQL dataset gets the same buttons as the read-only query on
        // its first row.
        QTest::newRow("sql no rights") << "sql"
                                       << "norights"
                                       << "Next Last Count Search Filter Requery";
    }

    void enablingFollowsStateAndKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, state);
        // Three rows are the fewest that give a middle row with a neighbour on both sides.
        fill(state == QLatin1String("empty") ? 0 : 3);
        // Declared before the navigator, so the source outlives it.
        Bound b(kind);
        TzbvDBNavigator nav;
        // Offers every button. A button is enabled when it is in this set and the dataset's state
        // allows it as well.
        nav.SetEnabled(TzbvButtonSet::range(nbFirst, nbCancelAll));
        nav.SetDataSource(&b.source);
        // The rights are withdrawn before the dataset opens, so the buttons are judged with them
        // already in place.
        if (state == QLatin1String("norights")) {
            auto *rights = qobject_cast<TzbvCustomClientDataset *>(b.dataSet);
            rights->SetInsertOK(false);
            rights->SetUpdateOK(false);
            rights->SetDeleteOK(false);
        }
        if (state != QLatin1String("inactive"))
            b.dataSet->Open();
        if (state == QLatin1String("middle"))
            b.dataSet->Next();
        else if (state == QLatin1String("last"))
            b.dataSet->Last();
        else if (state == QLatin1String("editing"))
            b.dataSet->Edit();
        else if (state == QLatin1String("pending") || state == QLatin1String("showing")) {
            // Posting to the client dataset leaves the change in its cache, which makes the
            // pending state. Both states start from here; "showing" then also switches to the
            // changed records through the navigator's own button.
            b.dataSet->Edit();
            b.dataSet->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("changed"));
            b.dataSet->Post();
            b.dataSet->First();
            if (state == QLatin1String("showing"))
                nav.BtnClick(nbChanged);
        }
        QCOMPARE(nav.DataSetType(), kind == QLatin1String("query")    ? dszbvQuery
                                    : kind == QLatin1String("client") ? dszbvClientDS
                                                                      : dszbvCustomSQLDataset);
        QTEST(enabledNames(nav), "enabled");
    }

    // Only Filter is taken out of the set and ClearFilter stays in it, yet both must be off after
    // the move to the next row.
    void clearFilterFollowsFilterFlag()
    {
        fill(3);
        Bound b(QStringLiteral("sql"));
        b.dataSet->Open();
        TzbvDBNavigator nav;
        nav.SetDataSource(&b.source);
        TzbvButtonSet set = TzbvButtonSet::range(nbFirst, nbLoadFilter);
        set.remove(nbFilter);
        nav.SetEnabled(set);
        b.dataSet->Next();
        QVERIFY(!nav.Button(nbFilter)->OwnEnabled());
        QVERIFY(!nav.Button(nbClearFilter)->OwnEnabled());
    }

    // With no source the click event still fires for each button, but the action behind it does
    // not run: Delete asks nothing, so the prompt list stays empty.
    void noSourceOnlyReportsTheClick()
    {
        TzbvDBNavigator nav;
        QList<TzbvNavigateBtn> clicked;
        nav.OnNavBtnClick = [&](QObject *sender, TzbvNavigateBtn btn) {
            QCOMPARE(sender, &nav);
            clicked << btn;
        };
        QCOMPARE(enabledNames(nav), QString());
        nav.BtnClick(nbCount);
        nav.BtnClick(nbDelete);
        QCOMPARE(clicked, (QList<TzbvNavigateBtn>{nbCount, nbDelete}));
        QVERIFY(m_prompts.prompts().isEmpty());
    }

    // A plain client dataset is not one of the kinds the navigator handles. The assignment throws,
    // and the navigator must be left without a source rather than half attached.
    void foreignDataSetKindIsRefused()
    {
        TClientDataSet plain;
        TDataSource source;
        source.SetDataSet(&plain);
        TzbvDBNavigator nav;
        QVERIFY_THROWS_EXCEPTION(Exception, nav.SetDataSource(&source));
        QCOMPARE(nav.DataSource(), nullptr);
    }

    // One continuous run in which each step starts from the row and state the previous one left.
    // The server's row count goes 3, 4 after the insert, 4 after the refused delete, 3, 2, and 3
    // again after the outside insert. Some steps use real mouse clicks and others call BtnClick,
    // so both ways in are covered.
    void buttonsDriveARealDataSet()
    {
        fill(3);
        Bound b(QStringLiteral("sql"));
        b.dataSet->Open();
        TzbvDBNavigator nav;
        nav.SetDataSource(&b.source);
        int stateChanges = 0;
        nav.OnStateChange = [&](QObject *) { ++stateChanges; };
        TDataSet &ds = *b.dataSet;
        // Looks the field up on each call, so it gives the ID of the row the cursor is on at that
        // moment.
        auto id = [&] { return ds.FieldByName(QStringLiteral("ID"))->AsInteger(); };

        QTest::mouseClick(nav.Button(nbLast), Qt::LeftButton);
        QCOMPARE(id(), 3);
        QVERIFY(stateChanges > 0);
        QVERIFY(!nav.Button(nbNext)->OwnEnabled());
        nav.BtnClick(nbPrior);
        QCOMPARE(id(), 2);
        nav.BtnClick(nbFirst);
        QCOMPARE(id(), 1);
        QVERIFY(!nav.Button(nbPrior)->OwnEnabled());

        // Insert and post reach the database.
        QTest::mouseClick(nav.Button(nbInsert), Qt::LeftButton);
        QCOMPARE(ds.State(), dsInsert);
        QVERIFY(nav.Button(nbPost)->OwnEnabled());
        QVERIFY(!nav.Button(nbEdit)->OwnEnabled());
        ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(10);
        ds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("ten"));
        // With this kind, Post writes straight to the database: the server already counts four
        // rows, with no Apply in between.
        QTest::mouseClick(nav.Button(nbPost), Qt::LeftButton);
        QCOMPARE(ds.State(), dsBrowse);
        QCOMPARE(serverRows(), 4);

        // Cancel drops an edit.
        nav.BtnClick(nbEdit);
        ds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("dropped"));
        nav.BtnClick(nbCancel);
        QCOMPARE(ds.State(), dsBrowse);
        QCOMPARE(ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("ten"));

        // Delete asks; Cancel keeps the row, OK deletes it.
        nav.BtnClick(nbFirst);
        // The answer has to be queued before the click, because the question is asked and answered
        // while BtnClick runs.
        m_prompts.expectMessage(mrCancel, zbvdbnav_messages::SDeleteRecordQuestion);
        nav.BtnClick(nbDelete);
        QCOMPARE(serverRows(), 4);
        m_prompts.expectMessage(mrOk, zbvdbnav_messages::SDeleteRecordQuestion);
        QTest::mouseClick(nav.Button(nbDelete), Qt::LeftButton);
        QCOMPARE(serverRows(), 3);
        QCOMPARE(m_prompts.prompts().size(), 2);
        QCOMPARE(m_prompts.prompts().at(0).type, mtConfirmation);

        // Without confirmation nothing is asked.
        nav.SetConfirmDelete(false);
        nav.BtnClick(nbDelete);
        QCOMPARE(serverRows(), 2);
        // Still the two questions from the earlier deletes, so this one went through without
        // asking.
        QCOMPARE(m_prompts.prompts().size(), 2);

        // Refresh picks up a row written elsewhere; the count asks the server.
        run(*m_db, QStringLiteral("insert into NAV_ITEM (ID, NAME) values (50, 'fifty')"));
        // Widens the set to all buttons before Requery and Count are used.
        nav.SetEnabled(TzbvButtonSet::range(nbFirst, nbCancelAll));
        nav.BtnClick(nbRequery);
        // Two rows were left after the deletes, and the one inserted through another connection
        // makes three.
        QCOMPARE(ds.RecordCount(), 3);
        m_prompts.expectMessage(mrOk, QStringLiteral("3 records"));
        nav.BtnClick(nbCount);
        QCOMPARE(m_prompts.prompts().last().text, zbvNavCountText(3));
        QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    }

    // Follows the client's cache through an edit that is reverted and a delete that is cancelled.
    // Apply, Revert, Changed and CancelAll come on with pending changes and go off once these are
    // gone, while Search and Filter do the opposite.
    void clientRevertAndPendingChanges()
    {
        fill(2);
        Bound b(QStringLiteral("client"));
        b.dataSet->Open();
        TzbvDBNavigator nav;
        nav.SetEnabled(TzbvButtonSet::range(nbFirst, nbCancelAll));
        nav.SetDataSource(&b.source);
        TDataSet &ds = *b.dataSet;
        auto name = [&] { return ds.FieldByName(QStringLiteral("NAME"))->AsString(); };
        QVERIFY(!nav.Button(nbCancelAll)->OwnEnabled());
        QVERIFY(!nav.Button(nbRevert)->OwnEnabled());

        nav.BtnClick(nbEdit);
        ds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("renamed"));
        nav.BtnClick(nbPost);
        QCOMPARE(serverRows(), 2);
        QVERIFY(nav.Button(nbApply)->OwnEnabled());
        QVERIFY(nav.Button(nbRevert)->OwnEnabled());
        // Cancel All is offered while there are changes to cancel.
        QVERIFY(nav.Button(nbCancelAll)->OwnEnabled());

        // Undoes the edit on the current row. It was the only pending change, so the cache has
        // nothing left to apply and filtering is allowed again.
        nav.BtnClick(nbRevert);
        QCOMPARE(name(), QStringLiteral("item 1"));
        QVERIFY(!nav.Button(nbApply)->OwnEnabled());
        QVERIFY(!nav.Button(nbRevert)->OwnEnabled());
        QVERIFY(nav.Button(nbFilter)->OwnEnabled());
        QVERIFY(!nav.Button(nbCancelAll)->OwnEnabled());

        // A delete without confirmation stays in the cache until applied.
        nav.SetConfirmDelete(false);
        nav.BtnClick(nbDelete);
        // The cache has dropped to one row while the server still holds two, which shows that the
        // delete has not been sent.
        QCOMPARE(ds.RecordCount(), 1);
        QCOMPARE(serverRows(), 2);
        QVERIFY(nav.Button(nbChanged)->OwnEnabled());
        QVERIFY(!nav.Button(nbSearch)->OwnEnabled());
        QVERIFY(m_prompts.prompts().isEmpty());
        // Drops the pending delete, and with no changes left there is nothing for Changed to show.
        CancelAllMDUpdates(&ds, false);
        QVERIFY(!nav.Button(nbChanged)->OwnEnabled());
    }

    // Thousands are separated by commas, and zero takes the plural too.
    void countText()
    {
        QCOMPARE(zbvNavCountText(1204), QStringLiteral("1,204 records"));
        QCOMPARE(zbvNavCountText(0), QStringLiteral("0 records"));
        QCOMPARE(zbvNavCountText(1234567), QStringLiteral("1,234,567 records"));
    }

    // Eight buttons share 245 pixels: 245 / 8 is 30 with 5 left over. Not aligned, the navigator
    // shrinks to 8 * 30 = 240. Aligned, it keeps the full width and gives five of the buttons one
    // extra pixel: 5 * 31 + 3 * 30 = 245.
    void layout_data()
    {
        QTest::addColumn<bool>("aligned");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("not aligned shrinks")
            << false << 240 << QList<int>{30, 30, 30, 30, 30, 30, 30, 30};
        QTest::newRow("aligned spreads")
            << true << 245 << QList<int>{31, 30, 31, 30, 31, 31, 30, 31};
    }

    void layout()
    {
        QFETCH(bool, aligned);
        QWidget parent;
        parent.resize(245, 100);
        auto *nav = new TzbvDBNavigator(&parent);
        // Eight buttons: first to post.
        nav->SetVisible(TzbvButtonSet::range(nbFirst, nbPost));
        if (aligned)
            nav->SetAlign(alTop);
        // The width asked for is the same in both cases; alignment alone decides whether the spare
        // pixels are dropped or shared out.
        nav->SetBounds(0, 0, 245, 25);
        if (aligned)
            parent.layout()->activate();
        // Stays at the whole-number share of 30 in both cases, even when some buttons are drawn
        // one pixel wider.
        QCOMPARE(nav->ButtonWidth, 30);
        QTEST(nav->width(), "width");
        QList<int> widths;
        int x = 0;
        for (int i = 0; i < zbvNavButtonCount; ++i) {
            TNavButton97 *btn = nav->Button(TzbvNavigateBtn(i));
            // The parent is never shown, so isVisible would be false for all buttons. isVisibleTo
            // tells whether a button would appear if the navigator did.
            if (!btn->isVisibleTo(nav))
                continue;
            // Each button must begin exactly where the one before it ended, with no gap or overlap
            // from the spread pixels.
            QCOMPARE(btn->x(), x);
            x += btn->width();
            widths << btn->width();
        }
        QTEST(widths, "widths");
    }

    // Three lines are fewer than the nineteen buttons and twenty are one more, so both padding and
    // surplus are tried.
    void storedHints_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("three") << 3;
        QTest::newRow("twenty") << 20;
    }

    void storedHints()
    {
        QFETCH(int, lines);
        TStringList hints;
        for (int i = 0; i < lines; ++i)
            hints.Add(QStringLiteral("hint %1").arg(i));
        TzbvDBNavigator nav;
        nav.SetHints(hints);
        // A short list is filled up to one hint per button, and a long one keeps its extra line: 3
        // gives 19 and 20 stays 20.
        QCOMPARE(nav.Hints().Count(), std::max(lines, zbvNavButtonCount));
        for (int i = 0; i < zbvNavButtonCount; ++i)
            QCOMPARE(nav.Button(TzbvNavigateBtn(i))->toolTip(),
                     i < lines ? QStringLiteral("hint %1").arg(i) : zbvNavDefaultHints()[i]);
        // The last button has index 18. It gets 'hint 18' from the list of twenty, and its default
        // text when three lines were given.
        QCOMPARE(nav.Hints()[zbvNavButtonCount - 1], lines > zbvNavButtonCount
                                                         ? QStringLiteral("hint 18")
                                                         : QStringLiteral("Cancel All"));
    }

    // Renders the icons at 16 by 16 and compares them as images, so two buttons with identical
    // pixels fail even if their icons are separate objects. The button's default hint is printed
    // to say which one failed.
    void everyButtonHasItsPicture()
    {
        TzbvDBNavigator nav;
        QList<QImage> pictures;
        for (int i = 0; i < zbvNavButtonCount; ++i) {
            const QImage picture = nav.Button(TzbvNavigateBtn(i))->icon().pixmap(16, 16).toImage();
            QVERIFY2(!picture.isNull(), qPrintable(zbvNavDefaultHints()[i]));
            // Each button shows a picture of its own.
            QVERIFY2(!pictures.contains(picture), qPrintable(zbvNavDefaultHints()[i]));
            pictures << picture;
        }
    }
};

// Supplies main with the application object that the navigator's widgets need before they can be
// created.
QTEST_MAIN(TestNavigatorStates)
#include "tst_navigator_states.moc"
