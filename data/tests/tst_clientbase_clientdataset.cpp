// The client dataset base: rights and coder operations, the master-detail tree's apply and
// cancel, the changed-records view, the close question and the slow-move question.

#include "FacadeTestSupport.h"
#include "data/core/zbvClientDataSet.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/MemoryProvider.h"

#include <QtTest>
#include <memory>

namespace {

// ID carries the key flag as well as the update and where flags. A row is identified by its ID
// when changes are applied, and applyErrorPropagatesWithControlsEnabled relies on that when it
// refuses the row with key 12.
const TProviderFlags keyFlags(pfInUpdate | pfInWhere | pfInKey);

/// Rows of one level of a tree: ID, PARENT_ID, NAME.
void fill(TMemoryProvider &p, const std::vector<std::pair<int, int>> &rows)
{
    // The fields must be added in this order, because the rows below and the InsertRecord calls in
    // the tests give their values by position.
    p.AddField(QStringLiteral("ID"), ftInteger, 0, keyFlags);
    p.AddField(QStringLiteral("PARENT_ID"), ftInteger);
    p.AddField(QStringLiteral("NAME"), ftString, 20);
    // NAME is derived from the ID, so {10, 1} becomes the row 10, 1, "n10". cancelTree relies on
    // this when it expects "n1" back. An empty list leaves a provider with its three fields and no
    // rows.
    for (auto [id, parent] : rows)
        p.AddRow({Variant(id), Variant(parent), Variant(QStringLiteral("n%1").arg(id))});
}

/// master -> detail -> grand detail, each level linked by PARENT_ID and listed as a detail.
struct Tree
{
    // The providers are declared before the datasets that use them, so they are destroyed after
    // them.
    TMemoryProvider pm, pd, pg;
    TzbvClientDataSet master, detail, grand;
    TDataSource sm, sd;

    // Builds two masters (1, 2), three details (10 and 11 under 1, 20 under 2) and three grand
    // details (100 and 101 under 10, 200 under 20). Once open, master stands on 1, so detail shows
    // 10 and 11 and grand shows 100 and 101.
    Tree()
    {
        fill(pm, {{1, 0}, {2, 0}});
        fill(pd, {{10, 1}, {11, 1}, {20, 2}});
        fill(pg, {{100, 10}, {101, 10}, {200, 20}});
        master.SetName(QStringLiteral("master"));
        master.SetProvider(&pm);
        link(detail, pd, sm, master);
        link(grand, pg, sd, detail);
        // This registration is separate from the master source link made in link(). The link
        // decides which rows a detail shows, while the list names the datasets that hang below a
        // master.
        master.DetailDataSets().AddObject(QStringLiteral("detail"), &detail);
        detail.DetailDataSets().AddObject(QStringLiteral("grand"), &grand);
        // The levels are opened from the top down, so each detail finds its master already on a
        // row.
        master.Open();
        detail.Open();
        grand.Open();
    }

    // Pairs the detail's PARENT_ID index with the master's ID field, so the detail shows the rows
    // whose PARENT_ID equals the ID of the master's current row. With master on 1 that is 10 and
    // 11, but not 20.
    static void link(TzbvClientDataSet &ds, TMemoryProvider &p, TDataSource &source,
                     TzbvClientDataSet &masterDs)
    {
        ds.SetProvider(&p);
        ds.SetIndexFieldNames(QStringLiteral("PARENT_ID"));
        source.SetDataSet(&masterDs);
        ds.SetMasterSource(&source);
        ds.SetMasterFields(QStringLiteral("ID"));
    }

    /// One change on each level: master renamed, a detail inserted, a grand detail deleted.
    void change()
    {
        // Leaves one entry in each level's change log, which gives the total of 3 that the tests
        // start from. Call it once on a freshly opened Tree, as it depends on the rows loaded by
        // the constructor.
        master.First();
        master.Edit();
        master.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("renamed"));
        master.Post();
        detail.Append();
        detail.FieldByName(QStringLiteral("ID"))->SetAsInteger(12);
        detail.FieldByName(QStringLiteral("PARENT_ID"))->SetAsInteger(1);
        detail.Post();
        // The append left the cursor on detail 12, which has no grand details. Going back to
        // detail 10 brings 100 and 101 into view, so that there is a row to delete.
        detail.First();
        grand.First();
        grand.Delete();
    }

