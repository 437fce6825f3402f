/*
 * Checks how a client dataset finds, orders and limits the records its cursor walks over. The
 * fetch test pulls packets from a provider of 10000 rows; the others mostly use five fixed records
 * whose names and cities are chosen so that case and sort order matter. A typical test sets an
 * index, range, filter or master link, walks the view and compares the values in order. Since
 * walking and searching move the cursor, the order of calls within a test matters.
 */
#include "DataSetFixture.h"
#include "platform/dataset/DataSource.h"

#include <QtTest>

// Packets and fetch on demand, local sort, ranges, keys, Locate/Lookup, filters, clones and
// master-detail.
class TestClientDataSetCursor : public QObject
{
    Q_OBJECT

    static QStringList column(TDataSet &ds, const char *field)
    {
        // Reads the field over the whole current view, in view order. Unlike a lookup it moves the
        // cursor and leaves it at the end, so callers reposition before they edit.
        QStringList out;
        ds.First();
        while (!ds.Eof()) {
            out << ds.FieldByName(field)->AsString();
            ds.Next();
        }
        return out;
    }

    // Small fixed rows for sorting and searching.
    static void people(TClientDataSet &ds)
    {
        ds.FieldDefs().Add("ID", ftInteger);
        ds.FieldDefs().Add("NAME", ftString, 20);
        ds.FieldDefs().Add("CITY", ftString, 20);
        ds.CreateDataSet();
        // IDs follow this order, 1 for bob to 5 for the lower-case alice. "Alice" and "alice"
        // differ only in case, and Oslo and Bonn occur twice, so ties and case rules show in the
        // results.
        const char *rows[][2] = {{"bob", "Oslo"},
                                 {"Alice", "Rome"},
                                 {"carol", "Oslo"},
                                 {"Dave", "Bonn"},
                                 {"alice", "Bonn"}};
        int id = 1;
        for (auto &r : rows)
            ds.AppendRecord({Variant(id++), Variant(r[0]), Variant(r[1])});
        // The appended rows would otherwise count as pending inserts; merging lets tests start
        // with a ChangeCount of 0.
        ds.MergeChangeLog();
    }

private slots:
    void packetsAndFetchOnDemand()
    {
        TMemoryProvider provider;
        fillProvider(provider, 10000);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        ds.SetPacketRecords(100);
        ds.Open();
        // Opening fetches one packet only, so RecordCount is the number of records fetched so far,
        // not the provider's total.
        QCOMPARE(ds.RecordCount(), 100);
        QCOMPARE(provider.PacketCount(), 1);
        int walked = 0;
        qint64 sum = 0;
        while (!ds.Eof()) {
            sum += ds.FieldByName("ID")->AsInteger();
            ++walked;
            // Next fetches another packet when the local records run out, so Eof comes only after
            // the provider's last row.
            ds.Next();
        }
        QCOMPARE(walked, 10000);
        // The sum of 1 to 10000 is 50005000; together with the count it reveals a row fetched
        // twice in place of another.
        QCOMPARE(sum, qint64(10000) * 10001 / 2);
        QCOMPARE(ds.RecordCount(), 10000);
        // 10000 rows in packets of 100 take exactly 100 packets, with no extra empty one to find
        // the end.
        QCOMPARE(provider.PacketCount(), 100);

        // Without fetch on demand the program asks for packets itself.
        TClientDataSet manual;
        manual.SetProvider(&provider);
        manual.SetPacketRecords(2500);
        manual.SetFetchOnDemand(false);
        manual.Open();
        // With fetching on demand off, Last goes only to the end of what is already local, here
        // row 2500.
        manual.Last();
        QCOMPARE(manual.RecordCount(), 2500);
        // Returns the number of rows added, and they join those already fetched: 2500 + 2500 =
        // 5000.
        QCOMPARE(manual.GetNextPacket(), 2500);
        QCOMPARE(manual.RecordCount(), 5000);
        // Last fetches the rest when fetching on demand.
        manual.SetFetchOnDemand(true);
        manual.Last();
        QCOMPARE(manual.RecordCount(), 10000);
        QCOMPARE(manual.FieldByName("ID")->AsInteger(), 10000);
        QVERIFY(!manual.HasMoreRows());
        // Locate fetches what it needs.
        TClientDataSet locating;
        locating.SetProvider(&provider);
        locating.SetPacketRecords(10);
        locating.Open();
        // With packets of ten, row 9999 lies in the thousandth, so the search has to go on
        // fetching until it matches.
        QVERIFY(locating.Locate("NAME", Variant("Name 9999")));
        QCOMPARE(locating.FieldByName("ID")->AsInteger(), 9999);

        // PacketRecords 0: metadata only.
        TClientDataSet empty;
        empty.SetProvider(&provider);
        empty.SetPacketRecords(0);
        // Fetching on demand is off as well, so the dataset stays empty while the field
        // definitions still arrive.
        empty.SetFetchOnDemand(false);
        empty.Open();
        QVERIFY(empty.IsEmpty());
        QCOMPARE(empty.FieldCount(), 4);
    }

