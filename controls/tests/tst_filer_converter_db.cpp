// The converter writing district rows through the real single-row writer into a database:
// inserts, updates and the combined actions, a pair that fails while the rest of the row is
// still written, apostrophes in values, and rows read from an imported file.

#include "controls/core/zbvConverterSQLWriterAdapter.h"
#include "controls/core/zbvDatasetConverter.h"
#include "controls/core/zbvImportExportFiler.h"
#include "data/core/zbvSQLWriter.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/dataset/ClientDataSet.h"

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

// Shared by the connection opened in initTestCase, the writer of each District and the query in
// rows(), so that all three reach the same database.
const QString Db = QStringLiteral("Tallyhall32Q");

/// The district file's row (as the filer imports it) and the writer dataset of
/// Test_District_Lookup, paired as the district update pairs them.
struct District
{
    // Members are destroyed in reverse order, so conv goes first, while the two datasets it points
    // to still exist. Keep conv below them.
    TClientDataSet file;
    TzbvSQLWriterDataset lookup;
    TzbvDatasetConverter conv;
    // Kept because tests adjust these pairs after construction: keysByEvents hooks all three, and
    // importedFileWritten turns on upper case for office.
    TFieldConvertItem *zip, *office, *low;

    District()
    {
        // Wider than the column, as a hand-edited file may be: the pair's trimming makes it fit.
        file.FieldDefs().Add(QStringLiteral("ZIP"), ftString, 8);
        file.FieldDefs().Add(QStringLiteral("LOW"), ftString, 4);
        file.FieldDefs().Add(QStringLiteral("HIGH"), ftString, 4);
        file.FieldDefs().Add(QStringLiteral("OFFICE"), ftString, 1);
        file.FieldDefs().Add(QStringLiteral("DIST"), ftString, 5);
        file.FieldDefs().Add(QStringLiteral("COUNT"), ftString, 6);
        file.CreateDataSet();
        for (const char *name : {"ZIP", "OFFICE", "PLUS4_HIGH", "PLUS4_LOW", "DISTRICT"}) {
            auto *f = new TStringField(&lookup);
            f->SetFieldName(QString::fromLatin1(name));
            // The width follows from the first letter of the name: O gives 1, D and Z give 5, and
            // the two PLUS4 names fall through to 4. These match the CHAR and VARCHAR widths of
            // the table, so a new column needs its initial checked here.
            f->SetSize(name[0] == 'O' ? 1 : name[0] == 'D' || name[0] == 'Z' ? 5 : 4);
            f->SetDataSet(&lookup);
        }
        // ADDRESSES gets a field but no pair here. Tests that do not pair it themselves therefore
        // expect NULL, shown as "-", in the last column.
        auto *count = new TSmallintField(&lookup);
        count->SetFieldName(QStringLiteral("ADDRESSES"));
        count->SetDataSet(&lookup);
        lookup.SQLWriter()->SetDBName(Db);
        lookup.SQLWriter()->SetTableName(QStringLiteral("Test_District_Lookup"));

        conv.SetDatasetA(&file);
        conv.SetDatasetB(&lookup);
        conv.SetSQLWriterDataset(&lookup);
        // The order of the pairs fixes their index in ConvertList: these five take 0 to 4, so a
        // pair added by a test becomes Items(5), which failingPairReportedRowStillWritten relies
        // on.
        zip = pair("ZIP", "ZIP");
        office = pair("OFFICE", "OFFICE");
        pair("HIGH", "PLUS4_HIGH");
        low = pair("LOW", "PLUS4_LOW");
        pair("DIST", "DISTRICT");
    }
    // Looks up both fields by name and returns the new item, so that a caller can set its options
    // or events.
    TFieldConvertItem *pair(const char *a, const char *b)
    {
        return conv.ConvertList()->Add(file.FieldByName(QString::fromLatin1(a)),
                                       lookup.FieldByName(QString::fromLatin1(b)));
    }
    void keysByName()
    {
        // "zip" is in lower case while the field is named ZIP, so this list relies on names being
        // matched without regard to case.
        conv.SQLWriterAdapter()->SetKeyFields(
            {QStringLiteral("zip"), QStringLiteral("OFFICE"), QStringLiteral("PLUS4_LOW")});
    }
    /// The keys marked by the pairs' own convert events instead of the adapter's key list.
    void keysByEvents()
    {
        // The handler captures this, so the District must stay at its address while the events are
        // set.
        for (TFieldConvertItem *item : {zip, office, low})
            item->OnConvertAtoB = [this](TObject *, TField *a, TField *b) {
                // The key is trimmed here as well: the file may hold " 10001" while the table
                // holds "10001", and an update finds the row only if the two are equal.
                lookup.SQLWriter()->SetKeyField(b, a->AsString().trimmed());
            };
    }
    void add(const QString &zipValue, const QString &lowValue, const QString &dist,
             const QString &count = QString())
    {
        // Values go in by position, in the order of the FieldDefs: ZIP, LOW, HIGH, OFFICE, DIST,
        // COUNT. HIGH and OFFICE are constant, so two rows with the same ZIP and LOW have the same
        // primary key.
        file.AppendRecord({Variant(zipValue), Variant(lowValue), Variant(QStringLiteral("9999")),
                           Variant(QStringLiteral("A")), Variant(dist), Variant(count)});
    }
    /// Writes every row of the file with `action`.
    void writeAll(TSQLAction action)
    {
        // AppendRecord leaves the cursor on the last row, so the walk has to start with First().
        for (file.First(); !file.Eof(); file.Next())
            conv.ConvertOneSQLWriterRecord(action);
    }
};

} // namespace

class ConverterDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void actionsOverTwoPasses_data();
    void actionsOverTwoPasses();
    void statementErrorPassesToCaller();
    void failingPairReportedRowStillWritten();
    void importedFileWritten();
    void convertRecordInsertsThroughWriter();
    void freedWriterDatasetForgotten();

private:
    QStringList rows();

    // Declared before m_c so that the connection is destroyed before the database it was opened
    // on, even if cleanupTestCase does not run.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    QTemporaryDir m_dir;
};

void ConverterDbTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = std::make_unique<TestDatabase>();
    // The primary key is what makes a repeated insert fail. The insert-else-update rows and
    // statementErrorPassesToCaller depend on it.
    run(*m_db,
        QStringLiteral(
            "CREATE TABLE Test_District_Lookup (ZIP CHAR(5) NOT NULL, OFFICE CHAR(1) NOT NULL, "
            "PLUS4_HIGH CHAR(4), PLUS4_LOW CHAR(4) NOT NULL, DISTRICT VARCHAR(5), "
            "ADDRESSES SMALLINT, PRIMARY KEY (ZIP, OFFICE, PLUS4_LOW))"));
    m_c = std::make_unique<Connected>(*m_db, Db);
}

void ConverterDbTest::cleanupTestCase()
{
    // The connection is closed before its database goes away.
    m_c.reset();
    m_db.reset();
}

void ConverterDbTest::init()
{
    if (!m_c)
        return;
    // A test that stopped inside a transaction would leave it open for the next one; rolling back
    // first lets the delete start outside it.
    if (m_c->database->InTransaction())
        m_c->database->Rollback();
    m_c->database->ExecuteDirect(QStringLiteral("delete from Test_District_Lookup"));
}

/// "ZIP|OFFICE|HIGH|LOW|DISTRICT|ADDRESSES" per row, in key order; NULL shows as "-".
QStringList ConverterDbTest::rows()
{
    TLiteQuery q;
    q.SetDatabaseName(Db);
    q.SQL().SetText(QStringLiteral("select ZIP, OFFICE, PLUS4_HIGH, PLUS4_LOW, DISTRICT, ADDRESSES "
                                   "from Test_District_Lookup order by ZIP, OFFICE, PLUS4_LOW"));
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        QStringList cols;
        // The bound of 6 is the number of columns in the select above and has to change with it.
        for (int i = 0; i < 6; ++i)
            cols << (q.Fields()[i]->IsNull() ? QStringLiteral("-") : q.Fields()[i]->AsString());
        out << cols.join(u'|');
    }
    q.Close();
    return out;
}

