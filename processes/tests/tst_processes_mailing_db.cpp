// Mailing exports and report batches on a real database: the address block, the city line and
// ZIPVALID tables; the standard and extended tables read back field by field; export, mark
// rows, read back; returned tables that are cut short, lack columns or name no member; and a
// report batch run on schedule through a report manager double.

#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "processes/core/MailingExport.h"
#include "processes/core/ProcessRunner.h"
#include "processes/core/ReportBatch.h"
#include "testsupport/TestDatabase.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace dbase = processes::dbase;
namespace msg = processes::mailing_messages;
using processes::MailingExport;
using testsupport::TestDatabase;

namespace {

// The member columns the export reads, as the editor makes the query carry them.
const QString memberQuery = QStringLiteral(
    "SELECT MEMBER_TABLE_ID, MEMBER_ID, FIRST_NAME, MI, LAST_NAME, NAME_SUFFIX, ADDRESS_1, "
    "ADDRESS_2, CITY, STATE, ZIP, PLUS_4, CARRIER_ROUTE, DELIVERY_POINT, BOOK_NUMBER, "
    "MAILING_ADDRESS_1, MAILING_ADDRESS_2, MAILING_CITY, MAILING_STATE, MAILING_ZIP, "
    "MAILING_PLUS_4, MAILING_CARRIER_ROUTE, MAILING_DELIVERY_POINT FROM MEMBER WHERE "
    "MEMBER_TABLE_ID BETWEEN 101 AND 103 ORDER BY MEMBER_TABLE_ID");

/// The report manager's batch as a double: known reports by name, what was printed or shown.
class ManagerDouble : public processes::IReportBatchManager
{
public:
    // Parsing is done by ReadReportBatchFile itself; only the lookup of report names is faked.
    // Each name but Nonesuch counts as known, so a test picks the failing path by writing that
    // name into its batch file. A successful load replaces the entries of the load before.
    void LoadBatchFromFile(const QString &FileName) override
    {
        entries = processes::ReadReportBatchFile(
            FileName, [](const QString &name) { return name != QLatin1String("Nonesuch"); });
    }
    int BatchCount() const override { return int(entries.size()); }
    // Adds the number of loaded entries, not the number of calls: a batch of two printed once
    // gives 2, an empty batch gives 0. The total runs on over all batches of a test.
    void PrintBatch() override { printed += BatchCount(); }
    void Show() override { shown = true; }

    std::vector<processes::ReportBatchEntry> entries;
    int printed = 0;
    bool shown = false;
};

// Hands out one and the same manager for each request, so entries, the printed total and the shown
// flag of several runs in a test can be checked in one place.
class ServiceDouble : public processes::IReportManagerService
{
public:
    processes::IReportBatchManager *OpenManager(bool &createdHere) override
    {
        // Reports the manager as newly created for this caller each time, which makes freeing it
        // the caller's business; made and freed then tell whether that happened.
        createdHere = true;
        ++made;
        return &manager;
    }
    // Only counts. The manager is a plain member of this double and lives as long as it does, so
    // nothing may be deleted here.
    void FreeManager(processes::IReportBatchManager *) override { ++freed; }

    ManagerDouble manager;
    int made = 0;
    int freed = 0;
};

} // namespace

// The tests share one database and one folder, and Qt Test runs the slots in the order of
// declaration. A test that exports or changes MEMBER therefore calls resetMembers first, and the
// report tests empty AUTO_REPORT, so none depends on what an earlier one left behind.
class ProcessesMailingDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addressBlock_data();
    void addressBlock();
    void cityLine_data();
    void cityLine();
    void zipValid_data();
    void zipValid();
    void standardAndExtendedTables_data();
    void standardAndExtendedTables();
    void employerAndDirectorySources();
    void exportThenReadBack_data();
    void exportThenReadBack();
    void badReturnedTables_data();
    void badReturnedTables();
    void reportBatchPath_data();
    void reportBatchPath();
    void reportBatchOnSchedule();
    void reportBatchFailures();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    QString value(const QString &sql, const std::vector<fb::Value> &params = {});
    void resetMembers();
    /// Rewrites a table as the mailing program returns it: `edit` changes each record.
    void rewrite(const QString &path,
                 const std::function<void(std::vector<QVariant> &, const dbase::Table &)> &edit);
    // Must stay declared before m_a: members are destroyed in reverse order, so the attachment
    // goes before the database it was made from.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_a;
    // Shared by all tests and removed with the object. File names are built from the test's own
    // data, such as M_round.dbf and A_round.dbf, so that rows of a data table don't meet in one
    // file.
    QTemporaryDir m_dir;
};

// Runs one statement in a transaction of its own and commits it, so the code under test, which
// opens other transactions, sees the change. If the statement throws, the commit is not reached.
void ProcessesMailingDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    m_a.execute(t, sql, params);
    t.commit();
}