    void localSort_data()
    {
        QTest::addColumn<QString>("indexFieldNames");
        QTest::addColumn<QString>("descFields");
        QTest::addColumn<QString>("caseInsFields");
        QTest::addColumn<QString>("expected");
        // Strings sort by code point, which puts capitals before small letters: "Dave" comes
        // before "alice".
        QTest::newRow("name, case-sensitive") << "NAME"
                                              << ""
                                              << ""
                                              << "Alice Dave alice bob carol";
        // An empty indexFieldNames tells the test to build an index definition from the other two
        // columns. Alice and alice are equal here and keep their record order, 2 before 5.
        QTest::newRow("name, case-insensitive") << ""
                                                << ""
                                                << "NAME"
                                                << "Alice alice bob carol Dave";
        // Descending order reverses the names but not ties: Alice still comes before alice.
        QTest::newRow("name descending ci") << ""
                                            << "NAME"
                                            << "NAME"
                                            << "Dave carol bob Alice alice";
        QTest::newRow("city then name") << "CITY;NAME"
                                        << ""
                                        << ""
                                        << "Dave alice bob carol Alice";
        // Only CITY is descending. Within a city names still ascend, so Oslo gives bob, carol and
        // Bonn gives Dave, alice.
        QTest::newRow("city desc, name asc") << ""
                                             << "CITY"
                                             << ""
                                             << "Alice bob carol Dave alice";
    }

    void localSort()
    {
        QFETCH(QString, indexFieldNames);
        QFETCH(QString, descFields);
        QFETCH(QString, caseInsFields);
        QFETCH(QString, expected);
        TClientDataSet ds;
        people(ds);
        if (!indexFieldNames.isEmpty()) {
            ds.SetIndexFieldNames(indexFieldNames);
        } else {
            // Add returns a reference to the stored definition, so its options are filled in
            // before SetIndexName puts the index to use.
            TIndexDef &def = ds.IndexDefs().Add("idx", descFields == "CITY" ? "CITY;NAME" : "NAME");
            def.DescFields = descFields;
            def.CaseInsFields = caseInsFields;
            ds.SetIndexName("idx");
        }
        QCOMPARE(column(ds, "NAME").join(' '), expected);
        // A posted change moves the record to its sorted place and stays current.
        ds.First();
        ds.Edit();
        ds.FieldByName("NAME")->SetAsString("zed");
        ds.Post();
        // The cursor must follow the record to its new place. Under an ascending NAME index "zed"
        // moves from first to last, yet it stays current.
        QCOMPARE(ds.FieldByName("NAME")->AsString(), QStringLiteral("zed"));
        // Without an index the view must still hold all five records, so the move neither lost nor
        // doubled one.
        ds.SetIndexFieldNames(QString());
        QCOMPARE(column(ds, "ID").size(), 5);
    }

