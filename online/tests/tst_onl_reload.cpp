/*
 * Checks the reload of the district table from a file, first through the functions and then
 * through the dialog. The tests write small CSV or dBase files into a temporary folder,
 * ReadDistrictFile turns them into records, ReloadDistricts stores these in DISTRICT_LOOKUP, and
 * rows() reads the table back for comparison. The dBase files are built byte by byte, so single
 * header words can be damaged on purpose. One database and connection serve the whole run, and
 * init() puts the table back to three known rows, so the tests do not depend on their order.
 */
#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "online/UpdateDistrictDlg.h"
#include "online/core/DistrictReload.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "testsupport/DamagedInput.h"

#include <QtTest>

namespace tst_onl_reload {

namespace reloadmsg = districtreload_messages;

// Truncating lets tests use one file name again and again. The file is closed when the function
// returns, so the caller can read it at once. A failed open marks the test as failed but returns
// only from this helper.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

/// A dBase III table with character columns ZIP, LOW, HIGH, OFFICE, DIST and COUNT; rows
/// starting with '*' are deleted ones.
QByteArray dbfTable(const QList<QStringList> &rows, const QList<bool> &deleted = {})
{
    const QList<QPair<QByteArray, int>> columns{{"ZIP", 5},    {"LOW", 4},  {"HIGH", 4},
                                                {"OFFICE", 1}, {"DIST", 6}, {"COUNT", 4}};
    // Starts at 1 for the deletion flag in front of each row; with the widths 5, 4, 4, 1, 6 and 4
    // a record takes 25 bytes.
    int recordSize = 1;
    for (const auto &c : columns)
        recordSize += c.second;
    // The fixed part, one 32-byte descriptor per column and the closing carriage return: 32 + 6 *
    // 32 + 1 = 225.
    const int headerSize = 32 + 32 * int(columns.size()) + 1;
    QByteArray out(32, '\0');
    out[0] = 0x03;
    // Header words are stored low byte first: 225 becomes E1 00.
    const auto put16 = [&out](int at, int v) {
        out[at] = char(v & 0xff);
        out[at + 1] = char((v >> 8) & 0xff);
    };
    // Only the lowest of the four count bytes is set, so this holds for tables of up to 255 rows.
    out[4] = char(rows.size());
    put16(8, headerSize);
    put16(10, recordSize);
    for (const auto &c : columns) {
        // A descriptor has the name at its start, padded with zeros, the type letter at offset 11
        // and the width at offset 16.
        QByteArray d(32, '\0');
        d.replace(0, c.first.size(), c.first);
        d[11] = 'C';
        d[16] = char(c.second);
        out += d;
    }
    out += '\r';
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // A list of flags shorter than the rows, or none at all, leaves the remaining rows
        // undeleted.
        out += r < deleted.size() && deleted.at(r) ? '*' : ' ';
        // Each cell is padded or cut to its column's exact width, since a reader finds cells by
        // offset alone: "109" in DIST becomes "109" and three blanks. A missing cell becomes all
        // blanks.
        for (qsizetype i = 0; i < columns.size(); ++i)
            out += rows.at(r).value(i).toLatin1().leftJustified(columns.at(i).second, ' ', true);
    }
    // One end mark follows the rows, so an empty table is one byte longer than its header.
    out += '\x1a';
    return out;
}

/// A table's bytes with a 16-bit header word replaced.
QByteArray withWord16(QByteArray bytes, int at, int value)
{
    // The table is taken by value, so the caller's copy stays whole and can be damaged again in
    // another way. Offset 8 holds the header size and offset 10 the record size.
    bytes[at] = char(value & 0xff);
    bytes[at + 1] = char((value >> 8) & 0xff);
    return bytes;
}

/// A table's bytes with its 32-bit record count replaced.
QByteArray withCount(QByteArray bytes, quint32 count)
{
    // The count takes bytes 4 to 7, lowest first.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((count >> (8 * i)) & 0xff);
    return bytes;
}

} // namespace tst_onl_reload

using namespace tst_onl_reload;

// m_connection is declared after m_db and so destroyed before it, the same order that
// cleanupTestCase keeps.
class OnlineReloadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void fileTypes_data();
    void fileTypes();
    void textFileReload();
    void keepOldRecords();
    void dbaseFile();
    void damagedDbaseHeaders_data();
    void damagedDbaseHeaders();
    void damagedTablesAreRefused();
    void progressCaptions();
    void dialogButtons();
    void dialogReload();

private:
    QStringList rows(const QString &office);
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connection;
};

void OnlineReloadTest::initTestCase()
{
    m_db = std::make_unique<testsupport::TestDatabase>();
    m_connection = std::make_unique<facadetest::Connected>(*m_db);
}

