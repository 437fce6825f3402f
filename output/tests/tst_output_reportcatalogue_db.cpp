// The report catalogue and the report engine's data side on an embedded database: flags and
// their defaults, the listing with and without the application-type column, report files
// found in the folders (custom first, Windows names, nothing above a folder), the listing
// editor's checks, batch files read and written, and the columns of a table through the
// facade.

#include "data/tests/FacadeTestSupport.h"
#include "output/core/ReportCatalogue.h"
#include "framework/core/ReportDataView.h"
#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace output;
using testsupport::TestDatabase;
namespace msg = output::report_manager_messages;

namespace {

// Makes the parent folders as needed and writes a single byte. The lookups tested here go by name
// and folder, so the content does not matter.
void touchReportFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Opened without the Text flag, so the "\r\n" line ends in the test data reach the disk unchanged.
// Truncation lets the data rows of one test reuse a file name without leftovers from the row
// before.
void writeCatalogueFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

// The slots run in the order declared and share one database, one attachment and one set of report
// folders, all filled in initTestCase(). The rows and files made there are what the expected
// listings and paths below are built on, so adding a row to them can change the result of several
// tests.
class OutputReportCatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void flags_data();
    void flags();
    void reportTypes();
    void listingByApplicationType();
    void listingWithoutApplicationType();
    void groupNamesFromGenerator();
    void folderResolution_data();
    void folderResolution();
    void storedFileName();
    void validateRecord();
    void batchRead_data();
    void batchRead();
    void malformedBatch_data();
    void malformedBatch();
    void batchSaveOverLonger();
    void copiesTyped_data();
    void copiesTyped();
    void fieldAliasLength_data();
    void fieldAliasLength();
    void databaseType_data();
    void databaseType();
    void dataNameColumnsNoRows();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    std::unique_ptr<TestDatabase> m_db;
    // Declared after the database, so it is destroyed before it: the attachment closes while the
    // database it belongs to still exists.
    fb::Attachment m_a;
    QTemporaryDir m_dir;
    ReportFolders m_folders;
};

// Each statement gets a transaction of its own, committed at once, so that readers working in
// other transactions can see the rows. When execute() throws, commit() is not reached.
void OutputReportCatalogueTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    m_a.execute(t, sql, params);
    t.commit();
}

void OutputReportCatalogueTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
    const QString insert = QStringLiteral(
        "INSERT INTO REPORT_LISTING (ITEM_NAME, REPORT_NAME, REPORT_GROUP, FILE_NAME, "
        "APPLICATION_TYPE) VALUES (?, ?, ?, ?, ?)");
    // An ITEM_NAME between double hash marks is a group, the others are reports. A null
    // APPLICATION_TYPE belongs to every type: "Everyone" is expected for DUES and for REFERRAL
    // alike, while "Arrears" shows for DUES only.
    exec(insert, {"##Dues##", nullptr, "Dues", nullptr, nullptr});
    exec(insert, {"##Ref##", nullptr, "Referral", nullptr, "REFERRAL"});
    exec(insert, {"Arrears", "Arrears list", "Dues", "Arrears.rtm", "DUES"});
    exec(insert, {"Everyone", "All members", "Dues", "All.kzw", nullptr});
    exec(insert, {"Dispatch", "Dispatch list", "Ref", "Dispatch.kzw", "REFERRAL"});

    m_folders.Custom = m_dir.filePath(QStringLiteral("custom"));
    // This folder ends with a slash and the other two do not, so the lookups are tried with both
    // ways of writing a folder.
    m_folders.Standard = m_dir.filePath(QStringLiteral("standard")) + QLatin1Char('/');
    m_folders.Added = m_dir.filePath(QStringLiteral("added"));
    // "Both.rtm" exists in two folders to show which one wins. "outside.rtm" lies beside the three
    // folders and really exists, so a lookup that climbs out of a folder would find it.
    touchReportFile(m_folders.Custom + QStringLiteral("/Both.rtm"));
    touchReportFile(m_folders.Standard + QStringLiteral("Both.rtm"));
    touchReportFile(m_folders.Standard + QStringLiteral("reports/Dues.rtm"));
    touchReportFile(m_folders.Added + QStringLiteral("/Added.kzw"));
    touchReportFile(m_dir.filePath(QStringLiteral("outside.rtm")));
}

