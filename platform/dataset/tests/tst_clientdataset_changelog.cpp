/*
 * Checks how a client dataset records local edits as changes and how those changes are undone,
 * sent, refused and saved. Each test fills an in-memory provider with numbered rows, opens a
 * dataset on it and edits through the cursor, so a step often relies on the record the previous
 * call left current. ChangeCount and UpdateStatus show what is still pending, while
 * provider.Rows() shows what was really written. The tests share no data: provider and datasets
 * are locals of each test.
 */
#include "DataSetFixture.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

// The change log: save points and undo, the delta, ApplyUpdates with errors and MaxErrors,
// reconcile, persistence.
class TestClientDataSetChangeLog : public QObject
{
    Q_OBJECT

    static QList<int> ids(TClientDataSet &ds)
    {
        QList<int> out;
        // The walk moves the cursor, so the position is kept in a bookmark and callers can go on
        // reading the current record after checking the IDs.
        const TBookmark b = ds.GetBookmark();
        ds.First();
        while (!ds.Eof()) {
            out << ds.FieldByName("ID")->AsInteger();
            ds.Next();
        }
        // An empty dataset may give no bookmark, and a bookmark may no longer be valid; in either
        // case the cursor stays at the end of the walk.
        if (!b.isEmpty() && ds.BookmarkValid(b))
            ds.GotoBookmark(b);
        return out;
    }

private slots:
    void savePointUndoesInsertEditDelete()
    {
        TMemoryProvider provider;
        fillProvider(provider, 5);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        ds.Open();
        ds.Edit();
        ds.FieldByName("NAME")->SetAsString("before save point");
        ds.Post();
        // The save point is the length of the log at this moment: one posted edit, hence 1. Going
        // back to it must keep that edit.
        const int savePoint = ds.SavePoint();
        QCOMPARE(savePoint, 1);

        ds.AppendRecord({Variant(6), Variant("Six")});
        QVERIFY(ds.Locate("ID", Variant(2)));
        ds.Edit();
        ds.FieldByName("NAME")->SetAsString("Two changed");
        ds.Post();
        ds.Edit();
        ds.FieldByName("NAME")->SetAsString("Two changed again");
        ds.Post();
        QCOMPARE(ds.UpdateStatus(), usModified);
        // OldValue is the value before the first logged change, not the one before the latest
        // post: two edits later it still reads "Name 2".
        QCOMPARE(ds.FieldByName("NAME")->OldValue().toString(), QStringLiteral("Name 2"));
        QVERIFY(ds.Locate("ID", Variant(3)));
        ds.Delete();
        QCOMPARE(ids(ds), (QList<int>{1, 2, 4, 5, 6}));
        // Each post counts, even on the same record: 1 before the save point, 1 insert, 2 edits of
        // ID 2 and 1 delete make 5.
        QCOMPARE(ds.ChangeCount(), 5);

        // Drops the four changes made after the save point: ID 6 goes, ID 3 comes back and ID 2 is
        // unmodified again.
        ds.SetSavePoint(savePoint);
        QCOMPARE(ds.ChangeCount(), 1);
        QCOMPARE(ids(ds), (QList<int>{1, 2, 3, 4, 5}));
        QVERIFY(ds.Locate("ID", Variant(2)));
        QCOMPARE(ds.FieldByName("NAME")->AsString(), QStringLiteral("Name 2"));
        QCOMPARE(ds.UpdateStatus(), usUnmodified);
        ds.First();
        QCOMPARE(ds.FieldByName("NAME")->AsString(), QStringLiteral("before save point"));

        // UndoLastChange steps back one change; RevertRecord all of one record's.
        ds.Edit();
        ds.FieldByName("NAME")->SetAsString("again");
        ds.Post();
        // Only the newest edit goes, so the name falls back to the earlier logged value and not to
        // the provider's "Name 1".
        QVERIFY(ds.UndoLastChange(true));
        QCOMPARE(ds.FieldByName("NAME")->AsString(), QStringLiteral("before save point"));
        ds.RevertRecord();
        QCOMPARE(ds.FieldByName("NAME")->AsString(), QStringLiteral("Name 1"));
        QCOMPARE(ds.ChangeCount(), 0);

        ds.Edit();
        ds.FieldByName("NAME")->SetAsString("kept");
        ds.Post();
        // Merging makes the current values the new originals, so OldValue now gives "kept" and a
        // later cancel cannot bring back "Name 1".
        ds.MergeChangeLog();
        QCOMPARE(ds.ChangeCount(), 0);
        QCOMPARE(ds.UpdateStatus(), usUnmodified);
        QCOMPARE(ds.FieldByName("NAME")->OldValue().toString(), QStringLiteral("kept"));
        ds.Delete();
        // Undoes the delete made after the merge, so the count is 5 again.
        ds.CancelUpdates();
        QCOMPARE(ds.RecordCount(), 5);
    }

