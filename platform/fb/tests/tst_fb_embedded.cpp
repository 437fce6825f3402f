// The client layer against an embedded database created by the test itself.

#include "platform/fb/Attachment.h"
#include "platform/fb/Cancel.h"
#include "platform/fb/Error.h"
#include "platform/fb/Metadata.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>
#include <time.h>

using namespace fb;

// Lets a fb::Value travel through the columns of the data-driven tests, where QFETCH takes it out
// again.
Q_DECLARE_METATYPE(fb::Value)

namespace {

// One statement per entry, run in this order by initTestCase(): MASTER has to come before DETAIL,
// which refers to it, and before the view. metadataLists() expects exactly these objects and finds
// ALL_TYPES columns by position, so a new object or a column inserted in the middle changes its
// expectations too.
const char *const schemaDdl[] = {
    "create table ALL_TYPES (ID integer not null primary key, C_SMALLINT smallint, "
    "C_INTEGER integer, C_BIGINT bigint, C_NUM_S numeric(4,2), C_NUM_I numeric(9,3), "
    "C_MONEY numeric(18,4), C_DEC decimal(18,2), C_DOUBLE double precision, C_FLOAT float, "
    "C_CHAR char(5), C_VARCHAR varchar(40), C_DATE date, C_TIME time, C_TS timestamp, "
    "C_BOOL boolean, C_TEXT blob sub_type text, C_BIN blob sub_type binary, "
    "C_OCTETS varchar(8) character set octets)",
    "create table MASTER (ID integer not null primary key, CODE varchar(10) not null unique)",
    "create table DETAIL (ID integer not null primary key, MASTER_ID integer not null "
    "references MASTER (ID), AMOUNT numeric(18,4))",
    "create index DETAIL_AMOUNT on DETAIL (AMOUNT)",
    "create view MASTER_CODES as select ID, CODE from MASTER",
    "create sequence MEMBER_ID",
    "create sequence \"Mixed gen\"",
    "create procedure SQUARES (N integer) returns (I integer, SQ bigint) as begin "
    "I = 1; while (I <= N) do begin SQ = I * I; suspend; I = I + 1; end end",
    "create procedure ADD_MONEY (A numeric(18,4), B numeric(18,4)) "
    "returns (TOTAL numeric(18,4), LABEL varchar(20)) as begin "
    "TOTAL = A + B; LABEL = 'sum'; end",
};

} // namespace

// Runs the tests against one database that lives as long as the object. Qt Test calls the slots in
// the order declared here, and rows a test commits stay for the later ones. Rows in ALL_TYPES
// therefore take their key from a shared counter, while tests on MASTER and DETAIL use fixed keys
// of their own, such as 200 or 400, which must not collide with committed ones.
class TestFbEmbedded : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void roundTrip_data();
    void roundTrip();
    void timestampsReadAsLocalDateTimes_data();
    void timestampsReadAsLocalDateTimes();
    void typedReadersMatchTheValue_data();
    void typedReadersMatchTheValue();
    void parameterErrors_data();
    void parameterErrors();
    void preparedStatementRunsAgainWithOtherKinds();
    void charPaddingAndTrim();
    void describesStatementsAndColumns();
    void constraintViolations_data();
    void constraintViolations();
    void secondWriterGetsLockConflict();
    void rollbackLeavesNothing();
    void snapshotDoesNotSeeLaterCommits();
    void droppedAttachmentIsReported();
    void cancelStopsTheRunningStatement();
    void generators();
    void metadataLists();
    void procedures();
    void prepareErrorCarriesStatementNotValues();

private:
    ConnectionParams params() const;
    // Declared before m_db so that it is destroyed after it: the directory is removed once the
    // attachment object is gone.
    QTemporaryDir m_dir;
    Attachment m_db;
    // The next free ALL_TYPES key. It only grows, so a key used by a failed or rolled back insert
    // is not used again.
    int m_nextId = 1;
};

ConnectionParams TestFbEmbedded::params() const
{
    // Tests that open a second attachment use the same parameters and so reach the same file. No
    // password is set, as an embedded engine does not ask for one.
    ConnectionParams p;
    p.database = m_dir.filePath(QStringLiteral("fbtest.fdb"));
    p.user = QStringLiteral("SYSDBA");
    return p;
}

void TestFbEmbedded::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db.create(params());
    QVERIFY(m_db.isConnected());
    // The expectations on types, codes and states below are those of a version 3 engine; another
    // one stops the run here.
    QVERIFY(m_db.engineVersion().startsWith(QLatin1String("3.")));
    Transaction ddl(m_db);
    for (const char *sql : schemaDdl)
        m_db.executeImmediate(ddl, QString::fromUtf8(sql));
    // Committed because each test works in transactions of its own, some of them on other
    // attachments, and would not see the tables otherwise.
    ddl.commit();
}

void TestFbEmbedded::cleanupTestCase()
{
    // When creating the database failed there is nothing to drop.
    if (m_db.isAttached())
        m_db.dropDatabase();
}