void OutputReportCatalogueTest::flags_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");
    // Only a capital "T" is true; another text, such as "t", is false even when the default is
    // true. The default counts for a null alone, which is why null gives true in one row and false
    // in another.
    QTest::newRow("T") << QVariant(QStringLiteral("T")) << false << true;
    QTest::newRow("lower t is false") << QVariant(QStringLiteral("t")) << true << false;
    QTest::newRow("F") << QVariant(QStringLiteral("F")) << true << false;
    QTest::newRow("null keeps visible") << QVariant() << true << true;
    QTest::newRow("null keeps auto header off") << QVariant() << false << false;
}

void OutputReportCatalogueTest::flags()
{
    QFETCH(QVariant, value);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    QCOMPARE(CatalogueFlag(value, defaultValue), expected);
}

void OutputReportCatalogueTest::reportTypes()
{
    QCOMPARE(ReportTypeOfFile(QStringLiteral("a.kzw")), rtZorvan);
    // The type comes from the extension, whatever its case, and a Windows path in front of it does
    // no harm. An unlisted extension and an empty name both give rtUnknown instead of an error.
    QCOMPARE(ReportTypeOfFile(QStringLiteral("reports\\b.RTM")), rtReportBuilder);
    QCOMPARE(ReportTypeOfFile(QStringLiteral("c.Qxv")), rtZorvanView);
    QCOMPARE(ReportTypeOfFile(QStringLiteral("d.raf")), rtReportBuilderArchive);
    QCOMPARE(ReportTypeOfFile(QStringLiteral("e.kqb")), rtUnknown);
    QCOMPARE(ReportTypeOfFile(QString()), rtUnknown);
}

void OutputReportCatalogueTest::listingByApplicationType()
{
    // The type is a parameter: a quote in it finds nothing and breaks nothing.
    const auto names = [this](const QString &type, bool groups) {
        QStringList result;
        for (const CatalogueRow &row : ReadCatalogue(m_a, type, groups))
            result << row.ItemName;
        return result;
    };
    // Rows of the asked type and rows without a type come together: "Dispatch" is left out because
    // its type is REFERRAL, and the group rows because the last argument is false.
    QCOMPARE(names(QStringLiteral("DUES"), false),
             (QStringList{QStringLiteral("Arrears"), QStringLiteral("Everyone")}));
    QCOMPARE(names(QStringLiteral("REFERRAL"), false),
             (QStringList{QStringLiteral("Dispatch"), QStringLiteral("Everyone")}));
    QCOMPARE(names(QStringLiteral("DUES'--"), false), QStringList{QStringLiteral("Everyone")});
    // "##Ref##" is a group as well, but it carries the type REFERRAL, so only the group without a
    // type is left for DUES.
    QCOMPARE(names(QStringLiteral("DUES"), true), QStringList{QStringLiteral("##Dues##")});
    const std::vector<CatalogueRow> rows = ReadCatalogue(m_a, QStringLiteral("DUES"), false);
    QCOMPARE(rows.front().FileName.toString(), QStringLiteral("Arrears.rtm"));
    // The insert names no ENABLED value, so the field may be null or hold a default of the table;
    // both are accepted here. Copies was left out too and has to read as 1.
    QVERIFY(!rows.front().Enabled.isValid() || rows.front().Enabled.toString() == "T");
    QCOMPARE(rows.front().Copies.toInt(), 1);
}

