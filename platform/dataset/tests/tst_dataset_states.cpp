/*
 * Drives TClientDataSet through its states and checks what callers can observe: event order, field
 * values, row positions, errors and notifications. Rows come from a TMemoryProvider filled by the
 * fixture, or from field definitions turned into an empty dataset by CreateDataSet. The event test
 * hooks handlers that write to a shared log, runs one operation and compares the log with the
 * expected sequence. Other tests cover the parts that posting and binding lean on: value equality,
 * name lookup, field types, data links, bookmarks and SQL parameters.
 */
#include "DataSetFixture.h"
#include "platform/dataset/DataSource.h"

#include <QtTest>

// The state machine, its events in order, post and cancel, fields and data links.
class TestDataSetStates : public QObject
{
    Q_OBJECT

private:
    // Names of the events fired, in order. The test object keeps it from one data row to the next,
    // so eventOrder must clear it before the operation it measures.
    QStringList m_log;
    // Gives the dataset handlers that append their own event's name to m_log. OnCalcFields and
    // OnPostError are left alone, so they never show in the log.
    void hook(TDataSet &ds)
    {
        auto add = [this](const char *name) {
            // The handler keeps only the pointer to the name. That holds because the callers below
            // pass string literals, which live as long as the program.
            return [this, name](TDataSet *) { m_log << QLatin1String(name); };
        };
        ds.BeforeOpen = add("BeforeOpen");
        ds.AfterOpen = add("AfterOpen");
        ds.BeforeClose = add("BeforeClose");
        ds.AfterClose = add("AfterClose");
        ds.BeforeInsert = add("BeforeInsert");
        ds.AfterInsert = add("AfterInsert");
        ds.OnNewRecord = add("OnNewRecord");
        ds.BeforeEdit = add("BeforeEdit");
        ds.AfterEdit = add("AfterEdit");
        ds.BeforePost = add("BeforePost");
        ds.AfterPost = add("AfterPost");
        ds.BeforeCancel = add("BeforeCancel");
        ds.AfterCancel = add("AfterCancel");
        ds.BeforeDelete = add("BeforeDelete");
        ds.AfterDelete = add("AfterDelete");
        ds.BeforeScroll = add("BeforeScroll");
        ds.AfterScroll = add("AfterScroll");
        ds.BeforeRefresh = add("BeforeRefresh");
        ds.AfterRefresh = add("AfterRefresh");
    }

private slots:
    void eventOrder_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("finalState");
        // Opening lands on a record without leaving one, so AfterScroll comes with no BeforeScroll
        // before it.
        QTest::newRow("open") << "open"
                              << "BeforeOpen AfterOpen AfterScroll" << int(dsBrowse);
        QTest::newRow("close") << "close"
                               << "BeforeClose AfterClose" << int(dsInactive);
        QTest::newRow("next") << "next"
                              << "BeforeScroll AfterScroll" << int(dsBrowse);
        // BeforeScroll announces the attempt to move. The cursor is already at the end and does
        // not move, so AfterScroll must not follow.
        QTest::newRow("next at eof") << "nextAtEof"
                                     << "BeforeScroll" << int(dsBrowse);
        QTest::newRow("last") << "last"
                              << "BeforeScroll AfterScroll" << int(dsBrowse);
        // Inserting leaves the current record, so the scroll pair is woven into the insert events.
        // OnNewRecord comes before AfterInsert, which means defaults set there are already in
        // place when AfterInsert runs.
        QTest::newRow("insert") << "insert"
                                << "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll"
                                << int(dsInsert);
        QTest::newRow("append") << "append"
                                << "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll"
                                << int(dsInsert);
        QTest::newRow("edit") << "edit"
                              << "BeforeEdit AfterEdit" << int(dsEdit);
        QTest::newRow("edit+post") << "editPost"
                                   << "BeforeEdit AfterEdit BeforePost AfterPost" << int(dsBrowse);
        QTest::newRow("edit+cancel")
            << "editCancel"
            << "BeforeEdit AfterEdit BeforeCancel AfterCancel" << int(dsBrowse);
        // The cursor lands on another record, so a delete scrolls as well: BeforeScroll falls
        // inside the delete and AfterScroll comes last.
        QTest::newRow("delete") << "delete"
                                << "BeforeDelete BeforeScroll AfterDelete AfterScroll"
                                << int(dsBrowse);
        // Moving away from a changed record posts it first. The post events must be complete
        // before BeforeScroll, and the dataset ends in browse state without a call to Post.
        QTest::newRow("edit then next posts") << "editNext"
                                              << "BeforeEdit AfterEdit BeforePost AfterPost "
                                                 "BeforeScroll AfterScroll"
                                              << int(dsBrowse);
        QTest::newRow("refresh") << "refresh"
                                 << "BeforeRefresh AfterRefresh" << int(dsBrowse);
        // InsertRecord is an append of events: those of an insert, then those of a post, ending in
        // browse state with nothing left to post.
        QTest::newRow("insert record") << "insertRecord"
                                       << "BeforeInsert BeforeScroll OnNewRecord AfterInsert "
                                          "AfterScroll BeforePost AfterPost"
                                       << int(dsBrowse);
    }

    void eventOrder()
    {
        QFETCH(QString, operation);
        QFETCH(QString, events);
        QFETCH(int, finalState);
        TMemoryProvider provider;
        fillProvider(provider, 3);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        hook(ds);
        // The "open" row has to start from a closed dataset. The others start open, and clearing
        // the log next drops the events of that opening.
        if (operation != QLatin1String("open"))
            ds.Open();
        m_log.clear();
        if (operation == QLatin1String("open"))
            ds.Open();
        else if (operation == QLatin1String("close"))
            ds.Close();
        else if (operation == QLatin1String("next"))
            ds.Next();
        else if (operation == QLatin1String("nextAtEof")) {
            ds.Last();
            // Last has logged its own scroll events; clearing again leaves only what Next does at
            // the end.
            m_log.clear();
            ds.Next();
        } else if (operation == QLatin1String("last"))
            ds.Last();
        else if (operation == QLatin1String("insert"))
            ds.Insert();
        else if (operation == QLatin1String("append"))
            ds.Append();
        else if (operation == QLatin1String("edit"))
            ds.Edit();
        else if (operation == QLatin1String("editPost")) {
            ds.Edit();
            ds.FieldByName("NAME")->SetAsString("x");
            ds.Post();
        } else if (operation == QLatin1String("editCancel")) {
            ds.Edit();
            ds.Cancel();
        } else if (operation == QLatin1String("delete"))
            ds.Delete();
        else if (operation == QLatin1String("editNext")) {
            ds.Edit();
            ds.FieldByName("NAME")->SetAsString("x");
            ds.Next();
        } else if (operation == QLatin1String("refresh"))
            ds.Refresh();
        else if (operation == QLatin1String("insertRecord"))
            ds.InsertRecord({Variant(10), Variant("Ten")});
        // Comparing the joined text catches a missing, repeated or misplaced event, not just the
        // absence of one.
        QCOMPARE(m_log.join(QLatin1Char(' ')), events);
        QCOMPARE(int(ds.State()), finalState);
    }

    void postAndCancel()
    {
        TMemoryProvider provider;
        fillProvider(provider, 3);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        ds.Open();
        QCOMPARE(ds.RecordCount(), 3);
        QVERIFY(ds.Bof());
        QCOMPARE(ds.FieldByName("ID")->AsInteger(), 1);

        ds.Edit();
        ds.FieldByName("NAME")->SetAsString("Changed");
        QVERIFY(ds.Modified());
        // While the edit is pending the field holds "Changed" and OldValue still gives the value
        // from before the edit, which Cancel then restores.
        QCOMPARE(ds.FieldByName("NAME")->OldValue().toString(), QStringLiteral("Name 1"));
        ds.Cancel();
        QCOMPARE(ds.FieldByName("NAME")->AsString(), QStringLiteral("Name 1"));

        ds.Last();
        ds.Insert(); // before the last record
        ds.FieldByName("ID")->SetAsInteger(99);
        ds.Post();
        // RecNo counts from 1. The IDs now run 1, 2, 99, 3, so the new row is number 3 and Next
        // reaches ID 3.
        QCOMPARE(ds.RecNo(), 3);
        QCOMPARE(ds.RecordCount(), 4);
        ds.Next();
        QCOMPARE(ds.FieldByName("ID")->AsInteger(), 3);

        ds.Append();
        ds.FieldByName("ID")->SetAsInteger(100);
        ds.Cancel();
        // A cancelled append takes its row away again, so the count goes back to 4.
        QCOMPARE(ds.RecordCount(), 4);

        ds.First();
        ds.Delete();
        // Deleting the first of 1, 2, 99, 3 leaves the cursor on the row that followed it, ID 2,
        // and three rows remain.
        QCOMPARE(ds.FieldByName("ID")->AsInteger(), 2);
        QCOMPARE(ds.RecordCount(), 3);

        // Writing outside edit mode is refused.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.FieldByName("NAME")->SetAsString("x"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Post());
        ds.SetReadOnly(true);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Edit());
        // FieldByName throws for an unknown name, whereas FindField, used in the lookup tests
        // below, returns null. Choose by whether a missing field is an error.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.FieldByName("NOPE"));
    }

    // Follows one row through a refused post, a post repaired by its error handler, and an edit in
    // which a field's validator rejects a value.
    void requiredFieldAndPostError()
    {
        TClientDataSet ds;
        // The last argument makes CODE required; N is left optional, so only CODE can stop the
        // post below.
        ds.FieldDefs().Add("CODE", ftString, 10, true);
        ds.FieldDefs().Add("N", ftInteger);
        ds.CreateDataSet();
        ds.Append();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Post());
        // A refused post keeps the record in insert state, so what was typed is not lost and the
        // same row can be corrected and posted again.
        QCOMPARE(ds.State(), dsInsert);

        // OnPostError may fix the row and retry.
        int calls = 0;
        // Setting the action to daRetry makes Post try again after the handler returns. The
        // handler fills CODE first, so the second try succeeds and calls stays at 1; a retry
        // without a repair would meet the same error again.
        ds.OnPostError = [&](TDataSet *d, EDatabaseError &e, TDataAction &action) {
            ++calls;
            QCOMPARE(e.Message(), dataset_messages::SFieldRequired.arg("CODE"));
            d->FieldByName("CODE")->SetAsString("A");
            action = daRetry;
        };
        ds.Post();
        QCOMPARE(calls, 1);
        QCOMPARE(ds.State(), dsBrowse);
        QCOMPARE(ds.FieldByName("CODE")->AsString(), QStringLiteral("A"));

        // OnValidate refuses a value and keeps the old one.
        TField *n = ds.FieldByName("N");
        // The validator sees the proposed value through the field itself: AsInteger gives -1
        // inside the handler. Throwing drops the proposal, and the field reads 5 again afterwards.
        n->OnValidate = [](TField *f) {
            if (f->AsInteger() < 0)
                throw EDatabaseError("negative");
        };
        ds.Edit();
        n->SetAsInteger(5);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, n->SetAsInteger(-1));
        QCOMPARE(n->AsInteger(), 5);
        ds.Post();
    }

    void fieldConversions()
    {
        TClientDataSet ds;
        ds.FieldDefs().Add("S", ftString, 5);
        ds.FieldDefs().Add("I", ftSmallint);
        ds.FieldDefs().Add("M", ftCurrency);
        ds.FieldDefs().Add("B", ftBCD, 4);
        ds.FieldDefs().Add("D", ftDate);
        ds.FieldDefs().Add("F", ftBoolean);
        ds.FieldDefs().Add("X", ftFloat);
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName("S")->SetAsString("abcdefgh");
        // The column holds 5 characters, and longer text is cut to fit without an error.
        QCOMPARE(ds.FieldByName("S")->AsString(), QStringLiteral("abcde"));
        ds.FieldByName("I")->SetAsString("12");
        QCOMPARE(ds.FieldByName("I")->AsInteger(), 12);
        // 40000 is beyond the 32767 a 16-bit integer can hold. A number out of range raises
        // EDatabaseError, while text that is not a number raises EConvertError.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.FieldByName("I")->SetAsInteger(40000));
        QVERIFY_THROWS_EXCEPTION(EConvertError, ds.FieldByName("I")->SetAsString("x1"));
        // Money stays exact: 0.1 + 0.2 summed ten thousand times is 3000 exactly.
        Decimal sum;
        for (int i = 0; i < 10000; ++i)
            sum += Decimal::fromString("0.1") + Decimal::fromString("0.2");
        ds.FieldByName("M")->SetAsCurrency(sum);
        QCOMPARE(ds.FieldByName("M")->AsCurrency(), Decimal(3000));
        ds.FieldByName("B")->SetAsString("1234567.8901");
        // The raw form is the amount times 10000, so 1234567.8901 is held as 12345678901. That is
        // more than 32 bits can hold, hence the qint64.
        QCOMPARE(ds.FieldByName("B")->AsBCD().raw(), qint64(12345678901));
        QCOMPARE(ds.FieldByName("B")->AsString(), QStringLiteral("1234567.8901"));
        ds.FieldByName("M")->SetAsString("1234.5");
        // DisplayText is the formatted form for the screen: 1234.5 gains a currency sign, a
        // thousands separator and two decimals.
        QCOMPARE(ds.FieldByName("M")->DisplayText(), QStringLiteral("$1,234.50"));
        ds.FieldByName("D")->SetAsDateTime(EncodeDate(2024, 3, 7));
        // Month comes before day in both directions: 7 March is written 03/07, and 12/25 is read
        // as 25 December.
        QCOMPARE(ds.FieldByName("D")->AsString(), QStringLiteral("03/07/2024"));
        ds.FieldByName("D")->SetAsString("12/25/2023");
        QCOMPARE(ds.FieldByName("D")->AsDateTime().toDate(), QDate(2023, 12, 25));
        ds.FieldByName("F")->SetAsString("True");
        QVERIFY(ds.FieldByName("F")->AsBoolean());
        QCOMPARE(ds.FieldByName("F")->AsString(), QStringLiteral("True"));
        ds.FieldByName("X")->SetAsFloat(0.5);
        QCOMPARE(ds.FieldByName("X")->AsString(), QStringLiteral("0.5"));
        ds.FieldByName("X")->Clear();
        QVERIFY(ds.FieldByName("X")->IsNull());
        // A null field reads as 0 through AsInteger, so only IsNull tells a missing value from a
        // real zero.
        QCOMPARE(ds.FieldByName("X")->AsInteger(), 0);
        ds.Post();
    }

    // Equality decides which fields a posted edit changed (and so what an update writes).
    void valueEquality()
    {
        struct Case
        {
            // Passed to QVERIFY2 as the message, so a failure names the pair that broke.
            const char *name;
            Variant a, b;
            bool equal;
        };
        // The pairs separate value from form. 1.50 and 1.5 are one amount and 7 is equal in both
        // integer widths, but text is compared with its case. Empty text, even from a null
        // QString, differs from NULL, so replacing one with the other counts as a change.
        const Case cases[] = {
            {"same integer", Variant(7), Variant(7), true},
            {"other integer", Variant(7), Variant(8), false},
            {"integer across widths", Variant(7), Variant(qint64(7)), true},
            {"large integer", Variant(qint64(1) << 40), Variant((qint64(1) << 40) + 1), false},
            {"same text", Variant(QStringLiteral("Smith")), Variant(QStringLiteral("Smith")), true},
            {"text differing in case", Variant(QStringLiteral("Smith")),
             Variant(QStringLiteral("SMITH")), false},
            {"empty text is not NULL", Variant(QString()), Variant::null(), false},
            {"NULL and unassigned", Variant::null(), Variant(), true},
            {"NULL and zero", Variant::null(), Variant(0), false},
            {"money", Variant(Decimal::fromString("1.50")), Variant(Decimal::fromString("1.5")),
             true},
            {"money and integer", Variant(Decimal(2)), Variant(2), true},
            {"bytes", Variant(QByteArray("ab")), Variant(QByteArray("ac")), false},
        };
        for (const Case &c : cases) {
            QVERIFY2((c.a == c.b) == c.equal, c.name);
            // Checked with the sides swapped too, because a comparison across types could give
            // another answer depending on which operand comes first.
            QVERIFY2((c.b == c.a) == c.equal, c.name);
        }
    }

    void fieldNamesIgnoreCase_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("found");
        QTest::newRow("same") << "MEMBER_ID" << "MEMBER_ID";
        QTest::newRow("lower case") << "member_id" << "MEMBER_ID";
        QTest::newRow("mixed case") << "Member_Id" << "MEMBER_ID";
        QTest::newRow("longer name of the same start") << "MEMBER_IDX" << "";
        // MEMBER is a column in its own right and also the start of MEMBER_ID; the whole name has
        // to match, not a prefix.
        QTest::newRow("shorter") << "MEMBER" << "MEMBER";
        QTest::newRow("one letter differs") << "MEMBER_IE" << "";
        // Case folding reaches beyond ASCII: é finds É, and ß stays the same in both spellings.
        QTest::newRow("accented, other case") << QStringLiteral(u"stra\u00dfe_\u00e9")
                                               << QStringLiteral(u"STRA\u00dfE_\u00c9");
        // DEL is 0x7F and the underscore 0x5F. They differ only in bit 0x20, the bit that
        // separates upper from lower case in ASCII letters, so a comparison that simply ignored
        // that bit would match them.
        QTest::newRow("DEL is not an underscore") << "MEMBER\x7fID" << "";
        QTest::newRow("empty") << "" << "";
    }

    void fieldNamesIgnoreCase()
    {
        QFETCH(QString, asked);
        QFETCH(QString, found);
        // A short list is searched in order, a long one through its name index.
        for (const int padding : {0, 40}) {
            TClientDataSet ds;
            for (const char *name : {"MEMBER", "MEMBER_ID"})
                ds.FieldDefs().Add(QLatin1String(name), ftInteger);
            for (int i = 0; i < padding; ++i)
                ds.FieldDefs().Add(QStringLiteral("COLUMN_%1").arg(i), ftInteger);
            ds.FieldDefs().Add(QStringLiteral(u"STRA\u00dfE_\u00c9"), ftInteger);
            ds.CreateDataSet();
            TField *field = ds.FindField(asked);
            // A null result is turned into an empty string, which is how the table marks a name
            // that must not be found.
            QCOMPARE(field ? field->FieldName() : QString(), found);
            // The definitions have a lookup of their own, and it must agree with the field list on
            // which names exist.
            QCOMPARE(ds.FieldDefs().IndexOf(asked) >= 0, !found.isEmpty());
        }
    }

    // Renames, moves, adds and detaches fields in a list of forty, looking names up after each
    // change. A name index left stale by one of these steps would return the wrong field or none.
    void longFieldListFollowsItsChanges()
    {
        TClientDataSet ds;
        const auto add = [&ds](const QString &name) {
            auto *f = new TIntegerField(&ds);
            f->SetFieldName(name);
            f->SetDataSet(&ds);
            return f;
        };
        for (int i = 0; i < 40; ++i)
            add(QStringLiteral("COLUMN_%1").arg(i));
        TField *renamed = ds.FieldByName(QStringLiteral("column_7"));
        renamed->SetFieldName(QStringLiteral("RENAMED"));
        QCOMPARE(ds.FindField(QStringLiteral("renamed")), renamed);
        // The old name has to disappear as well: an index that only added RENAMED would still find
        // the field under COLUMN_7.
        QVERIFY(!ds.FindField(QStringLiteral("COLUMN_7")));

        TField *moved = ds.FieldByName(QStringLiteral("COLUMN_30"));
        moved->SetIndex(0);
        QCOMPARE(ds.FindField(QStringLiteral("COLUMN_30")), moved);
        // Moving COLUMN_30 to the front pushes COLUMN_0 from place 0 to place 1.
        QCOMPARE(ds.FindField(QStringLiteral("COLUMN_0")), ds.Fields()[1]);

        TField *added = add(QStringLiteral("ADDED"));
        QCOMPARE(ds.FindField(QStringLiteral("Added")), added);
        // Detaching takes the field out of the list but does not destroy it, so the test deletes
        // it itself below.
        added->SetDataSet(nullptr);
        QVERIFY(!ds.FindField(QStringLiteral("ADDED")));
        // The earlier move shifted only places 0 to 29, and the detached field stood last, so
        // COLUMN_39 is still at place 39.
        QCOMPARE(ds.FindField(QStringLiteral("COLUMN_39")), ds.Fields()[39]);
        delete added;
    }

    void fieldNameLists_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<QStringList>("split");
        QTest::newRow("semicolons") << "A;B;C" << QStringList{"A", "B", "C"};
        QTest::newRow("commas and spaces") << " A , B;C " << QStringList{"A", "B", "C"};
        QTest::newRow("empty parts") << ";A;;B;" << QStringList{"A", "B"};
        QTest::newRow("one") << "MEMBER_TABLE_ID" << QStringList{"MEMBER_TABLE_ID"};
        QTest::newRow("nothing") << "" << QStringList{};
        // Separators and blanks alone give an empty list, not a list of empty names that a caller
        // would then try to look up.
        QTest::newRow("only separators") << " ; , " << QStringList{};
    }

    void fieldNameLists()
    {
        QFETCH(QString, names);
        QFETCH(QStringList, split);
        QCOMPARE(SplitFieldNames(names), split);
    }

    void fieldTypeNumbers()
    {
        // Fixes the numbers of selected types, so inserting or reordering enumerators fails here
        // instead of silently changing what a stored or passed number means.
        QCOMPARE(int(ftString), 1);
        QCOMPARE(int(ftBCD), 8);
        QCOMPARE(int(ftBlob), 15);
        QCOMPARE(int(ftMemo), 16);
        QCOMPARE(int(ftFixedChar), 23);
        QCOMPARE(int(ftWideString), 24);
        QCOMPARE(int(ftLargeint), 25);
        QCOMPARE(int(ftTimeStamp), 36);
        QCOMPARE(int(ftFMTBcd), 37);
        QCOMPARE(int(ftSingle), 51);
        for (int i = 0; i < FieldTypeCount; ++i) {
            TFieldType t;
            // Looking up the lower-case name must return the same number. This shows that case is
            // ignored and that no two types share a name, since a shared one could give back only
            // one of them.
            QVERIFY(FieldTypeFromName(FieldTypeName(TFieldType(i)).toLower(), t));
            QCOMPARE(int(t), i);
        }
        TFieldType t;
        QVERIFY(!FieldTypeFromName("ftNothing", t));
    }

    // The numeric types are exactly those whose fields are number fields, so an export or a
    // JSON writer that asks IsNumericType treats every such column as a number.
    void numericTypesAreTheNumberFields()
    {
        QObject owner;
        for (int i = 0; i < FieldTypeCount; ++i) {
            const auto type = TFieldType(i);
            // The field belongs to the unique_ptr as well as to its owner. It is destroyed at the
            // end of each pass, before the owner, so the owner has nothing left to delete.
            std::unique_ptr<TField> field(CreateFieldOfType(type, &owner));
            // qobject_cast gives null for a null pointer, so a type for which no field is created
            // has to be non-numeric too.
            QVERIFY2(IsNumericType(type) == (qobject_cast<TNumericField *>(field.get()) != nullptr),
                     qPrintable(FieldTypeName(type)));
        }
    }

    void persistentFieldsAndCalc()
    {
        TMemoryProvider provider;
        fillProvider(provider, 3);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        // Fields attached before the opening define the field set, so the source's remaining
        // columns get no field of their own.
        auto *id = new TIntegerField(&ds);
        id->SetFieldName("ID");
        id->SetDataSet(&ds);
        auto *calc = new TStringField(&ds);
        calc->SetFieldName("LABEL");
        calc->SetFieldKind(fkCalculated);
        calc->SetDataSet(&ds);
        // The handler writes LABEL although the dataset is only browsing: calculated fields may be
        // set here, where an ordinary field would refuse the write. It runs again for the next
        // record, so "#1" becomes "#2".
        ds.OnCalcFields = [](TDataSet *d) {
            d->FieldByName("LABEL")->SetAsString("#" + d->FieldByName("ID")->AsString());
        };
        ds.Open();
        QCOMPARE(ds.FieldCount(), 2); // only the persistent fields
        QCOMPARE(ds.FieldByName("LABEL")->AsString(), QStringLiteral("#1"));
        ds.Next();
        QCOMPARE(ds.FieldByName("LABEL")->AsString(), QStringLiteral("#2"));
        ds.Close();

        // A persistent field the source does not have fails the open.
        auto *bad = new TStringField(&ds);
        bad->SetFieldName("MISSING");
        bad->SetDataSet(&ds);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Open());
        // The failed opening must leave the dataset closed, not half open with some fields bound.
        QVERIFY(!ds.Active());
        // Removed so that the next opening can fail only because of the type mismatch.
        delete bad;
        // A type that does not fit fails too.
        auto *wrong = new TDateField(&ds);
        // NAME exists in the source but holds text, which a date field cannot be bound to.
        wrong->SetFieldName("NAME");
        wrong->SetDataSet(&ds);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Open());
    }

    void dataSourceNotifications()
    {
        TMemoryProvider provider;
        fillProvider(provider, 3);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        TDataSource source;
        source.SetDataSet(&ds);
        QStringList seen;
        source.OnStateChange = [&](TObject *) {
            seen << QStringLiteral("state%1").arg(int(source.State()));
        };
        // A null field means the record as a whole may have changed; otherwise the field names the
        // one value that did.
        source.OnDataChange = [&](TObject *, TField *f) {
            seen << (f ? QStringLiteral("data:") + f->FieldName() : QStringLiteral("data"));
        };
        TFieldDataLink link;
        link.SetDataSource(&source);
        link.SetFieldName("NAME");
        int resets = 0, updates = 0;
        link.OnDataChange = [&](TObject *) { ++resets; };
        // Stands in for a control handing over its text: the link calls it when the dataset needs
        // the pending value, and the handler writes that value into the field.
        link.OnUpdateData = [&](TObject *) {
            ++updates;
            link.Field()->SetAsString("typed");
        };
        ds.Open();
        QVERIFY(link.Active());
        QCOMPARE(link.Field(), ds.FieldByName("NAME"));
        // Drops the notifications from the opening, so the comparison below sees only those from
        // Next.
        seen.clear();
        ds.Next();
        QCOMPARE(seen, QStringList{"data"});
        QVERIFY(resets > 0);

        // A control with pending text writes it at post through UpdateData.
        QVERIFY(link.Edit());
        QVERIFY(link.Editing());
        // Marks the link as holding unsaved text. Post then asks it for the value once, before the
        // row is stored, so "typed" is part of the posted record.
        link.SetModified();
        ds.Post();
        QCOMPARE(updates, 1);
        QCOMPARE(ds.FieldByName("NAME")->AsString(), QStringLiteral("typed"));

        // DisableControls holds events back; EnableControls sends one change.
        seen.clear();
        ds.DisableControls();
        ds.Next();
        ds.First();
        QVERIFY(seen.isEmpty());
        ds.EnableControls();
        // Two moves were made while the controls were off, yet only one record-wide change is
        // reported.
        QCOMPARE(seen, QStringList{"data"});

        // Closed and reopened while the controls slept: the link finds the new field when they
        // wake (the old one is gone).
        ds.DisableControls();
        ds.Close();
        ds.Open();
        ds.EnableControls();
        QCOMPARE(link.Field(), ds.FieldByName("NAME"));
        QCOMPARE(link.Field()->AsString(), ds.FieldByName("NAME")->AsString());

        // No cycle: a dataset cannot be its own master.
        TClientDataSet detail;
        TDataSource detailSource;
        detailSource.SetDataSet(&detail);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, detail.SetMasterSource(&detailSource));
        seen.clear();
        ds.Close();
        QVERIFY(!link.Active());
        QVERIFY(seen.contains("state0"));
    }

    void bookmarksAndParams()
    {
        TMemoryProvider provider;
        fillProvider(provider, 5);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        ds.Open();
        // From the first row, three steps lead to the fourth, so the bookmark must bring back ID
        // 4.
        ds.MoveBy(3);
        const TBookmark b = ds.GetBookmark();
        ds.First();
        QVERIFY(ds.BookmarkValid(b));
        ds.GotoBookmark(b);
        QCOMPARE(ds.FieldByName("ID")->AsInteger(), 4);

        TParams params;
        // Only real placeholders count. :not stands in a string, :no in a line comment, :x in a
        // block comment, and ::int is a cast. :A occurs twice but is listed once, which leaves
        // A;C.
        params.ParseSQL("select * from T where A = :A and B = ':not' -- :no\n"
                        " and C = :C /* :x */ and D = :A and E::int = 1",
                        true);
        QCOMPARE(params.ParamNames(), QStringLiteral("A;C"));
        params.ParamByName("a").SetAsInteger(3);
        // Parsing new text rebuilds the list in its order but carries values over by name: A keeps
        // 3 although it moves to second place, and NEW starts as null.
        params.ParseSQL("select :C, :A, :NEW from T", true);
        QCOMPARE(params.ParamNames(), QStringLiteral("C;A;NEW"));
        QCOMPARE(params.ParamByName("A").AsInteger(), 3);
        QVERIFY(params.ParamByName("NEW").IsNull());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, params.ParamByName("zz"));
        QString positional;
        // A quoted name keeps its case and its space. The positional text has a question mark for
        // each placeholder, in the same order as the returned names, so values can be bound by
        // place.
        QCOMPARE(ParseParamNames("x = :\"Mixed Name\" and y = :y", &positional),
                 (QStringList{"Mixed Name", "y"}));
        QCOMPARE(positional, QStringLiteral("x = ? and y = ?"));
    }
};

QTEST_GUILESS_MAIN(TestDataSetStates)
#include "tst_dataset_states.moc"
