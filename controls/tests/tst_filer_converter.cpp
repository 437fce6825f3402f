/*
 * Checks a converter that carries one record at a time between two datasets, or from a dataset to
 * a SQL writer, along a list of field pairs. Apart from the one for Justify, each test builds a
 * Pair, whose constructor joins a converter to two in-memory datasets and puts one row into A.
 * Tests then add field pairs, run a record and look at B, at the reported errors or at the calls
 * that WriterDouble noted. The converter needs its datasets or its writer set before a run, and
 * its references become null when these are destroyed.
 */
#include "controls/core/zbvDatasetConverter.h"
#include "platform/dataset/ClientDataSet.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace converter_messages;

namespace {

/// Records what the converter asks of the SQL writer.
class WriterDouble : public TzbvConverterSQLWriter
{
public:
    QStringList calls;
    void Clear() override { calls << QStringLiteral("Clear"); }
    void SetField(TField *Field, const QString &Value) override
    {
        calls << Field->FieldName() + u'=' + Value;
    }
    void Update() override { calls << QStringLiteral("Update"); }
    void Insert() override { calls << QStringLiteral("Insert"); }
    // Notes the field and the flag as text, with false as 0, and returns a number that no other
    // action gives. That lets a test see that the converter hands this result on to its caller.
    int InsertRandomInteger(TField *RandomField, bool AllowNegative) override
    {
        calls << QStringLiteral("InsertRandom %1 %2")
                     .arg(RandomField->FieldName())
                     .arg(AllowNegative);
        return 4711;
    }
    void InsertElseUpdate() override { calls << QStringLiteral("InsertElseUpdate"); }
    void UpdateElseInsert() override { calls << QStringLiteral("UpdateElseInsert"); }
};

/// A district row (A) and a lookup row (B) as the district update uses them.
struct Pair
{
    TClientDataSet a, b;
    TzbvDatasetConverter conv;
    Pair()
    {
        conv.setObjectName(QStringLiteral("DistConv"));
        a.FieldDefs().Add(QStringLiteral("ZIP"), ftString, 10);
        a.FieldDefs().Add(QStringLiteral("COUNT"), ftString, 10);
        a.FieldDefs().Add(QStringLiteral("OFFICE"), ftString, 5);
        // B differs from A in three ways: ZIP is 5 wide and not 10, COUNT is an integer and not
        // text, and office is in lower case. The justify, error and name-matching checks depend on
        // these differences.
        b.FieldDefs().Add(QStringLiteral("ZIP"), ftString, 5);
        b.FieldDefs().Add(QStringLiteral("COUNT"), ftInteger);
        b.FieldDefs().Add(QStringLiteral("office"), ftString, 5);
        a.CreateDataSet();
        b.CreateDataSet();
        conv.SetDatasetA(&a);
        conv.SetDatasetB(&b);
        // Each value exercises one rule: "  12 " needs trimming, "x7" can't become an integer, and
        // "ab" shows upper-casing. B starts without a row.
        a.AppendRecord({Variant(QStringLiteral("  12 ")), Variant(QStringLiteral("x7")),
                        Variant(QStringLiteral("ab"))});
    }
    TField *fa(const char *n) { return a.FieldByName(QString::fromLatin1(n)); }
    TField *fb(const char *n) { return b.FieldByName(QString::fromLatin1(n)); }
};

} // namespace

class ConverterTest : public QObject
{
    Q_OBJECT

private slots:
    void justify_data();
    void justify();
    void convertTrimsJustifiesAndReportsFailedPair();
    void updateSkipsNullSourcesWhileConvertWritesEmpty();
    void incompletePairStopsTheRecord();
    void defaultListPairsExactNamesOnly();
    void writerGetsPairsAndAction_data();
    void writerGetsPairsAndAction();
    void displayNameAndFreedFields();

private:
    QTemporaryDir m_dir;
};

void ConverterTest::justify_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expected");
    QTest::newRow("right") << "12"
                           << "R" << 5 << "   12";
    QTest::newRow("left") << "12"
                          << "L" << 5 << "12   ";
    // Text that is too long loses its right end even when justified to the right: seven characters
    // cut to 5 leave "12345".
    QTest::newRow("cut") << "1234567"
                         << "R" << 5 << "12345";
    QTest::newRow("empty stays empty") << ""
                                       << "R" << 5 << "";
}