void OutputReportCatalogueTest::listingWithoutApplicationType()
{
    // An older catalogue without the column lists every row, groups among the reports.
    TestDatabase old;
    // The index goes first because Firebird refuses to drop a column that an index still uses.
    facadetest::run(old, QStringLiteral("DROP INDEX IX_REPORT_LISTING_APPLICATION"));
    facadetest::run(old, QStringLiteral("ALTER TABLE REPORT_LISTING DROP APPLICATION_TYPE"));
    facadetest::run(old, QStringLiteral("INSERT INTO REPORT_LISTING (ITEM_NAME, REPORT_GROUP) "
                                        "VALUES ('##Dues##', 'Dues')"));
    facadetest::run(old, QStringLiteral("INSERT INTO REPORT_LISTING (ITEM_NAME, REPORT_GROUP, "
                                        "FILE_NAME) VALUES ('Arrears', 'Dues', 'A.rtm')"));
    fb::Attachment a = old.attach();
    QVERIFY(!ReportListingHasColumn(a, QStringLiteral("APPLICATION_TYPE")));
    // Both rows come back though only reports were asked for: without the type column the group
    // row is not filtered out. Asking for groups still gives the one group.
    QCOMPARE(ReadCatalogue(a, QStringLiteral("DUES"), false).size(), size_t(2));
    const std::vector<CatalogueRow> groups = ReadCatalogue(a, QStringLiteral("DUES"), true);
    QCOMPARE(groups.size(), size_t(1));
    QCOMPARE(GroupNameOfItem(groups.front().ItemName), QStringLiteral("Dues"));
    // The pattern that tells groups from reports must not appear in the statement used for this
    // case, which is what lets the group row through above.
    QVERIFY(ListingSQL(false, false).join(' ').indexOf(QLatin1String("##%##")) < 0);
}

void OutputReportCatalogueTest::groupNamesFromGenerator()
{
    // Two draws from the generator must give two names; a repeated number would make two tabs
    // share one ITEM_NAME.
    const QString first = NewGroupItemName(NextReportGroupNumber(m_a));
    const QString second = NewGroupItemName(NextReportGroupNumber(m_a));
    QVERIFY(first != second);
    QVERIFY(IsGroupItemName(first));
    QVERIFY(first.startsWith(QLatin1String("##G")));
    QVERIFY(!IsGroupItemName(QStringLiteral("Arrears")));
}

void OutputReportCatalogueTest::folderResolution_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // relative to the temporary folder, "" = not found
    QTest::newRow("custom before standard") << "Both.rtm"
                                            << "custom/Both.rtm";
    QTest::newRow("added last") << "Added.kzw"
                                << "added/Added.kzw";
    QTest::newRow("stored Windows name") << "reports\\Dues.rtm"
                                         << "standard/reports/Dues.rtm";
    // Seen from any of the three folders this path leads to the existing "outside.rtm", so an
    // empty result can only come from refusing to climb out.
    QTest::newRow("up and out") << "..\\outside.rtm"
                                << "";
    // In the standard folder this ends at "Both.rtm" again, inside the folder. It is still
    // expected not to be found: a step upwards is refused even when the path comes back in.
    QTest::newRow("up and back in") << "reports\\..\\Both.rtm"
                                    << "";
    QTest::newRow("missing") << "Nowhere.rtm"
                             << "";
    QTest::newRow("absolute") << "@outside.rtm"
                              << "outside.rtm";
}

void OutputReportCatalogueTest::folderResolution()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The "@" is a mark of this test, not part of a file name. "@outside.rtm" becomes the full
    // path of that file in the temporary folder, to show that an absolute name is taken as it
    // stands.
    if (name.startsWith(QLatin1Char('@')))
        name = m_dir.filePath(name.mid(1));
    const QString found = FindReportFile(name, m_folders);
    if (expected.isEmpty()) {
        QVERIFY2(found.isEmpty(), qPrintable(found));
        // GetFullReportName() does the same lookup but throws when nothing is found, and the
        // message quotes the name as it was given, backslashes included.
        try {
            GetFullReportName(name, m_folders);
            QFAIL("not refused");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), msg::SReportFileNotFound.arg(name));
        }
    } else {
        // Canonical paths are compared because the temporary folder may itself be reached through
        // a symbolic link, and the folders are joined with differing slashes.
        QCOMPARE(QFileInfo(found).canonicalFilePath(),
                 QFileInfo(m_dir.filePath(expected)).canonicalFilePath());
    }
}