void OnlineReloadTest::cleanupTestCase()
{
    // The connection was opened on the database, so it is released first.
    m_connection.reset();
    m_db.reset();
}

// Qt Test calls this before each test function and each data row. Office C has ZIP 12203 split at
// 5000 into districts 01 and 02, office H has all of it as 108, and office S has no rows.
void OnlineReloadTest::init()
{
    facadetest::run(*m_db, QStringLiteral("DELETE FROM DISTRICT_LOOKUP"));
    for (const char *row :
         {"'C', '12203', '0000', '4999', '01'", "'C', '12203', '5000', '9999', '02'",
          "'H', '12203', '0000', '9999', '108'"})
        facadetest::run(
            *m_db,
            QStringLiteral("INSERT INTO DISTRICT_LOOKUP VALUES (%1)").arg(QLatin1String(row)));
}

// Returns an office's rows as sorted text such as "12203 0000-4999 01". It reads through an
// attachment of its own, so it sees only what the reload has committed.
QStringList OnlineReloadTest::rows(const QString &office)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    QStringList out;
    for (const fb::Value &v : a.queryColumn(
             t,
             QStringLiteral("SELECT ZIP || ' ' || PLUS4_LOW || '-' || PLUS4_HIGH || ' ' || "
                            "DISTRICT FROM DISTRICT_LOOKUP WHERE OFFICE = ? ORDER BY 1"),
             {office}))
        out << v.toString();
    return out;
}

void OnlineReloadTest::fileTypes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("csv") << "d.csv" << true;
    QTest::newRow("CSV in capitals") << "D.CSV" << true;
    QTest::newRow("dbf") << "d.DbF" << true;
    QTest::newRow("txt offered but refused") << "d.TXT" << false;
    QTest::newRow("no extension") << "d" << false;
}

void OnlineReloadTest::fileTypes()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    try {
        // Getting past this call is right only for an accepted name; a refused one must arrive in
        // the handler below with the exact message.
        online::UpdateFileTypeOf(name);
        QVERIFY(accepted);
    } catch (const Exception &e) {
        QVERIFY(!accepted);
        QCOMPARE(e.Message(), reloadmsg::SUnknownFileType);
    }
}

void OnlineReloadTest::textFileReload()
{
    const QString missing = path(QStringLiteral("none.csv"));
    try {
        online::ReadDistrictFile(missing, 4);
        QFAIL("a missing file was read");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Selected file \"%1\" does not exist.").arg(missing));
    }

    // The first line is a heading even when it holds data; DIST is cut to the type's width;
    // the office's old rows go, and a row of another office is written under its own code.
    writeText(path(QStringLiteral("cong.csv")), "12180,0000,9999,C,99,1\n"
                                                "\"12203\",\"0000\",\"9999\",\"C\",\"20123\",3\n"
                                                "12180,0000,4999,C,0021,2\n"
                                                "12180,0000,9999,S,44,1\n");
    // Four lines give three records because the first is skipped. With a width of 4, "20123"
    // becomes "2012".
    const auto records = online::ReadDistrictFile(path(QStringLiteral("cong.csv")), 4);
    QCOMPARE(records.size(), size_t(3));
    // The result counts the records written, the one for office S included.
    QCOMPARE(online::ReloadDistricts(*m_connection->database, records, QStringLiteral("C"), true),
             3);
    QCOMPARE(rows(QStringLiteral("C")),
             (QStringList{"12180 0000-4999 0021", "12203 0000-9999 2012"}));
    // Clearing covers office C only, so the row from init() for office H is still there.
    QCOMPARE(rows(QStringLiteral("H")), QStringList{"12203 0000-9999 108"});
    QCOMPARE(rows(QStringLiteral("S")), QStringList{"12180 0000-9999 44"});
}

// With clearing off, a record whose ZIP, range and office are already in the table replaces the
// district: 12203 5000-9999 goes from 02 to 07. The 0000-4999 row keeps its 01, and the 12180 row
// is added.
void OnlineReloadTest::keepOldRecords()
{
    writeText(path(QStringLiteral("keep.csv")), "ZIP,LOW,HIGH,OFFICE,DIST,COUNT\n"
                                                "12203,5000,9999,C,07,1\n"
                                                "12180,0000,9999,C,08,1\n");
    const auto records = online::ReadDistrictFile(path(QStringLiteral("keep.csv")), 4);
    online::ReloadDistricts(*m_connection->database, records, QStringLiteral("C"), false);
    QCOMPARE(rows(QStringLiteral("C")),
             (QStringList{"12180 0000-9999 08", "12203 0000-4999 01", "12203 5000-9999 07"}));
}