    void deltaAndStatusFilter()
    {
        TMemoryProvider provider;
        fillProvider(provider, 4);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        ds.Open();
        ds.Edit();
        ds.FieldByName("AMOUNT")->SetAsCurrency(Decimal::fromString("99.99"));
        ds.Post();
        ds.Next();
        ds.Delete();
        ds.AppendRecord({Variant(10), Variant("Ten")});
        ds.AppendRecord({Variant(11), Variant("Eleven")});
        ds.Delete(); // inserted then deleted: not in the delta

        const TDeltaPacket delta = ds.Delta();
        // Three rows remain: the edit of ID 1, the delete of ID 2 and the insert of ID 10. The
        // insert of ID 11 and its delete cancel out.
        QCOMPARE(int(delta.Rows.size()), 3);
        QCOMPARE(delta.Rows[0].UpdateStatus, usModified);
        // Changed takes a field index in the order the fixture adds them: 2 is AMOUNT, which was
        // edited, and 1 is NAME, which was not.
        QVERIFY(delta.Rows[0].Changed(2));
        QVERIFY(!delta.Rows[0].Changed(1));
        QCOMPARE(delta.Rows[1].UpdateStatus, usDeleted);
        // A deleted row is identified by its old values, here the key 2.
        QCOMPARE(delta.Rows[1].OldValues[0].toInt(), 2);
        QCOMPARE(delta.Rows[2].UpdateStatus, usInserted);
        QVERIFY(delta.FieldDefs[0].ProviderFlags.testFlag(pfInKey));

        // The delta as a dataset: old and new values per row, unchanged fields unassigned.
        TClientDataSet deltaDs;
        deltaDs.LoadDelta(delta);
        QCOMPARE(deltaDs.RecordCount(), 3);
        QCOMPARE(deltaDs.UpdateStatus(), usModified);
        // The fixture stores ID 1 as raw 1 * 10000 + 2500 = 12500, which is 1.25 with four
        // decimals.
        QCOMPARE(deltaDs.FieldByName("AMOUNT")->OldValue().toDecimal(),
                 Decimal::fromString("1.25"));
        QCOMPARE(deltaDs.FieldByName("AMOUNT")->NewValue().toDecimal(),
                 Decimal::fromString("99.99"));
        // Unassigned, not NULL, marks a field that was left alone; NULL would read as a change to
        // NULL.
        QVERIFY(deltaDs.FieldByName("NAME")->NewValue().isUnassigned());
        deltaDs.Next();
        QCOMPARE(deltaDs.UpdateStatus(), usDeleted);

        // The status filter can show deleted records, which the normal view hides. A mask of 0
        // returns to the normal view, without ID 2 but with the unsent insert 10.
        ds.SetStatusFilter(UpdateStatusBit(usDeleted));
        QCOMPARE(ids(ds), QList<int>{2});
        ds.SetStatusFilter(UpdateStatusBit(usInserted) | UpdateStatusBit(usModified));
        QCOMPARE(ids(ds), (QList<int>{1, 10}));
        ds.SetStatusFilter(0);
        QCOMPARE(ids(ds), (QList<int>{1, 3, 4, 10}));
    }