void OutputReportCatalogueTest::storedFileName()
{
    // A file inside one of the report folders is stored by its path within that folder, so the
    // listing still works when the folders move. A file elsewhere keeps its full path.
    QCOMPARE(StoredReportFileName(m_folders.Custom + QStringLiteral("/Both.rtm"), m_folders),
             QStringLiteral("Both.rtm"));
    // The same folder written another way is still the folder.
    QCOMPARE(StoredReportFileName(m_dir.filePath(QStringLiteral("custom/../standard/Both.rtm")),
                                  m_folders),
             QStringLiteral("Both.rtm"));
    const QString outside = m_dir.filePath(QStringLiteral("outside.rtm"));
    QCOMPARE(StoredReportFileName(outside, m_folders), QFileInfo(outside).absoluteFilePath());
    // An unreadable import/export option gives a real folder, never a drive letter.
    const QString fallback = ImportExportFolder(QStringLiteral("C:\\"));
    QVERIFY(QFileInfo(fallback).isDir());
    // The folder comes back with a slash at its end, so a file name can be appended directly.
    QCOMPARE(ImportExportFolder(m_folders.Custom), m_folders.Custom + QLatin1Char('/'));
}

void OutputReportCatalogueTest::validateRecord()
{
    const QStringList sheets{QStringLiteral("DefaultSheet"), QStringLiteral("PickAYear")};
    ListingRecord record;
    // Each blank field adds one problem, and the order of the list is part of the result. The
    // blank question sheet is not a problem, so there are four entries and not five.
    QCOMPARE(ValidateListingRecord(record, m_folders, sheets),
             (QStringList{msg::SFileNameBlank, msg::STabBlank, msg::SItemBlank,
                          msg::SDescriptionBlank}));
    // Two faults on purpose: "Gone.rtm" is in none of the folders, and "pickayear" differs from
    // the listed "PickAYear" only in case. The check for the sheet is therefore case-sensitive.
    record = {QStringLiteral("Arrears"), QStringLiteral("Arrears list"), QStringLiteral("Dues"),
              QStringLiteral("pickayear"), QStringLiteral("Gone.rtm")};
    const QStringList problems = ValidateListingRecord(record, m_folders, sheets);
    QCOMPARE(problems, (QStringList{msg::SFileNameMissing.arg(QStringLiteral("Gone.rtm")),
                                    msg::SSheetNotListed}));
    // Each problem goes on a line of its own after a line break and a tab, between the heading and
    // the question. The text is compared whole, so a changed break or blank fails here.
    QCOMPARE(ListingErrorsMessage(problems),
             QStringLiteral("This list record contains errors: \r\n\r\n\tReport File name of "
                            "\"Gone.rtm\" should exist as entered or should be in the Standard, "
                            "Custom, or Added Reports folder.\r\n\tQuestion Sheet name is not on "
                            "drop-down list.\r\n\r\nSave Anyway? (Choose Cancel to edit "
                            "record.)"));
    record.FileName = QStringLiteral("Both.rtm");
    record.TabSheetName = QStringLiteral("PickAYear");
    QVERIFY(ValidateListingRecord(record, m_folders, sheets).isEmpty());
}

void OutputReportCatalogueTest::batchRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("copies");
    // Count=3 covers numbers 1 to 3. Report2 has no name and is passed over along with its 4
    // copies; Report3 gives no copies and reads as 1. That leaves A with 2 and B with 1.
    QTest::newRow("unnamed section skipped")
        << QByteArray("[MAIN]\r\nCount=3\r\n[Report1]\r\nName=A\r\nCopies=2\r\n[Report2]\r\n"
                      "Copies=4\r\n[Report3]\r\nName=B\r\n")
        << QStringList{"A", "B"} << QList<int>{2, 1};
    QTest::newRow("sections in any case")
        << QByteArray("[main]\r\ncount=1\r\n[REPORT1]\r\nNAME=A\r\nCOPIES=3\r\n")
        << QStringList{"A"} << QList<int>{3};
    QTest::newRow("count zero") << QByteArray("[MAIN]\r\nCount=0\r\n") << QStringList{}
                                << QList<int>{};
}