void ConverterDbTest::actionsOverTwoPasses_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("keysByEvents");
    QTest::addColumn<QStringList>("afterFirst");
    QTest::addColumn<QStringList>("afterSecond");
    const QStringList first{"10001|A|9999|0001|O'NE|-", "10002|A|9999|0002|D2|-"};
    // The second pass sends 10001 with a new district and 10003 as a new row. 10002 is not in that
    // file and has to stay as it was.
    const QStringList second{"10001|A|9999|0001|D'7|-", "10002|A|9999|0002|D2|-",
                             "10003|A|9999|0003|D3|-"};
    QTest::newRow("update else insert") << int(tsaUpdateElseInsert) << false << first << second;
    QTest::newRow("insert else update") << int(tsaInsertElseUpdate) << false << first << second;
    QTest::newRow("update else insert, keys by events")
        << int(tsaUpdateElseInsert) << true << first << second;
    QTest::newRow("insert else update, keys by events")
        << int(tsaInsertElseUpdate) << true << first << second;
    // An update alone finds no rows to change and adds none.
    QTest::newRow("update") << int(tsaUpdate) << false << QStringList() << QStringList();
}

void ConverterDbTest::actionsOverTwoPasses()
{
    QFETCH(int, action);
    QFETCH(bool, keysByEvents);
    QFETCH(QStringList, afterFirst);
    QFETCH(QStringList, afterSecond);
    District d;
    if (keysByEvents)
        d.keysByEvents();
    else
        d.keysByName();
    // Blanks around the file's values are trimmed by default; the apostrophe goes in as data.
    d.add(QStringLiteral(" 10001"), QStringLiteral("0001"), QStringLiteral("O'NE "));
    d.add(QStringLiteral("10002"), QStringLiteral("0002"), QStringLiteral("D2"));
    d.writeAll(TSQLAction(action));
    QCOMPARE(rows(), afterFirst);

    // The next file changes one district and brings a new row.
    d.file.EmptyDataSet();
    d.add(QStringLiteral("10001"), QStringLiteral("0001"), QStringLiteral("D'7"));
    d.add(QStringLiteral("10003"), QStringLiteral("0003"), QStringLiteral("D3"));
    d.writeAll(TSQLAction(action));
    QCOMPARE(rows(), afterSecond);
}

void ConverterDbTest::statementErrorPassesToCaller()
{
    District d;
    d.keysByName();
    d.add(QStringLiteral("10001"), QStringLiteral("0001"), QStringLiteral("D1"));
    d.writeAll(tsaInsert);
    // Only DIST is changed, so the row keeps its key and the second insert collides with the
    // first. D1 in the table afterwards shows that the failed statement changed nothing.
    d.file.First();
    d.file.Edit();
    d.file.FieldByName(QStringLiteral("DIST"))->SetAsString(QStringLiteral("D9"));
    d.file.Post();
    QVERIFY_THROWS_EXCEPTION(Exception, d.conv.ConvertOneSQLWriterRecord(tsaInsert));
    QCOMPARE(rows(), QStringList{"10001|A|9999|0001|D1|-"});
}