    void applyUpdates()
    {
        TMemoryProvider provider;
        fillProvider(provider, 5);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        ds.Open();
        ds.Edit();
        ds.FieldByName("NAME")->SetAsString("One");
        ds.Post();
        ds.Next();
        ds.Delete();
        // DUE gets no value here. The amount 0.0001 is the smallest step of a four-decimal value,
        // so its raw form must arrive as 1.
        ds.AppendRecord({Variant(20), Variant("Twenty"), Variant(Decimal::fromString("0.0001"))});
        QCOMPARE(ds.ApplyUpdates(0), 0);
        QCOMPARE(ds.ChangeCount(), 0);
        // Five rows, less the deleted one, plus the inserted one, is five again; the inserted row
        // is the last.
        QCOMPARE(int(provider.Rows().size()), 5);
        QCOMPARE(provider.Rows()[0][1].toString(), QStringLiteral("One"));
        QCOMPARE(provider.Rows().back()[2].toDecimal().raw(), qint64(1));
        QCOMPARE(ds.ApplyUpdates(0), 0); // nothing left

        // A row changed by someone else meanwhile is an error, not a lost update.
        ds.First();
        ds.Edit();
        ds.FieldByName("NAME")->SetAsString("Mine");
        ds.Post();
        // The update looks for key 1, which the provider no longer has, so no row matches and the
        // change is counted as an error.
        provider.Rows()[0][0] = Variant(1000); // the row's key changed under us
        QCOMPARE(ds.ApplyUpdates(-1), 1);
        // No reconcile handler is set, and the refused change stays in the log, still pending for
        // another try.
        QCOMPARE(ds.ChangeCount(), 1);
        QCOMPARE(ds.UpdateStatus(), usModified);
        ds.CancelUpdates();
    }

    void failingRowKeepsChangeLog_data()
    {
        QTest::addColumn<int>("maxErrors");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("changesLeft");
        QTest::addColumn<bool>("goodRowWritten");
        // The limit is the number of errors tolerated. With 0, the single error undoes the whole
        // batch and both changes stay pending; with 1, or with -1 for no limit, only the refused
        // change stays.
        QTest::newRow("MaxErrors 0 rolls back") << 0 << 1 << 2 << false;
        QTest::newRow("MaxErrors 1 keeps the good row") << 1 << 1 << 1 << true;
        QTest::newRow("no limit keeps the good row") << -1 << 1 << 1 << true;
    }

    void failingRowKeepsChangeLog()
    {
        QFETCH(int, maxErrors);
        QFETCH(int, errors);
        QFETCH(int, changesLeft);
        QFETCH(bool, goodRowWritten);
        TMemoryProvider provider;
        fillProvider(provider, 3);
        // The provider refuses the row with key 2 and reports this message and code, which the
        // handler below must receive unchanged.
        provider.FailKey(Variant(2), QStringLiteral("violation of FOREIGN KEY"), 335544466);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        ds.Open();
        QVERIFY(ds.Locate("ID", Variant(2)));
        ds.Edit();
        ds.FieldByName("NAME")->SetAsString("bad");
        ds.Post();
        QVERIFY(ds.Locate("ID", Variant(3)));
        ds.Edit();
        ds.FieldByName("NAME")->SetAsString("good");
        ds.Post();

        QStringList reconciled;
        ds.OnReconcileError = [&](TCustomClientDataSet *delta, EReconcileError &e, TUpdateKind kind,
                                  TReconcileAction &action) {
            // A failed QCOMPARE returns only from the lambda, so the test function goes on; the
            // check of the reconciled list after ApplyUpdates also proves that the handler ran
            // exactly once.
            QCOMPARE(kind, ukModify);
            QCOMPARE(e.ErrorCode(), 335544466);
            // The delta dataset stands on the refused row, so its key and new value can be read
            // directly.
            reconciled << e.Message() + ":" + delta->FieldByName("ID")->AsString() + ":" +
                              delta->FieldByName("NAME")->NewValue().toString();
            // raSkip leaves the change in the log, which is why ID 2 still reads "bad" and
            // usModified at the end.
            action = raSkip;
        };
        QCOMPARE(ds.ApplyUpdates(maxErrors), errors);
        QCOMPARE(reconciled, QStringList{"violation of FOREIGN KEY:2:bad"});
        QCOMPARE(ds.ChangeCount(), changesLeft);
        QCOMPARE(provider.Rows()[2][1].toString(),
                 goodRowWritten ? QStringLiteral("good") : QStringLiteral("Name 3"));
        QCOMPARE(provider.Rows()[1][1].toString(), QStringLiteral("Name 2"));
        QVERIFY(ds.Locate("ID", Variant(2)));
        QCOMPARE(ds.FieldByName("NAME")->AsString(), QStringLiteral("bad"));
        QCOMPARE(ds.UpdateStatus(), usModified);
    }