void OutputReportCatalogueTest::batchRead()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, copies);
    const QString file = m_dir.filePath(QStringLiteral("read.srb"));
    writeCatalogueFile(file, text);
    QStringList readNames;
    QList<int> readCopies;
    // The empty second argument means no test of the names, so "A" and "B" pass without being in
    // any catalogue.
    for (const auto &e : processes::ReadReportBatchFile(file, {})) {
        readNames << e.Name;
        readCopies << e.Copies;
    }
    QCOMPARE(readNames, names);
    QCOMPARE(readCopies, copies);
    // A batch file that does not exist reads as an empty batch and throws nothing.
    QVERIFY(processes::ReadReportBatchFile(m_dir.filePath(QStringLiteral("none.srb")), {}).empty());
}

void OutputReportCatalogueTest::malformedBatch_data()
{
    QTest::addColumn<QByteArray>("text");
    // The number of entries read before the fault. With Count=2 and only [Report1] present, A is
    // kept and the read fails at the second section, so kept is 1.
    QTest::addColumn<int>("kept");
    QTest::newRow("count no number") << QByteArray("[MAIN]\r\nCount=x\r\n") << 0;
    QTest::newRow("missing section")
        << QByteArray("[MAIN]\r\nCount=2\r\n[Report1]\r\nName=A\r\n") << 1;
    QTest::newRow("name climbs out")
        << QByteArray("[MAIN]\r\nCount=2\r\n[Report1]\r\nName=A\r\n[Report2]\r\n"
                      "Name=..\\..\\x\r\n")
        << 1;
    QTest::newRow("copies no number")
        << QByteArray("[MAIN]\r\nCount=1\r\n[Report1]\r\nName=A\r\nCopies=two\r\n") << 0;
    // 70000 is more than 65535, the largest count that fits in 16 bits. The entry itself is not
    // kept, so the result is 0 even though its name is known.
    QTest::newRow("copies too many")
        << QByteArray("[MAIN]\r\nCount=1\r\n[Report1]\r\nName=A\r\nCopies=70000\r\n") << 0;
}

void OutputReportCatalogueTest::malformedBatch()
{
    QFETCH(QByteArray, text);
    QFETCH(int, kept);
    const QString file = m_dir.filePath(QStringLiteral("bad.srb"));
    writeCatalogueFile(file, text);
    // The rows are handed in by the caller instead of being returned, so the entries read before
    // the fault survive the exception and can be counted afterwards.
    std::vector<processes::ReportBatchEntry> rows;
    try {
        processes::ReadReportBatchFile(
            file, [](const QString &name) { return name == QLatin1String("A"); }, rows);
        QFAIL("not refused");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), processes::report_batch_messages::SUnknownReports);
    }
    QCOMPARE(int(rows.size()), kept);
}