// Reads a single value in a new transaction, so it sees what the code under test has committed.
// Null comes back as the text <null>, which keeps it apart from an empty string, and trailing
// blanks are cut so that padded CHAR columns compare equal.
QString ProcessesMailingDbTest::value(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    const fb::Value v = m_a.queryValue(t, sql, params);
    return v.isNull() ? QStringLiteral("<null>") : fb::trimTrailingBlanks(v.toString());
}

// Puts members 101 to 104 back to a known state. Each one covers a different case of the export,
// and all start with the address status OLD, so a changed status is easy to tell from an untouched
// one.
void ProcessesMailingDbTest::resetMembers()
{
    exec(QStringLiteral("DELETE FROM MEMBER WHERE MEMBER_TABLE_ID BETWEEN 101 AND 104"));
    // The status is a literal in the middle of the list: the first fifteen parameters come before
    // it and the four mailing address values after it. A new column has to keep that order in the
    // rows below.
    const QString insert = QStringLiteral(
        "INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, FIRST_NAME, MI, LAST_NAME, NAME_SUFFIX, "
        "ADDRESS_1, ADDRESS_2, CITY, STATE, ZIP, PLUS_4, CARRIER_ROUTE, DELIVERY_POINT, "
        "BOOK_NUMBER, ADDRESS_STATUS_CODE, MAILING_ADDRESS_1, MAILING_CITY, MAILING_STATE, "
        "MAILING_ZIP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'OLD', ?, ?, ?, ?)");
    // The full case: every name part, a second address line, plus-four, delivery point, and a
    // mailing address that differs from the residence.
    exec(insert,
         {101, "123-45-6789", "JOHN", "Q", "PUBLIC", "JR", "12 MAIN ST", "APT 4", "SPRINGFIELD",
          "IL", "62701", "1234", "C001", "12", "B-7", "PO BOX 9", "SPRINGFIELD", "IL", "62705"});
    // A middle initial without a first name, and a last name outside ASCII, which must survive the
    // trip through the table's character encoding.
    exec(insert,
         {102, "987-65-4321", nullptr, "M", "ÖZTÜRK", nullptr, "5 ELM AVE", nullptr, "NEW YORK",
          "NY", "10001", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    // No name at all, so the exported address block has to begin with the street.
    exec(insert,
         {103, "555-11-2222", nullptr, nullptr, nullptr, nullptr, "1 RIVER RD", nullptr, "TROY",
          "NY", "12180", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    // Lies outside the range 101 to 103 of memberQuery, so it is never exported and shows whether
    // an update reaches too far.
    exec(insert,
         {104, "555-33-4444", "UNTOUCHED", nullptr, "MEMBER", nullptr, "9 OAK", nullptr, "TROY",
          "NY", "12180", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
}

void ProcessesMailingDbTest::rewrite(
    const QString &path,
    const std::function<void(std::vector<QVariant> &, const dbase::Table &)> &edit)
{
    // The table has to be in memory before the writer opens the same path. The writer gets the
    // field list just read, so the layout stays the same and only values change.
    dbase::Table t = dbase::Table::read(path);
    dbase::Writer w(path, t.fields);
    for (dbase::Record &r : t.records) {
        // The callback changes the values in place and gets the table as well, so that it can find
        // columns by name.
        edit(r.values, t);
        w.append(r.values);
    }
    w.finish();
}

void ProcessesMailingDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
    resetMembers();
}

// The block has four lines at all times. Lines without content are not left as gaps: the later
// ones move up and the empty ones collect at the end, so the city line may be second, third or
// fourth.
void ProcessesMailingDbTest::addressBlock_data()
{
    QTest::addColumn<QStringList>("parts"); // first, mi, last, suffix, address 1, address 2
    QTest::addColumn<QStringList>("block");
    QTest::newRow("name and address 2")
        << QStringList{"ANN", "B", "LEE", "SR", "1 A ST", "UNIT 2"}
        << QStringList{"ANN B LEE SR", "1 A ST", "UNIT 2", "CITY, ST 12345"};
    QTest::newRow("name only") << QStringList{"ANN", "", "LEE", "", "1 A ST", ""}
                               << QStringList{"ANN LEE", "1 A ST", "CITY, ST 12345", ""};
    QTest::newRow("address 2 without name")
        << QStringList{"", "", "", "", "1 A ST", "UNIT 2"}
        << QStringList{"1 A ST", "UNIT 2", "CITY, ST 12345", ""};
    QTest::newRow("neither") << QStringList{"", "", "", "", "1 A ST", ""}
                             << QStringList{"1 A ST", "CITY, ST 12345", "", ""};
    // The blank before the middle initial stays even when no first name precedes it. The same
    // leading blank is expected for member 102 in the exported table.
    QTest::newRow("middle initial without first name")
        << QStringList{"", "B", "LEE", "", "1 A ST", ""}
        << QStringList{" B LEE", "1 A ST", "CITY, ST 12345", ""};
}

void ProcessesMailingDbTest::addressBlock()
{
    QFETCH(QStringList, parts);
    QFETCH(QStringList, block);
    // The first four parts make the name line, the last two the address lines. The empty plus-four
    // leaves the city line at "CITY, ST 12345", without a hyphen.
    const std::array<QString, 4> got = processes::MailingAddressBlock(
        processes::MailingName(parts[0], parts[1], parts[2], parts[3]), parts[4], parts[5],
        processes::MailingCityLine(QStringLiteral("CITY"), QStringLiteral("ST"),
                                   QStringLiteral("12345"), QString()));
    QCOMPARE(QStringList(got.begin(), got.end()), block);
}

// Rows are the forms a returned city line may take. Without a comma the last two words are state
// and ZIP and the rest is the city, so "New York NY 10001" gives New York and NY; a single word is
// all city and leaves the state empty.
void ProcessesMailingDbTest::cityLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("state");
    QTest::newRow("comma and plus-four") << "Springfield, IL 62701-1234"
                                         << "Springfield"
                                         << "IL";
    QTest::newRow("no comma") << "Springfield IL 62701"
                              << "Springfield"
                              << "IL";
    QTest::newRow("two-word city") << "New York NY 10001"
                                   << "New York"
                                   << "NY";
    QTest::newRow("one word") << "Springfield"
                              << "Springfield"
                              << "";
}

void ProcessesMailingDbTest::cityLine()
{
    QFETCH(QString, line);
    QString city;
    QString state;
    processes::ParseMailingCityLine(line, city, state);
    QTEST(city, "city");
    QTEST(state, "state");
    // The opposite direction, building the line from its parts. It doesn't depend on the data row
    // and is simply repeated for each.
    QCOMPARE(processes::MailingCityLine(QStringLiteral("Springfield"), QStringLiteral("IL"),
                                        QStringLiteral("62701"), QStringLiteral("1234")),
             QStringLiteral("Springfield, IL 62701-1234"));
}

void ProcessesMailingDbTest::zipValid_data()
{
    QTest::addColumn<QString>("zipValid");
    QTest::addColumn<QString>("status"); // "-" leaves the status unchanged
    const char *const rows[][2] = {{"A", "31"}, {"B", "32"}, {"C", "22"}, {"E", "E"}, {"F", "10"},
                                   {"I", "I"},  {"N", "ND"}, {"X", "-"},  {"", "-"}};
    // The empty code gets the tag "empty", since its own text would leave the row without a name
    // in the test output.
    for (const auto &r : rows)
        QTest::newRow(r[0][0] ? r[0] : "empty")
            << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
}

void ProcessesMailingDbTest::zipValid()
{
    QFETCH(QString, zipValid);
    QFETCH(QString, status);
    // A missing result is turned into "-", so one string comparison covers both the mapped codes
    // and those that leave the status alone.
    const std::optional<QString> got = processes::AddressStatusForZipValid(zipValid);
    QCOMPARE(got.value_or(QStringLiteral("-")), status);
}

void ProcessesMailingDbTest::standardAndExtendedTables_data()
{
    // The type is a string here but WriteTable takes a single character, hence the at(0) in the
    // test. It also becomes part of the file name.
    QTest::addColumn<QString>("exportType");
    QTest::addColumn<int>("columns");
    QTest::newRow("standard") << "E" << 25;
    QTest::newRow("extended") << "X" << 103;
}

void ProcessesMailingDbTest::standardAndExtendedTables()
{
    QFETCH(QString, exportType);
    QFETCH(int, columns);
    resetMembers();
    const QString path = m_dir.filePath(exportType + QStringLiteral("_export.dbf"));
    MailingExport exporter(m_a);
    // The return value is the number of rows written: members 101, 102 and 103.
    QCOMPARE(exporter.WriteTable(memberQuery, QLatin1Char('M'), exportType.at(0), path), 3);

    const dbase::Table t = dbase::Table::read(path);
    QCOMPARE(int(t.fields.size()), columns);
    QCOMPARE(t.header.recordCount, 3u);
    QCOMPARE(t.header.version, dbase::VersionWithMemo);
    // These three lists run in parallel: entry i gives a column's name, width and position. They
    // are a sample, for instance ADDRESS7 at position 7 with width 46. The loop runs for both
    // types, which pins down that the extended table begins with the standard columns.
    const QStringList names = {"SEARCHNAME", "ADDRESS1", "ADDRESS7", "ZIPCODE", "GROUP",  "DATEEM",
                               "EMCOMMENT",  "ZIPVALID", "CARRIER",  "SPARE5",  "EM2MEMO"};
    const int widths[] = {21, 46, 46, 13, 5, 8, 46, 1, 4, 1, 10};
    const int positions[] = {0, 1, 7, 8, 14, 15, 16, 17, 18, 23, 24};
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(t.fields[std::size_t(positions[i])].name, names[i]);
        QCOMPARE(t.fields[std::size_t(positions[i])].width, widths[i]);
    }
    QCOMPARE(t.fields[24].type, 'M');
    // The further columns start at 25, right after the memo column, and end at 102.
    if (columns == 103) {
        QCOMPARE(t.fields[25].name, QStringLiteral("NCOASTAT"));
        QCOMPARE(t.fields[40].name, QStringLiteral("PHN1TYPE"));
        QCOMPARE(t.fields[50].name, QStringLiteral("PHN1EXT"));
        QCOMPARE(t.fields[102].name, QStringLiteral("AGGROUP"));
        QCOMPARE(t.fields[102].width, 10);
    }

    const auto text = [&](int row, const char *column) {
        return t.text(t.records[std::size_t(row)], QLatin1String(column));
    };
    // SEARCHNAME carries MEMBER_TABLE_ID. It is the key by which a returned row finds its member
    // again.
    QCOMPARE(text(0, "SEARCHNAME"), QStringLiteral("101"));
    QCOMPARE(text(0, "ADDRESS1"), QStringLiteral("JOHN Q PUBLIC JR"));
    QCOMPARE(text(0, "ADDRESS2"), QStringLiteral("12 MAIN ST"));
    QCOMPARE(text(0, "ADDRESS3"), QStringLiteral("APT 4"));
    QCOMPARE(text(0, "ADDRESS4"), QStringLiteral("SPRINGFIELD, IL 62701-1234"));
    // ZIP, plus-four and delivery point are joined without separators: 62701, 1234 and 12 give
    // 62701123412. The read-back splits the value at the same places.
    QCOMPARE(text(0, "ZIPCODE"), QStringLiteral("62701123412"));
    QCOMPARE(text(0, "EMCOMMENT"), QStringLiteral("B-7"));
    QCOMPARE(text(0, "CARRIER"), QStringLiteral("C001"));
    QCOMPARE(text(0, "EM2MEMO"), QString());
    QCOMPARE(text(1, "ADDRESS1"), QStringLiteral(" M ÖZTÜRK"));
    // Member 102 has a name but no second address line, so the city line moves up to the third
    // place; for member 103, without a name, it moves up to the second.
    QCOMPARE(text(1, "ADDRESS3"), QStringLiteral("NEW YORK, NY 10001"));
    QCOMPARE(text(2, "ADDRESS1"), QStringLiteral("1 RIVER RD"));
    QCOMPARE(text(2, "ADDRESS2"), QStringLiteral("TROY, NY 12180"));

    // Nothing is marked in a fresh export, and an empty update code marks nothing.
    QCOMPARE(int(MailingExport::OpenReturned(path, QString()).rows.size()), 0);

    // No government ID leaves in the file.
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Searches the raw bytes instead of the parsed fields, so an ID would be found in whatever
    // column it ended up. The second argument of QVERIFY2 names the ID that was found.
    for (const char *id : {"123-45-6789", "987-65-4321", "555-11-2222"})
        QVERIFY2(!bytes.contains(id), id);
}

void ProcessesMailingDbTest::employerAndDirectorySources()
{
    // An employer without a contact person begins with the street and carries its code; a
    // directory entry carries no id; an edition's row hook fills a further column.
    const QString rows = QStringLiteral(
        "SELECT 'E40' AS EMPLOYER_CODE, CAST(NULL AS VARCHAR(10)) AS CONTACT_PERSON, "
        "'9 DOCK RD' AS ADDRESS_1, 'ERIE' AS CITY, 'PA' AS STATE, '16501' AS ZIP, "
        "'ANN' AS FIRST_NAME, 'ACME' AS DESCRIPTION FROM RDB$DATABASE");
    MailingExport exporter(m_a);
    // Index 25 is NCOASTAT, the first column after the standard ones, so this hook fits the
    // extended table only. The text ACME is expected back as A, cut to the width of the column.
    exporter.RowValues = [](const fb::Row &source, std::vector<QVariant> &values) {
        values[25] = fb::trimTrailingBlanks(source.value(QStringLiteral("DESCRIPTION")).toString());
    };
    const QString employer = m_dir.filePath(QStringLiteral("employer.dbf"));
    exporter.WriteTable(rows, QLatin1Char('E'), QLatin1Char('X'), employer);
    const dbase::Table e = dbase::Table::read(employer);
    QCOMPARE(e.text(e.records[0], QStringLiteral("SEARCHNAME")), QStringLiteral("E40"));
    QCOMPARE(e.text(e.records[0], QStringLiteral("ADDRESS1")), QStringLiteral("9 DOCK RD"));
    QCOMPARE(e.text(e.records[0], QStringLiteral("ADDRESS2")), QStringLiteral("ERIE, PA 16501"));
    QCOMPARE(e.text(e.records[0], QStringLiteral("NCOASTAT")), QStringLiteral("A"));

    // The hook has to go before the standard table is written: that one ends at index 24, and the
    // hook would write to values[25].
    exporter.RowValues = nullptr;
    const QString directory = m_dir.filePath(QStringLiteral("directory.dbf"));
    exporter.WriteTable(rows, QLatin1Char('D'), QLatin1Char('E'), directory);
    const dbase::Table d = dbase::Table::read(directory);
    QCOMPARE(d.text(d.records[0], QStringLiteral("SEARCHNAME")), QString());
    // The directory source takes the name from FIRST_NAME, which the employer source passed over
    // for the same row.
    QCOMPARE(d.text(d.records[0], QStringLiteral("ADDRESS1")), QStringLiteral("ANN"));
}

void ProcessesMailingDbTest::exportThenReadBack_data()
{
    QTest::addColumn<QString>("source");
    // The letter goes both to WriteTable and to UpdateMembers and decides in each which set of
    // address columns is used. The two calls must get the same one.
    QTest::newRow("residence") << "M";
    QTest::newRow("mailing") << "A";
}

void ProcessesMailingDbTest::exportThenReadBack()
{
    QFETCH(QString, source);
    resetMembers();
    const bool mailing = source == QLatin1String("A");
    const QString path = m_dir.filePath(source + QStringLiteral("_round.dbf"));
    MailingExport exporter(m_a);
    exporter.WriteTable(memberQuery, source.at(0), QLatin1Char('E'), path);

    // The mailing program corrects members 101 and 103 and marks them; 102 is left unmarked.
    const QString longStreet = QStringLiteral("1234 EXTRAORDINARILY LONG BOULEVARD");
    // Works on the file alone; the database stays unchanged until UpdateMembers runs.
    rewrite(path, [&](std::vector<QVariant> &v, const dbase::Table &t) {
        const auto set = [&](const char *column, const QString &value) {
            v[std::size_t(t.indexOf(QLatin1String(column)))] = value;
        };
        // Column 0 is SEARCHNAME, so members are told apart by the exported key and not by their
        // position.
        const QString key = v[0].toString();
        if (key == QLatin1String("101")) {
            set("GROUP", QStringLiteral("UPD"));
            set("ADDRESS2", longStreet);
            set("ADDRESS3", QStringLiteral("STE 5"));
            set("ADDRESS4", QStringLiteral("Chicago, IL 60601-0001"));
            set("ZIPCODE", QStringLiteral("60601000107"));
            set("CARRIER", QStringLiteral("C9"));
            set("ZIPVALID", QStringLiteral("N"));
        } else if (key == QLatin1String("103")) {
            set("GROUP", QStringLiteral("UPD"));
            set("ADDRESS2", QStringLiteral("2 RIVER RD"));
            set("ADDRESS3", QStringLiteral("New York NY 10002"));
            set("ZIPCODE", QStringLiteral("10002"));
            set("ZIPVALID", QStringLiteral("Q"));
        } else {
            set("GROUP", QStringLiteral("OTHER"));
            set("ADDRESS2", QStringLiteral("WRONG"));
        }
    });

    const processes::ReturnedMailingTable returned =
        MailingExport::OpenReturned(path, QStringLiteral("UPD"));
    QCOMPARE(int(returned.rows.size()), 2);
    // The code must match as a whole: UPDATE begins with the stored UPD but selects nothing.
    QCOMPARE(int(MailingExport::OpenReturned(path, QStringLiteral("UPDATE")).rows.size()), 0);
    QCOMPARE(exporter.UpdateMembers(returned, source.at(0)), 2);
    // The street has 35 characters, so "1234 EXTRAORDINARILY LONG BO" is what remains. Cutting is
    // counted and doesn't stop the update; the other values fit, hence exactly one.
    QCOMPARE(exporter.CutValues, 1); // ADDRESS_1 keeps 28 characters

    // Selects the address under test: with the prefix, ADDRESS_1 becomes MAILING_ADDRESS_1, so one
    // set of checks serves both sources.
    const QString p = mailing ? QStringLiteral("MAILING_") : QString();
    const auto col = [&](const QString &column, int member) {
        return value(QStringLiteral("SELECT ") + p + column +
                         QStringLiteral(" FROM MEMBER WHERE MEMBER_TABLE_ID = ?"),
                     {member});
    };
    QCOMPARE(col(QStringLiteral("ADDRESS_1"), 101), longStreet.left(28));
    QCOMPARE(col(QStringLiteral("ADDRESS_2"), 101), QStringLiteral("STE 5"));
    QCOMPARE(col(QStringLiteral("CITY"), 101), QStringLiteral("Chicago"));
    QCOMPARE(col(QStringLiteral("STATE"), 101), QStringLiteral("IL"));
    // The returned ZIPCODE 60601000107 splits into 60601, 0001 and 07, by position: five digits,
    // four digits, two digits.
    QCOMPARE(col(QStringLiteral("ZIP"), 101), QStringLiteral("60601"));
    QCOMPARE(col(QStringLiteral("PLUS_4"), 101), QStringLiteral("0001"));
    QCOMPARE(col(QStringLiteral("DELIVERY_POINT"), 101), QStringLiteral("07"));
    QCOMPARE(col(QStringLiteral("CARRIER_ROUTE"), 101), QStringLiteral("C9"));
    // For this member the city line came back as the third line. The line before it is then stored
    // as ADDRESS_2, and ADDRESS_1 becomes null. Member 101, with the city line in fourth place,
    // fills both.
    QCOMPARE(col(QStringLiteral("ADDRESS_1"), 103), QStringLiteral("<null>"));
    QCOMPARE(col(QStringLiteral("ADDRESS_2"), 103), QStringLiteral("2 RIVER RD"));
    QCOMPARE(col(QStringLiteral("CITY"), 103), QStringLiteral("New York"));
    QCOMPARE(col(QStringLiteral("STATE"), 103), QStringLiteral("NY"));
    // The status follows ZIPVALID for the residence only; an unknown code keeps it.
    const auto status = [&](int member) {
        return value(QStringLiteral("SELECT ADDRESS_STATUS_CODE FROM MEMBER WHERE "
                                    "MEMBER_TABLE_ID = ?"),
                     {member});
    };
    // N maps to ND. In the mailing run the same code arrives but the status keeps its OLD.
    QCOMPARE(status(101), mailing ? QStringLiteral("OLD") : QStringLiteral("ND"));
    QCOMPARE(status(103), QStringLiteral("OLD"));
    // Unmarked and unexported members, and the other address, are left alone.
    QCOMPARE(col(QStringLiteral("ADDRESS_1"), 102),
             mailing ? QStringLiteral("<null>") : QStringLiteral("5 ELM AVE"));
    QCOMPARE(col(QStringLiteral("ADDRESS_1"), 104),
             mailing ? QStringLiteral("<null>") : QStringLiteral("9 OAK"));
    // The prefix is reversed here to look at the address that was not exported: a residence run
    // must keep PO BOX 9, a mailing run 12 MAIN ST.
    QCOMPARE(value(QStringLiteral("SELECT ") + (mailing ? QString() : QStringLiteral("MAILING_")) +
                   QStringLiteral("ADDRESS_1 FROM MEMBER WHERE MEMBER_TABLE_ID = 101")),
             mailing ? QStringLiteral("12 MAIN ST") : QStringLiteral("PO BOX 9"));
}

void ProcessesMailingDbTest::badReturnedTables_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    // The first column picks the damage done in the test, the second is the complete message
    // expected. Missing columns are reported together in one message. The last row leaves the file
    // intact and passes the wrong source letter instead.
    QTest::newRow("truncated") << "truncate" << dbase::dbase_messages::STruncated;
    QTest::newRow("lacks columns") << "columns" << msg::MissingColumns({"ADDRESS4", "ZIPVALID"});
    QTest::newRow("no member key") << "key" << msg::BadSearchName(QStringLiteral("X1"));
    QTest::newRow("employer source") << "source" << msg::SUpdateOnlyMembers;
}

void ProcessesMailingDbTest::badReturnedTables()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    resetMembers();
    const QString path = m_dir.filePath(QStringLiteral("bad_") + damage + QStringLiteral(".dbf"));
    MailingExport exporter(m_a);
    exporter.WriteTable(memberQuery, QLatin1Char('M'), QLatin1Char('E'), path);
    // Every row is marked; the third names no member when asked, after two good rows.
    rewrite(path, [&](std::vector<QVariant> &v, const dbase::Table &t) {
        v[std::size_t(t.indexOf(QStringLiteral("GROUP")))] = QStringLiteral("UPD");
        v[std::size_t(t.indexOf(QStringLiteral("ADDRESS2")))] = QStringLiteral("CHANGED");
        // The export is ordered by key, so 103 is the last row. Members 101 and 102 are good and
        // come first, which puts the failure after work that could already have been written.
        if (damage == QLatin1String("key") && v[0].toString() == QLatin1String("103"))
            v[0] = QStringLiteral("X1");
    });
    if (damage == QLatin1String("truncate")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Cuts only the end of the file. The header still announces three records, and the data no
        // longer reaches that far.
        QVERIFY(f.resize(f.size() - 200));
    } else if (damage == QLatin1String("columns")) {
        // The rewrite helper keeps the field list, so dropping columns needs a writer of its own.
        // The kept indexes are gathered together with the fields, so that each value stays under
        // its column.
        dbase::Table t = dbase::Table::read(path);
        std::vector<dbase::Field> fields;
        std::vector<std::size_t> keep;
        for (std::size_t i = 0; i < t.fields.size(); ++i)
            if (t.fields[i].name != QLatin1String("ADDRESS4") &&
                t.fields[i].name != QLatin1String("ZIPVALID")) {
                fields.push_back(t.fields[i]);
                keep.push_back(i);
            }
        dbase::Writer w(path, fields);
        for (const dbase::Record &r : t.records) {
            std::vector<QVariant> values;
            for (std::size_t i : keep)
                values.push_back(r.values[i]);
            w.append(values);
        }
    }
    // Both calls stand in the try block, because a table may be refused on opening or during the
    // update. QFAIL is reached only when neither throws.
    try {
        const processes::ReturnedMailingTable returned =
            MailingExport::OpenReturned(path, QStringLiteral("UPD"));
        exporter.UpdateMembers(returned, damage == QLatin1String("source") ? QLatin1Char('E')
                                                                           : QLatin1Char('M'));
        QFAIL("a bad returned table was read back");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message);
    }
    // An update is all or nothing. Member 102 has its city line in third place, so its changed
    // second line would land in ADDRESS_2, as the round trip shows for 103; one committed row of
    // that kind would make this count differ from 0.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE ADDRESS_2 = 'CHANGED'")),
             QStringLiteral("0"));
}

