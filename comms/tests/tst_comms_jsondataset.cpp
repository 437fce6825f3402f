// The JSON record set on a real table (a live query on an embedded database) and on a client
// dataset in memory: packets and the record limit, saves by key, deletes, a failing array
// element, the texts it writes and the template of a new record.

#include "comms/core/BaseJsonDataSet.h"
#include "data/core/NoBDE.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/dataset/ClientDataSet.h"

#include <QtTest>

namespace tst_comms_jsondataset {

// Passed as the class name to the JSON record sets, and it shows up again in their error texts, as
// in "Unable to locate Row for deletion".
const QString SClass = QStringLiteral("Row");

/// A client dataset in memory: CODE (text key), NAME (required text), QTY (integer).
std::unique_ptr<TClientDataSet> memoryRows(const QString &codeName = QStringLiteral("CODE"))
{
    auto cds = std::make_unique<TClientDataSet>();
    cds->FieldDefs().Add(codeName, ftString, 10);
    // The fourth argument makes NAME a required field. The failing array test depends on it,
    // because a null NAME is what stops its second element.
    cds->FieldDefs().Add(QStringLiteral("NAME"), ftString, 40, true);
    cds->FieldDefs().Add(QStringLiteral("QTY"), ftInteger);
    cds->CreateDataSet();
    return cds;
}

// The values go in by position, so their order has to match the field definitions of memoryRows:
// key, NAME, QTY.
void addJsonRow(TDataSet &ds, const QString &code, const QString &name, const Variant &qty = 1)
{
    ds.AppendRecord({Variant(code), Variant(name), qty});
}

/// The records of a JSON array text, parsed back.
std::unique_ptr<TJSONArray> parsed(const QString &text)
{
    return StrToJsonArray(text, QStringLiteral("test"));
}

// The cast is unchecked, so the caller must pass an array element that is a JSON object.
QString member(const TJSONValue *record, const QString &name)
{
    return JsonGetString(static_cast<const TJSONObject *>(record), name);
}

/// Names of the records in the dataset, in order ("A=x B=y").
QString contents(TDataSet &ds, const QString &key = QStringLiteral("CODE"))
{
    // Walks the dataset and so leaves its cursor at the end. A record with an empty key shows as
    // "=new", and an empty dataset gives an empty text.
    QStringList rows;
    for (ds.First(); !ds.Eof(); ds.Next())
        rows << ds.FieldByName(key)->AsString() + QLatin1Char('=') +
                    ds.FieldByName(QStringLiteral("NAME"))->AsString();
    return rows.join(QLatin1Char(' '));
}

} // namespace tst_comms_jsondataset

using namespace tst_comms_jsondataset;
using namespace json_dataset_messages;