void OutputReportCatalogueTest::batchSaveOverLonger()
{
    const QString file = m_dir.filePath(QStringLiteral("five.srb"));
    // The file starts with five reports, a foreign [Schedule] section and a foreign Owner key.
    // Saving may replace the reports but has to leave those two alone.
    QByteArray five = "[Schedule]\r\nWhen=Monday\r\n[MAIN]\r\nCount=5\r\nOwner=Ann\r\n";
    for (int i = 1; i <= 5; ++i)
        five += "[Report" + QByteArray::number(i) + "]\r\nName=R" + QByteArray::number(i) + "\r\n";
    writeCatalogueFile(file, five);
    processes::ReportBatchEntry a{QStringLiteral("A"), 2, QStringLiteral("a.qxv"), QString(),
                                  QStringLiteral("Front")};
    processes::ReportBatchEntry b{QStringLiteral("B"), 1, QString(), QStringLiteral("b.txt"),
                                  QString()};
    WriteReportBatchFile(file, {a, b});

    TIniFile ini(file);
    // The file says [MAIN] and the read asks for "Main": section names match in any case. The -1
    // would show if the key were not found.
    QCOMPARE(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("Count"), -1), 2);
    // Sections 3 to 5 belonged to the longer batch. Were they left behind, a later rise of Count
    // would bring the old reports back to life.
    for (int i = 3; i <= 5; ++i)
        QVERIFY(!ini.SectionExists(QStringLiteral("Report%1").arg(i)));
    QCOMPARE(ini.ReadString(QStringLiteral("Schedule"), QStringLiteral("When"), {}),
             QStringLiteral("Monday"));
    QCOMPARE(ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("Owner"), {}),
             QStringLiteral("Ann"));
    const auto back = processes::ReadReportBatchFile(file, {});
    QCOMPARE(back.size(), size_t(2));
    QCOMPARE(back[0].Copies, 2);
    QCOMPARE(back[0].PrinterName, QStringLiteral("Front"));
    QCOMPARE(back[1].TextFileName, QStringLiteral("b.txt"));
}

void OutputReportCatalogueTest::copiesTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("copies"); // -1: refused
    QTest::newRow("3") << "3" << 3;
    QTest::newRow("blanks") << " 2 " << 2;
    QTest::newRow("x") << "x" << -1;
    QTest::newRow("fraction") << "1.5" << -1;
    QTest::newRow("negative") << "-1" << -1;
    // One more than 65535, the largest number that fits in 16 bits, so it must be refused and not
    // wrap round to 0.
    QTest::newRow("too many") << "65536" << -1;
}

void OutputReportCatalogueTest::copiesTyped()
{
    QFETCH(QString, text);
    QFETCH(int, copies);
    try {
        // This one comparison covers both kinds of row. If a text that should be refused is
        // accepted, its number is compared with -1 and fails; if a good text is refused, the
        // handler compares its expected number with -1 and fails there.
        QCOMPARE(int(ParseCopies(text)), copies);
    } catch (const Exception &e) {
        QCOMPARE(copies, -1);
        QCOMPARE(e.Message(), msg::SInvalidCopies.arg(text));
    }
}

void OutputReportCatalogueTest::fieldAliasLength_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("length");
    // Names ending in ".DBF" allow 10 characters, in either case; the others allow 25. "DBFILE"
    // shows that the letters count only as an extension.
    QTest::newRow("X.DBF") << "X.DBF" << 10;
    QTest::newRow("x.dbf") << "x.dbf" << 10;
    QTest::newRow("MEMBER") << "MEMBER" << 25;
    QTest::newRow("DBF in the middle") << "DBFILE" << 25;
}

void OutputReportCatalogueTest::fieldAliasLength()
{
    QFETCH(QString, table);
    QFETCH(int, length);
    QCOMPARE(TdaBDESession::GetMaxFieldAliasLength(table), length);
}

void OutputReportCatalogueTest::databaseType_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("type");
    // Firebird gives dtOther, while "intrbase" gives dtInterBase. The driver names differ in case
    // from the row titles, so the match has to ignore case.
    QTest::newRow("Firebird") << "Firebird" << int(dtOther);
    QTest::newRow("STANDARD") << "Standard" << int(dtParadox);
    QTest::newRow("INTRBASE") << "intrbase" << int(dtInterBase);
    QTest::newRow("ACCESS") << "MSACCESS" << int(dtMSAccess);
    QTest::newRow("SQL SERVER") << "SQL Server" << int(dtMSSQLServer);
    QTest::newRow("SQL ANYWHERE") << "SQL Anywhere" << int(dtSybaseASA);
    QTest::newRow("ADAPTIVE ANYWHERE") << "Adaptive Server Anywhere" << int(dtSybaseASA);
    QTest::newRow("SYBASE") << "Sybase" << int(dtSybaseASE);
    QTest::newRow("ORACLE") << "Oracle" << int(dtOracle);
}