void ProcessesMailingDbTest::reportBatchPath_data()
{
    QTest::addColumn<QString>("folder");
    // A separator is added only when the folder doesn't end with one, and a backslash counts as
    // one. It is kept as given, so the result may mix both kinds.
    QTest::newRow("no separator") << "/srv/reports";
    QTest::newRow("slash") << "/srv/reports/";
    QTest::newRow("backslash") << "/srv/reports\\";
}

void ProcessesMailingDbTest::reportBatchPath()
{
    QFETCH(QString, folder);
    const QString path = processes::ReportBatchPath(folder, QStringLiteral("Monthly.srb"));
    QCOMPARE(path, folder.endsWith(QLatin1Char('\\')) ? QStringLiteral("/srv/reports\\Monthly.srb")
                                                      : QStringLiteral("/srv/reports/Monthly.srb"));
}

void ProcessesMailingDbTest::reportBatchOnSchedule()
{
    // Two definitions due on 15 March 2024, offered to run: one prints, one pauses.
    exec(QStringLiteral("DELETE FROM AUTO_REPORT"));
    exec(QStringLiteral("DELETE FROM PROCESS_ROLE"));
    // The scanner below runs as CLERK, and this row ties that role to process code R.
    exec(
        QStringLiteral("INSERT INTO PROCESS_ROLE (PROCESS_CODE, USER_ROLE) VALUES ('R', 'CLERK')"));
    // Both definitions are monthly and were due on 1 March, before the fixed date of 15 March.
    // They differ in code, description and PAUSE_ON_RUN, so a different outcome can only come from
    // the pause.
    const QString insert = QStringLiteral(
        "INSERT INTO AUTO_REPORT (AUTO_REPORT_CODE, DESCRIPTION, BATCH_FILE, PAUSE_ON_RUN, "
        "METHOD, FREQUENCY, REMINDER_DAY, NEXT_RUN_DATE) VALUES (?, ?, ?, ?, 'A', 'M', 'First', "
        "'2024-03-01')");
    exec(insert, {"MONTHLY", "Monthly reports", "Monthly.srb", "F"});
    exec(insert, {"PAUSED", "Reports with questions", "Monthly.srb", "T"});
    QFile batch(m_dir.filePath(QStringLiteral("Monthly.srb")));
    QVERIFY(batch.open(QIODevice::WriteOnly));
    // The second report has no Copies line, which tests the default of 1. The file is closed
    // before the scan so that its content is on disk when the run reads it.
    batch.write("[MAIN]\r\nCount=2\r\n[Report1]\r\nName=Dues Roster\r\nCopies=2\r\n"
                "PrinterName=Front\r\n[Report2]\r\nName=Arrears\r\n");
    batch.close();

    ServiceDouble service;
    processes::ProcessScanner scanner(m_a);
    scanner.CurrentRole = QStringLiteral("CLERK");
    // A fixed date in place of the clock. The run below gets the same function, so scanner and run
    // agree on what is due and on the next date.
    scanner.Today = [] { return TDateTime::fromDate(QDate(2024, 3, 15)); };
    // Stands in for the user: accepts whatever is offered to run and merely acknowledges plain
    // messages.
    scanner.Ask = [](const QString &, bool offer) {
        return offer ? processes::ProcessAnswer::Run : processes::ProcessAnswer::Ok;
    };
    QStringList runs;
    scanner.Run = [&](const TzbvProcessInfo &info, const QString &key) {
        // A failed QCOMPARE leaves only this lambda, not the test. The key is then missing from
        // runs, and the comparison after the scan fails as well.
        QCOMPARE(info.ProcessType, ptReport);
        runs << key;
        processes::ReportBatchRun run(m_a, service);
        run.CustomReportDirectory = m_dir.path();
        run.Today = scanner.Today;
        run.Run(key);
    };
    scanner.ScanProcesses();
    QCOMPARE(runs, (QStringList{"MONTHLY", "PAUSED"}));
    // Two and not four: the second load replaced the entries of the first, although both runs
    // share a manager.
    QCOMPARE(int(service.manager.entries.size()), 2);
    QCOMPARE(service.manager.entries[0].Copies, 2);
    QCOMPARE(service.manager.entries[0].PrinterName, QStringLiteral("Front"));
    QCOMPARE(service.manager.entries[1].Copies, 1);
    QCOMPARE(service.manager.printed, 2); // the paused batch is left to the user
    QVERIFY(service.manager.shown);
    QCOMPARE(service.freed, 1); // the shown manager stays open
    // Both move on one month, printed or not.
    for (const char *code : {"MONTHLY", "PAUSED"})
        QCOMPARE(value(QStringLiteral("SELECT CAST(NEXT_RUN_DATE AS DATE) FROM AUTO_REPORT "
                                      "WHERE AUTO_REPORT_CODE = ?"),
                       {code}),
                 QStringLiteral("2024-04-01"));
}