// The table tests share one database that init refills before each test function, so they may
// change rows freely. The memory tests build their own client dataset and leave the table alone.
class CommsJsonDataSetTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built from *m_db, and declared after it so that it is also destroyed before it.
    std::unique_ptr<facadetest::Connected> m_c;

    std::unique_ptr<TQuery> table()
    {
        auto q = std::make_unique<TQuery>();
        q->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        // The saves write through this query, so its result has to be updatable and not a
        // read-only snapshot.
        q->SetRequestLive(true);
        // The order by ID fixes which record comes first and which records fall into each packet.
        // The packet and text tests compare exact IDs and would be unstable without it.
        q->SQL().SetText(
            QStringLiteral("select ID, CODE, NAME, AMOUNT from JSON_ROWS order by ID"));
        return q;
    }

    // Counts through the database object and not through the query under test, so the number shows
    // what the table holds and not what the dataset believes.
    int tableCount()
    {
        return m_db->queryValue(QStringLiteral("select count(*) from JSON_ROWS")).toInt();
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>();
        // Two constraints matter later: AMOUNT may not be negative, which lets the database itself
        // refuse an array element, and NAME may not be null, so an inserted record needs a name.
        facadetest::run(*m_db,
                        QStringLiteral("CREATE TABLE JSON_ROWS (ID INTEGER NOT NULL "
                                       "PRIMARY KEY, CODE VARCHAR(10), NAME VARCHAR(40) "
                                       "NOT NULL, AMOUNT NUMERIC(18,4) CHECK (AMOUNT >= 0))"));
        m_c = std::make_unique<facadetest::Connected>(*m_db);
    }

    void init()
    {
        // QtTest calls init before each test function and each data row, so every one starts from
        // the same 25 records.
        facadetest::run(*m_db, QStringLiteral("DELETE FROM JSON_ROWS"));
        // Row 1 becomes ID 1, CODE " K1", NAME "  Name 1 ", AMOUNT 1.5. The blanks are there on
        // purpose: the text test checks which fields keep them and which are trimmed.
        facadetest::run(
            *m_db, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 25) "
                                  "DO BEGIN INSERT INTO JSON_ROWS VALUES (:I, ' K' || :I, "
                                  "'  Name ' || :I || ' ', :I + 0.5); I = I + 1; END END"));
    }

    void cleanupTestCase()
    {
        // The connection object goes first because it was made from the database that the next
        // line destroys.
        m_c.reset();
        m_db.reset();
    }

    void packetsOfARealTable()
    {
        auto q = table();
        TBaseJsonDataSet json(q.get(), SClass);
        json.SetPacketRecords(10);
        QCOMPARE(json.RecordCount(), 25);
        // 25 records at 10 to a packet make two full packets and one of 5, so the division rounds
        // up to 3.
        QCOMPARE(json.NumPackets(), 3);
        QCOMPARE(json.JsonPacketNumbers(), QStringLiteral("[1, 2, 3]"));
        const int sizes[] = {10, 10, 5};
        for (int packet = 1; packet <= 3; ++packet) {
            const auto records = parsed(json.JsonPacket(packet));
            QCOMPARE(records->Count(), sizes[packet - 1]);
            // Packet numbers start at 1, so the first IDs are 1, 11 and 21: for packet 2, (2 - 1)
            // * 10 + 1 = 11.
            QCOMPARE(member(records->Items(0), QStringLiteral("ID")),
                     QString::number((packet - 1) * 10 + 1));
        }
        // A packet past the last one is an empty array and no error.
        QCOMPARE(parsed(json.JsonPacket(4))->Count(), 0);
        // The packet size does not cut JsonInstances, which writes the whole set.
        QCOMPARE(parsed(json.JsonInstances())->Count(), 25);

        // The limit is held against the whole set. With 25 records and a limit of 24 even packet
        // 1, only 10 records long, is refused.
        json.SetMaxRecords(24);
        QVERIFY_THROWS_EXCEPTION(EJsonTooManyRecords, json.JsonInstances());
        QVERIFY_THROWS_EXCEPTION(EJsonTooManyRecords, json.JsonPacket(1));
    }

    void recordLimit_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("refused");
        // The limit itself is still allowed; the first count above it is refused.
        QTest::newRow("100 records, limit 100") << 100 << false;
        QTest::newRow("101 records, limit 100") << 101 << true;
    }

    void recordLimit()
    {
        QFETCH(int, rows);
        QFETCH(bool, refused);
        auto cds = memoryRows();
        for (int i = 1; i <= rows; ++i)
            addJsonRow(*cds, QString::number(i), QStringLiteral("n"));
        TBaseJsonDataSet json(cds.get(), SClass);
        json.SetMaxRecords(100);
        json.SetPacketRecords(50);
        // Both ways of writing must apply the limit. Packet 2 would hold just records 51 to 100,
        // so its refusal at 101 records shows again that the total counts.
        for (const auto &write : std::vector<std::function<QString()>>{
                 [&] { return json.JsonInstances(); }, [&] { return json.JsonPacket(2); }}) {
            try {
                write();
                // Reached only when nothing was thrown, which is right just for the row that stays
                // within the limit.
                QVERIFY(!refused);
            } catch (const EJsonTooManyRecords &e) {
                QVERIFY(refused);
                QCOMPARE(e.Message(), STooManyRecords);
            }
        }
    }

    void textsOfARealRecord()
    {
        auto q = table();
        TBaseJsonDataSet json(q.get(), SClass);
        // Written in lower case although the column is CODE: key names match without regard to
        // case, and being a key is what spares this field the trimming.
        json.SetKeyFields(QStringLiteral("code"));
        // FormatSettings is global. The old value goes back before the comparison, because a
        // failing QCOMPARE returns at once and would leave the decimal comma set for the tests
        // that follow.
        const TFormatSettings saved = FormatSettings;
        FormatSettings.DecimalSeparator = u',';
        const QString record = json.JsonInstance();
        FormatSettings = saved;
        // The text key keeps its blanks, another text field is trimmed, the number has a point.
        QCOMPARE(record,
                 QStringLiteral(R"({ "ID": 1, "CODE": " K1", "NAME": "Name 1", "AMOUNT": 1.5 })"));
        // With this option the record ends in a "_destroy" member, written as false for a record
        // that is present.
        json.SetIncludeDestroy(true);
        QVERIFY(
            json.JsonInstance().endsWith(QStringLiteral(R"("AMOUNT": 1.5, "_destroy": false })")));
    }

    void savesOnARealTable()
    {
        auto q = table();
        TBaseJsonDataSet json(q.get(), SClass);
        json.SetKeyFields(QStringLiteral("ID"));
        // ID 3 exists, so this is an update, and it may leave out the fields it does not change.
        QCOMPARE(json.Save(QStringLiteral(R"({"ID":3,"NAME":"Three"})")),
                 QStringLiteral("{ \"result\":true }"));
        // ID 30 does not exist, so the same call inserts it. The amount arrives as a text and is
        // stored as the number 2.25.
        QCOMPARE(json.Save(QStringLiteral(R"({"ID":30,"NAME":"Thirty","AMOUNT":"2.25"})")),
                 QStringLiteral("{ \"result\":true }"));
        QCOMPARE(tableCount(), 26);
        QCOMPARE(
            m_db->queryValue(QStringLiteral("select NAME from JSON_ROWS where ID = 3")).toString(),
            QStringLiteral("Three"));
        QCOMPARE(m_db->queryValue(QStringLiteral("select AMOUNT from JSON_ROWS where ID = 30"))
                     .toString(),
                 QStringLiteral("2.25"));

        // A failing element: those before it stay written, those after it are not tried.
        // The database refuses the second element's amount.
        const QString answer = json.SaveArray(QStringLiteral(
            R"([{"ID":1,"NAME":"One"},{"ID":2,"NAME":"Two","AMOUNT":-1},{"ID":40,"NAME":"x"}])"));
        QVERIFY2(JsonResultIsFalse(answer), qPrintable(answer));
        // The reason comes from the database, so the test asks only that there is one and does not
        // compare its wording.
        QVERIFY(!JsonResultMessage(answer).isEmpty());
        QCOMPARE(
            m_db->queryValue(QStringLiteral("select NAME from JSON_ROWS where ID = 1")).toString(),
            QStringLiteral("One"));
        // The refused element leaves its record wholly unchanged: the new name was valid by
        // itself, yet the old one stands, blanks included.
        QCOMPARE(
            m_db->queryValue(QStringLiteral("select NAME from JSON_ROWS where ID = 2")).toString(),
            QStringLiteral("  Name 2 "));
        // Still the 25 rows of init plus ID 30; ID 40, behind the failing element, was not
        // inserted.
        QCOMPARE(tableCount(), 26);

        // Deletes in an array: a present row goes, an absent one is no failure.
        QCOMPARE(json.SaveArray(
                     QStringLiteral(R"([{"ID":5,"_destroy":"true"},{"ID":999,"_destroy":true}])")),
                 QStringLiteral("{ \"result\":true }"));
        // ID 5 is gone, so 26 falls to 25. The mark counts both as the text "true" and as the JSON
        // value true.
        QCOMPARE(tableCount(), 25);
        // Delete called directly does report an absent record as a failure, unlike a "_destroy"
        // mark inside an array.
        QCOMPARE(json.Delete(QStringLiteral(R"({"ID":999})")),
                 QStringLiteral("{ \"result\":false , \"message\":\"Unable to locate Row for "
                                "deletion\" }"));
    }

    void keysDecideInsertOrUpdate_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("after");
        // Without a usable key there is nothing to look up, so missing, null and empty keys all
        // insert. The new record has an empty CODE and reads "=new".
        QTest::newRow("key missing") << R"({"NAME":"new"})"
                                     << "A=a B=b =new";
        QTest::newRow("key null") << R"({"CODE":null,"NAME":"new"})"
                                  << "A=a B=b =new";
        QTest::newRow("key empty") << R"({"CODE":"","NAME":"new"})"
                                   << "A=a B=b =new";
        QTest::newRow("key found: update") << R"({"CODE":"B","NAME":"new"})"
                                           << "A=a B=new";
        // The lookup ignores case, but the update writes the key as it was sent, so B turns into
        // b.
        QTest::newRow("key found ignoring case") << R"({"CODE":"b","NAME":"new"})"
                                                 << "A=a b=new";
        // A key is given, so the save first looks for the record and inserts it when none is
        // found.
        QTest::newRow("key not found: insert through update") << R"({"CODE":"C","NAME":"new"})"
                                                              << "A=a B=b C=new";
        QTest::newRow("marked deleted") << R"({"CODE":"A","_destroy":true})"
                                        << "B=b";
        // The record to delete is not there, and the save still answers true.
        QTest::newRow("marked deleted, absent") << R"({"CODE":"Z","_destroy":true})"
                                                << "A=a B=b";
    }

    void keysDecideInsertOrUpdate()
    {
        QFETCH(QString, object);
        QFETCH(QString, after);
        auto cds = memoryRows();
        addJsonRow(*cds, QStringLiteral("A"), QStringLiteral("a"));
        addJsonRow(*cds, QStringLiteral("B"), QStringLiteral("b"));
        TBaseJsonDataSet json(cds.get(), SClass);
        // Blanks around the key name and its case must not matter.
        json.SetKeyFields(QStringLiteral(" code "));
        QCOMPARE(json.Save(object), QStringLiteral("{ \"result\":true }"));
        QCOMPARE(contents(*cds), after);
    }

    void failingElementOfAnArray()
    {
        auto cds = memoryRows();
        addJsonRow(*cds, QStringLiteral("A"), QStringLiteral("a"));
        addJsonRow(*cds, QStringLiteral("B"), QStringLiteral("b"));
        TBaseJsonDataSet json(cds.get(), SClass);
        json.SetKeyFields(QStringLiteral("CODE"));
        const QString answer = json.SaveArray(QStringLiteral(
            R"([{"CODE":"A","NAME":"x"},{"CODE":"B","NAME":null},{"CODE":"C","NAME":"c"}])"));
        QCOMPARE(answer,
                 JsonResult(false, dataset_messages::SFieldRequired.arg(QStringLiteral("NAME"))));
        QCOMPARE(contents(*cds), QStringLiteral("A=x B=b"));
        // The element that failed must not leave its edit open on the dataset.
        QCOMPARE(cds->State(), dsBrowse);

        // An element that is no object, here the number 3, raises an exception and is not reported
        // as a false result.
        QVERIFY_THROWS_EXCEPTION(Exception, json.SaveArray(QStringLiteral(R"([{"CODE":"A"},3])")));
    }

    void keyErrors()
    {
        auto cds = memoryRows();
        addJsonRow(*cds, QStringLiteral("A"), QStringLiteral("a"));
        TBaseJsonDataSet json(cds.get(), SClass);
        try {
            // Update needs key fields, and none are set yet. The message carries the cause inside
            // the general text about the failed lookup.
            json.Update(QStringLiteral(R"({"CODE":"A"})"));
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), SUnableToLocateForUpdate.arg(SClass, SNoKeyFields.arg(SClass)));
        }
        // An unknown key field is not noticed here in a way the test expects; the error is awaited
        // from the Save below, naming class and field.
        json.SetKeyFields(QStringLiteral("NOPE"));
        try {
            json.Save(QStringLiteral(R"({"CODE":"A"})"));
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), SKeyFieldNotInDataSet.arg(SClass, QStringLiteral("NOPE")));
        }
    }

    void quotesAndBackslashesParseBack()
    {
        // Quotes and backslashes are put into each place that reaches the text: field name, class
        // name, message and field value. One left unescaped would break the parsing or change what
        // comes back.
        const QString field = QStringLiteral("we\"ird\\name");
        const QString className = QStringLiteral("Cls\"\\x");
        const QString message = QStringLiteral("say \"hi\" \\ ok");
        auto cds = memoryRows(field);
        addJsonRow(*cds, QStringLiteral("q\"\\"), QStringLiteral("n"));
        TBaseJsonDataSet json(cds.get(), className);
        const QString answer = json.JsonResult(true, cds.get(), message);
        const std::unique_ptr<TJSONObject> parsedAnswer =
            StrToJsonObject(answer, QStringLiteral("test"));
        QCOMPARE(JsonGetString(parsedAnswer.get(), QStringLiteral("message")), message);
        // The answer holds the current record under the class name, so the name has to survive as
        // a member name too.
        const TJSONObject *record = JsonGetObject(parsedAnswer.get(), className);
        QVERIFY(record);
        QCOMPARE(JsonGetString(record, field), QStringLiteral("q\"\\"));
        // A false result with an empty message must be valid JSON as well.
        QVERIFY(StrToJsonObject(json.JsonResult(false, cds.get(), QString()), QStringLiteral("t")));

        // An empty dataset is written as null, and its array as an empty one.
        cds->EmptyDataSet();
        QCOMPARE(json.JsonInstance(), QStringLiteral("null"));
        QCOMPARE(json.JsonInstances(), QStringLiteral("[  ]"));
        QCOMPARE(parsed(json.JsonInstances())->Count(), 0);
    }

    void newRecordTemplate()
    {
        auto q = table();
        TBaseJsonDataSet json(q.get(), SClass);
        // The template lists the fields in dataset order, each as null.
        QCOMPARE(json.NewJsonInstance(),
                 QStringLiteral(R"({ "ID": null, "CODE": null, "NAME": null, "AMOUNT": null })"));
        // Whatever the template needed from the query, it ends in browse state and no row reached
        // the table.
        QCOMPARE(q->State(), dsBrowse);
        QCOMPARE(tableCount(), 25);

        // A client dataset keeps its records.
        auto cds = memoryRows();
        addJsonRow(*cds, QStringLiteral("A"), QStringLiteral("a"));
        addJsonRow(*cds, QStringLiteral("B"), QStringLiteral("b"));
        // Moves to the second record, B, so that a change of position would show at the end of the
        // test.
        cds->First();
        cds->Next();
        TBaseJsonDataSet memory(cds.get(), SClass);
        QCOMPARE(memory.NewJsonInstance(),
                 QStringLiteral(R"({ "CODE": null, "NAME": null, "QTY": null })"));
        QCOMPARE(cds->RecordCount(), 2);
        // The cursor is back on B; had the template moved it, a caller would go on with another
        // record.
        QCOMPARE(cds->FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("B"));
    }
};

// This main makes no GUI application, which is enough since the tests open no window.
QTEST_GUILESS_MAIN(CommsJsonDataSetTest)
#include "tst_comms_jsondataset.moc"