void OnlineReloadTest::dbaseFile()
{
    writeText(path(QStringLiteral("house.dbf")),
              dbfTable({{"12203", "0000", "9999", "H", "109", "1"},
                        {"12180", "0000", "9999", "H", "110", "1"},
                        {"12181", "0000", "9999", "H", "111", "1"}},
                       {false, false, true}));
    const auto records = online::ReadDistrictFile(path(QStringLiteral("house.dbf")), 6);
    // The third row carries the deletion flag and is skipped.
    QCOMPARE(records.size(), size_t(2));
    online::ReloadDistricts(*m_connection->database, records, QStringLiteral("H"), true);
    QCOMPARE(rows(QStringLiteral("H")),
             (QStringList{"12180 0000-9999 110", "12203 0000-9999 109"}));

    // These 11 bytes are fewer than the 32 of the fixed header.
    writeText(path(QStringLiteral("bad.dbf")), "not a table");
    QVERIFY_THROWS_EXCEPTION(Exception,
                             online::ReadDistrictFile(path(QStringLiteral("bad.dbf")), 6));
}

void OnlineReloadTest::damagedDbaseHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The five columns the reader needs, no rows: 32 + 5 * 32 + 1 header bytes and the end mark.
    QByteArray empty = dbfTable({});
    // Takes out the sixth descriptor, which starts at offset 192. The two header words must
    // follow, from 225 to 193 and from 25 to 21, or every case built on this table would have a
    // second fault.
    empty.remove(32 + 5 * 32, 32); // without COUNT
    empty = withWord16(empty, 8, 32 + 5 * 32 + 1);
    empty = withWord16(empty, 10, 1 + 5 + 4 + 4 + 1 + 6);
    // 193 header bytes and the end mark. One of the messages below quotes this size.
    QCOMPARE(empty.size(), 194);
    // The fixed header and the first byte of a column descriptor.
    const QByteArray headerOnly = empty.left(33);
    QTest::newRow("33 bytes claiming a 65 535-byte header")
        << withWord16(headerOnly, 8, 65535)
        << QStringLiteral("its header size 65535 is more than the file's 33 bytes");
    // Both values are wrong, and the message expected is the one about the record size, so that
    // must be checked before the count is used.
    QTest::newRow("record size 0 and 4 294 967 295 records")
        << withCount(withWord16(empty, 10, 0), 0xFFFFFFFFu)
        << QStringLiteral("its record size is 0");
    // 4294967295 * 21 does not fit in 32 bits. Wrapped to a signed 32-bit number it would be -21
    // and seem to fit, so the sum has to be done in a wider type.
    QTest::newRow("more records than the file holds")
        << withCount(empty, 0xFFFFFFFFu)
        << QStringLiteral("its 4294967295 records of 21 bytes do not fit in the file's 194 bytes");
    QTest::newRow("header smaller than its own start")
        << withWord16(empty, 8, 12) << QStringLiteral("its header size 12 is too small");
    // The flag and ZIP take 6 bytes and LOW fills the record to 10, so HIGH, which would end at
    // 14, is the first column that does not fit.
    QTest::newRow("columns wider than the record")
        << withWord16(empty, 10, 10)
        << QStringLiteral("its column HIGH does not fit in a record of 10 bytes");
}

void OnlineReloadTest::damagedDbaseHeaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString file = path(QStringLiteral("damaged.dbf"));
    writeText(file, bytes);
    try {
        online::ReadDistrictFile(file, 6);
        QFAIL("a damaged table was read");
    } catch (const Exception &e) {
        // The whole text is compared, so the reader has to name this very fault and not another it
        // might meet later.
        QCOMPARE(e.Message(), reloadmsg::NotADbaseTable(file, reason));
    }
}

void OnlineReloadTest::damagedTablesAreRefused()
{
    // Damaged copies of a good table: each is read (at most as many rows as the file can hold)
    // or refused with a message, never read past its end.
    const QByteArray good = dbfTable(
        {{"12203", "0000", "9999", "H", "109", "1"}, {"12180", "0000", "9999", "H", "110", "1"}});
    const QString file = path(QStringLiteral("fuzzed.dbf"));
    // A failed check inside the lambda returns from the lambda only. The round number goes into
    // the failure text so that the damaged copy can be found again.
    testsupport::forEachDamagedCopy(good, 20261215, 400, [&](int round, const QByteArray &bytes) {
        writeText(file, bytes);
        try {
            const auto records = online::ReadDistrictFile(file, 6);
            // A loose upper bound: a record takes at least the one byte of its deletion flag, so a
            // file cannot hold more records than bytes.
            QVERIFY2(qsizetype(records.size()) <= bytes.size(), qPrintable(QString::number(round)));
        } catch (const Exception &e) {
            QVERIFY2(!e.Message().isEmpty(), qPrintable(QString::number(round)));
        }
    });
}