void OutputReportCatalogueTest::databaseType()
{
    QFETCH(QString, driver);
    QFETCH(int, type);
    QCOMPARE(int(TdaBDESession::DatabaseTypeOfDriver(driver)), type);
}

void OutputReportCatalogueTest::dataNameColumnsNoRows()
{
    facadetest::Connected connected(*m_db, QStringLiteral("ReportData"));
    // With a row in the table, the record count of 0 further down means something: the row exists
    // and the data set's own condition keeps it out.
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME) VALUES "
                        "(9001, '900-00-0001', 'ROW')"));
    QCOMPARE(int(TdaBDESession::GetDatabaseType(QStringLiteral("ReportData"))), int(dtOther));
    QVERIFY(TdaBDESession::GetTableNames(QStringLiteral("ReportData"))
                .contains(QStringLiteral("MEMBER")));
    try {
        TdaBDESession::GetTableNames(QString());
        QFAIL("an empty name was taken");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), report_data_messages::SNoDatabaseName);
    }
    // A name the facade does not hold gives the one shared database, renamed.
    TDatabase *shared = TdaBDESession::GetDefaultDatabase(QStringLiteral("Elsewhere"));
    // There is a single shared object: asking for another unknown name returns the same pointer
    // under a new name. Code that holds the pointer can therefore not rely on its DatabaseName()
    // staying as it was.
    QCOMPARE(shared->DatabaseName(), QStringLiteral("Elsewhere"));
    QCOMPARE(TdaBDESession::GetDefaultDatabase(QStringLiteral("Other")), shared);
    QCOMPARE(TdaBDESession::GetDefaultDatabase(QStringLiteral("ReportData")),
             connected.database.get());

    TdaBDEDataSet data;
    data.SetDatabase(connected.database.get());
    data.SetDataName(QStringLiteral("MEMBER"));
    // The condition 'c' <> 'c' is false for every row, so the columns can be described without
    // fetching data. Trimming and adding one blank makes the comparison ignore how the text ends.
    QCOMPARE(data.SQLText().trimmed() + QLatin1Char(' '),
             QStringLiteral("SELECT * FROM MEMBER WHERE 'c' <> 'c' "));
    const std::vector<TdaField> fields = data.BuildFieldList();
    QVERIFY(fields.size() > 10);
    QCOMPARE(fields.front().TableName, QStringLiteral("MEMBER"));
    QVERIFY(std::any_of(fields.begin(), fields.end(), [](const TdaField &f) {
        return f.FieldName == QLatin1String("LAST_NAME") && f.Length == 50;
    }));
    // Building the field list leaves the data set open, with the columns known and no rows.
    QVERIFY(data.Active());
    QCOMPARE(data.RecordCount(), 0);
    QCOMPARE(data.GetFieldNamesForSQL(QStringLiteral("SELECT MEMBER_ID, LAST_NAME FROM MEMBER")),
             (QStringList{QStringLiteral("MEMBER_ID"), QStringLiteral("LAST_NAME")}));

    // The data name becomes part of the SQL text, so a blank inside it, a semicolon or an empty
    // name is refused.
    for (const QString &bad :
         {QStringLiteral("MEMBER X"), QStringLiteral("MEMBER;DROP"), QStringLiteral("")}) {
        try {
            data.SetDataName(bad);
            QFAIL(qPrintable(QStringLiteral("taken: ") + bad));
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), report_data_messages::SInvalidDataName + bad);
        }
    }
    // A refused name leaves the earlier one in place, so the data set is still usable after the
    // exception.
    QCOMPARE(data.DataName(), QStringLiteral("MEMBER"));
    TdaBDEDataSet unbound;
    try {
        unbound.GetFieldsForSQL(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        QFAIL("no database");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), report_data_messages::SFieldsNoDatabase);
    }
    FreeDefaultBDEDatabase();
}

// Runs with a QCoreApplication only, which is enough because no widget is created here.
QTEST_GUILESS_MAIN(OutputReportCatalogueTest)
#include "tst_output_reportcatalogue_db.moc"