void ConverterTest::justify()
{
    QFETCH(QString, s);
    QFETCH(QString, side);
    QFETCH(int, size);
    QFETCH(QString, expected);
    QCOMPARE(Justify(s, side.at(0), size), expected);
}

void ConverterTest::convertTrimsJustifiesAndReportsFailedPair()
{
    Pair p;
    // "  12 " is trimmed to "12" and then padded on the left to the 5 characters of B's ZIP,
    // giving "   12".
    p.conv.ConvertList()->Add(p.fa("ZIP"), p.fb("ZIP"))->RightJustify = true;
    p.conv.ConvertList()->Add(p.fa("COUNT"), p.fb("COUNT"));
    TFieldConvertItem *office = p.conv.ConvertList()->Add(p.fa("OFFICE"), p.fb("office"));
    office->MakeUpperCase = true;
    office->OnBeforeWriteToField = [](TObject *, TConvertDirection d, QString &v) {
        v += d == cdAtoB ? QStringLiteral("!") : QStringLiteral("?");
    };
    const QString errorFile = m_dir.filePath(QStringLiteral("errors.txt"));
    p.conv.SetErrorFile(errorFile);
    QStringList reported;
    p.conv.OnException = [&](TObject *sender, const Exception &, const QString &text) {
        QCOMPARE(sender, p.conv.ConvertList()->Items(1));
        reported << text;
    };
    p.conv.ConvertOneRecordAtoB();

    QCOMPARE(p.b.RecordCount(), 1);
    QCOMPARE(p.fb("ZIP")->AsString(), QStringLiteral("   12"));
    // The failed pair leaves its target null and doesn't stop the others: the office pair after it
    // is still written and B gains its record.
    QVERIFY(p.fb("COUNT")->IsNull());
    QCOMPARE(p.fb("office")->AsString(), QStringLiteral("AB!"));
    QCOMPARE(reported.size(), 1);
    // The text ends with name and value of the source and then of the target, whose value is empty
    // as nothing was written.
    QVERIFY2(reported[0].endsWith(QStringLiteral(".  COUNT=x7.  COUNT=")), qPrintable(reported[0]));
    QFile f(errorFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), (reported[0] + QStringLiteral("\r\n")).toUtf8());
}

void ConverterTest::updateSkipsNullSourcesWhileConvertWritesEmpty()
{
    Pair p;
    p.conv.ConvertList()->Add(p.fa("ZIP"), p.fb("ZIP"));
    p.conv.ConvertList()->Add(p.fa("OFFICE"), p.fb("office"))->MakeUpperCase = true;
    p.b.AppendRecord(
        {Variant(QStringLiteral("99999")), Variant(1), Variant(QStringLiteral("keep"))});
    p.a.Edit();
    p.fa("OFFICE")->Clear();
    p.fa("ZIP")->SetAsString(QStringLiteral("z1 "));
    p.a.Post();
    // An update writes into B's current record. It skips the null OFFICE, so 'keep' stays, and it
    // leaves the blank in "z1 ", which the convert below trims to "z1" in a second record.
    p.conv.UpdateOneRecordAtoB();
    QCOMPARE(p.b.State(), dsBrowse);
    QCOMPARE(p.fb("ZIP")->AsString(), QStringLiteral("z1 "));
    QCOMPARE(p.fb("office")->AsString(), QStringLiteral("keep"));

    p.conv.ConvertOneRecordAtoB();
    QCOMPARE(p.b.RecordCount(), 2);
    QCOMPARE(p.fb("office")->AsString(), QString());
    QCOMPARE(p.fb("ZIP")->AsString(), QStringLiteral("z1"));
}

