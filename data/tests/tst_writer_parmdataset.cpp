// The parameter dataset: name/value rows of the master's current row shown as records with one
// field per structure row, edited as records and written back as value rows.

#include "data/core/zbvParmDataset.h"

#include <QtTest>

namespace {

// Checks a dataset that gathers name/value rows into records, one per member and history date, and
// splits edited records back into such rows. Fixture links a master, a structure table and a value
// table to parm; tests add rows with valueRow, open parm, edit through f, and compare the stored
// rows through allRows. addField names and sizes a field before attaching it to its dataset, and
// the fields of the plain tables must be there before CreateDataSet builds the table from them.
TField *addField(TDataSet *ds, TField *f, const QString &name, int size = 0)
{
    f->SetFieldName(name);
    if (size)
        f->SetSize(size);
    f->SetDataSet(ds);
    return f;
}

/// A member master, a history structure (NOTE text, SCORE integer, PRESENT Boolean) and the
/// value rows keyed by member, history date and code.
struct Fixture
{
    // parm is declared last and so destroyed first, while the tables and the data source it points
    // to still exist.
    TClientDataSet master;
    TDataSource masterSource;
    TClientDataSet structure;
    TzbvCustomClientDataset values;
    TzbvParmDataset parm;

    Fixture()
    {
        master.setObjectName(QStringLiteral("Master"));
        addField(&master, new TIntegerField(&master), QStringLiteral("MEMBER_ID"));
        master.CreateDataSet();
        // Two members, so tests can check that rows of member 2 stay out of sight and untouched
        // while member 1 is current.
        for (int id : {1, 2})
            master.AppendRecord({Variant(id)});
        // Appending leaves the cursor on the last row; the tests expect member 1 to be current
        // when parm opens.
        master.First();
        masterSource.SetDataSet(&master);

        structure.setObjectName(QStringLiteral("Structure"));
        addField(&structure, new TStringField(&structure), QStringLiteral("CODE"), 40);
        addField(&structure, new TIntegerField(&structure), QStringLiteral("DATA_TYPE"));
        structure.CreateDataSet();
        // The type is stored as the number of the field type. The order of these rows matters too:
        // structureFromTable expects the fields to be made in it.
        structure.AppendRecord({Variant(QStringLiteral("NOTE")), Variant(int(ftString))});
        structure.AppendRecord({Variant(QStringLiteral("SCORE")), Variant(int(ftInteger))});
        structure.AppendRecord({Variant(QStringLiteral("PRESENT")), Variant(int(ftBoolean))});

        addField(&values, new TIntegerField(&values), QStringLiteral("MEMBER_ID"));
        addField(&values, new TDateField(&values), QStringLiteral("HIST_DATE"));
        addField(&values, new TStringField(&values), QStringLiteral("CODE"), 40);
        // Values of every type share this text column, so a number or a Boolean is kept as text,
        // such as "7" or "False".
        addField(&values, new TStringField(&values), QStringLiteral("VALUE"), 255);
        values.CreateDataSet();

        parm.setObjectName(QStringLiteral("Parm"));
        parm.SetValueTable(&values);
        parm.SetStructureTable(&structure);
        parm.SetParmMasterDataSource(&masterSource);
        // Together with the extra key below, this makes up the key of a record: rows that agree in
        // MEMBER_ID and HIST_DATE become one record. The member comes from the master, the date
        // from the record itself.
        parm.SetMasterKeyFieldNames(QStringLiteral("MEMBER_ID"));
        parm.SetExtraKeyFieldNames(QStringLiteral("HIST_DATE"));
        parm.SetParmCodeFieldName(QStringLiteral("CODE"));
        parm.SetParmValueFieldName(QStringLiteral("VALUE"));
        parm.SetStructCodeFieldName(QStringLiteral("CODE"));
        parm.SetStructCodeTypeFieldName(QStringLiteral("DATA_TYPE"));
        // The key fields are the form's own; the value fields come from the structure.
        parm.SetAutoStructureRebuild(false);
        addField(&parm, new TIntegerField(&parm), QStringLiteral("MEMBER_ID"));
        addField(&parm, new TDateField(&parm), QStringLiteral("HIST_DATE"));
        addField(&parm, new TStringField(&parm), QStringLiteral("NOTE"), 255);
        addField(&parm, new TIntegerField(&parm), QStringLiteral("SCORE"));
        addField(&parm, new TBooleanField(&parm), QStringLiteral("PRESENT"));
    }

    void valueRow(int member, QDate date, const QString &code, const QString &value)
    {
        values.AppendRecord(
            {Variant(member), Variant(TDateTime::fromDate(date)), Variant(code), Variant(value)});
    }

