#include "DataSetFixture.h"
#include "platform/dataset/DataSetTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

/// Counts every row of its source, as a query's count does, while reading them in packets.
class TCountedPacketsDataSet : public TClientDataSet
{
public:
    int Total = 0;
    /// How often the count was asked.
    mutable int Counted = 0;
    bool CountsRowsNotRead() const override { return true; }

protected:
    int GetRecordCount() const override
    {
        ++Counted;
        return HasMoreRows() ? Total : TClientDataSet::GetRecordCount();
    }
};

// The grid model over a dataset: shape, following the cursor, editing through the dataset, and
// Qt's own consistency checks while the dataset changes.
class TestDataSetModel : public QObject
{
    Q_OBJECT

private slots:
    void followsTheDataSet()
    {
        TMemoryProvider provider;
        fillProvider(provider, 20);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        ds.SetPacketRecords(5);
        TDataSource source;
        source.SetDataSet(&ds);
        DataSetTableModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.SetDataSource(&source);
        QCOMPARE(model.rowCount(), 0);

        ds.Open();
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME"));
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("Name 3"));
        QCOMPARE(model.data(model.index(2, 2)).toString(), QStringLiteral("3.25"));
        QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("01/02/2024"));
        QCOMPARE(model.currentRow(), 0);

        QSignalSpy current(&model, &DataSetTableModel::currentRowChanged);
        ds.Next();
        QCOMPARE(model.currentRow(), 1);
        QCOMPARE(current.count(), 1);
        ds.Last(); // fetches the rest
        QCOMPARE(model.rowCount(), 20);
        QCOMPARE(model.currentRow(), 19);

        // Editing a cell edits the dataset.
        QVERIFY(model.setData(model.index(3, 1), QStringLiteral("Edited")));
        QCOMPARE(ds.State(), dsEdit);
        QCOMPARE(ds.RecNo(), 4);
        QCOMPARE(model.data(model.index(3, 1)).toString(), QStringLiteral("Edited"));
        ds.Post();
        QCOMPARE(ds.FieldByName("NAME")->AsString(), QStringLiteral("Edited"));
        // A refused value leaves the dataset and reports.
        QVERIFY(!model.setData(model.index(3, 0), QStringLiteral("not a number")));
        QVERIFY(!model.LastError().isEmpty());
        ds.Cancel();

        // The record being inserted shows as a row at its place.
        ds.First();
        ds.Next();
        ds.Insert();
        QCOMPARE(model.rowCount(), 21);
        QCOMPARE(model.currentRow(), 1);
        ds.FieldByName("ID")->SetAsInteger(100);
        ds.FieldByName("NAME")->SetAsString("New");
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("New"));
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("Name 2"));
        ds.Post();
        QCOMPARE(model.rowCount(), 21);
        ds.Delete();
        QCOMPARE(model.rowCount(), 20);

        // Hidden fields are not columns; filters and closing reset the rows.
        ds.FieldByName("DUE")->SetVisible(false);
        QCOMPARE(model.columnCount(), 3);
        ds.SetFilter("ID <= 3");
        ds.SetFiltered(true);
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(model.setCurrentRow(2));
        QCOMPARE(ds.FieldByName("ID")->AsInteger(), 3);
        ds.Close();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    void editStateKeepsRowSet()
    {
        TMemoryProvider provider;
        fillProvider(provider, 5);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        TDataSource source;
        source.SetDataSet(&ds);
        DataSetTableModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.SetDataSource(&source);
        ds.Open();
        ds.MoveBy(2);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);

        // Entering edit state repaints the current row only: views keep their editors.
        ds.Edit();
        QCOMPARE(resets.count(), 0);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 2);
        QCOMPARE(changed.last().at(1).value<QModelIndex>().column(), model.columnCount() - 1);
        QCOMPARE(headers.count(), 1);
        QCOMPARE(headers.last().at(0).value<Qt::Orientation>(), Qt::Vertical);
        QCOMPARE(headers.last().at(1).toInt(), 2);
        QCOMPARE(model.rowCount(), 5);
        ds.FieldByName("NAME")->SetAsString("Changed");
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("Changed"));
        QCOMPARE(resets.count(), 0);

        // Inserting adds a row, cancelling takes it away.
        ds.Cancel();
        ds.Insert();
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.currentRow(), 2);
        ds.Cancel();
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("Name 3"));
    }

    void calculatedFieldsPerRow()
    {
        TMemoryProvider provider;
        fillProvider(provider, 3);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        auto *id = new TIntegerField(&ds);
        id->SetFieldName("ID");
        id->SetDataSet(&ds);
        auto *twice = new TIntegerField(&ds);
        twice->SetFieldName("TWICE");
        twice->SetFieldKind(fkCalculated);
        twice->SetDataSet(&ds);
        ds.OnCalcFields = [](TDataSet *d) {
            d->FieldByName("TWICE")->SetAsInteger(d->FieldByName("ID")->AsInteger() * 2);
        };
        TDataSource source;
        source.SetDataSet(&ds);
        DataSetTableModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.SetDataSource(&source);
        ds.Open();
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("6"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("2"));
        // Painting other rows leaves the current record's values alone.
        QCOMPARE(ds.FieldByName("TWICE")->AsInteger(), 2);
        QCOMPARE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable, Qt::ItemFlags());
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    }

    // Rows past the first screen stayed blank until clicked: a dataset that counts rows it has
    // not read yet (as a query's count does) reads them when the grid scrolls to them, without
    // moving its cursor; a sorted view holds every row from the start.
    void rowsReadOnDemandShowWhereScrolledTo()
    {
        TMemoryProvider provider;
        fillProvider(provider, 20);
        TCountedPacketsDataSet ds;
        ds.Total = 20;
        ds.SetProvider(&provider);
        ds.SetPacketRecords(5);
        TDataSource source;
        source.SetDataSet(&ds);
        DataSetTableModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.SetDataSource(&source);
        ds.Open();
        // As a view does while it is scrolled to the end.
        while (model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
        QCOMPARE(model.rowCount(), 20);
        QCOMPARE(model.data(model.index(15, 1)).toString(), QStringLiteral("Name 16"));
        QCOMPARE(model.data(model.index(19, 0)).toString(), QStringLiteral("20"));
        QCOMPARE(ds.RecNo(), 1);
        QCOMPARE(model.currentRow(), 0);
        QCOMPARE(ds.Counted, 0);

        ds.Close();
        ds.SetIndexFieldNames(QStringLiteral("NAME"));
        ds.Open();
        QVERIFY(!ds.HasMoreRows());
        QCOMPARE(model.rowCount(), 20);
        // "Name 10" sorts before "Name 2": only a view over every row puts it second.
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("Name 10"));
    }

    // A query's count runs the whole search again on the server: the grid shows the rows held,
    // adds a packet when its view scrolls to the end and when the cursor reads one, and never
    // asks the count.
    void countedRowsShowAsRead()
    {
        TMemoryProvider provider;
        fillProvider(provider, 12);
        TCountedPacketsDataSet ds;
        ds.Total = 12;
        ds.SetProvider(&provider);
        ds.SetPacketRecords(5);
        TDataSource source;
        source.SetDataSet(&ds);
        DataSetTableModel model;
        model.SetDataSource(&source);
        ds.Open();
        QCOMPARE(model.rowCount(), 5);
        QVERIFY(model.canFetchMore(QModelIndex()));

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.fetchMore(QModelIndex());
        QCOMPARE(model.rowCount(), 10);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.last().at(1).toInt(), 5);
        QCOMPARE(inserted.last().at(2).toInt(), 9);
        QCOMPARE(model.data(model.index(9, 1)).toString(), QStringLiteral("Name 10"));
        QCOMPARE(ds.RecNo(), 1);

        // The cursor reading the last packet adds its rows after those shown.
        ds.MoveBy(10);
        QCOMPARE(model.rowCount(), 12);
        QCOMPARE(model.currentRow(), 10);
        QCOMPARE(inserted.count(), 2);
        QVERIFY(!model.canFetchMore(QModelIndex()));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(ds.Counted, 0);
    }

    void fieldSetIndexMovesColumn()
    {
        TMemoryProvider provider;
        fillProvider(provider, 3);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        TDataSource source;
        source.SetDataSet(&ds);
        DataSetTableModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.SetDataSource(&source);
        ds.Open();
        TField *due = ds.FieldByName("DUE");
        due->SetIndex(0);
        QCOMPARE(due->Index(), 0);
        QCOMPARE(ds.Fields()[1]->FieldName(), QStringLiteral("ID"));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("DUE"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("1"));
        // Past the end is the last place; values still come from the right field.
        ds.FieldByName("ID")->SetIndex(99);
        QCOMPARE(ds.Fields()[3]->FieldName(), QStringLiteral("ID"));
        QCOMPARE(ds.FieldByName("NAME")->AsString(), QStringLiteral("Name 1"));
        QCOMPARE(model.data(model.index(1, 3)).toString(), QStringLiteral("2"));
    }

    void fieldsRebuiltUnseenReadEmpty()
    {
        // Closed while its controls are disabled, the dataset frees its fields without telling
        // the grid; until the controls wake, the grid's columns answer empty, never from freed
        // fields.
        TMemoryProvider provider;
        fillProvider(provider, 3);
        TClientDataSet ds;
        ds.SetProvider(&provider);
        TDataSource source;
        source.SetDataSet(&ds);
        DataSetTableModel model;
        model.SetDataSource(&source);
        ds.Open();
        QCOMPARE(model.columnCount(), 4);
        ds.DisableControls();
        ds.Close();
        QVERIFY(!model.fieldAt(1));
        QVERIFY(!model.headerData(1, Qt::Horizontal).isValid());
        QVERIFY(!model.data(model.index(0, 1)).isValid());
        QCOMPARE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable, Qt::ItemFlags());
        ds.Open();
        ds.EnableControls();
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME"));
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("Name 3"));
    }

    void reopenedAlikeKeepsTheViewsLayout_data()
    {
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<bool>("hideAColumn");
        QTest::addColumn<QString>("relabel");
        QTest::newRow("fewer rows") << 3 << false << QString();
        QTest::newRow("more rows") << 9 << false << QString();
        QTest::newRow("same rows") << 6 << false << QString();
        QTest::newRow("other columns") << 3 << true << QString();
        // The views are not told of the titles when the columns stay: another title is
        // another column.
        QTest::newRow("other title") << 6 << false << QStringLiteral("Full name");
    }

    void reopenedAlikeKeepsTheViewsLayout()
    {
        // A search form reopens its query for every search: with the same columns the views
        // are told of rows removed, added and changed, and keep their column layout; other
        // columns reset them.
        QFETCH(int, rowsAfter);
        QFETCH(bool, hideAColumn);
        QFETCH(QString, relabel);
        TMemoryProvider first, second;
        fillProvider(first, 6);
        fillProvider(second, rowsAfter);
        TClientDataSet ds;
        ds.SetProvider(&first);
        TDataSource source;
        source.SetDataSet(&ds);
        DataSetTableModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.SetDataSource(&source);
        ds.Open();
        ds.Last();
        QCOMPARE(model.currentRow(), 5);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy current(&model, &DataSetTableModel::currentRowChanged);
        ds.DisableControls();
        ds.Close();
        ds.SetProvider(&second);
        ds.Open();
        if (hideAColumn)
            ds.FieldByName(QStringLiteral("DUE"))->SetVisible(false);
        if (!relabel.isEmpty())
            ds.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(relabel);
        ds.EnableControls();
        QCOMPARE(resets.count(), hideAColumn || !relabel.isEmpty() ? 1 : 0);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(),
                 relabel.isEmpty() ? QStringLiteral("NAME") : relabel);
        QCOMPARE(model.columnCount(), hideAColumn ? 3 : 4);
        QCOMPARE(model.rowCount(), rowsAfter);
        QCOMPARE(model.data(model.index(rowsAfter - 1, 1)).toString(),
                 QStringLiteral("Name %1").arg(rowsAfter));
        QCOMPARE(model.fieldAt(1), ds.FieldByName(QStringLiteral("NAME")));
        QCOMPARE(model.currentRow(), 0);
        QVERIFY(!current.isEmpty());
        QCOMPARE(current.last().at(0).toInt(), 0);
    }

    // An amount typed into a money cell: read strictly, as the file imports read amounts.
    void typedAmount_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("typed");
        // The value stored, "null" for none, or empty when the text is refused.
        QTest::addColumn<QString>("stored");
        QTest::newRow("groups of three") << 4 << "1,234.5" << "1234.5";
        QTest::newRow("currency sign and parentheses") << 4 << "($5.25)" << "-5.25";
        QTest::newRow("four decimals in a column of four") << 4 << "1.2345" << "1.2345";
        QTest::newRow("blank clears") << 4 << " " << "null";
        QTest::newRow("commas anywhere") << 4 << "12,3,4" << "";
        QTest::newRow("letters") << 4 << "abc" << "";
        QTest::newRow("a third decimal in a column of cents") << 2 << "1,234.567" << "";
        QTest::newRow("decimal comma") << 2 << "12,50" << "";
    }
    void typedAmount()
    {
        QFETCH(int, decimals);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TMemoryProvider provider;
        provider.AddField(QStringLiteral("ID"), ftInteger, 0,
                          TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
        provider.AddField(QStringLiteral("AMOUNT"), ftBCD, decimals).Precision = 18;
        provider.AddRow({Variant(1), Variant(Decimal(7))});
        TClientDataSet ds;
        ds.SetProvider(&provider);
        TDataSource source;
        source.SetDataSet(&ds);
        DataSetTableModel model;
        model.SetDataSource(&source);
        ds.Open();
        const bool taken = model.setData(model.index(0, 1), typed);
        QCOMPARE(taken, !stored.isEmpty());
        TField *amount = ds.FieldByName("AMOUNT");
        if (taken) {
            QCOMPARE(amount->IsNull() ? QStringLiteral("null") : amount->AsCurrency().toString(),
                     stored);
        } else {
            // Refused naming the text and the field; the value stays.
            QVERIFY2(model.LastError().contains(typed) && model.LastError().contains("AMOUNT"),
                     qPrintable(model.LastError()));
            QCOMPARE(amount->AsCurrency(), Decimal(7));
        }
    }
};

QTEST_GUILESS_MAIN(TestDataSetModel)
#include "tst_dataset_model.moc"