    void reconcileActions()
    {
        TMemoryProvider provider;
        fillProvider(provider, 2);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        ds.Open();
        // Key 1 already exists in the provider, so the insert is refused there and not when the
        // record is posted locally.
        ds.AppendRecord({Variant(1), Variant("duplicate key")});
        ds.OnReconcileError = [](TCustomClientDataSet *, EReconcileError &e, TUpdateKind kind,
                                 TReconcileAction &action) {
            QCOMPARE(kind, ukInsert);
            QCOMPARE(e.Message(), TMemoryProvider::SKeyViolation);
            // raCancel takes the change out of the log, and with it the inserted record: the count
            // returns to 2, though ApplyUpdates still reports the error.
            action = raCancel;
        };
        QCOMPARE(ds.ApplyUpdates(-1), 1);
        QCOMPARE(ds.ChangeCount(), 0); // cancelled by the handler
        QCOMPARE(ds.RecordCount(), 2);
    }

    void persistenceRoundTrip()
    {
        TMemoryProvider provider;
        fillProvider(provider, 3);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        ds.Open();
        ds.Edit();
        // Eighteen significant digits, more than a double can hold exactly, so a detour through
        // double on the way to the file would show.
        ds.FieldByName("AMOUNT")->SetAsCurrency(Decimal::fromString("-12345678901234.5678"));
        ds.Post();
        ds.Next();
        ds.Delete();
        // Covers non-ASCII text, a NULL amount and a date before the TDateTime zero day, 30
        // December 1899, whose value is negative.
        ds.AppendRecord({Variant(9), Variant(QStringLiteral("Ünïcode ✓")), Variant::null(),
                         Variant(EncodeDate(1899, 12, 29))});

        QTemporaryDir dir;
        const QString file = dir.filePath("data.thcds");
        ds.SaveToFile(file);

        TClientDataSet loaded;
        loaded.LoadFromFile(file);
        QCOMPARE(loaded.FieldCount(), 4);
        QCOMPARE(loaded.FieldByName("AMOUNT")->DataType(), ftBCD);
        QVERIFY(loaded.FieldDefs()[0].ProviderFlags.testFlag(pfInKey));
        QCOMPARE(ids(loaded), (QList<int>{1, 3, 9}));
        QCOMPARE(loaded.ChangeCount(), 3);
        QCOMPARE(loaded.FieldByName("AMOUNT")->AsCurrency(),
                 Decimal::fromString("-12345678901234.5678"));
        // The file must carry the original values and the log, not just the current view;
        // otherwise the old value here and the cancel below, which restores ID 2 and drops ID 9,
        // could not work.
        QCOMPARE(loaded.FieldByName("AMOUNT")->OldValue().toDecimal(), Decimal::fromString("1.25"));
        loaded.Last();
        QCOMPARE(loaded.FieldByName("NAME")->AsString(), QStringLiteral("Ünïcode ✓"));
        QVERIFY(loaded.FieldByName("AMOUNT")->IsNull());
        QCOMPARE(loaded.FieldByName("DUE")->AsDateTime().toDate(), QDate(1899, 12, 29));
        QCOMPARE(loaded.Delta().Rows.size(), ds.Delta().Rows.size());
        loaded.CancelUpdates();
        QCOMPARE(ids(loaded), (QList<int>{1, 2, 3}));

        QBuffer junk;
        junk.setData("not a dataset");
        // QBuffer ignores setData while it is open, so the data is set first.
        junk.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, loaded.LoadFromStream(junk));
        QBuffer truncated;
        {
            QBuffer full;
            full.open(QIODevice::WriteOnly);
            ds.SaveToStream(full);
            // Half of a valid stream starts correctly but ends early, so this tests the reading
            // past the start, unlike the junk above.
            truncated.setData(full.data().left(full.data().size() / 2));
        }
        truncated.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, loaded.LoadFromStream(truncated));
    }
};

// No GUI is needed, so the tests run on a core application. The moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestClientDataSetChangeLog)
#include "tst_clientdataset_changelog.moc"