    /// Every value row as "member date code=value", sorted.
    QStringList allRows()
    {
        // The value table may still be limited to one member's rows; without this the list would
        // miss the others. The cursor of values is left at the end.
        values.CancelRange();
        // The three strings go into one arg call, so a percent sign followed by a digit inside a
        // value is not taken for a placeholder.
        QStringList out;
        for (values.First(); !values.Eof(); values.Next())
            out << QStringLiteral("%1 %2 %3=%4")
                       .arg(values.FieldByName(QStringLiteral("MEMBER_ID"))->AsInteger())
                       .arg(values.FieldByName(QStringLiteral("HIST_DATE"))
                                ->AsDateTime()
                                .toDate()
                                .toString(Qt::ISODate),
                            values.FieldByName(QStringLiteral("CODE"))->AsString(),
                            values.FieldByName(QStringLiteral("VALUE"))->AsString());
        // Makes the result independent of the order in which the rows were written.
        out.sort();
        return out;
    }

    // Looks the field up anew each time, so no pointer outlives a rebuild of parm's fields.
    TField *f(const char *name) { return parm.FieldByName(QString::fromLatin1(name)); }
};

const QDate Jan(2024, 1, 31);
const QDate Feb(2024, 2, 29);

} // namespace

class TestWriterParmDataset : public QObject
{
    Q_OBJECT

private slots:
    void emptyMasterThenFirstPost();
    void recordsPerExtraKeyInOrder();
    void editWritesValueRowsBack();
    void extraKeyChangeMovesRows();
    void deleteRemovesValueRows();
    void followsTheMaster();
    void configurationErrors_data();
    void configurationErrors();
    void structureFromTable();
};

// With no value rows for the member, parm opens empty but still takes an insert. The filled fields
// NOTE and SCORE become two rows, and PRESENT, left null, becomes none.
void TestWriterParmDataset::emptyMasterThenFirstPost()
{
    Fixture fx;
    fx.parm.Open();
    QVERIFY(fx.parm.IsEmpty());
    QVERIFY(!fx.parm.ValuesExist());

    fx.parm.Insert();
    // The test has to set the date, since the master supplies MEMBER_ID alone.
    fx.f("HIST_DATE")->SetAsDateTime(TDateTime::fromDate(Jan));
    fx.f("NOTE")->SetAsString(QStringLiteral("late"));
    fx.f("SCORE")->SetAsInteger(7);
    fx.parm.Post();
    // The field left null made no row; the new record took the master's key.
    QCOMPARE(fx.allRows(), QStringList({QStringLiteral("1 2024-01-31 NOTE=late"),
                                        QStringLiteral("1 2024-01-31 SCORE=7")}));
    QCOMPARE(fx.f("MEMBER_ID")->AsInteger(), 1);
}

// Five value rows give two records: member 2's row is left out, and the four others fall under two
// dates. February is stored first, yet January comes first in parm. The code score finds the field
// SCORE in spite of its case, and RETIRED_CODE, which has no structure row, gives no field but
// stays stored.
void TestWriterParmDataset::recordsPerExtraKeyInOrder()
{
    Fixture fx;
    fx.valueRow(1, Feb, QStringLiteral("SCORE"), QStringLiteral("9"));
    fx.valueRow(1, Jan, QStringLiteral("score"), QStringLiteral("4"));
    fx.valueRow(1, Jan, QStringLiteral("PRESENT"), QStringLiteral("True"));
    fx.valueRow(1, Jan, QStringLiteral("RETIRED_CODE"), QStringLiteral("kept"));
    fx.valueRow(2, Jan, QStringLiteral("SCORE"), QStringLiteral("1"));
    fx.parm.Open();
    QCOMPARE(fx.parm.RecordCount(), 2);
    QCOMPARE(fx.f("HIST_DATE")->AsDateTime().toDate(), Jan);
    QCOMPARE(fx.f("SCORE")->AsInteger(), 4);
    QCOMPARE(fx.f("PRESENT")->AsBoolean(), true);
    QVERIFY(fx.f("NOTE")->IsNull());
    QVERIFY(fx.parm.ValuesExist());
    fx.parm.Next();
    QCOMPARE(fx.f("HIST_DATE")->AsDateTime().toDate(), Feb);
    QCOMPARE(fx.f("SCORE")->AsInteger(), 9);
    QVERIFY(fx.f("PRESENT")->IsNull());
    QVERIFY(fx.allRows().contains(QStringLiteral("1 2024-01-31 RETIRED_CODE=kept")));
}