void OnlineReloadTest::progressCaptions()
{
    // The captions group digits by the default locale, so it is fixed here to get "9,999".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(reloadmsg::Updating(9999, 9999), QStringLiteral("Updating 9,999 of 9,999 records."));
    std::vector<online::TDistrictRecord> records;
    for (int i = 0; i < 3; ++i)
        records.push_back({QStringLiteral("1300%1").arg(i), QStringLiteral("0000"),
                           QStringLiteral("9999"), QStringLiteral("S"), QStringLiteral("4")});
    QStringList captions;
    QList<int> positions;
    online::ReloadDistricts(*m_connection->database, records, QStringLiteral("S"), true,
                            [&](const QString &caption, int position) {
                                captions << caption;
                                positions << position;
                            });
    QCOMPARE(captions.first(), QStringLiteral("Updating 0 of 3 records."));
    QCOMPARE(captions.last(), QStringLiteral("Updating 3 of 3 records."));
    // One call comes before the first record and one after each, with the percentage cut to a
    // whole number: 1 of 3 is 33, 2 of 3 is 66.
    QCOMPARE(positions, (QList<int>{0, 33, 66, 100}));
    // Leaves the C locale as the default for the tests that follow.
    QLocale::setDefault(QLocale::c());
}

// Update is enabled only while both a file name and an update type are given; the steps add one,
// then the other, then take the file name away again.
void OnlineReloadTest::dialogButtons()
{
    InstallUpdateDistrictDlg(); // the main window's menu opens it by class name
    QVERIFY(FindFormType(QStringLiteral("TUpdateDistrictDlg")));
    TUpdateDistrictDlg dlg;
    QVERIFY(!dlg.UpdateButton->isEnabled());
    QCOMPARE(dlg.UpdateTypeRadioGroup->ItemIndex(), -1);
    QVERIFY(dlg.ClearCheckBox->Checked());
    QTest::keyClicks(dlg.FileEdit, QStringLiteral("x.csv"));
    QVERIFY(!dlg.UpdateButton->isEnabled());
    QTest::mouseClick(dlg.UpdateTypeRadioGroup->Buttons(0), Qt::LeftButton);
    QVERIFY(dlg.UpdateButton->isEnabled());
    dlg.FileEdit->SetText(QString());
    QVERIFY(!dlg.UpdateButton->isEnabled());
}

void OnlineReloadTest::dialogReload()
{
    writeText(path(QStringLiteral("senate.csv")), "ZIP,LOW,HIGH,OFFICE,DIST,COUNT\n"
                                                  "12203,0000,9999,S,46,1\n");
    ScriptedPromptService prompts;
    // The scripted service answers in place of real dialogs while this scope lasts. The answers
    // are queued before the clicks, because a click returns only after its prompt has been
    // answered.
    const PromptServiceScope scope(prompts);
    prompts.expectFile(path(QStringLiteral("senate.csv")));
    prompts.expectMessage(mrOk, reloadmsg::SComplete);

    TUpdateDistrictDlg dlg;
    dlg.Database = m_connection->database.get();
    QTest::mouseClick(dlg.BrowseButton, Qt::LeftButton);
    QCOMPARE(dlg.FileEdit->Text(), path(QStringLiteral("senate.csv")));
    QTest::mouseClick(dlg.UpdateTypeRadioGroup->Buttons(2), Qt::LeftButton);
    QTest::mouseClick(dlg.UpdateButton, Qt::LeftButton);
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    // Nothing left over means that Browse asked for a file and the closing message was shown.
    QCOMPARE(prompts.pendingCount(), 0);
    QCOMPARE(rows(QStringLiteral("S")), QStringList{"12203 0000-9999 46"});
    QCOMPARE(dlg.ModalResult(), mrOk); // a text file's reload ends the dialog

    // A file that is not there changes nothing and says so.
    dlg.SetModalResult(mrNone);
    dlg.FileEdit->SetText(path(QStringLiteral("gone.csv")));
    prompts.clear();
    prompts.expectMessage(mrOk, QStringLiteral("does not exist."));
    QTest::mouseClick(dlg.UpdateButton, Qt::LeftButton);
    QCOMPARE(prompts.pendingCount(), 0);
    QCOMPARE(dlg.ModalResult(), mrNone);
    // The clear box was never unchecked, yet the row written above is still there: a file that
    // cannot be read must not cost the office its old rows.
    QCOMPARE(rows(QStringLiteral("S")), QStringList{"12203 0000-9999 46"});
}

QTEST_MAIN(OnlineReloadTest)
#include "tst_onl_reload.moc"