void TestFbEmbedded::roundTrip_data()
{
    // "in" is what the parameter gets and "out" is what must be read back. They differ where the
    // column's type changes the value, such as text stored in a number column or CHAR padding.
    QTest::addColumn<QString>("column");
    QTest::addColumn<Value>("in");
    QTest::addColumn<Value>("out");

    const QDateTime stamp(QDate(2024, 2, 29), QTime(13, 45, 10, 123));
    // Each "ä" takes two bytes in UTF-8, so the text has 140003 bytes. A blob segment holds at
    // most 65535, which means the text must be moved in several pieces and joined again without
    // breaking a character.
    const QString longText = QString(70000, QChar(u'ä')) + QStringLiteral("end");
    QByteArray binary;
    // 100000 bytes running through all 256 values, zero included, so that neither a text
    // conversion nor a stop at a zero byte would go unnoticed.
    for (int i = 0; i < 100000; ++i)
        binary.append(char(i % 256));

    struct Case
    {
        const char *tag;
        const char *column;
        Value in;
        Value out;
    };
    // The expected values are built with the exact type the reader returns, because Value equality
    // compares the kind as well: 1234 sent as an int must come back as an Int16. Raw decimals
    // carry four places, so -99'9900 is -99.99. CHAR(5) is padded by characters and not by bytes:
    // "ñ€日" is three characters in eight bytes and gets two blanks.
    const Case cases[] = {
        {"smallint min", "C_SMALLINT", Value(std::int16_t(-32768)), Value(std::int16_t(-32768))},
        {"smallint from int", "C_SMALLINT", Value(1234), Value(std::int16_t(1234))},
        {"integer max", "C_INTEGER", Value(2147483647), Value(2147483647)},
        {"integer from text", "C_INTEGER", Value("-42"), Value(-42)},
        {"bigint max", "C_BIGINT", Value(9223372036854775807LL), Value(9223372036854775807LL)},
        {"bigint min", "C_BIGINT", Value(std::numeric_limits<long long>::min()),
         Value(std::numeric_limits<long long>::min())},
        {"numeric smallint storage", "C_NUM_S", Value(Decimal::fromRaw(-99'9900)),
         Value(Decimal::fromRaw(-99'9900))},
        {"numeric integer storage", "C_NUM_I", Value(Decimal::fromRaw(123456'7890)),
         Value(Decimal::fromRaw(123456'7890))},
        {"money max", "C_MONEY", Value(Decimal::fromRaw(9223372036854775807LL)),
         Value(Decimal::fromRaw(9223372036854775807LL))},
        {"money 92233720368547.5807", "C_MONEY", Value(Decimal::fromRaw(922337203685475807LL)),
         Value(Decimal::fromRaw(922337203685475807LL))},
        {"money negative", "C_MONEY", Value(Decimal::fromRaw(-922337203685475807LL)),
         Value(Decimal::fromRaw(-922337203685475807LL))},
        {"money 0.0001", "C_MONEY", Value(Decimal::fromRaw(1)), Value(Decimal::fromRaw(1))},
        {"money -0.0001", "C_MONEY", Value(Decimal::fromRaw(-1)), Value(Decimal::fromRaw(-1))},
        {"money from text", "C_MONEY", Value("1234.5678"), Value(Decimal::fromRaw(12345678))},
        {"money from int", "C_MONEY", Value(7), Value(Decimal::fromRaw(70000))},
        {"decimal(18,2)", "C_DEC", Value(Decimal::fromRaw(-12345600)),
         Value(Decimal::fromRaw(-12345600))},
        {"double", "C_DOUBLE", Value(-1.0 / 3.0), Value(-1.0 / 3.0)},
        {"float", "C_FLOAT", Value(1.5f), Value(1.5f)},
        {"char", "C_CHAR", Value("ab"), Value("ab   ")},
        {"char non-latin", "C_CHAR", Value(u8"ñ€日"), Value(QStringLiteral(u"ñ€日  "))},
        {"varchar", "C_VARCHAR", Value(u8"O'Neil \"x\" Ω"), Value(u8"O'Neil \"x\" Ω")},
        {"varchar empty", "C_VARCHAR", Value(QString("")), Value(QString(""))},
        {"varchar trailing blanks", "C_VARCHAR", Value("a  "), Value("a  ")},
        {"date", "C_DATE", Value(QDate(2024, 2, 29)), Value(QDate(2024, 2, 29))},
        {"date early", "C_DATE", Value(QDate(1, 1, 1)), Value(QDate(1, 1, 1))},
        {"date from text", "C_DATE", Value("1999-12-31"), Value(QDate(1999, 12, 31))},
        {"time ms", "C_TIME", Value(QTime(23, 59, 59, 999)), Value(QTime(23, 59, 59, 999))},
        {"timestamp ms", "C_TS", Value(stamp), Value(stamp)},
        {"timestamp from date", "C_TS", Value(QDate(2000, 1, 1)),
         Value(QDateTime(QDate(2000, 1, 1), QTime(0, 0)))},
        {"boolean true", "C_BOOL", Value(true), Value(true)},
        {"boolean false", "C_BOOL", Value(false), Value(false)},
        {"text blob", "C_TEXT", Value(longText), Value(longText)},
        {"text blob empty", "C_TEXT", Value(QString("")), Value(QString(""))},
        {"binary blob", "C_BIN", Value(binary), Value(binary)},
        {"octets", "C_OCTETS", Value(QByteArray("\x00\x01\xff", 3)),
         Value(QByteArray("\x00\x01\xff", 3))},
    };
    for (const Case &c : cases)
        QTest::newRow(c.tag) << QString::fromLatin1(c.column) << c.in << c.out;

    // Each of the 18 data columns is also written and read as NULL.
    const char *const columns[] = {"C_SMALLINT", "C_INTEGER", "C_BIGINT", "C_NUM_S", "C_NUM_I",
                                   "C_MONEY",    "C_DEC",     "C_DOUBLE", "C_FLOAT", "C_CHAR",
                                   "C_VARCHAR",  "C_DATE",    "C_TIME",   "C_TS",    "C_BOOL",
                                   "C_TEXT",     "C_BIN",     "C_OCTETS"};
    for (const char *column : columns)
        QTest::addRow("%s null", column) << QString::fromLatin1(column) << Value() << Value();
}

void TestFbEmbedded::roundTrip()
{
    QFETCH(QString, column);
    QFETCH(Value, in);
    QFETCH(Value, out);
    const int id = m_nextId++;

    // The statement is declared after its transaction and so destroyed before it, as Statement
    // requires. The same order holds for the reading half, where the cursor goes first of all.
    Transaction write(m_db);
    Statement insert(m_db, write,
                     QStringLiteral("insert into ALL_TYPES (ID, %1) values (?, ?)").arg(column));
    insert.setValue(0, id);
    insert.setValue(1, in);
    QCOMPARE(insert.execute(), 1);
    // The value is read back in a second transaction, so it has to survive a commit and is not
    // just seen by its own writer.
    write.commit();

    Transaction read(m_db);
    Statement select(m_db, read,
                     QStringLiteral("select %1 from ALL_TYPES where ID = ?").arg(column));
    select.setValue(0, id);
    ResultSet rows = select.openCursor();
    QVERIFY(rows.fetchNext());
    QCOMPARE(rows.isNull(0), out.isNull());
    const Value got = rows.value(0);
    // Compared by hand so that a failure shows the kind next to the text: 7 as Int16 and 7 as
    // Int32 look the same but are unequal. The text is cut to 60 characters because of the long
    // blobs.
    if (!(got == out)) {
        QFAIL(qPrintable(QStringLiteral("got %1 (type %2), expected %3 (type %4)")
                             .arg(got.toString().left(60))
                             .arg(int(got.type()))
                             .arg(out.toString().left(60))
                             .arg(int(out.type()))));
    }
    // The key is unique, so the cursor must end after one row.
    QVERIFY(!rows.fetchNext());
}

void TestFbEmbedded::timestampsReadAsLocalDateTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");

    // In 2021 the clocks in this zone went from 02:00 to 03:00 on 28 March, so 02:30 did not exist
    // that day, and back from 03:00 to 02:00 on 31 October, so 02:30 came twice. 2038 is where a
    // 32-bit C time ends. The text and the two fields of a row describe the same wall-clock time.
    struct Case
    {
        const char *tag;
        const char *text;
        QDate date;
        QTime time;
    };
    // Edges of the test's time zone (Central Europe) and of what the C library covers.
    const Case cases[] = {
        {"before the spring gap", "2021-03-28 01:59:59.999", {2021, 3, 28}, {1, 59, 59, 999}},
        {"in the spring gap", "2021-03-28 02:30:00", {2021, 3, 28}, {2, 30}},
        {"after the spring gap", "2021-03-28 03:00:00", {2021, 3, 28}, {3, 0}},
        {"in the autumn fold", "2021-10-31 02:30:00", {2021, 10, 31}, {2, 30}},
        {"midnight", "2024-01-01 00:00:00", {2024, 1, 1}, {0, 0}},
        {"last moment of a day", "2024-02-29 23:59:59.999", {2024, 2, 29}, {23, 59, 59, 999}},
        {"before the epoch", "1969-12-31 23:59:59", {1969, 12, 31}, {23, 59, 59}},
        {"summer before the epoch", "1960-07-01 02:30:00", {1960, 7, 1}, {2, 30}},
        {"far past", "0001-01-01 00:00:00", {1, 1, 1}, {0, 0}},
        {"summer past 2038", "2100-07-01 02:30:00", {2100, 7, 1}, {2, 30}},
        {"far future", "9999-12-31 23:59:59.999", {9999, 12, 31}, {23, 59, 59, 999}},
    };
    for (const Case &c : cases)
        QTest::newRow(c.tag) << QString::fromLatin1(c.text) << c.date << c.time;
    // A null QString marks the NULL row; the test asks isNull() and not isEmpty().
    QTest::newRow("null") << QString() << QDate() << QTime();
}

void TestFbEmbedded::timestampsReadAsLocalDateTimes()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(QTime, time);

    // A zone with daylight saving time, put back afterwards.
    const QByteArray oldTz = qgetenv("TZ");
    // qgetenv() gives an empty array both for an unset and for an empty variable, so this is
    // needed to put back the right one.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    // A scope guard, because a failing check or the skip below returns early and the changed zone
    // would otherwise reach the later tests.
    const auto restore = qScopeGuard([&] {
        if (hadTz)
            qputenv("TZ", oldTz);
        else
            qunsetenv("TZ");
        tzset();
    });
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read the changed variable.
    tzset();
    // Noon on 1 July is summer time in Berlin. If it is not reported so, the zone data is absent,
    // and the gap and fold rows would pass without testing anything.
    if (!QDateTime(QDate(2021, 7, 1), QTime(12, 0)).isDaylightTime())
        QSKIP("no time-zone data for Europe/Berlin");

    // What reading a timestamp gave when it built a local QDateTime straight away.
    const Value before = text.isNull() ? Value() : Value(QDateTime(date, time));

    Transaction read(m_db);
    // The inner cast makes the parameter a text, so the engine itself turns it into a timestamp
    // and no QDateTime is involved on the way in. RDB$DATABASE has exactly one row, which makes it
    // the table to select a bare expression from.
    Statement select(m_db, read,
                     QStringLiteral("select cast(cast(? as varchar(30)) as timestamp) "
                                    "from RDB$DATABASE"));
    select.setValue(0, text.isNull() ? Value() : Value(text));
    ResultSet rows = select.openCursor();
    QVERIFY(rows.fetchNext());
    const Value got = rows.value(0);

    // For a row that is not NULL the two values hold different alternatives, a LocalTimestamp and
    // a QDateTime, yet must report the same type.
    QCOMPARE(got.type(), before.type());
    // Tested in both directions, since the operator looks at each side separately for the way it
    // holds its timestamp.
    QVERIFY(got == before);
    QVERIFY(before == got);
    QCOMPARE(got.toDate(), before.toDate());
    QCOMPARE(got.toTime(), before.toTime());
    QCOMPARE(got.toString(), before.toString());
    // The date-time is taken both through the Value and through the row's own reader, which must
    // agree.
    for (const QDateTime &dt : {got.toDateTime(), rows.asDateTime(0)}) {
        const QDateTime old = before.toDateTime();
        // Equality of date-times compares moments only. The checks after it also pin the fields,
        // the offset and the kind of time, which could differ between two equal moments.
        QCOMPARE(dt, old);
        QCOMPARE(dt.isValid(), old.isValid());
        QCOMPARE(dt.timeSpec(), old.timeSpec());
        QCOMPARE(dt.date(), old.date());
        QCOMPARE(dt.time(), old.time());
        QCOMPARE(dt.offsetFromUtc(), old.offsetFromUtc());
        QCOMPARE(dt.toMSecsSinceEpoch(), old.toMSecsSinceEpoch());
    }
    // The wall-clock fields come back as stored even for a time that the zone skips. For NULL both
    // are invalid, like the empty fields of that row.
    QCOMPARE(rows.asDateAndTime(0), std::make_pair(date, time));
}

void TestFbEmbedded::typedReadersMatchTheValue_data()
{
    QTest::addColumn<QString>("expression");
    // Each entry is a tag, an SQL type and a literal. 1899-12-30 and the day before it lie on both
    // sides of the point where the day number of a TDateTime changes its sign. "10.1239" has a
    // digit below the millisecond, and numeric(18,6) has more places than the four a Decimal
    // keeps, so both readers have to drop or round in the same way.
    const char *const cases[][3] = {
        {"timestamp ms", "timestamp", "'2024-02-29 13:45:10.123'"},
        {"timestamp below ms", "timestamp", "'2024-02-29 13:45:10.1239'"},
        {"timestamp at the epoch", "timestamp", "'1899-12-30 00:00:00'"},
        {"timestamp before the epoch", "timestamp", "'1899-12-29 06:00:00'"},
        {"timestamp leap day long ago", "timestamp", "'1600-02-29 18:30:00.5'"},
        {"timestamp first", "timestamp", "'0001-01-01 00:00:00'"},
        {"timestamp last", "timestamp", "'9999-12-31 23:59:59.9999'"},
        {"date", "date", "'2024-02-29'"},
        {"date before the epoch", "date", "'1899-12-29'"},
        {"date first", "date", "'0001-01-01'"},
        {"date last", "date", "'9999-12-31'"},
        {"time", "time", "'13:45:10.1239'"},
        {"time last", "time", "'23:59:59.9999'"},
        {"numeric smallint storage", "numeric(4,1)", "-1.5"},
        {"numeric integer storage", "numeric(9,3)", "123456.789"},
        {"money", "numeric(18,4)", "-12.3456"},
        {"money max", "numeric(18,4)", "922337203685477.5807"},
        {"six decimals", "numeric(18,6)", "1.234567"},
        {"integer", "integer", "-2147483648"},
        {"bigint", "bigint", "9223372036854775807"},
        {"double", "double precision", "-1.0 / 3.0"},
        {"float", "float", "1.5"},
        {"boolean", "boolean", "true"},
        {"octets varchar", "varchar(4) character set octets", "x'00FF10'"},
        {"octets char", "char(3) character set octets", "x'00FF'"},
        {"varchar", "varchar(10)", "'abc'"},
    };
    for (const auto &c : cases) {
        QTest::newRow(c[0]) << QStringLiteral("cast(%1 as %2)")
                                   .arg(QString::fromLatin1(c[2]), QString::fromLatin1(c[1]));
        // The same type once more as NULL, where the typed readers must give the same zero, false
        // or empty result as the conversions of a NULL Value.
        QTest::addRow("%s null", c[0])
            << QStringLiteral("cast(null as %1)").arg(QString::fromLatin1(c[1]));
    }
}

void TestFbEmbedded::typedReadersMatchTheValue()
{
    // The typed readers work from the message itself; each must give what reading the value
    // and converting it gives, to the last bit.
    QFETCH(QString, expression);
    Transaction read(m_db);
    Statement select(m_db, read,
                     QStringLiteral("select %1 from RDB$DATABASE").arg(expression));
    ResultSet rows = select.openCursor();
    QVERIFY(rows.fetchNext());
    const Value value = rows.value(0);
    QCOMPARE(rows.isNull(0), value.isNull());
    // Chosen by the column's type and not the value's, because a NULL value has no type of its own
    // left.
    switch (rows.column(0).type) {
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::Timestamp: {
        // Stays 0 for NULL, which is what asTDateTime() promises. A NULL has type Null, so it
        // passes both conditions below.
        double expected = 0;
        if (value.type() == ValueType::Time)
            expected = TDateTime::fromTime(value.toTime()).value();
        else if (!value.isNull())
            expected = TDateTime::fromDateTime(value.toDate(), value.toDateTime().time()).value();
        const double got = rows.asTDateTime(0).value();
        // A plain == on purpose: QCOMPARE allows doubles a small difference and would hide an
        // error in the last bit. For the same reason the message prints 17 digits, enough to tell
        // any two doubles apart.
        QVERIFY2(got == expected, qPrintable(QStringLiteral("%1 against %2")
                                                 .arg(got, 0, 'g', 17)
                                                 .arg(expected, 0, 'g', 17)));
        break;
    }
    case ColumnType::Smallint:
    case ColumnType::Integer:
    case ColumnType::Bigint:
    case ColumnType::Numeric:
    case ColumnType::Float:
    case ColumnType::Double:
        // Exact as well, for the same reason as with the date-times.
        QVERIFY(rows.asDouble(0) == value.toDouble());
        if (rows.column(0).type == ColumnType::Numeric)
            QCOMPARE(rows.asDecimal(0), value.toDecimal());
        else if (rows.column(0).type != ColumnType::Float &&
                 rows.column(0).type != ColumnType::Double)
            QCOMPARE(rows.asInt64(0), value.toInt64());
        break;
    case ColumnType::Boolean:
        QCOMPARE(rows.asBool(0), value.toBool());
        break;
    case ColumnType::Char:
    case ColumnType::Varchar:
        // Covers OCTETS columns too, which are Char or Varchar by type but read as bytes.
        // asString() must then decode them just as Value::toString() does.
        QCOMPARE(rows.asBytes(0), value.toBytes());
        QCOMPARE(rows.asString(0), value.toString());
        break;
    // Reached when a new case brings in another type; it needs a branch above, or it would pass
    // unchecked.
    default:
        QFAIL("a column type the cases do not cover");
    }
}

void TestFbEmbedded::parameterErrors_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<Value>("in");
    QTest::addColumn<QString>("sqlState"); // empty: refused by this layer before the engine

    // 40000 is above 32767, the largest smallint.
    QTest::newRow("smallint overflow") << "C_SMALLINT" << Value(40000) << "";
    // The raw value is 1000000000.0000. With the column's three decimals it would be stored as
    // 1000000000000, far above the 2147483647 its integer storage can hold.
    QTest::newRow("numeric overflow")
        << "C_NUM_I" << Value(Decimal::fromRaw(10'000'000'000'000LL)) << "";
    // One character more than the column's 40; the engine itself finds this, hence the state.
    QTest::newRow("text longer than varchar")
        << "C_VARCHAR" << Value(QString(41, QChar(u'x'))) << "22001";
    QTest::newRow("text no number") << "C_INTEGER" << Value("twelve") << "22018";
    // 40000 characters are more than an SQL text value can hold, so the text cannot even be handed
    // over for the engine to convert.
    QTest::newRow("text too long for any parameter")
        << "C_INTEGER" << Value(QString(40000, QChar(u'1'))) << "";
}

void TestFbEmbedded::parameterErrors()
{
    QFETCH(QString, column);
    QFETCH(Value, in);
    QFETCH(QString, sqlState);

    Transaction t(m_db);
    Statement insert(m_db, t,
                     QStringLiteral("insert into ALL_TYPES (ID, %1) values (?, ?)").arg(column));
    insert.setValue(0, m_nextId++);
    // Outside the try block, so setting a bad value must not raise; the error has to come from
    // execute().
    insert.setValue(1, in);
    try {
        insert.execute();
        QFAIL("no error raised");
    } catch (const Error &e) {
        QCOMPARE(e.sqlState(), sqlState);
        // The error must carry the text of the statement that failed.
        QCOMPARE(e.statementText(), insert.sql());
    }
    // The statement stays usable with a good value.
    insert.setValue(0, m_nextId++);
    // NULL suits each of these columns. The transaction is left uncommitted, so its destructor
    // removes the row.
    insert.setValue(1, Value());
    QCOMPARE(insert.execute(), 1);
}

void TestFbEmbedded::preparedStatementRunsAgainWithOtherKinds()
{
    // One statement run again and again: values that go in as text and values the engine
    // takes as they are take turns, and no run keeps anything of the one before.
    const QDateTime stamp(QDate(2024, 2, 29), QTime(13, 45, 10, 123));
    // The entries are C_INTEGER, C_MONEY, C_VARCHAR, C_TS and C_TEXT. The second run sends numbers
    // as text and NULL after real values, and the fourth sets what was NULL before, so a leftover
    // value or NULL mark of an earlier run would show. QString() is an empty string here, while
    // Value() is NULL.
    const std::vector<std::vector<Value>> runs = {
        {7, Decimal::fromRaw(12345), QStringLiteral("first"), stamp, QStringLiteral("blob one")},
        {QStringLiteral("-8"), QStringLiteral("12.5"), Value(), Value(), Value()},
        {9, Decimal::fromRaw(-1), QStringLiteral("x"),
         LocalTimestamp{QDate(1999, 12, 31), QTime(23, 59, 59, 999)}, QString()},
        {Value(), Value(), QStringLiteral("only text"), Value(), QStringLiteral("blob two")},
        {QStringLiteral("10"), 3, QStringLiteral("last"), QDate(2000, 1, 1), Value()},
    };
    // What the columns turn the runs into: the text "12.5" becomes raw 125000, the integer 3
    // becomes raw 30000, and a bare date becomes its midnight.
    const std::vector<std::vector<Value>> expected = {
        {7, Decimal::fromRaw(12345), QStringLiteral("first"), stamp, QStringLiteral("blob one")},
        {-8, Decimal::fromRaw(125000), Value(), Value(), Value()},
        {9, Decimal::fromRaw(-1), QStringLiteral("x"),
         QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)), QString()},
        {Value(), Value(), QStringLiteral("only text"), Value(), QStringLiteral("blob two")},
        {10, Decimal::fromRaw(30000), QStringLiteral("last"),
         QDateTime(QDate(2000, 1, 1), QTime(0, 0)), Value()},
    };
    // The keys are reserved as one block, so run i is found again under first + i.
    const int first = m_nextId;
    m_nextId += int(runs.size());

    Transaction write(m_db);
    Statement insert(m_db, write,
                     QStringLiteral("insert into ALL_TYPES (ID, C_INTEGER, C_MONEY, C_VARCHAR, "
                                    "C_TS, C_TEXT) values (?, ?, ?, ?, ?, ?) returning ID"));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // The braces make a vector holding one value, the key, and not a vector of that many
        // elements.
        std::vector<Value> values{first + int(i)};
        values.insert(values.end(), runs[i].begin(), runs[i].end());
        insert.setValues(values);
        // Both ways of running give the row and its RETURNING values.
        if (i % 2)
            insert.executeWithoutCount();
        else
            QCOMPARE(insert.execute(), 1);
        // Read after each run, so the row returned has to be the new one and not that of the run
        // before.
        QCOMPARE(insert.outputRow().asInt(0), first + int(i));
    }
    write.commit();

    Transaction read(m_db);
    Statement select(m_db, read,
                     QStringLiteral("select C_INTEGER, C_MONEY, C_VARCHAR, C_TS, C_TEXT from "
                                    "ALL_TYPES where ID = ?"));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        select.setValue(0, first + int(i));
        // The cursor is local to the loop body and closes at its end, before the same statement
        // opens the next one.
        ResultSet rows = select.openCursor();
        QVERIFY(rows.fetchNext());
        for (int c = 0; c < rows.columnCount(); ++c) {
            const Value got = rows.value(c);
            if (!(got == expected[i][std::size_t(c)]))
                QFAIL(qPrintable(
                    QStringLiteral("run %1, column %2: got %3").arg(i).arg(c).arg(got.toString())));
        }
    }
}

void TestFbEmbedded::charPaddingAndTrim()
{
    Transaction t(m_db);
    m_db.execute(t, QStringLiteral("insert into ALL_TYPES (ID, C_CHAR) values (?, ?)"),
                 {Value(m_nextId++), Value(u8"äb")});
    Statement select(m_db, t, QStringLiteral("select C_CHAR from ALL_TYPES where ID = ?"));
    // The insert above has already advanced the counter, so the row's key is one less. The select
    // sees the uncommitted row because it runs in the same transaction.
    select.setValue(0, m_nextId - 1);
    ResultSet rows = select.openCursor();
    QVERIFY(rows.fetchNext());
    // Two characters and three blanks make up CHAR(5), although "ä" takes two bytes.
    QCOMPARE(rows.asString(0), QStringLiteral(u"äb   "));
    // Works on the row already fetched: the text is made from the message on each read, so no new
    // fetch is needed.
    rows.setTrimChar(true);
    QCOMPARE(rows.asString(0), QStringLiteral(u"äb"));
    QCOMPARE(trimTrailingBlanks(QStringLiteral("x  ")), QStringLiteral("x"));
}

void TestFbEmbedded::describesStatementsAndColumns()
{
    Transaction t(m_db);
    // These statements are only prepared, not run. TMP_X is therefore not created, and the
    // placeholders need no values.
    struct
    {
        const char *sql;
        StatementType type;
    } const kinds[] = {
        {"select ID from MASTER", StatementType::Select},
        {"select ID from MASTER for update", StatementType::SelectForUpdate},
        {"insert into MASTER (ID, CODE) values (?, ?)", StatementType::Insert},
        {"update MASTER set CODE = ? where ID = ?", StatementType::Update},
        {"delete from MASTER where ID = ?", StatementType::Delete},
        {"create table TMP_X (A integer)", StatementType::Ddl},
        {"execute procedure ADD_MONEY (?, ?)", StatementType::ExecProcedure},
        {"select I from SQUARES(?)", StatementType::Select},
    };
    for (const auto &k : kinds) {
        Statement s(m_db, t, QString::fromLatin1(k.sql));
        QVERIFY2(s.type() == k.type, k.sql);
    }

    // The alias differs from the field name in one column, and another is an expression, which has
    // no origin table.
    Statement s(m_db, t,
                QStringLiteral("select d.ID, d.AMOUNT as MONEY, m.CODE, 1 + 1 as EXPR "
                               "from DETAIL d join MASTER m on m.ID = d.MASTER_ID "
                               "where d.AMOUNT > ? and m.CODE = ?"));
    QCOMPARE(s.columnCount(), 4);
    QCOMPARE(s.column(1).name, QStringLiteral("AMOUNT"));
    QCOMPARE(s.column(1).alias, QStringLiteral("MONEY"));
    QCOMPARE(s.column(1).relation, QStringLiteral("DETAIL"));
    QCOMPARE(s.column(1).type, ColumnType::Numeric);
    QCOMPARE(s.column(1).scale, -4);
    QVERIFY(s.column(1).nullable);
    // DETAIL.ID is declared not null and AMOUNT is not, so the pair tests both answers.
    QVERIFY(!s.column(0).nullable);
    QCOMPARE(s.column(2).type, ColumnType::Varchar);
    // Counted in characters; the byte length of the same column is larger, as UTF-8 reserves four
    // bytes for each.
    QCOMPARE(s.column(2).charLength, 10);
    // The charset constants are an unnamed enum, so the cast gives QCOMPARE two operands of the
    // same type.
    QCOMPARE(s.column(2).charset, int(CharsetUtf8));
    QCOMPARE(s.column(3).relation, QString());
    QCOMPARE(s.paramCount(), 2);
    // The engine derives a parameter's type from the column it is compared with.
    QCOMPARE(s.paramInfo(0).type, ColumnType::Numeric);
    QCOMPARE(s.paramInfo(1).type, ColumnType::Varchar);
}

void TestFbEmbedded::constraintViolations_data()
{
    // A broken unique key and a broken foreign key share the state 23000, so the two flags are
    // what tells them apart.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("sqlState");
    QTest::addColumn<bool>("unique");
    QTest::addColumn<bool>("foreignKey");

    QTest::newRow("duplicate primary key")
        << QStringList{"insert into MASTER (ID, CODE) values (100, 'A100')"}
        << "insert into MASTER (ID, CODE) values (100, 'B100')"
        << "23000" << true << false;
    QTest::newRow("duplicate unique value")
        << QStringList{"insert into MASTER (ID, CODE) values (101, 'U101')"}
        << "insert into MASTER (ID, CODE) values (102, 'U101')"
        << "23000" << true << false;
    QTest::newRow("detail without master")
        << QStringList{} << "insert into DETAIL (ID, MASTER_ID) values (1, 999999)"
        << "23000" << false << true;
    // The reverse direction of the same foreign key: the master row cannot go while a detail
    // refers to it.
    QTest::newRow("master with details")
        << QStringList{"insert into MASTER (ID, CODE) values (103, 'M103')",
                       "insert into DETAIL (ID, MASTER_ID) values (103, 103)"}
        << "delete from MASTER where ID = 103"
        << "23000" << false << true;
    // A failed conversion is an error of its own, for which both flags must stay false.
    QTest::newRow("not a number (neither)")
        << QStringList{} << "insert into MASTER (ID, CODE) values ('x', 'x')"
        << "22018" << false << false;
}

void TestFbEmbedded::constraintViolations()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, failing);
    QFETCH(QString, sqlState);
    QFETCH(bool, unique);
    QFETCH(bool, foreignKey);

    // Never committed, so the setup rows vanish with the transaction and no later test finds them.
    Transaction t(m_db);
    for (const QString &sql : setup)
        m_db.execute(t, sql);
    try {
        m_db.execute(t, failing);
        QFAIL("no error raised");
    } catch (const Error &e) {
        QCOMPARE(e.sqlState(), sqlState);
        QCOMPARE(e.isUniqueViolation(), unique);
        QCOMPARE(e.isForeignKeyViolation(), foreignKey);
        // The same error must not also look like a conflict worth a retry or like a lost
        // connection.
        QVERIFY(!e.isLockConflict());
        QVERIFY(e.connectionUsable());
        QCOMPARE(e.statementText(), failing);
        QVERIFY(e.gdsCode() != 0);
        QVERIFY(!e.Message().isEmpty());
    }
    // The failed statement leaves the transaction usable.
    QCOMPARE(m_db.queryValue(t, QStringLiteral("select 1 from rdb$database")).toInt(), 1);
}

void TestFbEmbedded::secondWriterGetsLockConflict()
{
    const int id = 200;
    {
        // Committed in a block of its own, since the second attachment sees the row only then.
        Transaction t(m_db);
        m_db.execute(t, QStringLiteral("insert into MASTER (ID, CODE) values (?, ?)"),
                     {Value(id), Value("L200")});
        t.commit();
    }
    Attachment other;
    other.attach(params());
    // Both use the default options, which do not wait. With waiting on, the second update would
    // block for the first transaction, which this same thread has yet to end.
    Transaction first(m_db);
    Transaction second(other);
    QCOMPARE(m_db.execute(first, QStringLiteral("update MASTER set CODE = 'FIRST' where ID = ?"),
                          {Value(id)}),
             1);
    try {
        other.execute(second, QStringLiteral("update MASTER set CODE = 'SECOND' where ID = ?"),
                      {Value(id)});
        QFAIL("the second writer was not refused");
    } catch (const Error &e) {
        QVERIFY2(e.isLockConflict(), qPrintable(e.Message()));
        // 40001 is the SQL state for a serialization failure.
        QCOMPARE(e.sqlState(), QStringLiteral("40001"));
        QVERIFY(!e.isUniqueViolation());
        QVERIFY(e.connectionUsable());
    }
    // The loser's rollback must leave the winner's value in place, which a new transaction on the
    // other attachment then reads.
    first.commit();
    second.rollback();
    Transaction check(other);
    QCOMPARE(
        other.queryValue(check, QStringLiteral("select CODE from MASTER where ID = ?"), {Value(id)})
            .toString(),
        QStringLiteral("FIRST"));
}

void TestFbEmbedded::rollbackLeavesNothing()
{
    {
        Transaction t(m_db);
        m_db.execute(t, QStringLiteral("insert into MASTER (ID, CODE) values (300, 'R300')"));
        m_db.execute(t, QStringLiteral("insert into DETAIL (ID, MASTER_ID) values (300, 300)"));
        // Both inserts, the master and its detail, must go together.
        t.rollback();
        QVERIFY(!t.isActive());
    }
    {
        // The guard rolls back when it goes out of scope uncommitted.
        Transaction t(m_db);
        m_db.execute(t, QStringLiteral("insert into MASTER (ID, CODE) values (301, 'R301')"));
    }
    Transaction check(m_db);
    // Counts rows of both ways to undo: 300 by the explicit rollback and 301 by the destructor.
    QCOMPARE(m_db.queryValue(check, QStringLiteral("select count(*) from MASTER where ID in "
                                                   "(300, 301)"))
                 .toInt(),
             0);
    QCOMPARE(m_db.queryValue(check, QStringLiteral("select count(*) from DETAIL where ID = 300"))
                 .toInt(),
             0);
}

void TestFbEmbedded::snapshotDoesNotSeeLaterCommits()
{
    TransactionOptions snapshot;
    snapshot.isolation = TransactionOptions::Isolation::Snapshot;
    // A snapshot is fixed when the transaction starts, which the constructor does here. Both
    // readers begin before the writer, so only their isolation can explain the different counts.
    Transaction reader(m_db, snapshot);
    Transaction committed(m_db);
    const QString count = QStringLiteral("select count(*) from MASTER where ID = 400");
    QCOMPARE(m_db.queryValue(reader, count).toInt(), 0);
    {
        Transaction writer(m_db);
        m_db.execute(writer, QStringLiteral("insert into MASTER (ID, CODE) values (400, 'S400')"));
        writer.commit();
    }
    // Still 0 for the snapshot although the row is committed, and 1 for the read committed
    // transaction that is just as old.
    QCOMPARE(m_db.queryValue(reader, count).toInt(), 0);
    QCOMPARE(m_db.queryValue(committed, count).toInt(), 1);
}

void TestFbEmbedded::cancelStopsTheRunningStatement()
{
    constexpr std::intptr_t cancelledCode = 335544794; // isc_cancelled
    Attachment busy;
    busy.attach(params());
    // Nothing runs on this attachment yet, so there is nothing to cancel and the call must say so.
    QVERIFY(!cancelOperation(busy));
    std::atomic<bool> started{false};
    // Written by the runner and read only after join(), which makes it visible here without a
    // lock.
    std::optional<Error> error;
    std::thread runner([&] {
        try {
            Transaction t(busy);
            // Set before the query begins, so it does not prove that the query is running. The
            // loop below therefore repeats the cancel until it reports success. Even 200 fields
            // would give 1.6 billion joined rows, which leaves plenty of time for that.
            started = true;
            // The catalogue's fields joined four ways: far more rows than a test waits for.
            busy.queryValue(t, QStringLiteral("select count(*) from rdb$fields a, rdb$fields b, "
                                              "rdb$fields c, rdb$fields d"));
        } catch (const Error &e) {
            error = e;
        }
    });
    // Sent until the statement is there to stop.
    while (!started || !cancelOperation(busy))
        QThread::yieldCurrentThread();
    runner.join();
    QVERIFY2(error.has_value(), "the statement was not stopped");
    // The query must end with the cancel code and not with some other error.
    QVERIFY2(error->hasGdsCode(cancelledCode), qPrintable(error->Message()));
    QVERIFY(error->connectionUsable());
    // A cancel ends the statement, not the connection, so the same attachment must answer again.
    Transaction t(busy);
    QCOMPARE(busy.queryValue(t, QStringLiteral("select 1 from rdb$database")).toInt(), 1);
}

void TestFbEmbedded::droppedAttachmentIsReported()
{
    Attachment victim;
    victim.attach(params());
    std::int64_t victimId = 0;
    {
        Transaction t(victim);
        // The id by which the monitoring table knows this attachment.
        victimId = victim.attachmentId(t);
        t.commit();
    }
    {
        Transaction t(m_db);
        // Deleting its row from mon$attachments makes the engine close that attachment; exactly
        // one must match.
        QCOMPARE(m_db.execute(t,
                              QStringLiteral("delete from mon$attachments "
                                             "where mon$attachment_id = ?"),
                              {Value(static_cast<long long>(victimId))}),
                 1);
        t.commit();
    }
    std::optional<Error> error;
    try {
        // Inside the try block, because the loss may already show when the transaction starts and
        // not only at the query.
        Transaction t(victim);
        victim.queryValue(t, QStringLiteral("select count(*) from MASTER"));
    } catch (const Error &e) {
        error = e;
    }
    QVERIFY2(error.has_value(), "the statement on the deleted attachment did not fail");
    QVERIFY2(error->isConnectionLost(), qPrintable(error->Message()));
    QVERIFY(!error->connectionUsable());
    // The error alone is not enough: the attachment object must know by itself that it is no
    // longer connected.
    QVERIFY(!victim.isConnected());
    // The surviving attachment is unaffected.
    QVERIFY(m_db.isConnected());
}

void TestFbEmbedded::generators()
{
    // Reading the current value does not advance it, while a step is added before the result is
    // given: 0, then 1, then 11 with step 10, then 10 with step -1. Generators stand outside
    // transactions and no rollback resets them, so these numbers hold only while no earlier test
    // draws from MEMBER_ID.
    Transaction t(m_db);
    QCOMPARE(currentValue(m_db, t, QStringLiteral("MEMBER_ID")), 0);
    QCOMPARE(nextValue(m_db, t, QStringLiteral("MEMBER_ID")), 1);
    QCOMPARE(nextValue(m_db, t, QStringLiteral("MEMBER_ID"), 10), 11);
    QCOMPARE(nextValue(m_db, t, QStringLiteral("MEMBER_ID"), -1), 10);
    QCOMPARE(currentValue(m_db, t, QStringLiteral("MEMBER_ID")), 10);
    // A name with lower-case letters and a blank is found only when it is quoted.
    QCOMPARE(nextValue(m_db, t, QStringLiteral("Mixed gen"), 5), 5);
    // A quote inside a name is doubled, so it cannot end the identifier.
    QCOMPARE(quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    // A hostile name stays an identifier: the statement fails on the unknown generator.
    QVERIFY_THROWS_EXCEPTION(Error, nextValue(m_db, t, QStringLiteral("X) from rdb$database --")));
}

void TestFbEmbedded::metadataLists()
{
    Transaction t(m_db);
    // The lists are in name order and without the system's own objects. SQUARES is created before
    // ADD_MONEY but comes after it here.
    QCOMPARE(metadata::tables(m_db, t), (QStringList{"ALL_TYPES", "DETAIL", "MASTER"}));
    QCOMPARE(metadata::views(m_db, t), QStringList{"MASTER_CODES"});
    QCOMPARE(metadata::procedures(m_db, t), (QStringList{"ADD_MONEY", "SQUARES"}));
    QCOMPARE(metadata::generators(m_db, t), (QStringList{"MEMBER_ID", "Mixed gen"}));
    QCOMPARE(metadata::primaryKeyColumns(m_db, t, QStringLiteral("DETAIL")), QStringList{"ID"});

    const std::vector<ColumnDef> columns = metadata::columns(m_db, t, QStringLiteral("DETAIL"));
    QCOMPARE(columns.size(), std::size_t(3));
    QCOMPARE(columns[1].name, QStringLiteral("MASTER_ID"));
    QCOMPARE(columns[1].typeName, QStringLiteral("INTEGER"));
    QVERIFY(!columns[1].nullable);
    // Positions count from 0, so the second column has 1.
    QCOMPARE(columns[1].position, 1);
    QCOMPARE(columns[2].typeName, QStringLiteral("NUMERIC(18,4)"));
    QCOMPARE(columns[2].scale, -4);
    QVERIFY(columns[2].nullable);
    const std::vector<ColumnDef> all = metadata::columns(m_db, t, QStringLiteral("ALL_TYPES"));
    // ID has index 0, which makes C_VARCHAR index 11 and C_TEXT index 16 in the order of the table
    // definition.
    QCOMPARE(all[11].typeName, QStringLiteral("VARCHAR(40)"));
    QCOMPARE(all[16].typeName, QStringLiteral("BLOB SUB_TYPE TEXT"));

    const std::vector<IndexDef> indexes = metadata::indexes(m_db, t, QStringLiteral("DETAIL"));
    // Looked up by name, so the test does not depend on the order of the indexes.
    auto amount = std::find_if(indexes.begin(), indexes.end(),
                               [](const IndexDef &i) { return i.name == "DETAIL_AMOUNT"; });
    QVERIFY(amount != indexes.end());
    QCOMPARE(amount->columns, QStringList{"AMOUNT"});
    QVERIFY(!amount->unique);
    QCOMPARE(indexes.size(), std::size_t(3)); // primary key, foreign key, DETAIL_AMOUNT

    const std::vector<ProcedureParam> p =
        metadata::procedureParameters(m_db, t, QStringLiteral("ADD_MONEY"));
    // Inputs come before outputs: A, B, TOTAL, LABEL.
    QCOMPARE(p.size(), std::size_t(4));
    QCOMPARE(p[0].name, QStringLiteral("A"));
    QVERIFY(!p[0].output);
    QCOMPARE(p[2].name, QStringLiteral("TOTAL"));
    QVERIFY(p[2].output);
    QCOMPARE(p[3].typeName, QStringLiteral("VARCHAR(20)"));
}

void TestFbEmbedded::procedures()
{
    Transaction t(m_db);
    Statement exec(m_db, t, QStringLiteral("execute procedure ADD_MONEY (?, ?)"));
    // 92233720368547.5807 plus 0.0001 is 92233720368547.5808. The sum has 18 digits, more than a
    // double can hold, so a detour through floating point would lose the last ones.
    exec.setValue(0, Decimal::fromRaw(922337203685475807LL));
    exec.setValue(1, Decimal::fromRaw(1));
    exec.execute();
    QCOMPARE(exec.outputRow().asDecimal(0), Decimal::fromRaw(922337203685475808LL));
    QCOMPARE(exec.outputRow().value(QStringLiteral("LABEL")).toString(), QStringLiteral("sum"));

    // SQUARES returns its rows by suspend, so it is read through a cursor, while ADD_MONEY gives a
    // single output row to execute().
    Statement select(m_db, t, QStringLiteral("select I, SQ from SQUARES(?)"));
    select.setValue(0, 4);
    ResultSet rows = select.openCursor();
    std::vector<std::int64_t> squares;
    while (rows.fetchNext())
        squares.push_back(rows.asInt64(1));
    QCOMPARE(squares, (std::vector<std::int64_t>{1, 4, 9, 16}));
}

void TestFbEmbedded::prepareErrorCarriesStatementNotValues()
{
    Transaction t(m_db);
    const QString bad = QStringLiteral("selec ID from MASTER");
    try {
        // The constructor prepares the statement, so the syntax error is raised here and nothing
        // is run.
        Statement s(m_db, t, bad);
        QFAIL("no error raised");
    } catch (const Error &e) {
        QCOMPARE(e.statementText(), bad);
        QCOMPARE(e.sqlCode(), -104);
        QCOMPARE(e.sqlState(), QStringLiteral("42000"));
    }
    // 29 characters for a CODE column of 10, so the engine refuses the value as too long.
    const QString secret = QStringLiteral("s3cr3t-value-too-long-for-ten");
    try {
        m_db.execute(t, QStringLiteral("insert into MASTER (ID, CODE) values (?, ?)"),
                     {Value(500), Value(secret)});
        QFAIL("no truncation error raised");
    } catch (const Error &e) {
        // The value was passed as a parameter, so neither the message nor the statement text may
        // contain it.
        QVERIFY(!e.Message().contains(secret));
        QVERIFY(!e.statementText().contains(secret));
        QCOMPARE(e.sqlState(), QStringLiteral("22001"));
    }
}

// Makes a main() without a GUI application. The moc file has to be included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFbEmbedded)
#include "tst_fb_embedded.moc"