// One post covers each kind of change: the cleared SCORE loses its row, NOTE is rewritten, PRESENT
// gets a new row, and RETIRED_CODE, which parm cannot show, must be left as it is.
void TestWriterParmDataset::editWritesValueRowsBack()
{
    Fixture fx;
    fx.valueRow(1, Jan, QStringLiteral("SCORE"), QStringLiteral("4"));
    fx.valueRow(1, Jan, QStringLiteral("NOTE"), QStringLiteral("old"));
    fx.valueRow(1, Jan, QStringLiteral("RETIRED_CODE"), QStringLiteral("kept"));
    fx.parm.Open();
    fx.parm.Edit();
    fx.f("SCORE")->Clear();
    fx.f("NOTE")->SetAsString(QStringLiteral("O'Neil's note"));
    // False is a value and not a null, so it must be stored as a row of its own.
    fx.f("PRESENT")->SetAsBoolean(false);
    fx.parm.Post();
    QCOMPARE(fx.allRows(), QStringList({QStringLiteral("1 2024-01-31 NOTE=O'Neil's note"),
                                        QStringLiteral("1 2024-01-31 PRESENT=False"),
                                        QStringLiteral("1 2024-01-31 RETIRED_CODE=kept")}));

    // Reopening reads back what was written.
    fx.parm.Close();
    fx.parm.Open();
    QCOMPARE(fx.parm.RecordCount(), 1);
    QCOMPARE(fx.f("NOTE")->AsString(), QStringLiteral("O'Neil's note"));
    QCOMPARE(fx.f("PRESENT")->AsBoolean(), false);
    QVERIFY(fx.f("SCORE")->IsNull());
}

// Changing the date changes the key of the whole record, so all its value rows must move from
// January to March, RETIRED_CODE with them although no field shows it. Left behind, it would form
// a January record of its own. February is not touched.
void TestWriterParmDataset::extraKeyChangeMovesRows()
{
    Fixture fx;
    fx.valueRow(1, Jan, QStringLiteral("SCORE"), QStringLiteral("4"));
    fx.valueRow(1, Jan, QStringLiteral("RETIRED_CODE"), QStringLiteral("kept"));
    fx.valueRow(1, Feb, QStringLiteral("SCORE"), QStringLiteral("9"));
    fx.parm.Open();
    fx.parm.Edit();
    fx.f("HIST_DATE")->SetAsDateTime(TDateTime::fromDate(QDate(2024, 3, 31)));
    fx.parm.Post();
    QCOMPARE(fx.allRows(), QStringList({QStringLiteral("1 2024-02-29 SCORE=9"),
                                        QStringLiteral("1 2024-03-31 RETIRED_CODE=kept"),
                                        QStringLiteral("1 2024-03-31 SCORE=4")}));
}

void TestWriterParmDataset::deleteRemovesValueRows()
{
    Fixture fx;
    fx.valueRow(1, Jan, QStringLiteral("SCORE"), QStringLiteral("4"));
    fx.valueRow(1, Jan, QStringLiteral("NOTE"), QStringLiteral("x"));
    fx.valueRow(1, Feb, QStringLiteral("SCORE"), QStringLiteral("9"));
    fx.valueRow(2, Jan, QStringLiteral("SCORE"), QStringLiteral("1"));
    fx.parm.Open();
    // Deletes the January record, the first in date order, and with it both its rows. Member 2 has
    // a row with the same date, so the delete must go by member and date together.
    fx.parm.Delete();
    QCOMPARE(fx.allRows(), QStringList({QStringLiteral("1 2024-02-29 SCORE=9"),
                                        QStringLiteral("2 2024-01-31 SCORE=1")}));
}

void TestWriterParmDataset::followsTheMaster()
{
    Fixture fx;
    fx.valueRow(1, Jan, QStringLiteral("SCORE"), QStringLiteral("4"));
    fx.valueRow(2, Jan, QStringLiteral("SCORE"), QStringLiteral("1"));
    fx.valueRow(2, Feb, QStringLiteral("SCORE"), QStringLiteral("2"));
    fx.parm.Open();
    QCOMPARE(fx.parm.RecordCount(), 1);
    fx.parm.Edit();
    fx.f("NOTE")->SetAsString(QStringLiteral("pending"));
    // Leaving the master's row posts the pending edit first.
    fx.master.Next();
    // Now shows member 2, whose two dates give two records, with January's SCORE of 1 first. The
    // note edited before the move must be stored under member 1, not under the new master row.
    QCOMPARE(fx.parm.RecordCount(), 2);
    QCOMPARE(fx.f("SCORE")->AsInteger(), 1);
    QVERIFY(fx.allRows().contains(QStringLiteral("1 2024-01-31 NOTE=pending")));
}