void ConverterTest::incompletePairStopsTheRecord()
{
    Pair p;
    p.conv.ConvertList()->Add(p.fa("ZIP"), nullptr);
    try {
        p.conv.ConvertOneRecordAtoB();
        QFAIL("an incomplete pair must stop the record");
    } catch (const dsConvertException &e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("Fields must be assigned or OnConvert event coded. "
                                "Converter: DistConv. FromField: ZIP. ToField: Not Entered."));
    }
    // The exception leaves B in insert state with an unposted record, so the caller has to cancel
    // it before trying again.
    QCOMPARE(p.b.State(), dsInsert);
    p.b.Cancel();
    p.conv.SetIgnoreIncompleteItems(true);
    p.conv.ConvertOneRecordAtoB();
    QCOMPARE(p.b.RecordCount(), 1);

    TzbvDatasetConverter empty;
    try {
        // With nothing set, the source is checked first. With B alone set, a run from B to A gets
        // past that check and fails on the target.
        empty.ConvertOneRecordAtoB();
        QFAIL("no datasets");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SFromDataset);
    }
    empty.SetDatasetB(&p.b);
    try {
        empty.ConvertOneRecordBtoA();
        QFAIL("no A");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SToDataset);
    }
    try {
        empty.CreateDefaultConvertList();
        QFAIL("no A");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SNeedAandB);
    }
    try {
        empty.ConvertOneSQLWriterRecord(tsaInsert);
        QFAIL("no writer");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SNoWriter);
    }
}

void ConverterTest::defaultListPairsExactNamesOnly()
{
    Pair p;
    // One item for each field of A comes first; the default list is then added behind these and
    // doesn't replace them, so its pairs start at index 3.
    p.conv.CreateFieldAList();
    QCOMPARE(p.conv.ConvertList()->Count(), 3);
    p.conv.CreateDefaultConvertList();
    // "OFFICE" and "office" differ: only ZIP and COUNT pair up, after the three existing items.
    QCOMPARE(p.conv.ConvertList()->Count(), 5);
    QCOMPARE(p.conv.ConvertList()->Items(3)->FieldB.data(), p.fb("ZIP"));
    QCOMPARE(p.conv.ConvertList()->Items(4)->FieldB.data(), p.fb("COUNT"));
}

void ConverterTest::writerGetsPairsAndAction_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("result");
    QTest::newRow("update") << int(tsaUpdate) << "Update" << 0;
    QTest::newRow("insert") << int(tsaInsert) << "Insert" << 0;
    QTest::newRow("random") << int(tsaInsertRandom) << "InsertRandom COUNT 0" << 4711;
    QTest::newRow("insert else update") << int(tsaInsertElseUpdate) << "InsertElseUpdate" << 0;
    QTest::newRow("update else insert") << int(tsaUpdateElseInsert) << "UpdateElseInsert" << 0;
}

void ConverterTest::writerGetsPairsAndAction()
{
    QFETCH(int, action);
    QFETCH(QString, last);
    QFETCH(int, result);
    Pair p;
    WriterDouble writer;
    p.conv.SetSQLWriter(&writer);
    p.conv.ConvertList()->Add(p.fa("ZIP"), p.fb("ZIP"));
    p.conv.ConvertList()->Add(p.fa("OFFICE"), p.fb("office"))->MakeUpperCase = true;
    QCOMPARE(p.conv.ConvertOneSQLWriterRecord(TSQLAction(action), p.fb("COUNT")), result);
    // The writer is cleared, then gets the pairs in list order, then the action. "  12 " arrives
    // as "12", trimmed but not padded because RightJustify is off.
    QCOMPARE(writer.calls, (QStringList{"Clear", "ZIP=12", "office=AB", last}));
}

void ConverterTest::displayNameAndFreedFields()
{
    Pair p;
    TFieldConvertItem *item = p.conv.ConvertList()->Add(p.fa("ZIP"), p.fb("COUNT"));
    // The size in brackets appears for the string field and not for the integer one. A missing
    // field shows as a question mark, as the last check proves.
    QCOMPARE(item->GetDisplayName(),
             QStringLiteral("ZIP   (TStringField[10]) <-> COUNT   (TIntegerField)"));
    auto writer = std::make_unique<WriterDouble>();
    p.conv.SetSQLWriter(writer.get());
    writer.reset();
    QVERIFY(!p.conv.SQLWriter());
    {
        TClientDataSet gone;
        p.conv.SetDatasetA(&gone);
    }
    QVERIFY(!p.conv.DatasetA());
    item->FieldA = nullptr;
    QCOMPARE(item->GetDisplayName(), QStringLiteral("? <-> COUNT   (TIntegerField)"));
}

QTEST_GUILESS_MAIN(ConverterTest)
#include "tst_filer_converter.moc"