    // Adds up the three change logs, so 0 means that no level has anything left to apply or
    // cancel.
    int changes() { return master.ChangeCount() + detail.ChangeCount() + grand.ChangeCount(); }
};

} // namespace

// Most tests run on in-memory providers, either through a Tree or with a single dataset.
// slowMoveQuestion is the one that reads rows from the real database. Tests that may prompt
// install a ScriptedPromptService first and put the expected answer in place before the call that
// asks.
class TestClientDataSet : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built from *m_db, so it must be created after the database and released before it.
    std::unique_ptr<facadetest::Connected> m_c;

private slots:
    // The table is created and filled in separate runs before the shared connection is made, so
    // the rows are already there when a test first uses it.
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>();
        facadetest::run(*m_db,
                        QStringLiteral("create table CB_ROWS (ID integer not null primary key)"));
        // The recursion starts at 1 and adds 1 while N < 501, so the last step takes 500 to 501
        // and the table holds IDs 1 to 501. That is one more than the 500 rows slowMoveQuestion
        // moves through without being asked.
        facadetest::run(
            *m_db,
            QStringLiteral(
                "insert into CB_ROWS (ID) with recursive R (N) as (select 1 from RDB$DATABASE "
                "union all select N + 1 from R where N < 501) select N from R"));
        m_c = std::make_unique<facadetest::Connected>(*m_db);
    }

    void cleanupTestCase()
    {
        // The connection goes first because it was opened on the database released next.
        m_c.reset();
        m_db.reset();
    }

    void refusedRightsAbortSilently_data()
    {
        QTest::addColumn<int>("operation"); // 0 insert, 1 edit, 2 delete, 3 insert record
        QTest::addColumn<bool>("readOnly");
        // Four operations with ReadOnly off and on make eight rows, named for example "edit" and
        // "edit read-only".
        for (bool ro : {false, true}) {
            const char *suffix = ro ? " read-only" : "";
            QTest::addRow("insert%s", suffix) << 0 << ro;
            QTest::addRow("edit%s", suffix) << 1 << ro;
            QTest::addRow("delete%s", suffix) << 2 << ro;
            QTest::addRow("insert record%s", suffix) << 3 << ro;
        }
    }

    void refusedRightsAbortSilently()
    {
        QFETCH(int, operation);
        QFETCH(bool, readOnly);
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        TMemoryProvider p;
        fill(p, {{1, 0}, {2, 0}});
        TzbvCustomClientDataset ds;
        ds.SetProvider(&p);
        ds.Open();
        // The rights are withdrawn after Open, so the dataset already holds rows 1 and 2 and each
        // refusal comes from the rights rather than from missing data.
        ds.SetInsertOK(false);
        ds.SetUpdateOK(false);
        ds.SetDeleteOK(false);
        ds.SetReadOnly(readOnly);

        // The read-only rows skip this half and go straight to the coder operations.
        if (!readOnly) {
            // The user's way: refused without a word, nothing changed.
            switch (operation) {
            case 0:
                QVERIFY_THROWS_EXCEPTION(EAbort, ds.Insert());
                break;
            case 1:
                QVERIFY_THROWS_EXCEPTION(EAbort, ds.Edit());
                break;
            case 2:
                QVERIFY_THROWS_EXCEPTION(EAbort, ds.Delete());
                break;
            default:
                QVERIFY_THROWS_EXCEPTION(EAbort,
                                         ds.InsertRecord({Variant(3), Variant(0), Variant()}));
            }
            // The refusal has to come before the dataset enters an edit state, otherwise a pending
            // record would be left behind for the coder operation that follows.
            QCOMPARE(ds.State(), dsBrowse);
            QCOMPARE(ds.ChangeCount(), 0);
        }

        // The coder's way works and puts rights and ReadOnly back.
        bool inCoderInsert = false;
        // InCoderInsert is true only while CoderInsert runs, so it is captured from inside the
        // AfterInsert event. The check after the switch sees it false again.
        ds.AfterInsert = [&](TDataSet *) { inCoderInsert = ds.InCoderInsert; };
        switch (operation) {
        case 0:
            ds.CoderInsert();
            QVERIFY(inCoderInsert);
            ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(3);
            ds.Post();
            break;
        case 1:
            ds.CoderEdit();
            ds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
            ds.Post();
            break;
        case 2:
            ds.CoderDelete();
            break;
        default:
            // The values go to ID, PARENT_ID and NAME by position, with NAME left null. The record
            // is posted by the same call, so no Post follows as it does for CoderInsert.
            ds.CoderInsertRecord({Variant(3), Variant(0), Variant()});
        }
        // Whichever operation ran, it leaves exactly one log entry. The three rights must be off
        // again and ReadOnly must have the value the test gave it, not simply false.
        QCOMPARE(ds.ChangeCount(), 1);
        QVERIFY(!ds.InCoderInsert);
        QVERIFY(!ds.AllowInserts());
        QVERIFY(!ds.AllowUpdates());
        QVERIFY(!ds.AllowDeletes());
        QCOMPARE(ds.ReadOnly(), readOnly);
        QVERIFY(prompts.prompts().isEmpty());
    }

    void failedCoderOperationRestoresRights()
    {
        TMemoryProvider p;
        // With no rows the delete is bound to fail, which tests that the lifted right and ReadOnly
        // are put back on the exception path too.
        fill(p, {});
        TzbvCustomClientDataset ds;
        ds.SetProvider(&p);
        ds.Open();
        ds.SetDeleteOK(false);
        ds.SetReadOnly(true);
        QVERIFY_THROWS_EXCEPTION(Exception, ds.CoderDelete()); // nothing to delete
        QVERIFY(!ds.AllowDeletes());
        QVERIFY(ds.ReadOnly());
    }

    // Starts from the lowest level to show that the routines find their way up to the root and
    // then cover the whole tree.
    void applyTreeFromAnyLevel()
    {
        Tree t;
        t.change();
        QVERIFY(AnyChangedREcords(&t.grand));
        QCOMPARE(t.changes(), 3);
        // The result is false although the three logs are empty afterwards, so it must not be read
        // as a success flag. It is true when there was nothing to apply, as the last call shows.
        // The -1 sets no limit on errors.
        QVERIFY(!ApplyAllMDUpdates(&t.grand, -1));
        QCOMPARE(t.changes(), 0);
        QCOMPARE(t.pm.ApplyCount(), 1);
        QCOMPARE(t.pd.ApplyCount(), 1);
        QCOMPARE(t.pg.ApplyCount(), 1);
        QCOMPARE(t.pm.Rows()[0][2].toString(), QStringLiteral("renamed"));
        // The inserted detail 12 takes the provider from 3 rows to 4, and the deleted grand detail
        // 100 takes the other from 3 to 2.
        QCOMPARE(t.pd.Rows().size(), size_t(4));
        QCOMPARE(t.pg.Rows().size(), size_t(2));
        QVERIFY(!t.master.ControlsDisabled());
        // Nothing left: true at once, no further apply.
        QVERIFY(ApplyAllMDUpdates(&t.master, -1));
        QCOMPARE(t.pm.ApplyCount(), 1);
    }

    void applyErrorPropagatesWithControlsEnabled()
    {
        Tree t;
        t.change();
        // The key 12 is the detail inserted by change(), so the failure hits the middle level of
        // the tree.
        t.pd.FailKey(Variant(12), QStringLiteral("refused"));
        // One failed row with no room for errors: the detail keeps its log, the rest applied.
        ApplyAllMDUpdates(&t.master, 0);
        QCOMPARE(t.master.ChangeCount(), 0);
        QCOMPARE(t.detail.ChangeCount(), 1);
        QVERIFY(!t.detail.ControlsDisabled());
        // The refused row is still found when the search starts at the master, whose own log is
        // empty by now.
        QVERIFY(AnyChangedREcords(&t.master));
    }

    void cancelTree_data()
    {
        QTest::addColumn<bool>("verify");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("changesLeft");
        // The last column is the sum from Tree::changes(), so 3 means that no level was touched
        // and 0 that the whole tree was cancelled.
        QTest::newRow("asked, answered No, keeps every change") << true << int(mrNo) << 3;
        QTest::newRow("asked, answered Yes") << true << int(mrYes) << 0;
        QTest::newRow("not asked") << false << int(mrNone) << 0;
    }

    void cancelTree()
    {
        QFETCH(bool, verify);
        QFETCH(int, answer);
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        Tree t;
        t.change();
        if (verify)
            prompts.expectMessage(answer, zbvcds_messages::SCancelAllChanges);
        // The result is false in all three rows, even when the answer was No, so a caller cannot
        // tell from it whether the changes were dropped.
        QVERIFY(!CancelAllMDUpdates(&t.detail, verify));
        QTEST(t.changes(), "changesLeft");
        // One question covers the whole tree. It is not repeated for each level.
        QCOMPARE(prompts.prompts().size(), verify ? 1 : 0);
        QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
        // Checks that the old data is back and not just that the logs are empty: the name is "n1"
        // again, detail 12 is gone leaving 10 and 11, and grand detail 100 has returned beside
        // 101.
        if (t.changes() == 0) {
            t.master.First();
            QCOMPARE(t.master.FieldByName(QStringLiteral("NAME"))->AsString(),
                     QStringLiteral("n1"));
            QCOMPARE(t.detail.RecordCount(), 2);
            t.detail.First();
            QCOMPARE(t.grand.RecordCount(), 2);
        }
    }

    // The master here is a plain TClientDataSet, not a TzbvClientDataSet. The detail's own change
    // is then neither reported nor applied: ApplyAllMDUpdates returns true, as for an unchanged
    // tree, and the log still holds its one entry.
    void detailOfForeignMasterReportsNothing()
    {
        TMemoryProvider pm, pd;
        fill(pm, {{1, 0}});
        fill(pd, {{10, 1}});
        TClientDataSet master;
        master.SetProvider(&pm);
        TDataSource source;
        source.SetDataSet(&master);
        TzbvClientDataSet detail;
        detail.SetProvider(&pd);
        detail.SetIndexFieldNames(QStringLiteral("PARENT_ID"));
        detail.SetMasterSource(&source);
        detail.SetMasterFields(QStringLiteral("ID"));
        master.Open();
        detail.Open();
        detail.Edit();
        detail.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
        detail.Post();
        QCOMPARE(detail.ChangeCount(), 1);
        QVERIFY(!AnyChangedREcords(&detail));
        QVERIFY(ApplyAllMDUpdates(&detail, -1));
        QCOMPARE(detail.ChangeCount(), 1);
    }

    void changedRecordsView()
    {
        Tree t;
        // Changes master 2, so the ID check below proves that the view shows the changed record
        // and not just the first one.
        t.master.Last();
        t.master.Edit();
        t.master.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("changed"));
        t.master.Post();
        // Only the changed record, read-only, details read-only too.
        t.master.ShowChangedRecords();
        QVERIFY(t.master.ShowingChanged());
        QCOMPARE(t.master.RecordCount(), 1);
        // The SQL record count follows the view as well, giving 1 and not the 2 rows of the
        // provider.
        QCOMPARE(t.master.GetSQLRecordCount(), 1);
        QVERIFY(t.master.ReadOnly());
        QVERIFY(t.detail.ReadOnly());
        QCOMPARE(t.master.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
        // A detail never shows the view.
        t.detail.ShowChangedRecords();
        QVERIFY(!t.detail.ShowingChanged());

        t.master.CancelShowChanged();
        QVERIFY(!t.master.ShowingChanged());
        QCOMPARE(t.master.RecordCount(), 2);
        QVERIFY(!t.master.ReadOnly());
        QVERIFY(!t.detail.ReadOnly());

        // The view ends by itself once the log is empty.
        t.master.ShowChangedRecords();
        // Cancelling empties the log. The test checks the view after a Resync, when both rows are
        // back without a call to CancelShowChanged.
        t.master.CancelUpdates();
        t.master.Resync();
        QVERIFY(!t.master.ShowingChanged());
        QCOMPARE(t.master.RecordCount(), 2);
    }

    void closeWithChangesAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        // Cancel must leave the dataset open, and No must let it close.
        QTest::newRow("cancel keeps it open") << int(mrCancel) << false;
        QTest::newRow("no drops the changes") << int(mrNo) << true;
    }

    void closeWithChangesAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        Tree t;
        t.change();
        prompts.expectMessage(answer, zbvcds_messages::SSaveChanges);
        if (closed) {
            // The question comes up although a detail is being closed and not the master. An
            // answer of Cancel reaches the caller as EAbort, which is what stops the close.
            t.grand.Close();
        } else {
            QVERIFY_THROWS_EXCEPTION(EAbort, t.grand.Close());
        }
        QCOMPARE(!t.grand.Active(), closed);
        QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
        // Detaches the provider before the Tree is destroyed. In the cancel row, grand is still
        // open at this point.
        t.grand.SetProvider(nullptr);
    }

    void slowMoveQuestion_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("recNo");
        // The limit lies between 500 and 501 rows. MoveBy(2) takes the cursor from record 1 to 3,
        // so 3 is the position kept when the answer is No, and the row count is the position
        // reached otherwise.
        QTest::newRow("500 rows: no question") << 500 << int(mrNone) << 500;
        QTest::newRow("501 rows, answered Yes") << 501 << int(mrYes) << 501;
        QTest::newRow("501 rows, answered No, stays") << 501 << int(mrNo) << 3;
    }

    void slowMoveQuestion()
    {
        QFETCH(int, rows);
        QFETCH(int, answer);
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        TComponent form;
        auto *query = new TzbvQuery(&form);
        query->SetName(QStringLiteral("qryRows"));
        query->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        query->SQL().SetText(QStringLiteral("select ID from CB_ROWS where ID <= :TOP order by ID"));
        // The parameter cuts the 501 stored rows down to the number the test row asks for.
        query->ParamByName(QStringLiteral("TOP")).SetAsInteger(rows);
        auto *provider = new TDataSetProvider(&form);
        // The query, provider and client dataset share one owner because the client dataset refers
        // to its provider by name.
        provider->SetName(QStringLiteral("prvRows"));
        provider->SetDataSet(query);
        auto *cds = new TzbvClientDataSet(&form);
        cds->SetProviderName(QStringLiteral("prvRows"));
        cds->Open();
        // The query is reached in steps: the provider name leads to the provider, and the
        // provider's dataset is the query.
        QCOMPARE(cds->ZBVQuery(), query);
        cds->MoveBy(2);
        if (answer != mrNone)
            prompts.expectMessage(answer, QStringLiteral("move to the end of 501 records"));
        cds->Last();
        QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
        QCOMPARE(prompts.prompts().size(), answer == mrNone ? 0 : 1);
        // The expectation above matched just a fragment, so the full text is compared here with
        // the count 501 put in for %s. The default button has to be No, so that pressing Enter
        // does not start the slow move.
        if (answer != mrNone) {
            const auto &asked = prompts.prompts().first();
            QCOMPARE(asked.caption, zbvcds_messages::SSlowMoveCaption);
            QCOMPARE(asked.type, mtWarning);
            QCOMPARE(asked.defaultButton, mbNo);
            QCOMPARE(asked.text, QString(zbvcds_messages::SSlowMove)
                                     .replace(QStringLiteral("%s"), QStringLiteral("501")));
        }
        QTEST(cds->RecNo(), "recNo");
    }

    void notProviderRaisesInvalidCast()
    {
        TComponent form;
        // A component with the right name exists but is not a provider. ZBVQuery must raise in
        // that case and not return null.
        auto *notProvider = new TComponent(&form);
        notProvider->SetName(QStringLiteral("prv"));
        TzbvClientDataSet cds(&form);
        cds.SetProviderName(QStringLiteral("prv"));
        QVERIFY_THROWS_EXCEPTION(EInvalidCast, cds.ZBVQuery());
    }

    void sharedRoutines()
    {
        // Month and day are written without leading zeros, while the time parts have two digits. A
        // value at midnight gets no time at all.
        QCOMPARE(MakeInterbaseDateTimeString(EncodeDate(2024, 1, 2)), QStringLiteral("1/2/2024"));
        QCOMPARE(MakeInterbaseDateTimeString(double(EncodeDate(2024, 1, 2)) +
                                             double(EncodeTime(13, 5, 9, 0))),
                 QStringLiteral("1/2/2024 13:05:09"));
        QCOMPARE(MakeInterbaseDateString(EncodeDate(2024, 11, 22)), QStringLiteral("11/22/2024"));
        // The value -1 has its top bit set, yet bit 31 is reported as not set. For 5, binary 101,
        // bits 0 and 2 are set and bit 1 is not.
        QVERIFY(!IsBitSet(-1, 31));
        QVERIFY(IsBitSet(5, 2));
        QVERIFY(!IsBitSet(5, 1));
        int bits = 0;
        CCSetBit(bits, 4);
        QCOMPARE(bits, 16);
        QCOMPARE(GetTableNameFromOrigin(QStringLiteral("MEMBER.LAST_NAME")),
                 QStringLiteral("MEMBER"));
        QCOMPARE(GetFieldNameFromOrigin(QStringLiteral("MEMBER.LAST_NAME")),
                 QStringLiteral("LAST_NAME"));
        // A name without a dot comes back whole as the field name.
        QCOMPARE(GetFieldNameFromOrigin(QStringLiteral("NONE")), QStringLiteral("NONE"));
    }

    // The SQL date literals are spelled without FormatDateTime; they must be its digits.
    void sqlDateLiteralsAreTheFormatsDigits()
    {
        // In a format string, "/" and ":" stand for the configured separators. Fixing them here
        // keeps the expected text independent of the machine's locale.
        TFormatSettings sql;
        sql.DateSeparator = u'/';
        sql.TimeSeparator = u':';
        const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
            return TDateTime::fromDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
        };
        // TDateTime counts days from 30 December 1899. The value -700000 therefore falls before
        // year 1, and 3000000.5 falls after year 9999.
        const TDateTime values[] = {
            at(2024, 1, 2),
            at(2024, 12, 31, 13, 5, 9),
            at(1, 1, 1, 0, 0, 1),
            at(999, 3, 4, 23, 59, 59, 999),
            at(9999, 12, 31, 0, 0, 0, 400), // milliseconds alone: still midnight
            at(1899, 12, 29, 6, 0, 0),      // before day 0: the time still reads forwards
            TDateTime(0.99999999),          // rounds up to the next day's midnight
            TDateTime(-700000.0),           // out of range of the direct path
            TDateTime(3000000.5),
        };
        for (const TDateTime v : values) {
            QString withTime = FormatDateTime(QStringLiteral("m/d/yyyy hh:nn:ss"), v, sql);
            // FormatDateTime writes midnight out, as in "1/2/2024 00:00:00", but the literal
            // leaves it off, so it is removed from the expected text.
            withTime.remove(QStringLiteral(" 00:00:00"));
            QCOMPARE(MakeInterbaseDateTimeString(v), withTime);
            QCOMPARE(MakeInterbaseDateString(v),
                     FormatDateTime(QStringLiteral("m/d/yyyy"), v, sql));
        }
    }
};

QTEST_GUILESS_MAIN(TestClientDataSet)
#include "tst_clientbase_clientdataset.moc"