// The first column picks which setting the test breaks, and the second is compared with the
// message in full, spaces included, so a change of wording has to be made here as well.
void TestWriterParmDataset::configurationErrors_data()
{
    QTest::addColumn<QString>("broken");
    QTest::addColumn<QString>("message");
    QTest::newRow("no master") << "master"
                               << "ParmMasterDatasource Property is missing for Parm";
    QTest::newRow("no value table") << "values"
                                    << "FValueTable Property is missing for Parm";
    QTest::newRow("no structure") << "structure"
                                  << "StructureTable Property is missing for Parm";
    QTest::newRow("empty structure") << "emptyStructure"
                                     << "No records in StructureTable: Structure";
    QTest::newRow("no code column") << "codeColumn"
                                    << "StructCodeFieldName Property not set or invalid in Parm";
    // 26 letters and 6 digits make 32 characters. The structure's CODE column holds 40, so the row
    // itself can be stored and the refusal comes from parm.
    QTest::newRow("32-character code") << "longCode"
                                       << "Field Name: ABCDEFGHIJKLMNOPQRSTUVWXYZ012345  too long";
    QTest::newRow("no value column")
        << "valueColumn"
        << "ParmValueFieldName has not been set or is not a real fieldname";
}

void TestWriterParmDataset::configurationErrors()
{
    QFETCH(QString, broken);
    QFETCH(QString, message);
    Fixture fx;
    // Each case spoils one setting of an otherwise complete fixture, so the message can only be
    // about that setting.
    if (broken == u"master")
        fx.parm.SetParmMasterDataSource(nullptr);
    else if (broken == u"values")
        fx.parm.SetValueTable(nullptr);
    else if (broken == u"structure")
        fx.parm.SetStructureTable(nullptr);
    else if (broken == u"emptyStructure")
        fx.structure.EmptyDataSet();
    else if (broken == u"codeColumn")
        fx.parm.SetStructCodeFieldName(QStringLiteral("NO_SUCH"));
    else if (broken == u"longCode") {
        // The fixture turns the rebuild off; it is turned on here so that field names are made
        // from the structure's codes.
        fx.structure.AppendRecord(
            {Variant(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")), Variant(int(ftString))});
        fx.parm.SetAutoStructureRebuild(true);
    } else if (broken == u"valueColumn")
        fx.parm.SetParmValueFieldName(QString());
    try {
        fx.parm.Open();
        // This case goes on to write a record, because the value column is needed to store the row
        // for SCORE.
        if (broken == u"valueColumn") {
            fx.parm.Insert();
            fx.f("HIST_DATE")->SetAsDateTime(TDateTime::fromDate(Jan));
            fx.f("SCORE")->SetAsInteger(1);
            fx.parm.Post();
        }
        QFAIL("the configuration must be refused");
    } catch (const Exception &e) {
        // Catching the base class leaves it to the message alone to tell the right error from a
        // wrong one.
        QCOMPARE(e.Message(), message);
    }
}

void TestWriterParmDataset::structureFromTable()
{
    // Without fields of its own the dataset takes every field from the structure table; the
    // keys then must be structure rows too.
    Fixture fx;
    // Deleting a field also takes it off the dataset's list, which is what brings the count down
    // to 0 and ends the loop.
    while (fx.parm.FieldCount() > 0)
        delete fx.parm.Fields()[0];
    // Without fixed fields the two keys have to come from the structure. It now has six rows, but
    // the ftADT one yields no field, so parm ends with 5.
    fx.structure.AppendRecord({Variant(QStringLiteral("MEMBER_ID")), Variant(int(ftInteger))});
    fx.structure.AppendRecord({Variant(QStringLiteral("HIST_DATE")), Variant(int(ftDate))});
    fx.structure.AppendRecord({Variant(QStringLiteral("UNUSED_KIND")), Variant(int(ftADT))});
    fx.parm.SetAutoStructureRebuild(true);
    fx.valueRow(1, Jan, QStringLiteral("SCORE"), QStringLiteral("4"));
    fx.parm.Open();
    QCOMPARE(fx.parm.FieldCount(), 5);
    // The structure has no column for a size, yet NOTE gets 255, the size of the VALUE column that
    // stores it.
    QCOMPARE(fx.parm.FieldByName(QStringLiteral("NOTE"))->Size(), 255);
    QCOMPARE(fx.f("SCORE")->AsInteger(), 4);

    QStringList made;
    fx.parm.OnCreateField = [&](TField *f) { made << f->FieldName(); };
    // Closed first so that CreateFields makes the fields anew. The callback then sees them in the
    // order of the structure rows, with no call for UNUSED_KIND.
    fx.parm.Close();
    fx.parm.CreateFields();
    QCOMPARE(made, QStringList({QStringLiteral("NOTE"), QStringLiteral("SCORE"),
                                QStringLiteral("PRESENT"), QStringLiteral("MEMBER_ID"),
                                QStringLiteral("HIST_DATE")}));
}

QTEST_GUILESS_MAIN(TestWriterParmDataset)
#include "tst_writer_parmdataset.moc"