    void bookmarksFromAnyPosition()
    {
        // Bookmarks are looked for outward from the cursor: each must be found from wherever
        // the cursor stands, in a sorted view too, and one of a deleted record not at all.
        TClientDataSet ds;
        people(ds);
        ds.SetIndexFieldNames("CITY;NAME");
        // Each bookmark is paired with the ID it was taken on, in view order: 4, 5, 1, 3, 2.
        std::vector<std::pair<TBookmark, int>> marks;
        for (ds.First(); !ds.Eof(); ds.Next())
            marks.emplace_back(ds.GetBookmark(), ds.FieldByName("ID")->AsInteger());
        for (int start = 1; start <= ds.RecordCount(); ++start) {
            for (const auto &[mark, id] : marks) {
                // RecNo counts from 1. Resetting it before each jump tries all 25 pairs of start
                // and target, both backward and forward.
                ds.SetRecNo(start);
                QVERIFY(ds.BookmarkValid(mark));
                ds.GotoBookmark(mark);
                QCOMPARE(ds.FieldByName("ID")->AsInteger(), id);
            }
        }
        // Bookmarks compare by position in the sorted view, not by ID: marks[0] is ID 4 and comes
        // before marks[2], ID 1.
        for (size_t a = 0; a < marks.size(); ++a) {
            for (size_t b = 0; b < marks.size(); ++b)
                QCOMPARE(ds.CompareBookmarks(marks[a].first, marks[b].first),
                         a < b ? -1 : (a > b ? 1 : 0));
        }
        ds.GotoBookmark(marks[1].first);
        ds.Delete();
        // Moves the cursor well away from the gap, so the failed search is not a matter of where
        // it stood after the delete.
        ds.Last();
        QVERIFY(!ds.BookmarkValid(marks[1].first));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.GotoBookmark(marks[1].first));
        // A bookmark no longer in the view sorts after every other.
        QCOMPARE(ds.CompareBookmarks(marks[1].first, marks[4].first), 1);
        QCOMPARE(ds.CompareBookmarks(marks[4].first, marks[1].first), -1);
    }

    void rangesAndKeys()
    {
        TClientDataSet ds;
        people(ds);
        ds.SetIndexFieldNames("CITY;NAME");
        // Key values match the index fields in order, CITY then NAME; fewer values than fields
        // make a partial key, as in the next search.
        QVERIFY(ds.FindKey({Variant("Oslo"), Variant("carol")}));
        QCOMPARE(ds.FieldByName("ID")->AsInteger(), 3);
        QVERIFY(!ds.FindKey({Variant("Paris")}));
        QCOMPARE(ds.FieldByName("ID")->AsInteger(), 3); // stayed
        // No city starts with P, so the cursor goes to the first key not below it, Rome.
        ds.FindNearest({Variant("P")});
        QCOMPARE(ds.FieldByName("CITY")->AsString(), QStringLiteral("Rome"));

        // Both ends are included and compare on CITY alone: two records in Bonn and two in Oslo.
        ds.SetRange({Variant("Bonn")}, {Variant("Oslo")});
        QCOMPARE(ds.RecordCount(), 4);
        ds.SetRange({Variant("Oslo")}, {Variant("Oslo")});
        QCOMPARE(column(ds, "NAME"), (QStringList{"bob", "carol"}));
        // The key buffers: start copied to end applies an equality range.
        ds.SetRangeStart();
        ds.FieldByName("CITY")->SetAsString("Bonn");
        ds.KeyBuffer(kiRangeEnd) = ds.KeyBuffer(kiRangeStart);
        ds.ApplyRange();
        QCOMPARE(column(ds, "NAME"), (QStringList{"Dave", "alice"}));
        // The start stays at Bonn, and only the end is edited. An exclusive end at Rome leaves out
        // Alice, giving 4 records where an included end would give 5.
        ds.EditRangeEnd();
        ds.FieldByName("CITY")->SetAsString("Rome");
        ds.SetKeyExclusive(true);
        ds.ApplyRange();
        QCOMPARE(ds.RecordCount(), 4);
        ds.CancelRange();
        QCOMPARE(ds.RecordCount(), 5);

        TClientDataSet unsorted;
        people(unsorted);
        // A range is defined on index fields, so without an index there is nothing to apply it to
        // and the call raises.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, unsorted.SetRangeStart());
    }

    void locateAndLookup_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("foundId");
        // The last column is the ID expected, with 0 for no match, which is free because IDs start
        // at 1.
        QTest::newRow("exact") << "carol" << 0 << 3;
        QTest::newRow("case differs") << "CAROL" << 0 << 0;
        QTest::newRow("case-insensitive") << "CAROL" << int(loCaseInsensitive) << 3;
        QTest::newRow("partial") << "car" << int(loPartialKey) << 3;
        // Both Alice (2) and alice (5) match; the first in view order wins.
        QTest::newRow("partial ci") << "ALI" << int(loPartialKey | loCaseInsensitive) << 2;
        QTest::newRow("partial needs prefix") << "rol" << int(loPartialKey) << 0;
    }

    void locateAndLookup()
    {
        QFETCH(QString, value);
        QFETCH(int, options);
        QFETCH(int, foundId);
        TClientDataSet ds;
        people(ds);
        // Starting on ID 5 proves two things: Locate searches from the top, since "ALI" finds 2
        // and not the current 5, and a failed search leaves the cursor on 5.
        ds.Last();
        const bool found = ds.Locate("NAME", Variant(value), TLocateOptions(options));
        QCOMPARE(found, foundId != 0);
        QCOMPARE(ds.FieldByName("ID")->AsInteger(), foundId ? foundId : 5);
        ds.First();
        // Takes the search fields, their values in the same order and the field to return; only ID
        // 4 is both in Bonn and named Dave.
        QCOMPARE(ds.Lookup("CITY;NAME", {Variant("Bonn"), Variant("Dave")}, "ID").toInt(), 4);
        QVERIFY(ds.Lookup("NAME", {Variant("nobody")}, "ID").isNull());
        QCOMPARE(ds.FieldByName("ID")->AsInteger(), 1); // Lookup does not move
    }

    void filters()
    {
        TClientDataSet ds;
        people(ds);
        ds.OnFilterRecord = [](TDataSet *d, bool &accept) {
            accept = d->FieldByName("ID")->AsInteger() % 2 == 1;
        };
        ds.SetFiltered(true);
        QCOMPARE(column(ds, "ID"), (QStringList{"1", "3", "5"}));
        // A condition reading outside values is applied again on request.
        int remainder = 0;
        ds.OnFilterRecord = [&remainder](TDataSet *d, bool &accept) {
            accept = d->FieldByName("ID")->AsInteger() % 2 == remainder;
        };
        // Assigning a new handler does not rebuild the view, so the odd IDs remain until Refilter
        // runs the new condition.
        QCOMPARE(column(ds, "ID"), (QStringList{"1", "3", "5"}));
        ds.Refilter();
        QCOMPARE(column(ds, "ID"), (QStringList{"2", "4"}));
        ds.SetFiltered(false);
        // The handler captured remainder by reference, so the new value counts at the next
        // evaluation. Refilter while Filtered is off hides nothing.
        remainder = 1;
        ds.Refilter();
        QCOMPARE(ds.RecordCount(), 5);
        ds.SetFiltered(true);
        QCOMPARE(column(ds, "ID"), (QStringList{"1", "3", "5"}));
        // The handler is removed so that only the filter text decides. Switching Filtered off and
        // on builds the view anew.
        ds.OnFilterRecord = nullptr;
        ds.SetFilter("CITY = 'Oslo' or [NAME] like 'A%'");
        ds.SetFiltered(false);
        ds.SetFiltered(true);
        // Oslo gives 1 and 3, and the pattern gives Alice (2). The small "alice" (5) joins only
        // once case is ignored.
        QCOMPARE(column(ds, "ID"), (QStringList{"1", "2", "3"}));
        ds.SetFilterOptions(foCaseInsensitive);
        QCOMPARE(column(ds, "ID"), (QStringList{"1", "2", "3", "5"}));
        // A trailing star matches by prefix, so both Alices pass. With foNoPartialCompare it is an
        // ordinary character, and no name is literally "ali*".
        ds.SetFilter("NAME = 'ali*'");
        QCOMPARE(column(ds, "ID"), (QStringList{"2", "5"}));
        ds.SetFilterOptions(foCaseInsensitive | foNoPartialCompare);
        QVERIFY(ds.IsEmpty());
        // A malformed filter is refused and the old one stays.
        QVERIFY_THROWS_EXCEPTION(Exception, ds.SetFilter("NAME = = 1"));
        QCOMPARE(ds.Filter(), QStringLiteral("NAME = 'ali*'"));
        ds.SetFiltered(false);
        QCOMPARE(ds.RecordCount(), 5);
    }

    void masterDetail()
    {
        TClientDataSet master;
        master.FieldDefs().Add("CITY", ftString, 20);
        master.CreateDataSet();
        for (const char *c : {"Bonn", "Oslo", "Paris"})
            master.AppendRecord({Variant(c)});
        TDataSource masterSource;
        masterSource.SetDataSet(&master);

        TClientDataSet detail;
        people(detail);
        // The detail index must begin with the field linked to the master, because the link limits
        // the view on the index key.
        detail.SetIndexFieldNames("CITY;NAME");
        detail.SetMasterSource(&masterSource);
        detail.SetMasterFields("CITY");
        master.First();
        QCOMPARE(column(detail, "NAME"), (QStringList{"Dave", "alice"}));
        master.Next();
        QCOMPARE(column(detail, "NAME"), (QStringList{"bob", "carol"}));
        int scrolls = 0;
        detail.AfterScroll = [&](TDataSet *) { ++scrolls; };
        // Paris has no detail records. AfterScroll must still fire, so that listeners learn the
        // view has become empty.
        master.Next();
        QVERIFY(detail.IsEmpty());
        QVERIFY(scrolls > 0);
        // A detail record inserted under the master takes its key.
        detail.Append();
        QCOMPARE(detail.FieldByName("CITY")->AsString(), QStringLiteral("Paris"));
        detail.FieldByName("ID")->SetAsInteger(6);
        detail.FieldByName("NAME")->SetAsString("eve");
        detail.Post();
        QCOMPARE(detail.RecordCount(), 1);
        master.First();
        QCOMPARE(detail.RecordCount(), 2);
        // An edit pending in the detail is posted before the master moves.
        detail.Edit();
        detail.FieldByName("NAME")->SetAsString("Zoe");
        master.Next();
        QCOMPARE(detail.State(), dsBrowse);
        master.First();
        QCOMPARE(column(detail, "NAME"), (QStringList{"Zoe", "alice"}));
        // Without the link the whole table shows again: the five original records and eve.
        detail.SetMasterSource(nullptr);
        QCOMPARE(detail.RecordCount(), 6);
    }

    void cloneCursor()
    {
        TClientDataSet ds;
        people(ds);
        ds.SetIndexFieldNames("NAME");
        ds.Locate("ID", Variant(3));
        TClientDataSet clone;
        // With false the clone takes over the source's index and current record, here ID 3.
        clone.CloneCursor(&ds, false);
        QVERIFY(clone.IsClone());
        QCOMPARE(clone.FieldByName("ID")->AsInteger(), 3);
        QCOMPARE(clone.IndexFieldNames(), QStringLiteral("NAME"));
        clone.Edit();
        clone.FieldByName("CITY")->SetAsString("Lima");
        clone.Post();
        // Both cursors share one set of records and one change log, but ds has to resync to show
        // the clone's edit. The edit counts as one change in ds too.
        ds.Resync();
        QCOMPARE(ds.FieldByName("CITY")->AsString(), QStringLiteral("Lima"));
        QCOMPARE(ds.ChangeCount(), 1);
        TClientDataSet reset;
        // With true the index is not taken over, so the records come in the order they were added;
        // by NAME it would be 2 4 5 1 3.
        reset.CloneCursor(&ds, true);
        QVERIFY(reset.IndexFieldNames().isEmpty());
        QCOMPARE(column(reset, "ID").join(' '), QStringLiteral("1 2 3 4 5"));
    }
};

QTEST_GUILESS_MAIN(TestClientDataSetCursor)
#include "tst_clientdataset_cursor.moc"