void ConverterDbTest::failingPairReportedRowStillWritten()
{
    District d;
    d.keysByName();
    // The sixth pair, text into a smallint: "3" and "4" convert, "many" raises an error inside the
    // pair.
    d.pair("COUNT", "ADDRESSES");
    const QString errorFile = m_dir.filePath(QStringLiteral("district.err"));
    d.conv.SetErrorFile(errorFile);
    QStringList reported;
    d.conv.OnException = [&](TObject *sender, const Exception &, const QString &text) {
        // On a mismatch QCOMPARE returns from this lambda, not from the test. The text is then not
        // added, and the size check further down fails too.
        QCOMPARE(sender, d.conv.ConvertList()->Items(5));
        reported << text;
    };
    // The good row first: neither its mark nor its value may carry over into the failing one.
    d.add(QStringLiteral("10001"), QStringLiteral("0001"), QStringLiteral("D1"),
          QStringLiteral("3"));
    d.add(QStringLiteral("10002"), QStringLiteral("0002"), QStringLiteral("D2"),
          QStringLiteral("many"));
    d.add(QStringLiteral("10003"), QStringLiteral("0003"), QStringLiteral("D3"),
          QStringLiteral("4"));
    d.writeAll(tsaInsertElseUpdate);

    // The row with "many" keeps its other five columns and gets NULL for ADDRESSES, not the 3 of
    // the row before it.
    QCOMPARE(rows(), (QStringList{"10001|A|9999|0001|D1|3", "10002|A|9999|0002|D2|-",
                                  "10003|A|9999|0003|D3|4"}));
    QCOMPARE(reported.size(), 1);
    QVERIFY2(reported[0].contains(QStringLiteral(".  COUNT=many.  ADDRESSES=")),
             qPrintable(reported[0]));
    QFile f(errorFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The error file has to hold exactly the one reported text and a CR LF, so a second entry or a
    // heading would fail here.
    QCOMPARE(QString::fromUtf8(f.readAll()), reported[0] + QStringLiteral("\r\n"));
}

void ConverterDbTest::importedFileWritten()
{
    const QString name = m_dir.filePath(QStringLiteral("district.csv"));
    {
        // The inner block closes the file, and so flushes it, before the filer opens it for
        // reading.
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The columns stand in the order of the FieldDefs in District, since the header line is
        // skipped and not used for matching. The apostrophes and the bracket in DIST have to reach
        // the table as plain text.
        f.write("\"ZIP\",\"LOW\",\"HIGH\",\"OFFICE\",\"DIST\",\"COUNT\"\r\n"
                "\"10001\",\"0001\",\"0500\",\"a\",\"O'BR\",\"12\"\r\n"
                "\"10002\",\"0002\",\"0600\",\"b\",\"x');\",\"1\"\r\n");
    }
    District d;
    d.keysByName();
    // The file holds "a" and "b"; the table is expected to hold A and B.
    d.office->MakeUpperCase = true;
    TzbvImportExportFiler in;
    in.SetFileName(name);
    in.SetDataset(&d.file);
    in.SetFileFormat(iefDelimited);
    // The separator is the quote put around values. The comma between values is the delimiter,
    // left at its default.
    in.SetSeparator(u'"');
    in.SetIgnoreFirstRecord(true);
    in.ImportData();
    QCOMPARE(d.file.RecordCount(), 2);
    d.writeAll(tsaUpdateElseInsert);
    QCOMPARE(rows(), (QStringList{"10001|A|0500|0001|O'BR|-", "10002|B|0600|0002|x');|-"}));
}

void ConverterDbTest::convertRecordInsertsThroughWriter()
{
    District d;
    d.add(QStringLiteral("10001"), QStringLiteral("0001"), QStringLiteral("D1"));
    d.file.First();
    d.lookup.CreateDataSet();
    // A fresh writer dataset still carries every field's default mark, so the whole row goes in.
    try {
        // No key fields are set, because this path inserts the row. The exception is caught just
        // to put its message into the test output.
        d.conv.ConvertOneRecordAtoB();
    } catch (const Exception &e) {
        QFAIL(qPrintable(e.Message()));
    }
    QCOMPARE(rows(), QStringList{"10001|A|9999|0001|D1|-"});
}

void ConverterDbTest::freedWriterDatasetForgotten()
{
    TzbvDatasetConverter conv;
    {
        TzbvSQLWriterDataset gone;
        conv.SetSQLWriterDataset(&gone);
        QCOMPARE(conv.SQLWriterDataset(), &gone);
        // Shows that a writer was there, so that the null checks after the block prove it was
        // dropped when the dataset was destroyed.
        QVERIFY(conv.SQLWriter());
    }
    QVERIFY(!conv.SQLWriterDataset());
    QVERIFY(!conv.SQLWriter());
    try {
        conv.ConvertOneSQLWriterRecord(tsaInsert);
        QFAIL("no writer");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), converter_messages::SNoWriter);
    }
}

// The .moc include is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(ConverterDbTest)
#include "tst_filer_converter_db.moc"