// Calls the run directly, without the scanner, so no role is needed here. Both definitions start
// from 1 March, which makes a moved date and an unmoved one easy to tell apart.
void ProcessesMailingDbTest::reportBatchFailures()
{
    exec(QStringLiteral("DELETE FROM AUTO_REPORT"));
    const QString insert = QStringLiteral(
        "INSERT INTO AUTO_REPORT (AUTO_REPORT_CODE, BATCH_FILE, PAUSE_ON_RUN, METHOD, FREQUENCY, "
        "REMINDER_DAY, NEXT_RUN_DATE) VALUES (?, ?, 'F', 'R', 'M', 'First', '2024-03-01')");
    exec(insert, {"MISSING", "Nowhere.srb"});
    exec(insert, {"UNKNOWN", "Unknown.srb"});
    QFile batch(m_dir.filePath(QStringLiteral("Unknown.srb")));
    QVERIFY(batch.open(QIODevice::WriteOnly));
    // The first report is known and the second is the one name the manager double rejects, so a
    // batch that is only partly valid has to fail.
    batch.write("[MAIN]\r\nCount=2\r\n[Report1]\r\nName=Arrears\r\n[Report2]\r\nName=Nonesuch\r\n");
    batch.close();

    ServiceDouble service;
    processes::ReportBatchRun run(m_a, service);
    // Ends with a slash, unlike the folder in the schedule test, so both forms go through a real
    // run.
    run.CustomReportDirectory = m_dir.path() + QLatin1Char('/');
    run.Today = [] { return TDateTime::fromDate(QDate(2024, 3, 15)); };
    const auto next = [&](const char *code) {
        return value(QStringLiteral("SELECT CAST(NEXT_RUN_DATE AS DATE) FROM AUTO_REPORT WHERE "
                                    "AUTO_REPORT_CODE = ?"),
                     {code});
    };

    // A missing file is an empty batch: nothing printed, the schedule moves on.
    QVERIFY(!run.Run(QStringLiteral("MISSING")));
    QCOMPARE(service.manager.BatchCount(), 0);
    QCOMPARE(service.manager.printed, 0);
    QCOMPARE(next("MISSING"), QStringLiteral("2024-04-01"));

    // An unknown report stops the run with the manager's message; the date stays.
    try {
        run.Run(QStringLiteral("UNKNOWN"));
        QFAIL("a batch with an unknown report ran");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), processes::report_batch_messages::SUnknownReports);
    }
    // With the old date kept, the batch remains due.
    QCOMPARE(next("UNKNOWN"), QStringLiteral("2024-03-01"));
    // Covers both runs, including the one that threw: a manager that was opened must be given back
    // even when loading fails.
    QCOMPARE(service.freed, service.made);
}

// Runs the tests on a QCoreApplication, without a display. The moc file is included below because
// the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(ProcessesMailingDbTest)
#include "tst_processes_mailing_db.moc"
